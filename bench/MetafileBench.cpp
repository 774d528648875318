// Playing the metafile pictures documents carry: many small records of
// state changes, shapes and text, as drawing programs write them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/App.h"
#include "platform/Bitmap.h"
#include "platform/Metafile.h"
#include "tests/support/MetafileWriters.h"

namespace {

constexpr int Side = 600;
constexpr int Figures = 2000;

void AppReady()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    zrv::platform::EnsureApplication();
}

std::vector<uint8_t> ManyRecordsEmf()
{
    zrv::test::Emf e(Side, Side);
    e.Font(1, -12, u"Liberation Sans");
    e.Select(1);
    for (int i = 0; i < Figures; ++i) {
        int x = (i * 37) % (Side - 40), y = (i * 53) % (Side - 40);
        e.Brush(2, RGB(i % 256, (i * 7) % 256, 128)).Select(2);
        e.Pen(3, PS_SOLID, 1 + i % 3, RGB(0, 0, i % 256)).Select(3);
        if (i % 3 == 0)
            e.Rect(x, y, x + 30, y + 20);
        else if (i % 3 == 1)
            e.Ellipse(x, y, x + 25, y + 25);
        else
            e.Polygon({{x, y}, {x + 30, y + 5}, {x + 15, y + 30}});
        e.Stock(WHITE_BRUSH).Stock(BLACK_PEN);
        e.Rec(40, {2}).Rec(40, {3}); // DELETEOBJECT
        if (i % 10 == 0)
            e.Text(x, y, u"Figure");
    }
    return e.Bytes();
}

std::vector<uint8_t> ManyRecordsWmf()
{
    zrv::test::Wmf w(true, Side, Side, 96);
    w.Font(-12, "Liberation Sans").Select(0);
    for (int i = 0; i < Figures; ++i) {
        int16_t x = int16_t((i * 37) % (Side - 40)), y = int16_t((i * 53) % (Side - 40));
        w.Brush(RGB(i % 256, (i * 7) % 256, 128)).Select(1);
        w.NullPen().Select(2);
        w.Rect(x, y, int16_t(x + 30), int16_t(y + 20));
        w.Delete(1).Delete(2);
        if (i % 10 == 0)
            w.TextOut(x, y, "Figure");
    }
    return w.Bytes();
}

void Play(benchmark::State& state, const std::vector<uint8_t>& data)
{
    AppReady();
    TBitmap out;
    for (auto _ : state) {
        bool played = zrv::platform::RenderMetafile(data.data(), data.size(), Side, Side, out);
        benchmark::DoNotOptimize(played);
    }
    state.SetItemsProcessed(state.iterations() * Figures);
}

void Picture_PlayEmf(benchmark::State& state) { Play(state, ManyRecordsEmf()); }
BENCHMARK(Picture_PlayEmf)->Name("Picture/PlayEmf")->Unit(benchmark::kMillisecond);

void Picture_PlayWmf(benchmark::State& state) { Play(state, ManyRecordsWmf()); }
BENCHMARK(Picture_PlayWmf)->Name("Picture/PlayWmf")->Unit(benchmark::kMillisecond);

}
