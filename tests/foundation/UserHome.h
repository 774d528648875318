#pragma once
// A fresh user home for tests of settings, folders and the shell: the XDG folders, the key store
// and every cached folder point into a new scratch folder.
#include "foundation/Folders.h"
#include "foundation/Shell.h"
#include "foundation/SysData.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zrv::test {

inline std::string FreshUserHome()
{
    std::string home = ScratchDir();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    zrv::platform::SetRegistryFileName(home + "/.config/zrv/registry");
    FreeSysData();
    ResetProgramFolders();
    ResetTempFolder();
    SetProgramLocation({});
    return home;
}

}
