/*
 * Turns Word field instructions into option structs and back, formats field results as numbers,
 * dates or cased text, and creates and frees the marker objects that hold them. Most parsers take
 * their words from SplitFieldInstruction, which drops the field keyword and undoes the escaping
 * that EscapeFieldArgument adds in the builders; the symbol parser and the number-format and case
 * lookups search the raw text instead. A TField is reached through an integer handle that it holds
 * from constructor to destructor. Its formatting methods read the switches in its own Text,
 * convert the value and apply the case switch last.
 */
#include "document/Fields.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Handles.h"
#include "document/Sections.h"
#include "foundation/Constants.h"
#include "foundation/Utils.h"
#include "platform/Format.h"
#include "platform/Unicode.h"

namespace {

using zrv::platform::Utf8ToUtf16;

// Straight and curly quotes count alike, and opening and closing ones are not told apart, so a
// curly quote may end what a straight one began.
bool IsQuote(char16_t c)
{
    return c == u'"' || c == 0x201C || c == 0x201D;
}

bool IsSwitch(std::u16string_view a, std::u16string_view name)
{
    return a == name;
}

// Two characters, a backslash and a letter or sign.
bool IsTwoCharSwitch(std::u16string_view a)
{
    return a.size() == 2 && a[0] == u'\\';
}

// Skips leading spaces, takes an optional sign and reads digits up to the first other character,
// so " -12pt" gives -12. Without a digit at that place the result is def, even after a sign.
int32_t ParseDecimal(std::u16string_view s, int32_t def)
{
    size_t i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        neg = s[i++] == u'-';
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9')
        return def;
    int64_t v = 0;
    // Capping at each step keeps v small enough that the next multiplication by ten fits in 64
    // bits, however many digits follow.
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - u'0'), INT32_MAX);
    return int32_t(neg ? -v : v);
}

// Maps one UTF-16 unit to one unit, so the text keeps its length; halves of surrogate pairs come
// back unchanged.
char16_t Upper(char16_t c)
{
    return char16_t(u_toupper(UChar32(c)));
}

char16_t Lower(char16_t c)
{
    return char16_t(u_tolower(UChar32(c)));
}

// Calls f(word, arg) for the words of a field instruction in order; arg()
// takes the word after it as the switch's argument (null when none is left).
template <class F> void ForEachFieldWord(std::u16string_view instruction, F&& f)
{
    // The keyword is already gone from this list. arg() moves the same index as the loop, so a
    // word taken as an argument is not passed to f again, even if it looks like a switch.
    const std::vector<std::u16string> a = SplitFieldInstruction(instruction);
    for (size_t i = 0; i < a.size(); ++i)
        f(a[i], [&]() -> const std::u16string* { return i + 1 < a.size() ? &a[++i] : nullptr; });
}

} // namespace

// Gives -1 when the handle leads to no field, so callers can compare the result with a kind
// without a null check.
int MarkerKind(int32_t marker)
{
    const TField* f = FieldOfHandle(marker);
    return f ? f->Kind : -1;
}

int MarkerFieldType(int32_t marker)
{
    const TField* f = FieldOfHandle(marker);
    return f ? f->FieldType : -1;
}

// Gives 0 for an unknown handle and for a marker that is not a shape anchor.
int32_t MarkerShape(int32_t marker)
{
    const TField* f = FieldOfHandle(marker);
    return f && f->Kind == mkShapeAnchor ? f->Shape : 0;
}

// The language plays no part in the choice. The result is a picture for FormatWordDatePicture,
// which hands the five d's on to FormatDateTime and writes HH:mm as a 24-hour time with two digits
// each.
std::u16string FirstDateFormatOfLanguage(int32_t, bool time)
{
    return time ? u"HH:mm" : u"ddddd";
}

// ---- markers ------------------------------------------------------------------------------

TField::TField()
{
    // The handle is registered under hkField, the same tag FieldOfHandle asks for; the destructor
    // gives it back.
    Handle = NewObjectHandle(this, hkField);
}

TField::~TField()
{
    FreeObjectHandle(Handle);
    // A drop cap owns its Object; for other kinds the pointer is left alone here, so whoever holds
    // that object must free it.
    if (Kind == mkDropCap)
        delete Object;
}

TField* FieldOfHandle(int32_t handle)
{
    return HandleTo<TField>(handle, hkField);
}

// The caller owns the new marker. The kind decides how other members are read, for example whether
// Shape counts or Object is deleted at the end.
TField* NewFieldOfKind(int kind)
{
    auto* f = new TField;
    f->Kind = uint8_t(kind);
    return f;
}

TField* NewFieldOfType(int fieldType)
{
    TField* f = NewFieldOfKind(mkField);
    f->FieldType = uint8_t(fieldType);
    return f;
}

TField* NewBookmarkField(std::u16string_view name)
{
    TField* f = NewFieldOfKind(mkBookmark);
    f->Text = name;
    return f;
}

// Prefers the display name for the type number. Without one it takes the first word of the trimmed
// instruction, so " FOO \x" gives "FOO"; a blank instruction is returned as it is.
std::u16string TField::GetTypeName() const
{
    if (const std::string_view n = FieldTypeDisplayName(size_t(FieldType)); !n.empty())
        return Utf8ToUtf16(n);
    const std::u16string t = Trim(Text);
    const size_t space = t.find(u' ');
    const std::u16string word = t.substr(0, space);
    return word.empty() ? Text : word;
}

// ---- instructions -----------------------------------------------------------------------------

std::vector<std::u16string> SplitFieldInstruction(std::u16string_view instruction)
{
    // Works in passes: mark word ends with a carriage return, fold double backslashes, cut, then
    // unquote. HYPERLINK "a b" \l "x" becomes a b, \l and x. The carriage return can serve as
    // separator because spaces inside quotes stay spaces.
    std::u16string s;
    s.reserve(instruction.size() + 8);
    bool inQuotes = false;
    for (size_t i = 0; i < instruction.size(); ++i) {
        const char16_t c = instruction[i];
        // An escaped backslash before a quote does not escape the quote.
        size_t backslashes = 0;
        // The length of the backslash run before a quote decides: after one backslash the quote is
        // literal text, after two it opens or closes a string.
        while (backslashes < i && instruction[i - 1 - backslashes] == u'\\')
            ++backslashes;
        if (IsQuote(c) && backslashes % 2 == 0) {
            inQuotes = !inQuotes;
            s += c;
            // A closing quote ends the word even when no space follows, so "a"\l still gives two
            // words. Where a space does follow, the extra empty item is removed further down.
            if (!inQuotes && (i + 1 >= instruction.size() || instruction[i + 1] != u'\r'))
                s += u'\r';
            continue;
        }
        s += (c == u' ' && !inQuotes) ? u'\r' : c;
    }
    // Each pair of backslashes becomes one, and the second is skipped so that four become two. A
    // single backslash stays, which keeps switches such as \l whole.
    std::u16string t;
    t.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        t += s[i];
        if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'\\')
            ++i;
    }
    std::vector<std::u16string> items;
    size_t b = 0;
    // The loop runs one step past the end so that the last word, which has no separator after it,
    // is cut as well.
    for (size_t i = 0; i <= t.size(); ++i)
        if (i == t.size() || t[i] == u'\r') {
            items.emplace_back(t.substr(b, i - b));
            b = i + 1;
        }
    // Runs backwards so that erasing an item does not shift those still to be visited.
    for (size_t k = items.size(); k-- > 0;) {
        std::u16string& item = items[k];
        bool quoted = false;
        // The outer quotes must go before the escapes are removed. After folding, "C:\\" reads
        // "C:\", and its last backslash would otherwise be taken for the escape of the closing
        // quote and lost.
        if (item.size() >= 2 && IsQuote(item.front()) && IsQuote(item.back())) {
            item = item.substr(1, item.size() - 2);
            quoted = true;
        }
        // An empty item is dropped as a leftover of repeated separators unless it was written as
        // "", which is a real empty argument, for example an empty separator after \e.
        if (!item.empty() || quoted) {
            std::u16string u;
            u.reserve(item.size());
            for (size_t i = 0; i < item.size(); ++i) {
                if (item[i] == u'\\' && i + 1 < item.size() && IsQuote(item[i + 1]))
                    continue;
                u += item[i];
            }
            item = std::move(u);
        } else
            items.erase(items.begin() + ptrdiff_t(k));
    }
    // The first word left is the field keyword. Callers must therefore pass the whole instruction;
    // given arguments alone, the first of them would vanish.
    if (!items.empty())
        items.erase(items.begin());
    return items;
}

// Puts a backslash before straight quotes and backslashes, so C:\a becomes C:\\a. The caller adds
// the surrounding quotes, and SplitFieldInstruction reverses the step.
std::u16string EscapeFieldArgument(std::u16string_view text)
{
    std::u16string s;
    s.reserve(text.size() + 4);
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\')
            s += u'\\';
        s += c;
    }
    return s;
}

// The outputs are cleared first, so a part that is absent comes back empty; tip may be null. The
// first word not used by \l or \o is the address, and later ones are ignored.
void ParseHyperlinkInstruction(std::u16string_view instruction, std::u16string& address, std::u16string& bookmark,
                               std::u16string* tip)
{
    address.clear();
    bookmark.clear();
    if (tip)
        tip->clear();
    const std::vector<std::u16string> a = SplitFieldInstruction(instruction);
    bool addressSet = false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsSwitch(a[i], u"\\l")) {
            if (i + 1 < a.size())
                bookmark = a[++i];
        } else if (IsSwitch(a[i], u"\\o")) {
            if (i + 1 < a.size()) {
                // The index moves on even when the caller wants no tip; otherwise the tip text
                // could be taken for the address.
                ++i;
                if (tip)
                    *tip = a[i];
            }
        } else if (!addressSet) {
            address = a[i];
            addressSet = true;
        }
    }
    // An address such as #top is a place in this document: it becomes the bookmark "top" with an
    // empty address. An explicit \l takes precedence and leaves the address as written.
    if (bookmark.empty() && !address.empty() && address[0] == u'#') {
        bookmark = address.substr(1);
        address.clear();
    }
}

std::u16string BuildHyperlinkInstruction(std::u16string_view address, std::u16string_view bookmark,
                                         std::u16string_view tip)
{
    std::u16string a(address);
    // Only local@domain text is a mail address: a path or an address with a
    // scheme may hold "@" too.
    if (a.find(u'@') != std::u16string::npos && a.find_first_of(u"/\\:") == std::u16string::npos)
        a = u"mailto:" + a;
    std::u16string s = u"HYPERLINK ";
    // A link with only a bookmark is written as HYPERLINK \l "top", with no empty address before
    // it. Without a bookmark the address is written even when empty, so the field keeps an
    // argument.
    if (!bookmark.empty()) {
        if (!a.empty())
            s += u"\"" + EscapeFieldArgument(a) + u"\" ";
        s += u"\\l \"" + EscapeFieldArgument(bookmark) + u"\"";
    } else
        s += u"\"" + EscapeFieldArgument(a) + u"\"";
    if (!tip.empty())
        s += u" \\o \"" + EscapeFieldArgument(tip) + u"\"";
    return s;
}

// Starts from the default options, so switches that are missing keep their defaults, and words
// that match no branch are skipped.
void ParseTocInstruction(std::u16string_view instruction, TTOC_Options& o)
{
    o = TTOC_Options();
    ForEachFieldWord(instruction, [&](const std::u16string& s, auto arg) {
        if (s == u"\\b") {
            if (const std::u16string* v = arg())
                o.Bookmark = *v;
        } else if (s == u"\\e") {
            if (const std::u16string* v = arg()) {
                o.Separator = *v;
                o.SeparatorGiven = 1;
            }
        } else if (s == u"\\n")
            o.PageNumbers = 0;
        else if (s == u"\\o") {
            if (const std::u16string* next = arg()) {
                const std::u16string& v = *next;
                // Only ranges that begin at level 1 are taken: "1-3" sets MaxLevel to 3, while
                // "2-4" leaves the default. The last character alone gives the upper level.
                if (!v.empty() && v[0] == u'1' && v.back() >= u'0' && v.back() <= u'9')
                    o.MaxLevel = uint8_t(std::clamp(v.back() - u'0', 1, 9));
            }
        } else if (s == u"\\p") {
            // The separator text is not kept, but it must be consumed so that it is not read as a
            // switch of its own.
            arg();
        } else if (s.size() == 3 && s[0] == u'\\' && s[1] == u'r' && s[2] >= u'0' && s[2] <= u'9') {
            // The digit is stored less one and held within 0 to 3: \r1 gives 0 and \r4 gives 3.
            // BuildTocInstruction adds the one again.
            o.RightAlignGiven = 1;
            o.RightAlign = uint8_t(std::clamp(s[2] - u'0' - 1, 0, 3));
        } else if (s == u"\\t") {
            if (const std::u16string* v = arg())
                o.Styles = *v;
        } else if (s == u"\\u")
            o.UseOutlineLevels = 1;
    });
}

// A style list takes the place of the level range, so MaxLevel and UseOutlineLevels are written
// only when Styles is empty.
std::u16string BuildTocInstruction(const TTOC_Options& o)
{
    std::u16string s = u"TOC \\h";
    if (!o.Styles.empty())
        s += u" \\t \"" + EscapeFieldArgument(o.Styles) + u"\"";
    else {
        s += u" \\o \"1-" + std::u16string(1, char16_t(u'0' + std::clamp<int>(o.MaxLevel, 1, 9))) + u"\"";
        if (o.UseOutlineLevels)
            s += u" \\u";
    }
    // One of three forms is written: \n without page numbers, \r with a digit for a given
    // alignment, or else \p with a space as separator. The alignment is therefore dropped when
    // page numbers are off.
    if (!o.PageNumbers)
        s += u" \\n";
    else if (o.RightAlignGiven)
        s += u" \\r" + std::u16string(1, char16_t(u'0' + std::clamp<int>(o.RightAlign, 0, 3) + 1));
    else
        s += u" \\p \" \"";
    if (!o.Bookmark.empty())
        s += u" \\b \"" + EscapeFieldArgument(o.Bookmark) + u"\"";
    if (o.SeparatorGiven)
        s += u" \\e \"" + EscapeFieldArgument(o.Separator) + u"\"";
    return s;
}

// A word that is not a two-character switch sets the entry text, and a later one replaces an
// earlier one. Arguments must therefore be consumed by their switches.
void ParseXeInstruction(std::u16string_view instruction, TXEOptions& o)
{
    o = TXEOptions();
    ForEachFieldWord(instruction, [&](const std::u16string& s, auto arg) {
        if (!IsTwoCharSwitch(s))
            o.EntryText = s;
        else if (s == u"\\b")
            o.Bold = 1;
        else if (s == u"\\i")
            o.Italic = 1;
        else if (s == u"\\f") {
            if (const std::u16string* v = arg())
                o.EntryType = *v;
        } else if (s == u"\\r") {
            if (const std::u16string* v = arg())
                o.Bookmark = *v;
        } else if (s == u"\\t") {
            if (const std::u16string* v = arg())
                o.CrossReference = *v;
        } else if (s == u"\\y") {
            // The argument of \y is unused, but left in place it would overwrite the entry text.
            arg();
        }
    });
    o.EntryText = Trim(o.EntryText);
    o.Bookmark = Trim(o.Bookmark);
}

// The level comes from a character glued to the switch, counted from 1 in the text and from 0 in
// the options: \y3 gives level 2. Other words without a branch are ignored.
void ParseIndexInstruction(std::u16string_view instruction, TIndexOptions& o, int32_t userLanguage)
{
    o = TIndexOptions();
    bool languageGiven = false;
    ForEachFieldWord(instruction, [&](const std::u16string& s, auto arg) {
        if (s == u"\\b") {
            if (const std::u16string* v = arg())
                o.Bookmark = *v;
        } else if (s == u"\\c") {
            // The count is held within 0 to 4; an argument without a number gives 0.
            if (const std::u16string* v = arg())
                o.Columns = std::clamp(ParseDecimal(*v, 0), 0, 4);
        } else if (s == u"\\e") {
            if (const std::u16string* next = arg()) {
                const std::u16string& v = *next;
                // Only whether the separator is a tab is kept. An empty argument counts as a tab
                // too.
                o.TabSeparator = (v.empty() || v == u"\t") ? 1 : 0;
            }
        } else if (s == u"\\f") {
            if (const std::u16string* v = arg())
                o.EntryType = *v;
        } else if (s == u"\\h")
            o.Headings = 1;
        else if (s == u"\\r")
            o.RunIn = 1;
        else if (s.size() == 3 && s[0] == u'\\' && s[1] == u'y')
            o.Level = uint8_t(std::clamp(int(s[2]) - int(u'1'), 0, 255));
        else if (s == u"\\z") {
            if (const std::u16string* v = arg()) {
                o.Language = ParseDecimal(*v, 0);
                // A \z with an unreadable number still counts as given and yields language 0, not
                // the user's language.
                languageGiven = true;
            }
        }
    });
    if (!languageGiven)
        o.Language = userLanguage;
}

// Searches the whole instruction and minds case, which is what tells roman from ROMAN. The index
// of the name found is the kind that NumberToText expects, so the order of Names must not change.
// A defaultKind of 255 means none and gives Arabic.
int GetNumberFormatSwitch(std::u16string_view instruction, int defaultKind)
{
    static const char16_t* const Names[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};
    for (int k = 0; k < 5; ++k)
        if (instruction.find(Names[k]) != std::u16string_view::npos)
            return k;
    return defaultKind == 255 ? 0 : defaultKind;
}

// Returns the word after \@, or an empty string if there is none; with several, the last one
// counts.
std::u16string GetDatePicture(std::u16string_view instruction)
{
    const std::vector<std::u16string> a = SplitFieldInstruction(instruction);
    std::u16string picture;
    for (size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == u"\\@")
            picture = a[++i];
    return picture;
}

// Reads the raw text: the code is the run of digits right after the first space, and stays 63 if
// there are none.
int32_t ParseSymbolInstruction(std::u16string_view instruction, std::u16string& fontName)
{
    int32_t code = 63;
    const size_t space = instruction.find(u' ');
    if (space != std::u16string_view::npos) {
        size_t i = space + 1;
        int64_t v = 0;
        bool any = false;
        for (; i < instruction.size() && instruction[i] >= u'0' && instruction[i] <= u'9'; ++i) {
            v = std::min<int64_t>(v * 10 + (instruction[i] - u'0'), INT32_MAX);
            any = true;
        }
        if (any)
            code = int32_t(v);
    }
    fontName.clear();
    const size_t f = instruction.find(u"\\f ");
    if (f != std::u16string_view::npos) {
        std::u16string_view rest = instruction.substr(f + 3);
        size_t b = 0;
        // Skips the spaces and the opening quote, so that the scan below stops at the closing one.
        while (b < rest.size() && (rest[b] == u' ' || IsQuote(rest[b])))
            ++b;
        rest = rest.substr(b);
        size_t e = 0;
        while (e < rest.size() && !IsQuote(rest[e]))
            ++e;
        fontName = Trim(rest.substr(0, e));
    }
    // Symbol fonts may be addressed through codes from 0xF000 up; these are moved down, so 0xF0B7
    // becomes 0xB7. The test needs the font name and so has to follow its parsing.
    if (code > 0xEFFF && !fontName.empty() && IsSymbolFontName(fontName))
        code -= 0xF000;
    return code;
}

std::u16string BuildSymbolInstruction(int32_t code, std::u16string_view fontName)
{
    std::u16string s = u"SYMBOL " + Utf8ToUtf16(std::to_string(code)) + u" \\f \"" + std::u16string(fontName) + u"\"";
    if (code >= 128)
        s += u" \\u";
    return s;
}

// Returns whether \l is present. styleIndex stays -1 when no style matches, and styleName then
// keeps the name as written. Each callback in styles may be null, and its step is then left out.
bool ParseStyleRefInstruction(const TStyleNameLookup& styles, std::u16string_view instruction, int& styleIndex,
                              bool& nFlag, std::u16string& styleName)
{
    bool result = false;
    nFlag = false;
    styleIndex = -1;
    styleName.clear();
    bool nameSet = false;
    const std::vector<std::u16string> a = SplitFieldInstruction(instruction);
    for (size_t i = 0; i < a.size(); ++i) {
        const std::u16string& s = a[i];
        if (s == u"\\l")
            result = true;
        else if (s == u"\\n")
            nFlag = true;
        else if (s == u"\\*") {
            // The word after \* is skipped so that a format name such as MERGEFORMAT is not taken
            // for the style.
            if (i + 1 < a.size())
                ++i;
        } else if (!nameSet && !(s.size() >= 2 && s[0] == u'\\')) {
            // Only the part before the first comma counts, so "Heading 1,h1" looks up "Heading 1".
            styleName = s.substr(0, s.find(u','));
            nameSet = true;
        }
    }
    if (nameSet) {
        // The name is tried as stored first and only then, translated where possible, as a display
        // name. On success the stored name replaces what the field contained.
        int index = styles.FindByName ? styles.FindByName(styles.Context, styleName) : -1;
        if (index < 0 && styles.FindByDisplayName) {
            const std::u16string display = styles.Translate ? styles.Translate(styleName) : styleName;
            index = styles.FindByDisplayName(styles.Context, display);
        }
        if (index >= 0) {
            if (styles.NameOf)
                styleName = styles.NameOf(styles.Context, index);
            styleIndex = index;
        }
    }
    return result;
}

namespace {

// A switch is recognised even when its flag pointer is null, so it does not end up as the
// bookmark. The first remaining word is the bookmark name; later ones are ignored.
void ParseTwoFlagInstruction(std::u16string_view instruction, std::u16string_view first, bool* firstFlag,
                             std::u16string_view second, bool* secondFlag, std::u16string& bookmark)
{
    if (firstFlag)
        *firstFlag = false;
    if (secondFlag)
        *secondFlag = false;
    bookmark.clear();
    bool nameSet = false;
    for (const std::u16string& s : SplitFieldInstruction(instruction)) {
        if (s == first) {
            if (firstFlag)
                *firstFlag = true;
        } else if (s == second) {
            if (secondFlag)
                *secondFlag = true;
        } else if (!nameSet) {
            bookmark = s;
            nameSet = true;
        }
    }
}

}

void ParseRefInstruction(std::u16string_view instruction, bool* hFlag, bool* pFlag, std::u16string& bookmark)
{
    ParseTwoFlagInstruction(instruction, u"\\h", hFlag, u"\\p", pFlag, bookmark);
}

void ParseNoteRefInstruction(std::u16string_view instruction, bool* hFlag, bool* fFlag, std::u16string& bookmark)
{
    ParseTwoFlagInstruction(instruction, u"\\h", hFlag, u"\\f", fFlag, bookmark);
}

bool TField::HasHyperlinkSwitch() const
{
    if (Kind != mkField || (FieldType != ftPageRef && FieldType != ftNoteRef))
        return false;
    bool h = false;
    std::u16string name;
    // The REF parser serves both types because only \h matters here; whatever lands in name is
    // discarded.
    ParseRefInstruction(Text, &h, nullptr, name);
    return h;
}

// Looks for the note reference at the bookmark's start and then just before its end. Returns null
// when the bookmark is absent or neither place has one.
TField* TField::FindNoteRefTarget(TDoc& doc) const
{
    // The index is brought up to date first, since the bookmark's Range is read directly below.
    RebuildFieldIndex(doc);
    std::u16string name;
    ParseNoteRefInstruction(Text, nullptr, nullptr, name);
    TField* bookmark = FindBookmark(doc, name);
    if (!bookmark)
        return nullptr;
    const TDocRange r = bookmark->Range;
    if (TField* ref = FindMarkerOfKindAt(doc, r.Start, mkNoteRef))
        return ref;
    // The end lies behind the bookmark's last character, so the search steps back by one. An empty
    // range has no such character, and at offset 0 there is nothing to step back to.
    if (!IsDocRangeEmpty(r) && r.End.Offset > 0) {
        TDocPos before = r.End;
        --before.Offset;
        return FindMarkerOfKindAt(doc, before, mkNoteRef);
    }
    return nullptr;
}

// ---- results ------------------------------------------------------------------------------------

std::u16string ChangeCase(std::u16string_view text, int kind)
{
    // Kind 1 is upper case, 2 lower case, 3 a capital on the first character only, 4 a capital on
    // each run of letters and digits; other kinds leave the text as it is.
    std::u16string s(text);
    switch (kind) {
    case 1:
        for (char16_t& c : s)
            c = Upper(c);
        break;
    case 2:
        for (char16_t& c : s)
            c = Lower(c);
        break;
    case 3:
        for (char16_t& c : s)
            c = Lower(c);
        if (!s.empty())
            s[0] = Upper(s[0]);
        break;
    case 4: {
        // inRun tells whether the previous character was a letter or digit, so "2nd floor-plan"
        // becomes "2nd Floor-Plan": the n follows a digit and stays small, the p follows a hyphen.
        bool inRun = false;
        for (char16_t& c : s) {
            const bool word = u_isalnum(UChar32(c));
            c = word && !inRun ? Upper(c) : Lower(c);
            inRun = word;
        }
        break;
    }
    default:
        break;
    }
    return s;
}

std::u16string NumberToText(int32_t value, int kind)
{
    // Letters and numerals of a huge value would fill memory; such values stay decimal.
    if (value > 32767)
        kind = 0;
    // Kinds 1 and 3 are the lower-case forms of 2 and 4. An unknown kind falls back to decimal
    // digits.
    switch (kind) {
    case 1: return ChangeCase(IntToLetters(value), 2);
    case 2: return IntToLetters(value);
    case 3: return ChangeCase(IntToRoman(value), 2);
    case 4: return IntToRoman(value);
    default: return Utf8ToUtf16(std::to_string(value));
    }
}

// Translates Word's format codes, which run in another order than the kinds of NumberToText. Any
// other code gives a symbol mark, which is empty for zero and negative numbers.
std::u16string FormatNumberByWordCode(int32_t value, int32_t code)
{
    switch (code) {
    case 0: return NumberToText(value, 0);
    case 1: return NumberToText(value, 4);
    case 2: return NumberToText(value, 3);
    case 3: return NumberToText(value, 2);
    case 4: return NumberToText(value, 1);
    default: {
        if (value <= 0)
            return {};
        if (value > 32767)
            return NumberToText(value, 0); // a wild number must not make a huge mark
        static const char16_t Symbols[4] = {u'*', 0x2020, 0x2021, 0x00A7};
        // The four symbols take turns, and each full round adds one repetition: 1 gives one
        // asterisk, 4 the section sign, and 5 gives (5+3)/4 = 2 asterisks.
        return std::u16string(size_t((value + 3) / 4), Symbols[(value - 1) % 4]);
    }
    }
}

// The first name of the list found in Text wins, wherever it stands there. Its index plus one is
// the kind for ChangeCase, so the two orders must stay in step.
std::u16string TField::ApplyCase(std::u16string_view text) const
{
    static const char16_t* const Names[] = {u"Upper", u"Lower", u"FirstCap", u"Caps"};
    for (int k = 0; k < 4; ++k)
        if (Text.find(Names[k]) != std::u16string::npos)
            return ChangeCase(text, k + 1);
    return std::u16string(text);
}

std::u16string TField::FormatNumber(int32_t value, int defaultKind) const
{
    return ApplyCase(NumberToText(value, GetNumberFormatSwitch(Text, defaultKind)));
}

// Reads the picture as runs of one letter, where the run's length picks the form: dd.MM.yy HH:mm
// gives 05.03.24 07:08 for 5 March 2024, 7:08. Capital M is the month and small m the minute.
// Characters without a meaning are copied.
std::u16string FormatWordDatePicture(std::u16string_view p, TDateTime date)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(date, y, mo, d);
    DecodeTime(date, h, mi, s, ms);
    const TFormatSettings& fs = FormatSettings;
    auto two = [](int v) { return Utf8ToUtf16((v < 10 ? "0" : "") + std::to_string(v)); };
    std::u16string out;
    size_t i = 0;
    // Counts the equal letters from position i. It is called only where p[i] itself matches, so it
    // returns at least 1 and the outer loop moves on.
    auto run = [&](char16_t c, bool anyCase) {
        size_t n = 0;
        while (i + n < p.size() && (p[i + n] == c || (anyCase && Lower(p[i + n]) == Lower(c))))
            ++n;
        return n;
    };
    while (i < p.size()) {
        const char16_t c = p[i];
        // Text between apostrophes is copied without them; if the second is missing, the rest of
        // the picture is taken literally.
        if (c == u'\'') {
            const size_t e = p.find(u'\'', i + 1);
            out += p.substr(i + 1, (e == std::u16string_view::npos ? p.size() : e) - i - 1);
            i = e == std::u16string_view::npos ? p.size() : e + 1;
            continue;
        }
        // Must come before the single letters, or the M in AM/PM would be replaced by the month
        // and the m in am/pm by the minutes.
        if (p.substr(i, 5) == u"AM/PM" || p.substr(i, 5) == u"am/pm") {
            std::u16string t = h < 12 ? fs.TimeAMString : fs.TimePMString;
            out += p[i] == u'a' ? ChangeCase(t, 2) : t;
            i += 5;
            continue;
        }
        size_t n;
        if (c == u'd' || c == u'D') {
            n = run(u'd', true);
            // Five or more d's ask for a whole date in the system's short or long form; three or
            // four give the day's name, and fewer its number.
            if (n >= 5)
                out += FormatDateTime(n == 5 ? std::u16string_view(u"ddddd") : std::u16string_view(u"dddddd"), date);
            else if (n == 4)
                out += fs.LongDayNames[size_t(DayOfWeek(date) - 1)];
            else if (n == 3)
                out += fs.ShortDayNames[size_t(DayOfWeek(date) - 1)];
            else
                out += n == 2 ? two(d) : Utf8ToUtf16(std::to_string(d));
        } else if (c == u'M') {
            n = run(u'M', false);
            if (n >= 4)
                out += fs.LongMonthNames[size_t(mo - 1)];
            else if (n == 3)
                out += fs.ShortMonthNames[size_t(mo - 1)];
            else
                out += n == 2 ? two(mo) : Utf8ToUtf16(std::to_string(mo));
        } else if (c == u'y' || c == u'Y') {
            n = run(u'y', true);
            out += n >= 3 ? Utf8ToUtf16(std::to_string(y)) : two(y % 100);
        } else if (c == u'h' || c == u'H') {
            n = run(c, false);
            // On the 12-hour clock both midnight and noon show 12, and 13 becomes 1.
            const int v = c == u'H' ? h : (h % 12 == 0 ? 12 : h % 12);
            out += n >= 2 ? two(v) : Utf8ToUtf16(std::to_string(v));
        } else if (c == u'm') {
            n = run(u'm', false);
            out += n >= 2 ? two(mi) : Utf8ToUtf16(std::to_string(mi));
        } else if (c == u's' || c == u'S') {
            n = run(u's', true);
            out += n >= 2 ? two(s) : Utf8ToUtf16(std::to_string(s));
        } else if (c == u't') {
            n = run(u't', false);
            const std::u16string& t = h < 12 ? fs.TimeAMString : fs.TimePMString;
            out += n >= 2 ? t : t.substr(0, 1);
        } else {
            out += c;
            n = 1;
        }
        i += n;
    }
    return out;
}

// A zero date means no date and gives empty text. Without a \@ picture the default depends on
// whether this is a time field.
std::u16string TField::FormatDate(int32_t language, TDateTime date) const
{
    if (date == 0)
        return {};
    std::u16string picture = GetDatePicture(Text);
    if (picture.empty())
        picture = FirstDateFormatOfLanguage(language, FieldType == ftTime);
    return ApplyCase(FormatWordDatePicture(picture, date));
}

// Returns true only when the visible mark changes, so a caller can tell whether the text needs an
// update. The same number can still give a new mark: 5 turns from "5" into "v" when the section's
// format code goes from 0 to 2.
bool TField::SetNoteNumber(const TSection& section, int32_t number)
{
    Number = number;
    // A reference without a partner is numbered by the footnote settings.
    const bool endnote = Partner && Partner->NoteKind == ntEndnote;
    const TNoteSettings& ns = endnote ? section.Endnotes : section.Footnotes;
    std::u16string mark = FormatNumberByWordCode(number, ns.NumberFormat);
    if (mark == MarkText)
        return false;
    MarkText = std::move(mark);
    return true;
}
