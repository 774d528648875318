#include "document/Fields.h"
#include "document/Fragment.h"
#include "layout/Box.h"
#include "tests/layout/LayoutTestSupport.h"

using namespace layouttest;

namespace {

class LineNotesTest : public LayoutFixture {
protected:
    void TearDown() override
    {
        for (TField* f : fields)
            delete f;
        LayoutFixture::TearDown();
    }
    // A note: its reference (numbered) and its body over one new paragraph
    // of the note story.
    TField* Note(uint8_t kind, int32_t number)
    {
        TField* ref = NewFieldOfKind(mkNoteRef);
        TField* body = NewFieldOfKind(mkNoteBody);
        body->NoteKind = kind;
        ref->Partner = body;
        body->Partner = ref;
        ref->Number = number;
        fields.push_back(ref);
        fields.push_back(body);
        TPar* n = AddPar({u"note", Mark});
        SetDocRange(n->GetIndex(), 0, n->GetIndex(), n->Length, body->Range);
        return ref;
    }
    TPar* Referencing(std::initializer_list<TField*> refs, bool dropCap = false)
    {
        TPar* p = NewParagraph(doc);
        p->AppendText(u"a");
        for (TField* r : refs) {
            p->AppendCode(icMarkStart, r->Handle);
            p->AppendText(u"1");
            p->AppendCode(icMarkEnd, r->Handle);
            p->AppendText(u" word word");
        }
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        p->Format = DefaultParFormat;
        doc->Paragraphs->Add(p);
        ResetLines(*p, true, dropCap ? 3 * CharTwips : 8640);
        if (dropCap)
            p->Flags |= pfDropCap;
        return p;
    }
    std::vector<TField*> fields;
};

TEST_F(LineNotesTest, NoteTextsOfALineJoinTheFragmentByKind)
{
    TField* f1 = Note(ntFootnote, 1);
    TField* f2 = Note(ntFootnote, 2); // its body follows f1's
    TField* e1 = Note(ntEndnote, 1);
    TField* f3 = Note(ntFootnote, 3); // after the endnote's body: not adjacent
    TPar* p = Referencing({f1, e1, f2, f3});
    ASSERT_EQ(LineCount(*p), 1);
    TCompoundFragment* notes = nullptr;
    EXPECT_EQ(CollectNoteRanges(L(p, 0), false, notes), 3);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->Count(), 2);
    EXPECT_EQ(notes->GetRange(0).Start.Par, f1->Partner->Range.Start.Par);
    EXPECT_EQ(notes->GetRange(0).End.Par, f2->Partner->Range.End.Par) << "the next paragraph's note extends it";
    EXPECT_TRUE(SameDocRange(notes->GetRange(1), f3->Partner->Range));
    // Met again, the line adds nothing twice.
    EXPECT_EQ(CollectNoteRanges(L(p, 0), false, notes), 3);
    EXPECT_EQ(notes->Count(), 2);
    TCompoundFragment* endnotes = nullptr;
    EXPECT_EQ(CollectNoteRanges(L(p, 0), true, endnotes), 1);
    ASSERT_NE(endnotes, nullptr);
    ASSERT_EQ(endnotes->Count(), 1);
    EXPECT_TRUE(SameDocRange(endnotes->GetRange(0), e1->Partner->Range));
    EXPECT_TRUE(LineHasNote(L(p, 0), true));
    // A fragment whose ranges were all placed starts again from the note.
    notes->SetSingleRange(0, 0, 0, 0);
    TPar* q = Referencing({f3});
    CollectNoteRanges(L(q, 0), false, notes);
    ASSERT_EQ(notes->Count(), 1);
    EXPECT_TRUE(SameDocRange(notes->GetRange(0), f3->Partner->Range));
    ReleaseCompoundFragment(notes);
    ReleaseCompoundFragment(endnotes);
}

// The second line of a drop-cap paragraph answers for the footnotes of the
// letter's line; endnotes stay with their own line.
TEST_F(LineNotesTest, TheLineAfterADropCapTakesTheLettersFootnotes)
{
    TField* f = Note(ntFootnote, 1);
    TField* e = Note(ntEndnote, 1);
    TPar* p = Referencing({f, e}, true);
    ASSERT_GE(LineCount(*p), 3);
    // Line 0 holds both references ("a1 " and the next word after it).
    ASSERT_TRUE(LineHasNote(L(p, 0), false));
    ASSERT_FALSE(LineHasNote(L(p, 1), true));
    EXPECT_TRUE(LineHasNote(L(p, 1), false));
    EXPECT_FALSE(LineHasNote(L(p, 2), false));
    p->Flags &= ~pfDropCap;
    EXPECT_FALSE(LineHasNote(L(p, 1), false));
}

TEST_F(LineNotesTest, AFittedObjectCountsInTheMainTextOfASingleColumn)
{
    TPar* p = AddPar({u"x", Mark});
    p->Format = DefaultParFormat;
    ResetLines(*p, true, 8640);
    TLine& l = L(p, 0);
    TPage* page = AcquirePage(doc);
    TBox* column = AddChildBox(page, bfColumn, arBody);
    TBox* box = AddChildBox(column, bfLineBox, arBody);
    EXPECT_FALSE(HasFittedMainTextObject(l, box)) << "nothing scaled to fit";
    l.Flags |= lfObjectScaled;
    EXPECT_TRUE(HasFittedMainTextObject(l, box));
    column->ColumnIndex = 0;
    EXPECT_FALSE(HasFittedMainTextObject(l, box)) << "one of several columns";
    column->ColumnIndex = 255;
    EXPECT_FALSE(HasFittedMainTextObject(l, nullptr));
    doc->StorySize[stMain] = 0;
    doc->StorySize[stHeaders] = 1;
    EXPECT_FALSE(HasFittedMainTextObject(l, box)) << "a header's object";
    doc->StorySize[stMain] = 1;
    doc->StorySize[stHeaders] = 0;
    SetParAttr(p->Format, ppInTable, 1);
    EXPECT_FALSE(HasFittedMainTextObject(l, box)) << "in a table";
    ReleaseBox(page);
}

}
