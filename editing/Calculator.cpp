/*
 * Evaluates arithmetic found in document text and delivers the formatted sum. Calculate hands the
 * selected parts of paragraphs to EvaluateText, which converts each to code page 1252 and runs a
 * recursive TEvaluator over index ranges of that one string. The evaluator splits at additive
 * operators first, then at multiplicative ones, and then handles percent signs, brackets and
 * numbers. Errors travel as TCalcFailure exceptions up to EvaluateText, which turns them into a
 * false result with a position. One TCalcState serves a whole command, so currency words and
 * decimals seen in one line shape the final text.
 */
#include "editing/Calculator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/Selection.h"
#include "document/DocEvents.h"
#include "editing/Editing.h"
#include "editing/OpsCommon.h"
#include "foundation/Memory.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "platform/Clipboard.h"
#include "platform/CodePages.h"
#include "platform/Format.h"
#include "platform/Unicode.h"

namespace {

// Currency words, matched in this order so that longer words go first.
const char* const CurrencyWords[10] = {"dollars", "dollar", "euros", "euro", "usd", "eur", "$", "\x80", "\xA3", "\xA5"};

// Thrown by Fail and caught in EvaluateText, so the recursive methods need no error tests after
// their calls.
struct TCalcFailure {
    TCalcError Error;
};

// What a subexpression passes up. Empty marks a lone currency word, which counts as 0 in a sum and
// as 1 in a product. Percent leaves Value undivided, because its effect depends on whether the
// caller adds or multiplies.
struct TPieceResult {
    long double Value = 0;
    bool Empty = false;
    bool Percent = false;
};

// 0xA0 is the no-break space of code page 1252, so these tests expect text that is already
// converted.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\xA0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c)
{
    // The unsigned copy matters because char may be signed, and bytes from 0xC0 up would then
    // compare as negative. 0xD7 and 0xF7 are the multiplication and division signs, which sit
    // among the accented letters.
    const auto u = uint8_t(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}

class TEvaluator {
public:
    TEvaluator(const std::string& text, TCalcState& state) : T(text), S(state) {}

    long double Run()
    {
        // A text that is only a currency word, such as "EUR", succeeds with 0.
        const TPieceResult r = Eval(0, int32_t(T.size()), 0);
        return r.Empty ? 0 : r.Value;
    }

private:
    // Both are held by reference and must outlive the evaluator. Every start and end index in the
    // class counts bytes of this whole string.
    const std::string& T;
    TCalcState& S;

    // The position refers to the whole text, not to the current subexpression; a length of 0 marks
    // a spot rather than a part.
    [[noreturn]] void Fail(const std::string& message, int32_t start, int32_t length)
    {
        throw TCalcFailure{{message, start, length}};
    }

    // Evaluates [s, e). The weakest operators are split first and so applied last: "2+3*4" splits
    // at the plus into "2" and "3*4" and gives 14. Text inside brackets is passed over by the
    // level count and evaluated later by its own call.
    TPieceResult Eval(int32_t s, int32_t e, int depth)
    {
        // Bounds the recursion for deeply nested brackets or long runs of signs.
        if (depth > 200)
            Fail("expression too complex", s, e - s);
        while (s < e && IsBlank(T[size_t(s)]))
            ++s;
        while (e > s && IsBlank(T[size_t(e - 1)]))
            --e;
        if (s >= e)
            Fail("expression expected", e, 0);

        // Additive level.
        std::vector<int32_t> ops; // positions of top-level + and -
        int32_t sign = -1;
        int level = 0;
        bool seen = false;
        for (int32_t i = s; i < e; ++i) {
            const char c = T[size_t(i)];
            if (c == '(')
                ++level;
            else if (c == ')')
                --level;
            if ((c == '+' || c == '-') && level == 0) {
                // One sign before the first operand is remembered; a further one is left to the
                // first term. In "--5" the first minus is taken here, "-5" is evaluated by
                // recursion, and the negation gives 5.
                if (!seen) {
                    if (sign < 0) {
                        sign = i;
                        continue;
                    }
                } else {
                    // In "1E+5" the plus belongs to the number. It needs a digit before the E and
                    // a digit after the sign, otherwise the sign splits the text.
                    const bool exponent = i >= s + 2 && (T[size_t(i - 1)] == 'E' || T[size_t(i - 1)] == 'e') &&
                                          IsDigit(T[size_t(i - 2)]) && i + 1 < e && IsDigit(T[size_t(i + 1)]);
                    if (!exponent) {
                        ops.push_back(i);
                        continue;
                    }
                }
            }
            if (!IsBlank(c))
                seen = true;
        }
        if (!ops.empty() || sign >= 0) {
            const int32_t firstStart = sign >= 0 ? sign + 1 : s;
            const int32_t firstEnd = ops.empty() ? e : ops[0];
            TPieceResult first = Eval(firstStart, firstEnd, depth + 1);
            long double value = first.Empty ? 0 : first.Value;
            if (sign >= 0 && T[size_t(sign)] == '-')
                value = -value;
            for (size_t k = 0; k < ops.size(); ++k) {
                const int32_t ts = ops[k] + 1, te = k + 1 < ops.size() ? ops[k + 1] : e;
                const TPieceResult term = Eval(ts, te, depth + 1);
                long double v = term.Empty ? 0 : term.Value;
                // A percentage term is taken of the running total: in "200+10%" v becomes 200 * 10
                // / 100 = 20 and the sum 220.
                if (term.Percent)
                    v = value * v / 100;
                value = T[size_t(ops[k])] == '+' ? value + v : value - v;
                Check(value, s, e);
            }
            return {value, false, false};
        }
        return Multiplicative(s, e, depth);
    }

    // The colon divides just as the slash does, and 0xB7 is the middle dot of code page 1252.
    static bool IsMulOp(char c) { return c == '*' || c == '/' || c == ':' || c == '\xB7'; }

    // Where a factor starting at i begins without an operator.
    bool ImplicitAt(int32_t s, int32_t i) const
    {
        // Reads the character before i, so i must be above 0; Multiplicative makes sure by testing
        // i > from first.
        const char c = T[size_t(i)];
        const char p = T[size_t(i - 1)];
        if (p == ')' && (IsDigit(c) || c == '(' || IsLetter(c)))
            return true;
        if (c == '(' && (p == ')' || IsDigit(p) || IsLetter(p)))
            return true;
        // An E after a digit may open an exponent. "2E5" stays one number, while "5eur" splits
        // into "5" and "eur", and the lone word then counts as a factor of 1.
        if (IsDigit(p) && IsLetter(c)) {
            const bool exponent = (c == 'E' || c == 'e') && i + 1 < int32_t(T.size()) &&
                                  (IsDigit(T[size_t(i + 1)]) || T[size_t(i + 1)] == '+' || T[size_t(i + 1)] == '-');
            return !exponent;
        }
        // Across blanks the last non-blank character decides. "5 USD" and "USD 5" split here, but
        // "2 3" does not and is later rejected by Number.
        if (IsBlank(p) && (c == '(' || IsLetter(c) || IsDigit(c))) {
            int32_t b = i - 1;
            while (b > s && IsBlank(T[size_t(b)]))
                --b;
            if (IsBlank(T[size_t(b)]))
                return false;
            const char q = T[size_t(b)];
            if (IsDigit(q) && (c == '(' || IsLetter(c)))
                return true;
            if (IsLetter(q) && (IsDigit(c) || IsLetter(c)))
                return true;
        }
        return false;
    }

    // Cuts the range at top-level operators and at implied multiplications, then folds the factors
    // from left to right, so "12/2*3" is 18.
    TPieceResult Multiplicative(int32_t s, int32_t e, int depth)
    {
        // Factor boundaries: (start, end, operator before it).
        struct TFactor {
            int32_t Start, End;
            char Op;
        };
        std::vector<TFactor> factors;
        char leading = 0;
        int32_t from = s;
        int level = 0;
        bool operand = false;
        char pending = 0;
        for (int32_t i = s; i < e; ++i) {
            const char c = T[size_t(i)];
            if (level == 0 && IsMulOp(c)) {
                // An operator before any operand is accepted: "/4" gives 1 / 4 = 0.25 and "*4"
                // gives 4.
                if (!operand && factors.empty()) {
                    leading = c;
                    from = i + 1;
                    continue;
                }
                factors.push_back({from, i, pending});
                pending = c;
                from = i + 1;
                operand = false;
                continue;
            }
            // Tested before the level changes, so a bracket that opens a new factor is still seen
            // at level 0. "2(3+4)" becomes "2" and "(3+4)", which gives 14.
            if (level == 0 && i > from && operand && ImplicitAt(from, i)) {
                factors.push_back({from, i, pending});
                pending = '*';
                from = i;
            }
            if (c == '(')
                ++level;
            else if (c == ')')
                --level;
            if (!IsBlank(c))
                operand = true;
        }
        factors.push_back({from, e, pending});
        // An unsplit range must go to Primary; Eval on the same range would come straight back
        // here until the depth limit.
        if (factors.size() == 1 && !leading)
            return Primary(s, e, depth);

        long double value = 1;
        bool first = true;
        for (const TFactor& f : factors) {
            TPieceResult r = Eval(f.Start, f.End, depth + 1);
            long double v = r.Empty ? 1 : r.Value;
            // A percentage factor is that fraction: 200 * 10% is 20.
            if (r.Percent)
                v /= 100;
            if (first) {
                value = leading == '/' || leading == ':' ? Divide(1, v, f.End) : v;
                first = false;
                continue;
            }
            value = f.Op == '*' || f.Op == '\xB7' ? value * v : Divide(value, v, f.End);
            Check(value, s, e);
        }
        return {value, false, false};
    }

    long double Divide(long double a, long double b, int32_t divisorEnd)
    {
        // Tested before dividing, since the floating-point result would be infinity or NaN and be
        // reported as an overflow. The error points just behind the divisor.
        if (b == 0)
            Fail("division by zero", divisorEnd, 0);
        return a / b;
    }

    void Check(long double v, int32_t s, int32_t e)
    {
        // Floating-point overflow yields infinity and no exception, so running results have to be
        // tested explicitly.
        if (!std::isfinite(v))
            Fail("overflow", s, e - s);
    }

    TPieceResult Primary(int32_t s, int32_t e, int depth)
    {
        // Eval has trimmed the range and found it not empty, so its first and last characters can
        // be read directly. The percent sign is looked at before the bracket, which lets "(5+5)%"
        // mean 10 percent.
        if (T[size_t(e - 1)] == '%') {
            TPieceResult r = Eval(s, e - 1, depth + 1);
            r.Percent = true;
            return r;
        }
        if (T[size_t(s)] == '(') {
            if (T[size_t(e - 1)] != ')')
                Fail("closing bracket \")\" expected", e, 0);
            return Eval(s + 1, e - 1, depth + 1);
        }
        return Number(s, e);
    }

    TPieceResult Number(int32_t s, int32_t e)
    {
        // Currency words are cut out wherever they stand in the range, and the rest must be one
        // number: "$12.50" leaves "12.50". Only ASCII letters are lowered, which is enough to
        // match the words in either case.
        std::string text = T.substr(size_t(s), size_t(e - s));
        std::string lower = text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c + 32);
        for (int k = 0; k < 10; ++k) {
            const std::string word = CurrencyWords[k];
            for (size_t at; (at = lower.find(word)) != std::string::npos;) {
                lower.erase(at, word.size());
                // The index in CurrencyWords becomes the bit number, and FormatCalcResult tests
                // these bits by number, so reordering the list means changing both.
                S.Currencies |= 1u << k;
            }
        }
        size_t b = 0, t = lower.size();
        while (b < t && IsBlank(lower[b]))
            ++b;
        while (t > b && IsBlank(lower[t - 1]))
            --t;
        if (b == t)
            return {0, true, false};
        const std::string body = lower.substr(b, t - b);
        long double value = 0;
        if (!ParseNumber(body, value)) {
            std::string shown = text;
            // The cut is made while the text has one byte per character; after the conversion to
            // UTF-8 it could split a character.
            if (shown.size() > 64)
                shown = shown.substr(0, 64) + "...";
            Fail("invalid number \"" + zrv::platform::Utf16ToUtf8(zrv::platform::CodePageToUtf16(1252, shown)) + "\"",
                 s, e - s);
        }
        // Exactly two decimals: the third-last character is the separator.
        if (body.size() >= 3 && (body[body.size() - 3] == '.' || body[body.size() - 3] == ','))
            S.TwoDecimals = true;
        return {value, false, false};
    }

    // An optional sign, digits with at most one separator, an optional exponent.
    static bool ParseNumber(const std::string& s, long double& out)
    {
        // Collects a copy for strtold in which a comma or a point becomes a point. A second
        // separator ends the digit loop and leaves text over, so "1,234.50" is rejected rather
        // than read with a thousands separator.
        size_t i = 0;
        std::string c;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            c.push_back(s[i++]);
        bool digits = false, separator = false;
        for (; i < s.size(); ++i) {
            if (IsDigit(s[i])) {
                digits = true;
                c.push_back(s[i]);
            } else if ((s[i] == '.' || s[i] == ',') && !separator) {
                separator = true;
                c.push_back('.');
            } else {
                break;
            }
        }
        if (!digits)
            return false;
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            c.push_back('e');
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-'))
                c.push_back(s[i++]);
            bool expDigits = false;
            for (; i < s.size() && IsDigit(s[i]); ++i) {
                expDigits = true;
                c.push_back(s[i]);
            }
            if (!expDigits)
                return false;
        }
        if (i != s.size())
            return false;
        errno = 0;
        out = std::strtold(c.c_str(), nullptr);
        // An exponent too large for the type, as in "1e9999", gives infinity and is reported as an
        // invalid number.
        return std::isfinite(out);
    }
};

std::string ToCalcText(std::u16string_view text)
{
    // With one byte per character, error positions can serve as offsets in the original text. A
    // character outside the code page becomes '?', which no number accepts.
    return zrv::platform::Utf16ToCodePage(1252, text, '?');
}

// Leaves the caret at the start of the selection. Equal offsets give an empty selection, which is
// how a mere spot is shown.
void SelectRange(TDoc& doc, int32_t par, int32_t start, int32_t end)
{
    SelectionRanges(doc).SetSingleRange(par, start, par, end);
    SetDocPos(par, start, doc.SelAnchor);
    SetDocPos(par, end, CaretOf(doc));
    SetDocPos(par, start, CaretOf(doc));
    SelectionChanged(doc);
}

} // namespace

// On failure value is not written, but state may already hold currency bits or TwoDecimals from
// numbers read before the error. Total is left to the caller, which adds value itself.
bool EvaluateText(std::u16string_view text, long double& value, TCalcState& state, TCalcError& error)
{
    const std::string t = ToCalcText(text);
    try {
        TEvaluator e(t, state);
        value = e.Run();
        return true;
    } catch (const TCalcFailure& f) {
        error = f.Error;
    } catch (...) {
        error = {"unknown error", 0, -1};
    }
    // Fail passes an explicit length, so this covers the catch-all case and marks the whole text.
    if (error.Length < 0) {
        error.Start = 0;
        error.Length = int32_t(text.size());
    }
    return false;
}

std::u16string FormatCalcResult(const TCalcState& state)
{
    const long double x = state.Total;
    char buffer[128];
    std::string n;
    // 12.5 is printed as "12.500000". With TwoDecimals at most four zeros go, leaving "12.50";
    // otherwise all five go, leaving "12.5". From 1e10 on the exponent form is used and keeps its
    // zeros.
    if (std::fabs(x) < 1e10L) {
        std::snprintf(buffer, sizeof buffer, "%.*Lf", 6, x);
        n = buffer;
        int removed = 0;
        while (!n.empty() && n.back() == '0' && (!state.TwoDecimals || removed < 4)) {
            n.pop_back();
            ++removed;
        }
        // "100.000000" loses its zeros down to the point, which protects those of the integer
        // part; the point itself is dropped here.
        if (!n.empty() && !IsDigit(n.back()) && n.back() != '-')
            n.pop_back();
    } else {
        std::snprintf(buffer, sizeof buffer, "%.*Le", 6, x);
        n = buffer;
    }
    std::u16string number;
    for (char c : n)
        number.push_back(c == '.' ? FormatSettings.DecimalSeparator : char16_t(c));
    const uint32_t c = state.Currencies;
    auto has = [&](int i) { return (c >> i) & 1u; };
    // The first match decides and amounts are not converted: "5 USD + 3 EUR" comes out as "USD8".
    if (has(0) || has(1) || has(6))
        return u"$" + number;
    if (has(4))
        return u"USD" + number;
    if (has(5))
        return number + u" EUR";
    if (has(2) || has(3) || has(7))
        return number + u" \u20AC";
    if (has(8))
        return u"\u00A3" + number;
    if (has(9))
        return number + u"\u00A5";
    return number;
}

// Tries the spans around the caret that contain or touch it, and selects the longest one that
// evaluates.
bool DetectExpression(TDoc& doc)
{
    const TDocPos caret = CaretOf(doc);
    if (caret.Par < 0 || caret.Par >= doc.ParCount())
        return false;
    const std::u16string text = editops::ParText(doc, caret.Par, true);
    const int32_t length = std::max(int32_t(text.size()) - (doc.Par(caret.Par)->LastChar() == chParMark ? 1 : 0), 0);
    const int32_t at = std::clamp(caret.Offset, 0, length);
    // The window holds up to 64 characters. At offset 10 of 100, before is 10 and after grows from
    // 32 to 54. That keeps the search to at most 33 * 33 spans.
    int32_t before = std::min(at, 32), after = std::min(length - at, 32);
    // Room one side does not need goes to the other.
    before = std::min(at, before + (32 - after));
    after = std::min(length - at, after + (32 - std::min(at, 32)));
    int32_t bestStart = -1, bestEnd = -1;
    for (int32_t s = at - before; s <= at; ++s)
        for (int32_t e = at; e <= at + after; ++e) {
            if (e <= s)
                continue;
            // Each span gets a fresh state. Evaluating without error is the only test, so a single
            // number counts as an expression too.
            TCalcState scratch;
            TCalcError error;
            long double value;
            if (!EvaluateText(std::u16string_view(text).substr(size_t(s), size_t(e - s)), value, scratch, error))
                continue;
            // A leading slash or colon evaluates as a reciprocal, so "/12" succeeds; stripping it
            // selects just "12". Lengths are compared after stripping, and on a tie the span found
            // first stays.
            int32_t a = s, b = e;
            while (a < b && (text[size_t(a)] == u' ' || text[size_t(a)] == u'/' || text[size_t(a)] == u':'))
                ++a;
            while (b > a && text[size_t(b - 1)] == u' ')
                --b;
            if (b > a && (bestStart < 0 || b - a > bestEnd - bestStart)) {
                bestStart = a;
                bestEnd = b;
            }
        }
    if (bestStart < 0)
        return false;
    SelectRange(doc, caret.Par, bestStart, bestEnd);
    return true;
}

void Calculate(TDoc& doc)
{
    TCompoundFragment& sel = SelectionRanges(doc);
    if (sel.Count() == 0 || (sel.Count() == 1 && IsDocRangeEmpty(sel.GetRange(0)))) {
        const int answer = AskOptionalMessage(
            "No calculable expression is currently selected in this document.\rWould you like Scrivora to try to "
            "detect, then select such an expression in the document?",
            mkConfirmation, 28);
        if (answer == mrYes && !DetectExpression(doc))
            ShowInformation("Scrivora could not detect any calculable expression in this document.\rPlease, select "
                            "the desired expression manually and try again.");
        // A successful detection ends here as well: the text is only selected, and calculating it
        // takes another call.
        return;
    }
    TCalcState state;
    for (int i = 0; i < sel.Count(); ++i) {
        TDocRange r = sel.GetRange(i);
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
        for (const auto [p, from, partEnd] : ParPartsOf(doc, r)) {
            const std::u16string text = editops::ParText(doc, p, true);
            // The paragraph mark is left out, since it would make the last number invalid.
            const int32_t parEnd =
                std::max(int32_t(text.size()) - (doc.Par(p)->LastChar() == chParMark ? 1 : 0), 0);
            const int32_t to = std::min(partEnd, parEnd);
            if (to <= from)
                continue;
            long double value = 0;
            TCalcError error;
            if (!EvaluateText(std::u16string_view(text).substr(size_t(from), size_t(to - from)), value, state, error)) {
                // The error position is relative to the part, so from is added: with from 4, "1/0"
                // fails at 3 and offset 7 is shown. Returning here drops the sums of earlier parts
                // before anything is written.
                const int32_t start = from + std::clamp(error.Start, 0, to - from);
                SelectRange(doc, p, start, std::min(start + std::max(error.Length, 0), to));
                ShowError("Calculation error: " + error.Message + ".");
                return;
            }
            state.Total += value;
        }
    }
    const std::u16string result = FormatCalcResult(state);
    const TGeneralOptions* general = LiveOptions().General;
    // Without general options the result goes to the clipboard.
    if (general && (general->FlagsDOff & dofCalculateReplaces)) {
        TMemory text;
        text.SetWideText(result);
        PerformOperation(&doc, TOpTypeText{.Text = &text});
    } else if (OpenClipboard()) {
        EmptyClipboard();
        TMemory text;
        text.SetWideText(result);
        // Clipboard text in this format has to end with a null character.
        text.AddWord(0);
        SetClipboardData(CF_UNICODETEXT, text.Data(), size_t(text.Length()));
        const uint8_t none[2] = {0, 0};
        SetClipboardData(RegisterClipboardFormat(u"ZRV Data"), none, 2);
        CloseClipboard();
    }
    PlayEventSound(2660);
    // Paste and Undo change with the clipboard and the document.
    DocEvents.ViewChanged.Raise(doc, vcCommands);
}
