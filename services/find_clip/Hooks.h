#pragma once
// The find-and-clipboard library's installer. It answers slots of the
// layers below it: what paste reads of the clipboard, the clipboard's locale
// for the typing language, and the message boxes' copy of their text. The
// program's start-up (apps/zrv/Startup.cpp) runs it with every other
// installer. Its own questions to the layers above are listed below; the
// wiring test (tests/apps/WiringTest.cpp) checks that after start-up each
// is filled or waits for a unit named in apps/zrv/waiting-hooks.txt.

void InstallFindClip();
// The clipboard manager lives as long as the program: made and freed with
// the other service managers.
void CreateFindClipManagers();
void FreeFindClipManagers();

// X(holder, slot): a slot of a hook struct.
#define ZRV_FINDCLIP_HOOKS(X) \
    X(FindCommandServices, WindowVisible) \
    X(FindCommandServices, WindowActive) \
    X(FindCommandServices, ShowWindow) \
    X(FindCommandServices, FocusBox) \
    X(FindCommandServices, RefreshScopeLabel) \
    X(FindCommandServices, FocusDocument) \
    X(FindCommandServices, ShowSelection) \
    X(FindCommandServices, Repaint) \
    X(FindCommandServices, FoundSound) \
    X(FindCommandServices, ProcessMessages) \
    X(FindCommandServices, EscPressed) \
    X(FindCommandServices, WatchEsc) \
    X(FindCommandServices, EnableOtherWindows) \
    X(FindCommandServices, ClipboardText) \
    X(FindCommandServices, ActiveDoc) \
    X(FindCommandServices, OpenDocs) \
    X(FindCommandServices, RunCommand) \
    X(FindCommandServices, ShowFindPanel) \
    X(FindCommandServices, FindPanelShown) \
    X(FindCommandServices, FlushUIUpdate) \
    X(FindCommandServices, ActivateDoc) \
    X(FindCommandServices, InactiveCaret) \
    X(ClipServices, ActiveDoc) \
    X(ClipServices, CloseDocument) \
    X(ClipServices, ActivateDocument) \
    X(ClipServices, OpenDocument) \
    X(ClipServices, LibraryChanged) \
    X(ClipServices, SelectedFolder) \
    X(ClipServices, PanelActive) \
    X(ClipServices, ClipChanged) \
    X(ClipServices, CaretLine) \
    X(ClipServices, Repaint) \
    X(ClipServices, NewBankDocument) \
    X(ClipServices, OpenTemplate) \
    X(ClipServices, FreeTemplate) \
    X(ClipServices, BankShown) \
    X(ClipServices, ShowBank) \
    X(ClipServices, CollectingChanged) \
    X(ClipServices, Refresh) \
    X(FavoritesServices, ChooseDocuments) \
    X(FavoritesServices, AddLink) \
    X(FavoritesServices, Changed)
