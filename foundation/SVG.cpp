/*
 * Keeps the source bytes of an SVG picture and parses them only when a size or a drawing is asked
 * for. Parsing is tried once for each set of bytes, and Draw then renders the document or, without
 * one, writes a message in its place. The raster forms are built on Draw and cached: the PNG
 * stream is saved from the natural-size PNG, while the compressed stream holds the source bytes.
 * New bytes make all of this stale, so loading and assigning call Clear and FreeStreams together.
 */
#include "foundation/SVG.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/Imaging.h"
#include "foundation/PNG.h"
#include "platform/DC.h"
#include "platform/Svg.h"

using zrv::platform::TSvgDocument;

const char16_t* const SvgErrorText = u"Error\rdisplaying\rSVG.";
const char16_t* const SvgUnavailableText = u"SVG support\ris unavailable.";

TSVGImage::TSVGImage() = default;

TSVGImage::~TSVGImage()
{
    FreeStreams();
    Clear();
}

void TSVGImage::FreeStreams()
{
    FCompressedStream.reset();
    FPngStream.reset();
}

void TSVGImage::Clear()
{
    FDocument.reset();
    FBytes.clear();
    FPng.reset();
    FPngAtSize.reset();
    FParsed = false;
    FNaturalWidth = 0;
    FNaturalHeight = 0;
}

namespace {

// Sizes come from the file: a zero, negative or absurd size would divide
// by zero or ask for a picture no memory holds when drawn.
int NaturalSide(float v)
{
    // NaN and infinity give 100. Other values lose their fraction before the limits apply, so 0.4
    // becomes 0 and then 1, and 20000 becomes 16384.
    if (!std::isfinite(v))
        return 100;
    return int(std::clamp(std::trunc(v), 1.0f, 16384.0f));
}

}

void TSVGImage::Parse()
{
    if (FParsed)
        return;
    // Set before the attempt, so bytes that fail to parse are not parsed again at each size query
    // or repaint.
    FParsed = true;
    if (FBytes.empty() || !zrv::platform::SvgSupported())
        return;
    FDocument = TSvgDocument::Create(FBytes.data(), FBytes.size());
    if (!FDocument)
        return;
    float w = 100.0f, h = 100.0f;
    FDocument->RootNumber("width", w);
    FDocument->RootNumber("height", h);
    FNaturalWidth = NaturalSide(w);
    FNaturalHeight = NaturalSide(h);
}

int TSVGImage::GetHeight()
{
    Parse();
    return FDocument ? FNaturalHeight : ScaleByDpi(200);
}

int TSVGImage::GetWidth()
{
    Parse();
    // Without a document the width repeats the fallback height, which makes the placeholder
    // square.
    return FDocument ? FNaturalWidth : GetHeight();
}

void TSVGImage::Assign(TGraphic* source)
{
    auto* src = dynamic_cast<TSVGImage*>(source);
    if (!src) {
        TGraphic::Assign(source);
        return;
    }
    if (src == this)
        return;
    // Only the bytes are taken over; this picture parses and renders them again when needed. The
    // copy is complete before Clear, so a failed allocation leaves the old picture whole.
    std::vector<uint8_t> bytes = src->FBytes;
    Clear();
    FBytes = std::move(bytes);
    FreeStreams();
}

void TSVGImage::AssignTo(TGraphic* dest)
{
    if (auto* svg = dynamic_cast<TSVGImage*>(dest)) {
        svg->Assign(this);
        return;
    }
    auto* bmp = dynamic_cast<TBitmap*>(dest);
    if (!bmp) {
        TGraphic::AssignTo(dest);
        return;
    }
    int w = GetWidth(), h = GetHeight();
    bmp->SetSize(0, 0);
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(w, h);
    Draw(bmp->Canvas(), RECT{0, 0, w, h});
}

void TSVGImage::Draw(TCanvas* canvas, const RECT& rect)
{
    Parse();
    HDC dc = canvas ? canvas->Handle() : nullptr;
    if (!dc)
        return;
    // The white ground shows wherever the SVG paints nothing, since the 24-bit bitmaps drawn here
    // have no alpha channel.
    canvas->BrushColor = 0xFFFFFF;
    canvas->FillRect(rect);
    if (FDocument) {
        FDocument->Draw(dc, rect);
        return;
    }
    std::u16string text = zrv::platform::SvgSupported() ? SvgErrorText : SvgUnavailableText;
    std::replace(text.begin(), text.end(), u'\r', u'\n');
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT calc = rect;
    // DT_CALCRECT only measures. With a rectangle 100 high and text 40 high, the second call
    // starts 30 lower; text taller than the rectangle starts above it, and DT_NOCLIP lets it show.
    DrawTextW(dc, text.data(), int(text.size()), &calc, DT_CALCRECT | DT_CENTER | DT_NOPREFIX);
    int textHeight = calc.bottom - calc.top;
    RECT r = rect;
    r.top += (rect.bottom - rect.top - textHeight) / 2;
    DrawTextW(dc, text.data(), int(text.size()), &r, DT_CENTER | DT_NOPREFIX | DT_NOCLIP);
    SetBkMode(dc, oldMode);
}

void TSVGImage::LoadFromStream(TStream* stream)
{
    Clear();
    FreeStreams();
    try {
        int64_t n = stream->Size() - stream->Position();
        if (n <= 0 || n > MaxPictureBytes)
            return;
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        stream->ReadBuffer(bytes.data(), int32_t(n));
        FBytes = std::move(bytes);
    } catch (const EStreamError&) {
        FBytes.clear();
    }
}

TPNGImage* TSVGImage::GetPng()
{
    if (!FPng) {
        auto png = std::make_unique<TPNGImage>();
        AssignTo(png.get());
        FPng = std::move(png);
    }
    return FPng.get();
}

TPNGImage* TSVGImage::GetPngAtSize(int width, int height)
{
    if (width == GetWidth() && height == GetHeight())
        return GetPng();
    // One size is kept at a time, so asking for another deletes the picture handed out before.
    if (FPngAtSize && FPngAtSize->Width() == width && FPngAtSize->Height() == height)
        return FPngAtSize.get();
    FPngAtSize.reset();
    auto png = std::make_unique<TPNGImage>();
    png->SetPixelFormat(pf24bit);
    png->SetSize(width, height);
    Draw(png->Canvas(), RECT{0, 0, width, height});
    FPngAtSize = std::move(png);
    return FPngAtSize.get();
}

TMemoryStream* TSVGImage::GetPngStream()
{
    if (!FPngStream) {
        auto s = std::make_unique<TMemoryStream>();
        GetPng()->SaveToStream(s.get());
        // Rewound only when made. Later calls return the same stream, still owned here, at the
        // position its last reader left.
        s->SetPosition(0);
        FPngStream = std::move(s);
    }
    return FPngStream.get();
}

TMemoryStream* TSVGImage::GetCompressedStream()
{
    if (!FCompressedStream) {
        auto s = std::make_unique<TMemoryStream>();
        // On input n is the room in the buffer, the worst case for this many bytes; compress
        // changes it to the length really written.
        uLongf n = compressBound(uLong(FBytes.size()));
        std::vector<uint8_t> z(n);
        if (compress(z.data(), &n, FBytes.data(), uLong(FBytes.size())) != Z_OK)
            throw EInvalidPicture("The picture could not be compressed");
        s->WriteBuffer(z.data(), int32_t(n));
        s->SetPosition(0);
        FCompressedStream = std::move(s);
    }
    return FCompressedStream.get();
}
