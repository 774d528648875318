#include "apps/zrv/Startup.h"

#include <vector>

#include "commands/CommandHooks.h"
#include "commands/Hooks.h"
#include "dialogs/Hooks.h"
#include "document/Doc.h"
#include "document/DocModule.h"
#include "document/Hooks.h"
#include "editing/EditHistory.h"
#include "editing/Hooks.h"
#include "formats/Hooks.h"
#include "formats/native/NativeFormats.h"
#include "foundation/ColorModes.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/Caret.h"
#include "layout/Hooks.h"
#include "layout/LayoutOptions.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/Hooks.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"
#include "platform/App.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "services/app/Hooks.h"
#include "services/app/Sounds.h"
#include "services/app/UpdateCheck.h"
#include "services/find_clip/Hooks.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/DocFormSpellMenu.h"
#include "shell/Main.h"
#include "shell/ShellInstall.h"
#include "shell/StatusBar.h"

void InstallProgram()
{
    InstallFoundation();
    InstallDocument();
    InstallLayout();
    InstallFormats();
    InstallEditing();
    // Spell checking: languages, the spell checkers and the word finder.
    InstallProofing();
    // The clipboard manager and what paste reads through it.
    InstallFindClip();
    // Downloads for the readers.
    InstallAppServices();
    // The formatting dialogs; the command manager hands them to its bands.
    InstallDialogs();
    // The command manager; the shell then answers its hooks.
    InstallCommands();
    // The paste commands are available while the clipboard holds something to paste.
    CommandHooks().ReadClipboardState = ReadPasteState;
    // Recent edit locations lead to the open documents.
    EditHistoryServices.DocumentOfSerial = [](int32_t serial) -> TDoc* {
        if (TDocDispatcher* d = GetDocDispatcher())
            for (TDoc* doc : d->OpenDocs)
                if (doc->Serial == serial)
                    return doc;
        return nullptr;
    };
    // The main window, the document dispatcher and the document windows.
    InstallShell();
    // The options and settings dialogs reach their commands.
    InstallAppDialogs();
    // Spell checking repaints the open documents when its marks go stale.
    ProofingServices.OpenDocuments = []() -> std::vector<TDoc*> {
        std::vector<TDoc*> docs;
        if (TDocDispatcher* d = GetDocDispatcher())
            for (TDoc* doc : d->OpenDocs)
                docs.push_back(doc);
        return docs;
    };
    ProofingServices.ActiveDocument = [] { return GetActiveDoc(); };
    ProofingServices.ShowStatusMessage = ShowStatusMessage;
    AutocorrectServices.SaveStatusMessage = SaveStatusMessage;
    AutocorrectServices.RestoreStatusMessage = RestoreStatusMessage;
    ProofingServices.ClipBankDocument = []() -> TDoc* {
        TClipboardManager* m = GetClipboardManager();
        return m && m->HasClippyBank() ? m->GetClippyBank()->Doc() : nullptr;
    };
    ProofingServices.UserIdleFor = IsUserIdleFor;
    // Add to Dictionary is offered for a misspelt selection or caret word.
    CommandHooks().IsMisspeltSelection = [](TDoc& doc) { return IsMisspeltSelection(doc); };
    CommandHooks().SpellcheckAsYouType = SpellcheckAsYouTypeOn;
    ProofingServices.RepaintDocument = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->RepaintView();
    };
    // The next-problem command opens the spelling pop-up at the word.
    InstallSpellingPopup();

    RegisterDocumentRoutines();
    RegisterNativeFormatRoutines();
    RegisterProofingRoutines();
    // Layout and painting follow the stored options, and the options dialog's changes.
    // The managers of several units, made once the settings storage is
    // chosen, and freed at the end, the shell's first.
    ProgramHooks().CreateServiceManagers = [] {
        CreateSoundManager();
        CreateFindClipManagers();
        LoadInternetSettings();
    };
    // The settings file is written afresh at exit: the servers go with the
    // sound settings' download server.
    OptionsHooks().SaveSounds = [](TIniFile* ini) {
        SaveSoundSettings(ini);
        SaveInternetSettings(ini);
        return true;
    };
    ProgramHooks().FreeManagers = [] {
        FreeShellManagers();
        FreeFindClipManagers();
    };
    ProgramHooks().OptionsLoaded = ApplyLayoutOptions;
    OptionsHooks().ApplyToLayout = ApplyLayoutOptions;
    ColorModeHooks().SchemeChanged = ApplyLayoutColors;
    // The caret lives in the document window that holds the focus.
    CaretServices.FocusedWindow = [](TDoc& doc) -> HWND {
        TDocForm* f = FormOf(&doc);
        return f && f->CanShowCaret() ? f->Handle() : nullptr;
    };
}
