#pragma once
// The registered fonts as the file formats see them, without the font manager's header.
#include <cstdint>
#include <string>

// Name and symbol flag of a format record's font; false for an unknown handle.
bool GetRegFontInfo(int32_t handle, std::u16string& name, bool& symbol);
// The handle of a face by name through the font manager (which retries without a
// trailing script name, and is made when none runs); fallback for an empty name.
int32_t FindRegFontHandle(const std::u16string& name, int32_t fallback);
// Whether the face of a handle is installed (a name the font manager did not
// know gets an entry that is not).
bool IsRegFontInstalled(int32_t handle);
