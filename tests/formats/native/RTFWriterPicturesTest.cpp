#include <gtest/gtest.h>

#include <memory>

#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/PNG.h"
#include "platform/Streams.h"
#include "tests/formats/native/RtfWriteTestUtil.h"

using namespace zrv::test;

namespace {

std::string SmallPng()
{
    std::unique_ptr<TPNGImage> png(NewPngImage());
    png->SetSize(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) png->SetPixel(x, y, x == y ? 0x0000FF : 0xFFFFFF);
    TMemoryStream ms;
    png->SaveToStream(&ms);
    return std::string(static_cast<const char*>(ms.Memory()), size_t(ms.Size()));
}

std::string Hex(const std::string& bytes)
{
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
    return out;
}

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class RtfWritePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedOptions = RtfWriterOptions;
        Png = SmallPng();
        Shape = CreatePictureShape(*Doc.Doc, gkPng, reinterpret_cast<const uint8_t*>(Png.data()), int64_t(Png.size()));
        Shape->Props->NaturalWidth = 1440;
        Shape->Props->NaturalHeight = 720;
    }
    void TearDown() override { RtfWriterOptions = FSavedOptions; }

    DocumentUnits Units;
    ScopedDoc Doc;
    MessageScript Script;
    std::string Png;
    TShape* Shape = nullptr;

private:
    TRtfWriterOptions FSavedOptions;
};

TEST_F(RtfWritePictures, InlinePortableAndNative)
{
    DocBuilder(Doc.Doc).Text(u"a").Code(icObject, Shape->Handle).Text(u"b").Finish();
    // Memory (clipboard): portable form, a Windows metafile drawing the picture.
    std::string rtf = SaveToMemory(Doc.Doc);
    size_t at = rtf.find("{\\pict{\\*\\picprop{\\sp{\\sn shapeType}{\\sv 75}}}\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 ");
    ASSERT_NE(at, std::string::npos) << rtf;
    size_t dataAt = rtf.find(' ', at + 60) + 1;
    std::string wmf = Unhex(rtf.substr(dataAt, rtf.find('}', dataAt) - dataAt));
    ASSERT_GT(wmf.size(), 18u + 28u);
    EXPECT_EQ(wmf.substr(0, 6), std::string("\x01\x00\x09\x00\x00\x03", 6));
    EXPECT_NE(wmf.find(std::string("\x43\x0f\x20\x00\xcc\x00", 6)), std::string::npos);   // stretched bitmap, SRCCOPY
    EXPECT_EQ(wmf.substr(wmf.size() - 6), std::string("\x03\x00\x00\x00\x00\x00", 6));

    // Compact file: native PNG bytes in hexadecimal, then raw after \bin with binary pictures on.
    RtfWriterOptions.SaveCompact = true;
    std::string path = ScratchDir() + "/pic.rtf";
    ASSERT_TRUE(SaveToFile(Doc.Doc, path));
    std::string file = ReadBytes(path);
    EXPECT_NE(file.find("\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " + Hex(Png) + "}"), std::string::npos)
        << file;
    RtfWriterOptions.SaveBinaryPictures = true;
    ASSERT_TRUE(SaveToFile(Doc.Doc, path));
    file = ReadBytes(path);
    EXPECT_NE(file.find("\\pichgoal720\\bin" + std::to_string(Png.size()) + " " + Png + "}"), std::string::npos);
}

TEST_F(RtfWritePictures, FloatingShapeWithWrapPolygon)
{
    Shape->Props->ChangeWrapMode(*Shape, wmSquare);
    Shape->Props->WrapMode = wmSquare;
    Shape->Props->Stored = RECT{100, 200, 1540, 920};
    const int32_t square[8] = {0, 0, 21600, 0, 21600, 21600, 0, 21600};
    Shape->Props->SetWrapPolygon(square, 4);
    TField* anchor = NewFieldOfKind(mkShapeAnchor);
    anchor->Shape = Shape->Handle;
    Doc->Markers->Add(anchor);
    DocBuilder(Doc.Doc).Code(icMarkStart, anchor->Handle).Code(icMarkEnd, anchor->Handle).Text(u"text").Finish();
    std::string rtf = SaveToMemory(Doc.Doc);
    EXPECT_NE(rtf.find("{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1540\\shpbottom920\\shpfhdr0\\shpwr2\\shpwrk0"
                       "\\shpz0\\shpbxignore\\shpbyignore"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\sp{\\sn pib}{\\sv {\\pict\\wmetafile8"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;5;(0,0);(21600,0);(21600,21600);(0,21600);(0,0)}}"),
              std::string::npos)
        << rtf;
    // The placeholders are not left in the shape's list.
    EXPECT_FALSE(Shape->Props->HasValue(spPib));
    // A part of the paragraph leaves the anchor out.
    TDocRange r;
    SetDocRangeInPar(0, 1, 3, r);
    EXPECT_EQ(SaveToMemory(Doc.Doc, 0, &r).find("\\shp"), std::string::npos);
    // Selected shapes only.
    std::string shapes = SaveToMemory(Doc.Doc, sfShapesOnly);
    EXPECT_EQ(shapes.rfind("{\\rtf1\\ansi\\uc0\\shpsel{\\shp{\\*\\shpinst", 0), 0u) << shapes;
    EXPECT_EQ(shapes.substr(shapes.size() - 3), "\\\r}");
}

}
