#include "services/find_clip/FindReplaceForm.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <optional>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "foundation/Units.h"
#include "platform/Input.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/MakeControl.h"
#include "services/find_clip/SavedSearches.h"

TFindWindowServices FindWindowServices;

namespace {

// Freed by FreeFindReplaceForm while the toolkit still runs, never at exit.
TFindReplaceForm* Form = nullptr;

TFindReplaceForm*& FormSlot() { return Form; }

TFindWindowState& WS() { return FindWindowState(); }

// Where the window stood when first shown (its normal position).
POINT NormalCorner{};
bool SettingsLoaded = false;

void EnsureSettings()
{
    if (SettingsLoaded)
        return;
    SettingsLoaded = true;
    LoadFindSettings();
}

int S(int v) { return ScaleByUIFont(v); }

template <class T>
T* Make(TWinControl* parent, const std::u16string& caption, int x, int y, int w, int h)
{
    T* c = MakeControl<T>(parent, caption);
    c->SetBounds(S(x), S(y), S(w), S(h));
    return c;
}

TLabel* MakeLabel(TWinControl* parent, const std::u16string& caption, int x, int y, int w)
{
    auto* l = Make<TLabel>(parent, caption, x, y, w, 16);
    l->AutoSize = false;
    return l;
}

// Tabs typed or pasted into a box become ^t.
std::u16string WithTabEscapes(const std::u16string& s)
{
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'\t')
            out += u"^t";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

bool HandleAccessKey(TWinControl* parent, WORD key)
{
    auto accessKey = [](const std::u16string& caption) -> char16_t {
        for (size_t i = 0; i + 1 < caption.size(); ++i) {
            if (caption[i] != u'&')
                continue;
            if (caption[i + 1] != u'&')
                return char16_t(std::towupper(wint_t(caption[i + 1])));
            ++i;
        }
        return 0;
    };
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible())
            continue;
        if (auto* inner = dynamic_cast<TGroupBox*>(c); inner && HandleAccessKey(inner, key))
            return true;
        if (!c->Enabled() || accessKey(c->Caption()) != char16_t(key))
            continue;
        if (auto* l = dynamic_cast<TLabel*>(c)) {
            if (l->FocusControl && l->FocusControl->Visible() && l->FocusControl->Enabled()) {
                l->FocusControl->SetFocus();
                return true;
            }
            continue;
        }
        if (auto* b = dynamic_cast<TCheckBox*>(c)) {
            b->SetFocus();
            b->SetChecked(!b->Checked());
            if (b->OnClick)
                b->OnClick(b);
            return true;
        }
        if (auto* r = dynamic_cast<TRadioButton*>(c)) {
            r->SetFocus();
            r->SetChecked(true);
            if (r->OnClick)
                r->OnClick(r);
            return true;
        }
        if (auto* b = dynamic_cast<TButton*>(c)) {
            b->Click();
            return true;
        }
    }
    return false;
}

TFindReplaceForm::TFindReplaceForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner)
{
    SetCaption(u"Find/Replace");
    SetHelpTopic(6000);
    FormStyle = fsStayOnTop;
    KeyPreview = true;
    SetClientSize(S(493), S(229));
    PageControl = Make<TPageControl>(this, {}, 6, 4, 481, 24);
    auto* findSheet = new TTabSheet(this);
    findSheet->SetPageControl(PageControl);
    findSheet->SetCaption(u"Find");
    auto* replaceSheet = new TTabSheet(this);
    replaceSheet->SetPageControl(PageControl);
    replaceSheet->SetCaption(u"Replace");
    PageControl->OnChange = [this](TObject* s) { PageControlChange(s); };

    FindLbl = MakeLabel(this, u"&Find what:", 12, 34, 200);
    FindCmbBx = Make<TComboBox>(this, {}, 12, 52, 320, 22);
    FindLbl->FocusControl = FindCmbBx;
    FindSymbolBtn = Make<TButton>(this, u"^", 336, 51, 24, 24);
    FindSymbolBtn->OnClick = [this](TObject*) { ShowSymbolMenu(false); };
    FindFmtChkBx = Make<TCheckBox>(this, u"For&mat", 12, 76, 80, 18);
    ReplaceLbl = MakeLabel(this, u"&Replace with:", 12, 98, 200);
    ReplaceCmbBx = Make<TComboBox>(this, {}, 12, 116, 320, 22);
    ReplaceLbl->FocusControl = ReplaceCmbBx;
    ReplaceSymbolBtn = Make<TButton>(this, u"^", 336, 115, 24, 24);
    ReplaceSymbolBtn->OnClick = [this](TObject*) { ShowSymbolMenu(true); };
    RplcFmtChkBx = Make<TCheckBox>(this, u"Forma&t", 12, 140, 80, 18);
    static const char16_t* const barCaptions[4] = {u"Font", u"Paragraph", u"Style", u"Language"};
    static const int barWidths[4] = {52, 66, 52, 64};
    for (int side = 0; side < 2; ++side) {
        int x = 332;
        for (int i = 3; i >= 0; --i) {
            x -= barWidths[i];
            TSpeedButton* b = Make<TSpeedButton>(this, barCaptions[i], x, side ? 139 : 75, barWidths[i], 20);
            b->Flat = false;
            b->ShowHint = true;
            const int32_t command = FormatBarCommands[side][i];
            b->OnClick = [this, command](TObject*) {
                if (FReady && !WS().Busy)
                    FindWindowServices.RunCommand(command);
            };
            FormatBtns[side][i] = b;
        }
    }

    FindNextBtn = Make<TButton>(this, u"Find &Next", 370, 34, 115, 25);
    FindNextBtn->Default = true;
    SelectAllBtn = Make<TButton>(this, u"Find && &Select All", 370, 63, 115, 25);
    RplcBtn = Make<TButton>(this, u"Re&place", 370, 92, 115, 25);
    RplcAllBtn = Make<TButton>(this, u"Replace &All", 370, 121, 115, 25);
    MoreLessBtn = Make<TButton>(this, u"More", 370, 150, 115, 25);
    CloseBtn = Make<TButton>(this, u"Close", 370, 179, 115, 25);
    CloseBtn->Cancel = true;
    FindNextBtn->OnClick = [this](TObject*) { RunButton(0); };
    RplcBtn->OnClick = [this](TObject*) { RunButton(1); };
    RplcAllBtn->OnClick = [this](TObject*) { RunButton(3); };
    SelectAllBtn->OnClick = [this](TObject*) { RunButton(4); };
    CloseBtn->OnClick = [this](TObject*) { Close(); };
    MoreLessBtn->OnClick = [this](TObject*) {
        if (!FReady)
            return;
        WS().More = WS().More ? 0 : 1;
        if (!WS().More) {
            FindFmtChkBx->SetChecked(false);
            RplcFmtChkBx->SetChecked(false);
            UseFindFormat = UseReplaceFormat = false;
            FindFormat.Clear();
            ReplaceFormat.Clear();
        }
        UpdateLayout(true);
    };

    OptPanel = Make<TGroupBox>(this, u"Options", 12, 164, 350, 80);
    WholeWordsChkBx = Make<TCheckBox>(OptPanel, u"&Whole words", 10, 18, 150, 18);
    MatchChkBx = Make<TCheckBox>(OptPanel, u"&Exact match", 10, 38, 150, 18);
    WildcardChkBx = Make<TCheckBox>(OptPanel, u"&Use wildcards", 10, 58, 150, 18);
    DirectionLbl = MakeLabel(OptPanel, u"Direction:", 180, 18, 150);
    DirectionCmbBx = Make<TComboBox>(OptPanel, {}, 180, 36, 150, 22);
    DirectionCmbBx->Style = csDropDownList;
    DirectionCmbBx->SetItems({u"Backward", u"Forward"});
    for (TCheckBox* c : {WholeWordsChkBx, MatchChkBx, WildcardChkBx, FindFmtChkBx, RplcFmtChkBx})
        c->OnClick = [this](TObject* s) { OptionChanged(s); };
    DirectionCmbBx->OnChange = [this](TObject* s) { OptionChanged(s); };

    SearchScopeLbl = MakeLabel(this, {}, 12, 208, 350);
    SearchScopeLbl->Font()->SetStyle(fsBold);
    SearchScopeLbl2 = MakeLabel(this, u"Search:", 12, 208, 60);
    SearchScopeLbl2->Font()->SetStyle(fsBold);
    SelRadBtn = Make<TRadioButton>(this, u"se&lection", 80, 206, 100, 18);
    WholeDocRadBtn = Make<TRadioButton>(this, u"w&hole document", 185, 206, 150, 18);
    SelRadBtn->OnClick = [this](TObject*) { WS().ScopeChoice = 1; };
    WholeDocRadBtn->OnClick = [this](TObject*) { WS().ScopeChoice = 2; };

    FindCmbBx->OnChange = [this](TObject*) { BoxChanged(FindCmbBx); };
    ReplaceCmbBx->OnChange = [this](TObject*) { BoxChanged(ReplaceCmbBx); };
    OnClose = [](TObject*, TCloseAction& action) {
        action = caHide;
        if (TDoc* doc = FindWindowServices.ActiveDoc())
            ClearSearchAnchor(*doc);
    };
    OnActivate = [this](TObject*) { RefreshScope(); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        if ((shift & ssAlt) && !(shift & ssCtrl) && key >= 'A' && key <= 'Z' && HandleAccessKey(this, key))
            key = 0;
        if (key == VK_RETURN && !(shift & (ssAlt | ssCtrl))) {
            // Enter in the replace box keeps its text; anywhere else it finds the next match.
            if (ReplaceCmbBx->Focused()) {
                TakeTexts();
                MoveToHistory(WS().ReplaceHistory, WS().ReplaceText);
                ReplaceCmbBx->SetItems(WS().ReplaceHistory);
                ReplaceCmbBx->SetText(WS().ReplaceText);
            } else if (!FindCmbBx->Focused() && ActiveControl() && dynamic_cast<TButton*>(ActiveControl())) {
                dynamic_cast<TButton*>(ActiveControl())->Click();
            } else {
                FindNextBtn->Click();
            }
            key = 0;
        }
    };
    FReady = true;
}

void TFindReplaceForm::BoxChanged(TComboBox* box)
{
    if (!FReady)
        return;
    const std::u16string text = box->Text();
    const std::u16string escaped = WithTabEscapes(text);
    if (escaped != text) {
        FReady = false;
        box->SetText(escaped);
        FReady = true;
    }
    TakeTexts();
}

void TFindReplaceForm::TakeTexts()
{
    WS().FindText = FindCmbBx->Text();
    WS().ReplaceText = ReplaceCmbBx->Text();
}

void TFindReplaceForm::OptionChanged(TObject* sender)
{
    if (!FReady)
        return;
    auto bit = [](uint8_t b, bool on) { FindOptionFlags = on ? (FindOptionFlags | b) : (FindOptionFlags & ~b); };
    if (sender == MatchChkBx)
        bit(foExact, MatchChkBx->Checked());
    else if (sender == WholeWordsChkBx && WholeWordsChkBx->Enabled())
        bit(foWholeWords, WholeWordsChkBx->Checked());
    else if (sender == WildcardChkBx) {
        bit(foWildcards, WildcardChkBx->Checked());
        UpdateLayout(false);
    } else if (sender == DirectionCmbBx)
        bit(foBackwards, DirectionCmbBx->ItemIndex() == 0);
    else if (sender == FindFmtChkBx) {
        UseFindFormat = FindFmtChkBx->Checked();
        if (!UseFindFormat)
            FindFormat.Clear();
        UpdateLayout(false);
    } else if (sender == RplcFmtChkBx) {
        UseReplaceFormat = RplcFmtChkBx->Checked();
        if (!UseReplaceFormat)
            ReplaceFormat.Clear();
        UpdateLayout(false);
    }
}

void TFindReplaceForm::PageControlChange(TObject*)
{
    WS().Page = uint8_t(PageControl->ActivePageIndex());
    UpdateLayout(false);
}

void TFindReplaceForm::UpdateLayout(bool resize)
{
    const bool wasReady = FReady;
    FReady = false;
    const bool more = WS().More != 0, replacePage = WS().Page == 1;
    if (PageControl->ActivePageIndex() != WS().Page)
        PageControl->SetActivePageIndex(WS().Page);
    FindFmtChkBx->SetVisible(more);
    FindFmtChkBx->SetChecked(UseFindFormat);
    ReplaceLbl->SetVisible(replacePage);
    ReplaceCmbBx->SetVisible(replacePage);
    ReplaceSymbolBtn->SetVisible(replacePage);
    RplcFmtChkBx->SetVisible(replacePage && more);
    RplcFmtChkBx->SetChecked(UseReplaceFormat);
    for (int side = 0; side < 2; ++side) {
        const bool shown = more && (side ? replacePage && UseReplaceFormat : UseFindFormat);
        for (int i = 0; i < 4; ++i) {
            FormatBtns[side][i]->SetVisible(shown);
            FormatBtns[side][i]->Hint = FormatBarHint(FormatBarCommands[side][i]);
        }
    }
    OptPanel->SetVisible(more);
    const bool wildcards = (FindOptionFlags & foWildcards) != 0;
    WholeWordsChkBx->SetChecked((FindOptionFlags & foWholeWords) && !wildcards);
    WholeWordsChkBx->SetEnabled(!wildcards);
    MatchChkBx->SetChecked(FindOptionFlags & foExact);
    WildcardChkBx->SetChecked(wildcards);
    DirectionCmbBx->SetItemIndex((FindOptionFlags & foBackwards) ? 0 : 1);
    MoreLessBtn->SetCaption(more ? u"Less" : u"More");
    RplcBtn->SetVisible(replacePage);
    RplcAllBtn->SetVisible(replacePage);
    if (resize) {
        const int top = replacePage ? 164 : 100;
        OptPanel->SetTop(S(top));
        SetClientHeight(S(more ? top + 110 : 229 - 20));
        SearchScopeLbl->SetTop(ClientHeight() - S(20));
        SearchScopeLbl2->SetTop(ClientHeight() - S(20));
        SelRadBtn->SetTop(ClientHeight() - S(22));
        WholeDocRadBtn->SetTop(ClientHeight() - S(22));
    }
    FReady = wasReady;
}

void TFindReplaceForm::RefreshScope()
{
    TDoc* doc = FindWindowServices.ActiveDoc();
    bool radios = false;
    std::u16string label;
    if (doc) {
        TSearchState& s = SearchStateOf(*doc);
        const bool plainSelection = HasSelection(*doc) && !s.Found;
        if (s.ScopeKind == 1)
            plainSelection ? void(radios = true) : void(label = u"Searching selection");
        else if (s.ScopeKind == 2)
            label = u"Searching document remainder";
        else
            radios = plainSelection;
        if (radios) {
            SelRadBtn->SetChecked(s.ScopeKind == 1);
            WholeDocRadBtn->SetChecked(s.ScopeKind != 1);
        }
    }
    SearchScopeLbl->SetCaption(label);
    SearchScopeLbl->SetVisible(!radios);
    SearchScopeLbl2->SetVisible(radios);
    SelRadBtn->SetVisible(radios);
    WholeDocRadBtn->SetVisible(radios);
    if (!radios)
        WS().ScopeChoice = 0;
}

void TFindReplaceForm::ShowSymbolMenu(bool replace, TControl* under)
{
    auto* menu = new TPopupMenu(this);
    for (const TEscapeEntry& e : EscapeTable) {
        if (!(e.Modes & (replace ? 2 : 1)))
            continue;
        auto* item = new TMenuItem(menu);
        item->Caption = zrv::platform::Utf8ToUtf16(e.Caption);
        const char16_t letter = e.Letter;
        item->OnClick = [this, replace, letter](TObject*) {
            TComboBox* box = replace ? ReplaceCmbBx : FindCmbBx;
            box->SetText(box->Text() + u"^" + std::u16string(1, letter));
            TakeTexts();
        };
        menu->Items()->Add(item);
    }
    TControl* b = under ? under : (replace ? ReplaceSymbolBtn : FindSymbolBtn);
    const POINT at = b->ClientToScreen(POINT{0, b->Height()});
    menu->Popup(at.x, at.y);
    delete menu;
}

void TFindReplaceForm::RunButton(int kind)
{
    if (WS().Busy)
        return;
    TakeTexts();
    TDoc* doc = FindWindowServices.ActiveDoc();
    if (!doc)
        return;
    if (kind == 4)
        ReplaceAll(*doc, false, false);
    else
        RunFindAction(*doc, kind);
    SaveFindSettings();
    FindCmbBx->SetItems(WS().FindHistory);
    ReplaceCmbBx->SetItems(WS().ReplaceHistory);
    FReady = false;
    FindCmbBx->SetText(WS().FindText);
    ReplaceCmbBx->SetText(WS().ReplaceText);
    FReady = true;
    RefreshScope();
}

std::u16string FormatBarHint(int32_t command)
{
    const bool replacement = command % 2 == 0;
    const TFindFormatWords w = DescribeFindFormat(replacement ? ReplaceFormat : FindFormat, replacement);
    switch (command) {
    case 12001:
    case 12002:
        if (!w.Font.empty())
            return w.Font;
        return replacement ? u"No font format specified to format found text with"
                           : u"No font format specified to search for";
    case 9001:
    case 9002:
        if (!w.Paragraph.empty())
            return w.Paragraph;
        return replacement ? u"No paragraph format specified to format found text with"
                           : u"No paragraph format specified to search for";
    case 9301:
    case 9302:
        if (!w.Style.empty())
            return w.Style;
        return replacement ? u"No style specified to apply to found text" : u"No style specified to search for";
    case 12441:
    case 12442:
        if (!w.Language.empty())
            return w.Language;
        return replacement ? u"No language specified to mark found text with" : u"No language specified to search for";
    default: return {};
    }
}

TFindReplaceForm* GetFindReplaceForm()
{
    if (!FormSlot())
        FormSlot() = new TFindReplaceForm(nullptr);
    return FormSlot();
}

void FreeFindReplaceForm()
{
    delete FormSlot();
    FormSlot() = nullptr;
}

TFindReplaceForm* ExistingFindReplaceForm() { return FormSlot(); }

void RefreshFindWindowLayout()
{
    if (FormSlot())
        FormSlot()->UpdateLayout(false);
}

namespace {

// With the option on, the find tool of the side panel stands in for the
// window, which is only placed for the day it is shown.
bool UseFindPanelInstead(TFindReplaceForm& f, int page)
{
    const TEditOptions* e = LiveOptions().Edit;
    if (!e || !(e->Flags & eoCtrlFOpensFindPanel))
        return false;
    const bool firstShow = !f.Placed;
    f.ShowFloating(false);
    if (firstShow)
        NormalCorner = POINT{f.Left(), f.Top()};
    return FindWindowServices.ShowFindPanel(page);
}

} // namespace

void ShowFindWindow(int page)
{
    EnsureSettings();
    TFindReplaceForm* f = GetFindReplaceForm();
    const bool firstShow = !f->Placed;
    WS().Page = uint8_t(page);
    const TEditOptions* e = LiveOptions().Edit;
    TDoc* doc = FindWindowServices.ActiveDoc();
    const TList* shapes = doc ? doc->SelectionLists[slSelectedShapes] : nullptr;
    if (doc && (!e || (e->Flags & eoFindWordAtCursor)) && !(shapes && shapes->Count() > 0)) {
        // A selection inside one paragraph (up to 1024 characters), else the
        // word at the caret, becomes the find text.
        TCompoundFragment& sel = SelectionRanges(*doc);
        std::optional<TDocRange> taken;
        if (HasSelection(*doc)) {
            if (sel.Count() == 1) {
                TDocRange r = sel.GetRange(0);
                if (CompareDocPos(r.End, r.Start) < 0)
                    std::swap(r.Start, r.End);
                if (r.Start.Par == r.End.Par && r.End.Offset - r.Start.Offset <= 1024)
                    taken = r;
            }
        } else if (const TDocPiece w = GetWordAt(*doc, doc->Caret); w.Length > 0) {
            taken = TDocRange{TDocPos{w.Par, w.Offset}, TDocPos{w.Par, w.Offset + w.Length}};
        }
        if (taken) {
            const std::u16string& t = SearchTextOf(*doc, taken->Start.Par);
            const std::u16string piece =
                t.substr(size_t(taken->Start.Offset), size_t(taken->End.Offset - taken->Start.Offset));
            WS().FindText = EscapeForPattern(WriteAsPattern(piece), (FindOptionFlags & foWildcards) != 0);
        }
    }
    f->FindCmbBx->SetItems(WS().FindHistory);
    f->ReplaceCmbBx->SetItems(WS().ReplaceHistory);
    f->FindCmbBx->SetText(WS().FindText);
    f->ReplaceCmbBx->SetText(WS().ReplaceText);
    f->UpdateLayout(!f->Placed);
    f->PageControlChange(nullptr);
    f->RefreshScope();
    if (UseFindPanelInstead(*f, page))
        return;
    f->ShowFloating(true);
    if (firstShow)
        NormalCorner = POINT{f->Left(), f->Top()};
    f->BringToFront();
    f->SetActiveControl(f->FindCmbBx);
    f->FindCmbBx->SetFocus();
}

bool FindWindowCorners(POINT& current, POINT& normal)
{
    TFindReplaceForm* f = ExistingFindReplaceForm();
    if (!f || !f->Visible())
        return false;
    current = POINT{f->Left(), f->Top()};
    normal = NormalCorner;
    return true;
}

void RunFindCommand(int kind)
{
    EnsureSettings();
    FindWindowServices.FlushUIUpdate();
    TDoc* doc = FindWindowServices.ActiveDoc();
    if (!doc)
        return;
    const bool panel = FindWindowServices.FindPanelShown();
    switch (kind) {
    case 0:
        if (WS().FindDone || panel)
            FindNext(*doc);
        else
            ShowFindWindow(0);
        break;
    case 1:
    case 3:
        if (WS().ReplaceDone || (panel && WS().More))
            RunFindAction(*doc, kind);
        else
            ShowFindWindow(1);
        break;
    case 2: RunFindAction(*doc, 2); break;
    default: break;
    }
}

void RunFindOptionCommand(int32_t id)
{
    switch (id) {
    case 3669:
        WS().FindHistory.clear();
        WS().ReplaceHistory.clear();
        break;
    case 3670: FindOptionFlags ^= foWholeWords; break;
    case 3671: FindOptionFlags ^= foExact; break;
    case 3672: FindOptionFlags ^= foWildcards; break;
    case 3675:
        if (TEditOptions* e = LiveOptions().Edit)
            e->Flags ^= eoCtrlFOpensFindPanel;
        return;
    case 3676: {
        // The window opens even while the panel takes its place.
        TEditOptions* e = LiveOptions().Edit;
        const uint32_t kept = e ? e->Flags : 0;
        if (e)
            e->Flags &= ~uint32_t(eoCtrlFOpensFindPanel);
        ShowFindWindow(WS().Page);
        if (e)
            e->Flags = kept;
        return;
    }
    default: return;
    }
    if (FormSlot())
        FormSlot()->UpdateLayout(false);
}

bool FindOptionCommandChecked(int32_t id)
{
    switch (id) {
    case 3670: return (FindOptionFlags & foWholeWords) && !(FindOptionFlags & foWildcards);
    case 3671: return FindOptionFlags & foExact;
    case 3672: return FindOptionFlags & foWildcards;
    case 3675: return LiveOptions().Edit && (LiveOptions().Edit->Flags & eoCtrlFOpensFindPanel);
    default: return false;
    }
}

bool FindOptionCommandEnabled(int32_t id)
{
    switch (id) {
    case 3669: return !WS().FindHistory.empty() || !WS().ReplaceHistory.empty();
    case 3670: return !(FindOptionFlags & foWildcards);
    default: return true;
    }
}

void LoadFindSettings()
{
    TOptionsHolder* o = GetOptionsHolder();
    if (!o)
        return;
    WS().More = uint8_t(std::clamp(o->FindSize, 0, 1));
    FindOptionFlags = uint8_t(o->FindTextFlags);
    WS().FindHistory = o->FindHistory;
    WS().ReplaceHistory = o->ReplaceHistory;
    if (const TGeneralOptions* g = LiveOptions().General)
        WS().HistoryLength = std::clamp(g->Histories, 0, 30);
}

void SaveFindSettings()
{
    TOptionsHolder* o = GetOptionsHolder();
    if (!o)
        return;
    o->FindSize = WS().More;
    o->FindTextFlags = FindOptionFlags;
    o->FindHistory = WS().FindHistory;
    o->ReplaceHistory = WS().ReplaceHistory;
}
