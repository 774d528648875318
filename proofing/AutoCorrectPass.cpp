// The AutoCorrect pass over the selected paragraphs (command 850): every
// position is visited as if the text were being typed, each rule that changes
// something is offered in the prompt, and the accepted corrections form one
// undo unit.
#include "proofing/AutoCorrectPass.h"

#include <algorithm>
#include <cstdio>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "document/DocEvents.h"
#include "editing/Editing.h"
#include "foundation/BaseForms.h"
#include "foundation/CharClasses.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Format.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "layout/Caret.h"
#include "proofing/AutoCorrect.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/SpellWalk.h"
#include "proofing/Spellcheck.h"
#include "resources/CommandIds.h"

namespace {

// The pass's locals.
struct TPass {
    TDoc& Doc;
    int Changes = 0;
    int32_t Done = 0; // paragraphs reached, for the progress
    bool Stopped = false;
    bool Automatic = false;
    // Per rule: 0 ask, 1 accept all, 2 reject all.
    uint8_t RuleStates[AutocorrectRuleCount] = {};
};

TDocPos At(int32_t par, int32_t offset)
{
    TDocPos p{};
    SetDocPos(par, offset, p);
    return p;
}

const char* const kRuleNames[AutocorrectRuleCount] = {
    "Replace\r\"%s\" with\r\"%s\"",
    "Correct two initial capitals",
    "Correct accidental use of Caps Lock key",
    "Capitalize first letter of sentence",
    "Replace \"straight\" quote\rwith %s quote",
    "Remove spare spaces or tabs",
    "Add missing spaces",
    "Replace ordinary space\rwith nonbreaking space",
    "Format ordinals with superscript",
    "Format fraction with super/subscript (\xC2\xBD)",
    "Format hyperlink",
    "Replace manual bulleting or numbering with automatic",
    "", "", "",
    "",
    "Replace hyphens with horizontal line",
};

const char* const kSpecificTexts[2][3] = {
    {"Replace \"ae\" with \"\xC3\xA6\", \"oe\" with \"\xC5\x93\"", "Separate thousands with spaces",
     "Accept unaccented UPPERCASE characters (EDITION)"},
    {"Replace \"a\" and \"o\" in ordinals with \"\xC2\xAA\" and \"\xC2\xBA\" (\"1o\" >> \"1\xC2\xBA\")",
     "Replace ! and ? at the beginning of sentences with \xC2\xA1 and \xC2\xBF", ""},
};

const char* const kQuoteStyleNames[4] = {"\xE2\x80\x9C" "curly" "\xE2\x80\x9D", "\xC2\xAB" "French" "\xC2\xBB",
                                         "\xE2\x80\x9E" "German" "\xE2\x80\x9C",
                                         "\xC2\xBB" "German guillemets" "\xC2\xAB"};

int32_t ParLength(TDoc& doc, int32_t par)
{
    return doc.GetParLength(par);
}

bool PassDecision(TAutocorrectLangOptions& o, const std::u16string& from, int32_t& value)
{
    for (const auto& [key, v] : o.PassDecisions)
        if (key == from) {
            value = v;
            return true;
        }
    return false;
}

void SetPassDecision(TAutocorrectLangOptions& o, const std::u16string& from, int32_t value)
{
    for (auto& [key, v] : o.PassDecisions)
        if (key == from) {
            v = value;
            return;
        }
    o.PassDecisions.emplace_back(from, value);
}

TAutocorrectLangOptions& LanguageOfDoc(TDoc& doc)
{
    const int32_t l = doc.CurCharFormat[cpLanguage];
    return GetAutocorrectManager().GetLangOptions(l == PropUndefined ? LangEnglishUS : l);
}

// The rules read the paragraph they correct many times over between two
// changes: its text is decoded once for each state, in the text cache the
// line builder uses too (no holder is left behind).
class TParTextHold {
public:
    explicit TParTextHold(TDoc& doc)
        : FCache(doc.ParTexts.Text), FSavedBuffer(FCache.Buffer), FSavedFilling(FCache.Filling)
    {
    }
    ~TParTextHold()
    {
        FCache.Buffer = FSavedBuffer;
        FCache.Filling = FSavedFilling;
        FCache.Holder = nullptr;
    }
    TParTextHold(const TParTextHold&) = delete;
    TParTextHold& operator=(const TParTextHold&) = delete;
    void Hold(TPar* par)
    {
        // Unchanged since the last decoding (every change drops the hold first).
        if (FCache.Holder == par && FCache.Buffer == &FBuffer && !FCache.Filling)
            return;
        FCache.Holder = nullptr;
        FCache.Buffer = &FBuffer;
        FCache.Filling = true;
        par->GetText();
        FCache.Filling = false;
        FCache.Holder = par;
    }
    void Drop() { FCache.Holder = nullptr; }

private:
    TParTextCache& FCache;
    TMemory* FSavedBuffer;
    bool FSavedFilling;
    TMemory FBuffer;
};

// The end of the address, file name or word at a position (apostrophes
// separate words during the pass); the position itself when none is there.
int32_t ItemEndAt(TDoc& doc, const TDocPos& at)
{
    TDocPiece w = GetWebAddressAt(doc, at);
    if (w.Length <= 0)
        w = GetFileNameAt(doc, at);
    if (w.Length <= 0)
        w = GetWordAt(doc, at);
    return w.Length > 0 && w.Par == at.Par ? w.Offset + w.Length : at.Offset;
}

bool ProcessParagraphForPass(TPass& pass, int32_t i)
{
    DocServices.Progress(pass.Done++);
    TDoc& doc = pass.Doc;
    TParTextHold hold(doc);
    for (int sweep = 0; sweep < 2 && !pass.Stopped; ++sweep) {
        hold.Hold(doc.Par(i));
        int32_t len = ParLength(doc, i);
        if (len <= 1)
            return true;
        int32_t o = std::min(ItemEndAt(doc, At(i, 0)) + 1, len - 1);
        while (o < len && !pass.Stopped) {
            std::vector<int> rules;
            if (sweep == 1) {
                rules = {arQuotes, arRemoveSpaces, arAddSpaces, arNonBreakingSpace, arLists, arHorizontalLine};
            } else if (o < 2) {
                rules = {arReplace};
            } else {
                TPar* par = doc.Par(i);
                const char16_t before2 = par->GetText()[o - 2];
                par->ReleaseText();
                if (IsWordSeparator(before2)) {
                    rules = {arReplace};
                    if (o == len - 1)
                        rules.push_back(arFractions);
                    if (GetWebAddressAt(doc, At(i, o - 2)).Length > 0)
                        rules.push_back(arHyperlinks);
                } else {
                    rules = {arReplace, arTwoCaps, arCapsLock, arSentenceCaps, arOrdinals, arFractions,
                             arHyperlinks, arSpecific0, arSpecific1, arSpecific2};
                }
            }
            // Rules with nothing to do open no step; after each step the
            // rules still to come are asked again. Rules rejected for the
            // whole pass are not asked.
            uint32_t left = 0;
            for (int r : rules)
                if (pass.RuleStates[r] != 2)
                    left |= 1u << r;
            auto ask = [&] {
                hold.Hold(doc.Par(i));
                return o <= ParLength(doc, i) - 1 ? AutoCorrectRulesThatMayApply(doc, At(i, o), left) : 0u;
            };
            uint32_t applying = ask();
            for (int r : rules) {
                if (pass.Stopped || o > ParLength(doc, i) - 1)
                    break;
                left &= ~(1u << r);
                if (!(applying & (1u << r)))
                    continue;
                const uint32_t before = GetLastOperationId(&doc);
                doc.PushFlagOn(dfKeepTypingLanguage);
                if (pass.Automatic)
                    doc.PushFlagOn(dfKeepView);
                hold.Drop();
                PerformOperation(&doc, TOpAutoCorrectRange{.Position = At(i, o), .Rule = uint8_t(r)});
                doc.PopFlags(pass.Automatic ? 2 : 1);
                if (GetLastOperationId(&doc) == before) {
                    applying = ask();
                    continue;
                }
                TAutocorrectLangOptions& o2 = LanguageOfDoc(doc);
                const TAutocorrectAt_Report rep = GetAutocorrectManager().Report;
                int answer = 0;
                int32_t decided = 0;
                if (r == arReplace && PassDecision(o2, rep.ReplaceFrom, decided))
                    answer = decided == 1 ? 1 : 4;
                else if (pass.RuleStates[r] == 1)
                    answer = 1;
                else if (pass.RuleStates[r] == 2 || pass.Automatic)
                    answer = pass.Automatic && r == arReplace ? 1 : 4;
                else {
                    ScrollToCaret(doc, smPlain);
                    answer = AutocorrectServices.Prompt(DescribeRule(r, o2), rep.PromptWord,
                                                        doc.CurCharFormat[cpLanguage], false);
                }
                if (answer == 3) {
                    for (uint8_t& s : pass.RuleStates)
                        if (s == 0)
                            s = 1;
                    pass.Automatic = true;
                }
                if (answer == 2) {
                    if (r == arReplace)
                        SetPassDecision(o2, rep.ReplaceFrom, 1);
                    else
                        pass.RuleStates[r] = 1;
                }
                if (answer == 5) {
                    if (r == arReplace)
                        SetPassDecision(o2, rep.ReplaceFrom, 2);
                    else
                        pass.RuleStates[r] = 2;
                }
                if (answer >= 1 && answer <= 3) {
                    o = CaretOf(doc).Par == i ? CaretOf(doc).Offset : o;
                    if (r == arAddSpaces && rep.SpaceAddedBefore)
                        ++o;
                    if (++pass.Changes > 1)
                        ChainLastOperation(&doc);
                } else {
                    UndoStep(&doc, true);
                    ClearRedoPart(&doc);
                    if (r == arRemoveSpaces)
                        o = std::max(o, rep.RemovedSpacesEnd);
                    if (answer == 6 || answer == 0)
                        pass.Stopped = true;
                }
                if (!pass.Stopped) {
                    doc.PushFlagOn(dfNoSelectionRepaint);
                    SelectionRanges(doc).SetSingleRange(CaretOf(doc).Par, CaretOf(doc).Offset, CaretOf(doc).Par,
                                                        CaretOf(doc).Offset);
                    doc.PopFlag();
                    if (!pass.Automatic)
                        ProofingServices.RepaintDocument(doc);
                }
                applying = ask();
            }
            len = ParLength(doc, i);
            if (o < len - 1) {
                TPar* par = doc.Par(i);
                const char16_t ch = par->GetText()[o];
                par->ReleaseText();
                if (IsWordSeparator(ch) && GetFileNameAt(doc, At(i, o)).Length <= 0) {
                    ++o;
                } else {
                    o = std::max(ItemEndAt(doc, At(i, o)), o + 1);
                    if (o < len - 1)
                        ++o;
                }
            } else {
                ++o;
            }
        }
    }
    return !pass.Stopped;
}

} // namespace

std::string DescribeRule(int rule, const TAutocorrectLangOptions& language)
{
    const TAutocorrectAt_Report& rep = GetAutocorrectManager().Report;
    if (rule == arReplace) {
        if (rep.SuperscriptStart >= 0)
            return "Superscript the abbreviated part";
        std::u16string to = rep.ReplaceTo;
        std::replace(to.begin(), to.end(), u'\u00A0', u'\u00B0');
        return Format(kRuleNames[0], {zrv::platform::Utf16ToUtf8(rep.ReplaceFrom), zrv::platform::Utf16ToUtf8(to)});
    }
    if (rule == arQuotes) {
        if (rep.TypedQuote == u'\'')
            return Format("Replace straight '\rwith curly %s",
                          {zrv::platform::Utf16ToUtf8(std::u16string(1, rep.QuoteReplacement))});
        return Format(kRuleNames[4], {kQuoteStyleNames[std::clamp<int>(language.Quotes, 0, 3)]});
    }
    if (rule >= arSpecific0 && rule <= arSpecific2)
        return language.SpecificRuleSet >= 0 ? kSpecificTexts[language.SpecificRuleSet][rule - arSpecific0] : "";
    return rule >= 0 && rule < AutocorrectRuleCount ? kRuleNames[rule] : "";
}

std::vector<std::string> SpecificRuleTexts(int ruleSet)
{
    std::vector<std::string> out;
    if (ruleSet >= 0 && ruleSet < 2)
        for (const char* t : kSpecificTexts[ruleSet])
            if (*t)
                out.push_back(t);
    return out;
}

int AutoCorrectPass(TDoc& doc, bool report)
{
    doc.SetFlag(dfAutoCorrectPass, true);
    // Paragraph ranges to walk.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    TCompoundFragment& sel = SelectionRanges(doc);
    bool selected = false;
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange r = sel.GetRange(i);
        if (r.Start.Par != r.End.Par || r.Start.Offset != r.End.Offset) {
            ranges.emplace_back(std::min(r.Start.Par, r.End.Par), std::max(r.Start.Par, r.End.Par));
            selected = true;
        }
    }
    if (selected) {
        std::sort(ranges.begin(), ranges.end());
        for (size_t i = ranges.size(); i-- > 1;)
            if (ranges[i - 1].second + 1 >= ranges[i].first) {
                ranges[i - 1].second = std::max(ranges[i - 1].second, ranges[i].second);
                ranges.erase(ranges.begin() + ptrdiff_t(i));
            }
    } else {
        bool inHeaders = false;
        const TDocRange text = TextAndNotesRange(doc, inHeaders);
        const int32_t first = text.Start.Par, last = std::max(text.End.Par, first);
        const int32_t caret = std::clamp(CaretOf(doc).Par, first, last);
        ranges.emplace_back(caret, last);
        if (caret > first)
            ranges.emplace_back(first, caret - 1);
    }
    int32_t total = 0;
    for (const auto& [from, to] : ranges)
        total += to - from + 1;
    const TDocPos savedCaret = CaretOf(doc);
    MoveCaretTo(doc, ranges.front().first, 0, cpfCancelSelection);
    GetAutocorrectManager().BeginPass();
    // The corrections on display show their spaces and marks.
    TViewOptions* view = LiveOptions().View;
    const bool symbolsSwitched = view && !(view->Flags & vfSpecialSymbols);
    if (symbolsSwitched)
        BaseFormHooks().RunCommand(cmSpecialSymbols);
    DocServices.BeginProgress(u"Performing AutoCorrect ...", total);
    doc.PushFlagsOn(dfSaving, dfHoldViewUpdates);
    SetApostrophesSeparate(1);
    TPass pass{doc};
    for (const auto& [from, to] : ranges) {
        for (int32_t i = from; i <= to && i < doc.ParCount() && !pass.Stopped; ++i) {
            ProcessParagraphForPass(pass, i);
            TAutocorrectManager* m = AutocorrectManagerIfAny();
            if (!pass.Stopped && m && m->PromptShown &&
                AutocorrectServices.Prompt(std::string(), std::u16string(), 0, true) == 6)
                pass.Stopped = true;
        }
        if (pass.Stopped)
            break;
    }
    if (!pass.Stopped)
        DocServices.Progress(total);
    DocServices.EndProgress(false);
    if (symbolsSwitched && (view->Flags & vfSpecialSymbols))
        BaseFormHooks().RunCommand(cmSpecialSymbols);
    SetApostrophesSeparate(2);
    doc.PopFlags(2);
    HideAutocorrectPrompt();
    GetAutocorrectManager().EndPass();
    const TDocPos caret = pass.Changes ? CaretOf(doc) : savedCaret;
    SetCaretPos(doc, caret, cpfCancelSelection);
    ScrollToCaret(doc, smPlain);
    DocEvents.ViewChanged.Raise(doc, vcMainWindowNow);
    if (report && !pass.Stopped) {
        char text[96];
        std::snprintf(text, sizeof text, "AutoCorrect complete.\r%d change(s) made.", pass.Changes);
        ShowInformation(text);
    }
    doc.SetFlag(dfAutoCorrectPass, false);
    return pass.Stopped ? -1 : pass.Changes;
}
