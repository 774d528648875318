// Print runs into PDF files, read back with poppler's pdfinfo and pdftotext.
#include "document/DocDeps.h"
#include "services/app/DocPrint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Numbering.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/PaintFont.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
#include "foundation/Memory.h"
#include "platform/App.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "platform/SysMetrics.h"
#include "services/app/DocPreview.h"
#include "platform/Unicode.h"
#include "tests/services/app/PrintTestAnswers.h"
#include "tests/support/PaginationScope.h"

namespace {

// Runs a shell command and returns what it writes to standard output. A command that cannot be
// started gives an empty string, and the exit status is not looked at, so callers notice a failure
// by the text they miss.
std::string Output(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// The && in the shell command makes the status 0 only when both tools are found.
bool HavePoppler() { return std::system("command -v pdfinfo >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1") == 0; }

// "Pages: 3" and "Page size: 612 x 792 pts (letter)" of pdfinfo.
struct TPdfInfo {
    // The zeros remain when pdfinfo prints nothing, for instance for a missing file, so a
    // comparison with a real page count or size then fails.
    int Pages = 0;
    double Width = 0, Height = 0;
};

TPdfInfo PdfInfo(const std::string& path)
{
    TPdfInfo info;
    std::istringstream in(Output("pdfinfo '" + path + "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests for a prefix without searching the rest of the line. The
        // offsets 6 and 10 are the lengths of the two labels, and the padding after them is
        // skipped by atoi and by the blank in the sscanf format.
        if (line.rfind("Pages:", 0) == 0)
            info.Pages = std::atoi(line.c_str() + 6);
        else if (line.rfind("Page size:", 0) == 0)
            std::sscanf(line.c_str() + 10, " %lf x %lf", &info.Width, &info.Height);
    }
    return info;
}

// The words of each sheet, sheets separated by "/".
std::string SheetTexts(const std::string& path)
{
    // pdftotext ends each page with a form feed, which is what becomes the "/" below. Two pages
    // "Alpha\n\fBravo\n\f" first give "Alpha / Bravo / " and, once the tail is trimmed, "Alpha /
    // Bravo".
    std::string text = Output("pdftotext -layout '" + path + "' - 2>/dev/null");
    std::string out, word;
    for (char c : text) {
        if (c == '\f') {
            if (!word.empty())
                out += word + " ";
            word.clear();
            out += "/ ";
        } else if (c == ' ' || c == '\n' || c == '\r') {
            if (!word.empty())
                out += word + " ";
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        out += word + " ";
    // Trimming the tail also removes blank sheets at the end, while blank sheets at the start or
    // in the middle keep their "/". Tests that care about the number of sheets therefore compare
    // the page count of pdfinfo too.
    while (!out.empty() && (out.back() == ' ' || out.back() == '/'))
        out.pop_back();
    return out;
}

// Open puts one word on each page, so the order of words in the PDF tells the order of the printed
// pages. From the ninth page on the words repeat.
const char* const kWords[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"};

// Opens a generated RTF document, prints it into a PDF in a temporary folder and lets the tests
// read that PDF back. SetUp starts the modules the document needs, and TearDown stops them after
// the document is gone.
class DocPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes before anything is started. TearDown still runs after a skip and recognises
        // it by the empty pagination.
        if (!HavePoppler())
            GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are not installed";
        zrv::platform::EnsureApplication();
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        CreateServiceBitmap();
        pagination.emplace();
        InstallLayoutServices();
        InstallShapeLayoutServices();
        StartNativeFormats();
        // A writable array is needed because mkdtemp replaces the X letters in place.
        char tmpl[] = "/tmp/zrv-print-XXXXXX";
        dir = mkdtemp(tmpl);
        SuppressMessageBoxes(true);
    }
    void TearDown() override
    {
        if (!pagination)
            return;
        SuppressMessageBoxes(false);
        // Hooks set by a test may hold references to its local variables, so they must not stay
        // installed after it.
        PrintTestHooks = {};
        for (int n : {19, 20})
            ForgetOptionalAnswer(n);
        // The document is deleted first, while the line pool, the fonts and the layout services it
        // was paginated with still exist.
        if (doc) {
            doc->CloseFileHandle();
            delete doc;
        }
        FreeLinePool();
        FreePaintFontManager();
        FreeServiceBitmap();
        StopNativeFormats();
        pagination.reset();
        DocumentModuleEnd();
        DoneCharClasses();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A document of pages holding one word each (paper in twips; landscape
    // pages are listed by number from 1).
    void Open(int pages, const char* paper = "\\paperw12240\\paperh15840", const char* margins = "",
              const char* header = "")
    {
        std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}";
        rtf += paper;
        rtf += margins;
        rtf += header;
        // The page break goes before each word except the first, so the number of breaks is one
        // less than the number of pages and no empty page is added at the end.
        for (int i = 0; i < pages; ++i)
            rtf += std::string(i ? "\\page " : "") + "\\fs40 " + kWords[i % 8] + "\\par ";
        rtf += "}";
        const std::string path = dir + "/doc.rtf";
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the document opens it.
        std::ofstream(path) << rtf;
        doc = NewDocWithoutForm();
        TDocOpeningOptions options;
        options.FileName = zrv::platform::Utf8ToUtf16(path);
        ASSERT_TRUE(doc->Open(options));
        RenumberLists(*doc);
        SetZoom(*doc, 100);
        PaginateAll(*doc);
        // The expected texts rely on one word per page, so a layout that splits or joins pages is
        // reported here and not as a printing error.
        ASSERT_EQ(PageCount(*doc), pages);
    }
    // Also remembers the path in pdf, which the checks read afterwards. They look at the file of
    // the latest call, whichever request is then run.
    TPrintRequest ToPdf(const char* name = "out.pdf")
    {
        TPrintRequest r;
        pdf = dir + "/" + name;
        r.OutputFile = zrv::platform::Utf8ToUtf16(pdf);
        return r;
    }
    // Optional so that SetUp and TearDown decide when the scope begins and ends; whether it is
    // filled also tells TearDown that SetUp was not skipped.
    std::optional<zrv::test::TPaginationServicesScope> pagination;
    std::string dir, pdf;
    TDoc* doc = nullptr;
};

// Each case prints the same five pages again. Ranges keep the order they are typed in, so "3,1"
// gives Charlie before Alpha, and an empty range text stands for the whole document. The odd pages
// of 1-5 are 1, 3 and 5, which reversed give Echo, Charlie, Alpha.
TEST_F(DocPrintTest, RangesReverseAndCopiesReachThePdfInOrder)
{
    Open(5);
    struct Case {
        const char* name;
        const char16_t* ranges;
        uint8_t subset;
        bool reverse;
        int copies;
        bool collate;
        const char* text;
    } cases[] = {
        {"all", u"", psAllInRange, false, 1, true, "Alpha / Bravo / Charlie / Delta / Echo"},
        {"ranges", u"3,1", psAllInRange, false, 1, true, "Charlie / Alpha"},
        {"odd, reversed", u"1-5", psOddPages, true, 1, true, "Echo / Charlie / Alpha"},
        {"collated copies", u"1-2", psAllInRange, false, 2, true, "Alpha / Bravo / Alpha / Bravo"},
        {"copies not collated", u"1-2", psAllInRange, false, 2, false, "Alpha / Alpha / Bravo / Bravo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPrintRequest r = ToPdf();
        ASSERT_TRUE(ParsePageRanges(c.ranges, 5, r.Pairs));
        r.Subset = c.subset;
        r.Reverse = c.reverse;
        r.Copies = r.TypedCopies = c.copies;
        r.Collate = c.collate;
        ASSERT_TRUE(RunPrintJob(*doc, r));
        const TPdfInfo info = PdfInfo(pdf);
        // 12240 by 15840 twips at 20 twips to the point are 612 by 792 points.
        EXPECT_NEAR(info.Width, 612, 1);
        EXPECT_NEAR(info.Height, 792, 1);
        EXPECT_EQ(SheetTexts(pdf), c.text);
        // One separator stands between two sheets, so "Alpha / Bravo / Alpha / Bravo" has 3 of
        // them and means 4 sheets.
        EXPECT_EQ(info.Pages, int(std::count(c.text, c.text + std::strlen(c.text), '/')) + 1);
    }
    // A finished run stores its time in the document's properties; a failed one leaves it at 0, as
    // a later test checks.
    EXPECT_NE(DocPropsOf(*doc).PrintTime, 0);
}

// A header's PRINTDATE shows the time of the run that prints it.
TEST_F(DocPrintTest, HeaderPrintDateShowsTheRunsTime)
{
    // The field carries the stale result 1999, so the test can tell a recalculated field from one
    // printed as it was stored.
    Open(1, "\\paperw12240\\paperh15840", "",
         "{\\header\\pard\\fs24 Printed {\\field{\\*\\fldinst PRINTDATE \\\\@ \"yyyy\"}{\\fldrslt 1999}}\\par}");
    TPrintRequest r = ToPdf();
    ASSERT_TRUE(RunPrintJob(*doc, r));
    // The expected year comes from the time stored by the run and not from the clock, so a change
    // of year during the test does not matter.
    const std::string year = FormatDateTime(std::string_view("yyyy"), DocPropsOf(*doc).PrintTime);
    const std::string text = SheetTexts(pdf);
    EXPECT_NE(text.find("Printed " + year), std::string::npos) << text;
    EXPECT_EQ(text.find("1999"), std::string::npos) << text;
}

TEST_F(DocPrintTest, SeveralPagesASheetTurnTheSheet)
{
    Open(6, "\\paperw11906\\paperh16838");
    struct Case {
        // A position in the list of choices, not a number of pages: 1 puts two pages on a sheet
        // and 2 puts four. Six A4 pages then take 3 sheets, turned to landscape, or 2 upright
        // sheets with the second half filled.
        int index;
        double width, height; // points
        const char* text;
    } cases[] = {
        {1, 842, 595, "Alpha Bravo / Charlie Delta / Echo Foxtrot"},
        {2, 595, 842, "Alpha Bravo Charlie Delta / Echo Foxtrot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TPrintRequest r = ToPdf();
        r.PagesPerSheetIndex = c.index;
        ASSERT_TRUE(RunPrintJob(*doc, r));
        const TPdfInfo info = PdfInfo(pdf);
        EXPECT_NEAR(info.Width, c.width, 1.5);
        EXPECT_NEAR(info.Height, c.height, 1.5);
        EXPECT_EQ(SheetTexts(pdf), c.text);
    }
}

TEST_F(DocPrintTest, LandscapePagesAmongPortraitOnesAreTurnedIntoTheirCells)
{
    // Page 2 is a landscape section: on a four-page sheet it is turned, so
    // the grid stays the portrait pages' one and all four fit one sheet.
    const std::string path = dir + "/mixed.rtf";
    // Written by hand because Open gives all its pages one paper size, while here the middle
    // section has width and height swapped.
    std::ofstream(path) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838"
                           "\\fs40 Alpha\\par\\sect\\lndscpsxn\\pgwsxn16838\\pghsxn11906 Bravo\\par"
                           "\\sect\\sectd\\pgwsxn11906\\pghsxn16838 Charlie\\par\\page Delta\\par}";
    doc = NewDocWithoutForm();
    TDocOpeningOptions options;
    options.FileName = zrv::platform::Utf8ToUtf16(path);
    ASSERT_TRUE(doc->Open(options));
    SetZoom(*doc, 100);
    PaginateAll(*doc);
    ASSERT_EQ(PageCount(*doc), 4);
    TPrintRequest r = ToPdf();
    r.PagesPerSheetIndex = 2;
    ASSERT_TRUE(RunPrintJob(*doc, r));
    const TPdfInfo info = PdfInfo(pdf);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_NEAR(info.Width, 595, 1.5);
    EXPECT_NEAR(info.Height, 842, 1.5);
    const std::string text = SheetTexts(pdf);
    for (const char* word : {"Alpha", "Bravo", "Charlie", "Delta"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    // The turned word runs up the sheet: its box is taller than wide.
    const std::string box = Output("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    const size_t at = box.find(">Bravo<");
    ASSERT_NE(at, std::string::npos);
    // The tag of a word with its coordinates stands before the text, so the search goes backwards
    // from the match to the start of that word's own tag.
    const size_t start = box.rfind("<word", at);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::sscanf(box.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1);
    EXPECT_GT(y1 - y0, x1 - x0);
}

TEST_F(DocPrintTest, ManualTwoSidedPassesAndBookletsFollowTheCode)
{
    Open(5);
    std::vector<std::string> prompts;
    // Records each prompt as "step:count" and answers true, which lets the job go on.
    PrintTestHooks.TwoSidePrompt = [&](int step, int32_t count) {
        prompts.push_back(std::to_string(step) + ":" + std::to_string(count));
        return true;
    };
    TPrintRequest r = ToPdf();
    r.TwoSided = true;
    r.Code = ParseDuplexCode("003");
    ASSERT_TRUE(RunPrintJob(*doc, r));
    // The blank sheet comes first: page 1 of the file has no text.
    EXPECT_EQ(SheetTexts(pdf), "/ Delta / Bravo / Echo / Charlie / Alpha");
    EXPECT_EQ(PdfInfo(pdf).Pages, 6);
    EXPECT_EQ(prompts, (std::vector<std::string>{"0:3", "1:3"}));

    prompts.clear();
    TPrintRequest b = ToPdf("booklet.pdf");
    b.Booklets = b.TwoSided = true;
    b.Code = ParseDuplexCode("100");
    b.PagesPerSheetIndex = 1;
    ASSERT_TRUE(RunPrintJob(*doc, b));
    const TPdfInfo info = PdfInfo(pdf);
    EXPECT_EQ(info.Pages, 4);
    EXPECT_NEAR(info.Width, 792, 1.5); // two letter pages side by side
    // Five pages are filled up to 8 booklet pages on two sheets of paper. The sides hold the pairs
    // 8 and 1, 2 and 7, 6 and 3, 4 and 5; as 6, 7 and 8 are blank, only the last side shows two
    // words.
    EXPECT_EQ(SheetTexts(pdf), "Alpha / Bravo / Charlie / Delta Echo");
    // The prompt hook is still installed, so an empty list shows that this code prints both sides
    // in one pass.
    EXPECT_TRUE(prompts.empty());
}

TEST_F(DocPrintTest, CancelledSecondPromptKeepsTheFirstPass)
{
    Open(4);
    // Agrees to the first prompt and cancels the second. The run still counts as printed, and the
    // file holds the front sides 1 and 3 of the four pages.
    PrintTestHooks.TwoSidePrompt = [](int step, int32_t) { return step == 0; };
    TPrintRequest r = ToPdf();
    r.TwoSided = true;
    r.Code = ParseDuplexCode("001");
    ASSERT_TRUE(RunPrintJob(*doc, r));
    EXPECT_EQ(SheetTexts(pdf), "Alpha / Charlie");
    // Cancel at the first prompt prints nothing and writes no file.
    PrintTestHooks.TwoSidePrompt = [](int, int32_t) { return false; };
    TPrintRequest none = ToPdf("none.pdf");
    none.TwoSided = true;
    none.Code = ParseDuplexCode("001");
    EXPECT_FALSE(RunPrintJob(*doc, none));
    // ToPdf has moved pdf on to none.pdf, so this does not look at the file of the first run.
    EXPECT_NE(access(pdf.c_str(), F_OK), 0);
}

TEST_F(DocPrintTest, MarginsUnderThePrinterMinimumAsk)
{
    Open(2, "\\paperw12240\\paperh15840", "\\margl100\\margr100\\margt100\\margb100");
    // The minimum of 360 twips is larger than the document's margins of 100 on all four sides,
    // which is what raises the question.
    PrintTestHooks.MinMargins = [](int32_t, int32_t, uint8_t) { return RECT{360, 360, 360, 360}; };
    SuppressMessageBoxes(false); // the recorded answers below reply without a box
    struct Case {
        TBoxAnswer answer; // the recorded answer of message 19
        const char* file;
        bool printed;
    } cases[] = {{TBoxAnswer::Yes, "yes.pdf", true}, {TBoxAnswer::No, "no.pdf", true},
                 {TBoxAnswer::Cancel, "cancel.pdf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RecordOptionalAnswer(19, c.answer);
        // A file name per case, because the files of Yes and No are compared with each other after
        // the loop.
        TPrintRequest r = ToPdf(c.file);
        EXPECT_EQ(RunPrintJob(*doc, r), c.printed);
        EXPECT_EQ(access(pdf.c_str(), F_OK) == 0, c.printed);
    }
    // Yes prints smaller and centred: the first word moves right and down.
    auto left = [&](const std::string& file) {
        const std::string box = Output("pdftotext -bbox '" + dir + "/" + file + "' - 2>/dev/null");
        const size_t at = box.find("xMin=\"");
        // Skips the 6 characters of the attribute name, equals sign and quote; atof stops at the
        // closing quote. The -1 for a page without words is smaller than a real position, so a
        // missing word in yes.pdf fails the comparison.
        return at == box.npos ? -1.0 : std::atof(box.c_str() + at + 6);
    };
    EXPECT_GT(left("yes.pdf"), left("no.pdf"));
}

TEST_F(DocPrintTest, AnUnwritableFileFailsAndAnOldFileStays)
{
    Open(1);
    TPrintRequest r;
    r.OutputFile = u"/nonexistent-folder/out.pdf";
    EXPECT_FALSE(RunPrintJob(*doc, r));
    EXPECT_EQ(DocPropsOf(*doc).PrintTime, 0);
    // An empty page list starts no job.
    TPrintRequest even = ToPdf();
    even.Pairs = {0, 0};
    // The document's one page is odd, so the even subset leaves nothing to print.
    even.Subset = psEvenPages;
    // Written before the run: the old text survives only if the job does not open its output file
    // until it knows it has pages.
    std::ofstream(pdf) << "old";
    EXPECT_FALSE(RunPrintJob(*doc, even));
    std::ifstream in(pdf);
    std::string old;
    in >> old;
    EXPECT_EQ(old, "old");
}

}

namespace {

TEST_F(DocPrintTest, PreviewerReplacesItsDocument)
{
    Open(2);
    // The status bar is left alone: no progress, no cleared message.
    static int statusCalls;
    // A static local keeps its value when the test is repeated in one process, and the hooks can
    // use it without a capture.
    statusCalls = 0;
    const TDocIOHooks saved = DocIOHooks;
    const TDocServices savedServices = DocServices;
    DocServices.BeginProgress = [](const std::u16string&, int64_t) { ++statusCalls; };
    DocServices.EndProgress = [](bool) { ++statusCalls; };
    DocIOHooks.ClearStatusMessage = [] { ++statusCalls; };
    // Compared with the pointer read after the load, to show that whatever the previewer does with
    // the services meanwhile, the caller's own are in place again.
    const auto begin = DocServices.BeginProgress;
    TDocPreviewer previewer;
    const bool loaded = previewer.LoadFile(doc->FileName, dfmtDetect);
    const auto after = DocServices.BeginProgress;
    // Put back before the first ASSERT, which would leave the test early and keep the counting
    // hooks installed for others.
    DocIOHooks = saved;
    DocServices = savedServices;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(statusCalls, 0);
    EXPECT_EQ(after, begin);
    TDoc* first = previewer.Doc;
    ASSERT_NE(first, nullptr);
    // A second load frees the first document (the leak checker sees it) and
    // a file that does not open leaves none.
    ASSERT_TRUE(previewer.LoadFile(doc->FileName, dfmtDetect));
    EXPECT_TRUE(previewer.Loaded);
    EXPECT_FALSE(previewer.LoadFile(zrv::platform::Utf8ToUtf16(dir + "/missing.rtf"), dfmtDetect));
    EXPECT_FALSE(previewer.Loaded);
    EXPECT_EQ(previewer.Doc, nullptr);

    ASSERT_TRUE(previewer.LoadFile(doc->FileName, dfmtDetect));
    TBitmap bitmap;
    previewer.RenderToBitmap(bitmap, false);
    EXPECT_GE(bitmap.Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(bitmap.Height(), GetSystemMetrics(SM_CYSCREEN));
    // The flag that marks preview painting has to be off again once the bitmap is done.
    EXPECT_FALSE(PaintingPreviewImage());
    // The page was painted: some pixel of the bitmap is not the background.
    HDC dc = bitmap.Canvas()->Handle();
    // The corner pixel is taken as the background. Looking at each seventh pixel in both
    // directions keeps the search short, and it stops at the first different colour.
    const COLORREF corner = GetPixel(dc, 0, 0);
    bool painted = false;
    for (int y = 0; y < bitmap.Height() && !painted; y += 7)
        for (int x = 0; x < bitmap.Width() && !painted; x += 7)
            painted = GetPixel(dc, x, y) != corner;
    EXPECT_TRUE(painted);
}

}
