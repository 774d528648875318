// The options and settings dialogs of the application services take their
// places: the commands that open them, the slots of other units they answer
// and what they ask of the shell and the command manager.
#include "shell/ShellInstall.h"

#include <algorithm>

#include "commands/CaretOptions.h"
#include "commands/Command.h"
#include "commands/BandHooks.h"
#include "commands/CommandParams.h"
#include "commands/EditBand.h"
#include "commands/FileBandHooks.h"
#include "commands/FileBandInternal.h"
#include "commands/FormatBandHooks.h"
#include "dialogs/SymbolsWindow.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Instance.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/Desktop.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellBackground.h"
#include "proofing/SpellcheckEdit.h"
#include "proofing/AutoCorrectPass.h"
#include "proofing/Languages.h"
#include "proofing/SpellcheckRun.h"
#include "proofing/OverusedSearch.h"
#include "resources/CommandIds.h"
#include "services/app/AddressDialogs.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/BackupDialogs.h"
#include "services/app/ChooseLang.h"
#include "services/app/DocList.h"
#include "services/app/EnvelopeDialog.h"
#include "services/app/OptionsDialog.h"
#include "services/app/SmallDialogs.h"
#include "services/app/SoundSettingsFrm.h"
#include "services/app/Sounds.h"
#include "services/app/SpotlightDialog.h"
#include "services/app/StrListEdit.h"
#include "services/app/InstallTo.h"
#include "services/app/UpdateCheck.h"
#include "services/app/ZoomDialog.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/PasteSpecial.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocDispTemplates.h"
#include "shell/DocForm.h"
#include "shell/MainUI.h"
#include "layout/ViewState.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/StatusBar.h"

namespace {

// The settings change at once through these commands, so the next start sees them.
void SaveSettingsNow()
{
    // This runs the same save that is meant for exit. Without an options holder nothing is written
    // and the caller is not told.
    if (TOptionsHolder* h = GetOptionsHolder())
        h->SaveOnExit();
}

// A spelling command: the spell checker's routine on the target document.
template <auto Routine>
void OnSpellingTarget(int32_t)
{
    // Routine is a template argument, so each instance is a plain function without captures and
    // can be registered directly. The command's own parameter is ignored, and without a target
    // document the command does nothing.
    if (TDoc* doc = GetCommandTargetDoc())
        Routine(*doc);
}

// The doubled word goes as the Delete command removes a selection.
void DeleteReportedDoubledWord(TDoc& doc)
{
    // The deletion depends on the selection having been made. Without this test it would also run
    // when no doubled word was selected.
    if (SelectDoubledWord(doc))
        DeleteSelectionOrPrevChar(false);
}

} // namespace

void RegisterSpellingCommands()
{
    // They run the spell checker's routines on the target document.
    RegisterCommandRoutine(cmSpellcheck, OnSpellingTarget<SpellcheckCommand>);
    // Each registration below is its own instance of OnSpellingTarget, so the check for a target
    // document is written once and holds for each of them.
    RegisterCommandRoutine(cmIgnoreAll, OnSpellingTarget<IgnoreCaretWordEverywhere>);
    RegisterCommandRoutine(cmClearIgnoredWords, OnSpellingTarget<ClearIgnoredWords>);
    RegisterCommandRoutine(cmAddToSpellcheckDictionary, OnSpellingTarget<AddCaretWordToDictionary>);
    RegisterCommandRoutine(cmEditDictionary, OnSpellingTarget<EditCaretDictionary>);
    RegisterCommandRoutine(cmSpellcheckDialog, OnSpellingTarget<SpellcheckCaretWord>);
    RegisterCommandRoutine(cmDeleteDoubledWord, OnSpellingTarget<DeleteReportedDoubledWord>);
    // Unlike the commands above, this one passes no document: it only places a request, and it
    // does so even when there is no target document.
    RegisterCommandRoutine(cmShowNextMisspelling, [](int32_t) { RequestNextProblem(); });
}

// Fills the hook tables through which the dialogs, sounds, command bands and proofing reach the
// shell, and registers the commands that open dialogs. The lambdas look up the command manager,
// document dispatcher, status bar and sound manager when they are called, not here, so these
// objects may appear or go after the installation. A new hook that needs one of them should look
// it up the same way and cope with null.
void InstallAppDialogs()
{
    // The reference leads into the shared table, so each assignment below takes effect at once for
    // whoever reads the hooks.
    TAppDialogHooks& h = AppDialogHooks();
    h.TargetDocument = [] { return GetCommandTargetDoc(); };
    // The caller gets its own list, so it can go through it while the dispatcher's list changes.
    // The documents in it are plain pointers and stay owned elsewhere. Without a dispatcher the
    // list is empty.
    h.OpenDocuments = [] {
        TDocDispatcher* d = GetDocDispatcher();
        return d ? std::vector<TDoc*>(d->OpenDocs.begin(), d->OpenDocs.end()) : std::vector<TDoc*>();
    };
    h.RunCommand = [](int32_t id) { return ExecuteCommand(id); };
    h.RunCommandWithParam = [](int32_t id, const void* param) { return ExecuteCommandWithParam(id, param); };
    // The push makes doc the target for this one command, and the pop must follow it on the way
    // out, or later commands would still go to doc. The result is kept in a variable because the
    // pop has to come between the command and the return.
    h.RunCommandOn = [](int32_t id, TDoc* doc) {
        PushCommandTargetDoc(doc);
        const bool ran = ExecuteCommand(id);
        PopCommandTargetDoc();
        return ran;
    };
    // Without a command manager the name is empty, so a caller cannot tell that case from a
    // command that has no name.
    h.CommandName = [](int32_t id) {
        TCommandManager* m = GetCommandManager();
        return m ? m->GetCommandName(id) : std::u16string();
    };
    h.RelayoutAllDocForms = RelayoutAllDocForms;
    h.MainWindowClosing = ProgramClosing;
    h.RefreshMainBars = UpdateMainUINow;
    h.StatusBarPanelsChanged = UpdateMainUINow;
    h.CloseMainWindow = CloseMainWindowForLaunch;
    // Only the ids before Cursor count as offered. The smaller of Cursor and the list's size
    // bounds the copy: with three ids, a Cursor of 2 gives the first two, and a Cursor of 5 gives
    // all three instead of reading past the end.
    h.OfferedProofingLanguages = [] {
        const TMissingLanguages& q = MissingProofingLanguages();
        return std::vector<int32_t>(q.Ids.begin(), q.Ids.begin() + std::ptrdiff_t(std::min(q.Cursor, q.Ids.size())));
    };
    // The order matters: the language is first taken out of the missing ones, then queued anew,
    // and the download is offered last, when the queue already holds it.
    h.OfferProofingModuleAgain = [](int32_t language) {
        RemoveMissingLanguage(language);
        QueueMissingLanguage(language);
        OfferProofingModuleDownload(true);
    };
    // The result is in screen coordinates. A rectangle of four zeros means that there is no panel
    // to point at, because the bar is missing, has no window yet or does not show the panel.
    h.NotificationPanelRect = [] {
        TStatusBar* bar = GetStatusBar();
        if (!bar || !bar->HandleAllocated() || !bar->PanelShown(spNotifications))
            return RECT{0, 0, 0, 0};
        RECT r = bar->PanelRect(spNotifications);
        // ClientToScreen converts one point at a time, so the two opposite corners are converted
        // separately and joined again.
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ClientToScreen(bar->Handle(), &a);
        ClientToScreen(bar->Handle(), &b);
        return RECT{a.x, a.y, b.x, b.y};
    };
    h.ActiveKeyRepeatCount = [] {
        TDocForm* f = GetActiveDocForm();
        return f ? f->KeystrokeCount : int32_t(0);
    };

    // The typing sounds ask the sound manager.
    TShellSoundHooks& sound = ShellSoundHooks();
    // Without a sound manager the answer is false, the same as for an event that has no sound.
    sound.HasSound = [](int32_t event) {
        TSoundManager* m = GetSoundManager();
        return m && m->HasSoundForEvent(event, false);
    };
    // The manager's fields are set before PlaySoundEvent so that they are in place when the sound
    // starts. KeepPlaying is the opposite of interrupt, and NonRepeatEvent keeps its former value
    // when repeat is false. The event is passed on even without a manager.
    sound.Play = [](int32_t event, bool interrupt, bool repeat) {
        if (TSoundManager* m = GetSoundManager()) {
            m->KeepPlaying = !interrupt;
            if (repeat)
                m->NonRepeatEvent = event;
        }
        PlaySoundEvent(event);
    };
    sound.LastKey = [] {
        TSoundManager* m = GetSoundManager();
        return m ? m->LastKey : int32_t(0);
    };
    // LastKey and TypedChar are set together and hold the same value afterwards. The getter above
    // reads only LastKey.
    sound.SetLastKey = [](int32_t key) {
        if (TSoundManager* m = GetSoundManager())
            m->LastKey = m->TypedChar = key;
    };
    sound.TypingSoundsOn = [] {
        TSoundManager* m = GetSoundManager();
        return m && m->TypingSoundsEnabled();
    };
    sound.UsesSoundDevice = SoundDeviceAvailable;
    sound.Suspend = [](bool suspend) { suspend ? SuspendSounds() : ResumeSounds(); };
    // The program to start after the exit is recorded before the main window is asked to close,
    // because the closing may already use the record. The program is this one's own path. The
    // parameter text is cleared so that nothing set earlier stays beside the new argument list.
    h.CloseForRestart = [](const std::vector<std::u16string>& arguments) {
        TProgramState& state = ProgramState();
        state.PendingExitProgram = state.ProgramPath;
        state.PendingExitArguments = arguments;
        state.PendingExitParameters.clear();
        FileBandHooks().CloseMainWindow();
    };
    // The socket answers for the copy that serves it: when that is this one,
    // no other copy is found through it.
    h.OtherInstancesRunning = [] {
        return !InstanceServerRunning() && ProgramHooks().AnotherInstanceRunning();
    };
    h.ActivateFactoryCopy = [] {
        // Query index 3 asks whether the copy runs without settings.
        std::unique_ptr<TInstanceLink> link = FindInstanceWindow(3);
        // True needs both a copy that was found and an answer that is not negative. The link
        // belongs to this lambda and is released when it returns.
        return link && link->Send(icRestore) >= 0;
    };
    h.FullScreenOn = IsFullScreen;
    // Without a main form the request is dropped and not remembered for later.
    h.AcceptDroppedFiles = [](bool accept) {
        if (TMainForm* main = GetMainForm2())
            DragAcceptFiles(main->Handle(), accept);
    };
    // The font manager gets its favourites first, then the symbols window's list is reloaded, and
    // the main window's controls are marked for an update last, after both lists have changed.
    h.ResetFontLists = [] {
        if (FontManager)
            FontManager->SetFavoritesText(GetOptionsHolder()->FavFonts);
        ReloadSymbolsFontList();
        InvalidateMainUI();
    };
    h.ChooseDocTemplate = ChooseDocTemplate;
    h.TemplatesFolder = GetTemplatesFolder;
    // openedHere tells the caller whether the document came into being only for this call. It is
    // true when a document was returned that is not among the open ones, and false when the
    // template was already open or could not be opened. Without a dispatcher a returned document
    // counts as opened here.
    h.OpenTemplate = [](const std::u16string& path, bool& openedHere) -> TDoc* {
        TDoc* doc = OpenTemplateDoc(path);
        TDocDispatcher* d = GetDocDispatcher();
        openedHere = doc && !(d && std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc) != d->OpenDocs.end());
        return doc;
    };
    h.FreeTemplate = FreeDocUnlessOpen;
    h.ShowSpellcheckerSettings = ShowSpellcheckersDialog;
    // The commit runs in both cases. When ok is false the rollback comes first, so the commit then
    // closes the changes after they have been taken back.
    h.EndSpellcheckerChanges = [](bool ok) {
        if (!ok)
            RollBackSpellcheckerChanges();
        CommitSpellcheckerChanges();
    };
    h.ShowCaretOptions = [] { RunProgramCaretOptions(); };
    h.HasSpellchecker = [](int32_t language) { return GetSpellcheckManager().HasSpellchecker(language); };
    h.ShowAddressBooks = ManageAddressBooks;
    // The percentage is narrowed to 16 bits and the kind to 8, so callers must stay within those
    // ranges; 150 and 2 pass unchanged.
    h.ZoomTarget = [](int32_t percent, int32_t kind) {
        TZoomParam zoom;
        zoom.Percent = int16_t(percent);
        zoom.Mode = uint8_t(kind);
        // The zoom command's own routine: while the dialog is modal the main
        // window's commands are not available, but this change is the dialog's.
        ZoomTargetDocument(zoom);
        // The controls are brought up to date at once and not on a later pass, so they show the
        // new zoom while the dialog is still open.
        UpdateMainUINow();
    };

    RegisterSpellingCommands();
    RegisterCommandRoutine(cmAutoCorrect, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            AutoCorrectPass(*doc);
    });

    // The commands that open the dialogs.
    RegisterCommandRoutine(cmChangeSettings, [](int32_t) { ShowOptionsDialog(-1); });
    RegisterCommandRoutine(cmMoreSpellcheckOptions, [](int32_t) { ShowOptionsDialog(ocSpellcheck); });
    RegisterCommandRoutine(cmCustomizeColorMode, [](int32_t) { ShowOptionsDialog(ocColors); });
    // Only a dialog that returns true leads to a save; a false result writes nothing. The
    // templates command below follows the same rule.
    RegisterCommandRoutine(cmBackupOptions, [](int32_t) {
        if (ShowBackupFilesDialog(*LiveOptions().LoadSave))
            SaveSettingsNow();
    });
    RegisterCommandRoutine(cmDocumentFormatsTemplates, [](int32_t) {
        if (ShowFormatsAndTemplatesDialog(*LiveOptions().Templates))
            SaveSettingsNow();
    });
    RegisterCommandRoutine(cmCustomizeStatusBar, [](int32_t) { ShowStatusBarDialog(); });
    RegisterCommandRoutine(cmSoundSettings, [](int32_t) { ShowSoundSettingsDialog(); });
    RegisterCommandRoutine(cmCheckForUpdates, [](int32_t) { CheckForUpdatesCommand(); });
    RegisterCommandRoutine(cmInstallPortable, [](int32_t) { ShowInstallToDialog(); });
    RegisterCommandRoutine(cmAboutScrivora, [](int32_t) { ShowAboutDialog(); });
    RegisterCommandRoutine(cmShowZoomDialog, [](int32_t) { ShowZoomDialog(); });
    // An accepted change is laid out anew in all document windows, as the settings belong to the
    // view options that they share and not to one document.
    RegisterCommandRoutine(cmSpotlightSettings, [](int32_t) {
        TViewOptions* v = LiveOptions().View;
        if (ShowSpotlightSettings(v->Spotlight, v->SpotlightH))
            RelayoutAllDocForms();
    });
    // The spotlight mode asks for its settings before its first use.
    RegisterCommandRoutine(cmSpotlight, [](int32_t) {
        TDoc* doc = GetCommandTargetDoc();
        TViewOptions* v = LiveOptions().View;
        if (!doc || !doc->View)
            return;
        // The settings are asked for only when the mode is about to be switched on and
        // slNotConfigured is still set, so switching it off never opens the dialog. A refused
        // dialog leaves the mode off. The flag is not cleared here.
        if (!doc->View->Spotlight && (v->Spotlight & slNotConfigured) &&
            !ShowSpotlightSettings(v->Spotlight, v->SpotlightH))
            return;
        // Any value other than 0 counts as on and becomes 0; 0 becomes 1.
        doc->View->Spotlight = doc->View->Spotlight ? 0 : 1;
        RelayoutAllDocForms();
    });
    // This switches the mode off without asking its present state, so it can be run again with the
    // same result. The layout is redone each time.
    RegisterCommandRoutine(cmCloseSpotlight, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc(); doc && doc->View) {
            doc->View->Spotlight = 0;
            RelayoutAllDocForms();
        }
    });
    // The document is tested before the dialog, so nothing opens without a target. The dialog
    // fills in format, which is then used for an ordinary paste command.
    RegisterCommandRoutine(cmPasteSpecial, [](int32_t) {
        TDoc* doc = GetCommandTargetDoc();
        UINT format = 0;
        if (doc && RunPasteSpecial(format))
            PasteFromClipboard(*doc, cmPaste, format);
    });

    // Address books, the envelopes and the list of open documents.
    BandHooks().ShowAddressBooks = ManageAddressBooks;
    // The address books are made ready before the choice is offered, and the && keeps the second
    // step from running if the first fails. Either failure leaves the document untouched.
    BandHooks().InsertAddresses = [](TDoc& doc) {
        TEnvAddressList chosen;
        if (!EnsureAddressBooks() || !SelectAddresses(u"", chosen, true))
            return;
        TMemory text;
        text.AddWideText(InsertedAddressText(chosen));
        // The flag holds just for this one typing operation, so the pop must stay paired with the
        // push. The operation receives the address of the local text, which therefore has to live
        // until PerformOperation returns.
        doc.PushFlagOn(dfKeepTypingLanguage);
        PerformOperation(&doc, TOpTypeText{.Text = &text, .Flags = 0});
        doc.PopFlag();
    };
    RegisterCommandRoutine(cmEnvelopes, [](int32_t) { ShowEnvelopesDialog(); });
    // Each open document is paired with its window caption, and the document to leave out and the
    // active one are handed to the dialog separately. Without a dispatcher the result is null and
    // no dialog appears.
    ShellUnitHooks().ChooseOpenDocument = [](const std::u16string& title, TDoc* excluded) -> TDoc* {
        TDocDispatcher* d = GetDocDispatcher();
        if (!d)
            return nullptr;
        std::vector<TDocListEntry> entries;
        for (TDoc* doc : d->OpenDocs)
            entries.push_back({doc, DocWindowCaption(*doc)});
        return ChooseOpenDocument(title, entries, excluded, GetActiveDoc(), 0);
    };

    // Slots of the command bands and proofing.
    FileBandHooks().RunFactorySettingsDialog = RunFactorySettingsDialog;
    // The document is not used: the dialog works on the record alone, and its result goes back to
    // the caller.
    FileBandHooks().RunDocPropertiesDialog = [](TDoc&, TDocPropsRecord& props) {
        return ShowDocumentPropertiesDialog(props);
    };
    FormatBandHooks().RunScalingDialog = ShowFontScalingDialog;
    FormatBandHooks().ChooseLanguage = [](int32_t& language) {
        return ChooseLanguageDialog(language, 0, u"Language", 16000);
    };
    FormatBandHooks().ShowDefaultLanguageDialog = ShowDefaultLanguageDialog;
    // The setup lambda holds start by reference, which is valid because start outlives this call.
    // It must not be kept by the form for use after the dialog has returned.
    ProofingServices.EditStringList = [](std::vector<std::u16string>& list, const std::u16string& caption,
                                         const std::u16string& label, const std::u16string& start) {
        // The edit starts with the proposed text.
        return EditStringListDialog(list, nullptr, caption, label, 0, true, nullptr, nullptr,
                                    [&start](TStrLstEditForm* f) {
                                        // The controls are updated after the text is set, so that
                                        // they match it. An empty start leaves the form as it was
                                        // built.
                                        if (!start.empty()) {
                                            f->StrEdt->SetText(start);
                                            f->UpdateControls();
                                        }
                                    });
    };
    ProofingServices.EditWordGroups = [](std::vector<std::u16string>& list, const std::u16string& caption,
                                         const std::u16string& label, const std::u16string& help, bool pairs) {
        // Here each line is checked by ValidWordListLine, with pairs choosing which kind of line
        // is accepted; the hook above passes no such check. Both pairs and help are captured by
        // value.
        return EditStringListDialog(
            list, nullptr, caption, label, 0, true,
            [pairs](const std::u16string& line) { return ValidWordListLine(line, pairs); }, nullptr,
            [help](TStrLstEditForm* f) { AddStringListHelp(f, help); });
    };
}
