#include "dialogs/TextConvDialog.h"

#include <algorithm>
#include <vector>

#include "foundation/Fonts.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"

TTextConvForm::TTextConvForm(const TTextConvParams& params)
    : TFormatDlgForm(nullptr, u"File Conversion", 0), Params(params)
{
    const bool saving = Params.Mode == 1;
    LstBx = new TListBox(this);
    LstBx->SetParent(this);
    MainLbl = NewLabel(this,
                       saving ? u"Choose the &encoding to save the document in:"
                              : u"Choose the &encoding of the text document:",
                       LstBx);
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < TextEncodingCount; ++i)
        names.push_back(zrv::platform::Utf8ToUtf16(TextEncodingName(i)));
    LstBx->SetItems(names);

    std::vector<std::u16string> ends;
    for (int32_t i = 0; i < 4; ++i)
        ends.push_back(zrv::platform::Utf8ToUtf16(LineEndName(i)));
    CRLFCmbBx = NewList(this, 0, ends);

    PreviewMemo = new TMemo(this);
    PreviewMemo->SetParent(this);
    PreviewMemo->SetReadOnly(true);
    PreviewMemo->WordWrap = false;
    PreviewMemo->ScrollBars = ssVertical;
    PreviewLbl = NewLabel(this, u"Pre&view:", PreviewMemo);
    if (TRegFont* face = RegFontOfHandle(Params.Font))
        PreviewMemo->Font()->SetName(face->Name);

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(MainLbl, 0, 0, 1, 2);
    grid.Add(LstBx, 1, 0, 3, 1, ScaleByUIFont(230), ScaleByUIFont(108), false);
    CRLFLbl = AddLabelledAbove(grid, u"&End lines with:", CRLFCmbBx, 1, 1, 1, 1, 0, 0, false);
    grid.AddStretch(3, 1);
    grid.Add(PreviewLbl, 4, 0, 1, 2);
    grid.Add(PreviewMemo, 5, 0, 1, 2, ScaleByUIFont(480), ScaleByUIFont(136));
    PlaceContent(grid);
    CRLFLbl->SetVisible(saving);
    CRLFCmbBx->SetVisible(saving);
    if (saving)
        CRLFCmbBx->SetItemIndex(std::clamp<int>(Params.LineEnds, 0, 3));

    // A document that never had an encoding takes the one new documents get.
    if (Params.Encoding < 0 || Params.Encoding >= TextEncodingCount)
        Params.Encoding = teUtf8Bom;
    LstBx->SetItemIndex(Params.Encoding);
    LstBx->OnChange = [this](TObject*) { ControlChange(); };
    LstBx->OnClick = [this](TObject*) { ControlChange(); };
    CRLFCmbBx->OnChange = [this](TObject*) { ControlChange(); };
    LstBx->OnDblClick = [this](TObject*) {
        ControlChange();
        ButtonRowClick(LstBx);
    };
    UpdatePreview();
    SetActiveControl(LstBx);
}

void TTextConvForm::ControlChange()
{
    if (Params.Mode == 1 && CRLFCmbBx->ItemIndex() >= 0)
        Params.LineEnds = uint8_t(CRLFCmbBx->ItemIndex());
    const int chosen = LstBx->ItemIndex();
    if (chosen >= 0 && chosen != Params.Encoding) {
        Params.Encoding = chosen;
        UpdatePreview();
    }
}

void TTextConvForm::UpdatePreview() { PreviewMemo->SetText(TextConversionPreview(Params)); }

bool RunTextConversionDialog(TTextConvParams& params)
{
    TTextConvForm form(params);
    if (form.ShowModal() != mrOk)
        return false;
    params = form.Params;
    return true;
}
