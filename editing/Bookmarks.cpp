#include "editing/Bookmarks.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "document/BookmarkNames.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/ParQueries.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/BookmarksInternal.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "platform/CharType.h"

using editops::At;

namespace {

bool IsSeparatorOrQuote(char16_t c)
{
    if (QuoteChars ? QuoteChars->Contains(c) : (c == u'"' || c == u'\'' || c == u'`'))
        return true;
    return CharClassesReady() ? IsWordSeparator(c) : !(IsCharAlphaNumericW(c) || c == u'_');
}

std::u16string UpperCase(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return out;
}

} // namespace

namespace bookmarks {

std::vector<TDocRange> RangesOrCaret(TDoc& doc)
{
    std::vector<TDocRange> out;
    const TCompoundFragment& sel = SelectionRanges(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        TDocRange r = sel.GetRange(i);
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
        if (!IsDocRangeEmpty(r))
            out.push_back(r);
    }
    std::sort(out.begin(), out.end(), [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) < 0; });
    if (out.empty())
        out.push_back({CaretOf(doc), CaretOf(doc)});
    return out;
}

TField* NewMarkerOver(TDoc& doc, TField* f, const TDocPos& start, int32_t startOrder, const TDocPos& end, int32_t endOrder)
{
    auto* r = new TInsDelFieldOperation(&doc, f, 3, 0);
    r->StartPos = start;
    r->StartOrder = startOrder;
    r->EndPos = end;
    r->EndOrder = endOrder;
    ExecuteRecord(&doc, r);
    return f;
}

TCharFormat FormatAt(TDoc& doc, const TDocPos& pos)
{
    TCharFormat f;
    const TPar& p = *doc.Par(pos.Par);
    FormatAtByte(p, ByteOfChar(p, pos.Offset), f);
    return f;
}

std::u16string RangeText(TDoc& doc, const TDocRange& r)
{
    std::u16string out;
    for (const auto [p, start, end] : ParPartsOf(doc, r)) {
        std::u16string t = editops::ParText(doc, p, true);
        const int32_t from = std::min<int32_t>(start, int32_t(t.size()));
        const int32_t to = std::min<int32_t>(end, int32_t(t.size()));
        if (to > from)
            out.append(t, size_t(from), size_t(to - from));
    }
    return out;
}

} // namespace bookmarks

using namespace bookmarks;

bool IsReservedBookmarkName(std::u16string_view name) { return UpperCase(name) == UpperCase(ReservedBookmarkName); }

bool IsValidBookmarkName(std::u16string_view name)
{
    if (name.empty() || IsReservedBookmarkName(name) || (name[0] >= u'0' && name[0] <= u'9'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u'_' || IsCharAlphaNumericW(c); });
}

std::u16string ProposeBookmarkName(TDoc& doc, const TDocRange& rangeIn)
{
    TDocRange range = rangeIn;
    if (CompareDocPos(range.Start, range.End) > 0)
        std::swap(range.Start, range.End);
    if (IsDocRangeEmpty(range)) {
        // The sentence at the caret, from the caret on.
        TDocRange s{};
        GetSentenceRange(doc, range.Start, s);
        const TDocPos caret = range.Start;
        range = s;
        if (range.Start.Par == caret.Par && range.Start.Offset < caret.Offset)
            range.Start.Offset = std::min(caret.Offset, range.End.Par == caret.Par ? range.End.Offset : caret.Offset);
    }
    // Only the first paragraph's part counts.
    TDocRange first = range;
    if (first.End.Par != first.Start.Par)
        first.End = At(first.Start.Par, doc.GetParLength(first.Start.Par) - 1);
    std::u16string name = RangeText(doc, first);
    if (name.size() > size_t(MaxBookmarkName))
        name.resize(size_t(MaxBookmarkName));
    // The paragraph mark and other codes are no part of a name.
    name.erase(std::remove_if(name.begin(), name.end(), [](char16_t c) { return c < 0x20 && c != u'\t'; }), name.end());
    if (name.empty() && range.Start.Par < doc.ParCount()) {
        name = GetListNumberText(doc, *doc.Par(range.Start.Par));
        if (name.size() > size_t(MaxBookmarkName))
            name.resize(size_t(MaxBookmarkName));
    }
    for (char16_t& c : name)
        if (IsSeparatorOrQuote(c))
            c = u'_';
    if (!name.empty() && name[0] >= u'0' && name[0] <= u'9')
        name.insert(name.begin(), u'_');
    while (!name.empty() && name.back() == u'_')
        name.pop_back();
    if (!name.empty() && !BookmarkExists(doc, name))
        return name;
    // The lowest number not in use: the names that start alike say which are.
    const std::u16string stem = name.empty() ? u"Bookmark_" : name + u"_";
    std::vector<bool> taken;
    for (const TBookmarkName* b : BookmarksStartingWith(doc, stem)) {
        const std::u16string_view rest = std::u16string_view(b->Name).substr(stem.size());
        if (rest.empty() || rest.size() > 6 || rest[0] == u'0' ||
            !std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
            continue;
        size_t n = 0;
        for (char16_t c : rest)
            n = n * 10 + size_t(c - u'0');
        if (taken.size() <= n)
            taken.resize(n + 1, false);
        taken[n] = true;
    }
    for (size_t n = 1;; ++n) {
        if (n < taken.size() && taken[n])
            continue;
        const std::u16string numbered = stem + NumberToText(int32_t(n), 0);
        if (!BookmarkExists(doc, numbered))
            return numbered;
    }
}

void RemoveFieldMarker(TDoc& doc, TField* field)
{
    if (!field || !doc.Markers || !doc.Markers->Contains(field))
        return;
    const TDocRange r = GetFieldRange(doc, *field);
    auto* rec = new TInsDelFieldOperation(&doc, field, 3, 1);
    rec->StartPos = r.Start;
    rec->EndPos = r.End;
    if (field->Kind == mkShapeAnchor) {
        rec->Options |= ifoShapeAnchor;
        if (TShape* shape = ShapeOfHandle(field->Shape))
            ExecuteRecord(&doc, new TRemoveShapeFromZOrderOperation(&doc, shape));
    }
    ExecuteRecord(&doc, rec);
    KeepSelectionAfter(doc);
}

void EditFieldInstructionBody(TDoc& doc, TField* field, const std::u16string& text)
{
    if (!field)
        return;
    ExecuteRecord(&doc, new TEditFieldOperation(&doc, field, text));
    doc.SetFlag(dfFieldIndexStale, true);
}

TField* InsertBookmarkBody(TDoc& doc, const std::u16string& name)
{
    TField* last = nullptr;
    bool firstDone = false;
    for (const TDocRange& r : RangesOrCaret(doc)) {
        std::u16string n = name;
        if (firstDone)
            for (int k = 2; BookmarkExists(doc, n = name + u"_" + NumberToText(k, 0)); ++k) {
            }
        firstDone = true;
        last = NewMarkerOver(doc, NewBookmarkField(n), r.Start, 0, r.End, AfterAllMarkers);
    }
    KeepSelectionAfter(doc);
    return last;
}

bool InsertBookmark(TDoc& doc, const std::u16string& name)
{
    if (!IsValidBookmarkName(name))
        return false;
    PerformOperation(&doc, TOpInsertBookmark{&name});
    return true;
}

void RemoveBookmark(TDoc& doc, const std::u16string& name) { PerformOperation(&doc, TOpRemoveBookmark{&name}); }

void EditFieldInstruction(TDoc& doc, TField* field, const std::u16string& text, uint8_t nameIndex)
{
    // A bookmark may only be renamed to a valid name.
    if (!field || (field->Kind == mkBookmark && !IsValidBookmarkName(text)))
        return;
    doc.NameOverride = nameIndex;
    PerformOperation(&doc, TOpEditFieldInstruction{field, &text});
    doc.NameOverride = NoNameOverride;
}

void RemoveFields(TDoc& doc, const std::vector<TField*>& fields) { PerformOperation(&doc, TOpRemoveFields{&fields}); }

// ---- navigation ------------------------------------------------------------------------------

bool GoToBookmark(TDoc& doc, std::u16string_view name, bool select, TField* link)
{
    RebuildFieldIndex(doc);
    TField* b = FindBookmark(doc, name);
    if (!b)
        return false;
    LeaveHeaderFooterForNavigation(doc, b->Range.Start);
    const int story = doc.StoryOfParagraph(b->Range.Start.Par);
    if (story == stFootnotes || story == stEndnotes)
        EditingServices.SwitchSplitPaneForNote(doc);
    const TDocRange r = b->Range;
    // The end is scrolled into view first, so that a long bookmark shows from its start.
    doc.PushFlagOn(dfKeepView);
    MoveCaretTo(doc, r.End, 0);
    if (select)
        SelectionRanges(doc).SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
    else
        SelectionRanges(doc).SetSingleRange(r.Start.Par, r.Start.Offset, r.Start.Par, r.Start.Offset);
    doc.SelAnchor = select ? r.End : r.Start;
    doc.PopFlag();
    if (HasDocWindow(doc))
        ScrollToCaret(doc, smPlain);
    RequestSpotlightUpdate(doc);
    MoveCaretTo(doc, r.Start, 0);
    SelectionChanged(doc);
    if (link)
        RecordLinkVisit(doc, link);
    EditStateOf(doc).LastVisitedBookmark = b;
    return true;
}

namespace {

// The first selected range's start (or end), else the caret.
TDocPos SelectionReference(TDoc& doc, bool atEnd)
{
    if (!HasSelection(doc))
        return CaretOf(doc);
    const TDocRange r = SelectionRanges(doc).GetRange(0);
    return (CompareDocPos(r.Start, r.End) <= 0) != atEnd ? r.Start : r.End;
}

} // namespace

void GoToPreviousBookmark(TDoc& doc)
{
    const std::vector<TBookmarkName> names = BookmarksInDocumentOrder(doc);
    if (names.empty())
        return;
    const TDocPos ref = SelectionReference(doc, false);
    size_t k = names.size();
    for (size_t i = 0; i < names.size(); ++i)
        if (CompareDocPos(names[i].Field->Range.End, ref) >= 0) {
            k = i;
            break;
        }
    const TBookmarkName& target = (k == 0 || k == names.size()) ? names.back() : names[k - 1];
    GoToBookmark(doc, target.Name, false);
}

void GoToNextBookmark(TDoc& doc)
{
    const std::vector<TBookmarkName> names = BookmarksInDocumentOrder(doc);
    if (names.empty())
        return;
    const TDocPos ref = SelectionReference(doc, true);
    size_t k = names.size();
    while (k > 0 && CompareDocPos(names[k - 1].Field->Range.Start, ref) > 0)
        --k;
    const TBookmarkName& target = k == names.size() ? names.front() : names[k];
    GoToBookmark(doc, target.Name, false);
}

std::vector<TBookmarkName> BookmarksInDocumentOrder(TDoc& doc)
{
    std::vector<TBookmarkName> out;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = index.Obj<TField>(i);
        if (f->Kind == mkBookmark && !(f->Flags & mfHiddenBookmark))
            out.push_back({f->Text, f});
    }
    return out;
}

// ---- operations ------------------------------------------------------------------------------

void RegisterBookmarkOperations()
{
    RegisterOperation(opInsertBookmark, {[](TDoc* doc, TOperationCall& call) {
                               const std::u16string* name = call.Args<TOpInsertBookmark>().Name;
                               if (!name || !IsValidBookmarkName(*name))
                                   return;
                               if (TField* old = FindBookmark(*doc, *name))
                                   RemoveFieldMarker(*doc, old);
                               InsertBookmarkBody(*doc, *name);
                           },
                           nullptr, nullptr});
    RegisterOperation(opRemoveBookmark, {[](TDoc* doc, TOperationCall& call) {
                               if (const std::u16string* name = call.Args<TOpRemoveBookmark>().Name)
                                   RemoveFieldMarker(*doc, FindBookmark(*doc, *name));
                           },
                           nullptr, nullptr});
    RegisterOperation(opEditFieldInstruction, {[](TDoc* doc, TOperationCall& call) {
                               const auto* args = &call.Args<TOpEditFieldInstruction>();
                               if (!args->Field || !args->Text)
                                   return;
                               if (args->Field->Kind == mkBookmark)
                                   if (TField* other = FindBookmark(*doc, *args->Text); other && other != args->Field)
                                       RemoveFieldMarker(*doc, other);
                               EditFieldInstructionBody(*doc, args->Field, *args->Text);
                               KeepSelectionAfter(*doc);
                           },
                           nullptr, nullptr});
    RegisterOperation(opRemoveFields, {[](TDoc* doc, TOperationCall& call) {
                               const std::vector<TField*>* list = call.Args<TOpRemoveFields>().Fields;
                               if (!list)
                                   return;
                               for (auto it = list->rbegin(); it != list->rend(); ++it)
                                   RemoveFieldMarker(*doc, *it);
                           },
                           nullptr, nullptr});
    RegisterHyperlinkOperations();
}
