/*
 * Finds the next place where the global pattern matches a document's text. FindFrom walks the
 * start positions one by one and has TMatcher try the pattern's token tree at each by
 * backtracking. The tree is also the result: attempts write ranges and counts into its tokens, so
 * they are reset before each start and a second search overwrites them. Scope, anchor and last
 * match are kept per document in a map, and a scope in use limits where a match may start and end.
 * Paragraph texts are read through a small cache.
 */
#include "services/find_clip/FindMatch.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "platform/WinBase.h"
#include "services/find_clip/FindCommands.h"

TSearchOptions SearchOptions;

void TFindFormat::Clear()
{
    SetCharFormatUndefined(Char);
    // The global patterns are made before the format presets are set up,
    // so the paragraph part is built attribute by attribute.
    for (int i = 0; i < ParPropCount; ++i)
        SetParAttrUndefined(Par, i);
    Style.clear();
}

// Counts only while UseFind is on; a style name alone is enough, even with no paragraph attribute
// set.
bool TSearchOptions::FindHasParagraphPart() const
{
    return UseFind && (!IsParFormatUndefined(Find.Par) || !Find.Style.empty());
}

bool TFindFormat::Empty() const { return IsCharFormatUndefined(Char) && IsParFormatUndefined(Par) && Style.empty(); }

// Compares the attribute arrays and the style name; the four-iterator std::equal also compares the
// lengths.
bool TFindFormat::operator==(const TFindFormat& o) const
{
    return std::equal(std::begin(Char.P), std::end(Char.P), std::begin(o.Char.P)) &&
           std::equal(std::begin(Par.B), std::end(Par.B), std::begin(o.Par.B)) && Style == o.Style;
}

// ---- per-document state -------------------------------------------------------------

TSearchState::~TSearchState()
{
    // The state owns both fragments. Either can still be null, since ScopeOf makes the scope only
    // when first asked for it.
    if (Scope)
        ReleaseCompoundFragment(Scope);
    if (Marked)
        ReleaseCompoundFragment(Marked);
}

namespace {

struct TStateEntry {
    // The Serial of the document this state was made for; the map's key is only an address, which
    // can be reused.
    int32_t Serial;
    // Held on the heap, so a reference from SearchStateOf stays good until the entry is erased or
    // a changed serial replaces the state.
    std::unique_ptr<TSearchState> State;
};

// A function-local static, so the map exists at the first call, even one made while other globals
// are still being built.
std::unordered_map<const TDoc*, TStateEntry>& States()
{
    static std::unordered_map<const TDoc*, TStateEntry> states;
    return states;
}

} // namespace

TSearchState& SearchStateOf(TDoc& doc)
{
    TStateEntry& e = States()[&doc];
    // A new document at the address of a freed one starts afresh.
    if (!e.State || e.Serial != doc.Serial) {
        e.State = std::make_unique<TSearchState>();
        e.Serial = doc.Serial;
    }
    return *e.State;
}

// The pointer serves only as a key and is not dereferenced. Erasing the entry destroys the state,
// which releases its fragments; without an entry nothing happens.
void ForgetSearchState(TDoc* doc) { States().erase(doc); }

// NoBar in Start.Par is the mark for "no anchor"; the anchor's other fields keep old values and
// mean nothing until it is set again.
void ClearSearchAnchor(TDoc& doc) { SearchStateOf(doc).Anchor.Start.Par = NoBar; }

// An anchor already set is kept, so repeated calls in a series of searches still leave the place
// where the series began.
void SetSearchAnchorAtCaret(TDoc& doc)
{
    TSearchState& s = SearchStateOf(doc);
    if (s.Anchor.Start.Par == NoBar)
        s.Anchor = TDocRange{doc.Caret, doc.Caret};
}

bool HasSearchAnchor(TDoc& doc) { return SearchStateOf(doc).Anchor.Start.Par != NoBar; }

TCompoundFragment& ScopeOf(TDoc& doc)
{
    TSearchState& s = SearchStateOf(doc);
    if (!s.Scope)
        s.Scope = NewCompoundFragment();
    return *s.Scope;
}

// The header or footer range wins when there is one; the main text with its notes is taken only
// when GetHeaderFooterRange returns false.
void GetSearchTextRange(TDoc& doc, TDocRange& range)
{
    if (!GetHeaderFooterRange(doc, range))
        GetTextAndNotesRange(doc, range);
}

// With collapsed headings the fragment decides even when ScopeKind is 0, so it has to be filled in
// that case too. The ends count as inside, because callers also pass the position just behind a
// match's last character.
bool InSearchScope(TDoc& doc, const TSearchPos& pos)
{
    TSearchState& s = SearchStateOf(doc);
    const bool collapsed = HasCollapsedHeadings(doc);
    if (s.ScopeKind == 0 && !collapsed)
        return true;
    TDocPos p{};
    SetDocPos(pos.Par, pos.Offset, p);
    return DocPosInFragmentInclusive(p, ScopeOf(doc));
}

// ---- search texts ----------------------------------------------------------------------

const std::u16string& TSearchTexts::Of(int32_t par)
{
    // A slot is recognised by paragraph pointer and length, not by its contents, so the cache is
    // meant for a stretch in which the text stays unchanged.
    TPar* p = FDoc.Par(par);
    for (TCached& t : FSlots)
        if (t.Par == p && t.Length == p->Length)
            return t.Text;
    // Slots are reused in turn. A returned reference therefore holds only until enough other
    // paragraphs have been loaded to come round to its slot again.
    TCached& slot = FSlots[FNext];
    FNext = (FNext + 1) % std::size(FSlots);
    // The text is copied before ReleaseText, so the cache does not depend on the paragraph's own
    // buffer.
    const char16_t* text = p->GetText();
    slot.Text.assign(text, size_t(p->Length));
    p->ReleaseText();
    slot.Par = p;
    slot.Length = p->Length;
    return slot.Text;
}

// Joins the parts of the range without adding separators. Each end is cut to the text's length,
// and a part left empty by that adds nothing.
std::u16string TSearchTexts::Between(const TSearchPos& a, const TSearchPos& b)
{
    std::u16string out;
    for (const auto [p, from, end] : ParPartsOf(FDoc, TDocRange{DocPosAt(a.Par, a.Offset), DocPosAt(b.Par, b.Offset)})) {
        const std::u16string& t = Of(p);
        const int32_t to = std::min<int32_t>(end, int32_t(t.size()));
        if (to > from)
            out.append(t, size_t(from), size_t(to - from));
    }
    return out;
}

// Returns a copy, since the cache it reads from is a temporary that is gone when the statement
// ends.
std::u16string SearchTextOf(TDoc& doc, int32_t par) { return TSearchTexts(doc).Of(par); }

std::u16string SearchTextBetween(TDoc& doc, const TSearchPos& a, const TSearchPos& b)
{
    return TSearchTexts(doc).Between(a, b);
}

// ---- character comparison ---------------------------------------------------------------

namespace {

// Each code unit reduced to the first unit of its canonical decomposition, case-folded.
const char16_t* FoldTable()
{
    // Built once, on first use, as 65536 entries; later comparisons are two lookups. For example
    // 0xC9 (E with acute) decomposes to E plus an accent, keeps the E and folds to e, so it gets
    // the same entry as a plain e.
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
        for (uint32_t c = 0; c < 0x10000; ++c) {
            UChar32 first = UChar32(c);
            // Surrogate halves have no decomposition of their own and are left alone. If the
            // normalizer could not be had, each unit stands for itself and only case folding
            // remains.
            if (U_SUCCESS(status) && (c < 0xD800 || c > 0xDFFF)) {
                UChar buffer[8];
                UErrorCode e = U_ZERO_ERROR;
                // A negative length means the character has no decomposition; it then stays as it
                // is.
                const int32_t n = unorm2_getDecomposition(nfd, UChar32(c), buffer, 8, &e);
                if (U_SUCCESS(e) && n > 0)
                    first = buffer[0];
            }
            const UChar32 folded = u_foldCase(first, U_FOLD_CASE_DEFAULT);
            t[c] = folded <= 0xFFFF ? char16_t(folded) : char16_t(first);
        }
        return t;
    }();
    return table.get();
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsNoBreakSpaceCode(char16_t c) { return c == fcNoBreakSpace || c == 0xA0 || c == 0x202F || c == 0xFEFF; }

bool IsDashCode(char16_t c)
{
    return c == fcNoBreakHyphen || c == fcOptHyphen || c == u'-' || c == 0x2010 || c == 0x2011 || c == 0x2013 ||
           c == 0x2014 || c == 0x2015;
}

bool IsDoubleQuote(char16_t c)
{
    return c == u'"' || c == 0xAB || c == 0xBB || c == 0x201C || c == 0x201D || c == 0x201E;
}

bool IsSingleQuote(char16_t c) { return c == u'\'' || c == u'`' || c == 0x2018 || c == 0x2019; }

// The note mark codes: in the note stories the story decides, elsewhere the reference's note.
bool NoteMarkMatches(char16_t a, char16_t c, TDoc* doc, const TSearchPos* pos)
{
    // Only a note reference in the text can match either note mark code.
    if (c != fcNoteRef)
        return false;
    const uint8_t wanted = a == fcFootnoteMark ? ntFootnote : ntEndnote;
    // Without a document and position the kind of note cannot be told, so both kinds are accepted.
    if (!doc || !pos)
        return true;
    const int story = doc->StoryOfParagraph(pos->Par);
    if (story == stFootnotes)
        return wanted == ntFootnote;
    if (story == stEndnotes)
        return wanted == ntEndnote;
    TDocPos p{};
    SetDocPos(pos->Par, pos->Offset, p);
    // The marker's partner, where it has one, decides the note kind; the marker's own value is the
    // fallback.
    if (TField* marker = FindMarkerOfKindAt(*doc, p, mkNoteRef))
        return (marker->Partner ? marker->Partner->NoteKind : marker->NoteKind) == wanted;
    return true;
}

} // namespace

// a comes from the pattern and c from the text, and they cannot be swapped: the class codes have a
// meaning only in a. The order of tests matters. Class codes are handled before the exact test, so
// exact does not narrow them, while the loose groups and the fold table come after it.
bool CompareSearchChar(char16_t a, char16_t c, bool exact, TDoc* doc, const TSearchPos* pos)
{
    // The shortcut for the commonest case. Setting bit 0x20 lowers an ASCII letter: A is 0x41 and
    // becomes 0x61, which is a.
    if (IsAsciiLetter(a) && IsAsciiLetter(c))
        return exact ? a == c : (a | 0x20) == (c | 0x20);
    // Returns here in either case, so a no-break space in the pattern does not go on to match
    // ordinary white space.
    if (IsNoBreakSpaceCode(a))
        return exact ? c == a : IsNoBreakSpaceCode(c);
    switch (a) {
    case fcAnyChar: return true;
    case fcDigit: return c >= u'0' && c <= u'9';
    case fcLetter: return u_isalpha(c);
    // Upper case means that lowering changes the character, and the lower case test mirrors this.
    // Digits and letters without case match neither; a title-case letter such as 0x01C5 matches
    // both.
    case fcUpper: return u_tolower(c) != UChar32(c);
    case fcLower: return u_toupper(c) != UChar32(c);
    case fcFootnoteMark:
    case fcEndnoteMark: return NoteMarkMatches(a, c, doc, pos);
    default: break;
    }
    if (exact || a == c)
        return a == c;
    if (IsSearchWhiteSpace(a))
        return IsSearchWhiteSpace(c);
    if (IsDashCode(a))
        return IsDashCode(c);
    if (IsDoubleQuote(a))
        return IsDoubleQuote(c);
    if (IsSingleQuote(a))
        return IsSingleQuote(c);
    const char16_t* fold = FoldTable();
    return fold[a] == fold[c];
}

// ---- the matcher ------------------------------------------------------------------------

namespace {

// A continuation: what must match behind an item (no allocation).
struct TCont {
    // Calls the lambda behind Obj, which restores the type that the pointer has lost.
    bool (*Fn)(const void*, TSearchPos);
    const void* Obj;
    bool operator()(TSearchPos p) const { return Fn(Obj, p); }
};

// Stores only the lambda's address, so the lambda must be a named local that outlives the call it
// is passed to. That holds here because continuations are called only from deeper frames.
template <class L>
TCont Cont(const L& l)
{
    return {[](const void* o, TSearchPos p) { return (*static_cast<const L*>(o))(p); }, &l};
}

bool IsZeroWidth(const TToken& t) { return t.Kind == tkWordStart || t.Kind == tkWordEnd || t.Kind == tkParStart; }

// Backtracking matcher in continuation style. Seq goes through a group's items, Rep repeats one
// item, One picks group or leaf, and Leaf takes one character and calls the continuation with the
// position behind it. True comes back only when everything that follows has matched too; false
// sends the caller to its next choice. So the ranges left in the tokens after success are those of
// the path that worked.
class TMatcher {
public:
    // The format pattern is copied from SearchOptions here, so later changes to the options do not
    // reach this matcher.
    TMatcher(TSearchContext& c, TToken& root)
        : C(c), D(*c.Doc), Root(root), OwnTexts(*c.Doc), Texts(c.Texts ? *c.Texts : OwnTexts)
    {
        TDocRange range{};
        GetSearchTextRange(D, range);
        RangeLastPar = range.End.Par;
        const TFindFormat& f = SearchOptions.Find;
        UseFormats = SearchOptions.UseFind && !f.Empty();
        if (UseFormats) {
            CharPattern = f.Char;
            HasChar = !IsCharFormatUndefined(CharPattern);
            ParPattern = f.Par;
            StyleMissing = false;
            if (!f.Style.empty()) {
                // The style is looked up by name in this document's own list. A name it lacks sets
                // StyleMissing, which makes the format test fail instead of dropping the
                // condition.
                const int style = D.StyleList ? D.StyleList->FindStyle(f.Style) : -1;
                if (style < 0)
                    StyleMissing = true;
                else
                    SetParAttr(ParPattern, ppStyle, style);
            }
            HasPar = StyleMissing || !IsParFormatUndefined(ParPattern);
        }
    }

    // Matches the root at a start; root Start/End and the items' ranges hold the match.
    bool MatchAt(TSearchPos start)
    {
        AttemptStart = start;
        // Refusing an empty match here, inside the continuation, makes the matcher go back and try
        // other choices at the same start.
        const auto done = [&](TSearchPos end) {
            // A match of nothing but empty items does not count.
            if (end == start)
                return false;
            Root.Start = start;
            Root.End = end;
            return true;
        };
        return Seq(Root, 0, start, 0, Cont(done));
    }

    // MatchAt also returns false when it was cut short, so the caller has to ask this before
    // taking false as "no match here".
    bool Aborted() const { return Abort; }

    TSearchTexts& ParTexts() { return Texts; }

private:
    TSearchContext& C;
    TDoc& D;
    TToken& Root;
    // Must be declared before Texts, which may be bound to it when the context brings no cache.
    TSearchTexts OwnTexts;
    TSearchTexts& Texts;
    int32_t RangeLastPar = 0;
    TSearchPos AttemptStart{};
    bool UseFormats = false;
    TCharFormat CharPattern{};
    bool HasChar = false;
    TParFormat ParPattern{};
    bool HasPar = false;
    bool StyleMissing = false;
    // Runs on across all attempts of this matcher, so many short attempts reach the clock check as
    // well as one long one.
    uint32_t Steps = 0;
    // Once set it stays set; Seq, Rep and Leaf test it so that the recursion unwinds without
    // trying further choices.
    bool Abort = false;
    // True while the root item being matched belongs to a context; formats are not required there.
    bool InContextPart = false;

    int32_t ParLength(int32_t par) const { return D.GetParLength(par); }

    // Positions at a paragraph's end move to the next paragraph of the story.
    // Both tests run at every attempted character: their common answer is
    // kept small enough to be inlined, the rest is a call.
    bool Normalize(TSearchPos& pos) const { return pos.Offset < ParLength(pos.Par) || StepPastParEnd(pos); }

    // The end of paragraph 3 and offset 0 of paragraph 4 are one place; this rewrites the first as
    // the second. It fails, leaving pos unchanged, at the end of the document or range, or where
    // the next paragraph is in another story than the attempt's start.
    bool StepPastParEnd(TSearchPos& pos) const
    {
        const int32_t next = pos.Par + 1;
        if (next >= D.ParCount() || next > RangeLastPar || D.StoryOfParagraph(next) != D.StoryOfParagraph(AttemptStart.Par))
            return false;
        pos = {next, 0};
        return true;
    }

    bool Checkpoint()
    {
        if (Abort)
            return false;
        // Only every 1024th call gets to the clock and the Esc test.
        if ((++Steps & 1023) != 0)
            return true;
        // The difference is taken as signed, so the test survives the tick counter's wrap: a
        // deadline of 0xFFFFFFF0 and a time of 0x10 give 32, which is past it. A Deadline of 0
        // means none.
        const uint32_t now = GetTickCount();
        // The deadline holds inside one attempt too, so that no pattern can
        // keep a slice of background work going.
        if (C.Deadline && int32_t(now - C.Deadline) >= 0) {
            C.TimedOut = true;
            Abort = true;
            return false;
        }
        if (C.Messages && FindCommandServices.EscPressed()) {
            C.Escaped = true;
            Abort = true;
            return false;
        }
        return true;
    }

    bool FormatsMatch(const TSearchPos& pos) { return !UseFormats || InContextPart || FormatsMatchAt(pos); }

    bool FormatsMatchAt(const TSearchPos& pos)
    {
        if (HasPar) {
            if (StyleMissing)
                return false;
            // Attributes left undefined in the pattern are not compared.
            const TParFormat& pf = D.Par(pos.Par)->Format;
            for (int i = 0; i < ParPropCount; ++i)
                if (!IsParAttrUndefined(ParPattern, i) && GetParAttr(ParPattern, i) != GetParAttr(pf, i))
                    return false;
        }
        if (HasChar) {
            // The format at an offset is that of the character before it.
            TCharFormat cf{};
            GetCharFormatAt(D, pos.Par, pos.Offset + 1, cf);
            for (int i = 0; i < CharPropCount; ++i) {
                const int32_t want = CharPattern.P[i];
                if (want == PropUndefined)
                    continue;
                // HighlightAny accepts each value but ColorAuto, which goes on to the plain
                // comparison below.
                if (want == HighlightAny && cf.P[i] != ColorAuto)
                    continue;
                if (cf.P[i] != want)
                    return false;
            }
        }
        return true;
    }

    // Offsets outside the text count as breaks, so a word may begin at the paragraph's first
    // character or end at its last.
    bool BreaksWord(int32_t par, int32_t offset)
    {
        const std::u16string& t = Texts.Of(par);
        if (offset < 0 || offset >= int32_t(t.size()))
            return true;
        return D.Par(par)->IsWordBoundaryChar(t[size_t(offset)], offset);
    }

    // Tests a place without taking a character. pos is a copy, so moving it to the next paragraph
    // here does not move the match.
    bool ZeroWidth(const TToken& it, TSearchPos pos)
    {
        // Going backwards nothing may start at or behind the limit. A word end is exempt, since it
        // belongs to the character before it and may lie exactly on the limit.
        if (C.Backwards && C.HasLimit && it.Kind != tkWordEnd && pos >= C.Limit)
            return false;
        switch (it.Kind) {
        // The end of a paragraph passes too, because after a match up to there the position has
        // not yet been moved to offset 0 of the next.
        case tkParStart: return pos.Offset == 0 || pos.Offset >= ParLength(pos.Par);
        case tkWordStart: {
            if (!Normalize(pos))
                return false;
            return !BreaksWord(pos.Par, pos.Offset) && (pos.Offset == 0 || BreaksWord(pos.Par, pos.Offset - 1));
        }
        default: // tkWordEnd
            // Looks at both sides: in "a cat." offset 5 passes if t is a word character and the
            // full stop is a boundary.
            return pos.Offset >= 1 && !BreaksWord(pos.Par, pos.Offset - 1) &&
                   (pos.Offset >= ParLength(pos.Par) || BreaksWord(pos.Par, pos.Offset));
        }
    }

    // Takes exactly one character, or hands over to BackRef. The position passed on may be a
    // paragraph's end; whoever takes the next character normalizes it.
    bool Leaf(const TToken& it, TSearchPos pos, TCont cont)
    {
        if (!Checkpoint())
            return false;
        if (!Normalize(pos))
            return false;
        // Optional hyphens in the text are passed over before each character, so "ab" is found
        // with one between a and b. That can reach the paragraph's end, hence the second
        // Normalize.
        if (Root.SkipOptionalHyphens) {
            const std::u16string& t = Texts.Of(pos.Par);
            while (pos.Offset < int32_t(t.size()) && t[size_t(pos.Offset)] == fcOptHyphen)
                ++pos.Offset;
            if (!Normalize(pos))
                return false;
        }
        if (C.Backwards && C.HasLimit && pos >= C.Limit)
            return false;
        const std::u16string& t = Texts.Of(pos.Par);
        const char16_t c = t[size_t(pos.Offset)];
        // No token takes a cell or row end, not even any-character or a negated set, which keeps
        // such runs inside their cell.
        if (c == fcCellEnd || c == fcRowEnd)
            return false;
        // A match never runs from ordinary text into a table.
        if (pos.Offset == 0 && pos.Par > AttemptStart.Par && !ParInTable(D, pos.Par - 1) && ParInTable(D, pos.Par))
            return false;
        // Comes before the format test because BackRef tests the format of each character itself.
        if (it.Kind == tkBackRef)
            return BackRef(it, pos, cont);
        if (!FormatsMatch(pos))
            return false;
        const bool exact = C.Exact || it.Exact;
        bool ok;
        if (it.Kind == tkChar) {
            ok = CompareSearchChar(it.Code, c, exact, &D, &pos);
        } else {
            ok = false;
            for (size_t r = it.Ranges.size(); r-- > 0 && !ok;) {
                // A range packs its low end in the lower 16 bits and its high end in the upper:
                // 0x007A0061 is a to z.
                const char16_t low = char16_t(it.Ranges[r] & 0xFFFF), high = char16_t(it.Ranges[r] >> 16);
                const bool e = C.Exact || it.RangeExact[r];
                // A low end under 32 is compared as a single code and the high end is ignored. A
                // loose range tries each of its units, so a to c also takes B. The counter is 32
                // bits wide so that a high end of 0xFFFF still ends the loop.
                if (low == high || low < 32)
                    ok = CompareSearchChar(low, c, e, &D, &pos);
                else if (e)
                    ok = c >= low && c <= high;
                else
                    for (uint32_t k = low; k <= high && !ok; ++k)
                        ok = CompareSearchChar(char16_t(k), c, false, &D, &pos);
            }
            // Negation applies to the set as a whole, after its ranges; a character must still be
            // there to be taken.
            if (it.Kind == tkNotSet)
                ok = !ok;
        }
        if (!ok)
            return false;
        const TSearchPos next{pos.Par, pos.Offset + 1};
        // Tests the place behind the character, so a path leaving the scope is dropped at once.
        if (!InSearchScope(D, next))
            return false;
        return cont(next);
    }

    // Matches again the text a group has taken in this attempt. It fails if the group does not
    // exist or has not matched yet, and takes nothing if the group matched empty text.
    bool BackRef(const TToken& it, TSearchPos pos, TCont cont)
    {
        const TToken* g = it.GroupNumber == WholeMatchGroup ? &Root
                          : size_t(it.GroupNumber) < Root.Groups.size() ? Root.Groups[size_t(it.GroupNumber)]
                                                                        : nullptr;
        if (!g || g->Count <= 0)
            return false;
        const std::u16string want = Texts.Between(g->Start, g->End);
        if (want.empty())
            return cont(pos);
        // The text alone does not carry the group's word or paragraph conditions, so a leading one
        // is tested again at the new place; a trailing word end is tested after the loop.
        if (!g->Items.empty() && g->Items.front()->Kind != tkGroup && IsZeroWidth(*g->Items.front()) &&
            !ZeroWidth(*g->Items.front(), pos))
            return false;
        if (D.StoryOfParagraph(pos.Par) != D.StoryOfParagraph(g->Start.Par))
            return false;
        TSearchPos at = pos;
        for (size_t i = 0; i < want.size(); ++i) {
            if (!Normalize(at))
                return false;
            const char16_t c = Texts.Of(at.Par)[size_t(at.Offset)];
            const char16_t w = want[i];
            // Loose comparison folds case only, unlike CompareSearchChar: an accented e does not
            // match a plain e here.
            const bool same = C.Exact ? c == w : u_foldCase(c, U_FOLD_CASE_DEFAULT) == u_foldCase(w, U_FOLD_CASE_DEFAULT);
            if (!same || !FormatsMatch(at))
                return false;
            ++at.Offset;
        }
        if (!g->Items.empty() && g->Items.back()->Kind == tkWordEnd && !ZeroWidth(*g->Items.back(), at))
            return false;
        if (!InSearchScope(D, at))
            return false;
        return cont(at);
    }

    // Groups go one level deeper, so the rules tied to depth 0 apply to the root's own items only.
    bool One(const TToken& it, TSearchPos pos, int depth, TCont cont)
    {
        if (it.Kind == tkGroup)
            return Seq(const_cast<TToken&>(it), 0, pos, depth + 1, cont);
        return Leaf(it, pos, cont);
    }

    // count repetitions are already matched. With 1 to 3 allowed on "aaaa", a greedy item tries
    // three, then two, then one; a lazy one starts with one and adds more only if the rest fails.
    bool Rep(TToken& group, size_t k, TToken& it, int32_t count, TSearchPos itemStart, TSearchPos pos, int depth,
             TCont cont)
    {
        int32_t maximum = it.Maximum;
        // A leading run of any characters takes one character at most.
        if (depth == 0 && k == 0 && it.Kind == tkChar && it.Code == fcAnyChar && it.Maximum == Unbounded &&
            !Root.FormatOnly)
            maximum = std::min(maximum, 1);
        // Range and count are written before the rest is tried, because a back reference in the
        // rest reads them. The range covers all repetitions: a group taken three times over
        // "ababab" holds all six characters.
        const auto finish = [&]() {
            it.Start = itemStart;
            it.End = pos;
            it.Count = count;
            return Seq(group, k + 1, pos, depth, cont);
        };
        const auto more = [&]() {
            const auto next = [&](TSearchPos p) {
                // Once the minimum is met, a repetition that took nothing is refused; otherwise an
                // unbounded group could recurse at one place without end.
                if (p == pos && count >= it.Minimum)
                    return false;
                return Rep(group, k, it, count + 1, itemStart, p, depth, cont);
            };
            return One(it, pos, depth, Cont(next));
        };
        if (it.Greedy) {
            if (count < maximum && more())
                return true;
            // The Abort test is needed because more() also returns false when the search was cut
            // short.
            return !Abort && count >= it.Minimum && finish();
        }
        if (count >= it.Minimum && finish())
            return true;
        return !Abort && count < maximum && more();
    }

    // Matches the group's items from k on, then calls cont: at the root the final check in
    // MatchAt, in a nested group the next step of its repetition.
    bool Seq(TToken& group, size_t k, TSearchPos pos, int depth, TCont cont)
    {
        if (Abort)
            return false;
        if (k == group.Items.size())
            return cont(pos);
        TToken& it = *group.Items[k];
        // The rest of the pattern is matched inside this call, so later root items change the
        // flag; it is put back for the choices tried after backtracking.
        const bool savedContext = InContextPart;
        if (depth == 0)
            InContextPart = Root.InContext(int(k));
        bool ok;
        // Items of no width bypass Rep, so their repeat limits play no part.
        if (IsZeroWidth(it)) {
            ok = ZeroWidth(it, pos);
            if (ok) {
                it.Start = it.End = pos;
                it.Count = 1;
                ok = Seq(group, k + 1, pos, depth, cont);
            }
        } else {
            ok = Rep(group, k, it, 0, pos, pos, depth, cont);
        }
        InContextPart = savedContext;
        return ok;
    }
};

// Where the found range of a match starts and ends (contexts left out).
void FoundRange(const TToken& root, TSearchPos& start, TSearchPos& end)
{
    // FirstBar is the index of the first found item, SecondBar the index behind the last. With
    // five items and bars 1 and 4 the range runs from the start of item 1 to the end of item 3;
    // items 0 and 4 are contexts.
    const int n = int(root.Items.size());
    if (root.FirstBar == NoBar || root.FirstBar == 0)
        start = root.Start;
    else if (root.FirstBar >= n)
        start = root.End;
    else
        start = root.Items[size_t(root.FirstBar)]->Start;
    if (root.SecondBar == NoBar)
        end = root.End;
    else if (root.SecondBar == 0)
        end = root.Start;
    else
        end = root.Items[size_t(root.SecondBar - 1)]->End;
    // Crossed bounds become an empty range, which FindFrom then refuses.
    if (end < start)
        end = start;
}

// Clears what the previous start left behind, so that a back reference cannot read a group from a
// failed attempt. BackRef refuses both starting counts, -1 and 0.
void ResetItems(TToken& t)
{
    for (TToken* i : t.Items) {
        i->Count = i->Minimum == 0 ? -1 : 0;
        i->Limit = Unbounded;
        i->Done = 0;
        if (i->Kind == tkGroup)
            ResetItems(*i);
    }
}

} // namespace

// Returns the first acceptable match in the direction of travel; even backwards, each attempt
// itself reads forwards. Next is the match's end or, without one, where the walk stopped. After a
// timeout inside an attempt that is the same start, so it is tried again in full on resuming.
TMatchResult FindFrom(TSearchContext& c, TSearchPos pos)
{
    TDoc& doc = *c.Doc;
    TToken& root = FindPattern();
    TMatchResult result;
    c.TimedOut = c.Escaped = false;
    TDocRange bounds{};
    TSearchState& s = SearchStateOf(doc);
    // The bounds only shorten the walk. A scope may have gaps, so positions are still tested one
    // by one with InSearchScope.
    if (s.ScopeKind != 0 && s.Scope && s.Scope->Count() > 0)
        s.Scope->GetBounds(bounds);
    else
        GetSearchTextRange(doc, bounds);
    const int32_t firstPar = bounds.Start.Par, lastPar = bounds.End.Par;
    TMatcher matcher(c, root);
    uint32_t lastMessages = GetTickCount();
    if (pos.Par >= 0 && pos.Par < doc.ParCount() && pos.Offset >= doc.GetParLength(pos.Par) && !c.Backwards)
        pos = {pos.Par + 1, 0};
    for (;;) {
        if (c.Backwards ? pos.Par < firstPar : pos.Par > lastPar)
            break;
        if (pos.Par >= doc.ParCount() || pos.Par < 0)
            break;
        if (c.Messages) {
            const uint32_t now = GetTickCount();
            // Messages run at most once a second, while Esc is asked about at each start.
            if (now - lastMessages >= 1000) {
                lastMessages = now;
                FindCommandServices.ProcessMessages();
            }
            if (FindCommandServices.EscPressed()) {
                c.Escaped = true;
                break;
            }
        }
        // Stepping back into an empty paragraph gives offset -1, where there is nothing to try.
        if (pos.Offset >= 0) {
            ResetItems(root);
            const bool matched = matcher.MatchAt(pos);
            if (matcher.Aborted())
                break;
            // Leaf tests only the places behind characters, so the start has to be tested here.
            if (matched && InSearchScope(doc, root.Start) && InSearchScope(doc, root.End)) {
                TSearchPos a, b;
                FoundRange(root, a, b);
                // The match may begin with hyphens it merely passed over. With two of them before
                // "ab" at offset 0, the found start moves to 2.
                if (root.SkipOptionalHyphens) {
                    while (a < b && a.Offset < doc.GetParLength(a.Par) && matcher.ParTexts().Of(a.Par)[size_t(a.Offset)] == fcOptHyphen)
                        ++a.Offset;
                    while (b.Offset > 0 && a < b && matcher.ParTexts().Of(b.Par)[size_t(b.Offset - 1)] == fcOptHyphen)
                        --b.Offset;
                    if (b.Offset == 0 && b.Par > a.Par)
                        b = {b.Par - 1, doc.GetParLength(b.Par - 1)};
                }
                // A start at a paragraph's end becomes offset 0 of the next. If that meets the end
                // of the range, nothing is left and the search goes on.
                if (a.Offset >= doc.GetParLength(a.Par) && a.Par + 1 < doc.ParCount() && a < b)
                    a = {a.Par + 1, 0};
                if (a < b) {
                    result.Found = true;
                    result.FoundStart = a;
                    result.FoundEnd = b;
                    result.Next = b;
                    // LastMatch keeps the whole match with its contexts, while the result holds
                    // only the found part.
                    SetDocPos(root.Start.Par, root.Start.Offset, s.LastMatch.Start);
                    SetDocPos(root.End.Par, root.End.Offset, s.LastMatch.End);
                    return result;
                }
            }
        }
        if (!c.Backwards) {
            if (pos.Offset + 1 >= doc.GetParLength(pos.Par)) {
                pos = {pos.Par + 1, 0};
                if (c.Progress)
                    DocServices.Progress(pos.Par - firstPar + 1);
                // Tested at each new paragraph as well, since short attempts may take long to add
                // up to 1024 steps. pos has already moved on, so the search resumes there.
                if (c.Deadline && int32_t(GetTickCount() - c.Deadline) >= 0) {
                    c.TimedOut = true;
                    break;
                }
            } else {
                ++pos.Offset;
            }
        } else if (pos.Offset <= 0) {
            --pos.Par;
            if (pos.Par < 0)
                break;
            pos.Offset = doc.GetParLength(pos.Par) - 1;
            if (c.Progress)
                DocServices.Progress(c.ProgressBase + firstPar - pos.Par);
        } else {
            --pos.Offset;
        }
    }
    result.Next = pos;
    return result;
}
