#pragma once
// EPUB 2 e-books: a document cut into XHTML 1.1 topic files at its headings
// and forced breaks, with an OPF package, an NCX table of contents, one
// style sheet of format classes, its pictures and its notes, zipped into one
// file. The book is written beside the target and renamed over it only when
// complete.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/Formats.h"
#include "foundation/Options.h"

class TDoc;
class TField;
class TShape;

// The eleven metadata texts, in their stored order; any may be empty.
struct TEbookMetadata {
    enum : int {
        emTitle, emAuthor, emSubject, emDescription, emPublisher, emIdentifier, emCoverage, emRights, emPrice, emDate,
        emCustom, emCount
    };
    std::u16string Field[emCount];
};

// The export's options.
struct TEbookSettings {
    bool NumberNotesContinuously = true;
    bool LimitTopicFileSize = true;
    bool SavePageMargins = false;
    bool EncloseNoteRefsInBraces = false;
    bool SaveManualLists = false;
    int32_t FontSave = 1;          // 0 no font names, 1 names, 2 names and embedded files
    std::u16string FontExceptions; // font names never embedded, each followed by "||"
    int32_t MarginUnit = 2;        // index into "%", "in", "cm", "em", "pt", "px"
    std::string Margins[4] = {"0.5", "0.5", "0.5", "0.5"}; // left, right, top, bottom
};

struct TEbookResult {
    bool Ok = false;
    std::string Error;              // why the book was not written
    int Passes = 0;                 // packages written under the size rule
    std::vector<int32_t> Targets;   // topic size target of each pass
    int32_t UnforcedBreaks = 0;     // of the last pass
    int64_t TotalBytes = 0;         // of the last pass's topic files
    int64_t LargestBytes = 0;
};

// The settings as the options hold them now.
TEbookSettings EbookSettingsFromOptions();

// Writes the book of a document to path (".epub"); without settings, with
// those of the options.
TEbookResult ExportEbook(TDoc& doc, const std::u16string& path, const TEbookMetadata& meta,
                         const TEbookSettings& settings);
TEbookResult ExportEbook(TDoc& doc, const std::u16string& path, const TEbookMetadata& meta);

// The metadata a document offers before any was typed for it: its
// properties, else the target's name and the user's name, and today.
TEbookMetadata DefaultEbookMetadata(TDoc& doc, const std::u16string& target);

// The stored record of the metadata: per non-empty field its three-letter
// tag, the byte length (32 bits, little-endian) and the UTF-16LE text.
std::string PackEbookRecord(const TEbookMetadata& meta);
// Fills the fields the record holds (others are left); unknown tags are
// skipped. False when the record is cut short.
bool UnpackEbookRecord(std::string_view record, TEbookMetadata& meta);

// "YYYY", "YYYY-MM" or "YYYY-MM-DD".
bool IsValidPublicationDate(std::u16string_view text);

// A picture that could be the book's cover, as the dialog lists them.
struct TAvailableCover {
    bool Chosen = false;
    TShape* Picture = nullptr;
    int32_t Par = -1;
    int32_t Char = -1;
    std::u16string FileName; // a picture loaded from a file
};
constexpr char16_t EbookCoverBookmark[] = u"_ebook_cover";
// Fit to page, or shown at least 200 pixels each way.
bool IsCoverCandidate(const TShape& shape);
// Up to ten pictures of the main text outside tables, and the one the
// bookmark "_ebook_cover" marks; the chosen one is flagged (with no such
// bookmark, the first).
std::vector<TAvailableCover> ListCoverCandidates(TDoc& doc);

// ---- preparing the document ----
// Before writing, the export changes the document in one step that it
// undoes afterwards: paragraphs are cut at page breaks, horizontal rules and
// full-page pictures, the cover is fitted to the page and the table of
// contents gets a bookmark to link to.

// Where paragraph marks go, in document order: before a page break that is
// not a paragraph's first character, around a horizontal rule and, in the
// main text outside tables, around a fit-to-page picture; before a page
// break that opens a story.
std::vector<TDocPos> EbookParagraphCuts(TDoc& doc);
// The picture that is the cover page: the one "_ebook_cover" marks, else the
// cover candidate standing alone in the first paragraph (the second after a
// struck-through heading); nullptr for none.
TShape* EbookCoverPicture(TDoc& doc);
// The first table of contents; nullptr when there is none.
TField* FirstContentsField(TDoc& doc, TDocRange& range);
// The innermost bookmark holding a position; nullptr when none does.
TField* InnermostBookmarkAt(TDoc& doc, const TDocPos& pos);

// What the export asks of the editing layer.
struct TEbookHooks {
    // Makes the changes above as one undoable step (header and footer
    // editing left first); true when a step was recorded, which the export
    // undoes when done (default: nothing changed, false).
    bool (*PrepareDocument)(TDoc& doc) = [](TDoc&) { return false; };
    // Holds the document in the view the export reads it in: with labels
    // (notes not numbered continuously) the document is first paginated in
    // Print Layout and the label shown for every numbered note reference
    // kept by its marker's handle; then a window's Print Layout gives way to
    // Draft until EndExportView. True when a view was taken (default: nothing recorded,
    // the stored marks stand, the view stays; false).
    bool (*BeginExportView)(TDoc& doc, std::unordered_map<int32_t, std::u16string>* labels) =
        [](TDoc&, std::unordered_map<int32_t, std::u16string>*) { return false; };
    // Returns from that view with the scroll position kept (default: nothing).
    void (*EndExportView)(TDoc& doc) = [](TDoc&) {};
};
extern TEbookHooks EbookHooks;

// One topic file of the plan; merged topics carry "#" in their name.
struct TEbookTopic {
    std::string Name;
    int32_t FirstPar = 0;
    std::u16string Title;
    int32_t Size = 0;
    bool Forced = false; // starts with a forced break
    bool Notes = false;
    bool PicturePage = false; // a page of one full-page picture
};
// The topics of a document for a size target in characters (the sentinel
// excluded); unforced receives the number of unforced boundaries.
std::vector<TEbookTopic> PlanEbookTopics(TDoc& doc, int32_t targetChars, int32_t& unforced,
                                         const std::u16string& bookTitle = {});

// "Smith, John" for "John Smith"; empty for no words.
std::u16string FileAsName(std::u16string_view author);
// The two-letter code of a Windows language id ("en" for one not listed).
std::string EbookLanguageCode(int32_t languageId);
// The custom metadata is well-formed XML content (elements and text).
bool IsWellFormedXmlContent(std::u16string_view text);

// MOBI through KindleGen, which no Debian package carries and the program
// never downloads: an executable "kindlegen" the user put into the program
// folder, the user folder or a folder of PATH. Empty when there is none.
std::u16string FindKindleGen();
// Starts the converter on the written book with the arguments of the
// setting kindlegen_cmdline (argument list, no shell); the program does not
// wait for it. False when no converter was found or it could not start.
bool CreateMobiWithKindleGen(const std::u16string& epubPath);
