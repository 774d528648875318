// What shapes and their undo records ask of the shell.
#include <gtest/gtest.h>

#include <memory>

#include "document/Doc.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "document/UndoRecords.h"
#include "layout/Box.h"
#include "platform/Graphics.h"
#include "shell/ShellServices.h"

namespace zrv::test {
namespace {

class ShellShapeServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallShellSlotServices();
        doc = std::make_unique<TDoc>(false);
    }
    void TearDown() override
    {
        ShapeServices.RebuildPicture = TShapeServices{}.RebuildPicture;
        ResetPictureTracking();
    }
    std::unique_ptr<TDoc> doc;
};

TEST_F(ShellShapeServicesTest, ARuleRedrawsItsColourWhenItsFormatIsUndoneAndRedone)
{
    TShape rule(doc.get());
    SetHorizontalLineShapeProps(*rule.Props);
    rule.Props->SetValue(spFillColor, 0x0000FF);
    rule.MakeFillColorPicture();
    auto* blue = new TShapeProps;
    blue->Assign(*rule.Props);
    blue->SetValue(spFillColor, 0xFF0000);
    TFormatShapeOperation op(doc.get(), &rule, -1, blue);
    op.Redo();
    ASSERT_NE(rule.Picture->GetRasterGraphic(), nullptr);
    EXPECT_EQ(rule.Picture->GetRasterGraphic()->Pixel(0, 0), COLORREF(0xFF0000));
    op.Undo();
    ASSERT_NE(rule.Picture->GetRasterGraphic(), nullptr);
    EXPECT_EQ(rule.Picture->GetRasterGraphic()->Pixel(0, 0), COLORREF(0x0000FF));
}

} // namespace
} // namespace zrv::test
