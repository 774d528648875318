#pragma once
// Word completion (Vudov Uzoz): the collected and typed words of each
// spell checker, kept between runs in its `cache` file and read back by a
// thread of low priority; the candidates offered for the text before the
// caret; the popup that lists them.
#include <atomic>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "document/Formats.h"
#include "foundation/Options.h"
#include "platform/WinTypes.h"

class TDoc;
class TSpellchecker;
class TSpellcheckManager;

constexpr uint32_t CompletionCacheMagic = 0xBFE54B04;
constexpr size_t CompletionCacheHeaderSize = 20;
// Longest text the typed-words list takes (command 864, the list editor).
constexpr int32_t MaxCompletionEntry = 63;

class TLoadVudovUzozThread {
public:
    TLoadVudovUzozThread(TSpellchecker& spellchecker, std::unique_ptr<std::istream> stream, const uint8_t* header);
    ~TLoadVudovUzozThread();
    TLoadVudovUzozThread(const TLoadVudovUzozThread&) = delete;
    TLoadVudovUzozThread& operator=(const TLoadVudovUzozThread&) = delete;

    void Start();
    void RaisePriority();
    void Join();

private:
    void Execute();
    TSpellchecker& FSpellchecker;
    std::unique_ptr<std::istream> FStream;
    uint8_t FHeader[CompletionCacheHeaderSize];
    std::thread FThread;
    std::atomic<int> FTid{0};
};

// Part of reading the settings file: starts reading the cache when it is
// there and its magic matches.
void StartCompletionCacheLoad(TSpellchecker& sc);
// The same over a stream positioned at the header (tests give slow ones);
// false when nothing is loaded.
bool StartCompletionLoadFrom(TSpellchecker& sc, std::unique_ptr<std::istream> stream);
// Part of writing the settings file: written only when both lists hold
// entries, to a new file renamed over the old (which stays on failure).
void WriteCompletionCache(TSpellchecker& sc);
// The bytes of the cache file of the two lists.
std::string CompletionCacheBytes(const TSpellchecker& sc);
// The determiner lists of the spell checker's language.
void FillDeterminers(TSpellchecker& sc);

// ---- candidates ---------------------------------------------------------------------

struct TCompletionState {
    // The candidates, each with its collected-words index or -1, and its
    // use count (raised when it is accepted).
    std::vector<std::string> Candidates;
    std::vector<int32_t> Objects;
    TSpellchecker* Spellchecker = nullptr;
    TWordSpan Prefix{0, 0, 0};
    void Clear()
    {
        Candidates.clear();
        Objects.clear();
    }
};
TCompletionState& CompletionState();

// Rebuilds the candidates for the caret of the document.
void BuildCompletionList(TDoc& doc);
// Counts the word of the range with the one and two words before it.
void CollectTypedWord(TDoc& doc, const TDocRange& range, TSpellchecker& sc);
// Lower-level steps, open to tests.
bool FindCompletionCandidates(TSpellchecker& sc, const std::string& prefix, TCompletionState& out);

// ---- the popup ---------------------------------------------------------------------------

void ShowCompletionList();
void HideCompletionList();
bool CompletionListVisible();
// The candidate highlighted in the popup (empty when none).
std::string SelectedCompletion();
// The document window's keys while the list shows: Page Up, Page Down,
// End, Home, Up and Down move the highlight. True when taken.
bool CompletionListKey(int key);
// Enter over the list: the highlighted candidate replaces the typed start.
// The characters it spared the user, or -1 when nothing went in.
int32_t AcceptCompletion(TDoc& doc);
// After a typed character: the list shows the candidates or hides.
void CompletionAfterTyping(TDoc& doc, bool autocorrected);
void FreeCompletionList();
class TVudovUzozForm;
TVudovUzozForm* CompletionForm();
// The popup's place on the screen while it shows.
RECT CompletionListBounds();
// A key pressed in the popup's own list (it has the focus after a click).
void CompletionListBoxKey(int key);

// What the popup asks of the shell. Defaults: no caret line.
struct TCompletionServices {
    // The caret line of the document in screen coordinates; false when hidden.
    bool (*CaretLine)(TDoc& doc, RECT& line) = [](TDoc&, RECT&) { return false; };
    // The screen x of a position on its laid-out line; false when not placed.
    bool (*PositionX)(TDoc& doc, const TDocPos& pos, int& x) = [](TDoc&, const TDocPos&, int&) { return false; };
    // Runs a command through the command manager (nothing until installed).
    void (*RunCommand)(int32_t id) = [](int32_t) {};
    // Draws a command's toolbar picture in a square (nothing until installed).
    void (*DrawGlyph)(HDC dc, int32_t id, const RECT& square) = [](HDC, int32_t, const RECT&) {};
    // The popup appeared: its sound, not cut off by the next one (silence until installed).
    void (*SuggestionSound)() = [] {};
    // Enter or a double click in the list: the document window accepts the
    // highlighted candidate (nothing until installed).
    void (*Accept)() = [] {};
};
extern TCompletionServices CompletionServices;
