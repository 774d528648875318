#pragma once
// Printers through the system's print service (CUPS): the queues, their
// papers and printable areas, the printer's own settings dialog, and
// device contexts that paint sheets into a print job or into a PDF file.
// A PDF is written to a new file in the target's folder and renamed over
// the target only when the run completes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/GdiTypes.h"

namespace zrv::platform {

struct TPrinterInfo {
    std::u16string Name;
    std::u16string Description;
    std::u16string Location;
    std::u16string Model;
    std::u16string State; // "Ready", "Printing", "Stopped"
    bool IsDefault = false;
};
// The queues, the default first; empty when there is no print service.
std::vector<TPrinterInfo> ListPrinters();
std::u16string DefaultPrinterName();
// Tests: the queues ListPrinters reports in place of the print system's
// (null: the system's again).
void UsePrinterListForTests(const std::vector<TPrinterInfo>* printers);

// Paper sizes in tenths of a millimetre, the shorter side first.
struct TPaperDim {
    int32_t Width = 0;
    int32_t Height = 0;
};
std::vector<TPaperDim> PrinterPaperSizes(const std::u16string& printer);
// The printer's minimum margins in thousandths of an inch for a sheet
// (tenths of a millimetre, portrait order); false when the printer is
// unknown.
bool PrinterMinMargins(const std::u16string& printer, const TPaperDim& paper, bool landscape, RECT& margins);
// Whether the queue takes paper of any size (a file always does).
bool PrinterTakesCustomPaper(const std::u16string& printer);
// Whether the queue can print both sides itself.
bool PrinterSupportsDuplex(const std::u16string& printer);

// Where a run goes: a queue, or a PDF file.
struct TPrintTarget {
    std::u16string Printer;
    std::u16string OutputFile;
    int32_t Resolution = 600;
    std::u16string DocName;
};
// A device context for the target; null with the reason. The sheet and
// the duplex mode are set before each page with SetupPrinterSheet.
HDC CreatePrinterDC(const TPrintTarget& target, std::u16string& error);
bool IsPrinterDC(HDC dc);
// The paper (tenths of a millimetre, the shorter side first), orientation
// (DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE) and duplex value (DMDUP_*)
// of the sheets started from now on.
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;
void SetupPrinterSheet(HDC dc, const TPaperDim& paper, int orientation, int duplex);
// Where the next drawing lands on the sheet (device pixels): the
// context's origin moves to (x, y); with turnedWidth > 0 the drawing, a
// page that many pixels wide, is turned 90 degrees counter-clockwise (its
// top edge along the left), still as vector drawing.
void SetPrinterPlacement(HDC dc, int x, int y, int turnedWidth);
// A job: > 0 when it started; the reason when not. A PDF target keeps one
// file for all the jobs of the context (the passes of two-sided printing
// follow each other in it).
int StartPrintDoc(HDC dc, std::u16string& error);
int StartPrintPage(HDC dc);
int EndPrintPage(HDC dc);
int EndPrintDoc(HDC dc);
// Completes the output (the PDF file takes its name); false with the
// reason. Deleting the context without it discards a PDF.
bool FinishPrinterOutput(HDC dc, std::u16string& error);
// Sheets started since the context was made.
int32_t PrintedSheetCount(HDC dc);

// The print system's page-setup dialog for a printer ("Properties...");
// true on OK.
bool RunPrinterPropertiesDialog(HWND owner, const std::u16string& printer);

}
