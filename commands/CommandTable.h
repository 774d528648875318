#pragma once
// The command vocabulary: the name and long-hint tables (resources
// COMMANDHINTS and COMMANDEXTHINTS) and the 32 categories that group
// commands in the customisation and hot-key dialogs.
#include <cstdint>
#include <span>
#include <string>

#include "foundation/IdTables.h"

constexpr int CommandCategoryCount = 32;

struct TCommandCategory {
    const char16_t* Name;                // CR marks a line break
    int32_t PersistentBarId;
    std::span<const int32_t> Commands;   // in the order the dialogs show them
};
extern const TCommandCategory CommandCategories[CommandCategoryCount];

// The category's name on one line (CR shown as a space).
std::u16string CategoryNameOneLine(int index);

// Index 0-31 of the category whose persistent bar id matches, searched from
// 31 down; 255 when none.
uint8_t GetBarByPersistentId(int32_t persistentId);

// Adds, for every category whose bit is set in mask, each of its ids (as the
// item's object) with its name, skipping ids the list already holds.
template <class Strings>
void AddCategoryCommands(Strings& list, uint32_t mask);

// The tables the command manager loaded.
TIdTable CommandNameTable();
TIdTable CommandHintTable();

// Splits the help-topic suffix off a long hint: trailing digits are the
// topic, removed with the one character before them. 0 without digits.
int32_t SplitHelpContext(std::u16string& hint);

std::u16string PlainCommandName(int32_t id);

template <class Strings>
void AddCategoryCommands(Strings& list, uint32_t mask)
{
    for (int c = 0; c < CommandCategoryCount; ++c) {
        if (!(mask & (1u << c)))
            continue;
        for (int32_t id : CommandCategories[c].Commands) {
            TObject* object = reinterpret_cast<TObject*>(static_cast<intptr_t>(id));
            if (list.IndexOfObject(object) >= 0)
                continue;
            list.AddObject(PlainCommandName(id), object);
        }
    }
}
