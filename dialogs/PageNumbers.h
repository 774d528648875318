#pragma once
// "Insert Page Numbers" (where the page-number fields go: header or footer,
// alignment, the first page) and "Page Numbering Format" (a section's
// number format and whether its numbering continues or restarts).
#include <cstdint>
#include <functional>

#include "dialogs/DlgBase.h"
#include "editing/InsertOps.h"
#include "layout/PaintSample.h"

class TPageNumForm : public TFormatDlgForm {
public:
    TPageNumForm(TComponent* AOwner, const TPageNumberOptions& record);

    TPageNumberOptions Work;
    TComboBox* PositionCmbBx = nullptr;
    TComboBox* AlignmentCmbBx = nullptr;
    TCheckBox* FirstPageChkBx = nullptr;
    TGroupBox* PreviewPanel = nullptr;
    TPaintBox* PreviewImg = nullptr;
    TButton* FormatBtn = nullptr;

    void ControlChange(TObject* sender);
    // Runs command 15700 on the active document; a change to it renames
    // "Cancel" to "Close".
    void FmtBtnClick();
    // Two facing pages for "Inside" and "Outside".
    bool FacingPages() const { return Work.Alignment == 3 || Work.Alignment == 4; }

private:
    void PaintPreview();
};

// Runs "Insert Page Numbers" on the placement; true on OK with it written back.
bool ShowPageNumbersDialog(TPageNumberOptions& record);

class TPgnFmtForm : public TFormatDlgForm {
public:
    TPgnFmtForm(TComponent* AOwner, const TPageNumbering& record);

    TPageNumbering Work;
    TComboBox* FormatCmbBx = nullptr;
    TRadioButton* ContinueRBtn = nullptr;
    TRadioButton* StartAtRBtn = nullptr;
    TValEdit* StartEdt = nullptr;

    void BtnsClick(TObject* sender);
    void EdtValChanged();
    void RefreshControls();
    void ButtonRowClick(TObject* sender) override;
};

// Runs "Page Numbering Format"; true on OK, with the format and start
// written back when either changed.
bool ShowPageNumberFormatDialog(TPageNumbering& record);
