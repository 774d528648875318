#pragma once
// Plain text of pieces of paragraphs in the flavours the clipboard, find,
// the side panels, AutoCorrect and spell checking need.
#include <cstdint>
#include <string>
#include <string_view>

#include "document/Formats.h"

class TDoc;

// A span of one paragraph.
struct TDocPiece {
    int32_t Par = 0;
    int32_t Offset = 0;
    int32_t Length = 0;
};

// Flags of GetPieceText.
enum : uint32_t {
    ptControlsAsSpaces = 0x01,
    ptFindCodes = 0x02,         // '^' and the find code letter
    ptKeepNbsp = 0x04,
    ptUnicodeHyphens = 0x08,
    ptNamedControls = 0x10,     // "<tab character>" and the like
    ptOptionalHyphenAsSpace = 0x20,
    ptSymbolsAsStars = 0x40,
};

// Text of a piece of the paragraph's text view, converted by the flags.
std::u16string GetPieceText(TDoc* doc, const TDocPiece& piece, uint32_t flags);
// The first-paragraph part of a range.
std::u16string GetRangeText(TDoc* doc, const TDocRange& range, uint32_t flags);
// Every paragraph of the range; middle paragraphs whole with their marks.
std::u16string GetMultiParText(TDoc* doc, const TDocRange& range, uint32_t flags);

// The same conversion on text already taken from a paragraph; symbol is
// asked for each index whether that character is set in a symbol font.
std::u16string ConvertPieceText(std::u16string_view text, uint32_t flags,
                                bool (*symbol)(void* context, int32_t index), void* context);

// A drive ("c:") or network share ("\\server\share") prefix, or an extension
// that supported(extension without its dot) accepts.
bool IsFileNameLike(std::u16string_view text, bool (*supported)(std::u16string_view extension));

// ---- word and sentence navigation ---------------------------------------------------

// The extension (without its dot) is in the "Supported File Extensions"
// option; case does not matter.
bool IsSupportedFileExtension(std::u16string_view extension);

// Web addresses count as words: the edit option. The word calls below
// follow it unless their caller decides (webWords).
bool WebAddressesAsWords();

void GetNavigationRange(TDoc& doc, TDocRange& range);
TDocPos PrevWordStart(TDoc& doc, const TDocPos& pos, bool webWords = WebAddressesAsWords());
TDocPos NextWordStart(TDoc& doc, const TDocPos& pos, bool webWords = WebAddressesAsWords());
// Pieces of length 0 when nothing is found.
TDocPiece GetWordAt(TDoc& doc, const TDocPos& pos, bool webWords = WebAddressesAsWords());
TDocPiece GetWebAddressAt(TDoc& doc, const TDocPos& pos);
TDocPiece GetFileNameAt(TDoc& doc, const TDocPos& pos);
TDocPiece GetLinkAt(TDoc& doc, const TDocPos& pos);
TDocPiece GetLinkOrWordAt(TDoc& doc, const TDocPos& pos);
// Single-byte text in the code page of the paragraph's language.
std::string GetPieceAnsiText(TDoc& doc, const TDocPiece& piece);
std::string GetRangeAnsiText(TDoc& doc, const TDocRange& range);
bool IsListNumberWord(TDoc& doc, const TDocPiece& word);
bool IsSentenceStart(TDoc& doc, const TDocPos& pos, bool webWords = WebAddressesAsWords());
void GetSentenceRange(TDoc& doc, const TDocPos& pos, TDocRange& range);
// The paragraph's text without its mark, behind its list number.
std::u16string GetParTextWithLabel(TDoc& doc, int32_t par);
