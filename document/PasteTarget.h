#pragma once
// The document a paste is going into, for the readers that shape what they
// read to fit it (the web reader's base format and text area).
#include <cstdint>

class TDoc;

// Set by the paste for its duration; null otherwise.
extern TDoc* PasteTargetDocument;

// Names the paste target while it lives and puts the previous one back.
class TPasteTargetScope {
public:
    explicit TPasteTargetScope(TDoc& doc) : Saved(PasteTargetDocument) { PasteTargetDocument = &doc; }
    ~TPasteTargetScope() { PasteTargetDocument = Saved; }
    TPasteTargetScope(const TPasteTargetScope&) = delete;
    TPasteTargetScope& operator=(const TPasteTargetScope&) = delete;

private:
    TDoc* Saved;
};

// The text area at the caret's paragraph: the section's text width and the
// page height less the top and bottom margins, in twips; 0 by 0 when the
// document has no paragraphs or section.
void GetTextAreaSize(TDoc& doc, int32_t& width, int32_t& height);
