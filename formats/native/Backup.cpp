/*
 * Copies or moves a file into the backup folder under a name stamped with its write time, and
 * purges older backups in the same pass. BackupDocumentFile lists the folder, keeps the names
 * SplitBackupFileName can split, drops those past the age limit and sorts the rest into one run
 * per document, oldest first. The runs decide both whether the interval allows a new backup and
 * which old ones go, so the purge has to come before the copy. MakeBackupFileName and
 * SplitBackupFileName must agree on the stamp layout, or new backups would no longer be counted or
 * removed.
 */
#include "formats/native/Backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "foundation/Folders.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Shell.h"
#include "foundation/Settings.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// Indexed by BackupMinDiff clamped to 0..16: setting 3 gives 10 minutes, compared as 600 seconds.
const int32_t BackupIntervalMinutes[17] = {1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 180, 240, 300, 360, 540, 720, 1440};
// Indexed by BackupMaxFiles clamped to 0..9. The last entry means no limit, and the purge by count
// is skipped for it.
const int32_t BackupKeepCounts[10] = {1, 2, 3, 4, 6, 10, 20, 30, 50, std::numeric_limits<int32_t>::max()};

namespace {

// A space, YY-MM-DD, a space and HHMM: 1 + 8 + 1 + 4 characters.
constexpr size_t kStampLength = 14;

// Without a dot the result is the length of the name, so callers that cut there get an empty
// extension.
size_t ExtensionStart(const std::u16string& fileName)
{
    const size_t dot = fileName.rfind(u'.');
    return dot == std::u16string::npos ? fileName.size() : dot;
}

std::u16string FileNamePart(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool WriteTimeOf(const std::u16string& path, time_t& t)
{
    struct stat st {};
    if (::stat(Utf16ToUtf8(path).c_str(), &st) != 0) return false;
    t = st.st_mtime;
    return true;
}

// Group joins the stamped copies of one document whatever their case: "Letter 24-03-05 0917.rtf"
// and "LETTER 24-03-06 1000.rtf" both get "letter.rtf".
struct TBackupEntry {
    std::u16string Path;
    std::u16string Key;   // name without stamp, then the stamp (for sorting)
    std::u16string Group; // name without stamp, lower case
};

// Notes the folder of each file that went, so that BackupDocumentFile can afterwards drop
// sub-folders left empty. A failed removal notes nothing.
bool Remove(const std::u16string& path, std::set<std::u16string>& touchedFolders)
{
    if (!RecycleFile(path)) return false;
    touchedFolders.insert(path.substr(0, path.rfind(u'/')));
    return true;
}

} // namespace

std::u16string MakeBackupFileName(const std::u16string& path, time_t time)
{
    struct tm lt {};
    localtime_r(&time, &lt);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, " %.2d-%.2d-%.2d %.2d%.2d", lt.tm_year % 100, lt.tm_mon + 1, lt.tm_mday,
                  lt.tm_hour, lt.tm_min);
    const size_t slash = path.rfind(u'/');
    const size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    // The extension is sought in the name alone; otherwise a dot in a folder, as in "/a.b/Letter",
    // would receive the stamp.
    const size_t ext = nameStart + ExtensionStart(path.substr(nameStart));
    return path.substr(0, ext) + Utf8ToUtf16(stamp) + path.substr(ext);
}

bool SplitBackupFileName(const std::u16string& fileName, std::u16string& name, std::u16string& stamp)
{
    const size_t ext = ExtensionStart(fileName);
    if (ext < kStampLength) return false;
    // In "Letter 24-03-05 0917.rtf" the extension starts at 20, so the stamp is characters 6 to 19
    // and the name becomes "Letter.rtf".
    const std::u16string s = fileName.substr(ext - kStampLength, kStampLength);
    for (size_t i = 0; i < kStampLength; ++i) {
        const char16_t c = s[i];
        const bool ok = (i == 0 || i == 9) ? c == u' ' : (i == 3 || i == 6) ? c == u'-' : (c >= u'0' && c <= u'9');
        if (!ok) return false;
    }
    // Only a time the program could have written: anything else is not ours.
    const auto two = [&](size_t at) { return int(s[at] - u'0') * 10 + int(s[at + 1] - u'0'); };
    if (two(4) < 1 || two(4) > 12 || two(7) < 1 || two(7) > 31 || two(10) > 23 || two(12) > 59) return false;
    name = fileName.substr(0, ext - kStampLength) + fileName.substr(ext);
    stamp = s;
    return true;
}

std::u16string BackupFolder()
{
    const TLoadSaveOptions* ls = LiveOptions().LoadSave;
    std::u16string folder = ls ? ls->BackupFolder : std::u16string();
    if (folder.empty()) folder = GetProgramFolder(pfUserFolder) + u"Backup";
    return AddTrailingBackslash(folder);
}

bool BackupDocumentFile(TDoc* doc, const std::u16string& path, uint8_t flags)
{
    const TLoadSaveOptions defaults;
    const TLoadSaveOptions& ls = LiveOptions().LoadSave ? *LiveOptions().LoadSave : defaults;
    // A purge runs even with backups switched off, and it does not create the folder.
    if (!(ls.Flags & lsBackupsOn) && !(flags & (bfEvenWhenOff | bfPurgeOnly))) return true;
    const std::u16string folder = BackupFolder();
    if (!(flags & bfPurgeOnly)) ForceFolders(folder);
    bool makeBackup = !(flags & bfPurgeOnly);

    std::vector<std::u16string> files;
    if (FolderExists(folder)) FindFilesRecursive(folder, u"*", files, false);

    // Only names carrying the stamp are ours: whatever else lies in the
    // folder is never deleted.
    std::vector<TBackupEntry> backups;
    for (const std::u16string& f : files) {
        std::u16string name, stamp;
        if (!SplitBackupFileName(FileNamePart(f), name, stamp)) continue;
        const size_t ext = ExtensionStart(name);
        backups.push_back({f, name.substr(0, ext) + stamp + name.substr(ext), LowerForCompare(name)});
    }

    std::set<std::u16string> touchedFolders;
    const time_t now = ::time(nullptr);
    if (ls.Flags & lsBackupAutoRemove) {
        const time_t limit = time_t(std::clamp(ls.BackupAutoRemoveAfter, 1, 3650)) * 86400;
        std::vector<TBackupEntry> kept;
        for (TBackupEntry& b : backups) {
            time_t t = 0;
            // A file that cannot be dated or removed stays in the list and still counts towards
            // its document's limit.
            if (WriteTimeOf(b.Path, t) && now - t > limit && Remove(b.Path, touchedFolders)) continue;
            kept.push_back(std::move(b));
        }
        backups.swap(kept);
    }
    // Makes each group one adjacent run. Inside a run the names differ only in stamp and case, and
    // a stamp written from year down to minute sorts as text in time order within a century, so
    // the last of a run is the newest.
    std::sort(backups.begin(), backups.end(), [](const TBackupEntry& a, const TBackupEntry& b) {
        return a.Group != b.Group ? a.Group < b.Group : LowerForCompare(a.Key) < LowerForCompare(b.Key);
    });

    const std::u16string source = !path.empty() ? path : (doc ? doc->GetDisplayFileName() : std::u16string());
    std::u16string backupName;
    if (flags & bfNamedAfterPath) {
        backupName = FileNamePart(path);
    } else if (doc) {
        backupName = FileNamePart(doc->GetDisplayFileName());
        // Notes.wri is backed up as Notes.rtf, and that name also picks the group whose interval
        // and count apply.
        if (doc->FileFormat == dfmtOdt || doc->FileFormat == dfmtWri)
            backupName = backupName.substr(0, ExtensionStart(backupName)) + u".rtf";
    }
    const std::u16string ownGroup = LowerForCompare(backupName);
    const int32_t keep = BackupKeepCounts[std::clamp(ls.BackupMaxFiles, 0, 9)];
    const bool keepAll = ls.BackupMaxFiles >= 9;
    time_t sourceTime = 0;
    const bool haveSource = !source.empty() && WriteTimeOf(source, sourceTime);

    for (size_t i = 0; i < backups.size();) {
        size_t end = i;
        while (end < backups.size() && backups[end].Group == backups[i].Group) ++end;
        const bool own = !ownGroup.empty() && backups[i].Group == ownGroup;
        if (own && !(flags & bfIgnoreInterval) && !(flags & bfPurgeOnly)) {
            time_t newest = 0;
            // The source's write time is compared, not the current time: with 600 seconds set, a
            // source written 500 seconds after the newest backup's file gets no new backup.
            const int64_t interval = int64_t(BackupIntervalMinutes[std::clamp(ls.BackupMinDiff, 0, 16)]) * 60;
            if (haveSource && WriteTimeOf(backups[end - 1].Path, newest) && sourceTime - newest < interval)
                makeBackup = false;
            // Without a limit nothing is purged by count, so the remaining groups need no visit
            // once the own one is checked.
            if (keepAll) break;
        }
        if (!keepAll) {
            // Room for the new backup only when one is made: a save within the
            // interval must not take the document's last backup away.
            const size_t room = size_t(std::max(0, own && makeBackup ? keep - 1 : keep));
            // Removes from the oldest end: with a limit of 4 and a new backup due, room is 3, so a
            // run of 5 loses its first two and the copy brings it back to 4.
            for (size_t n = end - i; n > room; --n) Remove(backups[i + (end - i - n)].Path, touchedFolders);
        }
        i = end;
    }
    // Sub-folders emptied by this purge go; others were not made for backups.
    const std::u16string root = RemoveTrailingBackslash(folder);
    for (const std::u16string& f : touchedFolders)
        if (f != root && IsFolderEmpty(f)) ::rmdir(Utf16ToUtf8(f).c_str());

    if (!makeBackup || (flags & bfPurgeOnly) || !haveSource) return true;

    std::u16string target = folder;
    if ((ls.Flags & lsBackupSubfolders) && ls.BackupMaxFiles != 0) target += backupName + u"/";
    std::u16string stamped = FileNamePart(MakeBackupFileName(backupName, sourceTime));
    // Takes one character off the stem per pass and marks the cut with dots: "abcdef.rtf" becomes
    // "abcde....rtf", then "abcd....rtf". The old dots must go first, or the next pass would cut a
    // dot instead of a letter and the name would never get shorter.
    while (target.size() + stamped.size() >= 256) {
        const size_t ext = ExtensionStart(stamped);
        std::u16string stem = stamped.substr(0, ext);
        const std::u16string extension = stamped.substr(ext);
        if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, u"...") == 0) stem.resize(stem.size() - 3);
        while (!stem.empty() && stem.back() == u'.') stem.pop_back();
        if (stem.empty()) break;
        stem.pop_back();
        stamped = stem + u"..." + extension;
    }
    ForceFolders(target);
    target += stamped;
    if (doc) {
        doc->BackupMarker = doc->HistoryPos;
        DocFileState(doc).LastBackupTime = now;
    }
    while (true) {
        bool ok;
        if (flags & bfMove) {
            // A rename cannot cross file systems; the fallback copies and then deletes, and counts
            // as done only when both steps worked.
            ok = ::rename(Utf16ToUtf8(source).c_str(), Utf16ToUtf8(target).c_str()) == 0 ||
                 (CopyOneFile(Utf16ToUtf8(source), Utf16ToUtf8(target)) && ::unlink(Utf16ToUtf8(source).c_str()) == 0);
        } else {
            ok = CopyOneFile(Utf16ToUtf8(source), Utf16ToUtf8(target));
        }
        if (ok) return true;
        const std::string text = "Error creating backup file\r\r" + Utf16ToUtf8(target) +
                                 ".\r\rPlease make sure that the file is not locked by another application and "
                                 "there is enough free space on the destination drive.";
        if (AskMessageBox(text, mkError, mbRetry | mbCancel) != mrRetry) return false;
    }
}
