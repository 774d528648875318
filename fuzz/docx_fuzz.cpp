// Reads DOCX packages. Input that starts like a ZIP archive is opened as it
// stands; any other input is split at lines "#part" into the main part, the
// styles, numbering, footnotes and header parts and the main part's
// relationships, packed as a stored archive beside fixed content types and a
// picture, so that mutations reach the XML rather than the compressed data.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/markup/DOCX.h"
#include "formats/markup/Zip.h"
#include "formats/native/NativeFormats.h"
#include "fuzz/FuzzOpen.h"

namespace {

const char DocxFuzzTypes[] =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.numbering+xml\"/>"
    "<Override PartName=\"/word/footnotes.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.footnotes+xml\"/>"
    "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.header+xml\"/></Types>";

// 1 x 1 pixel.
const unsigned char DocxFuzzPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
    0xdd, 0x8d, 0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = StartFuzzDocuments(".docx");
        StartNativeFormats();
        // The fonts that documents named are freed with the font manager, so the exit leak check stays quiet.
        std::atexit(StopNativeFormats);
        return p;
    }();
    if (size > (1u << 20)) return 0;
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        FuzzOpenAs(path, data, size, dfmtDocx);
        return 0;
    }
    static const char16_t* const names[] = {u"word/document.xml", u"word/styles.xml", u"word/numbering.xml",
                                            u"word/footnotes.xml", u"word/header1.xml",
                                            u"word/_rels/document.xml.rels"};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TZipFile zip;
    if (!zip.Open(zrv::platform::Utf8ToUtf16(path))) return 0;
    zip.StoreOnly = 1;
    zip.AddData(DocxFuzzTypes, sizeof DocxFuzzTypes - 1, u"[Content_Types].xml");
    zip.AddData(DocxFuzzPng, sizeof DocxFuzzPng, u"word/media/image1.png");
    AddFuzzParts(zip, input, names);
    if (zip.Finish()) FuzzOpenPackage(path, dfmtDocx);
    ::unlink(path.c_str());
    return 0;
}
