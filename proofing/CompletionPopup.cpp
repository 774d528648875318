// The word-completion popup under (or above) the typed word, its options
// button, and accepting a candidate.
#include <algorithm>

#include "document/Doc.h"
#include "document/Navigation.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/BaseForms.h"
#include "foundation/CharClasses.h"
#include "foundation/ListRows.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Imaging.h"
#include "foundation/Units.h"
#include "formats/native/FontRefs.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Window.h"
#include "platform/vcl/ComCtrls.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/Completion.h"
#include "proofing/CompletionForm.h"
#include "proofing/ProofingSession.h"
#include "layout/Caret.h"
#include "proofing/Spellcheck.h"

TCompletionServices CompletionServices;

namespace {

constexpr int kTextMargin = 2;
constexpr int32_t kOptionsGlyph = 1000000026;

bool ListShown() { return ProofingSession.CompletionForm && ProofingSession.CompletionForm->Listed; }

SIZE TextSize(TFont* font, const std::u16string& s)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size;
}

std::u16string CandidateText(const std::string& s)
{
    TSpellchecker* sc = CompletionState().Spellchecker;
    return sc ? sc->AnsiToWide(s) : std::u16string(s.begin(), s.end());
}

TVudovUzozForm& Form()
{
    if (!ProofingSession.CompletionForm)
        ProofingSession.CompletionForm = new TVudovUzozForm(nullptr);
    return *ProofingSession.CompletionForm;
}

} // namespace

// ---- the forms ---------------------------------------------------------------------------

TCustomizeVudovUzozForm::TCustomizeVudovUzozForm(TComponent* AOwner) : TForm(AOwner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    // Even parity with the 12-pixel glyph keeps the picture centred.
    int side = ScaleByDpi(18);
    if ((side - ScaleByDpi(12)) % 2)
        ++side;
    Button = new TSpeedButton(this);
    Button->SetParent(this);
    Button->Hint = u"Vudov Uzoz options";
    Button->SetBounds(1, 1, side, side);
    Button->OnClick = [](TObject*) { CompletionServices.RunCommand(CompletionOptionsCommand); };
    SetBounds(0, 0, side + 2, side + 2);
}

void TCustomizeVudovUzozForm::WndProc(TMessage& m)
{
    TForm::WndProc(m);
    if (m.Msg == WM_PAINT) {
        HDC dc = GetDC(Handle());
        RECT r{0, 0, Width(), Height()};
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
        const RECT b{Button->Left(), Button->Top(), Button->Left() + Button->Width(), Button->Top() + Button->Height()};
        CompletionServices.DrawGlyph(dc, kOptionsGlyph, b);
        ReleaseDC(Handle(), dc);
    }
}

TVudovUzozForm::TVudovUzozForm(TComponent* AOwner) : TShadowedForm(AOwner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    SetColor(clWindow);
    LstBx = new TListBox(this);
    LstBx->SetParent(this);
    LstBx->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) { LstBxDrawItem(index, dc, rect, state); };
    LstBx->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { LstBxKeyDown(key); };
    LstBx->OnDblClick = [this](TObject*) { LstBxDblClick(); };
    Options = new TCustomizeVudovUzozForm(this);
}

void TVudovUzozForm::LstBxDrawItem(int index, HDC dc, const RECT& rect, UINT state)
{
    if (index < 0 || index >= LstBx->Count())
        return;
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, rect, selected);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, LstBx->Font()->Handle());
    RECT text{rect.left + kTextMargin, rect.top, rect.right, rect.bottom};
    const std::u16string& s = LstBx->Items()[size_t(index)];
    DrawTextW(dc, s.c_str(), int(s.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
}

void TVudovUzozForm::LstBxKeyDown(WORD& key)
{
    if (key == VK_RETURN) {
        CompletionServices.Accept();
        key = 0;
    } else if (key == VK_ESCAPE) {
        HideCompletionList();
        key = 0;
    }
}

void TVudovUzozForm::LstBxDblClick() { CompletionServices.Accept(); }

// ---- showing and hiding --------------------------------------------------------------------

void ShowCompletionList()
{
    TCompletionState& st = CompletionState();
    TDoc* doc = ProofingServices.ActiveDocument();
    if (!doc || st.Candidates.empty()) {
        HideCompletionList();
        return;
    }
    TVudovUzozForm& f = Form();
    TListBox* list = f.LstBx;
    // The font of the text at the caret, at least 8 points.
    TFont* font = list->Font();
    std::u16string face;
    bool symbol = false;
    const int32_t fontHandle = doc->CurCharFormat[cpFont];
    if (fontHandle != PropUndefined && GetRegFontInfo(fontHandle, face, symbol) && !face.empty())
        font->SetName(face);
    const int32_t halfPoints = doc->CurCharFormat[cpSize];
    font->SetSize(std::max(8, halfPoints != PropUndefined && halfPoints > 0 ? int(halfPoints / 2) : 10));
    TFontStyles style = 0;
    if (doc->CurCharFormat[cpBold] != PropUndefined && doc->CurCharFormat[cpBold])
        style |= fsBold;
    if (doc->CurCharFormat[cpItalic] != PropUndefined && doc->CurCharFormat[cpItalic])
        style |= fsItalic;
    font->SetStyle(style);

    RECT line{};
    if (!CompletionServices.CaretLine(*doc, line)) {
        HideCompletionList();
        return;
    }
    const int row = std::max(1, int(TextSize(font, u"Wg").cy));
    std::vector<std::u16string> items;
    int widest = 0;
    for (const std::string& c : st.Candidates) {
        items.push_back(CandidateText(c));
        widest = std::max(widest, int(TextSize(font, items.back()).cx));
    }
    const int most = std::max(1, GetSystemMetrics(SM_CYSCREEN) * 2 / 5 / row);
    const int rows = std::min(int(items.size()), most);
    int width = widest + 2 * kTextMargin + 2 * GetSystemMetrics(SM_CXBORDER) + 4;
    if (rows < int(items.size()))
        width += GetSystemMetrics(SM_CXVSCROLL);
    const int height = rows * row + 4;
    const RECT work = GetMainMonitorWorkArea();
    int top = int(line.bottom);
    const bool above = top + height > work.bottom;
    if (above) {
        top = int(line.top) - height;
        std::reverse(items.begin(), items.end());
        std::reverse(st.Candidates.begin(), st.Candidates.end());
        std::reverse(st.Objects.begin(), st.Objects.end());
    }
    list->ItemHeight = row;
    list->SetItems(items);
    int selected = above ? int(items.size()) - 1 : 0;
    for (size_t i = 0; i < st.Candidates.size(); ++i)
        if (!f.LastSelected.empty() && st.Candidates[i] == f.LastSelected)
            selected = int(i);
    list->SetItemIndex(selected);
    // The candidates line up with the typed word.
    int typed = 0;
    TDocPos wordStart;
    SetDocPos(st.Prefix.Par, st.Prefix.Offset, wordStart);
    int startX = 0, caretX = 0;
    TDocPos caret = doc->Caret;
    if (CompletionServices.PositionX(*doc, wordStart, startX) && CompletionServices.PositionX(*doc, caret, caretX))
        typed = std::max(0, caretX - startX);
    else
        caretX = int(line.left);
    int left = caretX - typed - kTextMargin - 2;
    const bool moved = !f.Listed || top != f.Top() || left < f.Left();
    if (!moved)
        left = f.Left();
    left = std::min(left, GetSystemMetrics(SM_CXSCREEN) - width);
    left = std::max(left, 0);
    list->SetBounds(0, 0, width, height);
    f.SetBounds(left, top, width, height);
    if (!f.Listed)
        CompletionServices.SuggestionSound();
    ShowWindow(f.Handle(), SW_SHOWNOACTIVATE);
    list->Invalidate();
    // The options button at the popup's right edge, bottoms level.
    TCustomizeVudovUzozForm& o = *f.Options;
    int ox = left + width;
    if (ox + o.Width() > work.right)
        ox = left - o.Width();
    o.SetBounds(ox, top + height - o.Height(), o.Width(), o.Height());
    ShowWindow(o.Handle(), SW_SHOWNOACTIVATE);
    f.Listed = true;
}

void HideCompletionList()
{
    if (!ListShown())
        return;
    if (ProofingSession.CompletionForm->Options->HandleAllocated())
        ProofingSession.CompletionForm->Options->Hide();
    if (ProofingSession.CompletionForm->HandleAllocated())
        ProofingSession.CompletionForm->Hide();
    ProofingSession.CompletionForm->Listed = false;
    ProofingSession.CompletionForm->LastSelected.clear();
}

bool CompletionListVisible() { return ListShown(); }

std::string SelectedCompletion()
{
    if (!ListShown())
        return {};
    const int i = ProofingSession.CompletionForm->LstBx->ItemIndex();
    const TCompletionState& st = CompletionState();
    return i >= 0 && size_t(i) < st.Candidates.size() ? st.Candidates[size_t(i)] : std::string();
}

bool CompletionListKey(int key)
{
    if (!ListShown())
        return false;
    TListBox* list = ProofingSession.CompletionForm->LstBx;
    const int count = list->Count();
    if (count == 0)
        return false;
    const int at = std::max(0, list->ItemIndex());
    const int page = std::max(1, list->Height() / std::max(1, list->ItemHeight) - 1);
    int to = at;
    switch (key) {
    case VK_UP: to = at == 0 ? count - 1 : at - 1; break;
    case VK_DOWN: to = at == count - 1 ? 0 : at + 1; break;
    case VK_PRIOR: to = std::max(0, at - page); break;
    case VK_NEXT: to = std::min(count - 1, at + page); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return false;
    }
    list->SetItemIndex(to);
    ProofingSession.CompletionForm->LastSelected = SelectedCompletion();
    return true;
}

void CompletionAfterTyping(TDoc& doc, bool autocorrected)
{
    BuildCompletionList(doc);
    if (autocorrected || CompletionState().Candidates.empty())
        HideCompletionList();
    else
        ShowCompletionList();
}

// ---- accepting -----------------------------------------------------------------------------

int32_t AcceptCompletion(TDoc& doc)
{
    const std::string cand = SelectedCompletion();
    TCompletionState& st = CompletionState();
    TSpellchecker* sc = st.Spellchecker;
    const int index = ProofingSession.CompletionForm ? ProofingSession.CompletionForm->LstBx->ItemIndex() : -1;
    if (cand.empty() || !sc || st.Prefix.Par != doc.Caret.Par || st.Prefix.Offset > doc.Caret.Offset)
        return -1;
    sc->WaitForCompletionLoad();
    // The accepted word counts more; its inner parts count less.
    const int32_t object = index >= 0 && size_t(index) < st.Objects.size() ? st.Objects[size_t(index)] : -1;
    if (object >= 0 && size_t(object) < sc->Collected.Count())
        sc->Collected.SetObject(size_t(object), sc->Collected.Object(size_t(object)) + 2);
    const TLangChars& lc = TLangChars::Of(sc->Language);
    size_t lastInnerEnd = 0;
    for (size_t i = 1; i < cand.size(); ++i) {
        if (IsWordSeparator(lc.Wide[uint8_t(cand[i])]) && !IsWordSeparator(lc.Wide[uint8_t(cand[i - 1])])) {
            lastInnerEnd = i;
            const std::string part = cand.substr(0, i);
            for (TWordList* words : {&sc->Collected, &sc->Typed}) {
                const int k = words->Find(part);
                if (k >= 0)
                    words->SetObject(size_t(k), std::max(0, words->Object(size_t(k)) - 1));
            }
        }
    }
    sc->Modified = true;
    const std::u16string text = sc->AnsiToWide(cand);
    TDocPos start, end;
    SetDocPos(st.Prefix.Par, st.Prefix.Offset, start);
    end = doc.Caret;
    TMemory m;
    m.SetWideText(text);
    PerformOperation(&doc, TOpReplaceRangeWithText{.Start = start, .End = end, .Text = &m, .Flags = 0});
    TDocRange inserted;
    SetDocRange(start.Par, start.Offset, start.Par, start.Offset + int32_t(text.size()), inserted);
    CollectTypedWord(doc, inserted, *sc);
    // AutoCorrect as if the first separator of the candidate had just been typed.
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (!IsWordSeparator(ch) && !QuoteChars->Contains(ch))
            continue;
        const int32_t fromEnd = doc.GetParLength(doc.Caret.Par) - doc.Caret.Offset;
        const int32_t par = doc.Caret.Par;
        TDocPos at;
        SetDocPos(start.Par, start.Offset + int32_t(i) + 1, at);
        if (AutoCorrectAfterTyping(doc, ch, at)) {
            TDocPos back;
            SetDocPos(par, std::max(0, doc.GetParLength(par) - fromEnd), back);
            SetCaretPos(doc, back, cpfCancelSelection);
        }
        break;
    }
    return int32_t(cand.size() - lastInnerEnd);
}

void FreeCompletionList()
{
    delete ProofingSession.CompletionForm;
    ProofingSession.CompletionForm = nullptr;
}

TVudovUzozForm* CompletionForm() { return ProofingSession.CompletionForm; }

RECT CompletionListBounds()
{
    if (!ListShown())
        return RECT{};
    const TVudovUzozForm& f = *ProofingSession.CompletionForm;
    return RECT{f.Left(), f.Top(), f.Left() + f.Width(), f.Top() + f.Height()};
}

void CompletionListBoxKey(int key)
{
    WORD k = WORD(key);
    if (ProofingSession.CompletionForm)
        ProofingSession.CompletionForm->LstBxKeyDown(k);
}
