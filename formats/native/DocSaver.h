#pragma once
// The saving context handed to every writer: the options, what the frame
// worked out about the range, and the 64 KB output layer.
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/native/DocIO.h"

class TDoc;
class TMemory;
class TTableRow;

constexpr int32_t OutputBufferSize = 65536;

// Ends a writer after the user cancelled a write error.
class EDocWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fonts in use by handle, each with its mask of charset groups (bit k: group k),
// in the order the pre-save pass met them.
class TUsedFonts {
public:
    using TItem = std::pair<int32_t, uint16_t>;
    // The font's mask; the font is added when new.
    uint16_t& Use(int32_t font);
    const TItem* Find(int32_t font) const;
    void clear()
    {
        FItems.clear();
        FIndex.clear();
    }
    size_t size() const { return FItems.size(); }
    std::vector<TItem>::const_iterator begin() const { return FItems.begin(); }
    std::vector<TItem>::const_iterator end() const { return FItems.end(); }

private:
    std::vector<TItem> FItems;
    std::unordered_map<int32_t, int32_t> FIndex;
};

class TDocSaver {
public:
    TDocSaver(TDoc* doc, const TDocSavingOptions& options);
    ~TDocSaver();
    TDocSaver(const TDocSaver&) = delete;
    TDocSaver& operator=(const TDocSaver&) = delete;

    TDoc* Doc;
    TDocSavingOptions Options;
    TMemory* OutputBuffer;
    int32_t BufCount = 0;
    int64_t BytesFlushed = 0;
    int32_t ParCounter = 0;
    bool NeedDelimiter = false;
    bool FootnotesInRange = false;
    bool EndnotesInRange = false;
    bool TablesWithStructure = false;
    std::vector<int32_t> UsedColors;
    int32_t UsedListCount = 0;
    // The pre-save pass: fonts in use with the mask of charset groups their text
    // needs (RTF), and lists in use by handle with their number in the file (1 up,
    // in document list order). Set once the pass has run.
    TUsedFonts UsedFonts;
    std::unordered_map<int32_t, int32_t> UsedLists;
    bool ResourcesMarked = false;
    int OutputHandle = -1;                // the file written to (destination 0)
    bool FailureReported = false;         // the user was told of a write failure
};

void WriteByte(TDocSaver& saver, uint8_t b);
void WriteWord(TDocSaver& saver, uint16_t w);
void WriteBlock(TDocSaver& saver, const void* bytes, int32_t n);
// Any length, in blocks of at most a megabyte.
void WriteBytes(TDocSaver& saver, const void* bytes, size_t n);
void FlushOutput(TDocSaver& saver);
void UpdateSaveProgress(TDocSaver& saver);
void ShowSavingStatus(TDocSaver& saver);
void MarkUsedResources(TDocSaver& saver);
void AddUsedColor(TDocSaver& saver, int32_t color);
// A border's colour unless it draws no line; the five of a pooled border set.
void AddBorderColor(TDocSaver& saver, const struct TBorder& border);
void AddBorderSetColors(TDocSaver& saver, int32_t setIndex);
// A header or footer story that holds only its paragraph mark and anchors no shape.
bool IsEmptyStory(TDocSaver& saver, class TField* storyMarker);
// Saving steps of the frame: notes inside the range, and the table preparation
// (unset cell edges spread over the text width) that decides whether tables
// are written with their structure.
void MarkNotesInRange(TDocSaver& saver);
bool PrepareTables(TDocSaver& saver);

// The cells of a table row that a saved range covers: a partial row keeps
// those cells, shifted left by Offset, and drops its preferred width. A row
// outside the range (notes, headers) is written whole.
struct TRowCells {
    int32_t First = 0, Last = 0;
    int32_t Offset = 0;
    bool Whole = true;
};
TRowCells RowCellsInRange(TDoc& doc, int32_t par, const TTableRow& row, const TDocRange& range);

// The bytes of par's content that its characters start to end (not
// included) take: from the paragraph's start when start is 0, to its end
// when end is past the last character.
void CharRangeBytes(const class TPar& par, int32_t start, int32_t end, int32_t& from, int32_t& to);
