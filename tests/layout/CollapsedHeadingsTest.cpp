#include "layout/CollapsedHeadings.h"

#include "document/UndoText.h"
#include "layout/PaintLine.h"
#include "tests/layout/PaginateSupport.h"

using namespace layouttest;

namespace {

class CollapsedHeadingsTest : public PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        savedFind = FindCollapsedRangeHook;
        savedPaint = LinePaintServices;
        InstallCollapsedHeadingServices();
        doc->Form = &window;
    }
    void TearDown() override
    {
        doc->Form = nullptr;
        FindCollapsedRangeHook = savedFind;
        LinePaintServices = savedPaint;
        HeadingCollapseOption = 0;
        PaginateFixture::TearDown();
    }
    // Paragraphs of the given outline levels (9 body text); a negative level is a collapsed heading.
    void Outline(std::initializer_list<int> levels)
    {
        for (int l : levels) {
            TParFormat f = With(ppOutlineLevel, l < 0 ? -l - 1 : l);
            if (l < 0)
                SetParAttr(f, ppCollapsed, 1);
            Lines(1, f);
        }
        doc->SetFlag(dfOutlineChanged, true);
    }
    std::pair<int32_t, int32_t> Block(int32_t par)
    {
        std::pair<int32_t, int32_t> r;
        FindCollapsedRange(*doc, par, r.first, r.second);
        return r;
    }

    TObject window;
    decltype(FindCollapsedRangeHook) savedFind = nullptr;
    TLinePaintServices savedPaint;
};

constexpr int H1 = -1, H2c = -2; // collapsed level-1 and level-2 headings

TEST_F(CollapsedHeadingsTest, BlocksRunToTheNextHeadingOfTheSameRank)
{
    // 0 H1 collapsed, 1 H2, 2 body, 3 H2 collapsed, 4 body, 5 H1, 6 H2 collapsed, 7 H2
    Outline({H1, 1, 9, H2c, 9, 0, H2c, 1});
    // The collapsed heading at 3 lies inside the first block: the scan goes on after it.
    EXPECT_EQ(GetCollapsedRangeCount(*doc), 1);
    EXPECT_EQ(Block(1), std::make_pair(1, 4));
    EXPECT_EQ(Block(4), std::make_pair(1, 4));
    EXPECT_EQ(Block(5), std::make_pair(-1, -1));
    // Followed by a heading of its own rank, a collapsed heading hides nothing.
    EXPECT_EQ(Block(7), std::make_pair(-1, -1));
    EXPECT_EQ(GetVisibleParIndex(*doc, 3), 0);
    EXPECT_EQ(GetVisibleParIndex(*doc, 5), 5);
    EXPECT_TRUE(IsParHidden(*doc, 2));
    EXPECT_FALSE(IsParHidden(*doc, 0));

    // Expanding the heading rebuilds the blocks once the outline is marked changed.
    SetParAttr(doc->Par(0)->Format, ppCollapsed, 0);
    EXPECT_EQ(Block(1), std::make_pair(1, 4)) << "kept until the change is marked";
    doc->SetFlag(dfOutlineChanged, true);
    EXPECT_EQ(Block(1), std::make_pair(-1, -1));
    EXPECT_EQ(Block(4), std::make_pair(4, 4));
}

TEST_F(CollapsedHeadingsTest, ATableUnderACollapsedHeadingIsHiddenWhole)
{
    Outline({H1});
    Row({1, 1});
    // A heading-level paragraph inside the table does not end the block.
    SetParAttr(doc->Par(2)->Format, ppOutlineLevel, 0);
    Outline({9, 0});
    const int32_t n = doc->ParCount();
    EXPECT_EQ(Block(1), std::make_pair(1, n - 2));
    EXPECT_EQ(Block(n - 1), std::make_pair(-1, -1));
}

TEST_F(CollapsedHeadingsTest, WhichHeadingsCanCollapse)
{
    Outline({0, 1, 9, 9, 0});
    EXPECT_TRUE(CanCollapseHeading(*doc, 0));
    EXPECT_TRUE(CanCollapseHeading(*doc, 1));
    EXPECT_FALSE(CanCollapseHeading(*doc, 2)) << "body text";
    EXPECT_FALSE(CanCollapseHeading(*doc, 4)) << "the last paragraph";
    Row({1});
    Outline({9});
    // A heading before a table can collapse; one inside a table cannot.
    SetParAttr(doc->Par(4)->Format, ppOutlineLevel, 0);
    EXPECT_TRUE(CanCollapseHeading(*doc, 4));
    SetParAttr(doc->Par(5)->Format, ppOutlineLevel, 0);
    EXPECT_FALSE(CanCollapseHeading(*doc, 5));
    HeadingCollapseOption = 2;
    EXPECT_FALSE(CanCollapseHeading(*doc, 0));
    EXPECT_EQ(LinePaintServices.CanCollapseHeading, &CanCollapseHeading);
}

TEST_F(CollapsedHeadingsTest, WithoutAWindowNothingIsHiddenAndHiddenTextTakesNoPage)
{
    Outline({H1});
    Pars(3 * LinesPerPage);
    Outline({0});
    doc->Form = nullptr;
    EXPECT_EQ(Block(1), std::make_pair(-1, -1));
    Run();
    EXPECT_EQ(Pages(), 4);
    doc->Form = &window;
    Run();
    EXPECT_EQ(Pages(), 1);
    EXPECT_FALSE(IsParagraphPlaced(*doc, 1));
    EXPECT_EQ(PageOf(doc->Par(doc->ParCount() - 1)), 0);
}

}
