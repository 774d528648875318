#pragma once
// The document map: the Headings tool of the side panel. An outline of the
// active document's headings, indented by level, with folding branches; a
// click goes to a heading, hovering previews it, Ctrl and Shift select
// several, and a drag moves them with their body text (up and down) or
// changes their level (sideways), each as one undoable step. The map's
// flags (folded, selected) live on the heading paragraphs; the map itself
// only draws the list that the side panel builds for the document.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class TDoc;
class TPar;
class TScrollBarEx;
class THintWindow;
class TLineHintWindow;

struct TDocMapItem {
    std::u16string Text;
    int32_t OutlineIndex = 0;
    int32_t Par = 0;
    TPar* Paragraph = nullptr;
    int32_t Level = 0;
    RECT TextRect{};
    int32_t WorkLevel = 0;
};

// One document's headings, with what survives a rebuild of the list.
struct TDocMapItems {
    std::vector<TDocMapItem> Items;
    int32_t Current = -1;
    int32_t HorzScroll = 0;
    int32_t FirstLine = 0;
};

// The text of a heading without text.
extern const char16_t* const TextlessHeading;
// The text of an empty map.
extern const char16_t* const NoHeadingText;

// The deepest level the map shows (0..8).
int DocMapDepth();
// The headings of the document's main text: every paragraph of level 0..8.
TDocMapItems BuildDocMapItems(TDoc& doc);
// Whether two lists show the same headings (count, outline index, level, text).
bool SameDocMapItems(const TDocMapItems& a, const TDocMapItems& b);
// The last shown heading at or before the paragraph; the first item when it
// is shown and nothing shown precedes the paragraph; -1 when none.
int FindCurrentHeading(const TDocMapItems& items, int32_t par);
// The map-selected headings with the folded branches of folded ones.
std::vector<int> GetSelectedHeadings(const TDocMapItems& items);
// The paragraphs from a heading to the one before the next heading of level
// at most the depth (or outline level below it); last paragraph index.
int32_t HeadingBlockEnd(TDoc& doc, const TDocMapItems& items, int item);
// Every selected heading's level moved by delta stays within 0..depth.
bool CanShiftHeadingLevels(const TDocMapItems& items, int delta);
// The visible lines: items within the depth, outside folded branches.
std::vector<int> VisibleMapLines(const TDocMapItems& items);
// The visible lines as text: a tab per level, then the heading, joined by
// CR LF; the placeholder when there are none.
std::u16string DocMapClipboardText(const TDocMapItems& items);

// Moves the blocks of the headings before the target paragraph in one step
// named "Drag & Drop"; false when nothing moved.
bool MoveHeadingBlocks(TDoc& doc, const TDocMapItems& items, const std::vector<int>& headings, int32_t target);
// Sets each heading's level in one step (named "Drag & Drop" for a drag,
// "format paragraph" for the commands), keeping caret and selection.
void SetHeadingLevels(TDoc& doc, const TDocMapItems& items, const std::vector<int>& headings,
                      const std::vector<int32_t>& levels, uint8_t stepName);

struct THintInfo;

class TDocMap : public TCustomControl {
public:
    explicit TDocMap(TComponent* owner);
    ~TDocMap() override;

    // The active document's list (owned by the side panel's document state).
    TDocMapItems* Items = nullptr;
    TDoc* Doc = nullptr;
    std::vector<int> Lines;
    int32_t LineHeight = 18;
    bool FollowCaret = false;
    bool RefreshPending = false;
    bool PaintingSuppressed = false;
    bool Updating = false;
    TScrollBarEx* HorzBar = nullptr;
    TScrollBarEx* VertBar = nullptr;
    bool HorzShown = false, VertShown = false;
    int32_t ContentWidth = 0;

    void SetItems(TDoc* doc, TDocMapItems* items);
    // A closing document's items go with it: the map forgets them.
    void ForgetDocument(TDoc& doc);
    void Rebuild(int current);
    // The line of an item among the visible lines, -1 when not shown.
    int LineOfItem(int item) const;
    // Hit testing in client coordinates: the item whose text is at the
    // point, or whose expand glyph zone is (glyph true); -1 when none.
    int ItemAt(POINT p, bool* glyph = nullptr) const;
    int VisibleLineCount() const;
    void ScrollToLine(int first);
    void SetHorzScroll(int x);

    // Mouse entry points (the tests' too), client coordinates.
    void MouseDownAt(POINT p, TShiftState shift);
    void MouseMoveAt(POINT p, TShiftState shift);
    void MouseUpAt(POINT p, TShiftState shift);
    void DoubleClickAt(POINT p);
    void Click(POINT p, TShiftState shift);
    void MouseLeft();
    void CancelMode();
    // The running drag: 0 none, 1 move, 2 level.
    int DragKind() const { return FDragging ? (FDragLevel ? 2 : 1) : 0; }
    int DragTarget() const { return FTarget; }
    int LevelOffset() const { return FLevelOffset; }
    void TimerTick();
    // The hint over a line that is cut off (CM_HINTSHOW), or none.
    void LineHint(THintInfo& info);
    void HideLineHint();
    const TLineHintWindow* LineHintWindow() const { return FLineHint; }

protected:
    void Paint() override;
    void Resize() override;
    void WndProc(TMessage& m) override;

private:
    void LayoutScrollBars();
    void StartLevelDrag();
    void SetLevelOffset(int offset);
    void EndDrag(bool apply);
    void ShowLevelHint(int level);
    void HideLevelHint();
    void Preview(int item);
    std::vector<int> FDragged;
    POINT FDown{0, 0};
    bool FCaptured = false;
    bool FIgnoreUp = true;
    bool FDragging = false;
    bool FDragLevel = false;
    bool FSameLevel = false;
    int FTarget = -1;
    int FLevelOffset = 0;
    int FMinLevel = 0, FRoom = 0;
    bool FTimer = false;
    bool FScrollGuard = false;
    THintWindow* FLevelHint = nullptr;
    TLineHintWindow* FLineHint = nullptr;
};

// Commands of the map (6550, 6551, 6520-6528, 6570-6585); false for other ids.
bool ExecuteDocMapCommand(int32_t id);
// Whether a map command can run now; records the reason when not.
bool DocMapCommandEnabled(int32_t id);
// The side panel's builder of tool 0.
void RefreshDocMapTool(TWinControl* panel);
TWinControl* CreateDocMap(TWinControl* host);
// The active document's heading list, rebuilt when its headings changed.
TDocMapItems* DocMapItemsOf(TDoc& doc);

// A closing document leaves the map (the panels' state calls it).
void ForgetDocMapDocument(TDoc& doc);
