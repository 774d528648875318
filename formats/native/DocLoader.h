#pragma once
// The loading context handed to every reader: the document being filled, the
// buffered input and the operations that build paragraphs.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "document/Formats.h"
#include "formats/native/DocIO.h"

class TDoc;
class TField;
class TList;
struct TTableCell;
class TObject;
class TPar;
class TUnpackedZip;
namespace zrv::platform { class CompoundFile; }

constexpr int32_t InputBufferSize = 65571;   // 64 KB plus room for a carried-over tail
constexpr int32_t InputBlockSize = 65536;
constexpr int32_t InputTailMax = 32;         // no reader carries more into a refill

// A read error after its message was shown; the frame catches it.
class EDocReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TDocLoader {
public:
    TDocLoader(TDoc* doc, TDocOpeningOptions& options);
    ~TDocLoader();
    TDocLoader(const TDocLoader&) = delete;
    TDocLoader& operator=(const TDocLoader&) = delete;

    TDoc* Doc;
    TDocOpeningOptions& Options;
    TDoc* Template = nullptr;
    bool Result = false;

    // Input. For a memory source only Cur and BufEnd are used and AtEof is set.
    uint8_t* InputBuffer = nullptr;
    const uint8_t* Cur = nullptr;
    const uint8_t* BufEnd = nullptr;
    int64_t BufFilePos = 0;
    int64_t FileSize = 0;
    bool AtEof = false;
    bool FirstFill = false;
    std::u16string ReadPath;
    std::u16string CopyPath;
    bool CopyMade = false;

    // Detection.
    uint8_t OleState = 0;                 // 0 not tested, 1 Word document, 2 not
    uint8_t Fib[1536] = {};
    std::unique_ptr<zrv::platform::CompoundFile> RootStorage;
    int32_t WordStream = -1;              // entry of "WordDocument" in RootStorage
    std::u16string ZipFolder;
    TUnpackedZip* ZipReader = nullptr;

    // Working objects.
    TObject* Styles = nullptr;
    TObject* Tabs = nullptr;
    TList* FileLists = nullptr;
    TList* OpenMarkers = nullptr;
    TList* DeferredMarkers = nullptr;
    TPar* CurPar = nullptr;
    TList* StoryPars[3] = {nullptr, nullptr, nullptr};
    int32_t SafeCopyFormat = INT32_MIN;
    bool StylesAreRelative = true;
    bool HasListTable = false;
    int32_t CaretPar = 0;
    int32_t CaretOffset = 0;
    TCharFormat DefaultCharFormat{};
    TParFormat DefaultParFormat{};

    // Bytes of a memory source, or of the whole file (read without moving
    // the file position); false on a read error.
    bool ScanWholeInput(bool (*visit)(void* context, const uint8_t* data, size_t n), void* context);
    // Removes the working copy and the ZIP folder, frees the ZIP reader and the storage.
    void ReleaseTemporaries();

private:
    std::unique_ptr<uint8_t[]> FOwnBuffer;
};

void FillInputBuffer(TDocLoader& loader);
int32_t CountPlainTextBytes(const uint8_t* bytes, int32_t count);

void AppendChar(TDocLoader& loader, char16_t ch);
void AppendSpecialChar(TDocLoader& loader, int32_t kind);
bool ParStartsWithMarker(TDocLoader& loader, int32_t marker);
// Ends the innermost open bookmark of that name. An end that would stand at
// the start of a still empty paragraph the bookmark does not start goes to
// the end of previous instead, when there is one.
void EndOpenBookmark(TDocLoader& loader, std::u16string_view name, TPar* previous);
// The last document list with the identifier takes the item into its members
// (the list-override numbers that name it); false when no list has it.
bool AddParToList(TDocLoader& loader, int32_t listId, int32_t item);
// A new paragraph with the format, added after the current one and made current.
TPar* StartNewParagraph(TDocLoader& loader, const TParFormat& format);

// A cell record of a row being read: unset edge and paddings, automatic
// colours, unset pattern colour, shading -1, first working word 1.
void InitCellRecord(TTableCell& cell);

// ---- building table rows (shared by the readers) ----
class TTableRow;
// The document flag or the paste target asks for a table's content without its rows.
bool TablesAsPlainContent(TDoc& doc);
// A row as a reader starts it: automatic colours, pattern colour and shading
// unset, no cells, every cell record reset.
TTableRow* NewReaderRow();
// The paragraph mark that ends par (behind any trailing marker codes)
// becomes a cell end; false when par does not end with a paragraph mark.
bool ParMarkToCellEnd(TPar* par);
// The paragraph under construction takes the default format and the row-end
// code; the row joins the document's rows and a new paragraph follows.
void AppendRowEnd(TDocLoader& loader, TTableRow* row);
// Paragraphs first..end-1 of the list being filled are in a table; the
// document has tables.
void MarkTableParagraphs(TDocLoader& loader, int32_t first, int32_t end);

// A field from its instruction (type 255: from the first word), added to the
// document's markers and the open markers with its start code appended; none
// for an empty instruction, an unknown keyword or a refused index field.
TField* BeginField(TDocLoader& loader, std::u16string_view instruction, int type, bool skipIndexFields);
TField* CreateFieldFromCode(TDocLoader& loader, int type, std::u16string code, bool skipIndexFields);
// Ends every open marker in the current paragraph, the last opened first.
void CloseOpenMarkers(TDocLoader& loader);
// The paragraph, whole, becomes a drop cap of that look; the exact line
// spacing of format (negative, not in multiples) becomes the cap's line height.
TField* AddDropCapMarker(TDocLoader& loader, TPar& par, uint8_t position, uint8_t lines, int16_t distance,
                         const TParFormat& format);
// Index of the current paragraph in the paragraph list being filled.
int32_t CurParIndex(const TDocLoader& loader);

// Styles: the position of the last style whose file number is id (0 when
// none); next styles and own positions resolved; based-on cycles broken and
// toggle values resolved along the chains.
int FindStyleById(const TObject* styleList, int32_t id);
void ResolveStyleIds(TDocLoader& loader);
void ResolveStyleToggles(TDocLoader& loader);

int32_t MapToggleValue(int32_t value);
int32_t NormalizeLanguageId(int32_t value, int32_t defaultLanguage);
std::u16string NormalizePathSeparators(std::u16string_view path);
std::u16string ContentTypesPath(const TDocLoader& loader);
// Alternative switch words of field codes become the canonical word of their row.
bool TranslateFieldKeyword(std::u16string& word);
// Switch words of a field code made canonical, scanning from its end.
void TranslateFieldCode(std::u16string& code);

// The name a clashing bookmark takes: its base (without a "_zrv<n>" suffix of its
// own) followed by "_zrv" and the next counter value whose name is free, cut to 40
// characters. counter starts at 0 for each renaming pass and keeps growing.
std::u16string ClashFreeBookmarkName(std::u16string_view name, int32_t& counter,
                                     bool (*isTaken)(void* context, const std::u16string& name), void* context);
// After reading: pictures of picture bullets taken from the "_PictureBullets"
// bookmark, which goes with its content; caret, writing target and collapsed
// headings from their bookmarks (DOC files); bookmark names made valid and,
// against the names the document must not use, free of clashes, with the
// references that follow them; deferred markers removed, last first.
void ApplyPictureBullets(TDocLoader& loader);
void ApplyHiddenBookmarks(TDocLoader& loader);
void RenameClashingBookmarks(TDocLoader& loader);
void RemoveDeferredMarkers(TDocLoader& loader);
// Both codes of a marker removed and the marker freed; its content stays. Not undoable.
void RemoveMarkerKeepContent(TDoc& doc, TField* field);
// Letters, digits and underscores, not starting with a digit; others become "_".
std::u16string MakeValidBookmarkName(std::u16string_view name);
// Bookmark names compare without regard to ASCII case.
int CompareBookmarkNames(std::u16string_view a, std::u16string_view b);

// "_CursorPos_<paragraph>_<offset>": true with the two numbers when the name has exactly four parts.
bool ParseCursorPosBookmark(std::u16string_view name, int32_t& par, int32_t& offset);
