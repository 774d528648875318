#pragma once
// "Zoom": the zoom of the document commands act on, applied at once and
// put back on Cancel.
#include <cstdint>
#include <functional>

#include "dialogs/DlgBase.h"

class TDoc;

// The zoom edit and the seven choices (200 %, 100 %, 75 %, page width, text
// width, whole pages, two pages) on a borderless panel of the form, laid
// out; the Zoom and Default Zoom dialogs share them.
TPanel* NewZoomChoices(TFormatDlgForm& form, TValEdit*& edit, TRadioButton* (&radios)[7]);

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
};

void ShowZoomDialog();
