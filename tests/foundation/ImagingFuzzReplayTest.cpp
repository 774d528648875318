// Replays the inputs the picture fuzzers found (crashes that were fixed,
// and a few corpus entries) through the same calls as the fuzz targets.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/PNG.h"
#include "foundation/SVG.h"
#include "platform/Gif.h"
#include "platform/Jpeg.h"
#include "platform/Metafile.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> Inputs(const std::string& reader)
{
    // A folder that is missing sets ec and gives an end iterator instead of throwing. The list
    // then comes back empty and the EXPECT_FALSE at the top of the calling test fails, so lost
    // input data can't pass as a clean run.
    std::vector<std::string> out;
    std::filesystem::path dir = zrv::test::DataPath("pictures/fuzz/" + reader);
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file())
            out.push_back(e.path().string());
    return out;
}

std::vector<uint8_t> Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that can't be opened reads as an empty vector, not as an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void FillStream(TMemoryStream& s, const std::vector<uint8_t>& d)
{
    if (!d.empty())
        s.WriteBuffer(d.data(), int32_t(d.size()));
    // Writing moved the position to the end; the loader has to start at the first byte.
    s.SetPosition(0);
}

TEST(PictureFuzzReplay, PngInputs)
{
    auto files = Inputs("png");
    EXPECT_FALSE(files.empty());
    for (auto& f : files) {
        TMemoryStream s;
        FillStream(s, Read(f));
        TPNGImage img;
        try {
            img.LoadFromStream(&s);
        } catch (const std::exception&) {
            // Refusing a broken picture with an exception is a good outcome. What did load must
            // also save and load again: those calls stand outside the try, so an exception there
            // fails the test.
            continue;
        }
        TMemoryStream out;
        img.SaveToStream(&out);
        out.SetPosition(0);
        TPNGImage back;
        back.LoadFromStream(&out);
        EXPECT_EQ(back.Width(), img.Width()) << f;
    }
}

TEST(PictureFuzzReplay, JpegInputs)
{
    auto files = Inputs("jpeg");
    EXPECT_FALSE(files.empty());
    for (auto& f : files) {
        auto d = Read(f);
        TBitmap out;
        int w = 0, h = 0;
        // The size is not compared with anything: on damaged data the call just has to return.
        zrv::platform::JpegSize(d.data(), d.size(), w, h);
        if (zrv::platform::DecodeJpeg(d.data(), d.size(), out)) {
            EXPECT_TRUE(PictureSizeAllowed(out.Width(), out.Height())) << f;
        }
    }
}

TEST(PictureFuzzReplay, GifInputs)
{
    auto files = Inputs("gif");
    EXPECT_FALSE(files.empty());
    for (auto& f : files) {
        auto d = Read(f);
        TBitmap out;
        if (zrv::platform::DecodeGif(d.data(), d.size(), out)) {
            EXPECT_FALSE(out.GetEmpty()) << f;
        }
    }
}

TEST(PictureFuzzReplay, SvgInputs)
{
    auto files = Inputs("svg");
    EXPECT_FALSE(files.empty());
    for (auto& f : files) {
        TMemoryStream s;
        FillStream(s, Read(f));
        TSVGImage svg;
        // Loading stands outside the try, so an exception here fails the test, while drawing at a
        // size may throw.
        svg.LoadFromStream(&s);
        TPNGImage* png = nullptr;
        try {
            png = svg.GetPngAtSize(64, 48);
        } catch (const std::exception&) {
        }
        // A null picture is accepted as a refusal; a picture that was drawn must have the width
        // asked for.
        if (png) {
            EXPECT_EQ(png->Width(), 64) << f;
        }
    }
}

TEST(PictureFuzzReplay, MetafileInputs)
{
    auto files = Inputs("metafile");
    EXPECT_FALSE(files.empty());
    for (auto& f : files) {
        auto d = Read(f);
        // The result is ignored, since garbage may well be refused; the call has to come back.
        zrv::platform::ReadMetafileInfo(d.data(), d.size());
        TBitmap out;
        if (zrv::platform::RenderMetafile(d.data(), d.size(), 64, 48, out)) {
            EXPECT_EQ(out.Width(), 64) << f;
        }
    }
}

}
