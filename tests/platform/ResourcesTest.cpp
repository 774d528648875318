/*
 * Registers small static tables of resource entries and looks them up again by type and name. The
 * tests check that case is ignored, that a later table replaces an earlier entry, and that entries
 * lacking a type, a name or data are passed over. Nothing here removes a registration, so each
 * test uses type names of its own. FindResourceData answers a missing entry with an empty span,
 * where LoadResourceData throws EResNotFound.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <string>

using namespace zrv::platform;

namespace {

std::string AsText(std::span<const uint8_t> s)
{
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

TEST(Resources, FoundByTypeAndNameWithoutRegardToCase)
{
    static const char kHints[] = "hints";
    static const char kMenu[] = "menu bytes";
    static const char kOther[] = "other";
    // Sizes leave out the terminating NUL: "hints" is 5 bytes and "menu bytes" is 10. The data are
    // static because a lookup hands back the registered address itself.
    static const ResourceEntry kEntries[] = {
        {"TESTHINTS", "TESTHINTS", kHints, 5},
        {"_TESTMENU", "Main", kMenu, 10},
        {"_TESTMENU", "Other", kOther, 5},
    };
    RegisterResources(kEntries);
    EXPECT_EQ(AsText(FindResourceData("TESTHINTS", "TESTHINTS")), "hints");
    EXPECT_EQ(AsText(FindResourceData("testhints", "TestHints")), "hints");
    EXPECT_EQ(AsText(FindResourceData("_TESTMENU", "MAIN")), "menu bytes");
    EXPECT_EQ(AsText(FindResourceData("_testmenu", "other")), "other");
    EXPECT_TRUE(FindResourceData("_TESTMENU", "Missing").empty());
    EXPECT_TRUE(FindResourceData("NOSUCHTYPE", "Main").empty());
    EXPECT_TRUE(FindResourceData("", "").empty());
    // The data are used in place, not copied.
    EXPECT_EQ(FindResourceData("TESTHINTS", "TESTHINTS").data(), reinterpret_cast<const uint8_t*>(kHints));
}

TEST(Resources, LaterRegistrationReplacesAndBadEntriesAreSkipped)
{
    static const char kFirst[] = "first";
    static const char kSecond[] = "second";
    static const ResourceEntry kOne[] = {{"TESTREPLACE", "X", kFirst, 5}};
    // The first entry differs from the one in kOne only by case, so it has to take its place. The
    // last pairs a null pointer with size 99: it must be dropped for its pointer, whatever its
    // size says.
    static const ResourceEntry kTwo[] = {
        {"testreplace", "x", kSecond, 6},
        {nullptr, "X", kFirst, 5},
        {"TESTREPLACE", nullptr, kFirst, 5},
        {"TESTREPLACE", "NODATA", nullptr, 99},
    };
    RegisterResources(kOne);
    EXPECT_EQ(AsText(FindResourceData("TESTREPLACE", "X")), "first");
    RegisterResources(kTwo);
    EXPECT_EQ(AsText(FindResourceData("TESTREPLACE", "X")), "second");
    EXPECT_TRUE(FindResourceData("TESTREPLACE", "NODATA").empty());
}

TEST(Resources, LoaderRaisesForAMissingResource)
{
    static const char kEmpty[] = "";
    static const ResourceEntry kEntries[] = {{"TESTLOAD", "Present", "abc", 3}, {"TESTLOAD", "Empty", kEmpty, 0}};
    RegisterResources(kEntries);
    EXPECT_EQ(AsText(LoadResourceData("testload", "PRESENT")), "abc");
    EXPECT_TRUE(LoadResourceData("TESTLOAD", "Empty").empty()); // present, only empty
    try {
        LoadResourceData("_MENU", "NOSUCHMENU");
        // The check sits in the catch block, so without this line a call that returned normally
        // would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource NOSUCHMENU not found");
    }
}

}
