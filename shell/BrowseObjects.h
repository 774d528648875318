#pragma once
// Browsing by object: the "Select object" palette that chooses what the
// document window's previous and next buttons jump to, and the jumps.
#include <cstdint>

#include "document/Formats.h"
#include "foundation/BaseForms.h"
#include "platform/WinTypes.h"

class TCommandBar;
class TDoc;

// Browse kinds (the command ids 4230 to 4242 less 4230).
enum : uint8_t {
    bwFind = 0, bwGraphic, bwHeading, bwSection, bwPage, bwField, bwHyperlink, bwBookmark, bwFootnote, bwEndnote,
    bwRepetition, bwOverlongSentence, bwTable, BrowseKindCount
};

// The floating palette of one kind of command rows; the program makes kind 0.
class TFloatingToolbar : public TFormEx {
public:
    TFloatingToolbar(TComponent* AOwner, uint8_t kind);
    ~TFloatingToolbar() override;
    uint8_t Kind = 0;
    TCommandBar* Bar = nullptr;
    // Where it was placed; it stays there while a document is active.
    int32_t FixedLeft = 0, FixedTop = 0;
    void PlaceAt(int32_t left, int32_t top);
    // Shown without the activation, the window's own flag stays off.
    bool Shown();
    void HidePalette();

protected:
    void WndProc(TMessage& m) override;
};

// The palette's top left for an anchor button (screen rectangle): right
// edges flush, top at the button, at most the work area's bottom less the
// height and 5 pixels.
POINT BrowsePalettePlacement(const RECT& anchor, SIZE size, const RECT& workArea);
// Command 4227: made on first use, placed at the active window's browse button.
void ShowBrowsePalette();
// The palette, or null before its first use.
TFloatingToolbar* BrowsePalette();

// The object of the kind before or after the caret within the caret's
// story; false when there is none. Shape is the handle of a floating shape
// found (0 for text), Select whether the range becomes the selection.
struct TBrowseTarget {
    TDocRange Range{};
    int32_t Shape = 0;
    bool Select = false;
};
bool FindBrowseTarget(TDoc& doc, uint8_t kind, bool next, TBrowseTarget& out);
// Commands 4225 and 4226.
void BrowseObject(bool next);

// Registers the routines of 4225 to 4242.
void InstallBrowseCommands();
