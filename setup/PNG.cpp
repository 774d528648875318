/*
 * Turns the bytes of a PNG picture into a bitmap held in memory and answers questions about single
 * pixels. Loading first splits the stream into chunks and gathers the image data into one of them,
 * then checks header and palette, and after that lets the chunks decode. Decoding inflates the
 * data, undoes the row filters and repacks the rows, either as blue, green, red, alpha bytes or as
 * palette indices of 1, 4 or 8 bits. It does no checks of its own on size, colour type or palette,
 * so it must run after those in the loader. Damaged or unsupported input ends in EInvalidGraphic.
 */
#include "setup/PNG.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include "platform/Inflate.h"

namespace {

uint32_t BigEndian32(const uint8_t* p)
{
    // Each byte is widened before the shift; a plain int could overflow into its sign bit when
    // p[0] is 128 or more.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

template <class T>
std::unique_ptr<TChunk> Make(TChunkList* l)
{
    // One instance per chunk class gives the class table plain function pointers of the same type.
    return std::make_unique<T>(l);
}

// Samples per pixel. A palette pixel (type 3) counts as one sample, its index; 0 marks an unknown
// type, which DepthAllowed turns down before decoding.
int Channels(int colorType)
{
    switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

bool DepthAllowed(int colorType, int depth)
{
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

} // namespace

// Width and height are the first two big-endian words, so Data must hold at least eight bytes.
uint32_t TChunkIHDR::Width() const { return BigEndian32(Data.data()); }
uint32_t TChunkIHDR::Height() const { return BigEndian32(Data.data() + 4); }

std::vector<COLORREF> TChunkPLTE::Palette() const
{
    std::vector<COLORREF> pal;
    // Whole triples are taken; one or two bytes left over at the end would be dropped.
    for (size_t i = 0; i + 3 <= Data.size(); i += 3)
        pal.push_back(RGB(Data[i], Data[i + 1], Data[i + 2]));
    return pal;
}

TChunk* TChunkList::Find(const char type[4]) const
{
    // The first match wins, so with a repeated header the decoder sees the same one that the
    // loader checked.
    for (const auto& c : Chunks)
        if (std::memcmp(c->Type, type, 4) == 0)
            return c.get();
    return nullptr;
}

const std::vector<TChunkClass>& TChunkClasses()
{
    static const std::vector<TChunkClass> Classes = {
        {{'I', 'E', 'N', 'D'}, &Make<TChunkIEND>},
        {{'I', 'H', 'D', 'R'}, &Make<TChunkIHDR>},
        {{'I', 'D', 'A', 'T'}, &Make<TChunkIDAT>},
        {{'P', 'L', 'T', 'E'}, &Make<TChunkPLTE>},
    };
    return Classes;
}

// Undoes one row's filter in place. Sums wrap modulo 256 through the cast to a byte. The prior row
// must already be unfiltered, and bpp is the distance in bytes to the matching byte of the pixel
// on the left.
void UnfilterPNGRow(int filter, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp)
{
    switch (filter) {
    case 0: break;
    case 1:
        // Runs upwards because each byte needs its left neighbour already restored; the first bpp
        // bytes have none and stay as they are.
        for (size_t x = bpp; x < length; ++x)
            row[x] = uint8_t(row[x] + row[x - bpp]);
        break;
    case 2:
        for (size_t x = 0; x < length; ++x)
            row[x] = uint8_t(row[x] + prior[x]);
        break;
    case 3:
        for (size_t x = 0; x < length; ++x) {
            unsigned left = x >= bpp ? row[x - bpp] : 0;
            // The sum is formed in unsigned, so its carry survives the halving: 200 and 100 give
            // 150.
            row[x] = uint8_t(row[x] + (left + prior[x]) / 2);
        }
        break;
    case 4:
        for (size_t x = 0; x < length; ++x) {
            int a = x >= bpp ? row[x - bpp] : 0, b = prior[x], c = x >= bpp ? prior[x - bpp] : 0;
            // Picks whichever of left, above and upper left is nearest to a + b - c, with ties
            // going to left, then above. With a = 10, b = 20, c = 15, p is 15, the distances are
            // 5, 5 and 0, and c is the prediction.
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[x] = uint8_t(row[x] + pred);
        }
        break;
    default: throw EInvalidGraphic("PNG: unknown row filter");
    }
}

void TChunkIDAT::Decode()
{
    TPNGImage& img = *List->Image;
    auto* hdr = static_cast<TChunkIHDR*>(List->Find("IHDR"));
    const uint32_t width = hdr->Width(), height = hdr->Height();
    const int depth = hdr->BitDepth(), colorType = hdr->ColorType();
    const int channels = Channels(colorType);
    // Rows are padded to whole bytes: 10 pixels of 2 bits make 20 bits, hence 3 bytes.
    const size_t rowBytes = (size_t(width) * size_t(channels * depth) + 7) / 8;
    // Pixels smaller than a byte still filter against the previous byte, hence the minimum of 1.
    const size_t bpp = std::max<size_t>(1, size_t(channels * depth) / 8);
    // Each row is preceded by one byte that names its filter.
    const size_t needed = size_t(height) * (rowBytes + 1);

    // Inflate exactly what the rows need; anything after them is ignored.
    std::vector<uint8_t> raw(needed);
    if (zrv::platform::TInflateStream(Data.data(), Data.size()).Read(raw.data(), needed, true) < needed)
        throw EInvalidGraphic("PNG: image data cut short or damaged");

    TPNGImage out;
    out.Width = int(width);
    out.Height = int(height);
    const bool trueColour = colorType == 2 || colorType == 4 || colorType == 6;
    if (trueColour)
        out.PixelBits = 32;
    else
        out.PixelBits = depth == 1 ? 1 : (depth <= 4 ? 4 : 8);
    // Rows are rounded up to 4 bytes: 10 pixels at 4 bits are 40 bits, giving a stride of 8.
    out.Stride = (size_t(width) * size_t(out.PixelBits) + 31) / 32 * 4;
    out.Bits.assign(out.Stride * height, 0);

    if (colorType == 3) {
        // Used without a null test, as the loader has already made sure that type 3 has a palette.
        out.Palette = static_cast<TChunkPLTE*>(List->Find("PLTE"))->Palette();
    } else if (colorType == 0) {
        // Grey levels stand in for a palette.
        int levels = out.PixelBits == 1 ? 2 : (out.PixelBits == 4 ? 16 : 256);
        for (int i = 0; i < levels; ++i) {
            // Spreads the levels evenly from 0 to 255; of 16 levels, number 5 becomes 85.
            uint8_t g = uint8_t(i * 255 / (levels - 1));
            out.Palette.push_back(RGB(g, g, g));
        }
    }

    // The row above the first one counts as all zeros.
    std::vector<uint8_t> prior(rowBytes, 0), cur(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = raw.data() + size_t(y) * (rowBytes + 1);
        std::memcpy(cur.data(), src + 1, rowBytes);
        UnfilterPNGRow(src[0], cur.data(), prior.data(), rowBytes, bpp);
        uint8_t* dst = out.Bits.data() + size_t(y) * out.Stride;
        if (trueColour) {
            const size_t sampleBytes = size_t(depth / 8);
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* px = cur.data() + size_t(x) * size_t(channels) * sampleBytes;
                // 16-bit samples are stored high byte first, so taking the first byte reduces them
                // to 8 bits.
                auto sample = [&](int ch) { return px[size_t(ch) * sampleBytes]; }; // high byte
                uint8_t r, g, b, a = 255;
                if (colorType == 4) {
                    r = g = b = sample(0);
                    a = sample(1);
                } else {
                    r = sample(0);
                    g = sample(1);
                    b = sample(2);
                    if (colorType == 6)
                        a = sample(3);
                }
                dst[4 * x] = b;
                dst[4 * x + 1] = g;
                dst[4 * x + 2] = r;
                dst[4 * x + 3] = a;
            }
        } else if (depth == 16) {
            for (uint32_t x = 0; x < width; ++x)
                dst[x] = cur[2 * size_t(x)];
        } else if (depth == 2) {
            // Two-bit samples widen to four-bit pixels; grey levels scale,
            // palette indices stay indices.
            for (uint32_t x = 0; x < width; ++x) {
                // The leftmost pixel sits in the top bits: x = 5 reads byte 1 shifted right by 4.
                uint8_t v = (cur[x / 4] >> (6 - 2 * (x % 4))) & 3;
                if (colorType == 0)
                    v = uint8_t(v * 5);
                // Even pixels go into the high half. The OR relies on Bits having been filled with
                // zeros.
                dst[x / 2] |= uint8_t(x % 2 ? v : v << 4);
            }
        } else {
            // Depths 1, 4 and 8 already have the target's packing; just the stride may be longer
            // than the row.
            std::memcpy(dst, cur.data(), rowBytes);
        }
        // The restored row becomes the prior one for the next pass, and the old buffer is
        // overwritten there.
        std::swap(prior, cur);
    }
    img = std::move(out);
}

void TPNGImage::LoadFromStream(const uint8_t* data, size_t size)
{
    static const uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, Signature, 8) != 0)
        throw EInvalidGraphic("PNG: wrong signature");
    // Everything is built in a local image, so a failed load leaves the current picture untouched.
    TPNGImage result;
    TChunkList list(&result);
    TChunkIDAT* firstIDAT = nullptr;
    size_t pos = 8;
    while (pos < size) {
        if (size - pos < 8)
            throw EInvalidGraphic("PNG: chunk header cut short");
        const uint32_t length = BigEndian32(data + pos);
        const uint8_t* type = data + pos + 4;
        pos += 8;
        // Compares with the bytes remaining, including the 4 of the CRC, rather than adding to
        // pos, so a huge length cannot wrap round.
        if (length > 0x7FFFFFFFu || size - pos < size_t(length) + 4)
            throw EInvalidGraphic("PNG: chunk runs past the end");
        const TChunkClass* cls = nullptr;
        for (const TChunkClass& c : TChunkClasses())
            if (std::memcmp(c.Type, type, 4) == 0)
                cls = &c;
        // Chunk types that are not in the class table are skipped.
        if (cls) {
            const uint8_t* body = data + pos;
            // The compressed stream may be split at any byte, so later IDAT chunks are appended to
            // the first and inflated as one. The limit applies to the joined size.
            if (firstIDAT && std::memcmp(type, "IDAT", 4) == 0) {
                if (firstIDAT->Data.size() + length > MaxImageData)
                    throw EInvalidGraphic("PNG: too much image data");
                firstIDAT->Data.insert(firstIDAT->Data.end(), body, body + length);
            } else {
                std::unique_ptr<TChunk> chunk = cls->Create(&list);
                std::memcpy(chunk->Type, type, 4);
                if (std::memcmp(type, "IHDR", 4) == 0) {
                    if (length != 13)
                        throw EInvalidGraphic("PNG: header of the wrong size");
                    // Copied in place, which needs a Data that already has room for 13 bytes.
                    std::memcpy(chunk->Data.data(), body, 13);
                } else {
                    if (length > MaxImageData)
                        throw EInvalidGraphic("PNG: chunk too large");
                    chunk->Data.assign(body, body + length);
                }
                // The pointer stays valid as the list grows, since the list moves the owning
                // pointers and not the chunks.
                if (std::memcmp(type, "IDAT", 4) == 0)
                    firstIDAT = static_cast<TChunkIDAT*>(chunk.get());
                list.Chunks.push_back(std::move(chunk));
            }
        }
        pos += size_t(length) + 4; // the CRC is not checked
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
    }
    if (list.Chunks.empty() || std::memcmp(list.Chunks.front()->Type, "IHDR", 4) != 0 || !firstIDAT)
        throw EInvalidGraphic("PNG: header or image data missing");

    auto* hdr = static_cast<TChunkIHDR*>(list.Chunks.front().get());
    const uint32_t w = hdr->Width(), h = hdr->Height();
    // The product is taken in 64 bits so that it cannot wrap before it is compared.
    if (w == 0 || h == 0 || w > MaxSide || h > MaxSide || uint64_t(w) * h > MaxPixels)
        throw EInvalidGraphic("PNG: image size out of range");
    if (!DepthAllowed(hdr->ColorType(), hdr->BitDepth()))
        throw EInvalidGraphic("PNG: colour type and bit depth not supported");
    if (hdr->Data[10] != 0 || hdr->Data[11] != 0)
        throw EInvalidGraphic("PNG: unknown compression or filter method");
    if (hdr->Data[12] != 0)
        throw EInvalidGraphic("PNG: interlaced images are not supported");
    if (hdr->ColorType() == 3) {
        auto* plte = static_cast<TChunkPLTE*>(list.Find("PLTE"));
        // At most 256 entries of three bytes, 768 in all.
        if (!plte || plte->Data.empty() || plte->Data.size() % 3 != 0 || plte->Data.size() > 768)
            throw EInvalidGraphic("PNG: palette missing or damaged");
    }
    // Decoding waits until all chunks are read, so the image data is complete and the palette can
    // be found wherever it stood.
    for (auto& c : list.Chunks)
        c->Decode();
    *this = std::move(result);
}

void TPNGImage::LoadFromFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw EInvalidGraphic("PNG: cannot open " + path);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LoadFromStream(data.data(), data.size());
}

// Returns -1 outside the picture and for 32-bit images, which have no indices.
int TPNGImage::PixelIndex(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height || PixelBits > 8)
        return -1;
    const uint8_t* row = ScanLine(y);
    switch (PixelBits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    default: return row[x];
    }
}

COLORREF TPNGImage::PixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return 0;
    if (PixelBits == 32) {
        const uint8_t* p = ScanLine(y) + 4 * size_t(x);
        return RGB(p[2], p[1], p[0]);
    }
    int i = PixelIndex(x, y);
    // An index beyond the palette's end gives 0, which is black, as does a point outside the
    // picture.
    return (i >= 0 && size_t(i) < Palette.size()) ? Palette[size_t(i)] : 0;
}

uint8_t TPNGImage::PixelAlpha(int x, int y) const
{
    // Palette and grey images carry no alpha here and count as opaque, as do points outside the
    // picture.
    if (PixelBits != 32 || x < 0 || y < 0 || x >= Width || y >= Height)
        return 255;
    return ScanLine(y)[4 * size_t(x) + 3];
}
