// The Spellcheck dialog and the Add Word To Dictionary dialog.
#include "proofing/SpellcheckFrm.h"

#include <algorithm>
#include <memory>

#include "foundation/DialogWatch.h"
#include "foundation/Languages.h"
#include "foundation/ListRows.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "platform/Input.h"
#include "platform/Keyboard.h"
#include "platform/SysMetrics.h"
#include "platform/ToolTip.h"
#include "platform/Unicode.h"
#include "platform/WinGdi.h"
#include "platform/vcl/Layout.h"
#include "proofing/ProofingData.h"
#include "proofing/ProofingSession.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckInternal.h"


namespace {

// The button hints are long; while the dialog is up they wait and stay longer.
class TSlowHints {
public:
    TSlowHints()
    {
        THintTimes& t = HintTimes();
        t.Pause *= 3;
        t.ShortPause *= 3;
        t.HidePause *= 4;
    }
    ~TSlowHints()
    {
        THintTimes& t = HintTimes();
        t.Pause /= 3;
        t.ShortPause /= 3;
        t.HidePause /= 4;
    }
    TSlowHints(const TSlowHints&) = delete;
    TSlowHints& operator=(const TSlowHints&) = delete;
};

// The user dictionaries' names without folder and extension.
std::vector<std::u16string> UserDictionaryNames(const TSpellchecker& sc)
{
    std::vector<std::u16string> out;
    for (const TLexiconEntry& e : sc.Editable) {
        std::u16string name = e.Path;
        const size_t slash = name.find_last_of(u'/');
        if (slash != std::u16string::npos)
            name.erase(0, slash + 1);
        const size_t dot = name.find_last_of(u'.');
        if (dot != std::u16string::npos && dot > 0)
            name.erase(dot);
        out.push_back(name);
    }
    return out;
}

std::u16string Quoted(const char* format, const std::u16string& a, const std::u16string& b = {})
{
    std::u16string f = zrv::platform::Utf8ToUtf16(format);
    const size_t first = f.find(u"%s");
    if (first != std::u16string::npos) {
        f.replace(first, 2, a);
        const size_t second = f.find(u"%s", first + a.size());
        if (second != std::u16string::npos)
            f.replace(second, 2, b);
    }
    return f;
}

} // namespace

// ---- the Spellcheck dialog ---------------------------------------------------------------------

TSpellcheckForm::TSpellcheckForm(TComponent* AOwner) : TFormEx(AOwner)
{
    SetHelpTopic(20000);
    BorderStyle = bsDialog;
    BorderIcons = biSystemMenu;
    KeyPreview = true;
    MisspeltWordLbl = new TLabel(this);
    MisspeltWordLbl->SetParent(this);
    MisspeltWordLbl->SetCaption(u"&Missing from the dictionary:");
    MisspeltWordEdt = new TEdit(this);
    MisspeltWordEdt->SetParent(this);
    MisspeltWordEdt->SetMaxLength(63);
    MisspeltWordLbl->FocusControl = MisspeltWordEdt;
    RplcWithLbl = new TLabel(this);
    RplcWithLbl->SetParent(this);
    RplcWithLbl->SetCaption(u"Suggested &replacement:");
    RplcWithEdt = new TEdit(this);
    RplcWithEdt->SetParent(this);
    RplcWithEdt->SetMaxLength(63);
    RplcWithLbl->FocusControl = RplcWithEdt;
    SuggestLstBx = new TListBox(this);
    SuggestLstBx->SetParent(this);
    SuggestLstBx->Tag = saChange;
    SuggestLstBx->ItemHeight = ScaleByUIFont(16);
    SuggestLstBx->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        const bool enabled = SuggestLstBx->Enabled();
        const bool selected = (state & ODS_SELECTED) && enabled;
        FillRect(dc, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT r = rect;
        r.left += 2;
        if (index >= 0 && index < SuggestLstBx->Count()) {
            const std::u16string& s = SuggestLstBx->Items()[size_t(index)];
            DrawTextW(dc, s.data(), int(s.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    };
    SuggestLstBx->OnChange = [this](TObject*) { SuggestLstBxClick(); };
    SuggestLstBx->OnDblClick = [this](TObject*) {
        if (SuggestLstBx->Enabled())
            ButtonClick(saChange);
    };
    ChangeBtn = NewActionButton(u"&Change", saChange);
    ChangeBtn->Default = true;
    ChangeAllBtn = NewActionButton(u"C&hange All", saChangeAll);
    IgnoreBtn = NewActionButton(u"&Ignore", saIgnore);
    IgnoreAllBtn = NewActionButton(u"Ignore A&ll", saIgnoreAll);
    AddToLexBtn = NewActionButton(u"&Add Document Word to Dictionary", saAddWord);
    AddReplacementToLexBtn = NewActionButton(u"Add R&eplacement to Dictionary", saAddReplacement);
    LexCmbBx = new TComboBox(this);
    LexCmbBx->SetParent(this);
    LexCmbBx->Style = csDropDownList;
    EditLexBtn = NewActionButton(u"E&dit...", saEdit);
    CloseBtn = NewActionButton(u"Close", saClose);
    CloseBtn->Cancel = true;
    MisspeltWordEdt->OnChange = [this](TObject*) { EditChange(); };
    RplcWithEdt->OnChange = [this](TObject*) { EditChange(); };
    LexCmbBx->OnChange = [this](TObject*) { EditChange(); };
    // The replacement edit steers the suggestion list with the navigation keys.
    RplcWithEdt->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        const int n = SuggestLstBx->Count();
        if (!SuggestLstBx->Enabled() || n == 0)
            return;
        int i;
        if (!ListRowAfterKey(key, SuggestLstBx->ItemIndex(), n, 8, i))
            return;
        key = 0;
        SuggestLstBx->SetItemIndex(i);
        SuggestLstBxClick();
        RplcWithEdt->SelectAll();
    };

    const int gap = ScaleByUIFont(6);
    TLayoutGrid grid(gap, ScaleByUIFont(8));
    grid.Add(MisspeltWordLbl, 0, 0);
    grid.Add(MisspeltWordEdt, 1, 0, 1, 1, ScaleByUIFont(220));
    grid.Add(RplcWithLbl, 2, 0);
    grid.Add(RplcWithEdt, 3, 0, 1, 1, ScaleByUIFont(220));
    grid.Add(SuggestLstBx, 4, 0, 6, 1, ScaleByUIFont(220), ScaleByUIFont(130));
    const int bw = ScaleByUIFont(240);
    grid.Add(ChangeBtn, 1, 1, 1, 1, bw);
    grid.Add(ChangeAllBtn, 2, 1, 1, 1, bw);
    grid.Add(IgnoreBtn, 3, 1, 1, 1, bw);
    grid.Add(IgnoreAllBtn, 4, 1, 1, 1, bw);
    grid.Add(AddToLexBtn, 5, 1, 1, 1, bw);
    grid.Add(AddReplacementToLexBtn, 6, 1, 1, 1, bw);
    TLayoutGrid* lex = grid.AddGrid(7, 1, 1, 1, gap);
    lex->Add(LexCmbBx, 0, 0, 1, 1, bw - ScaleByUIFont(70));
    lex->Add(EditLexBtn, 0, 1, 1, 1, ScaleByUIFont(64));
    grid.Add(CloseBtn, 9, 1, 1, 1, bw);
    grid.SetRowStretch(8, 1);
    const SIZE size = grid.SizeHint();
    SetClientSize(size.cx, size.cy);
    grid.Apply(RECT{0, 0, size.cx, size.cy});
    SetCaption(u"Spellcheck");
    PlaceAboveStatusBar(*this);
}

void PlaceAboveStatusBar(TCustomForm& form)
{
    if (TCustomForm* main = GetMainForm()) {
        const int status = BaseFormHooks().StatusBarHeight();
        form.SetBounds(main->Left() + (main->Width() - form.Width()) / 2,
                       main->Top() + main->Height() - status - form.Height(), form.Width(), form.Height());
    } else {
        form.Position = poMainFormCenter;
    }
}

TButton* TSpellcheckForm::NewActionButton(const std::u16string& caption, int action)
{
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetCaption(caption);
    b->Tag = action;
    b->ShowHint = true;
    b->OnClick = [this, action](TObject*) { ButtonClick(action); };
    return b;
}

void TSpellcheckForm::WndProc(TMessage& m)
{
    TFormEx::WndProc(m);
}

int TSpellcheckForm::ChosenDictionary() const
{
    if (!Spellchecker || Spellchecker->Editable.empty())
        return -1;
    return std::clamp(LexCmbBx->ItemIndex(), 0, int(Spellchecker->Editable.size()) - 1);
}

void TSpellcheckForm::EditChange()
{
    UpdateHints();
}

void TSpellcheckForm::SuggestLstBxClick()
{
    const int i = SuggestLstBx->ItemIndex();
    if (SuggestLstBx->Enabled() && i >= 0 && i < SuggestLstBx->Count())
        RplcWithEdt->SetText(SuggestLstBx->Items()[size_t(i)]);
}

void TSpellcheckForm::UpdateHints()
{
    const std::u16string word = MisspeltWordEdt->Text();
    const std::u16string replacement = RplcWithEdt->Text();
    ChangeBtn->Hint = Quoted("Replace current document occurrence of \"%s\" with \"%s\"", word, replacement);
    ChangeAllBtn->Hint = Quoted("Replace all document occurrences of \"%s\" with \"%s\"", word, replacement);
    IgnoreBtn->Hint = Quoted("Ignore current document occurrence of \"%s\"", word);
    IgnoreAllBtn->Hint = Quoted("Ignore all document occurrences of \"%s\"", word);
    bool listed = false;
    if (SuggestLstBx->Enabled())
        listed = std::find(SuggestLstBx->Items().begin(), SuggestLstBx->Items().end(), replacement) !=
                 SuggestLstBx->Items().end();
    AddReplacementToLexBtn->SetEnabled(!listed);
    if (ChosenDictionary() < 0) {
        AddToLexBtn->Hint.clear();
        AddReplacementToLexBtn->Hint.clear();
        return;
    }
    AddToLexBtn->Hint = Quoted("Add document word \"%s\" to current user dictionary", word);
    if (!replacement.empty() && AddReplacementToLexBtn->Enabled())
        AddReplacementToLexBtn->Hint = Quoted("Suggested replacement \"%s\"\ris added to the current user "
                                              "dictionary\rand substitutes for the document word",
                                              replacement);
    else
        AddReplacementToLexBtn->Hint.clear();
}

bool TSpellcheckForm::EnsureUserDictionary()
{
    if (!Spellchecker)
        return false;
    if (Spellchecker->Editable.empty()) {
        if (AskMessageBox("No custom dictionary is currently available for this language (" +
                              zrv::platform::Utf16ToUtf8(GetLanguageName(Spellchecker->Language)) +
                              "). Would you like to create one?",
                          mkConfirmation, mbYes | mbNo) != mrYes)
            return false;
        Spellchecker->AddLexicon(NewUserDictionaryName(), 2);
        const std::vector<std::u16string> names = UserDictionaryNames(*Spellchecker);
        LexCmbBx->SetItems(names);
        LexCmbBx->SetItemIndex(int(names.size()) - 1);
        LexCmbBx->SetEnabled(true);
        EditLexBtn->SetEnabled(true);
    }
    return !Spellchecker->Editable.empty();
}

void TSpellcheckForm::ButtonClick(int action)
{
    if (!Spellchecker)
        return;
    TSpellchecker& sc = *Spellchecker;
    const std::string word = sc.WideToAnsi(MisspeltWordEdt->Text());
    const std::string replacement = sc.WideToAnsi(RplcWithEdt->Text());
    switch (action) {
    case saChange:
        ActionResult = 1;
        ModalResult = mrOk;
        break;
    case saChangeAll:
        if (GetSpellcheckManager().SingleWord) {
            if (AskMessageBox("This function requires spellchecking of the entire document.\r\rDo you want Scrivora "
                               "to start spellchecking the whole document?",
                               mkConfirmation, mbYes | mbNo) == mrYes) {
                GetSpellcheckManager().Flags |= smWholeDocRequested;
                ModalResult = mrCancel;
            }
            break;
        }
        {
            std::string key = word;
            const int32_t primary = sc.Language & 0x3FF;
            if (primary == 0x09 || primary == 0x0C)
                key = ProofingData().ExpandLigaturesA(sc.Language, key);
            if (sc.ChangeAll) {
                sc.ChangeAll->Words.Add(key, int32_t(sc.ChangeAll->Replacements.size()));
                sc.ChangeAll->Replacements.push_back(replacement);
            }
        }
        ActionResult = 1;
        ModalResult = mrOk;
        break;
    case saIgnore:
        ActionResult = 0;
        ModalResult = mrOk;
        break;
    case saIgnoreAll:
        sc.AddToIgnoreList(word);
        ActionResult = 0;
        ModalResult = mrOk;
        break;
    case saAddWord:
        if (EnsureUserDictionary() && sc.AddWordToDictionary(word, ChosenDictionary())) {
            ActionResult = 0;
            ModalResult = mrOk;
        }
        break;
    case saAddReplacement:
        if (replacement.empty()) {
            RplcWithEdt->SetFocus();
            AskMessageBox("Please specify the word you want added to the dictionary.", mkInformation, mbOK);
            break;
        }
        if (EnsureUserDictionary() && sc.AddWordToDictionary(replacement, ChosenDictionary()))
            ButtonClick(saChange);
        break;
    case saEdit:
        sc.EditDictionary(ChosenDictionary(), MisspeltWordEdt->Text());
        break;
    case saClose:
        ModalResult = mrCancel;
        break;
    default: break;
    }
}

TSpellcheckForm* SpellcheckDialog() { return ProofingSession.SpellcheckForm.get(); }

void FreeSpellcheckDialog() { ProofingSession.SpellcheckForm.reset(); }

int ShowSpellcheckDialog(TSpellchecker& sc, const std::string& word, std::string& replacement,
                         const std::vector<std::string>& suggestions, bool doubled)
{
    if (!ProofingSession.SpellcheckForm)
        ProofingSession.SpellcheckForm = std::make_unique<TSpellcheckForm>(nullptr);
    TSpellcheckForm& f = *ProofingSession.SpellcheckForm;
    f.Spellchecker = &sc;
    f.ActionResult = 0;
    f.ModalResult = mrNone;
    f.SetCaption(u"Spellcheck - " + GetLanguageName(sc.Language));
    f.MisspeltWordLbl->SetCaption(doubled ? u"&Doubled words:" : u"&Missing from the dictionary:");
    f.MisspeltWordEdt->SetText(sc.AnsiToWide(word));
    f.RplcWithEdt->SetText(sc.AnsiToWide(replacement));
    f.Suggestions = doubled ? std::vector<std::string>{replacement} : suggestions;
    std::vector<std::u16string> items;
    for (const std::string& s : f.Suggestions)
        items.push_back(sc.AnsiToWide(s));
    if (items.empty()) {
        f.SuggestLstBx->SetItems({u"(no suggestions)"});
        f.SuggestLstBx->SetEnabled(false);
    } else {
        f.SuggestLstBx->SetItems(items);
        f.SuggestLstBx->SetEnabled(true);
        const auto at = std::find(items.begin(), items.end(), sc.AnsiToWide(replacement));
        f.SuggestLstBx->SetItemIndex(at == items.end() ? -1 : int(at - items.begin()));
    }
    f.IgnoreBtn->SetEnabled(!GetSpellcheckManager().SingleWord);
    const std::vector<std::u16string> names = UserDictionaryNames(sc);
    f.LexCmbBx->SetItems(names);
    f.LexCmbBx->SetEnabled(!names.empty());
    f.EditLexBtn->SetEnabled(!names.empty());
    if (!names.empty())
        f.LexCmbBx->SetItemIndex(std::clamp(sc.LastUserDictionary, 0, int(names.size()) - 1));
    f.SetActiveControl(f.RplcWithEdt);
    f.RplcWithEdt->SelectAll();
    f.UpdateHints();
    int result;
    {
        const TSlowHints slow;
        result = ShowDialog(f);
    }
    if (!names.empty())
        sc.LastUserDictionary = f.ChosenDictionary();
    if (result != mrOk)
        return -1;
    if (f.ActionResult == 1)
        replacement = sc.WideToAnsi(f.RplcWithEdt->Text());
    return f.ActionResult;
}

// ---- Add Word To Dictionary ----------------------------------------------------------------------

TAdjustWordCaseForm::TAdjustWordCaseForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    SetCaption(u"Add Word To Dictionary");
    InfoLbl = new TLabel(this);
    InfoLbl->SetParent(this);
    InfoLbl->WordWrap = true;
    InfoLbl->SetCaption(u"You are about to add a word containing capital letters to the current user dictionary. It "
                        u"is important to add this word with proper capitalization. Otherwise, Scrivora might not be "
                        u"able to detect wrongly capitalized forms of this word nor suggest proper replacements in "
                        u"the future. Please select one of the following options, then click OK:");
    const char16_t* const captions[3] = {
        u"This word can be written\rentirely in &lower case, and three\rcapitalization patterns are\rpossible for this "
        u"word:",
        u"The &first letter of this word is\ralways in upper case, and only\rtwo capitalization patterns are\rpossible "
        u"for this word:",
        u"This word is always written\rentirely in &upper case:"};
    TRadioButton** radios[3] = {&RadBtn1, &RadBtn2, &RadBtn3};
    TLabel** samples[3] = {&L1, &L2, &L3};
    TLayoutGrid grid(ScaleByUIFont(8), ScaleByUIFont(8));
    const int width = ScaleByUIFont(420);
    InfoLbl->SetWidth(width);
    InfoLbl->AdjustBounds();
    grid.Add(InfoLbl, 0, 0, 1, 2, width, InfoLbl->Height());
    for (int i = 0; i < 3; ++i) {
        TRadioButton* r = new TRadioButton(this);
        r->SetParent(this);
        r->SetCaption(captions[i]);
        TLabel* l = new TLabel(this);
        l->SetParent(this);
        l->ShowAccelChar = false;
        l->OnClick = [r](TObject*) {
            r->SetChecked(true);
            r->SetFocus();
        };
        l->OnDblClick = [this, r](TObject*) {
            r->SetChecked(true);
            ModalResult = mrOk;
        };
        r->OnDblClick = [this](TObject*) { ModalResult = mrOk; };
        *radios[i] = r;
        *samples[i] = l;
        grid.Add(r, i + 1, 0, 1, 1, ScaleByUIFont(230), ScaleByUIFont(60));
        grid.Add(l, i + 1, 1, 1, 1, ScaleByUIFont(180), ScaleByUIFont(60));
    }
    FitAboveButtonRow(*this, grid);
}

bool WordCaseIsPlain(const std::string& word, int32_t language)
{
    const TLangChars& lc = TLangChars::Of(language);
    return word.size() <= 1 || lc.AllLower(word) || lc.MixedCase(word);
}

void WordCaseForms(const std::string& word, int32_t language, std::string& lower, std::string& capitalized,
                   std::string& upper)
{
    const TLangChars& lc = TLangChars::Of(language);
    lower = lc.ToLower(word);
    upper = lc.ToUpper(word);
    capitalized = lower;
    const int32_t primary = language & 0x3FF;
    const bool apostrophes = primary == 0x09 || primary == 0x0C || primary == 0x10;
    for (size_t i = 0; i < capitalized.size(); ++i) {
        const char before = i == 0 ? 0 : capitalized[i - 1];
        if (i == 0 || before == '-' || (apostrophes && (before == '\'' || before == '\x92')))
            capitalized[i] = char(lc.Upper[uint8_t(capitalized[i])]);
    }
}

bool AdjustWordCase(std::u16string& wide, int32_t language)
{
    const TLangChars& lc = TLangChars::Of(language);
    const std::string word = lc.FromWide(wide);
    if (WordCaseIsPlain(word, language))
        return true;
    std::string lower, capitalized, upper;
    WordCaseForms(word, language, lower, capitalized, upper);
    TAdjustWordCaseForm f(nullptr);
    f.L3->SetCaption(lc.ToWide(upper));
    f.L2->SetCaption(lc.ToWide(capitalized + "\r" + upper));
    f.L1->SetCaption(lc.ToWide(lower + "\r" + capitalized + "\r" + upper));
    (word == upper ? f.RadBtn3 : f.RadBtn2)->SetChecked(true);
    if (ShowDialog(f) != mrOk)
        return false;
    wide = lc.ToWide(f.RadBtn1->Checked() ? lower : f.RadBtn2->Checked() ? capitalized : upper);
    return true;
}
