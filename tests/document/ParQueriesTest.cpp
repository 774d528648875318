/*
 * Checks the text of list numbers, the marks of note references and note bodies, and the sort
 * order of index entries. The list and note tests put paragraphs and marker fields into a small
 * document, flag the derived data as stale, then call the function under test and read the results
 * back. NoteNumberingTest builds its text in steps: calls to Note, each adding a reference to the
 * main paragraph and a body in another story, then Ready once, and only then the numbering.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocBuilder.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/ParQueries.h"
#include "document/Sections.h"
#include "document/SortOrders.h"
#include "tests/support/DocFixture.h"

namespace {

class ParQueriesTest : public ::testing::Test, public TDocBuilder {
protected:
    TPar* Item(TAutoList* list, int level, const char16_t* text)
    {
        const int32_t p = Text(text);
        SetParAttr(doc.Par(p)->Format, ppList, list->Handle);
        SetParAttr(doc.Par(p)->Format, ppListLevel, level);
        return doc.Par(p);
    }
};

TEST_F(ParQueriesTest, ListNumberText)
{
    TAutoList* list = NewAutoList();
    doc.Lists->Add(list);
    for (int i = 0; i < ListLevelCount; ++i)
        list->Levels[i].LevelText = std::u16string(1, char16_t(i)) + u".";
    list->Levels[1].NumberStyle = nsBullet;
    list->Levels[2].Follow = lfNothing;
    TPar* a = Item(list, 0, u"first");
    TPar* b = Item(list, 0, u"second");
    TPar* bullet = Item(list, 1, u"dot");
    TPar* bare = Item(list, 2, u"x");
    const int32_t plain = Text(u"plain");
    // The labels have not been built yet; the flag makes the first request for a number text
    // renumber the lists. That is why b can be asked before a and still gets 2.
    doc.SetFlag(dfRenumberLists, true);
    EXPECT_TRUE(IsNumberedListPar(doc, *a));
    EXPECT_EQ(GetListNumberText(doc, *b), u"2. "); // renumbers first
    EXPECT_EQ(GetListNumberText(doc, *a), u"1. ");
    EXPECT_FALSE(IsNumberedListPar(doc, *bullet));
    // A bullet is a list label but not a number, so its text is empty.
    EXPECT_EQ(GetListNumberText(doc, *bullet), u"");
    EXPECT_EQ(GetListNumberText(doc, *bare), u"1."); // nothing follows: no space
    EXPECT_FALSE(IsNumberedListPar(doc, *doc.Par(plain)));
}

TEST_F(ParQueriesTest, NoteMarksFollowTheirReference)
{
    TField* body = NewFieldOfKind(mkNoteBody);
    TField* ref = NewFieldOfKind(mkNoteRef);
    TField* mark = NewFieldOfKind(mkNoteMark);
    for (TField* f : {body, ref, mark})
        doc.Markers->Add(f);
    // Reference and body point at each other. The mark inside the note has no partner of its own,
    // so it has to reach the reference through the body that encloses it.
    body->Partner = ref;
    ref->Partner = body;
    ref->MarkText = u"7";
    mark->MarkText = u"1";
    TPar* main = NewParagraph(&doc);
    main->AppendText(u"see");
    main->AppendCode(icMarkStart, ref->Handle);
    main->AppendCode(icSpecial, scNoteRef);
    main->AppendCode(icMarkEnd, ref->Handle);
    main->AppendCode(icSpecial, scParMark);
    doc.Paragraphs->Add(main);
    ++doc.StorySize[stMain];
    TPar* note = NewParagraph(&doc);
    note->AppendCode(icMarkStart, body->Handle);
    note->AppendCode(icMarkStart, mark->Handle);
    note->AppendCode(icSpecial, scNoteRef);
    note->AppendCode(icMarkEnd, mark->Handle);
    note->AppendText(u" text");
    note->AppendCode(icMarkEnd, body->Handle);
    note->AppendCode(icSpecial, scParMark);
    doc.Paragraphs->Add(note);
    ++doc.StorySize[stFootnotes];
    doc.SetFlag(dfFieldIndexStale, true);
    RebuildFieldIndex(doc);
    // The mark inside the note takes over 7 from the reference. The result tells whether something
    // changed, so the second call, finding both equal, gives false.
    EXPECT_TRUE(SyncNoteMarks(doc, *note));
    EXPECT_EQ(mark->MarkText, u"7");
    EXPECT_FALSE(SyncNoteMarks(doc, *note));
}

// Note references numbered from a line on, by the numbering styles of the section.
class NoteNumberingTest : public zrv::test::SectionDocFixture {
protected:
    void SetUp() override
    {
        SectionDocFixture::SetUp();
        main = doc->Par(0);
        // The paragraph from the base fixture is emptied so that the tests decide the whole
        // stream; Ready later gives it its paragraph mark.
        main->Content.Clear();
        main->ContentChanged();
        TSection* s = doc->Sections.At(0);
        s->Footnotes.NumberFormat = 0; // arabic
        s->Endnotes.NumberFormat = 2;  // lower roman
    }
    // A reference in the main paragraph and its one-paragraph body.
    TField* Note(uint8_t kind, bool automatic, std::u16string_view ownMark = {})
    {
        TField* body = NewFieldOfKind(mkNoteBody);
        TField* ref = NewFieldOfKind(mkNoteRef);
        doc->Markers->Add(body);
        doc->Markers->Add(ref);
        body->NoteKind = kind;
        body->Partner = ref;
        ref->Partner = body;
        ref->Flags = automatic ? mfAutoNumber : 0;
        ref->MarkText = ownMark;
        main->AppendCode(icMarkStart, ref->Handle);
        main->AppendCode(icSpecial, scNoteRef);
        main->AppendCode(icMarkEnd, ref->Handle);
        TPar* note = NewParagraph(doc);
        note->AppendCode(icMarkStart, body->Handle);
        note->AppendText(u"body");
        note->AppendCode(icMarkEnd, body->Handle);
        note->AppendCode(icSpecial, scParMark);
        zrv::test::InsertInStory(*doc, note, kind == ntEndnote ? stEndnotes : stFootnotes);
        bodies.push_back(note);
        return ref;
    }
    // Closes the main paragraph and rebuilds the field index. A reference added later would stand
    // behind the paragraph mark and be unknown to the index, so call this after the last Note.
    void Ready()
    {
        main->AppendCode(icSpecial, scParMark);
        main->Normalize();
        doc->SetFlag(dfFieldIndexStale, true);
        doc->SetFlag(dfSectionRangesStale, true);
        RebuildFieldIndex(*doc);
    }
    void LayOutBodies()
    {
        for (TPar* b : bodies)
            b->Flags |= pfLaidOut;
    }

    TPar* main = nullptr;
    std::vector<TPar*> bodies;
};

TEST_F(NoteNumberingTest, CountersByKindOwnMarksAndStyles)
{
    main->AppendText(u"a");
    TField* first = Note(ntFootnote, true);
    main->AppendText(u"b");
    TField* own = Note(ntFootnote, false, u"*");
    TField* end = Note(ntEndnote, true);
    TField* second = Note(ntFootnote, true);
    Ready();
    LayOutBodies();
    // The counters are passed in and out, each holding the next number of its kind. Two automatic
    // footnotes take theirs from 1 to 3, and one endnote takes the other from 1 to 2.
    int32_t footnotes = 1, endnotes = 1;
    EXPECT_TRUE(NumberNoteReferences(*doc, *main, 0, footnotes, endnotes));
    EXPECT_EQ(first->MarkText, u"1");
    EXPECT_EQ(first->Number, 1);
    // A reference with its own mark keeps it and does not count.
    EXPECT_EQ(own->MarkText, u"*");
    EXPECT_EQ(own->Number, 1);
    EXPECT_EQ(second->MarkText, u"2");
    EXPECT_EQ(end->MarkText, u"i");
    EXPECT_EQ(footnotes, 3);
    EXPECT_EQ(endnotes, 2);
    // Bodies whose mark changed are laid out again; the others keep their lines.
    EXPECT_FALSE(bodies[0]->Flags & pfLaidOut);
    EXPECT_TRUE(bodies[1]->Flags & pfLaidOut);
    EXPECT_FALSE(bodies[2]->Flags & pfLaidOut);

    // The same numbers again change nothing.
    LayOutBodies();
    // Set back to 1, as going on from 3 and 2 would give the automatic references new marks.
    footnotes = endnotes = 1;
    EXPECT_FALSE(NumberNoteReferences(*doc, *main, 0, footnotes, endnotes));
    for (TPar* b : bodies)
        EXPECT_TRUE(b->Flags & pfLaidOut);
}

TEST_F(NoteNumberingTest, ALineStartingAtAReferenceTakesItsMarkerStart)
{
    main->AppendText(u"a");
    TField* before = Note(ntFootnote, true);
    main->AppendText(u"b");
    main->AppendCode(cpBold, 1);
    TField* atLine = Note(ntFootnote, true);
    Ready();
    // The line begins at the reference character; its marker start and the
    // bold code before it belong to the line.
    int32_t refChar = -1;
    // The loop does not stop at the first hit, so it finds the last of the two reference
    // characters: with a, reference, b, reference that is character 3.
    for (int32_t i = 0; i < main->Length; ++i)
        if (main->CharAt(i) == scNoteRef)
            refChar = i;
    ASSERT_GT(refChar, 0);
    int32_t footnotes = 5, endnotes = 1;
    EXPECT_TRUE(NumberNoteReferences(*doc, *main, main->ByteOffsetOfChar(refChar), footnotes, endnotes));
    EXPECT_EQ(atLine->MarkText, u"5");
    // This reference lies before the line's offset, so it is left without a mark and takes nothing
    // from the counter, which goes from 5 to 6.
    EXPECT_EQ(before->MarkText, u"");
    EXPECT_EQ(footnotes, 6);
}

TEST(SortOrders, IndexEntriesLevelByLevel)
{
    TList list;
    std::vector<std::unique_ptr<TField>> fields;
    for (const char16_t* t : {u"XE \"b:a\"", u"XE \"a:z\"", u"XE \"a\"", u"XE \"a:b\""}) {
        fields.push_back(std::unique_ptr<TField>(NewFieldOfType(ftXE)));
        fields.back()->Text = t;
        list.Add(fields.back().get());
    }
    // Entries are compared by their parts between colons, the main one first. An entry without a
    // subentry comes before those that have one, which gives a, a:b, a:z, b:a.
    list.Sort(CompareIndexEntries, nullptr);
    std::vector<std::u16string> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(list.Obj<TField>(i)->Text);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"XE \"a\"", u"XE \"a:b\"", u"XE \"a:z\"", u"XE \"b:a\""}));
}

} // namespace

