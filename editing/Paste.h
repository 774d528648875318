#pragma once
// Paste: outside content (the clipboard, a file, a content stream, one
// character) is read into a hidden paste document by the readers that open
// files and inserted into the target as one undoable step (operation 14).
// Also the insertion of another document's content, pictures from files,
// and the usable text area that pictures are shrunk to.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"

class TCompoundFragment;
class TDoc;
class TMemory;
class TShape;

enum : uint8_t { psClipboard = 0, psFile = 1, psStream = 2, psCharacter = 3 };
// Flags of TPasteData.
enum : uint8_t { pfKeepSelection = 0x01, pfNoSmartSpacing = 0x02 };
// Paste commands and the internal modes.
enum : int32_t {
    pcPaste = 3360, pcPasteAsEnvironment = 3380, pcNewRows = 3381, pcNewColumns = 3382, pcCells = 3383,
    pcCellContents = 3384, pcWholeTable = 3390, pcCellSelection = 3391, pcSeveralRanges = 3392, pcBlock = 3399,
    pcPasteSpecial = 3400,
};

struct TPasteData {
    uint8_t Source = psClipboard;
    uint8_t Flags = 0;
    int32_t PasteCommand = pcPaste;
    uint32_t ClipFormat = 0;     // 0 automatic; 15 a file list
    std::u16string FileName;     // source 1
    int32_t FileFormat = 7;      // source 1: 7 detects
    const TMemory* Data = nullptr; // source 2: the caller's RTF stream
    char16_t CharCode = 0;       // source 3
    std::u16string FontName;     // source 3: empty keeps the typing font
    bool SelectPasted = false;   // the pasted content is selected (drag and drop)
};

struct TPasteResult {
    uint8_t Failed = 0;
    uint8_t IsPicture = 0;
    uint8_t IsWholeTable = 0;
    int32_t ParCount = 0;
    uint32_t Format = 0;
};

// What paste reads of the clipboard, through the clipboard manager.
// Until the clipboard unit installs its answers there is no clipboard: it
// does not open, and lists and gives nothing.
struct TPasteClipboardServices {
    // Opens with a retry of that many milliseconds; false when busy (default: false).
    bool (*Open)(uint32_t timeout) = [](uint32_t) { return false; };
    void (*Close)() = [] {};
    // 0 nothing usable, 1 text, 2 RTF, 3 HTML, 4 picture, 5 files (default: 0).
    uint8_t (*PasteKind)() = [] { return uint8_t(0); };
    // The format is listed (default: no).
    bool (*HasFormat)(uint32_t format) = [](uint32_t) { return false; };
    // The bytes of one format; false when it gives none (default: false).
    bool (*ReadFormat)(uint32_t format, TMemory& out) = [](uint32_t, TMemory&) { return false; };
    // The first listed text format: CF_UNICODETEXT, or during a drop a
    // dragged link's descriptor; UINT(-1) when none (default: none).
    uint32_t (*TextFormat)() = [] { return uint32_t(0xFFFFFFFFu); };
    // The program's own descriptor word; 0 when absent (default: 0).
    uint16_t (*NativeFlags)() = [] { return uint16_t(0); };
};
extern TPasteClipboardServices PasteClipboardServices;

// What paste asks of units above it; each may stay empty.
struct TPasteServices {
    // Hands dropped or copied files to the dispatcher to be inserted one by
    // one (default: no dispatcher, no file is inserted).
    void (*InsertFiles)(TDoc& doc, const std::vector<std::u16string>& files) =
        [](TDoc&, const std::vector<std::u16string>&) {};
    // A picture file was pasted: it goes to the top of the recent-pictures
    // list (default: no list).
    void (*PictureUsed)(const std::u16string& file) = [](const std::u16string&) {};
    // A document file was inserted: it goes to the top of the
    // recent-inserted-files list (default: no list).
    void (*FileInserted)(const std::u16string& file) = [](const std::u16string&) {};
};
extern TPasteServices PasteServices;

// The clip-insertion state of the clip library (0x40 reading a file, 0x80 a clip adapts to the target,
// 0x100 keep the clip's font, 0x200 no adaptation).
extern uint16_t ClipInsertionState;

// The whole paste inside an open operation.
void Paste(TDoc& doc, const TPasteData& data);
// Operation 14 with the data.
void RunPaste(TDoc& doc, const TPasteData& data);
// Operation 14 from a file (command 3360).
void InsertFile(TDoc& doc, const std::u16string& fileName, int32_t format);

// Moves the source's styles, lists, shapes and markers into the document and
// writes its first paragraphs (then the next one without its end) as an
// insertion stream. False when there is nothing to take.
bool InsertDocument(TDoc& doc, TDoc& source, int32_t paragraphs, TMemory& stream);

// Picture kinds by file name: 0 BMP, 1 EMF, 2 WMF, 3 JPEG, 4 GIF, 5 PNG, 6 SVG; 255 none.
uint8_t PictureKindOfFileName(const std::u16string& fileName);
// A picture file as a new inline picture shape of the document (flag 1 quiet,
// 4 no aspect lock); nullptr (and the error box unless quiet) when it cannot be read.
TShape* LoadPictureShape(TDoc& doc, const std::u16string& fileName, uint8_t kind, uint32_t flags);

// A copy of the range as RTF in memory; false when the writer fails.
bool SaveRangeAsRtf(TDoc& doc, const TDocRange& range, TMemory& out);
// The range as UTF-16 plain text in memory; false when the writer fails.
bool SaveRangeAsText(TDoc& doc, const TDocRange& range, TMemory& out);
// A scratch document holding the ranges of a selection one after another,
// and its RTF; nullptr when it cannot be made.
TDoc* BuildSelectionScratch(TDoc& doc, const TCompoundFragment& fragment, TMemory& rtf);
// The ranges of a selection written one after another as RTF; false when they cannot be.
bool WriteSelectionRtf(TDoc& doc, const TCompoundFragment& fragment, TMemory& out);
// RTF pasted at the caret as the paste command gives it, with the paste
// flags; selectPasted selects what was pasted.
void PasteRtfAt(TDoc& doc, const TMemory& rtf, int32_t command, uint32_t pasteFlags, bool selectPasted);
// The Cut command's deletion of the selection just copied (operation 16, smart cut).
void DeleteSelectionAsCut(TDoc& doc);

void RegisterPasteOperations();
