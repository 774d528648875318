#pragma once
// Navigate among recent locations: the last places documents were edited,
// visited in document-creation and position order, wrapping around.
#include <cstdint>

class TDoc;

// What the navigation asks of the document dispatcher; each may stay empty.
struct TEditHistoryServices {
    // The open document of a running number; nullptr when it is closed
    // (default: no document is known).
    TDoc* (*DocumentOfSerial)(int32_t serial) = [](int32_t) -> TDoc* { return nullptr; };
    // Brings the document's window to the front with the keyboard focus
    // (default: no window).
    void (*Activate)(TDoc& doc) = [](TDoc&) {};
    // Goes back to the quick-navigation return point; false when none is set
    // (default: none).
    bool (*ReturnToJumpPoint)() = [] { return false; };
};
extern TEditHistoryServices EditHistoryServices;

// Command 3820; returns the document whose caret moved.
TDoc* GoToEditPosition(TDoc& doc);
