#pragma once
// The files that the setup program carries and installs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TAttachedFile {
    std::string Name; // UTF-8, '\' separators as in the payload
    uint32_t Size = 0;
    double Date = 0;  // last-write time as a day count, local time
    size_t DataOffset = 0;
};

struct TFileToInstall {
    const TAttachedFile* Entry = nullptr;
    std::string TargetPath;
    bool Logged = true;
    // Where the file goes: below BaseFolder, through the folders of Parts.
    std::string BaseFolder;
    std::vector<std::string> Parts;
};

class TAttachedFiles {
public:
    static constexpr int ComponentCount = 4;

    // Inflates and splits a payload; ESetupDamaged when it does not inflate,
    // its records run past the end or a name would leave the target folder.
    TAttachedFiles(const uint8_t* compressed, size_t size);
    // The payload resource "FILES" of the running setup program.
    static std::unique_ptr<TAttachedFiles> FromSetupProgram();
    ~TAttachedFiles();
    TAttachedFiles(const TAttachedFiles&) = delete;
    TAttachedFiles& operator=(const TAttachedFiles&) = delete;

    bool ExtractFile(const TAttachedFile* entry, const std::string& name, const std::string& targetPath);
    bool ExtractFile(const TFileToInstall& item);
    int64_t GetComponentSize(const std::string& fileList, const std::string& destination) const;
    bool AddFiles(const std::string& nameOrPrefix, const std::string& destination, int mode, int component);
    void ClearComponent(int component);

    const uint8_t* DataOf(const TAttachedFile& e) const { return Buffer.data() + e.DataOffset; }
    size_t InflatedSize() const { return Buffer.size(); }

    std::vector<TAttachedFile> Entries;
    std::vector<TFileToInstall> ComponentFiles[ComponentCount];
    std::vector<std::string> PublicFiles;
    bool OverwriteAll = false;
    bool FullTargetPath = false; // AddFiles' destination is the file itself
    std::string PublicFolder;    // ends with '/'

private:
    bool AddFileToInstall(const TAttachedFile& e, const std::string& destination, int requestedMode,
                          int effectiveMode, int component);
    bool WriteEntry(const TAttachedFile& e, const std::string& target, const std::string& base,
                    const std::vector<std::string>& parts);
    std::vector<uint8_t> Buffer;
};

// Text of the retry box; %s is the target path.
extern const char* const CannotCreateFileMsg;

// Names of the payload: the Western ANSI code page to UTF-8 and back
// (false when a character has no place in it).
std::string AnsiToUtf8(std::string_view s);
bool Utf8ToAnsi(std::string_view s, std::string& out);
