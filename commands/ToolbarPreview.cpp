// The preview pop-ups of the style, font and font-size boxes: each shows
// the item highlighted in the box's open list as it would look.
#include <algorithm>
#include <functional>

#include "commands/CommandBar.h"
#include "commands/CommandState.h"
#include "commands/HotKeys.h"
#include "commands/Command.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "document/Doc.h"
#include "document/Navigation.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "foundation/CharFormat.h"
#include "foundation/Colors.h"
#include "foundation/ComboBoxHint.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Units.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/Font.h"
#include "platform/SysMetrics.h"
#include "platform/Format.h"
#include "resources/CommandIds.h"

namespace {

// Pixels of a point size on the screen.
int PointsToPixels(int points) { return MulDiv(points, zrv::platform::ScreenDpi(), 72); }

// The negative height asks for a character height of that many pixels, not a cell height, so it
// matches a point size turned into pixels. The caller owns the font and must take it out of its DC
// before deleting it.
HFONT MakeFont(const std::u16string& face, int pixels, bool bold, bool italic, bool underline)
{
    return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       face.c_str());
}

// A measuring context while the hint only sizes itself.
class TMeasureDC {
public:
    // Borrows the given DC or, for null, makes a memory DC compatible with the screen. FOwn
    // records which, so the destructor deletes only a DC made here.
    explicit TMeasureDC(HDC dc) : FOwn(!dc), FDC(dc ? dc : CreateCompatibleDC(nullptr)) {}
    ~TMeasureDC()
    {
        if (FOwn)
            DeleteDC(FDC);
    }
    operator HDC() const { return FDC; }

private:
    bool FOwn;
    HDC FDC;
};

// Measures in the font now selected into dc, so callers select theirs first.
SIZE TextSize(HDC dc, const std::u16string& text)
{
    SIZE s{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &s);
    return s;
}

// A key of 0 stands for no hot key and leaves the text bare.
std::u16string WithHotKey(const std::u16string& text, uint32_t key)
{
    return key ? Format(u"%s (%s)", {text, HotKeyToText(key)}) : text;
}

// The selection's text within the caret's paragraph.
std::u16string SelectedTextInCaretParagraph(TDoc* doc)
{
    if (!doc || !HasSelection(*doc))
        return {};
    const TDocPos caret = doc->Caret, anchor = doc->SelAnchor;
    // Starts as an empty range at the caret, whose ends are then stretched. With the anchor at
    // paragraph 2, offset 5 and the caret at paragraph 4, offset 7, the result is offsets 0 to 7
    // of paragraph 4; with the two swapped it is offset 5 to the end of paragraph 2.
    TDocRange r{caret, caret};
    if (anchor.Par == caret.Par) {
        r.Start.Offset = std::min(anchor.Offset, caret.Offset);
        r.End.Offset = std::max(anchor.Offset, caret.Offset);
    } else if (anchor.Par < caret.Par) {
        r.Start.Offset = 0;
    } else {
        r.End.Offset = doc->GetParLength(caret.Par);
    }
    return GetRangeText(doc, r, ptControlsAsSpaces);
}

bool IsListedFont(const std::u16string& name)
{
    for (const TRegFont* f : FontRegistry)
        if (f && f->Installed && f->Name == name)
            return true;
    return false;
}

// The drawing rectangle, the ink centred vertically at left (or centred).
void DrawLine(HDC dc, const TComboBoxHint& hint, const std::u16string& text, COLORREF color, bool centre)
{
    RECT r{0, 0, hint.Width(), hint.Height()};
    // The left margin. The sizing code adds 20 to the text's width for this margin and an equal
    // one on the right.
    if (!centre)
        r.left = 10;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawTextW(dc, text.c_str(), int(text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (centre ? DT_CENTER : DT_LEFT));
}

// The box's item at index.
std::u16string ItemText(const TComboBoxHint& hint, int index)
{
    const auto& items = hint.Combo()->Items();
    // An index outside the list, such as -1 for no item, gives an empty string.
    return index >= 0 && index < int(items.size()) ? items[size_t(index)] : std::u16string();
}

// How a font box previews its fonts: the usual size and a factor on it,
// and a text of the box's own (empty: the selection's text or the name).
struct TFontPreviewLook {
    // A floor in points: a larger size from CommandFormats replaces it, and Factor multiplies the
    // outcome. With a cpSize of 48 half-points and a Factor of 2, max(16, 24) * 2 gives 48 points.
    int Points = 16;
    int Factor = 1;
    std::function<std::u16string(const std::u16string& font)> Sample;
};

// Works in two modes: a null target only sets the hint's size, a real DC gets the drawing. Both go
// through the same choice of text and font, so that the drawing fits the size set before.
void PaintFontPreview(TComboBoxHint& hint, HDC target, int index, const TFontPreviewLook& look)
{
    const std::u16string name = ItemText(hint, index);
    // A dialog's box lists installed fonts only; its other items, such as
    // "(current font)", name no font to show.
    if (look.Sample && !IsListedFont(name))
        return;
    const RECT mon = MainMonitorRect();
    TMeasureDC dc(target);
    std::u16string text;
    HFONT font = nullptr;
    COLORREF color = 0;
    if (!IsListedFont(name)) {
        text = Format(u"The \"%s\" font is unavailable on this system", {name});
        font = MakeFont(FontRegistry.InterfaceFace, PointsToPixels(14), false, false, false);
        color = MapColorToBackground(ToolbarColors().WarningColor, TComboBoxHint::Background());
    } else {
        const TCharFormat f = CommandFormats(cmSetFont).Char;
        int points = look.Points;
        if (f[cpSize] != PropUndefined)
            points = std::max(points, f[cpSize] / 2);
        points *= look.Factor;
        // The text is taken from the first source that has one: Sample, the selection, then the
        // font's name with its hot key.
        if (look.Sample)
            text = look.Sample(name);
        if (text.empty())
            text = SelectedTextInCaretParagraph(GetCommandTargetDoc());
        if (text.empty())
            text = WithHotKey(name, ParametricKey(0, name));
        // Bounds the shortening loop below, which measures the whole text again for each character
        // it drops.
        if (text.size() > 256)
            text.resize(256);
        font = MakeFont(name, PointsToPixels(points), PropSet(f[cpBold]), PropSet(f[cpItalic]), PropSet(f[cpUnderline]));
        // An undefined or automatic colour is drawn as 0, black.
        color = f[cpColor] == PropUndefined || COLORREF(f[cpColor]) == clAutomatic ? 0 : COLORREF(f[cpColor]);
    }
    HGDIOBJ old = SelectObject(dc, font);
    // Shortened to what fits between the hint's left and the monitor's edge.
    const int room = std::max(20, int(mon.right) - 20 - hint.Left());
    // The 20 pixels are the two side margins. With the monitor's right edge at 1920 and the hint's
    // left at 1500, room is 400 and the text may be 380 wide. If nothing fits, the loop stops at
    // an empty text and the ellipsis alone remains.
    if (TextSize(dc, text).cx + 20 > room) {
        while (!text.empty() && TextSize(dc, text + u"\u2026").cx + 20 > room)
            text.pop_back();
        text += u"\u2026";
    }
    const SIZE s = TextSize(dc, text);
    if (!target) {
        // The upper bound is raised to the hint's own height because std::clamp needs low <= high.
        // On a monitor 1080 high with a hint of 50, a text 30 high gives 50 and one 500 high gives
        // 360.
        const int height = std::clamp(int(s.cy) + 20, hint.Height(), std::max(hint.Height(), int(mon.bottom - mon.top) / 3));
        hint.SetHintSize(std::max(hint.Width(), int(s.cx) + 20), height);
    } else {
        DrawLine(dc, hint, text, color, false);
    }
    // GDI can't delete a font that is still selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(font);
}

void PaintFontSizePreview(TComboBoxHint& hint, HDC target, int index)
{
    const std::u16string points = ItemText(hint, index);
    int32_t half = 0;
    for (char16_t c : points)
        if (c >= u'0' && c <= u'9')
            half = half * 10 + (c - u'0');
    // Now in half-points, the unit the hot key's parameter uses: item "12" becomes 24, is looked
    // up as "24" and is drawn at 24 / 2 = 12 points.
    half *= 2;
    const TCharFormat f = CommandFormats(cmSetFontSize).Char;
    const TRegFont* face = f[cpFont] == PropUndefined ? nullptr : RegFontOfHandle(f[cpFont]);
    const std::u16string text = WithHotKey(points, ParametricKey(1, Format(u"%d", {half})));
    TMeasureDC dc(target);
    // Sizes above 72 points are drawn at 72, as the hint's height stays fixed here and only its
    // width grows.
    HFONT font = MakeFont(face ? face->Name : FontRegistry.InterfaceFace, PointsToPixels(std::min(72, half / 2)),
                          PropSet(f[cpBold]), PropSet(f[cpItalic]), false);
    HGDIOBJ old = SelectObject(dc, font);
    const SIZE s = TextSize(dc, text);
    if (!target)
        hint.SetHintSize(std::max(hint.Width(), int(s.cx) + 20), hint.Height());
    else
        DrawLine(dc, hint, text, 0, true);
    SelectObject(dc, old);
    DeleteObject(font);
}

void PaintStylePreview(TComboBoxHint& hint, HDC target, int index)
{
    TDoc* doc = GetCommandTargetDoc();
    const std::u16string name = ItemText(hint, index);
    TStyle* style = nullptr;
    if (doc && doc->StyleList)
        for (int s = 0; s < doc->StyleList->Count() && !style; ++s)
            if (doc->StyleList->Style(s)->Name == name)
                style = doc->StyleList->Style(s);
    // Without a document or a style of exactly this name the hint is neither resized nor drawn.
    if (!style)
        return;
    const COLORREF back = TComboBoxHint::Background();
    if (!target) {
        // The sample's line in the style's own font.
        const TCharFormat& f = style->CharFormat;
        const TRegFont* face = f[cpFont] == PropUndefined ? nullptr : RegFontOfHandle(f[cpFont]);
        // Half-points, with 12 points as the fallback. Dividing by 144, twice 72, turns them into
        // pixels: 24 * 96 / 144 = 16 at 96 dpi.
        const int32_t half = f[cpSize] == PropUndefined ? 24 : f[cpSize];
        TMeasureDC dc(nullptr);
        HFONT font = MakeFont(face ? face->Name : FontRegistry.InterfaceFace, MulDiv(half, zrv::platform::ScreenDpi(), 144), PropSet(f[cpBold]),
                              PropSet(f[cpItalic]), false);
        HGDIOBJ old = SelectObject(dc, font);
        const SIZE need = TextSize(dc, WithHotKey(name, uint32_t(style->HotKey)));
        SelectObject(dc, old);
        DeleteObject(font);
        hint.SetHintSize(std::max(hint.Width(), int(need.cx) + 20), std::max(hint.Height(), int(need.cy) + 20));
        return;
    }
    HBITMAP sample = ToolbarServices().RenderStyleSample(*doc, *style, hint.Width(), hint.Height(), back);
    // Without a bitmap the style's name is drawn in whatever font the target DC holds.
    if (!sample) {
        DrawLine(target, hint, name, 0, false);
        return;
    }
    zrv::platform::DrawBitmap(target, 0, 0, hint.Width(), hint.Height(), sample);
    // The rendered bitmap belongs to this function once it is returned.
    DeleteObject(sample);
}

} // namespace

// Kind 0 is asked with a font name, kind 1 with a size in half-points. Without a manager the
// result is 0, which WithHotKey takes as no key.
uint32_t ParametricKey(int kind, const std::u16string& value)
{
    THotKeyManager* m = GetHotKeyManager();
    int32_t line = 0;
    return m ? m->FindParametricEntry(kind, value, line) : 0;
}

void TToolbarManager::DrawComboPreview(TComboBoxHint& hint, HDC dc, int index)
{
    // Checked at each call, so hints attached earlier fall silent once previews are switched off.
    if (!GetActiveSettings().ShowPreviews)
        return;
    // The cast holds because AttachComboPreview, which installs this route, takes only a
    // TCommandBarComboBox. Boxes from AttachFontBoxPreview call PaintFontPreview directly instead.
    switch (static_cast<TCommandBarComboBox*>(hint.Combo())->Command) {
    case cmSetStyle: PaintStylePreview(hint, dc, index); break;
    case cmSetFont: PaintFontPreview(hint, dc, index, TFontPreviewLook{}); break;
    case cmSetFontSize: PaintFontSizePreview(hint, dc, index); break;
    default: break;
    }
}

void AttachComboPreview(TCommandBarComboBox* combo)
{
    TToolbarManager* m = GetToolbarManager();
    // With previews off no hint is made, so switching them on later doesn't reach this box until
    // it is attached again.
    if (!m || !m->GetActiveSettings().ShowPreviews)
        return;
    // The hook keeps the bare manager pointer, so the manager must outlive the hint.
    const TComboBoxHint::TPaintHook paint = [m](TComboBoxHint& hint, HDC dc, int index) { m->DrawComboPreview(hint, dc, index); };
    switch (combo->Command) {
    case cmSetStyle: new TComboBoxHint(combo, paint, 30, 200); break;
    case cmSetFont: new TComboBoxHint(combo, paint, 50, 230); break;
    case cmSetFontSize: {
        const TGeneralOptions* g = LiveOptions().General;
        // One row per listed font size, but no more than ButtonPixels. Missing options count as 0
        // rows, which the next line raises to 1.
        const int rows = std::min<int>(ToolbarMetrics().ButtonPixels, g ? int(g->FontSizes.size()) : 0);
        new TComboBoxHint(combo, paint, std::max(1, rows) * ScaleByUIFont(16) + 2, 120);
        break;
    }
    default: break;
    }
}

void AttachFontBoxPreview(TComboBox* box, int points, int factor,
                          std::function<std::u16string(const std::u16string& font)> sample)
{
    TToolbarManager* m = GetToolbarManager();
    if (!m || !m->GetActiveSettings().ShowPreviews)
        return;
    // The hook below holds its own copy of look, so Sample stays valid after this function
    // returns.
    TFontPreviewLook look{points, factor, std::move(sample)};
    new TComboBoxHint(
        box,
        [m, look](TComboBoxHint& hint, HDC dc, int index) {
            if (m->GetActiveSettings().ShowPreviews)
                PaintFontPreview(hint, dc, index, look);
        },
        50, 230);
}
