// The clip library over a scratch user folder: scanning and rescans, the
// clip-name search and popup, thumbnails and icons (the environment of
// ClipboardTest.cpp starts the document model).
#include "services/find_clip/ClipLibrary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "formats/native/DocIO.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Clipboard.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "formats/native/DocSave.h"
#include "foundation/CharClasses.h"
#include "services/find_clip/ClipCommands.h"
#include "services/find_clip/ClipNamePopup.h"
#include "services/find_clip/ClipServices.h"
#include "tests/foundation/UserHome.h"
#include "tests/support/DocFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using zrv::test::ParTexts;

// Runs the clip library, its name popup and its thumbnail and icon caches against real files in a
// scratch user folder. Png makes picture clips and DrawnBounds measures what a thumbnail shows,
// while the fixture builds a small folder tree before a test and undoes global state afterwards.
// Tests write or rename files, call Rescan so the tree catches up, then look through Folder or
// Collect. The library, the popup, the options and the hooks are shared by the whole process, so a
// test that swaps a message or dialog hook puts it back itself.
std::string Png(int w, int h)
{
    // A 40-byte bitmap header, then four bytes per pixel: 200 x 100 takes 40 + 80000 = 80040
    // bytes. Rows of 32-bit pixels end on a four-byte boundary, so no padding is needed. The
    // pixels stay zero, a black that DrawnBounds can tell from the thumbnail's background.
    std::vector<uint8_t> dib(40 + size_t(w) * size_t(h) * 4, 0);
    dib[0] = 40;
    // Width and height are little-endian four-byte fields and just their two low bytes are filled,
    // so sizes must stay below 65536: 200 is stored as C8 00, 300 would be 2C 01.
    dib[4] = uint8_t(w);
    dib[5] = uint8_t(w >> 8);
    dib[8] = uint8_t(h);
    dib[9] = uint8_t(h >> 8);
    dib[12] = 1;
    dib[14] = 32;
    std::vector<uint8_t> png;
    EXPECT_TRUE(DibToPng(dib.data(), dib.size(), png));
    return std::string(png.begin(), png.end());
}

// The bounds of the pixels that are not the corner's colour.
RECT DrawnBounds(TBitmap& b)
{
    // Starts inside out so that the first differing pixel sets all four sides. If no pixel
    // differs, right and bottom stay 0, which is how a caller recognises an empty drawing.
    RECT r{b.Width(), b.Height(), 0, 0};
    uint32_t corner;
    std::memcpy(&corner, b.ScanLine(0), 4);
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x) {
            uint32_t px;
            std::memcpy(&px, row + 4 * x, 4);
            // The mask drops the top byte, so a pixel that differs from the corner in alpha alone
            // does not count as drawn.
            if ((px & 0xFFFFFF) != (corner & 0xFFFFFF)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                // Right and bottom lie one past the last drawn pixel, so right - left is the
                // width: a single pixel at x = 5 gives left 5 and right 6.
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
    }
    return r;
}

// Builds the same small tree for each test. Dot names and the mixed case of "Sigma" and
// "signature" are there on purpose, since several tests depend on what is skipped and on how names
// compare.
class ClipLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A preview case before may have ended the character classes that
        // clip names from sentences need; the environment ends them last.
        if (!QuoteChars)
            InitCharClasses(1033);
        zrv::test::FreshUserHome();
        // Drops a library that an earlier test may have left, so that its tree of the former user
        // folder is not carried over into this one.
        FreeClipLibrary();
        // Root ends with a slash, so relative names are appended to it directly.
        Root = Utf16ToUtf8(ClipLibraryFolder());
        // The empty name comes first because it makes the library folder itself, and mkdir creates
        // a single level at a time. "Images" and "Tables" are left out: tests check that they come
        // into being without help.
        for (const char* f : {"", "Phrases", "Other", "Symbols", "Empty", ".hidden"})
            ::mkdir((Root + f).c_str(), 0700);
        // The text of this clip matters: the popup test expects "Kind regards" in the document
        // after accepting it.
        Write("Phrases/signature.rtf", "{\\rtf1 {\\pard Kind regards\\par}}");
        Write("Phrases/Sigma.txt", "sigma");
        Write("Phrases/.secret.rtf", "x");
        Write("Other/sig2.rtf", "{\\rtf1 {\\pard two\\par}}");
        Write(".hidden/sig3.rtf", "x");
        FSavedRecent = GetOptionsHolder()->ClipLib.RecentClip;
        FSavedFlags = GetOptionsHolder()->ClipLib.Flags;
    }
    void TearDown() override
    {
        // The popup is given folder pointers out of the library's tree, so it goes before the tree
        // does.
        FreeClipNamePopup();
        FreeClipLibrary();
        GetOptionsHolder()->ClipLib.RecentClip = FSavedRecent;
        GetOptionsHolder()->ClipLib.Flags = FSavedFlags;
        // Drops the ActiveDoc callback a test may have installed, which would otherwise still
        // answer in the next test.
        ClipServices = TClipServices();
    }
    void Write(const std::string& rel, const std::string& bytes) { zrv::test::WriteBytes(Root + rel, bytes); }
    // Looks a folder up by its full path with the closing slash, so "Phrases" becomes Root +
    // "Phrases/". The result points into the current tree; look it up again after a rescan that
    // reports changed folders.
    TClipLibFolder* Folder(const std::string& rel)
    {
        return GetClipLibrary()->Root()->FindFolderByName(Utf8ToUtf16(Root + rel + "/"));
    }
    // Returns the matches as paths relative to Root, in byte order, so the expected lists do not
    // depend on the order of collection. Capitals sort first: "Phrases/Sigma.txt" comes before
    // "Phrases/signature.rtf".
    std::vector<std::string> Collect(const std::u16string& prefix, int mode)
    {
        std::vector<TCollectedClip> out;
        CollectClips(GetClipLibrary()->Root(), prefix, mode, out);
        std::vector<std::string> names;
        for (const TCollectedClip& c : out)
            names.push_back(Utf16ToUtf8(c.Path.substr(Root.size())));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Root;
    std::u16string FSavedRecent;
    int32_t FSavedFlags = 0;
};

TEST_F(ClipLibraryTest, RescanMergesClipChangesAndReplacesAChangedTree)
{
    TClipLibrary* lib = GetClipLibrary();
    // The first scan has no earlier tree to compare with, so it reports changed folders.
    EXPECT_EQ(lib->Rescan(), rsFoldersChanged);
    TClipLibFolder* root = lib->Root();
    std::vector<std::u16string> names;
    for (const TClipLibFolder* c : root->Children)
        names.push_back(c->DisplayName);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Empty", u"Images", u"Other", u"Phrases", u"Symbols"}))
        << "hidden folders are skipped; Images is made";
    ASSERT_EQ(Folder("Phrases")->Clips.size(), 2u) << "hidden files are skipped";
    EXPECT_EQ(lib->Rescan(), rsUnchanged);

    TClipLibFolder* images = Folder("Images");
    Write("Images/new.png", Png(4, 4));
    // A new file in a known folder is merged into the existing tree: the root and the "Images"
    // folder keep their addresses, and the clip appears in the folder object fetched before the
    // scan.
    EXPECT_EQ(lib->Rescan(), rsClipsChanged);
    EXPECT_EQ(lib->Root(), root);
    EXPECT_EQ(Folder("Images"), images);
    EXPECT_EQ(images->Clips.size(), 1u);

    // Renaming a folder changes the structure and not just the clips. The pointers taken above are
    // not used after the next scan, since the tree they belong to may have been replaced.
    ASSERT_EQ(std::rename((Root + "Other").c_str(), (Root + "Others").c_str()), 0);
    EXPECT_EQ(lib->Rescan(), rsFoldersChanged);
    EXPECT_NE(Folder("Others"), nullptr);
}

TEST_F(ClipLibraryTest, ClipNameScan)
{
    // One asterisk, three letters and 257 more make 261 characters, so the asterisk stands 261
    // back from the end, one too far. The next string is one shorter and is still found, with
    // everything after its asterisk as the prefix.
    const std::u16string far = u"*abc" + std::u16string(257, u'x');
    const std::u16string near = u"*abc" + std::u16string(256, u'x');
    struct Case {
        const char* name;
        std::u16string text;
        // The mode equals the number of asterisks: one for clips, two for folders, three for the
        // current folder. Here 0 stands for a scan that returns false.
        int mode;
        std::u16string prefix;
    } cases[] = {
        {"two letters", u"text *ab", 0, u""},
        {"three letters", u"text *abc", 1, u"abc"},
        {"folders need three letters too", u"**fo", 0, u""},
        {"folders", u"**Phr", 2, u"Phr"},
        {"the current folder, no name", u"x ***", 3, u""},
        {"four asterisks", u"****x", 0, u""},
        {"an asterisk 261 characters back", far, 0, u""},
        {"an asterisk 260 characters back", near, 1, near.substr(1)},
        {"no asterisk", u"plain", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClipNameScan scan;
        EXPECT_EQ(ScanClipName(c.text, scan), c.mode != 0);
        // The fields of the scan are checked just for a name that was found; for a failed scan
        // nothing is expected of them.
        if (c.mode) {
            EXPECT_EQ(scan.Mode, c.mode);
            EXPECT_EQ(scan.Prefix, c.prefix);
            EXPECT_EQ(c.text[size_t(scan.Start)], u'*');
            // Start is the first asterisk, and the name reaches to the end of the text. For "x
            // ***" that is 5 - 2 = 3 asterisks plus an empty prefix; for "**Phr" it is 5 - 0 = 2 +
            // 3.
            EXPECT_EQ(c.text.size() - size_t(scan.Start), size_t(c.mode) + c.prefix.size());
        }
    }
}

TEST_F(ClipLibraryTest, CollectingClipsAndFolders)
{
    GetClipLibrary()->Rescan();
    // Matching ignores case and covers the whole tree. The file sig3.rtf also begins with "sig"
    // but stays out because its folder is hidden.
    EXPECT_EQ(Collect(u"SIG", 1), (std::vector<std::string>{"Other/sig2.rtf", "Phrases/Sigma.txt", "Phrases/signature.rtf"}));
    EXPECT_EQ(Collect(u"phr", 2), std::vector<std::string>{"Phrases/"});
    // The current folder of mode 3 is the one that holds the recent clip, here "Phrases". With an
    // empty prefix its visible clips are listed.
    GetOptionsHolder()->ClipLib.RecentClip = Utf8ToUtf16(Root + "Phrases/signature.rtf");
    EXPECT_EQ(Collect(u"", 3), (std::vector<std::string>{"Phrases/Sigma.txt", "Phrases/signature.rtf"}));
    EXPECT_TRUE(Collect(u"zzz", 1).empty());
}

TEST_F(ClipLibraryTest, PopupListsFoldersOpensOneAndSaysWhenEmpty)
{
    GetClipLibrary()->Rescan();
    // Static because the hook is a lambda without captures and can reach no local variable.
    static std::string said;
    auto saved = MsgHooks().MessageBox;
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        said = text;
        return 1;
    };
    ShowClipNamePopup(Folder("Empty"));
    EXPECT_EQ(said, "This folder is empty.");
    EXPECT_FALSE(ClipNamePopupVisible());
    // Restored before the second half, so the recorder covers the empty folder alone.
    MsgHooks().MessageBox = saved;

    ShowClipNamePopup(Folder("Phrases"));
    ASSERT_TRUE(ClipNamePopupVisible());
    TReplaceClipFileNameForm* f = ClipNamePopupForm();
    EXPECT_EQ(f->MainLbl->Caption(), u"Press Enter to insert highlighted clip:");
    // The list shows names without their extensions.
    EXPECT_EQ(f->LstBx->Items(), (std::vector<std::u16string>{u"Sigma", u"signature"}));
    // True means the popup used the key. One Down reaches index 1, so the first row was
    // highlighted from the start; Left is not used and is reported back to the caller.
    EXPECT_TRUE(ClipNamePopupKey(VK_DOWN));
    EXPECT_EQ(f->LstBx->ItemIndex(), 1);
    EXPECT_FALSE(ClipNamePopupKey(VK_LEFT));
    HideClipNamePopup();
    EXPECT_FALSE(ClipNamePopupVisible());
}

TEST_F(ClipLibraryTest, AcceptingReplacesTheTypedNameInOneStep)
{
    // Static so that the capture-free ActiveDoc callback below can return it.
    static TDoc* doc = nullptr;
    const std::string rtf = "{\\rtf1 {\\pard hello *signa\\par}}";
    doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
    ASSERT_TRUE(doc->Open(o));
    doc->RecordsUndo = 1;
    // "hello *signa" has 12 characters, so the empty selection and the caret both stand right
    // after the typed name, where the popup looks for it.
    SelectionRanges(*doc).SetSingleRange(0, 12, 0, 12);
    SetDocPos(0, 12, CaretOf(*doc));
    ClipServices.ActiveDoc = [] { return doc; };
    // Without a folder the popup takes its list from the name typed before the caret. "signa" fits
    // signature but not Sigma, so accepting inserts the former.
    ShowClipNamePopup(nullptr);
    ASSERT_TRUE(ClipNamePopupVisible());
    AcceptClipNamePopup();
    EXPECT_FALSE(ClipNamePopupVisible());
    EXPECT_EQ(ParTexts(*doc)[0], u"hello Kind regards");
    // One Undo brings the typed name back.
    UndoStep(doc, true);
    EXPECT_EQ(ParTexts(*doc)[0], u"hello *signa");
    // Undo takes back the text but not the choice: the accepted clip stays the current one.
    EXPECT_EQ(CurrentClip(), Utf8ToUtf16(Root + "Phrases/signature.rtf"));
    delete doc;
    doc = nullptr;
}

TEST_F(ClipLibraryTest, ThumbnailsOfPicturesAndDocuments)
{
    Write("Symbols/wide.png", Png(200, 100));
    Write("Images/wide.png", Png(200, 100));
    Write("Images/small.png", Png(16, 16));
    Write("Symbols/tab.rtf", "{\\rtf1 {\\pard\\tab x\\par}}");
    Write("Symbols/space.rtf", "{\\rtf1 {\\pard  x\\par}}");
    GetClipLibrary()->Rescan();
    struct Case {
        // The folder decides the limit. A 200 x 100 picture shrinks to 30 x 15 in "Symbols" and to
        // 40 x 20 in "Images", keeping its proportions, while a 16 x 16 one is not enlarged.
        const char* clip;
        int width, height;
    } cases[] = {{"Symbols/wide.png", 30, 15}, {"Images/wide.png", 40, 20}, {"Images/small.png", 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        const std::string path = Root + c.clip;
        TClipLibFolder* folder = Folder(std::string(c.clip).substr(0, std::string(c.clip).find('/')));
        TBitmap* thumb = ThumbnailCache().GetThumbnail(Utf8ToUtf16(path), folder);
        ASSERT_EQ(thumb->Width(), ThumbnailSize);
        const RECT r = DrawnBounds(*thumb);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        // The picture is centred, so the space left over is split in half on both sides.
        EXPECT_EQ(r.left, (ThumbnailSize - c.width) / 2);
    }
    // The hint gives the size of the picture in the file, not that of its thumbnail.
    EXPECT_EQ(ThumbnailCache().GetHint(Utf8ToUtf16(Root + "Images/wide.png")), u"wide.png\rSize: 200x100 pixels");
    TBitmap* tab = ThumbnailCache().GetThumbnail(Utf8ToUtf16(Root + "Symbols/tab.rtf"), Folder("Symbols"));
    TBitmap* space = ThumbnailCache().GetThumbnail(Utf8ToUtf16(Root + "Symbols/space.rtf"), Folder("Symbols"));
    EXPECT_GT(DrawnBounds(*tab).right, 0) << "a tab shows its display character";
    // The first space after \pard just ends the control word and the second is text, so this clip
    // begins with a space. Nothing may be drawn for it, not even the x that follows.
    EXPECT_EQ(DrawnBounds(*space).right, 0);

    // A clip changed on disk gets a new thumbnail after the rescan.
    const std::u16string wide = Utf8ToUtf16(Root + "Images/wide.png");
    EXPECT_TRUE(ThumbnailCache().Cached(wide));
    Write("Images/wide.png", Png(100, 100));
    GetClipLibrary()->Rescan();
    EXPECT_FALSE(ThumbnailCache().Cached(wide));
}

TEST_F(ClipLibraryTest, TextClipsShareAnIconIconFilesDoNot)
{
    TClipIconCache icons;
    TBitmap* a = icons.GetIcon(Utf8ToUtf16(Root + "a.txt"));
    // The files need not exist: the icon goes by the extension, whatever its case. Icon files get
    // one each, so the four requests leave three entries.
    EXPECT_EQ(icons.GetIcon(Utf8ToUtf16(Root + "B.TXT")), a);
    TBitmap* i1 = icons.GetIcon(Utf8ToUtf16(Root + "one.ico"));
    TBitmap* i2 = icons.GetIcon(Utf8ToUtf16(Root + "two.ico"));
    EXPECT_NE(i1, i2);
    EXPECT_EQ(icons.Count(), 3u);
    EXPECT_GT(a->Width(), 0);
}

} // namespace

namespace {

// Uses EXPECT, so a failed load is reported but the document is still returned; the caller owns it
// and must delete it.
TDoc* OpenRtf(const std::string& rtf)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
    EXPECT_TRUE(doc->Open(o));
    return doc;
}

void FreeDoc(TDoc* doc)
{
    delete doc;
}

} // namespace

TEST_F(ClipLibraryTest, ClipNamesFromTheSelection)
{
    struct Case {
        const char* Rtf;
        // Offset where the selection ends in the first paragraph; -1 selects on into the second
        // one, up to offset 3.
        int32_t End;
        const char* Name;
    };
    // The name stops at the end of the first sentence or paragraph, characters such as : / ? turn
    // into spaces, and 64 digits are cut to 50.
    const Case cases[] = {
        {"{\\rtf1 {\\pard Kind regards. Second one\\par}}", 24, "Kind regards"},
        {"{\\rtf1 {\\pard a:b/c?d\\par}}", 7, "a b c d"},
        {"{\\rtf1 {\\pard First line\\par\\pard second\\par}}", -1, "First line"},
        {"{\\rtf1 {\\pard 0123456789012345678901234567890123456789012345678901234567890123\\par}}", 64,
         "01234567890123456789012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rtf);
        TDoc* doc = OpenRtf(c.Rtf);
        if (c.End < 0)
            SelectionRanges(*doc).SetSingleRange(0, 0, 1, 3);
        else
            SelectionRanges(*doc).SetSingleRange(0, 0, 0, c.End);
        EXPECT_EQ(Utf16ToUtf8(ClipNameFromSelection(*doc)), c.Name);
        FreeDoc(doc);
    }
    // Numbered names skip the ones taken.
    Write("Phrases/Clip 1.rtf", "x");
    // Counting starts at 1; "Clip 1.rtf" was just written, so 2 is the first free number.
    EXPECT_EQ(Utf16ToUtf8(UniqueNumberedName(Utf8ToUtf16(Root + "Phrases/Clip %d.rtf"))), Root + "Phrases/Clip 2.rtf");
}

TEST_F(ClipLibraryTest, AddingTheSelectionAsAClipSavesItInsideTheLibraryOnly)
{
    static std::vector<std::u16string> answers;
    static std::vector<std::string> proposed, said;
    // The first answer lies outside the library and must be refused; the second is accepted. Both
    // are used up in order by the dialog hook.
    answers = {u"/tmp/outside.rtf", Utf8ToUtf16(Root + "Other/Kept.rtf")};
    proposed.clear();
    said.clear();
    auto savedDialog = DocIOHooks.RunSaveDialog;
    auto savedBox = MsgHooks().MessageBox;
    DocIOHooks.RunSaveDialog = [](TDoc*, TSaveDialogRequest& r) {
        EXPECT_EQ(r.Title, "Add To Clip Library");
        proposed.push_back(Utf16ToUtf8(r.FileName));
        // With no answers left the hook acts like a cancelled dialog.
        if (answers.empty())
            return false;
        r.FileName = answers.front();
        answers.erase(answers.begin());
        return true;
    };
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        said.push_back(text);
        return 1;
    };
    GetOptionsHolder()->ClipLib.AddTextClipRecentFolder = u"Gone";
    TDoc* doc = OpenRtf("{\\rtf1 {\\pard Best wishes. More text\\par}}");
    // The text has 22 characters, so 23 takes in the paragraph mark as well.
    SelectionRanges(*doc).SetSingleRange(0, 0, 0, 23);
    AddSelectionToClipLibrary(*doc, false);
    // The remembered folder is gone: the library itself is proposed, named from the text.
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0], Root + "Best wishes.rtf");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Clips must be saved to the \"" + Root + "\" folder, or any of its subfolders.");
    const std::string saved = zrv::test::ReadBytes(Root + "Other/Kept.rtf");
    EXPECT_NE(saved.find("Best wishes. More text"), std::string::npos);
    EXPECT_EQ(CurrentClip(), Utf8ToUtf16(Root + "Other/Kept.rtf"));
    // The folder is remembered relative to the library, with its closing slash.
    EXPECT_EQ(GetOptionsHolder()->ClipLib.AddTextClipRecentFolder, u"Other/");
    struct stat st{};
    EXPECT_EQ(::stat((Root + "Images").c_str(), &st), 0);
    EXPECT_EQ(::stat((Root + "Tables").c_str(), &st), 0);
    // A whole-cells selection proposes "Tables".
    proposed.clear();
    // No answers means the dialog is cancelled, so this round checks just the proposal.
    answers.clear();
    AddSelectionToClipLibrary(*doc, true);
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_EQ(proposed[0], Root + "Tables/Best wishes.rtf");
    FreeDoc(doc);
    // TearDown does not restore this option, so it is cleared here to keep it from the next test.
    GetOptionsHolder()->ClipLib.AddTextClipRecentFolder.clear();
    DocIOHooks.RunSaveDialog = savedDialog;
    MsgHooks().MessageBox = savedBox;
}
