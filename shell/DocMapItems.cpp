// The document map's heading list: building it, comparing it, the
// selected headings and their blocks, and the steps that move headings or
// change their levels.
#include <algorithm>

#include "document/Doc.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Paragraphs.h"
#include "editing/StyleImport.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "shell/DocMap.h"
#include "shell/PanelState.h"

const char16_t* const TextlessHeading = u"_textless heading_";
const char16_t* const NoHeadingText = u"<No heading in document>";

namespace {

// A heading without a paragraph counts as neither selected nor folded. The flags are read through
// the pointer at the moment of asking, so a list must not be used once its paragraphs are gone.
bool IsSelected(const TDocMapItem& item) { return item.Paragraph && (item.Paragraph->Flags & pfMapSelected); }
bool IsCollapsed(const TDocMapItem& item) { return item.Paragraph && (item.Paragraph->Flags & pfMapCollapsed); }

// Control characters become spaces before the trimming, so tabs and breaks at the ends go too: a
// tab, "Intro" and a line break give "Intro". Spaces inside the text stay.
std::u16string HeadingText(TDoc& doc, int32_t par)
{
    std::u16string text = GetParTextWithLabel(doc, par);
    for (char16_t& c : text)
        if (c < 32)
            c = u' ';
    while (!text.empty() && text.back() == u' ')
        text.pop_back();
    size_t lead = 0;
    while (lead < text.size() && text[lead] == u' ')
        ++lead;
    text.erase(0, lead);
    return text.empty() ? std::u16string(TextlessHeading) : text;
}

} // namespace

// ---- the heading list ------------------------------------------------------------------

int DocMapDepth() { return std::clamp(LiveOptions().View ? LiveOptions().View->DocMapLvls : 8, 0, 8); }

// Walks the main text once, so the items come out in paragraph order, which FindCurrentHeading and
// the block moves rely on. Current line and scroll positions start at their defaults; a caller
// replacing an older list has to carry them over.
TDocMapItems BuildDocMapItems(TDoc& doc)
{
    TDocMapItems items;
    TDocRange main;
    GetMainTextRange(doc, main);
    for (int32_t p = main.Start.Par; p <= main.End.Par && p < doc.ParCount(); ++p) {
        const int32_t level = ParagraphOutlineLevel(doc, p);
        if (level < 0 || level >= OutlineBodyText)
            continue;
        TDocMapItem item;
        item.Text = HeadingText(doc, p);
        item.OutlineIndex = p;
        item.Par = p;
        item.Paragraph = doc.Par(p);
        item.Level = level;
        item.WorkLevel = level;
        items.Items.push_back(std::move(item));
    }
    return items;
}

bool SameDocMapItems(const TDocMapItems& a, const TDocMapItems& b)
{
    if (a.Items.size() != b.Items.size())
        return false;
    for (size_t i = 0; i < a.Items.size(); ++i) {
        const TDocMapItem &x = a.Items[i], &y = b.Items[i];
        // Paragraph pointers count as well, so a replaced paragraph makes the lists differ even
        // when its text is the same.
        if (x.OutlineIndex != y.OutlineIndex || x.Level != y.Level || x.Paragraph != y.Paragraph || x.Text != y.Text)
            return false;
    }
    return true;
}

// Ascending paragraphs let the search stop at the first shown heading past the given one. With
// shown headings at paragraphs 3 and 9, paragraph 5 gives item 0, and so does paragraph 1 through
// the fallback at the end.
int FindCurrentHeading(const TDocMapItems& items, int32_t par)
{
    const int depth = DocMapDepth();
    int found = -1;
    for (int i = 0; i < int(items.Items.size()); ++i) {
        const TDocMapItem& item = items.Items[size_t(i)];
        if (item.Level > depth)
            continue;
        if (item.Par > par)
            break;
        found = i;
    }
    if (found < 0 && !items.Items.empty() && items.Items.front().Level <= depth)
        found = 0;
    return found;
}

std::vector<int> GetSelectedHeadings(const TDocMapItems& items)
{
    std::vector<int> out;
    const int n = int(items.Items.size());
    for (int i = 0; i < n; ++i) {
        const TDocMapItem& item = items.Items[size_t(i)];
        if (!IsSelected(item))
            continue;
        out.push_back(i);
        if (!IsCollapsed(item))
            continue;
        int j = i + 1;
        for (; j < n && items.Items[size_t(j)].Level > item.Level; ++j)
            out.push_back(j);
        // The loop's own step then lands on the first item outside the branch, so selected
        // children are not listed twice: levels 0, 1, 1, 0 with the first selected and folded give
        // items 0, 1, 2 and go on at 3.
        i = j - 1;
    }
    return out;
}

int32_t HeadingBlockEnd(TDoc& doc, const TDocMapItems& items, int item)
{
    const int depth = DocMapDepth();
    TDocRange main;
    GetMainTextRange(doc, main);
    const int32_t first = items.Items[size_t(item)].Par;
    for (int32_t p = first + 1; p <= main.End.Par; ++p) {
        const int32_t level = ParagraphOutlineLevel(doc, p);
        // The heading's own level plays no part: a subheading within the depth ends the block too,
        // and moves along only if it is in the caller's list itself. A heading deeper than the
        // depth is carried like body text.
        if (level < OutlineBodyText && level <= depth)
            return p - 1;
    }
    return main.End.Par;
}

bool CanShiftHeadingLevels(const TDocMapItems& items, int delta)
{
    const int depth = DocMapDepth();
    const std::vector<int> selected = GetSelectedHeadings(items);
    if (selected.empty())
        return false;
    // Hidden children of a folded heading are checked too: with depth 8, a folded level 7 heading
    // over a level 8 child cannot go one deeper.
    for (int i : selected) {
        const int level = items.Items[size_t(i)].Level + delta;
        if (level < 0 || level > depth)
            return false;
    }
    return true;
}

std::vector<int> VisibleMapLines(const TDocMapItems& items)
{
    std::vector<int> lines;
    const int depth = DocMapDepth();
    const int n = int(items.Items.size());
    for (int i = 0; i < n; ++i) {
        const TDocMapItem& item = items.Items[size_t(i)];
        if (item.Level > depth)
            continue;
        lines.push_back(i);
        if (IsCollapsed(item))
            while (i + 1 < n && items.Items[size_t(i + 1)].Level > item.Level)
                ++i;
    }
    return lines;
}

std::u16string DocMapClipboardText(const TDocMapItems& items)
{
    const std::vector<int> lines = VisibleMapLines(items);
    if (lines.empty())
        return NoHeadingText;
    std::u16string text;
    for (size_t k = 0; k < lines.size(); ++k) {
        const TDocMapItem& item = items.Items[size_t(lines[k])];
        if (k > 0)
            text += u"\r\n";
        text.append(size_t(item.Level), u'\t');
        text += item.Text;
    }
    return text;
}

bool MoveHeadingBlocks(TDoc& doc, const TDocMapItems& items, const std::vector<int>& headings, int32_t target)
{
    // The blocks in document order, each from its heading to the next one's.
    struct TBlock {
        int32_t First, Last;
    };
    std::vector<TBlock> blocks;
    // The headings must come in ascending order, as GetSelectedHeadings gives them, because each
    // is compared with the last block alone to see whether that covers it already.
    for (int i : headings) {
        const int32_t first = items.Items[size_t(i)].Par;
        if (!blocks.empty() && first <= blocks.back().Last)
            continue;
        blocks.push_back({first, HeadingBlockEnd(doc, items, i)});
    }
    bool any = false;
    // A target inside a block or right behind it leaves that block in place. If this holds for all
    // of them, no undo step is opened.
    for (const TBlock& b : blocks)
        if (target < b.First || target > b.Last + 1)
            any = true;
    if (!any)
        return false;
    TOperation* op = BeginOperation(&doc, onDragAndDrop);
    int32_t firstMoved = -1;
    for (size_t k = 0; k < blocks.size(); ++k) {
        TBlock b = blocks[k];
        const int32_t count = b.Last - b.First + 1;
        if (target >= b.First && target <= b.Last + 1) {
            // A block holding the target stays; the target follows it.
            target = b.Last + 1;
            continue;
        }
        MoveParagraphBlock(doc, b.First, b.Last, target);
        // On a move down the block's own paragraphs leave from above the target: 2..3 moved before
        // 10 starts at 8, and a later block 6..7 slides up to 4..5.
        const int32_t placed = target > b.First ? target - count : target;
        if (firstMoved < 0)
            firstMoved = placed;
        // Later blocks and the target shift by what moved past them.
        for (size_t j = k + 1; j < blocks.size(); ++j) {
            TBlock& later = blocks[j];
            if (b.First < later.First && target > later.Last) {
                later.First -= count;
                later.Last -= count;
            } else if (target <= later.First && b.First > later.Last) {
                later.First += count;
                later.Last += count;
            }
        }
        // After a move up the target steps behind the placed block, so the next one follows it and
        // the order is kept: 6..7 moved before 2 makes the target 4.
        if (target < b.First)
            target += count;
    }
    // A last paragraph that ends a section keeps an empty paragraph before it.
    TDocRange main;
    GetMainTextRange(doc, main);
    if (doc.Par(main.End.Par)->GetEndingSection() != 0) {
        const int32_t last = main.End.Par;
        // The break pushes the old last paragraph to last + 1; moving the empty one before last +
        // 2 then puts it behind.
        InsertPlainText(doc, u"\r", TDocPos{last, 0, 0, 0}, 0);
        MoveParagraphBlock(doc, last, last, last + 2);
    }
    if (firstMoved >= 0) {
        CancelSelection(doc, 0);
        MoveCaretTo(doc, TDocPos{firstMoved, 0, 0, 0}, 0);
    }
    PopOperation(&doc);
    ApplyPostActions(&doc);
    EndOperation(&doc, op);
    return firstMoved >= 0;
}

void SetHeadingLevels(TDoc& doc, const TDocMapItems& items, const std::vector<int>& headings,
                      const std::vector<int32_t>& levels, uint8_t stepName)
{
    TOperation* op = BeginOperation(&doc, stepName);
    for (size_t k = 0; k < headings.size() && k < levels.size(); ++k) {
        const TDocMapItem& item = items.Items[size_t(headings[k])];
        // Levels that stay the same are left out of the step; the comparison uses the list's
        // level, so the list must be up to date.
        if (levels[k] != item.Level)
            SetOutlineLevel(doc, item.Par, item.Par, levels[k]);
    }
    PopOperation(&doc);
    ApplyPostActions(&doc);
    EndOperation(&doc, op);
    NoteHeadingsChanged(doc);
}

