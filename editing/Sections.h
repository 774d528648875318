#pragma once
// Section operations as undoable steps: formats and columns, break types,
// joining two sections, Same as Previous for headers and footers, the note
// settings of sections and the note separator.
#include <cstdint>

#include "document/Formats.h"

class TDoc;
class TField;
class TSection;
struct TNoteSettings;
struct TSectionFormat;

// A section format whose ColumnCount, EqualWidth and LineBetween are
// PropUndefined and whose break kind's low byte is 0xFF keeps everything.
void SetSectionFormatUnset(TSectionFormat& f);

// Operation 27: every section the range touches gets the format; unset
// values keep the section's own. EqualWidth -1 keeps equal columns only
// where a section already has several of them, else fixes their widths.
void FormatSections(TDoc& doc, const TDocRange& range, const TSectionFormat& format);
// Operation 43: the section that ends at the paragraph; nothing when it has the kind already.
void ChangeSectionBreak(TDoc& doc, int32_t par, uint8_t kind);
// Operation 45: the two sections become one that carries b's settings.
void MergeSections(TDoc& doc, TSection* a, TSection* b);
// Operation 44 on the header or footer being edited.
void ToggleSameAsPrevious(TDoc& doc);
// Whether the section of the edited header or footer shows the previous
// section's (the state of the Same as Previous command).
bool IsSameAsPrevious(TDoc& doc);
// Whether the edited header or footer belongs to a section after the first
// (the first has no previous one to show).
bool EditedHeaderFooterHasPrevious(TDoc& doc);
// Operation 82: bit 0 footnote separator, bit 1 endnote separator.
void SetNoteSeparator(TDoc& doc, uint8_t kind);

// Inside an open step: what operation 27 does.
void SetSectionFormats(TDoc& doc, const TDocRange& range, const TSectionFormat& format);
// Inside an open step: the six header and footer slots of a section.
void SetSectionHeaders(TDoc& doc, TSection* section, const int32_t* slots);
// Inside an open step: note settings for the sections of the range and the
// reference formats (footnotes, endnotes); references and marks whose format
// changes are formatted anew. Records nothing when nothing changes.
void FormatNotes(TDoc& doc, const TDocRange& range, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                 const TCharFormat refFormats[2]);

void RegisterSectionOperations();
