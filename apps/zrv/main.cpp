#include "document/DocModule.h"
#include "editing/Editing.h"
#include "editing/RtfViewHooks.h"
#include "formats/native/NativeFormats.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/LayoutOptions.h"
#include "layout/PostActions.h"
#include "layout/ScrollSelected.h"
#include "layout/ShapeLayout.h"
#include "layout/TableFlow.h"
#include "shell/DocForm.h"
#include "shell/ShellHooks.h"
#include "shell/ShellInstall.h"

int main(int argc, char** argv)
{
    RegisterDocumentRoutines();
    RegisterNativeFormatRoutines();
    // Layout: pagination, tables, shapes, scrolling to the selection and the
    // pass that follows every edit with the caret; then the editing
    // operations with header and footer editing.
    InstallLayoutServices();
    InstallTableLayoutServices();
    InstallShapeLayoutServices();
    InstallScrollSelectedServices();
    InstallLayoutPostActionPass();
    RegisterEditingOperations();
    // Saved RTF carries the zoom of the document's view.
    InstallRtfWriterViewHooks();
    // Layout and painting follow the stored options, and the options dialog's changes.
    ProgramHooks().OptionsLoaded = ApplyLayoutOptions;
    OptionsHooks().ApplyToLayout = ApplyLayoutOptions;
    ColorModeHooks().SchemeChanged = ApplyLayoutColors;
    // The main window, the document dispatcher and the document windows.
    InstallShell();
    // The caret lives in the document window that holds the focus.
    CaretServices.FocusedWindow = [](TDoc& doc) -> HWND {
        TDocForm* f = FormOf(&doc);
        return f && f->CanShowCaret() ? f->Handle() : nullptr;
    };
    ShellUnitHooks().PlaceCaret = CreateSystemCaret;
    return RunProgram(argc, argv);
}
