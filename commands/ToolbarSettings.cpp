// The toolbar catalogue and the two styles' settings with their stored value.
#include "commands/ToolbarSettings.h"

#include <algorithm>
#include <cstring>

#include "commands/CommandTable.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Settings.h"
#include "foundation/Units.h"
#include "platform/SysMetrics.h"
#include "platform/WinBase.h"
#include "resources/CommandIds.h"

namespace {

using K = TBarKind;

// Rows of default widths shared by several bars.
#define W_FILE {138, 118, 153, 134, 171, 151}
// Each row has six columns, one of which WidthColumn picks from the button size and the spacing.
// The values are pixels at 96 dpi and go through Scaled before use.
#define W_EDIT {114, 98, 127, 111, 141, 125}
#define W_FONT {146, 126, 163, 143, 181, 161}
#define W_VIEW {70, 60, 78, 68, 86, 76}
#define W_TOOLS {82, 70, 91, 79, 101, 89}
#define W_CUSTOM {125, 125, 150, 150, 180, 180}
#define W_NARROW {38, 32, 42, 36, 46, 40}
#define W_MID {102, 88, 114, 100, 126, 112}
#define W_HELP {50, 42, 55, 47, 61, 53}
// The same in each column, so the document bar's default width depends on the dpi alone.
#define W_DOC {270, 270, 270, 270, 270, 270}

// The band's width when none is stored; GetVerticalBandWidth picks the column and scales it.
const int16_t kVerticalBand[6] = {146, 126, 163, 143, 181, 161};

struct TComboDefault {
    int32_t Command;
    int16_t Widths[6];
};
// Holds the same five commands as IsToolbarComboCommand, and GetComboWidth loops over exactly five
// rows. A new combo command must be added in all three places, or its width comes out as 0.
const TComboDefault kComboDefaults[5] = {
    {cmSetFontSize, {44, 42, 46, 42, 51, 45}},  {cmSetFont, {88, 75, 103, 93, 116, 108}},
    {cmSetOutlineLevel, {80, 80, 80, 80, 80, 80}}, {cmSetStyle, {128, 112, 143, 128, 161, 145}},
    {cmSetZoom, {60, 54, 68, 62, 76, 70}},
};

// Shared by the whole toolbar code through ToolbarMetrics(). Scaled and the width methods read it
// at each call, so a change takes effect on their next result.
TToolbarMetrics g_metrics;
TToolbarScreen g_screen;

// Uses TableDpi, which ScaleToolbarTables sets, and not the Dpi of ComputeToolbarMetrics. The
// division drops the fraction: 138 at 120 dpi gives 172, not 172.5.
int32_t Scaled(int16_t width) { return width * g_metrics.TableDpi / 96; }

// Two entries that stand for layout, not for commands: they may appear in a command list between
// real ids.
constexpr int32_t S = cmToolbarSeparator, RB = cmToolbarRowBreak;

// From here on come the default lists, one per bar, in the order CommandsOf hands them out. A list
// stored in BarCommands replaces the default as a whole, so an id added here doesn't show up in a
// bar the user has changed.
const int32_t kFile[] = {cmNewDocument, cmOpenDocument, cmSaveDocument, cmAddToFavorites, cmSaveDocumentAs,
                         cmSendDocumentByEmail, cmDocumentProperties, cmPageSettings, cmPrintPreview,
                         cmPrintDocument, cmDocumentTemplates, cmChangePageOrientation, cmShrinkPageCount,
                         cmBackupOptions, cmSaveAsEBook, cmSaveAsWebPage, cmSaveDocumentAsZip, cmSaveAllDocuments,
                         cmNewDocumentProject, cmOpenDocumentProject, cmBatchConversion, cmCloseAllDocuments};
const int32_t kEdit[] = {cmUndo, cmRedo, cmFind, cmCut, cmCopy, cmPaste, cmDelete, cmSelectAll,
                         cmShowMoreSelections, cmJoinParagraphs, cmDuplicateSelection, cmSaveSelectionAs,
                         cmSplitParagraphs, cmInvertSelection, cmAddSelectionToClipLibrary, cmChangeCase,
                         cmSortInAscendingOrder, cmSortInDescendingOrder, cmUndoAll, cmRedoAll, cmGoTo,
                         cmDaridoZoda, cmAppendToDaridoZoda, cmCutToDaridoZoda, cmEmptyDaridoZoda,
                         cmPasteFromDaridoZoda, cmDaridoZodaCollects};
const int32_t kFont[] = {cmSetFont, cmSetFontSize, cmBold, cmItalic, cmUnderline, cmStrikeout, cmHighlight,
                         cmFontColor, cmFormatBrush, cmSuperscript, cmSubscript, cmOffsetUp, cmOffsetDown,
                         cmAllCaps, cmSmallCaps, cmUnderlineColor, cmDoubleStrikeout, cmExpandText, cmCompressText,
                         cmGrowFontSize, cmShrinkFontSize, cmCopyFontFormat, cmPasteFontFormat, cmResetFontFormat,
                         cmFontFormat};
const int32_t kParagraph[] = {cmSetStyle, cmLeftAlign, cmCenteredAlign, cmRightAlign, cmJustifiedAlign, cmBullets,
                              cmNumbering, cmOutlineList, cmDecreaseLeftIndent, cmIncreaseLeftIndent,
                              cmAddRemoveFirstLineIndent, cmSpacingBeforeAfter, cmSingleLineSpacing,
                              cmOneAndHalfLineSpacing, cmDoubleLineSpacing, cmStyle, cmKeepWithNextParagraph,
                              cmKeepParagraphLinesTogether, cmPageBreakBeforeParagraph, cmUpdateStyle,
                              cmCopyParagraphFormat, cmPasteParagraphFormat, cmResetParagraphFormat,
                              cmParagraphBordersShading, cmParagraphFormat};
const int32_t kInsert[] = {cmInsertSymbol, cmInsertCurrentDate, cmInsertCurrentTime, cmInsertFile, cmInsertPicture,
                           cmColumns, cmFootnoteEndnote, cmInsertHyperlink, cmNewBookmark, cmInsertTable,
                           cmInsertDateTime, cmTableOfContents, cmNewIndexEntry, cmIndex, cmInsertFootnote,
                           cmInsertEndnote, cmInsertField, cmUpdateFields, cmInsertHorizontalLine,
                           cmInsertPageNumbers, cmInsertAddresses, cmInsertDropCap};
const int32_t kView[] = {cmSpecialSymbols, cmFullScreen, cmVederadUvuva, cmHeaderFooter, cmHorizontalRuler,
                         cmVerticalRuler, cmPageMarginBorders, cmSpotlight, cmViewSideBySide, cmCascade,
                         cmTileHorizontal, cmTileVertical, cmSplit, cmShowWhiteSpace};
const int32_t kTools[] = {cmSpellcheck, cmLanguage, cmHyphenation, cmAutoCorrect, cmVudovUzoz, cmWordCount,
                          cmThesaurus, cmOverusedWords, cmEnvelopes, cmCalculate};
const int32_t kHyperlinkHistory[] = {cmHyperlinkBack, cmHyperlinkForward, cmCloseHyperlinkHistory};
const int32_t kHyperlink[] = {cmEditHyperlink, cmOpenHyperlink, cmSelectHyperlink, cmCopyHyperlink,
                              cmDeactivateHyperlink, cmDeleteHyperlink, cmConvertHyperlinkToUrl};
const int32_t kToc[] = {cmModifyTableOfContents, cmDeactivateTableOfContents, cmSelectTableOfContents,
                        cmCopyTableOfContents, cmUpdateEntireTableOfContents, cmDeleteTableOfContents,
                        cmUpdatePageNumbersOnly};
const int32_t kIndex[] = {cmModifyIndex, cmDeactivateIndex, cmSelectIndex, cmCopyIndex, cmUpdateIndex, cmDeleteIndex};
const int32_t kProject[] = {cmSaveDocumentProject, cmSaveDocumentProjectAs, cmCloseProjectKeepDocuments,
                            cmCloseDocumentProject};
const int32_t kHeaderFooter[] = {cmShowPrevious, cmShowNext, cmSwitchHeaderFooter, cmInsertPageNumber,
                                 cmInsertNumberOfPages, cmPageNumberingFormat, cmSameAsPrevious, cmShowDocumentText,
                                 cmCloseHeaderFooter};
const int32_t kBulleted[] = {cmEditListFormat, cmSelectList, cmSelectListLevel, cmDecreaseBulletSize,
                             cmIncreaseBulletSize, cmConvertToManualList, cmPromoteListItem, cmDemoteListItem,
                             cmRemoveBullets, cmChooseBulletSymbol, cmChooseBulletPicture,
                             cmSendBulletPictureToClipboard};
const int32_t kNumbered[] = {cmEditNumberedListFormat, cmSelectNumberedList, cmSelectNumberedListLevel,
                             cmDecreaseNumberSize, cmIncreaseNumberSize, cmConvertToManualNumberedList,
                             cmPromoteNumberedListItem, cmDemoteNumberedListItem, cmRemoveNumbering, cmStartNewList,
                             cmResumePreviousList};
const int32_t kSideBySide[] = {cmRestoreSideBySide, cmSynchronizedScrolling, cmTileHorizontally, cmTileVertically,
                               cmSwapWindows, cmCloseSideBySide};
const int32_t kTable[] = {cmTableProperties, cmSelectItem, cmGridlines, cmCellAlignment, cmMergeCells, cmInsertItem,
                          cmCellShading, cmSplitCells, cmDeleteCells, cmDistributeColumnsEvenly,
                          cmDistributeRowsEvenly, cmRepeatAsHeaderRow, cmSplitTable, cmConvertTableToText};
const int32_t kPicture[] = {cmPictureLayout, cmSavePictureAs, cmSelectPicture, cmCopyPicture,
                            cmReducePictureQuality, cmDeletePicture, cmBringToFront, cmSendToBack};
const int32_t kHorizontalLine[] = {cmHorizontalLineFormat, cmSelectHorizontalLine, cmDeleteHorizontalLine};
const int32_t kFootnote[] = {cmNoteOptions, cmSwitchFootnoteAndReference, cmSelectFootnoteReference,
                             cmSelectFootnote, cmConvertToEndnote, cmDeleteFootnote};
const int32_t kEndnote[] = {cmNoteOptions, cmSwitchEndnoteAndReference, cmSelectEndnoteReference, cmSelectEndnote,
                            cmConvertToFootnote, cmDeleteEndnote};
const int32_t kFootEndnote[] = {cmNoteOptions, cmSwapFootnotesAndEndnotes, cmSelectFootnoteReference,
                                cmSelectFootnote, cmSelectEndnoteReference, cmSelectEndnote,
                                cmDeleteFootnotesAndEndnotes};
const int32_t kSectionBreak[] = {cmChangeSectionBreakType, cmMergeSectionIntoPrevious, cmMergeSectionIntoNext,
                                 cmSectionProperties};
const int32_t kSpotlight[] = {cmSpotlightSettings, cmCloseSpotlight};
const int32_t kSplit[] = {cmSwapPanes, cmSplitSettings, cmCloseSplit};
const int32_t kDropCap[] = {cmDropCapFormat, cmSelectDropCap, cmRemoveDropCap};
const int32_t kPrintPreview[] = {cmMagnifyingGlass, cmClosePrintPreview};
const int32_t kHelp[] = {cmHelp, cmHomeSite, cmChangeSettings};
// One list for the whole classic toolbar, with RB splitting it into two rows. GetDefaultBarWidth
// counts on the 20 buttons of the first row, so a change there must be carried over to its
// formula.
const int32_t kClassic[] = {cmNewDocument, cmOpenDocument, cmSaveDocument, cmSendDocumentByEmail, cmAddToFavorites,
                            S, cmPrintDocument, cmPrintPreview, cmSpellcheck, S, cmCut, cmCopy, cmPaste,
                            cmFormatBrush, S, cmUndo, cmRedo, S, cmInsertSymbol, cmInsertHyperlink, cmInsertTable,
                            cmColumns, S, cmSpecialSymbols, cmHelp, RB, cmSetStyle, cmSetFont, cmSetFontSize, S,
                            cmBold, cmItalic, cmUnderline, S, cmLeftAlign, cmCenteredAlign, cmRightAlign,
                            cmJustifiedAlign, S, cmNumbering, cmBullets, cmDecreaseLeftIndent, cmIncreaseLeftIndent,
                            S, cmHighlight, cmFontColor};
// Pins the length, separators and row break included; adding or removing an entry means changing
// this number too.
static_assert(std::size(kClassic) == 46);

// Indexed by bar number, so the order must match BarCatalogue row for row. The empty entries are
// the three custom bars and the document bar.
const std::span<const int32_t> kDefaultLists[ToolbarBarCount] = {
    kFile,      kEdit,      kFont,         kParagraph,    kInsert,       kView,         kTools,     {},
    {},         {},         kHyperlinkHistory, kHyperlink, kToc,         kIndex,        kProject,   kHeaderFooter,
    kBulleted,  kNumbered,  kSideBySide,   kTable,        kPicture,      kHorizontalLine, kFootnote, kEndnote,
    kFootEndnote, kSectionBreak, kSpotlight, kSplit,      kDropCap,      kPrintPreview, kHelp,      {},
};

// Commands drawn with a separate arrow. GetBarMinWidth adds ArrowWidth for them.
const int32_t kArrowCommands[] = {cmNewDocument, cmOpenDocument, cmSaveDocumentAs, cmSendDocumentByEmail,
                                  cmChangeSettings, cmAutoCorrect, cmAddToFavorites, cmPaste, cmDaridoZodaCollects,
                                  cmConvertKeyboardLayouts, cmInsertCurrentDate, cmInsertCurrentTime,
                                  cmInsertSymbol, cmInsertPicture, cmInsertFile, cmSelectAll, cmFormatBrush,
                                  cmHighlight, cmFontColor, cmLanguage, cmColumns, cmInsertTable, cmBullets,
                                  cmNumbering, cmOutlineList, cmUnderline, cmHelp, cmHomeSite};
// Commands whose whole button opens the list. None of them is in kArrowCommands, so GetBarMinWidth
// counts them as plain buttons.
const int32_t kWholeButtonCommands[] = {cmChangeCase, cmSplitSettings, cmSpacingBeforeAfter, cmUnderlineColor,
                                        cmPictureLayout, cmReducePictureQuality, cmChangeSectionBreakType,
                                        cmInsertSectionBreak, cmEditPaletteFormat, cmInsertItem, cmSelectItem,
                                        cmCellAlignment, cmCellShading};

template <size_t N> bool Contains(const int32_t (&list)[N], int32_t id)
{
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// Little-endian pieces of the stored value.
int32_t Read32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
// Writes the low byte first whatever the machine's own order, to match the reading in LoadValue.
void Put16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}
// The cast to unsigned keeps the shift well defined for negative values; -1 is written as four FF
// bytes.
void Put32(std::string& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}
// A whole record of eight bytes: tag, length 4, value. With tag 5 and value 1 it is 05 00 04 00 01
// 00 00 00.
void PutScalar(std::string& out, uint16_t tag, int32_t v)
{
    Put16(out, tag);
    Put16(out, 4);
    Put32(out, v);
}

// Stored tags.
enum : uint16_t {
    // These numbers are part of the stored format, so an existing one must keep its meaning.
    // tagLegacyColor is read by LoadValue but not written by SaveValue.
    tagCustomizeContext = 5, tagBrightness = 10, tagRows = 20, tagCompact = 30, tagSize = 35, tagDisabled = 40,
    tagNames = 50, tagTooltips = 60, tagPreviews = 62, tagWidths = 70, tagBarRows = 75, tagCommands = 80,
    tagLegacyColor = 90, tagVerticalWidth = 100, tagComboWidths = 110,
};

// Whether a record's length fits the layout of its tag.
bool LengthFits(uint16_t tag, size_t n)
{
    switch (tag) {
    case tagCustomizeContext: case tagBrightness: case tagRows: case tagCompact: case tagSize: case tagNames:
    case tagTooltips: case tagPreviews: case tagLegacyColor: case tagVerticalWidth:
        return n == 4;
    // A list of bar ids. Zero length is valid and means that no bar is disabled.
    case tagDisabled: return n % 4 == 0;
    // Pairs of a bar id and a value, four bytes each.
    case tagWidths: case tagBarRows: return n % 8 == 0;
    // A bar id followed by its commands. Four bytes alone are a bar whose list was emptied.
    case tagCommands: return n >= 4 && n % 4 == 0;
    // Triples of bar id, command and width.
    case tagComboWidths: return n % 12 == 0;
    // Unknown tags pass here and are then ignored by the switch in LoadValue.
    default: return true;
    }
}

} // namespace

// The row's position is the bar number used in memory, while the first field is the id written to
// storage. The two differ: Index sits at position 13 but is stored as 28. Rows may move only
// together with kDefaultLists and the bar constants, and an id must stay unique and keep its bar,
// or stored settings land on another one. The \r in a name breaks it into two lines.
const TBarInfo BarCatalogue[ToolbarBarCount] = {
    {1, u"File", K::Main, 3, W_FILE},
    {2, u"Edit", K::Main, 3, W_EDIT},
    {3, u"Font", K::Main, 3, W_FONT},
    {4, u"Paragraph", K::Main, 3, W_FILE},
    {5, u"Insert", K::Main, 3, W_FONT},
    {6, u"View", K::Main, 2, W_VIEW},
    {7, u"Tools", K::Main, 2, W_TOOLS},
    {8, u"Custom 1", K::Custom, 1, W_CUSTOM},
    {9, u"Custom 2", K::Custom, 1, W_CUSTOM},
    {10, u"Custom 3", K::Custom, 1, W_CUSTOM},
    {11, u"Hyperlink\rHistory", K::Context, 1, W_NARROW},
    {12, u"Hyperlink", K::Context, 2, W_VIEW},
    {13, u"Table of\rContents", K::Context, 1, W_VIEW},
    {28, u"Index", K::Context, 1, W_VIEW},
    {14, u"Document\rProject", K::Context, 1, W_NARROW},
    {15, u"Header &\rFooter", K::Context, 2, W_MID},
    {16, u"Bulleted List", K::Context, 2, W_MID},
    {17, u"Numbered List", K::Context, 2, W_MID},
    {18, u"View Side\rBy Side", K::Context, 1, W_VIEW},
    {19, u"Table", K::Context, 2, W_MID},
    {20, u"Picture", K::Context, 1, W_VIEW},
    {29, u"Horizontal\rLine", K::Context, 1, W_NARROW},
    {21, u"Footnote", K::Context, 2, W_VIEW},
    {22, u"Endnote", K::Context, 2, W_VIEW},
    {23, u"Footnote &\rEndnote", K::Context, 2, W_VIEW},
    {24, u"Section\rBreak", K::Context, 1, W_NARROW},
    {30, u"Spotlight", K::Context, 1, W_NARROW},
    {31, u"Split", K::Context, 1, W_NARROW},
    {32, u"Drop Cap", K::Context, 1, W_NARROW},
    {25, u"Print\rPreview", K::Context, 1, W_NARROW},
    {26, u"Help", K::Help, 1, W_HELP},
    {27, u"Document Bar", K::Document, 2, W_DOC},
};

const char16_t* const BarCategoryNames[5] = {u"All Commands", u"Fonts", u"Font Sizes", u"Font Colors",
                                             u"Highlight Colors"};

// Turns the two-line name into one line: "Table of\rContents" becomes "Table of Contents". The bar
// number isn't checked, so it must be a valid index.
std::u16string BarListName(int bar)
{
    std::u16string s = BarCatalogue[bar].Name;
    std::replace(s.begin(), s.end(), u'\r', u' ');
    return s;
}

// A number outside the catalogue, such as the 255 that GetBarByPersistentId gives for an unknown
// id, yields an empty list.
std::span<const int32_t> DefaultBarCommands(int bar)
{
    return bar >= 0 && bar < ToolbarBarCount ? kDefaultLists[bar] : std::span<const int32_t>();
}

std::span<const int32_t> ClassicToolbarCommands() { return kClassic; }

bool IsToolbarComboCommand(int32_t id)
{
    return id == cmSetZoom || id == cmSetStyle || id == cmSetOutlineLevel || id == cmSetFont || id == cmSetFontSize;
}

bool HasDropDownArrow(int32_t id) { return Contains(kArrowCommands, id); }
bool IsWholeButtonDropDown(int32_t id) { return Contains(kWholeButtonCommands, id); }

// Returns the shared object itself, so callers can write through it.
TToolbarMetrics& ToolbarMetrics() { return g_metrics; }
TToolbarScreen& ToolbarScreen() { return g_screen; }

// Only computes: the caller must store the result for it to take effect. It starts from a copy of
// g_metrics so that fields not set below, such as TableDpi, keep their values.
TToolbarMetrics ComputeToolbarMetrics(bool compact, uint8_t size, int dpi)
{
    auto scale = [dpi](int n) { return n * dpi / 96; };
    TToolbarMetrics m = g_metrics;
    static const int kImage[3] = {20, 24, 28};
    m.Dpi = dpi;
    // Sizes above 2 use the largest image.
    m.ImageSize = scale(kImage[std::min<int>(size, 2)]);
    // For size 1 with compact spacing at 144 dpi the image is 36, the button 36 + 9 = 45, the gap
    // 3 and the arrow 11 * 36 / 24 = 16 after truncation.
    m.ButtonPixels = m.ImageSize + scale(compact ? 6 : 8);
    m.ButtonGap = scale(compact ? 2 : 4);
    m.ArrowWidth = (compact ? 11 : 13) * m.ImageSize / 24;
    m.ArrowImageWidth = 9 * m.ImageSize / 24;
    // Below 96 dpi the scaled value would drop to 0 and the line would vanish.
    m.ThinLine = std::max(1, scale(1));
    // Doubling after scaling keeps the result even: at 120 dpi it is 2 * 2 = 4, where scaling 4
    // would give 5.
    m.DoubleGap = 2 * scale(2);
    // MulDiv rounds, so a thin line of 1 gives a frame of 2 where plain integer division would
    // give 1.
    m.CustomiseFrameWidth = MulDiv(m.ThinLine, 3, 2);
    m.MinBarWidth = scale(36);
    m.DocBarMinWidth = scale(100);
    m.ScrollButtonSize = scale(24);
    m.VScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    return m;
}

// Unlike ComputeToolbarMetrics, this changes the shared metrics in place. LoadValue drops bar
// widths below MinBarWidth, so a value loaded before this call is judged by the previous limit: 36
// at 96 dpi, 54 at 144.
void ScaleToolbarTables(int dpi)
{
    g_metrics.TableDpi = dpi;
    g_metrics.MinBarWidth = 36 * dpi / 96;
    g_metrics.DocBarMinWidth = 100 * dpi / 96;
}

uint8_t DefaultButtonSize()
{
    // A ScreenWidth of 0 means not set, and the system is asked instead.
    int32_t width = g_screen.ScreenWidth ? g_screen.ScreenWidth : GetSystemMetrics(SM_CXSCREEN);
    const int dpi = std::max(1, zrv::platform::ScreenDpi());
    // Compares the width as it would be at 96 dpi. 1920 pixels at 96 dpi stay 1920 and give normal
    // buttons; at 144 dpi they count as 1280 and give small ones.
    return width * 96 / dpi > 1300 ? uint8_t(bsNormal) : uint8_t(bsSmall);
}

// Style must be set before the call: it is read, not changed, and several defaults depend on it.
void TToolbarSettings::SetDefaults()
{
    const bool classic = Style == tsClassic;
    Modified = false;
    CustomizeContextBars = false;
    IconBrightness = classic ? 4 : 1;
    CommandRows = classic ? 2 : 3;
    CompactSpacing = true;
    ButtonSize = classic ? uint8_t(bsSmall) : DefaultButtonSize();
    DisabledBars.clear();
    if (!classic)
        DisabledBars = {barCustom1, barCustom2, barCustom3};
    ShowBarNames = true;
    TooltipMode = ttAdvanced;
    ShowPreviews = true;
    // 0 means no width or row count of the user's own; GetBarWidth and GetBarRows then use the
    // defaults.
    BarWidths.fill(0);
    BarRows.fill(0);
    // A reset entry means the default list, which is different from a present but empty list.
    for (auto& list : BarCommands)
        list.reset();
    LegacyColor = 0xFFFFFF;
    VerticalBandWidth = 0;
    ComboWidths.clear();
}

// Applies the records on top of the current settings. A tag that is absent leaves its field alone,
// so for a clean start SetDefaults must run first. An empty value changes nothing, not even
// Modified.
void TToolbarSettings::LoadValue(std::string_view value)
{
    if (value.empty())
        return;
    // Marks the settings as the user's own, so that SaveToStorage writes them back.
    Modified = true;
    const auto* data = reinterpret_cast<const uint8_t*>(value.data());
    const size_t size = value.size();
    // Remembers which bars already got a command list: the first record for a bar wins and later
    // ones are ignored.
    std::array<bool, ToolbarBarCount> listTaken{};
    // A second object that supplies replacements for out-of-range values, with the same Style
    // because the defaults differ between the two.
    TToolbarSettings defaults;
    defaults.Style = Style;
    defaults.SetDefaults();
    size_t pos = 0;
    // A record header takes four bytes: tag, then length. The subtraction can't wrap because pos
    // never passes size, which the length check below ensures.
    while (size - pos >= 4) {
        const uint16_t tag = uint16_t(data[pos] | data[pos + 1] << 8);
        const size_t n = size_t(data[pos + 2] | data[pos + 3] << 8);
        const uint8_t* d = data + pos + 4;
        // A record cut short ends the reading; what came before it stays applied.
        if (pos + 4 + n > size)
            break;
        // Moves on before the length is judged, so a record of the wrong length is skipped and the
        // next one is still found.
        pos += 4 + n;
        if (!LengthFits(tag, n))
            continue;
        const int32_t first = n >= 4 ? Read32(d) : 0;
        switch (tag) {
        case tagCustomizeContext: CustomizeContextBars = first != 0; break;
        // Only the low byte of the stored four counts. Levels run from 0 to 4, and a higher one
        // gives the style's default.
        case tagBrightness: IconBrightness = d[0] > 4 ? defaults.IconBrightness : d[0]; break;
        // One to five rows are accepted; 0 or more than 5 gives the style's default.
        case tagRows: CommandRows = d[0] == 0 || d[0] > 5 ? defaults.CommandRows : d[0]; break;
        case tagCompact: CompactSpacing = first != 0; break;
        case tagSize: ButtonSize = std::min<uint8_t>(d[0], bsLarge); break;
        // The stored list replaces the current one. Unknown ids (255), the document bar and
        // repeated bars are left out.
        case tagDisabled:
            DisabledBars.clear();
            for (size_t i = 0; i < n; i += 4) {
                const int bar = GetBarByPersistentId(Read32(d + i));
                if (bar != 255 && bar != barDocument && !IsBarDisabled(bar))
                    DisabledBars.push_back(bar);
            }
            break;
        case tagNames: ShowBarNames = first != 0; break;
        // A mode the program never writes reads as the default.
        case tagTooltips: TooltipMode = d[0] > ttDelayedAdvanced ? uint8_t(ttAdvanced) : d[0]; break;
        case tagPreviews: ShowPreviews = first != 0; break;
        case tagWidths:
        case tagBarRows:
            for (size_t i = 0; i < n; i += 8) {
                const int bar = GetBarByPersistentId(Read32(d + i));
                const int32_t v = Read32(d + i + 4);
                // Unknown bars and the help bar take no width or row count from storage.
                if (bar == 255 || bar == barHelp)
                    continue;
                // A width below the general minimum is dropped, so the bar keeps what it had. The
                // bar's own, often larger, minimum is applied later in GetBarWidth.
                if (tag == tagWidths && v >= ToolbarMetrics().MinBarWidth)
                    BarWidths[size_t(bar)] = v;
                else if (tag == tagBarRows && v > 0)
                    BarRows[size_t(bar)] = v;
            }
            break;
        case tagCommands: {
            const int bar = GetBarByPersistentId(first);
            if (bar == 255 || listTaken[size_t(bar)])
                break;
            listTaken[size_t(bar)] = true;
            std::vector<int32_t> list;
            // Starts at 4 to step over the bar id. A record with nothing after the id stores an
            // empty list, and the bar then has no commands instead of its defaults.
            for (size_t i = 4; i < n; i += 4)
                list.push_back(Read32(d + i));
            BarCommands[size_t(bar)] = std::move(list);
            break;
        }
        case tagLegacyColor: LegacyColor = uint32_t(first); break;
        // A narrower stored value is raised to the minimum, not dropped.
        case tagVerticalWidth: VerticalBandWidth = std::max(first, ToolbarMetrics().MinBarWidth); break;
        case tagComboWidths:
            for (size_t i = 0; i < n; i += 12) {
                // Records are appended even if one for the same bar and command exists;
                // GetComboWidth searches from the end, so the last one counts.
                const TComboWidthRecord r{Read32(d + i), Read32(d + i + 4), Read32(d + i + 8)};
                if (GetBarByPersistentId(r.BarId) != 255)
                    ComboWidths.push_back(r);
            }
            break;
        default: break;
        }
    }
}

// Writes the records in ascending tag order. Values that equal "not set" are left out, and on
// loading their absence keeps the default.
std::string TToolbarSettings::SaveValue() const
{
    std::string out;
    PutScalar(out, tagCustomizeContext, CustomizeContextBars);
    PutScalar(out, tagBrightness, IconBrightness);
    PutScalar(out, tagRows, CommandRows);
    PutScalar(out, tagCompact, CompactSpacing);
    PutScalar(out, tagSize, ButtonSize);
    // Sorted in a copy, as the method is const; the same set of disabled bars thus gives the same
    // bytes whatever order they were switched off in.
    std::vector<int> disabled = DisabledBars;
    std::sort(disabled.begin(), disabled.end());
    Put16(out, tagDisabled);
    Put16(out, uint16_t(4 * disabled.size()));
    for (int bar : disabled)
        Put32(out, BarCatalogue[bar].PersistentId);
    PutScalar(out, tagNames, ShowBarNames);
    PutScalar(out, tagTooltips, TooltipMode);
    PutScalar(out, tagPreviews, ShowPreviews);
    for (const auto& [tag, values] : {std::pair{tagWidths, &BarWidths}, std::pair{tagBarRows, &BarRows}}) {
        // The length comes before the data, so the entries are counted first. Two bars with a
        // width of their own give a length of 16, and none gives no record at all.
        const size_t count = size_t(std::count_if(values->begin(), values->end(), [](int32_t v) { return v != 0; }));
        if (!count)
            continue;
        Put16(out, tag);
        Put16(out, uint16_t(8 * count));
        for (int bar = 0; bar < ToolbarBarCount; ++bar)
            if ((*values)[size_t(bar)]) {
                Put32(out, BarCatalogue[bar].PersistentId);
                Put32(out, (*values)[size_t(bar)]);
            }
    }
    for (int bar = 0; bar < ToolbarBarCount; ++bar) {
        const auto& list = BarCommands[size_t(bar)];
        // Tests for presence, not for content: an emptied list is still written, as a record of
        // length 4, or the default commands would come back on loading.
        if (!list)
            continue;
        Put16(out, tagCommands);
        Put16(out, uint16_t(4 + 4 * list->size()));
        Put32(out, BarCatalogue[bar].PersistentId);
        for (int32_t id : *list)
            Put32(out, id);
    }
    if (VerticalBandWidth > 0)
        PutScalar(out, tagVerticalWidth, VerticalBandWidth);
    if (!ComboWidths.empty()) {
        Put16(out, tagComboWidths);
        Put16(out, uint16_t(12 * ComboWidths.size()));
        for (const TComboWidthRecord& r : ComboWidths) {
            Put32(out, r.BarId);
            Put32(out, r.Command);
            Put32(out, r.Width);
        }
    }
    return out;
}

// Doesn't set defaults itself; without a storage the settings stay as they are.
void TToolbarSettings::LoadFromStorage(TSettingsStorage* storage, const std::string& key)
{
    if (storage)
        LoadValue(storage->ReadHex(key));
}

void TToolbarSettings::SaveToStorage(TIniFile* ini, const std::string& key) const
{
    // Settings that were never changed are not written, so the program's defaults go on applying
    // to them.
    if (!ini || !Modified)
        return;
    const std::string value = SaveValue();
    ini->WriteHex(key, value.data(), value.size());
}

// Copies everything, Style and Modified included, except LegacyColor, which keeps this object's
// value.
void TToolbarSettings::Assign(const TToolbarSettings& other)
{
    const uint32_t legacy = LegacyColor;
    *this = other;
    LegacyColor = legacy;
}

bool TToolbarSettings::IsBarDisabled(int bar) const
{
    return std::find(DisabledBars.begin(), DisabledBars.end(), bar) != DisabledBars.end();
}

// The user's list comes first, then the classic one, then the bar's default. The span may point
// into BarCommands, so it must not be used after that list is changed.
std::span<const int32_t> TToolbarSettings::CommandsOf(int bar) const
{
    if (bar < 0 || bar >= ToolbarBarCount)
        return {};
    if (const auto& list = BarCommands[size_t(bar)])
        return *list;
    if (Style == tsClassic && bar == barClassic)
        return ClassicToolbarCommands();
    return DefaultBarCommands(bar);
}

// The bar must be a valid index. A table value of 138 at a TableDpi of 144 gives 207.
int32_t TToolbarSettings::GetDefaultBarWidth(int bar) const
{
    if (Style == tsClassic && bar == barClassic) {
        const TToolbarMetrics& m = ToolbarMetrics();
        // With small compact buttons at 96 dpi this is 20 * 26 + 15 * 9 + 26 * 2 + 2 = 709.
        return 20 * m.ButtonPixels + 15 * m.ArrowWidth + 26 * m.ButtonGap + 2;
    }
    return Scaled(BarCatalogue[bar].Widths[WidthColumn(ButtonSize, CompactSpacing)]);
}

int32_t TToolbarSettings::GetComboWidth(int bar, int32_t command) const
{
    const int32_t id = bar >= 0 && bar < ToolbarBarCount ? BarCatalogue[bar].PersistentId : -1;
    // Searched backwards so that the latest record wins over earlier ones for the same combo.
    for (auto it = ComboWidths.rbegin(); it != ComboWidths.rend(); ++it)
        if (it->BarId == id && it->Command == command) {
            // Takes the first width that is known: the one set in g_screen, then the main
            // monitor's, then the system's.
            const int32_t monitor = g_screen.MonitorWidth   ? g_screen.MonitorWidth
                                    : ScreenUnits.MainMonitor.cx > 0 ? ScreenUnits.MainMonitor.cx
                                                             : GetSystemMetrics(SM_CXSCREEN);
            const int32_t low = 2 * GetSystemMetrics(SM_CXVSCROLL);
            // The stored width is limited only here, so it can recover on a wider monitor. With a
            // monitor of 1920 and a scroll bar of 17, a width of 600 gives 480 and one of 20 gives
            // 34. The lower limit wins if the two cross.
            return std::max(low, std::min(it->Width, monitor / 4));
        }
    for (int k = 0; k < 5; ++k)
        if (kComboDefaults[k].Command == command)
            return Scaled(kComboDefaults[k].Widths[WidthColumn(ButtonSize, CompactSpacing)]);
    // Reached only by commands that are not combo boxes.
    return 0;
}

// Removes each record of this bar and command before adding the new one, so duplicates from a
// loaded value go too. A width of 0 or less just removes them, which brings back the default.
// Modified is left as it is, and SaveToStorage writes only when that is set.
void TToolbarSettings::SetComboWidth(int bar, int32_t command, int32_t width)
{
    const int32_t id = BarCatalogue[bar].PersistentId;
    std::erase_if(ComboWidths, [&](const TComboWidthRecord& r) { return r.BarId == id && r.Command == command; });
    if (width > 0)
        ComboWidths.push_back({id, command, width});
}

// The bar must be wide enough for its widest single item, with a gap on both sides and 2 pixels
// more. If that is a small compact button with an arrow at 96 dpi, the result is 26 + 9 + 2 * 2 +
// 2 = 41.
int32_t TToolbarSettings::GetBarMinWidth(int bar) const
{
    const TToolbarMetrics& m = ToolbarMetrics();
    if (bar == barDocument)
        return m.DocBarMinWidth;
    const std::span<const int32_t> list = CommandsOf(bar);
    // Starting from one button gives an empty bar a usable width, and separators, counted as
    // buttons below, can't raise it.
    int32_t widest = m.ButtonPixels;
    for (int32_t id : list) {
        int32_t w = m.ButtonPixels;
        if (IsToolbarComboCommand(id))
            w = GetComboWidth(bar, id);
        else if (HasDropDownArrow(id))
            w = m.ButtonPixels + m.ArrowWidth;
        widest = std::max(widest, w);
    }
    return widest + 2 * m.ButtonGap + 2;
}

int32_t TToolbarSettings::GetBarWidth(int bar) const
{
    // The user's width is raised to the current minimum at each call but kept as stored, so it
    // returns when the bar's commands or button size allow it. The default width is not checked
    // against the minimum.
    if (BarWidths[size_t(bar)])
        return std::max(BarWidths[size_t(bar)], GetBarMinWidth(bar));
    return GetDefaultBarWidth(bar);
}

int32_t TToolbarSettings::GetVerticalBandWidth() const
{
    // A stored width is in pixels and is used as it is; only the table's value is scaled.
    return VerticalBandWidth ? VerticalBandWidth : Scaled(kVerticalBand[WidthColumn(ButtonSize, CompactSpacing)]);
}

int32_t TToolbarSettings::GetBarRows(int bar) const
{
    // 0 means that no row count was set, so the catalogue's number is used.
    return BarRows[size_t(bar)] ? BarRows[size_t(bar)] : BarCatalogue[bar].DefaultRows;
}
