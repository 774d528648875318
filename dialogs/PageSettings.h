#pragma once
// The "Page Settings" dialog: paper size and orientation, margins, header
// and footer distances, the layout switches of a page setup record (with
// undefined fields for mixed sections), its printable-area check, and the
// "Line Numbers" dialog on the same record.
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/RecordDlgForm.h"
#include "document/Sections.h"

class TDoc;

// The tabs of "Page Settings".
enum : int { ptPageFormat = 0, ptMargins = 1, ptLayout = 2 };

// Fills a section dialog's "Apply to" box with the parts the mask allows
// and selects the selection's default; `codes` receives the part of each
// item. A fixed part (not -1) is the only one offered and the box is
// disabled (the sections panel fixes "This section").
void FillApplyToBox(TComboBox* box, std::vector<int>& codes, TDoc* doc, uint32_t allowed, int fixedApplyTo);

// Which margins lie inside the printer's unprintable border: a defined
// margin below its minimum (mins: left, top, right, bottom in twips); the
// header and footer distances count only when headers or footers exist.
bool MarginsOutsidePrintableArea(const TPageSetup& p, const RECT& mins, bool headersOrFooters);
// Raises each such margin to its minimum; undefined ones stay undefined.
void RaiseMarginsToPrintableArea(TPageSetup& p, const RECT& mins, bool headersOrFooters);
// Whether a laid-out page of the document shows a header or a footer.
bool DocShowsHeadersOrFooters(TDoc* doc);

class TOrientationIcon;

class TPageFormatForm : public TRecordDlgForm {
public:
    // doc (may be null) offers the apply-to choices and tells whether the
    // distances to headers and footers are checked.
    TPageFormatForm(TComponent* AOwner, const TPageSetup& record, TDoc* doc, int fixedApplyTo = -1);

    TPageSetup Work{};
    TDoc* Doc = nullptr;
    bool HeadersOrFooters = false;
    // The apply-to codes of the box's entries.
    std::vector<int> ApplyToCodes;

    TPageControl* PageControl = nullptr;
    TTabSheet* FormatPage = nullptr;
    TTabSheet* MarginsPage = nullptr;
    TTabSheet* LayoutPage = nullptr;
    TComboBox* PaperCmbBx = nullptr;
    TValEdit* WidthEdt = nullptr;
    TValEdit* HeightEdt = nullptr;
    TRadioButton* PortraitRBtn = nullptr;
    TRadioButton* LandscapeRBtn = nullptr;
    TOrientationIcon* OrientImg = nullptr;
    TLabel* LeftLbl = nullptr;
    TLabel* RightLbl = nullptr;
    TValEdit* LeftEdt = nullptr;
    TValEdit* RightEdt = nullptr;
    TValEdit* TopEdt = nullptr;
    TValEdit* BottomEdt = nullptr;
    TValEdit* HeaderEdt = nullptr;
    TValEdit* FooterEdt = nullptr;
    TCheckBox* MirrorChkBx = nullptr;
    TCheckBox* OddEvenChkBx = nullptr;
    TCheckBox* FirstPageChkBx = nullptr;
    TCheckBox* SuppressEndnotesChkBx = nullptr;
    TButton* LineNumBtn = nullptr;
    TLabel* ApplyToLbl = nullptr;
    TComboBox* ApplyToCmbBx = nullptr;

    void ControlChange(TObject* sender);
    void RefreshControls(TObject* except = nullptr) override;
    void LineNumbersClick();
    // The apply-to code chosen.
    int ApplyTo() const;
    // Every number edit valid (empty only for an undefined field); the
    // first invalid one reports itself on its page.
    bool ValidateNumbers();
    // The printable-area check of OK: true when the dialog may close.
    bool CheckPrintableArea();
    void ButtonRowClick(TObject* sender) override;

    // Activates a tab; the apply-to row moves onto it.
    void ShowPage(int index);
    void PlaceApplyToRow();

private:
    void SetOrientation(uint8_t landscape);
    void ChoosePaper(int index);
    void PaintPreview() override;
    bool ValidateRecord() override { return ValidateNumbers(); }
    void CopyRecord() override;
    bool PasteRecord() override;
    void MakeDefault() override;
    bool FCustomShown = false;
};

// Runs "Page Settings" on a copy of the record; on OK the record, the
// apply-to code and the active tab are kept and true is returned.
// fixedApplyTo as FillApplyToBox takes it.
bool ShowPageSettingsDialog(TDoc* doc, TPageSetup& record, int& applyTo, int fixedApplyTo = -1);

class TLineNumForm : public TFormatDlgForm {
public:
    TLineNumForm(TComponent* AOwner, const TPageSetup& record);

    // The four line-numbering fields of the record.
    int32_t CountBy = 0;
    int32_t Distance = 0;
    int32_t Start = 1;
    uint8_t Restart = 0;

    TCheckBox* EnableChkBx = nullptr;
    TValEdit* StartEdt = nullptr;
    TValEdit* DistanceEdt = nullptr;
    TValEdit* CountByEdt = nullptr;
    TRadioButton* RestartPageRBtn = nullptr;
    TRadioButton* RestartSectionRBtn = nullptr;
    TRadioButton* ContinuousRBtn = nullptr;

    void ControlChange(TObject* sender);
    void RefreshControls(TObject* except = nullptr);
    void ButtonRowClick(TObject* sender) override;
};

// Runs "Line Numbers" on the record's line numbering; on OK writes the four
// fields back and returns true.
bool ShowLineNumbersDialog(TPageSetup& record);
