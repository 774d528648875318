#pragma once
// What a paragraph answers through the units above the content stream: its
// style, its list number, and the numbers and marks of its notes.
#include <cstdint>
#include <string>

class TDoc;
class TPar;
class TStyle;

// The style at the paragraph format's style index; nullptr when the list
// has none there.
TStyle* GetParStyle(TDoc& doc, const TPar& par);
// In a list whose level (level 0 of a simple list) has a number style.
bool IsNumberedListPar(TDoc& doc, const TPar& par);
// The label text of a numbered list paragraph, with one space behind it
// unless the level follows its number with nothing; empty otherwise.
std::u16string GetListNumberText(TDoc& doc, TPar& par);
// Numbers automatic note references from byte offset fromByte to the end;
// counters are raised for each. True when a shown mark changed.
bool NumberNoteReferences(TDoc& doc, TPar& par, int32_t fromByte, int32_t& footnotes, int32_t& endnotes);
// Note marks of a note-body paragraph take their reference's mark text.
bool SyncNoteMarks(TDoc& doc, TPar& par);
