#pragma once
// The small dialogs the options open on fields of their working set: the
// font sizes offered in size boxes, which optional messages are asked, how
// plain text is saved, and the zoom new documents open with.
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/DlgBase.h"

struct TGeneralOptions;

// The 16 default sizes in half points (8 to 72 pt).
const std::vector<int32_t>& DefaultFontSizes();
// Half points as the list shows them: "10", "10.5".
std::u16string FontSizeText(int32_t halfPoints);

class TFontSizesForm : public TFormatDlgForm {
public:
    TFontSizesForm(TComponent* AOwner, const std::vector<int32_t>& sizes);
    std::vector<int32_t> Sizes;
    TListBox* LstBx = nullptr;
    TValEdit* SizeEdt = nullptr;
    TButton* AddBtn = nullptr;
    TButton* DelBtn = nullptr;
    TButton* RestoreBtn = nullptr;
    void AddBtnClick();
    void DelBtnClick();
    void RestoreBtnClick();
    void Reload(int select);
};
// Edits the list on OK; true then.
bool ShowFontSizesDialog(std::vector<int32_t>& sizes);

// The optional messages in the order the list shows them.
extern const uint8_t OptionalMessageOrder[48];
// The button indexes a message allows, without "Cancel".
std::vector<int> OptionalMessageAnswers(int id);
// The state byte after unchecking a message whose byte was old.
uint8_t UncheckedMessageState(int id, uint8_t old);

class TOptMsgForm : public TFormatDlgForm {
public:
    TOptMsgForm(TComponent* AOwner, const uint8_t states[48]);
    ~TOptMsgForm() override;
    uint8_t States[48] = {};
    TCheckListBox* ChkLstBx = nullptr;
    TLabel* AnswerLbl = nullptr;
    TComboBox* AnswerCmbBx = nullptr;
    // The ids of the answer box's entries.
    std::vector<int> AnswerIds;
    void ChkLstBxClick();
    void ChkLstBxClickCheck(int index);
    void AnswerCmbBxChange();
    // The list text of a message: line breaks as blanks, "%s" as "###", "%d" as "#".
    static std::u16string ListText(int id);
    // Items whose text the list's width cut; hovering one shows it whole.
    std::vector<bool> Cut;
    void CutItemTexts();
    void ChkLstBxMouseMove(int x, int y);

private:
    int FSavedTipFactor = 1;
    int FTipItem = -1;
};
bool ShowOptionalMessagesDialog(uint8_t states[48]);

class TPlainTextForm : public TFormatDlgForm {
public:
    TPlainTextForm(TComponent* AOwner, int32_t encoding, int32_t lineEnd);
    int32_t Encoding, LineEnd;
    TRadioButton* ShowRadio = nullptr;
    TRadioButton* AlwaysRadio = nullptr;
    TListBox* EncLstBx = nullptr;
    TComboBox* LineEndCmbBx = nullptr;
    void ControlChange();
    void ButtonRowClick(TObject* sender) override;
};
bool ShowPlainTextSettingsDialog(int32_t& encoding, int32_t& lineEnd);

class TDefZoomForm : public TFormatDlgForm {
public:
    TDefZoomForm(TComponent* AOwner, int32_t value);
    int32_t Value;
    TCheckBox* OnChkBx = nullptr;
    TValEdit* ZoomEdt = nullptr;
    // 200 %, 100 %, 75 %, page width, text width, whole pages, two pages.
    TRadioButton* Radios[7] = {};
    void ControlChange(TObject* sender);
    void RefreshControls(TObject* except = nullptr);
    void ButtonRowClick(TObject* sender) override;
};
bool ShowDefaultZoomDialog(int32_t& value);

