/*
 * Keeps small tagged records in one memory block per file: a four-byte tag, a four-byte
 * little-endian length, then the data. Load trims the block to whole records, after which Read and
 * Write step from header to header. Write changes memory alone, so Save must follow. At start-up
 * the folder change takes its request from the user file, copies the folder, saves the new
 * location and, for a move, then clears the old one.
 */
#include "foundation/SysData.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Program.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "platform/ByteOrder.h"
#include "platform/FileIO.h"
#include "platform/Registry.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The user's and the common system-data files, read at first use and freed
// together.
struct TSysDataFiles {
    TSysData* User = nullptr;
    TSysData* Common = nullptr;
};
TSysDataFiles g_files;

// Offset of the first record with the tag byte, or -1.
int32_t FindRecord(const TSysData* d, uint8_t tag)
{
    // Lengths are taken as they stand, so the block must have passed Validate. A record with 3
    // data bytes takes 11 in all, which puts the next header at offset 11.
    int32_t pos = 0;
    while (d->Length() - pos >= 8) {
        uint32_t n = GetLE32(d->Data() + pos + 4);
        if (d->Data()[pos] == tag)
            return pos;
        pos += 8 + int32_t(n);
    }
    return -1;
}

// After a move was saved: a source file goes only when its copy at the
// destination holds the same bytes; folders go when they are empty then.
void RemoveMovedFiles(const std::string& from, const std::string& to)
{
    for (const auto& n : FolderNames(from)) {
        std::string src = from + "/" + n, dst = to + "/" + n;
        struct stat st;
        // lstat does not follow links, so a symbolic link counts as neither folder nor file and
        // stays.
        if (lstat(src.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            RemoveMovedFiles(src, dst);
            rmdir(src.c_str());
        } else if (S_ISREG(st.st_mode) && FilesEqual(Utf8ToUtf16(src), Utf8ToUtf16(dst)))
            unlink(src.c_str());
    }
}

}

void TSysData::Load()
{
    LoadFromFileOrEmpty(FFileName);
    Validate();
}

void TSysData::Validate()
{
    // Cuts the block at the first record that does not fit. With 20 bytes and a first length of 4,
    // pos becomes 12; a second header claiming 5 bytes has 0 left, so the block shrinks to 12.
    int32_t pos = 0;
    while (Length() - pos >= 8) {
        int32_t n = int32_t(GetLE32(Data() + pos + 4));
        if (n < 0 || n > Length() - pos - 8)
            break;
        pos += 8 + n;
    }
    if (pos < Length())
        SetLength(pos);
}

std::string TSysData::Read(uint8_t tag) const
{
    int32_t pos = FindRecord(this, tag);
    if (pos < 0)
        return {};
    uint32_t n = GetLE32(Data() + pos + 4);
    return std::string(reinterpret_cast<const char*>(Data() + pos + 8), n);
}

void TSysData::Write(uint8_t tag, std::string_view data)
{
    int32_t pos = FindRecord(this, tag);
    if (pos >= 0) {
        uint32_t n = GetLE32(Data() + pos + 4);
        if (n == data.size()) {
            if (n)
                std::memcpy(Data() + pos + 8, data.data(), n);
            return;
        }
        // A changed length moves the record to the end, so record order carries no meaning.
        DeleteData(pos, int32_t(8 + n));
    }
    AddInt(tag);
    AddInt(int32_t(data.size()));
    AddData(data.data(), int32_t(data.size()));
}

bool TSysData::Save() const
{
    std::string path = Utf16ToUtf8(FFileName);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos)
        ForceFolders(Utf8ToUtf16(path.substr(0, slash)));
    return zrv::platform::ReplaceFileContents(path, AnsiText());
}

TSysData* GetSysData()
{
    if (!g_files.User) {
        g_files.User = new TSysData(GetProgramFolder(pfUserData) + u"zrv.dat");
        g_files.User->Load();
    }
    return g_files.User;
}

TSysData* GetCommonSysData()
{
    if (!g_files.Common) {
        g_files.Common = new TSysData(GetProgramFolder(pfCommonData) + u"zrv_common.dat");
        g_files.Common->Load();
    }
    return g_files.Common;
}

void FreeSysData()
{
    // Pointers from the getters are dead after this and unsaved writes are lost; the next getter
    // call reads the file again.
    delete g_files.User;
    g_files.User = nullptr;
    delete g_files.Common;
    g_files.Common = nullptr;
}

int ReadGuiZoom(const TSysData* data)
{
    std::string s = data->Read(sdGuiZoom);
    // Six digits at most keep v below 1000000, so the sum cannot overflow an int.
    if (s.empty() || s.size() > 6)
        return 100;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return 100;
        v = v * 10 + (c - '0');
    }
    return v >= 100 && v <= 150 ? v : 100;
}

void ApplyUserFolderChange(bool uninstall)
{
    if (IsPortable())
        return;
    TSysData* sd = GetSysData();
    std::string current = sd->Read(sdUserFolder);
    if (uninstall)
        return;
    std::string requested = sd->Read(sdRequestedUserFolder);
    if (requested == current)
        return;
    auto resolve = [](const std::string& s) {
        return s.empty() ? DefaultUserFolder() : AddTrailingBackslash(Utf8ToUtf16(s));
    };
    std::u16string from = resolve(current), to = resolve(requested);
    bool accept = !ProgramHooks().AnotherInstanceRunning();
    bool moveSource = false;
    if (accept && FolderExists(from) && !IsFolderEmpty(from)) {
        TFolderTransfer mode = ftMove;
        bool overwrite = true;
        if (!MsgHooks().ChangeUserFolder(mode, overwrite))
            accept = false;
        else if (mode != ftIgnore) {
            // The source of a move is emptied only after the new location
            // was saved below.
            if (!CopyFolderTree(from, to, overwrite, false))
                accept = false;
            else
                moveSource = mode == ftMove;
        }
    }
    // A refused or failed change writes the current folder back as the request, so both records
    // agree and the next start does not ask again.
    std::string finalFolder = current;
    if (accept) {
        ForceFolders(to);
        finalFolder = requested;
        sd->Write(sdUserFolder, finalFolder);
    }
    sd->Write(sdRequestedUserFolder, finalFolder);
    bool saved = sd->Save();
    if (!saved)
        AskFileAccessError(sd->FileName(), 1);
    if (accept && saved) {
        ResetProgramFolders();
        // Different records can name one folder, such as an empty record and the default path
        // written out. Without this test each file would equal itself and be deleted.
        if (moveSource && from != to)
            RemoveMovedFiles(Utf16ToUtf8(RemoveTrailingBackslash(from)), Utf16ToUtf8(RemoveTrailingBackslash(to)));
    }
}
