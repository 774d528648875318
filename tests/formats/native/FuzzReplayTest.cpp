// Replays the inputs that fuzzing found troublesome, under the normal build.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/native/NativeFormats.h"
#include "formats/native/PlainText.h"
#include "platform/CompoundFile.h"
#include "tests/formats/native/NativeTestUtil.h"

using namespace zrv::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Cases(const std::string& kind)
{
    std::vector<std::string> files;
    fs::path dir = DataPath("native/fuzz/" + kind);
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}

TEST(FuzzReplay, CompoundFiles)
{
    auto files = Cases("cfb");
    EXPECT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::string bytes = ReadBytes(f);
        auto cf = zrv::platform::CompoundFile::OpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (!cf) continue;
        std::vector<uint8_t> out;
        for (const auto& p : cf->StreamPaths()) {
            int e = cf->Find(p);
            EXPECT_GE(e, 0);
            if (cf->ReadStream(e, out)) { EXPECT_EQ(out.size(), cf->Entries()[size_t(e)].Size); }
        }
    }
}

TEST(FuzzReplay, Detection)
{
    auto files = Cases("detect");
    EXPECT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::string path = ScratchDir() + "/replay.bin";
        WriteBytes(path, ReadBytes(f));
        MessageScript script;
        ScopedDoc doc;
        TDocOpeningOptions o;
        o.FileName = U(path);
        doc.Doc->Open(o);
        EXPECT_TRUE(o.Format >= dfmtRtf && o.Format <= dfmtText) << o.Format;
    }
}

TEST(FuzzReplay, PlainText)
{
    auto files = Cases("plain");
    EXPECT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::string bytes = ReadBytes(f);
        if (bytes.empty()) continue;
        MessageScript script;
        ScopedDoc doc;
        DocFileState(doc.Doc).AskUtf16 = bytes[0] & 1;
        TDocOpeningOptions o;
        InitOpeningOptions(o, bytes.data() + 1, int32_t(bytes.size() - 1));
        o.Format = dfmtText;
        ASSERT_TRUE(doc.Doc->Open(o));
        // Every character read used at least one byte of the input.
        int64_t chars = 0;
        for (int32_t p = 0; p < doc->ParCount(); ++p) chars += doc->Par(p)->Length;
        EXPECT_LE(chars, int64_t(bytes.size()));
    }
}

TEST(FuzzReplay, Rtf)
{
    auto files = Cases("rtf");
    EXPECT_FALSE(files.empty());
    const TDocIOHooks saved = DocIOHooks;
    StartNativeFormats();
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::string bytes = ReadBytes(f);
        MessageScript script;
        ScopedDoc doc;
        TDocOpeningOptions o;
        InitOpeningOptions(o, bytes.data(), int32_t(bytes.size()));
        o.Format = dfmtRtf;
        // Damaged input may fail to open, but never crashes, hangs or leaks.
        if (doc.Doc->Open(o)) {
            EXPECT_GE(doc->ParCount(), 1);
        }
    }
    DocIOHooks = saved;
    FreeRtfFontManager();
}

TEST(FuzzReplay, Doc)
{
    auto files = Cases("doc");
    EXPECT_FALSE(files.empty());
    const TDocIOHooks saved = DocIOHooks;
    StartNativeFormats();
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        std::string path = ScratchDir() + "/replay.doc";
        WriteBytes(path, ReadBytes(f));
        MessageScript script;
        ScopedDoc doc;
        TDocOpeningOptions o;
        o.FileName = U(path);
        o.Format = dfmtDoc;
        DocFileState(doc.Doc).FailOnWrongFormat = true;
        // Damaged input may fail to open, but never crashes, hangs or leaks.
        if (doc.Doc->Open(o)) {
            EXPECT_GE(doc->ParCount(), 1);
        }
    }
    DocIOHooks = saved;
    FreeRtfFontManager();
}
