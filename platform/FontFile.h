#pragma once
// Reading TrueType and OpenType font files. Every offset read from a file
// is checked against the data; a damaged table reads as missing.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zrv::platform {

// A byte range with big-endian readers; reads past the end fail.
class FontBytes {
public:
    FontBytes() = default;
    FontBytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    bool U8(size_t off, uint8_t& v) const;
    bool U16(size_t off, uint16_t& v) const;
    bool S16(size_t off, int16_t& v) const;
    bool U32(size_t off, uint32_t& v) const;
    // A sub-range; empty when it does not lie within this one.
    FontBytes Sub(size_t off, size_t len) const;

private:
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
};

constexpr uint32_t SfntTag(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// One font of a file (the first of a collection unless another is asked).
class SfntFont {
public:
    // False when the data is no font or its table directory is damaged.
    bool Open(FontBytes file, uint32_t fontIndex = 0);
    // The table's bytes, empty when missing or outside the file.
    FontBytes Table(uint32_t tag) const;
    FontBytes File() const { return FFile; }
    uint32_t FontOffset() const { return FOffset; }
    // How many fonts the file holds (1 for a single font, 0 for no font).
    static uint32_t FontCount(FontBytes file);

private:
    struct Entry {
        uint32_t tag, offset, length;
    };
    FontBytes FFile;
    uint32_t FOffset = 0;
    std::vector<Entry> FTables;
};

// Design metrics of a face, in font units.
struct FaceMetrics {
    uint16_t unitsPerEm = 1000;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t macStyle = 0;
    int16_t hheaAscender = 0, hheaDescender = 0, hheaLineGap = 0;
    uint16_t advanceWidthMax = 0;
    uint16_t numberOfHMetrics = 0;
    uint16_t numGlyphs = 0;
    int16_t indexToLocFormat = 0;
    int16_t xAvgCharWidth = 0;
    uint16_t weightClass = 400;
    uint16_t fsSelection = 0;
    uint16_t winAscent = 0, winDescent = 0;
    int16_t typoAscender = 0, typoDescender = 0, typoLineGap = 0;
    int16_t strikeoutSize = 0, strikeoutPosition = 0;
    uint8_t panose[10] = {};
    int16_t underlinePosition = 0, underlineThickness = 0;
    bool fixedPitch = false;
    uint16_t firstChar = 0, lastChar = 0;
    bool symbolEncoding = false; // a (3, 0) cmap
};

// Reads the tables a face needs; false when head, hhea or hmtx is unusable.
bool ReadFaceMetrics(const SfntFont& font, FaceMetrics& m);

// Maps characters to glyphs from the best Unicode cmap subtable (format 4
// or 12 of platform 3 encodings 10, 1 or 0, or platform 0).
class CharToGlyph {
public:
    // Chooses the best subtable; the mapping itself is built on first use,
    // since listing the installed faces only asks whether a face is a
    // symbol face. The font's bytes must stay until then.
    bool Load(const SfntFont& font);
    uint16_t Glyph(uint32_t ch) const;
    bool Symbol() const { return FSymbol; }
    // Every mapped character with its glyph, ascending.
    const std::vector<std::pair<uint32_t, uint16_t>>& Pairs() const;

private:
    void Build() const;

    FontBytes FSub;
    mutable std::atomic<bool> FBuilt{true};
    mutable std::mutex FBuilding;
    mutable std::vector<std::pair<uint32_t, uint16_t>> FPairs;
    mutable std::vector<uint16_t> FBmp; // direct table for U+0000-U+FFFF
    bool FSymbol = false;
};

// Horizontal advance and left side bearing of a glyph, in font units.
bool GlyphHMetrics(const SfntFont& font, const FaceMetrics& m, uint16_t glyph, uint16_t& advance, int16_t& lsb);
// The glyph's box from the glyf table; false for an empty glyph or none.
bool GlyphBox(const SfntFont& font, const FaceMetrics& m, uint16_t glyph, int16_t& xMin, int16_t& yMin,
              int16_t& xMax, int16_t& yMax);

struct GlyphKern {
    uint16_t left, right;
    int16_t value; // font units
};
// The pairs of the first horizontal format-0 subtable of the kern table.
std::vector<GlyphKern> ReadKernPairs(const SfntFont& font);

// Family name (name id 1, or another id) of the face, preferring Windows
// Unicode records; empty when none is readable.
std::u16string ReadFontName(const SfntFont& font, uint16_t nameId);

}
