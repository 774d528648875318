/*
 * Finds out which document format an input has, and puts a name to inputs of kinds that are not
 * read. DetectFormat runs the probes of CheckFormat in a fixed order and takes the first that
 * accepts, with text as the fallback. The probes look at the bytes buffered at loader.Cur without
 * moving it; the package and compound file probes also open the container and leave the reader or
 * storage in the loader, so later probes do not open it again. DescribeUnreadableFile works from
 * the same buffer and the same ZIP reader.
 */
#include "formats/native/Detect.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "document/Doc.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocLoader.h"
#include "foundation/Memory.h"
#include "platform/CompoundFile.h"
#include "platform/TempFolder.h"
#include "platform/Unicode.h"

const uint8_t EncryptedSignature[10] = {0x39, 0x38, 0x37, 0x44, 0x20, 0x54, 0x74, 0x63, 0x61, 0x64};

namespace {

// Source 1 is a document in memory, whose size comes from the options; otherwise the file's size
// counts.
int64_t InputSize(const TDocLoader& loader)
{
    return loader.Options.Source == 1 ? int64_t(loader.Options.DataSize) : loader.FileSize;
}

int64_t Buffered(const TDocLoader& loader) { return loader.BufEnd - loader.Cur; }

// Little-endian: the bytes 31 BE give 0xBE31. A word not wholly buffered reads as 0, which matches
// none of the magic numbers compared here, so short inputs fail without a check of their own.
uint16_t WordAt(const TDocLoader& loader, int64_t offset)
{
    if (Buffered(loader) < offset + 2) return 0;
    return uint16_t(loader.Cur[offset] | loader.Cur[offset + 1] << 8);
}

bool IsRtf(const TDocLoader& loader)
{
    return InputSize(loader) >= 6 && Buffered(loader) >= 5 && std::memcmp(loader.Cur, "{\\rtf", 5) == 0;
}

bool IsEncrypted(const TDocLoader& loader)
{
    return InputSize(loader) >= 59 && Buffered(loader) >= 10 && std::memcmp(loader.Cur, EncryptedSignature, 10) == 0;
}

// A size of 0 would pass the test for multiples of 128, hence the separate check. The word at 96
// must not be 0, so at least 98 bytes have to be buffered.
bool IsWri(const TDocLoader& loader)
{
    int64_t size = InputSize(loader);
    if (size <= 0 || size % 128 != 0) return false;
    uint16_t magic = WordAt(loader, 0);
    return (magic == 0xBE31 || magic == 0xBE32) && WordAt(loader, 4) == 0xAB00 && WordAt(loader, 96) != 0;
}

// Entries are listed under the temporary folder's path, so the listed name is also the path of the
// extracted file. With an empty target the entry is copied out once; a later probe that asks for
// it loads the file already there.
bool ExtractEntry(TDocLoader& loader, const std::u16string& entry, TMemory& out)
{
    std::u16string listed = loader.ZipFolder + entry;
    if (loader.ZipReader->IndexOf(listed) < 0) return false;
    if (!ExtractZipEntry(loader.ZipReader, listed, u"")) return false;
    return out.LoadFromFileOrEmpty(listed);
}

}

bool OpenZipInput(TDocLoader& loader)
{
    // Opens a reader only for a file, not for memory, and only when the buffer starts with a local
    // entry header. Once a reader exists these tests are skipped and the result is true.
    if (!loader.ZipReader && loader.ZipFolder.empty() && loader.Options.Source == 0 && loader.Doc->FileHandle >= 0 &&
        Buffered(loader) >= 4 && std::memcmp(loader.Cur, "PK\x03\x04", 4) == 0) {
        try {
            loader.ZipFolder = zrv::platform::Utf8ToUtf16(zrv::platform::CreateUniqueTempSubfolder("~Scr"));
        } catch (const std::exception&) {
            // ZipFolder is still empty here, so the next probe tries again to create the folder.
            return false;
        }
        // The reader reads by position; the handle's own position stays where buffering left it.
        loader.ZipReader = new TUnpackedZip(loader.Doc->FileHandle, loader.ZipFolder);
    }
    return loader.ZipReader != nullptr;
}

bool IsDocxPackage(TDocLoader& loader)
{
    if (!OpenZipInput(loader)) return false;
    TMemory types;
    if (!ExtractEntry(loader, u"[Content_Types].xml", types)) return false;
    // strstr needs a terminated string, and the loaded entry is plain bytes.
    types.AddByte(0);
    const char* text = reinterpret_cast<const char*>(types.Data());
    // Documents and templates are both accepted. Macro-enabled ones carry
    // "application/vnd.ms-word." types, match neither string and are left to DescribeZip.
    for (const char* kind : {"document.main", "template.main"}) {
        std::string type = std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") + kind + "+xml";
        if (std::strstr(text, type.c_str())) return true;
    }
    return false;
}

bool IsOdtPackage(TDocLoader& loader)
{
    if (!OpenZipInput(loader)) return false;
    TMemory mime;
    if (!ExtractEntry(loader, u"mimetype", mime)) return false;
    static const char Odt[] = "application/vnd.oasis.opendocument.text";
    // The exact length keeps out longer types that begin the same way, such as
    // "application/vnd.oasis.opendocument.text-template".
    return mime.Length() == 39 && std::memcmp(mime.Data(), Odt, 39) == 0;
}

bool IsWordDocumentFile(TDocLoader& loader)
{
    // 0 means not probed yet, 1 a readable Word document, 2 anything else. Setting 2 before the
    // work makes every early return below a remembered refusal, so the storage is opened for this
    // test at most once.
    if (loader.OleState != 0) return loader.OleState == 1;
    loader.OleState = 2;
    std::unique_ptr<zrv::platform::CompoundFile> storage;
    if (loader.Options.Source == 1) {
        // A compound file begins with a header of 512 bytes, so anything shorter cannot be one.
        if (!loader.Options.Data || loader.Options.DataSize < 512) return false;
        storage = zrv::platform::CompoundFile::OpenMemory(loader.Options.Data, size_t(loader.Options.DataSize));
    } else {
        if (!StgIsStorageFile(loader.ReadPath)) return false;
        // The storage reads the file by position through its own handle.
        storage = zrv::platform::CompoundFile::OpenFile(loader.ReadPath);
    }
    if (storage) {
        int stream = storage->FindChild(0, u"WordDocument");
        if (stream >= 0) {
            // Clearing first leaves zeros behind a short read; n >= 4 then makes sure that both
            // words tested were really read.
            std::memset(loader.Fib, 0, sizeof loader.Fib);
            int64_t n = storage->ReadAt(stream, 0, loader.Fib, sizeof loader.Fib);
            uint16_t ident = uint16_t(loader.Fib[0] | loader.Fib[1] << 8);
            uint16_t nFib = uint16_t(loader.Fib[2] | loader.Fib[3] << 8);
            if (n >= 4 && (ident == 0xA5DC || ident == 0xA5EC) && nFib >= 101) {
                loader.OleState = 1;
                // The storage passes to the loader together with the stream's index, so reading
                // can go on without a second open. When the test fails it is closed on return.
                loader.RootStorage = std::move(storage);
                loader.WordStream = stream;
                return true;
            }
        }
    }
    return false;
}

namespace {

bool StartsWith(const TDocLoader& loader, std::string_view bytes)
{
    return Buffered(loader) >= int64_t(bytes.size()) && std::memcmp(loader.Cur, bytes.data(), bytes.size()) == 0;
}

// Tells the kinds apart by streams directly under the root. The answer for "WordDocument" holds
// only for a file that IsWordDocumentFile has refused, since the version is not looked at again
// here.
std::string DescribeCompoundFile(TDocLoader& loader)
{
    std::unique_ptr<zrv::platform::CompoundFile> storage =
        loader.Options.Source == 1
            ? zrv::platform::CompoundFile::OpenMemory(loader.Options.Data, size_t(std::max(0, loader.Options.DataSize)))
            : zrv::platform::CompoundFile::OpenFile(loader.ReadPath);
    if (!storage) return "a damaged OLE compound file";
    auto has = [&](std::u16string_view name) { return storage->FindChild(0, name) >= 0; };
    if (has(u"EncryptedPackage")) return "an encrypted Office Open XML document";
    if (has(u"WordDocument")) return "a Word document of a version that cannot be read";
    if (has(u"Workbook") || has(u"Book")) return "an Excel spreadsheet";
    if (has(u"PowerPoint Document")) return "a PowerPoint presentation";
    if (has(u"__properties_version1.0")) return "an Outlook message";
    return "an OLE compound file";
}

std::string DescribeZip(TDocLoader& loader)
{
    if (!OpenZipInput(loader) || loader.ZipReader->Count() == 0) return "an empty or damaged ZIP archive";
    TMemory mime;
    if (ExtractEntry(loader, u"mimetype", mime)) {
        // Trailing blanks and line ends are cut so that "application/epub+zip" followed by a
        // newline still matches. IsOdtPackage compares without this trimming.
        std::string type(reinterpret_cast<const char*>(mime.Data()), size_t(mime.Length()));
        while (!type.empty() && static_cast<unsigned char>(type.back()) <= ' ') type.pop_back();
        if (type == "application/epub+zip") return "an EPUB book";
        if (type.rfind("application/vnd.oasis.opendocument.", 0) == 0)
            return "an OpenDocument file of type \"" + type + "\"";
    }
    TMemory types;
    if (ExtractEntry(loader, u"[Content_Types].xml", types)) {
        types.AddByte(0);
        const char* text = reinterpret_cast<const char*>(types.Data());
        if (std::strstr(text, "application/vnd.ms-word.")) return "a Word document with macros";
        if (std::strstr(text, "spreadsheetml") || std::strstr(text, "application/vnd.ms-excel."))
            return "an Excel workbook";
        if (std::strstr(text, "presentationml") || std::strstr(text, "application/vnd.ms-powerpoint."))
            return "a PowerPoint presentation";
        return "an Office Open XML package without a word-processing document";
    }
    return "a ZIP archive";
}

// XML of another word processor's own vocabulary; any other XML is text.
std::string DescribeXml(const TDocLoader& loader)
{
    const char* at = reinterpret_cast<const char*>(loader.Cur);
    // Only the buffered start is searched, so a root element beyond it goes unnoticed and the
    // result is empty. The view carries its length because the buffer need not end in a zero byte.
    std::string_view head(at, size_t(Buffered(loader)));
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    while (!head.empty() && (head[0] == ' ' || head[0] == '\t' || head[0] == '\r' || head[0] == '\n'))
        head.remove_prefix(1);
    if (head.substr(0, 5) != "<?xml") return {};
    if (head.find("<w:wordDocument") != head.npos) return "a Word 2003 XML document";
    if (head.find("<pkg:package") != head.npos) return "a Word XML document (flat Office Open XML)";
    if (head.find("<office:document") != head.npos) return "a flat OpenDocument XML file";
    return {};
}

}

// An empty result means that nothing was recognized. The tests go from signatures at the very
// start to the looser search in XML text.
std::string DescribeUnreadableFile(TDocLoader& loader)
{
    if (StartsWith(loader, std::string_view(reinterpret_cast<const char*>(zrv::platform::CfbSignature), 8)))
        return DescribeCompoundFile(loader);
    // The second signature starts an archive without entries. OpenZipInput does not open it, so
    // DescribeZip calls it empty or damaged.
    if (StartsWith(loader, "PK\x03\x04") || StartsWith(loader, "PK\x05\x06")) return DescribeZip(loader);
    if (StartsWith(loader, "%PDF-")) return "a PDF document";
    const uint16_t ident = WordAt(loader, 0);
    // The second word separates the versions: 45 and up is version 2. If it is not buffered it
    // reads as 0 and gives version 1.
    if (ident == 0xA59B || ident == 0xA59C)
        return WordAt(loader, 2) >= 45 ? "a Word for Windows 2 document" : "a Word for Windows 1 document";
    if (ident == 0xFE37 || ident == 0xFE34 || ident == 0xFE32) return "a Word for Macintosh document";
    return DescribeXml(loader);
}

bool CheckFormat(TDocFormat format, TDocLoader& loader)
{
    switch (format) {
    case dfmtRtf: return IsRtf(loader);
    case dfmtDocx: return IsDocxPackage(loader);
    case dfmtCod: return IsEncrypted(loader);
    case dfmtDoc: return IsWordDocumentFile(loader);
    case dfmtOdt: return IsOdtPackage(loader);
    case dfmtWri: return IsWri(loader);
    // Formats without a probe, text among them, cannot be refused.
    default: return true;
    }
}

TDocFormat DetectFormat(TDocLoader& loader)
{
    // The order decides when more than one probe would accept, and RTF comes first because it
    // needs no container opened. The DOCX probe opens the ZIP reader that the ODT probe then
    // reuses.
    for (TDocFormat f : {dfmtRtf, dfmtDocx, dfmtCod, dfmtDoc, dfmtOdt, dfmtWri})
        if (CheckFormat(f, loader)) return f;
    return dfmtText;
}
