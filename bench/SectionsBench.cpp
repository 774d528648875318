#include <benchmark/benchmark.h>

#include "bench/BenchDocs.h"
#include "bench/WindowFixture.h"
#include "dialogs/PageSettings.h"
#include "dialogs/SectionsPanel.h"
#include "document/Doc.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "editing/SectionsApply.h"
#include "foundation/Memory.h"
#include "layout/Paginate.h"

namespace {

constexpr int A4Entry = 9, LetterEntry = 0;

// Page Settings' OK on a 500-page document: A4 landscape (and back, in
// turn), applied to the whole document and paginated again.
void Dialogs_PageSettingsApply500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TDoc& doc = *f.Doc;
    bool landscape = false;
    for (auto _ : state) {
        state.PauseTiming();
        landscape = !landscape;
        TPageSetup setup = doc.Sections.At(0)->PageSetup;
        auto* form = new TPageFormatForm(nullptr, setup, &doc);
        form->PaperCmbBx->SetItemIndex(landscape ? A4Entry : LetterEntry);
        form->ControlChange(form->PaperCmbBx);
        (landscape ? form->LandscapeRBtn : form->PortraitRBtn)->SetChecked(true);
        state.ResumeTiming();
        form->Buttons()->OkButton->Click();
        TSectionSettings settings;
        settings.Kind = ssPageSetup;
        settings.PageSetup = &form->Work;
        ApplySectionSettings(doc, atWholeDocument, nullptr, settings);
        PaginateAll(doc);
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
    state.counters["pages"] = PageCount(doc);
}
BENCHMARK(Dialogs_PageSettingsApply500Pages)->Name("Dialogs/PageSettingsApply500Pages")->Unit(benchmark::kMillisecond);

// "Create header" on the last of 50 sections of a 500-page document, with
// the search for a page that shows it; undone between runs.
void Panels_SectionsCreateHeader500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TDoc& doc = *f.Doc;
    doc.RecordsUndo = 1;
    const int32_t step = doc.StorySize[stMain] / 50;
    for (int k = 49; k >= 1; --k) {
        TMemory text;
        AddSectionBreakText(text, 1);
        InsertPlainText(doc, TPlainText(text), TDocPos{k * step, 0, 0, 0}, 0);
    }
    UpdateSectionRanges(doc);
    PaginateAll(doc);
    TSection* last = doc.Sections.At(doc.Sections->Count() - 1);
    for (auto _ : state) {
        SectionHeaderFooterAction(doc, last, hfHeader, hfaCreate);
        state.PauseTiming();
        if (IsEditingHeaderFooter(doc))
            ToggleHeaderFooterMode(doc, nullptr, 0);
        UndoStep(&doc, true);
        ClearRedoPart(&doc);
        PaginateAll(doc);
        state.ResumeTiming();
    }
    state.counters["sections"] = doc.Sections->Count();
    state.counters["pages"] = PageCount(doc);
}
BENCHMARK(Panels_SectionsCreateHeader500Pages)->Name("Panels/SectionsCreateHeader500Pages")->Unit(benchmark::kMillisecond);

}
