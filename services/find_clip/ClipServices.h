#pragma once
// What the clip features (the clip commands, the clip-name popup, the
// Darido Zoda and the clip library) ask of the document windows and the
// side panel. Defaults: no document, no open windows, no message boxes, no
// panel.
#include <string>

#include "platform/WinBase.h"
#include "platform/WinTypes.h"

class TClipLibFolder;
class TDoc;

struct TClipServices {
    // The active document.
    TDoc* (*ActiveDoc)() = [] { return static_cast<TDoc*>(nullptr); };
    // Activates and closes an open document (asking to save); true when closed.
    bool (*CloseDocument)(TDoc* doc) = [](TDoc*) { return true; };
    void (*ActivateDocument)(TDoc* doc) = [](TDoc*) {};
    // Opens a file as a document window; false when it did not open.
    bool (*OpenDocument)(const std::u16string& path) = [](const std::u16string&) { return false; };
    // The library changed on disk: the panel refreshes.
    void (*LibraryChanged)() = [] {};
    // The folder selected in the clip library panel's tree; nil without a panel.
    TClipLibFolder* (*SelectedFolder)() = [] { return static_cast<TClipLibFolder*>(nullptr); };
    // The panel is the side panel's active tool (it keeps the library current).
    bool (*PanelActive)() = [] { return false; };
    // The panel's preview shows this clip (it is redrawn when the clip changes).
    void (*ClipChanged)(const std::u16string& path) = [](const std::u16string&) {};
    // The caret line of the document in screen coordinates; false when hidden.
    bool (*CaretLine)(TDoc& doc, RECT& line) = [](TDoc&, RECT&) { return false; };
    // The document window repaints after the clip went in.
    void (*Repaint)(TDoc& doc) = [](TDoc&) {};
    // A new document for the bank, with a window that stays hidden.
    TDoc* (*NewBankDocument)() = [] { return static_cast<TDoc*>(nullptr); };
    // The template of that name as a document; FreeTemplate frees it.
    TDoc* (*OpenTemplate)(const std::u16string& name) = [](const std::u16string&) {
        return static_cast<TDoc*>(nullptr);
    };
    void (*FreeTemplate)(TDoc* doc) = [](TDoc*) {};
    // The bank document's window shows; showing or hiding it (command 6400).
    bool (*BankShown)() = [] { return false; };
    void (*ShowBank)(bool show) = [](bool) {};
    // The bank's collecting state changed (its document-bar button).
    void (*CollectingChanged)() = [] {};
    // The document changed in a way its window must show.
    void (*Refresh)(TDoc& doc) = [](TDoc&) {};
};
extern TClipServices ClipServices;
