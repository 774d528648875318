/*
 * Counts how often each word and phrase occurs in a document's shown paragraphs and keeps the
 * result with the document. BuildWordFrequencies hands back the kept table while the undo ids
 * still match; otherwise a TBuild reads the paragraphs' word lists, groups entries by folded text
 * and filters out phrases that add nothing. Messages run between the steps, so the build goes on
 * only while Pump finds the document alive and the ids and WordFrequencyMarks unchanged. The
 * grouping views text held in the paragraphs' own lists, so an edit has to end the build. A build
 * that stops leaves the document without a table.
 */
#include "document/HiddenText.h"
#include "document/WordFrequencies.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Undo.h"
#include "document/WordList.h"
#include "foundation/CharClasses.h"
#include "platform/EscapeWatch.h"

const char16_t* const WordFrequencyCaption = u"Retrieving word frequencies... Press Esc to cancel.";

namespace {

// Run reports up to 100 while reading paragraphs, 300 once the groups are sorted, and 300 to 400
// while filtering.
constexpr int32_t ProgressRange = 410;
constexpr int32_t PumpInterval = 50;
constexpr int32_t LangEnglish = 9;

// The document's table, replaced (or dropped, given null).
void KeepTable(TDoc& doc, std::unique_ptr<TWordFrequencies> table)
{
    // The old table is freed first, so a pointer handed out earlier by BuildWordFrequencies or
    // WordFrequenciesOf must not be used after this.
    delete doc.WordFrequencies.Object();
    doc.WordFrequencies = table.release();
}

// The callers scan from paragraph 0 to this one, so main text, footnotes and endnotes are taken as
// one run of paragraphs.
int32_t LastTextParagraph(TDoc& doc) { return doc.StoryLastParagraph(stEndnotes); }

// The language of a paragraph's first character.
int32_t FirstCharLanguage(const TPar& p)
{
    // The last language code before the first character wins; a paragraph without such a code has
    // the default format's language.
    int32_t language = DefaultCharFormat[cpLanguage];
    for (const TContentItem& it : p.Items()) {
        if (it.IsChar())
            break;
        if (it.Code() == cpLanguage)
            language = it.Arg();
    }
    return language;
}

// Compares code unit by code unit, so the word must already be folded: "The" would not match.
bool IsEnglishStopWord(std::u16string_view w)
{
    for (std::u16string_view s : {u"a", u"and", u"or", u"that", u"the", u"to"})
        if (w == s)
            return true;
    return false;
}

// The words of a phrase: split at its separators (an apostrophe stays in its word).
std::vector<std::u16string_view> PhraseWords(std::u16string_view phrase)
{
    const auto sep = [](char16_t c) { return c != u'\'' && IsWordSeparator(c); };
    // The results are views into phrase, which must outlive them.
    std::vector<std::u16string_view> out;
    size_t i = 0;
    while (i < phrase.size()) {
        while (i < phrase.size() && sep(phrase[i]))
            ++i;
        const size_t from = i;
        while (i < phrase.size() && !sep(phrase[i]))
            ++i;
        if (i > from)
            out.push_back(phrase.substr(from, i - from));
    }
    return out;
}

// English phrases that start or end with an article, conjunction or "to"
// say nothing; "to" with at least two more words may ("to be honest").
bool DullEnglishPhrase(std::u16string_view folded)
{
    const std::vector<std::u16string_view> words = PhraseWords(folded);
    if (words.size() < 2)
        return false;
    // "to be" is dull because only one word follows "to", while "to be honest" passes with three
    // words. The last word gets no such exception, so "want to" is dull.
    const bool firstDull = IsEnglishStopWord(words.front()) && !(words.front() == u"to" && words.size() >= 3);
    return firstDull || IsEnglishStopWord(words.back());
}

class TBuild {
public:
    explicit TBuild(TDoc& doc) : Doc(doc), Serial(doc.Serial) {}

    std::unique_ptr<TWordFrequencies> Run();

private:
    // Lets messages run; false when the build must stop: Esc, the document
    // closed, or an editing step ran meanwhile.
    bool Pump()
    {
        // The serial is tested before Doc is touched: messages may have closed the document, and
        // Doc would then refer to a freed object.
        const bool esc = WordListServices.PumpAndTestEsc();
        if (esc || !IsDocSerialAlive(Serial) || Doc.WordFrequencyMarks != Marks)
            return false;
        // Ids were taken at the start of Run, so an editing step, an undo or a redo that moves
        // either id ends the build.
        return GetLastOperationId(&Doc) == Ids[0] && GetNextOperationId(&Doc) == Ids[1];
    }
    bool Shown(int32_t par) const { return !ParagraphInCollapsedHeading(Doc, par); }
    bool Covered(const TWordFrequencies& t, size_t item,
                 const std::unordered_map<std::u16string_view, int32_t>& groups);

    TDoc& Doc;
    int32_t Serial;
    uint32_t Ids[2] = {0, 0};
    // Read through Doc, which is declared, and so initialised, before it. MarkWordFrequenciesStale
    // raises the document's count, which Pump notices.
    uint32_t Marks = Doc.WordFrequencyMarks;
    std::vector<std::u16string> Folded; // of the words, for the covering check
};

bool TBuild::Covered(const TWordFrequencies& t, size_t item,
                     const std::unordered_map<std::u16string_view, int32_t>& groups)
{
    const int32_t g = t.Groups[item];
    const TWordPlace& first = t.Places[size_t(g)];
    const int32_t count = first.Count;
    TParWords& words = BuildWordList(Doc, first.Par);
    // The phrase's first place is looked up in its paragraph's list, because a phrase that covers
    // every place must also surround this one. Only the entries near it need testing.
    const int32_t own = words.Find(Folded[item], first.Start);
    if (own < 0)
        return false;
    const int32_t sentence = words.Sentences[size_t(own)];
    const size_t length = Folded[item].size();
    // Does a longer phrase around this one have a group that holds every place of it?
    const auto covers = [&](int32_t k) {
        const TWordEntry& e = words.Entries[size_t(k)];
        // A candidate must enclose the first place and have a longer folded text; the length test
        // keeps an entry from covering itself.
        if (e.Start > first.Start || e.End < first.End || words.FoldedAt(size_t(k)).size() <= length)
            return false;
        const auto found = groups.find(words.FoldedAt(size_t(k)));
        if (found == groups.end() || found->second < 0)
            return false;
        const int32_t og = t.Groups[size_t(found->second)];
        if (og < 0 || t.Places[size_t(og)].Count < count)
            return false;
        // Both groups list their places in text order, so they are compared pair by pair. If
        // "brown fox" and "quick brown fox" each have 3 places and every pair nests, the shorter
        // phrase is covered; one place outside its partner is enough to keep it.
        for (int32_t r = 0; r < count; ++r) {
            const TWordPlace& p = t.Places[size_t(g + r)];
            const TWordPlace& q = t.Places[size_t(og + r)];
            if (p.Par != q.Par || p.Start < q.Start || p.End > q.End)
                return false;
        }
        return true;
    };
    // Entries are ordered by sentence and then start, so going back meets the phrases that start
    // earlier, up to the sentence's beginning.
    for (int32_t k = own - 1; k >= 0; --k) {
        if (words.Sentences[size_t(k)] != sentence || words.Entries[size_t(k)].Start > first.Start)
            break;
        if (covers(k))
            return true;
    }
    // Going forward, only entries with the same start can still enclose the place; the first later
    // start ends the search.
    for (int32_t k = own + 1; k < int32_t(words.Count()); ++k) {
        if (words.Sentences[size_t(k)] != sentence || words.Entries[size_t(k)].Start > first.Start)
            break;
        if (covers(k))
            return true;
    }
    return false;
}

std::unique_ptr<TWordFrequencies> TBuild::Run()
{
    Ids[0] = GetLastOperationId(&Doc);
    Ids[1] = GetNextOperationId(&Doc);
    const int32_t last = LastTextParagraph(Doc);
    // Keeps the division below defined when the only paragraph is number 0.
    const int32_t divisor = std::max(last, 1);

    // First pass: each shown paragraph's own list.
    std::vector<TParWords*> lists(size_t(last + 1), nullptr);
    size_t total = 0;
    for (int32_t i = last; i >= 0; --i) {
        if (Shown(i)) {
            // The list belongs to the paragraph; only its address is kept here. Paragraphs inside
            // collapsed headings keep a null pointer and are skipped when grouping.
            lists[size_t(i)] = &BuildWordList(Doc, i);
            total += lists[size_t(i)]->Count();
        }
        if (i % PumpInterval == 0) {
            if (!Pump())
                return nullptr;
            // With last = 200, paragraph 150 reports 25 and paragraph 0 reports 100.
            DocServices.Progress(int32_t(std::lround(double(last - i) * 100 / divisor)));
        }
    }
    if (!Pump())
        return nullptr;

    // Grouping without regard to case. A phrase met once is dropped by the
    // filter anyway, so only the rest is sorted and copied.
    struct TRef {
        int32_t Par, Item;
    };
    // The keys are views into the paragraph lists, so these must stay unchanged until byText is
    // cleared.
    std::unordered_map<std::u16string_view, std::vector<TRef>> byText;
    byText.reserve(total);
    for (int32_t i = 0; i <= last; ++i)
        if (TParWords* w = lists[size_t(i)])
            for (size_t k = 0; k < w->Count(); ++k)
                byText[w->FoldedAt(k)].push_back({i, int32_t(k)});
    // Pointers to the map's vectors stay valid because nothing is added to byText from here on.
    std::vector<std::pair<std::u16string_view, std::vector<TRef>*>> kept;
    kept.reserve(byText.size());
    for (auto& [text, refs] : byText) {
        const TWordEntry& e = lists[size_t(refs[0].Par)]->Entries[size_t(refs[0].Item)];
        if (!(e.IsPhrase && refs.size() == 1))
            kept.emplace_back(text, &refs);
    }
    // The folded texts are distinct, so the order is complete and does not depend on the hash
    // map's order.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    DocServices.Progress(300);
    if (!Pump())
        return nullptr;

    auto t = std::make_unique<TWordFrequencies>();
    t->Words.reserve(kept.size());
    t->Groups.reserve(kept.size());
    Folded.reserve(kept.size());
    for (auto& [text, refs] : kept) {
        // Places in paragraph and offset order; gathered paragraph by
        // paragraph in list order, they mostly are already.
        const auto before = [&](const TRef& a, const TRef& b) {
            if (a.Par != b.Par)
                return a.Par < b.Par;
            return lists[size_t(a.Par)]->Entries[size_t(a.Item)].Start <
                   lists[size_t(b.Par)]->Entries[size_t(b.Item)].Start;
        };
        if (!std::is_sorted(refs->begin(), refs->end(), before))
            std::sort(refs->begin(), refs->end(), before);
        // If Places holds 10 entries and the word has 3 places, Groups gets 10, the places go to
        // 10 to 12, and Places[10].Count becomes 3.
        const int32_t first = int32_t(t->Places.size());
        for (const TRef& r : *refs) {
            const TWordEntry& e = lists[size_t(r.Par)]->Entries[size_t(r.Item)];
            TWordPlace p;
            p.Par = e.Par;
            p.Start = e.Start;
            p.End = e.End;
            p.IsNumber = e.IsNumber;
            p.IsPhrase = e.IsPhrase;
            t->Places.push_back(p);
        }
        t->Places[size_t(first)].Count = int32_t(refs->size());
        // The spelling shown is that of the earliest place, after the sort above: "Cat" if the
        // text has "Cat" before "cat".
        t->Words.emplace_back(lists[size_t((*refs)[0].Par)]->Item(size_t((*refs)[0].Item)));
        t->Groups.push_back(first);
        // A copy, since the filter needs the text after kept and byText are gone.
        Folded.emplace_back(text);
    }
    kept.clear();
    byText.clear();
    if (!Pump())
        return nullptr;

    t->MainLanguage = GetMainLanguage(Doc);
    const int32_t language = t->MainLanguage;
    // The low ten bits of a language id are the primary language, so 1033 (US) and 2057 (UK) both
    // give 9.
    const bool english = (language & 0x3FF) == LangEnglish;

    // The keys view the strings in Folded, which must not grow or change from here on.
    std::unordered_map<std::u16string_view, int32_t> groups;
    groups.reserve(Folded.size());
    for (size_t i = 0; i < Folded.size(); ++i)
        groups.emplace(Folded[i], int32_t(i));

    // Filtering, last to first.
    const int32_t n = int32_t(t->Words.size());
    // Dropping is only marked at first: Covered still looks up other entries by index, so Words
    // and Groups must keep their positions until the loop ends.
    std::vector<uint8_t> dropped(size_t(n), 0);
    for (int32_t i = n - 1; i >= 0; --i) {
        TWordPlace& first = t->Places[size_t(t->Groups[size_t(i)])];
        if (WordListServices.IsNeverReported(t->Words[size_t(i)], language)) {
            // A listed entry skips the phrase filters and stays in the table, so that
            // SetWordFrequencyUnwanted can find it and clear the mark.
            first.Excluded = 1;
            continue;
        }
        if (!first.IsPhrase)
            continue;
        if (first.Count == 1 || (english && DullEnglishPhrase(Folded[size_t(i)]))) {
            dropped[size_t(i)] = 1;
            continue;
        }
        if (Covered(*t, size_t(i), groups))
            dropped[size_t(i)] = 1;
        if (i % PumpInterval == 0) {
            if (!Pump())
                return nullptr;
            DocServices.Progress(300 + int32_t(std::lround(double(n - i) * 100 / std::max(n, 1))));
        }
    }
    size_t keptCount = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!dropped[size_t(i)]) {
            // Avoids moving a string onto itself, which could lose its text. Places is not
            // compacted, so the indices in Groups stay right and dropped groups are simply no
            // longer referred to.
            if (keptCount != size_t(i))
                t->Words[keptCount] = std::move(t->Words[size_t(i)]);
            t->Groups[keptCount] = t->Groups[size_t(i)];
            ++keptCount;
        }
    t->Words.resize(keptCount);
    t->Groups.resize(keptCount);
    // The ids from the start of the build, the same ones that Pump compared.
    t->CachedIds[0] = Ids[0];
    t->CachedIds[1] = Ids[1];
    return t;
}

} // namespace

const TWordFrequencies* BuildWordFrequencies(TDoc& doc)
{
    TWordFrequencies* kept = doc.WordFrequencies;
    if (kept && kept->CachedIds[0] == GetLastOperationId(&doc) && kept->CachedIds[1] == GetNextOperationId(&doc))
        return kept;
    // While messages run, or if the build throws, the old table can still be read through
    // WordFrequenciesOf but no longer passes as current.
    if (kept)
        kept->CachedIds[0] = TWordFrequencies::StaleId;
    DocServices.BeginProgress(WordFrequencyCaption, ProgressRange);
    zrv::platform::StartEscapeWatch();
    // Copied now, because doc may be gone by the time Run returns.
    const int32_t serial = doc.Serial;
    std::unique_ptr<TWordFrequencies> built;
    // The escape watch and the progress display must end on both paths, so the exception is passed
    // on only after that.
    try {
        built = TBuild(doc).Run();
    } catch (...) {
        zrv::platform::StopEscapeWatch();
        DocServices.EndProgress(false);
        throw;
    }
    zrv::platform::StopEscapeWatch();
    DocServices.EndProgress(built != nullptr);
    // A document closed meanwhile took its table with it.
    if (!IsDocSerialAlive(serial))
        return nullptr;
    // After a cancelled build this is null: the stale table is dropped and the caller gets null.
    KeepTable(doc, std::move(built));
    return doc.WordFrequencies;
}

const TWordFrequencies* WordFrequenciesOf(TDoc& doc) { return doc.WordFrequencies; }

void MarkWordFrequenciesStale(TDoc& doc)
{
    // Stops a build that is running now; the stale id below covers a table that is already
    // finished.
    ++doc.WordFrequencyMarks;
    if (doc.WordFrequencies)
        doc.WordFrequencies->CachedIds[0] = TWordFrequencies::StaleId;
}

void SetWordFrequencyUnwanted(TDoc& doc, const std::u16string& word, bool unwanted)
{
    if (!doc.WordFrequencies)
        return;
    TWordFrequencies& t = *doc.WordFrequencies;
    const std::u16string key = FoldWordCase(word);
    for (size_t i = 0; i < t.Words.size(); ++i) {
        if (FoldWordCase(t.Words[i]) != key)
            continue;
        TWordPlace& first = t.Places[size_t(t.Groups[i])];
        // Folded texts are unique in the table, so the first match is the only one. The mark sits
        // on the group's first place.
        first.Excluded = unwanted ? 1 : 0;
        if (!unwanted && first.IsPhrase && first.Count == 1) {
            // Words and Groups run in parallel and must lose the same index; the place itself
            // stays in Places, unreferenced.
            t.Words.erase(t.Words.begin() + ptrdiff_t(i));
            t.Groups.erase(t.Groups.begin() + ptrdiff_t(i));
        }
        return;
    }
}

void ForgetWordFrequencies(TDoc& doc) { KeepTable(doc, nullptr); }

int32_t GetMainLanguage(TDoc& doc)
{
    // Languages in the order the scan (last paragraph first) meets them.
    std::vector<std::pair<int32_t, int32_t>> counts;
    for (int32_t i = LastTextParagraph(doc); i >= 0; --i) {
        const int32_t language = FirstCharLanguage(*doc.Par(i));
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == language; });
        if (it == counts.end())
            counts.emplace_back(language, 1);
        else
            ++it->second;
    }
    int32_t best = DefaultCharFormat[cpLanguage], most = 0;
    // With >=, a tie goes to the language met later in the backward scan. For paragraphs A, B, B,
    // A the scan meets A first, both count 2, and B wins.
    for (const auto& [language, count] : counts)
        if (count >= most) {
            best = language;
            most = count;
        }
    return best;
}
