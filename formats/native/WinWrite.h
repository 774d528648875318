#pragma once
// Reading Windows Write files inside the opening frame.
#include <cstdint>

class TDocLoader;

// False when reading raised an exception; the document keeps what was read.
bool ReadWri(TDocLoader& loader);
// Makes ReadWri the frame's Write reader.
void RegisterWriReader();

