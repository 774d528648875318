#pragma once
// The RTF reader's own state, shared by its parts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Borders.h"
#include "document/Formats.h"
#include "document/TabStops.h"
#include "formats/native/RTFLexer.h"

class TDocLoader;
class TPar;

// Group flags.
enum : uint16_t {
    rgMac = 0x0001, rgStyleSheet = 0x0002, rgNote = 0x0004, rgEndnote = 0x0008, rgHeader = 0x0010,
    rgSkipText = 0x0020, rgTocResult = 0x0040, rgFieldInst = 0x0080, rgListPicture = 0x0100,
    rgListOverride = 0x0200, rgOverrideStartAt = 0x0400, rgShape = 0x0800, rgPicProp = 0x1000,
    rgBordersPending = 0x2000, rgDropCapClosed = 0x4000, rgDestText = 0x8000,
};

// Groups nested deeper than this are skipped, so input cannot exhaust the stack.
constexpr int32_t RtfMaxGroupDepth = 256;

struct TRtfFontInfo {
    int32_t Number = 0;
    int32_t Charset = 0;
    int32_t Font = 0;
    std::u16string Name;
};

struct TRtfSavedState {
    TCharFormat Char;
    int32_t FontCharset;
    TParFormat Par;
    int32_t UnicodeSkip;
    bool SkipText;
};

struct TRtfState {
    explicit TRtfState(TDocLoader& loader) : L(loader) {}

    TDocLoader& L;
    uint16_t Flags = 0;
    int32_t AnsiCodePage = 1252;
    int32_t FontCharset = 0;
    int32_t UnicodeSkip = 1;
    int32_t Depth = 0;        // nesting of ReadRtfGroup calls
    TCharFormat Char{};
    std::vector<TRtfFontInfo> Fonts;
    TRtfFontInfo DefaultFont;
    std::vector<int32_t> Colors;
    int32_t DefaultLanguage = 1033;
    bool DocWidowControl = false;
    std::vector<TRtfSavedState> Stack;
    TRtfToken Token;

    // Pending paragraph state.
    TTabTable Tabs;
    int TabKind = 0;
    int TabLeader = 0;
    bool ListTab = false;
    TBorderSet Borders{};
    int32_t* BorderTarget[4] = {};   // width, style, colour, spacing
    int32_t ParShading = 0;
    int32_t ParPatternColor = ColorAuto;
    int32_t CharShading = 0;
    int32_t CharPatternColor = ColorAuto;

    std::unique_ptr<uint8_t[]> OwnInput;  // a memory source, copied so that words lower-case in place
};

// Routines of the reader's parts.
void ReadRtfGroup(bool push, TRtfState& s);
void ApplyRtfControlWord(const TRtfToken& token, int32_t keyword, TCharFormat& ct, TParFormat& pt, TRtfState& s);
bool AppendRtfSpecialChar(char16_t ch, TRtfState& s);
int32_t RtfCodePage(const TRtfState& s);
char16_t RtfByteToWide(uint8_t byte, const TRtfState& s);
void RtfBytesToWide(const uint8_t* bytes, int32_t count, std::u16string& out, const TRtfState& s);
void PushRtfState(TRtfState& s);
void PopRtfState(TRtfState& s);
void CommitRtfPendingParState(TRtfState& s, TParFormat& format);
void EndRtfParagraph(TRtfState& s, int32_t keyword);
int32_t RtfColorFromTable(int32_t index, const TRtfState& s);
int32_t CodePageOfCharset(int32_t charset);
