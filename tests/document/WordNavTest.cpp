#include <gtest/gtest.h>

#include <string>

#include "DocBuilder.h"
#include "document/FieldIndex.h"
#include "document/Navigation.h"
#include "document/WordList.h"
#include "document/Selection.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;

namespace {

class WordNavTest : public ::testing::Test, public TDocBuilder {
protected:
    void SetUp() override
    {
        saved = WordListServices;
        savedSelection = SelectionServices;
    }
    void TearDown() override
    {
        WordListServices = saved;
        SelectionServices = savedSelection;
    }
    TWordListServices saved;
    TSelectionServices savedSelection;

    TDocPos At(int32_t par, int32_t offset) { return TDocPos{par, offset, 0, 0}; }
};

TEST_F(WordNavTest, WordRightAndLeftWithinAParagraph)
{
    Text(u"word, next one");
    Text(u"a\tb (c) x.y");
    struct Case {
        int32_t Par, From, Right, Left;
    };
    // "word, next one": words at 0, 6, 11; the comma is at 4.
    const Case cases[] = {
        {0, 0, 6, 0},    // word right skips ", " after a word
        {0, 2, 6, 0},    // from the middle of "word," to the next word, not the comma
        {0, 4, 6, 0},    // from the comma
        {0, 6, 11, 4},   // word left from "next" stops at the comma
        {0, 8, 11, 6},
        {0, 11, 14, 6},  // the last word runs to the mark
        {1, 0, 1, 0},    // "a" stops at the tab
        {1, 1, 2, 0},    // "a\tb": the tab is a stop of its own
        {1, 4, 5, 2},    // "(" from the space before it
        {1, 5, 8, 4},    // "(c)": the ")" closing a word goes with it before white space
        {1, 8, 9, 6},    // "x.y": the full stop separates; word left stops at ")"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Par) + ":" + std::to_string(c.From));
        EXPECT_EQ(NextWordStart(doc, At(c.Par, c.From)).Offset, c.Right);
        if (c.From > 0) {
            EXPECT_EQ(PrevWordStart(doc, At(c.Par, c.From)).Offset, c.Left);
        }
    }
}

TEST_F(WordNavTest, ParagraphEdgesAndHiddenParagraphs)
{
    Text(u"one");
    Text(u"two");
    Text(u"three");
    Text(u"four");
    // At the story start word left stays; before a mark word right goes to the next paragraph.
    TDocPos p = PrevWordStart(doc, At(0, 0));
    EXPECT_EQ(p.Par, 0);
    EXPECT_EQ(p.Offset, 0);
    p = NextWordStart(doc, At(0, 3));
    EXPECT_EQ(p.Par, 1);
    EXPECT_EQ(p.Offset, 0);
    p = PrevWordStart(doc, At(1, 0));
    EXPECT_EQ(p.Par, 0);
    EXPECT_EQ(p.Offset, 3);
    // In the last paragraph word right from before the mark goes after it, then stays.
    p = NextWordStart(doc, At(3, 4));
    EXPECT_EQ(p.Par, 3);
    EXPECT_EQ(p.Offset, 5);
    p = NextWordStart(doc, p);
    EXPECT_EQ(p.Offset, 5);
    // Paragraphs 1 and 2 hidden under the collapsed heading 0 of a shown document are skipped.
    for (int32_t heading : {0, 3})
        SetParAttr(doc.Par(heading)->Format, ppOutlineLevel, 0);
    SetParAttr(doc.Par(0)->Format, ppCollapsed, 1);
    doc.SetFlag(dfOutlineChanged, true);
    TObject window;
    doc.Form = &window;
    p = NextWordStart(doc, At(0, 3));
    EXPECT_EQ(p.Par, 3);
    p = PrevWordStart(doc, At(3, 0));
    EXPECT_EQ(p.Par, 0);
    EXPECT_EQ(p.Offset, 3);
    // A document without a window hides nothing.
    doc.Form = nullptr;
    EXPECT_EQ(NextWordStart(doc, At(0, 3)).Par, 1);
}

TEST_F(WordNavTest, WebAddressesAsWords)
{
    Text(u"see www.example.com/a/b.html now");
    EXPECT_EQ(NextWordStart(doc, At(0, 4), true).Offset, 29);
    EXPECT_EQ(PrevWordStart(doc, At(0, 20), true).Offset, 4);
    TDocPiece a = GetWebAddressAt(doc, At(0, 10));
    EXPECT_EQ(a.Offset, 4);
    EXPECT_EQ(a.Length, 24);
    EXPECT_EQ(GetWordAt(doc, At(0, 10), true).Length, 24);
    EXPECT_EQ(NextWordStart(doc, At(0, 4), false).Offset, 7);
    EXPECT_EQ(GetWordAt(doc, At(0, 5), false).Length, 3);
    EXPECT_EQ(GetWebAddressAt(doc, At(0, 1)).Length, 0); // "see" is no address
}

TEST_F(WordNavTest, FileNamesAndLinks)
{
    Text(u"open notes.txt, notes.xyz or \"c:\\dir\\a.b\".");
    TDocPiece f = GetFileNameAt(doc, At(0, 7));
    EXPECT_EQ(f.Offset, 5);
    EXPECT_EQ(f.Length, 9);
    EXPECT_EQ(GetFileNameAt(doc, At(0, 18)).Length, 0);
    // Path separators separate words in the explicit mode: "dir" is no file name.
    EXPECT_EQ(GetFileNameAt(doc, At(0, 33)).Length, 0);
    f = GetLinkAt(doc, At(0, 7));
    EXPECT_EQ(GetPieceText(&doc, f, 0), u"notes.txt");
    EXPECT_EQ(GetLinkOrWordAt(doc, At(0, 1)).Length, 4); // "open"
    // The options' "Supported File Extensions" list decides, whatever the
    // case of the extension.
    Text(u"see Notes.TXT and notes.xyz");
    EXPECT_EQ(GetFileNameAt(doc, At(1, 6)).Length, 9);
    EXPECT_EQ(GetFileNameAt(doc, At(1, 20)).Length, 0);
}

TEST_F(WordNavTest, SentenceStarts)
{
    Text(u"He said no. The end");
    Text(u"Mr. Smith came");
    Text(u"Use e.g. this one");
    Text(u"1. First item");
    Text(u"Wait... more \"Yes.\" Then");
    WordListServices.IsAbbreviation = [](int32_t language, std::u16string_view w) {
        return (language & 0x3FF) == 9 && w == u"Mr.";
    };
    struct Case {
        int32_t Par, Offset;
        bool Start;
    };
    const Case cases[] = {
        {0, 0, true},  {0, 3, false}, {0, 12, true},  // "The"
        {1, 4, false},                                 // "Smith" after an abbreviation
        {2, 9, false},                                 // "this" after "e.g."
        {3, 3, true},                                  // after a list number
        {4, 8, false},                                 // after "..."
        {4, 20, true},                                 // after a quoted sentence ending in "."
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Par) + ":" + std::to_string(c.Offset));
        EXPECT_EQ(IsSentenceStart(doc, At(c.Par, c.Offset)), c.Start);
    }
}

TEST_F(WordNavTest, SentenceRanges)
{
    Text(u"He said no. The end");
    Text(u"1. First item. Second");
    struct Case {
        int32_t Par, Offset, Start, End;
    };
    const Case cases[] = {
        {0, 4, 0, 11},   // "He said no."
        {0, 16, 12, 19}, // "The end"
        {1, 0, 0, 14},   // a list number is taken into its sentence
        {1, 5, 0, 14},
        {1, 17, 15, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Par) + ":" + std::to_string(c.Offset));
        TDocRange r;
        GetSentenceRange(doc, At(c.Par, c.Offset), r);
        EXPECT_EQ(r.Start.Offset, c.Start);
        EXPECT_EQ(r.End.Offset, c.End);
    }
}

TEST_F(WordNavTest, TextOfRangesOverSeveralParagraphs)
{
    Text(u"ab");
    Text(u"cd");
    Text(u"ef");
    TDocRange r;
    SetDocRange(0, 1, 2, 1, r);
    EXPECT_EQ(GetMultiParText(&doc, r, 0), u"b\r\ncd\r\ne");
    EXPECT_EQ(GetMultiParText(&doc, r, ptControlsAsSpaces), u"b cd e");
    // Only the first paragraph's part, without its mark.
    EXPECT_EQ(GetRangeText(&doc, r, 0), u"b");
    EXPECT_EQ(GetRangeAnsiText(doc, r), "b");
    SetDocRange(1, 0, 1, 1, r);
    EXPECT_EQ(GetMultiParText(&doc, r, 0), u"c");
}

TEST_F(WordNavTest, ListNumberWordsAndAnsiText)
{
    Text(u"iv) Roman and 12. number");
    EXPECT_TRUE(IsListNumberWord(doc, {0, 0, 2}));
    EXPECT_FALSE(IsListNumberWord(doc, {0, 14, 2})); // not at the paragraph start
    Text(u"a\u2013b\u00A0c\td\x0F" u"e \u4E2D");
    EXPECT_EQ(GetPieceAnsiText(doc, {1, 0, 11}), "a-b c de  ");
    EXPECT_EQ(GetParTextWithLabel(doc, 0), u"iv) Roman and 12. number");
}

} // namespace
