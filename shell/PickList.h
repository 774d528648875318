#pragma once
// The pick list: a small borderless stay-on-top list that pops up at a
// point, lets the user choose one string with the mouse or the keyboard,
// calls back with its index and closes. Long lists page with arrow bars at
// the top and bottom; typing jumps to the first string that starts with
// the typed text. The top row and the selection come back on the next
// showing of the same strings.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/CommandHooks.h"
#include "foundation/BaseForms.h"
#include "platform/GdiTypes.h"

using TPickListCallback = void (*)(void* data, int index);

class TBrowseStrListForm : public TPopupStayOnTopForm {
public:
    // Buttons of the arrow bars, and none.
    enum : uint8_t { pbFirst, pbPageUp, pbLineUp, pbLineDown, pbPageDown, pbLast, pbNone };

    TBrowseStrListForm(const std::vector<std::u16string>& strings, POINT at, TPickListCallback callback, void* data);
    ~TBrowseStrListForm() override;

    int RowHeight = 0;
    int Rows = 0;
    int TopRow = 0;
    int Selected = 0;
    RECT ListRect{};
    RECT ButtonRects[6]{};
    bool HasArrowBars = false;
    uint8_t Pressed = pbNone;
    bool MousePressed = false;
    int RepeatTicks = 0;
    std::u16string TypeAhead;
    std::vector<std::u16string> Strings;

    int Count() const { return int(Strings.size()); }
    // Whether the button's action can move the list (its glyph is enabled).
    bool ButtonEnabled(uint8_t button) const;
    void ScrollAction(uint8_t button);
    void SelectIndex(int index);
    // Calls back with the selection and closes.
    void Choose();
    // One tick of the main window's hover timer while a button is held.
    void RepeatTick();
    // Remembers the top row and the selection for the next showing, lets the
    // timer go and frees the strings; the form itself is released apart.
    void Close();

protected:
    void WndProc(TMessage& m) override;
    void PaintWindow(HDC dc) override;

private:
    void MouseDown(POINT p);
    void MouseMove(POINT p);
    void MouseUp(POINT p);
    void Wheel(int delta, bool pages);
    bool KeyDown(WORD key);
    void TypeChar(char16_t c);
    void PlaceCaret();
    int RowAt(POINT p) const;
    uint8_t ButtonAt(POINT p) const;
    void MakeGlyphs();

    TPickListCallback FCallback = nullptr;
    void* FData = nullptr;
    HBITMAP FGlyphs = nullptr;
    void* FGlyphBits = nullptr;
    int FGlyphSize = 0;
    int FTextWidth = 0;
    bool FClosed = false;
    bool FHasCaret = false;
    POINT FPointer{}; // where the pointer is while a button is held
};

// Nothing for an empty list; otherwise the popup at the screen point (x
// BrowseListCentred: centred over the main window). It frees itself.
void ShowPickList(const std::vector<std::u16string>& strings, POINT at, TPickListCallback callback, void* data);
// The popup while one is shown (tests).
TBrowseStrListForm* ShownPickList();

void InstallPickList();
