#pragma once
// Every hook of the formats library in one list: the slots through which it
// asks layers above it for what only they can do. The slots themselves are
// declared beside the code that calls them, each with what it does and what
// its default does until something fills it.
//
// InstallFormats() fills the slots the formats library answers itself; the
// program's start-up (apps/zrv/Startup.cpp) runs every library's installer.
// The wiring test (tests/apps/WiringTest.cpp) checks that after start-up each
// slot listed here is filled or waits for a named unit in
// apps/zrv/waiting-hooks.txt, and that a hook struct has no member this list
// leaves out. A new slot goes into this list, and into an installer or the
// waiting list. The holders are declared in the headers that
// tests/apps/WiringFormats.cpp includes; this header includes none of them.

void InstallFormats();

// X(holder, slot): a slot of a hook struct; G(slot): a hook that stands
// alone; V(holder, member): a setting inside a hook struct, not a slot.
#define ZRV_FORMATS_HOOKS(X, G, V) \
    X(ZipUiHooks, ShortenPathForStatus) \
    X(ZipUiHooks, ShowErrorBox) \
    X(DocIOHooks, ReadRtf) \
    X(DocIOHooks, ReadDoc) \
    X(DocIOHooks, ReadDocx) \
    X(DocIOHooks, ReadOdt) \
    X(DocIOHooks, ReadWri) \
    X(DocIOHooks, ReadHtml) \
    X(DocIOHooks, WriteRtf) \
    X(DocIOHooks, WriteDoc) \
    X(DocIOHooks, WriteDocx) \
    X(DocIOHooks, WriteHtml) \
    X(DocIOHooks, Decipher) \
    X(DocIOHooks, Encipher) \
    X(DocIOHooks, AfterRead) \
    X(DocIOHooks, SetUpView) \
    X(DocIOHooks, StoreViewSettings) \
    X(DocIOHooks, RestoreViewSettings) \
    X(DocIOHooks, IsInClipLibraryFolder) \
    X(DocIOHooks, ClipLibraryChanged) \
    X(DocIOHooks, OpenDefaultTemplate) \
    X(DocIOHooks, OpenTemplate) \
    X(DocIOHooks, FreeDocUnlessOpen) \
    X(DocIOHooks, IsInTemplatesFolder) \
    X(DocIOHooks, ClearStatusMessage) \
    X(DocIOHooks, ShortenPathForStatus) \
    X(DocIOHooks, AddRecentFile) \
    X(DocIOHooks, InvalidateMainUI) \
    X(DocIOHooks, AddDeniedReadOnly) \
    X(DocIOHooks, IsRemovableDrive) \
    X(DocIOHooks, ClearUndoPart) \
    X(DocIOHooks, DownloadFile) \
    X(HtmlWriterHooks, LayOut) \
    X(HtmlWriterHooks, TabWidth) \
    X(HtmlWriterHooks, CharWidth) \
    X(RtfWriterHooks, Zoom) \
    X(RtfWriterHooks, ZoomMode) \
    X(RtfWriterHooks, IsSettingDocument) \
    X(RtfWriterHooks, IsClipboardBank) \
    X(RtfWriterHooks, ClipLibraryCopyRunning) \
    X(RtfWriterHooks, TableSelectionType) \
    X(DocIOHooks, AskOpenPassword) \
    X(DocIOHooks, CursorPos) \
    X(DocIOHooks, RunSaveDialog) \
    X(DocIOHooks, AskSavePassword) \
    X(DocIOHooks, ShowDocProperties) \
    X(DocIOHooks, NameChanged) \
    X(DocIOHooks, RemoveRecentFile) \
    X(DocIOHooks, CopySelectionToScratch) \
    X(EbookHooks, PrepareDocument) \
    X(EbookHooks, BeginExportView) \
    X(EbookHooks, EndExportView) \
    G(ShowTextConversionDialog)
