#include "commands/Toolbars.h"
#include "commands/Hooks.h"

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandParams.h"
#include "commands/FormatDialogs.h"
#include "commands/CommandState.h"
#include "commands/FileBandHooks.h"
#include "commands/EditBand.h"
#include "commands/FontBand.h"
#include "commands/ObjectBand.h"
#include "commands/ParaBand.h"
#include "commands/ProofingTools.h"
#include "commands/Menus.h"
#include "commands/HotKeys.h"
#include "commands/HotKeyDialogs.h"
#include "commands/ChooseLayout.h"
#include "commands/CustomizeToolbars.h"
#include "document/Selection.h"
#include "document/DocEvents.h"
#include "editing/HeaderFooter.h"
#include "editing/InsertOps.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/BaseForms.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/ViewState.h"
#include "platform/Clipboard.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClipNamePopup.h"
#include "services/find_clip/FindWindow.h"
#include "proofing/Completion.h"
#include "proofing/OverusedWords.h"

void InstallCommands()
{
    CreateCommandManager();
    RegisterBandExecutor(TCommandBand::File, ExecuteFileCommand);
    RegisterBandExecutor(TCommandBand::Help, ExecuteHelpCommand);
    RegisterParamCommandBands();
    ProgramHooks().StartExitProgram = StartPendingExitProgram;
    CommandHooks().ClipboardSequence = [] { return uint32_t(GetClipboardSequenceNumber()); };
    // The completion list may hide itself through the same slot: both go.
    static decltype(CommandHooks().HideTypingPopups) previousHide = nullptr;
    static const decltype(previousHide) hidePopups = [] {
        if (previousHide)
            previousHide();
        HideClipNamePopup();
        HideCompletionList();
    };
    if (CommandHooks().HideTypingPopups != hidePopups) {
        previousHide = CommandHooks().HideTypingPopups;
        CommandHooks().HideTypingPopups = hidePopups;
    }
    CommandHooks().PendingPaste = [] {
        const TClipboardManager* m = GetClipboardManager();
        return m && m->PastingItem() != nullptr;
    };
    // The paste rule reads the clipboard through the clipboard manager.
    CommandHooks().ReadClipboardState = [](bool& hasData, uint8_t& tableShape) {
        TClipboardManager* clipboard = GetClipboardManager();
        if (!clipboard || !clipboard->Open(100))
            return false;
        hasData = clipboard->CanPaste();
        tableShape = 255;
        const uint16_t flags = clipboard->GetNativeFlags();
        if (flags & nfWholeCells)
            tableShape = uint8_t(flags >> 8);
        clipboard->Close();
        return true;
    };
    InstallEditBand();
    InstallFontBand();
    InstallParagraphBand();
    InstallObjectBand();
    InstallFormatDialogs();
    InstallHotKeys();
    InstallHotKeyDialogs();
    InstallToolbars();
    InstallCustomizeToolbars();
    InstallChooseLayout();
    InstallProofingTools();
    // A symbol key types its character in its font into the target document.
    HotKeyHooks().InsertSymbol = [](const std::u16string& font, char16_t code) {
        if (TDoc* doc = GetCommandTargetDoc())
            InsertSymbol(*doc, code, font);
    };
    // A file that no longer opens leaves the recent-document list.
    DocIOHooks.RemoveRecentFile = [](const std::u16string& path) {
        FileBandHooks().RemoveRecentDocument(path);
    };

    BaseFormHooks().RunCommand = [](int command) {
        ExecuteCommand(command);
        return true;
    };
    BaseFormHooks().UpdateMergedMenu = UpdateMenu;
    TOptionsHooks& o = OptionsHooks();
    o.ExecuteCommand = [](int id) { ExecuteCommand(id); };
    o.PushCommandTargetDoc = PushCommandTargetDoc;
    o.PopCommandTargetDoc = PopCommandTargetDoc;
    o.CurrentMouseMode = [] { return int(GetCommandManager()->MouseToolMode); };

    HeaderFooterServices.RunCommand = [](TDoc& doc, int32_t command) {
        PushCommandTargetDoc(&doc);
        ExecuteCommand(command);
        PopCommandTargetDoc();
    };
    HeaderFooterServices.HideToolWindows = [](TDoc&) {
        HideGoTo();
        HideOverusedWords();
    };

    DocEvents.ViewChanged.Subscribe([](TDoc& doc, uint32_t what) {
        if (what & vcCommands) {
            SelectionStateChanged(doc);
            RefreshMainUI();
        }
    });
}
