#pragma once
// The floating Find and Replace window: one instance for the program's run,
// stay-on-top and non-modal, with the "Find what" and "Replace with" boxes
// and their histories, the More/Less options, the format check boxes and the
// scope choice. Its state lives in FindWindowState() and the option bits, so
// the commands work the same without it.
#include <cstdint>
#include <string>

#include "foundation/BaseForms.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "services/find_clip/FindWindow.h"

class TDoc;

// The More/Less button of the window and of the find panel: its caption
// (if any) and two chevrons at the right, pointing down while more can be
// shown and up while it is.
class TMoreLessButton : public TSpeedButton {
public:
    explicit TMoreLessButton(TComponent* AOwner);
    bool PointsUp() const { return FUp; }
    void SetPointsUp(bool up);

protected:
    void Paint() override;

private:
    bool FUp = false;
};

class TFindReplaceForm : public TFloatingNonModalForm {
public:
    explicit TFindReplaceForm(TComponent* AOwner);

    TPageControl* PageControl;
    TPanel* InnerPnl;
    TLabel* FindLbl;
    TComboBox* FindCmbBx;
    TLabel* ReplaceLbl;
    TComboBox* ReplaceCmbBx;
    TCheckBox* FindFmtChkBx;
    TCheckBox* RplcFmtChkBx;
    TButton* FindNextBtn;
    TButton* SelectAllBtn;
    TButton* RplcBtn;
    TButton* RplcAllBtn;
    TMoreLessButton* MoreLessBtn;
    TButton* CloseBtn;
    TPanel* OptPanel;
    TCheckBox* WholeWordsChkBx;
    TCheckBox* MatchChkBx;
    TCheckBox* WildcardChkBx;
    TComboBox* DirectionCmbBx;
    TLabel* SearchScopeLbl;
    TLabel* SearchScopeLbl2;
    TRadioButton* SelRadBtn;
    TRadioButton* WholeDocRadBtn;
    TButton* FindSymbolBtn;
    TButton* ReplaceSymbolBtn;
    // The format bars under the boxes (search, replacement): font,
    // paragraph, style and language.
    TSpeedButton* FormatBtns[2][4];

    void PageControlChange(TObject* sender);
    void UpdateLayout(bool resize);
    // Copies the boxes into the window state (before a command).
    void TakeTexts();
    // Shows the scope text or the radio buttons for the active document.
    void RefreshScope();
    // The special-symbol menu of a box, built anew on every use, under
    // the box's symbol button or the given control (the find panel's).
    void ShowSymbolMenu(bool replace, TControl* under = nullptr);
    // Where the window stood when first shown (its normal position).
    POINT NormalCorner{};
    void RunButton(int kind);

private:
    bool FReady = false;
    void OptionChanged(TObject* sender);
    void BoxChanged(TComboBox* box);
};

// The commands of the format bars: search side, replacement side.
constexpr int32_t FormatBarCommands[2][4] = {{cmFindFontFormat, cmFindParaFormat, cmFindStyle, cmFindLanguage},
                                             {cmReplaceFontFormat, cmReplaceParaFormat, cmReplaceStyle, cmReplaceLanguage}};
// A format bar button's hint: what the pattern holds of its part, or that
// it holds nothing.
std::u16string FormatBarHint(int32_t command);

// Alt+letter in a non-modal window: the control whose caption carries that
// access key acts (a label focuses its control, a button or check box is
// clicked, a radio button chosen). True when one did.
bool HandleAccessKey(TWinControl* parent, WORD key);

TFindReplaceForm* GetFindReplaceForm();
// nullptr until the window was made.
TFindReplaceForm* ExistingFindReplaceForm();
void FreeFindReplaceForm();
// The window's current and normal top-left corners; false while it is hidden.
bool FindWindowCorners(POINT& current, POINT& normal);
