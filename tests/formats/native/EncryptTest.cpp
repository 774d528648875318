#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <thread>

#include "formats/native/Detect.h"
#include "formats/native/DocIO.h"
#include "formats/native/Encrypt.h"
#include "foundation/Options.h"
#include "tests/formats/native/RtfWriteTestUtil.h"

using namespace zrv::test;

namespace {

const char* const IncorrectPassword =
    "Incorrect password. Would you like to try opening this encrypted document with another password?";

class Encrypted : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedHooks = DocIOHooks;
        InstallDocumentUnits();
        RegisterEncryption();
        Typed.clear();
        Asked = 0;
        DocIOHooks.AskOpenPassword = [](const std::u16string&, std::u16string& password) {
            ++Asked;
            if (Typed.empty()) return false;
            password = Typed.front();
            Typed.pop_front();
            return true;
        };
        Path = ScratchDir() + "/secret.cod";
    }
    void TearDown() override
    {
        DocIOHooks = FSavedHooks;
        DocIOHooks.AskOpenPassword = TDocIOHooks().AskOpenPassword;
        EncryptionMemory = TEncryptionMemory{};
        LiveOptions().LoadSave->EncHashKey = DefaultEncHashKey;
    }

    // Saves a small document with the password; returns the file's bytes.
    std::string SaveSecret(const std::u16string& password, const std::string& path)
    {
        ScopedDoc doc;
        DocBuilder(doc.Doc).Text(u"Secret text caf\u00e9").Par().Text(u"Second line").Finish();
        SetDocPassword(doc.Doc, password);
        EXPECT_TRUE(SaveToFile(doc.Doc, path, dfmtCod));
        return ReadBytes(path);
    }

    bool OpenSecret(ScopedDoc& doc, const std::string& path)
    {
        TDocOpeningOptions o;
        o.FileName = U(path);
        return doc.Doc->Open(o);
    }

    static size_t Questions()
    {
        size_t n = 0;
        for (const auto& s : MessageScript::Seen) n += s.Text == IncorrectPassword;
        return n;
    }

    static inline std::deque<std::u16string> Typed;
    static inline int Asked = 0;
    std::string Path;
    MessageScript Script;

private:
    TDocIOHooks FSavedHooks;
};

TEST_F(Encrypted, CipherRoundTripsInPiecesOfAnySize)
{
    TEncryptionManager m;
    uint8_t header[EncryptedHeaderSize];
    m.NewDocumentKey(header, "pw", false);
    std::string plain = "{\\rtf1 some text to encipher, long enough for several pieces}";
    std::string data = plain;
    m.Encipher(reinterpret_cast<uint8_t*>(data.data()), data.size());
    EXPECT_NE(data, plain);
    uint8_t sum[16];
    std::memcpy(sum, m.CheckAccumulator, 16);

    TEncryptionManager r;
    r.OpenDocumentKey(header, "pw");
    r.Decipher(reinterpret_cast<uint8_t*>(data.data()), 5);
    r.Decipher(reinterpret_cast<uint8_t*>(data.data()) + 5, data.size() - 5);
    EXPECT_EQ(data, plain);
    EXPECT_EQ(std::memcmp(sum, r.CheckAccumulator, 16), 0);
}

TEST_F(Encrypted, SavesAndOpensWithTheRightPassword)
{
    std::string bytes = SaveSecret(u"s\u00e9same", Path);
    ASSERT_GE(bytes.size(), size_t(EncryptedMinFileSize));
    EXPECT_EQ(bytes.compare(0, 10, "987D Ttcad"), 0);
    EXPECT_EQ(bytes.find("Secret"), std::string::npos);
    EXPECT_EQ(bytes.find("rtf1"), std::string::npos);

    Typed = {u"s\u00e9same"};
    ScopedDoc doc;
    ASSERT_TRUE(OpenSecret(doc, Path));
    EXPECT_EQ(doc->FileFormat, dfmtCod);
    EXPECT_EQ(DocText(doc.Doc), u"Secret text caf\u00e9\u0002|Second line\u0002|");
    EXPECT_EQ(Questions(), 0u);
    EXPECT_TRUE(DocHasPassword(doc.Doc));

    // Header, the body enciphered from byte 42 on, and the enciphered check value.
    TEncryptionManager m;
    std::string header = bytes.substr(0, EncryptedHeaderSize);
    m.OpenDocumentKey(reinterpret_cast<uint8_t*>(header.data()), PasswordBytes(u"s\u00e9same"));
    std::string body = bytes.substr(EncryptedHeaderSize, bytes.size() - EncryptedHeaderSize - EncryptedTrailerSize);
    m.Decipher(reinterpret_cast<uint8_t*>(body.data()), body.size());
    EXPECT_EQ(body.rfind("{\\rtf1\\ansi\\uc0", 0), 0u);
    EXPECT_EQ(body.back(), '}');
    uint8_t expected[16];
    m.MakeTrailer(expected);
    std::string trailer = bytes.substr(bytes.size() - EncryptedTrailerSize);
    m.Decipher(reinterpret_cast<uint8_t*>(trailer.data()), 16);
    EXPECT_EQ(std::memcmp(trailer.data(), expected, 16), 0);
}

TEST_F(Encrypted, WrongPasswordAndDamagedBodyAskAgain)
{
    std::string bytes = SaveSecret(u"right", Path);
    {
        // Wrong, then No: the open fails without a further message.
        Typed = {u"wrong"};
        MessageScript::Answers = {mrNo};
        ScopedDoc doc;
        EXPECT_FALSE(OpenSecret(doc, Path));
        EXPECT_EQ(Questions(), 1u);
        EXPECT_EQ(MessageScript::Seen.size(), 1u);
    }
    {
        // Wrong, Yes, right: opens.
        MessageScript::Seen.clear();
        Typed = {u"wrong", u"right"};
        MessageScript::Answers = {mrYes};
        ScopedDoc doc;
        EXPECT_TRUE(OpenSecret(doc, Path));
        EXPECT_EQ(Questions(), 1u);
    }
    // One flipped body byte makes the check fail like a wrong password.
    std::string damaged = bytes;
    damaged[EncryptedHeaderSize + 7] ^= 0x20;
    std::string damagedPath = ScratchDir() + "/damaged.cod";
    WriteBytes(damagedPath, damaged);
    MessageScript::Seen.clear();
    Typed = {u"right"};
    MessageScript::Answers = {mrNo};
    ScopedDoc doc;
    EXPECT_FALSE(OpenSecret(doc, damagedPath));
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(Encrypted, TwoSavesDifferAndPlainSavesAreRefused)
{
    std::string a = SaveSecret(u"pw", Path);
    std::string b = SaveSecret(u"pw", ScratchDir() + "/second.cod");
    // The saves carry the time they were made, so their sizes may differ by
    // a digit; their salts and contents must differ in any case.
    ASSERT_GT(a.size(), 42u);
    ASSERT_GT(b.size(), 42u);
    EXPECT_NE(a.substr(10, 32), b.substr(10, 32));
    EXPECT_NE(a.substr(42), b.substr(42));

    // Without a password nothing is written, and no readable copy stays behind.
    ScopedDoc doc;
    DocBuilder(doc.Doc).Text(u"Secret").Finish();
    std::string path = ScratchDir() + "/nopw.cod";
    EXPECT_FALSE(SaveToFile(doc.Doc, path, dfmtCod));
    EXPECT_TRUE(ReadBytes(path).empty());
    for (const auto& e : std::filesystem::directory_iterator(ScratchDir()))
        EXPECT_EQ(ReadBytes(e.path().string()).find("Secret"), std::string::npos) << e.path();
    EXPECT_EQ(SafeCopyFormatOf(doc.Doc), dfmtRtf);
    SetDocPassword(doc.Doc, u"pw");
    EXPECT_EQ(SafeCopyFormatOf(doc.Doc), dfmtCod);
}

TEST_F(Encrypted, SuggestedPasswordFailsQuietly)
{
    SaveSecret(u"right", Path);
    EncryptionMemory.TryAllWithPassword = true;
    EncryptionMemory.AllPassword = GetEncryptionManager().ProtectString("other");
    Typed = {u"right"};
    ScopedDoc doc;
    EXPECT_TRUE(OpenSecret(doc, Path));
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Questions(), 0u);
}

TEST_F(Encrypted, HashKeyIsASetting)
{
    EXPECT_FALSE(SetKeyedHashKeyText("00112233"));
    EXPECT_EQ(LiveOptions().LoadSave->EncHashKey, DefaultEncHashKey);
    SaveSecret(u"pw", Path);
    ASSERT_TRUE(SetKeyedHashKeyText("00112233445566778899aabbccddeeff"));
    Typed = {u"pw"};
    MessageScript::Answers = {mrNo};
    ScopedDoc doc;
    EXPECT_FALSE(OpenSecret(doc, Path));
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(Encrypted, ProtectedStringsBelongToOneRun)
{
    std::string prot = GetEncryptionManager().ProtectString("password");
    EXPECT_NE(prot, "password");
    EXPECT_EQ(GetEncryptionManager().UnprotectString(prot), "password");
    FreeEncryptionManager();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(GetEncryptionManager().UnprotectString(prot), "password");
}

}
