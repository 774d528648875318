/*
 * Converts between GIF bytes and TBitmap in both directions. Decoding lets Qt read one frame,
 * paints it on a white image and copies that into 24-bit rows. Encoding writes the header, colour
 * table and image descriptor itself, then runs the palette indices through LZW: TLzwTable finds
 * the longest known string, and TGifCodeWriter packs its code into bits and sub-blocks. Both
 * helpers serve a single EncodeGif call and hold its state.
 */
#include "platform/Gif.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zrv::platform {

bool DecodeGif(const uint8_t* data, size_t size, TBitmap& out)
{
    if (!data || size < 6 || size > size_t(MaxPictureBytes))
        return false;
    if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)
        return false;
    // Wraps the caller's memory without copying, so data has to stay valid until the reader is
    // finished.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    // The size is known from the screen descriptor before any pixel is
    // decoded, so an oversized picture is refused without allocating it.
    QSize s = reader.size();
    if (!s.isValid() || !PictureSizeAllowed(s.width(), s.height()))
        return false;
    QImage frame;
    // Checked again because the decoded frame, not the announced size, decides what is allocated
    // below.
    if (!reader.read(&frame) || frame.isNull() || !PictureSizeAllowed(frame.width(), frame.height()))
        return false;
    QImage flat(frame.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of flat are read.
        QPainter p(&flat);
        p.drawImage(0, 0, frame);
    }
    int w = flat.width(), h = flat.height();
    // All failure returns lie above, which keeps out unchanged on false. Emptying it first spares
    // SetPixelFormat a conversion of the old pixels.
    out.SetSize(0, 0);
    out.SetPixelFormat(pf24bit);
    out.SetSize(w, h);
    for (int y = 0; y < h; y++) {
        const QRgb* src = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        uint8_t* dst = out.ScanLine(y);
        for (int x = 0; x < w; x++) {
            dst[x * 3] = uint8_t(qBlue(src[x]));
            dst[x * 3 + 1] = uint8_t(qGreen(src[x]));
            dst[x * 3 + 2] = uint8_t(qRed(src[x]));
        }
    }
    return true;
}

}

namespace zrv::platform {

namespace {

// LZW codes packed from the low bit up, in sub-blocks of at most 255 bytes.
class TGifCodeWriter {
public:
    explicit TGifCodeWriter(std::vector<uint8_t>& out) : Out(out) {}

    // Fewer than 8 bits remain between calls, so a 12-bit code needs at most 19 of the 32.
    // Put(256, 9) emits 0x00 and keeps one bit; Put(5, 9) then emits 0x0B and keeps two.
    void Put(int code, int bits)
    {
        Acc |= uint32_t(code) << Count;
        Count += bits;
        while (Count >= 8) {
            Byte(uint8_t(Acc));
            Acc >>= 8;
            Count -= 8;
        }
    }

    void Finish()
    {
        if (Count > 0)
            Byte(uint8_t(Acc));
        // An empty block must not be flushed: its zero length byte would already end the data,
        // ahead of the terminator below.
        if (!Block.empty())
            Flush();
        Out.push_back(0);
    }

private:
    void Byte(uint8_t b)
    {
        Block.push_back(b);
        if (Block.size() == 255)
            Flush();
    }

    void Flush()
    {
        Out.push_back(uint8_t(Block.size()));
        Out.insert(Out.end(), Block.begin(), Block.end());
        Block.clear();
    }

    std::vector<uint8_t>& Out;
    std::vector<uint8_t> Block;
    uint32_t Acc = 0;
    int Count = 0;
};

// Strings seen so far: (prefix code, next index) -> code, open addressing.
class TLzwTable {
public:
    // A power of two, as the wraparound mask needs. At most 4090 strings are added between clears,
    // so a probe meets a free slot.
    static constexpr int Slots = 8192;

    TLzwTable() : Keys(Slots), Codes(Slots) { Clear(); }

    void Clear() { std::fill(Keys.begin(), Keys.end(), -1); }

    int Find(int key, int& slot) const
    {
        // Multiplicative hash; the shift by 19 leaves 13 bits, a slot from 0 to 8191.
        slot = int((uint32_t(key) * 2654435761u) >> 19);
        while (Keys[size_t(slot)] >= 0) {
            if (Keys[size_t(slot)] == key)
                return Codes[size_t(slot)];
            slot = (slot + 1) & (Slots - 1);
        }
        return -1;
    }

    // Takes the slot left by a Find that returned -1, with no other Add or Clear in between.
    void Add(int slot, int key, int code)
    {
        Keys[size_t(slot)] = key;
        Codes[size_t(slot)] = int16_t(code);
    }

private:
    std::vector<int32_t> Keys;
    std::vector<int16_t> Codes;
};

void Put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

}

std::vector<uint8_t> EncodeGif(const TBitmap& picture)
{
    const int w = picture.Width(), h = picture.Height();
    // GIF stores both dimensions in 16 bits.
    if (picture.PixelFormat() != pf8bit || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return {};
    const std::vector<PALETTEENTRY>& palette = picture.Palette();
    // The colour table holds 2^tableBits entries; every index must be in it.
    int tableBits = 1;
    // Five palette entries give 3 bits and a table of 8; the unused entries are written black.
    while (tableBits < 8 && (1u << tableBits) < palette.size())
        ++tableBits;
    std::vector<uint8_t> out;
    out.reserve(size_t(w) * size_t(h) / 2 + 1024);
    out.insert(out.end(), {'G', 'I', 'F', '8', '9', 'a'});
    Put16(out, w);
    Put16(out, h);
    // Global table present, colour resolution bits, and the table size as tableBits - 1: 0xF7 for
    // 256 colours.
    out.push_back(uint8_t(0x80 | 0x70 | (tableBits - 1)));
    out.push_back(0);
    out.push_back(0);
    for (size_t i = 0; i < (size_t(1) << tableBits); ++i) {
        const PALETTEENTRY e = i < palette.size() ? palette[i] : PALETTEENTRY{0, 0, 0, 0};
        out.insert(out.end(), {e.peRed, e.peGreen, e.peBlue});
    }
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, w);
    Put16(out, h);
    out.push_back(0);

    // GIF allows no code size below 2, even for two colours.
    const int minBits = std::max(2, tableBits);
    // With 256 colours, clear is 256, end is 257, and strings start at 258 with 9-bit codes.
    const int clear = 1 << minBits, end = clear + 1;
    const int limit = (1 << tableBits) - 1;
    out.push_back(uint8_t(minBits));
    TGifCodeWriter codes(out);
    TLzwTable table;
    int bits = minBits + 1, last = end;
    codes.Put(clear, bits);
    int current = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Clamped to the table, since a larger index could be taken for the clear or end code.
            const int index = std::min<int>(row[x], limit);
            if (current < 0) {
                current = index;
                continue;
            }
            // Codes stay below 4096, so the key fits 20 bits and never equals the -1 that marks a
            // free slot.
            const int key = current << 8 | index;
            int slot = 0;
            const int found = table.Find(key, slot);
            if (found >= 0) {
                current = found;
                continue;
            }
            codes.Put(current, bits);
            table.Add(slot, key, ++last);
            // The string just added may be the next code written, and 512 no longer fits in 9
            // bits.
            if (last >= (1 << bits))
                ++bits;
            // A full table starts again, as decoders expect at 4095.
            if (last == 4095) {
                // Goes out at the old width; the reset to minBits + 1 applies to the codes after
                // it.
                codes.Put(clear, bits);
                table.Clear();
                bits = minBits + 1;
                last = end;
            }
            current = index;
        }
    }
    codes.Put(current, bits);
    codes.Put(end, bits);
    codes.Finish();
    out.push_back(0x3B);
    return out;
}

}
