#include "document/FieldIndex.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "document/BookmarkNames.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/MarkerWalk.h"
#include "document/Par.h"
#include "document/SortOrders.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"

namespace {

bool EditOptionOn(uint32_t bit)
{
    const TEditOptions* edit = LiveOptions().Edit;
    return edit && (edit->Flags & bit);
}

}

bool SortBookmarksByName() { return EditOptionOn(eoSortBookmarksByName); }
bool SortIndexEntries() { return EditOptionOn(eoSortIndexEntries); }

// The index and its lists, owned by the document (its bookmark-name slot).
class TFieldIndexData : public TObject {
public:
    TFieldIndexData()
    {
        LockedFragment = NewCompoundFragment();
        NormalizedLocked = NewCompoundFragment();
        for (TList*& l : SelectionLists)
            l = NewList();
    }
    ~TFieldIndexData() override
    {
        ReleaseCompoundFragment(LockedFragment);
        ReleaseCompoundFragment(NormalizedLocked);
        for (TList*& l : SelectionLists)
            delete l;
    }
    TFieldIndexData(const TFieldIndexData&) = delete;
    TFieldIndexData& operator=(const TFieldIndexData&) = delete;

    TList Index;
    TList Locked;
    TList Entries;
    std::vector<TBookmarkName> Names;  // document order
    std::vector<TBookmarkName> Sorted; // by name, case ignored
    TCompoundFragment* LockedFragment;
    TCompoundFragment* NormalizedLocked;
    TList* SelectionLists[SelectionObjectListCount];
    // The paragraphs of each slot's codes as last read (end -1: none met), and
    // of each name's start: a repair finds its slots without touching markers
    // that may have been freed since.
    std::vector<int32_t> StartPars, EndPars, NamePars;
    // Markers with a start code and no end code (one detached meanwhile).
    std::vector<TField*> Endless;
    // Paragraphs whose marker codes changed since the last reading.
    int32_t LocalFirst = INT32_MAX;
    int32_t LocalLast = -1;
    bool LocalPending() const { return LocalFirst <= LocalLast; }
    void ForgetLocal()
    {
        LocalFirst = INT32_MAX;
        LocalLast = -1;
    }
};

namespace {

TFieldIndexData& Data(TDoc& doc)
{
    if (!doc.BookmarkNames)
        doc.BookmarkNames = new TFieldIndexData;
    return *doc.BookmarkNames;
}

int CompareNames(std::u16string_view a, std::u16string_view b)
{
    UErrorCode e = U_ZERO_ERROR;
    return u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                            reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()), U_FOLD_CASE_DEFAULT, &e);
}

TField* MarkerAt(const TList& l, int i)
{
    return l.Obj<TField>(i);
}

bool IsHidden(const TField* f)
{
    return (f->Flags & mfHiddenBookmark) != 0;
}

void FillLockedFragments(TFieldIndexData& d)
{
    TCompoundFragment& f = *d.LockedFragment;
    if (d.Locked.Count() == 0)
        f.Reset();
    else {
        f.SetCount(d.Locked.Count());
        for (int i = 0; i < d.Locked.Count(); ++i)
            f.GetRange(i) = MarkerAt(d.Locked, i)->Range;
    }
    d.NormalizedLocked->AssignRanges(f);
    d.NormalizedLocked->Normalize();
}

// Reads the marker codes of paragraphs first..last: positions and nesting,
// the markers in the order of their start codes (started), and those whose
// end came while they were not open (strays). `open` holds the markers open
// before the range and those left open after it. A marker of `endless` has
// no end code: it closes with its start paragraph, so that it encloses what
// the rest of that paragraph holds and nothing beyond.
void ScanCodes(TDoc& doc, int32_t first, int32_t last, std::vector<TField*>& open,
               const std::vector<TField*>& endless, std::vector<TField*>& started, std::vector<TField*>* strays)
{
    for (int32_t p = first; p <= last; ++p) {
        bool endlessHere = false;
        ForEachMarkerIn(doc, p, [&](uint8_t code, int32_t chars, TField* f) {
            if (code == icMarkStart) {
                SetDocPos(p, chars, f->Range.Start);
                f->OuterAtStart = open.empty() ? nullptr : open.back();
                f->OuterAtEnd = nullptr;
                started.push_back(f);
                open.push_back(f);
                endlessHere = endlessHere || std::find(endless.begin(), endless.end(), f) != endless.end();
            } else {
                SetDocPos(p, chars, f->Range.End);
                const auto it = std::find(open.rbegin(), open.rend(), f);
                if (it != open.rend())
                    open.erase(std::next(it).base());
                else if (strays)
                    strays->push_back(f);
                f->OuterAtEnd = open.empty() ? nullptr : open.back();
            }
        });
        if (endlessHere)
            open.erase(std::remove_if(open.begin(), open.end(),
                                      [&](TField* f) {
                                          return f->Range.Start.Par == p &&
                                                 std::find(endless.begin(), endless.end(), f) != endless.end();
                                      }),
                       open.end());
    }
}

// The positions of paragraphs first..last, whose markers kept their order.
void RefreshPositionsOnly(TDoc& doc, int32_t first, int32_t last)
{
    for (int32_t p = first; p <= last; ++p)
        ForEachMarkerIn(doc, p, [&](uint8_t code, int32_t chars, TField* f) {
            SetDocPos(p, chars, code == icMarkStart ? f->Range.Start : f->Range.End);
        });
}

void RefreshPositions(TDoc& doc, TFieldIndexData& d, int32_t first, int32_t last)
{
    RefreshPositionsOnly(doc, std::max(first, 0), std::min(last, doc.ParCount() - 1));
    FillLockedFragments(d);
    doc.SetFlag(dfIndexEntriesValid, false);
}

void FullRebuild(TDoc& doc, TFieldIndexData& d)
{
    std::vector<TField*> open, started;
    d.Endless.clear();
    ScanCodes(doc, 0, doc.ParCount() - 1, open, d.Endless, started, nullptr);
    if (!open.empty()) {
        // Read again with the markers that never closed ending with their paragraph.
        d.Endless = open;
        open.clear();
        started.clear();
        ScanCodes(doc, 0, doc.ParCount() - 1, open, d.Endless, started, nullptr);
    }
    d.Index.SetCount(int(started.size()));
    d.StartPars.resize(started.size());
    d.EndPars.resize(started.size());
    d.NamePars.clear();
    size_t nameSlot = 0;
    bool namesChanged = false;
    int lockedSlot = 0;
    for (size_t i = 0; i < started.size(); ++i) {
        TField* f = started[i];
        d.Index.Put(int(i), f);
        d.StartPars[i] = f->Range.Start.Par;
        d.EndPars[i] = f->Range.End.Par;
        if (f->Kind == mkBookmark && !IsHidden(f)) {
            d.NamePars.push_back(f->Range.Start.Par);
            if (nameSlot >= d.Names.size()) {
                d.Names.push_back({f->Text, f});
                namesChanged = true;
            } else if (d.Names[nameSlot].Field != f || d.Names[nameSlot].Name != f->Text) {
                d.Names[nameSlot] = {f->Text, f};
                namesChanged = true;
            }
            ++nameSlot;
        } else if (f->Kind == mkLocked) {
            if (lockedSlot < d.Locked.Count())
                d.Locked.Put(lockedSlot, f);
            else
                d.Locked.Add(f);
            ++lockedSlot;
        }
    }
    for (TField* f : d.Endless)
        for (size_t i = 0; i < started.size(); ++i)
            if (started[i] == f)
                d.EndPars[i] = f->Range.Start.Par;
    if (namesChanged || nameSlot != d.Names.size()) {
        d.Names.resize(nameSlot);
        d.Sorted = d.Names;
        std::stable_sort(d.Sorted.begin(), d.Sorted.end(), [](const TBookmarkName& a, const TBookmarkName& b) {
            return CompareNames(a.Name, b.Name) < 0;
        });
    }
    d.Locked.SetCount(lockedSlot);
    d.ForgetLocal();
    FillLockedFragments(d);
    doc.SetFlag(dfFieldIndexStale, false);
    doc.SetFlag(dfIndexEntriesValid, false);
}

// Replaces v[from, to) by with, moving the tail only by the difference.
template <class T>
void SpliceSlice(std::vector<T>& v, size_t from, size_t to, const std::vector<T>& with)
{
    const size_t common = std::min(to - from, with.size());
    std::copy_n(with.begin(), common, v.begin() + long(from));
    if (to - from > with.size())
        v.erase(v.begin() + long(from + common), v.begin() + long(to));
    else
        v.insert(v.begin() + long(from + common), with.begin() + long(common), with.end());
}

// Reads paragraphs a..b again after marker codes changed there and nowhere
// else, splicing their markers into the index. Holds only while the markers
// open at the end of the range stay the same; false asks for a full rebuild.
bool RepairLocal(TDoc& doc, TFieldIndexData& d)
{
    const int32_t a = d.LocalFirst;
    const int32_t b = std::min(d.LocalLast, doc.ParCount() - 1);
    d.ForgetLocal();
    if (a < 0 || a > b || d.Locked.Count() > 0 || d.StartPars.size() != size_t(d.Index.Count()) ||
        d.NamePars.size() != d.Names.size())
        return false;
    const auto i0 = size_t(std::lower_bound(d.StartPars.begin(), d.StartPars.end(), a) - d.StartPars.begin());
    const auto i1 = size_t(std::upper_bound(d.StartPars.begin(), d.StartPars.end(), b) - d.StartPars.begin());
    for (size_t i = i0; i < i1; ++i)
        if (d.EndPars[i] < a || d.EndPars[i] > b)
            return false; // reached past the range
    // The slice's markers are compared by address only: some may be freed by now.
    const auto inOldSlice = [&](const TField* f) {
        for (size_t i = i0; i < i1; ++i)
            if (MarkerAt(d.Index, int(i)) == f)
                return true;
        return false;
    };
    const auto isEndless = [&](const TField* f) {
        return std::find(d.Endless.begin(), d.Endless.end(), f) != d.Endless.end();
    };
    // Open at the range's start: the last marker started before it and those
    // open when it started, unless closed before the range.
    std::vector<std::pair<TField*, int32_t>> before;
    if (i0 > 0)
        for (TField* f = MarkerAt(d.Index, int(i0) - 1); f; f = f->OuterAtStart)
            if (f->Range.End.Par >= a && !isEndless(f))
                before.emplace_back(f, f->Range.End.Par);
    std::reverse(before.begin(), before.end());
    const auto wasBefore = [&](const TField* f) {
        return std::find_if(before.begin(), before.end(), [f](const auto& e) { return e.first == f; }) !=
               before.end();
    };
    std::vector<TField*> endless, open, slice, strays;
    for (int pass = 0; pass < 2; ++pass) {
        open.clear();
        for (const auto& e : before)
            open.push_back(e.first);
        slice.clear();
        strays.clear();
        ScanCodes(doc, a, b, open, endless, slice, &strays);
        if (pass == 1 || std::all_of(open.begin(), open.end(), wasBefore))
            break;
        // Started inside and still open: without an end code it ends with its paragraph; with one beyond, the range is too small.
        for (TField* f : open)
            if (!wasBefore(f)) {
                if (f->Range.End.Par > b)
                    return false;
                endless.push_back(f);
            }
    }
    for (TField* f : slice)
        if (f->Kind == mkLocked)
            return false;
    for (TField* f : strays)
        if (isEndless(f) || wasBefore(f))
            return false; // an end found again reaches back before the range
    // Those open at the start whose end lay beyond the range must still be
    // open; one whose end lay inside has been detached meanwhile.
    for (const auto& [f, end] : before)
        if (end > b && std::find(open.begin(), open.end(), f) == open.end())
            return false;
    d.Endless.erase(std::remove_if(d.Endless.begin(), d.Endless.end(), inOldSlice), d.Endless.end());
    d.Endless.insert(d.Endless.end(), endless.begin(), endless.end());
    // Splice the index and the paragraphs of its codes.
    const int removed = int(i1 - i0);
    const int added = int(slice.size());
    // Slots both slices have are overwritten: a repair usually keeps the
    // marker count, and moving the whole tail twice per repair dominated
    // updating every field of a long document.
    const int common = std::min(removed, added);
    for (int k = 0; k < common; ++k)
        d.Index.Put(int(i0) + k, slice[size_t(k)]);
    if (removed > added)
        d.Index.DeleteRange(int(i0) + added, removed - added);
    if (added > removed) {
        d.Index.OpenGap(int(i0) + removed, added - removed);
        for (int k = removed; k < added; ++k)
            d.Index.Put(int(i0) + k, slice[size_t(k)]);
    }
    std::vector<int32_t> starts, ends;
    for (TField* f : slice) {
        starts.push_back(f->Range.Start.Par);
        ends.push_back(std::find(endless.begin(), endless.end(), f) != endless.end() ? f->Range.Start.Par
                                                                                     : f->Range.End.Par);
    }
    SpliceSlice(d.StartPars, i0, i1, starts);
    SpliceSlice(d.EndPars, i0, i1, ends);
    // The bookmark names of the range, when they changed.
    std::vector<TBookmarkName> names;
    for (TField* f : slice)
        if (f->Kind == mkBookmark && !IsHidden(f))
            names.push_back({f->Text, f});
    const auto n0 = size_t(std::lower_bound(d.NamePars.begin(), d.NamePars.end(), a) - d.NamePars.begin());
    const auto n1 = size_t(std::upper_bound(d.NamePars.begin(), d.NamePars.end(), b) - d.NamePars.begin());
    bool same = names.size() == n1 - n0;
    for (size_t k = 0; same && k < names.size(); ++k)
        same = names[k].Field == d.Names[n0 + k].Field && names[k].Name == d.Names[n0 + k].Name;
    if (!same) {
        for (size_t k = n0; k < n1; ++k) {
            const TBookmarkName& gone = d.Names[k];
            const auto it = std::find_if(d.Sorted.begin(), d.Sorted.end(), [&](const TBookmarkName& e) {
                return e.Field == gone.Field && e.Name == gone.Name;
            });
            if (it != d.Sorted.end())
                d.Sorted.erase(it);
        }
        // Equal names keep the order of the document.
        for (const TBookmarkName& n : names) {
            const auto at = std::upper_bound(d.Sorted.begin(), d.Sorted.end(), n,
                                             [](const TBookmarkName& x, const TBookmarkName& e) {
                                                 const int c = CompareNames(x.Name, e.Name);
                                                 return c < 0 || (c == 0 && CompareDocPos(x.Field->Range.Start,
                                                                                          e.Field->Range.Start) < 0);
                                             });
            d.Sorted.insert(at, n);
        }
        std::vector<int32_t> pars;
        for (const TBookmarkName& n : names)
            pars.push_back(n.Field->Range.Start.Par);
        SpliceSlice(d.Names, n0, n1, names);
        SpliceSlice(d.NamePars, n0, n1, pars);
    }
    FillLockedFragments(d);
    doc.SetFlag(dfIndexEntriesValid, false);
    return true;
}

// Brings the index up to date: in full when marked stale, else the changed range only.
void Bring(TDoc& doc)
{
    TFieldIndexData& d = Data(doc);
    if (doc.Flag(dfFieldIndexStale) || (d.LocalPending() && !RepairLocal(doc, d)))
        FullRebuild(doc, d);
}

int SearchStart(const TList& index, const TDocPos& x, bool wantLow)
{
    int lo = 0, hi = index.Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareDocPos(MarkerAt(index, mid)->Range.Start, x);
        if (c > 0)
            hi = mid - 1;
        else if (c < 0)
            lo = mid + 1;
        else
            return mid;
    }
    return wantLow ? lo : hi;
}

bool Touches(const TField* f, const TDocRange& r)
{
    return CompareDocPos(f->Range.Start, r.End) <= 0 && CompareDocPos(f->Range.End, r.Start) >= 0;
}

bool InsideOf(const TField* inner, const TField* outer)
{
    return CompareDocPos(outer->Range.Start, inner->Range.Start) <= 0 &&
           CompareDocPos(inner->Range.End, outer->Range.End) <= 0;
}

void AddOnce(TList& list, TField* f)
{
    if (!list.Contains(f))
        list.Add(f);
}

void SortByReferenceStart(TList& list)
{
    auto key = [](TField* body) { return body->Partner ? body->Partner->Range.Start : body->Range.Start; };
    for (int i = 1; i < list.Count(); ++i) {
        TField* f = list.Obj<TField>(i);
        int j = i;
        while (j > 0 && CompareDocPos(key(list.Obj<TField>(j - 1)), key(f)) > 0) {
            list.Put(j, list.Obj<TField>(j - 1));
            --j;
        }
        list.Put(j, f);
    }
}

int OutlineLevelOf(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    if (IsParAttrUndefined(f, ppOutlineLevel))
        return OutlineBodyText;
    return GetParAttr(f, ppOutlineLevel);
}

void AddNoteBody(TFieldIndexData& d, TField* body)
{
    if (!body)
        return;
    AddOnce(*d.SelectionLists[body->NoteKind == ntEndnote ? soEndnotes : soFootnotes], body);
}

}

// ---- rebuilding ------------------------------------------------------------------------------

void RebuildFieldIndex(TDoc& doc)
{
    Bring(doc);
}

void RefreshFieldPositions(TDoc& doc, int32_t first, int32_t last)
{
    TFieldIndexData& d = Data(doc);
    if (doc.Flag(dfFieldIndexStale))
        return Bring(doc); // a full rebuild is owed anyway
    if (d.LocalPending())
        Bring(doc);
    RefreshPositions(doc, d, first, last);
}

void NoteMarkerCodesChanged(TDoc& doc, int32_t first, int32_t last)
{
    if (!doc.BookmarkNames || doc.Flag(dfFieldIndexStale)) {
        doc.SetFlag(dfFieldIndexStale, true);
        return;
    }
    TFieldIndexData& d = Data(doc);
    d.LocalFirst = std::min(d.LocalFirst, std::min(first, last));
    d.LocalLast = std::max(d.LocalLast, std::max(first, last));
}

void NoteParagraphsReplaced(TDoc& doc, int32_t anchor, int32_t removed, int32_t added)
{
    if (!doc.BookmarkNames || doc.Flag(dfFieldIndexStale)) {
        doc.SetFlag(dfFieldIndexStale, true);
        return;
    }
    TFieldIndexData& d = Data(doc);
    // Codes changed before the edit are read first; inside it, their paragraphs are gone.
    if (d.LocalPending() && (d.LocalLast >= anchor || !RepairLocal(doc, d))) {
        d.ForgetLocal();
        doc.SetFlag(dfFieldIndexStale, true);
        return;
    }
    const int32_t limit = anchor + removed;
    const int32_t delta = added - removed;
    auto shift = [&](TDocPos& p) {
        if (p.Par > limit)
            p.Par += delta;
    };
    for (int i = 0; i < d.Index.Count(); ++i) {
        TField* f = MarkerAt(d.Index, i);
        shift(f->Range.Start);
        shift(f->Range.End);
    }
    RefreshPositions(doc, d, anchor, anchor + added);
    for (int i = 0; i < d.Index.Count(); ++i) {
        TField* f = MarkerAt(d.Index, i);
        d.StartPars[size_t(i)] = f->Range.Start.Par;
        const bool endless = std::find(d.Endless.begin(), d.Endless.end(), f) != d.Endless.end();
        d.EndPars[size_t(i)] = endless ? f->Range.Start.Par : f->Range.End.Par;
    }
    for (size_t k = 0; k < d.Names.size(); ++k)
        d.NamePars[k] = d.Names[k].Field->Range.Start.Par;
}

void RebuildIndexEntryList(TDoc& doc)
{
    if (doc.Flag(dfIndexEntriesValid) && !doc.Flag(dfFieldIndexStale) && !Data(doc).LocalPending())
        return;
    RebuildFieldIndex(doc);
    TFieldIndexData& d = Data(doc);
    d.Entries.Clear();
    for (int i = 0; i < d.Index.Count(); ++i) {
        TField* f = MarkerAt(d.Index, i);
        if (f->Kind == mkField && f->FieldType == ftXE)
            d.Entries.Add(f);
    }
    if (SortIndexEntries() && d.Entries.Count() > 1) {
        std::vector<TField*> v;
        for (int i = 0; i < d.Entries.Count(); ++i)
            v.push_back(d.Entries.Obj<TField>(i));
        std::stable_sort(v.begin(), v.end(), [&](TField* a, TField* b) {
            if (const int c = CollateTexts(a->Text, b->Text))
                return c < 0;
            return CompareDocPos(a->Range.Start, b->Range.Start) < 0;
        });
        for (size_t i = 0; i < v.size(); ++i)
            d.Entries.Put(int(i), v[i]);
    }
    doc.SetFlag(dfIndexEntriesValid, true);
}

const TList& FieldIndexOf(TDoc& doc)
{
    RebuildFieldIndex(doc);
    return Data(doc).Index;
}

const TList& IndexEntriesOf(TDoc& doc)
{
    RebuildIndexEntryList(doc);
    return Data(doc).Entries;
}

const std::vector<TBookmarkName>& GetBookmarkNames(TDoc& doc)
{
    RebuildFieldIndex(doc);
    TFieldIndexData& d = Data(doc);
    return SortBookmarksByName() ? d.Sorted : d.Names;
}

TField* FindBookmark(TDoc& doc, std::u16string_view name)
{
    RebuildFieldIndex(doc);
    const std::vector<TBookmarkName>& v = Data(doc).Sorted;
    const auto it = std::lower_bound(v.begin(), v.end(), name, [](const TBookmarkName& a, std::u16string_view n) {
        return CompareNames(a.Name, n) < 0;
    });
    if (it == v.end() || CompareNames(it->Name, name) != 0)
        return nullptr;
    return it->Field;
}

std::vector<const TBookmarkName*> BookmarksStartingWith(TDoc& doc, std::u16string_view prefix)
{
    RebuildFieldIndex(doc);
    const std::vector<TBookmarkName>& v = Data(doc).Sorted;
    std::vector<const TBookmarkName*> out;
    const auto first = std::lower_bound(v.begin(), v.end(), prefix, [](const TBookmarkName& a, std::u16string_view n) {
        return CompareNames(a.Name, n) < 0;
    });
    // The names that start so follow one another: their end is found by
    // halving, as many numbered names share one start.
    const auto last = std::partition_point(first, v.end(), [&](const TBookmarkName& a) {
        return a.Name.size() >= prefix.size() &&
               CompareNames(std::u16string_view(a.Name).substr(0, prefix.size()), prefix) == 0;
    });
    for (auto it = first; it != last; ++it)
        out.push_back(&*it);
    return out;
}

bool BookmarkExists(TDoc& doc, std::u16string_view name)
{
    return FindBookmark(doc, name) != nullptr;
}

TDocRange& GetFieldRange(TDoc& doc, TField& field)
{
    RebuildFieldIndex(doc);
    return field.Range;
}

void ReadFieldRange(TDoc& doc, TField& field, TDocRange& range)
{
    range = GetFieldRange(doc, field);
}

const TCompoundFragment& LockedRanges(TDoc& doc)
{
    RebuildFieldIndex(doc);
    return *Data(doc).LockedFragment;
}

const TCompoundFragment& NormalizedLockedRanges(TDoc& doc)
{
    RebuildFieldIndex(doc);
    return *Data(doc).NormalizedLocked;
}

// ---- queries ---------------------------------------------------------------------------------

void GetMarkersAroundRange(TDoc& doc, const TDocRange& range, TList& out)
{
    out.Clear();
    RebuildFieldIndex(doc);
    const TList& index = Data(doc).Index;
    const int n = index.Count();
    if (n == 0)
        return;
    int i1 = SearchStart(index, range.Start, true);
    int i2 = SearchStart(index, range.End, false);
    if (i1 > 0) {
        --i1;
        while (i1 > 0 && Touches(MarkerAt(index, i1 - 1), range))
            --i1;
    }
    i2 = std::max(i2, i1);
    if (i2 >= n)
        i2 = n - 1;
    else
        while (i2 + 1 < n && Touches(MarkerAt(index, i2 + 1), range))
            ++i2;
    i1 = std::min(i1, n - 1);
    for (int i = i1; i <= i2; ++i)
        out.Add(MarkerAt(index, i));
    for (TField* f = MarkerAt(index, i1)->OuterAtStart; f; f = f->OuterAtStart)
        if (!out.Contains(f))
            out.Insert(0, f);
    for (TField* f = MarkerAt(index, i2)->OuterAtEnd; f; f = f->OuterAtEnd)
        if (!out.Contains(f))
            out.Add(f);
}

TField* FindEnclosingField(TDoc& doc, const TDocPos& pos, TDocRange* range, const TFieldTypeSet& excluded,
                           int fieldType, int kind)
{
    TList candidates;
    TDocRange at;
    SetCollapsedDocRange(pos.Par, pos.Offset, at);
    GetMarkersAroundRange(doc, at, candidates);
    const bool inclusive = doc.Flag(dfInclusivePositions) || kind == mkNoteBody || kind == mkHeaderFooter;
    TField* kept = nullptr;
    for (int i = 0; i < candidates.Count(); ++i) {
        TField* f = candidates.Obj<TField>(i);
        if (kind != 255 && f->Kind != kind)
            continue;
        if (kind == 255 && (f->Kind == mkBookmark || f->Kind == mkNoteBody || f->Kind == mkHeaderFooter ||
                            f->Kind == mkLocked || f->Kind == mkDropCap))
            continue;
        if (fieldType != 255 && f->FieldType != fieldType)
            continue;
        if (excluded.Has(f->FieldType))
            continue;
        const bool in = inclusive ? DocPosInRangeInclusive(pos, f->Range)
                                  : CompareDocPos(f->Range.Start, pos) <= 0 && CompareDocPos(pos, f->Range.End) < 0;
        if (!in)
            continue;
        if (!kept || InsideOf(f, kept))
            kept = f;
    }
    if (kept && range)
        *range = kept->Range;
    return kept;
}

TField* FindFieldOfTypeAt(TDoc& doc, const TDocPos& pos, int fieldType)
{
    return FindEnclosingField(doc, pos, nullptr, TFieldTypeSet(), fieldType, mkField);
}

TField* FindMarkerOfKindAt(TDoc& doc, const TDocPos& pos, int kind)
{
    return FindEnclosingField(doc, pos, nullptr, TFieldTypeSet(), 255, kind);
}

TField* FindFieldAtSelection(TDoc& doc, const TCompoundFragment* selection, const TDocPos& caret, TDocRange* range,
                             int fieldType)
{
    TDocPos pos = caret;
    if (!IsCollapsedFragment(selection) && !DocPosInFragmentInclusive(caret, *selection))
        pos = selection->GetRange(0).Start;
    return FindEnclosingField(doc, pos, range, TFieldTypeSet(), fieldType, mkField);
}

void CollectFieldsInRange(TDoc& doc, const TCompoundFragment* fragment, const TDocRange& range, TList& list,
                          int fieldType, int kind)
{
    TList candidates;
    const int n = fragment ? fragment->Count() : 1;
    for (int r = 0; r < n; ++r) {
        const TDocRange& rr = fragment ? fragment->GetRange(r) : range;
        if (IsDocRangeEmpty(rr))
            continue;
        GetMarkersAroundRange(doc, rr, candidates);
        for (int i = 0; i < candidates.Count(); ++i) {
            TField* f = candidates.Obj<TField>(i);
            if ((kind != 255 && f->Kind != kind) || (fieldType != 255 && f->FieldType != fieldType))
                continue;
            if (IntersectDocRanges(nullptr, f->Range, rr))
                AddOnce(list, f);
        }
    }
}

bool HeadersFootersHaveFields(TDoc& doc, const TFieldTypeSet& types)
{
    if (doc.StorySize[stHeaders] == 0)
        return false;
    RebuildFieldIndex(doc);
    const int32_t first = doc.StoryFirstParagraph(stHeaders);
    const TList& index = Data(doc).Index;
    for (int i = 0; i < index.Count(); ++i) {
        const TField* f = MarkerAt(index, i);
        if (f->Kind == mkField && types.Has(f->FieldType) && f->Range.Start.Par >= first &&
            f->Range.End.Par <= doc.StoryLastParagraph(stHeaders))
            return true;
    }
    return false;
}

// ---- selection objects -------------------------------------------------------------------------

TField* DropCapOfParagraph(TDoc& doc, int32_t par)
{
    TPar* p = doc.Par(par);
    p->Normalize();
    if (!(p->Flags & pfDropCap))
        return nullptr;
    RebuildFieldIndex(doc);
    const TList& index = Data(doc).Index;
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = MarkerAt(index, i);
        if (f->Kind == mkDropCap && f->Range.Start.Par == par && f->Range.Start.Offset == 0)
            return f;
    }
    return nullptr;
}

void CollectSelectionObjects(TDoc& doc, int fieldType, const TCompoundFragment* selection, const TDocPos& caret)
{
    if (doc.Flag(dfSelectionObjectsCollected) && fieldType == 255)
        return;
    RebuildFieldIndex(doc);
    TFieldIndexData& d = Data(doc);
    for (int k = 0; k < SelectionObjectListCount; ++k)
        if (k != soTyped || fieldType != 255)
            d.SelectionLists[k]->Clear();
    TList& typed = *d.SelectionLists[soTyped];
    TList& outline = *d.SelectionLists[soOutlinePars];
    if (!IsCollapsedFragment(selection)) {
        for (int i = 0; i < d.Index.Count(); ++i)
            MarkerAt(d.Index, i)->Mark = 0;
        TList candidates;
        for (int r = 0; r < selection->Count(); ++r) {
            const TDocRange& rr = selection->GetRange(r);
            GetMarkersAroundRange(doc, rr, candidates);
            for (int i = 0; i < candidates.Count(); ++i) {
                TField* f = candidates.Obj<TField>(i);
                if (f->Mark != 0 || !IntersectDocRanges(nullptr, f->Range, rr))
                    continue;
                f->Mark = 1;
                if (f->Kind == mkField) {
                    if (f->FieldType == ftHyperlink)
                        AddOnce(*d.SelectionLists[soHyperlinks], f);
                    if (fieldType != 255 && f->FieldType == fieldType)
                        AddOnce(typed, f);
                } else if (f->Kind == mkNoteBody)
                    AddNoteBody(d, f);
                else if (f->Kind == mkNoteRef)
                    AddNoteBody(d, f->Partner);
                else if (f->Kind == mkDropCap && (doc.Par(f->Range.Start.Par)->Flags & pfDropCap))
                    AddOnce(*d.SelectionLists[soDropCaps], f);
            }
            if (doc.StoryOfParagraph(rr.Start.Par) == stMain) {
                const int32_t last = std::min(rr.End.Par, doc.StoryLastParagraph(stMain));
                for (int32_t p = rr.Start.Par; p <= last; ++p) {
                    if (OutlineLevelOf(doc, p) >= OutlineBodyText)
                        continue;
                    if (ParagraphInCollapsedHeading(doc, p))
                        continue;
                    if (outline.Count() > 0 && outline.Int(outline.Count() - 1) == p)
                        continue;
                    outline.Add(p);
                }
            }
        }
        const TDocPos& start = selection->GetRange(0).Start;
        const TDocPos& end = selection->Active().End;
        for (const auto& [type, list] : {std::pair{int(ftToc), soTocs}, std::pair{int(ftIndex), soIndexes}}) {
            TField* f = FindFieldOfTypeAt(doc, start, type);
            if (f && (CompareDocPos(f->Range.Start, start) <= 0 || CompareDocPos(f->Range.End, end) >= 0))
                AddOnce(*d.SelectionLists[list], f);
        }
    } else {
        // Each lookup first with the end excluded, then with it included.
        auto lookup = [&](auto&& find) {
            if (TField* f = find())
                return f;
            doc.PushFlagOn(dfInclusivePositions);
            TField* f = find();
            doc.PopFlag();
            return f;
        };
        if (fieldType != 255)
            if (TField* f = lookup([&] { return FindFieldOfTypeAt(doc, caret, fieldType); }))
                typed.Add(f);
        if (TField* f = lookup([&] { return FindFieldOfTypeAt(doc, caret, ftHyperlink); }))
            d.SelectionLists[soHyperlinks]->Add(f);
        if (TField* ref = lookup([&] { return FindMarkerOfKindAt(doc, caret, mkNoteRef); }))
            AddNoteBody(d, ref->Partner);
        else if (TField* body = lookup([&] { return FindMarkerOfKindAt(doc, caret, mkNoteBody); }))
            AddNoteBody(d, body);
        if (TField* f = lookup([&] { return FindFieldOfTypeAt(doc, caret, ftToc); }))
            d.SelectionLists[soTocs]->Add(f);
        if (TField* f = lookup([&] { return FindFieldOfTypeAt(doc, caret, ftIndex); }))
            d.SelectionLists[soIndexes]->Add(f);
        if (doc.StoryOfParagraph(caret.Par) == stMain && OutlineLevelOf(doc, caret.Par) < OutlineBodyText)
            outline.Add(caret.Par);
        if (TField* f = DropCapOfParagraph(doc, caret.Par))
            d.SelectionLists[soDropCaps]->Add(f);
    }
    TList& notes = *d.SelectionLists[soNotes];
    notes.Clear();
    notes.AddList(d.SelectionLists[soFootnotes]);
    notes.AddList(d.SelectionLists[soEndnotes]);
    for (TSelectionObjectList k : {soFootnotes, soEndnotes, soNotes})
        SortByReferenceStart(*d.SelectionLists[k]);
    doc.SetFlag(dfSelectionObjectsCollected, true);
}

const TList& SelectionObjects(TDoc& doc, TSelectionObjectList which)
{
    return *Data(doc).SelectionLists[which];
}
