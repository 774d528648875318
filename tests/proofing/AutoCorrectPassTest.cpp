// The AutoCorrect pass over a selection or the whole text: the prompt's
// answers, one undo for the pass, its order and its frame in the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Undo.h"
#include "foundation/BaseForms.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/vcl/Forms.h"
#include "proofing/AutoCorrect.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/AutoCorrectPass.h"
#include "resources/CommandIds.h"
#include "tests/proofing/AutoCorrectFixture.h"

using zrv::platform::Utf16ToUtf8;

namespace {

// Scripted replies, taken from the front, one per prompt. They are globals because the Prompt hook
// is a plain function pointer and its lambda cannot capture.
std::vector<int> g_answers;
std::vector<std::string> g_prompts;

// Adds a scripted prompt to the typing fixture: questions are recorded and answered from the
// queue, so a pass runs without a dialog.
class AutoCorrectPassTest : public AutoCorrectTypingTest {
protected:
    void SetUp() override
    {
        AutoCorrectTypingTest::SetUp();
        savedPrompt = AutocorrectServices.Prompt;
        g_answers.clear();
        g_prompts.clear();
        AutocorrectServices.Prompt = [](const std::string& text, const std::u16string&, int32_t, bool) {
            g_prompts.push_back(text);
            // With the queue used up the reply is 1, accept, so a test lists answers only as far
            // as they differ from that.
            if (g_answers.empty())
                return 1;
            const int a = g_answers.front();
            g_answers.erase(g_answers.begin());
            return a;
        };
    }
    void TearDown() override
    {
        // The hook is put back before the base fixture takes down the document and the manager.
        AutocorrectServices.Prompt = savedPrompt;
        AutoCorrectTypingTest::TearDown();
    }
    int (*savedPrompt)(const std::string&, const std::u16string&, int32_t, bool) = nullptr;
};

TEST_F(AutoCorrectPassTest, SpacesAroundPunctuation)
{
    Start(1033, u"A word ,next");
    // Moving the space from before the comma to behind it counts as two changes by two rules, each
    // with its own prompt.
    EXPECT_EQ(AutoCorrectPass(*doc, false), 2);
    EXPECT_EQ(Text(), u"A word, next");
    ASSERT_EQ(g_prompts.size(), 2u);
    EXPECT_EQ(g_prompts[0], "Remove spare spaces or tabs");
    EXPECT_EQ(g_prompts[1], "Add missing spaces");
}

// Reject All of a rule holds for the rest of its pass only.
TEST_F(AutoCorrectPassTest, ARuleRejectedForAllIsNotAskedAgainUntilTheNextPass)
{
    const std::string removeSpaces = "Remove spare spaces or tabs";
    // The 5 rejects the removal rule for the rest of the pass and the 4 rejects the first missing
    // space once. At the second comma the removal is not asked again, and the missing space is
    // accepted by default, which makes three prompts.
    g_answers = {5, 4};
    Start(1033, u"A word ,next one ,more");
    AutoCorrectPass(*doc, false);
    ASSERT_EQ(g_prompts.size(), 3u);
    EXPECT_EQ(g_prompts[0], removeSpaces);
    EXPECT_EQ(std::count(g_prompts.begin(), g_prompts.end(), removeSpaces), 1);
    EXPECT_EQ(Text(), u"A word ,next one , more") << "only the second missing space went in";

    g_prompts.clear();
    // The spare spaces are still in the text, so being asked about them first shows that the
    // earlier rejection was forgotten.
    g_answers = {4};
    AutoCorrectPass(*doc, false);
    ASSERT_FALSE(g_prompts.empty());
    EXPECT_EQ(g_prompts[0], removeSpaces);
}

TEST_F(AutoCorrectPassTest, AnswersOfThePrompt)
{
    // The count of prompts tells the answers apart. Rejecting all of "teh" skips its second
    // occurrence, leaving 2 prompts and 1 change. Autocorrect all asks once and still makes 3
    // changes. Cancel returns -1 with the text untouched.
    struct Case {
        const char* name;
        std::vector<int> answers;
        std::u16string after;
        int result;
        size_t prompts;
    } cases[] = {
        {"accept", {}, u"So the cat the dog and", 3, 3},
        {"reject all of one replacement", {5}, u"So teh cat teh dog and", 1, 2},
        {"reject once", {4}, u"So teh cat the dog and", 2, 3},
        {"autocorrect all", {3}, u"So the cat the dog and", 3, 1},
        {"cancel", {6}, u"So teh cat teh dog adn", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture by hand so that each case has a new document and an empty undo
        // history. The answers have to be set after SetUp, which clears them.
        TearDown();
        SetUp();
        g_answers = c.answers;
        Start(1033, u"So teh cat teh dog adn");
        EXPECT_EQ(AutoCorrectPass(*doc, false), c.result);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(g_prompts.size(), c.prompts);
        // The rejected and cancelled remainder leaves nothing to undo, so the undo check applies
        // where changes were made.
        if (c.result > 0) {
            UndoStep(doc, false);
            EXPECT_EQ(Text(), u"So teh cat teh dog adn") << "one undo takes every change of the pass back";
        }
    }
}

// The pass asks a rule first whether it would change anything, and opens
// no step when it would not: a rule that changes the text must always say so.
TEST_F(AutoCorrectPassTest, TheProbeFindsEveryChangeOfARule)
{
    const struct {
        int32_t language;
        std::u16string text;
    } cases[] = {
        {1033, u"so teh cat THe dog, cHANGE it 1st 1/2 \"quoted\" word ,next  two  spaces. see www.example.com 'em '90 ok"},
        {1033, u"---"},
        {1033, u"+\t+\t\t+"},
        {1036, u"Il dit \"bonjour\" : oui ! Les 12345 oeuvres, dit-il ?"},
        {3082, u"el 1o y la 2a son ?buenas? !si!"},
        {1031, u"Er sagte \"gut\" und 'ja' dazu"},
    };
    int changes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        TearDown();
        SetUp();
        // SetUp does not reset this member, so it is set for each case and put back after the
        // loop.
        language = c.language;
        Start(c.language, c.text);
        for (int32_t o = 0; o < doc->GetParLength(0); ++o) {
            TDocPos at{};
            SetDocPos(0, o, at);
            // Every change below is undone, so one probe of all rules stays true.
            const uint32_t probed = AutoCorrectRulesThatMayApply(*doc, at, (1u << AutocorrectRuleCount) - 1);
            for (int r = 0; r < AutocorrectRuleCount && o < doc->GetParLength(0); ++r) {
                const bool probe = (probed & (1u << r)) != 0;
                // Asking about one rule must agree with its bit in the combined answer; rule 3,
                // for example, is mask 8.
                EXPECT_EQ(AutoCorrectRulesThatMayApply(*doc, at, 1u << r) != 0, probe) << "rule " << r << " at " << o;
                const std::u16string before = Text();
                const uint32_t id = GetLastOperationId(doc);
                PerformOperation(doc, TOpAutoCorrectRange{.Position = at, .Rule = uint8_t(r)});
                // An unchanged operation id means that no step was recorded, and then the text
                // must be unchanged too.
                if (GetLastOperationId(doc) == id) {
                    EXPECT_EQ(Text(), before);
                    continue;
                }
                ++changes;
                // The check runs one way: a change without a positive probe fails, while a
                // positive probe without a change is accepted.
                EXPECT_TRUE(probe) << "rule " << r << " at " << o << " changed \"" << Utf16ToUtf8(before)
                                   << "\" to \"" << Utf16ToUtf8(Text()) << "\"";
                // Takes the change back before the next rule runs, since the probe was made once
                // for this position and holds only for the original text.
                UndoStep(doc, true);
                ClearRedoPart(doc);
                EXPECT_EQ(Text(), before);
            }
        }
    }
    language = 1033;
    // Keeps the loops from passing merely because no rule found anything to do.
    EXPECT_GE(changes, 20) << "the fixture lets most rules change something";
}

// Without a selection the pass starts at the caret's paragraph, then comes
// back to the beginning; while it runs the other windows take no input, the
// special symbols show and the status bar shows its progress.
TEST_F(AutoCorrectPassTest, FromTheCaretOnThenTheBeginningWhileTheProgramWaits)
{
    Start(1033, u"So adn then");
    // The return starts a second paragraph, so "adn" is in paragraph 0 and "teh" in paragraph 1,
    // where the caret goes.
    TypeKeys(*doc, u"\rSo teh cat");
    PlaceCaret(*doc, 1, 3);
    // Static so that the hook lambdas can reach it without capturing; it therefore has to be reset
    // before use.
    static struct {
        std::u16string caption;
        int32_t range = -1, last = -1;
        bool ended = false;
        std::vector<bool> windowEnabled, symbolsShown;
        TForm* window = nullptr;
    } seen;
    seen = {};
    TForm window(nullptr);
    window.SetBounds(0, 0, 200, 100);
    window.Show();
    seen.window = &window;
    TViewOptions view;
    // The symbols start switched off, so the pass has to turn them on itself and is then expected
    // to turn them off again.
    view.Flags &= ~vfSpecialSymbols;
    TViewOptions* savedView = LiveOptions().View;
    LiveOptions().View = &view;
    const auto savedServices = DocServices;
    const auto savedRun = BaseFormHooks().RunCommand;
    DocServices.BeginProgress = [](const std::u16string& caption, int64_t range) {
        seen.caption = caption;
        seen.range = int32_t(range);
    };
    DocServices.Progress = [](int64_t value) { seen.last = int32_t(value); };
    DocServices.EndProgress = [](bool) { seen.ended = true; };
    BaseFormHooks().RunCommand = [](int id) {
        if (id == cmSpecialSymbols)
            LiveOptions().View->Flags ^= vfSpecialSymbols;
        return id == cmSpecialSymbols;
    };
    AutocorrectServices.Prompt = [](const std::string& text, const std::u16string&, int32_t, bool poll) {
        // Polling calls get 0 and are not recorded, which leaves just the real questions in the
        // lists.
        if (poll)
            return 0;
        g_prompts.push_back(text);
        // The window's state is noted during the prompt because it is enabled again once the pass
        // returns.
        seen.windowEnabled.push_back(IsWindowEnabled(seen.window->Handle()));
        seen.symbolsShown.push_back((LiveOptions().View->Flags & vfSpecialSymbols) != 0);
        return 1;
    };
    const int changes = AutoCorrectPass(*doc, false);
    const bool symbolsAfter = (view.Flags & vfSpecialSymbols) != 0;
    // The hooks and the view are put back before the checks, as the view is a local that must not
    // stay reachable through LiveOptions.
    DocServices = savedServices;
    BaseFormHooks().RunCommand = savedRun;
    LiveOptions().View = savedView;
    EXPECT_EQ(changes, 2);
    // "teh" comes first although it stands later in the text, which shows the start at the caret
    // and the return to the beginning.
    EXPECT_EQ(g_prompts, (std::vector<std::string>{"Replace\r\"teh\" with\r\"the\"", "Replace\r\"adn\" with\r\"and\""}));
    EXPECT_EQ(seen.windowEnabled, (std::vector<bool>{false, false}));
    EXPECT_TRUE(IsWindowEnabled(window.Handle())) << "enabled again after the pass";
    EXPECT_EQ(seen.symbolsShown, (std::vector<bool>{true, true}));
    EXPECT_FALSE(symbolsAfter) << "the symbols go when the pass switched them on";
    EXPECT_EQ(seen.caption, u"Performing AutoCorrect ...");
    EXPECT_EQ(seen.range, 2);
    EXPECT_EQ(seen.last, 2) << "filled to its end";
    EXPECT_TRUE(seen.ended);
}

TEST_F(AutoCorrectPassTest, NothingToDoReportsNoChange)
{
    // Both the general flags and the language's Flags2 are cleared, so the misspellings and the
    // misplaced comma must stay as they are.
    GetOptionsHolder()->AutocorrectFlags = 0;
    GetAutocorrectManager().GetLangOptions(1033).Flags2 = 0;
    Start(1033, u"teh cat ,adn");
    // Emptied first, so the message compared below comes from this pass.
    LastBox.clear();
    EXPECT_EQ(AutoCorrectPass(*doc, true), 0);
    EXPECT_EQ(Text(), u"teh cat ,adn");
    EXPECT_EQ(LastBox, "AutoCorrect complete.\r0 change(s) made.");
    EXPECT_TRUE(g_prompts.empty());
}

}
