/*
 * Reads the sfnt tables of TrueType and OpenType fonts straight from bytes: face metrics,
 * character maps, glyph advances and boxes, kerning pairs and names. Every read goes through
 * FontBytes, which checks the range and reports failure, so damaged offsets end in a false or
 * empty result. SfntFont::Open must succeed first, since the readers fetch their tables through
 * SfntFont::Table; the glyph readers also need the FaceMetrics that ReadFaceMetrics fills.
 * CharToGlyph works in two steps: Load only picks a cmap subtable, and the first lookup expands it
 * under a lock.
 */
#include "platform/FontFile.h"

#include <algorithm>

namespace zrv::platform {

bool FontBytes::U8(size_t off, uint8_t& v) const
{
    if (off >= FSize)
        return false;
    v = FData[off];
    return true;
}

// Big-endian, as all sfnt numbers are: bytes 01 02 give 0x0102. On failure v keeps its old value,
// which ReadFaceMetrics relies on for optional fields. The check subtracts instead of adding so
// that a huge off cannot wrap around.
bool FontBytes::U16(size_t off, uint16_t& v) const
{
    if (off > FSize || FSize - off < 2)
        return false;
    v = uint16_t((FData[off] << 8) | FData[off + 1]);
    return true;
}

bool FontBytes::S16(size_t off, int16_t& v) const
{
    uint16_t u;
    if (!U16(off, u))
        return false;
    v = int16_t(u);
    return true;
}

bool FontBytes::U32(size_t off, uint32_t& v) const
{
    if (off > FSize || FSize - off < 4)
        return false;
    v = (uint32_t(FData[off]) << 24) | (uint32_t(FData[off + 1]) << 16) | (uint32_t(FData[off + 2]) << 8) |
        uint32_t(FData[off + 3]);
    return true;
}

// All or nothing: a range that runs past the end gives an empty FontBytes, not a shortened one.
FontBytes FontBytes::Sub(size_t off, size_t len) const
{
    if (off > FSize || FSize - off < len)
        return FontBytes();
    return FontBytes(FData + off, len);
}

// Number of faces in the file: 1 for a plain font, the stored count for a collection, 0 for
// anything else.
uint32_t SfntFont::FontCount(FontBytes file)
{
    uint32_t tag;
    if (!file.U32(0, tag))
        return 0;
    if (tag == SfntTag('t', 't', 'c', 'f')) {
        uint32_t n;
        // The offset list starts at byte 12 with 4 bytes per face, so a 20-byte file can hold at
        // most 2. The read at 8 succeeding proves the size is at least 12, which keeps the
        // subtraction from wrapping.
        if (!file.U32(8, n) || n > (file.Size() - 12) / 4)
            return 0;
        return n;
    }
    if (tag == 0x00010000 || tag == SfntTag('O', 'T', 'T', 'O') || tag == SfntTag('t', 'r', 'u', 'e'))
        return 1;
    return 0;
}

// Finds the face's table directory and copies its entries. A plain font accepts index 0 only; in a
// collection the index selects an offset to the directory.
bool SfntFont::Open(FontBytes file, uint32_t fontIndex)
{
    FFile = file;
    FTables.clear();
    uint32_t tag;
    if (!file.U32(0, tag))
        return false;
    uint32_t offset = 0;
    if (tag == SfntTag('t', 't', 'c', 'f')) {
        if (fontIndex >= FontCount(file) || !file.U32(12 + 4 * size_t(fontIndex), offset))
            return false;
        if (!file.U32(offset, tag))
            return false;
    } else if (fontIndex != 0) {
        return false;
    }
    if (tag != 0x00010000 && tag != SfntTag('O', 'T', 'T', 'O') && tag != SfntTag('t', 'r', 'u', 'e'))
        return false;
    uint16_t count;
    if (!file.U16(offset + 4, count))
        return false;
    FOffset = offset;
    // Records are 16 bytes: tag, checksum (not read), offset, length. Offsets count from the start
    // of the file, also inside a collection. They are not checked here; Table does that when it
    // cuts the range.
    for (uint32_t i = 0; i < count; ++i) {
        size_t rec = offset + 12 + 16 * size_t(i);
        Entry e;
        if (!file.U32(rec, e.tag) || !file.U32(rec + 8, e.offset) || !file.U32(rec + 12, e.length))
            return false;
        FTables.push_back(e);
    }
    return true;
}

// A missing table and one whose range leaves the file look the same to callers: both come back
// empty, and reads from them fail. With duplicate tags the first entry wins.
FontBytes SfntFont::Table(uint32_t tag) const
{
    for (const auto& e : FTables)
        if (e.tag == tag)
            return FFile.Sub(e.offset, e.length);
    return FontBytes();
}

// Needs usable head, hhea and hmtx tables and fails without them; maxp, OS/2 and post are
// optional, and gaps they leave are filled with derived values.
bool ReadFaceMetrics(const SfntFont& font, FaceMetrics& m)
{
    FontBytes head = font.Table(SfntTag('h', 'e', 'a', 'd'));
    FontBytes hhea = font.Table(SfntTag('h', 'h', 'e', 'a'));
    FontBytes hmtx = font.Table(SfntTag('h', 'm', 't', 'x'));
    if (!head.U16(18, m.unitsPerEm) || m.unitsPerEm < 16 || !head.S16(36, m.xMin) || !head.S16(38, m.yMin) ||
        !head.S16(40, m.xMax) || !head.S16(42, m.yMax) || !head.U16(44, m.macStyle) ||
        !head.S16(50, m.indexToLocFormat))
        return false;
    if (!hhea.S16(4, m.hheaAscender) || !hhea.S16(6, m.hheaDescender) || !hhea.S16(8, m.hheaLineGap) ||
        !hhea.U16(10, m.advanceWidthMax) || !hhea.U16(34, m.numberOfHMetrics) || m.numberOfHMetrics == 0)
        return false;
    // Each full hmtx record takes 4 bytes, so 3 records need at least 12.
    if (hmtx.Size() < size_t(m.numberOfHMetrics) * 4)
        return false;
    FontBytes maxp = font.Table(SfntTag('m', 'a', 'x', 'p'));
    if (!maxp.U16(4, m.numGlyphs))
        m.numGlyphs = m.numberOfHMetrics;
    FontBytes os2 = font.Table(SfntTag('O', 'S', '/', '2'));
    // Results of the reads inside are ignored on purpose: a shorter table leaves the fields beyond
    // its end as they were on entry.
    if (os2.S16(2, m.xAvgCharWidth) && os2.U16(4, m.weightClass)) {
        os2.S16(26, m.strikeoutSize);
        os2.S16(28, m.strikeoutPosition);
        for (int i = 0; i < 10; ++i)
            os2.U8(32 + i, m.panose[i]);
        os2.U16(62, m.fsSelection);
        os2.U16(64, m.firstChar);
        os2.U16(66, m.lastChar);
        os2.S16(68, m.typoAscender);
        os2.S16(70, m.typoDescender);
        os2.S16(72, m.typoLineGap);
        os2.U16(74, m.winAscent);
        os2.U16(76, m.winDescent);
    }
    // hhea stores the descent as a negative number while winDescent is positive, so -400 becomes
    // 400. This has to come before the strikeout position, which is derived from winAscent.
    if (m.winAscent == 0 && m.winDescent == 0) {
        m.winAscent = uint16_t(std::max<int>(0, m.hheaAscender));
        m.winDescent = uint16_t(std::max<int>(0, -m.hheaDescender));
    }
    if (m.xAvgCharWidth <= 0)
        m.xAvgCharWidth = int16_t(std::min<int>(m.advanceWidthMax / 2, 32767));
    FontBytes post = font.Table(SfntTag('p', 'o', 's', 't'));
    uint32_t fixed = 0;
    post.S16(8, m.underlinePosition);
    post.S16(10, m.underlineThickness);
    if (post.U32(12, fixed))
        m.fixedPitch = fixed != 0;
    // Without a size of its own the strikeout is as thick as the underline, or a twentieth of the
    // em: 2048 units give 102.
    if (m.strikeoutSize <= 0)
        m.strikeoutSize = m.underlineThickness > 0 ? m.underlineThickness : int16_t(m.unitsPerEm / 20);
    if (m.strikeoutPosition <= 0)
        m.strikeoutPosition = int16_t(m.winAscent / 3);
    // The lower limit matters for tiny ems: 16 / 20 is 0, which becomes 1.
    if (m.underlineThickness <= 0)
        m.underlineThickness = int16_t(std::max(1, m.unitsPerEm / 20));
    return true;
}

namespace {

// Expands a segment-based subtable into character and glyph pairs. Characters that map to glyph 0,
// the missing glyph, are left out, so a lookup that finds nothing and one for an unmapped
// character agree.
void LoadFormat4(FontBytes sub, std::vector<std::pair<uint32_t, uint16_t>>& out)
{
    uint16_t segX2;
    if (!sub.U16(6, segX2) || segX2 < 2)
        return;
    size_t segs = segX2 / 2;
    // Four parallel arrays follow the 14-byte header, with 2 bytes of padding after the first. For
    // segX2 = 8 they start at 14, 24, 32 and 40.
    size_t ends = 14, starts = 16 + segX2, deltas = 16 + 2 * size_t(segX2), ranges = 16 + 3 * size_t(segX2);
    for (size_t i = 0; i < segs; ++i) {
        uint16_t end, start, rangeOffset;
        int16_t delta;
        if (!sub.U16(ends + 2 * i, end) || !sub.U16(starts + 2 * i, start) || !sub.S16(deltas + 2 * i, delta) ||
            !sub.U16(ranges + 2 * i, rangeOffset))
            return;
        if (start > end)
            continue;
        for (uint32_t c = start; c <= end; ++c) {
            // U+FFFF is no character; the format's closing segment uses it as an end mark.
            if (c == 0xFFFF)
                break;
            uint16_t g;
            if (rangeOffset == 0) {
                // The sum wraps modulo 65536: character 0x41 with delta -29 gives glyph 36.
                g = uint16_t(c + uint16_t(delta));
            } else {
                // rangeOffset counts bytes from its own slot in the array. With ranges = 40, i = 1
                // and rangeOffset = 6, the segment's third character is read at 42 + 6 + 4 = 52.
                size_t at = ranges + 2 * i + rangeOffset + 2 * size_t(c - start);
                if (!sub.U16(at, g))
                    break;
                if (g)
                    g = uint16_t(g + uint16_t(delta));
            }
            if (g)
                out.emplace_back(c, g);
        }
    }
}

// Expands a subtable of 12-byte groups, each mapping consecutive characters to consecutive glyphs;
// it also reaches characters above U+FFFF.
void LoadFormat12(FontBytes sub, std::vector<std::pair<uint32_t, uint16_t>>& out)
{
    uint32_t groups;
    if (!sub.U32(12, groups) || groups > (sub.Size() - 16) / 12)
        return;
    for (uint32_t i = 0; i < groups; ++i) {
        uint32_t start, end, glyph;
        size_t at = 16 + 12 * size_t(i);
        if (!sub.U32(at, start) || !sub.U32(at + 4, end) || !sub.U32(at + 8, glyph))
            return;
        if (start > end || end > 0x10FFFF || end - start > 0x10FFFF)
            continue;
        for (uint32_t c = start; c <= end; ++c) {
            uint32_t g = glyph + (c - start);
            // Glyph numbers are kept in 16 bits, and they only rise within a group, so the rest of
            // it is dropped.
            if (g > 0xFFFF)
                break;
            if (g)
                out.emplace_back(c, uint16_t(g));
        }
    }
}

}

// Chooses the best subtable that can be read, without expanding it. Returns false when there is
// none, and every lookup then yields 0.
bool CharToGlyph::Load(const SfntFont& font)
{
    std::lock_guard<std::mutex> lock(FBuilding);
    FPairs.clear();
    FBmp.clear();
    FSub = FontBytes();
    // Counts as built while the tables are empty, so that after an early return lookups do not
    // call Build. Only success sets it back to false.
    FBuilt = true;
    FSymbol = false;
    FontBytes cmap = font.Table(SfntTag('c', 'm', 'a', 'p'));
    uint16_t n;
    if (!cmap.U16(2, n))
        return false;
    // Best first: full Unicode, BMP Unicode, Unicode platform, symbol.
    int bestRank = 0;
    FontBytes best;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t platform, encoding;
        uint32_t offset;
        if (!cmap.U16(4 + 8 * size_t(i), platform) || !cmap.U16(6 + 8 * size_t(i), encoding) ||
            !cmap.U32(8 + 8 * size_t(i), offset))
            break;
        uint16_t format;
        if (!cmap.U16(offset, format))
            continue;
        FontBytes sub;
        uint32_t len = 0;
        if (format == 4) {
            uint16_t l16;
            if (!cmap.U16(offset + 2, l16))
                continue;
            len = l16;
        } else if (format == 12) {
            if (!cmap.U32(offset + 4, len))
                continue;
        } else {
            continue;
        }
        // Format 4 holds its length in 16 bits at byte 2, format 12 in 32 bits at byte 4. A length
        // that runs past the table gives an empty result here.
        sub = cmap.Sub(offset, len);
        if (sub.Empty()) {
            // Some fonts understate the length of the last subtable.
            sub = cmap.Sub(offset, cmap.Size() - offset);
            if (sub.Empty())
                continue;
        }
        int rank = 0;
        if (platform == 3 && encoding == 10 && format == 12)
            rank = 5;
        else if (platform == 0 && format == 12)
            rank = 4;
        else if (platform == 3 && encoding == 1)
            rank = 3;
        else if (platform == 0)
            rank = 2;
        else if (platform == 3 && encoding == 0)
            rank = 1;
        // Strictly greater, so the first of equally ranked subtables stays; rank 0 is never
        // chosen.
        if (rank > bestRank) {
            bestRank = rank;
            best = sub;
        }
    }
    if (!bestRank)
        return false;
    FSymbol = bestRank == 1;
    FSub = best;
    FBuilt = false;
    return true;
}

// Runs from the const lookups on first use and fills both the sorted pair list and the direct
// table for characters below U+10000.
void CharToGlyph::Build() const
{
    std::lock_guard<std::mutex> lock(FBuilding);
    // Checked again under the lock: another thread may have finished the work while this one
    // waited.
    if (FBuilt)
        return;
    FBmp.assign(0x10000, 0);
    uint16_t format = 0;
    FSub.U16(0, format);
    if (format == 4)
        LoadFormat4(FSub, FPairs);
    else
        LoadFormat12(FSub, FPairs);
    // Sorting orders by character, then glyph, so unique keeps the lowest glyph of a repeated
    // character: of (0x41, 40) and (0x41, 36) the second stays.
    std::sort(FPairs.begin(), FPairs.end());
    FPairs.erase(std::unique(FPairs.begin(), FPairs.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 FPairs.end());
    for (const auto& [c, g] : FPairs)
        if (c < 0x10000)
            FBmp[c] = g;
    // Must come last. A thread that sees true through its acquire load skips the lock and has to
    // find both tables complete.
    FBuilt.store(true, std::memory_order_release);
}

// Pairs in ascending character order, one per character. Symbol fonts show their U+F0xx codes
// here; the 8-bit alias exists only in Glyph. The next Load empties the referenced list.
const std::vector<std::pair<uint32_t, uint16_t>>& CharToGlyph::Pairs() const
{
    if (!FBuilt.load(std::memory_order_acquire))
        Build();
    return FPairs;
}

uint16_t CharToGlyph::Glyph(uint32_t ch) const
{
    if (!FBuilt.load(std::memory_order_acquire))
        Build();
    if (ch < FBmp.size()) {
        uint16_t g = FBmp[ch];
        // Symbol fonts map their characters at U+F0xx; 8-bit text reaches them.
        if (!g && FSymbol && ch < 0x100)
            g = FBmp[0xF000 + ch];
        return g;
    }
    // Stored glyphs are never 0, so (ch, 0) sorts just before the pair for ch, if there is one.
    auto it = std::lower_bound(FPairs.begin(), FPairs.end(), std::make_pair(ch, uint16_t(0)));
    return it != FPairs.end() && it->first == ch ? it->second : 0;
}

// Advance and left side bearing in font units, from the two parts of hmtx.
bool GlyphHMetrics(const SfntFont& font, const FaceMetrics& m, uint16_t glyph, uint16_t& advance, int16_t& lsb)
{
    FontBytes hmtx = font.Table(SfntTag('h', 'm', 't', 'x'));
    if (m.numberOfHMetrics == 0)
        return false;
    if (glyph < m.numberOfHMetrics)
        return hmtx.U16(4 * size_t(glyph), advance) && hmtx.S16(4 * size_t(glyph) + 2, lsb);
    // Glyphs past the full records share the last advance and have only a 2-byte bearing each.
    // With 3 records, glyph 5 takes its advance at byte 8 and its bearing at 12 + 4 = 16.
    if (!hmtx.U16(4 * size_t(m.numberOfHMetrics - 1), advance))
        return false;
    size_t at = 4 * size_t(m.numberOfHMetrics) + 2 * size_t(glyph - m.numberOfHMetrics);
    if (!hmtx.S16(at, lsb))
        lsb = 0;
    return true;
}

// Bounding box from the glyf header. False for fonts without glyf outlines and for glyphs without
// an outline, such as a space.
bool GlyphBox(const SfntFont& font, const FaceMetrics& m, uint16_t glyph, int16_t& xMin, int16_t& yMin,
              int16_t& xMax, int16_t& yMax)
{
    FontBytes loca = font.Table(SfntTag('l', 'o', 'c', 'a'));
    FontBytes glyf = font.Table(SfntTag('g', 'l', 'y', 'f'));
    if (loca.Empty() || glyf.Empty() || glyph >= m.numGlyphs)
        return false;
    uint32_t start, end;
    // A glyph's data runs from its own loca entry to the next one. The short form stores half the
    // offset: 150 means byte 300.
    if (m.indexToLocFormat == 0) {
        uint16_t a, b;
        if (!loca.U16(2 * size_t(glyph), a) || !loca.U16(2 * size_t(glyph) + 2, b))
            return false;
        start = uint32_t(a) * 2;
        end = uint32_t(b) * 2;
    } else {
        if (!loca.U32(4 * size_t(glyph), start) || !loca.U32(4 * size_t(glyph) + 4, end))
            return false;
    }
    // The header takes 10 bytes: the contour count, then the four box values.
    if (end <= start || end - start < 10)
        return false;
    FontBytes g = glyf.Sub(start, end - start);
    return g.S16(2, xMin) && g.S16(4, yMin) && g.S16(6, xMax) && g.S16(8, yMax) && xMax >= xMin;
}

// Returns the pairs of the first subtable that fits, in file order; later subtables are not
// merged. A truncated pair list yields the pairs read so far.
std::vector<GlyphKern> ReadKernPairs(const SfntFont& font)
{
    std::vector<GlyphKern> out;
    FontBytes kern = font.Table(SfntTag('k', 'e', 'r', 'n'));
    uint16_t version, nTables;
    if (!kern.U16(0, version) || version != 0 || !kern.U16(2, nTables))
        return out;
    size_t at = 4;
    for (uint32_t t = 0; t < nTables; ++t) {
        uint16_t length, coverage;
        if (!kern.U16(at + 2, length) || !kern.U16(at + 4, coverage))
            return out;
        // Format 0, horizontal, not cross-stream, not minimum values.
        if ((coverage >> 8) == 0 && (coverage & 0x0F) == 0x01) {
            uint16_t nPairs;
            if (!kern.U16(at + 6, nPairs))
                return out;
            for (uint32_t i = 0; i < nPairs; ++i) {
                // Pairs of 6 bytes begin after the 6-byte subtable header, the pair count and
                // three search fields: 6 + 8 = 14.
                size_t p = at + 14 + 6 * size_t(i);
                GlyphKern k;
                if (!kern.U16(p, k.left) || !kern.U16(p + 2, k.right) || !kern.S16(p + 4, k.value))
                    break;
                out.push_back(k);
            }
            return out;
        }
        if (length < 6)
            return out;
        at += length;
    }
    return out;
}

// Prefers the US English Windows name (language 0x409) and returns it at once. Otherwise the first
// non-empty text from a handled platform is used, or an empty string when there is none.
std::u16string ReadFontName(const SfntFont& font, uint16_t nameId)
{
    FontBytes name = font.Table(SfntTag('n', 'a', 'm', 'e'));
    uint16_t count, strOffset;
    if (!name.U16(2, count) || !name.U16(4, strOffset))
        return {};
    std::u16string fallback;
    for (uint32_t i = 0; i < count; ++i) {
        size_t r = 6 + 12 * size_t(i);
        uint16_t platform, encoding, language, id, length, offset;
        if (!name.U16(r, platform) || !name.U16(r + 2, encoding) || !name.U16(r + 4, language) ||
            !name.U16(r + 6, id) || !name.U16(r + 8, length) || !name.U16(r + 10, offset))
            break;
        if (id != nameId)
            continue;
        FontBytes s = name.Sub(size_t(strOffset) + offset, length);
        if (s.Empty())
            continue;
        std::u16string text;
        if (platform == 3 || platform == 0) {
            // Big-endian UTF-16, taken unit by unit, so surrogate pairs pass through unchanged; an
            // odd last byte is ignored.
            for (size_t k = 0; k + 1 < s.Size(); k += 2) {
                uint16_t c;
                s.U16(k, c);
                text.push_back(char16_t(c));
            }
            if (platform == 3 && language == 0x409)
                return text;
            if (fallback.empty())
                fallback = text;
        } else if (platform == 1 && fallback.empty()) {
            for (size_t k = 0; k < s.Size(); ++k)
                text.push_back(char16_t(s.Data()[k]));
            fallback = text;
        }
    }
    return fallback;
}

}
