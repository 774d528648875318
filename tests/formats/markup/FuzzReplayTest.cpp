// Replays the saved fuzzing cases through the fuzz targets' own bodies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Feeds saved input files to the ZIP, XML and HTML fuzz entry points as ordinary tests, so a crash
// or a non-zero result shows up in a normal test run. Renaming the entry point around each include
// gives the three bodies different names; with one shared name they would clash in this
// translation unit. Each test lists a folder, reads its files whole and passes the bytes on.
#define LLVMFuzzerTestOneInput ZipFuzzOneInput
#include "fuzz/zip_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput XmlFuzzOneInput
#include "fuzz/xml_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput HtmlFuzzOneInput
#include "fuzz/html_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> CasesIn(const std::string& folder)
{
    std::vector<std::string> cases;
    for (const auto& e : std::filesystem::directory_iterator(zrv::test::DataPath(folder)))
        if (e.is_regular_file())
            cases.push_back(e.path().string());
    return cases;
}

}

TEST(MarkupFuzzReplay, ZipCases)
{
    const auto cases = CasesIn("markup/fuzz/zip");
    // An empty folder fails here; otherwise the loop would run zero times and the test would pass.
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const std::string data = zrv::test::ReadBytes(c);
        EXPECT_EQ(ZipFuzzOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << c;
    }
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing.
    std::filesystem::remove_all(WorkFolder(), ec);
}

TEST(MarkupFuzzReplay, XmlCases)
{
    const auto cases = CasesIn("markup/fuzz/xml");
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const std::string data = zrv::test::ReadBytes(c);
        EXPECT_EQ(XmlFuzzOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << c;
    }
}

TEST(MarkupFuzzReplay, HtmlCases)
{
    const auto cases = CasesIn("markup/fuzz/html");
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        const std::string data = zrv::test::ReadBytes(c);
        EXPECT_EQ(HtmlFuzzOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << c;
    }
}
