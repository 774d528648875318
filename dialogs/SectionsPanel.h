#pragma once
// What the "Sections" panel of the side panel does: the highlighted
// section and the list's top item kept per document, the expansion of the
// property groups, and the action, hint and pointer of every link id of the
// "Section properties" text (break menus, the section dialogs for one
// section, layout switches, and creating, viewing and deleting the
// section's headers and footers). The panel's controls live with the side
// panel that hosts them.
#include <cstdint>
#include <string>

#include "platform/GdiTypes.h"

class TDoc;
class TField;
class TSection;

// Link ids of the properties text.
enum : int {
    slGroupFirst = 0, slGroupLast = 6, slBreakBefore = 7, slBreakAfter = 8, slColumns = 9, slPaperFormat = 10,
    slMargins = 11, slMirrorMargins = 12, slSuppressEndnotes = 13, slFootnoteSeparators = 14,
    slEndnoteSeparators = 15, slPageNumbering = 16, slLineNumbers = 17, slHeaderFooterFirst = 18,
    slHeaderFooterLast = 41, slDifferentFirstPage = 42, slOddEvenPages = 43, slFootnotes = 44, slEndnotes = 45,
    slSectionFirst = 46,
};
// Header and footer actions of the links 18-41.
enum : int { hfaCreate = 0, hfaView = 1, hfaCreateOwn = 2, hfaDelete = 3 };
constexpr int SectionGroupCount = 7;

// The hint of a link; empty for the toggles.
std::u16string SectionLinkHint(int id);
// The pointer over a link: 1 for the toggles, 20 for the rest.
int SectionLinkCursor(int id);

// The section the panel highlights (the caret's until one is chosen), and
// the list's top item, kept per document.
TSection* PanelHighlightedSection(TDoc& doc);
void SetPanelHighlightedSection(TDoc& doc, TSection* section);
// The section chosen in the panel; null while none is.
TSection* PanelChosenSection(TDoc& doc);
int32_t PanelTopIndex(TDoc& doc);
void SetPanelTopIndex(TDoc& doc, int32_t index);

// The expanded groups (bit n: group n), kept in the general options.
uint8_t SectionGroupsExpanded();
void SetSectionGroupsExpanded(uint8_t bits);

// What the panel asks of its host and of the units above the dialogs; each
// starts as a do-nothing default.
struct TSectionPanelHooks {
    // Shows the "SECTBREAK" menu at a screen point, its items bound and
    // updated through the command manager (panels). Default: no menu.
    void (*ShowBreakMenu)(TDoc& doc, POINT at) = [](TDoc&, POINT) {};
    // Previews a section's header or footer in a read-only copy of the
    // document shown in the document preview window (panels). Default: none.
    void (*PreviewSection)(TDoc& doc, TSection* section) = [](TDoc&, TSection*) {};
    // Puts the focus in the document's view (panels). Default: nothing.
    void (*FocusDocView)(TDoc& doc) = [](TDoc&) {};
};
TSectionPanelHooks& SectionPanelHooks();

// Acts on a link of the properties text clicked at a screen point; false
// for an id that names nothing.
bool SectionLinkClick(TDoc& doc, int id, POINT at);
// The header and footer actions on a section's slot (hf* slot, hfa* action).
void SectionHeaderFooterAction(TDoc& doc, TSection* section, int slot, int action);

// A header or footer story with no visible character.
bool StoryIsEmpty(TDoc& doc, TField* marker);
// The first laid-out page that shows the story's marker; -1 when none.
int32_t PageShowing(TDoc& doc, TField* marker);

// Forgets the documents that close.
void InstallSectionPanel();
