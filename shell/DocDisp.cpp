#include "shell/DocDisp.h"

#include "shell/ClipBankWindow.h"
#include "resources/CommandIds.h"
#include "shell/HighlightLayers.h"

#include <algorithm>
#include <filesystem>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/DocProps.h"
#include "document/Undo.h"
#include "formats/native/DocIO.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Mdi.h"
#include "platform/Unicode.h"
#include "shell/DocDispFileTypes.h"
#include "shell/DocBar.h"
#include "shell/DocDispTemplates.h"
#include "shell/DocForm.h"
#include "shell/FastNav.h"
#include "shell/SideBySide.h"
#include "shell/Main.h"
#include "shell/Projects.h"
#include "shell/ShellHooks.h"
#include "shell/ReturnPoint.h"
#include "shell/ShellServices.h"
#include "shell/MainUI.h"
#include "commands/Command.h"
#include "commands/HotKeys.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

TDocDispatcher* g_dispatcher = nullptr;

bool IsFormattedExtension(const std::u16string& path)
{
    const int32_t f = FormatOfExtension(path);
    return f >= dfmtRtf && f <= dfmtWri && f != dfmtText;
}

}

void FreeUnopenedDoc(TDoc* doc)
{
    doc->CloseFileHandle();
    delete doc;
}

void KeepSafeCopiesOfOpenDocuments()
{
    if (!g_dispatcher)
        return;
    for (TDoc* doc : g_dispatcher->OpenDocs) {
        doc->HasSafeCopy = 0;
        doc->SetFlag(dfHasSafeCopy, false);
    }
}

TDocDispatcher* GetDocDispatcher() { return g_dispatcher; }

TDocDispatcher* CreateDocDispatcher()
{
    if (!g_dispatcher)
        g_dispatcher = new TDocDispatcher;
    return g_dispatcher;
}

void FreeDocDispatcher()
{
    delete g_dispatcher;
    g_dispatcher = nullptr;
}

uint16_t ShellStateFlags() { return g_dispatcher ? g_dispatcher->StateFlags : 0; }
uint16_t& ShellStateFlagsToChange() { return CreateDocDispatcher()->StateFlags; }

TDoc* GetActiveDoc() { return g_dispatcher ? g_dispatcher->ActiveDoc : nullptr; }

void SetActiveDoc(TDoc* doc)
{
    if (doc || g_dispatcher)
        CreateDocDispatcher()->ActiveDoc = doc;
}

std::u16string ExpandDocPath(const std::u16string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    std::filesystem::path p(Utf16ToUtf8(path));
    std::filesystem::path abs = std::filesystem::absolute(p, ec);
    if (ec)
        return path;
    return Utf8ToUtf16(abs.lexically_normal().string());
}

TDoc* FindOpenDoc(const std::u16string& path, bool normalise)
{
    if (!g_dispatcher)
        return nullptr;
    const std::u16string p = normalise ? FixPortableDrive(ExpandDocPath(path)) : path;
    auto& docs = g_dispatcher->OpenDocs;
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (SamePath((*it)->FileName, p))
            return *it;
    return nullptr;
}

bool IsDocOpen(const std::u16string& path) { return FindOpenDoc(path, true) != nullptr; }

TDoc* FindDocById(int32_t id)
{
    if (!g_dispatcher)
        return nullptr;
    for (TDoc* d : g_dispatcher->OpenDocs)
        if (d->Serial == id)
            return d;
    return nullptr;
}

bool CheckDocumentLimit()
{
    const int32_t open = g_dispatcher ? int32_t(g_dispatcher->OpenDocs.size()) : 0;
    if (open < MaxOpenDocuments || (ShellStateFlags() & ssLimitLifted))
        return true;
    ShowInfoBoxFmtInt("No more than %d documents can be opened at a time.", MaxOpenDocuments);
    return false;
}

TDocDispatcher::TDocDispatcher()
    : ReturnPoint(std::make_unique<TReturnPoint>()),
      FastNavSlots(std::make_unique<std::array<TFastNavigationSlot, 10>>()),
      SideBySide(std::make_unique<TSideBySideState>())
{
}

TDocDispatcher::~TDocDispatcher()
{
    while (!OpenDocs.empty())
        CloseDocument(OpenDocs.back(), true);
}

void TDocDispatcher::AddAndShow(TDoc* doc)
{
    const bool wasActive = GetActiveDoc() != nullptr;
    OpenDocs.push_back(doc);
    TDocForm* form = FormOf(doc);
    if (!form)
        return;
    UpdateDocCaptions(doc);
    form->Show();
    if (form->WindowState() == wsMinimized)
        form->SetWindowState(wsNormal);
    if (LiveOptions().NewDoc->Maximize && !wasActive)
        form->SetWindowState(wsMaximized);
    form->RefreshLayout();
    form->UpdateWindowIcon();
    // The area reports the activation; the offscreen platform may not.
    if (GetActiveDoc() != doc && form->HandleAllocated())
        MdiActivate(form->Handle());
}

bool TDocDispatcher::OpenFile(const std::u16string& pathIn)
{
    const bool project = SameExtension(ExtensionOf(pathIn), u".sdpr");
    if (!project && !CheckDocumentLimit())
        return false;
    const std::u16string path = FixPortableDrive(pathIn);
    if (IsPictureFileName(path))
        return OpenPictureAsDocument(path);
    if (project)
        return OpenProject(path);
    return OpenDocument(path, dfmtDetect, (ShellStateFlags() & ssReopeningReloadList) ? 5 : 1);
}

bool TDocDispatcher::OpenDocument(const std::u16string& pathIn, int32_t format, uint32_t flags)
{
    const std::u16string path = pathIn.empty() ? pathIn : ExpandDocPath(pathIn);
    if (TDoc* open = FindOpenDoc(path, true)) {
        ActivateDocument(*open);
        const bool changed = open->Modified || open->Flag(dfNewNeverSaved) || open->RestoredCopy;
        bool revert = false;
        if (!(ShellStateFlags() & ssStartupOpening) && changed) {
            revert = ShowMessageBoxFmtW("You are trying to open \"%s\". This document is already being edited in "
                                        "Scrivora.\rDo you want to ignore all possible changes made to the "
                                        "currently open document and revert to the version of \"%0:s\" that was "
                                        "last saved on your hard drive?",
                                        path, mkConfirmation, mbYes | mbNo) == mrYes;
        }
        if (!revert) {
            if (!(flags & odNoRecent))
                ShellUnitHooks().AddRecentDocument(path);
            UpdateDocCaptions(open);
            return false;
        }
        try {
            CloseDocument(open, true);
        } catch (...) {
        }
    }
    if (!(flags & odSafeCopy) && !CheckDocumentLimit())
        return false;
    TDoc* doc = NewDocWithForm();
    // A safe copy is rich text whatever its extension.
    doc->ViewKind = IsFormattedExtension(path) || (flags & odSafeCopy) ? LiveOptions().NewDoc->ViewMode
                                                                       : LiveOptions().NewDoc->ViewModeTXT;
    if (flags & odSafeCopy)
        doc->RestoredCopy = true;
    bool ok = false;
    const uint16_t saved = ShellStateFlags();
    ShellStateFlagsToChange() |= ssOpeningFile;
    try {
        if (FileExists(path) || !IsDefaultTemplatePath(path)) {
            TDocOpeningOptions options;
            options.FileName = path;
            options.Format = format;
            DocFileState(doc).SuppressOpenError = false;
            ok = doc->Open(options);
        } else {
            ok = LoadDefaultTemplateResource(path, doc);
        }
    } catch (...) {
        ShellStateFlagsToChange() = saved;
        FreeUnopenedDoc(doc);
        throw;
    }
    ShellStateFlagsToChange() = saved;
    if (!ok) {
        FreeUnopenedDoc(doc);
        return false;
    }
    ProgramHooks().Trace("document read");
    LoadFileHistory(*doc);
    if (!(flags & odNoRecent))
        ShellUnitHooks().AddRecentDocument(path);
    AddAndShow(doc);
    ProgramHooks().Trace("document window shown");
    // A file opened at start replaces the untouched blank document.
    if (CreationCounter == 1 && OpenDocs.size() > 1) {
        TDoc* first = OpenDocs.front();
        if (first != doc && first->Flag(dfNewNeverSaved) && !first->Modified &&
            (!first->UndoHistory || first->UndoHistory->Count() == 0)) {
            try {
                CloseDocument(first, true);
            } catch (...) {
            }
        }
    }
    ++CreationCounter;
    return true;
}

void TDocDispatcher::CloseDocument(TDoc* doc, bool destroy)
{
    auto it = std::find(OpenDocs.begin(), OpenDocs.end(), doc);
    if (it == OpenDocs.end())
        return;
    EndSideBySideWith(doc);
    it = std::find(OpenDocs.begin(), OpenDocs.end(), doc);
    const bool terminating = Application && Application->Terminated();
    TDocForm* form = FormOf(doc);
    if (!terminating && OpenDocs.size() == 1 && form)
        LiveOptions().NewDoc->Maximize = form->WindowState() == wsMaximized;
    OpenDocs.erase(it);
    SelectedDocs.erase(std::remove(SelectedDocs.begin(), SelectedDocs.end(), doc), SelectedDocs.end());
    if (SelectedDocs.size() == 1)
        SelectedDocs.clear();
    if (ActiveDoc == doc)
        ActiveDoc = nullptr;
    ForgetReturnPointOf(doc);
    ForgetHighlightState(doc);
    if (TMainForm* main = GetMainForm2(); main && main->DocToActivate == doc)
        main->DocToActivate = nullptr;
    // The Darido Zoda's document belongs to the clipboard manager: its window only hides.
    if (EmergencySaveRunning() || !HideClipBankOnClose(doc)) {
        if (form && !destroy && !terminating)
            form->DetachAndRelease();
        delete doc;
    }
    if (OpenDocs.empty()) {
        ActiveDoc = nullptr;
        if (!terminating) {
            UpdateMainUINow();
            HideFloatingTools();
        }
    } else if (!ActiveDoc && !terminating) {
        if (TMainForm* main = GetMainForm2(); main && main->ClientHandle())
            if (HWND now = MdiGetActive(main->ClientHandle()))
                if (auto* f = dynamic_cast<TDocForm*>(FindControl(now));
                    f && std::find(OpenDocs.begin(), OpenDocs.end(), f->Doc) != OpenDocs.end())
                    ActiveDoc = f->Doc;
    }
    InvalidateMainUI();
}

bool TDocDispatcher::OpenPictureAsDocument(const std::u16string& path)
{
    if (!NewDocument(std::u16string(), FormatFromName(LiveOptions().Templates->DefDocFmt), false))
        return false;
    TDoc* doc = OpenDocs.back();
    ShellUnitHooks().InsertPictureFile(doc, path);
    ClearUndoPart(doc);
    ClearRedoPart(doc);
    doc->SetModified(false);
    // Named after the picture, but never saved: its first save asks for a
    // name, so no file of that name is overwritten unasked.
    const std::u16string ext = ExtensionOf(doc->FileName);
    const std::u16string named = path.substr(0, path.size() - ExtensionOf(path).size()) + ext;
    if (!FindOpenDoc(named, false))
        doc->FileName = named;
    doc->SetFlag(dfNewNeverSaved, true);
    UpdateDocCaptions(doc);
    return true;
}

void TDocDispatcher::DropFiles(const std::vector<std::u16string>& drop, int mode)
{
    const std::vector<std::u16string> files = GetDroppedFileList(drop, mode);
    if ((mode == 1 || mode == 2) && !files.empty()) {
        if (OpenDocs.empty())
            HotKeyHooks().ExecuteCommand(cmNewDocument);
        TDoc* target = GetCommandTargetDoc();
        if (!target)
            return;
        target->PushFlagOn(dfInsertingSpecial);
        if (mode == 1)
            InsertFilesIntoDocument(*target, files);
        else
            InsertFileLinks(*target, files);
        target->PopFlag();
        return;
    }
    if (mode != 0)
        return;
    for (const std::u16string& f : files) {
        if (!CheckDocumentLimit())
            break;
        OpenFile(f);
    }
}

void AddRecentDocument(const std::u16string& path)
{
    TOptionsHolder* o = GetOptionsHolder();
    if (!o || !o->RecentDocs || path.empty())
        return;
    o->RecentDocs->AddFile(path);
    o->RecentDocs->Trim(LiveOptions().General->Histories);
    GetCommandManager()->StateFlags |= csfRecentChanged;
    InvalidateMainUI();
}

namespace {

// A document freed by whatever road: nothing of the shell points at it any more.
void ForgetDocument(TDoc* doc)
{
    if (g_dispatcher) {
        auto& open = g_dispatcher->OpenDocs;
        open.erase(std::remove(open.begin(), open.end(), doc), open.end());
        auto& selected = g_dispatcher->SelectedDocs;
        selected.erase(std::remove(selected.begin(), selected.end(), doc), selected.end());
        if (g_dispatcher->ActiveDoc == doc)
            g_dispatcher->ActiveDoc = nullptr;
    }
    if (TMainForm* main = GetMainForm2(); main && main->DocToActivate == doc)
        main->DocToActivate = nullptr;
    if (CriticalEdit.Doc == doc) {
        CriticalEdit.Doc = nullptr;
        CriticalEdit.Depth = 0;
    }
    if (TDocBar* bar = GetDocBar()) {
        if (bar->DropHoverDoc == doc)
            bar->DropHoverDoc = nullptr;
        // Its button goes now: the bar may paint before it is rebuilt.
        auto& buttons = bar->Buttons;
        const auto gone = std::remove_if(buttons.begin(), buttons.end(),
                                         [doc](const TDocBar::TButton& b) { return b.Doc == doc; });
        if (gone != buttons.end()) {
            buttons.erase(gone, buttons.end());
            bar->HotIndex = -1;
            bar->ActiveIndex = bar->FindButton(GetActiveDoc());
        }
        bar->RebuildPending = true;
    }
}

}

void InstallDocDispatcherHooks()
{
    ShellUnitHooks().AddRecentDocument = AddRecentDocument;
    DocIOHooks.AddRecentFile = AddRecentDocument;
    DocIOHooks.ClearUndoPart = ClearUndoPart;
    DocEvents.Closing.Subscribe([](TDoc& doc) { ForgetDocument(&doc); });
    // The Save command, the document bar's marks and the caption (a saved
    // restored copy is no longer marked) follow the flag.
    DocEvents.ModifiedChanged.Subscribe([](TDoc& doc) {
        if (TDocBar* bar = GetDocBar())
            bar->Invalidate();
        if (FormOf(&doc))
            UpdateDocCaptions(&doc);
        InvalidateMainUI();
    });
    FileBandHooks().ChooseDocTemplate = ChooseDocTemplate;
    FileBandHooks().AlwaysShowTemplates = AlwaysShowTemplates;
}
