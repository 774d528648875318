/*
 * Keeps the one shared table of dialog hooks, built with its defaults on first use, and connects
 * the page number, section, list gallery, bookmark and text conversion dialogs for use by other
 * units.
 */
#include "dialogs/DialogHooks.h"

#include "dialogs/ChooseBookmark.h"
#include "dialogs/Hooks.h"
#include "dialogs/ListGallery.h"
#include "dialogs/PageNumbers.h"
#include "dialogs/SectionsPanel.h"
#include "dialogs/TextConvDialog.h"
#include "editing/HeaderFooter.h"

TDialogHooks& DialogHooks()
{
    static TDialogHooks hooks;
    return hooks;
}

void InstallDialogs()
{
    // The command bands reach the dialogs through the commands' installer.
    HeaderFooterServices.RunPageNumberDialog = ShowPageNumbersDialog;
    InstallSectionPanel();
    InstallListGallery();
    DialogHooks().ChooseBookmark = ChooseBookmarkDialog;
    ShowTextConversionDialog = RunTextConversionDialog;
}
