/*
 * Runs the setup inside a scratch directory and checks what it leaves on disk, in the registry
 * file and in its exit code. Silent installs go through Run into SetupMain; the wizard tests build
 * TMainDlgForm through Make and press its buttons without showing it. Both take a TSetupSite from
 * Site, whose callbacks use fixture fields, so a test changes the free space or the drives by
 * assigning a field. SetUp redirects process-wide state such as environment variables and the
 * message UI, and TearDown has to put it back. The final test needs no fixture and answers real
 * message boxes from a timer.
 */
#include "platform/App.h"
#include "platform/KnownFolders.h"
#include "platform/Unicode.h"
#include "setup/AttachFiles.h"
#include "setup/InstRegistry.h"
#include "setup/InstallRecords.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "setup/MainDlg.h"
#include "setup/PNG.h"
#include "setup/SetupResources.h"
#include "setup/SetupMain.h"
#include "setup/SetupMessages.h"
#include "setup/SetupUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

namespace {

using zrv::test::ReadBytes;
using zrv::test::WriteBytes;

// Uses lstat, so a link is judged by itself: a dangling link counts as present, and a check for
// absence fails on it.
bool Exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Returns the permission bits with the set-id and sticky bits. A missing path gives 0, which no
// expected mode here equals, so a missing file fails the comparison by itself.
unsigned ModeOf(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Splits at each newline and drops one carriage return before it, so CRLF and LF files compare
// alike. Text after the last newline is not returned: "a\r\nb" gives only "a", so an expected last
// line must be properly ended to be found.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> r;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r')
                cur.pop_back();
            r.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return r;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct TEntry {
    std::string Name, Data;
};

const double EntryDate = 45000.5;

// Builds one payload record: a length byte, the name, 8 bytes of date, 4 bytes of data size and
// then the data. The single length byte limits a name to 255 bytes. For "zrv" with its 21 bytes of
// data this makes 1 + 3 + 8 + 4 + 21 = 37 bytes.
std::string Record(const TEntry& e)
{
    std::string r(1, char(e.Name.size()));
    r += e.Name;
    uint64_t bits;
    // The double is copied into an integer so that its bits can be shifted out lowest byte first,
    // whatever the byte order of the machine.
    std::memcpy(&bits, &EntryDate, 8);
    for (int i = 0; i < 8; ++i)
        r += char(bits >> (8 * i));
    for (int i = 0; i < 4; ++i)
        r += char(uint32_t(e.Data.size()) >> (8 * i));
    return r + e.Data;
}

// Backslashes in the names become folders on disk, and the empty userdicen.tlx covers a record
// without data. The order matters: ExitCodes removes License.txt by its position, the second.
std::vector<TEntry> StandardEntries()
{
    // The literal is split after \x7f because a hex escape takes in as many hex digits as follow,
    // and the E of ELF would be one of them.
    return {{"zrv", std::string("\x7f" "ELF program stand-in")},
            {"License.txt", "Terms\r\nMore terms\r\n"},
            {"scrivora.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
            {"English (American).cache", "american cache"},
            {"userdicen.tlx", ""},
            {"Templates\\Normal.rtf", "{\\rtf1 normal}"},
            {"Clip Library\\Shapes\\Star.rtf", "{\\rtf1 star}"}};
}

// A run of the setup inside a private tree that stands for the system.
class SetupRun : public ::testing::Test {
protected:
    // The old environment is recorded before it is overwritten. The global ::SetupRun needs its
    // leading colons because inside this fixture the plain name means the class.
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        Root = zrv::test::ScratchDir();
        Home = Root + "/home";
        for (const std::string& d : {Home + "/Desktop", Home + "/.config", Root + "/run", Root + "/sys"})
            std::filesystem::create_directories(d);
        // The XDG rules want a runtime directory that only its owner can use, so the mode is set
        // here without relying on the umask.
        chmod((Root + "/run").c_str(), 0700);
        Saved = {{"HOME", nullptr}, {"XDG_DATA_HOME", nullptr}, {"XDG_CONFIG_HOME", nullptr},
                 {"XDG_RUNTIME_DIR", nullptr}};
        // The values are copied into strings, because a pointer from getenv may not survive the
        // setenv calls below. A variable that was not set gets no entry, and TearDown unsets it
        // again on that sign.
        for (auto& [name, value] : Saved)
            if (const char* v = getenv(name.c_str()))
                SavedValues[name] = v;
        setenv("HOME", Home.c_str(), 1);
        // With both variables unset the defaults below HOME apply, which is why the tests look in
        // .local/share and .config.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_RUNTIME_DIR", (Root + "/run").c_str(), 1);
        zrv::platform::SetSystemFolderRoot(Root + "/sys");
        // 0 makes the setup act for a plain user, whatever account runs the tests. The root test
        // sets 1, and TearDown passes -1.
        zrv::platform::SetRunsForEveryoneOverride(0);
        ::SetupRun.Silent = false;
        ::SetupRun.ExitCode = 0;
        // From here on message boxes are recorded in Boxes and answered by script, so no window
        // waits for a user.
        SetSetupMessageUI(&Boxes);
        Registry = std::make_unique<TInstRegistry>(Home + "/.config/zrv/registry");
        SetPayload(StandardEntries());
    }

    // Runs before the fixture's members are destroyed, so the message UI pointer is cleared while
    // Boxes still exists.
    void TearDown() override
    {
        SetSetupMessageUI(nullptr);
        zrv::platform::SetSystemFolderRoot("");
        zrv::platform::SetRunsForEveryoneOverride(-1);
        for (auto& [name, value] : Saved) {
            if (SavedValues.count(name))
                setenv(name.c_str(), SavedValues[name].c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        ::SetupRun.Silent = false;
        ::SetupRun.ExitCode = 0;
    }

    // Packs the records into one zlib stream. A test may call it again to replace the standard
    // payload; sites made earlier would still hold the old pointer, so call it before Site or Run.
    void SetPayload(const std::vector<TEntry>& entries)
    {
        std::string raw;
        for (const TEntry& e : entries)
            raw += Record(e);
        // compressBound gives the worst case for the buffer. compress then overwrites size with
        // the real length, so size and not packed.size() is passed on below.
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> packed(size);
        ASSERT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size())), Z_OK);
        // The old object is destroyed before the new one is built; assignment alone would let the
        // two overlap for a moment.
        Payload.reset();
        Payload = std::make_unique<TAttachedFiles>(packed.data(), size_t(size));
    }

    // The site borrows Payload and Registry, and its callbacks capture this, so it must not
    // outlive the fixture. FreeSpace and Drives read their fields at each call, so a change made
    // after the wizard was built still reaches it. Launch only records the command line, and
    // OpenAddress does nothing.
    TSetupSite Site(std::vector<std::string> params)
    {
        TSetupSite s;
        s.Payload = Payload.get();
        s.Registry = Registry.get();
        s.Params = std::move(params);
        s.FreeSpace = [this](const std::string&) { return FreeBytes; };
        s.Drives = [this] { return Drives; };
        s.Launch = [this](const std::vector<std::string>& argv) { Launched.push_back(argv); };
        s.OpenAddress = [](const std::string&) {};
        return s;
    }

    // Clears the flags an earlier run may have left, since one test can run the setup several
    // times in the same process.
    int Run(std::vector<std::string> params)
    {
        ::SetupRun.Silent = false;
        ::SetupRun.ExitCode = 0;
        return SetupMain(Site(std::move(params)));
    }

    std::string Root, Home;
    std::vector<std::pair<std::string, const char*>> Saved;
    std::map<std::string, std::string> SavedValues;
    TScriptedMessageUI Boxes;
    std::unique_ptr<TInstRegistry> Registry;
    std::unique_ptr<TAttachedFiles> Payload;
    // 2^40 bytes, far more than the small payload needs, so space runs out only where a test
    // lowers it.
    int64_t FreeBytes = int64_t(1) << 40;
    // Each drive has a path, a label and a flag for removable. The plain fixture knows just the
    // fixed root drive.
    std::vector<TSetupDrive> Drives = {{"/", "", false}};
    std::vector<std::vector<std::string>> Launched;
};

} // namespace

TEST_F(SetupRun, SilentUserInstallPutsEveryFileWhereTheFolderTableSays)
{
    ASSERT_EQ(Run({"-S"}), 0);
    const std::string prog = Home + "/.local/lib/Scrivora", data = Home + "/.local/share/Scrivora";
    const std::string menu = Home + "/.local/share/applications/Scrivora Word Processor.desktop";
    const std::string desk = Home + "/Desktop/Scrivora Word Processor.desktop";
    EXPECT_EQ(ReadBytes(prog + "/zrv"), std::string("\x7f" "ELF program stand-in"));
    // Asks only for the three execute bits; the exact mode is checked in the root test, where it
    // is fixed.
    EXPECT_EQ(ModeOf(prog + "/zrv") & 0111, 0111u);
    EXPECT_EQ(ReadBytes(prog + "/License.txt"), "Terms\r\nMore terms\r\n");
    EXPECT_TRUE(Exists(prog + "/scrivora.svg"));
    // The payload holds only the American cache, so the British file must have been made from the
    // same bytes.
    EXPECT_EQ(ReadBytes(data + "/Public/Spellcheck/English (British).cache"), "american cache");
    EXPECT_EQ(ReadBytes(data + "/Public/Spellcheck/English (American).cache"), "american cache");
    EXPECT_TRUE(Exists(data + "/Public/Spellcheck/userdicen.tlx"));
    EXPECT_EQ(ReadBytes(data + "/Public/Templates/Normal.rtf"), "{\\rtf1 normal}");
    EXPECT_EQ(ReadBytes(data + "/Public/Clip Library/Shapes/Star.rtf"), "{\\rtf1 star}");
    EXPECT_EQ(ReadBytes(data + "/Hidden/install_stamp").size(), 8u);
    EXPECT_TRUE(Launched.empty()); // a silent run starts nothing

    // The menu entry and the desktop launcher.
    for (const std::string& entry : {menu, desk}) {
        SCOPED_TRACE(entry);
        std::vector<std::string> e = Lines(ReadBytes(entry));
        EXPECT_TRUE(Has(e, "Exec=\"" + prog + "/zrv\" %F"));
        EXPECT_TRUE(Has(e, "Icon=" + prog + "/scrivora.svg"));
        EXPECT_TRUE(Has(e, "Categories=Office;WordProcessor;"));
        EXPECT_TRUE(Has(e, "Actions=Uninstall;"));
        EXPECT_TRUE(Has(e, "Exec=\"" + prog + "/zrv\" -ui"));
        // rfind with position 0 matches only at the start of the line, which makes this a test for
        // a prefix.
        EXPECT_FALSE(std::any_of(e.begin(), e.end(), [](const std::string& l) { return l.rfind("MimeType", 0) == 0; }));
    }

    // Install.log: the program's own files, folders and entries; not the data.
    std::vector<std::string> log = Lines(ReadBytes(prog + "/Install.log"));
    for (const std::string& l : {"File Copy: " + prog + "/zrv", "File Copy: " + prog + "/License.txt",
                                 "File Copy: " + prog + "/scrivora.svg", "File Copy: " + menu, "File Copy: " + desk,
                                 "Made Dir: " + prog + "/"}) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(Has(log, l));
    }
    // Templates belong to the data, so no logged line may name them.
    EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                             [](const std::string& l) { return l.find("Templates") != std::string::npos; }));

    // Update.log lists the public files; the kept-copy ones marked.
    std::vector<std::string> update = Lines(ReadBytes(data + "/Update.log"));
    // Stops here on an empty log, because the next line indexes the first entry.
    ASSERT_FALSE(update.empty());
    EXPECT_EQ(update[0][0], '*');
    EXPECT_TRUE(Has(update, data + "/Public/Templates/Normal.rtf\t!"));

    TInstallKeyValues key = ReadInstallKey(*Registry);
    EXPECT_TRUE(key.KeyExists);
    EXPECT_EQ(key.MainDir, prog);
    // Every bit but the lowest and the highest is set. The root install expects the same value, so
    // it does not depend on who installs.
    EXPECT_EQ(key.Comps, 0x7FFFFFFEu);
    EXPECT_FALSE(key.InstallToAll); // not offered to a user
    std::string uninstall;
    EXPECT_TRUE(Registry->ReadString(TRegRoot::LocalMachine, UninstallKeyPath, "UninstallString", uninstall));
    EXPECT_EQ(uninstall, "\"" + prog + "/zrv\" -ui");
}

TEST_F(SetupRun, SilentRootInstallUsesTheSystemFoldersWithFixedModes)
{
    zrv::platform::SetRunsForEveryoneOverride(1);
    // This mask would strip the group and other bits from newly made files and folders. Modes of
    // 0755 and 0644 below therefore show that the setup sets them itself.
    const mode_t old = umask(077);
    const int code = Run({"-S"});
    // Restored before the assertion, which returns from the test when it fails and would leave the
    // mask on the whole process.
    umask(old);
    ASSERT_EQ(code, 0);
    const std::string sys = Root + "/sys";
    const std::string prog = sys + "/opt/Scrivora", data = sys + "/usr/local/share/Scrivora";
    const std::string menu = sys + "/usr/local/share/applications/Scrivora Word Processor.desktop";
    EXPECT_EQ(ModeOf(prog), 0755u);
    EXPECT_EQ(ModeOf(prog + "/zrv"), 0755u);
    EXPECT_EQ(ModeOf(prog + "/License.txt"), 0644u);
    EXPECT_EQ(ModeOf(data + "/Public/Templates"), 0755u);
    EXPECT_EQ(ModeOf(data + "/Public/Templates/Normal.rtf"), 0644u);
    EXPECT_TRUE(Exists(data + "/Hidden/install_stamp"));
    EXPECT_TRUE(Exists(menu));
    EXPECT_FALSE(Exists(Home + "/.local/share/applications/Scrivora Word Processor.desktop"));
    EXPECT_TRUE(Has(Lines(ReadBytes(prog + "/Install.log")), "File Copy: " + menu));
    EXPECT_EQ(ReadInstallKey(*Registry).Comps, 0x7FFFFFFEu);
    EXPECT_TRUE(ReadInstallKey(*Registry).InstallToAll);

    // A link in place of the program folder is not written through.
    std::filesystem::remove_all(prog);
    std::filesystem::create_directories(Root + "/elsewhere");
    // The installed folder had to be removed first, since a link cannot be made over an existing
    // path. The run must then fail with 2 and leave the link's target empty.
    std::filesystem::create_directory_symlink(Root + "/elsewhere", prog);
    EXPECT_EQ(Run({"-S"}), 2);
    EXPECT_TRUE(std::filesystem::is_empty(Root + "/elsewhere"));
}

TEST_F(SetupRun, ReinstallKeepsTheInstallLogLines)
{
    ASSERT_EQ(Run({"-S"}), 0);
    const std::string log = Home + "/.local/lib/Scrivora/Install.log";
    std::string before = ReadBytes(log);
    // Adds a line that no run of the setup would write, so finding it afterwards shows that the
    // old log was read and kept.
    WriteBytes(log, before + "File Copy: /somewhere/else\r\n");
    ASSERT_EQ(Run({"-S"}), 0);
    std::vector<std::string> after = Lines(ReadBytes(log));
    EXPECT_TRUE(Has(after, "File Copy: /somewhere/else"));
    // If the second run had added its own lines again, the count would have grown by more than the
    // one foreign line.
    EXPECT_EQ(after.size(), Lines(before).size() + 1); // nothing doubled
}

TEST_F(SetupRun, PortableCopyWritesNoRecord)
{
    const std::string folder = Root + "/stick/Scrivora";
    // An Scrivora.ini in the target folder, even an empty one, makes the copy portable. No other
    // switch asks for it.
    WriteBytes(folder + "/Scrivora.ini", "");
    ASSERT_EQ(Run({"-S", "-D" + folder}), 0);
    EXPECT_TRUE(Exists(folder + "/zrv"));
    // A portable copy keeps its data directly beside the program, without the Public folder of a
    // normal install.
    EXPECT_TRUE(Exists(folder + "/Templates/Normal.rtf"));
    EXPECT_EQ(ReadBytes(folder + "/Spellcheck/English (British).cache"), "american cache");
    EXPECT_EQ(ReadBytes(folder + "/Scrivora.ini"), "");
    // Besides the logs and the stamp, the folders of a normal install and the registry file itself
    // must not have been created.
    for (const std::string& p : {folder + "/Install.log", folder + "/install_stamp", folder + "/Update.log",
                                 Home + "/.local/share/Scrivora", Home + "/.local/share/applications",
                                 Home + "/.config/zrv/registry"}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(Exists(p));
    }
}

// 1 stands for a running word processor, 2 for a failed install and 3 for too little space. The
// steps share one home folder, so each must leave nothing behind that would spoil the checks for
// absent files after it.
TEST_F(SetupRun, ExitCodes)
{
    // A listening word processor.
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = Root + "/run/zrv-instance";
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Listening is enough: a connect to a Unix stream socket succeeds from the backlog, so
        // nobody has to accept it.
        ASSERT_EQ(listen(fd, 1), 0);
        EXPECT_EQ(Run({"-S"}), 1);
        close(fd);
        // Closing the descriptor leaves the socket's file in place, so it is removed before the
        // next runs.
        unlink(path.c_str());
        EXPECT_FALSE(Exists(Home + "/.local/lib/Scrivora"));
    }
    // Too little space.
    FreeBytes = 10;
    // Also shows that the switch is accepted with a slash and in lower case.
    EXPECT_EQ(Run({"/s"}), 3);
    EXPECT_FALSE(Exists(Home + "/.local/lib/Scrivora/zrv"));
    FreeBytes = int64_t(1) << 40;
    // A target that cannot be made: its parent is a file.
    WriteBytes(Root + "/file", "x");
    EXPECT_EQ(Run({"-S", "-D" + Root + "/file/Scrivora"}), 2);
    // A portable copy refused silently: no box, and a failure.
    WriteBytes(Home + "/.local/bin/Scrivora.ini", "");
    EXPECT_EQ(Run({"-S", "-D" + Home + "/.local/bin"}), 2);
    // Boxes is not cleared in this test, so this covers all the silent runs above, not just the
    // refused one.
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_FALSE(Exists(Home + "/.local/bin/zrv"));
    // An install log that cannot be saved: the copy could not be uninstalled.
    std::filesystem::create_directories(Home + "/.local/lib/Scrivora/Install.log");
    // The folder standing at the log's path keeps a file from being opened there. The program has
    // already been copied by then, so it exists although the run reports failure.
    EXPECT_EQ(Run({"-S"}), 2);
    EXPECT_TRUE(Exists(Home + "/.local/lib/Scrivora/zrv"));
    // Removes the copy just made; otherwise the last check would find its zrv.
    std::filesystem::remove_all(Home + "/.local/lib/Scrivora");
    // No licence in the payload.
    std::vector<TEntry> entries = StandardEntries();
    // Position 1 is License.txt in StandardEntries.
    entries.erase(entries.begin() + 1);
    SetPayload(entries);
    EXPECT_EQ(Run({"-S"}), 2);
    EXPECT_FALSE(Exists(Home + "/.local/lib/Scrivora/zrv"));
}

namespace {

// The wizard as a user meets it, not shown.
class Wizard : public SetupRun {
protected:
    // The second drive is removable and really exists, because tests use it as a mount root and as
    // a target for portable copies.
    void SetUp() override
    {
        SetupRun::SetUp();
        Drives = {{"/", "", false}, {Root + "/mnt", "STICK", true}};
        std::filesystem::create_directories(Root + "/mnt");
    }
    // The form goes first, while the registry, the payload and the message UI its site relies on
    // are still there. Log may be null if the test never got as far as installing, and deleting
    // null does nothing.
    void TearDown() override
    {
        delete Form;
        delete ::SetupRun.Log;
        ::SetupRun.Log = nullptr;
        SetupRun::TearDown();
    }
    // The fixture owns the form and deletes it in TearDown. Form holds one pointer, so call this
    // once in a test.
    TMainDlgForm* Make(std::vector<std::string> params = {})
    {
        Form = new TMainDlgForm(Site(std::move(params)));
        return Form;
    }
    // The pages run from 0 for the welcome through 1 licence, 2 destination, 3 components and 4
    // options to 5, which installs, and 6, the end.
    int Page() const { return Form->PageControl->ActivePageIndex(); }
    TMainDlgForm* Form = nullptr;
};

} // namespace

// The typed folder is trimmed, loses its trailing slash and gets the program's name where it is a
// drive root or the programs folder itself. So "  .../.local/lib/  " becomes
// ".../.local/lib/Scrivora", while a folder of its own such as /new stays as typed.
TEST_F(Wizard, NormalizeDestDir)
{
    std::filesystem::create_directories(Root + "/old");
    // This file marks /old as a portable copy, so its path must be kept without an added name.
    WriteBytes(Root + "/old/Scrivora.ini", "");
    const std::string programs = Home + "/.local/lib";
    struct TCase {
        std::string Typed, Expected;
        bool PortableLocked;
    } cases[] = {
        {"Programs/Scrivora", "/Scrivora", false},        // no drive: the chosen drive's root
        {"  " + programs + "/  ", programs + "/Scrivora", false},
        {Root + "/mnt", Root + "/mnt/Scrivora", false},   // a mount root
        {"/", "/Scrivora", false},
        {Root + "/old", Root + "/old", true},             // an existing portable copy
        {Root + "/new/", Root + "/new", false},
    };
    Make();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Chooses the root drive anew, so that a case without a drive does not depend on what an
        // earlier case selected.
        Form->DestDirCmbBx->SetItemIndex(0);
        Form->DestDirEdt->SetText(zrv::platform::Utf8ToUtf16(c.Typed));
        Form->NormalizeDestDir();
        EXPECT_EQ(zrv::platform::Utf16ToUtf8(Form->DestDirEdt->Text()), c.Expected);
        // Locked means ticked and disabled: the user cannot turn an existing portable copy into a
        // normal install.
        EXPECT_EQ(!Form->PortableChkBx->Enabled(), c.PortableLocked);
        if (c.PortableLocked) {
            EXPECT_TRUE(Form->PortableChkBx->Checked());
        }
    }
}

TEST_F(Wizard, PortableUnderTheProgramFoldersIsRefused)
{
    Make();
    Form->BNClick(Form->NextBtn);
    Form->BNClick(Form->NextBtn);
    ASSERT_EQ(Page(), 2);
    // One folder lies in the user's own data and two below the redirected system root, so both
    // kinds of program folder are refused.
    for (const std::string& folder : {Home + "/.local/share/x", Root + "/sys/opt/x", Root + "/sys/usr/x"}) {
        SCOPED_TRACE(folder);
        // Cleared for each folder, so that the count of one below belongs to this refusal alone.
        Boxes.Shown.clear();
        Form->PortableChkBx->SetChecked(true);
        Form->DestDirEdt->SetText(zrv::platform::Utf8ToUtf16(folder));
        Form->BNClick(Form->NextBtn);
        EXPECT_EQ(Page(), 2);
        ASSERT_EQ(Boxes.Shown.size(), 1u);
        EXPECT_EQ(Boxes.Shown[0].Text, "A portable copy cannot be installed to this folder.");
    }
    // The portable tick is still on from the loop, so it is the change of folder that lets the
    // wizard move on.
    Form->DestDirEdt->SetText(zrv::platform::Utf8ToUtf16(Root + "/mnt/Scrivora"));
    Form->BNClick(Form->NextBtn);
    EXPECT_EQ(Page(), 3);
}

// Walks through the wizard in order, and each part starts from the page the last one reached. Page
// numbers are asserted before the controls of a page are used.
TEST_F(Wizard, PagesButtonsAndChecks)
{
    Make();
    EXPECT_EQ(Page(), 0);
    EXPECT_FALSE(Form->BackBtn->Visible());
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(Form->TopLbl->Caption()), "Welcome to the Scrivora Word Processor Setup");
    Form->BNClick(Form->NextBtn);
    ASSERT_EQ(Page(), 1);
    EXPECT_EQ(Form->LicenseMemo->Lines().size(), 2u);

    // An unticked licence keeps Next from moving.
    Form->LicenseChkBx->SetChecked(false);
    EXPECT_FALSE(Form->NextBtn->Enabled());
    // BNClick is called directly, so the disabled button does not stop it; the handler has to
    // check the licence itself.
    Form->BNClick(Form->NextBtn);
    EXPECT_EQ(Page(), 1);
    Form->LicenseChkBx->SetChecked(true);
    EXPECT_TRUE(Form->NextBtn->Enabled());

    // Cancel asks first; No stays.
    Boxes.Answers = {saNo};
    Form->CancelBtn->Click();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Text, "Setup is not complete. Do you wish to quit this setup program?");
    EXPECT_EQ(Boxes.Shown[0].Buttons, TSetupButtonLayout::YesNo);
    EXPECT_FALSE(Form->Finished);

    Form->BNClick(Form->NextBtn);
    ASSERT_EQ(Page(), 2);
    Form->DestDirEdt->SetText(zrv::platform::Utf8ToUtf16(Root + "/typed"));
    Form->BNClick(Form->NextBtn);
    ASSERT_EQ(Page(), 3);
    // The destination is taken over when the page is left, not while the text is typed.
    EXPECT_EQ(Form->Destination, Root + "/typed");

    // The grey row stays grey; the others toggle and change the sum.
    EXPECT_EQ(Form->SelCompLstBx->State(0), 2);
    Form->SelCompLstBx->Toggle(0);
    EXPECT_EQ(Form->SelCompLstBx->State(0), 2);
    // The caption with all rows ticked is kept, and toggling row 3 off and on must lead back to
    // exactly this text.
    const std::u16string all = Form->SelCompDiskSpaceReqLbl2->Caption();
    Form->SelCompLstBx->Toggle(3);
    EXPECT_EQ(Form->SelCompLstBx->State(3), 0);
    Form->SelCompLstBx->Toggle(3);
    EXPECT_EQ(Form->SelCompDiskSpaceReqLbl2->Caption(), all);
    // A click on a row's box toggles it; on its text, it only selects.
    Form->SelCompLstBx->HandleNeeded();
    RECT row2 = Form->SelCompLstBx->ItemRect(2);
    // 5 pixels in hits the box and 100 pixels in hits the text. Row 2 thus goes from 1 to 0, stays
    // at 0 and returns to 1.
    Form->SelCompLstBx->PressAt(mbLeft, 0, row2.left + 5, row2.top + 5);
    EXPECT_EQ(Form->SelCompLstBx->State(2), 0);
    Form->SelCompLstBx->PressAt(mbLeft, 0, row2.left + 100, row2.top + 5);
    EXPECT_EQ(Form->SelCompLstBx->State(2), 0);
    Form->SelCompLstBx->PressAt(mbLeft, 0, row2.left + 5, row2.top + 5);
    EXPECT_EQ(Form->SelCompLstBx->State(2), 1);
    FreeBytes = 0;
    Form->UpdateDiskSpace();
    EXPECT_FALSE(Form->NextBtn->Enabled());
    EXPECT_EQ(::SetupRun.ExitCode, 0); // only a silent run ends on it
    // The space must be given back and counted again, or Next would stay disabled for the steps
    // below.
    FreeBytes = int64_t(1) << 40;
    Form->UpdateDiskSpace();

    Form->BNClick(Form->NextBtn);
    ASSERT_EQ(Page(), 4);
    EXPECT_FALSE(Form->InstallToAllChkBx->Enabled()); // not root
    // Leaving page 4 starts the installation within this call, so the files can be checked as soon
    // as it returns.
    Form->BNClick(Form->NextBtn);
    // Page 5 runs the installation and moves on.
    ASSERT_EQ(Page(), 6);
    EXPECT_FALSE(Form->BackBtn->Enabled());
    EXPECT_FALSE(Form->CancelBtn->Enabled());
    EXPECT_EQ(Form->NextBtn->Caption(), u"&Finish");
    EXPECT_TRUE(Exists(Root + "/typed/zrv"));
    Form->BNClick(Form->NextBtn);
    EXPECT_TRUE(Form->Finished);
    // Unlike a silent run, Finish starts the installed program, with its path as the only
    // argument.
    ASSERT_EQ(Launched.size(), 1u);
    EXPECT_EQ(Launched[0], std::vector<std::string>{Root + "/typed/zrv"});
}

// Calls WMTimer by hand in place of waiting for the timer; each call compares the drives with
// those seen before.
TEST_F(Wizard, DriveWatchFollowsTheMounts)
{
    Make();
    Form->DestDirCmbBx->SetItemIndex(0);
    // A stick comes: it is chosen, and the copy becomes portable there.
    Drives.push_back({Root + "/mnt2", "", true});
    std::filesystem::create_directories(Root + "/mnt2");
    Form->WMTimer();
    EXPECT_EQ(Form->SelectedDrive(), Root + "/mnt2");
    EXPECT_EQ(zrv::platform::Utf16ToUtf8(Form->DestDirEdt->Text()), Root + "/mnt2/Scrivora");
    ASSERT_EQ(Form->DestDirCmbBx->Count(), 3);
    // A drive with a label shows it in brackets after the path. The new drive is listed last, so
    // the labelled one stays at index 1.
    EXPECT_EQ(Form->DestDirCmbBx->Items()[1], zrv::platform::Utf8ToUtf16(Root + "/mnt [STICK]"));
    // It goes: the programs folder's drive.
    Drives.pop_back();
    Form->WMTimer();
    // The home folder lies on neither mount, so its drive is the root.
    EXPECT_EQ(Form->SelectedDrive(), "/");
}

#if defined(ZRV_SETUP_PROGRAM)
TEST_F(Wizard, LogoIsThePaletteImageOfTheSetupProgram)
{
    // The program is a separate build product, so the test is skipped rather than failed when it
    // is not there.
    if (!Exists(ZRV_SETUP_PROGRAM))
        GTEST_SKIP() << "the setup program has not been packed; build the target scrivora4en_setup";
    TPNGImage png;
    png.LoadFromFile(zrv::test::DataPath("../../resources/setup-logo.png"));
    ASSERT_EQ(png.Width, 120);
    ASSERT_EQ(png.Height, 260);
    EXPECT_EQ(png.PixelBits, 8);
    EXPECT_EQ(png.Palette.size(), 256u);
    // The path is set only while the form is built, so the form must have taken its pictures from
    // the program by then.
    SetSetupProgramPath(ZRV_SETUP_PROGRAM);
    Make();
    SetSetupProgramPath("");
    // The drive box draws its drives with their pictures.
    for (int removable = 0; removable < 2; ++removable) {
        // A single drive with the flag switched, followed by a timer call, makes row 0 draw first
        // the fixed and then the removable picture.
        Drives = {{"/", "", removable != 0}};
        Form->WMTimer();
        HBITMAP item = CreateBitmap(200, 20, 1, 32, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, item);
        Form->DestDirCmbBx->OnDrawItem(0, dc, RECT{0, 0, 200, 20}, 0);
        // FIXEDDRIVE has a green light, REMOVABLEDRIVE a blue body; the
        // picture stands 2 pixels in, centred in the row.
        if (removable)
            EXPECT_EQ(GetPixel(dc, 2 + 7, 2 + 10), RGB(0x2a, 0x6a, 0xb0));
        else
            EXPECT_EQ(GetPixel(dc, 2 + 11, 2 + 9), RGB(0x30, 0xc0, 0x30));
        // The old bitmap is selected back first, because GDI does not delete a bitmap that is
        // still selected into a device context.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(item);
    }
    // This bitmap belongs to the form, so it is read here but not deleted.
    HBITMAP bmp = Form->LogoImage->Bitmap();
    ASSERT_NE(bmp, nullptr);
    BITMAP bm{};
    ASSERT_NE(GetObjectW(bmp, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 120);
    EXPECT_EQ(bm.bmHeight, 260);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    // Neighbouring pixels at the start catch a wrong pixel layout, and the far corner catches
    // wrong row order or size.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 0}, {60, 100}, {119, 259}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(GetPixel(dc, x, y), png.PixelColor(x, y));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}
#endif

// Show does not return until its box is closed, so a timer set up beforehand presses the button
// from inside the modal loop.
TEST(SetupMessageForm, ButtonsAnswerAsTheBoxDid)
{
    zrv::platform::EnsureApplication();
    struct TCase {
        TSetupButtonLayout Layout;
        std::u16string Press; // caption of the button pressed
        // Must match the caption exactly, ampersand included, since nothing else closes the box.
        int Answer;
    } cases[] = {
        {TSetupButtonLayout::YesNo, u"&No", saNo},
        {TSetupButtonLayout::YesNo, u"&Yes", saYes},
        {TSetupButtonLayout::AbortRetryIgnore, u"&Ignore", saIgnore},
        {TSetupButtonLayout::AbortRetryIgnore, u"&Retry", saRetry},
        {TSetupButtonLayout::OK, u"OK", saOK},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.Press));
        std::vector<std::u16string> shown;
        TTimer timer(nullptr);
        timer.SetInterval(20);
        timer.SetOnTimer([&](TObject*) {
            for (int i = 0; i < Screen->FormCount(); ++i) {
                TCustomForm* f = Screen->Forms(i);
                // Other forms may be open in the application; only the modal one can be the
                // message box.
                if (!f->Modal())
                    continue;
                for (int k = 0; k < f->ControlCount(); ++k)
                    if (auto* b = dynamic_cast<TButton*>(f->Controls(k)))
                        shown.push_back(b->Caption());
                for (int k = 0; k < f->ControlCount(); ++k)
                    if (auto* b = dynamic_cast<TButton*>(f->Controls(k)); b && b->Caption() == c.Press) {
                        // Stopped before the click, so that no further tick presses a button while
                        // the box is closing.
                        timer.SetEnabled(false);
                        b->Click();
                        return;
                    }
            }
        });
        TFormMessageUI ui;
        EXPECT_EQ(ui.Show(SetupCaption, "Text\rmore", smkQuestion, c.Layout), c.Answer);
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.Press), shown.end());
    }
}
