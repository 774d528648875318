// The toolbars' part of the program: the manager at start, the settings
// through the options holder, and the slots the toolbars answer.
#include "commands/Toolbars.h"

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/FormatBandHooks.h"
#include "commands/HotKeys.h"
#include "commands/ToolbarBand.h"
#include "commands/ToolbarHints.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "document/Doc.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "layout/ScrollSelected.h"
#include "resources/CommandIds.h"

namespace {

// Check states of the toolbar option commands 1500-1506.
int ToolbarOptionState(int32_t id)
{
    // -1 says the command is none of these options, or that no manager exists, and so stays apart
    // from an option that is merely off.
    TToolbarManager* m = GetToolbarManager();
    if (!m || id < cmCompactButtonSpacing || id > cmShowPreviews)
        return -1;
    const TToolbarSettings& s = m->GetActiveSettings();
    bool on = false;
    switch (id) {
    case cmCompactButtonSpacing: on = s.CompactSpacing; break;
    case cmToolbarNames: on = s.ShowBarNames; break;
    // The mode is the id's distance from cmBriefTooltips, so brief is mode 0 and at most one of
    // the three shows as checked. Renumbering these ids would change what a TooltipMode value
    // means.
    case cmBriefTooltips: case cmAdvancedTooltips: case cmDelayedAdvancedTooltips:
        on = s.TooltipMode == id - cmBriefTooltips;
        break;
    case cmShowPreviews: on = s.ShowPreviews; break;
    // The range test above also lets through an id that lies between the named ones; it is
    // answered like a foreign command.
    default: return -1;
    }
    return on ? csChecked : csUnchecked;
}

// Commands 1500-1506 switch an option of the active style, which then
// counts as changed and is applied at once.
void RunToolbarOption(int32_t id)
{
    TToolbarManager* m = GetToolbarManager();
    if (!m)
        return;
    TToolbarSettings& s = m->GetActiveSettings();
    switch (id) {
    case cmCompactButtonSpacing: s.CompactSpacing = !s.CompactSpacing; break;
    case cmToolbarNames: s.ShowBarNames = !s.ShowBarNames; break;
    case cmBriefTooltips: case cmAdvancedTooltips: case cmDelayedAdvancedTooltips:
        // Unlike the switches, this sets a value: choosing the mode that is already on leaves it
        // on.
        s.TooltipMode = uint8_t(id - cmBriefTooltips);
        break;
    case cmShowPreviews: s.ShowPreviews = !s.ShowPreviews; break;
    // Returns before Modified is set, so an id without a case does not mark the style as changed.
    default: return;
    }
    s.Modified = true;
    ApplyToolbarLayout();
}

// Every button of the band, its pop-ups' included.
template <class F> void ForEachBandButton(F f)
{
    // Slots of Bars may be null and are passed over, because the inner loop then has nothing to
    // start on. For a real bar it runs for the bar itself, then for its overflow bar if there is
    // one, and stops there.
    TCommandBarBand* band = GetCommandBarBand();
    if (!band)
        return;
    for (TCommandBar* bar : band->Bars)
        for (TCommandBar* b = bar; b; b = b == bar ? bar->OverflowBar() : nullptr)
            for (TCommandBarButton* button : b->Buttons())
                f(*button);
}

} // namespace

// The band clicks the command first, then the box is looked up and its list opened. False means
// there was no band, the band was hidden without auto-hide, or the click was not taken.
bool DropDownZoomBox()
{
    TCommandBarBand* band = GetCommandBarBand();
    if (!band || !(band->Visible() || IsToolbarAutoHide()) || !band->ClickToolbarCommand(cmSetZoom))
        return false;
    // The box the band just focused: the first on a shown bar.
    for (int i = 0; i < 32; ++i) {
        // VisibleBars has one bit per slot of Bars: a value of 5 means that slots 0 and 2 are
        // shown.
        TCommandBar* bar = band->Bars[size_t(i)];
        if (!bar || !(band->VisibleBars >> i & 1))
            continue;
        // The box may have moved to the overflow bar, so that one is searched when the bar itself
        // does not have it.
        for (TCommandBar* b = bar; b; b = b == bar ? bar->OverflowBar() : nullptr)
            if (auto* combo = dynamic_cast<TCommandBarComboBox*>(b->FindCommandControl(cmSetZoom))) {
                combo->DropDown();
                return true;
            }
    }
    // The click was taken even though no combo box turned up, so the command still counts as done.
    return true;
}

void RefreshColorAndBrushButtons()
{
    ForEachBandButton([](TCommandBarButton& b) {
        if (b.Command == cmHighlight || b.Command == cmFontColor || IsFormatBrushCommand(b.Command))
            b.Invalidate();
    });
}

// Puts the active style's settings into effect. Open hints go first, and BarsBuilt is cleared
// after the metrics are set, so a rebuild that follows finds the new sizes. Without a band the
// metrics are still applied.
void ApplyToolbarLayout()
{
    TToolbarManager* m = GetToolbarManager();
    if (!m)
        return;
    TCommandBarBand* band = GetCommandBarBand();
    if (band)
        band->HideAllExtHints();
    const TToolbarSettings& s = m->GetActiveSettings();
    ApplyToolbarMetrics(s.CompactSpacing, s.ButtonSize);
    if (band) {
        band->HideAllOverflows();
        band->BarsBuilt = false;
        band->Invalidate();
    }
    RefreshMainUI();
}

// The functions put in the slots capture nothing and look up the manager and the band at each
// call. They can therefore be installed before a band exists, and do nothing much once it is gone.
void InstallToolbars()
{
    CreateToolbarManager();
    // Creating the manager again does nothing when there is one, and guarantees that the pointer
    // used below is not null. The two section names must match those in SaveToolbars.
    OptionsHooks().LoadToolbars = [](TSettingsStorage* storage) {
        CreateToolbarManager();
        TToolbarManager* m = GetToolbarManager();
        m->ToolBandSettings.LoadFromStorage(storage, "Toolbars");
        m->ClassicSettings.LoadFromStorage(storage, "ToolbarsClassic");
    };
    OptionsHooks().SaveToolbars = [](TIniFile* ini) {
        if (TToolbarManager* m = GetToolbarManager()) {
            m->ToolBandSettings.SaveToStorage(ini, "Toolbars");
            m->ClassicSettings.SaveToStorage(ini, "ToolbarsClassic");
        }
    };
    OptionsHooks().ToolBandLayout = [] { return ToolbarLayout(); };
    // The start-up step has to come first, since applying the layout goes straight on to the
    // metrics.
    ProgramHooks().ApplyToolbarLayout = [] {
        StartToolbarImages();
        ApplyToolbarLayout();
    };
    // The order matters: the interface colours are worked out from the BarColor that the first
    // call sets.
    ColorModeHooks().RecomputeToolbarColors = [] {
        UpdateBarColor();
        UpdateInterfaceColors();
    };
    ColorModeHooks().RepaintToolbarArea = [] {
        if (TCommandBarBand* band = GetCommandBarBand()) {
            band->Invalidate();
            for (TCommandBar* bar : band->Bars)
                if (bar)
                    bar->Invalidate();
            // This pass also reaches the buttons that sit on overflow bars.
            ForEachBandButton([](TCommandBarButton& b) { b.Invalidate(); });
        }
    };
    BandHooks().DropDownZoomBox = DropDownZoomBox;
    BandHooks().RefreshDropDowns = RefreshColorAndBrushButtons;
    ColorModeHooks().OldToolbarBackground = []() -> COLORREF {
        TToolbarManager* m = GetToolbarManager();
        return m ? COLORREF(m->GetActiveSettings().LegacyColor) : 0xFFFFFF;
    };
    CommandHooks().ExternalCommandState = ToolbarOptionState;
    // A new option needs its id in this list and a case in both ToolbarOptionState and
    // RunToolbarOption.
    for (int32_t id : {cmCompactButtonSpacing, cmToolbarNames, cmBriefTooltips, cmAdvancedTooltips,
                       cmDelayedAdvancedTooltips, cmShowPreviews})
        RegisterCommandRoutine(id, RunToolbarOption);
    FormatBandHooks().ClickToolbarCommand = [](int32_t id) {
        if (TCommandBarBand* band = GetCommandBarBand())
            band->ClickToolbarCommand(id);
    };
    HotKeyHooks().HideBarHints = [] {
        if (TCommandBarBand* band = GetCommandBarBand())
            band->HideAllExtHints();
    };
    // An auto-hidden band shown over the document covers its top.
    ScrollServices.ToolbarCover = [](TDoc&) -> int32_t {
        TCommandBarBand* band = GetCommandBarBand();
        // A band that is hidden, or that does not auto-hide, counts as covering nothing.
        return band && band->Visible() && IsToolbarAutoHide() ? band->Height() : 0;
    };
}
