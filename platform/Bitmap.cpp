// Bitmaps over QImage, DIB sections, and BMP streams.
#include "platform/Bitmap.h"

#include <QBuffer>
#include <QImageReader>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/BmpHeaders.h"
#include "platform/ByteOrder.h"
#include "platform/GdiInternal.h"
#include "platform/Graphics.h"

namespace zrv::platform {

namespace {

// DIB sections of less than 32 bits: their pixels and the image drawn on differ.
std::set<GdiBitmap*>& NarrowSections()
{
    // Never deleted, so a bitmap destroyed late in the program's exit can still take itself out of
    // the set.
    static auto* s = new std::set<GdiBitmap*>;
    return *s;
}

// Bytes of a 4-bit row, rounded up to 32 bits: 9 pixels are 36 bits and take 8 bytes.
size_t NibbleStride(int width) { return ((size_t(width) * 4 + 31) / 32) * 4; }

// Writes the image's index bytes into the section's packed rows, the even pixel in the high half
// of each byte. Indexes 3 and 10 become 0x3A; with an odd width the last low half is 0.
void PackNibbles(GdiBitmap* b)
{
    const QImage& img = b->image;
    size_t stride = NibbleStride(img.width());
    for (int y = 0; y < img.height(); ++y) {
        const uchar* s = img.constScanLine(y);
        uint8_t* d = b->packed.data() + stride * size_t(y);
        for (int x = 0; x < img.width(); x += 2)
            d[x / 2] = uint8_t((s[x] & 0x0F) << 4 | (x + 1 < img.width() ? s[x + 1] & 0x0F : 0));
    }
}

// The way back: 0x3A becomes the index bytes 3 and 10. Needed before the image is read whenever
// the program may have written to the packed rows.
void UnpackNibbles(GdiBitmap* b)
{
    QImage& img = b->image;
    size_t stride = NibbleStride(img.width());
    for (int y = 0; y < img.height(); ++y) {
        const uint8_t* s = b->packed.data() + stride * size_t(y);
        uchar* d = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x)
            d[x] = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
    }
}

// 4-bit pixels are kept one index to a byte, like 8-bit ones. Format_BGR888 has the byte order of
// a 24-bit DIB, so such rows can be copied unchanged.
QImage::Format FormatOfDepth(int depth)
{
    switch (depth) {
    case 1: return QImage::Format_Mono;
    case 4:
    case 8: return QImage::Format_Indexed8;
    case 24: return QImage::Format_BGR888;
    default: return QImage::Format_RGB32;
    }
}

}

// Gives RGB32 images of 1 MiB and more memory aligned to 2 MiB, so that the kernel can back it
// with huge pages; others get the toolkit's own memory. The pixels are not initialised, so a
// caller must fill them or use NewBlackPixelImage.
QImage NewPixelImage(int width, int height, QImage::Format format)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    if (format != QImage::Format_RGB32 || width <= 0 || height <= 0)
        return QImage(width, height, format);
    const size_t stride = size_t(width) * 4;
    const size_t bytes = stride * size_t(height);
    if (bytes < (size_t(1) << 20))
        return QImage(width, height, format);
    // aligned_alloc wants a size that is a multiple of the alignment. 1920 by 1080 is 8,294,400
    // bytes and becomes 8,388,608, four huge pages.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory)
        return QImage(width, height, format);
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    // The image now owns the memory: the cleanup function frees it when the last copy sharing it
    // goes.
    return QImage(static_cast<uchar*>(memory), width, height, qsizetype(stride), format,
                  [](void* p) { std::free(p); }, memory);
}

// Large images come from a fresh anonymous mapping, which the kernel hands out zeroed, so they
// need no clearing pass that would touch each page at once. Every byte is 0, the unused top one of
// each pixel included.
QImage NewBlackPixelImage(int width, int height)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t stride = size_t(std::max(width, 0)) * 4;
    const size_t bytes = stride * size_t(std::max(height, 0));
    if (bytes >= (size_t(1) << 20)) {
        // Mapped with room to start on a huge-page boundary; the rest is given back.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        // mmap promises only ordinary page alignment, so one huge page more than needed is mapped.
        void* raw = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
            // If the mapping starts at 3 MiB, the aligned start is 4 MiB: 1 MiB is given back in
            // front and 1 MiB behind. If it is already aligned, nothing goes in front and 2 MiB
            // behind.
            const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
            if (aligned > start)
                ::munmap(raw, aligned - start);
            if (aligned + rounded < start + rounded + kHugePage)
                ::munmap(reinterpret_cast<void*>(aligned + rounded), start + kHugePage - aligned);
            void* memory = reinterpret_cast<void*>(aligned);
            ::madvise(memory, rounded, MADV_HUGEPAGE);
            // munmap needs the length as well, but the image passes its cleanup function just one
            // pointer, so both travel in this record, which the cleanup deletes.
            struct Mapping {
                void* Start;
                size_t Size;
            };
            return QImage(static_cast<uchar*>(memory), width, height, qsizetype(stride), QImage::Format_RGB32,
                          [](void* info) {
                              auto* m = static_cast<Mapping*>(info);
                              ::munmap(m->Start, m->Size);
                              delete m;
                          },
                          new Mapping{memory, rounded});
        }
    }
    // For small images, and for large ones when the mapping failed.
    QImage image(width, height, QImage::Format_RGB32);
    // Not fill(0): the toolkit sets the unused top byte of each word then.
    if (!image.isNull())
        std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    return image;
}

namespace {

// Makes and registers a black bitmap; null when a side is outside 1 to 32768 or there is no
// memory. A 1-bit bitmap gets a black and white table; 4- and 8-bit tables are all black until
// someone sets colours.
GdiBitmap* NewBitmap(int w, int h, int depth)
{
    if (w <= 0 || h <= 0 || w > 0x8000 || h > 0x8000)
        return nullptr;
    auto* b = new GdiBitmap;
    b->depth = depth;
    const QImage::Format format = FormatOfDepth(depth);
    // 32-bit images must take the black variant, as no branch below fills them.
    b->image = format == QImage::Format_RGB32 ? NewBlackPixelImage(w, h) : NewPixelImage(w, h, format);
    if (b->image.isNull()) {
        delete b;
        return nullptr;
    }
    if (depth == 1) {
        b->image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        b->image.fill(0);
    } else if (depth <= 8) {
        QVector<QRgb> table(1 << depth, qRgb(0, 0, 0));
        b->image.setColorTable(table);
        b->image.fill(0);
    } else if (format != QImage::Format_RGB32) {
        b->image.fill(Qt::black);
    }
    RegisterObject(b, GdiKind::Bitmap);
    return b;
}

// Turns a handle into a bitmap, or null for a dead handle or another kind of object. The liveness
// test comes first, so KindOf is not asked about a handle that is gone.
GdiBitmap* BitmapOf(HGDIOBJ h)
{
    return IsLiveObject(h) && KindOf(h) == GdiKind::Bitmap ? static_cast<GdiBitmap*>(h) : nullptr;
}

// The table entry with the smallest squared distance in red, green and blue. The first of equal
// entries wins and an exact match ends the search; an empty table gives 0.
int NearestIndex(const QVector<QRgb>& table, QRgb c)
{
    int best = 0, bestD = INT32_MAX;
    for (int i = 0; i < table.size(); ++i) {
        int dr = qRed(table[i]) - qRed(c), dg = qGreen(table[i]) - qGreen(c), db = qBlue(table[i]) - qBlue(c);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
            if (!d)
                break;
        }
    }
    return best;
}


// Zero bits below the mask's lowest set bit: 5 for 0x07E0. A zero mask gives 0 instead of looping
// for ever.
int MaskShift(uint32_t m)
{
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// Length of the mask's lowest run of ones: 6 for 0x07E0.
int MaskBits(uint32_t m)
{
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}
// Cuts one colour out of a pixel and scales it to 0..255 with rounding. In a 5-bit field 31 gives
// 255 and 16 gives (16 * 255 + 15) / 31 = 132. Fields wider than 8 bits keep their top 8; a zero
// mask gives 0.
uint8_t Channel(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    int bits = MaskBits(mask);
    uint32_t x = (v & mask) >> MaskShift(mask);
    if (bits >= 8)
        return uint8_t(x >> (bits - 8));
    return uint8_t(bits ? (x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1) : 0);
}

// Copies a row of 1, 4, 8 or 24 bits a pixel into an image row of the
// matching format (a 4-bit pixel becomes one index byte); false for other
// depths.
bool CopyPackedRow(uchar* dst, const uint8_t* src, int width, int depth)
{
    switch (depth) {
    // Both sides hold the leftmost pixel in the top bit, so whole bytes are copied; 9 pixels take
    // 2.
    case 1: std::memcpy(dst, src, (size_t(width) + 7) / 8); return true;
    case 4:
        for (int x = 0; x < width; ++x)
            dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
        return true;
    case 8: std::memcpy(dst, src, size_t(width)); return true;
    case 24: std::memcpy(dst, src, size_t(width) * 3); return true; // both blue, green, red in memory
    default: return false;
    }
}

// Decodes the pixels of a DIB in its own depth; false on damage.
bool DecodeDib(const BITMAPINFOHEADER& h, const uint8_t* colors, size_t colorCount, const uint8_t* bits,
               size_t bitsSize, const uint32_t* masks, QImage& out, int& depthOut)
{
    int w = h.biWidth, height = std::abs(h.biHeight);
    bool topDown = h.biHeight < 0;
    int depth = h.biBitCount;
    if (w <= 0 || height <= 0 || w > 0x8000 || height > 0x8000 || h.biPlanes != 1)
        return false;
    QVector<QRgb> table;
    for (size_t i = 0; i < colorCount; ++i)
        table << qRgb(colors[4 * i + 2], colors[4 * i + 1], colors[4 * i]);
    if (depth <= 8) {
        // Fills up with black or cuts so that the table has exactly as many entries as the depth
        // has indexes; a damaged count cannot leave a pixel without a colour.
        size_t n = size_t(1) << depth;
        while (size_t(table.size()) < n)
            table << qRgb(0, 0, 0);
        table.resize(int(n));
    }
    // There is no 16-bit image here; such pixels are widened to 24 bits and reported as that.
    depthOut = depth == 16 ? 24 : depth;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        if ((h.biCompression == BI_RLE8 && depth != 8) || (h.biCompression == BI_RLE4 && depth != 4) || topDown)
            return false;
        out = QImage(w, height, QImage::Format_Indexed8);
        out.setColorTable(table);
        out.fill(0);
        // Run-length data starts with the bottom row and works upwards.
        int x = 0, y = height - 1;
        size_t p = 0;
        // Pixels past the right edge are dropped while x still counts on, so an overlong run does
        // not spill into the next row. y only falls from the last row, so its lower bound is the
        // only one to test.
        auto put = [&](int index) {
            if (x < w && y >= 0)
                out.scanLine(y)[x] = uint8_t(index);
            ++x;
        };
        while (p + 1 < bitsSize) {
            uint8_t a = bits[p++], b = bits[p++];
            // A non-zero first byte is a run length. In 4-bit data the two halves of the second
            // byte alternate: 05 3A gives 3, 10, 3, 10, 3.
            if (a) {
                for (int i = 0; i < a; ++i)
                    put(depth == 8 ? b : (i & 1) ? (b & 0x0F) : (b >> 4));
            } else if (b == 0) {
                x = 0;
                --y;
            } else if (b == 1) {
                break;
            } else if (b == 2) {
                if (p + 1 >= bitsSize)
                    return false;
                // A jump right and up; the pixels passed over keep index 0 from the fill.
                x += bits[p];
                y -= bits[p + 1];
                p += 2;
            } else {
                // A literal stretch of b pixels, padded to an even number of bytes. Five 4-bit
                // pixels take 3 bytes and p moves on by 4; if that passes the end, the loop
                // condition stops.
                size_t bytes = depth == 8 ? b : (size_t(b) + 1) / 2;
                if (p + bytes > bitsSize)
                    return false;
                for (int i = 0; i < b; ++i)
                    put(depth == 8 ? bits[p + i] : (i & 1) ? (bits[p + i / 2] & 0x0F) : (bits[p + i / 2] >> 4));
                p += (bytes + 1) & ~size_t(1);
            }
            if (y < 0)
                break;
        }
        // Data that ends without an end mark is accepted, with the rest of the picture left at
        // index 0.
        return true;
    }
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return false;
    if (h.biCompression == BI_BITFIELDS && depth != 16 && depth != 32)
        return false;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits and take 16 bytes.
    size_t stride = ((size_t(w) * depth + 31) / 32) * 4;
    // Tested for the whole picture here, so the row loop needs no bounds checks.
    if (stride * height > bitsSize)
        return false;
    out = QImage(w, height, FormatOfDepth(depthOut));
    if (out.isNull())
        return false;
    if (depth <= 8)
        out.setColorTable(table);
    // Without masks of its own, a 16-bit picture has 5 bits for each colour, red highest.
    uint32_t rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
    if (depth == 32) {
        rm = 0xFF0000;
        gm = 0xFF00;
        bm = 0xFF;
    }
    if (h.biCompression == BI_BITFIELDS && masks) {
        rm = masks[0];
        gm = masks[1];
        bm = masks[2];
    }
    for (int row = 0; row < height; ++row) {
        // A DIB stores the bottom row first unless its height is negative. In a picture of 10
        // rows, image row 0 then comes from stored row 9.
        const uint8_t* src = bits + stride * size_t(topDown ? row : height - 1 - row);
        uchar* dst = out.scanLine(row);
        // Only 16- and 32-bit rows go on to the switch.
        if (CopyPackedRow(dst, src, w, depth))
            continue;
        switch (depth) {
        case 16:
            for (int x = 0; x < w; ++x) {
                uint32_t v = GetLE16(src + 2 * x);
                // The image keeps blue first in memory, hence the masks in the order blue, green,
                // red.
                dst[3 * x] = Channel(v, bm);
                dst[3 * x + 1] = Channel(v, gm);
                dst[3 * x + 2] = Channel(v, rm);
            }
            break;
        case 32: {
            auto* d = reinterpret_cast<QRgb*>(dst);
            for (int x = 0; x < w; ++x) {
                uint32_t v = GetLE32(src + 4 * x);
                // The top byte of a plain 32-bit pixel carries no colour, but the image format
                // wants it set to 0xFF.
                d[x] = h.biCompression == BI_BITFIELDS ? qRgb(Channel(v, rm), Channel(v, gm), Channel(v, bm))
                                                       : (0xFF000000 | (v & 0xFFFFFF));
            }
            break;
        }
        }
    }
    if (depth == 16)
        depthOut = 24;
    return true;
}

}

// Decodes a DIB whose info has no stated length: the caller must have the colour table or the
// masks in memory behind the header. Gives a null image for missing or damaged input, otherwise
// 32-bit pixels whatever the source depth.
QImage DibToImage(const BITMAPINFO* info, const void* bits, size_t bitsSize)
{
    if (!info || !bits)
        return QImage();
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40 || h.biBitCount == 0)
        return QImage();
    // A count of 0 stands for a full table, so 256 entries at 8 bits. Deeper pictures read no
    // table.
    size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? std::min<size_t>(h.biClrUsed, 256) : size_t(1) << h.biBitCount) : 0;
    const auto* base = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    uint32_t masks[3] = {};
    if (h.biCompression == BI_BITFIELDS)
        std::memcpy(masks, base, 12);
    QImage img;
    int depth;
    if (!DecodeDib(h, base, colors, static_cast<const uint8_t*>(bits), bitsSize, masks, img, depth))
        return QImage();
    return img.convertToFormat(QImage::Format_RGB32);
}

// Like DibToImage, but with the length of info known, so header, masks and colour entries are
// checked against it. With indexes set the table is ignored and index 7 comes out as the colour
// (7, 7, 7), which lets a caller read the indexes back from the pixels.
QImage DibBytesToImage(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize, bool indexes)
{
    if (!info || !bits || infoSize < 12)
        return QImage();
    BITMAPINFOHEADER h{};
    const uint32_t hsize = GetLE32(info);
    size_t colorsAt, entryBytes = 4;
    uint32_t masks[3] = {};
    if (hsize == 12) {
        // The core header: 16-bit sizes and three-byte colour entries.
        h.biSize = 40;
        h.biWidth = GetLE16(info + 4);
        h.biHeight = int16_t(GetLE16(info + 6));
        h.biPlanes = GetLE16(info + 8);
        h.biBitCount = GetLE16(info + 10);
        colorsAt = 12;
        entryBytes = 3;
    } else {
        if (hsize < 40 || infoSize < 40)
            return QImage();
        // Copied out, as the bytes need not be aligned for the structure.
        std::memcpy(&h, info, sizeof h);
        colorsAt = hsize;
        if (h.biCompression == BI_BITFIELDS) {
            // The masks follow a 40-byte header, or sit inside larger ones.
            if (infoSize < 52)
                return QImage();
            // The masks are at offset 40 in both layouts; only behind a 40-byte header do they
            // push the colour table back.
            std::memcpy(masks, info + 40, 12);
            if (hsize == 40)
                colorsAt += 12;
        }
    }
    // The lowest 32-bit value has no positive counterpart, so it must be turned away before
    // DecodeDib takes the absolute height.
    if (h.biHeight == INT32_MIN || !PictureSizeAllowed(h.biWidth, std::abs(int64_t(h.biHeight))))
        return QImage();
    // The colour table as four-byte entries; indexes stand for themselves.
    std::vector<uint8_t> table;
    if (h.biBitCount <= 8) {
        const size_t full = size_t(1) << std::min<int>(h.biBitCount, 8);
        // A count larger than the depth allows is read as a full table.
        const size_t used = h.biClrUsed && h.biClrUsed <= full ? h.biClrUsed : full;
        for (size_t i = 0; i < used; ++i) {
            const size_t o = colorsAt + i * entryBytes;
            // A table cut short ends here; DecodeDib makes the missing colours black.
            if (!indexes && o + 3 > infoSize)
                break;
            const uint8_t b = indexes ? uint8_t(i) : info[o], g = indexes ? uint8_t(i) : info[o + 1],
                          r = indexes ? uint8_t(i) : info[o + 2];
            table.insert(table.end(), {b, g, r, 0});
        }
        // Indexes beyond the stated count must stand for themselves too, not turn black.
        if (indexes)
            for (size_t i = table.size() / 4; i < full; ++i)
                table.insert(table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        if (table.empty())
            table.assign(4, 0);
    }
    QImage img;
    int depth;
    if (!DecodeDib(h, table.data(), table.size() / 4, bits, bitsSize, masks, img, depth))
        return QImage();
    return img.convertToFormat(QImage::Format_RGB32);
}

// Bytes of the pixel data. Run-length data has no size that follows from width and height, so the
// header's figure is taken. Otherwise rows are padded to 32 bits: 10 by 4 pixels at 24 bits are 4
// rows of 32 bytes, 128 in all.
size_t DibImageSize(const BITMAPINFOHEADER& h)
{
    if (h.biCompression == BI_RLE4 || h.biCompression == BI_RLE8)
        return h.biSizeImage;
    if (h.biWidth <= 0)
        return 0;
    size_t stride = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    return stride * size_t(std::abs(h.biHeight));
}

// Brings the image up to date with what was drawn before handing it out. The pointer belongs to
// the bitmap and is good only as long as the bitmap lives.
const QImage* BitmapImage(HBITMAP bitmap)
{
    GdiBitmap* b = BitmapOf(bitmap);
    if (!b)
        return nullptr;
    SyncBitmapWork(b);
    return &b->image;
}

// Fetches what the program may have written into a section's pixels before they are drawn on. It
// pairs with ReleaseSectionsToProgram, whose stale mark says that the section's own pixels now
// count and work is out of date. 32-bit sections need none of this, as drawing and program share
// one image.
void TakeProgramBits(GdiBitmap* b)
{
    if (!b->dibSection || b->depth == 32)
        return;
    if (b->depth == 4 && (b->work.isNull() || b->stale))
        UnpackNibbles(b);
    if (b->stale) {
        b->work = b->image.convertToFormat(QImage::Format_RGB32); // in place: contexts keep pointing at it
        b->stale = false;
    }
}

// Hands the sections back to the program: drawn pixels are moved into the memory the program sees,
// then work is marked stale so that the next TakeProgramBits reads them again.
void ReleaseSectionsToProgram()
{
    for (GdiBitmap* b : NarrowSections()) {
        if (b->work.isNull() || b->stale)
            continue;
        // Must come before the mark, since SyncBitmapWork does nothing for a stale bitmap.
        SyncBitmapWork(b);
        b->stale = true;
    }
}

// Brings drawing done on the 32-bit work image into the bitmap's own depth. Called before the
// image is read, saved or given to the program.
void SyncBitmapWork(GdiBitmap* b)
{
    if (b->work.isNull() || b->stale || b->image.format() == QImage::Format_RGB32) {
        // No work image exists, so nothing was drawn there and the packed bytes are the newest
        // pixels of a 4-bit section.
        if (b->depth == 4 && b->dibSection && b->work.isNull())
            UnpackNibbles(b);
        return;
    }
    // Painters may still hold drawing back; it has to reach work before work is read.
    FlushPaintersOn(&b->work);
    // Written back in place so that the pixels of a DIB section stay where
    // the program holds them.
    QImage& img = b->image;
    const QImage& w = b->work;
    if (img.format() == QImage::Format_BGR888) {
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(w.constScanLine(y));
            uchar* d = img.scanLine(y);
            for (int x = 0; x < img.width(); ++x) {
                d[3 * x] = uchar(qBlue(s[x]));
                d[3 * x + 1] = uchar(qGreen(s[x]));
                d[3 * x + 2] = uchar(qRed(s[x]));
            }
        }
        return;
    }
    // Below 24 bits each drawn colour becomes the nearest entry of the bitmap's table, so colours
    // outside the table are lost.
    QVector<QRgb> table = img.colorTable();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(w.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, uint(NearestIndex(table, s[x])));
    }
    // The program's pointer leads to the packed rows, not to the image, so they need the new
    // indexes too.
    if (b->depth == 4 && b->dibSection)
        PackNibbles(b);
}

// Reads a BMP with or without its file header and returns a registered bitmap, or null when the
// data is too short or damaged.
HBITMAP LoadBitmapFromBmp(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 40)
        return nullptr;
    size_t dibStart = 0;
    size_t pixelOffset = 0;
    // The file header is 14 bytes long and holds the distance to the pixels at byte 10. Without it
    // the data starts directly with the DIB header.
    if (p[0] == 'B' && p[1] == 'M') {
        if (size < 14 + 40)
            return nullptr;
        dibStart = 14;
        pixelOffset = GetLE32(p + 10);
    }
    const uint8_t* d = p + dibStart;
    size_t avail = size - dibStart;
    uint32_t hsize = GetLE32(d);
    BITMAPINFOHEADER h;
    if (hsize == 12) {
        // The old core header: 16-bit sizes and three-byte colours.
        h.biWidth = GetLE16(d + 4);
        h.biHeight = GetLE16(d + 6);
        h.biPlanes = GetLE16(d + 8);
        h.biBitCount = GetLE16(d + 10);
    } else if (hsize >= 40 && hsize <= avail) {
        h.biSize = hsize;
        h.biWidth = LONG(GetLE32(d + 4));
        h.biHeight = LONG(GetLE32(d + 8));
        h.biPlanes = GetLE16(d + 12);
        h.biBitCount = GetLE16(d + 14);
        h.biCompression = GetLE32(d + 16);
        h.biSizeImage = GetLE32(d + 20);
        h.biClrUsed = GetLE32(d + 32);
    } else {
        return nullptr;
    }
    if (h.biHeight == LONG(0x80000000))
        return nullptr;
    // Offset from the DIB header, moved past the masks and the colour table in turn.
    size_t at = hsize;
    uint32_t masks[3] = {};
    if (h.biCompression == BI_BITFIELDS) {
        if (hsize >= 52) {
            for (int i = 0; i < 3; ++i)
                masks[i] = GetLE32(d + 40 + 4 * i);
        } else {
            // A 40-byte header has no room for the masks, so they take 12 bytes between it and the
            // colours.
            if (at + 12 > avail)
                return nullptr;
            for (int i = 0; i < 3; ++i)
                masks[i] = GetLE32(d + at + 4 * i);
            at += 12;
        }
    }
    size_t colors = 0;
    if (h.biBitCount <= 8)
        colors = h.biClrUsed ? std::min<size_t>(h.biClrUsed, 256) : size_t(1) << h.biBitCount;
    else if (h.biClrUsed && h.biClrUsed < 0x10000)
        at += 4 * size_t(h.biClrUsed); // optimisation palette, skipped
    size_t entry = hsize == 12 ? 3 : 4;
    // Comparing with what is left, after at is known to lie inside, avoids a sum that could wrap.
    if (at > avail || colors * entry > avail - at)
        return nullptr;
    // DecodeDib expects four bytes an entry, so the three-byte colours of the old header are
    // spread out; the fourth byte stays 0.
    std::vector<uint8_t> table(colors * 4);
    for (size_t i = 0; i < colors; ++i)
        std::memcpy(&table[4 * i], d + at + entry * i, 3);
    at += colors * entry;
    // The offset in the file header wins, as there may be a gap before the pixels; without one
    // they follow the table directly.
    size_t bitsAt = pixelOffset ? pixelOffset : dibStart + at;
    if (bitsAt > size)
        return nullptr;
    QImage img;
    int depth;
    if (!DecodeDib(h, table.data(), colors, p + bitsAt, size - bitsAt, masks, img, depth))
        return nullptr;
    auto* b = new GdiBitmap;
    // The depth DecodeDib reports, so a 16-bit file becomes a 24-bit bitmap.
    b->depth = depth;
    b->image = img;
    RegisterObject(b, GdiKind::Bitmap);
    return b;
}

// Writes the bitmap at its own depth as a complete BMP file in memory; empty when the handle is no
// bitmap.
std::vector<uint8_t> SaveBitmapToBmp(HBITMAP bitmap)
{
    std::vector<uint8_t> out;
    GdiBitmap* b = BitmapOf(bitmap);
    if (!b)
        return out;
    // Both steps come before any pixel is read: the first finishes drawing done on the image
    // itself, the second brings in drawing done on work.
    FlushPaintersOn(&b->image);
    SyncBitmapWork(b);
    const QImage& img = b->image;
    int depth = b->depth;
    int w = img.width(), h = img.height();
    size_t colors = depth <= 8 ? size_t(1) << depth : 0;
    size_t stride = ((size_t(w) * depth + 31) / 32) * 4;
    // File header, info header and colour table: 14 + 40 + 4 * 256 = 1078 for 8 bits, and 54 for
    // 24 or 32.
    uint32_t offBits = uint32_t(14 + 40 + 4 * colors);
    out.reserve(offBits + stride * h);
    AppendBmpFileHeader(out, uint32_t(offBits + stride * h), offBits);
    AppendBmpInfoHeader(out, w, h, uint16_t(depth), uint32_t(stride * h), 3780, uint32_t(colors));
    QVector<QRgb> table = img.colorTable();
    for (size_t i = 0; i < colors; ++i) {
        // The header announces a full table, so entries the image lacks are written as black.
        QRgb c = i < size_t(table.size()) ? table[int(i)] : 0;
        out.push_back(uint8_t(qBlue(c)));
        out.push_back(uint8_t(qGreen(c)));
        out.push_back(uint8_t(qRed(c)));
        out.push_back(0);
    }
    // The height is written as positive, which means that the bottom row comes first.
    for (int row = h - 1; row >= 0; --row) {
        const uchar* s = img.constScanLine(row);
        size_t start = out.size();
        switch (depth) {
        case 1: out.insert(out.end(), s, s + (w + 7) / 8); break;
        case 4:
            for (int x = 0; x < w; x += 2)
                out.push_back(uint8_t((s[x] << 4) | (x + 1 < w ? (s[x + 1] & 0x0F) : 0)));
            break;
        case 8: out.insert(out.end(), s, s + w); break;
        case 24:
            out.insert(out.end(), s, s + 3 * size_t(w));
            break;
        default:
            for (int x = 0; x < w; ++x)
                AppendLE32(out, reinterpret_cast<const QRgb*>(s)[x] & 0xFFFFFF);
            break;
        }
        // Pads the row with zeros to 32 bits: 5 pixels of 24 bits are 15 bytes and get one more.
        out.resize(start + stride, 0);
    }
    return out;
}

// Takes any picture format the toolkit can read and makes a 32-bit bitmap of it; transparency is
// not kept.
HBITMAP LoadBitmapFromImageData(const void* data, size_t size)
{
    QImage img;
    if (!data || !img.loadFromData(static_cast<const uchar*>(data), int(size)))
        return nullptr;
    auto* b = new GdiBitmap;
    b->depth = 32;
    b->image = img.convertToFormat(QImage::Format_RGB32);
    RegisterObject(b, GdiKind::Bitmap);
    return b;
}

bool SaveBitmapPng(HBITMAP bitmap, const std::string& path)
{
    // Null for a handle that is no bitmap. The pointer leads to the bitmap's own image, so drawing
    // flushed on the next line is still in the saved file.
    const QImage* img = BitmapImage(bitmap);
    FlushPainters();
    return img && img->save(QString::fromStdString(path), "PNG");
}

// 0 when the handle is no bitmap.
int BitmapDepth(HBITMAP bitmap)
{
    GdiBitmap* b = BitmapOf(bitmap);
    return b ? b->depth : 0;
}

}

using namespace zrv::platform;

// The context is not looked at: each such bitmap has 32 bits.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return NewBitmap(width, height, 32); }

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits)
{
    if (planes != 1)
        return nullptr;
    int depth = bitCount <= 1 ? 1 : bitCount <= 4 ? 4 : bitCount <= 8 ? 8 : bitCount <= 24 ? 24 : 32;
    GdiBitmap* b = NewBitmap(width, height, depth);
    // Without pixels the bitmap stays black, as NewBitmap made it.
    if (!b || !bits)
        return b;
    // Rows of device-dependent bitmaps are padded to 16 bits.
    size_t stride = ((size_t(width) * bitCount + 15) / 16) * 2;
    const auto* p = static_cast<const uint8_t*>(bits);
    // Rows come top first here. Three pixels of 24 bits are 9 bytes, padded to 10.
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = p + stride * y;
        uchar* d = b->image.scanLine(y);
        if (!CopyPackedRow(d, s, width, depth))
            for (int x = 0; x < width; ++x)
                reinterpret_cast<QRgb*>(d)[x] = 0xFF000000 | (GetLE32(s + 4 * x) & 0xFFFFFF);
    }
    return b;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, void*, DWORD)
{
    // Cleared first, so that each failing return below leaves the caller a null pointer.
    if (bits)
        *bits = nullptr;
    if (!info)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only top-down sections are made. Their first row is also the image's first, which is what
    // lets the program and the image share memory.
    if (h.biHeight >= 0 || h.biCompression != BI_RGB || h.biPlanes != 1)
        return nullptr;
    int depth = h.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return nullptr;
    GdiBitmap* b = NewBitmap(h.biWidth, -h.biHeight, depth);
    if (!b)
        return nullptr;
    b->dibSection = true;
    if (depth < 32)
        NarrowSections().insert(b);
    // Two pixels a byte cannot share memory with an image: the section keeps
    // them apart and moves them across when the pixels change hands.
    if (depth == 4)
        b->packed.assign(NibbleStride(b->image.width()) * size_t(b->image.height()), 0);
    if (depth <= 8) {
        // Entries beyond the given count keep the colours NewBitmap set.
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << depth) : size_t(1) << depth;
        QVector<QRgb> table = b->image.colorTable();
        for (size_t i = 0; i < n; ++i)
            table[int(i)] = qRgb(info->bmiColors[i].rgbRed, info->bmiColors[i].rgbGreen, info->bmiColors[i].rgbBlue);
        b->image.setColorTable(table);
    }
    // The program keeps this pointer as long as the section lives, so later code has to write into
    // the same memory and must not put another image in its place.
    if (bits)
        *bits = depth == 4 ? static_cast<void*>(b->packed.data()) : static_cast<void*>(b->image.bits());
    return b;
}

// Returns the size of the object's description even when out is null or too small; then nothing is
// copied, so a caller can ask for the size first. 0 for a dead handle or another kind.
int GetObjectW(HGDIOBJ object, int size, void* out)
{
    if (!IsLiveObject(object))
        return 0;
    switch (KindOf(object)) {
    case GdiKind::Bitmap: {
        auto* b = static_cast<GdiBitmap*>(object);
        BITMAP bm;
        bm.bmWidth = b->image.width();
        bm.bmHeight = b->image.height();
        bm.bmBitsPixel = WORD(b->depth);
        // Rows of a section are padded to 32 bits, those of other bitmaps to 16: 5 pixels of 8
        // bits count as 8 bytes in a section and as 6 elsewhere.
        bm.bmWidthBytes = LONG(b->dibSection ? (b->depth == 4 ? NibbleStride(b->image.width()) : size_t(b->image.bytesPerLine()))
                                             : size_t((b->image.width() * b->depth + 15) / 16) * 2);
        // Only a section has pixels the program may reach.
        bm.bmBits = !b->dibSection ? nullptr : b->depth == 4 ? static_cast<void*>(b->packed.data()) : static_cast<void*>(b->image.bits());
        if (out && size >= int(sizeof(BITMAP)))
            std::memcpy(out, &bm, sizeof bm);
        return int(sizeof(BITMAP));
    }
    case GdiKind::Font: {
        auto* f = static_cast<GdiFont*>(object);
        if (out && size >= int(sizeof(LOGFONTW)))
            std::memcpy(out, &f->log, sizeof(LOGFONTW));
        return int(sizeof(LOGFONTW));
    }
    case GdiKind::Pen: {
        auto* p = static_cast<GdiPen*>(object);
        if (out && size >= int(sizeof(LOGPEN)))
            std::memcpy(out, &p->log, sizeof(LOGPEN));
        return int(sizeof(LOGPEN));
    }
    case GdiKind::Brush: {
        auto* p = static_cast<GdiBrush*>(object);
        if (out && size >= int(sizeof(LOGBRUSH)))
            std::memcpy(out, &p->log, sizeof(LOGBRUSH));
        return int(sizeof(LOGBRUSH));
    }
    default: return 0;
    }
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size)
{
    GdiBitmap* b = BitmapOf(bitmap);
    if (!b || !size)
        return FALSE;
    *size = SIZE{b->image.width(), b->image.height()};
    return TRUE;
}

// Copies rows out as 24- or 32-bit pixels whatever the bitmap's depth, and returns how many were
// copied. Without a buffer it only describes the bitmap in the header.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT)
{
    GdiBitmap* b = BitmapOf(bitmap);
    if (!b || !info)
        return 0;
    // Drawing still held back has to land before the pixels are converted.
    FlushPainters();
    SyncBitmapWork(b);
    BITMAPINFOHEADER& h = info->bmiHeader;
    int w = b->image.width(), height = b->image.height();
    if (!bits) {
        h.biSize = 40;
        h.biWidth = w;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = WORD(b->depth);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(DibImageSize(h));
        return 1;
    }
    if (h.biBitCount != 32 && h.biBitCount != 24)
        return 0;
    // There is no scaling: the header must name the bitmap's exact size, with either sign of the
    // height.
    if (h.biWidth != w || std::abs(h.biHeight) != height)
        return 0;
    QImage img = b->image.convertToFormat(QImage::Format_RGB32);
    bool topDown = h.biHeight < 0;
    size_t stride = ((size_t(w) * h.biBitCount + 31) / 32) * 4;
    auto* out = static_cast<uint8_t*>(bits);
    UINT done = 0;
    // Stops at the last row, so asking for too many lines just gives a smaller count.
    for (UINT i = 0; i < lines && start + i < UINT(height); ++i, ++done) {
        UINT dibRow = start + i;
        // start counts rows in the DIB's order. Bottom-up with 10 rows, start 0 is image row 9.
        // The output begins with the first row asked for, not at its place in the full picture.
        int row = topDown ? int(dibRow) : height - 1 - int(dibRow);
        const QRgb* s = reinterpret_cast<const QRgb*>(img.constScanLine(row));
        uint8_t* d = out + stride * i;
        for (int x = 0; x < w; ++x) {
            if (h.biBitCount == 32) {
                // The unused top byte is handed out as 0.
                uint32_t v = s[x] & 0xFFFFFF;
                std::memcpy(d + 4 * x, &v, 4);
            } else {
                d[3 * x] = uint8_t(qBlue(s[x]));
                d[3 * x + 1] = uint8_t(qGreen(s[x]));
                d[3 * x + 2] = uint8_t(qRed(s[x]));
            }
        }
    }
    return int(done);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT)
{
    GdiBitmap* b = BitmapOf(bitmap);
    // Only a transfer from the first line on is taken, and the picture must have the bitmap's
    // exact size.
    if (!b || !info || !bits || start != 0)
        return 0;
    QImage img = DibToImage(info, bits, DibImageSize(info->bmiHeader));
    if (img.isNull() || img.size() != b->image.size())
        return 0;
    // Otherwise drawing held back from before could land on top of the new pixels.
    FlushPaintersOn(&b->image);
    if (b->image.format() == QImage::Format_RGB32) {
        // Copied row by row into the existing image, so a pointer the program holds to a section's
        // pixels stays good.
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(b->image.scanLine(y), img.constScanLine(y), size_t(img.width()) * 4);
    } else {
        b->work = img;
        SyncBitmapWork(b);
        b->work = QImage();
    }
    return int(lines);
}

// Reads the table of the bitmap selected into the context, and returns the number of entries
// copied, which is smaller than count when the table ends first. 0 for more than 8 bits.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors)
{
    if (!IsLiveDC(dc) || !dc->bitmap || dc->bitmap->depth > 8 || !colors)
        return 0;
    QVector<QRgb> t = dc->bitmap->image.colorTable();
    UINT n = 0;
    for (UINT i = start; i < UINT(t.size()) && n < count; ++i, ++n)
        colors[n] = RGBQUAD{uint8_t(qBlue(t[int(i)])), uint8_t(qGreen(t[int(i)])), uint8_t(qRed(t[int(i)])), 0};
    return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors)
{
    if (!IsLiveDC(dc) || !dc->bitmap || dc->bitmap->depth > 8 || !colors)
        return 0;
    GdiBitmap* b = dc->bitmap;
    // Drawn pixels must be turned into indexes while the old colours still hold; with the new
    // table they would match other entries.
    SyncBitmapWork(b);
    QVector<QRgb> t = b->image.colorTable();
    UINT n = 0;
    for (UINT i = start; i < UINT(t.size()) && n < count; ++i, ++n)
        t[int(i)] = qRgb(colors[n].rgbRed, colors[n].rgbGreen, colors[n].rgbBlue);
    b->image.setColorTable(t);
    // The indexes stay and their colours change, so the image drawn on is made again to show them.
    if (!b->work.isNull())
        b->work = b->image.convertToFormat(QImage::Format_RGB32);
    return n;
}

// Takes the bitmap out of the set, so that ReleaseSectionsToProgram does not reach a deleted one.
// For a bitmap that was never in it, this does nothing.
GdiBitmap::~GdiBitmap() { zrv::platform::NarrowSections().erase(this); }
