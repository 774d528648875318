#include "services/find_clip/FileDialogs.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "formats/native/DocIO.h"
#include "formats/native/Encrypt.h"
#include "foundation/BaseForms.h"
#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/DocPreview.h"

using zrv::platform::Utf16ToUtf8;

namespace {

// Widths of the panel templates in dialog units; the standard controls take 204.
constexpr int kStandardUnits = 204, kNarrowUnits = 310, kWideUnits = 390;
constexpr int kHiResScreen = 1024;
constexpr int32_t kPreviewPageHeight = 31680;
constexpr int kScrollBarWidth = 17;
// Markup the readable preview reads of a large document before the user
// scrolls further: a few screens of text.
constexpr uint32_t kPreviewHeadBytes = 256 * 1024;

// Horizontal dialog units to pixels: four units to the interface font's
// average character width, measured over the alphabet.
int UnitsToPixels(int units)
{
    static const int base = [] {
        std::u16string face;
        int height = 0;
        zrv::platform::DefaultUiFont(face, height);
        LOGFONTW lf{};
        lf.lfHeight = height; // negative: a character height in pixels
        face.copy(lf.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        static const char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE size{};
        GetTextExtentPoint32W(dc, alphabet, 52, &size);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
        return size.cx > 0 ? (size.cx / 26 + 1) / 2 : ScaleByUIFont(6);
    }();
    return MulDiv(units, base, 4);
}

bool IsPlainTextFile(const std::u16string& path, int32_t format)
{
    return format == dfmtText || SameExtension(ExtensionOf(path), u".txt");
}

// Text as RTF: specials escaped, everything beyond ASCII as \u.
std::string RtfText(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += '\\', out += char(c);
        else if (c == u'\r' || c == u'\n')
            out += "\\line ";
        else if (c < 0x80)
            out += char(c);
        else
            out += "\\u" + std::to_string(int16_t(c)) + "?";
    }
    return out;
}

std::u16string DateText(TDateTime t)
{
    return FormatDateTime(FormatSettings.ShortDateFormat + u" " + FormatSettings.LongTimeFormat, t);
}

HDC BoxDC(TPaintBox* box) { return box->Canvas()->Handle(); }

// The panel paints the document itself: its hidden window must not, for
// that paint would lay out every page it takes to be visible.
void SetPreviewZoom(TDoc& doc, int32_t percent)
{
    doc.PushFlagOn(dfNoZoomRepaint);
    SetZoom(doc, percent);
    doc.PopFlag();
}

// Opens with the chosen filter's format; a file the filter does not fit (a
// name typed past the filter) is opened by detection instead.
bool LoadForPreview(TDocPreviewer& previewer, const std::u16string& path, int32_t format, uint32_t headBytes = 0)
{
    if (!previewer.LoadFile(path, format, headBytes) &&
        (format == dfmtDetect || !previewer.LoadFile(path, dfmtDetect, headBytes)))
        return false;
    // The panel sets the view's size; the document's hidden window must not.
    ViewOf(*previewer.Doc).WindowLayoutLocked = 1;
    return true;
}

} // namespace

std::u16string OpenDialogTemplate(int screenWidth, bool preview)
{
    if (!preview)
        return u"OPENDOC_NOPREVIEW";
    return screenWidth >= kHiResScreen ? u"OPENDOC_HIRES" : u"OPENDOC";
}

int PreviewPanelWidth(std::u16string_view templateName)
{
    if (templateName == u"OPENDOC_HIRES")
        return UnitsToPixels(kWideUnits - kStandardUnits);
    if (templateName == u"OPENDOC")
        return UnitsToPixels(kNarrowUnits - kStandardUnits);
    return 0;
}

SIZE FitPictureSize(int width, int height, int areaWidth, int areaHeight)
{
    if (width <= areaWidth && height <= areaHeight)
        return SIZE{width, height};
    const double ratio = std::max(double(width) / std::max(1, areaWidth), double(height) / std::max(1, areaHeight));
    return SIZE{std::max(2, int(width / ratio + 0.5)), std::max(2, int(height / ratio + 0.5))};
}

std::unique_ptr<TBitmap> LoadPictureBitmap(const std::u16string& path)
{
    std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
    if (!in)
        return nullptr;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HBITMAP h = bytes.empty() ? nullptr : zrv::platform::LoadBitmapFromImageData(bytes.data(), bytes.size());
    return h ? BitmapOfHandle(h) : nullptr;
}

std::unique_ptr<TBitmap> BitmapOfHandle(HBITMAP h)
{
    BITMAP info{};
    GetObjectW(h, sizeof info, &info);
    std::unique_ptr<TBitmap> b;
    try {
        b = std::make_unique<TBitmap>();
        b->SetPixelFormat(pf32bit);
        b->SetSize(info.bmWidth, info.bmHeight);
        zrv::platform::DrawBitmap(b->Canvas()->Handle(), 0, 0, info.bmWidth, info.bmHeight, h);
    } catch (...) {
        b.reset();
    }
    DeleteObject(h);
    return b;
}

void DrawPictureFitted(TBitmap* picture, TPaintBox* box)
{
    HDC dc = BoxDC(box);
    const int w = box->Width(), h = box->Height();
    if (!picture || picture->GetEmpty()) {
        RECT r{0, 0, w, h};
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, box->Font()->Handle());
        DrawTextW(dc, u"(None)", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    const SIZE s = FitPictureSize(picture->Width(), picture->Height(), w, h);
    const int x = (w - s.cx) / 2, y = (h - s.cy) / 2;
    if (s.cx == picture->Width() && s.cy == picture->Height()) {
        BitBlt(dc, x, y, s.cx, s.cy, picture->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, x, y, s.cx, s.cy, picture->Canvas()->Handle(), 0, 0, picture->Width(), picture->Height(), SRCCOPY);
}

// ---------------------------------------------------------------------------
// The preview panel.

TFilePreviewPanel::TFilePreviewPanel(TComponent* AOwner) : TPanel(AOwner), OpenFormat(dfmtDetect)
{
    BevelOuter = bvNone;
    ShowCaption = false;
    SetBounds(0, 0, UnitsToPixels(kWideUnits - kStandardUnits), ScaleByUIFont(300));
    HandleNeeded();
    CaptionLbl = new TLabel(this);
    CaptionLbl->SetParent(this);
    CaptionLbl->AutoSize = false;
    ModeCmbBx = new TComboBox(this);
    ModeCmbBx->Style = csDropDownList;
    ModeCmbBx->SetParent(this);
    ModeCmbBx->SetItems({u"No preview", u"Readable preview", u"Page layout preview", u"Document properties"});
    ModeCmbBx->SetItemIndex(Mode());
    ModeCmbBx->OnChange = [this](TObject*) {
        SetMode(uint8_t(std::clamp(ModeCmbBx->ItemIndex(), 0, 3)));
        // A different mode lays the document out anew.
        const std::u16string path = PreviewPath;
        PreviewDoc.reset();
        BigDoc.reset();
        PreviewPath.clear();
        PreviewValid = false;
        ShowPath(path);
        if (Mode() == pmReadable || Mode() == pmPageLayout)
            if (ScrollBr->Visible())
                ScrollBr->SetFocus();
    };
    PreviewBtn = new TButton(this);
    PreviewBtn->SetParent(this);
    PreviewBtn->SetCaption(u"Preview");
    PreviewBtn->OnClick = [this](TObject*) { PreviewBtnClick(); };
    InnerPnl = new TPanel(this);
    InnerPnl->SetParent(this);
    InnerPnl->BevelOuter = bvRaised;
    InnerPnl->BevelInner = bvLowered;
    PaintBx = new TPaintBox(this);
    PaintBx->SetParent(InnerPnl);
    PaintBx->OnPaint = [this](TObject*) { PaintPreview(); };
    PaintBx->OnClick = [this](TObject*) {
        if (ScrollBr->Visible())
            ScrollBr->SetFocus();
    };
    PaintBx->OnDblClick = [this](TObject*) { PreviewBtnClick(); };
    ScrollBr = new TScrollBar(this);
    ScrollBr->Kind = sbVertical;
    ScrollBr->SetParent(InnerPnl);
    ScrollBr->OnChange = [this](TObject*) {
        TDoc* doc = Doc();
        if (doc && !Busy && (!ViewOf(*doc).PaginatedToEnd || PreviewCut)) {
            const int32_t top = ScrollBr->Position();
            if (!LayOutToShow(*doc, top)) {
                Busy = true;
                const bool ok = LoadReadable(PreviewPath, top, true);
                Busy = false;
                if (!ok) {
                    // The file went or changed meanwhile.
                    PreviewDoc.reset();
                    PreviewValid = false;
                    Shown(false);
                }
            }
            if (Doc())
                SetScrollRange();
        }
        PaintBx->Invalidate();
    };
    OnResize = [this](TObject*) { Arrange(); };
    Arrange();
    Shown(false);
    LayoutDone = true;
}

TFilePreviewPanel::~TFilePreviewPanel() = default;

uint8_t TFilePreviewPanel::Mode()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g ? uint8_t(std::min<int>(g->ODlgData[0], pmProperties)) : uint8_t(pmReadable);
}

void TFilePreviewPanel::SetMode(uint8_t mode)
{
    if (TGeneralOptions* g = LiveOptions().General)
        g->ODlgData[0] = std::min<uint8_t>(mode, pmProperties);
}

void TFilePreviewPanel::Arrange()
{
    const int gap = ScaleByUIFont(5), w = Width(), h = Height();
    const int row = ScaleByUIFont(23);
    CaptionLbl->SetBounds(gap, gap, ScaleByUIFont(145), ScaleByUIFont(16));
    const int btnW = ScaleByUIFont(60);
    PreviewBtn->SetBounds(w - gap - btnW, gap - ScaleByUIFont(3), btnW, row);
    const int innerTop = gap + row + ScaleByUIFont(2);
    const int bottom = h - row - gap;
    InnerPnl->SetBounds(gap, innerTop, std::max(10, w - 2 * gap), std::max(10, bottom - innerTop - gap));
    ModeCmbBx->SetBounds(gap, bottom, std::max(10, w - 2 * gap), row);
    const int sb = ScaleByUIFont(kScrollBarWidth), iw = InnerPnl->Width() - 4, ih = InnerPnl->Height() - 4;
    PaintBx->SetBounds(2, 2, std::max(1, iw - sb), std::max(1, ih));
    ScrollBr->SetBounds(2 + std::max(1, iw - sb), 2, sb, std::max(1, ih));
    const RECT now{0, 0, w, h};
    if (now.right != LastRect.right || now.bottom != LastRect.bottom) {
        LastRect = now;
        // The layout follows the new size.
        if (LayoutDone && !PreviewPath.empty() && !PictureMode) {
            const std::u16string path = PreviewPath;
            PreviewDoc.reset();
            PreviewPath.clear();
            ShowPath(path);
        }
    }
    PaintBx->Invalidate();
}

void TFilePreviewPanel::ArrangeInPaintBox(TDoc& doc)
{
    // Zooming and paginating size the view by the document's hidden window;
    // the pages are placed in the paint box.
    ViewOf(doc).ClientSize = {PaintBx->Width(), PaintBx->Height()};
    ArrangePages(doc);
}

int TFilePreviewPanel::InnerWidth() const { return InnerPnl->Width() - 4; }

TDoc* TFilePreviewPanel::Doc() const { return PreviewDoc ? PreviewDoc->Doc : nullptr; }

bool TFilePreviewPanel::ShowsNone() const { return InnerPnl->Caption() == u"(None)"; }

void TFilePreviewPanel::Clear()
{
    PreviewDoc.reset();
    BigDoc.reset();
    Picture.reset();
    Scaled.reset();
    PreviewPath.clear();
    PreviewValid = false;
}

void TFilePreviewPanel::ShowPath(const std::u16string& path)
{
    if (Busy)
        return;
    if ((!PictureMode && Mode() == pmNone) || path.empty()) {
        if (PreviewValid || !PreviewPath.empty()) {
            Clear();
            Shown(false);
        }
        return;
    }
    if (path == PreviewPath && PreviewValid && FileExists(path))
        return;
    Busy = true;
    PreviewDoc.reset();
    BigDoc.reset();
    Picture.reset();
    Scaled.reset();
    PreviewPath = path;
    bool ok = false;
    try {
        ok = PictureMode ? LoadPicture(path) : LoadDocument(path);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        PreviewDoc.reset();
        Picture.reset();
    }
    PreviewValid = ok;
    Shown(ok);
    Busy = false;
}

bool TFilePreviewPanel::LoadPicture(const std::u16string& path)
{
    Picture = LoadPictureBitmap(path);
    if (!Picture)
        return false;
    const SIZE s = FitPictureSize(Picture->Width(), Picture->Height(), PaintBx->Width(), PaintBx->Height());
    if (s.cx != Picture->Width() || s.cy != Picture->Height()) {
        Scaled = std::make_unique<TBitmap>();
        Scaled->SetPixelFormat(pf32bit);
        Scaled->SetSize(s.cx, s.cy);
        HDC dc = Scaled->Canvas()->Handle();
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, s.cx, s.cy, Picture->Canvas()->Handle(), 0, 0, Picture->Width(), Picture->Height(),
                   SRCCOPY);
    }
    const std::u16string caption = u" (" + zrv::platform::Utf8ToUtf16(std::to_string(Picture->Width())) + u"x" +
                                   zrv::platform::Utf8ToUtf16(std::to_string(Picture->Height())) + u"), " +
                                   FileSizeTextOf(path);
    CaptionLbl->SetCaption(caption);
    return true;
}

bool TFilePreviewPanel::LoadDocument(const std::u16string& path)
{
    struct stat st{};
    if (stat(Utf16ToUtf8(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (path.find_first_of(u"*?") != std::u16string::npos)
        return false;
    const uint8_t mode = Mode();
    if (mode == pmProperties)
        return LoadProperties(path);
    if (mode == pmReadable)
        return LoadReadable(path, 0, false);
    if (!LoadPreviewDoc(path, false))
        return false;
    SetUpPageLayout(*PreviewDoc->Doc);
    return true;
}

bool TFilePreviewPanel::LoadPreviewDoc(const std::u16string& path, bool cut)
{
    auto previewer = std::make_unique<TDocPreviewer>();
    PreviewCut = false;
    if (!LoadForPreview(*previewer, path, OpenFormat, cut ? kPreviewHeadBytes : 0))
        return false;
    PreviewCut = previewer->Cut;
    PreviewDoc = std::move(previewer);
    TDoc& doc = *PreviewDoc->Doc;
    // Opening the same encrypted file next takes the password given here.
    if (!DocFileState(&doc).Password.empty()) {
        EncryptionMemory.PreviewName = path;
        EncryptionMemory.PreviewPassword = DocFileState(&doc).Password;
    }
    return true;
}

bool TFilePreviewPanel::LoadReadable(const std::u16string& path, int32_t top, bool whole)
{
    // A large document is read only as far as the preview shows; it is read
    // whole once that part ends above what is to be shown.
    if (!whole) {
        if (!LoadPreviewDoc(path, true))
            return false;
        if (SetUpReadable(*PreviewDoc->Doc, top))
            return true;
        PreviewDoc.reset();
    }
    if (!LoadPreviewDoc(path, false))
        return false;
    SetUpReadable(*PreviewDoc->Doc, top);
    return true;
}

bool TFilePreviewPanel::SetUpReadable(TDoc& doc, int32_t top)
{
    // One continuous column a paint area wide, on pages 22 inches high
    // without margins; pictures shrink to the column.
    doc.ViewKind = vkDraft;
    const int32_t width = PixelsToTwips(std::max(20, PaintBx->Width() - ScaleByUIFont(20)));
    for (int i = 0; i < doc.Sections->Count(); ++i) {
        TPageSetup& p = doc.Sections.At(i)->PageSetup;
        p.Width = width;
        p.Height = kPreviewPageHeight;
        p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 0;
        p.TextWidth = width;
        p.HeaderDistance = p.FooterDistance = 0;
    }
    for (int i = 0; doc.Shapes && i < doc.Shapes->Count(); ++i) {
        TShape* sh = doc.Shapes.At(i);
        int32_t w = 0, h = 0;
        if (sh && sh->Props)
            sh->GetRenderSize(w, h);
        if (w > width) {
            int32_t sx = 100, sy = 100;
            sh->GetScale(sx, sy);
            sh->Props->ScaleX = std::max(1, MulDiv(sx, width, w));
            sh->Props->ScaleY = std::max(1, MulDiv(sy, width, w));
        }
    }
    TDocView& v = ViewOf(doc);
    v.ClientSize = {PaintBx->Width(), PaintBx->Height()};
    v.ZoomMode = zmFixed;
    ResetLayout(doc);
    SetPreviewZoom(doc, 100);
    ArrangeInPaintBox(doc);
    return LayOutToShow(doc, top);
}

// Pages show whole, with the number of pages in their headers and footers:
// the whole document is laid out.
void TFilePreviewPanel::SetUpPageLayout(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    v.ClientSize = {PaintBx->Width(), PaintBx->Height()};
    v.ZoomMode = zmWholePage;
    PaginateAll(doc);
    v.ClientSize = {PaintBx->Width(), PaintBx->Height()};
    SetZoom(doc, ComputeFitZoom(doc));
    ArrangeInPaintBox(doc);
}

bool TFilePreviewPanel::LayOutToShow(TDoc& doc, int32_t top)
{
    // Pages are laid out down to a screen below the shown part; scrolling
    // lays out more, as in the document window.
    TDocView& v = ViewOf(doc);
    const int32_t want = top + 2 * PaintBx->Height();
    auto bottom = [&] {
        const int32_t n = PageCount(doc);
        return n > 0 ? doc.Pages.At(n - 1)->PixelBounds.Bottom : 0;
    };
    while (!v.PaginatedToEnd && bottom() < want) {
        const int32_t n = PageCount(doc);
        Paginate(doc, n, n + std::max(0, n / 4));
        ArrangeInPaintBox(doc);
        if (PageCount(doc) == n)
            break;
    }
    // A document read only in part must not end above what is to show.
    return !PreviewCut || !v.PaginatedToEnd || bottom() >= want;
}

void TFilePreviewPanel::SetScrollRange()
{
    const int height = std::max(0, ViewOf(*Doc()).ViewExtent.Y);
    if (height == ScrollBr->Max())
        return;
    ScrollBr->SetParams(ScrollBr->Position(), 0, height);
    ScrollBr->SetPageSize(std::min(height, PaintBx->Height()));
}

bool TFilePreviewPanel::LoadProperties(const std::u16string& path)
{
    // The file's properties only; then a document of its own lists them.
    auto file = std::make_unique<TDocPreviewer>();
    if (!LoadForPreview(*file, path, OpenFormat))
        return false;
    TDoc& src = *file->Doc;
    const TDocProps& props = DocPropsOf(src);
    const bool plain = IsPlainTextFile(path, src.FileFormat);
    const int32_t width = PixelsToTwips(std::max(40, InnerWidth() - ScaleByUIFont(kScrollBarWidth) - ScaleByUIFont(6)));
    const int32_t margin = PixelsToTwips(ScaleByUIFont(7));
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue128;"
                      "\\red192\\green192\\blue192;}";
    rtf += "\\paperw" + std::to_string(width) + "\\paperh" + std::to_string(kPreviewPageHeight);
    for (const char* m : {"\\margl", "\\margr", "\\margt", "\\margb"})
        rtf += m + std::to_string(margin);
    rtf += "\\pard\\li1728\\fi-1728\\f0\\fs18 ";
    auto item = [&](const char* label, const std::u16string& value) {
        rtf += "{\\b\\cf1 ";
        rtf += label;
        rtf += "}\\tab ";
        rtf += value.empty() ? "{\\b\\cf2 (None)}" : RtfText(value);
        rtf += "\\par\\par ";
    };
    if (!plain) {
        item("Title:", props.Title);
        item("Subject:", props.Subject);
        item("Author:", props.Author.empty() ? src.Author : props.Author);
        item("Manager:", props.Manager);
        item("Company:", props.Company);
        item("Category:", props.Category);
        item("Keywords:", props.Keywords);
        item("Comment:", props.Comments);
    }
    item("Created on:", src.CreationTime != 0 ? DateText(src.CreationTime) : std::u16string());
    if (src.RevisionTime != 0 && src.RevisionTime != src.CreationTime) {
        item("Last modified on:", DateText(src.RevisionTime));
        if (!src.LastAuthor.empty())
            item("Last modified by:", src.LastAuthor);
    }
    if (!plain && props.Version > 0)
        item("Revision number:", zrv::platform::Utf8ToUtf16(std::to_string(props.Version)));
    rtf += "}";
    file.reset();
    const std::u16string temp = MakeTempFileName(u".rtf");
    std::ofstream(Utf16ToUtf8(temp), std::ios::binary) << rtf;
    auto list = std::make_unique<TDocPreviewer>();
    const bool ok = LoadForPreview(*list, temp, dfmtRtf);
    std::remove(Utf16ToUtf8(temp).c_str());
    if (!ok)
        return false;
    PreviewDoc = std::move(list);
    TDoc& doc = *PreviewDoc->Doc;
    doc.ViewKind = vkDraft;
    TDocView& v = ViewOf(doc);
    v.ClientSize = {PaintBx->Width(), PaintBx->Height()};
    v.ZoomMode = zmFixed;
    SetPreviewZoom(doc, 100);
    PaginateAll(doc);
    ArrangeInPaintBox(doc);
    return true;
}

void TFilePreviewPanel::Shown(bool ok)
{
    if (ok) {
        const int height = PictureMode || !Doc() ? 0 : ViewOf(*Doc()).ViewExtent.Y;
        ScrollBr->SetParams(0, 0, std::max(0, height));
        ScrollBr->SmallChange = std::max(1, InnerPnl->Height() * 5 / 100);
        ScrollBr->LargeChange = std::max(1, InnerPnl->Height() * 90 / 100);
        ScrollBr->SetPageSize(std::min(std::max(0, height), PaintBx->Height()));
        InnerPnl->SetCaption(u"");
        if (!PictureMode && ColorManager)
            InnerPnl->SetColor(TColor(ColorManager->Color(dcPageBackground)));
        PreviewBtn->SetVisible(PictureMode || Mode() != pmProperties);
        PaintBx->Show();
        ScrollBr->SetVisible(!PictureMode);
        if (!PictureMode)
            CaptionLbl->SetCaption(u"");
    } else {
        CaptionLbl->SetCaption(u"");
        PreviewBtn->Hide();
        InnerPnl->SetCaption(u"(None)");
        InnerPnl->SetColor(clBtnFace);
        PaintBx->Hide();
        ScrollBr->Hide();
    }
    PaintBx->Invalidate();
    InnerPnl->Invalidate();
}

void TFilePreviewPanel::PaintPreview()
{
    if (PictureMode) {
        DrawPictureFitted(Scaled ? Scaled.get() : Picture.get(), PaintBx);
        return;
    }
    TDoc* doc = Doc();
    if (!doc)
        return;
    const int w = std::max(1, PaintBx->Width()), h = std::max(1, PaintBx->Height());
    if (!OffScreen)
        OffScreen = std::make_unique<TBitmap>();
    OffScreen->SetSize(w, h);
    TDocView& v = ViewOf(*doc);
    v.ClientSize = {w, h};
    const bool pageLayout = Mode() == pmPageLayout;
    // The continuous views leave a rim of 10 pixels, not the draft margin.
    int32_t shift = 0;
    if (!pageLayout && doc->Pages->Count() > 0) {
        TPage& first = *doc->Pages.At(0);
        shift = std::max(0, first.PixelBounds.Left + PageTextLeft(first) - ScaleByUIFont(10));
    }
    v.ScrollOrigin = {shift, ScrollBr->Position()};
    RECT all{0, 0, w, h};
    OffScreen->Canvas()->BrushColor = ColorManager ? ColorManager->Color(pageLayout ? dcInterpageSpace
                                                                                    : dcPageBackground)
                                                   : 0xFFFFFF;
    OffScreen->Canvas()->FillRect(all);
    PaintDocumentInto(*doc, OffScreen->Canvas()->Handle());
    BitBlt(BoxDC(PaintBx), 0, 0, w, h, OffScreen->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TFilePreviewPanel::PreviewBtnClick()
{
    if (!PreviewValid)
        return;
    if (PictureMode) {
        ShowImagePreview(Picture.get(), PreviewPath, true);
        return;
    }
    if (Mode() == pmProperties)
        return;
    if (!BigDoc) {
        auto big = std::make_unique<TDocPreviewer>();
        if (!LoadForPreview(*big, PreviewPath, OpenFormat))
            return;
        BigDoc = std::move(big);
        TDoc& doc = *BigDoc->Doc;
        ViewOf(doc).ZoomMode = zmFixed;
        SetZoom(doc, 100);
        PaginateAll(doc);
    }
    ShowDocPreview(*BigDoc->Doc);
}

// ---------------------------------------------------------------------------
// The dialogs.

TExOpenDialog::TExOpenDialog(TComponent* AOwner) : TOpenDialog(AOwner)
{
    // The panels live on a hidden form between showings; the dialog borrows them.
    FPanelHost = new TForm(this);
    PreviewPanel = new TFilePreviewPanel(this);
    PreviewPanel->SetParent(FPanelHost);
    FolderRowPnl = new TPanel(this);
    FolderRowPnl->SetParent(FPanelHost);
    FolderRowPnl->BevelOuter = bvNone;
    FolderRowPnl->ShowCaption = false;
    FolderRowPnl->SetBounds(0, 0, ScaleByUIFont(600), ScaleByUIFont(28));
    FolderRowPnl->HandleNeeded();
    FolderLbl = new TLabel(this);
    FolderLbl->SetParent(FolderRowPnl);
    FolderLbl->SetCaption(u"&Folders:");
    FolderCmbBx = new TComboBox(this);
    FolderCmbBx->Style = csDropDownList;
    FolderCmbBx->SetParent(FolderRowPnl);
    FolderLbl->FocusControl = FolderCmbBx;
    FolderCmbBx->OnSelect = [this](TObject*) { FolderChosen(FolderCmbBx->ItemIndex()); };
    ExtraChkBx = new TCheckBox(this);
    ExtraChkBx->SetParent(FolderRowPnl);
    FolderRowPnl->OnResize = [this](TObject*) { SetUpLayout(); };
}

TExOpenDialog::~TExOpenDialog() = default;

void TExOpenDialog::SetUpLayout()
{
    const int h = FolderRowPnl->Height(), w = FolderRowPnl->Width();
    const int combo = ScaleByUIFont(23), gap = ScaleByUIFont(6);
    const int top = (h - combo) / 2;
    FolderLbl->AdjustBounds();
    FolderLbl->SetBounds(gap, top + (combo - FolderLbl->Height()) / 2, FolderLbl->Width(), FolderLbl->Height());
    const int checkW = ScaleByUIFont(110);
    const int comboLeft = FolderLbl->Left() + FolderLbl->Width() + gap;
    FolderCmbBx->SetBounds(comboLeft, top, std::max(40, w - comboLeft - checkW - 2 * gap), combo);
    ExtraChkBx->SetBounds(w - checkW - gap, top - 1, checkW, combo + 2);
    LayoutDone = true;
}

void TExOpenDialog::FillFolderCombo()
{
    std::vector<std::u16string> items;
    const int sb = ScaleByUIFont(kScrollBarWidth);
    const int width = std::max(40, FolderCmbBx->Width() - sb - 13);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FolderCmbBx->Font()->Handle());
    auto measure = [dc](std::u16string_view text) {
        SIZE s{};
        GetTextExtentPoint32W(dc, text.data(), int(text.size()), &s);
        return int(s.cx);
    };
    if (History)
        for (const std::u16string& folder : History->Items)
            items.push_back(EllipsizePath(folder, measure, width, false));
    if (History && History->Count() > 0) {
        const int dash = std::max(1, measure(u"-"));
        items.push_back(std::u16string(size_t(std::max(1, FolderCmbBx->Width() / 2 / dash)), u'-'));
        items.push_back(u"Remove Obsolete");
        items.push_back(u"Remove All");
    }
    items.push_back(u"Edit History List...");
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    FolderCmbBx->SetItems(items);
    FolderCmbBx->DropDownCount = int(items.size()) + 2;
    // The entry of the folder shown, when it is listed.
    int current = -1;
    if (History && FHandle) {
        const std::u16string shown =
            AddTrailingBackslash(static_cast<TFileDialogSite*>(FHandle)->CurrentFolder());
        for (int i = 0; i < History->Count(); ++i)
            if (SamePath(AddTrailingBackslash((*History)[i]), shown))
                current = i;
    }
    FolderCmbBx->SetItemIndex(current);
}

void TExOpenDialog::FolderChosen(int index)
{
    const int count = FolderCmbBx->Count();
    if (index < 0 || index >= count)
        return;
    const int fromEnd = count - index;
    if (fromEnd == 1) {
        if (History)
            EditFolderHistory(*History);
        FillFolderCombo();
        return;
    }
    if (History && History->Count() > 0) {
        if (fromEnd == 2) {
            History->Items.clear();
            FillFolderCombo();
            return;
        }
        if (fromEnd == 3) {
            History->RemoveMissing();
            FillFolderCombo();
            return;
        }
        if (fromEnd == 4) {
            FolderCmbBx->SetItemIndex(-1);
            return;
        }
    }
    if (!History || index >= History->Count() || !FHandle)
        return;
    auto* site = static_cast<TFileDialogSite*>(FHandle);
    if (!FileNameSaved) {
        SavedFileName = site->FileNameText();
        FileNameSaved = true;
    }
    site->SetFileNameText((*History)[index]);
    FEntering = true;
    site->PressEnter();
    FEntering = false;
    RestoreFileName();
}

void TExOpenDialog::RestoreFileName()
{
    if (!FileNameSaved || !FHandle)
        return;
    static_cast<TFileDialogSite*>(FHandle)->SetFileNameText(SavedFileName);
    FileNameSaved = false;
    SavedFileName.clear();
}

void TExOpenDialog::DoInitDone()
{
    TOpenDialog::DoInitDone();
    FillFolderCombo();
    DoSelectionChange();
}

void TExOpenDialog::DoSelectionChange()
{
    TOpenDialog::DoSelectionChange();
    if (SuppressPreview) {
        SuppressPreview = false;
        return;
    }
    if (!PreviewWanted)
        return;
    if (!PictureDialog)
        PreviewPanel->OpenFormat = FilterFormat ? FilterFormat(FilterIndex)
                                                : FilterIndex - 1 >= 0 && FilterIndex - 1 <= dfmtText ? FilterIndex - 1
                                                                                                      : dfmtDetect;
    PreviewPanel->ShowPath(GetCurrentPath());
}

void TExOpenDialog::DoFolderChange()
{
    TOpenDialog::DoFolderChange();
    if (!FEntering)
        RestoreFileName();
    FillFolderCombo();
    DoSelectionChange();
}

void TExOpenDialog::PlacementDone()
{
    TOpenDialog::PlacementDone();
    PreviewPanel->Arrange();
    SetUpLayout();
    FillFolderCombo();
}

bool TExOpenDialog::Execute()
{
    TOptionsHolder* holder = GetOptionsHolder();
    History = holder ? (PictureDialog ? holder->PicPaths.get() : holder->DocPaths.get()) : nullptr;
    const RECT monitor = MainMonitorRect();
    Template = OpenDialogTemplate(monitor.right - monitor.left, PreviewWanted);
    const int panelWidth = PreviewPanelWidth(Template);
    PreviewPanel->PictureMode = PictureDialog;
    if (panelWidth > 0) {
        PreviewPanel->SetWidth(panelWidth);
        PreviewPanel->HandleNeeded();
        PreviewPanel->Arrange();
        ExtraPanel = PreviewPanel;
    } else
        ExtraPanel = nullptr;
    FolderRowPnl->HandleNeeded();
    BottomPanel = FolderRowPnl;
    const bool isSave = dynamic_cast<TExSaveDialog*>(this) != nullptr;
    ExtraChkBx->SetCaption(isSave ? u"Move file" : u"Open as\nread-only");
    ExtraChkBx->Font()->SetSize(8);
    ExtraChkBx->SetVisible(ExtraCheck != 0);
    ExtraChkBx->SetChecked(false);
    SetUpLayout();
    FillFolderCombo();
    FileNameSaved = false;
    SavedFileName.clear();
    bool ok = false;
    try {
        ok = TOpenDialog::Execute();
    } catch (...) {
        PreviewPanel->Clear();
        throw;
    }
    ExtraCheck = ExtraChkBx->Checked() ? 1 : 0;
    if (ok && History && !Files.empty() && !FolderOfPath(Files.front()).empty())
        History->AddFile(FolderOfPath(Files.front()));
    PreviewPanel->Clear();
    return ok;
}

TExSaveDialog::TExSaveDialog(TComponent* AOwner) : TExOpenDialog(AOwner) {}

bool TExSaveDialog::RunDialogFunction(TFileDialogRecord& r) { return zrv::platform::GetSaveFileNameW(r); }

void TExSaveDialog::DoTypeChange(int newIndex)
{
    TExOpenDialog::DoTypeChange(newIndex);
    if (!FHandle)
        return;
    auto* site = static_cast<TFileDialogSite*>(FHandle);
    const std::u16string text = site->FileNameText();
    const std::u16string renamed = NameForFilterType(text, Filter, newIndex);
    if (renamed != text)
        site->SetFileNameText(renamed);
}

bool TExSaveDialog::Execute()
{
    if (!TExOpenDialog::Execute())
        return false;
    // The name typed last speaks over a type left as it was: "letter.rtf"
    // under DOCX would otherwise be a DOCX file that claims to be RTF.
    FilterIndex = FilterIndexForName(FileName, Filter, FilterIndex);
    return true;
}

namespace {

// The extensions an entry's patterns name, lower-cased, without dots; "*"
// stands for a pattern that takes every file.
std::vector<std::u16string> FilterEntryExtensions(const std::string& filter, int index)
{
    std::vector<std::u16string> patterns;
    zrv::platform::SplitFilter(zrv::platform::Utf8ToUtf16(filter), &patterns);
    std::vector<std::u16string> exts;
    if (index < 1 || size_t(index) > patterns.size())
        return exts;
    const std::u16string& list = patterns[size_t(index) - 1];
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of(u"; ", start);
        if (end == std::u16string::npos)
            end = list.size();
        const std::u16string one = list.substr(start, end - start);
        if (one == u"*" || one == u"*.*")
            exts.push_back(u"*");
        else if (one.size() > 2 && one.compare(0, 2, u"*.") == 0 &&
                 one.find_first_of(u"*?", 2) == std::u16string::npos)
            exts.push_back(LowerForCompare(one.substr(2)));
        start = end + 1;
    }
    return exts;
}

// The extension of the name's last part with its dot ("" without one); null
// when the text is not one plain file name.
std::optional<std::u16string> TypedExtension(const std::u16string& name)
{
    if (name.empty() || name.find_first_of(u"\"*?") != std::u16string::npos || name.back() == u'/')
        return std::nullopt;
    return ExtensionOf(name);
}

} // namespace

std::u16string NameForFilterType(const std::u16string& name, const std::string& filter, int index)
{
    const std::optional<std::u16string> typed = TypedExtension(name);
    const std::vector<std::u16string> exts = FilterEntryExtensions(filter, index);
    if (!typed || exts.empty() || exts.front() == u"*")
        return name;
    // "photo.jpeg" already is a JPEG name.
    if (typed->size() > 1 && std::find(exts.begin(), exts.end(), LowerForCompare(typed->substr(1))) != exts.end())
        return name;
    return name.substr(0, name.size() - typed->size()) + u"." + exts.front();
}

int FilterIndexForName(const std::u16string& name, const std::string& filter, int chosen)
{
    const std::optional<std::u16string> typed = TypedExtension(name);
    if (!typed || typed->size() < 2)
        return chosen;
    const std::u16string ext = LowerForCompare(typed->substr(1));
    auto lists = [&](int index, bool anyFile) {
        for (const std::u16string& e : FilterEntryExtensions(filter, index))
            if (e == ext || (anyFile && e == u"*"))
                return true;
        return false;
    };
    if (lists(chosen, true))
        return chosen;
    std::vector<std::u16string> patterns;
    const int count = int(zrv::platform::SplitFilter(zrv::platform::Utf8ToUtf16(filter), &patterns).size());
    for (int i = 1; i <= count; ++i)
        if (lists(i, false))
            return i;
    return chosen;
}

// ---------------------------------------------------------------------------
// Edit Folder History List.

namespace {

class TEditFolderHistoryForm : public TStdDlgForm {
public:
    explicit TEditFolderHistoryForm(TComponent* AOwner) : TStdDlgForm(AOwner)
    {
        Position = poMainFormCenter;
        SetCaption(u"Edit Folder History List");
        SetHelpTopic(37400);
        SetClientSize(ScaleByUIFont(420), ScaleByUIFont(260));
        const int gap = ScaleByUIFont(8), btnW = ScaleByUIFont(80), btnH = ScaleByUIFont(23);
        FoldersLstBx = new TListBox(this);
        FoldersLstBx->SetParent(this);
        FoldersLstBx->SetBounds(gap, gap, ClientWidth() - 3 * gap - btnW, ClientHeight() - 2 * gap - ScaleByUIFont(34));
        const int x = ClientWidth() - gap - btnW;
        AddBtn = NewButton(u"&Add...", x, gap, btnW, btnH);
        RemoveBtn = NewButton(u"&Remove", x, gap + btnH + ScaleByUIFont(4), btnW, btnH);
        LockedChkBx = new TCheckBox(this);
        LockedChkBx->SetParent(this);
        LockedChkBx->SetCaption(u"&Locked");
        LockedChkBx->SetBounds(x, gap + 2 * (btnH + ScaleByUIFont(4)), btnW, btnH);
        AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
        RemoveBtn->OnClick = [this](TObject*) { RemoveBtnClick(); };
        FButtons->CreateButtons();
    }
    TListBox* FoldersLstBx = nullptr;
    TButton* AddBtn = nullptr;
    TButton* RemoveBtn = nullptr;
    TCheckBox* LockedChkBx = nullptr;
    std::u16string CurrentFolder;

    void Refresh() { RemoveBtn->SetEnabled(FoldersLstBx->Count() > 0); }

    void AddBtnClick()
    {
        std::u16string folder = CurrentFolder;
        if (!zrv::platform::SelectDirectory(u"Choose a folder to add to the history list:", folder) || folder.empty())
            return;
        if (folder.back() != u'/')
            folder = AddTrailingBackslash(folder);
        const auto& items = FoldersLstBx->Items();
        auto at = std::find(items.begin(), items.end(), folder);
        if (at == items.end()) {
            FoldersLstBx->Add(folder);
            FoldersLstBx->SetItemIndex(FoldersLstBx->Count() - 1);
        } else
            FoldersLstBx->SetItemIndex(int(at - items.begin()));
        Refresh();
    }

    void RemoveBtnClick()
    {
        const int i = FoldersLstBx->ItemIndex();
        if (i < 0)
            return;
        std::vector<std::u16string> items = FoldersLstBx->Items();
        items.erase(items.begin() + i);
        FoldersLstBx->SetItems(items);
        FoldersLstBx->SetItemIndex(items.empty() ? -1 : std::min(i, int(items.size()) - 1));
        Refresh();
    }

private:
    TButton* NewButton(const std::u16string& caption, int x, int y, int w, int h)
    {
        auto* b = new TButton(this);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(x, y, w, h);
        return b;
    }
};

} // namespace


bool EditFolderHistory(TFileList& history)
{
    TEditFolderHistoryForm form(nullptr);
    form.FoldersLstBx->SetItems(history.Items);
    if (history.Count() > 0)
        form.FoldersLstBx->SetItemIndex(0);
    form.LockedChkBx->SetChecked(history.Locked);
    form.CurrentFolder = history.Count() > 0 ? history[0] : DocServices.DefaultDocumentsFolder();
    form.Refresh();
    if (ShowDialog(form) != mrOk)
        return false;
    history.Items = form.FoldersLstBx->Items();
    history.Locked = form.LockedChkBx->Checked();
    return true;
}
