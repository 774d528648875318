#include "editing/Bookmarks.h"

#include <string>
#include <vector>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "tests/editing/OpsFixture.h"

namespace {

class BookmarksTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        RegisterEditingOperations();
        RegisterBookmarkOperations();
        savedPass = InstalledPostActionPass();
        InstallPostActionPass(nullptr);
        savedOpener = EditingServices.OpenLinkTarget;
        EditingServices.OpenLinkTarget = [](std::u16string_view t) { Opened().emplace_back(t); };
        Opened().clear();
    }
    void TearDown() override
    {
        EditingServices.OpenLinkTarget = savedOpener;
        InstallPostActionPass(savedPass);
        OpsFixture::TearDown();
    }
    static std::vector<std::u16string>& Opened()
    {
        static std::vector<std::u16string> v;
        return v;
    }
    void SelectRanges(std::initializer_list<TDocRange> ranges)
    {
        TCompoundFragment& sel = SelectionRanges(*doc);
        sel.SetCount(0);
        for (const TDocRange& r : ranges)
            sel.InsertRange(sel.Count(), r);
        CaretOf(*doc) = ranges.begin()->End;
    }
    static TDocRange R(int32_t par, int32_t from, int32_t to)
    {
        TDocRange r{};
        SetDocRangeInPar(par, from, to, r);
        return r;
    }
    std::vector<std::u16string> NamesInOrder()
    {
        std::vector<std::u16string> out;
        RebuildFieldIndex(*doc);
        const TList& index = FieldIndexOf(*doc);
        for (int i = 0; i < index.Count(); ++i)
            if (index.Obj<TField>(i)->Kind == mkBookmark)
                out.push_back(index.Obj<TField>(i)->Text);
        return out;
    }
    TField* Link(int32_t par, int32_t from, int32_t to, std::u16string_view instruction)
    {
        Select(par, from, par, to);
        InsertHyperlink(*doc, std::u16string(instruction), nullptr);
        RebuildFieldIndex(*doc);
        return FindFieldOfTypeAt(*doc, R(par, from, from).Start, ftHyperlink);
    }
    TCharFormat FormatAt(int32_t par, int32_t offset)
    {
        TCharFormat f;
        const TPar& p = *doc->Par(par);
        FormatAtByte(p, ByteOfChar(p, offset), f);
        return f;
    }

    TPostActionPass* savedPass = nullptr;
    decltype(EditingServices.OpenLinkTarget) savedOpener = nullptr;
};

TEST_F(BookmarksTest, OneBookmarkPerRangeWithNumberedNamesAsOneStep)
{
    Build({u"alpha beta gamma", u"delta"});
    const auto before = State();
    SelectRanges({R(0, 0, 5), R(0, 6, 10), R(1, 0, 5)});
    ASSERT_TRUE(InsertBookmark(*doc, u"Intro"));
    EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"Intro", u"Intro_2", u"Intro_3"}));
    EXPECT_EQ(FindBookmark(*doc, u"intro_2")->Range.End.Offset, 10);
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_TRUE(NamesInOrder().empty());

    // A name taken elsewhere is skipped: the further ranges count on from it.
    SelectRanges({R(1, 1, 2)});
    InsertBookmark(*doc, u"Intro_2");
    SelectRanges({R(0, 0, 5), R(0, 6, 10), R(0, 11, 16)});
    InsertBookmark(*doc, u"Intro");
    EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"Intro", u"Intro_3", u"Intro_4", u"Intro_2"}));
}

TEST_F(BookmarksTest, ReservedAndInvalidNamesAreRefusedWithoutAStep)
{
    Build({u"text"});
    SetCaret(0, 1);
    for (const char16_t* name : {u"_PictureBullets", u"_picturebullets", u"1st", u"", u"two words", u"a-b"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        EXPECT_FALSE(InsertBookmark(*doc, name));
        EXPECT_EQ(HistoryCount(doc), 0);
    }
    for (const char16_t* name : {u"_1st", u"Chapter_2", u"\u00c9t\u00e9"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        EXPECT_TRUE(IsValidBookmarkName(name));
    }
}

TEST_F(BookmarksTest, SameNameInAnotherCaseReplacesTheOldBookmark)
{
    Build({u"one two"});
    SelectRanges({R(0, 0, 3)});
    InsertBookmark(*doc, u"Mark");
    SelectRanges({R(0, 4, 7)});
    InsertBookmark(*doc, u"MARK");
    EXPECT_EQ(NamesInOrder(), std::vector<std::u16string>{u"MARK"});
    EXPECT_EQ(FindBookmark(*doc, u"mark")->Range.Start.Offset, 4);
    // Renaming a bookmark to a taken name removes the other one in the same step.
    SelectRanges({R(0, 0, 3)});
    InsertBookmark(*doc, u"First");
    const int steps = HistoryCount(doc);
    EditFieldInstruction(*doc, FindBookmark(*doc, u"First"), u"Mark", 42);
    EXPECT_EQ(NamesInOrder(), std::vector<std::u16string>{u"Mark"});
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    UndoStep(doc, true);
    EXPECT_EQ(NamesInOrder(), (std::vector<std::u16string>{u"First", u"MARK"}));
}

TEST_F(BookmarksTest, ProposedNames)
{
    Build({u"2 apples, 3 pears!", u""});
    EXPECT_EQ(ProposeBookmarkName(*doc, R(0, 0, 18)), u"_2_apples__3_pears");
    SelectRanges({R(0, 0, 18)});
    InsertBookmark(*doc, u"_2_apples__3_pears");
    EXPECT_EQ(ProposeBookmarkName(*doc, R(0, 0, 18)), u"_2_apples__3_pears_1");
    // No text and no list number.
    EXPECT_EQ(ProposeBookmarkName(*doc, R(1, 0, 0)), u"Bookmark_1");
    SelectRanges({R(1, 0, 0)});
    InsertBookmark(*doc, u"Bookmark_1");
    EXPECT_EQ(ProposeBookmarkName(*doc, R(1, 0, 0)), u"Bookmark_2");
    // The lowest free number, whatever the case of the names in use; names
    // that only look numbered take none.
    for (const char16_t* name : {u"BOOKMARK_2", u"Bookmark_4", u"Bookmark_03", u"Bookmark_3x", u"Bookmark_"})
        InsertBookmark(*doc, name);
    EXPECT_EQ(ProposeBookmarkName(*doc, R(1, 0, 0)), u"Bookmark_3");
    InsertBookmark(*doc, u"bookmark_3");
    EXPECT_EQ(ProposeBookmarkName(*doc, R(1, 0, 0)), u"Bookmark_5");
}

TEST_F(BookmarksTest, PreviousAndNextWrapAround)
{
    Build({u"aaaa bbbb cccc dddd"});
    for (auto [name, from] : {std::pair{u"A", 0}, {u"B", 5}, {u"C", 10}}) {
        SelectRanges({R(0, from, from + 4)});
        InsertBookmark(*doc, name);
    }
    struct Case {
        int32_t caret;
        bool next;
        int32_t expected;
    } cases[] = {{17, true, 0}, {6, true, 10}, {2, false, 10}, {12, false, 5}, {0, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "caret " << c.caret << (c.next ? " next" : " previous"));
        SetCaret(0, c.caret);
        c.next ? GoToNextBookmark(*doc) : GoToPreviousBookmark(*doc);
        EXPECT_EQ(CaretOf(*doc).Offset, c.expected);
    }
    EXPECT_FALSE(GoToBookmark(*doc, u"missing", true));
    EXPECT_TRUE(GoToBookmark(*doc, u"b", true));
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).End.Offset, 9);
    EXPECT_EQ(EditStateOf(*doc).LastVisitedBookmark, FindBookmark(*doc, u"B"));
}

TEST_F(BookmarksTest, HyperlinkInsertedFormattedAndRemovedWithTheLookAround)
{
    Build({u"click here now"});
    const auto before = State();
    TField* link = Link(0, 0, 5, u"HYPERLINK \"http://example.org\"");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(FormatAt(0, 2)[cpColor], 0xFF0000);
    ExpectOneStepRestoring(before, 0);
    // At the paragraph start: underline and colour come from the character after the link.
    SetCaret(0, 2);
    RemoveHyperlinkAtSelection(*doc);
    RebuildFieldIndex(*doc);
    EXPECT_EQ(FindFieldOfTypeAt(*doc, R(0, 1, 1).Start, ftHyperlink), nullptr);
    EXPECT_EQ(FormatAt(0, 2)[cpColor], FormatAt(0, 7)[cpColor]);
    EXPECT_EQ(Text(0), u"click here now");
    // Inside the paragraph: the look in effect before the link starts.
    TField* inside = Link(0, 6, 10, u"HYPERLINK \"http://example.org\"");
    ASSERT_NE(inside, nullptr);
    ASSERT_EQ(FormatAt(0, 7)[cpColor], 0xFF0000);
    SetCaret(0, 7);
    RemoveHyperlinkAtSelection(*doc);
    EXPECT_EQ(FormatAt(0, 7)[cpColor], FormatAt(0, 2)[cpColor]);
    EXPECT_EQ(FormatAt(0, 7)[cpUnderline], FormatAt(0, 2)[cpUnderline]);
    // Typed text becomes the link when the caret is collapsed.
    SetCaret(0, 14);
    const std::u16string shown = u" site";
    InsertHyperlink(*doc, u"HYPERLINK \"http://example.org\"", &shown);
    EXPECT_EQ(Text(0), u"click here now site");
    RebuildFieldIndex(*doc);
    TField* typed = FindFieldOfTypeAt(*doc, R(0, 15, 15).Start, ftHyperlink);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->Range.Start.Offset, 14);
    EXPECT_EQ(typed->Range.End.Offset, 19);
}

TEST_F(BookmarksTest, ShowAddressesWritesTheTargetOnce)
{
    Build({u"see docs"});
    TField* link = Link(0, 4, 8, u"HYPERLINK \"http://example.org\" \\l \"part\"");
    ASSERT_NE(link, nullptr);
    Select(0, 4, 0, 8);
    ShowHyperlinkAddresses(*doc);
    EXPECT_EQ(Text(0), u"see http://example.org#part");
    RebuildFieldIndex(*doc);
    EXPECT_EQ(link->Range.End.Offset, 27);
    const int steps = HistoryCount(doc);
    Select(0, 5, 0, 6);
    ShowHyperlinkAddresses(*doc);
    EXPECT_EQ(Text(0), u"see http://example.org#part");
    EXPECT_EQ(HistoryCount(doc), steps) << "a link that already shows its target records nothing";
}

TEST_F(BookmarksTest, FollowingLinksAndTheHistory)
{
    Build({u"top link web file", u"target"});
    SelectRanges({R(1, 0, 6)});
    InsertBookmark(*doc, u"Goal");
    TField* inner = Link(0, 4, 8, u"HYPERLINK \\l \"Goal\"");
    TField* web = Link(0, 9, 12, u"HYPERLINK \"https://example.org/a\" \\l \"frag\"");
    TField* file = Link(0, 13, 17, u"HYPERLINK \"notes/readme.rtf\"");
    doc->FileName = u"/home/u/docs/main.rtf";

    SetCaret(0, 0);
    FollowHyperlink(*doc, inner);
    EXPECT_EQ(CaretOf(*doc).Par, 1);
    FollowHyperlink(*doc, web);
    FollowHyperlink(*doc, file);
    EXPECT_EQ(Opened(), (std::vector<std::u16string>{u"https://example.org/a#frag", u"/home/u/docs/notes/readme.rtf"}));

    // Back returns to the link followed; forward follows it again.
    EXPECT_TRUE(CanGoLinkBack(*doc));
    EXPECT_FALSE(CanGoLinkForward(*doc));
    LinkHistoryBack(*doc);
    EXPECT_EQ(CaretOf(*doc).Par, 0);
    EXPECT_EQ(CaretOf(*doc).Offset, 4);
    EXPECT_TRUE(CanGoLinkForward(*doc));
    LinkHistoryForward(*doc);
    EXPECT_EQ(CaretOf(*doc).Par, 1);
    EXPECT_EQ(EditStateOf(*doc).LinkHistory.size(), 1u) << "walking the history records nothing";
    // A removed link drops out of the history.
    Select(0, 5, 0, 6);
    RemoveHyperlinkAtSelection(*doc);
    EXPECT_FALSE(CanGoLinkBack(*doc));
}

TEST_F(BookmarksTest, RemovedFieldsAndBookmarksKeepTheirText)
{
    Build({u"abc def"});
    SelectRanges({R(0, 0, 3)});
    InsertBookmark(*doc, u"One");
    TField* link = Link(0, 4, 7, u"HYPERLINK \\l \"One\"");
    const auto before = State();
    const int steps = HistoryCount(doc);
    RemoveFields(*doc, {FindBookmark(*doc, u"One"), link});
    EXPECT_TRUE(NamesInOrder().empty());
    EXPECT_EQ(Text(0), u"abc def");
    ExpectOneStepRestoring(before, steps);
    RemoveBookmark(*doc, u"ONE");
    EXPECT_TRUE(NamesInOrder().empty());
}

TEST_F(BookmarksTest, BrokenLinksAreOfferedForSelection)
{
    Build({u"one two three"});
    SelectRanges({R(0, 0, 3)});
    InsertBookmark(*doc, u"Kept");
    Link(0, 4, 7, u"HYPERLINK \\l \"Gone\"");
    Link(0, 8, 13, u"HYPERLINK \\l \"Kept\"");
    Answer() = mrNo;
    MsgHooks().OptionalMessage = [](const std::string& text, int, int) {
        Messages().push_back(text);
        return Answer();
    };
    EXPECT_EQ(SelectBrokenHyperlinks(*doc), 1);
    ASSERT_EQ(Messages().size(), 1u);
    Answer() = mrYes;
    SetCaret(0, 0);
    SelectBrokenHyperlinks(*doc);
    ASSERT_EQ(SelectionRanges(*doc).Count(), 1);
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).Start.Offset, 4);
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).End.Offset, 7);
}

} // namespace
