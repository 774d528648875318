#pragma once
// Painting the visible part of a document's view into the service bitmap:
// the background, the visible pages (laid out as they come into view) with
// their frames, Spotlight, the selection and the highlight layers blended
// over them and the outline of the active shape, then one transfer to the
// window. Also the re-breaking of one edited paragraph in place.
#include <cstdint>

#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "platform/GdiTypes.h"

class TCompoundFragment;
class TDoc;
class TMemory;
class TPage;
class TShape;

// The caret after a paint that allows it, shown when the window has the
// focus; the colour manager's print palette in print preview, else its
// screen palette, and back to the palette the paint found.
void ShowCaretAfterPaint(TDoc& doc);
void ApplyPaintPalette(TDoc& doc, bool apply);

// What view painting asks of the units above layout. Every slot starts as a
// function that answers as for a document that has no window, rulers,
// status bar or Spotlight: it paints into the service bitmap and stops there.
struct TViewPaintServices {
    // The document window: its device context for the one transfer (given
    // back afterwards) and the text area's origin inside it. Default: no
    // window DC (nothing is copied anywhere but a device context the caller
    // passes); origin (0, 0).
    HDC (*GetWindowDC)(TDoc& doc) = [](TDoc&) -> HDC { return nullptr; };
    void (*ReleaseWindowDC)(TDoc& doc, HDC dc) = [](TDoc&, HDC) {};
    TIntPoint (*TextAreaOrigin)(TDoc& doc) = [](TDoc&) { return TIntPoint{}; };
    // The window's transient overlays (inverted caret marker, drag
    // feedback, ruler hints) are removed and the system caret hidden before
    // painting. Default: there is nothing to remove.
    void (*HideOverlays)(TDoc& doc) = [](TDoc&) {};
    // The caret unit: shows the caret after a paint that allows it (the
    // hook checks that the window has the focus; a second paint re-creates
    // it through the window's hook). Default: the system caret of the
    // focused window.
    void (*ShowCaret)(TDoc& doc) = ShowCaretAfterPaint;
    // The rulers refresh after a repaint. Default: there are no rulers.
    void (*RefreshRulers)(TDoc& doc) = [](TDoc&) {};
    // The status bar: pages were laid out while painting, the page count
    // shows at once. Default: nothing shows the count.
    void (*PagesAdded)(TDoc& doc) = [](TDoc&) {};
    // Editing: a running typing animation ends before the view paints; its
    // rectangle shows the view again in the given device context (the
    // window's own when none). Default: no animation runs.
    void (*StopTypingAnimation)(TDoc& doc, HDC dc) = [](TDoc&, HDC) {};
    // The options unit: the document's palette and view options for the
    // paint (apply) and the active document's afterwards. Default: the
    // colour manager's print palette in print preview, else its screen
    // palette, and afterwards the palette the paint found.
    void (*ApplyViewOptions)(TDoc& doc, bool apply) = ApplyPaintPalette;
    // A preview image is being painted (the previewer and dialog previews).
    // Default: never.
    bool (*PaintingPreviewImage)() = [] { return false; };
    // Spotlight: computes the lit range, dims the rest after the pages and
    // asks for a second paint after re-centring. Default: nothing is dimmed
    // and one paint does.
    void (*ComputeSpotlight)(TDoc& doc) = [](TDoc&) {};
    void (*PaintSpotlight)(TDoc& doc) = [](TDoc&) {};
    bool (*SpotlightWantsSecondPaint)(TDoc& doc) = [](TDoc&) { return false; };
    // The highlight-layer unit; until it answers only the selection shows.
    // Whether the layer shows (default: no).
    bool (*HighlightLayerShows)(TDoc& doc, int layer) = [](TDoc&, int) { return false; };
    // Exchanges the layer's fragment with the document's selection (called
    // twice around one pass; default: no layer keeps a fragment).
    void (*SwapHighlightFragments)(TDoc& doc, int layer) = [](TDoc&, int) {};
    // State of a temporary show: 0 none, 1 started, 2..6 blink steps (default: 0).
    int (*TemporaryShowState)(TDoc& doc) = [](TDoc&) { return 0; };
    // The printing unit: the default printer's unprintable margins (pixels
    // at the zoom) for a preview of a page; false when there is no printer.
    // Default: no printer, a preview shows the whole page.
    bool (*UnprintableMargins)(TDoc& doc, TPage& page, RECT& margins) = [](TDoc&, TPage&, RECT&) { return false; };
    // Palette colours the colour settings own.
    COLORREF BlinkFrameColor = 0x0000FF;
    COLORREF HandleFillColor = 0xFFFFFF;
};
extern TViewPaintServices ViewPaintServices;


int32_t GetFirstVisiblePage(TDoc& doc);
int32_t GetLastVisiblePage(TDoc& doc);
// The visible page whose edges lie nearest the window's.
int32_t GetMostVisiblePage(TDoc& doc);
// The view rectangle of a page, or of its placeholder when not laid out.
TIntRect GetPageRect(TDoc& doc, int32_t index);

// Paints the text area (client size of the view state) into the service
// bitmap and copies it to windowDC (else to the window's own DC, when the
// window gives one). With an update fragment only its lines are painted
// and copied.
void PaintView(TDoc& doc, HDC windowDC = nullptr, const TCompoundFragment* update = nullptr);
void Repaint(TDoc& doc);

// The closed wrap outline of a tight or through shape in window pixels
// (POINTs); empty otherwise. The caller frees it.
TMemory* GetOutlinePoints(TShape& shape);

// Re-breaks one paragraph changed inside an open step. When its lines keep
// their count and heights they take the old lines' places in their box and
// only the paragraph is repainted; otherwise its lines are dropped and
// pagination runs from its page.
void RelayoutParagraph(TDoc& doc, int32_t par);
void DropLineLayouts(TDoc& doc);
// Drops every layout, ignoring errors: the emergency path before a document closes.
void DropAllLayouts(TDoc& doc);
void RenumberParagraphs(TDoc& doc, int32_t from);
