/*
 * Tests how the caret is placed, scrolled into view, shaped and drawn in a laid-out document, and
 * how the pass after an edit repaints or paginates again. A base fixture builds and paginates a
 * document, then swaps global service tables for test functions and puts them back afterwards. A
 * derived fixture adds a bitmap standing for the window, so repainting can be read from pixels.
 * Edits go through an operation record first and the post-action pass second, and the checks then
 * compare caret, scroll origin, pages and pixels.
 */
#include <gtest/gtest.h>

#include <functional>

#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Caret.h"
#include "layout/PaintCaret.h"
#include "layout/PaintDocView.h"
#include "layout/PaintFont.h"
#include "layout/Pages.h"
#include "layout/PostActions.h"
#include "layout/ScrollSelected.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "tests/layout/PaginateSupport.h"

using namespace layouttest;

namespace {

// Both are globals because the service hooks are plain function pointers: a lambda stored in one
// can't capture a fixture member.
uint32_t FakeNow = 1000;
int Repaints = 0;

// One long paragraph, then one-line paragraphs over four pages; the window
// shows 300 x 600 pixels.
class CaretTest : public PaginateFixture {
protected:
    // The service tables are copied before anything changes them, so TearDown can restore them
    // whole. The long paragraph must be added first: the tests address it as paragraph 0 and the
    // short ones from 1 on. Arrange needs the pages that Run makes.
    void SetUp() override
    {
        PaginateFixture::SetUp();
        savedSelection = SelectionServices;
        savedWindow = ViewWindowHooks;
        savedPaint = ViewPaintServices;
        savedScroll = ScrollServices;
        savedCaret = CaretServices;
        savedClock = CaretServices.UpdateClock;
        InstallLayoutPostActionPass();
        TPar* longPar = NewParagraph(doc);
        longPar->Format = DefaultParFormat;
        // Long enough that offset 50 lies to the right of a 300-pixel window, which the sideways
        // scroll cases depend on.
        longPar->AppendText(u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
        longPar->AppendCode(icSpecial, scParMark);
        AddToMainStory(longPar);
        Pars(200);
        SetZoom(*doc, 100);
        Run();
        Arrange(300, 600);
        Repaints = 0;
    }
    void TearDown() override
    {
        SelectionServices = savedSelection;
        ViewWindowHooks = savedWindow;
        ViewPaintServices = savedPaint;
        ScrollServices = savedScroll;
        CaretServices = savedCaret;
        CaretServices.UpdateClock = savedClock;
        // Takes out the pass that SetUp installed, so later tests don't run it.
        InstallPostActionPass(nullptr);
        // A freshly constructed table supplies the default hook, so no saved copy is needed for
        // this one.
        TextRecordServices.RelayoutParagraph = TTextRecordServices{}.RelayoutParagraph;
        FreePaintFontManager();
        PaginateFixture::TearDown();
    }
    // Gives the view a new client size and places the pages for it. The window flag is on only
    // during ArrangePages and ends up off whatever it was before. The origin goes back to 0,0, so
    // any earlier scrolling is lost.
    void Arrange(int w, int h)
    {
        TDocView& v = ViewOf(*doc);
        v.ClientSize = TIntPoint{w, h};
        doc->SetFlag(dfHasWindow, true);
        ArrangePages(*doc);
        doc->SetFlag(dfHasWindow, false);
        v.ScrollOrigin = TIntPoint{0, 0};
    }
    // The caret placed at a position without scrolling; its rectangle.
    TIntRect PlaceCaret(int32_t par, int32_t offset)
    {
        // With this flag on, MoveCaretTo leaves the scroll origin alone; pushing and popping it
        // keeps whatever value the test had set.
        doc->PushFlagOn(dfKeepView);
        MoveCaretTo(*doc, par, offset, 0);
        doc->PopFlag();
        return GetCaretRect(*doc);
    }
    TIntPoint& Origin() { return ViewOf(*doc).ScrollOrigin; }

    TSelectionServices savedSelection;
    TViewWindowHooks savedWindow;
    TViewPaintServices savedPaint;
    TScrollServices savedScroll;
    TCaretServices savedCaret;
    uint32_t (*savedClock)() = nullptr;
};

TEST_F(CaretTest, ScheduledUpdatesRunOncePerPassHoweverManyCame)
{
    // Time moves only when the test changes FakeNow, so the limits can be checked to the
    // millisecond.
    CaretServices.UpdateClock = [] { return FakeNow; };
    ViewPaintServices.RefreshRulers = [](TDoc&) { ++Repaints; };
    FakeNow = 1000;
    ScheduleUpdate(*doc, 100);
    ScheduleUpdate(*doc, 100);
    // Scheduled at 1000 with a delay of 100, the update is due at 1100: at 1099 it must not run,
    // at 1100 it must. The second request made at 1000 adds no second run.
    FakeNow += 99;
    EXPECT_FALSE(RunDueUpdate(*doc)) << "not before 100 ms";
    FakeNow += 1;
    EXPECT_TRUE(RunDueUpdate(*doc));
    EXPECT_FALSE(RunDueUpdate(*doc));
    EXPECT_EQ(Repaints, 1);
    // Due at the next idle pass, once for many requests.
    for (int i = 0; i < 5; ++i)
        ScheduleUpdate(*doc, 0);
    // A delay of 0 is due at once, without the clock moving.
    EXPECT_TRUE(RunDueUpdate(*doc));
    EXPECT_FALSE(RunDueUpdate(*doc));
    EXPECT_EQ(Repaints, 2);
    // Across the wrap of the tick count.
    FakeNow = 0xFFFFFFF0u;
    // Due at 0xFFFFFFF0 + 100, which wraps to 84. After 50 ms the clock reads 34 and nothing runs;
    // after 110 ms it reads 94 and the update does.
    ScheduleUpdate(*doc, 100);
    FakeNow += 50;
    EXPECT_FALSE(RunDueUpdate(*doc));
    FakeNow += 60;
    EXPECT_TRUE(RunDueUpdate(*doc));
    EXPECT_EQ(Repaints, 3);
    EXPECT_FALSE(doc->Flag(dfViewUpdatePending));
}

TEST_F(CaretTest, ScrollCasesGiveTheExpectedOrigin)
{
    // The option block is dereferenced on the next line and in some setups, so the test has to
    // stop here if there is none.
    ASSERT_NE(LiveOptions().View, nullptr);
    const int32_t storedSpotlight = LiveOptions().View->Spotlight;
    struct TCase {
        const char* Name;
        int32_t Par, Offset;
        TIntPoint Start;
        int Mode;
        // The expected origin from the caret rectangle r and the caret height h.
        std::function<TIntPoint(const TIntRect& r, int32_t h, TIntPoint start)> Expect;
        // Runs after the caret is placed and just before the scroll, so flags set here don't
        // affect how the caret rectangle is measured.
        std::function<void(TDoc&)> Setup = nullptr;
    };
    // These must match the client size that SetUp passes to Arrange, since the expected origins
    // are computed from them.
    const int32_t W = 300, H = 600;
    auto unchanged = [](const TIntRect&, int32_t, TIntPoint s) { return s; };
    // Start decides on which side of the window the caret lies. Vertical cases expect X to stay as
    // it was, and sideways cases expect Y to stay. The sideways margin is a fifth of the width,
    // 300 / 5 = 60 pixels, and never takes the origin below 0.
    const std::vector<TCase> cases = {
        {"below, plain", 120, 0, {0, 0}, smPlain,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{s.X, r.Bottom + 4 - H}; }},
        {"above, plain", 20, 0, {0, 3000}, smPlain,
         [](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{s.X, r.Top}; }},
        {"inside, plain", 30, 0, {0, 300}, smPlain, unchanged},
        {"low in the window, upper half", 60, 0, {0, 600}, smUpperHalf,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{s.X, r.Bottom + 4 - H / 2}; }},
        {"low in the window, near the top", 60, 0, {0, 600}, smNearTop,
         [&](const TIntRect& r, int32_t, TIntPoint s) {
             // The caret's lower edge lands at a twentieth of the window height, 600 / 20 = 30
             // pixels, or lower if the caret with its 4 extra pixels is taller than that, so its
             // top isn't cut off.
             return TIntPoint{s.X, r.Bottom + 4 - std::max(H / 20, r.Bottom + 4 - r.Top)};
         }},
        {"below, room around", 120, 0, {0, 0}, smRoomAround,
         [&](const TIntRect& r, int32_t h, TIntPoint s) { return TIntPoint{s.X, r.Bottom + 2 * h - H}; }},
        {"above, room above", 40, 0, {0, 3000}, smRoomAbove,
         [](const TIntRect& r, int32_t h, TIntPoint s) { return TIntPoint{s.X, r.Top - 6 * h}; }},
        {"below, room below", 120, 0, {0, 0}, smRoomBelow,
         [&](const TIntRect& r, int32_t h, TIntPoint s) { return TIntPoint{s.X, r.Bottom + 6 * h - H}; }},
        {"below, caret at the bottom", 120, 0, {0, 0}, smCaretAtBottom,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{s.X, r.Bottom - H}; }},
        {"above, caret at the bottom", 40, 0, {0, 3000}, smCaretAtBottom,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{s.X, r.Bottom - H}; }},
        {"beside, plain", 0, 50, {0, 0}, smPlain,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{r.Right - W, s.Y}; }},
        {"beside, with a margin", 0, 50, {0, 0}, smMargin,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{r.Right - W + W / 5, s.Y}; }},
        {"beside, left of the window, with a margin", 0, 2, {250, 0}, smMargin,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{std::max(0, r.Left - W / 5), s.Y}; }},
        {"beside, text-width zoom takes no margin", 0, 50, {0, 0}, smMargin,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{r.Right - W, s.Y}; },
         [](TDoc& d) { ViewOf(d).ZoomMode = zmTextWidth; }},
        {"below, keyboard overshoot", 120, 0, {0, 0}, smPlain,
         [&](const TIntRect& r, int32_t, TIntPoint s) {
             // Scrolls further by a third of the height the caret leaves free. For a rectangle 20
             // pixels high, tall is 24 and the extra is (600 - 24) / 3 = 192.
             const int32_t tall = r.Bottom + 4 - r.Top;
             return TIntPoint{s.X, r.Bottom + 4 - H + (H - tall) / 3};
         },
         [](TDoc& d) { d.SetFlag(dfKeyboardOvershoot, true); }},
        {"below, keep view", 120, 0, {0, 0}, smPlain, unchanged,
         [](TDoc& d) { d.SetFlag(dfKeepView, true); }},
        {"below, Spotlight keeps its band centred", 120, 0, {0, 0}, smPlain, unchanged,
         [](TDoc& d) {
             // With the 0x40 bit set, ScrollToCaret leaves the origin alone and only raises
             // dfSpotlightRecentring, which the loop checks below.
             ViewOf(d).Spotlight = 1;
             LiveOptions().View->Spotlight |= 0x40;
         }},
        {"below, Spotlight without centring", 120, 0, {0, 0}, smPlain,
         [&](const TIntRect& r, int32_t, TIntPoint s) { return TIntPoint{s.X, r.Bottom + 4 - H}; },
         [](TDoc& d) {
             ViewOf(d).Spotlight = 1;
             LiveOptions().View->Spotlight &= ~0x40;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocView& v = ViewOf(*doc);
        // Measured before the start origin is set, so the expectations rely on a rectangle that
        // doesn't depend on the current scroll position.
        const TIntRect r = PlaceCaret(c.Par, c.Offset);
        v.ScrollOrigin = c.Start;
        if (c.Setup)
            c.Setup(*doc);
        ScrollToCaret(*doc, c.Mode);
        // The height passed on is 4 less than the rectangle's, so a rectangle 20 pixels high gives
        // h = 16; the modes that leave room count in multiples of it.
        const TIntPoint want = c.Expect(r, r.Bottom - r.Top - 4, c.Start);
        EXPECT_EQ(v.ScrollOrigin.X, want.X);
        EXPECT_EQ(v.ScrollOrigin.Y, want.Y);
        if (v.Spotlight && SpotlightKeepsCentredOption()) {
            EXPECT_TRUE(doc->Flag(dfSpotlightRecentring)) << "re-centred later";
        }
        // All cases share one document and the global options, so whatever a setup changed is
        // undone before the next row.
        v.Spotlight = 0;
        v.ZoomMode = zmFixed;
        ScrollServices = savedScroll;
        LiveOptions().View->Spotlight = storedSpotlight;
        doc->SetFlag(dfKeyboardOvershoot, false);
        doc->SetFlag(dfKeepView, false);
        doc->SetFlag(dfSpotlightRecentring, false);
    }
}

TEST_F(CaretTest, MovesSelectionsAndSoftLineBreaks)
{
    // A caret moved on its own scrolls into view and leaves no selection.
    MoveCaretTo(*doc, 150, 0, 0);
    EXPECT_EQ(doc->Caret.Par, 150);
    EXPECT_TRUE(IsCaretVisible(*doc));
    const int32_t page = doc->Caret.PageIndex;
    EXPECT_EQ(page, PageOf(doc->Par(150)));

    // Shift+Down from the last line of paragraph 4 into paragraph 5 at
    // offset 0 ends the selection after the mark of paragraph 4.
    MoveCaretTo(*doc, 4, 0, 0);
    TDocPos target{};
    SetDocPos(5, 0, target);
    // The move starts from the caret at 4,0, which becomes the anchor. The caret itself goes on to
    // paragraph 5 although the selection stops in paragraph 4.
    MoveCaretWithSelection(*doc, target, 0, 40);
    ASSERT_TRUE(HasSelection(*doc));
    const TDocRange& sel = SelectionOf(*doc).GetRange(0);
    EXPECT_EQ(sel.Start.Par, 4);
    EXPECT_EQ(sel.End.Par, 4);
    EXPECT_EQ(sel.End.Offset, doc->GetParLength(4));
    EXPECT_EQ(doc->Caret.Par, 5);
    // Back onto the anchor: no selection, the caret at the anchor.
    SetDocPos(4, 0, target);
    MoveCaretWithSelection(*doc, target, 0, 38);
    EXPECT_FALSE(HasSelection(*doc));
    EXPECT_EQ(doc->Caret.Par, 4);
    EXPECT_EQ(doc->Caret.Offset, 0);
    // Mode 1 moves and cancels a selection.
    SetDocPos(7, 1, target);
    // Makes a fresh selection from 4,0 to 7,1, so that the mode 1 move below has something to
    // cancel.
    MoveCaretWithSelection(*doc, target, 0, 39);
    ASSERT_TRUE(HasSelection(*doc));
    SetDocPos(9, 0, target);
    MoveCaretWithSelection(*doc, target, 1, 40);
    EXPECT_FALSE(HasSelection(*doc));
    EXPECT_EQ(doc->Caret.Par, 9);

    // A paragraph of two lines cut by a line break: the caret after the
    // break stays on the first line while its hint names that line, and
    // goes to the second when the hint is larger.
    TPar* two = doc->Par(100);
    // Content and Length are cleared together so they stay in step. The new offsets are a 0, b 1,
    // the break 2, c 3, d 4 and the mark 5, so offset 3 is both the end of the first line and the
    // start of the second.
    two->Content.Clear();
    two->Length = 0;
    two->AppendText(u"ab");
    two->AppendCode(icSpecial, scLineBreak);
    two->AppendText(u"cd");
    two->AppendCode(icSpecial, scParMark);
    // The old lines describe the replaced text, so they are reset before Run lays the paragraph
    // out again.
    ResetLines(*two, false, 0);
    Run();
    ASSERT_EQ(LineCount(*two), 2);
    TDocPos at{};
    SetDocPos(100, 3, at);
    at.LineHint = 0;
    LocatePosition(*doc, at, true);
    EXPECT_EQ(at.LineHint, 0) << "the end of the first line";
    at.LineHint = 1;
    LocatePosition(*doc, at, true);
    EXPECT_EQ(at.LineHint, 1);
    // Set there, a caret right after the break moves back before it.
    SetCaretPos(*doc, TDocPos{100, 3, 0, 0}, 0);
    EXPECT_EQ(doc->Caret.Offset, 2);
    SetCaretPos(*doc, TDocPos{100, 3, 0, 0}, cpfMayStayAfterBreak);
    EXPECT_EQ(doc->Caret.Offset, 3);

    // Positions one character back.
    TDocPos p{};
    SetDocPos(3, 0, p);
    ASSERT_TRUE(PrevCharPos(*doc, p));
    EXPECT_EQ(p.Par, 2);
    // Paragraph length counts the mark, so length - 1 is the position just before it. At the start
    // of the document there is nothing to step back to and the call returns false.
    EXPECT_EQ(p.Offset, doc->GetParLength(2) - 1);
    SetDocPos(0, 0, p);
    EXPECT_FALSE(PrevCharPos(*doc, p));
    EXPECT_EQ(GetParEndPos(*doc, 3).Offset, doc->GetParLength(3));
}

TEST_F(CaretTest, OvertypeAndItalicCaretsTakeTheirShapes)
{
    PlaceCaret(10, 0);
    const int32_t insertWidth = ViewOf(*doc).CaretWidth;
    CaretServices.Overtype = [](TDoc&) { return true; };
    UpdateCaretShape(*doc);
    EXPECT_EQ(ViewOf(*doc).CaretWidth, CaretOptions.OverWidth);
    EXPECT_NE(ViewOf(*doc).CaretWidth, insertWidth);
    CaretServices.Overtype = TCaretServices{}.Overtype;
    // An italic typing format slants the caret: wider than the bar.
    doc->CurCharFormat[cpItalic] = 1;
    UpdateCaretShape(*doc);
    EXPECT_GT(ViewOf(*doc).CaretWidth, insertWidth);
    EXPECT_EQ(ViewOf(*doc).CaretFormat[cpItalic], 1);
    CaretOptions.ItalicCursors = false;
    UpdateCaretShape(*doc);
    EXPECT_EQ(ViewOf(*doc).CaretWidth, insertWidth) << "the option turns the slant off";
    // This fixture's TearDown doesn't restore CaretOptions, so the test sets it back itself.
    CaretOptions.ItalicCursors = true;
}

TEST_F(CaretTest, LocatingAPositionLaysOutOnlyAsFarAsNeeded)
{
    // Without pages, LocatePosition must lay out text itself to find a page: a near position may
    // cost three pages at most, and a far one continues from there.
    ClearPages(*doc);
    TDocPos pos{};
    SetDocPos(5, 0, pos);
    LocatePosition(*doc, pos, false);
    EXPECT_EQ(pos.PageIndex, 0);
    EXPECT_LE(PageCount(*doc), 3) << "a page and a little more";
    SetDocPos(180, 0, pos);
    LocatePosition(*doc, pos, false);
    EXPECT_EQ(pos.PageIndex, PageOf(doc->Par(180)));
}

// The pass after a step: a keystroke repaints its paragraph's lines and
// nothing else; a change that moves text pages again from the page before
// and keeps the pages that no longer change.
class PostActionPassTest : public CaretTest {
protected:
    // The base SetUp comes first because Arrange needs its document. The service bitmap is created
    // only if none exists, and madeBitmap records that so TearDown frees only what was made here.
    // The fixture owns the device context, so the release hook does nothing.
    void SetUp() override
    {
        CaretTest::SetUp();
        Arrange(900, 600);
        madeBitmap = !ServiceBitmap;
        if (madeBitmap)
            CreateServiceBitmap();
        GrowServiceBitmap(900, 600);
        Window = CreateCompatibleDC(nullptr);
        Bitmap = CreateCompatibleBitmap(Window, 900, 600);
        Old = SelectObject(Window, Bitmap);
        ViewPaintServices.GetWindowDC = [](TDoc&) { return Window; };
        ViewPaintServices.ReleaseWindowDC = [](TDoc&, HDC) {};
    }
    void TearDown() override
    {
        // A bitmap can't be deleted while it is selected into a device context, so the old object
        // goes back in first.
        SelectObject(Window, Old);
        DeleteObject(Bitmap);
        DeleteDC(Window);
        if (madeBitmap)
            FreeServiceBitmap();
        CaretTest::TearDown();
    }
    // Fills the window with a known colour, so any pixel that is no longer green was painted
    // afterwards.
    void Green() { FillRectColor(Window, RECT{0, 0, 900, 600}, 0x00FF00); }
    bool IsGreen(int x, int y) { return (GetPixel(Window, x, y) & 0xFFFFFF) == 0x00FF00; }
    // Inserts content at a position as one step and runs the pass.
    void Step(const TDocPos& at, const std::u16string& text)
    {
        // The order matters: Redo performs the insertion, End is read after that for the caret,
        // and the pass runs once the operation is closed. ParBreaks has to equal the number of
        // separators in the text.
        TOperation* op = BeginOperation(doc, 0);
        auto* r = new TInsDelOperation(doc);
        for (char16_t c : text)
            r->Content.AddData(&c, 2);
        r->Start = at;
        r->ParBreaks = int32_t(std::count(text.begin(), text.end(), ParSeparatorChar));
        r->Redo();
        AddSubOperation(doc, r);
        GetPostActions(doc)->Caret = r->End;
        PopOperation(doc);
        ApplyPostActions(doc);
        delete op;
    }
    // The window row of a paragraph's first line, its middle.
    int32_t RowOf(int32_t par)
    {
        // Needs a laid-out line with a box, so call it after the pass, which may have replaced the
        // lines. The result is relative to the window because the scroll origin is subtracted.
        TLine& l = *doc->Par(par)->Lines->Obj<TLine>(0);
        const TIntPoint o = l.Box->LocalToView(TIntPoint{0, 0});
        return o.Y + l.Box->PixelMargins.Top + TwipsToPixelsY(*doc, l.Top) + GetPixelHeight(l) / 2 -
               ViewOf(*doc).ScrollOrigin.Y;
    }
    // Static so that the captureless GetWindowDC hook can return it.
    static inline HDC Window = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    bool madeBitmap = false;
};

TEST_F(PostActionPassTest, AKeystrokeRepaintsItsParagraphAndNoMore)
{
    const int32_t par = 20;
    MoveCaretTo(*doc, par, 1, 0);
    Green();
    Step(TDocPos{par, 1, 0, 0}, u"y");
    EXPECT_EQ(doc->Caret.Par, par);
    EXPECT_EQ(doc->Caret.Offset, 2);
    const int32_t row = RowOf(par);
    int painted = 0;
    // Scans the whole row, since the test doesn't need to know where the letters fall.
    for (int x = 0; x < 900; ++x)
        painted += !IsGreen(x, row);
    EXPECT_GT(painted, 0) << "the paragraph's line was copied";
    EXPECT_TRUE(IsGreen(450, RowOf(par - 3))) << "the lines above were not";
    EXPECT_TRUE(IsGreen(450, RowOf(par + 3))) << "nor the lines below";
    EXPECT_EQ(ViewOf(*doc).ScrollOrigin.Y, 0);

    // A caret off screen scrolls the view and the whole view is repainted.
    Green();
    Step(TDocPos{150, 1, 0, 0}, u"y");
    EXPECT_NE(ViewOf(*doc).ScrollOrigin.Y, 0);
    EXPECT_TRUE(IsCaretVisible(*doc));
    EXPECT_FALSE(IsGreen(450, 5)) << "repainted whole";
    // With keep view on, it does not scroll.
    const int32_t y = ViewOf(*doc).ScrollOrigin.Y;
    doc->PushFlagOn(dfKeepView);
    Step(TDocPos{5, 1, 0, 0}, u"y");
    doc->PopFlag();
    EXPECT_EQ(ViewOf(*doc).ScrollOrigin.Y, y);
}

TEST_F(PostActionPassTest, ANewParagraphPaginatesFromThePageBeforeAndStopsWherePagesStopChanging)
{
    // Pages that end with a page break start where they did however the
    // text before them grows.
    for (int32_t i = 30; i < 200; i += 30) {
        // Paragraphs 30, 60, 90, 120, 150 and 180 each end a page. An extra line is then absorbed
        // by the space before the next break and can't push text onto later pages.
        TPar* p = doc->Par(i);
        p->Content.Clear();
        p->Length = 0;
        p->AppendText(u"x");
        p->AppendCode(icSpecial, scPageBreak);
        p->AppendCode(icSpecial, scParMark);
        ResetLines(*p, false, 0);
    }
    Run();
    const int32_t pages = Pages();
    const int32_t par = 95; // on the fourth page
    // Page numbers start at 0: the breaks in 30, 60 and 90 come before paragraph 95, which puts it
    // on page 3.
    ASSERT_EQ(PageOf(doc->Par(par)), 3);
    TDocPos end{};
    SetDocPos(par, 1, end);
    const std::u16string enter(1, ParSeparatorChar);
    Step(end, enter);
    EXPECT_EQ(Pages(), pages);
    EXPECT_EQ(PageOf(doc->Par(par + 1)), 3) << "the new paragraph";
    // Pagination restarts at page 2, one before the edit, which leaves pages - 2 to go through,
    // and one of them is laid out again. With 7 pages that makes 4 reused.
    EXPECT_EQ(ViewOf(*doc).ReusedPages, pages - 3) << "from page 2 on, only page 3 was laid out again";
    EXPECT_TRUE(ViewOf(*doc).PaginatedToEnd);
    EXPECT_EQ(doc->Caret.Par, par + 1);
}

}
