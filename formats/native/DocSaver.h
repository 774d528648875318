#pragma once
// The saving context handed to every writer: the options, what the frame
// worked out about the range, and the 64 KB output layer.
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "formats/native/DocIO.h"

class TDoc;
class TMemory;

constexpr int32_t OutputBufferSize = 65536;

// Ends a writer after the user cancelled a write error.
class EDocWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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
    // The pre-save pass: fonts in use by handle with the mask of charset groups
    // their text needs (RTF), and lists in use by handle with their number in
    // the file (1 up, in document list order).
    std::unordered_map<int32_t, uint16_t> UsedFonts;
    std::unordered_map<int32_t, int32_t> UsedLists;
    int OutputHandle = -1;                // the file written to (destination 0)

private:
    bool FOwnBuffer = false;
    bool* FSharedFlag = nullptr;
};

void WriteByte(TDocSaver& saver, uint8_t b);
void WriteWord(TDocSaver& saver, uint16_t w);
void WriteBlock(TDocSaver& saver, const void* bytes, int32_t n);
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
