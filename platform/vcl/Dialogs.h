#pragma once
// The plain system message box, used where the program's own dialogs
// cannot run (while the program ends).
#include <string>

namespace zrv::platform {
// An error box without owner or caption; waits until it is closed.
void PlainErrorBox(const std::u16string& text);
}
