#pragma once
// Bookmarks and hyperlinks: inserting, renaming and removing bookmarks,
// proposing names, going to bookmarks, inserting, removing and showing
// hyperlinks, following them and the history of followed links; also
// removing any single marker and editing a field's instruction, which every
// other marker operation uses. Each public operation runs as one step.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/FieldIndex.h"
#include "document/Formats.h"

class TDoc;
class TField;

// ---- names ----------------------------------------------------------------------------------

// The name no user bookmark may take (compared without case).
constexpr std::u16string_view ReservedBookmarkName = u"_PictureBullets";
bool IsReservedBookmarkName(std::u16string_view name);
// The longest name the bookmark dialogs take and a proposal gets.
constexpr int MaxBookmarkName = 40;
// Not empty, not reserved, only letters, digits and underscores, no leading digit.
bool IsValidBookmarkName(std::u16string_view name);
// A unique name proposed from the text of a range (the sentence from a caret).
std::u16string ProposeBookmarkName(TDoc& doc, const TDocRange& range);

// ---- bodies used inside other operations ------------------------------------------------------

// Removes a marker's two codes, keeping the text between.
void RemoveFieldMarker(TDoc& doc, TField* field);
void EditFieldInstructionBody(TDoc& doc, TField* field, const std::u16string& text);
// One bookmark per selected range (or at the caret); the last one made.
TField* InsertBookmarkBody(TDoc& doc, const std::u16string& name);
// A hyperlink over each selected range (or text typed at the caret).
void InsertHyperlinkBody(TDoc& doc, const std::u16string& instruction, const std::u16string* text);
void RemoveHyperlinkBody(TDoc& doc, TField* link);

// ---- operations -------------------------------------------------------------------------------

// Operation 28; false when the name is not valid (nothing is recorded).
bool InsertBookmark(TDoc& doc, const std::u16string& name);
// Operation 29: the bookmark of that name (case ignored).
void RemoveBookmark(TDoc& doc, const std::u16string& name);
// Operation 32, under the given menu name index (255: "operation"); a
// bookmark's rename first removes another bookmark of the new name.
void EditFieldInstruction(TDoc& doc, TField* field, const std::u16string& text, uint8_t nameIndex = 255);
// Operation 33: the hyperlink at the selection.
void RemoveHyperlinkAtSelection(TDoc& doc);
// Operation 34: every hyperlink of the selection.
void DeactivateHyperlinks(TDoc& doc);
// Operation 35: replaces the selection's hyperlinks by one to the instruction.
void InsertHyperlink(TDoc& doc, const std::u16string& instruction, const std::u16string* text);
// Operation 36: the selection's hyperlinks show their targets as text.
void ShowHyperlinkAddresses(TDoc& doc);
// One list of the objects that touch the selection (or the caret), found afresh.
std::vector<TField*> SelectedObjectsOf(TDoc& doc, TSelectionObjectList which);
// The selection's hyperlinks, found afresh, in document order.
std::vector<TField*> SelectedHyperlinks(TDoc& doc);
// The selection's tables of contents (which 0) or indexes (1), found afresh.
std::vector<TField*> SelectedContentsFields(TDoc& doc, int which);
// The fields' ranges as one multiple selection in document order; the caret
// goes to the first range unless it lies in one already.
void SelectFieldList(TDoc& doc, const std::vector<TField*>& fields);
// The link's text already is its address (with "#" and its bookmark).
bool HyperlinkShowsItsTarget(TDoc& doc, TField& link);
// Operation 42, last first.
void RemoveFields(TDoc& doc, const std::vector<TField*>& fields);

// ---- navigation (not undoable) ---------------------------------------------------------------

bool GoToBookmark(TDoc& doc, std::u16string_view name, bool select, TField* link = nullptr);
void GoToPreviousBookmark(TDoc& doc);
void GoToNextBookmark(TDoc& doc);
// Offers to select the hyperlinks that name missing bookmarks; their count.
int SelectBrokenHyperlinks(TDoc& doc);

// Follows a link: a bookmark in this document, else the safe link opener.
void FollowHyperlink(TDoc& doc, TField* link);
void RecordLinkVisit(TDoc& doc, TField* link);
bool CanGoLinkBack(TDoc& doc);
bool CanGoLinkForward(TDoc& doc);
void LinkHistoryBack(TDoc& doc);
void LinkHistoryForward(TDoc& doc);
// Empties the history of followed links.
void CloseLinkHistory(TDoc& doc);

// Registers operations 28, 29, 32-36 and 42.
void RegisterBookmarkOperations();
