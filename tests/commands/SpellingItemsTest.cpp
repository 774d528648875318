// The spelling pop-up's item handlers: a suggestion made an AutoCorrect
// entry replaces the misspelling.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/Validators.h"
#include "document/Doc.h"
#include "document/Navigation.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "foundation/Memory.h"
#include "platform/Unicode.h"
#include "proofing/AutoCorrect.h"
#include "tests/commands/CommandsTestEnv.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

namespace {

// Checks that choosing a spelling suggestion as an AutoCorrect entry both stores the pair for the
// language and corrects the word in the text. SetUp writes a five-word dictionary for language
// 1033 and types a line with one misspelling. The test then puts the caret in that word and has
// the spellcheck manager check it, which has to happen first because the handler is given an index
// into the manager's suggestions.
class SpellingItemsTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        Write("en.zlx", EncodeZlx({"a", "the", "word", "ward", "lord"}, 1033));
        Write("en.ssc", Ssc(1033, {"en.zlx"}, {}));
        doc = NewDocWithoutForm();
        EnsureDefaultSection(*doc);
        // Set before the text is typed, and equal to the language of the dictionary and of the
        // AutoCorrect options looked up later.
        doc->CurCharFormat[cpLanguage] = 1033;
        TMemory m;
        m.SetWideText(u"a wodr here");
        PerformOperation(doc, TOpTypeText{.Text = &m});
    }
    void TearDown() override
    {
        delete doc;
        FreeAutocorrectManager();
        SpellFolderTest::TearDown();
    }
    std::string Text() { return Utf16ToUtf8(GetPieceText(doc, {0, 0, doc->GetParLength(0)}, 0)); }
    TDoc* doc = nullptr;
};

TEST_F(SpellingItemsTest, ASuggestionBecomesTheWordsAutoCorrectEntryAndReplacesIt)
{
    ASSERT_NE(Checker(1033), nullptr);
    TSpellcheckManager& m = GetSpellcheckManager();
    // In "a wodr here" the misspelling covers offsets 2 to 5, so an empty selection at 3 lies
    // inside it.
    SetSelection(*doc, 0, 3, 0, 3, 0);
    SetDocPos(0, 3, doc->Caret);
    m.CheckWordAtCaret(*doc);
    ASSERT_TRUE(m.Misspelled);
    // The index is searched for, so the test does not depend on where "word" ranks among the
    // suggestions.
    const auto it = std::find(m.Suggestions.begin(), m.Suggestions.end(), "word");
    ASSERT_NE(it, m.Suggestions.end());
    const int32_t index = int32_t(it - m.Suggestions.begin());

    // An index past the suggestions changes nothing.
    ApplyAutoCorrectSuggestion(*doc, int32_t(m.Suggestions.size()));
    EXPECT_EQ(Text(), "a wodr here");
    TAutocorrectLangOptions& ac = GetAutocorrectManager().GetLangOptions(1033);
    // A negative result means there is no entry for the word.
    EXPECT_LT(ac.FindReplacement(u"wodr"), 0);

    ApplyAutoCorrectSuggestion(*doc, index);
    EXPECT_EQ(Text(), "a word here");
    const int entry = ac.FindReplacement(u"wodr");
    ASSERT_GE(entry, 0);
    TReplaceText_Pair pair;
    ASSERT_TRUE(ac.GetReplacement(entry, pair));
    EXPECT_EQ(pair.To, u"word");
}

} // namespace
