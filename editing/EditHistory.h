#pragma once
// Navigate among recent locations: the last places documents were edited,
// visited in document-creation and position order, wrapping around.
#include <cstdint>

class TDoc;

// What the navigation asks of the document dispatcher; each may stay empty.
struct TEditHistoryServices {
    // The open document of a running number; nullptr when it is closed.
    TDoc* (*DocumentOfSerial)(int32_t serial) = nullptr;
    // Brings the document's window to the front with the keyboard focus.
    void (*Activate)(TDoc& doc) = nullptr;
    // Goes back to the quick-navigation return point; false when none is set.
    bool (*ReturnToJumpPoint)() = nullptr;
};
extern TEditHistoryServices EditHistoryServices;

// Command 3820; returns the document whose caret moved.
TDoc* GoToEditPosition(TDoc& doc);
