#include <benchmark/benchmark.h>

#include <string>

#include "services/app/AddressBook.h"
#include "services/app/AddressImport.h"

namespace {

std::u16string Num(int i)
{
    std::u16string s;
    for (char c : std::to_string(i))
        s += char16_t(c);
    return s;
}

// A book of 10,000 entries that share a few titles ("Home", "Work", ...),
// each with its own address: the numbering of repeated titles dominates.
void AddressBook_Normalize10000Entries(benchmark::State& state)
{
    const char16_t* titles[] = {u"Home", u"Work", u"Office", u"Parents", u"Home (2)"};
    TEnvAddressList source;
    for (int i = 0; i < 10000; ++i)
        source.push_back({i % 7 == 0 ? u"Contact " + Num(i) : std::u16string(titles[i % 5]),
                          Num(i) + u" Long Street\r\nSome Town\r\nCountry"});
    for (auto _ : state) {
        state.PauseTiming();
        TEnvAddressList list = source;
        state.ResumeTiming();
        NormalizeAddressList(list);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(AddressBook_Normalize10000Entries)->Name("AddressBook/Normalize10000Entries")->Unit(benchmark::kMillisecond);

// Reading a contacts export of 10,000 records and building their addresses
// with the English default layout (no dialog).
void AddressBook_CsvImport10000Records(benchmark::State& state)
{
    std::u16string text = u"Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region,E-mail\r\n";
    for (int i = 0; i < 10000; ++i)
        text += u"\"Person " + Num(i) + u"\"," + Num(i) + u" Long Street,Town,\"12, 345\",State,Country,p" + Num(i) +
                u"@example.org\r\n";
    for (auto _ : state) {
        TCsvTable table;
        ParseCsvText(text, u',', table);
        const TCsvChoice choice = InitialCsvChoice(table.Rows[0], u"", "");
        TEnvAddressList list = CsvAddresses(table, choice);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(AddressBook_CsvImport10000Records)->Name("AddressBook/CsvImport10000Records")->Unit(benchmark::kMillisecond);

}
