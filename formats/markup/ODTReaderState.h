#pragma once
// The OpenDocument reader's state, shared by its package, style and body
// steps. One TOdtReadContext lives for one ReadOdt call.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/Formats.h"
#include "formats/markup/ODT.h"
#include "formats/markup/ODTVocabulary.h"
#include "formats/markup/XML.h"
#include "formats/native/TextBoxBlock.h"
#include "foundation/Memory.h"

class TAutoList;
class TDoc;
class TDocLoader;
class TField;
class TList;
class TPar;
class TSection;
class TStyleList;
class TXML;
struct TListLevel;
struct TBorder;

// One style as read: what its element sets (own) and what it comes to after
// inheritance and defaults (effective).
struct TOdfStyle {
    std::u16string Name;
    std::u16string DisplayName;
    std::u16string Parent;
    std::u16string Next;
    std::u16string MasterPage;
    TCharFormat OwnChar{};
    TParFormat OwnPar{};
    TCharFormat Char{};
    TParFormat Par{};
};

// A list this read made or continued: the text:list identifier and list-style
// name, and per level whether its left indent adds to the paragraph's.
struct TOdfListInfo {
    TAutoList* List = nullptr;
    std::u16string Id;
    std::u16string StyleName;
    uint8_t IndentMode[9] = {};
    bool Counted = false;   // a paragraph is numbered in it
};

// Stories of the reading state.
enum : uint8_t { oskBody = 0, oskFootnote = 1, oskEndnote = 2, oskHeaderFooter = 3 };

// Elements nested deeper than this in the walker are skipped with their content.
constexpr int32_t OdfMaxWalkerDepth = 192;
// The prefix that keeps the automatic styles of styles.xml apart.
constexpr std::u16string_view OdfStylesPrefix = u"_zrv_";

struct TOdtReadContext {
    explicit TOdtReadContext(TDocLoader& loader);
    ~TOdtReadContext();
    TOdtReadContext(const TOdtReadContext&) = delete;
    TOdtReadContext& operator=(const TOdtReadContext&) = delete;

    TDocLoader& L;
    TDoc& Doc;
    TXML* ContentRoot;
    TXML* StylesRoot;
    // Named paragraph styles (parallel to the document's style list), named
    // text styles (parallel to the loader's character styles), automatic ones.
    std::vector<TOdfStyle> ParStyles;
    std::vector<TOdfStyle> CharStyles;
    std::vector<TOdfStyle> AutoParStyles;
    std::vector<TOdfStyle> AutoTextStyles;
    TStyleList* DocStyles = nullptr;
    TStyleList* CharStyleList = nullptr;
    TXmlAttrStore XmlAttrs; // of the trees
    TList* Trees = nullptr;

    TCharFormat Emitted{};
    TCharFormat Base{};
    TCharFormat Wanted{};
    TAutoList* CurList = nullptr;
    int32_t ListDepth = -1;
    bool InListItem = false;
    bool ListHeader = false;
    uint8_t StoryKind = oskBody;
    bool TabsRelative = true;
    bool InsidePar = false;
    std::vector<TXML*> Deferred;
    bool ReadingDeferred = false;
    // The look of the text box a deferred element comes from.
    std::unordered_map<const TXML*, TTextBoxLook> DeferredLooks;
    // The text box shape whose text a deferred element is.
    std::unordered_map<const TXML*, class TShape*> DeferredShapes;
    std::u16string PendingMaster;
    TMemory NotePrefix;
    int32_t NotePrefixChars = 0;
    bool NotePending = false;
    int32_t WalkerDepth = 0;
    bool ShowProgress = false;
    int32_t IndexLevel = 9;
    bool InsideIndex = false;
    bool InsideSection = false;
    bool ChapterSeen = false;
    std::vector<TOdfListInfo> Lists;
    // The master page each section was given (sections hold no name of their own).
    std::unordered_map<const TSection*, std::u16string> SectionMasters;
    // Lookups by name once the styles are read (the last style of a name
    // wins), of list records by list, and of content.xml's automatic styles.
    TU16Map<int> StyleIndex[4];
    bool StylesIndexed = false;
    std::unordered_map<const TAutoList*, size_t> ListIndex;
    mutable std::unordered_map<std::u16string, TXML*> AutomaticElements;
    mutable bool AutomaticIndexed = false;
    // Paragraphs added to the main story; the story being filled.
    TList* Story = nullptr;
    // The table whose rows are being built (none outside one), the nesting
    // of table:table elements inside it, the paragraph its first cell starts
    // with; how many more rows repeated rows may still add to the document,
    // and how many more elements repeated rows and cells may read again.
    struct TOdfTable* Table = nullptr;
    int32_t TableDepth = 0;
    TPar* TableFirstPar = nullptr;
    int32_t RowRepeatsLeft = 1000;
    int64_t RepeatedElementsLeft = 100000;
};

// Reads with no current list, restoring the list state afterwards (a note's
// or a table's text does not continue the list around it).
struct TOdfListScope {
    explicit TOdfListScope(TOdtReadContext& c)
        : C(c), List(c.CurList), Depth(c.ListDepth), Item(c.InListItem), Header(c.ListHeader)
    {
        c.CurList = nullptr;
        c.ListDepth = -1;
        c.InListItem = c.ListHeader = false;
    }
    ~TOdfListScope()
    {
        C.CurList = List;
        C.ListDepth = Depth;
        C.InListItem = Item;
        C.ListHeader = Header;
    }
    TOdfListScope(const TOdfListScope&) = delete;
    TOdfListScope& operator=(const TOdfListScope&) = delete;

    TOdtReadContext& C;
    TAutoList* List;
    int32_t Depth;
    bool Item, Header;
};

// ---- package, units and properties (ODTReader.cpp) ----
void ReadOdfProperties(const TXML* properties, TParFormat& par, TCharFormat& chr, TOdtReadContext& c);
void MakeTabsAbsolute(TParFormat& format, const TOdtReadContext& c);
// Children of an element by name, and attribute texts.
std::u16string OdfAttr(const TXML* node, std::string_view name);
// The same without a copy; an empty text when absent.
std::u16string_view OdfAttrRef(const TXML* node, std::string_view name);
bool HasOdfAttr(const TXML* node, std::string_view name);
// A whole number of at most 10 characters, or def when the text is not one.
int32_t OdfInt(std::u16string_view text, int32_t def);
// A part of the package extracted to its listed path; false when it is not
// there or damaged.
bool ExtractOdfPart(TOdtReadContext& c, std::u16string_view href, std::u16string& path);
// A picture part loaded as an inline-ready picture shape; 0 when it cannot be read.
int32_t LoadOdfPicture(TOdtReadContext& c, std::u16string_view href);

// ---- styles, lists and page layouts (ODTReaderStyles.cpp) ----
void ReadOdfStyles(TOdtReadContext& c);
int FindOdfStyle(const std::vector<TOdfStyle>& list, bool prefixAllowed, std::u16string_view name,
                 const TOdtReadContext& c);
void ReadOdfList(TXML* list, TOdtReadContext& c);
void ReadOdfListLevels(const TXML* listStyle, TAutoList& list, TOdfListInfo& info, TOdtReadContext& c);
void ReadOdfListLevelPosition(const TXML* properties, TListLevel& level, uint8_t& indentMode);
void ApplyOdfMasterPage(std::u16string_view name, TSection& section, TOdtReadContext& c);
void ReadOdfColumns(const TXML* properties, TSection& section);
std::u16string OdfDateStyleToPicture(std::u16string_view name, const TOdtReadContext& c);
// The style:style of that name among office:automatic-styles of content.xml.
TXML* FindOdfAutomaticStyle(std::u16string_view name, const TOdtReadContext& c);
// A border value such as "0.75pt solid #808080", its parts in any order.
void ReadOdfBorder(std::u16string_view value, TBorder& b);
TOdfListInfo* OdfListInfo(TOdtReadContext& c, const TAutoList* list);
TOdfListInfo& AddOdfListInfo(TOdtReadContext& c, TOdfListInfo info);

// ---- body (ODTReaderBody.cpp) ----
void ReadOdfElements(TXML* element, TOdtReadContext& c);
// One element by its name, as the walker reads each child.
void ReadOdfElement(TXML* e, TOdtReadContext& c);
void ReadOdfParagraph(TXML* element, TOdtReadContext& c);
void FlushCharFormat(TOdtReadContext& c);
// Ends the paragraph under construction with its mark and starts the next one.
void EndOdfParagraph(TOdtReadContext& c);
// A fresh paragraph list standing in for the story; its first paragraph is current.
TList* BeginOdfStory(TOdtReadContext& c);
void LinkOdfTocEntries(TOdtReadContext& c);
// The master page a table's style asks for becomes pending.
void ReadOdfTableMasterPage(TXML* e, TOdtReadContext& c);

// ---- tables (ODTReaderTables.cpp) ----
// table:table as rows of the model; nested tables and tables the document
// may not hold give their cells' paragraphs.
void ReadOdfTable(TXML* e, TOdtReadContext& c);
// Whether the master-page step may run at the paragraph under construction:
// inside a table only at its first paragraph, so no section ends in a row.
bool OdfMasterPageAllowed(const TOdtReadContext& c);
void ResolveOdfChapterFields(TOdtReadContext& c);
TSection* LastOdfSection(TDoc& doc);
// The reading state around a header, footer or note.
struct TOdfSavedStory {
    TList* Story;
    TPar* CurPar;
    TListOf<TPar> DocPars;
    uint8_t StoryKind;
    bool InsidePar;
    struct TOdfTable* Table;
    int32_t TableDepth;
    TPar* TableFirstPar;
};
// Also leaves the table being built: the story read next starts outside it.
TOdfSavedStory SaveOdfStory(TOdtReadContext& c);
void RestoreOdfStory(TOdtReadContext& c, const TOdfSavedStory& saved);
// Removes the empty paragraph a walk leaves at the end of a story.
void DropTrailingEmptyParagraph(TList* story);
bool SingleOdfStory(const TOdtReadContext& c);
