#pragma once
// The commands that act on a side panel's list (the bookmarks panel's Go
// to, Rename, Delete and link commands, the document map's heading
// commands): the panels above the command layer decide and run them.
#include <cstdint>
#include <vector>

class TDoc;

struct TPanelCommandHooks {
    // Whether the panel command can run now, recording the reason when not
    // (panels); default: no panel, unavailable.
    bool (*Enabled)(int32_t id) = [](int32_t) { return false; };
    // Runs the panel command (panels); default: nothing runs.
    void (*Execute)(int32_t id) = [](int32_t) {};
    // The rows chosen in the Selection tool while it lists the document's
    // locked fragments, in the list's order (panels); default: no tool, none.
    std::vector<int32_t> (*ChosenLockedRows)(TDoc& doc) = [](TDoc&) { return std::vector<int32_t>(); };
};
TPanelCommandHooks& PanelCommandHooks();

// The ids the hooks answer.
bool IsPanelListCommand(int32_t id);
