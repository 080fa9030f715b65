#include "TallowinCore/sync/TallowinCouchError.h"
#include "TallowinCore/sync/TallowinSyncAddress.h"
#include "tests/support/ThrowChecks.h"

#include <gtest/gtest.h>

namespace tallowin {
namespace {

struct Parsed
{
    const char *text;
    const char *databaseURL;
    const char *serverURL;
    const char *user;
    std::optional<std::string> password;
    const char *withoutPassword;
};

TEST(SyncAddress, TakesAnAddressApartAndPutsItBackWithOrWithoutThePassword)
{
    const Parsed cases[] = {
        {"https://anna:s3cret%3Ap%40ss%2Fword@db.example:6984/tallowin/?q=1#f", "https://db.example:6984/tallowin",
            "https://db.example:6984", "anna", "s3cret:p@ss/word", "https://anna@db.example:6984/tallowin"},
        {"http://127.0.0.1:5984/nested/deck", "http://127.0.0.1:5984/nested/deck", "http://127.0.0.1:5984/nested", "",
            std::nullopt, "http://127.0.0.1:5984/nested/deck"},
        {"https://anna@host/db", "https://host/db", "https://host", "anna", std::nullopt, "https://anna@host/db"},
        // An empty password is a password, not none.
        {"https://anna:@host/db", "https://host/db", "https://host", "anna", "", "https://anna@host/db"},
        {"https://ann%40home@host/db", "https://host/db", "https://host", "ann@home", std::nullopt,
            "https://ann%40home@host/db"},
    };
    for (const Parsed &entry : cases) {
        SCOPED_TRACE(entry.text);
        const TallowinSyncAddress address = TallowinSyncAddress::parse(entry.text);
        EXPECT_EQ(address.databaseURL, entry.databaseURL);
        EXPECT_EQ(address.serverURL, entry.serverURL);
        EXPECT_EQ(address.user, entry.user);
        EXPECT_EQ(address.password, entry.password);
        EXPECT_EQ(address.withoutPassword(), entry.withoutPassword);
        EXPECT_EQ(address.account(), (TallowinSyncAccount {entry.databaseURL, entry.user}));
        // What is kept with the password reads back as the same address.
        EXPECT_EQ(TallowinSyncAddress::parse(address.withPassword()), address);
        EXPECT_EQ(TallowinSyncAddress::parse(address.withoutPassword()).password, std::nullopt);
    }
}

TEST(SyncAddress, RefusesWhatIsNotADatabaseAddressWithoutRepeatingIt)
{
    for (const char *text :
        {"", "not an address", "ftp://anna:pw@host/db", "https://anna:pw@host", "https://host/", "https:///db"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_SENTENCE(TallowinCouchError, TallowinCouchError::invalidURL(), TallowinSyncAddress::parse(text));
    }
}

TEST(SyncAddress, DescribesTheAccountByUserAndDatabase)
{
    EXPECT_EQ(TallowinSyncAddress::parse("https://anna:pw@db.example/tallowin").account().description(),
        "anna at https://db.example/tallowin");
}

} // namespace
} // namespace tallowin
