// The text input dialog, the check list box and the 32-bit scroll bar.
#include <algorithm>

#include "foundation/DialogWatch.h"
#include "foundation/Units.h"
#include "foundation/ValEdit.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// ---------------------------------------------------------------------------
// TStrEditForm and EditStringDialog.

TStrEditForm::TStrEditForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    Position = poMainFormCenter;
    // The size comes first because the edit's width is taken from ClientWidth.
    SetClientSize(ScaleByUIFont(330), ScaleByUIFont(80));
    Edt = new TEdit(this);
    Edt->Name = u"Edt";
    Edt->SetParent(this);
    Edt->SetBounds(ScaleByUIFont(8), ScaleByUIFont(12), ClientWidth() - 2 * ScaleByUIFont(8), ScaleByUIFont(21));
    Edt->TabOrder = 0;
    SetActiveControl(Edt);
    FButtons->CreateButtons();
}

void TStrEditForm::ButtonRowClick(TObject* sender)
{
    // The base class runs first, so that a refusal below can overwrite the ModalResult it leaves.
    TStdDlgForm::ButtonRowClick(sender);
    auto* b = dynamic_cast<TDlgButton*>(sender);
    // The button with Index 0 counts as OK. For a sender of another type the ModalResult decides.
    bool ok = b ? b->Index == 0 : ModalResult == mrOk;
    if (ok && Validate && !Validate(Edt->Text())) {
        // Clearing the result keeps the dialog open with the typed text still in it.
        ModalResult = mrNone;
        Edt->SetFocus();
    }
}

namespace {
bool RunStrEdit(std::u16string& text, const std::u16string& caption, bool wide,
                const std::function<bool(const std::u16string&)>& validate, int maxLength)
{
    TStrEditForm f(nullptr);
    f.SetCaption(caption);
    f.Wide = wide;
    f.Validate = validate;
    f.Edt->SetMaxLength(maxLength);
    f.Edt->SetText(text);
    // The caller's text is written only after OK, so cancelling leaves it unchanged.
    if (ShowDialog(f) != mrOk)
        return false;
    text = f.Edt->Text();
    return true;
}
}

bool EditStringDialog(std::u16string& text, const std::u16string& caption,
                      const std::function<bool(const std::u16string&)>& validate, int maxLength)
{
    return RunStrEdit(text, caption, true, validate, maxLength);
}

bool EditStringDialog(std::string& text, const std::u16string& caption,
                      const std::function<bool(const std::u16string&)>& validate, int maxLength)
{
    // The dialog edits a UTF-16 copy. The limit applies to that copy, so the UTF-8 result can take
    // more bytes than maxLength.
    std::u16string wide = Utf8ToUtf16(text);
    if (!RunStrEdit(wide, caption, false, validate, maxLength))
        return false;
    text = Utf16ToUtf8(wide);
    return true;
}

// ---------------------------------------------------------------------------
// TCheckListBox.

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner)
{
    CheckMarks = true;
    CheckWidth = GetSystemMetrics(SM_CXMENUCHECK);
    CheckHeight = GetSystemMetrics(SM_CYMENUCHECK);
}

int TCheckListBox::GetChecked(int index) const
{
    // FStates grows only when a state is set, so an index beyond its end reads as clear.
    return index >= 0 && size_t(index) < FStates.size() ? FStates[size_t(index)] : 0;
}

bool TCheckListBox::ItemDisabled(int index) const
{
    return std::find(FDisabled.begin(), FDisabled.end(), index) != FDisabled.end();
}

void TCheckListBox::SetItemDisabled(int index, bool disabled)
{
    auto it = std::find(FDisabled.begin(), FDisabled.end(), index);
    if (disabled && it == FDisabled.end())
        FDisabled.push_back(index);
    else if (!disabled && it != FDisabled.end())
        FDisabled.erase(it);
}

void TCheckListBox::SetChecked(int index, int state)
{
    // A disabled item refuses changes from code as well, so set its state before disabling it.
    if (index < 0 || ItemDisabled(index))
        return;
    if (size_t(index) >= FStates.size())
        FStates.resize(size_t(index) + 1, 0);
    bool changed = FStates[size_t(index)] != state;
    FStates[size_t(index)] = state;
    // A new item reads as state 0, so setting it to 0 is no change. The negative mark catches that
    // case and still gets the mark written.
    if (changed || ItemCheckMark(index) < 0)
        SetItemCheckMark(index, state);
    UpdateSelectAll();
}

void TCheckListBox::Toggle(int index)
{
    if (index < 0 || index >= Count() || ItemDisabled(index))
        return;
    // Any state other than clear, mixed included, goes to clear. Unlike SetChecked, this raises
    // OnClickCheck.
    SetChecked(index, GetChecked(index) == 0 ? 1 : 0);
    if (OnClickCheck)
        OnClickCheck(this);
}

void TCheckListBox::AddSelectAllBox()
{
    // Does nothing without a parent or on a second call. The box is placed from the list's present
    // bounds, so position the list first.
    if (FSelectAll || !Parent())
        return;
    // The interface margin: 2 pixels at 96 DPI.
    const int margin = MulDiv(2, ScreenUnits.Resolution, 96);
    FSelectAll = new TCheckBox(Owner() ? Owner() : this);
    FSelectAll->SetCaption(u"select all");
    FSelectAll->SetParent(Parent());
    FSelectAll->TabOrder = TabOrder + 1;
    FSelectAll->SetBounds(Left() + 1 + margin, Top() + Height() + margin, FSelectAll->Width(), FSelectAll->Height());
    FSelectAll->OnClick = [this](TObject*) {
        if (!FSelectAllLive)
            return; // the list is setting it
        int state = FSelectAll->Checked() ? 1 : 0;
        // While this is off, the UpdateSelectAll call inside each SetChecked returns at once, so
        // the box cannot flip halfway through the loop.
        FSelectAllLive = false;
        for (int i = 0; i < Count(); ++i)
            SetChecked(i, state);
        FSelectAllLive = true;
        if (OnClickCheck)
            OnClickCheck(this);
        // Disabled items ignored the loop, and the handler may have changed others, so the box is
        // worked out again from the list.
        UpdateSelectAll();
    };
    FSelectAllLive = true;
    UpdateSelectAll();
}

void TCheckListBox::UpdateSelectAll()
{
    if (!FSelectAll || !FSelectAllLive)
        return;
    int checked = 0, disabled = 0;
    for (int i = 0; i < Count(); ++i) {
        if (ItemDisabled(i))
            ++disabled;
        else if (GetChecked(i) == 1)
            ++checked;
    }
    // A disabled item counts whatever it shows.
    FSelectAllLive = false;
    // With five items, two disabled and three checked, 3 + 2 = 5 ticks the box; a mixed item keeps
    // it clear. An empty list ticks it, as 0 equals 0. The flag makes OnClick ignore this change.
    FSelectAll->SetChecked(checked + disabled == Count());
    FSelectAllLive = true;
}

void TCheckListBox::SelectAll()
{
    if (Count() == 0)
        return;
    // The first item decides for the whole list: if it is clear all are checked, otherwise all are
    // cleared. No OnClickCheck is raised.
    int state = GetChecked(0) == 0 ? 1 : 0;
    for (int i = 0; i < Count(); ++i)
        SetChecked(i, state);
}

void TCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Read before the base class handles the click, which can move the selection; it is the other
    // end of a Shift range.
    const int before = ItemIndex();
    TListBox::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    int index = ItemAtPos(POINT{x, y});
    if (index < 0)
        return;
    const bool shiftDown = shift & ssShift, ctrlDown = shift & ssCtrl;
    // A plain click counts only on the check box and 2 pixels beside it. With Shift or Ctrl the
    // whole row counts.
    if (!shiftDown && !ctrlDown && x - ItemRect(index).left >= CheckWidth + 2)
        return;
    int from = index, to = index;
    bool toggling = false;
    if (shiftDown && before >= 0) {
        from = std::min(before, index);
        to = std::max(before, index);
        toggling = ctrlDown;
    }
    // Covers plain and Ctrl clicks, and Shift with no earlier item or on the same one. Toggle
    // raises the event itself.
    if (from == to) {
        Toggle(index);
        return;
    }
    // Shift checks the whole range; Ctrl with Shift clears the checked items and checks the rest.
    // After item 5, a click on item 2 covers 2 to 5, with one OnClickCheck for them all.
    for (int i = from; i <= to; ++i)
        if (!ItemDisabled(i))
            SetChecked(i, toggling && GetChecked(i) == 1 ? 0 : 1);
    Invalidate();
    UpdateSelectAll();
    if (OnClickCheck)
        OnClickCheck(this);
}

bool TCheckListBox::DoKeyPress(char16_t& key)
{
    // With no item selected the index is negative and Toggle ignores it.
    if (key == u' ')
        Toggle(ItemIndex());
    return TListBox::DoKeyPress(key);
}

// ---------------------------------------------------------------------------

TScrollBar95::TScrollBar95(TComponent* AOwner) : TScrollBar(AOwner) { PageSize = 18; }
