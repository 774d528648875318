#include "document/HiddenText.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Tables.h"

int32_t HeadingCollapseOption = 0;

namespace {

int32_t Level(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    return IsParAttrUndefined(f, ppOutlineLevel) ? OutlineBodyText : GetParAttr(f, ppOutlineLevel);
}

const std::vector<std::pair<int32_t, int32_t>>& Blocks(TDoc& doc)
{
    if (doc.Flag(dfOutlineChanged) || !doc.HiddenBlocksMade) {
        doc.SetFlag(dfOutlineChanged, false);
        doc.HiddenBlocksMade = true;
        doc.HiddenBlocks.clear();
        const int32_t n = doc.StorySize[stMain];
        int32_t i = 0;
        while (i < n) {
            if (!IsMarkedCollapsed(doc, i) || Level(doc, i) >= OutlineBodyText || ParInTable(doc, i)) {
                ++i;
                continue;
            }
            const int32_t level = Level(doc, i);
            int32_t j = i + 1;
            while (j < n) {
                if (ParInTable(doc, j)) {
                    TDocRange t{};
                    GetTableRange(doc, j, t);
                    j = std::max(j, t.End.Par) + 1;
                    continue;
                }
                if (Level(doc, j) <= level)
                    break;
                ++j;
            }
            j = std::min(j, n);
            if (j > i + 1)
                doc.HiddenBlocks.emplace_back(i + 1, j - 1);
            i = j;
        }
        // Hidden text leaves what was found, checked or counted in the visible text.
        DocEvents.ViewChanged.Raise(doc, vcHiddenText);
    }
    return doc.HiddenBlocks;
}

} // namespace

bool IsMarkedCollapsed(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    return !IsParAttrUndefined(f, ppCollapsed) && GetParAttr(f, ppCollapsed) > 0;
}

bool CanCollapseHeading(TDoc& doc, int32_t par)
{
    if (HeadingCollapseOption == 2 || par < 0 || par >= doc.StorySize[stMain] - 1 || ParInTable(doc, par))
        return false;
    const int32_t level = Level(doc, par);
    return level < Level(doc, par + 1) || (level < OutlineBodyText && ParInTable(doc, par + 1));
}

bool IsCollapsedHeading(TDoc& doc, int32_t par)
{
    // The mark is read first: few paragraphs carry it.
    return par >= 0 && par < doc.ParCount() && IsMarkedCollapsed(doc, par) && CanCollapseHeading(doc, par);
}

int32_t GetCollapsedRangeCount(TDoc& doc)
{
    return int32_t(Blocks(doc).size());
}

bool HasCollapsedHeadings(TDoc& doc)
{
    return doc.Form && GetCollapsedRangeCount(doc) > 0;
}

void AppendHiddenBlocks(TDoc& doc, TCompoundFragment& out)
{
    if (!doc.Form)
        return;
    for (const auto& [first, last] : Blocks(doc)) {
        if (IsCollapsedFragment(&out)) {
            out.SetSingleRange(first, 0, last, doc.GetParLength(last));
            continue;
        }
        TDocRange r{};
        SetDocRange(first, 0, last, doc.GetParLength(last), r);
        out.InsertRange(out.Count(), r);
    }
}

bool FindCollapsedRange(TDoc& doc, int32_t par, int32_t& first, int32_t& last)
{
    first = last = -1;
    if (!doc.Form)
        return false;
    const auto& b = Blocks(doc);
    // Blocks are in document order and do not overlap.
    auto it = std::upper_bound(b.begin(), b.end(), par, [](int32_t p, const auto& r) { return p < r.first; });
    if (it == b.begin())
        return false;
    --it;
    if (par > it->second)
        return false;
    first = it->first;
    last = it->second;
    return true;
}

bool ParagraphInCollapsedHeading(TDoc& doc, int32_t par)
{
    int32_t first, last;
    FindCollapsedRange(doc, par, first, last);
    return first >= 0;
}

bool IsInHiddenNote(TDoc& doc, int32_t par)
{
    if (!doc.Form || GetCollapsedRangeCount(doc) == 0 || !doc.IsNoteParagraph(par))
        return false;
    TDocPos at{};
    SetDocPos(par, 0, at);
    TField* body = FindMarkerOfKindAt(doc, at, mkNoteBody);
    if (!body || !body->Partner)
        return false;
    return ParagraphInCollapsedHeading(doc, body->Partner->Range.Start.Par);
}

int32_t GetVisibleParIndex(TDoc& doc, int32_t par)
{
    int32_t first, last;
    FindCollapsedRange(doc, par, first, last);
    if (first >= 0)
        return first - 1;
    while (par > 0 && IsInHiddenNote(doc, par))
        --par;
    return par;
}

int32_t VisibleHeadingOf(TDoc& doc, int32_t par)
{
    const int32_t shown = GetVisibleParIndex(doc, par);
    return shown == par ? -1 : shown;
}
