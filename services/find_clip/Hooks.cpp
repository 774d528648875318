#include "services/find_clip/Hooks.h"

#include "editing/Editing.h"
#include "editing/Paste.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "services/find_clip/Clipboard.h"
#include "services/find_clip/HtmlLayout.h"
#include "services/find_clip/PasswordDialogs.h"

namespace {

TClipboardManager& Manager()
{
    CreateClipboardManager();
    return *GetClipboardManager();
}

} // namespace

void InstallFindClip()
{
    // The HTML the clipboard offers measures the laid-out document.
    InstallHtmlWriterLayout();

    TPasteClipboardServices& p = PasteClipboardServices;
    p.Open = [](uint32_t timeout) { return Manager().Open(timeout); };
    p.Close = [] { Manager().Close(); };
    p.PasteKind = [] { return Manager().GetPasteKind(); };
    p.HasFormat = [](uint32_t format) { return Manager().HasFormat(format); };
    p.ReadFormat = [](uint32_t format, TMemory& out) { return Manager().GetFormatData(format, out); };
    p.Formats = [] { return Manager().AvailableFormats(); };
    p.NativeFlags = [] { return Manager().GetNativeFlags(); };

    // The typing language may follow the text last copied.
    EditingServices.ClipboardLocale = [] {
        TClipboardManager& m = Manager();
        const bool wasOpen = m.IsOpen();
        if (!wasOpen && !m.Open(0))
            return int32_t(0);
        const int32_t language = m.GetLanguage();
        if (!wasOpen)
            m.Close();
        return language;
    };
    InstallPasswordDialogs();
    MsgHooks().SetClipboardText = [](const std::u16string& text) {
        TClipboardManager& m = Manager();
        if (!m.Open(10000))
            return false;
        m.SetText(text);
        m.Close();
        return true;
    };

    // One manager for the program's life, made with the other service managers.
    TProgramHooks& h = ProgramHooks();
    auto create = h.CreateServiceManagers;
    h.CreateServiceManagers = [create] {
        if (create)
            create();
        CreateClipboardManager();
    };
    auto freeManagers = h.FreeManagers;
    h.FreeManagers = [freeManagers] {
        if (freeManagers)
            freeManagers();
        FreeClipboardManager();
    };
}
