// Opens arbitrary bytes as an encrypted document. An odd first byte makes the
// rest a valid file around the bytes as body (so the deciphered RTF is fuzzed);
// otherwise the bytes are the file.
#include <vector>

#include "formats/native/DocIO.h"
#include "formats/native/Encrypt.h"
#include "formats/native/RTFReader.h"
#include "fuzz/FuzzEncrypted.h"
#include "fuzz/FuzzOpen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = StartFuzzDocuments(".cod");
        RegisterRtfReader();
        RegisterEncryption();
        DocIOHooks.AskOpenPassword = [](const std::u16string&, std::u16string& password) {
            password = u"pw";
            return true;
        };
        return p;
    }();
    if (size < 1 || size > (1u << 20)) return 0;
    std::vector<uint8_t> file = EncryptedFuzzFile(
        data, size, [](TEncryptionManager& m, uint8_t* header) { m.NewDocumentKey(header, "pw", false); });
    FuzzOpenAs(path, file.data(), file.size(), dfmtCod);
    return 0;
}
