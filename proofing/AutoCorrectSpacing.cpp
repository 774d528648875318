// AutoCorrect rules 4-7: typographic quotation marks, and the smart space
// management that removes spare spaces, adds missing ones and makes the
// spaces that belong to a mark non-breaking.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "editing/Editing.h"
#include "foundation/CharClasses.h"
#include "foundation/Options.h"
#include "platform/CharType.h"
#include "platform/LocaleInfo.h"
#include "proofing/AutoCorrect.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/AutoCorrectRules.h"
#include "proofing/Spellcheck.h"
#include "proofing/Languages.h"

namespace {

TDocPos At(int32_t par, int32_t offset)
{
    TDocPos p{};
    SetDocPos(par, offset, p);
    return p;
}

bool SmartSpacesOn()
{
    TOptionsHolder* h = GetOptionsHolder();
    return (uint32_t(h ? h->AutocorrectFlags : DefaultAutocorrectFlags) & acSmartSpaces) != 0;
}

bool IsQuoteMark(char16_t c)
{
    return std::u16string_view(u"\"'`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E").find(c) !=
           std::u16string_view::npos;
}

bool InSet(const std::u16string& set, char16_t c)
{
    return std::binary_search(set.begin(), set.end(), c);
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

TSpacingContext Classes(TRuleContext& c, int32_t offset)
{
    TSpacingContext ctx;
    ClassifySpacingContext(c.Doc, c.Pos.Par, offset, ctx);
    return ctx;
}

} // namespace

bool IsClosingQuotePosition(TRuleContext& c, const std::u16string& t, int32_t index)
{
    const char16_t mark = t[size_t(index)];
    const char16_t a = index > 0 ? t[size_t(index - 1)] : 0;
    if (c.Options.Language == LangFrench && (a == u'\'' || a == u'\u2018' || a == u'\u2019'))
        return false;
    if (Classes(c, index).Left > 1 || (index > 0 && a == mark))
        return true;
    if (mark == u'\'') {
        for (int32_t i = index - 1; i >= 0; --i) {
            if (t[size_t(i)] == u'\u2018')
                return true;
            if (t[size_t(i)] == u'\u2019')
                return false;
        }
        return false;
    }
    if (index > 0 && !SpaceChars->Contains(a) && a != u'(' && a != u'[' && a != u'{' && !(a >= 2 && a <= 9)) {
        for (int32_t i = index - 1; i >= 0; --i) {
            const char16_t q = t[size_t(i)];
            if (!IsQuoteMark(q))
                continue;
            if (IsOpeningMark(c.Options, q) && q != u'\u2018')
                return true;
            if (IsClosingMark(c.Options, q))
                return false;
        }
    }
    return false;
}

void RuleQuotes(TRuleContext& c)
{
    const int32_t pos = c.Pos.Offset;
    // An apostrophe before a year or "em" is the closing one.
    std::u16string word;
    TDocPiece w = c.WordBeforeCaret(word);
    if (word.empty()) {
        w = GetWordAt(c.Doc, c.Pos, kRulesWebWords);
        if (w.Par == c.Pos.Par && w.Length > 0)
            word = GetPieceText(&c.Doc, w, 0);
    }
    // Where apostrophes join words the mark leads the word.
    if (!word.empty() && (word[0] == u'\'' || word[0] == u'\u2018')) {
        word.erase(0, 1);
        ++w.Offset;
        --w.Length;
    }
    {
        const std::u16string t = c.ParText();
        if (!word.empty() && w.Offset + w.Length + 1 >= pos && w.Offset > 0 &&
            (t[size_t(w.Offset - 1)] == u'\'' || t[size_t(w.Offset - 1)] == u'\u2018') &&
            !(size_t(w.Offset + w.Length) < t.size() &&
              (t[size_t(w.Offset + w.Length)] == u'\'' || t[size_t(w.Offset + w.Length)] == u'\u2019'))) {
            const bool number = std::all_of(word.begin(), word.end(), IsDigit) && word.size() < 10;
            const bool em = c.Options.Language == LangEnglish &&
                            LanguageLowerCase(LangEnglishUS, word) == u"em";
            if (number || em) {
                if (!c.Commit())
                    return;
                const int32_t at = w.Offset - 1;
                c.ReplaceChange(at, at + 1, u"\u2019");
                return;
            }
        }
    }
    if (pos <= 0)
        return;
    const std::u16string t = c.ParText();
    if (size_t(pos - 1) >= t.size())
        return;
    const char16_t typed = t[size_t(pos - 1)];
    if (typed != u'"' && typed != u'\'')
        return;
    const bool closes = IsClosingQuotePosition(c, t, pos - 1);
    const char16_t* marks = QuoteStyleMarks(c.Options.Quotes);
    const char16_t mark = marks[(typed == u'\'' ? 2 : 0) + (closes ? 1 : 0)];
    GetAutocorrectManager().Report.TypedQuote = typed;
    GetAutocorrectManager().Report.QuoteReplacement = mark;
    const char16_t s = GetSmartSpaceChar(c.Options, mark);
    std::u16string repl(1, mark);
    bool added = false;
    if (SmartSpacesOn()) {
        auto swapped = [&](char16_t m) {
            if (c.Options.Quotes == 3 && (m == u'\u00AB' || m == u'\u00BB'))
                return m == u'\u00AB' ? u'\u00BB' : u'\u00AB';
            return m;
        };
        if (IsOpeningMark(c.Options, mark) && !closes && !InSet(c.Options.SL, swapped(mark))) {
            repl = std::u16string(1, mark) + s;
            added = true;
        } else if (IsClosingMark(c.Options, mark) && closes) {
            char16_t m = swapped(mark);
            if (c.Options.Quotes == 2 && m == u'\u201C')
                m = u'\u201D';
            if (!InSet(c.Options.SR, m)) {
                repl = std::u16string(1, s) + mark;
                added = true;
            }
        }
    }
    // A space that is already there is not doubled.
    if (added && repl.size() == 2 && repl[0] == s && pos >= 2 && (t[size_t(pos - 2)] == s || t[size_t(pos - 2)] == u' ' ||
                                                                 t[size_t(pos - 2)] == 11))
        repl.erase(0, 1), added = false;
    if (!c.Commit())
        return;
    c.ReplaceChange(pos - 1, pos, repl);
    if (added)
        ++c.Pos.Offset;
}

void RuleRemoveSpaces(TRuleContext& c)
{
    const std::u16string t = c.ParText();
    const int32_t n = int32_t(t.size());
    int32_t p = std::min(c.Pos.Offset, n - 1);
    if (p < 0)
        return;
    int32_t l = p, r = p;
    bool keepOne = false;
    auto isBreak = [](char16_t ch) { return ch >= 2 && ch <= 8; };
    if (isBreak(t[size_t(p)])) {
        while (l > 0 && (SpaceChars->Contains(t[size_t(l - 1)]) || t[size_t(l - 1)] == 9 || t[size_t(l - 1)] == 15))
            --l;
    } else {
        while (l > 0 && SpaceChars->Contains(t[size_t(l - 1)]))
            --l;
        while (r < n && SpaceChars->Contains(t[size_t(r)]))
            ++r;
        if (r >= n || !isBreak(t[size_t(r)])) {
            if ((c.Options.Flags2 & ac2DoubleSpace) && r - l == 2 && l > 0 &&
                (t[size_t(l - 1)] == u'.' || t[size_t(l - 1)] == u'!' || t[size_t(l - 1)] == u'?'))
                return;
            const TSpacingContext left = Classes(c, l);
            const TSpacingContext right = Classes(c, r);
            keepOne = left.Left >= 2 && right.Right != 0 && right.Right != 2;
        }
    }
    if (keepOne)
        ++l;
    if (r <= l)
        return;
    GetAutocorrectManager().Report.RemovedSpacesStart = l;
    GetAutocorrectManager().Report.RemovedSpacesEnd = r;
    if (!c.Commit())
        return;
    c.BeginChange(l, r);
    TCompoundFragment* none = nullptr;
    DeleteFragments(c.Doc, none, At(c.Pos.Par, l), 0, At(c.Pos.Par, r));
    c.Pos.Offset = l;
    c.EndChange(l, l);
}

namespace {

bool IsNumberSeparatorAt(const std::u16string& t, int32_t i)
{
    if (i <= 0 || size_t(i + 2) > t.size())
        return false;
    const char16_t s = t[size_t(i)];
    const char16_t dec = GetUserLocaleNumbers().DecimalSeparator;
    return IsDigit(t[size_t(i - 1)]) && (s == u',' || s == u'.' || s == u'/' || s == dec) &&
           IsDigit(t[size_t(i + 1)]) && size_t(i + 2) <= t.size() - 1;
}

bool IsKnownTextAround(TRuleContext& c, const std::u16string& t)
{
    int32_t s = c.Pos.Offset, e = c.Pos.Offset;
    while (s > 0 && !SpaceChars->Contains(t[size_t(s - 1)]) && t[size_t(s - 1)] > 9)
        --s;
    while (size_t(e) < t.size() && !SpaceChars->Contains(t[size_t(e)]) && t[size_t(e)] > 9)
        ++e;
    std::u16string run = t.substr(size_t(s), size_t(e - s));
    while (!run.empty()) {
        if (IsException(c.Options, run))
            return true;
        if (IsWordSeparator(run.back()))
            run.pop_back();
        else if (IsWordSeparator(run.front()))
            run.erase(0, 1);
        else
            break;
    }
    if (!run.empty() && IsException(c.Options, run))
        return true;
    TSpellcheckManager& m = GetSpellcheckManager();
    const auto saved = m.Options;
    m.Options |= soIgnoreAddresses;
    TProofWord word;
    int32_t language = c.Language;
    const bool found = m.FindWordAt(c.Doc, c.Pos, word, language);
    m.Options = saved;
    const TWordSpan& span = word.Span;
    if (!found || span.Length <= 0 || span.Offset >= c.Pos.Offset)
        return false;
    return c.SpellcheckerAccepts(GetPieceText(&c.Doc, TDocPiece{span.Par, span.Offset, span.Length}, 0));
}

} // namespace

void RuleAddSpaces(TRuleContext& c)
{
    const int32_t pos = c.Pos.Offset;
    const std::u16string t = c.ParText();
    if (pos <= 0 || size_t(pos) > t.size())
        return;
    const char16_t ch = t[size_t(pos - 1)];
    if (!IsWordSeparator(ch) || ch == u'\'' || SpaceChars->Contains(ch) || (ch >= 2 && ch <= 9))
        return;
    if (IsNumberSeparatorAt(t, pos - 1) || IsKnownTextAround(c, t))
        return;
    const TSpacingContext at = Classes(c, pos - 1);
    bool before = (at.Left == 2 || at.Left == 4) && (at.Right == 1 || at.Right == 4);
    if (before && ch == u'(') {
        const TDocPiece w = GetWordAt(c.Doc, At(c.Pos.Par, pos), kRulesWebWords);
        if (w.Par == c.Pos.Par && w.Offset == pos && w.Length > 0 &&
            IsOptionalPluralSuffix(c.Doc, w.Par, w.Offset, w.Length, GetPieceAnsiText(c.Doc, w), c.Language | 0x400))
            before = false;
    }
    const TSpacingContext after = Classes(c, pos);
    const bool afterSpace = size_t(pos) < t.size() && !IsWordSeparator(t[size_t(pos)]) &&
                            (after.Left == 2 || after.Left == 4) && (after.Right == 1 || after.Right == 4);
    if (!before && !afterSpace)
        return;
    if (!c.Commit())
        return;
    c.BeginChange(pos - 1, pos);
    c.Doc.PushFlagsOn(dfKeepTypingLanguage, dfInsertingSpecial);
    int32_t added = 0;
    if (afterSpace) {
        const char16_t s = IsOpeningMark(c.Options, ch) ? GetSmartSpaceChar(c.Options, ch) : u' ';
        InsertPlainText(c.Doc, std::u16string(1, s), At(c.Pos.Par, pos), 0);
        ++added;
    }
    if (before) {
        const bool neither = !InSet(c.Options.SL, ch) && !InSet(c.Options.SR, ch) && !IsOpeningMark(c.Options, ch);
        const char16_t s = neither ? GetSmartSpaceChar(c.Options, ch) : u' ';
        InsertPlainText(c.Doc, std::u16string(1, s), At(c.Pos.Par, pos - 1), 0);
        ++added;
        ++c.Pos.Offset;
    }
    c.Doc.PopFlags(2);
    if (afterSpace)
        ++c.Pos.Offset;
    GetAutocorrectManager().Report.SpaceAddedBefore = before;
    GetAutocorrectManager().Report.SpaceAddedAfter = afterSpace;
    c.EndChange(pos - 1, pos + added);
}

void RuleNonBreakingSpace(TRuleContext& c)
{
    const int32_t i = c.Pos.Offset - 1;
    const std::u16string t = c.ParText();
    if (i < 0 || size_t(i) >= t.size() || (t[size_t(i)] != u' ' && t[size_t(i)] != 11))
        return;
    char16_t owner = 0;
    const char16_t prev = i > 0 ? t[size_t(i - 1)] : 0;
    const char16_t next = size_t(i + 1) < t.size() ? t[size_t(i + 1)] : 0;
    if (prev && IsOpeningMark(c.Options, prev))
        owner = prev;
    else if (next && IsClosingMark(c.Options, next))
        owner = next;
    else if (next && IsWordSeparator(next) && !(next >= 2 && next <= 9)) {
        const TSpacingContext ctx = Classes(c, i + 1);
        const TSpacingContext here = Classes(c, i);
        if (ctx.Right != 0 && !InSet(c.Options.SL, next) && !InSet(c.Options.SR, next) && here.Left != 0 &&
            !IsOpeningMark(c.Options, next) &&
            ((next != u'"' && next != u'\'') || IsClosingQuotePosition(c, t, i + 1)))
            owner = next;
    }
    if (!owner)
        return;
    const char16_t wanted = GetSmartSpaceChar(c.Options, owner);
    const char16_t current = t[size_t(i)] == 11 ? u'\u00A0' : t[size_t(i)];
    if (wanted == current || !c.Commit())
        return;
    c.BeginChange(i, i + 1);
    c.Doc.PushFlagOn(dfKeepTypingLanguage);
    c.ReplaceText(i, i + 1, std::u16string(1, wanted));
    c.Doc.PopFlag();
    c.EndChange(i, i + 1);
}
