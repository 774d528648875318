#pragma once
// Inserting a whole document into an empty one, or over all of its text:
// the main text then takes the source's last section settings along.
class TDoc;
class TSection;

// The source's last section when its settings come along: no header or
// footer is being edited, the document is empty or its whole main text is
// selected, the source's last section was saved whole and no file is being
// inserted; nullptr otherwise.
TSection* WholeDocumentSection(TDoc& doc, TDoc& source);
// Inside the open step: the document's last main-text section takes the
// section's format, page setup and header and footer slots, and the note
// settings and reference formats of the source.
void TakeWholeDocumentSettings(TDoc& doc, const TDoc& source, const TSection& from);
