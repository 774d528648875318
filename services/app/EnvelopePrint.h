#pragma once
// Printing envelopes: the "Print Envelopes" dialog (printer, copies,
// collate, print to file) and the run, which sets each sheet up for the
// feed method and places the envelope on it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/GdiTypes.h"
#include "services/app/Envelopes.h"

class TForm;

struct TEnvelopePrintRequest {
    std::u16string Printer;
    std::u16string OutputFile; // "Print to file": a PDF
    int32_t Copies = 1;
    bool Collate = true;
};

// The dialog; true on OK with the request (the file already asked for).
bool RunEnvelopePrintDialog(TEnvelopePrintRequest& request);

// Whether the sheet of a feed method is landscape (methods 3 to 5).
bool EnvelopeSheetLandscape(int feedMethod);
// Where an envelope page of pageW x pageH lands on a sheet of sheetW x
// sheetH (any one unit) for a feed method: 1 centred horizontally, 2 at
// the right, 3 face up or 5 face down at the bottom, 4 centred
// vertically, else the top left corner.
POINT EnvelopeOffset(int feedMethod, bool faceUp, int32_t sheetW, int32_t sheetH, int32_t pageW, int32_t pageH);

// The print run for the form's current choices: the pages of the active
// document's selected envelopes, or a hidden document made of the job.
// False when nothing was printed (cancelled or failed; the user was told).
bool PrintEnvelopes(TDoc* active, TEnvelopeMode mode, const TEnvelopeJob& job);
// The same run without the dialog (tests, and the dialog's OK).
bool RunEnvelopePrintJob(TDoc* active, TEnvelopeMode mode, const TEnvelopeJob& job,
                         const TEnvelopePrintRequest& request);
