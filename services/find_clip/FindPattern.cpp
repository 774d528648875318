/*
 * Turns the text of the find and replacement fields into token trees, and document text back into
 * pattern text. Compile walks the text once, with ReadEscape for "^" codes and ReadSet for
 * "[...]", and appends tokens to the item list of the root or of a group. A failure leaves its
 * detail in the root's ErrorText and returns false up the calls. The two roots are shared by all
 * callers; a replacement with group references is checked against the current find pattern, so the
 * find text has to be compiled first. SetReferencedFlags then marks the parts of the find pattern
 * that the replacement uses.
 */
#include "services/find_clip/FindPattern.h"

#include "platform/HexDigits.h"
#include "services/find_clip/FindMatch.h"

#include <memory>

#include "platform/CharType.h"
#include "platform/CodePages.h"


// The second column is a bit mask: 1 allowed in the find text, 2 in the replacement, 3 in both.
// Letters are compared with their case, so "^l" and "^L" are different entries.
const TEscapeEntry EscapeTable[23] = {
    {u'p', 3, fcParMark, "&Paragraph End Mark"},
    {u'l', 3, fcLineBreak, "&Line Break"},
    {u'n', 3, fcColumnBreak, "Col&umn Break"},
    {u'm', 3, fcPageBreak, "P&age Break"},
    {u'b', 1, fcSectionBreak, "Section &Break"},
    {u't', 3, fcTab, "&Tab"},
    {u'g', 1, fcPicture, "Pi&cture"},
    {u'f', 1, fcFootnoteMark, "&Footnote Mark"},
    {u'e', 1, fcEndnoteMark, "Endnote Mar&k"},
    {u'w', 1, fcWhiteSpace, "&White Space"},
    {u's', 3, fcNoBreakSpace, "Nonbreaking &Space"},
    {u'~', 3, fcNoBreakHyphen, "Nonbreaking &Hyphen"},
    {u'-', 3, fcOptHyphen, "Optio&nal Hyphen"},
    {u'+', 3, 0x2014, "Long &Dash"},
    {u'=', 3, 0x2013, "Sho&rt Dash"},
    {u'^', 3, u'^', "L&id Symbol"},
    {u'?', 1, fcAnyChar, "An&y Character"},
    {u'#', 1, fcDigit, "Any Di&git"},
    {u'$', 1, fcLetter, "Any L&etter"},
    {u'U', 1, fcUpper, "Any Uppercase Letter"},
    {u'L', 1, fcLower, "Any Lowercase Letter"},
    {u'&', 2, fcFoundText, "Find What Text"},
    {u'c', 2, fcClipboard, "Clipboard Contents"},
};

// Each entry holds the first character in the low word and the last in the high word, as TToken
// ranges do: 0x200B2000 covers U+2000 to U+200B. 0x0B is the search code MapSpecialChar gives for
// U+00A0.
const uint32_t WhiteSpaceRanges[10] = {
    0x00090009u, 0x000B000Bu, 0x00200020u, 0x00A000A0u, 0x16801680u,
    0x200B2000u, 0x202F202Fu, 0x205F205Fu, 0x30003000u, 0xFEFFFEFFu,
};

// Accepts what WhiteSpaceRanges lists except the tab, so the two are not interchangeable.
bool IsSearchWhiteSpace(char16_t c)
{
    return c == 0x0B || c == u' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The comparison relies on the order of the codes: whatever lies from fcAnyChar to fcLower counts
// as a word character. Compile uses this to decide whether a whole-word search gets a boundary
// check at an end of the pattern.
bool IsPatternWordChar(char16_t code)
{
    return (code >= fcAnyChar && code <= fcLower) || (code > u' ' && IsCharAlphaNumericW(code));
}

// ---- tokens ---------------------------------------------------------------------------

TToken::~TToken() { Clear(); }

// Items owns its tokens, while Groups only points at some of them, so just Items is deleted and
// both lists are emptied together.
void TToken::Clear()
{
    for (TToken* t : Items)
        delete t;
    Items.clear();
    Groups.clear();
}

// Compares pointers among the direct items only; a token inside a group gives -1.
int TToken::IndexOf(const TToken* item) const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i] == item)
            return int(i);
    return -1;
}

namespace {

std::unique_ptr<TToken>& FindRoot()
{
    static std::unique_ptr<TToken> root;
    return root;
}

std::unique_ptr<TToken>& ReplaceRoot()
{
    static std::unique_ptr<TToken> root;
    return root;
}

// Always returns false, so callers can return its result directly. Without a detail the previous
// ErrorText is emptied, and CheckPanelPattern then shows its general sentence alone.
bool Fail(TToken& root, const std::u16string& detail = {})
{
    root.ErrorText = detail;
    return false;
}

bool NotAllowed(TToken& root, std::u16string_view piece)
{
    return Fail(root, u"\"" + std::u16string(piece) + u"\" is not allowed.");
}

bool IsZeroWidth(const TToken* t)
{
    return t->Kind == tkWordStart || t->Kind == tkWordEnd || t->Kind == tkParStart;
}

// True for an empty list as well.
bool OnlyZeroWidth(const std::vector<TToken*>& items)
{
    for (const TToken* t : items)
        if (!IsZeroWidth(t))
            return false;
    return true;
}

// A group for which this holds can match nothing at all, so repeating it need not advance; Compile
// therefore refuses "(a{0,1})@".
bool AllMinimumZero(const TToken* group)
{
    for (const TToken* t : group->Items)
        if (t->Minimum != 0)
            return false;
    return true;
}

TToken* NewChar(char16_t code, bool exact)
{
    auto* t = new TToken;
    t->Kind = tkChar;
    t->Code = code;
    t->Exact = exact ? 1 : 0;
    return t;
}

// Plain characters as search codes; 0 for a control character with none.
char16_t MapSpecialChar(char16_t c)
{
    // Document codes and their Unicode counterparts meet in one search code: 16 and U+2011 both
    // give 12, 31 and U+00AD both give 15. A raw 13 gives 0, which callers treat as an error; a
    // paragraph mark has to be written "^p" or "^13".
    switch (c) {
    case 9: return 9;
    case 11: return 7;
    case 12: return 8;
    case 15: return 6;
    case 16:
    case 0x2011: return 12;
    case 31:
    case 0x00AD: return 15;
    case 0x00A0: return 11;
    default: return c < 32 ? 0 : c;
    }
}

// What one escape gives.
struct TEscape {
    char16_t Code = 0;
    bool Exact = true;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Converts the value as a single byte of the code page and keeps the number itself when the
// conversion yields nothing.
char16_t CodePageChar(UINT codePage, int value)
{
    const char byte = char(uint8_t(value));
    const std::u16string s = zrv::platform::CodePageToUtf16(codePage, std::string_view(&byte, 1));
    return s.empty() ? char16_t(value) : s[0];
}

// Reads an escape at text[i] == '^'; i moves behind it.
bool ReadEscape(TToken& root, const std::u16string& text, size_t& i, int mode, TEscape& out)
{
    const size_t start = i;
    if (i + 1 >= text.size())
        return Fail(root, u"\"^\" must be followed by a character to form a valid special character.");
    const char16_t c = text[i + 1];
    // Three numeric forms: "^" with decimal digits, "^u" with decimal digits and "^x" with up to
    // four hexadecimal digits. "^u" or "^x" without a digit leaves the value 0, which the switch
    // below refuses.
    if (IsDigit(c) || c == u'u' || c == u'x') {
        int32_t value = 0;
        bool plain = IsDigit(c);
        size_t j = i + 1;
        if (plain) {
            // Stopping at 0x10000 keeps the value from overflowing however many digits follow;
            // such a value is refused below anyway.
            while (j < text.size() && IsDigit(text[j]) && value < 0x10000)
                value = value * 10 + (text[j++] - u'0');
        } else if (c == u'u') {
            ++j;
            while (j < text.size() && IsDigit(text[j]) && value < 0x10000)
                value = value * 10 + (text[j++] - u'0');
        } else {
            ++j;
            for (int n = 0; n < 4 && j < text.size() && IsHexDigit(text[j]); ++n)
                value = value * 16 + HexDigitValue(text[j++]);
        }
        const std::u16string piece = text.substr(start, j - start);
        i = j;
        if (value > 0xFFFF)
            return NotAllowed(root, piece);
        // Only the form without a letter goes through a code page, and a leading zero selects
        // which: "^0228" is byte 228 of the ANSI code page, "^228" of the OEM one, while "^u228"
        // is U+00E4 directly.
        if (plain && value >= 32 && value <= 255)
            value = CodePageChar(c == u'0' ? CP_ACP : CP_OEMCP, value);
        out.Exact = true;
        // Values below 32 are accepted only from this list, so "^10" is refused. 1 and 2 work in
        // the find text only.
        if (value < 32) {
            switch (value) {
            case 1:
            case 2:
                if (mode != pmFind)
                    return NotAllowed(root, value == 1 ? u"^1" : u"^2");
                out.Code = value == 1 ? fcPicture : fcNoteRef;
                return true;
            case 9: out.Code = fcTab; return true;
            case 11: out.Code = fcLineBreak; return true;
            case 12: out.Code = fcPageBreak; return true;
            case 13: out.Code = fcParMark; return true;
            case 14: out.Code = fcColumnBreak; return true;
            default: return NotAllowed(root, piece);
            }
        }
        // "^u" and "^x" stay exact for a no-break space; only the code page form is loosened, as
        // "^s" is below.
        out.Code = MapSpecialChar(char16_t(value));
        if (out.Code == fcNoBreakSpace && plain)
            out.Exact = false;
        // A pattern that names an optional hyphen needs to see them in the text, so skipping is
        // switched off for the whole pattern.
        if (out.Code == fcOptHyphen && mode == pmFind)
            root.SkipOptionalHyphens = false;
        return true;
    }
    const std::u16string piece = text.substr(start, 2);
    i += 2;
    if (c >= 128)
        return NotAllowed(root, piece);
    for (const TEscapeEntry& e : EscapeTable) {
        if (e.Letter != c)
            continue;
        if (!(e.Modes & (mode == pmFind ? 1 : 2)))
            return NotAllowed(root, piece);
        out.Code = e.Code;
        out.Exact = e.Code != fcNoBreakSpace;
        if (e.Code == fcOptHyphen && mode == pmFind)
            root.SkipOptionalHyphens = false;
        return true;
    }
    return NotAllowed(root, piece);
}

// Ranges and RangeExact run in parallel, so both grow here together. "a" to "z" is stored as
// 0x007A0061.
void AddRange(TToken& set, char16_t low, char16_t high, bool exact)
{
    set.Ranges.push_back(uint32_t(low) | (uint32_t(high) << 16));
    set.RangeExact.push_back(exact ? 1 : 0);
}

// "[" at text[i]; i moves behind "]".
bool ReadSet(TToken& root, const std::u16string& text, size_t& i, int mode, TToken& set)
{
    ++i;
    set.Kind = tkSet;
    if (i < text.size() && text[i] == u'!') {
        set.Kind = tkNotSet;
        ++i;
    }
    // Reached for "[]" and "[!]" alike; a literal "]" in a set has to be written "\]".
    if (i < text.size() && text[i] == u']')
        return NotAllowed(root, u"[]");
    // The last element read: its code, exact flag, whether it may start a range.
    bool havePrev = false, prevRangeable = false, prevExact = false, prevFromRange = false;
    char16_t prev = 0;
    bool dash = false;
    for (;;) {
        if (i >= text.size())
            return Fail(root, u"Missing closing bracket \"]\".");
        const char16_t c = text[i];
        if (c == u']') {
            if (dash)
                return NotAllowed(root, u"...-]");
            ++i;
            return true;
        }
        // Makes the last element the start of a range, unless that element already ended one: in
        // "[a-z-9]" the second "-" is an ordinary member and so is "9". A "-" at the front is
        // refused; "\-" gives the character itself.
        if (c == u'-' && !dash && !(havePrev && prevFromRange)) {
            if (!havePrev)
                return NotAllowed(root, u"[-");
            if (!prevRangeable)
                return NotAllowed(root, u"[^...-");
            dash = true;
            ++i;
            if (i < text.size() && text[i] == u'-')
                return NotAllowed(root, u"[...--");
            continue;
        }
        char16_t code;
        bool exact = false;
        bool white = false;
        if (c == u'^') {
            if (i + 1 < text.size() && text[i + 1] == u'?')
                return NotAllowed(root, u"[...^?...]");
            // Taken here rather than by ReadEscape, because it adds a whole list of ranges and not
            // one code.
            if (i + 1 < text.size() && text[i + 1] == u'w') {
                white = true;
                i += 2;
                code = fcWhiteSpace;
                exact = true;
            } else {
                TEscape e;
                if (!ReadEscape(root, text, i, mode, e))
                    return false;
                code = e.Code;
                exact = e.Exact;
            }
        } else if (c == u'\\') {
            if (i + 1 >= text.size())
                return Fail(root, u"\"\\\" must be followed by a character.");
            code = text[i + 1];
            if (code < 32)
                return Fail(root);
            i += 2;
        } else {
            code = MapSpecialChar(c);
            if (!code)
                return Fail(root);
            ++i;
        }
        if (dash) {
            if (code < 32 || code < prev)
                return NotAllowed(root, u"[...z-a...");
            // The start was already stored as a range of one character, so that last entry is
            // widened instead of adding another. It keeps the exact flag of the start. For "[a-d]"
            // the entry a to a becomes a to d.
            set.Ranges.back() = uint32_t(prev) | (uint32_t(code) << 16);
            // The ligatures æ and œ, or Æ and Œ, lie outside the plain letter ranges and are added
            // when the range is exactly the full alphabet; "[a-y]" does not get them.
            if (prev == u'a' && code == u'z') {
                AddRange(set, 0xE6, 0xE6, prevExact);
                AddRange(set, 0x153, 0x153, prevExact);
            } else if (prev == u'A' && code == u'Z') {
                AddRange(set, 0xC6, 0xC6, prevExact);
                AddRange(set, 0x152, 0x152, prevExact);
            }
            dash = false;
            // A "-" right after a completed range is an ordinary character.
            prevFromRange = true;
            continue;
        }
        if (white) {
            for (uint32_t r : WhiteSpaceRanges)
                AddRange(set, char16_t(r & 0xFFFF), char16_t(r >> 16), true);
            // Ten ranges were added, so there is no single start character and a following "-" is
            // refused.
            havePrev = true;
            prevRangeable = false;
            prevFromRange = false;
            continue;
        }
        AddRange(set, code, code, exact);
        havePrev = true;
        prev = code;
        prevExact = exact;
        prevRangeable = code >= 32;
        prevFromRange = false;
    }
}

bool IsRepeatable(const TToken* t) { return !IsZeroWidth(t); }

} // namespace

TToken& FindPattern()
{
    // Made on first use and kept until FreePatterns, after which references obtained earlier are
    // no longer valid.
    if (!FindRoot())
        FindRoot() = std::make_unique<TToken>();
    return *FindRoot();
}

TToken& ReplacePattern()
{
    if (!ReplaceRoot())
        ReplaceRoot() = std::make_unique<TToken>();
    return *ReplaceRoot();
}

void FreePatterns()
{
    FindRoot().reset();
    ReplaceRoot().reset();
}

// Fills this token's items from text[i] on. Errors, group numbers and the pattern-wide flags
// belong to root, which is the token itself at depth 0. Depth 1 is the inside of a group or the
// fallback for an empty text; it skips the resets and the final checks of the whole pattern.
bool TToken::Compile(TToken& root, const std::u16string& text, size_t& i, bool wildcards, int mode, int depth)
{
    if (depth == 0) {
        root.ErrorText.clear();
        Groups.clear();
        FirstBar = SecondBar = NoBar;
        if (mode == pmFind) {
            root.FormatOnly = false;
            root.SkipOptionalHyphens = true;
        }
    }
    Clear();
    if (depth == 0 && mode == pmFind && text.empty()) {
        // Compiled with wildcards whatever the caller asked for. The first form takes the text up
        // to a paragraph mark or section break and that mark if present; the second takes a run of
        // any characters.
        const std::u16string fallback = SearchOptions.FindHasParagraphPart() ? u"[!^p^b]{0,}[^p^b]{0,1}" : u"?{1,}";
        // Set before compiling, because the "{" case reads it: otherwise "?{1,}" would become a
        // lazy run and take as little as possible.
        root.FormatOnly = true;
        size_t at = 0;
        const bool ok = Compile(root, fallback, at, true, mode, 1);
        root.FormatOnly = true;
        if (ok && (SearchOptions.Flags & foWholeWords) && !(SearchOptions.Flags & foWildcards)) {
            auto* first = new TToken;
            first->Kind = tkWordStart;
            Items.insert(Items.begin(), first);
            auto* last = new TToken;
            last->Kind = tkWordEnd;
            Items.push_back(last);
        }
        return ok;
    }
    int bars = 0;
    bool afterBar = false;
    auto last = [&]() -> TToken* { return Items.empty() ? nullptr : Items.back(); };
    while (i < text.size()) {
        const char16_t c = text[i];
        // In a replacement, or without wildcards, operators such as "*" and "(" are plain
        // characters; "^" keeps its meaning in either case.
        const bool op = wildcards && mode == pmFind;
        if (c == u'^') {
            TEscape e;
            if (!ReadEscape(root, text, i, mode, e))
                return false;
            // "^w" stands for a run of white space, so it becomes one greedy, unbounded set even
            // when wildcards are off.
            if (e.Code == fcWhiteSpace) {
                auto* t = new TToken;
                t->Kind = tkSet;
                t->Greedy = 1;
                t->Maximum = Unbounded;
                for (uint32_t r : WhiteSpaceRanges)
                    AddRange(*t, char16_t(r & 0xFFFF), char16_t(r >> 16), true);
                Items.push_back(t);
            } else {
                Items.push_back(NewChar(e.Code, e.Exact));
            }
            afterBar = false;
            continue;
        }
        // A back-reference names a group of the find pattern, also when replacing.
        if (wildcards && c == u'\\') {
            if (i + 1 >= text.size())
                return Fail(root, u"\"\\\" must be followed by a character.");
            const char16_t d = text[i + 1];
            if (IsDigit(d)) {
                const int n = d - u'0';
                // One digit is read, so "\12" is group 1 followed by "2". Within the find text a
                // group counts only once it is closed: "(a)\1" compiles, "\1(a)" does not.
                const TToken& find = mode == pmReplace ? FindPattern() : root;
                if (n == 0 || size_t(n) > find.Groups.size())
                    return Fail(root, u"\"\\" + std::u16string(1, d) + u"\" is not a valid group number.");
                if (mode == pmReplace && find.InContext(find.IndexOf(find.Groups[size_t(n - 1)])))
                    return NotAllowed(root, text.substr(i, 2));
                auto* t = new TToken;
                t->Kind = tkBackRef;
                t->GroupNumber = n - 1;
                Items.push_back(t);
            } else {
                if (d < 32)
                    return Fail(root);
                Items.push_back(NewChar(d, false));
            }
            i += 2;
            afterBar = false;
            continue;
        }
        if (!op) {
            const char16_t code = MapSpecialChar(c);
            if (!code)
                return Fail(root);
            Items.push_back(NewChar(code, false));
            ++i;
            continue;
        }
        TToken* prev = last();
        switch (c) {
        case u'?':
            Items.push_back(NewChar(fcAnyChar, false));
            ++i;
            break;
        case u'*': {
            TToken* t = NewChar(fcAnyChar, false);
            t->Minimum = 0;
            t->Maximum = Unbounded;
            Items.push_back(t);
            ++i;
            break;
        }
        case u'<':
            if (prev && prev->Kind == tkWordEnd)
                return NotAllowed(root, u"><");
            if (prev && prev->Kind == tkParStart)
                return NotAllowed(root, u"<<<<");
            // The second "<" turns the word start already stored into a paragraph start, so "<<"
            // remains one token; a third is refused above.
            if (prev && prev->Kind == tkWordStart) {
                prev->Kind = tkParStart;
            } else {
                auto* t = new TToken;
                t->Kind = tkWordStart;
                Items.push_back(t);
            }
            ++i;
            break;
        case u'>': {
            if (prev && prev->Kind == tkWordEnd)
                return NotAllowed(root, u">>");
            if (prev && (prev->Kind == tkWordStart || prev->Kind == tkParStart))
                return NotAllowed(root, u"<>");
            auto* t = new TToken;
            t->Kind = tkWordEnd;
            Items.push_back(t);
            ++i;
            break;
        }
        case u'@':
            if (afterBar)
                return NotAllowed(root, u"|@");
            if (!prev)
                return Fail(root, u"\"@\" must be preceded by a character.");
            ++i;
            // A repetition of a zero-width token is read and dropped without an error, here and in
            // the "{" case.
            if (IsZeroWidth(prev))
                break;
            if (prev->Kind == tkGroup && AllMinimumZero(prev))
                return Fail(root);
            prev->Maximum = Unbounded;
            // "@" is the lazy repetition: it lifts the maximum and leaves the minimum as it was.
            prev->Greedy = 0;
            break;
        case u'{': {
            if (afterBar)
                return NotAllowed(root, u"|{");
            if (!prev)
                return Fail(root, u"\"{\" must be preceded by a character.");
            const size_t open = i;
            const size_t close = text.find(u'}', open);
            auto braces = [&] { return close == std::u16string::npos ? text.substr(open) : text.substr(open, close - open + 1); };
            size_t j = i + 1;
            auto skipSpaces = [&] {
                while (j < text.size() && text[j] == u' ')
                    ++j;
            };
            skipSpaces();
            if (j >= text.size() || !IsDigit(text[j]))
                return close == std::u16string::npos ? Fail(root, u"Missing closing bracket \"}\".")
                                                     : NotAllowed(root, braces());
            int64_t minimum = 0, maximum;
            // Clamping after each digit keeps the count within range for a number of any length.
            while (j < text.size() && IsDigit(text[j]))
                minimum = std::min<int64_t>(minimum * 10 + (text[j++] - u'0'), Unbounded);
            skipSpaces();
            if (j >= text.size())
                return Fail(root, u"Missing closing bracket \"}\".");
            // "{3}" means exactly three, "{3,}" three or more and "{3,5}" three to five; "-", ":"
            // and ";" serve as separators too. "{0}", "{0,0}" and "{5,3}" are refused.
            if (text[j] == u'}') {
                if (minimum == 0)
                    return NotAllowed(root, braces());
                maximum = minimum;
            } else {
                const char16_t sep = text[j];
                if (sep != u',' && sep != u'-' && sep != u':' && sep != u';')
                    return close == std::u16string::npos ? Fail(root, u"Missing closing bracket \"}\".")
                                                     : NotAllowed(root, braces());
                ++j;
                skipSpaces();
                if (j < text.size() && IsDigit(text[j])) {
                    maximum = 0;
                    while (j < text.size() && IsDigit(text[j]))
                        maximum = std::min<int64_t>(maximum * 10 + (text[j++] - u'0'), Unbounded);
                } else {
                    maximum = Unbounded;
                }
                skipSpaces();
                if (j >= text.size() || text[j] != u'}')
                    return Fail(root, u"Missing closing bracket \"}\".");
                if (minimum == 0 && maximum == 0)
                    return NotAllowed(root, u"{0,0}");
                if (maximum < minimum)
                    return NotAllowed(root, braces());
            }
            i = j + 1;
            if (!IsRepeatable(prev))
                break;
            if (prev->Kind == tkGroup && AllMinimumZero(prev))
                return Fail(root);
            prev->Minimum = int32_t(minimum);
            prev->Maximum = int32_t(maximum);
            const bool anyRun = prev->Kind == tkChar && prev->Code == fcAnyChar && maximum == Unbounded && !root.FormatOnly;
            bool anyGroup = prev->Kind == tkGroup;
            if (anyGroup)
                for (const TToken* t : prev->Items)
                    if (!IsZeroWidth(t) && !(t->Kind == tkChar && t->Code == fcAnyChar))
                        anyGroup = false;
            // Counted repetition is greedy, as in "a{1,3}", except where it would swallow whatever
            // follows: an unbounded "?" such as "?{2,}", and a group holding nothing but "?" and
            // zero-width tokens, such as "(?){1,3}".
            prev->Greedy = anyRun || anyGroup ? 0 : 1;
            break;
        }
        case u'(': {
            if (depth > 0)
                return NotAllowed(root, u"(...(...)...)");
            auto* g = new TToken;
            g->Kind = tkGroup;
            // Stored before its contents are compiled, so that Items owns the group and a failure
            // inside it leaks nothing; the set below is handled the same way.
            Items.push_back(g);
            ++i;
            if (!g->Compile(root, text, i, wildcards, mode, 1))
                return false;
            // The inner call stops on ")" without consuming it, or at the end of the text when the
            // bracket is missing.
            if (i >= text.size() || text[i] != u')')
                return Fail(root, u"Missing closing bracket \")\".");
            ++i;
            if (g->Items.empty() || OnlyZeroWidth(g->Items))
                return Fail(root);
            // Groups are numbered in the order they close, and as they cannot be nested this is
            // also their order in the text.
            root.Groups.push_back(g);
            break;
        }
        case u')':
            if (depth == 0)
                return Fail(root, u"Closing bracket \")\" with no opening bracket.");
            return true;
        case u'[': {
            auto* t = new TToken;
            Items.push_back(t);
            if (!ReadSet(root, text, i, mode, *t))
                return false;
            break;
        }
        // A bar produces no token. It records the index of the item that follows: "ab|cd|ef" gives
        // FirstBar 2 and SecondBar 4. The continue keeps afterBar set, so that a repetition or
        // another bar directly behind it is refused.
        case u'|':
            if (depth > 0)
                return NotAllowed(root, u"(...|...)");
            if (afterBar)
                return NotAllowed(root, u"||");
            if (bars == 2)
                return NotAllowed(root, u"...|...|...|...");
            (bars == 0 ? FirstBar : SecondBar) = int32_t(Items.size());
            ++bars;
            ++i;
            afterBar = true;
            continue;
        case u']':
        case u'}':
            return Fail(root, u"Closing bracket \"" + std::u16string(1, c) + u"\" with no opening bracket.");
        default: {
            const char16_t code = MapSpecialChar(c);
            if (!code)
                return Fail(root);
            Items.push_back(NewChar(code, false));
            ++i;
            break;
        }
        }
        afterBar = false;
    }
    if (depth > 0)
        return true;
    // Items of minimum 0 start with no repetition.
    if (mode == pmFind) {
        if (Items.empty() || OnlyZeroWidth(Items))
            return Fail(root);
        // The wildcard option is read from SearchOptions here, not from the parameter. Each end is
        // judged separately: the pattern ".foo" gets a word check at its end only. Both ends are
        // examined before anything is inserted.
        if ((SearchOptions.Flags & foWholeWords) && !(SearchOptions.Flags & foWildcards)) {
            const TToken* first = Items.front();
            const TToken* lastItem = Items.back();
            const bool startCheck = first->Kind == tkChar && IsPatternWordChar(first->Code);
            const bool endCheck = lastItem->Kind == tkChar && IsPatternWordChar(lastItem->Code);
            if (startCheck) {
                auto* t = new TToken;
                t->Kind = tkWordStart;
                Items.insert(Items.begin(), t);
                // The bars are item indexes, so a token put in front moves them by one.
                if (FirstBar != NoBar)
                    ++FirstBar;
                if (SecondBar != NoBar)
                    ++SecondBar;
            }
            if (endCheck) {
                auto* t = new TToken;
                t->Kind = tkWordEnd;
                Items.push_back(t);
            }
        }
        return true;
    }
    bool whole = false, group = false;
    for (TToken*& t : Items) {
        if (t->Kind == tkChar && t->Code == fcFoundText) {
            // "^&" becomes a reference to the whole match, so later code meets a single kind of
            // reference. Mixing it with a numbered group, as in "^&\1", is refused.
            t->Kind = tkBackRef;
            t->GroupNumber = WholeMatchGroup;
            whole = true;
        } else if (t->Kind == tkBackRef) {
            group = true;
        }
    }
    if (whole && group)
        return NotAllowed(root, u"^&...\\n");
    return true;
}

bool CompilePattern(TToken& root, const std::u16string& text, bool wildcards, int mode)
{
    // The previous tokens are gone even when compiling fails, and what was read before the error
    // stays in the root.
    size_t at = 0;
    return root.Compile(root, text, at, wildcards, mode, 0);
}

void SetReferencedFlags(TToken& find, const TToken& replacement)
{
    // Old marks are cleared first, since the same find pattern may be paired with another
    // replacement. Groups are direct items of the root, so the loop reaches them as well.
    find.Referenced = 0;
    for (TToken* t : find.Items)
        t->Referenced = 0;
    for (const TToken* t : replacement.Items) {
        if (t->Kind != tkBackRef)
            continue;
        if (t->GroupNumber == WholeMatchGroup)
            find.Referenced = 1;
        else if (size_t(t->GroupNumber) < find.Groups.size())
            find.Groups[size_t(t->GroupNumber)]->Referenced = 1;
    }
}

std::u16string WriteAsPattern(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case fcParMark: out += u"^p"; break;
        case fcSectionBreak: out += u"^b"; break;
        case fcColumnBreak: out += u"^n"; break;
        case fcLineBreak: out += u"^l"; break;
        case fcPageBreak: out += u"^m"; break;
        case fcTab: out += u"^t"; break;
        case fcPicture: out += u"^g"; break;
        case fcNoBreakSpace: out += u"^s"; break;
        case fcNoBreakHyphen: out += u"^~"; break;
        case fcOptHyphen: out += u"^-"; break;
        case fcNoteRef: out += u"^2"; break;
        case u'^': out += u"^^"; break;
        default:
            // Codes without a letter form are written with two digits, so 5 becomes "^05".
            // Wildcard operators pass through unchanged; escaping them is the task of
            // EscapeForPattern.
            if (c < 32)
                out += u"^" + std::u16string(1, char16_t(u'0' + c / 10)) + char16_t(u'0' + c % 10);
            else
                out.push_back(c);
            break;
        }
    }
    return out;
}

std::u16string EscapeForPattern(const std::u16string& text, bool wildcards)
{
    if (!wildcards)
        return text;
    std::u16string out;
    for (char16_t c : text) {
        // "a*b" becomes "a\*b". "^" is not in the list and keeps its meaning as an escape, and "!"
        // and "-" are left out because they are special only inside brackets.
        if (std::u16string_view(u"()*<>?@[\\]{|}").find(c) != std::u16string_view::npos)
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}
