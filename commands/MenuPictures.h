#pragma once
// Pictures the program draws itself for menu items: the picture-layout
// items (the wrapping styles under their caption bar, the nine positions)
// and the cell-alignment grid.
#include <cstdint>
#include <string>

class TMenuItem;

// Gives the items of one submenu of a bound menu their drawing by command:
// 15081-15087, 150204 and the image-only 15097-15105 the picture-layout
// drawing (the menu's other separators with them), 16120-16128 their toolbar
// picture; the grids start new columns at 15100, 15103, 16121 and 16122.
void BindPictureMenuItems(TMenuItem* parent);

// A toolbar picture the program draws itself, named "=cell-align-N" in the
// picture table: size x size pixels 0x00RRGGBB over white; false for a
// name it does not know.
bool DrawProgramPicture(const std::string& name, int size, uint32_t* pixels);
