/*
 * Checks how a data plugin file is opened, listed and refused, using small files built byte by
 * byte in a scratch folder. A file starts with a signature, followed by elements that carry a
 * size, a kind, a name and a payload, and a payload can itself be read as a list of elements. The
 * fixture swaps the message box hook for a recorder, so that a refusal can be checked by its text,
 * and puts the old hooks back afterwards.
 */
#include <gtest/gtest.h>

#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Shell.h"
#include "platform/Unicode.h"
#include "services/app/DataPlugin.h"
#include "tests/services/app/SoundFixtures.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

constexpr uint32_t Sig = 0x12345678;

class DataPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are global, so they are copied before the change and put back in TearDown;
        // otherwise the recorder would stay in place for later tests.
        saved = MsgHooks();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Boxes().push_back(text);
            return int(mrOk);
        };
        Boxes().clear();
        dir = ScratchDir();
    }
    void TearDown() override { MsgHooks() = saved; }
    // Static, so that the hook, which captures nothing, can reach the list. It therefore outlives
    // a single test and has to be cleared by SetUp.
    static std::vector<std::string>& Boxes()
    {
        static std::vector<std::string> b;
        return b;
    }
    std::u16string Write(const std::string& name, const std::string& bytes)
    {
        WriteBytes(dir + "/" + name, bytes);
        return Utf8ToUtf16(dir + "/" + name);
    }
    TMsgHooks saved;
    std::string dir;
};

TEST_F(DataPluginTest, ListsNestedElementsAndReadsPayloads)
{
    const std::string inner = Element("EVENT", "OPENDOC") + Element("Empty", "") + Element("EVENT", "second");
    const std::u16string path =
        Write("a.dat", Signature(Sig) + Element("Sound", inner, 7) + Element("Text", "hello", 2));
    TDataPlugin p;
    ASSERT_TRUE(p.Open(path, Sig));
    ASSERT_EQ(p.Elements->Count(), 2u);
    TDPElement* sound = p.Elements->Items(0);
    EXPECT_EQ(sound->Name, "Sound");
    EXPECT_EQ(sound->Kind, 7);
    // 4 signature bytes, a 6-byte header and the 5 letters of "Sound" put the payload at offset
    // 15.
    EXPECT_EQ(sound->DataStart, 4 + 6 + 5);
    EXPECT_EQ(sound->DataSize(), int64_t(inner.size()));
    EXPECT_EQ(p.Elements->GetText("Text", "x"), "hello");
    EXPECT_EQ(p.Elements->Find("SOUND"), nullptr); // names compare exactly
    TDPElementList nested(&p, sound->DataStart, sound->DataEnd);
    ASSERT_EQ(nested.Count(), 3u);
    EXPECT_EQ(nested.GetText("EVENT", ""), "OPENDOC"); // the first of two
    // An element with an empty payload counts as found; the default is returned for a missing
    // name.
    EXPECT_EQ(nested.GetText("Empty", "def"), "");
    EXPECT_EQ(nested.GetText("Missing", "def"), "def");
    std::string buffer(5, '\0');
    EXPECT_EQ(p.Elements->Find("Text")->Read(buffer.data()), 5);
    EXPECT_EQ(buffer, "hello");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DataPluginTest, SignatureAloneHasNoElements)
{
    TDataPlugin p;
    ASSERT_TRUE(p.Open(Write("empty.dat", Signature(Sig)), Sig));
    EXPECT_EQ(p.Elements->Count(), 0u);
}

TEST_F(DataPluginTest, BadFilesAreRefusedWithTheirMessage)
{
    const std::string good = Element("A", "payload");
    auto withSize = [](int32_t size, const std::string& rest) {
        std::string s;
        PutLe(s, uint32_t(size), 4);
        return s + rest;
    };
    // Byte strings that begin with a NUL are given an explicit length, and their literals are
    // split so that a hex escape does not take in the letter A after it.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong signature", Signature(Sig + 1) + good},
        {"shorter than a signature", "ab"},
        {"element past the end", Signature(Sig) + good.substr(0, good.size() - 1)},
        {"size below its name", Signature(Sig) + withSize(2, std::string("\0\x05" "ABCDE", 7))},
        {"negative size", Signature(Sig) + withSize(-6, std::string("\0\x01" "A", 3))},
        {"size past 2 GB", Signature(Sig) + withSize(int32_t(0x7FFFFFFF), std::string("\0\x01" "A", 3))},
        {"header cut short", Signature(Sig) + good + "\x01\x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes().clear();
        TDataPlugin p;
        const std::u16string path = Write("bad.dat", c.bytes);
        EXPECT_FALSE(p.Open(path, Sig));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "File \"" + Utf16ToUtf8(path) + "\" is not a valid data plugin.");
    }
    Boxes().clear();
    TDataPlugin p;
    EXPECT_FALSE(p.Open(Utf8ToUtf16(dir + "/missing.dat"), Sig));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Cannot open file \"" + dir + "/missing.dat\".");
}

TEST_F(DataPluginTest, NestedListMustStayInsideItsElement)
{
    // The inner element claims two bytes more than its parent holds.
    std::string inner = Element("EVENT", "OPENDOC");
    // The first byte is the low byte of the size. Element X follows so that the two extra bytes do
    // exist in the file: Open accepts it, and it is the nested list that has to compare the size
    // with its parent's end.
    inner[0] = char(inner[0] + 2);
    TDataPlugin p;
    ASSERT_TRUE(p.Open(Write("n.dat", Signature(Sig) + Element("SOUND", inner) + Element("X", "yz")), Sig));
    TDPElement* e = p.Elements->Items(0);
    EXPECT_THROW(TDPElementList(&p, e->DataStart, e->DataEnd), EDataPluginError);
    EXPECT_THROW(TDPElementList(&p, 0, p.FileSize + 1), EDataPluginError);
}

TEST_F(DataPluginTest, ResolvesBareNamesInTheUserFolder)
{
    const std::u16string user = GetProgramFolder(pfUserFolder);
    EXPECT_EQ(ResolveDataPluginPath(u"Standard.ssn"), user + u"Standard.ssn");
    const std::u16string existing = Write("Mine.ssn", Signature(Sig));
    EXPECT_EQ(ResolveDataPluginPath(existing), existing);
    // For a path that does not exist the folder is dropped and the bare file name is joined to the
    // user folder.
    EXPECT_EQ(ResolveDataPluginPath(Utf8ToUtf16(dir + "/gone/Other.ssn")), user + u"Other.ssn");
}

} // namespace
