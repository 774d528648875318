/*
 * Works out candidate base forms of a word by cutting prefixes and suffixes, and uses them to
 * decide whether two words are forms of one word. English gets the full treatment, French loses a
 * plain s, and other languages yield just the lower-cased word. CollectRelated merges these
 * guesses with the user and built-in groups of the proofing data, and AreFormsOfOneWord looks for
 * a common member in the sets of both words. Answers are cached per language, so pairs already
 * asked keep their old answer until ClearInflectionCache runs.
 */
#include "proofing/WordForms.h"

#include <algorithm>
#include <map>
#include <set>

#include "proofing/Languages.h"
#include "proofing/ProofingData.h"
#include "proofing/Spellcheck.h"

namespace {

constexpr const char* kPrefixes[] = {"anti", "counter", "de", "dis", "dys", "extra", "fore", "hyper", "im", "in", "inter",
                                     "ir", "mega", "micro", "mid", "mini", "mis", "mono", "multi", "non", "out", "over",
                                     "post", "pre", "pro", "re", "semi", "sub", "super", "tele", "trans", "ultra", "un",
                                     "under"};
// Endings that are replaced rather than cut: "claustrophobia" becomes "claustrophobe" and
// "firemen" becomes "fireman". The results are not stripped any further.
constexpr std::pair<const char*, const char*> kEndingPairs[] = {
    {"phobiacs", "phobe"}, {"phobiac", "phobe"}, {"phobia", "phobe"}, {"men", "man"}};

// One suffix is removed per spelling, never two in turn, so compound endings such as "ationalism"
// need their own entry. Entries must be non-empty and lower case, because the lookup reads their
// last character and AddStems their first.
constexpr const char* kSuffixes[] = {
    "'", "ic", "istic", "'d", "ed", "anced", "enced", "ified", "ioned", "ered", "ised", "icised", "alised",
    "tionised", "erised", "atised", "itised", "ated", "icated", "erated", "ested", "ized", "icized", "alized",
    "tionized", "erized", "atized", "itized", "hood", "ee", "ance", "ence", "icide", "age", "like", "able",
    "ionable", "isable", "erisable", "izable", "erizable", "ible", "aire", "ure", "ture", "ature", "ise",
    "alise", "tionise", "erise", "atise", "itise", "ate", "icate", "erate", "ite", "ive", "ative", "ize",
    "alize", "tionize", "erize", "atize", "itize", "ing", "ancing", "encing", "ioning", "ering", "ising",
    "alising", "tionising", "erising", "atising", "itising", "ating", "icating", "erating", "esting",
    "ifying", "izing", "alizing", "tionizing", "erizing", "atizing", "itizing", "ish", "al", "ical",
    "istical", "ial", "atorial", "ential", "inal", "ional", "ational", "ational", "itional", "ental",
    "mental", "estal", "ual", "estual", "ival", "atival", "full", "ifull", "ful", "ism", "alism", "entialism",
    "inalism", "ationalism", "ionism", "tionism", "ationism", "atism", "ivism", "ativism", "ian", "ician",
    "arian", "itarian", "ion", "tion", "ation", "cation", "ification", "isation", "icisation", "alisation",
    "erisation", "atisation", "itisation", "ization", "alization", "atization", "itization", "ition",
    "erisazion", "ship", "anceship", "atorship", "antship", "er", "eer", "ancer", "ier", "ifier", "iser",
    "atiser", "izer", "atizer", "or", "ator", "icator", "s", "'s", "ics", "istics", "ereds", "hoods", "es",
    "ances", "ences", "icides", "ees", "ages", "cies", "acies", "eracies", "ancies", "encies", "ifies",
    "aries", "onaries", "ionaries", "eries", "ories", "atories", "ties", "ities", "icities", "alities",
    "entialities", "inalities", "abilities", "isabilities", "izabilities", "ibilities", "arities", "ivities",
    "alties", "ables", "isables", "izables", "ibles", "aires", "ures", "tures", "atures", "ises", "ises",
    "alises", "tionises", "erises", "atises", "itises", "enses", "nesses", "ednesses", "ienesses",
    "ablenesses", "iblenesses", "atenesses", "ivenesses", "ativenesses", "ingnesses", "alnesses", "ousnesses",
    "ates", "icates", "erates", "ites", "entes", "ives", "atives", "izes", "alizes", "tionizes", "erizes",
    "atizes", "itizes", "ings", "ancings", "erings", "isings", "alisings", "atings", "ifyings", "izings",
    "alizings", "als", "icals", "ials", "atorials", "entials", "inals", "ionals", "ationals", "ationals",
    "itionals", "mentals", "uals", "estuals", "ivals", "ativals", "fulls", "ifulls", "fuls", "isms", "alisms",
    "inalisms", "ationalisms", "ionisms", "tionisms", "ationisms", "atisms", "ivisms", "ians", "icians",
    "arians", "itarians", "ions", "tions", "ations", "cations", "ifications", "isations", "icisations",
    "alisations", "erisations", "atisations", "itisations", "izations", "alizations", "erizations",
    "atizations", "itizations", "itions", "ships", "anceships", "atorships", "antships", "ers", "ancers",
    "eers", "iers", "ifiers", "isers", "atisers", "izers", "atizers", "ors", "ators", "icators", "less",
    "ateless", "iveless", "ionless", "tionless", "ness", "edness", "ieness", "ableness", "ibleness",
    "ateness", "iveness", "ativeness", "ingness", "ishness", "iness", "liness", "ariness", "itariness",
    "alness", "entialness", "fullness", "fulness", "tionness", "lessness", "ousness", "uousness", "ants",
    "ents", "ients", "ments", "isements", "izements", "ests", "iests", "ists", "alists", "entialists",
    "ationalists", "ionists", "tionists", "ationists", "erists", "atists", "us", "ous", "ious", "itious",
    "uous", "ivous", "ant", "ent", "ient", "ment", "isement", "izement", "est", "iest", "ist", "alist",
    "entialist", "ationalist", "ionist", "tionist", "ationist", "erist", "atist", "cy", "acy", "eracy",
    "ancy", "ency", "ify", "ly", "ably", "isably", "izably", "ibly", "edly", "atedly", "ately", "ively",
    "atively", "ingly", "atingly", "ishly", "ily", "arily", "orily", "ally", "ically", "istically", "ially",
    "atorially", "entially", "ionally", "ationally", "ationally", "entally", "estally", "ually", "estually",
    "fully", "ifully", "arly", "lessly", "ionlessly", "ousnessly", "ously", "iously", "uously", "antly",
    "ently", "ary", "onary", "ionary", "tionary", "itary", "ery", "ory", "atory", "icatory", "ty", "ity",
    "icity", "ality", "entiality", "inality", "ability", "isability", "izability", "ibility", "arity",
    "ivity", "alty",
};

// Here y counts as a vowel and is absent from the consonants. Both tests know lower-case ASCII
// letters only, so an apostrophe or an accented letter is neither.
bool IsVowel(char c)
{
    return std::string_view("aeiouy").find(c) != std::string_view::npos;
}

bool IsConsonant(char c)
{
    return std::string_view("bcdfghjklmnpqrstvwxz").find(c) != std::string_view::npos;
}

bool EndsWith(std::string_view s, std::string_view t)
{
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Suffixes by their last letter, found once.
const std::vector<std::string>& SuffixesEndingIn(char c)
{
    static std::map<char, std::vector<std::string>> byLast = [] {
        std::map<char, std::vector<std::string>> m;
        for (const char* s : kSuffixes) {
            const std::string_view v = s;
            auto& list = m[v.back()];
            // The table repeats some entries, for example "ational"; a second copy would push the
            // same stems twice.
            if (std::find(list.begin(), list.end(), v) == list.end())
                list.emplace_back(v);
        }
        return m;
    }();
    // The function returns a reference, so the empty result needs static storage too.
    static const std::vector<std::string> none;
    auto it = byLast.find(c);
    return it == byLast.end() ? none : it->second;
}

// Pushes the bare stem of e without s, then for English the spellings the stem may have had before
// the suffix changed it. The guesses are not checked against a dictionary, so non-words are
// expected among them.
void AddStems(const std::string& e, const std::string& s, bool english, std::vector<std::string>& work)
{
    // At least three characters must remain as the stem. Adding on the left side avoids an
    // unsigned subtraction that would wrap for short words.
    if (s.size() + 3 > e.size() || !EndsWith(e, s))
        return;
    const std::string t = e.substr(0, e.size() - s.size());
    work.push_back(t);
    if (!english || t.empty())
        return;
    const char c = t.back();
    const std::string t1 = t.substr(0, t.size() - 1);
    // A suffix that starts with a vowel can double, drop or alter the last letter of the stem, so
    // these repairs apply to such suffixes alone.
    if (IsVowel(s[0])) {
        // Undoes doubling: "stopped" leaves "stopp", which gives "stop". The ck case turns
        // "panicked" through "panick" into "panic".
        if (IsConsonant(c) && t.size() >= 2 && t[t.size() - 2] == c)
            work.push_back(t1);
        else if (EndsWith(t, "ck"))
            work.push_back(t1);
        // "happier" without "er" leaves "happi", which gives "happy".
        if (c == 'i')
            work.push_back(t1 + "y");
        // Restores a dropped final letter: "creating" leaves "creat" and gives "create", while
        // "memorize" leaves "memor" and gives "memory".
        if (IsConsonant(c)) {
            work.push_back(t + "e");
            work.push_back(t + "y");
        }
        // "agreed" leaves "agre", since the suffix took one e of the stem with it; this gives
        // "agree".
        if (s == "ed" && c == 'e')
            work.push_back(t + "e");
        // "wolves" leaves "wolv" and gives "wolf"; "knives" leaves "kniv" and gives "knife". Both
        // spellings are pushed each time.
        if (s == "es" && c == 'v') {
            work.push_back(t1 + "f");
            work.push_back(t1 + "fe");
        }
    }
    // "abolition" without "tion" leaves "aboli", which gives "abolish".
    if (s.compare(0, 4, "tion") == 0 && c == 'i')
        work.push_back(t + "sh");
}

std::map<int32_t, std::map<std::string, bool>>& InflectionCache()
{
    static std::map<int32_t, std::map<std::string, bool>> cache;
    return cache;
}

}

// Has to be called when user groups, built-in groups or the available spellcheckers change,
// because cached answers depend on them and nothing here notices such a change.
void ClearInflectionCache()
{
    InflectionCache().clear();
}

// Appends the forms to out, each paired with object, without clearing what out already holds. Two
// lists are built: work holds spellings that feed the suffix pass plus its results, added holds
// finished forms. With grouping set, prefixes stay on, so "unhappy" does not lead to "happy".
void GetWordForms(std::string_view word, int32_t language, int32_t object, TWordForms& out, bool grouping)
{
    const TLangChars& lc = TLangChars::Of(language);
    const int32_t primary = PrimaryLanguage(language);
    const bool english = primary == LANG_ENGLISH;
    const std::string w = lc.ToLower(word);
    std::vector<std::string> added{w};
    std::vector<std::string> work{w};
    if (english && w.size() > 6 && w.back() == 'e')
        work.push_back(w.substr(0, w.size() - 1));
    if (english && !grouping && !w.empty()) {
        for (const char* p : kPrefixes) {
            const std::string_view pv = p;
            // At least four characters must follow the prefix. Matching goes on after a hit, so
            // "international" yields both "ternational" and "national".
            if (pv[0] != w[0] || pv.size() + 4 > w.size() || w.compare(0, pv.size(), pv) != 0)
                continue;
            const std::string r = w.substr(pv.size());
            work.push_back(r);
            if (r.size() > 6 && r.back() == 'e')
                work.push_back(r.substr(0, r.size() - 1));
            for (const auto& [ending, to] : kEndingPairs)
                if (std::string_view(ending).size() + 3 <= r.size() && EndsWith(r, ending))
                    added.push_back(r.substr(0, r.size() - std::string_view(ending).size()) + to);
        }
    }
    if (english || primary == LANG_FRENCH) {
        // AddStems appends to work, which may reallocate it, so the loop reads from a copy. The
        // copy also keeps new stems from being stripped a second time.
        const std::vector<std::string> base = work;
        for (size_t i = base.size(); i-- > 0;) {
            const std::string& e = base[i];
            // An empty word gets this far, and back() on an empty string is undefined.
            if (e.empty())
                continue;
            if (english) {
                for (const std::string& s : SuffixesEndingIn(e.back()))
                    AddStems(e, s, true, work);
            } else {
                AddStems(e, "s", false, work);
            }
            if (!english)
                continue;
            const size_t n = e.size();
            if (n > 4 && e.back() == 'y' && IsConsonant(e[n - 2])) {
                work.push_back(e.substr(0, n - 1));
                work.push_back(e.substr(0, n - 1) + "e");
            }
            // "cookie" gives "cook", "cooke" and "cooky".
            if (n > 5 && EndsWith(e, "ie") && IsConsonant(e[n - 3])) {
                const std::string t = e.substr(0, n - 2);
                work.push_back(t);
                work.push_back(t + "e");
                work.push_back(t + "y");
            }
            if (n > 6) {
                // "parties" has n = 7 and a consonant at index 3, so it gives "part", "parte" and
                // "party".
                if (EndsWith(e, "ies") && IsConsonant(e[n - 4])) {
                    const std::string t = e.substr(0, n - 3);
                    work.push_back(t);
                    work.push_back(t + "e");
                    work.push_back(t + "y");
                }
                // "chemistry" loses its last two letters and gives "chemist"; the "tries" case
                // below does the same for "chemistries" by dropping four.
                if (EndsWith(e, "try"))
                    work.push_back(e.substr(0, n - 2));
                if (e.find("ph") != std::string::npos) {
                    std::string f = e;
                    // Erasing the p moves the h to position at, where it is overwritten with f:
                    // "sulphur" becomes "sulhur", then "sulfur".
                    for (size_t at = f.find("ph"); at != std::string::npos; at = f.find("ph", at + 1)) {
                        f.erase(at, 1);
                        f[at] = 'f';
                    }
                    work.push_back(f);
                }
            }
            if (n > 8 && EndsWith(e, "tries"))
                work.push_back(e.substr(0, n - 4));
        }
    }
    added.insert(added.end(), work.begin(), work.end());
    if (english)
        for (const auto& [ending, to] : kEndingPairs)
            if (std::string_view(ending).size() + 3 <= w.size() && EndsWith(w, ending))
                added.push_back(w.substr(0, w.size() - std::string_view(ending).size()) + to);
    std::set<std::string> seen;
    for (const std::string& f : added) {
        // Drops forms under four characters, so "running" does not report "run", as well as forms
        // the built-in data reports and repeats. The word itself passes through the same filter
        // and can be missing from out.
        if (f.size() < 4 || ProofingData().InBuiltInForms(language, f) || !seen.insert(f).second)
            continue;
        out.emplace_back(f, object);
    }
}

// Returns 0 for all lower case, 3 for all upper case, 1 if some part is capitalized, and 2 for
// other mixtures. Parts are split at spaces, apostrophes and hyphens, so "van Gogh" is 1 because
// of its second part, while "iPhone" is 2.
int WordCaseClass(std::string_view word, int32_t language)
{
    const TLangChars& lc = TLangChars::Of(language);
    if (lc.AllLower(word))
        return 0;
    if (lc.AllUpper(word))
        return 3;
    size_t i = 0;
    while (i < word.size()) {
        size_t j = i;
        while (j < word.size() && word[j] != ' ' && word[j] != '\'' && word[j] != '-')
            ++j;
        if (j > i && !lc.IsLower(uint8_t(word[i])) && lc.AllLower(word.substr(i + 1, j - i - 1)) && lc.IsUpper(uint8_t(word[i])))
            return 1;
        i = j + 1;
    }
    return 2;
}

namespace {

// Adds the lower-cased relatives of word, and word itself, to collected. That set doubles as the
// record of visited words, which ends the recursion when user groups refer to each other.
void CollectRelated(const std::string& word, int32_t language, std::set<std::string>& collected)
{
    TProofingData& data = ProofingData();
    std::vector<std::string> forms;
    const std::vector<std::string> user = data.UserGroupsOf(language, word);
    const std::vector<std::string> builtIn = data.BuiltInGroupsOf(language, word);
    forms.insert(forms.end(), user.begin(), user.end());
    forms.insert(forms.end(), builtIn.begin(), builtIn.end());
    // Suffix guessing is a fallback for words without a built-in group; a user group alone does
    // not switch it off.
    if (builtIn.empty()) {
        TWordForms generated;
        GetWordForms(word, language, 0, generated);
        for (const auto& [f, o] : generated)
            forms.push_back(f);
    }
    const TLangChars& lc = TLangChars::Of(language);
    for (size_t i = 0; i < forms.size(); ++i) {
        const std::string key = lc.ToLower(forms[i]);
        if (forms[i] == word || !collected.insert(key).second)
            continue;
        // User entries come first in forms, so the index tells the sources apart. Only user groups
        // are followed further; built-in and generated forms are taken as they are.
        if (i < user.size())
            CollectRelated(forms[i], language, collected);
    }
    collected.insert(lc.ToLower(word));
}

bool SameGroup(const std::vector<std::string>& group, const std::string& other, const TLangChars& lc)
{
    return std::any_of(group.begin(), group.end(), [&](const std::string& g) { return lc.SameNoCase(g, other); });
}

}

bool AreFormsOfOneWord(const std::string& word1, const std::string& word2, int32_t language)
{
    // This reference is held until the answer is stored, so nothing called in between may clear
    // the cache.
    auto& cache = InflectionCache()[language];
    // The key keeps order and case: asking for the same two words the other way round makes a
    // separate entry.
    const std::string key = word1 + "/" + word2;
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    const TLangChars& lc = TLangChars::Of(language);
    TProofingData& data = ProofingData();
    bool may = true;
    TSpellcheckManager& m = GetSpellcheckManager();
    if (m.HasSpellchecker(language) && m.GetSpellchecker(language, true)) {
        const int c1 = WordCaseClass(GetDictionaryCaseForm(word1, language), language);
        const int c2 = WordCaseClass(GetDictionaryCaseForm(word2, language), language);
        // With a spellchecker at hand, words whose dictionary forms differ in case class, such as
        // a name and a common noun, are compared only if a group of word1 lists word2. Without
        // one, may stays true.
        may = c1 == c2 || SameGroup(data.BuiltInGroupsOf(language, word1), word2, lc) ||
              SameGroup(data.UserGroupsOf(language, word1), word2, lc);
    }
    bool answer = false;
    if (may) {
        std::set<std::string> r1, r2;
        CollectRelated(word1, language, r1);
        CollectRelated(word2, language, r2);
        // One shared form is enough. Without any groups, "stopped" and "stopping" can meet at
        // "stop". Each set contains its own word in lower case, so words differing only in case
        // also match once may is true.
        answer = std::any_of(r2.begin(), r2.end(), [&](const std::string& f) { return r1.count(f) > 0; });
    }
    cache[key] = answer;
    return answer;
}
