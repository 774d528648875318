#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/Lists.h"
#include "foundation/Memory.h"

// A writer appending one UTF-16 code unit at a time into a work buffer.
static void Containers_MemoryAddWord(benchmark::State& state)
{
    for (auto _ : state) {
        TMemory* m = AcquireWorkBuffer();
        for (int i = 0; i < state.range(0); ++i)
            m->AddWord(uint16_t(i));
        benchmark::DoNotOptimize(m->Data());
        ReleaseWorkBuffer(m);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(Containers_MemoryAddWord)->Name("Containers/MemoryAddWord")->Arg(1 << 16)->Arg(1 << 20);

// Short-lived temporary lists as commands use them.
static void Containers_ListPool(benchmark::State& state)
{
    for (auto _ : state) {
        TList* l = AcquireList();
        for (int i = 0; i < 6; ++i)
            l->Add(i);
        benchmark::DoNotOptimize(l->Int(5));
        l->Release();
    }
}
BENCHMARK(Containers_ListPool)->Name("Containers/ListPool");

static void Containers_SortByValue(benchmark::State& state)
{
    std::mt19937 rng(1);
    std::vector<intptr_t> values(size_t(state.range(0)));
    for (auto& v : values)
        v = intptr_t(rng());
    TList l;
    for (auto _ : state) {
        l.SetItems(values.data(), int(values.size() * sizeof(intptr_t)));
        l.SortByValue();
        benchmark::DoNotOptimize(l.Int(0));
    }
}
BENCHMARK(Containers_SortByValue)->Name("Containers/SortByValue")->Arg(1000)->Arg(100000);
