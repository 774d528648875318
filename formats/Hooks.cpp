/*
 * Start-up step that lets the formats library fill its own hook slots.
 */
#include "formats/Hooks.h"

#include "formats/native/NativeFormats.h"

void InstallFormats()
{
    InstallNativeFormatHooks();
}
