/*
 * These tests check how a paragraph is laid out again after its text changes: either its new lines
 * take the old ones' place in the box, or its layout is dropped and pagination is asked for. Each
 * test paginates one-line or two-line paragraphs, clears the document's post actions, rewrites a
 * paragraph's content directly and calls the relayout. The outcome is read from the post actions,
 * where FirstPage stays NoPage for the in-place path, and from the paragraph's pfLaidOut flag. The
 * last test covers renumbering and the dropping of layouts.
 */
#include "tests/layout/PaginateSupport.h"

#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "layout/PaintDocView.h"
#include "layout/PostActions.h"

using namespace layouttest;

namespace {

class RelayoutParagraphTest : public PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        InstallLayoutPostActionPass();
    }
    void TearDown() override
    {
        InstallPostActionPass(nullptr);
        // The hook is global, so it goes back to the value a fresh TTextRecordServices holds, or
        // later tests would inherit the installed one.
        TextRecordServices.RelayoutParagraph = TTextRecordServices{}.RelayoutParagraph;
        PaginateFixture::TearDown();
    }
    // Replaces the paragraph's text: lines of text cut by line breaks.
    static void SetLines(TPar* p, std::initializer_list<const char16_t*> lines)
    {
        p->Content.Clear();
        // Length is kept apart from Content, so both are emptied before the appends.
        p->Length = 0;
        int i = 0;
        for (const char16_t* t : lines) {
            p->AppendText(t);
            // The increment comes before the comparison: with two lines, i is 1 after the first,
            // giving a line break, and 2 after the second, giving the paragraph mark.
            p->AppendCode(icSpecial, ++i < int(lines.size()) ? scLineBreak : scParMark);
        }
    }
};

TEST_F(RelayoutParagraphTest, SameLineHeightsSwapTheLinesInPlaceWithoutPagination)
{
    Pars(3 * LinesPerPage);
    Lines(2);
    Run();
    ASSERT_EQ(TextRecordServices.RelayoutParagraph, &RelayoutParagraph);
    const int32_t index = LinesPerPage + 5;
    TPar* p = doc->Par(index);
    TLine* before = p->Lines->Obj<TLine>(0);
    // Box, top and slot are copied now because the relayout replaces the line; `before` is not
    // read after it.
    TBox* box = before->Box;
    const int32_t top = before->Top, slot = before->BoxIndex;
    TPostActions* pa = GetPostActions(doc);
    pa->Reset();

    SetLines(p, {u"xyz"});
    TextRecordServices.RelayoutParagraph(*doc, index);
    EXPECT_EQ(pa->FirstPage, NoPage) << "no pagination";
    EXPECT_EQ(pa->Changed.Start.Par, index);
    EXPECT_EQ(pa->Changed.End.Par, index);
    EXPECT_EQ(pa->Changed.End.Offset, p->Length);
    ASSERT_EQ(LineCount(*p), 1);
    TLine* now = p->Lines->Obj<TLine>(0);
    // Three letters and the paragraph mark.
    EXPECT_EQ(now->Count, 4);
    EXPECT_EQ(now->Box, box);
    EXPECT_EQ(now->Top, top);
    EXPECT_EQ(box->LineAt(slot), now);
    EXPECT_EQ(PageOf(p), 1);
    EXPECT_FALSE(box->Page->Flags & bfLinesDropped);
}

TEST_F(RelayoutParagraphTest, ChangedLineCountDropsTheLinesAndPaginatesFromThePage)
{
    Pars(3 * LinesPerPage);
    Run();
    const int32_t index = 2 * LinesPerPage + 1;
    TPar* p = doc->Par(index);
    TPostActions* pa = GetPostActions(doc);
    pa->Reset();
    SetLines(p, {u"x", u"y"});
    RelayoutParagraph(*doc, index);
    // The paragraph stands on page 2, counted from 0, yet pagination starts one page earlier.
    EXPECT_EQ(pa->FirstPage, 1);
    EXPECT_FALSE(p->Flags & pfLaidOut);
    // The pass lays the two lines out again.
    ApplyPostActions(doc);
    ASSERT_EQ(LineCount(*p), 2);
    EXPECT_EQ(PageOf(p, 1), 2);
    // Three full pages and one extra line spill onto a fourth.
    EXPECT_EQ(Pages(), 4);
}

TEST_F(RelayoutParagraphTest, PendingPaginationOrAPendingRepaintTakesTheFullPath)
{
    Pars(3 * LinesPerPage);
    Run();
    TPostActions* pa = GetPostActions(doc);
    // Pagination already asked for: the paragraph is only marked, its old lines go.
    pa->Reset();
    pa->FirstPage = 0;
    TPar* a = doc->Par(LinesPerPage + 2);
    SetLines(a, {u"xy"});
    RelayoutParagraph(*doc, LinesPerPage + 2);
    EXPECT_EQ(pa->FirstPage, 0);
    EXPECT_FALSE(a->Flags & pfLaidOut);
    // A second paragraph in one step: the first one's repaint range was set.
    pa->Reset();
    Run();
    TPar* b = doc->Par(5);
    TPar* c = doc->Par(6);
    SetLines(b, {u"xy"});
    RelayoutParagraph(*doc, 5);
    // Shows that the first edit stayed in place, so the second one's full path comes from the
    // repaint range still pending.
    ASSERT_EQ(pa->FirstPage, NoPage);
    SetLines(c, {u"xy"});
    RelayoutParagraph(*doc, 6);
    EXPECT_EQ(pa->FirstPage, 0);
    EXPECT_FALSE(c->Flags & pfLaidOut);
    // A page break inside never stays in place.
    pa->Reset();
    Run();
    TPar* d = doc->Par(9);
    // Built by hand because SetLines can only put line breaks between its lines.
    d->Content.Clear();
    d->Length = 0;
    d->AppendText(u"x");
    d->AppendCode(icSpecial, scPageBreak);
    d->AppendCode(icSpecial, scParMark);
    RelayoutParagraph(*doc, 9);
    EXPECT_FALSE(d->Flags & pfLaidOut);
}

TEST_F(RelayoutParagraphTest, DroppingAllLayoutsAndRenumbering)
{
    Pars(2 * LinesPerPage);
    Run();
    ASSERT_EQ(Pages(), 2);
    // Two footnote paragraphs: renumbering starts at the notes at the earliest.
    for (int k = 0; k < 2; ++k) {
        TPar* n = NewParagraph(doc);
        n->AppendCode(icSpecial, scParMark);
        doc->Paragraphs->Add(n);
    }
    doc->StorySize[stFootnotes] = 2;
    // Zeroed hints reveal which paragraphs the renumbering writes to.
    for (int i = 0; i < doc->ParCount(); ++i)
        doc->Par(i)->IndexHint = 0;
    RenumberParagraphs(*doc, 5);
    const int32_t last = doc->ParCount() - 1;
    EXPECT_EQ(doc->Par(last - 1)->IndexHint, last - 1);
    EXPECT_EQ(doc->Par(last)->IndexHint, last);
    EXPECT_EQ(doc->Par(5)->IndexHint, 0) << "the main story keeps its numbers";
    doc->StorySize[stFootnotes] = 0;
    delete doc->Par(last);
    delete doc->Par(last - 1);
    // With both notes deleted, indexes 0 to last - 2 remain, which is last - 1 entries.
    doc->Paragraphs->SetCount(last - 1);
    DropLineLayouts(*doc);
    EXPECT_FALSE(doc->Par(3)->Flags & pfLaidOut);
    // Paginated again so that DropAllLayouts has pages to remove.
    Run();
    DropAllLayouts(*doc);
    EXPECT_EQ(Pages(), 0);
    EXPECT_FALSE(doc->Par(0)->Flags & pfLaidOut);
}

}
