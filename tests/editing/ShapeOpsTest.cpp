#include "editing/ShapeOps.h"

#include <fstream>
#include <iterator>

#include "document/Fields.h"
#include "document/FieldIndex.h"
#include "document/Pictures.h"
#include "document/Shapes.h"
#include "editing/Paste.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFWriter.h"
#include "foundation/PNG.h"
#include "platform/Streams.h"
#include "tests/editing/PagedDocFixture.h"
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


namespace {

// A laid-out document with a floating shape anchored in its third paragraph.
class ShapeAnchoringTest : public PagedDocFixture {
protected:
    void SetUp() override
    {
        PagedDocFixture::SetUp();
        InstallShapeLayoutServices();
        RegisterShapeOperations();
        doc->RecordsUndo = 1;
        EnsureDefaultSection(*doc);
    }
    TShape* AnchoredShape(int32_t posrelv, int32_t posv, int32_t storedTop)
    {
        Pars(2, 3);
        // A picture, so that the shape is written out with its position.
        TPNGImage png;
        png.SetPixelFormat(pf24bit);
        png.SetSize(8, 4);
        TMemoryStream bytes;
        png.SaveToStream(&bytes);
        shape = CreatePictureShape(*doc, gkPng, static_cast<const uint8_t*>(bytes.Memory()), bytes.Size());
        shape->Props->WrapMode = wmSquare;
        shape->Props->NaturalWidth = 1440;
        shape->Props->NaturalHeight = 720;
        shape->Props->Stored = RECT{360, storedTop, 1800, storedTop + 720};
        shape->Props->SetValue(spPosRelV, posrelv);
        shape->Props->SetValue(spPosV, posv);
        TField* anchor = NewFieldOfKind(mkShapeAnchor);
        anchor->Shape = shape->Handle;
        shape->AnchorMarker = anchor;
        doc->Markers->Add(anchor);
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendCode(icMarkStart, anchor->Handle);
        p->AppendCode(icMarkEnd, anchor->Handle);
        p->AppendText(u"anchor");
        p->AppendCode(icSpecial, scParMark);
        AddToMainStory(p);
        Pars(2, 2);
        Run();
        return shape;
    }
    void Refer(int32_t posrelv)
    {
        TList shapes, props;
        auto* p = new TShapeProps;
        p->Assign(*shape->Props);
        SetShapeVerticalReference(*shape, *p, posrelv);
        shapes.Add(shape);
        props.Add(p);
        PerformOperation(doc, TFormatShapesArgs{&shapes, fsProperties, &props});
        delete p;
        Run();
    }
    TShape* shape = nullptr;
};

TEST_F(ShapeAnchoringTest, ChangingTheVerticalReferenceKeepsTheShapeWhereItIs)
{
    struct TCase {
        const char* Name;
        int32_t RelV, PosV, StoredTop, To;
    };
    const TCase cases[] = {
        {"paragraph to margin", 2, 0, 600, 0},
        {"margin to paragraph", 0, 0, 2000, 2},
        {"top of the page to paragraph", 1, 1, 0, 2},
        {"line to margin", 3, 0, 100, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        AnchoredShape(c.RelV, c.PosV, c.StoredTop);
        ASSERT_NE(shape->Page, nullptr);
        const RECT laid = shape->Rect;
        const std::string before = zrv::test::ModelText(doc);
        Refer(c.To);
        EXPECT_EQ(shape->Props->GetValue(spPosRelV), c.To);
        EXPECT_EQ(shape->Props->GetValue(spPosV), 0) << "an absolute offset";
        EXPECT_EQ(shape->Rect.top, laid.top);
        EXPECT_EQ(shape->Rect.bottom, laid.bottom);
        EXPECT_EQ(shape->Rect.left, laid.left);
        if (c.To == 0) {
            EXPECT_EQ(shape->Props->Stored.top, laid.top - shape->Page->GetBodyTop()) << "from the top margin";
        }
        // One step; undo and redo give the same stored positions again.
        ASSERT_EQ(HistoryCount(doc), 1);
        const std::string after = zrv::test::ModelText(doc);
        UndoStep(doc, true);
        EXPECT_EQ(zrv::test::ModelText(doc), before);
        Run();
        EXPECT_EQ(shape->Rect.top, laid.top);
        RedoStep(doc);
        EXPECT_EQ(zrv::test::ModelText(doc), after);
        Run();
        EXPECT_EQ(shape->Rect.top, laid.top);
    }
}

TEST_F(ShapeAnchoringTest, MovingTheTextMovesOnlyAShapeThatMovesWithIt)
{
    for (int32_t to : {2, 0}) {
        SCOPED_TRACE(to);
        TearDown();
        SetUp();
        AnchoredShape(to == 2 ? 0 : 2, 0, 1000);
        Refer(to);
        const int32_t top = shape->Rect.top;
        // Two more lines above the anchor.
        TPar* first = doc->Par(0);
        first->Content.Clear();
        for (int i = 0; i < 5; ++i) {
            first->AppendText(u"x");
            first->AppendCode(icSpecial, i + 1 < 5 ? scLineBreak : scParMark);
        }
        first->ContentChanged();
        first->Normalize();
        Run();
        if (to == 2) {
            EXPECT_GT(shape->Rect.top, top) << "moves with the text";
        } else {
            EXPECT_EQ(shape->Rect.top, top) << "fixed on the page";
        }
    }
}

} // namespace


namespace {

TEST_F(ShapeAnchoringTest, PastedCopiesOfAShapeLandBesideItOnThePage)
{
    StartNativeFormats();
    RegisterRtfWriter();
    RegisterPasteOperations();
    TShape* original = AnchoredShape(0, 0, 2000);
    ASSERT_NE(original->Page, nullptr);
    TMemory rtf;
    TDocRange anchorPar{};
    SetDocRange(2, 0, 2, doc->GetParLength(2), anchorPar);
    ASSERT_TRUE(SaveRangeAsRtf(*doc, anchorPar, rtf));
    const RECT at = original->Props->Stored;
    for (int copy = 1; copy <= 2; ++copy) {
        SCOPED_TRACE(copy);
        const int32_t last = doc->StoryLastParagraph(stMain);
        PlaceCaret(*doc, last, doc->GetParLength(last) - 1);
        TPasteData d;
        d.Source = psStream;
        d.Data = &rtf;
        RunPaste(*doc, d);
        Run();
        ASSERT_EQ(doc->Shapes->Count(), copy + 1);
        TShape* pasted = doc->Shapes->Obj<TShape>(copy);
        ASSERT_NE(pasted, original);
        EXPECT_TRUE(pasted->IsFloating());
        EXPECT_EQ(pasted->Props->Stored.left, at.left + 180 * copy);
        EXPECT_EQ(pasted->Props->Stored.top, at.top + 180 * copy);
    }
    FreeRtfFontManager();
}

} // namespace
