#pragma once
// Lays controls out with the toolkit's layout engine: a grid of cells, each
// a control or a nested grid. The controls keep their own bounds, which
// Apply sets, so code that reads Left or Width sees where they stand.
#include <memory>

#include "platform/vcl/Controls.h"

class TLayoutGrid {
public:
    // spacing between cells, margin around the grid (pixels).
    explicit TLayoutGrid(int spacing = 6, int margin = 0);
    ~TLayoutGrid();
    TLayoutGrid(const TLayoutGrid&) = delete;
    TLayoutGrid& operator=(const TLayoutGrid&) = delete;

    // A control in a cell. A width or height above 0 is fixed; 0 takes the
    // control's natural size (its toolkit widget's, or its caption's).
    // stretch lets the control grow with its cell.
    void Add(TControl* control, int row, int column, int rowSpan = 1, int columnSpan = 1, int width = 0,
             int height = 0, bool stretch = true);
    // A nested grid in a cell; the grid is owned by this one from now on.
    TLayoutGrid* AddGrid(int row, int column, int rowSpan = 1, int columnSpan = 1, int spacing = 6, int margin = 0);
    // Empty space that takes what is left in its row or column.
    void AddStretch(int row, int column);
    // Space of a fixed size.
    void AddSpace(int row, int column, int width, int height);
    void SetColumnStretch(int column, int stretch);
    void SetRowStretch(int row, int stretch);
    void SetColumnMinimumWidth(int column, int width);
    void SetRowMinimumHeight(int row, int height);

    // The size the grid wants.
    SIZE SizeHint() const;
    // Places every cell inside the rectangle (parent's client coordinates).
    void Apply(const RECT& r);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
