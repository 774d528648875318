#pragma once
// Background and as-you-type spell checking: the per-document walk state,
// the check walk of RunSpellcheck's background modes, the typed word, the
// main window's timer step with its wrong-language test, and the way to the
// next problem. Marks live in the paragraphs (TPar's spell-check record);
// a paragraph whose stamp differs from the manager's generation is unchecked.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "document/Formats.h"

class TDoc;
class TSpellchecker;
struct TProofWord;

// Background status of a document (the status bar's spell-check panel).
enum : uint8_t {
    bsDisabled = 0,       // shown while checking as you type is off
    bsNotStarted = 1,
    bsComplete = 2,
    bsCompleteUnknown = 3, // words without language or spell checker
    bsCompleteProblems = 4,
    bsRunning = 5,
};

// Modes of RunSpellcheck.
enum : int {
    rsDialog = 0,      // the Spellcheck dialog walk
    rsSlice = 1,       // one background slice from the progress
    rsRange = 2,       // a given range (painted lines, the typed word)
    rsNextProblem = 3, // from the caret to the next misspelling
    rsNextUnknown = 4, // from the caret to the next word without spell checker
    rsReplace = 5,     // the selection replaced by a suggestion
};

// Mark colours: red for a problem; a language without spell checker.
constexpr int32_t SpellMarkRed = 255;

struct TSpellDocState {
    uint8_t Status = bsNotStarted;
    bool MisspellingsSeen = false;
    bool UnknownSeen = false;
    bool TypedWordPending = false;
    TDocPos Progress{};
    TWordSpan PendingWord{0, 0, 0};
    // The pending word's part on the lines before the caret's, as repainted last.
    TWordSpan WrappedPartRepainted{0, 0, 0};
    uint32_t RememberedAt = 0;
    bool TypedWordCheck = false;
    bool RepaintPending = false;
    bool CheckRunning = false;
    bool TypingInWord = false;
    // The wrong-language test: the request, the asked mark, the analysis
    // position (AnalysisPrepare, a paragraph index, or below 0 when done)
    // and the misspelling sums of each spell checker.
    bool LanguageCheckRequest = false;
    bool LanguageAsked = false;
    int32_t AnalysisPos = -1;
    int32_t AnalysisChecker = 0; // the spell checker analysing the paragraph, from the last
    int32_t AnalysisOffset = 0;  // how far it has got
    std::vector<int64_t> AnalysisSums;
    std::set<const TSpellchecker*> AnalysisTried; // loaded (or tried) while preparing
    // Frame of the status bar's animation while the walk runs.
    uint8_t AnimationFrame = 0;
};
constexpr int32_t AnalysisPrepare = 0x7FFFFFFF;

// The document's state, made on first use and dropped when it closes.
TSpellDocState& SpellStateOf(TDoc& doc);
// True while any RunSpellcheck works (the timer then starts no slice).
bool SpellcheckBusy();
// Checking as you type is on (and not held by an open message box).
bool SpellcheckAsYouTypeOn();
// The message box holds checking: marks stay, nothing is checked.
bool SpellcheckHeld();

// The message box's part: checking as you type is off while a box is open
// (true when it was on), and back on afterwards.
bool HoldSpellingForBox();
void ResumeSpellingAfterBox();

// ---- document side -------------------------------------------------------------------------
void RestartBackgroundSpellcheck(TDoc& doc);
void RepaintAfterSpellcheck(TDoc& doc);
void RememberTypedWord(TDoc& doc, bool repaintPrevious);
// The same after a word character, with the word at the caret already found.
void RememberTypedWordAtCaret(TDoc& doc, const TProofWord& atCaret);
void CheckTypedWord(TDoc& doc, bool repaint);

// ---- the walk ------------------------------------------------------------------------------
// Modes 1 to 4 (range: mode 2); true when mode 3 or 4 found a problem.
bool RunBackgroundSpellcheck(TDoc& doc, int mode, const TDocRange* range = nullptr);
// Widens ranges to whole words, merges touching ones, drops empty ones
// while more than one remains.
void NormalizeCheckRanges(TDoc& doc, std::vector<TDocRange>& ranges);
// Moves to the next misspelling or unknown-language word; true when the
// caret went to one.
bool GoToNextProblem();
// A click on the status bar's spell-check panel or command 845: the timer
// asks again while the walk runs and has found nothing yet.
void RequestNextProblem();

// ---- the main window's timer ----------------------------------------------------------------
// One step of timer 9 for the active document (the caller has checked that
// the main window is enabled).
void BackgroundProofingStep(TDoc* active);
// Applies a language to every run of the text story not marked with the
// no-proofing language, as one undoable step, and makes it the default.
void ApplyLanguageToText(TDoc& doc, int32_t language);

// The status shown in the status bar for a document: 0 when checking as you
// type is off or the document is in print preview.
uint8_t SpellStatusShown(TDoc& doc);

void InstallSpellBackground();
