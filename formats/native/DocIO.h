#pragma once
// The opening and saving frame: format codes, the option records of opening
// and saving, and the two operations every reader and writer runs inside.
#include <cstdint>
#include <string>
#include <vector>

#include "document/DocFileState.h"
#include "document/Formats.h"

class TDoc;
class TMemory;
class TDocLoader;
class TDocSaver;
struct TSaveDialogRequest;

using TDocFormat = int32_t;
constexpr TDocFormat dfmtHtml = 0xF000;
constexpr TDocFormat dfmtDetect = 7;

const char* DocFormatName(TDocFormat format); // "" for codes without a name
bool IsWritableFormat(TDocFormat format);
// The document extension table, searched from its last entry; 0x80000000 when unknown.
TDocFormat FormatOfExtension(std::u16string_view fileName);

struct TDocOpeningOptions {
    uint8_t Source = 0;           // 0 file, 1 memory
    TDocFormat Format = dfmtDetect;
    std::u16string FileName;
    const uint8_t* Data = nullptr;
    int32_t DataSize = 0;
    int32_t ParCount = 0;         // out
    // Address of the page the content was copied from; relative link targets
    // resolve against it. Set by the clipboard; empty for files.
    std::u16string BaseAddress;
    // A preview of a file asks for only the start of a long main text: the
    // body elements that end within its first PreviewBytes of markup, and the
    // section properties that close the body (DOCX; 0 reads it whole).
    // PreviewCut (out) says whether any element was left out.
    uint32_t PreviewBytes = 0;
    bool PreviewCut = false;
};

void InitOpeningOptions(TDocOpeningOptions& options, const void* data, int32_t size);

// Saving flags.
enum : uint8_t {
    sfSaveCopy = 0x01, sfSaveAsWeb = 0x02, sfNoRowClose = 0x04, sfNoParAfterRow = 0x08,
    sfNoMarkers = 0x10, sfShapesOnly = 0x20, sfFragment = 0x40,
};

struct TDocSavingOptions {
    uint8_t Destination = 0;      // 0 the document's file, 1 Memory
    uint8_t LineEnds = 0;         // 0 CR LF, 1 CR, 2 LF, 3 LF CR
    uint8_t Flags = 0;
    TDocRange Range{};
    TDocFormat Format = 0;
    int32_t Encoding = 0;
    TMemory* Memory = nullptr;
    std::u16string FileName;
};

// Bits of the program's state word (ProgramState().StateFlags) that opening
// and saving keep.
enum : uint16_t {
    psReadOnly = 0x0008, psLoadingTemplate = 0x0020, psCopyInUse = 0x0040, psInsertingFile = 0x0080,
    psPictureOwnsFile = 0x1000, psKeepStyleLanguages = 0x4000,
};
extern bool ShowFileProgress;

// Options that the frame and the readers and writers read. While the program's
// option records exist they are taken from their stored bits at every open and
// save (SyncDocIOOptions); without them (tools, tests) the values here hold.
struct TDocIOOptions {
    bool SaveCursorPosition = true;       // load/save flags bit 3
    bool UndoAfterSave = true;            // edit flags bit 2
    bool AlwaysShowTextConversion = false; // general FlagsDOff bit 5
    int32_t DefaultOpenZoom = 0;          // view DefZoom
    bool CompactRtf = true;               // load/save flags bit 0
    bool DownloadImages = true;           // load/save flags bit 9
    bool BinaryPictures = false;          // general FlagsDOff bit 6
    // Set by the program's start-up: the values follow the option records.
    bool FollowSettings = false;
};
extern TDocIOOptions DocIOOptions;
void SyncDocIOOptions();

TDocFileState& DocFileState(TDoc* doc);

// The path as the status bar shows it when no shortening is offered.
std::string PathForStatus(const std::u16string& path);

// What the frame asks of units that are built later. Each starts as its
// fallback: a reader or writer that fails (the frame's message), an
// encryption step that refuses, and nothing for the rest.
struct TDocIOHooks {
    bool (*ReadRtf)(TDocLoader& loader) = [](TDocLoader&) { return false; };
    bool (*ReadDoc)(TDocLoader& loader) = [](TDocLoader&) { return false; };
    bool (*ReadDocx)(TDocLoader& loader) = [](TDocLoader&) { return false; };
    bool (*ReadOdt)(TDocLoader& loader) = [](TDocLoader&) { return false; };
    bool (*ReadWri)(TDocLoader& loader) = [](TDocLoader&) { return false; };
    bool (*ReadHtml)(TDocLoader& loader) = [](TDocLoader&) { return false; };
    uint8_t (*WriteRtf)(TDocSaver& saver) = [](TDocSaver&) { return uint8_t(2); };
    uint8_t (*WriteDoc)(TDocSaver& saver) = [](TDocSaver&) { return uint8_t(2); };
    uint8_t (*WriteDocx)(TDocSaver& saver) = [](TDocSaver&) { return uint8_t(2); };
    uint8_t (*WriteHtml)(TDocSaver& saver) = [](TDocSaver&) { return uint8_t(2); };
    // Encrypted documents: unlock (first block, after the plain header) and
    // decipher in place, encipher in place; false when they cannot, so an
    // encrypted document is never written in the clear.
    bool (*Decipher)(TDocLoader& loader, uint8_t* data, int32_t count, bool firstBlock) =
        [](TDocLoader&, uint8_t*, int32_t, bool) { return false; };
    bool (*Encipher)(TDocSaver& saver, uint8_t* data, int32_t count) = [](TDocSaver&, uint8_t*, int32_t) {
        return false;
    };
    // After a successful read: hidden bookmarks, deferred markers, post-load fix-ups.
    void (*AfterRead)(TDocLoader& loader) = [](TDocLoader&) {};
    // The view's share of the set-up after reading (after the lists were renumbered
    // and the zoom option applied for a document with a window): layout reset, zoom,
    // and the caret moved there, or stored in the view state without a window.
    void (*SetUpView)(TDoc* doc, int32_t caretPar, int32_t caretOffset) = [](TDoc*, int32_t, int32_t) {};
    // View: a document that keeps its own view settings has them stored around a
    // save (its zoom and zoom mode) and put back after it.
    void (*StoreViewSettings)(TDoc* doc) = [](TDoc*) {};
    void (*RestoreViewSettings)(TDoc* doc) = [](TDoc*) {};
    // Clip library: whether a path lies in its folder; told when a file there was saved.
    bool (*IsInClipLibraryFolder)(const std::u16string& path) = [](const std::u16string&) { return false; };
    void (*ClipLibraryChanged)() = [] {};
    // Default template of formats without styles; freed with FreeDocUnlessOpen.
    // Empty: none.
    TDoc* (*OpenDefaultTemplate)(TDocFormat format) = [](TDocFormat) { return static_cast<TDoc*>(nullptr); };
    // A template by its name relative to the templates folder (or its path);
    // freed with FreeDocUnlessOpen. Empty: none is read.
    TDoc* (*OpenTemplate)(const std::u16string& name) = [](const std::u16string&) {
        return static_cast<TDoc*>(nullptr);
    };
    void (*FreeDocUnlessOpen)(TDoc* doc) = [](TDoc*) {};
    bool (*IsInTemplatesFolder)(const std::u16string& path) = [](const std::u16string&) { return false; };
    // Status bar (its progress is DocServices').
    void (*ClearStatusMessage)() = [] {};
    std::string (*ShortenPathForStatus)(const std::u16string& path) = PathForStatus;
    // Shell.
    void (*AddRecentFile)(const std::u16string& path) = [](const std::u16string&) {};
    void (*InvalidateMainUI)() = [] {};
    void (*AddDeniedReadOnly)(const std::u16string& path) = [](const std::u16string&) {};
    bool (*IsRemovableDrive)(const std::u16string& path) = [](const std::u16string&) { return false; };
    void (*ClearUndoPart)(TDoc* doc) = [](TDoc*) {};
    // Application services: fetches scheme://host/path into target, quietly,
    // within maxBytes and seconds; true when the whole file arrived. Empty:
    // nothing is fetched.
    bool (*DownloadFile)(const std::u16string& scheme, const std::u16string& host, const std::u16string& path,
                         const std::u16string& target, int64_t maxBytes, int seconds) =
        [](const std::u16string&, const std::u16string&, const std::u16string&, const std::u16string&, int64_t,
           int) { return false; };
    // Saving (TSaveDialogRequest: DocSave.h).
    // The extended save dialog; false on Cancel (default: every dialog is cancelled).
    bool (*RunSaveDialog)(TDoc* doc, TSaveDialogRequest& request) = [](TDoc*, TSaveDialogRequest&) { return false; };
    // The saving password of an encrypted document; false on Cancel (default: cancelled).
    bool (*AskSavePassword)(TDoc* doc, std::u16string& password) = [](TDoc*, std::u16string&) { return false; };
    // The document properties dialog before a first save; OK gives true (default: OK without a dialog).
    bool (*ShowDocProperties)(TDoc* doc) = [](TDoc*) { return true; };
    // The document's name or saved state changed: captions, window frame and UI
    // (default: nothing is refreshed).
    void (*NameChanged)(TDoc* doc) = [](TDoc*) {};
    // Takes a path out of the recent-file list (default: the list keeps it).
    void (*RemoveRecentFile)(const std::u16string& path) = [](const std::u16string&) {};
    // The document's selection gathered into a scratch document of its own
    // (the caller frees it; default: nullptr, such selections cannot be saved).
    TDoc* (*CopySelectionToScratch)(TDoc* doc) = [](TDoc*) -> TDoc* { return nullptr; };
    // Opening an encrypted document; without an answer the open is cancelled.
    // The opening password dialog; false on Cancel (default: cancelled).
    bool (*AskOpenPassword)(const std::u16string& fileName, std::u16string& password) =
        [](const std::u16string&, std::u16string&) { return false; };
    // Mouse position for the instance seed (default: left as it is).
    void (*CursorPos)(int32_t& x, int32_t& y) = [](int32_t&, int32_t&) {};
};
extern TDocIOHooks DocIOHooks;
// The status bar's progress (DocServices') with a UTF-8 caption.
void BeginFileProgress(int64_t maximum, const std::string& caption);

// TDoc's Open, SaveToFile, ConfirmFormatLoss, CloseFileHandle and ApplyReadOnlyState
// are defined with the frame (DocIO.cpp).
bool LosesFormatting(TDoc* doc, const TDocRange* range, TDocFormat format);
// Opens the document's file again with its lock (after a move or rename).
void ReopenFileHandle(TDoc* doc);

// The whole document and the main text as ranges.
void GetWholeDocRange(TDoc* doc, TDocRange& range);
void GetMainTextRange(TDoc* doc, TDocRange& range);

// The program's message texts (UTF-8) with one path or name formatted in.
std::string FormatMessage1(const char* format, const std::u16string& arg);
