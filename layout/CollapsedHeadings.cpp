#include "layout/CollapsedHeadings.h"

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Formats.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/UndoText.h"
#include "layout/Flow.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"

int32_t HeadingCollapseOption = 0;

namespace {

int32_t Level(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    return IsParAttrUndefined(f, ppOutlineLevel) ? OutlineBodyText : GetParAttr(f, ppOutlineLevel);
}

bool Collapsed(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    return !IsParAttrUndefined(f, ppCollapsed) && GetParAttr(f, ppCollapsed) > 0;
}

std::vector<std::pair<int32_t, int32_t>>& Blocks(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    if (doc.Flag(dfOutlineChanged) || !v.HiddenBlocksMade) {
        doc.SetFlag(dfOutlineChanged, false);
        v.HiddenBlocksMade = true;
        v.HiddenBlocks.clear();
        const int32_t n = doc.StorySize[stMain];
        int32_t i = 0;
        while (i < n) {
            if (!Collapsed(doc, i) || Level(doc, i) >= OutlineBodyText || ParInTable(doc, i)) {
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
                v.HiddenBlocks.emplace_back(i + 1, j - 1);
            i = j;
        }
    }
    return v.HiddenBlocks;
}

}

bool CanCollapseHeading(TDoc& doc, int32_t par)
{
    if (HeadingCollapseOption == 2 || par < 0 || par >= doc.StorySize[stMain] - 1 || ParInTable(doc, par))
        return false;
    const int32_t level = Level(doc, par);
    return level < Level(doc, par + 1) || (level < OutlineBodyText && ParInTable(doc, par + 1));
}

int32_t GetCollapsedRangeCount(TDoc& doc)
{
    return int32_t(Blocks(doc).size());
}

void FindCollapsedRange(TDoc& doc, int32_t par, int32_t& first, int32_t& last)
{
    first = last = -1;
    if (!doc.Form)
        return;
    const auto& b = Blocks(doc);
    // Blocks are in document order and do not overlap.
    auto it = std::upper_bound(b.begin(), b.end(), par, [](int32_t p, const auto& r) { return p < r.first; });
    if (it == b.begin())
        return;
    --it;
    if (par <= it->second) {
        first = it->first;
        last = it->second;
    }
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
    int32_t first, last;
    FindCollapsedRange(doc, body->Partner->Range.Start.Par, first, last);
    return first >= 0;
}

bool IsParHidden(TDoc& doc, int32_t par)
{
    if (TableLayoutServices.IsPlaced && TableLayoutServices.IsContinuationBox &&
        TableLayoutServices.IsPlaced(doc, par) && TableLayoutServices.IsContinuationBox(doc, par))
        return true;
    int32_t first, last;
    FindCollapsedRange(doc, par, first, last);
    return first >= 0 || IsInHiddenNote(doc, par);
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

void InstallCollapsedHeadingServices()
{
    FindCollapsedRangeHook = [](TDoc& doc, int32_t par, int32_t& first, int32_t& last) {
        FindCollapsedRange(doc, par, first, last);
        return first >= 0;
    };
    ParagraphInCollapsedHeading = [](TDoc& doc, int32_t par) {
        int32_t first, last;
        FindCollapsedRange(doc, par, first, last);
        return first >= 0;
    };
    SelectionServices.HasCollapsedHeadings = [](TDoc& doc) { return doc.Form && GetCollapsedRangeCount(doc) > 0; };
    SelectionServices.HiddenBlocks = [](TDoc& doc, TCompoundFragment& out) {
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
    };
    SelectionServices.IsInHiddenNote = IsInHiddenNote;
    LinePaintServices.CanCollapseHeading = CanCollapseHeading;
}
