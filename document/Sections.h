#pragma once
// Sections: the page setup, column layout, page numbering, note settings and
// header and footer stories of a stretch of the main story, and the mapping
// from paragraphs and pages to sections.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "platform/Object.h"

class TCompoundFragment;
class TDoc;
class TField;
class TList;

struct TColumnRec {
    int32_t X;
    int32_t Width;
    int32_t SpaceAfter;
    int32_t LeftEdge;
    int32_t RightEdge;
};
static_assert(sizeof(TColumnRec) == 20);

constexpr int MaxColumns = 64;

// Fixed 1,300-byte block, copied whole into undo records and dialogs.
struct TSectionFormat {
    int32_t BreakKind;    // 0 continuous; others start the next section on a new column or page
    int32_t ColumnCount;
    int32_t EqualWidth;
    int32_t Spacing;      // between equal-width columns, twips
    TColumnRec Columns[MaxColumns];
    int32_t LineBetween;
};
static_assert(sizeof(TSectionFormat) == 1300);

// 112-byte page-setup record, twips unless said otherwise.
struct TPageSetup {
    int32_t Width;
    int32_t Height;
    uint8_t Landscape;
    uint8_t Pad1[3];
    int32_t TextHeightPixels;   // derived
    int32_t LeftMargin;
    int32_t RightMargin;
    int32_t TopMargin;
    int32_t BottomMargin;
    int32_t HeaderDistance;
    int32_t FooterDistance;
    uint8_t MirrorMargins;
    uint8_t OddEvenPages;
    uint8_t DifferentFirstPage;
    uint8_t SuppressEndnotes;
    int32_t Pixels[12];         // derived: sizes at 100 % and at the document's zoom
    int32_t TextWidth;          // derived: width - left - right margin
    int32_t LineNumberCountBy;  // 0 = no line numbers
    int32_t LineNumberDistance;
    int32_t LineNumberStart;
    uint8_t LineNumberRestart;  // 0 each page, 1 each section, 2 continuous
    uint8_t Pad2[3];
};
static_assert(sizeof(TPageSetup) == 112);
static_assert(offsetof(TPageSetup, LeftMargin) == 16 && offsetof(TPageSetup, MirrorMargins) == 40 &&
              offsetof(TPageSetup, TextWidth) == 92 && offsetof(TPageSetup, LineNumberRestart) == 108);

struct TNoteSettings {
    int32_t Position;      // 1 bottom of page, 2 beneath text, 3 end of document
    int32_t NumberFormat;  // 0 arabic, 1 upper roman, 2 lower roman, 3 upper letter, 4 lower letter, 9 symbols
    int32_t StartNumber;
    uint8_t Restart;       // 0 continuous, 1 each section, 2 each page
    uint8_t Pad[3];
};
static_assert(sizeof(TNoteSettings) == 16);

// Header and footer stories of a section.
enum : int {
    hfEvenHeader = 0, hfHeader = 1, hfEvenFooter = 2, hfFooter = 3, hfFirstHeader = 4, hfFirstFooter = 5,
    HeaderFooterCount = 6,
};

class TSection : public TObject {
public:
    explicit TSection(TDoc* doc);
    ~TSection() override;
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;

    TDoc* Doc;
    int32_t Number = 0;
    int32_t FirstPar = 0;
    int32_t LastPar = 0;
    TSectionFormat Format{};
    TPageSetup PageSetup{};
    int32_t HeadersFooters[HeaderFooterCount] = {}; // kind-5 marker handles, 0 when absent
    uint8_t PageNumberFormat = 0;  // 0 decimal, 1 lower letters, 2 upper letters, 3 lower roman, 4 upper roman
    int32_t PageNumberStart = -1;  // -1: continue from the previous section
    TNoteSettings Footnotes{};
    TNoteSettings Endnotes{};
    int32_t PageCount = 1;
    int32_t FirstPage = INT32_MAX;
    int32_t LastPage = INT32_MIN;
    int32_t Handle = 0;            // carried by the section-break code
    uint8_t FullSaved = 0;         // the section ended inside the saved range
    uint8_t FootnoteHold = 0;      // written by pagination: its page's footnote area holds a note of the section

    void SetDefaults();
    // Settings only; the header and footer stories stay.
    void Assign(const TSection& other);
    TField* HeaderFooter(int index) const;
    void GetColumnGeometry(int column, TColumnRec& out) const;
    bool EndsWithinRange(const TDocRange& range) const;
};

TSection* SectionOfHandle(int32_t handle);

void SetSectionFormatDefault(TSectionFormat& f);
void SetPageSetupDefault(TPageSetup& p);
void SetPageSetupUndefined(TPageSetup& p);
void ClampPageSetup(TPageSetup& p);
// Only for sections of two or more columns.
void GetColumnGeometry(const TSectionFormat& f, const TPageSetup& p, int column, TColumnRec& out);
void ScaleColumnWidths(TSectionFormat& f, const TPageSetup& p);
// Individual widths made to fill the text width with their spacings: the
// spacings capped as the geometry caps equal ones, widths that sum to 0
// sharing what the spacings leave, others scaled.
void FitColumnsToTextWidth(TSectionFormat& f, const TPageSetup& p);

// The document's first section when it has none yet.
void EnsureDefaultSection(TDoc& doc);

void UpdateSectionRanges(TDoc& doc);
// The first and last page of one section (nullptr: all) from the laid-out pages.
void UpdateSectionPages(TDoc& doc, TSection* section);
TSection* SectionOfParagraph(TDoc& doc, int32_t par);
TSection* PageSetupSectionOf(TDoc& doc, int32_t par);
TSection* SectionOfPage(TDoc& doc, int32_t page);
// Caller's lists of sections.
TList* SectionsOfRange(TDoc& doc, const TDocRange& range);
TList* SectionsOfFragment(TDoc& doc, const TCompoundFragment& fragment);
// selection: nullptr or one empty range means none; then the caret's section.
void GetSelectionSectionFormat(TDoc& doc, const TCompoundFragment* selection, const TDocPos& caret,
                               TSectionFormat& out);
void GetCaretPageSetup(TDoc& doc, const TDocPos& caret, TPageSetup& out);

// What sections ask of the pagination.
struct TSectionServices {
    // Recomputes the first and last page of one section (or all) from the
    // laid-out pages (default: the page numbers stay).
    void (*UpdatePages)(TDoc& doc, TSection* section) = [](TDoc&, TSection*) {};
    // Recomputes the document's page-extent maxima after the ranges changed
    // (default: they stay).
    void (*RecomputePageExtents)(TDoc& doc) = [](TDoc&) {};
};
extern TSectionServices SectionServices;
// While a header or footer is edited: the section of the edited page for a
// paragraph of the edited story, else nullptr.
TSection* EditedHeaderFooterSection(TDoc& doc, int32_t par);

enum TApplyTo : int {
    atWholeDocument = 0, atThisPointForward = 1, atSelectedText = 2, atThisSection = 3, atSelectedSections = 4,
};
inline uint32_t ApplyToBit(TApplyTo c) { return 1u << c; }
// Adds the offered choices (text and number) and returns the default one.
int FillApplyToChoices(TDoc& doc, std::vector<std::pair<std::u16string, int>>* list, uint32_t allowed,
                       const TCompoundFragment* selection, const TDocPos& caret);
