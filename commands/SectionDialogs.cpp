#include "commands/SectionDialogs.h"

#include "commands/FileBandHooks.h"
#include "commands/ObjectBandHooks.h"
#include "dialogs/Columns.h"
#include "dialogs/NoteOptions.h"
#include "dialogs/PageNumbers.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/PageSettings.h"
#include "dialogs/SectionsPanel.h"
#include "services/app/DocPrint.h"

void InstallSectionDialogs()
{
    FileBandHooks().RunPageFormatDialog = [](TDoc& doc, TPageSetup& setup, int& applyTo) {
        return ShowPageSettingsDialog(&doc, setup, applyTo);
    };
    ObjectBandHooks().ShowColumnsDialog = [](TDoc& doc) { ShowColumnsDialog(doc); };
    ObjectBandHooks().ShowNoteOptionsDialog = [](TDoc& doc, TNoteSettings& footnotes, TNoteSettings& endnotes,
                                                 int& applyTo, bool optionsMode, bool sectionMode,
                                                 TInsertNote_Options& options) {
        return ShowNoteOptionsDialog(&doc, footnotes, endnotes, applyTo, optionsMode, sectionMode, options);
    };
    ObjectBandHooks().ShowPageNumberingDialog = ShowPageNumberFormatDialog;
    ObjectBandHooks().HighlightedSection = PanelHighlightedSection;
    DialogHooks().PrinterMinMargins = GetPrinterMinMargins;
}
