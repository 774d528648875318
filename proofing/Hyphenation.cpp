// Hyphenation by Liang patterns and the user's exceptions. The patterns
// sit in a trie with their digits compiled, and each word's result is kept,
// so a long document costs one walk per distinct word; the results are
// those of trying every pattern in file order.
#include "proofing/Hyphenation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editing/Editing.h"
#include "foundation/Languages.h"
#include "foundation/TextLines.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Utils.h"
#include "document/UndoRecords.h"
#include "editing/Hyphenate.h"
#include "layout/LineDeps.h"
#include "platform/App.h"
#include "platform/CodePages.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "proofing/Languages.h"
#include "proofing/ProofingData.h"
#include "proofing/ProofingSession.h"
#include "proofing/Spellcheck.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The error_code overload returns false for a missing or unreadable path instead of throwing, and
// a folder is false as well, so callers can probe one candidate after another.
bool IsFile(const std::u16string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(Utf16ToUtf8(path)), ec);
}

// Exception keys are sorted, searched and lower-cased under this one language, not under the
// language being hyphenated. The sort in SetExceptionLines and the search in FindException must
// agree on it, or the binary search misses entries.
uint32_t UserLanguage()
{
    return GetUserDefaultLangID();
}

// The value of a keyword line: from the second character after the keyword.
int32_t KeywordValue(const std::u16string& line, size_t keywordLength)
{
    // One character after the keyword is skipped whatever it is, so "LEFTHYPHENMIN 3" with length
    // 13 yields 3. A line with nothing behind that separator gives the default of 2.
    if (line.size() <= keywordLength + 1)
        return 2;
    const std::string v = Utf16ToUtf8(line.substr(keywordLength + 1));
    // Anything but plain digits falls back to 2, even a trailing blank. The limit of nine digits
    // keeps std::stoi within the range of an int, so it cannot throw.
    if (v.empty() || v.size() > 9 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 2;
    return std::stoi(v);
}

bool StartsWith(const std::u16string& s, std::u16string_view k)
{
    return s.size() >= k.size() && std::u16string_view(s).substr(0, k.size()) == k;
}

// Blank lines count as comments, so one among the leading lines of a system file does not end the
// search for keywords in LoadPatternLines.
bool IsComment(const std::u16string& line)
{
    return line.empty() || line[0] == u'#' || line[0] == u'%';
}

// libhyphen's keyword lines, which carry no pattern.
bool IsSystemKeyword(const std::u16string& line)
{
    static const std::u16string_view keywords[] = {u"LEFTHYPHENMIN",         u"RIGHTHYPHENMIN",
                                                    u"COMPOUNDLEFTHYPHENMIN", u"COMPOUNDRIGHTHYPHENMIN",
                                                    u"NOHYPHEN",              u"NEXTLEVEL"};
    // This is a prefix test, so the keyword's value may follow on the same line.
    for (auto k : keywords)
        if (StartsWith(line, k))
            return true;
    return false;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The settings as they were read and the key their version stores a
// language's exceptions under; false when the stored text is absent.
bool ReadStoredExceptions(int32_t id, std::u16string& text)
{
    TOptionsHolder* holder = GetOptionsHolder();
    TSettingsStorage* s = holder ? holder->GetStorage() : nullptr;
    if (!s)
        return false;
    const int32_t version = GetSettingsVersion();
    const int32_t primary = PrimaryLanguage(id);
    // Exceptions are stored on one line with "||" between them: "a-b||c-d" becomes two lines. A
    // single bar is kept as text.
    auto breaks = [](std::string v) {
        std::string r;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '|' && i + 1 < v.size() && v[i + 1] == '|') {
                r += "\r\n";
                ++i;
            } else {
                r += v[i];
            }
        }
        return r;
    };
    if (version >= 40200004) {
        s->SelectKey("Hyphenation");
        // From 40305000 on the value is named by the full language id, before that by the primary
        // language alone, so variants of one language then share a list. For id 1033 the names are
        // "1033" and "9".
        const std::string v = s->ReadString(std::to_string(version >= 40305000 ? id : primary), "");
        if (v.empty())
            return false;
        text = Utf8ToUtf16(breaks(v));
        return true;
    }
    const std::string key = "Hyphenation\\" + std::to_string(primary);
    if (!s->KeyExists(key))
        return false;
    const std::string v = s->ReadLongText(key, "");
    // Settings below 40200004 hold the text in the language's ANSI code page rather than UTF-8,
    // with 1252 used when no page is known.
    uint32_t cp = LanguageAnsiCodePage(uint32_t(id));
    text = zrv::platform::CodePageToUtf16(cp ? cp : 1252, breaks(v));
    return true;
}

// The system's hyphen dictionary for a spell checker: by its dictionaries'
// names, then by the language's locale.
std::u16string SystemPatternFile(TSpellchecker* checker, int32_t language)
{
    // The order of the stems is the order of preference, since the first existing file wins. A
    // dictionary "/x/de_DE.dic" gives the stem "de_DE" and so the file "hyph_de_DE.dic" in the
    // system folder.
    std::vector<std::string> stems;
    if (checker)
        for (const TLexiconEntry& e : checker->Fixed) {
            std::string name = Utf16ToUtf8(e.Path);
            // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, which keeps the
            // whole name.
            name = name.substr(name.find_last_of('/') + 1);
            if (name.size() > 4 && name.substr(name.size() - 4) == ".dic")
                stems.push_back(name.substr(0, name.size() - 4));
        }
    const std::string locale = LanguageLocaleName(uint32_t(language));
    if (!locale.empty()) {
        stems.push_back(locale);
        // The bare language comes last as the fallback: a locale "de_AT" tries "de_AT" and then
        // "de".
        stems.push_back(locale.substr(0, locale.find('_')));
    }
    for (const std::string& stem : stems) {
        const std::u16string path = ProofingSession.Hyphenation.SystemFolder + u"hyph_" + Utf8ToUtf16(stem) + u".dic";
        if (IsFile(path))
            return path;
    }
    return {};
}

}

std::u16string SystemHyphenationFolder()
{
    return ProofingSession.Hyphenation.SystemFolder;
}

// The slash is added because SystemPatternFile appends the file name directly. Languages already
// in Items keep the patterns they loaded; a new folder counts only for entries made afterwards.
void SetSystemHyphenationFolder(const std::u16string& folder)
{
    ProofingSession.Hyphenation.SystemFolder = folder;
    if (!ProofingSession.Hyphenation.SystemFolder.empty() && ProofingSession.Hyphenation.SystemFolder.back() != u'/')
        ProofingSession.Hyphenation.SystemFolder += u'/';
}

// ---- pattern matching ----------------------------------------------------------

int MatchHyphPattern(std::u16string_view p, std::u16string_view d, std::vector<int32_t>& positions)
{
    positions.clear();
    const size_t L = p.size();
    if (L == 0 || d.size() < L)
        return 0;
    // Compares the first characters of p with d from the 1-based position s, where a question mark
    // in p matches whatever stands there.
    auto at = [&](size_t s, size_t compared) {
        for (size_t j = 0; j < compared; ++j)
            if (p[j] != u'?' && p[j] != d[s - 1 + j])
                return false;
        return true;
    };
    if (p[0] == u'.') {
        if (at(1, L))
            positions.push_back(1);
    } else if (p[L - 1] == u'.') {
        // A closing dot ties the pattern to the end of d, so one start position is possible. The
        // dot itself is not compared, which relies on d being a dotted word.
        const size_t s = d.size() - L + 1;
        if (s >= 2 && at(s, L - 1))
            positions.push_back(int32_t(s));
    } else {
        // Position 1 is left to patterns with a leading dot. With p "ab" and d ".abab." the loop
        // tests 5, 4, 3, 2 and stores 4, then 2.
        for (size_t s = d.size() - L + 1; s >= 2; --s)
            if (at(s, L))
                positions.push_back(int32_t(s));
    }
    return int(positions.size());
}

// ---- language data -------------------------------------------------------------

TLangHyphData::TLangHyphData(int32_t language, const std::u16string& fileName) : id(language)
{
    // The save at exit makes entries only to carry their exceptions.
    const bool closing = Application && Application->Terminated();
    // An entry made while the program terminates skips the pattern file, as only its exceptions
    // are needed then. A file that cannot be read is passed over in the same way, and the
    // exceptions are still loaded.
    if (!closing && !fileName.empty()) {
        std::string bytes;
        if (ReadFileBytes(fileName, bytes)) {
            const bool system = fileName.size() > 4 && fileName.substr(fileName.size() - 4) == u".dic";
            std::u16string text;
            if (system) {
                // The first line, which names the encoding, stays for the patterns to skip.
                text = DecodeDictionaryText(bytes, 0);
            } else {
                text = DecodeMarkedOrAnsiText(bytes, UserLanguage());
            }
            LoadPatternLines(TextLines(text), system);
        }
    }
    std::u16string stored;
    if (ReadStoredExceptions(id, stored))
        SetExceptionLines(TextLines(stored));
}

// Rejected lines are emptied rather than removed, so an index into patterns remains the line's
// index in the file. Patterns, patternLetters and FCompiled all share that index. The function
// ends in Compile, which must run after each change to the patterns.
void TLangHyphData::LoadPatternLines(std::vector<std::u16string> lines, bool systemFile)
{
    leftMin = rightMin = 2;
    bool leftSeen = false, rightSeen = false;
    // A keyword that comes twice keeps its first value.
    auto keyword = [&](std::u16string& line) {
        if (StartsWith(line, u"LEFTHYPHENMIN")) {
            if (!leftSeen)
                leftMin = KeywordValue(line, 13);
            leftSeen = true;
            line.clear();
        } else if (StartsWith(line, u"RIGHTHYPHENMIN")) {
            if (!rightSeen)
                rightMin = KeywordValue(line, 14);
            rightSeen = true;
            line.clear();
        }
    };
    if (systemFile) {
        // The encoding line, then the leading keyword and comment lines.
        if (!lines.empty())
            lines[0].clear();
        // The margins are set only from this leading block. A keyword line after the first pattern
        // is emptied further down without taking effect.
        for (size_t i = 1; i < lines.size() && (IsComment(lines[i]) || IsSystemKeyword(lines[i])); ++i)
            keyword(lines[i]);
    } else {
        // A file of the program's own kind can set the margins only in its first two lines.
        for (size_t i = 0; i < lines.size() && i < 2; ++i)
            keyword(lines[i]);
    }
    patterns.clear();
    patternLetters.clear();
    patterns.reserve(lines.size());
    patternLetters.reserve(lines.size());
    for (std::u16string& line : lines) {
        if (IsComment(line) || (systemFile && IsSystemKeyword(line)))
            line.clear();
        // In libhyphen files a slash starts a replacement rule. It is cut off before the digits
        // are read, so "a1b/x=y,1,2" counts as "a1b" and the numbers of the rule do not become
        // weights.
        const size_t slash = line.find(u'/');
        if (slash != std::u16string::npos)
            line.erase(slash);
        std::u16string letters;
        for (char16_t c : line)
            if (!IsDigit(c))
                letters += c;
        patterns.push_back(std::move(line));
        patternLetters.push_back(std::move(letters));
    }
    Compile();
}

// The binary search needs Next sorted by character, an order Compile keeps while inserting. The
// result is -1 when the node has no such child.
int32_t TLangHyphData::Child(int32_t node, char16_t c) const
{
    const auto& next = FTrie[size_t(node)].Next;
    auto it = std::lower_bound(next.begin(), next.end(), c,
                               [](const std::pair<char16_t, int32_t>& e, char16_t v) { return e.first < v; });
    return it != next.end() && it->first == c ? it->second : -1;
}

// Rebuilds the trie from patterns and patternLetters, with node 0 as the root, and drops the
// cached words because their results came from the old patterns. Lines without letters are skipped
// and do not count towards HasData.
void TLangHyphData::Compile()
{
    FCompiled.assign(patterns.size(), {});
    FTrie.assign(1, {});
    FCache.clear();
    FPatternCount = 0;
    for (size_t i = 0; i < patterns.size(); ++i) {
        const std::u16string& letters = patternLetters[i];
        if (letters.empty())
            continue;
        ++FPatternCount;
        TCompiled& c = FCompiled[i];
        int32_t count = 0;
        for (char16_t ch : patterns[i]) {
            // Each digit is stored with the number of letters before it: "a1b2c" gives (1, '1')
            // and (2, '2'). Dots count as letters here, which matches their places in the dotted
            // word.
            if (IsDigit(ch))
                c.Digits.emplace_back(count, ch);
            else
                ++count;
        }
        c.Length = int32_t(letters.size());
        c.StartsDot = letters.front() == u'.';
        // A pattern with dots at both ends is marked only as starting with one. Its closing dot is
        // a trie character like the others and still has to match.
        c.EndsDot = !c.StartsDot && letters.back() == u'.';
        int32_t node = 0;
        for (char16_t ch : letters) {
            int32_t next = Child(node, ch);
            if (next < 0) {
                // The new node's index is taken and linked before emplace_back, which may move the
                // nodes and would leave the reference to the list dangling.
                next = int32_t(FTrie.size());
                auto& list = FTrie[size_t(node)].Next;
                auto it = std::lower_bound(list.begin(), list.end(), ch,
                                           [](const std::pair<char16_t, int32_t>& e, char16_t v) { return e.first < v; });
                list.insert(it, {ch, next});
                FTrie.emplace_back();
            }
            node = next;
        }
        FTrie[size_t(node)].Ends.push_back(int32_t(i));
    }
}

// Slot k of value is the gap before the k-th character of d, counted from 1, and keeps the highest
// digit that a matching pattern puts there. An odd digit allows a break and an even one forbids
// it. For "xaby" the pattern "a1b" matches at position 3 of ".xaby.", so slot 4 gets '1' and the
// result is "xa-by". The caller passes the word in lower case.
std::u16string TLangHyphData::HyphenateByPatterns(const std::u16string& w)
{
    // A word shorter than both margins together has no allowed gap, so it is returned before the
    // cache is touched.
    if (int64_t(w.size()) < int64_t(leftMin) + rightMin)
        return w;
    if (auto it = FCache.find(w); it != FCache.end())
        return it->second;
    const std::u16string d = u"." + w + u".";
    const int32_t n = int32_t(d.size());
    std::vector<char16_t> value(size_t(n) + 2, 0);
    // Every start position of d, walking the trie with the exact character
    // and the wildcard; a pattern's place rules are those of MatchHyphPattern.
    std::vector<std::pair<int32_t, int32_t>> stack; // (node, characters matched)
    for (int32_t s = 1; s <= n; ++s) {
        stack.assign(1, {0, 0});
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            for (int32_t i : FTrie[size_t(node)].Ends) {
                const TCompiled& c = FCompiled[size_t(i)];
                // A leading dot fits only position 1 and other patterns start at 2 or later. A
                // closing dot requires the pattern to end with d: for n 6 and Length 3 that is
                // position 4.
                if (c.StartsDot ? s != 1 : (s < 2 || (c.EndsDot && s != n - c.Length + 1)))
                    continue;
                for (const auto& [count, digit] : c.Digits) {
                    const size_t slot = size_t(s + count);
                    // Taking the maximum makes the result independent of the order in which the
                    // walk meets the patterns. Slots start at 0, below the character '0', so the
                    // first digit is always taken.
                    if (slot < value.size() && digit > value[slot])
                        value[slot] = digit;
                }
            }
            const int32_t at = s - 1 + depth;
            if (at >= n)
                continue;
            if (int32_t next = Child(node, d[size_t(at)]); next >= 0)
                stack.push_back({next, depth + 1});
            // For a question mark in the word itself the exact step has already taken the wildcard
            // child, so this test avoids walking the same branch twice.
            if (d[size_t(at)] != u'?')
                if (int32_t next = Child(node, u'?'); next >= 0)
                    stack.push_back({next, depth + 1});
        }
    }
    std::u16string result = w;
    // The bounds keep leftMin letters before a break and rightMin after it. With six letters and
    // margins of 2, n is 8 and k runs from 6 to 4, inserting at 4, 3 and 2. Going downwards leaves
    // the earlier insertion places unshifted.
    for (int32_t k = n - rightMin; k >= leftMin + 2; --k) {
        const char16_t v = value[size_t(k)];
        if (v == u'1' || v == u'3' || v == u'5' || v == u'7' || v == u'9')
            result.insert(size_t(k - 2), 1, u'-');
    }
    FCache.emplace(w, result);
    return result;
}

// When several exceptions have equal keys, lower_bound finds the first, and the stable sort has
// kept that one in stored order.
int TLangHyphData::FindException(std::u16string_view word) const
{
    const uint32_t lang = UserLanguage();
    auto it = std::lower_bound(exceptionKeys.begin(), exceptionKeys.end(), word,
                               [&](const THyphKey& k, std::u16string_view v) { return CompareNoCase(lang, k.Text, v) < 0; });
    if (it != exceptionKeys.end() && CompareNoCase(lang, it->Text, word) == 0)
        return int(it - exceptionKeys.begin());
    return -1;
}

// Object still points into the lines passed in, not into the sorted lists, so exceptionForms is
// built from it in a second pass to stay parallel to exceptionKeys. FCache holds pattern results
// only and needs no clearing here.
void TLangHyphData::SetExceptionLines(const std::vector<std::u16string>& lines)
{
    exceptionKeys.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string key;
        for (char16_t c : lines[i])
            if (c != u'-')
                key += c;
        exceptionKeys.push_back({std::move(key), int32_t(i)});
    }
    const uint32_t lang = UserLanguage();
    std::stable_sort(exceptionKeys.begin(), exceptionKeys.end(),
                     [&](const THyphKey& a, const THyphKey& b) { return CompareNoCase(lang, a.Text, b.Text) < 0; });
    exceptionForms.clear();
    for (const THyphKey& k : exceptionKeys)
        exceptionForms.push_back(lines[size_t(k.Object)]);
}

// An exception replaces the patterns altogether, and the margins are not applied to it. Each break
// is given as the number of letters before it, so "hy-phen-ate" yields 2 and 6.
void TLangHyphData::GetBreakPoints(const std::u16string& word, std::vector<int32_t>& list)
{
    const std::u16string w = LanguageLowerCase(UserLanguage(), word);
    const int e = exceptionKeys.empty() ? -1 : FindException(w);
    const std::u16string hyphenated = e >= 0 ? exceptionForms[size_t(e)] : HyphenateByPatterns(w);
    list.clear();
    int32_t letters = 0;
    for (char16_t c : hyphenated) {
        if (c == u'-')
            list.push_back(letters);
        else
            ++letters;
    }
}

// ---- manager -------------------------------------------------------------------

THyphManager& GetHyphManager()
{
    return ProofingSession.Hyphenation;
}

// References handed out by GetLangData end here. A later request builds the entry anew, reading
// its file and exceptions again.
void FreeHyphManager()
{
    ProofingSession.Hyphenation.Items.clear();
}

// An entry is created even when no pattern file is found, so the notice or the queueing happens
// once per entry and not for each word. Items holds pointers, so a returned reference survives
// later growth of the list.
TLangHyphData& THyphManager::GetLangData(int32_t language)
{
    language = ProofingLanguageOf(language);
    for (size_t i = Items.size(); i-- > 0;)
        if (Items[i]->id == language)
            return *Items[i];
    std::u16string file;
    if (FindProofingModule(language) < 0) {
        ProofingNoticeServices.PostNotification(
            HyphenationNotificationKind,
            u"The hyphenation module currently doesn't support the \"" + GetLanguageName(language) + u"\" language.");
    } else {
        TSpellchecker* checker = GetSpellcheckManager().GetSpellchecker(language, false);
        if (checker) {
            const std::u16string& ssc = checker->SettingsPath;
            const size_t dot = ssc.find_last_of(u'.');
            // A hyphenation file beside the checker's settings is preferred to the system
            // dictionary: settings at "dir/en.abc" lead to "dir/en.hyph".
            const std::u16string own = (dot == std::u16string::npos ? ssc : ssc.substr(0, dot)) + u".hyph";
            file = IsFile(own) ? own : SystemPatternFile(checker, language);
        }
        if (file.empty()) {
            const auto& queued = MissingProofingLanguages().Ids;
            if (std::find(queued.begin(), queued.end(), language) == queued.end())
                QueueMissingLanguage(language);
        }
    }
    Items.push_back(std::make_unique<TLangHyphData>(language, file));
    return *Items.back();
}

void THyphManager::SaveExceptions(TIniFile* storage)
{
    // Languages not used this run keep what the settings hold for them.
    TOptionsHolder* holder = GetOptionsHolder();
    if (TSettingsStorage* s = holder ? holder->GetStorage() : nullptr) {
        const int32_t version = GetSettingsVersion();
        // Walks the primary languages and the sublanguages kept apart for them. For 9 the ids are
        // 1033 and 2057; where the settings still name values by primary language, both load the
        // same list.
        for (int32_t p = 0; p <= 146; ++p) {
            const int32_t k = p == 9 || p == 20 || p == 22 ? 2 : p == 26 ? 3 : 1;
            for (int32_t sub = 1; sub <= k; ++sub) {
                const int32_t full = p + sub * 1024;
                bool stored;
                if (version >= 40200004) {
                    s->SelectKey("Hyphenation");
                    stored = !s->ReadString(std::to_string(version >= 40305000 ? full : p), "").empty();
                } else {
                    stored = s->KeyExists("Hyphenation\\" + std::to_string(p));
                }
                if (stored)
                    GetLangData(full);
            }
        }
    }
    if (!storage)
        return;
    storage->SelectKey("Hyphenation");
    for (const auto& item : Items) {
        if (item->exceptionForms.empty())
            continue;
        // The name is the full language id, the form ReadStoredExceptions expects from version
        // 40305000 on.
        storage->WriteString(std::to_string(item->id), Utf16ToUtf8(JoinBarList(item->exceptionForms)));
    }
}

int ShowHyphenationOptions(THyphenationOptions& options, int32_t language)
{
    THyphOptValues v{options.Automatic != 0, options.Capitals != 0, options.Zone, options.ConsecutiveLimit};
    const int result = RunHyphenationOptions(v, language);
    // Cancel returns 1 and leaves the record untouched. Results 0 and 2 both store the values, so
    // a request for manual hyphenation also keeps what was changed.
    if (result != 1) {
        options.Automatic = v.Automatic ? 1 : 0;
        options.Capitals = v.Capitals ? 1 : 0;
        options.Zone = v.Zone;
        options.ConsecutiveLimit = v.Limit;
    }
    return result;
}

void InstallHyphenation()
{
    LineServices.HyphenationPoints = [](int32_t language, const std::u16string& word, std::vector<int32_t>& points) {
        TLangHyphData& data = GetHyphManager().GetLangData(language);
        if (!data.HasData())
            return false;
        // An empty word only asks whether the language has data. Points are appended through a
        // separate list because GetBreakPoints clears the one it is given.
        if (!word.empty()) {
            std::vector<int32_t> found;
            data.GetBreakPoints(word, found);
            points.insert(points.end(), found.begin(), found.end());
        }
        return true;
    };
    OptionsHooks().SaveHyphenation = [](TIniFile* ini) {
        GetHyphManager().SaveExceptions(ini);
        return true;
    };
    EditingServices.ShowManualHyphenation = ShowManualHyphenation;
}
