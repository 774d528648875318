#pragma once
// The interface's three colour modes (mode 1 the dark one), each a
// background for the program's own windows and a scheme of document
// colours; the current mode may follow the desktop's dark setting.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Colors.h"
#include "platform/Theme.h"

class TSettingsStorage;
class TIniFile;

constexpr int ColorModeCount = 3;
constexpr int BuiltInSchemeCount = 17;

struct TColorMode {
    COLORREF Background = 0xFFFFFF;
    TColorScheme Scheme;
};
bool SameScheme(const TColorScheme& a, const TColorScheme& b);
bool SameMode(const TColorMode& a, const TColorMode& b);

struct TColorModes {
    TColorMode Live[ColorModeCount];
    TColorMode BuiltIn[ColorModeCount];
    // Taken when the options dialog opens, put back on cancel.
    TColorMode Snapshot[ColorModeCount];
    uint8_t SnapshotBytes[2] = {0, 1};
};
TColorModes& ColorModes();
// The built-in modes (start-up routine 11): white with the standard scheme,
// 0x202020 with "Sleepwalker's Fantasy", 0xFFCDA0 with "Arctic Kiss".
void InitBuiltInColorModes();

// The stored scheme text of a built-in scheme ("" uses the default colours).
const char* BuiltInSchemeText(int index);
// The 17 built-in schemes, their names added to names.
std::vector<std::unique_ptr<TColorScheme>> BuildColorSchemeList(std::vector<std::u16string>& names);

// Whether the desktop shows its applications dark.
bool WindowsUsesDarkApps();
// Whether following the desktop's appearance is offered: the desktop tells
// it whenever the toolkit runs.
bool AutoColorModeOffered();

void SnapshotColorModes();
void RestoreColorModes();

// What applying a mode asks of other units; alone nothing else keeps colours.
struct TColorModeHooks {
    void (*RecomputeToolbarColors)() = [] {};
    void (*ResetPreviewCache)() = [] {};
    void (*EmptyGlyphCaches)() = [] {};
    // Units that keep colours of the current scheme take them again.
    void (*SchemeChanged)() = [] {};
    void (*RepaintToolbarArea)() = [] {};
    void (*RepaintMainArea)() = [] {};
    // The background of the active toolbar set (settings before 40307000);
    // alone, the first built-in mode's.
    COLORREF (*OldToolbarBackground)() = [] { return ColorModes().BuiltIn[0].Background; };
    // Whether the desktop shows its applications dark, and whether it tells
    // at all (tests answer here).
    bool (*DesktopPrefersDark)() = &zrv::platform::DesktopPrefersDark;
    bool (*DesktopAppearanceKnown)() = &zrv::platform::DesktopAppearanceKnown;
};
TColorModeHooks& ColorModeHooks();
// The colour manager takes the current mode's scheme and the program redraws.
void ApplyColorMode();
// The current mode (0-2) and whether it follows the desktop: the options
// holder's two ColorMode bytes.
int CurrentColorMode();

// The section ColorScheme's mode keys; LoadColorModes also settles the
// current mode once ColorMode is read (ResolveColorMode).
void LoadColorModes(TSettingsStorage* s);
void ResolveColorMode(TSettingsStorage* s, uint8_t colorMode[2], int32_t settingsVersion);
void SaveColorModes(TIniFile* ini);
