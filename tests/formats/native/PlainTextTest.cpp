/*
 * Checks how plain text is opened and saved: which encoding and line end style are detected, what
 * each character becomes in a document, and which bytes come back out. The helpers build sample
 * bytes, open them through the document and save to a file or to memory. MessageScript and
 * DialogScript answer for the user through global hooks and static fields, so a test holds one of
 * each at a time. Global flags and options that a test changes are put back within it, since later
 * tests in the same program would see them.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "document/DocDeps.h"
#include "formats/native/DocLoader.h"
#include "formats/native/DocSaver.h"
#include "formats/native/PlainText.h"
#include "formats/native/RTFReader.h"
#include "foundation/Program.h"
#include "platform/CodePages.h"
#include "tests/formats/native/NativeTestUtil.h"

using namespace zrv::test;

namespace {

// The conversion dialog, answered by the test.
struct DialogScript {
    // The fields are static because the dialog lambda captures nothing; a test can also change the
    // answer while the script is alive.
    static inline int Calls = 0;
    // Stays at -1 when the dialog was not shown, which no real encoding number can be mistaken
    // for.
    static inline int Offered = -1;
    static inline int Answer = -1; // -1 keeps the offered encoding, -2 cancels
    DialogScript(int answer = -1)
    {
        Calls = 0;
        Offered = -1;
        Answer = answer;
        // Forgets the encoding chosen earlier. Without this, a remembered choice would be reused
        // and the dialog that a test counts on would not appear.
        LastTextConversion = {};
        ShowTextConversionDialog = [](TTextConvParams& p) {
            ++Calls;
            Offered = p.Encoding;
            // Cancelling leaves the offered encoding in the parameters untouched; the false result
            // alone reports it.
            if (Answer == -2) return false;
            if (Answer >= 0) p.Encoding = Answer;
            return true;
        };
    }
    // Only one script may be alive at a time: the end of any of them removes the hook.
    ~DialogScript() { ShowTextConversionDialog = nullptr; }
};

// Builds the expected bytes independently of the saver. UTF-16 is written one code unit at a time,
// so U+0416 becomes 16 04 in the little-endian form and 04 16 in the big-endian one, and a
// character outside the BMP becomes two such units. Both UTF-16 forms and teUtf8Bom begin with
// their mark.
std::string Encode(const std::u16string& text, int32_t encoding)
{
    std::string out;
    switch (encoding) {
    case teUtf8Bom: out = "\xEF\xBB\xBF"; [[fallthrough]];
    case teUtf8: return out + zrv::platform::Utf16ToUtf8(text);
    case teUtf16:
        out = "\xFF\xFE";
        for (char16_t c : text) out.push_back(char(c & 0xFF)), out.push_back(char(c >> 8));
        return out;
    case teUtf16BE:
        out = "\xFE\xFF";
        for (char16_t c : text) out.push_back(char(c >> 8)), out.push_back(char(c & 0xFF));
        return out;
    default: return zrv::platform::Utf16ToCodePage(CodePageOfEncoding(encoding), text);
    }
}

// Each code page gets text that it can hold, since a character it lacks would be lost and the
// round trip could not match. The default text serves the Unicode encodings and mixes characters
// of two, three and four UTF-8 bytes.
std::u16string SampleText(int32_t encoding)
{
    switch (encoding) {
    case teCp1250: return u"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \u010dern\u00fd k\u016f\u0148";
    case teCp1251: return u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u042d\u0442\u043e \u0442\u0435\u0441\u0442";
    case teCp1252: return u"Caf\u00e9 d\u00e9j\u00e0 vu, na\u00efve se\u00f1or";
    case teCp1253: return u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5";
    case teCp1254: return u"G\u00fcnayd\u0131n \u015feker \u011fa";
    case teCp1255: return u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd";
    case teCp1256: return u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
    case teCp1257: return u"Labas rytas \u0105\u010d\u0119\u0117\u012f\u0161\u0173\u016b\u017e";
    default: return u"Grin \U0001F600 \u00e9t\u00e9 \u4e2d\u6587 \u0416";
    }
}

// The index is the line end style itself: the round trip test compares it directly with the
// detected LineEnds, so the order must not change.
const char16_t* const LineEndText[4] = {u"\r\n", u"\r", u"\n", u"\n\r"};

// Opens a file as plain text with detection.
bool OpenText(TDoc* doc, const std::string& path, TDocOpeningOptions* out = nullptr)
{
    // The options are copied out after the call whether or not it succeeded, because Open also
    // reports through them, as with ParCount.
    TDocOpeningOptions o;
    o.FileName = U(path);
    o.Format = dfmtDetect;
    bool ok = doc->Open(o);
    if (out) *out = o;
    return ok;
}

// Destination 0 writes to the document's own FileName, so a document that was not opened from a
// file needs a name first. The result 0 means success.
uint8_t SaveText(TDoc* doc, int32_t encoding, uint8_t lineEnds)
{
    TDocSavingOptions s;
    s.Destination = 0;
    s.Format = dfmtText;
    s.Encoding = encoding;
    s.LineEnds = lineEnds;
    GetWholeDocRange(doc, s.Range);
    return doc->SaveToFile(s);
}

// Destination 1 writes to the given memory. A failed save is recorded here but does not stop the
// test, and whatever was written is still returned.
std::string SaveToMemory(TDoc* doc, int32_t encoding, uint8_t lineEnds)
{
    TMemory m;
    TDocSavingOptions s;
    s.Destination = 1;
    s.Memory = &m;
    s.Format = dfmtText;
    s.Encoding = encoding;
    s.LineEnds = lineEnds;
    GetWholeDocRange(doc, s.Range);
    EXPECT_EQ(doc->SaveToFile(s), 0);
    return std::string(m.AnsiText());
}

}

// Opens and saves again every pairing of encoding and line end style, with and without a final
// line end, so a final line end may be neither added nor dropped.
TEST(PlainText, EveryEncodingAndLineEndRoundTripsByteForByte)
{
    MessageScript script;
    for (int32_t enc = 0; enc < TextEncodingCount; ++enc) {
        for (uint8_t le = 0; le < 4; ++le) {
            for (bool trailing : {false, true}) {
                SCOPED_TRACE(testing::Message() << "encoding " << enc << " line ends " << int(le) << " trailing " << trailing);
                // An empty line makes the style of single line ends recognisable.
                std::u16string nl = LineEndText[le];
                std::u16string text = SampleText(enc) + nl + nl + u"second\tline" + nl + u"third";
                if (trailing) text += nl;
                std::string bytes = Encode(text, enc);
                std::string path = ScratchDir() + "/rt.txt";
                WriteBytes(path, bytes);
                // The encoding under test is also the scripted answer, so the result does not
                // depend on what detection would offer for these few words.
                DialogScript dialog(enc);
                ScopedDoc doc;
                ASSERT_TRUE(OpenText(doc.Doc, path));
                EXPECT_EQ(doc->SaveEncoding, enc);
                EXPECT_EQ(DocFileState(doc.Doc).LineEnds, le);
                // Saves over the file that the document still has open, using the encoding and
                // line ends found at opening rather than the ones the loop asked for.
                ASSERT_EQ(SaveText(doc.Doc, doc->SaveEncoding, DocFileState(doc.Doc).LineEnds), 0);
                EXPECT_EQ(ReadBytes(path), bytes);
            }
        }
    }
    EXPECT_TRUE(MessageScript::Seen.empty());
}

// A row fixes both what the dialog offers and what the document ends up with. Here the dialog
// keeps its offer, so the two agree whenever it is shown.
TEST(PlainText, EncodingDetection)
{
    MessageScript script;
    struct Case {
        const char* name;
        std::string bytes;
        int offered;     // encoding shown in the dialog, -1 when no dialog, -3 some code page
        int32_t result;  // -3 some code page
    };
    // In "caf\xE9 ok" the byte E9 has the form of a UTF-8 lead byte, which is enough for UTF-8 to
    // be offered although no trail bytes follow. FF cannot occur in UTF-8, so putting it in front
    // makes the same 1251 text fail that test. Five bytes after all cannot be whole 16-bit units,
    // so the FF FE mark is not believed there.
    std::vector<Case> cases = {
        {"pure ASCII", "plain words\r\n", -1, teUtf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "caf\xC3\xA9", -1, teUtf8Bom},
        {"UTF-8 e-acute", "caf\xC3\xA9", teUtf8, teUtf8},
        {"1252 u-umlaut fails UTF-8", "Gr\xFC\xDF Gott und M\xFCnchen", teCp1252, teCp1252},
        {"1252 e-acute has a lead byte's form", "caf\xE9 ok", teUtf8, teUtf8},
        {"UTF-16 LE by mark", std::string("\xFF\xFEh\0i\0", 6), teUtf16, teUtf16},
        {"UTF-16 BE by mark", std::string("\xFE\xFF\0h\0i", 6), teUtf16BE, teUtf16BE},
        {"odd length after FF FE", std::string("\xFF\xFEh\0i", 5), -3, -3},
        // Lead bytes decide the UTF-8 test, so much 1251 text passes it and is offered as UTF-8.
        {"1251", Encode(SampleText(teCp1251), teCp1251), teUtf8, teUtf8},
        {"1251 failing the UTF-8 test", "\xFF" + Encode(SampleText(teCp1251), teCp1251), teCp1251, teCp1251},
        {"1253", Encode(SampleText(teCp1253), teCp1253), teCp1253, teCp1253},
        {"1255", Encode(SampleText(teCp1255), teCp1255), teCp1255, teCp1255},
        {"1256 failing the UTF-8 test", "\xFF" + Encode(SampleText(teCp1256), teCp1256), teCp1256, teCp1256},
        // The whole file decides, not its first 64 KB.
        {"bad byte after 64 KB", std::string(70000, 'a') + "\xFC", teCp1252, teCp1252},
        {"UTF-8 after 64 KB", std::string(70000, 'a') + "\xC3\xA9", teUtf8, teUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = ScratchDir() + "/d.txt";
        WriteBytes(path, c.bytes);
        // A new script for each row clears the remembered choice, so that an earlier row cannot
        // keep the dialog from showing.
        DialogScript dialog;
        ScopedDoc doc;
        ASSERT_TRUE(OpenText(doc.Doc, path));
        // Pure ASCII and files with a valid mark need no question, hence no call for them.
        EXPECT_EQ(DialogScript::Calls, c.offered == -1 ? 0 : 1);
        if (c.offered >= 0) { EXPECT_EQ(DialogScript::Offered, c.offered); }
        if (c.offered == -3) { EXPECT_TRUE(DialogScript::Offered >= teCp1250 && DialogScript::Offered <= teCp1257); }
        if (c.result >= 0) { EXPECT_EQ(doc->SaveEncoding, c.result); }
    }
}

// A single-character style is recognised by two adjacent marks of the same kind. In "a\nb\n\nc"
// the pair \n\n gives leLf and an empty third paragraph, four in all; "a\rb\rc" has no such pair
// and keeps leCrLf, yet still splits into three. The bytes are plain ASCII, so no dialog script is
// needed.
TEST(PlainText, LineEndStyles)
{
    MessageScript script;
    struct Case {
        std::string bytes;
        uint8_t style;
        int paragraphs;
    } cases[] = {
        {"a\r\nb\r\nc", leCrLf, 3},
        {"a\nb\n\nc", leLf, 4},
        {"a\rb\rc", leCrLf, 3}, // no adjacent line ends seen
        {"a\r\rb", leCr, 3},
        {"a\n\r\n\rb", leLfCr, 3},
        {"a\r\n\nb", leCrLf, 3}, // two kinds of marks
    };
    for (const Case& c : cases) {
        std::string path = ScratchDir() + "/le.txt";
        WriteBytes(path, c.bytes);
        ScopedDoc doc;
        ASSERT_TRUE(OpenText(doc.Doc, path));
        EXPECT_EQ(DocFileState(doc.Doc).LineEnds, c.style) << c.bytes;
        EXPECT_EQ(doc->ParCount(), c.paragraphs) << c.bytes;
    }
}

TEST(PlainText, SpecialCharactersAndBadBytes)
{
    MessageScript script;
    std::string path = ScratchDir() + "/s.txt";
    // Tab, form feed, no-break space, soft hyphen, 0x10, a control character that is dropped,
    // a bad byte, a character outside the BMP and a NUL that ends the reading.
    WriteBytes(path, std::string("a\tb\x0C" "c\xC2\xA0" "d\xC2\xAD" "e\x10" "f\x01g\xFFh\xF0\x9F\x98\x80i\0tail", 27));
    // The byte FF makes the file fail the UTF-8 test, so UTF-8 has to be chosen here for the other
    // sequences to be read as characters.
    DialogScript dialog(teUtf8);
    ScopedDoc doc;
    ASSERT_TRUE(OpenText(doc.Doc, path));
    // Tab stays 09, form feed becomes 08, the no-break space 0B, the soft hyphen 0F and 0x10
    // becomes 0C. The 01 vanishes, FF turns into a question mark, and "tail" is absent because of
    // the NUL. The closing 02 is the paragraph mark and the bar is added by DocText. The literals
    // are split because a hex escape would swallow a following letter such as b or c.
    std::u16string expected = u"a\x09" u"b\x08" u"c\x0B" u"d\x0F" u"e\x0C" u"fg?h\U0001F600i\x02|";
    EXPECT_EQ(DocText(doc.Doc), expected);
    // Written back: special characters in their plain forms, the emoji as four bytes.
    EXPECT_EQ(SaveToMemory(doc.Doc, teUtf8, leCrLf), std::string("a\tb\x0C" "c\xC2\xA0" "d\xC2\xAD" "e\x10" "fg?h\xF0\x9F\x98\x80i\r\n"));
}

// Builds two paragraphs by hand, so the writer is tested without the reader.
TEST(PlainText, WriterForms)
{
    MessageScript script;
    ScopedDoc doc;
    TPar* p = doc->Par(0);
    // The content and its length are kept separately, so both are emptied before text is appended.
    p->Content.Clear();
    p->Length = 0;
    p->AppendText(u"x");
    p->AppendCode(icSpecial, scNoBreakHyphen);
    p->AppendText(u"y");
    p->AppendCode(icSpecial, scParMark);
    TPar* q = NewParagraph(doc.Doc);
    q->AppendText(u"z");
    q->AppendCode(icSpecial, scParMark);
    doc->Paragraphs->Add(q);
    // The paragraph was added straight to the list, so the size of the main story is set by hand
    // to match.
    doc->StorySize[stMain] = 2;
    // In memory nothing is left out; each line end by the style.
    EXPECT_EQ(SaveToMemory(doc.Doc, teUtf8, leCrLf), "x\x10y\r\nz\r\n");
    // Eight characters of two bytes make 16. The explicit length is needed because the zero bytes
    // would otherwise end the literal, and no byte order mark is written in memory.
    EXPECT_EQ(SaveToMemory(doc.Doc, teUtf16BE, leCrLf), std::string("\0x\0\x10\0y\0\r\0\n\0z\0\r\0\n", 16));
    EXPECT_EQ(SaveToMemory(doc.Doc, teUtf16, leLfCr), std::string("x\0\x10\0y\0\n\0\r\0z\0\n\0\r\0", 16));
    EXPECT_EQ(SaveToMemory(doc.Doc, teCp1251, leLf), "x\x10y\nz\n");
    // To a file: the mark, the final paragraph mark is left out.
    doc->FileName = U(ScratchDir() + "/w.txt");
    // OpenText was not used here, so the file name set just above is what tells the save where to
    // go.
    ASSERT_EQ(SaveText(doc.Doc, teUtf8Bom, leCr), 0);
    EXPECT_EQ(ReadBytes(zrv::platform::Utf16ToUtf8(doc->FileName)), "\xEF\xBB\xBFx\x10y\rz");
}

// Every cell is a paragraph of its own, and the row ends with a paragraph that holds just the row
// end code. The end of "one" is written as a tab, while the end of "two" and the row end together
// give a single line end.
TEST(PlainText, TableRowIsCellsTabAndOneLineEnd)
{
    MessageScript script;
    ScopedDoc doc;
    TPar* a = doc->Par(0);
    a->Content.Clear();
    a->Length = 0;
    a->AppendText(u"one");
    a->AppendCode(icCellEnd, 0);
    TPar* b = NewParagraph(doc.Doc);
    b->AppendText(u"two");
    b->AppendCode(icCellEnd, 0);
    TPar* row = NewParagraph(doc.Doc);
    row->AppendCode(icRowEnd, 0);
    doc->Paragraphs->Add(b);
    doc->Paragraphs->Add(row);
    doc->StorySize[stMain] = 3;
    EXPECT_EQ(SaveToMemory(doc.Doc, teUtf8, leCrLf), "one\ttwo\r\n");
}

TEST(PlainText, BufferBoundary)
{
    // The limit is 65568 bytes, which is 65536 plus 32. A file up to that size is taken in one go
    // and reaches the end at once; one byte more and the first fill stops at 65536.
    for (int64_t size : {65568, 65569, 200000}) {
        SCOPED_TRACE(size);
        std::string bytes(size_t(size), 'x');
        // The pattern repeats every 26 bytes and 65536 is not a multiple of 26, so a buffer that
        // is skipped or read twice shifts the letters and shows up in the comparison.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
        std::string path = ScratchDir() + "/b.txt";
        WriteBytes(path, bytes);
        ScopedDoc doc;
        TDocOpeningOptions o;
        o.FileName = U(path);
        // The loader is driven directly instead of through Open, so the handle, file size and path
        // that it works from are supplied here. ScopedDoc closes the handle.
        doc->FileHandle = ::open(path.c_str(), O_RDONLY);
        TDocLoader loader(doc.Doc, o);
        loader.FileSize = size;
        loader.ReadPath = o.FileName;
        FillInputBuffer(loader);
        EXPECT_EQ(loader.BufEnd - loader.Cur, size <= 65568 ? size : 65536);
        EXPECT_EQ(loader.AtEof, size <= 65568);
        // Refills carry the unread tail and end exactly at the end of the file.
        std::string seen;
        while (true) {
            int64_t avail = loader.BufEnd - loader.Cur;
            // Leaves ten bytes unread before each refill. With 65569 bytes the first round takes
            // 65526, and the remaining 43 must arrive as the ten carried over and the 33 still in
            // the file.
            int64_t take = loader.AtEof ? avail : avail - 10;
            seen.append(reinterpret_cast<const char*>(loader.Cur), size_t(take));
            loader.Cur += take;
            if (loader.AtEof) break;
            FillInputBuffer(loader);
        }
        EXPECT_TRUE(seen == bytes);
    }
}

// One repeated line is 16 bytes in UTF-8, and the whole text comes to about 218 KB, so reading
// needs several fills of the buffer. The mark in front settles the encoding without a dialog.
TEST(PlainText, MultiByteCharactersAcrossRefillsRoundTrip)
{
    MessageScript script;
    std::u16string text;
    while (text.size() < 150000) text += u"\u00e9\u4e2d\U0001F600 line\r\n";
    std::string bytes = Encode(text, teUtf8Bom);
    std::string path = ScratchDir() + "/big.txt";
    WriteBytes(path, bytes);
    ScopedDoc doc;
    ASSERT_TRUE(OpenText(doc.Doc, path));
    ASSERT_EQ(SaveText(doc.Doc, doc->SaveEncoding, DocFileState(doc.Doc).LineEnds), 0);
    EXPECT_TRUE(ReadBytes(path) == bytes);
}

// Opens the same file three times: the first choice is remembered, the second opening reuses it,
// and the third is made to ask again and is cancelled.
TEST(PlainText, RememberedChoiceAndCancel)
{
    MessageScript script;
    std::string path = ScratchDir() + "/r.txt";
    WriteBytes(path, "caf\xE9 au lait");
    DialogScript dialog(teCp1252);
    {
        ScopedDoc doc;
        ASSERT_TRUE(OpenText(doc.Doc, path));
        EXPECT_EQ(doc->SaveEncoding, teCp1252);
        EXPECT_EQ(DocText(doc.Doc), u"caf\u00e9 au lait\x02|");
    }
    {
        ScopedDoc doc;
        ASSERT_TRUE(OpenText(doc.Doc, path));
        EXPECT_EQ(doc->SaveEncoding, teCp1252);
        // The count still stands at one from the first opening.
        EXPECT_EQ(DialogScript::Calls, 1); // reused without asking
    }
    DocIOOptions.AlwaysShowTextConversion = true;
    // The answer is changed in place; a second DialogScript would reset the call count and forget
    // the remembered choice.
    DialogScript::Answer = -2;
    {
        ScopedDoc doc;
        EXPECT_FALSE(OpenText(doc.Doc, path));
        EXPECT_EQ(DialogScript::Calls, 2);
        // Cancelling also forgets the earlier choice of teCp1252.
        EXPECT_EQ(LastTextConversion.Encoding, -1);
        EXPECT_TRUE(MessageScript::Seen.empty()); // no "Error opening document"
        // The flag that keeps the error message quiet must not outlast the cancelled opening, or a
        // later real failure would go unreported.
        EXPECT_FALSE(DocFileState(doc.Doc).SuppressOpenError);
    }
    // The checks since the option was switched on do not leave the test when they fail, so this
    // line is reached and later tests find the option off.
    DocIOOptions.AlwaysShowTextConversion = false;
}

// Every progress and status hook is replaced by one that counts, so a single call from any of them
// shows in the total.
TEST(PlainText, MemorySourceNeverAsksNorTouchesStatusBar)
{
    MessageScript script;
    DialogScript dialog;
    static int statusCalls = 0;
    // A static keeps its value when the test is repeated in the same run, so it is cleared at each
    // start.
    statusCalls = 0;
    const TDocServices savedServices = DocServices;
    DocServices.BeginProgress = [](const std::u16string&, int64_t) { ++statusCalls; };
    DocServices.Progress = [](int64_t) { ++statusCalls; };
    DocServices.EndProgress = [](bool) { ++statusCalls; };
    DocIOHooks.ClearStatusMessage = [] { ++statusCalls; };
    // The byte E9 is not followed by a UTF-8 trail byte. With nobody to ask, it is read as a
    // question mark instead of opening the dialog.
    std::string data = "caf\xE9\r\nline two\r\n";
    ScopedDoc doc;
    TDocOpeningOptions o;
    InitOpeningOptions(o, data.data(), int32_t(data.size()));
    o.Format = dfmtText;
    bool wasShown = ShowFileProgress;
    EXPECT_TRUE(doc.Doc->Open(o));
    EXPECT_EQ(ShowFileProgress, wasShown);
    DocIOHooks = TDocIOHooks();
    DocServices = savedServices;
    EXPECT_EQ(statusCalls, 0);
    EXPECT_EQ(DialogScript::Calls, 0);
    EXPECT_TRUE(MessageScript::Seen.empty());
    // As in a file, the last line end leaves an empty paragraph, whose mark a paste drops
    // as the document's own: the pasted text still ends with a paragraph break.
    EXPECT_EQ(DocText(doc.Doc), u"caf?\x02|line two\x02|\x02|");
    // ParCount in the options follows the paragraph marks that were read: three here, but one for
    // "a\r\nb" below, although that document has two paragraphs.
    EXPECT_EQ(o.ParCount, 3);
    // Without a last line end the last line is the final paragraph.
    ScopedDoc open;
    const std::string unended = "a\r\nb";
    InitOpeningOptions(o, unended.data(), int32_t(unended.size()));
    o.Format = dfmtText;
    EXPECT_TRUE(open.Doc->Open(o));
    EXPECT_EQ(DocText(open.Doc), u"a\x02|b|");
    EXPECT_EQ(o.ParCount, 1);
}

// Reads the same bytes twice, once with the inserting flag set and once without, to show that the
// flag alone decides about the empty last paragraph.
TEST(PlainText, InsertedFileHasNoTrailingEmptyParagraph)
{
    MessageScript script;
    std::string path = ScratchDir() + "/i.txt";
    WriteBytes(path, "a\r\nb\r\n");
    ProgramState().StateFlags |= psInsertingFile;
    ScopedDoc doc;
    TDocOpeningOptions o;
    bool ok = OpenText(doc.Doc, path, &o);
    // Cleared before the result is checked, because a failed ASSERT leaves the test at once and
    // the flag would stay set for later ones.
    ProgramState().StateFlags &= uint16_t(~psInsertingFile);
    ASSERT_TRUE(ok);
    EXPECT_EQ(DocText(doc.Doc), u"a\x02|b\x02|");
    EXPECT_EQ(o.ParCount, 2);
    doc.Doc->CloseFileHandle(); // it holds the file against a second writer
    // Opened normally, the last line end is a paragraph of its own.
    ScopedDoc doc2;
    ASSERT_TRUE(OpenText(doc2.Doc, path, &o));
    EXPECT_EQ(DocText(doc2.Doc), u"a\x02|b\x02|\x02|");
}

TEST(PlainText, AFileThatStopsWithoutALineEndStillEndsWithAParagraphMark)
{
    MessageScript script;
    struct TRtfReaderOn {
        // Members are initialised before the constructor body runs, so this holds the earlier
        // reader when the RTF reader is registered.
        decltype(DocIOHooks.ReadRtf) Saved = DocIOHooks.ReadRtf;
        TRtfReaderOn() { RegisterRtfReader(); }
        ~TRtfReaderOn() { DocIOHooks.ReadRtf = Saved; }
    } rtf;
    const struct {
        const char* Name;
        std::string Bytes;
        std::u16string Opened, Inserted;
    } cases[] = {
        {"t.txt", "a\r\nb", u"a\x02|b\x02|", u"a\x02|b|"},
        {"s.rtf", "{\\rtf1 Start}", u"Start\x02|", u"Start|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = ScratchDir() + "/" + c.Name;
        WriteBytes(path, c.Bytes);
        {
            ScopedDoc doc;
            TDocOpeningOptions o;
            ASSERT_TRUE(OpenText(doc.Doc, path, &o));
            EXPECT_EQ(DocText(doc.Doc), c.Opened);
            // The mark the file lacked is not written back.
            if (c.Bytes[0] != '{') {
                // Only the text case is saved back, since SaveText writes plain text and would not
                // reproduce the RTF source.
                ASSERT_EQ(SaveText(doc.Doc, doc->SaveEncoding, DocFileState(doc.Doc).LineEnds), 0);
                EXPECT_EQ(ReadBytes(path), c.Bytes);
            }
            // Releases the file before the same path is opened again for the insertion.
            doc.Doc->CloseFileHandle();
        }
        // Inserted text joins the paragraph it lands in.
        ProgramState().StateFlags |= psInsertingFile;
        ScopedDoc doc;
        const bool ok = OpenText(doc.Doc, path);
        ProgramState().StateFlags &= uint16_t(~psInsertingFile);
        ASSERT_TRUE(ok);
        EXPECT_EQ(DocText(doc.Doc), c.Inserted);
        doc.Doc->CloseFileHandle();
    }
}

// Thresholds are indexed from teCp1250. Each byte below the threshold must score zero, so for
// teCp1251 the values 0 to 128 are checked and letters of plain ASCII count for nothing there.
TEST(PlainText, ScoreTables)
{
    // Thresholds as specified; letters of both cases score alike; quoted values hold.
    const int thresholds[8] = {65, 129, 65, 162, 65, 224, 193, 65};
    for (int32_t e = teCp1250; e <= teCp1257; ++e) {
        EXPECT_EQ(CodePageScoreThreshold(e), thresholds[e - teCp1250]);
        for (int b = 0; b < thresholds[e - teCp1250]; ++b) EXPECT_EQ(CodePageScore(e, uint8_t(b)), 0) << e << " " << b;
    }
    EXPECT_EQ(CodePageScore(teCp1252, 'A'), 12210);
    EXPECT_EQ(CodePageScore(teCp1252, 'a'), 12210);
    EXPECT_EQ(CodePageScore(teCp1252, 'E'), 19310);
    EXPECT_EQ(CodePageScore(teCp1250, 'A'), 11270);
    EXPECT_EQ(CodePageScore(teCp1251, 0xC0), CodePageScore(teCp1251, 0xE0)); // А and а
    EXPECT_GT(CodePageScore(teCp1251, 0xEE), 0);                             // о
    // The brace comes directly after z, so this checks that scoring stops at the end of the
    // letters.
    EXPECT_EQ(CodePageScore(teCp1252, '{'), 0);
}

TEST(PlainText, PreviewMakesLineEndsUniform)
{
    std::string raw = "a\rb\nc\r\nd\n\re\r\rf\n";
    TTextConvParams p;
    p.Data = raw.data();
    p.DataSize = int32_t(raw.size());
    p.Encoding = teUtf8;
    // Two different marks side by side count as one line end and two equal ones as two: d\n\re
    // gives one break, e\r\rf gives two.
    EXPECT_EQ(TextConversionPreview(p), u"a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf\r\n");
    std::string big(70000, 'x');
    p.Data = big.data();
    p.DataSize = int32_t(big.size());
    // The preview is cut at 64000 characters, so 70000 are not shown in full.
    EXPECT_EQ(TextConversionPreview(p).size(), 64000u);
    // Saving mode shows what a code page keeps.
    std::u16string t = u"\u0416 \u00e9";
    // In this mode the data is UTF-16 and its size is still given in bytes, six for these three
    // characters. The Cyrillic letter has no place in code page 1252 and shows as a question mark.
    p.Mode = 1;
    p.Data = t.data();
    p.DataSize = int32_t(t.size() * 2);
    p.Encoding = teCp1252;
    EXPECT_EQ(TextConversionPreview(p), u"? \u00e9");
}
