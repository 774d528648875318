#include "dialogs/DlgBase.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "dialogs/DialogRecall.h"
#include "dialogs/Preview.h"
#include "foundation/Colors.h"
#include "foundation/Languages.h"
#include "foundation/Units.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/DrawBitmap.h"
#include "platform/Unicode.h"

TDialogRecall DialogRecall;

bool IsUndefinedValue(int32_t value) { return value == INT32_MIN || value == 0x8000 || value == 0x80; }

TCheckBoxState CheckStateOf(int32_t value)
{
    if (IsUndefinedValue(value))
        return cbGrayed;
    return value ? cbChecked : cbUnchecked;
}

int32_t CheckValueOf(const TCheckBox* box, int32_t undefined)
{
    switch (box->State()) {
    case cbChecked: return 1;
    case cbGrayed: return undefined;
    default: return 0;
    }
}

COLORREF FillOwnerDrawnRow(HDC dc, const RECT& r, UINT state)
{
    const bool selected = (state & ODS_SELECTED) && !(state & ODS_COMBOBOXEDIT);
    const COLORREF text = ColorToRGB(state & ODS_DISABLED ? clGrayText : selected ? clHighlightText : clWindowText);
    FillRectColor(dc, r, ColorToRGB(selected ? clHighlight : state & ODS_DISABLED ? clBtnFace : clWindow));
    return text;
}

TFormatDlgForm::TFormatDlgForm(TComponent* AOwner, const std::u16string& caption, int helpTopic)
    : TStdDlgForm(AOwner)
{
    SetCaption(caption);
    SetHelpTopic(helpTopic);
    Position = poMainFormCenter;
    FUndefMenu = new TPopupMenu(this);
    auto* clear = new TMenuItem(FUndefMenu);
    clear->Caption = u"&Clear";
    clear->OnClick = [this](TObject*) {
        if (UndefTarget)
            ClearControl(UndefTarget);
    };
    FUndefMenu->Items()->Add(clear);
}

TCheckBox* TFormatDlgForm::NewCheck(TWinControl* parent, const std::u16string& caption, int index, bool allowGrayed)
{
    auto* c = new TCheckBox(this);
    c->AllowGrayed = allowGrayed;
    c->SetParent(parent);
    c->SetCaption(caption);
    c->Tag = index;
    return c;
}

void TFormatDlgForm::NewScrolledPreview(TPanel*& box, TPaintBox*& image, TScrollBar*& bar, std::function<void()> paint)
{
    box = NewPanel(this, bvLowered);
    image = new TPaintBox(this);
    image->SetParent(box);
    image->OnPaint = [paint](TObject*) { paint(); };
    bar = new TScrollBar(this);
    bar->Kind = sbVertical;
    bar->SetParent(box);
    TPaintBox* shown = image;
    bar->OnChange = [shown](TObject*) { shown->Invalidate(); };
}

TRadioButton* TFormatDlgForm::NewRadio(TWinControl* parent, const std::u16string& caption)
{
    auto* r = new TRadioButton(this);
    r->SetParent(parent);
    r->SetCaption(caption);
    return r;
}

TValEdit* TFormatDlgForm::NewNumber(TWinControl* parent, int index, int32_t min, int32_t max, int decimals,
                                    const std::u16string& tail, int32_t step)
{
    TValEdit* e;
    if (step > 0) {
        auto* u = new TUpDownEdit(this);
        u->Increment = step;
        e = u;
    } else {
        e = new TValEdit(this);
    }
    e->SetParent(parent);
    e->Min = min;
    e->Max = max;
    e->SetSepDigits(decimals);
    e->SetTailString(tail);
    e->Tag = index;
    e->SetWidth(ScaleByUIFont(step > 0 ? 70 : 80));
    e->SetHeight(ScaleByUIFont(21));
    FEdits.push_back(e);
    return e;
}

TValEdit* TFormatDlgForm::NewUnitEdit(TWinControl* parent, int index, int32_t minTwips, int32_t maxTwips, int32_t step)
{
    TValEdit* e = NewNumber(parent, index, TwipsToUnitHundredths(minTwips), TwipsToUnitHundredths(maxTwips), 2,
                            std::u16string(), step);
    e->UseUnitTail();
    return e;
}

TComboBox* TFormatDlgForm::NewList(TWinControl* parent, int index, const std::vector<std::u16string>& items)
{
    auto* c = new TComboBox(this);
    c->Style = csDropDownList;
    c->SetParent(parent);
    c->SetItems(items);
    c->Tag = index;
    c->SetWidth(ScaleByUIFont(120));
    return c;
}

TComboBox* TFormatDlgForm::NewLanguageList(TWinControl* parent, bool withNone, int32_t id, std::vector<int32_t>& ids)
{
    std::vector<TLanguageItem> items;
    GetLangManager().FillLanguageList(items, withNone, id);
    std::vector<std::u16string> names;
    ids.clear();
    for (const TLanguageItem& it : items) {
        names.push_back(it.Name);
        ids.push_back(it.Id);
    }
    return NewList(parent, 0, names);
}

TButton* TFormatDlgForm::NewButton(TWinControl* parent, const std::u16string& caption)
{
    auto* b = new TButton(this);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(0, 0, ScaleByUIFont(74), ScaleByUIFont(23));
    return b;
}

TTabSheet* NewTabSheet(TComponent* owner, TPageControl* pages, const std::u16string& caption)
{
    auto* sheet = new TTabSheet(owner);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    return sheet;
}

TGroupBox* TFormatDlgForm::NewGroup(TWinControl* parent, const std::u16string& caption)
{
    auto* g = new TGroupBox(this);
    g->SetParent(parent);
    g->SetCaption(caption);
    return g;
}

TPanel* TFormatDlgForm::NewPanel(TWinControl* parent, TBevelCut bevel)
{
    auto* p = new TPanel(this);
    p->SetParent(parent);
    p->BevelOuter = bevel;
    p->ShowCaption = false;
    return p;
}

void TFormatDlgForm::AttachUndefMenu(std::initializer_list<TControl*> controls)
{
    for (TControl* c : controls) {
        c->PopupMenu = FUndefMenu;
        // The menu acts on the control it was opened on.
        c->OnMouseDown = [this, c](TObject*, TMouseButton button, TShiftState, int, int) {
            if (button == mbRight)
                UndefTarget = c;
        };
    }
    FUndefMenu->OnPopup = [this](TObject*) {
        if (TWinControl* focused = FindFocusedControl())
            if (focused->PopupMenu == FUndefMenu)
                UndefTarget = focused;
    };
}

SIZE TFormatDlgForm::FitGroup(TWinControl* box, TLayoutGrid& inner)
{
    const SIZE s = inner.SizeHint();
    box->SetBounds(box->Left(), box->Top(), s.cx, s.cy);
    inner.Apply(RECT{0, 0, s.cx, s.cy});
    return s;
}

void TFormatDlgForm::LayRadioRow(TWinControl* box, std::initializer_list<TRadioButton*> radios)
{
    TLayoutGrid g(ScaleByUIFont(12));
    int column = 0;
    for (TRadioButton* r : radios)
        g.Add(r, 0, column++);
    g.AddStretch(0, column);
    g.Apply(RECT{ScaleByUIFont(8), ScaleByUIFont(16), box->Width(), box->Height()});
}

void TFormatDlgForm::FitPages(TPageControl* pages, const std::vector<TLayoutGrid*>& grids)
{
    SIZE need{0, 0};
    for (TLayoutGrid* g : grids) {
        const SIZE s = g->SizeHint();
        need.cx = std::max(need.cx, s.cx);
        need.cy = std::max(need.cy, s.cy);
    }
    // The tabs and the frame around the sheets.
    pages->SetBounds(pages->Left(), pages->Top(), need.cx + ScaleByUIFont(8), need.cy + ScaleByUIFont(32));
    const RECT d = pages->DisplayRect();
    for (size_t i = 0; i < grids.size() && int(i) < pages->PageCount(); ++i)
        grids[i]->Apply(RECT{0, 0, d.right - d.left, d.bottom - d.top});
}

void TFormatDlgForm::PlaceContent(TLayoutGrid& grid, const std::vector<TButton*>& rowButtons)
{
    const int margin = ScaleByUIFont(8);
    const SIZE s = grid.SizeHint();
    const int rowHeight = FButtons->ButtonHeight;
    int rowWidth = 0;
    for (TButton* b : rowButtons)
        rowWidth += b->Width() + FButtons->Gap;
    const int shown = std::popcount(unsigned(FButtons->ButtonSet & 7));
    const int dlgButtons = shown * FButtons->ButtonWidth + std::max(shown - 1, 0) * FButtons->Gap + FButtons->RightMargin;
    const int width = std::max<int>(s.cx + 2 * margin, margin + rowWidth + dlgButtons);
    SetClientSize(width, s.cy + 2 * margin + rowHeight + FButtons->BottomMargin);
    grid.Apply(RECT{margin, margin, width - margin, margin + s.cy});
    int x = margin;
    for (TButton* b : rowButtons) {
        b->SetBounds(x, ClientHeight() - FButtons->BottomMargin - rowHeight, b->Width(), rowHeight);
        x += b->Width() + FButtons->Gap;
    }
    FinishLayout();
}

void TFormatDlgForm::FinishLayout()
{
    FButtons->CreateButtons();
    PlaceArrows(FEdits);
}

void TFormatDlgForm::PlaceArrows(const std::vector<TValEdit*>& edits)
{
    for (TValEdit* e : edits)
        if (auto* u = dynamic_cast<TUpDownEdit*>(e)) {
            u->SetWidth(std::max(ScaleByUIFont(30), u->Width() - u->UpDown()->Width() - 1));
            u->Loaded();
        }
}

bool TFormatDlgForm::ValidateEdits(bool allowEmpty)
{
    for (TValEdit* e : FEdits) {
        if (!e->Showing() || !e->Enabled())
            continue;
        // An edit the dialog left blank (a first line of none, single line
        // spacing) holds no entry of the user's to check.
        const bool ok = allowEmpty && e->Text().empty() ? true : e->ValidateOrEmpty();
        if (!ok)
            return false;
    }
    return true;
}

bool TFormatDlgForm::OkWithValidValues(std::initializer_list<TValEdit*> edits)
{
    if (ModalResult != mrOk)
        return false;
    for (TValEdit* e : edits)
        if (e && !e->Validate()) {
            ModalResult = mrNone;
            return false;
        }
    return true;
}

// Of dialogs/Preview.h, kept with the forms' controls: the document's table
// enums clash with theirs in one file.
void FitScrolledPreview(TPaintBox* image, TScrollBar* bar, HBITMAP bitmap, int margin)
{
    BITMAP bm{};
    if (bitmap)
        GetObjectW(bitmap, sizeof bm, &bm);
    bar->SetParams(0, 0, std::max(0, int(bm.bmHeight) + 2 * margin - image->Height()));
    image->Invalidate();
}

void PaintScrolledPreview(TPaintBox* image, TScrollBar* bar, HBITMAP bitmap, int margin)
{
    HDC dc = image->Canvas()->Handle();
    RECT all{0, 0, image->Width(), image->Height()};
    FillRectColor(dc, all, ColorToRGB(clWindow));
    zrv::platform::DrawBitmap(dc, margin, margin - bar->Position(), bitmap);
}
