#include "commands/Command.h"

#include <algorithm>
#include <memory>

#include "commands/CommandAvail.h"
#include "commands/CommandHooks.h"
#include "commands/CommandTable.h"
#include "commands/HotKeys.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "formats/native/DocIO.h"
#include "foundation/Colors.h"
#include "foundation/Folders.h"
#include "platform/Format.h"
#include "resources/CommandIds.h"

void RefreshMainUI()
{
    CommandHooks().InvalidateMainUI();
}

TCommandHooks& CommandHooks()
{
    static TCommandHooks hooks;
    return hooks;
}

namespace {

std::unique_ptr<TCommandManager> g_manager;

constexpr int32_t FormatBrushCommands[] = {cmFormatBrush, cmParagraphFormat, cmLeftAlign, cmCenteredAlign, cmRightAlign,
                                           cmJustifiedAlign, cmSingleLineSpacing, cmOneAndHalfLineSpacing,
                                           cmDoubleLineSpacing, cmKeepWithNextParagraph, cmKeepParagraphLinesTogether,
                                           cmPageBreakBeforeParagraph, cmWidowOrphanControl, cmNoSpaceBetweenSameStyle,
                                           cmParagraphBordersShading, cmFontFormat, cmHighlight, cmFontColor, cmBold,
                                           cmItalic, cmUnderline, cmWordUnderline, cmDoubleUnderline, cmDottedUnderline,
                                           cmDashUnderline, cmDashDotUnderline, cmWaveUnderline, cmLongDashUnderline,
                                           cmDoubleWaveUnderline, cmHeavyWaveUnderline, cmStrikeout, cmDoubleStrikeout,
                                           cmSuperscript, cmSubscript, cmSmallCaps, cmAllCaps, cmApplyFontColor,
                                           cmUnderlineColor, cmSetFont, cmSetFontSize, cmTextShadow, cmSetStyle,
                                           cmSetUnderline, cmSetUnderlineColor};
static_assert(std::size(FormatBrushCommands) == 44);

const char16_t* const BrowseTargets[] = {
    u"find", u"graphic", u"heading", u"section", u"page", u"field", u"hyperlink", u"bookmark",
    u"footnote", u"endnote", u"repetition", u"overlong sentence", u"table",
};

} // namespace

bool IsFormatBrushCommand(int32_t id)
{
    return std::find(std::begin(FormatBrushCommands), std::end(FormatBrushCommands), id) !=
           std::end(FormatBrushCommands);
}

int32_t CommandAlias(int32_t id)
{
    if (id == cmPanelNewBookmark)
        return cmNewBookmark;
    if (id == cmPanelNewIndexEntry)
        return cmNewIndexEntry;
    return id;
}

// ---- manager -----------------------------------------------------------------

TCommandManager::TCommandManager()
    : NameTable(LoadIdTable("COMMANDHINTS", "COMMANDHINTS")), HintTable(LoadIdTable("COMMANDHINTS", "COMMANDEXTHINTS")),
      AvailabilityState(std::make_unique<TAvailabilityState>())
{
}

TCommandManager::~TCommandManager() = default;

TAvailabilityState& Availability()
{
    return *GetCommandManager()->AvailabilityState;
}

TCommandManager* GetCommandManager()
{
    if (!g_manager)
        CreateCommandManager();
    return g_manager.get();
}

void CreateCommandManager()
{
    if (g_manager)
        return;
    g_manager = std::make_unique<TCommandManager>();
}

void FreeCommandManager()
{
    g_manager.reset();
}

bool ExecuteCommand(int32_t id)
{
    return GetCommandManager()->Execute(id);
}

// ---- target document -----------------------------------------------------------

TDoc* GetCommandTargetDoc()
{
    const std::vector<TDoc*>& pushed = GetCommandManager()->PushedTargets;
    if (!pushed.empty() && pushed.back())
        return pushed.back();
    return CommandHooks().ActiveDoc();
}

void PushCommandTargetDoc(TDoc* doc) { GetCommandManager()->PushedTargets.push_back(doc); }

void PopCommandTargetDoc()
{
    std::vector<TDoc*>& pushed = GetCommandManager()->PushedTargets;
    if (!pushed.empty())
        pushed.pop_back();
}

// ---- names -----------------------------------------------------------------------

std::u16string GetCommandHotKeyText(int32_t id)
{
    switch (id) {
    case cmClosePrintPreview: id = cmPrintPreview; break;
    case cmCloseHeaderFooter: id = cmHeaderFooter; break;
    case cmSetZoom: id = cmOpenZoomListBox; break;
    case cmSetStyle: id = cmOpenStyleListBox; break;
    case cmSetFont: id = cmOpenFontListBox; break;
    case cmSetFontSize: id = cmOpenFontSizeListBox; break;
    default: break;
    }
    return CommandHooks().HotKeyText(id);
}

void TCommandManager::GetCommandName(int32_t id, uint32_t flags, std::u16string& name)
{
    id = CommandAlias(id);
    if (id == cmInstallPortable)
        name = IsPortable() ? u"Install as non-portable" : u"Install as portable";
    else if (id == cmBrowsePrevious || id == cmBrowseNext)
        name = Format(id == cmBrowsePrevious ? u"Previous %s" : u"Next %s",
                      {BrowseTargets[GetCommandManager()->BrowseTarget < std::size(BrowseTargets) ? GetCommandManager()->BrowseTarget : 0]});
    else
        name = LookupIdText(CommandNameTable(), id);
    if (!name.empty()) {
        if (flags & cnWithHotKey) {
            std::u16string key = GetCommandHotKeyText(id);
            if (!key.empty())
                name = Format(u"%s (%s)", {name, key});
        }
        if (flags & cnWithCategory) {
            for (int c = 0; c < CommandCategoryCount; ++c) {
                const auto& ids = CommandCategories[c].Commands;
                if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
                    name = Format(u"%s (Category: %s)", {name, CategoryNameOneLine(c)});
                    break;
                }
            }
        }
    } else if (!(flags & cnEmptyWhenUnnamed)) {
        name = u"Unknown command";
    }
}

std::u16string TCommandManager::GetCommandName(int32_t id, uint32_t flags)
{
    std::u16string name;
    GetCommandName(id, flags, name);
    return name;
}

std::u16string GetUndoRedoStepName(int32_t id)
{
    if ((id != cmUndo && id != cmRedo) || !IsCommandEnabled(id))
        return {};
    TDoc* doc = GetCommandTargetDoc();
    return id == cmUndo ? UndoStepName(doc) : RedoStepName(doc);
}

std::u16string GetVarCommandCaption(int kind, const std::u16string& parameter)
{
    switch (kind) {
    case 0:
        return Format(u"Font (%s)", {parameter});
    case 1: {
        int32_t halfPoints = 0;
        for (char16_t c : parameter)
            if (c >= u'0' && c <= u'9')
                halfPoints = std::min(halfPoints * 10 + (c - u'0'), 100000);
        std::u16string size = Format(u"%d", {halfPoints / 2});
        if (halfPoints % 2)
            size += u".5";
        return Format(u"Font size (%s pt)", {size});
    }
    case 2:
    case 3: {
        int64_t value = 0;
        bool negative = !parameter.empty() && parameter[0] == u'-';
        for (char16_t c : parameter)
            if (c >= u'0' && c <= u'9')
                value = std::min<int64_t>(value * 10 + (c - u'0'), int64_t(1) << 32);
        const int32_t color = int32_t(negative ? -value : value);
        std::u16string name;
        if (color == ColorAuto)
            name = kind == 2 ? u"Auto" : u"(None)";
        else if (ColorManager)
            name = ColorManager->GetColorName(COLORREF(color));
        else if (const char16_t* known = FindColorName(COLORREF(color)))
            name = known;
        return Format(kind == 2 ? u"Font color (%s)" : u"Highlight color (%s)", {name});
    }
    default:
        return {};
    }
}

// ---- paste choice -----------------------------------------------------------------

int32_t ChoosePasteCommand()
{
    if (!IsCommandEnabled(cmPasteCells))
        return cmPaste;
    const uint8_t shape = GetCommandManager()->ClipboardTableShape;
    if (shape == 1 && IsCommandEnabled(cmPasteAsNewColumns))
        return cmPasteAsNewColumns;
    TDoc* doc = GetCommandTargetDoc();
    if ((shape != 2 && shape != 3) || (doc && !HasSelection(*doc) && IsAtRowEnd(*doc)))
        return cmPasteCells;
    return cmPasteAsNewRows;
}

std::u16string GetPasteCommandCaption(int32_t id)
{
    switch (id) {
    case cmDelete: return u"&Delete";
    case cmCopy: return u"&Copy";
    case cmPasteAsNewRows: return u"Paste As New Rows";
    case cmPasteAsNewColumns: return u"Paste As New Columns";
    case cmPasteCells: return u"Paste Cells";
    case cmCut: return u"C&ut";
    default: return u"&Paste";
    }
}

// ---- deletable documents ------------------------------------------------------------

bool IsDeletableDoc(TDoc* doc)
{
    if (!doc || doc->IsDaridoZoda || doc->ReadOnly || doc->Flag(dfNewNeverSaved) || doc->FileName.empty())
        return false;
    const TDocFileState& state = DocFileState(doc);
    if (state.WorkingCopy || doc->RestoredCopy)
        return false;
    return FileExists(doc->FileName);
}

std::vector<TDoc*> GetDeletableDocs(bool fromDocBar)
{
    std::vector<TDoc*> docs;
    if (fromDocBar) {
        docs = CommandHooks().SelectedDocuments();
        if (docs.size() < 2)
            docs.clear();
    }
    if (!fromDocBar || docs.empty()) {
        docs.clear();
        if (TDoc* doc = GetCommandTargetDoc())
            docs.push_back(doc);
    }
    std::erase_if(docs, [](TDoc* d) { return !IsDeletableDoc(d); });
    return docs;
}
