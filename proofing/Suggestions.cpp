// Suggestions for a misspelled word, best first, at most six.
#include <algorithm>
#include <functional>

#include "document/Doc.h"
#include "document/Par.h"
#include "proofing/ProofingData.h"
#include "proofing/Spellcheck.h"

namespace {

// Collects replacement candidates for a misspelled word and puts them in order. The outside engine
// and the lexicons are asked first, then the word is altered in numbered steps (letters swapped,
// dropped, left open or moved, prefixes and endings exchanged, words split), and altered forms are
// mostly kept only if they are words themselves. Candidates go into the caller's list, where
// duplicates are refused, so the order of the steps is the order before ranking. The manager's
// options and flags are changed for some lookups and put back before the end. The scratch list is
// left unranked.
struct TPrefixCompound {
    // In capitals, since it is compared with the word raised to ASCII capitals.
    const char* Prefix;
    // The form with a space is offered as well: "halfmoon" gives "half-moon" and then "half moon".
    bool Space;
    // When a hyphen is offered: 2 in every case; 1 in every case outside language 1033, and there
    // only before a name or abbreviation; 0 only where two equal vowels meet.
    int Mode;
};
// In the table's order (first letters ascending).
constexpr TPrefixCompound kPrefixCompounds[] = {
    {"AGRO", false, 1}, {"ALL", true, 2}, {"ANTI", false, 1}, {"AUTO", false, 2}, {"BACK", true, 2},
    {"BIO", false, 1}, {"CON", false, 0}, {"COUNTER", true, 1}, {"CO", false, 2}, {"DE", false, 1},
    {"ECO", false, 2}, {"EX", false, 2}, {"FORE", false, 0}, {"HALF", true, 2}, {"INTER", false, 1},
    {"KILO", false, 0}, {"MICRO", false, 1}, {"MID", false, 1}, {"MINI", false, 1}, {"MONO", false, 1},
    {"MULTI", false, 1}, {"NEO", false, 1}, {"NEURO", false, 1}, {"NON", false, 1}, {"OFF", true, 2},
    {"OUT", true, 2}, {"OVER", true, 1}, {"PRE", false, 1}, {"PROTO", false, 2}, {"PRO", false, 1},
    {"PSEUDO", false, 1}, {"QUARTER", true, 2}, {"QUASI", false, 2}, {"RE", false, 1}, {"SELF", true, 2},
    {"SEMI", false, 1}, {"SUB", false, 1}, {"SUPER", false, 1}, {"TRANS", false, 1}, {"ULTRA", false, 1},
    {"UN", false, 0},
};
constexpr const char* kNegativePrefixes[] = {"AB", "DIS", "IL", "IM", "IN", "IR", "NON", "UN"};
// Single bytes of the word's code page, typographic quotes included. The period is absent because
// step 16 deals with it.
constexpr std::string_view kPunctuation = "!\"(),:;?\x84\x93\x94\xAB\xBB";

// The word under check stands inside straight double quotes: the nearest
// quote before it (else after it) is a straight one.
bool InsideStraightQuotes(TSpellcheckManager& m)
{
    if (!m.CheckDoc)
        return false;
    TPar* p = m.CheckDoc->Par(m.CheckSpan.Par);
    if (!p)
        return false;
    auto kind = [](char16_t c) {
        // 1 is a straight quote, 2 a typographic one, 0 no quote.
        if (c == u'"')
            return 1;
        if (c == u'\u201E' || c == u'\u00AB' || c == u'\u00BB' || c == u'\u201C' || c == u'\u201D')
            return 2;
        return 0;
    };
    // The nearest quote before the word decides, whichever kind it is; the text after the word is
    // searched only when the paragraph has none before it.
    for (int32_t i = m.CheckSpan.Offset - 1; i >= 0; --i)
        if (const int k = kind(p->CharAt(i)))
            return k == 1;
    const int32_t len = m.CheckDoc->GetParLength(m.CheckSpan.Par);
    for (int32_t i = m.CheckSpan.Offset + m.CheckSpan.Length; i < len; ++i)
        if (const int k = kind(p->CharAt(i)))
            return k == 1;
    return false;
}

std::string AsciiUpper(std::string s)
{
    // Only a to z change; accented bytes stay, which is enough for comparing with the ASCII tables
    // here.
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

}

// Fills ctx.List and raises ctx.Direct and ctx.Known by what step 3 finds; without a list it does
// nothing. The sorts in step 19 leave the first Direct entries in place and order the Known ones
// after them among themselves.
void TSpellchecker::MakeSuggestions(const std::string& word, TLookup& ctx)
{
    TSuggestions* list = ctx.List;
    if (!list)
        return;
    TSpellcheckManager& m = GetSpellcheckManager();
    const bool scratch = list == &ScratchSuggestions();
    const TLangChars& lc = Chars();
    const int32_t primary = PrimaryLanguage(Language);
    const bool english = primary == LANG_ENGLISH;
    auto add = [&](const std::string& w) {
        // An exact comparison, so forms that differ in case can both get in; step 19 removes those
        // that become equal later.
        if (std::find(list->begin(), list->end(), w) != list->end())
            return false;
        list->push_back(w);
        return true;
    };
    auto tryWord = [&](const std::string& cand) {
        // Altered forms have to pass IsWord; what the engine and the lexicon lookups find goes in
        // without this test.
        if (!cand.empty() && IsWord(cand, ctx))
            add(cand);
    };
    // Some steps build forms whose capitals fit no dictionary entry, so they turn the case check
    // off. caseCheckBack restores that one bit as it was on entry, so a check that was off stays
    // off.
    const uint16_t savedOptions = m.Options;
    auto caseCheckOff = [&] { m.Options &= uint16_t(~soCaseCheck); };
    auto caseCheckBack = [&] { m.Options = uint16_t((m.Options & ~soCaseCheck) | (savedOptions & soCaseCheck)); };
    // 1. The outside engine.
    if (Engine)
        for (const std::string& s : EngineSuggest(word))
            add(s);
    // 2.
    size_t n = word.size();
    // A final period is not part of the letters to alter: "teh." gives n = 3 and w = "teh".
    // Several steps still build on the whole word and so keep the period.
    if (n > 0 && word[n - 1] == '.')
        --n;
    // Limits the work on very long input; letters beyond the 63rd are not altered.
    n = std::min<size_t>(n, 63);
    const std::string w = word.substr(0, n);
    // 3. Case variants and known misspellings.
    const size_t step3 = list->size();
    {
        // The copy shares the list but counts from zero, so only this lookup's finds are added to
        // ctx. Later steps copy ctx too and drop their counts, so their finds rank as ordinary
        // ones.
        TLookup s = ctx;
        s.Direct = s.Known = 0;
        FindInLexicons(word, fmSuggest, s);
        ctx.Direct += s.Direct;
        ctx.Known += s.Known;
    }
    // 4.
    if (!scratch && !word.empty() && lc.IsUpper(uint8_t(word[0])))
        for (size_t i = step3; i < list->size(); ++i)
            if (!(*list)[i].empty() && lc.AllLower((*list)[i]))
                (*list)[i][0] = char(lc.Upper[uint8_t((*list)[i][0])]);
    // 5. French accent variants.
    if (primary == LANG_FRENCH) {
        const size_t before = list->size();
        caseCheckOff();
        // One string for each letter of "aeiou" in that order, so the position found there picks
        // the variants. Letters that already have an accent are not varied.
        static const char* const variants[5] = {"\xE0\xE2", "\xE8\xE9\xEA\xEB", "\xEE\xEF", "\xF4", "\xF9\xFB\xFC"};
        // The search runs in lower case with the case check off; the word's capitals are put back
        // on the finds below.
        std::string cand = lc.ToLower(word);
        int vowels = 0;
        std::function<void(size_t)> walk = [&](size_t from) {
            // Each vowel is tried with its accents, and after each one the later vowels are varied
            // too: "ecole" gives "ëcole", "ëcôle", "êcole" and so on to "école". The counter is
            // never lowered, so it allows seven vowel visits over the whole recursion, which
            // bounds the number of lookups. The last letter is left out.
            for (size_t i = from; i + 1 < cand.size() && vowels < 7; ++i) {
                const size_t v = std::string_view("aeiou").find(cand[i]);
                if (v == std::string_view::npos)
                    continue;
                ++vowels;
                const char orig = cand[i];
                const std::string_view vs = variants[v];
                for (size_t k = vs.size(); k-- > 0;) {
                    cand[i] = vs[k];
                    TLookup s = ctx;
                    FindInLexicons(cand, fmSuggest, s);
                    walk(i + 1);
                }
                // The plain letter has to come back before the loop goes on, so that later vowels
                // are also tried without this accent.
                cand[i] = orig;
            }
        };
        walk(0);
        caseCheckBack();
        for (size_t i = before; i < list->size(); ++i) {
            std::string& s = (*list)[i];
            if (lc.AllUpper(word))
                s = lc.ToUpper(s);
            else if (!word.empty() && lc.IsUpper(uint8_t(word[0])) && lc.AllLower(s) && !s.empty())
                s[0] = char(lc.Upper[uint8_t(s[0])]);
        }
    }
    // 6. English negative prefixes.
    if (english && n > 5) {
        const std::string up = AsciiUpper(w);
        for (const char* p : kNegativePrefixes) {
            const std::string_view pv = p;
            // At least four letters must follow the prefix.
            if (up.compare(0, pv.size(), pv) != 0 || n < pv.size() + 4)
                continue;
            // "inpossible" keeps "possible" and gets each other prefix in turn until "impossible"
            // passes as a word. The first and second letters of the word set the case of the new
            // prefix.
            for (const char* q : kNegativePrefixes) {
                // Comparing pointers is enough, as both come from the same array.
                if (q == p)
                    continue;
                std::string np = lc.ToLower(q);
                if (lc.IsUpper(uint8_t(w[0])))
                    np[0] = char(lc.Upper[uint8_t(np[0])]);
                if (w.size() > 1 && lc.IsUpper(uint8_t(w[1])))
                    for (size_t k = 1; k < np.size(); ++k)
                        np[k] = char(lc.Upper[uint8_t(np[k])]);
                tryWord(np + w.substr(pv.size()));
            }
            // No listed prefix begins another, so once one fits no later one can.
            break;
        }
    }
    // 7. English endings.
    if (english && n > 5) {
        const std::string tail3 = AsciiUpper(word.substr(n - 3));
        if (tail3 != "CLY") {
            const char last = word[n - 1];
            if (last == 'y' || last == 'Y') {
                const std::string base = word.substr(0, n - 1);
                // "athlety" gives "athletics"; the ending is in capitals when the rest of the word
                // is.
                tryWord(base + (lc.AllUpper(base) ? "ICS" : "ics"));
            } else if (AsciiUpper(word.substr(n - 2, 2)) == "YS") {
                const std::string base = word.substr(0, n - 2);
                // "ferrys" loses two letters and becomes "ferries".
                tryWord(base + (lc.AllUpper(base) ? "IES" : "ies"));
            }
        } else {
            // Puts "al" before the final "ly": "basicly" becomes "basically".
            tryWord(word.substr(0, n - 2) + (lc.AllUpper(word) ? "AL" : "al") + word.substr(n - 2, 2));
        }
    }
    auto keepCase = [&](std::string& s, size_t i, char c) {
        // The new letter takes the case of the one it replaces, so swapping the first two letters
        // of "Hte" gives "The" and not "tHe".
        const uint8_t orig = uint8_t(s[i]);
        s[i] = char(lc.IsUpper(orig) ? lc.Upper[uint8_t(c)] : lc.IsLower(orig) ? lc.Lower[uint8_t(c)] : uint8_t(c));
    };
    // 8. Swaps.
    for (size_t i = 0; i + 1 < n; ++i) {
        std::string c = word;
        const char a = word[i], b = word[i + 1];
        keepCase(c, i, b);
        keepCase(c, i + 1, a);
        tryWord(c);
    }
    // 9. Deletions.
    if (n > 2) {
        for (size_t i = 0; i < n; ++i) {
            std::string c = word;
            c.erase(i, 1);
            if (IsWord(c, ctx)) {
                add(c);
                continue;
            }
            const char d = word[i];
            // When dropping an apostrophe or hyphen between letters gives no word, the letter
            // after it takes the case of the one before: "note-Book" gives "noteBook", then
            // "notebook".
            if (i >= 1 && i + 1 < n && (d == '\'' || d == '-') && lc.IsLetter(uint8_t(word[i - 1])) &&
                lc.IsLetter(uint8_t(word[i + 1]))) {
                std::string c2 = c;
                keepCase(c2, i, c2[i]);
                c2[i] = char(lc.IsUpper(uint8_t(word[i - 1])) ? lc.Upper[uint8_t(c2[i])] : lc.Lower[uint8_t(c2[i])]);
                tryWord(c2);
            }
        }
    }
    // 10, 11. One letter left open.
    m.Flags |= smWildcard;
    // The byte 1 stands for any one letter. This loop puts it into each gap, both ends included,
    // to find a letter left out: "wrd" is looked up in four forms, one of which matches "word".
    for (size_t i = 0; i <= n; ++i) {
        std::string c = word.substr(0, n);
        c.insert(i, 1, '\x01');
        TLookup s = ctx;
        FindInLexicons(c, fmWildcard, s);
    }
    if (n > 1)
        for (size_t i = 0; i < n; ++i) {
            std::string c = word.substr(0, n);
            c[i] = '\x01';
            TLookup s = ctx;
            FindInLexicons(c, fmWildcard, s);
        }
    m.Flags &= uint8_t(~smWildcard);
    // 12. "ph" for "f".
    caseCheckOff();
    for (size_t i = 0; i < n; ++i)
        if (word[i] == 'f' || word[i] == 'F') {
            std::string c = word;
            // "fone" gives "phone". "FONE" gives the mixed "PhONE", which is why the case check is
            // off; the ranking later raises it to "PHONE".
            c.replace(i, 1, word[i] == 'F' ? "Ph" : "ph");
            tryWord(c);
        }
    // 13. English end swaps.
    if (english && n > 3) {
        const std::string lw = lc.ToLower(word.substr(0, n));
        const std::pair<const char*, const char*> swaps[2] = {{"y", "ie"}, {"ie", "y"}};
        for (const auto& [from, to] : swaps) {
            const size_t fl = std::string_view(from).size();
            // More than three letters must remain before the ending: "cooky" gives "cookie" and
            // "beautie" gives "beauty", but "movy" is too short.
            if (fl < n - 3 && lw.compare(n - fl, fl, from) == 0)
                tryWord(word.substr(0, n - fl) + to);
        }
    }
    caseCheckBack();
    // 14. Three-letter moves.
    if (n > 2)
        for (size_t u = 0; u + 2 < n; ++u) {
            const char x = word[u], y = word[u + 1], z = word[u + 2];
            // Three letters have five other orders; the two missing here are swaps of neighbours
            // and were tried in step 8. "uoy" becomes "you" through "zyx".
            for (const char* order : {"zyx", "yzx", "zxy"}) {
                std::string c = word;
                const char pick[3] = {order[0] == 'x' ? x : order[0] == 'y' ? y : z,
                                      order[1] == 'x' ? x : order[1] == 'y' ? y : z,
                                      order[2] == 'x' ? x : order[2] == 'y' ? y : z};
                for (int k = 0; k < 3; ++k)
                    keepCase(c, u + size_t(k), pick[k]);
                tryWord(c);
            }
        }
    // 15. Two words.
    if (ctx.Known == 0 && w.find('\'') == std::string::npos && w.find('-') == std::string::npos) {
        size_t marked = 0;
        if (english) {
            const std::string up = AsciiUpper(w);
            caseCheckOff();
            for (const TPrefixCompound& row : kPrefixCompounds) {
                // First letters ascend in the table, so no later row can fit.
                if (row.Prefix[0] > up[0])
                    break;
                const std::string_view pv = row.Prefix;
                // At least three letters must follow the prefix. The first row that fits ends the
                // search, so a longer prefix has to stand before a shorter one it begins with, as
                // PROTO before PRO.
                if (row.Prefix[0] != up[0] || up.compare(0, pv.size(), pv) != 0 || w.size() <= pv.size() + 2)
                    continue;
                // Set even if the rest turns out to be no word, so the plain splits below do not
                // try this place again.
                marked = pv.size();
                const std::string prefix = w.substr(0, pv.size());
                std::string rest = w.substr(pv.size());
                // A lookup with its own list, so that forms of the rest do not land among the
                // suggestions.
                TLookup s;
                s.RuleLanguage = ctx.RuleLanguage;
                TSuggestions forms;
                s.List = &forms;
                FindInLexicons(rest, fmSuggest, s);
                if (forms.empty())
                    break;
                // The lexicon's form is taken when the typed case does not suit it, so
                // "antiamerican" can lead to "anti-American".
                if (!CaseCompatible(lc, rest, forms[0]))
                    rest = forms[0];
                const std::string hyph = prefix + "-" + rest;
                bool added = false;
                // A hyphen keeps two equal vowels apart: "antiinflammatory" gives
                // "anti-inflammatory". The prefixes named here are exempt, so for 1033 "reenter"
                // does not get one.
                auto vowelRule = [&] {
                    const std::string_view pu = pv;
                    const char r0 = char(lc.Upper[uint8_t(rest[0])]);
                    if (std::string_view("AEIOU").find(r0) != std::string_view::npos && r0 == pu.back() && pu != "CO" &&
                        pu != "DE" && pu != "PRE" && pu != "PRO" && pu != "RE")
                        add(hyph);
                };
                if (row.Mode == 2) {
                    add(hyph);
                    added = true;
                } else if (row.Mode == 1) {
                    if (Language != 1033) {
                        add(hyph);
                        added = true;
                    } else {
                        const bool capitalised = lc.IsUpper(uint8_t(rest[0])) && lc.AllLower(rest.substr(1));
                        TLookup chk;
                        chk.RuleLanguage = ctx.RuleLanguage;
                        // In 1033 a hyphen goes before a capitalised rest, or before capitals that
                        // are no word in lower case: "antiNATO" gives "anti-NATO".
                        if (capitalised || (lc.AllUpper(rest) && !FindInLexicons(lc.ToLower(rest), fmCheck, chk))) {
                            add(hyph);
                            added = true;
                        }
                    }
                }
                if (!added)
                    vowelRule();
                if (row.Space)
                    add(prefix + " " + rest);
                break;
            }
            // Each way out of the loop above leads here, so the case check comes back on whichever
            // row ended it.
            caseCheckBack();
        }
        // The second part has at least two letters, the first may have one. With n = 0 the
        // subtraction wraps round to a huge number, and the test for n >= 2 is what stops the
        // loop.
        for (size_t u = 1; u + 1 <= n - 1 && n >= 2; ++u) {
            if (u == marked)
                continue;
            const std::string left = w.substr(0, u), right = word.substr(u);
            if (std::find(CompoundSuffixExclusions.begin(), CompoundSuffixExclusions.end(), lc.ToLower(right)) !=
                CompoundSuffixExclusions.end())
                continue;
            // Both halves must be words: "alot" gives "a lot".
            if (left.size() >= 1 && right.size() >= 1 && IsWord(left, ctx) && IsWord(right, ctx))
                add(left + " " + right);
        }
    }
    // 16. Missing space after a period.
    if (n > 4 && std::count(w.begin(), w.end(), '.') == 1) {
        const size_t p = w.find('.');
        // Two letters or more are needed on each side of the period, so short abbreviations are
        // not split.
        if (p + 1 > 2 && p + 1 < n - 1) {
            const std::string left = w.substr(0, p), right = w.substr(p + 1);
            if (IsWord(left, ctx) && IsWord(right, ctx)) {
                // A new sentence starts here, so "end.then" gives "end. Then"; a part that already
                // has capitals is left alone.
                std::string r = right;
                if (lc.AllLower(r))
                    r[0] = char(lc.Upper[uint8_t(r[0])]);
                add(left + ". " + r);
            }
        }
    }
    // 17. Missing space at punctuation.
    if (n > 2) {
        size_t count = 0, p = 0;
        for (size_t i = 0; i < n; ++i)
            if (kPunctuation.find(w[i]) != std::string_view::npos) {
                ++count;
                p = i;
            }
        // Exactly one mark, and not at either end; with two or more it is unclear where the space
        // belongs.
        if (count == 1 && p > 0 && p + 1 < n) {
            const std::string left = w.substr(0, p), right = w.substr(p + 1);
            if (IsWord(left, ctx) && IsWord(right, ctx)) {
                const char c = w[p];
                if (c == '!' || c == '?') {
                    std::string r = right;
                    if (lc.AllLower(r))
                        r[0] = char(lc.Upper[uint8_t(r[0])]);
                    add(left + c + " " + r);
                } else if (c == '"') {
                    static const char* const quotes[4] = {"\x93\x94", "\xAB\xBB", "\x84\x93", "\xBB\xAB"};
                    // Picks the pair of opening and closing quotes; the clamp keeps the index
                    // inside the four rows.
                    const int style = std::clamp(ProofingData().QuoteStyle(Language), 0, 3);
                    // Typographic quotes are offered only where the language replaces straight
                    // ones and the text around the word does not use straight ones itself.
                    const bool typographic = ProofingData().ReplacesStraightQuotes(Language) && !InsideStraightQuotes(m);
                    // A straight quote does not show whether it opens or closes, so both readings
                    // are offered: said"yes gives said "yes and said" yes.
                    add(left + " " + (typographic ? std::string(1, quotes[style][0]) : "\"") + right);
                    add(left + (typographic ? std::string(1, quotes[style][1]) : "\"") + " " + right);
                } else if (c == '(' || uint8_t(c) == 0x84 || uint8_t(c) == 0x93 || uint8_t(c) == 0xAB) {
                    // Opening marks take the space before them; the marks handled below take it
                    // after, as in "hello, world".
                    add(left + " " + c + right);
                } else {
                    add(left + c + " " + right);
                }
            }
        }
    }
    // 18. Roman numerals typed in lower case.
    if (!lc.AllUpper(word)) {
        const std::string up = lc.ToUpper(word);
        // "xiv" gives "XIV" and "mm", 2000, is still offered, but "mmm" is above the limit.
        if (up.find_first_not_of("CDILMVX") == std::string::npos && RomanToInt(up) > 0 && RomanToInt(up) <= 2500)
            add(up);
    }
    // 19. Ranking.
    if (!scratch) {
        if (!list->empty() && list->front().empty())
            list->erase(list->begin());
        // Entries before this index are not pushed back for their capitals.
        const size_t front = std::min(list->size(), size_t(ctx.Direct + ctx.Known));
        const bool wordLower = lc.AllLower(word);
        const bool wordUpper = lc.AllUpper(word);
        if (list->size() >= 2)
            for (size_t i = list->size() - 1; i-- > front;) {
                const std::string& s = (*list)[i];
                if (lc.SameNoCase(s, word))
                    continue;
                const bool capitalised = std::any_of(s.begin(), s.end(), [&](char c) { return lc.IsUpper(uint8_t(c)); });
                // For "polsh" the name "Polish" goes behind "polish". A form that differs from the
                // word in case alone was passed over above and keeps its place.
                if ((capitalised && wordLower) || (lc.AllUpper(s) && !wordUpper)) {
                    std::string moved = s;
                    list->erase(list->begin() + ptrdiff_t(i));
                    list->push_back(moved);
                }
            }
        const size_t direct = size_t(std::max(ctx.Direct, 0));
        if (list->size() > direct + 1) {
            // The weights read Collected and Typed, so a completion load still under way has to
            // end first.
            WaitForCompletionLoad();
            // Adds the numbers stored with the word in both lists, and 5 for a priority word: 3 in
            // Collected with priority makes 8 and beats 7 in Typed.
            auto weight = [&](const std::string& s) {
                int32_t wgt = 0;
                if (const int i = Collected.Find(s); i >= 0)
                    wgt += Collected.Object(size_t(i));
                if (const int i = Typed.Find(s); i >= 0)
                    wgt += Typed.Object(size_t(i));
                if (std::binary_search(PriorityWords.begin(), PriorityWords.end(), s))
                    wgt += 5;
                return wgt;
            };
            if (front < list->size())
                std::stable_sort(list->begin() + ptrdiff_t(front), list->end(),
                                 [&](const std::string& a, const std::string& b) { return weight(a) > weight(b); });
            if (ctx.Known >= 2 && direct + size_t(ctx.Known) <= list->size())
                std::stable_sort(list->begin() + ptrdiff_t(direct), list->begin() + ptrdiff_t(direct + size_t(ctx.Known)),
                                 [&](const std::string& a, const std::string& b) { return weight(a) > weight(b); });
        }
        // Case is fitted after the weighing because the priority words are compared exactly, and a
        // form raised to capitals earlier would miss its bonus.
        for (size_t i = std::min(direct, list->size()); i < list->size(); ++i) {
            std::string& s = (*list)[i];
            if (wordUpper && std::any_of(word.begin(), word.end(), [&](char c) { return lc.IsUpper(uint8_t(c)); }))
                s = lc.ToUpper(s);
            else if (!word.empty() && lc.IsUpper(uint8_t(word[0])) && lc.AllLower(s) && !s.empty())
                s[0] = char(lc.Upper[uint8_t(s[0])]);
        }
        if (ctx.RuleLanguage == 3084) {
            static const std::string_view accented = "\xC0\xC1\xC2\xC8\xC9\xCA\xCC\xCD\xCE\xD2\xD3\xD4\xD9\xDA\xDB";
            static const std::string_view plain = "AAAEEEIIIOOOUUU";
            // Adds the form without accents on its capitals right after the accented one: "École"
            // is followed by "Ecole". Going backwards keeps an insertion from shifting entries not
            // yet seen.
            for (size_t i = list->size(); i-- > 0;) {
                std::string s = (*list)[i];
                bool any = false;
                for (char& c : s)
                    if (size_t k = accented.find(c); k != std::string_view::npos) {
                        c = plain[k];
                        any = true;
                    }
                if (any && std::find(list->begin(), list->end(), s) == list->end())
                    list->insert(list->begin() + ptrdiff_t(i) + 1, s);
            }
        }
        // Fitting the case can make two entries equal, so duplicates are removed again; the
        // earlier one stays.
        for (size_t i = 0; i < list->size(); ++i)
            for (size_t j = list->size(); j-- > i + 1;)
                if ((*list)[j] == (*list)[i])
                    list->erase(list->begin() + ptrdiff_t(j));
        // Cut only now, so the six kept are the best after ranking.
        if (list->size() > 6)
            list->resize(6);
    }
    // 20.
    if (ctx.Forbidden)
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const std::string& s) {
                                       // A forbidden word is not offered back in any case, nor
                                       // with a hyphen in front. This runs after the cut, so fewer
                                       // than six may be left.
                                       return lc.SameNoCase(s, word) || (word[0] != '-' && lc.SameNoCase(s, "-" + word));
                                   }),
                    list->end());
    // Puts back the whole option set as it was on entry, not just the case bit.
    m.Options = savedOptions;
}
