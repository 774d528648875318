#include "proofing/OverusedSearch.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Statistics.h"
#include "editing/Editing.h"
#include "layout/Caret.h"
#include "proofing/Languages.h"
#include "proofing/OverusedData.h"
#include "proofing/Spellcheck.h"
#include "proofing/ProofingSession.h"
#include "proofing/WordForms.h"

namespace {

bool IsDigitsOnly(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsApostropheByte(char c)
{
    const uint8_t b = uint8_t(c);
    return b == 0x27 || b == 0x60 || b == 0x91 || b == 0x92;
}

bool IsGapByte(char c)
{
    switch (uint8_t(c)) {
    case ' ': case '-': case 0x22: case 0x27: case 0x60: case 0x84: case 0x91: case 0x92: case 0x93: case 0x94:
    case 0xAB: case 0xBB:
        return true;
    default:
        return false;
    }
}

int32_t Primary(int32_t language)
{
    return language == LangNone ? LangNone : PrimaryLanguage(language);
}

int32_t LanguageOf(TDoc& doc, const TDocPiece& w)
{
    return GetLanguageAt(doc, w.Par, w.Offset);
}

// The word's 8-bit text without its leading and trailing apostrophes; the
// span narrows with it.
std::string TrimmedText(TDoc& doc, TDocPiece& w)
{
    std::string t = GetPieceAnsiText(doc, w);
    if (int32_t(t.size()) != w.Length)
        return t;
    size_t a = 0, b = t.size();
    while (a < b && IsApostropheByte(t[a]))
        ++a;
    while (b > a && IsApostropheByte(t[b - 1]))
        --b;
    w.Offset += int32_t(a);
    w.Length = int32_t(b - a);
    return t.substr(a, b - a);
}

bool Before(const TDocPos& a, const TDocPos& b)
{
    return CompareDocPos(a, b) < 0;
}

TDocPos EndOf(const TDocPiece& w)
{
    return DocPosAt(w.Par, w.Offset + w.Length);
}

void EditedRange(TDoc& doc, TDocRange& range)
{
    GetTextAndNotesRange(doc, range);
}

// The neighbouring word of an occurrence that may extend it into a phrase.
bool Neighbour(TDoc& doc, const TOccurrence& o, bool before, TDocPiece& w, std::string& text, std::string& gap)
{
    if (before) {
        if (o.Span.Offset < 2)
            return false;
        const TDocPos p = PrevWordStart(doc, DocPosAt(o.Span.Par, o.Span.Offset));
        if (p.Par != o.Span.Par || p.Offset > o.Span.Offset - 2)
            return false;
        w = GetWordAt(doc, p);
    } else {
        const TDocPos p = NextWordStart(doc, EndOf(o.Span));
        if (p.Par != o.Span.Par || p.Offset <= o.Span.Offset + o.Span.Length)
            return false;
        w = GetWordAt(doc, p);
    }
    if (w.Length <= 0 || w.Par != o.Span.Par || Primary(LanguageOf(doc, w)) == LangNone)
        return false;
    text = TrimmedText(doc, w);
    if (text.empty())
        return false;
    const int32_t from = before ? w.Offset + w.Length : o.Span.Offset + o.Span.Length;
    const int32_t to = before ? o.Span.Offset : w.Offset;
    if (to <= from)
        return false;
    gap = GetPieceAnsiText(doc, {o.Span.Par, from, to - from});
    return std::all_of(gap.begin(), gap.end(), IsGapByte);
}

// Grows both occurrences word by word in one direction while the words
// repeat; trailing steps over numbers or ignored pairs are taken back.
void Extend(TDoc& doc, const TOverusedWords_LangData& data, int32_t language, uint8_t flags, TRepetition& r, bool before)
{
    TRepetition saved;
    int ignorable = 0;
    for (;;) {
        TDocPiece wa, wb;
        std::string ta, tb, ga, gb;
        if (!Neighbour(doc, r.First, before, wa, ta, ga) || !Neighbour(doc, r.Second, before, wb, tb, gb))
            break;
        if (r.First.Span.Par == r.Second.Span.Par) {
            // The phrases must not run into each other.
            if (before && r.First.Span.Offset + r.First.Span.Length >= wb.Offset)
                break;
            if (!before && wa.Offset + wa.Length >= r.Second.Span.Offset)
                break;
        }
        if (!IsRepetition(data, ta, tb, language, flags))
            break;
        const bool skip = (IsDigitsOnly(ta) && IsDigitsOnly(tb)) || IsIgnoredPair(data, ta, tb);
        if (skip && ignorable == 0)
            saved = r;
        ignorable = skip ? ignorable + 1 : 0;
        auto grow = [before](TOccurrence& o, const TDocPiece& w, const std::string& t, const std::string& g) {
            if (before) {
                o.Span.Length += o.Span.Offset - w.Offset;
                o.Span.Offset = w.Offset;
                o.Text = t + g + o.Text;
            } else {
                o.Span.Length = w.Offset + w.Length - o.Span.Offset;
                o.Text = o.Text + g + t;
            }
        };
        grow(r.First, wa, ta, ga);
        grow(r.Second, wb, tb, gb);
    }
    if (ignorable > 0)
        r = saved;
}

// The word's text for the tests, or empty when the word does not count.
std::string SearchText(TDoc& doc, TDocPiece& w, int32_t& language)
{
    language = LanguageOf(doc, w);
    if (Primary(language) == LangNone)
        return {};
    std::string t = TrimmedText(doc, w);
    return NormalizeQuotesA(t, language);
}

// The look-ahead from one word; true with the pair to report.
bool LookAhead(TDoc& doc, const TDocRange& range, const TDocPiece& word, const std::string& text, int32_t language,
               int32_t minDistance, uint8_t flags, TRepetition& found)
{
    const TOverusedWords_LangData& data = GetOverusedWordsLangData(language);
    TDocPos p = EndOf(word);
    int32_t counted = 0;
    while (counted < minDistance) {
        const TDocPos q = NextWordStart(doc, p);
        if (!Before(p, q) || Before(range.End, q))
            return false;
        p = q;
        TDocPiece w = GetWordAt(doc, q);
        if (w.Length <= 0 || !Before(EndOf(word), DocPosAt(w.Par, w.Offset + 1)))
            continue;
        ++counted;
        int32_t l2 = 0;
        const std::string t2 = SearchText(doc, w, l2);
        if (t2.empty() || !IsRepetition(data, text, t2, language, flags) || IsIgnoredPair(data, text, t2))
            continue;
        TRepetition r{{word, text}, {w, t2}};
        Extend(doc, data, language, flags, r, true);
        Extend(doc, data, language, flags, r, false);
        const bool extended = r.First.Text != text || r.Second.Text != t2;
        if (!extended || !IsIgnoredPair(data, r.First.Text, r.Second.Text)) {
            found = r;
            return true;
        }
        // An ignored phrase: the look-ahead goes on with the single word.
    }
    return false;
}

bool SameSpan(const TDocPiece& a, const TDocPiece& b)
{
    return a.Par == b.Par && a.Offset == b.Offset && a.Length == b.Length;
}

TDocRange RangeOf(const TDocPiece& w)
{
    TDocRange r{};
    SetDocRangeInPar(w.Par, w.Offset, w.Offset + w.Length, r);
    return r;
}

void PlaceCaret(TDoc& doc, const TDocPos& pos, int scroll)
{
    CaretOf(doc) = pos;
    if (scroll && doc.View)
        ScrollToCaret(doc, scroll);
}

} // namespace

void SetSelectionRanges(TDoc& doc, const std::vector<TDocRange>& ranges)
{
    if (ranges.empty())
        return;
    TCompoundFragment& sel = SelectionRanges(doc);
    const TDocRange& first = ranges.front();
    sel.SetSingleRange(first.Start.Par, first.Start.Offset, first.End.Par, first.End.Offset);
    for (size_t i = 1; i < ranges.size(); ++i)
        sel.InsertRange(sel.Count(), ranges[i]);
}

bool IsRepetition(const TOverusedWords_LangData& data, std::string_view word1, std::string_view word2,
                  int32_t language, uint8_t flags)
{
    if (data.SameWord(word1, word2))
        return true;
    if ((flags & owInflected) && AreFormsOfOneWord(std::string(word1), std::string(word2), language))
        return true;
    return (flags & owHomophones) && (data.InSameGroup(word1, word2, data.builtinHomophoneIndex) ||
                                      data.InSameGroup(word1, word2, data.customHomophoneIndex));
}

bool IsIgnoredPair(const TOverusedWords_LangData& data, std::string_view text1, std::string_view text2)
{
    const std::string a(text1), b(text2);
    return data.ignoredPairs.Has(a + "," + b) || data.ignoredPairs.Has(b + "," + a);
}

bool FindRepetition(TDoc& doc, bool next, int32_t minDistance, uint8_t flags, TRepetition& found)
{
    TDocRange range{};
    EditedRange(doc, range);
    TDocPos pos = CaretOf(doc);
    if (!next && IsToolRepetition(doc))
        pos = DocPosAt(ProofingSession.OverusedSelection.Pair.First.Span.Par,
                       ProofingSession.OverusedSelection.Pair.First.Span.Offset);
    const TDocPiece at = GetWordAt(doc, pos);
    if (at.Length > 0) {
        if (!next)
            pos.Offset = at.Offset;
        else if (pos.Offset != at.Offset)
            pos.Offset = at.Offset + at.Length + 1;
    }
    if (Before(pos, range.Start))
        pos = range.Start;
    const TDocPos origin = pos;
    const int32_t lastPar = range.End.Par;
    TDocPiece last{-1, -1, 0};
    for (;;) {
        if (!next) {
            if (pos.Par <= range.Start.Par && pos.Offset <= 0)
                return false;
            const TDocPos q = PrevWordStart(doc, pos);
            if (!Before(q, pos) || Before(q, range.Start))
                return false;
            pos = q;
        }
        TDocPiece w = GetWordAt(doc, pos);
        // A word the walk met already, or (forwards) one before the start.
        const bool fresh = w.Length > 0 && !SameSpan(w, last) && (!next || !Before(DocPosAt(w.Par, w.Offset), origin));
        if (fresh) {
            last = w;
            int32_t language = 0;
            const std::string text = SearchText(doc, w, language);
            if (!text.empty() && !IsDigitsOnly(text) && LookAhead(doc, range, w, text, language, minDistance, flags, found))
                return true;
        }
        if (next) {
            if (pos.Par >= lastPar && pos.Offset >= doc.GetParLength(lastPar) - 1)
                return false;
            const TDocPos q = NextWordStart(doc, pos);
            if (!Before(pos, q) || Before(range.End, q))
                return false;
            pos = q;
        }
    }
}

void SelectRepetition(TDoc& doc, const TRepetition& r)
{
    SetSelectionRanges(doc, {RangeOf(r.First.Span), RangeOf(r.Second.Span)});
    doc.SelAnchor = DocPosAt(r.First.Span.Par, r.First.Span.Offset);
    PlaceCaret(doc, EndOf(r.First.Span), 2);
    PlaceCaret(doc, EndOf(r.Second.Span), 1);
    PlaceCaret(doc, EndOf(r.First.Span), 0);
    ProofingSession.OverusedSelection = {&doc, r};
    SelectionChanged(doc);
    ProofingServices.RepaintDocument(doc);
}

bool IsToolRepetition(TDoc& doc)
{
    const TToolSelection& tool = ProofingSession.OverusedSelection;
    if (tool.Doc != &doc || !HasSelection(doc))
        return false;
    const TCompoundFragment& sel = SelectionOf(doc);
    if (sel.Count() != 2)
        return false;
    const TDocRange a = RangeOf(tool.Pair.First.Span), b = RangeOf(tool.Pair.Second.Span);
    auto same = [](const TDocRange& x, const TDocRange& y) {
        return CompareDocPos(x.Start, y.Start) == 0 && CompareDocPos(x.End, y.End) == 0;
    };
    return same(sel.GetRange(0), a) && same(sel.GetRange(1), b);
}

bool SelectedRepetitionTexts(TDoc& doc, std::string& text1, std::string& text2)
{
    if (!IsToolRepetition(doc))
        return false;
    text1 = GetPieceAnsiText(doc, ProofingSession.OverusedSelection.Pair.First.Span);
    text2 = GetPieceAnsiText(doc, ProofingSession.OverusedSelection.Pair.Second.Span);
    return true;
}

void IgnoreSelectedRepetition(TDoc& doc)
{
    std::string a, b;
    if (!SelectedRepetitionTexts(doc, a, b))
        return;
    GetOverusedWordsLangData(OverusedCurrentLanguage(doc)).ignoredPairs.Add(a + "," + b);
    ProofingSession.OverusedSelection = {};
    CancelSelection(doc, 0);
    ProofingServices.RepaintDocument(doc);
}

int32_t OverusedCurrentLanguage(TDoc& doc)
{
    if (IsToolRepetition(doc))
        return GetLanguageAt(doc, ProofingSession.OverusedSelection.Pair.First.Span.Par,
                             ProofingSession.OverusedSelection.Pair.First.Span.Offset);
    const int32_t language = doc.CurCharFormat[cpLanguage];
    if (language != PropUndefined)
        return language;
    const TDocPos p = GetSelStartOrCaret(doc);
    return GetLanguageAt(doc, p.Par, p.Offset);
}

// ---- overlong sentences ----------------------------------------------------------------------

namespace {

bool HiddenPar(TDoc& doc, int32_t par)
{
    return VisibleHeadingOf(doc, par) >= 0;
}

bool SentenceAt(TDoc& doc, const TDocPos& pos, TDocRange& s)
{
    if (pos.Par < 0 || pos.Par >= doc.ParCount() || pos.Offset < 0 || pos.Offset >= doc.GetParLength(pos.Par))
        return false;
    GetSentenceRange(doc, pos, s);
    return Before(s.Start, s.End);
}

} // namespace

bool FindOverlongSentence(TDoc& doc, bool next, int32_t sentSize, TDocRange& found, int32_t& words)
{
    TDocRange range{};
    EditedRange(doc, range);
    const bool selected = HasSelection(doc);
    TDocPos pos = selected ? GetSelStartOrCaret(doc) : CaretOf(doc);
    TDocRange s{};
    if (SentenceAt(doc, pos, s)) {
        if (!next)
            pos = DocPosAt(s.Start.Par, s.Start.Offset - 1);
        else if (selected || Before(s.Start, CaretOf(doc)))
            pos = DocPosAt(s.End.Par, s.End.Offset + 1);
    }
    for (;;) {
        if (next) {
            if (pos.Offset >= doc.GetParLength(pos.Par) - 1) {
                int32_t p = pos.Par + 1;
                while (p <= range.End.Par && HiddenPar(doc, p))
                    ++p;
                if (p > range.End.Par)
                    return false;
                pos = DocPosAt(p, 0);
            }
        } else if (pos.Offset < 0) {
            if (pos.Par <= range.Start.Par)
                return false;
            int32_t p = pos.Par - 1;
            const int32_t heading = VisibleHeadingOf(doc, p);
            if (heading >= 0 && heading < p)
                p = heading;
            pos = DocPosAt(p, doc.GetParLength(p) - 1);
        }
        const bool has = SentenceAt(doc, pos, s) && (next ? !Before(s.End, pos) : !Before(pos, s.Start));
        if (!has) {
            pos.Offset += next ? 1 : -1;
            continue;
        }
        const int32_t n = CountParagraphPart(doc, s.Start.Par, s.Start.Offset, s.End.Offset).Words;
        if (n >= sentSize) {
            found = s;
            words = n;
            return true;
        }
        pos = next ? DocPosAt(s.End.Par, s.End.Offset + 1) : DocPosAt(s.Start.Par, s.Start.Offset - 1);
    }
}

void SelectSentence(TDoc& doc, const TDocRange& sentence)
{
    SetSelectionRanges(doc, {sentence});
    doc.SelAnchor = sentence.End;
    PlaceCaret(doc, sentence.End, 2);
    PlaceCaret(doc, sentence.Start, 5);
    SelectionChanged(doc);
    ProofingServices.RepaintDocument(doc);
}

// ---- the word lists ----------------------------------------------------------------------------

bool ValidWordListLine(std::u16string_view line, bool pairs)
{
    if (line.empty() || line.back() == u',')
        return false;
    size_t words = 0, i = 0;
    while (i <= line.size()) {
        size_t e = line.find(u',', i);
        if (e == std::u16string_view::npos)
            e = line.size();
        std::u16string_view w = line.substr(i, e - i);
        while (!w.empty() && w.front() == u' ')
            w.remove_prefix(1);
        while (!w.empty() && w.back() == u' ')
            w.remove_suffix(1);
        if (w.empty())
            return false;
        ++words;
        i = e + 1;
    }
    return pairs ? words == 2 : words >= 2;
}

std::vector<std::string> NormalizeWordListLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string joined;
        int words = 0;
        for (std::string w : SplitGroupLine(line)) {
            const size_t a = w.find_first_not_of(' ');
            if (a == std::string::npos)
                continue;
            w = w.substr(a, w.find_last_not_of(' ') - a + 1);
            joined += (words++ ? "," : "") + w;
        }
        if (words >= 2)
            out.push_back(joined);
    }
    return out;
}
