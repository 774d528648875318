/*
 * Splits a paragraph into words and multi-word phrases and keeps the list with the paragraph.
 * BuildWordList returns the kept list while pfWordList is set; otherwise TWordScanner walks the
 * paragraph's items, gathers one sentence at a time in a TSentence, and CloseSentence turns it
 * into entries. The raw entries are then put in text order, given folded forms and indexed for
 * Find. Characters and separators are normalised for comparison, while Start and End keep counting
 * characters of the paragraph itself. FoldWordCase supplies the folded forms, so other code that
 * matches words must fold the same way.
 */
#include "document/WordList.h"

#include <algorithm>
#include <numeric>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Navigation.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"
#include "foundation/Languages.h"
#include "platform/IcuText.h"

TWordListServices WordListServices;

namespace {

// Language 1024 marks text that is not to be proofed.
constexpr int32_t LangNoProofing = 1024;
// Counts the words after the first, so a phrase has at most 33 words and each word starts at most
// 32 phrases, however long the sentence.
constexpr int MaxPhraseSpan = 32;

bool IsApostropheForm(char16_t c)
{
    return c == u'\'' || c == u'`' || c == 0x2018 || c == 0x2019 || c == 0x00B4;
}
bool IsQuoteForm(char16_t c)
{
    return c == 0x201E || c == 0x201C || c == 0x201D || c == 0x00AB || c == 0x00BB;
}
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A word that parses as an integer, or one the numeral reader takes: digits
// followed by more characters ("1st", "3.5").
bool IsNumberWord(std::u16string_view w)
{
    // A sign counts only with a digit after it: "-5" is a number, a lone "-" is not.
    size_t i = (!w.empty() && (w[0] == u'-' || w[0] == u'+')) ? 1 : 0;
    return i < w.size() && IsAsciiDigit(w[i]);
}

// One sentence while it is read: its words with their places and the
// separators, separator k standing before word k and one more after the last.
struct TSentence {
    std::vector<std::u16string> Words;
    std::vector<TWordEntry> Places;
    std::vector<std::u16string> Seps;
};

class TWordScanner {
public:
    TWordScanner(TDoc& doc, int32_t par, TParWords& out) : Doc(doc), ParIndex(par), Out(out) {}

    void Run(TPar& p)
    {
        if (p.Length <= 1)
            return;
        SentenceEnd = NextSentenceEnd(0);
        if (SentenceEnd <= 0)
            return;
        const char16_t* text = p.GetText();
        // Copied because the buffer is released at once, while Character and StartsInWebAddress
        // still look at neighbouring characters later.
        Text.assign(text, size_t(p.Length));
        p.ReleaseText();
        Language = DefaultCharFormat[cpLanguage];
        bool symbolFont = IsSymbolFontHandle(DefaultCharFormat[cpFont]);
        int32_t k = 0;
        for (const TContentItem& it : p.Items()) {
            if (it.IsCode()) {
                const uint8_t code = it.Code();
                if (code == cpLanguage) {
                    Language = it.Arg();
                    continue;
                }
                if (code == cpFont) {
                    symbolFont = IsSymbolFontHandle(it.Arg());
                    continue;
                }
                // Other codes take no character position: they neither end the word nor advance k.
                if (!TPar::IsCharCode(code))
                    continue;
                FinishWord();
                // A no-break or optional hyphen joins its neighbours as "-", which CloseSentence
                // treats specially; other special characters count as a blank.
                const bool hyphen = code == icSpecial && (it.Arg() == scNoBreakHyphen || it.Arg() == scOptHyphen);
                Pending += hyphen ? u'-' : u' ';
            } else if (symbolFont) {
                // Characters in a symbol font are pictures rather than letters, so each one
                // separates words like a space.
                FinishWord();
                Pending += u' ';
            } else {
                Character(p, k);
            }
            // k must advance by one for each text unit and each character code, or the offsets
            // stored in the entries would drift from the document's.
            ++k;
            if (k >= SentenceEnd && SentenceEnd > 0) {
                CloseSentence();
                SentenceEnd = k < p.Length ? NextSentenceEnd(k) : 0;
                // If the next end does not lie beyond k, the rest of the paragraph is read as one
                // sentence.
                if (SentenceEnd <= k)
                    SentenceEnd = p.Length;
            }
        }
        CloseSentence();
    }

private:
    int32_t NextSentenceEnd(int32_t from)
    {
        TDocRange r{};
        GetSentenceRange(Doc, DocPosAt(ParIndex, from), r);
        // A sentence that runs on into another paragraph is cut at this paragraph's end.
        return r.End.Par == ParIndex ? r.End.Offset : Doc.GetParLength(ParIndex);
    }

    void Character(TPar& p, int32_t k)
    {
        char16_t c = Text[size_t(k)];
        // One character replaces one, so offsets stay right while words typed with curly and
        // straight apostrophes compare equal.
        if (IsApostropheForm(c))
            c = u'\'';
        else if (IsQuoteForm(c))
            c = u'"';
        const bool separator = IsWordSeparator(c) || (c == u'\'' && LangSplitsWordsAtApostrophe(Language));
        if (separator) {
            // Keeps "3.5" and "12:30" whole. In "3, 4" the comma is followed by a space, so it
            // separates.
            if (!Word.empty() && IsAsciiDigit(Word.back()) &&
                (c == u',' || c == u'.' || c == u'/' || c == u':') && k + 1 < p.Length &&
                IsAsciiDigit(Text[size_t(k) + 1])) {
                Word += c;
                WordEnd = k + 1;
                return;
            }
            FinishWord();
            // These signs split words but are left out of the separator: "costs $5" gives the
            // phrase "costs 5".
            if (c != u'#' && c != u'$' && c != 0x20AC)
                Pending += c;
            return;
        }
        if (Word.empty()) {
            // The separator must be stored before the word, so that separator k stands before word
            // k.
            StorePending();
            WordStart = k;
        }
        Word += c;
        WordEnd = k + 1;
    }

    void StorePending()
    {
        // Seps holds as many items as Words, or one more when the next word's separator is already
        // there, as after a word that came out empty. A second one would shift all later pairs.
        if (S.Seps.size() > S.Words.size())
            return;
        std::u16string sep;
        sep.reserve(Pending.size());
        for (char16_t c : Pending)
            if (!(c == u' ' && !sep.empty() && sep.back() == u' '))
                sep += c;
        // Happens at the start of a sentence, or when only a dropped sign such as "#" stood
        // between two words. Phrases still need something between their words.
        if (sep.empty())
            sep = u" ";
        S.Seps.push_back(std::move(sep));
        Pending.clear();
    }

    bool StartsInWebAddress() const
    {
        // Only a word next to an address character can lie in an address.
        const auto addressy = [](char16_t c) { return c == u'.' || c == u'@' || c == u':' || c == u'/'; };
        const bool before = WordStart > 0 && addressy(Text[size_t(WordStart) - 1]);
        const bool after = size_t(WordEnd) < Text.size() && addressy(Text[size_t(WordEnd)]);
        if (!before && !after)
            return false;
        // The word's first character decides. The cheap test of its neighbours above spares this
        // lookup for most ordinary words.
        const TDocPiece a = GetWebAddressAt(Doc, DocPosAt(ParIndex, WordStart));
        return a.Length > 0 && a.Offset <= WordStart && WordStart < a.Offset + a.Length;
    }

    void FinishWord()
    {
        if (Word.empty())
            return;
        std::u16string w = std::move(Word);
        Word.clear();
        int32_t start = WordStart, end = WordEnd;
        if (StartsInWebAddress()) {
            // The separator stored for it stays: it joins the next word's.
            if (S.Seps.size() > S.Words.size()) {
                Pending = S.Seps.back() + Pending;
                S.Seps.pop_back();
            }
            return;
        }
        bool number = false;
        if (Language != LangNoProofing) {
            // An apostrophe the speller accepts as part of the word stays. Otherwise it is taken
            // as an opening quote and Start moves past it; the size test keeps at least one
            // character.
            while (w.size() > 1 && w[0] == u'\'' && WordListServices.IsMisspelled(w, Language)) {
                w.erase(0, 1);
                ++start;
            }
            if (w.find(u'\'') != std::u16string::npos) {
                const size_t before = w.size();
                if (w.size() > 1 && w.back() == u'\'')
                    w.pop_back();
                else
                    WordListServices.CutPossessive(w, Language);
                // For "dogs'" at 10 to 15 the last apostrophe goes and the end becomes 14.
                end -= int32_t(before - w.size());
            }
            // A lone "&" is no word; its separator goes back to Pending for the next word, as with
            // web addresses.
            if (w == u"&") {
                if (S.Seps.size() > S.Words.size()) {
                    Pending = S.Seps.back() + Pending;
                    S.Seps.pop_back();
                }
                return;
            }
            // Tested before ComparisonForm, which may rewrite the word. The place is not adjusted
            // for that rewriting and still covers the text as it stands in the paragraph.
            number = IsNumberWord(w);
            WordListServices.ComparisonForm(w, Language);
        }
        if (w.empty())
            return;
        TWordEntry e;
        e.Par = ParIndex;
        e.Start = start;
        // Keeps the range from turning negative after cutting at both ends.
        e.End = std::max(end, start);
        e.IsNumber = number ? 1 : 0;
        S.Words.push_back(std::move(w));
        S.Places.push_back(e);
    }

    void CloseSentence()
    {
        FinishWord();
        // The separator after the last word.
        if (S.Seps.size() == S.Words.size()) {
            std::u16string sep;
            for (char16_t c : Pending)
                if (!(c == u' ' && !sep.empty() && sep.back() == u' '))
                    sep += c;
            S.Seps.push_back(sep.empty() ? u" " : sep);
        }
        Pending.clear();
        // Seps now has n + 1 items, so Seps[j + 1] below exists even for the last word.
        const size_t n = S.Words.size();
        if (n == 0) {
            S = {};
            return;
        }
        for (size_t i = 0; i < n; ++i)
            Add(S.Words[i], S.Places[i]);
        const auto breaks = [](const std::u16string& sep) {
            return sep.find_first_of(u"\"()[]{}") != std::u16string::npos;
        };
        for (size_t i = 0; i + 1 < n; ++i) {
            // A phrase does not start in the middle of a hyphenated word: with the hyphen as
            // separator, "well-known fact" gives "well-known" and "well-known fact", but not
            // "known fact".
            if (!S.Seps[i].empty() && S.Seps[i].back() == u'-')
                continue;
            std::u16string phrase = S.Words[i];
            const size_t last = std::min(n - 1, i + MaxPhraseSpan);
            for (size_t j = i + 1; j <= last; ++j) {
                // Quotes and brackets end the phrase and every longer one from this word. Curly
                // quotes were already turned into straight ones, so this test catches them too.
                if (breaks(S.Seps[j]))
                    break;
                phrase += S.Seps[j];
                phrase += S.Words[j];
                // A phrase must not stop before a hyphen either: from "a well-known" comes the
                // whole phrase but not "a well". The loop goes on, as a longer phrase may end
                // properly.
                if (S.Seps[j + 1].empty() || S.Seps[j + 1][0] != u'-') {
                    TWordEntry e = S.Places[i];
                    e.End = S.Places[j].End;
                    // Only the first and last words decide; a number in the middle does not count.
                    e.IsNumber = (S.Places[i].IsNumber || S.Places[j].IsNumber) ? 1 : 0;
                    e.IsPhrase = 1;
                    Add(phrase, e);
                }
            }
        }
        S = {};
        // Only sentences with words use up a number; the early return above leaves it unchanged.
        ++Sentence;
    }

    void Add(std::u16string_view text, const TWordEntry& e) { Out.Add(text, Sentence, e); }

    TDoc& Doc;
    int32_t ParIndex;
    TParWords& Out;
    std::u16string Text;
    int32_t Language = 0;
    int32_t SentenceEnd = 0;
    int32_t Sentence = 0;
    std::u16string Word;
    int32_t WordStart = 0, WordEnd = 0;
    std::u16string Pending;
    TSentence S;
};

} // namespace

namespace {

// Plain lower-case ASCII folds to itself.
bool FoldsToItself(std::u16string_view word)
{
    // A shortcut for the common case, sparing a call to ICU and, in BuildWordList, a second copy
    // of the text.
    return std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80 && !(c >= u'A' && c <= u'Z'); });
}

} // namespace

std::u16string FoldWordCase(std::u16string_view word)
{
    if (FoldsToItself(word))
        return std::u16string(word);
    // Folding can change the length: "Straße" has 6 units and becomes "strasse" with 7. The result
    // therefore cannot be written over the word in place.
    return IcuTransformedText(word, [&](char16_t* dst, int32_t capacity, UErrorCode* status) {
        return u_strFoldCase(dst, capacity, word.data(), int32_t(word.size()), U_FOLD_CASE_DEFAULT, status);
    });
}

int32_t TParWords::Find(std::u16string_view folded, int32_t start) const
{
    // Lookup must be sorted by the same code unit order. The same text may occur several times in
    // the paragraph, so the loop then picks the entry with the wanted start.
    auto it = std::lower_bound(Lookup.begin(), Lookup.end(), folded,
                               [&](int32_t i, std::u16string_view f) { return FoldedAt(size_t(i)) < f; });
    for (; it != Lookup.end() && FoldedAt(size_t(*it)) == folded; ++it)
        if (Entries[size_t(*it)].Start == start)
            return *it;
    return -1;
}

void TParWords::Clear()
{
    Text.clear();
    Spans.clear();
    Sentences.clear();
    Entries.clear();
    Lookup.clear();
    FoldedText.clear();
    FoldedSpans.clear();
}

void TParWords::Add(std::u16string_view text, int32_t sentence, const TWordEntry& entry)
{
    // An offset and a length rather than a view, since Text may move as it grows. The folded spans
    // and Lookup are not updated here; BuildWordList fills them once the entries are complete.
    Spans.push_back({uint32_t(Text.size()), uint32_t(text.size())});
    Text += text;
    Sentences.push_back(sentence);
    Entries.push_back(entry);
}

TParWords& BuildWordList(TDoc& doc, int32_t par)
{
    TPar& p = *doc.Par(par);
    p.Normalize();
    auto* list = dynamic_cast<TParWords*>(p.WordList);
    // An existing list object is refilled rather than replaced, so its address stays the same but
    // views into its old text do not survive.
    if (!list || !(p.Flags & pfWordList)) {
        if (!list) {
            delete p.WordList;
            list = new TParWords;
            p.WordList = list;
        }
        list->Clear();
        TParWords raw;
        TWordScanner(doc, par, raw).Run(p);
        // By sentence, then start; a word before the phrases it starts.
        std::vector<int32_t> order(raw.Count());
        std::iota(order.begin(), order.end(), 0);
        // The scanner adds a sentence's words first and then its phrases by growing length. A
        // stable sort keeps that order among equal starts: "red", "red car", "red car door".
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            if (raw.Sentences[size_t(a)] != raw.Sentences[size_t(b)])
                return raw.Sentences[size_t(a)] < raw.Sentences[size_t(b)];
            return raw.Entries[size_t(a)].Start < raw.Entries[size_t(b)].Start;
        });
        list->Text.reserve(raw.Text.size());
        for (int32_t i : order)
            list->Add(raw.Item(size_t(i)), raw.Sentences[size_t(i)], raw.Entries[size_t(i)]);
        // The spans start out empty, and only items that folding changes get one; the others need
        // no second copy.
        list->FoldedSpans.resize(list->Count());
        for (size_t k = 0; k < list->Count(); ++k) {
            const std::u16string_view item = list->Item(k);
            if (FoldsToItself(item))
                continue;
            const std::u16string f = FoldWordCase(item);
            if (f == item)
                continue;
            list->FoldedSpans[k] = {uint32_t(list->FoldedText.size()), uint32_t(f.size())};
            list->FoldedText += f;
        }
        list->Lookup.resize(list->Count());
        std::iota(list->Lookup.begin(), list->Lookup.end(), 0);
        // Entries with equal text keep their text order, so Find meets them from the paragraph's
        // start onwards.
        std::stable_sort(list->Lookup.begin(), list->Lookup.end(), [&](int32_t a, int32_t b) {
            return list->FoldedAt(size_t(a)) < list->FoldedAt(size_t(b));
        });
        // Set last, so that an exception during the build leaves the flag off and the next call
        // starts again.
        p.Flags |= pfWordList;
    }
    // Done for a kept list too: paragraphs added or removed before this one change its index but
    // not its words.
    for (TWordEntry& e : list->Entries)
        e.Par = par;
    return *list;
}
