// Opens arbitrary bytes as an encrypted document. An odd first byte makes the
// rest a valid file around the bytes as body (so the deciphered RTF is fuzzed);
// otherwise the bytes are the file.
#include <vector>

#include "formats/native/Encrypt.h"
#include "formats/native/RTFReader.h"
#include "fuzz/FuzzOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = StartFuzzDocuments(".cod");
        RegisterRtfReader();
        RegisterEncryption();
        EncryptionHooks.AskOpenPassword = [](const std::u16string&, std::u16string& password) {
            password = u"pw";
            return true;
        };
        return p;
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
    FuzzOpenAs(path, file.data(), file.size(), dfmtCod);
    return 0;
}
