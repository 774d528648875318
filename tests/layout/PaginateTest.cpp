#include "tests/layout/PaginateSupport.h"

#include <memory>

#include "layout/CollapsedHeadings.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"

using namespace layouttest;

namespace {

class PaginateTest : public PaginateFixture {
protected:
    // A fresh document whose one section numbers every line from 1.
    void FreshWithLineNumbers(uint8_t restart)
    {
        TearDown();
        SetUp();
        EnsureDefaultSection(*doc);
        TPageSetup& ps = doc->Sections.At(0)->PageSetup;
        ps.LineNumberCountBy = 1;
        ps.LineNumberStart = 1;
        ps.LineNumberRestart = restart;
    }
};

TEST_F(PaginateTest, PageCountFollowsTheLineCount)
{
    struct Case {
        int pars;
        int pages;
    };
    for (Case c : {Case{1, 1}, Case{LinesPerPage, 1}, Case{LinesPerPage + 1, 2}, Case{3 * LinesPerPage, 3},
                   Case{3 * LinesPerPage + 1, 4}}) {
        TearDown();
        SetUp();
        Pars(c.pars);
        Run();
        EXPECT_EQ(Pages(), c.pages) << c.pars << " paragraphs";
        EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd);
        EXPECT_EQ(BodyLinesOn(0), std::min(c.pars, LinesPerPage));
    }
}

TEST_F(PaginateTest, EmptyDocumentHasOnePage)
{
    Lines(1);
    Run();
    ASSERT_EQ(Pages(), 1);
    TPage* p = doc->Pages.At(0);
    EXPECT_EQ(p->Width(), 12240);
    EXPECT_EQ(p->Height(), 15840);
    EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd);
}

TEST_F(PaginateTest, ParagraphTallerThanAPageSplits)
{
    TPar* p = Lines(2 * LinesPerPage + 10);
    Run();
    ASSERT_EQ(Pages(), 3);
    EXPECT_EQ(PageOf(p, 0), 0);
    EXPECT_EQ(PageOf(p, LinesPerPage - 1), 0);
    EXPECT_EQ(PageOf(p, LinesPerPage), 1);
    EXPECT_EQ(PageOf(p, 2 * LinesPerPage + 9), 2);
    // Lines sit one under the other from the top of the body area.
    EXPECT_EQ(p->Lines->Obj<TLine>(1)->Top - p->Lines->Obj<TLine>(0)->Top, 240);
}

TEST_F(PaginateTest, ALineTallerThanThePageStaysAtItsTopWithoutGrowingThePage)
{
    TPar* tall = Lines(1, With(ppLineSpacing, -14000, With(ppLineMultiple, 0))); // exactly; the body is 12960 high
    TPar* after = Lines(1);
    Run();
    ASSERT_EQ(Pages(), 2);
    EXPECT_EQ(PageOf(tall), 0);
    EXPECT_EQ(PageOf(after), 1);
    // Forced growth gives what the page has: no box reaches below its bottom margin.
    TPage* page = doc->Pages.At(0);
    TBox* lineBox = tall->Lines->Obj<TLine>(0)->Box;
    const TIntPoint bottom = lineBox->LocalToAncestorTwips({0, lineBox->Height()}, page);
    EXPECT_LE(bottom.Y, page->Height() - page->Margins.Bottom);
    EXPECT_GT(bottom.Y, page->Height() - page->Margins.Bottom - 240);
}

TEST_F(PaginateTest, OrphanControlMovesATwoLineParagraph)
{
    for (int widow : {0, 1}) {
        TearDown();
        SetUp();
        Pars(LinesPerPage - 1);
        TPar* p = Lines(2, With(ppWidowControl, widow));
        Run();
        EXPECT_EQ(PageOf(p, 0), widow ? 1 : 0) << widow;
        EXPECT_EQ(PageOf(p, 1), 1);
    }
}

TEST_F(PaginateTest, WidowControlTakesTwoLinesAlong)
{
    Pars(LinesPerPage - 4);
    TPar* p = Lines(5, With(ppWidowControl, 1));
    Run();
    // Four lines would fit; the last would stand alone, so two go over.
    EXPECT_EQ(PageOf(p, 2), 0);
    EXPECT_EQ(PageOf(p, 3), 1);
    EXPECT_EQ(PageOf(p, 4), 1);
}

// A paragraph of n lines with `room` lines left on the page.
TEST_F(PaginateTest, WidowOrphanAndKeepTogetherCases)
{
    struct Case {
        const char* name;
        int room, lines;
        bool widow, together;
        int onFirstPage; // lines of the paragraph left on the first page
    };
    const Case cases[] = {
        {"all fit", 5, 5, true, false, 5},
        {"widow: two lines go over", 4, 5, true, false, 3},
        {"no widow control: the last line goes alone", 4, 5, false, false, 4},
        {"four lines, one short", 3, 4, true, false, 2},
        {"three lines: no widow rule below four", 2, 3, true, false, 2},
        {"orphan: a lone first line goes over", 1, 3, true, false, 0},
        {"no orphan control: the first line stays", 1, 3, false, false, 1},
        {"keep together moves it all", 3, 4, false, true, 0},
        {"keep together, taller than a page, stays at the top", 0, LinesPerPage + 2, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Pars(LinesPerPage - c.room);
        TPar* p = Lines(c.lines, With(ppKeepTogether, c.together, With(ppWidowControl, c.widow)));
        Run();
        int first = 0;
        for (int i = 0; i < c.lines; ++i)
            first += PageOf(p, i) == 0 ? 1 : 0;
        EXPECT_EQ(first, c.onFirstPage);
        // Lines leave the page from the end: what is not on the first page is on the second.
        for (int i = 0; i < c.lines && i < LinesPerPage; ++i)
            EXPECT_EQ(PageOf(p, i), i < c.onFirstPage ? 0 : 1) << "line " << i;
        EXPECT_EQ(BodyLinesOn(0), LinesPerPage - c.room + c.onFirstPage);
    }
}

TEST_F(PaginateTest, KeepLinesTogetherMovesTheParagraph)
{
    Pars(LinesPerPage - 2);
    TPar* p = Lines(4, With(ppKeepTogether, 1));
    Run();
    EXPECT_EQ(PageOf(p, 0), 1);
}

TEST_F(PaginateTest, KeepWithNextMovesTheHeading)
{
    Pars(LinesPerPage - 1);
    TPar* heading = Lines(1, With(ppKeepNext, 1));
    TPar* body = Lines(3);
    Run();
    EXPECT_EQ(PageOf(heading), 1);
    EXPECT_EQ(PageOf(body), 1);
    EXPECT_EQ(BodyLinesOn(0), LinesPerPage - 1);
}

TEST_F(PaginateTest, KeepWithNextAtThePageTopStays)
{
    // A chain that starts at the top of a page cannot gain by moving.
    TPar* heading = Lines(1, With(ppKeepNext, 1));
    TPar* big = Lines(LinesPerPage, With(ppKeepTogether, 1));
    Run();
    EXPECT_EQ(PageOf(heading), 0);
    EXPECT_EQ(PageOf(big, 0), 1);
    EXPECT_EQ(Pages(), 2);
}

TEST_F(PaginateTest, PageBreakBeforeAtThePageTopMakesNoEmptyPage)
{
    Pars(LinesPerPage);
    TPar* p = Lines(1, With(ppPageBreakBefore, 1));
    Run();
    EXPECT_EQ(Pages(), 2);
    EXPECT_EQ(PageOf(p), 1);

    TearDown();
    SetUp();
    Pars(3);
    TPar* q = Lines(1, With(ppPageBreakBefore, 1));
    Run();
    EXPECT_EQ(Pages(), 2);
    EXPECT_EQ(PageOf(q), 1);
    EXPECT_EQ(BodyLinesOn(0), 3);

    // The document's first paragraph starts the first page.
    TearDown();
    SetUp();
    TPar* r = Lines(1, With(ppPageBreakBefore, 1));
    Pars(2);
    Run();
    EXPECT_EQ(Pages(), 1);
    EXPECT_EQ(PageOf(r), 0);
    EXPECT_EQ(BodyLinesOn(0), 3);
}

TEST_F(PaginateTest, PageBreakCharacterEndsThePage)
{
    TPar* p = NewParagraph(doc);
    p->Format = DefaultParFormat;
    p->AppendText(u"a");
    p->AppendCode(icSpecial, scPageBreak);
    p->AppendText(u"b");
    p->AppendCode(icSpecial, scParMark);
    doc->Paragraphs->Add(p);
    doc->StorySize[stMain] = 1;
    Run();
    ASSERT_EQ(Pages(), 2);
    EXPECT_EQ(PageOf(p, 0), 0);
    EXPECT_EQ(PageOf(p, LineCount(*p) - 1), 1);
}

// The line after a page break starts the next page, and the text after it
// runs on there.
TEST_F(PaginateTest, TextAfterAPageBreakRunsOnOnTheNextPage)
{
    struct Case {
        const char* name;
        std::vector<Item> items; // of the first paragraph; a one-line paragraph follows
        std::vector<int> pages;  // page of each line of the first paragraph
        int next;                // page of the paragraph after it
        uint8_t view = vkPrintLayout;
    };
    const C pb{icSpecial, scPageBreak}, lb{icSpecial, scLineBreak};
    const Case cases[] = {
        {"a break inside the paragraph", {u"a", pb, u"b", lb, u"c", lb, u"d", Mark}, {0, 1, 1, 1}, 1},
        {"a break joined with the mark", {u"a", pb, Mark}, {0}, 1},
        {"a break at the paragraph start", {pb, u"b", lb, u"c", Mark}, {0, 1, 1}, 1},
        {"two breaks", {u"a", pb, u"b", lb, u"c", pb, u"d", lb, u"e", Mark}, {0, 1, 1, 2, 2}, 2},
        // Draft views show the break on a line of its own and make no page.
        {"Draft view", {u"a", pb, u"b", lb, u"c", Mark}, {0, 0, 0, 0}, 0, vkDraft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        doc->ViewKind = c.view;
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        for (const Item& it : c.items) {
            if (auto* t = std::get_if<const char16_t*>(&it))
                p->AppendText(*t);
            else
                p->AppendCode(std::get<C>(it).code, std::get<C>(it).arg);
        }
        AddToMainStory(p);
        TPar* next = Lines(1);
        Run();
        ASSERT_EQ(LineCount(*p), int32_t(c.pages.size()));
        for (size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(PageOf(p, int(i)), c.pages[i]) << "line " << i;
        EXPECT_EQ(PageOf(next), c.next);
        EXPECT_EQ(Pages(), c.next + 1);
    }
}

TEST_F(PaginateTest, PaginateToAPageBelowTheCountDropsAndMakesNone)
{
    Pars(10 * LinesPerPage);
    Run();
    ASSERT_EQ(Pages(), 10);
    Paginate(*doc, 5, 3);
    EXPECT_EQ(Pages(), 5);
    EXPECT_FALSE(ViewOf(*doc).PaginatedToEnd);
    // Lines of the dropped pages lost their boxes; the kept ones did not.
    EXPECT_EQ(doc->Par(5 * LinesPerPage)->Lines->Obj<TLine>(0)->Box, nullptr);
    EXPECT_NE(doc->Par(5 * LinesPerPage - 1)->Lines->Obj<TLine>(0)->Box, nullptr);
    PaginateAll(*doc);
    EXPECT_EQ(Pages(), 10);
}

TEST_F(PaginateTest, LazyPaginationStopsAtTheAskedPage)
{
    Pars(10 * LinesPerPage);
    ClearPages(*doc);
    Paginate(*doc, 0, 2);
    EXPECT_EQ(Pages(), 3);
    EXPECT_FALSE(ViewOf(*doc).PaginatedToEnd);
    Paginate(*doc, Pages(), 0x7FFFFFFF);
    EXPECT_EQ(Pages(), 10);
    EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd);
}

TEST_F(PaginateTest, SpaceBeforeCollapsesWithSpaceAfter)
{
    TPar* a = Lines(1, With(ppSpaceAfter, 120));
    TPar* b = Lines(1, With(ppSpaceBefore, 240));
    TPar* c = Lines(1, With(ppSpaceBefore, SpaceAuto));
    Run();
    TLine& la = *a->Lines->Obj<TLine>(0);
    TLine& lb = *b->Lines->Obj<TLine>(0);
    TLine& lc = *c->Lines->Obj<TLine>(0);
    // 240 before shrinks to 120 and adds to the 120 after: 240 between the
    // texts, the before part standing at the top of the second line.
    EXPECT_EQ(lb.Top - la.Top, 240 + 120);
    EXPECT_EQ(b->SpaceBeforeUsed, 120);
    EXPECT_EQ(lb.Height, 120 + 240);
    // Automatic space before is 280 between paragraphs that are not of one list.
    EXPECT_EQ(c->SpaceBeforeUsed, 280);
    EXPECT_EQ(lc.Top - lb.Top, 120 + 240);
    EXPECT_EQ(lc.Height, 280 + 240);
}

TEST_F(PaginateTest, SpaceBeforeIsDroppedAtThePageTop)
{
    Pars(LinesPerPage);
    TPar* p = Lines(1, With(ppSpaceBefore, 480));
    Run();
    EXPECT_EQ(PageOf(p), 1);
    EXPECT_EQ(p->SpaceBeforeUsed, 0);
    EXPECT_EQ(p->Lines->Obj<TLine>(0)->Top, 0);
}

TEST_F(PaginateTest, HeadersAndFootersSizeThePage)
{
    Pars(LinesPerPage);
    // A header story of three lines: the body starts below it.
    TPar* h = NewParagraph(doc);
    h->Format = DefaultParFormat;
    for (int i = 0; i < 6; ++i) {
        h->AppendText(u"h");
        h->AppendCode(icSpecial, i < 5 ? scLineBreak : scParMark);
    }
    doc->Paragraphs->Add(h);
    doc->StorySize[stHeaders] = 1;
    TField* marker = NewFieldOfKind(mkHeaderFooter);
    SetDocRange(LinesPerPage, 0, LinesPerPage, h->Length, marker->Range);
    UpdateSectionRanges(*doc);
    doc->Sections.At(0)->HeadersFooters[hfHeader] = marker->Handle;
    Run();
    ASSERT_GE(Pages(), 2);
    TPage* p0 = doc->Pages.At(0);
    ASSERT_NE(p0->HeaderBox, nullptr);
    // 720 header distance + 6 lines = 2160, below the 1440 margin.
    EXPECT_EQ(p0->HeaderBox->Bounds.Top, 720);
    EXPECT_EQ(p0->HeaderBox->Bounds.Bottom, 720 + 6 * 240);
    EXPECT_EQ(p0->GetBodyTop(), 2160);
    EXPECT_EQ(BodyLinesOn(0), (15840 - 2160 - 1440) / 240);
    // The header content is not kept per page.
    EXPECT_EQ(p0->HeaderBox->Count(), 0);
    delete marker;
}

// A header story as a reader leaves it: marked by its codes, with the field
// index not rebuilt yet. The first page shows it as the others do.
TEST_F(PaginateTest, AHeaderReadInSinceTheLastIndexRebuildShowsOnTheFirstPage)
{
    EnsureDefaultSection(*doc);
    Pars(LinesPerPage + 1);
    TField* marker = NewFieldOfKind(mkHeaderFooter);
    TPar* h = NewParagraph(doc);
    h->Format = DefaultParFormat;
    h->AppendCode(icMarkStart, marker->Handle);
    for (int i = 0; i < 6; ++i) {
        h->AppendText(u"h");
        h->AppendCode(icSpecial, i < 5 ? scLineBreak : scParMark);
    }
    h->AppendCode(icMarkEnd, marker->Handle);
    doc->Paragraphs->Add(h);
    doc->StorySize[stHeaders] = 1;
    doc->Markers->Add(marker);
    doc->SetFlag(dfFieldIndexStale, true);
    UpdateSectionRanges(*doc);
    doc->Sections.At(0)->HeadersFooters[hfHeader] = marker->Handle;
    Run();
    ASSERT_GE(Pages(), 2);
    for (int i = 0; i < 2; ++i) {
        TPage* page = doc->Pages.At(i);
        ASSERT_NE(page->HeaderBox, nullptr) << "page " << i;
        EXPECT_EQ(page->HeaderBox->Bounds.Bottom, 720 + 6 * 240) << "page " << i;
        EXPECT_EQ(page->GetBodyTop(), 720 + 6 * 240) << "page " << i;
    }
}

// Each page shows the header of its kind: the first page's, then by the page
// number's parity; a section without markers shows the previous section's.
TEST_F(PaginateTest, HeadersFollowFirstOddAndEvenPagesAndThePreviousSection)
{
    EnsureDefaultSection(*doc);
    TSection* a = doc->Sections.At(0);
    a->Format.BreakKind = 1;
    a->PageSetup.DifferentFirstPage = 1;
    a->PageSetup.OddEvenPages = 1;
    TSection* b = NewSection(1);
    b->PageSetup.OddEvenPages = 1;
    Pars(3 * LinesPerPage + 3);
    SectionBreak(a);
    Pars(2 * LinesPerPage);
    // Header stories of 1, 2 and 3 lines: the first page's, the odd and the even pages'.
    const int kinds[] = {hfFirstHeader, hfHeader, hfEvenHeader};
    std::vector<std::unique_ptr<TField>> markers;
    for (int k = 0; k < 3; ++k) {
        const int32_t at = doc->Paragraphs->Count();
        Lines(k + 1);
        markers.emplace_back(NewFieldOfKind(mkHeaderFooter));
        SetDocRange(at, 0, at, doc->Par(at)->Length, markers.back()->Range);
        a->HeadersFooters[kinds[k]] = markers.back()->Handle;
    }
    doc->StorySize[stMain] -= 3;
    doc->StorySize[stHeaders] = 3;
    UpdateSectionRanges(*doc);
    Run();
    ASSERT_EQ(Pages(), 6);
    // Pages 0-3 are section a's; 4 and 5 section b's, with a's odd and even headers.
    const int expected[] = {0, 2, 1, 2, 1, 2};
    for (int i = 0; i < Pages(); ++i) {
        TPage* page = doc->Pages.At(i);
        EXPECT_EQ(page->HeaderField, markers[size_t(expected[i])].get()) << "page " << i;
        ASSERT_NE(page->HeaderBox, nullptr);
        EXPECT_EQ(page->HeaderBox->Bounds.Top, 720);
        EXPECT_EQ(page->GetBodyTop(), std::max(1440, 720 + (expected[i] + 1) * 240)) << "page " << i;
    }
}

// A footer taller than the room under the text moves up by the excess.
TEST_F(PaginateTest, ATallFooterMovesUpFromTheFooterDistance)
{
    EnsureDefaultSection(*doc);
    TSection* s = doc->Sections.At(0);
    Pars(LinesPerPage + 1);
    const int32_t at = doc->Paragraphs->Count();
    Lines(6);
    doc->StorySize[stMain] -= 1;
    doc->StorySize[stHeaders] = 1;
    std::unique_ptr<TField> marker(NewFieldOfKind(mkHeaderFooter));
    SetDocRange(at, 0, at, doc->Par(at)->Length, marker->Range);
    s->HeadersFooters[hfFooter] = marker->Handle;
    UpdateSectionRanges(*doc);
    Run();
    TPage* p0 = doc->Pages.At(0);
    ASSERT_NE(p0->FooterBox, nullptr);
    const int32_t H = s->PageSetup.Height, fd = s->PageSetup.FooterDistance;
    EXPECT_EQ(p0->FooterBox->Bounds.Bottom, H - fd);
    EXPECT_EQ(p0->FooterBox->Height(), 6 * 240);
    EXPECT_EQ(p0->GetBodyBottom(), 6 * 240 + fd);
    EXPECT_EQ(BodyLinesOn(0), (H - 1440 - 6 * 240 - fd) / 240);
}

// A header or footer keeps at most a third of the page, also when it is laid
// out again for painting.
TEST_F(PaginateTest, AHeaderOrFooterKeepsItsSizeWhenLaidOutAgain)
{
    for (int kind : {hfHeader, hfFooter}) {
        SCOPED_TRACE(kind);
        TearDown();
        SetUp();
        EnsureDefaultSection(*doc);
        TSection* s = doc->Sections.At(0);
        Pars(3);
        const int32_t at = doc->Paragraphs->Count();
        Lines(30);
        doc->StorySize[stMain] -= 1;
        doc->StorySize[stHeaders] = 1;
        std::unique_ptr<TField> marker(NewFieldOfKind(mkHeaderFooter));
        SetDocRange(at, 0, at, doc->Par(at)->Length, marker->Range);
        s->HeadersFooters[kind] = marker->Handle;
        UpdateSectionRanges(*doc);
        Run();
        TPage* page = doc->Pages.At(0);
        TBox* area = kind == hfHeader ? page->HeaderBox : page->FooterBox;
        ASSERT_NE(area, nullptr);
        const TPageSetup& ps = s->PageSetup;
        EXPECT_EQ(area->Height(), (ps.Height - ps.HeaderDistance - ps.FooterDistance) / 3);
        const TIntRect before = area->Bounds;
        const int32_t top = page->GetBodyTop(), bottom = page->GetBodyBottom();
        RelayoutHeaderFooter(page, marker.get());
        EXPECT_EQ(area->Bounds.Top, before.Top);
        EXPECT_EQ(area->Bounds.Bottom, before.Bottom);
        EXPECT_EQ(page->GetBodyTop(), top);
        EXPECT_EQ(page->GetBodyBottom(), bottom);
        EXPECT_GT(area->CountLines(0), 0);
        ReleaseChildBoxes(area);
    }
}

TEST_F(PaginateTest, TwoColumnBandBalances)
{
    TSection* first = TwoColumnSection();
    Pars(9);
    SectionBreak(first);
    Pars(3);
    Run();
    ASSERT_EQ(Pages(), 1);
    TBox* band = FirstBand(0);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->Count(), 2);
    // Ten lines in two columns: five each, and the band is five lines (and the 48-twip slack) high.
    EXPECT_EQ(band->Child(0)->CountLines(0), 5);
    EXPECT_EQ(band->Child(1)->CountLines(0), 5);
    EXPECT_LE(band->Height(), 5 * 240 + 48);
    EXPECT_EQ(band->Child(0)->ColumnIndex, 0);
    EXPECT_EQ(band->Child(1)->ColumnIndex, 1);
    // The next section continues below the band on the same page.
    EXPECT_EQ(PageOf(doc->Par(10)), 0);
}

// Columns of unequal widths share their spacing half and half, the outer
// columns take the page margins, and mirror margins swap those on pages of
// odd index.
TEST_F(PaginateTest, ColumnsSplitTheirSpacingAndFollowMirroredMargins)
{
    EnsureDefaultSection(*doc);
    TSection* s = doc->Sections.At(0);
    TPageSetup& ps = s->PageSetup;
    ps.LeftMargin = 1000;
    ps.RightMargin = 2000;
    ps.TextWidth = ps.Width - 3000;
    ps.MirrorMargins = 1;
    s->Format.ColumnCount = 3;
    s->Format.EqualWidth = 0;
    const int32_t widths[3] = {3000, 2000, 2440}, spaces[3] = {600, 1200, 0};
    for (int k = 0; k < 3; ++k) {
        s->Format.Columns[k].Width = widths[k];
        s->Format.Columns[k].SpaceAfter = spaces[k];
    }
    Pars(7 * LinesPerPage);
    Run();
    ASSERT_GE(Pages(), 2);
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        const int32_t lm = page == 0 ? 1000 : 2000, rm = page == 0 ? 2000 : 1000;
        TBox* band = FirstBand(page);
        ASSERT_NE(band, nullptr);
        ASSERT_EQ(band->Count(), 3);
        TBox* c0 = band->Child(0);
        TBox* c1 = band->Child(1);
        TBox* c2 = band->Child(2);
        EXPECT_EQ(c0->Bounds.Left, 0);
        EXPECT_EQ(c0->Margins.Left, lm);
        EXPECT_EQ(c0->Margins.Right, 300);
        EXPECT_EQ(c0->Bounds.Right, lm + 3000 + 300);
        EXPECT_EQ(c1->Bounds.Left, c0->Bounds.Right);
        EXPECT_EQ(c1->Margins.Left, 300);
        EXPECT_EQ(c1->Margins.Right, 600);
        EXPECT_EQ(c1->Width(), 300 + 2000 + 600);
        EXPECT_EQ(c2->Bounds.Left, c1->Bounds.Right);
        EXPECT_EQ(c2->Margins.Left, 600);
        EXPECT_EQ(c2->Margins.Right, rm);
        EXPECT_EQ(c2->Width(), 600 + 2440 + rm);
        EXPECT_EQ(c2->ColumnIndex, 2);
    }
}

TEST_F(PaginateTest, EvenPageBreakLeavesABlankPage)
{
    TSection* first = doc->Sections->Count() ? doc->Sections.At(0) : nullptr;
    if (!first) {
        EnsureDefaultSection(*doc);
        first = doc->Sections.At(0);
    }
    first->Format.BreakKind = 2;
    NewSection(1);
    Pars(LinesPerPage + 3);
    SectionBreak(first);
    TPar* next = Lines(1);
    Run();
    // Text ends on page index 1; index 2 stays blank and the section starts on index 3.
    ASSERT_EQ(Pages(), 4);
    EXPECT_TRUE(doc->Pages.At(2)->IsEmpty(0));
    EXPECT_EQ(PageOf(next), 3);
}

// A section ends on page `endsOn` and the next starts by its break kind.
TEST_F(PaginateTest, SectionBreaksStartTheNextSectionOnTheirPage)
{
    struct Case {
        const char* name;
        int32_t kind; // 1 next page, 2 even page, 3 odd page
        int endsOn;   // page index of the section's last line
        int nextOn;   // page index of the next section's first line
    };
    const Case cases[] = {
        {"next page", 1, 0, 1},
        {"even page after an odd one", 2, 0, 1},
        {"even page after an even one", 2, 1, 3},
        {"odd page after an even one", 3, 1, 2},
        {"odd page after an odd one", 3, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EnsureDefaultSection(*doc);
        TSection* first = doc->Sections.At(0);
        first->Format.BreakKind = c.kind;
        NewSection(1);
        Pars(c.endsOn * LinesPerPage + 3);
        TPar* end = SectionBreak(first);
        TPar* next = Lines(1);
        Run();
        EXPECT_EQ(PageOf(end), c.endsOn);
        EXPECT_EQ(PageOf(next), c.nextOn);
        ASSERT_EQ(Pages(), c.nextOn + 1);
        // Pages between them stay blank; none is left empty otherwise.
        for (int i = 0; i < Pages(); ++i)
            EXPECT_EQ(doc->Pages.At(i)->IsEmpty(0), i > c.endsOn && i < c.nextOn) << "page " << i;
    }
}

TEST_F(PaginateTest, BalancedColumnsGiveTheFirstColumnTheOddLine)
{
    for (int lines : {1, 2, 7, 10, 31}) {
        SCOPED_TRACE(lines);
        TearDown();
        SetUp();
        TSection* first = TwoColumnSection();
        Pars(lines - 1);
        SectionBreak(first);
        TPar* after = Lines(1);
        Run();
        ASSERT_EQ(Pages(), 1);
        TBox* band = FirstBand(0);
        ASSERT_NE(band, nullptr);
        // A column that would stay empty is not made.
        ASSERT_EQ(band->Count(), lines > 1 ? 2 : 1);
        EXPECT_EQ(band->Child(0)->CountLines(0), (lines + 1) / 2);
        if (lines > 1) {
            EXPECT_EQ(band->Child(1)->CountLines(0), lines / 2);
        }
        // The next section starts below the taller column.
        const TLine& l = *after->Lines->Obj<TLine>(0);
        EXPECT_GE(l.Box->LocalToAncestorTwips({0, l.Top}, doc->Pages.At(0)).Y,
                  1440 + (lines + 1) / 2 * 240);
    }
}

TEST_F(PaginateTest, LinesAreNumberedByTheRestartRule)
{
    struct Case {
        uint8_t restart; // 0 each page, 2 continuous
        int32_t firstOnSecondPage;
    };
    for (Case c : {Case{0, 1}, Case{2, LinesPerPage}}) {
        SCOPED_TRACE(int(c.restart));
        FreshWithLineNumbers(c.restart);
        TPar* first = Lines(3);
        TPar* quiet = Lines(1, With(ppNoLineNumbers, 1));
        Pars(LinesPerPage - 4);
        TPar* next = Lines(2);
        Run();
        ASSERT_EQ(Pages(), 2);
        EXPECT_EQ(first->Lines->Obj<TLine>(0)->LineNumber, 1);
        EXPECT_EQ(first->Lines->Obj<TLine>(2)->LineNumber, 3);
        // A paragraph without numbers is skipped, not a restart.
        EXPECT_EQ(quiet->Lines->Obj<TLine>(0)->LineNumber, 0);
        EXPECT_EQ(doc->Par(2)->Lines->Obj<TLine>(0)->LineNumber, 4);
        EXPECT_EQ(PageOf(next), 1);
        EXPECT_EQ(next->Lines->Obj<TLine>(0)->LineNumber, c.firstOnSecondPage);
        EXPECT_EQ(next->Lines->Obj<TLine>(1)->LineNumber, c.firstOnSecondPage + 1);
    }
}

// Numbering that runs on goes on after a long table: the walk back to the
// earlier numbered line passes the table whole.
TEST_F(PaginateTest, LineNumbersRunOnAfterALongTable)
{
    FreshWithLineNumbers(2);
    TPar* before = Lines(1);
    for (int r = 0; r < 30; ++r)
        Row({5, 5});
    TPar* after = Lines(1);
    Run();
    ASSERT_EQ(before->Lines->Obj<TLine>(0)->LineNumber, 1);
    ASSERT_TRUE(after->Lines->Obj<TLine>(0)->Box);
    EXPECT_EQ(after->Lines->Obj<TLine>(0)->LineNumber, 2);
}

// Numbering restarted for each section starts again where a continuous
// section begins, on the same page.
TEST_F(PaginateTest, LineNumbersRestartAtAContinuousSection)
{
    FreshWithLineNumbers(1);
    TSection* first = doc->Sections.At(0);
    first->Format.BreakKind = 0;
    NewSection(0);
    TPar* before = Lines(3);
    TPar* end = SectionBreak(first);
    TPar* after = Lines(2);
    Run();
    ASSERT_EQ(Pages(), 1);
    ASSERT_EQ(PageOf(after), 0);
    EXPECT_EQ(before->Lines->Obj<TLine>(2)->LineNumber, 3);
    EXPECT_EQ(end->Lines->Obj<TLine>(0)->LineNumber, 4);
    EXPECT_EQ(after->Lines->Obj<TLine>(0)->LineNumber, 1);
    EXPECT_EQ(after->Lines->Obj<TLine>(1)->LineNumber, 2);
}

// A continuous section whose last line ends in a page break: the next
// section starts on the next page.
TEST_F(PaginateTest, APageBreakEndingAContinuousSectionStartsTheNextOnANewPage)
{
    EnsureDefaultSection(*doc);
    TSection* first = doc->Sections.At(0);
    first->Format.BreakKind = 0;
    NewSection(0);
    Pars(2);
    TPar* end = NewParagraph(doc);
    end->Format = DefaultParFormat;
    end->AppendText(u"x");
    end->AppendCode(icSpecial, scPageBreak);
    end->AppendCode(icSectionEnd, first->Handle);
    AddToMainStory(end);
    TPar* after = Lines(1);
    Run();
    EXPECT_EQ(PageOf(end), 0);
    EXPECT_EQ(PageOf(after), 1);
    EXPECT_EQ(Pages(), 2);
}

TEST_F(PaginateTest, ALoneSectionBreakSitsAtTheEndOfThePreviousLine)
{
    EnsureDefaultSection(*doc);
    TSection* first = doc->Sections.At(0);
    first->Format.BreakKind = 0;
    NewSection(0);
    TPar* text = Lines(1);
    TPar* lone = NewParagraph(doc);
    lone->Format = DefaultParFormat;
    lone->AppendCode(icSectionEnd, first->Handle);
    AddToMainStory(lone);
    TPar* after = Lines(1);
    Run();
    ASSERT_EQ(Pages(), 1);
    TLine& a = *text->Lines->Obj<TLine>(0);
    TLine& b = *lone->Lines->Obj<TLine>(0);
    EXPECT_EQ(b.Box, a.Box);
    EXPECT_EQ(b.Top, a.Top);
    EXPECT_TRUE(a.Flags & lfBeforeLoneSectionBreak);
    EXPECT_TRUE(b.Flags & lfLoneSectionBreak);
    EXPECT_EQ(b.Pos(0), a.Pos(a.Count)) << "drawn right after the text";
    EXPECT_GE(LayoutPixelsToTwipsUnzoomed(b.Pos(b.Count) - b.Pos(0)), 149);
    // It ends at the column's right edge, not that far beyond it, however
    // often the page is laid out.
    EXPECT_NEAR(LayoutPixelsToTwipsUnzoomed(b.Pos(b.Count)), b.Width, 20);
    Run();
    TLine& again = *lone->Lines->Obj<TLine>(0);
    EXPECT_EQ(again.Pos(0), a.Pos(a.Count));
    EXPECT_NEAR(LayoutPixelsToTwipsUnzoomed(again.Pos(again.Count)), again.Width, 20);
    // The mark is drawn over that span (screen pixels of 15 twips here).
    EXPECT_NEAR(GetCharX(again, 0), GetCharX(a, a.Count), 1);
    EXPECT_NEAR(GetCharX(again, again.Count) * 15, again.Width, 30);
    // It takes no height, and the next section follows on the page.
    EXPECT_EQ(a.Box->FillHeight, a.Top + a.Height);
    EXPECT_EQ(PageOf(after), 0);
}

TEST_F(PaginateTest, RepaginationKeepsUnchangedPages)
{
    Pars(20 * LinesPerPage, 1);
    Run();
    ASSERT_EQ(Pages(), 20);
    std::vector<TPage*> before;
    for (int i = 0; i < Pages(); ++i)
        before.push_back(doc->Pages.At(i));
    // A paragraph on page 3 grows by a line.
    TPar* p = doc->Par(3 * LinesPerPage + 10);
    p->AppendCode(icSpecial, scLineBreak);
    p->AppendText(u"y");
    ResetLines(*p, false, 0);
    Paginate(*doc, 3, 0x7FFFFFFF);
    EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd);
    EXPECT_EQ(Pages(), 21);
    // The shift runs to the end here, so nothing can be kept.
    EXPECT_EQ(ViewOf(*doc).ReusedPages, 0);

    // Removing the line again on page 5 makes the flow meet the old one at
    // the next page start: the pages after it are kept as they were.
    Run();
    std::vector<TPage*> full;
    for (int i = 0; i < Pages(); ++i)
        full.push_back(doc->Pages.At(i));
    TPar* q = doc->Par(5 * LinesPerPage + 2);
    q->AppendText(u"more");
    ResetLines(*q, false, 0);
    Paginate(*doc, 5, 0x7FFFFFFF);
    EXPECT_EQ(Pages(), 21);
    EXPECT_EQ(ViewOf(*doc).ReusedPages, 15);
    for (int i = 6; i < Pages(); ++i) {
        EXPECT_EQ(doc->Pages.At(i), full[size_t(i)]) << i;
        EXPECT_EQ(doc->Pages.At(i)->PageIndex, i);
    }
    // Same result as a full run.
    std::vector<int> firstPar;
    for (int i = 0; i < Pages(); ++i)
        firstPar.push_back(doc->Pages.At(i)->GetFirstLine(AreaBit(arBody))->Paragraph->GetIndex());
    Run();
    ASSERT_EQ(Pages(), int(firstPar.size()));
    for (int i = 0; i < Pages(); ++i)
        EXPECT_EQ(doc->Pages.At(i)->GetFirstLine(AreaBit(arBody))->Paragraph->GetIndex(), firstPar[size_t(i)]);
}

// With numbering that runs on over pages, a page kept from the earlier layout
// must go on from the new numbers before it.
TEST_F(PaginateTest, RepaginationKeepsNoPageWhoseLineNumbersWouldBeStale)
{
    for (uint8_t restart : {1, 2}) {
        SCOPED_TRACE(int(restart));
        FreshWithLineNumbers(restart);
        Pars(4 * LinesPerPage);
        Run();
        ASSERT_EQ(Pages(), 4);
        EXPECT_EQ(doc->Par(LinesPerPage)->Lines->Obj<TLine>(0)->LineNumber, LinesPerPage + 1);
        // A paragraph on page 0 loses its number; the page starts stay where they were.
        TPar* p = doc->Par(5);
        SetParAttr(p->Format, ppNoLineNumbers, 1);
        ResetLines(*p, false, 0);
        Paginate(*doc, 0, 0x7FFFFFFF);
        ASSERT_EQ(Pages(), 4);
        for (int page = 1; page < 4; ++page)
            EXPECT_EQ(doc->Par(page * LinesPerPage)->Lines->Obj<TLine>(0)->LineNumber, page * LinesPerPage)
                << "page " << page;
        EXPECT_EQ(doc->Par(4 * LinesPerPage - 1)->Lines->Obj<TLine>(0)->LineNumber, 4 * LinesPerPage - 1);
    }
}

// A continuous section that starts at the top of a page restarts the
// numbers there: that page is still kept when an edit before it changes no
// page start.
TEST_F(PaginateTest, RepaginationKeepsAPageWhereAContinuousSectionRestartsTheNumbers)
{
    FreshWithLineNumbers(1);
    TSection* first = doc->Sections.At(0);
    first->Format.BreakKind = 0;
    NewSection(0);
    Pars(LinesPerPage - 1);
    SectionBreak(first);
    TPar* second = Lines(1);
    Pars(3 * LinesPerPage - 1);
    Run();
    ASSERT_EQ(Pages(), 4);
    ASSERT_EQ(PageOf(second), 1);
    ASSERT_EQ(second->Lines->Obj<TLine>(0)->LineNumber, 1);
    TPar* p = doc->Par(2);
    p->AppendText(u"w");
    ResetLines(*p, false, 0);
    Paginate(*doc, 0, 0x7FFFFFFF);
    ASSERT_EQ(Pages(), 4);
    EXPECT_EQ(second->Lines->Obj<TLine>(0)->LineNumber, 1);
    EXPECT_EQ(ViewOf(*doc).ReusedPages, 3);
}

TEST_F(PaginateTest, RepaginationDoesNotKeepAPageWhoseParagraphChanged)
{
    Pars(6 * LinesPerPage);
    Run();
    // Page 4's paragraphs were reset without the caller saying so.
    TPar* late = doc->Par(4 * LinesPerPage + 1);
    late->AppendCode(icSpecial, scLineBreak);
    late->AppendText(u"z");
    ResetLines(*late, false, 0);
    TPar* p = doc->Par(LinesPerPage + 1);
    p->AppendText(u"w");
    ResetLines(*p, false, 0);
    Paginate(*doc, 1, 0x7FFFFFFF);
    EXPECT_EQ(Pages(), 7);
    EXPECT_EQ(PageOf(late, 1), 4);
    EXPECT_EQ(ViewOf(*doc).ReusedPages, 2);
}

}

namespace {

std::vector<int32_t> fieldPages;
bool fieldFlagHeld = true;

class HiddenAndPageFieldsTest : public PaginateFixture {
protected:
    void TearDown() override
    {
        CollapsedHeadingServices.FindRange = TCollapsedHeadingServices{}.FindRange;
        LineServices.UpdatePageFields = TLineServices{}.UpdatePageFields;
        PaginateFixture::TearDown();
    }
};

TEST_F(HiddenAndPageFieldsTest, PageDependentFieldsOfHeadersAreReadForEachPage)
{
    Pars(2 * LinesPerPage);
    TField* marker = HeaderStory(u"h");
    fieldPages.clear();
    fieldFlagHeld = true;
    LineServices.UpdatePageFields = [](TDoc& d, TField* story, int32_t page, TDocRange& r) {
        fieldPages.push_back(page);
        fieldFlagHeld &= d.Flag(dfPageFields) && story && r.Start.Par == story->Range.Start.Par;
    };
    Run();
    ASSERT_GE(Pages(), 2);
    ASSERT_GE(fieldPages.size(), 2u);
    EXPECT_EQ(fieldPages.front(), 0);
    EXPECT_NE(std::find(fieldPages.begin(), fieldPages.end(), 1), fieldPages.end());
    EXPECT_TRUE(fieldFlagHeld) << "the header's range, with the page-field flag held";
    EXPECT_FALSE(doc->Flag(dfPageFields));
    delete marker;
}

TEST_F(HiddenAndPageFieldsTest, ParagraphsUnderACollapsedHeadingTakeNoRoom)
{
    TParFormat heading = With(ppOutlineLevel, 0);
    SetParAttr(heading, ppCollapsed, 1);
    TPar* head = Lines(1, heading);
    Pars(3 * LinesPerPage); // hidden: paragraphs 1 .. 3 * LinesPerPage
    TPar* after = Lines(1);
    CollapsedHeadingServices.FindRange = [](TDoc&, int32_t par, int32_t& first, int32_t& last) {
        first = 1;
        last = 3 * LinesPerPage;
        return par >= first && par <= last;
    };
    Run();
    EXPECT_EQ(Pages(), 1);
    EXPECT_EQ(PageOf(after), 0);
    EXPECT_EQ(after->Lines->Obj<TLine>(0)->Top, head->Lines->Obj<TLine>(0)->Height) << "right below the heading";
    EXPECT_FALSE(IsParagraphPlaced(*doc, 1));
    EXPECT_FALSE(IsParagraphPlaced(*doc, 3 * LinesPerPage));

    // Expanded, the same paragraphs fill pages again.
    SetParAttr(head->Format, ppCollapsed, 0);
    Run();
    EXPECT_EQ(Pages(), 4);
}


TEST_F(HiddenAndPageFieldsTest, ADocumentEndingInCollapsedTextEndsWithItsHeading)
{
    struct Case {
        const char* name;
        uint8_t view;
        int before;  // shown paragraphs before the heading
        int hidden;  // paragraphs hidden under it, to the story's end
        int pages;
    };
    const Case cases[] = {
        {"one hidden paragraph", vkPrintLayout, 1, 1, 1},
        {"hidden text of several pages", vkPrintLayout, 1, 3 * LinesPerPage, 1},
        {"the heading on the second page", vkPrintLayout, LinesPerPage, 5, 2},
        {"Draft view", vkDraft, 1, 3, 1},
    };
    static int32_t hiddenFirst, hiddenLast;
    CollapsedHeadingServices.FindRange = [](TDoc&, int32_t par, int32_t& first, int32_t& last) {
        first = hiddenFirst;
        last = hiddenLast;
        return par >= first && par <= last;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPages(*doc);
        for (int i = doc->Paragraphs->Count() - 1; i >= 0; --i)
            delete doc->Paragraphs.At(i);
        doc->Paragraphs->Clear();
        doc->ViewKind = c.view;
        Pars(c.before);
        TParFormat heading = With(ppOutlineLevel, 0);
        SetParAttr(heading, ppCollapsed, 1);
        TPar* head = Lines(1, heading);
        hiddenFirst = head->GetIndex() + 1;
        Pars(c.hidden);
        hiddenLast = doc->ParCount() - 1;
        Run();
        EXPECT_EQ(Pages(), c.pages) << "no empty pages after the heading";
        EXPECT_EQ(PageOf(head), c.pages - 1);
        EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd);
        EXPECT_FALSE(IsParagraphPlaced(*doc, hiddenLast));
        if (c.view == vkPrintLayout) {
            EXPECT_EQ(ViewOf(*doc).CompletePageCount, c.pages);
            // The last band is the document's end: it reaches down to the page bottom.
            TPage* last = doc->Pages.At(Pages() - 1);
            EXPECT_EQ(last->LastChild()->Bounds.Bottom, last->Height() - last->Margins.Bottom);
        }
    }
}

TEST_F(HiddenAndPageFieldsTest, ContextualSpacingLooksAtThePreviousShownParagraph)
{
    TParFormat heading = With(ppOutlineLevel, 0, With(ppStyle, 1));
    SetParAttr(heading, ppCollapsed, 1);
    Lines(1, heading);
    Lines(1, With(ppStyle, 2)); // hidden under the heading
    TParFormat same = With(ppSpaceBefore, 240, With(ppStyle, 1));
    SetParAttr(same, ppContextualSpacing, 1);
    TPar* after = Lines(1, same);
    Run();
    EXPECT_EQ(after->SpaceBeforeUsed, 240) << "shown, the paragraph before has another style";
    CollapsedHeadingServices.FindRange = [](TDoc&, int32_t par, int32_t& first, int32_t& last) {
        first = last = 1;
        return par == 1;
    };
    Run();
    EXPECT_EQ(after->SpaceBeforeUsed, 0) << "the heading shares the style";
}

TEST_F(HiddenAndPageFieldsTest, LinesPastARangeEndInsideAParagraphLoseTheirPlacement)
{
    TPar* p = Lines(4);
    Run();
    TBox* box = p->Lines->Obj<TLine>(0)->Box;
    ASSERT_TRUE(box);
    ASSERT_EQ(p->Lines->Obj<TLine>(3)->Box, box);
    box->Lines->Clear(); // the lines still name the box, as after an earlier flow
    box->FillHeight = 0;
    TDocRange r{};
    r.End.Offset = 3; // inside the second line
    FlowParagraph(box, r);
    EXPECT_EQ(p->Lines->Obj<TLine>(1)->Box, box);
    EXPECT_EQ(p->Lines->Obj<TLine>(2)->Box, nullptr);
    EXPECT_EQ(p->Lines->Obj<TLine>(3)->Box, nullptr);
}

}
