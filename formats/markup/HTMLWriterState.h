#pragma once
// The HTML writer's state for one page, shared by its source files. Markup
// of a run waits in Pending until its format is known to be complete; the
// page is collected in Out and handed to the saving context in blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Formats.h"

class TDoc;
class TDocSaver;
class TField;
class TPar;
class TShape;
class TTableRow;
struct TBorder;

// One glyph of a symbol font drawn as a picture.
struct TSymbolGlyph {
    TCharFormat Format;
    char16_t Char;
    std::string FileName; // relative to the page's folder
};

class THtmlWriter {
public:
    explicit THtmlWriter(TDocSaver& saver);
    uint8_t Write();

    // CSS texts, exposed for the tests of their rules.
    std::string ParFormatCss(const TParFormat& f) const;
    // Style-sheet mode when par is -1: the declarations only.
    void CharFormatCss(TCharFormat f, int32_t par, std::string& open, std::string& close) const;
    int32_t ResolveAutoColor(int32_t color, int32_t par) const;

private:
    struct TFontInfo {
        std::string Name; // UTF-8
        bool Symbol = false;
    };
    const TFontInfo& FontInfo(int32_t handle) const;
    std::string CssFontName(int32_t handle) const;
    mutable std::unordered_map<int32_t, TFontInfo> Fonts;

    // page and style sheet
    void BuildStyleSheet();
    void WriteBody();
    void WriteStory(int32_t first, int32_t last);
    void WriteParagraphsUpTo(int32_t last);
    void WriteParagraph();
    // A paragraph's format as it is compared: automatic space before and the
    // space after as laid out.
    TParFormat EffectiveParFormat(int32_t index) const;
    void WriteContent(TPar& par, int32_t index, const uint8_t* d, int32_t from, int32_t to, bool label);
    void AppendText(const char16_t* text, size_t n, bool startsRun);
    void FlushPendingText();
    void WriteTab(TPar& par, int32_t charIndex);
    void Emit(std::string_view s) { Out += s; }
    void FlushOut(bool all);

    // tables, pictures, links and notes
    void WriteTable();
    void WriteShape(TShape& shape, bool bullet);
    void WriteGlyph(char16_t ch);
    void WriteFieldMarker(TField* f, bool start);
    // A note's own mark in the note's text: a link back to its reference.
    void WriteNoteMark(TField* body, TField* mark);
    std::string LinkTarget(const std::u16string& address) const;
    std::string PictureAddress(const std::u16string& name) const;
    std::string PageFolder() const;
    // Copies a file into the page's folder under a picture name; false when it fails.
    bool CopyPictureFile(const std::u16string& source, const std::u16string& name);
    bool WritePictureFile(const std::u16string& name, const std::vector<uint8_t>& bytes);
    int32_t MarkerNumber(const TField* f) const;

    TDocSaver& S;
    TDoc& Doc;
    std::string Out;

public:
    // The base formats and the rule made of them.
    TParFormat BaseParFormat{};
    TCharFormat BaseCharFormat{};
    std::string RuleCss;

private:
    std::vector<TSymbolGlyph> Glyphs;
    std::unordered_set<int32_t> WrittenPictures; // shape handles whose file is written
    int GlyphCounter = 0;
    std::unordered_map<int32_t, int32_t> NoteNumbers;   // reference marker handle -> number
    std::unordered_map<int32_t, int32_t> FieldNumbers;  // marker handle -> place in the field list
    int32_t Index = 0;     // the paragraph being written
    int32_t LastPar = 0;   // of the story or range being written
    int32_t FirstPar = -1; // of the main text range
    int32_t RangeStart = 0;  // character offsets where the range cuts its first and last paragraphs
    int32_t RangeEnd = -1;
    bool PlainTables = false; // tables are written as paragraphs
    int Story = 0;
    TCharFormat Cur{};
    TCharFormat LinkFormat{};   // the hyperlink format (underline and colour)
    std::string Pending;
    size_t Flushed = 0;         // bytes of the page handed on before Out
    std::string ParOpenTag;     // the current paragraph's start tag
    size_t RuleReopenAt = SIZE_MAX; // page offset after the start tag a rule reopened
    TField* OpenLink = nullptr;
    int32_t LinkColor = 0;
    TField* OpenSymbol = nullptr;
    std::string SymbolFace;
    bool InDropCap = false;
    bool InTableOfContents = false;
    bool SuppressText = false;  // a note number is written in place of the text
    TField* NoteRefNumber = nullptr; // a NOTEREF whose text is replaced by a note number
    bool AfterBreak = true;     // the next text run starts the paragraph or follows a break
    int32_t CellPar = -1;       // paragraph whose cell shading resolves the automatic colour
    bool HeightCells = false;
    TField* NoteBody = nullptr; // the note whose text is being written
};
