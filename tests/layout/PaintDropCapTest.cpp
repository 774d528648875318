/*
 * Lays out a paragraph whose first letter is a drop capital, paints its page with a fragment that
 * names a change further on, and checks that a point in the capital's box joined the selection
 * region. The region is a global that the test creates empty, PaintBox adds to and TearDown
 * deletes. Pages are cleared before the real fonts stop.
 */
#include "document/Fragment.h"
#include "layout/PaintBox.h"
#include "layout/PaintLine.h"
#include "layout/PaintView.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/Region.h"
#include "tests/layout/PaginateSupport.h"

int32_t StartRealFonts(const char16_t* face);
void StopRealFonts();

using namespace layouttest;

namespace {

class PaintDropCapTest : public PaginateFixture {
protected:
    void SetUp() override
    {
        PaginateFixture::SetUp();
        StartRealFonts(u"Liberation Serif"); // painting selects its fonts through the manager
    }
    void TearDown() override
    {
        ClearPages(*doc);
        StopRealFonts();
        if (ViewPaintRegions.Selection) {
            DeleteObject(ViewPaintRegions.Selection);
            ViewPaintRegions.Selection = nullptr;
        }
        PaginateFixture::TearDown();
    }
};

// A partial repaint for a change elsewhere in a drop-cap paragraph shows the
// drop capital with the document's selection, not with the changed range.
TEST_F(PaintDropCapTest, DropCapitalRepaintsWithTheCurrentSelection)
{
    auto* settings = new TDropCapSettings;
    settings->Position = 1;
    settings->Lines = 3;
    settings->LineHeight = -720;
    TField* f = NewFieldOfKind(mkDropCap);
    f->Object = settings;
    doc->Markers->Add(f);
    TPar* p = NewParagraph(doc);
    p->Format = DefaultParFormat;
    p->AppendCode(icMarkStart, f->Handle);
    p->AppendText(u"D");
    p->AppendCode(icMarkEnd, f->Handle);
    for (int i = 0; i < 40; ++i)
        p->AppendText(u"abcd ");
    p->AppendCode(icSpecial, scParMark);
    AddToMainStory(p);
    Run();
    ASSERT_GE(LineCount(*p), 4);
    TLine& letter = L(p, 0);
    ASSERT_TRUE(letter.Flags & lfDropCap);
    TBox* capBox = letter.Box;
    TBox* lineBox = L(p, 1).Box;
    ASSERT_TRUE(capBox && lineBox && (capBox->Flags & bfDropCapBox));
    TPage* page = PageAt(*doc, 0);
    page->UpdatePixelGeometry();

    const int32_t pi = p->GetIndex();
    // The codes around the letter take no offset, so the range 0 to 1 is exactly the "D".
    doc->Selections[0]->SetSingleRange(pi, 0, pi, 1); // the letter is selected
    TCompoundFragment* changed = NewCompoundFragment();
    changed->SetSingleRange(pi, 100, pi, 101);        // the change lies further on

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 900, 1200);
    HGDIOBJ old = SelectObject(dc, bmp);
    ViewPaintRegions.Selection = CreateRectRgn(0, 0, 0, 0);
    PaintBox(*page, dc, 0, 0, pmAll, changed);
    int32_t cx = capBox->PixelMargins.Left + 2, cy = capBox->PixelMargins.Top + 2;
    // Bounds are relative to the parent box, so they are summed upwards. The page is left out
    // because it is painted at 0, 0.
    for (TBox* b = capBox; b && b != page; b = b->Parent) {
        cx += b->PixelBounds.Left;
        cy += b->PixelBounds.Top;
    }
    EXPECT_TRUE(PtInRegion(ViewPaintRegions.Selection, cx, cy)) << "the letter's selection shows";
    EXPECT_EQ(doc->Selections[0]->Count(), 1) << "the selection itself is untouched";
    ReleaseCompoundFragment(changed);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

}
