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
};
