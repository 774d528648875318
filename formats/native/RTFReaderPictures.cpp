// Pictures, shapes, text boxes and their properties.
#include "formats/native/RTFReaderState.h"

void ReadRtfPicture(TRtfState& s) { SkipRtfRest(s); }
void ReadRtfShape(TRtfState& s) { SkipRtfRest(s); }
void ReadRtfShapeText(TRtfState& s) { SkipRtfRest(s); }
void ReadRtfShapePropertyName(TRtfState& s) { SkipRtfRest(s); }
void ReadRtfShapePropertyValue(TRtfState& s) { SkipRtfRest(s); }
void AddRtfPlaceholderPicture(TRtfState&) {}
