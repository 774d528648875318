#pragma once
// What the object band asks of the units above the command layer: the
// picture, table, section and page-numbering dialogs, the Sections panel and
// the document windows. Each slot says what happens while it is empty; a
// command whose dialog is missing tells the user it is not available.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/NotAvailable.h"
#include "dialogs/TableDialogData.h"
#include "editing/Notes.h"

class TDoc;
class TDropCapSettings;
class TList;
class TSection;
class TShape;
class TShapeProps;
struct TableRowData;
struct TDocRange;
struct TInsertNote_Options;
struct TNoteSettings;
struct TPageNumbering;

// How the Insert Table dialog closed.
enum : int { itdCancel = 0, itdOK = 1, itdDefaultProperties = 2 };

struct TObjectBandHooks {
    // The shape format dialog on the selected shapes (the one at the caret
    // first) and copies of their properties in the same order (TShapeProps
    // items, changed in place); true on OK (dialogs). Empty: not available.
    bool (*ShowShapeFormatDialog)(const std::vector<TShape*>& shapes, TList& props) =
        [](const std::vector<TShape*>&, TList&) {
            ReportRunningCommandNotAvailable();
            return false;
        };
    // The horizontal-line dialog on a line's properties for a text width in
    // twips; true on OK (dialogs). Empty: not available.
    bool (*ShowHorizontalLineDialog)(TShapeProps& props, int32_t textWidth) = [](TShapeProps&, int32_t) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The Insert Table dialog, which detects a separator in the document's
    // selection; itdCancel, itdOK or itdDefaultProperties (dialogs). Empty:
    // not available.
    int (*ShowInsertTableDialog)(TDoc& doc, TInsTableValues& choice) = [](TDoc&, TInsTableValues&) {
        ReportRunningCommandNotAvailable();
        return int(itdCancel);
    };
    // Opens the default table template document for editing, creating it
    // with a 10-column table when needed, the caret in its first table
    // (shell). Empty: not available.
    bool (*EditDefaultTableTemplate)() = [] {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // Insert Cells (down true: "Shift cells down") and Delete Cells (left
    // true: "Shift cells left"); true on OK (dialogs). Empty: not available.
    bool (*ShowInsertCellsDialog)(bool& down) = [](bool&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    bool (*ShowDeleteCellsDialog)(bool& left) = [](bool&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The Split Cells dialog, columns and rows 1-63, which checks the column
    // limit of the selected cells' rows; true on OK (dialogs). Empty: not
    // available.
    bool (*ShowSplitCellsDialog)(TDoc& doc, int32_t& columns, int32_t& rows) = [](TDoc&, int32_t&, int32_t&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The Convert Table to Text dialog on a separator; true on OK (dialogs).
    // Empty: not available.
    bool (*ShowTableToTextDialog)(int32_t& separator) = [](int32_t&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The table properties dialog on a whole table: its rows (TTableRow
    // items in order), its paragraphs and a copy of each row's block,
    // changed in place; true on OK (dialogs). Empty: not available.
    bool (*ShowTablePropertiesDialog)(TDoc& doc, const TList& rows, const TDocRange& range,
                                      TableRowData* data) =
        [](TDoc&, const TList&, const TDocRange&, TableRowData*) {
            ReportRunningCommandNotAvailable();
            return false;
        };
    // The columns dialog of the document, which runs its own step (dialogs).
    // Empty: not available.
    void (*ShowColumnsDialog)(TDoc& doc) = [](TDoc&) { ReportRunningCommandNotAvailable(); };
    // The page numbering dialog on a section's numbering settings; true on
    // OK (dialogs). Empty: not available.
    bool (*ShowPageNumberingDialog)(TPageNumbering& numbering) = [](TPageNumbering&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The Apply Document Template dialog, modal (dialogs). Empty: not available.
    void (*ShowApplyTemplateDialog)(TDoc& doc) = [](TDoc&) { ReportRunningCommandNotAvailable(); };
    // The Sections panel: its highlighted section (nullptr when none), and
    // showing it with a section made current, the side panel shown first
    // (panels). Empty: no section is highlighted; showing is not available.
    TSection* (*HighlightedSection)(TDoc& doc) = [](TDoc&) -> TSection* { return nullptr; };
    void (*ShowSectionsPanel)(TDoc& doc, TSection* section) = [](TDoc&, TSection*) {
        ReportRunningCommandNotAvailable();
    };
    // The Drop Cap dialog on a drop-cap record and font name (empty: the
    // paragraph's), with the letters shown as its sample; true on OK
    // (dialogs). Empty: not available.
    bool (*ShowDropCapDialog)(TDropCapSettings& record, std::u16string& font, const std::u16string& sample) =
        [](TDropCapSettings&, std::u16string&, const std::u16string&) {
            ReportRunningCommandNotAvailable();
            return false;
        };
    // The Footnote & Endnote dialog on the two note settings and the note
    // options; applyTo gets the chosen part (a TApplyTo code). optionsMode
    // hides Insert and the custom mark; sectionMode also the part. Returns
    // nrInsert, nrApply or nrCancel (dialogs). Empty: not available.
    int (*ShowNoteOptionsDialog)(TDoc& doc, TNoteSettings& footnotes, TNoteSettings& endnotes, int& applyTo,
                                 bool optionsMode, bool sectionMode, TInsertNote_Options& options) =
        [](TDoc&, TNoteSettings&, TNoteSettings&, int&, bool, bool, TInsertNote_Options&) {
            ReportRunningCommandNotAvailable();
            return int(nrCancel);
        };
    // Lays out every document window again after a view setting changed
    // (shell). Empty: windows keep their layout until the next change.
    void (*RelayoutAllDocForms)() = [] {};
    // Selects the fragments formatted like the selection: by its font, its
    // paragraph format or both (layout's formatting census). Empty: not
    // available.
    void (*SelectSimilarFormatting)(TDoc& doc, bool font, bool paragraph) = [](TDoc&, bool, bool) {
        ReportRunningCommandNotAvailable();
    };
};
TObjectBandHooks& ObjectBandHooks();
