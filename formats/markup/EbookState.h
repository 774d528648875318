#pragma once
// The EPUB writer's state, shared by its source files: the topic planner and
// the package of one pass with its format classes, pictures and topic files.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/Formats.h"
#include "formats/markup/Ebook.h"

class TDoc;
class TField;
class TPar;
class TShape;
class TFrequencyMemList;

class TEbookPlanner {
public:
    explicit TEbookPlanner(TDoc& doc);
    std::vector<TEbookTopic> Plan(int32_t target, int32_t& unforced, const std::u16string& bookTitle,
                                  const std::string& language);
    // The built-in heading number 1-9 of the paragraph's style; 0 for others.
    int32_t HeadingNumber(int32_t par) const;
    // 0-8 for headings relative to the document's top heading; 9 for body text.
    int32_t TopicLevel(int32_t par) const;
    bool IsDropped(int32_t par) const;
    bool IsForcedBreak(int32_t par) const;
    // A main-text paragraph outside tables that starts with a full-page
    // picture (fit to page, or the cover standing alone at the start).
    bool IsPicturePage(int32_t par) const;
    // The cover is the chosen candidate; it is a full page when it fits the
    // page or is the picture the preparation fits (CoverPage).
    void FindCover();
    TShape* CoverPage() const;

    TDoc& Doc;
    TShape* Cover = nullptr;
    int32_t CoverPar = -1;
    bool CoverFits = false;
    int32_t MainFirst = 0, MainLast = -1, NotesFirst = -1, NotesLast = -1;
    int32_t HeadingBase = 0;

private:
    bool OnlyPageBreak(int32_t par) const;
    int32_t TableEnd(int32_t par) const;
    void MergeBySize(std::vector<TEbookTopic>& topics, int32_t limit);
};

struct TEbookPassResult {
    bool Ok = false;
    int32_t Unforced = 0;
    int64_t TotalBytes = 0;
    int64_t LargestBytes = 0;
};

// Character record: the 23 character properties and the line spacing.
struct TEbookCharRecord {
    int32_t P[CharPropCount + 1];
};

// The classes of one element level: 0 body paragraphs, 1-9 headings.
struct TEbookLevel {
    std::vector<TParFormat> ParFormats;       // class ".p<i>" / ".h<n><i>"
    std::vector<TEbookCharRecord> CharRecords; // class ".t<i>" / ".th<n><i>"
    std::vector<int64_t> CharWeights;
    int Base = -1;                             // index of the base record
};

class TEbookPackage {
public:
    TEbookPackage(TDoc& doc, const TEbookMetadata& meta, const TEbookSettings& settings, std::string language);
    ~TEbookPackage();
    TEbookPackage(const TEbookPackage&) = delete;
    TEbookPackage& operator=(const TEbookPackage&) = delete;

    // One complete package in the temporary folder.
    TEbookPassResult Write(int32_t target);
    // The last package zipped into a file.
    bool Zip(const std::u16string& file);
    std::string Error;
    // Labels of note references as their pages show them (by marker handle),
    // used when notes are not numbered continuously.
    std::unordered_map<int32_t, std::u16string> NoteLabels;

private:
    friend class TEbookTopicWriter;
    struct TEncodedPicture {
        std::vector<uint8_t> Bytes;
        bool Jpeg = false;
        size_t Hash = 0;
    };
    struct TManifestItem {
        std::string Id, Href, Type;
    };
    void CollectClasses();
    TParFormat ClassParFormat(int32_t par) const;
    TEbookCharRecord PrepareCharRecord(const TCharFormat& f, int32_t par) const;
    int ParClass(int level, const TParFormat& f) const;
    int CharClass(int level, const TEbookCharRecord& r) const;
    std::string StyleSheet() const;
    std::string ParagraphCss(const TParFormat& f, int level) const;
    std::string CharacterCss(const TEbookCharRecord& r, int level, bool percent, const TEbookCharRecord* base) const;
    std::string FontFamily(int32_t handle) const;
    int32_t LevelBaseSize(int level) const;
    int64_t WriteTopic(size_t topic);
    std::string WriteNcx();
    std::string WriteOpf();
    // The topic file that holds a paragraph.
    std::string FileOfParagraph(int32_t par) const;
    int ClassOfText(std::vector<std::string>& list, std::string text);
    int LevelOf(int32_t par) const;
    // The file a picture is written to (written on first use; equal
    // pictures share one file); empty when it has no data.
    std::string PictureFile(TShape& shape);

    TDoc& Doc;
    TEbookMetadata Meta;
    TEbookSettings Settings;
    std::string Language;
    TEbookPlanner Planner;
    std::u16string Folder; // the temporary folder, ending with "/"
    std::vector<TEbookTopic> Topics;
    std::vector<TManifestItem> Pictures;
    std::vector<std::string> PictureFiles;    // written files, for duplicates
    std::unordered_map<int32_t, std::string> PictureOfShape; // shape handle -> written file
    std::map<std::u16string, std::string> Glyphs;           // font|size|bold|italic|colour|char -> file
    std::unordered_map<int32_t, bool> SymbolFonts;          // font handle -> a symbol font
    bool IsSymbolFont(int32_t handle);
    // The picture of one character of a symbol font in this format (written
    // on first use); empty when it could not be written.
    std::string SymbolGlyph(const TCharFormat& format, char16_t ch);
    int PictureCounter = 0;
    std::vector<std::string> CellStyles, RuleStyles;
    TEbookLevel Levels[10];
    bool AllSingleSpaced = true;
    std::unordered_map<int32_t, int32_t> NoteNumbers; // note reference handle -> running number
    std::string Identifier;
    std::string CoverPageFile;  // the file of the cover page once written
    bool CoverWritten = false;
    TEncodedPicture CoverJpeg;  // kept across passes
    // The guide's targets: "<file>#a<id>" or a file; empty when none.
    std::string ContentsTarget, StartTarget;
    void FindGuideTargets();
    // Lists written as ol/ul (list handles), and the list-item records.
    struct TListItemRecord {
        TParFormat Format;
        int32_t NumberStyle = 0;
        int32_t Nesting = 0;
    };
    std::vector<int32_t> HtmlLists;
    std::vector<TListItemRecord> ListItems;
    void CollectHtmlLists();
    // With "Save and embed": the font files copied into the book and the
    // (family, style) pairs they serve (style bit 0 bold, bit 1 italic).
    struct TEmbeddedFace {
        std::u16string Family;
        int32_t Style = 0;
        std::string File;
    };
    std::vector<TEmbeddedFace> EmbeddedFaces;
    std::vector<std::string> FontFiles;
    std::vector<std::pair<std::u16string, int32_t>> InstalledNames, InstalledFiles; // listed once per export
    bool FontsListed = false;
    void EmbedFonts();
    // The paragraph is written as a list item (outside picture pages).
    bool IsHtmlListItem(int32_t par) const;
    int FindListItem(const TListItemRecord& r) const;
    TListItemRecord ListItemOf(int32_t par) const;
    std::unordered_map<int32_t, int32_t> MarkerPar; // marker handle -> paragraph of its start

    std::unordered_map<int32_t, TEncodedPicture> Encoded; // kept across passes
};
