#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/ServiceBitmap.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/App.h"
#include "platform/WinBase.h"
#include "tests/editing/FontManagerScope.h"
#include "tests/editing/OpsFixture.h"

namespace {

class TypingAnimationTest : public OpsFixture {
protected:
    void TypeChar(char16_t c)
    {
        TMemory text;
        text.AddWord(c);
        uint32_t flags = 0;
        RunOperation2(doc, 13, &text, &flags);
    }
    TTypingEffect& Effect() { return *LinePaintServices.TypingEffectOf(*doc); }
    // What the view painter does when it meets the waiting character.
    void PaintRecords(int32_t fontHandle)
    {
        TTypingEffect& e = Effect();
        ASSERT_EQ(e.State, 2);
        std::fill(std::begin(e.Format), std::end(e.Format), PropUndefined);
        e.Format[cpFont] = fontHandle;
        e.Format[cpSize] = 24;
        e.TextColor = 0;
        e.Cell = RECT{100, 200, 108, 218};
        e.Grown = RECT{76, -16, 196, 470};
        e.State = 3;
    }
    // A character typed with the animation armed, then met by the painter.
    void TypeAnimated(char16_t c, int32_t fontHandle = 0)
    {
        ArmTypingAnimation(*doc, c);
        TypeChar(c);
        PaintRecords(fontHandle);
    }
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
        while (TypingAnimationState(*doc) >= 3 && TypingAnimationState(*doc) < 14) {
            Due();
            StepTypingAnimation(*doc);
            GdiFlush();
            ink.push_back(inked());
        }
        ASSERT_EQ(ink.size(), 11u);
        // Every frame starts from the clean background, so each shows one letter.
        EXPECT_GT(ink.back(), 0);
        int drawn = 0;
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

} // namespace
