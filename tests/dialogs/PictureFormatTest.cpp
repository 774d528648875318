// The Picture dialog: the merged values of several pictures, the wrapping
// tiles, the aspect lock and the information on the pictures' files.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/PictureFormat.h"
#include "document/Doc.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "foundation/Lists.h"
#include "foundation/PNG.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"
#include "platform/Streams.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/PanelPagination.h"
#include "tests/formats/native/RtfWriteTestUtil.h"

namespace {

using zrv::test::DialogFixture;

class PictureFormatTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        savedUnit = MeasurementUnit;
        MeasurementUnit = muPoints;
        doc = NewDocWithoutForm();
    }
    void TearDown() override
    {
        copies.clear();
        delete doc;
        MeasurementUnit = savedUnit;
        DialogFixture::TearDown();
    }
    TShape* Png(int w, int h)
    {
        TPNGImage png;
        png.SetPixelFormat(pf24bit);
        png.SetSize(w, h);
        TMemoryStream bytes;
        png.SaveToStream(&bytes);
        return CreatePictureShape(*doc, gkPng, static_cast<const uint8_t*>(bytes.Memory()), bytes.Size());
    }
    TShape* Svg()
    {
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>";
        return CreatePictureShape(*doc, gkSvg, reinterpret_cast<const uint8_t*>(svg.data()), int64_t(svg.size()));
    }
    static void Float(TShape* s)
    {
        s->Props->WrapMode = wmSquare;
        s->Props->Stored = RECT{360, 360, 360 + s->Props->NaturalWidth, 360 + s->Props->NaturalHeight};
    }
    // Copies of the shapes' lists, as the command hands them over.
    TList& Copies(const std::vector<TShape*>& shapes)
    {
        list.Clear();
        copies.clear();
        for (TShape* s : shapes) {
            copies.push_back(std::make_unique<TShapeProps>());
            copies.back()->Assign(*s->Props);
            list.Add(copies.back().get());
        }
        return list;
    }
    static void Type(TValEdit* e, const std::u16string& text) { e->SetText(text); }

    TDoc* doc = nullptr;
    TList list;
    std::vector<std::unique_ptr<TShapeProps>> copies;
    int32_t savedUnit = 0;
};

TEST_F(PictureFormatTest, InfoNamesTheKindsAndTheirSizes)
{
    TShape* a = Png(8, 4);
    TShape* b = Png(8, 4);
    TShape* svg = Svg();
    const std::u16string one = PictureInfoText({a});
    EXPECT_EQ(one.rfind(u"Graphic format: PNG\r\rGraphic file size: ", 0), 0u);
    EXPECT_NE(one.find(u" bytes\r\rOriginal size in pixels: 8 x 4"), std::u16string::npos);
    const std::u16string two = PictureInfoText({a, b, svg});
    EXPECT_EQ(two.rfind(u"Graphic formats: SVG (1), PNG (2)\r\rTotal graphic file size: ", 0), 0u);
    EXPECT_EQ(two.find(u"Original size"), std::u16string::npos) << "the sizes differ";

    TShpFormatForm f(nullptr, {a, svg}, Copies({a, svg}));
    EXPECT_EQ(f.Caption(), u"Pictures (2)");
}

TEST_F(PictureFormatTest, TilesSetTheWrapCodeAndTheBehindFlag)
{
    TShape* s = Png(20, 10);
    Float(s);
    TList& props = Copies({s});
    TShapeProps& p = *copies[0];
    TShpFormatForm f(nullptr, {s}, props);
    EXPECT_EQ(f.SelectedTile, 1) << "square";
    struct TCase {
        const char* Name;
        int Tile;
        int32_t Mode;
        int32_t Behind;
    };
    const TCase cases[] = {
        {"behind text", 5, wmNone, 1},
        {"then in front of text", 6, wmNone, 0},
        {"tight", 2, wmTight, 1},
        {"top and bottom", 4, wmTopBottom, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        f.TileRadios[c.Tile]->SetChecked(true);
        f.TileRadios[c.Tile]->OnClick(f.TileRadios[c.Tile]);
        EXPECT_EQ(p.WrapMode, c.Mode);
        EXPECT_EQ(p.GetValue(spBehindDocument), c.Behind);
        EXPECT_EQ(p.HasValue(spBehindDocument), c.Behind != 0);
        EXPECT_EQ(f.SelectedTile, c.Tile);
    }
    // Top and bottom: only the top and bottom distances apply.
    EXPECT_TRUE(f.DistEdts[0]->Enabled());
    EXPECT_FALSE(f.DistEdts[1]->Enabled());
    EXPECT_FALSE(f.SideBtns[0]->Enabled());
    EXPECT_EQ(s->Props->WrapMode, wmSquare) << "the picture itself is untouched";
}

TEST_F(PictureFormatTest, InlineToSquareEnablesThePosition)
{
    TShape* s = Png(20, 10);
    TList& props = Copies({s});
    TShapeProps& p = *copies[0];
    TShpFormatForm f(nullptr, {s}, props);
    EXPECT_FALSE(f.HAlignRadBtn->Enabled());
    EXPECT_TRUE(f.ZoomChkBx->Enabled());
    f.TileRadios[1]->SetChecked(true);
    f.TileRadios[1]->OnClick(f.TileRadios[1]);
    EXPECT_EQ(p.WrapMode, wmSquare);
    EXPECT_EQ(p.GetValue(spPosRelH), 2);
    EXPECT_EQ(p.GetValue(spPosRelV), 2);
    EXPECT_TRUE(f.HAlignRadBtn->Enabled());
    EXPECT_FALSE(f.ZoomChkBx->Enabled()) << "only floating pictures now";
    EXPECT_EQ(f.WidthEdt->GetTwips(), 300) << "the size it had in line";
}

TEST_F(PictureFormatTest, LockedWidthKeepsTheAspectOfInlinePictures)
{
    TShape* s = Png(20, 10); // 300 x 150 twips
    s->Props->SetValue(spLockAspectRatio, 1);
    TList& props = Copies({s});
    TShapeProps& p = *copies[0];
    TShpFormatForm f(nullptr, {s}, props);
    EXPECT_EQ(f.LockChkBx->State(), cbChecked);
    Type(f.WidthEdt, u"30"); // 600 twips
    EXPECT_EQ(p.ScaleX, 200);
    EXPECT_EQ(p.ScaleY, 200);
    EXPECT_EQ(f.HeightEdt->GetTwips(), 300);
    Type(f.WidthEdt, u"0.5"); // 10 twips: 3 %, floored at 5
    EXPECT_EQ(p.ScaleX, 5);
    EXPECT_EQ(p.ScaleY, 5);
    // Unlocked, the height stays.
    f.LockChkBx->SetChecked(false);
    f.LockChkBx->OnClick(f.LockChkBx);
    EXPECT_EQ(p.GetValue(spLockAspectRatio), 0);
    EXPECT_TRUE(p.HasValue(spLockAspectRatio)) << "kept even when 0";
    Type(f.ScaleXEdt, u"100");
    EXPECT_EQ(p.ScaleX, 100);
    EXPECT_EQ(p.ScaleY, 5);
}

TEST_F(PictureFormatTest, MergedValuesOfSeveralPictures)
{
    TShape* a = Png(20, 10);
    TShape* b = Png(40, 10);
    Float(a);
    Float(b);
    b->Props->SetValue(spPosH, 2);
    a->Props->SetValue(spPosH, 2);
    b->Props->SetValue(spWrapDistLeft, 1440 * EmuPerTwip);
    TShpFormatForm f(nullptr, {a, b}, Copies({a, b}));
    EXPECT_TRUE(f.WidthEdt->Text().empty()) << "widths differ";
    EXPECT_EQ(f.HeightEdt->GetTwips(), 150);
    EXPECT_TRUE(f.DistEdts[1]->Text().empty()) << "left distances differ";
    EXPECT_EQ(f.DistEdts[2]->GetTwips(), 180) << "the default 114305 EMU";
    EXPECT_TRUE(f.HAlignRadBtn->Checked());
    EXPECT_EQ(f.HAlignCmbBx->ItemIndex(), 1);
    EXPECT_FALSE(f.ZoomChkBx->Enabled()) << "only floating pictures";
    // One height for both.
    Type(f.HeightEdt, u"15");
    EXPECT_EQ(copies[0]->Stored.bottom - copies[0]->Stored.top, 300);
    EXPECT_EQ(copies[1]->Stored.bottom - copies[1]->Stored.top, 300);
    // Absolute on a picture never laid out keeps its stored place.
    f.HAbsRadBtn->SetChecked(true);
    f.HAbsRadBtn->OnClick(f.HAbsRadBtn);
    EXPECT_EQ(copies[0]->GetValue(spPosH), 0);
    EXPECT_EQ(copies[0]->GetValue(spPosRelH), 2);
    Type(f.HAbsEdt, u"36");
    EXPECT_EQ(copies[1]->Stored.left, 720);
    EXPECT_EQ(copies[1]->Stored.right, 720 + 600);
}

TEST_F(PictureFormatTest, AnInvalidEditKeepsTheDialogOpen)
{
    TShape* s = Png(20, 10);
    TShpFormatForm f(nullptr, {s}, Copies({s}));
    Type(f.ScaleXEdt, u"2000");
    EXPECT_EQ(copies[0]->ScaleX, 100) << "an invalid value changes nothing";
    f.Buttons()->OkButton->Click();
    EXPECT_NE(f.ModalResult, mrOk);
    EXPECT_EQ(f.PageControl->ActivePageIndex(), 2) << "the size page shows the edit";
    Type(f.ScaleXEdt, u"50");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(copies[0]->ScaleX, 50);
}

// An inline picture in a laid-out document, as the command hands it over.
class PictureInPlaceTest : public PictureFormatTest {
protected:
    void SetUp() override
    {
        PictureFormatTest::SetUp();
        units.emplace();
        scoped.emplace();
        pagination.emplace();
        InstallShapeLayoutServices();
    }
    void TearDown() override
    {
        ClearPages(*scoped->Doc);
        scoped.reset();
        ShapeLayoutServices = savedLayout;
        ShapeServices = savedShapes;
        pagination.reset();
        units.reset();
        PictureFormatTest::TearDown();
    }
    // "Some words before" the picture "and after", in a second paragraph.
    TShape* OpenWithPicture()
    {
        TPNGImage png;
        png.SetPixelFormat(pf24bit);
        png.SetSize(40, 20);
        TMemoryStream bytes;
        png.SaveToStream(&bytes);
        std::string hex;
        static const char digits[] = "0123456789abcdef";
        for (int64_t i = 0; i < bytes.Size(); ++i) {
            const uint8_t b = static_cast<const uint8_t*>(bytes.Memory())[i];
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard First\\par"
                                "\\pard Some words before {\\pict\\pngblip\\picw40\\pich20 " +
                                hex + "} and after\\par}";
        if (!zrv::test::OpenRtfText(scoped->Doc, rtf) || scoped->Doc->Shapes->Count() != 1)
            return nullptr;
        return scoped->Doc->Shapes.At(0);
    }

    std::optional<zrv::test::DocumentUnits> units;
    std::optional<zrv::test::ScopedDoc> scoped;
    std::optional<zrv::test::TPanelPagination> pagination;
    TShapeLayoutServices savedLayout = ShapeLayoutServices;
    TShapeServices savedShapes = ShapeServices;
};

// A picture made floating in the dialog stays where it stood in its line
// when its absolute position is measured from another reference.
TEST_F(PictureInPlaceTest, APictureMadeFloatingKeepsItsPlaceAgainstEveryReference)
{
    TShape* s = OpenWithPicture();
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->IsFloating());
    TLine* line = GetAnchorLine(*s);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->Box, nullptr);
    ASSERT_GT(s->AnchorOffset, line->First) << "words stand before the picture";
    // Where the picture stands on its page: its left, and its bottom on the baseline.
    const TIntPoint origin = line->Box->LocalToAncestorTwips({line->Box->Margins.Left, line->Top}, line->Box->Page);
    const int32_t x = origin.X + PixelsToTwips(GetCharX(*line, s->AnchorOffset - line->First));
    const int32_t baseline =
        origin.Y + SpaceAbove(*line) + LayoutUnitsToTwips(*scoped->Doc, PixelsToTwips(line->Ascent));
    const int32_t w = 40 * 15, h = 20 * 15;
    TPage& page = *line->Box->Page;
    ASSERT_NE(page.Section, nullptr);
    const int32_t leftMargin = page.Section->PageSetup.LeftMargin, bodyTop = page.GetBodyTop();

    TList& props = Copies({s});
    TShapeProps& p = *copies[0];
    TShpFormatForm f(nullptr, {s}, props);
    f.TileRadios[1]->SetChecked(true);
    f.TileRadios[1]->OnClick(f.TileRadios[1]);
    ASSERT_EQ(p.WrapMode, wmSquare);
    EXPECT_EQ(p.Stored.right - p.Stored.left, w);
    EXPECT_NE(p.Stored.left, x) << "stored against the column, not the page";
    struct TCase {
        const char* Name;
        bool Horizontal;
        int32_t Reference;
        int32_t Want; // left or bottom on the page
    };
    const TCase cases[] = {
        {"left against the page", true, 1, x},
        {"left against the margin", true, 0, x - leftMargin},
        {"top against the page", false, 1, baseline - h},
        {"top against the margin", false, 0, baseline - h - bodyTop},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRadioButton* absolute = c.Horizontal ? f.HAbsRadBtn : f.VAbsRadBtn;
        TComboBox* reference = c.Horizontal ? f.HAbsRelCmbBx : f.VAbsRelCmbBx;
        absolute->SetChecked(true);
        absolute->OnClick(absolute);
        reference->SetItemIndex(int(c.Reference)); // items 0 and 1 are the references 0 and 1
        reference->OnChange(reference);
        EXPECT_EQ(p.GetValue(c.Horizontal ? spPosH : spPosV), 0);
        EXPECT_EQ(p.GetValue(c.Horizontal ? spPosRelH : spPosRelV), c.Reference);
        if (c.Horizontal) {
            EXPECT_EQ(p.Stored.left, c.Want);
            EXPECT_EQ(p.Stored.right - p.Stored.left, w);
        } else {
            EXPECT_EQ(p.Stored.top, c.Want);
            EXPECT_EQ(p.Stored.bottom - p.Stored.top, h);
        }
    }
    EXPECT_FALSE(s->IsFloating()) << "the picture itself is untouched";
}

} // namespace

