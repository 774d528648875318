// The Spellcheckers & Dictionaries dialog: uninstalling, shared files, the
// backup bracket and the files it may touch.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "platform/vcl/Dialogs.h"
#include "proofing/SpellcheckEdit.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;
using zrv::platform::Utf8ToUtf16;

namespace {

namespace fs = std::filesystem;

// Runs the real dialog over the scratch folder, with a script in place of the user. A second
// folder plays the part of the system dictionaries, so that tests can see which files the dialog
// leaves alone.
class SpellcheckEditTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        savedFlags = LiveOptions().General->FlagsDOff;
        LiveOptions().General->FlagsDOff |= dofNoRecycleBin;
        // The base class has set a system folder that holds no dictionaries. This one exists and
        // lies beside the spell-check folder, not in it; the base TearDown sets the usual path
        // again.
        system = ScratchDir() + "/system/";
        fs::create_directories(system);
        SetSystemDictionaryFolder(Utf8ToUtf16(system));
        // The default answer is no, which would stop an uninstall at its question.
        Answer = mrYes;
    }
    void TearDown() override
    {
        zrv::test::EndWhenShown();
        zrv::platform::DialogRunners.FileDialog = nullptr;
        // A test that ends early can leave the changes open; they are closed here, before the base
        // class frees the manager.
        if (SpellcheckerChangesOpen())
            CommitSpellcheckerChanges();
        LiveOptions().General->FlagsDOff = savedFlags;
        SpellFolderTest::TearDown();
    }
    bool Exists(const std::string& path) { return fs::exists(path); }
    // Runs the dialog; the script acts on it, then it closes with OK or Cancel.
    void RunDialog(std::function<void(TSpellcheckEditForm*)> script, bool ok)
    {
        zrv::test::WhenShown<TSpellcheckEditForm>([script, ok](TSpellcheckEditForm* f) {
            Later(f, [f, script, ok] {
                script(f);
                f->ModalResult = ok ? mrOk : mrCancel;
            });
        });
        ShowSpellcheckersDialog();
    }

    std::string system;
    uint32_t savedFlags = 0;
};

TEST_F(SpellcheckEditTest, UninstallThenCancelRestoresEveryFile)
{
    Write("en.zlx", EncodeZlx({"the", "world"}, 1033));
    Write("user.tlx", "teh\r\n");
    Write("English.ssc", Ssc(1033, {"en.zlx"}, {"user.tlx"}));
    // The settings file does not list this file or the thesaurus; they belong to the spell checker
    // through the name "English" alone.
    Write("English.hyph", "patterns");
    Write("English (American).thes", "thesaurus");
    int spellcheckers = -1;
    RunDialog(
        [&](TSpellcheckEditForm* f) {
            f->BtnClick(f->UninstallBtn);
            // Read while the dialog is still open, since Cancel comes right after the script.
            spellcheckers = int(GetSpellcheckManager().Spellcheckers.size());
            EXPECT_FALSE(Exists(folder + "English.ssc"));
            EXPECT_FALSE(Exists(folder + "en.zlx"));
            EXPECT_FALSE(Exists(folder + "user.tlx"));
            EXPECT_FALSE(Exists(folder + "English.hyph"));
            EXPECT_FALSE(Exists(folder + "English (American).thes"));
            EXPECT_FALSE(f->UninstallBtn->Enabled());
        },
        false);
    EXPECT_EQ(spellcheckers, 0);
    // Cancel alone has brought the files back; the rollback further down has not run yet.
    for (const char* name : {"English.ssc", "en.zlx", "user.tlx", "English.hyph", "English (American).thes"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Exists(folder + name));
    }
    EXPECT_EQ(ReadBytes(folder + "user.tlx"), "teh\r\n");
    // The options dialog's Cancel ends the bracket; the spell checker is back.
    RollBackSpellcheckerChanges();
    CommitSpellcheckerChanges();
    ASSERT_EQ(GetSpellcheckManager().Spellcheckers.size(), 1u);
    EXPECT_NE(GetSpellcheckManager().GetSpellchecker(1033, true), nullptr);
}

TEST_F(SpellcheckEditTest, SharedMainDictionaryAndSystemDictionariesStay)
{
    Write("shared.zlx", EncodeZlx({"the", "world"}, 1033));
    Write("English.ssc", Ssc(1033, {"shared.zlx"}, {}));
    Write("British.ssc", Ssc(2057, {"shared.zlx"}, {}));
    // A dictionary read where the system keeps it.
    WriteBytes(system + "de_DE.dic", "1\nWelt\n");
    WriteBytes(system + "de_DE.aff", "SET UTF-8\n");
    // Names a dictionary that is not in the spell-check folder, so it is found in the system
    // folder.
    Write("German.ssc", Ssc(1031, {"de_DE.dic"}, {}, "hunspell"));
    bool sharedKept = false;
    RunDialog(
        [&](TSpellcheckEditForm* f) {
            TSpellcheckManager& m = GetSpellcheckManager();
            // British first (the files are listed by name): English still lists the file.
            f->BtnClick(f->UninstallBtn);
            // Looked at between two clicks, when British is gone and English is still installed.
            sharedKept = Exists(folder + "shared.zlx");
            // Two spell checkers are left, English and German. The guard ends the loop after five
            // clicks if the list does not become empty.
            for (int guard = 0; guard < 5 && !m.Spellcheckers.empty(); ++guard)
                f->BtnClick(f->UninstallBtn);
        },
        true);
    EXPECT_TRUE(sharedKept);
    // Files are checked only after the changes are final, so nothing can be brought back later.
    CommitSpellcheckerChanges();
    EXPECT_TRUE(Exists(system + "de_DE.dic"));
    EXPECT_TRUE(Exists(system + "de_DE.aff"));
    EXPECT_FALSE(Exists(folder + "German.ssc"));
    // The file two spell checkers listed went only with the last of them.
    EXPECT_FALSE(Exists(folder + "shared.zlx"));
    EXPECT_TRUE(GetSpellcheckManager().Spellcheckers.empty());
}

// An uninstall deletes and restores what SpellcheckerFiles returns, so a system dictionary must
// not appear in that list even though the settings file names it.
TEST_F(SpellcheckEditTest, OnlyFilesOfTheSpellcheckFolderAreBackedUp)
{
    WriteBytes(system + "de_DE.dic", "1\nWelt\n");
    WriteBytes(system + "de_DE.aff", "SET UTF-8\n");
    Write("German.ssc", Ssc(1031, {"de_DE.dic"}, {}, "hunspell"));
    GetSpellcheckManager();
    TSpellchecker& sc = *GetSpellcheckManager().Spellcheckers[0];
    // The lists of dictionaries come from the settings file, so it is read before the files are
    // asked for.
    ASSERT_TRUE(sc.ReadSettingsFile());
    const std::vector<std::u16string> files = SpellcheckerFiles(sc);
    // Without this an empty list would pass the loop below unnoticed.
    ASSERT_FALSE(files.empty());
    for (const std::u16string& f : files)
        EXPECT_TRUE(IsInSpellcheckFolder(f));
    EXPECT_FALSE(IsInSpellcheckFolder(Utf8ToUtf16(system + "de_DE.dic")));
    // The path begins with the folder's own name but leads out of it, so comparing the beginnings
    // of the strings would not be enough. The subfolder in the next check is never created: the
    // path alone decides.
    EXPECT_FALSE(IsInSpellcheckFolder(Utf8ToUtf16(folder + "../outside.tlx")));
    EXPECT_TRUE(IsInSpellcheckFolder(Utf8ToUtf16(folder + "sub/inside.tlx")));
}

TEST_F(SpellcheckEditTest, AddRefusesAFileOutsideTheFolderAndTakesOneInside)
{
    Write("en.zlx", EncodeZlx({"the"}, 1033));
    Write("English.ssc", Ssc(1033, {"en.zlx"}, {}));
    Write("words.txt", "hello\r\n");
    WriteBytes(ScratchDir() + "/elsewhere.txt", "x\r\n");
    // Static because the file dialog hook captures nothing.
    static std::vector<std::string> answers;
    answers = {ScratchDir() + "/elsewhere.txt", folder + "words.txt"};
    zrv::platform::DialogRunners.FileDialog = [](TFileDialogRecord& r) {
        // With no answers left the hook acts as a cancelled dialog, so repeated asking comes to an
        // end.
        if (answers.empty())
            return false;
        r.File = Utf8ToUtf16(answers.front());
        answers.erase(answers.begin());
        return true;
    };
    Boxes = 0;
    std::vector<std::u16string> users;
    RunDialog(
        [&](TSpellcheckEditForm* f) {
            // A single click uses both answers: the first file is refused with a message box, the
            // file dialog opens again, and the second file is taken.
            f->BtnClick(f->AddUsrLexBtn);
            users = f->UsrLexLstBx->Items();
        },
        true);
    EXPECT_EQ(Boxes, 1);
    EXPECT_NE(LastBox.find("Spellchecker files should be stored under this folder"), std::string::npos);
    // The settings file lists no editable dictionaries, so the one entry is the file just added,
    // shown by its name without the folder.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0], u"words.txt");
}

} // namespace
