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


// Runs the pass; false when it was cancelled.
bool HyphenateManually(TDoc& doc, const THyphenationOptions& options);

// Installs the line breaker's manual-hyphenation slot.
void InstallManualHyphenation();
