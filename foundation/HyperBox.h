#pragma once
// The hyper box: a read-only control that shows a UTF-16 text with inline
// markup (links with numeric ids, bold, colours, glyphs, swatches, check and
// node glyphs, separators, indents and alignment), wraps it into lines,
// scrolls it with its own scroll bar and reports link clicks, double
// clicks, drags, hints and cursors to its owner. Panels, dialogs and the
// tree view build their texts in this markup.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ScrollBarEx.h"
#include "platform/vcl/Controls.h"

// Markup codes.
enum : char16_t {
    hbLink = 1, hbIdStart = 2, hbIdEnd = 3, hbData = 4, hbInactiveLink = 5, hbExpanded = 6, hbCollapsed = 7,
    hbUnchecked = 8, hbChecked = 9, hbNodeCell = 11, hbBold = 12, hbLineBreak = 13, hbTextColor = 14,
    hbGreyToggle = 15, hbBackColor = 16, hbSeparator = 17, hbGlyph = 18, hbSwatch = 19, hbIndent1 = 20,
    hbIndent2 = 21, hbCentre = 22, hbRight = 23, hbNbsp = 0x00A0
};
constexpr int HyperBoxUnlimitedRows = INT_MAX;
constexpr UINT_PTR HyperBoxScrollTimer = 1;
constexpr UINT HyperBoxScrollInterval = 200;
// Cursor numbers a hyper box shows.
constexpr int HyperBoxArrowCursor = 1;
constexpr int HyperBoxHandCursor = 20;

// "\1\2<id>\3<caption>\1" and "\1\2<id>:<id2>\3<caption>\1".
std::u16string FormatHyperLink(int32_t id, const std::u16string& caption);
std::u16string FormatHyperLink2(int32_t id, int32_t id2, const std::u16string& caption);
std::string FormatHyperLink(int32_t id, const std::string& caption);

class THyperBox;
struct THintInfo;

// What a hyper box asks of the program's main window.
struct THyperBoxHooks {
    // Runs the interface update the main window has pending, so that a hint
    // is asked of the text the box will show.
    void (*ApplyPendingUIUpdate)() = [] {};
};
THyperBoxHooks& HyperBoxHooks();

class THyperBoxHLink : public TObject {
public:
    bool Inactive = false;
    // Offsets of the opening and closing codes in the text.
    int Start = 0;
    int End = 0;
    int32_t Id = 0;
    int32_t Id2 = 0;
    std::u16string Data;
};

// The formatting state that runs through the text.
struct THyperBoxState {
    bool Bold = false;
    bool Indent1 = false;
    bool Indent2 = false;
    bool Centred = false;
    bool RightAligned = false;
    COLORREF TextColor = 0;
    COLORREF BackColor = 0;
};

class THyperBoxLine : public TObject {
public:
    THyperBox* Box = nullptr;
    int Start = 0;
    int Length = 0;
    // One width per code unit of the line, 0 for hidden ones.
    std::vector<int> Widths;
    int Width = 0;
    // At the line's start; indent, alignment and background are those in
    // force before its first visible element.
    THyperBoxState State;
};

class THyperBox : public TCustomControl {
public:
    explicit THyperBox(TComponent* AOwner);
    ~THyperBox() override;

    TScrollBarEx* ScrollBar() const { return FScrollBar; }
    const std::u16string& Text() const { return FText; }
    // Takes effect at the next Layout.
    void SetText(const std::u16string& text) { FText = text; }
    void SetText8(const std::string& utf8);

    int TopMargin = 0;
    int Margin = 0;
    // From the owner's height before Layout (0: from the box's own height);
    // HyperBoxUnlimitedRows never scrolls.
    int VisibleRows = 0;
    int32_t HorzOffset = 0; // 0 or negative

    COLORREF BackgroundColor = 0;
    COLORREF TextColor = 0;
    COLORREF LinkColor = 0xFF0000;
    COLORREF HotLinkColor = 0x0000FF;
    COLORREF GreyColor = 0xA0A0A0;

    bool LinksStyled = true;
    bool Framed = true;
    bool FlatFrame = false;
    bool InvertGlyphsInDark = false;
    bool DragEnabled = false;
    bool PaintingSuppressed = false;
    bool HandCursor = false;

    // Hooks.
    std::function<void(THyperBox*, THyperBoxHLink* link, POINT p, bool doubleClick)> OnLinkClick;
    // The cursor number to show over an active link.
    std::function<int(THyperBox*, int32_t id)> OnCursor;
    std::function<void(THyperBox*, THyperBoxHLink* link, COLORREF& color)> OnLinkColor;
    // True with a text to show for the link.
    std::function<bool(THyperBox*, int32_t id, int32_t id2, std::u16string& text)> OnHint;
    std::function<void(THyperBox*)> OnHotChange;
    std::function<void(THyperBox*, int& cursor)> OnDrag;
    std::function<void(THyperBox*)> OnDrop;

    // Lays the text out for the width (0: the control's) and binds the
    // top-row variable (null: the box's own).
    void Layout(int width = 0, int* topRow = nullptr);
    void ApplyGuiColors();
    int GetLineHeight();
    // The link at a client point; part receives the link's cells on that line.
    THyperBoxHLink* LinkAt(int x, int y, RECT* part = nullptr);
    THyperBoxHLink* LinkContaining(int position);

    int LineCount() const { return int(FLines.size()); }
    const THyperBoxLine& Lines(int i) const { return *FLines[size_t(i)]; }
    int LinkCount() const { return int(FLinks.size()); }
    THyperBoxHLink* Links(int i) const { return FLinks[size_t(i)].get(); }
    int WidestLine() const { return FWidest; }
    int TextAreaWidth() const { return FTextWidth; }
    int TopRow() const { return *FTopRow; }
    void SetTopRow(int row);
    THyperBoxHLink* HotLink() const { return FHot; }
    THyperBoxHLink* PressedLink() const { return FPressed; }
    bool Dragging() const { return FDragging; }
    // The x at which a line's first code unit starts, in client pixels.
    int LineStartX(const THyperBoxLine& line) const;
    // Paints the box at its size into dc (what Paint copies to the screen).
    void PaintTo(HDC dc);

protected:
    void Paint() override;
    void WndProc(TMessage& m) override;

private:
    struct Fonts;
    void BuildLines(int width, const std::vector<uint8_t>& kinds, int maxLines);
    void ParseLinks();
    void CancelMouse();
    void UpdateHot(int x, int y);
    void SetHot(THyperBoxHLink* link);
    // Answers a hint request: the hint hook's text for an active link at the point.
    bool LinkHint(THintInfo& info);
    int CharWidth(HDC dc, char16_t c, char16_t next, bool bold);
    HFONT FontFor(bool bold, bool underline);
    void MouseMove(int x, int y);
    void AutoScroll();
    void ScrollBarChanged();
    void Wheel(int delta);
    bool ScrollBarShown() const;

    bool FScrollSync = false;
    bool FTimerOn = false;
    TScrollBarEx* FScrollBar = nullptr;
    std::vector<std::unique_ptr<THyperBoxHLink>> FLinks;
    int FOwnTopRow = 0;
    int FTextWidth = 0;
    POINT FPressPoint{};
    std::u16string FText;
    int* FTopRow = &FOwnTopRow;
    std::vector<std::unique_ptr<THyperBoxLine>> FLines;
    int FLineHeight = 0;
    int FWidest = 0;
    THyperBoxHLink* FHot = nullptr;
    THyperBoxHLink* FPressed = nullptr;
    bool FDragging = false;
    std::unique_ptr<Fonts> FFonts;
    POINT FMouse{};
    int FWheelRest = 0;
};
