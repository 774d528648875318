// RTF writer: pictures and floating shapes.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "formats/native/DocSaver.h"
#include "formats/native/RTFWriter.h"
#include "formats/native/RTFWriterState.h"
#include "formats/native/TextBoxBlock.h"
#include "foundation/Lists.h"
#include "foundation/NameTables.h"
#include "foundation/SVG.h"
#include "platform/BmpHeaders.h"
#include "platform/ByteOrder.h"
#include "platform/Graphics.h"
#include "platform/Inflate.h"
#include "platform/Streams.h"

namespace {

bool IsWindowsMetafile(const std::vector<uint8_t>& b)
{
    if (b.size() >= 4 && b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) return true;   // placeable
    // A plain metafile header: type 1 or 2, then a header size of 9 words, which is the 18 bytes
    // required here.
    return b.size() >= 18 && (b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9 && b[3] == 0;
}

// Placeable header stripped: RTF carries the plain metafile.
std::vector<uint8_t> PlainWindowsMetafile(std::vector<uint8_t> b)
{
    if (b.size() >= 22 && b[0] == 0xD7 && b[1] == 0xCD) b.erase(b.begin(), b.begin() + 22);
    return b;
}

}

// A Windows metafile that draws the bitmap over its whole frame (anisotropic
// mapping, one stretched device-independent bitmap of 24 bits).
std::vector<uint8_t> BitmapToWindowsMetafile(TBitmap& bitmap)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    std::vector<uint8_t> out;
    // Width and height are stored in signed 16-bit fields of the metafile, hence the limit. An
    // empty result means that no metafile could be made.
    if (w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return out;
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels
    // and a row of 16.
    const uint32_t rowBytes = (uint32_t(w) * 3 + 3) & ~3u;
    const uint64_t bits = uint64_t(rowBytes) * uint32_t(h);
    if (bits > (256u << 20)) return out;
    // Metafile sizes count 16-bit words. The 40 bytes are the bitmap header, and the padded rows
    // make the sum even, so halving loses nothing.
    const uint32_t dibWords = uint32_t((40 + bits) / 2);
    // Three words for record size and function, two for the raster operation, one for the colour
    // usage, eight for the two rectangles, then the bitmap.
    const uint32_t stretchWords = 3 + 2 + 1 + 8 + dibWords;
    const uint32_t totalWords = 9 + 5 + 5 + 5 + stretchWords + 3;
    // Header.
    AppendLE16(out, 1);
    AppendLE16(out, 9);
    AppendLE16(out, 0x0300);
    AppendLE32(out, totalWords);
    AppendLE16(out, 0);
    // The header names the size of the largest record, which is the one with the bitmap.
    AppendLE32(out, stretchWords);
    AppendLE16(out, 0);
    // Mapping mode, window origin and extent.
    AppendLE32(out, 4), AppendLE16(out, 0x0103), AppendLE16(out, 8);
    AppendLE32(out, 5), AppendLE16(out, 0x020B), AppendLE16(out, 0), AppendLE16(out, 0);
    // Metafile parameters are stored in reverse, so y comes before x and height before width, here
    // and in the rectangles below.
    AppendLE32(out, 5), AppendLE16(out, 0x020C), AppendLE16(out, uint32_t(h)), AppendLE16(out, uint32_t(w));
    // The bitmap.
    AppendLE32(out, stretchWords);
    AppendLE16(out, 0x0F43);
    AppendLE32(out, 0x00CC0020);   // SRCCOPY
    AppendLE16(out, 0);            // DIB_RGB_COLORS
    AppendLE16(out, uint32_t(h)), AppendLE16(out, uint32_t(w)), AppendLE16(out, 0), AppendLE16(out, 0);
    AppendLE16(out, uint32_t(h)), AppendLE16(out, uint32_t(w)), AppendLE16(out, 0), AppendLE16(out, 0);
    AppendBmpInfoHeader(out, w, h, 24, uint32_t(bits), 2835, 0);
    const size_t start = out.size();
    // The zero fill also supplies the padding at the end of each row, which the pixel loop does
    // not touch.
    out.resize(start + size_t(bits), 0);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom up: with a height of 3, y = 0 goes to row 2 and y = 2 to row 0.
        uint8_t* row = &out[start + size_t(h - 1 - y) * rowBytes];
        for (int x = 0; x < w; ++x) {
            COLORREF c = bitmap.Pixel(x, y);
            // A COLORREF holds red in its lowest byte, while the bitmap wants blue, green, red.
            row[3 * x] = uint8_t(c >> 16);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c);
        }
    }
    // The closing record: three words long, function 0.
    AppendLE32(out, 3);
    AppendLE16(out, 0);
    return out;
}

std::vector<uint8_t> PictureFileBytes(TDocGraphic& g)
{
    switch (g.Kind) {
    case gkEmf:
        // Metafiles and SVG are handed out as PNG, made on demand here or taken from the SVG
        // image; other kinds give their source bytes. An SVG without a PNG stream gives an empty
        // result.
        g.MakePngData();
        return g.PngData;
    case gkSvg:
        if (auto* svg = dynamic_cast<TSVGImage*>(g.GetGraphic()))
            if (TMemoryStream* png = svg->GetPngStream()) {
                auto* p = static_cast<const uint8_t*>(png->Memory());
                return std::vector<uint8_t>(p, p + png->Size());
            }
        return {};
    default: return g.ReadSource();
    }
}

namespace {

void WriteBytes(TRtfWriteState& w, const std::vector<uint8_t>& bytes)
{
    w.BinaryData(bytes.data(), int32_t(std::min<size_t>(bytes.size(), INT32_MAX)));
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in)
{
    const std::string out =
        zrv::platform::DeflateAll(std::string_view(reinterpret_cast<const char*>(in.data()), in.size()), Z_BEST_COMPRESSION);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// An inch is 1440 twips or 2540 hundredths of a millimetre, so 720 twips become 1270.
int32_t HundredthsOfMm(int32_t twips) { return int32_t(std::lround(double(twips) * 2540.0 / 1440.0)); }

std::vector<uint8_t> PortableData(TDocGraphic& g)
{
    // A picture of the metafile kind may hold a Windows metafile, which passes through without its
    // placeable header. Everything else is drawn to a bitmap and wrapped in a new metafile; if no
    // bitmap can be made, the result is empty.
    if (g.Kind == gkEmf) {
        std::vector<uint8_t> source = g.ReadSource();
        if (IsWindowsMetafile(source)) return PlainWindowsMetafile(std::move(source));
    }
    std::unique_ptr<TBitmap> bitmap(g.CreateBitmap());
    if (!bitmap) return {};
    return BitmapToWindowsMetafile(*bitmap);
}

}

void RtfWritePicture(TRtfWriteState& w, int32_t handle)
{
    TShape* shape = ShapeOfHandle(handle);
    if (!shape || !shape->Picture) return;
    TDocGraphic& g = *shape->Picture;
    const TShapeProps* props = shape->Props;
    w.OpenWord(kw_pict);
    if (shape->GetWrapMode() == wmInline && props) {
        w.OpenDestination(kw_picprop);
        w.Raw(props->GetRtfPropertyText());
        w.Raw("}");
    }
    // The SVG source travels compressed in a destination of its own, and the usual picture data
    // still follows for readers that skip it.
    if (g.Kind == gkSvg) {
        std::vector<uint8_t> packed = Deflate(g.ReadSource());
        w.OpenDestination(kw_svgdata);
        w.Raw(" ");
        // Lowering the counter from 1 to 0 makes this block go out as hex even when the picture
        // itself goes out as \bin. It must be raised again before the picture data below.
        --w.BinaryPictures;
        WriteBytes(w, packed);
        ++w.BinaryPictures;
        w.Raw("}");
    }
    if (!w.NativePictures) w.Number(kw_wmetafile, 8);
    else w.Word(g.Kind == gkJpeg ? kw_jpegblip : kw_pngblip);
    int32_t width = props ? props->NaturalWidth : 0;
    int32_t height = props ? props->NaturalHeight : 0;
    if (shape->IsHorizontalRule() && props) {
        height = props->HasValue(spHeightHR) ? props->GetValue(spHeightHR) : 0;
        // A rule's height outside 2 to 31680 twips, or a missing one, becomes 30.
        if (height < 2 || height > 31680) height = 30;
    }
    // The same size is given twice: \picw and \pich in hundredths of a millimetre, the goal words
    // in twips. Without properties all four are 0.
    w.Number(kw_picw, HundredthsOfMm(width));
    w.Number(kw_pich, HundredthsOfMm(height));
    w.Number(kw_picwgoal, width);
    w.Number(kw_pichgoal, height);
    // A fitted picture uses its one fitted scale in both directions instead of ScaleX and ScaleY,
    // which are written only when they differ from 100.
    const bool fitted = props && props->FitMark && props->FittedScale > 0;
    if (fitted) {
        w.Number(kw_picscalex, props->FittedScale);
        w.Number(kw_picscaley, props->FittedScale);
        w.Word(kw_zoomtofitpage);
    } else if (props) {
        if (props->ScaleX != 100) w.Number(kw_picscalex, props->ScaleX);
        if (props->ScaleY != 100) w.Number(kw_picscaley, props->ScaleY);
    }
    // Hex data needs a space to end the last control word.
    if (w.BinaryPictures == 0) w.Raw(" ");
    if (w.NativePictures) {
        WriteBytes(w, PictureFileBytes(g));
    } else {
        if (g.Kind == gkJpeg && w.S.Options.Destination == 1) {
            w.OpenDestination(kw_jpegdata);
            w.Raw(" ");
            WriteBytes(w, g.ReadSource());
            w.Raw("}");
        }
        WriteBytes(w, PortableData(g));
    }
    // Unloading has to wait until the last read of the picture's data above.
    if (IsPictureMemoryHigh()) g.SetUnloaded(true);
    w.Raw("}");
}

void RtfWriteShape(TRtfWriteState& w, int32_t handle, int32_t anchorPar)
{
    TShape* shape = ShapeOfHandle(handle);
    if (!shape || !shape->Props) return;
    TShapeProps& p = *shape->Props;
    w.OpenWord(kw_shp);
    w.OpenDestination(kw_shpinst);
    w.Number(kw_shpleft, p.Stored.left);
    w.Number(kw_shptop, p.Stored.top);
    w.Number(kw_shpright, p.Stored.right);
    w.Number(kw_shpbottom, p.Stored.bottom);
    if (shape->Page) {
        // Page positions are written per axis, and only when that axis's position property is
        // missing or outside 1 to 3. A horizontal value of 2 thus leaves out left and right, while
        // top and bottom may still be written.
        auto between = [&](int32_t number) {
            int32_t v = p.HasValue(number) ? p.GetValue(number) : 0;
            return v >= 1 && v <= 3;
        };
        if (!between(spPosH)) {
            w.Number(kw_shpleftpg, shape->Rect.left);
            w.Number(kw_shprightpg, shape->Rect.right);
        }
        if (!between(spPosV)) {
            w.Number(kw_shptoppg, shape->Rect.top);
            w.Number(kw_shpbottompg, shape->Rect.bottom);
        }
    }
    const bool inHeader = anchorPar >= 0 && anchorPar < w.Doc->ParCount() && w.Doc->StoryOfParagraph(anchorPar) == stHeaders;
    w.Number(kw_shpfhdr, inHeader ? 1 : 0);
    w.Number(kw_shpwr, p.WrapMode);
    w.Number(kw_shpwrk, p.WrapSide);
    w.Number(kw_shpz, p.ZOrder);
    w.RawWord("\\shpbxignore\\shpbyignore");
    // The pairs are copied, so the entries added for output do not change the shape itself.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int k = 0; k < p.PairCount(); ++k) pairs.emplace_back(p.PairNumber(k), p.PairValue(k));
    auto add = [&](int32_t number) {
        // The 0 is only a placeholder: both properties added this way have their own branch in the
        // loop below, which ignores the value.
        if (std::none_of(pairs.begin(), pairs.end(), [&](const auto& e) { return e.first == number; }))
            pairs.emplace_back(number, 0);
    };
    int32_t first = 0, last = 0;
    const bool textBox = shape->IsFloating() && GetShapeTextRange(*shape, first, last);
    // Without this entry the loop would never reach the branch that writes the picture. A text box
    // has text in its place.
    if (!textBox) add(spPib);
    if (p.HasWrapPolygon()) add(spWrapPolygonVertices);
    // Properties go out in ascending number; the stable sort keeps entries with equal numbers in
    // their given order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, value] : pairs) {
        std::string_view name = ShapePropertyName(number);
        if (name.empty()) name = TextBoxPropertyName(number);
        // A number that neither table names cannot be written as a property and is skipped.
        if (name.empty()) continue;
        w.OpenWord(kw_sp);
        w.OpenWord(kw_sn);
        w.Raw(" ");
        w.Raw(name);
        w.Raw("}");
        if (number == spPib) {
            w.Raw("{\\sv ");
            RtfWritePicture(w, handle);
            w.Raw("}");
        } else if (number == spWrapPolygonVertices) {
            const int n = p.WrapPointCount();
            // The count is one higher than the stored points because the first point is repeated
            // to close the outline. The points (0,0), (10,0), (0,10) give
            // 8;4;(0,0);(10,0);(0,10);(0,0).
            std::string text = "8;" + std::to_string(n + 1);
            int32_t x0 = 0, y0 = 0;
            for (int i = 0; i < n; ++i) {
                int32_t x, y;
                p.GetWrapPoint(i, x, y);
                if (i == 0) x0 = x, y0 = y;
                text += ";(" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
            text += ";(" + std::to_string(x0) + "," + std::to_string(y0) + ")";
            w.OpenWord(kw_sv);
            w.Raw(" ");
            w.Raw(text);
            w.Raw("}");
        } else {
            w.OpenWord(kw_sv);
            w.Raw(" ");
            w.Raw(std::to_string(value));
            w.Raw("}");
        }
        w.Raw("}");
    }
    if (textBox) {
        // The text follows the properties but stays inside \shpinst. Its story group saves the
        // writer's state and RtfEndStoryGroup gets it back, so the box's formatting does not leak
        // into the paragraph around it.
        const TRtfStoryState saved = RtfBeginStoryGroup(w, kw_shptxt);
        RtfWriteStoryRange(w, first, last, false);
        RtfEndStoryGroup(w, saved);
    }
    w.Raw("}}");
}

void RtfWriteInlineObject(TRtfWriteState& w, int32_t shape) { RtfWritePicture(w, shape); }

void RtfWriteShapesOnly(TRtfWriteState& w)
{
    w.Word(kw_shpsel);
    if (w.Doc->Shapes)
        for (int i = 0; i < w.Doc->Shapes->Count(); ++i) {
            auto* shape = w.Doc->Shapes.At(i);
            // A shape without an anchor paragraph gets -1, which RtfWriteShape treats as not being
            // in a header.
            int32_t par = shape->AnchorPar ? shape->AnchorPar->GetIndex() : -1;
            RtfWriteShape(w, shape->Handle, par);
        }
    w.Raw("\\\r");
}
