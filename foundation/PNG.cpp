#include "foundation/PNG.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/Inflate.h"
#include "platform/PackedPixels.h"

TPNGImage* NewPngImage() { return new TPNGImage; }

namespace {

const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

enum TChunkKind { ckIHDR, ckgAMA, ckPLTE, ckIDAT, cktRNS, ckIEND, ckCount };
const char* const ChunkNames[ckCount] = {"IHDR", "gAMA", "PLTE", "IDAT", "tRNS", "IEND"};

struct THeader {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t Interlace = 0;
};

// One slot of the chunk table: the data of every chunk of its kind.
struct TChunk {
    TChunkKind Kind;
    TPNGImage* Owner;
    const THeader* Header = nullptr;
    TMemoryStream Data;
    std::array<uint8_t, 256> Gamma{};
    bool HasGamma = false;
    TChunk(TChunkKind kind, TPNGImage* owner) : Kind(kind), Owner(owner) {}
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(Data.Memory()); }
    size_t Size() { return size_t(Data.Size()); }
};

using TChunkTable = std::array<std::unique_ptr<TChunk>, ckCount>;

uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint8_t Composite(int c, int a) { return uint8_t((a * c + 255 * (255 - a)) / 255); }

uint8_t Paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    if (pb <= pc)
        return uint8_t(b);
    return uint8_t(c);
}

void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp)
{
    switch (filter) {
    case 0: break;
    case 1:
        for (size_t i = bpp; i < n; i++)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; i++)
            row[i] = uint8_t(row[i] + prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < n; i++) {
            int a = i >= bpp ? row[i - bpp] : 0;
            row[i] = uint8_t(row[i] + ((a + prev[i]) >> 1));
        }
        break;
    case 4:
        for (size_t i = 0; i < n; i++) {
            int a = i >= bpp ? row[i - bpp] : 0;
            int c = i >= bpp ? prev[i - bpp] : 0;
            row[i] = uint8_t(row[i] + Paeth(a, prev[i], c));
        }
        break;
    default: throw EAbort();
    }
}

// Pulls rows out of the one zlib stream that the IDAT chunks form.
class TInflater {
public:
    TInflater(const uint8_t* data, size_t size) : FZ(data, size) {}
    // Short data is a format error, like damaged data.
    void Read(uint8_t* out, size_t n)
    {
        if (FZ.Read(out, n) != n)
            throw EAbort();
    }

private:
    zrv::platform::TInflateStream FZ;
};

int Sample(const uint8_t* row, uint32_t i, int depth)
{
    switch (depth) {
    case 1: return (row[i >> 3] >> (7 - (i & 7))) & 1;
    case 2: return (row[i >> 2] >> (6 - 2 * (i & 3))) & 3;
    case 4: return (row[i >> 1] >> (4 - 4 * (i & 1))) & 15;
    case 8: return row[i];
    default: return row[i * 2]; // high byte of 16
    }
}

class TPngReader {
public:
    TPngReader(TPNGImage* image, TChunkTable& chunks) : FImage(image), FChunks(chunks) {}
    void Run();

private:
    void ReadHeader();
    void BuildGamma();
    void BuildPalette();
    void DecodeImage();
    void PutRow(const uint8_t* raw, uint32_t y, uint32_t x0, uint32_t dx, uint32_t count);
    uint8_t G(int v) const { return FGamma ? FGamma->Gamma[size_t(v)] : uint8_t(v); }

    TPNGImage* FImage;
    TChunkTable& FChunks;
    THeader FHdr;
    const TChunk* FGamma = nullptr;
    int FPaletteCount = 0; // entries before any extension, for clamping indexes
    int FOutBits = 0;
};

void TPngReader::ReadHeader()
{
    TChunk& c = *FChunks[ckIHDR];
    if (c.Size() < 13)
        throw EAbort();
    const uint8_t* p = c.Bytes();
    FHdr.Width = BE32(p);
    FHdr.Height = BE32(p + 4);
    FHdr.BitDepth = p[8];
    FHdr.ColorType = p[9];
    FHdr.Interlace = p[12];
    // The picture is sized from these before any data is read: they decide
    // the memory taken, so they are checked first.
    if (!PictureSizeAllowed(FHdr.Width, FHdr.Height) || FHdr.Interlace > 1)
        throw EAbort();
    bool ok = false;
    switch (FHdr.ColorType) {
    case 0: ok = FHdr.BitDepth == 1 || FHdr.BitDepth == 2 || FHdr.BitDepth == 4 || FHdr.BitDepth == 8 || FHdr.BitDepth == 16; break;
    case 3: ok = FHdr.BitDepth == 1 || FHdr.BitDepth == 2 || FHdr.BitDepth == 4 || FHdr.BitDepth == 8; break;
    case 2:
    case 4:
    case 6: ok = FHdr.BitDepth == 8 || FHdr.BitDepth == 16; break;
    default: ok = false;
    }
    if (!ok)
        throw EAbort();
    for (auto& ch : FChunks)
        if (ch)
            ch->Header = &FHdr;
}

void TPngReader::BuildGamma()
{
    TChunk* c = FChunks[ckgAMA].get();
    if (!c)
        return;
    if (c->Size() < 4)
        throw EAbort();
    uint32_t g = BE32(c->Bytes());
    if (g == 0)
        throw EAbort();
    double e = 1.0 / (double(g) * 0.00001 * 2.2);
    for (int i = 0; i < 256; i++)
        c->Gamma[size_t(i)] = uint8_t(std::clamp(std::nearbyint(255.0 * std::pow(i / 255.0, e)), 0.0, 255.0));
    c->HasGamma = true;
    FGamma = c;
}

void TPngReader::BuildPalette()
{
    int ct = FHdr.ColorType, depth = FHdr.BitDepth;
    std::vector<PALETTEENTRY> pal;
    if (ct == 0 || ct == 4) {
        int n = depth >= 8 ? 256 : 1 << depth;
        for (int k = 0; k < n; k++) {
            uint8_t v = G(MulDiv(k, 255, n - 1));
            pal.push_back({v, v, v, PC_NOCOLLAPSE});
        }
    } else if (ct == 3) {
        TChunk* plte = FChunks[ckPLTE].get();
        if (!plte || plte->Size() == 0 || plte->Size() % 3 != 0)
            throw EAbort();
        size_t n = std::min<size_t>({plte->Size() / 3, 256, size_t(1) << depth});
        const uint8_t* p = plte->Bytes();
        for (size_t i = 0; i < n; i++)
            pal.push_back({G(p[i * 3]), G(p[i * 3 + 1]), G(p[i * 3 + 2]), 0});
        if (TChunk* trns = FChunks[cktRNS].get()) {
            size_t m = std::min(trns->Size(), n);
            for (size_t i = 0; i < m; i++) {
                int a = trns->Bytes()[i];
                pal[i].peRed = Composite(pal[i].peRed, a);
                pal[i].peGreen = Composite(pal[i].peGreen, a);
                pal[i].peBlue = Composite(pal[i].peBlue, a);
            }
        }
    } else {
        return;
    }
    FPaletteCount = int(pal.size());
    if (depth == 2) {
        // Stored as four bits: sample v becomes 5v, so entries 5, 10 and 15
        // must repeat entries 1, 2 and 3.
        std::vector<PALETTEENTRY> ext(16);
        for (size_t k = 0; k < 16; k++)
            ext[k] = pal[std::min(k % 4, pal.size() - 1)];
        pal = ext;
        FPaletteCount = 16;
    }
    FImage->SetPalette(pal);
}

void TPngReader::PutRow(const uint8_t* raw, uint32_t y, uint32_t x0, uint32_t dx, uint32_t count)
{
    uint8_t* dst = FImage->ScanLine(int(y));
    int ct = FHdr.ColorType, depth = FHdr.BitDepth;
    int step = depth == 16 ? 2 : 1;
    if (ct == 0 || ct == 3) {
        int maxIndex = ct == 3 ? FPaletteCount - 1 : 255;
        for (uint32_t i = 0; i < count; i++) {
            int v = Sample(raw, i, depth);
            if (depth == 2)
                v = MulDiv(v, 15, 3);
            // An index past the palette shows the last entry.
            if (v > maxIndex)
                v = maxIndex;
            WritePackedIndex(dst, x0 + i * dx, FOutBits, v);
        }
    } else if (ct == 4) {
        for (uint32_t i = 0; i < count; i++) {
            const uint8_t* s = raw + size_t(i) * 2 * step;
            dst[x0 + i * dx] = Composite(s[0], s[step]);
        }
    } else {
        int channels = ct == 6 ? 4 : 3;
        for (uint32_t i = 0; i < count; i++) {
            const uint8_t* s = raw + size_t(i) * channels * step;
            int r = G(s[0]), g = G(s[step]), b = G(s[2 * step]);
            if (ct == 6) {
                int a = s[3 * step];
                r = Composite(r, a);
                g = Composite(g, a);
                b = Composite(b, a);
            }
            uint8_t* d = dst + size_t(x0 + i * dx) * 3;
            d[0] = uint8_t(b);
            d[1] = uint8_t(g);
            d[2] = uint8_t(r);
        }
    }
}

void TPngReader::DecodeImage()
{
    int ct = FHdr.ColorType, depth = FHdr.BitDepth;
    int channels = ct == 2 ? 3 : ct == 4 ? 2 : ct == 6 ? 4 : 1;
    size_t bpp = (ct == 0 || ct == 3) && depth < 16 ? 1 : size_t(channels) * depth / 8;
    auto rowBytes = [&](uint32_t w) { return (uint64_t(w) * depth * channels + 7) / 8; };

    TPixelFormat pf;
    if (ct == 2 || ct == 6)
        pf = pf24bit;
    else if (depth == 1)
        pf = pf1bit;
    else if (depth <= 4)
        pf = pf4bit;
    else
        pf = pf8bit;
    FOutBits = BitsOfPixelFormat(pf);
    // Deflate expands at most about 1032 to 1: image data that cannot fill
    // the rows the header promises is short, known before the picture is made.
    uint64_t rows = FHdr.Interlace ? FHdr.Height / 2 : FHdr.Height;
    if ((rowBytes(FHdr.Width) + 1) * rows > uint64_t(FChunks[ckIDAT]->Size()) * 1032 + 1024)
        throw EAbort();
    FImage->SetSize(0, 0);
    FImage->SetPixelFormat(pf);
    FImage->SetSize(int(FHdr.Width), int(FHdr.Height));
    BuildPalette();

    TChunk& idat = *FChunks[ckIDAT];
    TInflater z(idat.Bytes(), idat.Size());
    size_t maxRow = size_t(rowBytes(FHdr.Width));
    std::vector<uint8_t> bufA(maxRow + 1), bufB(maxRow + 1);
    if (FHdr.Interlace == 0) {
        std::fill(bufB.begin(), bufB.end(), 0);
        uint8_t* cur = bufA.data();
        uint8_t* prev = bufB.data();
        for (uint32_t y = 0; y < FHdr.Height; y++) {
            z.Read(cur, maxRow + 1);
            Unfilter(cur[0], cur + 1, prev + 1, maxRow, bpp);
            PutRow(cur + 1, y, 0, 1, FHdr.Width);
            std::swap(cur, prev);
        }
        return;
    }
    static const uint32_t rowStart[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint32_t colStart[7] = {0, 4, 0, 2, 0, 1, 0};
    static const uint32_t rowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    static const uint32_t colStep[7] = {8, 8, 4, 4, 2, 2, 1};
    for (int pass = 0; pass < 7; pass++) {
        if (colStart[pass] >= FHdr.Width || rowStart[pass] >= FHdr.Height)
            continue; // an empty pass has no rows in the data
        uint32_t pw = (FHdr.Width + colStep[pass] - colStart[pass] - 1) / colStep[pass];
        size_t rb = size_t(rowBytes(pw));
        std::fill(bufB.begin(), bufB.end(), 0);
        uint8_t* cur = bufA.data();
        uint8_t* prev = bufB.data();
        for (uint32_t y = rowStart[pass]; y < FHdr.Height; y += rowStep[pass]) {
            z.Read(cur, rb + 1);
            Unfilter(cur[0], cur + 1, prev + 1, rb, bpp);
            PutRow(cur + 1, y, colStart[pass], colStep[pass], pw);
            std::swap(cur, prev);
        }
    }
}

void TPngReader::Run()
{
    if (!FChunks[ckIHDR] || !FChunks[ckIDAT])
        throw EAbort();
    ReadHeader();
    for (int k = 0; k < ckCount; k++) {
        if (!FChunks[size_t(k)])
            continue;
        if (k == ckgAMA)
            BuildGamma();
        else if (k == ckIDAT)
            DecodeImage();
    }
}

// ---- writing ----

void PutBE32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void WriteChunk(TStream* s, const char* type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    out.reserve(data.size() + 12);
    PutBE32(out, uint32_t(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty())
        crc = crc32(crc, data.data(), uInt(data.size()));
    PutBE32(out, uint32_t(crc));
    s->WriteBuffer(out.data(), int32_t(out.size()));
}

int RunScore(const uint8_t* f, size_t n)
{
    int count = 0;
    for (size_t j = 4; j < n; j++)
        if (f[j] == f[j - 1] && f[j] == f[j - 2] && f[j] == f[j - 3] && f[j] == f[j - 4])
            count++;
    return count;
}

}

void TPNGImage::LoadFromStream(TStream* stream)
{
    TChunkTable chunks;
    uint8_t sig[8];
    if (stream->Read(sig, 8) != 8 || std::memcmp(sig, Signature, 8) != 0)
        throw EAbort();
    while (stream->Position() < stream->Size()) {
        uint8_t head[8];
        stream->ReadBuffer(head, 8);
        uint32_t len = BE32(head);
        if (len > 0x7FFFFFFFu || int64_t(len) + 4 > stream->Size() - stream->Position())
            throw EReadError("Stream read error");
        int kind = -1;
        for (int k = 0; k < ckCount; k++)
            if (std::memcmp(head + 4, ChunkNames[k], 4) == 0)
                kind = k;
        if (kind == ckIEND)
            break;
        if (kind < 0) {
            stream->Seek(int64_t(len) + 4, soCurrent);
            continue;
        }
        auto& slot = chunks[size_t(kind)];
        if (!slot)
            slot = std::make_unique<TChunk>(TChunkKind(kind), this);
        if (len > 0) {
            int64_t at = slot->Data.Size();
            slot->Data.SetSize(at + len);
            stream->ReadBuffer(static_cast<uint8_t*>(slot->Data.Memory()) + at, int32_t(len));
        }
        stream->Seek(4, soCurrent); // CRC
    }
    TPngReader(this, chunks).Run();
}

void TPNGImage::SaveToStream(TStream* stream)
{
    int bits = BitsPerPixel();
    bool palette = bits == 1 || bits == 4 || bits == 8;
    if (!palette && PixelFormat() != pf24bit)
        SetPixelFormat(pf24bit);
    stream->WriteBuffer(Signature, 8);

    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, uint32_t(Width()));
    PutBE32(ihdr, uint32_t(Height()));
    ihdr.push_back(uint8_t(palette ? bits : 8));
    ihdr.push_back(uint8_t(palette ? 3 : 2));
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    WriteChunk(stream, "IHDR", ihdr);

    if (palette) {
        // Every index the pixels use must have an entry, else readers
        // disagree on what it shows: pad with the last colour.
        int used = 0;
        for (int y = 0; y < Height(); y++) {
            const uint8_t* row = ScanLine(y);
            for (int x = 0; x < Width(); x++)
                used = std::max(used, Sample(row, uint32_t(x), bits));
        }
        std::vector<PALETTEENTRY> pal = Palette();
        if (pal.empty())
            pal.push_back({0, 0, 0, 0});
        while (int(pal.size()) <= used)
            pal.push_back(pal.back());
        std::vector<uint8_t> plte;
        for (auto& e : pal) {
            plte.push_back(e.peRed);
            plte.push_back(e.peGreen);
            plte.push_back(e.peBlue);
        }
        WriteChunk(stream, "PLTE", plte);
    }

    size_t rowBytes = (size_t(Width()) * (palette ? bits : 24) + 7) / 8;
    size_t bpp = palette ? 1 : 3;
    std::vector<uint8_t> prev(rowBytes, 0), raw(rowBytes);
    std::vector<uint8_t> cand[4];
    for (auto& c : cand)
        c.resize(rowBytes);
    std::vector<uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * size_t(Height()));
    for (int y = 0; y < Height(); y++) {
        const uint8_t* row = ScanLine(y);
        if (palette) {
            std::memcpy(raw.data(), row, rowBytes);
        } else {
            for (size_t i = 0; i + 2 < rowBytes; i += 3) {
                raw[i] = row[i + 2];
                raw[i + 1] = row[i + 1];
                raw[i + 2] = row[i];
            }
        }
        // None, Sub, Average, Paeth (Up is not tried)
        for (size_t i = 0; i < rowBytes; i++) {
            int a = i >= bpp ? raw[i - bpp] : 0;
            int b = prev[i];
            int c = i >= bpp ? prev[i - bpp] : 0;
            cand[0][i] = raw[i];
            cand[1][i] = uint8_t(raw[i] - a);
            cand[2][i] = uint8_t(raw[i] - ((a + b) >> 1));
            cand[3][i] = uint8_t(raw[i] - Paeth(a, b, c));
        }
        static const uint8_t filterOf[4] = {0, 1, 3, 4};
        int best = 0, bestScore = 0;
        for (int k = 0; k < 4; k++) {
            int s = RunScore(cand[k].data(), rowBytes);
            if (s > bestScore) {
                bestScore = s;
                best = k;
            }
        }
        filtered.push_back(filterOf[best]);
        filtered.insert(filtered.end(), cand[best].begin(), cand[best].end());
        std::swap(prev, raw);
    }

    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EWriteError("Compression failed");
    std::vector<uint8_t> idat(deflateBound(&z, uLong(filtered.size())));
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = idat.data();
    z.avail_out = uInt(idat.size());
    int rc = deflate(&z, Z_FINISH);
    size_t produced = idat.size() - z.avail_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw EWriteError("Compression failed");
    idat.resize(produced);
    WriteChunk(stream, "IDAT", idat);
    WriteChunk(stream, "IEND", {});
}
