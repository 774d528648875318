/*
 * Lists the mounted volumes Qt reports, leaving out those that are read-only, not ready or of a
 * skipped type, and sorts them by mount point.
 */
#include "platform/StorageVolumes.h"

#include <QStorageInfo>

#include <algorithm>

namespace zrv::platform {

std::vector<TStorageVolume> ListStorageVolumes()
{
    // Compared exactly with the type name Qt gives; a type not named here, such as tmpfs, is kept.
    static const char* const skipped[] = {"iso9660", "udf", "proc", "sysfs", "devtmpfs", "devpts", "cgroup",
                                          "cgroup2", "securityfs", "debugfs", "tracefs", "overlay", "squashfs",
                                          "autofs", "mqueue", "hugetlbfs", "pstore", "bpf", "configfs", "fusectl",
                                          "binfmt_misc", "ramfs", "nsfs"};
    std::vector<TStorageVolume> list;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady() || s.isReadOnly())
            continue;
        const std::string type = s.fileSystemType().toStdString();
        if (std::find(std::begin(skipped), std::end(skipped), type) != std::end(skipped))
            continue;
        TStorageVolume v;
        v.Root = s.rootPath().toStdString();
        v.Name = s.displayName().toStdString();
        v.FsType = type;
        list.push_back(std::move(v));
    }
    // The sort makes the result independent of the order Qt reports, with "/" ahead of "/home".
    std::sort(list.begin(), list.end(), [](const TStorageVolume& a, const TStorageVolume& b) { return a.Root < b.Root; });
    return list;
}

}
