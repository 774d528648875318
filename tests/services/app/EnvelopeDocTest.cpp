// Envelopes added to a document (several undone in one step), offered for
// printing when the document shows them, and printed into a PDF whose sheet
// orientation follows the feed method (read back with pdfinfo).
#include "services/app/Envelopes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Numbering.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Envelope.h"
#include "editing/Format.h"
#include "editing/Sections.h"
#include "editing/StylesLists.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/CharClasses.h"
#include "foundation/Options.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/PaintFont.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "services/app/DocPrint.h"
#include "services/app/EnvelopePrint.h"
#include "tests/services/app/PrintTestAnswers.h"
#include "tests/support/PaginationScope.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::platform::Utf8ToUtf16;

// ---- with a document ----

std::string Output(const std::string& command)
{
    // Stays empty when the command cannot be started, so the searches for expected text fail and
    // print an empty string.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Opens a one-page letter with undo recording and the editing operations registered, so that
// envelopes can be inserted, undone and printed as in the running program. Skips happen in the
// test bodies, after SetUp is complete, so TearDown has no skipped case to handle.
class EnvelopeDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        home = zrv::test::ScratchDir();
        // Drops options left by an earlier test, so that the envelope settings start afresh;
        // TearDown does the same for the tests that follow.
        FreeOptionsHolder();
        SuppressMessageBoxes(true);
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        CreateServiceBitmap();
        pagination.emplace();
        InstallLayoutServices();
        InstallShapeLayoutServices();
        StartNativeFormats();
        RegisterEditingOperations();
        RegisterFormatOperations();
        RegisterStyleListOperations();
        RegisterSectionOperations();
        RegisterEnvelopeOperations();
        const std::string path = home + "/doc.rtf";
        std::ofstream(path) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\fs24 Letter text\\par}";
        doc = NewDocWithoutForm();
        TDocOpeningOptions options;
        options.FileName = Utf8ToUtf16(path);
        ASSERT_TRUE(doc->Open(options));
        RenumberLists(*doc);
        SetZoom(*doc, 100);
        // Turned on once the document is open and numbered, because the undo test needs the
        // insertion to be recorded.
        doc->RecordsUndo = 1;
    }
    void TearDown() override
    {
        // Deleted before the pools, fonts and layout services below are released, as the document
        // was laid out with them.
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
        SuppressMessageBoxes(false);
        FreeOptionsHolder();
    }
    TEnvelopeOptions& Env() { return GetOptionsHolder()->Envelopes; }
    void CaretAtEnd()
    {
        const int32_t last = doc->StoryLastParagraph(stMain);
        // One short of the paragraph's length, which keeps the caret inside the last paragraph.
        MoveCaretTo(*doc, last, doc->GetParLength(last) - 1, 0);
    }
    int32_t Sections()
    {
        // The ranges are brought up to date before counting, because the tests insert and undo
        // sections between calls.
        UpdateSectionRanges(*doc);
        return doc->Sections->Count();
    }
    std::optional<zrv::test::TPaginationServicesScope> pagination;
    TDoc* doc = nullptr;
    std::string home;
};

TEST_F(EnvelopeDocTest, SeveralAddresseesAreAddedAndUndoneInOneStep)
{
    CaretAtEnd();
    // Taken before the insertion, so the check below counts only the entries that it adds.
    const int32_t steps = HistoryCount(doc);
    TEnvelopeJob job;
    job.Addressees = {{u"Ada", u"Ada Lovelace\r\nLondon"}, {u"Bob", u"Bob\r\nParis"}, {u"Cy", u"Cy\r\nRome"}};
    job.Return = u"Me";
    InsertEnvelopes(*doc, job, false);
    // The letter's own section and one for each of the 3 addressees.
    EXPECT_EQ(Sections(), 4);
    PaginateAll(*doc);
    EXPECT_EQ(CountEnvelopePages(*doc), 3);
    // Three entries are added to the history, yet the single UndoStep below takes all of them back
    // and leaves the letter's one section.
    ASSERT_EQ(HistoryCount(doc), steps + 3);
    UndoStep(doc, true);
    EXPECT_EQ(Sections(), 1);
    // Pages are laid out again before counting, since the earlier layout still had the envelopes
    // in it.
    PaginateAll(*doc);
    EXPECT_EQ(CountEnvelopePages(*doc), 0);
}

TEST_F(EnvelopeDocTest, EnvelopesInTheDocumentAreOfferedForPrinting)
{
    CaretAtEnd();
    // Without an envelope in the document there is nothing to offer.
    EXPECT_FALSE(OfferSelectedEnvelopes(*doc));
    InsertEnvelopes(*doc, {u"Ada Lovelace\r\n12 Analytical Row\r\nLondon", {}, u"Me"}, false);
    // From the first page the caret moves to the envelope at the end.
    MoveCaretTo(*doc, 0, 0, 0);
    EXPECT_TRUE(OfferSelectedEnvelopes(*doc));
    // Pages count from 0 here: the letter is page 0 and the envelope page 1.
    EXPECT_EQ(PageOfParagraph(*doc, GetSelStartOrCaret(*doc).Par), 1);
    // A selection on the letter's page does not hold one.
    SelectionOf(*doc).SetSingleRange(0, 0, 0, 3);
    EXPECT_FALSE(OfferSelectedEnvelopes(*doc));
}

// After the document is printed, its envelope pages are selected for the
// Envelopes dialog, which then prints every one of them.
TEST_F(EnvelopeDocTest, PrintedEnvelopePagesAreSelectedAndPrintedTogether)
{
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    CaretAtEnd();
    TEnvelopeJob job;
    job.Addressees = {{u"Ada", u"Ada Lovelace\r\nLondon"}, {u"Bob", u"Bob Brown\r\nParis"}};
    job.Return = u"Me";
    InsertEnvelopes(*doc, job, false);
    PaginateAll(*doc);
    ASSERT_EQ(CountEnvelopePages(*doc), 2);
    // Puts the caret back on the letter, so the selection checked below comes from
    // SelectEnvelopePages and not from where the insertion left the caret.
    MoveCaretTo(*doc, 0, 0, 0);
    SelectEnvelopePages(*doc, 2);
    ASSERT_TRUE(HasSingleSelection(*doc));
    const TDocRange& r = SelectionOf(*doc).GetRange(0);
    // A selection can run in either direction, so the smaller and larger paragraph are used
    // instead of Start and End. They must lie on pages 1 and 2, the two envelopes after the
    // letter.
    EXPECT_EQ(PageOfParagraph(*doc, std::min(r.Start.Par, r.End.Par)), 1);
    EXPECT_EQ(PageOfParagraph(*doc, std::max(r.Start.Par, r.End.Par)), 2);
    EXPECT_TRUE(OfferSelectedEnvelopes(*doc));

    TEnvelopePrintRequest request;
    const std::string pdf = home + "/selected.pdf";
    request.OutputFile = Utf8ToUtf16(pdf);
    // The job is empty because in this mode the envelopes come from the selection in the document.
    // The letter's text must be missing from the result, which shows that only the selected pages
    // were printed.
    ASSERT_TRUE(RunEnvelopePrintJob(doc, emSelected, {}, request));
    const std::string text = Output("pdftotext '" + pdf + "' - 2>/dev/null");
    EXPECT_NE(text.find("Ada Lovelace"), std::string::npos) << text;
    EXPECT_NE(text.find("Bob Brown"), std::string::npos) << text;
    EXPECT_EQ(text.find("Letter text"), std::string::npos) << text;
}

TEST_F(EnvelopeDocTest, FeedMethodChoosesTheSheetOrientationOfThePdf)
{
    if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils (pdfinfo) are not installed";
    struct Case {
        int feed;
        const char* size;
    };
    // The envelope of 9360 by 5220 twips is 468 by 261 points. Feed 4 gives a landscape sheet and
    // feed 1 an upright one, so the same envelope appears with its sides exchanged.
    const Case cases[] = {{4, "468 x 261 pts"}, {1, "261 x 468 pts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        // The feed method is read from the options, not from the print request, so it has to be
        // set before the run.
        Env().Flags[1] = uint8_t(c.feed);
        TEnvelopePrintRequest r;
        const std::string pdf = home + "/env" + std::to_string(c.feed) + ".pdf";
        r.OutputFile = Utf8ToUtf16(pdf);
        r.Copies = 2;
        ASSERT_TRUE(RunEnvelopePrintJob(doc, emSingle, {u"Ada Lovelace\r\nLondon", {}, u"Me"}, r));
        const std::string info = Output("pdfinfo '" + pdf + "' 2>/dev/null");
        // Two copies of one envelope become two pages. The run of blanks is the column padding of
        // pdfinfo and is part of the text searched for.
        EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
        EXPECT_NE(info.find(c.size), std::string::npos) << info;
        const std::string text = Output("pdftotext '" + pdf + "' - 2>/dev/null");
        EXPECT_NE(text.find("Ada Lovelace"), std::string::npos) << text;
    }
    // A job in this mode prints the envelope without adding its section to the document that was
    // passed in.
    EXPECT_EQ(Sections(), 1) << "the open document is left alone";
}

} // namespace
