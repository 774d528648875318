/*
 * Checks how base forms are generated from an inflected word, how words are classed by their
 * capitals, and how two words are recognised as forms of one word. The first two need no files.
 * The pair check also depends on the installed dictionary and keeps its answers in a cache, so
 * that test uses the spelling folder.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "proofing/WordForms.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;

namespace {

// The 7 is an arbitrary tag given to GetWordForms, and each form has to come back carrying it.
std::vector<std::string> Forms(const std::string& word, int32_t language)
{
    TWordForms out;
    GetWordForms(word, language, 7, out);
    std::vector<std::string> v;
    for (const auto& [f, o] : out) {
        EXPECT_EQ(o, 7);
        v.push_back(f);
    }
    return v;
}

bool Has(const std::vector<std::string>& v, const std::string& w)
{
    return std::find(v.begin(), v.end(), w) != v.end();
}

TEST(WordForms, GeneratedBaseForms)
{
    // The word is lowercased, then "ing" is cut off to give runn, from which runne and runny are
    // made.
    const auto running = Forms("Running", 1033);
    for (const char* f : {"running", "runn", "runne", "runny"})
        EXPECT_TRUE(Has(running, f)) << f;
    EXPECT_FALSE(Has(running, "run")) << "forms shorter than four characters are dropped";
    EXPECT_TRUE(Has(Forms("maisons", 1036), "maison"));
    EXPECT_TRUE(Has(Forms("happiness", 1033), "happy"));
    EXPECT_TRUE(Has(Forms("wolves", 1033), "wolf"));
    EXPECT_TRUE(Has(Forms("knives", 1033), "knife"));
    EXPECT_TRUE(Has(Forms("panicked", 1033), "panic"));
    EXPECT_TRUE(Has(Forms("admonition", 1033), "admonish"));
    EXPECT_TRUE(Has(Forms("claustrophobia", 1033), "claustrophobe"));
    EXPECT_TRUE(Has(Forms("unhappiness", 1033), "happy")) << "through the prefix un";
    EXPECT_TRUE(Forms("cat", 1033).empty()) << "the word itself goes when shorter than four";
}

TEST(WordForms, CaseClasses)
{
    // Class 0 has no capitals, 1 a single capital at the start of the word or of a part after a
    // hyphen, 2 other mixtures and 3 capitals throughout.
    const std::pair<const char*, int> cases[] = {{"close", 0}, {"CLOSE", 3}, {"Close", 1}, {"McDonald", 2}, {"new-York", 1}};
    for (const auto& [w, c] : cases) {
        SCOPED_TRACE(w);
        EXPECT_EQ(WordCaseClass(w, 1033), c);
    }
}

class FormsOfOneWordTest : public SpellFolderTest {};

TEST_F(FormsOfOneWordTest, PairsAndTheirCache)
{
    ClearInflectionCache();
    EXPECT_TRUE(AreFormsOfOneWord("closing", "closed", 1033));
    EXPECT_FALSE(AreFormsOfOneWord("closing", "table", 1033));
    // With a dictionary that capitalises Bill, bill and Bill are of different classes.
    Write("en.ssc", Ssc(1033, {"en.zlx"}, {}));
    Write("en.zlx", EncodeZlx({"Bill", "bills"}, 1033));
    // The loaded dictionary and the cached answers both have to go after the files change. If
    // either stayed, the check could still answer from the old state.
    FreeSpellcheckObjects();
    ClearInflectionCache();
    EXPECT_FALSE(AreFormsOfOneWord("bills", "Bill", 1033));
    EXPECT_TRUE(AreFormsOfOneWord("closing", "closed", 1033));
}

}
