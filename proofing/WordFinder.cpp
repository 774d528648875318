// The word that spell checking checks around a position: addresses,
// abbreviations, elisions, compounds, words glued by punctuation, Roman
// numerals in page fields and notes at a word's end.
#include <algorithm>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Navigation.h"
#include "foundation/CharClasses.h"
#include "platform/CharType.h"
#include "proofing/Spellcheck.h"

namespace {

constexpr std::u16string_view kJoiners = u"!\"'(),.:;?`\u00AB\u00BB\u2018\u2019\u201C\u201D\u201E";
constexpr std::u16string_view kQuotes = u"\"'`\u201E\u2018\u2019\u201C\u201D\u00AB\u00BB";
// The characters at which the word finder cuts or trims a word.
constexpr std::u16string_view kCutChars = u"-.\u000C\u000F\u00B4\"'`\u201E\u2018\u2019\u201C\u201D\u00AB\u00BB";

bool IsQuote(char16_t c)
{
    return kQuotes.find(c) != std::u16string_view::npos;
}

bool IsNumberText(std::u16string_view s)
{
    bool digit = false;
    for (char16_t c : s) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u'.' && c != u',' && c != u'-')
            return false;
    }
    return digit;
}

struct TFinder {
    TSpellcheckManager& M;
    TDoc& Doc;
    int32_t Language;
    // The paragraph's text view, read once: a character by offset costs a
    // walk of the paragraph otherwise.
    const std::u16string& ParText;
    bool WebWords;
    TSpellchecker* Sc = nullptr;

    char16_t At(int32_t i) const { return i >= 0 && size_t(i) < ParText.size() ? ParText[size_t(i)] : char16_t(0); }
    std::u16string Text(int32_t, int32_t from, int32_t to) const
    {
        from = std::max(from, 0);
        to = std::min(to, int32_t(ParText.size()));
        return from < to ? ParText.substr(size_t(from), size_t(to - from)) : std::u16string();
    }
    bool Known(std::u16string_view w) const
    {
        if (w.empty() || !Sc)
            return false;
        return Sc->CheckWord(Sc->WideToAnsi(w), nullptr, true, nullptr, Language) == crCorrect;
    }
    bool IsOptionalPlural(int32_t par, int32_t s, int32_t e) const
    {
        // Only a one- or two-letter word between parentheses can be one.
        if (e - s < 1 || e - s > 2 || At(s - 1) != u'(' || At(e) != u')')
            return false;
        return IsOptionalPluralSuffix(Doc, par, s, e - s, Sc ? Sc->WideToAnsi(Text(par, s, e)) : std::string(), Language);
    }

    bool KeepCompoundWhole(const std::u16string& word);
    TWordSpan Tokenize(const TDocPos& pos, int32_t& baseStart, int32_t& baseEnd);
    void ExtendOverJoiners(int32_t par, int32_t& s, int32_t& e);
};

bool TFinder::KeepCompoundWhole(const std::u16string& word)
{
    if (!Sc)
        return false;
    if (word.size() < 3)
        return Known(word);
    const std::string a = Sc->WideToAnsi(word);
    if (Sc->CompoundAccepted.count(a))
        return true;
    if (Sc->CompoundRejected.count(a) || (M.Override && Sc->OutsideEngine))
        return false;
    const uint16_t saved = M.Options;
    M.Options &= uint16_t(~(soIgnoreCapitalized | soIgnoreAllCaps | soIgnoreNumbers | soIgnoreMixedCase | soCaseCheck));
    TSuggestions& scratch = ScratchSuggestions();
    const uint8_t r = Sc->CheckWord(a, nullptr, false, &scratch, Language);
    M.Options = uint16_t(M.Options | (saved & soCaseCheck));
    bool result = r == crCorrect;
    std::vector<std::u16string> parts;
    {
        size_t i = 0;
        while (true) {
            const size_t j = word.find(u'-', i);
            parts.push_back(word.substr(i, j == std::u16string::npos ? std::u16string::npos : j - i));
            if (j == std::u16string::npos)
                break;
            i = j + 1;
        }
    }
    int unknown = 0;
    bool allKnown = true;
    for (const auto& p : parts)
        if (!p.empty() && !Known(p)) {
            allKnown = false;
            ++unknown;
        }
    if (!result) {
        TSuggestions sugg = scratch;
        const int32_t primary = PrimaryLanguage(Language);
        const TLangChars& lc = Sc->Chars();
        const bool like = primary == LANG_ENGLISH && word.size() > 5 && lc.SameNoCase(a.substr(a.size() - 5), "-like");
        if ((like || primary == LANG_FRENCH) && allKnown) {
            sugg.clear();
        } else if (primary == LANG_ENGLISH) {
            std::string joined = a;
            joined.erase(std::remove(joined.begin(), joined.end(), '-'), joined.end());
            auto it = std::find(sugg.begin(), sugg.end(), joined);
            if (it != sugg.end() && allKnown)
                sugg.erase(it);
        } else if (allKnown) {
            sugg.erase(std::remove_if(sugg.begin(), sugg.end(), [&](const std::string& s) {
                           if (s.size() != a.size())
                               return false;
                           std::string h = s;
                           for (size_t i = 0; i < a.size(); ++i)
                               if (a[i] == '-')
                                   h[i] = '-';
                           return lc.SameNoCase(h, a);
                       }),
                       sugg.end());
        }
        result = !sugg.empty();
    }
    M.Options = saved;
    if (!result && !word.empty() && word.back() != u'.' && unknown >= 2)
        result = true;
    (result ? Sc->CompoundAccepted : Sc->CompoundRejected).insert(a);
    return result;
}

void TFinder::ExtendOverJoiners(int32_t par, int32_t& s, int32_t& e)
{
    const std::u16string w = Text(par, s, e);
    const bool elision = LangSplitsWordsAtApostrophe(Language);
    const int32_t mark = std::max(int32_t(ParText.size()) - 1, 0);
    if (IsNumberText(w) || IsOptionalPlural(par, s, e) || (elision && e < mark && IsApostropheChar(At(e))))
        return;
    auto wordEnd = [&](int32_t from) {
        int32_t k = from;
        while (k < mark && !IsWordSeparator(At(k)))
            ++k;
        return k;
    };
    auto wordStart = [&](int32_t to) {
        int32_t k = to;
        while (k > 0 && !IsWordSeparator(At(k - 1)))
            --k;
        return k;
    };
    // Forwards.
    while (e < mark && kJoiners.find(At(e)) != std::u16string_view::npos) {
        const int32_t ns = e + 1;
        const int32_t ne = wordEnd(ns);
        if (ne == ns)
            break;
        const std::u16string nw = Text(par, ns, ne);
        if (IsNumberText(nw) || IsApostropheChar(nw[0]) || IsOptionalPlural(par, ns, ne))
            break;
        e = ne;
    }
    // Backwards.
    while (s > 0 && kJoiners.find(At(s - 1)) != std::u16string_view::npos) {
        // An elided word (l', qu') ends with its apostrophe and stays apart.
        if (elision && IsApostropheChar(At(s - 1)))
            break;
        const int32_t pe = s - 1;
        const int32_t ps = wordStart(pe);
        if (ps == pe)
            break;
        const std::u16string pw = Text(par, ps, pe);
        if (IsNumberText(pw) || IsApostropheChar(pw[0]) || IsOptionalPlural(par, ps, pe) ||
            (elision && IsApostropheChar(pw.back())))
            break;
        s = ps;
    }
}

TWordSpan TFinder::Tokenize(const TDocPos& pos, int32_t& baseStart, int32_t& baseEnd)
{
    Sc = M.HasSpellchecker(Language) ? M.GetSpellchecker(Language, true) : nullptr;
    TDocPiece raw;
    {
        TWordClassScope chars(u"-\u000C.");
        raw = GetWordAt(Doc, pos, WebWords);
    }
    const int32_t par = raw.Par;
    baseStart = baseEnd = raw.Offset;
    if (!Sc)
        return {par, raw.Offset, raw.Length};
    std::u16string text = Text(par, raw.Offset, raw.Offset + raw.Length);
    if (IsApostropheCharA(0xB4, Language))
        std::replace(text.begin(), text.end(), u'\u00B4', u'\'');
    if (text.find_first_not_of(u"-.\u000C") == std::u16string::npos)
        return {par, raw.Offset, 0};
    int32_t s = raw.Offset, e = raw.Offset + raw.Length;
    auto sub = [&](int32_t a, int32_t b) { return text.substr(size_t(a - raw.Offset), size_t(b - a)); };
    auto at = [&](int32_t i) { return text[size_t(i - raw.Offset)]; };
    const bool english = PrimaryLanguage(Language) == LANG_ENGLISH;
    // A word without a cut character is taken as it stands, known or not, so
    // it is not looked up (a long word typed key by key would be each time).
    bool whole = text.find_first_of(kCutChars) == std::u16string::npos || Known(text);
    if (!whole && english && text.size() >= 2) {
        const char16_t last = text.back();
        if ((last == u'"' || last == u'\'' || last == u'`' || last == u'\u2018' || last == u'\u2019') &&
            Sc->Chars().ToUpper(Sc->WideToAnsi(text.substr(0, text.size() - 1))) == "O")
            whole = true;
    }
    if (!whole) {
        auto dropLead = [&](bool periods) {
            bool any = false;
            while (s < e && (at(s) == u'-' || at(s) == 0x0C || at(s) == 15 || (periods && at(s) == u'.') || IsQuote(at(s)))) {
                ++s;
                any = true;
            }
            return any;
        };
        auto dropTrail = [&](bool periods) {
            bool any = false;
            while (e > s && (at(e - 1) == u'-' || at(e - 1) == 0x0C || at(e - 1) == 15 || (periods && at(e - 1) == u'.') ||
                             IsQuote(at(e - 1)))) {
                --e;
                any = true;
            }
            return any;
        };
        bool dropped = dropLead(true);
        dropped = dropTrail(false) || dropped;
        if (pos.Offset >= s && pos.Offset <= e && s < e) {
            const std::u16string rest = sub(s, e);
            if (dropped && Known(rest)) {
                // taken
            } else if (Known(rest + u".")) {
                e = std::min(e + 1, raw.Offset + raw.Length);
            } else {
                const auto count = [&](char16_t c) { return std::count(rest.begin(), rest.end(), c); };
                const bool elision = LangSplitsWordsAtApostrophe(Language);
                bool done = false;
                if (elision && count(u'\'') + count(u'\u2019') + count(u'`') > 0) {
                    if (count(u'-') > 0 && KeepCompoundWhole(rest)) {
                        done = true;
                    } else {
                        // Cut at the apostrophes: the elided article goes, the
                        // word ends before the next apostrophe.
                        for (int32_t k = s; k < e; ++k)
                            if (IsApostropheChar(at(k)) && k < pos.Offset)
                                s = k + 1;
                        for (int32_t k = s; k < e; ++k)
                            if (IsApostropheChar(at(k))) {
                                e = k;
                                break;
                            }
                        done = Known(sub(s, e)) || sub(s, e).find(u'-') == std::u16string::npos;
                    }
                }
                if (!done && s < e && sub(s, e).find_first_of(u"-\u000C") != std::u16string::npos) {
                    std::u16string r = sub(s, e);
                    int32_t re = e;
                    if (r.back() == u'.') {
                        while (re > s && (at(re - 1) == u'.' || at(re - 1) == u'-' || IsQuote(at(re - 1))))
                            --re;
                        r = sub(s, re);
                    }
                    if (KeepCompoundWhole(r)) {
                        e = re;
                    } else {
                        int32_t ns = s, ne = e;
                        for (int32_t k = s; k < e; ++k)
                            if ((at(k) == u'-' || at(k) == 0x0C) && k < pos.Offset)
                                ns = k + 1;
                        for (int32_t k = ns; k < e; ++k)
                            if (at(k) == u'-' || at(k) == 0x0C) {
                                ne = k;
                                break;
                            }
                        s = ns;
                        e = ne;
                    }
                }
                const std::u16string r2 = sub(s, e);
                const auto periods = std::count(r2.begin(), r2.end(), u'.');
                if (periods == 1 && !r2.empty() && r2.back() == u'.' && !Known(r2)) {
                    dropTrail(true);
                } else if (periods >= 2 && !Known(r2)) {
                    if (periods >= 3 && r2.find(u"...") != std::u16string::npos) {
                        int32_t ns = s, ne = e;
                        for (int32_t k = s; k < e; ++k)
                            if (at(k) == u'.' && k < pos.Offset)
                                ns = k + 1;
                        for (int32_t k = ns; k < e; ++k)
                            if (at(k) == u'.') {
                                ne = k;
                                break;
                            }
                        s = ns;
                        e = ne;
                        if (e - s == 1 && IsQuote(at(s)))
                            e = s;
                    } else {
                        const int32_t before = e;
                        dropTrail(true);
                        // An abbreviation chain (single letters each with a period) stays whole.
                        bool chain = true;
                        {
                            const std::u16string t = sub(s, before);
                            size_t i = 0;
                            while (i < t.size()) {
                                if (t[i] == u'.' || t[i] == u'-') {
                                    chain = false;
                                    break;
                                }
                                ++i;
                                if (i >= t.size() || (t[i] != u'.' && t[i] != u'-')) {
                                    chain = false;
                                    break;
                                }
                                while (i < t.size() && (t[i] == u'.' || t[i] == u'-'))
                                    ++i;
                            }
                            chain = chain && !t.empty() && t.back() == u'.';
                        }
                        if (!(Known(sub(s, e)) || !chain) || s == e)
                            e = before;
                    }
                }
                dropLead(true);
            }
        }
    }
    baseStart = s;
    baseEnd = e;
    if (e > s)
        ExtendOverJoiners(par, s, e);
    return {par, s, e - s};
}

}

bool TSpellcheckManager::IsKnownWord(TDoc& doc, std::string_view text, int32_t language)
{
    (void)doc;
    if (text.empty())
        return false;
    TSpellchecker* sc = GetSpellchecker(language, true);
    return sc && sc->CheckWord(std::string(text), nullptr, true, nullptr, language) == crCorrect;
}

std::u16string ProofingParText(TDoc& doc, int32_t par)
{
    TPar* p = doc.Par(par);
    if (!p)
        return {};
    const int32_t length = doc.GetParLength(par);
    const char16_t* raw = p->GetText();
    std::u16string out;
    out.reserve(size_t(std::max(length, 0)));
    for (int32_t at = 0; at < length; ++at) {
        const char16_t c = raw[at];
        // Only the control codes change in the plain text. It drops the
        // optional hyphen and writes a break as two characters; either would
        // move every later offset.
        if (c >= 32) {
            out += c;
            continue;
        }
        const std::u16string one = ConvertPieceText(std::u16string_view(raw + at, 1), 0, nullptr, nullptr);
        out += one.empty() ? c : one[0];
    }
    p->ReleaseText();
    return out;
}

std::u16string CheckedWordText(std::u16string_view text)
{
    std::u16string out(text);
    std::erase(out, char16_t(scOptHyphen));
    return out;
}

bool FindProofingWord(TSpellcheckManager& m, TDoc& doc, const TDocPos& pos, int32_t language, TWordSpan& span,
                      int32_t& baseStart, int32_t& baseEnd, const std::u16string* parText, bool webWords)
{
    std::u16string own;
    if (!parText) {
        own = ProofingParText(doc, pos.Par);
        parText = &own;
    }
    TFinder f{m, doc, language, *parText, webWords};
    span = f.Tokenize(pos, baseStart, baseEnd);
    return span.Length > 0;
}

namespace {

// Only a run without white space that holds '@', ':', '/', '\\' or a
// period before a letter or digit can be an address or a file name.
bool MayBeAddress(const std::u16string& text, int32_t at)
{
    auto white = [](char16_t c) { return c <= u' ' || c == 0xA0; };
    int32_t s = std::clamp(at, 0, int32_t(text.size()));
    int32_t e = s;
    while (s > 0 && !white(text[size_t(s - 1)]))
        --s;
    while (e < int32_t(text.size()) && !white(text[size_t(e)]))
        ++e;
    for (int32_t i = s; i < e; ++i) {
        const char16_t c = text[size_t(i)];
        if (c == u'@' || c == u':' || c == u'/' || c == u'\\')
            return true;
        if (c == u'.' && i + 1 < e && IsCharAlphaNumericW(text[size_t(i + 1)]))
            return true;
    }
    return false;
}

}

bool TSpellcheckManager::FindWordAt(TDoc& doc, const TDocPos& pos, TProofWord& word, int32_t& language,
                                    const std::u16string* text)
{
    word = TProofWord();
    TPar* par = doc.Par(pos.Par);
    if (!par)
        return false;
    std::u16string own;
    if (!text) {
        own = ProofingParText(doc, pos.Par);
        text = &own;
    }
    const std::u16string& parText = *text;
    if ((Options & soIgnoreAddresses) && MayBeAddress(parText, pos.Offset)) {
        TDocPiece a = GetWebAddressAt(doc, pos);
        if (a.Length == 0)
            a = GetFileNameAt(doc, pos);
        if (a.Length > 0) {
            word.Span = {a.Par, a.Offset, a.Length};
            word.Address = true;
            language = par->LanguageAt(a.Offset);
            return true;
        }
    }
    SetApostrophesSeparate(0);
    // The parts of a web address are checked as words of their own.
    language = Override ? Override->Language : par->LanguageAt(std::min(pos.Offset, std::max(doc.GetParLength(pos.Par) - 1, 0)));
    TWordSpan span{pos.Par, pos.Offset, 0};
    int32_t baseStart = 0, baseEnd = 0;
    FindProofingWord(*this, doc, pos, language, span, baseStart, baseEnd, &parText, false);
    if (!Override && span.Length > 0 && span.Offset != pos.Offset) {
        const int32_t first = par->LanguageAt(span.Offset);
        if (first != language) {
            language = first;
            FindProofingWord(*this, doc, pos, language, span, baseStart, baseEnd, &parText, false);
        }
    }
    if (pos.Offset < span.Offset || pos.Offset > span.Offset + span.Length)
        span.Length = 0;
    if (span.Length > 0) {
        const std::u16string text = parText.substr(size_t(span.Offset), size_t(span.Length));
        std::string upper;
        for (char16_t c : text)
            upper.push_back(c < 0x80 ? char(c >= u'a' && c <= u'z' ? c - 32 : c) : '?');
        if (RomanToInt(upper) != 0) {
            for (int type : {26, 27, 28, 33, 37, 65, 66, 69, 72})
                if (FindFieldOfTypeAt(doc, pos, type)) {
                    span.Length = 0;
                    break;
                }
        }
    }
    if (span.Length > 0) {
        TDocPos last;
        SetDocPos(span.Par, span.Offset + span.Length - 1, last);
        const int kind = doc.IsNoteParagraph(span.Par) ? mkNoteMark : mkNoteRef;
        TField* f = FindMarkerOfKindAt(doc, last, kind);
        bool anyField = false;
        if (!f) {
            f = FindEnclosingField(doc, last, nullptr, TFieldTypeSet());
            anyField = f != nullptr;
        }
        if (f) {
            TDocRange r;
            ReadFieldRange(doc, *f, r);
            // A field whose result holds the whole word leaves it alone; a note
            // reference or a field that starts inside the word ends it there.
            if (!(anyField && (r.Start.Par < span.Par || r.Start.Offset <= span.Offset))) {
                int32_t end = span.Offset + span.Length;
                if (r.Start.Par == span.Par && baseEnd > span.Offset)
                    end = std::min(end, std::max(baseEnd, r.Start.Offset));
                if (r.Start.Par == span.Par)
                    end = std::min(end, r.Start.Offset);
                span.Length = r.Start.Par == span.Par && r.Start.Offset <= span.Offset ? 0 : end - span.Offset;
            }
        }
    }
    SetApostrophesSeparate(2);
    word.Span = span;
    return span.Length > 0;
}
