#include "shell/PictureDialogs.h"
#include "shell/ShellInstall.h"
#include "shell/BrowseObjects.h"
#include "shell/ClipBankWindow.h"
#include "shell/ClipLibPanel.h"
#include "shell/FindPanel.h"
#include "shell/Ruler.h"

#include "commands/FormatPalette.h"
#include "commands/ObjectBandHooks.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/ListGallery.h"
#include "dialogs/SymbolsWindow.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocDeps.h"
#include "document/Undo.h"
#include "formats/native/DocIO.h"
#include "foundation/ColorModes.h"
#include "foundation/Colors.h"
#include "foundation/CommandLine.h"
#include "foundation/HyperBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "platform/Font.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Caret.h"
#include "platform/Mdi.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "shell/ControlBoard.h"
#include "shell/DocBar.h"
#include "shell/DocDisp.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocDispTemplates.h"
#include "shell/DocForm.h"
#include "shell/DocFormKeys.h"
#include "shell/DocFormScroll.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/SafeCopies.h"
#include "shell/SaveCommands.h"
#include "shell/MainUI.h"
#include "shell/PickList.h"
#include "shell/ProgramServices.h"
#include "shell/ShellHooks.h"
#include "shell/Personalize.h"
#include "shell/ShellServices.h"
#include "shell/EbookSave.h"
#include "shell/WebPageSave.h"
#include "shell/WindowCommands.h"

TShellUnitHooks& ShellUnitHooks()
{
    static TShellUnitHooks hooks;
    return hooks;
}

TShellSoundHooks& ShellSoundHooks()
{
    static TShellSoundHooks hooks;
    return hooks;
}

namespace {

TDocForm* UsableForm(TDoc& doc)
{
    TDocForm* f = FormOf(&doc);
    return f && f->CanUse() && f->HandleAllocated() ? f : nullptr;
}

void RepaintWindow(TDoc& doc)
{
    if (TDocForm* f = UsableForm(doc)) {
        InvalidateRect(f->Handle(), &f->TextArea, FALSE);
        UpdateWindow(f->Handle());
    }
}

void ScrollWindowContents(TDoc& doc, int32_t dx, int32_t dy)
{
    if (TDocForm* f = UsableForm(doc)) {
        ScrollWindowEx(f->Handle(), -dx, -dy, &f->TextArea, &f->TextArea);
        UpdateWindow(f->Handle());
    }
}

void InstallWindowHooks()
{
    TViewWindowHooks& w = ViewWindowHooks;
    w.Repaint = RepaintWindow;
    w.ScrollContents = ScrollWindowContents;
    w.UpdateScrollBars = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->UpdateScrollBars();
    };
    w.RecreateCaret = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->RecreateCaret();
    };
    w.PagesArranged = [](TDoc& doc, bool relayout) {
        TDocForm* f = FormOf(&doc);
        if (!f)
            return;
        // A window never shown is an off-screen view (a preview's bitmap):
        // it keeps the size it was given.
        if (relayout && f->Visible())
            f->ArrangeControls(f->ClientRect());
        f->UpdateScrollBars();
    };
    w.HideCaret = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->HideCaretIfShown();
    };
    w.IsActiveDocument = [](TDoc& doc) { return GetActiveDoc() == &doc; };
    w.ArrangeControls = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->ArrangeControls(f->ClientRect());
    };
    w.Activate = [](TDoc& doc) {
        TDocForm* f = FormOf(&doc);
        // Documents closing with the program bring no window forward.
        if (!f || ProgramClosing())
            return;
        if (f->WindowState() == wsMinimized)
            f->SetWindowState(wsNormal);
        if (TDocForm* active = GetActiveDocForm(); active != f) {
            PlayEventSound(4400);
            if (active && active->WindowState() == wsMaximized && f->WindowState() != wsMaximized)
                f->SetWindowState(wsMaximized);
        }
        if (f->HandleAllocated())
            MdiActivate(f->Handle());
        SetActiveDoc(&doc);
    };

    // A new view kind: the window lays its controls out before the layout
    // is made again.
    DocEvents.ViewChanged.Subscribe([](TDoc& doc, uint32_t what) {
        if (TDocForm* f = FormOf(&doc); f && (what & vcViewKind))
            f->ArrangeControls(f->ClientRect());
    });

    TViewPaintServices& p = ViewPaintServices;
    p.GetWindowDC = [](TDoc& doc) -> HDC {
        TDocForm* f = UsableForm(doc);
        return f ? GetDC(f->Handle()) : nullptr;
    };
    p.ReleaseWindowDC = [](TDoc& doc, HDC dc) {
        TDocForm* f = FormOf(&doc);
        ReleaseDC(f && f->HandleAllocated() ? f->Handle() : nullptr, dc);
    };
    p.TextAreaOrigin = [](TDoc& doc) {
        TDocForm* f = FormOf(&doc);
        return f ? TIntPoint{f->TextArea.left, f->TextArea.top} : TIntPoint{};
    };
    p.ShowCaret = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc); f && f->UpdateCaretPending())
            f->ShowCaretNow();
    };
}

void InstallDocumentHooks()
{
    DocServices.CreateDocForm = [](TDoc* doc) -> TObject* { return new TDocForm(doc); };
    DocServices.FindOpenDocument = [](const std::u16string& name) { return FindOpenDoc(name, true); };
    DocServices.TemplatesFolder = [] { return GetTemplatesFolder(); };
    // Untitled documents are named inside the documents folder.
    DocServices.DefaultDocumentsFolder = [] {
        const std::u16string& stored = LiveOptions().LoadSave->Paths[1];
        const std::u16string fallback = TOptionsHolder::DefaultFolderOfKind(1);
        const std::u16string folder = stored.empty() ? fallback : stored;
        // The default one lies in the program's own user folder and is made on first use: a save
        // dialog cannot start in a missing folder, and a new document's name there could not be written.
        if (folder == fallback && !FolderExists(folder))
            ForceFolders(folder);
        return folder;
    };

    DocIOHooks.OpenDefaultTemplate = [](TDocFormat format) {
        return OpenTemplateDoc(GetDefaultTemplateName(format));
    };
    DocIOHooks.OpenTemplate = [](const std::u16string& name) { return OpenTemplateDoc(name); };
    DocIOHooks.FreeDocUnlessOpen = FreeDocUnlessOpen;
    DocIOHooks.IsInTemplatesFolder = IsInTemplatesFolder;
    DialogHooks().ListTemplates = ListTemplates;
    DialogHooks().TemplatesFolder = GetTemplatesFolder;
    DialogHooks().ShowFragmentTemporarily = [](TDoc& doc, const TDocRange& range) {
        ShowFragmentTemporarily(doc, nullptr, range, false);
    };
    DialogHooks().EndTemporaryShow = EndTemporaryShow;
    DocIOHooks.InvalidateMainUI = InvalidateMainUI;
    DocIOHooks.AddDeniedReadOnly = [](const std::u16string& path) {
        if (TDocDispatcher* d = GetDocDispatcher())
            d->DeniedAccess.push_back(path);
    };

    UndoServices.ActivateDocument = [](TDoc* doc) {
        if (doc)
            ActivateDocument(*doc);
    };
    DocEvents.ViewChanged.Subscribe([](TDoc&, uint32_t what) {
        if (what & vcMainWindowNow)
            UpdateMainUINow();
        else if (what & vcMainWindow)
            InvalidateMainUI();
    });

    OptionsHooks().InvalidateMainUI = InvalidateMainUI;
    ObjectBandHooks().RelayoutAllDocForms = RelayoutAllDocForms;
    OptionsHooks().ActiveDocMaximized = [] {
        TDocForm* f = GetActiveDocForm();
        return f ? (f->WindowState() == wsMaximized ? 1 : 0) : -1;
    };
    OptionsHooks().LoadDocumentResource = LoadTemplateResource;

    // Links to documents open them here.
    ShellHooks().ActivateOpenDocument = [](const std::u16string& path) {
        TDoc* doc = FindOpenDoc(path, true);
        if (doc)
            ActivateDocument(*doc);
        return doc != nullptr;
    };
    ShellHooks().OpenDocumentFile = [](const std::u16string& path) {
        TDocDispatcher* d = GetDocDispatcher();
        if (d)
            d->OpenFile(path);
        return d != nullptr;
    };
    // A file about to be replaced or deleted leaves its window first; a
    // modified copy asks, as closing its window would.
    DialogHooks().CloseOpenDocument = [](const std::u16string& path) {
        TDoc* doc = FindOpenDoc(path, true);
        TDocDispatcher* d = GetDocDispatcher();
        if (!doc || !d)
            return true;
        if (auto* form = dynamic_cast<TDocForm*>(doc->Form)) {
            bool canClose = true;
            form->FormCloseQuery(nullptr, canClose);
            if (!canClose)
                return false;
        }
        d->CloseDocument(doc, true);
        return true;
    };
}

// Step 18: the dispatcher, the templates and the documents of the command
// line, while the start-up flag keeps the timers and the idle pass still.
void StartDispatcher()
{
    // The options are loaded by now: the main window takes its stored place
    // before it shows.
    if (TMainForm* m = GetMainForm2())
        m->ApplyStoredPlacement();
    CreateDocDispatcher();
    ProgramHooks().Trace("dispatcher");
    StartupOpen();
}

void FreeShell()
{
    // A close forced by the system asked nobody: the safe copies stay, so
    // that the next start offers them.
    if (ProgramState().DriveRemoval)
        KeepSafeCopiesOfOpenDocuments();
    FreeDocDispatcher();
    RemoveMailFolders();
}

}

void InstallShell()
{
    ScaleDocFormMetrics(96);
    InstallWindowHooks();
    InstallDocumentHooks();
    InstallDocFormMouse();
    // The formatting dialogs' "&Default..." buttons change the default template.
    DialogHooks().ChangeDefaultTemplate = ChangeDefaultTemplate;
    InstallSaving();
    InstallPictureDialogs();
    // File › Save Special › Save as Web Page.
    InstallWebPageSave();
    // File › Save Special › Save as eBook.
    InstallEbookSave();
    InstallDocDispatcherHooks();
    InstallShellCommandHooks();
    InstallMainUI();
    InstallDocFormKeys();
    InstallWindowCommands();
    InstallDocFormView();
    InstallShellServices();
    InstallProgramServices();
    InstallPersonalize();
    InstallPickList();
    InstallBrowseCommands();
    InstallControlBoard();
    InstallClipBankWindow();
    InstallClipLibPanel();
    InstallFindPanel();
    ScaleRulerMetrics(96);
    InstallRulers();
    ShellUnitHooks().PlaceCaret = CreateSystemCaret;
    HyperBoxHooks().ApplyPendingUIUpdate = UpdateMainUIIfPending;
    TProgramHooks& h = ProgramHooks();
    // A new colour mode lays every document window out again and repaints it.
    ColorModeHooks().RepaintMainArea = [] {
        if (TDocDispatcher* d = GetDocDispatcher())
            for (TDoc* doc : d->OpenDocs)
                if (TDocForm* f = FormOf(doc))
                    f->Invalidate();
        RepaintBoardListPanels();
    };
    h.CreateMainForm = [] {
        ScaleDocFormMetrics(zrv::platform::ScreenDpi());
        ScaleRulerMetrics(zrv::platform::ScreenDpi());
        ScaleDocBarMetrics(zrv::platform::ScreenDpi());
        if (ColorManager)
            ColorManager->RelayoutDocuments = RelayoutAllDocForms;
        // Fonts installed or removed while the program runs are heard of.
        zrv::platform::WatchFontFolders();
        return static_cast<TCustomForm*>(new TMainForm(nullptr));
    };
    h.DispatcherStart = StartDispatcher;
}

void FreeShellManagers()
{
    // The symbols window remembers its font and code in the options first.
    FreeSymbolsWindow();
    // The palette's hidden document goes while the documents' module still runs.
    FreeFormatPalette();
    // So does the List Gallery's, its setting written by now.
    FreeListGallery();
    FreeShell();
}
