#pragma once
// The interface colours of the light or dark interface: what the program's
// own controls (scroll bars, hyper boxes, trees, menus) paint with. They
// follow the current colour mode's main colour, set again whenever a mode
// is applied.
#include "foundation/Colors.h"
#include "platform/WinTypes.h"

struct TGuiColors {
    bool Dark = false;
    COLORREF Text = 0x000000;
    COLORREF Grey = 0x808080;
    COLORREF Window = 0xFFFFFF;
    COLORREF Accent = 0xFF902A;
    COLORREF Link = 0xFF0000;
    COLORREF HotLink = 0x0000FF;
    COLORREF GreyText = 0x808080;
    COLORREF Emphasis = 0x0000E0;
    // A stock brush: GRAY_BRUSH light, LTGRAY_BRUSH dark.
    int FrameBrush = 0;
    // The main colour the user chose for the mode, and the scroll-bar track
    // colour derived from it.
    COLORREF Main = 0xFFFFFF;
    COLORREF Track = 0xE5E5E5;
};

const TGuiColors& GuiColors();
// Chooses the light or dark set for a main colour and derives the track.
void SetGuiColors(COLORREF main);
