#pragma once
// The envelope: a section of the envelope's size at the caret holding the
// return and delivery addresses in their styles (one undoable step), and
// the count of envelope pages at the end of a document.
#include <cstdint>
#include <string>

class TDoc;
class TPar;

// Operation 48: returnAddress may be empty; keepSections 1 lets an empty
// paragraph that starts its section take the envelope without a break.
void InsertEnvelope(TDoc& doc, const std::u16string& deliveryAddress, const std::u16string& returnAddress,
                    uint8_t keepSections);
// Pages at the end (the first page never counted) that show a paragraph in
// an envelope style; stops at the first page without one.
int32_t CountEnvelopePages(TDoc& doc);
// A paragraph of the style Envelope Address or Envelope Return.
bool IsEnvelopeParagraph(TDoc& doc, const TPar* par);

void RegisterEnvelopeOperations();
