#pragma once
// The miniature of a list definition that the list dialog, the List
// Gallery, the bullet picture size dialog and the Lists panel draw: each
// level's label or picture bullet at one fifth of its indent, grey bars for
// the text lines, the names of the styles linked to each level, and the
// size the preview would need when it does not fit its box.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/Formats.h"
#include "platform/GdiTypes.h"

class TAutoList;
class TDoc;
class TStyle;
class TStyleList;
class TControl;
struct TListLevel;

// The list argument's value for a selection over several lists, or over
// listed and unlisted text; never dereferenced.
TAutoList* MixedListValue();
inline bool IsMixedList(const TAutoList* list) { return list == MixedListValue(); }

// Level argument: no level selected.
constexpr int32_t NoSelectedLevel = PropUndefined;
// Rows argument: as many as fit.
constexpr int32_t AutomaticRows = PropUndefined;

// Mode bits of DrawListPreview.
enum : uint32_t { lpmDefaultMark = 1, lpmLabelOnly = 2 };

struct TListPreviewMetrics {
    uint8_t Truncated = 0;
    int32_t NeededWidth = 0;
    int32_t NeededHeight = 0;
    int32_t Offset = 0;     // pixels above the first level shown
    int32_t ItemIndex = 0;  // the box item the record belongs to
};

struct TGenerateListPreviewOptions {
    const TAutoList* DocumentList = nullptr;   // the document's list being previewed
    const TStyle* Style = nullptr;             // the style being edited
    const TStyleList* StyleList = nullptr;     // the edited style's list
    int32_t StyleIndex = -1;
    // Display names of the styles linked to the list, each with its level
    // (0 for a simple list).
    std::vector<std::pair<std::u16string, int>> StyleNames;
    bool HideStyleNames = false;
    bool UseCurrentLevel = false;
    const TAutoList* EnclosingStyleList = nullptr;
};

// The size a picture bullet of w x h pixels is drawn at for a label of the
// given size in half-points: 85 % of that font's pixel height, in
// proportion, shrunk uniformly to fit 60 x 60 pixels (90 % of the box in
// label-only mode), never below 2 x 2.
SIZE FitBulletPicture(int32_t width, int32_t height, int32_t labelHalfPoints, bool labelOnly, const RECT& box);

// The format the label of a level is drawn with, from the level's own
// format over the base format; a bullet level keeps bold, italic, strike,
// caps, script, spacing and kerning off unless it sets them.
TCharFormat ListLevelLabelFormat(const TAutoList& list, int level, const TCharFormat& base);

// The label of a level for a number value; the other levels' placeholders
// show their start numbers (arabic under legal numbering).
std::u16string ListPreviewLabel(const TAutoList& list, int level, int32_t value, int32_t language);

// The character format at the end of the paragraph (its mark's format).
TCharFormat ParagraphMarkFormat(TDoc& doc, int32_t par);

// Draws the preview into rect of dc (off-screen first). list: a list,
// nullptr ("(No list)") or MixedListValue() ("(None)"); doc: the document
// whose numbering and pictures are used (may be null); metrics and options
// may be null.
void DrawListPreview(const TAutoList* list, int32_t selectedLevel, TDoc* doc, COLORREF background,
                     TListPreviewMetrics* metrics, const TGenerateListPreviewOptions* options, uint32_t mode,
                     int32_t rows, const RECT& rect, HDC dc);

// The full preview: a box whose miniature is cut short offers, while the
// mouse rests on it, a button that opens the preview at its full size. The
// boxes register with the main window, which shows the button and the popup.

// One item of an owner: its index and the screen point the preview stands
// on (its left and top), and what else the owner keeps of it.
struct TPreviewItem {
    int32_t Index = -1;
    int32_t Left = 0, Top = 0;
    int32_t Data[4] = {};
};

struct TPreviewOwner {
    TControl* Control = nullptr;
    // For a point in the control's client area: whether an item with a
    // preview lies there, with the button's screen position, the preview's
    // size and the item.
    std::function<bool(POINT client, POINT& button, SIZE& size, TPreviewItem& item)> Query;
    // Paints the item's preview into the rectangle.
    std::function<void(HDC dc, const RECT& rect, const TPreviewItem& item)> Paint;
};

// The main window's full-preview service (panels). Default: no button.
struct TFullPreviewHooks {
    void (*Register)(const TPreviewOwner& owner) = [](const TPreviewOwner&) {};
    void (*Unregister)(TControl* control) = [](TControl*) {};
};
TFullPreviewHooks& FullPreviewHooks();

// The owner record of a dialog box that draws previews: at answers for a
// client point the preview there, its rectangle in the box and the metrics
// of its last drawing (ItemIndex names it to paint). The button stands 32
// pixels left and up from a cut preview's bottom-right corner; the popup
// grows up from the preview's bottom-left corner.
TPreviewOwner BoxPreviewOwner(TControl* box, std::function<bool(POINT client, RECT& rect, TListPreviewMetrics& metrics)> at,
                              std::function<void(HDC dc, const RECT& rect, int index)> paint);
