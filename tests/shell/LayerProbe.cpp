// The painter's side of the highlight layers (kept apart: the painter's
// header and the window classes name their styles alike).
#include "layout/PaintDocView.h"
#include "layout/PaintView.h"

namespace zrv::test {

int OccurrenceLayer() { return hlOccurrences; }
int FindLayer() { return hlFind; }
int LockedLayer() { return hlLocked; }
bool PainterShowsLayer(TDoc& doc, int layer)
{
    return ViewPaintServices.HighlightLayerShows(doc, layer);
}
int PainterShowState(TDoc& doc)
{
    return ViewPaintServices.TemporaryShowState(doc);
}
void PainterSwapsLayer(TDoc& doc, int layer) { SwapHighlightLayer(doc, layer); }

}
