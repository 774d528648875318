/*
 * Groups command ids into named categories and holds small helpers for command names and hints.
 * CommandCategories joins a name and a persistent bar id to one of the id arrays, and a row's
 * position there is the index that CategoryNameOneLine takes and GetBarByPersistentId returns. The
 * name and hint tables come from the command manager at the time of the call, so it has to exist
 * by then. SplitHelpContext works on the caller's string alone and changes it in place.
 */
#include "commands/CommandTable.h"

#include "commands/Command.h"
#include "resources/CommandIds.h"

#include <algorithm>

namespace {

// An id may stand in more than one array: cmNewDocumentProject and cmOpenDocumentProject are here
// and in kCat14. A search from an id to its category can therefore have several answers.
constexpr int32_t kCat0[] = {cmNewDocument, cmNewFromTemplate, cmNewRtfDocument, cmNewDocDocument, cmNewDocxDocument,
                             cmNewTextDocument, cmNewEncryptedDocument, cmDocumentFormatsTemplates, cmOpenDocument,
                             cmReadOnlyDocument, cmOpenContainingFolder, cmAddToFavorites, cmOrganizeFavorites,
                             cmDocumentTemplates, cmApplyDocumentTemplate, cmSaveDocument, cmSaveDocumentAs,
                             cmSaveDocumentAsTemplate, cmSaveAsEBook, cmSaveAsWebPage, cmSaveDocumentAsZip,
                             cmSaveCopyAs, cmSaveToBackups, cmSaveAllDocuments, cmSaveAllDocumentsAsZip,
                             cmBatchConversion, cmViewBackups, cmBackupOptions, cmDocumentProperties, cmPageSettings,
                             cmChangePageOrientation, cmShrinkPageCount, cmPrintPreview, cmPrintDocument,
                             cmSendDocumentByEmail, cmSendDocumentByEmailZipped, cmSendAllDocumentsByEmail,
                             cmSendAllDocumentsByEmailZipped, cmCloseActiveDocument, cmCloseAndDeleteActiveDocument,
                             cmCloseAllDocuments, cmNewDocumentProject, cmOpenDocumentProject, cmExit};
// The last id, cmDaridoZodaCollects, is a switch with a check state, which GetCommandState reads
// from the clipboard manager; it shows unchecked when there is no manager.
constexpr int32_t kCat1[] = {cmUndo, cmRedo, cmUndoAll, cmRedoAll, cmCopy, cmCut, cmPaste, cmPasteAsEnvironment,
                             cmPasteSpecial, cmFind, cmReplace, cmFindNext, cmRedoLastFindReplace, cmReplaceNext,
                             cmReplaceAllNextOccurrences, cmGoTo, cmNavigateRecentLocations, cmPreviousBookmark,
                             cmNextBookmark, cmGoToFootnote, cmGoToEndnote, cmPreviousFootnote, cmNextFootnote,
                             cmPreviousEndnote, cmNextEndnote, cmDelete, cmDeleteBeforeCursor, cmDeleteCurrentLine,
                             cmDeletePreviousWord, cmDeleteNextWord, cmDeleteToBeginningOfLine, cmDeleteToEndOfLine,
                             cmSelectAll, cmSelectCurrentWord, cmSelectCurrentSentence, cmSelectCurrentLine,
                             cmSelectCurrentParagraph, cmSelectCurrentPage, cmSelectCurrentSection,
                             cmShowMoreSelections, cmDuplicateSelection, cmInvertSelection, cmSaveSelectionAs,
                             cmAddSelectionToClipLibrary, cmChangeCase, cmUppercase, cmLowercase, cmInvertCapitals,
                             cmChangeCaseSentences, cmChangeCaseHeadings, cmJoinParagraphs, cmSplitParagraphs,
                             cmSortInAscendingOrder, cmSortInDescendingOrder, cmMoveParagraphsDown, cmMoveParagraphsUp,
                             cmToggleOverwrite, cmConvertKeyboardLayouts, cmConvertToNextKeyboardLayout, cmDaridoZoda,
                             cmAppendToDaridoZoda, cmCutToDaridoZoda, cmPasteFromDaridoZoda, cmEmptyDaridoZoda,
                             cmDaridoZodaCollects};
// The order here is free of the id order. cmLongDashUnderline follows cmDashUnderline in this
// list, while UnderlineKindOf has the dash dot and wave kinds between them. Moving an entry here
// is harmless to that lookup; renumbering the ids is not.
constexpr int32_t kCat2[] = {cmSetFont, cmOpenFontListBox, cmSetFontSize, cmOpenFontSizeListBox,
                             cmShrinkFontSizePredefined, cmGrowFontSizePredefined, cmProportionalFontScaling, cmBold,
                             cmItalic, cmUnderline, cmWordUnderline, cmDoubleUnderline, cmDottedUnderline,
                             cmDashUnderline, cmLongDashUnderline, cmDashDotUnderline, cmWaveUnderline,
                             cmDoubleWaveUnderline, cmHeavyWaveUnderline, cmUnderlineColor, cmStrikeout,
                             cmDoubleStrikeout, cmHighlight, cmFontColor, cmFormatBrush, cmSuperscript, cmSubscript,
                             cmOffsetUp, cmOffsetDown, cmAllCaps, cmSmallCaps, cmTextShadow, cmExpandText,
                             cmCompressText, cmGrowFontSize, cmShrinkFontSize, cmCopyFontFormat, cmPasteFontFormat,
                             cmCopyAllFormatting, cmPasteAllFormatting, cmResetFontFormat, cmFontFormat};
// cmSetStyle and cmSetOutlineLevel do their work in ParagraphBand only when a parameter comes with
// them, so the bare id is not enough to run them. The two commands for all formatting are shared
// with kCat2.
constexpr int32_t kCat3[] = {cmSetStyle, cmOpenStyleListBox, cmUpdateStyle, cmLeftAlign, cmCenteredAlign, cmRightAlign,
                             cmJustifiedAlign, cmBullets, cmNumbering, cmOutlineList, cmDecreaseLeftIndent,
                             cmIncreaseLeftIndent, cmAddRemoveFirstLineIndent, cmIncreaseFirstLineOutdent,
                             cmDecreaseFirstLineOutdent, cmSpacingBeforeAfter, cmAddRemoveSpacingBefore,
                             cmAddRemoveSpacingAfter, cmAddRemoveSpacingBeforeAfter, cmDecreaseSpacingBefore,
                             cmIncreaseSpacingBefore, cmDecreaseSpacingAfter, cmIncreaseSpacingAfter,
                             cmSingleLineSpacing, cmOneAndHalfLineSpacing, cmDoubleLineSpacing, cmStyle,
                             cmKeepWithNextParagraph, cmKeepParagraphLinesTogether, cmPageBreakBeforeParagraph,
                             cmWidowOrphanControl, cmNoSpaceBetweenSameStyle, cmTabs, cmParagraphBordersShading, cmList,
                             cmSetOutlineLevel, cmCopyParagraphFormat, cmPasteParagraphFormat, cmCopyAllFormatting,
                             cmPasteAllFormatting, cmResetParagraphFormat, cmParagraphFormat};
// cmInsertPageNumbers here and cmInsertPageNumber in kCat15 are separate commands whose names
// differ by one letter. Commands that work on an existing hyperlink, table of contents or index
// are in kCat11, kCat12 and kCat13.
constexpr int32_t kCat4[] = {cmInsertSymbol, cmInsertParagraphEndMark, cmInsertLineBreak, cmInsertPageBreak,
                             cmInsertTab, cmInsertNonbreakingSpace, cmInsertEmSpace, cmInsertEnSpace,
                             cmInsertQuarterEmSpace, cmInsertNonbreakingHyphen, cmInsertOptionalHyphen,
                             cmInsertEllipsis, cmInsertLongDash, cmInsertShortDash, cmInsertLeftQuote,
                             cmInsertRightQuote, cmInsertLeftDoubleQuote, cmInsertRightDoubleQuote,
                             cmInsertLeftFrenchQuote, cmInsertRightFrenchQuote, cmInsertLeftGermanQuote,
                             cmInsertRightGermanQuote, cmInsertColumnBreak, cmInsertSectionBreakContinuous,
                             cmInsertSectionBreakNextPage, cmInsertSectionBreakEvenPage, cmInsertSectionBreakOddPage,
                             cmInsertCurrentDate, cmInsertCurrentTime, cmInsertDateTime, cmInsertFile, cmInsertPicture,
                             cmInsertHorizontalLine, cmInsertDropCap, cmColumns, cmFootnoteEndnote, cmInsertFootnote,
                             cmInsertEndnote, cmInsertHyperlink, cmNewBookmark, cmShowBookmarks, cmInsertTable,
                             cmTableOfContents, cmNewIndexEntry, cmIndexAutoMark, cmIndex, cmInsertField,
                             cmUpdateFields, cmInsertPageNumbers, cmInsertAddresses};
// cmSetZoom needs a TZoomParam, and ViewBand returns at once without one. The zoom modes stand
// here in another order than in GetCommandState, which goes by id and not by position in this
// list.
constexpr int32_t kCat5[] = {cmSetZoom, cmOpenZoomListBox, cmZoomWholePage, cmZoomTwoPages, cmZoomPageWidth,
                             cmZoomTextWidth, cmZoom100, cmDecreaseZoom, cmIncreaseZoom, cmMagnifyingGlass,
                             cmShowZoomDialog, cmAutoColorMode, cmLightColorMode, cmDarkColorMode, cmCustomColorMode,
                             cmDraftView, cmDraftViewWrapToWindow, cmPrintLayoutView, cmShowWhiteSpace,
                             cmCenterWindowHorizontally, cmSpecialSymbols, cmSpotlight, cmFullScreen, cmShowToolbars,
                             cmHideToolbars, cmAutohideToolbars, cmVederadUvuva, cmHeaderFooter, cmHorizontalRuler,
                             cmVerticalRuler, cmPageMarginBorders, cmHorizontalScrollbar, cmVerticalScrollbar,
                             cmDocumentBar, cmStatusBar, cmEasyHand, cmSplit, cmViewSideBySide, cmCascade,
                             cmTileHorizontal, cmTileVertical, cmMinimizeAll, cmUndoMinimizeAll, cmActivateDocument,
                             cmActivateDocument1, cmActivateDocument2, cmActivateDocument3, cmActivateDocument4,
                             cmActivateDocument5, cmActivateDocument6, cmActivateDocument7, cmActivateDocument8,
                             cmActivateDocument9};
// cmToggleAutomaticHyphenation shows the state of the target document, not a program-wide setting.
// cmChangeSettings is also listed in kCat30.
constexpr int32_t kCat6[] = {cmSpellcheck, cmShowNextMisspelling, cmAddToSpellcheckDictionary, cmLanguage,
                             cmDefaultLanguage, cmHyphenation, cmToggleAutomaticHyphenation, cmAutoCorrect,
                             cmAutoCorrectOptions, cmVudovUzoz, cmAddToVudovUzoz, cmWordCount, cmThesaurus,
                             cmOverusedWords, cmEnvelopes, cmCalculate, cmInstallPortable, cmQuickPersonalization,
                             cmCustomizeToolbars, cmHotKeys, cmCustomizeStatusBar, cmSoundSettings, cmChangeSettings,
                             cmFactorySettings};
// The number in the array name is the row's position in CommandCategories, counted from 0. It
// jumps from 6 to 10 because rows 7 to 9 are the custom categories, which have no array.
constexpr int32_t kCat10[] = {cmHyperlinkBack, cmHyperlinkForward, cmCloseHyperlinkHistory};
constexpr int32_t kCat11[] = {cmEditHyperlink, cmOpenHyperlink, cmSelectHyperlink, cmCopyHyperlink,
                              cmDeactivateHyperlink, cmConvertHyperlinkToUrl, cmDeleteHyperlink};
constexpr int32_t kCat12[] = {cmModifyTableOfContents, cmUpdateEntireTableOfContents, cmUpdatePageNumbersOnly,
                              cmSelectTableOfContents, cmCopyTableOfContents, cmDeactivateTableOfContents,
                              cmDeleteTableOfContents};
// Mirrors the commands of kCat12 under ids of its own, but with one update command where the table
// of contents has two.
constexpr int32_t kCat13[] = {cmModifyIndex, cmUpdateIndex, cmSelectIndex, cmCopyIndex, cmDeactivateIndex,
                              cmDeleteIndex};
// New and open are shared with the File category, so that a project can be started from there; the
// save and close commands are listed only here.
constexpr int32_t kCat14[] = {cmNewDocumentProject, cmOpenDocumentProject, cmSaveDocumentProject,
                              cmSaveDocumentProjectAs, cmCloseDocumentProject, cmCloseProjectKeepDocuments};
// Two of these are switches. cmSameAsPrevious can be checked only while a header or footer is
// being edited, and cmShowDocumentText is checked as long as the text is not hidden.
constexpr int32_t kCat15[] = {cmShowPrevious, cmShowNext, cmSwitchHeaderFooter, cmInsertPageNumber,
                              cmInsertNumberOfPages, cmPageNumberingFormat, cmSameAsPrevious, cmShowDocumentText,
                              cmCloseHeaderFooter};
constexpr int32_t kCat16[] = {cmEditListFormat, cmSelectList, cmSelectListLevel, cmDecreaseBulletSize,
                              cmIncreaseBulletSize, cmConvertToManualList, cmPromoteListItem, cmDemoteListItem,
                              cmRemoveBullets, cmChooseBulletSymbol, cmChooseBulletPicture,
                              cmSendBulletPictureToClipboard};
// Actions that bulleted lists have too carry separate ids here, such as cmPromoteNumberedListItem
// beside cmPromoteListItem. An action meant for both kinds of list needs an entry in each array.
constexpr int32_t kCat17[] = {cmEditNumberedListFormat, cmSelectNumberedList, cmSelectNumberedListLevel,
                              cmDecreaseNumberSize, cmIncreaseNumberSize, cmConvertToManualNumberedList,
                              cmPromoteNumberedListItem, cmDemoteNumberedListItem, cmRemoveNumbering, cmStartNewList,
                              cmResumePreviousList};
// cmTileHorizontally and cmTileVertically are not the cmTileHorizontal and cmTileVertical of the
// View category; the similar names are easy to mix up.
constexpr int32_t kCat18[] = {cmRestoreSideBySide, cmSynchronizedScrolling, cmTileHorizontally, cmTileVertically,
                              cmSwapWindows, cmCloseSideBySide};
constexpr int32_t kCat19[] = {cmTableProperties, cmSelectItem, cmGridlines, cmCellAlignment, cmCellShading,
                              cmMergeCells, cmSplitCells, cmInsertItem, cmDeleteCells, cmDistributeColumnsEvenly,
                              cmDistributeRowsEvenly, cmRepeatAsHeaderRow, cmSplitTable, cmConvertTableToText};
constexpr int32_t kCat20[] = {cmPictureFormat, cmPictureLayout, cmSavePictureAs, cmSelectPicture, cmCopyPicture,
                              cmReducePictureQuality, cmDeletePicture, cmBringToFront, cmSendToBack, cmBringForward,
                              cmSendBackward};
constexpr int32_t kCat21[] = {cmHorizontalLineFormat, cmSelectHorizontalLine, cmDeleteHorizontalLine};
constexpr int32_t kCat22[] = {cmNoteOptions, cmSwitchFootnoteAndReference, cmSelectFootnoteReference, cmSelectFootnote,
                              cmConvertToEndnote, cmDeleteFootnote};
constexpr int32_t kCat23[] = {cmNoteOptions, cmSwitchEndnoteAndReference, cmSelectEndnoteReference, cmSelectEndnote,
                              cmConvertToFootnote, cmDeleteEndnote};
// Joins the selection commands of kCat22 and kCat23 for both kinds of note, but swapping and
// deleting have ids of their own. cmNoteOptions is in the three arrays alike.
constexpr int32_t kCat24[] = {cmNoteOptions, cmSwapFootnotesAndEndnotes, cmSelectFootnoteReference, cmSelectFootnote,
                              cmSelectEndnoteReference, cmSelectEndnote, cmDeleteFootnotesAndEndnotes};
constexpr int32_t kCat25[] = {cmChangeSectionBreakType, cmMergeSectionIntoPrevious, cmMergeSectionIntoNext,
                              cmSectionProperties};
// The commands that switch these views, cmSpotlight and cmSplit, are in the View category; this
// array and the next hold the settings and closing commands.
constexpr int32_t kCat26[] = {cmSpotlightSettings, cmCloseSpotlight};
constexpr int32_t kCat27[] = {cmSwapPanes, cmSwitchToInactivePane, cmSplitSettings, cmCloseSplit};
constexpr int32_t kCat28[] = {cmDropCapFormat, cmSelectDropCap, cmRemoveDropCap};
// The magnifying glass is shared with the View category.
constexpr int32_t kCat29[] = {cmMagnifyingGlass, cmClosePrintPreview};
constexpr int32_t kCat30[] = {cmHelp, cmHelpHotKeys, cmCheckForUpdates, cmHomeSite, cmLatestNews, cmTipvane,
                              cmScrivoraOnFacebook, cmScrivoraOnX, cmScrivoraOnYouTube, cmAboutScrivora,
                              cmChangeSettings};

} // namespace

// A row's position and its persistent bar id are two different numbers: Index is at position 13
// but has id 28. The ids run from 1 to 32 without repeats, and a new row needs an unused one,
// since a repeated id would make GetBarByPersistentId find just the later row. A \r in a name
// marks a line break. Rows with {} have no fixed commands.
const TCommandCategory CommandCategories[CommandCategoryCount] = {
    {u"File", 1, kCat0},
    {u"Edit", 2, kCat1},
    {u"Font", 3, kCat2},
    {u"Paragraph", 4, kCat3},
    {u"Insert", 5, kCat4},
    {u"View", 6, kCat5},
    {u"Tools", 7, kCat6},
    {u"Custom 1", 8, {}},
    {u"Custom 2", 9, {}},
    {u"Custom 3", 10, {}},
    {u"Hyperlink\rHistory", 11, kCat10},
    {u"Hyperlink", 12, kCat11},
    {u"Table of\rContents", 13, kCat12},
    {u"Index", 28, kCat13},
    {u"Document\rProject", 14, kCat14},
    {u"Header &\rFooter", 15, kCat15},
    {u"Bulleted List", 16, kCat16},
    {u"Numbered List", 17, kCat17},
    {u"View Side\rBy Side", 18, kCat18},
    {u"Table", 19, kCat19},
    {u"Picture", 20, kCat20},
    {u"Horizontal\rLine", 29, kCat21},
    {u"Footnote", 21, kCat22},
    {u"Endnote", 22, kCat23},
    {u"Footnote &\rEndnote", 23, kCat24},
    {u"Section\rBreak", 24, kCat25},
    {u"Spotlight", 30, kCat26},
    {u"Split", 31, kCat27},
    {u"Drop Cap", 32, kCat28},
    {u"Print\rPreview", 25, kCat29},
    {u"Help", 26, kCat30},
    {u"Document Bar", 27, {}},
};

TIdTable CommandNameTable() { return GetCommandManager()->NameTable; }

TIdTable CommandHintTable() { return GetCommandManager()->HintTable; }

// The index is not checked and must lie from 0 to CommandCategoryCount - 1.
std::u16string CategoryNameOneLine(int index)
{
    // Works on a copy, so the table keeps its line breaks. Each break becomes one space, which
    // turns "View Side\rBy Side" into "View Side By Side".
    std::u16string s = CommandCategories[index].Name;
    for (char16_t& c : s)
        if (c == u'\r')
            c = u' ';
    return s;
}

// Turns a persistent bar id back into a position: 28 gives 13. An id that no row has, such as 0,
// gives 255, which cannot be a real position as long as there are fewer than 256 rows.
uint8_t GetBarByPersistentId(int32_t persistentId)
{
    for (int i = CommandCategoryCount - 1; i >= 0; --i)
        if (CommandCategories[i].PersistentBarId == persistentId)
            return uint8_t(i);
    return 255;
}

// Takes a help topic number off the end of a hint and returns it. "Bold,120" returns 120 and
// leaves "Bold". One character before the digits goes too, whatever it is, so the hint must have a
// separator there.
int32_t SplitHelpContext(std::u16string& hint)
{
    size_t end = hint.size(), start = end;
    while (start > 0 && hint[start - 1] >= u'0' && hint[start - 1] <= u'9')
        --start;
    // Without digits at the end the hint stays whole. The result 0 is the same as for a written
    // topic of 0, but in that case the hint has been shortened.
    if (start == end)
        return 0;
    int64_t topic = 0;
    // Capped after each digit: INT32_MAX * 10 + 9 still fits in 64 bits, so a long run of digits
    // cannot overflow. Once the cap is reached, further digits leave it there.
    for (size_t i = start; i < end; ++i)
        topic = std::min<int64_t>(topic * 10 + (hint[i] - u'0'), INT32_MAX);
    // A hint made up of digits alone has no separator to drop and becomes empty; the test keeps
    // start - 1 from wrapping around below zero.
    hint.resize(start > 0 ? start - 1 : 0);
    return int32_t(topic);
}

std::u16string PlainCommandName(int32_t id)
{
    return GetCommandManager()->GetCommandName(id, cnEmptyWhenUnnamed);
}
