#include "commands/AutoCorrectOptions.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/CommandState.h"
#include "commands/CompletionCommands.h"
#include "commands/FileBandHooks.h"
#include "commands/ProofingTools.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/ListGallery.h"
#include "dialogs/Symbols.h"
#include "document/Doc.h"
#include "foundation/CharClasses.h"
#include "foundation/CommonDialogs.h"
#include "foundation/DialogWatch.h"
#include "foundation/Folders.h"
#include "foundation/Languages.h"
#include "foundation/ListRows.h"
#include "foundation/Memory.h"
#include "foundation/MenuRes.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/Streams.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/LocaleInfo.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/Layout.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/AutoCorrectPass.h"
#include "proofing/Spellcheck.h"
#include "resources/CommandIds.h"
#include "services/app/StrListEdit.h"


namespace {

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

constexpr int kOptionsHelp = 20150, kOrdinalsHelp = 20200, kRulesHelp = 20175;
constexpr int kCloseWithoutAddingMsg = 35;
constexpr int kMaxReplace = 32;
// The general option flags of the list's display.
constexpr uint32_t gfUserItemsFirst = 0x20000, gfUserItemsBold = 0x40000;
// AutocorrectFlags bits the dialog's check boxes hold (0-9 and 12).
constexpr uint32_t kCheckBoxFlags = 0x13FF;

TOptionsHolder& Holder() { return *GetOptionsHolder(); }
uint32_t& GeneralFlags()
{
    static uint32_t none = 0;
    TGeneralOptions* g = LiveOptions().General;
    return g ? g->Flags : none;
}

bool HasControlChar(const std::u16string& s)
{
    return std::any_of(s.begin(), s.end(), [](char16_t c) { return c < 32; });
}

bool EditList(std::vector<std::u16string>& list, const std::u16string& caption, const std::u16string& label,
              int help, const TValidateItem& valid = nullptr)
{
    return EditStringListDialog(list, nullptr, caption, label, help, true, valid);
}

} // namespace

bool ValidCapSentException(const std::u16string& e)
{
    if (e.size() < 2 || (e.back() != u'.' && e.back() != u'!' && e.back() != u'?'))
        return false;
    for (size_t i = 0; i + 1 < e.size(); ++i)
        if (IsWordSeparator(e[i]) && e[i] != u'-' && e[i] != u'.')
            return false;
    return true;
}

bool ValidFileExtension(const std::u16string& e) { return !e.empty() && e[0] != u'.'; }

std::u16string TAutocorrectOptionsForm::ItemFrom(const std::u16string& item) { return item.substr(0, item.find(u'\t')); }

std::u16string TAutocorrectOptionsForm::ItemTo(const std::u16string& item)
{
    const size_t tab = item.find(u'\t');
    return tab == std::u16string::npos ? std::u16string() : item.substr(tab + 1);
}

TAutocorrectOptionsForm::TAutocorrectOptionsForm(TComponent* AOwner, int32_t language)
    : TFormatDlgForm(AOwner, u"", kOptionsHelp), Options(GetAutocorrectManager().GetLangOptions(language))
{
    SetCaption(Utf8ToUtf16(Format("AutoCorrect Options: %s", {Utf16ToUtf8(GetLanguageName(language))})));
    Defaults = BuiltInList(Options.Language, alRplcTxt);
    std::sort(Defaults.begin(), Defaults.end());
    auto check = [this](const char16_t* caption) {
        TCheckBox* c = NewCheck(this, caption, 0, false);
        c->OnClick = [this](TObject* s) { ControlChange(s); };
        return c;
    };
    auto button = [this](const char16_t* caption) {
        TButton* b = NewButton(this, caption);
        b->OnClick = [this](TObject* s) { ControlChange(s); };
        return b;
    };
    auto radio = [this](const char16_t* caption) {
        TRadioButton* r = NewRadio(this, caption);
        r->OnClick = [this](TObject* s) { ControlChange(s); };
        return r;
    };
    AsYouTypeChkBx = check(u"Autocorrect as you &type");
    InitCapsChkBx = check(u"Correct TWo INitial CApita&ls");
    CapSentChkBx = check(u"Capitalize first letter of &sentences");
    CapSentExceptBtn = button(u"Except&ions...");
    CapsLockChkBx = check(u"Correct accidental use of &cAPS LOCK key");
    RmvSpacesChkBx = check(u"Smart space mana&gement");
    RulesBtn = button(u"Rules...");
    RplcQuotesChkBx = check(u"Replace \"&quotes\" with");
    SmartQuotesRadBtn = radio(u"\u201C \u201D");
    FrQuotesRadBtn = radio(u"\u00AB \u00BB");
    GerQuotesRadBtn = radio(u"\u201E \u201C");
    GerGuillQuotesRadBtn = radio(u"\u00BB \u00AB");
    FmtUrlChkBx = check(u"Format Internet addresses with &hyperlinks");
    OrdinalChkBx = check(u"Format ordinals (&1st, 2nd, etc) with superscript");
    OrdinalBtn = button(u"Ordi&nals...");
    FractChkBx = check(u"Format fractions (1/2) with s&uperscript and subscript (\u00BD)");
    FileExtBtn = button(u"Supp&orted File Extensions...");
    OtherExBtn = button(u"Other E&xceptions...");
    NumberingChkBx = check(u"Automatic &bulleted and numbered lists");
    BulOptBtn = button(u"...");
    BulOptBtn->Hint = u"Options";
    HRChkBx = check(u"Replace h&yphens with horizontal line");
    RplcChkBx = check(u"R&eplace text");
    RplcOptBtn = button(u"...");
    RplcOptBtn->Hint = u"Options";
    RplcEdt = new TEdit(this);
    RplcEdt->SetParent(this);
    RplcEdt->SetMaxLength(kMaxReplace);
    WithEdt = new TEdit(this);
    WithEdt->SetParent(this);
    TLabel* rplcLbl = NewLabel(this, u"&Replace:", RplcEdt);
    TLabel* withLbl = NewLabel(this, u"&With:", WithEdt);
    RplcLstBx = new TListBox(this);
    RplcLstBx->SetParent(this);
    RplcLstBx->ItemHeight = ScaleByUIFont(16);
    RplcLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT st) { RplcLstBxDrawItem(i, dc, r, st); };
    RplcLstBx->OnChange = [this](TObject*) { RplcLstBxClick(); };
    AddBtn = button(u"&Add");
    RplcBtn = button(u"Re&place");
    DelBtn = button(u"&Delete");
    LoadBtn = button(u"Load Fro&m File...");
    SaveBtn = button(u"Sa&ve To File...");
    RestoreBtn = button(u"Restore De&fault...");
    MoreOptBtn = button(u"More Options...");
    RplcEdt->OnChange = [this](TObject* s) { ControlChange(s); };
    WithEdt->OnChange = [this](TObject* s) { ControlChange(s); };
    RplcEdt->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { RplcEdtKeyDown(key); };
    BulletMenu = new TPopupMenu(this);
    LoadMenuResource(BulletMenu, "AUTOCORRECTRB");
    ListMenu = new TPopupMenu(this);
    LoadMenuResource(ListMenu, "AUTOCORRECTRW");
    for (TPopupMenu* menu : {BulletMenu, ListMenu})
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            TMenuItem* item = menu->Items()->Items(i);
            const int32_t id = int32_t(item->Tag);
            item->OnClick = [this, id](TObject*) { MenuClick(id); };
            item->Enabled = id != cmAutoBulletCaption;
        }

    const int w = ScaleByUIFont(340), small = ScaleByUIFont(28), bw = ScaleByUIFont(120);
    TLayoutGrid grid(ScaleByUIFont(4));
    TLayoutGrid* left = grid.AddGrid(0, 0);
    int r = 0;
    auto row = [&](TControl* c, TControl* extra = nullptr, int indent = 0) {
        TLayoutGrid* g = left->AddGrid(r++, 0);
        if (indent)
            g->AddSpace(0, 0, indent, 1);
        g->Add(c, 0, 1, 1, 1, w - indent);
        if (extra)
            g->Add(extra, 0, 2, 1, 1, extra == BulOptBtn || extra == RplcOptBtn ? small : bw);
    };
    row(AsYouTypeChkBx);
    row(InitCapsChkBx);
    row(CapSentChkBx, CapSentExceptBtn);
    row(CapsLockChkBx);
    row(RmvSpacesChkBx, RulesBtn);
    row(RplcQuotesChkBx);
    {
        TLayoutGrid* q = left->AddGrid(r++, 0);
        q->AddSpace(0, 0, ScaleByUIFont(18), 1);
        q->Add(SmartQuotesRadBtn, 0, 1);
        q->Add(FrQuotesRadBtn, 0, 2);
        q->Add(GerQuotesRadBtn, 0, 3);
        q->Add(GerGuillQuotesRadBtn, 0, 4);
    }
    row(FmtUrlChkBx);
    row(OrdinalChkBx, OrdinalBtn);
    row(FractChkBx);
    row(NumberingChkBx, BulOptBtn);
    row(HRChkBx);
    {
        TLayoutGrid* b = left->AddGrid(r++, 0);
        b->Add(FileExtBtn, 0, 0, 1, 1, ScaleByUIFont(170));
        b->Add(OtherExBtn, 0, 1, 1, 1, ScaleByUIFont(170));
    }
    row(RplcChkBx, RplcOptBtn);
    TLayoutGrid* right = grid.AddGrid(0, 1);
    right->Add(rplcLbl, 0, 0);
    right->Add(withLbl, 0, 1);
    right->Add(RplcEdt, 1, 0, 1, 1, ScaleByUIFont(110));
    right->Add(WithEdt, 1, 1, 1, 1, ScaleByUIFont(190));
    right->Add(RplcLstBx, 2, 0, 1, 2, ScaleByUIFont(306), ScaleByUIFont(300));
    TLayoutGrid* buttons = right->AddGrid(3, 0, 1, 2);
    buttons->Add(AddBtn, 0, 0);
    buttons->Add(RplcBtn, 0, 1);
    buttons->Add(DelBtn, 0, 2);
    buttons->Add(LoadBtn, 1, 0);
    buttons->Add(SaveBtn, 1, 1);
    buttons->Add(RestoreBtn, 1, 2);
    PlaceContent(grid, {MoreOptBtn});

    OrdinalBtn->SetVisible(Options.OrdinalsEditable && Options.Language != 5 && Options.Language != 7 &&
                           Options.Language != 10 && Options.Language != 11 && Options.Language != 16 &&
                           Options.Language != 20 && Options.Language != 22);
    MoreOptBtn->SetVisible(Options.SpecificRuleSet >= 0);
    RebuildList(-1);
}

int TAutocorrectOptionsForm::FindFrom(const std::u16string& from) const
{
    return from.empty() ? -1 : Options.FindReplacement(from);
}

int TAutocorrectOptionsForm::SelectedItem() const
{
    const int row = RplcLstBx->ItemIndex();
    return row >= 0 && size_t(row) < Rows.size() ? Rows[size_t(row)] : -1;
}

void TAutocorrectOptionsForm::RebuildList(int selectRow, int selectItem)
{
    UserAdded.clear();
    BuiltIn.clear();
    for (size_t i = 0; i < Options.RplcTxt.size(); ++i)
        (std::binary_search(Defaults.begin(), Defaults.end(), Options.RplcTxt[i]) ? BuiltIn : UserAdded)
            .push_back(int(i));
    Rows.clear();
    if (GeneralFlags() & gfUserItemsFirst) {
        Rows = UserAdded;
        Rows.insert(Rows.end(), BuiltIn.begin(), BuiltIn.end());
    } else {
        for (size_t i = 0; i < Options.RplcTxt.size(); ++i)
            Rows.push_back(int(i));
    }
    // The list box draws the rows itself; its items only count them.
    RplcLstBx->SetItems(std::vector<std::u16string>(Rows.size()));
    if (selectRow < 0 && selectItem >= 0)
        for (size_t i = 0; i < Rows.size(); ++i)
            if (Rows[i] == selectItem)
                selectRow = int(i);
    RplcLstBx->SetItemIndex(selectRow < int(Rows.size()) ? selectRow : -1);
    if (selectRow >= 0 || selectItem >= 0)
        RplcLstBxClick();
    else
        RefreshControls();
}

std::array<std::pair<TCheckBox*, uint32_t>, 11> TAutocorrectOptionsForm::FlagBoxes() const
{
    return {{
        {AsYouTypeChkBx, acAsYouType}, {InitCapsChkBx, acTwoInitialCaps}, {CapSentChkBx, acSentenceCaps},
        {CapsLockChkBx, acCapsLock},   {RmvSpacesChkBx, acSmartSpaces},   {RplcChkBx, acReplaceText},
        {OrdinalChkBx, acOrdinals},    {FractChkBx, acFractions},         {FmtUrlChkBx, acHyperlinks},
        {NumberingChkBx, acAutoLists}, {HRChkBx, acHorizontalLines},
    }};
}

void TAutocorrectOptionsForm::RefreshControls()
{
    FRefreshing = true;
    const uint32_t f = uint32_t(Holder().AutocorrectFlags);
    const auto boxes = FlagBoxes();
    for (const auto& [box, bit] : boxes)
        box->SetChecked(f & bit);
    CapSentExceptBtn->SetEnabled(f & acSentenceCaps);
    RulesBtn->SetEnabled(f & acSmartSpaces);
    RplcQuotesChkBx->SetChecked(Options.Flags2 & ac2SmartQuotes);
    TRadioButton* radios[] = {SmartQuotesRadBtn, FrQuotesRadBtn, GerQuotesRadBtn, GerGuillQuotesRadBtn};
    for (int i = 0; i < 4; ++i) {
        radios[i]->SetChecked(Options.Quotes == i);
        radios[i]->SetEnabled(Options.Flags2 & ac2SmartQuotes);
    }
    OrdinalChkBx->SetEnabled(!Options.Ordinals.empty());
    const std::u16string from = RplcEdt->Text(), to = WithEdt->Text();
    const bool control = HasControlChar(from) || HasControlChar(to);
    const int at = FindFrom(from);
    AddBtn->SetEnabled(!control && !from.empty() && at < 0);
    RplcBtn->SetEnabled(!control && at >= 0 && Options.RplcTxt[size_t(at)] != from + u'\t' + to);
    DelBtn->SetEnabled(RplcLstBx->ItemIndex() >= 0);
    const bool removed = std::any_of(Defaults.begin(), Defaults.end(), [&](const std::u16string& d) {
        return !std::binary_search(Options.RplcTxt.begin(), Options.RplcTxt.end(), d) &&
               std::find(Options.RplcTxt.begin(), Options.RplcTxt.end(), d) == Options.RplcTxt.end();
    });
    RestoreBtn->SetEnabled(!UserAdded.empty() || removed);
    // Scroll to what is being typed.
    int top = -1;
    if (ReverseSearch && !to.empty()) {
        size_t best = 0;
        for (size_t row = 0; row < Rows.size(); ++row) {
            const std::u16string t = ItemTo(Options.RplcTxt[size_t(Rows[row])]);
            size_t n = 0;
            while (n < t.size() && n < to.size() && t[n] == to[n])
                ++n;
            if (n > best) {
                best = n;
                top = int(row);
            }
        }
    } else if (!from.empty()) {
        for (int pass = 0; pass < 2 && top < 0; ++pass)
            for (size_t row = 0; row < Rows.size() && top < 0; ++row) {
                const std::u16string f2 = ItemFrom(Options.RplcTxt[size_t(Rows[row])]);
                if (f2.size() >= from.size() &&
                    (pass == 0 ? f2.compare(0, from.size(), from) == 0
                               : CompareNoCase(SortLanguage, std::u16string_view(f2).substr(0, from.size()), from) == 0))
                    top = int(row);
            }
    }
    if (top >= 0)
        RplcLstBx->SetTopIndex(top);
    FRefreshing = false;
}

void TAutocorrectOptionsForm::RplcLstBxClick()
{
    const int item = SelectedItem();
    FRefreshing = true;
    RplcEdt->SetText(item >= 0 ? ItemFrom(Options.RplcTxt[size_t(item)]) : u"");
    WithEdt->SetText(item >= 0 ? ItemTo(Options.RplcTxt[size_t(item)]) : u"");
    FRefreshing = false;
    if (RplcEdt->HandleAllocated() && Visible()) {
        RplcEdt->SetFocus();
        RplcEdt->SelectAll();
    }
    RefreshControls();
}

void TAutocorrectOptionsForm::RplcEdtKeyDown(WORD& key)
{
    if (key != VK_PRIOR && key != VK_NEXT && key != VK_UP && key != VK_DOWN)
        return;
    const int item = FindFrom(RplcEdt->Text());
    if (item < 0 || ItemFrom(Options.RplcTxt[size_t(item)]) != RplcEdt->Text() || SelectedItem() == item)
        return;
    for (size_t row = 0; row < Rows.size(); ++row)
        if (Rows[row] == item) {
            RplcLstBx->SetItemIndex(int(row));
            RefreshControls();
        }
    key = 0;
}

void TAutocorrectOptionsForm::RplcLstBxDrawItem(int index, HDC dc, const RECT& rect, UINT state)
{
    if (index < 0 || size_t(index) >= Rows.size())
        return;
    const int item = Rows[size_t(index)];
    const std::u16string& text = Options.RplcTxt[size_t(item)];
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, rect, selected);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    TFont font;
    font.Assign(*RplcLstBx->Font());
    const bool user = std::find(UserAdded.begin(), UserAdded.end(), item) != UserAdded.end();
    if (user && (GeneralFlags() & gfUserItemsBold))
        font.SetStyle(fsBold);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    const std::u16string from = ItemFrom(text);
    std::u16string to = ItemTo(text);
    std::replace(to.begin(), to.end(), u'\u00A0', u'\u00B0');
    RECT r{rect.left + 1, rect.top, rect.right, rect.bottom};
    DrawTextW(dc, from.c_str(), int(from.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    r.left = rect.left + (WithEdt->Left() - RplcEdt->Left());
    const size_t mark = to.find(u"^^");
    if (mark == std::u16string::npos) {
        DrawTextW(dc, to.c_str(), int(to.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    } else {
        const std::u16string a = to.substr(0, mark), b = to.substr(mark + 2);
        SIZE size{};
        GetTextExtentPoint32W(dc, a.c_str(), int(a.size()), &size);
        DrawTextW(dc, a.c_str(), int(a.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        TFont up;
        up.Assign(font);
        up.SetSize(std::max(1, font.Size() - 1));
        SelectObject(dc, up.Handle());
        RECT s{r.left + size.cx, r.top - 2, r.right, r.bottom - 2};
        DrawTextW(dc, b.c_str(), int(b.size()), &s, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, font.Handle());
    }
    SelectObject(dc, old);
}

void TAutocorrectOptionsForm::ControlChange(TObject* sender)
{
    if (FRefreshing)
        return;
    uint32_t f = uint32_t(Holder().AutocorrectFlags) & ~kCheckBoxFlags;
    const auto boxes = FlagBoxes();
    for (const auto& [box, bit] : boxes)
        if (box->Checked())
            f |= bit;
    Holder().AutocorrectFlags = int32_t(f);
    Options.Flags2 = uint8_t((Options.Flags2 & ~ac2SmartQuotes) | (RplcQuotesChkBx->Checked() ? ac2SmartQuotes : 0));
    TRadioButton* radios[] = {SmartQuotesRadBtn, FrQuotesRadBtn, GerQuotesRadBtn, GerGuillQuotesRadBtn};
    for (uint8_t i = 0; i < 4; ++i)
        if (radios[i]->Checked() && (sender == radios[i] || Options.Quotes != i)) {
            if (sender == radios[i] || !radios[Options.Quotes]->Checked())
                Options.Quotes = i;
        }
    ReverseSearch = sender == WithEdt && RplcEdt->Text().empty() && !WithEdt->Text().empty();
    RefreshControls();
    ReverseSearch = false;

    const std::u16string from = RplcEdt->Text(), to = WithEdt->Text();
    if (sender == CapSentExceptBtn) {
        EditList(Options.CapSentEx, u"AutoCorrect Exceptions", u"Do&n't capitalize after:", 0, ValidCapSentException);
    } else if (sender == RulesBtn) {
        EditSmartSpaceRules(Options);
    } else if (sender == OrdinalBtn) {
        if (EditList(Options.Ordinals, u"AutoCorrect Ordinals", u"&Superscript ordinals terminated with:",
                     kOrdinalsHelp)) {
            Options.OrdinalsSorted = false;
            RefreshControls();
        }
    } else if (sender == FileExtBtn) {
        std::vector<std::u16string> exts = SplitBarList(Holder().AutocorrectFileExts);
        if (EditList(exts, u"Supported File Extensions", u"File e&xtensions:", 0, ValidFileExtension))
            Holder().AutocorrectFileExts = JoinBarList(exts);
    } else if (sender == OtherExBtn) {
        EditList(Options.OtherEx, u"AutoCorrect Exceptions", u"Do&n't correct:", 0);
    } else if (sender == BulOptBtn || sender == RplcOptBtn) {
        TPopupMenu* menu = sender == BulOptBtn ? BulletMenu : ListMenu;
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            TMenuItem* item = menu->Items()->Items(i);
            const int32_t id = int32_t(item->Tag);
            if (id == cmAutoCorrectUserFirst)
                item->Caption = Utf8ToUtf16(Format("Show user-added items (%d) &first", {std::to_string(UserAdded.size())}));
            if (const int state = AutocorrectOptionState(id); state >= 0)
                item->Checked = state == csChecked;
        }
        auto* b = static_cast<TButton*>(sender);
        POINT p = b->ClientToScreen(POINT{0, b->Height()});
        menu->Popup(int(p.x), int(p.y));
    } else if (sender == AddBtn || sender == RplcBtn) {
        const std::u16string item = from + u'\t' + to;
        if (sender == RplcBtn) {
            const int at = FindFrom(from);
            if (at >= 0)
                Options.RplcTxt.erase(Options.RplcTxt.begin() + at);
        }
        TAutocorrectLangOptions::InsertSorted(Options.RplcTxt, item, true);
        Options.UpdateMaxReplaceLength();
        ++Options.ReplaceVersion;
        const auto it = std::find(Options.RplcTxt.begin(), Options.RplcTxt.end(), item);
        RebuildList(-1, int(it - Options.RplcTxt.begin()));
    } else if (sender == DelBtn) {
        const int row = RplcLstBx->ItemIndex();
        const int item = SelectedItem();
        if (item < 0)
            return;
        Options.RplcTxt.erase(Options.RplcTxt.begin() + item);
        Options.UpdateMaxReplaceLength();
        ++Options.ReplaceVersion;
        RebuildList(std::min(row, int(Options.RplcTxt.size()) - 1));
    } else if (sender == LoadBtn) {
        std::u16string path;
        if (!ChooseFileToOpen("Load From File", "Text files (*.txt)|*.txt|All files|*", path))
            return;
        TMemory m;
        if (!m.LoadFromFileOrEmpty(path))
            return;
        const auto* bytes = reinterpret_cast<const char*>(m.Data());
        std::string_view text(bytes, size_t(m.Length()));
        std::u16string wide;
        if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
            wide = Utf8ToUtf16(text.substr(3));
        else
            wide = AnsiToWide(text);
        std::vector<std::u16string> items;
        for (size_t a = 0; a <= wide.size();) {
            size_t e = wide.find_first_of(u"\r\n", a);
            if (e == std::u16string::npos)
                e = wide.size();
            std::u16string line = wide.substr(a, e - a);
            for (size_t k; (k = line.find(u"^s^")) != std::u16string::npos;)
                line.replace(k, 3, u"\u00A0");
            if (line.find(u'\t') != std::u16string::npos && line[0] != u'\t')
                items.push_back(line);
            a = e + 1;
        }
        std::sort(items.begin(), items.end());
        Options.RplcTxt.clear();
        for (std::u16string& i : items)
            TAutocorrectLangOptions::InsertSorted(Options.RplcTxt, std::move(i), true);
        Options.UpdateMaxReplaceLength();
        ++Options.ReplaceVersion;
        RebuildList(-1);
    } else if (sender == SaveBtn) {
        std::u16string path;
        if (!ChooseFileToSave("Save To File", "Text files (*.txt)|*.txt", RemoveInvalidFileNameChars(Caption()) + u".txt",
                              path))
            return;
        std::u16string out;
        for (int row : Rows)
            out += Options.RplcTxt[size_t(row)] + u"\r\n";
        std::string bytes = Utf16ToUtf8(out);
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) >= 0x80; }))
            bytes.insert(0, "\xEF\xBB\xBF");
        try {
            zrv::platform::WriteFileReplacing(path, bytes.data(), bytes.size());
        } catch (...) {
            ShowFileAccessError(path, mkError);
        }
    } else if (sender == RestoreBtn) {
        if (ShowMessageBox("Do you want to restore the default \"Replace With\" items?", mkConfirmation,
                           mbYes | mbNo) != mrYes)
            return;
        Options.RplcTxt = BuiltInList(Options.Language, alRplcTxt);
        Options.UpdateMaxReplaceLength();
        ++Options.ReplaceVersion;
        RebuildList(-1);
    } else if (sender == MoreOptBtn) {
        EditLangSpecificFlags(u"AutoCorrect - Additional Options", Options.SpecificRuleSet, Options.Flags);
    }
}

int AutocorrectOptionState(int32_t id)
{
    if (!GetOptionsHolder())
        return -1;
    auto on = [](bool b) { return int(b ? csChecked : csUnchecked); };
    if (id == cmAutoCorrectUserFirst)
        return on(GeneralFlags() & gfUserItemsFirst);
    if (id == cmAutoCorrectUserBold)
        return on(GeneralFlags() & gfUserItemsBold);
    if (id == cmAutoCorrectChangeAllAdds)
        return on(Holder().AutocorrectFlags & acChangeAllAdds);
    if (id >= cmAutoBulletAsterisk && id <= cmAutoBulletSymbolFont)
        return on(Holder().AutoBullets & (1 << (id - cmAutoBulletAsterisk)));
    return -1;
}

void TAutocorrectOptionsForm::MenuClick(int32_t id)
{
    if (id == cmAutoCorrectUserFirst) {
        GeneralFlags() ^= gfUserItemsFirst;
        RebuildList(-1, SelectedItem());
    } else if (id == cmAutoCorrectUserBold) {
        GeneralFlags() ^= gfUserItemsBold;
        RplcLstBx->Invalidate();
    } else if (id == cmAutoCorrectChangeAllAdds) {
        Holder().AutocorrectFlags ^= acChangeAllAdds;
    } else if (id >= cmAutoBulletAsterisk && id <= cmAutoBulletSymbolFont) {
        Holder().AutoBullets ^= 1 << (id - cmAutoBulletAsterisk);
    }
}

void TAutocorrectOptionsForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk || !AddBtn->Enabled())
        return;
    if (AskOptionalMessage(Format("Are you sure that you want close this dialog without adding \"%s\" to the list?",
                                  {Utf16ToUtf8(RplcEdt->Text())}),
                           mkConfirmation, kCloseWithoutAddingMsg) != mrYes)
        ModalResult = mrNone;
}

bool OpenAutocorrectOptions(int32_t language, const std::u16string* replace)
{
    TAutocorrectOptionsForm f(nullptr, language);
    TAutocorrectLangOptions& o = f.Options;
    const std::unique_ptr<TAutocorrectLangOptions> copy = TAutocorrectLangOptions::CreateCopy(o);
    const int32_t flags = Holder().AutocorrectFlags, bullets = Holder().AutoBullets;
    const uint32_t general = GeneralFlags();
    const std::u16string exts = Holder().AutocorrectFileExts;
    if (replace) {
        f.RplcEdt->SetText(*replace);
        f.SetActiveControl(f.WithEdt);
    }
    if (ShowDialog(f) == mrOk) {
        if (TSpellcheckManager* m = SpellcheckManagerIfAny())
            m->ReloadLexicons();
        return true;
    }
    const uint32_t version = o.ReplaceVersion;
    o.Assign(*copy);
    o.ReplaceVersion = version + 1;
    Holder().AutocorrectFlags = flags;
    Holder().AutoBullets = bullets;
    GeneralFlags() = (GeneralFlags() & ~(gfUserItemsFirst | gfUserItemsBold)) | (general & (gfUserItemsFirst | gfUserItemsBold));
    Holder().AutocorrectFileExts = exts;
    return false;
}

// ---- smart spaces and the language's own rules ----------------------------------------------

namespace {

// The displayable punctuation: code 0x20 or above, no space, no double quote.
std::u16string DisplayablePunctuation()
{
    std::u16string out;
    for (int i = 0; i < PunctuationChars->Count(); ++i) {
        const char16_t c = char16_t(PunctuationChars->Int(i));
        if (c >= 0x20 && !SpaceChars->Contains(c) && c != u'"')
            out += c;
    }
    return out;
}

std::u16string Listed(const std::u16string& set)
{
    std::u16string out;
    for (char16_t c : DisplayablePunctuation())
        if (set.find(c) == std::u16string::npos)
            out += (out.empty() ? u"" : u" ") + std::u16string(1, c);
    return out;
}

// The set without its displayable members, plus those its edit leaves out.
std::u16string FromEdit(const std::u16string& set, const std::u16string& edit)
{
    const std::u16string shown = DisplayablePunctuation();
    std::u16string out;
    for (char16_t c : set)
        if (shown.find(c) == std::u16string::npos)
            out += c;
    for (char16_t c : shown)
        if (edit.find(c) == std::u16string::npos)
            out += c;
    std::sort(out.begin(), out.end());
    return out;
}

class TAutocorrectRulesForm : public TFormatDlgForm {
public:
    explicit TAutocorrectRulesForm(TAutocorrectLangOptions& o)
        : TFormatDlgForm(nullptr, u"Smart Space Management", kRulesHelp), Options(o)
    {
        REdt = new TEdit(this);
        REdt->SetParent(this);
        LEdt = new TEdit(this);
        LEdt->SetParent(this);
        TLabel* rl = NewLabel(this, u"Space &BEFORE the following characters:", REdt);
        TLabel* ll = NewLabel(this, u"Space &AFTER the following characters:", LEdt);
        TwoSpacesBox = NewCheck(this, u"Allow double &space between sentences", 0, false);
        NbspBox = NewCheck(this, u"Use &nonbreaking spaces when required", 0, false);
        ThinNbspLbl = NewLabel(this, u"Use thin nonbreaking spaces with");
        ThinNbspBox1 = NewCheck(this, u"; ! ?", 0, false);
        ThinNbspBox2 = NewCheck(this, u"\u00AB \u00BB", 0, false);
        ThinNbspBox3 = NewCheck(this, u":", 0, false);
        NbspBox->OnClick = [this](TObject*) { NbspBoxClick(); };
        RMapBtn = NewButton(this, u"...");
        LMapBtn = NewButton(this, u"...");
        for (TButton* b : {RMapBtn, LMapBtn}) {
            b->Hint = u"Character map";
            b->ShowHint = true;
        }
        RMapBtn->OnClick = [this](TObject*) { PickCharacter(REdt); };
        LMapBtn->OnClick = [this](TObject*) { PickCharacter(LEdt); };
        TLayoutGrid grid(ScaleByUIFont(4));
        grid.Add(rl, 0, 0, 1, 4);
        grid.Add(REdt, 1, 0, 1, 4, ScaleByUIFont(320));
        grid.Add(RMapBtn, 1, 4, 1, 1, ScaleByUIFont(24));
        grid.Add(ll, 2, 0, 1, 4);
        grid.Add(LEdt, 3, 0, 1, 4, ScaleByUIFont(320));
        grid.Add(LMapBtn, 3, 4, 1, 1, ScaleByUIFont(24));
        grid.Add(TwoSpacesBox, 4, 0, 1, 4);
        grid.Add(NbspBox, 5, 0, 1, 4);
        grid.Add(ThinNbspLbl, 6, 0);
        grid.Add(ThinNbspBox1, 6, 1);
        grid.Add(ThinNbspBox2, 6, 2);
        grid.Add(ThinNbspBox3, 6, 3);
        PlaceContent(grid);
        LEdt->SetText(Listed(o.SL));
        REdt->SetText(Listed(o.SR));
        TwoSpacesBox->SetChecked(o.Flags2 & ac2DoubleSpace);
        NbspBox->SetChecked(o.Flags2 & ac2NonBreakingSpaces);
        ThinNbspBox1->SetChecked(o.Flags2 & ac2ThinBeforeExclaim);
        ThinNbspBox2->SetChecked(o.Flags2 & ac2ThinInGuillemets);
        ThinNbspBox3->SetChecked(o.Flags2 & ac2ThinBeforeColon);
        const bool french = o.Language == LangFrench;
        for (TControl* c : std::initializer_list<TControl*>{ThinNbspLbl, ThinNbspBox1, ThinNbspBox2, ThinNbspBox3})
            c->SetVisible(french);
        NbspBoxClick();
    }
    // The symbol picker offers the characters the edits may list; the one
    // chosen is added unless there, and selected.
    void PickCharacter(TEdit* edit)
    {
        const std::u16string shown = DisplayablePunctuation();
        const std::vector<uint16_t> codes(shown.begin(), shown.end());
        std::u16string font = u"Times New Roman";
        const int32_t code = ShowSymbolPicker(font, codes.empty() ? 0 : codes.front(), &codes, 1);
        if (code <= 0)
            return;
        std::u16string text = edit->Text();
        size_t at = text.find(char16_t(code));
        if (at == std::u16string::npos) {
            if (!text.empty() && text.back() != u' ')
                text += u' ';
            at = text.size();
            text += char16_t(code);
            edit->SetText(text);
        }
        edit->SetFocus();
        edit->SetSelStart(int(at));
        edit->SetSelLength(1);
    }
    void NbspBoxClick()
    {
        const bool on = NbspBox->Checked();
        for (TControl* c : std::initializer_list<TControl*>{ThinNbspLbl, ThinNbspBox1, ThinNbspBox2, ThinNbspBox3})
            c->SetEnabled(on);
    }
    void Apply()
    {
        Options.SL = FromEdit(Options.SL, LEdt->Text());
        Options.SR = FromEdit(Options.SR, REdt->Text());
        uint8_t f = Options.Flags2 & uint8_t(ac2SmartQuotes | 0x08 | 0x10);
        if (TwoSpacesBox->Checked())
            f |= ac2DoubleSpace;
        if (NbspBox->Checked())
            f |= ac2NonBreakingSpaces;
        if (ThinNbspBox1->Checked())
            f |= ac2ThinBeforeExclaim;
        if (ThinNbspBox2->Checked())
            f |= ac2ThinInGuillemets;
        if (ThinNbspBox3->Checked())
            f |= ac2ThinBeforeColon;
        Options.Flags2 = f;
    }
    TAutocorrectLangOptions& Options;
    TEdit *REdt, *LEdt;
    TButton *RMapBtn, *LMapBtn;
    TCheckBox *TwoSpacesBox, *NbspBox, *ThinNbspBox1, *ThinNbspBox2, *ThinNbspBox3;
    TLabel* ThinNbspLbl;
};

class TLangSpecificFlagsForm : public TFormatDlgForm {
public:
    TLangSpecificFlagsForm(const std::u16string& title, const std::vector<std::string>& rules, uint32_t flags)
        : TFormatDlgForm(nullptr, title, 0)
    {
        ChkLstBx = new TListBox(this);
        ChkLstBx->SetParent(this);
        ChkLstBx->CheckMarks = true;
        std::vector<std::u16string> items;
        for (const std::string& r : rules)
            items.push_back(Utf8ToUtf16(r));
        ChkLstBx->SetItems(items);
        for (size_t i = 0; i < items.size(); ++i)
            ChkLstBx->SetItemCheckMark(int(i), (flags >> i) & 1 ? 1 : 0);
        TLayoutGrid grid(ScaleByUIFont(4));
        grid.Add(ChkLstBx, 0, 0, 1, 1, ScaleByUIFont(360), ScaleByUIFont(16) * int(items.size() + 1));
        PlaceContent(grid);
    }
    TListBox* ChkLstBx;
};

} // namespace

bool EditSmartSpaceRules(TAutocorrectLangOptions& options)
{
    TAutocorrectRulesForm f(options);
    f.SetActiveControl(f.Buttons()->OkButton);
    if (ShowDialog(f) != mrOk)
        return false;
    f.Apply();
    return true;
}

bool EditLangSpecificFlags(const std::u16string& title, int ruleSet, uint32_t& flags)
{
    const std::vector<std::string> rules = SpecificRuleTexts(ruleSet);
    TLangSpecificFlagsForm f(title, rules, flags);
    if (ShowDialog(f) != mrOk)
        return false;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (f.ChkLstBx->ItemCheckMark(int(i)))
            flags |= 1u << i;
        else
            flags &= ~(1u << i);
    }
    return true;
}

bool AddCaretWordToAutocorrect(TDoc& doc)
{
    TSpellcheckManager& m = GetSpellcheckManager();
    m.CheckWordAtCaret(doc);
    if (!m.CaretSpellchecker || m.CaretWord.Span.Length == 0)
        return false;
    const std::u16string word = m.CaretSpellchecker->AnsiToWide(m.CaretText);
    return OpenAutocorrectOptions(m.CaretLanguage, &word);
}

void InstallAutocorrectOptions()
{
    DialogHooks().NonBreakingDateSpaces = [](int32_t language) {
        return (GetAutocorrectManager().GetLangOptions(language).Flags2 & ac2NonBreakingSpaces) != 0;
    };
    AutocorrectServices.ListGallery = [](int kind, int32_t& defaultIndex) {
        std::vector<TAutoList*> lists = GalleryKindList(kind); // loads the gallery
        defaultIndex = GalleryDefaultIndex(kind);
        return lists;
    };
    ProofingServices.OpenAutocorrectOptions = [](int32_t language) { return OpenAutocorrectOptions(language); };
    RegisterCommandRoutine(cmAddToAutocorrect, [](int32_t) {
        if (TDoc* doc = GetCommandTargetDoc())
            AddCaretWordToAutocorrect(*doc);
    });
    RegisterCommandRoutine(cmAutoCorrectOptions, [](int32_t) {
        TDoc* doc = GetCommandTargetDoc();
        OpenAutocorrectOptions(doc ? SelectionLanguage(*doc) : LangEnglishUS);
    });
}
