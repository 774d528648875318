#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/BenchDocs.h"
#include "bench/BenchProofing.h"
#include "document/Doc.h"
#include "document/DocModule.h"
#include "foundation/CharClasses.h"
#include "foundation/Program.h"
#include "foundation/ServiceBitmap.h"
#include "document/Undo.h"
#include "editing/Hooks.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/Pages.h"
#include "layout/Paginate.h"
#include "layout/PaintFont.h"
#include "layout/TableFlow.h"
#include "layout/ViewState.h"
#include "platform/App.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "proofing/AutoCorrect.h"
#include "proofing/Completion.h"
#include "proofing/Hooks.h"
#include "proofing/Spellcheck.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/ShellInstall.h"

#include "bench/WindowFixture.h"

namespace {


// One screen down through the vertical bar's scroll request, until the
// window has painted the new screen.
void Window_ScrollScreen500Pages(benchmark::State& state)
{
    TWindowFixture f;
    TDocView& v = ViewOf(*f.Doc);
    for (auto _ : state) {
        f.Form->VertScrollBar->Scroll(SB_PAGEDOWN, 0);
        UpdateWindow(f.Form->Handle());
        if (v.ScrollOrigin.Y + 2 * f.Form->TextAreaHeight >= v.ViewExtent.Y) {
            state.PauseTiming();
            ScrollToY(*f.Doc, 0);
            UpdateWindow(f.Form->Handle());
            state.ResumeTiming();
        }
    }
    state.counters["pages"] = PageCount(*f.Doc);
}
BENCHMARK(Window_ScrollScreen500Pages)->Name("Window/ScrollScreen500Pages")->Unit(benchmark::kMillisecond);

// What lies under the mouse in the middle of a 500-page document, and one
// whole mouse move (hit test, cursor and hover state) there.
void Window_HitTest500Pages(benchmark::State& state)
{
    TWindowFixture f;
    ScrollToY(*f.Doc, ViewOf(*f.Doc).ViewExtent.Y / 2);
    UpdateWindow(f.Form->Handle());
    const int x = f.Form->TextArea.left + f.Form->TextAreaWidth / 2;
    const int y = f.Form->TextArea.top + f.Form->TextAreaHeight / 2;
    TDocHitInfo hit;
    for (auto _ : state) {
        f.Form->HitTest(x, y, hit, 0);
        benchmark::DoNotOptimize(hit.Pos.Offset);
    }
    state.counters["found"] = hit.HasPos() ? 1 : 0;
}
BENCHMARK(Window_HitTest500Pages)->Name("Window/HitTest500Pages")->Unit(benchmark::kMicrosecond);

void Window_MouseMove500Pages(benchmark::State& state)
{
    TWindowFixture f;
    ScrollToY(*f.Doc, ViewOf(*f.Doc).ViewExtent.Y / 2);
    UpdateWindow(f.Form->Handle());
    const int x = f.Form->TextArea.left + f.Form->TextAreaWidth / 2;
    const int y = f.Form->TextArea.top + f.Form->TextAreaHeight / 2;
    int k = 0;
    for (auto _ : state) {
        SendMessageW(f.Form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x + (k++ & 7), y));
    }
}
BENCHMARK(Window_MouseMove500Pages)->Name("Window/MouseMove500Pages")->Unit(benchmark::kMicrosecond);

// One typed character in the middle of the document, from the key messages
// the window receives to the repainted window.
void Window_KeyToPaint500Pages(benchmark::State& state)
{
    TWindowFixture f;
    InstallEditing();
    MoveCaretTo(*f.Doc, f.Doc->ParCount() / 2, 0, 0);
    ScrollToCaret(*f.Doc, smPlain);
    UpdateWindow(f.Form->Handle());
    const HWND h = f.Form->Handle();
    for (auto _ : state) {
        SendMessageW(h, WM_KEYDOWN, 'A', 0x1E0001);
        SendMessageW(h, WM_CHAR, 'a', 0x1E0001);
        SendMessageW(h, WM_KEYUP, 'A', LPARAM(0xC01E0001u));
        UpdateWindow(h);
    }
    state.counters["pages"] = PageCount(*f.Doc);
}
BENCHMARK(Window_KeyToPaint500Pages)->Name("Window/KeyToPaint500Pages")->Unit(benchmark::kMillisecond);

// The same with AutoCorrect and word completion at work: "teh " typed over
// and over, so that every space corrects the word before it and every
// letter builds and shows the completion list from 20,000 collected words.
void Window_KeyToPaintProofing500Pages(benchmark::State& state)
{
    if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic") || !HunspellAvailable()) {
        state.SkipWithError("needs libhunspell and hunspell-en-us");
        return;
    }
    TWindowFixture f;
    InstallEditing();
    InstallProofing();
    TBenchSpellFolder folder("zrv-bench-keys-proofing");
    TBenchEditOptions options;
    TSpellchecker* sc = EnglishCheckerWithWords(state, 20000);
    if (!sc)
        return;
    MoveCaretTo(*f.Doc, f.Doc->ParCount() / 2, 0, 0);
    f.Doc->CurCharFormat[cpLanguage] = 1033;
    ScrollToCaret(*f.Doc, smPlain);
    UpdateWindow(f.Form->Handle());
    const HWND h = f.Form->Handle();
    static const char Keys[] = "teh ";
    int typed = 0, corrected = 0;
    for (auto _ : state) {
        const char c = Keys[typed % 4];
        const WPARAM vk = c == ' ' ? VK_SPACE : WPARAM(c - 'a' + 'A');
        const uint32_t before = GetLastOperationId(f.Doc);
        SendMessageW(h, WM_KEYDOWN, vk, 0x1E0001);
        SendMessageW(h, WM_CHAR, WPARAM(c), 0x1E0001);
        SendMessageW(h, WM_KEYUP, vk, LPARAM(0xC01E0001u));
        UpdateWindow(h);
        if (c == ' ' && GetLastOperationId(f.Doc) != before + 1)
            ++corrected;
        // A new paragraph every ten words keeps the lines short.
        if (++typed % 40 == 0) {
            state.PauseTiming();
            SendMessageW(h, WM_KEYDOWN, VK_RETURN, 0x1C0001);
            SendMessageW(h, WM_CHAR, 13, 0x1C0001);
            SendMessageW(h, WM_KEYUP, VK_RETURN, LPARAM(0xC01C0001u));
            UpdateWindow(h);
            state.ResumeTiming();
        }
    }
    state.counters["corrected"] = double(corrected);
    state.counters["offered"] = double(CompletionState().Candidates.size());
    HideCompletionList();
    FreeCompletionList();
    CompletionState().Clear();
    CompletionState().Spellchecker = nullptr;
}
BENCHMARK(Window_KeyToPaintProofing500Pages)
    ->Name("Window/KeyToPaintProofing500Pages")
    ->Unit(benchmark::kMillisecond);

}
