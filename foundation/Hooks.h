#pragma once
// Every hook of the foundation library in one list: the slots through which it
// asks layers above it for what only they can do. The slots themselves are
// declared beside the code that calls them, each with what it does and what
// its default does until something fills it.
//
// InstallFoundation() fills the slots the foundation library answers itself; the
// program's start-up (apps/zrv/Startup.cpp) runs every library's installer.
// The wiring test (tests/apps/WiringTest.cpp) checks that after start-up each
// slot listed here is filled or waits for a named unit in
// apps/zrv/waiting-hooks.txt, and that a hook struct has no member this list
// leaves out. A new slot goes into this list, and into an installer or the
// waiting list. The holders are declared in the headers that
// tests/apps/WiringFoundation.cpp includes; this header includes none of them.

void InstallFoundation();

// X(holder, slot): a slot of a hook struct; G(slot): a hook that stands
// alone; V(holder, member): a setting inside a hook struct, not a slot;
// S(holder, slot): a test seam that starts with foundation's own routine.
#define ZRV_FOUNDATION_HOOKS(X, G, V, S) \
    X(BaseFormHooks(), RunCommand) \
    X(BaseFormHooks(), StatusBarHeight) \
    X(BaseFormHooks(), UpdateMergedMenu) \
    X(BaseFormHooks(), ImagingProgress) \
    X(BaseFormHooks(), FindWindowCorners) \
    X(HyperBoxHooks(), ApplyPendingUIUpdate) \
    X(SoundHooks, Play) \
    X(SoundHooks, PlayLast) \
    X(ProgramHooks(), ApplyPendingUserFolderMove) \
    X(ProgramHooks(), CreateServiceManagers) \
    X(ProgramHooks(), PostInstallRefresh) \
    X(ProgramHooks(), HandOverToRunningInstance) \
    X(ProgramHooks(), LoadHotKeys) \
    X(ProgramHooks(), CreateSharedManagers) \
    X(ProgramHooks(), CreateMainForm) \
    X(ProgramHooks(), OptionsLoaded) \
    X(ProgramHooks(), ApplyToolbarLayout) \
    X(ProgramHooks(), ShowEarly) \
    X(ProgramHooks(), FullScreen) \
    X(ProgramHooks(), DispatcherStart) \
    X(ProgramHooks(), RegisterSystemHotKeys) \
    X(ProgramHooks(), UnregisterSystemHotKeys) \
    X(ProgramHooks(), FreeManagers) \
    X(ProgramHooks(), StartExitProgram) \
    X(ProgramHooks(), PurgeBackups) \
    X(ProgramHooks(), AfterStartup) \
    S(ProgramHooks(), AnotherInstanceRunning) \
    S(ProgramHooks(), Trace) \
    X(MsgBoxHooks(), HoldSpelling) \
    X(MsgBoxHooks(), ResumeSpelling) \
    X(MsgBoxHooks(), AfterBox) \
    X(MsgBoxHooks(), Beep) \
    X(MsgBoxHooks(), SchemeHasSound) \
    X(ShellHooks(), ActivateOpenDocument) \
    X(ShellHooks(), OpenDocumentFile) \
    X(InstanceReceiverHooks(), Refusing) \
    X(InstanceReceiverHooks(), OpenDocument) \
    X(MsgHooks(), MessageBox) \
    X(MsgHooks(), OptionalMessage) \
    X(MsgHooks(), FileAccessError) \
    X(MsgHooks(), SetDefaultButton) \
    X(MsgHooks(), ChangeUserFolder) \
    X(MsgHooks(), BrowseForFolder) \
    X(MsgHooks(), SetClipboardText) \
    X(ColorModeHooks(), RecomputeToolbarColors) \
    X(ColorModeHooks(), ResetPreviewCache) \
    X(ColorModeHooks(), EmptyGlyphCaches) \
    X(ColorModeHooks(), SchemeChanged) \
    X(ColorModeHooks(), RepaintToolbarArea) \
    X(ColorModeHooks(), RepaintMainArea) \
    X(ColorModeHooks(), OldToolbarBackground) \
    S(ColorModeHooks(), DesktopPrefersDark) \
    S(ColorModeHooks(), DesktopAppearanceKnown) \
    X(OptionsHooks(), HasSwitch) \
    X(OptionsHooks(), SwitchValue) \
    X(OptionsHooks(), Screen) \
    X(OptionsHooks(), UserLocaleMetric) \
    X(OptionsHooks(), UserName) \
    X(OptionsHooks(), LoadToolbars) \
    X(OptionsHooks(), SaveToolbars) \
    X(OptionsHooks(), SaveFormatPalette) \
    X(OptionsHooks(), ListGalleryRtf) \
    X(OptionsHooks(), SaveLanguages) \
    X(OptionsHooks(), SaveAutocorrect) \
    X(OptionsHooks(), SaveHyphenation) \
    X(OptionsHooks(), OverusedCustomData) \
    X(OptionsHooks(), SaveSounds) \
    X(OptionsHooks(), ClipBankShown) \
    X(OptionsHooks(), ActiveDocWideView) \
    X(OptionsHooks(), ActiveDocMaximized) \
    X(OptionsHooks(), DocsToReload) \
    X(OptionsHooks(), PrintMode) \
    X(OptionsHooks(), ApplyDisplayBytes) \
    X(OptionsHooks(), CurrentMouseMode) \
    X(OptionsHooks(), ExecuteCommand) \
    X(OptionsHooks(), ToolBandLayout) \
    X(OptionsHooks(), TrimClipboardHistory) \
    X(OptionsHooks(), InvalidateMainUI) \
    X(OptionsHooks(), RefreshAfterOptions) \
    X(OptionsHooks(), ApplyToLayout) \
    X(OptionsHooks(), ReconfigureSpelling) \
    X(OptionsHooks(), SpellingDataChanged) \
    X(OptionsHooks(), SaveSpellingData) \
    X(OptionsHooks(), DocInPrintPreview) \
    X(OptionsHooks(), PushCommandTargetDoc) \
    X(OptionsHooks(), PopCommandTargetDoc) \
    X(OptionsHooks(), OpenRtfTextAsDocument) \
    X(OptionsHooks(), DocHasStyle) \
    X(OptionsHooks(), FreeDocument) \
    X(OptionsHooks(), LoadDocumentResource) \
    X(FontHooks, ManagerStarted) \
    X(FontHooks, Entropy)
