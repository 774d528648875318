#pragma once
// Two documents viewed side by side: their windows share the document area
// half and half, and the one that scrolls takes the other along.
#include <cstdint>

#include "platform/vcl/Forms.h"

class TDoc;

// What a document of the pair had before the view began.
struct TSavedSide {
    TDoc* Doc = nullptr;
    TWindowState State = wsNormal;
    RECT Placement{};
    int32_t Zoom = 100;
    uint8_t ZoomMode = 0;
    int32_t ViewKind = 0;
};

// The pair the document dispatcher shows side by side.
struct TSideBySideState {
    TSavedSide Sides[2];
    // The saved values stand for the pair until the view ends.
    bool Saved = false;
};

// Starts (or arranges again) the view with two documents; with two nulls ends it.
void ArrangeSideBySide(TDoc* first, TDoc* second);
bool IsSideBySide();
// The pair, first the left or upper one; nulls when not side by side.
TDoc* SideBySideFirst();
TDoc* SideBySideSecond();
// A document of the pair is about to close: the view ends first.
void EndSideBySideWith(TDoc* doc);
// 90400-90407; false for the other ids of the window band.
bool ExecuteSideBySideCommand(int32_t id);
// The check state of the side-by-side commands; -1 for other ids.
int SideBySideCommandState(int32_t id);
void InstallSideBySide();
