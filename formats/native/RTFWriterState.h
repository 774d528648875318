#pragma once
// The RTF writer's own state, shared by its parts.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/Formats.h"
#include "formats/native/RTFKeywords.h"

class TAutoList;
class TDoc;
class TDocSaver;
class TField;
class TMemory;
class TPar;
class TSection;
struct TBorder;

constexpr int RtfCharsetGroupCount = 9;
constexpr int RtfWesternGroup = 3;

struct TRtfFontEntry {
    int32_t Handle = 0;
    std::u16string Name;
    bool Symbol = false;
    uint16_t Mask = 0;                    // bit k: group k is used
    int32_t Numbers[RtfCharsetGroupCount] = {};
};

struct TRtfSavedWriteState {
    TCharFormat Char;
    int32_t Charset;
    TParFormat Par;
};

// The writer's state around a story written in its own group (header, footer, note).
struct TRtfStoryState {
    TCharFormat Char;
    TParFormat Par;
    int32_t Charset;
    int32_t CurrentPar;
};

// A note reference or note mark written in a group of its own, and the state the group restores.
struct TRtfNoteGroup {
    TField* Marker;
    TCharFormat Char;
    int32_t Charset;
};

struct TRtfWriteState {
    TRtfWriteState(TDocSaver& saver);
    ~TRtfWriteState();

    TDocSaver& S;
    TDoc* Doc;
    std::string Out;                      // staged output, handed to the saver in blocks
    bool Compact = false;
    bool NativePictures = false;
    // While positive, picture data goes out as \bin with raw bytes.
    int32_t BinaryPictures = 0;
    TCharFormat CharState{};
    TParFormat ParState{};
    int32_t Charset = RtfWesternGroup;
    std::vector<TRtfSavedWriteState> StateStack;
    std::vector<TField*> OpenMarkers;
    bool InStyleSheet = false;
    bool InListTable = false;
    bool InListText = false;
    bool PendingNote = false;
    TField* CurrentNote = nullptr;
    std::vector<TRtfNoteGroup> NoteGroups;
    int32_t MarkerEndByte = -1;           // stream byte after the end marker being written, -1 none
    bool InSymbolResult = false;
    int32_t DefaultFontStyle = 0;
    TMemory* PictureScratch = nullptr;
    int32_t CurrentPar = 0;

    std::vector<TRtfFontEntry> Fonts;
    std::unordered_map<int32_t, int32_t> FontIndex;     // handle -> entry
    std::unordered_map<int32_t, int32_t> ColorIndex;    // 0x00BBGGRR -> table index
    std::vector<TAutoList*> UsedLists;
    std::unordered_map<int32_t, int32_t> ListNumbers;   // list handle -> 1-based number
    TParFormat RowDefPar{};               // scratch

    // ---- output primitives ----
    void Flush();
    void Put(std::string_view text)
    {
        Out.append(text);
        if (Out.size() >= 8192) Flush();
    }
    void PutChar(char c)
    {
        Out.push_back(c);
        if (Out.size() >= 8192) Flush();
    }
    void Raw(std::string_view text);
    void RawWord(std::string_view text);
    void Word(int32_t k);
    void OpenWord(int32_t k);
    void OpenDestination(int32_t k);
    void Toggle(int32_t k, bool on);
    void Number(int32_t k, int64_t n);
    void NumberGroup(int32_t k, int64_t n);
    void Unicode(char16_t ch);
    void HexByte(uint8_t b);
    void TextChar(char c);                // a plain character, after the delimiter space when needed
    void EscapedText(std::u16string_view text);
    void EscapedAnsi(std::string_view text);
    void BinaryData(const uint8_t* bytes, int32_t n);
    void InfoText(int32_t k, std::u16string_view text, bool unicodeAware);
    void DestinationText(int32_t k, std::u16string_view text);
    void ParagraphEnd();

    // ---- lookups ----
    int32_t ColorNumber(int32_t color) const;
    int32_t FontNumber(int32_t handle, int32_t group) const;
    bool IsSymbolFont(int32_t handle) const;
    int32_t ListNumber(int32_t handle) const;
};

// Charset group of a character (0 when no Windows code page 1250-1257 encodes it),
// the \fcharset of a group, and a character encoded in a group's code page (0 when it cannot be).
int32_t CharsetGroupOf(char16_t ch);
int32_t CharsetOfGroup(int32_t group);
uint8_t EncodeInGroup(char16_t ch, int32_t group);

// Formatting (RTFWriterFormat.cpp).
void RtfWriteCharProperty(TRtfWriteState& w, int index, int32_t value);
void RtfWriteCharDiff(TRtfWriteState& w, const TCharFormat& format, int first = 0);
void RtfWriteParDiff(TRtfWriteState& w, const TParFormat& format, const TParFormat& reference);
bool RtfWriteParFormat(TRtfWriteState& w, const TParFormat& format, const TParFormat& previous);
void RtfWriteBorder(TRtfWriteState& w, const TBorder& border, int32_t sideWord, bool cell);
void RtfWriteSectionProps(TRtfWriteState& w, TSection& section);
void RtfWriteSectionBreakKind(TRtfWriteState& w, const TSection& section);
void RtfWriteRowDefinition(TRtfWriteState& w, int32_t par);
bool RtfWriteDropCapFrame(TRtfWriteState& w, int32_t par);
void RtfWriteDropCapEnd(TRtfWriteState& w, int32_t par);
int32_t NearestHighlightColor(int32_t color);
// Note numbering word by format code (0-4, 9); words: the six words in that order.
void RtfWriteNoteNumbering(TRtfWriteState& w, int32_t format, const int32_t words[6]);
// "\pard\plain" with the default font and size; the state follows.
void RtfWriteDefaultPlain(TRtfWriteState& w);
// Opens "{\word" (and the second word when not -1) on a default paragraph; the saved state is returned.
TRtfStoryState RtfBeginStoryGroup(TRtfWriteState& w, int32_t word, int32_t second = -1);
void RtfEndStoryGroup(TRtfWriteState& w, const TRtfStoryState& saved);

// Structure (RTFWriter.cpp).
void RtfWriteParagraph(TRtfWriteState& w, int32_t index, int32_t startOffset, int32_t endOffset);
void RtfWriteStoryRange(TRtfWriteState& w, int32_t first, int32_t last, bool dropFinalMark);
// The character format in effect before the item at a byte offset of a paragraph's stream.
void RtfCharFormatBefore(const TPar& par, int32_t byteOffset, TCharFormat& out);
// The character format of the character at a character offset.
void RtfCharFormatOfChar(const TPar& par, int32_t charOffset, TCharFormat& out);

// Markers, notes, lists, pictures, shapes (RTFWriterMarkers.cpp).
void RtfWriteMarker(TRtfWriteState& w, uint8_t code, int32_t handle, int32_t par, int32_t charIndex);
void RtfCloseOpenMarkers(TRtfWriteState& w);
void RtfWriteNote(TRtfWriteState& w);
void RtfWriteListTable(TRtfWriteState& w);
void RtfWriteInlineObject(TRtfWriteState& w, int32_t shape);
void RtfWritePicture(TRtfWriteState& w, int32_t shape);
void RtfWriteShape(TRtfWriteState& w, int32_t shape, int32_t anchorPar);
void RtfWriteShapesOnly(TRtfWriteState& w);
void RtfWriteEncryptedHeader(TRtfWriteState& w);
void RtfWriteEncryptedTrailer(TRtfWriteState& w);
