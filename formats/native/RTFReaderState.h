#pragma once
// The RTF reader's own state, shared by its parts.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Borders.h"
#include "document/Formats.h"
#include "document/Lists.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "formats/native/RTFLexer.h"
#include "formats/native/TextBoxBlock.h"

class TDocLoader;
class TField;
class TList;
class TPar;
class TSection;
class TShape;
class TStyle;

// Group flags.
enum : uint16_t {
    rgMac = 0x0001, rgStyleSheet = 0x0002, rgNote = 0x0004, rgEndnote = 0x0008, rgHeader = 0x0010,
    rgSkipText = 0x0020, rgTocResult = 0x0040, rgFieldInst = 0x0080, rgListPicture = 0x0100,
    rgListOverride = 0x0200, rgOverrideStartAt = 0x0400, rgShape = 0x0800, rgPicProp = 0x1000,
    rgBordersPending = 0x2000, rgDropCapClosed = 0x4000, rgDestText = 0x8000,
};

// Groups nested deeper than this are skipped, so input cannot exhaust the stack.
constexpr int32_t RtfMaxGroupDepth = 256;

// One font-table entry (TDocFontInfo): the RTF number, the font object's
// handle, the name and the charset.
struct TRtfFontInfo {
    int32_t Number = 0;
    int32_t Charset = 0;
    int32_t Font = 0;
    int32_t CodePage = 0;      // \cpgN when the platform converts it; 0 for none
    bool NamesCharset = false; // \fcharsetN given
    std::u16string Name;
};

struct TRtfSavedState {
    TCharFormat Char;
    int32_t FontCharset;
    int32_t FontCodePage;
    bool FontNamesCharset;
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
    int32_t FontCodePage = 0;
    bool FontNamesCharset = false;
    // A lead byte of a double-byte code page whose trail byte is still to come
    // (the next escape or plain byte); 0 for none.
    uint8_t PendingLead = 0;
    // The code page the last run of text bytes was read in, and its byte
    // table when it is read byte by byte (null otherwise): runs are short,
    // so looking both up again for every run costs more than the run.
    uint32_t RunCodePage = 0;
    bool RunCodePageKnown = false;
    const std::array<char16_t, 256>* RunTable = nullptr;
    int32_t UnicodeSkip = 1;
    int32_t Depth = 0;        // nesting of ReadRtfGroup calls
    TCharFormat Char{};
    std::vector<TRtfFontInfo> Fonts;
    bool FontsSorted = false;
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

    // Tables and sections.
    TTableRow* Row = nullptr;            // the row being read; owned unless it is the document's last row
    TTableCell Cell{};                   // the cell being defined
    int32_t CellEnds = 0;                // cell ends read in the current row
    TSection* Section = nullptr;
    int32_t ColumnIndex = 0;
    uint8_t PasteTarget = 0;             // the target document's paste marks

    // Styles, fields, shapes.
    TStyle* CurStyle = nullptr;          // the style sheet entry being read
    bool SheetNormalAdded = false;       // the sheet's copy of the default style is in the list
    int SheetNormal = 0;
    TField* CurField = nullptr;
    TShape* Shape = nullptr;             // the shape being read
    std::u16string ShapePropName;
    TTextBoxLook ShapeBox;               // the look its text takes, when it has text
    std::vector<TPar*> ShapeText;        // the text of the shape being read, when it becomes a text box
    std::vector<TPar*> PendingShapeText; // text box paragraphs waiting for their anchor paragraph to end
    bool InShapeText = false;            // boxes inside a text box's text stay blocks there
    int32_t DropCapPos = 0;
    int32_t DropCapLines = 0;
    int32_t DropCapHeight = 0;
    int32_t DropCapDistance = 0;         // from the text, twips
    int32_t Date[6] = {};                // year, month, day, hour, minute, second

    // List overrides and old-style numbering.
    int32_t OverrideListId = INT32_MIN;
    int32_t OverrideNumber = 0;
    int32_t OverrideLevel = 0;
    TListLevel OverrideLevels[ListLevelCount];
    std::string PnTextBefore;
    std::string PnTextAfter;
    std::vector<int32_t> ListPictures;   // shape handles read in the list-picture table
    std::set<std::u16string> BookmarkNames; // case-folded names of the bookmarks kept
    bool BookmarkNamesMade = false;
};

// Routines of the reader's parts.
void ReadRtfGroup(bool push, TRtfState& s);
void ApplyRtfControlWord(const TRtfToken& token, int32_t keyword, TCharFormat& ct, TParFormat& pt, TRtfState& s);
// With the targets of the place: the style being defined inside the style
// sheet, else the current character format and paragraph.
void ApplyRtfControlWordHere(const TRtfToken& token, int32_t keyword, TRtfState& s);
// Reader state at the start: fonts, sections, rows, lists.
void BeginRtfReading(TRtfState& s);
bool AppendRtfSpecialChar(char16_t ch, TRtfState& s);
// After \uN: steps over its fallback characters (\ucN of them).
void SkipRtfUnicodeFallback(TRtfState& s);
int32_t RtfCodePage(const TRtfState& s);
// The code page that reads text of a Mac code page from 10001 to 10008; 0
// where the converter knows none.
uint32_t RtfMacCodePageReader(int32_t codePage);
char16_t RtfByteToWide(uint8_t byte, const TRtfState& s);
void RtfBytesToWide(const uint8_t* bytes, int32_t count, std::u16string& out, const TRtfState& s);
void PushRtfState(TRtfState& s);
void PopRtfState(TRtfState& s);
void CommitRtfPendingParState(TRtfState& s, TParFormat& format);
void EndRtfParagraph(TRtfState& s, int32_t keyword);
int32_t RtfColorFromTable(int32_t index, const TRtfState& s);
int32_t CodePageOfCharset(int32_t charset);
// Makes a font the current one for reading text bytes.
void SelectRtfFontCodePage(TRtfState& s, const TRtfFontInfo& f);
// One byte, and a run of bytes, in a given code page.
char16_t RtfAnsiToWide(uint8_t byte, int32_t codePage);
void RtfDecodeBytes(const uint8_t* bytes, int32_t count, int32_t codePage, std::u16string& out);

// Input helpers shared by the reader's parts.
bool RtfAtEnd(TRtfState& s);
// True at the end of input or on the group's closing brace, which it consumes.
bool RtfGroupEnds(TRtfState& s);
void SkipRtfGroup(TRtfState& s);         // input on '{', or inside after it
void SkipRtfRest(TRtfState& s);          // the '{' was consumed
void HandleRtfControlWord(TRtfState& s); // input on the backslash
// Scans the control word at the input (on its backslash) into the token and
// steps over it; the keyword index.
int32_t ScanRtfWord(TRtfState& s);
// Reads the body of a group whose opening brace and header were consumed.
void ReadRtfGroupBody(bool push, TRtfState& s);
// Input after the header of a destination; one of the 104 destination words.
void ReadRtfDestination(int32_t keyword, int32_t headerLength, TRtfState& s);
int32_t FindRtfDestination(TRtfState& s, int32_t* headerLength);
// Collects the text of a destination up to its closing brace (not consumed);
// wide text goes through the code pages, 8-bit text stays as bytes.
void ReadRtfText(std::u16string* wide, std::string* bytes, TRtfState& s);
// The same, consuming the closing brace.
void ReadRtfTextInto(std::u16string* wide, std::string* bytes, TRtfState& s);
// Inside a sub-reader: a nested '{' is read as a destination or skipped.
void ReadRtfSubGroup(TRtfState& s);

// Tables, sections, headers and footers.
bool ApplyRtfTableWord(const TRtfToken& t, int32_t keyword, TRtfState& s);
void ReadRtfHeaderFooter(int32_t keyword, TRtfState& s);
void EndRtfCell(TRtfState& s);
void EndRtfRow(TRtfState& s);
void EndRtfSection(TRtfState& s);
void FreeRtfRowState(TRtfState& s);
bool RtfTablesRefused(const TRtfState& s);
bool ParInTableFormat(const TPar* par);
// Paragraphs of a note or header story join the loading context's story list (0 footnotes, 1 endnotes, 2 headers).
void AppendRtfStoryPars(int which, TList* story, TRtfState& s);

// Around a note, header or text box: dfNoTables, a group flag, the
// reader state, and the row, cell and cell count of the text outside; with
// BeginStory the paragraphs go to a story list of their own until EndStory.
class TRtfStoryScope {
public:
    TRtfStoryScope(TRtfState& s, bool flagOn, uint16_t groupFlag);
    ~TRtfStoryScope();
    TRtfStoryScope(const TRtfStoryScope&) = delete;
    TRtfStoryScope& operator=(const TRtfStoryScope&) = delete;
    void BeginStory();
    void EndStory();

    TList* Story = nullptr;

private:
    TRtfState& S;
    uint16_t GroupFlag;
    TListOf<TPar> SavedPars;
    TPar* SavedCur;
    TTableRow* SavedRow;
    TTableCell SavedCell;
    int32_t SavedCellEnds;
};
bool RtfTargetIsStoryOrCell(const TRtfState& s);

// Fonts, styles, lists, document information.
// The font manager's font object for a name and charset (the manager is made when none runs).
int32_t RtfFontHandle(const std::u16string& name, int32_t charset);
void ReadRtfFontTable(TRtfState& s);
void ReadRtfStyleSheet(TRtfState& s);
void ReadRtfListTable(TRtfState& s);
void ReadRtfListOverride(TRtfState& s);
void ReadRtfOldListNumbering(TRtfState& s);
void ReadRtfInfoText(int32_t keyword, TRtfState& s);
void ReadRtfDate(int32_t keyword, TRtfState& s);
bool ApplyRtfDocumentWord(const TRtfToken& t, int32_t keyword, TRtfState& s);
const TRtfFontInfo& FindRtfFont(int32_t number, const TRtfState& s);
void ReadRtfListLevel(TRtfState& s);
void ReadRtfListPicture(TRtfState& s);

// Fields, bookmarks, notes, pictures and shapes.
void ReadRtfField(TRtfState& s);
void ReadRtfFieldInstruction(TRtfState& s);
void ReadRtfBookmark(bool start, TRtfState& s);
void ReadRtfIndexEntry(TRtfState& s);
void ReadRtfFootnote(TRtfState& s);
void ReadRtfNoteSeparator(int32_t keyword, TRtfState& s);
bool CloseRtfDropCap(TRtfState& s);
void ReadRtfPicture(TRtfState& s);
void ReadRtfShape(TRtfState& s);
void ReadRtfShapeText(TRtfState& s);
void ReadRtfShapePropertyName(TRtfState& s);
void ReadRtfShapePropertyValue(TRtfState& s);
bool RtfInNoteContext(const TRtfState& s);
void AddRtfPlaceholderPicture(TRtfState& s);
bool ApplyRtfShapeWord(const TRtfToken& t, int32_t keyword, TRtfState& s);
// Steps over n raw bytes of \bin, never beyond the input.
void SkipRtfBinary(int32_t count, TRtfState& s);

// The lexer's cursor as a writable pointer (it reads a buffer of its own).
inline uint8_t* Mut(const uint8_t* p) { return const_cast<uint8_t*>(p); }
// Inside a group whose text is left out.
inline bool Skipping(const TRtfState& s) { return (s.Flags & rgSkipText) != 0; }
