// Replays the saved DOCX fuzzing cases (seeds and former findings) through the
// fuzz target's own body.
#include <gtest/gtest.h>

#include <filesystem>

#define LLVMFuzzerTestOneInput DocxFuzzOneInput
#include "fuzz/docx_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/formats/markup/DocxTestUtil.h"
#include "tests/formats/markup/MarkupTestUtil.h"

TEST(DocxFuzzReplay, SavedCasesOpenWithoutFault)
{
    zrv::test::StartDocxReading();
    int cases = 0;
    for (const auto& e : std::filesystem::directory_iterator(zrv::test::DataPath("markup/fuzz/docx"))) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().string());
        const std::string data = zrv::test::ReadBytes(e.path().string());
        EXPECT_EQ(DocxFuzzOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
        ++cases;
    }
    EXPECT_GE(cases, 3);
}
