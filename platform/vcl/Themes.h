#pragma once
// The theme services: whether windows draw with visual themes, and one
// notification when the desktop's theme changes.
#include "platform/vcl/Classes.h"

class TThemeServices : public TObject {
public:
    TThemeServices();
    ~TThemeServices() override;
    TThemeServices(const TThemeServices&) = delete;
    TThemeServices& operator=(const TThemeServices&) = delete;

    // Visual themes are there and in use, as on a current Windows.
    bool ThemesAvailable() const { return true; }
    bool ThemesEnabled() const { return true; }

    // Runs once for each change of the desktop's palette or style, after
    // the toolkit took the new colours.
    TNotifyEvent OnThemeChange;
    // Changes seen so far.
    int ChangeCount() const { return FChangeCount; }
    // Internal: the toolkit reports a change.
    void ThemeChanged();

private:
    void* FWatcher = nullptr;
    int FChangeCount = 0;
};

// The object made at start-up, or null before it and after it was freed.
TThemeServices* ThemeServices();

namespace zrv::platform {
void CreateThemeServices();
void FreeThemeServices();
}
