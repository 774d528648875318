#pragma once
// The toolbar drop-downs whose entries are pictures in columns (list
// galleries, underline samples, column presets, quick tables): a pop-up of
// equal cells, filled top to bottom then left to right, with plain text
// entries under the cells.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DropDown.h"
#include "platform/vcl/Forms.h"

class TControlCanvas;
class TGridCells;

struct TMenuColumns {
    int Columns = 1;
    int PerColumn = 0;
};
// At most 12 items, and no more than fit into room, per column; as many
// columns as that needs, the items shared out evenly.
TMenuColumns ArrangeMenuColumns(int count, int room, int itemHeight);
// The room a drop-down has: the larger of the space under the anchor (to the
// work area's bottom) and the space above it.
int MenuRoomAt(const RECT& anchor);

class TGridPopup : public TDropDownForm {
public:
    explicit TGridPopup(TComponent* AOwner);

    int CellWidth = 0, CellHeight = 0;
    int Count = 0;
    TMenuColumns Layout;
    // Text entries under the cells; their index follows the cells'.
    std::vector<std::u16string> Extras;
    // How many of the last entries are greyed out.
    int DisabledExtras = 0;
    int Hot = -1;
    std::function<void(TControlCanvas& canvas, const RECT& r, int index, bool hot)> OnDrawCell;

    // Shows the pop-up under the anchor (above it when the work area ends
    // first) and returns once it closed: the chosen index, or -1.
    int Run(const RECT& anchor);
    int IndexAt(POINT p) const;
    RECT ItemRect(int index) const;
    int ExtraHeight() const;
    bool Enabled(int index) const;
    // Closes with a choice (-1: none).
    void Choose(int index);

private:
    TGridCells* FCells = nullptr;
    int FChosen = -1;
};
