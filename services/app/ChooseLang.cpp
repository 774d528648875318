/*
 * Shows a modal list of languages and hands back the picked id. The constructor fills Items and
 * gives the list box the same names in the same order, so one row index serves both when ChosenId
 * reads the result and when DrawItem paints. Painting goes through DrawLanguageItem, which needs
 * just an id, a context and a rectangle. ChooseLanguageDialog runs the form and touches the
 * caller's id and the history only after an OK that counts.
 */
#include "services/app/ChooseLang.h"

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgBox.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Pen.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/AppDialogHooks.h"


TChooseLangForm::TChooseLangForm(TComponent* AOwner, int32_t langId, uint32_t flags, const std::u16string& caption,
                                 int helpTopic)
    : TFormatDlgForm(AOwner, caption, helpTopic), LangId(langId), Flags(flags)
{
    const TLangManager& m = GetLangManager();
    m.FillLanguageList(Items, flags & lcWithNone, langId);
    HistoryLength = m.History.size();
    LangLstBx = new TListBox(this);
    LangLstBx->SetParent(this);
    LangLstBx->ItemHeight = ScaleByUIFont(18);
    LangLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { DrawItem(i, dc, r, state); };
    std::vector<std::u16string> names;
    int selected = -1;
    for (size_t i = 0; i < Items.size(); ++i) {
        names.push_back(Items[i].Name);
        // The first match wins, so a language that stands both in the history and in the full list
        // is selected at its upper place. With no match the index stays -1 and no row is selected.
        if (selected < 0 && Items[i].Id == langId)
            selected = int(i);
    }
    LangLstBx->SetItems(names);
    LangLstBx->SetItemIndex(selected);
    LangLstBx->OnDblClick = [this](TObject* s) { ButtonRowClick(s); };
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(LangLstBx, 0, 0, 1, 1, ScaleByUIFont(320), ScaleByUIFont(199));
    PlaceContent(grid);
    SetActiveControl(LangLstBx);
}

int32_t TChooseLangForm::ChosenId() const
{
    // No selection gives index -1, which the first test catches before the cast to size_t could
    // turn it into a huge number.
    const int i = LangLstBx->ItemIndex();
    return i >= 0 && size_t(i) < Items.size() ? Items[size_t(i)].Id : UndefinedLanguage;
}

namespace {

// The spell-check glyph of the shared strip.
constexpr int SpellcheckGlyph = 13;

} // namespace

void DrawLanguageItem(int32_t language, HDC dc, const RECT& r, bool selected, bool separator)
{
    const COLORREF back = ColorToRGB(selected ? clHighlight : clWindow);
    const COLORREF text = ColorToRGB(selected ? clHighlightText : clWindowText);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &r, brush);
    // Asking may read a spell checker's settings, whose complaints wait.
    const bool quiet = MsgBoxes.Suppressed;
    MsgBoxes.Suppressed = true;
    const bool checkable = AppDialogHooks().HasSpellchecker(language);
    // Puts back the earlier value instead of false, so a caller that had already silenced the
    // message boxes keeps them silenced.
    MsgBoxes.Suppressed = quiet;
    int x = r.left + 3;
    if (checkable)
        if (TBitmap* glyph = GetSharedGlyph(SpellcheckGlyph, back)) {
            // Centres the glyph in the row: one 16 pixels high in a row of 18 starts 1 pixel below
            // the top.
            const int top = r.top + (r.bottom - r.top - glyph->Height()) / 2;
            TControlCanvas canvas(dc);
            canvas.Draw(x, top, glyph);
            x += glyph->Width() + 3;
            // The glyph is made for this background colour and belongs to the caller, so it is
            // freed after each drawing.
            delete glyph;
        }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    RECT t{x, r.top, r.right, r.bottom};
    const std::u16string name = GetLanguageName(language);
    DrawTextW(dc, name.c_str(), int(name.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (separator) {
        HBRUSH line = CreateSolidBrush(text);
        // The separator is one pixel high and lies inside the row: with r.bottom at 18 it fills
        // pixel row 14, and row 17 is then painted in the background colour.
        const RECT l{r.left, r.bottom - 4, r.right, r.bottom - 3};
        FillRect(dc, &l, line);
        DeleteObject(line);
        const RECT last{r.left, r.bottom - 1, r.right, r.bottom};
        FillRect(dc, &last, brush);
    }
    DeleteObject(brush);
}

void TChooseLangForm::DrawItem(int index, HDC dc, const RECT& r, UINT state)
{
    // Items outside the list, such as -1 for an empty box, get a plain background, as there is no
    // id to draw.
    if (index < 0 || size_t(index) >= Items.size()) {
        FillRectColor(dc, r, ColorToRGB(clWindow));
        return;
    }
    // With three history entries row 2 gets the line, since 2 + 1 == 3. An empty history gives no
    // line, because index + 1 is at least 1.
    DrawLanguageItem(Items[size_t(index)].Id, dc, r, state & ODS_SELECTED, size_t(index) + 1 == HistoryLength);
}

bool ChooseLanguageDialog(int32_t& langId, uint32_t flags, const std::u16string& caption, int helpTopic)
{
    TChooseLangForm f(nullptr, langId, flags, caption, helpTopic);
    if (ShowDialog(f) != mrOk)
        return false;
    const int32_t chosen = f.ChosenId();
    // OK on the language that was already set counts as a cancel unless the caller asked to hear
    // of it.
    if (chosen == langId && !(flags & lcOkEvenUnchanged))
        return false;
    langId = chosen;
    if (chosen != UndefinedLanguage)
        GetLangManager().AddToHistory(chosen);
    return true;
}
