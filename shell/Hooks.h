#pragma once
// Every hook of the shell library in one list: the slots through which it
// asks the units built on top of it or beside it for what only they can do.
// The slots themselves are declared beside the code that calls them, each
// with what it does and what its default does until something fills it.
//
// InstallShell() (shell/ShellInstall.h) fills the slots the shell answers
// itself; the program's start-up (apps/zrv/Startup.cpp) runs every library's
// installer. The wiring test (tests/apps/WiringTest.cpp) checks that after
// start-up each slot listed here is filled or waits for a named unit in
// apps/zrv/waiting-hooks.txt, and that a hook struct has no member this list
// leaves out. A new slot goes into this list, and into an installer or the
// waiting list. The holders are declared in the headers that
// tests/apps/WiringShell.cpp includes; this header includes none of them.

// X(holder, slot): a slot of a hook struct; G(slot): a hook that stands
// alone; V(holder, member): a setting inside a hook struct, not a slot.
#define ZRV_SHELL_HOOKS(X, G, V) \
    X(ShellUnitHooks(), ExecuteCommand) \
    X(ShellUnitHooks(), UpdateMainUI) \
    X(ShellUnitHooks(), SaveDocument) \
    X(ShellUnitHooks(), SaveDocumentAs) \
    X(ShellUnitHooks(), PlaceCaret) \
    X(ShellUnitHooks(), InsertPictureFile) \
    X(ShellUnitHooks(), AddRecentDocument) \
    X(ShellUnitHooks(), ShowContextMenu) \
    X(ShellUnitHooks(), ChooseOpenDocument) \
    X(ShellUnitHooks(), RunQuickPersonalization) \
    X(ShellSoundHooks(), HasSound) \
    X(ShellSoundHooks(), Play) \
    X(ShellSoundHooks(), LastKey) \
    X(ShellSoundHooks(), SetLastKey) \
    X(ShellSoundHooks(), TypingSoundsOn) \
    X(ShellSoundHooks(), UsesSoundDevice) \
    X(ShellSoundHooks(), Suspend) \
    X(RevealPanelHooks(), LinkClick) \
    X(RevealPanelHooks(), DeleteStyles)
