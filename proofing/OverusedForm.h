#pragma once
// The Overused Words window: a floating, stay-on-top window with three
// pages: repeated words and phrases, word frequencies, and overlong
// sentences. Made on first use and kept until the program ends; closing
// only hides it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BaseForms.h"
#include "foundation/ValEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "proofing/OverusedFrequencies.h"
#include "proofing/OverusedWords.h"

class TDoc;

class TOverusedWordsForm : public TFloatingNonModalForm {
public:
    explicit TOverusedWordsForm(TComponent* AOwner);
    ~TOverusedWordsForm() override;

    TPageControl* Pages = nullptr;
    TTabSheet* RepetitionsPage = nullptr;
    TTabSheet* FrequenciesPage = nullptr;
    TTabSheet* SentencesPage = nullptr;
    // Repetitions.
    TLabel* MinDistLbl = nullptr;
    TUpDownEdit* MinDistUpDnEdt = nullptr;
    TCheckBox* InflectChkBx = nullptr;
    TButton* InflectBtn = nullptr;
    TCheckBox* HomophoneChkBx = nullptr;
    TButton* HomophoneBtn = nullptr;
    TButton* IgnoredBtn = nullptr;
    TButton* IgnoreBtn = nullptr;
    TButton* PrevBtn = nullptr;
    TButton* NextBtn = nullptr;
    // Frequencies.
    TListBox* WordLstBx = nullptr;
    TPanel* AbortedPnl = nullptr;
    TLabel* AbortedLbl = nullptr;
    TButton* ResumeBtn = nullptr;
    TButton* FindWordBtn1 = nullptr; // "&Previous Occurence"
    TButton* FindWordBtn2 = nullptr; // "&Next Occurence"
    TButton* SelAllBtn = nullptr;
    TButton* UnwantedBtn = nullptr;
    TButton* AddUnwantedBtn = nullptr;
    TButton* RmvUnwantedBtn = nullptr;
    TSpeedButton* ToolBtns[6] = {};
    TPopupMenu* WordLstMenu = nullptr;
    // Overlong sentences.
    TLabel* SentSizeLbl = nullptr;
    TUpDownEdit* SentSizeEdt = nullptr;
    TButton* SentPrevBtn = nullptr;
    TButton* SentNextBtn = nullptr;
    TButton* CloseBtn = nullptr;

    // While the find-next and find-previous commands browse, nothing found is not reported.
    bool Browsing = false;

    void UpdateControls();
    void FindWordBtnClick(TObject* sender);
    void FindSentBtnClick(TObject* sender);
    void IgnoreBtnClick(TObject* sender);
    void WordlistBtnClick(TObject* sender);
    void RefreshFrequencies(bool resortOnly);
    void FindOccurrenceClick(TObject* sender);
    void SelAllBtnClick(TObject* sender);
    void UnwantedBtnClick(TObject* sender);
    void AddRmvUnwantedBtnClick(TObject* sender);
    void ToolBtnClick(int button);
    void SendToClipboardMenuItemClick(TObject* sender);
    void ResumeBtnClick(TObject* sender);
    // The frequency list the page shows.
    TFrequencyList& Frequencies() { return *FList; }

private:
    bool FReady = false;
    std::unique_ptr<TFrequencyList> FList;
    bool ValidEdit(TUpDownEdit* edit);
    void LayoutToolButtons();
    void DrawWordItem(int index, HDC dc, const RECT& rect, UINT state);
    void FillWordList();
};

// The window, or null before its first showing.
TOverusedWordsForm* OverusedWordsFormIfAny();
