#pragma once
// Page setup, columns or note settings applied to a chosen part of the
// document (whole document, from the caret on, the selected text, this
// section, the selected sections) as one undoable step, with section
// breaks inserted where that part does not start or end on one.
#include "document/Formats.h"

class TDoc;
struct TInsertNote_Options;
struct TNoteSettings;
struct TPageSetup;
struct TSectionFormat;

enum : int { ssPageSetup = 0, ssColumns = 1, ssNoteSettings = 2 };

struct TSectionSettings {
    int Kind = ssPageSetup;
    const TPageSetup* PageSetup = nullptr;     // unset fields keep the sections' own
    const TSectionFormat* Columns = nullptr;   // unset fields keep the sections' own
    const TNoteSettings* Footnotes = nullptr;
    const TNoteSettings* Endnotes = nullptr;
    const TCharFormat* RefFormats = nullptr;   // footnote and endnote reference formats; nullptr keeps the document's
};

// choice: a TApplyTo code; range, when given, is the part instead. True
// when the step changed something (an empty step is discarded).
bool ApplySectionSettings(TDoc& doc, int choice, const TDocRange* range, const TSectionSettings& settings);
// The note settings and the reference marks' formats that the Footnote &
// Endnote dialog gave, applied to the part choice names.
bool ApplyNoteOptions(TDoc& doc, int choice, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                      const TInsertNote_Options& options);
