#pragma once
// The file commands of a document over TDoc::SaveToFile: Save, Save As, Save
// Copy As, Save As Template, a copy to any file and the document's safe copy.
// TDoc's Save, SaveAs, SaveCopyAs, SaveAsTemplate, SaveCopyToFile and
// WriteSafeCopy are defined here (DocSave.cpp).
#include <cstdint>
#include <string>

class TDoc;

// Result codes of the commands.
enum : uint8_t { srSaved = 0, srCancelled = 1, srCreateFailed = 2 };
// Flags of TDoc::SaveCopyToFile.
enum : uint8_t { scWebPage = 1 };

// What the extended save dialog is asked and answers.
struct TSaveDialogRequest {
    std::string Title;
    std::u16string FileName;   // in: the proposal; out: the chosen file
    int32_t Format = 0;        // in: the filter's format; out: the chosen one
    bool OfferMove = false;    // the move-instead-of-copy option is offered
    bool Move = false;         // out: the option stayed on
    bool Templates = false;    // the open dialogs' template list is in template mode
};

// Document properties before a first save: true lets the save go on.
bool OfferDocProperties(TDoc* doc, bool always);
// The document lies in the user's temporary folder or the browser cache.
bool IsInTempFolder(TDoc* doc);
// The plain-text encoding dialog before saving; false on Cancel. With
// selectionOnly the preview holds only the selected text.
bool ShowTextConversionForSaving(TDoc* doc, bool selectionOnly = false);
// The format a selection was last saved in (Save Selection As, clips).
int32_t SelectionSaveFormat();
// Writes the document's selection to a new file in the format; false when it
// was cancelled or failed (a failed target is removed).
bool SaveSelectionToFile(TDoc* doc, const std::u16string& path, int32_t format);
// An exclusively locked handle on a safe copy, so that no other running
// copy of the program offers it; -1 when it cannot be had.
int LockSafeCopy(const std::u16string& path);
// Whether another process holds the file's lock.
bool IsFileLocked(const std::u16string& path);
