#include "services/app/ZoomDialog.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/DialogWatch.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/ViewState.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/OptionsSubDialogs.h"


namespace {
// The radio buttons' percentages (kind 0), then the fits' kinds as negative numbers.
constexpr int32_t kPercents[3] = {200, 100, 75};
}

TPanel* NewZoomChoices(TFormatDlgForm& form, TValEdit*& edit, TRadioButton* (&radios)[7])
{
    auto* panel = form.NewPanel(&form);
    edit = form.NewNumber(panel, 0, MinZoom, MaxZoom, 0, u"%", 10);
    const char16_t* captions[7] = {u"&200%", u"&100%", u"&75%", u"&Page width", u"&Text width", u"&Whole pages",
                                   u"Tw&o pages"};
    for (int i = 0; i < 7; ++i)
        radios[i] = form.NewRadio(panel, captions[i]);
    TLayoutGrid inner(ScaleByUIFont(4));
    inner.Add(edit, 0, 0, 1, 1, ScaleByUIFont(80));
    for (int i = 0; i < 3; ++i)
        inner.Add(radios[i], 1 + i, 0);
    for (int i = 3; i < 7; ++i)
        inner.Add(radios[i], i - 3, 1);
    const SIZE rs = inner.SizeHint();
    panel->SetBounds(0, 0, rs.cx, rs.cy);
    inner.Apply(RECT{0, 0, rs.cx, rs.cy});
    return panel;
}

TZoomForm::TZoomForm(TComponent* AOwner, TDoc* doc) : TFormatDlgForm(AOwner, u"Zoom", 215100), Doc(doc)
{
    if (doc) {
        PercentAtOpen = doc->Zoom;
        KindAtOpen = doc->View ? int32_t(doc->View->ZoomMode) : zmFixed;
    }
    auto* radios = NewZoomChoices(*this, ZoomEdt, Radios);
    DefBtn = NewButton(this, u"&Default...");
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(radios, 0, 0, 1, 1, radios->Width(), radios->Height());
    PlaceContent(grid, {DefBtn});

    // The fits need pages: none in Draft, and no text width when wrapping to the window.
    const int32_t view = doc ? doc->ViewKind : vkPrintLayout;
    if (view != vkPrintLayout)
        for (int i : {3, 5, 6})
            Radios[i]->SetEnabled(false);
    if (view == vkDraftWrapped)
        Radios[4]->SetEnabled(false);

    ZoomEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    for (TRadioButton* r : Radios)
        r->OnClick = [this](TObject* s) { ControlChange(s); };
    DefBtn->OnClick = [this](TObject*) { DefBtnClick(); };
    FBuilt = true;
    RefreshControls();
    // The edit starts focused with its text selected, so typing replaces it.
    SetActiveControl(ZoomEdt);
    ZoomEdt->SelectAll();
}

void TZoomForm::RefreshControls(TObject* except)
{
    if (!Doc)
        return;
    Refreshing = true;
    const int32_t kind = Doc->View ? int32_t(Doc->View->ZoomMode) : zmFixed;
    if (except != ZoomEdt && ZoomEdt->ParseText(ZoomEdt->Text()) != Doc->Zoom)
        ZoomEdt->SetValue(std::clamp(Doc->Zoom, MinZoom, MaxZoom));
    for (int i = 0; i < 3; ++i)
        Radios[i]->SetChecked(kind == zmFixed && Doc->Zoom == kPercents[i]);
    for (int i = 3; i < 7; ++i)
        Radios[i]->SetChecked(kind == i - 2);
    Refreshing = false;
}

void TZoomForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored() || !Doc)
        return;
    int32_t percent = Doc->Zoom, kind = zmFixed;
    if (sender == ZoomEdt) {
        if (!ZoomEdt->IsValid())
            return;
        percent = ZoomEdt->ParseText(ZoomEdt->Text());
    } else {
        const int i = int(std::find(std::begin(Radios), std::end(Radios), sender) - std::begin(Radios));
        if (i >= 7 || !Radios[i]->Checked())
            return;
        if (i < 3)
            percent = kPercents[i];
        else
            kind = i - 2;
    }
    AppDialogHooks().ZoomTarget(percent, kind);
    RefreshControls(sender);
}

void TZoomForm::DefBtnClick()
{
    if (TViewOptions* v = LiveOptions().View)
        ShowDefaultZoomDialog(v->DefZoom);
}

void TZoomForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    OkWithValidValues({ZoomEdt});
}

void TZoomForm::Restore()
{
    if (Doc)
        AppDialogHooks().ZoomTarget(PercentAtOpen, KindAtOpen);
}

void ShowZoomDialog()
{
    TDoc* doc = AppDialogHooks().TargetDocument();
    if (!doc)
        return;
    TZoomForm f(nullptr, doc);
    if (ShowDialog(f) != mrOk)
        f.Restore();
}
