/*
 * Maps document languages to proofing modules, normalizes words for the spell checker and keeps
 * character tables per language. The words exist both as bytes in the language's code page and as
 * UTF-16, and the two forms of normalization follow the same steps. TLangChars builds its tables
 * on first use and caches them for the byte-based functions. Languages whose module is missing
 * collect in one shared queue, which the install offer works through with a cursor. Helpers for
 * reading and decoding dictionary files stand at the end.
 */
#include "proofing/Languages.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "platform/CharType.h"
#include "platform/CodePages.h"
#include "platform/Launch.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "proofing/ProofingData.h"

using zrv::platform::Utf16ToUtf8;

// A key is a primary language id, except for the two Norwegian rows, which hold full ids because
// they share the primary id 0x14. FindProofingModule has to build its search key in the same way.
// The last column lists packages separated by spaces, as SplitWords expects.
const TProofingModule ProofingModules[ProofingModuleCount] = {
    {0x02, "Bulgarian", "bg", "hunspell-bg hyphen-bg mythes-bg"},
    {0x05, "Czech", "cz", "hunspell-cs hyphen-cs mythes-cs"},
    {0x06, "Danish", "da", "hunspell-da hyphen-da mythes-da"},
    {0x13, "Dutch", "du", "hunspell-nl hyphen-nl mythes-nl"},
    {0x09, "English", "en", "hunspell-en-us hunspell-en-gb hyphen-en-us hyphen-en-gb mythes-en-us"},
    {0x25, "Estonian", "et", "hunspell-et"},
    {0x0C, "French", "fr", "hunspell-fr hyphen-fr mythes-fr"},
    {0x07, "German", "de_new", "hunspell-de-de hyphen-de mythes-de"},
    {0x08, "Greek", "gr", "hunspell-el hyphen-el mythes-el"},
    {0x0E, "Hungarian", "hu", "hunspell-hu hyphen-hu mythes-hu"},
    {0x3C, "Irish", "ir", "hunspell-gd hyphen-ga"},
    {0x10, "Italian", "it", "hunspell-it hyphen-it mythes-it"},
    {0x76, "Latin", "la", "hunspell-la"},
    {0x26, "Latvian", "lv", "hunspell-lv hyphen-lv mythes-lv"},
    {0x27, "Lithuanian", "lt", "hunspell-lt hyphen-lt"},
    {0x0414, "Norwegian (Bokmal)", "no_bokmal", "hunspell-no hyphen-no mythes-no"},
    {0x0814, "Norwegian (Nynorsk)", "no_nynorsk", "hunspell-no hyphen-no mythes-no"},
    {0x15, "Polish", "pl", "hunspell-pl hyphen-pl mythes-pl"},
    {0x16, "Portuguese", "pt", "hunspell-pt-pt hunspell-pt-br hyphen-pt-pt hyphen-pt-br mythes-pt-pt"},
    {0x19, "Russian", "ru", "hunspell-ru hyphen-ru mythes-ru"},
    {0x1A, "Croatian and Serbian", "sr", "hunspell-hr hunspell-sr hyphen-hr hyphen-sr"},
    {0x1B, "Slovak", "sk", "hunspell-sk hyphen-sk mythes-sk"},
    {0x24, "Slovenian", "sl", "hunspell-sl hyphen-sl mythes-sl"},
    {0x0A, "Spanish", "es", "hunspell-es hyphen-es mythes-es"},
    {0x1D, "Swedish", "se", "hunspell-sv hyphen-sv mythes-sv"},
    {0x1F, "Turkish", "tr", "hunspell-tr"},
    {0x22, "Ukrainian", "ua", "hunspell-uk hyphen-uk mythes-uk"},
};

const char* const CliticEndings[CliticCount] = {"'", "'d", "'ll", "'re", "'s", "'ve"};

// Folds regional variants onto the ids that proofing data is kept under. English becomes 0x0409
// for sublanguages 1 and 13 and 0x0809 otherwise, so 0x0C09 gives 0x0809. Austrian German 0x0C07
// becomes 0x0407. The languages returned early keep their variant. Passing a result in again gives
// the same id, so callers may normalize twice.
int32_t ProofingLanguageOf(int32_t language)
{
    const int32_t p = PrimaryLanguage(language);
    const int32_t s = SubLanguage(language);
    int32_t s2 = 1;
    switch (p) {
    case 0x09:
        s2 = s == 1 || s == 13 ? 1 : 2;
        break;
    case 0x14:
    case 0x16:
    case 0x3C:
        return language & 0xFFFF;
    case 0x1A:
        s2 = s == 1 || s == 2 || s == 4 || s == 5 || s == 6 ? 1 : 3;
        break;
    default:
        break;
    }
    return (s2 << 10) | p;
}

// Norwegian needs its variant: 0x0414 is found but a bare 0x14 is not. For other languages the
// sublanguage is ignored, so 0x0816 finds the row with key 0x16.
int FindProofingModule(int32_t language)
{
    const int32_t key = PrimaryLanguage(language) == 0x14 ? (language & 0xFFFF) : PrimaryLanguage(language);
    for (int i = ProofingModuleCount - 1; i >= 0; --i)
        if (ProofingModules[i].Key == key)
            return i;
    return -1;
}

// Only single-byte pages qualify, because TLangChars indexes its tables by one byte. A language
// with no ANSI page or a multi-byte one falls back to 1252.
uint32_t ProofingCodePage(int32_t language)
{
    const uint32_t cp = LanguageAnsiCodePage(uint32_t(language));
    return cp != 0 && zrv::platform::IsSingleByteCodePage(cp) ? cp : 1252;
}

bool IsApostropheCharA(uint8_t ch, int32_t language)
{
    if (ch == 0x27 || ch == 0x60 || ch == 0x91 || ch == 0x92)
        return true;
    // Byte 0xB4 is the one whose meaning depends on the page: in 1251 it is the letter U+0491,
    // which must not turn into an apostrophe.
    if (ch != 0xB4)
        return false;
    // The acute accent only where the language's page has it at 0xB4, as 1252 does.
    return TLangChars::Of(language).Wide[0xB4] == u'\u00B4';
}

bool IsApostropheChar(char16_t ch)
{
    return ch == 0x27 || ch == 0x60 || ch == 0x2018 || ch == 0x2019 || ch == 0xB4;
}

// Each replacement is one byte for one byte, so the result has the length of the input and offsets
// into it stay valid.
std::string NormalizeQuotesA(std::string_view text, int32_t language)
{
    std::string out(text);
    for (char& c : out) {
        const uint8_t b = uint8_t(c);
        if (b == 0x84 || b == 0x93 || b == 0x94 || b == 0xAB || b == 0xBB)
            c = '"';
        else if (IsApostropheCharA(b, language))
            c = '\'';
    }
    return out;
}

namespace {

// Cuts an English or Dutch clitic ending off a word of more than two characters.
template <class Str, class SameNoCase>
bool StripEnding(Str& word, int32_t language, SameNoCase same)
{
    // Expects apostrophes already turned into the plain one, since it compares with that character
    // only. At most one ending goes: "dogs'" becomes "dogs" and "we'll" becomes "we". Words of one
    // or two characters are left whole.
    const int32_t p = PrimaryLanguage(language);
    if ((p != LANG_ENGLISH && p != LANG_DUTCH) || word.size() <= 2)
        return false;
    if (word.back() == '\'') {
        word.pop_back();
        return true;
    }
    for (const char* ending : CliticEndings) {
        const size_t n = std::char_traits<char>::length(ending);
        // Dutch loses a closing apostrophe or "'s", but none of the other endings.
        if (p == LANG_DUTCH && std::string_view(ending) != "'s")
            continue;
        // At least one character must remain, so the three-character word "'ve" is not cut down to
        // nothing.
        if (n >= word.size())
            continue;
        Str tail;
        for (size_t i = 0; i < n; ++i)
            tail.push_back(typename Str::value_type(uint8_t(ending[i])));
        if (same(word.substr(word.size() - n), tail)) {
            word.resize(word.size() - n);
            return true;
        }
    }
    return false;
}

bool LigatureLanguage(int32_t language)
{
    const int32_t p = PrimaryLanguage(language);
    return p == LANG_ENGLISH || p == LANG_FRENCH;
}

}

// The apostrophes are unified first because StripEnding depends on it, and ligatures are expanded
// last, on the shortened word. The result tells whether the word changed at all, by comparison
// with a copy, so the return value of StripEnding is not needed.
bool NormalizeWordA(std::string& word, int32_t language, bool stripEnding)
{
    const std::string before = word;
    for (char& c : word) {
        if (c == 0x0C)
            c = '-';
        else if (IsApostropheCharA(uint8_t(c), language))
            c = '\'';
    }
    const TLangChars& lc = TLangChars::Of(language);
    if (stripEnding)
        StripEnding(word, language, [&](const std::string& a, const std::string& b) { return lc.SameNoCase(a, b); });
    if (LigatureLanguage(language))
        word = ProofingData().ExpandLigaturesA(language, word);
    return word != before;
}

// The UTF-16 counterpart of NormalizeWordA. Its apostrophe test needs no language, since a UTF-16
// character means the same everywhere, but the case-insensitive comparison of endings still does.
bool NormalizeWord(std::u16string& word, int32_t language, bool stripEnding)
{
    const std::u16string before = word;
    for (char16_t& c : word) {
        if (c == 0x0C)
            c = u'-';
        else if (IsApostropheChar(c))
            c = u'\'';
    }
    if (stripEnding)
        StripEnding(word, language, [&](const std::u16string& a, const std::u16string& b) {
            return CompareNoCase(uint32_t(language), a, b) == 0;
        });
    if (LigatureLanguage(language))
        word = ProofingData().ExpandLigatures(language, word);
    return word != before;
}

// Recognizes endings in brackets, such as the "s" in "dog(s)" or the French "e" in "petit(e)". For
// "dog(s)" with offset 4 and length 1 the characters at 3 and 5 are tested. An offset of 0 has no
// character before it and is refused.
bool IsOptionalPluralSuffix(TDoc& doc, int32_t par, int32_t offset, int32_t length, std::string_view word,
                            int32_t language)
{
    if (offset <= 0 || length <= 0)
        return false;
    const int32_t p = PrimaryLanguage(language);
    const std::string up = TLangChars::Of(language).ToUpper(word);
    const bool qualifies = (p == LANG_ENGLISH && (up == "S" || up == "ES")) ||
                           (p == LANG_FRENCH && (up == "E" || up == "S"));
    if (!qualifies)
        return false;
    TPar* pr = doc.Par(par);
    if (!pr)
        return false;
    return pr->CharAt(offset - 1) == u'(' && pr->CharAt(offset + length) == u')';
}

// ---- TLangChars ------------------------------------------------------------

const TLangChars& TLangChars::Of(int32_t language)
{
    // Entries are never removed and live behind pointers, so a returned reference stays valid
    // while other languages are added.
    static std::map<int32_t, std::unique_ptr<TLangChars>> cache;
    language &= 0xFFFF;
    auto it = cache.find(language);
    if (it != cache.end())
        return *it->second;
    auto t = std::make_unique<TLangChars>();
    t->Language = language;
    t->CodePage = ProofingCodePage(language);
    char bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    const std::u16string wide = zrv::platform::CodePageToUtf16(t->CodePage, std::string_view(bytes, 256));
    // If the page does not convert to exactly one character per byte, each byte stands for the
    // character of the same number, which keeps the table fully filled.
    for (int i = 0; i < 256; ++i)
        t->Wide[i] = wide.size() == 256 ? wide[size_t(i)] : char16_t(i);
    // Mapped one character at a time so that a character whose other case
    // the page lacks (or that maps to two) keeps itself.
    for (int i = 0; i < 256; ++i) {
        t->Upper[i] = t->Lower[i] = uint8_t(i);
        const std::u16string u1 = LanguageUpperCase(uint32_t(language), std::u16string_view(&t->Wide[i], 1));
        const std::u16string l1 = LanguageLowerCase(uint32_t(language), std::u16string_view(&t->Wide[i], 1));
        bool usedDefault = false;
        if (u1.size() == 1 && u1[0] != t->Wide[i]) {
            const std::string b = zrv::platform::Utf16ToCodePage(t->CodePage, u1, '?', &usedDefault);
            // A character the page cannot hold comes back as the substitute with the flag set.
            // Without this test a question mark would be recorded as its upper case.
            if (!usedDefault && b.size() == 1)
                t->Upper[i] = uint8_t(b[0]);
        }
        // Cleared again because the conversion to upper case may have set it.
        usedDefault = false;
        if (l1.size() == 1 && l1[0] != t->Wide[i]) {
            const std::string b = zrv::platform::Utf16ToCodePage(t->CodePage, l1, '?', &usedDefault);
            if (!usedDefault && b.size() == 1)
                t->Lower[i] = uint8_t(b[0]);
        }
        // A byte is a letter if it has another case, or if it is an alphanumeric character from
        // U+00AA upwards. The second test admits caseless letters such as the sharp s of 1252,
        // whose capital the page lacks.
        t->Letter[i] = i >= 0x20 && (t->Upper[i] != i || t->Lower[i] != i ||
                                     (t->Wide[i] >= 0xAA && IsCharAlphaNumericW(t->Wide[i]) && !(t->Wide[i] >= u'0' && t->Wide[i] <= u'9')));
    }
    // Taken before the pointer is moved into the map; the move hands over ownership but leaves the
    // object where it is.
    const TLangChars& ref = *t;
    cache.emplace(language, std::move(t));
    return ref;
}

// Gives one character per byte, so positions in the wide text equal positions in the bytes.
std::u16string TLangChars::ToWide(std::string_view s) const
{
    std::u16string out(s.size(), u'\0');
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = Wide[uint8_t(s[i])];
    return out;
}

std::string TLangChars::FromWide(std::u16string_view s) const
{
    return zrv::platform::Utf16ToCodePage(CodePage, s);
}

std::string TLangChars::ToUpper(std::string_view s) const
{
    std::string out(s);
    for (char& c : out)
        c = char(Upper[uint8_t(c)]);
    return out;
}

std::string TLangChars::ToLower(std::string_view s) const
{
    std::string out(s);
    for (char& c : out)
        c = char(Lower[uint8_t(c)]);
    return out;
}

// Judges each piece between blanks, apostrophes and hyphens on its own. A piece is mixed if it has
// both cases and either starts in lower case or has more than one capital: "iPhone" and "McDonald"
// are mixed, while "Paris", "USA" and "Jean-Paul" are not.
bool TLangChars::MixedCase(std::string_view s) const
{
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\'' && s[j] != '-')
            ++j;
        int uppers = 0;
        bool lower = false;
        for (size_t k = i; k < j; ++k) {
            const uint8_t c = uint8_t(s[k]);
            if (IsUpper(c))
                ++uppers;
            else if (IsLower(c))
                lower = true;
        }
        // An empty piece, as between two hyphens, has no capitals and fails the first test.
        if (uppers > 0 && lower && (IsLower(uint8_t(s[i])) || uppers > 1))
            return true;
        i = j + 1;
    }
    return false;
}

// Texts of up to 128 bytes are widened into stack buffers, which saves two allocations per call;
// longer ones go through ToWide with the same result.
int TLangChars::Compare(std::string_view a, std::string_view b) const
{
    char16_t ba[128], bb[128];
    if (a.size() <= 128 && b.size() <= 128) {
        for (size_t i = 0; i < a.size(); ++i)
            ba[i] = Wide[uint8_t(a[i])];
        for (size_t i = 0; i < b.size(); ++i)
            bb[i] = Wide[uint8_t(b[i])];
        return CompareNoCase(uint32_t(Language), std::u16string_view(ba, a.size()), std::u16string_view(bb, b.size()));
    }
    return CompareNoCase(uint32_t(Language), ToWide(a), ToWide(b));
}

std::string TLangChars::SortKey(std::string_view s) const
{
    return SortKeyNoCase(uint32_t(Language), ToWide(s));
}

// ---- missing languages -----------------------------------------------------

TMissingLanguages& MissingProofingLanguages()
{
    static TMissingLanguages q;
    return q;
}

// Ids keeps the languages already offered as well, so the duplicate test also prevents a second
// offer. A language with no row in the module table is not queued, as there would be no packages
// to name.
void QueueMissingLanguage(int32_t language)
{
    TMissingLanguages& q = MissingProofingLanguages();
    if (FindProofingModule(language) < 0)
        return;
    if (std::find(q.Ids.begin(), q.Ids.end(), language) == q.Ids.end())
        q.Ids.push_back(language);
}

void RemoveMissingLanguage(int32_t language)
{
    TMissingLanguages& q = MissingProofingLanguages();
    auto it = std::find(q.Ids.begin(), q.Ids.end(), language);
    if (it == q.Ids.end())
        return;
    const size_t index = size_t(it - q.Ids.begin());
    q.Ids.erase(it);
    // Removing an entry already passed shifts the rest down by one. With three entries and Cursor
    // 2, removing the first leaves Cursor 1, which still points at the last entry.
    if (index < q.Cursor)
        --q.Cursor;
}

namespace {

std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> out;
    std::string w;
    for (const char* p = text;; ++p) {
        // The terminator is handled like a blank, so the last word is stored before the loop ends.
        // Runs of blanks give no empty words.
        if (*p == ' ' || *p == 0) {
            if (!w.empty())
                out.push_back(w);
            w.clear();
            if (!*p)
                break;
        } else {
            w.push_back(*p);
        }
    }
    return out;
}

// PackageKit's session interface installs packages after its own
// confirmation; the package names come from the table above only.
bool InstallPackagesThroughPackageKit(const std::vector<std::string>& packages)
{
    // Without a session bus the call has no one to reach, so the caller is told at once and can
    // show its advice to install by hand.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus || std::string_view(bus) == "disabled:")
        return false;
    // Builds the array in the text form gdbus parses, for example ['hunspell-lt', 'hyphen-lt'].
    // The names are not escaped, which holds as long as the table has no quotes in them.
    std::string list = "[";
    for (size_t i = 0; i < packages.size(); ++i)
        list += (i ? ", '" : "'") + packages[i] + "'";
    list += "]";
    // True means that the launch reported 0, not that the packages have been installed.
    return zrv::platform::LaunchDetached({"gdbus", "call", "--session", "--dest", "org.freedesktop.PackageKit",
                                          "--object-path", "/org/freedesktop/PackageKit", "--method",
                                          "org.freedesktop.PackageKit.Modify.InstallPackageNames", "uint32 0", list,
                                          "show-confirm-search,hide-finished"}) == 0;
}

}

// Works through the queue from the cursor, asking for each language, or takes a single entry
// without asking if noQuestion is set. The result is true once at least one install request was
// launched.
bool OfferProofingModuleDownload(bool noQuestion)
{
    TMissingLanguages& q = MissingProofingLanguages();
    if (q.Running)
        return false;
    // Blocks a nested call while a message box is open. Leaving the loop has to go through the
    // reset at the end, so the loop uses break and not return.
    q.Running = true;
    bool result = false;
    while (q.Cursor < q.Ids.size()) {
        // The cursor moves on before the question, so a declined language is not asked about
        // again. The loop condition rereads the size, which may change while a message is shown.
        const int32_t language = q.Ids[q.Cursor++];
        ProofingNoticeServices.RemoveNotifications(language);
        const int row = FindProofingModule(language);
        if (row < 0) {
            if (noQuestion)
                break;
            continue;
        }
        std::u16string name = GetLanguageDisplayName(uint32_t(language));
        if (name.empty())
            name = zrv::platform::Utf8ToUtf16(ProofingModules[row].Name);
        const std::vector<std::string> packages = SplitWords(ProofingModules[row].Packages);
        std::string joined;
        for (const std::string& p : packages)
            joined += (joined.empty() ? "" : ", ") + p;
        if (!noQuestion) {
            const std::string text = "The proofing module for language " + Utf16ToUtf8(name) +
                                     " is unavailable or not completely installed.\r\rIt comes with the packages " +
                                     joined + ". Would you like to install them now?";
            if (AskOptionalMessage(text, mkConfirmation, 40) != mrYes)
                continue;
        }
        if (InstallPackagesThroughPackageKit(packages))
            result = true;
        else
            AskMessageBox("The packages " + joined + " could not be installed from here. Please install them with "
                          "your system's software manager, then start the program again.",
                          mkInformation, mbOK);
        if (noQuestion)
            break;
    }
    q.Running = false;
    return result;
}

bool ReadFileBytes(const std::u16string& path, std::string& out)
{
    std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // The test is on the input stream because writing an empty buffer sets the fail state of the
    // string stream. An empty file therefore succeeds with empty text, and on failure out keeps
    // its old value.
    if (in.bad())
        return false;
    out = ss.str();
    return true;
}

// The first line names the charset, and cutting at either line-end character handles both kinds of
// line ends. The text itself is decoded from the given offset, so 0 keeps the charset line in the
// result.
std::u16string DecodeDictionaryText(const std::string& bytes, size_t from)
{
    std::string charset = bytes.substr(0, bytes.find_first_of("\r\n"));
    while (!charset.empty() && (charset.back() == ' ' || charset.back() == '\t'))
        charset.pop_back();
    // The offset is limited to the size because substr throws when it starts beyond the end.
    const std::string_view text = std::string_view(bytes).substr(std::min(from, bytes.size()));
    bool supported = false;
    std::u16string out;
    if (charset != "UTF-8")
        out = zrv::platform::CharsetToUtf16(charset.c_str(), text, &supported);
    // This covers both a file declared as UTF-8, for which no conversion was tried, and a charset
    // the converter does not support.
    if (!supported)
        out = zrv::platform::Utf8ToUtf16(text);
    return out;
}

// A UTF-8 byte order mark decides the encoding and is dropped from the text. Without it the bytes
// are read in the language's ANSI page, or in 1252 if it has none.
std::u16string DecodeMarkedOrAnsiText(const std::string& bytes, uint32_t language)
{
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return zrv::platform::Utf8ToUtf16(std::string_view(bytes).substr(3));
    const uint32_t cp = LanguageAnsiCodePage(language);
    return zrv::platform::CodePageToUtf16(cp ? cp : 1252, bytes);
}
