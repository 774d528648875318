#pragma once
// A hint window that stands beside a combo box's open list and shows a
// picture of the item highlighted there; its owner paints that picture.
#include <functional>

#include "platform/vcl/Forms.h"

class TComboBox;
class THintPanel;

class TComboBoxHint : public TForm {
public:
    // Draws the item at index on the hint's client area; called first
    // with a null dc as the item comes, to size the hint (SetHintSize).
    using TPaintHook = std::function<void(TComboBoxHint& hint, HDC dc, int index)>;
    // Binds itself to the box's list: shown while it is open.
    TComboBoxHint(TComboBox* combo, TPaintHook paint, int height, int width);
    ~TComboBoxHint() override;

    TComboBox* Combo() const { return FCombo; }
    // The item shown last (-1 before the first).
    int LastIndex() const { return FLastIndex; }
    int HintWidth() const { return FWidth0; }
    int HintHeight() const { return FHeight0; }
    // The current palette's page background, which the hint stands on.
    static COLORREF Background();
    // Beside the open list, or left of the box when the list's side would
    // pass the monitor's right edge and the box stands in its right half.
    void ShowBeside();
    void HideHint();
    // The list's highlight moved: paints that item.
    void ItemHighlighted(int index);
    // A size the painter needs, placed again as ShowBeside places it.
    void SetHintSize(int width, int height);

protected:
    void WndProc(TMessage& m) override;

private:
    void Place();
    TComboBox* FCombo;
    TPaintHook FPaint;
    THintPanel* FPanel = nullptr;
    int FWidth0, FHeight0;
    int FLastIndex = -1;
    friend class THintPanel;
};
