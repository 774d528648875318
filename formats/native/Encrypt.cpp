/*
 * Enciphers and deciphers password-protected documents and keeps their passwords enciphered in
 * memory. Each file has two random keys of its own, stored in its header under a key stretched
 * from the password; the body runs through the cipher twice, once per key, and a trailer made from
 * the plain bytes shows whether the password was right. Saving builds the header first and then
 * enciphers blocks through the hook; loading checks the entire file, opens the header again and
 * deciphers blocks in order. One manager holds the running cipher state, so password handling must
 * not come between the blocks of a document.
 */
#include "formats/native/Encrypt.h"

#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "document/Doc.h"
#include "formats/native/Detect.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "formats/native/DocSaver.h"
#include "foundation/EntryPoints.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/CharType.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "platform/FileIO.h"
#include "document/DocDeps.h"

// The passwords remembered here are in the form ProtectString gives, since UnlockEncryptedDocument
// copies them straight into the document's state.
TEncryptionMemory EncryptionMemory;

// KeyedHash reads this key at each call, so it feeds into every password key and trailer. It must
// be the same when a file is saved and when it is opened.
bool SetKeyedHashKeyText(std::string_view hex) { return ParseEncHashKey(hex, LiveOptions().LoadSave->EncHashKey); }

namespace {

// One PC1 keystream byte; the key and both state words advance.
uint8_t Keystream(const uint8_t key[16], uint16_t& x, uint16_t& s)
{
    // The key is just read here; callers advance it with MixKey after each byte. The two state
    // words carry over from one byte to the next.
    uint16_t inter = 0;
    uint16_t prev = 0;
    for (uint16_t i = 0; i < 8; ++i) {
        uint16_t w = uint16_t(key[2 * i] << 8 | key[2 * i + 1]);
        if (i > 0) w ^= prev;
        // The old s goes into x before the next line replaces it, so these two lines must keep
        // their order. Results are cut to 16 bits.
        x = uint16_t(s + uint16_t(x + i) * 20021u + w * 346u);
        s = uint16_t(w * 346u);
        prev = uint16_t(w * 20021u + 1u);
        inter ^= uint16_t(prev ^ x);
    }
    // The 16 collected bits are folded into one byte: 0x1234 gives 0x12 ^ 0x34 = 0x26.
    return uint8_t((inter >> 8) ^ (inter & 255));
}

void MixKey(uint8_t key[16], uint8_t m)
{
    // The byte goes into all 16 key bytes, so the keystream depends on all the data before it.
    // Skipping or repeating a single byte spoils everything after it.
    for (int i = 0; i < 16; ++i) key[i] ^= m;
}

void Wipe(void* p, size_t n)
{
    // The volatile pointer keeps the compiler from dropping writes to memory that is not read
    // again.
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    while (n--) *v++ = 0;
}

void WipeString(std::string& s)
{
    // Clearing alone would leave the characters in the string's memory, so they are overwritten
    // first.
    if (!s.empty()) Wipe(s.data(), s.size());
    s.clear();
}

// Fills from the system's random source; raises when it cannot.
void SystemRandom(uint8_t* out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::getrandom(out + got, n - got, 0);
        // An interrupted call is repeated, and a short read goes on where it stopped.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) throw std::runtime_error("no random source");
        got += size_t(r);
    }
}

std::unique_ptr<TEncryptionManager>& ManagerSlot()
{
    static std::unique_ptr<TEncryptionManager> manager;
    return manager;
}

}

// The values gathered here are the seed of SetInstanceKey. They must stay unchanged while the
// manager lives, or strings it has protected could not be read back.
TEncryptionManager::TEncryptionManager()
{
    CreatedAt = Now();
    int32_t x = 0, y = 0;
    DocIOHooks.CursorPos(x, y);
    CursorX = int16_t(x);
    CursorY = int16_t(y);
    struct statvfs st {};
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) && ::statvfs(cwd, &st) == 0)
        FreeDiskBytes = uint32_t(uint64_t(st.f_bavail) * uint64_t(st.f_frsize));
}

TEncryptionManager::~TEncryptionManager() { ResetKeys(); }

void TEncryptionManager::ResetKeys()
{
    // After this the keys are zero, so a key must be set again before any more enciphering. The
    // entropy pool is kept.
    Wipe(Key1, sizeof Key1);
    Wipe(Key2, sizeof Key2);
    Wipe(CheckAccumulator, sizeof CheckAccumulator);
    Sum1 = Carry1 = Sum2 = Carry2 = 0;
    CheckIndex = 0;
}

void TEncryptionManager::AddEntropy(uint8_t b)
{
    // The pool is a ring of 32 bytes: after index 31 the next byte goes to 0 and is mixed into
    // what is there, not written over it.
    EntropyPool[PoolIndex] ^= uint8_t(b ^ uint8_t(GetTicks()));
    PoolIndex = (PoolIndex + 1) & 31;
}

void TEncryptionManager::SetInstanceKey()
{
    uint8_t seed[16];
    // The four values fill the seed exactly: 8 + 2 + 2 + 4 = 16 bytes.
    std::memcpy(seed, &CreatedAt, 8);
    std::memcpy(seed + 8, &CursorX, 2);
    std::memcpy(seed + 10, &CursorY, 2);
    std::memcpy(seed + 12, &FreeDiskBytes, 4);
    // Key1 can be the target because KeyedHash puts the old Key1 back before it copies out its
    // result. The same seed gives the same keys each time, which lets UnprotectString undo
    // ProtectString.
    KeyedHash(seed, 16, Key1);
    std::memcpy(Key2, Key1, 16);
    Sum1 = Carry1 = Sum2 = Carry2 = 0;
}

std::string TEncryptionManager::ProtectString(std::string_view s)
{
    // The result is as long as the input. The call replaces the cipher keys and then wipes them,
    // so a document key set up earlier is gone afterwards.
    std::string out(s);
    SetInstanceKey();
    Encipher(reinterpret_cast<uint8_t*>(out.data()), out.size());
    ResetKeys();
    return out;
}

std::string TEncryptionManager::UnprotectString(std::string_view s)
{
    // The result is plain text; callers wipe it when they are done.
    std::string out(s);
    SetInstanceKey();
    Decipher(reinterpret_cast<uint8_t*>(out.data()), out.size());
    ResetKeys();
    return out;
}

void TEncryptionManager::Encipher(uint8_t* bytes, size_t count)
{
    // The first pass covers the whole block under Key1, the second takes its output under Key2.
    // Each pass has its own running state, so the result does not depend on how the data is cut
    // into blocks.
    for (size_t i = 0; i < count; ++i) {
        uint8_t c = bytes[i];
        // The plain bytes are folded into 16 positions for the trailer: bytes 0, 16 and 32 all go
        // to position 0.
        CheckAccumulator[CheckIndex] ^= c;
        CheckIndex = (CheckIndex + 1) & 15;
        bytes[i] = uint8_t(c ^ Keystream(Key1, Sum1, Carry1));
        MixKey(Key1, c);
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t d = bytes[i];
        bytes[i] = uint8_t(d ^ Keystream(Key2, Sum2, Carry2));
        MixKey(Key2, d);
    }
}

void TEncryptionManager::Decipher(uint8_t* bytes, size_t count)
{
    // The passes are undone in reverse order, Key2 first. Each key is mixed with the recovered
    // byte, the same one Encipher used, so both sides stay in step.
    for (size_t i = 0; i < count; ++i) {
        uint8_t p = uint8_t(bytes[i] ^ Keystream(Key2, Sum2, Carry2));
        MixKey(Key2, p);
        bytes[i] = p;
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t q = uint8_t(bytes[i] ^ Keystream(Key1, Sum1, Carry1));
        CheckAccumulator[CheckIndex] ^= q;
        CheckIndex = (CheckIndex + 1) & 15;
        MixKey(Key1, q);
        bytes[i] = q;
    }
}

void TEncryptionManager::KeyedHash(const uint8_t* data, size_t count, uint8_t out[16])
{
    uint8_t savedKey[16];
    // The hash borrows Key1 and its state words for its own keystream, so they are saved here and
    // put back at the end. Key2 is not touched.
    std::memcpy(savedKey, Key1, 16);
    const uint16_t savedSum = Sum1, savedCarry = Carry1;
    std::memcpy(Key1, LiveOptions().LoadSave->EncHashKey.data(), 16);
    Sum1 = Carry1 = 0;
    uint8_t h[16] = {};
    uint32_t j = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t d = data[i];
        // Data does not enter the output directly: it changes the key, which shapes the bytes that
        // follow. Input longer than 16 bytes overwrites earlier output but still counts through
        // the key.
        h[j] = Keystream(Key1, Sum1, Carry1);
        MixKey(Key1, d);
        j = (j + 1) & 15;
    }
    // The extra steps go ten times round the 16 bytes, starting where the data ended. Without them
    // the last input byte would have no effect, and empty input would give zeros.
    for (int step = 0; step < 160; ++step) {
        const uint8_t d = h[j];
        h[j] = Keystream(Key1, Sum1, Carry1);
        MixKey(Key1, d);
        j = (j + 1) & 15;
    }
    std::memcpy(Key1, savedKey, 16);
    Sum1 = savedSum;
    Carry1 = savedCarry;
    std::memcpy(out, h, 16);
    Wipe(savedKey, 16);
}

void TEncryptionManager::StretchPassword(std::string_view password, uint8_t out[16], bool showProgress)
{
    KeyedHash(reinterpret_cast<const uint8_t*>(password.data()), password.size(), out);
    if (showProgress) BeginFileProgress(2048, "Initializing encryption ...");
    // Each round hashes the result of the last, which makes each password try cost 2049 hashes.
    // The count is part of the file format: a different one gives a different key for the same
    // password.
    for (int i = 0; i < 2048; ++i) {
        uint8_t next[16];
        KeyedHash(out, 16, next);
        std::memcpy(out, next, 16);
        // Progress is shown at each 128th round.
        if (showProgress && (i & 127) == 0) DocServices.Progress(i);
    }
    if (showProgress) DocServices.EndProgress(true);
}

void TEncryptionManager::NewDocumentKey(uint8_t header[EncryptedHeaderSize], std::string_view password,
                                        bool showProgress)
{
    std::memcpy(header, EncryptedSignature, 10);
    // Fresh document keys from the system; the pool (zero until user input) adds to them.
    uint8_t random[32];
    SystemRandom(random, sizeof random);
    uint8_t pooled[16];
    for (int half = 0; half < 2; ++half) {
        KeyedHash(EntropyPool + 16 * half, 16, pooled);
        for (int i = 0; i < 16; ++i) header[10 + 16 * half + i] = uint8_t(pooled[i] ^ random[16 * half + i]);
    }
    Wipe(random, sizeof random);
    uint8_t p[16];
    StretchPassword(password, p, showProgress);
    std::memcpy(Key1, p, 16);
    std::memcpy(Key2, p, 16);
    Sum1 = Carry1 = Sum2 = Carry2 = 0;
    uint8_t a[16], b[16];
    // Encipher works in place, so the plain document keys are copied out first. The second call
    // carries on from the state the first one left, and OpenDocumentKey must decipher in the same
    // order.
    std::memcpy(a, header + 10, 16);
    std::memcpy(b, header + 26, 16);
    Encipher(header + 10, 16);
    Encipher(header + 26, 16);
    std::memcpy(Key1, a, 16);
    std::memcpy(Key2, b, 16);
    Sum1 = Carry1 = Sum2 = Carry2 = 0;
    // Enciphering the header also ran its bytes through the accumulator. It is cleared so that the
    // trailer covers the body alone.
    std::memset(CheckAccumulator, 0, 16);
    CheckIndex = 0;
    Wipe(a, 16);
    Wipe(b, 16);
    Wipe(p, 16);
}

void TEncryptionManager::OpenDocumentKey(uint8_t header[EncryptedHeaderSize], std::string_view password)
{
    uint8_t p[16];
    StretchPassword(password, p, false);
    std::memcpy(Key1, p, 16);
    std::memcpy(Key2, p, 16);
    Sum1 = Carry1 = Sum2 = Carry2 = 0;
    // The header then holds the document keys in plain form. A wrong password raises no error
    // here, it just gives wrong keys; the trailer check in VerifyEncryptedFile finds that out.
    Decipher(header + 10, 16);
    Decipher(header + 26, 16);
    std::memcpy(Key1, header + 10, 16);
    std::memcpy(Key2, header + 26, 16);
    Sum1 = Carry1 = Sum2 = Carry2 = 0;
    std::memset(CheckAccumulator, 0, 16);
    CheckIndex = 0;
    Wipe(p, 16);
}

void TEncryptionManager::MakeTrailer(uint8_t out[16])
{
    uint8_t copy[16];
    // This must follow the last body byte and come before the trailer itself goes through the
    // cipher, which would change the accumulator. The cipher state is left as it was.
    std::memcpy(copy, CheckAccumulator, 16);
    KeyedHash(copy, 16, out);
}

TEncryptionManager& GetEncryptionManager()
{
    auto& slot = ManagerSlot();
    if (!slot) slot.reset(new TEncryptionManager);
    return *slot;
}

// A later manager takes a new seed, so strings protected by the freed one need not come back as
// they were.
void FreeEncryptionManager() { ManagerSlot().reset(); }

std::string PasswordBytes(std::u16string_view password)
{
    std::string out;
    // Each 16-bit unit is encoded by itself in UTF-8 style: U+00E9 gives C3 A9, U+20AC gives E2 82
    // AC. Halves of a surrogate pair become three bytes each. These bytes feed the key, so a
    // changed encoding would lock existing files.
    for (char16_t c : password) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void SetDocPassword(TDoc* doc, std::u16string_view password)
{
    std::string plain = PasswordBytes(password);
    // An empty password removes the protection. ProtectString resets the cipher keys, so this must
    // not run between the blocks of a document.
    DocFileState(doc).Password = password.empty() ? std::string() : GetEncryptionManager().ProtectString(plain);
    WipeString(plain);
}

// Protection keeps the length, so the stored string is empty just when there is no password.
bool DocHasPassword(TDoc* doc) { return !DocFileState(doc).Password.empty(); }

int32_t SafeCopyFormatOf(TDoc* doc)
{
    // A password is enough for the enciphered format, whatever format the document itself has.
    return doc->FileFormat == dfmtCod || DocHasPassword(doc) ? dfmtCod : dfmtRtf;
}

void BuildEncryptedHeader(TDocSaver& saver, uint8_t header[EncryptedHeaderSize])
{
    TDocFileState& state = DocFileState(saver.Doc);
    // Without a password the body would be readable by anyone: nothing is written.
    if (state.Password.empty() || saver.Options.Destination != 0) throw std::runtime_error("no password");
    TEncryptionManager& m = GetEncryptionManager();
    // The password must be unprotected before NewDocumentKey, because UnprotectString wipes the
    // keys when it ends.
    std::string plain = m.UnprotectString(state.Password);
    // Stretching the password shows a progress of its own, so the running one is closed here and
    // the saving status is started anew at the end.
    if (ShowFileProgress) DocServices.EndProgress(false);
    try {
        m.NewDocumentKey(header, plain, ShowFileProgress && !ProgramState().BatchConversionRunning);
    } catch (...) {
        WipeString(plain);
        throw;
    }
    WipeString(plain);
    if (ShowFileProgress && !ProgramState().BatchConversionRunning && !ProgramState().ClipboardCopyRunning) ShowSavingStatus(saver);
}

bool VerifyEncryptedFile(int fd, const std::u16string& path, const std::string& protectedPassword)
{
    const bool progress = ShowFileProgress && !ProgramState().BatchConversionRunning;
    off_t size = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : -1;
    auto readError = [&] {
        AskMessageBox(FormatMessage1("Error reading file \"%s\".", path), mkError, mbOK);
        if (progress) DocServices.EndProgress(false);
        return false;
    };
    if (size < 0) return readError();
    if (progress) BeginFileProgress(size, "CRC check ...");
    // A file too short to hold header and trailer fails like a wrong password, without a read
    // error message.
    if (size < EncryptedMinFileSize) {
        if (progress) DocServices.EndProgress(false);
        return false;
    }
    uint8_t trailer[16];
    if (!PreadAll(fd, trailer, 16, size - 16)) return readError();
    TEncryptionManager& m = GetEncryptionManager();
    // The last 16 bytes are the trailer. A file of 20000 bytes has its body end at 19984 and is
    // read in blocks of 16384 and 3600.
    const off_t bodyEnd = size - 16;
    std::unique_ptr<uint8_t[]> block(new uint8_t[16384]);
    for (off_t pos = 0; pos < bodyEnd;) {
        size_t n = size_t(std::min<off_t>(16384, bodyEnd - pos));
        if (!PreadAll(fd, block.get(), n, pos)) return readError();
        if (pos == 0) {
            std::string plain = m.UnprotectString(protectedPassword);
            // The first block starts with the header, which sets the keys; the rest of that block
            // is already body text and is deciphered from the header's end.
            m.OpenDocumentKey(block.get(), plain);
            WipeString(plain);
            m.Decipher(block.get() + EncryptedHeaderSize, n - EncryptedHeaderSize);
        } else {
            m.Decipher(block.get(), n);
        }
        pos += off_t(n);
        if (progress) DocServices.Progress(pos);
    }
    uint8_t expected[16];
    // The expected value is made before the trailer is deciphered, since Decipher also adds to the
    // accumulator.
    m.MakeTrailer(expected);
    m.Decipher(trailer, 16);
    bool ok = std::memcmp(trailer, expected, 16) == 0;
    // The keys have moved on to the end of the file, so a caller that wants to read the document
    // must open the header again.
    m.ResetKeys();
    if (progress) DocServices.EndProgress(ok);
    return ok;
}

bool UnlockEncryptedDocument(TDocLoader& loader)
{
    TDoc* doc = loader.Doc;
    TDocFileState& state = DocFileState(doc);
    TEncryptionManager& m = GetEncryptionManager();
    // Set when the password came from memory and not from the user. If it fails, the user is asked
    // for one without first being told it was wrong.
    bool suggested = false;
    if (state.Password.empty()) {
        const std::u16string& name = loader.Options.FileName;
        // The password of a previewed file is used for that same file and goes before the one
        // meant for all documents.
        if (!EncryptionMemory.PreviewName.empty() && EqualsIgnoringAsciiCase(name, EncryptionMemory.PreviewName) &&
            !EncryptionMemory.PreviewPassword.empty()) {
            state.Password = EncryptionMemory.PreviewPassword;
            suggested = true;
        } else if (EncryptionMemory.TryAllWithPassword && !EncryptionMemory.AllPassword.empty()) {
            state.Password = EncryptionMemory.AllPassword;
            suggested = true;
        }
    }
    const bool progress = ShowFileProgress && !ProgramState().BatchConversionRunning;
    while (true) {
        if (state.Password.empty()) {
            std::u16string typed;
            if (!DocIOHooks.AskOpenPassword(loader.Options.FileName, typed)) {
                return false;
            }
            SetDocPassword(doc, typed);
            // The typed text is overwritten once its protected form is stored.
            std::fill(typed.begin(), typed.end(), u'\0');
            suggested = false;
        }
        // The check shows its own progress, so the loading progress is closed before it and begun
        // again after it, whatever the result.
        if (progress) DocServices.EndProgress(false);
        bool ok = VerifyEncryptedFile(doc->FileHandle, loader.Options.FileName, state.Password);
        if (progress)
            BeginFileProgress(loader.FileSize, FormatMessage1("Loading document \"%s\" ...", loader.Options.FileName));
        if (ok) break;
        if (!suggested) {
            int answer = AskMessageBox(
                "Incorrect password. Would you like to try opening this encrypted document with another password?",
                mkConfirmation, mbYes | mbNo);
            if (answer != mrYes) {
                // Giving up also clears the password, so the document is not left with one that
                // failed.
                state.Password.clear();
                return false;
            }
        }
        state.Password.clear();
        suggested = false;
    }
    std::string plain = m.UnprotectString(state.Password);
    // The check worked on its own copy of the data and reset the keys. Opening the header in the
    // loader's buffer sets them back to the start of the body, ready for the first block.
    m.OpenDocumentKey(loader.InputBuffer, plain);
    WipeString(plain);
    return true;
}

void RegisterEncryption()
{
    // The bytes are changed in place and the state moves on, so each block must come here once and
    // in file order. FlushOutput leaves the header out of the first one.
    DocIOHooks.Encipher = [](TDocSaver&, uint8_t* data, int32_t count) {
        if (count > 0) GetEncryptionManager().Encipher(data, size_t(count));
        return true;
    };
    DocIOHooks.Decipher = [](TDocLoader& loader, uint8_t* data, int32_t count, bool firstBlock) {
        if (firstBlock) {
            // Length and signature are tested before the user is asked for a password. False
            // stands for a file that is too short, has another signature or was not unlocked.
            if (loader.BufEnd - loader.InputBuffer < EncryptedMinFileSize) return false;
            if (std::memcmp(loader.InputBuffer, EncryptedSignature, 10) != 0) return false;
            if (!UnlockEncryptedDocument(loader)) return false;
        }
        if (count > 0) GetEncryptionManager().Decipher(data, size_t(count));
        return true;
    };
}
