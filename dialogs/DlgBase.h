#pragma once
// What the formatting dialogs share: the standard dialog whose controls are
// laid out in grids, the builders of its labelled controls (each value
// control carries the index of the property it edits), the "&Clear" menu of
// undefined values, grey check boxes for undefined values, and the
// measurement-unit edits.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "dialogs/DlgText.h"
#include "foundation/BaseForms.h"
#include "foundation/ValEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Layout.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

// The check box state of a 0 / 1 value; undefined (any of the undefined
// values by width) is grey.
TCheckBoxState CheckStateOf(int32_t value);
// The value of a check box: 0, 1 or the given undefined value when grey.
int32_t CheckValueOf(const TCheckBox* box, int32_t undefined);
bool IsUndefinedValue(int32_t value);
// Fills an owner-drawn row of a list as its state asks (selected, disabled;
// the edit part of a combo box never shows as selected); the text colour.
COLORREF FillOwnerDrawnRow(HDC dc, const RECT& r, UINT state);
// A page of the page control (owned by owner) with its tab's caption.
TTabSheet* NewTabSheet(TComponent* owner, TPageControl* pages, const std::u16string& caption);

class TFormatDlgForm : public TStdDlgForm {
public:
    TFormatDlgForm(TComponent* AOwner, const std::u16string& caption, int helpTopic);

    // While set, the change handlers ignore the events that filling raises.
    bool Refreshing = false;
    // The change handlers ignore events while the controls are filled and
    // until the constructor has built them all (it sets FBuilt last).
    bool ChangesIgnored() const { return Refreshing || !FBuilt; }

    TCheckBox* NewCheck(TWinControl* parent, const std::u16string& caption, int index, bool allowGrayed);
    TRadioButton* NewRadio(TWinControl* parent, const std::u16string& caption);
    // A number edit: range in the shown unit, decimals, tail, step (0: no arrows).
    TValEdit* NewNumber(TWinControl* parent, int index, int32_t min, int32_t max, int decimals,
                        const std::u16string& tail, int32_t step);
    // A measurement-unit edit over a range in twips (hundredths of the unit).
    TValEdit* NewUnitEdit(TWinControl* parent, int index, int32_t minTwips, int32_t maxTwips, int32_t step);
    TComboBox* NewList(TWinControl* parent, int index, const std::vector<std::u16string>& items);
    // A list of the languages: the recent ones first, "<none>" when asked
    // for, and id itself when it is not among them; ids gets each entry's.
    TComboBox* NewLanguageList(TWinControl* parent, bool withNone, int32_t id, std::vector<int32_t>& ids);
    TButton* NewButton(TWinControl* parent, const std::u16string& caption);
    TGroupBox* NewGroup(TWinControl* parent, const std::u16string& caption);
    // A panel without a caption that holds a part of the form's controls.
    TPanel* NewPanel(TWinControl* parent, TBevelCut bevel = bvNone);
    // A sunken frame holding a picture painted by paint and a vertical bar
    // that repaints it when moved.
    void NewScrolledPreview(TPanel*& box, TPaintBox*& image, TScrollBar*& bar, std::function<void()> paint);

    // The pop-up menu with "&Clear" for the value controls (undefined allowed).
    TPopupMenu* UndefMenu() const { return FUndefMenu; }
    void AttachUndefMenu(std::initializer_list<TControl*> controls);
    // The control the "&Clear" menu was opened on.
    TControl* UndefTarget = nullptr;
    // "&Clear" on a control: its property becomes undefined.
    virtual void ClearControl(TControl*) {}

    // Sizes a group box (or panel) to its own grid's content and lays the
    // content out in it; the size to give the box in an outer grid.
    static SIZE FitGroup(TWinControl* box, TLayoutGrid& inner);
    // Radios side by side below the caption of a group box already sized.
    static void LayRadioRow(TWinControl* box, std::initializer_list<TRadioButton*> radios);

    // Puts a page control's pages, each laid out by its grid, into the
    // smallest size that holds them all.
    static void FitPages(TPageControl* pages, const std::vector<TLayoutGrid*>& grids);
    // Lays the form out: the grid's content above the button row, with the
    // extra buttons (left to right) at the row's left.
    void PlaceContent(TLayoutGrid& grid, const std::vector<TButton*>& rowButtons = {});
    // Once the controls stand where they belong: the button row's buttons,
    // and each number edit's arrows beside it.
    void FinishLayout();
    // The arrows of each number edit given, beside it in the room the layout
    // gave it (once after each layout: the edit narrows to make room).
    static void PlaceArrows(const std::vector<TValEdit*>& edits);
    // Every number edit valid; the first invalid one (not one the dialog
    // left blank, nor empty when allowEmpty) reports itself and takes the
    // focus.
    bool ValidateEdits(bool allowEmpty);
    // After a click of the button row: true when it was OK and each edit
    // given (null ones left out) holds a valid value; else the first invalid
    // one has reported itself and OK is taken back.
    bool OkWithValidValues(std::initializer_list<TValEdit*> edits);

protected:
    bool FBuilt = false;
    TPopupMenu* FUndefMenu = nullptr;
    std::vector<TValEdit*> FEdits;
};

