/*
 * Prints a document from the command or the command line, several pages to a sheet, two-sided or
 * as booklets if asked. PrintDocument prepares the view and gets a request; RunPrintJob turns it
 * into a page list, checks the layout and carries out a plan of small steps that place pages in
 * cells on sheets. These steps share the state behind Run, which is set for the length of a run.
 * The document itself is zoomed to the printer's resolution meanwhile, so RestoreScreenZoom must
 * come before a window paints it.
 */
#include "services/app/DocPrint.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocFlags.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Envelope.h"
#include "editing/Fields.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocSave.h"
#include "foundation/CommandLine.h"
#include "foundation/Constants.h"
#include "foundation/Options.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/PaintBox.h"
#include "layout/PaintDocView.h"
#include "layout/PaintLine.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Pen.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "platform/Print.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/WindowPaint.h"
#include "platform/vcl/Forms.h"
#include "resources/CommandIds.h"
#include "services/app/DocPreview.h"
#include "services/app/PrintDialog.h"

using namespace zrv::platform;

bool Printing = false;
TPrintTestHooks PrintTestHooks;

namespace {

TBitmap*& Snapshot()
{
    static TBitmap* bitmap = nullptr;
    return bitmap;
}

}

void SnapshotMainWindow()
{
    // The old picture goes first, so a failure further down leaves none rather than an outdated
    // one.
    FreeMainWindowSnapshot();
    TCustomForm* main = GetMainForm();
    if (!main || !main->HandleAllocated() || main->ClientWidth() <= 0 || main->ClientHeight() <= 0)
        return;
    auto* bitmap = new TBitmap;
    bitmap->SetSize(main->ClientWidth(), main->ClientHeight());
    if (!PaintWindowInto(main->Handle(), bitmap->Canvas()->Handle(), 0, 0)) {
        delete bitmap;
        return;
    }
    Snapshot() = bitmap;
}

void FreeMainWindowSnapshot()
{
    delete Snapshot();
    Snapshot() = nullptr;
}

// Copies the part of the snapshot that lies under the given window, found by mapping the window's
// client origin into the main window. False means that nothing was painted.
bool PaintFromSnapshot(HWND window, HDC dc)
{
    TCustomForm* main = GetMainForm();
    if (!Snapshot() || !main || !main->HandleAllocated())
        return false;
    POINT at{0, 0};
    MapWindowPoints(window, main->Handle(), &at, 1);
    RECT r{};
    GetClientRect(window, &r);
    BitBlt(dc, 0, 0, r.right, r.bottom, Snapshot()->Canvas()->Handle(), at.x, at.y, SRCCOPY);
    return true;
}

namespace {

// The print run state, from the dialog's OK to the end of the run.
struct TPrintRun {
    TDoc* PrintDoc = nullptr;
    // Created and deleted by RunPrintJob; it stays null when CheckPrintLayout only tests a layout.
    HDC PrinterDC = nullptr;
    TPrintRequest Req;
    // Zero-based page indexes in the order they print.
    std::vector<int32_t> PageList;
    int32_t PagesPerSheet = 1, SheetColumns = 1, SheetRows = 1;
    uint8_t SheetOrientation = 0;
    int32_t SheetWidth = 0, SheetHeight = 0;
    bool AllLandscape = false;
    // Shrinks the whole sheet, below 1.0 only when a page would reach into the printer's
    // unprintable margins.
    double PrintScale = 1.0;
    // Counts the cells used so far, with blank and skipped ones. Its remainder by PagesPerSheet is
    // the next cell's place on the sheet.
    int32_t CellCounter = 0;
    bool CutLinesOnThisSide = false;
    bool JobStarted = false, PageStarted = false;
    bool Failed = false;
    // The last sheet set-up and its minimum margins (twips).
    int32_t SetupWidth = -1, SetupHeight = -1;
    // Together with the sizes of -1 this matches no real page, which forces the first sheet
    // set-up.
    uint8_t SetupOrientation = 255;
    RECT MinMargins{};
    // The last zoomed page.
    int32_t ZoomWidth = -1, ZoomHeight = -1;
    uint8_t ZoomOrientation = 255;
    bool ZoomTurned = false;
    double Scale = 1.0; // e of that page
    int32_t Dpi = 600;
    RECT Grid{}; // the sheet's page grid, device pixels
    std::vector<std::pair<int32_t, int32_t>> Papers; // of the queue, tenths of a millimetre
    bool CustomPaper = true;                          // the queue takes any size
};

// Points to a local variable of the running function, so it must be reset before that function
// returns.
TPrintRun* Run = nullptr;

// The screen zoom of the document, put back before any window may paint.
struct TSavedZoom {
    int32_t Zoom = 100, PixelZoom = 100, ResY = 96, ResX = 96;
    bool Changed = false;
};
TSavedZoom SavedZoom;

void ForgetSharedFont()
{
    if (FontManager) {
        FontManager->CurrentSharedFont = nullptr;
        FontManager->CurrentFontDC = nullptr;
    }
}

void SetDeviceResolution(TDoc& doc, double resX, double resY)
{
    TDocView& v = ViewOf(doc);
    // Saves the screen values only on the first call; a second page size in the same run would
    // otherwise overwrite them with printer values.
    if (!SavedZoom.Changed) {
        SavedZoom = {doc.Zoom, v.PixelZoom, v.ZoomedResolutionY, v.ZoomedResolutionX, true};
    }
    v.ZoomedResolutionY = std::max(1, int32_t(std::lround(resY)));
    v.ZoomedResolutionX = std::max(1, int32_t(std::lround(resX)));
    // Expresses the printer's resolution as a zoom in percent: 600 dpi against a screen of 96 dpi
    // gives 625.
    doc.Zoom = std::max(1, MulDiv(v.ZoomedResolutionY, 100, ScreenUnits.Resolution));
    v.PixelZoom = doc.Zoom;
    UpdateSectionPixelSizes(doc);
    RefreshPagePixels(doc);
}

void RestoreScreenZoom(TDoc& doc)
{
    // Does nothing when the zoom was not changed or is already back, so it may be called before
    // each prompt and again at the end.
    if (!SavedZoom.Changed)
        return;
    TDocView& v = ViewOf(doc);
    doc.Zoom = SavedZoom.Zoom;
    v.PixelZoom = SavedZoom.PixelZoom;
    v.ZoomedResolutionY = SavedZoom.ResY;
    v.ZoomedResolutionX = SavedZoom.ResX;
    SavedZoom.Changed = false;
    UpdateSectionPixelSizes(doc);
    RefreshPagePixels(doc);
    ForgetSharedFont();
    if (Run) {
        Run->ZoomWidth = -1; // the next page zooms again
        Run->ZoomOrientation = 255;
    }
}

void UpdateMainTextFieldsForPrinting(TDoc& doc)
{
    if (PageViewOptions.UpdateFieldsBeforePrinting) {
        TDocRange main;
        GetMainTextRange(doc, main);
        UpdateFieldsInRange(doc, nullptr, &main);
    }
}

// PRINTDATE fields show the run's time: in the main text when fields are
// updated for printing, in headers and footers always.
void ShowPrintTime(TDoc& doc)
{
    UpdateMainTextFieldsForPrinting(doc);
    TFieldTypeSet printDate;
    printDate.Add(ftPrintDate);
    if (HeadersFootersHaveFields(doc, printDate)) {
        const int32_t last = doc.StoryLastParagraph(stHeaders);
        TDocRange headers;
        headers.Start.Par = doc.StoryFirstParagraph(stHeaders);
        headers.End.Par = last;
        // The range spans the whole header story, from its first paragraph to the end of its last.
        headers.End.Offset = doc.GetParLength(last);
        // Results shown for a run are not kept for undo.
        PushOperation(&doc, nullptr);
        try {
            UpdateFieldsBody(doc, nullptr, &headers, printDate);
        } catch (...) {
            // The operation is taken off on the error path too, or later edits would run inside
            // it.
            PopOperation(&doc);
            throw;
        }
        PopOperation(&doc);
        doc.SetFlag(dfParChangedInStep, true);
        RefreshPageDependentFields(doc, true);
    }
}

TPageSetup& SetupOf(TPage& page) { return page.Section->PageSetup; }
bool IsLandscapePage(TPage& page) { return SetupOf(page).Landscape != 0; }

// A landscape page among others is printed turned on a sheet of several.
bool TurnedPage(TPage& page) { return Run->PagesPerSheet > 1 && !Run->AllLandscape && IsLandscapePage(page); }

RECT MinMarginsFor(const std::u16string& printer, int32_t w, int32_t h, uint8_t o)
{
    // A test's margins take precedence, so that layouts can be checked without a printer.
    if (PrintTestHooks.MinMargins)
        return PrintTestHooks.MinMargins(w, h, o);
    return PrinterMinMarginsTwips(printer, w, h, o);
}

// Prepares the printer for a sheet (twips).
void SetupSheet(int32_t width, int32_t height, uint8_t orientation)
{
    // With a chosen paper or several pages per sheet, the orientation decides which side is the
    // width: 12240 by 15840 in landscape becomes 15840 by 12240. Otherwise the page's own width
    // and height stand as they are.
    if (Run->Req.ActualPaperIndex > 0 || Run->PagesPerSheet > 1) {
        const int32_t a = std::min(width, height), b = std::max(width, height);
        width = orientation ? b : a;
        height = orientation ? a : b;
    }
    // Pages of the same set-up in a row leave the printer alone and keep the margins found before.
    if (width == Run->SetupWidth && height == Run->SetupHeight && orientation == Run->SetupOrientation)
        return;
    const int32_t shorter = std::min(width, height), longer = std::max(width, height);
    // Twips become tenths of a millimetre, the shorter side first: 1440 twips, one inch, give 1440
    // * 127 / 720 = 254.
    TPaperDim paper{MulDiv(shorter, 127, 720), MulDiv(longer, 127, 720)};
    const TPaperFit fit = SheetPaper(Run->Papers, Run->CustomPaper, paper.Width, paper.Height);
    paper = {fit.Width, fit.Height};
    const bool landscape = width > height;
    const int duplex = Run->Req.TwoSided ? DuplexField(Run->Req.Code, landscape) : DMDUP_SIMPLEX;
    SetupPrinterSheet(Run->PrinterDC, paper, landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT, duplex);
    // Output to a file passes an empty printer name, for which PrinterMinMarginsTwips answers with
    // zero margins.
    Run->MinMargins = MinMarginsFor(Run->Req.OutputFile.empty() ? Run->Req.Printer : std::u16string(), width, height,
                                    orientation);
    Run->SetupWidth = width;
    Run->SetupHeight = height;
    Run->SetupOrientation = orientation;
}

void SetupSheetForPage(TPage& page)
{
    const TPageSetup& s = SetupOf(page);
    if (Run->Req.ActualPaperIndex > 0) {
        // The index counts from 1, as 0 means that no other paper was chosen.
        const TPaperSizeRec& p = PaperSizeTable[size_t(Run->Req.ActualPaperIndex - 1)];
        SetupSheet(p.Width, p.Height, Run->PagesPerSheet > 1 ? Run->SheetOrientation : s.Landscape);
    } else if (Run->PagesPerSheet > 1) {
        SetupSheet(Run->SheetWidth, Run->SheetHeight, Run->SheetOrientation);
    } else {
        SetupSheet(s.Width, s.Height, s.Landscape);
    }
}

// e: the page's scale in its cell of the current sheet.
double CellScale(TPage& page)
{
    // Needs the sheet already set up for this page, because it divides SetupWidth and SetupHeight.
    // Two portrait pages of 12240 by 15840 side by side on a 15840 by 12240 sheet give the smaller
    // of 7920 / 12240 and 12240 / 15840, about 0.65. The lower bound of 1 keeps a zero size from
    // dividing.
    const TPageSetup& s = SetupOf(page);
    const bool turned = TurnedPage(page);
    const double w = turned ? s.Height : s.Width, h = turned ? s.Width : s.Height;
    return std::min(double(Run->SetupWidth) / Run->SheetColumns / std::max(1.0, w),
                    double(Run->SetupHeight) / Run->SheetRows / std::max(1.0, h));
}

TMarginBox PageMargins(TPage& page)
{
    const TPageSetup& s = SetupOf(page);
    // A header or footer begins nearer to the edge than the body text, so its distance counts
    // where there is one.
    const double top = page.HeaderBox ? s.HeaderDistance : s.TopMargin;
    const double bottom = page.FooterBox ? s.FooterDistance : s.BottomMargin;
    // On a turned page the margins move round with it: the page's top lies at the left of the cell
    // and its right side at the top.
    if (TurnedPage(page))
        return {top, double(s.RightMargin), bottom, double(s.LeftMargin)};
    return {double(s.LeftMargin), top, double(s.RightMargin), bottom};
}

// Cut lines are dotted lines along the grid.
void DrawCutLines()
{
    HDC dc = Run->PrinterDC;
    // The lines are drawn in plain device coordinates, so the placement of the last page must be
    // off.
    SetPrinterPlacement(dc, 0, 0, 0);
    HPEN pen = CreatePen(PS_DOT, 1, 0);
    HGDIOBJ old = SelectObject(dc, pen);
    const RECT& g = Run->Grid;
    const int32_t gw = g.right - g.left, gh = g.bottom - g.top;
    auto line = [&](int x1, int y1, int x2, int y2) {
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
    };
    // Vertical cuts fall between pairs of columns. Four columns get one line in the middle, eight
    // get three, and with up to three columns there is none.
    if (Run->SheetColumns > 3)
        for (int32_t b = 1; b <= Run->SheetColumns / 2 - 1; ++b) {
            const int x = g.left + 2 * b * (gw / Run->SheetColumns);
            line(x, g.top, x, g.bottom);
        }
    for (int32_t b = 1; b <= Run->SheetRows - 1; ++b) {
        const int y = g.top + b * (gh / Run->SheetRows);
        line(g.left, y, g.right, y);
    }
    // The frame is drawn only where the grid may end short of the paper's edge, on a chosen paper
    // or a shrunk sheet.
    if (Run->Req.ActualPaperIndex > 0 || Run->PrintScale < 1.0) {
        line(g.left, g.top, g.right, g.top);
        line(g.right, g.top, g.right, g.bottom);
        line(g.right, g.bottom, g.left, g.bottom);
        line(g.left, g.bottom, g.left, g.top);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void EndSheet()
{
    // Harmless when no sheet is open, which lets several steps of the plan close the sheet without
    // asking first.
    if (!Run->PageStarted)
        return;
    // The lines go on last, over the finished pages and before the page is handed to the printer.
    // The mark is then cleared, so the next side needs a cut cell of its own.
    if (Run->Req.CutLines && Run->CutLinesOnThisSide && Run->PagesPerSheet > 2)
        DrawCutLines();
    Run->CutLinesOnThisSide = false;
    if (PrintTestHooks.SheetEnding)
        PrintTestHooks.SheetEnding(Run->PrinterDC);
    EndPrintPage(Run->PrinterDC);
    Run->PageStarted = false;
}

bool StartPrintJob()
{
    std::u16string why;
    if (StartPrintDoc(Run->PrinterDC, why) <= 0) {
        ShowErrorBox("Cannot initialize printer.\r\r" + Utf16ToUtf8(why));
        // Failed makes RunPlan stop before its next step and keeps the job from counting as
        // printed.
        Run->Failed = true;
        return false;
    }
    Run->JobStarted = true;
    return true;
}

void EndPrintJob()
{
    if (!Run->JobStarted)
        return;
    // A half-filled sheet must be finished before the document is closed, or the job would end
    // inside an open page.
    EndSheet();
    EndPrintDoc(Run->PrinterDC);
    Run->JobStarted = false;
}

bool StartSheet()
{
    // The sheet is opened by the first cell that needs it and stays open for the others, so
    // calling this for each page is fine.
    if (Run->PageStarted)
        return true;
    if (StartPrintPage(Run->PrinterDC) <= 0) {
        Run->Failed = true;
        return false;
    }
    Run->PageStarted = true;
    SetBkMode(Run->PrinterDC, TRANSPARENT);
    // Makes the first text of the sheet pick its font afresh instead of relying on one remembered
    // from before.
    ForgetSharedFont();
    return true;
}

void CountCell()
{
    Run->CellCounter++;
    // With four pages per sheet the cells that bring the counter to 4, 8 and so on close the
    // sheet.
    if (Run->CellCounter % Run->PagesPerSheet == 0)
        EndSheet();
}

void PrintPageInCell(int32_t index)
{
    TDoc& doc = *Run->PrintDoc;
    TPage* page = PageAt(doc, index);
    if (!page || !page->Section)
        return;
    SetupSheetForPage(*page);
    const TPageSetup& s = SetupOf(*page);
    const bool turned = TurnedPage(*page);
    // Zooming lays the whole document's pixels out again, so it is done only when size,
    // orientation or turning differ from the last page, or when a prompt has put the screen zoom
    // back.
    if (s.Width != Run->ZoomWidth || s.Height != Run->ZoomHeight || s.Landscape != Run->ZoomOrientation ||
        turned != Run->ZoomTurned || !SavedZoom.Changed) {
        Run->Scale = CellScale(*page);
        // The scale is put into the resolution: 600 dpi at a cell scale of 0.5 lays the page out
        // at 300 dpi, half as large on the paper.
        const double res = Run->Dpi * Run->Scale * Run->PrintScale;
        SetDeviceResolution(doc, res, res);
        Run->ZoomWidth = s.Width;
        Run->ZoomHeight = s.Height;
        Run->ZoomOrientation = s.Landscape;
        Run->ZoomTurned = turned;
    }
    const int32_t pw = page->PixelBounds.Right - page->PixelBounds.Left;
    const int32_t ph = page->PixelBounds.Bottom - page->PixelBounds.Top;
    // A turned page takes up its height across the cell and its width down it.
    const int32_t cellW = turned ? ph : pw, cellH = turned ? pw : ph;
    // The sheet at the page's zoom, in device pixels.
    const double sheetPx = double(Run->Dpi) * Run->PrintScale / 1440;
    // P and Q are the sheet's size in device pixels after shrinking: 12240 twips at 600 dpi and no
    // shrinking give 5100.
    const int32_t P = int32_t(std::lround(Run->SetupWidth * sheetPx));
    const int32_t Q = int32_t(std::lround(Run->SetupHeight * sheetPx));
    const int32_t k = Run->CellCounter % Run->PagesPerSheet;
    // Cells fill row by row: on a sheet of 2 by 2, counter 5 gives k = 1, the second column of the
    // first row.
    const int32_t column = k % Run->SheetColumns, row = k / Run->SheetColumns;
    // The cell's corner plus half of the room the page leaves in it, so pages smaller than their
    // cell are centred.
    int32_t x = MulDiv(column, P, Run->SheetColumns) +
                int32_t(std::lround((double(P) / Run->SheetColumns - cellW) / 2));
    int32_t y = MulDiv(row, Q, Run->SheetRows) + int32_t(std::lround((double(Q) / Run->SheetRows - cellH) / 2));
    int32_t gx = 0, gy = 0;
    if (Run->PrintScale < 1.0) {
        // The strip freed by shrinking is split evenly between opposite edges. At 0.9 a width of
        // 5100 pixels becomes 4590, with 255 on either side.
        const double full = double(Run->Dpi) / 1440 * (1 - Run->PrintScale) / 2;
        gx = int32_t(std::lround(Run->SetupWidth * full));
        gy = int32_t(std::lround(Run->SetupHeight * full));
        x += gx;
        y += gy;
    }
    // Kept for DrawCutLines, which runs when the sheet ends and no longer knows the page.
    Run->Grid = RECT{gx, gy, gx + P, gy + Q};
    if (!StartSheet())
        return;
    // The last argument is the page's width in pixels for a turned page and 0 for an upright one.
    SetPrinterPlacement(Run->PrinterDC, x, y, turned ? pw : 0);
    PaintBox(*page, Run->PrinterDC, 0, 0, pmAll);
    // Reset before the cell is counted, because counting may end the sheet and draw on it without
    // a page placement.
    SetPrinterPlacement(Run->PrinterDC, 0, 0, 0);
    CountCell();
}

void PrintCell(int32_t position)
{
    if (Run->PagesPerSheet == 1) {
        if (position < int32_t(Run->PageList.size()))
            PrintPageInCell(Run->PageList[size_t(position)]);
    } else if (position < int32_t(Run->PageList.size())) {
        PrintPageInCell(Run->PageList[size_t(position)]);
    } else {
        // A position past the list is an empty cell, as when five pages go four to a sheet. It is
        // counted but paints nothing, so the cells after it keep their places.
        CountCell();
    }
    DocServices.Progress(Run->CellCounter);
}

int OptionalMessageWithNumber(int number, int32_t value)
{
    std::string text = OptionalMessages[number].Text;
    // Works on a copy of the text, replacing just the first "%d"; a text without one is shown
    // unchanged.
    const size_t at = text.find("%d");
    if (at != text.npos)
        text.replace(at, 2, std::to_string(value));
    return ShowOptionalMessage(text, mkWarning, number);
}

bool PreparePrintLayout()
{
    TDoc& doc = *Run->PrintDoc;
    std::vector<TPage*> pages;
    pages.reserve(Run->PageList.size());
    for (int32_t index : Run->PageList)
        if (TPage* p = PageAt(doc, index); p && p->Section)
            pages.push_back(p);
    // With no usable pages there is nothing to measure, and the defaults of one page per sheet at
    // full size stand.
    if (pages.empty())
        return true;
    Run->PagesPerSheet = PagesPerSheetOf(Run->Req.PagesPerSheetIndex);
    Run->SheetColumns = Run->SheetRows = 1;
    if (Run->PagesPerSheet > 1) {
        Run->AllLandscape = std::all_of(pages.begin(), pages.end(), [](TPage* p) { return IsLandscapePage(*p); });
        int32_t maxW = 0, maxH = 0;
        for (TPage* p : pages) {
            const TPageSetup& s = SetupOf(*p);
            // A landscape page among portrait ones is measured as it will lie, turned: 15840 by
            // 12240 counts as 12240 by 15840. If all are landscape the sheet itself can follow
            // them and nothing is swapped.
            const bool swap = IsLandscapePage(*p) && !Run->AllLandscape;
            maxW = std::max(maxW, swap ? s.Height : s.Width);
            maxH = std::max(maxH, swap ? s.Width : s.Height);
        }
        int32_t refW = SetupOf(*pages.front()).Width, refH = SetupOf(*pages.front()).Height;
        if (Run->Req.ActualPaperIndex > 0) {
            refW = PaperSizeTable[size_t(Run->Req.ActualPaperIndex - 1)].Width;
            refH = PaperSizeTable[size_t(Run->Req.ActualPaperIndex - 1)].Height;
        }
        // The grid is chosen for the largest page of the list, so that one cell size serves them
        // all. The reference paper is the chosen one, else the first page's.
        const TSheetGrid g = ChooseSheetGrid(Run->PagesPerSheet, maxW, maxH, refW, refH);
        Run->SheetColumns = g.Columns;
        Run->SheetRows = g.Rows;
        Run->SheetOrientation = g.Orientation;
        Run->SheetWidth = g.Width;
        Run->SheetHeight = g.Height;
    }
    // The margin check; pages of one size and orientation give one answer.
    Run->PrintScale = 1.0;
    int32_t section = -1;
    // Walks backwards so that section ends up as that of the first page in the list that does not
    // fit, the one the message names.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        TPage& page = **it;
        const TPageSetup& s = SetupOf(page);
        // Must come first in the loop: the scale below reads the sheet size and minimum margins
        // that this sets.
        SetupSheetForPage(page);
        const bool turned = TurnedPage(page);
        const RECT& m = Run->MinMargins;
        const double scale = PageMarginScale(
            Run->SetupWidth, Run->SetupHeight, CellScale(page), Run->SheetColumns, Run->SheetRows,
            turned ? s.Height : s.Width, turned ? s.Width : s.Height, PageMargins(page),
            TMarginBox{double(m.left), double(m.top), double(m.right), double(m.bottom)});
        if (scale < 1.0) {
            section = page.Section->Number;
            // The smallest scale applies to the whole run, so that pages of one document do not
            // come out in different sizes.
            Run->PrintScale = std::min(Run->PrintScale, scale);
        }
    }
    if (Run->PrintScale < 1.0) {
        const int answer = Run->Req.ActualPaperIndex > 0 || Run->PagesPerSheet > 1
                               ? ShowOptionalMessage(OptionalMessages[20].Text, mkWarning, 20)
                               : OptionalMessageWithNumber(19, section + 1);
        if (answer == mrCancel)
            return false;
        // "No" prints at full size and accepts that the edges may be cut off; "Cancel" ends the
        // run, and another answer keeps the reduced scale.
        if (answer == mrNo)
            Run->PrintScale = 1.0;
    }
    // The print scale may have changed, so the first page has to set its resolution anew.
    Run->ZoomWidth = -1;
    Run->ZoomOrientation = 255;
    return true;
}

bool TwoSidePrompt(int step, int32_t count)
{
    // Windows may paint the document while the prompt is up, so it goes back to the screen zoom.
    // The next page zooms again by itself.
    RestoreScreenZoom(*Run->PrintDoc);
    if (PrintTestHooks.TwoSidePrompt)
        return PrintTestHooks.TwoSidePrompt(step, count);
    const std::u16string name = Run->Req.OutputFile.empty() ? Run->Req.Printer : Run->Req.OutputFile;
    return ShowTwoSidePrintPrompt(name, count, step, Run->Req.Code);
}

void RunPlan(const std::vector<TPrintOp>& plan)
{
    for (const TPrintOp& op : plan) {
        // Checked before each step, since a sheet or job that could not start makes the rest
        // pointless.
        if (Run->Failed)
            return;
        switch (op.Kind) {
        case poPrompt:
            // The job is closed before the question, so that the sheets of the first side are
            // handed over before the user is asked about the paper.
            EndPrintJob();
            if (!TwoSidePrompt(op.Value, op.Count))
                return;
            break;
        case poStartJob:
            if (!StartPrintJob())
                return;
            break;
        case poEndJob: EndPrintJob(); break;
        case poCutCell:
            // Set before the cell prints, because that cell may be the last one and end the sheet,
            // which is when the lines are drawn.
            Run->CutLinesOnThisSide = true;
            PrintCell(op.Value);
            break;
        case poCell: PrintCell(op.Value); break;
        case poBlankSheet:
            // Closes a sheet still open, then starts and ends one with nothing on it, which yields
            // an empty side.
            EndSheet();
            if (StartSheet())
                EndSheet();
            break;
        case poSkipCell: Run->CellCounter++; break;
        case poEndSide:
            // Fills up the rest of a side by counting only: with four per sheet, counter 6 ends
            // the sheet and moves on to 8, so the next cell is the first of a new sheet.
            if (Run->CellCounter % Run->PagesPerSheet) {
                EndSheet();
                Run->CellCounter += Run->PagesPerSheet - Run->CellCounter % Run->PagesPerSheet;
            }
            break;
        }
    }
}

// The minimum-margin cache of the default printer.
struct TCachedMinMargins {
    int32_t PageWidth, PageHeight;
    uint8_t Orientation;
    RECT MinMargins;
};
std::vector<TCachedMinMargins>& MinMarginCache()
{
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static auto* cache = new std::vector<TCachedMinMargins>;
    return *cache;
}
std::u16string& MinMarginCachePrinter()
{
    static auto* name = new std::u16string;
    return *name;
}

}

RECT PrinterMinMarginsTwips(const std::u16string& printer, int32_t width, int32_t height, uint8_t orientation)
{
    RECT m{0, 0, 0, 0};
    if (printer.empty())
        return m;
    const TPaperDim paper{MulDiv(std::min(width, height), 127, 720), MulDiv(std::max(width, height), 127, 720)};
    RECT mils;
    // An unknown printer or a failed query gives zero margins, which makes the layout check treat
    // the whole sheet as printable.
    if (!PrinterMinMargins(printer, paper, orientation != 0 || width > height, mils))
        return m;
    // Thousandths of an inch to twips.
    auto twips = [](LONG v) { return MulDiv(v / 10, 72, 5); };
    return RECT{twips(mils.left), twips(mils.top), twips(mils.right), twips(mils.bottom)};
}

RECT GetPrinterMinMargins(int32_t width, int32_t height, uint8_t orientation)
{
    const std::u16string printer = DefaultPrinterName();
    if (printer.empty())
        return RECT{0, 0, 0, 0};
    auto& cache = MinMarginCache();
    // The cache holds the margins of one printer only and is emptied when the default printer
    // changes. Within it size and orientation must match exactly, and zero margins are remembered
    // as well.
    if (printer != MinMarginCachePrinter()) {
        cache.clear();
        MinMarginCachePrinter() = printer;
    }
    for (const TCachedMinMargins& c : cache)
        if (c.PageWidth == width && c.PageHeight == height && c.Orientation == orientation)
            return c.MinMargins;
    const RECT m = PrinterMinMarginsTwips(printer, width, height, orientation);
    cache.push_back({width, height, orientation, m});
    return m;
}

int32_t EnvelopePageCountOf(TDoc& doc) { return CountEnvelopePages(doc); }

void SetPrintResolution(TDoc& doc, double resX, double resY) { SetDeviceResolution(doc, resX, resY); }

void RestorePrintZoom(TDoc& doc) { RestoreScreenZoom(doc); }

void ForgetPrintFont() { ForgetSharedFont(); }

double CheckPrintLayout(TDoc& doc, const TPrintRequest& request)
{
    TPrintRun run;
    run.PrintDoc = &doc;
    run.Req = request;
    std::vector<int32_t> pairs = request.Pairs;
    if (pairs.empty() && PageCount(doc) > 0)
        pairs = {0, PageCount(doc) - 1};
    run.PageList = ExpandPageList(pairs, request.Subset, request.Reverse);
    // Saves and restores the pointer around the check, since the helpers read Run and the local
    // one ends with this function.
    TPrintRun* outer = Run;
    Run = &run;
    const bool ok = PreparePrintLayout();
    Run = outer;
    // -1 tells that the user cancelled the margin question; otherwise the result is the scale to
    // print with, 1.0 when all fits.
    return ok ? run.PrintScale : -1;
}

bool RunPrintJob(TDoc& doc, const TPrintRequest& request)
{
    PaginateAll(doc);
    const int32_t pageCount = PageCount(doc);
    // Envelope pages stand at the end of the document and are left out of a default range: of 10
    // pages with 2 envelopes, pages 0 to 7 print. A selection has none to leave out.
    const int32_t envelopes = request.Range == prSelection ? 0 : EnvelopePageCountOf(doc);
    std::vector<int32_t> pairs = request.Pairs;
    if (request.Range == prCurrentPage && pairs.empty()) {
        // The caret's page is forced into the existing pages, so an outdated number cannot name
        // one that is gone.
        const int32_t current = std::clamp(ViewOf(doc).CaretPage, 0, std::max(0, pageCount - 1));
        pairs = {current, current};
    }
    if (pairs.empty() && pageCount - envelopes > 0)
        pairs = {0, pageCount - envelopes - 1};
    TPrintRun run;
    run.PrintDoc = &doc;
    run.Req = request;
    run.Req.Copies = std::max(1, request.Copies);
    run.PageList = ExpandPageList(pairs, request.Subset, request.Reverse);
    if (run.PageList.empty()) {
        ShowInfoBox("No pages to print.");
        return false;
    }
    std::u16string why;
    TPrintTarget target;
    target.Printer = request.Printer;
    target.OutputFile = request.OutputFile;
    const std::u16string& path = doc.FileName;
    const size_t slash = path.find_last_of(u"/\\:");
    target.DocName = slash == path.npos ? path : path.substr(slash + 1);
    run.PrinterDC = CreatePrinterDC(target, why);
    if (!run.PrinterDC) {
        ShowErrorBox("Cannot initialize printer.\r\r" + Utf16ToUtf8(why));
        return false;
    }
    // The vertical resolution is used for both directions in the placing of pages.
    run.Dpi = GetDeviceCaps(run.PrinterDC, LOGPIXELSY);
    // Without a real printer the paper list stays empty and any size is accepted.
    if (request.OutputFile.empty()) {
        for (const TPaperDim& p : PrinterPaperSizes(request.Printer))
            run.Papers.emplace_back(p.Width, p.Height);
        run.CustomPaper = PrinterTakesCustomPaper(request.Printer);
    }
    Run = &run;
    Printing = true;
    const TDateTime oldPrintTime = DocPropsOf(doc).PrintTime;
    // Set before the fields are refreshed, as they show this time; the old value comes back if
    // nothing was printed.
    DocPropsOf(doc).PrintTime = Now();
    ShowPrintTime(doc);
    // From here to the matching pops the document must not paint its window, because its pixel
    // sizes will be the printer's.
    doc.PushFlagsOn(dfNoWindow, dfPaintsToDevice);
    doc.PushFlagOn(dfPaintLocked);
    bool printed = false;
    if (PreparePrintLayout()) {
        TPrintPlanInput in;
        in.Entries = int32_t(run.PageList.size());
        in.Copies = run.Req.Copies;
        in.TypedCopies = std::max(1, request.TypedCopies);
        // Several pages per sheet always collate, whatever the request says, and booklets always
        // count as two-sided.
        in.Collate = run.PagesPerSheet > 1 || request.Collate;
        in.TwoSided = request.TwoSided || request.Booklets;
        in.Booklets = request.Booklets;
        in.Code = request.Code;
        in.PagesPerSheet = run.PagesPerSheet;
        in.SheetColumns = run.SheetColumns;
        in.BookletSize = request.BookletSize;
        // A booklet sheet folds between two pages, so its columns must come in pairs; an odd
        // number is refused before a job starts.
        if (request.Booklets && run.SheetColumns % 2 != 0) {
            ShowInfoBox("Sorry but Landscape mode documents cannot be printed as booklets.\r\rTo print this document as a "
                        "booklet, please change its orientation to Portrait.\rIf this document already has Portrait "
                        "page orientation, please try to print again with a different number of pages per sheet "
                        "side.");
        } else {
            const std::vector<TPrintOp> plan = PlanPrintRun(in);
            DocServices.BeginProgress(u"Printing...", std::max(1, PlanCellCount(plan)));
            RunPlan(plan);
            // Closes the job if the plan stopped halfway; after a plan that ran to its end it
            // finds nothing to do.
            EndPrintJob();
            DocServices.EndProgress(false);
            // A run counts as printed only if no step failed and at least one sheet came out, so a
            // refused first prompt gives false.
            printed = !run.Failed && PrintedSheetCount(run.PrinterDC) > 0;
        }
    }
    // The zoom goes back before the flags are popped, so painting is allowed again only when the
    // screen sizes are in place.
    RestoreScreenZoom(doc);
    doc.PopFlag();
    doc.PopFlags(2);
    // The output is finished while the printer context still exists, since it is deleted just
    // below. A failure here turns the result back to false.
    if (printed && !FinishPrinterOutput(run.PrinterDC, why)) {
        ShowErrorBox("Cannot initialize printer.\r\r" + Utf16ToUtf8(why));
        printed = false;
    }
    ForgetSharedFont();
    DeleteDC(run.PrinterDC);
    Printing = false;
    Run = nullptr;
    if (!printed)
        DocPropsOf(doc).PrintTime = oldPrintTime;
    // The view is laid out again at the screen zoom.
    RefreshPagePixels(doc);
    ArrangePages(doc);
    return printed;
}

namespace {

// Printing from the command line: switch pt names the printer after the
// file, npd takes the dialog's defaults without showing it.
bool CommandLineRequest(TDoc& doc, TPrintRequest& request, bool& handled)
{
    handled = false;
    if (CommandLineParse().PrintMode != 2)
        return false;
    if (CommandLineParse().PrintTo) {
        handled = true;
        const std::vector<std::u16string>& args = CommandLineArgs();
        // The printer's name stands two places after the switch, with the file between them, so
        // the loop stops where i + 2 would pass the end. If the switch occurs twice the later one
        // wins.
        for (size_t i = 1; i + 2 < args.size(); ++i)
            if (SwitchIndexOf(args[i]) == swPT)
                request.Printer = args[i + 2];
        return !request.Printer.empty();
    }
    if (HasSwitch(swNPD)) {
        handled = true;
        request.Printer = DefaultPrinterName();
        // The last page before the envelopes, zero-based; below 0 the range stays empty and
        // RunPrintJob works out its own.
        const int32_t last = PageCount(doc) - EnvelopePageCountOf(doc) - 1;
        if (last >= 0)
            request.Pairs = {0, last};
        if (request.Printer.empty())
            ShowErrorBox("Cannot initialize printer.\r\rNo printer is installed.");
        return !request.Printer.empty();
    }
    return false;
}

}

void PrintDocument(TDoc& doc)
{
    const int32_t viewKind = doc.ViewKind;
    if (viewKind != vkPrintLayout)
        SetViewMode(doc, vkPrintLayout);
    // Pages print whole: hidden white space shows for the run.
    const bool whiteSpaceHidden = HidesWhiteSpace(doc);
    if (whiteSpaceHidden)
        OptionsHooks().ExecuteCommand(cmShowWhiteSpace);
    // Fields come before pagination, because new results may change the length of the text and
    // with it the number of pages the dialog offers.
    UpdateMainTextFieldsForPrinting(doc);
    PaginateAll(doc);
    // Taken once the view is ready and before the dialog opens, so there is a picture to paint
    // from while the document is at the printer's resolution.
    SnapshotMainWindow();
    TPrintRequest request;
    bool printed = false;
    bool fromCommandLine = false;
    const bool chosen = CommandLineRequest(doc, request, fromCommandLine);
    // When the command line asked for printing its answer decides alone and the dialog does not
    // appear.
    if (fromCommandLine ? chosen : RunPrintDialog(doc, request)) {
        if (request.Range == prSelection) {
            TDoc* scratch = DocIOHooks.CopySelectionToScratch(&doc);
            if (!scratch) {
                ShowErrorBox("Cannot initialize printer.");
            } else {
                // The page pairs refer to the full document and mean nothing in the scratch copy,
                // which prints whole and is deleted afterwards.
                request.Pairs.clear();
                printed = RunPrintJob(*scratch, request);
                delete scratch;
            }
        } else {
            printed = RunPrintJob(doc, request);
        }
    }
    FreeMainWindowSnapshot();
    // The same command toggles the setting back, so it must run exactly when it ran before; the
    // view kind is restored after it.
    if (whiteSpaceHidden)
        OptionsHooks().ExecuteCommand(cmShowWhiteSpace);
    if (doc.ViewKind != viewKind)
        SetViewMode(doc, viewKind);
    ViewWindowHooks.Repaint(doc);
    // The envelopes were held back from a default range, so they are offered now, but only after a
    // successful run that was not a selection.
    const int32_t envelopes = printed && request.Range != prSelection ? EnvelopePageCountOf(doc) : 0;
    if (envelopes > 0 &&
        ShowOptionalMessage(OptionalMessages[13].Text, mkConfirmation, 13) == mrYes) {
        // The selection tells the envelope command which pages to work on; afterwards the caret
        // goes to the end of the main text.
        SelectEnvelopePages(doc, envelopes);
        OptionsHooks().ExecuteCommand(cmEnvelopes);
        const int32_t last = doc.StoryLastParagraph(stMain);
        MoveCaretTo(doc, last, std::max(0, doc.GetParLength(last) - 1), 0);
        ViewWindowHooks.Repaint(doc);
    }
}

void SelectEnvelopePages(TDoc& doc, int32_t count)
{
    const int32_t pages = PageCount(doc);
    TPar* first = nullptr;
    int32_t firstOffset = 0;
    TPar* last = nullptr;
    int32_t lastOffset = 0;
    // A count larger than the number of pages starts at page 0.
    for (int32_t i = std::max(0, pages - count); i < pages; ++i) {
        TPage* page = PageAt(doc, i);
        TList* lines = page ? page->CollectLines(AreaBit(arBody)) : nullptr;
        if (!lines)
            continue;
        for (int k = 0; k < lines->Count(); ++k) {
            const TLine* line = lines->Obj<TLine>(k);
            if (!first) {
                first = line->Paragraph;
                firstOffset = line->First;
            }
            last = line->Paragraph;
            // Overwritten by each line, so after the loops it holds the end of the last body line,
            // while first keeps the start of the first one.
            lastOffset = line->First + line->Count;
        }
        lines->Release();
    }
    if (!first || !last)
        return;
    const int32_t lastPar = last->GetIndex();
    // The selection ends before the closing paragraph mark of the main text.
    lastOffset = std::min(lastOffset, std::max(0, doc.GetParLength(lastPar) - (lastPar == doc.StoryLastParagraph(stMain))));
    SetSelection(doc, first->GetIndex(), firstOffset, 0, lastOffset, lastPar);
}

void InstallPrinting()
{
    ViewPaintServices.UnprintableMargins = [](TDoc& doc, TPage& page, RECT& margins) {
        // False leaves the margins untouched, for a page without a section or when there is no
        // default printer.
        if (!page.Section || DefaultPrinterName().empty())
            return false;
        const TPageSetup& s = page.Section->PageSetup;
        // Goes through the cached lookup, so repeated painting of same-sized pages does not query
        // the printer each time.
        const RECT m = GetPrinterMinMargins(s.Width, s.Height, s.Landscape);
        margins = RECT{TwipsToPixelsX(doc, m.left), TwipsToPixelsY(doc, m.top), TwipsToPixelsX(doc, m.right),
                       TwipsToPixelsY(doc, m.bottom)};
        return true;
    };
    ViewPaintServices.PaintingPreviewImage = PaintingPreviewImage;
    OptionsHooks().DocInPrintPreview = [](TDoc* doc) { return doc->View && ViewOf(*doc).PrintPreview != 0; };
    OptionsHooks().PrintMode = [] { return int(CommandLineParse().PrintMode); };
}
