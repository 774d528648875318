/*
 * Checks the lookup of texts by signed 32-bit id in a packed byte table. Most tests lay out such a
 * table with Table, then read it as UTF-8 or UTF-16, or copy it into a list. Unknown ids and
 * damaged tables are expected to give an empty text or a count of 0, not an error. The last test
 * loads a table built into the program.
 */
#include "foundation/IdTables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Writes the lowest byte first, whatever the byte order of the machine.
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// A table in the resource layout, laid out by hand so that it does not
// depend on the compiler under test elsewhere.
std::vector<uint8_t> Table(const std::vector<std::pair<int32_t, std::string>>& entries)
{
    // The layout is the count, all ids, one word per text, then the texts without terminators.
    // Entries are written in the order given and not sorted; the tests pass them with ascending
    // ids.
    std::vector<uint8_t> v;
    Put32(v, uint32_t(entries.size()));
    for (const auto& e : entries)
        Put32(v, uint32_t(e.first));
    // The texts start after the count and two words per entry: with two entries, at 4 + 16 = 20.
    uint32_t offset = uint32_t(4 + 8 * entries.size());
    for (const auto& e : entries) {
        // The offset takes the upper 22 bits and the byte length the lower 10. Offset 20 with
        // length 3 gives 20 * 1024 + 3 = 20483. A text over 1023 bytes would spill into the
        // offset.
        Put32(v, (offset << 10) | uint32_t(e.second.size()));
        offset += uint32_t(e.second.size());
    }
    for (const auto& e : entries)
        v.insert(v.end(), e.second.begin(), e.second.end());
    return v;
}

TEST(IdTables, LookupFindsEveryIdAndNothingElse)
{
    std::vector<std::pair<int32_t, std::string>> entries;
    for (int32_t id = -50; id < 1000; id += 7)
        entries.push_back({id, "t" + std::to_string(id)});
    auto t = Table(entries);
    EXPECT_EQ(IdTableCount(t), int32_t(entries.size()));
    for (const auto& e : entries) {
        ASSERT_EQ(LookupIdTextUtf8(t, e.first), e.second);
        // The ids are 7 apart, so each id plus one falls into a gap.
        ASSERT_EQ(LookupIdTextUtf8(t, e.first + 1), "");
    }
    EXPECT_EQ(LookupIdTextUtf8(t, -51), "");
    EXPECT_EQ(LookupIdTextUtf8(t, INT32_MIN), "");
    EXPECT_EQ(LookupIdTextUtf8(t, INT32_MAX), "");
}

TEST(IdTables, SignedIdsAtTheEndsOfTheRange)
{
    auto t = Table({{INT32_MIN, "min"}, {-1, "minus one"}, {0, "zero"}, {INT32_MAX, "max"}});
    EXPECT_EQ(LookupIdTextUtf8(t, INT32_MIN), "min");
    EXPECT_EQ(LookupIdTextUtf8(t, -1), "minus one");
    EXPECT_EQ(LookupIdTextUtf8(t, 0), "zero");
    EXPECT_EQ(LookupIdTextUtf8(t, INT32_MAX), "max");
    EXPECT_EQ(LookupIdTextUtf8(t, 1), "");
}

TEST(IdTables, EmptyTableGivesEmptyTexts)
{
    auto t = Table({});
    EXPECT_EQ(IdTableCount(t), 0);
    for (int32_t id : {INT32_MIN, -1, 0, 1, 100, INT32_MAX})
        EXPECT_EQ(LookupIdText(t, id), u"") << id;
    // This table has no bytes at all, not even a count.
    EXPECT_EQ(LookupIdText(TIdTable(), 5), u"");
}

TEST(IdTables, TextOf1023BytesIsReturnedWhole)
{
    // 1021 + 2 = 1023 bytes, the most a 10-bit length can hold.
    std::string longest(1021, 'y');
    longest += "\xC3\xA9"; // 1023 bytes, ending in a two-byte character
    auto t = Table({{1, "a"}, {2, longest}, {3, "b"}});
    EXPECT_EQ(LookupIdTextUtf8(t, 2), longest);
    std::u16string wide = LookupIdText(t, 2);
    // The last two bytes become one UTF-16 unit, hence 1021 + 1.
    EXPECT_EQ(wide.size(), 1022u);
    EXPECT_EQ(wide.back(), u'\u00e9');
    EXPECT_EQ(LookupIdTextUtf8(t, 3), "b");
}

TEST(IdTables, TextsAreUtf8)
{
    auto t = Table({{7, "\xE2\x82\xAC \xF0\x9F\x98\x80"}});
    EXPECT_EQ(LookupIdText(t, 7), u"\u20ac \U0001F600");
}

TEST(IdTables, DamagedTablesNeverReadOutside)
{
    auto good = Table({{1, "one"}, {2, "two"}});

    auto countTooLarge = good;
    // 200 entries would need 4 + 1600 bytes before any text, but the table has 26.
    countTooLarge[0] = 200;
    EXPECT_EQ(IdTableCount(countTooLarge), 0);
    EXPECT_EQ(LookupIdTextUtf8(countTooLarge, 1), "");

    auto negativeCount = good;
    // Byte 3 is the top byte of the count, so 0x80 sets its sign bit.
    negativeCount[3] = 0x80;
    EXPECT_EQ(IdTableCount(negativeCount), 0);

    auto textOutside = good;
    textOutside.erase(textOutside.end() - 2, textOutside.end()); // "two" is cut short
    EXPECT_EQ(LookupIdTextUtf8(textOutside, 1), "one");
    EXPECT_EQ(LookupIdTextUtf8(textOutside, 2), "");

    auto offsetOutside = good;
    // Byte 19 is the top byte of the second text's word, which fills bytes 16 to 19.
    offsetOutside[4 + 8 + 4 + 3] = 0x7F; // the second word's offset far beyond the end
    EXPECT_EQ(LookupIdTextUtf8(offsetOutside, 2), "");

    // Two bytes are too few even for the count.
    std::vector<uint8_t> tiny = {1, 0};
    EXPECT_EQ(IdTableCount(tiny), 0);
    EXPECT_EQ(LookupIdTextUtf8(tiny, 0), "");
}

// Stands in for a string list: records the calls the filling makes.
struct FakeStrings {
    std::vector<std::string> calls;
    // The list starts with an old entry, so a filling that does not clear it would be noticed.
    std::vector<std::pair<std::u16string, intptr_t>> items{{u"stale", 0}};
    void BeginUpdate() { calls.push_back("begin"); }
    void EndUpdate() { calls.push_back("end"); }
    void Clear()
    {
        calls.push_back("clear");
        items.clear();
    }
    void AddObject(const std::u16string& s, TObject* o)
    {
        calls.push_back("add");
        // The object pointer carries the id itself, not an address; going through intptr_t keeps
        // negative ids such as -3.
        items.push_back({s, reinterpret_cast<intptr_t>(o)});
    }
};

TEST(IdTables, FillIdTextListAddsEveryEntryInTableOrder)
{
    auto t = Table({{-3, "minus"}, {10, "ten"}, {2000, "\xC3\xA9t\xC3\xA9"}});
    FakeStrings list;
    FillIdTextList(t, list);
    EXPECT_EQ(list.calls, (std::vector<std::string>{"begin", "clear", "add", "add", "add", "end"}));
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0], (std::pair<std::u16string, intptr_t>{u"minus", -3}));
    EXPECT_EQ(list.items[1], (std::pair<std::u16string, intptr_t>{u"ten", 10}));
    EXPECT_EQ(list.items[2], (std::pair<std::u16string, intptr_t>{u"\u00e9t\u00e9", 2000}));

    FakeStrings empty;
    FillIdTextList(Table({}), empty);
    // An empty table still clears the list, and the update is closed as usual.
    EXPECT_EQ(empty.calls, (std::vector<std::string>{"begin", "clear", "end"}));
    EXPECT_TRUE(empty.items.empty());
}

TEST(IdTables, BuiltInTableLoadsByTypeAndName)
{
    TIdTable events = LoadIdTable("EVENTNAMES", "EVENTNAMES");
    EXPECT_EQ(IdTableCount(events), 68);
    EXPECT_EQ(LookupIdText(events, 12000), u"Keystroke");
    // An unknown name gives an empty table, the same kind of value that the lookups accept.
    EXPECT_TRUE(LoadIdTable("EVENTNAMES", "NOSUCH").empty());
}

}
