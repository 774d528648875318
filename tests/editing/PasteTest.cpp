// Paste through a clipboard held in memory: every source and format reaches
// the document with its formatting, as one undoable step.
#include "editing/Paste.h"
#include "editing/PasteInternal.h"
#include "editing/ShapeOps.h"
#include "foundation/Program.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "document/DocFlags.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/PasteTarget.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFWriter.h"
#include "foundation/Folders.h"
#include "foundation/Lists.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "layout/TextArea.h"
#include "platform/Clipboard.h"
#include "platform/Unicode.h"
#include "tests/editing/FakeClipboard.h"
#include "tests/editing/OpsFixture.h"
#include "tests/formats/native/NativeTestUtil.h"

namespace {

using zrv::test::Utf16z;
zrv::test::TFakeClipboard& Fake = zrv::test::TFakeClipboard::Get();
uint32_t Rtf() { return zrv::test::RtfClip(); }
uint32_t Html() { return zrv::test::HtmlClip(); }
uint32_t Native() { return zrv::test::NativeClip(); }

// CF_HTML starts with a header of byte offsets that count the header itself. The first pass prints
// zeros just to measure it; the numbers have ten fixed digits, so the second pass has the same
// length. Here that is 105 bytes, and ten bytes of HTML would run from 105 to 115. The fragment
// covers all of the HTML.
std::string CfHtml(const std::string& html)
{
    char header[200];
    const char* f = "Version:0.9\r\nStartHTML:%.10d\r\nEndHTML:%.10d\r\nStartFragment:%.10d\r\nEndFragment:%.10d\r\n";
    const int h = std::snprintf(header, sizeof header, f, 0, 0, 0, 0);
    std::snprintf(header, sizeof header, f, h, h + int(html.size()), h, h + int(html.size()));
    return header + html;
}

// A PNG of w x h pixels.
std::string Png(int w, int h)
{
    // A 32-bit DIB made into PNG by the platform.
    std::vector<uint8_t> dib(40 + size_t(w) * size_t(h) * 4, 0x80);
    // Writes a 32-bit header field at a byte offset; memcpy copes with any alignment.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&dib[at], &v, 4); };
    put(0, 40);
    put(4, uint32_t(w));
    put(8, uint32_t(h));
    // Bytes 12 and 13 hold the plane count, which has to be 1, bytes 14 and 15 the bits per pixel.
    // At 32 bits a row is already a multiple of four bytes, so the pixels need no padding and take
    // w * h * 4 bytes.
    dib[12] = 1;
    dib[13] = 0;
    dib[14] = 32;
    dib[15] = 0;
    put(16, 0);
    std::vector<uint8_t> png;
    // A failed conversion is recorded as a test failure but does not stop the helper, which still
    // returns what png holds.
    EXPECT_TRUE(DibToPng(dib.data(), dib.size(), png));
    return std::string(png.begin(), png.end());
}

// Sets up pasting from a clipboard in memory: readers, writer and paste operations are registered
// first, and the edit options and fonts, which the tests share, are put back afterwards.
class PasteTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        StartNativeFormats();
        RegisterRtfWriter();
        RegisterPasteOperations();
        clipboard = std::make_unique<zrv::test::TFakeClipboardScope>();
        // Edit can be null here. The fixture's own options are then lent out, and TearDown clears
        // the pointer only if it lent them.
        if (!LiveOptions().Edit) {
            ownEdit = std::make_unique<TEditOptions>();
            LiveOptions().Edit = ownEdit.get();
        }
        savedEditFlags = LiveOptions().Edit->Flags;
        // Smart spacing only where a test asks for it.
        LiveOptions().Edit->Flags &= ~0x20u;
    }
    void TearDown() override
    {
        // Has to come before the pointer is withdrawn: Edit would be null and could not take the
        // flags.
        LiveOptions().Edit->Flags = savedEditFlags;
        if (ownEdit)
            LiveOptions().Edit = nullptr;
        clipboard.reset();
        OpsFixture::TearDown();
        // Fonts registered by the readers go with the font manager they made.
        FreeRtfFontManager();
    }
    void PasteNow(int32_t command = pcPaste, uint32_t format = 0)
    {
        // Source is left at its default, which makes this a paste from the clipboard; tests of
        // other sources fill a TPasteData themselves.
        TPasteData d;
        d.PasteCommand = command;
        d.ClipFormat = format;
        RunPaste(*doc, d);
    }
    // A new document of these paragraphs for the next case.
    void FreshDoc(std::initializer_list<std::u16string_view> pars)
    {
        // The plain pointer doc is deleted before it is replaced. Undo recording and firstUsed are
        // set again because they go with the document just dropped; without recording there would
        // be no steps to count.
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        Build(pars);
    }
    // The offset counts characters in the paragraph as it stands after the paste, and it has to
    // lie inside the text.
    bool BoldAt(int32_t par, int32_t offset) { return zrv::test::CharAttrs(*doc->Par(par), cpBold)[size_t(offset)] == 1; }

    std::unique_ptr<zrv::test::TFakeClipboardScope> clipboard;
    std::unique_ptr<TEditOptions> ownEdit;
    uint32_t savedEditFlags = 0;
};

// The caret stands between two brackets, so the expected texts show where the content begins and
// ends. The check at offset 0 makes sure that the opening bracket did not pick up the pasted bold.
TEST_F(PasteTest, EveryClipboardFormatArrivesFormattedAsOneStep)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, std::string>> items;
        std::vector<std::u16string> texts;
        bool bold; // the word "bold" arrives bold
    };
    // A closing \par ends the last pasted paragraph and leaves the ] in one of its own. Text lines
    // without a closing break join it, as in "two]".
    const std::vector<Case> cases = {
        {"rtf", {{Rtf(), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b bold} word}"}}, {u"[bold word]"}, true},
        {"html", {{Html(), CfHtml("<html><body><b>bold</b> word</body></html>")}}, {u"[bold word]"}, true},
        {"text", {{CF_UNICODETEXT, Utf16z(u"bold word")}}, {u"[bold word]"}, false},
        {"text lines", {{CF_UNICODETEXT, Utf16z(u"one\r\ntwo")}}, {u"[one", u"two]"}, false},
        {"rtf paragraphs", {{Rtf(), "{\\rtf1\\ansi {\\b bold}\\par second\\par}"}}, {u"[bold", u"second", u"]"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        Build({u"[]"});
        SetCaret(0, 1);
        Fake.Items = c.items;
        const auto before = State();
        PasteNow();
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(BoldAt(0, 1), c.bold);
        EXPECT_FALSE(BoldAt(0, 0));
        ExpectOneStepRestoring(before, 0);
    }
}

TEST_F(PasteTest, UnreadableRtfIsPastedAsItsTextAlternative)
{
    Build({u""});
    SetCaret(0, 0);
    // The clipboard offers RTF, but the data does not begin as RTF does, so the text beside it is
    // used. The failed try may leave no step of its own: the history holds just one.
    Fake.Items = {{CF_UNICODETEXT, Utf16z(u"plain alternative")}, {Rtf(), "not rtf at all"}};
    PasteNow();
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"plain alternative"});
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(PasteTest, NothingPasteableOrBusyClipboardChangesNothing)
{
    Build({u"text"});
    SetCaret(0, 2);
    const auto before = State();
    // No item has been put on the clipboard for this paste; for the next one there is text, but
    // the clipboard is busy. Both have to end quietly, with the same state, no undo step and no
    // message.
    PasteNow();
    Fake.Items = {{CF_UNICODETEXT, Utf16z(u"x")}};
    Fake.Busy = true;
    PasteNow();
    EXPECT_EQ(State(), before);
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PasteTest, PasteAsEnvironmentTakesTheTargetFormatting)
{
    Build({u"ab"});
    SetCaret(0, 1);
    Fake.Items = {{Rtf(), "{\\rtf1 {\\b bold}}"}, {CF_UNICODETEXT, Utf16z(u"bold")}};
    // The copied word is bold, the target is not. Offset 2 is the o of the pasted word in
    // "aboldb", and it has to show the target's plain formatting.
    PasteNow(pcPasteAsEnvironment);
    EXPECT_EQ(Text(0), u"aboldb");
    EXPECT_FALSE(BoldAt(0, 2));
}

TEST_F(PasteTest, ReplacesTheSelection)
{
    Build({u"keep OLD keep"});
    // Offsets 5 to 8 are OLD; the spaces on both sides lie outside the selection and have to
    // survive.
    Select(0, 5, 0, 8);
    Fake.Items = {{CF_UNICODETEXT, Utf16z(u"new")}};
    PasteNow();
    EXPECT_EQ(Text(0), u"keep new keep");
}

// The caret stands between "one" and the space before "two". A whole word therefore lacks a space
// only on its left and gets just that one. A piece copied from inside a word, flag 0x04 in the
// native item, goes in as it is.
TEST_F(PasteTest, SmartSpacingOnlyForWholeWords)
{
    // SetUp cleared this bit, so the test turns it on itself; TearDown writes the saved flags
    // back.
    LiveOptions().Edit->Flags |= 0x20;
    struct Case {
        const char* name;
        uint8_t nativeFlags;
        std::u16string result;
    } cases[] = {
        {"whole words", 0, u"one word two"},
        {"inside a word", 0x04, u"oneword two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        Build({u"one two"});
        SetCaret(0, 3);
        // The braces build a string of two characters, the flags and a zero, so the zero byte
        // counts as data and not as an end mark.
        Fake.Items = {{CF_UNICODETEXT, Utf16z(u"word")}, {Native(), std::string{char(c.nativeFlags), 0}}};
        PasteNow();
        EXPECT_EQ(Text(0), c.result);
    }
    // A plain-text file is spaced as whole words too; a stream unless it asks not to be.
    const std::string file = zrv::test::ScratchDir() + "/smart-word.txt";
    // The temporary stream closes at the end of the statement, so the word is in the file before
    // the paste opens it.
    std::ofstream(file, std::ios::binary) << "word";
    const std::string rtf = "{\\rtf1 word}";
    TMemory stream;
    stream.SetData(rtf.data(), int32_t(rtf.size()));
    const struct {
        const char* name;
        uint8_t source, flags;
        std::u16string result;
    } others[] = {
        {"plain-text file", psFile, 0, u"one word two"},
        {"stream", psStream, 0, u"one word two"},
        {"stream without smart spacing", psStream, pfNoSmartSpacing, u"oneword two"},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.name);
        FreshDoc({u"one two"});
        SetCaret(0, 3);
        // File name and stream are both filled in for every case; Source tells which of the two is
        // pasted.
        TPasteData d;
        d.Source = c.source;
        d.Flags = c.flags;
        d.FileName = zrv::platform::Utf8ToUtf16(file);
        d.FileFormat = 7;
        d.Data = &stream;
        RunPaste(*doc, d);
        EXPECT_EQ(Text(0), c.result);
    }
    std::remove(file.c_str());
}

// A character pasted in a symbol font stands in a SYMBOL field; in any other font it stands alone.
TEST_F(PasteTest, ASymbolFontCharacterGoesInASymbolField)
{
    // SYMBOL_CHARSET is what makes this made-up name a symbol font. ZrvPastePlain gets no such
    // entry here, so its character goes in as ordinary text. The handle is kept to check the
    // pasted character's font.
    const int32_t symbolic = EnsureFontManager().FindFont(u"ZrvPasteSymbols", SYMBOL_CHARSET)->Handle;
    const struct {
        const char16_t* font;
        bool field;
    } cases[] = {{u"ZrvPasteSymbols", true}, {u"ZrvPastePlain", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.font));
        FreshDoc({u"ab"});
        SetCaret(0, 1);
        TPasteData d;
        d.Source = psCharacter;
        // The code lies in the private use area, where symbol fonts keep their characters. It is
        // the same in both cases, so only the font can make the difference.
        d.CharCode = 0xF041;
        d.FontName = c.font;
        RunPaste(*doc, d);
        EXPECT_EQ(Text(0), u"a\uF041b");
        // The text reads the same with and without a field, so only the index can tell. It is
        // rebuilt first to reflect the document after the paste.
        RebuildFieldIndex(*doc);
        const TList& index = FieldIndexOf(*doc);
        TField* found = nullptr;
        for (int i = 0; i < index.Count(); ++i)
            if (index.Obj<TField>(i)->FieldType == ftSymbol)
                found = index.Obj<TField>(i);
        ASSERT_EQ(found != nullptr, c.field);
        if (!found)
            continue;
        EXPECT_EQ(found->Text, BuildSymbolInstruction(0xF041, c.font));
        // The field spans just the pasted character, from offset 1 to 2, and leaves a and b
        // outside.
        EXPECT_EQ(found->Range.Start.Offset, 1);
        EXPECT_EQ(found->Range.End.Offset, 2);
        EXPECT_EQ(zrv::test::CharAttrs(*doc->Par(0), cpFont)[1], symbolic);
        EXPECT_EQ(HistoryCount(doc), 1);
        // Character and field went in as one step, so a single undo has to remove both.
        UndoStep(doc, true);
        EXPECT_EQ(Text(0), u"ab");
    }
}

TEST_F(PasteTest, IntoATableCellAndAHeader)
{
    // A cell made by hand: a cell end mark in place of the paragraph mark, and ppInTable set on
    // the paragraph.
    TPar* cell = AddPar(u"cell", stMain, icCellEnd);
    SetParAttr(cell->Format, ppInTable, 1);
    TPar* header = AddPar(u"head", stHeaders);
    (void)header;
    // The stories share one paragraph numbering, and paragraph 0 is the cell, so the header has to
    // start at 1 or later.
    const int32_t headerPar = doc->StoryFirstParagraph(stHeaders);
    ASSERT_GE(headerPar, 1);
    Fake.Items = {{Rtf(), "{\\rtf1\\ansi {\\b B}}"}};
    SetCaret(0, 4);
    PasteNow();
    EXPECT_EQ(Text(0), u"cellB");
    EXPECT_TRUE(BoldAt(0, 4));
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppInTable), 1) << "the cell stays a cell";
    // The clipboard is still filled, so the second paste uses the same item and adds a step of its
    // own.
    SetCaret(headerPar, 0);
    PasteNow();
    EXPECT_EQ(Text(headerPar), u"Bhead");
    EXPECT_TRUE(BoldAt(headerPar, 0));
    EXPECT_EQ(HistoryCount(doc), 2);
}

TEST_F(PasteTest, ACopiedPictureLargerThanThePageShrinksToTheTextArea)
{
    Build({u""});
    SetCaret(0, 0);
    int32_t w = 0, h = 0;
    GetTextAreaSize(*doc, w, h);
    if (w <= 0 || h <= 0)
        GTEST_SKIP() << "the document has no page setup here";
    // At 15 twips per pixel, the rate the picture file test below expects, the small picture is
    // 300 twips wide and the huge one 15000.
    struct Case {
        const char* name;
        int pixels;
        bool shrinks;
    } cases[] = {{"small", 20, false}, {"huge", 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is empty and the three bytes "dib" are no bitmap, so the picture shape can only
        // come from the PNG item.
        Fake.Items = {{CF_UNICODETEXT, Utf16z(u"")}, {RegisterClipboardFormat(u"PNG"), Png(c.pixels, c.pixels)},
                      {CF_DIB, "dib"}};
        // Both cases paste into the same document, so the count is taken anew, and the pasted
        // shape is the one at the old count.
        const int before = doc->Shapes->Count();
        PasteNow();
        ASSERT_EQ(doc->Shapes->Count(), before + 1);
        const TShape* s = doc->Shapes.At(before);
        // A scale of zero or less counts as 100 percent. The shown width is the natural width
        // times the scale: 15000 at 62 percent is 9300, which would fit a text area of 9360. The
        // product is formed in 64 bits so that it cannot overflow.
        const int32_t sx = s->Props->ScaleX > 0 ? s->Props->ScaleX : 100;
        const int64_t shown = int64_t(s->Props->NaturalWidth) * sx / 100;
        if (c.shrinks) {
            EXPECT_LE(shown, w);
            EXPECT_LT(sx, 100);
        } else {
            EXPECT_EQ(sx, 100);
        }
    }
}

TEST_F(PasteTest, AWebTableSpansTheTargetsTextAreaNotThePage)
{
    Build({u""});
    // Makes sure there is a section, whose page setup gives the text area its size.
    EnsureDefaultSection(*doc);
    SetCaret(0, 0);
    int32_t w = 0, h = 0;
    GetTextAreaSize(*doc, w, h);
    ASSERT_GT(w, 0);
    ASSERT_LT(w, 12240) << "the margins narrow the text area";
    Fake.Items = {{Html(), CfHtml("<html><body><table><tr><td>a</td><td>b</td></tr></table></body></html>")}};
    PasteNow();
    // Stays -1 if no paragraph lies in a table; otherwise the loop stops at the first one that
    // does.
    int32_t cellPar = -1;
    for (int32_t p = 0; p < doc->ParCount() && cellPar < 0; ++p)
        if (ParInTable(*doc, p))
            cellPar = p;
    ASSERT_GE(cellPar, 0) << "the table arrived";
    const TTableRow* row = GetRowData(*doc, cellPar);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->CellCount, 2);
    // RightEdge counts from the row's left, so the second column's width is the difference of two
    // edges, while the first column starts at 0.
    EXPECT_EQ(row->Cells[1].RightEdge - row->Cells[0].RightEdge, row->Cells[0].RightEdge - 0) << "even columns";
    EXPECT_LE(row->Cells[1].RightEdge, w);
    // Two twips of slack for rounding: an odd width such as 9361 splits into two columns of 4680
    // and loses one.
    EXPECT_GE(row->Cells[1].RightEdge, w - 2);
    // PasteTarget is global, so a document left in it would still be named there after it was
    // deleted.
    EXPECT_EQ(PasteTarget.Doc, nullptr) << "named only while the paste runs";
}

// Picture files: the content decides the kind; flag 2 keeps a PNG as its
// file, measured from its header; flag 8 takes a temporary file over instead
// of copying it; an unreadable file is named in an error box unless quiet.
TEST_F(PasteTest, PictureFilesBecomePictureShapes)
{
    Build({u""});
    zrv::test::MessageScript script;
    const std::string dir = zrv::test::ScratchDir() + "/pictures";
    std::filesystem::create_directories(dir);
    const std::string png = Png(4, 3);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        uint8_t kind;
        uint32_t flags;
        // decoded means that the pixels are loaded and not just the size known, inPlace that the
        // picture names the given file itself, and locked that width and height keep their ratio.
        bool loads, decoded, inPlace, locked, message;
    } cases[] = {
        {"a PNG named .jpg is a PNG", "a.jpg", png, 7, 0, true, true, false, true, false},
        {"flag 2 keeps the PNG undecoded", "b.png", png, 7, 2, true, false, false, true, false},
        {"flag 8 takes the file over, flag 4 leaves the ratio free", "c.png", png, 5, 8 | 4, true, true, true, false,
         false},
        {"a text file named .png fails", "d.png", "not a picture", 7, 0, false, false, false, false, true},
        {"quietly with flag 1", "e.png", "not a picture", 7, 1, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seen is static and would still hold the message of the case before.
        zrv::test::MessageScript::Seen.clear();
        const std::string path = dir + "/" + c.file;
        std::ofstream(path, std::ios::binary) << c.bytes;
        TShape* s = LoadPictureShape(*doc, zrv::platform::Utf8ToUtf16(path), c.kind, c.flags);
        EXPECT_EQ(ProgramState().StateFlags & psPictureOwnsFile, 0) << "set only while the picture loads";
        ASSERT_EQ(s != nullptr, c.loads);
        if (c.message) {
            ASSERT_EQ(zrv::test::MessageScript::Seen.size(), 1u);
            EXPECT_EQ(zrv::test::MessageScript::Seen[0].Text, "Error opening picture \"" + path + "\".");
        } else {
            EXPECT_TRUE(zrv::test::MessageScript::Seen.empty());
        }
        if (!s)
            continue;
        EXPECT_EQ(s->Picture->Kind, gkPng);
        // At 96 pixels to the inch one pixel is 1440 / 96 = 15 twips, so 4 x 3 pixels make 60 x
        // 45, decoded or not.
        EXPECT_EQ(s->Props->NaturalWidth, 4 * 15);
        EXPECT_EQ(s->Props->NaturalHeight, 3 * 15);
        EXPECT_EQ(s->Picture->IsLoaded(), c.decoded);
        EXPECT_EQ(s->Picture->FileName == zrv::platform::Utf8ToUtf16(path), c.inPlace);
        EXPECT_EQ(s->Props->GetValue(spLockAspectRatio) == 1, c.locked);
        // Deleting the shape may not delete the file, even where flag 8 made the picture use it in
        // place.
        DeleteShape(*doc, s);
        EXPECT_TRUE(std::filesystem::exists(path)) << "the user's file stays";
    }
    // The quiet flag is not passed here: an absent file just gives null, unlike one that exists
    // but cannot be read.
    EXPECT_EQ(LoadPictureShape(*doc, zrv::platform::Utf8ToUtf16(dir + "/none.png"), 7, 0), nullptr);
    EXPECT_TRUE(zrv::test::MessageScript::Seen.empty()) << "a missing file says nothing";

    // A portable copy finds the file on the drive it runs from now.
    std::filesystem::create_directories(dir + "/media/NEW");
    // The file is written under NEW while the path asked for says OLD, so it is found only if
    // ProgramDrive is put in for the old drive part.
    std::ofstream(dir + "/media/NEW/p.png", std::ios::binary) << png;
    TProgramLocation loc;
    loc.ProgramDrive = zrv::platform::Utf8ToUtf16(dir + "/media/NEW");
    loc.ProgramFolder = loc.ProgramDrive + u"/";
    loc.Portable = true;
    SetProgramLocation(loc);
    TShape* moved = LoadPictureShape(*doc, zrv::platform::Utf8ToUtf16(dir + "/media/OLD/p.png"), 7, 1);
    // Reset before the assertion, because a failing ASSERT leaves the test at once and the
    // portable location would stay set for the tests after it.
    SetProgramLocation({});
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Props->NaturalWidth, 4 * 15);
}

// Floating shapes of an inserted document go on top of the document's own,
// in their own stacking order.
TEST_F(PasteTest, InsertedShapesGoOnTopOfTheStacking)
{
    // The picture as hexadecimal digits, the form in which RTF carries \pict data within its text.
    const std::string png = "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d600000010494441"
                            "54789c63f8cfc000440c28140044d005fba4cfde800000000049454e44ae426082";
    // Writes one shape 600 twips square. The left edge differs from shape to shape and identifies
    // it later; z is its place in the file's own stacking.
    auto shape = [&](int left, int z) {
        return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop100\\shpright" +
               std::to_string(left + 600) + "\\shpbottom700\\shpz" + std::to_string(z) +
               "\\shpbxcolumn\\shpbypara\\shpwr3{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv "
               "{\\pict\\pngblip " + png + "}}}}}";
    };
    const std::string file = zrv::test::ScratchDir() + "/shapes-insert.rtf";
    // The shape with the higher \shpz comes first in the file. Numbering by position in the file
    // would swap the two results, so the test can tell it from numbering by stacking.
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\pard one " + shape(3000, 1) + shape(1000, 0) +
                                                  "two\\par}";
    Build({u"x"});
    const std::string ownPng = Png(2, 2);
    TShape* own = CreatePictureShape(*doc, gkPng, reinterpret_cast<const uint8_t*>(ownPng.data()),
                                     int64_t(ownPng.size()));
    ASSERT_NE(own, nullptr);
    own->Props->WrapMode = wmNone;
    // With the document's own shape at 4, the next place up is 5: the inserted shape with z 0 gets
    // 5 and the one with z 1 gets 6.
    own->Props->ZOrder = 4;
    SetCaret(0, 0);
    InsertFile(*doc, zrv::platform::Utf8ToUtf16(file), 7);
    std::remove(file.c_str());
    ASSERT_EQ(doc->Shapes->Count(), 3);
    // Keyed by left edge, so the check does not depend on the order in which the shapes were added
    // to the document.
    std::map<int32_t, int32_t> zOfLeft;
    for (int i = 0; i < doc->Shapes->Count(); ++i)
        if (TShape* s = doc->Shapes.At(i); s != own)
            zOfLeft[s->Props->Stored.left] = s->Props->ZOrder;
    EXPECT_EQ(own->Props->ZOrder, 4);
    EXPECT_EQ(zOfLeft, (std::map<int32_t, int32_t>{{1000, 5}, {3000, 6}}));
}

TEST_F(PasteTest, InsertingADocumentBringsItsStylesAndLists)
{
    const std::string file = zrv::test::ScratchDir() + "/paste-insert.rtf";
    {
        // The inner block closes the stream, so the file is complete when InsertFile reads it.
        std::ofstream out(file, std::ios::binary);
        // Style 15 and list 7 are the file's own numbers, and the item reaches its list by way of
        // the override \ls1. The target keeps its own lists of both, so the checks go by the
        // style's name and by the list's handle.
        out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
               "{\\stylesheet{\\s0 Normal;}{\\s15\\b Shouty Style;}}"
               "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}"
               "{\\levelnumbers;}}\\listid7}}"
               "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
               "{\\pard\\s15 styled\\par}{\\pard\\ls1 item\\par}}";
    }
    Build({u"x"});
    SetCaret(0, 0);
    const int listsBefore = doc->Lists->Count();
    InsertFile(*doc, zrv::platform::Utf8ToUtf16(file), 7);
    std::remove(file.c_str());
    ASSERT_GE(doc->ParCount(), 3);
    EXPECT_EQ(Text(0), u"styled");
    EXPECT_EQ(Text(1), u"item");
    auto* styles = doc->StyleList;
    ASSERT_NE(styles, nullptr);
    const int s = styles->FindByName(u"Shouty Style");
    ASSERT_GE(s, 0) << "the style came along";
    // The paragraph has to use the index that the style has in the target's list, whatever its
    // number was in the file.
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppStyle), s);
    EXPECT_GT(doc->Lists->Count(), listsBefore) << "the list came along";
    const int32_t list = GetParAttr(doc->Par(1)->Format, ppList);
    // Zero means no list, so it is ruled out before the handle is resolved.
    EXPECT_TRUE(list != 0 && doc->Lists->Contains(ListOfHandle(list)));
    EXPECT_EQ(HistoryCount(doc), 1);
}

// Two columns, a landscape page with a narrow left margin, footnotes below
// the text and a header: all of it on the one section, saved whole or not.
std::string WholeDocumentSource(bool fullSaved)
{
    // \sectfullsaved is the one difference between the two variants, so a pair of otherwise equal
    // cases tests that mark alone.
    return std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\sectd") + (fullSaved ? "\\sectfullsaved" : "") +
           "\\cols2\\pgwsxn15840\\pghsxn12240\\lndscpsxn\\marglsxn720\\sftntj"
           "{\\header \\pard Head\\par}\\pard one\\par two\\par}";
}

TEST_F(PasteTest, AWholeDocumentIntoAnEmptyOneBringsItsSectionSettings)
{
    // The settings come along only if three things hold at once: the last section is marked as
    // saved whole, the paste replaces everything, and the content comes from the clipboard and not
    // as an inserted file. Each case that expects false breaks one of them.
    struct Case {
        const char* what;
        bool fullSaved, emptyTarget, selectAll, asFile, expected;
    } cases[] = {
        {"pasted into an empty document", true, true, false, false, true},
        {"pasted over all of the text", true, false, true, false, true},
        {"pasted into text", true, false, false, false, false},
        {"its last section not saved whole", false, true, false, false, false},
        {"inserted as a file", true, true, false, true, false},
    };
    const std::string file = zrv::test::ScratchDir() + "/whole-insert.rtf";
    // Brings the section ranges up to date before picking the last section. Callers fetch the
    // reference anew after a paste or an undo and do not keep it across one.
    auto lastSection = [&]() -> TSection& {
        UpdateSectionRanges(*doc);
        return *doc->Sections->Obj<TSection>(doc->Sections->Count() - 1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        Build({c.emptyTarget ? u"" : u"text"});
        if (c.selectAll)
            Select(0, 0, 0, 4);
        else
            SetCaret(0, 0);
        // Copies, not references: the section itself may change during the paste, and these values
        // are what one undo has to bring back.
        const TSectionFormat format = lastSection().Format;
        const TPageSetup page = lastSection().PageSetup;
        const TNoteSettings notes = lastSection().Footnotes;
        if (c.asFile) {
            std::ofstream(file, std::ios::binary) << WholeDocumentSource(c.fullSaved);
            InsertFile(*doc, zrv::platform::Utf8ToUtf16(file), 7);
            std::remove(file.c_str());
        } else {
            Fake.Items = {{zrv::test::RtfClip(), WholeDocumentSource(c.fullSaved)}};
            PasteNow();
        }
        // Stops the test unless there is exactly one step, because the single undo below could not
        // restore the section otherwise.
        ASSERT_EQ(HistoryCount(doc), 1);
        TSection& s = lastSection();
        if (c.expected) {
            EXPECT_EQ(s.Format.ColumnCount, 2);
            // 15840 x 12240 twips is 11 x 8.5 inches, a letter page on its side, and 720 is a
            // margin of half an inch.
            EXPECT_EQ(s.PageSetup.Width, 15840);
            EXPECT_EQ(s.PageSetup.Landscape, 1);
            EXPECT_EQ(s.PageSetup.LeftMargin, 720);
            EXPECT_EQ(s.Footnotes.Position, 2);
            // The section refers to its header by the handle of a field. That field has to be
            // among the target's own markers, and its range has to lie in the header story.
            const TField* header = FieldOfHandle(s.HeadersFooters[hfHeader]);
            ASSERT_NE(header, nullptr);
            EXPECT_TRUE(doc->Markers->Contains(const_cast<TField*>(header))) << "the header story came along";
            RebuildFieldIndex(*doc);
            EXPECT_EQ(doc->StoryOfParagraph(header->Range.Start.Par), stHeaders);
        } else {
            EXPECT_EQ(s.Format.ColumnCount, format.ColumnCount);
            EXPECT_EQ(s.PageSetup.Width, page.Width);
            EXPECT_EQ(s.PageSetup.LeftMargin, page.LeftMargin);
            EXPECT_EQ(s.Footnotes.Position, notes.Position);
        }
        // One undo gives the section its own settings back.
        UndoStep(doc, true);
        TSection& undone = lastSection();
        EXPECT_EQ(undone.Format.ColumnCount, format.ColumnCount);
        EXPECT_EQ(undone.PageSetup.Width, page.Width);
        EXPECT_EQ(undone.Footnotes.Position, notes.Position);
        // Handle 0 means no header: the one that came with the paste is detached again.
        EXPECT_EQ(undone.HeadersFooters[hfHeader], 0);
    }
}

} // namespace

namespace {

// A stream pasted as the clip library inserts its clips.
void PasteClip(TDoc& doc, const std::string& rtf, uint16_t clipState)
{
    TMemory data;
    data.SetData(rtf.data(), int32_t(rtf.size()));
    TPasteData d;
    d.Source = psStream;
    d.Data = &data;
    // ClipInsertionState is global, so the old value is kept and put back; otherwise the next
    // paste would be treated as a clip too.
    const uint16_t saved = ClipInsertionState;
    ClipInsertionState = clipState;
    RunPaste(doc, d);
    ClipInsertionState = saved;
}

TEST_F(PasteTest, AnInsertedClipTakesTheTargetFormattingWhereItHasTheDefaults)
{
    struct TCase {
        const char* Name;
        uint16_t State;
        bool Adapts;
        bool KeepsFont;
    };
    // 0x80 marks a clip. With 0x100 added the clip keeps its font; 0x200 stands for Ctrl held and
    // switches the adapting off, so 0x280 gives the same result as a plain paste.
    const TCase cases[] = {
        {"a clip", 0x80, true, false},
        {"a clip keeping its font", 0x180, true, true},
        {"Ctrl held", 0x280, false, true},
        {"not a clip", 0, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDoc({u"ab"});
        const int32_t courier = FindRegFontHandle(u"Courier New", 0);
        TPar* target = doc->Par(0);
        // The paragraph is rebuilt by hand. The codes for font, bold and size apply to the text
        // behind them, so they come before the letters, and the paragraph mark closes the content.
        target->Content.Clear();
        target->AppendCode(cpFont, courier);
        target->AppendCode(cpBold, 1);
        target->AppendCode(cpSize, 28);
        target->AppendText(u"ab");
        target->AppendCode(icSpecial, scParMark);
        target->Normalize();
        SetParAttr(target->Format, ppAlign, paCenter);
        SetParAttr(target->Format, ppLeftIndent, 720);
        SetCaret(0, 1);
        const std::vector<TBytes> before = State();
        // The clip sets indent, space after, size and italic, and leaves bold and alignment at
        // their defaults. When it adapts, size 40 becomes 28 and indent 360 becomes 720, while
        // italic and the space of 240 stay.
        PasteClip(*doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\li360\\sa240\\f0\\fs40\\i one\\par two\\par}",
                  c.State);
        ASSERT_GE(doc->ParCount(), 3);
        ASSERT_EQ(Text(1), u"two");
        // Paragraph 1 is the one to look at because it is wholly the clip's; the first is joined
        // to the target's a and the last to its b.
        const TPar& two = *doc->Par(1);
        TCharFormat f;
        // The format is looked up by byte position in the stored content, where codes stand among
        // the text, so character 0 is converted first.
        FormatAtByte(two, ByteOfChar(two, 0), f);
        EXPECT_EQ(f[cpSize], c.Adapts ? 28 : 40) << "size always";
        EXPECT_EQ(f[cpBold], c.Adapts ? 1 : 0) << "the clip had the default";
        EXPECT_EQ(f[cpItalic], 1) << "the clip's own";
        // One comparison serves both outcomes: Courier New where the target's font is taken,
        // another font where the clip keeps its own.
        EXPECT_EQ(f[cpFont] == courier, !c.KeepsFont);
        EXPECT_EQ(GetParAttr(two.Format, ppAlign), c.Adapts ? paCenter : paLeft) << "the clip had the default";
        EXPECT_EQ(GetParAttr(two.Format, ppLeftIndent), c.Adapts ? 720 : 360) << "the clip's indents differ";
        EXPECT_EQ(GetParAttr(two.Format, ppSpaceAfter), 240) << "the clip's own";
        ExpectOneStepRestoring(before, 0);
    }
}

} // namespace

namespace {

TEST_F(PasteTest, AClipsDocumentFieldsShowTheTargetDocument)
{
    struct TCase {
        const char* Name;
        uint16_t State;
        bool Window;
        bool Updated;
    };
    // The field arrives showing Clip, the result stored in the RTF, while the target's title is
    // Target. It is updated only for a clip that goes into a document with a window; if either is
    // lacking, the stored result stays.
    const TCase cases[] = {
        {"a clip", 0x80, true, true},
        {"a paste", 0, true, false},
        {"a clip into a document without a window", 0x80, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshDoc({u"x"});
        DocPropsOf(*doc).Title = u"Target";
        // Only the flag is set; FreshDoc made the document without a form. It is cleared right
        // after the paste, so the steps that follow do not take the document for one with a
        // window.
        doc->SetFlag(dfHasWindow, c.Window);
        SetCaret(0, 0);
        PasteClip(*doc, "{\\rtf1\\ansi {\\field{\\*\\fldinst TITLE}{\\fldrslt Clip}}\\par}", c.State);
        doc->SetFlag(dfHasWindow, false);
        EXPECT_EQ(Text(0), c.Updated ? u"Target" : u"Clip");
        // Updating the field belongs to the paste's own step, so one undo takes out both.
        EXPECT_EQ(HistoryCount(doc), 1);
        if (c.Updated) {
            UndoStep(doc, true);
            EXPECT_EQ(Text(0), u"x");
        }
    }
}

} // namespace

namespace {

TEST(PastedShapeOffset, MovesOffTheEdgesOfOtherShapes)
{
    struct TCase {
        const char* Name;
        RECT Shape;
        std::vector<RECT> Others;
        RECT Expected;
    };
    // Edges count as meeting when they are at most 36 apart, and the shape then moves by 180 along
    // that axis. At 136 against 100 the left edge goes to 316, while the top, far from the other
    // shape, stays at 2000; at 137 nothing moves. The new place is checked again: 100 goes to 280,
    // meets the second shape there and ends at 460.
    const TCase cases[] = {
        {"nothing there", {100, 100, 500, 500}, {}, {100, 100, 500, 500}},
        {"on top of another", {100, 100, 500, 500}, {{100, 100, 500, 500}}, {280, 280, 680, 680}},
        {"left edges 36 apart", {136, 2000, 900, 2400}, {{100, 100, 500, 500}}, {316, 2000, 1080, 2400}},
        {"edges 37 apart", {137, 2000, 537, 2400}, {{100, 100, 500, 500}}, {137, 2000, 537, 2400}},
        {"bottom edges meet", {3000, 100, 3400, 500}, {{100, 200, 500, 500}}, {3000, 280, 3400, 680}},
        {"a second copy moves on", {100, 100, 500, 500}, {{100, 100, 500, 500}, {280, 280, 680, 680}},
         {460, 460, 860, 860}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RECT r = c.Shape;
        OffsetFromShapes(r, c.Others);
        // All four sides are compared because the shape has to move without changing its size.
        EXPECT_EQ(r.left, c.Expected.left);
        EXPECT_EQ(r.top, c.Expected.top);
        EXPECT_EQ(r.right, c.Expected.right);
        EXPECT_EQ(r.bottom, c.Expected.bottom);
    }
}

} // namespace
