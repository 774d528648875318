#pragma once
// The manual hyphenation pass: line by line over the selection (or the
// current story), each word the line breaker offers at a line end goes to
// the manual hyphenation dialog, and an optional hyphen is put where the
// user chose, each change a step chained to the hyphenation options.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
struct THyphenationOptions;

// What the pass asks of the units above editing.
struct THyphenateServices {
    // The manual hyphenation dialog on a word: the suggested breaks (letters
    // before the hyphen), how many letters a break must leave at the end
    // (trailing) and keep at the start (leading). False on Cancel, else the
    // chosen break in chosen, -1 for "Don't Hyphenate". Default: no dialog;
    // the pass ends at the first word as if cancelled.
    bool (*ShowManualHyphenation)(const std::u16string& word, int32_t language,
                                  const std::vector<int32_t>& suggestions, int32_t& chosen, int32_t trailing,
                                  int32_t leading) = [](const std::u16string&, int32_t, const std::vector<int32_t>&,
                                                        int32_t&, int32_t, int32_t) { return false; };
};
extern THyphenateServices HyphenateServices;

// Runs the pass; false when it was cancelled.
bool HyphenateManually(TDoc& doc, const THyphenationOptions& options);

// Installs the line breaker's manual-hyphenation slot.
void InstallManualHyphenation();
