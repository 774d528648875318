#pragma once
// Reading Windows Write files inside the opening frame.
#include <cstdint>

class TDocLoader;

// False when reading raised an exception; the document keeps what was read.
bool ReadWri(TDocLoader& loader);
// Makes ReadWri the frame's Write reader.
void RegisterWriReader();

// A picture paragraph of a Write file, handed to the shapes unit, which adds the
// picture as an inline object of the current paragraph.
struct TWriPicture {
    int32_t MappingMode;
    int32_t ExtentX, ExtentY;
    int32_t Width, Height;        // twips
    int32_t ScaleX, ScaleY;       // percent
    const uint8_t* Data;
    int32_t Size;
};
extern void (*AddWriPicture)(TDocLoader& loader, const TWriPicture& picture);
