#include "commands/TableDialogs.h"

#include "commands/ObjectBandHooks.h"
#include "dialogs/HRDialog.h"
#include "dialogs/PictureFormat.h"
#include "dialogs/TableDialogs.h"
#include "dialogs/TableProps.h"

void InstallTableDialogs()
{
    TObjectBandHooks& h = ObjectBandHooks();
    h.ShowInsertTableDialog = [](TDoc& doc, TInsertTableChoice& choice) {
        TInsTableValues v;
        v.Converting = choice.Converting;
        v.Columns = choice.Columns;
        v.Rows = choice.Rows;
        v.Separator = choice.Separator;
        v.DefaultPropertiesEnabled = choice.DefaultPropertiesEnabled;
        v.RestoreEnabled = choice.RestoreEnabled;
        if (!ShowInsertTableDialog(doc, v))
            return v.EditTemplate ? int(itdDefaultProperties) : int(itdCancel);
        choice.Columns = v.Columns;
        choice.Rows = v.Rows;
        choice.Separator = v.Separator;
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
