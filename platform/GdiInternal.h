#pragma once
// The drawing objects behind the handles; includes Qt. Implementation
// files only.
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QRegion>

#include <map>
#include <memory>
#include <vector>

#include "platform/FontFile.h"
#include "platform/WinGdi.h"

namespace zrv::platform {

enum class GdiKind { Pen, Brush, Font, Bitmap, Region };

// A parsed font file, shared by every font made from it.
struct FontFace {
    std::string path;
    int index = 0;
    std::u16string family;
    QByteArray bytes;
    SfntFont sfnt;
    FaceMetrics metrics;
    CharToGlyph cmap;
    std::vector<GlyphKern> kern; // sorted by left, right
    bool kernLoaded = false;
    std::map<int, QRawFont> raw; // by pixel size
    const QRawFont& Raw(int pixelSize);
    // The same face as the print system's font engine knows it by its file,
    // so a PDF embeds it as text; Raw when that face cannot be found.
    const QRawFont& PrintRaw(int pixelSize);
    std::map<int, QRawFont> printRaw;
    int printState = 0; // 0 not looked up, 1 found, -1 none
    QFont printFont;
};
std::shared_ptr<FontFace> LoadFace(const FontFileRef& ref);

}

struct GdiPen : HPEN__ {
    LOGPEN log;
    QPen pen;
    bool stock = false;
    int selected = 0;
};

struct GdiBrush : HBRUSH__ {
    LOGBRUSH log;
    QBrush brush;
    QImage pattern;     // pattern brushes
    bool monoPattern = false;
    bool stock = false;
    int selected = 0;
};

struct GdiFont : HFONT__ {
    LOGFONTW log;
    std::shared_ptr<zrv::platform::FontFace> face;
    int em = 16;         // pixels per em
    double scaleX = 1.0; // from lfWidth
    // Pixels a face without a bold weight is widened by when bold is asked.
    int boldExtra = 0;
    TEXTMETRICW tm;
    bool stock = false;
    int selected = 0;
    // Advance in pixels of a glyph (cached per glyph).
    std::vector<int> advances;
    int Advance(uint16_t glyph);
    int CharAdvance(uint32_t ch);
    double Scale() const { return double(em) / face->metrics.unitsPerEm; }
    // The font and glyph that show a character: this face's own, or, for a
    // character it lacks, that of the first face in fontconfig's order for
    // the requested family that has it (as Windows substitutes and links
    // faces). A Symbol font with no symbol face shows the Unicode
    // characters of its codes. Glyph 0 when no face has the character.
    struct Shown {
        GdiFont* font;
        uint16_t glyph;
    };
    Shown Resolve(uint32_t ch);
    // Stand-in fonts at this size, made on first need; not handles.
    std::vector<std::unique_ptr<GdiFont>> fallbacks;
    std::map<uint32_t, int> fallbackOf; // character -> index, -1 for none
    int symbolName = -1;                // the requested name is Symbol (-1 not checked yet)
};

struct GdiBitmap : HBITMAP__ {
    // Formats: Mono (1), Indexed8 (4 and 8, depth remembered), BGR888 (24),
    // RGB32 (32).
    QImage image;
    int depth = 32;
    bool dibSection = false;
    bool stock = false;
    int selected = 0;
    // For bitmaps of less than 32 bits selected into a context: the 32-bit
    // image that is drawn on, written back when it is deselected.
    QImage work;
    // A DIB section of less than 32 bits after GdiFlush: the program may
    // write its pixels, so work is made again before the next drawing.
    bool stale = false;
    // The pixels a 4-bit DIB section hands out (rows top-down, two pixels a
    // byte); image holds them one a byte.
    std::vector<uint8_t> packed;
    ~GdiBitmap() override;
};

struct GdiRegion : HRGN__ {
    QRegion region;
};

namespace zrv::platform {

struct DCState {
    GdiFont* font = nullptr;
    GdiPen* pen = nullptr;
    GdiBrush* brush = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    UINT textAlign = 0;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    int charExtra = 0;
    POINT viewportOrg, windowOrg, brushOrg, current;
    bool hasClip = false;
    QRegion clip; // device pixels
};

}

namespace zrv::platform {
struct PrinterDevice;
}

struct HDC__ {
    QImage* surface = nullptr; // what drawing goes to
    // A printer context draws through its own painter into a print job
    // (no surface, so no pixels to read back).
    zrv::platform::PrinterDevice* printer = nullptr;
    HWND owner = nullptr;
    GdiBitmap* bitmap = nullptr; // memory contexts
    GdiBitmap* initialBitmap = nullptr;
    QRegion systemClip;          // paint region of BeginPaint (device)
    zrv::platform::DCState s;
    std::vector<zrv::platform::DCState> saved;
    bool memory = false;
};

namespace zrv::platform {

bool IsLiveObject(HGDIOBJ o);
GdiKind KindOf(HGDIOBJ o);
void RegisterObject(HGDIOBJ o, GdiKind kind);
void UnregisterObject(HGDIOBJ o);
bool IsLiveDC(HDC dc);
// The painter on the context's surface, set up with its clip and origin.
QPainter* PainterFor(HDC dc);
// The surface to write pixels into directly, with painters ended.
QImage* PixelsFor(HDC dc);
// Clip of the context in device pixels (empty region and false: none).
bool EffectiveClip(HDC dc, QRegion& clip);
QPoint LogicalToDevice(HDC dc, int x, int y);
QColor ToQColor(COLORREF c);
COLORREF FromQRgb(QRgb c);
const QImage* BitmapImage(HBITMAP bitmap);
// A context's selected bitmap changed or is about to be read.
void SyncBitmapWork(GdiBitmap* b);
// The pixels the program wrote into a DIB section reach the image, and the
// work image of a stale section is made again (before drawing or reading).
void TakeProgramBits(GdiBitmap* b);
// After GdiFlush: sections of less than 32 bits give their drawing back to
// the pixels the program holds.
void ReleaseSectionsToProgram();
GdiFont* DefaultFont();
void FlushPainters();
void FlushPaintersOn(const QImage* image);
// Called when a context ends, so the global painter does not outlive it.
void EndPainterOf(HDC dc);
// The drawing area of a context in device pixels.
QRect SurfaceBounds(HDC dc);
// Printer contexts (Print.cpp): the page's painter, set up with the
// context's clip and origin (null while no page is open), the device
// capabilities, and freeing the job when the context goes.
QPainter* PrinterPainter(HDC dc);
int PrinterDeviceCaps(HDC dc, int index);
QRect PrinterBounds(HDC dc);
void DestroyPrinterDevice(HDC dc);

}

namespace zrv::platform {

// The ternary raster operation (index 0-255) on pattern, source and destination bits.
inline uint32_t Rop3(uint8_t rop, uint32_t P, uint32_t S, uint32_t D)
{
    switch (rop) {
    case 0xCC: return S;
    case 0xF0: return P;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFF;
    case 0x55: return ~D;
    case 0x66: return S ^ D;
    case 0x88: return S & D;
    case 0xEE: return S | D;
    case 0x5A: return P ^ D;
    case 0x33: return ~S;
    case 0xAA: return D;
    default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((rop >> i) & 1)
            r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    return r;
}
inline bool UsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
inline bool UsesPattern(uint8_t rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

// Draws glyphs of the font at positions relative to the baseline origin
// (painter coordinates, turned and stretched by the caller), with the
// font's synthesized bold, underline and strike-out across width.
void DrawGlyphRun(QPainter* p, GdiFont* f, QPointF origin, const QVector<quint32>& glyphs,
                  const QVector<QPointF>& positions, double width, const QColor& color);

// A 32-bit image of a packed DIB (header, colour table, pixels), null when
// the header is damaged or unsupported. bitsSize bounds the pixel reads.
// A new image for the pixels of a window or a bitmap (contents undefined).
// From 1 MiB on a 32-bit image's memory lies in huge pages: the first touch
// of fresh memory then costs one fault per 2 MiB instead of one per page,
// and the start fills several screen-sized images.
QImage NewPixelImage(int width, int height, QImage::Format format);
// A 32-bit image whose pixels are all zero words (black, as a new DIB
// section's are). From 1 MiB on its memory is fresh zero pages in huge pages
// that are not written here: only the parts drawn on ever cost memory.
QImage NewBlackPixelImage(int width, int height);
QImage DibToImage(const BITMAPINFO* info, const void* bits, size_t bitsSize);
// The same from a header and pixels held apart (as metafile records carry
// them): core and info headers, colour tables of 3 or 4 bytes, sizes within
// the picture cap. indexes: pixels of up to 8 bits show their palette index
// in every channel (masks).
QImage DibBytesToImage(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize,
                       bool indexes = false);
// The bytes of pixels a packed DIB of this header holds.
size_t DibImageSize(const BITMAPINFOHEADER& h);
}
