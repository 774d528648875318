#include "proofing/AutoCorrectEngine.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/HyperlinkFormat.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "editing/CaseChange.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "platform/CharType.h"
#include "platform/Input.h"
#include "platform/KeyboardLocks.h"
#include "platform/LocaleInfo.h"
#include "proofing/AutoCorrect.h"
#include "proofing/AutoCorrectRules.h"
#include "proofing/Languages.h"
#include "proofing/Spellcheck.h"

bool CapsLockToggled() { return (GetKeyState(VK_CAPITAL) & 1) != 0; }

namespace {

bool IsAlnum(char16_t c)
{
    return IsCharAlphaNumericW(c) != 0;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

TDocPos At(int32_t par, int32_t offset)
{
    TDocPos p{};
    SetDocPos(par, offset, p);
    return p;
}

TDocRange RangeOf(int32_t par, int32_t start, int32_t end)
{
    return TDocRange{At(par, start), At(par, end)};
}

} // namespace

// ---- the context the rules share --------------------------------------------------------

TRuleContext::TRuleContext(TDoc& d, TDocPos& p, uint32_t r, uint32_t m, int32_t lang)
    : Doc(d), Pos(p), Rules(r), Mode(m), Language(lang & 0x3FF),
      Options(GetAutocorrectManager().GetLangOptions(lang))
{
}

std::u16string TRuleContext::ParText() const
{
    if (FTextKept)
        return FText;
    TPar* p = Doc.Par(Pos.Par);
    const char16_t* t = p->GetText();
    std::u16string s(t, size_t(std::max(p->Length, 0)));
    p->ReleaseText();
    if (Mode & amProbe) {
        FText = s;
        FTextKept = true;
    }
    return s;
}

TDocPiece TRuleContext::WordBeforeCaret(std::u16string& text) const
{
    const int slash = IsWordSeparator(u'/') ? 1 : 0;
    if (FWordKept == slash) {
        text = FWord;
        return FWordPiece;
    }
    const TDocPos start = PrevWordStart(Doc, Pos, kRulesWebWords);
    TDocPiece w = GetWordAt(Doc, start, kRulesWebWords);
    if (w.Par != Pos.Par || w.Length <= 0 || w.Offset > Pos.Offset) {
        text.clear();
        w = TDocPiece{Pos.Par, Pos.Offset, 0};
    } else {
        text = GetPieceText(&Doc, w, 0);
    }
    if (Mode & amProbe) {
        FWord = text;
        FWordPiece = w;
        FWordKept = slash;
    }
    return w;
}

bool TRuleContext::IsSymbolFontAt(int32_t offset) const
{
    TCharFormat f;
    GetCharFormatAtPos(Doc, At(Pos.Par, offset), f);
    return IsSymbolFontHandle(f[cpFont]);
}

bool TRuleContext::IsInField(int32_t offset, int fieldType) const
{
    return FindFieldOfTypeAt(Doc, At(Pos.Par, offset), fieldType) != nullptr;
}

bool TRuleContext::SpellcheckerAccepts(std::u16string_view word) const
{
    TSpellcheckManager* m = SpellcheckManagerIfAny();
    if (!m)
        m = &GetSpellcheckManager();
    TSpellchecker* s = m->GetSpellchecker(Language | 0x400, true);
    if (!s)
        return false;
    const auto saved = m->Options;
    m->Options &= ~(soIgnoreCapitalized | soIgnoreAllCaps | soIgnoreNumbers | soIgnoreMixedCase);
    const uint8_t r = s->CheckWord(TLangChars::Of(s->Language).FromWide(word), nullptr, false, nullptr, s->Language);
    m->Options = saved;
    return r == 0;
}

void TRuleContext::BeginChange(int32_t a, int32_t b)
{
    UpdateCurrentFormat(Doc, At(Pos.Par, a), true);
    if (Mode & amPass) {
        if (TOperation* op = OpenOperation(&Doc)) {
            op->CaretBefore = At(Pos.Par, b);
            (void)a;
        }
    }
}

void TRuleContext::EndChange(int32_t a, int32_t b)
{
    if (Mode & amPass)
        SetPostActionSelection(Doc, At(Pos.Par, a), At(Pos.Par, b));
}

bool TRuleContext::CharFormatHolds(int32_t start, int32_t end, const TCharFormat& format) const
{
    const TDocRange r = RangeOf(Pos.Par, start, end);
    TCharFormat common;
    GetCommonCharFormat(Doc, nullptr, r, common);
    for (int i = 0; i < CharPropCount; ++i)
        if (format[i] != PropUndefined && common[i] != format[i])
            return false;
    return true;
}

bool TRuleContext::ApplyCharFormatIfNeeded(int32_t start, int32_t end, const TCharFormat& format)
{
    if (CharFormatHolds(start, end, format))
        return false;
    const TDocRange r = RangeOf(Pos.Par, start, end);
    FormatCharacters(Doc, nullptr, &r, 0, format);
    return true;
}

void TRuleContext::ReplaceText(int32_t start, int32_t end, std::u16string_view text)
{
    ReplaceRangeWithText(Doc, At(Pos.Par, start), At(Pos.Par, end), 0, TPlainText(text));
}

void TRuleContext::ReplaceChange(int32_t start, int32_t end, std::u16string_view text)
{
    BeginChange(start, end);
    ReplaceText(start, end, text);
    EndChange(start, start + int32_t(text.size()));
}

// ---- the word rules --------------------------------------------------------------------------

bool FindReplacementBefore(TAutocorrectLangOptions& o, std::u16string_view source)
{
    TAutocorrectAt_Report& rep = GetAutocorrectManager().Report;
    rep.ReplaceIndex = -1;
    rep.SuperscriptStart = rep.SuperscriptEnd = -1;
    std::u16string text(source);
    if (text.empty())
        return false;
    for (char16_t& c : text) {
        if (c == 11)
            c = u'\u00A0';
        if (c == u'`' || c == u'\u2018' || c == u'\u2019')
            c = u'\'';
    }
    const size_t n = text.size();
    const bool separatorTyped = !IsAlnum(text[n - 1]);
    size_t start = n;
    while (start > 0) {
        // Grow the candidate by one character, or by a run of letters and digits.
        size_t s = start - 1;
        if (IsAlnum(text[s]))
            while (s > 0 && IsAlnum(text[s - 1]) && !(IsDigit(text[s - 1]) && !IsDigit(text[s])))
                --s;
        start = s;
        for (int attempt = 0; attempt < (separatorTyped ? 2 : 1); ++attempt) {
            const size_t removed = size_t(attempt);
            if (n - removed <= start)
                continue;
            const std::u16string cand = text.substr(start, n - removed - start);
            if (IsException(o, cand))
                return false;
            const int i = o.FindReplacement(cand);
            if (i < 0)
                continue;
            TReplaceText_Pair pair;
            o.GetReplacement(i, pair);
            const bool counts = (cand == pair.From || !HasCapitals(pair.From) || AllCapitals(cand)) &&
                                (removed == 0 || IsAlnum(cand.back()));
            if (!counts)
                continue;
            std::u16string repl = pair.To;
            const size_t caret = repl.find(u"^^");
            if (caret != std::u16string::npos)
                repl.erase(caret, 2);
            rep.ReplaceIndex = i;
            rep.ReplaceFrom = pair.From;
            rep.ReplaceTo = pair.To;
            rep.Matched = cand;
            rep.MatchEnd = int32_t(n - removed);
            rep.MatchStart = rep.MatchEnd - int32_t(cand.size());
            if (!repl.empty()) {
                if (AllCapitals(cand) && HasCapitals(LanguageUpperCase(SortLanguage, cand)) &&
                    !AllCapitals(pair.From))
                    repl = LanguageUpperCase(SortLanguage, repl);
                else if (ChangesWhenLowered(cand[0]))
                    repl = LanguageUpperCase(SortLanguage, repl.substr(0, 1)) + repl.substr(1);
            }
            if (caret != std::u16string::npos && pair.To.size() >= caret + 1 + 2) {
                const size_t k = caret + 1;
                rep.SuperscriptStart = rep.MatchStart + int32_t(k) - 1;
                rep.SuperscriptEnd = rep.MatchStart + int32_t(repl.size());
                if (!repl.empty() && (repl.back() == u' ' || repl.back() == u'\u00A0'))
                    --rep.SuperscriptEnd;
            }
            if (o.Flags2 & ac2SmartQuotes)
                std::replace(repl.begin(), repl.end(), u'\'', u'\u2019');
            rep.ReplaceText = repl;
            if (rep.SuperscriptStart < 0 && (repl == cand || pair.From == pair.To)) {
                rep.ReplaceIndex = -1;
                return false;
            }
            return true;
        }
    }
    return false;
}

namespace {

void RuleReplace(TRuleContext& c)
{
    const std::u16string par = c.ParText();
    const int32_t off = std::min(c.Pos.Offset, int32_t(par.size()));
    const int32_t from = std::max(0, off - (c.Options.MaxReplaceLength + 2));
    if (!FindReplacementBefore(c.Options, std::u16string_view(par).substr(size_t(from), size_t(off - from))))
        return;
    TAutocorrectAt_Report& rep = GetAutocorrectManager().Report;
    for (const auto& [key, value] : c.Options.PassDecisions)
        if (key == rep.ReplaceFrom && value != 1)
            return;
    const int32_t ms = from + rep.MatchStart, me = from + rep.MatchEnd;
    if (c.IsSymbolFontAt(ms))
        return;
    rep.MatchStart = ms;
    rep.MatchEnd = me;
    if (rep.SuperscriptStart >= 0) {
        rep.SuperscriptStart += from;
        rep.SuperscriptEnd += from;
    }
    if (!c.Commit())
        return;
    c.BeginChange(ms, me);
    std::u16string repl = rep.ReplaceText;
    if (c.Options.Language == LangFrench && (c.Options.Flags2 & ac2NonBreakingSpaces))
        for (size_t i = repl.size(); i-- > 0;)
            if (repl[i] == u'\u00A0') {
                if (i > 0 && repl[i - 1] == u'\u00AB')
                    repl[i] = GetSmartSpaceChar(c.Options, u'\u00AB');
                else if (i + 1 < repl.size())
                    repl[i] = GetSmartSpaceChar(c.Options, repl[i + 1]);
            }
    std::u16string current = par.substr(size_t(ms), size_t(me - ms));
    std::replace(current.begin(), current.end(), char16_t(11), u'\u00A0');
    if (current != repl)
        c.ReplaceText(ms, me, repl);
    if (rep.SuperscriptStart >= 0 && rep.SuperscriptEnd > rep.SuperscriptStart) {
        TCharFormat f;
        SetCharFormatUndefined(f);
        f[cpVertScript] = 1;
        c.ApplyCharFormatIfNeeded(rep.SuperscriptStart, rep.SuperscriptEnd, f);
    }
    c.EndChange(ms, ms + int32_t(repl.size()));
    c.Pos.Offset += int32_t(repl.size()) - (me - ms);
}

// Reports the word and, unless probing, sets the case of from..to in its
// paragraph as one change that starts at the word; true when it changed.
bool ChangeWordCase(TRuleContext& c, const std::u16string& word, const TDocPiece& w, int32_t from, int32_t to,
                    uint8_t mode)
{
    GetAutocorrectManager().Report.PromptWord = word;
    if (!c.Commit())
        return false;
    c.BeginChange(w.Offset, to);
    const TDocRange r = RangeOf(w.Par, from, to);
    ChangeCase(c.Doc, &r, 0, mode);
    c.EndChange(w.Offset, to);
    return true;
}

void RuleTwoCaps(TRuleContext& c)
{
    std::u16string word;
    const TDocPiece w = c.WordBeforeCaret(word);
    std::u16string norm = word;
    NormalizeWord(norm, c.Language | 0x400, false);
    if (norm.size() <= 2 || !ChangesWhenLowered(norm[0]) || !ChangesWhenLowered(norm[1]))
        return;
    for (size_t i = 2; i < norm.size(); ++i)
        if (!ChangesWhenRaised(norm[i]))
            return;
    int32_t es = 0, el = 0;
    if (FindOrdinalSuffix(c.Options, word, es, el) || IsException(c.Options, word) || c.SpellcheckerAccepts(word))
        return;
    if (c.IsSymbolFontAt(w.Offset) || c.IsInField(w.Offset, 255))
        return;
    ChangeWordCase(c, word, w, w.Offset + 1, w.Offset + 2, ccLower);
}

void RuleCapsLock(TRuleContext& c)
{
    if ((c.Mode & amTyping) && !AutocorrectServices.CapsLockOn())
        return;
    std::u16string word;
    const TDocPiece w = c.WordBeforeCaret(word);
    std::u16string bare = word;
    std::erase(bare, u'\'');
    if (bare.size() < 2 || !ChangesWhenRaised(bare[0]))
        return;
    for (size_t i = 1; i < bare.size(); ++i)
        if (!ChangesWhenLowered(bare[i]))
            return;
    if (IsException(c.Options, word) || c.SpellcheckerAccepts(word))
        return;
    if (c.IsSymbolFontAt(w.Offset) || c.IsInField(w.Offset, 255))
        return;
    if (ChangeWordCase(c, word, w, w.Offset, w.Offset + w.Length, ccInvert) && (c.Mode & amTyping))
        AutocorrectServices.SwitchCapsLockOff();
}

void RuleSentenceCaps(TRuleContext& c)
{
    std::u16string word;
    const TDocPiece w = c.WordBeforeCaret(word);
    if (word.empty() || c.IsInField(w.Offset, 255) || HasCapitals(word) || !(IsCharAlphaNumericW(word[0]) && !IsDigit(word[0])))
        return;
    if (IsListNumberWord(c.Doc, w) || IsException(c.Options, word))
        return;
    if (GetWebAddressAt(c.Doc, At(w.Par, w.Offset)).Length > 0)
        return;
    if (!IsSentenceStart(c.Doc, At(w.Par, w.Offset), kRulesWebWords) || c.IsSymbolFontAt(w.Offset))
        return;
    ChangeWordCase(c, word, w, w.Offset, w.Offset + 1, ccUpper);
}

void RuleOrdinals(TRuleContext& c)
{
    std::u16string word;
    const TDocPiece w = c.WordBeforeCaret(word);
    int32_t es = 0, el = 0;
    if (word.empty() || !FindOrdinalSuffix(c.Options, word, es, el) || c.IsSymbolFontAt(w.Offset))
        return;
    GetAutocorrectManager().Report.PromptWord = word;
    TCharFormat f;
    SetCharFormatUndefined(f);
    f[cpVertScript] = 1;
    if (c.CharFormatHolds(w.Offset + es, w.Offset + es + el, f) || !c.Commit())
        return;
    c.ApplyCharFormatIfNeeded(w.Offset + es, w.Offset + es + el, f);
    c.BeginChange(w.Offset + es, w.Offset + es + el);
    c.EndChange(w.Offset + es, w.Offset + es + el);
}

void RuleFractions(TRuleContext& c)
{
    const bool slashSeparates = IsWordSeparator(u'/');
    SetWordSeparator(u'/', WordClassWord);
    std::u16string word;
    const TDocPiece w = c.WordBeforeCaret(word);
    SetWordSeparator(u'/', slashSeparates ? WordClassSeparator : WordClassWord);
    if (word.size() != 3 || w.Offset + w.Length < c.Pos.Offset - 1)
        return;
    auto oneToNine = [](char16_t ch) { return ch >= u'1' && ch <= u'9'; };
    if (!oneToNine(word[0]) || word[1] != u'/' || !oneToNine(word[2]) || IsException(c.Options, word))
        return;
    GetAutocorrectManager().Report.PromptWord = word;
    TCharFormat sup, slash, sub;
    SetCharFormatUndefined(sup);
    SetCharFormatUndefined(slash);
    SetCharFormatUndefined(sub);
    sup[cpVertScript] = 1;
    slash[cpItalic] = 1;
    slash[cpVertScript] = 0;
    sub[cpVertScript] = 2;
    if ((c.CharFormatHolds(w.Offset, w.Offset + 1, sup) && c.CharFormatHolds(w.Offset + 1, w.Offset + 2, slash) &&
         c.CharFormatHolds(w.Offset + 2, w.Offset + 3, sub)) ||
        !c.Commit())
        return;
    bool changed = c.ApplyCharFormatIfNeeded(w.Offset, w.Offset + 1, sup);
    changed = c.ApplyCharFormatIfNeeded(w.Offset + 1, w.Offset + 2, slash) || changed;
    changed = c.ApplyCharFormatIfNeeded(w.Offset + 2, w.Offset + 3, sub) || changed;
    if (changed) {
        c.BeginChange(w.Offset, w.Offset + 3);
        c.EndChange(w.Offset, w.Offset + 3);
    }
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix)
{
    return s.size() >= prefix.size() &&
           LanguageLowerCase(SortLanguage, s.substr(0, prefix.size())) == prefix;
}

bool LooksLikeWebAddress(std::u16string_view s)
{
    for (const char16_t* p : {u"ftp:", u"http:", u"https:", u"mailto:", u"file:", u"www"})
        if (StartsWithNoCase(s, p))
            return true;
    return false;
}

void RuleHyperlinks(TRuleContext& c)
{
    std::u16string word;
    const TDocPiece w = c.WordBeforeCaret(word);
    if (w.Length <= 0)
        return;
    const TDocPiece a = GetWebAddressAt(c.Doc, At(w.Par, w.Offset));
    if (a.Length <= 0 || a.Par != c.Pos.Par)
        return;
    const std::u16string address = GetPieceText(&c.Doc, a, 0);
    if (IsException(c.Options, address) || c.IsSymbolFontAt(a.Offset) || c.IsInField(a.Offset, ftToc))
        return;
    GetAutocorrectManager().Report.PromptWord = address;
    if (!c.Commit())
        return;
    TDoc& doc = c.Doc;
    const TDocPos savedCaret = CaretOf(doc);
    doc.PushFlagOn(dfNoSelectionRepaint);
    SelectionRanges(doc).SetSingleRange(a.Par, a.Offset, a.Par, a.Offset + a.Length);
    CaretOf(doc) = At(a.Par, a.Offset + a.Length);
    if (TField* link = FindFieldOfTypeAt(doc, At(a.Par, a.Offset), ftHyperlink)) {
        (void)link;
        TCharFormat look = HyperlinkCharFormat();
        UndefineEqualCharProps(look, doc.CurCharFormat);
        const TDocRange r = RangeOf(a.Par, a.Offset, a.Offset + a.Length);
        SelectionRanges(doc).SetSingleRange(a.Par, a.Offset, a.Par, a.Offset);
        doc.PushFlagOff(dfTypingFormatFollows);
        FormatCharacters(doc, nullptr, &r, 0, look);
        doc.PopFlag();
        CaretOf(doc) = savedCaret;
    } else {
        std::u16string target = address;
        if (StartsWithNoCase(address, u"www."))
            target = u"http://" + address;
        else if (!LooksLikeWebAddress(address) && address.find(u'@') == std::u16string::npos) {
            bool dotted = false;
            for (const char16_t* p : {u"ftp.", u"http.", u"https.", u"mailto.", u"file."})
                dotted = dotted || StartsWithNoCase(address, p);
            if (!dotted)
                target = u"http://" + address;
        }
        InsertHyperlinkBody(doc, BuildHyperlinkInstruction(target, u"", u""), nullptr);
        SelectionRanges(doc).SetSingleRange(CaretOf(doc).Par, CaretOf(doc).Offset, CaretOf(doc).Par,
                                            CaretOf(doc).Offset);
    }
    doc.PopFlag();
    c.BeginChange(a.Offset, a.Offset + a.Length);
    c.EndChange(a.Offset, a.Offset);
}

void RuleSpecific(TRuleContext& c, int rule)
{
    TAutocorrectLangOptions& o = c.Options;
    const int set = o.SpecificRuleSet;
    const int count = set == 0 ? 3 : set == 1 ? 2 : 0;
    if (set < 0 || rule >= arSpecific0 + count || !(o.Flags & (1u << (rule - arSpecific0))))
        return;
    std::u16string word;
    const TDocPiece w = c.WordBeforeCaret(word);
    if (set == 1 && rule == arSpecific0) {
        std::u16string number, ending;
        bool roman = false;
        if (word.empty() || IsException(o, word) || !ParseOrdinalWord(word, false, number, roman, ending) ||
            ending.size() != 1 || (ending[0] != u'a' && ending[0] != u'o') || number.size() > 9)
            return;
        const int32_t at = w.Offset + w.Length - 1;
        GetAutocorrectManager().Report.PromptWord = word;
        if (!c.Commit())
            return;
        c.ReplaceChange(at, at + 1, ending[0] == u'a' ? u"\u00AA" : u"\u00BA");
    } else if (set == 0 && rule == arSpecific0) {
        if (word.empty() || IsException(o, word))
            return;
        TDocPiece addr = GetWebAddressAt(c.Doc, At(w.Par, w.Offset));
        if (addr.Length <= 0)
            addr = GetFileNameAt(c.Doc, At(w.Par, w.Offset));
        if (addr.Length > 0)
            return;
        const std::u16string joined = JoinLigatures(o, word);
        if (joined == word)
            return;
        GetAutocorrectManager().Report.PromptWord = word;
        if (!c.Commit())
            return;
        c.ReplaceChange(w.Offset, w.Offset + w.Length, joined);
        c.Pos.Offset += int32_t(joined.size()) - w.Length;
    } else if (set == 1 && rule == arSpecific1) {
        const std::u16string par = c.ParText();
        const int32_t at = c.Pos.Offset - 1;
        if (at < 0 || at >= int32_t(par.size()) || (par[size_t(at)] != u'!' && par[size_t(at)] != u'?'))
            return;
        if (at > 0 && !SpaceChars->Contains(par[size_t(at - 1)]) &&
            !(par[size_t(at - 1)] >= 2 && par[size_t(at - 1)] <= 9))
            return;
        if (!c.Commit())
            return;
        c.ReplaceChange(at, at + 1, par[size_t(at)] == u'!' ? u"\u00A1" : u"\u00BF");
    } else if (set == 0 && rule == arSpecific1) {
        if (word.size() <= 4 || word.size() > 10 || IsException(o, word) ||
            !std::all_of(word.begin(), word.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; }))
            return;
        if (std::stoll(std::string(word.begin(), word.end())) > 0x7FFFFFFF)
            return;
        std::u16string spaced;
        for (size_t i = 0; i < word.size(); ++i) {
            if (i > 0 && (word.size() - i) % 3 == 0)
                spaced += u'\u00A0';
            spaced += word[i];
        }
        GetAutocorrectManager().Report.PromptWord = word;
        if (!c.Commit())
            return;
        c.ReplaceChange(w.Offset, w.Offset + w.Length, spaced);
        c.Pos.Offset += int32_t(spaced.size()) - w.Length;
    }
}

void RunRule(TRuleContext& c, int rule)
{
    switch (rule) {
    case arReplace: RuleReplace(c); break;
    case arTwoCaps: RuleTwoCaps(c); break;
    case arCapsLock: RuleCapsLock(c); break;
    case arSentenceCaps: RuleSentenceCaps(c); break;
    case arQuotes: RuleQuotes(c); break;
    case arRemoveSpaces: RuleRemoveSpaces(c); break;
    case arAddSpaces: RuleAddSpaces(c); break;
    case arNonBreakingSpace: RuleNonBreakingSpace(c); break;
    case arOrdinals: RuleOrdinals(c); break;
    case arFractions: RuleFractions(c); break;
    case arHyperlinks: RuleHyperlinks(c); break;
    case arSpecific0: case arSpecific1: case arSpecific2: RuleSpecific(c, rule); break;
    case arLists: RuleLists(c); break;
    case arTables: RuleTables(c); break;
    case arHorizontalLine: RuleHorizontalLine(c); break;
    default: break;
    }
}

// Which rules a global or language switch leaves on.
bool RuleSwitchedOn(const TAutocorrectLangOptions& o, int rule)
{
    TOptionsHolder* h = GetOptionsHolder();
    const uint32_t f = uint32_t(h ? h->AutocorrectFlags : DefaultAutocorrectFlags);
    switch (rule) {
    case arReplace: return f & acReplaceText;
    case arTwoCaps: return f & acTwoInitialCaps;
    case arCapsLock: return f & acCapsLock;
    case arSentenceCaps: return f & acSentenceCaps;
    case arQuotes: return o.Flags2 & ac2SmartQuotes;
    case arRemoveSpaces: case arAddSpaces: return f & acSmartSpaces;
    case arNonBreakingSpace: return (f & acSmartSpaces) && (o.Flags2 & ac2NonBreakingSpaces);
    case arOrdinals: return f & acOrdinals;
    case arFractions: return f & acFractions;
    case arHyperlinks: return f & acHyperlinks;
    case arLists: return f & acAutoLists;
    case arTables: return f & acTables;
    case arHorizontalLine: return f & acHorizontalLines;
    default: return true; // the language's own bits decide
    }
}

} // namespace

namespace {

// The rules in order; a probe answers which of them would change the text.
uint32_t RunRules(TDoc& doc, TDocPos& pos, uint32_t rules, uint32_t mode, int32_t language)
{
    TRuleContext c(doc, pos, rules, mode, language);
    GetAutocorrectManager().Report.PromptWord.clear();
    GetAutocorrectManager().Report.TableMade = 0;
    uint32_t changing = 0;
    for (int i = 0; i < AutocorrectRuleCount; ++i)
        if ((rules & (1u << i)) && RuleSwitchedOn(c.Options, i) &&
            pos.Par < doc.ParCount()) {
            c.WouldChange = false;
            RunRule(c, i);
            if (c.WouldChange)
                changing |= 1u << i;
        }
    return changing;
}

// The language operation 26 corrects in: that of the text at the position.
int32_t RuleLanguageAt(TDoc& doc, const TDocPos& p)
{
    TCharFormat f;
    GetCharFormatAtPos(doc, p, f);
    return f[cpLanguage] == PropUndefined ? LangEnglishUS : f[cpLanguage];
}

} // namespace

void AutoCorrectOnTyping(TDoc& doc, TDocPos& pos, uint32_t rules, uint32_t mode, int32_t language)
{
    RunRules(doc, pos, rules, mode, language);
}

uint32_t AutoCorrectRulesThatMayApply(TDoc& doc, const TDocPos& position, uint32_t rules)
{
    TDocPos p = position;
    if (p.Par < 0 || p.Par >= doc.ParCount())
        return 0;
    return RunRules(doc, p, rules, amPass | amProbe, RuleLanguageAt(doc, p));
}

namespace {

void OperationAutoCorrectAt(TDoc* doc, TOperationCall& call)
{
    const auto& a = call.Args<TOpAutoCorrectAt>();
    const char16_t ch = a.Character;
    TDocPos p = a.Position;
    if (p.Par < 0 || p.Par >= doc->ParCount())
        return;
    const TDocPos caretBefore = CaretOf(*doc);
    uint32_t rules = (1u << arReplace) | (1u << arTwoCaps) | (1u << arCapsLock) | (1u << arQuotes) |
                     (1u << arOrdinals) | (1u << arFractions) | (1u << arHyperlinks) | (1u << arLists) |
                     (1u << arSpecific0) | (1u << arSpecific1) | (1u << arSpecific2) | (1u << arTables) |
                     (1u << arHorizontalLine);
    if (!(ch == 9 || ch == 11 || ch == 12 || ch == 13 || ch == 15 || ch == u' ' || ch == u'\u00A0' ||
          IsAutocorrectDash(ch)))
        rules &= ~(1u << arHyperlinks);
    if (ch != 13)
        rules &= ~((1u << arLists) | (1u << arTables) | (1u << arHorizontalLine));
    // An address being typed gets no sentence capital.
    bool addressLike = false;
    {
        TPar* par = doc->Par(p.Par);
        const char16_t* t = par->GetText();
        int32_t s = std::min(p.Offset, par->Length);
        const int32_t e = s;
        while (s > 0 && !SpaceChars->Contains(t[s - 1]) && !(t[s - 1] >= 2 && t[s - 1] <= 9))
            --s;
        const std::u16string before(t + s, size_t(e - s));
        par->ReleaseText();
        addressLike = !before.empty() && LooksLikeWebAddress(before);
    }
    const TCharFormat typing = doc->CurCharFormat;
    const int32_t language = typing[cpLanguage] == PropUndefined ? LangEnglishUS : typing[cpLanguage];
    TDocPos wordAt = p;
    {
        TDocPos back = p;
        TPar* par = doc->Par(p.Par);
        const char16_t* t = par->GetText();
        while (back.Offset > 0 && IsWordSeparator(t[back.Offset - 1]))
            --back.Offset;
        par->ReleaseText();
        const TDocPiece w = GetWordAt(*doc, back);
        wordAt = w.Length > 0 ? At(w.Par, w.Offset) : back;
    }
    const int32_t lengthBefore = doc->GetParLength(p.Par);
    AutoCorrectOnTyping(*doc, p, rules, amTyping, language);
    if (p.Par < doc->ParCount() && doc->GetParLength(p.Par) != lengthBefore)
        StopTypingAnimation(*doc, nullptr);
    if (wordAt.Par < doc->ParCount()) {
        const TDocPiece w = GetWordAt(*doc, wordAt);
        if (w.Length > 0 && !addressLike && ch != u'@') {
            TDocPos q = At(w.Par, w.Offset + w.Length + 1);
            AutoCorrectOnTyping(*doc, q, 1u << arSentenceCaps, amTyping, language);
        }
    }
    TOperation* op = OpenOperation(doc);
    if (op && op->Count() > 0) {
        doc->CurCharFormat = typing;
        doc->SetFlag(dfTypingFormatFollows, true);
        doc->SetFlag(dfKeepTypingFormat, true);
    }
    if (GetAutocorrectManager().Report.TableMade)
        SetPostActionCaret(*doc, At(p.Par, 0));
    else if (p.Par == caretBefore.Par)
        // The caret keeps its place after the trigger (a command's break or
        // character went in at the position, the caret stands after it).
        SetPostActionCaret(*doc, At(p.Par, caretBefore.Offset + p.Offset - a.Position.Offset));
    else
        SetPostActionCaret(*doc, caretBefore);
}

void OperationAutoCorrectRule(TDoc* doc, TOperationCall& call)
{
    const auto& a = call.Args<TOpAutoCorrectRange>();
    TDocPos p = a.Position;
    if (p.Par < 0 || p.Par >= doc->ParCount())
        return;
    AutoCorrectOnTyping(*doc, p, 1u << a.Rule, amPass, RuleLanguageAt(*doc, p));
    SetPostActionCaret(*doc, p);
}

} // namespace

bool AutoCorrectAfterTyping(TDoc& doc, char16_t typed, const TDocPos& at)
{
    TOptionsHolder* h = GetOptionsHolder();
    const uint32_t flags = uint32_t(h ? h->AutocorrectFlags : DefaultAutocorrectFlags);
    if (!(flags & acAsYouType) || !(IsWordSeparator(typed) || typed == u'\'' || typed == 13))
        return false;
    const uint32_t before = GetLastOperationId(&doc);
    PerformOperation(&doc, TOpAutoCorrectAt{.Character = typed, .Position = at});
    return GetLastOperationId(&doc) != before;
}

void RegisterAutocorrectOperations()
{
    RegisterOperation(opAutoCorrectAt, {OperationAutoCorrectAt, nullptr, nullptr});
    RegisterOperation(opAutoCorrectRange, {OperationAutoCorrectRule, nullptr, nullptr});
}
