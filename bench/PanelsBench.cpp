/*
 * Times two jobs of the side panel in a real window: refreshing tools whose document has not
 * changed, and repainting the Styles panel's list. Both prepare the document, lay it out, choose a
 * tool through the live view options and let UpdateMainUINow and a pump of the message queue
 * create the panel. Only then does the timed loop call the panel directly. The options are shared
 * by the process, so the census options and the style-list flag are put back at the end.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "bench/WindowFixture.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "editing/Bookmarks.h"
#include "editing/Hooks.h"
#include "editing/StyleImport.h"
#include "foundation/Options.h"
#include "layout/FormattingCensus.h"
#include "layout/Paginate.h"
#include "platform/Unicode.h"
#include "shell/ControlBoard.h"
#include "shell/StylesPanel.h"

namespace {

// Every builder of the side panel's tools on a document that does not
// change: each must find nothing to rebuild. The 500-page document has
// 2,000 headings and 2,000 bookmarks; the reveal report covers the whole
// document.
void Panels_UiUpdateUnchanged500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TDoc& doc = *f.Doc;
    InstallEditing();
    RegisterBookmarkOperations();
    if (!StyleManager)
        CreateStyleManager();
    if (!doc.StyleList)
        doc.StyleList = new TStyleList(&doc);
    doc.StyleList->Assign(*StyleManager->DefaultStyles);
    const int32_t heading = doc.StyleList->FindBuiltIn(bsHeading1);
    int headings = 0, bookmarks = 0;
    // Headings take paragraphs 0, 3, 6 and so on, bookmarks 1, 4, 7, so no paragraph has both.
    // Either loop may stop early at the end of the main story, which is why the counters report
    // the numbers reached.
    for (int32_t p = 0; p < doc.StoryLastParagraph(stMain) && headings < 2000; p += 3, ++headings)
        SetParAttr(doc.Par(p)->Format, ppStyle, heading);
    for (int32_t p = 1; p < doc.StoryLastParagraph(stMain) && bookmarks < 2000; p += 3, ++bookmarks) {
        // The insertion is given only a name, so the caret has to be moved to the paragraph first.
        MoveCaretTo(doc, TDocPos{p, 0, 0, 0}, 0);
        InsertBookmarkBody(doc, u"mark" + zrv::platform::Utf8ToUtf16(std::to_string(bookmarks)));
    }
    MoveCaretTo(doc, TDocPos{3010, 0, 0, 0}, 0);
    // The styles were written straight into the paragraph formats, so the old layout is dropped
    // before paginating.
    ResetLayout(doc);
    PaginateAll(doc);
    const TCensusOptions kept = CensusOptions;
    CensusOptions.WholeDocument = true;
    TViewOptions& v = *LiveOptions().View;
    v.ControlBoard[0] = 1;
    v.ControlBoard[1] = 0;
    v.DisCBTabs = v.CBTabs2 = 0;
    const int tools[] = {ctHeadings, ctBookmarks, ctSections, ctLists, ctReveal, ctSelection};
    // Each panel made and filled once.
    for (int tool : tools) {
        v.CBTab = uint32_t(tool);
        UpdateMainUINow();
        zrv::platform::testing::Pump();
    }
    // One iteration is a round over all six tools; a tool without a panel is passed over.
    for (auto _ : state)
        for (int tool : tools)
            if (TWinControl* panel = ToolPanel(tool))
                BoardToolClass(tool).Refresh(panel);
    CensusOptions = kept;
    state.counters["headings"] = headings;
    state.counters["bookmarks"] = bookmarks;
}
BENCHMARK(Panels_UiUpdateUnchanged500Pages)->Name("Panels/UiUpdateUnchanged500Pages")->Unit(benchmark::kMillisecond);

// The Styles panel's list view painted whole, 300 styles of the document's
// own besides the default ones; each sample was drawn once before.
void Panels_StylesPanelRepaint300Styles(benchmark::State& state)
{
    TWindowFixture f;
    TDoc& doc = *f.Doc;
    AddBenchStyles(doc, 300);
    ResetLayout(doc);
    PaginateAll(doc);
    TGeneralOptions& g = *LiveOptions().General;
    const uint32_t flags = g.Flags;
    g.Flags |= goStylePanelList;
    TViewOptions& v = *LiveOptions().View;
    v.ControlBoard[0] = 1;
    v.ControlBoard[1] = 0;
    v.DisCBTabs = v.CBTabs2 = 0;
    v.CBTab = uint32_t(ctStyles);
    UpdateMainUINow();
    zrv::platform::testing::Pump();
    auto* panel = dynamic_cast<TStylePanel*>(ToolPanel(ctStyles));
    // Without this check a missing, hidden or short list would still give a time, only a
    // meaninglessly good one. The early return has to restore the flags itself.
    if (!panel || !panel->ListBox->Visible() || panel->Styles.size() < 300) {
        state.SkipWithError("the Styles panel does not list the styles");
        g.Flags = flags;
        return;
    }
    panel->ListBox->Repaint();
    for (auto _ : state)
        panel->ListBox->Repaint();
    state.counters["styles"] = double(panel->Styles.size());
    state.counters["rows"] = panel->ListBox->VisibleCount();
    g.Flags = flags;
}
BENCHMARK(Panels_StylesPanelRepaint300Styles)->Name("Panels/StylesPanelRepaint300Styles")->Unit(benchmark::kMillisecond);

} // namespace
