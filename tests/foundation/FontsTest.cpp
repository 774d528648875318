/*
 * Checks how fonts are registered, looked up, shared, measured, kerned, listed and refreshed.
 * Tests on the FontsTest fixture work through the global FontManager, which is made afresh for
 * each of them, and measure with installed faces on the service DC. A typical path builds a
 * character format with MakeFormat, passes it with a negative height to SelectFont, then inspects
 * CurrentSharedFont and its metrics; kerning is asked for after the font is selected. The
 * character-listing tests need no manager: BuildFont makes font bytes in memory and CharsOf runs
 * the listing on them. Tests that change options or hooks put them back, since those outlive the
 * fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/Fonts.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/ServiceBitmap.h"
#include "platform/Font.h"
#include "platform/Unicode.h"
#include "tests/platform/GuiFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// A small font file: head, hhea, hmtx, maxp and, when given, a (3, encoding)
// format-4 cmap with the segments.
std::vector<uint8_t> BuildFont(int cmapEncoding, std::vector<std::pair<uint16_t, uint16_t>> segments)
{
    // Font files store numbers high byte first, whatever the host's byte order, so the bytes are
    // pushed one by one.
    auto u16 = [](std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(uint8_t(x >> 8));
        v.push_back(uint8_t(x));
    };
    auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        u16(v, x >> 16);
        u16(v, x & 0xFFFF);
    };
    // The map keeps tags in ascending order, which the table directory requires: cmap, head, hhea,
    // hmtx, maxp. Adding a table also leaves the references taken to earlier ones valid.
    std::map<std::string, std::vector<uint8_t>> tables;
    auto& head = tables["head"];
    head.assign(54, 0);
    head[2] = 0; // version 1.0 at 0
    head[0] = 0;
    head[1] = 1;
    // Units per em, so every font measure below is in thousandths of an em. 1000 is stored as the
    // bytes 3 and 0xE8.
    head[18] = 1000 >> 8;
    head[19] = 1000 & 0xFF;
    auto& hhea = tables["hhea"];
    hhea.assign(36, 0);
    hhea[4] = 800 >> 8;
    hhea[5] = 800 & 0xFF;
    hhea[6] = 0xFF;
    hhea[7] = 0x38; // -200
    hhea[10] = 500 >> 8;
    hhea[11] = 500 & 0xFF;
    // One full metrics record is declared, matching the single pair in hmtx; its advance of 500
    // also serves any later glyph.
    hhea[35] = 1;
    auto& hmtx = tables["hmtx"];
    u16(hmtx, 500);
    u16(hmtx, 0);
    auto& maxp = tables["maxp"];
    // This maxp version carries nothing but the glyph count, which fits a font without outline
    // tables. The count of 2 covers the missing glyph 0 and glyph 1.
    u32(maxp, 0x00005000);
    u16(maxp, 2);
    // A negative encoding leaves the cmap out altogether, which is how a caller gets a font
    // without a character map.
    if (cmapEncoding >= 0) {
        auto& cmap = tables["cmap"];
        u16(cmap, 0);
        u16(cmap, 1);
        u16(cmap, 3);
        u16(cmap, uint32_t(cmapEncoding));
        // The subtable starts right after the 4-byte cmap header and its one 8-byte encoding
        // record.
        u32(cmap, 12);
        size_t n = segments.size();
        u16(cmap, 4);
        // Subtable length: 14 bytes of header, 2 bytes of padding between the end and start codes,
        // and four 2-byte arrays of n items. Two segments give 16 + 8 * 2 = 32 bytes.
        u16(cmap, uint32_t(16 + 8 * n));
        u16(cmap, 0);
        // The format stores twice the segment count, so two segments are written as 4. The three
        // search fields after it are left at zero.
        u16(cmap, uint32_t(2 * n));
        u16(cmap, 0);
        u16(cmap, 0);
        u16(cmap, 0);
        // End codes come before start codes in format 4. The segments are written as given, so the
        // caller must pass them ascending and finish with 0xFFFF.
        for (auto& s : segments)
            u16(cmap, s.second);
        u16(cmap, 0);
        for (auto& s : segments)
            u16(cmap, s.first);
        // The delta is added to the character modulo 65536, which puts a segment's first character
        // on glyph 1. For 0xF020 the delta is 0x0FE1, and 0xF020 + 0x0FE1 = 0x10001, which wraps
        // to 1.
        for (auto& s : segments)
            u16(cmap, uint32_t(1 - s.first) & 0xFFFF); // every character to glyph 1
        // A zero range offset means the glyph comes from the delta alone, so no glyph array has to
        // follow.
        for (size_t i = 0; i < n; ++i)
            u16(cmap, 0);
    }
    std::vector<uint8_t> out;
    u32(out, 0x00010000);
    u16(out, uint32_t(tables.size()));
    u16(out, 0);
    u16(out, 0);
    u16(out, 0);
    // Table offsets count from the start of the file, past the 12-byte header and one 16-byte
    // record per table. With a cmap there are five tables, so the first starts at 12 + 80 = 92.
    size_t offset = 12 + 16 * tables.size();
    std::vector<uint8_t> body;
    for (auto& [tag, data] : tables) {
        out.insert(out.end(), tag.begin(), tag.end());
        u32(out, 0);
        u32(out, uint32_t(offset + body.size()));
        // The directory holds the true length; the padding added below is not counted in it.
        u32(out, uint32_t(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        // Each table must start on a 4-byte boundary. The 54 bytes of head, for instance, take up
        // 56 in the body.
        while (body.size() % 4)
            body.push_back(0);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Loads the font from memory, selects it into a DC of its own and returns what ListFontCharacters
// lists; covered is passed through for that call to set.
std::vector<uint16_t> CharsOf(const std::vector<uint8_t>& font, bool& covered)
{
    HFONT f = zrv::platform::CreateFontFromMemory(font.data(), font.size(), -16);
    EXPECT_TRUE(f);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    std::vector<uint16_t> list;
    ListFontCharacters(dc, list, covered);
    // The old font goes back in first, because GDI objects must not be deleted while they are
    // selected into a DC.
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return list;
}

// Makes a format with only the font-identifying properties set; the rest stay PropUndefined. The
// face must not be null, as its handle is read at once.
TCharFormat MakeFormat(TRegFont* face, int bold = 0, int italic = 0, int scale = 100)
{
    TCharFormat p;
    std::fill(std::begin(p.P), std::end(p.P), PropUndefined);
    p[cpFont] = face->Handle;
    p[cpSize] = 24;
    p[cpBold] = bold;
    p[cpItalic] = italic;
    p[cpScale] = scale;
    return p;
}

// Supplies the two globals the tests lean on. The service bitmap is made before the manager and
// freed after it. TearDown deletes whatever FontManager points to by then, so a test may replace
// the manager.
class FontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateServiceBitmap();
        FontManager = new TFontManager;
    }
    void TearDown() override
    {
        delete FontManager;
        FontManager = nullptr;
        FreeServiceBitmap();
    }
};

TEST_F(FontsTest, RegistryKnowsInstalledAndStandInFaces)
{
    bool ok = false;
    for (TRegFont* f : FontRegistry)
        ok |= f->Name == u"Liberation Serif" && f->Installed;
    EXPECT_TRUE(ok);
    ASSERT_TRUE(FontRegistry.Arial);
    EXPECT_TRUE(FontRegistry.Arial->Installed) << "Arial stands in through Liberation Sans";
    EXPECT_TRUE(FontRegistry.Times->Installed);
    EXPECT_EQ(RegFontOfHandle(FontRegistry.Arial->Handle), FontRegistry.Arial);
    EXPECT_EQ(RegFontOfHandle(0), nullptr);
    // Order is checked on copies with A to Z folded to lower case, so names differing only in
    // ASCII case count as equal. Other letters compare by code unit.
    EXPECT_TRUE(std::is_sorted(FontRegistry.begin(), FontRegistry.end(), [](TRegFont* a, TRegFont* b) {
        std::u16string x = a->Name, y = b->Name;
        for (auto* s : {&x, &y})
            for (auto& c : *s)
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + 32);
        return x < y;
    }));
}

// A face-map value packs four bytes: the family name's length lowest, then weight in tens, style,
// and stretch on top. "Liberation Serif" has 16 characters, so its bold face gives 0x05004610: 16,
// 70, 0 and 5.
TEST_F(FontsTest, FaceMapPacksFamilyWeightStyleAndStretch)
{
    auto find = [](const std::u16string& name) -> int64_t {
        for (auto& [n, v] : FontManager->FaceMap)
            if (n == name)
                return v;
        // The result is wider than the packed 32-bit value, so -1 cannot be mistaken for an entry.
        return -1;
    };
    uint32_t fam = uint32_t(std::u16string(u"Liberation Serif").size());
    EXPECT_EQ(find(u"Liberation Serif Bold"), int64_t(fam | 70u << 8 | 0u << 16 | 5u << 24));
    EXPECT_EQ(find(u"Liberation Serif Italic"), int64_t(fam | 40u << 8 | 2u << 16 | 5u << 24));
    int64_t cond = find(u"DejaVu Sans Condensed Bold");
    ASSERT_NE(cond, -1);
    EXPECT_EQ((cond >> 8) & 0xFF, 70) << "bold";
    EXPECT_EQ((cond >> 24) & 0xFF, 4) << "semi-condensed";
    // A LOGFONT face name holds 32 characters with its terminator, so longer names could not be
    // selected.
    for (auto& [n, v] : FontManager->FaceMap)
        EXPECT_LE(n.size(), 31u);
}

TEST_F(FontsTest, FindFontSuffixRule)
{
    TRegFont* arial = FontManager->FindFont(u"Arial", 0);
    EXPECT_EQ(FontManager->FindFont(u"Arial CE", 0), arial);
    EXPECT_EQ(FontManager->FindFont(u"Arial Cyr", 0), arial);
    EXPECT_EQ(FontManager->FindFont(u"arial", 0), arial) << "names compare without case";
    // Taken after the lookups above, so that the increase of one belongs to "Arial Narrow" alone.
    size_t before = FontRegistry.size();
    TRegFont* narrow = FontManager->FindFont(u"Arial Narrow", 0);
    EXPECT_NE(narrow, arial);
    EXPECT_EQ(narrow->Name, u"Arial Narrow") << "nothing is stripped";
    EXPECT_FALSE(narrow->Installed);
    EXPECT_EQ(FontRegistry.size(), before + 1);
    // The charset counts when the entry is first made: it marks the face as a symbol font, and a
    // later lookup with charset 0 finds that same entry.
    TRegFont* sym = FontManager->FindFont(u"Nowhere Symbols", SYMBOL_CHARSET);
    EXPECT_TRUE(sym->Symbol);
    EXPECT_EQ(FontManager->FindFont(u"Nowhere Symbols", 0), sym);
    EXPECT_NE(FontManager->FindFont(u"Nowhere CE", 0), nullptr) << "a suffix of an unknown face makes an entry";
}

TEST_F(FontsTest, FillFontListPutsFavouritesFirst)
{
    // "Use My Favorite Fonts only" is bit 28 of the general flags.
    uint32_t flags = LiveOptions().General->Flags;
    // With the bit clear the list holds the favourites followed by other faces, so the count
    // further down can show that a favourite is not repeated. "Not A Font" stays in the favourites
    // text but gets no place in the list.
    LiveOptions().General->Flags &= ~(1u << 28);
    FontManager->SetFavoritesText("Times New Roman||Not A Font||Arial");
    EXPECT_EQ(FontManager->FavoritesText(), "Times New Roman||Not A Font||Arial");
    std::vector<std::pair<std::u16string, TRegFont*>> list;
    FontManager->FillFontList(list);
    ASSERT_GT(list.size(), 3u);
    EXPECT_EQ(list[0].first, u"Times New Roman");
    EXPECT_EQ(list[1].first, u"Arial");
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& e) { return e.first == u"Arial"; }), 1);
    LiveOptions().General->Flags |= 1u << 28;
    FontManager->FillFontList(list);
    // Fetched while the bit is still set, before the saved flags return, so it reflects the
    // favourites-only state.
    const std::vector<std::u16string> names = FontManager->FontListNames();
    LiveOptions().General->Flags = flags;
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Times New Roman", u"Arial"}));
}

TEST_F(FontsTest, OptionsComeFromTheOptionsHolder)
{
    // A manager made after the options were loaded takes the favourites and
    // the text-rendering mode from them.
    std::string kept = GetOptionsHolder()->FavFonts;
    int32_t render = LiveOptions().General->TxtRender;
    GetOptionsHolder()->FavFonts = "Liberation Serif||Arial";
    LiveOptions().General->TxtRender = 1;
    // The options are read when a manager is constructed, so the fixture's manager cannot show the
    // new values.
    delete FontManager;
    FontManager = new TFontManager;
    EXPECT_EQ(FontManager->Favorites, (std::vector<std::u16string>{u"Liberation Serif", u"Arial"}));
    EXPECT_EQ(FontManager->TextRendering, 1);
    GetOptionsHolder()->FavFonts = kept;
    LiveOptions().General->TxtRender = render;
    for (auto [mode, quality] : {std::pair<int, int>{0, DEFAULT_QUALITY}, {1, NONANTIALIASED_QUALITY}, {4, CLEARTYPE_QUALITY}}) {
        FontManager->TextRendering = mode;
        // The scale differs per mode (100, 101, 104) so that each pass makes a new font. With an
        // equal key the shared font from the earlier mode would be found again, still with its old
        // quality.
        FontManager->SelectFont(MakeFormat(FontRegistry.Arial, 0, 0, 100 + mode), -20, true, ServiceDC());
        LOGFONTW lf;
        ASSERT_EQ(GetObjectW(FontManager->CurrentSharedFont->Font, sizeof lf, &lf), int(sizeof lf));
        EXPECT_EQ(lf.lfQuality, quality) << mode;
    }
}

// The hook's lambda captures nothing, so the bytes are collected at namespace scope.
std::vector<uint8_t> entropyFed;

TEST_F(FontsTest, NewFontsFeedTheEntropyPool)
{
    entropyFed.clear();
    FontHooks.Entropy = [](uint8_t b) { entropyFed.push_back(b); };
    FontManager->SelectFont(MakeFormat(FontRegistry.Times), -30, true, ServiceDC());
    HFONT first = FontManager->CurrentSharedFont->Font;
    FontManager->SelectFont(MakeFormat(FontRegistry.Times), -30, true, ServiceDC()); // shared: no new font
    FontManager->SelectFont(MakeFormat(FontRegistry.Times, 0, 0, 50), -30, true, ServiceDC());
    // A default-constructed TFontHooks supplies the original hook. It is put back before the
    // ASSERT, which would leave the test early on failure.
    FontHooks.Entropy = TFontHooks{}.Entropy;
    ASSERT_EQ(entropyFed.size(), 2u) << "one byte per shared font made, scaled or not";
    // The byte fed is the low eight bits of the new font handle.
    EXPECT_EQ(entropyFed[0], uint8_t(reinterpret_cast<uintptr_t>(first)));
}

// A shared font is identified by the format's font properties and the height. Each selection that
// finds it adds one to UseCount, whether or not the font goes into the DC: two plain selections,
// the one with the unrelated property and the last one make 4.
TEST_F(FontsTest, OneSharedFontPerKey)
{
    TCharFormat fmt = MakeFormat(FontRegistry.Times);
    FontManager->SelectFont(fmt, -20, true, ServiceDC());
    TSharedFont* first = FontManager->CurrentSharedFont;
    FontManager->SelectFont(fmt, -20, true, ServiceDC());
    EXPECT_EQ(FontManager->SharedFonts.size(), 1u);
    EXPECT_EQ(FontManager->CurrentSharedFont, first);
    EXPECT_EQ(first->UseCount, 2);
    TCharFormat other = fmt;
    other[5] = 12345; // a property that does not identify the font
    FontManager->SelectFont(other, -20, false, ServiceDC());
    EXPECT_EQ(FontManager->SharedFonts.size(), 1u);
    FontManager->SelectFont(MakeFormat(FontRegistry.Times, 1), -20, true, ServiceDC());
    EXPECT_EQ(FontManager->SharedFonts.size(), 2u);
    EXPECT_EQ(FontManager->SharedFonts.front(), FontManager->CurrentSharedFont) << "newest first";
    FontManager->SelectFont(fmt, -20, false, ServiceDC());
    EXPECT_EQ(FontManager->CurrentSharedFont, first);
    EXPECT_EQ(FontManager->CurrentFontDC, nullptr) << "found without selecting: no context";
    EXPECT_EQ(first->UseCount, 4);
    EXPECT_EQ(first->LineHeight, first->Metrics.tmAscent + first->Descent);
}

TEST_F(FontsTest, ScaleNarrowsTheFont)
{
    FontManager->SelectFont(MakeFormat(FontRegistry.Arial), -40, true, ServiceDC());
    TSharedFont* full = FontManager->CurrentSharedFont;
    FontManager->SelectFont(MakeFormat(FontRegistry.Arial, 0, 0, 50), -40, true, ServiceDC());
    TSharedFont* half = FontManager->CurrentSharedFont;
    ASSERT_NE(full, half);
    // Integer halving and the rounding of scaled widths can each lose a fraction, hence the
    // tolerance of one unit.
    EXPECT_NEAR(half->Metrics.tmAveCharWidth, full->Metrics.tmAveCharWidth / 2, 1);
    EXPECT_NEAR(half->GetCharWidth('M'), full->GetCharWidth('M') / 2, 1);
    EXPECT_EQ(half->Metrics.tmHeight, full->Metrics.tmHeight);
}

TEST_F(FontsTest, WidthsAndSpecialSpaces)
{
    FontManager->SelectFont(MakeFormat(FontRegistry.Times), -50, true, ServiceDC());
    TSharedFont* f = FontManager->CurrentSharedFont;
    // A negative height asks for the em size without internal leading, so subtracting that leading
    // gives back 50.
    int em = f->Metrics.tmHeight - f->Metrics.tmInternalLeading;
    EXPECT_EQ(em, 50);
    EXPECT_EQ(f->GetCharWidth(0x2003), em);
    EXPECT_EQ(f->GetCharWidth(0x2002), MulDiv(em, 50, 100));
    // MulDiv rounds to nearest, so a quarter of 50 is 13; plain integer division would give 12.
    EXPECT_EQ(f->GetCharWidth(0x2005), MulDiv(em, 25, 100));
    for (uint32_t ch : {uint32_t('W'), uint32_t('i'), uint32_t(0xE9), uint32_t(0x20AC), uint32_t(0x0416)}) {
        ABC abc;
        // GDI reports widths for whichever font the DC holds, so the font is selected before its
        // widths are compared.
        SelectObject(ServiceDC(), f->Font);
        ASSERT_TRUE(GetCharABCWidthsW(ServiceDC(), ch, ch, &abc));
        // The advance is the sum of the three parts. A and C may be negative where a glyph
        // overhangs, and B is unsigned, hence the cast.
        EXPECT_EQ(f->GetCharWidth(ch), abc.abcA + int(abc.abcB) + abc.abcC) << ch;
        EXPECT_EQ(f->GetCharWidth(ch), f->GetCharWidth(ch)) << "cached";
    }
    // The characters were asked for out of order, 0x2003 before 0x2002 and 0x0416 last, so this
    // shows new ones are inserted in place. Widths sit in a second array of equal length. W, i and
    // 0xE9 are below 256 and do not enter these arrays.
    EXPECT_TRUE(std::is_sorted(f->WideChars.begin(), f->WideChars.end()));
    EXPECT_EQ(f->WideChars.size(), f->WideWidths.size());
    EXPECT_EQ(f->WideChars.size(), 5u); // three spaces, euro, zhe
}

TEST_F(FontsTest, AscentFromTheOutlineMetrics)
{
    FontManager->SelectFont(MakeFormat(FontRegistry.Times), -1000, true, ServiceDC());
    TSharedFont* f = FontManager->CurrentSharedFont;
    OUTLINETEXTMETRICW otm;
    ASSERT_TRUE(GetOutlineTextMetricsW(ServiceDC(), sizeof otm, &otm));
    // The line gap is split between ascent and descent, the odd unit going to the descent: a gap
    // of 33 would give 16 above and 17 below. otmMacDescent is negative, so subtracting it adds
    // its size.
    int half = int(otm.otmMacLineGap) / 2;
    EXPECT_EQ(f->Metrics.tmAscent, otm.otmMacAscent + half);
    EXPECT_EQ(f->Descent, int(otm.otmMacLineGap) - otm.otmMacDescent - half);
    EXPECT_EQ(f->AscentShift, f->Metrics.tmAscent - otm.otmTextMetrics.tmAscent);
}

TEST_F(FontsTest, TrimmingKeepsTheMostUsedAndTheCurrent)
{
    TCharFormat fmt = MakeFormat(FontRegistry.Arial);
    // Gives 130 fonts four uses each. The extra selection lifts height -2 to five, and -131 enters
    // with a single use, so by use alone it would be the first to go.
    for (int h = 1; h <= 130; ++h)
        for (int k = 0; k < 4; ++k)
            FontManager->SelectFont(fmt, -h, false, ServiceDC());
    FontManager->SelectFont(fmt, -2, false, ServiceDC()); // one more use
    FontManager->SelectFont(fmt, -131, false, ServiceDC()); // new, current, least used
    TSharedFont* current = FontManager->CurrentSharedFont;
    ASSERT_EQ(FontManager->SharedFonts.size(), 131u);
    FontManager->TrimSharedFonts();
    EXPECT_EQ(FontManager->SharedFonts.size(), 129u) << "128 and the current one";
    EXPECT_NE(std::find(FontManager->SharedFonts.begin(), FontManager->SharedFonts.end(), current), FontManager->SharedFonts.end());
    EXPECT_EQ(FontManager->SharedFonts.front()->UseCount, 5);
    EXPECT_EQ(FontManager->SharedFonts.front()->Key[cpSize], -2);
    // Covers the 128 fonts kept for their use, which trimming leaves in descending order of use.
    for (size_t i = 1; i < 128; ++i)
        EXPECT_GE(FontManager->SharedFonts[i - 1]->UseCount, FontManager->SharedFonts[i]->UseCount);
    FontManager->TrimSharedFonts();
    EXPECT_EQ(FontManager->SharedFonts.size(), 129u) << "nothing more to trim";
}

TEST_F(FontsTest, KerningTables)
{
    TRegFont* sans = FontManager->FindFont(u"Liberation Sans", 0);
    TCharFormat fmt = MakeFormat(sans);
    FontManager->SelectFont(fmt, -1000, true, ServiceDC());
    // The table belongs to the format and height, so asking again at -1000 reuses it while -500
    // makes a second one.
    FontManager->SelectKerningPairs(fmt, -1000, ServiceDC());
    TKerningPairs* table = FontManager->CurrentKerningPairs;
    ASSERT_TRUE(table);
    EXPECT_GT(table->Count(), 100);
    EXPECT_LT(FindKerning(table, 'A', 'V'), 0);
    // A pair without an entry gives 0, and so does a null table, so callers need no check of their
    // own.
    EXPECT_EQ(FindKerning(table, 'x', 'q'), 0);
    EXPECT_EQ(FindKerning(nullptr, 'A', 'V'), 0);
    FontManager->SelectKerningPairs(fmt, -1000, ServiceDC());
    EXPECT_EQ(FontManager->KerningTables.size(), 1u);
    FontManager->SelectFont(fmt, -500, true, ServiceDC());
    FontManager->SelectKerningPairs(fmt, -500, ServiceDC());
    EXPECT_EQ(FontManager->KerningTables.size(), 2u);
    // The first table's pointer is used after a second table was added, so tables must stay at
    // their address while the list grows.
    EXPECT_NEAR(FindKerning(FontManager->CurrentKerningPairs, 'A', 'V'), FindKerning(table, 'A', 'V') / 2, 1);
    FontManager->SelectKerningPairs(fmt, -1000, ServiceDC());
    EXPECT_EQ(FontManager->CurrentKerningPairs, table) << "found again, not made";
}

TEST_F(FontsTest, CoverageOfARealFont)
{
    EXPECT_TRUE(FontManager->FontCoversChar(u"DejaVu Sans", 'A'));
    EXPECT_TRUE(FontManager->FontCoversChar(u"DejaVu Sans", 0x0416));
    EXPECT_FALSE(FontManager->FontCoversChar(u"DejaVu Sans", 0x0085)) << "128-159 are never listed";
    EXPECT_FALSE(FontManager->FontCoversChar(u"DejaVu Sans", 0x1F));
}

TEST(FontCharacters, SymbolFontShiftsToEightBits)
{
    bool covered;
    // Encoding 0 marks a symbol font, whose characters are listed by their low byte: 0xF020
    // becomes 0x20 and 0xF0FF becomes 0xFF, 224 in all. The closing 0xFFFF segment adds nothing.
    auto list = CharsOf(BuildFont(0, {{0xF020, 0xF0FF}, {0xFFFF, 0xFFFF}}), covered);
    EXPECT_TRUE(covered);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), 0x20);
    EXPECT_EQ(list.back(), 0xFF);
    EXPECT_EQ(std::count(list.begin(), list.end(), 0x85), 1) << "U+F085 is listed and shifted like the rest";
    EXPECT_EQ(list.size(), size_t(0xFF - 0x20 + 1));
}

TEST(FontCharacters, SegmentsAndDefaults)
{
    bool covered;
    // Each segment meets a different rule. The first starts at 0x10 but is listed from 0x20, the
    // second loses 0x80 to 0x9F from its middle, the third passes whole, and the closing 0xFFFF is
    // dropped.
    auto list = CharsOf(BuildFont(1, {{0x10, 0x41}, {0x7E, 0xA1}, {0x400, 0x401}, {0xFFFF, 0xFFFF}}), covered);
    EXPECT_TRUE(covered);
    std::vector<uint16_t> expect;
    for (uint16_t c = 0x20; c <= 0x41; ++c)
        expect.push_back(c);
    for (uint16_t c : {0x7E, 0x7F, 0xA0, 0xA1, 0x400, 0x401})
        expect.push_back(c);
    EXPECT_EQ(list, expect);
    // No cmap: 32-127 and 160-255, not covered.
    list = CharsOf(BuildFont(-1, {}), covered);
    EXPECT_FALSE(covered);
    EXPECT_EQ(list.size(), size_t(96 + 96));
    EXPECT_EQ(list.front(), 32);
    EXPECT_EQ(list.back(), 255);
    // A damaged cmap (segment count beyond the table) reads as no cmap.
    auto damaged = BuildFont(1, {{0x41, 0x5A}, {0xFFFF, 0xFFFF}});
    // Walks the 16-byte directory records after the 12-byte header to find the cmap; its file
    // offset is in bytes 8 to 11, high byte first.
    for (size_t i = 12; i + 16 <= damaged.size(); i += 16)
        if (std::equal(damaged.begin() + long(i), damaged.begin() + long(i) + 4, "cmap")) {
            size_t off = (size_t(damaged[i + 8]) << 24) | (size_t(damaged[i + 9]) << 16) |
                         (size_t(damaged[i + 10]) << 8) | damaged[i + 11];
            // Overwrites the high byte, turning 4 into 0x7F04, or 16258 segments in a subtable of
            // 32 bytes.
            damaged[off + 12 + 6] = 0x7F; // segCountX2
            break;
        }
    list = CharsOf(damaged, covered);
    EXPECT_FALSE(covered);
    EXPECT_EQ(list.size(), size_t(96 + 96));
}

TEST(FontCharacters, UnicodeBlocks)
{
    EXPECT_EQ(FindUnicodeBlock(0x0020), 0);
    // The lowest 32-bit integer means that no block holds the character, whether it lies in a gap
    // or outside the table. It is no valid index, so callers must test for it before reading
    // UnicodeBlocks.
    EXPECT_EQ(FindUnicodeBlock(0x0800), int32_t(0x80000000));
    EXPECT_EQ(FindUnicodeBlock(0x001F), int32_t(0x80000000));
    EXPECT_EQ(FindUnicodeBlock(0xFFEF), UnicodeBlockCount - 1);
    EXPECT_EQ(FindUnicodeBlock(0xFFF0), int32_t(0x80000000));
    EXPECT_STREQ(UnicodeBlocks[FindUnicodeBlock(0x0416)].Name, "Cyrillic");
    EXPECT_STREQ(UnicodeBlocks[FindUnicodeBlock(0x4E00)].Name, "CJK Unified Ideographs");
    // Blocks must ascend without overlap, so that a character belongs to one block at most; gaps
    // between them are allowed.
    for (int i = 1; i < UnicodeBlockCount; ++i)
        EXPECT_GT(UnicodeBlocks[i].First, UnicodeBlocks[i - 1].Last);
}

// The entry is both input and output. An empty name passes only when the entry is undefined. An
// unregistered name is put to the user: No gives false, Yes registers the name and stores its
// handle in the entry.
TEST_F(FontsTest, CheckFontName)
{
    int32_t entry = PropUndefined;
    EXPECT_TRUE(FontManager->CheckFontName(entry, u"", nullptr)) << "mixed selection, no message";
    // The hook lambdas capture nothing, so their counters, answer and text are static.
    static int asked = 0;
    static int answer = mrNo;
    static std::string text;
    MsgHooks().OptionalMessage = [](const std::string& t, int, int number) {
        ++asked;
        text = t;
        EXPECT_EQ(number, 7);
        return answer;
    };
    static int informed = 0;
    MsgHooks().MessageBox = [](const std::string&, int, uint16_t) {
        ++informed;
        return mrOk;
    };
    entry = FontRegistry.Arial->Handle;
    EXPECT_FALSE(FontManager->CheckFontName(entry, u"", nullptr));
    EXPECT_EQ(FontManager->CheckFontName(entry, u"Unheard Of", nullptr), false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text, "The \"Unheard Of\" font is unavailable on this system. Use this font anyway?");
    answer = mrYes;
    EXPECT_TRUE(FontManager->CheckFontName(entry, u"Unheard Of", nullptr));
    EXPECT_EQ(RegFontOfHandle(entry)->Name, u"Unheard Of");
    EXPECT_TRUE(FontManager->CheckFontName(entry, u"Arial", nullptr));
    EXPECT_EQ(asked, 2) << "registered names are not asked about";
    EXPECT_EQ(entry, FontRegistry.Arial->Handle);
    // Fresh TMsgHooks objects supply the default hooks, so later tests do not reach the lambdas
    // above.
    MsgHooks().OptionalMessage = TMsgHooks().OptionalMessage;
    MsgHooks().MessageBox = TMsgHooks().MessageBox;
}

// Refreshing drops the shared fonts and kerning tables but keeps registry entries at their
// address, even for a face that is not installed, so pointers to entries stay good. Pointers to
// shared fonts do not.
TEST_F(FontsTest, RefreshForgetsFontsButKeepsEntries)
{
    FontManager->SelectFont(MakeFormat(FontRegistry.Arial), -12, true, ServiceDC());
    FontManager->SelectKerningPairs(MakeFormat(FontRegistry.Arial), -12, ServiceDC());
    TRegFont* ghost = FontManager->FindFont(u"Ghost Face", 0);
    // Read right before the refresh, so that changes made by the calls above do not count towards
    // the one step expected.
    const uint32_t generation = FontRegistry.Generation;
    FontManager->RefreshFonts();
    EXPECT_EQ(FontRegistry.Generation, generation + 1) << "text measured before must be measured again";
    EXPECT_TRUE(FontManager->SharedFonts.empty());
    EXPECT_EQ(FontManager->CurrentSharedFont, nullptr);
    EXPECT_TRUE(FontManager->KerningTables.empty());
    EXPECT_EQ(FontManager->FindFont(u"Ghost Face", 0), ghost);
    EXPECT_TRUE(FontRegistry.Arial->Installed);
}

// ListFontFilesIn fills two lists: names pairs a family with an index into files, and files pairs
// a path with a style, 0 regular, 1 bold, 2 italic, 3 both. A family appears once per style, and
// styles without a file of their own borrow one.
TEST(FontFiles, ListsFamiliesWithMissingStyles)
{
    std::string dir = zrv::test::ScratchDir();
    auto copy = [&](const char16_t* face, int weight, bool italic, const std::string& as) {
        auto ref = zrv::platform::MatchFontFile(face, weight, italic);
        ASSERT_FALSE(ref.path.empty());
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + as).parent_path());
        std::filesystem::copy_file(ref.path, dir + "/" + as);
    };
    copy(u"Liberation Serif", 400, false, "serif.ttf");
    // Placed in a subdirectory to show that the search goes below the given folder.
    copy(u"Liberation Serif", 700, false, "sub/serif-bold.ttf");
    copy(u"DejaVu Sans", 400, false, "dv.ttf");
    std::ofstream(dir + "/junk.ttf") << "not a font at all";
    {
        // Keeps only the first 300 bytes of a real font, so the file starts like a font but its
        // data breaks off, unlike the plain text of junk.ttf.
        auto ref = zrv::platform::MatchFontFile(u"Carlito", 400, false);
        std::ifstream in(ref.path, std::ios::binary);
        std::vector<char> head(300);
        in.read(head.data(), long(head.size()));
        std::ofstream(dir + "/cut.ttf", std::ios::binary).write(head.data(), long(head.size()));
    }
    TFontFileList names, files;
    ListFontFilesIn({zrv::platform::Utf8ToUtf16(dir)}, names, files);
    std::map<std::u16string, std::map<int, std::string>> styles; // family -> style -> file name
    for (auto& [name, index] : names) {
        ASSERT_GE(index, 0);
        ASSERT_LT(size_t(index), files.size());
        std::string path = zrv::platform::Utf16ToUtf8(files[size_t(index)].first);
        styles[name][files[size_t(index)].second] = std::filesystem::path(path).filename().string();
    }
    ASSERT_TRUE(styles.count(u"Liberation Serif"));
    auto& serif = styles[u"Liberation Serif"];
    EXPECT_EQ(serif[0], "serif.ttf");
    EXPECT_EQ(serif[1], "serif-bold.ttf");
    EXPECT_EQ(serif[2], "serif.ttf") << "missing italic points at the lowest style";
    EXPECT_EQ(serif[3], "serif.ttf");
    ASSERT_TRUE(styles.count(u"DejaVu Sans"));
    // One regular file is enough for all four styles, each pointing at that file's family.
    EXPECT_EQ(styles[u"DejaVu Sans"].size(), 4u);
    EXPECT_FALSE(styles.count(u"Carlito")) << "a cut-off file is skipped";
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](auto& a, auto& b) { return a.first < b.first; }));
}

}
