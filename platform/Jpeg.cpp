/*
 * Turns JPEG bytes into a TBitmap and back through libjpeg, and wraps both in a picture class that
 * keeps the compressed bytes as its master copy. DecodeInto and EncodeInto do the library work;
 * libjpeg's error callback must not return, so ErrorExit jumps back into them and they clean up
 * and return false. TJPEGImage checks only the header on loading and decodes on the first call of
 * Bitmap(), so whatever replaces FData must also drop FBitmap and set FWidth and FHeight.
 */
#include "platform/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace zrv::platform {

namespace {

// pub must stay the first member: libjpeg only knows the address of pub, and ErrorExit casts that
// address back to the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    longjmp(err->jump, 1);
}

// libjpeg's own handler prints warnings to stderr. With this one, damage that the library can
// recover from passes silently and decoding goes on.
void NoMessage(j_common_ptr, int) {}

// Progressive files with thousands of tiny scans take minutes to decode;
// real pictures have a handful.
constexpr int MaxScans = 1000;

void ProgressMonitor(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        // Scan 1000 still passes and scan 1001 raises an error, which ends in DecodeInto's setjmp
        // branch as a false result.
        if (d->input_scan_number > MaxScans)
            ERREXIT(cinfo, JERR_UNKNOWN_MARKER);
    }
}

// The state that the decoder needs across the jump; plain data only, so
// that the jump skips no destructor.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    JSAMPLE* row = nullptr;
};

// With headerOnly this stops after width and height and leaves channels and pixels alone. The
// vector belongs to the caller, so a jump out of the library cannot skip its destructor.
bool DecodeInto(DecodeState& st, const uint8_t* data, size_t size, std::vector<uint8_t>& pixels, int& width,
                int& height, int& channels, bool headerOnly)
{
    // jpeg_std_error fills in every handler, so the two replacements have to come after it; the
    // default error_exit would end the process.
    st.cinfo.err = jpeg_std_error(&st.err.pub);
    st.err.pub.error_exit = ErrorExit;
    st.err.pub.emit_message = NoMessage;
    // setjmp gives 0 at first and 1 after a jump from ErrorExit. It has to come before
    // jpeg_create_decompress, which can already report an error.
    if (setjmp(st.err.jump)) {
        jpeg_destroy_decompress(&st.cinfo);
        return false;
    }
    jpeg_create_decompress(&st.cinfo);
    st.cinfo.mem->max_memory_to_use = long(MaxPictureBytes);
    st.progress.progress_monitor = ProgressMonitor;
    st.cinfo.progress = &st.progress;
    jpeg_mem_src(&st.cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&st.cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&st.cinfo);
        return false;
    }
    width = int(st.cinfo.image_width);
    height = int(st.cinfo.image_height);
    // Checked before the pixel buffer is allocated. Width and height are already stored, even when
    // the result is false.
    if (!PictureSizeAllowed(st.cinfo.image_width, st.cinfo.image_height)) {
        jpeg_destroy_decompress(&st.cinfo);
        return false;
    }
    if (headerOnly) {
        jpeg_destroy_decompress(&st.cinfo);
        return true;
    }
    // libjpeg converts YCCK to CMYK but neither of them to RGB, so four-channel pictures leave
    // here as CMYK and DecodeJpeg does the rest.
    switch (st.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: st.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: st.cinfo.out_color_space = JCS_CMYK; break;
    default: st.cinfo.out_color_space = JCS_RGB; break;
    }
    jpeg_start_decompress(&st.cinfo);
    channels = st.cinfo.output_components;
    if (channels != 1 && channels != 3 && channels != 4)
        ERREXIT(&st.cinfo, JERR_BAD_J_COLORSPACE);
    size_t rowBytes = size_t(st.cinfo.output_width) * size_t(channels);
    pixels.resize(rowBytes * st.cinfo.output_height);
    while (st.cinfo.output_scanline < st.cinfo.output_height) {
        JSAMPROW row = pixels.data() + rowBytes * st.cinfo.output_scanline;
        if (jpeg_read_scanlines(&st.cinfo, &row, 1) != 1)
            ERREXIT(&st.cinfo, JERR_INPUT_EMPTY);
    }
    jpeg_finish_decompress(&st.cinfo);
    jpeg_destroy_decompress(&st.cinfo);
    return true;
}

struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    // Starts null so that libjpeg allocates the buffer with malloc; EncodeJpeg copies the bytes
    // and releases the buffer with free.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
};

bool EncodeInto(EncodeState& st, const std::vector<uint8_t>& rgb, int width, int height, int quality)
{
    st.cinfo.err = jpeg_std_error(&st.err.pub);
    st.err.pub.error_exit = ErrorExit;
    st.err.pub.emit_message = NoMessage;
    if (setjmp(st.err.jump)) {
        jpeg_destroy_compress(&st.cinfo);
        return false;
    }
    jpeg_create_compress(&st.cinfo);
    jpeg_mem_dest(&st.cinfo, &st.out, &st.outSize);
    st.cinfo.image_width = JDIMENSION(width);
    st.cinfo.image_height = JDIMENSION(height);
    st.cinfo.input_components = 3;
    st.cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; they also set a quality, so the
    // wanted one follows.
    jpeg_set_defaults(&st.cinfo);
    jpeg_set_quality(&st.cinfo, quality, TRUE);
    jpeg_start_compress(&st.cinfo, TRUE);
    while (st.cinfo.next_scanline < st.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(rgb.data()) + size_t(width) * 3 * st.cinfo.next_scanline;
        jpeg_write_scanlines(&st.cinfo, &row, 1);
    }
    jpeg_finish_compress(&st.cinfo);
    jpeg_destroy_compress(&st.cinfo);
    return true;
}

}

bool DecodeJpeg(const uint8_t* data, size_t size, TBitmap& out)
{
    if (!data || size < 4)
        return false;
    auto st = std::make_unique<DecodeState>();
    std::vector<uint8_t> pixels;
    int w = 0, h = 0, ch = 0;
    if (!DecodeInto(*st, data, size, pixels, w, h, ch, false))
        return false;
    // The bitmap is first touched from here on, after decoding has succeeded, which keeps it
    // unchanged on failure.
    if (ch == 1) {
        std::vector<PALETTEENTRY> ramp(256);
        for (int i = 0; i < 256; i++)
            ramp[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        out.SetSize(0, 0);
        out.SetPixelFormat(pf8bit);
        out.SetPalette(ramp);
        out.SetSize(w, h);
        for (int y = 0; y < h; y++)
            std::memcpy(out.ScanLine(y), pixels.data() + size_t(y) * w, size_t(w));
        return true;
    }
    out.SetSize(0, 0);
    out.SetPixelFormat(pf24bit);
    out.SetSize(w, h);
    for (int y = 0; y < h; y++) {
        const uint8_t* src = pixels.data() + size_t(y) * w * ch;
        uint8_t* dst = out.ScanLine(y);
        for (int x = 0; x < w; x++) {
            const uint8_t* s = src + x * ch;
            int r, g, b;
            // Each colour is scaled by the fourth channel: 200, 100, 50 with 128 gives 100, 50,
            // 25, and a fourth value of 0 gives black.
            if (ch == 4) {
                // Adobe files store CMYK inverted
                r = s[0] * s[3] / 255;
                g = s[1] * s[3] / 255;
                b = s[2] * s[3] / 255;
            } else {
                r = s[0];
                g = s[1];
                b = s[2];
            }
            dst[x * 3] = uint8_t(b);
            dst[x * 3 + 1] = uint8_t(g);
            dst[x * 3 + 2] = uint8_t(r);
        }
    }
    return true;
}

bool JpegSize(const uint8_t* data, size_t size, int& width, int& height)
{
    if (!data || size < 4)
        return false;
    auto st = std::make_unique<DecodeState>();
    std::vector<uint8_t> none;
    int ch = 0;
    return DecodeInto(*st, data, size, none, width, height, ch, true);
}

std::vector<uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality)
{
    int w = bitmap.Width(), h = bitmap.Height();
    if (w <= 0 || h <= 0)
        return {};
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            COLORREF c = bitmap.Pixel(x, y);
            uint8_t* d = &rgb[(size_t(y) * w + x) * 3];
            d[0] = GetRValue(c);
            d[1] = GetGValue(c);
            d[2] = GetBValue(c);
        }
    auto st = std::make_unique<EncodeState>();
    bool ok = EncodeInto(*st, rgb, w, h, quality < 1 ? 1 : quality > 100 ? 100 : quality);
    std::vector<uint8_t> out;
    if (ok && st->out)
        out.assign(st->out, st->out + st->outSize);
    std::free(st->out);
    return out;
}

}

using namespace zrv::platform;

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TGraphic* source)
{
    if (auto* j = dynamic_cast<TJPEGImage*>(source)) {
        if (j == this)
            return;
        FData = j->FData;
        FBitmap.reset();
        FWidth = j->FWidth;
        FHeight = j->FHeight;
        CompressionQuality = j->CompressionQuality;
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        // Encoding runs before any member changes, so the exception leaves the old picture in
        // place. An empty bitmap encodes to no bytes and is accepted, which makes this picture
        // empty too.
        std::vector<uint8_t> data = EncodeJpeg(*b, CompressionQuality);
        if (data.empty() && !b->GetEmpty())
            throw EInvalidPicture("The picture could not be encoded");
        FData = std::move(data);
        FBitmap.reset();
        FWidth = b->Width();
        FHeight = b->Height();
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TGraphic* dest)
{
    auto* b = dynamic_cast<TBitmap*>(dest);
    TBitmap* mine = Bitmap();
    if (!b || !mine)
        throw EInvalidPicture("Cannot assign this picture");
    b->Assign(mine);
}

// A failed decode is not remembered, so each later call tries again. The bitmap belongs to this
// object and is gone once an Assign or a load replaces the bytes.
TBitmap* TJPEGImage::Bitmap()
{
    if (!FBitmap && !FData.empty()) {
        auto bmp = std::make_unique<TBitmap>();
        if (DecodeJpeg(FData.data(), FData.size(), *bmp))
            FBitmap = std::move(bmp);
    }
    return FBitmap.get();
}

int TJPEGImage::GetWidth() { return FWidth; }
int TJPEGImage::GetHeight() { return FHeight; }

void TJPEGImage::Draw(TCanvas* canvas, const RECT& rect)
{
    if (TBitmap* b = Bitmap())
        b->Draw(canvas, rect);
}

void TJPEGImage::LoadFromStream(TStream* stream)
{
    int64_t n = stream->Size() - stream->Position();
    if (n <= 0 || n > MaxPictureBytes)
        throw EInvalidPicture("JPEG image is not valid");
    std::vector<uint8_t> data(static_cast<size_t>(n));
    stream->ReadBuffer(data.data(), int32_t(n));
    int w = 0, h = 0;
    // Only the header is checked here, so a file with damaged picture data can load and still give
    // null from Bitmap(). The members change after this check, so a rejected stream leaves the old
    // picture.
    if (!JpegSize(data.data(), data.size(), w, h))
        throw EInvalidPicture("JPEG image is not valid");
    FData = std::move(data);
    FBitmap.reset();
    FWidth = w;
    FHeight = h;
}

void TJPEGImage::SaveToStream(TStream* stream)
{
    if (!FData.empty())
        stream->WriteBuffer(FData.data(), int32_t(FData.size()));
}

void TJPEGImage::SaveToFile(std::u16string_view fileName)
{
    WriteFileReplacing(fileName, FData.data(), FData.size());
}
