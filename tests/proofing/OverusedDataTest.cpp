#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "proofing/OverusedData.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr int32_t kFrench = 1036;

std::string Inflate(const std::string& packed)
{
    std::string out(32 << 20, '\0');
    uLongf n = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size())) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

std::string Deflate(const std::string& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
    out.resize(n);
    return out;
}

std::string U32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

std::string Record(uint32_t id, const std::string& infl, const std::string& homo, const std::string& ign,
                   const std::string& unw)
{
    std::string r = U32(id);
    for (const std::string* t : {&infl, &homo, &ign, &unw})
        r += U32(uint32_t(t->size())) + *t;
    return r;
}

class OverusedDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ScratchDir() + "/overused/";
        std::filesystem::create_directories(folder);
        SetOverusedCacheFolder(zrv::platform::Utf8ToUtf16(folder));
        FreeOverusedWordsData();
        saved = GetOptionsHolder()->Overused.CustomData;
        GetOptionsHolder()->Overused.CustomData.clear();
    }
    void TearDown() override
    {
        FreeOverusedWordsData();
        SetOverusedCacheFolder(u"");
        GetOptionsHolder()->Overused.CustomData = saved;
    }
    std::string CachePath() const { return folder + "infl9.tmp"; }
    std::string folder;
    std::string saved;
};

TEST_F(OverusedDataTest, EnglishBuiltInGroupsAndDefaults)
{
    TOverusedWords_LangData& d = GetOverusedWordsLangData(kEnglishUS);
    EXPECT_TRUE(OverusedWordsDataLoaded());
    EXPECT_EQ(d.id, 9);
    EXPECT_EQ(&GetOverusedWordsLangData(2057), &d) << "English (United Kingdom) shares the primary language";
    EXPECT_GT(d.builtinInflectedGroups.size(), 40000u);
    std::vector<std::pair<std::string, int32_t>> members;
    d.AddGroupMembers("CLOSING", 4, members, d.builtinInflectedIndex, d.builtinInflectedGroups);
    ASSERT_FALSE(members.empty());
    EXPECT_EQ(members.front(), std::make_pair(std::string("close"), 4)) << "front-coded words come back whole";
    for (const char* form : {"closes", "closed", "closing"})
        EXPECT_TRUE(std::count_if(members.begin(), members.end(), [&](const auto& m) { return m.first == form; })) << form;
    d.AddGroupMembers("zzzq", 4, members, d.builtinInflectedIndex, d.builtinInflectedGroups);
    EXPECT_TRUE(d.InSameGroup("Their", "there", d.builtinHomophoneIndex));
    EXPECT_FALSE(d.InSameGroup("their", "cat", d.builtinHomophoneIndex));
    EXPECT_EQ(d.ignoredPairs.Text(), "a,a\r\na,an\r\nan,an\r\nas,as\r\nof,of\r\nthe,the\r\nto,to");
    EXPECT_TRUE(d.ignoredPairs.Has("THE,the"));
    EXPECT_TRUE(d.SameWord("Cat", "cAT"));
    EXPECT_FALSE(d.SameWord("cat", "cats"));

    TOverusedWords_LangData& fr = GetOverusedWordsLangData(kFrench);
    EXPECT_EQ(fr.ignoredPairs.Count(), 0u);
    EXPECT_TRUE(fr.builtinInflectedGroups.empty());
    EXPECT_TRUE(fr.builtinHomophoneIndex.Empty());
    EXPECT_EQ(OverusedWordsLangDataList().size(), 2u);
}

TEST_F(OverusedDataTest, OverlappingCustomGroupsBecomeOne)
{
    TOverusedWords_LangData& d = GetOverusedWordsLangData(kFrench);
    d.customInflectedGroups = {"big,bigger", "bigger,biggest", "red,redder", "BIGGEST,huge"};
    d.customHomophoneGroups = {"I,eye", "aye,i", "mail,male"};
    d.BuildCustomIndexes();
    EXPECT_EQ(d.customInflectedGroups,
              (std::vector<std::string>{"big,bigger,bigger,biggest,BIGGEST,huge", "red,redder"}));
    EXPECT_TRUE(d.InSameGroup("big", "biggest", d.customInflectedIndex));
    EXPECT_TRUE(d.InSameGroup("huge", "bigger", d.customInflectedIndex));
    EXPECT_TRUE(d.InSameGroup("redder", "RED", d.customInflectedIndex)) << "the line after the merged ones is indexed";
    EXPECT_FALSE(d.InSameGroup("red", "big", d.customInflectedIndex));
    // Homophone groups are not merged: "i" is in the first and the second.
    EXPECT_EQ(d.customHomophoneGroups.size(), 3u);
    EXPECT_TRUE(d.InSameGroup("i", "aye", d.customHomophoneIndex)) << "a shared second group";
    EXPECT_TRUE(d.InSameGroup("I", "eye", d.customHomophoneIndex));
    EXPECT_FALSE(d.InSameGroup("eye", "aye", d.customHomophoneIndex));
    EXPECT_FALSE(d.InSameGroup("eye", "missing", d.customHomophoneIndex));
}

TEST_F(OverusedDataTest, StoredRecordsOnlyForChangedLanguages)
{
    std::string bytes = "unchanged";
    EXPECT_FALSE(EncodeOverusedCustomData(bytes)) << "never decoded: the stored bytes go back";

    GetOverusedWordsLangData(kEnglishUS);
    GetOverusedWordsLangData(kFrench);
    ASSERT_TRUE(EncodeOverusedCustomData(bytes));
    EXPECT_TRUE(bytes.empty()) << "untouched English and French give no record";

    TOverusedWords_LangData& fr = GetOverusedWordsLangData(kFrench);
    fr.customInflectedGroups = {"cheval,chevaux"};
    fr.unwantedWords.Add("en fait");
    fr.unwantedWords.Add("Donc");
    ASSERT_TRUE(EncodeOverusedCustomData(bytes));
    EXPECT_EQ(Inflate(bytes), Record(12, "cheval,chevaux", "", "", "Donc\r\nen fait"));

    // The next run decodes it on the first request for any language.
    FreeOverusedWordsData();
    GetOptionsHolder()->Overused.CustomData = bytes;
    TOverusedWords_LangData& en = GetOverusedWordsLangData(kEnglishUS);
    ASSERT_EQ(OverusedWordsLangDataList().size(), 2u);
    EXPECT_EQ(OverusedWordsLangDataList()[0]->id, 12);
    EXPECT_EQ(&en, OverusedWordsLangDataList()[1].get());
    const TOverusedWords_LangData& again = GetOverusedWordsLangData(kFrench);
    EXPECT_TRUE(again.InSameGroup("Chevaux", "cheval", again.customInflectedIndex));
    EXPECT_TRUE(again.unwantedWords.Has("EN FAIT"));
}

TEST_F(OverusedDataTest, DamagedStoredDataEndsTheRecords)
{
    const std::string good = Record(9, "", "", "the,the", "very");
    const std::string cut = Record(12, "x,y", "", "", "").substr(0, 10);
    GetOptionsHolder()->Overused.CustomData = Deflate(good + cut);
    const TOverusedWords_LangData& en = GetOverusedWordsLangData(kEnglishUS);
    EXPECT_EQ(OverusedWordsLangDataList().size(), 1u) << "the record running past the end is dropped";
    EXPECT_EQ(en.ignoredPairs.Text(), "the,the");
    EXPECT_TRUE(en.unwantedWords.Has("very"));

    FreeOverusedWordsData();
    GetOptionsHolder()->Overused.CustomData = "not a zlib stream";
    EXPECT_EQ(GetOverusedWordsLangData(kFrench).unwantedWords.Count(), 0u);
    EXPECT_EQ(OverusedWordsLangDataList().size(), 1u);
}

TEST_F(OverusedDataTest, CacheIsRebuiltWhenMissingDamagedOrStale)
{
    std::filesystem::remove(CachePath());
    const size_t groups = GetOverusedWordsLangData(kEnglishUS).builtinInflectedGroups.size();
    ASSERT_TRUE(std::filesystem::exists(CachePath()));
    const std::string cache = ReadBytes(CachePath());
    const std::string content = Inflate(cache);
    ASSERT_GT(content.size(), 8u);
    EXPECT_NE(content.substr(0, 4), U32(0)) << "the resource's CRC-32 stands in the first field";

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string stale = content;
    stale[0] = char(stale[0] ^ 1);
    const Case cases[] = {
        {"the cache of this resource", cache},
        {"truncated to 3 bytes", cache.substr(0, 3)},
        {"an index running past the end", Deflate(content.substr(0, content.size() - 3))},
        {"made from another resource", Deflate(stale)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeOverusedWordsData();
        WriteBytes(CachePath(), c.bytes);
        const TOverusedWords_LangData& d = GetOverusedWordsLangData(kEnglishUS);
        EXPECT_EQ(d.builtinInflectedGroups.size(), groups);
        EXPECT_TRUE(d.InSameGroup("closes", "closing", d.builtinInflectedIndex));
        EXPECT_TRUE(ReadBytes(CachePath()) == cache) << "the cache holds the resource's lists again";
    }
    FreeOverusedWordsData();
    std::filesystem::remove(CachePath());
    GetOverusedWordsLangData(kEnglishUS);
    EXPECT_EQ(ReadBytes(CachePath()), cache) << "deleting the cache makes the next start write it again";
}

TEST_F(OverusedDataTest, WordSetKeepsOneOfEachWordInOrder)
{
    TWordSet s(9);
    s.Assign({"to,to", "A,an", "", "a,AN", "of,of"});
    EXPECT_EQ(s.Items(), (std::vector<std::string>{"A,an", "of,of", "to,to"}));
    EXPECT_FALSE(s.Add("TO,TO"));
    EXPECT_TRUE(s.Remove("Of,Of"));
    EXPECT_FALSE(s.Remove("of,of"));
    EXPECT_EQ(s.Text(), "A,an\r\nto,to");
}

}
