// The search commands on windowless documents, with scripted answers.
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindReplaceForm.h"
#include "services/find_clip/GoToForm.h"

#include <deque>

#include "editing/Format.h"
#include "foundation/CharClasses.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "tests/editing/OpsFixture.h"

namespace {

using zrv::platform::Utf16ToUtf8;

class FindCommandsTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        SearchOptions.Flags = 0;
        SearchOptions.UseFind = SearchOptions.UseReplace = false;
        SearchOptions.Find.Clear();
        SearchOptions.Replace.Clear();
        FindWindowState() = TFindWindowState{};
        Prompts().clear();
        PromptAnswers().clear();
        Answer() = mrOk;
        MsgHooks().OptionalMessage = [](const std::string& text, int, int number) {
            Prompts().push_back(std::to_string(number) + ":" + text);
            if (PromptAnswers().empty())
                return int(mrNo);
            const int a = PromptAnswers().front();
            PromptAnswers().pop_front();
            return a;
        };
    }
    void TearDown() override
    {
        ForgetSearchState(doc);
        SearchOptions = TSearchOptions{};
        OpsFixture::TearDown();
    }
    static std::vector<std::string>& Prompts()
    {
        static std::vector<std::string> p;
        return p;
    }
    static std::deque<int>& PromptAnswers()
    {
        static std::deque<int> a;
        return a;
    }
    void Texts(const std::u16string& find, const std::u16string& replace)
    {
        FindWindowState().FindText = find;
        FindWindowState().ReplaceText = replace;
    }
    std::string Selected()
    {
        const TDocRange& r = SelectionRanges(*doc).GetRange(0);
        if (r.Start.Par != r.End.Par)
            return "multi";
        return Utf16ToUtf8(Text(r.Start.Par).substr(size_t(r.Start.Offset), size_t(r.End.Offset - r.Start.Offset)));
    }
};

TEST_F(FindCommandsTest, ReplaceAllIsOneUndoStep)
{
    Build({u"The cat sat. A cat and a Cat."});
    SetCaret(0, 0);
    const auto before = State();
    Texts(u"cat", u"dog");
    int32_t count = 0;
    EXPECT_TRUE(ReplaceAll(*doc, true, false, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Text(0), u"The dog sat. A dog and a dog.");
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "Search complete. Replaced 3 occurrence(s).");
    EXPECT_TRUE(Prompts().empty()) << "started at the edge of the whole document";
    ExpectOneStepRestoring(before, 0);
}

TEST_F(FindCommandsTest, ReplacementPatterns)
{
    const struct {
        const char16_t* text;
        const char16_t* find;
        const char16_t* replace;
        uint8_t flags;
        const char16_t* result;
    } cases[] = {
        {u"ab xab", u"(a)(b)", u"\\2\\1", foWildcards, u"ba xba"},
        {u"one two one", u"one", u"", 0, u" two "},
        {u"one two", u"two", u"[^&]", 0, u"one [two]"},
        {u"a-b", u"-", u"^t", 0, u"a\tb"},
        {u"2014 and 1999", u"([0-9]{4})", u"<\\1>", foWildcards, u"<2014> and <1999>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.find));
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        Build({c.text});
        SetCaret(0, 0);
        SearchOptions.Flags = c.flags;
        Texts(c.find, c.replace);
        ReplaceAll(*doc, true, true);
        EXPECT_EQ(Text(0), c.result);
        ForgetSearchState(doc);
    }
}

// The format bars' patterns: only the bold "cat" is found and the
// replacement adds italic to it; an empty find text with a paragraph part
// takes whole paragraphs, their marks included.
TEST_F(FindCommandsTest, FormatPatternsFindAndFormat)
{
    Build({u"cat cat cat", u"centred", u"also centred", u"plain"});
    TDocRange middle{};
    SetDocPos(0, 4, middle.Start);
    SetDocPos(0, 7, middle.End);
    TCharFormat bold;
    SetCharFormatUndefined(bold);
    bold[cpBold] = 1;
    FormatCharacters(*doc, nullptr, &middle, 0, bold);
    {
        TCharFormat probe;
        GetCharFormatAt(*doc, 0, 5, probe);
        ASSERT_EQ(probe[cpBold], 1);
        GetCharFormatAt(*doc, 0, 1, probe);
        ASSERT_NE(probe[cpBold], 1);
    }
    SetCaret(0, 0);
    FindWindowState().More = 1;
    SearchOptions.UseFind = SearchOptions.UseReplace = true;
    SearchOptions.Find.Char[cpBold] = 1;
    SearchOptions.Replace.Char[cpItalic] = 1;
    Texts(u"cat", u"dog");
    int32_t count = 0;
    ReplaceAll(*doc, true, true, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Text(0), u"cat dog cat");
    TCharFormat at;
    GetCharFormatAt(*doc, 0, 5, at);
    EXPECT_EQ(at[cpItalic], 1);
    EXPECT_EQ(at[cpBold], 1);
    GetCharFormatAt(*doc, 0, 1, at);
    EXPECT_NE(at[cpItalic], 1);

    TDocRange last{};
    SetDocPos(1, 0, last.Start);
    SetDocPos(2, 0, last.End);
    TParFormat centred;
    SetParFormatUndefined(centred);
    SetParAttr(centred, ppAlign, paCenter);
    FormatParagraphs(*doc, nullptr, &last, centred);
    SearchOptions.Find.Clear();
    SearchOptions.Find.Par = centred;
    Texts(u"", u"");
    SetCaret(0, 0);
    ReplaceAll(*doc, false, true);
    TCompoundFragment& sel = SelectionRanges(*doc);
    ASSERT_EQ(sel.Count(), 2) << "one match per paragraph";
    const TDocRange first = sel.GetRange(0), second = sel.GetRange(1);
    EXPECT_EQ(first.Start.Par, 1);
    EXPECT_EQ(first.Start.Offset, 0);
    EXPECT_TRUE(first.End.Par > 1 || first.End.Offset > 7) << "the paragraph mark is part of the match";
    EXPECT_EQ(second.Start.Par, 2);
}

TEST_F(FindCommandsTest, BackwardReplaceAll)
{
    Build({u"aa aa aa"});
    SetCaret(0, 8);
    SearchOptions.Flags = foBackwards;
    Texts(u"aa", u"b");
    int32_t count = 0;
    ReplaceAll(*doc, true, true, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Text(0), u"b b b");
}

TEST_F(FindCommandsTest, AWrapPassIsUndoneWithTheFirst)
{
    Build({u"cat one", u"cat two", u"cat three"});
    SetCaret(1, 0);
    const auto before = State();
    Texts(u"cat", u"dog");
    PromptAnswers().push_back(mrYes);
    int32_t count = 0;
    ReplaceAll(*doc, true, false, &count);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].substr(0, 3), "14:");
    EXPECT_EQ(Text(0), u"dog one");
    EXPECT_EQ(Text(2), u"dog three");
    UndoStep(doc, true);
    EXPECT_EQ(State(), before);
}

TEST_F(FindCommandsTest, ASelectionOfTenWordsIsTheScope)
{
    Build({u"cat a b c cat d e f g cat h i j k l cat"});
    // Ten words from the second cat on.
    Select(0, 10, 0, 31);
    Texts(u"cat", u"");
    FindNext(*doc);
    EXPECT_EQ(Selected(), "cat");
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).Start.Offset, 10);
    FindNext(*doc);
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).Start.Offset, 22);
    // Past the last one inside: the question about the remainder; Yes searches outside only.
    PromptAnswers().push_back(mrYes);
    FindNext(*doc);
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0], "30:Scrivora has finished searching the selection.\rWould you like to search the remainder "
                            "of this document?");
    EXPECT_EQ(SelectionRanges(*doc).GetRange(0).Start.Offset, 0);
}

TEST_F(FindCommandsTest, ReplaceOnANonMatchingSelectionOnlySelects)
{
    Build({u"x cat y"});
    Select(0, 0, 0, 1);
    Texts(u"cat", u"dog");
    ReplaceOne(*doc, false);
    EXPECT_EQ(Text(0), u"x cat y");
    EXPECT_EQ(Selected(), "cat");
    ReplaceOne(*doc, false);
    EXPECT_EQ(Text(0), u"x dog y");
}

TEST_F(FindCommandsTest, FindNextWithNothingFound)
{
    Build({u"abc"});
    SetCaret(0, 1);
    Texts(u"zzz", u"");
    FindNext(*doc);
    // From inside the document the wrap question comes first (answered No).
    EXPECT_EQ(Prompts().size(), 1u);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "No (other) instance of the search item could be found.");
    EXPECT_EQ(CaretOf(*doc).Offset, 1);
}

TEST_F(FindCommandsTest, InvalidAndEmptyPatternsSearchNothing)
{
    Build({u"abc"});
    Texts(u"", u"");
    FindNext(*doc);
    EXPECT_EQ(Messages().back(), "Please specify text to find.");
    SearchOptions.Flags = foWildcards;
    Texts(u"(a", u"");
    FindNext(*doc);
    EXPECT_EQ(Messages().back(), "The \"Find what\" pattern is invalid.\r\rMissing closing bracket \")\".");
    Texts(u"<", u"");
    FindNext(*doc);
    EXPECT_EQ(Messages().back(), "The \"Find what\" pattern is invalid.");
}

TEST_F(FindCommandsTest, SelectAllStopsAtTheLimit)
{
    Build({std::u16string(MaxSelectedMatches + 10, u'a')});
    SetCaret(0, 0);
    Texts(u"a", u"");
    ReplaceAll(*doc, false, false);
    EXPECT_EQ(SelectionRanges(*doc).Count(), MaxSelectedMatches);
    // Every range is a match: none is left over from the caret.
    EXPECT_FALSE(IsDocRangeEmpty(SelectionRanges(*doc).GetRange(0)));
    EXPECT_EQ(Messages().back(), "Scrivora found too many items. They cannot all be selected together.\rOnly the first "
                                 "32767 items were actually selected.");
}

TEST_F(FindCommandsTest, HistoriesKeepTheNewestFirst)
{
    std::vector<std::u16string> h{u"one", u"two"};
    FindWindowState().HistoryLength = 2;
    MoveToHistory(h, u"TWO");
    EXPECT_EQ(h, (std::vector<std::u16string>{u"TWO", u"one"}));
    SearchOptions.Flags = foExact;
    MoveToHistory(h, u"one");
    EXPECT_EQ(h, (std::vector<std::u16string>{u"one", u"TWO"}));
    MoveToHistory(h, u"three");
    EXPECT_EQ(h.size(), 2u);
}

TEST_F(FindCommandsTest, WordMarkingMarksWholeWordsOnly)
{
    Build({u"cat concat cat, cats"});
    SearchStateOf(*doc).MarkedWord = u"cat";
    MarkWordOccurrences(*doc, 0);
    const TCompoundFragment* m = SearchStateOf(*doc).Marked;
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Count(), 2);
    EXPECT_EQ(m->GetRange(0).Start.Offset, 0);
    EXPECT_EQ(m->GetRange(1).Start.Offset, 11);
}

TEST_F(FindCommandsTest, WordMarkingMatchesCaseOnlyWithExactInstances)
{
    Build({u"Cat cat CAT"});
    TEditOptions* edit = LiveOptions().Edit;
    ASSERT_NE(edit, nullptr);
    const uint32_t kept = edit->Flags;
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact);
        edit->Flags = exact ? kept | eoInstancesExactMatch : kept & ~uint32_t(eoInstancesExactMatch);
        TSearchState& s = SearchStateOf(*doc);
        if (s.Marked)
            s.Marked->SetCount(0);
        s.MarkedWord = u"cat";
        MarkWordOccurrences(*doc, 0);
        ASSERT_NE(s.Marked, nullptr);
        ASSERT_EQ(s.Marked->Count(), exact ? 1 : 3);
        EXPECT_EQ(s.Marked->GetRange(0).Start.Offset, exact ? 4 : 0);
        // The window's own options come back.
        EXPECT_EQ(SearchOptions.Flags, 0);
    }
    edit->Flags = kept;
}

} // namespace

namespace {

TEST(GoToTargetIndex, RelativeAbsoluteAndNext)
{
    // The caret in the third counted paragraph (index 2) of seven.
    const struct {
        const char16_t* text;
        bool ok;
        int32_t target;
    } cases[] = {
        {u"+2", true, 4}, {u"-5", true, 0}, {u"", true, 3},  {u"7", true, 6},
        {u"+20", true, 6}, {u"0", false, 0}, {u"x", false, 0}, {u"+", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.text));
        int32_t target = -1;
        EXPECT_EQ(GoToTargetIndex(c.text, 2, 7, target), c.ok);
        if (c.ok) {
            EXPECT_EQ(target, c.target);
        }
    }
}

class GoToTargetsTest : public OpsFixture {};

TEST_F(GoToTargetsTest, EmptyParagraphsAreNotCounted)
{
    Build({u"one", u"", u"two", u"three", u"", u"four"});
    SetCaret(3, 1);
    TGoToTargets t;
    CollectGoToTargets(*doc, gkParagraph, false, t);
    ASSERT_EQ(t.Places.size(), 4u);
    EXPECT_EQ(t.Current, 2);
    EXPECT_EQ(t.Places[3].Par, 5);
    CollectGoToTargets(*doc, gkFootnote, false, t);
    EXPECT_TRUE(t.Places.empty());
    EXPECT_EQ(t.Current, -1);
}

// Ctrl+F and Ctrl+H: the side panel's find tool takes the window's place
// while the option is on and the panel can be shown; the window is placed
// either way, shown only when the tool did not take over. Without a
// selection the word at the caret becomes the find text.
class FindWindowOpeningTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        // The word at the caret takes web addresses whole when the option says so.
        InitCharClasses(1033);
        ASSERT_NE(LiveOptions().Edit, nullptr);
        savedFlags = LiveOptions().Edit->Flags;
        savedServices = FindCommandServices;
        FindWindowState() = TFindWindowState{};
        Active() = doc;
        PanelPages().clear();
        FindCommandServices.ActiveDoc = [] { return Active(); };
        FindCommandServices.ShowFindPanel = [](int page) {
            PanelPages().push_back(page);
            return PanelAnswer();
        };
    }
    void TearDown() override
    {
        FreeFindReplaceForm();
        ForgetSearchState(doc);
        FindWindowState() = TFindWindowState{};
        FindCommandServices = savedServices;
        LiveOptions().Edit->Flags = savedFlags;
        OpsFixture::TearDown();
    }
    static TDoc*& Active()
    {
        static TDoc* d = nullptr;
        return d;
    }
    static std::vector<int>& PanelPages()
    {
        static std::vector<int> p;
        return p;
    }
    static bool& PanelAnswer()
    {
        static bool a = false;
        return a;
    }
    uint32_t savedFlags = 0;
    TFindCommandServices savedServices;
};

TEST_F(FindWindowOpeningTest, TheFindToolStandsInForTheWindowWhileTheOptionIsOn)
{
    struct Case {
        bool option, panelTakes;
        int page;
        size_t panelAsked;
        bool windowShown;
    } cases[] = {
        {true, true, 0, 1, false},
        {true, true, 1, 1, false},
        {true, false, 0, 1, true},  // no side panel now: the window after all
        {false, true, 1, 0, true},
    };
    Build({u"Some words here"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        FreeFindReplaceForm();
        PanelPages().clear();
        PanelAnswer() = c.panelTakes;
        LiveOptions().Edit->Flags = c.option ? (savedFlags | eoCtrlFOpensFindPanel) : (savedFlags & ~uint32_t(eoCtrlFOpensFindPanel));
        ShowFindWindow(c.page);
        ASSERT_EQ(PanelPages().size(), c.panelAsked);
        if (c.panelAsked) {
            EXPECT_EQ(PanelPages()[0], c.page);
        }
        TFindReplaceForm* f = ExistingFindReplaceForm();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Placed);
        EXPECT_EQ(f->Visible(), c.windowShown);
        EXPECT_EQ(FindWindowState().Page, c.page);
    }
}

TEST_F(FindWindowOpeningTest, TheWordAtTheCaretBecomesTheFindTextWhenTheOptionAsks)
{
    Build({u"Some words here"});
    PanelAnswer() = true;
    SetCaret(0, 7);
    LiveOptions().Edit->Flags = savedFlags | eoFindWordAtCursor;
    ShowFindWindow(0);
    EXPECT_EQ(FindWindowState().FindText, u"words");
    // A selection wins over the word.
    Select(0, 11, 0, 15);
    ShowFindWindow(0);
    EXPECT_EQ(FindWindowState().FindText, u"here");
    // With the option off the find text stays.
    SetCaret(0, 1);
    LiveOptions().Edit->Flags = savedFlags & ~uint32_t(eoFindWordAtCursor);
    ShowFindWindow(0);
    EXPECT_EQ(FindWindowState().FindText, u"here");
}

TEST_F(FindWindowOpeningTest, FindNextRunsFromTheShownToolWithoutOpeningTheWindow)
{
    Build({u"one two one"});
    SetCaret(0, 0);
    FindWindowState().FindText = u"one";
    FindWindowState().FindDone = false;
    FindCommandServices.FindPanelShown = [] { return true; };
    RunFindCommand(0);
    EXPECT_TRUE(PanelPages().empty());
    const TFindReplaceForm* f = ExistingFindReplaceForm();
    EXPECT_TRUE(!f || !f->Visible());
    const TDocRange r = SelectionRanges(*doc).GetRange(0);
    EXPECT_EQ(std::min(r.Start.Offset, r.End.Offset), 0);
    EXPECT_EQ(std::max(r.Start.Offset, r.End.Offset), 3);
}

} // namespace
