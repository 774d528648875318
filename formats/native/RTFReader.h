#pragma once
// Reading RTF into a document inside the opening frame.
class TDocLoader;

// True when the outermost group was read without an exception; the document
// keeps what was read either way.
bool ReadRtf(TDocLoader& loader);
// Makes ReadRtf the frame's RTF reader.
void RegisterRtfReader();
