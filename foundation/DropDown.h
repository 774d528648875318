#pragma once
// Pop-up forms that drop down under a control, and the combo boxes whose
// list is such a form.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

// Where a drop-down of the size goes: below the anchor (a screen rectangle),
// above it when the work area ends first and there is room above, and never
// across the work area's sides. An empty work area leaves it below the anchor.
POINT DropDownOrigin(const RECT& anchor, SIZE size, const RECT& work);
// The same within the work area of the screen.
POINT DropDownOrigin(const RECT& anchor, SIZE size);
// The control's rectangle on the screen.
RECT ScreenRectOf(const TControl& control);

// A borderless form in front of the others that hides when it loses
// activation or on Escape; a form that handles keys itself takes Escape over.
class TDropDownForm : public TForm {
public:
    explicit TDropDownForm(TComponent* AOwner);
    // Shows the form in front, with the size, where DropDownOrigin puts it
    // for the anchor.
    void ShowUnder(const RECT& anchor, SIZE size);

protected:
    // Escape has hidden the form.
    virtual void Escaped() {}
};

// A drop-down list whose list is a form of its own (with DropDownAt(RECT)),
// which the derived class makes and this one frees.
template <class Form>
class TDropDownComboBox : public TComboBox {
public:
    ~TDropDownComboBox() override { delete FForm; }
    Form* DropDownForm() const { return FForm; }

protected:
    explicit TDropDownComboBox(TComponent* AOwner) : TComboBox(AOwner)
    {
        Style = csDropDownList;
        OwnDropDown = true;
        OnDrawItem = [this](int, HDC dc, const RECT& r, UINT state) { DrawEdit(dc, r, state); };
        OnDropDown = [this](TObject*) { FForm->DropDownAt(ScreenRectOf(*this)); };
    }
    // The box's own face.
    virtual void DrawEdit(HDC dc, const RECT& r, UINT state) = 0;
    Form* FForm = nullptr;
};
