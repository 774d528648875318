#pragma once
// The Thesaurus dialog: the lookup edit, its suggestions and the
// definitions of the current word with links to the synonyms.
#include <string>
#include <vector>

#include "foundation/BaseForms.h"
#include "foundation/HyperBox.h"
#include "platform/vcl/StdCtrls.h"
#include "proofing/Thesaurus.h"

class TThesForm : public TStdDlgForm {
public:
    TThesForm(TComponent* AOwner, TThesData& data, const std::u16string& word, int32_t language);
    TThesData& Data;
    std::u16string InitialWord, CurrentWord;
    std::vector<int> SuggestionIndexes;
    std::vector<std::u16string> History;
    int DefTopRow = 0;
    bool Ready = false;
    TEdit* LookupEdt = nullptr;
    TListBox* LookupBx = nullptr;
    TLabel* DefLbl = nullptr;
    THyperBox* DefBox = nullptr;

    void Refresh();
    void LinkClick(THyperBoxHLink* link);
    void LookupEdtChange();
    void LookupBxClick();
    // The definitions text the box shows (its markup).
    std::u16string Definitions() const;

private:
    void AppendMeaning(std::u16string& out, std::u16string_view line) const;
    void AppendSynonym(std::u16string& out, std::u16string_view word) const;
};
