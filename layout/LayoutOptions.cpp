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

bool Bit(uint32_t word, int bit)
{
    return (word >> bit) & 1;
}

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
        PageViewOptions.CenteredPrintLayout = Bit(g->FlagsDOn, 6);
        PageViewOptions.TitlePageAlone = Bit(g->FlagsDOn, 8);
        PageViewOptions.RememberViewMode = Bit(g->FlagsDOn, 4);
        PageViewOptions.RememberViewModeTXT = Bit(g->FlagsDOn, 5);
        PageViewOptions.OneColumnOfPages = Bit(g->FlagsDOff, 1);
        PageViewOptions.UpdateFieldsBeforePrinting = Bit(g->Flags, 29);

        BoxPaintOptions.HeavierMarginBorders = Bit(g->FlagsDOff, 2);

        LinePaintOptions.SpacesAsDots = Bit(g->FlagsDOn, 2);
        LinePaintOptions.ShowParagraphMarker = Bit(g->FlagsDOn, 3);
        LinePaintOptions.DimInactiveStory = Bit(g->FlagsDOn, 7);
        LinePaintOptions.BackgroundSpellcheck = Bit(uint32_t(g->SCFlags), 7);
        LinePaintOptions.UnderlineMisspellings = Bit(uint32_t(g->SCFlags), 8);

        ItalicCursors = Bit(g->FlagsDOn, 13);
        LineServices.TextRendering = g->TxtRender;
    }

    if (const TViewOptions* v = live.View) {
        PageViewOptions.CenteredDraft = Bit(v->Flags, 1);
        PageViewOptions.HideSpaceBetweenPages = Bit(v->Flags, 3);
        BoxPaintOptions.Gridlines = Bit(v->Flags, 2);
        BoxPaintOptions.PageMarginBorders = Bit(v->Flags, 5);
        LinePaintOptions.ShowMarks = Bit(v->Flags, 6);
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
