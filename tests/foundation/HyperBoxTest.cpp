/*
 * Feeds the hypertext box text with embedded control codes and checks the lines, cell widths,
 * links, painted pixels and mouse reactions that follow. Show sets the text and lays it out; XOf
 * and YOf then turn a code unit and a row into client coordinates for LinkAt, Perform and
 * CountNear. Those coordinates come from the current layout, so they must be taken after Show.
 * Code unit indices count the hidden markup too, which has width 0. Link clicks come back through
 * OnLinkClick into clicks and doubles.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/HyperBox.h"
#include "foundation/Imaging.h"
#include "platform/App.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Messages.h"
#include "platform/GuiTesting.h"
#include "platform/ToolTip.h"
#include "platform/WinBase.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Hints.h"
#include "platform/vcl/StdCtrls.h"

namespace {

using namespace zrv::platform::testing;

// The literal is split so that the 7 is not read as part of the hex escape before it. It has nine
// code units: 0x01, 0x02, the id at 2, 0x03, "Open" at 4 to 7 and the closing 0x01 at 8. Many
// indices below are counted from this.
const std::u16string Link7 = u"\x01\x02" u"7\x03Open\x01";

class HyperBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 600, 400);
        box = new THyperBox(form);
        box->SetParent(form);
        box->Font()->SetName(u"DejaVu Sans");
        // A negative height sets the character height in pixels, where a positive one would set
        // the cell height.
        box->Font()->SetHeight(-20);
        box->SetBounds(0, 0, 400, 300);
        // Both lists grow together, so doubles[i] belongs to clicks[i].
        box->OnLinkClick = [this](THyperBox*, THyperBoxHLink* link, POINT, bool dbl) {
            clicks.push_back(link->Id);
            doubles.push_back(dbl);
        };
    }
    // The form owns the box and any other control a test creates on it, so deleting the form frees
    // them all.
    void TearDown() override { delete form; }
    void Show(const std::u16string& text, int width = 0)
    {
        box->SetText(text);
        box->Layout(width);
    }
    // The client x where code unit k of line row starts.
    int XOf(int row, int k)
    {
        const THyperBoxLine& line = box->Lines(row);
        int x = box->LineStartX(line);
        // Hidden code units add nothing, so the start of a link's markup and the start of its
        // caption give the same x.
        for (int i = 0; i < k; ++i)
            x += line.Widths[size_t(i)];
        return x;
    }
    int YOf(int row) { return box->TopMargin + row * box->GetLineHeight() + box->GetLineHeight() / 2; }
    std::u16string LineText(int row)
    {
        // The slice keeps hidden codes and the line break, so tests compare these as well.
        const THyperBoxLine& l = box->Lines(row);
        return box->Text().substr(size_t(l.Start), size_t(l.Length));
    }
    void Click(int x, int y)
    {
        // The move comes first, as with a real mouse, so the box has its hot link before the
        // button goes down.
        box->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        box->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // Pixels of the painted box whose colour is near c, between x0 and x1 on
    // the row.
    int CountNear(int row, int x0, int x1, COLORREF c)
    {
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateCompatibleBitmap(nullptr, box->Width(), box->Height());
        // The old bitmap is kept to be selected back before the deletes, as a bitmap must not be
        // deleted while a DC holds it.
        HGDIOBJ old = SelectObject(mem, bmp);
        box->PaintTo(mem);
        const int lh = box->GetLineHeight(), top = box->TopMargin + row * lh;
        int n = 0;
        for (int y = top; y < top + lh; ++y)
            for (int x = x0; x < x1; ++x) {
                const COLORREF p = GetPixel(mem, x, y);
                // Each channel may differ by up to 59, which lets in part of the smoothed glyph
                // edges: for pure red, a red of 196 or more with green and blue of 59 or less.
                if (std::abs(GetRValue(p) - GetRValue(c)) < 60 && std::abs(GetGValue(p) - GetGValue(c)) < 60 &&
                    std::abs(GetBValue(p) - GetBValue(c)) < 60)
                    ++n;
            }
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        return n;
    }

    TForm* form = nullptr;
    THyperBox* box = nullptr;
    std::vector<int32_t> clicks;
    std::vector<bool> doubles;
};

TEST_F(HyperBoxTest, FormatHyperLinkWritesTheLinkMarkup)
{
    EXPECT_EQ(FormatHyperLink(7, u"Open"), Link7);
    // The second id follows the first after a colon, with its sign.
    EXPECT_EQ(FormatHyperLink2(7, -3, u"x"), u"\x01\x02" u"7:-3\x03x\x01");
    EXPECT_EQ(FormatHyperLink(-8, std::string("a")), std::string("\x01\x02-8\x03" "a\x01"));
}

TEST_F(HyperBoxTest, ALinkIsParsedShownAndClicked)
{
    Show(u"Go " + Link7 + u" now");
    ASSERT_EQ(box->LinkCount(), 1);
    THyperBoxHLink* link = box->Links(0);
    EXPECT_EQ(link->Id, 7);
    EXPECT_FALSE(link->Inactive);
    // Start is the index of the opening code, right after the three units of "Go ", not that of
    // the caption.
    EXPECT_EQ(link->Start, 3);
    // The id part is hidden: "Open" follows "Go " directly.
    const int x = XOf(0, 3 + 4) + 2; // inside "O"
    // The caption begins four units into the link, at unit 7; the two extra pixels keep the point
    // off the cell's edge.
    EXPECT_EQ(box->LinkAt(x, YOf(0)), link);
    EXPECT_EQ(box->LinkAt(XOf(0, 1), YOf(0)), nullptr);
    // Drawn in the link colour.
    EXPECT_GT(CountNear(0, XOf(0, 7), XOf(0, 11), box->LinkColor), 0);
    Click(x, YOf(0));
    EXPECT_EQ(clicks, std::vector<int32_t>{7});
    EXPECT_EQ(doubles, std::vector<bool>{false});
    // The double-click message is enough by itself: without a release after it, the count goes
    // from 1 to 2.
    box->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, YOf(0)));
    EXPECT_EQ(clicks.size(), 2u);
    EXPECT_TRUE(doubles[1]);
    // A press that ends off the link is no click.
    box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, YOf(0)));
    box->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(XOf(0, 1), YOf(0)));
    box->Perform(WM_LBUTTONUP, 0, MAKELPARAM(XOf(0, 1), YOf(0)));
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(HyperBoxTest, AnInactiveLinkIsKeptButInert)
{
    // The codes match an active link's except that 0x05 opens and closes it in place of 0x01, so
    // the caption again starts at unit 4.
    Show(u"\x05\x02" u"7\x03Open\x05");
    ASSERT_EQ(box->LinkCount(), 1);
    EXPECT_TRUE(box->Links(0)->Inactive);
    const int x = XOf(0, 4) + 2;
    Click(x, YOf(0));
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(box->HotLink(), nullptr);
    // The caption shows none of the link colour but does show the text colour, so it is painted as
    // plain text.
    EXPECT_EQ(CountNear(0, XOf(0, 4), XOf(0, 8), box->LinkColor), 0);
    EXPECT_GT(CountNear(0, XOf(0, 4), XOf(0, 8), box->TextColor), 0);
}

TEST_F(HyperBoxTest, ColourCodesChangeAndRestoreTheTextColour)
{
    box->TextColor = RGB(0, 0, 0);
    box->BackgroundColor = RGB(255, 255, 255);
    // The number between the codes is a decimal COLORREF: 255 is 0x0000FF, pure red. An empty pair
    // restores the former colour. With the codes counted, the three "WW" start at units 0, 7 and
    // 11.
    Show(u"WW\x0E" u"255\x0EWW\x0E\x0EWW");
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_EQ(CountNear(0, XOf(0, 0), XOf(0, 2), red), 0);
    EXPECT_GT(CountNear(0, XOf(0, 7), XOf(0, 9), red), 0);
    EXPECT_EQ(CountNear(0, XOf(0, 11), XOf(0, 13), red), 0);
    EXPECT_GT(CountNear(0, XOf(0, 11), XOf(0, 13), RGB(0, 0, 0)), 0);
}

TEST_F(HyperBoxTest, BackgroundCodeFillsTheRowOnlyAtTheLineStart)
{
    box->BackgroundColor = RGB(255, 255, 255);
    Show(u"\x10" u"65280\x10row\x0Dmid\x10" u"255\x10" u"dle");
    ASSERT_EQ(box->LineCount(), 2);
    EXPECT_EQ(box->Lines(0).State.BackColor, RGB(0, 255, 0));
    EXPECT_EQ(box->Lines(1).State.BackColor, RGB(0, 255, 0)); // the state runs on
    // The row is green to the box's edge; the mid-line code changes no row.
    EXPECT_GT(CountNear(0, 300, 380, RGB(0, 255, 0)), 0);
    // A new text starts again from the box's own colour: the green is gone, and the code after
    // "mid" comes too late to colour the row.
    Show(u"mid\x10" u"255\x10" u"dle");
    EXPECT_EQ(box->Lines(0).State.BackColor, RGB(255, 255, 255));
    EXPECT_EQ(CountNear(0, 300, 380, RGB(255, 0, 0)), 0);
}

TEST_F(HyperBoxTest, LinesWrapAfterTheLastSpaceAndCutLongWords)
{
    Show(u"aaa bbb ccc");
    const int fitsTwo = XOf(0, 7) - box->LineStartX(box->Lines(0)) + 2;
    // The width given to Layout includes the margin on both sides, so both are added to the text's
    // width.
    Show(u"aaa bbb ccc", fitsTwo + 2 * box->Margin);
    ASSERT_EQ(box->LineCount(), 2);
    EXPECT_EQ(LineText(0), u"aaa bbb ");
    EXPECT_EQ(LineText(1), u"ccc");

    const std::u16string word = u"abcdefghijklmnopqrstuvwxyz";
    Show(word, 60 + 2 * box->Margin);
    ASSERT_GT(box->LineCount(), 1);
    // Adding up the line lengths shows that cutting the word neither drops nor repeats a
    // character.
    int covered = 0;
    for (int i = 0; i < box->LineCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(box->Lines(i).Length, 1);
        EXPECT_LE(box->Lines(i).Width, 60);
        covered += box->Lines(i).Length;
    }
    EXPECT_EQ(covered, int(word.size()));
    // Narrower than one character: still one per line, never stuck.
    Show(word, 2 * box->Margin + 1);
    EXPECT_EQ(box->LineCount(), int(word.size()));
}

TEST_F(HyperBoxTest, LineBreaksAndSeparatorsMakeTheirLines)
{
    // A separator, 0x11, takes a line of its own, while a break, 0x0D, stays at the end of the
    // line it closes. A break at the very end opens no empty line after it, so two breaks alone
    // make two lines.
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"ab\x11" u"cd", {u"ab", u"\x11", u"cd"}},
        {u"\x11" u"cd", {u"\x11", u"cd"}},
        {u"ab\x0D" u"cd\x0D", {u"ab\x0D", u"cd\x0D"}},
        {u"\x0D\x0D", {u"\x0D", u"\x0D"}},
    };
    for (const Case& c : cases) {
        // All units in these texts are below 128, so copying them to char loses nothing.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Show(c.text);
        std::vector<std::u16string> got;
        for (int i = 0; i < box->LineCount(); ++i)
            got.push_back(LineText(i));
        EXPECT_EQ(got, c.lines);
    }
}

TEST_F(HyperBoxTest, TextAfterASwatchStartsOneCellLater)
{
    Show(u"\x13" u"255\x13" + Link7);
    const THyperBoxLine& line = box->Lines(0);
    const int cell = ScaleByDpi(16);
    // The opening code carries the whole width of the swatch; the digits and the closing code,
    // units 1 to 4, have none. The link follows at unit 5 and its caption at unit 9.
    EXPECT_EQ(line.Widths[0], cell);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(line.Widths[size_t(k)], 0);
    const int x0 = box->LineStartX(line);
    EXPECT_EQ(XOf(0, 9), x0 + cell); // "O" of Open, after the hidden id
    // The cell's last pixel still belongs to the swatch, although the link's hidden codes sit at
    // the same x as its caption.
    EXPECT_EQ(box->LinkAt(x0 + cell - 1, YOf(0)), nullptr);
    EXPECT_NE(box->LinkAt(x0 + cell + 1, YOf(0)), nullptr);
    // The swatch is painted red inside its frame.
    EXPECT_GT(CountNear(0, x0, x0 + ScaleByDpi(12), RGB(255, 0, 0)), 0);
}

TEST_F(HyperBoxTest, IndentAndAlignmentCodesActBeforeTheFirstVisibleElement)
{
    // Each code is a toggle: 0x14 for the indent, 0x16 for centring. One that comes after visible
    // text counts from the next line, so "ab" stays unindented while "cd" is indented. Two in a
    // row cancel out, and the closing 0x16 after "cd" leaves that line centred.
    struct Case {
        std::u16string text;
        bool indent0, indent1, centred0, centred1;
    } cases[] = {
        {u"\x14" u"ab\x0D" u"cd", true, true, false, false},
        {u"ab\x14\x0D" u"cd", false, true, false, false},
        {u"\x14\x14" u"ab", false, false, false, false},
        {u"\x16" u"ab\x0D" u"cd\x16", false, false, true, true},
        {u"a\x16\x0D" u"cd", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Show(c.text);
        EXPECT_EQ(box->Lines(0).State.Indent1, c.indent0);
        EXPECT_EQ(box->Lines(0).State.Centred, c.centred0);
        if (box->LineCount() > 1) {
            EXPECT_EQ(box->Lines(1).State.Indent1, c.indent1);
            EXPECT_EQ(box->Lines(1).State.Centred, c.centred1);
        }
    }
    Show(u"\x14" u"ab");
    // The first indent moves the text 12 DPI-scaled pixels to the right of the margin.
    EXPECT_EQ(box->LineStartX(box->Lines(0)), box->Margin + ScaleByDpi(12));
}

TEST_F(HyperBoxTest, MalformedMarkupStopsAtTheEndOfTheText)
{
    const std::u16string cases[] = {
        u"\x01\x02" u"7\x03Open",                   // unended link
        u"\x01\x02" u"123456789012\x03X\x01",       // id past 32 bits
        u"a\x04" u"b",                              // lone data code
        u"\x01\x02" u"1\x03\x04" u"data",           // unended data
        u"\x01\x02" u"1",                           // unended id
        u"\x0E" u"99999999999999",                  // unended colour
        u"\x12",                                    // glyph without index
        u"\x01",                                    // a lone opening code
    };
    for (const std::u16string& text : cases) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        Show(text);
        // Line lengths include hidden codes, so even for broken markup they must add up to the
        // full length of the text: nothing skipped, nothing counted twice.
        int covered = 0;
        for (int i = 0; i < box->LineCount(); ++i)
            covered += box->Lines(i).Length;
        EXPECT_EQ(covered, int(text.size()));
        // A link without a closing code may reach to the end of the text but not beyond it.
        for (int i = 0; i < box->LinkCount(); ++i)
            EXPECT_LE(box->Links(i)->End, int(text.size()));
        // Painting walks the same codes (the sanitizers watch the reads).
        CountNear(0, 0, box->Width(), 0);
    }
    Show(u"\x01\x02" u"123456789012\x03X\x01");
    ASSERT_EQ(box->LinkCount(), 1);
    // The id 123456789012 is above 2147483647 and is held at that limit instead of wrapping round.
    EXPECT_EQ(box->Links(0)->Id, INT32_MAX);
    Show(u"a\x04" u"b");
    EXPECT_GT(box->Lines(0).Widths[2], 0); // b stays visible
}

TEST_F(HyperBoxTest, DataAndSecondIdReachTheLink)
{
    Show(u"\x01\x02" u"12:34\x03\x04" u"payload\x04" u"cap\x01");
    ASSERT_EQ(box->LinkCount(), 1);
    EXPECT_EQ(box->Links(0)->Id, 12);
    EXPECT_EQ(box->Links(0)->Id2, 34);
    EXPECT_EQ(box->Links(0)->Data, u"payload");
    // Counts the units with a width: the ids, the payload and the codes have none, which leaves
    // the three letters.
    int visible = 0;
    for (int w : box->Lines(0).Widths)
        visible += w > 0;
    EXPECT_EQ(visible, 3); // only "cap"
}

TEST_F(HyperBoxTest, ManyLinesScrollWithTheBar)
{
    std::u16string text;
    // The caption shows only the last digit of i, so the link's id is what tells one row from
    // another. Each text ends in a break, which gives 100 lines and no empty one at the end.
    for (int i = 0; i < 100; ++i)
        text += FormatHyperLink(i, u"line " + std::u16string(1, char16_t(u'0' + i % 10))) + u"\x0D";
    Show(text);
    EXPECT_EQ(box->LineCount(), 100);
    EXPECT_TRUE(box->ScrollBar()->Visible());
    // Max is the index of the last line, not the number of lines.
    EXPECT_EQ(box->ScrollBar()->Max, 99);
    box->ScrollBar()->SetPosition(10);
    EXPECT_EQ(box->TopRow(), 10);
    // XOf takes the line's index in the text, YOf the row in the view. The id 10 has two digits,
    // so unit 4 is still hidden, but it has the same x as the caption.
    EXPECT_EQ(box->LinkAt(XOf(10, 4) + 2, YOf(0))->Id, 10);
    // An owner's top-row variable is used and limited.
    int top = 1000;
    // Layout writes the limited value back through the pointer: 1000 lies past the end and becomes
    // the last top row that still fills a page.
    box->Layout(0, &top);
    EXPECT_EQ(top, 100 - box->ScrollBar()->PageSize);
    // With no limit on the visible rows, even 100 lines need no bar.
    box->VisibleRows = HyperBoxUnlimitedRows;
    box->Layout();
    EXPECT_FALSE(box->ScrollBar()->Visible());
}

TEST_F(HyperBoxTest, HotChangeFollowsTheMouse)
{
    int hotChanges = 0;
    box->OnHotChange = [&](THyperBox*) { ++hotChanges; };
    Show(Link7);
    // Unit 5 is the "p" of "Open", so one pixel further on is still the same link.
    const int x = XOf(0, 5) + 2;
    box->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, YOf(0)));
    ASSERT_NE(box->HotLink(), nullptr);
    box->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x + 1, YOf(0)));
    EXPECT_EQ(hotChanges, 1); // the same link: no change
    box->Perform(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(box->HotLink(), nullptr);
    // Entering the link was the first change, leaving it the second.
    EXPECT_EQ(hotChanges, 2);
}

TEST_F(HyperBoxTest, HintRequestsAreAnsweredForActiveLinksOnly)
{
    std::vector<int32_t> hinted;
    // Returning true tells the box that the text is to be shown; the ids collected here show which
    // links were asked about.
    box->OnHint = [&](THyperBox*, int32_t id, int32_t, std::u16string& text) {
        hinted.push_back(id);
        text = u"hint";
        return true;
    };
    // "Go " link 7 "Open", " or " inactive link 8 "Shut".
    Show(u"Go " + Link7 + u" or \x05\x02" u"8\x03Shut\x05");
    const int lh = box->GetLineHeight(), top = box->TopMargin;
    struct Case {
        const char* Where;
        int X;
        bool Shows;
    };
    // Counted with the markup, the first link takes units 3 to 11 and the inactive one 16 to 24.
    // So unit 10 is the "n" of "Open", unit 1 the "o" of "Go" and unit 21 the "h" of "Shut".
    for (const Case c : {Case{"link 7", XOf(0, 10), true}, Case{"plain text", XOf(0, 1), false},
                         Case{"inactive link 8", XOf(0, 21), false}}) {
        SCOPED_TRACE(c.Where);
        hinted.clear();
        THintInfo info;
        info.HintControl = box;
        info.CursorPos = POINT{c.X + 1, YOf(0)};
        info.CursorRect = box->ClientRect();
        // In CM_HINTSHOW an answer of 0 allows the hint and any other value suppresses it.
        EXPECT_EQ(box->Perform(CM_HINTSHOW, 0, LPARAM(&info)), c.Shows ? 0 : 1);
        EXPECT_EQ(info.HintStr, c.Shows ? u"hint" : u"");
        // For plain text and the inactive link the handler is not called at all, so the box
        // decides this by itself.
        EXPECT_EQ(hinted, c.Shows ? std::vector<int32_t>{7} : std::vector<int32_t>{});
        if (c.Shows) {
            // Asked again once the mouse leaves the link's cells; the tip goes below the line.
            EXPECT_EQ(info.CursorRect.left, XOf(0, 7));
            EXPECT_EQ(info.CursorRect.right, XOf(0, 11));
            EXPECT_EQ(info.CursorRect.top, top);
            EXPECT_EQ(info.CursorRect.bottom, top + lh);
            // HintPos is in screen coordinates, while CursorRect is in the control's own.
            EXPECT_EQ(info.HintPos.y, box->ClientToScreen(POINT{0, top + lh}).y);
        } else {
            // A rectangle of one pixel makes the application ask again as soon as the mouse moves
            // on, so a link next to plain text is not overlooked.
            EXPECT_EQ(info.CursorRect.right - info.CursorRect.left, 1);
            EXPECT_EQ(info.CursorRect.bottom - info.CursorRect.top, 1);
        }
    }
}

// The main window's pending update may change what the box shows; the hint
// is asked of the text after it.
THyperBox* UpdatedBox = nullptr;
// These are globals because the hook's lambda captures nothing.
int PendingUpdates = 0;

TEST_F(HyperBoxTest, AHintRequestFirstRunsThePendingInterfaceUpdate)
{
    std::vector<int32_t> hinted;
    box->OnHint = [&](THyperBox*, int32_t id, int32_t, std::u16string& text) {
        hinted.push_back(id);
        text = u"hint";
        return true;
    };
    Show(u"Go " + Link7);
    UpdatedBox = box;
    PendingUpdates = 1;
    HyperBoxHooks().ApplyPendingUIUpdate = [] {
        // Only the call that takes the count from 1 to 0 changes the text; later calls do nothing.
        if (PendingUpdates > 0 && --PendingUpdates == 0) {
            // The new link has the same caption in the same place and differs only in its id. The
            // point chosen before the update therefore still hits it, and the hinted id shows
            // which text was used.
            UpdatedBox->SetText(u"Go \x01\x02" u"9\x03Open\x01");
            UpdatedBox->Layout();
        }
    };
    THintInfo info;
    info.HintControl = box;
    info.CursorPos = POINT{XOf(0, 10) + 1, YOf(0)};
    info.CursorRect = box->ClientRect();
    const LRESULT answer = box->Perform(CM_HINTSHOW, 0, LPARAM(&info));
    // A newly made THyperBoxHooks supplies the default, so the test's lambda does not stay behind
    // for later tests.
    HyperBoxHooks().ApplyPendingUIUpdate = THyperBoxHooks{}.ApplyPendingUIUpdate;
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(PendingUpdates, 0);
    EXPECT_EQ(hinted, std::vector<int32_t>{9}) << "the link the update put there";
}

// A link's tip comes from the application's hints, so moving from another
// control's tip onto a link shows the link's tip, which then stays.
TEST_F(HyperBoxTest, ALinksTipFollowsAnotherControlsTip)
{
    // The hint times are shared by the application, so they are copied here and put back at the
    // end; the short pauses only make the test quicker.
    const THintTimes saved = HintTimes();
    HintTimes().Pause = 20;
    HintTimes().ShortPause = 10;
    box->OnHint = [](THyperBox*, int32_t, int32_t, std::u16string& text) {
        text = u"Open the document";
        return true;
    };
    auto* neighbour = new TButton(form);
    neighbour->SetParent(form);
    neighbour->SetBounds(420, 10, 100, 30);
    neighbour->Hint = u"Neighbour";
    neighbour->ShowHint = true;
    form->Show();
    Show(Link7);
    Pump();
    auto waitFor = [](const std::u16string& text) {
        // Polls in steps of 20 ms for up to 3000 ms and stops as soon as the text matches, so a
        // slow machine gets more time without slowing a fast one.
        for (int waited = 0; waited < 3000 && ShownToolTipText() != text; waited += 20)
            Pump(20);
        return ShownToolTipText() == text;
    };
    SendMouse(neighbour->Handle(), MouseAction::Move, 20, 10, 0);
    EXPECT_TRUE(waitFor(u"Neighbour"));
    // Unit 2 is the hidden id, so this x is the left edge of the caption, which already counts as
    // being on the link.
    SendMouse(box->Handle(), MouseAction::Move, XOf(0, 2), YOf(0), 0);
    EXPECT_TRUE(waitFor(u"Open the document"));
    // Five times the 20 ms pause, long enough for a late hide or a second request to show itself.
    Pump(100);
    EXPECT_EQ(ShownToolTipText(), u"Open the document");
    // Off the link (the mouse still in the box) the tip goes.
    SendMouse(box->Handle(), MouseAction::Move, XOf(0, 2), YOf(0) + 3 * box->GetLineHeight(), 0);
    EXPECT_TRUE(waitFor(u""));
    CancelHint();
    HintTimes() = saved;
}

TEST_F(HyperBoxTest, DraggingALinkClicksItThenDrops)
{
    int drags = 0, drops = 0;
    box->DragEnabled = true;
    box->OnDrag = [&](THyperBox*, int& cursor) {
        ++drags;
        cursor = 7;
    };
    box->OnDrop = [&](THyperBox*) { ++drops; };
    Show(Link7);
    const int x = XOf(0, 5) + 2;
    box->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, YOf(0)));
    box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, YOf(0)));
    // Moving 40 pixels each way with the button down turns the press into a drag. The click is
    // reported at that moment, not at the release.
    box->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 40, YOf(0) + 40));
    EXPECT_TRUE(box->Dragging());
    EXPECT_EQ(clicks, std::vector<int32_t>{7});
    EXPECT_EQ(drags, 1);
    box->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x + 40, YOf(0) + 40));
    EXPECT_FALSE(box->Dragging());
    EXPECT_EQ(drops, 1);
    // The release ended the drag with a drop, so it adds no second click.
    EXPECT_EQ(clicks.size(), 1u);
}

} // namespace
