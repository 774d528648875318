#include "services/find_clip/FindReplaceForm.h"

#include <algorithm>
#include <cwctype>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "foundation/Imaging.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/AccessKeys.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindWindow.h"
#include "services/find_clip/MakeControl.h"
#include "services/find_clip/SavedSearches.h"
#include "resources/CommandIds.h"

namespace {

// Freed by FreeFindReplaceForm while the toolkit still runs, never at exit.
TFindReplaceForm* Form = nullptr;

TFindReplaceForm*& FormSlot() { return Form; }

TFindWindowState& WS() { return FindWindowState(); }

// The settings are read once, at the first use of the window or its commands.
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

TMoreLessButton::TMoreLessButton(TComponent* AOwner) : TSpeedButton(AOwner) { Flat = false; }

void TMoreLessButton::SetPointsUp(bool up)
{
    if (up == FUp)
        return;
    FUp = up;
    Invalidate();
}

void TMoreLessButton::Paint()
{
    RECT r{0, 0, FWidth, FHeight};
    FCanvas.Brush.SetColor(FColor);
    FCanvas.FillRect(r);
    if (!Flat)
        DrawEdge(FCanvas.Handle(), &r, BDR_RAISEDINNER, BF_RECT);
    const TColor ink = FEnabled ? clBtnText : clGrayText;
    const int arm = ScaleByDpi(3), gap = ScaleByDpi(4), pitch = ScaleByDpi(4);
    const int textW = FText.empty() ? 0 : FCanvas.TextWidth(FText);
    const int total = textW + (textW ? gap : 0) + 2 * arm + 1;
    int x = std::max(0, (FWidth - total) / 2);
    if (textW) {
        FCanvas.Brush.SetStyle(bsClear);
        FCanvas.Font.SetColor(ink);
        RECT t{x, 0, x + textW, FHeight};
        FCanvas.DrawText(FText, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += textW + gap;
    }
    // Two chevrons one above the other, each two pixels thick.
    FCanvas.Pen.SetColor(ink);
    const int top = (FHeight - (pitch + arm + 2)) / 2;
    for (int i = 0; i < 2; ++i)
        for (int t = 0; t < 2; ++t) {
            const int y = top + i * pitch + t;
            const int tip = FUp ? y : y + arm, ends = FUp ? y + arm : y;
            FCanvas.MoveTo(x, ends);
            FCanvas.LineTo(x + arm, tip);
            FCanvas.LineTo(x + 2 * arm + 1, ends - (FUp ? -1 : 1));
        }
}

bool HandleAccessKey(TWinControl* parent, WORD key)
{
    auto accessKey = [](const std::u16string& caption) {
        return char16_t(std::towupper(wint_t(zrv::platform::CaptionAccessChar(caption))));
    };
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible())
            continue;
        if (auto* inner = dynamic_cast<TWinControl*>(c); inner && inner->ControlCount() && HandleAccessKey(inner, key))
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
    PageControl = Make<TPageControl>(this, {}, 6, 6, 358, 130);
    auto* findSheet = new TTabSheet(this);
    findSheet->SetPageControl(PageControl);
    findSheet->SetCaption(u"Find");
    auto* replaceSheet = new TTabSheet(this);
    replaceSheet->SetPageControl(PageControl);
    replaceSheet->SetCaption(u"Replace");
    PageControl->OnChange = [this](TObject* s) { PageControlChange(s); };
    // The page's controls stand on one panel over the sheets, so both pages
    // share them; it sits where the sheet starts, whatever the tab height.
    InnerPnl = new TPanel(this);
    InnerPnl->SetParent(this);
    InnerPnl->BevelOuter = bvNone;
    InnerPnl->ShowCaption = false;
    const RECT sheet = PageControl->DisplayRect();
    InnerPnl->SetBounds(PageControl->Left() + sheet.left + 2, PageControl->Top() + sheet.top + 2,
                        sheet.right - sheet.left - 4, S(97));

    FindLbl = MakeLabel(InnerPnl, u"&Find what:", 4, 0, 120);
    FindCmbBx = Make<TComboBox>(InnerPnl, {}, 4, 16, 290, 22);
    FindLbl->FocusControl = FindCmbBx;
    FindFmtChkBx = Make<TCheckBox>(InnerPnl, u"For&mat", 4, 42, 80, 18);
    ReplaceLbl = MakeLabel(InnerPnl, u"&Replace with:", 4, 52, 120);
    ReplaceCmbBx = Make<TComboBox>(InnerPnl, {}, 4, 68, 290, 22);
    ReplaceLbl->FocusControl = ReplaceCmbBx;
    RplcFmtChkBx = Make<TCheckBox>(InnerPnl, u"Forma&t", 4, 94, 80, 18);
    FindSymbolBtn = MakeControl<TButton>(InnerPnl, u"^");
    FindSymbolBtn->OnClick = [this](TObject*) { ShowSymbolMenu(false); };
    ReplaceSymbolBtn = MakeControl<TButton>(InnerPnl, u"^");
    ReplaceSymbolBtn->OnClick = [this](TObject*) { ShowSymbolMenu(true); };
    static const char16_t* const barCaptions[4] = {u"Font", u"Paragraph", u"Style", u"Language"};
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i) {
            TSpeedButton* b = MakeControl<TSpeedButton>(InnerPnl, barCaptions[i]);
            b->Flat = false;
            b->ShowHint = true;
            const int32_t command = FormatBarCommands[side][i];
            b->OnClick = [this, command](TObject*) {
                if (FReady && !WS().Busy)
                    FindCommandServices.RunCommand(command);
            };
            FormatBtns[side][i] = b;
        }

    FindNextBtn = Make<TButton>(this, u"Find &Next", 372, 6, 115, 21);
    FindNextBtn->Default = true;
    SelectAllBtn = Make<TButton>(this, u"Find && &Select All", 372, 29, 115, 21);
    RplcBtn = Make<TButton>(this, u"Re&place", 372, 52, 115, 21);
    RplcAllBtn = Make<TButton>(this, u"Replace &All", 372, 75, 115, 21);
    MoreLessBtn = Make<TMoreLessButton>(this, u"More", 372, 98, 115, 21);
    CloseBtn = Make<TButton>(this, u"Close", 372, 121, 115, 21);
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
            SearchOptions.UseFind = SearchOptions.UseReplace = false;
            SearchOptions.Find.Clear();
            SearchOptions.Replace.Clear();
        }
        UpdateLayout(true);
    };

    // The options take the room More adds under the buttons.
    OptPanel = Make<TPanel>(this, u"Options", 372, 141, 115, 76);
    OptPanel->BevelOuter = bvNone;
    OptPanel->ShowCaption = false;
    WholeWordsChkBx = Make<TCheckBox>(OptPanel, u"&Whole words", 0, 0, 115, 18);
    MatchChkBx = Make<TCheckBox>(OptPanel, u"&Exact match", 0, 18, 115, 18);
    WildcardChkBx = Make<TCheckBox>(OptPanel, u"&Use wildcards", 0, 36, 115, 18);
    DirectionCmbBx = Make<TComboBox>(OptPanel, {}, 0, 54, 115, 22);
    DirectionCmbBx->Style = csDropDownList;
    DirectionCmbBx->SetItems({u"Backward", u"Forward"});
    for (TCheckBox* c : {WholeWordsChkBx, MatchChkBx, WildcardChkBx, FindFmtChkBx, RplcFmtChkBx})
        c->OnClick = [this](TObject* s) { OptionChanged(s); };
    DirectionCmbBx->OnChange = [this](TObject* s) { OptionChanged(s); };

    // The scope shares the find label's row, flush with the panel's right edge.
    SearchScopeLbl = MakeLabel(InnerPnl, {}, 0, 0, 250);
    SearchScopeLbl->Alignment = taRightJustify;
    SearchScopeLbl2 = MakeLabel(InnerPnl, u"Search:", 0, 0, 54);
    SelRadBtn = MakeControl<TRadioButton>(InnerPnl, u"se&lection");
    WholeDocRadBtn = MakeControl<TRadioButton>(InnerPnl, u"w&hole document");
    const int rowEnd = InnerPnl->Width() - S(2);
    for (auto [c, fromEnd, w] : {std::tuple<TControl*, int, int>{SearchScopeLbl, 250, 250}, {SearchScopeLbl2, 264, 54},
                                 {SelRadBtn, 210, 80}, {WholeDocRadBtn, 130, 130}}) {
        c->SetBounds(rowEnd - S(fromEnd), 0, S(w), S(16));
        c->Font()->SetStyle(fsBold);
    }
    SelRadBtn->OnClick = [this](TObject*) { WS().ScopeChoice = 1; };
    WholeDocRadBtn->OnClick = [this](TObject*) { WS().ScopeChoice = 2; };

    FindCmbBx->OnChange = [this](TObject*) { BoxChanged(FindCmbBx); };
    ReplaceCmbBx->OnChange = [this](TObject*) { BoxChanged(ReplaceCmbBx); };
    OnClose = [](TObject*, TCloseAction& action) {
        action = caHide;
        for (TDoc* doc : FindCommandServices.OpenDocs())
            ClearSearchAnchor(*doc);
    };
    // The scope choice works only while the window is active.
    auto scopeEnabled = [this](bool on) {
        for (TControl* c : std::initializer_list<TControl*>{SearchScopeLbl, SearchScopeLbl2, SelRadBtn, WholeDocRadBtn})
            c->SetEnabled(on);
    };
    OnActivate = [this, scopeEnabled](TObject*) {
        scopeEnabled(true);
        RefreshScope();
    };
    OnDeactivate = [scopeEnabled](TObject*) { scopeEnabled(false); };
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
    auto bit = [](uint8_t b, bool on) { SearchOptions.Flags = on ? (SearchOptions.Flags | b) : (SearchOptions.Flags & ~b); };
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
        SearchOptions.UseFind = FindFmtChkBx->Checked();
        if (!SearchOptions.UseFind)
            SearchOptions.Find.Clear();
        UpdateLayout(false);
    } else if (sender == RplcFmtChkBx) {
        SearchOptions.UseReplace = RplcFmtChkBx->Checked();
        if (!SearchOptions.UseReplace)
            SearchOptions.Replace.Clear();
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
    const int m = more ? 1 : 0;
    if (PageControl->ActivePageIndex() != WS().Page)
        PageControl->SetActivePageIndex(WS().Page);
    FindFmtChkBx->SetVisible(more);
    FindFmtChkBx->SetChecked(SearchOptions.UseFind);
    ReplaceLbl->SetVisible(replacePage);
    ReplaceCmbBx->SetVisible(replacePage);
    ReplaceLbl->SetTop(S(52 + 40 * m));
    ReplaceCmbBx->SetTop(S(68 + 40 * m));
    RplcFmtChkBx->SetTop(S(94 + 40 * m));
    TComboBox* const boxes[2] = {FindCmbBx, ReplaceCmbBx};
    TButton* const symbols[2] = {FindSymbolBtn, ReplaceSymbolBtn};
    static const int barWidths[4] = {44, 62, 44, 58};
    for (int side = 0; side < 2; ++side) {
        TComboBox* box = boxes[side];
        // Square, and of the glyph's parity so the glyph sits centred.
        const int glyph = ScaleByDpi(16);
        int square = std::max(box->Height() + 2, ScaleByDpi(20));
        if ((square - glyph) % 2)
            ++square;
        symbols[side]->SetBounds(box->Left() + box->Width() + S(3), box->Top() + (box->Height() - square) / 2,
                                 square, square);
        const bool shown = more && (side ? replacePage && SearchOptions.UseReplace : SearchOptions.UseFind);
        int x = box->Left() + box->Width();
        for (int i = 3; i >= 0; --i) {
            x -= S(barWidths[i]);
            FormatBtns[side][i]->SetBounds(x, box->Top() + box->Height() + S(3), S(barWidths[i]), S(20));
            FormatBtns[side][i]->SetVisible(shown);
            FormatBtns[side][i]->Hint = FormatBarHint(FormatBarCommands[side][i]);
        }
    }
    ReplaceSymbolBtn->SetVisible(replacePage);
    RplcFmtChkBx->SetVisible(replacePage && more);
    RplcFmtChkBx->SetChecked(SearchOptions.UseReplace);
    OptPanel->SetVisible(more);
    const bool wildcards = (SearchOptions.Flags & foWildcards) != 0;
    WholeWordsChkBx->SetChecked((SearchOptions.Flags & foWholeWords) && !wildcards);
    WholeWordsChkBx->SetEnabled(!wildcards);
    MatchChkBx->SetChecked(SearchOptions.Flags & foExact);
    WildcardChkBx->SetChecked(wildcards);
    DirectionCmbBx->SetItemIndex((SearchOptions.Flags & foBackwards) ? 0 : 1);
    MoreLessBtn->SetCaption(more ? u"Less" : u"More");
    MoreLessBtn->SetPointsUp(more);
    RplcBtn->SetVisible(replacePage);
    RplcAllBtn->SetVisible(replacePage);
    // The shown buttons stack from the top.
    int top = S(6);
    for (TControl* b : std::initializer_list<TControl*>{FindNextBtn, SelectAllBtn, RplcBtn, RplcAllBtn, MoreLessBtn,
                                                        CloseBtn}) {
        if (!b->Visible())
            continue;
        b->SetTop(top);
        top += S(23);
    }
    OptPanel->SetTop(top + S(3));
    if (resize) {
        const int oldHeight = Height(), oldBottom = Top() + Height();
        InnerPnl->SetHeight(S(97 + 80 * m));
        PageControl->SetHeight(S(130 + 80 * m));
        SetClientHeight(S(145 + 80 * m));
        TCustomForm* main = GetMainForm();
        if (Placed && main) {
            const int mainBottom = main->Top() + main->Height();
            if (Height() > oldHeight)
                SetTop(std::min(Top(), mainBottom - Height()));
            else if (Height() < oldHeight && oldBottom >= mainBottom)
                SetTop(Top() + oldHeight - Height());
        }
    }
    FReady = wasReady;
}

void TFindReplaceForm::RefreshScope()
{
    TDoc* doc = FindCommandServices.ActiveDoc();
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
    TDoc* doc = FindCommandServices.ActiveDoc();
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
    const TFindFormatWords w = DescribeFindFormat(SearchOptions.Format(replacement), replacement);
    switch (command) {
    case cmFindFontFormat:
    case cmReplaceFontFormat:
        if (!w.Font.empty())
            return w.Font;
        return replacement ? u"No font format specified to format found text with"
                           : u"No font format specified to search for";
    case cmFindParaFormat:
    case cmReplaceParaFormat:
        if (!w.Paragraph.empty())
            return w.Paragraph;
        return replacement ? u"No paragraph format specified to format found text with"
                           : u"No paragraph format specified to search for";
    case cmFindStyle:
    case cmReplaceStyle:
        if (!w.Style.empty())
            return w.Style;
        return replacement ? u"No style specified to apply to found text" : u"No style specified to search for";
    case cmFindLanguage:
    case cmReplaceLanguage:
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

void HideFindWindow()
{
    if (FormSlot() && FormSlot()->Visible())
        FormSlot()->Hide();
}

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
        f.NormalCorner = POINT{f.Left(), f.Top()};
    return FindCommandServices.ShowFindPanel(page);
}

} // namespace

void ShowFindWindow(int page)
{
    EnsureSettings();
    TFindReplaceForm* f = GetFindReplaceForm();
    const bool firstShow = !f->Placed;
    WS().Page = uint8_t(page);
    const TEditOptions* e = LiveOptions().Edit;
    TDoc* doc = FindCommandServices.ActiveDoc();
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
            WS().FindText = EscapeForPattern(WriteAsPattern(piece), (SearchOptions.Flags & foWildcards) != 0);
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
        f->NormalCorner = POINT{f->Left(), f->Top()};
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
    normal = f->NormalCorner;
    return true;
}

void RunFindCommand(int kind)
{
    EnsureSettings();
    FindCommandServices.FlushUIUpdate();
    TDoc* doc = FindCommandServices.ActiveDoc();
    if (!doc)
        return;
    const bool panel = FindCommandServices.FindPanelShown();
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
    case cmClearSearchHistory:
        WS().FindHistory.clear();
        WS().ReplaceHistory.clear();
        break;
    case cmFindWholeWords: SearchOptions.Flags ^= foWholeWords; break;
    case cmFindExactMatch: SearchOptions.Flags ^= foExact; break;
    case cmFindWildcards: SearchOptions.Flags ^= foWildcards; break;
    case cmFindPanelInsteadOfDialog:
        if (TEditOptions* e = LiveOptions().Edit)
            e->Flags ^= eoCtrlFOpensFindPanel;
        return;
    case cmOpenFindReplaceDialog: {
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
    case cmFindWholeWords: return (SearchOptions.Flags & foWholeWords) && !(SearchOptions.Flags & foWildcards);
    case cmFindExactMatch: return SearchOptions.Flags & foExact;
    case cmFindWildcards: return SearchOptions.Flags & foWildcards;
    case cmFindPanelInsteadOfDialog: return LiveOptions().Edit && (LiveOptions().Edit->Flags & eoCtrlFOpensFindPanel);
    default: return false;
    }
}

bool FindOptionCommandEnabled(int32_t id)
{
    switch (id) {
    case cmClearSearchHistory: return !WS().FindHistory.empty() || !WS().ReplaceHistory.empty();
    case cmFindWholeWords: return !(SearchOptions.Flags & foWildcards);
    default: return true;
    }
}

void LoadFindSettings()
{
    TOptionsHolder* o = GetOptionsHolder();
    if (!o)
        return;
    WS().More = uint8_t(std::clamp(o->FindSize, 0, 1));
    SearchOptions.Flags = uint8_t(o->FindTextFlags);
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
    o->FindTextFlags = SearchOptions.Flags;
    o->FindHistory = WS().FindHistory;
    o->ReplaceHistory = WS().ReplaceHistory;
}
