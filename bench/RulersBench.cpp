#include <benchmark/benchmark.h>

#include "bench/WindowFixture.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/Options.h"
#include "shell/Ruler.h"

namespace {

// The caret moved to another paragraph of the 500-page document, then both
// rulers refreshed: snapshot, comparison and, since the two paragraphs'
// indents differ, the horizontal ruler drawn anew.
void Rulers_RefreshCaretMove500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TDoc& doc = *f.Doc;
    TOptionsHolder* holder = GetOptionsHolder();
    holder->NormalViewSet[0] = holder->NormalViewSet[1] = 1;
    f.Form->ArrangeControls(f.Form->ClientRect());
    constexpr int32_t First = 3850;
    SetParAttr(doc.Par(First)->Format, ppLeftIndent, 720);
    MoveCaretTo(doc, TDocPos{First + 1, 0, 0, 0}, 0);
    zrv::platform::testing::Pump();
    f.Form->RefreshRulers();
    int32_t par = First + 1;
    for (auto _ : state) {
        par = par == First ? First + 1 : First;
        MoveCaretTo(doc, TDocPos{par, 0, 0, 0}, 0);
        f.Form->RefreshRulers();
    }
    const int32_t shown = GetParAttr(f.Form->Ruler->State.CommonFormat, ppLeftIndent);
    if (!f.Form->Ruler->Visible() || shown != (par == First ? 720 : 0))
        state.SkipWithError("the horizontal ruler does not show the caret's paragraph");
}
BENCHMARK(Rulers_RefreshCaretMove500Pages)->Name("Rulers/RefreshCaretMove500Pages")->Unit(benchmark::kMillisecond);

} // namespace
