/*
 * Runs the backup routine and the document's save commands against real files in a scratch folder,
 * then checks file names, bytes, modes and locks. The backup tests set file times by hand, so name
 * stamps, intervals and ages can be checked without waiting. The save tests swap entries in the
 * global hook tables for lambdas, so dialogs are answered from a queue and a writer can be made to
 * fail. Options, hooks, services and TMPDIR are shared by the whole process, so whatever changes
 * them has to put them back before the next test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "document/DocDeps.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "formats/native/Backup.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "formats/native/DocSaver.h"
#include "foundation/Folders.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "tests/formats/native/NativeTestUtil.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;
namespace fs = std::filesystem;

namespace {

// Sets access and modification time alike, to whole seconds. A failed assertion here leaves this
// helper but not the test that called it.
void SetWriteTime(const std::string& path, time_t t)
{
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Builds the time from local clock fields, since the stamps in backup names are compared as local
// time. The tm fields count years from 1900 and months from 0, so March 2024 becomes 124 and 2.
time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    struct tm lt {};
    lt.tm_year = year - 1900;
    lt.tm_mon = month - 1;
    lt.tm_mday = day;
    lt.tm_hour = hour;
    lt.tm_min = minute;
    // A negative value lets mktime work out daylight saving for that date; a fixed 0 would put
    // summer times an hour off.
    lt.tm_isdst = -1;
    return mktime(&lt);
}

// Lists everything below dir by relative path, with a slash after folders so that they can't pass
// for files. Iteration order is unspecified, hence the sort; it goes by bytes, so "Memo" comes
// before "empty/". The iterator throws if dir does not exist.
std::vector<std::string> NamesIn(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// The backup settings of one test, put back afterwards.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Saved = *LiveOptions().LoadSave;
        // The purge would otherwise fill the user's own trash.
        SavedFlags = LiveOptions().General->FlagsDOff;
        LiveOptions().General->FlagsDOff |= dofNoRecycleBin;
        // The folder is only named here, not made: several tests rely on the first backup creating
        // it.
        Folder = ScratchDir() + "/backups";
        TLoadSaveOptions& ls = *LiveOptions().LoadSave;
        ls.BackupFolder = U(Folder);
        ls.Flags = lsBackupsOn;
        // The setting is a step and not the count itself: 0 keeps one file, 2 keeps three.
        ls.BackupMaxFiles = 2; // 3 files
        ls.BackupMinDiff = 2;  // 5 minutes
        Source = ScratchDir() + "/Letter.rtf";
        WriteBytes(Source, "{\\rtf1 new}");
    }
    // Also runs after a failed assertion in the test body, so a broken test does not pass its
    // settings on.
    void TearDown() override
    {
        *LiveOptions().LoadSave = Saved;
        LiveOptions().General->FlagsDOff = SavedFlags;
    }

    TLoadSaveOptions Saved;
    uint32_t SavedFlags = 0;
    std::string Folder, Source;
};

TEST(BackupNames, StampInsertedAndRecognised)
{
    // The stamp goes between stem and extension.
    EXPECT_EQ(MakeBackupFileName(u"/d/Letter.rtf", LocalTime(2024, 3, 5, 9, 7)), u"/d/Letter 24-03-05 0907.rtf");
    // The dot belongs to the folder d.x, so README has no extension and the stamp goes at the very
    // end.
    EXPECT_EQ(MakeBackupFileName(u"/d.x/README", LocalTime(2031, 12, 31, 23, 59)), u"/d.x/README 31-12-31 2359");
    struct Case {
        const char16_t* Name;
        bool Valid;
        // The name expected once the stamp is cut out, extension kept. It is null for names that
        // must be refused and is then not compared.
        const char16_t* Stem;
    } cases[] = {
        {u"Letter 24-03-05 0907.rtf", true, u"Letter.rtf"},
        {u"a.b 24-03-05 0907.docx", true, u"a.b.docx"},
        {u"README 24-03-05 0907", true, u"README"},
        {u"Letter 24-03-05 0907 .rtf", false, nullptr},
        {u"Letter 24-3-05 0907.rtf", false, nullptr},
        {u"Letter 24-03-05_0907.rtf", false, nullptr},
        {u"notes.txt", false, nullptr},
        {u"24-03-05 0907.rtf", false, nullptr},
        {u"Letter 99-12-31 2359.rtf", true, u"Letter.rtf"},
        // Digits in the stamp's places that no time gives are not a stamp.
        {u"Letter 24-13-05 0907.rtf", false, nullptr},
        {u"Letter 24-00-05 0907.rtf", false, nullptr},
        {u"Letter 24-03-00 0907.rtf", false, nullptr},
        {u"Letter 24-03-32 0907.rtf", false, nullptr},
        {u"Letter 24-03-05 2400.rtf", false, nullptr},
        {u"Letter 24-03-05 0960.rtf", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.Name));
        std::u16string name, stamp;
        ASSERT_EQ(SplitBackupFileName(c.Name, name, stamp), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(name, c.Stem);
        }
    }
}

// With room for three files, the fourth backup pushes out the oldest, 0900. Files without a stamp
// neither count towards the limit nor get deleted, even Letter.rtf, which bears the source's own
// name.
TEST_F(BackupTest, KeepsTheNewestAndLeavesForeignFilesAlone)
{
    fs::create_directories(Folder + "/mine");
    WriteBytes(Folder + "/notes.txt", "mine");
    WriteBytes(Folder + "/Letter.rtf", "not a backup");
    WriteBytes(Folder + "/mine/keep.doc", "mine too");
    const time_t base = LocalTime(2024, 3, 5, 9, 0);
    // Gives 0900, 0901 and 0902, each with a file time that matches its stamp.
    for (int i = 0; i < 3; ++i) {
        const std::string b = Folder + "/Letter 24-03-05 090" + std::to_string(i) + ".rtf";
        WriteBytes(b, "old " + std::to_string(i));
        SetWriteTime(b, base + i * 60);
    }
    // One hour after 09:00, so the new backup must be stamped 1000: the stamp comes from the
    // source's file time, not from the clock.
    SetWriteTime(Source, base + 3600);
    EXPECT_TRUE(BackupDocumentFile(nullptr, U(Source), bfNamedAfterPath));
    EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"Letter 24-03-05 0901.rtf", "Letter 24-03-05 0902.rtf",
                                                         "Letter 24-03-05 1000.rtf", "Letter.rtf", "mine/",
                                                         "mine/keep.doc", "notes.txt"}));
    EXPECT_EQ(ReadBytes(Folder + "/Letter 24-03-05 1000.rtf"), "{\\rtf1 new}");
    EXPECT_EQ(ReadBytes(Source), "{\\rtf1 new}");

    // Three minutes later by the file's time: within the interval, no new backup.
    SetWriteTime(Source, base + 3600 + 180);
    // Skipping a backup still counts as success: 10:03 is 3 minutes after the last one, under the
    // 5 required.
    EXPECT_TRUE(BackupDocumentFile(nullptr, U(Source), bfNamedAfterPath));
    EXPECT_FALSE(fs::exists(Folder + "/Letter 24-03-05 1003.rtf"));
    // Unless the interval is ignored.
    EXPECT_TRUE(BackupDocumentFile(nullptr, U(Source), bfNamedAfterPath | bfIgnoreInterval));
    EXPECT_TRUE(fs::exists(Folder + "/Letter 24-03-05 1003.rtf"));
    // The three newest are now 0902, 1000 and 1003, so 0901 drops out.
    EXPECT_FALSE(fs::exists(Folder + "/Letter 24-03-05 0901.rtf"));
}

// Guards the order of purge and interval check. With a limit of one, making room before finding
// that no backup is due would delete the sole backup and put nothing in its place.
TEST_F(BackupTest, ASaveWithinTheIntervalKeepsTheOnlyBackup)
{
    LiveOptions().LoadSave->BackupMaxFiles = 0; // one file
    const time_t base = LocalTime(2024, 3, 5, 9, 0);
    SetWriteTime(Source, base);
    EXPECT_TRUE(BackupDocumentFile(nullptr, U(Source), bfNamedAfterPath));
    EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"Letter 24-03-05 0900.rtf"}));
    // Two minutes later: no new backup, and the one there stays.
    SetWriteTime(Source, base + 120);
    EXPECT_TRUE(BackupDocumentFile(nullptr, U(Source), bfNamedAfterPath));
    EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"Letter 24-03-05 0900.rtf"}));
    // Past the interval the new one takes its place.
    SetWriteTime(Source, base + 600);
    EXPECT_TRUE(BackupDocumentFile(nullptr, U(Source), bfNamedAfterPath));
    // 600 seconds is 10 minutes, past the 5-minute interval, so 0910 is written and 0900 goes.
    EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"Letter 24-03-05 0910.rtf"}));
}

TEST_F(BackupTest, AgePurgeRemovesOnlyStampedFilesAndTheFoldersItEmptied)
{
    TLoadSaveOptions& ls = *LiveOptions().LoadSave;
    ls.Flags = lsBackupAutoRemove; // backups off: only the shut-down purge runs
    ls.BackupAutoRemoveAfter = 10;
    // Twenty days back, well beyond the limit of 10 set above.
    const time_t old = ::time(nullptr) - 20 * 86400;
    // A subfolder named after its document. Its one file is purged below, and the folder must go
    // with it.
    fs::create_directories(Folder + "/Letter.rtf");
    // Empty from the start, so the purge did not empty it and has to leave it alone.
    fs::create_directories(Folder + "/empty");
    // All three are old enough to go, but "old notes.txt" has no stamp and must survive.
    for (const char* f : {"/Letter.rtf/Letter 20-01-01 0101.rtf", "/old notes.txt", "/Memo 20-01-01 0101.doc"}) {
        WriteBytes(Folder + f, "x");
        SetWriteTime(Folder + f, old);
    }
    // The stamp says 2020 while the file was written just now. It survives, which shows that age
    // is taken from the file time and not from the name.
    WriteBytes(Folder + "/Memo 20-01-02 0101.doc", "recent");
    EXPECT_TRUE(BackupDocumentFile(nullptr, std::u16string(), bfPurgeOnly));
    EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"Memo 20-01-02 0101.doc", "empty/", "old notes.txt"}));

    // The purge alone never makes the folder.
    fs::remove_all(Folder);
    // A missing folder is no error: there is nothing to purge, so the call succeeds.
    EXPECT_TRUE(BackupDocumentFile(nullptr, std::u16string(), bfPurgeOnly));
    EXPECT_FALSE(fs::exists(Folder));
}

// Neither a path nor bfNamedAfterPath is passed, so the name comes from the document. The odt
// extension turns into rtf both in the subfolder's name and in the backup's.
TEST_F(BackupTest, OdtDocumentBackedUpAsRtfInItsSubfolder)
{
    LiveOptions().LoadSave->Flags = lsBackupsOn | lsBackupSubfolders;
    ScopedDoc doc;
    const std::string path = ScratchDir() + "/Report.odt";
    WriteBytes(path, "zip");
    // The document's file on disk supplies the stamp, here 1530.
    SetWriteTime(path, LocalTime(2024, 3, 7, 15, 30));
    doc->FileName = U(path);
    doc->FileFormat = dfmtOdt;
    EXPECT_TRUE(BackupDocumentFile(doc.Doc, std::u16string(), 0));
    EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"Report.rtf/", "Report.rtf/Report 24-03-07 1530.rtf"}));
}

// A plain file stands where the backup folder should be, so no backup can be created in it. The
// false result is what tells a caller not to go on with its save.
TEST_F(BackupTest, FailedCopyAsksAndCancelStopsTheCaller)
{
    MessageScript script;
    const std::string notFolder = ScratchDir() + "/file-not-folder";
    WriteBytes(notFolder, "");
    LiveOptions().LoadSave->BackupFolder = U(notFolder);
    EXPECT_FALSE(BackupDocumentFile(nullptr, U(Source), bfNamedAfterPath));
    // Has to be an ASSERT, because the next line reads the first element.
    ASSERT_EQ(MessageScript::Seen.size(), 1u);
    EXPECT_NE(MessageScript::Seen[0].Text.find("Error creating backup file"), std::string::npos);
}

// ---- the save commands ------------------------------------------------------------

struct DialogScript {
    static inline std::vector<TSaveDialogRequest> Asked;
    static inline std::deque<TSaveDialogRequest> Answers;
    DialogScript()
    {
        Asked.clear();
        Answers.clear();
        DocIOHooks.RunSaveDialog = [](TDoc*, TSaveDialogRequest& r) {
            // Recorded before the answer is filled in, so Asked holds the title, name and options
            // the code proposed.
            Asked.push_back(r);
            // An empty queue acts as Cancel, so a test cancels by queueing no answer.
            if (Answers.empty()) return false;
            const TSaveDialogRequest a = Answers.front();
            Answers.pop_front();
            r.FileName = a.FileName;
            r.Format = a.Format;
            r.Move = a.Move;
            return true;
        };
    }
    // Puts six hooks back to their defaults, although the constructor sets just one, so tests may
    // replace the others freely. WriteRtf is not among them: a test that swaps it must restore it
    // itself.
    ~DialogScript()
    {
        const TDocIOHooks fresh;
        DocIOHooks.RunSaveDialog = fresh.RunSaveDialog;
        DocIOHooks.AskSavePassword = fresh.AskSavePassword;
        DocIOHooks.ShowDocProperties = fresh.ShowDocProperties;
        DocIOHooks.NameChanged = fresh.NameChanged;
        DocIOHooks.RemoveRecentFile = fresh.RemoveRecentFile;
        DocIOHooks.CopySelectionToScratch = fresh.CopySelectionToScratch;
    }
};

class SaveTest : public NativeFormatsFixture {
protected:
    void SetUp() override
    {
        NativeFormatsFixture::SetUp();
        SavedOptions = *LiveOptions().LoadSave;
        LiveOptions().LoadSave->Flags = 0; // no backups, no properties
        Dir = ScratchDir();
        Documents = Dir;
        // The lambda captures nothing and reads the static Documents when called, which is why
        // that member is static while Dir is not.
        DocServices.DefaultDocumentsFolder = [] { return U(Documents + "/"); };
        // The scratch folder lies in /tmp, which counts as a temporary folder.
        const char* tmp = std::getenv("TMPDIR");
        // An unset variable is remembered as an empty string, which TearDown turns back into
        // unset.
        SavedTmp = tmp ? tmp : "";
        setenv("TMPDIR", "/nonexistent-zrv-tmp", 1);
    }
    void TearDown() override
    {
        *LiveOptions().LoadSave = SavedOptions;
        DocServices.DefaultDocumentsFolder = TDocServices{}.DefaultDocumentsFolder;
        if (SavedTmp.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", SavedTmp.c_str(), 1);
        NativeFormatsFixture::TearDown();
    }
    // Writes a one-paragraph RTF file, opens it and marks it modified, so that a following Save
    // has something to write. Tests that need an unchanged document clear the mark themselves.
    void OpenRtf(ScopedDoc& doc, const std::string& path, const std::string& text)
    {
        WriteBytes(path, "{\\rtf1\\ansi " + text + "\\par}");
        TDocOpeningOptions o;
        o.FileName = U(path);
        ASSERT_TRUE(doc->Open(o));
        doc->SetModified(true);
    }
    TLoadSaveOptions SavedOptions;
    std::string Dir, SavedTmp;
    static inline std::string Documents;
};

TEST_F(SaveTest, FailingWriterLeavesTheFileAndTellsTheUser)
{
    MessageScript script;
    ScopedDoc doc;
    const std::string path = Dir + "/kept.rtf";
    OpenRtf(doc, path, "original");
    ::chmod(path.c_str(), 0640);
    const std::string before = ReadBytes(path);
    const auto realWriter = DocIOHooks.WriteRtf;
    // A writer that fails halfway through, after part of the text went out.
    DocIOHooks.WriteRtf = [](TDocSaver& s) {
        // The 11 bytes are exactly the text given, without its closing brace. The flush then sends
        // them out, so the failure comes when output has already begun.
        WriteBlock(s, "{\\rtf1 half", 11);
        FlushOutput(s);
        return uint8_t(2);
    };
    EXPECT_EQ(doc->Save(), srCreateFailed);
    EXPECT_EQ(ReadBytes(path), before);
    // The document must stay modified, or the unsaved changes could be lost on closing.
    EXPECT_TRUE(doc->Modified);
    ASSERT_EQ(MessageScript::Seen.size(), 1u);
    EXPECT_EQ(MessageScript::Seen[0].Text, "Error writing file \"" + path + "\".");
    // Nothing is left beside it.
    EXPECT_EQ(NamesIn(Dir), (std::vector<std::string>{"kept.rtf"}));

    // A sound writer replaces the file, keeps its mode and the document's lock.
    DocIOHooks.WriteRtf = realWriter;
    EXPECT_EQ(doc->Save(), srSaved);
    EXPECT_FALSE(doc->Modified);
    EXPECT_NE(ReadBytes(path), before);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask strips the file type bits and leaves the permissions, which must still be the 0640
    // set before the first save.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(IsFileLocked(U(path)));
}

// The never-saved flag sends a plain Save through the Save As dialog. The answer then decides name
// and format, and the document takes over both.
TEST_F(SaveTest, NewDocumentSavesThroughSaveAsInTheChosenFormat)
{
    MessageScript script;
    DialogScript dialog;
    ScopedDoc doc;
    doc->FileName = doc->MakeUntitledName();
    doc->SetFlag(dfNewNeverSaved, true);
    doc->SetModified(true);
    const std::string target = Dir + "/chosen.txt";
    DialogScript::Answers.push_back({"", U(target), dfmtText});
    EXPECT_EQ(doc->Save(), srSaved);
    ASSERT_EQ(DialogScript::Asked.size(), 1u);
    EXPECT_EQ(DialogScript::Asked[0].Title, "Save Document As");
    // The proposed name has to lie in the default documents folder, which SetUp points at the
    // scratch folder.
    EXPECT_EQ(DialogScript::Asked[0].FileName.substr(0, Dir.size()), U(Dir));
    EXPECT_EQ(doc->FileName, U(target));
    EXPECT_EQ(doc->FileFormat, dfmtText);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(doc->Flag(dfNewNeverSaved));

    // Cancel leaves everything as it was.
    doc->SetModified(true);
    // The single queued answer was used up by the first save, so this dialog is cancelled.
    EXPECT_EQ(doc->SaveAs(doc->FileName, true), srCancelled);
    EXPECT_EQ(doc->FileName, U(target));
    EXPECT_TRUE(doc->Modified);
}

TEST_F(SaveTest, SaveAsMovesAnUnchangedDocument)
{
    MessageScript script;
    DialogScript dialog;
    ScopedDoc doc;
    const std::string from = Dir + "/a.rtf", to = Dir + "/b.rtf";
    OpenRtf(doc, from, "move me");
    // OpenRtf leaves the document modified; a changed one would need writing, not just moving.
    doc->SetModified(false);
    const std::string bytes = ReadBytes(from);
    TSaveDialogRequest answer;
    answer.FileName = U(to);
    answer.Format = dfmtRtf;
    answer.Move = true;
    DialogScript::Answers.push_back(answer);
    EXPECT_EQ(doc->SaveAs(doc->FileName, true), srSaved);
    ASSERT_EQ(DialogScript::Asked.size(), 1u);
    EXPECT_TRUE(DialogScript::Asked[0].OfferMove);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadBytes(to), bytes); // moved, not written again
    EXPECT_EQ(doc->FileName, U(to));
    EXPECT_TRUE(IsFileLocked(U(to)));
}

TEST_F(SaveTest, CopyLeavesTheDocumentAsItWas)
{
    MessageScript script;
    ScopedDoc doc;
    const std::string path = Dir + "/own.rtf";
    OpenRtf(doc, path, "copy me");
    // Kept to check that writing the copy leaves the document on its own open file.
    const int handle = doc->FileHandle;
    EXPECT_EQ(doc->SaveCopyToFile(U(Dir + "/copy.txt"), 0), srSaved);
    EXPECT_EQ(doc->FileName, U(path));
    EXPECT_EQ(doc->FileHandle, handle);
    EXPECT_TRUE(doc->Modified);
    EXPECT_TRUE(fs::exists(Dir + "/copy.txt"));
    // No document is open on the copy, so nothing should hold a lock on it.
    EXPECT_FALSE(IsFileLocked(U(Dir + "/copy.txt")));
}

TEST_F(SaveTest, CopyForTheClipboardHoldsTheSelectionOnly)
{
    MessageScript script;
    ScopedDoc doc;
    OpenRtf(doc, Dir + "/own.rtf", "keep this part");
    // Offsets in "keep this part" count from 0 and the end is exclusive: 5 is the "t" and 9 the
    // space after "this".
    SelectionOf(*doc.Doc).SetSingleRange(0, 5, 0, 9); // "this"
    struct Case {
        bool clipboard;
        bool selected;
        bool whole;
    };
    // Just the first case, clipboard with a selection, narrows the output. An ordinary copy
    // ignores the selection, and a clipboard copy without one takes the whole text. The unselected
    // case must come last, since the selection is not set again once collapsed.
    for (const Case c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}}) {
        if (!c.selected) SelectionOf(*doc.Doc).SetSingleRange(0, 5, 0, 5);
        const bool was = ProgramState().ClipboardCopyRunning;
        ProgramState().ClipboardCopyRunning = c.clipboard;
        EXPECT_EQ(doc->SaveCopyToFile(U(Dir + "/copy.rtf"), 0), srSaved);
        ProgramState().ClipboardCopyRunning = was;
        const std::string bytes = ReadBytes(Dir + "/copy.rtf");
        EXPECT_NE(bytes.find("this"), std::string::npos);
        // "keep" stands before the selection and "part" after it, so the two checks catch a wrong
        // cut at either end.
        EXPECT_EQ(bytes.find("keep") != std::string::npos, c.whole) << c.clipboard << c.selected;
        EXPECT_EQ(bytes.find("part") != std::string::npos, c.whole) << c.clipboard << c.selected;
    }
}

TEST_F(SaveTest, SafeCopyIsLockedWhileTheDocumentLivesAndGoesWithTheSave)
{
    MessageScript script;
    ScopedDoc doc;
    const std::string path = Dir + "/safe.rtf";
    OpenRtf(doc, path, "protect me");
    // WriteSafeCopy writes only when this flag is set, and clears it once done; the second call
    // below therefore leaves the file untouched.
    doc->SetFlag(dfChangedSinceSafeCopy, true);
    doc->WriteSafeCopy();
    ASSERT_TRUE(doc->HasSafeCopy);
    // Copied now, because the name is still needed after Save has dropped the safe copy.
    const std::u16string copy = doc->SafeCopyName;
    EXPECT_EQ(copy.substr(copy.size() - 4), u".sad");
    EXPECT_GT(fs::file_size(zrv::platform::Utf16ToUtf8(copy)), 0u);
    EXPECT_TRUE(IsFileLocked(copy));
    EXPECT_FALSE(doc->Flag(dfChangedSinceSafeCopy));
    // Nothing changed since: no rewrite.
    const auto written = fs::last_write_time(zrv::platform::Utf16ToUtf8(copy));
    doc->WriteSafeCopy();
    EXPECT_EQ(fs::last_write_time(zrv::platform::Utf16ToUtf8(copy)), written);

    EXPECT_EQ(doc->Save(), srSaved);
    EXPECT_FALSE(doc->HasSafeCopy);
    EXPECT_FALSE(fs::exists(zrv::platform::Utf16ToUtf8(copy)));
}

}
