/*
 * Checks index building from XE entry fields: text, grouping, order, page numbers, formats,
 * sections and undo, with a last test on locked ranges. The fixture adds entries as hand-made
 * marker pairs, builds with the caret at a chosen place, then reads back the paragraphs that the
 * index field spans. Marker pairs put in this way leave the field index out of date, so the stale
 * flag is set after them and the index is rebuilt before it is read. Where the caret stands
 * matters: inside an existing index a build replaces it, elsewhere it makes a new one.
 */
#include "editing/Index.h"

#include <string>
#include <vector>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "document/TabStops.h"
#include "foundation/DateTimeFormats.h"
#include "tests/editing/PagedDocFixture.h"

namespace {

class IndexTest : public FieldDocFixture {
protected:
    // An empty XE field at the start of a new paragraph "e", then filler to the next page when asked.
    int32_t Entry(std::u16string_view instruction, int pagesAfter = 0)
    {
        TextPar(u"e");
        // Taken before the filler is added, so the returned number still names the entry's own
        // paragraph.
        const int32_t par = doc->Paragraphs->Count() - 1;
        TField* f = NewFieldOfType(ftXE);
        f->Text = instruction;
        doc->Markers->Add(f);
        InsertMarkerCode(*doc, par, 0, 0, icMarkStart, f->Handle);
        // Both codes go in at offset 0. AfterAllMarkers puts the end mark behind the start mark
        // just inserted, so the pair encloses nothing but stays in order.
        InsertMarkerCode(*doc, par, 0, AfterAllMarkers, icMarkEnd, f->Handle);
        doc->SetFlag(dfFieldIndexStale, true);
        // Each round adds one full page of lines, so the next entry lands one page further on, one
        // line below this one's place.
        for (int i = 0; i < pagesAfter; ++i)
            Lines(layouttest::LinesPerPage);
        return par;
    }
    // The index's paragraphs and their style names.
    std::vector<std::u16string> IndexLines(bool styles = false)
    {
        RebuildFieldIndex(*doc);
        TField* index = nullptr;
        const TList& all = FieldIndexOf(*doc);
        // With several index fields the last one in the list wins.
        for (int i = 0; i < all.Count(); ++i)
            if (all.Obj<TField>(i)->Kind == mkField && all.Obj<TField>(i)->FieldType == ftIndex)
                index = all.Obj<TField>(i);
        std::vector<std::u16string> out;
        // An empty result means that no index field exists, which the tests use to see that an
        // undo took the index away. An index without entries still gives one line, its message.
        if (!index)
            return out;
        auto* list = static_cast<TStyleList*>(doc->StyleList);
        // Both end paragraphs are included with their whole text, so text sharing a paragraph with
        // the index would show up here as well.
        for (int32_t p = index->Range.Start.Par; p <= index->Range.End.Par; ++p) {
            std::u16string line = TextOf(p);
            if (styles)
                line = list->Style(GetParAttr(doc->Par(p)->Format, ppStyle))->Name + u": " + line;
            out.push_back(line);
        }
        return out;
    }
    void BuildAtStart(const std::u16string& instruction)
    {
        // The caret and the selection are separate state, so both are moved to the start of the
        // document.
        CaretOf(*doc) = TDocPos{0, 0, 0, 0};
        SelectionRanges(*doc).SetSingleRange(0, 0, 0, 0);
        BuildIndex(*doc, instruction);
    }
    TCharFormat FormatAt(int32_t par, int32_t offset)
    {
        TCharFormat f;
        const TPar& p = *doc->Par(par);
        // Callers count in characters while the format lookup takes a byte position, hence the
        // conversion.
        FormatAtByte(p, ByteOfChar(p, offset), f);
        return f;
    }
};

using Texts = std::vector<std::u16string>;

TEST_F(IndexTest, SortedGroupedIndentedAndRunIn)
{
    // One empty line and LinesPerPage - 2 more leave exactly one line on page 1, which "Banana"
    // takes. The first two "Apple" entries then open page 2, and the full pages after the second
    // and third put the later ones on pages 3 and 4.
    TextPar(u"");
    Lines(layouttest::LinesPerPage - 2);
    Entry(u"XE \"Banana\""); // the last line of page 1
    Entry(u"XE \"Apple\"");
    Entry(u"XE \"Apple:green\"", 1);
    Entry(u"XE \"Apple\"", 1);
    Entry(u"XE \"Apple\"");
    const int32_t cherry = Entry(u"XE \"Cherry\" \\t \"See Fruit\"");
    // The type "i." still belongs to an index built without \f, unlike the type "x" in the next
    // test.
    Entry(u"XE \"Cherry\" \\i \\f \"i.\"");
    Run();
    const int steps = HistoryCount(doc);
    // The index at the start pushes "Banana" onto page 2, and the index is built again by itself.
    BuildAtStart(u"INDEX \\z 1033");
    // One history step for each of the two rounds: the first found "Banana" on page 1, the second
    // on page 2.
    EXPECT_EQ(HistoryCount(doc), steps + 2);
    EXPECT_EQ(IndexLines(true), (Texts{u"Index 1: Apple, 2, 3, 4", u"Index 2: green, 2", u"Index 1: Banana, 2",
                                       u"Index 1: Cherry, 4. See Fruit"}));
    // "See" in italics, the page of an \i entry too.
    EXPECT_EQ(FormatAt(3, 11)[cpItalic], 1);
    EXPECT_NE(FormatAt(3, 15)[cpItalic], 1);
    // In "Cherry, 4. See Fruit" offset 8 is the page number, 11 the S of "See" and 15 the F of
    // "Fruit".
    EXPECT_EQ(FormatAt(3, 8)[cpItalic], 1);
    (void)cherry;
    // One undo takes every round away.
    UndoStep(doc, true);
    EXPECT_TRUE(IndexLines().empty());

    // With \r the subentry "green" runs on in the line of "Apple" after a semicolon. The "A" given
    // to \h stands for the group's letter, so the headings read A, B and C.
    BuildAtStart(u"INDEX \\r \\h \"A\" \\z 1033");
    EXPECT_EQ(IndexLines(true), (Texts{u"Index Heading: A", u"Index 1: Apple, 2, 3, 4; green, 2", u"Index Heading: B",
                                       u"Index 1: Banana, 2", u"Index Heading: C", u"Index 1: Cherry, 4. See Fruit"}));
}

TEST_F(IndexTest, CaseMakesGroupsAndTypesAndBookmarksSelect)
{
    TextPar(u"");
    Entry(u"XE \"apple\"");
    Entry(u"XE \"Apple\" \\f \"x\"", 1);
    // Three lines and a full page come before it, so "Pear" is on page 2; two more pages of filler
    // put "end" on page 4, which gives the range 2-4.
    const int32_t pear = Entry(u"XE \"Pear\" \\r \"Span\"");
    Entry(u"XE \"Plum\" \\r \"Missing\"");
    Lines(2 * layouttest::LinesPerPage);
    TextPar(u"end");
    TextPar(u"");
    // A bookmark from the "Pear" entry to "end": pages 2 to 4.
    TField* span = NewBookmarkField(u"Span");
    doc->Markers->Add(span);
    // The bookmark starts ahead of the entry's own marks at offset 0, so "Pear" itself lies inside
    // "Span" when \b selects by it.
    InsertMarkerCode(*doc, pear, 0, 0, icMarkStart, span->Handle);
    InsertMarkerCode(*doc, doc->Paragraphs->Count() - 2, 1, AfterAllMarkers, icMarkEnd, span->Handle);
    doc->SetFlag(dfFieldIndexStale, true);
    Run();
    // Built at the end, so that the entries stay on their pages.
    const int32_t last = doc->Paragraphs->Count() - 1;
    // The index starts in this last paragraph, so the same position is right for the first build
    // and lies in the old index for the later ones.
    auto buildAtEnd = [&](const std::u16string& instruction) {
        CaretOf(*doc) = TDocPos{last, 0, 0, 0};
        SelectionRanges(*doc).SetSingleRange(last, 0, last, 0);
        BuildIndex(*doc, instruction);
    };
    buildAtEnd(u"INDEX \\z 1033");
    EXPECT_EQ(IndexLines(), (Texts{u"apple, 1", u"Pear, 2-4", u"Plum, Error: invalid bookmark \"Missing\" in entry on page 2!"}));
    // A rebuild with the caret in the index replaces it.
    buildAtEnd(u"INDEX \\f \"X\" \\z 1033");
    // The type is matched without regard to case: \f "X" finds the entry marked "x", which the
    // index without \f left out.
    EXPECT_EQ(IndexLines(), (Texts{u"Apple, 1"}));
    buildAtEnd(u"INDEX \\b \"Span\" \\z 1033");
    EXPECT_EQ(IndexLines(), (Texts{u"Pear, 2-4", u"Plum, Error: invalid bookmark \"Missing\" in entry on page 2!"}));
    buildAtEnd(u"INDEX \\f \"nothing\"");
    EXPECT_EQ(IndexLines(), (Texts{u"No index entries found."}));
    EXPECT_EQ(FormatAt(last, 2)[cpBold], 1);
}

// Built at the end of a paragraph's text, the index's formats fall on its own
// text, not on the text that stood before it.
TEST_F(IndexTest, BuiltAfterTextFormatsOnlyItsOwnText)
{
    TextPar(u"Lead");
    const int32_t par = doc->Paragraphs->Count() - 1;
    TextPar(u"");
    Run();
    CaretOf(*doc) = TDocPos{par, 4, 0, 0};
    SelectionRanges(*doc).SetSingleRange(par, 4, par, 4);
    BuildIndex(*doc, u"INDEX \\f \"nothing\"");
    // The offsets below rest on this text: "Lead" fills 0 to 3 and the 23 characters of the
    // message fill 4 to 26, so the first and last character of each part are checked.
    ASSERT_EQ(TextOf(par), u"LeadNo index entries found.");
    for (int32_t k : {0, 3})
        EXPECT_NE(FormatAt(par, k)[cpBold], 1) << k;
    for (int32_t k : {4, 26})
        EXPECT_EQ(FormatAt(par, k)[cpBold], 1) << k;
}

TEST_F(IndexTest, TheLanguageDecidesTheOrder)
{
    struct Case {
        int32_t language;
        std::u16string a, b;
        int expected;
    } cases[] = {
        {1031, u"\u00c4pfel", u"Zebra", -1},  // German: Ä with A
        {1053, u"\u00c4pfel", u"Zebra", 1},   // Swedish: Ä after Z
        {1033, u"Apple", u"Apple:green", -1}, // a shorter text first
        {1033, u"Apple:red", u"Apple:green", 1},
        {1033, u"apple", u"Apple", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language);
        // The results are compared with exactly -1 and 1, so a comparison that returned other
        // values of the same sign would fail here.
        EXPECT_EQ(CompareIndexTexts(c.language, c.a, c.b), c.expected);
    }
    TextPar(u"");
    Entry(u"XE \"Zebra\"");
    Entry(u"XE \"\u00c4pfel\"");
    Run();
    BuildAtStart(u"INDEX \\z 1053");
    EXPECT_EQ(IndexLines(), (Texts{u"Zebra, 1", u"\u00c4pfel, 1"}));
    // Voir is italic only in a French index.
    Entry(u"XE \"Zebra\" \\t \"Voir Cheval\"");
    // Offset 1 is inside the first index line, so this build replaces the Swedish index. In French
    // order "Zebra" comes second, in paragraph 1, and offset 11 falls on the o of "Voir".
    CaretOf(*doc) = TDocPos{0, 1, 0, 0};
    BuildIndex(*doc, u"INDEX \\z 1036");
    ASSERT_EQ(IndexLines()[1], u"Zebra, 1. Voir Cheval");
    EXPECT_EQ(FormatAt(1, 11)[cpItalic], 1);
    CaretOf(*doc) = TDocPos{0, 1, 0, 0};
    BuildIndex(*doc, u"INDEX \\z 1033");
    EXPECT_NE(FormatAt(1, 11)[cpItalic], 1);
}

TEST_F(IndexTest, WithoutALanguageTheUsersDefaultSortsAndZeroTakesThePositions)
{
    const int savedLanguage = UserDefaultLanguageOverride;
    UserDefaultLanguageOverride = 1053; // Swedish: \u00c4 after Z
    TPar* p = NewParagraph(doc);
    p->Format = DefaultParFormat;
    p->AppendCode(cpLanguage, 1031); // German: \u00c4 with A
    p->AppendCode(icSpecial, scParMark);
    AddToMainStory(p);
    Entry(u"XE \"Zebra\"");
    Entry(u"XE \"\u00c4pfel\"");
    Run();
    // The user's default is Swedish and the paragraph at the caret is German, so the order tells
    // the first two cases apart. German and English sort these words alike, so the language set on
    // the index text is checked too.
    struct Case {
        const char16_t* instruction;
        Texts lines;
        int32_t language;
    } cases[] = {
        {u"INDEX", {u"Zebra, 1", u"\u00c4pfel, 1"}, 1053},
        {u"INDEX \\z 0", {u"\u00c4pfel, 1", u"Zebra, 1"}, 1031},
        {u"INDEX \\z 1033", {u"\u00c4pfel, 1", u"Zebra, 1"}, 1033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.instruction, c.instruction + std::char_traits<char16_t>::length(c.instruction)));
        BuildAtStart(c.instruction);
        EXPECT_EQ(IndexLines(), c.lines);
        EXPECT_EQ(FormatAt(0, 1)[cpLanguage], c.language);
        // Takes the index away again, so that the next case also starts in the German paragraph.
        UndoStep(doc, true);
        ASSERT_TRUE(IndexLines().empty());
    }
    UserDefaultLanguageOverride = savedLanguage;
}

TEST_F(IndexTest, ColumnSectionAndPageNumberTabsOnTheIndexStyles)
{
    TextPar(u"");
    Entry(u"XE \"Apple\"");
    Entry(u"XE \"Apple:green\"");
    Entry(u"XE \"Banana\"");
    Run();
    UpdateSectionRanges(*doc);
    // The counts and the format are taken before the build, as the values that the neighbouring
    // sections must keep and the undo must bring back.
    const int sections = doc->Sections->Count();
    const int32_t pars = doc->Paragraphs->Count();
    const TSectionFormat original = doc->Sections.At(0)->Format;
    auto* styles = static_cast<TStyleList*>(doc->StyleList);
    doc->PanelStyle = u"Index 1";
    BuildAtStart(u"INDEX \\c 2 \\e \"\t\" \\y3 \\z 1033");
    EXPECT_TRUE(doc->PanelStyle.empty()) << "the Styles panel's remembered style is forgotten";
    // Round 0 checks the first build and round 1 the rebuild against the same expectations, so a
    // rebuild that added sections instead of replacing them would fail the count.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // An empty paragraph ends the section before; the index's own section closes after it.
        EXPECT_EQ(IndexLines(true), (Texts{u"Normal: ", u"Index 1: Apple\t1", u"Index 2: green\t1",
                                           u"Index 1: Banana\t1", u"Normal: "}));
        UpdateSectionRanges(*doc);
        ASSERT_EQ(doc->Sections->Count(), sections + 2);
        TSection* before = SectionOfParagraph(*doc, 0);
        TSection* index = SectionOfParagraph(*doc, 1);
        TSection* after = SectionOfParagraph(*doc, 6);
        EXPECT_NE(before, index);
        EXPECT_NE(index, after);
        EXPECT_EQ(index, SectionOfParagraph(*doc, 4));
        EXPECT_EQ(before->Format.ColumnCount, original.ColumnCount);
        EXPECT_EQ(after->Format.ColumnCount, original.ColumnCount);
        EXPECT_EQ(before->Format.BreakKind, 0);
        EXPECT_EQ(index->Format.BreakKind, 0);
        EXPECT_EQ(index->Format.ColumnCount, 2);
        EXPECT_EQ(index->Format.EqualWidth, 1);
        // One right tab with dashes at the first column's width, on both levels' styles.
        TColumnRec column{};
        index->GetColumnGeometry(0, column);
        const TPageSetup& page = index->PageSetup;
        // The two columns share the text width with a gap between them, so each is narrower than
        // half of it.
        EXPECT_LT(column.Width, (page.Width - page.LeftMargin - page.RightMargin) / 2);
        for (int level = 0; level < 2; ++level) {
            const TStyle* style = styles->Style(styles->FindBuiltIn(10 + level));
            ASSERT_NE(style, nullptr);
            const TTabTable* tabs = TabManager().Table(GetParAttr(style->ParFormat, ppTabs));
            ASSERT_EQ(tabs->Count(), 1);
            EXPECT_EQ(TabPosition(tabs->Stop(0)), column.Width);
            EXPECT_EQ(TabKind(tabs->Stop(0)), tkRight);
            EXPECT_EQ(TabLeader(tabs->Stop(0)), tlHyphens);
            // Paragraphs 1 and 2 are "Apple" and "green", one of each level. They must carry the
            // same tab table as their style, also after the rebuild.
            EXPECT_EQ(GetParAttr(doc->Par(1 + level)->Format, ppTabs), GetParAttr(style->ParFormat, ppTabs));
        }
        // Leaving here keeps the number of builds at two, which the two undo steps below match.
        if (round == 1)
            break;
        // A rebuild with the caret in the index replaces its sections too.
        CaretOf(*doc) = TDocPos{2, 0, 0, 0};
        SelectionRanges(*doc).SetSingleRange(2, 0, 2, 0);
        BuildIndex(*doc, u"INDEX \\c 2 \\e \"\t\" \\y3 \\z 1033");
    }
    UndoStep(doc, true);
    UndoStep(doc, true);
    UpdateSectionRanges(*doc);
    EXPECT_EQ(doc->Sections->Count(), sections);
    EXPECT_EQ(doc->Paragraphs->Count(), pars);
    EXPECT_TRUE(IndexLines().empty());
}

TEST_F(IndexTest, LockingTwiceMakesOneRangeAndUnlockingRemovesIt)
{
    TextPar(u"locked text here");
    SelectionRanges(*doc).SetSingleRange(0, 0, 0, 6);
    CaretOf(*doc) = TDocPos{0, 6, 0, 0};
    LockSelection(*doc);
    // The same six characters are selected again, so the second lock covers exactly what is
    // already locked.
    SelectionRanges(*doc).SetSingleRange(0, 0, 0, 6);
    LockSelection(*doc);
    RebuildFieldIndex(*doc);
    const TCompoundFragment& locked = LockedRanges(*doc);
    ASSERT_EQ(locked.Count(), 1);
    EXPECT_EQ(locked.GetRange(0).End.Offset, 6);
    EXPECT_EQ(CaretOf(*doc).Offset, 6);
    std::vector<TField*> marks;
    const TList& all = FieldIndexOf(*doc);
    for (int i = 0; i < all.Count(); ++i)
        if (all.Obj<TField>(i)->Kind == mkLocked)
            marks.push_back(all.Obj<TField>(i));
    ASSERT_EQ(marks.size(), 1u);
    // Given the list of lock marks, the call removes them instead of locking the selection.
    LockSelection(*doc, &marks);
    RebuildFieldIndex(*doc);
    // With nothing locked, range 0 is still read and must be empty, so the check is on the range
    // and not on the count.
    EXPECT_TRUE(IsDocRangeEmpty(LockedRanges(*doc).GetRange(0)));
    EXPECT_EQ(TextOf(0), u"locked text here");
}

} // namespace
