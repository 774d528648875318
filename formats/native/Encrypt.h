#pragma once
// Encrypted documents: the PC1 stream cipher applied twice with two keys, a
// keyed hash built on it, password stretching, a random pool fed by user
// input, protection of passwords kept in memory, and the work that opening
// and saving an encrypted document do.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Object.h"

class TDoc;
class TDocLoader;
class TDocSaver;

constexpr int32_t EncryptedHeaderSize = 42;
constexpr int32_t EncryptedTrailerSize = 16;
constexpr int32_t EncryptedMinFileSize = 59;

// The 16-byte key of the keyed hash is the load-and-save option EncHashKey;
// it fixes the password stretching and the check value, so a file opens
// only where the same key is set.
// Takes the setting's text; false (key unchanged) when it is not 32 hexadecimal digits.
bool SetKeyedHashKeyText(std::string_view hex);

class TEncryptionManager : public TObject {
public:
    TEncryptionManager();
    ~TEncryptionManager() override;

    uint8_t Key1[16] = {};
    uint16_t Sum1 = 0, Carry1 = 0;
    uint8_t Key2[16] = {};
    uint16_t Sum2 = 0, Carry2 = 0;
    uint32_t CheckIndex = 0;
    uint8_t EntropyPool[32] = {};
    uint32_t PoolIndex = 0;
    double CreatedAt = 0;
    int16_t CursorX = 0, CursorY = 0;
    uint32_t FreeDiskBytes = 0;
    uint8_t CheckAccumulator[16] = {};

    void AddEntropy(uint8_t b);
    std::string ProtectString(std::string_view s);
    std::string UnprotectString(std::string_view s);
    void SetInstanceKey();
    void Encipher(uint8_t* bytes, size_t count);
    void Decipher(uint8_t* bytes, size_t count);
    void KeyedHash(const uint8_t* data, size_t count, uint8_t out[16]);
    // The document keys for saving come from the system's random source, with the pool mixed in.
    void NewDocumentKey(uint8_t header[EncryptedHeaderSize], std::string_view password, bool showProgress);
    void OpenDocumentKey(uint8_t header[EncryptedHeaderSize], std::string_view password);
    // The keyed hash of the check accumulator (the plain trailer).
    void MakeTrailer(uint8_t out[16]);
    void ResetKeys();

private:
    void StretchPassword(std::string_view password, uint8_t out[16], bool showProgress);
};

TEncryptionManager& GetEncryptionManager();
void FreeEncryptionManager();
// Feeds the pool from the font manager while the native formats run.
void InstallFontEntropy();
void RemoveFontEntropy();

// Password bytes: UTF-8, each UTF-16 unit converted by itself.
std::string PasswordBytes(std::u16string_view password);

// Program-wide password memory of the open dialogs (protected passwords).
struct TEncryptionMemory {
    bool TryAllWithPassword = false;
    std::string AllPassword;
    std::u16string PreviewName;
    std::string PreviewPassword;
    // The password suggested when saving other documents (never written anywhere).
    std::string SavingPassword;
};
extern TEncryptionMemory EncryptionMemory;

// The document's password, protected; empty when it has none.
void SetDocPassword(TDoc* doc, std::u16string_view password);
bool DocHasPassword(TDoc* doc);
// The format a safe copy of the document is written in: never plain RTF for a document with a password.
int32_t SafeCopyFormatOf(TDoc* doc);

// The 42-byte plain header of a save; raises when the document has no password.
void BuildEncryptedHeader(TDocSaver& saver, uint8_t header[EncryptedHeaderSize]);
// The password prompt and verification of an open, then the keys for reading.
bool UnlockEncryptedDocument(TDocLoader& loader);
bool VerifyEncryptedFile(int fd, const std::u16string& path, const std::string& protectedPassword);
// Installs the enciphering and deciphering of the frame.
void RegisterEncryption();
