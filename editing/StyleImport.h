#pragma once
// Built-in styles a document may lack, taken from a template, the default
// template of the document's format or the program's built-in set, each
// import one style-list change inside the open step; and the outline level
// of paragraphs.
#include <cstdint>
#include <vector>

class TDoc;
class TFormatStyleListInfo;
class TStyle;
class TStyleList;

// Built-in style ids (the common word-processor numbering; 91 is the program's own).
enum : int {
    bsNormal = 0, bsHeading1 = 1, bsIndex1 = 10, bsToc1 = 19, bsFootnoteText = 29, bsHeader = 31,
    bsFooter = 32, bsIndexHeading = 33, bsEnvelopeAddress = 36, bsEnvelopeReturn = 37, bsEndnoteText = 43,
    bsTocTitle = 91,
};
constexpr int32_t BodyTextLevel = 9;

// Built-in styles made anew in a working copy of the document's style list,
// applied as one style-list change (none when nothing was made).
class TNewBuiltInStyles {
public:
    explicit TNewBuiltInStyles(TDoc& doc);
    ~TNewBuiltInStyles();
    TNewBuiltInStyles(const TNewBuiltInStyles&) = delete;
    TNewBuiltInStyles& operator=(const TNewBuiltInStyles&) = delete;
    TStyleList& Work();
    // A style of the built-in name based on Normal, for the caller to fill.
    TStyle& Add(int id);
    void Apply();

private:
    TDoc& FDoc;
    TFormatStyleListInfo* FRequest;
    std::vector<int> FAdded;
};

// Index of a built-in style in a list (by id, else by its name); -1 when absent.
int FindBuiltInStyle(const TStyleList& list, int id);

// The listed built-in styles the source has and the document lacks (or,
// replacing, has too) as one style-list change; a list reference of another
// document is dropped. True when any came.
bool ImportBuiltInStyles(TDoc& doc, const TStyleList& source, const std::vector<int>& ids, bool replace);
// "TOC Title" and the TOC styles of levels 1..levels (at most 9) from the
// template, then the default template (either may be nullptr), then made
// from the built-in set. Styles of the user's template replace same-named
// ones unless update is set.
void ImportTocStyles(TDoc& doc, TDoc* templateDoc, TDoc* defaultTemplate, int levels, bool update);
// "Header" and "Footer" where missing: from the default template, else the
// built-in set with a centre and a right tab for the first page's text width.
void ImportHeaderFooterStyles(TDoc& doc);
// The style's index in the document, imported first when missing; -1 when no source has it.
int EnsureBuiltInStyle(TDoc& doc, int id);
// Inside the caller's step: outline level 0-8 (headings 1-9) or 9 (body text)
// for paragraphs first..last, by the first paragraph's style.
void SetOutlineLevel(TDoc& doc, int32_t first, int32_t last, int32_t level);
// SetOutlineLevel as one step named "format paragraph", for the document
// map's promote and demote.
void ChangeOutlineLevel(TDoc& doc, int32_t first, int32_t last, int32_t level);
// The outline level a paragraph shows: its own, else its style's; 9 when none.
int32_t ParagraphOutlineLevel(TDoc& doc, int32_t par);
