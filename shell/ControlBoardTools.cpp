// The tool table of the Vederad Uvuva: stored codes, bottom-bar commands
// and the classes of the tool panels.
#include <array>

#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"

namespace {

// The settings keep each tool under this code.
constexpr int kStoredCodes[ControlBoardToolCount] = {0, 1, 7, 2, 3, 4, 9, 8, 10, 5, 6};

// Seven commands per tool; a 0 ends the row.
constexpr int32_t kBottomBars[ControlBoardToolCount][7] = {
    {cmPromoteHeading, cmDemoteHeading, cmDeleteHeading, cmDeleteHeadingWithBody, cmConvertHeadingToBodyText,
     cmSelectHeading, cmSelectHeadingWithBody},
    {cmPanelNewBookmark, cmRenameBookmark, cmDeleteBookmark, cmLinkSelectionToBookmark, cmSortBookmarksByName,
     cmSortBookmarksByLocation, cmGoToBookmark},
    {cmPanelNewIndexEntry, cmEditIndexEntry, cmDeleteIndexEntry, cmIndexAutoMark, cmSortIndexEntriesAlphabetically,
     cmSortIndexEntriesByLocation, cmGoToIndexEntry},
    {cmInsertSectionBreak, cmDeleteSection, cmMergeWithPreviousSection, cmMergeWithNextSection, cmSelectSection, 0, 0},
    {cmNewStyle, cmModifyStyle, cmDeleteStyle, cmUpdateStyleToSelection, cmImportStyles, cmApplyStyleToSelection,
     cmSelectStyleParagraphs},
    {cmNewListForSelection, cmNewListFromTemplate, cmEditHighlightedListFormat, cmRemoveHighlightedListFormat,
     cmIncludeSelectionInList, cmSelectListInDocument, 0},
    {cmFindSimilarFontFormatting, cmFindSimilarParaFormatting, cmFindSimilarFontParaFormatting, cmCompareFormatting,
     0, 0, 0},
    {cmLockSelection, cmIncludeInLockedSelection, cmExcludeFromLockedSelection, cmDeleteLockedFragment,
     cmCopyLockedFragment, cmReselectLockedFragment, 0},
    {0, 0, 0, 0, 0, 0, 0},
    {cmAddPaletteFormat, cmFormatPicker, cmEditPaletteFormat, cmDeletePaletteFormat, cmApplyPaletteFormat,
     cmBrushFromPaletteFormat, cmRestoreDefaultFormatPalette},
    {cmInsertClip, cmEditClip, cmRenameClip, cmDeleteClip, cmCopyClipToClipboard, cmAddSelectionToClipLibrary,
     cmClipLibraryOptions},
};

std::array<TBoardToolClass, ControlBoardToolCount>& Classes()
{
    static std::array<TBoardToolClass, ControlBoardToolCount> classes;
    return classes;
}

} // namespace

int ToolIndexFromStoredCode(int code)
{
    for (int tool = ControlBoardToolCount - 1; tool >= 0; --tool)
        if (kStoredCodes[tool] == code)
            return tool;
    return ctHeadings;
}

std::span<const int32_t> ToolBottomBarCommands(int tool)
{
    if (tool < 0 || tool >= ControlBoardToolCount)
        return {};
    const int32_t* row = kBottomBars[tool];
    size_t n = 0;
    while (n < 7 && row[n] != 0)
        ++n;
    return {row, n};
}

int32_t ToolCommandId(int tool) { return cmToolHeadings + tool; }

TBoardToolClass& BoardToolClass(int tool) { return Classes()[size_t(tool)]; }
