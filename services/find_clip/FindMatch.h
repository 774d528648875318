#pragma once
// Matching the compiled find pattern against a document: the character
// comparison, the matcher (one token tree at one start position, with
// repetition and backtracking) and the search loop FindFrom, which tries
// start after start in one direction inside the document's search scope.
// Each document keeps its search state here (scope, found flag, last match,
// anchor, word marking, the find panel's results).
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"
#include "foundation/CharFormat.h"
#include "services/find_clip/FindPattern.h"

class TCompoundFragment;
class TDoc;
class TPar;

// A format pattern of the find window: the search side or the replacement.
struct TFindFormat {
    TCharFormat Char{};
    TParFormat Par{};
    std::u16string Style;
    TFindFormat() { Clear(); }
    void Clear();
    bool Empty() const;
    bool operator==(const TFindFormat& o) const;
};

// The options of the searches, as the find window, the find panel and a
// saved search set them: the option bits (setting FindTextFlags), which
// compiles and matches follow, and the two format patterns.
struct TSearchOptions {
    uint8_t Flags = 0;
    TFindFormat Find;
    TFindFormat Replace;
    // Whether the find and the replacement formats take part ("For&mat", "Forma&t").
    bool UseFind = false;
    bool UseReplace = false;
    // Whether the empty find text stands for a format pattern that names a
    // paragraph format or a style (the default pattern then takes whole paragraphs).
    bool FindHasParagraphPart() const;
    TFindFormat& Format(bool replacement) { return replacement ? Replace : Find; }
};
extern TSearchOptions SearchOptions;

// One result of the find panel: the found range and the whole match.
struct TPanelMatch {
    TDocRange Found{};
    TDocRange Whole{};
    std::u16string Display;
};

// The search state every open document keeps.
struct TSearchState {
    // 0 whole document, 1 the selection, 2 the rest of the document.
    uint8_t ScopeKind = 0;
    TCompoundFragment* Scope = nullptr;
    bool Found = false;
    TDocRange LastMatch{};
    // Where the current series of searches started; Start.Par NoBar when unset.
    TDocRange Anchor{{NoBar, 0, 0, 0}, {}};
    // Word marking: the word, the next paragraph to scan (-1 none, -2 done), the marks.
    std::u16string MarkedWord;
    int32_t MarkNextPar = -1;
    TCompoundFragment* Marked = nullptr;
    // The find panel: whether results exist, the next paragraph (-1 complete), the matches.
    bool PanelValid = false;
    int32_t PanelNextPar = 0;
    int32_t PanelNextOffset = 0;
    bool PanelCollapsed = false;
    std::vector<TPanelMatch> PanelResults;
    // Paste from find, replacing.
    bool PasteFromFind = false;
    bool Replacing = false;
    ~TSearchState();
};

TSearchState& SearchStateOf(TDoc& doc);
// The document closes: its state goes.
void ForgetSearchState(TDoc* doc);
void ClearSearchAnchor(TDoc& doc);
void SetSearchAnchorAtCaret(TDoc& doc);
bool HasSearchAnchor(TDoc& doc);
// The scope fragment, made on first use.
TCompoundFragment& ScopeOf(TDoc& doc);
// Whether a position lies in the search scope (both ends included).
bool InSearchScope(TDoc& doc, const TSearchPos& pos);

// The call's context of one search loop.
class TSearchTexts;

struct TSearchContext {
    TDoc* Doc = nullptr;
    // Paragraph texts kept from one call to the next, for a loop that does
    // not change the text between its calls; null: each call reads afresh.
    TSearchTexts* Texts = nullptr;
    bool Exact = false;
    bool Backwards = false;
    // The backward limit: no item may start at or behind it.
    bool HasLimit = false;
    TSearchPos Limit{};
    // 0: none; else the tick count at which the loop gives up.
    uint32_t Deadline = 0;
    // Let pending messages run once a second while searching (and see Esc).
    bool Messages = true;
    // Progress on the status bar: shown, and the base of backward counts.
    bool Progress = false;
    int32_t ProgressBase = 0;
    // Out: the loop or the matcher ran out of time / Esc stopped it.
    bool TimedOut = false;
    bool Escaped = false;
};

struct TMatchResult {
    bool Found = false;
    TSearchPos FoundStart{};
    TSearchPos FoundEnd{};
    TSearchPos Next{};
};

// Compares one pattern code with one document character (doc and pos tell
// the note-mark codes where the character lies; doc may be null otherwise).
bool CompareSearchChar(char16_t a, char16_t c, bool exact, TDoc* doc = nullptr, const TSearchPos* pos = nullptr);

// The search loop over the document's scope with the compiled FindPattern().
TMatchResult FindFrom(TSearchContext& context, TSearchPos start);

// The search texts of a document's paragraphs while one search loop runs:
// each paragraph's text is built once and the last few are kept.
class TSearchTexts {
public:
    explicit TSearchTexts(TDoc& doc) : FDoc(doc) {}
    const std::u16string& Of(int32_t par);
    // From a to b, paragraph marks included.
    std::u16string Between(const TSearchPos& a, const TSearchPos& b);

private:
    struct TCached {
        const TPar* Par = nullptr;
        int32_t Length = -1;
        std::u16string Text;
    };
    TDoc& FDoc;
    TCached FSlots[4];
    size_t FNext = 0;
};
// The search text of a paragraph.
std::u16string SearchTextOf(TDoc& doc, int32_t par);
// The search text from a to b, paragraph marks included.
std::u16string SearchTextBetween(TDoc& doc, const TSearchPos& a, const TSearchPos& b);


// The first and last paragraph of the text range of the search: the whole
// text and notes, or the header or footer being edited.
void GetSearchTextRange(TDoc& doc, TDocRange& range);
