#pragma once
// A shape's picture written as a file of one of the picture types: a stored
// picture of that type as it is, anything else converted.
#include <cstdint>
#include <string>
#include <vector>

class TBitmap;
class TShape;

// The picture types in the order of the picture filters.
enum : int { ptBmp = 0, ptEmf = 1, ptWmf = 2, ptJpeg = 3, ptGif = 4, ptPng = 5, ptSvg = 6 };
constexpr int PictureTypeCount = 7;

// ".bmp", ".emf", ".wmf", ".jpg", ".gif", ".png", ".svg".
const char16_t* PictureTypeExtension(int type);
// The file's bytes; empty when the picture cannot be given that type (an
// SVG only from an SVG, a WMF only from a WMF).
std::vector<uint8_t> PictureFileBytes(const TShape& shape, int type);
// A one-frame GIF of the picture (made 8-bit: its colours when there are at
// most 256, else a reduced palette).
std::vector<uint8_t> GifBytes(TBitmap* bitmap);
// Writes them; false when there are none or the file cannot be written.
bool SavePictureAs(const TShape& shape, const std::u16string& path, int type);
