// Whether one word is spelled correctly for a spell checker.
#include <algorithm>
#include <functional>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Navigation.h"
#include "foundation/Options.h"
#include "proofing/Completion.h"
#include "proofing/ProofingData.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckInternal.h"

namespace {

bool IsScratch(const TSuggestions* list)
{
    return list == &ScratchSuggestions();
}

bool AddTo(TSuggestions* list, const std::string& w)
{
    if (!list || std::find(list->begin(), list->end(), w) != list->end())
        return false;
    list->push_back(w);
    return true;
}

bool HasLetter(const TLangChars& lc, std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [&](char c) { return lc.IsUpper(uint8_t(c)) || lc.IsLower(uint8_t(c)); });
}

}

bool CaseCompatible(const TLangChars& lc, std::string_view word, std::string_view entry)
{
    return word == entry || (!lc.MixedCase(word) && (lc.AllLower(entry) || lc.AllUpper(word)));
}

int RomanToInt(std::string_view text)
{
    if (text.empty())
        return 0;
    auto value = [](char c) {
        switch (c) {
        case 'I': return 1;
        case 'V': return 5;
        case 'X': return 10;
        case 'L': return 50;
        case 'C': return 100;
        case 'D': return 500;
        case 'M': return 1000;
        default: return 0;
        }
    };
    int total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int v = value(text[i]);
        if (v == 0)
            return 0;
        const int next = i + 1 < text.size() ? value(text[i + 1]) : 0;
        total += next > v ? -v : v;
    }
    return total > 0 ? total : 0;
}

std::string GetWordRangeTextA(TDoc& doc, const TWordSpan& span, int32_t language)
{
    const std::u16string text = GetPieceText(&doc, {span.Par, span.Offset, span.Length}, 0);
    return TLangChars::Of(language).FromWide(text);
}

uint8_t TSpellchecker::CheckWord(std::string word, const TDocPos* pos, bool useCache, TSuggestions* list,
                                 int32_t language)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    char apostrophe = '\'';
    for (size_t i = word.size(); i-- > 0;) {
        if (word[i] == 0x0C) {
            word[i] = '-';
        } else if (IsApostropheCharA(uint8_t(word[i]), Language)) {
            apostrophe = word[i];
            word[i] = '\'';
        }
    }
    m.Flags &= uint8_t(~smLigature);
    const int32_t primary = PrimaryLanguage(language);
    if (primary == LANG_ENGLISH || primary == LANG_FRENCH) {
        std::string expanded = ProofingData().ExpandLigaturesA(language, word);
        if (expanded != word) {
            m.Flags |= smLigature;
            // The outside engine may know the word with its ligature (French
            // dictionaries spell cœur so): the word as typed is tried first.
            if (Engine && EngineSpell(word))
                return crCorrect;
            word = std::move(expanded);
        }
    }
    const bool ligature = (m.Flags & smLigature) != 0;
    if (word.empty())
        return crCorrect;
    const TLangChars& lc = TLangChars::Of(language);
    const uint8_t bucket = uint8_t(word[0]);
    if (useCache && CorrectCache[bucket].count(word))
        return crCorrect;
    const uint16_t opts = m.Options;
    if ((opts & soIgnoreCapitalized) && lc.IsUpper(bucket))
        return crCorrect;
    if ((opts & soIgnoreAllCaps) && HasLetter(lc, word) && lc.AllUpper(word))
        return crCorrect;
    const bool hasDigit = std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool numberShape = std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; });
    if ((numberShape && hasDigit) || (hasDigit && (opts & soIgnoreNumbers)))
        return crCorrect;
    if ((opts & soIgnoreMixedCase) && lc.MixedCase(word))
        return crCorrect;
    int32_t rule = language;
    if (primary == LANG_FRENCH)
        rule = ProofingData().AcceptsUnaccentedCapitals(language) ? 3084 : 1036;
    uint8_t result = LookupWord(word, pos, list, rule);
    if (result != crCorrect && (primary == LANG_ENGLISH || primary == LANG_DUTCH)) {
        bool skip = false;
        if (word.back() == '\'' && primary == LANG_ENGLISH && lc.ToUpper(word.substr(0, word.size() - 1)) == "O")
            skip = true;
        for (int e = 0; e < CliticCount && !skip; ++e) {
            const std::string ending = CliticEndings[e];
            if (primary == LANG_DUTCH && ending != "'s")
                continue;
            if (ending.size() >= word.size() || !lc.SameNoCase(word.substr(word.size() - ending.size()), ending))
                continue;
            const std::string stem = word.substr(0, word.size() - ending.size());
            const std::string typed = word.substr(word.size() - ending.size());
            result = CheckWord(stem, nullptr, useCache, list, rule);
            const std::string after = typed.substr(1);
            if (result == crCorrect && ending.size() >= 2 && !lc.AllUpper(stem) && lc.AllUpper(after) && HasLetter(lc, after)) {
                result = crMisspelled;
                if (list && !IsScratch(list))
                    list->insert(list->begin(), stem + apostrophe + ending.substr(1));
            } else if (result != crCorrect && list && !IsScratch(list)) {
                for (std::string& s : *list) {
                    std::string add = typed;
                    if (lc.AllUpper(after) && !lc.AllUpper(s))
                        add = lc.ToLower(add);
                    s += add;
                }
            }
            break;
        }
    }
    if (result != crCorrect && list && !IsScratch(list)) {
        if (primary == LANG_FRENCH || ligature)
            for (std::string& s : *list)
                s = ProofingData().JoinLigaturesA(language, s);
        for (std::string& s : *list)
            std::replace(s.begin(), s.end(), '\'', apostrophe);
    }
    if (result == crCorrect && useCache)
        CorrectCache[bucket].insert(word);
    return result;
}

void TSpellchecker::RebuildAcReplace()
{
    const uint32_t version = ProofingData().ReplacementsVersion(Language);
    if (version == AcReplaceVersion)
        return;
    AcReplaceVersion = version;
    AcReplace->Words = TWordList(Language);
    AcReplace->Kind = lkWordList;
    AcReplace->Language = Language;
    AcReplace->Replacements.clear();
    const auto pairs = ProofingData().Replacements(Language);
    for (size_t i = pairs.size(); i-- > 0;) {
        const auto& [from, to] = pairs[i];
        if (to.empty() || to.find(u'^') != std::u16string::npos)
            continue;
        AcReplace->Words.Add(WideToAnsi(from), int32_t(i));
    }
    for (const auto& p : pairs)
        AcReplace->Replacements.push_back(WideToAnsi(p.second));
}

namespace {

// The check of the word just typed in the active document, at the position
// recorded for it, collects for word completion.
bool CollectMark(const TSpellchecker& sc, const TDocPos* pos)
{
    if (!sc.CollectsWords || !pos)
        return false;
    TSpellcheckManager* m = SpellcheckManagerIfAny();
    TDoc* doc = m ? m->CheckDoc : nullptr;
    if (!doc || doc != ProofingServices.ActiveDocument())
        return false;
    const TSpellDocState& st = SpellStateOf(*doc);
    if (!st.TypedWordCheck || st.PendingWord.Par != pos->Par || st.PendingWord.Offset != pos->Offset)
        return false;
    const TEditOptions* e = LiveOptions().Edit;
    return !(e && (e->Flags & eoVudovUzozNoEncrypted) && doc->FileFormat == dfmtCod);
}

} // namespace

uint8_t TSpellchecker::LookupWord(const std::string& word, const TDocPos* pos, TSuggestions* list, int32_t ruleLanguage)
{
    if (list)
        list->clear();
    TLookup ctx;
    ctx.List = list;
    ctx.RuleLanguage = ruleLanguage;
    const int change = ChangeAll->Words.Find(word);
    if (change >= 0) {
        if (list) {
            const int32_t o = ChangeAll->Words.Object(size_t(change));
            list->push_back(o >= 0 && size_t(o) < ChangeAll->Replacements.size() ? ChangeAll->Replacements[size_t(o)] : std::string());
        }
        return crReplace;
    }
    for (size_t i = ActiveLexicons.size(); i-- > 0 && !word.empty();) {
        const TSpellcheckLexicon* lex = ActiveLexicons[i];
        if (lex->Kind != lkWordList)
            continue;
        if (word[0] == '-' ? lex->Words.Find(word) >= 0 : lex->Words.Find("-" + word) >= 0) {
            ctx.Forbidden = true;
            break;
        }
    }
    uint8_t result = crMisspelled;
    if (!ctx.Forbidden) {
        RebuildAcReplace();
        ActiveLexicons.push_back(AcReplace.get());
        ctx.Collect = CollectMark(*this, pos);
        const bool found = FindWord(word, ctx);
        ctx.Collect = false;
        ActiveLexicons.pop_back();
        result = found ? crCorrect : crMisspelled;
        if (result == crMisspelled) {
            bool roman = !word.empty() && word.find_first_not_of("CDILMVX") == std::string::npos;
            if ((roman && RomanToInt(word) > 0 && RomanToInt(word) <= 2500) || word == "&")
                result = crCorrect;
        }
    }
    if (result == crMisspelled && list) {
        RebuildAcReplace();
        ActiveLexicons.push_back(AcReplace.get());
        MakeSuggestions(word, ctx);
        ActiveLexicons.pop_back();
    }
    return result;
}

bool TSpellchecker::FindWord(const std::string& word, TLookup& ctx)
{
    if (FindInLexicons(word, fmCheck, ctx))
        return true;
    const TLangChars& lc = Chars();
    if (ctx.RuleLanguage == 2055) {
        std::string w = word;
        bool changed = false;
        for (size_t at = w.find("ss"); at != std::string::npos && at != 0; at = w.find("ss")) {
            w.erase(at, 1);
            w[at] = '\xDF';
            changed = true;
        }
        if (changed && FindInLexicons(w, fmCheck, ctx))
            return true;
    }
    if (ctx.RuleLanguage == 3084 && std::any_of(word.begin(), word.end(), [&](char c) { return lc.IsUpper(uint8_t(c)); })) {
        static const char* const variants[5] = {"A\xC0\xC1\xC2", "E\xC8\xC9\xCA", "I\xCC\xCD\xCE", "O\xD2\xD3\xD4", "U\xD9\xDA\xDB"};
        std::vector<size_t> at;
        for (size_t i = 0; i < word.size() && at.size() < 4; ++i)
            if (std::string_view("AEIOU").find(word[i]) != std::string_view::npos)
                at.push_back(i);
        std::string w = word;
        std::function<bool(size_t)> walk = [&](size_t k) -> bool {
            if (k == at.size())
                return FindInLexicons(w, fmCheck, ctx);
            const char* v = variants[std::string_view("AEIOU").find(word[at[k]])];
            for (int j = 0; j < 4; ++j) {
                w[at[k]] = v[j];
                if (walk(k + 1))
                    return true;
            }
            w[at[k]] = word[at[k]];
            return false;
        };
        if (!at.empty() && walk(0))
            return true;
    }
    if (word.size() > 4 && word[0] == 'M') {
        if (word.compare(0, 2, "Mc") == 0 && lc.AllUpper(word.substr(2)) &&
            FindInLexicons("Mc" + word.substr(2, 1) + lc.ToLower(word.substr(3)), fmCheck, ctx))
            return true;
        if (word.compare(0, 3, "Mac") == 0 && lc.AllUpper(word.substr(3)) &&
            FindInLexicons("Mac" + word.substr(3, 1) + lc.ToLower(word.substr(4)), fmCheck, ctx))
            return true;
    }
    return false;
}

namespace {

// Entries of a sorted word range that match a candidate with one wildcard
// (0x01): the entries and the alphabet are partitioned together, so a
// letter left open costs a few binary searches, not one search per letter.
template <class EntryAt>
void WildcardSearch(const TLangChars& lc, const std::string& cand, size_t wild, const std::vector<uint8_t>& alphabet,
                    int32_t lo, int32_t hi, EntryAt entryAt, const std::function<void(int32_t)>& add)
{
    if (lo > hi || alphabet.empty())
        return;
    std::string probe = cand;
    // The first letter in [la, lb] whose probe sorts after (strict) or at or
    // after (!strict) the entry.
    auto firstLetter = [&](size_t la, size_t lb, std::string_view e, bool strict) {
        size_t l = la, h = lb + 1;
        while (l < h) {
            const size_t m = l + (h - l) / 2;
            probe[wild] = char(alphabet[m]);
            const int r = lc.Compare(probe, e);
            if (strict ? r <= 0 : r < 0)
                l = m + 1;
            else
                h = m;
        }
        return l;
    };
    std::function<void(int32_t, int32_t, size_t, size_t)> rec = [&](int32_t a, int32_t b, size_t la, size_t lb) {
        if (a > b || la > lb)
            return;
        const int32_t mid = a + (b - a) / 2;
        const std::string_view e = entryAt(mid);
        // Letters [ge, gt) make the probe equal to the middle entry; those
        // before gt can still match entries below it, those from ge above it.
        const size_t ge = firstLetter(la, lb, e, false);
        const size_t gt = firstLetter(la, lb, e, true);
        if (ge < gt && e.size() == cand.size())
            add(mid);
        if (gt > la)
            rec(a, mid - 1, la, gt - 1);
        if (ge <= lb)
            rec(mid + 1, b, ge, lb);
    };
    rec(lo, hi, 0, alphabet.size() - 1);
}

}

bool TSpellchecker::FindInLexicons(const std::string& word, TFindMode mode, TLookup& ctx)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    const bool caseCheck = (m.Options & soCaseCheck) != 0;
    bool found = false;
    const TLangChars& lc = Chars();
    for (TSpellcheckLexicon* lex : ActiveLexicons) {
        if (lex->Kind == lkWordList) {
            if (mode == fmWildcard) {
                const size_t wild = word.find('\x01');
                std::vector<uint8_t> alphabet(WordCharList.begin(), WordCharList.end());
                std::sort(alphabet.begin(), alphabet.end(), [&](uint8_t x, uint8_t y) {
                    return lc.Compare(std::string(1, char(x)), std::string(1, char(y))) < 0;
                });
                WildcardSearch(lc, word, wild, alphabet, 0, int32_t(lex->Words.Count()) - 1,
                               [&](int32_t i) { return std::string_view(lex->Words.Word(size_t(i))); },
                               [&](int32_t i) {
                                   if (lex != AcReplace.get())
                                       AddTo(ctx.List, lex->Words.Word(size_t(i)));
                               });
                continue;
            }
            const auto [lo, hi] = lex->Words.EqualRange(word);
            if (lo == hi)
                continue;
            if (lex == AcReplace.get()) {
                if (ctx.List) {
                    const int32_t idx = lex->Words.Object(lo);
                    std::string to = idx >= 0 && size_t(idx) < lex->Replacements.size() ? lex->Replacements[size_t(idx)] : "";
                    to = NormalizeQuotesA(to, Language);
                    const std::string& from = lex->Words.Word(lo);
                    if (word != from && !lc.SameNoCase(from, to) && !to.empty()) {
                        if (lc.AllUpper(word))
                            to = lc.ToUpper(to);
                        else if (lc.IsUpper(uint8_t(word[0])))
                            to[0] = char(lc.Upper[uint8_t(to[0])]);
                    }
                    if (AddTo(ctx.List, to))
                        ++ctx.Direct;
                }
                continue;
            }
            if (mode == fmSuggest) {
                for (size_t i = lo; i < hi; ++i)
                    if (AddTo(ctx.List, lex->Words.Word(i)))
                        ++ctx.Direct;
                found = true;
                continue;
            }
            for (size_t i = lo; i < hi; ++i)
                if (!caseCheck || CaseCompatible(lc, word, lex->Words.Word(i))) {
                    if (ctx.Collect)
                        CollectWord(lex->Words.Word(i));
                    return true;
                }
            continue;
        }
        if (lex->Count == 0) {
            // The outside engine's dictionary.
            if (!Engine || mode == fmWildcard)
                continue;
            // A phrase is asked only of a dictionary that has phrases.
            if (word.find(' ') != std::string::npos && !EngineHasPhrases(Engine))
                continue;
            if (EngineSpell(word)) {
                if (mode == fmCheck) {
                    if (ctx.Collect)
                        CollectWord(word);
                    return true;
                }
                if (AddTo(ctx.List, word))
                    ++ctx.Direct;
                found = true;
            }
            continue;
        }
        if (mode == fmWildcard) {
            const size_t wild = word.find('\x01');
            int32_t lo = 0, hi = lex->Count - 1;
            if (wild != 0) {
                const uint8_t b = uint8_t(word[0]);
                if (lex->First[b] == int32_t(0x80000000))
                    continue;
                lo = lex->First[b];
                hi = lex->Last[b];
            }
            std::vector<uint8_t> alphabet = lex->Alphabet;
            const TLangChars& llc = TLangChars::Of(lex->Language);
            std::sort(alphabet.begin(), alphabet.end(), [&](uint8_t x, uint8_t y) {
                return llc.Compare(std::string(1, char(x)), std::string(1, char(y))) < 0;
            });
            WildcardSearch(llc, word, wild, alphabet, lo, hi, [&](int32_t i) { return std::string_view(lex->Entry(i)); },
                           [&](int32_t i) {
                               if (!lex->HasExtras(i))
                                   AddTo(ctx.List, lex->Entry(i));
                           });
            continue;
        }
        const int i = FindCompiledWord(*lex, word);
        if (i < 0)
            continue;
        if (mode == fmSuggest) {
            if (lex->HasExtras(i)) {
                for (const std::string& x : lex->Extras(i))
                    if (AddTo(ctx.List, x))
                        ++ctx.Known;
            } else if (AddTo(ctx.List, lex->Entry(i))) {
                ++ctx.Direct;
            }
            found = true;
            continue;
        }
        // Neighbours that differ only in case are entries of their own.
        int32_t a = i, b = i;
        while (a > 0 && lc.Compare(lex->Entry(a - 1), word) == 0)
            --a;
        while (b + 1 < lex->Count && lc.Compare(lex->Entry(b + 1), word) == 0)
            ++b;
        for (int32_t k = a; k <= b; ++k) {
            if (lex->HasExtras(k))
                continue;
            if (!caseCheck || CaseCompatible(lc, word, lex->Entry(k))) {
                if (ctx.Collect)
                    CollectWord(lex->Entry(k));
                return true;
            }
        }
    }
    return found;
}

void TSpellchecker::CollectWord(const std::string& word)
{
    if (word.size() < 3)
        return;
    WaitForCompletionLoad();
    const int i = Collected.Find(word);
    if (i >= 0)
        Collected.SetObject(size_t(i), Collected.Object(size_t(i)) + 1);
    else
        Collected.Add(word, 0);
    Modified = true;
}

bool TSpellchecker::IsWord(const std::string& candidate, TLookup& ctx)
{
    TLookup check;
    check.RuleLanguage = ctx.RuleLanguage;
    return FindInLexicons(candidate, fmCheck, check);
}

// ---- phrases ----------------------------------------------------------------------------------

namespace {

bool IsQuoteByte(uint8_t c)
{
    return c == 0x22 || c == 0x27 || c == 0x60 || c == 0x84 || c == 0x91 || c == 0x92 || c == 0x93 || c == 0x94 ||
           c == 0xAB || c == 0xBB;
}

bool IsSpaceByte(uint8_t c)
{
    return c == ' ' || c == 0xA0 || c == '\t' || c == 0x0B;
}

bool SkippedCode(uint8_t c)
{
    return (c >= 2 && c <= 5) || c == 10 || c == 15 || c == 16;
}

}

uint8_t TSpellchecker::CheckPhrase(TDoc& doc, int32_t par, int32_t start, int32_t length, int32_t language,
                                   TSuggestions* list, std::string word, const std::u16string* parText)
{
    for (char& c : word) {
        if (c == 0x0C)
            c = '-';
        else if (IsApostropheCharA(uint8_t(c), Language))
            c = '\'';
    }
    const std::string text = parText ? TLangChars::Of(language).FromWide(*parText)
                                     : GetPieceAnsiText(doc, {par, 0, doc.GetParLength(par)});
    const TLangChars& lc = Chars();
    auto wordChar = [&](uint8_t c) { return c == '-' || c == 0x0C || WordChars[c] || lc.IsLetter(c); };
    auto gather = [&](int32_t from, int dir, int limit, std::vector<std::string>& out) {
        int32_t i = from;
        while (int(out.size()) < limit) {
            while (i >= 0 && i < int32_t(text.size()) && IsSpaceByte(uint8_t(text[size_t(i)])))
                i += dir;
            if (i < 0 || i >= int32_t(text.size()))
                break;
            std::string w;
            if (IsQuoteByte(uint8_t(text[size_t(i)]))) {
                w = text.substr(size_t(i), 1);
                i += dir;
            } else {
                while (i >= 0 && i < int32_t(text.size())) {
                    const uint8_t c = uint8_t(text[size_t(i)]);
                    if (SkippedCode(c)) {
                        i += dir;
                        continue;
                    }
                    if (!wordChar(c) || c == ' ')
                        break;
                    if (dir > 0)
                        w.push_back(char(c));
                    else
                        w.insert(w.begin(), char(c));
                    i += dir;
                }
                NormalizeWordA(w, language, false);
            }
            if (w.empty())
                break;
            out.push_back(w);
        }
    };
    std::vector<std::string> before, after;
    gather(start - 1, -1, PhraseLimit, before);
    gather(start + length, 1, PhraseLimit, after);
    const bool english = PrimaryLanguage(language) == LANG_ENGLISH;
    auto quote1 = [](const std::string& w) { return w.size() == 1 && IsQuoteByte(uint8_t(w[0])); };
    for (size_t b = 0; b <= before.size(); ++b) {
        for (size_t a = 0; a <= after.size(); ++a) {
            if (a == 0 && b == 0)
                continue;
            std::vector<std::string> parts;
            for (size_t k = b; k-- > 0;)
                parts.push_back(before[k]);
            parts.push_back(word);
            for (size_t k = 0; k < a; ++k)
                parts.push_back(after[k]);
            std::string phrase = parts[0];
            for (size_t k = 1; k < parts.size(); ++k)
                phrase += (quote1(parts[k]) || quote1(parts[k - 1]) ? "" : " ") + parts[k];
            size_t hyBefore = 0, hyAfter = 0;
            for (size_t k = 0; k < b; ++k)
                hyBefore += size_t(std::count(before[k].begin(), before[k].end(), '-'));
            for (size_t k = 0; k < a; ++k)
                hyAfter += size_t(std::count(after[k].begin(), after[k].end(), '-'));
            for (size_t mcut = 0; mcut <= hyBefore; ++mcut) {
                for (size_t kcut = 0; kcut <= hyAfter; ++kcut) {
                    std::string p = phrase;
                    size_t from = 0;
                    for (size_t h = 0; h < mcut; ++h)
                        from = p.find('-', from) + 1;
                    size_t to = p.size();
                    for (size_t h = 0; h < kcut; ++h)
                        to = p.rfind('-', to - 1);
                    if (to <= from)
                        continue;
                    p = p.substr(from, to - from);
                    if (LookupWord(p, nullptr, nullptr, language) == crCorrect)
                        return crCorrect;
                    if (english && p.find('\'') != std::string::npos) {
                        std::string q = p;
                        NormalizeWordA(q, language, true);
                        if (q != p && LookupWord(q, nullptr, nullptr, language) == crCorrect)
                            return crCorrect;
                    }
                }
            }
        }
    }
    if (english && start >= 2 && (lc.SameNoCase(word, "s") || lc.SameNoCase(word, "es")) && start > 0 &&
        text[size_t(start - 1)] == '(' && size_t(start + length) < text.size() && text[size_t(start + length)] == ')') {
        int32_t e = start - 1;
        int32_t s = e;
        while (s > 0 && wordChar(uint8_t(text[size_t(s - 1)])) && text[size_t(s - 1)] != ' ')
            --s;
        const std::string prev = text.substr(size_t(s), size_t(e - s));
        if (prev.empty())
            return crMisspelled;
        const uint8_t r = LookupWord(prev + word, nullptr, nullptr, language);
        if (r == crCorrect)
            return crCorrect;
        if (list) {
            const std::string other = word == "es" ? "s" : word == "ES" ? "S" : word == "S" ? "ES" : "es";
            if (LookupWord(prev + other, nullptr, nullptr, language) == crCorrect) {
                list->clear();
                list->push_back(other);
            }
        }
        return crMisspelled;
    }
    return crMisspelled;
}

std::string TSpellchecker::GetDictionaryCase(const std::string& word)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    if (m.Generation != DictCaseGeneration) {
        DictCase.clear();
        DictCaseGeneration = m.Generation;
    }
    const TLangChars& lc = Chars();
    const std::string key = lc.SortKey(word);
    auto it = DictCase.find(key);
    if (it != DictCase.end()) {
        if (it->second.Dictionary || it->second.Form == word)
            return it->second.Form;
        auto uppers = [&](const std::string& s) {
            return std::count_if(s.begin(), s.end(), [&](char c) { return lc.IsUpper(uint8_t(c)); });
        };
        if (uppers(it->second.Form) < uppers(word))
            return it->second.Form;
        it->second.Form = word;
        return word;
    }
    const std::string lower = lc.ToLower(word);
    TSuggestions& scratch = ScratchSuggestions();
    if (CheckWord(lower, nullptr, true, &scratch, Language) == crCorrect) {
        DictCase[key] = {lower, true};
        return lower;
    }
    if (!scratch.empty() && lc.SameNoCase(scratch[0], lower)) {
        const std::string form = scratch[0];
        DictCase[key] = {form, true};
        return form;
    }
    DictCase[key] = {word, false};
    return word;
}
