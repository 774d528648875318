#include <benchmark/benchmark.h>

#include <memory>

#include "bench/WindowFixture.h"
#include "dialogs/ListFormat.h"
#include "dialogs/ListGallery.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/StylesLists.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "platform/GuiTesting.h"
#include "shell/ControlBoard.h"
#include "shell/HighlightLayers.h"
#include "shell/ListsPanel.h"
#include "shell/Main.h"

namespace {

// Numbered and bulleted lists through the 500 pages: every 50th paragraph
// starts a run of five list paragraphs, the runs taking turns.
void AddLists(TDoc& doc)
{
    StartNativeFormats();
    TAutoList* numbers = GalleryDefaultList(1);
    TAutoList* bullets = GalleryDefaultList(0);
    for (int32_t p = 10, k = 0; p + 5 < doc.StorySize[stMain]; p += 50, ++k) {
        SetSelection(doc, p, 0, 0, 0, p + 4);
        ApplyList(doc, k % 2 ? bullets : numbers);
    }
    MoveCaretTo(doc, TDocPos{3010, 0, 0, 0}, 0);
}

// Command 9315 on a list paragraph: the dialog made as the command makes it,
// shown and its gallery drawn.
void Dialogs_ListOpen500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TDoc& doc = *f.Doc;
    AddLists(doc);
    LoadListGallery(false);
    for (auto _ : state) {
        TAutoList* current = ListOfHandle(GetParAttr(doc.CurParFormat, ppList));
        std::unique_ptr<TAutoList> copy(current ? CloneAutoList(*current) : nullptr);
        TListDialogContext context;
        context.Doc = &doc;
        context.Flags = lfShowGallery | lfNoListEntry | lfApplyTo;
        context.Options.DocumentList = current;
        auto* form = new TListForm(nullptr, copy.get(), 0, context);
        form->Show();
        form->Repaint();
        state.PauseTiming();
        delete form;
        zrv::platform::testing::Pump();
        state.ResumeTiming();
    }
    state.counters["lists"] = doc.Lists->Count();
}
BENCHMARK(Dialogs_ListOpen500Pages)->Name("Dialogs/ListOpen500Pages")->Unit(benchmark::kMillisecond);

// The mouse moves onto an item of the Lists panel until its paragraphs
// show; items take turns so that every move shows other paragraphs.
void Panels_ListsPanelHover500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TDoc& doc = *f.Doc;
    AddLists(doc);
    TViewOptions& v = *LiveOptions().View;
    v.ControlBoard[0] = 1;
    v.CBTab = ctLists;
    v.LstManType = 3;
    v.Flags |= vfHoverPreviews;
    UpdateMainUINow();
    zrv::platform::testing::Pump();
    auto* panel = dynamic_cast<TListManager*>(ToolPanel(ctLists));
    if (!panel || panel->Lists.size() < 2) {
        state.SkipWithError("the Lists panel shows no two lists");
        return;
    }
    RefreshListsTool(panel);
    int item = 0;
    for (auto _ : state) {
        item ^= 1;
        panel->ListBox->Hover(10, item * panel->ListBox->ItemHeight + 10);
        state.PauseTiming();
        const THighlightState* s = FindHighlightState(doc);
        if (!s || s->ShowState == 0) {
            state.SkipWithError("hovering showed nothing");
            break;
        }
        state.ResumeTiming();
    }
    EndTemporaryShow(doc);
    state.counters["lists"] = doc.Lists->Count();
}
BENCHMARK(Panels_ListsPanelHover500Pages)->Name("Panels/ListsPanelHover500Pages")->Unit(benchmark::kMillisecond);

}
