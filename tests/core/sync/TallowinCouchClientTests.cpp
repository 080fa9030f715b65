#include "TallowinCore/sync/TallowinCouchClient.h"
#include "TallowinCore/sync/TallowinCouchError.h"
#include "tests/support/CouchTestServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <simdjson.h>
#include <thread>

using namespace tallowin;
using tallowin::test::CouchTestServer;

namespace {

const std::string deckID = "canonical-tallowin";
const std::map<std::string, std::string> deckFields {{"type", "TallowinDocument"}};
const std::string firstText = "# Tallowin\n\n- [ ] Réviser le café ☕ — naïve 日本語 🙂\n";
const std::string secondText = "# Tallowin\n\n- [x] Done: Ærøskøbing ✓\n";

std::string allByteValues()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes + bytes.substr(0, 7); // a length that is not a multiple of three
}

std::string field(const std::string &json, const char *name)
{
    simdjson::dom::parser parser;
    std::string_view value;
    EXPECT_EQ(parser.parse(simdjson::padded_string(json))[name].get(value), simdjson::SUCCESS) << json;
    return std::string(value);
}

// Runs fn, which must throw TallowinCouchError, and returns the error.
template<typename Fn> TallowinCouchError couchErrorOf(Fn &&fn)
{
    try {
        fn();
    } catch (const TallowinCouchError &error) {
        return error;
    }
    ADD_FAILURE() << "no TallowinCouchError was thrown";
    return TallowinCouchError::invalidURL();
}

void expectNoCredentials(const std::string &message)
{
    EXPECT_EQ(message.find(CouchTestServer::password), std::string::npos) << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    EXPECT_EQ(message.find(std::string(CouchTestServer::userName) + ":"), std::string::npos) << message;
    EXPECT_EQ(message.find('@'), std::string::npos) << message;
}

// Each test gets its own server, so nothing carries over between them.
class CouchClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        try {
            server = std::make_unique<CouchTestServer>();
        } catch (const std::exception &error) {
            FAIL() << error.what();
        }
        client = std::make_unique<TallowinCouchClient>(server->databaseURL());
    }

    CouchSaveResult save(
        const std::optional<std::string> &rev, const std::string &text, TallowinCouchClient *by = nullptr)
    {
        return (by ? by : client.get())
            ->putDocumentWithInlineAttachment(deckID, rev, deckFields, "markdown", "text/markdown", text);
    }

    std::string saved(const std::optional<std::string> &rev, const std::string &text)
    {
        const auto result = save(rev, text);
        EXPECT_EQ(result.outcome, CouchSaveResult::Outcome::saved);
        EXPECT_FALSE(result.rev.empty());
        return result.rev;
    }

    std::unique_ptr<CouchTestServer> server;
    std::unique_ptr<TallowinCouchClient> client;
};

TEST_F(CouchClientTest, CreatesReadsBackAndUpdatesWithTheHeldRevision)
{
    EXPECT_EQ(client->displayURL(), server->plainDatabaseURL());
    const std::string first = saved(std::nullopt, firstText);

    const auto document = client->getDocument(deckID);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->rev, first);
    EXPECT_EQ(field(document->json, "_id"), deckID);
    EXPECT_EQ(field(document->json, "type"), "TallowinDocument");
    EXPECT_EQ(client->getAttachment(deckID, "markdown", first), firstText);

    const std::string second = saved(first, secondText);
    EXPECT_NE(second, first);
    EXPECT_EQ(client->getDocument(deckID)->rev, second);
    EXPECT_EQ(client->getAttachment(deckID, "markdown", second), secondText);
}

TEST_F(CouchClientTest, AttachmentBytesRoundTripExactly)
{
    const std::string bytes = allByteValues();
    const auto result = client->putDocumentWithInlineAttachment(
        "binary", std::nullopt, {}, "blob", "application/octet-stream", bytes);
    ASSERT_EQ(result.outcome, CouchSaveResult::Outcome::saved);
    EXPECT_EQ(client->getAttachment("binary", "blob", result.rev), bytes);

    const auto empty
        = client->putDocumentWithInlineAttachment("binary", result.rev, {}, "blob", "application/octet-stream", "");
    ASSERT_EQ(empty.outcome, CouchSaveResult::Outcome::saved);
    EXPECT_EQ(client->getAttachment("binary", "blob", empty.rev), "");
}

TEST_F(CouchClientTest, StaleRevisionOrSecondCreateIsChangedRemotelyAndWritesNothing)
{
    const std::string first = saved(std::nullopt, firstText);
    const std::string second = saved(first, secondText);

    EXPECT_EQ(save(first, "stale"), (CouchSaveResult {CouchSaveResult::Outcome::changedRemotely, {}}));
    EXPECT_EQ(save(std::nullopt, "create again"), (CouchSaveResult {CouchSaveResult::Outcome::changedRemotely, {}}));
    EXPECT_EQ(client->getDocument(deckID)->rev, second);
    EXPECT_EQ(client->getAttachment(deckID, "markdown", second), secondText);
}

TEST_F(CouchClientTest, MissingDocumentIsNothingAndMissingAttachmentIsNotFound)
{
    EXPECT_EQ(client->getDocument(deckID), std::nullopt);

    const std::string rev = saved(std::nullopt, firstText);
    const auto error = couchErrorOf([&] { client->getAttachment(deckID, "other", rev); });
    EXPECT_EQ(error.kind(), TallowinCouchError::Kind::notFound);
    EXPECT_EQ(std::string(error.what()),
        "The cloud database has nothing at " + server->plainDatabaseURL() + "/" + deckID + "/other?rev=" + rev + ".");
}

TEST_F(CouchClientTest, SessionNamesTheUserAndWrongPasswordsAreRefusedWithoutEchoingThem)
{
    EXPECT_EQ(client->session(), CouchTestServer::userName);

    const TallowinCouchClient wrong(server->databaseURL(CouchTestServer::userName, "s3cret-but-wrong"));
    const auto error = couchErrorOf([&] { wrong.session(); });
    EXPECT_EQ(error.kind(), TallowinCouchError::Kind::unauthorized);
    EXPECT_EQ(std::string(error.what()),
        "The cloud database at " + server->origin()
            + "/_session did not accept the user name and password (HTTP 401).");
    expectNoCredentials(error.what());

    const TallowinCouchClient anonymous(server->plainDatabaseURL());
    EXPECT_EQ(couchErrorOf([&] { anonymous.session(); }).kind(), TallowinCouchError::Kind::unauthorized);
}

TEST_F(CouchClientTest, LongPollReturnsWhenAnotherClientChangesTheDocument)
{
    const std::string since = client->lastSequence();
    CouchChanges changes;
    std::thread listener([&] { changes = client->waitForChanges(deckID, since, std::chrono::minutes(5)); });

    // The wait starts from `since`, so this change is seen whether or not the request is already open.
    TallowinCouchClient other(server->databaseURL());
    ASSERT_EQ(save(std::nullopt, firstText, &other).outcome, CouchSaveResult::Outcome::saved);
    listener.join();

    EXPECT_EQ(changes.outcome, CouchChanges::Outcome::changed);
    EXPECT_NE(changes.since, since);
    EXPECT_EQ(changes.since, client->lastSequence());
}

TEST_F(CouchClientTest, LongPollIgnoresOtherDocumentsUntilItsTimeout)
{
    const std::string since = client->lastSequence();
    ASSERT_EQ(client->putDocumentWithInlineAttachment("another", std::nullopt, {}, "a", "text/plain", "x").outcome,
        CouchSaveResult::Outcome::saved);

    const auto changes = client->waitForChanges(deckID, since, std::chrono::milliseconds(100));
    EXPECT_EQ(changes.outcome, CouchChanges::Outcome::timedOut);
}

TEST_F(CouchClientTest, CancelEndsALongPollAndEveryLaterRequest)
{
    const std::string since = client->lastSequence();
    CouchChanges changes;
    std::thread listener([&] { changes = client->waitForChanges(deckID, since, std::chrono::minutes(5)); });
    client->cancel();
    listener.join();

    EXPECT_EQ(changes, (CouchChanges {CouchChanges::Outcome::cancelled, since}));
    const auto error = couchErrorOf([&] { client->getDocument(deckID); });
    EXPECT_EQ(error.kind(), TallowinCouchError::Kind::cancelled);
    EXPECT_EQ(std::string(error.what()),
        "The request to the cloud database at " + server->plainDatabaseURL() + "/" + deckID + " was cancelled.");
}

TEST_F(CouchClientTest, StoppedServerGivesAClearErrorWithoutCredentials)
{
    const std::string prefix = "Could not reach the cloud database at " + server->plainDatabaseURL() + ": ";
    server->stop();

    for (const auto &error :
        {couchErrorOf([&] { client->getDocument(deckID); }), couchErrorOf([&] { save(std::nullopt, firstText); }),
            couchErrorOf([&] { client->waitForChanges(deckID, "0", std::chrono::seconds(5)); })}) {
        EXPECT_EQ(error.kind(), TallowinCouchError::Kind::unreachable);
        EXPECT_EQ(error.url(), server->plainDatabaseURL());
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        EXPECT_GT(message.size(), prefix.size() + 1) << "the reason is missing: " << message;
        expectNoCredentials(message);
    }
}

TEST(CouchClientAddress, RejectsWhatIsNotADatabaseURLWithoutRepeatingIt)
{
    for (const char *url : {"ftp://user:s3cret@host/db", "http://user:s3cret@host", "http://user:s3cret@host/",
             "not a url s3cret", "/relative/db"}) {
        const auto error = couchErrorOf([&] { TallowinCouchClient client(url); });
        EXPECT_EQ(error.kind(), TallowinCouchError::Kind::invalidURL) << url;
        EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
    }
}

TEST(CouchClientAddress, KeepsThePathAndDropsCredentialsQueryAndTrailingSlash)
{
    const TallowinCouchClient client("https://me:p%40ss@couch.example:6984/prefix/deck-db/?x=1#f");
    EXPECT_EQ(client.displayURL(), "https://couch.example:6984/prefix/deck-db");
    EXPECT_EQ(client.serverURL(), "https://couch.example:6984/prefix");
}

} // namespace
