/*
 * Walks a set of document ranges and gathers each distinct formatting value found there, with the
 * ranges that carry it. CollectFormatting clears the document's Reveal records and lets one
 * TCensus split the ranges into paragraph pieces and character runs, which Record joins into
 * entries. A state kept per document holds the index of entries, the tables, fields and shapes
 * met, and the fragment last censused, so the same fragment is not walked twice until ResetCensus.
 * SelectSimilarFormatting takes a census of the whole text and intersects the ranges of the
 * current properties into a new selection. InstallFormattingCensus ties the states to selection
 * changes and closing.
 */
#include "layout/FormattingCensus.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "foundation/Lists.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"

// Shared by all documents and not part of the cache key: after a change here a kept census still
// counts as current until ResetCensus is called.
TCensusOptions CensusOptions;
TCensusServices CensusServices;

namespace {

// Marks a character property without a value; such properties get no entry and take no part in the
// search for similar text.
constexpr int32_t Unset = int32_t(0x80000000u);

std::u16string FormatCount(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Paragraph properties the census lists: 1, 2 and 4 to 23 except 18 to 21.
bool CensusParProp(int i) { return i == 1 || i == 2 || (i >= 4 && i <= 23 && !(i >= 18 && i <= 21)); }
// Property 1 is told apart by property 0, property 2 by property 3.
int KeyPropOf(int i) { return i == ppLeftIndent ? ppFirstIndent : i == ppLineSpacing ? ppLineMultiple : -1; }

// Identity of an entry. Equal values with different Key stay apart: two paragraphs with the same
// left indent but different first-line indents make two entries. Style is 0 unless entries are
// style-relative.
struct TEntryKey {
    int32_t Kind, Value, Key, Style;
    bool operator==(const TEntryKey&) const = default;
};
struct TEntryKeyHash {
    // The casts to unsigned keep negative values from spreading their sign over the upper half,
    // and the last shift folds high bits into the low ones.
    size_t operator()(const TEntryKey& k) const
    {
        uint64_t h = uint32_t(k.Kind);
        h = h * 1000003u ^ uint32_t(k.Value);
        h = h * 1000003u ^ uint32_t(k.Key);
        h = h * 1000003u ^ uint32_t(k.Style);
        return size_t(h ^ (h >> 29));
    }
};

// Index[record] maps a key to the entry's position in that record's Fragments and Lists, so the
// index and the record must be cleared together.
struct TCensusState {
    TCompoundFragment Key;   // the fragment the census was taken for
    // False forces the next CollectFormatting to walk again even for equal ranges; the entries
    // already gathered stay readable until then.
    bool Valid = false;
    TCensusExtras Extras;
    std::unordered_map<TEntryKey, int, TEntryKeyHash> Index[3];
};

std::unordered_map<int32_t, std::unique_ptr<TCensusState>>& States()
{
    static std::unordered_map<int32_t, std::unique_ptr<TCensusState>> states;
    return states;
}

TCensusState& StateOf(TDoc& doc)
{
    auto& slot = States()[doc.Serial];
    if (!slot)
        slot = std::make_unique<TCensusState>();
    return *slot;
}

// The record holds its fragments by pointer, so they are released before the count drops to 0. The
// parallel lists are emptied with them to keep entry numbers aligned.
void ClearRecord(TRevealedFormatting& r)
{
    for (int i = r.Fragments->Count() - 1; i >= 0; --i)
        ReleaseCompoundFragment(r.Fragments.At(i));
    r.Fragments->SetCount(0);
    for (TList* l : r.Lists)
        l->SetCount(0);
}

class TCensus {
public:
    TCensus(TDoc& doc, TCensusState& state) : Doc(doc), State(state) {}

    void Run(const TCompoundFragment& fragment);

private:
    void Piece(int32_t par, int32_t from, int32_t to);
    void RowEnd(int32_t par);
    void Run(int32_t par, int32_t from, int32_t to, const TCharFormat& format);
    void Record(int record, int32_t kind, int32_t value, int32_t key, int32_t style, int32_t par, int32_t from,
                int32_t to);
    // The style of a paragraph; a row end takes the one before it.
    int32_t StyleOf(int32_t par)
    {
        if (par > 0 && IsRowEndMark(Doc, par))
            --par;
        return GetParAttr(Doc.Par(par)->Format, ppStyle);
    }
    // The style's resolved formats, kept for the next paragraph of the style.
    const TCharFormat& StyleCharFormat(int32_t style)
    {
        LoadStyle(style);
        return StyleChars;
    }
    const TParFormat& StyleParFormat(int32_t style)
    {
        LoadStyle(style);
        return StylePars;
    }
    void LoadStyle(int32_t style);

    TDoc& Doc;
    TCensusState& State;
    bool Typing = false; // neither the whole text nor a selection: the typing format counts
    int32_t CachedStyle = -1;
    TCharFormat StyleChars{};
    TParFormat StylePars{};
};

// A cache of one style, enough for neighbouring paragraphs that share it. The references handed
// out change content when another style is loaded. A style number outside the list leaves both
// formats undefined, so nothing is taken off the paragraph's own values.
void TCensus::LoadStyle(int32_t style)
{
    if (style == CachedStyle)
        return;
    CachedStyle = style;
    SetCharFormatUndefined(StyleChars);
    SetParFormatUndefined(StylePars);
    if (Doc.StyleList && style >= 0 && style < Doc.StyleList->Count())
        ResolveStyleFormats(*Doc.StyleList->Style(style), &StyleChars, &StylePars, rsListIndents);
}

// Adds a piece to the entry of its key or starts a new entry. Just the last range of an entry is
// looked at for joining, so pieces have to arrive in document order.
void TCensus::Record(int record, int32_t kind, int32_t value, int32_t key, int32_t style, int32_t par,
                     int32_t from, int32_t to)
{
    TRevealedFormatting& r = Doc.Reveal[record];
    const TEntryKey k{kind, value, key, style};
    auto found = State.Index[record].find(k);
    if (found == State.Index[record].end()) {
        TCompoundFragment* f = NewCompoundFragment();
        f->SetSingleRange(par, from, par, to);
        // The count before the fragment is added is the new entry's position, so this must come
        // ahead of the Add below.
        State.Index[record].emplace(k, r.Fragments->Count());
        r.Lists[0]->Add(kind);
        r.Lists[1]->Add(value);
        r.Fragments->Add(f);
        return;
    }
    TCompoundFragment& f = *r.Fragments.At(found->second);
    TDocRange& last = f.GetRange(f.Count() - 1);
    // Special characters are never joined: two tabs side by side remain two ranges.
    if (record != rfSpecials) {
        // Touching or overlapping pieces of a paragraph grow together: 0 to 5 followed by 5 to 9
        // becomes 0 to 9.
        if (last.End.Par == par && last.End.Offset >= from) {
            last.End.Offset = std::max(last.End.Offset, to);
            return;
        }
        // Joins across a paragraph mark: with paragraph 4 of length 12, a range ending at 4:12 and
        // a piece 5:0 to 5:7 become one range ending at 5:7. The story test keeps ranges from
        // running out of one story into the next.
        if (from == 0 && last.End.Par == par - 1 && last.End.Offset == Doc.GetParLength(par - 1) &&
            Doc.StoryOfParagraph(par - 1) == Doc.StoryOfParagraph(par)) {
            last.End.Par = par;
            last.End.Offset = to;
            return;
        }
    }
    TDocRange piece{};
    SetDocRange(par, from, par, to, piece);
    f.InsertRange(f.Count(), piece);
}

// A row end only carries on what reached the end of the paragraph before it.
void TCensus::RowEnd(int32_t par)
{
    if (par == 0)
        return;
    const int32_t before = Doc.GetParLength(par - 1);
    // Special characters are left out, since their ranges stand for single characters and must not
    // grow.
    for (int record : {rfCharacters, rfParagraphs}) {
        TRevealedFormatting& r = Doc.Reveal[record];
        for (int i = 0; i < r.Fragments->Count(); ++i) {
            TCompoundFragment& f = *r.Fragments.At(i);
            TDocRange& last = f.GetRange(f.Count() - 1);
            if (last.End.Par == par - 1 && last.End.Offset == before) {
                // The range now takes in the first position of the row end. Where that is its
                // whole length, Record can join the first paragraph of the next row to it.
                last.End.Par = par;
                last.End.Offset = 1;
            }
        }
    }
}

void TCensus::Run(int32_t par, int32_t from, int32_t to, const TCharFormat& format)
{
    // Without a selection the typing format replaces the run's own, so the entries show what newly
    // typed text would get.
    TCharFormat f = Typing ? Doc.CurCharFormat : format;
    const int32_t style = CensusOptions.StyleRelative ? StyleOf(par) : 0;
    // Values equal to the style's become undefined and are skipped below, which leaves what
    // departs from the style.
    if (CensusOptions.StyleRelative)
        UndefineEqualCharProps(f, StyleCharFormat(style));
    for (int i = 0; i < CharPropCount; ++i) {
        // SelectSimilarFormatting passes over property 8 as well; the two tests have to agree, or
        // it would look for entries that are never recorded.
        if (i == 8 || f[i] == Unset)
            continue;
        // Language entries carry style 0, so one language gives one entry across paragraphs of
        // different styles.
        const int32_t s = CensusOptions.StyleRelative && i != cpLanguage ? style : 0;
        Record(rfCharacters, i, f[i], 0, s, par, from, to);
    }
}

void TCensus::Piece(int32_t par, int32_t from, int32_t to)
{
    TPar& p = *Doc.Par(par);
    p.Normalize();
    // Paragraph properties over the piece.
    TParFormat pf = p.Format;
    const int32_t style = CensusOptions.StyleRelative ? StyleOf(par) : 0;
    if (CensusOptions.StyleRelative)
        UndefineEqualParProps(pf, StyleParFormat(style));
    for (int i = 0; i < ParPropCount; ++i) {
        if (!CensusParProp(i) || IsParAttrUndefined(pf, i))
            continue;
        const int keyProp = KeyPropOf(i);
        // Read from the paragraph's full format, not from pf, where the key property may already
        // have been undefined as equal to the style's.
        const int32_t key = keyProp >= 0 ? GetParAttr(p.Format, keyProp) : 0;
        Record(rfParagraphs, i, GetParAttr(pf, i), key, style, par, from, to);
    }
    // Character runs and special characters.
    TCharFormat f = DefaultCharFormat;
    // The walk starts at the paragraph's first item even when the piece starts later, because
    // property codes before it still set the format there. k counts characters only; codes take no
    // offset.
    int32_t k = 0, runStart = from;
    for (const TContentItem& it : p.Items()) {
        if (k >= to)
            break;
        if (it.IsCode() && TPar::IsPropCode(it.Code())) {
            // A property change closes the run before it: a change at 4 in a piece 0 to 10 gives
            // runs 0 to 4 and 4 to 10. Several codes at one place make no empty runs.
            if (k > from && k > runStart) {
                Run(par, runStart, k, f);
                runStart = k;
            }
            f[it.Code()] = it.Arg();
            continue;
        }
        if (!it.IsChar())
            continue;
        if (k >= from) {
            int32_t special = -1;
            if (it.IsCode()) {
                switch (it.Code()) {
                case icSpecial:
                    switch (it.Arg()) {
                    case scColumnBreak: case scLineBreak: case scPageBreak: case scTab: case scNoBreakSpace:
                    case scNoBreakHyphen: case scOptHyphen: special = it.Arg(); break;
                    default: break;
                    }
                    break;
                case icSectionEnd: special = chSectionEnd; break;
                case icObject: special = ShapeIsHorizontalRule(it.Arg()) ? CensusHorizontalRule : chObject; break;
                default: break;
                }
            } else {
                const char16_t c = it.Unit();
                // En space, em space, four-per-em space, en dash and em dash.
                if (c == 0x2002 || c == 0x2003 || c == 0x2005 || c == 0x2013 || c == 0x2014)
                    special = c;
            }
            if (special >= 0)
                Record(rfSpecials, special, special, 0, 0, par, k, k + 1);
        } else {
            // Ahead of the piece the run start moves along with k: for a piece from 3 it goes 1,
            // 2, 3, so no earlier character enters a run.
            runStart = k + 1;
        }
        ++k;
    }
    if (to > runStart)
        Run(par, runStart, to, f);
}

void TCensus::Run(const TCompoundFragment& fragment)
{
    // With neither option nor selection there is only a caret, and Run then records the typing
    // format.
    Typing = !CensusOptions.WholeDocument && !HasSelection(Doc);
    TCensusExtras& x = State.Extras;
    x.Tables.Reset();
    x.Fields.clear();
    x.Shapes.clear();
    x.BrokenRefs.clear();
    // Last paragraph of the table added last. It lives outside the loop over ranges, so two ranges
    // within one table add that table once.
    int32_t tableUntil = -1;
    for (int ri = 0; ri < fragment.Count(); ++ri) {
        const TDocRange& r = fragment.GetRange(ri);
        for (const auto [par, from, to] : ParPartsOf(Doc, r)) {
            if (ParInTable(Doc, par) && par > tableUntil) {
                TDocRange table{};
                GetTableRange(Doc, par, table);
                tableUntil = table.End.Par;
                if (IsCollapsedFragment(&x.Tables))
                    x.Tables.SetSingleRange(table.Start.Par, table.Start.Offset, table.End.Par, table.End.Offset);
                else
                    x.Tables.InsertRange(x.Tables.Count(), table);
            }
            // Row ends go first and are never walked as pieces: they make no entries of their own
            // and only lengthen existing ranges.
            if (IsRowEndMark(Doc, par)) {
                RowEnd(par);
                continue;
            }
            if (IsMergedCellContinuation(Doc, par) || to <= from)
                continue;
            Piece(par, from, to);
            // Shapes count only when their anchor paragraph is covered whole.
            if (from == 0 && to == Doc.GetParLength(par)) {
                TPar& p = *Doc.Par(par);
                if (p.AnchoredShapes)
                    for (int i = 0; i < p.AnchoredShapes->Count(); ++i)
                        x.Shapes.push_back(int32_t(p.AnchoredShapes->Int(i)));
            }
        }
        // Markers meeting the range, and the references among them that name no bookmark.
        TList markers;
        CollectFieldsInRange(Doc, nullptr, r, markers);
        for (int i = 0; i < markers.Count(); ++i) {
            TField* field = markers.Obj<TField>(i);
            // A field that meets two of the ranges is collected twice but kept once.
            if (std::find(x.Fields.begin(), x.Fields.end(), field->Handle) != x.Fields.end())
                continue;
            x.Fields.push_back(field->Handle);
            if (field->Kind != mkField)
                continue;
            std::u16string bookmark, address;
            switch (field->FieldType) {
            case ftRef:
            case ftPageRef: ParseRefInstruction(field->Text, nullptr, nullptr, bookmark); break;
            case ftNoteRef: ParseNoteRefInstruction(field->Text, nullptr, nullptr, bookmark); break;
            case ftHyperlink: {
                ParseHyperlinkInstruction(field->Text, address, bookmark, nullptr);
                break;
            }
            default: continue;
            }
            // A hyperlink with an address points outside the document, so its bookmark is not
            // looked up here. For the reference fields the address stays empty.
            if (address.empty() && !bookmark.empty() && !BookmarkExists(Doc, bookmark))
                x.BrokenRefs.push_back(field->Handle);
        }
    }
}

// Unlike StateOf it creates nothing, so resetting a document that never had a census leaves the
// map as it was.
TCensusState* FindState(TDoc& doc)
{
    auto it = States().find(doc.Serial);
    return it == States().end() ? nullptr : it->second.get();
}

// The ranges of a that also lie in b.
void Intersect(TDoc& doc, TCompoundFragment& a, const TCompoundFragment& b)
{
    TCompoundFragment out;
    bool any = false;
    for (int i = 0; i < a.Count(); ++i)
        for (int j = 0; j < b.Count(); ++j) {
            TDocRange r{};
            if (!IntersectDocRanges(&r, a.GetRange(i), b.GetRange(j)))
                continue;
            if (!any)
                out.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            else
                out.InsertRange(out.Count(), r);
            any = true;
        }
    a.AssignRanges(out);
    (void)doc;
}

} // namespace

// Returns false when the kept census still stands and true after a new walk, so a caller can tell
// whether the entries changed.
bool CollectFormatting(TDoc& doc, const TCompoundFragment& fragment)
{
    TCensusState& s = StateOf(doc);
    if (s.Valid && s.Key.SameRanges(fragment))
        return false;
    for (TRevealedFormatting& r : doc.Reveal)
        ClearRecord(r);
    for (auto& index : s.Index)
        index.clear();
    doc.PushFlagOn(dfRawCharFormat);
    try {
        TCensus(doc, s).Run(fragment);
    } catch (...) {
        // The pushed flag has to come off on a throw too, or the document would keep reading raw
        // character formats.
        doc.PopFlag();
        throw;
    }
    doc.PopFlag();
    s.Key.AssignRanges(fragment);
    s.Valid = true;
    return true;
}

// Drops validity only. SelectSimilarFormatting relies on this and reads the entries after
// resetting.
void ResetCensus(TDoc& doc)
{
    if (TCensusState* s = FindState(doc))
        s->Valid = false;
}

const TCensusExtras& CensusExtrasOf(TDoc& doc) { return StateOf(doc).Extras; }

int FindCensusEntry(TDoc& doc, int record, int32_t kind, int32_t value, int32_t key)
{
    // Without style-relative entries the style part of the key is 0.
    const TRevealedFormatting& r = doc.Reveal[record];
    for (int i = 0; i < r.Lists[0]->Count(); ++i) {
        if (r.Lists[0]->Int(i) != kind || int32_t(r.Lists[1]->Int(i)) != value)
            continue;
        // The lists hold no key value, so it is read again from the paragraph where the entry's
        // first range starts; all ranges of an entry share it. For characters and specials the key
        // argument is ignored.
        const int keyProp = record == rfParagraphs ? KeyPropOf(kind) : -1;
        if (keyProp >= 0) {
            const TDocRange& first = r.Fragments.At(i)->GetRange(0);
            if (GetParAttr(doc.Par(first.Start.Par)->Format, keyProp) != key)
                continue;
        }
        return i;
    }
    return -1;
}

// Entries are numbered from 0 in the order they were first met; the numbers hold until the next
// census clears the records.
int CensusEntryCount(TDoc& doc, int record) { return doc.Reveal[record].Lists[0]->Count(); }
int32_t CensusKind(TDoc& doc, int record, int entry) { return int32_t(doc.Reveal[record].Lists[0]->Int(entry)); }
int32_t CensusValue(TDoc& doc, int record, int entry) { return int32_t(doc.Reveal[record].Lists[1]->Int(entry)); }
TCompoundFragment& CensusFragment(TDoc& doc, int record, int entry) { return *doc.Reveal[record].Fragments.At(entry); }

// Returns the number of ranges selected, or 0 with the selection untouched when nothing is found
// or the result equals what is already covered.
int SelectSimilarFormatting(TDoc& doc, bool characters, bool paragraphs)
{
    // A census of the whole text, not the panel's: forced options, reset around it.
    TDocRange whole{};
    if (!GetHeaderFooterRange(doc, whole)) {
        const int32_t last = doc.StoryLastParagraph(stEndnotes);
        SetDocRange(0, 0, last, doc.GetParLength(last), whole);
    }
    TCompoundFragment text;
    text.SetSingleRange(whole.Start.Par, whole.Start.Offset, whole.End.Par, whole.End.Offset);
    const TCensusOptions kept = CensusOptions;
    // With this set Typing is false, so the runs' own formats are recorded. Turning style-relative
    // off keeps values equal to the style's in the entries.
    CensusOptions.WholeDocument = true;
    CensusOptions.StyleRelative = false;
    ResetCensus(doc);
    try {
        CollectFormatting(doc, text);
    } catch (...) {
        CensusOptions = kept;
        ResetCensus(doc);
        throw;
    }
    CensusOptions = kept;
    // Keeps the panel from taking this census, made with other options, for its own. The entries
    // themselves are still used below.
    ResetCensus(doc);

    TCompoundFragment result;
    bool made = false, ended = false;
    // Narrows the result by one property: ranges 0 to 10 and 20 to 30 met by 5 to 25 leave 5 to 10
    // and 20 to 25. A property without an entry is passed over once there is a result, but ends
    // the search if it is the first.
    const auto narrow = [&](int record, int32_t kind, int32_t value, int32_t key) {
        const int e = FindCensusEntry(doc, record, kind, value, key);
        if (e >= 0) {
            if (!made)
                result.AssignRanges(CensusFragment(doc, record, e));
            else
                Intersect(doc, result, CensusFragment(doc, record, e));
            made = true;
        }
        if (!made || IsCollapsedFragment(&result))
            ended = true;
    };
    if (characters)
        for (int i = cpLanguage - 1; i >= 0 && !ended; --i)
            if (i != 8 && doc.CurCharFormat[i] != Unset)
                narrow(rfCharacters, i, doc.CurCharFormat[i], 0);
    if (paragraphs)
        for (int i = ParPropCount - 1; i >= 0 && !ended; --i) {
            // First-line indent and line multiple are compared as the key of their partner
            // property, so they need no pass of their own.
            if (i == ppFirstIndent || i == ppLineMultiple || i == ppStyle || (i >= 18 && i <= 21) ||
                IsParAttrUndefined(doc.CurParFormat, i))
                continue;
            const int keyProp = KeyPropOf(i);
            narrow(rfParagraphs, i, GetParAttr(doc.CurParFormat, i),
                   keyProp >= 0 ? GetParAttr(doc.CurParFormat, keyProp) : 0);
        }
    const bool found = made && !ended;

    // Clean the ranges: ends at a paragraph start go back over the mark,
    // starts after a mark go on to the next paragraph.
    int count = 0;
    if (found) {
        TCompoundFragment clean;
        TDocRange lastEmpty{};
        for (int i = 0; i < result.Count(); ++i) {
            TDocRange r = result.GetRange(i);
            // A range from 3:4 to 5:0, with paragraph 4 of length 12, now ends at 4:12.
            if (r.End.Offset == 0 && r.End.Par > r.Start.Par) {
                --r.End.Par;
                r.End.Offset = doc.GetParLength(r.End.Par);
            }
            if (r.Start.Offset >= doc.GetParLength(r.Start.Par) && r.Start.Par + 1 < doc.ParCount()) {
                ++r.Start.Par;
                r.Start.Offset = 0;
            }
            // A range holding just a paragraph mark, such as 3:12 to 4:0, has its end moved back
            // to 3:12 and its start on to 4:0. It is now reversed and is dropped.
            if (IsDocRangeEmpty(r) || CompareDocPos(r.Start, r.End) > 0) {
                lastEmpty = r;
                continue;
            }
            if (count++ == 0)
                clean.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            else
                clean.InsertRange(clean.Count(), r);
        }
        if (count == 0)
            clean.SetSingleRange(lastEmpty.Start.Par, lastEmpty.Start.Offset, lastEmpty.Start.Par,
                                 lastEmpty.Start.Offset);
        MergeFragmentRanges(doc, clean);
        result.AssignRanges(clean);
        // Counted again because merging can leave fewer ranges than were put in.
        count = IsCollapsedFragment(&result) ? 0 : result.Count();
    }

    // What the user already has: the selection, the caret's paragraph when only paragraph
    // properties are compared, or else the bare caret position.
    TCompoundFragment compare;
    if (HasSelection(doc))
        compare.AssignRanges(SelectionOf(doc));
    else if (!characters && paragraphs) {
        TDocRange r{};
        GetParRange(doc, doc.Caret.Par, r);
        compare.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
    } else
        compare.SetSingleRange(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);

    if (count == 0 || result.SameRanges(compare)) {
        CensusServices.Inform(u"The document contains no fragments formatted similarly to the current selection.");
        DocEvents.ViewChanged.Raise(doc, vcCommands);
        return 0;
    }
    SelectionOf(doc).AssignRanges(result);
    SelectionChanged(doc);
    const TDocPos start = result.GetRange(0).Start;
    doc.PushFlagOn(dfKeepView);
    MoveCaretTo(doc, start.Par, start.Offset, 0);
    doc.PopFlag();
    // Scrolls only when the first range found is out of sight, so a visible match leaves the view
    // in place.
    if (!IsRangeOnScreen(doc, result.GetRange(0)))
        ScrollToCaret(doc, smRoomAround);
    Repaint(doc);
    CensusServices.Inform(std::u16string(u"") + FormatCount(count) + u" similarly formatted fragment(s) found.");
    DocEvents.ViewChanged.Raise(doc, vcCommands);
    return count;
}

void InstallFormattingCensus()
{
    DocEvents.SelectionChanged.Subscribe([](TDoc& doc) {
        // A census of the whole document does not depend on the selection, so it outlives a
        // selection change.
        if (!CensusOptions.WholeDocument)
            ResetCensus(doc);
    });
    // States are keyed by serial and nothing else removes them, so closing has to free the
    // document's entry.
    DocEvents.Closing.Subscribe([](TDoc& doc) { States().erase(doc.Serial); });
}
