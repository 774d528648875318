// Whether the view paint under way repaints only a fragment (kept apart:
// the painter's header and the window classes name their styles alike).
#include "layout/PaintView.h"

namespace zrv::test {

bool PaintsFragment() { return ViewPaintRegions.Painted != nullptr; }

}
