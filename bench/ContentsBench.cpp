#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/WindowFixture.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/Hooks.h"
#include "dialogs/TocDialog.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Hooks.h"
#include "editing/StyleImport.h"
#include "editing/Toc.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "platform/Unicode.h"
#include "shell/DocDispTemplates.h"

namespace {

// Undoes every step made since `before` (a table of contents chains its
// page-number update onto the insertion).
void UndoSince(TDoc& doc, uint32_t before)
{
    for (int i = 0; i < 8 && GetLastOperationId(&doc) != before; ++i)
        UndoStep(&doc, false);
}

// The 500-page document with every fifth paragraph a heading of level 1 to 3:
// about 1,500 headings.
struct TContentsBenchDoc {
    TWindowFixture Window;
    int Headings = 0;
    TContentsBenchDoc()
    {
        InstallEditing();
        InstallDialogs();
        TDoc& doc = *Window.Doc;
        doc.RecordsUndo = 1;
        if (!StyleManager)
            CreateStyleManager();
        if (!doc.StyleList)
            doc.StyleList = new TStyleList(&doc);
        auto* styles = static_cast<TStyleList*>(doc.StyleList);
        styles->Assign(*StyleManager->DefaultStyles);
        const int32_t levels[3] = {styles->FindBuiltIn(bsHeading1), styles->FindBuiltIn(bsHeading1 + 1),
                                   styles->FindBuiltIn(bsHeading1 + 2)};
        for (int32_t p = 0; p < doc.StoryLastParagraph(stMain); p += 5) {
            SetParAttr(doc.Par(p)->Format, ppStyle, levels[Headings % 3]);
            doc.Par(p)->Flags &= uint16_t(~pfLaidOut);
            ++Headings;
        }
        ResetLayout(doc);
        PaginateAll(doc);
    }
    ~TContentsBenchDoc()
    {
        ClearUndoPart(Window.Doc);
    }
};

// The contents dialog's OK: operation 37 and the chained page-number update,
// undone between rounds.
void Dialogs_InsertToc500Pages(benchmark::State& state)
{
    TContentsBenchDoc b;
    TDoc& doc = *b.Window.Doc;
    TTocRequest request;
    request.Options = TocOptionsFromInstruction(u"TOC \\o \"1-3\" \\h");
    for (auto _ : state) {
        CaretOf(doc) = TDocPos{0, 0, 0, 0};
        SelectionChanged(doc);
        const uint32_t before = GetLastOperationId(&doc);
        BuildTableOfContents(doc, request);
        state.PauseTiming();
        if (GetLastOperationId(&doc) == before)
            state.SkipWithError("no table of contents was made");
        UndoSince(doc, before);
        PaginateAll(doc);
        state.ResumeTiming();
    }
    state.counters["headings"] = b.Headings;
}
BENCHMARK(Dialogs_InsertToc500Pages)->Name("Dialogs/InsertToc500Pages")->Unit(benchmark::kMillisecond);

// "Mark All" of one word that occurs in a quarter of the paragraphs.
void Dialogs_IndexMarkAll500Pages(benchmark::State& state)
{
    TContentsBenchDoc b;
    TDoc& doc = *b.Window.Doc;
    for (auto _ : state) {
        const uint32_t before = GetLastOperationId(&doc);
        MarkAllIndexEntries(doc, {u"consectetur"}, {u"XE \"consectetur\""});
        state.PauseTiming();
        if (GetLastOperationId(&doc) == before)
            state.SkipWithError("nothing was marked");
        UndoSince(doc, before);
        state.ResumeTiming();
    }
}
BENCHMARK(Dialogs_IndexMarkAll500Pages)->Name("Dialogs/IndexMarkAll500Pages")->Unit(benchmark::kMillisecond);

// The folder of format templates the dialog lists, private to the run.
std::u16string& BenchTemplatesFolder()
{
    static std::u16string folder;
    return folder;
}

// Opening the contents dialog with 20 format templates in the folder, once
// each template has been examined.
void Dialogs_TocOpen20Templates(benchmark::State& state)
{
    TContentsBenchDoc b;
    StartNativeFormats(); // the templates are read as RTF
    char pattern[] = "/tmp/zrv-toc-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    std::vector<std::u16string> files;
    for (int i = 0; i < 20; ++i) {
        const std::filesystem::path file = folder / ("Report " + std::to_string(i) + ".rtf");
        std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\fs28 heading 1;}"
                               "{\\s19\\tqr\\tldot\\tx9000 toc 1;}}\\pard\\plain Template "
                            << i << "\\par}";
        files.push_back(zrv::platform::Utf8ToUtf16(file.string()));
    }
    BenchTemplatesFolder() = zrv::platform::Utf8ToUtf16(folder.string()) + u"/";
    const auto savedList = DialogHooks().ListTemplates;
    const auto savedFolder = DialogHooks().TemplatesFolder;
    const auto savedOpen = DocIOHooks.OpenTemplate;
    static std::vector<std::u16string> listed;
    listed = files;
    DialogHooks().ListTemplates = [] { return listed; };
    DialogHooks().TemplatesFolder = [] { return BenchTemplatesFolder(); };
    DocIOHooks.OpenTemplate = [](const std::u16string& name) { return OpenTemplateDoc(BenchTemplatesFolder() + name); };
    ForgetTocTemplateCache();
    TDoc& doc = *b.Window.Doc;
    const TTocRequest options;
    size_t shown = 0;
    delete new TTOCForm(nullptr, doc, options); // examines the templates once
    for (auto _ : state) {
        auto* form = new TTOCForm(nullptr, doc, options);
        shown = form->Templates().size();
        state.PauseTiming();
        delete form;
        state.ResumeTiming();
    }
    state.counters["templates"] = double(shown);
    if (shown != files.size())
        state.SkipWithError("the templates were not all listed");
    DialogHooks().ListTemplates = savedList;
    DialogHooks().TemplatesFolder = savedFolder;
    DocIOHooks.OpenTemplate = savedOpen;
    ForgetTocTemplateCache();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(Dialogs_TocOpen20Templates)->Name("Dialogs/TocOpen20Templates")->Unit(benchmark::kMillisecond);

} // namespace
