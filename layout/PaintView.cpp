#include "layout/PaintView.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "platform/DC.h"

// ---- highlight passes ---------------------------------------------------------------------------

COLORREF HighlightPassColor(COLORREF selection, int pass)
{
    if (pass == 0)
        return selection & 0xFFFFFF;
    auto lighten = [](int c) { return std::max(208, c + (255 - c) / 3); };
    return COLORREF(lighten(GetRValue(selection))) | COLORREF(lighten(GetGValue(selection))) << 8 |
           COLORREF(lighten(GetBValue(selection))) << 16;
}

void BlendHighlight(uint32_t* bits, int32_t stride, const RECT& r, COLORREF color, int pattern, int32_t originX,
                    int32_t originY)
{
    const int cr = GetRValue(color), cg = GetGValue(color), cb = GetBValue(color);
    const bool dark = cr + cg + cb < 384;
    auto blend = [&](int c, int p) {
        return dark ? std::min(255, c + (255 - p)) : std::max(0, c - (255 - p) * 2 / 3);
    };
    uint32_t lastIn = 0, lastOut = 0;
    bool haveLast = false;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bits + size_t(y) * size_t(stride);
        for (int32_t x = r.left; x < r.right; ++x) {
            const int32_t s = x + y + originX + originY;
            if (pattern == hpStripes && ((s % 6 + 6) % 6) > 1)
                continue;
            if (pattern == hpChecker && (s & 1) == 0)
                continue;
            const uint32_t px = row[x] & 0xFFFFFF;
            if (!haveLast || px != lastIn) {
                const int pr = int(px >> 16 & 0xFF), pg = int(px >> 8 & 0xFF), pb = int(px & 0xFF);
                lastIn = px;
                lastOut = uint32_t(blend(cr, pr)) << 16 | uint32_t(blend(cg, pg)) << 8 | uint32_t(blend(cb, pb));
                haveLast = true;
            }
            row[x] = (row[x] & 0xFF000000) | lastOut;
        }
    }
}

// ---- table cell borders -------------------------------------------------------------------------

void TBorderLines::Clear()
{
    FVertical.clear();
    FHorizontal.clear();
}

void TBorderLines::Add(bool vertical, int32_t line, int32_t from, int32_t to, const TBorder& border, bool gridline,
                       int32_t extendFrom, int32_t extendTo)
{
    from -= extendFrom;
    to += extendTo;
    if (to <= from)
        return;
    auto& lines = vertical ? FVertical : FHorizontal;
    auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == line; });
    if (it == lines.end()) {
        lines.push_back({line, {}});
        it = lines.end() - 1;
    }
    std::vector<TPiece>& pieces = it->second;
    auto stronger = [&](const TPiece& p) {
        if (p.Gridline != gridline)
            return gridline ? false : true; // a real border beats a gridline
        return CompareBorders(border, p.Border) > 0;
    };
    std::vector<TPiece> out;
    int32_t cur = from;
    TPiece fresh;
    fresh.Border = border;
    fresh.Gridline = gridline;
    auto piece = [&](int32_t a, int32_t b, const TPiece& like) {
        if (b > a) {
            TPiece p = like;
            p.From = a;
            p.To = b;
            out.push_back(p);
        }
    };
    for (const TPiece& p : pieces) {
        if (p.To <= from || p.From >= to) {
            out.push_back(p);
            continue;
        }
        piece(cur, std::max(cur, p.From), fresh);
        piece(p.From, from, p);
        const int32_t a = std::max(p.From, from), b = std::min(p.To, to);
        piece(a, b, stronger(p) ? fresh : p);
        piece(to, p.To, p);
        cur = std::max(cur, b);
    }
    piece(cur, to, fresh);
    std::sort(out.begin(), out.end(), [](const TPiece& a, const TPiece& b) { return a.From < b.From; });
    // Neighbours that rank equal become one piece.
    pieces.clear();
    for (const TPiece& p : out) {
        if (!pieces.empty() && pieces.back().To == p.From && pieces.back().Gridline == p.Gridline &&
            CompareBorders(pieces.back().Border, p.Border) == 0 && pieces.back().Border.Color == p.Border.Color)
            pieces.back().To = p.To;
        else
            pieces.push_back(p);
    }
}

void TBorderLines::Draw(HDC dc, COLORREF autoColor, int32_t (*pixelWidth)(const TBorder&)) const
{
    struct TItem {
        bool Vertical;
        int32_t Line;
        const TPiece* Piece;
    };
    std::vector<TItem> items;
    for (const auto& [line, pieces] : FVertical)
        for (const TPiece& p : pieces)
            items.push_back({true, line, &p});
    for (const auto& [line, pieces] : FHorizontal)
        for (const TPiece& p : pieces)
            items.push_back({false, line, &p});
    std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) {
        if (a.Piece->Gridline != b.Piece->Gridline)
            return a.Piece->Gridline;
        return CompareBorders(a.Piece->Border, b.Piece->Border) < 0;
    });
    for (const TItem& it : items) {
        const TPiece& p = *it.Piece;
        if (p.Border.Style == BorderStyleUnset && !p.Gridline)
            continue;
        const int32_t t = std::max<int32_t>(1, p.Gridline ? 1 : pixelWidth(p.Border));
        const int32_t a = it.Line - t / 2;
        if (p.Gridline) {
            for (int32_t s = p.From; s < p.To; s += 2) {
                const RECT r = it.Vertical ? RECT{a, s, a + t, s + 1} : RECT{s, a, s + 1, a + t};
                FillRectColor(dc, r, 0x808080);
            }
            continue;
        }
        const COLORREF c =
            p.Border.Color == int32_t(0xFF000000) ? autoColor : COLORREF(p.Border.Color) & 0xFFFFFF;
        const RECT r = it.Vertical ? RECT{a, p.From, a + t, p.To} : RECT{p.From, a, p.To, a + t};
        FillRectColor(dc, r, c);
    }
}

// ---- header and footer labels ----------------------------------------------------------------------

const char16_t* const SameAsPreviousText = u"Same as Previous";

std::u16string HeaderFooterLabel(const THeaderFooterLabelInput& in)
{
    std::u16string text;
    if (in.DifferentFirstPage && in.FirstPageOfSection)
        text = in.Footer ? u"First Page Footer" : u"First Page Header";
    else if (in.OddEvenPages)
        text = in.PageIndex % 2 == 1 ? (in.Footer ? u"Even Page Footer" : u"Even Page Header")
                                     : (in.Footer ? u"Odd Page Footer" : u"Odd Page Header");
    else
        text = in.Footer ? u"Footer" : u"Header";
    if (in.SectionCount > 1) {
        std::u16string number;
        for (int32_t n = std::max(0, in.SectionNumber); ; n /= 10) {
            number.insert(number.begin(), char16_t(u'0' + n % 10));
            if (n < 10)
                break;
        }
        text = u"Section " + number + u" " + text;
    }
    return text;
}

bool ShowsSameAsPrevious(const int32_t* sectionStories, int32_t pageStory)
{
    for (int i = 0; i < 6; ++i)
        if (sectionStories[i] && sectionStories[i] == pageStory)
            return false;
    return true;
}
