#pragma once
// AutoCorrect as you type (operation 25) and of one rule at a position
// (operation 26): the rule loop, the context its rules share, the record of
// the last correction and the states of a pass over a selection.
#include <cstdint>
#include <string>
#include <vector>

#include "document/Formats.h"

class TAutoList;
class TDoc;
class TAutocorrectLangOptions;

constexpr int AutocorrectRuleCount = 17;
enum : int {
    arReplace = 0, arTwoCaps = 1, arCapsLock = 2, arSentenceCaps = 3, arQuotes = 4, arRemoveSpaces = 5,
    arAddSpaces = 6, arNonBreakingSpace = 7, arOrdinals = 8, arFractions = 9, arHyperlinks = 10, arLists = 11,
    arSpecific0 = 12, arSpecific1 = 13, arSpecific2 = 14, arTables = 15, arHorizontalLine = 16,
};
// Mode bits of a call; a probe only finds out whether a rule would change
// the text, and changes nothing.
enum : uint32_t { amPass = 1, amTyping = 2, amProbe = 4 };

// The last correction (read by the prompt, the report and operation 25's caret).
struct TAutocorrectAt_Report {
    int32_t ReplaceIndex = -1;
    std::u16string ReplaceFrom, ReplaceTo, ReplaceText, Matched;
    int32_t MatchStart = 0, MatchEnd = 0;
    int32_t RemovedSpacesStart = 0, RemovedSpacesEnd = 0;
    uint8_t SpaceAddedBefore = 0, SpaceAddedAfter = 0;
    char16_t TypedQuote = 0, QuoteReplacement = 0;
    uint8_t TableMade = 0;
    int32_t SuperscriptStart = -1, SuperscriptEnd = -1;
    std::u16string PromptWord;
};
extern TAutocorrectAt_Report AutocorrectReport;
// 0 ask, 1 accept all, 2 reject all; all 0 outside a pass.
extern uint8_t AutocorrectPassStates[AutocorrectRuleCount];

// The rule loop of both operations.
void AutoCorrectOnTyping(TDoc& doc, TDocPos& pos, uint32_t rules, uint32_t mode, int32_t language);
// Which of the rules (bit r for rule r) would change the text when operation
// 26 ran them at the position now: a probe, so that the pass opens no
// undoable step for a rule with nothing to do.
uint32_t AutoCorrectRulesThatMayApply(TDoc& doc, const TDocPos& position, uint32_t rules);
// Finds the replacement that ends the text (fills the report); false when none.
bool FindReplacementBefore(TAutocorrectLangOptions& options, std::u16string_view text);

// The typing path after a character went in: operation 25 when AutoCorrect
// is on and the character ends a word. True when the text changed.
bool AutoCorrectAfterTyping(TDoc& doc, char16_t typed, const TDocPos& at);

// Registers operations 25 and 26.
void RegisterAutocorrectOperations();

// Switches Caps Lock off after its accidental use (replaceable by tests).
extern void (*SwitchCapsLockOff)();
// Whether Caps Lock is toggled on (replaceable by tests).
extern bool (*CapsLockOn)();

// What the list rule asks of the list gallery: its simple lists of a kind
// (0 bulleted, 1 numbered) in gallery order, and the index of the kind's
// default among them (dialogs; until installed: no gallery, so typed
// markers make no lists).
struct TAutocorrectServices {
    std::vector<TAutoList*> (*ListGallery)(int kind, int32_t& defaultIndex) = [](int, int32_t& defaultIndex) {
        defaultIndex = -1;
        return std::vector<TAutoList*>();
    };
    // The status bar's message kept while the prompt opens the options, and
    // put back after (shell; until installed: nothing kept).
    void (*SaveStatusMessage)() = [] {};
    void (*RestoreStatusMessage)() = [] {};
};
extern TAutocorrectServices AutocorrectServices;
