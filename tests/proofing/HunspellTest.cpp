// Spell checking with the system's Hunspell dictionaries (Debian's
// hunspell-* packages); skipped where they or the library are missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "tests/document/DocBuilder.h"
#include "tests/proofing/ProofingFixtures.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

const std::string kSystem = "/usr/share/hunspell/";

bool HaveDictionary(const std::string& name)
{
    return std::filesystem::exists(kSystem + name + ".dic") && std::filesystem::exists(kSystem + name + ".aff");
}

// Settings kept in memory, so that the record of written files can be read back.
class TMemoryStorage : public TSettingsStorage {
public:
    std::map<std::string, std::string> Values;
    std::string ReadString(const std::string& name, const std::string& def) override
    {
        auto it = Values.find(KeyPrefix + "/" + name);
        return it == Values.end() ? def : it->second;
    }
    void WriteString(const std::string& name, const std::string& value) override { Values[KeyPrefix + "/" + name] = value; }
};

class HunspellTest : public SpellFolderTest {
protected:
    void SetUp() override
    {
        SpellFolderTest::SetUp();
        if (!HunspellAvailable())
            GTEST_SKIP() << "libhunspell-1.7.so.0 is not installed";
        SetSystemDictionaryFolder(Utf8ToUtf16(kSystem));
        auto storage = std::make_unique<TMemoryStorage>();
        settings = storage.get();
        GetOptionsHolder()->SetStorage(std::move(storage));
    }
    void TearDown() override
    {
        GetOptionsHolder()->SetStorage(std::make_unique<TSettingsStorage>());
        SpellFolderTest::TearDown();
    }
    // The words hunspell -l reports for a list, one word a line.
    std::set<std::string> HunspellMisspelt(const std::string& dictionary, const std::vector<std::string>& words)
    {
        const std::string dir = ScratchDir();
        std::string text;
        for (const auto& w : words)
            text += w + "\n";
        WriteBytes(dir + "/in.txt", text);
        const int rc = RunProgram({"hunspell", "-i", "utf-8", "-d", kSystem + dictionary, "-l", dir + "/in.txt"},
                                  dir + "/out.txt");
        EXPECT_EQ(rc, 0);
        std::set<std::string> out;
        std::istringstream lines(ReadBytes(dir + "/out.txt"));
        for (std::string l; std::getline(lines, l);)
            out.insert(l);
        return out;
    }
    TMemoryStorage* settings = nullptr;
};

TEST_F(HunspellTest, VerdictsAgreeWithTheHunspellTool)
{
    if (!HaveProgram("hunspell"))
        GTEST_SKIP() << "the hunspell program is not installed";
    struct Case {
        const char* Dictionary;
        int32_t Language;
        std::vector<std::string> Words; // UTF-8
    };
    const Case cases[] = {
        {"en_US", 1033, {"color", "colour", "receive", "recieve", "Paris", "paris", "running", "Teh", "the", "THE",
                          "definitely", "definately", "organization", "organisation", "neighbor", "cafe", "naïve"}},
        {"en_GB", 2057, {"colour", "color", "organisation", "theatre", "centre", "center", "recieve", "realise", "London"}},
        {"fr_FR", 1036, {"maison", "maisons", "mason", "être", "etre", "école", "ecole", "cœur", "Paris", "beaucoup", "beaucoop"}},
        {"de_DE", 1031, {"Straße", "Strasse", "Haus", "haus", "Häuser", "Hauser", "schön", "schon", "Fußball", "Fusball"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dictionary);
        if (!HaveDictionary(c.Dictionary)) {
            std::cout << "skipped: no " << c.Dictionary << " dictionary\n";
            continue;
        }
        FreeSpellcheckObjects();
        const std::set<std::string> expected = HunspellMisspelt(c.Dictionary, c.Words);
        TSpellchecker* s = Checker(c.Language);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->OutsideEngine);
        for (const std::string& w : c.Words) {
            SCOPED_TRACE(w);
            const bool misspelt = Check(s, s->WideToAnsi(Utf8ToUtf16(w))) == crMisspelled;
            EXPECT_EQ(misspelt, expected.count(w) > 0);
        }
    }
}

TEST_F(HunspellTest, FreshFolderChecksThreeLanguagesAtOnce)
{
    for (const char* d : {"en_US", "fr_FR", "de_DE"})
        if (!HaveDictionary(d))
            GTEST_SKIP() << "needs hunspell-en-us, hunspell-fr and hunspell-de-de";
    TDocBuilder b;
    auto add = [&](int32_t language, const char16_t* text) {
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, language);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        InsertInStory(b.doc, p, stMain);
    };
    add(1033, u"The quick brown fox jumpd over the lazy dog.");
    add(1036, u"Le chat noir dort sur la maisonn du voisin.");
    add(1031, u"Der Hund läuft schnel über die Straße.");
    const std::vector<std::u16string> words = MisspelledWords(b.doc);
    EXPECT_EQ(words, (std::vector<std::u16string>{u"jumpd", u"maisonn", u"schnel"}));
    for (const char* name : {"English (United States).ssc", "French (France).ssc", "German (Germany).ssc"})
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;
    // A settings file the user removed is not written again.
    FreeSpellcheckObjects();
    std::filesystem::remove(folder + "French (France).ssc");
    GetSpellcheckManager();
    EXPECT_FALSE(std::filesystem::exists(folder + "French (France).ssc"));
    EXPECT_TRUE(std::filesystem::exists(folder + "German (Germany).ssc"));
}

TEST_F(HunspellTest, LigaturesAsTypedAndWordsNotChecked)
{
    if (!HaveDictionary("fr_FR") || !HaveDictionary("en_US"))
        GTEST_SKIP() << "needs hunspell-fr and hunspell-en-us";
    TSpellchecker* fr = Checker(1036);
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(Check(fr, fr->WideToAnsi(u"c\u0153ur")), crCorrect) << "French spells cœur with the ligature";
    TSpellchecker* en = Checker(1033);
    ASSERT_NE(en, nullptr);
    TSuggestions list;
    EXPECT_EQ(Check(en, "recieve", &list), crMisspelled);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "receive");
    EXPECT_LE(list.size(), 6u);
}

}
