// The DOC writer: the structures it writes, checked on the bytes, and what our
// own reader, antiword, LibreOffice and olefile make of the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "bench/BenchDocs.h"
#include "document/DocProps.h"
#include "document/Fragment.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/TabStops.h"
#include "formats/native/DocSaver.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/PostLoad.h"
#include "formats/native/RTFWriter.h"
#include "formats/native/WinWordReader.h"
#include "formats/native/WinWordWriter.h"
#include "platform/CompoundFile.h"
#include "tests/formats/native/ModelText.h"
#include "tests/formats/native/RtfWriteTestUtil.h"
#include "tests/support/DocFixture.h"

using namespace zrv::test;
using namespace zrv::platform;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a little-endian 16-bit value. An offset past the end gives 0 instead of reading outside
// the vector, so a block that is missing or too short shows up as a failed comparison in the test
// and not as a crash.
uint32_t U16(const Bytes& b, size_t at) { return at + 2 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8) : 0; }
// Built from two halves that are bounds-checked separately: when just the low half lies inside the
// vector, the high half counts as 0.
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// A small red PNG, 2 by 3 pixels.
const std::string Png2x3 =
    "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d60000001049444154789c63f8cfc000440c28140044d0"
    "05fba4cfde800000000049454e44ae426082";

// The streams of a written DOC file, with accessors that go through the file information block at
// the start of WordDocument. A pair number picks one offset and length there, and the offset
// points into the table stream. The tests compare raw bytes through it, so a mistake shared by our
// writer and our reader still shows.
struct TDocFile {
    Bytes Word, Table, Data;
    std::vector<std::u16string> Streams;
    bool Ok = false;

    // The offset and length pairs start at byte 154 and take 8 bytes each. Pair 33, the piece
    // table, therefore has its offset at 154 + 264 = 418 and its length at 422.
    uint32_t Fc(int pair) const { return U32(Word, size_t(154 + 8 * pair)); }
    uint32_t Lcb(int pair) const { return U32(Word, size_t(158 + 8 * pair)); }
    // Copies the block that a pair describes. A length of 0, or a block reaching past the table
    // stream, gives an empty vector, from which U16 and U32 then read zeros.
    Bytes TableBlock(int pair) const
    {
        const uint32_t fc = Fc(pair), lcb = Lcb(pair);
        if (lcb == 0 || fc + lcb > Table.size()) return {};
        return Bytes(Table.begin() + fc, Table.begin() + fc + lcb);
    }
    // The block is one type byte, a 4-byte length, the piece's start and end CP (8 bytes), then
    // the piece descriptor, whose file offset follows 2 bytes of flags: byte 15. This position
    // holds for a table with exactly one piece and nothing in front of it.
    uint32_t PieceFc() const
    {
        const Bytes clx = TableBlock(33);
        return U32(clx, 1 + 4 + 8 + 2);
    }
    // The second of the two CPs, at byte 9. With one piece it is the number of characters of all
    // stories together, final mark included.
    uint32_t PieceEndCp() const { return U32(TableBlock(33), 1 + 4 + 4); }
    // Bit 30 of the piece offset marks text stored with one byte per character.
    bool Compressed() const { return (PieceFc() & 0x40000000u) != 0; }
    // The text of all stories.
    std::u16string Text() const
    {
        const uint32_t fc = PieceFc();
        const uint32_t cps = PieceEndCp();
        std::u16string out;
        if (Compressed()) {
            // For 8-bit text the stored offset is twice the real one. 0x40000C00 without its flag
            // is 0xC00, and half of that is byte 0x600. The bytes are widened as they are, without
            // mapping code page 1252 to Unicode.
            const uint32_t at = (fc & ~0x40000000u) / 2;
            for (uint32_t i = 0; i < cps && at + i < Word.size(); ++i) out.push_back(char16_t(Word[at + i]));
        } else {
            for (uint32_t i = 0; i < cps; ++i) out.push_back(char16_t(U16(Word, fc + 2 * i)));
        }
        return out;
    }
    // The runs of the CHPX (pair 12) or PAPX (pair 13) bin table: start FC and grpprl.
    std::vector<std::pair<uint32_t, Bytes>> Runs(bool papx) const
    {
        std::vector<std::pair<uint32_t, Bytes>> out;
        const Bytes bte = TableBlock(papx ? 13 : 12);
        // A bin table of n pages has n + 1 FCs and n page numbers of 4 bytes each, 8n + 4 bytes in
        // all. A 12-byte table thus describes one page.
        const size_t pages = (bte.size() - 4) / 8;
        for (size_t p = 0; p < pages; ++p) {
            // The page numbers come after the n + 1 FCs and count in units of 512 bytes from the
            // start of WordDocument.
            const size_t page = size_t(U32(bte, 4 * (pages + 1) + 4 * p)) * 512;
            if (page + 512 > Word.size()) continue;
            const uint8_t* d = Word.data() + page;
            // The last byte of a 512-byte page holds its number of runs. The page begins with one
            // FC more than that, since the end of the last run is stored too.
            const int n = d[511];
            for (int i = 0; i < n; ++i) {
                const uint32_t fc = uint32_t(d[4 * i] | d[4 * i + 1] << 8 | d[4 * i + 2] << 16) | uint32_t(d[4 * i + 3]) << 24;
                // One entry per run follows the FCs: a single byte for characters, 13 bytes for
                // paragraphs, of which the first is the one wanted. It gives the place of the
                // properties in 2-byte words from the start of the page, hence the doubling.
                const int off = 2 * d[4 * (n + 1) + i * (papx ? 13 : 1)];
                Bytes g;
                if (papx) {
                    int cb = d[off];
                    int at = off + 1;
                    int len = 2 * cb - 1;
                    // A paragraph's size byte counts words and includes itself: 5 means 2 * 5 - 1
                    // = 9 bytes. A size of 0 says that the next byte holds the count, and then 3
                    // means 6 bytes starting one byte later. The bytes copied begin with the
                    // 2-byte style number, so sprms start at index 2.
                    if (cb == 0) len = 2 * d[off + 1], at = off + 2;
                    g.assign(d + at, d + at + len);
                } else if (off) {
                    // Character properties carry a plain byte count in front. A place of 0 means
                    // the run has none, and it is then listed with an empty vector.
                    g.assign(d + off + 1, d + off + 1 + d[off]);
                }
                out.push_back({fc, g});
            }
        }
        return out;
    }
};

// A plain byte search that knows nothing of sprm boundaries, so the patterns given to it should be
// long enough not to turn up inside some operand. An empty pattern is found in any non-empty
// vector; callers with optional patterns have to test for that first.
bool Contains(const Bytes& hay, const Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Ok is set when both WordDocument and 1Table could be read. It stays false if the file does not
// open as a compound file, and the accessors then work on empty streams.
TDocFile ReadDocFile(const std::string& path)
{
    TDocFile f;
    auto cf = CompoundFile::OpenFile(U(path));
    if (!cf) return f;
    f.Streams = cf->StreamPaths();
    f.Ok = cf->ReadStream(cf->Find(u"WordDocument"), f.Word) && cf->ReadStream(cf->Find(u"1Table"), f.Table);
    // A document may have no Data stream, so its absence leaves the vector empty and does not
    // touch Ok.
    if (cf->Find(u"Data") >= 0) cf->ReadStream(cf->Find(u"Data"), f.Data);
    return f;
}

// The lines where two model texts part.
std::string Differences(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string out, l1, l2;
    // Compares line by line without lining the texts up again: after one inserted line, the lines
    // that follow mostly differ as well. The first pair printed is the one to look at, and six
    // pairs are enough to see it.
    for (int shown = 0; shown < 6;) {
        const bool m1 = bool(std::getline(x, l1)), m2 = bool(std::getline(y, l2));
        if (!m1 && !m2) break;
        if (m1 && m2 && l1 == l2) continue;
        out += "- " + (m1 ? l1 : "(end)") + "\n+ " + (m2 ? l2 : "(end)") + "\n";
        ++shown;
    }
    return out;
}

// The model as text, with what DOC keeps coarser (times to the minute) left out. A style sheet
// read from RTF keeps each style's own values, one read from DOC what differs from the base:
// documents that come from RTF compare without it.
std::string Model(TDoc* doc, bool withStyles)
{
    UpdateSectionRanges(*doc);
    std::string m = ModelText(doc);
    const size_t at = m.find(" created=");
    // Cuts from the space before the key up to the space after its value, so the neighbouring
    // fields stay separated by one space.
    if (at != std::string::npos) m.erase(at, m.find(' ', at + 1) - at);
    if (!withStyles) {
        const size_t from = m.find("styles:\n");
        const size_t to = m.find("\nP", from);
        // Removes the style block up to and including the line break before the first line that
        // starts with P. If either end is not found, the text stays whole.
        if (from != std::string::npos && to != std::string::npos) m.erase(from, to + 1 - from);
    }
    // A header or footer story that holds only its paragraph mark is not written: it is as none.
    static const std::regex emptyStory(R"(  hf\d M\d+\{kind5\}\n  H s3 \{[^}]*\} <M\d+(\[[^\]]*\])*\[sc2\]M\d+>\n)");
    // This has to happen before the renumbering below. A marker in a dropped story would otherwise
    // use up a number on one side of the comparison and shift all the markers after it.
    m = std::regex_replace(m, emptyStory, "");
    // Markers numbered again in the order they appear.
    std::map<std::string, int> numbers;
    std::string out;
    static const std::regex marker(R"(M(\d+))");
    auto it = std::sregex_iterator(m.begin(), m.end(), marker);
    size_t last = 0;
    for (; it != std::sregex_iterator(); ++it) {
        out.append(m, last, size_t(it->position()) - last);
        // The next number is the size of the map before insertion, and a marker seen before keeps
        // its first number. "M7 M3 M7" becomes "M0 M1 M0", so two documents match when their
        // markers are used in the same pattern, whatever their handles are.
        auto [entry, added] = numbers.emplace(it->str(), int(numbers.size()));
        out += "M" + std::to_string(entry->second);
        last = size_t(it->position() + it->length());
    }
    out.append(m, last, std::string::npos);
    return out;
}

// Leave withStyles off when the expected document came from RTF and set it when both came from
// DOC; Model tells why. A mismatch prints the differing lines in place of the two full dumps.
void ExpectSameModel(TDoc* expected, TDoc* actual, bool withStyles = false)
{
    const std::string a = Model(expected, withStyles), b = Model(actual, withStyles);
    EXPECT_TRUE(a == b) << Differences(a, b);
}

// The text of a WordprocessingML part: paragraphs on lines, tabs as spaces, tags left out.
std::string XmlText(const std::string& xml)
{
    std::string out;
    for (size_t i = 0; i < xml.size();) {
        if (xml[i] != '<') {
            out.push_back(xml[i++]);
            continue;
        }
        const size_t end = xml.find('>', i);
        // An unclosed tag ends the text here, and what was gathered so far is returned.
        if (end == std::string::npos) break;
        const std::string tag = xml.substr(i, end + 1 - i);
        if (tag == "</w:p>") out.push_back('\n');
        else if (tag.rfind("<w:tab", 0) == 0 || tag.rfind("<w:br", 0) == 0) out.push_back(' ');
        // Tags other than the ones tested above vanish without a space, so a word split over
        // several runs comes out whole. The prefix test also catches tags such as w:tabs; the
        // extra space does no harm because Words splits on spaces anyway.
        i = end + 1;
    }
    for (const auto& [entity, ch] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                                     {"&quot;", "\""}, {"&apos;", "'"}})
        for (size_t at; (at = out.find(entity)) != std::string::npos;) out.replace(at, entity.size(), ch);
    return out;
}

// Asks the shell, which answers with exit status 0 when the name can be run. Tests use it to skip
// themselves on machines without the program.
bool HaveProgram(const char* name)
{
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Returns what the command prints on its standard output. The exit status is not reported, so a
// caller has to judge success from the text; an empty string can mean that the command could not
// be started or that it printed nothing.
std::string RunCommand(const std::string& cmd)
{
    std::string out;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

// Words of a text for comparing what programs show: a byte-order mark, no-break spaces, soft
// and non-breaking hyphens separate words; numbers are left out (fields such as dates are
// computed again); a note mark that follows a word is a word of its own.
std::vector<std::string> Words(std::string text)
{
    for (const char* sep : {"\xEF\xBB\xBF", "\xC2\xA0", "\xC2\xAD", "\xE2\x80\x91"})
        for (size_t at; (at = text.find(sep)) != std::string::npos;) text.replace(at, std::strlen(sep), " ");
    std::vector<std::string> words;
    std::string cur;
    // Ends the current word. A word made up of digits alone is dropped, and an empty one is
    // ignored, so runs of separators add nothing.
    auto flush = [&] {
        if (!cur.empty() && !std::all_of(cur.begin(), cur.end(), [](char c) { return c >= '0' && c <= '9'; }))
            words.push_back(cur);
        cur.clear();
    };
    for (unsigned char c : text) {
        // Bytes from 0x80 up count as letters, which keeps the UTF-8 sequences of accented
        // characters inside their word. The loop variable is unsigned because isalnum and isdigit
        // are undefined for negative values.
        if (std::isalnum(c) || c >= 0x80) {
            // A change between digits and other characters also ends a word. "text12" gives "text"
            // and "12", and the number is then dropped, so a note mark glued to a word does not
            // spoil the match.
            if (!cur.empty() && bool(std::isdigit(c)) != bool(std::isdigit(uint8_t(cur.back())))) flush();
            cur.push_back(char(c));
        } else {
            flush();
        }
    }
    flush();
    return words;
}

// Counts words as a multiset: a word expected twice and found once is listed once. Looking up an
// unknown word creates it with count 0, which makes it missing.
std::string MissingWords(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    std::map<std::string, int> have;
    for (const auto& w : actual) ++have[w];
    std::string out;
    for (const auto& w : expected)
        if (have[w]-- <= 0) out += w + " ";
    return out;
}

// The share of expected words that were found, each occurrence in the actual text being used up
// once. Extra words do not lower it, so headers or notes that a program prints along with the body
// are tolerated. 19 of 20 words give 0.95, which just meets the limit used below. Nothing expected
// counts as 1.
double WordRecall(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    std::map<std::string, int> have;
    for (const auto& w : actual) ++have[w];
    int found = 0;
    for (const auto& w : expected)
        if (have[w]-- > 0) ++found;
    return expected.empty() ? 1.0 : double(found) / double(expected.size());
}

// Sets up the formats for each test and keeps the scratch directory. The usual path is SaveRtf or
// Save, which write a file and return its streams for byte checks, then OpenDoc on the same name
// to see what our reader makes of it.
class DocWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The style manager maps "heading 1" to its built-in number; a case
        // before this one may have stopped the formats.
        Saved = DocIOHooks;
        StartNativeFormats();
        InstallPostLoadFixUps();
        RegisterDocReader();
        RegisterDocWriter();
    }
    // Brings back the hooks as they were before SetUp, which also undoes a writer that a test has
    // put in their place.
    void TearDown() override { DocIOHooks = Saved; }
    TDocIOHooks Saved;

    std::string Path(const std::string& name) { return Dir + "/" + name; }

    // Saves the main text (or a range) as DOC and reads the streams back.
    TDocFile Save(TDoc* doc, const std::string& name, const TDocRange* range = nullptr, uint8_t flags = 0)
    {
        // The options carry no path, so the target is given through the document's FileName. That
        // changes the document: a later save without a new name would go to the scratch file.
        const std::string path = Path(name);
        doc->FileName = U(path);
        TDocSavingOptions o;
        o.Format = dfmtDoc;
        o.Flags = flags;
        if (range) o.Range = *range;
        else GetMainTextRange(doc, o.Range);
        EXPECT_EQ(doc->SaveToFile(o), 0);
        // The document lets go of the file before ReadDocFile opens the same path.
        doc->CloseFileHandle();
        return ReadDocFile(path);
    }
    TDocFile SaveRtf(const std::string& rtf, const std::string& name, ScopedDoc& doc)
    {
        // A failure is only recorded here, since the fatal ASSERT macros cannot be used in a
        // function that returns a value. The RTF source goes into the message.
        EXPECT_TRUE(OpenRtfText(doc.Doc, rtf)) << rtf;
        return Save(doc.Doc, name);
    }
    // Reads a copy of the file through our reader. The result has to be checked by the caller, as
    // a failed open leaves nothing worth comparing.
    bool OpenDoc(ScopedDoc& doc, const std::string& path)
    {
        TDocOpeningOptions o;
        o.FileName = U(OpenableCopy(path));
        o.Format = dfmtDoc;
        DocFileState(doc.Doc).FailOnWrongFormat = true;
        return doc->Open(o);
    }

    DocumentUnits Units;
    MessageScript Script;
    const std::string Dir = ScratchDir();
};

// ---- text and pieces ---------------------------------------------------------------------------

TEST_F(DocWriterTest, TextModeIsChosenOverTheWholeDocument)
{
    // One piece holds all the stories, so there is one storage mode for the file. A single
    // character that code page 1252 lacks, be it in an instruction or a footnote, turns the whole
    // text to 16 bits. U+20AC and U+2122 have 1252 bytes and stay 8-bit; U+0080 does not, because
    // byte 0x80 stands for the euro sign there.
    const struct {
        const char* Name;
        std::string Rtf;
        bool Compressed;
    } Cases[] = {
        {"ascii and e acute", "{\\rtf1 Caf\\u233? au lait\\par}", true},
        {"euro and trade mark from 1252", "{\\rtf1 5 \\u8364? \\u8482?\\par}", true},
        {"one U+0416 in the text", "{\\rtf1 abc \\u1046? def\\par}", false},
        {"U+0416 in a field instruction", "{\\rtf1 {\\field{\\*\\fldinst PAGE \\u1046?}{\\fldrslt 1}}\\par}", false},
        {"a C1 control 1252 lacks in an instruction", "{\\rtf1 {\\field{\\*\\fldinst PAGE \\u128?}{\\fldrslt 1}}\\par}",
         false},
        {"U+0416 in a footnote", "{\\rtf1 a{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} \\u1046?}}\\par}", false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        ScopedDoc doc;
        const TDocFile f = SaveRtf(c.Rtf, "mode.doc", doc);
        ASSERT_TRUE(f.Ok);
        EXPECT_EQ(f.Compressed(), c.Compressed);
        // In both modes the text starts at byte 0x600, after three 512-byte blocks. The 8-bit form
        // stores twice that, 0xC00, together with the flag in bit 30.
        EXPECT_EQ(f.PieceFc(), c.Compressed ? 0x40000C00u : 0x600u);
        ScopedDoc back;
        ASSERT_TRUE(OpenDoc(back, Path("mode.doc")));
        EXPECT_EQ(DocText(back.Doc).substr(0, 10), DocText(doc.Doc).substr(0, 10));
    }
}

TEST_F(DocWriterTest, AstralCharacterComesBackWhole)
{
    ScopedDoc doc;
    // RTF writes 16-bit units as signed numbers: -10179 is 0xD83D and -8704 is 0xDE00, the
    // surrogate pair of U+1F600. The comparison takes four units, since the pair counts as two
    // between "a" and "b".
    const TDocFile f = SaveRtf("{\\rtf1 a\\u-10179?\\u-8704?b\\par}", "astral.doc", doc);
    EXPECT_FALSE(f.Compressed());
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("astral.doc")));
    EXPECT_EQ(DocText(back.Doc).substr(0, 4), std::u16string(u"a\U0001F600b"));
}

TEST_F(DocWriterTest, StoriesAndTheirFinalParagraphMarks)
{
    {
        SCOPED_TRACE("no notes or headers: no final mark");
        ScopedDoc doc;
        const TDocFile f = SaveRtf("{\\rtf1 one\\par two\\par}", "plain.doc", doc);
        // Byte 76 holds the length of the main text. "one", "two" and their two marks make 8.
        EXPECT_EQ(U32(f.Word, 76), 8u);
        EXPECT_EQ(f.PieceEndCp(), 8u);
        EXPECT_EQ(f.Text(), u"one\rtwo\r");
        // The lengths of the footnote, header and endnote stories. With all of them 0 the piece
        // ends with the main text, and no extra mark may follow.
        EXPECT_EQ(U32(f.Word, 80) + U32(f.Word, 84) + U32(f.Word, 96), 0u);
    }
    {
        SCOPED_TRACE("a footnote adds its story and the final mark");
        ScopedDoc doc;
        const TDocFile f = SaveRtf("{\\rtf1 a{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} note}}\\par}", "note.doc", doc);
        const uint32_t ccpText = U32(f.Word, 76), ccpFtn = U32(f.Word, 80), ccpHdd = U32(f.Word, 84);
        EXPECT_GT(ccpFtn, 0u);
        // The extra 1 is the paragraph mark after the last story, which belongs to none of the
        // story lengths.
        EXPECT_EQ(f.PieceEndCp(), ccpText + ccpFtn + ccpHdd + U32(f.Word, 96) + 1);
        EXPECT_EQ(f.Text().back(), u'\r');
        EXPECT_NE(f.Text().find(u"note"), std::u16string::npos);
        const Bytes ref = f.TableBlock(2);
        EXPECT_EQ(U32(ref, 0), 1u);   // the reference follows "a"
    }
}

TEST_F(DocWriterTest, RangesGetTheirParagraphMarks)
{
    {
        SCOPED_TRACE("a selection ending inside a paragraph");
        ScopedDoc doc;
        ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1 abcdef\\par}"));
        TDocRange r;
        // The range stops after three characters of "abcdef", before the paragraph's own mark, so
        // the writer has to supply the closing mark itself.
        SetDocRange(0, 0, 0, 3, r);
        const TDocFile f = Save(doc.Doc, "part.doc", &r);
        EXPECT_EQ(f.Text(), u"abc\r");
    }
    {
        SCOPED_TRACE("a last paragraph ending in a section break");
        ScopedDoc doc;
        ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1 one\\sect two\\par}"));
        TDocRange r;
        // Length takes in the closing character, so the range ends just behind the section break.
        // As nothing follows it, the break is written as an ordinary paragraph mark, while the
        // next case shows it kept as a form feed between two sections.
        SetDocRange(0, 0, 0, doc->Par(0)->Length, r);
        const TDocFile f = Save(doc.Doc, "sect.doc", &r);
        EXPECT_EQ(f.Text(), u"one\r");
    }
    {
        SCOPED_TRACE("a section break inside the range");
        ScopedDoc doc;
        const TDocFile f = SaveRtf("{\\rtf1 one\\sect two\\par}", "sect2.doc", doc);
        EXPECT_EQ(f.Text(), u"one\ftwo\r");
        const Bytes sed = f.TableBlock(6);
        // Two sections need three CPs of 4 bytes and two descriptors of 12 bytes.
        ASSERT_EQ(sed.size(), 3 * 4 + 2 * 12u);
        // The second section starts at CP 4, after "one" and its break.
        EXPECT_EQ(U32(sed, 4), 4u);
    }
}

// ---- styles and properties ------------------------------------------------------------------

const char* const StyleSheetRtf =
    "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}{\\s2\\i Mine;}}"
    "\\pard\\s1 Title\\par\\pard\\s2 Body\\par}";

// The istd and name of each style of the sheet.
std::map<int, std::u16string> StyleNames(const TDocFile& f, uint32_t& cstd)
{
    std::map<int, std::u16string> out;
    // The sheet opens with the size of its header, and the header's first word is the number of
    // style slots. The styles start behind the header, at 2 + cb.
    const Bytes s = f.TableBlock(1);
    const uint32_t cb = U16(s, 0);
    cstd = U16(s, 2);
    size_t at = 2 + cb;
    for (uint32_t istd = 0; istd < cstd && at + 2 <= s.size(); ++istd) {
        // Styles begin on even offsets, so a style of odd length is followed by one padding byte
        // that its size does not include.
        if (at & 1) ++at;
        const uint32_t size = U16(s, at);
        // A size of 0 is an empty slot. It keeps its number but gets no entry in the result, so
        // asking for its name yields an empty string.
        if (size) {
            // The name stands after the 2-byte size and 10 fixed bytes, as a 16-bit character
            // count followed by 16-bit characters.
            const size_t name = at + 2 + 10;
            std::u16string n;
            for (uint32_t k = 0; k < U16(s, name); ++k) n.push_back(char16_t(U16(s, name + 2 + 2 * k)));
            out[int(istd)] = n;
        }
        at += 2 + size;
    }
    return out;
}

TEST_F(DocWriterTest, StyleNumbersAndTemporaryStyles)
{
    ScopedDoc doc;
    const TDocFile f = SaveRtf(StyleSheetRtf, "styles.doc", doc);
    uint32_t cstd = 0;
    auto names = StyleNames(f, cstd);
    // Slots 0 to 14 are kept for built-in styles, so the first style of the user gets 15 and the
    // count is 16. "Mine" had number 2 in the RTF: paragraphs must refer to the new number, which
    // the comparison of the models at the end confirms.
    EXPECT_EQ(cstd, 16u);
    EXPECT_EQ(names[0], u"Normal");
    EXPECT_EQ(names[1], u"Heading 1");
    EXPECT_EQ(names[15], u"Mine");
    // The RTF defines just three styles, yet the file has these as well, at their fixed built-in
    // places.
    EXPECT_EQ(names[10], u"Default Paragraph Font");
    EXPECT_EQ(names[11], u"Footnote Reference");
    EXPECT_EQ(names[12], u"Endnote Reference");
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("styles.doc")));
    ExpectSameModel(doc.Doc, back.Doc);
}

TEST_F(DocWriterTest, ParagraphAndCharacterProperties)
{
    // Expected bytes are sprm codes, low byte first, with their operands. 720 is 0x02D0 and stands
    // in both the old and the new indent sprm. A border of 15 twips is 6 eighths of a point, with
    // 1 for a single line, 6 for red and 1 for the spacing. 800 twips would be 40 points, but the
    // field ends at 31, or 0x1F.
    const struct {
        const char* Name;
        std::string Rtf;
        bool Papx;
        Bytes Expected;
        Bytes Absent;
    } Cases[] = {
        {"left indent 720", "{\\rtf1\\pard\\li720 x\\par}", true, {0x00, 0x00, 0x0F, 0x84, 0xD0, 0x02, 0x5E, 0x84, 0xD0, 0x02}, {}},
        {"red border 0.75 pt with 1 pt spacing",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard\\brdrt\\brdrs\\brdrw15\\brsp20\\brdrcf1 x\\par}", true,
         {0x24, 0x64, 0x06, 0x01, 0x06, 0x01}, {0x4E, 0xC6}},
        {"bold run", "{\\rtf1 a{\\b b}c\\par}", false, {0x35, 0x08, 0x01}, {}},
        {"border spacing above 31 pt is clamped", "{\\rtf1\\pard\\brdrt\\brdrs\\brdrw15\\brsp800 x\\par}", true,
         {0x24, 0x64, 0x06, 0x01, 0x00, 0x1F}, {}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        ScopedDoc doc;
        const TDocFile f = SaveRtf(c.Rtf, "props.doc", doc);
        bool found = false, absent = true;
        // The wanted bytes may stand in any one run, whereas the unwanted ones must be missing
        // from all of them. For the red border this means that the palette colour is enough and
        // the newer border sprm stays out.
        for (const auto& [fc, g] : f.Runs(c.Papx)) {
            if (Contains(g, c.Expected)) found = true;
            if (!c.Absent.empty() && Contains(g, c.Absent)) absent = false;
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(absent);
    }
}

TEST_F(DocWriterTest, LongPropertiesMoveToTheDataStreamAndAreShared)
{
    // Two rows of 30 shaded cells: each row end's PAPX passes 480 bytes.
    std::string row = "\\trowd";
    // Thirty cells, each 300 twips wide and shaded with colour 1. The shading is what makes the
    // row properties long.
    for (int c = 1; c <= 30; ++c) row += "\\clcbpat1\\cellx" + std::to_string(300 * c);
    std::string cells;
    for (int c = 0; c < 30; ++c) cells += "\\intbl x\\cell";
    const std::string rtf = "{\\rtf1{\\colortbl;\\red0\\green128\\blue128;}" + row + cells + "\\row" + row + cells + "\\row\\pard end\\par}";
    ScopedDoc doc;
    const TDocFile f = SaveRtf(rtf, "huge.doc", doc);
    std::vector<uint32_t> offsets;
    for (const auto& [fc, g] : f.Runs(true))
        if (g.size() == 8 && U16(g, 2) == 0x6646) offsets.push_back(U32(g, 4));
    // The loop above looks for a PAPX that is nothing but a reference: 2 bytes of style number,
    // the sprm 0x6646 and a 4-byte offset into the Data stream, 8 bytes together. There is one for
    // each of the two row ends.
    ASSERT_EQ(offsets.size(), 2u);
    // Both rows have the same properties, so these are stored once and the two references carry
    // one offset.
    EXPECT_EQ(offsets[0], offsets[1]);
    ASSERT_GT(f.Data.size(), offsets[0] + 2);
    // At that offset stands a 16-bit length and then the property bytes themselves.
    const uint32_t n = U16(f.Data, offsets[0]);
    EXPECT_GT(n, 480u);
    const Bytes body(f.Data.begin() + offsets[0] + 2, f.Data.begin() + offsets[0] + 2 + n);
    // The cell shading of 30 cells: 22 in the first sprm, 8 in the second.
    EXPECT_TRUE(Contains(body, {0x12, 0xD6, 220}));
    // A cell's shading takes 10 bytes, so 22 cells fill 220 bytes in the first sprm and the other
    // 8 take 80 here. One sprm could not hold all 30, as its size byte ends at 255.
    EXPECT_TRUE(Contains(body, {0x16, 0xD6, 80}));
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("huge.doc")));
    ExpectSameModel(doc.Doc, back.Doc);
}

// ---- fields, bookmarks, lists, sections ---------------------------------------------------------

TEST_F(DocWriterTest, FieldsAndBookmarks)
{
    ScopedDoc doc;
    const TDocFile f = SaveRtf(
        "{\\rtf1 a{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}b{\\field{\\*\\fldinst XE \"entry\"}{\\fldrslt }}"
        "{\\*\\bkmkstart shown}c{\\*\\bkmkend shown}\\par}",
        "fields.doc", doc);
    const Bytes plc = f.TableBlock(16);
    // Three CPs, the story end, three FLDs.
    ASSERT_EQ(plc.size(), 4u * 4 + 3 * 2);
    // The descriptors follow the four CPs, 2 bytes each. PAGE is type 33 and gives a begin, a
    // separator and an end entry. The XE field gets no entries in this table, which is why there
    // are three and not six.
    const Bytes flds(plc.begin() + 16, plc.end());
    EXPECT_EQ(flds, (Bytes{0x13, 33, 0x94, 0xFF, 0x95, 0x80}));
    // The XE instruction is hidden.
    bool hidden = false;
    for (const auto& [fc, g] : f.Runs(false))
        if (Contains(g, {0x02, 0x08, 0x01})) hidden = true;
    EXPECT_TRUE(hidden);
    const Bytes names = f.TableBlock(21);
    // A string table has a marker word, then the count at byte 2, then a word for extra data. The
    // first string's length is at byte 6 and its characters start at byte 8; other tests read
    // names from there.
    EXPECT_EQ(U16(names, 2), 1u);
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("fields.doc")));
    ExpectSameModel(doc.Doc, back.Doc);
}

TEST_F(DocWriterTest, DocumentPropertiesComeBack)
{
    ScopedDoc doc;
    // The title has an accented letter, so this also checks the text encoding of the property
    // streams.
    ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1{\\info{\\title T\\u233?}{\\author A}{\\*\\manager M}{\\*\\company C}"
                                     "{\\*\\category K}} x\\par}"));
    Save(doc.Doc, "props.doc");
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("props.doc")));
    const TDocProps& p = DocPropsOf(*back.Doc);
    // The author is held by the document itself, the other values by its property record, so both
    // places are checked.
    EXPECT_EQ(p.Title, u"T\u00e9");
    EXPECT_EQ(back->Author, u"A");
    EXPECT_EQ(p.Manager, u"M");
    EXPECT_EQ(p.Company, u"C");
    EXPECT_EQ(p.Category, u"K");
}

TEST_F(DocWriterTest, HiddenBookmarksAreLeftOutAndTheCaretIsKept)
{
    ScopedDoc doc;
    ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1 p0\\par p1\\par p2\\par {\\*\\bkmkstart _Hidden}p3 text{\\*\\bkmkend _Hidden}\\par}"));
    // The flag is set by hand on the bookmark markers after loading, so the test does not depend
    // on how the RTF reader treats the name.
    for (int i = 0; i < doc->Markers->Count(); ++i)
        if (doc->Markers.At(i)->Kind == mkBookmark) doc->Markers.At(i)->Flags |= mfHiddenBookmark;
    // The caret goes to paragraph 3, character 5. The writer records it as a bookmark whose name
    // carries both numbers.
    doc->Selections[0]->SetSingleRange(3, 5, 3, 5);
    const TDocFile f = Save(doc.Doc, "caret.doc");
    const Bytes names = f.TableBlock(21);
    // Of the two candidates, the hidden bookmark and the caret, one name may be left, and it has
    // to be the caret's.
    ASSERT_EQ(U16(names, 2), 1u);
    std::u16string name;
    for (uint32_t k = 0; k < U16(names, 6); ++k) name.push_back(char16_t(U16(names, 8 + 2 * k)));
    EXPECT_EQ(name, u"_CursorPos_3_5");
}

TEST_F(DocWriterTest, ListsSectionsAndFonts)
{
    ScopedDoc doc;
    std::string longName(80, 'F');
    const TDocFile f = SaveRtf(
        "{\\rtf1{\\fonttbl{\\f0 Times New Roman;}{\\f1 " + longName + ";}}"
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}"
        "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226?;}{\\levelnumbers;}\\fi-360\\li720}\\listid2}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
        "\\paperw15840\\paperh12240\\lndscpsxn "
        "\\pard\\ls1 one\\par\\pard\\ls2 two\\par\\pard{\\f1 long}\\par}",
        "lists.doc", doc);
    const Bytes lst = f.TableBlock(73);
    ASSERT_EQ(U16(lst, 0), 2u);
    // The list ids 1 and 2 of the RTF are not kept: the lists get new ids counting up from 65536.
    // The table starts with a 16-bit count, and each list entry takes 28 bytes with its id first,
    // so the second id is at 2 + 28.
    EXPECT_EQ(U32(lst, 2), 65536u);
    EXPECT_EQ(U32(lst, 2 + 28), 65537u);
    EXPECT_EQ(U32(f.TableBlock(74), 0), 2u);
    const Bytes sed = f.TableBlock(6);
    // With one section there are two CPs, 8 bytes, and the descriptor has 2 bytes in front of the
    // offset. That offset points into WordDocument and not into the table stream; a 16-bit length
    // stands there before the sprms.
    const uint32_t sepx = U32(sed, 8 + 2);
    const uint32_t n = U16(f.Word, sepx);
    const Bytes g(f.Word.begin() + sepx + 2, f.Word.begin() + sepx + 2 + n);
    // Orientation 2 is landscape. The next check is the page width: 0x3DE0 is 15840 twips.
    EXPECT_TRUE(Contains(g, {0x1D, 0x30, 0x02}));
    EXPECT_TRUE(Contains(g, {0x1F, 0xB0, 0xE0, 0x3D}));
    // Font names longer than 64 characters are cut.
    const Bytes ffn = f.TableBlock(15);
    // The first font entry comes after a 2-byte count and a 2-byte extra size.
    size_t at = 4;
    for (uint32_t i = 0; i < U16(ffn, 0); ++i) {
        // An entry's length byte does not count itself. What it counts is 39 fixed bytes, the name
        // in 16-bit characters and a closing zero: with 64 characters, 39 + 128 + 2 = 169, the
        // limit given here.
        EXPECT_LE(ffn[at], 41u + 2 * 64);
        at += ffn[at] + 1;
    }
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("lists.doc")));
    ExpectSameModel(doc.Doc, back.Doc);
}

TEST_F(DocWriterTest, PictureBulletsTravelInTheirBookmark)
{
    ScopedDoc doc;
    const TDocFile f = SaveRtf(
        "{\\rtf1{\\*\\listtable{\\*\\listpicture{\\shppict{\\pict\\pngblip\\picwgoal240\\pichgoal360 " + Png2x3 +
            "}}}{\\list{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\u8226?;}{\\levelnumbers;}\\fi-360\\li720}"
            "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
            "\\pard\\ls1 one\\par\\pard\\ls1 two\\par}",
        "bullets.doc", doc);
    ASSERT_EQ(doc->Lists->Count(), 1);
    // A handle of 0 would mean that the RTF reader took no picture, and the checks on the file
    // would then say nothing about the writer.
    ASSERT_NE(doc->Lists.At(0)->Levels[0].PictureBullet, 0);
    // The level points at picture 0 of the bookmark, which holds the hidden picture.
    const Bytes lst = f.TableBlock(73);
    // Two sprms with their operands: the index of the picture, 0, and a flag word of 1 that turns
    // the picture bullet on.
    EXPECT_TRUE(Contains(lst, {0x87, 0x68, 0, 0, 0, 0, 0x88, 0x48, 1, 0}));
    const Bytes names = f.TableBlock(21);
    ASSERT_EQ(U16(names, 2), 1u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(names.data() + 8), U16(names, 6)), u"_PictureBullets");
    const Bytes bkf = f.TableBlock(22), bkl = f.TableBlock(23);
    EXPECT_EQ(U32(bkl, 0) - U32(bkf, 0), 1u);
    // The picture character is slipped in before the last paragraph mark, and the bookmark covers
    // just that one character. It is extra text that the document does not have, so the reader has
    // to take it out again; the comparison of the two texts below depends on that.
    EXPECT_EQ(f.Text().substr(0, 9), std::u16string(u"one\rtwo\x01\r"));
    bool hiddenPicture = false;
    for (const auto& [fc, g] : f.Runs(false))
        if (Contains(g, {0x55, 0x08, 0x01}) && Contains(g, {0x3C, 0x08, 0x01}) && Contains(g, {0x03, 0x6A})) hiddenPicture = true;
    EXPECT_TRUE(hiddenPicture);
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("bullets.doc")));
    EXPECT_EQ(DocText(back.Doc), DocText(doc.Doc));
    ASSERT_EQ(back->Lists->Count(), 1);
    const TShape* bullet = ShapeOfHandle(back->Lists.At(0)->Levels[0].PictureBullet);
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(bullet->Flags & shPictureBullet);
    ASSERT_TRUE(bullet->Props);
    // The shown size is the natural size times the scale in percent. The goal was 240 by 360
    // twips; 3 twips are allowed for rounding on the way through the file.
    EXPECT_NEAR(bullet->Props->NaturalWidth * bullet->Props->ScaleX / 100, 240, 3);
    EXPECT_NEAR(bullet->Props->NaturalHeight * bullet->Props->ScaleY / 100, 360, 3);
}

// The row-end TAP of a written range: cell count and edges.
std::vector<int> RowEdges(const TDocFile& f)
{
    // Takes the first table definition found and returns its cell edges, one more than there are
    // cells. The scan starts at 2 to pass over the style number. After the 2-byte sprm and a
    // 2-byte size come the cell count and then signed 16-bit edges. Without a table the result is
    // empty.
    for (const auto& [fc, g] : f.Runs(true))
        for (size_t i = 2; i + 5 <= g.size(); ++i)
            if (g[i] == 0x08 && g[i + 1] == 0xD6) {
                const int n = g[i + 4];
                std::vector<int> edges;
                for (int k = 0; k <= n; ++k) edges.push_back(int(int16_t(U16(g, i + 5 + 2 * size_t(k)))));
                return edges;
            }
    return {};
}

TEST_F(DocWriterTest, ASelectionInATableWritesTheCellsItCovers)
{
    // One row of three cells, each 1000 twips wide, in a table with a preferred width. The model
    // has five paragraphs: a, b, c, the row end and the text after the table.
    const std::string rtf = "{\\rtf1\\trowd\\trftsWidth2\\trwWidth5000\\cellx1000\\cellx2000\\cellx3000"
                            "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\pard after\\par}";
    // A cell ends in mark 7 and so does the row, so a selection stopping at a cell gets a row end
    // of its own and a paragraph after it, as in "b", 7, 7, return. A range that takes in the row
    // end needs neither. Edges start again from 0: the cell from 1000 to 2000 alone gives 0 and
    // 1000.
    const struct {
        const char* Name;
        int FirstPar, LastPar;
        std::u16string Text;
        std::vector<int> Edges;
    } Cases[] = {
        {"the second cell alone, shifted left", 1, 1, u"b\x07\x07\r", {0, 1000}},
        {"the first two cells, closed as a row", 0, 1, u"a\x07" u"b\x07\x07\r", {0, 1000, 2000}},
        {"the last two cells up to the row end", 1, 3, u"b\x07" u"c\x07\x07", {0, 1000, 2000}},
        {"the whole table", 0, 4, u"a\x07" u"b\x07" u"c\x07\x07" u"after\r", {0, 1000, 2000, 3000}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        ScopedDoc doc;
        ASSERT_TRUE(OpenRtfText(doc.Doc, rtf));
        ASSERT_EQ(doc->ParCount(), 5);
        TDocRange r;
        SetDocRange(c.FirstPar, 0, c.LastPar, doc->Par(c.LastPar)->Length, r);
        const TDocFile f = Save(doc.Doc, "cells.doc", &r);
        EXPECT_EQ(f.Text(), c.Text);
        EXPECT_EQ(RowEdges(f), c.Edges);
        // The preferred width only with the whole row.
        bool width = false;
        for (const auto& [fc, g] : f.Runs(true)) width = width || Contains(g, {0x14, 0xF6, 0x02});
        // Four edges mean all three cells are there. For a part of the row the table's preferred
        // width would no longer fit, so it must be missing.
        EXPECT_EQ(width, c.Edges.size() == 4);
        ScopedDoc back;
        ASSERT_TRUE(OpenDoc(back, Path("cells.doc")));
        TTableRow* row = GetRowData(*back.Doc, 0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->CellCount, int(c.Edges.size()) - 1);
        EXPECT_EQ(row->Cells[row->CellCount - 1].RightEdge, c.Edges.back());
    }
    ScopedDoc doc;
    ASSERT_TRUE(OpenRtfText(doc.Doc, rtf));
    TDocRange r;
    // Ends after the second cell, as in the second case above. With sfNoRowClose the same range
    // gets neither the row end nor the paragraph after it.
    SetDocRange(0, 0, 1, doc->Par(1)->Length, r);
    {
        SCOPED_TRACE("the caller keeps the row open");
        EXPECT_EQ(Save(doc.Doc, "open.doc", &r, sfNoRowClose).Text(), u"a\x07" u"b\x07");
    }
    {
        SCOPED_TRACE("a clip-library copy of whole paragraphs gets the final mark");
        const auto saved = RtfWriterHooks.ClipLibraryCopyRunning;
        // The hook is global and TearDown does not restore it, so it is put back by hand at the
        // end of the block.
        RtfWriterHooks.ClipLibraryCopyRunning = [] { return true; };
        SetDocRange(4, 0, 4, doc->Par(4)->Length, r);
        EXPECT_EQ(Save(doc.Doc, "clip.doc", &r).Text(), u"after\r\r");
        // Three characters of "after" and no paragraph end: the usual closing mark is added, but
        // not the second one that whole paragraphs get in a clip-library copy.
        SetDocRange(4, 0, 4, 3, r);
        EXPECT_EQ(Save(doc.Doc, "clip2.doc", &r).Text(), u"aft\r");
        RtfWriterHooks.ClipLibraryCopyRunning = saved;
    }
}

TEST_F(DocWriterTest, TabStopsAreWrittenAsChangesToTheStyle)
{
    ScopedDoc doc;
    ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1 a\\tab b\\par}"));
    // The style's 50 stops are all deleted and the paragraph's 50 added: 252 bytes, the most a
    // table of the model can need.
    TTabTable styleTabs, ownTabs;
    // The style's stops lie from 6100 to 11000 and the paragraph's from 150 to 5050. No position
    // is shared, so not one deletion or addition can be saved.
    for (int i = 1; i <= 50; ++i) AddTabStop(styleTabs, 6000 + 100 * i, 0, 0);
    for (int i = 1; i <= 50; ++i) AddTabStop(ownTabs, 100 * i + 50, 1, 1);
    SetParAttr(doc->StyleList->Style(0)->ParFormat, ppTabs, TabManager().FindOrAdd(styleTabs));
    SetParAttr(doc->Par(0)->Format, ppTabs, TabManager().FindOrAdd(ownTabs));
    const TDocFile f = Save(doc.Doc, "tabs.doc");
    bool found = false;
    for (const auto& [fc, g] : f.Runs(true))
        if (Contains(g, {0x0D, 0xC6, 252, 50})) found = true;
    EXPECT_TRUE(found);
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("tabs.doc")));
    const int32_t index = GetParAttr(back->Par(0)->Format, ppTabs);
    ASSERT_GT(index, 0);
    const TTabTable* tabs = TabManager().Table(index);
    // 50 and not 100 shows that the style's stops were really taken away by the deletions. The
    // first one left is the paragraph's own at 150, with its kind.
    ASSERT_EQ(tabs->Count(), 50);
    EXPECT_EQ(TabPosition(tabs->Stop(0)), 150);
    EXPECT_EQ(TabKind(tabs->Stop(0)), 1);
}

// ---- pictures ----------------------------------------------------------------------------------

TEST_F(DocWriterTest, InlinePicturesWriteTheirPicfAndBlip)
{
    // The size fields are 16-bit and limited to 31680 twips. 40000 is brought down by 0.792, and
    // 20000 by the same factor to 15840, which keeps the proportions. The scale makes up for it in
    // thousandths: 1000 / 0.792 is about 1263.
    const struct {
        const char* Name;
        int W, H;
        uint32_t Dxa, Dya, Mx;
    } Cases[] = {
        {"1440 x 720 at 100 %", 1440, 720, 1440, 720, 1000},
        {"40000 x 20000 scaled into the limit", 40000, 20000, 31680, 15840, 1263},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        ScopedDoc doc;
        const TDocFile f = SaveRtf("{\\rtf1 a{\\pict\\pngblip\\picwgoal" + std::to_string(c.W) + "\\pichgoal" +
                                       std::to_string(c.H) + " " + Png2x3 + "}b\\par}",
                                   "pic.doc", doc);
        ASSERT_GE(f.Data.size(), 68u);
        // The first field is the length of the whole picture block. The document has one picture,
        // so that is also the length of the stream. The header of 68 bytes comes first, and the
        // drawing records follow.
        EXPECT_EQ(U32(f.Data, 0), f.Data.size());
        EXPECT_EQ(U16(f.Data, 4), 68u);
        EXPECT_EQ(U16(f.Data, 28), c.Dxa);
        EXPECT_EQ(U16(f.Data, 30), c.Dya);
        EXPECT_EQ(U16(f.Data, 32), c.Mx);
        EXPECT_EQ(U16(f.Data, 34), c.Mx);
        EXPECT_TRUE(Contains(f.Data, {0x62, 0x00, 0x07, 0xF0}));   // FBSE, instance 6
        EXPECT_TRUE(Contains(f.Data, {0x00, 0x6E, 0x1E, 0xF0}));   // PNG BLIP
        // A flag in the file header that tells readers the document has pictures.
        EXPECT_TRUE(U16(f.Word, 10) & 0x0008);
        ScopedDoc back;
        ASSERT_TRUE(OpenDoc(back, Path("pic.doc")));
        ASSERT_EQ(back->Shapes->Count(), 1);
        EXPECT_EQ(DocText(back.Doc), DocText(doc.Doc));
        // The shown size comes back.
        const TShapeProps& p = *back->Shapes.At(0)->Props;
        // The scale is rounded to thousandths, so sizes come back nearly but not exactly: 31680 *
        // 1.263 is 40012. One percent is allowed.
        EXPECT_NEAR(p.NaturalWidth * p.ScaleX / 100, c.W, c.W / 100);
        EXPECT_NEAR(p.NaturalHeight * p.ScaleY / 100, c.H, c.H / 100);
    }
}

TEST_F(DocWriterTest, FloatingShapesGetTheirIdsAndDrawing)
{
    const std::string shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom720\\shpwr2"
                              "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " +
                              Png2x3 + "}}}}}";
    ScopedDoc doc;
    const TDocFile f = SaveRtf("{\\rtf1 a" + shape + "b" + shape + "c\\par}", "shapes.doc", doc);
    const Bytes spa = f.TableBlock(40);
    // Two anchors need three CPs and two entries of 26 bytes. Each entry starts with the id of its
    // shape, so the ids are at 12 and 38.
    ASSERT_EQ(spa.size(), 3 * 4 + 2 * 26u);
    EXPECT_EQ(U32(spa, 12), 1026u);
    EXPECT_EQ(U32(spa, 12 + 26), 1027u);
    const Bytes dgg = f.TableBlock(50);
    ASSERT_GE(dgg.size(), 40u);
    EXPECT_EQ(U16(dgg, 2), 0xF000u);
    // The first 8 bytes are the header of the outer record and the next 8 that of the record
    // inside; the highest shape id comes before this field. The number stored is one more than the
    // clusters in use.
    EXPECT_EQ(U32(dgg, 8 + 8 + 4), 2u);   // cidcl: one cluster
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("shapes.doc")));
    EXPECT_EQ(back->Shapes->Count(), 2);
}

TEST(EscherRecord, PropertiesCountInTheInstance)
{
    TEscherRecord r(0, 0xF00B);
    r.AddProperty(1, 2);
    r.AddProperty(3, 4);
    r.AddProperty(5, 6);
    // The low four bits are the version, 3, and the bits above them the instance, which grows with
    // each property. Three properties give 0x33.
    EXPECT_EQ(r.VerInst, 0x0033);
    TEscherRecord* child = r.AddChild(0x000F, 0xF004);
    child->Data.assign(4, 0);
    std::vector<uint8_t> out;
    r.WriteTo(out);
    // A header of 8 bytes, three properties of 6, then the child's own header of 8 and its 4 bytes
    // of data: 38.
    EXPECT_EQ(out.size(), size_t(8 + 18 + 8 + 4));
    // The length field leaves out the record's own header but takes in the whole child: 18 + 12 =
    // 30.
    EXPECT_EQ(U32(out, 4), uint32_t(18 + 12));
}

// ---- round trips -------------------------------------------------------------------------------

TEST_F(DocWriterTest, EveryDocFixtureGivesTheSameModel)
{
    for (const char* name : {"native/doc/nested.doc", "native/doc/picture.doc", "native/doc/rich.doc"}) {
        SCOPED_TRACE(name);
        ScopedDoc first;
        ASSERT_TRUE(OpenDoc(first, DataPath(name)));
        Save(first.Doc, "again.doc");
        ScopedDoc second;
        ASSERT_TRUE(OpenDoc(second, Path("again.doc")));
        // Both sides were read from DOC here, so the style sheets can be compared too.
        ExpectSameModel(first.Doc, second.Doc, true);
    }
}

// Header and footer stories come in the writer's order: they compare as a sorted list.
std::vector<std::u16string> StoryTexts(TDoc* doc)
{
    // One string per story, indexed by the story number. Each paragraph ends in a bar, so a
    // paragraph that was split or joined shows as a difference.
    std::vector<std::u16string> stories(StoryCount), headers;
    for (int32_t p = 0; p < doc->ParCount(); ++p) {
        const int story = doc->StoryOfParagraph(p);
        const std::u16string text = ParText(*doc->Par(p), true);
        if (story == stHeaders) headers.push_back(text);
        else stories[size_t(story)] += text + u"|";
    }
    std::sort(headers.begin(), headers.end());
    for (const auto& h : headers) stories[stHeaders] += h + u"|";
    return stories;
}

TEST_F(DocWriterTest, RoundTripFixturesKeepTheTextOfEveryStory)
{
    // Picks up any RTF file placed in the directory, so a new fixture is covered without touching
    // this test. Text is compared story by story, which is less strict than the model.
    for (const auto& e : std::filesystem::directory_iterator(DataPath("native/roundtrip"))) {
        if (e.path().extension() != ".rtf") continue;
        SCOPED_TRACE(e.path().string());
        ScopedDoc first;
        ASSERT_TRUE(OpenRtfText(first.Doc, ReadBytes(e.path().string())));
        Save(first.Doc, "fixture.doc");
        ScopedDoc second;
        ASSERT_TRUE(OpenDoc(second, Path("fixture.doc")));
        EXPECT_EQ(StoryTexts(second.Doc), StoryTexts(first.Doc));
    }
}

// ---- text boxes --------------------------------------------------------------------------------

// Each text box of the main text: place, size, wrapping, look, the start of its
// anchor paragraph, then its paragraphs with the instructions of their fields.
std::vector<std::string> TextBoxes(TDoc* doc)
{
    std::vector<std::string> out;
    for (int i = 0; i < doc->Shapes->Count(); ++i) {
        TShape& s = *doc->Shapes.At(i);
        int32_t first = 0, last = 0;
        // Shapes without a text of their own, pictures for instance, are passed over.
        if (!GetShapeTextRange(s, first, last)) continue;
        const TShapeProps& p = *s.Props;
        std::ostringstream e;
        e << "rect " << p.Stored.left << "," << p.Stored.top << "," << p.Stored.right << "," << p.Stored.bottom << " size "
          << p.NaturalWidth << "x" << p.NaturalHeight << " wrap " << p.WrapMode << "/" << p.WrapSide;
        // A property that is not set prints as a dash, so it does not pass for one that was set to
        // 0.
        for (int32_t id : {int32_t(spShapeType), 129, 130, 131, 132, int32_t(spPosRelH), int32_t(spPosRelV), int32_t(spLine),
                           448, 459, int32_t(spFilled), int32_t(spFillColor), int32_t(spBehindDocument)})
            e << " " << id << "=" << (p.HasValue(id) ? std::to_string(p.GetValue(id)) : "-");
        // The paragraphs of a box follow its anchor paragraph in the model, so the anchor is the
        // one just before the first. Its opening text shows that the box still hangs at the same
        // place.
        e << " after \"" << Utf16ToUtf8(ParText(*doc->Par(first - 1))).substr(0, 24) << "\"";
        for (int32_t k = first; k <= last; ++k) {
            e << " | " << Utf16ToUtf8(ParText(*doc->Par(k)));
            // A field's instruction is not part of the paragraph text. It is reached through the
            // handle in the start mark and added in braces.
            for (const TContentItem& it : doc->Par(k)->Items())
                if (it.IsCode() && it.Code() == icMarkStart)
                    if (const TField* f = FieldOfHandle(it.Arg()); f && f->Kind == mkField) e << " {" << Utf16ToUtf8(f->Text) << "}";
        }
        out.push_back(e.str());
    }
    // Shapes may be numbered differently after reading, so the descriptions are compared in sorted
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

// A box of shape type 202, the text box, 2835 twips wide and 1134 high. The text given must bring
// its own paragraph marks.
std::string RtfTextBox(const std::string& text)
{
    return "{\\shp{\\*\\shpinst\\shpleft567\\shptop0\\shpright3402\\shpbottom1134\\shpwr2{\\sp{\\sn shapeType}{\\sv 202}}"
           "{\\shptxt " + text + "}}}";
}

TEST_F(DocWriterTest, TextBoxesComeBackAsBoxesWithTheirText)
{
    // Each case uses either a fixture or a piece of RTF; the other string is empty. The fixtures
    // come from four formats, which is why they are opened with format detection.
    const struct {
        const char* Name;
        std::string Fixture, Rtf;
    } Cases[] = {
        {"DOC", "native/doc/textbox.doc", ""},
        {"RTF", "native/roundtrip/textbox.rtf", ""},
        {"DOCX", "markup/docx/lo_textbox.docx", ""},
        {"ODT", "markup/odt/rich.odt", ""},
        {"two boxes in one paragraph", "", RtfTextBox("\\pard first\\par") + RtfTextBox("\\pard second\\par")},
        {"a box ending in an empty paragraph", "", RtfTextBox("\\pard one\\par\\par")},
        {"an empty box", "", RtfTextBox("\\pard\\par")},
        {"a field in a box", "", RtfTextBox("\\pard page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par")},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Name);
        ScopedDoc doc;
        if (!c.Fixture.empty()) {
            TDocOpeningOptions o;
            o.FileName = U(OpenableCopy(DataPath(c.Fixture)));
            o.Format = dfmtDetect;
            ASSERT_TRUE(doc->Open(o));
            doc->CloseFileHandle();
        } else {
            ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1 Anchor " + c.Rtf + "words\\par After\\par}"));
        }
        const std::vector<std::string> boxes = TextBoxes(doc.Doc);
        // Without this check, two empty lists would compare equal and the test would pass with no
        // box at all.
        ASSERT_FALSE(boxes.empty());
        const TDocFile f = Save(doc.Doc, "boxes.doc");
        ScopedDoc back;
        ASSERT_TRUE(OpenDoc(back, Path("boxes.doc")));
        EXPECT_EQ(TextBoxes(back.Doc), boxes);
        // The body neither loses nor repeats text.
        EXPECT_EQ(StoryTexts(back.Doc), StoryTexts(doc.Doc));
        // The byte checks below are worked out for the case with two boxes, recognised by the word
        // "second".
        if (c.Rtf.find("second") == std::string::npos) continue;
        // Each box's text with one more mark, then the spare entry's; the table's
        // entries name the shapes of the anchors, whose drawings point at the text.
        const uint32_t ccpText = U32(f.Word, 76), ccpTxbx = U32(f.Word, 100);
        EXPECT_EQ(f.Text().substr(ccpText, ccpTxbx), u"first\r\rsecond\r\r\r");
        EXPECT_EQ(f.PieceEndCp(), ccpText + ccpTxbx + 1);
        const Bytes plc = f.TableBlock(56), spa = f.TableBlock(40), dgg = f.TableBlock(50);
        // Three entries, two boxes and the spare one, need four CPs of 4 bytes and descriptors of
        // 22 bytes.
        ASSERT_EQ(plc.size(), 4 * 4 + 3 * 22u);
        // "first" with two marks is 7 characters, and "second" with two marks adds 8, so the next
        // CP is 15.
        EXPECT_EQ(U32(plc, 4), 7u);
        EXPECT_EQ(U32(plc, 8), 15u);
        ASSERT_EQ(spa.size(), 3 * 4 + 2 * 26u);
        // The descriptor holds a shape id at byte 14. It has to be that of the anchor with the
        // same index, or the text would land in the wrong box.
        for (size_t k = 0; k < 2; ++k) EXPECT_EQ(U32(plc, 16 + 22 * k + 14), U32(spa, 12 + 26 * k));
        // The companion table has the same CPs but entries of 6 bytes in place of 22, hence 16
        // bytes less for each of the three.
        EXPECT_EQ(f.TableBlock(75).size(), plc.size() - 3 * 16);
        EXPECT_TRUE(Contains(dgg, {0xA2, 0x0C, 0x0A, 0xF0}));            // FSP of a text box
        EXPECT_TRUE(Contains(dgg, {0x80, 0x00, 0x00, 0x00, 0x02, 0x00})); // lTxid of the second
        EXPECT_TRUE(Contains(dgg, {0x0F, 0x00, 0x01, 0xF0}));            // an empty picture store
    }
}

TEST_F(DocWriterTest, DropCapsKeepTheirFrame)
{
    ScopedDoc doc;
    ASSERT_TRUE(OpenRtfText(doc.Doc, ReadBytes(DataPath("native/roundtrip/fields-notes.rtf"))));
    const std::string before = ModelText(doc.Doc);
    // Makes sure the fixture still has the drop cap before anything is concluded from the written
    // file.
    ASSERT_NE(before.find("kind8 pos1 lines3 dist72"), std::string::npos);
    const TDocFile f = Save(doc.Doc, "dropcap.doc");
    bool frame = false;
    for (const auto& [fc, g] : f.Runs(true))
        if (Contains(g, {0x1B, 0x26, 32}) && Contains(g, {0x2C, 0x44, 0x19, 0x00})) frame = true;
    EXPECT_TRUE(frame);
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("dropcap.doc")));
    const std::string after = ModelText(back.Doc);
    EXPECT_NE(after.find("kind8 pos1 lines3 dist72"), std::string::npos) << after;
    EXPECT_EQ(StoryTexts(back.Doc), StoryTexts(doc.Doc));
}

TEST_F(DocWriterTest, GeneratedLongDocumentGivesTheSameModel)
{
    ScopedDoc doc;
    BuildBenchDocument(*doc.Doc, 200);
    Save(doc.Doc, "long.doc");
    ScopedDoc back;
    ASSERT_TRUE(OpenDoc(back, Path("long.doc")));
    // This checks the text alone, over a generated document much longer than the other inputs
    // here.
    EXPECT_EQ(DocText(back.Doc), DocText(doc.Doc));
}

TEST_F(DocWriterTest, AFailedWriteLeavesTheOldFile)
{
    ScopedDoc doc;
    ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1 text\\par}"));
    const std::string path = Path("kept.doc");
    WriteBytes(path, "old content");
    doc->FileName = U(path);
    TDocSavingOptions o;
    o.Format = dfmtDoc;
    GetMainTextRange(doc.Doc, o.Range);
    o.Range.End.Par = 1000;   // clamped, not a failure
    EXPECT_EQ(doc->SaveToFile(o), 0);
    doc->CloseFileHandle();
    // A writer that fails leaves the file as it was.
    DocIOHooks.WriteDoc = [](TDocSaver&) -> uint8_t { return 2; };
    // The save above has replaced the file, so the old content is put back before the failing
    // save. The substitute writer returns an error code without writing anything.
    WriteBytes(path, "old content");
    Script.DefaultAnswer = mrOk;
    EXPECT_NE(doc->SaveToFile(o), 0);
    doc->CloseFileHandle();
    EXPECT_EQ(ReadBytes(path), "old content");
}

// ---- other programs ----------------------------------------------------------------------------

// Every DOC fixture and round-trip fixture, saved by us, then read by antiword and LibreOffice.
TEST_F(DocWriterTest, OtherProgramsReadWhatWeWrite)
{
    const bool antiword = HaveProgram("antiword"), soffice = HaveProgram("soffice");
    if (!antiword && !soffice) GTEST_SKIP() << "neither antiword nor soffice is installed";
    const std::string dir = Path("lo-in");
    // The conversion below takes every DOC file in the directory, so leftovers of an earlier run
    // have to go.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::map<std::string, std::vector<std::string>> expected;
    std::vector<std::string> sources = {DataPath("native/doc/rich.doc"), DataPath("native/doc/nested.doc"),
                                        DataPath("native/doc/picture.doc")};
    for (const auto& e : std::filesystem::directory_iterator(DataPath("native/roundtrip")))
        if (e.path().extension() == ".rtf") sources.push_back(e.path().string());
    // Directory order is not defined; sorting makes runs comparable.
    std::sort(sources.begin(), sources.end());
    for (const std::string& src : sources) {
        ScopedDoc doc;
        if (src.size() > 4 && src.substr(src.size() - 4) == ".doc") ASSERT_TRUE(OpenDoc(doc, src));
        else ASSERT_TRUE(OpenRtfText(doc.Doc, ReadBytes(src)));
        // The extension becomes part of the name, as in "rich-doc", so fixtures that differ only
        // in extension do not overwrite each other.
        const std::string stem = std::filesystem::path(src).stem().string() + "-" +
                                 std::filesystem::path(src).extension().string().substr(1);
        const std::string out = dir + "/" + stem + ".doc";
        doc->FileName = U(out);
        TDocSavingOptions o;
        o.Format = dfmtDoc;
        GetMainTextRange(doc.Doc, o.Range);
        ASSERT_EQ(doc->SaveToFile(o), 0);
        doc->CloseFileHandle();
        std::string text;
        // Only the main story is expected, because the converted file is later searched in
        // document.xml, which holds the body without notes and headers.
        for (int32_t p = 0; p < doc->ParCount(); ++p)
            if (doc->StoryOfParagraph(p) == stMain) text += Utf16ToUtf8(ParText(*doc->Par(p))) + "\n";
        expected[stem] = Words(text);
        if (antiword) {
            SCOPED_TRACE(stem + " antiword");
            // Width 0 makes antiword print each paragraph on one line, so no line breaks of its
            // own get into the text. Error output is joined in and so appears among the words.
            const std::string got = RunCommand("antiword -w 0 '" + out + "' 2>&1");
            EXPECT_GE(WordRecall(expected[stem], Words(got)), 0.95) << "missing: " << MissingWords(expected[stem], Words(got));
        }
    }
    // Skipping returns from the test at this point. The antiword checks have been made by then,
    // and their failures stand.
    if (!soffice) GTEST_SKIP() << "soffice is not installed; antiword read every file";
    // One LibreOffice run turns every file into DOCX; its text and structures are checked there.
    const std::string lo = Path("lo-out");
    // Old results must go, or a conversion that fails would be hidden by the files of an earlier
    // run.
    std::filesystem::remove_all(lo);
    // A separate profile directory keeps this run apart from a LibreOffice that the user may have
    // open, which could otherwise take over the request.
    RunCommand("cd '" + dir + "' && soffice --headless -env:UserInstallation=file://" + Path("lo-profile") +
               " --convert-to docx --outdir '" + lo + "' *.doc >/dev/null 2>&1");
    for (const auto& [stem, words] : expected) {
        SCOPED_TRACE(stem + " LibreOffice");
        const std::string docx = lo + "/" + stem + ".docx";
        // If the conversion failed there is no such file, the text is empty, and the check below
        // reports the expected words as missing.
        const std::string got = XmlText(RunCommand("unzip -p '" + docx + "' word/document.xml 2>/dev/null"));
        EXPECT_GE(WordRecall(words, Words(got)), 0.95) << "missing: " << MissingWords(words, Words(got));
    }
    // The LibreOffice document keeps its bold, table, numbered list, footnote and header.
    const std::string docx = lo + "/rich-doc.docx";
    const std::string body = RunCommand("unzip -p '" + docx + "' word/document.xml 2>/dev/null");
    EXPECT_NE(body.find("<w:b/>"), std::string::npos);
    EXPECT_NE(body.find("<w:tbl>"), std::string::npos);
    EXPECT_NE(body.find("<w:numPr>"), std::string::npos);
    EXPECT_NE(XmlText(RunCommand("unzip -p '" + docx + "' word/footnotes.xml 2>/dev/null")).find("The footnote text lives here"),
              std::string::npos);
    // The pattern is quoted so that unzip matches it against the names in the archive; the shell
    // would look for files on disk. All header parts are printed one after the other.
    EXPECT_NE(XmlText(RunCommand("unzip -p '" + docx + "' 'word/header*.xml' 2>/dev/null")).find("Running Header Text"),
              std::string::npos);
}

TEST_F(DocWriterTest, LibreOfficeReadsOurTextBoxesAsBoxes)
{
    if (!HaveProgram("soffice")) GTEST_SKIP() << "soffice is not installed";
    ScopedDoc doc;
    ASSERT_TRUE(OpenDoc(doc, DataPath("native/doc/textbox.doc")));
    // The directory has to exist before Save, which gets a name with a subdirectory in it.
    std::filesystem::create_directories(Path("lo-boxes"));
    Save(doc.Doc, "lo-boxes/boxes.doc");
    RunCommand("cd '" + Path("lo-boxes") + "' && soffice --headless -env:UserInstallation=file://" + Path("lo-profile") +
               " --convert-to odt --outdir out boxes.doc >/dev/null 2>&1");
    const std::string content = RunCommand("unzip -p '" + Path("lo-boxes/out/boxes.odt") + "' content.xml 2>/dev/null");
    ASSERT_FALSE(content.empty());
    // Each box's text stands once, inside a text box; the body goes on around it.
    for (const char* text : {"Boxed first line of the sidebar", "Boxed second line with a summary", "Inline callout words"}) {
        SCOPED_TRACE(text);
        const size_t at = content.find(text);
        ASSERT_NE(at, std::string::npos);
        // A second occurrence would mean that the text was also written into the body.
        EXPECT_EQ(content.find(text, at + 1), std::string::npos);
        // Looks back for the nearest opening tag of a text box. If no closing tag stands between
        // it and the text, the text is inside that box.
        const size_t open = content.rfind("<draw:text-box", at);
        ASSERT_NE(open, std::string::npos);
        EXPECT_EQ(content.substr(open, at - open).find("</draw:text-box>"), std::string::npos);
    }
    EXPECT_NE(content.find("This anchor paragraph holds the text box"), std::string::npos);
}

TEST_F(DocWriterTest, OlefileListsTheStreamsAndProperties)
{
    // The system's Python carries the packaged module; another one first on the path may not.
    std::string python;
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (python.empty() && RunCommand(std::string(candidate) + " -c 'import olefile' 2>&1 && echo ok").find("ok") != std::string::npos)
            python = candidate;
    // Each candidate is tried by importing the module, and the first that manages it is used.
    if (python.empty()) GTEST_SKIP() << "python3-olefile is not installed";
    ScopedDoc doc;
    ASSERT_TRUE(OpenRtfText(doc.Doc, "{\\rtf1{\\info{\\title Caf\\u233?}{\\author Ann}} text\\par}"));
    Save(doc.Doc, "ole.doc");
    const std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "print(sorted('/'.join(s) for s in o.listdir()))\n"
        "m=o.get_metadata()\n"
        "print(m.title.decode('utf-8'), m.author.decode('utf-8'), m.codepage)\n";
    // The script goes into a file, which spares quoting its quotes and line breaks for the shell.
    WriteBytes(Path("ole.py"), script);
    const std::string got = RunCommand(python + " '" + Path("ole.py") + "' '" + Path("ole.doc") + "' 2>&1");
    EXPECT_NE(got.find("'1Table'"), std::string::npos) << got;
    EXPECT_NE(got.find("'WordDocument'"), std::string::npos) << got;
    // Python prints the list with its escapes, so the control character 5 at the start of the
    // stream name appears as a backslash, x05 and not as the character itself.
    EXPECT_NE(got.find("\\x05SummaryInformation"), std::string::npos) << got;
    // Code page 65001 as the signed 16-bit value that VT_I2 holds.
    EXPECT_NE(got.find("Café Ann -535"), std::string::npos) << got;
}

}
