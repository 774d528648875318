#pragma once
// What the file band's commands ask of the shell above the command layer:
// the document dispatcher, the document windows, the main window's file
// dialogs and the document project. Each slot says what happens while it
// is empty.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/NotAvailable.h"

class TDoc;
struct TDocPropsRecord;
struct TPageSetup;

struct TFileBandHooks {
    // A new document: from the default template of a format, or from a
    // template file (dispatcher); empty: none is made.
    bool (*NewDocument)(const std::u16string& templateName, int32_t format, bool fromTemplate) =
        [](const std::u16string&, int32_t, bool) { return false; };
    // The format new documents get (template options); empty: RTF.
    int32_t (*DefaultFormat)() = [] { return int32_t(0); }; // dfmtRtf
    // Opens a file with a format choice (-1 detect) and open flags; empty: nothing opens.
    bool (*OpenDocument)(const std::u16string& path, int32_t format, uint32_t flags) =
        [](const std::u16string&, int32_t, uint32_t) { return false; };
    // True while another document may be opened, else the limit message;
    // empty: always.
    bool (*CheckDocumentLimit)() = [] { return true; };
    // The dispatcher's next-open-read-only flag; empty: ignored.
    void (*SetOpenReadOnly)(bool on) = [](bool) {};
    // The main window's open-document dialog: several files, filter index
    // (1-based) and the read-only box, offered when readOnly is true on entry
    // and ticked when it is true on return; empty: not available.
    bool (*RunOpenDialog)(std::vector<std::u16string>& files, int32_t& filterIndex, bool& readOnly) =
        [](std::vector<std::u16string>&, int32_t&, bool&) {
            ReportRunningCommandNotAvailable();
            return false;
        };
    // The template chooser; true with a template path; empty: not available.
    bool (*ChooseDocTemplate)(std::u16string& path) = [](std::u16string&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The document window's close query (it may ask about saving); empty: allowed.
    bool (*CloseQuery)(TDoc* doc) = [](TDoc*) { return true; };
    // Closes and frees the document through the dispatcher; false when it
    // stays open. Empty: it stays open.
    bool (*CloseDocument)(TDoc* doc) = [](TDoc*) { return false; };
    // Window captions and the document bar after a name or state change;
    // empty: nothing is refreshed.
    void (*UpdateDocCaptions)() = [] {};
    void (*RepaintDocumentBar)() = [] {};
    // Replaces the documents selected in the document bar; empty: unchanged.
    void (*SetSelectedDocuments)(const std::vector<TDoc*>& docs) = [](const std::vector<TDoc*>&) {};
    // Removes a path from the recent-documents list; empty: the list keeps it.
    void (*RemoveRecentDocument)(const std::u16string& path) = [](const std::u16string&) {};
    // Writes the documents into one Zip file (dispatcher); empty: not available.
    bool (*SaveDocumentsAsZip)(const std::vector<TDoc*>& docs, const std::u16string& zipPath) =
        [](const std::vector<TDoc*>&, const std::u16string&) {
            ReportRunningCommandNotAvailable();
            return false;
        };
    // The main window's Save as Zip dialog; empty: not available.
    bool (*RunSaveZipDialog)(std::u16string& path) = [](std::u16string&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // Hands documents, or files under shown names, to the mail client; empty:
    // not available.
    bool (*SendDocumentsByEmail)(const std::vector<TDoc*>& docs) = [](const std::vector<TDoc*>&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    bool (*SendFilesByEmail)(const std::vector<std::u16string>& names,
                             const std::vector<std::u16string>& files) =
        [](const std::vector<std::u16string>&, const std::vector<std::u16string>&) { return false; };
    // Closes the main window so that a pending program starts after exit;
    // empty: the program keeps running.
    void (*CloseMainWindow)() = [] {};
    // The document project: its file name (empty when none is open), writing
    // it, freeing it (the caption drops its name), making a new empty one,
    // opening a project file, and the project file dialogs (save: the save
    // dialog). Empty: no project exists and none can be made (the dialog is
    // not available).
    std::u16string (*ProjectFileName)() = [] { return std::u16string(); };
    bool (*WriteProjectFile)() = [] { return false; };
    void (*FreeProject)() = [] {};
    bool (*CreateProject)(const std::u16string& path) = [](const std::u16string&) { return false; };
    void (*RenameProject)(const std::u16string& path) = [](const std::u16string&) {};
    bool (*OpenProject)(const std::u16string& path) = [](const std::u16string&) { return false; };
    bool (*RunProjectDialog)(bool save, std::u16string& path) = [](bool, std::u16string&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The option "Always show template window"; empty: off.
    bool (*AlwaysShowTemplates)() = [] { return false; };
    // The Add to Favorites dialog: the chosen sub-folder of the favourites
    // folder; empty: not available.
    bool (*RunAddToFavoritesDialog)(std::u16string& subFolder) = [](std::u16string&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The Factory Settings dialog: its answer (mrYes switches); empty: not
    // available.
    int (*RunFactorySettingsDialog)() = [] {
        ReportRunningCommandNotAvailable();
        return 0;
    };
    // Zeroes the writing data of a document (writing statistics); empty: nothing.
    void (*ResetWritingTime)(TDoc& doc) = [](TDoc&) {};
    // The document properties dialog on a copy of the document's record;
    // true on OK. Empty: the command is not available.
    bool (*RunDocPropertiesDialog)(TDoc& doc, TDocPropsRecord& props) = [](TDoc&, TDocPropsRecord&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The page format dialog on a merged page setup (unset fields differ
    // between the sections) and the chosen "apply to" part; true on OK.
    // Empty: the command is not available.
    bool (*RunPageFormatDialog)(TDoc& doc, TPageSetup& setup, int& applyTo) = [](TDoc&, TPageSetup&, int&) {
        ReportRunningCommandNotAvailable();
        return false;
    };
    // The hot-key manager is dispatching the running command; empty: never.
    bool (*RunningFromHotKey)() = [] { return false; };
};
TFileBandHooks& FileBandHooks();

// Commands of the band that other units carry out (the mouse tools and
// proofing, and the dialogs of options, printing, export, envelopes and the
// rest): a unit registers the routine of each id it serves. An id without
// one tells the user that the command is not available.
using TCommandRoutine = void (*)(int32_t id);
void RegisterCommandRoutine(int32_t id, TCommandRoutine routine);
bool RunCommandRoutine(int32_t id);

// The band's executor, and the help band's (registered by InstallCommands).
void ExecuteFileCommand(int32_t id);
void ExecuteHelpCommand(int32_t id);

// Multi-document routines of the band.
bool CloseDocumentList(const std::vector<TDoc*>* list);
void CloseAndDeleteDocuments(bool selected);
bool SaveAllDocuments();
std::u16string SelectedDocumentsStatisticsText(const std::vector<TDoc*>& docs);
// The zip name and path SendDocumentsZipped uses: a name shown to the mail
// client, and a fresh file in the program's private temporary folder.
std::u16string ZipNameForDocuments(const std::vector<TDoc*>& docs, bool forMail);
std::u16string PrivateZipPath();
bool SendDocumentsZipped(const std::vector<TDoc*>& docs);
void NewProject();
void OpenProject();
void SaveProject();
void SaveProjectAs();
// 1315 closes the documents too (each with its own close question), 1316
// leaves them open.
void CloseProject(bool closeDocuments);
void AddToFavorites();
// The link of 200600 in the favourites folder; false when it was not made.
struct TAddToFavoritesOptions;
bool AddFavoriteLink(const TAddToFavoritesOptions& options);
void FactorySettings();
// 240: the document properties dialog on a copy of the record; OK applies
// it as one undoable change.
void EditDocumentProperties(TDoc& doc);
// 260: the page format dialog on the page setup of the sections the
// selection touches; 265: the other orientation for the caret's section or
// the selected sections. Both apply as one undoable step.
void EditPageSettings(TDoc& doc);
void TogglePageOrientation(TDoc& doc);
// Fields that differ between two page setups become unset in the first.
void MergePageSetup(TPageSetup& into, const TPageSetup& other);
// Starts the pending exit program with its argument list (shut-down).
void StartPendingExitProgram();
// The restart into factory settings: the program and its argument list.
std::vector<std::u16string> FactorySettingsArguments(const std::u16string& settingsFile);
