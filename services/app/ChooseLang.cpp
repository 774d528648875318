#include "services/app/ChooseLang.h"

#include <algorithm>

#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Pen.h"
#include "platform/vcl/VclGraphics.h"

std::function<void(TChooseLangForm*)> ChooseLangFormShown;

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
    const int i = LangLstBx->ItemIndex();
    return i >= 0 && size_t(i) < Items.size() ? Items[size_t(i)].Id : UndefinedLanguage;
}

void TChooseLangForm::DrawItem(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    HBRUSH bg = CreateSolidBrush(ColorToRGB(selected ? clHighlight : clWindow));
    FillRect(dc, &r, bg);
    DeleteObject(bg);
    if (index < 0 || size_t(index) >= Items.size())
        return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(selected ? clHighlightText : clWindowText));
    RECT t{r.left + ScaleByUIFont(4), r.top, r.right, r.bottom};
    const std::u16string& name = Items[size_t(index)].Name;
    DrawTextW(dc, name.c_str(), int(name.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // A line under the last entry of the history.
    if (size_t(index) + 1 == HistoryLength) {
        HBRUSH line = CreateSolidBrush(ColorToRGB(clGrayText));
        RECT l{r.left, r.bottom - 1, r.right, r.bottom};
        FillRect(dc, &l, line);
        DeleteObject(line);
    }
}

bool ChooseLanguageDialog(int32_t& langId, uint32_t flags, const std::u16string& caption, int helpTopic)
{
    TChooseLangForm f(nullptr, langId, flags, caption, helpTopic);
    if (ChooseLangFormShown)
        ChooseLangFormShown(&f);
    if (f.ShowModal() != mrOk)
        return false;
    const int32_t chosen = f.ChosenId();
    if (chosen == langId && !(flags & lcOkEvenUnchanged))
        return false;
    langId = chosen;
    if (chosen != UndefinedLanguage)
        GetLangManager().AddToHistory(chosen);
    return true;
}
