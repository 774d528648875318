#include "shell/ShellServices.h"

#include "services/find_clip/Clipboard.h"
#include "services/find_clip/ClippyBank.h"
#include "shell/ClipBankWindow.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/FileBandHooks.h"
#include "commands/HotKeys.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Statistics.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "editing/Bookmarks.h"
#include "editing/EditHistory.h"
#include "editing/Format.h"
#include "editing/Paste.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "formats/native/Encrypt.h"
#include "foundation/CommandLine.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "shell/DocDisp.h"
#include "resources/CommandIds.h"
#include "shell/SideBySide.h"
#include "shell/DocFormSplit.h"
#include "shell/DocDispTemplates.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/MainUI.h"
#include "shell/ReturnPoint.h"

namespace {

// ---- statistics and layout queries -------------------------------------------------------------

void InstallStatistics()
{
    TStatisticsServices& s = StatisticsServices;
    s.PlaceOf = [](TDoc& doc, int32_t par, int32_t offset, int32_t& line, int32_t& page) {
        line = PlacedLineOfOffset(doc, par, offset);
        page = PlacedPageOfPos(doc, par, offset);
    };
    s.MouseBusy = [](TDoc& doc, uint32_t stateBits) {
        TDocForm* f = FormOf(&doc);
        return f && ((f->MouseFlags & stateBits) || f->RulerDragging());
    };
}

// ---- the document model's questions ------------------------------------------------------------

void InstallDocumentQuestions()
{
    // The mouse tool of commands 701-705 and what it carries.
    SelectionServices.CurrentMouseTool = [](TMouseTool& tool) {
        switch (GetCommandManager()->MouseToolMode) {
        case mtEasyHand:
        case mtFormatBrush:
        case mtHighlight:
        case mtFontColor: break;
        default: return false;
        }
        tool.Tool = GetCommandManager()->MouseToolMode;
        tool.BrushFormat = FormatBrush().CharFormat;
        tool.HighlightColor = int32_t(LiveOptions().General->HiliteCol);
        tool.PenColor = int32_t(LiveOptions().General->FontCol);
        return true;
    };
    DocEvents.SelectionChanged.Subscribe([](TDoc&) { RestartBackgroundStatistics(); });

    TextRecordServices.ResetLines = [](TDoc&, TPar& par) { ResetLines(par, false, 0); };

    // Formatting: the caret takes the new format's shape and the bars show it.
    FormatServices.CaretAndBars = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc); f && f->CanShowCaret())
            RecreateSystemCaret(doc);
        InvalidateMainUI();
    };
    FormatServices.PaginateAll = [](TDoc& doc) {
        PaginateAll(doc);
        return PageCount(doc);
    };
    FormatServices.ShrinkFailed = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->RepaintView();
    };
}

// ---- the return point and recent edit positions -------------------------------------------------

void InstallNavigation()
{
    DispatchServices.ForgetJumpBack = [](TDoc*) { ClearReturnPoint(); };
    EditHistoryServices.ReturnToJumpPoint = GoToReturnPoint;
    EditHistoryServices.Activate = [](TDoc& doc) {
        ActivateDocument(doc);
        if (TDocForm* f = FormOf(&doc); f && f->HandleAllocated() && f->CanShowCaret())
            f->SetFocus();
    };
}

// ---- pastes, drops and the recent lists ---------------------------------------------------------

void AddToList(TFileList* list, const std::u16string& file)
{
    if (!list || file.empty())
        return;
    list->AddFile(file);
    InvalidateMainUI();
}

void InstallRecentLists()
{
    PasteServices.InsertFiles = InsertFilesIntoDocument;
    PasteServices.PictureUsed = [](const std::u16string& file) {
        if (TOptionsHolder* o = GetOptionsHolder())
            AddToList(o->InsertPics.get(), file);
    };
    PasteServices.FileInserted = [](const std::u16string& file) {
        if (TOptionsHolder* o = GetOptionsHolder())
            AddToList(o->InsertDocs.get(), file);
    };
    FileBandHooks().RemoveRecentDocument = [](const std::u16string& path) {
        TOptionsHolder* o = GetOptionsHolder();
        if (!o || !o->RecentDocs || o->RecentDocs->Locked)
            return;
        auto& items = o->RecentDocs->Items;
        const auto end = std::remove(items.begin(), items.end(), path);
        if (end == items.end())
            return;
        items.erase(end, items.end());
        InvalidateMainUI();
    };
}

// ---- the options holder ---------------------------------------------------------------------------

void InstallOptionsQuestions()
{
    TOptionsHooks& h = OptionsHooks();
    h.HasSwitch = HasSwitch;
    h.SwitchValue = [](int index) { return SwitchValue(index); };
    h.Screen = [] {
        TScreenInfo s;
        s.Width = GetSystemMetrics(SM_CXSCREEN);
        s.Height = GetSystemMetrics(SM_CYSCREEN);
        s.Dpi = zrv::platform::ScreenDpi();
        s.FromPlatform = true;
        // The monitor of the main window first, then the primary one.
        std::vector<HMONITOR> monitors;
        if (TMainForm* m = GetMainForm2(); m && m->HandleAllocated())
            monitors.push_back(MonitorFromWindow(m->Handle(), MONITOR_DEFAULTTONULL));
        monitors.push_back(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
        for (HMONITOR mon : monitors) {
            MONITORINFO info;
            if (!mon || !GetMonitorInfoW(mon, &info))
                continue;
            const TScreenRect r{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
            const bool known = std::any_of(s.Monitors.begin(), s.Monitors.end(), [&](const TScreenRect& k) {
                return k.left == r.left && k.top == r.top && k.right == r.right && k.bottom == r.bottom;
            });
            if (!known && r.right > r.left && r.bottom > r.top)
                s.Monitors.push_back(r);
        }
        return s;
    };
    h.OpenRtfTextAsDocument = [](const std::string& rtf) -> TDoc* {
        if (rtf.empty())
            return nullptr;
        TDoc* doc = NewDocWithoutForm();
        TDocOpeningOptions options;
        InitOpeningOptions(options, rtf.data(), int32_t(rtf.size()));
        const bool ok = OpenDocCatching(*doc, options);
        if (!ok) {
            FreeDocUnlessOpen(doc);
            return nullptr;
        }
        // It goes back into the settings when saved.
        DocFileState(doc).SettingStore = true;
        return doc;
    };
    h.DocHasStyle = [](TDoc* doc, int styleNumber) {
        const auto* list = doc ? dynamic_cast<TStyleList*>(doc->StyleList) : nullptr;
        return list && list->FindBuiltIn(styleNumber) >= 0;
    };
    h.FreeDocument = FreeDocUnlessOpen;
    // After the options dialog: the interface, and the captions, which
    // follow the file-name display options.
    h.RefreshAfterOptions = [] {
        UpdateDocCaptions(nullptr);
        UpdateMainUINow();
    };
}

// ---- commands, message boxes and outside files ----------------------------------------------------

void InstallCommandQuestions()
{
    CommandHooks().DaridoZoda = []() -> TDoc* {
        TClipboardManager* m = GetClipboardManager();
        return m && m->HasClippyBank() ? m->GetClippyBank()->Doc() : nullptr;
    };
    HotKeyHooks().FullScreen = IsFullScreen;
    CommandHooks().ShellCommandState = [](int32_t id) {
        if (id == cmDaridoZoda)
            return int(IsClipBankShown() ? csChecked : csUnchecked);
        if (const int state = SplitCommandState(id); state >= 0)
            return state;
        return SideBySideCommandState(id);
    };
    CommandHooks().DocWindowState = [](TDoc& doc) {
        TDocForm* f = FormOf(&doc);
        if (!f)
            return -1;
        switch (f->WindowState()) {
        case wsMinimized: return 1;
        case wsMaximized: return 2;
        default: return 0;
        }
    };
    CommandHooks().MinimizedByMinimizeAll = [](TDoc& doc) {
        const TDocForm* f = FormOf(&doc);
        return f && f->MinimizedByMinimizeAll;
    };
    CommandHooks().HasWritingTime = [](TDoc& doc) { return DocPropsOf(doc).EditingTime != 0; };
    FileBandHooks().ResetWritingTime = [](TDoc& doc) {
        ResetWritingData(doc);
        InvalidateMainUI();
    };

    // The caret is lost while a box is up: a step that is open recreates it when it ends.
    MsgBoxHooks().AfterBox = [] {
        if (!GetMainForm2())
            return;
        InvalidateMainUI();
        if (TDoc* doc = GetActiveDoc(); doc && doc->Flag(dfPerforming))
            doc->SetFlag(dfRecreateCaret, true);
    };
    ZipUiHooks.ShowErrorBox = [](const std::string& text) { ShowErrorBox(text); };
    DocIOHooks.CursorPos = [](int32_t& x, int32_t& y) {
        POINT p{};
        if (GetCursorPos(&p)) {
            x = p.x;
            y = p.y;
        }
    };
}

}

int32_t PlacedLineOfOffset(TDoc& doc, int32_t par, int32_t offset)
{
    if (par < 0 || par >= doc.ParCount())
        return -1;
    TPar& p = *doc.Par(par);
    if (!IsPlaced(p) || LineCount(p) == 0)
        return -1;
    return LineIndexOfChar(p, std::clamp(offset, 0, p.Length), 0, false);
}

int32_t PlacedPageOfPos(TDoc& doc, int32_t par, int32_t offset)
{
    const int32_t line = PlacedLineOfOffset(doc, par, offset);
    if (line < 0)
        return -1;
    const TLine* l = doc.Par(par)->Lines->Obj<TLine>(line);
    return IsLineOnLivePage(l) ? l->Box->Page->PageIndex : -1;
}

int32_t LinesBeforePar(TDoc& doc, int32_t par)
{
    int32_t n = 0;
    for (int32_t p = 0; p < par && p < doc.ParCount(); ++p) {
        const TPar* at = doc.Par(p);
        n += at->Lines ? at->Lines->Count() : 1;
    }
    return n;
}

namespace {

// Every step of one drop after its first is joined to the one before, so
// that one Undo takes the whole drop.
template <class TStep>
void JoinDropStep(TDoc& doc, bool& joined, TStep step)
{
    const uint32_t last = GetLastOperationId(&doc);
    step();
    if (GetLastOperationId(&doc) == last || HistoryCount(&doc) == 0)
        return;
    if (joined)
        ChainLastOperation(&doc);
    joined = true;
}

}

void InsertFilesIntoDocument(TDoc& doc, const std::vector<std::u16string>& files)
{
    bool joined = false;
    for (const std::u16string& file : files) {
        TPasteData data;
        data.Source = psFile;
        data.PasteCommand = pcPaste;
        data.FileName = file;
        data.FileFormat = 7;
        data.Flags = files.size() > 1 ? 1 : 0;
        JoinDropStep(doc, joined, [&] { RunPaste(doc, data); });
    }
}

void InsertFileLinks(TDoc& doc, const std::vector<std::u16string>& files)
{
    const TDocPos start = GetSelStartOrCaret(doc);
    MoveCaretTo(doc, start.Par, start.Offset, cpfCancelSelection);
    bool joined = false;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0)
            JoinDropStep(doc, joined, [&] {
                TMemory mark;
                mark.AddWideText(u"\r");
                PerformOperation(&doc, TOpTypeText{.Text = &mark});
            });
        const std::u16string instruction = BuildHyperlinkInstruction(files[i], u"", u"");
        JoinDropStep(doc, joined, [&] { InsertHyperlink(doc, instruction, &files[i]); });
    }
}

void InstallShellServices()
{
    InstallStatistics();
    InstallDocumentQuestions();
    InstallShellSlotServices();
    InstallNavigation();
    InstallRecentLists();
    InstallOptionsQuestions();
    InstallCommandQuestions();
}
