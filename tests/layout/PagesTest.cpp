#include "tests/layout/PaginateSupport.h"

#include "document/Shapes.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Pages.h"

using namespace layouttest;

namespace {

// Pages of 600 x 800 pixels at 100 % (9000 x 12000 twips).
class PageArrangeTest : public PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        savedOptions = PageViewOptions;
        // Pages from the left, no empty title slot: the tests that show the
        // options turn them on.
        PageViewOptions.CenteredPrintLayout = false;
        PageViewOptions.CenteredDraft = false;
        PageViewOptions.TitlePageAlone = false;
        if (doc->Sections->Count() == 0)
            NewSection(0);
        TPageSetup& ps = doc->Sections.At(0)->PageSetup;
        ps.Width = 9000;
        ps.Height = 12000;
        ps.LeftMargin = ps.RightMargin = 1440;
        ps.TopMargin = ps.BottomMargin = 1440;
        ps.TextWidth = 9000 - 2880;
        doc->SetFlag(dfHasWindow, true);
    }
    void TearDown() override
    {
        PageViewOptions = savedOptions;
        doc->SetFlag(dfHasWindow, false);
        PaginateFixture::TearDown();
    }
    // Three full pages, arranged in a window of the given size.
    void Arrange(int32_t clientW, int32_t clientH = 700)
    {
        ViewOf(*doc).ClientSize = {clientW, clientH};
        ArrangePages(*doc);
    }
    TIntRect Slot(int page) { return doc->Pages.At(page)->PixelBounds; }
    TPageViewOptions savedOptions;
};

TEST_F(PageArrangeTest, PagesStandInRowsOfSlotsByWindowWidthZoomModeAndOptions)
{
    const int linesPerPage = (12000 - 2880) / 240;
    Pars(3 * linesPerPage);
    Run();
    ASSERT_EQ(Pages(), 3);
    ASSERT_TRUE(ViewOf(*doc).PaginatedToEnd);
    struct Case {
        const char* name;
        int32_t clientW;
        uint8_t zoomMode;
        bool oneColumn, titleAlone, centered;
        int perRow;
        TIntPoint at[3]; // top-left of each page's slot
    };
    // Pages are 600 x 800 with 10-pixel gaps.
    const Case cases[] = {
        {"800 wide: one a row", 800, zmFixed, false, false, false, 1, {{10, 10}, {10, 820}, {10, 1630}}},
        {"1300 wide: two a row", 1300, zmFixed, false, false, false, 2, {{10, 10}, {620, 10}, {10, 820}}},
        {"wide, but one column", 1300, zmFixed, true, false, false, 1, {{10, 10}, {10, 820}, {10, 1630}}},
        {"page width zoom", 1300, zmPageWidth, false, false, false, 1, {{10, 10}, {10, 820}, {10, 1630}}},
        {"two pages", 800, zmTwoPages, false, false, false, 2, {{10, 10}, {620, 10}, {10, 820}}},
        {"two pages, title alone", 800, zmTwoPages, false, true, false, 2, {{620, 10}, {10, 820}, {620, 820}}},
        {"centred in 1000", 1000, zmFixed, false, false, true, 1, {{200, 10}, {200, 820}, {200, 1630}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageViewOptions.OneColumnOfPages = c.oneColumn;
        PageViewOptions.TitlePageAlone = c.titleAlone;
        PageViewOptions.CenteredPrintLayout = c.centered;
        ViewOf(*doc).ZoomMode = c.zoomMode;
        Arrange(c.clientW);
        EXPECT_EQ(ViewOf(*doc).PagesPerRow, c.perRow);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Slot(i).Left, c.at[i].X) << "page " << i;
            EXPECT_EQ(Slot(i).Top, c.at[i].Y) << "page " << i;
            EXPECT_EQ(Slot(i).Right - Slot(i).Left, 600);
            EXPECT_EQ(Slot(i).Bottom - Slot(i).Top, 800);
        }
        const int rows = (3 + (c.titleAlone ? 1 : 0) + c.perRow - 1) / c.perRow;
        EXPECT_EQ(ViewOf(*doc).ViewExtent.Y, std::max(700, rows * 810 + 10)) << "rows, gaps, 10 below";
        EXPECT_EQ(ViewOf(*doc).ViewExtent.X, std::max(c.clientW, c.perRow * 610 + 10));
        EXPECT_EQ(PageRowTop(*doc, 1), 820);
    }
    // The vertical scroll page: 90 % of the window, a whole page in whole-page zoom.
    PageViewOptions = {};
    ViewOf(*doc).ZoomMode = zmFixed;
    Arrange(800, 700);
    EXPECT_EQ(ViewOf(*doc).ScrollPage.Y, 630);
    EXPECT_EQ(ViewOf(*doc).ScrollPage.X, 720);
    ViewOf(*doc).ZoomMode = zmWholePage;
    Arrange(800, 700);
    EXPECT_EQ(ViewOf(*doc).ScrollPage.Y, 810);
}

TEST_F(PageArrangeTest, PagesNotYetLaidOutGetPlaceholdersOfTheLastPageSize)
{
    const int linesPerPage = (12000 - 2880) / 240;
    Pars(10 * linesPerPage);
    ClearPages(*doc);
    Paginate(*doc, 0, 1);
    ASSERT_FALSE(ViewOf(*doc).PaginatedToEnd);
    const int laidOut = Pages();
    ASSERT_GE(laidOut, 2);
    TDocView& v = ViewOf(*doc);
    // Without an earlier extent nothing stands below the laid-out pages.
    v.ViewExtent = {};
    Arrange(800, 1000);
    EXPECT_EQ(v.LastPlaceholder, -1);
    // The view as large as it was: placeholder slots until they pass that extent.
    v.ViewExtent = {800, 5000};
    Arrange(800, 1000);
    ASSERT_EQ(laidOut, 2);
    ASSERT_EQ(v.LastPlaceholder, 3) << "slots at 1630, 2440, 3250 and 4060; the one at 4870 would pass 5010";
    const auto* ph = reinterpret_cast<const TIntRect*>(v.Placeholders->Data());
    EXPECT_EQ(ph[0].Top, Slot(laidOut - 1).Bottom + 10);
    EXPECT_EQ(ph[0].Bottom - ph[0].Top, 800);
    EXPECT_EQ(ph[0].Left, 10);
    EXPECT_EQ(ph[3].Top, 4060);
    EXPECT_EQ(v.ViewExtent.Y, 5000) << "never shrinks while pagination is incomplete";

    // Two pages a row: a placeholder beside the last laid-out page passing
    // the earlier extent stops the arrangement too.
    ClearPages(*doc);
    Paginate(*doc, 0, 2);
    ASSERT_FALSE(v.PaginatedToEnd);
    ASSERT_EQ(Pages() % 2, 1) << "the last laid-out page starts a row";
    v.ViewExtent = {};
    Arrange(1300, 1000);
    ASSERT_EQ(v.PagesPerRow, 2);
    EXPECT_EQ(v.LastPlaceholder, -1);
}

TEST_F(PageArrangeTest, HiddenWhiteSpaceCropsThePagesToTheirText)
{
    const int linesPerPage = (12000 - 2880) / 240;
    Pars(linesPerPage + 3);
    Run();
    ASSERT_EQ(Pages(), 2);
    PageViewOptions.HideSpaceBetweenPages = true;
    Arrange(800, 700);
    TPage* first = doc->Pages.At(0);
    EXPECT_EQ(first->CropTop, 1440 - 100) << "100 twips above the text";
    EXPECT_EQ(first->HeaderBox, nullptr);
    EXPECT_EQ(Slot(0).Top, 5);
    TBox* last = first->LastChild();
    const int32_t bottom = last->Bounds.Bottom - last->Margins.Bottom + 100;
    EXPECT_EQ(Slot(0).Bottom - Slot(0).Top, TwipsToPixelsY(*doc, bottom - 1340));
    EXPECT_EQ(Slot(1).Top, Slot(0).Bottom + 2);
    EXPECT_EQ(Slot(1).Bottom - Slot(1).Top, TwipsToPixelsY(*doc, 12000 - 1340)) << "the last page keeps its rest";
    // A child's pixel geometry moved up by the crop.
    EXPECT_EQ(first->Child(0)->PixelBounds.Top, TwipsToPixelsY(*doc, first->Child(0)->Bounds.Top) -
                                                     TwipsToPixelsY(*doc, 1340));

    // Print preview shows whole pages with the space between them.
    ViewOf(*doc).PrintPreview = 1;
    Run();
    Arrange(800, 700);
    ViewOf(*doc).PrintPreview = 0;
    EXPECT_EQ(doc->Pages.At(0)->CropTop, 0);
    EXPECT_EQ(Slot(0).Top, 10);
    EXPECT_EQ(Slot(0).Bottom - Slot(0).Top, 800);
    EXPECT_EQ(Slot(1).Top, Slot(0).Bottom + 10);
}

TEST_F(PageArrangeTest, WithWhiteSpaceHiddenAnEmptyPageTakesNoRoom)
{
    // Text ends on page index 1, index 2 stays blank, the next section
    // starts on index 3.
    TSection* first = doc->Sections.At(0);
    first->Format.BreakKind = 2;
    TSection* second = NewSection(1);
    second->PageSetup = first->PageSetup;
    const int linesPerPage = (12000 - 2880) / 240;
    Pars(linesPerPage + 3);
    SectionBreak(first);
    Lines(1);
    Run();
    ASSERT_EQ(Pages(), 4);
    ASSERT_TRUE(doc->Pages.At(2)->IsEmpty(0));
    PageViewOptions.HideSpaceBetweenPages = true;
    Arrange(800, 700);
    EXPECT_EQ(Slot(2).Top, Slot(1).Bottom + 2);
    EXPECT_EQ(Slot(2).Bottom, Slot(2).Top);
    EXPECT_EQ(Slot(3).Top, Slot(1).Bottom + 2) << "no second gap for the empty page";
}

// ---- the Draft views' widths ----

class DraftWidthTest : public PageArrangeTest {};

TEST_F(DraftWidthTest, TextWidthGrowsToWideTablesAndFloatingShapes)
{
    doc->ViewKind = vkDraft;
    Lines(1);
    int32_t margin, text, wrap;
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(margin, ScaleByUIFont(28) * 15) << "28 pixels at 96 DPI";
    EXPECT_EQ(text, 9000 - 2880);
    EXPECT_EQ(wrap, text);
    EXPECT_TRUE(ViewOf(*doc).LayoutWidthChanged);

    // Cached until invalidated.
    ViewOf(*doc).LayoutWidthChanged = 0;
    Row({1, 1, 1, 1}, 2500); // 10000 twips wide
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 9000 - 2880);
    InvalidateDraftWidths(*doc);
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 10000) << "the table's width";
    EXPECT_TRUE(ViewOf(*doc).LayoutWidthChanged);

    // A floating shape wider still; an inline one does not count.
    TShape* inl = new TShape(doc);
    doc->Shapes->Add(inl);
    inl->Props->NaturalWidth = 20000;
    TShape* fl = new TShape(doc);
    doc->Shapes->Add(fl);
    fl->Props->WrapMode = wmSquare;
    fl->Props->NaturalWidth = 8000;
    fl->Props->ScaleX = 150;
    InvalidateDraftWidths(*doc);
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 12000) << "8000 at 150 %";
    fl->Props->Stored = RECT{0, 0, 11000, 100};
    InvalidateDraftWidths(*doc);
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 11000) << "its set rectangle";

    // Wrapped to the window: the window's width less the margins.
    doc->ViewKind = vkDraftWrapped;
    ViewOf(*doc).ClientSize = {800, 600};
    doc->Shapes->Remove(fl);
    delete fl;
    for (int i = doc->Paragraphs->Count() - 1; i >= 1; --i) {
        delete doc->Paragraphs.At(i);
        doc->Paragraphs->Delete(i);
    }
    doc->StorySize[stMain] = 1;
    ClearTableCaches(*doc);
    InvalidateDraftWidths(*doc);
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 800 * 15 - 2 * margin);
}

TEST_F(DraftWidthTest, DraftSlotsRunFromTheTextTopToTheLowestShape)
{
    doc->ViewKind = vkDraft;
    Pars(3);
    Run();
    ASSERT_GE(Pages(), 1);
    Arrange(900, 600);
    TPage* page = doc->Pages.At(0);
    TBox* f = page->Child(0);
    const int32_t crop = f->Bounds.Top + f->Margins.Top;
    EXPECT_EQ(page->CropTop, crop);
    int32_t margin, text, wrap;
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(Slot(0).Left, TwipsToPixelsX(*doc, margin));
    EXPECT_EQ(Slot(0).Top, 10);
    EXPECT_EQ(Slot(0).Right - Slot(0).Left, TwipsToPixelsX(*doc, 2 * margin + text));
    TBox* l = page->LastChild();
    EXPECT_EQ(Slot(0).Bottom - Slot(0).Top, TwipsToPixelsY(*doc, l->Bounds.Bottom - l->Margins.Bottom - crop) - 1);
}

TEST_F(DraftWidthTest, TheWidthsFollowTheViewKindAndTheWrappedViewsZoom)
{
    Pars(3);
    doc->SetFlag(dfNoWindow, false);
    doc->ViewKind = vkDraft;
    ViewOf(*doc).ClientSize = {800, 600};
    SetZoom(*doc, 100);
    int32_t margin, text, wrap;
    GetDraftWidths(*doc, margin, text, wrap);
    ASSERT_EQ(text, 9000 - 2880);
    // Each step rebuilds the layout; the widths are those of the new view.
    SetViewMode(*doc, vkDraftWrapped);
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 800 * 15 - 2 * margin) << "the window's width";
    SetZoom(*doc, 200);
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 800 * 15 / 2 - 2 * margin) << "the window's width at 200 %";
    EXPECT_EQ(wrap, text);
    SetViewMode(*doc, vkDraft);
    GetDraftWidths(*doc, margin, text, wrap);
    EXPECT_EQ(text, 9000 - 2880) << "the page setup's text width again";
}

TEST_F(DraftWidthTest, CentredDraftPagesCentreTheirText)
{
    Pars(3);
    struct Case {
        const char* name;
        int32_t view;
        bool option, forced;
    };
    const Case cases[] = {
        {"wrapped, with the option", vkDraftWrapped, true, false},
        {"draft, centring forced", vkDraft, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->ViewKind = c.view;
        PageViewOptions.CenteredDraft = c.option;
        ViewOf(*doc).ForceCentering = c.forced;
        ViewOf(*doc).ClientSize = {1000, 600};
        InvalidateDraftWidths(*doc);
        Run();
        Arrange(1000, 600);
        int32_t margin, text, wrap;
        GetDraftWidths(*doc, margin, text, wrap);
        // The page is the text with a draft margin on either side.
        const int32_t textLeft = Slot(0).Left + TwipsToPixelsX(*doc, margin);
        const int32_t textRight = textLeft + TwipsToPixelsX(*doc, text);
        const int32_t extent = ViewOf(*doc).ViewExtent.X;
        EXPECT_EQ(Slot(0).Left, (extent - TwipsToPixelsX(*doc, 2 * margin + text)) / 2);
        EXPECT_LE(std::abs(textLeft - (extent - textRight)), 1) << "as much room left of the text as right of it";
    }
    ViewOf(*doc).ForceCentering = 0;
}

// ---- zoom modes ----

class ZoomModeTest : public PageArrangeTest {};

TEST_F(ZoomModeTest, FitZoomByModeAndWindow)
{
    // Pages 600 x 800 pixels, text 408 pixels wide (6120 twips) at 100 %.
    struct Case {
        const char* name;
        int32_t view;
        uint8_t mode;
        TIntPoint client;
        int32_t zoom;
        bool scrollsToPageTop;
    };
    const Case cases[] = {
        {"page width", vkPrintLayout, zmPageWidth, {620, 400}, 100, false},
        {"page width, wide", vkPrintLayout, zmPageWidth, {1220, 400}, 200, false},
        {"text width", vkPrintLayout, zmTextWidth, {448, 400}, 100, false},
        {"whole page, tall window", vkPrintLayout, zmWholePage, {320, 2000}, 50, true},
        {"whole page, short window", vkPrintLayout, zmWholePage, {1220, 420}, 50, true},
        {"two pages", vkPrintLayout, zmTwoPages, {633, 2000}, 50, true},
        {"tiny window", vkPrintLayout, zmPageWidth, {40, 40}, 10, false},
        {"huge window", vkPrintLayout, zmPageWidth, {9000, 400}, 500, false},
        {"draft, text width", vkDraft, zmTextWidth, {408 + 57, 400}, 100, false},
        {"draft wrapped keeps its zoom", vkDraftWrapped, zmTextWidth, {2000, 400}, 100, false},
        {"fixed keeps its zoom", vkPrintLayout, zmFixed, {2000, 400}, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetZoom(*doc, 100);
        doc->SetFlag(dfScrollToPageTop, false);
        doc->ViewKind = c.view;
        ViewOf(*doc).ClientSize = c.client;
        ViewOf(*doc).ZoomMode = zmFixed;
        SetZoomMode(*doc, c.mode);
        EXPECT_EQ(ViewOf(*doc).ZoomMode, c.mode);
        EXPECT_EQ(doc->Zoom, c.zoom);
        EXPECT_EQ(ViewOf(*doc).PixelZoom, c.zoom);
        EXPECT_EQ(doc->Flag(dfScrollToPageTop), c.scrollsToPageTop);
    }
    // Without a window the zoom stays.
    doc->SetFlag(dfHasWindow, false);
    doc->ViewKind = vkPrintLayout;
    SetZoom(*doc, 100);
    ViewOf(*doc).ClientSize = {1220, 400};
    SetZoomMode(*doc, zmPageWidth);
    EXPECT_EQ(doc->Zoom, 100);
}

int arrangeCalls = 0;

TEST_F(ZoomModeTest, WholePagesAskTheWindowToArrangeItsControlsFirst)
{
    const TViewWindowHooks saved = ViewWindowHooks;
    // The window drops its vertical scroll bar: 17 more pixels of width.
    arrangeCalls = 0;
    ViewWindowHooks.ArrangeControls = [](TDoc& d) {
        ++arrangeCalls;
        ViewOf(d).ClientSize = {620 + 17 * arrangeCalls, 2000};
    };
    doc->ViewKind = vkPrintLayout;
    ViewOf(*doc).ClientSize = {620, 2000};
    SetZoom(*doc, 100);
    ViewOf(*doc).ZoomMode = zmFixed;
    SetZoomMode(*doc, zmWholePage);
    EXPECT_GE(arrangeCalls, 1);
    EXPECT_EQ(doc->Zoom, (620 + 17 * arrangeCalls - 20) * 100 / 600);
    // Other modes, and a layout rebuild in progress (dfControlsArranged), do not ask.
    const int calls = arrangeCalls;
    ViewOf(*doc).ZoomMode = zmPageWidth;
    ComputeFitZoom(*doc);
    EXPECT_EQ(arrangeCalls, calls);
    ViewOf(*doc).ZoomMode = zmTwoPages;
    doc->PushFlagOn(dfControlsArranged);
    ComputeFitZoom(*doc);
    doc->PopFlag();
    EXPECT_EQ(arrangeCalls, calls);
    ComputeFitZoom(*doc);
    EXPECT_EQ(arrangeCalls, calls + 1);
    // Switching print preview lets the window arrange itself before the pages are.
    ViewOf(*doc).ZoomMode = zmFixed;
    ViewWindowHooks.ArrangeControls = [](TDoc&) { ++arrangeCalls; };
    arrangeCalls = 0;
    SetPrintPreview(*doc, true);
    const int entering = arrangeCalls;
    SetPrintPreview(*doc, false);
    EXPECT_GE(entering, 1);
    EXPECT_GE(arrangeCalls, entering + 1);
    // Arranging the pages lets the window arrange itself first, unless its layout is locked.
    arrangeCalls = 0;
    ArrangePages(*doc);
    EXPECT_EQ(arrangeCalls, 1);
    ViewOf(*doc).WindowLayoutLocked = 1;
    ArrangePages(*doc);
    EXPECT_EQ(arrangeCalls, 1);
    ViewOf(*doc).WindowLayoutLocked = 0;
    ViewWindowHooks = saved;
}

// ---- the measuring font of a format ----

class FormatFontTest : public LayoutFixture {};

TEST_F(FormatFontTest, SizesForZoomSmallCapitalsAndScriptsAndTheKerningPairs)
{
    struct Case {
        const char* name;
        uint32_t options;
        int32_t zoom, smallCaps, script, kerning;
        int32_t height;        // of the font made current last
        int32_t ascent;        // of the full-size font
        bool kerningLoaded;
    };
    // 12 pt: 16 pixels at 96 DPI, ascent 3/4 of it.
    const Case cases[] = {
        {"plain", 0, 100, 0, 0, 0, 16, 12, false},
        {"zoomed", sfZoomed, 200, 0, 0, 0, 32, 24, false},
        {"unzoomed ignores the zoom", 0, 200, 0, 0, 0, 16, 12, false},
        {"small capitals at 80 %", sfSmallCaps, 100, 1, 0, 0, 13, 9, false},
        {"small capitals not asked for", 0, 100, 1, 0, 0, 16, 12, false},
        {"superscript at 65 %", sfScript, 100, 0, 1, 0, 10, 12, false},
        {"script not asked for", 0, 100, 0, 1, 0, 16, 12, false},
        {"small capital superscript at 52 %", sfScript | sfSmallCaps, 100, 1, 1, 0, 8, 9, false},
        {"kerning from 10 pt", sfKerning, 100, 0, 0, 20, 16, 12, true},
        {"kerning from 14 pt", sfKerning, 100, 0, 0, 28, 16, 12, false},
        {"kerning not asked for", 0, 100, 0, 0, 20, 16, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetZoom(*doc, c.zoom);
        TCharFormat f = DefaultCharFormat;
        f[cpSize] = 24;
        f[cpSmallCaps] = c.smallCaps;
        f[cpVertScript] = c.script;
        f[cpKerning] = c.kerning;
        int32_t ascent = 0, descent = 0;
        SelectFormatFont(*doc, f.P, c.options, &ascent, &descent);
        EXPECT_EQ(font.Height, c.height);
        EXPECT_EQ(ascent, c.ascent);
        EXPECT_EQ(font.KerningLoaded, c.kerningLoaded);
    }
}

}

// ---- zoom changes, print preview, side by side ----

namespace {

int* testCounter = nullptr;
TDoc* partner = nullptr;
bool leading = false;

class ZoomKeepsTest : public PageArrangeTest {
protected:
    void SetUp() override
    {
        PageArrangeTest::SetUp();
        savedHooks = ViewWindowHooks;
        ViewWindowHooks = {};
        doc->SetFlag(dfNoWindow, false);
        const int linesPerPage = (12000 - 2880) / 240;
        Pars(4 * linesPerPage);
        Run();
        SetZoom(*doc, 100);
        Arrange(800, 600);
    }
    void TearDown() override
    {
        ViewWindowHooks = savedHooks;
        PageArrangeTest::TearDown();
    }
    TViewWindowHooks savedHooks;
};

TEST_F(ZoomKeepsTest, AZoomChangeKeepsTheAnchorOrTheVisibleTextInPlace)
{
    TDocView& v = ViewOf(*doc);
    ASSERT_EQ(Pages(), 4);
    // The anchor: a point 200 pixels into page 1 shown 100 pixels down the window.
    v.ScrollOrigin = {0, Slot(1).Top + 100};
    TZoomAnchor a;
    a.WindowPoint = {100, 100};
    a.Page = 1;
    a.ViewPoint = {50, 200};
    SetZoomAt(*doc, 200, &a);
    EXPECT_EQ(doc->Zoom, 200);
    EXPECT_EQ(Slot(1).Bottom - Slot(1).Top, 1600) << "arranged at the new zoom";
    EXPECT_EQ(v.ScrollOrigin.Y, Slot(1).Top + 400 - 100);
    EXPECT_EQ(v.ScrollOrigin.X, Slot(1).Left + 100 - 100);

    // Without an anchor the text at the window's top stays there.
    PageViewOptions.OneColumnOfPages = true;
    SetZoom(*doc, 100);
    v.ScrollOrigin = {0, Slot(2).Top + 300};
    SetZoom(*doc, 50);
    EXPECT_EQ(v.ScrollOrigin.Y, Slot(2).Top + 150);

    // The origin kept on request.
    doc->PushFlagOn(dfKeepOriginOnZoom);
    const TIntPoint kept = v.ScrollOrigin;
    SetZoom(*doc, 100);
    EXPECT_EQ(v.ScrollOrigin.Y, kept.Y);
    doc->PopFlag();

    // Whole-page zoom brings the most visible page's top into view.
    v.ScrollOrigin = {0, Slot(2).Top + 20};
    v.ZoomMode = zmWholePage;
    SetZoom(*doc, 100);
    EXPECT_EQ(doc->Zoom, (600 - 20) * 100 / 800);
    EXPECT_FALSE(doc->Flag(dfScrollToPageTop));
    EXPECT_EQ(v.ScrollOrigin.Y, Slot(2).Top - 10);
}

TEST_F(ZoomKeepsTest, TheBoxesOfLaidOutPagesFollowTheZoom)
{
    // The children of a page keep their place relative to it at any zoom,
    // also when the page's top is cropped, and also while the document is
    // held without its window (dfNoWindow), when the zoom change ends early.
    for (int c = 0; c < 4; ++c) {
        const bool noWindow = c & 1, hidden = c & 2;
        SCOPED_TRACE(hidden ? "white space hidden" : "white space shown");
        SCOPED_TRACE(noWindow ? "no window" : "window");
        PageViewOptions.HideSpaceBetweenPages = hidden;
        SetZoom(*doc, 100);
        Run();
        Arrange(800, 600);
        for (int32_t zoom : {200, 75}) {
            SCOPED_TRACE(zoom);
            doc->SetFlag(dfNoWindow, noWindow);
            SetZoom(*doc, zoom);
            doc->SetFlag(dfNoWindow, false);
            if (noWindow)
                Arrange(800, 600);
            ASSERT_EQ(doc->Zoom, zoom);
            for (int i = 0; i < Pages(); ++i) {
                TPage* page = doc->Pages.At(i);
                ASSERT_GT(page->Count(), 0);
                TBox* c = page->Child(0);
                const int32_t crop = TwipsToPixelsY(*doc, page->CropTop);
                EXPECT_EQ(c->PixelBounds.Top, TwipsToPixelsY(*doc, c->Bounds.Top) - crop) << "page " << i;
                EXPECT_EQ(c->PixelBounds.Left, TwipsToPixelsX(*doc, c->Bounds.Left)) << "page " << i;
                EXPECT_EQ(c->PixelMargins.Left, TwipsToPixelsX(*doc, c->Margins.Left)) << "page " << i;
                EXPECT_EQ(page->PixelBounds.Right - page->PixelBounds.Left, TwipsToPixelsX(*doc, 9000));
            }
        }
    }
}

TEST_F(ZoomKeepsTest, AZoomScrollsToTheCaretPageByTheCaretScrollingRule)
{
    TDocView& v = ViewOf(*doc);
    Arrange(1300, 900);
    ASSERT_EQ(v.PagesPerRow, 2);
    v.CaretPage = 1;
    v.ScrollOrigin = {0, 0};
    // At 90 % the caret's page (the second of the first row) still lies
    // wholly in the window, so the view does not move to its corner.
    SetZoom(*doc, 90);
    ASSERT_EQ(v.PagesPerRow, 2);
    ASSERT_GT(Slot(1).Top, 0);
    EXPECT_EQ(v.ScrollOrigin.Y, 0);
    EXPECT_EQ(v.ScrollOrigin.X, 0);
    // A caret page below the window: the view moves down by the overhang only.
    v.CaretPage = 3;
    v.ScrollOrigin = {0, 0};
    SetZoom(*doc, 80);
    ASSERT_EQ(v.PagesPerRow, 2);
    EXPECT_EQ(v.ScrollOrigin.Y, Slot(3).Bottom - 900);
    EXPECT_LT(v.ScrollOrigin.Y, Slot(3).Top);
}

TEST_F(ZoomKeepsTest, LeavingPrintPreviewRestoresViewZoomAndOrigin)
{
    TDocView& v = ViewOf(*doc);
    doc->ViewKind = vkPrintLayout;
    v.ZoomMode = zmFixed;
    SetZoom(*doc, 150);
    v.ScrollOrigin = {0, 700};
    const TIntPoint origin = v.ScrollOrigin;
    int fieldRefreshes = 0;
    ViewWindowHooks.RefreshPageFields = [](TDoc&, bool) { ++*testCounter; };
    testCounter = &fieldRefreshes;
    SetPrintPreview(*doc, true);
    EXPECT_TRUE(v.PrintPreview);
    EXPECT_EQ(v.NormalZoom, 150);
    EXPECT_EQ(v.NormalZoomMode, zmFixed);
    EXPECT_EQ(fieldRefreshes, 1);
    EXPECT_FALSE(ViewOf(*doc).PrintPreviewSwitching);
    SetPrintPreview(*doc, true); // unchanged: nothing
    EXPECT_EQ(fieldRefreshes, 1);
    SetPrintPreview(*doc, false);
    EXPECT_FALSE(v.PrintPreview);
    EXPECT_EQ(doc->Zoom, 150);
    EXPECT_EQ(v.ZoomMode, zmFixed);
    EXPECT_EQ(doc->ViewKind, vkPrintLayout);
    EXPECT_EQ(v.ScrollOrigin.Y, origin.Y);
    EXPECT_EQ(doc->FlagStackDepth(), 0);

    // From a Draft view: the preview shows Print Layout, leaving brings Draft back.
    doc->ViewKind = vkDraft;
    SetPrintPreview(*doc, true);
    EXPECT_EQ(doc->ViewKind, vkPrintLayout);
    SetPrintPreview(*doc, false);
    EXPECT_EQ(doc->ViewKind, vkDraft);
}

TEST_F(ZoomKeepsTest, ASideBySidePartnerFollowsTheLeadingDocument)
{
    TDoc* other = NewDocWithoutForm();
    ViewOf(*other) = {};
    ViewOf(*other).ClientSize = {800, 600};
    ViewOf(*other).ViewExtent = {800, 100000};
    partner = other;
    ViewWindowHooks.SideBySidePartner = [](TDoc& d, bool& leads) -> TDoc* {
        leads = leading;
        return &d == partner ? nullptr : partner;
    };
    TDocView& v = ViewOf(*doc);
    v.SideBySideOffset = 40;
    // Not leading, no wheel over it: the partner stays.
    ScrollToY(*doc, 300);
    EXPECT_EQ(ViewOf(*other).ScrollOrigin.Y, 0);
    // The wheel over this document: the partner follows once.
    doc->SetFlag(dfWheelScroll, true);
    ScrollToY(*doc, 500);
    EXPECT_EQ(ViewOf(*other).ScrollOrigin.Y, 540);
    EXPECT_FALSE(doc->Flag(dfWheelScroll));
    // The leading document.
    leading = true;
    ScrollToY(*doc, 900);
    EXPECT_EQ(ViewOf(*other).ScrollOrigin.Y, 940);
    leading = false;
    ViewWindowHooks.SideBySidePartner = TViewWindowHooks().SideBySidePartner;
    delete other;
}

TEST_F(ZoomKeepsTest, SpotlightRequestsAndTheTextWidthMargin)
{
    TDocView& v = ViewOf(*doc);
    TViewOptions& o = *LiveOptions().View;
    const int32_t saved = o.Spotlight;
    struct Case { uint8_t spotlight, preview; int32_t option; bool requested; } cases[] = {
        {1, 0, 0x40, true}, {1, 0, 0x01, false}, {0, 0, 0x40, false}, {1, 1, 0x40, false}};
    for (const auto& c : cases) {
        doc->SetFlag(dfSpotlightUpdate, false);
        v.Spotlight = c.spotlight;
        v.PrintPreview = c.preview;
        o.Spotlight = c.option;
        RequestSpotlightUpdate(*doc);
        EXPECT_EQ(doc->Flag(dfSpotlightUpdate), c.requested);
    }
    v.Spotlight = v.PrintPreview = 0;
    o.Spotlight = saved;

    // Text-width zoom keeps 20 pixels left of the caret page's text, whose
    // margin the page's left or, mirrored on the second page, right one.
    TPageSetup& ps = doc->Sections.At(0)->PageSetup;
    ps.RightMargin = 2160;
    ps.TextWidth = 9000 - 1440 - 2160;
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "not mirrored");
        ps.MirrorMargins = mirror;
        Run();
        Arrange(800, 600);
        v.ZoomMode = zmTextWidth;
        v.CaretPage = 1;
        TIntPoint p{0, 0};
        ClampScrollPos(*doc, p);
        EXPECT_EQ(p.X, Slot(1).Left + TwipsToPixelsX(*doc, mirror ? 2160 : 1440) - 20);
        v.ZoomMode = zmFixed;
        v.CaretPage = -1;
    }
    ps.MirrorMargins = false;
}

TEST_F(ZoomKeepsTest, AZoomBringsBackTheTextLeftOfTheWindowWithItsMargin)
{
    // At a larger zoom the window shows from 16 pixels left of the text of
    // the most visible page: in Print Layout behind the page's margin, in
    // Draft behind the draft margin.
    TDocView& v = ViewOf(*doc);
    for (int32_t view : {vkPrintLayout, vkDraft}) {
        SCOPED_TRACE(view);
        doc->ViewKind = view;
        InvalidateDraftWidths(*doc);
        SetZoom(*doc, 100);
        Run();
        Arrange(400, 600);
        v.ScrollOrigin = {0, Slot(0).Top + 10};
        SetZoom(*doc, 150);
        int32_t margin = 1440, text, wrap;
        if (view != vkPrintLayout)
            GetDraftWidths(*doc, margin, text, wrap);
        ASSERT_LT(v.ScrollOrigin.X, v.ViewExtent.X - 400) << "not held by the view's right edge";
        EXPECT_EQ(v.ScrollOrigin.X, Slot(0).Left + TwipsToPixelsX(*doc, margin) - 2 * ViewMargin);
    }
}

}
