#pragma once
// The main window's interface update and the layout of its docked bars.
#include <cstdint>

#include "platform/WinTypes.h"

class TWinControl;

// One refresh of menus, bars and panels (reached through UpdateMainUINow and
// the idle pass).
void UpdateMainUI();
// The part of the main window's client area the docked bars leave, and
// the document area placed there.
RECT FreeClientRect();
SIZE GetFreeClientSize();
void AlignMdiClient();
// The idle pass's statistics slice and bar upkeep.
void MainUIIdleSteps();
// The main window's timers that drive the bars (100: zoom-button repeat,
// 13: activation under a passing drag).
void MainTimerSteps(uintptr_t id);
// The status bar and the document bar of a new main window.
void CreateMainBars(TWinControl* mainForm);
// Fills the shell's slots that the bars answer.
void InstallMainUI();
