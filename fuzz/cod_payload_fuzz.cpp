// Opens arbitrary bytes as an encrypted document whose keys are taken from its
// header as they stand, so that the frame's deciphering in blocks and the body
// reader run at full speed. The password step (stretching, the check of the
// whole file) is left to cod_fuzz, which is slow by design. An odd first byte
// makes the rest a valid file around the bytes as body; otherwise the bytes are
// the file.
#include <cstring>

#include "formats/native/Detect.h"
#include "formats/native/DocLoader.h"
#include "formats/native/Encrypt.h"
#include "formats/native/RTFReader.h"
#include "fuzz/FuzzEncrypted.h"
#include "fuzz/FuzzOpen.h"

namespace {

// What unlocking leaves behind, without the password: the two document keys
// of the header, fresh sums and an empty check value.
void SetKeysFromHeader(TEncryptionManager& m, const uint8_t* header)
{
    std::memcpy(m.Key1, header + 10, 16);
    std::memcpy(m.Key2, header + 26, 16);
    m.Sum1 = m.Carry1 = m.Sum2 = m.Carry2 = 0;
    std::memset(m.CheckAccumulator, 0, 16);
    m.CheckIndex = 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::string p = StartFuzzDocuments(".cod");
        RegisterRtfReader();
        DocIOHooks.Decipher = [](TDocLoader& loader, uint8_t* bytes, int32_t count, bool firstBlock) {
            TEncryptionManager& m = GetEncryptionManager();
            if (firstBlock) {
                if (loader.BufEnd - loader.InputBuffer < EncryptedMinFileSize) return false;
                if (std::memcmp(loader.InputBuffer, EncryptedSignature, 10) != 0) return false;
                SetKeysFromHeader(m, loader.InputBuffer);
            }
            if (count > 0) m.Decipher(bytes, size_t(count));
            return true;
        };
        return p;
    }();
    if (size < 1 || size > (1u << 20)) return 0;
    std::vector<uint8_t> file = EncryptedFuzzFile(data, size, [](TEncryptionManager& m, uint8_t* header) {
        std::memcpy(header, EncryptedSignature, 10);
        for (int i = 10; i < EncryptedHeaderSize; ++i) header[i] = uint8_t(i * 37 + 11);
        SetKeysFromHeader(m, header);
    });
    FuzzOpenAs(path, file.data(), file.size(), dfmtCod);
    return 0;
}
