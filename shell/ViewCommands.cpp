// The View band's executor.
#include "shell/ViewCommands.h"

#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "commands/SameAsPreviousCommand.h"
#include "foundation/Options.h"
#include "layout/LayoutOptions.h"
#include "layout/ViewState.h"
#include "platform/Messages.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/DocFormSplit.h"
#include "shell/FullScreen.h"
#include "shell/HeaderFooterCommands.h"
#include "shell/Main.h"

namespace {

// View option bits the View menu flips: special symbols, page margin borders.
constexpr uint32_t vfViewSpecialSymbols = 0x40, vfViewMarginBorders = 0x20;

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
    if (id == 6000 || id == 6020) {
        FlipViewOption(id == 6000 ? vfViewSpecialSymbols : vfViewMarginBorders);
    } else if (id >= 6170 && id <= 6174) {
        // Page width, text width, whole page, two pages, 100 %.
        TZoomParam zoom;
        zoom.Percent = 100;
        zoom.Mode = id == 6174 ? uint8_t(zmFixed) : uint8_t(zmPageWidth + (id - 6170));
        ExecuteCommandWithParam(206100, &zoom);
    } else if (id == 6195 || id == 6196) {
        TDoc* doc = GetCommandTargetDoc();
        TDocForm* form = doc ? FormOf(doc) : nullptr;
        if (!form)
            return;
        // Ctrl with the left button gives the 10 % step.
        form->ZoomAt(int32_t(0x80000000), int32_t(0x80000000), id == 6196, MK_CONTROL | MK_LBUTTON);
    } else if (id >= 8100 && id <= 8102) {
        TDoc* doc = GetCommandTargetDoc();
        if (!doc)
            return;
        SetViewMode(*doc, id == 8100 ? vkDraft : id == 8101 ? vkPrintLayout : vkDraftWrapped);
    } else if (id >= 8125 && id <= 8133)
        ExecuteSplitCommand(id);
    else if (id == 7000)
        ToggleFullScreen();
    else if (id == 7340)
        ExecuteSameAsPreviousCommand(id);
    else if (TDoc* doc = GetCommandTargetDoc(); !doc || !ExecuteHeaderFooterCommand(*doc, id))
        return;
    // The view band brings the menus and bars up to date at once.
    UpdateMainUINow();
}

void InstallViewCommands() { RegisterBandExecutor(TCommandBand::View, ExecuteViewCommand); }
