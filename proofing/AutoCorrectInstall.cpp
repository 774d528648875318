// AutoCorrect's data as the rest of the program asks for it: the spell
// checker's view of the lists, the abbreviations of sentence starts, the
// smart-spacing sets, and the settings written at exit.
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/WordList.h"
#include "editing/Editing.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "proofing/AutoCorrect.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/Languages.h"
#include "proofing/ProofingData.h"
#include "proofing/ProofingSession.h"

namespace {

TAutocorrectLangOptions& Lang(int32_t language)
{
    return GetAutocorrectManager().GetLangOptions(language);
}

// Answers the AutoCorrect questions from the loaded lists; everything else
// goes to the data that was in place before.
class TAutocorrectProofingData : public TProofingData {
public:
    explicit TAutocorrectProofingData(TProofingData* next) : FNext(next) {}

    std::u16string ExpandLigatures(int32_t language, std::u16string_view word) override
    {
        std::u16string w(word);
        ::ExpandLigatures(Lang(language), w);
        return w;
    }
    std::string ExpandLigaturesA(int32_t language, std::string_view word) override
    {
        const TLangChars& lc = TLangChars::Of(language);
        return lc.FromWide(ExpandLigatures(language, lc.ToWide(word)));
    }
    std::string JoinLigaturesA(int32_t language, std::string_view text) override
    {
        const TLangChars& lc = TLangChars::Of(language);
        return lc.FromWide(JoinLigatures(Lang(language), lc.ToWide(text)));
    }
    uint32_t ReplacementsVersion(int32_t language) override { return Lang(language).ReplaceVersion; }
    std::vector<std::pair<std::u16string, std::u16string>> Replacements(int32_t language) override
    {
        std::vector<std::pair<std::u16string, std::u16string>> pairs;
        const TAutocorrectLangOptions& o = Lang(language);
        for (int i = 0; i < int(o.RplcTxt.size()); ++i) {
            TReplaceText_Pair p;
            o.GetReplacement(i, p);
            pairs.emplace_back(std::move(p.From), std::move(p.To));
        }
        return pairs;
    }
    std::vector<std::u16string> Exceptions(int32_t language) override
    {
        const TAutocorrectLangOptions& o = Lang(language);
        std::vector<std::u16string> all = o.CapSentEx;
        all.insert(all.end(), o.OtherEx.begin(), o.OtherEx.end());
        return all;
    }
    bool AcceptsUnaccentedCapitals(int32_t language) override
    {
        const TAutocorrectLangOptions& o = Lang(language);
        return o.Language == LangFrench && (o.Flags & 4);
    }
    bool ReplacesStraightQuotes(int32_t language) override { return Lang(language).Flags2 & ac2SmartQuotes; }
    int QuoteStyle(int32_t language) override { return Lang(language).Quotes; }
    bool IsOrdinalNumber(int32_t language, std::string_view word) override
    {
        int32_t s = 0, n = 0;
        return FindOrdinalSuffix(Lang(language), TLangChars::Of(language).ToWide(word), s, n);
    }
    bool InBuiltInForms(int32_t language, std::string_view word) override
    {
        return FNext->InBuiltInForms(language, word);
    }
    std::vector<std::string> UserGroupsOf(int32_t language, std::string_view word) override
    {
        return FNext->UserGroupsOf(language, word);
    }
    std::vector<std::string> BuiltInGroupsOf(int32_t language, std::string_view word) override
    {
        return FNext->BuiltInGroupsOf(language, word);
    }
    std::vector<std::string> PriorityWords(int32_t language) override { return FNext->PriorityWords(language); }

private:
    TProofingData* FNext;
};

} // namespace

void InstallAutocorrectData()
{
    RegisterAutocorrectOperations();
    PlugProofingData<TAutocorrectProofingData>(ProofingSession.AutocorrectData);
    WordListServices.IsAbbreviation = [](int32_t language, std::u16string_view word) {
        return TAutocorrectLangOptions::FindNoCase(Lang(language).CapSentEx, word) >= 0;
    };
    OptionsHooks().SaveAutocorrect = [](TIniFile* ini) {
        GetAutocorrectManager().SaveAll(ini);
        return true;
    };
    EditingServices.SpacingSets = [](TDoc& doc, const TDocPos& pos, std::u16string& noSpaceAfter,
                                     std::u16string& noSpaceBefore, int& quoteStyle, bool& doubleSpaceAllowed) {
        const TAutocorrectLangOptions& o = Lang(GetLanguageAt(doc, pos.Par, pos.Offset));
        noSpaceAfter = o.SL;
        noSpaceBefore = o.SR;
        quoteStyle = o.Quotes;
        doubleSpaceAllowed = (o.Flags2 & ac2DoubleSpace) != 0;
        return true;
    };
}
