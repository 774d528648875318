#include "services/find_clip/Hooks.h"

#include "editing/Editing.h"
#include "editing/Paste.h"
#include "foundation/BaseForms.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "services/find_clip/BatchConversion.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "services/find_clip/ClipCommands.h"
#include "services/find_clip/ClipLibrary.h"
#include "services/find_clip/ClipNamePopup.h"
#include "services/find_clip/ClipServices.h"
#include "foundation/ColorModes.h"
#include "formats/native/DocIO.h"
#include "document/DocDeps.h"
#include "formats/native/RTFWriter.h"
#include "foundation/Options.h"
#include "services/find_clip/HtmlLayout.h"
#include "services/find_clip/PasswordDialogs.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/Selection.h"
#include "editing/HeaderFooter.h"
#include "foundation/Memory.h"
#include "foundation/Colors.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "platform/App.h"
#include "platform/EscapeWatch.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindReplaceForm.h"

namespace {

TClipboardManager& Manager()
{
    CreateClipboardManager();
    return *GetClipboardManager();
}

void ShowSelection(TDoc& doc, int mode)
{
    if (!doc.View)
        return;
    ScrollToCaret(doc, mode);
    Repaint(doc);
}

namespace {

void EndFoundState(TDoc& doc)
{
    if (!doc.Flag(dfKeepFindState))
        SearchStateOf(doc).Found = false;
}

} // namespace

// The search, its commands and windows in the running program.
void InstallFind()
{
    // Moving the selection or editing through the model ends the "selection
    // is the last match" state, unless the document keeps it (dfKeepFindState).
    DocEvents.SelectionChanged.Subscribe([](TDoc& doc) { EndFoundState(doc); });
    DocEvents.TextChanged.Subscribe([](TDoc& doc, const TDocRange&) { EndFoundState(doc); });
    DocEvents.FormatsChanged.Subscribe([](TDoc& doc, uint32_t) { EndFoundState(doc); });
    BaseFormHooks().FindWindowCorners = FindWindowCorners;
    FindCommandServices.ProcessMessages = [] {
        if (Application)
            Application->ProcessMessages();
    };
    FindCommandServices.EscPressed = zrv::platform::EscapePressedDuringWatch;
    FindCommandServices.WatchEsc = [](bool on) { on ? zrv::platform::StartEscapeWatch() : zrv::platform::StopEscapeWatch(); };
    TFindCommandServices& c = FindCommandServices;
    c.EnableOtherWindows = [](bool enable) {
        if (enable) {
            zrv::platform::ReleaseOtherWindows();
            return;
        }
        TFindReplaceForm* f = ExistingFindReplaceForm();
        zrv::platform::HoldOtherWindows(f && f->Visible() && f->HandleAllocated() ? f->Handle() : nullptr);
    };
    c.WindowVisible = [] {
        TFindReplaceForm* f = ExistingFindReplaceForm();
        return f && f->Visible();
    };
    c.WindowActive = [] {
        TFindReplaceForm* f = ExistingFindReplaceForm();
        return f && f->Visible() && f->Active();
    };
    c.ShowWindow = [](bool show) {
        if (TFindReplaceForm* f = ExistingFindReplaceForm())
            show ? f->Show() : f->Hide();
    };
    c.FocusBox = [](bool replace) {
        TFindReplaceForm* f = ExistingFindReplaceForm();
        if (!f || !f->Visible())
            return;
        (replace ? f->ReplaceCmbBx : f->FindCmbBx)->SetFocus();
    };
    c.RefreshScopeLabel = [] {
        if (TFindReplaceForm* f = ExistingFindReplaceForm())
            f->RefreshScope();
    };
    c.ShowSelection = ShowSelection;
    c.Repaint = [](TDoc& doc) {
        if (doc.View)
            Repaint(doc);
    };
    c.ClipboardText = [] {
        TClipboardManager& m = Manager();
        std::u16string text;
        if (m.Open(10000)) {
            TMemory data;
            const UINT format = m.GetTextFormat();
            if (format != UINT(-1) && m.GetFormatData(format, data))
                text.assign(reinterpret_cast<const char16_t*>(data.Data()), size_t(data.Length()) / 2);
            while (!text.empty() && text.back() == 0)
                text.pop_back();
            m.Close();
        }
        return text;
    };
}

// The history follows the options, and the Darido Zoda answers for its document.
void InstallClipboardHistory()
{
    DocServices.DaridoZodaPath = GetClippyBankPath;
    OptionsHooks().TrimClipboardHistory = [](int limit) {
        if (TClipboardManager* m = GetClipboardManager())
            m->TrimHistory(limit);
    };
    OptionsHooks().ClipBankShown = [] { return ClipServices.BankShown() ? 1 : 0; };
    RtfWriterHooks.IsClipboardBank = [](TDoc* doc) {
        TClipboardManager* m = GetClipboardManager();
        return doc && m && m->HasClippyBank() && m->GetClippyBank()->Doc() == doc;
    };
}

// The clip library: saves into it are noticed, and the thumbnails follow the colour mode.
void InstallClipLibrary()
{
    DocIOHooks.IsInClipLibraryFolder = IsInClipLibraryFolder;
    DocIOHooks.ClipLibraryChanged = [] {
        MarkClipLibraryChanged();
        ClipServices.LibraryChanged();
    };
    RtfWriterHooks.ClipLibraryCopyRunning = [] {
        const TClipboardManager* m = GetClipboardManager();
        return m && m->ClipLibraryCopy;
    };
    ColorModeHooks().ResetPreviewCache = [] { ThumbnailCache().Clear(); };
    DocEvents.ViewChanged.Subscribe([](TDoc&, uint32_t what) {
        if (what & vcTypingPopups)
            HideClipNamePopup();
    });
}

} // namespace

void InstallFindClip()
{
    // The HTML the clipboard offers measures the laid-out document.
    InstallHtmlWriterLayout();

    TPasteClipboardServices& p = PasteClipboardServices;
    p.Open = [](uint32_t timeout) { return Manager().Open(timeout); };
    p.Close = [] { Manager().Close(); };
    p.PasteKind = [] { return Manager().GetPasteKind(); };
    p.HasFormat = [](uint32_t format) { return Manager().HasFormat(format); };
    p.ReadFormat = [](uint32_t format, TMemory& out) { return Manager().GetFormatData(format, out); };
    p.TextFormat = [] { return uint32_t(Manager().GetTextFormat()); };
    p.NativeFlags = [] { return Manager().GetNativeFlags(); };

    // The typing language may follow the text last copied.
    EditingServices.ClipboardLocale = [] {
        TClipboardManager& m = Manager();
        const bool wasOpen = m.IsOpen();
        if (!wasOpen && !m.Open(0))
            return int32_t(0);
        const int32_t language = m.GetLanguage();
        if (!wasOpen)
            m.Close();
        return language;
    };
    InstallPasswordDialogs();
    InstallFind();
    InstallClipboardHistory();
    InstallClipLibrary();
    MsgHooks().SetClipboardText = [](const std::u16string& text) {
        TClipboardManager& m = Manager();
        if (!m.Open(10000))
            return false;
        m.SetText(text);
        m.Close();
        return true;
    };
}

void CreateFindClipManagers() { CreateClipboardManager(); }

void FreeFindClipManagers()
{
    FreeClipboardManager();
    FreeClipNamePopup();
    FreeClipLibrary();
    FreeFindWindows();
    FreeBatConvForm();
    FreePatterns();
}
