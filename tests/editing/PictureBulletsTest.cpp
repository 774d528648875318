// Picture bullets follow a list into another document as copies of their
// own, as the program's editing start-up installs it.
#include <gtest/gtest.h>

#include <string>

#include "document/Lists.h"
#include "document/Pictures.h"
#include "document/Numbering.h"
#include "document/Shapes.h"
#include "editing/Hooks.h"
#include "editing/PictureBullets.h"
#include "editing/ShapeOps.h"
#include "foundation/PNG.h"
#include "platform/Streams.h"
#include "tests/editing/OpsFixture.h"

namespace {

class PictureBulletsTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        saved = NumberingServices.CopyPictureBullet;
        InstallEditing();
        other = NewDocWithoutForm();
        other->InitNewDocument();
    }
    void TearDown() override
    {
        delete other;
        NumberingServices.CopyPictureBullet = saved;
        OpsFixture::TearDown();
    }
    TShape* Bullet()
    {
        TPNGImage png;
        png.SetPixelFormat(pf24bit);
        png.SetSize(4, 4);
        TMemoryStream out;
        png.SaveToStream(&out);
        Png.assign(static_cast<const char*>(out.Memory()), size_t(out.Size()));
        TShape* s = CreatePictureShape(*doc, gkPng, reinterpret_cast<const uint8_t*>(Png.data()), int64_t(Png.size()));
        s->Flags |= shPictureBullet;
        return s;
    }
    int32_t (*saved)(int32_t, TDoc&) = nullptr;
    TDoc* other = nullptr;
    std::string Png;
};

TEST_F(PictureBulletsTest, AListCopiedIntoADocumentTakesACopyOfItsPicture)
{
    TShape* bullet = Bullet();
    TAutoList list;
    list.Simple = 1;
    list.Levels[0].PictureBullet = bullet->Handle;
    TAutoList copy;
    copy.AssignToDoc(list, *other);
    TShape* copied = ShapeOfHandle(copy.Levels[0].PictureBullet);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, bullet);
    EXPECT_EQ(copied->Doc, other);
    EXPECT_TRUE(other->Shapes->Contains(copied));
    EXPECT_TRUE(copied->Flags & shPictureBullet);
    const std::vector<uint8_t> bytes = copied->Picture->ReadSource();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Png);
    EXPECT_EQ(list.Levels[0].PictureBullet, bullet->Handle) << "the source keeps its own";
}

TEST_F(PictureBulletsTest, AGoneShapeCopiesToNothing)
{
    const int32_t handle = Bullet()->Handle;
    DeleteShape(*doc, ShapeOfHandle(handle));
    EXPECT_EQ(CopyPictureBullet(handle, *other), 0);
}

}
