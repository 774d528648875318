#pragma once
// Menus: items with captions ("&" marks the access key), shortcuts, checks
// and sub-items; pop-up menus shown at a screen point.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"

using TShortCut = uint16_t; // virtual key | scShift | scCtrl | scAlt
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    std::u16string Caption; // "-" is a separator
    TShortCut ShortCut = 0;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    bool Default = false; // shown bold; one per submenu
    bool RadioItem = false;
    int GroupIndex = 0;
    int ImageIndex = -1; // a toolbar picture
    int GlyphIndex = -1; // a glyph of the interface's glyph strip
    // Starts a new column of its menu (a menu with columns holds plain items).
    bool Break = false;
    TNotifyEvent OnClick;
    // Owner drawing: the size the item was measured at (pixels) may be
    // changed; the draw event paints the whole item into dc within rect,
    // with the ODS_ bits of StdCtrls.h, the menu's font and the item's text
    // and background colours selected (the measuring context has the font).
    // A separator may be owner-drawn too.
    std::function<void(TMenuItem* item, HDC dc, int& width, int& height)> OnMeasureItem;
    std::function<void(TMenuItem* item, HDC dc, const RECT& rect, UINT state)> OnAdvancedDrawItem;

    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int i) const { return FItems[size_t(i)]; }
    TMenuItem* Parent() const { return FParent; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Clear(); // frees the sub-items
    int IndexOf(const TMenuItem* item) const;
    bool IsLine() const { return Caption == u"-"; }
    // Runs OnClick when enabled; a radio item checks itself and clears its
    // group.
    virtual void Click();
    // The item that a shortcut runs, or null.
    TMenuItem* FindShortCut(TShortCut sc);

private:
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() { return FItems; }

protected:
    TMenuItem* FItems;
};

class TCustomForm;

// The menu bar of the form whose Menu it is. A drop-down menu reads its
// items each time it opens, after its parent item's OnClick ran, so states
// and captions set there show.
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
    ~TMainMenu() override;
    // Rebuilds the bar after top-level items were added, removed, renamed,
    // shown or hidden.
    void Changed();
    // Runs the item of a key with its shift state; true when one ran.
    bool IsShortCut(WORD key, TShiftState shift);
    // The top-level item whose caption marks the access key ("&F"), or null.
    TMenuItem* FindAccessKey(char16_t key);
    // Opens a top-level item's drop-down menu in the bar (Alt+key).
    bool OpenItem(TMenuItem* item);
    // The bar takes the keyboard with its first item highlighted and no
    // menu open (Alt alone, F10); false when the bar is not shown.
    bool EnterKeyboardMode();
    // The top-level item highlighted in the bar, or null.
    TMenuItem* HighlightedItem() const;
    TCustomForm* Form() const { return FForm; }

    // Internal: the form attaches and detaches the menu.
    void SetForm(TCustomForm* form) { FForm = form; }
    // The bar widget for the form's window (an opaque toolkit widget).
    void* MakeBar();

private:
    TCustomForm* FForm = nullptr;
};

TShortCut ShortCutOf(WORD key, TShiftState shift);

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    TNotifyEvent OnPopup;
    // Shows the menu at a screen point and runs the chosen item's click
    // after the menu closed.
    virtual void Popup(int x, int y);
    // A band of the screen the menu must not cover (a line of text): when
    // the menu has no room below it opens above ExcludeTop. Unused while
    // ExcludeBottom <= ExcludeTop.
    int ExcludeTop = 0, ExcludeBottom = 0;
    // The first enabled item is highlighted once the menu is open.
    bool HighlightFirst = false;
    // The item chosen by the last Popup, or null.
    TMenuItem* Chosen() const { return FChosen; }

private:
    TMenuItem* FChosen = nullptr;
};

// The menus whose items the program measures and draws itself: every
// pop-up menu while it exists, and the menus a window adds (its main menu).
// A menu leaves the list when it is freed.
class TPopupList {
public:
    int Count() const { return int(FItems.size()); }
    TMenu* Items(int i) const { return FItems[size_t(i)]; }
    int IndexOf(const TMenu* menu) const;
    void Add(TMenu* menu);
    void Remove(TMenu* menu);

private:
    std::vector<TMenu*> FItems;
};

// Made at start-up, freed with the application object; null outside.
extern TPopupList* PopupList;

namespace zrv::platform {
void CreatePopupList();
void FreePopupList();
}

// The program's look of menus, once set: the interface's colours and
// access-key underlines by the option (0 the desktop's keyboard cues, 1
// always, 2 never). The pictures are painted into dc within r over the
// background: toolbar images by the image painter, the glyphs (the shared
// strip's, the check mark, the submenu arrow) in the text colour by the
// glyph painter.
struct TMenuColors {
    COLORREF Back = 0xF0F0F0;
    COLORREF Text = 0;
    COLORREF Disabled = 0x6D6D6D;
    COLORREF Highlight = 0xD77800;
    COLORREF HighlightText = 0xFFFFFF;
};
void SetMenuColors(const TMenuColors& colors);
void SetMenuUnderlines(int mode);
enum TMenuGlyphKind { mgStrip, mgCheck, mgSubmenu };
using TMenuGlyphPainter =
    std::function<void(TMenuGlyphKind kind, int index, HDC dc, const RECT& r, COLORREF background, COLORREF text)>;
using TMenuImagePainter = std::function<void(int image, HDC dc, const RECT& r, COLORREF background)>;
void SetMenuGlyphPainter(TMenuGlyphPainter painter);
void SetMenuImagePainter(TMenuImagePainter painter);

// "Ctrl+Shift+F5" from a shortcut, as menus show it.
std::u16string ShortCutToText(TShortCut sc);
