#pragma once
// The system data file: tagged records read before any settings (the user
// folder, a requested move of it, the interface zoom).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Memory.h"

enum : uint8_t { sdUserFolder = 6, sdRequestedUserFolder = 7, sdGuiZoom = 8 };

class TSysData : public TMemory {
public:
    explicit TSysData(std::u16string fileName) : FFileName(std::move(fileName)) {}

    const std::u16string& FileName() const { return FFileName; }
    void Load();
    void Validate();
    std::string Read(uint8_t tag) const;
    void Write(uint8_t tag, std::string_view data);
    // New file beside the old one, renamed over it when complete; false
    // (old file kept) on failure.
    bool Save() const;

private:
    std::u16string FFileName;
};

// "zrv.dat" in the per-user data folder (made on first use).
TSysData* GetSysData();
// "zrv_common.dat" in the common data folder.
TSysData* GetCommonSysData();
// Frees both (done routine; tests, after changing the folders).
void FreeSysData();

// Record 8: 100..150, anything else 100.
int ReadGuiZoom(const TSysData* data);

// Start-up: applies a requested move of the user folder (dialog answers
// come through MsgHooks().ChangeUserFolder). uninstall is the `ui` switch.
void ApplyUserFolderChange(bool uninstall);
