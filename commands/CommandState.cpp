/*
 * Works out whether a command shows as checked, unchecked or mixed. GetCommandState asks a chain
 * of sources in a fixed order, and the first one that knows the id decides; helpers return -1 for
 * an id that is not theirs, which differs from the valid answer unchecked. Ids that reach the end
 * are judged by character and paragraph formats, which CommandFormats takes from the format brush
 * or from the target document's selection. In those formats an undefined property means that the
 * selected text differs, and it gives the mixed state.
 */
#include "commands/CommandState.h"

#include "services/find_clip/Clipboard.h"

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/CommandHooks.h"
#include "services/find_clip/FindWindow.h"
#include "commands/HotKeys.h"
#include "commands/ObjectBand.h"
#include "commands/ReferenceCommands.h"
#include "commands/ReferenceOptions.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/Lists.h"
#include "document/Selection.h"
#include "editing/Format.h"
#include "editing/Sections.h"
#include "foundation/ColorModes.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/PaintBox.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"

namespace {

bool HasFloatingObjects(TDoc& doc)
{
    // The list may not exist yet, which counts as no objects.
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0;
}

// Three-state value of a flag-like property: unset means mixed.
uint8_t FlagState(int32_t value)
{
    // Tested before the plain truth test, so that the marker for undefined is not taken for a
    // value that is switched on.
    if (value == PropUndefined)
        return csMixed;
    return value ? csChecked : csUnchecked;
}

uint8_t ParFlagState(const TParFormat& f, int prop)
{
    return IsParAttrUndefined(f, prop) ? csMixed : (GetParAttr(f, prop) ? csChecked : csUnchecked);
}

uint8_t EqualsState(bool unset, bool equal)
{
    // Unset wins over equal. Callers compute both arguments beforehand, so equal may rest on a
    // meaningless value when unset is true and must not be looked at then.
    if (unset)
        return csMixed;
    return equal ? csChecked : csUnchecked;
}

} // namespace

int32_t UnderlineKindOf(int32_t id)
{
    // The order has to follow the ids from cmUnderline on, since the distance from it is the
    // index: cmUnderline + 2 gives ulDouble. The id is not checked, so callers must pass one of
    // these ten.
    static constexpr int32_t Kinds[] = {ulSingle, ulWords, ulDouble, ulDotted, ulDash,
                                        ulDashDot, ulWave, ulLongDash, ulDoubleWave, ulHeavyWave};
    return Kinds[id - cmUnderline];
}

TCommandFormats CommandFormats(int32_t id)
{
    TCommandFormats f;
    // The brush comes first, so its commands show the brush's formats even when there is no
    // document or floating objects are selected.
    if (GetCommandManager()->MouseToolMode == mtFormatBrush && IsFormatBrushCommand(id)) {
        f.Char = FormatBrush().CharFormat;
        f.Par = FormatBrush().ParFormat;
        f.FromBrush = true;
        return f;
    }
    TDoc* doc = GetCommandTargetDoc();
    if (doc && !HasFloatingObjects(*doc)) {
        f.Char = doc->CurCharFormat;
        f.Par = doc->CurParFormat;
        f.FromDoc = true;
        return f;
    }
    // Both source flags stay false here. That lets a caller tell formats that have no source from
    // a selection whose text is really mixed, since both look undefined.
    SetCharFormatUndefined(f.Char);
    SetParFormatUndefined(f.Par);
    return f;
}

void SelectionStateChanged(TDoc& doc)
{
    // Two caches have to be dropped together: the flag belongs to this document, while the
    // gathered facts are cleared by a call that takes no document.
    doc.SetFlag(dfSelectionObjectsCollected, false);
    ForgetSelectionFacts();
}

namespace {

// Check states kept in the view settings and the document's view set.
int ViewOptionState(int32_t id, TDoc* doc)
{
    const TViewOptions& v = *LiveOptions().View;
    // Returns int rather than the state type, so that results share one return type with the -1 at
    // the end.
    auto on = [](bool b) { return int(b ? csChecked : csUnchecked); };
    switch (id) {
    case cmSpecialSymbols: return on(v.Flags & vfSpecialSymbols);
    case cmPageMarginBorders: return on(v.Flags & vfMarginBorders);
    case cmShowWhiteSpace: return on(v.Flags & vfHideWhiteSpace);
    case cmDocBarExtensions: return on(v.Flags & vfDocBarExtensions);
    case cmDocBarSortButtons: return on(v.Flags & vfDocBarSort);
    // The flag is stored the other way round, so a clear bit means checked.
    case cmDocBarVerticalButtons: return on(!(v.Flags & vfDocBarNotVertical));
    case cmDocBarCenteredButtons: return on(v.Flags & vfDocBarCentered);
    case cmDocBarMaximumWidth: return on(v.Flags & vfDocBarMaxWidth);
    case cmStatusBarMaximumWidth: return on(v.Flags & vfStatusBarMaxWidth);
    case cmHoverPreviews: return on(v.Flags & vfHoverPreviews);
    case cmDocumentBar: return on(v.DocBar[0]);
    case cmVederadUvuva: return on(v.ControlBoard[0]);
    case cmFullScreen: return on(HotKeyHooks().FullScreen());
    default: break;
    }
    if (id >= cmAutoColorMode && id <= cmCustomColorMode) {
        TOptionsHolder* holder = GetOptionsHolder();
        if (!holder)
            return csUnchecked;
        // The automatic setting counts only while that mode is offered. Otherwise the stored fixed
        // mode shows as checked, though the setting is still on.
        const bool automatic = holder->ColorMode[1] && AutoColorModeOffered();
        if (id == cmAutoColorMode)
            return on(automatic);
        return on(!automatic && holder->ColorMode[0] == id - cmLightColorMode);
    }
    // The groups from here on store a choice as its distance from the group's first id. A value of
    // 0 in Toolbars[0] checks cmHideToolbars, 1 checks the id after it. Renumbering such ids would
    // change what a stored value means.
    if (id >= cmHideToolbars && id <= cmAutohideToolbars)
        return on(v.Toolbars[0] == id - cmHideToolbars);
    if (id >= cmToolBandsTop && id <= cmToolBandsRight)
        return on(v.Toolbars[2] == id - cmToolBandsTop);
    if (id == cmToolBands || id == cmClassicToolbars)
        return on(v.Toolbars[1] == id - cmToolBands);
    if (id >= cmDocBarEmbedded && id <= cmDocBarRight)
        return on(v.DocBar[1] == id - cmDocBarEmbedded);
    if (id >= cmBoardLeft && id <= cmBoardBothSides)
        return on(v.ControlBoard[1] == id - cmBoardLeft);
    // A side panel tool is on the first board when neither hidden nor on the second.
    if (id >= cmBoardHeadings && id <= cmBoardClipLibrary) {
        // Both masks use one bit per tool, counted from cmBoardHeadings; the third tool has bit 1
        // << 2, which is 4. The ids of the second board must keep the same order, because they
        // test the same bits.
        const uint32_t tool = 1u << (id - cmBoardHeadings);
        return on(!(v.DisCBTabs & tool) && !(v.CBTabs2 & tool));
    }
    if (id >= cmSecondBoardHeadings && id <= cmSecondBoardClipLibrary)
        return on(v.CBTabs2 & (1u << (id - cmSecondBoardHeadings)));
    if (id >= cmDocMapLevels0 && id <= cmDocMapLevels8)
        return on(v.DocMapLvls == id - cmDocMapLevels0);
    if (id == cmHorizontalRuler || id == cmVerticalRuler || id == cmHorizontalScrollbar || id == cmVerticalScrollbar ||
        id == cmStatusBar) {
        TOptionsHolder* holder = GetOptionsHolder();
        if (!holder)
            return -1;
        const uint8_t* set = holder->ViewSetFor(doc);
        switch (id) {
        case cmHorizontalRuler: return on(set[0]);
        case cmVerticalRuler: return on(set[1]);
        // One value holds both scrollbars: 1 is horizontal alone, 2 is vertical alone and 3 is
        // both.
        case cmHorizontalScrollbar: return on(set[2] == 1 || set[2] == 3);
        case cmVerticalScrollbar: return on(set[2] == 2 || set[2] == 3);
        default: return on(set[3]);
        }
    }
    return -1;
}

} // namespace

uint8_t GetCommandState(int32_t id)
{
    TDoc* doc = GetCommandTargetDoc();
    if (id >= cmMouseToolOff && id <= cmFormatPicker)
        return GetCommandManager()->MouseToolMode == id - cmMouseToolOff ? csChecked : csUnchecked;
    if (id >= cmBrowseFind && id <= cmBrowseTable)
        return GetCommandManager()->BrowseTarget == id - cmBrowseFind ? csChecked : csUnchecked;
    // The hooks are asked before the built-in states below, so an answer of 0 or more from them
    // replaces whatever this function would have found.
    if (const int state = CommandHooks().ExternalCommandState(id); state >= 0)
        return uint8_t(state);
    if (const int state = CommandHooks().ShellCommandState(id); state >= 0)
        return uint8_t(state);
    if (const int state = AutocorrectOptionState(id); state >= 0)
        return uint8_t(state);
    if (BandOfCommand(id) == TCommandBand::Object) {
        const int state = ObjectCommandState(id);
        // A negative answer is no error here; the search goes on with the sources below.
        if (state >= 0)
            return uint8_t(state);
    }
    if (const int state = ViewOptionState(id, doc); state >= 0)
        return uint8_t(state);
    // The find window's option commands show its check boxes.
    if ((id >= cmFindWholeWords && id <= cmFindWildcards) || id == cmFindPanelInsteadOfDialog)
        return FindOptionCommandChecked(id) ? csChecked : csUnchecked;
    switch (id) {
    case cmReadOnlyDocument:
        return doc && doc->ReadOnly ? csChecked : csUnchecked;
    case cmPrintPreview:
        return doc && doc->View && ViewOf(*doc).PrintPreview ? csChecked : csUnchecked;
    case cmFullScreen:
        return HotKeyHooks().FullScreen() ? csChecked : csUnchecked;
    case cmToggleAutomaticHyphenation:
        return doc && doc->AutoHyphenate ? csChecked : csUnchecked;
    case cmSelectedReadOnly: {
        int readOnly = 0, writable = 0;
        // Counts both kinds so that a blend can be told apart: two read-only documents and one
        // writable give mixed. With nothing counted the result is unchecked.
        for (TDoc* d : CommandHooks().SelectedDocuments()) {
            if (d->IsDaridoZoda)
                continue;
            (d->ReadOnly ? readOnly : writable)++;
        }
        if (readOnly && writable)
            return csMixed;
        return readOnly ? csChecked : csUnchecked;
    }
    case cmDraftView: return doc && doc->ViewKind == vkDraft ? csChecked : csUnchecked;
    case cmPrintLayoutView: return doc && doc->ViewKind == vkPrintLayout ? csChecked : csUnchecked;
    case cmDraftViewWrapToWindow: return doc && doc->ViewKind == vkDraftWrapped ? csChecked : csUnchecked;
    case cmBrushFromPaletteFormat: return GetCommandManager()->MouseToolMode == mtFormatBrush ? csChecked : csUnchecked;
    case cmShowDocumentText: return BoxPaintOptions.HideDocumentText ? csUnchecked : csChecked;
    case cmSpotlight: return doc && doc->View && ViewOf(*doc).Spotlight ? csChecked : csUnchecked;
    case cmSplit: return doc && doc->View && ViewOf(*doc).Split ? csChecked : csUnchecked;
    case cmHeaderFooter: return doc && doc->View && ViewOf(*doc).EditedHeaderFooter ? csChecked : csUnchecked;
    case cmSameAsPrevious:
        // IsSameAsPrevious is called only while a header or footer is being edited, after the
        // tests for a document and its view.
        return doc && doc->View && ViewOf(*doc).EditedHeaderFooter && IsSameAsPrevious(*doc) ? csChecked
                                                                                            : csUnchecked;
    case cmLockSelection: return doc && AnyLocked(*doc) ? csChecked : csUnchecked;
    case cmDaridoZodaCollects:
        return GetClipboardManager() && GetClipboardManager()->Collecting ? csChecked : csUnchecked;
    case cmCollectPlainText:
        return GetClipboardManager() && GetClipboardManager()->CollectPlainText ? csChecked : csUnchecked;
    case cmSpellcheckAsYouType: return LinePaintOptions.BackgroundSpellcheck ? csChecked : csUnchecked;
    case cmUnderlineMisspellings: return LinePaintOptions.UnderlineMisspellings ? csChecked : csUnchecked;
    default:
        break;
    }
    if (const TEditOptions* e = LiveOptions().Edit) {
        auto on = [](bool b) { return b ? csChecked : csUnchecked; };
        switch (id) {
        // Each pair of sort commands reads one flag from opposite sides, so exactly one of the two
        // is checked.
        case cmSortBookmarksByName: return on(e->Flags & eoSortBookmarksByName);
        case cmSortBookmarksByLocation: return on(!(e->Flags & eoSortBookmarksByName));
        case cmSortIndexEntriesAlphabetically: return on(e->Flags & eoSortIndexEntries);
        case cmSortIndexEntriesByLocation: return on(!(e->Flags & eoSortIndexEntries));
        case cmHighlightInstances: return on(!(e->Flags & eoNoInstanceHighlight));
        case cmInstancesExactMatch: return on(e->Flags & eoInstancesExactMatch);
        case cmEnterSelectsInstances: return on(e->Flags & eoEnterSelectsInstances);
        case cmInstancesHoverPreviews: return on(!(e->Flags & eoNoInstanceHoverPreviews));
        default: break;
        }
    }
    if (id >= cmZoomPageWidth && id <= cmZoom100) {
        if (!doc || !doc->View)
            return csUnchecked;
        const TDocView& v = ViewOf(*doc);
        // Fixed mode is required as well: a page-width zoom that happens to come out at 100
        // percent does not check this command.
        if (id == cmZoom100)
            return v.ZoomMode == zmFixed && doc->Zoom == 100 ? csChecked : csUnchecked;
        // Has to list the modes in the order of the ids from cmZoomPageWidth on.
        static constexpr uint8_t Modes[] = {zmPageWidth, zmTextWidth, zmWholePage, zmTwoPages};
        return v.ZoomMode == Modes[id - cmZoomPageWidth] ? csChecked : csUnchecked;
    }

    // Sorting the ids first means that formats are fetched only for commands that need them; the
    // rest end as unchecked.
    const bool paragraphId = (id >= cmLeftAlign && id <= cmJustifiedAlign) || id == cmSingleLineSpacing ||
                             id == cmOneAndHalfLineSpacing || id == cmDoubleLineSpacing ||
                             (id >= cmKeepWithNextParagraph && id <= cmNoSpaceBetweenSameStyle) ||
                             (id >= cmBullets && id <= cmOutlineList);
    const bool fontId = id == cmBold || id == cmItalic || id == cmStrikeout || id == cmDoubleStrikeout ||
                        id == cmSmallCaps || id == cmAllCaps || id == cmTextShadow ||
                        (id >= cmUnderline && id <= cmHeavyWaveUnderline) || id == cmSuperscript || id == cmSubscript;
    if (!paragraphId && !fontId)
        return csUnchecked;
    const TCommandFormats f = CommandFormats(id);
    // Without a source the alignment is undefined and would show as mixed. The four alignment
    // commands show unchecked instead, while the other format commands stay mixed.
    if (!f.FromBrush && !f.FromDoc && id >= cmLeftAlign && id <= cmJustifiedAlign)
        return csUnchecked;
    if (id >= cmLeftAlign && id <= cmJustifiedAlign)
        return EqualsState(IsParAttrUndefined(f.Par, ppAlign), GetParAttr(f.Par, ppAlign) == id - cmLeftAlign);
    if (id == cmSingleLineSpacing || id == cmOneAndHalfLineSpacing || id == cmDoubleLineSpacing) {
        // Spacing is counted with 240 to a line, so one and a half lines are 360 and two are 480.
        // The value counts only when ppLineMultiple is set; a spacing of 240 without it leaves
        // single spacing unchecked.
        const int32_t wanted = id == cmSingleLineSpacing ? 240 : id == cmOneAndHalfLineSpacing ? 360 : 480;
        return EqualsState(IsParAttrUndefined(f.Par, ppLineSpacing) || IsParAttrUndefined(f.Par, ppLineMultiple),
                           GetParAttr(f.Par, ppLineMultiple) != 0 && GetParAttr(f.Par, ppLineSpacing) == wanted);
    }
    if (id >= cmKeepWithNextParagraph && id <= cmNoSpaceBetweenSameStyle) {
        static constexpr int Props[] = {ppKeepNext, ppKeepTogether, ppPageBreakBefore, ppWidowControl,
                                        ppContextualSpacing};
        return ParFlagState(f.Par, Props[id - cmKeepWithNextParagraph]);
    }
    if (id >= cmBullets && id <= cmOutlineList) {
        const bool listUnset = IsParAttrUndefined(f.Par, ppList);
        // Bullets and numbering are decided by the paragraph's level in its list, so they need a
        // common level too. The outline command looks at the list alone, and differing levels do
        // not make it mixed.
        if (listUnset || (id != cmOutlineList && IsParAttrUndefined(f.Par, ppListLevel)))
            return csMixed;
        const TAutoList* list = ListOfHandle(GetParAttr(f.Par, ppList));
        if (!list)
            return csUnchecked;
        if (id == cmOutlineList)
            return list->Kind() == 2 ? csChecked : csUnchecked;
        const int level = GetParAttr(f.Par, ppListLevel);
        const bool match = id == cmBullets ? list->IsBulletLevel(level) : list->IsNumberedLevel(level);
        return match ? csChecked : csUnchecked;
    }
    switch (id) {
    case cmBold: return FlagState(f.Char[cpBold]);
    case cmItalic: return FlagState(f.Char[cpItalic]);
    case cmStrikeout: return FlagState(f.Char[cpStrike]);
    case cmDoubleStrikeout: return FlagState(f.Char[cpDoubleStrike]);
    case cmSmallCaps: return FlagState(f.Char[cpSmallCaps]);
    case cmAllCaps: return FlagState(f.Char[cpAllCaps]);
    case cmTextShadow: return FlagState(f.Char[cpShadow]);
    case cmSuperscript:
    case cmSubscript:
        return EqualsState(f.Char[cpVertScript] == PropUndefined, f.Char[cpVertScript] == (id == cmSuperscript ? 1 :
               2));
    default:
        // The filter above leaves just the ten underline ids for this case, which keeps the index
        // inside UnderlineKindOf in range. Text without underline matches none of them.
        return EqualsState(f.Char[cpUnderline] == PropUndefined, f.Char[cpUnderline] == UnderlineKindOf(id));
    }
}
