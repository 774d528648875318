// The View band's executor.
#include "shell/ViewCommands.h"

#include "shell/ClipBankWindow.h"

#include <algorithm>

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/CommandParams.h"
#include "commands/FileBandHooks.h"
#include "commands/SameAsPreviousCommand.h"
#include "document/FieldIndex.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/LayoutOptions.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocBar.h"
#include "shell/DocDisp.h"
#include "shell/DocMap.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocForm.h"
#include "shell/DocFormSplit.h"
#include "shell/FullScreen.h"
#include "shell/HeaderFooterCommands.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"

namespace {

TViewOptions& View() { return *LiveOptions().View; }

std::vector<TDoc*> OpenDocs()
{
    TDocDispatcher* d = GetDocDispatcher();
    return d ? d->OpenDocs : std::vector<TDoc*>();
}

void FlipViewOption(uint32_t bit)
{
    View().Flags ^= bit;
    ApplyLayoutOptions();
    RelayoutAllDocForms();
}

// A byte of the view-option set of the target's state (rulers, scroll
// bars, status bar): the editing set also is the stored view setting.
void ChangeViewSetByte(int index, uint8_t value)
{
    TOptionsHolder* holder = GetOptionsHolder();
    if (!holder)
        return;
    TDoc* doc = GetCommandTargetDoc();
    uint8_t* set = TOptionsHolder::DocInPrintPreview(doc) ? holder->PreviewViewSet : holder->NormalViewSet;
    set[index] = value;
    if (set == holder->NormalViewSet)
        View().Ctrls[index] = value;
}

uint8_t ViewSetByte(int index)
{
    TOptionsHolder* holder = GetOptionsHolder();
    return holder ? holder->ViewSetFor(GetCommandTargetDoc())[index] : 0;
}

void RepaintDocumentBar()
{
    UpdateDocBar();
}

// The toolbars take a new mode, layout or style in one pass.
void ToolbarCommand(int32_t id)
{
    uint8_t* t = View().Toolbars;
    if (id <= cmAutohideToolbars)
        t[0] = uint8_t(id - cmHideToolbars);
    else if (id <= cmToolBandsRight)
        t[2] = uint8_t(id - cmToolBandsTop);
    else
        t[1] = uint8_t(id - cmToolBands);
    ProgramHooks().ApplyToolbarLayout();
    RepaintDocumentBar();
}

void DocBarCommand(int32_t id)
{
    TViewOptions& v = View();
    switch (id) {
    case cmDocumentBar: v.DocBar[0] = v.DocBar[0] ? 0 : 1; break;
    case cmDocBarExtensions: v.Flags ^= vfDocBarExtensions; break;
    case cmDocBarSortButtons: v.Flags ^= vfDocBarSort; break;
    case cmDocBarVerticalButtons: v.Flags ^= vfDocBarNotVertical; break;
    case cmDocBarCenteredButtons: v.Flags ^= vfDocBarCentered; break;
    case cmDocBarMaximumWidth: v.Flags ^= vfDocBarMaxWidth; break;
    default: v.DocBar[1] = uint8_t(id - cmDocBarEmbedded); break;
    }
    RepaintDocumentBar();
}

// Every document keeps its first visible page where it was on the screen
// while the white space between pages comes or goes.
void ToggleWhiteSpace()
{
    struct TKept {
        TDoc* Doc;
        int32_t Page, Offset;
    };
    std::vector<TKept> kept;
    for (TDoc* doc : OpenDocs())
        if (FormOf(doc)) {
            const int32_t page = GetFirstVisiblePage(*doc);
            if (page >= 0)
                kept.push_back({doc, page, GetPageRect(*doc, page).Top - ViewOf(*doc).ScrollOrigin.Y});
        }
    View().Flags ^= vfHideWhiteSpace;
    ApplyLayoutOptions();
    RebuildAllLayouts();
    for (const TKept& k : kept) {
        Paginate(*k.Doc, 0, k.Page);
        ScrollToY(*k.Doc, GetPageRect(*k.Doc, k.Page).Top - k.Offset);
        Repaint(*k.Doc);
    }
    RelayoutAllDocForms();
}

// 8139 follows the desktop's appearance; 8140-8142 choose a mode.
void ChooseColorMode(int32_t id)
{
    TOptionsHolder* holder = GetOptionsHolder();
    if (!holder)
        return;
    if (id == cmAutoColorMode) {
        holder->ColorMode[1] = 1;
        holder->ColorMode[0] = WindowsUsesDarkApps() ? 1 : 0;
    } else {
        holder->ColorMode[1] = 0;
        holder->ColorMode[0] = uint8_t(id - cmLightColorMode);
    }
    ApplyColorMode();
}

void ToggleDocumentText(TDoc& doc)
{
    BoxPaintOptions.HideDocumentText = !BoxPaintOptions.HideDocumentText;
    Repaint(doc);
}

// True when the id is one of the band's showing and hiding commands.
bool ShowHideCommand(int32_t id)
{
    switch (id) {
    case cmSpecialSymbols: FlipViewOption(vfSpecialSymbols); return true;
    case cmPageMarginBorders: FlipViewOption(vfMarginBorders); return true;
    case cmHorizontalRuler:
    case cmVerticalRuler: {
        const int index = id == cmHorizontalRuler ? 0 : 1;
        ChangeViewSetByte(index, ViewSetByte(index) ? 0 : 1);
        RelayoutAllDocForms();
        return true;
    }
    case cmHorizontalScrollbar:
    case cmVerticalScrollbar:
        ChangeViewSetByte(2, ViewSetByte(2) ^ (id == cmHorizontalScrollbar ? 1 : 2));
        RelayoutAllDocForms();
        return true;
    case cmStatusBar:
        ChangeViewSetByte(3, ViewSetByte(3) ? 0 : 1);
        RepaintDocumentBar();
        return true;
    case cmStatusBarMaximumWidth: View().Flags ^= vfStatusBarMaxWidth; return true;
    case cmShowWhiteSpace: ToggleWhiteSpace(); return true;
    case cmOpenZoomListBox:
        if (!BandHooks().DropDownZoomBox())
            ExecuteCommand(cmShowZoomDialog);
        return true;
    default: break;
    }
    if (id >= cmHideToolbars && id <= cmClassicToolbars) {
        ToolbarCommand(id);
        return true;
    }
    if (id == cmDocumentBar || (id >= cmDocBarEmbedded && id <= cmDocBarRight) ||
        (id >= cmDocBarExtensions && id <= cmDocBarMaximumWidth)) {
        DocBarCommand(id);
        return true;
    }
    if (id >= cmAutoColorMode && id <= cmCustomColorMode) {
        ChooseColorMode(id);
        return true;
    }
    if (id == cmTreeExpandAll || id == cmTreeCollapseAll) {
        BandHooks().TreeBoxCommand(id);
        return true;
    }
    return false;
}

// Commands on the target document; false for ids of none of them.
bool DocumentCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmShowDocumentText: ToggleDocumentText(doc); return true;
    case cmShowMoreSelections: ScrollToNextSelected(doc); return true;
    default: return ExecuteHeaderFooterCommand(doc, id);
    }
}

} // namespace

void ExecuteViewCommand(int32_t id)
{
    // The side panel's own commands lay its boards out themselves.
    if (ExecuteBoardCommand(id) || ExecuteDocMapCommand(id))
        return;
    if (ShowHideCommand(id)) {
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
    else if (id == cmDaridoZoda)
        ShowClipBankWindow(!IsClipBankShown());
    else if (id == cmSameAsPrevious)
        ExecuteSameAsPreviousCommand(id);
    else if (id == cmShowZoomDialog || id == cmCustomizeColorMode || id == cmSpotlight || id == cmSpotlightSettings ||
             id == cmCloseSpotlight)
        // Dialogs of the application services.
        RunCommandRoutine(id);
    else if (TDoc* doc = GetCommandTargetDoc(); !doc || !DocumentCommand(*doc, id)) {
        // Ids whose units are missing yet (the side panels, the document
        // map, the Darido Zoda among them).
        ReportNotAvailable(id);
        return;
    }
    // The view band brings the menus and bars up to date at once.
    UpdateMainUINow();
}

void InstallViewCommands()
{
    RegisterBandExecutor(TCommandBand::View, ExecuteViewCommand);
    TBandHooks& h = BandHooks();
    h.PointerFollowsTool = [](TDoc& doc) {
        TDocForm* form = FormOf(&doc);
        if (!form || !form->HandleAllocated())
            return;
        POINT p{};
        GetCursorPos(&p);
        ::ScreenToClient(form->Handle(), &p);
        const RECT client = form->ClientRect();
        if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom)
            SendMessageW(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    };
    h.ShowBookmark = [](TDoc& doc, TField& bookmark) {
        ShowFragmentTemporarily(doc, nullptr, GetFieldRange(doc, bookmark), false);
        Repaint(doc);
    };
}
