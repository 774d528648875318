#pragma once
// The DOCX writer's state for one save, shared by its source files. Every
// part is written as a stream; a paragraph is gathered on its own first,
// because its properties learn of section breaks and of the paragraph
// mark's format only at its end.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/Formats.h"
#include "formats/markup/DOCX.h"
#include "formats/markup/XMLStream.h"

#include <map>

#include "formats/native/RTFWriter.h"

class TDoc;
class TDocGraphic;
class TDocSaver;
class TField;
class TSection;
class TShape;
class TTableRow;
struct TBorder;

// The declarations each kind of part carries on its root.
enum TDocxNamespaces { nsDocument, nsSettings, nsNumbering, nsStyles };

class TDocxWriter {
public:
    explicit TDocxWriter(TDocSaver& saver);
    ~TDocxWriter();
    TDocxWriter(const TDocxWriter&) = delete;
    TDocxWriter& operator=(const TDocxWriter&) = delete;

    // Writes every part and zips them into archive; 0 or 2.
    uint8_t Write(std::string& archive);

private:
    struct TPart {
        std::string Name;
        TXmlStream X;
        TPart* Rels = nullptr; // its relationships part, made on first use
        std::vector<std::pair<std::string, std::string>> Targets; // type|target -> id
        TPart(std::string name, bool preserveSpace) : Name(std::move(name)), X(preserveSpace) {}
    };

    // package
    TPart* AddPart(const std::string& name, std::string_view rootName, bool preserveSpace = false);
    void DeclareNamespaces(TXmlStream& x, TDocxNamespaces set = nsDocument);
    // Relationship ids count through every part of one save.
    int RelCounter = 0;
    void AddDefault(const char* extension, const char* contentType);
    void AddOverride(const std::string& partName, const std::string& contentType);
    std::string AddRelationship(TPart* part, const std::string& type, const std::string& target,
                                bool external = false);
    bool Zip(std::string& archive);

    // outside the text flow
    void WriteProperties();
    void WriteSettings();
    void PrepareStyles();
    void WriteStyles();
    void WriteNumbering();
    void WriteRunProps(const TCharFormat& f, TXmlStream& x);
    void WriteBorder(const TBorder& b, std::string_view name, TXmlStream& x);
    void WriteTabs(const TParFormat& f, TXmlStream& x);
    // The children of a w:pPr; WriteParProps wraps them.
    void WriteParPropsInner(const TParFormat& f, TXmlStream& x);
    void WriteParProps(const TParFormat& f, TXmlStream& x);
    int32_t ListNumber(int32_t handle) const;

    // the text flow
    void WriteStory(const TDocRange& range, TPart* part, TXmlStream& block, bool mainText);
    void WriteRange(TDocRange range, TXmlStream& block);
    void WriteParagraph(int32_t index, int32_t start, int32_t end, TXmlStream& block);
    TXmlStream& GetRun();
    std::u16string& GetText();
    void FlushText();
    void CloseRun();
    void WriteMarkerStart(TField* f);
    void WriteMarkerEnd(TField* f);
    void WriteSectPr(const TSection& section, TXmlStream& x);
    void WriteNote(TField* ref);
    TPart* NotesPart(int kind); // 0 footnotes, 1 endnotes; made on first use
    void WriteHeaderFooter(int slot, const TSection& section, TXmlStream& sectPr);
    void FinishParagraph(TXmlStream& block);

    // tables, pictures and media
    void WriteTable(TDocRange& range, TXmlStream& block);
    void WriteTableProps(const TTableRow* first, const TTableRow& row, int32_t indent, TXmlStream& x);
    void WriteShape(TShape& shape, TXmlStream& run);
    // A text box's graphic: its outline, fill and inner margins, and its text.
    void WriteTextShapeGraphic(TShape& shape, const TDocRange& text, int64_t cx, int64_t cy, TXmlStream& run);
    void WriteHorizontalRule(TShape& shape, TXmlStream& run);
    // The relationship id of the picture's media part from the current part;
    // empty when the picture has no data.
    std::string WritePictureData(TDocGraphic& g);
    void WriteSvgBlip(TDocGraphic& g, TXmlStream& blip);
    bool WriteBulletPicture(TShape& shape, TXmlStream& x);
    // The media name of the bytes: that of an earlier identical file, or name.
    std::string AddMediaFile(std::string bytes, const std::string& name);

    // A paragraph being gathered.
    struct TParOut {
        TXmlStream Content{true}; // children of w:p
        TXmlStream Props;         // children of w:pPr from the format
        std::string SectPr;       // a section break's w:sectPr
        bool RunOpen = false;
        std::u16string Text;      // the open run's w:t still to be written
    };

    // The state of the paragraph being written, kept while a note is written.
    struct TParState {
        std::unique_ptr<TParOut> Out;
        TCharFormat CurFormat;
        int32_t ParStyle;
        bool ParEndPassed;
        std::vector<TField*> OpenMarkers;
        std::vector<TField*> PostponedEnds;
        int32_t LastParOfRange;
        bool HasDropCap;
    };
    TParState SaveParState()
    {
        TParState s{std::move(Cur),  CurFormat,      ParStyle,  ParEndPassed, OpenMarkers,
                    PostponedEnds,   LastParOfRange, HasDropCap};
        Cur = std::make_unique<TParOut>();
        return s;
    }
    void RestoreParState(TParState& s)
    {
        Cur = std::move(s.Out);
        CurFormat = s.CurFormat;
        ParStyle = s.ParStyle;
        ParEndPassed = s.ParEndPassed;
        OpenMarkers = s.OpenMarkers;
        PostponedEnds = s.PostponedEnds;
        LastParOfRange = s.LastParOfRange;
        HasDropCap = s.HasDropCap;
    }

    TDocSaver& S;
    TDoc& Doc;
    std::vector<std::unique_ptr<TPart>> Parts; // in package order
    std::vector<std::pair<std::string, std::string>> Media; // name in word/media, bytes
    int MediaCount = 0;
    std::vector<std::string> Defaults;
    TPart* Types = nullptr;
    TPart* Document = nullptr;
    TPart* Current = nullptr; // the part that receives relationships
    bool WritingStyles = false;
    int TabBaseStyle = -1;
    std::vector<std::u16string> StyleIds;
    std::vector<TCharFormat> StyleChar;
    std::vector<TParFormat> StylePar;
    TCharFormat DocDefaultChar{};

    // paragraph being written
    std::unique_ptr<TParOut> Cur = std::make_unique<TParOut>();
    TCharFormat CurFormat{};
    int32_t ParStyle = 0;
    bool ParEndPassed = false;
    bool InFieldCode = false;
    std::vector<TField*> OpenMarkers;
    std::vector<TField*> PostponedEnds;
    int32_t LastParOfRange = -1;
    int StoryKind = 0;           // of the story being written
    TPart* Notes[2] = {nullptr, nullptr};
    int32_t NextNoteId[2] = {2, 2};
    bool InHeaderFooter = false;
    int HeaderCount = 0;
    int FooterCount = 0;
    bool MainStory = false;
    int TableMode = 0;           // above 0: paragraphs in tables are written plainly
    bool HasDropCap = false;     // a drop cap is pending
    TRtfDropCap DropCap;
    bool ParBorder = false;      // border spacing is written
    bool NoteRefRun[2] = {false, false};
    int NoteRefStyle[2] = {-1, -1}; // temporary character styles after the document's own
    std::vector<TCharFormat> NoteRefFormat;
    std::vector<std::u16string> StyleNames; // the document's styles and the temporary ones
    std::map<std::pair<int32_t, int>, int> LevelStyleLink; // (list handle, level) -> style
    std::map<int32_t, int> PicBulletIds;                   // shape handle -> numPicBulletId
};
