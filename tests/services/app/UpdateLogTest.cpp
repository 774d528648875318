#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "services/app/UpdateLog.h"
#include "setup/InstallRecords.h"
#include "tests/support/TestSupport.h"

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class UpdateLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = zrv::test::ScratchDir();
        // The document types are registered in this home, not the real one.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            if (const char* v = std::getenv(name))
                saved.emplace_back(name, v);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        f = {root + "/common/", root + "/common/Hidden/", root + "/common/Public/", root + "/appdata/", root + "/user/"};
        for (const std::string& d : {f.CommonData, f.Hidden, f.Public, f.Public + "Templates/", f.UserData, f.User})
            ::mkdir(d.c_str(), 0700);
        zrv::test::WriteBytes(f.Public + "Templates/New.rtf", "new template");
        zrv::test::WriteBytes(f.Public + "Templates/Mine.rtf", "shipped copy");
        zrv::test::WriteBytes(f.Public + "Templates/Old.rtf", "old block");
        zrv::test::WriteBytes(root + "/secret.txt", "outside");
        ::mkdir((f.User + "Templates").c_str(), 0700);
        zrv::test::WriteBytes(f.User + "Templates/Mine.rtf", "user's copy");
    }
    void TearDown() override
    {
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : saved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::string root;
    TUpdateFolders f;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(UpdateLogTest, CopiesNewerPublicFilesOnlyAndKeepsMarkedUserCopies)
{
    WriteInstallStamp(f.UserData + "install_stamp", 100.0);
    WriteInstallStamp(f.Hidden + "install_stamp", 200.0);
    const std::string pub = f.Public + "Templates/";
    SaveInstallLogFile(f.CommonData + "Update.log",
                       {UpdateLogStampLine(50.0), pub + "Old.rtf", UpdateLogStampLine(200.0), pub + "New.rtf",
                        pub + "Mine.rtf\t!", pub + "../../secret.txt", f.Public + "../secret.txt",
                        root + "/secret.txt"});
    ApplyUpdateLog(f, 40401002);
    EXPECT_EQ(zrv::test::ReadBytes(f.User + "Templates/New.rtf"), "new template");
    // "!" keeps the user's own copy; the older block is not applied again.
    EXPECT_EQ(zrv::test::ReadBytes(f.User + "Templates/Mine.rtf"), "user's copy");
    EXPECT_FALSE(Exists(f.User + "Templates/Old.rtf"));
    // Nothing outside the public folder is copied.
    EXPECT_FALSE(Exists(f.User + "secret.txt"));
    EXPECT_FALSE(Exists(f.User + "../secret.txt.copy"));
    // The stamps agree afterwards, so the next start copies nothing.
    EXPECT_EQ(ReadInstallStamp(f.UserData + "install_stamp"), 200.0);
    ::unlink((f.User + "Templates/New.rtf").c_str());
    ApplyUpdateLog(f, 40401002);
    EXPECT_FALSE(Exists(f.User + "Templates/New.rtf"));
}

TEST_F(UpdateLogTest, NothingHappensWithoutANewerInstallation)
{
    WriteInstallStamp(f.UserData + "install_stamp", 200.0);
    WriteInstallStamp(f.Hidden + "install_stamp", 200.0);
    SaveInstallLogFile(f.CommonData + "Update.log", {UpdateLogStampLine(300.0), f.Public + "Templates/New.rtf"});
    ApplyUpdateLog(f, 40401002);
    EXPECT_FALSE(Exists(f.User + "Templates/New.rtf"));
}

TEST_F(UpdateLogTest, OldSettingsGetTheContentsTemplatesAnew)
{
    const std::string name = "Templates/Table Of Contents 1.rtf"; // "Table Of" starts 23 from the end
    zrv::test::WriteBytes(f.Public + name, "new contents template");
    zrv::test::WriteBytes(f.User + name, "old contents template");
    WriteInstallStamp(f.Hidden + "install_stamp", 200.0);
    SaveInstallLogFile(f.CommonData + "Update.log", {UpdateLogStampLine(200.0), f.Public + name + "\t!"});
    ApplyUpdateLog(f, 40401002);
    EXPECT_EQ(zrv::test::ReadBytes(f.User + name), "old contents template");
    ::unlink((f.UserData + "install_stamp").c_str());
    ApplyUpdateLog(f, 40307000);
    EXPECT_EQ(zrv::test::ReadBytes(f.User + name), "new contents template");
}

} // namespace
