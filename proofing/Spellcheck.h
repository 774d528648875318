#pragma once
// Spell checking: lexicons, the spell checker of one language, word check,
// suggestions and the manager that finds the spell checkers of the
// spell-check folder. Words are single-byte text in the ANSI code page of
// the spell checker's language.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/Formats.h"
#include "document/Navigation.h"
#include "proofing/Languages.h"

class TDoc;
class TSpellchecker;

// Check results.
enum : uint8_t { crCorrect = 0, crReplace = 1, crMisspelled = 2 };

// Spelling option bits (the options' SCFlags).
enum : uint16_t {
    soIgnoreCapitalized = 0x0001,
    soIgnoreAllCaps = 0x0002,
    soIgnoreNumbers = 0x0004,
    soIgnoreMixedCase = 0x0008,
    soIgnoreAddresses = 0x0010,
    soCaseCheck = 0x0020,
    soDoubledWords = 0x0040,
    soAsYouType = 0x0080,
    soUnderline = 0x0100,
};

// A sorted word list of one language: compared case-insensitively in the
// language's collation (or exactly, for the change-all list), each word with
// an object number.
class TWordList {
public:
    explicit TWordList(int32_t language = 1033, bool caseSensitive = false)
        : FLanguage(language), FCaseSensitive(caseSensitive) {}
    void SetLanguage(int32_t language);
    int32_t Language() const { return FLanguage; }
    size_t Count() const { return FWords.size(); }
    const std::string& Word(size_t i) const { return FWords[i]; }
    int32_t Object(size_t i) const { return FObjects[i]; }
    void SetObject(size_t i, int32_t o) { FObjects[i] = o; }
    // Index of the first entry equal to the word (as the list compares), or -1.
    int Find(std::string_view word) const;
    // [first, last) of the entries equal to the word.
    std::pair<size_t, size_t> EqualRange(std::string_view word) const;
    // Adds unless an identical entry is there; the index.
    size_t Add(std::string_view word, int32_t object = 0);
    void Delete(size_t i);
    void Clear();
    const std::vector<std::string>& Words() const { return FWords; }
    // Replaces the content (sorts it; identical entries once).
    void Assign(const std::vector<std::string>& words);
    // Takes entries that already stand in this list's order, each with its
    // object; their sort keys are made on first use, so a list may be filled
    // on another thread while nothing else touches it.
    void AssignSorted(std::vector<std::string> words, std::vector<int32_t> objects);
    // Sort key of a word as this list orders it.
    std::string KeyOf(std::string_view word) const;
    const std::string& Key(size_t i) const
    {
        EnsureKeys();
        return FKeys[i];
    }

private:
    void EnsureKeys() const;
    int32_t FLanguage;
    bool FCaseSensitive;
    std::vector<std::string> FWords;
    mutable std::vector<std::string> FKeys;
    std::vector<int32_t> FObjects;
};

enum : uint8_t { lkCompiled = 0, lkWordList = 1 };

class TSpellcheckLexicon {
public:
    std::u16string Path;
    uint8_t Kind = lkWordList;
    bool Modified = false;
    bool WriteFailed = false;       // the failure was reported once
    int32_t Count = 0;
    std::vector<uint32_t> Starts;   // Count + 1 offsets into Text
    std::string Text;
    int32_t First[256];
    int32_t Last[256];
    int32_t Language = 0;
    std::vector<uint8_t> Alphabet;  // sorted bytes 0x20..0xFF that occur
    TWordList Words;
    std::vector<std::string> Replacements; // change-all lexicon only
    int32_t RefCount = 0;

    TSpellcheckLexicon() { ResetIndexes(); }
    void ResetIndexes();
    const char* Entry(int32_t i) const { return Text.data() + Starts[size_t(i)]; }
    size_t StoredSize(int32_t i) const { return Starts[size_t(i) + 1] - Starts[size_t(i)]; }
    bool HasExtras(int32_t i) const;
    // The extra strings (suggestions) of a known misspelling.
    std::vector<std::string> Extras(int32_t i) const;
};

// Decodes a compiled lexicon file; false on any fault (the lexicon is then unusable).
bool DecodeCompiledLexicon(const std::string& file, TSpellcheckLexicon& lex);
int FindCompiledWord(const TSpellcheckLexicon& lex, std::string_view word);
// The lines of a word-list file as the language's single-byte text.
std::vector<std::string> ReadWordListFile(const std::string& bytes, int32_t language);
// The file bytes of a word list.
std::string WordListFileBytes(const TWordList& words, int32_t language);
bool SaveLexicon(TSpellcheckLexicon& lex, int32_t language);
std::u16string NewUserDictionaryName();

// ---- the outside engine -----------------------------------------------------

// libhunspell, loaded at the first activation that needs it.
bool HunspellAvailable();
// Tests: another library file (empty: the system's), loaded anew.
void SetHunspellLibrary(const std::string& path);

// ---- spell checker ------------------------------------------------------------

struct TLexiconEntry {
    std::u16string Path;
    TSpellcheckLexicon* Lexicon = nullptr;
};

// A suggestion list; the scratch list is ScratchSuggestions().
using TSuggestions = std::vector<std::string>;
TSuggestions& ScratchSuggestions();

struct TEngine;
class TLoadVudovUzozThread;

class TSpellchecker {
public:
    explicit TSpellchecker(const std::u16string& settingsPath);
    ~TSpellchecker();
    TSpellchecker(const TSpellchecker&) = delete;
    TSpellchecker& operator=(const TSpellchecker&) = delete;

    int32_t PhraseLimit = 3;
    bool Utf = true;
    std::u16string SettingsPath;
    bool SettingsRead = false, Active = false, Modified = false, OutsideEngine = false;
    int32_t Language = 0;
    TEngine* Engine = nullptr;
    std::vector<TLexiconEntry> Fixed, Editable;
    std::vector<TSpellcheckLexicon*> ActiveLexicons;
    TSpellcheckLexicon* Ignore = nullptr;
    TSpellcheckLexicon* AcWords = nullptr;
    std::unique_ptr<TSpellcheckLexicon> AcReplace, ChangeAll;
    uint32_t AcReplaceVersion = 0xFFFFFFFF;
    int32_t LastUserDictionary = -1;
    std::unordered_set<std::string> CorrectCache[256];
    // The engine's verdicts on the forms asked this run (cleared with the caches).
    std::unordered_map<std::string, bool> EngineVerdicts;
    bool WordChars[256] = {};
    std::vector<uint8_t> WordCharList; // sorted, from 32
    bool CollectsWords = true;
    std::u16string CachePath;
    // Word completion: the words collected by the word check and the words
    // and phrases typed, each with its count (case ignored).
    TWordList Collected, Typed;
    // The cache load running, or nullptr: read fresh (acquire) on each test;
    // the thread clears it (release) as its last action.
    std::atomic<TLoadVudovUzozThread*> LoadThread{nullptr};
    std::unique_ptr<TLoadVudovUzozThread> LoadThreadObject;
    // Determiners (English and French), sorted.
    std::vector<std::string> SingularDeterminers, PluralDeterminers;
    std::vector<std::string> PriorityWords;
    std::vector<std::string> CompoundSuffixExclusions;
    struct TCaseEntry {
        std::string Form;
        bool Dictionary;
    };
    std::map<std::string, TCaseEntry> DictCase; // by sort key
    int32_t DictCaseGeneration = 0;
    std::set<std::string> CompoundAccepted, CompoundRejected;

    bool ReadSettingsFile();
    void WriteSettingsFile();
    // Returns when no completion cache load runs (it is raised to normal
    // priority meanwhile). Every user of Collected and Typed calls it first.
    void WaitForCompletionLoad();
    // A completion cache load is still running.
    bool CompletionLoading() const { return LoadThread.load(std::memory_order_acquire) != nullptr; }
    // Enters a typed text with count 1, or raises its count.
    void CountTypedWord(std::string_view text);
    bool Activate();
    void Deactivate();
    void Reload();
    void AddLexicon(const std::u16string& path, int mode);
    void RemoveLexicon(size_t index, bool editable);
    void AddToIgnoreList(std::string word);
    bool AddWordToDictionary(std::string word, int index);
    // start: the word the editor starts with.
    void EditDictionary(int index, const std::u16string& start = {});
    void UpdatePhraseLimit(std::string_view entry);
    void ClearWordCaches();
    bool EngineSpell(std::string_view word);
    std::vector<std::string> EngineSuggest(std::string_view word);
    std::u16string AnsiToWide(std::string_view s) const;
    std::string WideToAnsi(std::u16string_view s) const;
    bool LoadLexiconFile(bool editable, size_t index);
    void ReleaseLexicon(TSpellcheckLexicon* lex);

    // Word check.
    uint8_t CheckWord(std::string word, const TDocPos* pos, bool useCache, TSuggestions* list, int32_t language);
    uint8_t LookupWord(const std::string& word, const TDocPos* pos, TSuggestions* list, int32_t ruleLanguage);
    // parText: the paragraph's text view when the caller has it.
    uint8_t CheckPhrase(TDoc& doc, int32_t par, int32_t start, int32_t length, int32_t language,
                        TSuggestions* list, std::string word, const std::u16string* parText = nullptr);
    std::string GetDictionaryCase(const std::string& word);

    // Lookup internals shared with the suggestions.
    enum TFindMode { fmCheck, fmSuggest, fmWildcard };
    struct TLookup {
        TSuggestions* List = nullptr;
        int32_t RuleLanguage = 0;
        int Direct = 0, Known = 0;
        bool Collect = false;
        bool Forbidden = false;
    };
    bool FindInLexicons(const std::string& word, TFindMode mode, TLookup& ctx);
    bool FindWord(const std::string& word, TLookup& ctx);
    void MakeSuggestions(const std::string& word, TLookup& ctx);
    bool IsWord(const std::string& candidate, TLookup& ctx);
    const TLangChars& Chars() const { return TLangChars::Of(Language); }

private:
    void RebuildAcReplace();
    void CollectWord(const std::string& word);
};

bool CaseCompatible(const TLangChars& lc, std::string_view word, std::string_view entry);
// Value of a Roman numeral in upper case, 0 when the text is none.
int RomanToInt(std::string_view text);
std::string GetWordRangeTextA(TDoc& doc, const TWordSpan& span, int32_t language);

// ---- manager ------------------------------------------------------------------------

struct TProofWord {
    TWordSpan Span{0, 0, 0};
    bool Address = false;
};

class TSpellcheckManager {
public:
    TSpellcheckManager();
    ~TSpellcheckManager();

    int32_t Generation = 1;
    std::vector<std::unique_ptr<TSpellchecker>> Spellcheckers;
    TSpellchecker* Override = nullptr;
    std::map<std::u16string, TSpellcheckLexicon*> Registry;
    uint8_t Flags = 0;
    // The Spellcheck Dialog command checks the caret word alone: Ignore is
    // disabled and no report is given.
    bool SingleWord = false;
    uint16_t Options = 496 | soCaseCheck;
    // Caret word state.
    TProofWord CaretWord;
    TSpellchecker* CaretSpellchecker = nullptr;
    std::string CaretText, DoubledText;
    int32_t CaretLanguage = 0;
    bool Misspelled = false, Doubled = false, NoSpellchecker = false;
    TSuggestions Suggestions;
    // The document being checked (typed-word rules, straight-quote test).
    TDoc* CheckDoc = nullptr;
    TWordSpan CheckSpan{0, 0, 0};

    void LoadSpellcheckers();
    bool HasSpellchecker(int32_t language);
    TSpellchecker* GetSpellchecker(int32_t language, bool load);
    void DropBrokenSpellchecker(size_t index);
    void InvalidateChecks();
    void ReloadLexicons();
    void CheckWordAtCaret(TDoc& doc);
    // parText: the paragraph's text view when the caller has it.
    bool FindWordAt(TDoc& doc, const TDocPos& pos, TProofWord& word, int32_t& language,
                    const std::u16string* parText = nullptr);
    bool IsKnownWord(TDoc& doc, std::string_view text, int32_t language);
    bool DataChanged() const;
    void SaveData();
};

enum : uint8_t { smWholeDocRequested = 1, smSuggesting = 2, smHeld = 4, smLigature = 8, smWildcard = 16 };

// The manager, created (and its spell checkers listed) on first use.
TSpellcheckManager& GetSpellcheckManager();
TSpellcheckManager* SpellcheckManagerIfAny();
void FreeSpellcheckObjects();
std::string GetDictionaryCaseForm(const std::string& word, int32_t language);

// The spell-check folder ("/"-terminated) and the folder of the system's
// dictionaries; tests point both elsewhere.
std::u16string SpellcheckFolder();
void SetSpellcheckFolder(const std::u16string& folder);
std::u16string SystemDictionaryFolder();
void SetSystemDictionaryFolder(const std::u16string& folder);

bool IsDoubledWord(const TWordSpan& prev, const TWordSpan& cur, const std::string& prevText,
                   const std::string& curText, TDoc& doc, std::string& doubled);

// The real routines behind the two seams below (proofing/SpellBackground.cpp).
uint32_t SpellTickClock();
bool AskWrongLanguageBox(TDoc& doc, int32_t language);

// What spell checking asks of the units above it; each slot may stay unset.
// Every slot starts as a function that answers as its comment says.
struct TProofingServices {
    // The open documents (none until the shell answers).
    std::vector<TDoc*> (*OpenDocuments)() = [] { return std::vector<TDoc*>(); };
    // The active document, or nullptr (none until installed).
    TDoc* (*ActiveDocument)() = []() -> TDoc* { return nullptr; };
    // Repaints a document after its marks went stale (nothing until installed).
    void (*RepaintDocument)(TDoc& doc) = [](TDoc&) {};
    // Asks in which capitalisation a word goes into a dictionary; false when
    // cancelled (until installed: the word as typed).
    bool (*AdjustWordCase)(std::u16string& word, int32_t language) = [](std::u16string&, int32_t) { return true; };
    // The user has not typed or clicked for so long (until installed: yes).
    bool (*UserIdleFor)(uint32_t ms) = [](uint32_t) { return true; };
    // The list editor with a caption and a label, its edit starting with
    // start; true on OK (until installed: false, nothing edited).
    bool (*EditStringList)(std::vector<std::u16string>& list, const std::u16string& caption,
                           const std::u16string& label, const std::u16string& start) =
        [](std::vector<std::u16string>&, const std::u16string&, const std::u16string&, const std::u16string&) {
            return false;
        };
    // The list editor for word pairs (pairs) or word groups: lines are
    // checked as they are added, and the help text stands below the list
    // (until installed: false, nothing edited).
    bool (*EditWordGroups)(std::vector<std::u16string>& list, const std::u16string& caption,
                           const std::u16string& label, const std::u16string& help,
                           bool pairs) = [](std::vector<std::u16string>&, const std::u16string&, const std::u16string&,
                                            const std::u16string&, bool) { return false; };
    // The status bar's message (until installed: none shown).
    void (*ShowStatusMessage)(const std::u16string& text) = [](const std::u16string&) {};
    // The clip bank's document when it exists (until installed: none).
    TDoc* (*ClipBankDocument)() = []() -> TDoc* { return nullptr; };
    // The AutoCorrect options dialog of a language; true on OK (until
    // installed: false, nothing shown).
    bool (*OpenAutocorrectOptions)(int32_t language) = [](int32_t) { return false; };
    // Opens the document window's spelling pop-up for the caret word
    // (until installed: nothing shows).
    void (*ShowSpellingPopup)(TDoc& doc) = [](TDoc&) {};
    // Seams for tests, the program keeps them: the clock of slices and of the
    // typed word, and the wrong-language question (optional message 41; Yes:
    // the language for the whole text story in one undo step).
    uint32_t (*SpellClock)() = SpellTickClock;
    bool (*AskWrongLanguage)(TDoc& doc, int32_t language) = AskWrongLanguageBox;
};
extern TProofingServices ProofingServices;

// A paragraph's text as the word finder reads it: one character for each offset,
// so that words and marks found in it are paragraph offsets. The optional hyphen
// keeps its code, a word character.
std::u16string ProofingParText(TDoc& doc, int32_t par);
// A word's text as the spell checker looks it up: without optional hyphens.
std::u16string CheckedWordText(std::u16string_view text);

// The word around a position by the spell checker's rules of a language.
// parText: the paragraph's text view when the caller has it; webWords:
// whether a web address is one word (the edit option unless given).
bool FindProofingWord(TSpellcheckManager& m, TDoc& doc, const TDocPos& pos, int32_t language, TWordSpan& span,
                      int32_t& baseStart, int32_t& baseEnd, const std::u16string* parText = nullptr,
                      bool webWords = WebAddressesAsWords());

// Every word of the document's main text that the spell checkers report
// (the word finder, CheckWord and CheckPhrase), in document order.
std::vector<std::u16string> MisspelledWords(TDoc& doc);

// The selection (one range in one paragraph), or without one the word at
// the caret, is reported as misspelt (Add to Dictionary is then offered).
bool IsMisspeltSelection(TDoc& doc);
