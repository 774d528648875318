#pragma once
// One laid-out line of a paragraph (or one segment of a line that flows
// around floating shapes): its characters, their x positions in layout
// pixels, its heights and its place in a box. Lines come from a pool.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Object.h"

class TBox;
class TCompoundFragment;
class TDoc;
class TField;
class TMemory;
class TPar;
struct TDocRange;

// Line flags.
enum : uint32_t {
    lfHyphenated = 0x1,
    lfPainting = 0x2,
    lfObjectScaled = 0x4,
    lfHorizontalRule = 0x8,
    lfMayShadeFields = 0x10,
    lfSectionBreak = 0x20,
    lfHighlight = 0x40,
    lfWrapRow = 0x80,
    lfFirstSegment = 0x100,
    lfFirstRow = 0x200,
    lfLastRow = 0x400,
    lfTopFixed = 0x800,
    lfBeforeLoneSectionBreak = 0x1000,
    lfLoneSectionBreak = 0x2000,
    lfJoinedPageBreak = 0x4000,
    lfZoomedWidths = 0x8000,
    lfDropCap = 0x10000,
};

class TLine : public TObject {
public:
    TLine() = default;
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;
    ~TLine() override;

    int32_t XStart = 0;
    TPar* Paragraph = nullptr;
    int32_t Width = 0;
    uint16_t FormatIndex = 0;
    int16_t Ascent = 0;
    int16_t TextAscent = 0;
    int16_t Descent = 0;
    int32_t ContentOffset = 0;
    int32_t ContentLength = 0;
    int32_t Height = 0;
    int32_t Top = 0;
    int32_t First = 0;
    int32_t Count = 0;
    TBox* Box = nullptr;
    int32_t LineIndex = 0;
    uint16_t BoxIndex = 0;
    uint32_t Flags = 0;
    int32_t Row = 0;
    int32_t LineNumber = 0;
    TField* FootnoteRef = nullptr;
    TField* EndnoteRef = nullptr;
    // [0] capacity in bytes, [1] x where the first character starts,
    // [k + 1] x after k characters (layout pixels).
    int32_t* Positions = nullptr;
    // The kind (low 4 bits) and leader (high 4 bits) each tab of the line
    // was resolved to, by character index; read by the painter. Kept here
    // rather than in the content stream, which other readers compare.
    std::vector<std::pair<int32_t, uint8_t>> ResolvedTabs;

    int32_t Pos(int k) const { return Positions[k + 1]; }
};

// Placement of a line kept while the flow re-breaks a paragraph in place.
class TPaginatedLineInfo {
public:
    explicit TPaginatedLineInfo(const TLine& line);
    void RestoreInto(TLine& line) const;

    TBox* Box;
    int32_t Top;
    uint16_t BoxIndex;
    uint32_t Flags;
    int32_t Height;
    int32_t LineNumber;
};

// Wrap context of a paragraph that flows around floating shapes; rectangles
// are twips relative to the box (left, top, right, bottom, 16 bytes each).
struct TWrapContext {
    TMemory* Obstacles = nullptr;
    int32_t RowTop = 0;
    TMemory* Segments = nullptr;
    int32_t NextX = 0;
    int32_t RightLimit = 0;
    int32_t RowHeight = 0;
    int32_t SegmentWidth = 1;
};

// The cursor over a content stream: where the line starts and how many
// bytes remain.
struct TContentCursor {
    uint8_t* Data = nullptr;
    int32_t Length = 0;
};

// ---- the line pool ----
TLine* NewLine(TPar& par);
void ReleaseLine(TLine* line);
int32_t LinePoolCount();
void FreeLinePool();
// Lets the document core empty the layout's pools when no document needs them.
void InstallLayoutServices();

// ---- building (only the paragraph driver calls these) ----
// Before Build: the current format loaded (LoadLineFormat), the paragraph's
// tab stops selected, the line's width, first, content offset, line index
// and row set.
void BuildLine(TLine& line, TContentCursor& cursor, const char16_t* text, TWrapContext* wrap);
void FinishLine(TLine& line, const char16_t* text);
// Makes format the builder's current one (size and kerning threshold in
// half-points are converted to layout units) and selects its font.
void LoadLineFormat(TDoc& doc, const int32_t* props);
// The builder's current format (layout units).
const int32_t* CurrentLineFormat();

// ---- queries ----
// x of the boundary after n characters, unzoomed pixels of the box.
int32_t GetCharX(TLine& line, int32_t n);
int32_t CharIndexAtX(TLine& line, int32_t x);
// The characters inside the x range lo..hi (zoomed pixels); equal ends give (0, 0).
void CharRangeInX(TLine& line, int32_t anchorX, int32_t currentX, int32_t& first, int32_t& last);
int32_t SpaceAbove(TLine& line);
int32_t GetPixelHeight(TLine& line);
// The line's characters as a document range (paragraph, first) .. (paragraph, first + count).
TDocRange GetRange(TLine& line);
// The first and last line of the paragraph in the line's wrap row.
TLine* FirstOfRow(TLine& line);
TLine* LastOfRow(TLine& line);
bool EndsWithBreak(TLine& line);
bool EndsWithColumnOrPageBreak(TLine& line);
bool IsLoneBreak(TLine& line);
// Refits the paragraph's zoomed width cache for the line (GDI painting).
void UpdateZoomedWidths(TLine& line);
// x of the line's start (layout pixels).
int32_t LineStartX(TLine& line, const TWrapContext* wrap);

// The resolved tab of a character (kind | leader << 4), 0 when none.
uint8_t ResolvedTabAt(const TLine& line, int32_t charIndex);
void SetResolvedTab(TLine& line, int32_t charIndex, uint8_t kindLeader);
// Print Layout marks read by the flow: the line carries a page break after
// it (its trailing page-break character, also when joined with the
// paragraph mark), and the line starts a new page (the line before it in
// its paragraph carries a page break).
bool LineHasPageBreakAfter(TLine& line);
bool LineStartsNewPage(TLine& line);

// The note texts of the line's references to endnotes (or footnotes) join
// fragment (made when null): a note starting in the paragraph after the
// last range's end extends that range, others are appended, notes already
// there are skipped. The second line of a drop-cap paragraph also takes the
// letter's footnotes. Returns the highest reference number met (0: none).
int32_t CollectNoteRanges(TLine& line, bool endnotes, TCompoundFragment*& fragment);
bool LineHasNote(TLine& line, bool endnotes);
// The mark text of the note reference at a character of a paragraph, as
// the document holds it (empty: none); the line service may answer instead.
// The line holds an object scaled to fit its column (flag 0x4), in the main
// story outside tables, in a column that is not one of several side by side.
bool HasFittedMainTextObject(TLine& line, TBox* box);

// ---- helpers over the content stream and position arrays ----
int32_t GetTextRunLength(const uint8_t* run, int32_t byteLength);
void GrowIntArray(TLine& line, int32_t bytes);
void AppendLinePosition(TLine& line, int32_t x);
void PositionsToWidths(const int32_t* positions, int16_t* widths, int32_t n);
void WidenWidths(const int16_t* widths, int32_t* values, int32_t n);

// ---- the paragraph text caches of the paragraph's document ----
void CacheParagraphText(TPar& par);
void ClearParagraphTextCache(TDoc& doc);
void CacheParagraphAnsiText(TPar& par);
void ClearParagraphAnsiTextCache(TDoc& doc);
