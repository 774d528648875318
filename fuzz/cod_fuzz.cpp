// Opens arbitrary bytes as an encrypted document. An odd first byte makes the
// rest a valid file around the bytes as body (so the deciphered RTF is fuzzed);
// otherwise the bytes are the file.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "formats/native/Encrypt.h"
#include "formats/native/RTFReader.h"
#include "foundation/CharClasses.h"
#include "platform/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        RegisterRtfReader();
        RegisterEncryption();
        EncryptionHooks.AskOpenPassword = [](const std::u16string&, std::u16string& password) {
            password = u"pw";
            return true;
        };
        return "/tmp/zrv-cod-fuzz-" + std::to_string(::getpid()) + ".cod";
    }();
    if (size < 1 || size > (1u << 20)) return 0;
    std::vector<uint8_t> file;
    if (data[0] & 1) {
        TEncryptionManager& m = GetEncryptionManager();
        file.resize(EncryptedHeaderSize);
        m.NewDocumentKey(file.data(), "pw", false);
        file.insert(file.end(), data + 1, data + size);
        m.Encipher(file.data() + EncryptedHeaderSize, size - 1);
        uint8_t trailer[16];
        m.MakeTrailer(trailer);
        m.Encipher(trailer, 16);
        file.insert(file.end(), trailer, trailer + 16);
    } else {
        file.assign(data + 1, data + size);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    o.FileName = zrv::platform::Utf8ToUtf16(path);
    o.Format = dfmtCod;
    DocFileState(doc).FailOnWrongFormat = true;
    DocOpen(doc, o);
    DocCloseFileHandle(doc);
    ForgetDocFileState(doc);
    delete doc;
    return 0;
}
