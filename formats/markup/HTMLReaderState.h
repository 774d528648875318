#pragma once
// The HTML read state that the reader's three stages share: the element tree
// (pooled TXML nodes), the name tables, the style sheet, the property stack,
// the element frames of the handler and the list and table being read.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Formats.h"
#include "formats/markup/XML.h"

class TAutoList;
class TDoc;
class TDocLoader;
class TField;
class TTableRow;

// Element kinds: the positions in the sorted tag-name list; names seen first
// in the input get the kinds after it.
enum : int32_t {
    hkA = 0, hkAbbr = 1, hkAcronym = 2, hkAddress = 3, hkApplet = 4, hkArea = 5, hkArticle = 6, hkAside = 7,
    hkAudio = 8, hkB = 9, hkBase = 10, hkBasefont = 11, hkBdi = 12, hkBdo = 13, hkBig = 14,
    hkBlockquote = 15, hkBody = 16, hkBr = 17, hkButton = 18, hkCanvas = 19, hkCaption = 20, hkCenter = 21,
    hkCite = 22, hkCode = 23, hkCol = 24, hkColgroup = 25, hkData = 26, hkDatalist = 27, hkDd = 28,
    hkDel = 29, hkDetails = 30, hkDfn = 31, hkDialog = 32, hkDir = 33, hkDiv = 34, hkDl = 35, hkDt = 36,
    hkEm = 37, hkEmbed = 38, hkFieldset = 39, hkFigcaption = 40, hkFigure = 41, hkFont = 42, hkFooter = 43,
    hkForm = 44, hkFrame = 45, hkFrameset = 46, hkH1 = 47, hkH2 = 48, hkH3 = 49, hkH4 = 50, hkH5 = 51,
    hkH6 = 52, hkH7 = 53, hkH8 = 54, hkH9 = 55, hkHead = 56, hkHeader = 57, hkHr = 58, hkHtml = 59, hkI = 60,
    hkIframe = 61, hkImg = 62, hkInput = 63, hkIns = 64, hkKbd = 65, hkLabel = 66, hkLegend = 67, hkLi = 68,
    hkLink = 69, hkMain = 70, hkMap = 71, hkMark = 72, hkMeta = 73, hkMeter = 74, hkNav = 75,
    hkNoframes = 76, hkNoscript = 77, hkObject = 78, hkOl = 79, hkOptgroup = 80, hkOption = 81,
    hkOutput = 82, hkP = 83, hkParam = 84, hkPicture = 85, hkPre = 86, hkProgress = 87, hkQ = 88, hkRp = 89,
    hkRt = 90, hkRuby = 91, hkS = 92, hkSamp = 93, hkScript = 94, hkSection = 95, hkSelect = 96,
    hkSmall = 97, hkSource = 98, hkSpan = 99, hkStrike = 100, hkStrong = 101, hkStyle = 102, hkSub = 103,
    hkSummary = 104, hkSup = 105, hkSvg = 106, hkTable = 107, hkTbody = 108, hkTd = 109, hkTemplate = 110,
    hkTextarea = 111, hkTfoot = 112, hkTh = 113, hkThead = 114, hkTime = 115, hkTitle = 116, hkTr = 117,
    hkTrack = 118, hkTt = 119, hkU = 120, hkUl = 121, hkVar = 122, hkVideo = 123, hkWbr = 124,
    HtmlTagNameCount = 125,
};
extern const char* const HtmlTagNameText;
constexpr int32_t HtmlTextKind = -1;
constexpr int32_t HtmlRootKind = INT32_MIN;

// CSS properties: positions in the sorted property-name list.
enum : int32_t {
    cssBackground, cssBackgroundColor, cssBorder, cssBorderBottom, cssBorderBottomColor, cssBorderBottomStyle,
    cssBorderBottomWidth, cssBorderColor, cssBorderLeft, cssBorderLeftColor, cssBorderLeftStyle, cssBorderLeftWidth,
    cssBorderRight, cssBorderRightColor, cssBorderRightStyle, cssBorderRightWidth, cssBorderStyle, cssBorderTop,
    cssBorderTopColor, cssBorderTopStyle, cssBorderTopWidth, cssBorderWidth, cssColor, cssFloat, cssFont,
    cssFontFamily, cssFontSize, cssFontStyle, cssFontVariant, cssFontWeight, cssHeight, cssLineHeight,
    cssListStyle, cssListStyleType, cssMargin, cssMarginBottom, cssMarginLeft, cssMarginRight, cssMarginTop,
    cssPadding, cssPaddingBottom, cssPaddingLeft, cssPaddingRight, cssPaddingTop, cssQuotes, cssTextAlign,
    cssTextDecoration, cssTextDecorationColor, cssTextDecorationLine, cssTextDecorationStyle, cssTextIndent,
    cssTextTransform, cssVerticalAlign, cssWidth, CssPropertyCount,
};
extern const char* const CssPropertyNames[CssPropertyCount];

// Units of CSS lengths.
enum : uint8_t { cuPercent, cuCm, cuEm, cuIn, cuMm, cuPc, cuPt, cuPx, cuRem, cuOther = 255 };

struct TCSS_NumAttrVal {
    uint8_t Valid = 0;
    uint8_t Unit = cuOther;
    double Number = 0;
    std::string UnitText;
    int32_t Twips = PropUndefined;
};

// One declaration on the property stack; Lower is the value lower-cased as 8-bit text.
struct TCssDecl {
    int32_t Prop = 0;
    std::u16string Value;
    std::string Lower;
};

// One simple selector of a rule.
struct TCssSelector {
    uint8_t Kind = 0;        // 0 "*", 1 "#id", 2 "name.class", 3 "name"
    std::string Name;        // lower case
    std::u16string Word;     // id or class word
};

struct TCssRule {
    std::vector<TCssSelector> Selectors;
    std::u16string Declarations;
};

// Element flags.
enum : uint8_t { efBlock = 1, efIgnored = 2, efLineBreakOnly = 4 };

// A table being read: its rows with the spans of their cells.
struct THtmlTableRow {
    TTableRow* Row = nullptr;
    int32_t ColSpan[63] = {};
    int32_t RowSpan[63] = {};
};

struct THtmlTable {
    std::vector<THtmlTableRow> Rows;
};

// The state of one element while the handler is inside it.
struct THtmlFrame {
    TXML* Node = nullptr;
    int32_t Kind = 0;
    uint8_t Flags = 0;
    TCharFormat Char{};
    int32_t Background = 0;
    // The state after replaying the stack, before the final adjustments: a
    // child without a paragraph of its own goes on from it with its own declarations.
    TCharFormat RawChar{};
    int64_t RawSize = 0;
    int32_t RawBackground = 0;
    // The nearest sub or sup and h1 to h9 on the closing chain, the element itself included; -1 when none.
    int32_t Script = -1;
    int32_t Heading = -1;
    std::vector<std::u16string> Quotes;
    int32_t TableWidth = -100;
    TAutoList* SavedList = nullptr;
    THtmlTable* SavedTable = nullptr;
    THtmlTable* OwnTable = nullptr;
    TTableRow* OwnRow = nullptr;   // tr, td, th: the row they started in
    int NextChild = 0;
    int32_t NotedParCount = 0;
    int32_t NotedLength = 0;
    TField* Link = nullptr;
    int32_t LinkPar = 0;
    int32_t LinkOffset = 0;
};

struct THtmlReader {
    THtmlReader(TDocLoader& loader);
    ~THtmlReader();
    THtmlReader(const THtmlReader&) = delete;
    THtmlReader& operator=(const THtmlReader&) = delete;

    TDocLoader& L;
    TDoc& Doc;
    TXmlAttrStore XmlAttrs; // of the tree
    TXML* Root = nullptr;
    std::u16string SourceUrl;
    // Pictures fetched from the web in this read, by address; the seconds
    // left for fetching (one slow page must not hold a paste for long).
    std::unordered_map<std::u16string, std::vector<uint8_t>> Downloaded;
    int32_t DownloadSecondsLeft = 60;

    // Names.
    std::unordered_map<std::string, int32_t> TagKinds;
    int32_t NextKind = HtmlTagNameCount;

    // Style sheet and property stack.
    std::vector<TCssRule> Rules;
    bool HasStarRule = false;
    bool HasIdRule = false;
    std::vector<TCssDecl> Stack;
    int32_t StackCount = 0;

    TCharFormat BaseChar{};
    TParFormat DefaultPar{};
    int32_t AreaWidth = 12240;
    int32_t AreaHeight = 15840;
    int32_t Margins[4] = {};       // top, right, bottom, left; PropUndefined when not given
    int32_t Paddings[4] = {};

    TAutoList* List = nullptr;
    int32_t ListLevel = 0;
    TTableRow* Row = nullptr;
    THtmlTable* Table = nullptr;
    std::vector<THtmlTable*> Tables;     // owned
    std::vector<TTableRow*> MadeRows;    // rows made here; those not in the document are freed
    std::unordered_set<const TTableRow*> AddedRows;
    bool BlockEnded = false;
    bool AcceptTables = true;
    bool AcceptBookmarks = true;
    std::unordered_set<std::u16string> BookmarkNames; // folded
    int32_t HyperlinkUnderline = 0;
    int32_t HyperlinkColor = 0;

    // What was last emitted as character codes into the current paragraph.
    TCharFormat Emitted{};
    bool EmittedValid = false;

    std::vector<THtmlFrame> Frames;
};

// Reader stages (HTMLReader.cpp).
int32_t HtmlKindOf(const TXML* node);
TXML* HtmlParent(const TXML* node);
bool InHtmlBlockSet(int32_t kind);
// The element's attribute value; false when it has none of that name.
bool HtmlAttr(const TXML* node, std::string_view name, std::u16string& value);
void HtmlStartNewParagraph(THtmlReader& r);
void DecodeHtmlCharRefs(std::u16string& text);
// The decoded markup of clipboard data from StartHTML on; false when there is none.
// How the bytes of a page are encoded.
struct THtmlEncoding {
    enum TKind { ekUnknown, ekUtf8, ekUtf16LE, ekUtf16BE, ekCodePage, ekCharset };
    TKind Kind = ekUnknown;
    uint32_t CodePage = 0;
    const char* Charset = nullptr; // the converter's name, for ekCharset
    int BomLength = 0;
};
// An encoding label ("iso-8859-6", "Shift_JIS"); ekUnknown for one not known.
THtmlEncoding HtmlEncodingOfLabel(std::string_view label);
// The encoding a meta element near the start declares; ekUnknown when none does.
THtmlEncoding PrescanHtmlEncoding(const uint8_t* data, size_t n);
// A byte-order mark, then a meta element, then the transport's charset, then UTF-8.
THtmlEncoding SniffHtmlEncoding(const uint8_t* data, size_t n, std::string_view transportCharset);
std::u16string DecodeHtmlBytes(const uint8_t* data, size_t n, const THtmlEncoding& e);
bool ExtractClipboardHtml(const uint8_t* data, size_t size, std::u16string& html, std::u16string& sourceUrl);
TXML* BuildHtmlTree(THtmlReader& r, std::u16string_view html);
void ApplyHtmlWhitespace(TXML* root);
void CollectHtmlStyleSheet(THtmlReader& r, std::u16string_view text);

// Element handler and CSS (HTMLReaderFormat.cpp).
void ReadHtmlElements(THtmlReader& r, TXML* top);
void PushDeclaration(THtmlReader& r, int32_t prop, std::u16string_view value);
void ParseDeclarations(THtmlReader& r, std::u16string_view text);
std::vector<std::string> SplitCssValue(std::string_view text);
TCSS_NumAttrVal ParseCssLength(std::string_view text, int32_t sizeHalfPoints, int32_t baseHalfPoints);
bool ParseCssColor(std::string_view text, int32_t& color);
void EmitCharFormat(THtmlReader& r, const THtmlFrame& f);
void EmitHtmlText(THtmlReader& r, const THtmlFrame& f, std::u16string_view text);
std::string LowerCss(std::u16string_view value);

// Structures (HTMLReaderStructure.cpp).
void CheckHtmlStructure(THtmlReader& r, THtmlFrame& f);
void StartHtmlTableRow(THtmlReader& r, THtmlFrame& f);
void ApplyHtmlCellSpan(THtmlReader& r, bool rows, std::u16string_view value);
struct TTableCell;
TTableCell* CurrentHtmlCell(THtmlReader& r);
void ApplyHtmlListStyles(THtmlReader& r, const THtmlFrame& f);
void ApplyHtmlListIndents(THtmlReader& r, TParFormat& format);
void EmitHtmlQuote(THtmlReader& r, const THtmlFrame& f, bool closing);
void StartHtmlAction(THtmlReader& r, THtmlFrame& f);
void EndHtmlAction(THtmlReader& r, THtmlFrame& f);
void AddHtmlBookmark(THtmlReader& r, std::u16string_view name);
void FreeHtmlTables(THtmlReader& r);
