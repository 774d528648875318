#pragma once
// The drawing vocabulary: device contexts, bitmaps, fonts, pens, brushes and
// regions, with the records and constants of the Windows interface.
#include "platform/WinTypes.h"
#include "platform/GdiTypes.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Pen.h"
#include "platform/Region.h"
