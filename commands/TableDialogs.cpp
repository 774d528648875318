#include "commands/TableDialogs.h"

#include "commands/ObjectBandHooks.h"
#include "dialogs/HRDialog.h"
#include "dialogs/PictureFormat.h"
#include "dialogs/TableDialogs.h"
#include "dialogs/TableProps.h"

void InstallTableDialogs()
{
    TObjectBandHooks& h = ObjectBandHooks();
    h.ShowInsertTableDialog = [](TDoc& doc, TInsTableValues& choice) {
        if (!ShowInsertTableDialog(doc, choice))
            return choice.EditTemplate ? int(itdDefaultProperties) : int(itdCancel);
        return int(itdOK);
    };
    h.ShowInsertCellsDialog = ShowInsertCellsDialog;
    h.ShowDeleteCellsDialog = ShowDeleteCellsDialog;
    h.ShowSplitCellsDialog = ShowSplitCellsDialog;
    h.ShowTableToTextDialog = ShowTableToTextDialog;
    h.ShowTablePropertiesDialog = ShowTablePropertiesDialog;
    h.ShowHorizontalLineDialog = ShowHorizontalLineDialog;
    h.ShowShapeFormatDialog = ShowPictureFormatDialog;
}
