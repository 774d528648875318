/*
 * Paints row backgrounds and turns navigation keys into a target row for a list steered from
 * elsewhere.
 */
#include "foundation/ListRows.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"

void FillListRowBack(HDC dc, const RECT& r, bool selected)
{
    FillRectColor(dc, r, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
}

bool ListRowAfterKey(WORD key, int row, int count, int page, int& to)
{
    int step;
    switch (key) {
    case VK_UP: step = -1; break;
    case VK_DOWN: step = 1; break;
    case VK_PRIOR: step = -page; break;
    case VK_NEXT: step = page; break;
    default: return false;
    }
    // From row 8 of 10, a page of 5 down gives 13, held to 9.
    to = count > 0 ? std::clamp(row + step, 0, count - 1) : -1;
    return true;
}
