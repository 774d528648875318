#include "foundation/Constants.h"

namespace {
constexpr const char* UnavailabilityReasonItems[] = {
    "Click this command to start the Format Brush mode, and load the format at the current document location onto the Format Brush.^p^pYou can also start the Format Brush mode by choosing an item from the drop-down menu of this command.", // 0
    "Click this command to start the Format Brush mode, and load the format of the current document selection onto the Format Brush. If entire paragraphs are selected, the Format Brush would pick both the font & paragraph formatting of the selection. Otherwise only the font formatting of the selected text gets picked.^p^pAlternatively, choose an item from the drop-down menu of this command to apply the corresponding formatting to the document selection without starting the Format Brush mode.", // 1
    "there is no active document", // 2
    "the active document doesn't require saving", // 3
    "none of the open documents require saving", // 4
    "the current view mode is not \"Print Layout\"", // 5
    "the active document has only one page", // 6
    "there is no operation to undo", // 7
    "there is no operation to redo", // 8
    "nothing is selected in the active document", // 9
    "the selected fragment in the active document contains only \"end of row\" characters", // 10
    "the clipboard contains no data in any of the supported formats", // 11
    "all items of the current selection are visible in the document window", // 12
    "the active document contains multiple selection", // 13
    "single paragraph selected", // 14
    "the selection contains tables", // 15
    "the selection includes the last paragraph mark of a footnote/endnote", // 16
    "the selection contains complex bookmarks and fields", // 17
    "the selection contains page, column or section breaks", // 18
    "the active document is Darido Zoda", // 19
    "the Darido Zoda is empty or not loaded", // 20
    "no font format was previously copied", // 21
    "no paragraph format was previously copied", // 22
    "the Format Brush mode is on", // 23
    "a header/footer is being edited", // 24
    "footnotes/endnotes are selected", // 25
    "the Print Preview mode is on", // 26
    "this window element is disabled under the Full Screen mode", // 27
    "the Draft (wrap to window) view is on", // 28
    "you do not have at least two open documents", // 29
    "there are no more locations in the Hyperlink History to go to", // 30
    "the active header/footer is the first header/footer in the document", // 31
    "multiple hyperlinks selected", // 32
    "selected hyperlinks already display their associated URLs in the document", // 33
    "multiple notes selected", // 34
    "list items of different levels selected", // 35
    "current bullet size is too small", // 36
    "current number size is too small", // 37
    "current bullet size is too big", // 38
    "current number size is too big", // 39
    "no list items of level 2 or higher selected", // 40
    "no list items of level 8 or lower selected", // 41
    "the required level of the current style-controlled list is not associated with a paragraph style", // 42
    "selected list items don't have a picture bullet", // 43
    "current list is style-controlled", // 44
    "selected list items are the beginning of the list", // 45
    "there is no preceding numbered list to resume", // 46
    "the current selection doesn't contain multiple cells", // 47
    "selected cells cannot be merged", // 48
    "nonadjacent rows selected", // 49
    "only one row selected", // 50
    "the table contains a single row", // 51
    "selected table columns cannot be distributed evenly", // 52
    "the table contains vertically merged cells, and the table rows have different number of cells", // 53
    "the table contains vertically merged cells, and cell edges aren't identical in all rows", // 54
    "all the table rows have a single cell", // 55
    "the Table of Contents doesn't include automatic page references", // 56
    "the document contains no paragraphs associated with the \"Heading 1\" style", // 57
    "the document contains no paragraphs associated with the \"Heading 1\" or \"Heading 2\" style", // 58
    "the document contains no paragraphs associated with the \"Heading 1\"..\"Heading %d\" style", // 59
    "some of the selected headings are of level 1, and can't be promoted even further", // 60
    "some of the selected headings are of level %d, and can't be demoted even further", // 61
    "there are no bookmarks in the document", // 62
    "there is only one section in the document", // 63
    "no section selected in the Vederad Uvuva above", // 64
    "the first document section selected in the Vederad Uvuva above", // 65
    "the last document section selected in the Vederad Uvuva above", // 66
    "no paragraphs are formatted with the \"%s\" style, or such paragraphs are part of currently unavailable portions of the document", // 67
    "the \"%s\" style is the default style and cannot be deleted", // 68
    "no list selected in the Vederad Uvuva above", // 69
    "all the items of the list selected in the Vederad Uvuva above, are selected in the document", // 70
    "the document selection already belongs to the list selected in the Vederad Uvuva above", // 71
    "the Format Palette is empty", // 72
    "the default Format Palette is already loaded", // 73
    "no clip selected in the Vederad Uvuva above", // 74
    "the active document is newly created, and doesn't have a corresponding file on a disk yet", // 75
    "no font or paragraph format was previously copied", // 76
    "no misspelt word selected", // 77
    "selection contains fragments associated with different languages", // 78
    "no footnote selected", // 79
    "no endnote selected", // 80
    "no note selected", // 81
    "there are no document windows to minimize", // 82
    "there are no document windows previously minimized by the \"Minimize all\" command", // 83
    "no table selected", // 84
    "no picture selected", // 85
    "selected pictures display in line with text", // 86
    "selected pictures contain too few different colors", // 87
    "no section break selected", // 88
    "no bulleted list selected", // 89
    "no automatic list selected", // 90
    "no header/footer selected", // 91
    "only the table's first row or a contiguous sequence of the table's top rows can be repeated as header rows", // 92
    "multiple bookmarks are selected in the Vederad Uvuva above", // 93
    "there are no index entries in the document", // 94
    "multiple index entries are selected in the Vederad Uvuva above", // 95
    "no Table of Contents selected", // 96
    "no index selected", // 97
    "no selection locked", // 98
    "no fragment selected in the Vederad Uvuva above", // 99
    "the current selection in the active document is already locked", // 100
    "no bookmark selected in the Vederad Uvuva above", // 101
    "the Spotlight mode is off", // 102
    "there is no open document associated with this number", // 103
    "the Split view is off", // 104
    "selection contains collapsed headings", // 105
    "it is inapplicable to the selected objects", // 106
    "multiple pictures selected", // 107
    "selected picture has no wrap points", // 108
    "the first selected paragraph is blank, or begins with a space or special character", // 109
    "paragraphs of different styles selected", // 110
    "no documents selected that can be deleted", // 111
};
} // namespace

constinit const TConstStrings UnavailabilityReasons(UnavailabilityReasonItems);
