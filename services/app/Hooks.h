#pragma once
// The application-services library's installer. It answers slots of the
// layers below it: the readers' fetching of web pictures, what documents
// take from the options (save format, encoding, user name, the Darido Zoda
// file), the user-folder question at start-up and the properties offered on
// saving. Its own questions to the layers above are the slots of
// services/app/AppDialogHooks.h, which the shell fills, listed below for the
// wiring test. The program's start-up (apps/zrv/Startup.cpp) runs it with
// every other installer.

void InstallAppServices();

// X(holder, slot): a slot of a hook struct.
#define ZRV_APPSERVICES_HOOKS(X) \
    X(AppDialogHooks(), TargetDocument) \
    X(AppDialogHooks(), OpenDocuments) \
    X(AppDialogHooks(), RunCommand) \
    X(AppDialogHooks(), RunCommandWithParam) \
    X(AppDialogHooks(), RunCommandOn) \
    X(AppDialogHooks(), CommandName) \
    X(AppDialogHooks(), RelayoutAllDocForms) \
    X(AppDialogHooks(), RefreshMainBars) \
    X(AppDialogHooks(), CloseForRestart) \
    X(AppDialogHooks(), MainWindowClosing) \
    X(AppDialogHooks(), OtherInstancesRunning) \
    X(AppDialogHooks(), ActivateFactoryCopy) \
    X(AppDialogHooks(), FullScreenOn) \
    X(AppDialogHooks(), AcceptDroppedFiles) \
    X(AppDialogHooks(), ResetFontLists) \
    X(AppDialogHooks(), ChooseDocTemplate) \
    X(AppDialogHooks(), TemplatesFolder) \
    X(AppDialogHooks(), OpenTemplate) \
    X(AppDialogHooks(), FreeTemplate) \
    X(AppDialogHooks(), ShowSpellcheckerSettings) \
    X(AppDialogHooks(), EndSpellcheckerChanges) \
    X(AppDialogHooks(), ShowCaretOptions) \
    X(AppDialogHooks(), HasSpellchecker) \
    X(AppDialogHooks(), ShowAddressBooks) \
    X(AppDialogHooks(), ZoomTarget) \
    X(AppDialogHooks(), ActiveKeyRepeatCount) \
    X(AppDialogHooks(), StatusBarPanelsChanged) \
    X(AppDialogHooks(), CloseMainWindow) \
    X(AppDialogHooks(), NotificationPanelRect) \
    X(AppDialogHooks(), OfferedProofingLanguages) \
    X(AppDialogHooks(), OfferProofingModuleAgain)
