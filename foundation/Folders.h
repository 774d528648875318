#pragma once
// Where the program runs from (installed or portable), its temporary files,
// removable drives and the stored form of paths in the settings. Paths are
// UTF-16 with '/' separators; folders end with '/'.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Format.h"
#include "platform/WinTypes.h"

struct TProgramLocation {
    std::u16string ProgramPath;   // the program file
    std::u16string ProgramFolder; // its folder, ending with '/'
    std::u16string ProgramDrive;  // the mount point it lies on, without a final '/' ("" for "/")
    bool RemovableDrive = false;
    bool Portable = false;
    // Stored paths on a removable program drive are kept relative to it.
    bool DriveRelativePaths = true;
};

const TProgramLocation& ProgramLocation();
// Start-up: path, folder, drive, removable-drive flag and the portable
// decision for the given program file.
void DecideProgramLocation(const std::u16string& programPath);
// Tests, and writing an installed copy's settings from a portable one.
void SetProgramLocation(const TProgramLocation& location);
bool IsPortable();
// The system's program folders (a portable copy is never installed there).
bool IsInsideProgramFiles(const std::u16string& folder);

// Temporary files; kinds of MakeTempFileNameOfKind.
enum { tfkTmp = 0, tfkSafeCopy = 1, tfkRtf = 2, tfkBmp = 3 };
std::u16string GetTempFolder();
std::u16string MakeTempFileName(std::u16string_view extension);
std::u16string MakeTempName(std::u16string_view extension);
std::u16string MakeTempFileNameOfKind(int kind);
std::u16string CreateTempSubfolder();
void CleanTempFolder();
bool TempFileUsable(std::u16string_view name);
// Forgets the computed temporary folder and the name counter (tests).
void ResetTempFolder();

// Drive types as GetDriveTypeW reports them.
constexpr int DRIVE_UNKNOWN = 0;
constexpr int DRIVE_NO_ROOT_DIR = 1;
constexpr int DRIVE_REMOVABLE = 2;
constexpr int DRIVE_FIXED = 3;
constexpr int DRIVE_REMOTE = 4;
constexpr int DRIVE_CDROM = 5;
constexpr int DRIVE_RAMDISK = 6;
// The mount point holding a path (of its nearest existing parent).
std::u16string DriveOf(const std::u16string& path);
int DriveTypeOf(const std::u16string& path);
bool IsRemovableDrive(const std::u16string& path);
// Tests set answers per drive; the cache also holds real answers.
void SetRemovableDriveAnswer(const std::u16string& drive, bool removable);
void ClearRemovableDriveCache();

// "%" + the rest for paths inside the user folder, "%%" + the rest for
// paths on a removable program drive; Windows-written separators are read.
std::u16string EncodeStoredPath(const std::u16string& path);
std::u16string DecodeStoredPath(const std::u16string& text);
// Off while an installed copy's settings are written from a portable copy.
void SetPortableDriveEncoding(bool on);
std::u16string FixPortableDrive(const std::u16string& path);

// The folder part of a file's path, with its closing slash; empty without one.
std::u16string FolderOfPath(const std::u16string& path);
// The extension of a path's file name with its dot, as written ("" when none);
// a "\\" ends a folder as "/" does, for paths written on Windows.
std::u16string ExtensionOf(const std::u16string& path);
std::u16string CurrentFolder();
void PushCurrentFolder();
void PopCurrentFolder();
std::u16string LongPath(const std::u16string& path);

// The path made absolute, with "." and ".." resolved and symbolic links
// followed as far as the path exists.
std::u16string CanonicalPath(const std::u16string& path);
// Whether two paths name the same file: exactly equal once canonical. An
// empty path names no file.
bool SamePath(const std::u16string& a, const std::u16string& b);
// Extensions (".rtf") compare without case.
bool SameExtension(std::u16string_view a, std::u16string_view b);

// Width of a text in pixels, as the canvas of the caller measures it.
using TTextWidth = std::function<int(std::u16string_view)>;
std::u16string EllipsizePath(const std::u16string& path, const TTextWidth& width, int maxWidth, bool full);
// Width limit of paths in menus, in pixels: half the screen, kept between
// 300 and 800 pixels at 96 DPI.
int PathMenuWidth();

std::u16string EscapeAmpersands(std::u16string_view text);
std::u16string RemoveInvalidFileNameChars(std::u16string_view text);
int64_t GetFileSizeByName(const std::u16string& path);
std::u16string FileSizeText(int64_t bytes);
std::u16string FileSizeTextOf(const std::u16string& path);
std::u16string FileSizeTextOfHandle(int fd);
bool RewindFile(int fd);
bool FilesEqual(const std::u16string& a, const std::u16string& b);
bool HasUtf8Bom(const std::u16string& path);
TDateTime FileWriteTime(const std::u16string& path);
TDateTime FileCreationTime(const std::u16string& path);
int64_t DateTimeToSeconds(TDateTime dt);
// Written to a new file that replaces the old one when complete.
bool SaveAnsiTextToFile(const std::u16string& path, std::string_view text);
std::u16string NewGuidText();

class TControl;
// The program's cursor of an id (1..63), made on first use and kept as the
// screen's cursor of that index: 1 arrow, 2 NE-SW, 3 N-S, 4 NW-SE and 5 W-E
// sizing, 6 wait, 7 no entry, 9 I-beam, 20 hand; the program's own drawn
// cursors (8 drag text, 40 drag remove, 41 shift ...) show as the arrow.
HCURSOR GetCursorHandle(int id);
// Sets the control's cursor and shows it at once (around long operations).
void SetCursorNow(TControl* control, int cursor);

bool FileExists(const std::u16string& path);
