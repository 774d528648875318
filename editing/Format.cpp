/*
 * Applies character, paragraph, tab, page and table-row formatting to a document as undoable
 * records. The range-based entry points first turn their arguments into a private, normalised set
 * of ranges, then build records and hand them to ExecuteRecord. Relative steps, style resets and
 * the format brush work out absolute formats and pass them to FormatCharacters and
 * FormatParagraphs, so the rules kept there hold for them too. After the records, the caret and
 * selection that the finished action should leave are stored in the document's post actions.
 * RegisterFormatOperations binds these functions to operation codes and must run before those
 * operations are called.
 */
#include "editing/Format.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/ParQueries.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "document/TableSelection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/StylesLists.h"
#include "editing/TableShared.h"
#include "foundation/MsgIntf.h"
#include "layout/Paginate.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "platform/WinBase.h"

TFormatServices FormatServices;

namespace {

struct TFragmentReleaser {
    void operator()(TCompoundFragment* f) const { ReleaseCompoundFragment(f); }
};
using TFragmentPtr = std::unique_ptr<TCompoundFragment, TFragmentReleaser>;

// The ranges an operation works on: the fragment normalised, or the one range.
TFragmentPtr TargetRanges(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range)
{
    // A given range wins over the fragment. The fragment is cloned because the ranges are
    // normalised and sometimes replaced below, which must not reach the caller's object; often
    // that is the live selection.
    TFragmentPtr f(range ? NewCompoundFragmentFromRange(*range)
                         : fragment ? CloneCompoundFragment(*fragment) : NewCompoundFragment());
    // The document's selection without a selected character stands for the caret;
    // the collapsed range itself keeps the place where a selection was cancelled.
    if (!range && fragment == &SelectionOf(doc) && !HasSelection(doc)) {
        const TDocPos& c = CaretOf(doc);
        f->SetSingleRange(c.Par, c.Offset, c.Par, c.Offset);
    }
    f->Normalize();
    return f;
}


int32_t Defined(int32_t v)
{
    // Lets indents be added and compared as plain numbers when a paragraph has none set.
    return v == PropUndefined ? 0 : v;
}

} // namespace

// ---- paragraphs ---------------------------------------------------------------------------------

void FormatParagraphs(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                      const TParFormat& format)
{
    if (IsParFormatUndefined(format))
        return;
    TFragmentPtr ranges = TargetRanges(doc, fragment, range);
    for (int i = 0; i < ranges->Count(); ++i) {
        const TDocRange r = ranges->GetRange(i);
        // Each range gets a record of its own, collecting the changes of all its paragraphs.
        auto* rec = new TFormatParsOperation(&doc);
        // The range is cut to paragraphs that exist, so an end beyond the document does no harm to
        // the lookups below.
        const int32_t last = std::min(r.End.Par, doc.ParCount() - 1);
        for (int32_t p = std::max(r.Start.Par, 0); p <= last; ++p) {
            const TParFormat& cur = doc.Par(p)->Format;
            // A row-end mark takes the fixed table paragraph format instead of the requested one,
            // unless the document is flagged as formatting converted table text.
            const TParFormat& src = IsRowEndMark(doc, p) && !doc.Flag(dfTableToTextFormatting) ? TableParFormat
                                                                                              : format;
            rec->BeginParagraph(p);
            const bool hasF = !IsParAttrUndefined(src, ppFirstIndent);
            const bool hasL = !IsParAttrUndefined(src, ppLeftIndent);
            const int32_t curF = Defined(GetParAttr(cur, ppFirstIndent));
            const int32_t curL = Defined(GetParAttr(cur, ppLeftIndent));
            int32_t newF = curF, newL = curL;
            // With both indents given, they are taken literally, with no correction for a hanging
            // first line.
            if (hasF && hasL) {
                newF = GetParAttr(src, ppFirstIndent);
                newL = GetParAttr(src, ppLeftIndent);
            } else if (hasL) {
                // A given left indent of a hanging paragraph places its first line.
                newL = GetParAttr(src, ppLeftIndent);
                // With a first-line indent of -200 and a given left indent of 500, the left indent
                // becomes 700, so the first line starts at 500.
                if (curF < 0)
                    newL -= curF;
            } else if (hasF) {
                // The base is the outermost edge of the present text: left 700 with first line
                // -200 gives 500. A new first line of -300 then needs left 800 to keep that edge,
                // while a new first line of 100 leaves left at 500.
                const int32_t base = curL + std::min(curF, 0);
                newF = GetParAttr(src, ppFirstIndent);
                newL = newF < 0 ? base - newF : base;
            }
            // Compared with the stored value and not with curF, so an indent that is still
            // undefined is written out as a number.
            if (newF != GetParAttr(cur, ppFirstIndent))
                rec->AddChange(ppFirstIndent, newF);
            if (newL != GetParAttr(cur, ppLeftIndent))
                rec->AddChange(ppLeftIndent, newL);
            // The indents were settled together above; the other attributes are independent of
            // each other and are copied one by one. ppCollapsed is passed over even if the format
            // defines it.
            for (int a = ppLineSpacing; a < ParPropCount; ++a) {
                if (a == ppCollapsed || IsParAttrUndefined(src, a))
                    continue;
                const int32_t v = GetParAttr(src, a);
                if (v != GetParAttr(cur, a))
                    rec->AddChange(a, v);
            }
            rec->EndParagraph();
        }
        // A record without changes is freed here and never executed, so formatting that alters
        // nothing adds no record.
        if (rec->IsEmpty())
            delete rec;
        else
            ExecuteRecord(&doc, rec);
    }
    KeepSelectionAfter(doc);
}

// ---- characters ---------------------------------------------------------------------------------

namespace {

bool IsOn(const TCharFormat& f, int a)
{
    // Undefined is tested by itself, so an effect the format leaves open is not taken for switched
    // on.
    return f[a] != PropUndefined && f[a] > 0;
}

// A switched-on effect switches its rivals off; the higher slot goes first and wins.
void ExcludeRivalEffects(TCharFormat& f)
{
    auto off = [&](std::initializer_list<int> rivals) {
        // Rivals get 0, not undefined, so the record actively clears them in the text as well.
        for (int r : rivals)
            f[r] = 0;
    };
    // Going downwards settles conflicts inside one request: when two rivals are both on, the
    // higher slot is met first and zeroes the lower, which then no longer counts as on when the
    // loop reaches it.
    for (int a = CharPropCount - 1; a >= 0; --a) {
        if (!IsOn(f, a))
            continue;
        switch (a) {
        case cpStrike: off({cpDoubleStrike}); break;
        case cpDoubleStrike: off({cpStrike}); break;
        case cpSmallCaps: off({cpAllCaps}); break;
        case cpAllCaps: off({cpSmallCaps}); break;
        // Shadow and outline may stand together; each excludes only emboss and engrave.
        case cpShadow: case cpOutline: off({cpEmboss, cpEngrave}); break;
        case cpEmboss: off({cpEngrave, cpShadow, cpOutline}); break;
        case cpEngrave: off({cpEmboss, cpShadow, cpOutline}); break;
        default: break;
        }
    }
}

bool WordAtCaretOption()
{
    const TEditOptions* options = LiveOptions().Edit;
    // Until options are loaded, word formatting counts as enabled.
    return !options || (options->Flags & eoFormatWithoutSelection);
}

// The word that a collapsed caret formats, or the empty paragraph's mark.
bool CaretTarget(TDoc& doc, const TDocPos& caret, int32_t language, TDocRange& target)
{
    TWordSpan w{};
    bool found = false;
    // A format that sets a language asks the service for the word; any other request uses the
    // plain word-break lookup.
    if (language != PropUndefined)
        found = FormatServices.WordAt(doc, caret, language, w);
    else
        found = WordAtByBreaks(doc, caret, language, w);
    if (found && w.Par == caret.Par && w.Length > 0) {
        // For a word at offset 4 with length 3, the strict test accepts carets 5 and 6. The loose
        // test also accepts the edges 4 and 7, but needs both the document flag and a language
        // being set.
        const bool inside = caret.Offset > w.Offset && caret.Offset < w.Offset + w.Length;
        const bool loose = doc.Flag(dfFormatWordAtCaret) && language != PropUndefined &&
                           caret.Offset >= w.Offset && caret.Offset <= w.Offset + w.Length;
        if (inside || loose) {
            DocRangeFromWordSpan(w, target);
            return true;
        }
    }
    // Such a paragraph holds at most its mark, so the mark itself is formatted. A length of 0
    // still yields an empty range, which is why the caller tests for emptiness again.
    if (caret.Par < doc.ParCount() && doc.GetParLength(caret.Par) <= 1) {
        SetDocRangeInPar(caret.Par, 0, doc.GetParLength(caret.Par), target);
        return true;
    }
    return false;
}

} // namespace

void FormatCharacters(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, uint32_t flags,
                      const TCharFormat& format)
{
    // Worked on as a copy, since rivals and undefined attributes are filled in below and the
    // caller's format must stay as it was.
    TCharFormat f = format;
    // This value stands for no particular highlight, so it is not applied; a format holding
    // nothing else ends at the next test.
    if (f[cpHighlight] == HighlightAny)
        f[cpHighlight] = PropUndefined;
    if (IsCharFormatUndefined(f))
        return;
    ExcludeRivalEffects(f);
    TFragmentPtr ranges = TargetRanges(doc, fragment, range);
    // Only a lone empty range counts as a caret. Empty ranges among several are skipped in the
    // loop below.
    if (ranges->Count() == 1 && IsDocRangeEmpty(ranges->GetRange(0)) &&
        (WordAtCaretOption() || doc.Flag(dfFormatWordAtCaret))) {
        TDocRange target{};
        if (CaretTarget(doc, ranges->GetRange(0).Start, f[cpLanguage], target))
            ranges->SetSingleRange(target.Start.Par, target.Start.Offset, target.End.Par, target.End.Offset);
    }
    // Tested again because the step above may have widened the caret to a word or a paragraph
    // mark, which is then formatted as ordinary text.
    if (ranges->Count() == 1 && IsDocRangeEmpty(ranges->GetRange(0))) {
        // Only the caret format changes; the typing format follows it.
        OverrideCharProps(doc.FormatAtCaret, f);
        OverrideCharProps(doc.CurCharFormat, f);
        // Marks the caret format as pending. While the flag is set, a later call that formats text
        // merges the pending attributes in, and CaretAndBarsFollowUp refreshes the caret and bars.
        if (doc.Flag(dfCaretMayShow))
            doc.SetFlag(dfTypingFormatFollows, true);
        FormatServices.ResetRevealRange(doc);
        return;
    }
    // Only attributes the request leaves undefined are taken from the caret format, so the request
    // itself wins.
    if (doc.Flag(dfTypingFormatFollows))
        FillUndefinedCharProps(f, doc.FormatAtCaret);
    for (int i = 0; i < ranges->Count(); ++i) {
        const TDocRange& r = ranges->GetRange(i);
        if (IsDocRangeEmpty(r))
            continue;
        ExecuteRecord(&doc, new TFormatFontOperation(&doc, r.Start, r.End, f));
    }
    // The lowest flag bit resets the selection to be restored after the action; without it the
    // current selection ranges are carried over.
    if (flags & 1)
        ResetPostActionSelection(doc);
    else
        GetPostActions(&doc)->Selection->AssignRanges(SelectionRanges(doc));
    SetPostActionCaret(doc, CaretOf(doc));
}

// ---- relative changes -----------------------------------------------------------------------------

const std::vector<int32_t>& StandardFontSizes()
{
    // The option is never empty once loaded; until then the built-in list holds.
    static const std::vector<int32_t> builtIn{16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};
    const TGeneralOptions* general = LiveOptions().General;
    return general && !general->FontSizes.empty() ? general->FontSizes : builtIn;
}

int32_t NextStandardFontSize(int32_t size, bool up)
{
    // The searches take the first match in list order, so the list has to be ascending for the
    // result to be the nearest size. From 23 the built-in list gives 24 upwards and 22 downwards.
    const std::vector<int32_t>& sizes = StandardFontSizes();
    if (up) {
        for (int32_t s : sizes)
            if (s > size)
                return s;
    } else {
        for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
            if (*it < size)
                return *it;
    }
    // Past either end of the list the size stays: 144 upwards remains 144 with the built-in list.
    return size;
}

namespace {

int32_t StepAttribute(int attribute, int32_t old, int32_t delta)
{
    int64_t v;
    switch (attribute) {
    case cpSize:
        // For sizes, delta carries three kinds of request. Exactly -2000 or 2000 moves to the
        // neighbouring standard size, values between them are added, and values beyond them are a
        // percentage offset by 2000. So 2110 means 110 percent and turns 24 into 26, the fraction
        // being cut off.
        if (delta == -2000)
            v = NextStandardFontSize(old, false);
        else if (delta == 2000)
            v = NextStandardFontSize(old, true);
        else if (delta >= -1999 && delta <= 1999)
            v = int64_t(old) + delta;
        else
            v = int64_t(old) * (int64_t(delta) - 2000) / 100;
        // ShrinkPageCount relies on the lower bound 2 as the sign that nothing can get smaller.
        return int32_t(std::clamp<int64_t>(v, 2, 2000));
    // The old spacing is evened before the step: 3 becomes 4 and -3 becomes -4, so a delta of 2
    // leads to 6 and -2.
    case cpSpacing: {
        // The even number nearest to the old value, halves away from zero.
        const int64_t even = old >= 0 ? (int64_t(old) + 1) / 2 * 2 : -((-int64_t(old) + 1) / 2 * 2);
        return int32_t(std::clamp<int64_t>(even + delta, -20000, 20000));
    }
    case cpVertOffset:
        return int32_t(std::clamp<int64_t>(int64_t(old) + delta, -1000, 1000));
    default:
        // The sum is formed in 64 bits, so it is limited instead of overflowing.
        return int32_t(std::clamp<int64_t>(int64_t(old) + delta, INT32_MIN + 1, INT32_MAX));
    }
}

void FormatOneAttribute(TDoc& doc, const TDocRange& r, int attribute, int32_t value)
{
    // The remaining attributes stay undefined and so untouched, unless FormatCharacters fills them
    // from a pending caret format.
    TCharFormat f;
    SetCharFormatUndefined(f);
    f[attribute] = value;
    FormatCharacters(doc, nullptr, &r, 0, f);
}

} // namespace

void ChangeCharAttrRelative(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, int32_t delta,
                            int attribute)
{
    // The attribute indexes the format arrays below, so a value outside them must stop here.
    if (attribute < 0 || attribute >= CharPropCount)
        return;
    TFragmentPtr ranges = TargetRanges(doc, fragment, range);
    if (ranges->Count() == 1 && IsDocRangeEmpty(ranges->GetRange(0))) {
        // At a caret the step starts from the caret format, with the default standing in for an
        // undefined value. FormatCharacters may still widen the caret to its word, and then the
        // whole word gets this one computed value.
        int32_t old = doc.FormatAtCaret[attribute];
        if (old == PropUndefined)
            old = DefaultCharFormat[attribute];
        TCharFormat f;
        SetCharFormatUndefined(f);
        f[attribute] = StepAttribute(attribute, old, delta);
        FormatCharacters(doc, ranges.get(), nullptr, 0, f);
        return;
    }
    for (int i = 0; i < ranges->Count(); ++i) {
        const TDocRange r = ranges->GetRange(i);
        if (IsDocRangeEmpty(r))
            continue;
        TCharFormat common;
        GetCommonCharFormat(doc, nullptr, r, common);
        // A defined common value means that the whole range agrees, so one absolute change is
        // enough. A step that the limits cancel, such as shrinking size 2, makes no record.
        if (common[attribute] != PropUndefined) {
            const int32_t v = StepAttribute(attribute, common[attribute], delta);
            if (v != common[attribute])
                FormatOneAttribute(doc, r, attribute, v);
            continue;
        }
        // Mixed: every run of one value steps by itself.
        for (const auto [p, from, to] : ParPartsOf(doc, r)) {
            const TPar& par = *doc.Par(p);
            if (from >= to)
                continue;
            // The runs are collected before any of them is changed, because each change executes a
            // record on the paragraph whose items are being read.
            std::vector<std::pair<int32_t, int32_t>> runs; // (start offset, value)
            // The scan begins at the paragraph's start even when the range does not, since a code
            // before the range decides the value at its first character.
            int32_t value = DefaultCharFormat[attribute];
            int32_t k = 0;
            for (const TContentItem& it : par.Items()) {
                if (k >= to)
                    break;
                if (it.IsCode() && it.Code() == attribute) {
                    value = it.Arg();
                } else if (it.IsChar()) {
                    // A run opens at the first character in the range and wherever the value
                    // differs from the previous run; codes that repeat the same value do not split
                    // it.
                    if (k >= from && (runs.empty() || runs.back().second != value))
                        runs.emplace_back(k, value);
                    // Offsets count characters only; codes take up no position.
                    ++k;
                }
            }
            for (size_t j = 0; j < runs.size(); ++j) {
                // A run ends where the next begins, the last at the end of the part. For part 2 to
                // 8 with runs (2, 20) and (5, 24), a size delta of 2 sets 22 on 2 to 5 and 26 on 5
                // to 8.
                const int32_t end = j + 1 < runs.size() ? runs[j + 1].first : to;
                const int32_t v = StepAttribute(attribute, runs[j].second, delta);
                if (v == runs[j].second)
                    continue;
                TDocRange piece{};
                SetDocRangeInPar(p, runs[j].first, end, piece);
                FormatOneAttribute(doc, piece, attribute, v);
            }
        }
    }
}

// ---- style formats ------------------------------------------------------------------------------------

namespace {

void StyleFormats(TDoc& doc, int32_t par, TCharFormat& cf, TParFormat& pf)
{
    // The text keeps its language; a paragraph without a style gets the defaults.
    if (TStyle* style = GetParStyle(doc, *doc.Par(par))) {
        ResolveStyleFormats(*style, &cf, &pf, rsListIndents);
    } else {
        const TStyle none(nullptr);
        ResolveStyleFormats(none, &cf, &pf, rsListIndents);
    }
}

void ResetPiece(TDoc& doc, const TDocRange& piece, bool characters)
{
    TCharFormat cf;
    TParFormat pf;
    // The style of the first paragraph is applied to the whole piece, so callers must pass pieces
    // whose paragraphs share one style.
    StyleFormats(doc, piece.Start.Par, cf, pf);
    if (characters)
        FormatCharacters(doc, nullptr, &piece, 0, cf);
    else
        FormatParagraphs(doc, nullptr, &piece, pf);
}

} // namespace

void ResetToStyleFormat(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, bool characters)
{
    TFragmentPtr ranges = range || fragment ? TargetRanges(doc, fragment, range) : TFragmentPtr(NewCompoundFragment());
    // With neither argument the caret is the target, even while text is selected.
    if (!range && !fragment) {
        const TDocPos c = CaretOf(doc);
        ranges->SetSingleRange(c.Par, c.Offset, c.Par, c.Offset);
    }
    for (int i = 0; i < ranges->Count(); ++i) {
        const TDocRange r = ranges->GetRange(i);
        // One paragraph has one style, so no splitting is needed. An empty range goes on as it is
        // and is treated as a caret by FormatCharacters.
        if (r.Start.Par == r.End.Par || IsDocRangeEmpty(r)) {
            ResetPiece(doc, r, characters);
            continue;
        }
        // A longer range is split into the rest of its first paragraph, groups of whole
        // paragraphs, and the beginning of its last. From paragraph 2 to 6, with 3 and 4 sharing a
        // style and 5 having another, the pieces are 2, 3 to 4, 5 and 6.
        TDocRange piece{};
        SetDocRange(r.Start.Par, r.Start.Offset, r.Start.Par, doc.GetParLength(r.Start.Par), piece);
        ResetPiece(doc, piece, characters);
        int32_t p = r.Start.Par + 1;
        while (p < r.End.Par) {
            const TStyle* style = GetParStyle(doc, *doc.Par(p));
            int32_t q = p;
            // Neighbours with the same style are joined, which saves a record per paragraph;
            // paragraphs without a style group together too.
            while (q + 1 < r.End.Par && GetParStyle(doc, *doc.Par(q + 1)) == style)
                ++q;
            SetDocRange(p, 0, q, doc.GetParLength(q), piece);
            ResetPiece(doc, piece, characters);
            p = q + 1;
        }
        SetDocRange(r.End.Par, 0, r.End.Par, r.End.Offset, piece);
        // A range ending at offset 0 leaves an empty last piece. Resetting characters on it would
        // be taken as formatting a caret, so it is skipped; for a paragraph reset it still names
        // the last paragraph.
        if (!IsDocRangeEmpty(piece) || !characters)
            ResetPiece(doc, piece, characters);
    }
}

// ---- tabs ---------------------------------------------------------------------------------------------------

void FormatTabs(TDoc& doc, const TTabRequest& request)
{
    TFragmentPtr target(CloneCompoundFragment(SelectionRanges(doc)));
    // An empty selection is replaced by the caret's own position, so the tabs go to the paragraph
    // the caret is in.
    if (target->Count() == 1 && IsDocRangeEmpty(target->GetRange(0))) {
        const TDocPos c = CaretOf(doc);
        target->SetSingleRange(c.Par, c.Offset, c.Par, c.Offset);
    }
    ExecuteRecord(&doc, new TFormatTabsOperation(&doc, request.DefaultTab, int16_t(request.TabTable), *target));
    KeepSelectionAfter(doc);
}

// ---- page settings ------------------------------------------------------------------------------------------

namespace {

bool Given(int32_t v)
{
    return v != PropUndefined;
}

bool GivenByte(uint8_t v)
{
    // The byte fields of a page setup mark "not given" with 0x80, as PropUndefined does for the
    // wider ones.
    return v != 0x80;
}

// One dimension: size and the two margins beside it.
void TakeDimension(int32_t size, int32_t lo, int32_t hi, int32_t& curSize, int32_t& curLo, int32_t& curHi)
{
    // A complete triple is taken as it stands; only partial requests are fitted to the values
    // already there.
    if (Given(size) && Given(lo) && Given(hi)) {
        curSize = size;
        curLo = lo;
        curHi = hi;
        return;
    }
    // The size comes first, because the margins are then measured against the new size.
    if (Given(size))
        curSize = size;
    // At least 180 must remain between the margins. With size 12000 and the other margin 1000, a
    // request of 11500 is cut to 10820; if nothing is left the margin becomes 0.
    if (Given(lo))
        curLo = std::max(0, std::min(lo, curSize - curHi - 180));
    if (Given(hi))
        curHi = std::max(0, std::min(hi, curSize - curLo - 180));
}

} // namespace

void ChangePageSettings(TDoc& doc, const TPageSetup& q, const TDocRange& range)
{
    std::unique_ptr<TList> sections(SectionsOfRange(doc, range));
    if (!sections || sections->Count() == 0)
        return;
    std::vector<TPageSetup> setups;
    for (int i = 0; i < sections->Count(); ++i) {
        // Each section starts from its own setup, so values that are not given keep their
        // differences between sections.
        TPageSetup p = sections->Obj<TSection>(i)->PageSetup;
        TakeDimension(q.Width, q.LeftMargin, q.RightMargin, p.Width, p.LeftMargin, p.RightMargin);
        TakeDimension(q.Height, q.TopMargin, q.BottomMargin, p.Height, p.TopMargin, p.BottomMargin);
        // Header and footer distances are capped at 40 percent of the height just settled: 6336
        // for a height of 15840.
        const int32_t most = MulDiv(p.Height, 40, 100);
        if (Given(q.HeaderDistance))
            p.HeaderDistance = std::min(q.HeaderDistance, most);
        if (Given(q.FooterDistance))
            p.FooterDistance = std::min(q.FooterDistance, most);
        for (auto m : {&TPageSetup::MirrorMargins, &TPageSetup::OddEvenPages, &TPageSetup::DifferentFirstPage,
                       &TPageSetup::SuppressEndnotes, &TPageSetup::LineNumberRestart})
            if (GivenByte(q.*m))
                p.*m = q.*m;
        for (auto m : {&TPageSetup::LineNumberCountBy, &TPageSetup::LineNumberDistance, &TPageSetup::LineNumberStart})
            if (Given(q.*m))
                p.*m = q.*m;
        if (GivenByte(q.Landscape)) {
            p.Landscape = q.Landscape;
            // If width and height are both given, they already say how the page lies. Otherwise
            // the sides are swapped when they contradict the orientation: landscape turns 12240 by
            // 15840 into 15840 by 12240.
            if (!Given(q.Width) || !Given(q.Height)) {
                if ((p.Landscape == 0 && p.Height < p.Width) || (p.Landscape != 0 && p.Width < p.Height))
                    std::swap(p.Width, p.Height);
                ClampPageSetup(p);
            }
        }
        // Derived last, after the sides and margins have stopped changing.
        p.TextWidth = p.Width - p.LeftMargin - p.RightMargin;
        setups.push_back(p);
    }
    // The record takes over the section list; the setups stand in the same order, one per section.
    ExecuteRecord(&doc, new TChangePageParamsOperation(&doc, sections.release(), setups.data()));
    SetPostActionCaret(doc, CaretOf(doc));
}

// ---- format brush ----------------------------------------------------------------------------------------------

TFormatBrush& FormatBrush()
{
    // One brush is shared by all documents. Its formats start undefined, so the text formatting of
    // a brush that was never filled changes nothing.
    static TFormatBrush brush = [] {
        TFormatBrush b;
        SetCharFormatUndefined(b.CharFormat);
        SetParFormatUndefined(b.ParFormat);
        return b;
    }();
    return brush;
}

namespace {

void ApplyBrushToRows(TDoc& doc, const TFormatBrush& brush)
{
    if (brush.Rows.empty() || !IsSelectionInOneTable(doc))
        return;
    // A brush of another kind addresses cells, and the caret at a row end stands in none.
    if (brush.TableKind != tskRows && brush.TableKind != tskTable && IsAtRowEnd(doc))
        return;
    std::unique_ptr<TList> cells(GetSelectedCellStarts(doc));
    if (!cells || cells->Count() == 0)
        return;
    // The selected cells row by row, in order.
    std::vector<std::pair<TTableRow*, std::vector<int>>> rows;
    int32_t tablePar = cells->Int(0);
    for (int i = 0; i < cells->Count(); ++i) {
        const int32_t par = cells->Int(i);
        TTableRow* row = GetRowData(doc, par);
        if (!row)
            continue;
        // Compared with the last row only, so grouping depends on the cells arriving row by row.
        if (rows.empty() || rows.back().first != row)
            rows.push_back({row, {}});
        rows.back().second.push_back(GetCellIndex(doc, par));
    }
    if (rows.empty())
        return;
    TFormatRowsRequest request;
    request.Rows = new TList;
    request.RowData = new TableRowData[rows.size()];
    request.TablePar = tablePar;
    for (size_t i = 0; i < rows.size(); ++i) {
        // When more rows are selected than the brush holds, its last row repeats: two brush rows
        // on four selected rows are used as 0, 1, 1, 1.
        const TableRowData& from = *brush.Rows[std::min(i, brush.Rows.size() - 1)];
        TableRowData& d = request.RowData[i];
        // The row's own data is the starting point, so whatever the brush does not copy stays the
        // same.
        d = rows[i].first->Data();
        // Row-level properties are taken over only if the brush holds whole rows or a table.
        if (brush.TableKind == tskRows || brush.TableKind == tskTable) {
            d.Alignment = from.Alignment;
            d.Left = from.Left;
            d.PaddingLeft = from.PaddingLeft;
            d.PaddingTop = from.PaddingTop;
            d.PaddingRight = from.PaddingRight;
            d.PaddingBottom = from.PaddingBottom;
            d.KeepTogether = from.KeepTogether;
            d.HeaderRow = from.HeaderRow;
        }
        const int fromCells = std::clamp(from.CellCount, 1, MaxTableCells);
        const std::vector<int>& selected = rows[i].second;
        for (size_t j = 0; j < selected.size(); ++j) {
            const int target = selected[j];
            if (target < 0 || target >= MaxTableCells)
                continue;
            // Cells are matched by their order within the selection, not by column: selected
            // columns 2 and 3 take brush cells 0 and 1. Beyond the brush's last cell, that cell
            // repeats.
            const TTableCell& src = from.Cells[std::min(int(j), fromCells - 1)];
            // A cell swallowed by a merge passes nothing on, and the target cell keeps its look.
            if (src.Merged && !src.MergeStart)
                continue;
            TTableCell& dst = d.Cells[target];
            tableops::CopyCellLook(src, dst);
            dst.PatternColor = src.PatternColor;
            dst.ShadingPercent = src.ShadingPercent;
        }
        // Added even if no cell changed, because Rows and RowData must correspond index by index.
        request.Rows->Add(rows[i].first);
    }
    FormatRows(doc, request);
}

} // namespace

void ApplyFormatBrush(TDoc& doc)
{
    const TFormatBrush& brush = FormatBrush();
    TFragmentPtr target(GetSelectionOrCaretPar(doc));
    if (!brush.StyleName.empty()) {
        const auto* styles = doc.StyleList;
        if (!styles)
            return;
        int index = -1;
        // The search does not stop at a match, so the last style with this name wins.
        for (int i = 0; i < styles->Count(); ++i)
            if (styles->Style(i)->DisplayName == brush.StyleName)
                index = i;
        // Without the named style nothing is applied, not even the table rows.
        if (index < 0)
            return;
        for (int i = 0; i < target->Count(); ++i) {
            const TDocRange range = target->GetRange(i);
            ApplyStyle(doc, nullptr, &range, nullptr, nullptr, true, index);
        }
    } else {
        // Characters go by the real selection, so a bare caret gets the caret rules of
        // FormatCharacters; paragraph formatting uses the target, which falls back to the caret's
        // paragraph.
        FormatCharacters(doc, &SelectionRanges(doc), nullptr, 0, brush.CharFormat);
        if (!IsParFormatUndefined(brush.ParFormat))
            FormatParagraphs(doc, target.get(), nullptr, brush.ParFormat);
    }
    ApplyBrushToRows(doc, brush);
}

int32_t PaginateAndCount(TDoc& doc)
{
    PaginateAll(doc);
    return PageCount(doc);
}

int32_t PaginateWhole(TDoc& doc)
{
    // The result is used by ShrinkPageCount as the document's page count.
    return FormatServices.PaginateAll(doc);
}

bool WordAtByBreaks(TDoc& doc, const TDocPos& pos, int32_t, TWordSpan& word)
{
    const TDocPiece piece = GetWordAt(doc, pos);
    word = {piece.Par, piece.Offset, piece.Length};
    return piece.Length > 0;
}

// ---- shrinking the page count ----------------------------------------------------------------------------------

namespace {

// Undoes and frees the records the running step holds.
void UndoOpenStep(TDoc& doc)
{
    TOperation* op = OpenOperation(&doc);
    if (!op)
        return;
    // Backwards, because a later record was made on the state its predecessors left; this also
    // keeps the remaining indexes valid while entries are deleted.
    for (int i = op->Count() - 1; i >= 0; --i) {
        op->Record(i)->Undo();
        delete op->Record(i);
        op->Delete(i);
    }
}

} // namespace

bool ShrinkPageCount(TDoc& doc)
{
    int32_t pages = PaginateWhole(doc);
    // Three flags are pushed in these two calls, matched by PopFlags(3) below; leaving the loop by
    // break keeps them balanced.
    doc.PushFlagsOn(dfNoSelectionRepaint, dfControlsArranged);
    doc.PushFlagOff(dfCaretMayShow);
    TFragmentPtr saved(CloneCompoundFragment(SelectionRanges(doc)));
    const TDocPos caret = CaretOf(doc);
    bool shrunk = false;
    TDocRange main{};
    // Formatting does not move text, so the range found once serves all rounds.
    GetMainTextRange(doc, main);
    for (;;) {
        TCharFormat common;
        GetCommonCharFormat(doc, nullptr, main, common);
        // Size 2 is the floor of StepAttribute, so once the whole text has it no further round can
        // help. All steps are undone, and the layout is computed again to fit the restored sizes.
        // Mixed sizes give an undefined common value, and the loop goes on.
        if (common[cpSize] == 2) {
            UndoOpenStep(doc);
            PaginateWhole(doc);
            break;
        }
        // Each run shrinks by 1 from its own size, so proportions are kept roughly until runs
        // reach the floor.
        ChangeCharAttrRelative(doc, nullptr, &main, -1, cpSize);
        const int32_t now = PaginateWhole(doc);
        if (now != pages) {
            shrunk = true;
            break;
        }
        pages = now;
    }
    // The formatting rounds overwrote the stored post-action selection and caret, so both the live
    // values and the post actions are set back to those saved at the start.
    SelectionRanges(doc).AssignRanges(*saved);
    CaretOf(doc) = caret;
    doc.PopFlags(3);
    GetPostActions(&doc)->Selection->AssignRanges(*saved);
    SetPostActionCaret(doc, caret);
    return shrunk;
}

// ---- registration ------------------------------------------------------------------------------

namespace {

void CaretAndBarsFollowUp(TDoc* doc, TOperationCall&)
{
    // Formatting that touched only text, with no pending caret format, needs no refresh here.
    if (doc->Flag(dfTypingFormatFollows))
        FormatServices.CaretAndBars(*doc);
}

} // namespace

void RegisterFormatOperations()
{
    // Gives the table-row code its way to format paragraphs through a function slot.
    FormatRowsServices.FormatParagraphs = [](TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range,
                              const TParFormat& format) { FormatParagraphs(doc, fragment, range, format); };
    RegisterOperation(opChangePageSettings, {[](TDoc* doc, TOperationCall& call) {
                              const auto& a = call.Args<TOpChangePageSettings>();
                              if (!a.Setup)
                                  return;
                              TDocRange r{};
                              if (a.Range)
                                  r = *a.Range;
                              else
                                  SelectionRanges(*doc).GetBounds(r);
                              ChangePageSettings(*doc, *a.Setup, r);
                          },
                          nullptr, nullptr});
    RegisterOperation(opFormatParagraphs, {[](TDoc* doc, TOperationCall& call) {
                              const auto& a = call.Args<TOpFormatParagraphs>();
                              if (a.Format)
                                  FormatParagraphs(*doc, a.Fragment, a.Range, *a.Format);
                          },
                          nullptr, nullptr});
    RegisterOperation(opFormatCharacters, {[](TDoc* doc, TOperationCall& call) {
                              const auto& a = call.Args<TOpFormatCharacters>();
                              if (a.Format)
                                  FormatCharacters(*doc, a.Fragment, a.Range, a.Flags, *a.Format);
                          },
                          nullptr, CaretAndBarsFollowUp});
    // The step works on the selection; the call carries only the amount and the attribute.
    RegisterOperation(opStepCharAttribute, {[](TDoc* doc, TOperationCall& call) {
                              const auto& a = call.Args<TOpStepCharAttribute>();
                              ChangeCharAttrRelative(*doc, &SelectionRanges(*doc), nullptr, a.Amount, a.Attribute);
                          },
                          nullptr, CaretAndBarsFollowUp});
    RegisterOperation(opApplyFormatBrush, {[](TDoc* doc, TOperationCall&) { ApplyFormatBrush(*doc); }, nullptr, nullptr});
    // The outcome is kept in call.Result, where the follow-up callback reads it and reports a
    // failure to the user.
    RegisterOperation(opShrinkPageCount, {[](TDoc* doc, TOperationCall& call) { call.Result = ShrinkPageCount(*doc); }, nullptr,
                          [](TDoc* doc, TOperationCall& call) {
                              if (call.Result)
                                  return;
                              FormatServices.ShrinkFailed(*doc);
                              ShowInformation("Cannot shrink page count.");
                          }});
    RegisterOperation(opFormatTabs, {[](TDoc* doc, TOperationCall& call) {
                              // A call without a request does nothing.
                              if (const TTabRequest* request = call.Args<TOpFormatTabs>().Request)
                                  FormatTabs(*doc, *request);
                          },
                          nullptr, nullptr});
    RegisterOperation(opResetToStyleFormat, {[](TDoc* doc, TOperationCall& call) {
                              const auto& a = call.Args<TOpResetToStyleFormat>();
                              ResetToStyleFormat(*doc, a.Fragment, a.Range, a.Characters != 0);
                          },
                          nullptr, CaretAndBarsFollowUp});
}
