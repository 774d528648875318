// The View band's executor.
#include "shell/ViewCommands.h"

#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "commands/FileBandHooks.h"
#include "commands/SameAsPreviousCommand.h"
#include "foundation/Options.h"
#include "layout/LayoutOptions.h"
#include "layout/ViewState.h"
#include "platform/Messages.h"
#include "resources/CommandIds.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/DocFormSplit.h"
#include "shell/FullScreen.h"
#include "shell/HeaderFooterCommands.h"
#include "shell/Main.h"

namespace {

// View option bits the View menu flips: special symbols, page margin borders.

void FlipViewOption(uint32_t bit)
{
    if (!LiveOptions().View)
        return;
    LiveOptions().View->Flags ^= bit;
    ApplyLayoutOptions();
    RelayoutAllDocForms();
}

} // namespace

void ExecuteViewCommand(int32_t id)
{
    if (id == cmSpecialSymbols || id == cmPageMarginBorders) {
        FlipViewOption(id == cmSpecialSymbols ? vfSpecialSymbols : vfMarginBorders);
    } else if (id >= cmZoomPageWidth && id <= cmZoom100) {
        // Page width, text width, whole page, two pages, 100 %.
        TZoomParam zoom;
        zoom.Percent = 100;
        zoom.Mode = id == cmZoom100 ? uint8_t(zmFixed) : uint8_t(zmPageWidth + (id - cmZoomPageWidth));
        ExecuteCommandWithParam(cmSetZoom, &zoom);
    } else if (id == cmDecreaseZoom || id == cmIncreaseZoom) {
        TDoc* doc = GetCommandTargetDoc();
        TDocForm* form = doc ? FormOf(doc) : nullptr;
        if (!form)
            return;
        // Ctrl with the left button gives the 10 % step.
        form->ZoomAt(int32_t(0x80000000), int32_t(0x80000000), id == cmIncreaseZoom, MK_CONTROL | MK_LBUTTON);
    } else if (id >= cmDraftView && id <= cmDraftViewWrapToWindow) {
        TDoc* doc = GetCommandTargetDoc();
        if (!doc)
            return;
        SetViewMode(*doc, id == cmDraftView ? vkDraft : id == cmPrintLayoutView ? vkPrintLayout : vkDraftWrapped);
    } else if (id >= cmSplit && id <= cmSwitchToInactivePane)
        ExecuteSplitCommand(id);
    else if (id == cmFullScreen)
        ToggleFullScreen();
    else if (id == cmSameAsPrevious)
        ExecuteSameAsPreviousCommand(id);
    else if (id == cmShowZoomDialog || id == cmCustomizeColorMode || id == cmSpotlight || id == cmSpotlightSettings ||
             id == cmCloseSpotlight)
        // Dialogs of the application services.
        RunCommandRoutine(id);
    else if (TDoc* doc = GetCommandTargetDoc(); !doc || !ExecuteHeaderFooterCommand(*doc, id))
        return;
    // The view band brings the menus and bars up to date at once.
    UpdateMainUINow();
}

void InstallViewCommands() { RegisterBandExecutor(TCommandBand::View, ExecuteViewCommand); }
