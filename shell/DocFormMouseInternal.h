#pragma once
// What the mouse files of the document window share among themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "shell/DocFormMouse.h"

class TBox;
class TDoc;
class TDocForm;
class TField;

// Whether a link in the text follows on Ctrl+click only (else on a plain click).
bool CtrlClickFollowsLinks();
// The cursor in screen pixels, and whether it left the system drag
// distance around a point.
POINT CursorNow();
bool MovedDragDistance(POINT from, POINT to);
// A box's rectangle in view pixels.
RECT BoxViewRect(const TBox& b);
// The hit's table, marker and heading become the hover state (repainting
// once when it changes), unless a mouse operation runs.
void UpdateHoverState(TDocForm& f, const TDocHitInfo& hit);
// Whole paragraphs into the selection as a list selection: mode 1 the
// paragraph, 2 its list at its level, 3 its whole list; toggle adds or
// removes the paragraph alone.
void SelectListItems(TDocForm& f, TDocPos pos, int mode, bool toggle);
// Follows a HYPERLINK field, a PAGEREF field to its bookmark or a NOTEREF
// field to its note. Addresses go through the program's safe opener.
void FollowFieldLink(TDoc& doc, TField* field);
// The right button and the context-menu key.
void RightButtonDown(TDocForm& f, int32_t x, int32_t y, uint32_t keys);
void ContextMenuKey(TDocForm& f);
// The section set of the selection's objects (CLIPBRD and the object sections).
uint16_t CollectContextSections(TDocForm& f, int fieldType);
// The hint text for a point; false when no hint shows. interval is the
// re-show interval in ms.
bool MouseHintAt(TDocForm& f, int32_t x, int32_t y, std::u16string& text, int32_t& interval);
// Shows the hint for a point of the window beside the mouse, or hides it.
// The hint waits for the hint pause on window timer 4.
void UpdateMouseHint(TDocForm& f, int32_t x, int32_t y);
constexpr uintptr_t HintTimer = 4;
constexpr uint32_t HintPause = 500;
// Timer 4: the waiting hint shows when it is still the one under the mouse.
void ShowPendingHint(TDocForm& f);
// Timer 5 runs while a typed character is animated (its frames are 25 ms apart).
constexpr uintptr_t TypingAnimationTimer = 5;
constexpr uint32_t TypingAnimationTick = 10;
void HideMouseHint(TDocForm& f);
// Sets a cursor of the program's table on the window, its image made on first use.
void SetDocCursor(TDocForm& f, int id);
// One popup made of the named section menus ("-" a separator slot), bound
// to the commands and updated; sections without a menu resource are left
// out. The caller frees it.
class TPopupMenu;
class TMenuItem;
// Appends the named section menus to a menu level, separators collapsed
// and none left at either end.
void AppendSectionMenus(TMenuItem& root, const std::vector<std::string>& menus);
TPopupMenu* ComposeContextPopup(const std::vector<std::string>& menus);
void ShowComposedContextMenu(const std::vector<std::string>& menus, int x, int y);
