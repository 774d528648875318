#pragma once
// The standard controls, each over one toolkit widget inside its window.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent* AOwner);

protected:
    // The caption goes to the toolkit's button.
    void TextChanged() override;
    // Check boxes and radio buttons draw their caption in the font colour.
    void FollowFontColor();
    void ApplyCaptionColor();
    // Set while code sets the toolkit's button, whose signals then are no clicks.
    bool FUpdating = false;

private:
    bool FCaptionColored = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;
    // Enter presses the default button, Escape the cancel button.
    bool Default = false;
    bool Cancel = false;
    // Set as the form's modal result when the button is clicked.
    int ModalResult = mrNone;
    void Click() override;

protected:
    void CreateHosted() override;
    void ParentChanged() override;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState s);
    bool AllowGrayed = false;

protected:
    void CreateHosted() override;
    TCheckBoxState FState = cbUnchecked;
};

class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const { return FChecked; }
    // Checking one clears the others of the same parent.
    void SetChecked(bool v);

protected:
    void CreateHosted() override;
    bool FChecked = false;
};

class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int n);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int v);
    void SetSelLength(int v);
    void SelectAll();
    std::u16string SelText() const;
    void SetSelText(const std::u16string& s);
    bool Modified = false;
    TNotifyEvent OnChange;

protected:
    std::u16string GetText() const override;
    void TextChanged() override;
    virtual void Changed();
    int FMaxLength = 0;
    bool FReadOnly = false;
    bool FUpdating = false;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner);
    // Shown instead of the characters when not 0.
    char16_t PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char16_t c);

protected:
    void CreateHosted() override;
    char16_t FPasswordChar = 0;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* AOwner);
    std::vector<std::u16string> Lines() const;
    void SetLines(const std::vector<std::u16string>& lines);
    bool WordWrap = true;
    bool WantReturns = true;
    bool WantTabs = false;
    TScrollStyle ScrollBars = ssNone;

protected:
    void CreateHosted() override;
};

// A caption drawn by its parent; "&" marks the access key unless
// ShowAccelChar is false.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    bool AutoSize = true;
    bool WordWrap = false;
    bool ShowAccelChar = true;
    bool Transparent = true;
    TAlignment Alignment = taLeftJustify;
    TWinControl* FocusControl = nullptr;
    // Sets the size to fit the caption (keeping the width when wrapping).
    void AdjustBounds();
    // The flags DrawText gets for this label.
    UINT DrawTextFlags() const;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
};

// The state bits an owner-drawn item is painted with.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
constexpr UINT ODS_NOACCEL = 0x0100;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;
// Paints one item of an owner-drawn list or combo box into dc, whose
// origin is the item's top left; rect is the item's area in dc.
using TDrawItemEvent = std::function<void(int index, HDC dc, const RECT& rect, UINT state)>;

class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
};

class TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* AOwner);
    int Count() const { return int(FItems.size()); }
    const std::vector<std::u16string>& Items() const { return FItems; }
    void SetItems(const std::vector<std::u16string>& items);
    void Add(const std::u16string& s);
    void Clear();
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int i);
    bool MultiSelect = false;
    bool Selected(int i) const;
    void SetSelected(int i, bool v);
    TNotifyEvent OnChange; // selection changed by the user
    // The item at a client point (-1 none) and an item's rectangle.
    int ItemAtPos(POINT p) const;
    RECT ItemRect(int i) const;
    // A check mark shown at the left of an item: -1 none, 0 clear, 1 set,
    // 2 mixed (drawn inactive). The list draws it; clicks do not change it.
    void SetItemCheckMark(int i, int state);
    // Items without a mark of their own show a clear check box.
    bool CheckMarks = false;
    int ItemCheckMark(int i) const;
    // Selects every item (the list's select-all operation).
    virtual void SelectAll();
    // Owner drawing: every item is painted by OnDrawItem, ItemHeight high
    // when above 0. Set before the list is shown.
    TDrawItemEvent OnDrawItem;
    int ItemHeight = 0;
    // A press as the user makes it (the list's own filter and tests).
    void PressAt(TMouseButton button, TShiftState shift, int x, int y);
    // The first item shown, and the height of one item in pixels.
    int TopIndex() const;
    void SetTopIndex(int i);
    int RowHeight() const;
    // False: the list shows no scroll bar of its own (its owner draws one).
    // Set before the list is shown.
    bool OwnScrollBar = true;
    // The items shown moved, or their number or the list's size changed.
    TNotifyEvent OnViewChanged;
    // The colour behind the items and below the last one.
    void SetBaseColor(COLORREF color);

protected:
    void CreateHosted() override;
    // A mouse button went down over the list, before the list reacts.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void Reload();
    std::vector<int> FCheckMarks;
    std::vector<std::u16string> FItems;
    int FItemIndex = -1;
    bool FUpdating = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };


class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    TComboBoxStyle Style = csDropDown;
    int Count() const { return int(FItems.size()); }
    const std::vector<std::u16string>& Items() const { return FItems; }
    void SetItems(const std::vector<std::u16string>& items);
    void Add(const std::u16string& s);
    void Clear();
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int i);
    int DropDownCount = 8;
    int MaxLength = 0;
    // Owner drawing (a drop-down list): every list item and the edit part
    // (ODS_COMBOBOXEDIT, index -1 when nothing is chosen) are painted by
    // OnDrawItem; ItemHeight sets the list's rows when above 0.
    TDrawItemEvent OnDrawItem;
    int ItemHeight = 0;
    // The combo's own list never opens: dropping down (click, Alt+Down, F4)
    // only raises OnDropDown, where the owner shows its own window.
    bool OwnDropDown = false;
    // Opens the drop-down as the user does.
    void DropDown();
    // Selects the whole text of the edit part (to be typed over).
    void SelectAllText();
    // The caret's place in the edit part (0 without one).
    int SelStart() const;
    // The width that shows text whole in the box, with its frame and arrow.
    int WidthFor(const std::u16string& text);
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    std::u16string GetText() const override;
    void TextChanged() override;
    void CreateHosted() override;
    void Reload();
    std::vector<std::u16string> FItems;
    int FItemIndex = -1;
    bool FUpdating = false;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
              SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;

class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind = sbHorizontal;
    int Position() const { return FPosition; }
    void SetPosition(int v);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetParams(int position, int min, int max);
    int SmallChange = 1;
    int LargeChange = 1;
    int PageSize = 0;
    void SetPageSize(int n);
    TNotifyEvent OnChange;
    // A scroll request (SB_LINEUP ... SB_BOTTOM); thumb codes carry the
    // full 32-bit track position.
    virtual void Scroll(int code, int trackPos);

protected:
    void CreateHosted() override;
    void Apply();
    int FPosition = 0, FMin = 0, FMax = 100;
    bool FUpdating = false;
};

// A frame with a caption around other controls.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void Paint() override;
};
