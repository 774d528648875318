#pragma once
// The RTF writer's questions about a document's view, answered from its view state.
#include <cstdint>

class TDoc;

// Zoom and zoom mode the RTF writer stores; print preview's own zoom is not the document's.
int32_t RtfViewZoom(TDoc* doc);
int32_t RtfViewZoomMode(TDoc* doc);
void InstallRtfWriterViewHooks();
