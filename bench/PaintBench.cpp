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
