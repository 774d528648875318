/*
 * Builds small Write files byte by byte, loads them through the document loader and checks the
 * text, formats, tabs and pictures that come out. A test fills a WriBuilder with text and runs,
 * Build lays them out in 128-byte pages, and Open writes the bytes to disk and loads them into a
 * ScopedDoc. Run limits are file offsets, so the tests add 128, the header length, to positions in
 * the text. The fixture changes a global reader hook and restores it after the test. The
 * corruption test patches fixed offsets, so a change to Build's layout must be carried over to
 * those numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/TabStops.h"
#include "formats/native/WinWrite.h"
#include "tests/formats/native/NativeTestUtil.h"

using namespace zrv::test;

namespace {

// Writes a Write file from its parts: text, character and paragraph runs, font table.
struct WriBuilder {
    // Runs are listed in file order. A run has no start of its own: it begins at the Limit of the
    // run before it, and the first one at the offset handed to PropertyPage.
    struct Run {
        uint32_t Limit;                 // file offset just past the run
        std::vector<uint8_t> Block;     // property bytes after the length byte; empty: defaults
    };
    std::string Text;
    std::vector<Run> CharRuns, ParRuns;
    std::vector<std::string> Fonts;     // none: no font table
    // This flag alone decides whether a table is written: an empty Fonts with the flag on still
    // gives a table, with a count of 0.
    bool FontTable = true;

    // Overwrites two bytes in place, low byte first, so the string must already reach at + 1. Bits
    // above the low 16 are dropped.
    static void Put16(std::string& s, size_t at, uint32_t v)
    {
        s[at] = char(v & 255);
        s[at + 1] = char((v >> 8) & 255);
    }
    static void Put32(std::string& s, size_t at, uint32_t v)
    {
        Put16(s, at, v & 0xFFFF);
        Put16(s, at + 2, v >> 16);
    }
    // Entries of six bytes grow up from byte 4 while property blocks grow down from byte 127,
    // which holds the run count. Callers keep the two from meeting: four plain ParBlock runs take
    // bytes 4 to 27 for entries and 39 to 126 for blocks, and a fifth would not fit.
    static std::string PropertyPage(uint32_t first, const std::vector<Run>& runs)
    {
        std::string page(128, '\0');
        Put32(page, 0, first);
        size_t blockAt = 127;
        for (size_t k = 0; k < runs.size(); ++k) {
            Put32(page, 4 + 6 * k, runs[k].Limit);
            if (runs[k].Block.empty()) {
                // 0xFFFF in place of an offset says that the run has no block and takes the
                // defaults.
                Put16(page, 8 + 6 * k, 0xFFFF);
                continue;
            }
            blockAt -= runs[k].Block.size() + 1;
            page[blockAt] = char(runs[k].Block.size());
            for (size_t i = 0; i < runs[k].Block.size(); ++i) page[blockAt + 1 + i] = char(runs[k].Block[i]);
            // Offsets count from byte 4 of the page, after the first-offset field. A 5-byte
            // character block in the first run starts at 127 - 6 = 121 and is stored as 117.
            Put16(page, 8 + 6 * k, uint32_t(blockAt - 4));
        }
        page[127] = char(runs.size());
        return page;
    }
    std::string Build() const
    {
        std::string file(128, '\0');
        Put16(file, 0, 0xBE31);
        Put16(file, 4, 0xAB00);
        // The padding added below is not text, so the end is taken from the text size before
        // rounding up.
        const uint32_t textEnd = uint32_t(128 + Text.size());
        Put32(file, 14, textEnd);
        file += Text;
        // Rounds up to a whole page, because the header refers to later parts by page number: 145
        // bytes become 256, while 256 would stay 256.
        file.resize((file.size() + 127) / 128 * 128, '\0');
        file += PropertyPage(128, CharRuns);
        // Must come between the two appended pages: the size at this point is where the paragraph
        // page will start. The character page gets no header field; it is simply the first page
        // after the text.
        Put16(file, 18, uint32_t(file.size() / 128));
        file += PropertyPage(128, ParRuns);
        const uint32_t fontPage = uint32_t(file.size() / 128);
        if (FontTable) {
            std::string table(2, '\0');
            Put16(table, 0, uint32_t(Fonts.size()));
            for (const std::string& name : Fonts) {
                std::string e(2, '\0');
                // The entry length covers the byte after it, the name and its closing zero, hence
                // name size + 2, but not the length field itself.
                Put16(e, 0, uint32_t(name.size() + 2));
                e.push_back(char(0x20));
                e += name;
                e.push_back('\0');
                table += e;
            }
            table += std::string(2, '\0');
            table.resize((table.size() + 127) / 128 * 128, '\0');
            file += table;
        }
        // Without a table the font page number points five pages past the end, beyond the page
        // count written next.
        Put16(file, 28, FontTable ? fontPage : uint32_t(file.size() / 128 + 5));
        Put16(file, 96, uint32_t(file.size() / 128));
        return file;
    }
};

// Character block: bold, italic, font number, size, underline, position.
std::vector<uint8_t> CharBlock(int font, int halfPoints, bool bold = false, bool underline = false, int position = 0)
{
    // The font number is split: six low bits sit above the bold bit, the next three go into the
    // fourth byte. Font 1 in bold gives 1 | 1 << 2 = 5; font 70 would give 6 here and 1 there. A
    // negative position is stored as its two's complement byte.
    return {uint8_t((bold ? 1 : 0) | (font & 63) << 2), uint8_t(halfPoints), uint8_t(underline ? 1 : 0),
            uint8_t((font >> 6) & 7), uint8_t(int8_t(position))};
}

// Paragraph block up to the running-head byte, with tab stops when given.
std::vector<uint8_t> ParBlock(int align, int rhc = 0, std::vector<std::pair<int, int>> tabs = {})
{
    // Indexes into rec count from the length byte, which PropertyPage writes itself, so element 0
    // is a placeholder and is cut off on return. Each tab adds four bytes from index 22: a 16-bit
    // position, low byte first, then the kind, then a zero.
    std::vector<uint8_t> rec(22 + 4 * tabs.size(), 0);
    rec[1] = uint8_t(align);
    rec[2] = 30;
    rec[10] = 240;
    rec[16] = uint8_t(rhc);
    for (size_t k = 0; k < tabs.size(); ++k) {
        rec[22 + 4 * k] = uint8_t(tabs[k].first & 255);
        rec[23 + 4 * k] = uint8_t(tabs[k].first >> 8);
        rec[24 + 4 * k] = uint8_t(tabs[k].second);
    }
    return std::vector<uint8_t>(rec.begin() + 1, rec.end());
}

class WriRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook is global, so it is saved before registration overwrites it; otherwise the
        // reader would stay installed for tests that follow.
        FSaved = DocIOHooks.ReadWri;
        RegisterWriReader();
    }
    void TearDown() override { DocIOHooks.ReadWri = FSaved; }

    // Returns the loader's own result, so a caller can require success or, with damaged input,
    // ignore it.
    bool Open(ScopedDoc& doc, const std::string& bytes)
    {
        std::string path = ScratchDir() + "/doc.wri";
        WriteBytes(path, bytes);
        TDocOpeningOptions o;
        o.FileName = U(path);
        return doc.Doc->Open(o);
    }
    MessageScript Script;

private:
    bool (*FSaved)(TDocLoader&) = nullptr;
};

TEST_F(WriRead, TextRunsFontsAndCodePages)
{
    WriBuilder b;
    b.Fonts = {"Arial CE", "Courier Cyr", "Times New Roman"};
    b.Text = "Header\r\nPlain \xe8 \x8a\r\nCyr \xc6\tx\x0c\r\nLone\nfeed\r\n";
    const uint32_t base = 128;
    const uint32_t headerEnd = base + 8;
    const uint32_t cyrStart = base + uint32_t(b.Text.find("Cyr"));
    // The second run covers "Cyr " and the 0xC6 byte, five bytes, so the third begins exactly at
    // the tab. Each run names another font, and the ending of the font name (CE, Cyr) is what
    // selects the code page for its bytes.
    b.CharRuns = {{cyrStart, CharBlock(0, 24)}, {cyrStart + 5, CharBlock(1, 20, true)}, {uint32_t(base + b.Text.size()), CharBlock(2, 24, false, true, 3)}};
    b.ParRuns = {{headerEnd, ParBlock(0, 0x02)}, {uint32_t(base + b.Text.size()), ParBlock(1)}};
    ScopedDoc doc;
    ASSERT_TRUE(Open(doc, b.Build()));
    EXPECT_EQ(doc->FileFormat, dfmtWri);
    // The header paragraph is dropped; 0xE8 and 0x8A in 1250, 0xC6 in 1251; a lone line feed is ignored.
    EXPECT_EQ(DocText(doc.Doc), u"Plain \u010d \u0160\u0002|Cyr \u0416\u0009x\u0008\u0002|Lonefeed\u0002|");
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), paCenter);
    // Bold and the smaller size start with "Cyr"; underline and superscript from the tab on.
    const std::string dump = [&] {
        // Prints inline codes as [code=argument] and other units by their first byte, which is
        // enough to find ASCII text. The two kinds differ in length, so the step depends on which
        // one stands at i.
        std::string s;
        const TPar* p = doc->Par(1);
        const uint8_t* d = p->Content.Data();
        for (int32_t i = 0; i + 1 < p->Content.Length();) {
            if (TPar::IsCodeAt(d + i)) {
                s += "[" + std::to_string(TPar::CodeOf(d + i)) + "=" + std::to_string(TPar::ArgOf(d + i)) + "]";
                i += InlineCodeSize;
            } else {
                s.push_back(char(d[i]));
                i += 2;
            }
        }
        return s;
    }();
    // (A font code comes first when a font manager names the fonts.)
    EXPECT_NE(dump.find("[1=20][2=1]Cyr "), std::string::npos) << dump;
    // 11 is the length of "[1=20][2=1]": the first "Cyr" in the paragraph has to be the one right
    // behind the size and bold codes.
    EXPECT_EQ(dump.find("Cyr"), dump.find("[1=20][2=1]Cyr ") + 11) << dump;
    // The tab itself appears as [23=9], so the codes before it show that the new run takes effect
    // ahead of the tab, with bold switched off again.
    EXPECT_NE(dump.find("[1=24][2=0][6=1][17=1][23=9]x"), std::string::npos) << dump;
}

TEST_F(WriRead, TabStopsAndMissingFontTable)
{
    WriBuilder b;
    b.FontTable = false;
    b.Text = "caf\xe9\tend\r\n";
    std::vector<std::pair<int, int>> tabs;
    for (int k = 0; k < 14; ++k) tabs.push_back({720 * (k + 1), k == 1 ? 3 : 0});
    // Font number 5 refers to nothing here, since there is no table; the text must still load,
    // with 0xE9 read as U+00E9.
    b.CharRuns = {{uint32_t(128 + b.Text.size()), CharBlock(5, 24)}};
    b.ParRuns = {{uint32_t(128 + b.Text.size()), ParBlock(3, 0, tabs)}};
    ScopedDoc doc;
    ASSERT_TRUE(Open(doc, b.Build()));
    EXPECT_EQ(DocText(doc.Doc), u"caf\u00e9\u0009end\u0002|");
    const TParFormat& f = doc->Par(0)->Format;
    EXPECT_EQ(GetParAttr(f, ppAlign), paJustify);
    // The paragraph stores a key to a shared tab table, not the stops, so the stops are looked up
    // through the manager.
    const TTabTable* t = TabManager().Table(GetParAttr(f, ppTabs));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Count(), 14);
    EXPECT_EQ(TabKind(t->Stop(1)), tkDecimal);
    EXPECT_EQ(TabKind(t->Stop(0)), tkLeft);

    // A zero position ends the list.
    tabs[3].first = 0;
    b.ParRuns = {{uint32_t(128 + b.Text.size()), ParBlock(0, 0, tabs)}};
    ScopedDoc short3;
    ASSERT_TRUE(Open(short3, b.Build()));
    EXPECT_EQ(TabManager().Table(GetParAttr(short3->Par(0)->Format, ppTabs))->Count(), 3);
}

// A picture paragraph: 40-byte header, then the metafile bytes.
std::string WriPicture(int mappingMode, const std::string& data)
{
    std::string h(40, '\0');
    WriBuilder::Put16(h, 0, uint32_t(mappingMode));
    WriBuilder::Put16(h, 2, 2000);
    WriBuilder::Put16(h, 4, 1000);
    WriBuilder::Put16(h, 10, 1440);
    WriBuilder::Put16(h, 12, 720);
    // The byte count excludes the 40 header bytes. The two values after it are scales in
    // thousandths: 500 is expected back as ScaleX 50, 1000 as ScaleY 100.
    WriBuilder::Put32(h, 32, uint32_t(data.size()));
    WriBuilder::Put16(h, 36, 500);
    WriBuilder::Put16(h, 38, 1000);
    return h + data;
}

TEST_F(WriRead, PicturesBecomeInlineObjects)
{
    // The length is given explicitly because the data contains zero bytes, at which a plain
    // literal would be cut off.
    const std::string wmf("\x01\x00\x09\x00\x00\x03\x0c\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00"
                          "\x03\x00\x00\x00\x00\x00", 24);
    WriBuilder b;
    b.Fonts = {"Arial"};
    const std::string pic = WriPicture(8, wmf), object = WriPicture(0xE3, wmf);
    b.Text = pic + "After\r\n" + object + "End\r\n";
    const uint32_t picEnd = uint32_t(128 + pic.size());
    const uint32_t afterEnd = picEnd + 7;
    const uint32_t objectEnd = afterEnd + uint32_t(object.size());
    b.CharRuns = {{uint32_t(128 + b.Text.size()), CharBlock(0, 24)}};
    // Picture paragraphs have no line end, so their limits alone separate them from the text: the
    // picture takes 64 bytes and ends at 192, "After" with its line end stops at 199.
    b.ParRuns = {{picEnd, ParBlock(0, 0x10)}, {afterEnd, ParBlock(0)}, {objectEnd, ParBlock(0, 0x10)},
                 {uint32_t(128 + b.Text.size()), ParBlock(0)}};
    ScopedDoc doc;
    ASSERT_TRUE(Open(doc, b.Build()));
    // The picture sits in the paragraph after it; the embedded object is dropped.
    EXPECT_EQ(DocText(doc.Doc), u"\u000aAfter\u0002|End\u0002|");
    ASSERT_EQ(doc->Shapes->Count(), 1);
    TShape* shape = doc->Shapes.At(0);
    EXPECT_EQ(shape->Props->NaturalWidth, 1440);
    EXPECT_EQ(shape->Props->NaturalHeight, 720);
    EXPECT_EQ(shape->Props->ScaleX, 50);
    EXPECT_EQ(shape->Props->ScaleY, 100);
    EXPECT_EQ(shape->Picture->MappingMode, 8);
    EXPECT_EQ(shape->Picture->ExtentX, 2000);
    EXPECT_EQ(shape->Picture->ReadSource().size(), wmf.size());

    // A byte count past the paragraph drops the picture.
    std::string bad = b.Build();
    // Offset 32 of the first picture header is its byte count. The value is chosen near 4 GB
    // because adding the 40 header bytes in 32 bits would wrap to 24, which looks as if it fitted
    // the 64-byte paragraph.
    WriBuilder::Put32(bad, 128 + 32, 0xFFFFFFF0u);
    ScopedDoc damaged;
    ASSERT_TRUE(Open(damaged, bad));
    EXPECT_EQ(damaged->Shapes->Count(), 0);
    EXPECT_EQ(DocText(damaged.Doc), u"After\u0002|End\u0002|");
}

TEST_F(WriRead, CorruptOffsetsEndReadingCleanly)
{
    WriBuilder b;
    b.Fonts = {"Arial"};
    b.Text = "Some text\r\nMore\r\n";
    b.CharRuns = {{uint32_t(128 + 5), CharBlock(0, 24, true)}, {uint32_t(128 + b.Text.size()), CharBlock(0, 24)}};
    b.ParRuns = {{uint32_t(128 + b.Text.size()), ParBlock(0)}};
    const std::string good = b.Build();
    // These follow from Build: 128 header bytes and 17 of text round up to 256, then come one
    // character page, one paragraph page and the font table. Longer text or more pages would shift
    // them.
    const size_t charPage = 256, parPage = 384, fontPage = 512;
    struct Damage {
        const char* Name;
        size_t At;
        std::string Bytes;
    } damages[] = {
        {"end of text far past the file", 14, std::string("\xff\xff\xff\x7f", 4)},
        {"paragraph page past the file", 18, std::string("\xff\x7f", 2)},
        {"paragraph page is the header", 18, std::string("\x00\x00", 2)},
        {"font page past the file, page count large", 28, std::string("\xf0\x00", 2)},
        {"page count large", 96, std::string("\xff\xff", 2)},
        {"run count 255", charPage + 127, std::string("\xff", 1)},
        {"block offset past the page", charPage + 8, std::string("\xf0\xff", 2)},
        {"block length past the page", charPage + 126, std::string("\x7f", 1)},
        {"run ends before it starts", parPage + 4, std::string("\x00\x00\x00\x00", 4)},
        {"run ends at 4 GB", parPage + 4, std::string("\xff\xff\xff\xff", 4)},
        {"font count large", fontPage, std::string("\xff\x7f", 2)},
        {"font entry past the file", fontPage + 2, std::string("\xfe\xff", 2)},
        {"font table continues on missing page", fontPage + 2, std::string("\xff\xff", 2)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.Name);
        std::string bad = good;
        // Keeps the patch inside the file, so replace overwrites bytes and never lengthens it.
        ASSERT_LE(d.At + d.Bytes.size(), bad.size());
        bad.replace(d.At, d.Bytes.size(), d.Bytes);
        ScopedDoc doc;
        // The result is left open on purpose: a damaged file may load or be refused, but the
        // document must keep at least one paragraph either way.
        Open(doc, bad);
        EXPECT_GE(doc->ParCount(), 1);
    }
    // Truncated anywhere.
    for (size_t cut : {size_t(0), size_t(100), size_t(130), size_t(300), size_t(500)}) {
        SCOPED_TRACE(cut);
        ScopedDoc doc;
        Open(doc, good.substr(0, cut));
        EXPECT_GE(doc->ParCount(), 1);
    }
}

}
