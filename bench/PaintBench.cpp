#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/PaintLine.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"

namespace {

// Paragraphs of about 300 characters with underlined, bold and coloured
// words, laid out for a 6.5-inch column with the real fonts.
struct TPaintFixture {
    TDoc* Doc = nullptr;
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    std::vector<TLine*> Lines;

    TPaintFixture(int paragraphs, int width, int height)
    {
        zrv::platform::EnsureApplication();
        DocumentModuleStart(1033);
        CreateServiceBitmap();
        Doc = NewDocWithoutForm();
        static const char16_t* const Words[] = {u"lorem ", u"ipsum ", u"dolor ", u"sit ", u"amet, ",
                                                u"consectetur ", u"adipiscing ", u"elit. "};
        for (int p = 0; p < paragraphs; ++p) {
            TPar* par = p == 0 ? Doc->Par(0) : NewParagraph(Doc);
            par->Format = DefaultParFormat;
            int32_t chars = 0;
            for (int w = 0; chars < 300; ++w) {
                if (w % 5 == 0)
                    par->AppendCode(cpUnderline, w % 10 == 0 ? 1 : 0);
                if (w % 7 == 0)
                    par->AppendCode(cpBold, w % 14 == 0 ? 1 : 0);
                if (w % 9 == 0)
                    par->AppendCode(cpColor, w % 18 == 0 ? 0x0000C0 : int32_t(0xFF000000));
                const std::u16string_view word = Words[(p + w) % 8];
                par->AppendText(word);
                chars += int32_t(word.size());
            }
            par->AppendCode(icSpecial, scParMark);
            par->Normalize();
            if (p > 0) {
                Doc->Paragraphs->Add(par);
                ++Doc->StorySize[stMain];
            }
            ResetLines(*par, true, 9360);
            for (int i = 0; i < LineCount(*par); ++i)
                Lines.push_back(par->Lines->Obj<TLine>(i));
        }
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
    // Paints lines from the first until the height is filled.
    int Paint(size_t first, int height)
    {
        RECT r{0, 0, 816, height};
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(DC, &r, white);
        DeleteObject(white);
        int y = 96, n = 0;
        for (size_t i = first; i < Lines.size() && y < height - 96; ++i, ++n) {
            PaintLine(*Lines[i], DC, 120, pmAll, y);
            y += GetPixelHeight(*Lines[i]);
        }
        return n;
    }
};

// One full Letter page of text at 100 %.
void Paint_Page100(benchmark::State& state)
{
    TPaintFixture f(60, 816, 1056);
    int lines = 0;
    for (auto _ : state)
        lines = f.Paint(0, 1056);
    state.counters["lines"] = lines;
}
BENCHMARK(Paint_Page100)->Name("Paint/Page100")->Unit(benchmark::kMillisecond);

// Scrolling by one screen: the next screenful of lines is painted.
void Paint_ScrollScreen(benchmark::State& state)
{
    TPaintFixture f(200, 816, 800);
    size_t first = 0;
    for (auto _ : state) {
        const int n = f.Paint(first, 800);
        first = first + size_t(n) + 30 < f.Lines.size() ? first + size_t(n) : 0;
    }
}
BENCHMARK(Paint_ScrollScreen)->Name("Paint/ScrollScreen")->Unit(benchmark::kMillisecond);

}
