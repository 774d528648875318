/*
 * Exchanges the records for list levels, whole lists and the style list by hand, on a document
 * with three styles and one list. The first test checks that contents move between document and
 * record while the list objects the document refers to stay the same. The second puts a recorder
 * in place of the ApplyStyle hook and checks which paragraphs are restyled after a style has
 * changed. The hooks in StyleRecordServices are global, so the fixture saves and empties them
 * before a test and puts them back after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "document/UndoStyleRecords.h"
#include "foundation/Lists.h"

namespace {

class UndoStyleRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = StyleRecordServices;
        StyleRecordServices = {};
        if (!doc.StyleList)
            doc.StyleList = new TStyleList(&doc);
        // Starts from an empty list, so that Normal, Heading and Quote are certain to get the
        // indexes 0, 1 and 2 the tests use.
        Styles().FreeStyles();
        for (const char16_t* name : {u"Normal", u"Heading", u"Quote"}) {
            auto* s = new TStyle(&Styles());
            s->Name = name;
            // The count is read before the style is added: the first style gets -1 and has no
            // base, the other two get 0 and build on Normal.
            s->BasedOn = Styles().Count() == 0 ? -1 : 0;
            Styles().AddStyle(s);
        }
        list = NewAutoList();
        list->Levels[0].NumberStyle = nsDecimal;
        list->Levels[0].NumberFormat[cpSize] = 20;
        doc.Lists->Add(list);
    }
    void TearDown() override { StyleRecordServices = saved; }
    TStyleList& Styles() { return *doc.StyleList; }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> v;
        for (int i = 0; i < Styles().Count(); ++i)
            v.push_back(Styles().Style(i)->Name);
        return v;
    }

    TDoc doc{false};
    TAutoList* list = nullptr;
    TStyleRecordServices saved;
};

// Each record performed once holds the old state; every later exchange toggles.
TEST_F(UndoStyleRecordsTest, EachRecordExchangedTwiceRestoresTheState)
{
    // A copy of the level's present format, so that only the size, 20 to 28, is changed by the
    // record.
    TCharFormat bigger = list->Levels[0].NumberFormat;
    bigger[cpSize] = 28;
    TFormatListLevelOperation level(&doc, list, 0, bigger);
    level.Redo();
    EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], 28);
    EXPECT_TRUE(doc.Flag(dfRenumberLists));
    level.Undo();
    EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], 20);
    level.Redo();
    EXPECT_EQ(list->Levels[0].NumberFormat[cpSize], 28);

    TAutoList* other = CloneAutoList(*list);
    other->Simple = 1;
    other->Levels[0].NumberStyle = nsUpperRoman;
    const int32_t handle = list->Handle;
    TFormatAutoListOperation whole(&doc, list, other);
    whole.Redo();
    EXPECT_TRUE(list->IsSimple());
    EXPECT_EQ(list->Levels[0].NumberStyle, nsUpperRoman);
    EXPECT_EQ(list->Handle, handle) << "the paragraphs keep referring to the same list";
    // After Redo the record's own list holds the old contents, which is what Undo gives back.
    EXPECT_EQ(whole.Other->Levels[0].NumberStyle, nsDecimal);
    whole.Undo();
    EXPECT_FALSE(list->IsSimple());
    EXPECT_EQ(list->Levels[0].NumberStyle, nsDecimal);

    auto* info = new TFormatStyleListInfo(&doc);
    // Deletes from the styles held by the info object; the document loses "Heading" only when Redo
    // exchanges the two.
    info->Styles->DeleteStyle(1);
    TStyleList* before = &Styles();
    TFormatStyleListOperation styles(&doc, info);
    styles.Redo();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Normal", u"Quote"}));
    EXPECT_EQ(&Styles(), before) << "the document keeps its list object";
    // The styles have changed places between two lists, so their back pointers have to follow to
    // the list that now holds them.
    EXPECT_EQ(Styles().Style(1)->OwnerList, &Styles());
    styles.Undo();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Normal", u"Heading", u"Quote"}));
    EXPECT_EQ(Styles().Style(2)->OwnerList, &Styles());
    styles.Redo();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Normal", u"Quote"}));
    EXPECT_EQ(styles.Nested, nullptr) << "nothing was marked changed: no restyling step";
}

TEST_F(UndoStyleRecordsTest, RestylingAsksForEachRunOfChangedStyles)
{
    struct TCall {
        int32_t First, Last, Style;
        bool Overrides, WithFormats;
    };
    // Static so that the lambda, which captures nothing, can reach it. It keeps its contents
    // between runs and is therefore cleared first.
    static std::vector<TCall> calls;
    calls.clear();
    StyleRecordServices.ApplyStyle = [](TDoc&, const TDocRange& r, const TParFormat* p, const TCharFormat*, bool with,
                                        int32_t style) {
        calls.push_back({r.Start.Par, r.End.Par, style, p != nullptr, with});
    };
    // Paragraphs: Normal, Heading, Heading, Quote.
    for (int32_t style : {0, 1, 1, 2}) {
        // The document already has paragraph 0, which is reused for Normal; the other three are
        // made, closed with a mark and counted into the story.
        TPar* p = style == 0 ? doc.Par(0) : NewParagraph(&doc);
        p->Format = DefaultParFormat;
        SetParAttr(p->Format, ppStyle, style);
        if (style != 0) {
            p->AppendCode(icSpecial, scParMark);
            doc.Paragraphs->Add(p);
            ++doc.StorySize[stMain];
        }
    }
    auto* info = new TFormatStyleListInfo(&doc);
    info->Styles->Style(1)->CharFormat[cpBold] = 1;
    // This mark is what leads to restyling; the test above deletes a style without it and gets no
    // nested step.
    info->MarkStyleChanged(1);
    // Open only around the first Redo. It never goes into the history, so the test deletes the
    // step and the record itself.
    TOperation* step = BeginOperation(&doc, 7);
    auto* record = new TFormatStyleListOperation(&doc, info);
    record->Redo();
    PopOperation(&doc);
    // Paragraphs 1 and 2 both use the changed style and lie side by side, so they are asked for in
    // one call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].First, 1);
    EXPECT_EQ(calls[0].Last, 2);
    EXPECT_EQ(calls[0].Style, 1);
    EXPECT_TRUE(calls[0].Overrides) << "a changed style applies only what changed";
    EXPECT_TRUE(calls[0].WithFormats);
    ASSERT_NE(record->Nested, nullptr);
    EXPECT_EQ(record->Nested->NameIndex, 8);
    // A later redo replays the nested step instead of asking again.
    record->Undo();
    record->Redo();
    EXPECT_EQ(calls.size(), 1u);
    delete record;
    delete step;
}

} // namespace
