// The stored options into layout's option records.
#include "layout/LayoutOptions.h"

#include "foundation/ColorModes.h"
#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "layout/LineDeps.h"
#include "layout/Pages.h"
#include "layout/PaintBox.h"
#include "layout/PaintCaret.h"
#include "layout/PaintLine.h"

namespace {

// The spelling bits "check as you type" and "underline misspellings" of
// SCFlags; proofing, above layout, names them all.
constexpr int32_t SpellAsYouTypeBit = 0x80, SpellUnderlineBit = 0x100;

// The text cursor record keeps white as 0; white is the default colour.
COLORREF CaretColor(COLORREF stored)
{
    return stored == 0 ? COLORREF(0xFFFFFF) : stored;
}

}

void ApplyLayoutColors()
{
    // The page-margin colour (none when unset) and the marks colour, which
    // colours the marks only when the mode defines it.
    const TColorScheme& scheme = ColorModes().Live[CurrentColorMode()].Scheme;
    BoxPaintOptions.PageMarginColor = COLORREF(scheme.Colors[dcPageMargin]);
    LinePaintOptions.ColoredMarks = scheme.Colors[dcSpecialSymbol] != -1;
    LinePaintOptions.MarksColor = GetSchemeColor(scheme, dcSpecialSymbol);
}

void ApplyLayoutOptions()
{
    const TGlobalDynamicOptions& live = LiveOptions();

    if (const TGeneralOptions* g = live.General) {
        PageViewOptions.CenteredPrintLayout = (g->FlagsDOn & dnCenteredPrintLayout) != 0;
        PageViewOptions.TitlePageAlone = (g->FlagsDOn & dnTitlePageAlone) != 0;
        PageViewOptions.RememberViewMode = (g->FlagsDOn & dnLastViewModeFormatted) != 0;
        PageViewOptions.RememberViewModeTXT = (g->FlagsDOn & dnLastViewModePlainText) != 0;
        PageViewOptions.OneColumnOfPages = (g->FlagsDOff & dofOneColumnOfPages) != 0;
        PageViewOptions.UpdateFieldsBeforePrinting = (g->Flags & goUpdateFieldsOnPrint) != 0;

        BoxPaintOptions.HeavierMarginBorders = (g->FlagsDOff & dofHeavierMarginBorders) != 0;

        LinePaintOptions.SpacesAsDots = (g->FlagsDOn & dnSpacesAsDots) != 0;
        LinePaintOptions.ShowParagraphMarker = (g->FlagsDOn & dnParagraphMarks) != 0;
        LinePaintOptions.DimInactiveStory = (g->FlagsDOn & dnDimInactiveHeaders) != 0;
        LinePaintOptions.BackgroundSpellcheck = (g->SCFlags & SpellAsYouTypeBit) != 0;
        LinePaintOptions.UnderlineMisspellings = (g->SCFlags & SpellUnderlineBit) != 0;

        CaretOptions.ItalicCursors = (g->FlagsDOn & dnItalicCursors) != 0;
        LineServices.TextRendering = g->TxtRender;
    }

    if (const TViewOptions* v = live.View) {
        PageViewOptions.CenteredDraft = (v->Flags & vfCenteredDraft) != 0;
        PageViewOptions.HideSpaceBetweenPages = (v->Flags & vfHideWhiteSpace) != 0;
        BoxPaintOptions.Gridlines = (v->Flags & vfGridlines) != 0;
        BoxPaintOptions.PageMarginBorders = (v->Flags & vfMarginBorders) != 0;
        LinePaintOptions.ShowMarks = (v->Flags & vfSpecialSymbols) != 0;
        LinePaintOptions.FieldShading = v->FldShading;
    }

    if (const TEditOptions* e = live.Edit) {
        CaretOptions.Flags = e->CaretFlags[0];
        CaretOptions.InsertWidth = e->CaretFlags[1];
        CaretOptions.InsertColor = CaretColor(e->CaretCol);
        CaretOptions.OverWidth = e->CaretFlags[2];
        CaretOptions.OverColor = CaretColor(e->CaretOvrCol);
        CaretOptions.DotSize = e->CaretFlags[3];
        CaretOptions.DotColor = e->CaretIndCol;
    }

    ApplyLayoutColors();
}
