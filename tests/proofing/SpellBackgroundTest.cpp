// Background and as-you-type checking: the walk, its marks and end states,
// the typed word and the time slices, on a fake clock.
#include <gtest/gtest.h>

#include "document/DocEvents.h"
#include "document/DocProps.h"
#include "document/Undo.h"
#include "editing/Format.h"
#include "editing/InsertOps.h"
#include "document/Navigation.h"
#include "layout/Caret.h"
#include "foundation/Languages.h"
#include "layout/PaintLine.h"
#include "proofing/Hooks.h"
#include "proofing/SpellBackground.h"
#include "tests/document/DocBuilder.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

namespace {

// State of the fake clock. A step of zero keeps time still, so it passes only where a test adds to
// g_now.
uint32_t g_now = 0;
uint32_t g_step = 0;
int g_clockReads = 0;
// Moves the clock before returning it, so with a step of 1 the distance g_now has moved is also
// the number of readings.
uint32_t FakeClock()
{
    ++g_clockReads;
    g_now += g_step;
    return g_now;
}

// The service hooks below capture nothing and find the test's document through this pointer.
TDoc* g_openDoc = nullptr;

// Gives each test an empty document, an English and a French lexicon and the fake clock. Tests add
// paragraphs, start a walk and drive it by calling the timer step themselves, so nothing depends
// on real time.
class SpellBackgroundTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        // Comes first because Write needs the folder that the base class sets.
        SpellFolderTest::SetUp();
        InstallProofing();
        // The misspellings used below, such as "teh" and "wrold", are missing here on purpose, and
        // so is "one". A new test has to take its correct words from this list.
        Write("en.zlx", EncodeZlx({"the", "world", "is", "here", "a", "word", "and", "this", "text", "good", "book"}, 1033));
        // English has one editable dictionary, empty at the start, which takes the word added in a
        // later test. French has none.
        Write("en.ssc", Ssc(1033, {"en.zlx"}, {"user.tlx"}));
        Write("user.tlx", "");
        Write("fr.zlx", EncodeZlx({"le", "la", "et", "monde"}, 1036));
        Write("fr.ssc", Ssc(1036, {"fr.zlx"}, {}));
        // Copied before the hooks are replaced, so that TearDown can put the former ones back.
        savedServices = ProofingServices;
        savedClock = ProofingServices.SpellClock;
        savedAsYouType = LinePaintOptions.BackgroundSpellcheck;
        LinePaintOptions.BackgroundSpellcheck = true;
        g_openDoc = &b.doc;
        ProofingServices.OpenDocuments = [] { return std::vector<TDoc*>{g_openDoc}; };
        ProofingServices.ActiveDocument = [] { return g_openDoc; };
        g_now = 100000;
        g_step = 0;
        g_clockReads = 0;
        ProofingServices.SpellClock = FakeClock;
        SpellStateOf(b.doc) = TSpellDocState();
        // Needed for the "is is" case, where both words are known and only the repetition is a
        // problem.
        GetSpellcheckManager().Options |= soDoubledWords;
    }
    void TearDown() override
    {
        // Raised while the document, the fixture's services and the manager are all still there;
        // the base class frees the manager last.
        DocEvents.Closing.Raise(b.doc);
        ProofingServices = savedServices;
        ProofingServices.SpellClock = savedClock;
        LinePaintOptions.BackgroundSpellcheck = savedAsYouType;
        SpellFolderTest::TearDown();
    }
    // Adds a paragraph to the main story and returns its index. The language code goes in ahead of
    // the text so that it covers the whole of it, and the paragraph mark closes it.
    int32_t Para(const char16_t* text, int32_t language = 1033)
    {
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, language);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return InsertInStory(b.doc, p, stMain);
    }
    // The current red marks of a paragraph as text, "|"-joined.
    std::string Marks(int32_t par, int32_t kind = SpellMarkRed)
    {
        TPar* p = b.doc.Par(par);
        std::string out;
        // Marks count only while the paragraph's stamp equals the manager's generation. After an
        // edit or a dictionary change the old array may still be there, but it reads as no marks.
        if (p->SpellStamp != GetSpellcheckManager().Generation || !p->SpellMarks)
            return out;
        // The count field is masked because the number of marks is only part of it.
        for (uint32_t i = 0; i < (p->SpellMarkCount & SpellMarkCountMask); ++i) {
            const TSpellMark& m = p->SpellMarks[i];
            if (m.Kind != kind)
                continue;
            // First and Second are offsets with the end excluded: in "the wrold" the mark is 4 to
            // 9, so the piece is 5 long.
            out += (out.empty() ? "" : "|") +
                   Utf16ToUtf8(GetPieceText(&b.doc, {par, m.First, m.Second - m.First}, 0));
        }
        return out;
    }
    // Timer steps until the walk is complete (bounded).
    void RunToEnd()
    {
        // With the limit, a walk that never finishes fails the expectation after it instead of
        // hanging the suite.
        for (int i = 0; i < 10000 && SpellStateOf(b.doc).Status == bsRunning; ++i)
            BackgroundProofingStep(&b.doc);
    }
    void Caret(int32_t par, int32_t offset) { SetDocPos(par, offset, b.doc.Caret); }

    TDocBuilder b;
    TProofingServices savedServices;
    uint32_t (*savedClock)() = nullptr;
    bool savedAsYouType = true;
};

// Runs each text through a complete walk and compares the red marks and the final status. The
// status tells apart a clean text, one with problems and one whose language has no spell checker
// here; the fixture writes settings for 1033 and 1036 only, so 1031 falls in the last group.
TEST_F(SpellBackgroundTest, WalkMarksProblemsAndEndsInItsState)
{
    struct Case {
        const char16_t* Text;
        int32_t Language;
        const char* Red;
        uint8_t Status;
    };
    const Case cases[] = {
        {u"the world is here", 1033, "", bsComplete},
        {u"the wrold is here", 1033, "wrold", bsCompleteProblems},
        {u"this is is a book", 1033, "is", bsCompleteProblems},
        {u"teh wrold", 1033, "teh|wrold", bsCompleteProblems},
        // An ordinal of the language is passed; "11st" is none.
        {u"the 21st and 11st book", 1033, "11st", bsCompleteProblems},
        {u"words sans langue", NoLanguage, "", bsCompleteUnknown},
        {u"der Welt", 1031, "", bsCompleteUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        // Empties the document so that each case has its paragraph at index 0; the check after the
        // loop relies on that to read the last case.
        b.Clear();
        SpellStateOf(b.doc) = TSpellDocState();
        const int32_t par = Para(c.Text, c.Language);
        Caret(par, 0);
        RestartBackgroundSpellcheck(b.doc);
        // The restart only sets the state; the checking itself is done by the steps that follow.
        EXPECT_EQ(SpellStateOf(b.doc).Status, bsRunning);
        RunToEnd();
        EXPECT_EQ(SpellStateOf(b.doc).Status, c.Status);
        EXPECT_EQ(Marks(par), c.Red);
    }
    // A language without spell checker is marked in its own colour, which the painter skips.
    EXPECT_EQ(Marks(0, SpellMarkKindMain), "der|Welt");
}

// Optional hyphens and line breaks are characters of the paragraph: the marks
// after them stay on their words, and a known word with an optional hyphen is known.
TEST_F(SpellBackgroundTest, MarksStayOnTheirWordsPastOptionalHyphensAndBreaks)
{
    struct Case {
        std::vector<std::u16string> Pieces; // joined by the code
        int32_t Code;
        const char* Red;
    };
    const Case cases[] = {
        {{u"the wo", u"rld is wrold here"}, scOptHyphen, "wrold"},
        {{u"the wr", u"old is here"}, scOptHyphen, "wrold"},
        {{u"wor", u"ld is good"}, scOptHyphen, ""},
        {{u"the wo", u"rld and th", u"is teh book"}, scOptHyphen, "teh"},
        {{u"the wrold", u"teh book"}, scLineBreak, "wrold|teh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Pieces[0] + u"|" + c.Pieces[1]));
        b.Clear();
        SpellStateOf(b.doc) = TSpellDocState();
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, 1033);
        // The code goes between pieces only, so three pieces get two hyphens.
        for (size_t i = 0; i < c.Pieces.size(); ++i) {
            if (i > 0)
                p->AppendCode(icSpecial, c.Code);
            p->AppendText(c.Pieces[i]);
        }
        p->AppendCode(icSpecial, scParMark);
        const int32_t par = InsertInStory(b.doc, p, stMain);
        Caret(par, 0);
        RestartBackgroundSpellcheck(b.doc);
        RunToEnd();
        EXPECT_EQ(Marks(par), c.Red);
    }
}

TEST_F(SpellBackgroundTest, NothingIsCheckedBeforeTheFirstRestart)
{
    const int32_t par = Para(u"teh wrold");
    // The fixture has just reset the state to not started, and a timer step alone must not change
    // that.
    BackgroundProofingStep(&b.doc);
    EXPECT_EQ(SpellStateOf(b.doc).Status, bsNotStarted);
    EXPECT_EQ(Marks(par), "");
    EXPECT_EQ(LinePaintServices.SpellcheckState(b.doc), bsNotStarted);
}

TEST_F(SpellBackgroundTest, TypedWordWithASpaceIsMarkedAtOnce)
{
    const int32_t par = Para(u"the teh ");
    // "teh" was being typed; the space moved the caret out of it.
    Caret(par, 7);
    SpellStateOf(b.doc).TypedWordPending = true;
    // Paragraph, start and length: "teh" begins at offset 4 and is 3 long, so it ends at 7, where
    // the caret stands.
    SpellStateOf(b.doc).PendingWord = {par, 4, 3};
    TDocPos start;
    int32_t length = 0;
    ASSERT_TRUE(CaretServices.TypedWordPending(b.doc, start, length));
    EXPECT_EQ(start.Offset, 4);
    EXPECT_EQ(length, 3);
    Caret(par, 8);
    // No restart and no timer step came before, so the mark comes from this call alone. The call
    // also uses up the pending word and leaves a walk running.
    CaretServices.CheckTypedWord(b.doc);
    EXPECT_EQ(Marks(par), "teh");
    EXPECT_FALSE(SpellStateOf(b.doc).TypedWordPending);
    EXPECT_EQ(SpellStateOf(b.doc).Status, bsRunning);
}

TEST_F(SpellBackgroundTest, TypedWordIsMarkedAfterFiveSecondsAndNeverWhileTheCaretIsIn)
{
    const int32_t par = Para(u"the teh");
    Caret(par, 7);
    RestartBackgroundSpellcheck(b.doc);
    // The word is found from the caret, which stands at offset 7, right at the end of "teh". That
    // position still counts as being in the word.
    RememberTypedWord(b.doc, true);
    ASSERT_TRUE(SpellStateOf(b.doc).TypedWordPending);
    // Slices and painted lines pass the word the caret is in.
    g_now += 4000;
    RunToEnd();
    // Painting a line can check it too, so this path has to pass over the word as the timer does.
    LinePaintServices.CheckSpelling(b.doc, *b.doc.Par(par), 0, b.doc.GetParLength(par));
    EXPECT_EQ(Marks(par), "");
    // While a character goes in the word holds the caret even without a pending word.
    SpellStateOf(b.doc).TypedWordPending = false;
    SpellStateOf(b.doc).TypingInWord = true;
    // Makes the paragraph count as unchecked. Otherwise the range check could skip it, and the
    // missing mark would prove nothing about the caret.
    b.doc.Par(par)->SpellStamp = 0;
    TDocRange line;
    SetDocRange(par, 0, par, 7, line);
    RunBackgroundSpellcheck(b.doc, rsRange, &line);
    EXPECT_EQ(Marks(par), "");
    SpellStateOf(b.doc).TypingInWord = false;
    // Five seconds after it was remembered the timer checks it.
    RestartBackgroundSpellcheck(b.doc);
    RememberTypedWord(b.doc, true);
    // The wait is counted from the call to RememberTypedWord: at 4999 milliseconds the word is
    // still left alone, and one more makes the full 5000.
    g_now += 4999;
    BackgroundProofingStep(&b.doc);
    EXPECT_EQ(Marks(par), "");
    g_now += 1;
    BackgroundProofingStep(&b.doc);
    EXPECT_EQ(Marks(par), "teh");
}

// Two ways for marks to go stale: an edit affects its own paragraph only, while a dictionary
// change raises the generation and so affects the paragraphs of the whole document.
TEST_F(SpellBackgroundTest, ChangedTextAndANewGenerationDropMarks)
{
    const int32_t first = Para(u"teh one");
    const int32_t second = Para(u"the wrold");
    RestartBackgroundSpellcheck(b.doc);
    RunToEnd();
    // "one" is marked because the small lexicon lacks it, not because it is misspelt.
    ASSERT_EQ(Marks(first), "teh|one");
    ASSERT_EQ(Marks(second), "wrold");
    // An edit of the paragraph leaves its record stale.
    b.doc.Par(first)->ContentChanged();
    EXPECT_EQ(Marks(first), "");
    EXPECT_EQ(Marks(second), "wrold");
    // Adding a word to a dictionary: every mark goes and the walk starts at the top.
    TSpellchecker* sc = Checker(1033);
    ASSERT_NE(sc, nullptr);
    const int32_t generation = GetSpellcheckManager().Generation;
    // Puts the walk in the middle of the second paragraph, so that the zero expected below can
    // only come from a restart.
    SpellStateOf(b.doc).Progress = {1, 3, 0, 0};
    ASSERT_TRUE(sc->AddWordToDictionary("wrold", 0));
    EXPECT_GT(GetSpellcheckManager().Generation, generation);
    EXPECT_EQ(Marks(second), "");
    EXPECT_EQ(SpellStateOf(b.doc).Status, bsRunning);
    EXPECT_EQ(SpellStateOf(b.doc).Progress.Par, 0);
    // The new walk finds the same two problems in the first paragraph but none in the second, as
    // "wrold" is now a known word.
    RunToEnd();
    EXPECT_EQ(Marks(first), "teh|one");
    EXPECT_EQ(Marks(second), "");
}

TEST_F(SpellBackgroundTest, SlicesStopAfterTenMillisecondsOfTheClock)
{
    // The text has 32 characters and is repeated 40 times, which gives 1280 in a paragraph and
    // 64000 in 50 of them. That is too much for one slice, and since the lexicon has all the words
    // the walk ends without problems.
    std::u16string line;
    for (int i = 0; i < 40; ++i)
        line += u"the world is here and this text ";
    for (int i = 0; i < 50; ++i)
        Para(line.c_str());
    RestartBackgroundSpellcheck(b.doc);
    // Each reading of the clock moves it by one millisecond.
    g_step = 1;
    int steps = 0;
    while (SpellStateOf(b.doc).Status == bsRunning && steps < 100000) {
        const uint32_t before = g_now;
        BackgroundProofingStep(&b.doc);
        // A slice reads the clock at its start and after each chunk.
        EXPECT_LE(g_now - before, 12u);
        ++steps;
    }
    EXPECT_EQ(SpellStateOf(b.doc).Status, bsComplete);
    EXPECT_GT(steps, 10);
}

TEST_F(SpellBackgroundTest, CheckedParagraphsAreSkippedWithTheirFindings)
{
    // The only problem is in paragraph 1200, beyond the reach of the first tick after the restart.
    for (int i = 0; i < 1500; ++i)
        Para(i == 1200 ? u"a wrold" : u"the world");
    RestartBackgroundSpellcheck(b.doc);
    RunToEnd();
    ASSERT_EQ(SpellStateOf(b.doc).Status, bsCompleteProblems);
    // A restart walks nothing again: two ticks step over 1025 paragraphs each.
    RestartBackgroundSpellcheck(b.doc);
    g_clockReads = 0;
    BackgroundProofingStep(&b.doc);
    // The first tick passes paragraphs 0 to 1024 and stops at 1025. The second could go on to
    // 2050, so it reaches the end at 1500 and meets the kept mark of paragraph 1200 on its way.
    EXPECT_EQ(SpellStateOf(b.doc).Progress.Par, 1025);
    BackgroundProofingStep(&b.doc);
    EXPECT_EQ(SpellStateOf(b.doc).Status, bsCompleteProblems);
    // The clock is read when text is checked, so no reading at all shows that the stamps alone
    // were enough.
    EXPECT_EQ(g_clockReads, 0);
}

// The caret lands at the end of each word found: "wrold" covers 4 to 9 and "teh" 13 to 16, hence
// the offsets 9 and 16.
TEST_F(SpellBackgroundTest, NextProblemGoesToEachMisspellingInTurn)
{
    const int32_t par = Para(u"the wrold is teh book");
    Caret(par, 0);
    RestartBackgroundSpellcheck(b.doc);
    RunToEnd();
    ASSERT_EQ(SpellStateOf(b.doc).Status, bsCompleteProblems);
    ASSERT_TRUE(GoToNextProblem());
    EXPECT_EQ(b.doc.Caret.Offset, 9);
    EXPECT_EQ(GetSpellcheckManager().CaretText, "wrold");
    ASSERT_TRUE(GoToNextProblem());
    EXPECT_EQ(b.doc.Caret.Offset, 16);
    // From the last one the walk goes round to the first.
    ASSERT_TRUE(GoToNextProblem());
    EXPECT_EQ(b.doc.Caret.Offset, 9);
}

// Hold and resume form a pair around a message box. In between, as-you-type checking reports
// itself off while the painter is told that a check is running.
TEST_F(SpellBackgroundTest, MessageBoxesHoldCheckingButKeepTheMarks)
{
    const int32_t par = Para(u"teh");
    RestartBackgroundSpellcheck(b.doc);
    RunToEnd();
    ASSERT_TRUE(HoldSpellingForBox());
    EXPECT_FALSE(SpellcheckAsYouTypeOn());
    EXPECT_TRUE(LinePaintServices.SpellcheckRunning());
    // A restart is accepted during the hold, but the step after it does no work: even this
    // document of one word stays in the running state until the hold ends.
    RestartBackgroundSpellcheck(b.doc);
    b.doc.Par(par)->ContentChanged();
    BackgroundProofingStep(&b.doc);
    EXPECT_EQ(SpellStateOf(b.doc).Status, bsRunning);
    ResumeSpellingAfterBox();
    EXPECT_TRUE(SpellcheckAsYouTypeOn());
    EXPECT_FALSE(LinePaintServices.SpellcheckRunning());
    RunToEnd();
    EXPECT_EQ(Marks(par), "teh");
}

// "world" covers 4 to 9, "is" 10 to 12 and "here" 13 to 17. The first range grows to 4 to 9; the
// second starts inside "world" and ends at 10, where "is" begins, so it grows to 4 to 12 and the
// two become one. The empty range grows to the whole of "here" and stays separate, as the space at
// 12 lies between them.
TEST_F(SpellBackgroundTest, NormalizedRangesCoverWholeWordsOnce)
{
    const int32_t par = Para(u"the world is here");
    std::vector<TDocRange> ranges(3);
    SetDocRange(par, 5, par, 6, ranges[0]);  // inside "world"
    SetDocRange(par, 7, par, 10, ranges[1]); // "ld is"
    SetDocRange(par, 14, par, 14, ranges[2]); // empty, inside "here"
    NormalizeCheckRanges(b.doc, ranges);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].Start.Offset, 4);
    EXPECT_EQ(ranges[0].End.Offset, 12);
    EXPECT_EQ(ranges[1].Start.Offset, 13);
    EXPECT_EQ(ranges[1].End.Offset, 17);
}

// Written and read by the question hooks below, which capture nothing. Each test sets the counter
// to zero itself.
int g_asked = 0;
int32_t g_askedLanguage = 0;
bool g_answerYes = true;

TEST_F(SpellBackgroundTest, TextMarkedWithAWrongLanguageIsCorrectedInOneStepOnYes)
{
    RegisterFormatOperations();
    RegisterInsertOperations();
    // Switched on before the correction, which is undone at the end of the test.
    b.doc.RecordsUndo = 1;
    auto savedAsk = ProofingServices.AskWrongLanguage;
    ProofingServices.AskWrongLanguage = [](TDoc&, int32_t language) {
        ++g_asked;
        g_askedLanguage = language;
        return g_answerYes;
    };
    g_asked = 0;
    g_answerYes = true;
    // Long enough for the question: fewer than one problem in 70 characters with English.
    const int32_t english = Para(u"the world is here and this text is a good book, the world is here and this is a "
                                 u"good text and a book, and this good world is here and a text is a book, the good "
                                 u"book is here and the world is a text",
                                 1036);
    const int32_t none = Para(u"xyzzy", NoLanguage);
    RestartBackgroundSpellcheck(b.doc);
    RunToEnd();
    ASSERT_EQ(SpellStateOf(b.doc).Status, bsCompleteProblems);
    // The walk does not ask by itself. It leaves a request, and further timer steps work on it
    // until the question has been put.
    ASSERT_TRUE(SpellStateOf(b.doc).LanguageCheckRequest);
    for (int i = 0; i < 200 && SpellStateOf(b.doc).LanguageCheckRequest; ++i)
        BackgroundProofingStep(&b.doc);
    // One question for the document, with English as the suggested language; the hook's yes then
    // changes the text.
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(g_askedLanguage, 1033);
    EXPECT_EQ(b.doc.Par(english)->LanguageAt(3), 1033);
    // Only the text with the wrong language changes; a paragraph marked as having no language
    // keeps that.
    EXPECT_EQ(b.doc.Par(none)->LanguageAt(3), NoLanguage);
    EXPECT_EQ(DocPropsOf(b.doc).DefaultLanguage, 1033);
    // The whole correction is one undo step.
    UndoStep(&b.doc, false);
    EXPECT_EQ(b.doc.Par(english)->LanguageAt(3), 1036);
    EXPECT_NE(DocPropsOf(b.doc).DefaultLanguage, 1033);
    ProofingServices.AskWrongLanguage = savedAsk;
}

// The text is the same kind as in the test before, long enough to raise the question, so the
// single call counted at the end is due to the answer.
TEST_F(SpellBackgroundTest, NoToTheLanguageQuestionNeverAsksAgain)
{
    auto savedAsk = ProofingServices.AskWrongLanguage;
    ProofingServices.AskWrongLanguage = [](TDoc&, int32_t) {
        ++g_asked;
        return false;
    };
    g_asked = 0;
    const int32_t par = Para(u"the world is here and this text is a good book, the world is here and this is a good "
                             u"text and a book, and this good world is here and a text is a book, the good book is "
                             u"here and the world is a text",
                             1036);
    for (int round = 0; round < 2; ++round) {
        // Makes the paragraph stale, so that the second round really checks it again and finds the
        // same problems.
        b.doc.Par(par)->ContentChanged();
        RestartBackgroundSpellcheck(b.doc);
        RunToEnd();
        // Ends at once when a round leaves no request; the limit of 200 keeps a request that is
        // never settled from looping on.
        for (int i = 0; i < 200 && SpellStateOf(b.doc).LanguageCheckRequest; ++i)
            BackgroundProofingStep(&b.doc);
    }
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(b.doc.Par(par)->LanguageAt(3), 1036);
    ProofingServices.AskWrongLanguage = savedAsk;
}

} // namespace
