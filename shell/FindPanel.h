#pragma once
// The find and replace tool of the side panel: the scope of open documents,
// the find and replace boxes mirrored from the Find and Replace window with
// their symbol buttons, Format boxes and format bars, and the list of all
// matches, filled in slices between idle passes while the user types.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "services/find_clip/FindMatch.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDoc;
class THyperBox;
class TLabel;
class TMenuItem;
class TSpeedButton;
class TMoreLessButton;

// Link ids of the result list.
enum : int32_t {
    flDocument = 50, flMatch = 1000, flReplace = 10000, flCollapsedParts = 12000, flExpandCollapsed = 12001
};
// The replace link's glyph.
constexpr int GlyphReplace = 21;

class TFindPanel : public TCustomControl {
public:
    explicit TFindPanel(TComponent* owner);
    ~TFindPanel() override;

    TComboBox* ScopeBox = nullptr;
    TButton* OptionsBtn = nullptr;
    TLabel* FindLbl = nullptr;
    TComboBox* FindBox = nullptr;
    TButton* FindSymbolBtn = nullptr;
    TMoreLessButton* MoreLessBtn = nullptr;
    TCheckBox* FindFmtChk = nullptr;
    TLabel* ReplaceLbl = nullptr;
    TComboBox* ReplaceBox = nullptr;
    TButton* ReplaceSymbolBtn = nullptr;
    TCheckBox* ReplaceFmtChk = nullptr;
    TSpeedButton* FormatBtns[2][4] = {};
    TLabel* Summary = nullptr;
    THyperBox* Results = nullptr;
    TButton* SelectAllBtn = nullptr;
    TButton* ReplaceAllBtn = nullptr;

    // 0 the active document, 1 the documents selected in the document bar, 2 all.
    int Scope = 0;
    // The tick of the last change of a control, 0 when none is pending.
    uint32_t LastChange = 0;
    // Select the whole find text when it is next copied from the window.
    bool SelectText = false;
    // While the panel sets its own controls, their events are ignored.
    bool Ready = false;

    std::vector<TDoc*> GetScopeDocuments() const;
    void Arrange();
    // The side panel's builder: mirrors the window, offers the scopes and
    // shows the results.
    void Refresh();
    void LinkClicked(int32_t id, int32_t id2);
    // The pointer moved onto a link (0: off every link): a match or the
    // collapsed parts are shown for a moment in their document.
    void HoverLink(int32_t id, int32_t id2);
    void SelectAllResults();
    void ReplaceAllResults();
    void ShowOptionsMenu();
    // The dynamic items it put in the options menu (saved searches, batches).
    std::vector<TMenuItem*> MenuItems;
    // Every result list starts over (after a change of the search).
    void RestartResults();
    // The next refresh shows the results at once instead of at its next
    // timed rebuild: a finished search may not be followed by another.
    void ShowResultsSoon() { FLastBuild = 0; }
    // One idle step of FindPanelIdleStep, on the shown panel.
    void IdleStep();

protected:
    void Resize() override;
    // The labels draw transparently: a shorter caption must not leave the
    // longer one's tail behind.
    void Paint() override;

private:
    void BoxChanged(bool replace);
    void FormatBoxClicked(bool replace);
    void AfterButton();
    std::u16string BuildReport(bool& complete, int32_t& total, bool& anySelectable);
    // The results' top row belongs to the scope: one for the scopes of
    // several documents, one per document for the current document's.
    // The box keeps FTop; a switch stores it and takes the new scope's.
    bool SwitchReportTop();
    int FTop = 0, FMultiTop = 0;
    const TDoc* FTopOwner = nullptr;
    // The results' size at the last rebuild.
    int FBoxWidth = 0, FBoxHeight = 0;
    uint32_t FLastBuild = 0;
    // A search was running at the last rebuild, with this total shown.
    bool FSearching = false;
    std::u16string FRunningTotal;
    // The search the results were built for.
    struct TSearchKey {
        std::u16string Text;
        uint8_t Flags = 0;
        bool UseFormat = false;
        TFindFormat Format;
        bool operator==(const TSearchKey& o) const
        {
            return Text == o.Text && Flags == o.Flags && UseFormat == o.UseFormat && Format == o.Format;
        }
    };
    TSearchKey FLastSearch;
};

TFindPanel* GetFindPanel();
// The panel is the shown tool of a shown board.
bool FindPanelShown();
// One idle step: after a pause of a second the results start over; the
// first incomplete document of the scope is searched for 100 ms.
void FindPanelIdleStep();
// Fills the side panel's tool 8 and the find unit's slots the panel answers.
void InstallFindPanel();
