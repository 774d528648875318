#pragma once
// What the desktop offers for files: the icon of a file's type from the
// icon theme, and the freedesktop trash.
#include <string>

#include "platform/WinTypes.h"

namespace zrv::platform {

// The desktop's icon for a file's type (an icon file: the file itself), as
// a size x size bitmap on white; null when the desktop has none.
HBITMAP LoadFileTypeIcon(const std::u16string& path, int size);
// Moves the file into the user's trash; false (the file untouched) when
// there is no trash to take it.
bool MoveFileToTrash(const std::u16string& path);

}
