#pragma once
// Every hook of the commands library in one list: the slots through which it
// asks layers above it for what only they can do. The slots themselves are
// declared beside the code that calls them, each with what it does and what
// its default does until something fills it.
//
// InstallCommands() fills the slots the commands library answers itself and
// the lower libraries' slots that name the command manager; the program's
// start-up (apps/zrv/Startup.cpp) runs every library's installer. The wiring
// test (tests/apps/WiringTest.cpp) checks that after start-up each slot
// listed here is filled or waits for a named unit in
// apps/zrv/waiting-hooks.txt, and that a hook struct has no member this list
// leaves out. The holders are declared in the headers that
// tests/apps/WiringCommands.cpp includes; this header includes none of them.

void InstallCommands();

// X(holder, slot): a slot of a hook struct; G(slot): a hook that stands
// alone; V(holder, member): a setting inside a hook struct, not a slot.
#define ZRV_COMMANDS_HOOKS(X, G, V) \
    X(CommandHooks(), ActiveDoc) \
    X(CommandHooks(), OpenDocuments) \
    X(CommandHooks(), SelectedDocuments) \
    X(CommandHooks(), DaridoZoda) \
    X(CommandHooks(), MainWindowEnabled) \
    X(CommandHooks(), HasWritingTime) \
    X(CommandHooks(), SpellcheckAsYouType) \
    X(CommandHooks(), IsMisspeltSelection) \
    X(CommandHooks(), ExternalCommandState) \
    X(CommandHooks(), ShellCommandState) \
    X(CommandHooks(), ReadClipboardState) \
    X(CommandHooks(), ClipboardSequence) \
    X(CommandHooks(), PendingPaste) \
    X(CommandHooks(), FontFormatCopied) \
    X(CommandHooks(), NoteUserActivity) \
    X(CommandHooks(), HideTypingPopups) \
    X(CommandHooks(), EndTemporaryShow) \
    X(CommandHooks(), DocWindowState) \
    X(CommandHooks(), MinimizedByMinimizeAll) \
    X(CommandHooks(), HotKeyText) \
    X(CommandHooks(), CustomizingToolbars) \
    X(CommandHooks(), RebindMenus) \
    X(CommandHooks(), InvalidateMainUI) \
    X(CommandHooks(), ShowBrowseList) \
    X(FileBandHooks(), NewDocument) \
    X(FileBandHooks(), DefaultFormat) \
    X(FileBandHooks(), OpenDocument) \
    X(FileBandHooks(), CheckDocumentLimit) \
    X(FileBandHooks(), SetOpenReadOnly) \
    X(FileBandHooks(), RunOpenDialog) \
    X(FileBandHooks(), ChooseDocTemplate) \
    X(FileBandHooks(), CloseQuery) \
    X(FileBandHooks(), CloseDocument) \
    X(FileBandHooks(), UpdateDocCaptions) \
    X(FileBandHooks(), RepaintDocumentBar) \
    X(FileBandHooks(), SetSelectedDocuments) \
    X(FileBandHooks(), RemoveRecentDocument) \
    X(FileBandHooks(), SaveDocumentsAsZip) \
    X(FileBandHooks(), RunSaveZipDialog) \
    X(FileBandHooks(), SendDocumentsByEmail) \
    X(FileBandHooks(), SendFilesByEmail) \
    X(FileBandHooks(), CloseMainWindow) \
    X(FileBandHooks(), ProjectFileName) \
    X(FileBandHooks(), WriteProjectFile) \
    X(FileBandHooks(), FreeProject) \
    X(FileBandHooks(), CreateProject) \
    X(FileBandHooks(), RenameProject) \
    X(FileBandHooks(), OpenProject) \
    X(FileBandHooks(), RunProjectDialog) \
    X(FileBandHooks(), AlwaysShowTemplates) \
    X(FileBandHooks(), RunAddToFavoritesDialog) \
    X(FileBandHooks(), RunFactorySettingsDialog) \
    X(FileBandHooks(), ResetWritingTime) \
    X(FileBandHooks(), RunningFromHotKey) \
    X(FileBandHooks(), RunDocPropertiesDialog) \
    X(FileBandHooks(), RunPageFormatDialog) \
    X(FormatBandHooks(), ShowFontFormatDialog) \
    X(FormatBandHooks(), ShowParagraphFormatDialog) \
    X(FormatBandHooks(), ShowBordersDialog) \
    X(FormatBandHooks(), ShowStylesDialog) \
    X(FormatBandHooks(), RunScalingDialog) \
    X(FormatBandHooks(), ChooseLanguage) \
    X(FormatBandHooks(), ShowDefaultLanguageDialog) \
    X(FormatBandHooks(), ClearLanguageHistory) \
    X(FormatBandHooks(), FindCharFormat) \
    X(FormatBandHooks(), FindParFormat) \
    X(FormatBandHooks(), FindLanguage) \
    X(FormatBandHooks(), ChooseFindStyle) \
    X(FormatBandHooks(), RefreshFindWindow) \
    X(FormatBandHooks(), ClearFindHighlights) \
    X(FormatBandHooks(), ClickToolbarCommand) \
    X(FormatBandHooks(), DefaultGalleryList) \
    X(FormatBandHooks(), ShowListFormatDialog) \
    X(FormatBandHooks(), ChooseBulletSymbol) \
    X(FormatBandHooks(), ChooseBulletPicture) \
    X(FormatBandHooks(), HighlightedPanelList) \
    X(FormatBandHooks(), ClearPanelListHighlight) \
    X(FormatBandHooks(), ListPanelSelectList) \
    X(FormatBandHooks(), StylePanelCommand) \
    X(FormatBandHooks(), StylePanelDelete) \
    X(FormatBandHooks(), StylePanelSelect) \
    X(FormatBandHooks(), HighlightedPanelStyle) \
    X(FormatBandHooks(), KeepPanelStyleHighlighted) \
    X(ObjectBandHooks(), ShowShapeFormatDialog) \
    X(ObjectBandHooks(), ShowHorizontalLineDialog) \
    X(ObjectBandHooks(), ShowInsertTableDialog) \
    X(ObjectBandHooks(), EditDefaultTableTemplate) \
    X(ObjectBandHooks(), ShowInsertCellsDialog) \
    X(ObjectBandHooks(), ShowDeleteCellsDialog) \
    X(ObjectBandHooks(), ShowSplitCellsDialog) \
    X(ObjectBandHooks(), ShowTableToTextDialog) \
    X(ObjectBandHooks(), ShowTablePropertiesDialog) \
    X(ObjectBandHooks(), ShowColumnsDialog) \
    X(ObjectBandHooks(), ShowPageNumberingDialog) \
    X(ObjectBandHooks(), ShowApplyTemplateDialog) \
    X(ObjectBandHooks(), HighlightedSection) \
    X(ObjectBandHooks(), ShowSectionsPanel) \
    X(ObjectBandHooks(), ShowDropCapDialog) \
    X(ObjectBandHooks(), ShowNoteOptionsDialog) \
    X(ObjectBandHooks(), RelayoutAllDocForms) \
    X(ObjectBandHooks(), SelectSimilarFormatting) \
    X(BandHooks(), TreeBoxCommand) \
    X(BandHooks(), DropDownZoomBox) \
    X(BandHooks(), InsertAddresses) \
    X(BandHooks(), ShowAddressBooks) \
    X(BandHooks(), ShowBookmark) \
    X(BandHooks(), PointerFollowsTool) \
    X(BandHooks(), RefreshDropDowns) \
    X(MenuHooks(), WindowCaption) \
    X(PanelCommandHooks(), Enabled) \
    X(PanelCommandHooks(), Execute) \
    X(PanelCommandHooks(), ChosenLockedRows) \
    X(HotKeyHooks(), ExecuteCommand) \
    X(HotKeyHooks(), IsCommandEnabled) \
    X(HotKeyHooks(), CommandName) \
    X(HotKeyHooks(), UnavailableReason) \
    X(HotKeyHooks(), ExecuteWithParameter) \
    X(HotKeyHooks(), HasActiveDocument) \
    X(HotKeyHooks(), ActiveDocumentFocused) \
    X(HotKeyHooks(), InsertCharCode) \
    X(HotKeyHooks(), GoToFastNavMark) \
    X(HotKeyHooks(), ApplyStyleHotKey) \
    X(HotKeyHooks(), InsertSymbol) \
    X(HotKeyHooks(), SetCurrentColor) \
    X(HotKeyHooks(), ApplyPaletteHotKey) \
    X(HotKeyHooks(), PaletteUsesKey) \
    X(HotKeyHooks(), FullScreen) \
    X(HotKeyHooks(), HideBarHints) \
    X(HotKeyHooks(), NoteUserActivity) \
    X(HotKeyHooks(), AddEntropy)
