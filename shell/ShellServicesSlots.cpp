// What the options, navigation, the RTF writer, layout's shapes and the
// colour modes ask of the open documents and the program's state.
#include "shell/ShellServices.h"

#include "commands/Command.h"
#include "commands/EditBand.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Shapes.h"
#include "document/UndoRecords.h"
#include "formats/native/DocIO.h"
#include "formats/native/RTFWriter.h"
#include "foundation/ColorModes.h"
#include "foundation/Options.h"
#include "foundation/ServiceBitmap.h"
#include "layout/Box.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"
#include "shell/DocDisp.h"
#include "shell/HighlightLayers.h"

namespace {


// A shape whose picture is drawn from its properties (a horizontal rule's
// fill colour) gets a new one when they change.
void RebuildShapePicture(TDoc&, TShape& shape)
{
    if (shape.Picture && shape.Props && shape.IsHorizontalRule())
        shape.MakeFillColorPicture();
}

} // namespace

void InstallShellSlotServices()
{
    // A split document keeps the orientation it was split with.
    OptionsHooks().ActiveDocWideView = [] {
        TDoc* doc = GetActiveDoc();
        if (!doc || !doc->View || !ViewOf(*doc).Split || !doc->PaneData)
            return -1;
        return doc->PaneData->SplitVertical ? 1 : 0;
    };
    ColorModeHooks().EmptyGlyphCaches = FreePictureSamples;
    RtfWriterHooks.IsSettingDocument = [](TDoc* doc) { return doc && DocFileState(doc).SettingStore; };
    RtfWriterHooks.TableSelectionType = [] { return int32_t(GetCommandManager()->CopiedTableSelectionKind); };
    ShapeServices.RebuildPicture = RebuildShapePicture;
    InstallHighlightLayers();
    InstallDefaultTableTemplate();
}
