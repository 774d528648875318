#pragma once
// The "Paragraph Format" dialog: the one editor of a paragraph format
// record, with mixed (undefined) values, the paragraph format clipboard,
// the default template, and the tab stops and borders dialogs on the same
// record.
#include <cstdint>
#include <functional>

#include "dialogs/RecordDlgForm.h"
#include "document/Formats.h"

// Flags of the paragraph dialog.
enum : uint8_t {
    pfUndefinedAllowed = 1, // grey check boxes, "&Clear", emptied edits undefined
    pfNoOutlineLevel = 2,   // the outline level is fixed by a heading style
};

class TParFormatForm : public TRecordDlgForm {
public:
    TParFormatForm(TComponent* AOwner, const TParFormat& record, uint8_t flags, int helpTopic);

    TParFormat Work{};
    uint8_t Flags = 0;
    // The line spacing edit counts lines (true) or points.
    bool LinesMode = true;

    TPageControl* PageControl = nullptr;
    TComboBox* AlignBx = nullptr;
    TComboBox* OutlineBx = nullptr;
    TValEdit* LIEdt = nullptr;
    TValEdit* RIEdt = nullptr;
    TComboBox* FIBx = nullptr;
    TValEdit* FIEdt = nullptr;
    TValEdit* SBEdt = nullptr;
    TValEdit* SAEdt = nullptr;
    TComboBox* LSpBx = nullptr;
    TValEdit* LSpEdt = nullptr;
    TCheckBox* ContextBx = nullptr;
    TCheckBox* KWNChkBx = nullptr;
    TCheckBox* IntactBx = nullptr;
    TCheckBox* BreakBx = nullptr;
    TCheckBox* WOBx = nullptr;
    TCheckBox* HyphBx = nullptr;
    TCheckBox* NumBx = nullptr;
    TButton* MoreBtn = nullptr;
    TPopupMenu* MoreMenu = nullptr;
    TMenuItem* TabMItem = nullptr;
    TMenuItem* BrdMItem = nullptr;

    int32_t Get(int attr) const { return GetParAttr(Work, attr); }
    void Set(int attr, int32_t value);
    void ControlChange(TObject* sender);
    void RefreshControls(TObject* except = nullptr) override;
    void ClearControl(TControl* c) override;
    void TabsClick();
    void BordersClick();
    void ButtonRowClick(TObject* sender) override;

private:
    bool ValidateRecord() override { return ValidateEdits(Flags & pfUndefinedAllowed); }
    void CopyRecord() override;
    bool PasteRecord() override;
    void MakeDefault() override;
    void SetLinesMode(bool lines);
    // Moves a hanging indent's left indent back to the displayed value.
    void NormaliseFirstLine();
};

// Runs the dialog; true after OK with the record written back.
bool ShowParFormatDialog(TParFormat& record, uint8_t flags, int helpTopic);
