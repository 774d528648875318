/*
 * Keeps the three interface modes in one shared TColorModes record and carries them between the
 * settings, the options dialog and the screen. Loading fills Live from the stored keys,
 * ResolveColorMode then settles which mode is current, and ApplyColorMode passes that mode's
 * colours to the GUI, the colour manager and the hooks. The choice of mode is not in the record
 * but in two bytes of the options holder: the mode's index, then the follow-the-desktop flag.
 * BuiltIn serves as the default on loading and as the yardstick for what saving writes.
 */
#include "foundation/ColorModes.h"

#include <cstdio>

#include "foundation/Constants.h"
#include "foundation/GuiColors.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/Theme.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

// The schemes' stored colour texts; only their names are known here, so
// each uses the default colours until its text is filled in.
// Only the dark mode's scheme is written out: light text on dark pages
// and a dark ruler (auto text, selection, special symbol, page background,
// page margin border, interpage space, page border, ruler background,
// ruler margin, ruler core, ruler text, ruler tab, greyed tab, new tab).
const char* const kSchemeTexts[BuiltInSchemeCount] = {
    "", "", "", "", "", "", "", "",
    "00D8D8D80080402000A0A0A00028282800606060001818180050505000202020"
    "003030300040404000D0D0D000E0E0E0008080800080C0FF",
};

constexpr int kSleepwalker = 8, kArcticKiss = 9;
constexpr int32_t kFirstVersionWithModes = 40307000;

// A null or empty text leaves the scheme as its default constructor made it, so table slots
// without an initialiser can be used too.
TColorScheme SchemeOf(int index)
{
    TColorScheme s;
    if (const char* t = BuiltInSchemeText(index); t && *t)
        TextToScheme(Utf8ToUtf16(t), s);
    return s;
}

// Null while there is no options holder; callers must test it, as the mode colours can be used
// before the options exist.
uint8_t* ModeBytes()
{
    TOptionsHolder* h = GetOptionsHolder();
    return h ? h->ColorMode : nullptr;
}

std::string Key(int mode, const char* suffix) { return "Mode" + std::to_string(mode) + suffix; }

} // namespace

bool SameScheme(const TColorScheme& a, const TColorScheme& b)
{
    for (int i = 0; i < DocColorCount; ++i)
        if (a.Colors[i] != b.Colors[i])
            return false;
    return true;
}

bool SameMode(const TColorMode& a, const TColorMode& b)
{
    return a.Background == b.Background && SameScheme(a.Scheme, b.Scheme);
}

TColorModes& ColorModes()
{
    static TColorModes m;
    static bool made = false;
    if (!made) {
        // Set before the call because InitBuiltInColorModes itself calls ColorModes(); the nested
        // call must find the flag up and return m instead of starting again.
        made = true;
        InitBuiltInColorModes();
    }
    return m;
}

TColorModeHooks& ColorModeHooks()
{
    static TColorModeHooks h;
    return h;
}

const char* BuiltInSchemeText(int index)
{
    return index >= 0 && index < BuiltInSchemeCount ? kSchemeTexts[index] : nullptr;
}

void InitBuiltInColorModes()
{
    TColorModes& m = ColorModes();
    m.BuiltIn[0] = TColorMode{0xFFFFFF, TColorScheme()};
    m.BuiltIn[1] = TColorMode{0x202020, SchemeOf(kSleepwalker)};
    m.BuiltIn[2] = TColorMode{0xFFCDA0, SchemeOf(kArcticKiss)};
    for (int i = 0; i < ColorModeCount; ++i)
        m.Live[i] = m.BuiltIn[i];
}

std::vector<std::unique_ptr<TColorScheme>> BuildColorSchemeList(std::vector<std::u16string>& names)
{
    std::vector<std::unique_ptr<TColorScheme>> list;
    for (int i = 0; i < BuiltInSchemeCount; ++i) {
        list.push_back(std::make_unique<TColorScheme>(SchemeOf(i)));
        names.push_back(Utf8ToUtf16(ColorSchemeNames[i]));
    }
    return list;
}

bool WindowsUsesDarkApps() { return ColorModeHooks().DesktopPrefersDark(); }

bool AutoColorModeOffered() { return ColorModeHooks().DesktopAppearanceKnown(); }

void SnapshotColorModes()
{
    TColorModes& m = ColorModes();
    for (int i = 0; i < ColorModeCount; ++i)
        m.Snapshot[i] = m.Live[i];
    // Without an options holder the snapshot bytes keep their previous values.
    if (const uint8_t* b = ModeBytes()) {
        m.SnapshotBytes[0] = b[0];
        m.SnapshotBytes[1] = b[1];
    }
}

void RestoreColorModes()
{
    TColorModes& m = ColorModes();
    for (int i = 0; i < ColorModeCount; ++i)
        m.Live[i] = m.Snapshot[i];
    if (uint8_t* b = ModeBytes()) {
        b[0] = m.SnapshotBytes[0];
        b[1] = m.SnapshotBytes[1];
    }
}

int CurrentColorMode()
{
    const uint8_t* b = ModeBytes();
    // A missing holder or an index of 3 or more counts as mode 0, so the result can index Live
    // directly.
    return b && b[0] < ColorModeCount ? b[0] : 0;
}

void ApplyColorMode()
{
    const TColorModeHooks& h = ColorModeHooks();
    // The new colours are put in place before any hook runs, so hooks that recompute or repaint
    // already read the new mode; the repaints come last, after the caches are emptied.
    SetGuiColors(ColorModes().Live[CurrentColorMode()].Background);
    if (ColorManager) {
        ColorManager->ModeScheme = ColorModes().Live[CurrentColorMode()].Scheme;
        ColorManager->UpdateColors(); // lays the document windows out again
    }
    h.SchemeChanged();
    h.RecomputeToolbarColors();
    h.ResetPreviewCache();
    h.EmptyGlyphCaches();
    h.RepaintToolbarArea();
    h.RepaintMainArea();
}

void LoadColorModes(TSettingsStorage* s)
{
    TColorModes& m = ColorModes();
    for (int i = 0; i < ColorModeCount; ++i) {
        m.Live[i].Background = COLORREF(s->ReadIntDef(Key(i, "UI"), int32_t(m.BuiltIn[i].Background)));
        std::string text = s->ReadStr8(Key(i, "CS"));
        m.Live[i].Scheme = m.BuiltIn[i].Scheme;
        if (!text.empty()) {
            // Cleared so that the stored text is not read on top of the built-in scheme assigned
            // just above.
            m.Live[i].Scheme.Clear();
            TextToScheme(Utf8ToUtf16(text), m.Live[i].Scheme);
        }
    }
}

void ResolveColorMode(TSettingsStorage* s, uint8_t colorMode[2], int32_t settingsVersion)
{
    TColorModes& m = ColorModes();
    // Runs after LoadColorModes, whose Live[2] it replaces. A version of 0 or less skips the
    // conversion, as does 40307000 itself.
    if (settingsVersion > 0 && settingsVersion < kFirstVersionWithModes) {
        // One custom colour set then: it becomes mode 2.
        const TColorModeHooks& h = ColorModeHooks();
        TColorMode old;
        old.Background = h.OldToolbarBackground();
        std::string text = s->ReadStr8("Colors2");
        if (!text.empty())
            TextToScheme(Utf8ToUtf16(text), old.Scheme);
        // Old colours equal to built-in mode 0 were never customised, so the user gets the
        // follow-the-desktop setting; other colours are kept as mode 2 and following is switched
        // off.
        if (SameMode(old, m.BuiltIn[0])) {
            m.Live[2] = m.BuiltIn[2];
            colorMode[0] = 0;
            colorMode[1] = 1;
        } else {
            m.Live[2] = old;
            colorMode[0] = 2;
            colorMode[1] = 0;
        }
    }
    if (colorMode[0] >= ColorModeCount)
        colorMode[0] = 0;
    // Following overrides the stored index and picks only 1 or 0: a stored 2 with the flag set
    // becomes 1 on a dark desktop.
    if (colorMode[1])
        colorMode[0] = WindowsUsesDarkApps() ? 1 : 0;
}

void SaveColorModes(TIniFile* ini)
{
    const TColorModes& m = ColorModes();
    for (int i = 0; i < ColorModeCount; ++i) {
        // Only differences are written; LoadColorModes reads an absent key as the built-in value.
        if (m.Live[i].Background != m.BuiltIn[i].Background)
            ini->WriteInt(Key(i, "UI"), int32_t(m.Live[i].Background));
        if (!SameScheme(m.Live[i].Scheme, m.BuiltIn[i].Scheme))
            ini->WriteString(Key(i, "CS"), Utf16ToUtf8(SchemeToText(m.Live[i].Scheme)));
    }
}
