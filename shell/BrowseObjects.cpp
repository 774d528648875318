#include "shell/BrowseObjects.h"

#include <algorithm>
#include <vector>

#include "commands/Command.h"
#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/StyleImport.h"
#include "foundation/Lists.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Input.h"
#include "proofing/OverusedWords.h"
#include "resources/CommandIds.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindPattern.h"
#include "services/find_clip/GoToForm.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"

namespace {

// Field codes that are not browsed as fields (the hyperlink has its own kind).
constexpr uint8_t HyperlinkField = 88;

bool Before(const TDocPos& a, const TDocPos& b) { return CompareDocPos(a, b) < 0; }

void StoryOfCaret(TDoc& doc, int32_t& first, int32_t& last)
{
    const int story = doc.StoryOfParagraph(doc.Caret.Par);
    first = doc.StoryFirstParagraph(story);
    last = std::min(doc.StoryLastParagraph(story), doc.ParCount() - 1);
}

// The marker and inline objects of a kind in the paragraphs, in text order.
std::vector<TBrowseTarget> CollectObjects(TDoc& doc, uint8_t kind, int32_t first, int32_t last)
{
    std::vector<TBrowseTarget> found;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = index.Obj<TField>(i);
        const TDocRange r = GetFieldRange(doc, *f);
        if (r.Start.Par < first || r.Start.Par > last)
            continue;
        TBrowseTarget t;
        t.Range = TDocRange{r.Start, r.Start};
        switch (kind) {
        case bwGraphic:
            if (f->Kind != mkShapeAnchor)
                continue;
            t.Shape = f->Shape;
            break;
        case bwField:
        case bwHyperlink:
            if (f->Kind != mkField || IsDocRangeEmpty(r) || (kind == bwHyperlink) != (f->FieldType == HyperlinkField) ||
                f->FieldType == 4 || f->FieldType == 57)
                continue;
            t.Range = r;
            t.Select = true;
            break;
        case bwBookmark:
            if (f->Kind != mkBookmark)
                continue;
            break;
        case bwFootnote:
        case bwEndnote:
            if (f->Kind != mkNoteRef || !f->Partner || f->Partner->NoteKind != (kind == bwFootnote ? ntFootnote : ntEndnote))
                continue;
            break;
        default: continue;
        }
        found.push_back(t);
    }
    if (kind == bwGraphic)
        for (int32_t p = first; p <= last; ++p) {
            const TPar* par = doc.Par(p);
            for (int32_t o = 0; o < par->Length; ++o)
                if (par->CharAt(o) == chObject) {
                    TBrowseTarget t;
                    t.Range = TDocRange{TDocPos{p, o, 0, 0}, TDocPos{p, o + 1, 0, 0}};
                    t.Select = true;
                    found.push_back(t);
                }
        }
    std::stable_sort(found.begin(), found.end(),
                     [](const TBrowseTarget& a, const TBrowseTarget& b) { return Before(a.Range.Start, b.Range.Start); });
    return found;
}

bool ExactlySelected(TDoc& doc, const TDocRange& r)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    if (sel.Count() != 1)
        return false;
    const TDocRange& s = sel.GetRange(0);
    return CompareDocPos(s.Start, r.Start) == 0 && CompareDocPos(s.End, r.End) == 0;
}

bool PickObject(TDoc& doc, std::vector<TBrowseTarget>& list, bool next, TBrowseTarget& out)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    const TDocPos from = sel.Count() > 0 && !IsCollapsedFragment(&sel) ? sel.GetRange(0).Start : doc.Caret;
    if (next) {
        for (const TBrowseTarget& t : list) {
            const int c = CompareDocPos(t.Range.Start, from);
            if (c > 0 || (c == 0 && t.Select && !ExactlySelected(doc, t.Range))) {
                out = t;
                return true;
            }
        }
        return false;
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (Before(it->Range.Start, from)) {
            out = *it;
            return true;
        }
    return false;
}

int32_t TableStart(TDoc& doc, int32_t par)
{
    while (par > 0 && ParInTable(doc, par - 1))
        --par;
    return par;
}

void MoveToTarget(TDoc& doc, const TBrowseTarget& t, bool extend)
{
    doc.PushFlagOn(dfKeepView);
    if (t.Select && !extend) {
        TCompoundFragment f;
        f.SetSingleRange(t.Range.Start.Par, t.Range.Start.Offset, t.Range.End.Par, t.Range.End.Offset);
        SelectionOf(doc).AssignRanges(f);
        SelectionChanged(doc);
    } else if (doc.View) {
        MoveCaretWithSelection(doc, t.Range.Start, extend ? 0 : 1, 0);
    } else {
        SelectionOf(doc).SetSingleRange(t.Range.Start.Par, t.Range.Start.Offset, t.Range.Start.Par, t.Range.Start.Offset);
        doc.SelAnchor = t.Range.Start;
        doc.Caret = t.Range.Start;
    }
    if (t.Shape) {
        TList*& selected = doc.SelectionLists[slSelectedShapes];
        if (!selected)
            selected = new TList;
        selected->Clear();
        selected->Add(t.Shape);
    }
    doc.PopFlag();
    if (doc.View) {
        ScrollToCaret(doc, smUpperHalf);
        Repaint(doc);
    }
}

} // namespace

// ---- the jumps ------------------------------------------------------------------------------------

bool FindBrowseTarget(TDoc& doc, uint8_t kind, bool next, TBrowseTarget& out)
{
    out = TBrowseTarget{};
    int32_t first = 0, last = 0;
    StoryOfCaret(doc, first, last);
    const int32_t caretPar = std::clamp(doc.Caret.Par, first, last);
    auto atParagraph = [&](int32_t p) {
        out.Range = TDocRange{TDocPos{p, 0, 0, 0}, TDocPos{p, 0, 0, 0}};
        return true;
    };
    switch (kind) {
    case bwHeading:
        if (next) {
            for (int32_t p = caretPar + 1; p <= last; ++p)
                if (const int32_t l = ParagraphOutlineLevel(doc, p); l >= 0 && l < OutlineBodyText)
                    return atParagraph(p);
        } else {
            for (int32_t p = caretPar - 1; p >= first; --p)
                if (const int32_t l = ParagraphOutlineLevel(doc, p); l >= 0 && l < OutlineBodyText)
                    return atParagraph(p);
        }
        return false;
    case bwSection: {
        if (next) {
            for (int32_t p = caretPar; p < last; ++p)
                if (doc.Par(p)->GetEndingSection())
                    return atParagraph(p + 1);
            return false;
        }
        auto sectionStart = [&](int32_t par) {
            for (int32_t p = par - 1; p >= first; --p)
                if (doc.Par(p)->GetEndingSection())
                    return p + 1;
            return first;
        };
        const int32_t current = sectionStart(caretPar);
        return current > first && atParagraph(sectionStart(current - 1));
    }
    case bwPage: {
        if (doc.ViewKind != vkPrintLayout)
            return false;
        TGoToTargets pages;
        CollectGoToTargets(doc, gkPage, false, pages);
        const int32_t target = pages.Current + (next ? 1 : -1);
        if (target < 0 || target >= int32_t(pages.Places.size()))
            return false;
        out.Range = TDocRange{pages.Places[size_t(target)], pages.Places[size_t(target)]};
        return true;
    }
    case bwTable: {
        const int32_t own = ParInTable(doc, caretPar) ? TableStart(doc, caretPar) : -1;
        if (next) {
            for (int32_t p = caretPar + 1; p <= last; ++p)
                if (ParInTable(doc, p) && !ParInTable(doc, p - 1))
                    return atParagraph(p);
            return false;
        }
        for (int32_t p = (own >= 0 ? own : caretPar + 1) - 1; p >= first; --p)
            if (ParInTable(doc, p) && (p == 0 || !ParInTable(doc, p - 1)))
                return atParagraph(p);
        return false;
    }
    case bwGraphic:
    case bwField:
    case bwHyperlink:
    case bwBookmark:
    case bwFootnote:
    case bwEndnote: {
        std::vector<TBrowseTarget> list = CollectObjects(doc, kind, first, last);
        return PickObject(doc, list, next, out);
    }
    default: return false;
    }
}

void BrowseObject(bool next)
{
    TDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    switch (GetCommandManager()->BrowseTarget) {
    case bwFind:
        if (FindWindowState().FindText.empty()) {
            ExecuteCommand(cmFind);
        } else {
            const uint8_t flags = SearchOptions.Flags;
            SearchOptions.Flags = uint8_t(next ? flags & ~foBackwards : flags | foBackwards);
            FindNext(*doc, true);
            SearchOptions.Flags = flags;
        }
        return;
    case bwRepetition: BrowseOverused(0, next); return;
    case bwOverlongSentence: BrowseOverused(2, next); return;
    default: break;
    }
    if (doc->View && ViewOf(*doc).EditedHeaderFooter)
        ExecuteCommand(cmHeaderFooter);
    TBrowseTarget t;
    if (FindBrowseTarget(*doc, GetCommandManager()->BrowseTarget, next, t))
        MoveToTarget(*doc, t, GetCommandManager()->BrowseTarget == bwPage && GetKeyState(VK_SHIFT) < 0);
    else if (doc->View)
        ScrollToCaret(*doc, smUpperHalf);
}

void InstallBrowseCommands()
{
    RegisterCommandRoutine(cmBrowsePrevious, [](int32_t) { BrowseObject(false); });
    RegisterCommandRoutine(cmBrowseNext, [](int32_t) { BrowseObject(true); });
    RegisterCommandRoutine(cmSelectBrowseObject, [](int32_t) { ShowBrowsePalette(); });
    for (int32_t id = cmBrowseFind; id <= cmBrowseTable; ++id)
        RegisterCommandRoutine(id, [](int32_t command) {
            GetCommandManager()->BrowseTarget = uint8_t(command - cmBrowseFind);
            if (TFloatingToolbar* palette = BrowsePalette())
                palette->HidePalette();
            InvalidateMainUI();
        });
}
