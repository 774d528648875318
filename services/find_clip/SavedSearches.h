#pragma once
// Saved searches (a whole search kept under a name, stored in the settings
// as an RTF document of five paragraphs per search) and batches of them
// ("name|search|search...") that replace all in several documents at once.
#include <cstdint>
#include <string>
#include <vector>

#include "services/find_clip/FindMatch.h"

class TDoc;

struct TSavedSearch {
    std::u16string Name;
    uint8_t More = 0;
    uint8_t Flags = 0; // foExact, foWholeWords, foWildcards
    std::u16string FindText;
    std::u16string ReplaceText;
    TFindFormat Find;
    TFindFormat Replace;
};

// The list, sorted by name without case; loaded from the settings on first use.
std::vector<TSavedSearch>& SavedSearches();
void LoadSavedSearches();
void StoreSavedSearches();
void SortSavedSearches();
// nullptr when there is none of that name.
TSavedSearch* FindSavedSearch(const std::u16string& name);

// The header paragraph: "4", the flags exact, whole words, wildcards, More as "1"/"0", the name.
std::u16string SavedSearchHeader(const TSavedSearch& s);
// False for a header shorter than 6 characters or not starting with "4" to "9".
bool ReadSavedSearchHeader(const std::u16string& header, TSavedSearch& s);
// The stored form: RTF of the five paragraphs per search; empty for no searches.
std::string SavedSearchesToRtf(const std::vector<TSavedSearch>& list);
std::vector<TSavedSearch> SavedSearchesFromRtf(const std::string& rtf);

// A format pattern in words, one sentence (without full stop) per part that
// is set, empty otherwise: the character format without its language, the
// language, the paragraph format, the style; the replacement side (true)
// in its own wording.
struct TFindFormatWords {
    std::u16string Font, Language, Paragraph, Style;
};
TFindFormatWords DescribeFindFormat(const TFindFormat& f, bool replacement);

// The text the dialogs show for a search (lines end with CR LF).
std::u16string DescribeSavedSearch(const TSavedSearch& s);
// Loads a search into the find window state.
void ApplySavedSearch(const TSavedSearch& s);
// The current search of the window (More state and option bits from it).
TSavedSearch CaptureSavedSearch();

// Names: the message refusing a name, empty when it is accepted. A name
// with "|" is refused everywhere (a batch could never name that search).
std::string CheckSearchName(const std::u16string& name, const std::u16string* keep);
std::string CheckBatchName(const std::vector<std::u16string>& batches, const std::u16string& name,
                           const std::u16string* keep);

// Batches: "name|search|search", sorted by name.
std::vector<std::u16string>& Batches();
std::vector<std::u16string> SplitBatch(const std::u16string& entry);
void SortBatches(std::vector<std::u16string>& batches);

// What the batch dialog edits: a copy of the batch list, the current batch
// (by name) and the current included search (-1 none).
struct TBatchEdit {
    std::vector<std::u16string> List;
    std::u16string Current;
    int Item = -1;
    // The current batch's index in List, -1 when there is none.
    int CurrentIndex() const;
    // The current batch's included search names.
    std::vector<std::u16string> Items() const;
    // Makes a batch current (its first search current).
    void Select(int index);
    void New(const std::u16string& name);
    void Rename(const std::u16string& name);
    void Duplicate(const std::u16string& name);
    // Removes the current batch; the next (or the previous) becomes current.
    void Delete();
    // Appends a search to the current batch and makes it current.
    void Include(const std::u16string& search);
    // Moves the current search up (-1) or down (1).
    void Move(int delta);
    void Exclude();
    // The message that keeps the dialog open (a batch without searches, or
    // naming a missing one), with that batch and search current; empty
    // when every batch can run.
    std::string Check();
};
// The batch over the documents, last first: each document's replacements are
// one Undo there. Returns false when a search is missing (missing gets its
// name) or Esc ended the run; total gets the count over all.
bool RunBatch(const std::u16string& entry, const std::vector<TDoc*>& docs, int32_t& total, std::u16string& missing);

// Command 3679 (mode 0) and the batch dialog's chooser (mode 1): the
// saved-search dialog; true on OK; in mode 1 chosen gets the chosen
// search's index in the list.
bool EditSavedSearches(int mode, int& chosen);
// Command 3682 (no name), or after a failed run with the batch and its
// missing search current: the batch dialog; true on OK.
bool EditBatches(const std::u16string& batch = {}, int item = -1);

// Command 3678 "&Save Current Search...": asks for a name ("Save Search As...")
// and keeps the window's current search under it; true when saved.
bool SaveCurrentSearch();
// The name check of "Save Search As...": shows its message and returns false
// to keep the dialog open (an existing name is replaced only on Yes).
bool AcceptSaveSearchName(const std::u16string& name);
