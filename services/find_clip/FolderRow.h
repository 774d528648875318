#pragma once
// The labelled, read-only folder name with a "View..." button that the clip
// library and favourites dialogs show above their own controls.
#include <string>

#include "foundation/Shell.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

struct TFolderRow {
    TLabel* Label = nullptr;
    TEdit* Edit = nullptr;
    TButton* View = nullptr;
};

// View opens the folder, made first when it does not exist yet.
inline TFolderRow MakeFolderRow(TWinControl* owner, const char16_t* caption, const std::u16string& folder)
{
    TFolderRow r;
    r.Edit = new TEdit(owner);
    r.Edit->SetParent(owner);
    r.Edit->SetReadOnly(true);
    r.Edit->SetText(folder);
    r.Label = new TLabel(owner);
    r.Label->SetParent(owner);
    r.Label->SetCaption(caption);
    r.Label->FocusControl = r.Edit;
    r.Label->AdjustBounds();
    r.View = new TButton(owner);
    r.View->SetParent(owner);
    r.View->SetCaption(u"&View...");
    r.View->OnClick = [folder](TObject*) {
        if (!folder.empty() && ForceFolders(folder))
            ShellOpen(folder);
    };
    return r;
}
