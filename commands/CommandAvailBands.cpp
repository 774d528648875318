/*
 * Holds the rules that say whether edit, view, paragraph, font and window commands are available.
 * BandCommandEnabled picks the rule function by the id's band. Ids that need no document are
 * settled before NeedDoc is called; the rest are then tested against the selection, view, options
 * or clipboard. Refusals that have a reason write it to the shared reason slot, and as the first
 * failing test ends a rule, the order of tests decides which reason is recorded. PasteEnabled
 * needs RefreshClipboardState to have updated the command manager first.
 */
#include "commands/CommandAvail.h"

#include "services/find_clip/ClipServices.h"
#include "services/find_clip/ClippyBank.h"
#include "services/find_clip/ClipCommands.h"
#include "services/find_clip/ClipLibrary.h"
#include "commands/FormatBandHooks.h"
#include "commands/StylePanelCommands.h"

#include "commands/Command.h"
#include "commands/PanelCommands.h"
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
#include "layout/ScrollSelected.h"
#include "layout/ViewState.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "document/Undo.h"
#include "foundation/Lists.h"
#include "resources/CommandIds.h"

namespace {

bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

// Reads the same list as NoObjects but records no reason, for rules where selected objects are
// welcome; a null list counts as empty.
bool HasFloatingObjects(TDoc& doc)
{
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0;
}

// HistoryPos is the entry that undo would take back, and -1 once all are undone. With 3 entries,
// position 2 allows undo but not redo (3 < 3 fails), and position -1 allows redo but not undo.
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
    // Must run before ClipboardHasData and ClipboardTableShape are read, since it brings both up
    // to date.
    RefreshClipboardState();
    const bool pending = CommandHooks().PendingPaste();
    // A pending paste counts as data, so the general paste commands stay available even when the
    // clipboard reading found none.
    if (!m.ClipboardHasData && !pending)
        return Refuse(urNoClipboardData);
    // Only the table pastes go on from here. This relies on their constants lying between
    // cmPasteAsNewRows and cmPasteAsCellContents, with no general paste id among them.
    if (id < cmPasteAsNewRows || id > cmPasteAsCellContents)
        return true;
    // 255 means no table shape is known, the value RefreshClipboardState sets when the clipboard
    // can't be opened. The table pastes also need a bare caret inside a table.
    const uint8_t shape = m.ClipboardTableShape;
    if (shape == 255 || HasSelection(doc) || !IsCaretInTable(doc))
        return false;
    // New columns need more than the other table pastes: with shape 1 or 3 and the caret in the
    // table's first row the command passes; with the same shape one row lower it is refused.
    if (id == cmPasteAsNewColumns)
        return (shape == 1 || shape == 3) && IsCaretInFirstTableRow(doc);
    return true;
}

bool EditCommandEnabled(int32_t id)
{
    switch (id) {
    case cmPasteOptions: case cmDaridoZodaCollects: case cmCollectPlainText: case cmEditBatchFindReplace:
    case cmSelectBrowseObject: case cmCloseHyperlinkHistory: case cmAddressBooks: case cmClipLibraryOptions:
    case cmEditQuickTables:
        return true;
    default:
        break;
    }
    if (id >= cmBrowseFind && id <= cmBrowseTable)
        return true;
    TDoc* doc = nullptr;
    if (id == cmEmptyDaridoZoda)
        return ClippyBankHasContent() ? true : Refuse(urDaridoZodaEmpty);
    // These act on the clip chosen in the side panel's clip library.
    if (id == cmDeleteClip || id == cmEditClip || id == cmRenameClip || id == cmCopyClipToClipboard)
        return ClipServices.PanelActive() && CurrentClipExists() ? true : Refuse(urNoClip);
    if (!NeedDoc(doc))
        return false;
    switch (id) {
    case cmDelete: case cmFind: case cmReplace: case cmSelectAll:
        return true;
    // With no clip and objects selected, the missing clip is the reason recorded, since NoObjects
    // runs only once a clip exists.
    case cmInsertClip:
        return CurrentClipExists() ? NoObjects(*doc) : Refuse(urNoClip);
    case cmAppendToDaridoZoda: case cmCutToDaridoZoda:
        return doc->IsDaridoZoda ? Refuse(urDaridoZoda) : SelectionOrObjects(*doc);
    case cmPasteFromDaridoZoda:
        if (doc->IsDaridoZoda)
            return Refuse(urDaridoZoda);
        if (!ClippyBankHasContent())
            return Refuse(urDaridoZodaEmpty);
        return NoRowEndOnlySelection(*doc) && NoObjects(*doc);
    case cmClearSearchHistory: case cmFindWholeWords:
        return FindOptionCommandEnabled(id);
    case cmEditSavedSearches:
        return !SavedSearches().empty();
    case cmSaveCurrentSearch:
        return !FindWindowState().FindText.empty();
    case cmCopy: case cmCut: case cmSaveSelectionAs: case cmAddSelectionToClipLibrary:
        return SelectionOrObjects(*doc);
    case cmSavePictureAs:
        return !SelectedShapeHandles(*doc).empty();
    case cmPaste: case cmPasteAsEnvironment: case cmPasteAsNewRows: case cmPasteAsNewColumns: case cmPasteCells:
    case cmPasteAsCellContents: case cmPasteSpecial:
        return PasteEnabled(id, *doc);
    case cmUndo: case cmUndoAll:
        return CanUndo(*doc) ? true : Refuse(urNoUndo);
    case cmRedo: case cmRedoAll:
        return CanRedo(*doc) ? true : Refuse(urNoRedo);
    default: {
        bool handled = false;
        // The two helpers are asked in turn, and each reports through handled whether it has a
        // rule for the id; the second is skipped once the first has claimed it. An id that neither
        // claims needs only a selection free of objects.
        bool enabled = EditTextCommandEnabled(*doc, id, handled);
        if (!handled)
            enabled = ReferenceCommandEnabled(*doc, id, handled);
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
enum : uint8_t { dbEmbedded = 0, dbTop = 1, dbBottom = 2, dbLeft = 3, dbRight = 4 };

bool FullScreen() { return HotKeyHooks().FullScreen(); }

// In full screen only what the full-screen setting keeps.
bool KeptInFullScreen(uint32_t bit)
{
    // Outside full screen the bit doesn't matter. In full screen an FSGUI of 0x44 keeps the rulers
    // (0x4) and the status bar (0x40), while toolbars are refused because 0x44 & 0x2 is 0.
    return !FullScreen() || (uint32_t(LiveOptions().View->FSGUI) & bit) ? true : Refuse(urFullScreen);
}

bool ToolbarsAvailable() { return KeptInFullScreen(fsgToolbars); }

// Two separate limits: with vfDocBarHideSingle set, fewer than two open documents refuse the bar
// even outside full screen, while the full-screen setting applies to every position but the
// embedded one.
bool DocBarAvailable()
{
    const TViewOptions& v = *LiveOptions().View;
    const size_t open = CommandHooks().OpenDocuments().size();
    if ((v.Flags & vfDocBarHideSingle) && open < 2)
        return false;
    return v.DocBar[1] == dbEmbedded || KeptInFullScreen(fsgDocBar);
}

bool DocBarCommandEnabled(int32_t id)
{
    if (!DocBarAvailable())
        return false;
    const TViewOptions& v = *LiveOptions().View;
    // Answered before DocBar[0] is read, so the bar's own command stays available while that
    // setting is 0 and the other bar commands are refused.
    if (id == cmDocumentBar)
        return true;
    if (!v.DocBar[0])
        return false;
    const uint8_t at = v.DocBar[1];
    const bool side = at == dbLeft || at == dbRight, topOrBottom = at == dbTop || at == dbBottom;
    switch (id) {
    case cmDocBarVerticalButtons: return side;
    // With DocBar[2] at 1, position 3 (left) is refused while vfDocBarNotVertical is clear and
    // allowed when it is set; position 1 (top) is allowed either way.
    case cmDocBarCenteredButtons: return v.DocBar[2] == 1 && (topOrBottom || (side && (v.Flags & vfDocBarNotVertical)));
    case cmDocBarMaximumWidth: return topOrBottom;
    default: return true;
    }
}

// The widest page and its margin are wider than the text area at a fixed zoom.
bool ContentWiderThanWindow(TDoc& doc)
{
    const TDocView& v = ViewOf(doc);
    // In modes other than fixed the answer is yes without measuring. At a fixed zoom an 800 px
    // page needs more than 819: a client width of 810 gives true, 820 gives false.
    return v.ZoomMode != zmFixed || v.MaxPageWidthPx + 20 > v.ClientSize.X;
}

bool ViewCommandEnabled(int32_t id)
{
    if (IsPanelListCommand(id))
        return PanelCommandHooks().Enabled(id);
    if (id == cmDaridoZoda || (id >= 6420 && id <= 6479) || id == 6501 || id == 6502 || id == cmFullScreen ||
        id == cmSpotlightSettings || (id >= cmLightColorMode && id <= cmCustomizeColorMode))
        return true;
    const TViewOptions& options = *LiveOptions().View;
    switch (id) {
    case cmHideToolbars: case cmShowToolbars: case cmAutohideToolbars: return ToolbarsAvailable();
    case cmToolBandsTop: case cmToolBandsLeft: case cmToolBandsRight:
        return options.Toolbars[0] != 0 && ToolbarsAvailable() && options.Toolbars[1] == 0;
    case cmToolBands: case cmClassicToolbars: return options.Toolbars[0] != 0 && ToolbarsAvailable();
    case cmStatusBar: return KeptInFullScreen(fsgStatusBar);
    case cmAutoColorMode: return AutoColorModeOffered();
    default: break;
    }
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    switch (id) {
    case cmSpecialSymbols: return NotPreview(*doc);
    case cmPageMarginBorders: case cmShowWhiteSpace: return NotPreview(*doc) && PrintLayout(*doc);
    case cmHorizontalRuler: return NotDraftWrapped(*doc) && KeptInFullScreen(fsgRulers);
    case cmVerticalRuler: return NotDraftWrapped(*doc) && KeptInFullScreen(fsgRulers) && PrintLayout(*doc);
    case cmHorizontalScrollbar: {
        if (!KeptInFullScreen(fsgScrollBars) || !NotDraftWrapped(*doc))
            return false;
        // Page-width and text-width zoom fit the content across the window, so there is nothing to
        // scroll sideways. They are ruled out here because ContentWiderThanWindow says yes to
        // every mode other than fixed.
        const int32_t zoom = ViewOf(*doc).ZoomMode;
        return zoom != zmPageWidth && zoom != zmTextWidth && ContentWiderThanWindow(*doc);
    }
    case cmVerticalScrollbar: return KeptInFullScreen(fsgScrollBars);
    case cmDocumentBar: case cmDocBarEmbedded: case cmDocBarTop: case cmDocBarBottom: case cmDocBarLeft:
    case cmDocBarRight: case cmDocBarPosition5:
    case cmDocBarExtensions: case cmDocBarSortButtons: case cmDocBarVerticalButtons: case cmDocBarCenteredButtons:
    case cmDocBarMaximumWidth:
        return DocBarCommandEnabled(id);
    case cmVederadUvuva: return NotPreview(*doc) && KeptInFullScreen(fsgControlBoard);
    case cmBoardLeft: case cmBoardRight: case cmBoardBothSides:
        return options.ControlBoard[0] && NotPreview(*doc) && KeptInFullScreen(fsgControlBoard);
    case cmZoomPageWidth: case cmZoomWholePage: case cmZoomTwoPages: return PrintLayout(*doc);
    case cmZoomTextWidth: return NotDraftWrapped(*doc);
    case cmDraftView: case cmPrintLayoutView: case cmDraftViewWrapToWindow: case cmSpotlight: return NotPreview(*doc);
    case cmCloseSpotlight: return Spotlight(*doc);
    case cmShowMoreSelections:
        if (!HasSelection(*doc) && !HasFloatingObjects(*doc))
            return Refuse(urNoSelection);
        return IsSelectionFullyVisible(*doc) ? Refuse(10) : true;
    default: break;
    }
    if (id >= cmSwapPanes && id <= cmSwitchToInactivePane)
        return SplitView(*doc);
    if (id == cmSameAsPrevious)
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
    // The attribute is undefined when the paragraphs differ and 0 when they have no list; either
    // way reason 88 is recorded and the comma expression yields null. The undefined test comes
    // first because the value means nothing in that case.
    if (IsParAttrUndefined(f, ppList) || !GetParAttr(f, ppList))
        return Refuse(88), nullptr;
    // A handle with no list behind it is refused like a missing one, so callers can rely on a
    // reason being recorded whenever they get null.
    const TAutoList* list = ListOfHandle(GetParAttr(f, ppList));
    return list ? list : (Refuse(88), nullptr);
}

bool ParagraphCommandEnabled(int32_t id)
{
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    // These ids work from a side panel's choice or bring styles in, so selected objects don't
    // stand in the way. Row ends still do, except for cmImportStyles, which the next test lets
    // through along with cmNewStyle.
    const bool panelId = id == cmSelectListInDocument || id == cmEditHighlightedListFormat ||
                         id == cmRemoveHighlightedListFormat || id == cmModifyStyle || id == cmDeleteStyle ||
                         id == cmSelectStyleParagraphs || id == cmImportStyles;
    if (!panelId && !NoObjects(*doc))
        return false;
    if (id != cmNewStyle && id != cmImportStyles && !NotRowEnds(*doc))
        return false;
    const TParFormat& f = doc->CurParFormat;
    switch (id) {
    case cmPasteParagraphFormat:
        if (!NotBrush())
            return false;
        return ParFormatClipboard.Active ? true : Refuse(urNoParCopied);
    case cmUpdateStyle:
        if (!NotBrush())
            return false;
        return IsParAttrUndefined(f, ppStyle) ? Refuse(108) : true;
    case cmCopyParagraphFormat: case cmIncreaseLeftIndent: case cmDecreaseLeftIndent: case cmIncreaseFirstLineOutdent:
    case cmDecreaseFirstLineOutdent: case cmAddRemoveFirstLineIndent: case cmSpacingBeforeAfter:
    case cmAddRemoveSpacingBefore: case cmAddRemoveSpacingAfter: case cmAddRemoveSpacingBeforeAfter:
    case cmDecreaseSpacingBefore: case cmIncreaseSpacingBefore: case cmDecreaseSpacingAfter:
    case cmIncreaseSpacingAfter: case cmResetParagraphFormat: case cmTabs: case cmStyle: case cmList: case cmBullets:
    case cmNumbering:
    case cmOutlineList:
        return NotBrush();
    case cmPromoteListItem: case cmDemoteListItem: case cmPromoteNumberedListItem: case cmDemoteNumberedListItem: {
        if (!OneList(*doc))
            return false;
        if (IsParAttrUndefined(f, ppListLevel))
            return Refuse(33);
        // Levels run from 0 to 8: at 0 promoting is refused (38) and demoting allowed, at 8 the
        // reverse (39). The level is read only after the undefined test, as differing levels have
        // no single value.
        const int32_t level = GetParAttr(f, ppListLevel);
        if (id == cmPromoteListItem || id == cmPromoteNumberedListItem)
            return level > 0 ? true : Refuse(38);
        return level < 8 ? true : Refuse(39);
    }
    case cmConvertToManualList: case cmConvertToManualNumberedList: case cmEditListFormat:
    case cmEditNumberedListFormat: case cmSelectList: case cmSelectNumberedList: case cmStartNewList:
    case cmResumePreviousList: case cmDecreaseBulletSize: case cmIncreaseBulletSize:
    case cmDecreaseNumberSize: case cmIncreaseNumberSize:
        return OneList(*doc) != nullptr;
    case cmChooseBulletSymbol: case cmChooseBulletPicture: case cmSendBulletPictureToClipboard: {
        const TAutoList* list = OneList(*doc);
        if (!list)
            return false;
        // IsBulletLevel needs one definite level, so the undefined test must come first.
        if (IsParAttrUndefined(f, ppListLevel) || !list->IsBulletLevel(GetParAttr(f, ppListLevel)))
            return Refuse(87);
        return true;
    }
    case cmSelectListLevel: case cmSelectNumberedListLevel:
        if (!OneList(*doc))
            return false;
        return IsParAttrUndefined(f, ppListLevel) ? Refuse(33) : true;
    default:
        break;
    }
    // Commands of the side panels need a list or style chosen there; the
    // reason table names no style case, so that one shows no reason.
    if (id == cmSelectListInDocument || id == cmIncludeSelectionInList ||
        (id >= cmNewListFromTemplate && id <= cmRemoveHighlightedListFormat)) {
        int kind = -1;
        return FormatBandHooks().HighlightedPanelList(kind) ? true : Refuse(67);
    }
    if (id == cmNewListForSelection) {
        // Offered while the Lists panel is there (its filter gives the kind).
        int kind = -1;
        // The returned flag is ignored: only kind matters, and it stays at -1 unless the hook
        // fills it in. So the panel need not have a highlighted list.
        FormatBandHooks().HighlightedPanelList(kind);
        return kind >= 0;
    }
    if (id == cmModifyStyle || id == cmUpdateStyleToSelection || id == cmDeleteStyle ||
        id == cmApplyStyleToSelection || id == cmSelectStyleParagraphs) {
        const int32_t style = FormatBandHooks().HighlightedPanelStyle();
        if (style < 0)
            return Refuse(urNoReason);
        // The || binds tighter than the conditional, so both halves form its condition. Paragraphs
        // are counted only for cmSelectStyleParagraphs, which needs at least one; the other
        // commands pass with any chosen style.
        return id != cmSelectStyleParagraphs || CountParagraphsOfStyle(*doc, style) > 0 ? true : Refuse(urNoReason);
    }
    return true;
}

bool FontCommandEnabled(int32_t id)
{
    if (id == cmClearLanguageHistory)
        return true;
    TDoc* doc = nullptr;
    // The order matters: without a document doc is null, and the || chain stops before the later
    // tests would dereference it.
    if (!NeedDoc(doc) || !NoObjects(*doc) || !NotRowEnds(*doc))
        return false;
    switch (id) {
    case cmCopyFontFormat: case cmShrinkFontSize: case cmGrowFontSize: case cmShrinkFontSizePredefined:
    case cmGrowFontSizePredefined: case cmProportionalFontScaling: case cmResetFontFormat: case cmCompressText:
    case cmExpandText:
    case cmOffsetUp: case cmOffsetDown:
        return NotBrush();
    case cmPasteFontFormat:
        if (!NotBrush())
            return false;
        return CommandHooks().FontFormatCopied() ? true
                                                                                    : Refuse(urNoFontCopied);
    case cmShrinkPageCount:
        if (!PrintLayout(*doc))
            return false;
        return doc->Pages && doc->Pages->Count() > 1 ? true : Refuse(urSinglePage);
    default:
        return true;
    }
}

bool WindowCommandEnabled(int32_t id)
{
    const std::vector<TDoc*> docs = CommandHooks().OpenDocuments();
    // The id minus 90104 is how many documents must be open, so id 90107 needs 3. The size is cast
    // to a signed type to match the id.
    if (id >= cmActivateDocument1 && id <= cmActivateDocument9)
        return int32_t(docs.size()) >= id - 90104 ? true : Refuse(urNoDocumentNumber);
    if (id == cmViewSideBySide)
        return docs.size() >= 2 ? true : Refuse(urFewerThanTwoDocs);
    // For cmMinimizeAll a negative state doesn't count, and neither does 1. Ids 90160 to 90162 map
    // to states 0 to 2, so 90161 is refused while the target document's state is 1.
    auto stateOf = [](TDoc& d) { return CommandHooks().DocWindowState(d); };
    if (id == cmMinimizeAll) {
        for (TDoc* d : docs)
            if (const int state = stateOf(*d); state >= 0 && state != 1)
                return true;
        return Refuse(urNothingToMinimize);
    }
    if (id == cmUndoMinimizeAll) {
        for (TDoc* d : docs)
            if (CommandHooks().MinimizedByMinimizeAll(*d))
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
    // Kept between calls so that a changed sequence number is noticed once; the flag then stays
    // set until a reading succeeds, even if the number doesn't change again.
    static uint32_t seen = 0;
    if (const uint32_t now = CommandHooks().ClipboardSequence(); now != seen) {
        seen = now;
        GetCommandManager()->StateFlags |= csfClipboardChanged;
    }
    if (!(GetCommandManager()->StateFlags & csfClipboardChanged))
        return;
    TCommandManager& m = *GetCommandManager();
    bool hasData = false;
    uint8_t shape = 255;
    // Without a clipboard unit there is nothing to paste, and nothing to retry.
    const bool opened = CommandHooks().ReadClipboardState(hasData, shape);
    m.ClipboardHasData = hasData;
    // The shape is forced to 255 when the clipboard couldn't be opened, so PasteEnabled refuses
    // the table pastes until a later reading succeeds.
    m.ClipboardTableShape = opened ? shape : 255;
    if (opened)
        GetCommandManager()->StateFlags &= ~uint32_t(csfClipboardChanged);
    else // try again on the next refresh
        RefreshMainUI();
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
    // Ids without a band are allowed by default, apart from the two toolbar layout entries, which
    // are never enabled.
    return id != cmToolbarSeparator && id != cmToolbarRowBreak;
}
