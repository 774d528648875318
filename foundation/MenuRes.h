#pragma once
// Menus from "_MENU" resources: a run of item records (caption length 0-253,
// caption, 32-bit command id that becomes the item's tag), 254 opening the
// submenu of the item read last and 255 closing a level. Commands 3370 and
// 16119 take their fixed submenus from "PASTEOPTIONS" and "CELLALIGN".
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/vcl/Menus.h"

// Appends the resource's items to the menu's top level; true when items
// that the stream gave a fixed submenu after it were removed. A missing
// resource raises the loader's EResNotFound.
bool LoadMenuResource(TMenu* menu, std::string_view name);
// The resource's top-level items become the children of item.
void AppendMenuResource(TMenuItem* item, std::string_view name);
// Depth first, children last to first and each item after its children:
// among equal ids the deepest, last one wins; null when none.
TMenuItem* FindMenuItemByCommand(TMenu* menu, int32_t id);
TMenuItem* FindMenuItemByCommand(TMenuItem* root, int32_t id);
// Copies an item with its whole subtree (caption, states, click, tag).
TMenuItem* CopyMenuItem(const TMenuItem* item);
// One pop-up menu from several: an empty entry adds a separator, empty
// entries at the end are dropped; each menu's OnPopup runs before its items
// are copied. The merged menu lives until the next call. Returns the menu
// (already shown unless tests choose).
TPopupMenu* ShowMergedPopupMenu(int x, int y, std::span<TMenu* const> menus);
// The merged menu of the last call, or null.
TPopupMenu* LastMergedPopupMenu();
void FreeMergedPopupMenu();

