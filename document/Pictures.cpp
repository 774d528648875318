#include "document/Pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "document/Shapes.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Memory.h"
#include "foundation/PNG.h"
#include "foundation/SVG.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/FileIO.h"
#include "platform/Font.h"
#include "platform/Jpeg.h"
#include "platform/Metafile.h"
#include "platform/Region.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"

namespace {

// The decoded pictures of all documents share one memory budget: the bytes
// they hold, the graphics that hold them and the one drawn last.
struct {
    int64_t Total = 0;
    std::vector<TDocGraphic*> Loaded;
    TDocGraphic* LastDrawn = nullptr;
} PictureMemory;

std::string U8(std::u16string_view s) { return zrv::platform::Utf16ToUtf8(s); }

const char16_t* ExtensionOfKind(uint8_t kind)
{
    switch (kind) {
    case gkEmf: return u".emf";
    case gkPng: return u".png";
    case gkJpeg: return u".jpg";
    case gkSvg: return u".svg";
    default: return u".tmp";
    }
}

// Whether path names an entry this process created directly inside its
// private temporary folder.
bool IsOwnPrivateTempFile(const std::string& path)
{
    std::string folder;
    try {
        folder = zrv::platform::PrivateTempFolder();
    } catch (const std::exception&) {
        return false;
    }
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string name = path.substr(folder.size());
    return name.find('/') == std::string::npos && zrv::platform::IsOwnTempEntry(name);
}

void WritePictureFile(int fd, const uint8_t* p, int64_t n)
{
    if (WriteAll(fd, p, size_t(n)) != 0)
        throw EWriteError("Cannot write the picture file");
}

// A picture of the given class read from its file's bytes.
template <class Image>
std::unique_ptr<Image> LoadedImage(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    stream.SetPosition(0);
    auto image = std::make_unique<Image>();
    image->LoadFromStream(&stream);
    return image;
}

} // namespace

// ---- process-wide accounting ------------------------------------------------------------

int64_t TotalPictureMemory() { return PictureMemory.Total; }
bool IsPictureMemoryHigh() { return PictureMemory.Total > PictureMemoryLimit; }
void AdjustPictureMemoryForTesting(int64_t delta) { PictureMemory.Total += delta; }
void ResetPictureTracking() { PictureMemory.LastDrawn = nullptr; }

bool KeepPictureLoaded(TDocGraphic* graphic)
{
    bool keep = true;
    if (IsPictureMemoryHigh()) {
        TDocGraphic* least = nullptr;
        for (TDocGraphic* g : PictureMemory.Loaded)
            if (g != graphic && (!least || g->PaintCount < least->PaintCount))
                least = g;
        if (least && !(graphic != PictureMemory.LastDrawn && graphic->PaintCount <= least->PaintCount))
            least->SetUnloaded(true);
        else
            keep = false;
    }
    PictureMemory.LastDrawn = graphic;
    return keep;
}

// ---- TDocGraphic -----------------------------------------------------------------------

TDocGraphic::TDocGraphic(TShape* shape) : Shape(shape) {}

TDocGraphic::~TDocGraphic()
{
    SetUnloaded(true);
    if (PictureMemory.LastDrawn == this)
        PictureMemory.LastDrawn = nullptr;
    CloseFile();
    // Only a file this program made in its private temporary folder goes; a
    // file handed over in place from elsewhere may be the user's own.
    if (OwnsFile && !FileName.empty())
        ::unlink(U8(FileName).c_str());
}

void TDocGraphic::CloseFile()
{
    if (FileHandle >= 0)
        ::close(FileHandle);
    FileHandle = -1;
}

void TDocGraphic::SetSourceFile(std::u16string_view fileName, const uint8_t* bytes, bool inPlace, int64_t count)
{
    SetUnloaded(true);
    CloseFile();
    if (OwnsFile && !FileName.empty())
        ::unlink(U8(FileName).c_str());
    OwnsFile = false;
    FileName.clear();
    if (inPlace && !fileName.empty()) {
        FileName = std::u16string(fileName);
        OwnsFile = IsOwnPrivateTempFile(U8(FileName));
    } else {
        zrv::platform::TempFile tmp = zrv::platform::CreateUniqueTempFile("~Scr", U8(ExtensionOfKind(Kind)));
        if (tmp.fd < 0)
            throw EFCreateError("Cannot create a picture file");
        FileName = zrv::platform::Utf8ToUtf16(tmp.path);
        OwnsFile = true;
        try {
            if (!fileName.empty()) {
                const int in = ::open(U8(fileName).c_str(), O_RDONLY | O_CLOEXEC);
                if (in < 0)
                    throw EFOpenError("Cannot open the picture file");
                uint8_t buf[65536];
                for (;;) {
                    const int64_t n = ReadUpTo(in, buf, sizeof buf);
                    if (n < 0) {
                        ::close(in);
                        throw EReadError("Cannot read the picture file");
                    }
                    if (n == 0)
                        break;
                    WritePictureFile(tmp.fd, buf, n);
                }
                ::close(in);
            } else if (bytes && count > 0) {
                WritePictureFile(tmp.fd, bytes, count);
            }
        } catch (...) {
            ::close(tmp.fd);
            throw;
        }
        ::close(tmp.fd);
    }
    FileHandle = ::open(U8(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (FileHandle < 0)
        throw EFOpenError("Cannot open the picture file");
}

std::vector<uint8_t> TDocGraphic::ReadSource() const
{
    std::vector<uint8_t> out;
    if (FileHandle < 0)
        return out;
    struct stat st;
    // The decoders refuse anything larger, so nothing larger is read.
    if (::fstat(FileHandle, &st) != 0 || st.st_size <= 0 || st.st_size > MaxPictureBytes)
        return out;
    out.resize(size_t(st.st_size));
    out.resize(PreadUpTo(FileHandle, out.data(), out.size(), 0));
    return out;
}

void TDocGraphic::Unload()
{
    FMetafileData.clear();
    FMetafileData.shrink_to_fit();
    PngData.clear();
    PngData.shrink_to_fit();
    delete Png;
    Png = nullptr;
    delete Jpeg;
    Jpeg = nullptr;
    delete Svg;
    Svg = nullptr;
    delete Dimmed;
    Dimmed = nullptr;
    Unloaded = 1;
    PictureMemory.Total -= LoadedSize;
    PictureMemory.Loaded.erase(std::remove(PictureMemory.Loaded.begin(), PictureMemory.Loaded.end(), this), PictureMemory.Loaded.end());
}

void TDocGraphic::Load()
{
    try {
        std::vector<uint8_t> bytes = ReadSource();
        if (bytes.empty())
            return;
        switch (Kind) {
        case gkEmf: {
            TMetafile mf;
            mf.LoadFromBytes(bytes.data(), bytes.size());
            FMetafileData = std::move(bytes);
            break;
        }
        case gkPng: {
            auto png = LoadedImage<TPNGImage>(bytes);
            if (png->GetEmpty())
                return;
            Png = png.release();
            break;
        }
        case gkJpeg: {
            auto jpeg = LoadedImage<TJPEGImage>(bytes);
            if (!jpeg->Bitmap())
                return;
            Jpeg = jpeg.release();
            break;
        }
        case gkSvg: {
            auto svg = LoadedImage<TSVGImage>(bytes);
            // The declared size is checked before anything is rendered at it.
            if (svg->GetEmpty() || svg->GetWidth() <= 0 || svg->GetHeight() <= 0 ||
                !PictureSizeAllowed(svg->GetWidth(), svg->GetHeight()))
                return;
            Svg = svg.release();
            break;
        }
        default:
            return;
        }
    } catch (const std::exception&) {
        FMetafileData.clear();
        return;
    }
    Unloaded = 0;
    LoadedSize = 0;
    UpdateLoadedSize(); // adds to the total
    PictureMemory.Loaded.push_back(this);
}

void TDocGraphic::SetUnloaded(bool unloaded)
{
    if (unloaded == bool(Unloaded))
        return;
    if (unloaded)
        Unload();
    else
        Load();
}

void TDocGraphic::UpdateLoadedSize()
{
    int64_t size = 0;
    if (Kind == gkEmf)
        size = int64_t(FMetafileData.size());
    else if (Kind == gkSvg && Svg && !Unloaded)
        size = int64_t(Svg->GetWidth()) * 3 * Svg->GetHeight(); // without rendering it
    else if (TBitmap* b = Unloaded ? nullptr : GetRasterGraphic())
        size = int64_t(b->Width()) * 3 * b->Height();
    const int32_t newSize = int32_t(std::min<int64_t>(size, INT32_MAX));
    if (!Unloaded)
        PictureMemory.Total += newSize - LoadedSize;
    LoadedSize = newSize;
}

TObject* TDocGraphic::GetGraphic()
{
    SetUnloaded(false);
    switch (Kind) {
    case gkPng: return Png;
    case gkJpeg: return Jpeg;
    case gkSvg: return Svg;
    default: return nullptr;
    }
}

TBitmap* TDocGraphic::GetRasterGraphic()
{
    SetUnloaded(false);
    if (Unloaded)
        return nullptr;
    switch (Kind) {
    case gkPng: return Png;
    case gkJpeg: return Jpeg ? Jpeg->Bitmap() : nullptr;
    case gkSvg:
        try {
            return Svg ? Svg->GetPng() : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    default: return nullptr;
    }
}

TBitmap* TDocGraphic::CreateBitmap()
{
    SetUnloaded(false);
    if (Unloaded)
        return nullptr;
    auto bmp = std::make_unique<TBitmap>();
    if (Kind == gkEmf) {
        int32_t w = 0, h = 0;
        if (Shape)
            Shape->GetRenderSize(w, h);
        if (w <= 0 || h <= 0) {
            const auto info = zrv::platform::ReadMetafileInfo(FMetafileData.data(), FMetafileData.size());
            w = std::min(4000, info.width);
            h = std::min(4000, info.height);
        }
        if (!zrv::platform::RenderMetafile(FMetafileData.data(), FMetafileData.size(), w, h, *bmp))
            return nullptr;
        return bmp.release();
    }
    TBitmap* raster = GetRasterGraphic();
    if (!raster)
        return nullptr;
    bmp->Assign(raster);
    return bmp.release();
}

bool TDocGraphic::GetPixelSize(int32_t& width, int32_t& height)
{
    SetUnloaded(false);
    if (Unloaded)
        return false;
    if (Kind == gkEmf) {
        const auto info = zrv::platform::ReadMetafileInfo(FMetafileData.data(), FMetafileData.size());
        if (info.kind == zrv::platform::TMetafileKind::None)
            return false;
        width = info.width;
        height = info.height;
        return true;
    }
    if (Kind == gkSvg && Svg) {
        width = Svg->GetWidth();
        height = Svg->GetHeight();
        return true;
    }
    TBitmap* b = GetRasterGraphic();
    if (!b)
        return false;
    width = b->Width();
    height = b->Height();
    return true;
}

void TDocGraphic::MakePngData()
{
    if (!PngData.empty() || Kind != gkEmf)
        return;
    std::unique_ptr<TBitmap> bmp(CreateBitmap());
    if (!bmp)
        return;
    TPNGImage png;
    png.Assign(bmp.get());
    TMemoryStream out;
    png.SaveToStream(&out);
    const auto* p = static_cast<const uint8_t*>(out.Memory());
    PngData.assign(p, p + out.Size());
}

int32_t TDocGraphic::GetColorCount()
{
    if (ColorCount == 0) {
        std::unique_ptr<TBitmap> bmp(CreateBitmap());
        if (bmp) {
            // Counted on 24-bit pixels, whatever depth the picture has.
            bmp->SetPixelFormat(pf24bit);
            std::vector<uint32_t> colors;
            CollectColors(bmp.get(), colors);
            std::sort(colors.begin(), colors.end());
            ColorCount = int32_t(std::unique(colors.begin(), colors.end()) - colors.begin());
        }
    }
    if (IsPictureMemoryHigh())
        SetUnloaded(true);
    return ColorCount;
}

void TDocGraphic::ComputeWrapContour(TMemory* output)
{
    std::unique_ptr<TBitmap> bmp(CreateBitmap());
    if (bmp)
        ComputeBitmapWrapContour(bmp.get(), output);
    else
        WriteDefaultWrapPolygon(output);
    bmp.reset();
    if (IsPictureMemoryHigh())
        SetUnloaded(true);
}

// ---- drawing ------------------------------------------------------------------------------

namespace {

void AddFrame(HRGN region, const RECT& r, int t)
{
    if (!region || t <= 0)
        return;
    AddRectToRegion(RECT{r.left - t, r.top - t, r.right + t, r.top}, region);
    AddRectToRegion(RECT{r.left - t, r.bottom, r.right + t, r.bottom + t}, region);
    AddRectToRegion(RECT{r.left - t, r.top, r.left, r.bottom}, region);
    AddRectToRegion(RECT{r.right, r.top, r.right + t, r.bottom}, region);
}

void AddSizingHandles(HRGN region, const RECT& r, int size)
{
    if (!region)
        return;
    const int xs[3] = {r.left, (r.left + r.right) / 2, r.right};
    const int ys[3] = {r.top, (r.top + r.bottom) / 2, r.bottom};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1)
                continue;
            AddRectToRegion(RECT{xs[i] - size / 2, ys[j] - size / 2, xs[i] - size / 2 + size, ys[j] - size / 2 + size},
                            region);
        }
}

COLORREF PlaceholderFrameColor()
{
    return ColorManager ? ColorManager->Color(dcPageBorder) : COLORREF(0x404040);
}

} // namespace

void TDocGraphic::Draw(const TGraphicPaint& paint)
{
    HDC dc = paint.DC;
    RECT r = paint.Rect;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const bool selected = paint.Flags & gdSelected;
    const bool dimmed = (paint.Flags & gdDimmed) && !paint.Printing;
    const bool hr = Shape && Shape->IsHorizontalRule();
    if (hr) {
        RECT bar = r;
        bar.top += TwipsToPixelsZoom(50, paint.Zoom);
        bar.bottom = bar.top + std::max(1, h - TwipsToPixelsZoom(100, paint.Zoom));
        COLORREF color = 0;
        if (Shape->Props->HasValue(spFillColor))
            color = COLORREF(Shape->Props->GetValue(spFillColor)) & 0xFFFFFF;
        if (paint.Background == 0xFF000000 && ColorManager)
            color = ColorManager->MapToScheme(color);
        if (dimmed)
            color = LightenColor(color);
        if (dc)
            FillRectColor(dc, bar, color);
    } else if (!paint.ShowPlaceholders || paint.Printing) {
        SetUnloaded(false);
        if (Unloaded)
            return;
        if (dc && w > 0 && h > 0) {
            if (dimmed) {
                if (!Dimmed || Dimmed->Width() != w || Dimmed->Height() != h) {
                    delete Dimmed;
                    Dimmed = nullptr;
                    auto d = std::make_unique<TBitmap>();
                    d->SetPixelFormat(pf24bit);
                    try {
                        d->SetSize(w, h);
                        if (Kind == gkEmf)
                            zrv::platform::RenderMetafile(FMetafileData.data(), FMetafileData.size(), w, h, *d);
                        else if (Kind == gkSvg && Svg)
                            d->Assign(Svg->GetPngAtSize(w, h));
                        else if (TBitmap* src = GetRasterGraphic())
                            StretchTo(src, d.get());
                        LightenBitmap(d.get(), LighteningFactor);
                        Dimmed = d.release();
                    } catch (const std::exception&) {
                    }
                }
                if (Dimmed)
                    BitBlt(dc, r.left, r.top, w, h, Dimmed->CanvasHandle(), 0, 0, SRCCOPY);
            } else if (Kind == gkEmf) {
                zrv::platform::PlayMetafile(dc, FMetafileData.data(), FMetafileData.size(), r);
            } else {
                TBitmap* src = nullptr;
                if (Kind == gkSvg && Svg) {
                    try {
                        src = Svg->GetPngAtSize(w, h);
                    } catch (const std::exception&) {
                        src = nullptr;
                    }
                } else {
                    src = GetRasterGraphic();
                }
                if (src && !src->GetEmpty()) {
                    if (src->Width() == w && src->Height() == h)
                        BitBlt(dc, r.left, r.top, w, h, src->CanvasHandle(), 0, 0, SRCCOPY);
                    else
                        StretchBlt(dc, r.left, r.top, w, h, src->CanvasHandle(), 0, 0, src->Width(), src->Height(),
                                   SRCCOPY);
                }
            }
        }
        ++PaintCount;
        if (!KeepPictureLoaded(this))
            SetUnloaded(true);
    } else if (dc) {
        if (!selected) {
            HBRUSH frame = CreateSolidBrush(PlaceholderFrameColor());
            FrameRect(dc, &r, frame);
            DeleteObject(frame);
        }
        LOGFONTW lf;
        lf.lfHeight = MulDiv(HalfPointsToFontHeight(16), paint.Zoom, 100);
        lf.lfWeight = FW_NORMAL;
        const char16_t face[] = u"Arial";
        std::memcpy(lf.lfFaceName, face, sizeof face);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        RECT tr = r;
        DrawTextW(dc, u"Picture", 7, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetBkMode(dc, oldMode);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    if (selected && Shape) {
        const int u = std::max(1, paint.Unit);
        if (Shape->Props->FitMark)
            AddFrame(paint.SelectionRegion, r, 2 * u);
        else if (hr)
            AddFrame(paint.SelectionRegion, r, u);
        else {
            AddFrame(paint.SelectionRegion, r, u);
            AddSizingHandles(paint.SelectionRegion, r, paint.HandleSize);
        }
    }
}

// ---- wrap contour ---------------------------------------------------------------------------

void WriteDefaultWrapPolygon(TMemory* output)
{
    static const int32_t square[8] = {21600, 0, 21600, 21600, 0, 21600, 0, 0};
    output->SetData(square, int32_t(sizeof square));
}

namespace {

struct TContourGrid {
    int W = 0, H = 0, R = 2;
    int Width = 0, Height = 0;
    std::vector<uint8_t> Cells; // 3 untested, 0 empty, 1 ink, 2 visited
    TBitmap* Bmp = nullptr;

    uint8_t Cell(int a, int b)
    {
        if (a < 0 || b < 0 || a >= W || b >= H)
            return 2;
        uint8_t& c = Cells[size_t(b) * W + a];
        if (c == 3) {
            const int x0 = std::max(0, 2 * a - R / 2), x1 = std::min(Width, 2 * a + R / 2 + 2);
            const int y0 = std::max(0, 2 * b - R / 2), y1 = std::min(Height, 2 * b + R / 2 + 2);
            int64_t sum = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = Bmp->ScanLine(y);
                for (int x = x0; x < x1; ++x) {
                    sum += row[3 * x] + row[3 * x + 1] + row[3 * x + 2];
                    ++n;
                }
            }
            c = (n > 0 && sum / n < 744) ? 1 : 0;
        }
        return c;
    }
    void Visit(int a, int b) { Cells[size_t(b) * W + a] = 2; }
};

struct TGridPoint {
    int X, Y;
    bool operator==(const TGridPoint& o) const { return X == o.X && Y == o.Y; }
};

// Drops points equal to their predecessor and points whose predecessor
// equals their successor, cyclically, while more than 2 remain.
void RemoveRedundant(std::vector<TGridPoint>& pts)
{
    bool changed = true;
    while (changed && pts.size() > 2) {
        changed = false;
        for (size_t i = 0; i < pts.size() && pts.size() > 2;) {
            const size_t n = pts.size();
            const TGridPoint& prev = pts[(i + n - 1) % n];
            const TGridPoint& next = pts[(i + 1) % n];
            if (pts[i] == prev) {
                pts.erase(pts.begin() + long(i));
                changed = true;
            } else if (prev == next) {
                pts.erase(pts.begin() + long(i));
                changed = true;
            } else {
                ++i;
            }
        }
    }
}

int64_t SegmentDistance2(const TGridPoint& p, const TGridPoint& a, const TGridPoint& b)
{
    const int64_t dx = b.X - a.X, dy = b.Y - a.Y;
    const int64_t px = p.X - a.X, py = p.Y - a.Y;
    const int64_t len2 = dx * dx + dy * dy;
    const int64_t t = px * dx + py * dy;
    if (len2 == 0 || t <= 0)
        return px * px + py * py;
    if (t >= len2) {
        const int64_t qx = p.X - b.X, qy = p.Y - b.Y;
        return qx * qx + qy * qy;
    }
    // Squared perpendicular distance: cross^2 / len2.
    const int64_t cross = px * dy - py * dx;
    return (cross * cross) / len2;
}

void DouglasPeucker(const std::vector<TGridPoint>& pts, std::vector<uint8_t>& keep, size_t first, size_t last,
                    int64_t tolerance)
{
    // An explicit stack: contours can be long.
    std::vector<std::pair<size_t, size_t>> stack{{first, last}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        if (b <= a + 1)
            continue;
        int64_t best = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const int64_t d = SegmentDistance2(pts[i], pts[a], pts[b]);
            if (d > best) {
                best = d;
                at = i;
            }
        }
        if (best > tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
}

} // namespace

void ComputeBitmapWrapContour(TBitmap* source, TMemory* output)
{
    const int w = source ? source->Width() : 0;
    const int h = source ? source->Height() : 0;
    if (w <= 0 || h <= 0) {
        WriteDefaultWrapPolygon(output);
        return;
    }
    TBitmap copy;
    TBitmap* bmp = source;
    if (source->PixelFormat() != pf24bit) {
        copy.Assign(source);
        copy.SetPixelFormat(pf24bit);
        bmp = &copy;
    }
    TContourGrid g;
    g.Width = w;
    g.Height = h;
    g.W = (w + 1) / 2;
    g.H = (h + 1) / 2;
    g.R = std::min(8, std::max(2, (w + h) / 200));
    g.Cells.assign(size_t(g.W) * g.H, 3);
    g.Bmp = bmp;

    std::vector<TGridPoint> pts;
    for (int y = 0; y < g.H; ++y)
        pts.push_back({0, y});
    for (int x = 0; x < g.W; ++x)
        pts.push_back({x, g.H});
    for (int y = g.H; y >= 1; --y)
        pts.push_back({g.W, y});
    for (int x = g.W; x >= 1; --x)
        pts.push_back({x, 0});

    // Shrink: every pass moves each edge at most one cell inwards over an
    // empty cell; a moved-over cell is visited and never crossed again.
    std::vector<TGridPoint> next;
    for (bool changed = true; changed;) {
        changed = false;
        next.clear();
        const size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            const TGridPoint a = pts[i], b = pts[(i + 1) % n];
            TGridPoint d{0, 0};
            if (a.X == b.X && a.Y != b.Y) {
                const int m = std::min(a.Y, b.Y);
                if (g.Cell(a.X - 1, m) == 0) {
                    g.Visit(a.X - 1, m);
                    d = {-1, 0};
                } else if (g.Cell(a.X, m) == 0) {
                    g.Visit(a.X, m);
                    d = {1, 0};
                }
            } else if (a.Y == b.Y && a.X != b.X) {
                const int m = std::min(a.X, b.X);
                if (g.Cell(m, a.Y - 1) == 0) {
                    g.Visit(m, a.Y - 1);
                    d = {0, -1};
                } else if (g.Cell(m, a.Y) == 0) {
                    g.Visit(m, a.Y);
                    d = {0, 1};
                }
            }
            auto push = [&](TGridPoint p) {
                if (!next.empty() && next.back() == p)
                    return;
                // A step straight back cancels the step before it.
                if (next.size() >= 2 && next[next.size() - 2] == p) {
                    next.pop_back();
                    return;
                }
                next.push_back(p);
            };
            push(a);
            if (d.X || d.Y) {
                changed = true;
                push({a.X + d.X, a.Y + d.Y});
                push({b.X + d.X, b.Y + d.Y});
            }
        }
        // Close the cycle: undo back-steps across the seam.
        while (next.size() > 2 && (next.back() == next.front() || next[next.size() - 2] == next.front())) {
            if (next.back() == next.front())
                next.pop_back();
            else {
                next.pop_back();
            }
        }
        pts.swap(next);
        if (pts.size() < 3)
            break;
    }

    RemoveRedundant(pts);
    if (pts.size() > 2) {
        pts.push_back(pts.front());
        std::vector<uint8_t> keep(pts.size(), 0);
        keep.front() = keep.back() = 1;
        DouglasPeucker(pts, keep, 0, pts.size() - 1, g.R);
        std::vector<TGridPoint> kept;
        for (size_t i = 0; i < pts.size(); ++i)
            if (keep[i])
                kept.push_back(pts[i]);
        pts.swap(kept);
        RemoveRedundant(pts);
    }
    if (pts.size() <= 2) {
        WriteDefaultWrapPolygon(output);
        return;
    }
    output->SetLength(0);
    for (const TGridPoint& p : pts) {
        const int32_t xy[2] = {std::min(21600, std::max(0, MulDiv(p.X, 21600, g.W))),
                               std::min(21600, std::max(0, MulDiv(p.Y, 21600, g.H)))};
        output->AddData(xy, int32_t(sizeof xy));
    }
}
