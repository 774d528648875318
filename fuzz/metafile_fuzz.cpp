// WMF and EMF records played into a small bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/App.h"
#include "platform/Metafile.h"

// Reads a metafile's info and then plays it into a 64 by 48 bitmap, whatever the info was. Qt is
// started once, offscreen, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zrv::platform::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 18))
        return 0;
    zrv::platform::ReadMetafileInfo(data, size);
    TBitmap out;
    zrv::platform::RenderMetafile(data, size, 64, 48, out);
    return 0;
}
