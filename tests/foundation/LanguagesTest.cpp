/*
 * Checks the language manager and the lookups around it, mostly against a small fake name table
 * instead of real locale data. Init builds a list of languages sorted by name from a lookup
 * function, and the history of recent ids starts from the settings or from a default language.
 * FillLanguageList then combines the history, a "none" entry and the names for display. The last
 * tests use no manager state: they call the name, auto-correct and code page lookups directly.
 */
#include "foundation/Languages.h"

#include <gtest/gtest.h>
#include <map>

#include "foundation/Settings.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf8ToUtf16;

namespace {

// A locale data stand-in: German has three sublanguages, Latin none, and
// language 5 starts at sublanguage 2.
std::u16string FakeNames(uint32_t id)
{
    // An id holds the primary language in its low 10 bits and the sublanguage above them: 2055 is
    // 0x807, sublanguage 2 of language 7. German 5127 is sublanguage 5, and the missing 4 is the
    // gap.
    static const std::map<uint32_t, std::u16string> names = {
        {1031, u"German (Germany)"}, {2055, u"German (Switzerland)"}, {3079, u"German (Austria)"},
        {5127, u"German (Liechtenstein)"}, // after a gap: never reached
        {2053, u"Czech (Old)"},            {1033, u"English (United States)"},
    };
    auto it = names.find(id);
    // An empty name tells the manager that the language does not exist, which is what ends a run
    // of sublanguages.
    return it == names.end() ? std::u16string() : it->second;
}

TEST(LangManagerTest, TheListTakesSublanguagesUpToTheFirstGapAndLatinByName)
{
    TLangManager m;
    m.Init(nullptr, 1033, FakeNames);
    std::vector<int32_t> ids;
    for (const TLanguageItem& i : m.Names)
        ids.push_back(i.Id);
    // The order is by name, not by id: Czech, English, then German by country (Austria, Germany,
    // Switzerland), then Latin. 2053 is listed although its sublanguage 1 is missing, and 1142
    // although the table does not have it.
    EXPECT_EQ(ids, (std::vector<int32_t>{2053, 1033, 3079, 1031, 2055, 1142}));
    EXPECT_EQ(m.NameOf(1142), u"Latin");
    EXPECT_EQ(m.History, std::vector<int32_t>{1033}) << "no stored history: the default language";
}

TEST(LangManagerTest, HistoryKeepsEightMostRecentAndNeverNone)
{
    TLangManager m;
    // The steps build on one manager, so each expected list follows from the one before. Adding
    // 1031 again moves it to the front instead of repeating it, and 1024 changes nothing.
    struct Step {
        int32_t add;
        std::vector<int32_t> want;
    } steps[] = {
        {1031, {1031}},
        {1033, {1033, 1031}},
        {1031, {1031, 1033}},
        {1024, {1031, 1033}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.add);
        m.AddToHistory(s.add);
        EXPECT_EQ(m.History, s.want);
    }
    m.History = {1024};
    m.AddToHistory(1024);
    EXPECT_TRUE(m.History.empty()) << "1024 only leaves";
    // Nine ids go into eight places, so the oldest, 1, drops off the end.
    for (int32_t id = 1; id <= 9; ++id)
        m.AddToHistory(id);
    EXPECT_EQ(m.History, (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST(LangManagerTest, HistoryRoundTripsThroughTheSettings)
{
    const std::u16string path = Utf8ToUtf16(zrv::test::ScratchDir() + "/lang.ini");
    {
        // The inner block ends the writing objects before the same file is opened again for
        // reading.
        TLangManager m;
        m.History = {1049, 1031, 1033};
        TIniFile ini(path, true, true);
        m.SaveHistory(&ini);
        // The keys are letters in history order, A for the most recent, and no line break follows
        // the last line.
        EXPECT_EQ(ini.FileBytes(), "[LangHistory]\r\nCount=3\r\nA=1049\r\nB=1031\r\nC=1033");
    }
    TIniFile ini(path, true, false);
    TLangManager back;
    // The default 3082 must not show up in the result, since a stored history takes its place.
    back.Init(&ini, 3082, FakeNames);
    EXPECT_EQ(back.History, (std::vector<int32_t>{1049, 1031, 1033}));
}

TEST(LangManagerTest, FillingAListPutsTheHistoryFirstAndAddsAnUnlistedIdOnce)
{
    TLangManager m;
    m.Init(nullptr, 1031, FakeNames);
    std::vector<TLanguageItem> list;
    m.FillLanguageList(list, true, 1031);
    // One history entry, one "none" entry and all names. 1031 thus appears twice, once in front
    // and once among the names.
    ASSERT_EQ(list.size(), 1 + 1 + m.Names.size());
    EXPECT_EQ(list[0].Id, 1031);
    EXPECT_EQ(list[1].Name, u"<none>");
    EXPECT_EQ(list[1].Id, 1024);
    // The list is refilled, not extended. With false one of the two leading entries is gone, and
    // the unlisted 4242 comes last.
    m.FillLanguageList(list, false, 4242);
    EXPECT_EQ(list.back().Id, 4242);
    EXPECT_EQ(list.size(), 1 + m.Names.size() + 1);
    // This value counts as no language, like 1024, so nothing is added for it.
    m.FillLanguageList(list, false, int32_t(0x80000000));
    EXPECT_EQ(list.size(), 1 + m.Names.size());
}

TEST(LangManagerTest, NamesComeFromTheLocaleData)
{
    struct Case {
        int32_t id;
        const char16_t* name;
    } cases[] = {
        {1024, u"<none>"},
        {int32_t(0x80000000), u"<none>"},
        {1031, u"German (Germany)"},
        {3079, u"German (Austria)"},
        {0x7F, u"<Unknown language (ID: 127)>"},
        {0x2407, u"<Unknown language (ID: 9223)>"}, // German with a sublanguage nobody has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetLanguageName(c.id), c.name);
    }
    EXPECT_TRUE(GetLanguageDisplayName(0x2407).empty()) << "no borrowing of the primary language's name";
}

TEST(LangManagerTest, OnlyFrenchAndSpanishHaveExtraAutoCorrectOptions)
{
    // The result is an index, 0 or 1, and -1 stands for a language without such options.
    EXPECT_EQ(TLangManager::AutoCorrectOptionsIndex(1036), 0);
    EXPECT_EQ(TLangManager::AutoCorrectOptionsIndex(3082), 1);
    EXPECT_EQ(TLangManager::AutoCorrectOptionsIndex(1031), -1);
}

TEST(LangManagerTest, LanguagesHaveTheirAnsiCodePages)
{
    // The primary language is not enough to choose a page: 2074 and 3098 share language 0x1A but
    // need 1250 and 1251, and 1068 and 2092 differ in the same way. 4 has no sublanguage at all,
    // and 0 and the Unicode-only language get 1252.
    struct Case {
        int32_t id;
        uint32_t codePage;
    } cases[] = {
        {1033, 1252}, {1031, 1252}, {1049, 1251}, {1058, 1251}, {1045, 1250}, {1029, 1250}, {1032, 1253},
        {1055, 1254}, {1037, 1255}, {1025, 1256}, {1061, 1257}, {1066, 1258}, {1054, 874},  {1041, 932},
        {2052, 936},  {1028, 950},  {3076, 950},  {1042, 949},  {2074, 1250}, {3098, 1251}, {1068, 1254},
        {2092, 1251}, {4, 936}, {1085, 1255}, {1081, 1252}, // Hindi: Unicode only
        {0, 1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(LanguageCodePage(c.id), c.codePage);
    }
}

} // namespace
