// Printing through QPrinter: a queue of the print system or a PDF file.
#include "platform/Print.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/GdiInternal.h"
#include "platform/GuiInternal.h"
#include "platform/Unicode.h"

namespace zrv::platform {

// Drives print output through one QPrinter and one QPainter per device context, held in a
// PrinterDevice that the context owns. The expected order is CreatePrinterDC, then StartPrintDoc,
// and for each sheet SetupPrinterSheet, StartPrintPage, drawing through PrinterPainter and
// EndPrintPage, then EndPrintDoc and finally FinishPrinterOutput. The flags begun, jobOpen and
// pageOpen carry that state between calls, and a call made out of turn returns 0, null or false or
// changes nothing. A queue gets a new painter run for each job, while a PDF keeps one run open
// across jobs and collects its pages in a part file that is renamed at the end. The remaining
// functions query queues and need no context.
struct PrinterDevice {
    std::unique_ptr<QPrinter> printer;
    // Declared after the printer so that it is destroyed before it; a painter must not outlive the
    // device it paints on.
    QPainter painter;
    bool pdf = false;
    std::u16string target;   // the PDF file asked for
    QString partFile;        // the PDF being written
    QPageLayout layout;      // of the sheets started from now on
    QPageLayout pageLayout;  // of the open sheet
    bool begun = false;      // the painter is on the printer
    bool jobOpen = false;
    bool pageOpen = false;
    bool firstPage = true;   // the painter's first page is still unused
    QTransform placement;    // sheet placement of the drawing
    int32_t sheets = 0;
};

namespace {

QString ToQ(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
// The length is passed along, so the copy does not stop at an embedded null character.
std::u16string FromQ(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

// Null for a context that is not live as well as for one without a printer, so callers need only
// this one test.
PrinterDevice* DeviceOf(HDC dc) { return IsLiveDC(dc) ? dc->printer : nullptr; }

QPageLayout LayoutFor(const TPaperDim& paper, int orientation)
{
    // Tenths of a millimetre become millimetres: 2159 x 2794 gives 215.9 x 279.4. ExactMatch keeps
    // these measures instead of snapping to a nearby standard size.
    const QPageSize size(QSizeF(paper.Width / 10.0, paper.Height / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // The size stays in portrait order; the Landscape flag makes Qt swap the sides. Zero margins
    // let the layout cover the whole sheet.
    return QPageLayout(size, orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QPrinter::DuplexMode DuplexModeOf(int duplex)
{
    switch (duplex) {
    case 2: return QPrinter::DuplexLongSide;
    case 3: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
    }
}

// The sheet's pixel size at the printer's resolution.
QSize SheetPixels(const PrinterDevice& d, const QPageLayout& layout)
{
    const QRect r = layout.fullRectPixels(d.printer->resolution());
    return r.size();
}

// Clearing the name makes a second call harmless, so both a failed finish and the later
// destruction may call it.
void DropPartFile(PrinterDevice& d)
{
    if (!d.partFile.isEmpty())
        QFile::remove(d.partFile);
    d.partFile.clear();
}

// Borrowed, not copied: the list must stay alive until the pointer is set back to null.
const std::vector<TPrinterInfo>* TestPrinters = nullptr;

}

void UsePrinterListForTests(const std::vector<TPrinterInfo>* printers) { TestPrinters = printers; }

std::vector<TPrinterInfo> ListPrinters()
{
    if (TestPrinters)
        return *TestPrinters;
    std::vector<TPrinterInfo> list;
    const QString def = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        TPrinterInfo p;
        p.Name = FromQ(info.printerName());
        p.Description = FromQ(info.description());
        p.Location = FromQ(info.location());
        p.Model = FromQ(info.makeAndModel());
        switch (info.state()) {
        case QPrinter::Active: p.State = u"Printing"; break;
        case QPrinter::Aborted:
        case QPrinter::Error: p.State = u"Stopped"; break;
        default: p.State = u"Ready"; break;
        }
        // The default queue goes to the front; the others keep the order in which Qt lists them.
        p.IsDefault = info.printerName() == def;
        if (p.IsDefault)
            list.insert(list.begin(), std::move(p));
        else
            list.push_back(std::move(p));
    }
    return list;
}

std::u16string DefaultPrinterName() { return FromQ(QPrinterInfo::defaultPrinterName()); }

std::vector<TPaperDim> PrinterPaperSizes(const std::u16string& printer)
{
    std::vector<TPaperDim> out;
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQ(printer));
    if (info.isNull())
        return out;
    for (const QPageSize& size : info.supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // Adding 0.5 rounds to the nearest tenth, so a width of 215.9 mm gives 2159 even if the
        // product falls slightly short. Sorting the two sides afterwards gives the shorter-first
        // order of TPaperDim.
        const int32_t a = int32_t(mm.width() * 10 + 0.5), b = int32_t(mm.height() * 10 + 0.5);
        out.push_back({std::min(a, b), std::max(a, b)});
    }
    return out;
}

bool PrinterMinMargins(const std::u16string& printer, const TPaperDim& paper, bool landscape, RECT& margins)
{
    margins = RECT{0, 0, 0, 0};
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQ(printer));
    if (info.isNull())
        return false;
    QPrinter p(info, QPrinter::HighResolution);
    p.setPageLayout(LayoutFor(paper, landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT));
    const QMarginsF m = p.pageLayout().minimumMargins();
    // The factor follows the unit of the layout: 18 points and 6.35 mm both come out as 250
    // thousandths of an inch.
    const double toMils = p.pageLayout().units() == QPageLayout::Inch ? 1000.0
                        : p.pageLayout().units() == QPageLayout::Point ? 1000.0 / 72
                                                                        : 1000.0 / 25.4; // millimetres
    margins = RECT{int32_t(m.left() * toMils + 0.5), int32_t(m.top() * toMils + 0.5), int32_t(m.right() * toMils + 0.5),
                   int32_t(m.bottom() * toMils + 0.5)};
    return true;
}

bool PrinterTakesCustomPaper(const std::u16string& printer)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQ(printer));
    // A name that matches no queue counts as taking custom paper; a PDF target has no queue to
    // ask.
    return info.isNull() || info.supportsCustomPageSizes();
}

bool PrinterSupportsDuplex(const std::u16string& printer)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQ(printer));
    // A list holding a single mode offers no choice, so at least two modes are required.
    return !info.isNull() && info.supportedDuplexModes().size() > 1;
}

HDC CreatePrinterDC(const TPrintTarget& target, std::u16string& error)
{
    auto d = std::make_unique<PrinterDevice>();
    if (!target.OutputFile.empty()) {
        d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        d->printer->setOutputFormat(QPrinter::PdfFormat);
        d->pdf = true;
        d->target = target.OutputFile;
        // The new file lives beside the target, so the rename stays on one file system.
        const QFileInfo fi(ToQ(target.OutputFile));
        QTemporaryFile part(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
        // The QTemporaryFile object goes out of scope at the end of this block, but its file must
        // stay for the printer to write; from here on partFile is responsible for its removal.
        part.setAutoRemove(false);
        if (!part.open()) {
            error = FromQ(part.errorString());
            return nullptr;
        }
        d->partFile = part.fileName();
        // Only the unique name was needed; the printer opens the file itself by that name.
        part.close();
        d->printer->setOutputFileName(d->partFile);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(ToQ(target.Printer));
        if (info.isNull()) {
            error = u"The printer \"" + target.Printer + u"\" is not available.";
            return nullptr;
        }
        d->printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        d->printer->setOutputFormat(QPrinter::NativeFormat);
    }
    d->printer->setResolution(target.Resolution);
    d->printer->setFullPage(true);
    d->printer->setDocName(ToQ(target.DocName));
    d->printer->setCopyCount(1); // the program prints every copy itself
    // A portrait sheet of 215.9 x 279.4 mm applies until SetupPrinterSheet is called, so size
    // queries work straight away.
    d->layout = LayoutFor({2159, 2794}, DMORIENT_PORTRAIT);
    d->pageLayout = d->layout;
    HDC dc = CreateSurfaceDC(nullptr, nullptr, QRegion());
    // Ownership passes to the context here and ends in DestroyPrinterDevice.
    dc->printer = d.release();
    return dc;
}

bool IsPrinterDC(HDC dc) { return DeviceOf(dc) != nullptr; }

void SetupPrinterSheet(HDC dc, const TPaperDim& paper, int orientation, int duplex)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d)
        return;
    // Only noted here; StartPrintDoc or StartPrintPage hands it to the printer, so a page already
    // open keeps its own layout.
    d->layout = LayoutFor(paper, orientation);
    // The duplex mode is a setting of the whole job.
    if (!d->jobOpen)
        d->printer->setDuplex(DuplexModeOf(duplex));
}

int StartPrintDoc(HDC dc, std::u16string& error)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d) {
        error = u"No printer.";
        return 0;
    }
    if (d->jobOpen)
        return 1;
    if (!d->begun) {
        // Must come before begin, which opens the first page with the layout set at that moment.
        d->printer->setPageLayout(d->layout);
        if (!d->painter.begin(d->printer.get())) {
            QString why = d->pdf ? QStringLiteral("The file cannot be written: ") + ToQ(d->target)
                                 : QStringLiteral("The print job could not be started on ") + d->printer->printerName();
            error = FromQ(why);
            return 0;
        }
        d->begun = true;
        d->firstPage = true;
        d->pageLayout = d->layout;
    }
    d->jobOpen = true;
    return 1;
}

int StartPrintPage(HDC dc)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d || !d->jobOpen)
        return 0;
    if (d->pageOpen)
        return 1;
    // Beginning the painter already opened a page. The first sheet uses that one, since calling
    // newPage here would leave a blank sheet in front.
    if (d->firstPage) {
        if (!d->layout.isEquivalentTo(d->pageLayout)) {
            d->printer->setPageLayout(d->layout);
            d->pageLayout = d->layout;
        }
        d->firstPage = false;
    } else {
        // Set before newPage, because the new page takes the layout in force when it is created.
        d->printer->setPageLayout(d->layout);
        d->pageLayout = d->layout;
        if (!d->printer->newPage())
            return 0;
    }
    d->pageOpen = true;
    d->sheets++;
    return 1;
}

int EndPrintPage(HDC dc)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d || !d->pageOpen)
        return 0;
    // Only the state changes: PrinterPainter now returns null, and the sheet itself is completed
    // by the next newPage or by ending the painter.
    d->pageOpen = false;
    return 1;
}

int EndPrintDoc(HDC dc)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d || !d->jobOpen)
        return 0;
    if (d->pageOpen)
        EndPrintPage(dc);
    d->jobOpen = false;
    // A queue gets each job on its own (the user turns the stack between
    // the passes); a file keeps all of them.
    if (!d->pdf && d->begun) {
        EndPainterOf(dc);
        d->painter.end();
        d->begun = false;
    }
    return 1;
}

bool FinishPrinterOutput(HDC dc, std::u16string& error)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d)
        return false;
    // Closes a job left open, and with it an open page. For a queue this also ends the painter, so
    // the next block then matters only for a PDF.
    if (d->jobOpen)
        EndPrintDoc(dc);
    if (d->begun) {
        d->painter.end();
        d->begun = false;
    }
    if (!d->pdf)
        return true;
    if (d->sheets == 0) {
        DropPartFile(*d);
        error = u"Nothing was printed.";
        return false;
    }
    const QByteArray from = QFile::encodeName(d->partFile), to = QFile::encodeName(ToQ(d->target));
    // An empty part file counts as a failure and must not replace an existing target. The rename
    // swaps the target in one step, so the old file stays intact until then.
    if (QFileInfo(d->partFile).size() == 0 || std::rename(from.constData(), to.constData()) != 0) {
        DropPartFile(*d);
        error = u"The file cannot be written: " + d->target;
        return false;
    }
    // The new file was made private; the finished one gets the usual mode.
    const mode_t mask = umask(0);
    // umask reports the current mask only by setting a new one, so the old value is put back at
    // once. With a mask of 022 the file gets 0666 & ~022 = 0644.
    umask(mask);
    chmod(to.constData(), 0666 & ~mask);
    // The part file now bears the target's name; with this cleared, DestroyPrinterDevice has
    // nothing to remove.
    d->partFile.clear();
    return true;
}

void SetPrinterPlacement(HDC dc, int x, int y, int turnedWidth)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d)
        return;
    // The turned matrix maps (px, py) to (x + py, y + turnedWidth - px). With x = 100, y = 50 and
    // turnedWidth = 2000, the page's top left corner lands at (100, 2050) and its top right corner
    // at (100, 50).
    d->placement = turnedWidth > 0 ? QTransform(0, -1, 1, 0, x, y + turnedWidth) : QTransform::fromTranslate(x, y);
}

QRect PrinterBounds(HDC dc)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d)
        return QRect();
    if (!d->placement.isIdentity())
        return QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21); // a placed page is clipped by nothing but its own clips
    // While a page is open its own layout counts, even if SetupPrinterSheet has already chosen
    // another for the next one.
    return QRect(QPoint(0, 0), SheetPixels(*d, d->pageOpen ? d->pageLayout : d->layout));
}

int32_t PrintedSheetCount(HDC dc)
{
    PrinterDevice* d = DeviceOf(dc);
    return d ? d->sheets : 0;
}

QPainter* PrinterPainter(HDC dc)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d || !d->begun || !d->pageOpen)
        return nullptr;
    QPainter& p = d->painter;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The clip is set under the placement alone, because Qt interprets a clip in the transform
    // active when it is set. Setting it after the origins are added below would shift it by them.
    p.setTransform(d->placement);
    QRegion clip;
    if (EffectiveClip(dc, clip))
        p.setClipRegion(clip);
    else
        p.setClipping(false);
    // The left factor applies first: logical points move by viewport origin minus window origin,
    // then onto the sheet. With origins 30 and 10, logical x = 10 becomes 30 before placement.
    p.setTransform(QTransform::fromTranslate(dc->s.viewportOrg.x - dc->s.windowOrg.x,
                                             dc->s.viewportOrg.y - dc->s.windowOrg.y) *
                   d->placement);
    return &p;
}

int PrinterDeviceCaps(HDC dc, int index)
{
    PrinterDevice* d = DeviceOf(dc);
    if (!d)
        return 0;
    const QSize sheet = SheetPixels(*d, d->pageOpen ? d->pageLayout : d->layout);
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return d->printer->resolution();
    case HORZRES:
    case PHYSICALWIDTH: return sheet.width();
    case VERTRES:
    case PHYSICALHEIGHT: return sheet.height();
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0; // full-page painting: the origin is the paper's corner
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    // The GDI convention for devices with more than 8 bits a pixel.
    case NUMCOLORS: return -1;
    default: return 0;
    }
}

void DestroyPrinterDevice(HDC dc)
{
    // Read straight from the context instead of through DeviceOf, so the cleanup does not depend
    // on the context still counting as live.
    PrinterDevice* d = dc->printer;
    if (!d)
        return;
    if (d->begun) {
        // An unfinished run: a queue gets no job, a file is not kept.
        if (!d->pdf)
            d->printer->abort();
        // The painter has to end while its printer still exists.
        d->painter.end();
    }
    // Removes an unfinished PDF; after a successful FinishPrinterOutput, or for a queue, the name
    // is empty and nothing happens.
    DropPartFile(*d);
    dc->printer = nullptr;
    delete d;
}

bool RunPrinterPropertiesDialog(HWND owner, const std::u16string& printer)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(ToQ(printer));
    if (info.isNull())
        return false;
    QPrinter p(info, QPrinter::HighResolution);
    QPageSetupDialog dialog(&p, owner ? WidgetOf(owner) : nullptr);
    dialog.setWindowTitle(QStringLiteral("Properties - ") + ToQ(printer));
    return dialog.exec() == QDialog::Accepted;
}

}
