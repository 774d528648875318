// Lexicons: sorted word lists, compiled lexicon files and user dictionaries.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "foundation/MsgIntf.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "proofing/Spellcheck.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// ---- TWordList ---------------------------------------------------------------

void TWordList::SetLanguage(int32_t language)
{
    if (language == FLanguage)
        return;
    // The language has to change before the words go back in, because KeyOf reads FLanguage while
    // Add places them.
    FLanguage = language;
    // Clear empties the members, so the words and their objects are copied first. Adding them one
    // by one sorts them by the keys of the new language.
    const std::vector<std::string> words = FWords;
    const std::vector<int32_t> objects = FObjects;
    Clear();
    for (size_t i = 0; i < words.size(); ++i)
        Add(words[i], objects[i]);
}

// The key decides both order and equality in the list. With case sensitivity on it is the word's
// own bytes, otherwise the language's sort key. EnsureKeys notices a change of size only, so code
// that alters what this returns for words already stored must also clear FKeys.
std::string TWordList::KeyOf(std::string_view word) const
{
    if (FCaseSensitive)
        return std::string(word);
    return TLangChars::Of(FLanguage).SortKey(word);
}

// FKeys is a cache parallel to FWords. It counts as current when the sizes agree, and is otherwise
// rebuilt whole.
void TWordList::EnsureKeys() const
{
    if (FKeys.size() == FWords.size())
        return;
    FKeys.clear();
    FKeys.reserve(FWords.size());
    for (const std::string& w : FWords)
        FKeys.push_back(KeyOf(w));
}

// The caller's order is kept as it is. The words must already be sorted by KeyOf under the present
// language and case setting, or the binary searches will miss entries.
void TWordList::AssignSorted(std::vector<std::string> words, std::vector<int32_t> objects)
{
    // Missing objects become 0 and surplus ones are cut. This reads words.size(), so it must come
    // before the move.
    objects.resize(words.size(), 0);
    // Without this, a new list of the same length would pass the size test in EnsureKeys and keep
    // the old keys.
    FKeys.clear();
    FWords = std::move(words);
    FObjects = std::move(objects);
}

// Gives the half-open index range of the entries whose key equals that of the word. With keys a,
// b, b, c, looking for b gives {1, 3}, and an absent key gives an empty range at the place where
// it would be inserted.
std::pair<size_t, size_t> TWordList::EqualRange(std::string_view word) const
{
    EnsureKeys();
    if (FKeys.empty())
        return {0, 0};
    const std::string key = KeyOf(word);
    const auto lo = std::lower_bound(FKeys.begin(), FKeys.end(), key);
    auto hi = lo;
    while (hi != FKeys.end() && *hi == key)
        ++hi;
    return {size_t(lo - FKeys.begin()), size_t(hi - FKeys.begin())};
}

int TWordList::Find(std::string_view word) const
{
    const auto [lo, hi] = EqualRange(word);
    return lo < hi ? int(lo) : -1;
}

// Keeps the list sorted by key and returns the word's index, whether it was inserted or already
// there.
size_t TWordList::Add(std::string_view word, int32_t object)
{
    EnsureKeys();
    const std::string key = KeyOf(word);
    auto it = std::lower_bound(FKeys.begin(), FKeys.end(), key);
    size_t i = size_t(it - FKeys.begin());
    // Entries equal but for case stay apart, ordered by their bytes.
    while (i < FKeys.size() && FKeys[i] == key && FWords[i] < word)
        ++i;
    // A word with identical bytes is not added twice. The stored object stays and the one passed
    // in is dropped.
    if (i < FKeys.size() && FKeys[i] == key && FWords[i] == word)
        return i;
    // The three vectors are parallel, so an insertion must use the same index in all of them.
    FKeys.insert(FKeys.begin() + ptrdiff_t(i), key);
    FWords.insert(FWords.begin() + ptrdiff_t(i), std::string(word));
    FObjects.insert(FObjects.begin() + ptrdiff_t(i), object);
    return i;
}

// The keys are built first because the same index is erased from all three vectors. The index must
// be below the word count, as it is not checked here.
void TWordList::Delete(size_t i)
{
    EnsureKeys();
    FKeys.erase(FKeys.begin() + ptrdiff_t(i));
    FWords.erase(FWords.begin() + ptrdiff_t(i));
    FObjects.erase(FObjects.begin() + ptrdiff_t(i));
}

void TWordList::Clear()
{
    FKeys.clear();
    FWords.clear();
    FObjects.clear();
}

// Sorting pairs of key and word gives the same order that Add keeps: by key, then by bytes. Exact
// duplicates collapse to one entry, and all objects become 0.
void TWordList::Assign(const std::vector<std::string>& words)
{
    std::vector<std::pair<std::string, std::string>> items;
    items.reserve(words.size());
    for (const std::string& w : words)
        items.emplace_back(KeyOf(w), w);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    Clear();
    FKeys.reserve(items.size());
    FWords.reserve(items.size());
    for (auto& [k, w] : items) {
        FKeys.push_back(std::move(k));
        FWords.push_back(std::move(w));
    }
    FObjects.assign(FWords.size(), 0);
}

// ---- compiled lexicons ------------------------------------------------------------

void TSpellcheckLexicon::ResetIndexes()
{
    // The marker for "no word starts with this byte" is negative as an int32_t, so it cannot be
    // mistaken for an entry index.
    for (int i = 0; i < 256; ++i)
        First[i] = Last[i] = int32_t(0x80000000);
}

// An entry may hold further strings behind its word. For "ab", a tab and "cd", the decoder turns
// the tab into NUL, so strlen gives 2 while the entry takes 6 bytes, and 6 > 3 means extras.
bool TSpellcheckLexicon::HasExtras(int32_t i) const
{
    return StoredSize(i) > std::strlen(Entry(i)) + 1;
}

std::vector<std::string> TSpellcheckLexicon::Extras(int32_t i) const
{
    std::vector<std::string> out;
    const char* p = Entry(i);
    // The entry ends where the next one starts. For the last entry this reads the closing element
    // of Starts, which the decoder adds after the words.
    const char* end = Text.data() + Starts[size_t(i) + 1];
    p += std::strlen(p) + 1;
    while (p < end) {
        out.emplace_back(p);
        p += std::strlen(p) + 1;
    }
    return out;
}

namespace {

constexpr uint32_t ZlxMagic = 0xBFE54C02;
constexpr int64_t MaxLexiconSize = 256 * 1024 * 1024;

// The casts to uint8_t stop bytes from 0x80 up being sign-extended into the higher ones. The
// caller must make sure that four bytes exist at this offset.
uint32_t Le32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

}

// Reads a 24-byte header, then a zlib stream of front-coded words: a count of bytes shared with
// the previous word, the new bytes, and 0x7F. A false result can come after lex has been partly
// filled, so its contents are then not usable.
bool DecodeCompiledLexicon(const std::string& file, TSpellcheckLexicon& lex)
{
    if (file.size() < 24 || Le32(file, 0) != ZlxMagic)
        return false;
    const int32_t count = int32_t(Le32(file, 4));
    const int64_t bodySize = int32_t(Le32(file, 8));
    const int64_t textSize = int32_t(Le32(file, 12));
    // Sizes the stream cannot inflate to (deflate packs at most ~1032:1) are
    // refused before anything is allocated from them.
    const int64_t packed = int64_t(file.size()) - 24;
    // Header values with the top bit set have turned negative and fail here. A word needs at least
    // its NUL in the text, so count cannot exceed textSize. With 100 packed bytes, the body may
    // claim at most 100 * 1032 + 64 = 103264.
    if (count < 0 || bodySize < 0 || textSize < 0 || bodySize > MaxLexiconSize || textSize > MaxLexiconSize ||
        bodySize > packed * 1032 + 64 || int64_t(count) > textSize)
        return false;
    std::string body(size_t(bodySize), '\0');
    uLongf outLen = uLongf(bodySize);
    if (bodySize > 0) {
        if (uncompress(reinterpret_cast<Bytef*>(body.data()), &outLen,
                       reinterpret_cast<const Bytef*>(file.data() + 24), uLong(packed)) != Z_OK ||
            int64_t(outLen) != bodySize)
            return false;
    }
    lex.Kind = lkCompiled;
    lex.Count = count;
    lex.Language = int32_t(Le32(file, 16));
    const bool tabbed = file[20] != 0;
    // The zero fill supplies the NUL after a word, since the copy below writes the word's bytes
    // alone.
    lex.Text.assign(size_t(textSize), '\0');
    lex.Starts.assign(size_t(count) + 1, 0);
    lex.ResetIndexes();
    const TLangChars& lc = TLangChars::Of(lex.Language);
    size_t pos = 0, textPos = 0;
    int32_t n = 0;
    std::string prev, word;
    while (pos < body.size()) {
        size_t c = 0;
        // After the first word, a byte up to 0x3F is the shared length, and a higher one already
        // belongs to a word that shares nothing. So "walk", 0x7F, 0x04, "ed", 0x7F yields walk and
        // walked, starting at 0 and 5 in Text.
        if (n > 0 && uint8_t(body[pos]) <= 0x3F) {
            c = uint8_t(body[pos]);
            ++pos;
            if (pos >= body.size())
                return false;
        }
        if (c > prev.size())
            return false;
        word.assign(prev, 0, c);
        const size_t newStart = pos;
        ++pos; // the first new byte is taken whatever it is
        while (pos < body.size() && uint8_t(body[pos]) != 0x7F)
            ++pos;
        const size_t newEnd = pos;
        if (pos < body.size())
            ++pos; // the 0x7F
        word.append(body, newStart, newEnd - newStart);
        // At least one new byte was taken, so newEnd - 1 stays inside this word. After "polish",
        // the bytes 0x06, 0x00, 0x7F copy all six letters and toggle the first, giving "Polish".
        if (n > 0 && body[newEnd - 1] == 0) {
            // A final NUL toggles the case of the first character.
            word.pop_back();
            if (!word.empty()) {
                const uint8_t f = uint8_t(word[0]);
                word[0] = char(lc.Upper[f] != f ? lc.Upper[f] : lc.Lower[f]);
            }
        }
        // Checked before the copy, so that neither Starts nor Text is written past its end. The
        // extra 1 is the terminator.
        if (n >= count || textPos + word.size() + 1 > size_t(textSize))
            return false;
        lex.Starts[size_t(n)] = uint32_t(textPos);
        std::memcpy(lex.Text.data() + textPos, word.data(), word.size());
        textPos += word.size() + 1;
        const uint8_t first = word.empty() ? 0 : uint8_t(word[0]);
        if (lex.First[first] == int32_t(0x80000000))
            lex.First[first] = n;
        lex.Last[first] = n;
        prev = word;
        ++n;
    }
    // Fewer words than the header declares are accepted, and the arrays shrink to what was found.
    // The last element of Starts marks the end of the final entry.
    lex.Count = n;
    lex.Starts.resize(size_t(n) + 1);
    lex.Starts[size_t(n)] = uint32_t(textPos);
    lex.Text.resize(textPos);
    // Both cases of a letter get one common range, so a search ignoring case covers both. If A
    // spans 0 to 4 and a spans 5 to 9, both end up with 0 to 9.
    for (int c = 0x20; c <= 0xFF; ++c) {
        const int other = lc.Upper[c] != c ? lc.Upper[c] : lc.Lower[c];
        if (other == c)
            continue;
        const bool hasC = lex.First[c] != int32_t(0x80000000);
        const bool hasO = lex.First[other] != int32_t(0x80000000);
        if (!hasC && hasO) {
            lex.First[c] = lex.First[other];
            lex.Last[c] = lex.Last[other];
        } else if (hasC && hasO) {
            lex.First[c] = lex.First[other] = std::min(lex.First[c], lex.First[other]);
            lex.Last[c] = lex.Last[other] = std::max(lex.Last[c], lex.Last[other]);
        }
    }
    bool seen[256] = {};
    for (char ch : lex.Text)
        seen[uint8_t(ch)] = true;
    lex.Alphabet.clear();
    for (int c = 0x20; c <= 0xFF; ++c)
        if (seen[c])
            lex.Alphabet.push_back(uint8_t(c));
    // One byte replaces another, so the offsets in Starts stay valid while an entry splits into
    // its word and extras.
    if (tabbed)
        std::replace(lex.Text.begin(), lex.Text.end(), '\t', '\0');
    return true;
}

// Binary search within the range of the first byte. It relies on the file's entries being in the
// order of lc.Compare. Entry is read as a C string, so extras take no part.
int FindCompiledWord(const TSpellcheckLexicon& lex, std::string_view word)
{
    if (word.empty() || lex.Kind != lkCompiled)
        return -1;
    const uint8_t b = uint8_t(word[0]);
    if (lex.First[b] == int32_t(0x80000000))
        return -1;
    const TLangChars& lc = TLangChars::Of(lex.Language);
    int32_t lo = lex.First[b], hi = lex.Last[b];
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int r = lc.Compare(lex.Entry(mid), word);
        if (r == 0)
            return mid;
        if (r < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// ---- word lists -----------------------------------------------------------------------

std::vector<std::string> ReadWordListFile(const std::string& bytes, int32_t language)
{
    const TLangChars& lc = TLangChars::Of(language);
    // The text ends at the first NUL. Without one, find returns npos and substr takes everything.
    std::string text = bytes.substr(0, bytes.find('\0'));
    std::u16string wide;
    if (text.size() >= 3 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF)
        wide = Utf8ToUtf16(std::string_view(text).substr(3));
    else
        wide = lc.ToWide(text);
    const std::string ansi = lc.FromWide(wide);
    std::vector<std::string> lines;
    size_t i = 0;
    // The test is <= so that an empty text still yields one empty line.
    while (i <= ansi.size()) {
        size_t j = i;
        while (j < ansi.size() && ansi[j] != '\r' && ansi[j] != '\n')
            ++j;
        lines.push_back(ansi.substr(i, j - i));
        if (j >= ansi.size())
            break;
        // CR LF and LF CR are one break.
        if (j + 1 < ansi.size() && ansi[j + 1] != ansi[j] && (ansi[j + 1] == '\r' || ansi[j + 1] == '\n'))
            ++j;
        i = j + 1;
    }
    // A break at the end of the text leaves an empty last piece, which is not a line: "a" and LF
    // give one line. An empty file keeps its single empty line.
    if (!lines.empty() && lines.back().empty() && !ansi.empty())
        lines.pop_back();
    return lines;
}

std::string WordListFileBytes(const TWordList& words, int32_t language)
{
    std::string ansi;
    for (size_t i = 0; i < words.Count(); ++i) {
        if (i)
            ansi += "\r\n";
        ansi += words.Word(i);
    }
    const std::string utf8 = Utf16ToUtf8(TLangChars::Of(language).ToWide(ansi));
    // ReadWordListFile recognizes UTF-8 by the byte order mark alone, so text with bytes from 0x80
    // up must carry it. Plain ASCII is written without one.
    const bool high = std::any_of(utf8.begin(), utf8.end(), [](char c) { return uint8_t(c) >= 0x80; });
    return high ? "\xEF\xBB\xBF" + utf8 : utf8;
}

// Returns true also when there is nothing to write: another kind of lexicon, no changes, or no
// path.
bool SaveLexicon(TSpellcheckLexicon& lex, int32_t language)
{
    if (lex.Kind != lkWordList || !lex.Modified || lex.Path.empty())
        return true;
    const std::string bytes = WordListFileBytes(lex.Words, language);
    try {
        zrv::platform::WriteFileReplacing(lex.Path, bytes.data(), bytes.size());
    } catch (...) {
        // Reported once; the words stay in memory, marked for the next save.
        if (!lex.WriteFailed)
            AskMessageBox("Error writing file \"" + Utf16ToUtf8(lex.Path) + "\".", mkError, mbOK);
        lex.WriteFailed = true;
        return false;
    }
    lex.Modified = false;
    // A success clears the flag, so a later failure is reported again.
    lex.WriteFailed = false;
    return true;
}

std::u16string NewUserDictionaryName()
{
    // Returns the first free number but does not create the file, so a second call before saving
    // gives the same name. If the existence test itself fails, exists returns false and the name
    // counts as free.
    const std::u16string folder = SpellcheckFolder();
    for (int n = 1;; ++n) {
        const std::u16string name = folder + Utf8ToUtf16("My Dictionary " + std::to_string(n) + ".tlx");
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(name)), ec))
            return name;
    }
}
