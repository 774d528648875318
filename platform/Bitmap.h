#pragma once
// Bitmaps of 1, 4, 8, 24 and 32 bits per pixel, DIB sections whose pixels
// the program writes directly, and BMP streams.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/GdiTypes.h"

// 32 bits per pixel, black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// planes must be 1; bits (rows padded to 16 bits, as Windows has them) may be null.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// Rows of the pixels are 32-bit aligned. Depths 1, 4, 8, 24 and 32. Only
// top-down sections (negative height) are made: the pixels are shared with
// the drawing surface, which is top-down, and a bottom-up layout would be
// silently flipped. As with any DIB section, GdiFlush before the program
// touches the pixels makes the drawing so far land in them, and what the
// program writes then is what the next drawing starts from.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
int GetObjectW(HGDIOBJ object, int size, void* out);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);
// Copies rows of the bitmap as a packed DIB of the format info asks for
// (bits null: only fills in the header). Returns the lines copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// The colour table of a bitmap of up to 8 bits.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

namespace zrv::platform {

// Reads a BMP file image (with its 14-byte file header) or a packed DIB
// (header, colour table, pixels). Uncompressed 1, 4, 8, 16, 24 and 32-bit
// images and 4 and 8-bit run-length images are read. Null for damaged or
// unsupported data.
HBITMAP LoadBitmapFromBmp(const void* data, size_t size);
// Writes a BMP file image in the bitmap's own depth with its colour table.
std::vector<uint8_t> SaveBitmapToBmp(HBITMAP bitmap);
// PNG files for tests and the glyph strip.
HBITMAP LoadBitmapFromImageData(const void* data, size_t size);
bool SaveBitmapPng(HBITMAP bitmap, const std::string& path);
// Bits per pixel of the bitmap (0 for no bitmap).
int BitmapDepth(HBITMAP bitmap);

}
