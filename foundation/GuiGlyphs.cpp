/*
 * Draws each glyph from a centre point and one size, using a pen and brush of the same colour that
 * exist just for the call.
 */
#include "foundation/GuiGlyphs.h"

#include <algorithm>

#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Pen.h"

void DrawGuiGlyph(HDC dc, const RECT& r, TGuiGlyph glyph, COLORREF color, int dy)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int cx = r.left + w / 2, cy = r.top + h / 2 + dy;
    // About the size of a 10-point symbol glyph in a 17-pixel cell.
    const int a = std::max(2, std::min(w, h) / 4);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Shifts the triangles to sit centred: with a at 4, the up arrow runs from cy + 2 to its tip
    // at cy - 2.
    const int half = a / 2;
    switch (glyph) {
    case ggArrowUp: {
        POINT p[3] = {{cx - a, cy + half}, {cx + a, cy + half}, {cx, cy + half - a}};
        Polygon(dc, p, 3);
        break;
    }
    case ggArrowDown: {
        POINT p[3] = {{cx - a, cy - half}, {cx + a, cy - half}, {cx, cy - half + a}};
        Polygon(dc, p, 3);
        break;
    }
    case ggArrowLeft: {
        POINT p[3] = {{cx + half, cy - a}, {cx + half, cy + a}, {cx + half - a, cy}};
        Polygon(dc, p, 3);
        break;
    }
    case ggArrowRight: {
        POINT p[3] = {{cx - half, cy - a}, {cx - half, cy + a}, {cx - half + a, cy}};
        Polygon(dc, p, 3);
        break;
    }
    case ggDot: {
        const int d = std::max(2, a * 3 / 4);
        // The right and bottom bounds are exclusive, hence the added 1.
        Ellipse(dc, cx - d, cy - d, cx + d + 1, cy + d + 1);
        break;
    }
    case ggCheck: {
        // Two strokes, two pixels thick.
        POINT p[3] = {{cx - a, cy}, {cx - a / 3, cy + a * 2 / 3}, {cx + a, cy - a * 2 / 3}};
        for (int k = 0; k < 2; ++k) {
            MoveToEx(dc, p[0].x, p[0].y + k, nullptr);
            LineTo(dc, p[1].x, p[1].y + k);
            // LineTo leaves out its end pixel, so the stroke is extended by one right and up.
            LineTo(dc, p[2].x + 1, p[2].y + k - 1);
        }
        break;
    }
    }
    // The old objects go back first, as a pen or brush must not be deleted while selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}
