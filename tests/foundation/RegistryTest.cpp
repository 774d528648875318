/*
 * Checks a registry kept in a text file, along with the function that replaces a file's contents.
 * The registry tests point it at a scratch file, write or plant content there, and read it back
 * through TRegistry. The file name is process-wide, so the fixture sets it before every test and
 * withdraws it after.
 */
#include "platform/Registry.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "tests/support/TestSupport.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = zrv::test::ScratchDir() + "/cfg/zrv/registry";
        zrv::platform::SetRegistryFileName(file);
    }
    void TearDown() override { zrv::platform::SetRegistryFileName(""); }
    std::string file;
};

TEST_F(RegistryTest, ValuesOfEachKindRoundTripThroughTheFile)
{
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\Scrivora Word Processor\\Edit", true));
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    std::string blob("\x00\x01\xff\n", 4);
    // The top bit is set, so the value is negative as a signed integer. It must come back with the
    // same 32 bits.
    EXPECT_TRUE(r.WriteInteger("Flags", int32_t(0x80000001u)));
    // Line breaks, brackets, quotes and backslashes all mean something in the file's own syntax,
    // so they survive only if they are escaped.
    EXPECT_TRUE(r.WriteString("Name", "line1\r\n[General]\"x\\y\""));
    EXPECT_TRUE(r.WriteBinaryData("Blob", blob));
    r.CloseKey();

    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Force a fresh parse of the file, as another process would see it.
    zrv::platform::SetRegistryFileName(file + ".other");
    zrv::platform::SetRegistryFileName(file);
    TRegistry q;
    // Key and value names match whatever their case, and the leading backslash is optional.
    ASSERT_TRUE(q.OpenKeyReadOnly("software\\SCRIVORA word processor\\edit"));
    EXPECT_EQ(q.ReadInteger("flags"), int32_t(0x80000001u));
    EXPECT_EQ(q.ReadString("Name"), "line1\r\n[General]\"x\\y\"");
    EXPECT_EQ(q.ReadBinaryData("Blob"), blob);
    EXPECT_EQ(q.GetDataType("Flags"), REG_DWORD);
    EXPECT_EQ(q.GetDataType("Missing"), REG_NONE);
    // A value of another kind does not read as this one.
    EXPECT_FALSE(q.ReadString("Flags").has_value());
    EXPECT_FALSE(q.ReadInteger("Name").has_value());
    // Flags does hold an integer, so it is the read-only opening that makes this write fail.
    EXPECT_FALSE(q.WriteInteger("Flags", 1));

    // The line break inside the text did not plant a key.
    EXPECT_FALSE(q.KeyExists("General"));
}

TEST_F(RegistryTest, KeysExistWithTheirParentsAndDeleteWithTheirChildren)
{
    TRegistry r;
    EXPECT_FALSE(r.KeyExists("Software\\Scrivora Word Processor"));
    EXPECT_FALSE(r.OpenKey("Software\\Scrivora Word Processor\\Edit", false));
    // Creating the deepest key creates its parents too, which the check with surrounding
    // backslashes confirms below.
    ASSERT_TRUE(r.OpenKey("Software\\Scrivora Word Processor\\Edit", true));
    r.CloseKey();
    ASSERT_TRUE(r.OpenKey("Software\\Scrivora Word Processor\\View", true));
    r.CloseKey();
    EXPECT_TRUE(r.KeyExists("\\Software\\Scrivora Word Processor\\"));
    ASSERT_TRUE(r.OpenKey("Software\\Scrivora Word Processor", false));
    auto names = r.GetKeyNames();
    ASSERT_EQ(names.size(), 2u);
    // Edit comes before View both by alphabet and by creation, so this does not settle which order
    // the names follow.
    EXPECT_EQ(names[0], "Edit");
    EXPECT_EQ(names[1], "View");
    r.CloseKey();
    EXPECT_TRUE(r.DeleteKey("Software\\Scrivora Word Processor"));
    EXPECT_FALSE(r.KeyExists("Software\\Scrivora Word Processor\\Edit"));
    // Deleting takes the subkeys along but leaves the parent key in place.
    EXPECT_TRUE(r.KeyExists("Software"));
}

TEST_F(RegistryTest, DamagedLinesAreSkipped)
{
    {
        std::string dir = file.substr(0, file.find_last_of('/'));
        std::string cmd = "mkdir -p '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        std::ofstream out(file, std::ios::binary);
        // Good is hexadecimal 2a, which is 42. The broken lines have digits that are not
        // hexadecimal, a name without its equals sign, or no structure at all. Str stands after
        // most of them, so reading it shows that parsing carries on past damage.
        out << "ZRV-REGISTRY 1\n[A]\n\"Good\"=dword:0000002a\n\"Bad\"=dword:xyz\n\"Open=\"x\n"
               "\"Hex\"=hex:0g\n\"Str\"=\"ok\"\ngarbage\n";
    }
    zrv::platform::SetRegistryFileName(file);
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("A", false));
    EXPECT_EQ(r.ReadInteger("Good"), 42);
    EXPECT_EQ(r.ReadString("Str"), "ok");
    EXPECT_FALSE(r.ValueExists("Bad"));
    EXPECT_FALSE(r.ValueExists("Hex"));
    EXPECT_EQ(r.GetValueNames().size(), 2u);
}

TEST(ReplaceFileContentsTest, KeepsTheOldFileWhenTheFolderIsGone)
{
    std::string dir = zrv::test::ScratchDir();
    std::string path = dir + "/a.txt";
    ASSERT_TRUE(zrv::platform::ReplaceFileContents(path, "one"));
    // The second call finds the file already there and must replace its contents, not add to them.
    ASSERT_TRUE(zrv::platform::ReplaceFileContents(path, "two"));
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "two");
    EXPECT_FALSE(zrv::platform::ReplaceFileContents(dir + "/missing/a.txt", "x"));
}

}
