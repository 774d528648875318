#pragma once
// Editing a page's header or footer in place: entering and leaving (the
// missing header and footer stories made as one undoable step), moving the
// editing to another page, scrolling to it, keeping it valid after
// pagination.
#include <cstdint>

#include "document/Formats.h"

class TDoc;
class TField;

// What header and footer editing asks of the windows above editing; each is
// optional.
struct THeaderFooterServices {
    // Runs a main-window command for the document (290 Print Preview, 8110
    // show or hide white space).
    void (*RunCommand)(TDoc& doc, int32_t command) = nullptr;
    // The Go To and overused-words windows are hidden.
    void (*HideToolWindows)(TDoc& doc) = nullptr;
    // The main window forgets the document reference it caches.
    void (*ForgetCachedDocument)(TDoc& doc) = nullptr;
};
extern THeaderFooterServices HeaderFooterServices;

// Leaves editing when a header or footer is being edited, else enters it
// for the marker (nullptr: the one the caret page shows) on a page. restore,
// when given and its paragraph is not 0x80000000, replaces the caret kept
// from before editing.
void ToggleHeaderFooterMode(TDoc& doc, TField* marker, int32_t page, const TDocPos* restore = nullptr);
// Makes a header or footer of a page the edited one.
void EditHeaderFooter(TDoc& doc, TField* marker, int32_t page);
void ScrollToHeaderFooter(TDoc& doc);
// After a pagination: ends editing when the edited page no longer shows the
// marker, else updates its page fields and lays it out again.
void RefreshEditedHeaderFooter(TDoc& doc);
// How far (twips) an edited footer's first line lies below the bottom margin; 0 otherwise.
int32_t GetFooterLineOffset(TDoc& doc);
bool IsEditingHeaderFooter(TDoc& doc);

// Installs the leaving of header and footer editing where the view and the caret ask for it.
void InstallHeaderFooterEditing();
