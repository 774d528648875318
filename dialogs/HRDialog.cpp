#include "dialogs/HRDialog.h"

#include <algorithm>

#include "document/Shapes.h"
#include "foundation/ColorPal.h"
#include "foundation/Constants.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"


namespace {

constexpr int32_t kMaxTwips = 31680;
constexpr int32_t kMinAbsoluteWidth = 316;
constexpr int32_t kDefaultHeight = 30;
const char* const kNoDialogMessage =
    "From now on Scrivora will not display dialogs when creating horizontal lines. The current default formatting "
    "will automatically be used to create horizontal lines.\r\rTo re-enable the dialog displayed to create "
    "horizontal lines, double-click any horizontal line in a document, then uncheck the relevant option in the "
    "\"Horizontal Line\" dialog.";
const char* const kDefaultQuestion = "Do you want the current horizontal line formatting to become default?";

TGeneralOptions* General() { return LiveOptions().General; }

int32_t Value(const TShapeProps& p, int32_t key, int32_t fallback)
{
    return p.HasValue(key) ? p.GetValue(key) : fallback;
}

}

THRForm::THRForm(TComponent* AOwner, TShapeProps& props, int32_t availableWidth)
    : TFormatDlgForm(AOwner, u"Horizontal Line", 0), Props(props), AvailableWidth(std::max(availableWidth, 1))
{
    const std::string_view unit = MeasurementUnitNames[size_t(std::clamp(MeasurementUnit, 0, 4))];
    WidthEdt = NewNumber(this, 0, 100, 10000, 2, u"%", 100);
    MeasureCmbBx = NewList(this, 0, {u"Percent", zrv::platform::Utf8ToUtf16(std::string(unit))});
    HeightEdt = NewNumber(this, 0, 10, 158400, 2, u" pt", 25);
    ColorCmbBx = new TColorPalComboBox(this);
    ColorCmbBx->SetParent(this);
    ColorCmbBx->SetSpecial(0, ColorAutomatic, u"Auto", clWindowText, false);
    TGroupBox* align = NewGroup(this, u"Alignment:");
    LeftRadBtn = NewRadio(align, u"&left");
    CenterRadBtn = NewRadio(align, u"&center");
    RightRadBtn = NewRadio(align, u"&right");
    NoDialogChkBx = NewCheck(this,
                             u"Do&n't display this dialog to create horizontal lines.\rAutomatically use the "
                             u"default formatting.",
                             0, false);
    DefBtn = NewButton(this, u"&Default...");
    DefBtn->OnClick = [this](TObject*) { DefBtnClick(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    const int w = ScaleByUIFont(100);
    AddLabelled(grid, u"&Width:", WidthEdt, 0, 0, 1, 1, w);
    AddLabelled(grid, u"&Measure in:", MeasureCmbBx, 0, 2, 1, 1, ScaleByUIFont(110));
    AddLabelled(grid, u"&Height:", HeightEdt, 1, 0, 1, 1, w);
    AddLabelled(grid, u"C&olor:", ColorCmbBx, 2, 0, 1, 1, w);
    {
        TLayoutGrid radios(ScaleByUIFont(6), ScaleByUIFont(8));
        radios.AddSpace(0, 0, 0, ScaleByUIFont(8));
        radios.Add(LeftRadBtn, 1, 0);
        radios.Add(CenterRadBtn, 1, 1);
        radios.Add(RightRadBtn, 1, 2);
        const SIZE s = FitGroup(align, radios);
        grid.Add(align, 3, 0, 1, 4, s.cx, s.cy);
    }
    grid.Add(NoDialogChkBx, 4, 0, 1, 4, 0, ScaleByUIFont(34));
    grid.SetColumnMinimumWidth(3, ScaleByUIFont(110));
    PlaceContent(grid, {DefBtn});

    auto change = [this](TObject* s) { ControlChange(s); };
    WidthEdt->OnValChange = change;
    HeightEdt->OnValChange = change;
    MeasureCmbBx->OnChange = change;
    ColorCmbBx->OnChange = change;
    for (TControl* c : std::initializer_list<TControl*>{LeftRadBtn, CenterRadBtn, RightRadBtn, NoDialogChkBx})
        c->OnClick = change;
    UpdateControls(nullptr);
    SetActiveControl(WidthEdt);
}

void THRForm::UpdateControls(TObject* sender)
{
    FUpdating = true;
    // The width is a percentage, else a length, else 100 %.
    const int32_t pct = Value(Props, spPctHR, 0);
    const int32_t width = Value(Props, spWidthHR, 0);
    bool percent = true;
    if (pct >= 10 && pct <= 1000) {
    } else if (width >= 1 && width <= kMaxTwips) {
        Props.SetValue(spPctHR, 0);
        percent = false;
    } else {
        Props.SetValue(spPctHR, 1000);
    }
    if (sender != MeasureCmbBx)
        MeasureCmbBx->SetItemIndex(percent ? 0 : 1);
    if (sender != WidthEdt) {
        if (percent) {
            WidthEdt->SetSepDigits(2);
            WidthEdt->SetTailString(u"%");
            WidthEdt->Min = 100;
            WidthEdt->Max = 10000;
            if (auto* u = dynamic_cast<TUpDownEdit*>(WidthEdt))
                u->Increment = 100;
            WidthEdt->SetValue(Props.GetValue(spPctHR) * 10);
        } else {
            WidthEdt->SetSepDigits(2);
            WidthEdt->UseUnitTail();
            WidthEdt->Min = TwipsToUnitHundredths(kMinAbsoluteWidth);
            WidthEdt->Max = TwipsToUnitHundredths(std::max(AvailableWidth, kMinAbsoluteWidth));
            if (auto* u = dynamic_cast<TUpDownEdit*>(WidthEdt))
                u->Increment = 10;
            WidthEdt->SetTwips(std::min(AvailableWidth, width));
        }
    }
    int32_t height = Value(Props, spHeightHR, kDefaultHeight);
    if (height < 2 || height > kMaxTwips)
        height = kDefaultHeight;
    if (sender != HeightEdt)
        HeightEdt->SetValue(height * 5);
    if (sender != ColorCmbBx)
        ColorCmbBx->SetColor32(Value(Props, spFillColor, 0x808080));
    const int32_t a = Value(Props, spAlignHR, 0);
    LeftRadBtn->SetChecked(a != 1 && a != 2);
    CenterRadBtn->SetChecked(a == 1);
    RightRadBtn->SetChecked(a == 2);
    if (sender != NoDialogChkBx)
        NoDialogChkBx->SetChecked(General() && (General()->Flags & goInsertLinesWithoutDialog));
    FUpdating = false;
}

void THRForm::ControlChange(TObject* sender)
{
    if (FUpdating)
        return;
    auto valid = [](TValEdit* e) { return !e->Text().empty() && e->IsValid(); };
    const bool percent = MeasureCmbBx->ItemIndex() == 0;
    if (sender == WidthEdt) {
        if (!valid(WidthEdt))
            return;
        if (percent)
            Props.SetValue(spPctHR, WidthEdt->ParseText(WidthEdt->Text()) / 10);
        else
            Props.SetValue(spWidthHR, WidthEdt->GetTwips());
    } else if (sender == MeasureCmbBx) {
        if (!percent) {
            Props.SetValue(spWidthHR, int32_t(int64_t(AvailableWidth) * Value(Props, spPctHR, 1000) / 1000));
            Props.SetValue(spPctHR, 0);
        } else {
            const int32_t w = std::min(Value(Props, spWidthHR, AvailableWidth), AvailableWidth);
            Props.SetValue(spPctHR, int32_t(int64_t(w) * 1000 / AvailableWidth));
        }
    } else if (sender == HeightEdt) {
        if (!valid(HeightEdt))
            return;
        Props.SetValue(spHeightHR, HeightEdt->ParseText(HeightEdt->Text()) / 5);
    } else if (sender == ColorCmbBx) {
        Props.SetValue(spFillColor, ColorCmbBx->Color32());
    } else if (sender == LeftRadBtn || sender == CenterRadBtn || sender == RightRadBtn) {
        if (!static_cast<TRadioButton*>(sender)->Checked())
            return;
        Props.SetValue(spAlignHR, sender == LeftRadBtn ? 0 : sender == CenterRadBtn ? 1 : 2);
    } else if (sender == NoDialogChkBx) {
        if (General()) {
            if (NoDialogChkBx->Checked())
                General()->Flags |= goInsertLinesWithoutDialog;
            else
                General()->Flags &= ~uint32_t(goInsertLinesWithoutDialog);
        }
        if (NoDialogChkBx->Checked())
            AskMessageBox(kNoDialogMessage, mkInformation, mbOK);
    }
    UpdateControls(sender);
}

bool THRForm::EditsValid() { return WidthEdt->Validate() && HeightEdt->Validate(); }

void THRForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && !EditsValid())
        ModalResult = mrNone;
}

void THRForm::DefBtnClick()
{
    if (!EditsValid())
        return;
    if (AskMessageBox(kDefaultQuestion, mkConfirmation, mbYes | mbNo) != mrYes)
        return;
    TShapeProps kept;
    for (int32_t key : {int32_t(spFillColor), int32_t(spPctHR), int32_t(spAlignHR), int32_t(spHeightHR),
                        int32_t(spWidthHR)})
        if (Props.HasValue(key))
            kept.SetValue(key, Props.GetValue(key));
    if (General())
        General()->HRProps = kept.GetRtfPropertyText();
}

bool ShowHorizontalLineDialog(TShapeProps& props, int32_t availableWidth)
{
    THRForm f(nullptr, props, availableWidth);
    return ShowDialog(f) == mrOk;
}
