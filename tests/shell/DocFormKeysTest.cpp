// The document window's keys offscreen: synthetic key events go through the
// layer's translation, the key decision chain and the typing road into the
// document, and the window shows the result.
#include <gtest/gtest.h>

#include "foundation/Options.h"

#include "foundation/EntryPoints.h"
#include "foundation/Lists.h"

#include "document/Shapes.h"

#include "commands/HotKeys.h"
#include "document/Tables.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Hooks.h"
#include "document/UndoText.h"
#include "foundation/Program.h"
#include "layout/Caret.h"
#include "layout/Paginate.h"
#include "layout/ScrollSelected.h"
#include "platform/Input.h"
#include "platform/WinBase.h"
#include "platform/Window.h"
#include "shell/DocFormKeys.h"
#include "shell/ShellHooks.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::testing::GrabPixel;
using zrv::platform::testing::ModAlt;
using zrv::platform::testing::ModCtrl;
using zrv::platform::testing::ModShift;
using zrv::platform::testing::Pump;
using zrv::platform::testing::SendKey;

// Hot key commands are recorded here and not run: the two hooks are replaced so that each command
// counts as enabled and its id lands in Executed. A test can then tell whether a key was used up
// by typing, by the table or by a hot key, without any command changing the document.
class DocFormKeysTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
        zrv::platform::ResetInputState();
        CreateHotKeyManager();
        // The list is static and outlives a single test, so ids left by an earlier one have to go
        // before the hooks can add new ones.
        Executed.clear();
        HotKeyHooks().ExecuteCommand = [](int32_t id) { Executed.push_back(id); };
        HotKeyHooks().IsCommandEnabled = [](int32_t) { return true; };
    }
    void TearDown() override
    {
        // The defaults are taken from a freshly built THotKeyHooks, so a test that puts in its own
        // ExecuteCommand needs no clean-up of its own. The base class is torn down last, in the
        // reverse order of SetUp.
        HotKeyHooks().ExecuteCommand = THotKeyHooks{}.ExecuteCommand;
        HotKeyHooks().IsCommandEnabled = THotKeyHooks{}.IsCommandEnabled;
        FreeHotKeyManager();
        ShellTest::TearDown();
    }

    // Call this before Press, Type, Text, At or Dark, as it sets the Doc and Form they use. The
    // body brings its own paragraphs; the wrapper adds one font and \fs24, which is 12 points
    // because RTF counts in half points. A failed open is reported but does not stop the function.
    TDoc* OpenRtf(const std::string& body)
    {
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 " + body + "}";
        EXPECT_TRUE(Open(Write("k.rtf", rtf)));
        Doc = GetActiveDoc();
        Form = FormOf(Doc);
        SetFocus(Form->Handle());
        Pump();
        return Doc;
    }

    // A key pressed and released, with the characters it types.
    void Press(int vk, const std::u16string& text = {}, unsigned mods = 0)
    {
        // The characters travel with the key-down event only; the release carries none, so nothing
        // can be typed twice.
        SendKey(Form->Handle(), vk, true, text, mods);
        SendKey(Form->Handle(), vk, false, {}, mods);
        Pump();
    }
    // Letters get their own virtual key, for example 'd' gives 'D', and capitals also get Shift.
    // Any other character, such as a digit or a comma, goes out as VK_SPACE with the real
    // character as the event's text. Each UTF-16 unit becomes a separate key press, so a surrogate
    // pair has to go through Press in one piece.
    void Type(const std::u16string& s)
    {
        for (char16_t c : s) {
            const bool upper = c >= u'A' && c <= u'Z';
            const int vk = c >= u'a' && c <= u'z' ? c - u'a' + 'A' : (upper ? int(c) : int(VK_SPACE));
            Press(vk, std::u16string(1, c), upper ? int(ModShift) : 0);
        }
    }
    // Length counts the paragraph mark, which is left out: "text" has Length 5 and the loop stops
    // after index 3. An empty paragraph gives an empty string.
    std::u16string Text(int32_t par)
    {
        std::u16string s;
        const TPar& p = *Doc->Par(par);
        for (int32_t i = 0; i + 1 < p.Length; ++i)
            s += p.CharAt(i);
        return s;
    }
    // Besides placing the caret this resets the remembered column to 0x80000000, the value that
    // stands for none. Otherwise an Up or Down that follows would aim at the column of an earlier
    // vertical move.
    void At(int32_t par, int32_t offset)
    {
        MoveCaretTo(*Doc, par, offset, 0);
        Form->DesiredCaretX = int32_t(0x80000000);
    }
    // Dark pixels of the window in a client band.
    int Dark(const RECT& r)
    {
        int n = 0;
        // The right and bottom edges are excluded, as usual for a RECT.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t p = GrabPixel(Form->Handle(), x, y);
                // The three colour channels are added up: white gives 765 and black 0, so a pixel
                // counts as dark below 300, an average under 100 per channel. Paler greys, such as
                // the faint edges of smoothed letters, are not counted.
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300)
                    ++n;
            }
        return n;
    }

    // Doc and Form stay null until OpenRtf sets them, and they dangle once the document is closed.
    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
    // Static because the hook lambdas capture nothing and could not reach a member of the fixture
    // object.
    static inline std::vector<int32_t> Executed;
};

TEST_F(DocFormKeysTest, TypedTextShowsInTheWindowAndUndoesAsOneGroup)
{
    OpenRtf("\\pard Dear friend,\\par \\pard Best wishes\\par");
    TIntRect line;
    // Offset 12 is the end of "Dear friend,", just before the paragraph mark.
    ASSERT_TRUE(GetCaretPixelRect(*Doc, TDocPos{0, 12, 0, 0}, line));
    // The caret rectangle is in document pixels. Taking off the scroll origin and adding the text
    // area's corner gives the client coordinates that GrabPixel is asked for.
    const TIntPoint o = {Form->TextArea.left - ViewOf(*Doc).ScrollOrigin.X,
                         Form->TextArea.top - ViewOf(*Doc).ScrollOrigin.Y};
    // Right of the line's old end: empty until the typed text pushes it there.
    const RECT beyond{o.X + line.Right + 4, o.Y + line.Top, o.X + line.Right + 60, o.Y + line.Bottom};
    // This has to be zero before typing, or the dark pixels counted afterwards would not prove
    // that the typed text put them there.
    EXPECT_EQ(Dark(beyond), 0);
    Type(u"Hello WWW ");
    EXPECT_EQ(Text(0), u"Hello WWW Dear friend,");
    EXPECT_EQ(Doc->Caret.Offset, 10);
    EXPECT_GT(Dark(beyond), 20) << "the typed text is painted in the text's own font";
    // Words typed one after another come back in groups, not one undo per letter.
    UndoStep(Doc, true);
    EXPECT_NE(Text(0), u"Hello WWW Dear friend,");
    // One undo has been made already, so the count starts at 1. An undo per letter would take ten
    // steps for the ten characters typed; at most four are allowed, and the bound of 10 keeps the
    // loop from running on if the text never comes back.
    int undos = 1;
    while (Text(0) != u"Dear friend," && undos < 10) {
        UndoStep(Doc, true);
        ++undos;
    }
    EXPECT_EQ(Text(0), u"Dear friend,");
    EXPECT_LE(undos, 4);
}

// With the option on, a typed letter is drawn large and shrinks in frames of
// the window's timer until the view shows it as it is; white space, and
// typing with the option off, animate nothing.
TEST_F(DocFormKeysTest, ATypedLetterIsAnimatedWhenTheOptionIsOn)
{
    OpenRtf("\\pard Dear friend,\\par");
    TGeneralOptions* g = LiveOptions().General;
    ASSERT_NE(g, nullptr);
    // The options are shared with whatever runs next, so the flags are put back on the last line.
    // The checks in between are EXPECTs, which do not leave the test early and so cannot skip
    // that.
    const uint32_t saved = g->FlagsDOff;
    struct Case {
        const char* name;
        bool on;
        char16_t typed;
        bool animates;
    } cases[] = {
        {"a letter with the option on", true, u'W', true},
        {"a space", true, u' ', false},
        {"a letter with the option off", false, u'W', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the animation bit differs between the cases; the other flags keep their saved
        // values.
        g->FlagsDOff = c.on ? saved | dofTypingAnimation : saved & ~uint32_t(dofTypingAnimation);
        Type(std::u16string(1, c.typed));
        EXPECT_EQ(TypingAnimationState(*Doc) >= 3, c.animates) << "the painter met the letter";
        // Type has already pumped messages, so the state seen here may be past its start. The
        // highest value is followed from this point on.
        int highest = TypingAnimationState(*Doc);
        const uint32_t start = GetTickCount();
        // The state falls back to 0 when the animation is over, so for a case that animates
        // nothing the loop does not run at all. The limit of 3000 ms keeps a stalled animation
        // from hanging the test.
        while (TypingAnimationState(*Doc) != 0 && GetTickCount() - start < 3000) {
            Pump(30);
            highest = std::max<int>(highest, TypingAnimationState(*Doc));
        }
        EXPECT_EQ(TypingAnimationState(*Doc), 0);
        if (c.animates)
            EXPECT_GE(highest, 12) << "the timer drew the frames";
    }
    // All three characters are in the text whether or not they were animated: W, a space and W, in
    // front of the old text.
    EXPECT_EQ(Text(0), u"W WDear friend,");
    g->FlagsDOff = saved;
}

TEST_F(DocFormKeysTest, TypingIntoThreeRangesIsUndoneByOneUndo)
{
    OpenRtf("\\pard one two three!\\par");
    TCompoundFragment& sel = SelectionRanges(*Doc);
    // The count is set first because the ranges below are filled in by index. They cover "one" at
    // 0 to 3, "two" at 4 to 7 and "three" at 8 to 13, leaving out the spaces and the "!".
    sel.SetCount(3);
    sel.GetRange(0) = TDocRange{{0, 0, 0, 0}, {0, 3, 0, 0}};
    sel.GetRange(1) = TDocRange{{0, 4, 0, 0}, {0, 7, 0, 0}};
    sel.GetRange(2) = TDocRange{{0, 8, 0, 0}, {0, 13, 0, 0}};
    Type(u"X");
    EXPECT_EQ(Text(0), u"X X X!");
    UndoStep(Doc, true);
    EXPECT_EQ(Text(0), u"one two three!");
    // An arrow key ends typing into the ranges.
    RedoStep(Doc);
    Press(VK_LEFT);
    EXPECT_FALSE(Doc->Flag(dfMultiOvertype));
}

TEST_F(DocFormKeysTest, ShiftExtendsFromTheAnchorAndTypingReplacesTheSelection)
{
    OpenRtf("\\pard Hello world\\par");
    At(0, 11);
    // From the end of the text the word step goes back over "world", from 11 to 6. The range is
    // kept in document order while the anchor stays at 11, so it is the anchor that shows which
    // end the caret moves.
    Press(VK_LEFT, {}, ModShift | ModCtrl);
    ASSERT_TRUE(HasSelection(*Doc));
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).Start.Offset, 6);
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).End.Offset, 11);
    EXPECT_EQ(Doc->SelAnchor.Offset, 11);
    // The first letter replaces the selected word and the others follow it at the caret.
    Type(u"there");
    EXPECT_EQ(Text(0), u"Hello there");
    // Shift+Right past the start shrinks from the anchor and then grows the other way.
    At(0, 5);
    // The anchor is 5. Two steps left take the caret to 4 and then 3, one step right brings it
    // back to 4, and the selection is left at 4 to 5.
    Press(VK_LEFT, {}, ModShift);
    Press(VK_LEFT, {}, ModShift);
    Press(VK_RIGHT, {}, ModShift);
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).Start.Offset, 4);
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).End.Offset, 5);
    // A plain arrow collapses the selection to its side.
    Press(VK_RIGHT);
    EXPECT_FALSE(HasSelection(*Doc));
    EXPECT_EQ(Doc->Caret.Offset, 5);
}

// Paragraphs, a table of two cells, a paragraph with a footnote and a header.
const char* const kFixture =
    "{\\header \\pard Head line\\par}"
    "\\pard Alpha beta gamma\\par "
    "\\trowd\\cellx2500\\cellx6000\\intbl One\\cell Two and more\\cell\\row "
    "\\pard After the table text\\par "
    "\\pard Last{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Note text here.}\\par";

// The paragraphs of kFixture count as follows: 0 is "Alpha beta gamma", 1 and 2 are the two cells,
// 3 is the row end, 4 is the text after the table and 5 the paragraph with the footnote. The tests
// below that open kFixture rely on these numbers.
TEST_F(DocFormKeysTest, CaretKeysMoveAsTheTableSays)
{
    OpenRtf(kFixture);
    ASSERT_EQ(Text(0), u"Alpha beta gamma");
    ASSERT_EQ(Text(4), u"After the table text");
    // Story 0 is the main text. The notes and the header have paragraphs of their own, so the
    // document's last paragraph would be the wrong target for Ctrl+End.
    const int32_t lastMain = Doc->StoryLastParagraph(0);
    struct Case {
        const char* name;
        int32_t par, offset;
        int key;
        unsigned mods;
        // A wantOffset of -1 leaves the offset unchecked, because where a vertical move lands
        // within a line depends on the layout.
        int32_t wantPar, wantOffset;
    };
    // The table is built after the document is open because the Ctrl+End row reads a paragraph
    // length from it; one less than the length is the place before the mark. In "Alpha beta gamma"
    // the word "beta" starts at 6, so Ctrl+Right from 0 and Ctrl+Left from 8 both end there.
    const Case cases[] = {
        {"Home", 0, 6, VK_HOME, 0, 0, 0},
        {"End", 0, 6, VK_END, 0, 0, 16},
        {"Right into the next paragraph", 0, 16, VK_RIGHT, 0, 1, 0},
        {"Left back before the mark", 1, 0, VK_LEFT, 0, 0, 16},
        {"Left at the document start", 0, 0, VK_LEFT, 0, 0, 0},
        {"Ctrl+Right", 0, 0, VK_RIGHT, ModCtrl, 0, 6},
        {"Ctrl+Left", 0, 8, VK_LEFT, ModCtrl, 0, 6},
        {"Ctrl+Down", 0, 3, VK_DOWN, ModCtrl, 1, 0},
        {"Ctrl+Up to the paragraph start", 4, 3, VK_UP, ModCtrl, 4, 0},
        {"Ctrl+Home", 4, 3, VK_HOME, ModCtrl, 0, 0},
        {"Ctrl+End stays in the main text", 0, 0, VK_END, ModCtrl, lastMain, Doc->GetParLength(lastMain) - 1},
        {"Down from the first cell leaves the row", 1, 1, VK_DOWN, 0, 4, -1},
        {"Up from below the table enters the cell above", 4, 0, VK_UP, 0, 1, -1},
        {"Down into the table", 0, 2, VK_DOWN, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caret is placed anew for each case, so the cases do not depend on their order.
        At(c.par, c.offset);
        Press(c.key, {}, c.mods);
        EXPECT_EQ(Doc->Caret.Par, c.wantPar);
        if (c.wantOffset >= 0) {
            EXPECT_EQ(Doc->Caret.Offset, c.wantOffset);
        }
        EXPECT_FALSE(HasSelection(*Doc));
    }
}

TEST_F(DocFormKeysTest, VerticalMovesKeepTheirColumn)
{
    OpenRtf(kFixture);
    // From under "Two" in the second cell, Up and Down come back to the same cell.
    At(4, 18);
    TIntRect start;
    ASSERT_TRUE(GetCaretPixelRect(*Doc, Doc->Caret, start));
    // The trip goes through paragraphs 4, 2, 0, 2 and 4. The row end, paragraph 3, is never a
    // stop. The first Up takes its column from the caret, since At has cleared the remembered one.
    Press(VK_UP);
    EXPECT_EQ(Doc->Caret.Par, 2) << "the cell above at the same x, not the first cell";
    Press(VK_UP);
    EXPECT_EQ(Doc->Caret.Par, 0);
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(Doc->Caret.Par, 4);
    TIntRect back;
    ASSERT_TRUE(GetCaretPixelRect(*Doc, Doc->Caret, back));
    EXPECT_NEAR(back.Left, start.Left, 8) << "the column survives the trip through the shorter lines";
    // Any other key forgets the column.
    Press(VK_LEFT);
    EXPECT_EQ(Form->DesiredCaretX, int32_t(0x80000000));
}

// Each Page Down moves the caret on by about a window's height of lines, not
// only the first; Page Up comes back the same way.
TEST_F(DocFormKeysTest, RepeatedPageKeysMoveAWindowEach)
{
    // Each paragraph is short enough for one line, so differences between paragraph numbers count
    // lines.
    std::string body;
    for (int i = 0; i < 300; ++i)
        body += "Line " + std::to_string(i) + "\\par ";
    OpenRtf(body);
    At(0, 0);
    std::vector<int32_t> pars{Doc->Caret.Par};
    for (int i = 0; i < 3; ++i) {
        Press(VK_NEXT);
        pars.push_back(Doc->Caret.Par);
    }
    const int32_t first = pars[1] - pars[0];
    // Half of the first step is the measure for the later ones, so it must be large enough to mean
    // something: after a first step of 30, each later one has to exceed 15.
    ASSERT_GT(first, 5);
    // A step over a page's margins takes fewer lines, but never only one.
    for (size_t i = 2; i < pars.size(); ++i)
        EXPECT_GT(pars[i] - pars[i - 1], first / 2) << "press " << i;
    // Three presses down and two up should end near where the first press down ended, give or take
    // three lines.
    for (int i = 0; i < 2; ++i)
        Press(VK_PRIOR);
    EXPECT_NEAR(Doc->Caret.Par, pars[1], 3);
}

TEST_F(DocFormKeysTest, CtrlHomeShowsTheFirstPageFromItsTop)
{
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "Line " + std::to_string(i) + "\\par ";
    OpenRtf(body);
    At(0, 0);
    Press(VK_END, {}, ModCtrl);
    // The view has to have scrolled away first, or finding it at 0 after Ctrl+Home would prove
    // nothing.
    ASSERT_GT(ViewOf(*Doc).ScrollOrigin.Y, 0);
    Press(VK_HOME, {}, ModCtrl);
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(ViewOf(*Doc).ScrollOrigin.Y, 0);
    // From the second line the view is already at the top and stays there.
    At(1, 0);
    Press(VK_HOME, {}, ModCtrl);
    EXPECT_EQ(ViewOf(*Doc).ScrollOrigin.Y, 0);
}

TEST_F(DocFormKeysTest, CtrlHomeInANoteStaysInTheNotes)
{
    OpenRtf(kFixture);
    // Story 1 holds the notes. Paragraph numbers run on through the stories, so its first
    // paragraph comes after the main text and cannot be 0.
    const int32_t first = Doc->StoryFirstParagraph(1);
    ASSERT_GT(first, 0);
    At(first, 5);
    Press(VK_HOME, {}, ModCtrl);
    EXPECT_EQ(Doc->StoryOfParagraph(Doc->Caret.Par), 1);
    EXPECT_EQ(Doc->Caret.Par, first);
    EXPECT_EQ(Doc->Caret.Offset, 0);
}

TEST_F(DocFormKeysTest, ShiftTabInATableGoesToThePreviousCell)
{
    OpenRtf(kFixture);
    At(2, 1);
    Press(VK_TAB, {}, ModShift);
    // Moving to a cell selects its content without the cell mark: "One" is 0 to 3.
    ASSERT_TRUE(HasSelection(*Doc));
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).Start.Par, 1);
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).Start.Offset, 0);
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).End.Offset, 3);
    EXPECT_TRUE(Executed.empty()) << "the table takes Tab before the hot keys";
}

TEST_F(DocFormKeysTest, TabMovesToTheNextCellAndAddsARowAfterTheLast)
{
    OpenRtf(kFixture);
    At(1, 1);
    Press(VK_TAB);
    ASSERT_TRUE(HasSelection(*Doc));
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).Start.Par, 2);
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).End.Offset, 12);
    const int32_t before = Doc->ParCount();
    // The caret is in the last cell now, so this Tab adds a row. Its cells become paragraphs 4 and
    // 5 and its row end 6, which pushes the text after the table from 4 to 7.
    Press(VK_TAB);
    EXPECT_EQ(Doc->ParCount(), before + 3) << "a row of two cells and its row end";
    EXPECT_EQ(Doc->Caret.Par, 4);
    EXPECT_TRUE(IsRowEndMark(*Doc, 6));
    EXPECT_TRUE(Executed.empty());
}

TEST_F(DocFormKeysTest, BackspaceAtTheStartOfAListParagraph)
{
    OpenRtf("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
            "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
            "\\pard\\ls1 first\\par \\pard\\ls1 second\\par");
    // An undefined attribute is ruled out before the value is read; a defined value of 0 means the
    // paragraph is in no list.
    auto listed = [&](int32_t par) {
        const TParFormat& f = Doc->Par(par)->Format;
        return !IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList) != 0;
    };
    ASSERT_TRUE(listed(1));
    // With list levels on Tab and Backspace (the default), Backspace promotes the item.
    At(1, 0);
    Press(VK_BACK);
    // The command is recorded but not run, so the paragraph still has its number for the second
    // half of the test.
    EXPECT_EQ(Executed, std::vector<int32_t>{9340});
    // Without that option the number goes, and the key is used up either way.
    Executed.clear();
    // The bit is cleared for a single key press and set again before the checks, so a failing
    // check cannot leave the shared options changed.
    LiveOptions().Edit->Flags &= ~0x400u;
    Press(VK_BACK);
    LiveOptions().Edit->Flags |= 0x400u;
    EXPECT_FALSE(listed(1));
    EXPECT_EQ(Text(1), u"second");
    EXPECT_TRUE(Executed.empty()) << "not run as the delete command";
}

TEST_F(DocFormKeysTest, HotKeysAndTheKeyLock)
{
    OpenRtf("\\pard text\\par");
    // Ctrl+S is a hot key by itself and records 180. Ctrl+K only opens a chord, which the Y
    // completes as 3280. The Y carries its character, so a chord that did not use up the key would
    // show in the text.
    Press('S', {}, ModCtrl);
    Press('K', {}, ModCtrl);
    Press('Y', u"y");
    EXPECT_EQ(Executed, (std::vector<int32_t>{180, 3280}));
    EXPECT_EQ(Text(0), u"text") << "the chord's second key types nothing";
    Executed.clear();
    // While this bit is set, neither the hot key nor the letter gets through. It is cleared before
    // the checks so that the lock does not outlast them.
    ProgramState().StateFlags |= 0x8000;
    Press('S', {}, ModCtrl);
    Type(u"a");
    ProgramState().StateFlags &= ~0x8000;
    EXPECT_TRUE(Executed.empty());
    EXPECT_EQ(Text(0), u"text");
}

TEST_F(DocFormKeysTest, AltGrTypesItsCharacterAndIsNoHotKey)
{
    OpenRtf("\\pard x\\par");
    // The right Alt key is held down by its own event while Q arrives with the character "@".
    // Windows reports AltGr as Ctrl+Alt, so a key typed with it could be mistaken for a hot key.
    SendKey(Form->Handle(), VK_RMENU, true);
    Press('Q', u"@");
    SendKey(Form->Handle(), VK_RMENU, false);
    Pump();
    EXPECT_TRUE(Executed.empty());
    EXPECT_EQ(Text(0), u"@x");
}

TEST_F(DocFormKeysTest, AltWithKeypadDigitsTypesTheCode)
{
    OpenRtf("\\pard x\\par");
    struct Case {
        const char* digits;
        char16_t want;
    };
    // The same digits mean different characters with and without a leading zero: 233 gives U+0398
    // from the OEM set, 0233 gives U+00E9 from the Windows set. 8364 is too large for either and
    // is taken as a Unicode number, the euro sign.
    for (const Case& c : {Case{"233", u'\u0398'}, Case{"0233", u'\u00E9'}, Case{"8364", u'\u20AC'}, Case{"1", u'\u263A'}}) {
        SCOPED_TRACE(c.digits);
        // Each case types at the very start, in front of what the earlier ones left, so the new
        // character is at index 0 and the comma at index 1.
        At(0, 0);
        SendKey(Form->Handle(), VK_MENU, true, {}, ModAlt);
        for (const char* d = c.digits; *d; ++d) {
            // The digits carry their own characters, as a real keypad would send them, yet they
            // must be collected and not typed.
            SendKey(Form->Handle(), VK_NUMPAD0 + (*d - '0'), true, std::u16string(1, char16_t(*d)), ModAlt);
            SendKey(Form->Handle(), VK_NUMPAD0 + (*d - '0'), false, {}, ModAlt);
        }
        // Letting go of Alt ends the number, so the character is looked for only after this event.
        SendKey(Form->Handle(), VK_MENU, false);
        Pump();
        EXPECT_EQ(Doc->Par(0)->CharAt(0), c.want);
        Type(u",");
        EXPECT_EQ(Doc->Par(0)->CharAt(1), u',') << "the key typed next is not swallowed";
    }
    EXPECT_TRUE(Executed.empty()) << "Alt+digit window commands stay unrun while digits are typed";
}

TEST_F(DocFormKeysTest, AltXConvertsBothWays)
{
    OpenRtf("\\pard x\\par");
    At(0, 0);
    // AutoCorrect off: the typed "a" stays small.
    struct TRestore {
        // The initializer saves the flags when the object is made, before they are set to 0 below.
        // The destructor puts them back however the test is left.
        int32_t Flags = GetOptionsHolder()->AutocorrectFlags;
        ~TRestore() { GetOptionsHolder()->AutocorrectFlags = Flags; }
    } restore;
    GetOptionsHolder()->AutocorrectFlags = 0;
    Type(u"a 263a");
    // Alt+X reads the hex digits before the caret, "263a", and stops at the space, so the first
    // "a" is untouched. The x at the end of the expected text is the document's own; the key types
    // none.
    Press('X', u"x", ModAlt);
    EXPECT_EQ(Text(0), u"a \u263Ax");
    // The caret is now right after the lone "a", which turns into its own code, 0061, and is not
    // read as a hex digit.
    At(0, 1);
    Press('X', u"x", ModAlt);
    EXPECT_EQ(Text(0), u"0061 \u263Ax");
    // At the paragraph start there is nothing to convert.
    At(0, 0);
    Press('X', u"x", ModAlt);
    EXPECT_EQ(Text(0), u"0061 \u263Ax");
}

TEST_F(DocFormKeysTest, CharacterCodesFollowTheirSet)
{
    struct Case {
        const char* code;
        uint32_t want;
    };
    // A leading zero selects the Windows code page, a plain number up to 255 the OEM set, a larger
    // one Unicode, and X starts a hex number. The result 0 means no character: control codes such
    // as 0031, surrogates (55296 is D800), the noncharacter 65534, values above 10FFFF, and a
    // letter in a decimal number.
    const Case cases[] = {
        {"233", 0x0398},   {"0233", 0x00E9}, {"00233", 0x00E9}, {"8364", 0x20AC}, {"08364", 0x20AC},
        {"1", 0x263A},     {"31", 0x25BC},   {"0031", 0},       {"173", 0x00A1},  {"0", 0},
        {"X263a", 0x263A}, {"X1F600", 0x1F600}, {"XD800", 0},   {"55296", 0},     {"X110000", 0},
        {"65534", 0},      {"12a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CharOfCode(c.code, 1252), c.want);
    }
}

TEST_F(DocFormKeysTest, TypingSoundsFollowTheKeys)
{
    struct Case {
        int32_t key, want;
    };
    // Letters count up from 12100 without regard to case, so 'z' gives 12100 + 25. 96 is the
    // keypad's 0 and sounds like the digit, but 97, which is both the keypad's 1 and 'a', is taken
    // as the letter. A key without a sound gives 0.
    for (const Case& c : {Case{'a', 12100}, Case{'A', 12100}, Case{'z', 12125}, Case{'0', 12200}, Case{96, 12200},
                          Case{97, 12100}, Case{32, 12300}, Case{'.', 0}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KeySoundEvent(c.key), c.want);
    }
}

TEST_F(DocFormKeysTest, CharactersAboveLatin1AndPairsAreTyped)
{
    OpenRtf("\\pard x\\par");
    // The virtual key has no say in what is typed; the character comes from the event's text.
    Press(VK_SPACE, u"\u0416");
    Press(VK_SPACE, u"\U0001F600");
    EXPECT_EQ(Text(0), u"\u0416\U0001F600x");
    // The caret counts UTF-16 units: one for the Cyrillic letter and two for the pair.
    EXPECT_EQ(Doc->Caret.Offset, 3);
}


// Words just typed are the words the word keys see (nothing keeps an old
// copy of the paragraph's text from the last paint).
TEST_F(DocFormKeysTest, WordKeysSeeTheTextJustTyped)
{
    OpenRtf("\\pard \\par");
    Type(u"Hello world");
    // The paragraph was empty when opened, so a copy of its text from before the typing would hold
    // no word to step over. The step must find "world" at 6.
    Press(VK_LEFT, {}, ModShift | ModCtrl);
    ASSERT_TRUE(HasSelection(*Doc));
    EXPECT_EQ(SelectionRanges(*Doc).GetRange(0).Start.Offset, 6);
    Type(u"there");
    EXPECT_EQ(Text(0), u"Hello there");
}


// Three floating pictures: two on the first page (the lower one first in
// the text), one on the second.
std::string ThreeShapes()
{
    const std::string png = "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d600000010494441"
                            "54789c63f8cfc000440c28140044d005fba4cfde800000000049454e44ae426082";
    // Each picture is a square of 600 twips, placed relative to its column and to the paragraph it
    // is anchored in.
    auto shape = [&](int left, int top) {
        return "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(left) + "\\shptop" + std::to_string(top) +
               "\\shpright" + std::to_string(left + 600) + "\\shpbottom" + std::to_string(top + 600) +
               "\\shpbxcolumn\\shpbypara\\shpwr3{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv "
               "{\\pict\\pngblip " + png + "}}}}}";
    };
    // The first picture hangs 1500 twips below its paragraph and the second only 100 below the
    // next one, so the second stands higher on the page although it comes later in the text. That
    // is what tells page order from text order.
    return "\\pard First " + shape(2000, 1500) + "paragraph.\\par \\pard Second " + shape(4000, 100) +
           "paragraph.\\par \\pard\\page Third " + shape(1000, 200) + "paragraph.\\par ";
}

TEST_F(DocFormKeysTest, TabGoesFromShapeToShapeInPageOrderAndWrapsAround)
{
    OpenRtf(ThreeShapes());
    ASSERT_NE(Doc->Shapes, nullptr);
    ASSERT_EQ(Doc->Shapes->Count(), 3);
    // Gives the handle of the shape anchored in the paragraph, or 0 if there is none, which the
    // ASSERT below relies on.
    auto anchored = [&](int32_t par) {
        for (int i = 0; i < Doc->Shapes->Count(); ++i)
            if (TShape* s = Doc->Shapes.At(i); s->AnchorPar && s->AnchorPar->GetIndex() == par)
                return s->Handle;
        return 0;
    };
    const int32_t lower = anchored(0), upper = anchored(1), next = anchored(2);
    ASSERT_TRUE(lower && upper && next);
    // Gives 0 unless exactly one shape is selected, so a Tab that added to the selection would
    // fail the check as well.
    auto selected = [&] {
        const TList* l = Doc->SelectionLists[slSelectedShapes];
        return l && l->Count() == 1 ? int32_t(l->Int(0)) : 0;
    };
    // A reference to the document's own pointer, so that a list created here becomes the
    // document's list.
    TList*& l = Doc->SelectionLists[slSelectedShapes];
    if (!l)
        l = new TList;
    l->Clear();
    l->Add(upper);
    // The steps build on each other: each Tab starts from the shape the step before it selected,
    // the first one from the upper picture.
    struct Step {
        unsigned mods;
        int32_t shape, caretPar;
    } steps[] = {
        {0, lower, 0},          // by top on the first page
        {0, next, 2},           // none left there: the next page
        {0, upper, 1},          // wraps to the first page's first
        {ModShift, next, 2},    // back: none before it on its page, so the preceding page wraps round
        {ModShift, lower, 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.shape);
        Press(VK_TAB, {}, st.mods);
        EXPECT_EQ(selected(), st.shape);
        EXPECT_EQ(Doc->Caret.Par, st.caretPar);
    }
    EXPECT_EQ(Doc->ParCount(), 3) << "Tab typed nothing";
}
}

// The one picture is put straight into the list of selected shapes, without a click. With a shape
// selected, the arrow keys move or size the shape and leave the caret where it is.
class ShapeNudgeTest : public DocFormKeysTest {
protected:
    // One floating picture 600 x 900 twips; posh: its horizontal alignment.
    TShape* OpenShape(int posh = 0)
    {
        const std::string png = "89504e470d0a1a0a0000000d4948445200000002000000030802000000368849d600000010494441"
                                "54789c63f8cfc000440c28140044d005fba4cfde800000000049454e44ae426082";
        // Without an alignment the property is left out altogether, so the shape stands at the
        // position given in the RTF.
        const std::string align = posh ? "{\\sp{\\sn posh}{\\sv " + std::to_string(posh) + "}}" : "";
        OpenRtf("\\pard Some {\\shp{\\*\\shpinst\\shpleft2000\\shptop300\\shpright2600\\shpbottom1200"
                "\\shpbxcolumn\\shpbypara\\shpwr3{\\sp{\\sn shapeType}{\\sv 75}}" + align +
                "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + png + "}}}}}text.\\par ");
        EXPECT_NE(Doc->Shapes, nullptr);
        EXPECT_EQ(Doc->Shapes->Count(), 1);
        TShape* s = Doc->Shapes.At(0);
        TList*& l = Doc->SelectionLists[slSelectedShapes];
        if (!l)
            l = new TList;
        l->Clear();
        l->Add(s->Handle);
        return s;
    }
    RECT Laid(TShape& s)
    {
        // Rect is the place the layout gave the shape, so the pages are laid out again before it
        // is read.
        PaginateAll(*Doc);
        return s.Rect;
    }
};

TEST_F(ShapeNudgeTest, ArrowsMoveTheShapeOneUndoStepEach)
{
    TShape* s = OpenShape();
    const RECT start = Laid(*s);
    struct Case {
        int vk;
        int32_t dx, dy;
    } cases[] = {{VK_RIGHT, 20, 0}, {VK_LEFT, -20, 0}, {VK_DOWN, 0, 20}, {VK_UP, 0, -20}};
    // A single press moves the shape by 20 twips, which is one point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        Press(c.vk);
        const RECT r = Laid(*s);
        EXPECT_EQ(r.left - start.left, c.dx);
        EXPECT_EQ(r.top - start.top, c.dy);
        EXPECT_EQ(r.right - r.left, start.right - start.left);
        // Taking the move back with one undo also returns the shape to its start for the next
        // case.
        UndoStep(Doc, true);
        EXPECT_EQ(Laid(*s).left, start.left);
        EXPECT_EQ(Laid(*s).top, start.top);
    }
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Offset, 0) << "the caret stays while shapes move";
}

TEST_F(ShapeNudgeTest, AHeldArrowSpeedsUpAfterTwoSeconds)
{
    TShape* s = OpenShape();
    const RECT start = Laid(*s);
    // Setting the start of the run 2500 ms back makes the key seem held for over two seconds
    // without waiting for it.
    Form->NudgeStartTick = GetTicks() - 2500;
    // Only the key-down is sent, because the release would end the run. The step is then 160
    // twips, eight times the usual 20.
    SendKey(Form->Handle(), VK_RIGHT, true, {}, 0);
    Pump();
    EXPECT_EQ(Laid(*s).left - start.left, 160);
    SendKey(Form->Handle(), VK_RIGHT, false, {}, 0);
    Pump();
    EXPECT_EQ(Form->NudgeStartTick, 0u) << "key release ends the run";
    Press(VK_RIGHT);
    // The new press starts a run of its own at the slow step: 160 + 20 = 180.
    EXPECT_EQ(Laid(*s).left - start.left, 180);
}

TEST_F(ShapeNudgeTest, AnAlignedShapeMovesFromWhereItStands)
{
    TShape* s = OpenShape(2); // centred in its column
    const RECT start = Laid(*s);
    Press(VK_RIGHT);
    EXPECT_EQ(s->Props->GetValue(spPosH), 0) << "the shape's place becomes absolute";
    EXPECT_EQ(Laid(*s).left - start.left, 20);
}

TEST_F(ShapeNudgeTest, ShiftSizesAboutTheCentreWithinLimits)
{
    TShape* s = OpenShape();
    // Sizes are checked on the rectangle stored with the shape, which needs no new layout.
    const RECT start = s->Props->Stored;
    ASSERT_EQ(start.right - start.left, 600);
    ASSERT_EQ(start.bottom - start.top, 900);
    Press(VK_RIGHT, {}, ModShift);
    RECT r = s->Props->Stored;
    EXPECT_EQ(r.bottom - r.top, 940);
    EXPECT_EQ(r.right - r.left, 627); // 40 * 600 / 900 more, rounded
    // The 40 twips of extra height are shared between top and bottom, so the top rises by 20 and
    // the centre stays.
    EXPECT_EQ(r.top, start.top - 20);
    EXPECT_EQ((r.left + r.right) / 2, (start.left + start.right) / 2);
    Press(VK_DOWN, {}, ModShift);
    Press(VK_DOWN, {}, ModShift);
    r = s->Props->Stored;
    // Two steps down take 40 twips each off the height: 940 - 80 = 860.
    EXPECT_EQ(r.bottom - r.top, 860);
    // Shrinking below 360 twips on either side is refused.
    for (int i = 0; i < 40; ++i)
        Press(VK_LEFT, {}, ModShift);
    r = s->Props->Stored;
    EXPECT_GE(r.right - r.left, 360);
    // The width changes by about 27 twips a step, so the last size accepted lies less than one
    // step above the limit.
    EXPECT_LT(r.right - r.left, 360 + 27);
}

TEST_F(ShapeNudgeTest, DraftViewsStepTheHorizontalAlignment)
{
    TShape* s = OpenShape(1);
    Doc->ViewKind = 1;
    // The cases run on from one another, starting at alignment 1. The value stops at 3 on the
    // right and at 1 on the left, where a further press changes nothing, and Down does not touch
    // it.
    struct Case {
        int vk;
        int32_t posh;
    } cases[] = {{VK_RIGHT, 2}, {VK_RIGHT, 3}, {VK_RIGHT, 3}, {VK_LEFT, 2}, {VK_LEFT, 1}, {VK_LEFT, 1},
                 {VK_DOWN, 1}};
    for (const Case& c : cases) {
        Press(c.vk);
        EXPECT_EQ(s->Props->GetValue(spPosH), c.posh);
    }
}

TEST_F(DocFormKeysTest, ShiftDownFromALineStartTakesInOneParagraphAfterAnother)
{
    OpenRtf("\\pard One\\par \\pard Two two\\par \\pard Three\\par \\pard Four\\par");
    At(0, 0);
    // Each step ends the selection after one more paragraph mark; Shift+Up gives the last one back.
    const struct {
        // The end offset includes the paragraph mark: "One" ends at 4, "Two two" at 8 and "Three"
        // at 6. The caret stays in the paragraph whose mark was taken in and does not go on to the
        // next.
        int key;
        int32_t endPar, endOffset;
    } steps[] = {{VK_DOWN, 0, 4}, {VK_DOWN, 1, 8}, {VK_DOWN, 2, 6}, {VK_UP, 1, 8}};
    for (const auto& step : steps) {
        Press(step.key, {}, ModShift);
        ASSERT_TRUE(HasSelection(*Doc));
        const TDocRange r = SelectionRanges(*Doc).GetRange(0);
        EXPECT_EQ(r.Start.Par, 0);
        EXPECT_EQ(r.Start.Offset, 0);
        EXPECT_EQ(r.End.Par, step.endPar);
        EXPECT_EQ(r.End.Offset, step.endOffset);
        EXPECT_EQ(Doc->Caret.Par, step.endPar);
    }
}

// Ctrl+W closes the document from inside the window's own key handling.
TEST_F(DocFormKeysTest, AHotKeyThatClosesTheDocumentLeavesTheFreedWindowAlone)
{
    OpenRtf("\\pard Closing text\\par");
    // This replaces the recording hook with one that also closes the document, so the window is
    // freed while it is still handling the key.
    HotKeyHooks().ExecuteCommand = [](int32_t id) {
        Executed.push_back(id);
        GetDocDispatcher()->CloseDocument(GetActiveDoc(), true);
    };
    // Only the key-down is sent, and not through Press, which would ask Form for its handle again
    // to send the release. Doc and Form are not used after this line; the checks go through the
    // list and the dispatcher.
    SendKey(Form->Handle(), 'W', true, {}, ModCtrl);
    Pump();
    ASSERT_EQ(Executed.size(), 1u);
    EXPECT_TRUE(GetDocDispatcher()->OpenDocs.empty());
}
