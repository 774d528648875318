// Availability of the edit band's commands that look at the selected text:
// breaks, duplication, format copying, joining, splitting, sorting, case
// changes and browsing.
#include "commands/CommandAvail.h"

#include <utility>

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "document/Doc.h"
#include "document/FormatClipboard.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "resources/CommandIds.h"

namespace {

constexpr uint8_t BrowseByPage = 4;

bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

bool OneRange(TDoc& doc)
{
    return SelectionOf(doc).Count() > 1 ? Refuse(urMultipleSelection) : true;
}

// The paragraphs a paragraph command works on: a range ending at the start
// of a paragraph leaves that paragraph out.
std::pair<int32_t, int32_t> RangeParagraphs(const TDocRange& r)
{
    int32_t last = r.End.Par;
    if (last > r.Start.Par && r.End.Offset == 0)
        --last;
    return {r.Start.Par, last};
}

bool SeveralParagraphs(const TDocRange& r)
{
    const auto [first, last] = RangeParagraphs(r);
    return last > first ? true : Refuse(urSingleParagraph);
}

// Joining may reach into a table only inside the cell it starts in; r is
// the selection's one range.
bool TablePartsInOneCell(TDoc& doc, const TDocRange& r)
{
    if (!SelectionHasTableParts(doc))
        return true;
    if (!ParInTable(doc, r.Start.Par))
        return Refuse(urHasTables);
    TDocRange cell{};
    GetCellRange(doc, r.Start.Par, cell);
    return r.End.Par <= cell.End.Par ? true : Refuse(urHasTables);
}

bool NoCollapsedHeadings(TDoc& doc)
{
    return FirstRangeHasCollapsedHeading(doc) ? Refuse(urCollapsedHeadings) : true;
}

// Page, column and section breaks of the paragraphs a sort would move: a
// tidy paragraph knows whether it has one, only others are read.
bool HasBreaks(TDoc& doc, const TDocRange& r)
{
    const auto [first, last] = RangeParagraphs(r);
    for (int32_t p = first; p <= last; ++p) {
        const TPar* par = doc.Par(p);
        if (par->Flags & pfTidy) {
            if (par->Flags & pfBreaks)
                return true;
            continue;
        }
        for (const TContentItem& it : par->Items()) {
            if (!it.IsCode() || !TPar::IsCharCode(it.Code()))
                continue;
            const char16_t c = TPar::CodeChar(it.Code(), it.Arg());
            if (c == chSectionEnd || c == char16_t(scColumnBreak) || c == char16_t(scPageBreak))
                return true;
        }
    }
    return false;
}

// Asked at every interface update, over a whole long document too: the
// answer is kept with the selection's facts.
bool NoBreaksInFirstRange(TDoc& doc)
{
    TSelectionFacts& f = SelectionFactsOf(doc);
    if (f.Breaks < 0)
        f.Breaks = HasBreaks(doc, OrderedSelectionRange(doc, 0));
    return f.Breaks ? Refuse(urHasBreaks) : true;
}

bool SortEnabled(TDoc& doc)
{
    if (!NeedSelection(doc))
        return false;
    const TDocRange r = OrderedSelectionRange(doc, 0);
    if (!NoCollapsedHeadings(doc) || !OneRange(doc) || !SeveralParagraphs(r) || !NoTableParts(doc) ||
        !NotNotes(doc))
        return false;
    // Bookmarks and fields that reach over the paragraphs' edges would be torn apart.
    if (RangeCutsMultiParMarker(doc, r, true))
        return Refuse(urComplexMarkers);
    return NoBreaksInFirstRange(doc) && NoObjects(doc);
}

bool JoinEnabled(TDoc& doc)
{
    if (!NeedSelection(doc) || !OneRange(doc))
        return false;
    const TDocRange r = OrderedSelectionRange(doc, 0);
    return SeveralParagraphs(r) && TablePartsInOneCell(doc, r) && NotSeveralNotes(doc) && NoObjects(doc);
}

bool FormatCopied()
{
    const bool font = CommandHooks().FontFormatCopied();
    return font || ParFormatClipboard.Active ? true : Refuse(urNoFormatCopied);
}

} // namespace

bool EditTextCommandEnabled(TDoc& doc, int32_t id, bool& handled)
{
    handled = true;
    switch (id) {
    case cmInsertPageBreak: case cmInsertColumnBreak: case cmInsertSectionBreakContinuous:
    case cmInsertSectionBreakNextPage: case cmInsertSectionBreakEvenPage: case cmInsertSectionBreakOddPage:
    case cmSelectCurrentPage: case cmSelectCurrentSection:
        if (!NotHeaderFooter(doc) || !NotNotes(doc) || !NoObjects(doc))
            return false;
        return id != cmSelectCurrentPage || PrintLayout(doc);
    case cmDuplicateSelection:
        if (!NoObjects(doc) || !NeedSelection(doc))
            return false;
        return SelectionHasNoteEndMark(doc) ? Refuse(urNoteEndMark) : NoRowEndOnlySelection(doc);
    case cmCopyAllFormatting: return NotBrush() && NoObjects(doc);
    case cmPasteAllFormatting: return NotBrush() && FormatCopied() && NoObjects(doc);
    case cmJoinParagraphs: return JoinEnabled(doc);
    case cmSplitParagraphs: return OneRange(doc) && NoObjects(doc);
    case cmSortInAscendingOrder: case cmSortInDescendingOrder: return SortEnabled(doc);
    case cmUppercase: case cmLowercase: case cmInvertCapitals: case cmChangeCaseSentences:
    case cmChangeCaseHeadings: case cmChangeCase:
        if (!NoObjects(doc))
            return false;
        return HasSelection(doc) || GetWordAt(doc, doc.Caret).Length > 0 ? true : Refuse(urNoSelection);
    case cmBrowsePrevious: case cmBrowseNext:
        // Pages are browsed only where pages are shown.
        return GetCommandManager()->BrowseTarget != BrowseByPage || PrintLayout(doc);
    default: handled = false; return true;
    }
}
