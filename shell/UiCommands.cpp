#include "shell/UiCommands.h"

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Selection.h"
#include "foundation/Lists.h"
#include "layout/ViewState.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"

void RunUiCommand(int32_t id)
{
    if (ShellUnitHooks().ExecuteCommand)
        ShellUnitHooks().ExecuteCommand(id);
}

bool UiCommandEnabled(int32_t) { return ShellUnitHooks().ExecuteCommand != nullptr; }

void RunUiCommandOnAll(int32_t id)
{
    TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return;
    TDoc* active = GetActiveDoc();
    for (TDoc* doc : std::vector<TDoc*>(d->OpenDocs)) {
        SetActiveDoc(doc);
        RunUiCommand(id);
    }
    SetActiveDoc(active);
}

void RunGoToCommand(int32_t) { RunUiCommand(4500); }

void RunZoomCommand(int32_t zoom)
{
    if (TDoc* doc = GetActiveDoc()) {
        SetZoom(*doc, zoom);
        InvalidateMainUI();
    }
}

void ShowStatusPopup(const char*, POINT) {}

bool UiCustomizingToolbars() { return false; }

bool DocHasSelection(TDoc& doc) { return HasSelection(doc); }

bool DocHasBookmarks(TDoc& doc) { return !GetBookmarkNames(doc).empty(); }

int32_t SectionCountOf(TDoc& doc) { return doc.Sections ? doc.Sections->Count() : 1; }
