#pragma once
// Painting the visible part of a document's view into the service bitmap:
// the background, the visible pages (laid out as they come into view) with
// their frames, Spotlight, the selection and the highlight layers blended
// over them and the outline of the active shape, then one transfer to the
// window. Also the re-breaking of one edited paragraph in place.
#include <cstdint>

#include "layout/ViewState.h"
#include "platform/GdiTypes.h"

class TCompoundFragment;
class TDoc;
class TMemory;
class TShape;

// What view painting asks of the window and of the view features above
// layout; each is optional.
struct TViewPaintServices {
    HDC (*GetWindowDC)(TDoc& doc) = nullptr;
    void (*ReleaseWindowDC)(TDoc& doc, HDC dc) = nullptr;
    // Origin of the text area inside the window.
    TIntPoint (*TextAreaOrigin)(TDoc& doc) = nullptr;
    // Removes the window's transient overlays and hides the system caret.
    void (*HideOverlays)(TDoc& doc) = nullptr;
    void (*ShowCaret)(TDoc& doc) = nullptr;
    void (*RecreateCaret)(TDoc& doc) = nullptr;
    void (*RefreshRulers)(TDoc& doc) = nullptr;
    // Pages were laid out while painting: the status shows the new count.
    void (*PagesAdded)(TDoc& doc) = nullptr;
    void (*StopTypingAnimation)(TDoc& doc) = nullptr;
    // The document's palette and view options for the paint (apply) and back.
    void (*ApplyViewOptions)(TDoc& doc, bool apply) = nullptr;
    // A preview image is being painted (the previewer and dialog previews).
    bool (*PaintingPreviewImage)() = nullptr;
    // The option to show the title page alone under the two-pages zoom.
    bool (*TitlePageAlone)() = nullptr;
    // Spotlight: compute the lit range, dim the rest, ask for a second paint
    // after re-centring.
    void (*ComputeSpotlight)(TDoc& doc) = nullptr;
    void (*PaintSpotlight)(TDoc& doc) = nullptr;
    bool (*SpotlightWantsSecondPaint)(TDoc& doc) = nullptr;
    COLORREF BlinkFrameColor = 0x0000FF;
    COLORREF HandleFillColor = 0xFFFFFF;
};
extern TViewPaintServices ViewPaintServices;

// A vertex of the active shape's wrap outline being dragged: Vertex >= 0
// moves that vertex, < 0 inserts before vertex -Vertex; X, Y in 0..21600.
struct TOutlineDrag {
    bool Active = false;
    int32_t Vertex = 0;
    int32_t X = 0, Y = 0;
};
extern TOutlineDrag OutlineDrag;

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
