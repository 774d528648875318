/*
 * Edits a laid-out automatic list and checks that the numbers shown follow at once, also after
 * undo and redo. Items builds, numbers and lays out the paragraphs, the editing helpers then
 * change them, and Shown reads the numbers back from the label paragraphs and not from the list
 * data. The numbering hooks are global, so the fixture saves them and puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Lists.h"
#include "document/Fragment.h"
#include "document/Numbering.h"
#include "document/OperationArgs.h"
#include "document/Undo.h"
#include "layout/Line.h"
#include "layout/ListLabels.h"
#include "layout/PaintFont.h"
#include "tests/editing/OpsFixture.h"
#include "tests/editing/PagedDocFixture.h"

namespace {

using Texts = std::vector<std::u16string>;

// A laid-out numbered list (left indent 720, hanging 360, "1." and a tab)
// edited through the typing and deleting steps as the document window runs them.
class TypingListsTest : public FieldDocFixture {
protected:
    void SetUp() override
    {
        FieldDocFixture::SetUp();
        // Copied before the install below replaces the hooks, or TearDown would leave the
        // list-label ones in place for later tests.
        savedNumbering = NumberingServices;
        InstallListLabelServices();
        list = NewAutoList();
        doc->Lists->Add(list);
        // Character 0 holds the place of the level's number, giving "1." for the first item. It is
        // built by count because a plain literal would end at the zero.
        list->Levels[0].LevelText = std::u16string(1, char16_t(0)) + u".";
    }
    void TearDown() override
    {
        FreePaintFontManager(); // the caret's shape after a step selects its font
        NumberingServices = savedNumbering;
        FieldDocFixture::TearDown();
    }
    // Paragraphs in the list, but for those whose indexes are given as plain.
    void Items(std::initializer_list<std::u16string_view> texts, std::vector<int> plain = {})
    {
        int i = 0;
        for (auto t : texts) {
            TPar* p = TextPar(t);
            // The index goes up inside the condition, so plain paragraphs count too: {0, 3} leaves
            // the first and fourth out of the list.
            if (std::find(plain.begin(), plain.end(), i++) != plain.end())
                continue;
            SetParAttr(p->Format, ppList, list->Handle);
            SetParAttr(p->Format, ppListLevel, 0);
            SetParAttr(p->Format, ppLeftIndent, 720);
            // The first line starts at 720 - 360 = 360 twips, and the text after the number at
            // 720, which Shown checks.
            SetParAttr(p->Format, ppFirstIndent, -360);
        }
        RenumberLists(*doc, true);
        Run();
    }
    void SetCaret(int32_t par, int32_t offset) { PlaceCaret(*doc, par, offset); }
    void Type(std::u16string_view s) { TypeKeys(*doc, s); }
    // Backspace at the start of a paragraph that has no number: it joins the one before.
    void JoinWithPrevious(int32_t par) { Delete(par - 1, doc->GetParLength(par - 1) - 1, par, 0); }
    // Removes from offset s of paragraph p up to offset e of paragraph q. Joining an item to
    // "First item" runs from (0, 10) to (1, 0), which is just the paragraph mark between them.
    void Delete(int32_t p, int32_t s, int32_t q, int32_t e)
    {
        TDocPos a{}, b{};
        SetDocPos(p, s, a);
        SetDocPos(q, e, b);
        PerformOperation(doc, TOpDeleteFragments{.Start = a, .End = b, .Flags = dlDeleteCommand});
    }
    // The number each paragraph shows ("" for none), as the painter finds it:
    // a laid-out label on the paragraph's first line, the text after its room.
    Texts Shown()
    {
        Texts v;
        for (int32_t i = 0; i < doc->ParCount(); ++i) {
            SCOPED_TRACE(i);
            TPar* p = doc->Par(i);
            std::u16string number;
            // The line count is tested before L(p, 0) is read, since a paragraph may have no
            // lines.
            if ((p->Flags & pfLaidOut) && p->Lines && p->Lines->Count() > 0 && HasListLabel(L(p, 0)) &&
                LineShowsListLabel(L(p, 0))) {
                TPar* label = p->LabelPar;
                const char16_t* t = label->GetText();
                // Stops at the first character below a space, so a label of "1." and a tab gives
                // "1.".
                for (int32_t k = 0; k < label->Length && t[k] >= u' '; ++k)
                    number += t[k];
                label->ReleaseText();
                EXPECT_EQ(L(p, 0).Pos(0), Lp(720)) << "the text stands after the number's room";
            } else if (p->Lines && p->Lines->Count() > 0 && GetParAttr(p->Format, ppList) != 0) {
                // Without this a lost label would give "", just like a plain paragraph.
                ADD_FAILURE() << "a list paragraph shows no number";
            }
            v.push_back(number);
        }
        return v;
    }
    Texts ParTexts()
    {
        Texts v;
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            v.push_back(TextOf(i));
        return v;
    }

    TAutoList* list = nullptr;
    TNumberingServices savedNumbering;
};

TEST_F(TypingListsTest, EnterAtTheEndOfAnItemNumbersTheNewOneAtOnce)
{
    Items({u"First item", u"Second item", u"Third item"});
    ASSERT_EQ(Shown(), (Texts{u"1.", u"2.", u"3."}));
    SetCaret(2, 10);
    Type(u"\r");
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3.", u"4."})) << "an empty item shows its number too";
    Type(u"Fourth");
    EXPECT_EQ(ParTexts(), (Texts{u"First item", u"Second item", u"Third item", u"Fourth"}));
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3.", u"4."}));
    // The break and the word are one typing step.
    UndoStep(doc, true);
    EXPECT_EQ(ParTexts(), (Texts{u"First item", u"Second item", u"Third item"}));
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3."}));
    RedoStep(doc);
    EXPECT_EQ(TextOf(3), u"Fourth");
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3.", u"4."}));
}

TEST_F(TypingListsTest, EnterInsideAnItemRenumbersTheItemsAfterIt)
{
    Items({u"First item", u"Second item with bold", u"Third item"});
    // "Second " is seven characters and stays; the rest becomes item 3 and pushes "Third item" to
    // 4.
    SetCaret(1, 7);
    Type(u"\r");
    EXPECT_EQ(ParTexts(), (Texts{u"First item", u"Second ", u"item with bold", u"Third item"}));
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3.", u"4."}));
    UndoStep(doc, true);
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3."}));
    RedoStep(doc);
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3.", u"4."}));
}

TEST_F(TypingListsTest, JoiningTwoItemsRenumbersAndUndoBringsTheNumberBack)
{
    Items({u"First item", u"Second item", u"Third item"});
    JoinWithPrevious(1);
    EXPECT_EQ(ParTexts(), (Texts{u"First itemSecond item", u"Third item"}));
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2."}));
    UndoStep(doc, true);
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2.", u"3."}));
    RedoStep(doc);
    EXPECT_EQ(Shown(), (Texts{u"1.", u"2."}));
}

TEST_F(TypingListsTest, DeletingAWholeRunOfItemsBetweenPlainParagraphsRenumbersTheRest)
{
    Items({u"plain", u"A", u"B", u"plain two", u"C"}, {0, 3});
    ASSERT_EQ(Shown(), (Texts{u"", u"1.", u"2.", u"", u"3."}));
    // Leaves "pl" of the first paragraph and "ain two" of the fourth, which join as "plain two". A
    // and B go completely, and the joined paragraph stays out of the list, so C drops from 3 to 1.
    Delete(0, 2, 3, 2);
    EXPECT_EQ(ParTexts(), (Texts{u"plain two", u"C"}));
    EXPECT_EQ(Shown(), (Texts{u"", u"1."}));
    UndoStep(doc, true);
    EXPECT_EQ(Shown(), (Texts{u"", u"1.", u"2.", u"", u"3."}));
    RedoStep(doc);
    EXPECT_EQ(Shown(), (Texts{u"", u"1."}));
}

} // namespace
