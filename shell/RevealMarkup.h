#pragma once
// Pieces of the hyper-box markup that the side panel's reports share:
// links of both forms, bold text, the collapsible category headers, check
// glyphs, glyphs, coloured runs, row backgrounds, and document text made
// safe to stand in markup.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// Document text (names, contexts) with every code unit below 32 made a
// space: in markup those units are commands, and a document must not be
// able to plant a link or a colour in a report.
std::u16string MarkupSafe(std::u16string_view text);

// "\1\2<id>\3<caption>\1"; the caption is markup already.
void AppendLink(std::u16string& out, int32_t id, std::u16string_view caption);
// The second form, "\5\2<id>\3<caption>\5".
void AppendLink2(std::u16string& out, int32_t id, std::u16string_view caption);
void AppendBold(std::u16string& out, std::u16string_view text);
// The glyph of a check box link.
char16_t CheckGlyph(bool checked);
// A check box link followed by its text.
void AppendCheckLine(std::u16string& out, int32_t id, bool checked, std::u16string_view text);
// A category header: the separator when text precedes it, the expand
// glyph's link, the bold name as a second-form link with ":" when
// expanded; an expanded category's content starts on the next line.
void AppendCategoryHeader(std::u16string& out, int index, std::u16string_view name, bool expanded);
// A number in the %g manner of the reports from hundredths ("2.54", "21").
std::u16string HundredthsText(int32_t hundredths);
std::u16string MarkupGlyph(int n);
std::u16string MarkupColored(COLORREF color, std::u16string_view text);
// The background code; at the start of a line it paints the whole row.
std::u16string MarkupRowBack(COLORREF color);
COLORREF PanelColor();
// Every channel of the panel colour at 97 %, or a fixed grey when dark.
COLORREF AlternateRowColor();
