#pragma once
// Help: context ids map to page names through the HELPINDEX id table; the
// pages are the program's own HTML, written to the data folder's help/
// and opened in the desktop's browser, or read from a web address when the
// setting names one. Requests closer than three seconds to the last page
// opened are dropped, so a repeated F1 opens one page.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/IdTables.h"

constexpr int32_t HelpDebounceMs = 3000;
constexpr int HelpSoundEvent = 8300;
// The start page and the hot-key list.
constexpr int32_t HelpContents = 100000;
constexpr int32_t HelpHotKeys = 100070;

class THelpManager {
public:
    THelpManager();
    TIdTable HelpIndex;
    // When the last page was opened, on the monotonic clock; none yet.
    int64_t LastOpenTime = INT64_MIN;
    // The local pages were brought up to date in this run.
    bool PagesWritten = false;
    // Milliseconds on a clock that never goes back (tests set their own).
    int64_t (*Clock)();

    // The page of a context id; false when the id is not in the index.
    bool ShowTopic(int32_t contextId);
    // The start page.
    bool ShowContents();
    // False when dropped as a repeat or when nothing could be opened.
    bool OpenPage(std::string_view page);
    // The address a page opens at: the web base when set, else the local
    // copy (written first when missing or stale).
    std::u16string PageAddress(std::string_view page);
    // Writes every page the index names, the start page and the hot-key
    // pages to the local folder where missing or different; its path.
    std::u16string WriteLocalPages();
};

THelpManager* GetHelpManager();
void FreeHelpManager();
// The help pages' folder in the data folder.
std::u16string LocalHelpFolder();
