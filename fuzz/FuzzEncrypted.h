#pragma once
// What the encrypted-document fuzz targets share: the input as a file.
#include <cstdint>
#include <vector>

#include "formats/native/Encrypt.h"

// With an odd first byte the rest becomes the enciphered body of a valid file,
// whose header and keys makeHeader(manager, header) sets up; otherwise the rest
// is the file as it stands.
template <class MakeHeader>
std::vector<uint8_t> EncryptedFuzzFile(const uint8_t* data, size_t size, MakeHeader makeHeader)
{
    std::vector<uint8_t> file;
    if (!(data[0] & 1)) {
        file.assign(data + 1, data + size);
        return file;
    }
    TEncryptionManager& m = GetEncryptionManager();
    file.resize(EncryptedHeaderSize);
    makeHeader(m, file.data());
    file.insert(file.end(), data + 1, data + size);
    m.Encipher(file.data() + EncryptedHeaderSize, size - 1);
    uint8_t trailer[16];
    m.MakeTrailer(trailer);
    m.Encipher(trailer, 16);
    file.insert(file.end(), trailer, trailer + 16);
    return file;
}
