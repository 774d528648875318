#pragma once
// The tables that tie document formats and picture types to extensions,
// format names and file-dialog filters, and the routines that work on all
// open documents at once: copies for zipping or mailing, the mail hand-off,
// the files of a drop and re-layout of every window.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;

constexpr int32_t DocFormatCount = 7;
constexpr int32_t NoFormat = int32_t(0x80000000);
constexpr uint8_t NoPictureType = 255;

struct TDocFormatEntry {
    const char* Name;        // as the settings write it
    const char16_t* Extension;
    const char* FilterName;
};
extern const TDocFormatEntry DocFormats[DocFormatCount];

// 1-based entries of the save filter, which lists only writable formats.
int32_t SaveFilterIndexToFormat(int32_t index);
int32_t FormatToSaveFilterIndex(int32_t format);
// The code of a format name (exact comparison), else NoFormat.
int32_t FormatFromName(const std::string& name);
// The picture type of a file name's extension (".jpeg" is 3), or 255.
uint8_t PictureTypeOfFileName(const std::u16string& path);
// The file name of a path (the part after the last '/').
std::u16string FileNameOf(const std::u16string& path);

std::u16string BuildOpenFilter();
std::u16string BuildSaveFilter();
std::u16string BuildPictureFilter(bool includeSvg, bool withAll);

// Every window laid out again and its zoom applied again.
void RelayoutAllDocForms();
void RebuildAllLayouts();

// The paths of a drop in drop order: shortcuts give their targets and, in
// mode 1, an Internet shortcut becomes a temporary file holding its address.
std::vector<std::u16string> GetDroppedFileList(const std::vector<std::u16string>& drop, int mode);

struct TPreparedFile {
    std::u16string Path;
    bool Temporary = false;
};
// One file per document: its own, or a temporary copy (for a new,
// modified or copied document) under its own name. False when a copy failed;
// the copies made so far are deleted then.
bool PrepareDocumentFiles(const std::vector<TDoc*>& docs, std::vector<TPreparedFile>& files);
void DeleteTemporaryCopies(const std::vector<TPreparedFile>& files);
bool SaveDocumentsAsZip(const std::vector<TDoc*>& docs, const std::u16string& zipPath);
bool SendDocumentsByEmail(const std::vector<TDoc*>& docs);
// Copies the files under their names (a taken name gets " (n)") into a new
// private folder and hands them to the mail client; false after the error.
bool SendFilesByEmail(const std::vector<std::u16string>& names, const std::vector<std::u16string>& files);
// The attachment names for the names given: "%s (%d)%s" for a repeat.
std::vector<std::u16string> AttachmentNames(const std::vector<std::u16string>& names);
// Private folders made for mail attachments; removed at exit.
void RemoveMailFolders();
