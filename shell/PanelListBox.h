#pragma once
// The scrolled column of owner-drawn rows that the side panel's tools
// show: rows of one height, a vertical bar when they overflow, the wheel,
// the arrow keys, and Enter or a double click running the box's command
// (its Tag) on the chosen row. Each row is drawn off screen by the tool.
#include "platform/vcl/Controls.h"

class TScrollBar;

// The colours of the side panel's rows: a chosen row's background, dimmed text.
constexpr COLORREF PanelChosenRowBack = 0xFF902A; // RGB(42, 144, 255)
constexpr COLORREF PanelGreyText = 0x808080;
// Fills a row's background, chosen or plain, and sets the colour its text
// takes: white on a chosen row, grey when dimmed, else the panel's text.
void DrawPanelRowBack(HDC dc, const RECT& rect, bool chosen, bool dimmed);

class TPanelListBox : public TCustomControl {
public:
    explicit TPanelListBox(TComponent* owner);

    TScrollBar* Bar = nullptr;
    int ItemHeight = 34;

    int TopIndex() const;
    void SetTopIndex(int index);
    // The row at a client height, -1 below the last one.
    int ItemAt(int y) const;
    int VisibleCount() const;
    // Sizes the bar to the row count and repaints.
    void Rebuild();

    // What the tool supplies.
    virtual int ItemCount() const = 0;
    virtual int SelectedItem() const = 0;
    // A row chosen by a click or a key.
    virtual void ChooseItem(int index) = 0;
    virtual void DrawItem(int index, HDC dc, const RECT& rect) = 0;
    // Enter or a double click on the chosen row.
    virtual void ActivateItem();
    // Drawn over the background when there is no row.
    virtual void PaintEmpty(HDC, const RECT&) {}
    // The top row moved.
    virtual void TopChanged() {}

protected:
    void Paint() override;
    void Resize() override;
    void WndProc(TMessage& m) override;
    bool DoKeyDown(WORD& key, TShiftState shift) override;
};
