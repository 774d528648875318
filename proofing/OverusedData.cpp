/*
 * Keeps, for each primary language asked for, groups of inflected forms and of homophones, pairs
 * of words to ignore and unwanted words, and answers lookups in them. The first request unpacks
 * the user's lists from the options; built-in groups come from compressed resources, the inflected
 * ones by way of a cache file. A word index stores the number of a word's group line, so index and
 * lines must change together, and the index must be in order before it is searched. Records live
 * in one shared state, and callers hold references into it until it is freed. Saving packs the
 * customised records back into bytes for the options.
 */
#include "proofing/OverusedData.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Utils.h"
#include "platform/Inflate.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "document/WordFrequencies.h"
#include "document/WordList.h"
#include "proofing/Languages.h"
#include "proofing/ProofingData.h"
#include "proofing/ProofingSession.h"
#include "proofing/WordForms.h"

namespace {

constexpr int32_t kEnglish = 9;
// Compared as plain text with the joined ignored pairs to tell whether the user changed them. It
// must therefore stay in the order the word set sorts to, free of duplicates, with CR LF between
// the lines and none after the last.
constexpr const char* kDefaultIgnoredPairs = "a,a\r\na,an\r\nan,an\r\nas,as\r\nof,of\r\nthe,the\r\nto,to";
// 64 MiB, the most that one stored block may unpack to.
constexpr size_t kInflateLimit = size_t(64) << 20;

// The records are held by pointer, so the list can grow without moving a record that a caller
// already refers to.
struct TOverusedState {
    std::vector<std::unique_ptr<TOverusedWords_LangData>> List;
    bool Loaded = false;  // some language was asked for
    bool Decoded = false; // the stored bytes were taken apart
};

TOverusedState& State()
{
    static TOverusedState state;
    return state;
}

// An empty string means no override, and the user data folder is used.
std::u16string& CacheFolderOverride()
{
    static std::u16string folder;
    return folder;
}

std::u16string CacheFolder()
{
    return CacheFolderOverride().empty() ? GetProgramFolder(pfUserData) : CacheFolderOverride();
}

// Puts CR LF between lines and none at the end: "a" and "b" give "a\r\nb", and an empty list gives
// an empty text.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Fills out even when the result is false, so a caller may still use the part that was unpacked.
// True only when the data was unpacked whole.
bool InflateBytes(const uint8_t* data, size_t size, std::string& out)
{
    std::vector<uint8_t> bytes;
    const bool whole = zrv::platform::InflateAll(data, size, bytes, kInflateLimit) == zrv::platform::TInflated::Whole;
    out.assign(bytes.begin(), bytes.end());
    return whole;
}


// Little-endian fields of the cache and the custom data.
void PutU32(std::string& out, uint32_t v)
{
    // Lowest byte first whatever the machine's byte order: 0x0102 is written as 02 01 00 00.
    // TReader::U32 is the counterpart.
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// Reads fields in sequence from a view, so the bytes must outlive the reader. A read that fails
// returns false and leaves the position where it was.
class TReader {
public:
    explicit TReader(std::string_view data) : FData(data) {}
    bool U32(uint32_t& v)
    {
        // FPos stays within the data, so this subtraction cannot wrap around. Writing it as FPos +
        // n > size could overflow for a huge length in Bytes.
        if (FData.size() - FPos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(FData[FPos + size_t(i)])) << (8 * i);
        FPos += 4;
        return true;
    }
    bool U16(uint32_t& v)
    {
        if (FData.size() - FPos < 2)
            return false;
        v = uint32_t(uint8_t(FData[FPos])) | uint32_t(uint8_t(FData[FPos + 1])) << 8;
        FPos += 2;
        return true;
    }
    bool U8(uint32_t& v)
    {
        if (FPos >= FData.size())
            return false;
        v = uint8_t(FData[FPos++]);
        return true;
    }
    bool Bytes(size_t n, std::string& out)
    {
        if (FData.size() - FPos < n)
            return false;
        out.assign(FData.substr(FPos, n));
        FPos += n;
        return true;
    }
    bool AtEnd() const { return FPos >= FData.size(); }

private:
    std::string_view FData;
    size_t FPos = 0;
};

// The name is appended directly, so the folder has to end with its path separator.
std::string CachePath(const std::string& cacheName)
{
    return zrv::platform::Utf16ToUtf8(CacheFolder()) + cacheName;
}

// A cache made from this very resource: its first field holds the
// resource's CRC-32, so an updated resource rebuilds it.
bool ReadCache(const std::string& path, uint32_t crc, TWordIndex& index, std::vector<std::string>& lines)
{
    // A file that is missing or cannot be opened yields no bytes, which counts as having no cache.
    std::ifstream in(path, std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (packed.empty())
        return false;
    std::string content;
    // The stamp alone takes 4 bytes, so content of that size or less cannot hold a list.
    if (!InflateBytes(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), content) || content.size() <= 4)
        return false;
    TReader r(content);
    uint32_t stamp = 0, n = 0, m = 0;
    // The stamp is checked before any line is read; on a mismatch both outputs are still
    // untouched.
    if (!r.U32(stamp) || stamp != crc || !r.U32(n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t len = 0;
        std::string line;
        // Lines read so far are dropped on failure, so that the caller does not mix them with
        // those it then builds from the resource.
        if (!r.U16(len) || !r.Bytes(len, line))
            return lines.clear(), false;
        lines.push_back(std::move(line));
    }
    if (!r.U32(m))
        return lines.clear(), false;
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t len = 0, group = 0;
        std::string word;
        // A group number must name one of the n lines read above, since it is later used as a
        // position in that list.
        if (!r.U8(len) || !r.Bytes(len, word) || !r.U32(group) || group >= n) {
            lines.clear();
            index.Clear();
            return false;
        }
        index.Append(std::move(word), int32_t(group));
    }
    // Written in order; a cache put out of order by hand is sorted again.
    if (!index.IsSorted())
        index.Sort();
    return true;
}

// Layout: CRC, line count, each line with a 16-bit length, word count, then each word with an
// 8-bit length and a 32-bit group number. ReadCache reads the same order, so the two must be
// changed together.
void WriteCache(const std::string& path, uint32_t crc, const TWordIndex& index, const std::vector<std::string>& lines)
{
    std::string raw;
    PutU32(raw, crc);
    PutU32(raw, uint32_t(lines.size()));
    for (const std::string& l : lines) {
        // The length field has 16 bits, so a line is written up to 65535 bytes.
        const size_t len = std::min<size_t>(l.size(), 0xFFFF);
        raw += char(len & 0xFF);
        raw += char(len >> 8);
        raw.append(l, 0, len);
    }
    // Entries are collected apart because the word count goes before them and is known only after
    // the long words are left out.
    std::string entries;
    uint32_t m = 0;
    for (size_t i = 0; i < index.Count(); ++i) {
        const std::string& w = index.Word(i);
        // The length of a word is stored in one byte.
        if (w.size() > 255)
            continue;
        entries += char(w.size());
        entries += w;
        PutU32(entries, uint32_t(index.Group(i)));
        ++m;
    }
    PutU32(raw, m);
    raw += entries;
    const std::string packed = zrv::platform::DeflateAll(raw, Z_DEFAULT_COMPRESSION);
    if (packed.empty())
        return;
    ForceFolders(CacheFolder());
    // Mode 0600: only the owner may read and write the file.
    zrv::platform::ReplaceFileContents(path, packed, 0600);
}

// One record is the language id followed by four texts, each preceded by its byte length. The
// order of the texts is the one CreateLangData expects in its array.
void AddRecord(std::string& out, const TOverusedWords_LangData& d)
{
    PutU32(out, uint32_t(d.id));
    for (const std::string& text :
         {JoinLines(d.customInflectedGroups), JoinLines(d.customHomophoneGroups), d.ignoredPairs.Text(), d.unwantedWords.Text()}) {
        PutU32(out, uint32_t(text.size()));
        out += text;
    }
}

// Takes the four stored texts, or null for a language without a stored record. Only in the null
// case are the default pairs filled in; a stored text replaces them even when it is empty, so
// pairs the user deleted stay deleted.
TOverusedWords_LangData& CreateLangData(int32_t primary, const std::string* texts)
{
    auto d = std::make_unique<TOverusedWords_LangData>(primary);
    if (primary == kEnglish)
        d->defaultIgnoredPairs = kDefaultIgnoredPairs;
    if (texts) {
        d->customInflectedGroups = SplitLines(texts[0]);
        d->customHomophoneGroups = SplitLines(texts[1]);
        d->ignoredPairs.Assign(SplitLines(texts[2]));
        d->unwantedWords.Assign(SplitLines(texts[3]));
    } else {
        d->ignoredPairs.Assign(SplitLines(d->defaultIgnoredPairs));
    }
    // Taken before the move empties d. The object itself stays where it is when the list takes
    // ownership, so the reference remains valid.
    TOverusedWords_LangData& ref = *d;
    State().List.push_back(std::move(d));
    ref.LoadBuiltinLists();
    return ref;
}

// Runs once for each lifetime of the state. It builds a full record, built-in lists included, for
// each stored language.
void DecodeStoredData()
{
    TOverusedState& s = State();
    s.Decoded = true;
    const std::string& stored = GetOptionsHolder()->Overused.CustomData;
    std::string content;
    // The result is not tested: whole records at the start of a damaged block are still used, and
    // empty content simply ends the loop below at once.
    if (!stored.empty())
        InflateBytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), content);
    TReader r(content);
    while (!r.AtEnd()) {
        uint32_t id = 0;
        std::string texts[4];
        bool whole = r.U32(id);
        for (int i = 0; whole && i < 4; ++i) {
            uint32_t len = 0;
            whole = r.U32(len) && r.Bytes(len, texts[i]);
        }
        // A record cut short ends the reading, as there is no way to find where the next would
        // start. The records before it are kept.
        if (!whole)
            break;
        CreateLangData(PrimaryLanguage(int32_t(id)), texts);
    }
}

} // namespace

// ---- TWordIndex ------------------------------------------------------------------------------

TWordIndex::TWordIndex(int32_t language) : FLower(TLangChars::Of(language).Lower) {}

// Orders by the lower-case form of each byte, not by the language's collation. When one word
// begins the other, the shorter comes first: "Ann" sorts before "anna", while "Ann" and "ann" are
// equal.
int TWordIndex::Compare(std::string_view a, std::string_view b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t x = FLower[uint8_t(a[i])], y = FLower[uint8_t(b[i])];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Needed after a run of Append calls and before Find. The sort is stable, so a word found in
// several groups keeps them in the order they were added, and the first match is the earliest
// group.
void TWordIndex::Sort()
{
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [this](const TEntry& a, const TEntry& b) { return Compare(a.Word, b.Word) < 0; });
}

bool TWordIndex::IsSorted() const
{
    return std::is_sorted(FEntries.begin(), FEntries.end(),
                          [this](const TEntry& a, const TEntry& b) { return Compare(a.Word, b.Word) < 0; });
}

// Goes behind the words equal to it, which keeps the index in order and gives the same sequence of
// equal words as Append followed by Sort.
void TWordIndex::Insert(std::string word, int32_t group)
{
    auto at = std::upper_bound(FEntries.begin(), FEntries.end(), word,
                               [this](const std::string& w, const TEntry& e) { return Compare(w, e.Word) < 0; });
    FEntries.insert(at, {std::move(word), group});
}

// Returns the half-open range of entries equal to the word without regard to case. It holds
// several entries when the word is in several groups, and is empty, with both ends alike, when the
// word is absent. The binary search relies on the index being sorted.
std::pair<size_t, size_t> TWordIndex::Find(std::string_view word) const
{
    auto lo = std::lower_bound(FEntries.begin(), FEntries.end(), word,
                               [this](const TEntry& e, std::string_view w) { return Compare(e.Word, w) < 0; });
    auto hi = lo;
    while (hi != FEntries.end() && Compare(hi->Word, word) == 0)
        ++hi;
    return {size_t(lo - FEntries.begin()), size_t(hi - FEntries.begin())};
}

bool TWordIndex::Has(std::string_view word) const
{
    const auto [lo, hi] = Find(word);
    return lo < hi;
}

// ---- TWordSet --------------------------------------------------------------------------------

std::string TWordSet::KeyOf(std::string_view word) const
{
    return TLangChars::Of(FLanguage).ToLower(word);
}

size_t TWordSet::LowerBound(std::string_view key) const
{
    // The first position whose key is not less than the given one: the match if there is one,
    // otherwise the place to insert. The argument must already be in lower case.
    return size_t(std::lower_bound(FKeys.begin(), FKeys.end(), key) - FKeys.begin());
}

bool TWordSet::Has(std::string_view word) const
{
    const std::string key = KeyOf(word);
    const size_t i = LowerBound(key);
    return i < FKeys.size() && FKeys[i] == key;
}

// Keys and items are parallel lists: the lower-case key gives the order, the item keeps the
// spelling as entered. A word differing only in case is refused, so after "The" adding "the"
// returns false and "The" stays.
bool TWordSet::Add(std::string_view word)
{
    std::string key = KeyOf(word);
    const size_t i = LowerBound(key);
    if (i < FKeys.size() && FKeys[i] == key)
        return false;
    FKeys.insert(FKeys.begin() + ptrdiff_t(i), std::move(key));
    // Must go to the same position as the key, or the two lists would no longer match.
    FItems.insert(FItems.begin() + ptrdiff_t(i), std::string(word));
    return true;
}

bool TWordSet::Remove(std::string_view word)
{
    const std::string key = KeyOf(word);
    const size_t i = LowerBound(key);
    if (i >= FKeys.size() || FKeys[i] != key)
        return false;
    FKeys.erase(FKeys.begin() + ptrdiff_t(i));
    FItems.erase(FItems.begin() + ptrdiff_t(i));
    return true;
}

// The input may be unsorted, with blank lines and repeats: blanks are skipped, and Add sorts the
// rest and drops later duplicates.
void TWordSet::Assign(const std::vector<std::string>& items)
{
    FItems.clear();
    FKeys.clear();
    for (const std::string& item : items)
        if (!item.empty())
            Add(item);
}

// Items come out in key order, not in the order entered, so equal sets with the same spelling give
// equal text. HasCustomData depends on this.
std::string TWordSet::Text() const
{
    return JoinLines(FItems);
}

// ---- TOverusedWords_LangData -----------------------------------------------------------------

TOverusedWords_LangData::TOverusedWords_LangData(int32_t primary)
    : id(primary), builtinInflectedIndex(primary), builtinHomophoneIndex(primary), customInflectedIndex(primary),
      customHomophoneIndex(primary), ignoredPairs(primary), unwantedWords(primary)
{
}

bool TOverusedWords_LangData::SameWord(std::string_view word1, std::string_view word2) const
{
    const TLangChars& lc = TLangChars::Of(id);
    return word1.size() == word2.size() && lc.ToLower(word1) == lc.ToLower(word2);
}

// Appends the members of the first group that holds the word, the word itself included, each
// paired with object. Nothing is added when the word is unknown.
void TOverusedWords_LangData::AddGroupMembers(std::string_view word, int32_t object,
                                              std::vector<std::pair<std::string, int32_t>>& out,
                                              const TWordIndex& index, const std::vector<std::string>& groups) const
{
    const auto [lo, hi] = index.Find(word);
    if (lo == hi)
        return;
    const size_t group = size_t(index.Group(lo));
    if (group >= groups.size())
        return;
    for (std::string& w : SplitGroupLine(groups[group]))
        out.emplace_back(std::move(w), object);
}

// A word can belong to several groups, so each group of one is tried against each of the other. A
// word missing from the index has an empty range, which gives false.
bool TOverusedWords_LangData::InSameGroup(std::string_view word1, std::string_view word2, const TWordIndex& index) const
{
    const auto [lo1, hi1] = index.Find(word1);
    const auto [lo2, hi2] = index.Find(word2);
    for (size_t i = lo1; i < hi1; ++i)
        for (size_t j = lo2; j < hi2; ++j)
            if (index.Group(i) == index.Group(j))
                return true;
    return false;
}

void TOverusedWords_LangData::BuildCustomIndexes()
{
    customInflectedIndex.Clear();
    for (size_t i = 0; i < customInflectedGroups.size();) {
        const std::vector<std::string> words = SplitGroupLine(customInflectedGroups[i]);
        int32_t target = -1;
        for (const std::string& w : words) {
            // The index is searched while it is being filled, which is why this loop uses Insert,
            // which keeps the order, rather than Append.
            const auto [lo, hi] = customInflectedIndex.Find(w);
            if (lo < hi) {
                target = customInflectedIndex.Group(lo);
                break;
            }
        }
        if (target < 0) {
            for (const std::string& w : words)
                customInflectedIndex.Insert(w, int32_t(i));
            ++i;
            continue;
        }
        // Overlapping groups become one.
        customInflectedGroups[size_t(target)] += "," + customInflectedGroups[i];
        // The numbers already in the index are all below i, so removing line i shifts none of
        // them. The next line moves into place i, hence no step forward here.
        customInflectedGroups.erase(customInflectedGroups.begin() + ptrdiff_t(i));
        for (const std::string& w : words)
            customInflectedIndex.Insert(w, target);
    }
    customHomophoneIndex.Clear();
    // Homophone groups are not merged, so nothing is looked up during the loop and one sort at the
    // end is enough.
    for (size_t i = 0; i < customHomophoneGroups.size(); ++i)
        for (std::string& w : SplitGroupLine(customHomophoneGroups[i]))
            customHomophoneIndex.Append(std::move(w), int32_t(i));
    customHomophoneIndex.Sort();
}

// For id 9 this reads INFLECTEDFORMS_9, cached in infl9.tmp, and HOMOPHONES_9, which has no cache.
// The homophone lines are dropped, as only their group numbers are kept for comparison.
void TOverusedWords_LangData::LoadBuiltinLists()
{
    const std::string n = std::to_string(id);
    builtinInflectedGroups = LoadWordGroups(builtinInflectedIndex, "INFLECTEDFORMS_" + n, "infl" + n + ".tmp");
    LoadWordGroups(builtinHomophoneIndex, "HOMOPHONES_" + n, "");
    BuildCustomIndexes();
}

// Decides whether a record is worth saving. The pairs count as custom when they differ from the
// defaults, so an emptied list is saved too if the language has defaults.
bool TOverusedWords_LangData::HasCustomData() const
{
    return !customInflectedGroups.empty() || !customHomophoneGroups.empty() || ignoredPairs.Text() != defaultIgnoredPairs ||
           unwantedWords.Count() > 0;
}

// ---- loading -----------------------------------------------------------------------------------

std::vector<std::string> SplitGroupLine(std::string_view line)
{
    // An empty part between two commas is kept as an empty word, while a comma at the end adds
    // none: "a,,b" gives three words, "a," gives one, an empty line gives none.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        size_t e = line.find(',', i);
        if (e == std::string_view::npos)
            e = line.size();
        words.emplace_back(line.substr(i, e - i));
        i = e + 1;
    }
    return words;
}

// Fills the index and returns the group lines, where entry i is the group numbered i in the index.
// An empty cacheName turns the cache off.
std::vector<std::string> LoadWordGroups(TWordIndex& index, const std::string& resource, const std::string& cacheName)
{
    std::vector<std::string> lines;
    index.Clear();
    const std::span<const uint8_t> data = zrv::platform::FindResourceData("TXT", resource);
    // Taken over the packed bytes, so the cache can be checked without unpacking the resource.
    const uint32_t crc = uint32_t(::crc32(0, data.data(), uInt(data.size())));
    bool fromCache = false;
    if (!cacheName.empty())
        fromCache = ReadCache(CachePath(cacheName), crc, index, lines);
    // Reached when there is no cache, when it was rejected, or when it held no words.
    if (index.Empty()) {
        lines.clear();
        std::string text;
        if (!data.empty())
            InflateBytes(data.data(), data.size(), text);
        // Declared outside the loop over lines, so the first word of a line can build on the last
        // word of the line before.
        std::string previous;
        lines = SplitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            std::vector<std::string> words = SplitGroupLine(lines[i]);
            std::string expanded;
            for (std::string& w : words) {
                // Front coding: the first byte - 13 characters of the word before.
                if (!w.empty() && uint8_t(w[0]) >= 14 && uint8_t(w[0]) <= 31)
                    w = previous.substr(0, std::min<size_t>(uint8_t(w[0]) - 13, previous.size())) + w.substr(1);
                // Set to the expanded word, since the next one copies from the full form: after
                // "walk", a byte 17 and "ing" take 17 - 13 = 4 characters and give "walking".
                previous = w;
                if (!expanded.empty())
                    expanded += ',';
                expanded += w;
                index.Append(w, int32_t(i));
            }
            // Replaces the coded line by plain words, as later readers split it with no knowledge
            // of the front coding.
            lines[i] = std::move(expanded);
        }
        // Words were appended in file order, and lookups need them sorted. The cache below is also
        // written from the sorted index.
        index.Sort();
    }
    if (!cacheName.empty() && !index.Empty() && !fromCache)
        WriteCache(CachePath(cacheName), crc, index, lines);
    return lines;
}

void SetOverusedCacheFolder(const std::u16string& folder)
{
    CacheFolderOverride() = folder;
}

// Finds or creates the record for the primary language, so 0x409 and 0x809 share record 9. The
// reference is valid until FreeOverusedWordsData.
TOverusedWords_LangData& GetOverusedWordsLangData(int32_t language)
{
    TOverusedState& s = State();
    s.Loaded = true;
    const int32_t primary = PrimaryLanguage(language);
    // Stored records must be in the list before the search; otherwise a new default record would
    // be made for a language the user has customised.
    if (!s.Decoded)
        DecodeStoredData();
    // Searched from the back, so of two stored records for one language the later counts.
    for (auto it = s.List.rbegin(); it != s.List.rend(); ++it)
        if ((*it)->id == primary)
            return **it;
    return CreateLangData(primary, nullptr);
}

bool OverusedWordsDataLoaded()
{
    return State().Loaded;
}

const std::vector<std::unique_ptr<TOverusedWords_LangData>>& OverusedWordsLangDataList()
{
    return State().List;
}

// False means the stored data was not unpacked, so there is nothing to save from here and bytes is
// left as it was. True with empty bytes means that no language has custom data.
bool EncodeOverusedCustomData(std::string& bytes)
{
    const TOverusedState& s = State();
    if (!s.Decoded)
        return false;
    std::string raw;
    for (const auto& d : s.List)
        if (d->HasCustomData())
            AddRecord(raw, *d);
    bytes = raw.empty() ? std::string() : zrv::platform::DeflateAll(raw, Z_BEST_COMPRESSION);
    return true;
}

void FreeOverusedWordsData()
{
    // Destroys all records, so references obtained earlier must not be used again. Both flags are
    // reset too, and the next request unpacks the options afresh.
    State() = TOverusedState();
}

// ---- the program's use ---------------------------------------------------------------------------

namespace {

// Collects the members of all groups that hold the word, unlike AddGroupMembers, which takes the
// first group. A word found in two groups appears twice in the result.
std::vector<std::string> GroupsOf(const TWordIndex& index, const std::vector<std::string>& groups, std::string_view word)
{
    std::vector<std::string> out;
    const auto [lo, hi] = index.Find(word);
    for (size_t i = lo; i < hi; ++i)
        if (size_t(index.Group(i)) < groups.size())
            for (std::string& w : SplitGroupLine(groups[size_t(index.Group(i))]))
                out.push_back(std::move(w));
    return out;
}

// Answers the word-forms questions from the loaded groups; the rest goes
// to the data that was in place before.
class TOverusedProofingData : public TProofingData {
public:
    explicit TOverusedProofingData(TProofingData* next) : FNext(next) {}

    std::u16string ExpandLigatures(int32_t language, std::u16string_view word) override
    {
        return FNext->ExpandLigatures(language, word);
    }
    std::string ExpandLigaturesA(int32_t language, std::string_view word) override
    {
        return FNext->ExpandLigaturesA(language, word);
    }
    std::string JoinLigaturesA(int32_t language, std::string_view text) override
    {
        return FNext->JoinLigaturesA(language, text);
    }
    uint32_t ReplacementsVersion(int32_t language) override { return FNext->ReplacementsVersion(language); }
    std::vector<std::pair<std::u16string, std::u16string>> Replacements(int32_t language) override
    {
        return FNext->Replacements(language);
    }
    std::vector<std::u16string> Exceptions(int32_t language) override { return FNext->Exceptions(language); }
    bool AcceptsUnaccentedCapitals(int32_t language) override { return FNext->AcceptsUnaccentedCapitals(language); }
    bool ReplacesStraightQuotes(int32_t language) override { return FNext->ReplacesStraightQuotes(language); }
    int QuoteStyle(int32_t language) override { return FNext->QuoteStyle(language); }
    bool IsOrdinalNumber(int32_t language, std::string_view word) override
    {
        return FNext->IsOrdinalNumber(language, word);
    }
    bool InBuiltInForms(int32_t language, std::string_view word) override
    {
        // Asks the built-in index alone; the user's own groups are reached through UserGroupsOf.
        return GetOverusedWordsLangData(language).builtinInflectedIndex.Has(word);
    }
    std::vector<std::string> UserGroupsOf(int32_t language, std::string_view word) override
    {
        const TOverusedWords_LangData& d = GetOverusedWordsLangData(language);
        return GroupsOf(d.customInflectedIndex, d.customInflectedGroups, word);
    }
    std::vector<std::string> BuiltInGroupsOf(int32_t language, std::string_view word) override
    {
        const TOverusedWords_LangData& d = GetOverusedWordsLangData(language);
        return GroupsOf(d.builtinInflectedIndex, d.builtinInflectedGroups, word);
    }
    std::vector<std::string> PriorityWords(int32_t language) override { return FNext->PriorityWords(language); }

private:
    // Not owned and not checked for null: it must be a valid object that outlives this one.
    TProofingData* FNext;
};

} // namespace

// Connects the data to its users. The functions set here look up the record on each call and hold
// no reference, so they keep working after the data has been freed.
void InstallOverusedData()
{
    PlugProofingData<TOverusedProofingData>(ProofingSession.OverusedData);
    WordListServices.IsNeverReported = [](const std::u16string& word, int32_t language) {
        const TLangChars& lc = TLangChars::Of(language);
        // The word sets hold single-byte text, so the word is converted to the language's code
        // page before the lookup.
        return GetOverusedWordsLangData(language).unwantedWords.Has(lc.FromWide(word));
    };
    OptionsHooks().OverusedCustomData = EncodeOverusedCustomData;
}
