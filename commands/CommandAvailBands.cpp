#include "commands/CommandAvail.h"

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "services/find_clip/FindWindow.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/SavedSearches.h"
#include "commands/HotKeys.h"
#include "commands/ObjectBand.h"
#include "commands/ReferenceCommands.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/FormatClipboard.h"
#include "document/Lists.h"
#include "editing/HeaderFooter.h"
#include "layout/ViewState.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "document/Undo.h"
#include "foundation/Lists.h"

namespace {

bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

bool HasFloatingObjects(TDoc& doc)
{
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0;
}

bool CanUndo(const TDoc& doc)
{
    return doc.HistoryPos >= 0 && doc.HistoryPos < HistoryCount(&doc);
}

bool CanRedo(const TDoc& doc)
{
    return doc.HistoryPos + 1 < HistoryCount(&doc);
}

// With a selection, it is not only row ends; without one, objects are selected.
bool SelectionOrObjects(TDoc& doc)
{
    if (HasSelection(doc))
        return NoRowEndOnlySelection(doc);
    return HasFloatingObjects(doc) ? true : Refuse(urNoSelection);
}

bool IsCaretInTable(TDoc& doc)
{
    return ParInTable(doc, doc.Caret.Par);
}

bool IsCaretInFirstTableRow(TDoc& doc)
{
    TDocRange table, row;
    GetTableRange(doc, doc.Caret.Par, table);
    GetRowRange(doc, doc.Caret.Par, row);
    return row.Start.Par == table.Start.Par;
}

bool PasteEnabled(int32_t id, TDoc& doc)
{
    if (!NoRowEndOnlySelection(doc))
        return false;
    TCommandManager& m = *GetCommandManager();
    RefreshClipboardState();
    const bool pending = CommandHooks().PendingPaste && CommandHooks().PendingPaste();
    if (!m.ClipboardHasData && !pending)
        return Refuse(urNoClipboardData);
    if (id < 3381 || id > 3384)
        return true;
    const uint8_t shape = m.ClipboardTableShape;
    if (shape == 255 || HasSelection(doc) || !IsCaretInTable(doc))
        return false;
    if (id == 3382)
        return (shape == 1 || shape == 3) && IsCaretInFirstTableRow(doc);
    return true;
}

bool EditCommandEnabled(int32_t id)
{
    switch (id) {
    case 3370: case 3485: case 3486: case 3682: case 4227: case 4548: case 5105: case 5215:
        return true;
    default:
        break;
    }
    if (id >= 4230 && id <= 4242)
        return true;
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    switch (id) {
    case 3200: case 3640: case 3641: case 3740:
        return true;
    case 3669: case 3670:
        return FindOptionCommandEnabled(id);
    case 3679:
        return !SavedSearches().empty();
    case 3678:
        return !FindWindowState().FindText.empty();
    case 3340: case 3420: case 3680: case 5250:
        return SelectionOrObjects(*doc);
    case 3360: case 3380: case 3381: case 3382: case 3383: case 3384: case 3400:
        return PasteEnabled(id, *doc);
    case 3840: case 3880:
        return CanUndo(*doc) ? true : Refuse(urNoUndo);
    case 3860: case 3900:
        return CanRedo(*doc) ? true : Refuse(urNoRedo);
    default: {
        bool handled = false;
        const bool enabled = ReferenceCommandEnabled(*doc, id, handled);
        return handled ? enabled : NoObjects(*doc);
    }
    }
}

bool Spotlight(TDoc& doc)
{
    return doc.View && ViewOf(doc).Spotlight ? true : Refuse(100);
}

bool SplitView(TDoc& doc)
{
    return doc.View && ViewOf(doc).Split ? true : Refuse(102);
}

bool NotDraftWrapped(TDoc& doc)
{
    return doc.ViewKind == vkDraftWrapped ? Refuse(urDraftWrapped) : true;
}

// Bits of the full-screen elements setting: what stays shown.
enum : uint32_t {
    fsgToolbars = 0x2, fsgRulers = 0x4, fsgScrollBars = 0x8, fsgControlBoard = 0x10, fsgDocBar = 0x20,
    fsgStatusBar = 0x40,
};
enum : uint32_t { vfHideDocBarForOne = 0x100, vfDocBarVertical = 0x800 };
enum : uint8_t { dbEmbedded = 0, dbTop = 1, dbBottom = 2, dbLeft = 3, dbRight = 4 };

bool FullScreen() { return HotKeyHooks().FullScreen && HotKeyHooks().FullScreen(); }

// In full screen only what the full-screen setting keeps.
bool KeptInFullScreen(uint32_t bit)
{
    return !FullScreen() || (uint32_t(LiveOptions().View->FSGUI) & bit) ? true : Refuse(urFullScreen);
}

bool ToolbarsAvailable() { return KeptInFullScreen(fsgToolbars); }

bool DocBarAvailable()
{
    const TViewOptions& v = *LiveOptions().View;
    const size_t open = CommandHooks().OpenDocuments ? CommandHooks().OpenDocuments().size() : 0;
    if ((v.Flags & vfHideDocBarForOne) && open < 2)
        return false;
    return v.DocBar[1] == dbEmbedded || KeptInFullScreen(fsgDocBar);
}

bool DocBarCommandEnabled(int32_t id)
{
    if (!DocBarAvailable())
        return false;
    const TViewOptions& v = *LiveOptions().View;
    if (id == 6100)
        return true;
    if (!v.DocBar[0])
        return false;
    const uint8_t at = v.DocBar[1];
    const bool side = at == dbLeft || at == dbRight, topOrBottom = at == dbTop || at == dbBottom;
    switch (id) {
    case 6133: return side;
    case 6134: return v.DocBar[2] == 1 && (topOrBottom || (side && (v.Flags & vfDocBarVertical)));
    case 6135: return topOrBottom;
    default: return true;
    }
}

// The widest page and its margin are wider than the text area at a fixed zoom.
bool ContentWiderThanWindow(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    return v.ZoomMode != zmFixed || v.MaxPageWidthPx + 20 > v.ClientSize.X;
}

bool ViewCommandEnabled(int32_t id)
{
    if (id == 6400 || (id >= 6420 && id <= 6479) || id == 6501 || id == 6502 || id == 7000 || id == 8121 ||
        (id >= 8140 && id <= 8143))
        return true;
    const TViewOptions& options = *LiveOptions().View;
    switch (id) {
    case 6070: case 6071: case 6072: return ToolbarsAvailable();
    case 6075: case 6076: case 6077:
        return options.Toolbars[0] != 0 && ToolbarsAvailable() && options.Toolbars[1] == 0;
    case 6078: case 6079: return options.Toolbars[0] != 0 && ToolbarsAvailable();
    case 6140: return KeptInFullScreen(fsgStatusBar);
    case 8139: return AutoColorModeOffered();
    default: break;
    }
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    switch (id) {
    case 6000: return NotPreview(*doc);
    case 6020: case 8110: return NotPreview(*doc) && PrintLayout(*doc);
    case 6060: return NotDraftWrapped(*doc) && KeptInFullScreen(fsgRulers);
    case 6065: return NotDraftWrapped(*doc) && KeptInFullScreen(fsgRulers) && PrintLayout(*doc);
    case 6080: {
        if (!KeptInFullScreen(fsgScrollBars) || !NotDraftWrapped(*doc))
            return false;
        const int32_t zoom = ViewOf(*doc).ZoomMode;
        return zoom != zmPageWidth && zoom != zmTextWidth && ContentWiderThanWindow(*doc);
    }
    case 6081: return KeptInFullScreen(fsgScrollBars);
    case 6100: case 6120: case 6121: case 6122: case 6123: case 6124: case 6125:
    case 6131: case 6132: case 6133: case 6134: case 6135:
        return DocBarCommandEnabled(id);
    case 6500: return NotPreview(*doc) && KeptInFullScreen(fsgControlBoard);
    case 6505: case 6506: case 6507:
        return options.ControlBoard[0] && NotPreview(*doc) && KeptInFullScreen(fsgControlBoard);
    case 6170: case 6172: case 6173: return PrintLayout(*doc);
    case 6171: return NotDraftWrapped(*doc);
    case 8100: case 8101: case 8102: case 8120: return NotPreview(*doc);
    case 8122: return Spotlight(*doc);
    case 8050:
        if (!HasSelection(*doc) && !HasFloatingObjects(*doc))
            return Refuse(urNoSelection);
        return IsSelectionFullyVisible(*doc) ? Refuse(10) : true;
    default: break;
    }
    if (id >= 8126 && id <= 8133)
        return SplitView(*doc);
    if (id == 7340)
        return SameAsPreviousEnabled(*doc);
    if (id >= 7300 && id <= 8000) {
        if (!IsEditingHeaderFooter(*doc))
            return Refuse(89);
        return true;
    }
    return true;
}

// The one list of the selection's paragraphs, or none (88).
const TAutoList* OneList(TDoc& doc)
{
    const TParFormat& f = doc.CurParFormat;
    if (IsParAttrUndefined(f, ppList) || !GetParAttr(f, ppList))
        return Refuse(88), nullptr;
    const TAutoList* list = ListOfHandle(GetParAttr(f, ppList));
    return list ? list : (Refuse(88), nullptr);
}

bool ParagraphCommandEnabled(int32_t id)
{
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    const bool panelId = id == 9330 || id == 9334 || id == 9335 || id == 9601 || id == 9610 || id == 9620 ||
                         id == 9625;
    if (!panelId && !NoObjects(*doc))
        return false;
    if (id != 9600 && id != 9625 && !NotRowEnds(*doc))
        return false;
    const TParFormat& f = doc->CurParFormat;
    switch (id) {
    case 9040:
        if (!NotBrush())
            return false;
        return ParFormatClipboard.Active ? true : Refuse(urNoParCopied);
    case 9310:
        if (!NotBrush())
            return false;
        return IsParAttrUndefined(f, ppStyle) ? Refuse(108) : true;
    case 9020: case 9100: case 9120: case 9140: case 9160: case 9170: case 9235: case 9240: case 9243: case 9246:
    case 9250: case 9251: case 9255: case 9256: case 9260: case 9280: case 9300: case 9315: case 9320: case 9321:
    case 9322:
        return NotBrush();
    case 9340: case 9341: case 9342: case 9343: {
        if (!OneList(*doc))
            return false;
        if (IsParAttrUndefined(f, ppListLevel))
            return Refuse(33);
        const int32_t level = GetParAttr(f, ppListLevel);
        if (id == 9340 || id == 9342)
            return level > 0 ? true : Refuse(38);
        return level < 8 ? true : Refuse(39);
    }
    case 9380: case 9381: case 9560: case 9561: case 9562: case 9563: case 9350: case 9351: case 9370: case 9371:
    case 9372: case 9373:
        return OneList(*doc) != nullptr;
    case 9530: case 9531: case 9532: {
        const TAutoList* list = OneList(*doc);
        if (!list)
            return false;
        if (IsParAttrUndefined(f, ppListLevel) || !list->IsBulletLevel(GetParAttr(f, ppListLevel)))
            return Refuse(87);
        return true;
    }
    case 9564: case 9565:
        if (!OneList(*doc))
            return false;
        return IsParAttrUndefined(f, ppListLevel) ? Refuse(33) : true;
    default:
        break;
    }
    // Commands of the side panels need a list or style chosen there; the
    // reason table names no style case, so that one shows no reason.
    if (id == 9330 || id == 9331 || (id >= 9333 && id <= 9335))
        return Refuse(67);
    if (id == 9332)
        return false;
    if (id == 9601 || id == 9609 || id == 9610 || id == 9615 || id == 9620)
        return Refuse(urNoReason);
    return true;
}

bool FontCommandEnabled(int32_t id)
{
    if (id == 12600)
        return true;
    TDoc* doc = nullptr;
    if (!NeedDoc(doc) || !NoObjects(*doc) || !NotRowEnds(*doc))
        return false;
    switch (id) {
    case 12020: case 12220: case 12240: case 12260: case 12280: case 12300: case 12320: case 12340: case 12360:
    case 12380: case 12400:
        return NotBrush();
    case 12040:
        if (!NotBrush())
            return false;
        return CommandHooks().FontFormatCopied && CommandHooks().FontFormatCopied() ? true
                                                                                    : Refuse(urNoFontCopied);
    case 12310:
        if (!PrintLayout(*doc))
            return false;
        return doc->Pages && doc->Pages->Count() > 1 ? true : Refuse(urSinglePage);
    default:
        return true;
    }
}

bool WindowCommandEnabled(int32_t id)
{
    const std::vector<TDoc*> docs = CommandHooks().OpenDocuments ? CommandHooks().OpenDocuments() : std::vector<TDoc*>();
    if (id >= 90105 && id <= 90113)
        return int32_t(docs.size()) >= id - 90104 ? true : Refuse(urNoDocumentNumber);
    if (id == 90400)
        return docs.size() >= 2 ? true : Refuse(urFewerThanTwoDocs);
    auto stateOf = [](TDoc& d) { return CommandHooks().DocWindowState ? CommandHooks().DocWindowState(d) : -1; };
    if (id == 90060) {
        for (TDoc* d : docs)
            if (const int state = stateOf(*d); state >= 0 && state != 1)
                return true;
        return Refuse(urNothingToMinimize);
    }
    if (id == 90080) {
        for (TDoc* d : docs)
            if (CommandHooks().MinimizedByMinimizeAll && CommandHooks().MinimizedByMinimizeAll(*d))
                return true;
        return Refuse(urNoneMinimizedByMinimizeAll);
    }
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    // The active window's state is already the one the command sets.
    if (id >= 90160 && id <= 90162)
        return stateOf(*doc) != id - 90160;
    return true;
}

} // namespace

void RefreshClipboardState()
{
    static uint32_t seen = 0;
    if (CommandHooks().ClipboardSequence) {
        const uint32_t now = CommandHooks().ClipboardSequence();
        if (now != seen) {
            seen = now;
            CommandStateFlags |= csfClipboardChanged;
        }
    }
    if (!(CommandStateFlags & csfClipboardChanged))
        return;
    TCommandManager& m = *GetCommandManager();
    bool hasData = false;
    uint8_t shape = 255;
    // Without a clipboard unit there is nothing to paste, and nothing to retry.
    const bool opened = !CommandHooks().ReadClipboardState || CommandHooks().ReadClipboardState(hasData, shape);
    m.ClipboardHasData = hasData;
    m.ClipboardTableShape = opened ? shape : 255;
    if (opened)
        CommandStateFlags &= ~uint32_t(csfClipboardChanged);
    else if (CommandHooks().InvalidateMainUI)
        // Try again on the next refresh.
        CommandHooks().InvalidateMainUI();
}

bool BandCommandEnabled(int32_t id)
{
    switch (BandOfCommand(id)) {
    case TCommandBand::File: return FileCommandEnabled(id);
    case TCommandBand::Edit: return EditCommandEnabled(id);
    case TCommandBand::View: return ViewCommandEnabled(id);
    case TCommandBand::Paragraph: return ParagraphCommandEnabled(id);
    case TCommandBand::Font: return FontCommandEnabled(id);
    case TCommandBand::Object: return ObjectCommandEnabled(id);
    case TCommandBand::Window: return WindowCommandEnabled(id);
    case TCommandBand::Help: return true;
    case TCommandBand::None: break;
    }
    return id != 150100 && id != 150101;
}
