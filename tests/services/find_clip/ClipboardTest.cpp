// The clipboard manager over the desktop clipboard (offscreen, in-process):
// what other programs see of a copy, and what paste makes of what they offer.
#include "services/find_clip/Clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFWriter.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "platform/App.h"
#include "platform/Clipboard.h"
#include "services/find_clip/Hooks.h"
#include "tests/support/DocFixture.h"
#include "tests/support/MetafileWriters.h"

namespace {

using zrv::platform::testing::ClipboardMimeData;
using zrv::platform::testing::ClipboardMimeTypes;
using zrv::platform::testing::SetClipboardMime;

// Starts the document model and the clipboard manager once for the whole test program, then checks
// the manager from both sides. Most tests either place MIME data as another program would and see
// which formats and paste kind the manager reports, or copy from one windowless document and read
// what is offered to others. Pastes go into a fresh document and are judged by its paragraphs, its
// shapes and its undo history. The clipboard is one shared resource, so a test that opens it must
// close it again before the next one can.
class ClipboardEnv : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Must come before the application is created, because Qt reads this variable at that
        // moment. The last argument overrides a value already set, so no display is needed.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        zrv::platform::EnsureApplication();
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        UseRtfFontManager();
        SetPresetFonts(FindRegFontHandle(u"Times New Roman", 0), FindRegFontHandle(u"Arial", 0));
        StartNativeFormats();
        RegisterRtfWriter();
        RegisterEditingOperations();
        RegisterPasteOperations();
        InstallFindClip();
        CreateClipboardManager();
    }
    void TearDown() override
    {
        // Taken down in roughly the reverse order of SetUp: the manager goes first, while the
        // formats and the document module still exist, and the character classes go last.
        FreeClipboardManager();
        StopNativeFormats();
        DocumentModuleEnd();
        DoneCharClasses();
    }
};
// Registered while statics are initialised, so it is in place before the tests run. The test
// framework takes ownership of the object and deletes it, which is why the pointer is just kept
// and not freed.
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new ClipboardEnv);

// Valid between SetUp and TearDown of the environment, which create and free the manager; the
// pointer is not checked.
TClipboardManager& M() { return *GetClipboardManager(); }

// A windowless document recording undo, read from RTF.
TDoc* RtfDoc(const std::string& rtf)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
    EXPECT_TRUE(doc->Open(o));
    // Turned on after loading, so a later HistoryCount of 1 means that the paste alone made one
    // step.
    doc->RecordsUndo = 1;
    return doc;
}

void Free(TDoc* doc)
{
    delete doc;
}

void Select(TDoc& doc, int32_t sp, int32_t so, int32_t ep, int32_t eo)
{
    SelectionRanges(doc).SetSingleRange(sp, so, ep, eo);
    // The caret is kept apart from the selection and must be moved too; it goes to the end of the
    // range.
    SetDocPos(ep, eo, CaretOf(doc));
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Three paragraphs: "bold text" with just its first word bold, "item" in a bulleted list, and
// "after" outside it. Tests address them as 0, 1 and 2, so a paragraph added in front would shift
// their selections.
const std::string ListRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}"
    "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
    "{\\pard {\\b bold} text\\par}{\\pard\\ls1 item\\par}{\\pard after\\par}}";

TEST(ClipboardManager, PasteKindFollowsWhatTheDesktopOffers)
{
    // Where several formats are offered the richer one wins: a picture or HTML over plain text,
    // and RTF over HTML, whatever the order of the list.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> mime;
        uint8_t kind;
    } cases[] = {
        {"nothing", {}, pkNothing},
        {"text", {{"text/plain", "a"}}, pkText},
        {"text before a picture", {{"text/plain", "a"}, {"image/png", "x"}}, pkPicture},
        {"rtf and html", {{"text/html", "<b>a</b>"}, {"text/rtf", "{\\rtf1 a}"}}, pkRtf},
        {"application/rtf", {{"application/rtf", "{\\rtf1 a}"}}, pkRtf},
        {"html", {{"text/html", "<b>a</b>"}, {"text/plain", "a"}}, pkHtml},
        {"files", {{"text/uri-list", "file:///tmp/a.txt\r\n"}}, pkFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetClipboardMime(c.mime);
        // Formats are asked for between Open and Close; leaving it open would block the next case.
        ASSERT_TRUE(M().Open(10000));
        EXPECT_EQ(M().GetPasteKind(), c.kind);
        EXPECT_EQ(M().CanPaste(), c.kind != pkNothing);
        M().Close();
    }
}

TEST(ClipboardManager, HtmlFromElsewhereComesWithItsHeader)
{
    // Other programs hand over bare HTML, while readers of CF_HTML expect a header with offsets,
    // so the manager has to add one.
    SetClipboardMime({{"text/html", "<p>x</p>"}});
    ASSERT_TRUE(M().Open(10000));
    TMemory m;
    ASSERT_TRUE(M().GetFormatData(M().CF_HTML, m));
    const std::string data(m.AnsiText());
    const size_t at = data.find("StartHTML:");
    ASSERT_NE(at, std::string::npos);
    // "StartHTML:" is 10 characters long and its number takes the next 10. That number counts from
    // the start of the data, header included, so cutting there must leave the original HTML.
    EXPECT_EQ(data.substr(size_t(std::stoi(data.substr(at + 10, 10)))), "<p>x</p>");
    M().Close();
}

TEST(ClipboardManager, LocaleNativeFlagsAndCaptures)
{
    ASSERT_TRUE(M().Open(10000));
    EmptyClipboard();
    // A primary language with no sublanguage. Adding the default one, 1 shifted left by 10 bits,
    // gives 0x0009 + 0x0400 = 0x0409.
    const int32_t neutral = 0x0009;
    SetClipboardData(CF_LOCALE, &neutral, 4);
    // Two bytes, flags first and cell shape second. They are read back as one little-endian
    // number: flags of 6 and a shape of 2 make 0x0206.
    const uint8_t flags[2] = {nfNotWholeWords | nfWholeCells, 2};
    SetClipboardData(M().CF_NATIVE, flags, 2);
    M().Close();
    // With no waiting time this works just because the clipboard was closed right before.
    ASSERT_TRUE(M().Open(0));
    EXPECT_EQ(M().GetLanguage(), 0x0409) << "the default sublanguage is added";
    EXPECT_EQ(M().GetNativeFlags(), 0x0206);
    EXPECT_EQ(M().GetPasteKind(), pkNothing) << "descriptors alone are nothing to paste";
    M().SetText(u"captured");
    M().Close();
    ASSERT_TRUE(M().Open(0));
    EXPECT_EQ(M().GetLanguage(), 0) << "SetText replaced the content";
    EXPECT_EQ(M().GetNativeFlags(), 0);
    // A capture is compared with the one before it, so the second call finds nothing new. File
    // lists are exempt from this, as the last part checks.
    EXPECT_TRUE(M().CaptureContent());
    EXPECT_FALSE(M().CaptureContent()) << "the same text again";
    M().Close();

    SetClipboardMime({{"text/uri-list", "file:///tmp/a.txt\r\n"}});
    ASSERT_TRUE(M().Open(0));
    EXPECT_TRUE(M().CaptureContent());
    EXPECT_TRUE(M().CaptureContent()) << "a file list always counts as new";
    M().Close();
}

TEST(ClipboardManager, PasteStateForTheCommands)
{
    ASSERT_TRUE(M().Open(10000));
    EmptyClipboard();
    const std::string rtf = "{\\rtf1 cells}";
    SetClipboardData(M().CF_RTF, rtf.data(), rtf.size());
    // The second byte is the shape of the copied cells, which ReadPasteState hands on as it
    // stands.
    const uint8_t cells[2] = {nfWholeCells, 2};
    SetClipboardData(M().CF_NATIVE, cells, 2);
    M().Close();
    bool hasData = false;
    uint8_t shape = 0;
    // Called with the clipboard closed, since it has to open it itself. The result says whether
    // the clipboard could be read, not whether there is something to paste; hasData tells that.
    ASSERT_TRUE(ReadPasteState(hasData, shape));
    EXPECT_TRUE(hasData);
    EXPECT_EQ(shape, 2);
    SetClipboardMime({{"text/plain", "x"}});
    ASSERT_TRUE(ReadPasteState(hasData, shape));
    EXPECT_TRUE(hasData);
    // 255 stands for no cell shape, as there is no native descriptor next to the plain text.
    EXPECT_EQ(shape, 255);
    // An empty clipboard is still readable: the call succeeds and reports no data.
    SetClipboardMime({});
    ASSERT_TRUE(ReadPasteState(hasData, shape));
    EXPECT_FALSE(hasData);
    ASSERT_TRUE(OpenClipboard());
    EXPECT_FALSE(ReadPasteState(hasData, shape)) << "held by someone else";
    CloseClipboard();
}

TEST(ClipboardManager, OpenGivesUpWhenTheClipboardIsHeld)
{
    // Opened past the manager, which stands in for another program holding the clipboard.
    ASSERT_TRUE(OpenClipboard());
    EXPECT_FALSE(M().Open(0));
    EXPECT_FALSE(M().Open(30)) << "retries until the time is up";
    CloseClipboard();
    // The failed attempts must leave nothing behind that would keep a later Open from succeeding.
    EXPECT_TRUE(M().Open(0));
    M().Close();
}

TEST(ClipboardManager, CfHtmlHeaderPointsAtTheFragment)
{
    // The markers stand on lines of their own, so the test can tell whether the line ends next to
    // them are kept out of the fragment.
    const std::string html = "<html><body>\r\n<!--StartFragment-->\r\n<b>x</b>\r\n<!--EndFragment-->\r\n</body></html>";
    const std::string full = AddCfHtmlHeader(html);
    // Reads one number of the header by its name. The colon belongs to the name: the marker
    // comments in the HTML have none and cannot be mistaken for a field.
    auto field = [&](const char* name) {
        const size_t at = full.find(name);
        EXPECT_NE(at, std::string::npos) << name;
        // Ten digits with leading zeros keep the header equally long whatever the offsets are, so
        // they can count the header itself.
        const std::string digits = full.substr(at + std::strlen(name), 10);
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name << " has ten digits";
        return size_t(std::stoul(digits));
    };
    const size_t startHtml = field("StartHTML:"), endHtml = field("EndHTML:");
    EXPECT_EQ(full.substr(startHtml), html);
    EXPECT_EQ(endHtml, full.size());
    // The fragment runs from the first byte after the opening marker's line end to the last one
    // before the closing marker's, so no line end is left in it.
    EXPECT_EQ(full.substr(field("StartFragment:"), field("EndFragment:") - field("StartFragment:")), "<b>x</b>");
}

TEST(ClipboardManager, CopyOffersRtfAndTextToOtherProgramsAndPastesBackWithBoldAndList)
{
    TDoc* source = RtfDoc(ListRtf);
    // Two whole paragraphs, the second with its mark.
    Select(*source, 0, 0, 2, 0);
    ASSERT_TRUE(CopyToClipboard(*source));
    const std::vector<std::string> types = ClipboardMimeTypes();
    EXPECT_TRUE(Has(types, "text/rtf"));
    EXPECT_TRUE(Has(types, "application/rtf"));
    EXPECT_TRUE(Has(types, "text/plain"));
    // Both paragraph marks become CR LF, the second one too, because the selection runs on to the
    // start of paragraph 2.
    EXPECT_EQ(ClipboardMimeData("text/plain;charset=utf-8"), "bold text\r\nitem\r\n");
    // Searching backwards from position 0 can match just there, so this means "starts with".
    EXPECT_EQ(ClipboardMimeData("text/rtf").rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(ClipboardMimeData("text/rtf").find('\0'), std::string::npos) << "no terminating zero for others";

    TDoc* target = RtfDoc("{\\rtf1\\ansi x\\par}");
    SetDocPos(0, 0, CaretOf(*target));
    SelectionRanges(*target).SetSingleRange(0, 0, 0, 0);
    PasteFromClipboard(*target, pcPaste);
    EXPECT_EQ(HistoryCount(target), 1);
    // Two paragraphs went in before the "x", which moves from index 0 to 2.
    ASSERT_EQ(target->StoryLastParagraph(stMain), 2);
    EXPECT_EQ(zrv::test::ParText(*target->Par(2)), u"x");
    EXPECT_EQ(zrv::test::ParText(*target->Par(0)), u"bold text");
    // Attributes are listed by character: 0 is the b of "bold", 6 the e of "text", so the bold
    // must end between them.
    EXPECT_EQ(zrv::test::CharAttrs(*target->Par(0), cpBold)[0], 1);
    EXPECT_NE(zrv::test::CharAttrs(*target->Par(0), cpBold)[6], 1);
    const int32_t list = GetParAttr(target->Par(1)->Format, ppList);
    EXPECT_NE(list, 0) << "the list survives the round trip";
    // The handle must belong to the target's own lists; one that still pointed to the source's
    // would dangle once the source is deleted.
    EXPECT_TRUE(target->Lists->Contains(ListOfHandle(list)));
    Free(target);
    Free(source);
}

// A paragraph selected with its mark (a triple click, Shift+Down) pastes as
// a paragraph of its own; only the story's last mark stays behind.
TEST(ClipboardManager, ASelectedParagraphMarkIsCopiedExceptTheLastOne)
{
    TDoc* source = RtfDoc(ListRtf);
    const struct {
        int32_t par;
        const char* text;
        std::u16string first, second;
    } cases[] = {
        {1, "item\r\n", u"item", u"x"},
        {2, "after", u"after x", u""}, // smart paste spaces the words apart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.par);
        // The paragraph length counts the mark, so for "item" the range is 0 to 5.
        Select(*source, c.par, 0, c.par, source->GetParLength(c.par));
        ASSERT_TRUE(CopyToClipboard(*source));
        EXPECT_EQ(ClipboardMimeData("text/plain;charset=utf-8"), c.text);
        TDoc* target = RtfDoc("{\\rtf1\\ansi x\\par}");
        SetDocPos(0, 0, CaretOf(*target));
        SelectionRanges(*target).SetSingleRange(0, 0, 0, 0);
        PasteFromClipboard(*target, pcPaste);
        EXPECT_EQ(zrv::test::ParText(*target->Par(0)), c.first);
        // An empty second text means that the paste joined the "x" and the target still has one
        // paragraph.
        if (c.second.empty()) {
            EXPECT_EQ(target->StoryLastParagraph(stMain), 0);
        } else {
            ASSERT_EQ(target->StoryLastParagraph(stMain), 1);
            EXPECT_EQ(zrv::test::ParText(*target->Par(1)), c.second);
            EXPECT_NE(GetParAttr(target->Par(0)->Format, ppList), 0) << "the item keeps its list";
        }
        Free(target);
    }
    Free(source);
}

// Lines of text from another program stand as paragraphs of their own; a last line
// without a line end joins the text at the caret.
TEST(ClipboardManager, PlainTextEndingWithALineEndPastesItsLastLineAsAParagraph)
{
    // LF and CR LF give the same result, and an empty line becomes an empty paragraph. Without a
    // closing line end "two" joins the "x", with a space put between the words.
    const struct {
        const char* text;
        std::vector<std::u16string> pars;
    } cases[] = {
        {"one\ntwo\n", {u"one", u"two", u"x"}},
        {"one\r\ntwo\r\n", {u"one", u"two", u"x"}},
        {"one\n\n", {u"one", u"", u"x"}},
        {"one\n", {u"one", u"x"}},
        {"one\ntwo", {u"one", u"two x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetClipboardMime({{"text/plain", c.text}});
        TDoc* target = RtfDoc("{\\rtf1\\ansi x\\par}");
        SetDocPos(0, 0, CaretOf(*target));
        SelectionRanges(*target).SetSingleRange(0, 0, 0, 0);
        PasteFromClipboard(*target, pcPaste);
        // However many lines are pasted, they make one undo step.
        EXPECT_EQ(HistoryCount(target), 1);
        std::vector<std::u16string> pars;
        for (int32_t p = 0; p <= target->StoryLastParagraph(stMain); ++p) pars.push_back(zrv::test::ParText(*target->Par(p)));
        EXPECT_EQ(pars, c.pars);
        Free(target);
    }
}

TEST(ClipboardManager, ASelectedPictureTravelsAsPng)
{
    // A 4 x 3 picture, as the only character of the selection.
    std::vector<uint8_t> dib(40 + 4 * 3 * 4, 0x40);
    // The first three header fields: header size 40, width 4, height 3.
    const uint32_t header[3] = {40, 4, 3};
    std::memcpy(dib.data(), header, sizeof header);
    // The buffer was filled with 0x40, so both bytes of the plane count and of the bit depth are
    // written, high bytes included; otherwise 1 would read as 0x4001.
    dib[12] = 1;
    dib[13] = 0;
    dib[14] = 32;
    dib[15] = 0;
    // Bytes 16 to 39 are the rest of the header. Zero there means uncompressed, with no palette;
    // the filler stays in the pixels alone.
    std::memset(dib.data() + 16, 0, 24);
    std::vector<uint8_t> png;
    ASSERT_TRUE(DibToPng(dib.data(), dib.size(), png));
    TDoc* source = RtfDoc("{\\rtf1\\ansi ab\\par}");
    TShape* shape = CreatePictureShape(*source, DetectPictureKind(png.data(), int64_t(png.size())), png.data(),
                                       int64_t(png.size()));
    TPar* par = source->Par(0);
    // The paragraph is rebuilt by hand as a, picture, b and mark. Clear takes the paragraph mark
    // away too, so it has to be appended again at the end.
    par->Content.Clear();
    par->AppendText(u"a");
    par->AppendCode(icObject, shape->Handle);
    par->AppendText(u"b");
    par->AppendCode(icSpecial, scParMark);
    par->Normalize();
    // The picture takes up one position, 1, between the a at 0 and the b at 2, so this range holds
    // nothing else.
    Select(*source, 0, 1, 0, 2);
    ASSERT_TRUE(CopyToClipboard(*source));
    const std::vector<std::string> types = ClipboardMimeTypes();
    EXPECT_TRUE(Has(types, "image/png"));
    EXPECT_FALSE(Has(types, "text/plain")) << "a picture alone is not offered as text";
    const std::string offered = ClipboardMimeData("image/png");
    // Byte for byte the PNG the picture was made from: it is passed on and not encoded again.
    EXPECT_EQ(offered, std::string(png.begin(), png.end()));

    // What another program offers as a picture arrives as one.
    SetClipboardMime({{"image/png", offered}});
    TDoc* target = RtfDoc("{\\rtf1\\ansi x\\par}");
    SetDocPos(0, 0, CaretOf(*target));
    SelectionRanges(*target).SetSingleRange(0, 0, 0, 0);
    // Counted first, so the check does not depend on what a new document already holds.
    const int shapesBefore = target->Shapes->Count();
    PasteFromClipboard(*target, pcPaste);
    EXPECT_EQ(target->Shapes->Count(), shapesBefore + 1);
    EXPECT_EQ(HistoryCount(target), 1);
    Free(target);
    Free(source);
}

// A drawing another program offers only as a metafile arrives as a metafile picture.
TEST(ClipboardManager, AMetafileFromAnotherProgramPastesAsAPicture)
{
    zrv::test::Emf e(100, 50);
    e.Brush(1, RGB(255, 0, 0)).Select(1).Rect(10, 10, 40, 30);
    const std::vector<uint8_t> emf = e.Bytes();
    const std::string bytes(emf.begin(), emf.end());
    // The same drawing under two MIME names, the second with a parameter that names the Windows
    // format.
    for (const char* type : {"image/x-emf", "application/x-openoffice-emf;windows_formatname=\"Image EMF\""}) {
        SCOPED_TRACE(type);
        SetClipboardMime({{type, bytes}});
        ASSERT_TRUE(M().Open(10000));
        EXPECT_EQ(M().GetPasteKind(), pkPicture);
        TMemory m;
        EXPECT_TRUE(M().GetFormatData(CF_ENHMETAFILE, m));
        EXPECT_EQ(m.Length(), int32_t(bytes.size()));
        EXPECT_FALSE(M().HasFormat(CF_BITMAP)) << "no bitmap is promised that cannot be decoded";
        M().Close();
        TDoc* target = RtfDoc("{\\rtf1\\ansi x\\par}");
        SetDocPos(0, 0, CaretOf(*target));
        SelectionRanges(*target).SetSingleRange(0, 0, 0, 0);
        const int shapesBefore = target->Shapes->Count();
        PasteFromClipboard(*target, pcPaste);
        ASSERT_EQ(target->Shapes->Count(), shapesBefore + 1);
        // The new shape is added at the end, so the old count is its index. The drawing is kept as
        // a metafile and not turned into pixels.
        EXPECT_EQ(target->Shapes.At(shapesBefore)->Picture->Kind, gkEmf);
        EXPECT_EQ(HistoryCount(target), 1);
        Free(target);
    }
}

// Outside a drop a Windows program's link descriptor on the clipboard is
// listed, read in its 8-bit layout, but is no text to paste.
TEST(ClipboardManager, ALinkDescriptorOnTheClipboardIsNoText)
{
    // A four-byte count and one descriptor in its wide layout: 72 bytes of fixed fields and a name
    // of 260 two-byte characters, 72 + 520 = 592.
    std::string wide(4 + 592, '\0');
    const uint32_t items = 1, flags = 0x8000;
    std::memcpy(&wide[0], &items, 4);
    std::memcpy(&wide[4], &flags, 4);
    // One letter that the 8-bit layout can hold and one that it cannot; the second must come out
    // as a question mark.
    const std::u16string name = u"Caf\u00E9 \u4E2D.url";
    std::memcpy(&wide[4 + 72], name.data(), name.size() * 2);
    SetClipboardMime({{"FileGroupDescriptorW", wide}, {"FileContents", "URL=https://a.example/\r\n"}});
    ASSERT_TRUE(M().Open(10000));
    EXPECT_TRUE(M().HasFormat(M().CF_FILEGROUPDESCRIPTOR));
    TMemory m;
    ASSERT_TRUE(M().GetFormatData(M().CF_FILEGROUPDESCRIPTOR, m));
    // The 8-bit layout has one byte per character of the name, so the descriptor shrinks to 72 +
    // 260 = 332 bytes.
    ASSERT_EQ(m.Length(), 4 + 332);
    // 76 bytes are the count and the fixed fields, which are the same in both layouts; the name
    // begins right after them.
    EXPECT_EQ(std::memcmp(m.Data(), wide.data(), 76), 0) << "count and flags as they stand";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Data()) + 76), "Caf\xE9 ?.url");
    ASSERT_TRUE(M().GetFormatData(M().CF_FILECONTENTS, m));
    // Exactly the bytes that were offered, CR LF included and no zero added, so a reader must go
    // by the length.
    EXPECT_EQ(m.Length(), 24);
    EXPECT_EQ(M().GetPasteKind(), pkNothing);
    // This value means that no format on the clipboard can be read as text.
    EXPECT_EQ(M().GetTextFormat(), UINT(-1));
    M().Close();
    TDoc* target = RtfDoc("{\\rtf1\\ansi x\\par}");
    PasteFromClipboard(*target, pcPaste);
    // No undo step means that the paste did nothing to the document.
    EXPECT_EQ(HistoryCount(target), 0);
    Free(target);
}

TEST(ClipboardManager, HtmlFromAnotherProgramPastesFormatted)
{
    // Plain text is offered too, so the bold checked below shows that the HTML was the one used.
    SetClipboardMime({{"text/html", "<html><body><p><b>Big</b> news</p></body></html>"}, {"text/plain", "Big news"}});
    TDoc* target = RtfDoc("{\\rtf1\\ansi x\\par}");
    SetDocPos(0, 0, CaretOf(*target));
    SelectionRanges(*target).SetSingleRange(0, 0, 0, 0);
    PasteFromClipboard(*target, pcPaste);
    EXPECT_EQ(HistoryCount(target), 1);
    // Compares the 8 characters of "Big news" and leaves open how the "x" after them is joined.
    EXPECT_EQ(zrv::test::ParText(*target->Par(0)).substr(0, 8), u"Big news");
    EXPECT_EQ(zrv::test::CharAttrs(*target->Par(0), cpBold)[0], 1);
    Free(target);
}

} // namespace

