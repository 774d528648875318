#pragma once
// Menus bound to commands: every item's tag is a command id; binding gives
// the items the click that runs their command and the key text of the
// command's first hot key; an update before each showing sets enabled,
// checked, default, visible and caption. The main menu also holds three
// lists built at run time between invisible markers: favourites (1250 to
// 1251), recent documents (1300 to 1301) and open windows (90300 to 90301).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Menus.h"

class TDoc;

// The list markers.
enum : int32_t {
    mkFavoritesStart = 1250,
    mkFavoritesEnd = 1251,
    mkRecentStart = 1300,
    mkRecentEnd = 1301,
    mkWindowsStart = 90300,
    mkWindowsEnd = 90301,
};
bool IsListMarker(int32_t id);

// Binds the menu once: clicks run the items' commands; captions show keys.
void BindMenu(TMenu* menu);
void BindMenuItems(TMenuItem* root);
// The click handler given to bound items.
void ExecuteMenuItem(TObject* sender);
// Refreshes every item with a command, children first, then fixes the
// access keys of the top-level items after the first.
void UpdateMenu(TMenu* menu);
// The main menu (it shows some states its own way).
void SetMainMenu(TMainMenu* menu);
TMainMenu* GetMainMenu();

// The lists of the main menu, rebuilt when their flag is set.
void UpdateFavoritesMenu();
void UpdateRecentFilesMenu();
void UpdateWindowListMenu();
// Builds the recent-documents and favourites lists of another menu that
// holds their markers (the toolbar drop-downs).
void FillMenuLists(TMenu* menu);
// A file's menu caption: shortened to the menus' path width, "&" doubled.
std::u16string MenuPathCaption(const std::u16string& path);
// Frees separators with nothing but markers above or below them, or
// another separator as their nearest item above.
void RemoveRedundantSeparators(TMenuItem* submenu);
// Gives an item whose access key a sibling has the first free letter.
void FixAccessKey(TMenuItem* item);
char16_t AccessKeyOf(const std::u16string& caption);

// The document's file name as its window list shows it.
std::u16string DocumentDisplayName(TDoc* doc);

// What the menus ask of the shell.
struct TMenuHooks {
    // A document window's caption (default: the document's file name as shown).
    std::u16string (*WindowCaption)(TDoc* doc) = DocumentDisplayName;
};
TMenuHooks& MenuHooks();

// The favourite links found by the last rebuild, as the click handler
// reads them (tag = minus the index).
const std::vector<std::u16string>& FavoriteLinks();
