/*
 * Runs the modeless dialog that edits the live toolbar settings, so the docked bars show a change
 * while the dialog is still open. ControlChange writes the sender's value to the active settings,
 * Changed lays the bars out again, and Refresh reloads the dialog from the settings. Clicks and
 * drags on the bars themselves come in through handlers and resize grips; work that can't be done
 * inside them is noted in BarClicked, PendingResizeSetup and PendingRelayout and carried out by
 * the Idle timer. The constructor keeps copies of the settings, which FormClose puts back unless
 * the dialog was accepted.
 */
#include "commands/CustomizeToolbars.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/CommandHooks.h"
#include "commands/CommandTable.h"
#include "commands/FileBandHooks.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "commands/Toolbars.h"
#include "foundation/DialogWatch.h"
#include "foundation/MenuRes.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Layout.h"
#include "platform/vcl/ResizeGrip.h"
#include "foundation/Imaging.h"
#include "resources/CommandIds.h"

namespace {

// The dialog while it is open; the toolbar manager holds it.
TCustomizeToolbarsForm* OpenCustomizeForm()
{
    const TToolbarManager* m = GetToolbarManager();
    return m ? m->CustomizeForm : nullptr;
}

void ForgetCustomizeForm(const TCustomizeToolbarsForm* form)
{
    // The pointer is compared because a closed form is freed later: if a new dialog has opened by
    // then, the old one's destructor must not clear the new one's entry.
    if (TToolbarManager* m = GetToolbarManager(); m && m->CustomizeForm == form)
        m->CustomizeForm = nullptr;
}

// Needs an existing toolbar manager. ShowCustomizeToolbars tests for it before it makes the form,
// and IsBarEnabled tests for itself.
TToolbarSettings& ActiveSettings() { return GetToolbarManager()->GetActiveSettings(); }

TViewOptions& View() { return *LiveOptions().View; }

bool Vertical() { return ToolbarLayout() != 0; }

// The bars the list offers in the current style.
std::vector<int> ListedBars(const TToolbarSettings& s)
{
    std::vector<int> bars;
    if (ToolbarsClassic()) {
        bars = {barClassic, barDocument};
    } else {
        for (int b = 0; b <= barCustom3; ++b)
            bars.push_back(b);
        bars.push_back(barHelp);
        bars.push_back(barDocument);
    }
    // The document bar is last in both styles, so inserting before the last element keeps it there
    // and leaves the context bars in ascending order: classic, first context to last context,
    // document.
    if (s.CustomizeContextBars)
        for (int b = barFirstContext; b <= barLastContext; ++b)
            bars.insert(bars.end() - 1, b);
    return bars;
}

// The list a bar shows: its own, else its default (the classic default for
// the classic toolbar).
std::vector<int32_t> CurrentList(const TToolbarSettings& s, int bar)
{
    // Copied out of the span, so the result doesn't depend on the settings' own storage.
    const std::span<const int32_t> l = s.CommandsOf(bar);
    return std::vector<int32_t>(l.begin(), l.end());
}

void RevealBar(int bar)
{
    if (TCommandBarBand* band = GetCommandBarBand())
        band->BarToReveal = bar;
    RefreshMainUI();
}

// Clicks on the docked bars (and their pop-ups) select the bar here.
void HookBarClicks()
{
    TCommandBarBand* band = GetCommandBarBand();
    if (!band)
        return;
    // The handler stays on the bars after the dialog has gone, so it captures nothing and looks
    // the form up at each click. It only notes the bar; Idle does the selecting.
    auto clicked = [](TObject* s) {
        if (auto* bar = dynamic_cast<TCommandBar*>(s); bar && OpenCustomizeForm())
            OpenCustomizeForm()->BarClicked = bar->BarIndex;
    };
    for (TCommandBar* bar : band->Bars)
        if (bar) {
            bar->OnClick = clicked;
            if (TCommandBar* inner = bar->OverflowBar())
                inner->OnClick = clicked;
        }
}

} // namespace

// Returns 0 for off, 1 for on, and 2 for on and not to be switched off, which FillList shows as a
// ticked, disabled item. The document bar counts as on only when DocBar[0] is set and DocBar[1] is
// 0.
int IsBarEnabled(int bar)
{
    const TViewOptions& v = View();
    if (bar == barDocument)
        return v.DocBar[0] && v.DocBar[1] == 0 ? 1 : 0;
    if (bar == barClassic && ToolbarsClassic())
        return 2;
    return GetToolbarManager() && ActiveSettings().IsBarDisabled(bar) ? 0 : 1;
}

TCustomizeToolbarsForm* CustomizeToolbarsForm() { return OpenCustomizeForm(); }

// Gives -1 when no dialog is open, and also when the bar highlighted in the list is unticked.
int SelectedToolbar()
{
    const TCustomizeToolbarsForm* form = OpenCustomizeForm();
    return form ? form->SelectedBar : -1;
}

TCustomizeToolbarsForm::TCustomizeToolbarsForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    // 1.
    SetCaption(u"Customize Toolbars");
    SetHelpTopic(38000);
    FormStyle = fsStayOnTop;
    KeyPreview = true;
    // The main window is maximised while the dialog is open; FormClose puts the remembered state
    // back.
    if (TCustomForm* main = GetMainForm()) {
        FMainState = main->WindowState();
        main->SetWindowState(wsMaximized);
    }
    // 2.
    TToolbarManager* m = GetToolbarManager();
    // Both styles are copied, not just the active one, because the user can switch style in the
    // dialog and edit each in turn. The DocBar copy also serves ControlChange when the document
    // bar is unticked or the defaults are restored.
    FToolBands = m->ToolBandSettings;
    FClassic = m->ClassicSettings;
    FStyle = View().Toolbars[1];
    std::copy(std::begin(View().DocBar), std::end(View().DocBar), FDocBar);
    // Registered before the first Refresh and layout below, so that SelectedToolbar already finds
    // this form.
    m->CustomizeForm = this;
    auto change = [this](TObject* s) { ControlChange(s); };

    BandBtn = new TRadioButton(this);
    BandBtn->SetParent(this);
    BandBtn->SetCaption(u"Tool b&ands");
    BandBtn->Font()->SetStyle(fsBold);
    BandBtn->OnClick = change;
    ClassicBtn = new TRadioButton(this);
    ClassicBtn->SetParent(this);
    ClassicBtn->SetCaption(u"C&lassic toolbars");
    ClassicBtn->Font()->SetStyle(fsBold);
    ClassicBtn->OnClick = change;
    EnabledListBox = new TCheckListBox(this);
    EnabledListBox->SetParent(this);
    EnabledListBox->OnClickCheck = change;
    EnabledListBox->OnChange = change;
    CustomizeContextChkBx = new TCheckBox(this);
    CustomizeContextChkBx->SetParent(this);
    CustomizeContextChkBx->SetCaption(u"customize conte&xt toolbars");
    CustomizeContextChkBx->OnClick = change;
    BtnSizeCmbBx = new TComboBox(this);
    BtnSizeCmbBx->SetParent(this);
    BtnSizeCmbBx->Style = csDropDownList;
    BtnSizeCmbBx->SetItems({u"Small", u"Normal", u"Large"});
    BtnSizeCmbBx->OnChange = change;
    RowEdt = new TUpDownEdit(this);
    RowEdt->SetParent(this);
    RowEdt->Min = 1;
    RowEdt->Max = 5;
    RowEdt->Increment = 1;
    RowEdt->SetSepDigits(0);
    RowEdt->OnValChange = change;
    BrightnessTrackBar = new TTrackBar(this);
    BrightnessTrackBar->SetParent(this);
    BrightnessTrackBar->SetRange(0, 4);
    BrightnessTrackBar->OnChange = change;
    MoreBtn = new TButton(this);
    MoreBtn->SetParent(this);
    MoreBtn->SetCaption(u"More Options \u25BE");
    MoreBtn->OnClick = change;
    MoreMenu = new TPopupMenu(this);
    LoadMenuResource(MoreMenu, "TBAR2");
    for (int i = 0; i < MoreMenu->Items()->Count(); ++i) {
        TMenuItem* item = MoreMenu->Items()->Items(i);
        item->OnClick = change;
        // The tooltip items are alternatives, hence radio items. This range test and the
        // subtraction in ControlChange both count on their ids running on from cmBriefTooltips.
        item->RadioItem = item->Tag >= cmBriefTooltips && item->Tag <= cmDelayedAdvancedTooltips;
    }
    CatCmbBx = new TComboBox(this);
    CatCmbBx->SetParent(this);
    CatCmbBx->Style = csDropDownList;
    CatCmbBx->OnChange = change;
    // 3.
    std::vector<std::u16string> cats;
    // Custom bars have no category of their own and are left out, so an item's index and its bar
    // number can differ. CatBars, filled in step with the names, maps one to the other.
    for (int b = 0; b <= barHelp; ++b) {
        if (b >= barCustom1 && b <= barCustom3)
            continue;
        cats.push_back(CategoryNameOneLine(b));
        CatBars.push_back(b);
    }
    CatCmbBx->SetItems(cats);
    CatCmbBx->SetItemIndex(0);
    CmdLbl = NewLabel(this, u"Available commands:");
    InfoLbl2 = NewLabel(this, u"To resize the toolbar, grab && drag its red border.");
    InfoLbl3 = NewLabel(this, u"Use drag && drop to reorder icons on the toolbar.");
    InfoLbl4 = NewLabel(this, u"Drag icon off the toolbar to remove command from the toolbar.");
    InfoLbl5 = NewLabel(this, u"Use the list of available commands to grab and drag icons onto the toolbar.");
    DefBtn = new TButton(this);
    DefBtn->SetParent(this);
    DefBtn->SetCaption(u"Restore &Default");
    DefBtn->OnClick = change;

    Catalogue = new TCommandBar(this);
    Catalogue->SetParent(this);
    Catalogue->BorderSides = bdLeft | bdRight | bdTop | bdBottom;
    Catalogue->TooltipMode = ActiveSettings().TooltipMode;

    TLayoutGrid grid(ScaleByUIFont(6));
    TLayoutGrid* left = grid.AddGrid(0, 0);
    left->Add(BandBtn, 0, 0);
    left->Add(ClassicBtn, 1, 0);
    AddLabelledAbove(*left, u"&Enabled toolbars:", EnabledListBox, 2, 0, 1, 1, ScaleByUIFont(180), ScaleByUIFont(230));
    left->Add(CustomizeContextChkBx, 4, 0);
    AddLabelledAbove(*left, u"Button &size:", BtnSizeCmbBx, 5, 0);
    TLayoutGrid* rows = left->AddGrid(7, 0);
    RowLbl = AddLabelled(*rows, u"Command &rows:", RowEdt, 0, 0, 1, 1, ScaleByUIFont(50));
    AddLabelledAbove(*left, u"Icon &brightness:", BrightnessTrackBar, 8, 0);
    left->Add(MoreBtn, 10, 0);
    left->AddStretch(11, 0);
    TLayoutGrid* right = grid.AddGrid(0, 1);
    CatLbl = AddLabelledAbove(*right, u"Command &category:", CatCmbBx, 0, 0);
    right->Add(CmdLbl, 2, 0);
    right->Add(Catalogue, 3, 0, 1, 1, ScaleByUIFont(402), ScaleByUIFont(223));
    right->Add(InfoLbl2, 4, 0);
    right->Add(InfoLbl3, 5, 0);
    right->Add(InfoLbl4, 6, 0);
    right->Add(InfoLbl5, 7, 0);
    right->AddStretch(8, 0);
    const int margin = ScaleByUIFont(8);
    const SIZE size = grid.SizeHint();
    const int rowHeight = FButtons->ButtonHeight;
    SetClientSize(size.cx + 2 * margin, size.cy + 2 * margin + rowHeight + FButtons->BottomMargin);
    grid.Apply(RECT{margin, margin, margin + size.cx, margin + size.cy});
    // Placed by hand beside the dialog's buttons, below the grid; the client height above includes
    // this row and its bottom margin.
    DefBtn->SetBounds(margin, ClientHeight() - FButtons->BottomMargin - rowHeight, ScaleByUIFont(120), rowHeight);
    FButtons->CreateButtons();
    RowEdt->Loaded();

    // 4. Centred on the screen, its bottom 50 pixels above the work area's.
    Refresh();
    const RECT work = Screen->WorkAreaRect();
    // With a work area of 1920 by 1040 at 0,0, a dialog of 800 by 600 lands at 560,390. One 1000
    // high would start at -10, so max holds its top at the work area's and keeps the caption in
    // reach.
    SetBounds(work.left + (work.right - work.left - Width()) / 2, std::max<int>(work.top, work.bottom - 50 - Height()),
              Width(), Height());
    ApplyToolbarLayout();
    FIdleTimer = new TTimer(this);
    FIdleTimer->SetInterval(50);
    FIdleTimer->SetOnTimer([this](TObject*) { Idle(); });
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    // Set last, because ControlChange ignores its sender until this is true.
    Ready = true;
}

TCustomizeToolbarsForm::~TCustomizeToolbarsForm()
{
    // FormClose does both of these as well; they are repeated for a form destroyed without being
    // closed, and doing them twice changes nothing.
    RemoveGrips();
    ForgetCustomizeForm(this);
}

// ListBars runs parallel to the items of EnabledListBox, so a position in one is an index into the
// other. Gives -1 for a bar the list doesn't offer.
int TCustomizeToolbarsForm::ItemOfBar(int bar) const
{
    auto it = std::find(ListBars.begin(), ListBars.end(), bar);
    return it == ListBars.end() ? -1 : int(it - ListBars.begin());
}

void TCustomizeToolbarsForm::SelectBar(int bar)
{
    const int i = ItemOfBar(bar);
    if (i < 0)
        return;
    EnabledListBox->SetItemIndex(i);
    // Passing the list box as the sender makes a bar picked on screen take the same path as one
    // picked in the list, including its reveal and the Refresh.
    ControlChange(EnabledListBox);
}

void TCustomizeToolbarsForm::FillList()
{
    const TToolbarSettings& s = ActiveSettings();
    const std::vector<int> bars = ListedBars(s);
    std::vector<std::u16string> names;
    std::vector<int> states;
    for (int b : bars) {
        names.push_back(b == barClassic && ToolbarsClassic() ? std::u16string(u"Classic toolbars") : BarListName(b));
        states.push_back(IsBarEnabled(b));
    }
    // What the list shows now, in the 0, 1, 2 code of IsBarEnabled: ticked gives 1, and disabled
    // adds 1. The old ListBars must be used here, since the items still belong to it.
    std::vector<int> shown;
    for (size_t i = 0; i < ListBars.size(); ++i)
        shown.push_back(EnabledListBox->GetChecked(int(i)) + (EnabledListBox->ItemDisabled(int(i)) ? 1 : 0));
    if (bars == ListBars && states == shown && EnabledListBox->Items() == names)
        return;
    // Rebuilt only when something differs; the selection stays on its bar.
    const int selectedBar = EnabledListBox->ItemIndex() >= 0 && size_t(EnabledListBox->ItemIndex()) < ListBars.size()
                                ? ListBars[size_t(EnabledListBox->ItemIndex())]
                                : -1;
    ListBars = bars;
    EnabledListBox->SetItems(names);
    for (size_t i = 0; i < bars.size(); ++i) {
        EnabledListBox->SetChecked(int(i), states[i] ? 1 : 0);
        EnabledListBox->SetItemDisabled(int(i), states[i] == 2);
    }
    // The selected bar can drop out of the list, as a context bar does when their customising is
    // turned off. The first bar that is on then takes over, or none (-1) if all are off.
    int select = ItemOfBar(selectedBar);
    if (select < 0)
        for (size_t i = 0; i < bars.size(); ++i)
            if (states[i]) {
                select = int(i);
                break;
            }
    EnabledListBox->SetItemIndex(select);
}

std::vector<int32_t> TCustomizeToolbarsForm::CatalogueFor(int bar) const
{
    // Bars and command categories share their numbers, so a bar offers its own category. A custom
    // bar takes the one chosen in the combo box, or category 0 if none is chosen.
    int category = bar;
    if (bar >= barCustom1 && bar <= barCustom3) {
        const int i = CatCmbBx->ItemIndex();
        category = i >= 0 && size_t(i) < CatBars.size() ? CatBars[size_t(i)] : 0;
    }
    std::vector<int32_t> out;
    if (category < 0 || category >= CommandCategoryCount)
        return out;
    const std::vector<int32_t> onBar = CurrentList(ActiveSettings(), bar);
    for (int32_t id : CommandCategories[category].Commands) {
        // A command already on the bar is not offered again. The separator and row break added
        // below skip this test, so they can be used more than once.
        if (std::find(onBar.begin(), onBar.end(), id) != onBar.end())
            continue;
        // Commands with neither an image nor a toolbar combo box are left out.
        if (GetCommandImageIndex(id) > 0 || IsToolbarComboCommand(id))
            out.push_back(id);
    }
    out.push_back(cmToolbarSeparator);
    out.push_back(cmToolbarRowBreak);
    return out;
}

void TCustomizeToolbarsForm::FillCatalogue()
{
    const bool show = SelectedBar >= 0 && SelectedBar != barDocument;
    Catalogue->SetVisible(show);
    CmdLbl->SetVisible(show);
    for (TLabel* l : {InfoLbl3, InfoLbl4, InfoLbl5})
        l->SetVisible(show);
    const bool custom = show && SelectedBar >= barCustom1 && SelectedBar <= barCustom3;
    CatLbl->SetVisible(custom);
    CatCmbBx->SetVisible(custom);
    if (!show) {
        // Forgotten so that the comparison below sees a difference when the catalogue is next
        // shown with commands.
        CatalogueCommands.clear();
        return;
    }
    const std::vector<int32_t> list = CatalogueFor(SelectedBar);
    // Refresh runs after many kinds of change, so the buttons are rebuilt only for a new list. The
    // control count makes sure that a catalogue without buttons is filled.
    if (list == CatalogueCommands && Catalogue->ControlCount() > 0)
        return;
    CatalogueCommands = list;
    // An item index of -1 counts as 0 here, which gives the first category.
    const int category = custom ? CatBars[size_t(std::max(0, CatCmbBx->ItemIndex()))] : SelectedBar;
    Catalogue->TooltipMode = category == barHelp ? uint8_t(ttBrief) : uint8_t(ttAdvanced);
    Catalogue->FillButtons(CatalogueCommands, 0, fbNoResize | fbCatalogue, category, UnlimitedRows, Catalogue->Width());
}

void TCustomizeToolbarsForm::Refresh()
{
    // Filling the controls can fire their change handlers, which must not write back to the
    // settings. The old value is restored rather than true, because the constructor calls this
    // before the form is ready.
    const bool wasReady = Ready;
    Ready = false;
    TToolbarSettings& s = ActiveSettings();
    // 1.
    BandBtn->SetChecked(!ToolbarsClassic());
    ClassicBtn->SetChecked(ToolbarsClassic());
    // 2.
    FillList();
    // 3.
    const int item = EnabledListBox->ItemIndex();
    SelectedBar = item >= 0 && size_t(item) < ListBars.size() && EnabledListBox->GetChecked(item)
                      ? ListBars[size_t(item)]
                      : -1;
    // The resizing hint is dropped for the help bar unless the layout is vertical.
    InfoLbl2->SetVisible(SelectedBar >= 0 && !(SelectedBar == barHelp && !Vertical()));
    // 4.
    FillCatalogue();
    // 5.
    SetupGrips();
    // 6.
    CustomizeContextChkBx->SetChecked(s.CustomizeContextBars);
    // The box has items 0 to 2, so a larger stored size shows as the last one.
    BtnSizeCmbBx->SetItemIndex(std::min<int>(s.ButtonSize, 2));
    RowEdt->SetValue(s.CommandRows);
    RowEdt->SetEnabled(!Vertical());
    RowLbl->SetEnabled(!Vertical());
    BrightnessTrackBar->SetPosition(s.IconBrightness);
    for (int i = 0; i < MoreMenu->Items()->Count(); ++i) {
        TMenuItem* it = MoreMenu->Items()->Items(i);
        // Items without a command id are skipped. Ticks come from the command's state, not from
        // the last click, so they also follow a cancelled or restored setting.
        if (it->Tag)
            it->Checked = GetCommandState(int32_t(it->Tag)) == csChecked;
    }
    DefBtn->SetEnabled(s.Modified);
    Ready = wasReady;
}

void TCustomizeToolbarsForm::Changed()
{
    DefBtn->SetEnabled(ActiveSettings().Modified);
    ApplyToolbarLayout();
}

void TCustomizeToolbarsForm::ControlChange(TObject* sender)
{
    if (!Ready)
        return;
    TToolbarSettings& s = ActiveSettings();
    bool listChanged = false;
    if (sender == BandBtn || sender == ClassicBtn) {
        const uint8_t style = sender == ClassicBtn ? tsClassic : tsToolBands;
        // Acts only for the button that is now checked and only if the style really changes, so a
        // click on the current style does nothing.
        if (View().Toolbars[1] != style && (sender == ClassicBtn ? ClassicBtn : BandBtn)->Checked()) {
            View().Toolbars[1] = style;
            listChanged = true;
        }
    } else if (sender == EnabledListBox) {
        // One handler serves both ticking and moving the selection, so all items are compared with
        // the settings and those that agree are left as they are.
        for (size_t i = 0; i < ListBars.size(); ++i) {
            const int bar = ListBars[i];
            const bool checked = EnabledListBox->GetChecked(int(i)) != 0;
            if (bar == barDocument) {
                const bool was = IsBarEnabled(bar) != 0;
                if (checked && !was) {
                    View().DocBar[0] = 1;
                    View().DocBar[1] = 0;
                } else if (!checked && was) {
                    // Unticking returns to the state at opening if the bar was off through
                    // DocBar[1]. Opened with {1, 2}, ticking gives {1, 0} and unticking {1, 2}
                    // again; opened with {1, 0}, unticking gives {0, 0}.
                    if (FDocBar[1] != 0) {
                        View().DocBar[0] = FDocBar[0];
                        View().DocBar[1] = FDocBar[1];
                    } else {
                        View().DocBar[0] = 0;
                    }
                }
                continue;
            }
            // Must be read before the erase, which takes the bar out of DisabledBars. Erasing
            // first and adding back if needed keeps at most one entry for a bar.
            const bool wasDisabled = s.IsBarDisabled(bar);
            std::erase(s.DisabledBars, bar);
            // In the classic style the classic toolbar counts as kept whatever its tick says.
            const bool keep = checked || (bar == barClassic && ToolbarsClassic());
            if (!keep)
                s.DisabledBars.push_back(bar);
            // True only when the state flips: a disabled bar now ticked compares true with false
            // and marks the settings, while one left unticked compares true with true.
            if (wasDisabled != !keep)
                s.Modified = true;
        }
        listChanged = true;
        const int item = EnabledListBox->ItemIndex();
        if (item >= 0 && size_t(item) < ListBars.size())
            RevealBar(ListBars[size_t(item)]);
    } else if (sender == CustomizeContextChkBx) {
        s.CustomizeContextBars = CustomizeContextChkBx->Checked();
        s.Modified = true;
        listChanged = true;
    } else if (sender == BtnSizeCmbBx) {
        if (BtnSizeCmbBx->ItemIndex() >= 0)
            s.ButtonSize = uint8_t(BtnSizeCmbBx->ItemIndex());
        s.Modified = true;
    } else if (sender == RowEdt) {
        // While the typed text is invalid the stored row count stays as it was; ButtonRowClick
        // validates the field again before it accepts.
        if (RowEdt->IsValid()) {
            RowEdt->ReadValue();
            s.CommandRows = uint8_t(RowEdt->Value());
            s.Modified = true;
        }
    } else if (sender == BrightnessTrackBar) {
        s.IconBrightness = uint8_t(BrightnessTrackBar->Position());
        s.Modified = true;
        // Refresh is not run for this change, so the catalogue is told here to repaint its icons.
        Catalogue->Invalidate();
    } else if (sender == CatCmbBx) {
        // Changes no setting; the flag only gets Refresh to fill the catalogue from the new
        // category.
        listChanged = true;
    } else if (sender == MoreBtn) {
        // Opening the menu changes nothing yet, hence the early return. The chosen item comes back
        // through this method as the sender.
        const POINT at = MoreBtn->ClientToScreen(POINT{-1, MoreBtn->Height()});
        MoreMenu->Popup(at.x, at.y);
        return;
    } else if (auto* item = dynamic_cast<TMenuItem*>(sender)) {
        switch (item->Tag) {
        case cmCompactButtonSpacing: {
            // Switched before the widths are measured. A stored vertical width is then raised to
            // the widest minimum of the enabled bars: 90 becomes 104 if a bar needs 104, and 120
            // stays. A stored 0 means no width was set and is left alone.
            s.CompactSpacing = !s.CompactSpacing;
            if (s.VerticalBandWidth) {
                int32_t widest = 0;
                for (int b = 0; b < ToolbarBarCount; ++b)
                    if (!s.IsBarDisabled(b))
                        widest = std::max(widest, s.GetBarMinWidth(b));
                s.VerticalBandWidth = std::max(s.VerticalBandWidth, widest);
            }
            break;
        }
        case cmToolbarNames: s.ShowBarNames = !s.ShowBarNames; break;
        case cmBriefTooltips: case cmAdvancedTooltips: case cmDelayedAdvancedTooltips:
            s.TooltipMode = uint8_t(item->Tag - cmBriefTooltips);
            break;
        case cmShowPreviewsAlias: case cmShowPreviews: s.ShowPreviews = !s.ShowPreviews; break;
        default: return;
        }
        s.Modified = true;
    } else if (sender == DefBtn) {
        if (ShowMessageBox("Do you want to restore the original toolbar settings of Scrivora?", mkConfirmation,
                           mbYes | mbNo) != mrYes)
            return;
        // Resets the active style's settings only, and the document bar goes back to its state at
        // opening. The constructor's copies are untouched, so cancelling still undoes the reset.
        s.SetDefaults();
        View().DocBar[0] = FDocBar[0];
        View().DocBar[1] = FDocBar[1];
        listChanged = true;
    }
    Changed();
    if (listChanged)
        Refresh();
    else
        DefBtn->SetEnabled(ActiveSettings().Modified);
}

void TCustomizeToolbarsForm::SetBarRows(int bar, int rows)
{
    if (bar < 0 || bar >= ToolbarBarCount)
        return;
    // 0 is kept for "no row count of its own", which is what ResetBarRows stores, so a set count
    // is at least 1.
    ActiveSettings().BarRows[size_t(bar)] = std::max(1, rows);
    ActiveSettings().Modified = true;
    Changed();
    // Changed has already laid the bars out; the idle step does so once more and then refreshes
    // the dialog and its grips.
    PendingRelayout = true;
}

void TCustomizeToolbarsForm::ResetBarRows(int bar)
{
    if (bar < 0 || bar >= ToolbarBarCount || !ActiveSettings().BarRows[size_t(bar)])
        return;
    ActiveSettings().BarRows[size_t(bar)] = 0;
    ActiveSettings().Modified = true;
    Changed();
    PendingRelayout = true;
}

void TCustomizeToolbarsForm::SetBarWidth(int bar, int width)
{
    TToolbarSettings& s = ActiveSettings();
    // In the vertical layout the bars share one width and the bar number plays no part. Otherwise
    // a width equal to the default is stored as 0: with a default of 240, dragging to 240 stores 0
    // and to 260 stores 260.
    if (Vertical())
        s.VerticalBandWidth = width;
    else if (bar >= 0 && bar < ToolbarBarCount)
        s.BarWidths[size_t(bar)] = width == s.GetDefaultBarWidth(bar) ? 0 : width;
    s.Modified = true;
    Changed();
    // The grips can't be rebuilt here: this runs inside a grip's own callback, and SetupGrips
    // destroys the grips. Idle does it after the callback has returned.
    PendingResizeSetup = true;
    RevealBar(bar);
}

void TCustomizeToolbarsForm::ResetBarWidth(int bar)
{
    TToolbarSettings& s = ActiveSettings();
    if (Vertical())
        s.VerticalBandWidth = 0;
    else if (bar >= 0 && bar < ToolbarBarCount)
        s.BarWidths[size_t(bar)] = 0;
    s.Modified = true;
    Changed();
    PendingResizeSetup = true;
}

void TCustomizeToolbarsForm::SetComboWidth(int bar, int32_t command, int width)
{
    if (bar < 0 || bar >= ToolbarBarCount)
        return;
    TToolbarSettings& s = ActiveSettings();
    s.SetComboWidth(bar, command, width);
    // A bar narrower than its widest control grows to take it.
    if (!Vertical()) {
        int32_t& stored = s.BarWidths[size_t(bar)];
        // Measured after the new combo width is stored. With no stored width, a default of 200 and
        // a minimum of 230, the bar gets 230; a stored 250 stays.
        const int32_t least = s.GetBarMinWidth(bar);
        if ((stored ? stored : s.GetDefaultBarWidth(bar)) < least)
            stored = least;
    }
    ComboChanged(bar);
}

void TCustomizeToolbarsForm::ResetComboWidth(int bar, int32_t command)
{
    if (bar < 0 || bar >= ToolbarBarCount)
        return;
    // The combo box gives up its own width, but a bar that SetComboWidth widened for it keeps the
    // width it was given.
    ActiveSettings().SetComboWidth(bar, command, 0);
    ComboChanged(bar);
}

// The bars are laid out again on the next idle step, not inside the grip's mouse message.
void TCustomizeToolbarsForm::ComboChanged(int bar)
{
    ActiveSettings().Modified = true;
    DefBtn->SetEnabled(true);
    PendingRelayout = true;
    PendingResizeSetup = true;
    RevealBar(bar);
}

void TCustomizeToolbarsForm::RemoveGrips()
{
    if (TCommandBarBand* band = GetCommandBarBand())
        for (TCommandBar* bar : band->Bars)
            for (TCommandBar* target : {bar, bar ? bar->OverflowBar() : nullptr})
                if (target) {
                    SetResizeGrip(target, nullptr);
                    for (TCommandBarComboBox* combo : target->Combos())
                        SetResizeGrip(combo, nullptr);
                }
    // The bars and combo boxes were handed plain pointers to grips owned by this vector, so they
    // are detached above before the grips are destroyed.
    FGrips.clear();
}

void TCustomizeToolbarsForm::SetupGrips()
{
    RemoveGrips();
    TCommandBarBand* band = GetCommandBarBand();
    if (!band)
        return;
    TToolbarSettings& s = ActiveSettings();
    const bool vertical = Vertical();
    const int monitor = Screen ? Screen->Width() : 1920;
    // The largest minimum among the visible bars. It becomes the lower limit in the vertical
    // layout, where one shared width must suit them all.
    int widest = 0;
    for (int b = 0; b < ToolbarBarCount; ++b)
        if (band->Bars[size_t(b)] && band->Bars[size_t(b)]->Visible())
            widest = std::max(widest, s.GetBarMinWidth(b));
    TCustomForm* main = GetMainForm();
    for (TCommandBar* bar : band->Bars) {
        if (!bar)
            continue;
        const int index = bar->BarIndex;
        // A bar's overflow bar gets its own grip, but not in the vertical layout. The index is the
        // main bar's in both cases, so dragging either one sets the same width.
        for (TCommandBar* target : {bar, bar->OverflowBar()}) {
            if (!target || (vertical && target != bar))
                continue;
            auto grip = std::make_unique<TResizeGrip>();
            grip->GripWidth = ScaleByDpi(2);
            // A bar anchored on the right is resized by its left edge, as its right one stays put.
            grip->Edge = bar->AnchoredRight ? TResizeGrip::geLeft : TResizeGrip::geRight;
            // The bars all get a grip, but only the selected one's is enabled. Grips on combo
            // boxes are made for the selected bar alone.
            grip->Enabled = index == SelectedBar && SelectedBar != barDocument;
            if (vertical) {
                grip->MinWidth = widest;
                grip->MaxWidth = main ? main->ClientWidth() / 3 : monitor / 3;
            } else {
                grip->MinWidth = s.GetBarMinWidth(index);
                grip->MaxWidth = monitor;
            }
            // Captures the bar's number, not its pointer, so the callback doesn't depend on that
            // bar object.
            grip->OnResized = [this, index](int width) { SetBarWidth(index, width); };
            grip->OnReset = [this, index] { ResetBarWidth(index); };
            SetResizeGrip(target, grip.get());
            FGrips.push_back(std::move(grip));
            if (index != SelectedBar || SelectedBar == barDocument)
                continue;
            for (TCommandBarComboBox* combo : target->Combos()) {
                auto cg = std::make_unique<TResizeGrip>();
                cg->GripWidth = ScaleByDpi(2);
                cg->MinWidth = 2 * ToolbarMetrics().VScrollWidth;
                cg->MaxWidth = monitor / 4;
                const int32_t command = combo->Command;
                cg->OnResized = [this, index, command](int width) { SetComboWidth(index, command, width); };
                cg->OnReset = [this, index, command] { ResetComboWidth(index, command); };
                SetResizeGrip(combo, cg.get());
                FGrips.push_back(std::move(cg));
            }
        }
    }
}

void TCustomizeToolbarsForm::Idle()
{
    // Repeated on each tick so that bars and overflow bars made since the last one get the handler
    // too.
    HookBarClicks();
    if (BarClicked >= 0 && BarClicked != SelectedBar) {
        // Copied and cleared before SelectBar, whose Refresh changes SelectedBar. The second
        // clearing below drops a click on the bar that is already selected.
        const int bar = BarClicked;
        BarClicked = -1;
        SelectBar(bar);
    }
    BarClicked = -1;
    // Both flags are cleared before their work starts, so a request raised during it waits for the
    // next tick instead of being lost.
    if (PendingResizeSetup) {
        PendingResizeSetup = false;
        SetupGrips();
    }
    if (PendingRelayout) {
        PendingRelayout = false;
        ApplyToolbarLayout();
        Refresh();
    }
}

void TCustomizeToolbarsForm::ButtonRowClick(TObject* sender)
{
    // A sender that is not a dialog button counts as OK. Another dialog button, such as Cancel,
    // leaves Accepted unset, and FormClose then rolls back.
    if (sender == FButtons->OkButton || !dynamic_cast<TDlgButton*>(sender)) {
        // The row field is disabled in the vertical layout and is not checked then. If it fails
        // the check, the dialog stays open.
        if (RowEdt->Enabled() && !RowEdt->Validate()) {
            ModalResult = mrNone;
            return;
        }
        Accepted = true;
    }
    // The form is modeless, so it is ended by Close and not by a modal result.
    ModalResult = mrNone;
    Close();
}

void TCustomizeToolbarsForm::FormClose(TObject*, TCloseAction& action)
{
    Customizing = false;
    // Closing by other means than OK ends up here too, so that also counts as cancelling. Both
    // styles' settings, the style itself and the document bar go back to what they were at
    // opening.
    if (!Accepted) {
        TToolbarManager* m = GetToolbarManager();
        m->ToolBandSettings = FToolBands;
        m->ClassicSettings = FClassic;
        View().Toolbars[1] = FStyle;
        std::copy(std::begin(FDocBar), std::end(FDocBar), View().DocBar);
    }
    // Reset before the layout below, because SelectedToolbar still finds this form until
    // ForgetCustomizeForm runs.
    SelectedBar = -1;
    BarClicked = -1;
    RemoveGrips();
    ApplyToolbarLayout();
    if (TCustomForm* main = GetMainForm())
        main->SetWindowState(FMainState);
    // Done now rather than left to the destructor, so that the command can open a new dialog
    // before this one is freed.
    ForgetCustomizeForm(this);
    action = caFree;
}

void ShowCustomizeToolbars()
{
    if (!GetToolbarManager())
        return;
    // Only one dialog may exist, as the manager holds a single form and the settings copies belong
    // to one session; a second call brings the open one forward.
    if (TCustomizeToolbarsForm* open = OpenCustomizeForm()) {
        open->Show();
        open->BringToFront();
        return;
    }
    // Has no owner; it frees itself through caFree when closed.
    auto* f = new TCustomizeToolbarsForm(nullptr);
    NoteDialogShown(*f);
    f->Show();
}

void InstallCustomizeToolbars()
{
    // Answers from the Customizing flag, which FormClose clears first, so the bars stop counting
    // as being customised while the form still exists.
    CommandHooks().CustomizingToolbars = [] {
        const TCustomizeToolbarsForm* form = OpenCustomizeForm();
        return form && form->Customizing;
    };
    RegisterCommandRoutine(cmCustomizeToolbars, [](int32_t) { ShowCustomizeToolbars(); });
    RegisterCommandRoutine(cmCustomizeDocBarToolbars, [](int32_t) { ShowCustomizeToolbars(); });
}
