#pragma once
// The undo records of formatting and structure: paragraph and character
// formats, tabs, page setups, sections and notes, shapes and their stacking
// order, fields, table rows and document-wide settings. Each is an exchange:
// it holds one state and swaps it with the document's, so the same call
// undoes and redoes.
#include <cstdint>
#include <string>

#include "document/Formats.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "foundation/Memory.h"

class TCompoundFragment;
class TDoc;
class TField;
class TList;
class TPar;
class TSection;
class TShape;
class TShapeProps;
class TDocGraphic;
struct TFormatRowsRequest;

// Drops a paragraph's laid-out lines through the installed layout service.
void DropParLines(TDoc& doc, int32_t par);

// ---- paragraph formats -----------------------------------------------------------------

// Entries: paragraph index (32-bit), count n (byte), n items of attribute
// index (byte) and value (32-bit, 0x80000000 undefined).
class TFormatParsOperation : public TSubOperation {
public:
    explicit TFormatParsOperation(TDoc* doc) : Doc(doc) {}
    TDoc* Doc;
    TMemory Buffer;

    // Building: one entry per paragraph, then its items.
    void BeginParagraph(int32_t par);
    void AddChange(int attribute, int32_t value);
    // Drops an entry without items; true when the record holds any.
    bool EndParagraph();
    bool IsEmpty() const { return Buffer.Length() == 0; }

    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();

private:
    int32_t FEntryStart = -1;
};

// ---- character formats ------------------------------------------------------------------

class TFormatFontOperation : public TSubOperation {
public:
    TFormatFontOperation(TDoc* doc, const TDocPos& start, const TDocPos& end, const TCharFormat& values);
    TDoc* Doc;
    // Per paragraph that lost codes: index, block length, then per character
    // position: position (32-bit), count (byte), count x (attribute byte, value).
    TMemory Codes;
    int32_t StartPar, StartOffset, EndPar, EndOffset;
    TCharFormat NewValues;  // 0x80000000: attribute untouched
    TCharFormat EndValues;

    void Undo() override;
    void Redo() override;

private:
    bool Changed(int attribute) const { return NewValues[attribute] != PropUndefined; }
    // The part of paragraph p the record covers; false when it skips p.
    bool Span(int32_t p, int32_t& from, int32_t& to) const;
    void ResetParagraphs();
};

// ---- tabs --------------------------------------------------------------------------------


class TFormatTabsOperation : public TSubOperation {
public:
    // The fragment is copied.
    TFormatTabsOperation(TDoc* doc, int32_t defaultTab, int16_t tabTable, const TCompoundFragment& target);
    ~TFormatTabsOperation() override;
    TDoc* Doc;
    TOperation* Nested = nullptr;
    bool DoneOnce = false;
    int32_t DefaultTab;
    int32_t TabTable;        // 16-bit index; 0x8000 leaves the paragraphs' tabs
    TCompoundFragment* Target;

    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};
constexpr int32_t TabTableUnset = 0x8000;

// ---- page setups and document settings -------------------------------------------------------


class TChangePageParamsOperation : public TSubOperation {
public:
    // Takes the sections list; setups holds one page setup per section.
    TChangePageParamsOperation(TDoc* doc, TList* sections, const TPageSetup* setups);
    ~TChangePageParamsOperation() override;
    TDoc* Doc;
    TPageSetup* Setups;
    TList* Sections;

    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// The eight text properties of a document; the statistics and other
// automatic properties never change by undo.
struct TDocPropsRecord {
    std::u16string Title, Subject, Author, Manager, Company, Category, Keywords, Comments;
};
void GetDocPropsRecord(TDoc& doc, TDocPropsRecord& out);

class TChangeDocPropsOperation : public TSubOperation {
public:
    TChangeDocPropsOperation(TDoc* doc, const TDocPropsRecord& props) : Doc(doc), Props(props) {}
    TDoc* Doc;
    TDocPropsRecord Props;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TChangeDefLangOperation : public TSubOperation {
public:
    TChangeDefLangOperation(TDoc* doc, int32_t language) : Doc(doc), Language(language) {}
    TDoc* Doc;
    int32_t Language;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// Three 32-bit words: the two switches share the first.
struct THyphenationOptions {
    uint8_t Automatic = 1;
    uint8_t Capitals = 1;
    uint8_t Pad[2] = {0, 0};
    int32_t Zone = 360;
    int32_t ConsecutiveLimit = 0;
};
static_assert(sizeof(THyphenationOptions) == 12);
void GetHyphenationOptions(TDoc& doc, THyphenationOptions& out);

class TChangeHyphOptionsOperation : public TSubOperation {
public:
    TChangeHyphOptionsOperation(TDoc* doc, const THyphenationOptions& options) : Doc(doc), Options(options) {}
    TDoc* Doc;
    THyphenationOptions Options;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// ---- fields ---------------------------------------------------------------------------------

class TEditFieldOperation : public TSubOperation {
public:
    TEditFieldOperation(TDoc* doc, TField* field, std::u16string text) : Doc(doc), Field(field), Text(std::move(text)) {}
    TDoc* Doc;
    TField* Field;
    std::u16string Text;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TChangeFieldPropsOperation : public TSubOperation {
public:
    TChangeFieldPropsOperation(TDoc* doc, TField* field, uint8_t type, std::u16string text)
        : Doc(doc), Field(field), FieldType(type), Text(std::move(text)) {}
    TDoc* Doc;
    TField* Field;
    uint8_t FieldType;
    std::u16string Text;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// ---- sections and notes -------------------------------------------------------------------------

class TFormatSectOperation : public TSubOperation {
public:
    // Takes the sections list; the buffer holds one section format per
    // section (pageNumbersOnly: one page-number format and start, 8 bytes).
    TFormatSectOperation(TDoc* doc, TList* sections, bool pageNumbersOnly);
    ~TFormatSectOperation() override;
    TDoc* Doc;
    TMemory Buffer;
    uint8_t PageNumbersOnly;
    TList* Sections;
    // Building: the new settings of the section at index i of the list.
    void SetFormat(int i, const TSectionFormat& format);
    void SetPageNumbers(int i, uint8_t numberFormat, int32_t start);
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// The settings a section carries beside its header and footer stories.
struct TSectionData {
    TSectionFormat Format;
    TPageSetup PageSetup;
    int32_t HeadersFooters[HeaderFooterCount];
    uint8_t PageNumberFormat;
    int32_t PageNumberStart;
    TNoteSettings Footnotes;
    TNoteSettings Endnotes;
};
void GetSectionData(const TSection& s, TSectionData& out);
void SetSectionData(TSection& s, const TSectionData& data);

class TExchangeSectFormattingOperation : public TSubOperation {
public:
    TExchangeSectFormattingOperation(TDoc* doc, TSection* a, TSection* b) : Doc(doc), A(a), B(b) {}
    TDoc* Doc;
    TSection* A;
    TSection* B;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TFormatNotesOperation : public TSubOperation {
public:
    // Fills the buffers from the sections of first..last as they are now;
    // the caller then writes the new settings into them.
    TFormatNotesOperation(TDoc* doc, int32_t firstPar, int32_t lastPar);
    TDoc* Doc;
    bool ChangedAny = false;
    TMemory FootnoteOptions;  // TNoteSettings per section of the range
    TMemory EndnoteOptions;
    TCharFormat RefFormats[2];
    int32_t FirstPar, LastPar;
    int SectionCount() const { return FootnoteOptions.Length() / int32_t(sizeof(TNoteSettings)); }
    TNoteSettings& Footnote(int i) { return reinterpret_cast<TNoteSettings*>(FootnoteOptions.Data())[i]; }
    TNoteSettings& Endnote(int i) { return reinterpret_cast<TNoteSettings*>(EndnoteOptions.Data())[i]; }
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TConvertNotesOperation : public TSubOperation {
public:
    // Takes the list of note markers (kind 2 bodies or kind 3 references).
    TConvertNotesOperation(TDoc* doc, TList* notes) : Doc(doc), Notes(notes) {}
    ~TConvertNotesOperation() override;
    TDoc* Doc;
    TList* Notes;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// Bit 0 footnote separator, bit 1 endnote separator.
uint8_t GetNoteSeparators(TDoc& doc);

class TNoteSeparatorOperation : public TSubOperation {
public:
    TNoteSeparatorOperation(TDoc* doc, uint8_t kind) : Doc(doc), Kind(kind) {}
    TDoc* Doc;
    uint8_t Kind;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TAssignSectOperation : public TSubOperation {
public:
    TAssignSectOperation(TDoc* doc, TSection* target, TSection* source)
        : Doc(doc), Target(target), Source(source) {}
    TDoc* Doc;
    TSectionData Saved{};
    TSection* Target;
    TSection* Source;
    void Undo() override;
    void Redo() override;

private:
    void Mark();
};

class TChangeSectHeadersOperation : public TSubOperation {
public:
    TChangeSectHeadersOperation(TDoc* doc, TSection* section, const int32_t* headersFooters);
    TDoc* Doc;
    TSection* Section;
    int32_t HeadersFooters[HeaderFooterCount];
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TChangeSectBreakOperation : public TSubOperation {
public:
    TChangeSectBreakOperation(TDoc* doc, int32_t par, uint8_t kind) : Doc(doc), Par(par), Kind(kind) {}
    TDoc* Doc;
    int32_t Par;
    uint8_t Kind;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// ---- shapes ------------------------------------------------------------------------------------------

class TChangeShapeGraphicOperation : public TSubOperation {
public:
    // The record owns the picture while it holds it.
    TChangeShapeGraphicOperation(TDoc* doc, TShape* shape, TDocGraphic* picture, int32_t anchorPar)
        : Doc(doc), Shape(shape), Picture(picture), AnchorPar(anchorPar) {}
    ~TChangeShapeGraphicOperation() override;
    TDoc* Doc;
    TShape* Shape;
    TDocGraphic* Picture;
    int32_t AnchorPar;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TSelShapesOperation : public TSubOperation {
public:
    // Takes the list of shape handles.
    TSelShapesOperation(TDoc* doc, TList* shapes) : Doc(doc), Shapes(shapes) {}
    ~TSelShapesOperation() override;
    TDoc* Doc;
    TList* Shapes;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// The shape records name the shape itself, so that inline shapes (which
// have no anchor marker) are served alike.
class TFormatShapeOperation : public TSubOperation {
public:
    // Takes the properties.
    TFormatShapeOperation(TDoc* doc, TShape* shape, int32_t anchorPar, TShapeProps* props)
        : Doc(doc), Shape(shape), AnchorPar(anchorPar), Props(props) {}
    ~TFormatShapeOperation() override;
    TDoc* Doc;
    TShape* Shape;
    int32_t AnchorPar;
    TShapeProps* Props;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TRemoveShapeFromZOrderOperation : public TSubOperation {
public:
    TRemoveShapeFromZOrderOperation(TDoc* doc, TShape* shape) : Doc(doc), Shape(shape) {}
    TDoc* Doc;
    TShape* Shape;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

class TChangeShapeZOrderOperation : public TSubOperation {
public:
    TChangeShapeZOrderOperation(TDoc* doc, TShape* shape, int32_t zOrder) : Doc(doc), Shape(shape), ZOrder(zOrder) {}
    TDoc* Doc;
    TShape* Shape;
    int32_t ZOrder;
    void Undo() override { Exchange(); }
    void Redo() override { Exchange(); }
    void Exchange();
};

// ---- table rows ---------------------------------------------------------------------------------------

class TFormatRowsOperation : public TSubOperation {
public:
    // Takes the request's rows list; stores only the words of the new row
    // data that differ from the rows' current data.
    TFormatRowsOperation(TDoc* doc, TFormatRowsRequest& request);
    ~TFormatRowsOperation() override;
    TDoc* Doc;
    TList* Rows;
    int32_t Par;
    int32_t ScrollBefore[2];
    int32_t ScrollAfter[2];
    TDocPos AnchorPos;
    TMemory Differences; // (value, byte offset) pairs, then pair count and row index, per row
    void Undo() override { Exchange(true); }
    void Redo() override { Exchange(false); }
    void Exchange(bool undoing);
};

