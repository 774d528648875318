#pragma once
// "Spotlight Settings": how the spotlight view mode looks (the current line
// or paragraph lit, the rest blurred or dimmed), with a live preview of a
// sample text painted through the view painting.
#include <cstdint>
#include <functional>
#include <memory>

#include "dialogs/DlgBase.h"
#include "foundation/Options.h"

class TBitmap;
class TDocPreviewer;
class TPaintBox;
class TTimer;

class TSpotlightForm : public TFormatDlgForm {
public:
    TSpotlightForm(TComponent* AOwner, int32_t bits, int32_t height);
    ~TSpotlightForm() override;
    int32_t Bits, Height;
    TRadioButton* LineRadio = nullptr;
    TRadioButton* ParRadio = nullptr;
    TCheckBox* BlurChkBx = nullptr;
    TCheckBox* DimChkBx = nullptr;
    TComboBox* DimCmbBx = nullptr;
    TCheckBox* CentreChkBx = nullptr;
    TCheckBox* HeightChkBx = nullptr;
    TValEdit* HeightEdt = nullptr;
    TCheckBox* CursorChkBx = nullptr;
    TPaintBox* Preview = nullptr;
    TTimer* CaretTimer = nullptr;
    bool CaretShown = true;
    // The first activation with the not-configured bit shows the message.
    void FormActivate();
    void ControlChange(TObject* sender);
    void RefreshControls();
    void CaretTick();
    void ButtonRowClick(TObject* sender) override;
    // The sample text of the preview.
    static std::u16string SampleText(bool caret);

private:
    void PaintPreview();
    void LoadPreview();
    bool FPreviewTried = false;
    std::unique_ptr<TDocPreviewer> FPreviewers[2];
    std::unique_ptr<TBitmap> FImage;
};

// True on OK with the bits and the height; the not-configured bit is
// cleared in the result and in the live settings either way.
bool ShowSpotlightSettings(int32_t& bits, int32_t& height);
// While the dialog is open (the windows lay the spotlight out for it).
bool SpotlightSettingsOpen();
// The default minimum height: 72 pixels at the screen's resolution.
int32_t DefaultSpotlightHeight();
