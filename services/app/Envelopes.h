#pragma once
// What goes on envelopes and where they come from: the envelope job of the
// Envelopes dialog, added to a document as envelope sections, and the test
// whether the active document shows envelopes to print.
#include <cstdint>
#include <string>

#include "services/app/AddressBook.h"

class TDoc;

enum TEnvelopeMode : uint8_t { emSelected = 0, emSingle = 1, emSeveral = 2 };

// What goes on the envelopes: one delivery address, or one envelope per
// addressee; the return address is empty when omitted.
struct TEnvelopeJob {
    std::u16string Delivery;
    TEnvAddressList Addressees;
    std::u16string Return;
};

// Appends the envelope sections at the caret; from the second addressee on
// each step is undone together with the one before. forPrinting: the
// document is a new empty one whose first section takes the first envelope.
void InsertEnvelopes(TDoc& doc, const TEnvelopeJob& job, bool forPrinting);
// Whether the caret's page (or the one selected range) shows an envelope;
// with neither, a document ending in envelope pages gets its caret at the
// end of the main text and is asked again.
bool OfferSelectedEnvelopes(TDoc& doc);
// The page whose body lines show the paragraph; -1 when none does.
int32_t PageOfParagraph(TDoc& doc, int32_t par);
