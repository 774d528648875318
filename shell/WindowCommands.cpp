#include "shell/WindowCommands.h"

#include <vector>

#include "commands/Command.h"
#include "commands/FileBandInternal.h"
#include "document/Doc.h"
#include "foundation/EntryPoints.h"
#include "layout/ViewState.h"
#include "platform/Mdi.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/Main.h"
#include "shell/ShellHooks.h"
#include "shell/SideBySide.h"

namespace {

HWND AreaHandle()
{
    TMainForm* main = GetMainForm2();
    return main ? main->ClientHandle() : nullptr;
}

// The document windows in the area's child order, the topmost first.
std::vector<TDocForm*> FormsTopFirst()
{
    std::vector<TDocForm*> out;
    TDocDispatcher* d = GetDocDispatcher();
    HWND area = AreaHandle();
    if (!d || !area)
        return out;
    for (HWND h : MdiChildrenTopFirst(area))
        for (TDoc* doc : d->OpenDocs)
            if (TDocForm* f = FormOf(doc); f && f->HandleAllocated() && f->Handle() == h)
                out.push_back(f);
    return out;
}

// Window states in the commands' numbering: 0 normal, 1 minimised, 2 maximised.
uint8_t StateNumber(TWindowState s) { return s == wsMinimized ? 1 : s == wsMaximized ? 2 : 0; }
TWindowState StateOfNumber(int n) { return n == 1 ? wsMinimized : n == 2 ? wsMaximized : wsNormal; }

// The system's minimise and restore animation stays off while windows change state.
class TNoAnimation {
public:
    TNoAnimation() { SuspendWindowAnimation(); }
    ~TNoAnimation() { RestoreWindowAnimation(); }
    TNoAnimation(const TNoAnimation&) = delete;
    TNoAnimation& operator=(const TNoAnimation&) = delete;
};

void MinimizeAll()
{
    bool changed = false;
    {
        TNoAnimation quiet;
        std::vector<TDocForm*> forms;
        for (TDocForm* f : FormsTopFirst()) {
            const TWindowState s = f->WindowState();
            if (s == wsMinimized)
                continue;
            f->StateBeforeMinimizeAll = StateNumber(s);
            f->MinimizedByMinimizeAll = true;
            forms.push_back(f);
        }
        for (TDocForm* f : forms) {
            f->SetWindowState(wsMinimized);
            changed = true;
        }
    }
    if (changed)
        UpdateMainUINow();
}

void UndoMinimizeAll()
{
    bool changed = false;
    {
        TNoAnimation quiet;
        for (TDocForm* f : FormsTopFirst()) {
            if (!f->MinimizedByMinimizeAll)
                continue;
            f->MinimizedByMinimizeAll = false;
            // A window the user put back by hand stays as it is.
            if (StateNumber(f->WindowState()) != f->StateBeforeMinimizeAll) {
                f->SetWindowState(StateOfNumber(f->StateBeforeMinimizeAll));
                changed = true;
            }
        }
    }
    if (changed)
        UpdateMainUINow();
}

void ActivateNumber(size_t index)
{
    TDocDispatcher* d = GetDocDispatcher();
    if (d && index < d->OpenDocs.size())
        ActivateDocument(*d->OpenDocs[index]);
}

void ChooseAndActivate()
{
    if (TDoc* doc = ShellUnitHooks().ChooseOpenDocument(u"Activate Window", nullptr))
        ActivateDocument(*doc);
}

void SetActiveWindowState(int state)
{
    TDoc* doc = GetActiveDoc();
    TDocForm* f = doc ? FormOf(doc) : nullptr;
    if (!f)
        return;
    TNoAnimation quiet;
    f->SetWindowState(StateOfNumber(state));
}

void ExecuteWindowCommand(int32_t id)
{
    if (!ExecuteWindowArrangeCommand(id))
        ExecuteSideBySideCommand(id);
}

} // namespace

bool ExecuteWindowArrangeCommand(int32_t id)
{
    if (id >= cmActivateDocument1 && id <= cmActivateDocument9) {
        ActivateNumber(size_t(id - cmActivateDocument1));
        return true;
    }
    if (id >= 90160 && id <= 90162) {
        SetActiveWindowState(id - 90160);
        return true;
    }
    switch (id) {
    case cmCascade:
        if (HWND area = AreaHandle())
            MdiCascade(area);
        return true;
    case cmTileHorizontal:
    case cmTileVertical:
        if (HWND area = AreaHandle())
            MdiTile(area, id == cmTileHorizontal);
        return true;
    case cmMinimizeAll: MinimizeAll(); return true;
    case cmUndoMinimizeAll: UndoMinimizeAll(); return true;
    case cmActivateDocument: ChooseAndActivate(); return true;
    default: return false;
    }
}

void InstallWindowCommands()
{
    // Registered whole; side by side, installed after, runs its own ids and
    // hands the rest here.
    RegisterBandExecutor(TCommandBand::Window, ExecuteWindowCommand);
}
