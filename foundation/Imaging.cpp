/*
 * Scales, recolours, crops and turns bitmaps, renders metafiles and loads pictures from resources.
 * Most pixel routines first switch the bitmap they are given to 24 bits, so the caller's own
 * object changes, and then work on rows of blue, green and red bytes. Resampling runs across and
 * then down with precomputed weights. Quantizing builds an octree palette and maps pixels to it
 * through a cached colour lookup driven by the ditherer. DPI scaling and natural metafile sizes
 * depend on the resolution StartGraphics sets in ScreenUnits.
 */
#include "foundation/Imaging.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/BaseForms.h"
#include "foundation/Colors.h"
#include "foundation/EntryPoints.h"
#include "foundation/PNG.h"
#include "foundation/Units.h"
#include "platform/BmpHeaders.h"
#include "platform/ByteOrder.h"
#include "platform/DC.h"
#include "platform/Bitmap.h"
#include "platform/Jpeg.h"
#include "platform/Metafile.h"
#include "platform/Resources.h"
#include "platform/Window.h"


// ---- screen and DPI ----

void StartGraphics()
{
    // The screen DC is fetched once and kept until DoneGraphics, so a repeated call only sets the
    // resolution again from the current zoom.
    if (!ScreenUnits.DC)
        ScreenUnits.DC = GetDC(nullptr);
    SetScreenResolution(GetDeviceCaps(ScreenUnits.DC, LOGPIXELSY), GuiZoom());
    for (int stock : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                      NULL_PEN, DEFAULT_GUI_FONT})
        GetStockObject(stock);
}

void DoneGraphics()
{
    if (ScreenUnits.DC)
        ReleaseDC(nullptr, ScreenUnits.DC);
    ScreenUnits.DC = nullptr;
}

// The product is formed in 64 bits so that large values do not overflow. At a resolution of 144,
// 10 becomes 15; fractions are cut off.
int ScaleByDpi(int n) { return int(int64_t(n) * ScreenUnits.Resolution / 96); }

void ScaleByDpiInPlace(int& n) { n = ScaleByDpi(n); }

void SetHalftoneMode(HDC dc)
{
    // Windows requires the brush origin to be set again after HALFTONE is chosen. The first call
    // is there to read the current origin, which the last one puts back.
    POINT brush;
    SetBrushOrgEx(dc, 0, 0, &brush);
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, brush.x, brush.y, nullptr);
}

void StretchTo(TBitmap* self, TBitmap* dest)
{
    if (self->GetEmpty() || dest->GetEmpty())
        return;
    HDC dc = dest->Canvas()->Handle();
    int old = SetStretchBltMode(dc, HALFTONE);
    self->Draw(dest->Canvas(), RECT{0, 0, dest->Width(), dest->Height()});
    SetStretchBltMode(dc, old);
}

// ---- resampling ----

float MitchellFilter(float x)
{
    // This is the Mitchell-Netravali cubic with B and C at one third. The two pieces meet at
    // distance 1, where both give 1/18, and the curve reaches 0 at distance 2. Part of the outer
    // piece is negative, so weighted sums can leave the range 0 to 255.
    x = std::fabs(x);
    if (x < 1.0f)
        return (7.0f * x * x * x - 12.0f * x * x + 16.0f / 3.0f) / 6.0f;
    if (x < 2.0f)
        return (-7.0f / 3.0f * x * x * x + 12.0f * x * x - 20.0f * x + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

namespace {

struct Contribution {
    int index;
    float weight;
};
using Contributions = std::vector<std::vector<Contribution>>;

// Lists, for each target pixel, the source pixels that feed it and their weights. The scale maps
// first pixel to first and last to last: from 3 to 5 pixels it is 4 / 2 = 2, so target pixel 3 is
// centred on source position 1.5. A single source pixel is handled apart because src - 1 would be
// a zero divisor.
Contributions Contribute(int dst, int src)
{
    float scale = src == 1 ? float(dst) : float(std::max(dst - 1, 1)) / float(src - 1);
    Contributions out(static_cast<size_t>(dst));
    for (int i = 0; i < dst; i++) {
        float c = float(i) / scale;
        auto& list = out[size_t(i)];
        auto add = [&](int j, float w) {
            if (w == 0.0f)
                return;
            // Positions before the start are mirrored and those past the end use the last pixel.
            // Mirroring comes first, since in a very small source the mirrored index can itself
            // lie past the end.
            int k = j < 0 ? -j : j;
            if (k > src - 1)
                k = src - 1;
            list.push_back({k, w});
        };
        if (scale >= 1.0f) {
            int lo = int(std::floor(c - 2.0f)), hi = int(std::ceil(c + 2.0f));
            for (int j = lo; j <= hi; j++)
                add(j, MitchellFilter(c - float(j)));
        } else {
            // When shrinking, the filter is widened by 1 / scale so that no source pixel is
            // skipped, and the weights are multiplied by scale to keep their sum near 1. At scale
            // 0.5 it reaches 4 source pixels to each side.
            float w = 2.0f / scale;
            int lo = int(std::floor(c - w)), hi = int(std::ceil(c + w));
            for (int j = lo; j <= hi; j++)
                add(j, MitchellFilter((c - float(j)) * scale) * scale);
        }
    }
    return out;
}

uint8_t Store(float v)
{
    // The filter's negative weights can push a sum below 0 or above 255, and converting such a
    // value straight to a byte would not saturate.
    if (v < 0.0f)
        return 0;
    if (v > 255.0f)
        return 255;
    return uint8_t(std::nearbyint(v));
}

// Expects a 24-bit bitmap, which Resample ensures. Near-white pixels become pure white first, so
// that the kernel does not bring out faint specks in a white background.
void Sharpen(TBitmap* bmp)
{
    int w = bmp->Width(), h = bmp->Height();
    for (int y = 0; y < h; y++) {
        uint8_t* row = bmp->ScanLine(y);
        for (int x = 0; x < w; x++) {
            uint8_t* p = row + x * 3;
            if (p[0] > 250 && p[1] > 250 && p[2] > 250)
                p[0] = p[1] = p[2] = 255;
        }
    }
    // The kernel has to read unsharpened neighbours, so it works from a copy while the rows are
    // overwritten.
    std::vector<uint8_t> copy(size_t(w) * h * 3);
    for (int y = 0; y < h; y++)
        std::memcpy(&copy[size_t(y) * w * 3], bmp->ScanLine(y), size_t(w) * 3);
    // The weights add up to 28 - 12 = 16, so after the division by 16 a flat area keeps its value.
    static const int kernel[3][3] = {{-1, -2, -1}, {-2, 28, -2}, {-1, -2, -1}};
    for (int y = 0; y < h; y++) {
        uint8_t* row = bmp->ScanLine(y);
        for (int x = 0; x < w; x++) {
            for (int ch = 0; ch < 3; ch++) {
                int centre = copy[(size_t(y) * w + x) * 3 + ch];
                int sum = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        int xx = x + dx, yy = y + dy;
                        // A neighbour outside the bitmap counts as the centre pixel, which keeps a
                        // flat border unchanged.
                        int v = xx < 0 || yy < 0 || xx >= w || yy >= h ? centre : copy[(size_t(yy) * w + xx) * 3 + ch];
                        sum += v * kernel[dy + 1][dx + 1];
                    }
                row[x * 3 + ch] = uint8_t(sum < 0 ? 0 : sum >= 4096 ? 255 : sum / 16);
            }
        }
    }
}

}

// The target's size chooses the scale, so it must be set beforehand. Both bitmaps end up in 24
// bits, even when an empty one makes the routine return early.
void Resample(TBitmap* self, TBitmap* dest, bool sharpen)
{
    self->SetPixelFormat(pf24bit);
    dest->SetPixelFormat(pf24bit);
    int sw = self->Width(), sh = self->Height(), dw = dest->Width(), dh = dest->Height();
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // The rows resampled across, before they are resampled down.
    std::vector<uint8_t> across(size_t(sh) * size_t(dw) * 3);
    // The weights depend only on the column or the row, so one set serves all rows and the other
    // all columns.
    Contributions cx = Contribute(dw, sw), cy = Contribute(dh, sh);
    for (int y = 0; y < sh; y++) {
        const uint8_t* src = self->ScanLine(y);
        uint8_t* out = &across[size_t(y) * dw * 3];
        for (int x = 0; x < dw; x++) {
            float s[3] = {0, 0, 0};
            for (auto& c : cx[size_t(x)])
                for (int ch = 0; ch < 3; ch++)
                    s[ch] += float(src[c.index * 3 + ch]) * c.weight;
            for (int ch = 0; ch < 3; ch++)
                out[x * 3 + ch] = Store(s[ch]);
        }
    }
    // The second pass reads the already rounded and clamped bytes of the first, which have the
    // target's width but still the source's height.
    for (int y = 0; y < dh; y++) {
        uint8_t* row = dest->ScanLine(y);
        for (int x = 0; x < dw; x++) {
            float s[3] = {0, 0, 0};
            for (auto& c : cy[size_t(y)])
                for (int ch = 0; ch < 3; ch++)
                    s[ch] += float(across[(size_t(c.index) * dw + x) * 3 + ch]) * c.weight;
            for (int ch = 0; ch < 3; ch++)
                row[x * 3 + ch] = Store(s[ch]);
        }
    }
    if (sharpen)
        Sharpen(dest);
}

// The caller owns the result. At an unchanged size the bitmap is simply assigned: the sharpen flag
// has no effect and the source is not switched to 24 bits.
TBitmap* CreateResized(TBitmap* self, int width, int height, bool sharpen)
{
    auto* out = new TBitmap;
    try {
        if (width == self->Width() && height == self->Height()) {
            out->Assign(self);
            return out;
        }
        out->SetPixelFormat(pf24bit);
        out->SetSize(width, height);
        Resample(self, out, sharpen);
    } catch (...) {
        delete out;
        throw;
    }
    return out;
}

// ---- palettes ----

namespace {

// 24-bit rows hold blue first, so this yields 0xRRGGBB, the reverse of a COLORREF's order.
uint32_t PixelValue(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

}

// Adds the bitmap's distinct colours to those already in the list and needs 24-bit rows. The list
// keeps the order of discovery while a sorted copy answers the duplicate test.
void CollectColors(TBitmap* bitmap, std::vector<uint32_t>& list)
{
    std::vector<uint32_t> sorted(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end());
    auto add = [&](uint32_t v) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), v);
        if (it != sorted.end() && *it == v)
            return;
        sorted.insert(it, v);
        list.push_back(v);
    };
    int w = bitmap->Width();
    for (int y = bitmap->Height() - 1; y >= 0; y--) {
        const uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < w; x++)
            add(PixelValue(row + x * 3));
        // The count is tested after a whole row, so the list may end well above 256. Callers can
        // rely on it only as a sign of too many colours.
        if (list.size() > 256)
            break;
    }
    // ReduceBitmapColors stores transparent pixels as white, so white needs a palette entry even
    // if no pixel has it.
    if (bitmap->Transparent)
        add(0xFFFFFF);
}

void ReduceBitmapColors(TBitmap* picture, bool eightBit)
{
    picture->SetPixelFormat(pf24bit);
    std::vector<uint32_t> colors;
    CollectColors(picture, colors);
    // With too many colours the picture is left as it is, though already in 24 bits.
    if (colors.size() > 256 || colors.empty())
        return;
    // Unused colours, counted up from 0, pad the list to 17 entries, which is what makes the depth
    // below come out as 8 bits. A picture with 5 colours gets 12 of them.
    if (eightBit && colors.size() >= 3 && colors.size() <= 16) {
        for (uint32_t v = 0; colors.size() < 17; v++)
            if (std::find(colors.begin(), colors.end(), v) == colors.end())
                colors.push_back(v);
    }
    // A pixel's index is its colour's position in this sorted list, so the list must not change
    // between here and the writing of palette and rows.
    std::sort(colors.begin(), colors.end());
    int bpp = colors.size() <= 2 ? 1 : colors.size() <= 16 ? 4 : 8;
    int w = picture->Width(), h = picture->Height();
    uint32_t stride = uint32_t(BytesPerScanline(w, bpp));
    // No 24-bit pixel value can equal this, so without transparency the comparison below never
    // matches.
    uint32_t transparent = 0xFFFFFFFF;
    if (picture->Transparent) {
        COLORREF t = picture->TransparentColor();
        transparent = uint32_t(GetRValue(t)) << 16 | uint32_t(GetGValue(t)) << 8 | GetBValue(t);
    }
    auto indexOf = [&](uint32_t v) {
        return int(std::lower_bound(colors.begin(), colors.end(), v) - colors.begin());
    };
    // Each palette entry takes 4 bytes. At 8 bits that is 1024, and the pixels start at byte 54 +
    // 1024 = 1078.
    uint32_t palBytes = 4u << bpp;
    std::vector<uint8_t> bmp;
    bmp.reserve(54 + palBytes + size_t(stride) * h);
    AppendBmpFileHeader(bmp, 54 + palBytes + stride * uint32_t(h), 54 + palBytes);
    AppendBmpInfoHeader(bmp, w, h, uint16_t(bpp), stride * uint32_t(h), 0, 0);
    for (uint32_t i = 0; i < (1u << bpp); i++) {
        uint32_t v = i < colors.size() ? colors[i] : 0;
        bmp.insert(bmp.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0});
    }
    std::vector<uint8_t> row(stride);
    // BMP rows are stored from the bottom up.
    for (int y = h - 1; y >= 0; y--) {
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* src = picture->ScanLine(y);
        for (int x = 0; x < w; x++) {
            uint32_t v = PixelValue(src + x * 3);
            int idx = v == transparent ? indexOf(0xFFFFFF) : indexOf(v);
            // The leftmost pixel takes the highest bits. At 1 bit, pixel 10 lands in byte 1 at bit
            // 7 - 2 = 5; at 4 bits, even pixels take the upper half.
            if (bpp == 1)
                row[size_t(x) >> 3] |= uint8_t((idx & 1) << (7 - (x & 7)));
            else if (bpp == 4)
                row[size_t(x) >> 1] |= uint8_t((idx & 15) << ((x & 1) ? 0 : 4));
            else
                row[size_t(x)] = uint8_t(idx);
        }
        bmp.insert(bmp.end(), row.begin(), row.end());
    }
    TMemoryStream s;
    s.WriteBuffer(bmp.data(), int32_t(bmp.size()));
    s.SetPosition(0);
    bool transparentFlag = picture->Transparent;
    // The BMP loader of the base class, also for derived pictures (a PNG
    // picture takes the bitmap as it is).
    picture->TBitmap::LoadFromStream(&s);
    picture->Transparent = transparentFlag;
}

// The cache has one cell for each combination of the top five bits per channel, with -1 for a cell
// not yet resolved. Seeding it gives a cell to the first palette entry that falls into it.
TColorLookup::TColorLookup(const std::vector<PALETTEENTRY>& palette) : FPalette(palette), FCache(32768, -1)
{
    for (size_t i = 0; i < FPalette.size(); i++) {
        const auto& e = FPalette[i];
        int cell = e.peBlue / 8 * 1024 + e.peGreen / 8 * 32 + e.peRed / 8;
        if (FCache[size_t(cell)] < 0)
            FCache[size_t(cell)] = int16_t(i);
    }
}

int TColorLookup::FindNearest(int red, int green, int blue, int& outRed, int& outGreen, int& outBlue)
{
    // Channels must lie in 0 to 255. Red 200, green 100, blue 50 gives 6 * 1024 + 12 * 32 + 25 =
    // 6553. The answer found for the first colour asked in a cell then serves the whole cell, so
    // results are approximate and depend on the order of calls.
    int cell = blue / 8 * 1024 + green / 8 * 32 + red / 8;
    int idx = FCache[size_t(cell)];
    if (idx < 0) {
        int best = 1 << 30;
        idx = 0;
        for (size_t i = 0; i < FPalette.size(); i++) {
            const auto& e = FPalette[i];
            int d = std::abs(e.peRed - red) + std::abs(e.peGreen - green) + std::abs(e.peBlue - blue);
            if (d < best) {
                best = d;
                idx = int(i);
            }
        }
        FCache[size_t(cell)] = int16_t(idx);
    }
    // An empty palette leaves idx at 0, which must not be used to index it.
    if (FPalette.empty()) {
        outRed = outGreen = outBlue = 0;
        return 0;
    }
    outRed = FPalette[size_t(idx)].peRed;
    outGreen = FPalette[size_t(idx)].peGreen;
    outBlue = FPalette[size_t(idx)].peBlue;
    return idx;
}

TDitherer::TDitherer(int width, TColorLookup* lookup, bool noDiffusion)
    : FWidth(width), FLookup(lookup), FNoDiffusion(noDiffusion)
{
    // Two spare cells at each end let the error pattern reach past the row's ends without bounds
    // tests.
    for (auto& channel : FErrors)
        for (auto& row : channel)
            row.assign(size_t(width) + 4, 0);
}

// Takes the pixels of a row one by one in the current direction and tracks the position itself, so
// callers must feed them in that order and call NextRow after each row.
int TDitherer::Dither(int red, int green, int blue, COLORREF& outColor)
{
    int in[3] = {red, green, blue};
    int out[3];
    int idx;
    if (FNoDiffusion) {
        idx = FLookup->FindNearest(red, green, blue, out[0], out[1], out[2]);
    } else {
        int pos = FX + 2;
        int v[3];
        for (int ch = 0; ch < 3; ch++) {
            int e = FErrors[ch][0][size_t(pos)];
            int q = (e + 16) / Divisor;
            v[ch] = std::clamp(in[ch] + q, 0, 255);
        }
        idx = FLookup->FindNearest(v[0], v[1], v[2], out[0], out[1], out[2]);
        int s = FDirection;
        for (int ch = 0; ch < 3; ch++) {
            // The error is measured from the clamped value, so whatever clamping cut off is not
            // carried on to the neighbours.
            int e = v[ch] - out[ch];
            auto& cur = FErrors[ch][0];
            auto& next = FErrors[ch][1];
            auto& after = FErrors[ch][2];
            // The ten weights are the Sierra pattern and add up to 32. Multiplying the offsets by
            // the direction mirrors the pattern on rows that run right to left.
            cur[size_t(pos + s)] += 5 * e;
            cur[size_t(pos + 2 * s)] += 3 * e;
            next[size_t(pos - 2 * s)] += 2 * e;
            next[size_t(pos - s)] += 4 * e;
            next[size_t(pos)] += 5 * e;
            next[size_t(pos + s)] += 4 * e;
            next[size_t(pos + 2 * s)] += 2 * e;
            after[size_t(pos - s)] += 2 * e;
            after[size_t(pos)] += 3 * e;
            after[size_t(pos + s)] += 2 * e;
        }
    }
    FX += FDirection;
    outColor = RGB(uint8_t(out[0]), uint8_t(out[1]), uint8_t(out[2]));
    return idx;
}

void TDitherer::NextRow()
{
    for (auto& channel : FErrors) {
        // The finished row's buffer is cleared and reused as the farthest row, while the two
        // pending rows move up with the errors they have gathered.
        std::vector<int32_t> oldest = std::move(channel[0]);
        std::fill(oldest.begin(), oldest.end(), 0);
        channel[0] = std::move(channel[1]);
        channel[1] = std::move(channel[2]);
        channel[2] = std::move(oldest);
    }
    // Rows alternate in direction, so the next one starts at the end where this one stopped.
    FDirection = -FDirection;
    FDirection2 = 2 * FDirection;
    FX = FDirection > 0 ? 0 : FWidth - 1;
}

TOctreeNode::~TOctreeNode()
{
    for (auto* c : Children)
        delete c;
}

TColorQuantizer::TColorQuantizer(int maxColors) : FRoot(new TOctreeNode), FMaxColors(std::max(1, maxColors)) {}

TColorQuantizer::~TColorQuantizer() { delete FRoot; }

void TColorQuantizer::AddColor(int r, int g, int b)
{
    TOctreeNode* node = FRoot;
    for (int d = 0; d < 8 && !node->Leaf; d++) {
        int bit = 7 - d;
        // Each level uses one bit per channel, highest first. Red 255, green 0, blue 128 takes
        // child 4 + 0 + 1 = 5 at the root and child 4 below it.
        int idx = ((r >> bit) & 1) * 4 + ((g >> bit) & 1) * 2 + ((b >> bit) & 1);
        TOctreeNode*& child = node->Children[idx];
        if (!child) {
            child = new TOctreeNode;
            // Nodes at depth 8 are leaves; shallower ones are chained by depth so that Reduce can
            // find them. The root is on no chain.
            if (d + 1 == 8) {
                child->Leaf = true;
                FLeafCount++;
            } else {
                child->Next = FReducible[d + 1];
                FReducible[d + 1] = child;
            }
        }
        node = child;
    }
    node->PixelCount++;
    node->RedSum += r;
    node->GreenSum += g;
    node->BlueSum += b;
}

void TColorQuantizer::Reduce()
{
    // Working from the deepest chain guarantees that the chosen node's children are all leaves, so
    // adding up their sums loses no pixels.
    int level = 7;
    while (level > 0 && !FReducible[level])
        level--;
    TOctreeNode* node = FReducible[level];
    if (!node) {
        // Only the root remains to merge.
        node = FRoot;
        if (node->Leaf)
            return;
    } else {
        FReducible[level] = node->Next;
    }
    int children = 0;
    for (auto*& c : node->Children) {
        if (!c)
            continue;
        node->PixelCount += c->PixelCount;
        node->RedSum += c->RedSum;
        node->GreenSum += c->GreenSum;
        node->BlueSum += c->BlueSum;
        delete c;
        c = nullptr;
        children++;
    }
    node->Leaf = true;
    // The children vanish and the node itself becomes a leaf. Merging four frees three, but
    // merging a single child leaves the count as it was.
    FLeafCount -= children - 1;
}

void TColorQuantizer::Process(TBitmap* bitmap)
{
    bitmap->SetPixelFormat(pf24bit);
    int w = bitmap->Width();
    for (int y = bitmap->Height() - 1; y >= 0; y--) {
        const uint8_t* row = bitmap->ScanLine(y);
        for (int x = 0; x < w; x++) {
            AddColor(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
            while (FLeafCount > FMaxColors) {
                int before = FLeafCount;
                Reduce();
                // A merge of a single child does not lower the count, so the loop carries on until
                // the limit is met or the root itself is a leaf.
                if (FLeafCount >= before && FRoot->Leaf)
                    break;
            }
        }
    }
}

// Appends one averaged colour per leaf, in tree order. Red values 10 and 13 in one leaf give 11,
// since the division cuts off.
void TColorQuantizer::GetPalette(std::vector<PALETTEENTRY>& entries)
{
    auto walk = [&](auto&& self, TOctreeNode* n) -> void {
        if (!n)
            return;
        if (n->Leaf) {
            if (n->PixelCount == 0)
                entries.push_back({0, 0, 0, 0});
            else
                entries.push_back({uint8_t(n->RedSum / n->PixelCount), uint8_t(n->GreenSum / n->PixelCount),
                                   uint8_t(n->BlueSum / n->PixelCount), 0});
            return;
        }
        for (auto* c : n->Children)
            self(self, c);
    };
    walk(walk, FRoot);
}

TBitmap* QuantizeToPalette(TBitmap* bitmap, int level, bool showProgress)
{
    bitmap->SetPixelFormat(pf24bit);
    level = std::clamp(level, 0, 7);
    // Levels 0 to 7 give 2 to 256 colours, so level 3 means 16. The result is an 8-bit bitmap at
    // any level, and the caller owns it.
    size_t n = size_t(1) << (level + 1);
    std::vector<PALETTEENTRY> pal;
    if (level == 0) {
        pal = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else {
        TColorQuantizer q{int(n)};
        q.Process(bitmap);
        q.GetPalette(pal);
        if (pal.size() > n)
            pal.resize(n);
    }
    pal.resize(n, PALETTEENTRY{0, 0, 0, 0});
    TColorLookup lookup(pal);
    int w = bitmap->Width(), h = bitmap->Height();
    // Levels below 5 map each pixel to its palette colour without spreading the error.
    TDitherer dither(w, &lookup, level < 5);
    auto* out = new TBitmap;
    out->SetPixelFormat(pf8bit);
    out->SetPalette(pal);
    out->SetSize(w, h);
    for (int y = 0; y < h; y++) {
        const uint8_t* src = bitmap->ScanLine(y);
        uint8_t* dst = out->ScanLine(y);
        // The column has to follow the ditherer's own direction, or errors would be applied to the
        // wrong pixels.
        int x = dither.Direction() > 0 ? 0 : w - 1;
        for (int k = 0; k < w; k++, x += dither.Direction()) {
            COLORREF c;
            dst[x] = uint8_t(dither.Dither(src[x * 3 + 2], src[x * 3 + 1], src[x * 3], c));
        }
        dither.NextRow();
        if (showProgress)
            BaseFormHooks().ImagingProgress(y + 1, h);
    }
    return out;
}

// ---- other routines ----

void AutoCropRect(TBitmap* bitmap, RECT& rect)
{
    AutoCropRect(bitmap, rect, ColorManager ? ColorManager->Color(3) : COLORREF(0xFFFFFF));
}

void AutoCropRect(TBitmap* bitmap, RECT& rect, COLORREF background)
{
    bitmap->SetPixelFormat(pf24bit);
    int w = bitmap->Width(), h = bitmap->Height();
    rect = RECT{0, 0, w, h};
    uint8_t bg[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    auto same = [&](const uint8_t* p) { return p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2]; };
    auto rowEmpty = [&](int y) {
        if (y < 0 || y >= h)
            return true;
        const uint8_t* row = bitmap->ScanLine(y);
        for (int x = 5; x <= rect.right - 5 && x < w; x++)
            if (!same(row + x * 3))
                return false;
        return true;
    };
    auto colEmpty = [&](int x) {
        if (x < 0 || x >= w)
            return true;
        for (int y = 5; y <= rect.bottom - 5 && y < h; y++)
            if (!same(bitmap->ScanLine(y) + x * 3))
                return false;
        return true;
    };
    while (rect.top < rect.bottom - 5 && rowEmpty(rect.top + 5))
        rect.top++;
    while (rect.top + 10 < rect.bottom && rowEmpty(rect.bottom - 5))
        rect.bottom--;
    while (rect.left < rect.right - 5 && colEmpty(rect.left + 5))
        rect.left++;
    while (rect.left + 10 < rect.right && colEmpty(rect.right - 5))
        rect.right--;
}

// Makes a quarter turn counterclockwise: the pixel at (x, y) moves to column y, row w - 1 - x, so
// the top right corner becomes the top left. The old bitmap is deleted and the caller's pointer
// replaced, so other pointers to it become invalid.
void RotateBitmap(TBitmap*& bitmap)
{
    int w = bitmap->Width(), h = bitmap->Height();
    auto* out = new TBitmap;
    out->SetPixelFormat(bitmap->PixelFormat() == pfDevice ? pf32bit : bitmap->PixelFormat());
    out->SetPalette(bitmap->Palette());
    out->SetSize(h, w);
    int bits = bitmap->BitsPerPixel();
    if (bits == 8 || bits == 24) {
        int bytes = bits / 8;
        for (int y = 0; y < h; y++) {
            const uint8_t* src = bitmap->ScanLine(y);
            for (int x = 0; x < w; x++)
                std::memcpy(out->ScanLine(w - 1 - x) + y * bytes, src + x * bytes, size_t(bytes));
        }
    }
    delete bitmap;
    bitmap = out;
}

namespace {
// The factor counts tenths of the way to white. 100 with factor 4 becomes 100 + 4 * 155 / 10 =
// 162; 0 changes nothing and 10 gives 255. Larger factors would exceed a byte.
int LightenChannelBy(int c, int factor) { return c + factor * (255 - c) / 10; }
}

int LightenChannel(int c) { return LightenChannelBy(c, LighteningFactor); }

COLORREF LightenColor(COLORREF c) { return LightenColorBy(c, LighteningFactor); }

COLORREF LightenColorBy(COLORREF c, int factor)
{
    auto ch = [factor](int v) { return uint8_t(LightenChannelBy(v, factor)); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

void LightenBitmap(TBitmap* bitmap, int factor)
{
    bitmap->SetPixelFormat(pf24bit);
    for (int y = 0; y < bitmap->Height(); y++) {
        uint8_t* row = bitmap->ScanLine(y);
        for (int i = 0; i < bitmap->Width() * 3; i++)
            row[i] = uint8_t(LightenChannelBy(row[i], factor));
    }
}

// ---- metafiles ----

void RenderMetafileToBitmap(TMetafile* metafile, TBitmap* bitmap, SIZE size)
{
    int w = size.cx, h = size.cy;
    // A zero width asks for the natural size, and the height passed in is then ignored. The frame
    // is in hundredths of a millimetre, 2540 to the inch, so 5080 at a resolution of 96 gives 192
    // pixels.
    if (w == 0) {
        const RECT& f = metafile->Info().frame;
        w = std::max(1, int(int64_t(f.right - f.left) * ScreenUnits.Resolution / 2540));
        h = std::max(1, int(int64_t(f.bottom - f.top) * ScreenUnits.Resolution / 2540));
    }
    // The size is checked before any pixels are allocated for it.
    if (!PictureSizeAllowed(w, h))
        throw EInvalidPicture("The picture is too large");
    // Emptying the bitmap first means the format change has no old pixels to convert.
    bitmap->SetSize(0, 0);
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(w, h);
    metafile->Draw(bitmap->Canvas(), RECT{0, 0, w, h});
    ReduceBitmapColors(bitmap);
}

// Goes through a BMP in memory, so the handle does not depend on the local bitmap. Failures,
// including a size that is too large, come back as null instead of an exception.
HBITMAP RenderMetafileToHandle(TMetafile* metafile, SIZE size)
{
    try {
        TBitmap bmp;
        RenderMetafileToBitmap(metafile, &bmp, size);
        TMemoryStream s;
        bmp.SaveToStream(&s);
        return zrv::platform::LoadBitmapFromBmp(s.Memory(), size_t(s.Size()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Unlike RenderMetafileToHandle, this lets exceptions reach the caller.
void RenderMetafileToJpeg(TMetafile* metafile, TJPEGImage* jpeg, SIZE size)
{
    TBitmap bmp;
    RenderMetafileToBitmap(metafile, &bmp, size);
    jpeg->Assign(&bmp);
}

// The caller owns the stream, which is positioned at its start and is empty if no metafile could
// be made.
TMemoryStream* BitmapToMetafileStream(TBitmap* bitmap)
{
    std::vector<uint8_t> emf = zrv::platform::MakeBitmapMetafile(*bitmap);
    auto* s = new TMemoryStream;
    if (!emf.empty())
        s->WriteBuffer(emf.data(), int32_t(emf.size()));
    s->SetPosition(0);
    return s;
}

// ---- resources ----

namespace {

bool LoadResource(std::string_view type, std::string_view name, TGraphic* picture)
{
    auto data = zrv::platform::FindResourceData(type, name);
    // The stream takes a 32-bit length, so larger data is refused like a missing resource. Data
    // that the picture cannot load also gives false, not an exception.
    if (data.empty() || data.size() > size_t(INT32_MAX))
        return false;
    TMemoryStream s;
    s.WriteBuffer(data.data(), int32_t(data.size()));
    s.SetPosition(0);
    try {
        picture->LoadFromStream(&s);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}

bool LoadPngResource(std::string_view name, TPNGImage* picture) { return LoadResource("PNG", name, picture); }

bool LoadJpegResource(std::string_view name, TJPEGImage* picture) { return LoadResource("JPEG", name, picture); }
