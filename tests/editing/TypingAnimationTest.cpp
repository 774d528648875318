/*
 * Follows the typed-character animation through one state number: 0 idle, 1 armed, 2 insertion
 * recorded, 3 ready to draw, 4 to 14 frames drawn. The calls must keep that order: arm, insert,
 * let the painter fill in the font and rectangles, then step. The first fixture plays the painter
 * by hand, so states and frames are tested without painting a view. The second paints a laid-out
 * document into a memory bitmap to see which lines a partial repaint reaches.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/Colors.h"
#include "foundation/ServiceBitmap.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/App.h"
#include "platform/WinBase.h"
#include "layout/PaintDocView.h"
#include "layout/PaintFont.h"
#include "layout/Pages.h"
#include "tests/editing/FontManagerScope.h"
#include "tests/editing/OpsFixture.h"
#include "tests/layout/PaginateSupport.h"

namespace {

class TypingAnimationTest : public OpsFixture {
protected:
    void TypeChar(char16_t c)
    {
        TMemory text;
        text.AddWord(c);
        uint32_t flags = 0;
        PerformOperation(doc, TOpTypeText{.Text = &text, .Flags = flags});
    }
    TTypingEffect& Effect() { return *LinePaintServices.TypingEffectOf(*doc); }
    // What the view painter does when it meets the waiting character.
    void PaintRecords(int32_t fontHandle)
    {
        TTypingEffect& e = Effect();
        // The insertion must already be recorded. A failed ASSERT leaves just this helper, and the
        // calling test goes on.
        ASSERT_EQ(e.State, 2);
        std::fill(std::begin(e.Format), std::end(e.Format), PropUndefined);
        e.Format[cpFont] = fontHandle;
        e.Format[cpSize] = 24;
        e.TextColor = 0;
        // The grown rectangle reaches from 24 pixels left to 96 pixels right of the cell's left
        // edge, 76 to 196. The drawing test relies on that right edge when it checks that column
        // 200 stays white.
        e.Cell = RECT{100, 200, 108, 218};
        e.Grown = RECT{76, -16, 196, 470};
        e.State = 3;
    }
    // A character typed with the animation armed, then met by the painter.
    void TypeAnimated(char16_t c, int32_t fontHandle = 0)
    {
        // Arming comes first, because the insertion moves an armed effect from 1 to 2, the state
        // PaintRecords insists on.
        ArmTypingAnimation(*doc, c);
        TypeChar(c);
        PaintRecords(fontHandle);
    }
    // Puts the last frame 100 ms back, past the 25 ms gap, so the next step draws without any
    // waiting.
    void Due() { EditStateOf(*doc).AnimationFrameTime = GetTickCount() - 100; }
};

TEST_F(TypingAnimationTest, StatesFromArmingToTheEndOfTheNextOperation)
{
    Build({u"ab"});
    SetCaret(0, 1);
    // White space never arms it.
    ArmTypingAnimation(*doc, u' ');
    EXPECT_EQ(TypingAnimationState(*doc), 0);
    ArmTypingAnimation(*doc, u'x');
    EXPECT_EQ(TypingAnimationState(*doc), 1);
    TypeChar(u'x');
    // The insertion recorded where the character went.
    EXPECT_EQ(TypingAnimationState(*doc), 2);
    EXPECT_EQ(Effect().Par, doc->Par(0));
    EXPECT_EQ(Effect().Char, 1);
    // The painter never reached it: the typing handler drops it.
    SettleTypingAnimation(*doc);
    EXPECT_EQ(TypingAnimationState(*doc), 0);

    TypeAnimated(u'y');
    // Ready to draw survives a new operation; frames do not.
    TypeChar(u'z');
    EXPECT_EQ(TypingAnimationState(*doc), 3);
    StepTypingAnimation(*doc);
    EXPECT_EQ(TypingAnimationState(*doc), 4);
    // Frames closer than 25 ms are skipped.
    EditStateOf(*doc).AnimationFrameTime = GetTickCount();
    StepTypingAnimation(*doc);
    EXPECT_EQ(TypingAnimationState(*doc), 4);
    TypeChar(u'w');
    EXPECT_EQ(TypingAnimationState(*doc), 0);
    EXPECT_EQ(Text(0), u"axyzwb");
    // Scrolling the window contents ends a running animation too.
    TypeAnimated(u'v');
    StepTypingAnimation(*doc);
    ASSERT_EQ(TypingAnimationState(*doc), 4);
    TDocView& v = ViewOf(*doc);
    v.ClientSize = TIntPoint{500, 500};
    v.ViewExtent = TIntPoint{500, 5000};
    ScrollTo(*doc, TIntPoint{0, 40});
    EXPECT_EQ(v.ScrollOrigin.Y, 40);
    EXPECT_EQ(TypingAnimationState(*doc), 0);
}

TEST_F(TypingAnimationTest, ElevenFramesThenTheAnimationEnds)
{
    Build({u"ab"});
    SetCaret(0, 1);
    TypeAnimated(u'x');
    int frames = 0;
    for (int i = 0; i < 20 && TypingAnimationState(*doc) != 0; ++i) {
        Due();
        const int before = TypingAnimationState(*doc);
        StepTypingAnimation(*doc);
        // A frame is a step that raises the state by one: 3 to 4 is the first, 13 to 14 the
        // eleventh. The twelfth step goes from 14 to 0 and is not counted.
        frames += TypingAnimationState(*doc) == before + 1;
    }
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(TypingAnimationState(*doc), 0);
}

TEST_F(TypingAnimationTest, OneDocumentAnimatesAtATime)
{
    Build({u"ab"});
    SetCaret(0, 1);
    TypeAnimated(u'x');
    StepTypingAnimation(*doc);
    ASSERT_EQ(TypingAnimationState(*doc), 4);

    TDoc* other = NewDocWithoutForm();
    other->RecordsUndo = 1;
    other->Par(0)->AppendText(u"q");
    // TypeChar and PaintRecords work on the fixture's document, so this one is armed and given its
    // position directly, and state 3 is set by hand below.
    TTypingEffect& e = *[&] {
        ArmTypingAnimation(*other, u'k');
        TDocPos p{};
        TypingAnimationInserts(*other, p);
        return LinePaintServices.TypingEffectOf(*other);
    }();
    e.State = 3;
    StepTypingAnimation(*other);
    EXPECT_EQ(TypingAnimationState(*other), 4);
    EXPECT_EQ(TypingAnimationState(*doc), 0);
    // A document freed while it animates leaves nothing behind for the next one.
    delete other;
    TypeAnimated(u'x');
    StepTypingAnimation(*doc);
    EXPECT_EQ(TypingAnimationState(*doc), 4);
}

TEST_F(TypingAnimationTest, FramesDrawTheCharacterLargeAndShrinking)
{
    zrv::platform::EnsureApplication();
    CreateServiceBitmap();
    GrowServiceBitmap(600, 600);
    WithFontManager([&](int32_t times, int32_t) {
        ASSERT_NE(times, 0);
        Build({u"aMb"});
        SetCaret(0, 1);
        TypeAnimated(u'M', times);
        ViewOf(*doc).ClientSize = TIntPoint{600, 600};
        const COLORREF white = 0xFFFFFF;
        ServiceBitmap->FillRect(RECT{0, 0, 600, 600}, white);
        auto inked = [] {
            int n = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 600; ++x)
                    n += (GetPixel(ServiceBitmap->MemoryDC, x, y) & 0xFFFFFF) != 0xFFFFFF;
            return n;
        };
        std::vector<int> ink;
        // Eleven steps lead from state 3 to 14. The loop stops short of the step that ends the
        // animation, which is made separately below.
        while (TypingAnimationState(*doc) >= 3 && TypingAnimationState(*doc) < 14) {
            Due();
            StepTypingAnimation(*doc);
            // GDI may hold drawing calls in a batch; the flush completes them before the pixels
            // are counted.
            GdiFlush();
            ink.push_back(inked());
        }
        ASSERT_EQ(ink.size(), 11u);
        // Every frame starts from the clean background, so each shows one letter.
        EXPECT_GT(ink.back(), 0);
        int drawn = 0;
        // A blank frame is no starting point for a comparison: counts of 0, 90, 70, 60 compare 90
        // with 70 and 70 with 60. Asking for three pairs keeps nearly blank runs from passing.
        for (size_t i = 1; i < ink.size(); ++i)
            if (ink[i - 1] > 0) {
                ++drawn;
                EXPECT_GE(ink[i - 1], ink[i]) << "frame " << i;
            }
        EXPECT_GE(drawn, 3);
        // Nothing outside the animation rectangle.
        for (int y = 0; y < 600; y += 7)
            EXPECT_EQ(GetPixel(ServiceBitmap->MemoryDC, 200, y) & 0xFFFFFF, white);
        Due();
        StepTypingAnimation(*doc);
        EXPECT_EQ(TypingAnimationState(*doc), 0);
    });
    FreeServiceBitmap();
}

// A laid-out document painted into a stand-in window.
class TypingAnimationPaintTest : public layouttest::PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        zrv::platform::EnsureApplication();
        CreateServiceBitmap();
        GrowServiceBitmap(800, 600);
        InstallTypingAnimation();
        win = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(win, 800, 600);
        old = SelectObject(win, bmp);
    }
    void TearDown() override
    {
        // The bitmap must be out of the DC before it can be deleted, so the DC's first one goes
        // back in.
        SelectObject(win, old);
        DeleteObject(bmp);
        DeleteDC(win);
        FreeServiceBitmap();
        FreePaintFontManager(); // the frames select the letter's font
        PaginateFixture::TearDown();
    }
    // The window pixel in the middle of a paragraph's first line, 200 pixels in.
    POINT LineMiddle(int32_t par)
    {
        TLine* line = doc->Par(par)->Lines->Obj<TLine>(0);
        int32_t bx = 0, by = 0;
        // Bounds are relative to the parent box, so they are summed outward. The page box is left
        // out because the page's own place is added below; the paragraph must therefore stand on
        // page 0.
        for (TBox* b = line->Box; b && b->Kind != bkPage; b = b->Parent) {
            bx += b->PixelBounds.Left;
            by += b->PixelBounds.Top;
        }
        const TDocView& v = ViewOf(*doc);
        const TPage* page = PageAt(*doc, 0);
        return POINT{page->PixelBounds.Left - v.ScrollOrigin.X + bx + 200,
                     page->PixelBounds.Top - v.ScrollOrigin.Y + by + line->Box->PixelMargins.Top +
                         TwipsToPixelsY(*doc, line->Top) + GetPixelHeight(*line) / 2};
    }
    HDC win = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(TypingAnimationPaintTest, APartialRepaintThatEndsTheAnimationRepaintsTheLettersLineToo)
{
    Pars(30);
    SetZoom(*doc, 100);
    Run();
    TDocView& v = ViewOf(*doc);
    v.ClientSize = TIntPoint{800, 600};
    doc->SetFlag(dfHasWindow, true);
    ArrangePages(*doc);
    doc->SetFlag(dfHasWindow, false);
    PaintView(*doc);

    // The letter typed at the start of paragraph 2 is animating.
    ArmTypingAnimation(*doc, u'x');
    TDocPos at{};
    SetDocPos(2, 0, at);
    TypingAnimationInserts(*doc, at);
    TTypingEffect& e = *LinePaintServices.TypingEffectOf(*doc);
    const POINT letter = LineMiddle(2);
    // LineMiddle is 200 pixels into the line, so the cell goes back to its start. With letter.x at
    // 300 the cell spans 100 to 108 and the grown rectangle 76 to 196. The pixel checked later, at
    // 300, shows that the line was repainted beyond that rectangle.
    e.Cell = RECT{letter.x - 200, letter.y - 8, letter.x - 192, letter.y + 8};
    e.Grown = RECT{e.Cell.left - 24, e.Cell.top - 96, e.Cell.left + 96, e.Cell.top + 120};
    e.State = 3;
    StepTypingAnimation(*doc);
    ASSERT_EQ(TypingAnimationState(*doc), 4);

    // A repaint of paragraph 20 alone ends it.
    FillRectColor(win, RECT{0, 0, 800, 600}, 0x00FF00);
    TCompoundFragment* update = NewCompoundFragment();
    update->SetSingleRange(20, 0, 20, doc->Par(20)->Length);
    PaintView(*doc, win, update);
    ReleaseCompoundFragment(update);
    EXPECT_EQ(TypingAnimationState(*doc), 0);
    // Paragraph 10 lies between the letter's line and the update, so it would lose its green if
    // the repaint covered one span from 2 to 20.
    const POINT changed = LineMiddle(20), far = LineMiddle(10);
    EXPECT_NE(GetPixel(win, changed.x, changed.y) & 0xFFFFFF, COLORREF(0x00FF00)) << "the update was painted";
    EXPECT_NE(GetPixel(win, letter.x, letter.y) & 0xFFFFFF, COLORREF(0x00FF00))
        << "the letter's line, outside the update, was painted as well";
    EXPECT_EQ(GetPixel(win, far.x, far.y) & 0xFFFFFF, COLORREF(0x00FF00)) << "other lines were not";
}

} // namespace
