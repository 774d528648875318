#pragma once
// The "Customize Toolbars" dialog: modeless and on top of the main window
// while the user works on the real toolbars. It edits the active toolbar
// settings in place (style, bars on and off, button size, rows, brightness,
// the "More Options" menu) and offers the selected bar's missing commands in
// a catalogue bar; OK keeps the edits, Cancel puts back the settings, the
// style and the document bar as they were when it opened.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "commands/ToolbarSettings.h"
#include "foundation/BaseForms.h"
#include "foundation/ValEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

class TCommandBar;
class TResizeGrip;

// The bar selected in the open dialog's list and enabled; -1 for none or
// without the dialog.
int SelectedToolbar();

// 0 off, 1 on, 2 always on (the classic toolbar).
int IsBarEnabled(int bar);

class TCustomizeToolbarsForm : public TStdDlgForm {
public:
    explicit TCustomizeToolbarsForm(TComponent* AOwner);
    ~TCustomizeToolbarsForm() override;

    // The bar selected in the list and enabled (-1 none), and the bar the
    // user last clicked on the toolbars (-1 none).
    int SelectedBar = -1;
    int BarClicked = -1;
    // From opening until the dialog closes.
    bool Customizing = true;

    TRadioButton* BandBtn = nullptr;
    TRadioButton* ClassicBtn = nullptr;
    TCheckListBox* EnabledListBox = nullptr;
    TCheckBox* CustomizeContextChkBx = nullptr;
    TComboBox* BtnSizeCmbBx = nullptr;
    TLabel* RowLbl = nullptr;
    TUpDownEdit* RowEdt = nullptr;
    TTrackBar* BrightnessTrackBar = nullptr;
    TButton* MoreBtn = nullptr;
    TPopupMenu* MoreMenu = nullptr;
    TLabel* CatLbl = nullptr;
    TComboBox* CatCmbBx = nullptr;
    TLabel* CmdLbl = nullptr;
    TLabel* InfoLbl2 = nullptr;
    TLabel* InfoLbl3 = nullptr;
    TLabel* InfoLbl4 = nullptr;
    TLabel* InfoLbl5 = nullptr;
    TButton* DefBtn = nullptr;
    TCommandBar* Catalogue = nullptr;

    // Bar index of each list item, and of each category item.
    std::vector<int> ListBars;
    std::vector<int> CatBars;
    // The catalogue's command list.
    std::vector<int32_t> CatalogueCommands;

    bool Accepted = false;
    bool Ready = false;
    bool PendingResizeSetup = false;
    bool PendingRelayout = false;

    // While a button is dragged over a bar: the bar that shows the
    // insertion marker, and where.
    const TCommandBar* MarkerBar = nullptr;
    POINT MarkerAt{0, 0};
    // While the selected bar's rows are dragged: the bar, the grab's
    // distance above the grip, the line's place (bar coordinates) and the line.
    struct TRowResize {
        TCommandBar* Bar = nullptr;
        int GrabOffset = 0;
        int LineY = 0;
        std::unique_ptr<TForm> Line;
    } RowResize;

    void ControlChange(TObject* sender);
    void Refresh();
    // The idle step: a bar clicked on the toolbars, pending work.
    void Idle();
    // The list item of a bar, -1 when not listed.
    int ItemOfBar(int bar) const;
    void SelectBar(int bar);
    // Row resizing of the selected bar and the grips' results.
    void SetBarRows(int bar, int rows);
    void ResetBarRows(int bar);
    void SetBarWidth(int bar, int width);
    void ResetBarWidth(int bar);
    // The grips of the selected bar's combo boxes: a width of its own, or the default again.
    void SetComboWidth(int bar, int32_t command, int width);
    void ResetComboWidth(int bar, int32_t command);
    // The commands the catalogue offers for a bar (Refresh step 4).
    std::vector<int32_t> CatalogueFor(int bar) const;
    void ButtonRowClick(TObject* sender) override;
    // The width grips of the bars, live on the selected bar only, and of
    // the selected bar's combo boxes.
    void SetupGrips();
    void RemoveGrips();
    // Clears the customising flag, restores on Cancel, frees the form.
    void FormClose(TObject* sender, TCloseAction& action);

private:
    void Changed();
    void ComboChanged(int bar);
    void FillList();
    void FillCatalogue();
    TToolbarSettings FToolBands, FClassic;
    uint8_t FStyle = 0;
    uint8_t FDocBar[3] = {0, 0, 0};
    TWindowState FMainState = wsNormal;
    TTimer* FIdleTimer = nullptr;
    std::vector<std::unique_ptr<TResizeGrip>> FGrips;
};

// The open dialog, or null.
TCustomizeToolbarsForm* CustomizeToolbarsForm();
// Opens the dialog (commands 645 and 646), or brings it to the front.
void ShowCustomizeToolbars();

// Fills the customising slot, registers 645 and 646; part of InstallCommands().
void InstallCustomizeToolbars();
