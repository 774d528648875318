#include "foundation/IdTables.h"
#include "platform/Resources.h"
#include "resources/CommandIds.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Nothing here calls the registration: the build step's object registers
// itself when the program starts.
TEST(BuiltinResources, EventNamesAreRegisteredAtStart)
{
    auto data = zrv::platform::FindResourceData("EVENTNAMES", "EVENTNAMES");
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(IdTableCount(data), 68);
    EXPECT_EQ(LookupIdText(data, 200), u"Program start");
    EXPECT_EQ(LookupIdText(data, 12000), u"Keystroke");
    EXPECT_EQ(LookupIdText(data, 12470), u"Caps & Num Lock warning");
    EXPECT_EQ(LookupIdText(data, 15000), u"Writing target reached");
    EXPECT_EQ(LookupIdText(data, 201), u"");
}

// Every line of the source reads back, in ascending id order.
TEST(BuiltinResources, EventNamesMatchTheirSource)
{
    std::ifstream src(zrv::test::DataPath("../../resources/EVENTNAMES.txt"));
    ASSERT_TRUE(src.is_open());
    std::vector<std::pair<int32_t, std::string>> lines;
    for (std::string line; std::getline(src, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        lines.push_back({std::stoi(line.substr(0, tab)), line.substr(tab + 1)});
    }
    TIdTable t = LoadIdTable("EVENTNAMES", "EVENTNAMES");
    ASSERT_EQ(IdTableCount(t), int32_t(lines.size()));
    std::vector<int32_t> order;
    ForEachIdText(
        t, [](int32_t id, std::string_view, void* ctx) { static_cast<std::vector<int32_t>*>(ctx)->push_back(id); },
        &order);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    for (const auto& l : lines)
        EXPECT_EQ(LookupIdTextUtf8(t, l.first), l.second) << l.first;
}

// The command names the code uses come from the same table as the names the
// user sees.
TEST(BuiltinResources, CommandIdsNameTheCommandTable)
{
    TIdTable t = LoadIdTable("COMMANDHINTS", "COMMANDHINTS");
    EXPECT_EQ(IdTableCount(t), 555);
    EXPECT_EQ(LookupIdText(t, cmSelectAll), u"Select all");
    EXPECT_EQ(LookupIdText(t, cmPrintPreview), u"Print Preview");
    EXPECT_EQ(LookupIdText(t, cmSetFontSize), u"Font size");
}

}
