#pragma once
// "Zoom": the zoom of the document commands act on, applied at once and
// put back on Cancel.
#include <cstdint>
#include <functional>

#include "dialogs/DlgBase.h"

class TDoc;

class TZoomForm : public TFormatDlgForm {
public:
    TZoomForm(TComponent* AOwner, TDoc* doc);
    TDoc* Doc;
    int32_t PercentAtOpen = 100, KindAtOpen = 0;
    TValEdit* ZoomEdt = nullptr;
    // 200 %, 100 %, 75 %, page width, text width, whole pages, two pages.
    TRadioButton* Radios[7] = {};
    TButton* DefBtn = nullptr;
    void RefreshControls(TObject* except = nullptr);
    void ControlChange(TObject* sender);
    void DefBtnClick();
    void ButtonRowClick(TObject* sender) override;
    // Cancel: the zoom of the opening comes back.
    void Restore();

private:
    bool FBuilt = false;
};

void ShowZoomDialog();
// Tests: called with the form before it runs.
extern std::function<void(TZoomForm*)> ZoomFormShown;
