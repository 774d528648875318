#include "editing/ShapeOps.h"

#include <fstream>
#include <iterator>

#include "document/Fields.h"
#include "document/FieldIndex.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "tests/editing/TableFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class ShapeOpsTest : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        RegisterShapeOperations();
    }
    // A floating shape of the layer at a stacking position.
    TShape* Floating(int32_t z, uint8_t layer = 0)
    {
        auto* s = new TShape(doc);
        s->StoryKind = layer;
        s->Props->WrapMode = wmSquare;
        s->Props->ZOrder = z;
        doc->Shapes->Add(s);
        return s;
    }
    // An inline shape whose object code stands at the start of paragraph par.
    TShape* Inline(int32_t par)
    {
        auto* s = new TShape(doc);
        doc->Shapes->Add(s);
        TPar* p = doc->Par(par);
        TMemory code;
        AppendFormatCode(code, icObject, s->Handle);
        p->Content.InsertData(code.Data(), 0, code.Length());
        p->ContentChanged();
        p->Normalize();
        return s;
    }
    void Format(std::vector<TShape*> shapes, uint8_t mode, const void* data)
    {
        TList list;
        for (TShape* s : shapes)
            list.Add(s);
        PerformOperation(doc, TFormatShapesArgs{&list, mode, data});
    }
    static std::vector<int32_t> Z(const std::vector<TShape*>& shapes)
    {
        std::vector<int32_t> z;
        for (const TShape* s : shapes)
            z.push_back(s->Props->ZOrder);
        return z;
    }
};

TEST_F(ShapeOpsTest, StackingOrderMoves)
{
    struct TCase {
        const char* Name;
        int Shape;
        uint8_t Direction;
        std::vector<int32_t> Expected;
    };
    const TCase cases[] = {
        {"send to back from the top", 3, zoToBack, {1, 2, 3, 0}},
        {"bring to front from the bottom", 0, zoToFront, {3, 0, 1, 2}},
        {"bring forward", 1, zoForward, {0, 2, 1, 3}},
        {"send backward", 2, zoBackward, {0, 2, 1, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh();
        Build({u"text"});
        const std::vector<TShape*> shapes{Floating(0), Floating(1), Floating(2), Floating(3)};
        const std::string before = Model();
        uint8_t direction = c.Direction;
        Format({shapes[size_t(c.Shape)]}, fsZOrder, &direction);
        EXPECT_EQ(Z(shapes), c.Expected);
        EXPECT_EQ(HistoryCount(doc), 1);
        UndoStep(doc, true);
        EXPECT_EQ(Z(shapes), (std::vector<int32_t>{0, 1, 2, 3}));
        // The shape list itself is kept in stacking order only when that matters.
        GetNextZOrder(*doc, 0);
        EXPECT_EQ(Model(), before);
    }
}

TEST_F(ShapeOpsTest, BringingTheTopShapeToFrontMovesNothing)
{
    Build({u"text"});
    const std::vector<TShape*> shapes{Floating(0), Floating(1)};
    uint8_t direction = zoToFront;
    Format({shapes[1]}, fsZOrder, &direction);
    EXPECT_EQ(Z(shapes), (std::vector<int32_t>{0, 1}));
    direction = zoToBack;
    Format({shapes[0]}, fsZOrder, &direction);
    EXPECT_EQ(Z(shapes), (std::vector<int32_t>{0, 1}));
}

TEST_F(ShapeOpsTest, NextStackingPositionByLayer)
{
    Build({u"text"});
    EXPECT_EQ(GetNextZOrder(*doc, 0), 0) << "no shapes";
    EXPECT_EQ(GetNextZOrder(*doc, 3), 0);
    Floating(0, 3);
    Floating(1, 3);
    EXPECT_EQ(GetNextZOrder(*doc, 0), 0) << "only header shapes: the main layer starts at 0";
    EXPECT_EQ(GetNextZOrder(*doc, 3), 2);
    Floating(0);
    Floating(1);
    Floating(2);
    TShape* removed = Floating(7);
    removed->Flags |= shRemoved;
    EXPECT_EQ(GetNextZOrder(*doc, 0), 3) << "shapes out of the z-order do not count";
    EXPECT_EQ(GetNextZOrder(*doc, 3), 2);
}

TEST_F(ShapeOpsTest, InlineToFloatingAndBack)
{
    Build({u"picture here", u"after"});
    TShape* s = Inline(0);
    Floating(0);
    const std::string before = Model();
    TList props;
    auto* floating = new TShapeProps;
    floating->Assign(*s->Props);
    floating->WrapMode = wmSquare;
    props.Add(floating);
    Format({s}, fsProperties, &props);
    ExpectOneUndoStep(before, 0);
    EXPECT_EQ(s->GetWrapMode(), wmSquare);
    EXPECT_EQ(s->Props->ZOrder, 1) << "on top of the main layer";
    ASSERT_NE(s->AnchorMarker, nullptr);
    EXPECT_EQ(s->AnchorMarker->Kind, mkShapeAnchor);
    EXPECT_EQ(Text(0), u"picture here") << "the object character left the text";
    ASSERT_NE(doc->SelectionLists[slSelectedShapes], nullptr);
    EXPECT_GE(doc->SelectionLists[slSelectedShapes]->IndexOf(s->Handle), 0);
    // And back inline: the object code returns where the anchor stood.
    const std::string floatingModel = Model();
    floating->WrapMode = wmInline;
    Format({s}, fsProperties, &props);
    ExpectOneUndoStep(floatingModel, 1);
    EXPECT_EQ(s->GetWrapMode(), wmInline);
    EXPECT_EQ(doc->Par(0)->Length, 14) << "the object character and the text";
    delete floating;
}

TEST_F(ShapeOpsTest, APictureInAFootnoteStaysInline)
{
    Build({u"text"});
    AddPar(u"note", stFootnotes);
    TShape* s = Inline(1);
    TList props;
    TShapeProps floating;
    floating.Assign(*s->Props);
    floating.WrapMode = wmSquare;
    props.Add(&floating);
    Format({s}, fsProperties, &props);
    EXPECT_EQ(s->GetWrapMode(), wmInline);
    EXPECT_EQ(s->AnchorMarker, nullptr);
}

TEST_F(ShapeOpsTest, AddingAPictureOverTheMemoryLimitLeavesItUnloaded)
{
    const std::string path = zrv::test::DataPath("pictures/fuzz/png/ct0_d1_i0_3x9.png");
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << path;
    TDoc* scratch = NewDocWithoutForm();
    TShape* s = CreatePictureShape(*scratch, gkPng, bytes.data(), int64_t(bytes.size()));
    scratch->Shapes->Remove(s);
    delete scratch;
    ASSERT_NE(s->Picture->GetGraphic(), nullptr) << "loads";
    ASSERT_TRUE(s->Picture->IsLoaded());
    const int64_t total = TotalPictureMemory();
    const int64_t pressure = PictureMemoryLimit - total + 1;
    AdjustPictureMemoryForTesting(pressure);
    AddShape(*doc, s);
    EXPECT_FALSE(s->Picture->IsLoaded()) << "over the limit: unloaded at once";
    EXPECT_EQ(s->Doc, doc);
    EXPECT_GE(doc->Shapes->IndexOf(s), 0);
    AdjustPictureMemoryForTesting(-pressure);
    EXPECT_EQ(TotalPictureMemory(), total - s->Picture->LoadedSize);
    // Reloaded on use; deleting it gives its memory back.
    ASSERT_NE(s->Picture->GetGraphic(), nullptr);
    const int64_t loaded = TotalPictureMemory();
    EXPECT_EQ(FindLeastRecentlyUsedPicture(*doc, nullptr), s);
    EXPECT_EQ(FindLeastRecentlyUsedPicture(*doc, s), nullptr);
    DeleteShape(*doc, s);
    EXPECT_LT(TotalPictureMemory(), loaded);
    EXPECT_EQ(doc->Shapes->Count(), 0);
}

} // namespace
