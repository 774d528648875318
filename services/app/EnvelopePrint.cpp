#include "services/app/EnvelopePrint.h"

#include <algorithm>
#include <cmath>

#include "dialogs/DlgBase.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "formats/native/DocIO.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/PaintBox.h"
#include "layout/PaintLine.h"
#include "layout/Paginate.h"
#include "platform/DC.h"
#include "platform/Print.h"
#include "platform/Unicode.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/DocPrint.h"
#include "services/app/PrintDialog.h"
#include "services/app/PrintLayout.h"

using namespace zrv::platform;


namespace {

constexpr int HelpPrintEnvelopes = 36000;

// The last accepted choice of the run, kept apart from the document printer's.
TEnvelopePrintRequest& LastEnvelopePrinter()
{
    static TEnvelopePrintRequest last;
    return last;
}

class TPrintEnvForm : public TFormatDlgForm {
public:
    explicit TPrintEnvForm(TComponent* AOwner) : TFormatDlgForm(AOwner, u"Print Envelopes", HelpPrintEnvelopes)
    {
        Printers = ListPrinters();
        TGroupBox* group = NewGroup(this, u"Printer");
        std::vector<std::u16string> names;
        for (const auto& p : Printers)
            names.push_back(p.Name);
        PrinterCmbBx = NewList(group, 0, names);
        PrintToFileChkBx = NewCheck(group, u"Print to fi&le", 0, false);
        CopiesEdt = NewNumber(this, 1, 1, 9999, 0, u"", 1);
        CollateChkBx = NewCheck(this, u"C&ollate", 0, false);
        TLayoutGrid inner(ScaleByUIFont(5), ScaleByUIFont(8));
        inner.AddSpace(0, 0, 1, ScaleByUIFont(6)); // the caption
        AddLabelled(inner, u"&Name:", PrinterCmbBx, 1, 0, 1, 1, ScaleByUIFont(260));
        inner.Add(PrintToFileChkBx, 2, 1);
        const SIZE gs = FitGroup(group, inner);
        TLayoutGrid grid(ScaleByUIFont(6));
        grid.Add(group, 0, 0, 1, 3, gs.cx, gs.cy);
        AddLabelled(grid, u"Number of &copies:", CopiesEdt, 1, 0, 1, 1, ScaleByUIFont(70));
        grid.Add(CollateChkBx, 1, 2);
        PlaceContent(grid);

        const TEnvelopePrintRequest& last = LastEnvelopePrinter();
        PrinterCmbBx->SetItemIndex(Printers.empty() ? -1 : PrinterToSelect(Printers, last.Printer));
        PrinterCmbBx->SetEnabled(!Printers.empty());
        PrintToFileChkBx->SetChecked(Printers.empty());
        CopiesEdt->SetValue(1);
        CollateChkBx->SetChecked(last.Collate);
    }
    std::vector<TPrinterInfo> Printers;
    TComboBox* PrinterCmbBx = nullptr;
    TCheckBox* PrintToFileChkBx = nullptr;
    TValEdit* CopiesEdt = nullptr;
    TCheckBox* CollateChkBx = nullptr;

    void ButtonRowClick(TObject* sender) override
    {
        if (sender != FButtons->CancelButton) {
            if (Printers.empty() && !PrintToFileChkBx->Checked()) {
                ShowErrorBox("Cannot initialize printer.\r\rNo printer is installed.");
                ModalResult = mrNone;
                return;
            }
            if (!ValidateEdits(false)) {
                ModalResult = mrNone;
                return;
            }
        }
        TFormatDlgForm::ButtonRowClick(sender);
    }
};

// Offsets by feed method: where along an axis a page lies on the sheet.
int32_t Centred(int32_t sheet, int32_t page) { return (sheet - page) / 2; }

} // namespace

bool EnvelopeSheetLandscape(int feedMethod) { return feedMethod >= 3 && feedMethod <= 5; }

POINT EnvelopeOffset(int feedMethod, bool faceUp, int32_t sheetW, int32_t sheetH, int32_t pageW, int32_t pageH)
{
    POINT p{0, 0};
    switch (feedMethod) {
    case 1: p.x = Centred(sheetW, pageW); break;
    case 2: p.x = sheetW - pageW; break;
    case 3:
        if (faceUp)
            p.y = sheetH - pageH;
        break;
    case 4: p.y = Centred(sheetH, pageH); break;
    case 5:
        if (!faceUp)
            p.y = sheetH - pageH;
        break;
    default: break;
    }
    return p;
}

bool RunEnvelopePrintDialog(TEnvelopePrintRequest& request)
{
    TPrintEnvForm f(nullptr);
    if (ShowDialog(f) != mrOk)
        return false;
    request = TEnvelopePrintRequest();
    const int i = f.PrinterCmbBx->ItemIndex();
    if (i >= 0 && size_t(i) < f.Printers.size())
        request.Printer = f.Printers[size_t(i)].Name;
    request.Copies = std::max(1, f.CopiesEdt->Value());
    request.Collate = f.CollateChkBx->Checked();
    LastEnvelopePrinter() = request;
    return !f.PrintToFileChkBx->Checked() || AskPrintFileName(request.OutputFile);
}

bool RunEnvelopePrintJob(TDoc* active, TEnvelopeMode mode, const TEnvelopeJob& job,
                         const TEnvelopePrintRequest& request)
{
    // The pages: the selected envelopes of the active document, or all of a
    // hidden document made for the run (never an open one is freed).
    TDoc* doc = nullptr;
    TDoc* hidden = nullptr;
    int32_t first = 0, last = -1;
    if (mode == emSelected) {
        if (!active)
            return false;
        doc = active;
        PaginateAll(*doc);
        const TDocPos caret = GetSelStartOrCaret(*doc);
        first = last = PageOfParagraph(*doc, caret.Par);
        if (HasSingleSelection(*doc)) {
            const TDocRange& r = SelectionOf(*doc).GetRange(0);
            first = PageOfParagraph(*doc, std::min(r.Start.Par, r.End.Par));
            last = PageOfParagraph(*doc, std::max(r.Start.Par, r.End.Par));
        }
    } else {
        hidden = NewDocWithForm();
        hidden->InitNewDocument();
        InsertEnvelopes(*hidden, job, true);
        doc = hidden;
        PaginateAll(*doc);
        last = PageCount(*doc) - 1;
    }
    const auto freeHidden = [&] {
        if (hidden) {
            delete hidden;
        }
    };
    if (first < 0 || last < first) {
        freeHidden();
        ShowInfoBox("No pages to print.");
        return false;
    }
    TPrintTarget target;
    target.Printer = request.Printer;
    target.OutputFile = request.OutputFile;
    target.DocName = u"Scrivora - Envelopes";
    std::u16string why;
    HDC dc = CreatePrinterDC(target, why);
    if (!dc) {
        freeHidden();
        ShowErrorBox("Cannot initialize printer.\r\r" + Utf16ToUtf8(why));
        return false;
    }
    std::vector<std::pair<int32_t, int32_t>> papers;
    const bool customPaper = !request.OutputFile.empty() || PrinterTakesCustomPaper(request.Printer);
    if (request.OutputFile.empty())
        for (const TPaperDim& p : PrinterPaperSizes(request.Printer))
            papers.emplace_back(p.Width, p.Height);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    const int feed = std::clamp(int(GetOptionsHolder()->Envelopes.Flags[1]), 0, 5);
    const bool faceUp = GetOptionsHolder()->Envelopes.Flags[2] != 0;
    const bool landscapeSheet = EnvelopeSheetLandscape(feed);

    Printing = true;
    doc->PushFlagsOn(dfNoWindow, dfPaintsToDevice);
    doc->PushFlagOn(dfPaintLocked);
    int32_t setupW = -1, setupH = -1;
    int32_t sheetW = 0, sheetH = 0; // twips
    // The sheet for a page's envelope size, set before the page starts.
    const auto setupSheet = [&](const TPageSetup& s) {
        if (s.Width == setupW && s.Height == setupH)
            return;
        const int32_t shorter = std::min(s.Width, s.Height), longer = std::max(s.Width, s.Height);
        TPaperDim paper{MulDiv(shorter, 127, 720), MulDiv(longer, 127, 720)};
        const TPaperFit fit = SheetPaper(papers, customPaper, paper.Width, paper.Height);
        paper = {fit.Width, fit.Height};
        SetupPrinterSheet(dc, paper, landscapeSheet ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT, DMDUP_SIMPLEX);
        const int32_t a = MulDiv(paper.Width, 720, 127), b = MulDiv(paper.Height, 720, 127);
        sheetW = landscapeSheet ? b : a;
        sheetH = landscapeSheet ? a : b;
        SetPrintResolution(*doc, dpi, dpi);
        setupW = s.Width;
        setupH = s.Height;
    };
    if (TPage* page = PageAt(*doc, first); page && page->Section)
        setupSheet(page->Section->PageSetup);
    bool ok = StartPrintDoc(dc, why) > 0;
    if (!ok)
        ShowErrorBox("Cannot initialize printer.\r\r" + Utf16ToUtf8(why));
    const auto printPage = [&](int32_t index) {
        TPage* page = PageAt(*doc, index);
        if (!page || !page->Section)
            return;
        setupSheet(page->Section->PageSetup);
        const int32_t pw = page->PixelBounds.Right - page->PixelBounds.Left;
        const int32_t ph = page->PixelBounds.Bottom - page->PixelBounds.Top;
        const int32_t sw = MulDiv(sheetW, dpi, 1440), sh = MulDiv(sheetH, dpi, 1440);
        // A landscape envelope on a portrait sheet goes in turned, so that none of it is cut off.
        const bool turned = pw > ph && sw < sh;
        const int32_t ew = turned ? ph : pw, eh = turned ? pw : ph;
        const POINT at = EnvelopeOffset(feed, faceUp, sw, sh, ew, eh);
        if (StartPrintPage(dc) <= 0) {
            ok = false;
            return;
        }
        SetBkMode(dc, TRANSPARENT);
        ForgetPrintFont();
        SetPrinterPlacement(dc, at.x, at.y, turned ? pw : 0);
        PaintBox(*page, dc, 0, 0, pmAll);
        SetPrinterPlacement(dc, 0, 0, 0);
        EndPrintPage(dc);
    };
    const int32_t copies = std::max(1, request.Copies);
    if (ok) {
        if (request.Collate) {
            for (int32_t c = 0; c < copies && ok; ++c)
                for (int32_t i = first; i <= last && ok; ++i)
                    printPage(i);
        } else {
            for (int32_t i = first; i <= last && ok; ++i)
                for (int32_t c = 0; c < copies && ok; ++c)
                    printPage(i);
        }
        EndPrintDoc(dc);
    }
    RestorePrintZoom(*doc);
    doc->PopFlag();
    doc->PopFlags(2);
    if (ok && !FinishPrinterOutput(dc, why)) {
        ShowErrorBox("Cannot initialize printer.\r\r" + Utf16ToUtf8(why));
        ok = false;
    }
    ForgetPrintFont();
    DeleteDC(dc);
    Printing = false;
    freeHidden();
    AppDialogHooks().RelayoutAllDocForms();
    return ok;
}

bool PrintEnvelopes(TDoc* active, TEnvelopeMode mode, const TEnvelopeJob& job)
{
    SnapshotMainWindow();
    TEnvelopePrintRequest request;
    const bool printed = RunEnvelopePrintDialog(request) && RunEnvelopePrintJob(active, mode, job, request);
    FreeMainWindowSnapshot();
    return printed;
}
