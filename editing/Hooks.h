#pragma once
// Every hook of the editing library in one list: the slots through which it
// asks layers above it for what only they can do. The slots themselves are
// declared beside the code that calls them, each with what it does and what
// its default does until something fills it.
//
// InstallEditing() fills the slots the editing library answers itself; the
// program's start-up (apps/zrv/Startup.cpp) runs every library's installer.
// The wiring test (tests/apps/WiringTest.cpp) checks that after start-up each
// slot listed here is filled or waits for a named unit in
// apps/zrv/waiting-hooks.txt, and that a hook struct has no member this list
// leaves out. A new slot goes into this list, and into an installer or the
// waiting list. The holders are declared in the headers that
// tests/apps/WiringEditing.cpp includes; this header includes none of them.

void InstallEditing();

// X(holder, slot): a slot of a hook struct; G(slot): a hook that stands
// alone; V(holder, member): a setting inside a hook struct, not a slot;
// S(holder, slot): a seam, which starts as the routine that does the work and
// keeps it in the program (tests put stand-ins in).
#define ZRV_EDITING_HOOKS(X, G, V, S) \
    X(HeaderFooterServices, RunCommand) \
    X(HeaderFooterServices, HideToolWindows) \
    X(HeaderFooterServices, ForgetCachedDocument) \
    X(HeaderFooterServices, RunPageNumberDialog) \
    X(FormatServices, WordAt) \
    X(FormatServices, PaginateAll) \
    X(FormatServices, ResetRevealRange) \
    X(FormatServices, CaretAndBars) \
    X(FormatServices, ShrinkFailed) \
    X(FormatServices, TakeHotKey) \
    X(FormatServices, ShowStyleListDialog) \
    X(EditingServices, Overtype) \
    X(EditingServices, KeyboardLanguage) \
    X(EditingServices, ClipboardLocale) \
    X(EditingServices, SpacingSets) \
    X(EditingServices, SwitchSplitPaneForNote) \
    X(EditingServices, MillisecondsSinceActivity) \
    S(EditingServices, OpenLinkTarget) \
    X(PasteClipboardServices, Open) \
    X(PasteClipboardServices, Close) \
    X(PasteClipboardServices, PasteKind) \
    X(PasteClipboardServices, HasFormat) \
    X(PasteClipboardServices, ReadFormat) \
    X(PasteClipboardServices, TextFormat) \
    X(PasteClipboardServices, NativeFlags) \
    X(EditHistoryServices, DocumentOfSerial) \
    X(EditHistoryServices, Activate) \
    X(EditHistoryServices, ReturnToJumpPoint) \
    X(PasteServices, InsertFiles) \
    X(PasteServices, PictureUsed) \
    X(PasteServices, FileInserted) \
    X(EditingServices, ShowManualHyphenation) \
    X(EditingServices, ChooseLayouts)
