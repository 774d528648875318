#pragma once
// Editing a page's header or footer in place: entering and leaving (the
// missing header and footer stories made as one undoable step), moving the
// editing to another page, scrolling to it, keeping it valid after
// pagination.
#include <cstdint>

#include "document/Formats.h"
#include "layout/PaintSample.h"

class TDoc;
class TField;

// The page-number options (InsPgNum), as the page samples draw them.
extern TPageNumberOptions PageNumberOptions;

// What header and footer editing asks of the windows above editing; each is
// optional.
struct THeaderFooterServices {
    // Runs a main-window command for the document (290 Print Preview, 8110
    // show or hide white space; default: no main window, nothing runs).
    void (*RunCommand)(TDoc& doc, int32_t command) = [](TDoc&, int32_t) {};
    // The Go To and overused-words windows are hidden (default: none is shown).
    void (*HideToolWindows)(TDoc& doc) = [](TDoc&) {};
    // The main window forgets the document reference it caches (default: none cached).
    void (*ForgetCachedDocument)(TDoc& doc) = [](TDoc&) {};
    // The page-number dialog on the options; false when cancelled. Default:
    // no dialog, the options stand as they are.
    bool (*RunPageNumberDialog)(TPageNumberOptions& options) = [](TPageNumberOptions&) { return true; };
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
// Puts a PAGE field into every header or every footer, as the options say,
// in two undoable steps chained to the one that made missing stories.
void InsertPageNumbers(TDoc& doc);

// Installs what the view and the caret ask of editing: leaving header and
// footer editing, the Insert/Overtype switch, remembered edit positions.
void InstallEditingViewServices();
