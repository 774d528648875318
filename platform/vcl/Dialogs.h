#pragma once
// The platform's common dialogs (the toolkit's own, not the desktop's, so
// that the program can add panels to them) and the plain system box.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/VclGraphics.h"

class TWinControl;

using TOpenOptions = uint32_t;
constexpr TOpenOptions ofOverwritePrompt = 0x2;
constexpr TOpenOptions ofAllowMultiSelect = 0x200;
constexpr TOpenOptions ofPathMustExist = 0x800;
constexpr TOpenOptions ofFileMustExist = 0x1000;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);
    std::u16string Title;
    std::u16string InitialDir;
    std::u16string FileName;
    std::vector<std::u16string> Files;
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*"
    std::u16string Filter;
    int FilterIndex = 1; // 1-based
    std::u16string DefaultExt;
    TOpenOptions Options = ofPathMustExist | ofFileMustExist;
    // A panel the program puts beside the file list (a preview); it stays
    // owned by the caller and is returned to its parent afterwards.
    TWinControl* ExtraPanel = nullptr;
    TNotifyEvent OnSelectionChange; // FileName holds the file under the cursor
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    virtual bool Execute();
    // Tests answer instead of the user: the hook gets the dialog and
    // returns whether it was accepted (it fills FileName and Files).
    static std::function<bool(TOpenDialog*)> TestAnswer;

protected:
    bool FSave = false;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner);
};

class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* AOwner);
    TColor Color = clBlack;
    std::vector<COLORREF> CustomColors; // up to 16
    bool Execute();
    static std::function<bool(TColorDialog*)> TestAnswer;
};

namespace zrv::platform {
// An error box without owner or caption; waits until it is closed.
void PlainErrorBox(const std::u16string& text);
// The folder picker; true with folder set when one was chosen.
bool SelectDirectory(const std::u16string& title, std::u16string& folder);
extern std::function<bool(const std::u16string& title, std::u16string& folder)> SelectDirectoryTestAnswer;
// "Name (*.a;*.b)|*.a;*.b|..." as the toolkit's name filters.
std::vector<std::u16string> SplitFilter(const std::u16string& filter, std::vector<std::u16string>* patterns);
}
