#pragma once
// The two small pop-ups of the toolbars: the extended tooltip with a
// command's long description, shown after the delay of the tooltip mode,
// and the bar-name label under an open overflow pop-up. One of each exists,
// made on first use.
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class TCommandBar;
class TDoc;

// Delay of the extended tooltip by tooltip mode (0: never shown).
uint32_t ExtHintDelay(uint8_t tooltipMode);
// The tooltip's width for a description: from 300 (at 96 DPI) narrowed in
// steps of the inner margin while its line count does not grow, never
// below the margin + 100. lineCount tells the lines at a width.
int32_t ExtHintWidth(int32_t (*lineCount)(int32_t width, void* data), void* data);

// One timer tick of a bar's extended tooltip.
void ExtHintTick(TCommandBar* bar, uint32_t now);
// Hides the tooltip when it shows this bar.
void HideExtHintOf(TCommandBar* bar);
// The bar the tooltip shows, or null.
TCommandBar* ExtHintBar();

// Counts the bar-name labels show for the context bars.
struct TBarLabelCounts {
    int32_t Hyperlinks = 0, Pictures = 0, HorizontalLines = 0, Footnotes = 0, Endnotes = 0, DropCaps = 0;
    bool OutlineList = false;
};
std::u16string BarLabelText(int bar, const TBarLabelCounts& counts, bool withDocument);
TBarLabelCounts CollectBarLabelCounts(TDoc* doc);
// The label's text for a bar now.
std::u16string GetBarLabelText(int bar);
void ShowBarNameLabel(TCommandBar* bar, const RECT& popup);
void HideBarNameLabel(TCommandBar* bar);
// Frees the band's hint windows now (the band frees them with itself).
void FreeToolbarHintWindows();
