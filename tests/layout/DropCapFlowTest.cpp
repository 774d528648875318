#include "tests/layout/PaginateSupport.h"

using namespace layouttest;

namespace {

class DropCapFlowTest : public PaginateFixture {
protected:
    // "D" as a drop capital dropped three lines (720 twips exact), then words.
    TPar* DropCapPar(uint8_t position, int16_t distance)
    {
        auto* settings = new TDropCapSettings;
        settings->Position = position;
        settings->Lines = 3;
        settings->Distance = distance;
        settings->LineHeight = -720;
        TField* f = NewFieldOfKind(mkDropCap);
        f->Object = settings;
        doc->Markers->Add(f);
        TPar* p = NewParagraph(doc);
        p->Format = With(ppLeftIndent, 720);
        p->AppendCode(icMarkStart, f->Handle);
        p->AppendText(u"D");
        p->AppendCode(icMarkEnd, f->Handle);
        for (int i = 0; i < 60; ++i)
            p->AppendText(u"abcd ");
        p->AppendCode(icSpecial, scParMark);
        return AddToMainStory(p);
    }
    static int32_t Tw(int32_t lp) { return int32_t(int64_t(lp) * 1440 / (16 * 96)); }
};

TEST_F(DropCapFlowTest, TheLetterStandsInABoxOfItsOwnThatTheLinesFlowBeside)
{
    struct Case {
        const char* name;
        uint8_t position;
        int16_t distance;
        int32_t boxLeftFromIndent; // the box's left relative to the indent
        int32_t besideX;           // where the first rows start, from the indent
        int above = 0;             // one-line paragraphs before it
    };
    // The letter is 120 twips wide; the box adds the distance and 280.
    const Case cases[] = {
        {"dropped", 1, 144, -280, 120 + 144},
        {"dropped, no distance", 1, 0, -280, 120},
        {"in the margin", 2, 144, -(120 + 144 + 280), 0},
        {"dropped, below two lines", 1, 144, -280, 120 + 144, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = doc->Paragraphs->Count() - 1; i >= 0; --i)
            delete doc->Paragraphs.At(i);
        doc->Paragraphs->Clear();
        Pars(c.above);
        TPar* p = DropCapPar(c.position, c.distance);
        ASSERT_TRUE(p->Flags & pfDropCap);
        Run();
        ASSERT_GE(LineCount(*p), 5) << "pages " << Pages();
        TLine& dc = L(p, 0);
        ASSERT_TRUE(dc.Flags & lfDropCap);
        EXPECT_EQ(dc.Height, 720) << "the exact height it carries";
        TBox* box = dc.Box;
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->Flags & bfDropCapBox);
        TBox* lineBox = L(p, 1).Box;
        ASSERT_NE(lineBox, nullptr);
        // In page twips: the indent, the letter's box, the first row's top.
        const TIntPoint indent = lineBox->LocalToAncestorTwips({lineBox->Margins.Left + 720, 0}, lineBox->Page);
        const TIntPoint at = box->LocalToAncestorTwips({0, 0}, box->Page);
        const TIntPoint row = lineBox->LocalToAncestorTwips({0, lineBox->Margins.Top + L(p, 1).Top}, lineBox->Page);
        EXPECT_EQ(box->Bounds.Right - box->Bounds.Left, 120 + c.distance + 280);
        EXPECT_EQ(at.X, std::max(0, indent.X + c.boxLeftFromIndent));
        EXPECT_EQ(box->Bounds.Bottom - box->Bounds.Top, 720);
        // Beside its rows once the page's boxes are stacked.
        EXPECT_EQ(at.Y, row.Y);
        // Three rows stand beside the box, the fourth under it at the indent.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(L(p, i).Top, 240 * (c.above + i - 1));
            EXPECT_EQ(Tw(L(p, i).Pos(0)), 720 + c.besideX) << "row " << i;
        }
        EXPECT_EQ(L(p, 4).Top, 240 * c.above + 720);
        EXPECT_EQ(Tw(L(p, 4).Pos(0)), 720);
        // The page's lines in text order: the letter's line before its rows.
        TPage* page = box->Page;
        TList* lines = page->CollectLines(AreaBit(arBody));
        ASSERT_GE(lines->Count(), c.above + 5);
        for (int i = 0; i < c.above + 5; ++i)
            EXPECT_EQ(lines->Obj<TLine>(i), i < c.above ? &L(doc->Par(i), 0) : &L(p, i - c.above)) << i;
        lines->Release();
        EXPECT_EQ(page->GetFirstLine(AreaBit(arBody)), c.above ? &L(doc->Par(0), 0) : &dc);
        EXPECT_EQ(page->GetLastLine(AreaBit(arBody)), &L(p, LineCount(*p) - 1));
    }
}

}
