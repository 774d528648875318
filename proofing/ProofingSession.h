#pragma once
// What the proofing tools keep from their first use until the program's done
// routine frees it: the language data they answer through, their managers
// and caches, the background check, and their windows.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "proofing/Hyphenation.h"
#include "proofing/OverusedSearch.h"
#include "proofing/ProofingData.h"

class TAutocorrectManager;
class TDoc;
class TFormEx;
class TOverusedWordsForm;
class TSpellcheckForm;
class TSpellcheckManager;
class TThesData;
class TVudovUzozForm;
struct TSpellDocState;

struct TSpellStateEntry {
    TDoc* Doc;
    std::unique_ptr<TSpellDocState> State;
};
// The background check: each document's record, whether a check runs or is
// held off, and whether the jump to the next problem waits for the check.
struct TBackgroundCheck {
    std::vector<TSpellStateEntry> States;
    bool Busy = false;
    bool Held = false;
    bool NextProblemPending = false;
};

// The backup bracket of the dictionary editors: the folder of the copies
// and the pairs (file, copy).
struct TSpellBackup {
    bool Open = false;
    std::u16string Folder;
    std::vector<std::pair<std::u16string, std::u16string>> Pairs;
};

// Where the dictionaries lie: the program's own folder (empty: the user
// folder's spell-check folder) and the system's ("/"-terminated both).
struct TDictionaryFolders {
    std::u16string Own;
    std::u16string System = u"/usr/share/hunspell/";
};

// The thesauri read so far by file, and the folder of the system's own.
struct TThesauri {
    std::u16string SystemFolder = u"/usr/share/mythes/";
    std::map<std::u16string, std::unique_ptr<TThesData>> Loaded;
};

// The repetition the overused-words tool selected last.
struct TToolSelection {
    TDoc* Doc = nullptr;
    TRepetition Pair;
};

struct TProofingSession {
    TProofingSession();
    ~TProofingSession();
    TProofingSession(const TProofingSession&) = delete;
    TProofingSession& operator=(const TProofingSession&) = delete;

    // The language data: the base answers, the layer each unit plugs over
    // them (made once), and the one asked (null: the base answers).
    TProofingData BaseData;
    std::unique_ptr<TProofingData> AutocorrectData, OverusedData;
    TProofingData* TopData = nullptr;

    std::unique_ptr<TAutocorrectManager> Autocorrect;
    std::unique_ptr<TSpellcheckManager> Spellcheck;
    TDictionaryFolders DictionaryFolders;
    THyphManager Hyphenation;
    TThesauri Thesauri;
    TBackgroundCheck Background;
    TSpellBackup Backup;
    TToolSelection OverusedSelection;

    // The windows, made on first use. The completion list and the
    // overused-words window go only with the done routine (or a test).
    std::unique_ptr<TFormEx> AutocorrectPrompt;
    std::unique_ptr<TSpellcheckForm> SpellcheckForm;
    TVudovUzozForm* CompletionForm = nullptr;
    TOverusedWordsForm* OverusedForm = nullptr;
};
extern TProofingSession ProofingSession;
