#pragma once
// Printing a document: the print dialog's choices become a page list, the
// pages are placed on sheets (one or several a side, turned when they
// must be, shrunk when the margins fall outside the printer's printable
// area) and painted into a print job or a PDF file, one-sided, on a
// duplex unit, in two manual passes or as booklets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/GdiTypes.h"
#include "services/app/PrintLayout.h"

class TDoc;

enum TPrintRange : uint8_t { prAllPages = 0, prCurrentPage = 1, prPageRanges = 2, prSelection = 3 };

// What the print dialog hands to the run.
struct TPrintRequest {
    std::u16string Printer;    // the queue
    std::u16string OutputFile; // "Print to file": a PDF
    uint8_t Range = prAllPages;
    std::vector<int32_t> Pairs; // page index pairs; empty: the default range
    uint8_t Subset = psAllInRange;
    bool Reverse = false;
    int32_t Copies = 1;
    int32_t TypedCopies = 1;
    bool Collate = true;
    bool TwoSided = false;
    bool Booklets = false;
    int32_t BookletSize = BookletMax;
    bool CutLines = true;
    int PagesPerSheetIndex = 0;
    int ActualPaperIndex = 0; // 0 the document's page size, else 1 + standard size
    TDuplexCode Code;          // of the chosen printer when two-sided
};

// Print command (280): the dialog, then the run; failures are told to the user.
void PrintDocument(TDoc& doc);
// The run after the dialog; false when nothing was printed (cancelled,
// nothing to print or the printer failed; the user has been told).
bool RunPrintJob(TDoc& doc, const TPrintRequest& request);

// The sheet grid and margin check of a run without printing (no printer is
// made): the extra scale the margins need (1 when none), or -1 when the
// user cancelled at the warning.
double CheckPrintLayout(TDoc& doc, const TPrintRequest& request);

// The document laid out at a printer's resolution for painting into it, and
// back at the screen's zoom; the shared font is forgotten between contexts.
void SetPrintResolution(TDoc& doc, double resX, double resY);
void RestorePrintZoom(TDoc& doc);
void ForgetPrintFont();

// Trailing envelope pages, left out of "All pages".
int32_t EnvelopePageCountOf(TDoc& doc);
// Selects the main text of the last count pages, as the Envelopes dialog
// expects of envelopes to print from the document.
void SelectEnvelopePages(TDoc& doc, int32_t count);

// Minimum margins (twips) of the default printer for a page size,
// cached per size and orientation; empty without a default printer.
RECT GetPrinterMinMargins(int32_t width, int32_t height, uint8_t orientation);
// Of a named printer, uncached; none (a file) gives an empty rectangle.
RECT PrinterMinMarginsTwips(const std::u16string& printer, int32_t width, int32_t height, uint8_t orientation);

// True while a run paints.
extern bool Printing;
// The main window's look as a run begins: document windows and rulers
// show it while the document is laid out for the printer.
void SnapshotMainWindow();
void FreeMainWindowSnapshot();
// Paints a window's part of the snapshot; false when there is none.
bool PaintFromSnapshot(HWND window, HDC dc);

// Points where tests answer instead of the user or the printer.
struct TPrintTestHooks {
    // The two-sided prompts; empty: the prompt form.
    std::function<bool(int step, int32_t count)> TwoSidePrompt;
    // The printer's minimum margins (twips) for a sheet; empty: the printer's.
    std::function<RECT(int32_t width, int32_t height, uint8_t orientation)> MinMargins;
    // Each sheet before it ends (tests read the cell places).
    std::function<void(HDC dc)> SheetEnding;
};
extern TPrintTestHooks PrintTestHooks;

void InstallPrinting();
