#include "dialogs/Preview.h"

#include <algorithm>
#include <vector>

#include "document/Borders.h"
#include "document/Doc.h"
#include "foundation/Colors.h"
#include "foundation/Memory.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"
#include "platform/vcl/VclGraphics.h"
#include "editing/Editing.h"
#include "formats/native/DocIO.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/ViewState.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"

TDoc* NewPreviewDocument(int32_t pageWidth, int32_t pageHeight)
{
    TDoc* doc = NewDocWithoutForm();
    doc->InitNewDocument();
    doc->IsDaridoZoda = false;
    for (int i = 0; doc->Sections && i < doc->Sections->Count(); ++i) {
        TPageSetup& p = doc->Sections.At(i)->PageSetup;
        p.Width = pageWidth;
        p.Height = pageHeight;
        p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 0;
        p.HeaderDistance = p.FooterDistance = 0;
        ClampPageSetup(p);
    }
    SetZoom(*doc, 100);
    return doc;
}

HBITMAP RenderChangedPreview(TDoc& doc)
{
    // Paragraphs the steps changed are broken into lines afresh.
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        doc.Par(p)->Flags &= uint16_t(~pfLaidOut);
    ResetLayout(doc);
    PaginateAll(doc);
    return RenderPage(doc, 0);
}

void TypePreviewText(TDoc& doc, const std::u16string& text)
{
    TMemory m;
    m.SetWideText(text);
    PerformOperation(&doc, TOpTypeText{.Text = &m});
}

void DrawFontPreview(HDC dc, int width, int height, const TCharFormat& format, const std::u16string& sample,
                     COLORREF background)
{
    RECT all{0, 0, width, height};
    FillRectColor(dc, all, background);

    // A page as wide as 22 inches, tall enough for the largest line.
    const int32_t size = format[cpSize] == PropUndefined ? 24 : format[cpSize];
    TDoc* doc = NewPreviewDocument(31680, std::clamp(size * 20 + 1440, 1440, 31680));
    std::u16string text = u"_______   " + sample + u"   _______";
    std::replace(text.begin(), text.end(), u' ', u'\u00A0');
    TypePreviewText(*doc, text);
    const int32_t length = doc->GetParLength(0);

    TParFormat centred;
    SetParFormatUndefined(centred);
    SetParAttr(centred, ppAlign, paCenter);
    TDocRange whole{{0, 0, 0, 0}, {0, length, 0, 0}};
    PerformOperation(doc, TOpFormatParagraphs{.Range = &whole, .Format = &centred});
    TCharFormat shown = format;
    if (shown[cpHighlight] == int32_t(0xFE000000))
        shown[cpHighlight] = int32_t(0xFF000000);
    shown[cpLanguage] = PropUndefined;
    TDocRange sampleRange{{0, 10, 0, 0}, {0, std::max(10, length - 11), 0, 0}};
    PerformOperation(doc, TOpFormatCharacters{.Range = &sampleRange, .Format = &shown});

    PaginateAll(*doc);
    if (HBITMAP page = RenderPage(*doc, 0)) {
        BITMAP bm{};
        GetObjectW(page, sizeof bm, &bm);
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(src, page);
        // The page's middle lies on the image's middle; the line is found
        // by its ink within the part that shows.
        const int sx = (bm.bmWidth - width) / 2;
        int top = -1, bottom = -1;
        for (int y = 0; y < bm.bmHeight; ++y)
            for (int x = std::max(0, sx); x < std::min<int>(bm.bmWidth, sx + width); x += 2)
                if ((GetPixel(src, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        if (top >= 0) {
            const int band = bottom - top + 1;
            // A line taller than the image keeps its bottom (and underline) in view.
            const int dy = band > height && format[cpUnderline] > 0 ? height - band : (height - band) / 2;
            TransparentBlt(dc, 0, dy, width, band, src, sx, top, width, band, 0xFFFFFF);
        }
        SelectObject(src, old);
        DeleteDC(src);
        DeleteObject(page);
    }
    delete doc;
}

void DrawBorderPreview(HDC dc, int width, int height, const TBorderSet& set, int32_t shading, RECT hot[5])
{
    RECT all{0, 0, width, height};
    FillRectColor(dc, all, ColorToRGB(clWindow));
    const int margin = 25;
    const int rowPixels = std::max(1, (height - 2 * margin) / 2);
    const int32_t tableWidth = 5000;
    TDoc* doc = NewPreviewDocument(PixelsToTwips(width), PixelsToTwips(height) + 1440);
    for (int i = 0; doc->Sections && i < doc->Sections->Count(); ++i) {
        TPageSetup& p = doc->Sections.At(i)->PageSetup;
        p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = PixelsToTwips(margin);
        ClampPageSetup(p);
    }
    TList rows;
    std::vector<TableRowData> blocks(2);
    for (int r = 0; r < 2; ++r) {
        TableRowData& d = blocks[size_t(r)];
        InitTableRowData(d, 1);
        d.Height = -PixelsToTwips(rowPixels);
        TTableCell& c = d.Cells[0];
        c.RightEdge = tableWidth;
        c.Shading = shading;
        c.Borders[cbLeft] = set.B[bdLeft];
        c.Borders[cbRight] = set.B[bdRight];
        c.Borders[cbTop] = set.B[r == 0 ? bdTop : bdBetween];
        c.Borders[cbBottom] = set.B[r == 0 ? bdBetween : bdBottom];
        for (TBorder& b : c.Borders)
            if (b.Style == BorderStyleUnset)
                b.Style = bsNone;
        rows.Add(&d);
    }
    PerformOperation(doc, TOpInsertTable{2, 1, &rows});
    // Four spaces and a pilcrow in each cell, from the last cell up.
    for (int32_t p = doc->StoryLastParagraph(stMain); p >= 0; --p)
        if (GetParAttr(doc->Par(p)->Format, ppInTable) == 1)
            InsertPlainText(*doc, std::u16string(u"    \u00B6"), TDocPos{p, 0, 0, 0}, 0);
    PaginateAll(*doc);
    if (HBITMAP page = RenderPage(*doc, 0)) {
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(src, page);
        TransparentBlt(dc, 0, 0, width, height, src, 0, 0, width, height, 0xFFFFFF);
        SelectObject(src, old);
        DeleteDC(src);
        DeleteObject(page);
    }
    delete doc;
    // The strips: 9 pixels centred on each edge of the table, and between the rows.
    const int left = margin, top = margin, right = margin + TwipsToPixels(tableWidth);
    const int middle = top + rowPixels, bottom = top + 2 * rowPixels;
    hot[bdLeft] = RECT{left - 4, top, left + 5, bottom};
    hot[bdTop] = RECT{left, top - 4, right, top + 5};
    hot[bdRight] = RECT{right - 4, top, right + 5, bottom};
    hot[bdBottom] = RECT{left, bottom - 4, right, bottom + 5};
    hot[bdBetween] = RECT{left, middle - 4, right, middle + 5};
}

void StyleSampleFormats(const TStyle& style, TCharFormat& chars, TParFormat& pars)
{
    TParFormat resolved{};
    ResolveStyleFormats(style, &chars, &resolved, 0);
    const int32_t size = chars[cpSize];
    chars[cpSize] = std::clamp(size == PropUndefined ? 24 : size, int32_t(8), int32_t(28));
    chars[cpLanguage] = PropUndefined;
    SetParFormatUndefined(pars);
    for (int prop : {ppFirstIndent, ppLeftIndent, ppTabs, ppList, ppListLevel, ppBorders, ppShading})
        if (!IsParAttrUndefined(resolved, prop))
            CopyParAttr(pars, prop, resolved);
    if (!IsParAttrUndefined(pars, ppBorders)) {
        const int32_t index = GetParAttr(pars, ppBorders);
        if (index > 0 && index < BorderPoolCount()) {
            TBorderSet set = GetBorderSet(index);
            for (int side : {bdLeft, bdTop, bdRight, bdBottom})
                set.B[side].Spacing = 0;
            SetParAttr(pars, ppBorders, FindOrAddBorderSet(set));
        }
    }
}

void DrawPictureOnce(TDocGraphic& picture, HDC dc, const RECT& r)
{
    const bool loaded = picture.IsLoaded();
    TGraphicPaint paint;
    paint.DC = dc;
    paint.Rect = r;
    picture.Draw(paint);
    if (!loaded)
        picture.SetUnloaded(true);
}
