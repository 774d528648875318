// Reads OpenDocument packages. Input that starts like a ZIP archive is opened
// as it stands; any other input is split at lines "#part" into content.xml,
// styles.xml, settings.xml, meta.xml and a picture, packed as a stored
// archive, so that mutations reach the XML rather than the compressed data.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/markup/ODT.h"
#include "formats/markup/Zip.h"
#include "formats/native/NativeFormats.h"
#include "fuzz/FuzzOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = StartFuzzDocuments(".odt");
        StartNativeFormats();
        // The fonts that styles name stay registered for the process; they go
        // before the registry itself, so that the exit's leak check stays quiet.
        UseRtfFontManager();
        std::atexit([] { FreeRtfFontManager(); });
        return p;
    }();
    if (size > (1u << 20)) return 0;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        FuzzOpenAs(path, data, size, dfmtOdt);
        return 0;
    }
    static const char16_t* const names[] = {u"content.xml", u"styles.xml", u"settings.xml", u"meta.xml", u"Pictures/p.png"};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TZipFile zip;
    if (!zip.Open(zrv::platform::Utf8ToUtf16(path))) return 0;
    zip.StoreOnly = 1;
    static const char mime[] = "application/vnd.oasis.opendocument.text";
    zip.AddData(mime, sizeof mime - 1, u"mimetype");
    AddFuzzParts(zip, input, names);
    if (zip.Finish()) FuzzOpenPackage(path, dfmtOdt);
    ::unlink(path.c_str());
    return 0;
}
