#include "shell/DocFormHint.h"

#include <algorithm>

void ShowHintWindow(THintWindow*& window, const std::u16string& text, POINT at, int32_t avoid)
{
    if (!window)
        window = new THintWindow(false);
    THintWindow& hint = *window;
    std::u16string shown = text;
    std::replace(shown.begin(), shown.end(), u'\r', u'\n');
    if (shown == hint.HintText && hint.Visible())
        return;
    hint.HintText = shown;
    int lines = 1, longest = 0, run = 0;
    for (char16_t c : shown) {
        if (c == u'\n') {
            ++lines;
            run = 0;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    const int width = std::min(480, longest * 7 + 2 * ScrollHintMargin + 8);
    const int height = (lines + longest * 7 / 480) * 16 + 2 * ScrollHintMargin + 4;
    if (at.y + height > GetSystemMetrics(SM_CYSCREEN))
        at.y = std::max(0, at.y - avoid - height);
    at.x = std::clamp(at.x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    hint.SetBounds(at.x, at.y, width, height);
    if (!hint.Visible())
        hint.SetVisible(true);
    hint.Invalidate();
}

void HideHintWindow(THintWindow* window)
{
    if (window && window->Visible())
        window->Hide();
}
