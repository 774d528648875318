#pragma once
// Backups of saved files: before a file is overwritten, a copy goes into the
// backup folder under a name stamped with the file's write time; the number
// of backups per document, their age and the time between two are kept
// within the settings.
#include <cstdint>
#include <ctime>
#include <string>

class TDoc;

// Flags of BackupDocumentFile.
enum : uint8_t {
    bfIgnoreInterval = 0x01,
    bfMove = 0x02,
    bfEvenWhenOff = 0x04,
    bfPurgeOnly = 0x08,
    bfNamedAfterPath = 0x10,
};

// Backup option bits of the load/save flags.

extern const int32_t BackupIntervalMinutes[17];
extern const int32_t BackupKeepCounts[10];

// The path with " YY-MM-DD HHMM" of that local time inserted before its extension.
std::u16string MakeBackupFileName(const std::u16string& path, time_t time);
// The file name (without folder) split into the name without its stamp and
// the stamp; false when the name carries no valid stamp.
bool SplitBackupFileName(const std::u16string& fileName, std::u16string& name, std::u16string& stamp);
// The backup folder of the settings, ending with '/'.
std::u16string BackupFolder();

// True when the caller may go on; false only when the backup failed and the
// user chose Cancel. path may be empty (the document's own file).
bool BackupDocumentFile(TDoc* doc, const std::u16string& path, uint8_t flags);
