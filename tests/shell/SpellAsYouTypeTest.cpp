// Checking as you type in the document window: keys go through the typing
// road, the typed word is checked when a separator ends it, and the window
// paints the red zig-zag under it.
#include <gtest/gtest.h>

#include "foundation/Options.h"

#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Hooks.h"
#include "document/DocDeps.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/ScrollSelected.h"
#include "layout/PaintLine.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "proofing/AutoCorrect.h"
#include "proofing/Completion.h"
#include "proofing/CompletionForm.h"
#include "proofing/Hooks.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckFrm.h"
#include "proofing/SpellcheckRun.h"
#include "proofing/Languages.h"
#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "resources/CommandIds.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/DocFixture.h"
#include "shell/DocFormKeys.h"
#include "shell/DocFormSpellMenu.h"
#include "shell/ShellHooks.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "foundation/Languages.h"
#include "shell/ShellInstall.h"
#include "tests/proofing/ProofingFixtures.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::testing::GrabPixel;
using zrv::platform::testing::ModShift;
using zrv::platform::testing::Pump;
using zrv::platform::testing::SendKey;

// Gives a shell test a tiny English dictionary of its own and connects proofing to the shell's
// documents and windows. SetUp opens no document: a test opens one and sets Doc, and also Form if
// it uses Type or RedUnder, which rely on them.
class SpellAsYouTypeTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Spell-check objects are dropped before the folders change, so the checker is built from
        // the files written below and not from what an earlier test loaded.
        FreeSpellcheckObjects();
        const std::string folder = Home + "/spell/";
        SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(folder));
        // Nothing is written to this folder, so dictionaries installed on the machine can't change
        // which words count as misspelt.
        SetSystemDictionaryFolder(zrv::platform::Utf8ToUtf16(Home + "/nosystem/"));
        // These six words are the whole vocabulary. "teh", "wrold" and "frend" are misspelt
        // because they are absent, and their corrections are present to be suggested. 1033 is the
        // language identifier of English (United States), matching \lang1033 in the test
        // documents.
        WriteBytes(folder + "en.zlx", EncodeZlx({"the", "world", "is", "here", "dear", "friend"}, 1033));
        WriteBytes(folder + "en.ssc", Ssc(1033, {"en.zlx"}, {}));
        InstallEditing();
        // The slots proofing fills go back when the test ends, so that later
        // tests of the program paint without a spell checker.
        savedLinePaint = LinePaintServices;
        savedCaret = CaretServices;
        savedCollapsed = CollapsedHeadingServices;
        savedDoc = DocServices;
        savedMsgBox = MsgBoxHooks();
        InstallProofing();
        RegisterSpellingCommands();
        // Taken after InstallProofing, unlike the copies above, so TearDown undoes the overrides
        // that follow but keeps the services proofing installed.
        saved = ProofingServices;
        ProofingServices.OpenDocuments = [] { return GetDocDispatcher()->OpenDocs; };
        ProofingServices.ActiveDocument = [] { return GetActiveDoc(); };
        ProofingServices.RepaintDocument = [](TDoc& doc) {
            // A document may have no window, in which case there is nothing to repaint.
            if (TDocForm* f = FormOf(&doc))
                f->RepaintView();
        };
        zrv::platform::ResetInputState();
        LinePaintOptions.BackgroundSpellcheck = true;
        LinePaintOptions.UnderlineMisspellings = true;
    }
    void TearDown() override
    {
        // Service tables go back first, then the spell-check objects are freed and the folders
        // reset, and the base fixture goes last. Freeing the objects before resetting the folders
        // keeps a checker built from this test's files from living on.
        ProofingServices = saved;
        LinePaintServices = savedLinePaint;
        CaretServices = savedCaret;
        CollapsedHeadingServices = savedCollapsed;
        DocServices = savedDoc;
        MsgBoxHooks() = savedMsgBox;
        FreeSpellcheckObjects();
        SetSpellcheckFolder(u"");
        SetSystemDictionaryFolder(u"/usr/share/hunspell/");
        ShellTest::TearDown();
    }
    void Type(const std::u16string& s)
    {
        for (char16_t c : s) {
            // Lowercase letters map to their virtual key, which equals the capital's code: 'c'
            // gives 2 + 'A', that is 'C'. Any other character is sent with the space key's code,
            // so add a mapping before typing digits, capitals or punctuation.
            const int vk = c >= u'a' && c <= u'z' ? c - u'a' + 'A' : int(VK_SPACE);
            // The character travels with the key press, and the release carries no text, so a
            // letter is entered once. Pumping after every key lets its messages be handled before
            // the next one, as with real typing.
            SendKey(Form->Handle(), vk, true, std::u16string(1, c), 0);
            SendKey(Form->Handle(), vk, false, {}, 0);
            Pump();
        }
    }
    // Red pixels of the window under characters [from, to) of paragraph 0,
    // after a repaint of the whole window or as the window shows them now.
    int RedUnder(int32_t from, int32_t to, bool repaint = true)
    {
        if (repaint)
            Form->RepaintView();
        Pump();
        TIntRect a, b;
        // Both positions must lie on one line, since the scan takes its height from the first
        // rectangle and its right edge from the second. If the second position had wrapped to a
        // lower line, the range could be empty and the count zero.
        EXPECT_TRUE(GetCaretPixelRect(*Doc, TDocPos{0, from, 0, 0}, a));
        EXPECT_TRUE(GetCaretPixelRect(*Doc, TDocPos{0, to, 0, 0}, b));
        // Caret rectangles are in document coordinates. Subtracting the scroll origin and adding
        // the text area's corner turns them into window pixels.
        const int ox = Form->TextArea.left - ViewOf(*Doc).ScrollOrigin.X;
        const int oy = Form->TextArea.top - ViewOf(*Doc).ScrollOrigin.Y;
        int n = 0;
        // The scan goes 6 pixels below the caret's bottom edge, because the zig-zag may hang below
        // the line's text.
        for (int y = oy + a.Top; y < oy + a.Bottom + 6; ++y)
            for (int x = ox + a.Left; x < ox + b.Left; ++x) {
                const uint32_t p = GrabPixel(Form->Handle(), x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
                // A pixel counts when red is strong and the other two channels are weak. Black
                // text and grey smoothing have three equal channels, so they can't pass: a grey of
                // 200 fails on green and blue.
                if (r > 180 && g < 90 && bl < 90)
                    ++n;
            }
        return n;
    }

    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
    TProofingServices saved;
    TLinePaintServices savedLinePaint;
    TCaretServices savedCaret;
    TCollapsedHeadingServices savedCollapsed;
    TDocServices savedDoc;
    TMsgBoxHooks savedMsgBox;
};

TEST_F(SpellAsYouTypeTest, AWordEndedByASpaceIsMarkedAtOnceAndTheWordBeingTypedIsNot)
{
    ASSERT_TRUE(Open(Write("s.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 "
                                     "\\pard dear friend\\par}")));
    Doc = GetActiveDoc();
    Form = FormOf(Doc);
    SetFocus(Form->Handle());
    Pump();
    // The caret starts in front of "dear", so the typed text goes before words that are spelt
    // correctly and any mark must come from the typing.
    MoveCaretTo(*Doc, 0, 0, 0);
    // AutoCorrect off: the misspelling stays.
    struct TRestore {
        // The flags are read when the object is built, before they are cleared below, and are
        // written back by the destructor. That also covers an ASSERT that leaves the test early.
        int32_t Flags = GetOptionsHolder()->AutocorrectFlags;
        ~TRestore() { GetOptionsHolder()->AutocorrectFlags = Flags; }
    } restore;
    GetOptionsHolder()->AutocorrectFlags = 0;
    Type(u"teh ");
    EXPECT_NE(SpellStateOf(*Doc).Status, bsNotStarted);
    TPar* par = Doc->Par(0);
    // The count shares its field with other bits, so it has to be masked before it is compared or
    // used as a loop limit.
    ASSERT_EQ(par->SpellMarkCount & SpellMarkCountMask, 1u);
    EXPECT_EQ(par->SpellMarks[0].First, 0);
    // Second is the position after the word's last character: "teh" takes offsets 0 to 2, so its
    // mark runs from 0 to 3.
    EXPECT_EQ(par->SpellMarks[0].Second, 3);
    EXPECT_GT(RedUnder(0, 3), 4) << "the zig-zag is painted under the word";
    // A word that is still being typed stays unmarked, even when its line is painted.
    Type(u"wrold");
    // After "teh " the new word occupies offsets 4 to 8, hence the range from 4 to 9 and the
    // search below for a mark that starts at 4.
    EXPECT_EQ(RedUnder(4, 9), 0);
    for (uint32_t i = 0; i < (par->SpellMarkCount & SpellMarkCountMask); ++i)
        EXPECT_NE(par->SpellMarks[i].First, 4);
    // A space ends it.
    Type(u" ");
    EXPECT_GT(RedUnder(4, 9), 4);
}

// Repaints of the start of paragraph 0 on their own.
int g_wordStartRepaints = 0;
// Holds the repaint routine that was in the slot. It must be set before the counter is installed,
// because the counter calls it without a null check.
void (*g_repaint)(TDoc&, const TCompoundFragment*) = nullptr;
void CountWordStartRepaints(TDoc& doc, const TCompoundFragment* f)
{
    // Counts a repaint whose fragment is one single range starting at the very beginning of the
    // document's first paragraph. Null fragments and other ranges are passed on uncounted, so the
    // window is still painted as usual.
    if (f && f->Count() == 1 && f->GetRange(0).Start.Par == 0 && f->GetRange(0).Start.Offset == 0)
        ++g_wordStartRepaints;
    g_repaint(doc, f);
}

TEST_F(SpellAsYouTypeTest, AWordTypedPastItsLineLosesItsZigZagAboveWithOneRepaint)
{
    // A misspelt word three lines long, marked.
    const std::string word(260, 'q');
    ASSERT_TRUE(Open(Write("w.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 "
                                     "\\pard " + word + "\\par}")));
    Doc = GetActiveDoc();
    Form = FormOf(Doc);
    SetFocus(Form->Handle());
    Pump();
    struct TRestore {
        int32_t Flags = GetOptionsHolder()->AutocorrectFlags;
        ~TRestore() { GetOptionsHolder()->AutocorrectFlags = Flags; }
    } restore;
    GetOptionsHolder()->AutocorrectFlags = 0;
    // The word is marked by typing a space at its end, since a separator is what gets a typed word
    // checked.
    MoveCaretTo(*Doc, 0, 260, 0);
    Type(u" ");
    // With three lines or more, the first 20 characters sit above the line where typing takes
    // place. Without that, the ordinary repaint of the edited line could hide a missing repaint
    // further up.
    ASSERT_GE(Doc->Par(0)->Lines->Count(), 3);
    ASSERT_GT(RedUnder(0, 20), 4);
    // Typing at its end: the lines above lose the zig-zag at the first key,
    // and later keys that leave them as they were do not repaint them again.
    MoveCaretTo(*Doc, 0, 260, 0);
    g_repaint = SelectionServices.Repaint;
    SelectionServices.Repaint = CountWordStartRepaints;
    g_wordStartRepaints = 0;
    Type(u"q");
    EXPECT_EQ(g_wordStartRepaints, 1);
    // Reads the window as it stands. A full repaint here would remove a stale zig-zag by itself,
    // and the check would prove nothing.
    EXPECT_EQ(RedUnder(0, 20, false), 0);
    Type(u"qqq");
    EXPECT_EQ(g_wordStartRepaints, 1);
    EXPECT_EQ(RedUnder(0, 20, false), 0);
    // Once the word was checked, or text changed otherwise than by typing in
    // it, it is repainted at the next key again.
    CaretServices.CheckTypedWord(*Doc);
    g_wordStartRepaints = 0;
    Type(u"q");
    EXPECT_EQ(g_wordStartRepaints, 1);
    // The length adds up from the start: 260 letters, then 1, 3 and 1 more typed at the end, 265
    // in all. The space typed earlier is not part of the word.
    EXPECT_EQ(SpellStateOf(*Doc).PendingWord.Length, 265);
    // The undo stands for a change of text that is not typing in the word. The next key must then
    // repaint the start of the word again, although the word was already pending.
    UndoStep(Doc, true);
    MoveCaretTo(*Doc, 0, 260, 0);
    g_wordStartRepaints = 0;
    Type(u"q");
    EXPECT_EQ(g_wordStartRepaints, 1);
    // Nothing between the swap and this line is an ASSERT in the test body, so a failed check
    // there still reaches the restore.
    SelectionServices.Repaint = g_repaint;
}

TEST_F(SpellAsYouTypeTest, TheCaretWordCommandsActOnTheWordUnderTheCaret)
{
    ASSERT_TRUE(Open(Write("c.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 "
                                     "\\pard dear wrold is is here\\par}")));
    Doc = GetActiveDoc();
    TSpellcheckManager& m = GetSpellcheckManager();
    m.Options |= soDoubledWords;
    TSpellchecker* sc = m.GetSpellchecker(1033, true);
    ASSERT_NE(sc, nullptr);
    // Asks the checker directly and not the document, so it shows whether a command changed the
    // checker's own word lists.
    const auto misspelt = [&] { return sc->CheckWord("wrold", nullptr, false, nullptr, 1033) != crCorrect; };
    ASSERT_TRUE(misspelt());

    // Offset 7 is inside "wrold", which takes offsets 5 to 9. The doubled "is" lies further on,
    // yet cmDeleteDoubledWord is expected to be enabled here too.
    MoveCaretTo(*Doc, 0, 7, 0);
    for (int32_t id : {cmIgnoreAll, cmClearIgnoredWords, cmEditDictionary, cmSpellcheckDialog, cmDeleteDoubledWord})
        EXPECT_TRUE(IsCommandEnabled(id)) << id;
    ASSERT_TRUE(ExecuteCommand(cmIgnoreAll));
    EXPECT_FALSE(misspelt()) << "Ignore All";
    ASSERT_TRUE(ExecuteCommand(cmClearIgnoredWords));
    EXPECT_TRUE(misspelt()) << "Clear Ignored Words";

    // Edit Dictionary offers a dictionary first, then starts with the word.
    static std::u16string started;
    started.clear();
    // Stands in for the list editor: it notes the word the editor would start with and returns
    // false without touching the list.
    ProofingServices.EditStringList = [](std::vector<std::u16string>&, const std::u16string&, const std::u16string&,
                                         const std::u16string& start) {
        started = start;
        return false;
    };
    static std::vector<std::string> boxes;
    boxes.clear();
    const TMsgHooks savedMsg = MsgHooks();
    MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
        boxes.push_back(text);
        return int(mrYes);
    };
    ASSERT_TRUE(ExecuteCommand(cmEditDictionary));
    MsgHooks() = savedMsg;
    ASSERT_EQ(boxes.size(), 1u);
    // A search from the end limited to position 0 succeeds only if the text begins with the
    // phrase, so the rest of the message may vary.
    EXPECT_EQ(boxes[0].rfind("No custom dictionary is currently available", 0), 0u) << boxes[0];
    EXPECT_EQ(started, u"wrold");
    // The fixture's en.ssc names no custom dictionary, so the single editable one comes from
    // answering Yes to the box.
    EXPECT_EQ(sc->Editable.size(), 1u);

    // Delete Doubled Word removes the second "is" as Delete removes a selection.
    MoveCaretTo(*Doc, 0, 15, 0);
    ASSERT_TRUE(ExecuteCommand(cmDeleteDoubledWord));
    EXPECT_EQ(zrv::test::ParText(*Doc->Par(0)), u"dear wrold is here");

    // Spellcheck Dialog checks the caret word alone and asks nothing after it.
    static int dialogs = 0;
    dialogs = 0;
    // The handler must be in place before the command runs, because the command shows the dialog
    // itself. It fills in the replacement and leaves the click to Later instead of pressing the
    // button inside the handler.
    zrv::test::WhenShown<TSpellcheckForm>([](TSpellcheckForm* f) {
        ++dialogs;
        f->RplcWithEdt->SetText(u"world");
        zrv::test::Later(f, [f] { f->ButtonClick(saChange); });
    });
    MoveCaretTo(*Doc, 0, 7, 0);
    ASSERT_TRUE(ExecuteCommand(cmSpellcheckDialog));
    zrv::test::EndWhenShown();
    FreeSpellcheckDialog();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(zrv::test::ParText(*Doc->Par(0)), u"dear world is here");
}

TEST_F(SpellAsYouTypeTest, TheIdlePassOffersALanguageWithoutDictionaryOnce)
{
    static std::vector<std::string> optional;
    optional.clear();
    const TMsgHooks savedMsg = MsgHooks();
    MsgHooks().OptionalMessage = [](const std::string& text, int, int number) {
        // The message number is stored in front of the text, so one string comparison checks both
        // which message came and what it says.
        optional.push_back(std::to_string(number) + ":" + text);
        return int(mrNo);
    };
    const auto offers = [] {
        // Other optional messages may turn up while the program settles, so the count takes just
        // those with number 40 that also name the Spanish package.
        return std::count_if(optional.begin(), optional.end(), [](const std::string& t) {
            return t.rfind("40:The proofing module for language", 0) == 0 && t.find("hunspell-es") != std::string::npos;
        });
    };
    // At the end of the queue, as a thesaurus request puts it.
    RemoveMissingLanguage(0x0C0A);
    QueueMissingLanguage(0x0C0A);
    Settle();
    ASSERT_EQ(offers(), 1);
    EXPECT_NE(optional.back().find("hunspell-es"), std::string::npos) << optional.back();
    // A second round of idle work must add no further offer. The count is compared after it, once
    // the message hooks are back.
    Settle();
    MsgHooks() = savedMsg;
    EXPECT_EQ(offers(), 1) << "offered once per run";
}

TEST_F(SpellAsYouTypeTest, TheDialogCheckGoesOnToTheHeadersAndFootersThenReports)
{
    // One misspelling is planted in each place: "teh" in the body, "wrold" in the header and
    // "frend" in the footer. The order in which they are shown therefore tells the order of the
    // check.
    ASSERT_TRUE(Open(Write("h.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 "
                                     "{\\header \\pard\\lang1033 dear wrold\\par}{\\footer \\pard\\lang1033 here frend\\par}"
                                     "\\pard dear teh\\par}")));
    Doc = GetActiveDoc();
    MoveCaretTo(*Doc, 0, 0, 0);
    static std::vector<std::string> shown, optional;
    shown.clear();
    optional.clear();
    // No replacement is typed before Change is clicked, so the corrected texts below depend on the
    // suggestion the dialog fills in by itself.
    zrv::test::WhenShown<TSpellcheckForm>([](TSpellcheckForm* f) {
        shown.push_back(zrv::platform::Utf16ToUtf8(f->MisspeltWordEdt->Text()));
        zrv::test::Later(f, [f] { f->ButtonClick(saChange); });
    });
    const TMsgHooks savedMsg = MsgHooks();
    MsgHooks().OptionalMessage = [](const std::string& text, int, int number) {
        // Keeps the text up to the first carriage return. If there is none, find gives npos and
        // substr keeps the whole text.
        optional.push_back(std::to_string(number) + ":" + text.substr(0, text.find('\r')));
        // Yes is what sends the check on from the body to the headers and footers; the final
        // message gets the same answer.
        return int(mrYes);
    };
    ASSERT_TRUE(ExecuteCommand(cmSpellcheck));
    MsgHooks() = savedMsg;
    zrv::test::EndWhenShown();
    FreeSpellcheckDialog();

    EXPECT_EQ(shown, (std::vector<std::string>{"teh", "wrold", "frend"}));
    const std::vector<std::string> asked = {
        "24:Scrivora has finished checking the body of this document. Would you like to spellcheck its headers and "
        "footers now?",
        "39:Spellchecking complete."};
    EXPECT_EQ(optional, asked);
    std::vector<std::u16string> texts;
    // The header and footer paragraphs are in the same list as the body's. The texts are searched
    // for and not compared by index, so their order in the list doesn't matter.
    for (int32_t i = 0; i < Doc->Paragraphs->Count(); ++i)
        texts.push_back(zrv::test::ParText(*Doc->Par(i)));
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"dear the"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"dear world"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), u"here friend"), texts.end());
    EXPECT_EQ(ViewOf(*Doc).EditedHeaderFooter, nullptr) << "a run from the body ends in the body";
}

} // namespace

// The completion list stays only while the document window keeps the focus
// (or gives it to the list) and its view stays where it is.
TEST_F(SpellAsYouTypeTest, TheCompletionListGoesWithTheFocusAndOnAScroll)
{
    ASSERT_TRUE(Open(Write("w.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 "
                                     "\\pard dear frien\\par}")));
    Doc = GetActiveDoc();
    Form = FormOf(Doc);
    const TCompletionServices savedCompletion = CompletionServices;
    TEditOptions* savedEdit = LiveOptions().Edit;
    // The option is switched on in a local copy, and the live pointer is aimed at it. The pointer
    // has to be set back before the test returns, or it would refer to a destroyed object.
    TEditOptions edit = *savedEdit;
    edit.Flags |= eoVudovUzoz;
    LiveOptions().Edit = &edit;
    // Reports a fixed caret box, 1 wide and 16 high, so that showing the list doesn't depend on
    // where the caret was really laid out.
    CompletionServices.CaretLine = [](TDoc&, RECT& r) {
        r = RECT{100, 100, 101, 116};
        return true;
    };
    // Gives the checker a collected word beginning with "frien", the text in front of the caret at
    // offset 10.
    GetSpellcheckManager().GetSpellchecker(1033, true)->Collected.Add("friendship", 3);
    MoveCaretTo(*Doc, 0, 10, 0);
    // The list is built anew at each call, because a focus loss or a scroll has closed the
    // previous one.
    const auto show = [&] {
        BuildCompletionList(*Doc);
        ShowCompletionList();
        return CompletionListVisible();
    };
    ASSERT_TRUE(show());
    // The first parameter of WM_KILLFOCUS is the window that receives the focus. The list's own
    // handle must leave it open, while 0 in the next message means that no window of the program
    // gets it.
    SendMessageW(Form->Handle(), WM_KILLFOCUS, WPARAM(CompletionForm()->Handle()), 0);
    EXPECT_TRUE(CompletionListVisible()) << "the focus went into the list";
    SendMessageW(Form->Handle(), WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(CompletionListVisible()) << "the focus left the program";
    ASSERT_TRUE(show());
    Form->ScrollBarScroll(Form->VertScrollBar);
    EXPECT_FALSE(CompletionListVisible()) << "a scroll";
    FreeCompletionList();
    CompletionServices = savedCompletion;
    LiveOptions().Edit = savedEdit;
}

// The spelling pop-up of a right click: what it shows and what its items do.
class SpellingPopupTest : public SpellAsYouTypeTest {
protected:
    void SetUp() override
    {
        SpellAsYouTypeTest::SetUp();
        // The base SetUp has already written an en.ssc without custom dictionaries. Freeing the
        // objects makes the next request for a checker read the version written here, with two of
        // them.
        FreeSpellcheckObjects();
        const std::string folder = Home + "/spell/";
        // The second name contains ampersands on purpose. Menus treat a single one as a shortcut
        // mark, so each is doubled in a caption: "Work && Play" must appear as "Work &&&& Play".
        WriteBytes(folder + "en.ssc", Ssc(1033, {"en.zlx"}, {"Mine.tlx", "Work && Play.tlx"}));
        WriteBytes(folder + "Mine.tlx", "");
        WriteBytes(folder + "Work && Play.tlx", "");
        InstallSpellingPopup();
        savedMisspelt = CommandHooks().IsMisspeltSelection;
        CommandHooks().IsMisspeltSelection = IsMisspeltSelection;
        savedMenu = ShellUnitHooks().ShowContextMenu;
        // The ordinary context menu is recorded and not shown, so a test can tell which of the two
        // menus a right click led to.
        ShellUnitHooks().ShowContextMenu = [](const std::vector<std::string>& menus, int, int) { Composed = menus; };
        Composed.clear();
        Seen.clear();
        Choose.clear();
        Popups = 0;
        // Replaces the modal menu loop: it lists the items and returns the one to pick, or null
        // for none, so no test waits for a user. Seen is emptied each time and describes the
        // latest pop-up, while Popups keeps adding up.
        zrv::platform::DialogRunners.PopupMenu = [](TPopupMenu* p) -> TMenuItem* {
            ++Popups;
            Seen.clear();
            TMenuItem* chosen = nullptr;
            Flatten(p->Items(), "", chosen);
            return chosen;
        };
    }
    void TearDown() override
    {
        // The derived fixture's hooks are taken out before the base TearDown, the reverse of the
        // order in which they were set.
        zrv::platform::DialogRunners.PopupMenu = nullptr;
        ShellUnitHooks().ShowContextMenu = savedMenu;
        CommandHooks().IsMisspeltSelection = savedMisspelt;
        // The French word asked for its language's module.
        RemoveMissingLanguage(1036);
        SpellAsYouTypeTest::TearDown();
    }
    // Visible items as "Parent/Caption", "-" for lines, "[x]" checked,
    // "(off)" disabled; the item named by Choose is picked.
    static void Flatten(TMenuItem* level, const std::string& prefix, TMenuItem*& chosen)
    {
        for (int i = 0; i < level->Count(); ++i) {
            TMenuItem* item = level->Items(i);
            if (!item->Visible)
                continue;
            const std::string caption = prefix + zrv::platform::Utf16ToUtf8(item->Caption);
            Seen.push_back(caption + (item->Checked ? " [x]" : "") + (item->Enabled ? "" : " (off)"));
            if (caption == Choose)
                chosen = item;
            Flatten(item, caption + "/", chosen);
        }
    }
    // Compares whole entries, so the text asked for must include the parent path and any " [x]" or
    // " (off)".
    bool Has(const std::string& entry) const { return std::find(Seen.begin(), Seen.end(), entry) != Seen.end(); }
    // Returns void because ASSERT_TRUE leaves its function with a plain return. The other name
    // parameter lets one test open a second file.
    void OpenText(const std::string& body, const std::string& name = "p.rtf")
    {
        ASSERT_TRUE(Open(Write(name, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 "
                                        "\\pard " + body + "\\par}")));
        Doc = GetActiveDoc();
        Form = FormOf(Doc);
        GetSpellcheckManager().Options |= soDoubledWords;
    }
    // A right click in the middle of the character at an offset of paragraph 0.
    void RightClick(int32_t offset, const std::string& choose = {})
    {
        // The choice is stored before the mouse messages go out, because the pop-up runs while
        // they are handled.
        Choose = choose;
        TIntRect a, b;
        ASSERT_TRUE(GetCaretPixelRect(*Doc, TDocPos{0, offset, 0, 0}, a));
        ASSERT_TRUE(GetCaretPixelRect(*Doc, TDocPos{0, offset + 1, 0, 0}, b));
        // The middle between the carets before and after the character is surely on it, whereas a
        // point on its edge could count as the neighbour. In "dear wrold" offset 7 clicks the "o".
        const POINT p = Form->DocToClient(POINT{(a.Left + b.Left) / 2, (a.Top + a.Bottom) / 2});
        zrv::platform::testing::SendMouse(Form->Handle(), zrv::platform::testing::MouseAction::Press, p.x, p.y,
                                          VK_RBUTTON);
        zrv::platform::testing::SendMouse(Form->Handle(), zrv::platform::testing::MouseAction::Release, p.x, p.y,
                                          VK_RBUTTON);
        Pump();
    }

    // Static, because the hooks are lambdas without captures and Flatten is a static function.
    // SetUp resets them, so nothing carries over between tests.
    static inline std::vector<std::string> Seen, Composed;
    static inline std::string Choose;
    static inline int Popups = 0;
    decltype(ShellUnitHooks().ShowContextMenu) savedMenu;
    decltype(CommandHooks().IsMisspeltSelection) savedMisspelt;
};

TEST_F(SpellingPopupTest, AMisspeltWordOffersItsSuggestionsAndTheChosenOneReplacesIt)
{
    OpenText("dear wrold is here");
    RightClick(7, "world");
    ASSERT_EQ(Popups, 1);
    EXPECT_TRUE(Composed.empty()) << "the spelling pop-up stands instead of the composed menu";
    ASSERT_GE(Seen.size(), 3u);
    EXPECT_EQ(Seen[0], "world") << "suggestions come first";
    for (const char* entry : {"&Ignore All", "&Add to Dictionary", "&Add to Dictionary/Mine",
                              "&Add to Dictionary/Work &&&& Play", "&Edit Dictionary/Mine", "Auto&Correct/world",
                              "Auto&Correct/Add to AutoCo&rrect...", "&Language/English (United States) [x]",
                              "Spellc&heck Dialog..."})
        EXPECT_TRUE(Has(entry)) << entry;
    // Nothing ignored yet; nothing selected, so no clipboard commands.
    EXPECT_FALSE(Has("Clear I&gnored Words"));
    EXPECT_FALSE(Has("Cu&t"));
    // The pick takes effect within the right click, so the text is already changed when the
    // entries are checked.
    EXPECT_EQ(zrv::test::ParText(*Doc->Par(0)), u"dear world is here");
    // One undo step takes the word back.
    ASSERT_TRUE(ExecuteCommand(cmUndo));
    EXPECT_EQ(zrv::test::ParText(*Doc->Par(0)), u"dear wrold is here");
}

TEST_F(SpellingPopupTest, TheOtherSpellingMenusAndTheirItems)
{
    OpenText("dear qzxv is is here wrold");
    // No suggestion: the caption line, disabled, stands first.
    RightClick(6);
    ASSERT_EQ(Popups, 1);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen[0], "(no spelling suggestions) (off)");
    // With no suggestion there is nothing to put in an AutoCorrect submenu, so the entry for
    // adding a pair stands at the top level.
    EXPECT_FALSE(Has("Auto&Correct"));
    EXPECT_TRUE(Has("Add to AutoCo&rrect..."));
    // Ignore All, then the next pop-up offers to clear the ignored words.
    RightClick(6, "&Ignore All");
    RightClick(23);
    EXPECT_TRUE(Has("Clear I&gnored Words"));
    // A doubled word: deleting it first.
    RightClick(14, "Delete Dou&bled Word");
    // Four clicks so far, each on a problem: two on "qzxv", one on "wrold" and one on the doubled
    // word. The click on "dear" below must leave the count at 4.
    ASSERT_EQ(Popups, 4);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen[0], "Delete Dou&bled Word");
    EXPECT_TRUE(Has("&Add Double to Dictionary/Mine"));
    EXPECT_EQ(zrv::test::ParText(*Doc->Par(0)), u"dear qzxv is here wrold");
    // A word in the dictionary shows the composed menu.
    RightClick(1);
    EXPECT_EQ(Popups, 4);
    EXPECT_FALSE(Composed.empty());
}

TEST_F(SpellingPopupTest, ASecondDictionaryAndTheAutoCorrectPairTakeTheWord)
{
    OpenText("dear wrold is here");
    RightClick(7, "&Add to Dictionary/Work &&&& Play");
    TSpellchecker* sc = GetSpellcheckManager().GetSpellchecker(1033, true);
    ASSERT_NE(sc, nullptr);
    // Picking the dictionary's entry must make the word correct for the checker itself, not just
    // remove its mark in this document.
    EXPECT_EQ(sc->CheckWord("wrold", nullptr, false, nullptr, 1033), crCorrect);
    RightClick(7);
    EXPECT_EQ(Popups, 1) << "a word added is no longer a problem";
    EXPECT_FALSE(Composed.empty());

    // A second file gives a fresh misspelling, as "wrold" is now accepted. Offset 7 is inside
    // "frend" as well.
    OpenText("dear frend is here", "q.rtf");
    RightClick(7, "Auto&Correct/friend");
    const TAutocorrectLangOptions& ac = GetAutocorrectManager().GetLangOptions(1033);
    const int at = ac.FindReplacement(u"frend");
    // A negative index means that no pair was found, so it is ruled out before the pair is read.
    ASSERT_GE(at, 0);
    TReplaceText_Pair pair;
    ASSERT_TRUE(ac.GetReplacement(at, pair));
    EXPECT_EQ(pair.To, u"friend");
    EXPECT_EQ(zrv::test::ParText(*Doc->Par(0)), u"dear friend is here") << "and the word is replaced";
}

TEST_F(SpellingPopupTest, AWordOfALanguageWithoutSpellCheckerNamesItsLanguage)
{
    // Opened directly because OpenText sets English for the whole text. 1036 is French (France),
    // for which the fixture supplies no dictionary.
    ASSERT_TRUE(Open(Write("f.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                                    "\\pard\\lang1036 bonjour monde\\par}")));
    Doc = GetActiveDoc();
    Form = FormOf(Doc);
    // Puts English in the language history so that the Language submenu has it to offer for the
    // click below.
    GetLangManager().AddToHistory(1033);
    RightClick(2, "&Language/English (United States)");
    ASSERT_EQ(Popups, 1);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen[0], "< no spellchecker for French (France) > (off)");
    EXPECT_TRUE(Has("&Language/French (France) [x]"));
    EXPECT_EQ(Doc->Par(0)->LanguageAt(2), 1033) << "the word takes the chosen language";
    // "bonjour" ends at offset 6 and "monde" starts at 8, so offset 9 tests the neighbour and
    // shows that the change stopped at the clicked word.
    EXPECT_EQ(Doc->Par(0)->LanguageAt(9), 1036) << "the next word keeps its own";
}
