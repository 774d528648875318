#pragma once
// The mounted file systems a copy of the program can be written to (the
// stand-in for drive letters): each with its mount point and name.
#include <string>
#include <vector>

namespace zrv::platform {

struct TStorageVolume {
    std::string Root;   // the mount point, without a final '/' except for "/"
    std::string Name;   // the volume's label, or its device
    std::string FsType;
};

// Writable, ready volumes; no optical discs and no pseudo file systems.
std::vector<TStorageVolume> ListStorageVolumes();

}
