#pragma once
// A small picture of a page (or of two facing pages) with its margins,
// columns, text stripes and page-number mark, or of an envelope, for the
// page-setup, column, page-number and envelope dialogs.
#include <cstdint>

#include "platform/GdiTypes.h"

class TCanvas;
struct TPageSetup;
struct TSectionFormat;

enum : int { psFramed = 0x1, psEnvelope = 0x4 };

// Where the envelope options put the addresses (1/10,000 of the envelope
// size) and whether the return address is printed.
struct TPageSampleEnvelope {
    int32_t ReturnX = 1000, ReturnY = 1000;
    int32_t DeliveryX = 4000, DeliveryY = 5000;
    bool PrintsReturnAddress = true;
};

// Page-number options: position (0 top, 1 bottom), alignment (0 left,
// 1 centre, 2 right, 3 inside, 4 outside), number on the first page.
struct TPageNumberOptions {
    uint8_t Position = 1;
    uint8_t Alignment = 2;
    uint8_t OnFirstPage = 1;
};

// Draws into r of the canvas. applyTo: 1 "This point forward", 2-4 the
// selection's choices (a block above and below), else the whole text. An
// envelope (psEnvelope) shows its addresses where envelope says, or where
// the defaults put them.
void DrawPageSample(TCanvas& canvas, const RECT& r, const TPageSetup& setup, int mode, int applyTo,
                    const TPageNumberOptions* numbers, const TSectionFormat* columns,
                    const TPageSampleEnvelope* envelope = nullptr);
