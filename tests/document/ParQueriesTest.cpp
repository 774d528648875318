#include <gtest/gtest.h>

#include <string>

#include "DocBuilder.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/ParQueries.h"
#include "document/SortOrders.h"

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
    doc.SetFlag(dfRenumberLists, true);
    EXPECT_TRUE(IsNumberedListPar(doc, *a));
    EXPECT_EQ(GetListNumberText(doc, *b), u"2. "); // renumbers first
    EXPECT_EQ(GetListNumberText(doc, *a), u"1. ");
    EXPECT_FALSE(IsNumberedListPar(doc, *bullet));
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
    EXPECT_TRUE(SyncNoteMarks(doc, *note));
    EXPECT_EQ(mark->MarkText, u"7");
    EXPECT_FALSE(SyncNoteMarks(doc, *note));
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
    list.Sort(CompareIndexEntries, nullptr);
    std::vector<std::u16string> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(list.Obj<TField>(i)->Text);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"XE \"a\"", u"XE \"a:b\"", u"XE \"a:z\"", u"XE \"b:a\""}));
}

} // namespace

