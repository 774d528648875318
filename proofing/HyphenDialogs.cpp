// The hyphenation options dialog and the customisation dialog of a
// language's exceptions.
#include "proofing/HyphenDialogs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/CommonDialogs.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "foundation/TextLines.h"
#include "foundation/Units.h"
#include "platform/CodePages.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "platform/vcl/Layout.h"
#include "proofing/Hyphenation.h"
#include "proofing/Languages.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

TLabel* NewPlacedLabel(TWinControl* parent, const std::u16string& caption, int x, int y, int width = 0)
{
    auto* l = new TLabel(parent);
    l->SetParent(parent);
    if (width > 0) {
        l->WordWrap = true;
        l->SetWidth(width);
    }
    l->SetCaption(caption);
    l->SetLeft(x);
    l->SetTop(y);
    l->AdjustBounds();
    return l;
}

TButton* NewButton(TWinControl* parent, const std::u16string& caption, int x, int y, int w, int h)
{
    auto* b = new TButton(parent);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(x, y, w, h);
    return b;
}

std::u16string WithoutHyphens(std::u16string_view s)
{
    std::u16string r;
    for (char16_t c : s)
        if (c != u'-')
            r += c;
    return r;
}

uint32_t UserLanguage()
{
    return GetUserDefaultLangID();
}

std::u16string LanguageName(int32_t language)
{
    std::u16string name = GetLanguageDisplayName(uint32_t(language));
    return name.empty() ? Utf8ToUtf16(std::to_string(language)) : name;
}

}

// ---- options -------------------------------------------------------------------------

THyphOptForm::THyphOptForm(TComponent* AOwner, TLangHyphData& data) : TStdDlgForm(AOwner), Data(data)
{
    SetCaption(u"Hyphenation: " + LanguageName(data.id));
    SetHelpTopic(37510);
    const int s8 = ScaleByUIFont(8), s10 = ScaleByUIFont(10);
    AutoBx = new TCheckBox(this);
    AutoBx->SetParent(this);
    AutoBx->SetCaption(u"&Automatically hyphenate document");
    AutoBx->SetBounds(s10, s10, ScaleByUIFont(300), ScaleByUIFont(19));
    CapsBx = new TCheckBox(this);
    CapsBx->SetParent(this);
    CapsBx->SetCaption(u"Hyphenate words in &CAPS");
    CapsBx->SetBounds(s10, AutoBx->Top() + ScaleByUIFont(24), ScaleByUIFont(300), ScaleByUIFont(19));

    const int editX = ScaleByUIFont(200), editW = ScaleByUIFont(90), editH = ScaleByUIFont(21);
    int y = CapsBx->Top() + ScaleByUIFont(32);
    ZoneLbl = NewPlacedLabel(this, u"Hyphenation &zone:", s10, y + ScaleByUIFont(3));
    HyphZoneEdt = new TUpDownEdit(this);
    HyphZoneEdt->SetParent(this);
    HyphZoneEdt->SetBounds(editX, y, editW, editH);
    HyphZoneEdt->Min = TwipsToUnitHundredths(144);
    HyphZoneEdt->Max = TwipsToUnitHundredths(31680);
    HyphZoneEdt->SetSepDigits(2);
    HyphZoneEdt->UseUnitTail();
    HyphZoneEdt->Loaded();
    ZoneLbl->FocusControl = HyphZoneEdt;

    y += ScaleByUIFont(30);
    LimitLbl = NewPlacedLabel(this, u"&Limit consecutive hyphens to:", s10, y + ScaleByUIFont(3));
    HyphLimitEdt = new TUpDownEdit(this);
    HyphLimitEdt->SetParent(this);
    HyphLimitEdt->SetBounds(editX, y, editW, editH);
    HyphLimitEdt->Min = 0;
    HyphLimitEdt->Max = 32767;
    HyphLimitEdt->Increment = 1;
    HyphLimitEdt->SetSepDigits(0);
    HyphLimitEdt->ParseHook = [](const std::u16string& text, int32_t& value) {
        if (CompareNoCase(UserLanguage(), text, u"No limit") != 0)
            return false;
        value = 0;
        return true;
    };
    HyphLimitEdt->OnValChange = [this](TObject*) {
        if (HyphLimitEdt->Text() == u"0")
            HyphLimitEdt->SetText(u"No limit");
    };
    HyphLimitEdt->Loaded();
    LimitLbl->FocusControl = HyphLimitEdt;

    const int buttonW = ScaleByUIFont(93), buttonH = ScaleByUIFont(23);
    y += ScaleByUIFont(36);
    CustBtn = NewButton(this, u"C&ustomize...", s10, y, buttonW, buttonH);
    ManBtn = NewButton(this, u"&Manual...", s10 + buttonW + s8, y, buttonW, buttonH);
    CustBtn->OnClick = [this](TObject*) { CustBtnClick(); };
    ManBtn->OnClick = [this](TObject*) { ManBtnClick(); };

    const int buttons = FButtons->ButtonHeight + 2 * FButtons->BottomMargin;
    SetClientSize(editX + editW + ScaleByUIFont(30), y + buttonH + s8 + buttons);
    FButtons->CreateButtons();
    Position = poMainFormCenter;
}

void THyphOptForm::CustBtnClick()
{
    ShowCustomizeHyphenation(Data, u"");
}

void THyphOptForm::ManBtnClick()
{
    if (!ValidateNumberEdits())
        return;
    if (AutoBx->Checked()) {
        if (AskOptionalMessage("Do you want to switch off automatic hyphenation for this document, and proceed with "
                               "manual hyphenation?",
                               mkConfirmation, 22) != mrYes)
            return;
        AutoBx->SetChecked(false);
    }
    ModalResult = mrRetry;
}

int RunHyphenationOptions(THyphOptValues& options, int32_t language)
{
    TLangHyphData& data = GetHyphManager().GetLangData(language);
    const std::vector<THyphKey> keys = data.exceptionKeys;
    const std::vector<std::u16string> forms = data.exceptionForms;
    THyphOptForm f(nullptr, data);
    f.AutoBx->SetChecked(options.Automatic);
    f.CapsBx->SetChecked(options.Capitals);
    f.HyphZoneEdt->SetTwips(std::clamp(options.Zone, 144, 31680));
    f.HyphLimitEdt->SetValue(std::clamp(options.Limit, 0, 32767));
    if (options.Limit <= 0)
        f.HyphLimitEdt->SetText(u"No limit");
    // A zone left as it was keeps its twips, not the unit's rounding of them.
    const int32_t shownZone = f.HyphZoneEdt->Value();
    const int result = ShowDialog(f);
    if (result != mrOk && result != mrRetry) {
        data.exceptionKeys = keys;
        data.exceptionForms = forms;
        return 1;
    }
    f.HyphZoneEdt->ReadValue();
    f.HyphLimitEdt->ReadValue();
    options.Automatic = f.AutoBx->Checked();
    options.Capitals = f.CapsBx->Checked();
    if (f.HyphZoneEdt->Value() != shownZone)
        options.Zone = f.HyphZoneEdt->GetTwips();
    options.Limit = f.HyphLimitEdt->Value();
    return result == mrOk ? 0 : 2;
}

// ---- customisation -----------------------------------------------------------------------

TCustomizeHyphForm::TCustomizeHyphForm(TComponent* AOwner, TLangHyphData& data) : TFormEx(AOwner), Data(data)
{
    SetCaption(u"Customize Hyphenation: " + LanguageName(data.id));
    SetHelpTopic(37500);
    auto S = [](int v) { return ScaleByUIFont(v); };
    InfoLbl = NewPlacedLabel(this,
                       u"Use this dialog to create custom lists of hyphenation patterns for specific words. The custom "
                       u"patterns found in the current list will substitute for the default patterns normally used or "
                       u"suggested by Automatic Hyphenation.",
                       0, 0, S(328));
    ExampleLbl = NewPlacedLabel(this, u"Examples: com-bi-na-tion, draught.", 0, 0);
    PatternLbl = NewPlacedLabel(this, u"Hyphenation &pattern:", 0, 0);
    PatternEdt = new TEdit(this);
    PatternEdt->SetParent(this);
    PatternEdt->SetBounds(0, 0, S(230), S(21));
    PatternLbl->FocusControl = PatternEdt;
    PatternLstBx = new TListBox(this);
    PatternLstBx->SetParent(this);
    PatternLstBx->SetBounds(0, 0, S(230), S(186));

    const int h = S(21);
    AddBtn = NewButton(this, u"&Add", 0, 0, 0, h);
    AddBtn->Default = true;
    DelBtn = NewButton(this, u"&Delete", 0, 0, 0, h);
    LoadBtn = NewButton(this, u"&Load from File...", 0, 0, 0, h);
    SaveBtn = NewButton(this, u"&Save to File...", 0, 0, 0, h);
    OKBtn = NewButton(this, u"OK", 0, 0, 0, h);
    CancelBtn = NewButton(this, u"Cancel", 0, 0, 0, h);
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;

    // The explanation wraps to as many lines as the desktop's font needs,
    // and the buttons take the width of the widest caption.
    TLayoutGrid grid(S(6), S(10));
    grid.Add(InfoLbl, 0, 0, 1, 2, InfoLbl->Width(), InfoLbl->Height());
    grid.Add(ExampleLbl, 1, 0, 1, 2);
    grid.Add(PatternLbl, 2, 0);
    grid.Add(PatternEdt, 3, 0);
    grid.Add(PatternLstBx, 4, 0, 6, 1);
    TControl* column[] = {AddBtn, DelBtn, LoadBtn, SaveBtn};
    for (int i = 0; i < 4; ++i)
        grid.Add(column[i], 3 + i, 1, 1, 1, 0, h);
    grid.AddStretch(7, 1);
    grid.Add(OKBtn, 8, 1, 1, 1, 0, h);
    grid.Add(CancelBtn, 9, 1, 1, 1, 0, h);
    grid.SetColumnMinimumWidth(1, S(93));
    const SIZE size = grid.SizeHint();
    SetClientSize(size.cx, size.cy);
    grid.Apply(RECT{0, 0, size.cx, size.cy});

    PatternEdt->OnChange = [this](TObject*) {
        if (FReady)
            UpdateControls();
    };
    PatternLstBx->OnChange = [this](TObject*) { PatternLstBxClick(); };
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };
    OKBtn->OnClick = [this](TObject*) {
        if (OKBtnClick())
            ModalResult = mrOk;
    };
    LoadBtn->OnClick = [this](TObject*) {
        std::u16string path;
        if (ChooseFileToOpen("Load Hyphenation Patterns", "Plain text (*.txt)|*.txt|All Files (*.*)|*.*", path))
            LoadFromFile(path);
    };
    SaveBtn->OnClick = [this](TObject*) {
        std::u16string path;
        if (ChooseFileToSave("Save Hyphenation Patterns", "Plain text (*.txt)|*.txt", ProposedFileName(), path) &&
            !SaveToFile(path))
            AskFileAccessError(path, 1);
    };

    for (const THyphKey& k : data.exceptionKeys) {
        Keys.push_back(k.Text);
        KeyObjects.push_back(k.Object);
    }
    PatternLstBx->SetItems(data.exceptionForms);
    Position = poMainFormCenter;
    FReady = true;
}

std::u16string TCustomizeHyphForm::GetPatternText() const
{
    std::u16string r;
    for (char16_t c : PatternEdt->Text()) {
        if (c == u' ')
            continue;
        if (c == 0x00AD)
            c = u'-';
        if (c == u'-' && (r.empty() || r.back() == u'-'))
            continue;
        r += c;
    }
    while (!r.empty() && r.back() == u'-')
        r.pop_back();
    return r;
}

void TCustomizeHyphForm::UpdateControls()
{
    const bool wasReady = FReady;
    FReady = false;
    const std::u16string pattern = GetPatternText();
    const std::u16string key = WithoutHyphens(pattern);
    const uint32_t lang = UserLanguage();
    if (!key.empty()) {
        auto it = std::find_if(Keys.begin(), Keys.end(),
                               [&](const std::u16string& k) { return CompareNoCase(lang, k, key) == 0; });
        if (it != Keys.end()) {
            const int i = int(it - Keys.begin());
            PatternLstBx->SetItemIndex(i);
            if (!FFromListClick)
                PatternLstBx->SetTopIndex(std::max(0, std::min(i, PatternLstBx->TopIndex())));
        }
    }
    const auto& items = PatternLstBx->Items();
    AddBtn->SetEnabled(!pattern.empty() && std::find(items.begin(), items.end(), pattern) == items.end());
    const int sel = PatternLstBx->ItemIndex();
    const bool replaces = sel >= 0 && sel < int(items.size()) &&
                          CompareNoCase(lang, WithoutHyphens(items[size_t(sel)]), key) == 0;
    AddBtn->SetCaption(replaces ? u"&Replace" : u"&Add");
    DelBtn->SetEnabled(sel >= 0);
    FReady = wasReady;
}

void TCustomizeHyphForm::AddBtnClick()
{
    const std::u16string pattern = GetPatternText();
    if (pattern.empty())
        return;
    const std::u16string key = WithoutHyphens(pattern);
    const uint32_t lang = UserLanguage();
    std::vector<std::u16string> items = PatternLstBx->Items();
    const int sel = PatternLstBx->ItemIndex();
    int at;
    if (sel >= 0 && sel < int(items.size()) && CompareNoCase(lang, WithoutHyphens(items[size_t(sel)]), key) == 0) {
        items[size_t(sel)] = pattern;
        Keys[size_t(sel)] = key;
        at = sel;
    } else {
        auto it = std::upper_bound(Keys.begin(), Keys.end(), key, [&](const std::u16string& a, const std::u16string& b) {
            return CompareNoCase(lang, a, b) < 0;
        });
        at = int(it - Keys.begin());
        Keys.insert(it, key);
        KeyObjects.insert(KeyObjects.begin() + at, int32_t(Keys.size() - 1));
        items.insert(items.begin() + at, pattern);
    }
    FReady = false;
    PatternLstBx->SetItems(items);
    PatternLstBx->SetItemIndex(at);
    FReady = true;
    UpdateControls();
}

void TCustomizeHyphForm::DelBtnClick()
{
    const int sel = PatternLstBx->ItemIndex();
    std::vector<std::u16string> items = PatternLstBx->Items();
    if (sel < 0 || sel >= int(items.size()))
        return;
    items.erase(items.begin() + sel);
    Keys.erase(Keys.begin() + sel);
    KeyObjects.erase(KeyObjects.begin() + sel);
    FReady = false;
    PatternLstBx->SetItems(items);
    const int next = std::min(sel, int(items.size()) - 1);
    PatternLstBx->SetItemIndex(next);
    FReady = true;
    if (next >= 0)
        PatternLstBxClick();
    else
        UpdateControls();
}

void TCustomizeHyphForm::PatternLstBxClick()
{
    if (!FReady)
        return;
    const int sel = PatternLstBx->ItemIndex();
    if (sel < 0 || sel >= PatternLstBx->Count())
        return;
    FFromListClick = true;
    FReady = false;
    PatternEdt->SetText(PatternLstBx->Items()[size_t(sel)]);
    FReady = true;
    UpdateControls();
    FFromListClick = false;
}

void TCustomizeHyphForm::LoadLines(const std::vector<std::u16string>& lines)
{
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const uint32_t lang = UserLanguage();
    std::vector<std::u16string> keys;
    for (const auto& l : lines)
        keys.push_back(WithoutHyphens(l));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareNoCase(lang, keys[a], keys[b]) < 0; });
    Keys.clear();
    KeyObjects.clear();
    std::vector<std::u16string> items;
    for (size_t i : order) {
        Keys.push_back(keys[i]);
        KeyObjects.push_back(int32_t(i));
        items.push_back(lines[i]);
    }
    FReady = false;
    PatternLstBx->SetItems(items);
    PatternEdt->SetText(u"");
    FReady = true;
    UpdateControls();
}

void TCustomizeHyphForm::LoadFromFile(const std::u16string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        AskFileAccessError(path, 0);
        return;
    }
    LoadLines(TextLines(DecodeMarkedOrAnsiText(bytes, uint32_t(Data.id))));
}

bool TCustomizeHyphForm::SaveToFile(const std::u16string& path) const
{
    std::string text;
    bool wide = false;
    const auto& items = PatternLstBx->Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += "\r\n";
        text += Utf16ToUtf8(items[i]);
        wide = wide || std::any_of(items[i].begin(), items[i].end(), [](char16_t c) { return c > 0x7F; });
    }
    return SaveAnsiTextToFile(path, wide ? "\xEF\xBB\xBF" + text : text);
}

std::u16string TCustomizeHyphForm::ProposedFileName() const
{
    std::u16string folder = GetProgramFolder(pfUserFolder);
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    for (int n = 1;; ++n) {
        const std::u16string name = folder + u"Hyphenation Patterns " + Utf8ToUtf16(std::to_string(n)) + u".txt";
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(name)), ec))
            return name;
    }
}

bool TCustomizeHyphForm::OKBtnClick()
{
    if (!AddBtn->Enabled())
        return true;
    return AskMessageBox("Are you sure that you want to close this dialog without adding the \"" +
                             Utf16ToUtf8(GetPatternText()) + "\" pattern?",
                         mkConfirmation, mbYes | mbNo) == mrYes;
}

bool ShowCustomizeHyphenation(TLangHyphData& data, const std::u16string& initialPattern)
{
    TCustomizeHyphForm f(nullptr, data);
    f.PatternEdt->SetText(initialPattern);
    f.UpdateControls();
    f.SetActiveControl(f.PatternEdt);
    if (ShowDialog(f) != mrOk)
        return false;
    data.exceptionKeys.clear();
    for (size_t i = 0; i < f.Keys.size(); ++i)
        data.exceptionKeys.push_back({f.Keys[i], f.KeyObjects[i]});
    data.exceptionForms = f.PatternLstBx->Items();
    return true;
}
