#include "commands/MenuPictures.h"

#include <algorithm>

#include "commands/ToolbarImages.h"
#include "foundation/Colors.h"
#include "foundation/Imaging.h"
#include "foundation/Units.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/SysMetrics.h"
#include "resources/CommandIds.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int32_t FirstWrapItem = 15081, LastWrapItem = 15087;
constexpr int32_t FirstPositionItem = 15097, LastPositionItem = 15105;

constexpr COLORREF FrameGrey = 0xC0C0C0, FrameRed = 0x0000FF;
constexpr COLORREF LineGrey = 0x808080, PictureFill = 0xE0A060, PictureEdge = 0x905020;

bool IsLayoutItem(int32_t id)
{
    return (id >= FirstWrapItem && id <= LastWrapItem) || (id >= FirstPositionItem && id <= LastPositionItem) ||
           id == cmWrappingCaption;
}

// The glyphs are drawn on a grid of 24 units, each unit this many pixels.
int GlyphUnit() { return std::max(1, ScaleByDpi(24) / 24); }
int GlyphSize() { return 24 * GlyphUnit(); }

struct TGlyphPen {
    HDC Dc;
    int X, Y, U;
    void Box(int l, int t, int r, int b, COLORREF c) const
    {
        FillRectColor(Dc, RECT{X + l * U, Y + t * U, X + r * U, Y + b * U}, c);
    }
    // A line of text: one unit high.
    void Line(int l, int r, int y) const
    {
        if (r > l)
            Box(l, y, r, y + 1, LineGrey);
    }
    void Picture(int l, int t, int r, int b) const
    {
        Box(l, t, r, b, PictureEdge);
        Box(l + 1, t + 1, r - 1, b - 1, PictureFill);
    }
};

// The lines of text stand every third unit from 3 to 21, 2 to 22 wide.
constexpr int TextRows[] = {3, 6, 9, 12, 15, 18, 21};

// Wrapping styles in the order of 15081-15087: in line, square, top and
// bottom, behind, in front, tight, through.
void DrawWrapGlyph(const TGlyphPen& g, int style)
{
    // A diamond of half-width 6 - |y - 12| around the middle, for tight and through.
    auto halfWidth = [](int y) { return std::max(0, 6 - std::abs(y - 12)); };
    switch (style) {
    case 0: // in line: the picture stands on a line of text
        for (int y : TextRows)
            if (y != 15 && y != 12)
                g.Line(2, 22, y);
        g.Line(2, 9, 15);
        g.Line(17, 22, 15);
        g.Picture(9, 10, 17, 16);
        break;
    case 1: // square
        g.Picture(8, 8, 16, 17);
        for (int y : TextRows)
            if (y >= 7 && y < 18) {
                g.Line(2, 7, y);
                g.Line(17, 22, y);
            } else {
                g.Line(2, 22, y);
            }
        break;
    case 2: // top and bottom
        g.Picture(7, 8, 17, 17);
        for (int y : TextRows)
            if (y < 7 || y >= 18)
                g.Line(2, 22, y);
        break;
    case 3: // behind text
        g.Picture(6, 6, 18, 18);
        for (int y : TextRows)
            g.Line(2, 22, y);
        break;
    case 4: // in front of text
        for (int y : TextRows)
            g.Line(2, 22, y);
        g.Picture(6, 6, 18, 18);
        break;
    case 5: // tight: the lines end where the shape starts
        for (int y = 6; y <= 18; ++y)
            if (const int w = halfWidth(y); w > 0)
                g.Box(12 - w, y, 12 + w, y + 1, y == 6 || y == 18 ? PictureEdge : PictureFill);
        for (int y : TextRows) {
            const int w = halfWidth(y);
            g.Line(2, w ? 12 - w - 1 : 22, y);
            if (w)
                g.Line(12 + w + 1, 22, y);
        }
        break;
    default: // through: the lines also run inside the open shape
        for (int y = 6; y <= 18; ++y)
            if (const int w = halfWidth(y); w > 0) {
                g.Box(12 - w, y, 12 - w + 1, y + 1, PictureEdge);
                g.Box(12 + w - 1, y, 12 + w, y + 1, PictureEdge);
            }
        for (int y : TextRows) {
            const int w = halfWidth(y);
            g.Line(2, w ? 12 - w - 1 : 22, y);
            if (w) {
                g.Line(12 - w + 2, 12 + w - 2, y);
                g.Line(12 + w + 1, 22, y);
            }
        }
        break;
    }
}

// A page with the picture at a position: n = (horizontal - 1) * 3 +
// (vertical - 1), as the commands 15097-15105 number them.
void DrawPositionGlyph(const TGlyphPen& g, int n)
{
    g.Box(3, 1, 21, 23, LineGrey);
    g.Box(4, 2, 20, 22, 0xFFFFFF);
    const int left = 5 + (n / 3) * 5, top = 4 + (n % 3) * 6;
    g.Picture(left, top, left + 4, top + 4);
    for (int y = 5; y <= 20; y += 3)
        if (y + 1 > top - 1 && y < top + 5) {
            g.Line(5, left - 1, y);
            g.Line(left + 5, 19, y);
        } else {
            g.Line(5, 19, y);
        }
}

std::u16string CaptionBeforeTab(const std::u16string& caption) { return caption.substr(0, caption.find(u'\t')); }

int TextHeight(HDC dc)
{
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return std::max<int>(1, tm.tmHeight);
}

void MeasureLayoutItem(TMenuItem* item, HDC dc, int& width, int& height)
{
    const int32_t id = int32_t(item->Tag);
    if (id == cmWrappingCaption) {
        height = 2 * TextHeight(dc);
    } else if (id >= FirstWrapItem && id <= LastWrapItem) {
        const std::u16string text = CaptionBeforeTab(item->Caption);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        height = std::max(GlyphSize(), TextHeight(dc)) + 2 * ScaleByUIFont(3);
        width = size.cx + height + 2 * ScaleByDpi(5);
    } else if (id >= FirstPositionItem && id <= LastPositionItem) {
        width = height = GlyphSize() + 3 * ScaleByDpi(2);
    } else {
        height = 2 * ScaleByDpi(5);
    }
}

void FrameGlyph(HDC dc, int x, int y, bool checked)
{
    const int s = GlyphSize();
    HBRUSH b = CreateSolidBrush(checked ? FrameRed : FrameGrey);
    const RECT r{x - 1, y - 1, x + s + 1, y + s + 1};
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

void DrawLayoutItem(TMenuItem* item, HDC dc, const RECT& rect, UINT state)
{
    const int32_t id = int32_t(item->Tag);
    const int s = GlyphSize();
    if (id == cmWrappingCaption) {
        const int strip = ScaleByUIFont(3);
        const RECT bar{rect.left, rect.top, rect.right, rect.bottom - strip};
        FillRectColor(dc, bar, GetSysColor(COLOR_INACTIVECAPTION));
        LOGFONTW lf{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        HFONT bold = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, bold);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INACTIVECAPTIONTEXT));
        RECT text = bar;
        text.left += 2 * ScaleByDpi(5);
        DrawTextW(dc, u"Wrapping style", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(bold);
        return;
    }
    if (id >= FirstWrapItem && id <= LastWrapItem) {
        const int x = rect.left + ScaleByUIFont(3), y = rect.top + (rect.bottom - rect.top - s) / 2;
        FillRectColor(dc, RECT{x, y, x + s, y + s}, GetBkColor(dc));
        DrawWrapGlyph(TGlyphPen{dc, x, y, GlyphUnit()}, id - FirstWrapItem);
        FrameGlyph(dc, x, y, state & ODS_CHECKED);
        SetBkMode(dc, TRANSPARENT);
        RECT text{x + s + ScaleByDpi(5), rect.top, rect.right, rect.bottom};
        const std::u16string caption = CaptionBeforeTab(item->Caption);
        std::u16string shown = caption;
        // Without keyboard cues the access key is not underlined.
        if (state & ODS_NOACCEL) {
            shown.clear();
            for (size_t i = 0; i < caption.size(); ++i)
                if (caption[i] != u'&' || (i + 1 < caption.size() && caption[i + 1] == u'&' && ++i))
                    shown += caption[i];
        }
        DrawTextW(dc, shown.c_str(), int(shown.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | ((state & ODS_NOACCEL) ? DT_NOPREFIX : 0));
        return;
    }
    if (id >= FirstPositionItem && id <= LastPositionItem) {
        const int x = rect.left + (rect.right - rect.left - s) / 2, y = rect.top + (rect.bottom - rect.top - s) / 2;
        DrawPositionGlyph(TGlyphPen{dc, x, y, GlyphUnit()}, id - FirstPositionItem);
        FrameGlyph(dc, x, y, state & ODS_CHECKED);
        return;
    }
    // Another separator of such a menu: a line.
    const int y = (rect.top + rect.bottom) / 2;
    DrawEtchedLine(dc, rect.left + ScaleByDpi(2), rect.right - ScaleByDpi(2), y);
}

void MeasureCellAlignItem(TMenuItem*, HDC, int& width, int& height)
{
    width = ScaleByUIFont(23);
    height = ScaleByUIFont(33);
}

void DrawCellAlignItem(TMenuItem* item, HDC dc, const RECT& rect, UINT state)
{
    const TToolbarMetrics& m = ToolbarMetrics();
    const int side = std::min<int>({m.ImageSize, rect.right - rect.left - 2, rect.bottom - rect.top - 2});
    const int x = rect.left + (rect.right - rect.left - side) / 2, y = rect.top + (rect.bottom - rect.top - side) / 2;
    DrawToolbarImageCell(dc, item->ImageIndex, RECT{x, y, x + side, y + side}, GetBkColor(dc));
    if (state & ODS_CHECKED) {
        HBRUSH b = CreateSolidBrush(GetTextColor(dc));
        const RECT r{x - 2, y - 2, x + side + 2, y + side + 2};
        FrameRect(dc, &r, b);
        DeleteObject(b);
    }
}

} // namespace

void BindPictureMenuItems(TMenuItem* parent)
{
    bool layoutMenu = false;
    for (int i = 0; i < parent->Count(); ++i)
        layoutMenu = layoutMenu || IsLayoutItem(int32_t(parent->Items(i)->Tag));
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        const int32_t id = int32_t(item->Tag);
        if (IsLayoutItem(id) || (layoutMenu && item->IsLine())) {
            item->OnMeasureItem = MeasureLayoutItem;
            item->OnAdvancedDrawItem = DrawLayoutItem;
            if (id >= FirstPositionItem && id <= LastPositionItem) {
                item->Caption.clear();
                item->Break = id == 15100 || id == 15103;
            }
        } else if (id >= cmCellAlignTopLeft && id <= cmCellAlignBottomRight) {
            item->Caption.clear();
            item->ImageIndex = GetCommandImageIndex(id);
            item->OnMeasureItem = MeasureCellAlignItem;
            item->OnAdvancedDrawItem = DrawCellAlignItem;
            item->Break = id == 16121 || id == 16122;
        }
    }
}

bool DrawProgramPicture(const std::string& name, int size, uint32_t* pixels)
{
    static const std::string CellAlign = "=cell-align-";
    if (name.size() != CellAlign.size() + 1 || name.compare(0, CellAlign.size(), CellAlign) != 0 || size < 8)
        return false;
    const int n = name.back() - '0';
    if (n < 0 || n > 8)
        return false;
    // A cell with three lines of text at its alignment: vertical n / 3,
    // horizontal n % 3, as the commands 16120-16128 apply them.
    const int t = std::max(1, size / 16);
    auto box = [&](int l, int top, int r, int b, uint32_t c) {
        for (int y = std::max(0, top); y < std::min(size, b); ++y)
            for (int x = std::max(0, l); x < std::min(size, r); ++x)
                pixels[size_t(y) * size_t(size) + size_t(x)] = c;
    };
    box(t, t, size - t, size - t, 0x808080);
    box(2 * t, 2 * t, size - 2 * t, size - 2 * t, 0xFFFFFF);
    const int inner = 3 * t, span = size - 6 * t;
    const int block = 5 * t;
    const int top = inner + (span - block) * (n / 3) / 2;
    const int lengths[] = {span * 3 / 4, span / 2, span * 5 / 8};
    for (int k = 0; k < 3; ++k) {
        const int len = lengths[k];
        const int left = inner + (span - len) * (n % 3) / 2;
        box(left, top + 2 * k * t, left + len, top + (2 * k + 1) * t, 0x202020);
    }
    return true;
}
