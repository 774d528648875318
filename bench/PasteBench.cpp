/*
 * Times pasting a long RTF fragment into a long document, together with the pagination that
 * follows. The fragment is made from the document itself: its opening paragraphs are saved as RTF
 * into memory, and that stream feeds each paste. Every round places the caret, pastes and
 * paginates on the clock, then undoes and paginates off it, so that the next round meets the same
 * document.
 */
#include <benchmark/benchmark.h>

#include "bench/BenchDocs.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "formats/native/RTFWriter.h"
#include "foundation/Memory.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "platform/App.h"

namespace {

// 100 pages of RTF pasted into the middle of a 500-page document, as one
// step, and the pages laid out again; the step is undone untimed.
void Edit_Paste100PagesInto500(benchmark::State& state)
{
    zrv::platform::EnsureApplication();
    DocumentModuleStart(1033);
    CreateServiceBitmap();
    InstallLayoutServices();
    StartNativeFormats();
    RegisterRtfWriter();
    RegisterEditingOperations();
    RegisterPasteOperations();
    TDoc* doc = NewDocWithoutForm();
    // Undo has to be recorded, since each round relies on UndoStep to take the paste back.
    doc->RecordsUndo = 1;
    SetCharFormatUndefined(doc->CurCharFormat);
    // About fifteen of these paragraphs fill a page.
    BuildBenchDocument(*doc, 7700);
    RebuildFieldIndex(*doc);
    PaginateAll(*doc);
    const int32_t pagesBefore = PageCount(*doc);

    TMemory rtf;
    TDocSavingOptions o;
    o.Destination = 1;
    o.Format = dfmtRtf;
    o.Flags = sfSaveCopy;
    SetDocPos(0, 0, o.Range.Start);
    // Paragraphs 0 to 1539 are 1540 in all; at about fifteen to a page that makes some 103 pages.
    SetDocPos(1539, doc->GetParLength(1539), o.Range.End);
    o.Memory = &rtf;
    doc->SaveToFile(o);

    TPasteData data;
    data.Source = psStream;
    // The paste data points at the stream, so rtf has to live as long as the loop.
    data.Data = &rtf;
    int32_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TDocPos at{};
        SetDocPos(3800, 50, at);
        CaretOf(*doc) = at;
        // Start and end are equal, so nothing is selected for the paste to replace. Caret and
        // selection are set again in each round because the paste and the undo may move them.
        SelectionRanges(*doc).SetSingleRange(3800, 50, 3800, 50);
        state.ResumeTiming();
        RunPaste(*doc, data);
        PaginateAll(*doc);
        state.PauseTiming();
        // Read before the undo, while the pasted pages are still there.
        pages = PageCount(*doc);
        UndoStep(doc, true);
        PaginateAll(*doc);
        state.ResumeTiming();
    }
    state.counters["pages_before"] = double(pagesBefore);
    state.counters["pages_after"] = double(pages);
    state.counters["rtf_bytes"] = double(rtf.Length());
    delete doc;
    StopNativeFormats();
    FreeServiceBitmap();
    DocumentModuleEnd();
}
BENCHMARK(Edit_Paste100PagesInto500)->Name("Edit/Paste100PagesInto500")->Unit(benchmark::kMillisecond);

} // namespace
