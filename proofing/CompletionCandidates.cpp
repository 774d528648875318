// Word completion's candidates for the text before the caret: looked up in
// the collected words, fitted to determiners, ranked by what was typed
// before and by the words around, grouped by word forms, and the English
// variants merged.
#include <algorithm>
#include <bitset>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "document/Doc.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "foundation/CharClasses.h"
#include "foundation/Options.h"
#include "proofing/Completion.h"
#include "proofing/Languages.h"
#include "proofing/OverusedData.h"
#include "proofing/Spellcheck.h"
#include "proofing/WordForms.h"

namespace {

// How far back from the caret WindowStart reaches, in UTF-16 units.
constexpr int32_t kPrefixWindow = 63;
// Shorter prefixes, in bytes, find nothing in FindCompletionCandidates.
constexpr size_t kMinPrefix = 3;
// A phrase in the surrounding text is not extended further once it is longer than this many bytes.
constexpr size_t kMaxScanPhrase = 62;
// The time the ranking may spend on the surrounding paragraphs in one pass.
constexpr int kScanMs = 50;

bool IsWordCharW(char16_t c) { return c != 0 && !IsWordSeparator(c); }
// The cast keeps bytes above 127 from becoming negative indexes into the table.
bool IsWordByte(const TLangChars& lc, char c) { return IsWordCharW(lc.Wide[uint8_t(c)]); }

// WindowStart asks this beside the word check, so that a prefix does not open with a quote mark
// even where that mark counts as a word character.
bool IsQuoteW(char16_t c)
{
    return c == u'"' || c == u'\'' || c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D || c == 0x201E ||
           c == 0xAB || c == 0xBB || c == 0x60;
}

// The word checks of completion, with the ignore rules (and, when asked,
// the case check) lifted for the call.
bool Correct(TSpellchecker& sc, const std::string& word, int32_t language, bool noCaseCheck = false)
{
    if (word.empty())
        return false;
    TSpellcheckManager& m = GetSpellcheckManager();
    // The options belong to the manager and not to this call, so they are put back after CheckWord
    // and before the result is returned.
    const uint16_t saved = m.Options;
    m.Options &= uint16_t(~(soIgnoreCapitalized | soIgnoreAllCaps | soIgnoreNumbers | soIgnoreMixedCase));
    if (noCaseCheck)
        m.Options &= uint16_t(~soCaseCheck);
    const bool ok = sc.CheckWord(word, nullptr, false, nullptr, language) == crCorrect;
    m.Options = saved;
    return ok;
}

// Zero for a text that was never counted, so callers can multiply the result without a check.
int32_t TypedCount(TSpellchecker& sc, const std::string& text)
{
    const int i = sc.Typed.Find(text);
    return i >= 0 ? sc.Typed.Object(size_t(i)) : 0;
}

// The object is an index into the Collected list of this same spellchecker. Candidates that were
// formed or merged in carry -1 and count as 0.
int32_t CollectedCount(TSpellchecker& sc, int32_t object)
{
    return object >= 0 && size_t(object) < sc.Collected.Count() ? sc.Collected.Object(size_t(object)) : 0;
}

bool StartsWithNoCase(const TLangChars& lc, std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && lc.ToLower(s.substr(0, prefix.size())) == lc.ToLower(prefix);
}

// The entry in the capitalization of the typed prefix.
std::string FitCase(const TLangChars& lc, const std::string& entry, const std::string& prefix)
{
    // "int" leaves "Internet" as it is, because an entry's own capitals win over a lower-case
    // prefix. "INT" turns "internal" into "INTERNAL", and "Int" turns it into "Internal".
    if (entry.compare(0, prefix.size(), prefix) == 0)
        return entry;
    // Without a letter in the prefix there is no capitalization to follow, whatever AllUpper says
    // of digits and signs.
    bool letters = false;
    for (char c : prefix)
        letters = letters || lc.IsLetter(uint8_t(c));
    if (letters && lc.AllUpper(prefix) && prefix.size() > 1)
        return lc.ToUpper(entry);
    if (!prefix.empty() && lc.IsUpper(uint8_t(prefix[0])) && lc.AllLower(entry))
        return lc.ToUpper(entry.substr(0, 1)) + entry.substr(1);
    return entry;
}

// One source's candidates while they are worked on. Cands and Objects run in parallel; Scores
// joins them only at the ranking step and is empty before it. Changes of position must reach all
// of them, which is what Erase and Move are for.
struct TCandidatePass {
    TSpellchecker* Sc = nullptr;
    int32_t Language = 0;
    std::vector<std::string> Cands;
    // Index into Sc->Collected, or -1 for a candidate that was not taken from there as it stands.
    std::vector<int32_t> Objects;
    std::vector<int32_t> Scores;
    bool SentenceStart = false;
    // Tells BuildCompletionList that the empty result is deliberate, so that it asks no second
    // source and tries no elision.
    bool AfterPeriod = false;

    void Erase(size_t i)
    {
        Cands.erase(Cands.begin() + ptrdiff_t(i));
        Objects.erase(Objects.begin() + ptrdiff_t(i));
        if (i < Scores.size())
            Scores.erase(Scores.begin() + ptrdiff_t(i));
    }
    // The target is counted after the removal: moving 3 to 1 turns a, b, c, d into a, d, b, c. The
    // size check lets an empty Scores pass.
    void Move(size_t from, size_t to)
    {
        auto move = [&](auto& v) {
            if (from >= v.size() || to >= v.size())
                return;
            auto x = v[from];
            v.erase(v.begin() + ptrdiff_t(from));
            v.insert(v.begin() + ptrdiff_t(to), x);
        };
        move(Cands);
        move(Objects);
        move(Scores);
    }
};

// Everything the passes read from the document around the caret.
struct TContext {
    TDoc* Doc = nullptr;
    // Caret is an offset into Text, and Par the index of the paragraph Text was taken from.
    int32_t Par = 0, Caret = 0;
    std::u16string Text; // the caret paragraph
};

// The word ending at (before separators from) end: its start, or -1.
int32_t WordStartBefore(const std::u16string& text, int32_t end, int32_t& wordEnd)
{
    // In "of the cat" with end 7, the space is skipped, wordEnd becomes 6 and the result is 3.
    // With only separators before end, wordEnd is 0 and the result -1.
    int32_t i = end;
    while (i > 0 && !IsWordCharW(text[size_t(i - 1)]))
        --i;
    wordEnd = i;
    if (i == 0)
        return -1;
    while (i > 0 && IsWordCharW(text[size_t(i - 1)]))
        --i;
    return i;
}

std::string Ansi(TSpellchecker& sc, std::u16string_view s, int32_t language)
{
    return NormalizeQuotesA(sc.WideToAnsi(s), language);
}

// The ranking's view of a paragraph: its 8-bit text in lower case, kept
// while the paragraph's content stays the same, so that the scan around the
// caret reads most of a long document within its time.
struct TScanText {
    // The paragraph's bytes when Lowered was made. As the map is keyed by address, comparing them
    // also catches a new paragraph standing where a deleted one was.
    std::string Content;
    const TSpellchecker* Sc = nullptr;
    int32_t ScLanguage = 0, Language = 0;
    std::string Lowered;
};

// One map shared by all documents and passes. It has no lock, so it counts on use from a single
// thread.
std::unordered_map<const TPar*, TScanText>& ScanTexts()
{
    static std::unordered_map<const TPar*, TScanText> texts;
    return texts;
}

// Rebuilds the text when the content, the spellchecker or either language differs from the stored
// ones. The returned reference survives later insertions into the map, but not its clearing, which
// RunPass does before its scan.
const std::string& LoweredParText(TSpellchecker& sc, const TContext& c, int32_t par, int32_t language)
{
    const TPar* p = c.Doc->Par(par);
    const std::string_view content = p->Content.AnsiText();
    TScanText& t = ScanTexts()[p];
    if (t.Sc != &sc || t.ScLanguage != sc.Language || t.Language != language || t.Content != content) {
        const std::u16string wide = GetPieceText(c.Doc, {par, 0, c.Doc->GetParLength(par)}, 0);
        t.Lowered = TLangChars::Of(language).ToLower(Ansi(sc, wide, language));
        t.Content.assign(content);
        t.Sc = &sc;
        t.ScLanguage = sc.Language;
        t.Language = language;
    }
    return t.Lowered;
}

// Moves candidates that share a word form up behind the first of them, leaving the rest in ranked
// order. It compares sorted lists of lower-case forms and needs the same case class on both sides.
// With two candidates or fewer there is nothing to bring together.
void GroupCandidateForms(TCandidatePass& p)
{
    const size_t n = p.Cands.size();
    if (n <= 2 || !OverusedWordsDataLoaded())
        return;
    const TLangChars& lc = TLangChars::Of(p.Language);
    TOverusedWords_LangData& data = GetOverusedWordsLangData(p.Language);
    std::vector<std::vector<std::string>> groups(n);
    std::vector<int> cases(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string low = lc.ToLower(p.Cands[i]);
        std::vector<std::pair<std::string, int32_t>> members;
        data.AddGroupMembers(low, 0, members, data.customInflectedIndex, data.customInflectedGroups);
        const size_t before = members.size();
        data.AddGroupMembers(low, 0, members, data.builtinInflectedIndex, data.builtinInflectedGroups);
        // Only the built-in groups decide this: forms from custom groups alone do not keep
        // GetWordForms from being asked.
        if (members.size() == before)
            GetWordForms(low, p.Language, 0, members, true);
        for (auto& m : members)
            groups[i].push_back(lc.ToLower(m.first));
        // The merge walk in belong needs both lists sorted.
        std::sort(groups[i].begin(), groups[i].end());
        cases[i] = WordCaseClass(p.Sc->GetDictionaryCase(p.Cands[i]), p.Language);
    }
    // Maps current positions to original ones. The candidates move while groups and cases stay in
    // place, so each move below is made in both.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    auto belong = [&](size_t a, size_t b) {
        if (cases[a] != cases[b])
            return false;
        const auto& ga = groups[a];
        const auto& gb = groups[b];
        for (size_t i = 0, j = 0; i < ga.size() && j < gb.size();) {
            if (ga[i] == gb[j])
                return true;
            ga[i] < gb[j] ? ++i : ++j;
        }
        return false;
    };
    // After a match, a steps onto the moved candidate and the same k loop goes on from there. With
    // go, cat, goes, going, where the first, third and fourth share forms, goes moves to 1 and
    // going to 2, giving go, goes, going, cat.
    for (size_t a = 0; a + 2 < n; ++a) {
        for (size_t k = a + 1; k < n; ++k) {
            if (belong(order[a], order[k])) {
                const size_t moved = order[k];
                order.erase(order.begin() + ptrdiff_t(k));
                order.insert(order.begin() + ptrdiff_t(a + 1), moved);
                p.Move(k, a + 1);
                ++a;
            }
        }
    }
}

// Steps 2 to 10 of a pass over one source, for the prefix window text.
void RunPass(TCandidatePass& p, TContext& c, int32_t windowStart, bool scan)
{
    TSpellchecker& sc = *p.Sc;
    const TLangChars& lc = TLangChars::Of(p.Language);
    TCompletionState found;
    int32_t start = windowStart;
    std::string prefix = Ansi(sc, std::u16string_view(c.Text).substr(size_t(start), size_t(c.Caret - start)), p.Language);
    // The longest phrase is tried first. "saw the inter" is looked up whole, then as "the inter",
    // then as "inter", and the first that finds entries becomes the prefix.
    while (!prefix.empty()) {
        if (FindCompletionCandidates(sc, prefix, found))
            break;
        // Drop the first word and the separators after it.
        size_t i = 0;
        while (i < prefix.size() && IsWordByte(lc, prefix[i]))
            ++i;
        while (i < prefix.size() && !IsWordByte(lc, prefix[i]))
            ++i;
        prefix.erase(0, i);
        // Adding bytes to an offset in the wide text counts on one byte for each UTF-16 unit.
        start += int32_t(i);
    }
    // Set even when nothing was found. BuildCompletionList keeps the first pass's value because a
    // second pass overwrites it.
    CompletionState().Prefix = {c.Par, start, c.Caret - start};
    if (found.Candidates.empty())
        return;
    p.Cands = std::move(found.Candidates);
    p.Objects = std::move(found.Objects);
    TDocPos at;
    SetDocPos(c.Par, start, at);
    p.SentenceStart = IsSentenceStart(*c.Doc, at);
    // A period directly before the prefix, as in "name.ext", ends the pass without candidates.
    if (start > 0 && c.Text[size_t(start - 1)] == u'.') {
        p.AfterPeriod = true;
        p.Cands.clear();
        p.Objects.clear();
        return;
    }
    // 4. Multi-word candidates that the user typed differently more often.
    for (size_t i = p.Cands.size(); i-- > 0;) {
        const std::string& cand = p.Cands[i];
        if (cand.size() <= prefix.size() || cand.find(' ') == std::string::npos)
            continue;
        // A phrase with capitals of its own that matches the typed prefix exactly is kept, except
        // at a sentence start, where the capital may come from the position.
        if (!lc.AllLower(cand) && cand.compare(0, prefix.size(), prefix) == 0 && !p.SentenceStart)
            continue;
        const int32_t own = CollectedCount(sc, p.Objects[i]);
        bool other = false;
        // With the prefix "in th", the candidate "in the house" collected 2 times goes when "in
        // this case" was typed 3 times. Walking the candidates backwards keeps the indexes still
        // to come valid while one is erased.
        for (size_t t = 0; t < sc.Typed.Count() && !other; ++t) {
            const std::string& typed = sc.Typed.Word(t);
            other = typed.size() > prefix.size() && StartsWithNoCase(lc, typed, prefix) &&
                    !StartsWithNoCase(lc, typed, cand) && sc.Typed.Object(t) > own;
        }
        if (other)
            p.Erase(i);
    }
    // 5. Singular and plural after determiners.
    int32_t w1End = 0, w2End = 0;
    const int32_t w1 = start > 0 ? WordStartBefore(c.Text, start, w1End) : -1;
    // The second word back exists only if the first does not begin the paragraph.
    const int32_t w2 = w1 > 0 ? WordStartBefore(c.Text, w1, w2End) : -1;
    if (w1 >= 0 && (!sc.SingularDeterminers.empty() || !sc.PluralDeterminers.empty())) {
        const std::string one = lc.ToLower(Ansi(sc, std::u16string_view(c.Text).substr(size_t(w1), size_t(w1End - w1)), p.Language));
        const std::string two = w2 >= 0 ? lc.ToLower(Ansi(sc, std::u16string_view(c.Text).substr(size_t(w2), size_t(w1End - w2)), p.Language)) : std::string();
        auto in = [&](const std::vector<std::string>& list) {
            // Either the last word alone or the last two with what stands between them may be the
            // determiner. The search needs the sorted lists that Determiners makes.
            return std::binary_search(list.begin(), list.end(), one) ||
                   (!two.empty() && std::binary_search(list.begin(), list.end(), two));
        };
        const bool english = PrimaryLanguage(p.Language) == LANG_ENGLISH;
        auto has = [&](const std::string& s) { return std::find(p.Cands.begin(), p.Cands.end(), s) != p.Cands.end(); };
        // The singular list is asked first, so a word in both lists, like the French "un", counts
        // as singular. "cats" becomes "cat" if that is a correct word, or goes if "cat" is already
        // a candidate.
        if (in(sc.SingularDeterminers)) {
            for (size_t i = p.Cands.size(); i-- > 0;) {
                const std::string& cand = p.Cands[i];
                if (cand.size() < 2 || (cand.back() != 's' && cand.back() != 'S'))
                    continue;
                const std::string single = cand.substr(0, cand.size() - 1);
                if (!Correct(sc, single, p.Language))
                    continue;
                if (has(single)) {
                    p.Erase(i);
                } else {
                    p.Cands[i] = single;
                    p.Objects[i] = -1;
                }
            }
        } else if (in(sc.PluralDeterminers)) {
            for (size_t i = p.Cands.size(); i-- > 0;) {
                // A copy, not a reference, since the insertion below may move the strings in
                // memory.
                const std::string cand = p.Cands[i];
                if (cand.empty() || cand.back() == 's' || cand.back() == 'S')
                    continue;
                const std::string plural = cand + (lc.AllUpper(cand) ? "S" : "s");
                if (!Correct(sc, plural, p.Language))
                    continue;
                // English keeps the singular and puts the plural right after it. In the other case
                // the plural takes the singular's place, or the singular goes if the plural is
                // already there.
                if (english) {
                    if (!has(plural)) {
                        p.Cands.insert(p.Cands.begin() + ptrdiff_t(i + 1), plural);
                        p.Objects.insert(p.Objects.begin() + ptrdiff_t(i + 1), -1);
                    }
                } else if (has(plural)) {
                    p.Erase(i);
                } else {
                    p.Cands[i] = plural;
                    p.Objects[i] = -1;
                }
            }
        }
    }
    // 6. Ranking.
    p.Scores.assign(p.Cands.size(), 0);
    if (p.Cands.size() >= 2 && scan) {
        // The one and two words before the prefix, with the separators up to it. Put before a
        // candidate they give the phrases that CollectTypedWord counts.
        const std::string ctx1 = w1 >= 0 ? Ansi(sc, std::u16string_view(c.Text).substr(size_t(w1), size_t(start - w1)), p.Language) : std::string();
        const std::string ctx2 = w2 >= 0 ? Ansi(sc, std::u16string_view(c.Text).substr(size_t(w2), size_t(start - w2)), p.Language) : ctx1;
        bool any = false;
        for (size_t i = 0; i < p.Cands.size(); ++i) {
            // The longer context weighs three times as much. If "in the house" was typed 2 times
            // and "the house" 3 times, "house" gets 120 + 60 = 180.
            if (!ctx2.empty())
                p.Scores[i] = 60 * TypedCount(sc, ctx2 + p.Cands[i]);
            // With a single word before the prefix both contexts are equal, and the length check
            // keeps it from being counted twice.
            if (!ctx1.empty() && ctx1.size() < ctx2.size())
                p.Scores[i] += 20 * TypedCount(sc, ctx1 + p.Cands[i]);
            any = any || p.Scores[i] != 0;
        }
        // With no typed history for any candidate, the collected counts are the starting scores,
        // plus one so that none begins at zero.
        if (!any)
            for (size_t i = 0; i < p.Cands.size(); ++i)
                p.Scores[i] = CollectedCount(sc, p.Objects[i]) + 1;
        // The words of the paragraphs around, nearest first, for a while.
        std::vector<std::string> lowered(p.Cands.size());
        // The keys point into lowered, which was given its full size beforehand and must not grow
        // while index and firstWords are in use.
        std::unordered_map<std::string_view, size_t> index;
        // A phrase can only match a candidate that starts with its first word.
        std::unordered_set<std::string_view> firstWords;
        // Most words of the text cannot be a candidate: their first letter or
        // their length tells at once.
        size_t longest = 0, shortest = std::string::npos;
        std::bitset<256> starts;
        for (size_t i = 0; i < p.Cands.size(); ++i) {
            lowered[i] = lc.ToLower(p.Cands[i]);
            const std::string_view key = lowered[i];
            // Candidates that differ only in case share a key, and the first of them gets the
            // points.
            index.emplace(key, i);
            longest = std::max(longest, key.size());
            shortest = std::min(shortest, key.size());
            if (!key.empty())
                starts.set(uint8_t(key[0]));
            if (const size_t space = key.find(' '); space != std::string_view::npos)
                firstWords.insert(key.substr(0, space));
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScanMs);
        const int32_t count = c.Doc->ParCount();
        // Paragraphs gone from every document leave their texts behind.
        if (ScanTexts().size() > 4 * size_t(count) + 1024)
            ScanTexts().clear();
        // The caret paragraph comes first, then the two sides in turn: from 5 the order is 5, 6,
        // 4, 7, 3. When one side runs out the other goes on alone.
        int32_t back = c.Par, fwd = c.Par + 1;
        bool fromBack = true, timeUp = false;
        // The hyphen joins here, so a hyphenated word is looked up as one.
        auto isWord = [&](char ch) { return ch == '-' || IsWordByte(lc, ch); };
        int sinceClock = 0;
        while ((back >= 0 || fwd < count) && !timeUp) {
            int32_t par;
            if ((fromBack && back >= 0) || fwd >= count)
                par = back--;
            else
                par = fwd++;
            fromBack = !fromBack;
            const std::string& text = LoweredParText(sc, c, par, p.Language);
            const std::string_view view = text;
            for (size_t i = 0; i < text.size() && !timeUp;) {
                if (!isWord(text[i])) {
                    ++i;
                    continue;
                }
                size_t e = i;
                while (e < text.size() && isWord(text[e]))
                    ++e;
                // The word ending at the caret is the one being typed and must not add points for
                // itself.
                if (!(par == c.Par && int32_t(e) == c.Caret)) {
                    long last = -1;
                    const std::string_view word = view.substr(i, e - i);
                    const bool letter = starts[uint8_t(word[0])];
                    if (letter && word.size() >= shortest && word.size() <= longest)
                        if (auto f = index.find(word); f != index.end()) {
                            p.Scores[f->second] += 3;
                            last = long(f->second);
                        }
                    const bool phrases = letter && !firstWords.empty() && firstWords.count(word) != 0;
                    // Extends the phrase by one word at a time over single spaces, and stops once
                    // it is longer than the longest candidate.
                    for (size_t pe = e; phrases && pe < text.size() && text[pe] == ' ' && pe - i <= kMaxScanPhrase;) {
                        size_t ne = pe + 1;
                        while (ne < text.size() && isWord(text[ne]))
                            ++ne;
                        if (ne == pe + 1 || ne - i > longest)
                            break;
                        if (auto f = index.find(view.substr(i, ne - i)); f != index.end()) {
                            // The phrase takes the occurrence over from its first word. With both
                            // "house" and "house party" as candidates, the text "house party"
                            // first gives "house" 3, then the phrase 1, and takes the 3 back.
                            p.Scores[f->second] += 1;
                            if (last >= 0)
                                p.Scores[size_t(last)] -= 3;
                            last = -1;
                        }
                        pe = ne;
                    }
                }
                // Goes on after the first word and not after the phrase, so the phrase's later
                // words are counted too.
                i = e;
                // The clock is read every 64 words and after each paragraph, which bounds the time
                // inside a long paragraph without a reading for every word.
                if (++sinceClock == 64) {
                    sinceClock = 0;
                    timeUp = std::chrono::steady_clock::now() >= until;
                }
            }
            timeUp = timeUp || std::chrono::steady_clock::now() >= until;
        }
        std::vector<size_t> order(p.Cands.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Higher score first, then the higher collected count, then the shorter candidate; full
        // ties keep their order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (p.Scores[a] != p.Scores[b])
                return p.Scores[a] > p.Scores[b];
            const int32_t ca = CollectedCount(sc, p.Objects[a]), cb = CollectedCount(sc, p.Objects[b]);
            if (ca != cb)
                return ca > cb;
            return p.Cands[a].size() < p.Cands[b].size();
        });
        TCandidatePass sorted = p;
        for (size_t i = 0; i < order.size(); ++i) {
            sorted.Cands[i] = p.Cands[order[i]];
            sorted.Objects[i] = p.Objects[order[i]];
            sorted.Scores[i] = p.Scores[order[i]];
        }
        p = std::move(sorted);
    }
    // 7. Forms of one word stand together.
    GroupCandidateForms(p);
    // 8. Candidates not enough longer than the prefix.
    const TEditOptions* e = LiveOptions().Edit;
    // The option is held between 1 and 20, and is 2 without options. For the five-byte prefix
    // "inter" and 2, "intern" goes and "internal" stays.
    const size_t added = size_t(std::clamp(e ? e->SuggAddedLength : 2, 1, 20));
    for (size_t i = p.Cands.size(); i-- > 0;) {
        if (p.Cands[i].size() >= prefix.size() + added)
            continue;
        // A removed candidate takes the clearly weaker ones after it along. If it scored 10, a
        // later 4 goes because 8 is below 10, while a 5 stays.
        const int32_t removed = p.Scores[i];
        p.Erase(i);
        for (size_t k = p.Cands.size(); k-- > i;)
            if (p.Scores[k] * 2 < removed)
                p.Erase(k);
    }
    // 9. A phrase after its own first word.
    for (size_t i = p.Cands.size(); i-- > 1;) {
        const std::string& cand = p.Cands[i];
        const size_t space = cand.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string first = cand.substr(0, space);
        // Only words ranked before the phrase matter: "house party" goes when "house" stands above
        // it, but stays when it comes first.
        for (size_t k = 0; k < i; ++k) {
            if (!lc.SameNoCase(p.Cands[k], first))
                continue;
            if (p.SentenceStart ||
                (lc.AllLower(p.Cands[k]) && (lc.AllLower(cand) || cand.compare(0, prefix.size(), prefix) != 0))) {
                p.Erase(i);
                // Needed after Erase, since cand no longer refers to this phrase.
                break;
            }
        }
    }
    // 10. The most.
    const size_t most = PrimaryLanguage(p.Language) == LANG_FRENCH ? 10 : 6;
    while (p.Cands.size() > most)
        p.Erase(p.Cands.size() - 1);
}

// The start of the prefix window before the caret.
int32_t WindowStart(const TContext& c)
{
    // If the cut falls inside a word, the rest of that word is skipped, as half a word would be
    // looked up as a false beginning. The result may reach the caret, which leaves an empty
    // prefix.
    int32_t s = std::max(0, c.Caret - kPrefixWindow);
    if (s > 0 && IsWordCharW(c.Text[size_t(s - 1)]))
        while (s < c.Caret && IsWordCharW(c.Text[size_t(s)]))
            ++s;
    // Symbols (a symbol font or a SYMBOL field) at the start are no letters.
    const std::unique_ptr<TList> symbols(c.Doc->Par(c.Par)->GetSymbolCharIndexes());
    while (s < c.Caret && (!IsWordCharW(c.Text[size_t(s)]) || IsQuoteW(c.Text[size_t(s)]) ||
                           symbols->FindSortedInt(s) >= 0))
        ++s;
    return s;
}

// Holds an apostrophe mode for a scope. The destructor sets mode 2 on every way out, so the early
// returns of BuildCompletionList need nothing of their own.
struct TApostropheMode {
    explicit TApostropheMode(int mode) { SetApostrophesSeparate(mode); }
    ~TApostropheMode() { SetApostrophesSeparate(2); }
};

} // namespace

// The one state shared by the passes and the reader of the list. RunPass writes its Prefix and
// BuildCompletionList the rest.
TCompletionState& CompletionState()
{
    static TCompletionState s;
    return s;
}

// A binary search finds the first key not below the prefix's, then the range grows both ways while
// the words themselves start with the prefix. It needs Collected in key order. The objects
// returned are indexes and hold only while that list is unchanged.
bool FindCompletionCandidates(TSpellchecker& sc, const std::string& prefix, TCompletionState& out)
{
    out.Clear();
    if (prefix.size() < kMinPrefix || sc.Collected.Count() == 0)
        return false;
    const TLangChars& lc = TLangChars::Of(sc.Language);
    const std::string key = sc.Collected.KeyOf(prefix);
    size_t lo = 0, hi = sc.Collected.Count();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (sc.Collected.Key(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    auto fits = [&](size_t i) { return StartsWithNoCase(lc, sc.Collected.Word(i), prefix); };
    size_t first = lo, last = lo;
    while (first > 0 && fits(first - 1))
        --first;
    while (last < sc.Collected.Count() && fits(last))
        ++last;
    for (size_t i = first; i < last; ++i) {
        out.Candidates.push_back(FitCase(lc, sc.Collected.Word(i), prefix));
        out.Objects.push_back(int32_t(i));
    }
    return !out.Candidates.empty();
}

// Fills CompletionState for the caret position. The state is cleared first, so each early return
// leaves an empty list and not the previous one.
void BuildCompletionList(TDoc& doc)
{
    TApostropheMode joined(0);
    TCompletionState& st = CompletionState();
    st.Clear();
    const TEditOptions* e = LiveOptions().Edit;
    if (!e || !(e->Flags & eoVudovUzoz) || HasSelection(doc) || doc.Caret.Offset <= 2 || EditingServices.Overtype())
        return;
    TContext c;
    c.Doc = &doc;
    c.Par = doc.Caret.Par;
    c.Caret = doc.Caret.Offset;
    c.Text = GetPieceText(&doc, {c.Par, 0, doc.GetParLength(c.Par)}, 0);
    if (c.Caret > int32_t(c.Text.size()))
        return;
    // The character before the caret decides the language, since that is the word being typed.
    const int32_t language = GetLanguageAt(doc, c.Par, c.Caret - 1);
    TSpellcheckManager& m = GetSpellcheckManager();
    TSpellchecker* sc = m.GetSpellchecker(language, true);
    // The load thread may be writing the lists at this moment, so the result stays empty instead
    // of waiting for it.
    if (!sc || sc->CompletionLoading() || sc->Collected.Count() == 0)
        return;
    st.Spellchecker = sc;
    if (!IsWordCharW(c.Text[size_t(c.Caret - 1)]))
        return;
    if (c.Caret < int32_t(c.Text.size()) && IsWordCharW(c.Text[size_t(c.Caret)])) {
        // Inside a word: only where the rest is a word and the whole is none.
        int32_t a = c.Caret, b = c.Caret;
        while (a > 0 && IsWordCharW(c.Text[size_t(a - 1)]))
            --a;
        while (b < int32_t(c.Text.size()) && IsWordCharW(c.Text[size_t(b)]))
            ++b;
        const std::string token = sc->WideToAnsi(std::u16string_view(c.Text).substr(size_t(a), size_t(b - a)));
        const std::string after = sc->WideToAnsi(std::u16string_view(c.Text).substr(size_t(c.Caret), size_t(b - c.Caret)));
        // With the caret after "inter" in "interhouse" the work goes on if the whole is no word
        // but "house" is one. In "international" it stops, because the whole is correct.
        if (Correct(*sc, token, language) || (!Correct(*sc, after, language) && sc->Collected.Find(after) < 0))
            return;
    }
    TSpellchecker* second = nullptr;
    if (PrimaryLanguage(language) == LANG_ENGLISH) {
        // English asks a second spellchecker: 1033 is paired with 2057, and any other English with
        // 1033. It is dropped if it is the same one, still loading or empty.
        const int32_t other = (language & 0xFFFF) == 1033 ? 2057 : 1033;
        second = m.GetSpellchecker(other, true);
        if (second && (second == sc || second->CompletionLoading() || second->Collected.Count() == 0))
            second = nullptr;
    }
    const int32_t windowStart = WindowStart(c);
    TCandidatePass first;
    first.Sc = sc;
    first.Language = language;
    RunPass(first, c, windowStart, true);
    if (first.AfterPeriod)
        second = nullptr;
    const TWordSpan prefix = st.Prefix;
    const uint16_t primary = PrimaryLanguage(language);
    // A French or Italian pass without candidates is repeated with the other apostrophe mode, for
    // words typed after an elision such as "l'".
    const bool elision = (primary == LANG_FRENCH || primary == LANG_ITALIAN) && first.Cands.empty() && !first.AfterPeriod;
    if (elision || second) {
        TApostropheMode apart(1);
        TCandidatePass next;
        next.Sc = second ? second : sc;
        next.Language = second ? second->Language : language;
        // The window start is computed again, because word boundaries may lie elsewhere in this
        // apostrophe mode.
        RunPass(next, c, WindowStart(c), true);
        if (!second) {
            first = std::move(next);
        } else {
            // The prefix stays the first source's unless only the second found words.
            if (!first.Cands.empty())
                st.Prefix = prefix;
            const TLangChars& lc = TLangChars::Of(language);
            for (size_t i = 0; i < next.Cands.size(); ++i) {
                const std::string& cand = next.Cands[i];
                const int32_t score = next.Scores.empty() ? 0 : next.Scores[i];
                auto at = std::find(first.Cands.begin(), first.Cands.end(), cand);
                if (at != first.Cands.end()) {
                    const size_t k = size_t(at - first.Cands.begin());
                    // A candidate found by both sources is kept once, with the higher score. If
                    // the second's is higher, the first's entry is taken out and put in again at
                    // its new place.
                    if (first.Scores[k] >= score)
                        continue;
                    first.Erase(k);
                }
                bool accepted = Correct(*sc, cand, language, true);
                // A phrase or hyphenated word that fails as a whole passes if each part is
                // correct: "traffic light" is checked as "traffic" and "light". Empty parts
                // between neighbouring separators are skipped.
                if (!accepted && cand.find_first_of(" -") != std::string::npos) {
                    accepted = true;
                    size_t a = 0;
                    while (accepted && a <= cand.size()) {
                        size_t b = cand.find_first_of(" -", a);
                        if (b == std::string::npos)
                            b = cand.size();
                        if (b > a)
                            accepted = Correct(*sc, cand.substr(a, b - a), language, true);
                        a = b + 1;
                    }
                }
                if (!accepted)
                    continue;
                size_t place = 0;
                // On equal scores the first source's candidates stay ahead.
                while (place < first.Cands.size() && first.Scores[place] >= score)
                    ++place;
                first.Cands.insert(first.Cands.begin() + ptrdiff_t(place), cand);
                // The index would refer to the second spellchecker's list, so it is not carried
                // over.
                first.Objects.insert(first.Objects.begin() + ptrdiff_t(place), -1);
                first.Scores.insert(first.Scores.begin() + ptrdiff_t(place), score);
            }
            (void)lc;
            // The merge may have split groups of forms and exceeded the limit, so both steps of
            // RunPass are repeated.
            GroupCandidateForms(first);
            const size_t most = primary == LANG_FRENCH ? 10 : 6;
            while (first.Cands.size() > most)
                first.Erase(first.Cands.size() - 1);
        }
    }
    st.Candidates = std::move(first.Cands);
    st.Objects = std::move(first.Objects);
}

// Counts a typed word together with the one and two words before it, the phrases that the ranking
// in RunPass looks up.
void CollectTypedWord(TDoc& doc, const TDocRange& range, TSpellchecker& sc)
{
    if (!sc.CollectsWords)
        return;
    const TEditOptions* e = LiveOptions().Edit;
    if (e && (e->Flags & eoVudovUzozNoEncrypted) && doc.FileFormat == dfmtCod)
        return;
    // Only a range within one paragraph and at least three characters long is counted.
    if (range.Start.Par != range.End.Par || range.End.Offset - range.Start.Offset < 3)
        return;
    // The load thread also fills Typed, so a word added before it ends could be lost or collide
    // with its writing.
    sc.WaitForCompletionLoad();
    const int32_t language = GetLanguageAt(doc, range.Start.Par, range.Start.Offset);
    const TLangChars& lc = TLangChars::Of(sc.Language);
    std::string phrase = NormalizeQuotesA(GetRangeAnsiText(doc, range), language);
    TDocRange before;
    SetDocRange(range.Start.Par, 0, range.Start.Par, range.Start.Offset, before);
    std::string context = range.Start.Offset > 0 ? NormalizeQuotesA(GetRangeAnsiText(doc, before), language) : std::string();
    if (context.empty()) {
        sc.CountTypedWord(phrase);
        return;
    }
    // For "house" typed after "in the ", the first round counts "the house" and the second "in the
    // house". "house" alone is counted only when no word stands before it.
    for (int round = 0; round < 2; ++round) {
        if (round == 1 && context.size() < 2)
            break;
        size_t i = context.size();
        while (i > 0 && !IsWordByte(lc, context[i - 1]))
            --i;
        const size_t words = i;
        while (i > 0 && IsWordByte(lc, context[i - 1]))
            --i;
        if (i == words) {
            // No word before: the word stands alone.
            if (round == 0)
                sc.CountTypedWord(phrase);
            break;
        }
        // The separators after the earlier word come along, so the phrase keeps its text as typed.
        // The context is then cut so that the next round starts before this word.
        phrase = context.substr(i) + phrase;
        context.erase(i);
        sc.CountTypedWord(phrase);
    }
}
