#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/PaintBox.h"
#include "layout/PaintLine.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"

namespace {

// Paragraphs of about 300 characters with underlined, bold and coloured
// words, paginated with the real fonts.
struct TPaintFixture {
    TDoc* Doc = nullptr;
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;

    TPaintFixture(int paragraphs, int width, int height)
    {
        zrv::platform::EnsureApplication();
        DocumentModuleStart(1033);
        CreateServiceBitmap();
        Doc = NewDocWithoutForm();
        BuildBenchDocument(*Doc, paragraphs, TBenchRuns::PaintEffects);
        InstallLayoutServices();
        SetZoom(*Doc, 100);
        PaginateAll(*Doc);
        DC = CreateCompatibleDC(nullptr);
        Bitmap = CreateCompatibleBitmap(DC, width, height);
        Old = SelectObject(DC, Bitmap);
    }
    ~TPaintFixture()
    {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
        delete Doc;
        FreeServiceBitmap();
        DocumentModuleEnd();
    }
    // Paints the view's window of the given height whose top is at view y
    // (pages stacked with 10-pixel gaps), as the view painter does.
    void Paint(int32_t viewY, int height)
    {
        RECT r{0, 0, 816, height};
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(DC, &r, white);
        DeleteObject(white);
        int32_t top = 0;
        for (int32_t i = 0; i < PageCount(*Doc); ++i) {
            TPage* page = PageAt(*Doc, i);
            const int32_t h = page->PixelBounds.Bottom - page->PixelBounds.Top;
            if (top + h > viewY && top < viewY + height)
                PaintBox(*page, DC, 0, top - viewY, pmAll);
            top += h + 10;
        }
    }
};

// One full Letter page of text at 100 %, through the box painter.
void Paint_Page100(benchmark::State& state)
{
    TPaintFixture f(60, 816, 1056);
    for (auto _ : state)
        f.Paint(0, 1056);
    state.counters["pages"] = PageCount(*f.Doc);
}
BENCHMARK(Paint_Page100)->Name("Paint/Page100")->Unit(benchmark::kMillisecond);

// Scrolling by one screen: the next screenful of lines is painted.
void Paint_ScrollScreen(benchmark::State& state)
{
    TPaintFixture f(200, 816, 800);
    int32_t y = 0;
    for (auto _ : state) {
        f.Paint(y, 800);
        y = y + 1600 < PageCount(*f.Doc) * 1066 ? y + 800 : 0;
    }
}
BENCHMARK(Paint_ScrollScreen)->Name("Paint/ScrollScreen")->Unit(benchmark::kMillisecond);

}

#include "document/Fragment.h"
#include "document/Selection.h"
#include "layout/PaintDocView.h"
#include "layout/Pages.h"

namespace {

// The view painter's way: the visible pages of a window through the service
// bitmap (as large as the screen, as in the program), with the background,
// page frames and a blended selection, copied to the window once.
struct TViewPaintFixture : TPaintFixture {
    TViewPaintFixture(int paragraphs, int width, int height) : TPaintFixture(paragraphs, width, height)
    {
        TDocView& v = ViewOf(*Doc);
        v.ClientSize = TIntPoint{width, height};
        Doc->SetFlag(dfHasWindow, true);
        ArrangePages(*Doc);
        Doc->SetFlag(dfHasWindow, false);
        GrowServiceBitmap(1920, 1200);
        Doc->Selections[0]->SetSingleRange(2, 0, 4, 40);
    }
    void Paint(int32_t viewY)
    {
        ViewOf(*Doc).ScrollOrigin = TIntPoint{0, viewY};
        PaintView(*Doc, DC);
    }
};

// One full page at 100 % in a window that shows it whole.
void Paint_ViewPage100(benchmark::State& state)
{
    TViewPaintFixture f(60, 900, 1076);
    for (auto _ : state)
        f.Paint(0);
}
BENCHMARK(Paint_ViewPage100)->Name("Paint/ViewPage100")->Unit(benchmark::kMillisecond);

// Scrolling by one screen: each paint shows the next screenful of the view.
void Paint_ViewScrollScreen(benchmark::State& state)
{
    TViewPaintFixture f(200, 900, 700);
    const int32_t extent = PageCount(*f.Doc) * 1066;
    int32_t y = 0;
    for (auto _ : state) {
        f.Paint(y);
        y = y + 1400 < extent ? y + 700 : 0;
    }
}
BENCHMARK(Paint_ViewScrollScreen)->Name("Paint/ViewScrollScreen")->Unit(benchmark::kMillisecond);

}
