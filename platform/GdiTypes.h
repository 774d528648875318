/*
 * Describes bitmaps, fonts, glyphs, pens and brushes as plain records without methods, and
 * supplies the numeric codes that go into their fields: BI_ codes into biCompression, FW_ into
 * lfWeight, PS_ into lopnStyle, BS_ into lbStyle. A static_assert after a record pins its byte
 * count, so a changed field type that alters the size stops the build. It does not notice two
 * fields of equal size trading places, so the order has to be kept by hand.
 */
#pragma once
// Records and constants of the drawing interface, byte for byte where files
// or the program's own records hold them.
#include "platform/WinTypes.h"

// Counts UTF-16 units including the terminating zero, so a face name has at most 31.
constexpr int LF_FACESIZE = 32;

#pragma pack(push, 1)
// Blue comes first here, while PALETTEENTRY starts with red and COLORREF keeps red in its lowest
// byte. Copying between them needs a swap, as the bitmap loader and writer do.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
// Needs the one-byte packing: bfSize would otherwise be aligned to offset 4 and the record would
// grow from 14 to 16 bytes.
struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    // Counted from the start of the file. It sits at byte 2 + 4 + 2 + 2 = 10, where
    // TBitmap::LoadFromStream reads it.
    DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0; // negative: rows top-down
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    // Zero stands for the full table of 2^biBitCount entries, for example 16 at 4 bits.
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Followed in memory by the colour table (bmiColors has as many entries as
// the header announces).
struct BITMAPINFO {
    // sizeof(BITMAPINFO) covers one colour only. A 256-colour header needs 40 + 256 * 4 = 1064
    // bytes, so allocate by the entry count and not by sizeof.
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// The one compression TBitmap::LoadFromStream accepts; it throws on the others.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct LOGFONTW {
    // Negative asks for a character height, positive for a cell height that includes internal
    // leading. 10 points at 96 dpi is -(10 * 96 / 72), about -13.
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    // Zero is ANSI_CHARSET, not DEFAULT_CHARSET, so a font record left at its defaults asks for a
    // specific character set.
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};
};
// 5 * 4 + 8 + 32 * 2 = 92, with no padding.
static_assert(sizeof(LOGFONTW) == 92);

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    char16_t tmFirstChar = 0;
    char16_t tmLastChar = 0;
    char16_t tmDefaultChar = 0;
    char16_t tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
// The fields end at byte 57; alignment of the LONGs pads the record to 60.
static_assert(sizeof(TEXTMETRICW) == 60);

// The parts of the outline metrics the program reads.
struct OUTLINETEXTMETRICW {
    // sizeof works here because a class counts as complete inside its default member initialisers.
    UINT otmSize = sizeof(OUTLINETEXTMETRICW);
    TEXTMETRICW otmTextMetrics;
    UINT otmEMSquare = 0;
    int otmAscent = 0;
    int otmDescent = 0;
    UINT otmLineGap = 0;
    int otmMacAscent = 0;
    int otmMacDescent = 0; // negative below the baseline
    UINT otmMacLineGap = 0;
    int otmsStrikeoutSize = 0;
    int otmsStrikeoutPosition = 0;
    int otmsUnderscoreSize = 0;
    int otmsUnderscorePosition = 0;
    RECT otmrcFontBox;
};

// The advance is abcA + abcB + abcC, where abcA and abcC may be negative. abcB makes the sum
// unsigned, so convert it back to a 32-bit int before widening: -1 + 8 - 1 passes through
// wraparound and still gives 6.
struct ABC {
    int abcA = 0;
    UINT abcB = 0;
    int abcC = 0;
};

// 16.16 fixed-point number: value + fract / 65536.
struct FIXED {
    // The fraction counts upward even for negative numbers: -0.5 is value -1 with fract 32768.
    WORD fract = 0;
    short value = 0;
};
// Defaults to all zeros, which is not the identity; that needs eM11.value and eM22.value set to 1.
struct MAT2 {
    FIXED eM11, eM12, eM21, eM22;
};
static_assert(sizeof(MAT2) == 16);

// A glyph's black box (its inked extent, whole pixels), the box's top-left
// corner relative to the character origin (y up), and the advance.
struct GLYPHMETRICS {
    UINT gmBlackBoxX = 0;
    UINT gmBlackBoxY = 0;
    POINT gmptGlyphOrigin;
    short gmCellIncX = 0;
    short gmCellIncY = 0;
};
static_assert(sizeof(GLYPHMETRICS) == 20);

struct KERNINGPAIR {
    WORD wFirst = 0;
    WORD wSecond = 0;
    int iKernAmount = 0;
};
static_assert(sizeof(KERNINGPAIR) == 8);

struct LOGPEN {
    UINT lopnStyle = 0;
    // Only x carries the pen width; y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};
struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // Pointer-sized because it holds either an HS_ code or, for a pattern brush, a bitmap handle.
    uintptr_t lbHatch = 0;
};

// Character sets
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;
// Weights
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
// Precision and quality
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
// Pitch and family
constexpr BYTE DEFAULT_PITCH = 0;
// Pitch takes the low two bits and family the high nibble, so VARIABLE_PITCH | FF_SWISS is 0x22.
// In tmPitchAndFamily the low bits are the TMPF_ flags instead, where bit 0 has the opposite sense
// of FIXED_PITCH.
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
constexpr BYTE TMPF_FIXED_PITCH = 0x01; // set for variable pitch, as Windows has it
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// Pen styles
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;
// Separates the dash style from the cap, join and geometric bits: PS_GEOMETRIC | PS_ENDCAP_FLAT |
// PS_DASH is 0x10201, and masking leaves 1.
constexpr UINT PS_STYLE_MASK = 0x0F;
constexpr UINT PS_ENDCAP_ROUND = 0x000;
constexpr UINT PS_ENDCAP_SQUARE = 0x100;
constexpr UINT PS_ENDCAP_FLAT = 0x200;
constexpr UINT PS_JOIN_ROUND = 0x0000;
constexpr UINT PS_JOIN_BEVEL = 0x1000;
constexpr UINT PS_JOIN_MITER = 0x2000;
constexpr UINT PS_GEOMETRIC = 0x10000;

// Brush styles and hatches
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// Background modes, text alignment, output options
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
// Contains the TA_RIGHT bit, as TA_BASELINE contains TA_BOTTOM. Compare the value masked with 6 or
// 24 instead of testing single bits.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;

// Mix modes of lines and fills
constexpr int R2_BLACK = 1;
// The code minus one is a truth table over pen bits 1100 and destination bits 1010. R2_XORPEN
// gives 7 - 1 = 0110, the exclusive or.
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOP = 11;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

// Raster operations of blits
constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are a truth table over pattern 0xF0, source 0xCC and destination 0xAA: 0xCC | 0xAA
// is the 0xEE seen here.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// Moves the table byte of the background operation into the top byte. SRCCOPY with PATCOPY gives
// 0xF0CC0020.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// Stretch modes
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
// The mode for which TBitmap::Draw turns on smooth scaling.
constexpr int HALFTONE = 4;

// Regions
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
// Combine modes reuse the numbers of the result codes above: 1 is RGN_AND as an argument but
// NULLREGION as a result.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Device capabilities
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
// Cannot equal a real RGB colour, whose top byte is zero. TBitmap::Pixel returns it for
// coordinates outside the picture.
constexpr DWORD CLR_INVALID = 0xFFFFFFFF;
