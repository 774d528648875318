/*
 * Builds strings in the hyper box's control-code markup, by appending to a string of the caller's
 * or by returning small pieces to be joined. Both link forms go through one helper and differ in
 * the code that brackets them; check lines and category headers are put together from those links.
 * Captions are inserted as they come, so text from a document has to pass through MarkupSafe
 * first. No state is kept here: the row colours are read from the current GUI colours at the time
 * of the call.
 */
#include "shell/RevealMarkup.h"

#include "commands/ToolbarImages.h"
#include "foundation/GuiColors.h"
#include "foundation/HyperBox.h"
#include "platform/Format.h"

std::u16string MarkupSafe(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c < u' ')
            c = u' ';
    return out;
}

namespace {

std::u16string Digits(int64_t n)
{
    const std::string d = std::to_string(n);
    return std::u16string(d.begin(), d.end());
}

void AppendLinkWith(std::u16string& out, char16_t mark, int32_t id, std::u16string_view caption)
{
    const std::string digits = std::to_string(id);
    out += mark;
    out += hbIdStart;
    out.append(digits.begin(), digits.end());
    out += hbIdEnd;
    out.append(caption);
    out += mark;
}

} // namespace

void AppendLink(std::u16string& out, int32_t id, std::u16string_view caption)
{
    AppendLinkWith(out, hbLink, id, caption);
}

void AppendLink2(std::u16string& out, int32_t id, std::u16string_view caption)
{
    AppendLinkWith(out, hbInactiveLink, id, caption);
}

void AppendBold(std::u16string& out, std::u16string_view text)
{
    out += hbBold;
    out.append(text);
    out += hbBold;
}

char16_t CheckGlyph(bool checked) { return checked ? hbChecked : hbUnchecked; }

void AppendCheckLine(std::u16string& out, int32_t id, bool checked, std::u16string_view text)
{
    const char16_t glyph = CheckGlyph(checked);
    // The view refers to a local character, which is enough because the helper copies the caption
    // into out before it returns.
    AppendLink(out, id, std::u16string_view(&glyph, 1));
    out += u' ';
    out.append(text);
}

void AppendCategoryHeader(std::u16string& out, int index, std::u16string_view name, bool expanded)
{
    if (!out.empty()) {
        out += hbLineBreak;
        out += hbSeparator;
        out += hbLineBreak;
    }
    const char16_t glyph = expanded ? hbExpanded : hbCollapsed;
    // The glyph and the name carry the same id, so a click on either one reaches the same
    // category.
    AppendLink(out, index, std::u16string_view(&glyph, 1));
    out += hbBold;
    AppendLink2(out, index, name);
    if (expanded)
        out += u':';
    out += hbBold;
    if (expanded)
        out += hbLineBreak;
}

std::u16string HundredthsText(int32_t hundredths) { return Format(u"%g", {hundredths / 100.0}); }


std::u16string MarkupGlyph(int n) { return char16_t(hbGlyph) + Digits(n) + char16_t(hbGlyph); }

std::u16string MarkupColored(COLORREF color, std::u16string_view text)
{
    std::u16string s = char16_t(hbTextColor) + Digits(color) + char16_t(hbTextColor);
    s.append(text);
    // The closing pair has no number between its codes, unlike the opening one.
    s += char16_t(hbTextColor);
    s += char16_t(hbTextColor);
    return s;
}

std::u16string MarkupRowBack(COLORREF color) { return char16_t(hbBackColor) + Digits(color) + char16_t(hbBackColor); }

COLORREF PanelColor() { return ToolbarColors().BarColor; }

COLORREF AlternateRowColor()
{
    if (GuiColors().Dark)
        return 0x606060;
    const COLORREF c = PanelColor();
    // Integer division rounds down: a channel of 240 gives 23280 / 100 = 232, and 0 stays 0.
    return RGB(GetRValue(c) * 97 / 100, GetGValue(c) * 97 / 100, GetBValue(c) * 97 / 100);
}
