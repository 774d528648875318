#pragma once
// Id tables: resources that map numeric ids (commands, sound events, help
// topics) to UTF-8 texts. Read in place; nothing is copied. Layout, all
// 32-bit little-endian: count N, N strictly ascending signed ids, N words
// (text offset from the start << 10 | text length), then the texts.
#include "platform/Object.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using TIdTable = std::span<const uint8_t>;

// The table of that type and name among the program's resources; empty
// (no entries) when there is none.
TIdTable LoadIdTable(std::string_view type, std::string_view name);

// The number of entries; 0 for a table too short for its own count.
int32_t IdTableCount(TIdTable table);

// The entry's text, or an empty text when the id is absent or its entry
// points outside the table.
std::string_view LookupIdTextUtf8(TIdTable table, int32_t id);
std::u16string LookupIdText(TIdTable table, int32_t id);

// Every entry in table order.
void ForEachIdText(TIdTable table, void (*callback)(int32_t id, std::string_view text, void* context),
                   void* context);

std::u16string IdTextToUtf16(std::string_view text);

// Clears the list and adds every entry in table order, the text with the id
// as its attached object, inside one update.
template <class Strings>
void FillIdTextList(TIdTable table, Strings& list)
{
    list.BeginUpdate();
    try {
        list.Clear();
        ForEachIdText(
            table,
            [](int32_t id, std::string_view text, void* context) {
                static_cast<Strings*>(context)->AddObject(IdTextToUtf16(text),
                                                          reinterpret_cast<TObject*>(static_cast<intptr_t>(id)));
            },
            &list);
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}
