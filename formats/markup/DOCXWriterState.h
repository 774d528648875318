#pragma once
// The DOCX writer's state for one save, shared by its source files.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/Formats.h"
#include "formats/markup/DOCX.h"
#include "formats/markup/XML.h"

class TDoc;
class TDocSaver;
class TField;
class TSection;

class TDocxWriter {
public:
    explicit TDocxWriter(TDocSaver& saver);
    ~TDocxWriter();
    TDocxWriter(const TDocxWriter&) = delete;
    TDocxWriter& operator=(const TDocxWriter&) = delete;

    // Builds every part and zips them into archive; 0 or 2.
    uint8_t Write(std::string& archive);

private:
    struct TRels {
        TXML* Part;
        TXML* Root;
        int Count;
        std::vector<std::pair<std::string, std::string>> Targets; // type|target -> id
    };

    // package
    TXML* AddPart(const std::string& name, const char* rootName);
    void DeclareNamespaces(TXML* root);
    void AddDefault(const char* extension, const char* contentType);
    void AddOverride(const std::string& partName, const std::string& contentType);
    std::string AddRelationship(TXML* partRoot, const std::string& type, const std::string& target,
                                bool external = false);
    bool Zip(std::string& archive);

    // outside the text flow
    void WriteProperties();
    void WriteSettings();
    void PrepareStyles();
    void WriteStyles();
    void WriteNumbering();
    void WriteRunProps(const TCharFormat& f, TXML* parent);
    void WriteParProps(const TParFormat& f, TXML* parent);
    int32_t ListNumber(int32_t handle) const;

    // the text flow
    void WriteStory(const TDocRange& range, TXML* partRoot, TXML* block, bool mainText);
    void WriteParagraph(int32_t index, int32_t start, int32_t end, TXML* block);
    TXML* GetRun();
    TXML* GetText();
    void CloseRun() { Run = nullptr; }
    void WriteMarkerStart(TField* f);
    void WriteMarkerEnd(TField* f);
    void WriteSectPr(const TSection& section, TXML* parent);
    void WriteNote(TField* ref);
    TXML* NotesPart(int kind); // 0 footnotes, 1 endnotes; made on first use
    void WriteHeaderFooter(int slot, const TSection& section, TXML* sectPr);

    // The state of the paragraph being written, kept while a note is written.
    struct TParState {
        TXML* Par;
        TXML* Run;
        TCharFormat CurFormat;
        int32_t ParStyle;
        bool ParEndPassed;
        std::vector<TField*> OpenMarkers;
        std::vector<TField*> PostponedEnds;
        int32_t LastParOfRange;
    };
    TParState SaveParState() const
    {
        return {Par, Run, CurFormat, ParStyle, ParEndPassed, OpenMarkers, PostponedEnds, LastParOfRange};
    }
    void RestoreParState(const TParState& s)
    {
        Par = s.Par;
        Run = s.Run;
        CurFormat = s.CurFormat;
        ParStyle = s.ParStyle;
        ParEndPassed = s.ParEndPassed;
        OpenMarkers = s.OpenMarkers;
        PostponedEnds = s.PostponedEnds;
        LastParOfRange = s.LastParOfRange;
    }

    TDocSaver& S;
    TDoc& Doc;
    std::vector<std::pair<std::string, TXML*>> Parts;
    std::vector<std::pair<std::string, std::string>> Media;
    std::vector<TRels> Rels;
    std::vector<std::string> Defaults;
    TXML* Types = nullptr;
    TXML* Document = nullptr;
    TXML* Current = nullptr; // the part that receives relationships
    bool WritingStyles = false;
    int TabBaseStyle = -1;
    std::vector<std::u16string> StyleIds;
    std::vector<TCharFormat> StyleChar;
    std::vector<TParFormat> StylePar;
    TCharFormat DocDefaultChar{};

    // paragraph being written
    TXML* Par = nullptr;
    TXML* Run = nullptr;
    TCharFormat CurFormat{};
    int32_t ParStyle = 0;
    bool ParEndPassed = false;
    bool InFieldCode = false;
    std::vector<TField*> OpenMarkers;
    std::vector<TField*> PostponedEnds;
    int32_t LastParOfRange = -1;
    int StoryKind = 0;           // of the story being written
    TXML* Notes[2] = {nullptr, nullptr};
    int32_t NextNoteId[2] = {2, 2};
    bool InHeaderFooter = false;
    int HeaderCount = 0;
    int FooterCount = 0;
};
