/*
 * Turns a context id or page name into an address and opens it through the shell. ShowTopic and
 * ShowContents both end in OpenPage, which drops quick repeats and asks PageAddress where the page
 * is. Without a web base, the first request also writes the built-in pages to the local help
 * folder. One lazily created manager holds the index, the time of the last opening and the
 * pages-written flag.
 */
#include "foundation/Help.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "foundation/Options.h"
#include "foundation/Sounds.h"
#include "foundation/Shell.h"
#include "platform/FileIO.h"
#include "platform/Resources.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

namespace {

int64_t SteadyMs() { return int64_t(GetTickCount64()); }

std::unique_ptr<THelpManager>& Instance()
{
    static std::unique_ptr<THelpManager> manager;
    return manager;
}

// The resource name of a page: its name without the anchor and extension.
std::string_view ResourceName(std::string_view page)
{
    // Without a '#', find gives npos and substr keeps the whole name. "hotkeys.htm#edit" becomes
    // "hotkeys".
    page = page.substr(0, page.find('#'));
    if (const size_t dot = page.rfind('.'); dot != std::string_view::npos)
        page = page.substr(0, dot);
    return page;
}

std::string_view FileName(std::string_view page) { return page.substr(0, page.find('#')); }

bool SameContent(const std::string& path, std::span<const uint8_t> data)
{
    // A symbolic link fails to open here, so it counts as different and the rename in WritePage
    // replaces the link itself.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == data.size();
    if (same) {
        std::string bytes(data.size(), '\0');
        same = PreadAll(fd, bytes.data(), bytes.size(), 0) && std::equal(bytes.begin(), bytes.end(), data.begin());
    }
    close(fd);
    return same;
}

// A new file beside the old one, renamed over it when complete.
bool WritePage(const std::string& path, std::span<const uint8_t> data)
{
    const std::string temp = path + ".new";
    // Clears a leftover from an interrupted run; O_EXCL would otherwise make the open fail.
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, data.data(), data.size()) == 0 && close(fd) == 0;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool IsWebBase(const std::u16string& base)
{
    const std::string b = zrv::platform::Utf16ToUtf8(base);
    return b.rfind("https://", 0) == 0 || b.rfind("http://", 0) == 0;
}

} // namespace

THelpManager::THelpManager() : HelpIndex(LoadIdTable("HELPINDEX", "HELPINDEX")), Clock(SteadyMs) {}

THelpManager* GetHelpManager()
{
    // Created again if asked for after FreeHelpManager, which leaves earlier pointers dangling.
    if (!Instance())
        Instance() = std::make_unique<THelpManager>();
    return Instance().get();
}

void FreeHelpManager() { Instance().reset(); }

std::u16string LocalHelpFolder() { return GetProgramFolder(pfCommonData) + u"help/"; }

bool THelpManager::ShowTopic(int32_t contextId)
{
    const std::string_view page = LookupIdTextUtf8(HelpIndex, contextId);
    return !page.empty() && OpenPage(page);
}

bool THelpManager::ShowContents() { return OpenPage("index.htm"); }

std::u16string THelpManager::WriteLocalPages()
{
    const std::u16string folder = LocalHelpFolder();
    ForceFolders(folder);
    // A set, because ids that differ only in their anchor share one file.
    std::set<std::string, std::less<>> names = {"index.htm", "hotkeys.htm", "hotkeys_edit.htm", "hotkeys_cursor.htm"};
    ForEachIdText(
        HelpIndex, [](int32_t, std::string_view text, void* c) { static_cast<std::set<std::string, std::less<>>*>(c)->emplace(FileName(text)); },
        &names);
    for (const std::string& name : names) {
        const std::span<const uint8_t> data = zrv::platform::FindResourceData("HELP", ResourceName(name));
        if (data.empty())
            continue;
        const std::string path = zrv::platform::Utf16ToUtf8(folder) + name;
        if (!SameContent(path, data))
            WritePage(path, data);
    }
    return folder;
}

std::u16string THelpManager::PageAddress(std::string_view page)
{
    const std::u16string base = LiveOptions().General ? LiveOptions().General->HelpBase : std::u16string();
    if (IsWebBase(base)) {
        std::u16string address = base;
        // back() needs a non-empty string, which the prefix test in IsWebBase ensures.
        if (address.back() != u'/')
            address += u'/';
        return address + zrv::platform::Utf8ToUtf16(page);
    }
    if (!PagesWritten) {
        WriteLocalPages();
        PagesWritten = true;
    }
    // The local file itself: browsers are given a path, anchors dropped.
    return LocalHelpFolder() + zrv::platform::Utf8ToUtf16(FileName(page));
}

bool THelpManager::OpenPage(std::string_view page)
{
    const int64_t now = Clock();
    // The INT64_MIN test comes first because subtracting that value would overflow. A gap of 2999
    // ms is dropped, 3000 opens.
    if (LastOpenTime != INT64_MIN && now - LastOpenTime < HelpDebounceMs)
        return false;
    // The shell call reports success with a value above 32. A failure leaves LastOpenTime alone,
    // so the user can retry at once.
    if (ShellOpen(PageAddress(page)) <= 32)
        return false;
    PlayEventSound(HelpSoundEvent);
    LastOpenTime = now;
    return true;
}
