// Easy Hand and middle-button panning of the document window.
#include <gtest/gtest.h>

#include "layout/Pages.h"
#include "platform/Input.h"
#include "shell/DocFormMouse.h"
#include "tests/shell/ShellFixture.h"

namespace zrv::test {
namespace {

// Checks mouse-driven scrolling of a document window in two modes, middle-button panning and Easy
// Hand dragging. The pure cursor and step calculations are tested without a window. The fixture
// tests open a generated long document, paginate and arrange it, then drive the form's mouse
// methods and read the resulting scroll origin. Each expected origin builds on the one before, so
// the order of the steps matters.
class DocFormPanTest : public ShellTest {
protected:
    TDocForm* OpenLong()
    {
        // A failed open yields null, which callers must assert on before they touch Doc.
        if (!Open(Write("long.rtf", PagesRtf(12))))
            return nullptr;
        TDocForm* f = GetActiveDocForm();
        PaginateAll(*f->Doc);
        ArrangePages(*f->Doc);
        return f;
    }
};

TEST(DocFormPan, MiddleButtonCursorAndStepKeepSixteenPixelsNeutral)
{
    const POINT o{100, 100};
    struct Case {
        POINT p;
        bool horizontal;
        int32_t cursor;
    };
    // With horizontal false the x offset is ignored, so {117, 100} stays at the neutral 34
    // although it is 17 pixels off.
    const Case cases[] = {
        {{100, 100}, true, 34}, {{100, 116}, true, 34}, {{116, 84}, true, 34}, {{100, 117}, true, 37},
        {{100, 83}, true, 31},  {{117, 100}, true, 35}, {{117, 100}, false, 34}, {{80, 130}, true, 36},
        {{83, 83}, false, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " h " << c.horizontal);
        EXPECT_EQ(MiddleScrollCursor(o, c.p, c.horizontal), c.cursor);
    }
    struct Step {
        POINT cursor;
        LONG dx, dy;
    };
    // Steps outside the neutral zone match distance / 20 here: 60 pixels down gives 3, 40 right
    // gives 2. Each axis is judged alone, so the 10 pixels down in the last case give 0.
    const Step steps[] = {
        {{116, 116}, 0, 0}, {{84, 84}, 0, 0}, {{100, 160}, 0, 3}, {{40, 100}, -3, 0}, {{140, 110}, 2, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.cursor.x << "," << s.cursor.y);
        const POINT d = PanDelta(o, s.cursor);
        EXPECT_EQ(d.x, s.dx);
        EXPECT_EQ(d.y, s.dy);
    }
}

TEST_F(DocFormPanTest, PanningScrollsByTheCursorsDistanceAndNotWithinSixteenPixels)
{
    TDocForm* f = OpenLong();
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    ScrollToY(doc, 400);
    f->MiddleButtonDown(200, 200);
    EXPECT_TRUE(f->MouseFlags & mfMiddleScroll);
    POINT anchor{200, 200};
    // The press is in client coordinates, but the cursor is placed in screen coordinates.
    ClientToScreen(f->Handle(), &anchor);
    zrv::platform::SetCursorPosition(POINT{anchor.x, anchor.y + 16});
    f->PanStep();
    EXPECT_EQ(ViewOf(doc).ScrollOrigin.Y, 400);
    zrv::platform::SetCursorPosition(POINT{anchor.x, anchor.y + 100});
    f->PanStep();
    // 100 pixels below the anchor adds 5 to 400; 200 above then takes 10 off 405.
    EXPECT_EQ(ViewOf(doc).ScrollOrigin.Y, 405);
    zrv::platform::SetCursorPosition(POINT{anchor.x, anchor.y - 200});
    f->PanStep();
    EXPECT_EQ(ViewOf(doc).ScrollOrigin.Y, 395);
    f->MiddleButtonUp();
    EXPECT_FALSE(f->MouseFlags & (mfMiddleScroll | mfScrollIconShown));
    // The cursor is still 200 pixels above the anchor, so only the ended pan keeps this step from
    // scrolling.
    f->PanStep();
    EXPECT_EQ(ViewOf(doc).ScrollOrigin.Y, 395);
}

TEST_F(DocFormPanTest, EasyHandStopsAtTheDocumentsExtent)
{
    TDocForm* f = OpenLong();
    ASSERT_NE(f, nullptr);
    TDoc& doc = *f->Doc;
    const TDocView& v = ViewOf(doc);
    const int32_t bottom = v.ViewExtent.Y - v.ClientSize.Y;
    ASSERT_GT(bottom, 1000);
    ScrollToY(doc, 600);
    f->StartEasyHand(200, 200);
    EXPECT_TRUE(f->MouseFlags & mfEasyHand);
    f->TrackEasyHand(200, 250);
    // The page follows the hand: 50 pixels down lowers the origin from 600 to 550.
    EXPECT_EQ(v.ScrollOrigin.Y, 550);
    // Far down: the page stops at the document's top; far up: at its end.
    f->TrackEasyHand(200, 200 + 100000);
    EXPECT_EQ(v.ScrollOrigin.Y, 0);
    f->TrackEasyHand(200, 200 - 100000);
    EXPECT_EQ(v.ScrollOrigin.Y, bottom);
    // Losing the mouse through a system cancel must end the drag without a button release.
    SendMessageW(f->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(f->MouseFlags & mfEasyHand);
}

} // namespace
} // namespace zrv::test
