/*
 * Changes the case or keyboard layout of document text by building a converted content stream for
 * each target range and replacing the range with it. RunChangeCase packs its arguments into an
 * operation, whose handler calls ChangeCase. That method picks ranges with TargetRanges, trims
 * them, and has AppendConverted weave the converted characters into the original inline codes.
 * Characters are swapped one for one, so positions saved before the change can be reused for the
 * caret, the selection and the language formatting.
 */
#include "editing/CaseChange.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/KeyboardLayouts.h"
#include "foundation/Layouts.h"
#include "editing/OpsCommon.h"
#include "foundation/CharClasses.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"

namespace {

// The ICU call maps one character to one character, so "ß" stays as it is and does not grow to
// "SS". The code below relies on the text keeping its length.
char16_t Upper(char16_t c) { return char16_t(u_toupper(c)); }
char16_t Lower(char16_t c) { return char16_t(u_tolower(c)); }
// Digits and other caseless characters do not count, so a word made only of digits has no lower
// case.
bool IsLowerLetter(char16_t c) { return Upper(c) != c; }
bool IsAlnumIcu(char16_t c) { return u_isalnum(c); }

bool CaseAtCaretOption()
{
    const TEditOptions* e = LiveOptions().Edit;
    // Missing options count as the option being on.
    return !e || (e->Flags & eoFormatWithoutSelection);
}

// Words of a sentence: runs of characters that do not end a word. Heading
// case also splits at apostrophes where the paragraph's language elides.
std::vector<std::pair<int32_t, int32_t>> WordsIn(const TPar& par, const std::u16string& t, int32_t s, int32_t e,
                                                 bool apostrophesByLanguage)
{
    // The index goes to the paragraph along with the character, so t must line up with the
    // paragraph's own character offsets.
    const auto ends = [&](int32_t i) {
        return apostrophesByLanguage ? par.IsWordBoundaryChar(t[size_t(i)], i) : IsWordSeparator(t[size_t(i)]);
    };
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = s; i < e;) {
        if (ends(i)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < e && !ends(j))
            ++j;
        out.emplace_back(i, j);
        i = j;
    }
    return out;
}

bool HasLower(const std::u16string& t, int32_t s, int32_t e)
{
    for (int32_t i = s; i < e; ++i)
        if (IsLowerLetter(t[size_t(i)]))
            return true;
    return false;
}

// Sentence or heading case over one sentence [s, e) of the text (orig is the text before).
void ConvertSentence(const TPar& par, const std::u16string& orig, std::u16string& t, int32_t s, int32_t e,
                     uint8_t mode)
{
    // Tells whether capitals carry meaning. In a mixed sentence a word without lower case, such as
    // "NATO", is kept; in an all-capitals sentence it is converted like the rest. The tests read
    // orig, so writes to t do not influence them.
    const bool sentenceHasLower = HasLower(orig, s, e);
    const auto words = WordsIn(par, orig, s, e, mode == ccHeading);
    if (mode == ccSentence) {
        int32_t first = s;
        while (first < e && IsWordSeparator(orig[size_t(first)]))
            ++first;
        int32_t alnum = first;
        while (alnum < e && !IsAlnumIcu(orig[size_t(alnum)]))
            ++alnum;
        // Everything is lowered first, then first letters and all-capitals words are put back.
        // "the NATO tREATY" becomes "The NATO treaty", while "THE NATO TREATY" becomes "The nato
        // treaty".
        for (int32_t i = s; i < e; ++i)
            t[size_t(i)] = Lower(orig[size_t(i)]);
        if (sentenceHasLower)
            for (const auto& [a, b] : words) {
                t[size_t(a)] = orig[size_t(a)];
                if (!HasLower(orig, a, b))
                    for (int32_t i = a; i < b; ++i)
                        t[size_t(i)] = orig[size_t(i)];
            }
        // Has to come last, because the loop above may restore a lowercase first letter.
        if (alnum < e)
            t[size_t(alnum)] = Upper(orig[size_t(alnum)]);
        return;
    }
    for (const auto& [a, b] : words) {
        if (sentenceHasLower && !HasLower(orig, a, b))
            continue;
        bool firstDone = false;
        for (int32_t i = a; i < b; ++i) {
            const char16_t c = orig[size_t(i)];
            // The capital goes to the first letter or digit, so a word that begins with a
            // quotation mark still gets one. A digit uses it up: "2nd" stays "2nd".
            if (!firstDone && IsAlnumIcu(c)) {
                t[size_t(i)] = Upper(c);
                firstDone = true;
            } else {
                t[size_t(i)] = Lower(c);
            }
        }
    }
}

// A conversion: its mode and, for a layout conversion, the two layouts.
struct TConversion {
    uint8_t Mode = 0;
    HKL LayoutFrom = 0, LayoutTo = 0;
};

// The characters of [from, to) of paragraph par converted.
std::u16string ConvertedText(TDoc& doc, int32_t par, int32_t from, int32_t to, const TConversion& conversion)
{
    // The result is the text of the whole paragraph with only [from, to) changed, so callers index
    // it by paragraph offset.
    const std::u16string orig = editops::ParText(doc, par, true);
    std::u16string t = orig;
    const uint8_t mode = conversion.Mode;
    switch (mode) {
    case ccLayout:
        for (int32_t i = from; i < to; ++i)
            t[size_t(i)] = TLayoutManager::ConvertChar(orig[size_t(i)], conversion.LayoutFrom, conversion.LayoutTo);
        break;
    case ccUpper:
        for (int32_t i = from; i < to; ++i)
            t[size_t(i)] = Upper(orig[size_t(i)]);
        break;
    case ccLower:
        for (int32_t i = from; i < to; ++i)
            t[size_t(i)] = Lower(orig[size_t(i)]);
        break;
    case ccInvert:
        for (int32_t i = from; i < to; ++i) {
            const char16_t c = orig[size_t(i)];
            t[size_t(i)] = Lower(c) == c ? Upper(c) : Lower(c);
        }
        break;
    default:
        for (int32_t i = from; i < to;) {
            TDocRange sentence{};
            GetSentenceRange(doc, TDocPos{par, i, 0, 0}, sentence);
            // The sentence is clipped to this paragraph and to the range. A range that starts in
            // mid-sentence is treated as a start of its own: "world" selected in "hello world"
            // becomes "World" in sentence case.
            int32_t s = sentence.Start.Par == par ? sentence.Start.Offset : 0;
            int32_t e = sentence.End.Par == par ? sentence.End.Offset : int32_t(orig.size());
            s = std::max(s, from);
            e = std::min(e, to);
            // Guarantees progress when the sentence found ends at or before i.
            if (e <= i)
                e = i + 1;
            if (mode == ccSentence || mode == ccHeading)
                ConvertSentence(*doc.Par(par), orig, t, s, e, mode);
            i = e;
        }
        break;
    }
    return t;
}

// Appends the content of par from character from up to to (and the marker
// codes right after it) with the converted characters.
void AppendConverted(TDoc& doc, int32_t par, int32_t from, int32_t to, const TConversion& conversion, TMemory& out)
{
    TPar& p = *doc.Par(par);
    // Must precede the byte offset and the data pointer taken below, as it may change the content.
    p.Normalize();
    const std::u16string text = ConvertedText(doc, par, from, to, conversion);
    TCharFormat start;
    const int32_t startByte = ByteOfChar(p, from);
    FormatAtByte(p, startByte, start);
    // The codes that set the current format can lie before from and are not copied, so the stream
    // states that format itself.
    AppendFormatChanges(out, start, nullptr);
    const uint8_t* d = p.Content.Data();
    const int32_t n = p.Content.Length();
    int32_t ch = from;
    for (int32_t o = startByte; o < n;) {
        const int32_t size = TPar::ItemSize(d, n, o);
        if (!size)
            break;
        const bool code = size == InlineCodeSize && TPar::IsCodeAt(d + o);
        if (ch >= to && !(code && TPar::IsMarkerCode(TPar::CodeOf(d + o))))
            break;
        if (!code) {
            const char16_t c = text[size_t(ch)];
            out.AddWord(c);
            ++ch;
        } else {
            out.AddData(d + o, size);
            // A code that stands for a character advances ch too; otherwise later letters would be
            // read from the wrong place in text.
            if (TPar::IsCharCode(TPar::CodeOf(d + o)))
                ++ch;
        }
        o += size;
    }
}

// An explicit range wins, then the non-empty selected ranges, then the sentence or word at the
// caret. With the option off or no word found, the returned range is empty and ChangeCase replaces
// nothing.
std::vector<TDocRange> TargetRanges(TDoc& doc, const TDocRange* explicitRange, uint8_t mode, bool& reselect)
{
    std::vector<TDocRange> ranges;
    if (explicitRange) {
        ranges.push_back(*explicitRange);
        return ranges;
    }
    const TCompoundFragment& sel = SelectionRanges(doc);
    for (int i = 0; i < sel.Count(); ++i)
        if (!IsDocRangeEmpty(sel.GetRange(i)))
            ranges.push_back(sel.GetRange(i));
    if (!ranges.empty())
        return ranges;
    const TDocPos caret = CaretOf(doc);
    TDocRange r{caret, caret};
    if (CaseAtCaretOption()) {
        if (mode == ccSentence) {
            TDocPos before = caret;
            // Looks one character back, so that a caret just behind a sentence can still find it.
            before.Offset = std::max(0, before.Offset - 1);
            GetSentenceRange(doc, before, r);
        } else {
            const TDocPiece w = GetWordAt(doc, caret);
            if (w.Length > 0) {
                SetDocPos(w.Par, w.Offset, r.Start);
                SetDocPos(w.Par, w.Offset + w.Length, r.End);
                // For a word picked at the caret the caller's wish to reselect is overruled, and
                // only the caret is restored.
                reselect = false;
            }
        }
    }
    ranges.push_back(r);
    return ranges;
}

// The end moves off paragraph marks, and a range is put in order.
void TrimRange(TDoc& doc, TDocRange& r)
{
    if (CompareDocPos(r.Start, r.End) > 0)
        std::swap(r.Start, r.End);
    // One move can call for the other. An end in a paragraph that holds only its mark goes to
    // offset 0, then to the paragraph before, whose own mark may have to be skipped. Each move
    // goes backwards, so the loop ends, but the end can land before the start.
    for (bool changed = true; changed;) {
        changed = false;
        TPar* p = doc.Par(r.End.Par);
        if (r.End.Offset > 0 && r.End.Offset >= p->Length && p->LastChar() == chParMark) {
            r.End.Offset = p->Length - 1;
            changed = true;
        }
        if (r.End.Offset == 0 && r.End.Par > r.Start.Par) {
            SetDocPos(r.End.Par - 1, doc.GetParLength(r.End.Par - 1), r.End);
            changed = true;
        }
    }
}

} // namespace

void ChangeCase(TDoc& doc, const TDocRange* range, uint32_t options, uint8_t mode, const TLayoutChoice& layout)
{
    if (mode > ccHeading)
        return;
    TConversion conversion;
    conversion.Mode = mode;
    // Chosen before anything is touched, so a failure leaves the document unchanged.
    if (mode == ccLayout && !ChooseConversionLayouts(doc, layout.Choice, layout.SourceIndex, layout.DestIndex,
                                                     conversion.LayoutFrom, conversion.LayoutTo))
        return;
    std::vector<TDocRange> converted;
    const TDocPos caret = CaretOf(doc);
    // The copy keeps the selection as it was before the replacements. It is released at the end,
    // so a return added in between would leak it.
    TCompoundFragment* before = CloneCompoundFragment(SelectionRanges(doc));
    bool reselect = (options & ccReselect) != 0;
    std::vector<TDocRange> ranges = TargetRanges(doc, range, mode, reselect);
    // Later ranges first, so that earlier positions stay valid.
    std::sort(ranges.begin(), ranges.end(),
              [](const TDocRange& a, const TDocRange& b) { return CompareDocPos(a.Start, b.Start) > 0; });
    for (TDocRange r : ranges) {
        if (r.Start.Par < 0 || r.End.Par >= doc.ParCount())
            continue;
        TrimRange(doc, r);
        // Recorded before the test for an empty range, so the language formatting below is called
        // for such a range too.
        if (mode == ccLayout)
            converted.push_back(r);
        // Trimming can leave nothing, for example when only a paragraph mark was selected.
        if (CompareDocPos(r.Start, r.End) >= 0)
            continue;
        TMemory stream;
        TParFormat previous{};
        for (const auto [p, from, to] : ParPartsOf(doc, r)) {
            AppendConverted(doc, p, from, to, conversion, stream);
            if (p != r.End.Par) {
                const TParFormat& f = doc.Par(p)->Format;
                // The first paragraph and each change of format get a full block, and a repeated
                // format needs only the separator. Three paragraphs of equal format give one block
                // and one separator; the last adds no break, as the range ends inside it.
                if (p == r.Start.Par || std::memcmp(&f, &previous, sizeof f) != 0)
                    AppendParFormatBlock(stream, f);
                else
                    stream.AddWord(ParSeparatorChar);
                previous = f;
            }
        }
        // Pushed and popped once per range, so an exit between the two calls would leave the flag
        // set.
        doc.PushFlagOn(dfNoUpkeepInReplace);
        ReplaceRangeWithContent(doc, r.Start, r.End, 28, r.End.Par - r.Start.Par, stream);
        doc.PopFlag();
    }
    if (mode == ccLayout) {
        // The text now reads in the destination layout's language, and typing goes on in that layout.
        TCharFormat language;
        SetCharFormatUndefined(language);
        // The language is the only defined attribute. The low word of a keyboard layout handle is
        // its language identifier.
        language[cpLanguage] = int32_t(LOWORD(conversion.LayoutTo));
        for (const TDocRange& r : converted)
            FormatCharacters(doc, nullptr, &r, 0, language);
        ActivateKeyboardLayout(conversion.LayoutTo, 0);
    }
    CaretOf(doc) = caret;
    SetPostActionCaret(doc, caret);
    if (reselect && before->Count() > 0) {
        // Only the first range of the earlier selection comes back, even when several were
        // converted.
        const TDocRange& b = before->GetRange(0);
        SetPostActionSelection(doc, b.Start, b.End);
    }
    ReleaseCompoundFragment(before);
}

void RunChangeCase(TDoc& doc, uint8_t mode, uint32_t options, const TLayoutChoice& layout)
{
    PerformOperation(&doc, TOpChangeCase{.Mode = mode,
                                         .Flags = options,
                                         .LayoutChoice = layout.Choice,
                                         .SourceIndex = layout.SourceIndex,
                                         .DestIndex = layout.DestIndex});
}

void RegisterCaseOperations()
{
    // The handler unpacks the fields that RunChangeCase fills, so a new argument has to be added
    // in both places.
    RegisterOperation(opChangeCase, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpChangeCase>();
                               ChangeCase(*doc, a.Range, a.Flags, a.Mode,
                                          TLayoutChoice{a.LayoutChoice, a.SourceIndex, a.DestIndex});
                           },
                           nullptr, nullptr});
}
