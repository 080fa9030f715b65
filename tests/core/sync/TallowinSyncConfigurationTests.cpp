#include "TallowinCore/merge/TallowinSyncError.h"
#include "TallowinCore/sync/TallowinCloudTransport.h"
#include "TallowinCore/sync/TallowinSecretServiceError.h"
#include "TallowinCore/sync/TallowinSyncConfiguration.h"
#include "TallowinCore/sync/TallowinSyncCredentials.h"
#include "tests/support/FakePasswordStore.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ThrowChecks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>

namespace tallowin {
namespace {

// The environment tests hand in, so the real one is never read.
Environment environmentOf(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const std::string &name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

class SyncConfiguration : public ::testing::Test
{
protected:
    void writeURLFile(const std::string &content, mode_t mode)
    {
        folder.write("config/Tallowin/sync-url", content);
        ASSERT_EQ(::chmod(file().c_str(), mode), 0);
    }
    std::filesystem::path file() const { return folder.path("config/Tallowin/sync-url"); }
    std::string failureOf(const Environment &environment)
    {
        try {
            TallowinSyncConfiguration::databaseURL(environment);
        } catch (const std::exception &error) {
            return error.what();
        }
        return "no failure";
    }

    test::TemporaryFolder folder;
    const std::string configHome = folder.path("config").string();
};

TEST_F(SyncConfiguration, TheVariableComesBeforeTheOwnerOnlyFile)
{
    const auto withFile = environmentOf({{"XDG_CONFIG_HOME", configHome}});
    EXPECT_EQ(TallowinSyncConfiguration::configurationFile(withFile), file());
    EXPECT_EQ(TallowinSyncConfiguration::databaseURL(withFile), std::nullopt);

    writeURLFile("https://anna:pw@db.example:5984/tallowin\r\nignored second line\n", 0600);
    EXPECT_EQ(TallowinSyncConfiguration::databaseURL(withFile), "https://anna:pw@db.example:5984/tallowin");

    const auto withVariable
        = environmentOf({{"XDG_CONFIG_HOME", configHome}, {"TALLOWIN_SYNC_URL", "http://127.0.0.1:5984/other"}});
    EXPECT_EQ(TallowinSyncConfiguration::databaseURL(withVariable), "http://127.0.0.1:5984/other");

    writeURLFile("\n", 0600);
    EXPECT_EQ(TallowinSyncConfiguration::databaseURL(withFile), std::nullopt);
}

TEST_F(SyncConfiguration, AFileOthersCouldReadOrALinkIsRefused)
{
    const auto environment = environmentOf({{"XDG_CONFIG_HOME", configHome}});
    writeURLFile("https://anna:pw@db.example:5984/tallowin\n", 0644);
    std::string failure = failureOf(environment);
    EXPECT_NE(failure.find(file().string()), std::string::npos) << failure;
    EXPECT_EQ(failure.find("anna:pw"), std::string::npos) << failure;

    folder.write("elsewhere", "https://anna:pw@db.example:5984/tallowin\n");
    ASSERT_EQ(::chmod(folder.path("elsewhere").c_str(), 0600), 0);
    std::filesystem::remove(file());
    std::filesystem::create_symlink(folder.path("elsewhere"), file());
    failure = failureOf(environment);
    EXPECT_NE(failure.find(file().string()), std::string::npos) << failure;
    EXPECT_NE(failure.find("symbolic link"), std::string::npos) << failure;
}

TEST_F(SyncConfiguration, NoAddressMeansTheDeckStaysLocal)
{
    const auto url = TallowinSyncConfiguration::databaseURL(environmentOf({{"XDG_CONFIG_HOME", configHome}}));
    ASSERT_FALSE(url);
    TallowinCloudTransport transport(url);
    EXPECT_THROW_SENTENCE(TallowinSyncError,
        TallowinSyncError::unavailable("This local build is not signed for iCloud. Tasks are saved on this Mac."),
        transport.accountID());
}

TEST_F(SyncConfiguration, APasswordInTheAddressIsUsedAndOtherwiseTheStoredOne)
{
    using Unlocking = TallowinPasswordStore::Unlocking;
    test::FakePasswordStore passwords;
    const auto environment = environmentOf({{"XDG_CONFIG_HOME", configHome}});
    EXPECT_EQ(TallowinSyncConfiguration::login(&passwords, Unlocking::never, environment), std::nullopt);

    // As set up before the Secret Service: the address carries the password, and the store is not asked.
    writeURLFile("https://anna:old%40pw@db.example/tallowin\n", 0600);
    EXPECT_EQ(TallowinSyncConfiguration::login(&passwords, Unlocking::never, environment)->password, "old@pw");
    EXPECT_TRUE(passwords.lookups().empty());

    writeURLFile("https://anna@db.example/tallowin\n", 0600);
    EXPECT_THROW_SENTENCE(TallowinSyncError,
        TallowinSyncError::unavailable("No sync password is stored for anna at https://db.example/tallowin. Enter it "
                                       "in Settings, or run tallowin-cli sync-setup."),
        TallowinSyncConfiguration::login(&passwords, Unlocking::never, environment));
    passwords.store({"https://db.example/tallowin", "anna"}, "new:pw");
    const auto login = TallowinSyncConfiguration::login(&passwords, Unlocking::ask, environment);
    EXPECT_EQ(login->password, "new:pw");
    EXPECT_EQ(TallowinSyncAddress::parse(login->withPassword()).password, "new:pw");
    EXPECT_EQ(passwords.lookups(), (std::vector {Unlocking::never, Unlocking::ask}));

    passwords.failWith(std::make_exception_ptr(TallowinSecretServiceError::locked()));
    EXPECT_THROW_SENTENCE(TallowinSecretServiceError, TallowinSecretServiceError::locked(),
        TallowinSyncConfiguration::login(&passwords, Unlocking::never, environment));
}

TEST_F(SyncConfiguration, TheAddressIsWrittenToAPrivateFileThatReplacesTheOldOne)
{
    const auto environment = environmentOf({{"XDG_CONFIG_HOME", configHome}});
    TallowinSyncConfiguration::writeDatabaseURL("https://anna@db.example/tallowin", environment);
    EXPECT_EQ(folder.read("config/Tallowin/sync-url"), "https://anna@db.example/tallowin\n");
    struct stat status = {};
    ASSERT_EQ(::lstat(file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(file().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    TallowinSyncConfiguration::writeDatabaseURL("https://bob@db.example/tallowin", environment);
    EXPECT_EQ(TallowinSyncConfiguration::databaseURL(environment), "https://bob@db.example/tallowin");

    // A link is not followed to replace whatever it points at.
    folder.write("elsewhere", "kept\n");
    std::filesystem::remove(file());
    std::filesystem::create_symlink(folder.path("elsewhere"), file());
    EXPECT_THROW(TallowinSyncConfiguration::writeDatabaseURL("https://anna@db.example/x", environment),
        std::filesystem::filesystem_error);
    EXPECT_EQ(folder.read("elsewhere"), "kept\n");
}

TEST_F(SyncConfiguration, OnlyTheRunAfterAskingMayUnlockTheKeyring)
{
    using Unlocking = TallowinPasswordStore::Unlocking;
    auto passwords = std::make_shared<test::FakePasswordStore>();
    passwords->store({"https://db.example/tallowin", "anna"}, "pw");
    writeURLFile("https://anna@db.example/tallowin\n", 0600);
    auto credentials = std::make_shared<TallowinSyncCredentials>(
        passwords, environmentOf({{"XDG_CONFIG_HOME", configHome}, {"TALLOWIN_SYNC_URL", "  "}}));
    const auto source = credentials->addressSource();
    EXPECT_EQ(source(), "https://anna:pw@db.example/tallowin");
    credentials->askOnNextRun();
    EXPECT_EQ(source(), "https://anna:pw@db.example/tallowin");
    EXPECT_EQ(source(), "https://anna:pw@db.example/tallowin");
    EXPECT_EQ(passwords->lookups(), (std::vector {Unlocking::never, Unlocking::ask, Unlocking::never}));
}

} // namespace
} // namespace tallowin
