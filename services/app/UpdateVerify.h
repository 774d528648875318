#pragma once
// The one check every downloaded program passes before it may run: an
// Ed25519 signature (libsodium) over the file's SHA-256, its name and its
// version, made with the maker's release key, whose public half is built
// into the program and is never a setting. The signature file lies beside
// the program as "<file>.sig", a text of three lines:
//   name=<program name>
//   version=<a.b.c.d>
//   signature=<128 hexadecimal digits>
// The signed message is
//   "scrivora-program-signature-1\nsha256=<64 hex digits>\nname=<name>\nversion=<version>\n".
#include <array>
#include <cstdint>
#include <string>

enum class TProgramCheck {
    Verified,
    NoSignature,   // the signature file is missing or unreadable
    BadSignature,  // not made with the release key, or made for other content
    WrongProgram,  // signed for another program name
    NotNewer,      // not newer than the running version
    NoKey,         // no release key is set, so nothing can be verified
};

using TSigningKey = std::array<uint8_t, 32>;
// The release key setting; false (and the key unset) for anything but 64
// hexadecimal digits.
bool SetReleaseKeySetting(const std::string& hex);
std::string ReleaseKeySetting();
const TSigningKey* ReleaseSigningKey();

// The text of a signed message (the signing tool and tests build it too).
std::string ProgramSignatureMessage(const std::string& sha256Hex, const std::string& name, const std::string& version);

TProgramCheck VerifyDownloadedProgram(const std::u16string& file, const std::u16string& signatureFile,
                                      const std::string& expectedName, int32_t runningVersion,
                                      const TSigningKey* key = ReleaseSigningKey());
// The version the signature names, once verified.
std::string SignedProgramVersion(const std::u16string& signatureFile);

