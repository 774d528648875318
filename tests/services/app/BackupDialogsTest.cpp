#include "services/app/BackupDialogs.h"

#include <fstream>

#include "formats/native/Backup.h"
#include "resources/CommandIds.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/Notif.h"
#include "tests/services/app/OptionsTestEnv.h"

namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using zrv::test::OptionsFixture;

class BackupDialogsTest : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        folder = home + "/backups";
        std::system(("mkdir -p '" + folder + "'").c_str());
        LiveOptions().LoadSave->BackupFolder = Utf8ToUtf16(folder);
        // Deleted files go for good here; the trash is the desktop's.
        LiveOptions().General->FlagsDOff |= dofNoRecycleBin;
    }
    void Put(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path) << name;
    }
    bool Exists(const std::string& name) const { return std::ifstream(folder + "/" + name).good(); }
    std::string folder;
};

TEST_F(BackupDialogsTest, LoweringTheLimitDeletesTheOldestOnYes)
{
    for (const char* stamp : {"24-03-05 0900", "24-03-06 0900", "24-03-07 0900", "24-03-07 1530", "24-03-08 0800"})
        Put(std::string("Letter ") + stamp + ".rtf");
    Put("notes.txt");
    TLoadSaveOptions options = *LiveOptions().LoadSave;
    options.BackupMaxFiles = 5; // 10 files
    TBackupFilesForm f(nullptr, options);
    Answer() = mrCancel;
    f.MaxCmbBx->SetItemIndex(2); // 3 files
    f.ControlChange(f.MaxCmbBx);
    EXPECT_EQ(f.Options.BackupMaxFiles, 5);
    EXPECT_TRUE(Exists("Letter 24-03-05 0900.rtf"));
    Answer() = mrYes;
    f.MaxCmbBx->SetItemIndex(2);
    f.ControlChange(f.MaxCmbBx);
    EXPECT_EQ(f.Options.BackupMaxFiles, 2);
    EXPECT_FALSE(Exists("Letter 24-03-05 0900.rtf"));
    EXPECT_FALSE(Exists("Letter 24-03-06 0900.rtf"));
    EXPECT_TRUE(Exists("Letter 24-03-07 0900.rtf"));
    EXPECT_TRUE(Exists("Letter 24-03-08 0800.rtf"));
    EXPECT_TRUE(Exists("notes.txt"));
    // "Max" never asks.
    Boxes().clear();
    f.MaxCmbBx->SetItemIndex(9);
    f.ControlChange(f.MaxCmbBx);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.Options.BackupMaxFiles, 9);
}

TEST_F(BackupDialogsTest, DeleteListsOnlyStampedBackupsAndKeepsTheRest)
{
    Put("Letter 24-03-07 1530.rtf");
    Put("Letter/Letter 24-03-08 1530.rtf");
    Put("Report 24-01-01 0101.docx");
    Put("Letter 24-03-07-1530.rtf"); // no valid stamp
    Put("readme.txt");
    TDelBackupFilesForm f(nullptr);
    EXPECT_EQ(f.Names, (std::vector<std::u16string>{u"Letter.rtf", u"Report.docx"}));
    f.DelBtnClick();
    EXPECT_EQ(f.ModalResult, mrNone);
    EXPECT_EQ(Boxes().back(), "Please specify documents whose backup files you want to delete.");
    f.LstBx->SetChecked(0, 1);
    f.DelBtnClick();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_FALSE(Exists("Letter 24-03-07 1530.rtf"));
    EXPECT_FALSE(Exists("Letter/Letter 24-03-08 1530.rtf"));
    EXPECT_TRUE(Exists("Report 24-01-01 0101.docx"));
    EXPECT_TRUE(Exists("Letter 24-03-07-1530.rtf"));
    EXPECT_TRUE(Exists("readme.txt"));
}

TEST_F(BackupDialogsTest, ANewFolderTakesEffectAtOnceAndCancelBecomesClose)
{
    Put("Letter 24-03-07 1530.rtf");
    const std::string target = home + "/newbackups";
    // The folder-change question: move, without overwriting.
    zrv::test::WhenShown<TChangeSysFolderForm>([](TChangeSysFolderForm* q) {
        EXPECT_EQ(q->Action(), ftIgnore);
        EXPECT_FALSE(q->OverwriteChkBx->Enabled());
        q->Radios[2]->SetChecked(true);
        EXPECT_TRUE(q->OverwriteChkBx->Enabled());
        zrv::test::Later(q, [q] { q->Buttons()->OkButton->Click(); });
    });
    TBackupFilesForm f(nullptr, *LiveOptions().LoadSave);
    EXPECT_EQ(f.Buttons()->CancelButton->Caption(), u"Cancel");
    // Inside the current folder is refused.
    f.ChangeFolder(Utf8ToUtf16(folder + "/sub"));
    EXPECT_EQ(Boxes().back(), "This file location is not allowed.");
    f.ChangeFolder(Utf8ToUtf16(target));
    zrv::test::EndWhenShown();
    EXPECT_EQ(f.Buttons()->CancelButton->Caption(), u"Close");
    EXPECT_EQ(Utf16ToUtf8(BackupFolder()), target + "/");
    EXPECT_TRUE(std::ifstream(target + "/Letter 24-03-07 1530.rtf").good());
    EXPECT_FALSE(Exists("Letter 24-03-07 1530.rtf"));
}

TEST_F(BackupDialogsTest, TogglingSubfoldersAsksAndClearsTheBackups)
{
    Put("Letter 24-03-07 1530.rtf");
    Put("readme.txt");
    TBackupFilesForm f(nullptr, *LiveOptions().LoadSave);
    ASSERT_TRUE(f.SubfolderChkBx->Checked());
    Answer() = mrCancel;
    f.SubfolderChkBx->SetChecked(false);
    EXPECT_TRUE(f.Options.Flags & lsBackupSubfolders);
    EXPECT_TRUE(Exists("Letter 24-03-07 1530.rtf"));
    Answer() = mrYes;
    f.SubfolderChkBx->SetChecked(false);
    EXPECT_FALSE(f.Options.Flags & lsBackupSubfolders);
    EXPECT_FALSE(Exists("Letter 24-03-07 1530.rtf"));
    EXPECT_TRUE(Exists("readme.txt"));
    // A limit of one file greys the sub-folder box.
    f.MaxCmbBx->SetItemIndex(0);
    f.ControlChange(f.MaxCmbBx);
    EXPECT_FALSE(f.SubfolderChkBx->Enabled());
}

// The link of the "backups are off" notice opens "Backup Files" with
// "Back up every" checked; opened otherwise it shows the stored choice, and
// nothing is stored before OK.
TEST_F(BackupDialogsTest, TheBackupsOffNoticeOpensTheDialogWithBackupsOn)
{
    LiveOptions().LoadSave->Flags &= ~lsBackupsOn;
    {
        TBackupFilesForm f(nullptr, *LiveOptions().LoadSave);
        EXPECT_FALSE(f.OnChkBx->Checked());
    }
    static int opened;
    static bool checked;
    opened = 0;
    checked = false;
    AppDialogHooks().RunCommand = [](int32_t id) {
        if (id != cmBackupOptions)
            return false;
        TBackupFilesForm f(nullptr, *LiveOptions().LoadSave);
        ++opened;
        checked = f.OnChkBx->Checked() && (f.Options.Flags & lsBackupsOn);
        return true;
    };
    DoneNotifications();
    InitNotifications();
    UpdateNotificationKind(nkBackupsOff, 8, false);
    DeliverPendingNotifications();
    ASSERT_EQ(ShownNotifications().size(), 1u);
    NotificationLinkClick(nlBackups, int32_t(ShownNotifications()[0]->Serial));
    RunNotificationAction();
    DoneNotifications();
    if (Application)
        Application->ProcessMessages(); // the released popup goes
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(LiveOptions().LoadSave->Flags & lsBackupsOn);
    EXPECT_FALSE(OpenedFromNotification());
}

}
