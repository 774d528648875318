/*
 * Checks the arithmetic behind printing without a printer: page range parsing, duplex codes, sheet
 * grids and paper, margin scaling, and the order in which pages go to the printer. Entries are
 * counted from 0 inside the code, and the helpers Show and Pages turn them into text counted from
 * 1. A print run is planned as a list of operations, so whole runs can be compared as short
 * strings.
 */
#include "services/app/PrintLayout.h"

#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A plan as text: "[0:3]" a prompt (step, count), "(" and ")" a job,
// page numbers from 1, "b" a blank sheet, "-" an empty place, "+" a
// skipped cell, "|" a side ended early, "*" before a cell with cut lines.
std::string Show(const std::vector<TPrintOp>& plan, int32_t entries)
{
    std::string s;
    for (const TPrintOp& op : plan) {
        if (!s.empty())
            s += ' ';
        switch (op.Kind) {
        case poPrompt: s += "[" + std::to_string(op.Value) + ":" + std::to_string(op.Count) + "]"; break;
        case poStartJob: s += "("; break;
        case poEndJob: s += ")"; break;
        // Adds the star and falls through, so a cut cell also shows its page: entry 0 gives "*1".
        case poCutCell: s += "*"; [[fallthrough]];
        // Values from entries upwards are places without a page. With 5 entries, 4 shows as "5"
        // and 7 as "-".
        case poCell: s += op.Value >= entries ? "-" : std::to_string(op.Value + 1); break;
        case poBlankSheet: s += "b"; break;
        case poSkipCell: s += "+"; break;
        case poEndSide: s += "|"; break;
        }
    }
    return s;
}

// Joins the pages with commas and adds 1 to each, so entry 0 reads as page 1.
std::string Pages(const std::vector<int32_t>& list)
{
    std::string s;
    for (int32_t p : list)
        s += (s.empty() ? "" : ",") + std::to_string(p + 1);
    return s;
}

// Commas and semicolons both separate, spaces are ignored, one trailing separator is accepted and
// empty input is valid with no pages. Order and repeats are kept, as "2;2" shows. Pages run from 1
// to the limit, here 10, so "0" and "11" are refused.
TEST(PageRanges, ValidAndInvalidInput)
{
    struct Case {
        const char16_t* text;
        bool valid;
        const char* pages;
    } cases[] = {
        {u"1-3,5;7", true, "1,2,3,5,7"},
        {u"1 - 3", true, "1,2,3"},
        {u"1,3,", true, "1,3"},
        {u" 2 ; 2", true, "2,2"},
        {u"", true, ""},
        {u"   ", true, ""},
        {u"10", true, "10"},
        {u"3-1", false, ""},
        {u"0", false, ""},
        {u"1,,3", false, ""},
        {u",1", false, ""},
        {u"2-", false, ""},
        {u"-2", false, ""},
        {u"1-3-5", false, ""},
        {u"11", false, ""},
        {u"99999999999", false, ""},
        {u"4294967297", false, ""}, // 2^32 + 1 must not wrap to 1
        {u"1,3,,", false, ""},
        {u"a", false, ""},
        {u"1.5", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pages) + (c.valid ? " valid" : " invalid"));
        // Starts with a leftover pair. Were it not cleared, invalid input would show page 8 where
        // an empty list is expected.
        std::vector<int32_t> pairs{7, 7};
        EXPECT_EQ(ParsePageRanges(c.text, 10, pairs), c.valid);
        EXPECT_EQ(Pages(ExpandPageList(pairs, psAllInRange, false)), c.pages);
    }
}

TEST(PageRanges, DecimalDigitsOnly)
{
    const struct {
        const char16_t* Text;
        bool Ok;
        int32_t Value;
    } cases[] = {
        {u"0", true, 0},          {u"0042", true, 42},  {u"2147483647", true, INT32_MAX},
        {u"2147483648", false, 0}, {u"", false, 0},     {u"-1", false, 0},
        {u"1 ", false, 0},        {u"\u0663", false, 0}, // a digit of another script
    };
    for (const auto& c : cases) {
        // A value no case expects: on failure the function must return false and leave it
        // untouched, also for 2147483648, one more than an int32_t can hold.
        int32_t v = -7;
        EXPECT_EQ(DecimalDigitsValue(c.Text, v), c.Ok) << zrv::platform::Utf16ToUtf8(c.Text);
        EXPECT_EQ(v, c.Ok ? c.Value : -7) << zrv::platform::Utf16ToUtf8(c.Text);
    }
}

TEST(PageRanges, SubsetsAndReverse)
{
    // Pairs are the first and last entry of each range, counted from 0 and inclusive, so {0, 4} is
    // pages 1 to 5.
    const std::vector<int32_t> pairs{0, 4};
    EXPECT_EQ(Pages(ExpandPageList(pairs, psOddPages, true)), "5,3,1");
    EXPECT_EQ(Pages(ExpandPageList(pairs, psEvenPages, false)), "2,4");
    EXPECT_EQ(Pages(ExpandPageList({0, 0}, psEvenPages, false)), "");
    // The two ranges give 3,4,1,2. Reversing turns the whole list round, not each range by itself,
    // which makes 2,1,4,3.
    EXPECT_EQ(Pages(ExpandPageList({2, 3, 0, 1}, psAllInRange, true)), "2,1,4,3");
}

TEST(DuplexCodes, TextListAndField)
{
    EXPECT_EQ(DuplexCodeText(ParseDuplexCode("103")), "103");
    // A code needs three digits; a shorter one is read as 000.
    EXPECT_EQ(DuplexCodeText(ParseDuplexCode("10")), "000");
    // The stored text alternates printer name and code, joined by "||", so Ink has the code 003.
    std::vector<std::string> lines = SplitDuplexInfo("Laser||100||Ink||003");
    TDuplexCode code;
    ASSERT_TRUE(FindPrinterDuplexCode(lines, "INK", code));
    // The name was found regardless of case, and the last of the three digits gives the feed
    // flags.
    EXPECT_EQ(code.FeedFlags, 3);
    EXPECT_FALSE(FindPrinterDuplexCode(lines, "Other", code));
    StorePrinterDuplexCode(lines, "ink", ParseDuplexCode("002"));
    // Storing replaces the entry that matches regardless of case, takes over the new spelling and
    // moves it to the front. A new printer is also added at the front.
    EXPECT_EQ(JoinDuplexInfo(lines), "ink||002||Laser||100");
    StorePrinterDuplexCode(lines, "New", ParseDuplexCode("110"));
    EXPECT_EQ(JoinDuplexInfo(lines), "New||110||ink||002||Laser||100");
    EXPECT_TRUE(SplitDuplexInfo("").empty());

    struct Case {
        const char* code;
        bool landscape;
        int field;
    } cases[] = {{"100", false, DMDUP_VERTICAL},   {"100", true, DMDUP_HORIZONTAL}, {"110", false, DMDUP_HORIZONTAL},
                 {"110", true, DMDUP_VERTICAL},    {"003", false, DMDUP_SIMPLEX},   {"013", true, DMDUP_SIMPLEX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.landscape ? " landscape" : " portrait"));
        // A leading 1 selects the duplex unit, and without it the result is simplex. The second
        // digit swaps the two binding directions, and so does landscape, so 110 in landscape is
        // the same as 100 in portrait.
        EXPECT_EQ(DuplexField(ParseDuplexCode(c.code), c.landscape), c.field);
    }
}

TEST(SheetGrids, LargestScaleWins)
{
    // The sizes are in twips, 1440 to the inch.
    const int32_t w = 11906, h = 16838; // A4
    struct Case {
        int32_t pages, pageW, pageH, columns, rows;
        uint8_t orientation;
        double scale;
    } cases[] = {
        {1, w, h, 1, 1, 0, 1.0},    {2, w, h, 2, 1, 1, 0.7071}, {4, w, h, 2, 2, 0, 0.5},
        {6, w, h, 3, 2, 1, 0.3536}, {8, w, h, 4, 2, 1, 0.3536}, {16, w, h, 4, 4, 0, 0.25},
        {2, h, w, 1, 2, 0, 0.7071}, // landscape pages stack on a portrait sheet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        // The scale is the smaller of the two cell-to-page ratios. Six A4 pages as 3 by 2 on a
        // turned sheet give min(5613 / 11906, 5953 / 16838) = 0.3536, while 2 by 3 upright gives
        // only 0.3333, so the first wins.
        const TSheetGrid g = ChooseSheetGrid(c.pages, c.pageW, c.pageH, w, h);
        EXPECT_EQ(g.Columns, c.columns);
        EXPECT_EQ(g.Rows, c.rows);
        EXPECT_EQ(g.Orientation, c.orientation);
        EXPECT_NEAR(g.Scale, c.scale, 1e-3);
        // Orientation 1 turns the sheet, so its width is then the paper's height.
        EXPECT_EQ(g.Width, c.orientation ? h : w);
    }
}

TEST(SheetGrids, PrinterPaper)
{
    // Sizes are in tenths of a millimetre: letter, A4, A5 and A3.
    const std::vector<std::pair<int32_t, int32_t>> papers{{2159, 2794}, {2100, 2970}, {1480, 2100}, {2970, 4200}};
    struct Case {
        int32_t w, h, fitW, fitH;
        bool exact;
    } cases[] = {
        {2100, 2970, 2100, 2970, true},   // A4
        {2155, 2790, 2159, 2794, true},   // letter within the slack
        {1500, 2200, 2159, 2794, false},  // the smallest that holds it
        {3000, 5000, 3000, 5000, false},  // none holds it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // For 1500 by 2200, A5 is too small. Letter and A4 both hold it, and letter has the
        // smaller area, 6032246 against 6237000. If no paper holds the sheet, its own size comes
        // back with Exact false.
        const TPaperFit fit = FindPrinterPaper(papers, c.w, c.h);
        EXPECT_EQ(fit.Width, c.fitW);
        EXPECT_EQ(fit.Height, c.fitH);
        EXPECT_EQ(fit.Exact, c.exact);
        // A queue that takes any size prints an unlisted sheet at its own size.
        for (bool custom : {false, true}) {
            const TPaperFit paper = SheetPaper(papers, custom, c.w, c.h);
            // A queue with custom sizes still uses the listed paper for an exact match, so 2155 by
            // 2790 prints as 2159 by 2794 either way.
            const bool own = custom && !c.exact;
            EXPECT_EQ(paper.Width, own ? c.w : c.fitW) << custom;
            EXPECT_EQ(paper.Height, own ? c.h : c.fitH) << custom;
        }
    }
}

TEST(SheetGrids, MarginScale)
{
    const TMarginBox page{1440, 1440, 1440, 1440}, none{};
    // Margins wide enough: no shrinking.
    EXPECT_DOUBLE_EQ(PageMarginScale(11906, 16838, 1, 1, 1, 11906, 16838, page, TMarginBox{360, 360, 360, 360}), 1.0);
    // A left margin of 200 twips under a minimum of 360 shrinks the page.
    const TMarginBox thin{200, 1440, 1440, 1440};
    const double s = PageMarginScale(11906, 16838, 1, 1, 1, 11906, 16838, thin, TMarginBox{360, 0, 0, 0});
    // The margin is 360 - 200 = 160 twips short. The page shrinks about its centre, so 320 twips
    // come off the width: 11586 / 11906, about 0.973.
    EXPECT_NEAR(s, (11906.0 + 400 - 720) / 11906, 1e-9);
    // Two pages a sheet: the page is centred in its cell, and its margins
    // count at the page's scale.
    const double e = 0.7071;
    // The sheet is 16838 wide, so each of the two cells is 8419. The margin of 1440 counts as 1440
    // * 0.7071, about 1018, which is still above the minimum of 720.
    EXPECT_DOUBLE_EQ(PageMarginScale(16838, 11906, e, 2, 1, 11906, 16838, page, TMarginBox{720, 0, 0, 0}), 1.0);
    // Without page margins, nothing covers the 360 twips the printer needs at the left, so the
    // page has to shrink.
    EXPECT_LT(PageMarginScale(16838, 11906, e, 2, 1, 11906, 16838, none, TMarginBox{360, 0, 0, 0}), 1.0);
}

struct PlanCase {
    const char* name;
    TPrintPlanInput in;
    const char* plan;
};

TEST(PrintPlans, OneSidedAndDuplexUnit)
{
    // The variants below are copies of this input with a few fields changed; collating is the
    // default.
    TPrintPlanInput in;
    in.Entries = 3;
    in.Copies = 2;
    TPrintPlanInput uncollated = in;
    uncollated.Collate = false;
    TPrintPlanInput duplex = in;
    duplex.TwoSided = true;
    duplex.Code = ParseDuplexCode("100");
    TPrintPlanInput duplexUncollated = duplex;
    duplexUncollated.Collate = false;
    TPrintPlanInput fourUp = in;
    fourUp.PagesPerSheet = 4;
    fourUp.SheetColumns = 2;
    // Three pages leave the back of the second sheet empty. A job per copy lets the next copy
    // start on a new sheet, and four a side does the same for a side by ending it early with "|".
    const PlanCase cases[] = {
        {"collated", in, "( 1 2 3 1 2 3 )"},
        {"not collated", uncollated, "( 1 1 2 2 3 3 )"},
        {"duplex unit, collated: a job per copy", duplex, "( 1 2 3 ) ( 1 2 3 )"},
        {"duplex unit, not collated", duplexUncollated, "( 1 1 2 2 3 3 )"},
        {"four a side: each copy on its own side", fourUp, "( 1 2 3 | 1 2 3 )"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Show(PlanPrintRun(c.in), c.in.Entries), c.plan);
    }
}

TEST(PrintPlans, ManualTwoSided)
{
    // Fills in a two-sided run without a duplex unit: the paper is printed in two passes, with a
    // prompt before each.
    auto make = [](int32_t n, const char* code, int32_t copies = 1, bool collate = true) {
        TPrintPlanInput in;
        in.Entries = n;
        in.Copies = in.TypedCopies = copies;
        in.Collate = collate;
        in.TwoSided = true;
        in.Code = ParseDuplexCode(code);
        return in;
    };
    TPrintPlanInput twoUp = make(5, "001");
    twoUp.PagesPerSheet = 2;
    twoUp.SheetColumns = 2;
    TPrintPlanInput twoUpRear = make(5, "000");
    twoUpRear.PagesPerSheet = 2;
    twoUpRear.SheetColumns = 2;
    TPrintPlanInput twoUpSmall = make(2, "001");
    twoUpSmall.PagesPerSheet = 2;
    // The number after the colon is the sheets to load: five pages need 3, or 6 for two copies.
    // Codes 002 and 003 print the even pages first, with "b" where page 5 has no reverse; 000 and
    // 001 start with the odd ones. A run that fits on one side needs no prompt.
    const PlanCase cases[] = {
        {"003", make(5, "003"), "[0:3] ( b 4 2 ) [1:3] ( 5 3 1 )"},
        {"002", make(5, "002"), "[0:3] ( 2 4 b ) [1:3] ( 5 3 1 )"},
        {"000", make(4, "000"), "[0:2] ( 3 1 ) [1:2] ( 4 2 )"},
        {"001, two collated copies", make(5, "001", 2),
         "[0:6] ( 1 3 5 b 1 3 5 b ) [1:6] ( 4 2 4 2 )"},
        {"003, two copies not collated", make(3, "003", 2, false), "[0:4] ( b b 2 2 ) [1:4] ( 3 3 1 1 )"},
        {"one page: no prompt", make(1, "003", 2), "( + 1 + 1 )"},
        {"two a side, 001", twoUp, "[0:2] ( 1 2 5 - b ) [1:2] ( 3 4 )"},
        {"two a side, 000", twoUpRear, "[0:2] ( b 5 - 1 2 ) [1:2] ( 3 4 )"},
        {"two a side, fits one side", twoUpSmall, "( 1 2 )"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Show(PlanPrintRun(c.in), c.in.Entries), c.plan);
    }
}

TEST(Booklets, OrderAndSides)
{
    // Five pages are made up to eight, two sheets of four. The outer sheet carries 8 and 1 on its
    // front and 2 and 7 on its reverse, the inner one 6 and 3, then 4 and 5. Entries 5 to 7 have
    // no page and print empty.
    const std::vector<int32_t> order = BookletOrder(5, BookletMax);
    EXPECT_EQ(order, (std::vector<int32_t>{7, 0, 1, 6, 5, 2, 3, 4}));
    // Two booklets of four from six pages: the second is made up to four.
    EXPECT_EQ(BookletOrder(6, 4), (std::vector<int32_t>{3, 0, 1, 2, 7, 4, 5, 6}));
    EXPECT_EQ(BookletBandLength(5, 4), 4);
    EXPECT_EQ(BookletBandLength(5, 2), 8);
    EXPECT_EQ(BookletSheetSides(5, BookletMax, 2, 2), order);
    // Four a side: (blank | p1) above (blank | p3), then (p2 | blank) above (p4 | p5).
    EXPECT_EQ(BookletSheetSides(5, BookletMax, 4, 2), (std::vector<int32_t>{7, 0, 5, 2, 1, 6, 3, 4}));

    auto make = [](int32_t n, const char* code, int32_t p, int32_t columns) {
        TPrintPlanInput in;
        in.Entries = n;
        in.TwoSided = in.Booklets = true;
        in.Code = ParseDuplexCode(code);
        in.PagesPerSheet = p;
        in.SheetColumns = columns;
        return in;
    };
    // The manual runs print the fronts in the first pass and the reverses in the second. Codes 000
    // and 001 differ only in the order of the first pass. A single page skips the left half of the
    // sheet.
    const PlanCase cases[] = {
        {"duplex unit", make(5, "100", 2, 2), "( *- *1 2 - *- *3 4 5 )"},
        {"duplex unit, four a side: cut lines on the even sides", make(5, "100", 4, 2),
         "( *- *1 *- *3 2 - 4 5 )"},
        {"manual, 001", make(5, "001", 2, 2), "[0:2] ( - 1 - 3 ) [1:2] ( *4 *5 *2 *- )"},
        {"manual, 000", make(5, "000", 2, 2), "[0:2] ( - 3 - 1 ) [1:2] ( *4 *5 *2 *- )"},
        {"one page on the right half", make(1, "001", 2, 2), "( + 1 )"},
        {"landscape pages (one column): nothing", make(5, "001", 2, 1), ""},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Show(PlanPrintRun(c.in), c.in.Entries), c.plan);
    }
}

}
