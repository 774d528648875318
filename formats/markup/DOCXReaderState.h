#pragma once
// The DOCX reader's own state, shared by its parts (package and styles,
// body, tables and pictures).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Borders.h"
#include "document/Formats.h"
#include "document/Sections.h"
#include "formats/native/TextBoxBlock.h"
#include "formats/markup/XML.h"

class TDoc;
class TDocLoader;
class TField;
class TList;
class TPar;
class TShape;
class TStyleList;
class TTableRow;
class TXML;
struct TTableCell;
struct TBorder;

// One loaded part: its tree, its relationships by id, and its folder inside
// the archive ("word/"), against which its relationship targets resolve.
struct TDocxPart {
    TXML* Root = nullptr;
    std::u16string Folder;
    TU16Map<TXML*> Rels;
};

// One open complex field.
struct TDocxFieldLevel {
    TField* Field = nullptr;
    std::u16string Instruction;
    bool Collecting = true;
    int32_t StartPar = -1;      // where the field's start code went
    int32_t StartLength = -1;
};

// The state of one block read as a sequence of paragraphs (the body, a
// header or footer, a note, a text box).
struct TDocxBlock {
    TCharFormat Base{};
    TCharFormat Run{};
    TCharFormat Emitted{};
    // Tables.
    int TableDepth = 0;
    std::vector<int32_t> Grid;
    TTableRow* Template = nullptr;
    TTableRow* Row = nullptr;
    int32_t GridCol = 0;
    std::vector<TXML*> Styles;
    // Which of the style's conditional formats apply where the file marks no cells (w:tblLook bits).
    uint16_t Look = 0;
    int32_t RowIndex = 0, RowCount = 0, RowBand = 1, ColBand = 1;
    // Complex fields.
    std::vector<TDocxFieldLevel> Fields;
};

struct TDocxNum {
    int32_t Abstract = INT32_MIN;
    class TAutoList* List = nullptr;
    bool Overridden = false;   // has level overrides
    bool Restarts = false;     // one of them sets a start
    bool Used = false;         // a paragraph took it
};

struct TDocxReader {
    explicit TDocxReader(TDocLoader& loader);
    ~TDocxReader();
    TDocxReader(const TDocxReader&) = delete;
    TDocxReader& operator=(const TDocxReader&) = delete;

    TDocLoader& L;
    TDoc& Doc;
    TXmlAttrStore XmlAttrs;                   // of the trees
    std::vector<TXML*> Trees;                 // released at the end
    std::vector<std::unique_ptr<TDocxPart>> Parts;
    TXML* Types = nullptr;
    TDocxPart* Main = nullptr;
    TDocxPart* Footnotes = nullptr;
    TDocxPart* Endnotes = nullptr;
    TDocxPart* StylesPart = nullptr;
    TDocxPart* Numbering = nullptr;
    TDocxPart* Cur = nullptr;                  // the part being read now
    std::u16string MinorFont, MajorFont, EastAsiaFont;
    TNoteSettings FootSettings{}, EndSettings{};
    TStyleList* NumStyles = nullptr;
    std::vector<std::u16string> NumStyleIds;
    std::vector<std::pair<class TAutoList*, std::u16string>> NumStyleLinks;
    std::unordered_map<int32_t, TDocxNum> Nums;                    // numbering instances by id
    std::unordered_map<int32_t, class TAutoList*> AbstractCounts;  // the count each definition is in

    // Flags.
    bool InStyle = false;
    bool OwnPPr = false;
    bool InPar = false;
    // The element after the one being read, among its siblings.
    const TXML* NextSibling = nullptr;
    bool InHeader = false;
    bool InNote = false;
    uint8_t PasteTarget = 0;

    // Drop cap of the last paragraph properties.
    int32_t DropKind = 0, DropLines = 0, DropDistance = 0, DropHeight = 0;
    TField* CustomMarkRef = nullptr;          // waits for its mark text
    TList* CustomMarkStory = nullptr;         // the paragraph list it waits in
    std::unordered_map<TField*, TList*> BookmarkStories; // where each open bookmark started
    std::string Cnf;                          // w:cnfStyle accumulator

    // Styles: ids and effective formats of the document's paragraph styles.
    TU16Map<int> ParStyleIds;   // id -> last index
    TU16Map<int> CharStyleIds;
    std::vector<TCharFormat> StyleChar;
    std::vector<TParFormat> StylePar;
    TU16Map<TXML*> StyleNodes;  // w:style by id (last wins)
    TXML* DefaultTableStyle = nullptr;
    bool DefaultTableStyleSought = false;
    int32_t CompatibilityMode = 0; // 0: none named, as in files of the oldest writers
    std::unordered_set<std::u16string> BookmarkNames;      // folded
    TU16Map<int32_t> FontHandles;  // run fonts by name, looked up once
    TU16Map<int32_t> LanguageIds;
    TU16Map<const TXML*> NoteNodes[2]; // footnotes, endnotes by w:id
    bool NotesIndexed[2] = {false, false};
    int HyperlinkCharStyle = -1;
    int Depth = 0;                                         // element nesting being read
    int TocFields = 0;                                     // open TOC fields
    uint32_t HeadBytes = 0;                                // a preview's cut of the main text; 0 none
    bool Cut = false;                                      // body elements were left out

    // ---- package ----
    // mainText: the main text, which a preview may cut (HeadBytes).
    TDocxPart* LoadPart(const std::u16string& entryName, bool trim, bool mainText = false);
    TDocxPart* OpenPartByType(const std::string& contentType, bool trim, bool mainText = false);
    TDocxPart* OpenPartByRelId(std::u16string_view id, bool trim);
    // The package-relative entry name of a relationship target of the current
    // part; false when it leaves the package.
    bool ResolveTarget(std::u16string_view target, std::u16string& entry) const;
    bool ReadEntryBytes(const std::u16string& entry, std::string& bytes) const;
    TXML* Rel(std::u16string_view id) const;

    // ---- settings, styles, lists ----
    void ReadSettings();
    void ReadTheme();
    void ReadProperties();
    void ReadNumbering();
    void ReadStyles();
    void ReadNoteSettings(const TXML* node, TNoteSettings& out);
    void ReadParProps(TParFormat& f, const TXML* pPr, bool applyListLevel);
    void ReadRunProps(TCharFormat& f, const TXML* rPr);
    void ReadBorder(const TXML* node, TBorder& b);
    void ReadTabs(TParFormat& f, const TXML* tabs);
    int FindParStyle(const std::u16string& id) const;
    void MergeListLevel(TParFormat& f);

    // ---- body ----
    void ReadBlock(const TXML* node, bool progress);
    void ReadElement(const TXML* node, TDocxBlock& b);
    void ReadChildren(const TXML* node, TDocxBlock& b);
    void ReadFlattened(const TXML* node, TDocxBlock& b);
    void ReadParagraph(const TXML* node, TDocxBlock& b);
    void ReadRun(const TXML* node, TDocxBlock& b);
    void ReadText(const std::u16string& text, TDocxBlock& b);
    void ApplyRunFormat(TDocxBlock& b);
    void ReadBookmarkStart(const TXML* node);
    void ReadBookmarkEnd(const TXML* node);
    void ReadSimpleField(const TXML* node, TDocxBlock& b);
    void ReadHyperlink(const TXML* node, TDocxBlock& b);
    void ReadFieldChar(const TXML* node, TDocxBlock& b);
    void EndComplexField(TDocxBlock& b);
    TField* MakeField(std::u16string_view instruction);
    void CloseMarker(TField* f, bool intoPrevious);
    void ReadNote(const TXML* node, int kind);
    void ReadHeaderFooter(int slot, std::u16string_view relId);
    void ReadSectionProps(const TXML* node);
    // The box's paragraphs stand where it is anchored, as a block with its look.
    void ReadTextBox(const TXML* txbx, const TTextBoxLook& look);
    // The paragraphs of a box's content, out of the document's list; false
    // when it holds no text.
    bool ReadTextBoxParagraphs(const TXML* txbx, std::vector<TPar*>& pars);
    // A floating box of the body becomes a text box shape at its anchor;
    // false when the box is not one (inline, grouped, in a table, a header
    // or a note).
    bool ReadTextShape(const TXML* frame, const TXML* txbx, const TTextBoxLook& look, const TDocxBlock& b);
    // Text box paragraphs waiting for their anchor paragraph to end.
    std::vector<TPar*> PendingShapeText;
    bool InShapeText = false;  // boxes inside a text box's text stay blocks there
    // The outline, fill, inner margins, width and place of a box: of a DrawingML
    // shape (frame: its wp:anchor or wp:inline) or of a VML shape.
    void ReadDrawingTextBoxLook(const TXML* frame, const TXML* shape, bool grouped, TTextBoxLook& look) const;
    void ReadVmlTextBoxLook(const TXML* shape, TTextBoxLook& look) const;
    // Boxes wait for their section's page size and margins, known at its end.
    std::vector<TPendingTextBox> PendingTextBoxes;
    // The text of every box below the node read at the anchor; false when it holds none.
    bool ReadTextBoxesIn(const TXML* node, TDocxBlock& b);
    bool TablesAsPlainContent() const;
    void ReadSym(const TXML* node, TDocxBlock& b);
    void CloseCustomMark();
    bool BreaksAllowed(const TDocxBlock& b) const;
    int32_t CurParIndex() const;
    void EndParagraph(TDocxBlock& b, const TXML* pPr);

    // ---- tables and pictures ----
    void ReadTable(const TXML* node, TDocxBlock& b);
    void ReadRow(const TXML* node, TDocxBlock& b);
    void ReadCell(const TXML* node, TDocxBlock& b);
    void ReadTableProps(const TXML* node, TTableRow& row, TDocxBlock& b, int depth = 0);
    void ReadRowProps(const TXML* node, TTableRow& row, int32_t& gridBefore);
    void ReadCellProps(const TXML* node, TTableCell& cell, int32_t& span);
    void CollectTableStyles(const std::u16string& id, TTableRow& row, TDocxBlock& b, int depth);
    void ConditionalFormats(const TDocxBlock& b, std::vector<const TXML*>& out) const;
    void ApplyConditional(const TDocxBlock& b, const char* childName, TParFormat* par, TCharFormat* run,
                          TTableRow* row, TTableCell* cell, int32_t* gridBefore = nullptr, int32_t* span = nullptr);
    void AccumulateCnf(const TXML* parent);
    void MergeCnf(const std::string& v);
    void ReadTableLook(const TXML* table, TDocxBlock& b) const;
    std::string RowCnf(const TDocxBlock& b) const;
    std::string CellCnf(const TDocxBlock& b, const TXML* tcPr) const;
    void ReadDrawing(const TXML* node, TDocxBlock& b);
    // Wrapping, place, distances and stacking of a wp:anchor (cx, cy: its
    // extent in EMU); the anchor marker goes into the paragraph in progress.
    void AnchorFloatingShape(const TXML* anchor, TShape* shape, int64_t cx, int64_t cy);
    bool ReadAlternatePicture(const TXML* alternate, TDocxBlock& b);
    class TAutoList* CountingList(int32_t numId);
    TShape* ReadPicture(const TXML* node);
    TShape* ReadVmlShape(const TXML* node);
    void AppendInlineShape(TShape* shape);
};

// Fills the unset properties of target from source and merges the tab tables.
void MergeDocxParFormat(TParFormat& target, const TParFormat& source);
// Removes the "clear" tab stops of a format's tab table.
void DropClearedTabs(TParFormat& f);
constexpr int DocxTabClear = 5;
