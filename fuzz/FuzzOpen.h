#pragma once
// What the fuzz targets of the file readers share: the document module started
// once, and bytes opened as a file of one format through the opening frame.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "document/Doc.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocIO.h"
#include "foundation/CharClasses.h"
#include "foundation/Fonts.h"
#include "platform/Unicode.h"

// Starts the document module and returns a file name of this process with the extension.
inline std::string StartFuzzDocuments(const char* extension)
{
    // Pictures (SVG, metafiles) need the toolkit, and there is no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    InitCharClasses(1033);
    DocumentModuleStart(1033);
    // The font list lives as long as the process; freed at exit so that the
    // leak check at the end reports only what inputs leaked.
    std::atexit(FreeEnsuredFontManager);
    return "/tmp/zrv-fuzz-" + std::to_string(::getpid()) + extension;
}

// Writes the bytes to path and opens them as the format; the document is freed again.
inline void FuzzOpenAs(const std::string& path, const uint8_t* bytes, size_t size, TDocFormat format)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(path);
    o.Format = format;
    DocFileState(doc).FailOnWrongFormat = true;
    doc->Open(o);
    doc->CloseFileHandle();
    delete doc;
}

// Opens a package written to path as the format, without the frame's message; the document is freed again.
inline void FuzzOpenPackage(const std::string& path, TDocFormat format)
{
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(path);
    o.Format = format;
    DocFileState(doc).FailOnWrongFormat = true;
    DocFileState(doc).SuppressOpenError = true;
    doc->Open(o);
    doc->CloseFileHandle();
    delete doc;
}

// Packs the input, split at lines "#part", under the names into the archive;
// parts beyond the names are dropped.
template <size_t N>
inline void AddFuzzParts(TZipFile& zip, std::string_view input, const char16_t* const (&names)[N])
{
    size_t from = 0;
    for (const char16_t* name : names) {
        size_t at = input.find("\n#part\n", from);
        const std::string_view part = input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        zip.AddData(part.data(), part.size(), name);
        if (at == std::string_view::npos) break;
        from = at + 7;
    }
}
