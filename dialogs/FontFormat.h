#pragma once
// The "Font Format" dialog: the one editor of a character format record,
// with mixed (undefined) values, the preview, the Font Format Clipboard and
// the choice to make the format the default.
#include <cstdint>
#include <string>

#include "dialogs/RecordDlgForm.h"
#include "document/Formats.h"
#include "foundation/ColorPal.h"

// Flags of the font dialog.
enum : uint8_t {
    ffUndefinedAllowed = 1, // grey check boxes, "&Clear", emptied edits undefined
    ffNoHighlight = 4,      // the highlight box is disabled (list levels)
    ffAnyHighlight = 8,     // the highlight box offers "(Any)" (find formats)
};


class TFontFormatForm : public TRecordDlgForm {
public:
    TFontFormatForm(TComponent* AOwner, const TCharFormat& record, uint8_t flags, int helpTopic);

    TCharFormat Work{};
    uint8_t Flags = 0;
    std::u16string FontName;
    // The caller's preview sample; empty: the selection's text.
    std::u16string Sample;

    TPageControl* PageControl = nullptr;
    TTabSheet* FontPage = nullptr;
    TTabSheet* SpacingPage = nullptr;
    TEdit* FontEdt = nullptr;
    TListBox* FontLstBx = nullptr;
    TValEdit* FontSizeEdt = nullptr;
    TListBox* FontSizeLstBx = nullptr;
    TCheckBox* BChkBx = nullptr;
    TCheckBox* IChkBx = nullptr;
    TCheckBox* StrikeChkBx = nullptr;
    TCheckBox* DblStrikeChkBx = nullptr;
    TCheckBox* SmallCapsChkBx = nullptr;
    TCheckBox* AllCapsChkBx = nullptr;
    TCheckBox* ShadChkBx = nullptr;
    TCheckBox* OutlChkBx = nullptr;
    TCheckBox* EmbossChkBx = nullptr;
    TCheckBox* EngraveChkBx = nullptr;
    TCheckBox* SupChkBx = nullptr;
    TCheckBox* SubChkBx = nullptr;
    TColorPalComboBox* ColorCmbBx = nullptr;
    TColorPalComboBox* HiliteCmbBx = nullptr;
    TComboBox* UStyleCmbBx = nullptr;
    TColorPalComboBox* UColorCmbBx = nullptr;
    TValEdit* CharScaleUpDnEdt = nullptr;
    TComboBox* IntervalTypeCmbBx = nullptr;
    TValEdit* IntervalValUpDnEdt = nullptr;
    TComboBox* LocatTypeCmbBx = nullptr;
    TValEdit* LocatValUpDnEdt = nullptr;
    TCheckBox* KernChkBx = nullptr;
    TValEdit* KernEdt = nullptr;

    // Writes the sender's value into the working record, then refreshes
    // every other control.
    void ControlChange(TObject* sender);
    void TabChange();
    void RefreshControls(TObject* except = nullptr) override;
    // The checks of OK, "Copy" and "&Default...": the font name, then the
    // number edits; an invalid dialog stays open.
    bool ValidateDialog();
    void ClearControl(TControl* c) override;
    void ButtonRowClick(TObject* sender) override;
    // The record returned by OK (language undefined).
    TCharFormat Result() const;

private:
    void BuildFontPage();
    void BuildSpacingPage();
    void DrawUnderlineItem(int index, HDC dc, const RECT& r, UINT state);
    void PaintPreview() override;
    bool ValidateRecord() override { return ValidateDialog(); }
    void CopyRecord() override;
    bool PasteRecord() override;
    void MakeDefault() override;
    void CheckBoxChange(TCheckBox* box);
};

// Runs the dialog on the record; true after OK with the record written back
// (language undefined), false after Cancel with the record as it was. The
// preview shows sample, or the selection's text when it is empty.
bool ShowFontFormatDialog(TCharFormat& record, uint8_t flags, int helpTopic, const std::u16string& sample = {});
