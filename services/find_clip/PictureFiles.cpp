#include "services/find_clip/PictureFiles.h"

#include <memory>
#include <string_view>

#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/Imaging.h"
#include "foundation/PNG.h"
#include "platform/Gif.h"
#include "platform/Jpeg.h"
#include "platform/Metafile.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"

namespace {

// Placeable and plain WMF headers; an EMF starts with its header record.
bool IsWmf(const std::vector<uint8_t>& b)
{
    if (b.size() >= 4 && b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A)
        return true;
    return b.size() >= 4 && (b[0] == 1 || b[0] == 2) && b[1] == 0 && b[2] == 9 && b[3] == 0;
}

std::vector<uint8_t> StreamBytes(TGraphic& graphic)
{
    TMemoryStream out;
    graphic.SaveToStream(&out);
    const auto* p = static_cast<const uint8_t*>(out.Memory());
    return p ? std::vector<uint8_t>(p, p + out.Size()) : std::vector<uint8_t>();
}

} // namespace

std::vector<uint8_t> GifBytes(TBitmap* bitmap)
{
    // Up to 256 colours keep their values; more are reduced to a palette of 256.
    bitmap->SetPixelFormat(pf24bit);
    std::vector<uint32_t> colors;
    CollectColors(bitmap, colors);
    if (colors.size() <= 256) {
        std::vector<PALETTEENTRY> palette;
        for (uint32_t v : colors)
            palette.push_back(PALETTEENTRY{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 0});
        bitmap->SetPalette(palette);
        bitmap->SetPixelFormat(pf8bit);
        return zrv::platform::EncodeGif(*bitmap);
    }
    const std::unique_ptr<TBitmap> reduced(QuantizeToPalette(bitmap, 7, false));
    return zrv::platform::EncodeGif(*reduced);
}

const char16_t* PictureTypeExtension(int type)
{
    static const char16_t* const exts[PictureTypeCount] = {u".bmp", u".emf", u".wmf", u".jpg",
                                                           u".gif", u".png", u".svg"};
    return type >= 0 && type < PictureTypeCount ? exts[type] : u"";
}

std::vector<uint8_t> PictureFileBytes(const TShape& shape, int type)
{
    TDocGraphic* picture = shape.Picture;
    if (!picture)
        return {};
    const uint8_t kind = picture->Kind;
    std::vector<uint8_t> source = picture->ReadSource();
    const bool wmf = kind == gkEmf && IsWmf(source);
    if ((type == ptSvg && kind == gkSvg) || (type == ptWmf && wmf) || (type == ptEmf && kind == gkEmf && !wmf) ||
        (type == ptJpeg && kind == gkJpeg) || (type == ptPng && kind == gkPng))
        return source;
    if (type == ptSvg || type == ptWmf)
        return {};
    const bool wasLoaded = picture->IsLoaded();
    std::unique_ptr<TBitmap> bitmap(picture->CreateBitmap());
    std::vector<uint8_t> bytes;
    if (bitmap && !bitmap->GetEmpty()) {
        switch (type) {
        case ptEmf: bytes = zrv::platform::MakeBitmapMetafile(*bitmap); break;
        case ptJpeg: bytes = zrv::platform::EncodeJpeg(*bitmap, 90); break;
        case ptGif: bytes = GifBytes(bitmap.get()); break;
        case ptPng: {
            TPNGImage png;
            png.Assign(bitmap.get());
            bytes = StreamBytes(png);
            break;
        }
        default:
            ReduceBitmapColors(bitmap.get());
            bytes = StreamBytes(*bitmap);
            break;
        }
    }
    // A picture loaded only for this goes back out when memory is short.
    if (!wasLoaded && IsPictureMemoryHigh())
        picture->SetUnloaded(true);
    return bytes;
}

bool SavePictureAs(const TShape& shape, const std::u16string& path, int type)
{
    const std::vector<uint8_t> bytes = PictureFileBytes(shape, type);
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return !bytes.empty() && zrv::platform::ReplaceFileContents(zrv::platform::Utf16ToUtf8(path), data);
}
