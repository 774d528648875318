#pragma once
// The clip library: the folder "Clip Library" in the user folder, read into
// a tree of folders and clip files; rescans that keep the tree object when
// only clips changed; the clip search of the clip-name popup; the small-icon
// and thumbnail caches; the preview of one clip; the options dialog.
//
// Paths use '/' and folder paths end with it. A clip's change stamp is its
// full modification time and size, so a clip changed on another day at the
// same time of day is still seen as changed.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBitmap;
class TDoc;

struct TClipStamp {
    int64_t MTimeNs = 0;
    int64_t Size = 0;
    bool operator==(const TClipStamp&) const = default;
};

struct TClipEntry {
    std::u16string Name; // file name, no folder
    TClipStamp Stamp;
};

class TClipLibFolder {
public:
    explicit TClipLibFolder(TClipLibFolder* parent);
    ~TClipLibFolder();
    TClipLibFolder(const TClipLibFolder&) = delete;
    TClipLibFolder& operator=(const TClipLibFolder&) = delete;

    // Fills the folder (and its subfolders) from disk.
    void Scan(const std::u16string& path);
    // This folder or a descendant whose path equals path, without regard to case.
    TClipLibFolder* FindFolderByName(const std::u16string& path);

    std::u16string DisplayName;
    std::u16string Path;
    TClipLibFolder* Parent = nullptr;
    std::vector<TClipLibFolder*> Children; // owned, sorted by name
    std::vector<TClipEntry> Clips;         // sorted by name
};

// The folder's top-level folder (itself when top-level) has that name; false for the root.
bool IsInClipFolder(const TClipLibFolder* folder, std::u16string_view name);
inline bool IsImagesFolder(const TClipLibFolder* f) { return IsInClipFolder(f, u"Images"); }
inline bool IsSymbolsFolder(const TClipLibFolder* f) { return IsInClipFolder(f, u"Symbols"); }
inline bool IsTablesFolder(const TClipLibFolder* f) { return IsInClipFolder(f, u"Tables"); }

// Results of TClipLibrary::Rescan.
enum : int { rsUnchanged = 0, rsClipsChanged = 1, rsFoldersChanged = 2 };

class TInlinePreviewCache;

class TClipLibrary {
public:
    TClipLibrary() = default;
    ~TClipLibrary();
    TClipLibrary(const TClipLibrary&) = delete;
    TClipLibrary& operator=(const TClipLibrary&) = delete;

    // 0 unchanged, 1 clips merged into the same tree, 2 tree replaced.
    int Rescan();
    TClipLibFolder* Root() const { return FRoot; }
    // Clips or options changed since the panel last rebuilt its tree.
    bool RefreshWanted = false;
    // The clips' thumbnails (ThumbnailCache), made on first need and freed
    // with the library.
    std::unique_ptr<TInlinePreviewCache> Thumbnails;

private:
    TClipLibFolder* FRoot = nullptr;
};

// The library folder, ending with '/'.
std::u16string ClipLibraryFolder();
// The one library, made on first need; freed at exit.
TClipLibrary* GetClipLibrary();
// The library with its tree current: rescanned (and the panel told to
// refresh) unless the panel, as the active tool, keeps it current itself.
TClipLibrary* CurrentClipLibrary();
void FreeClipLibrary();
// The library changed on disk (a clip was saved): the next refresh rescans.
void MarkClipLibraryChanged();
bool ClipLibraryRefreshWanted();
void ClearClipLibraryRefresh();
// The path lies in the library folder or below it.
bool IsInClipLibraryFolder(const std::u16string& path);
// Reads a document file into doc, its format detected, with no message when
// it fails, and lets go of the file; false when it did not open.
bool ReadDocQuietly(TDoc& doc, const std::u16string& path);

// One result of CollectClips: a clip's path, or a folder's path ending in '/'.
struct TCollectedClip {
    std::u16string Path;
    TClipLibFolder* Folder = nullptr;
    bool IsFolder() const { return !Path.empty() && Path.back() == u'/'; }
};
// The clip-name popup's search: mode 1 clips of every folder, 2 folders,
// 3 clips of the current folder, whose names (without extension) start with
// prefix in any case.
void CollectClips(TClipLibFolder* root, std::u16string_view prefix, int mode, std::vector<TCollectedClip>& out);
// The current folder of mode 3: the panel's selected folder, else the current clip's.
TClipLibFolder* CurrentClipFolder(TClipLibFolder* root);

// The current clip (setting ClipLib/RecentClip), which "Insert clip" inserts.
std::u16string CurrentClip();
void SetCurrentClip(const std::u16string& path);

// Options of section ClipLib, Flags.
enum : int32_t { clThumbnails = 0x01, clShowPreview = 0x02, clReplaceNames = 0x04 };
int32_t ClipLibFlags();
void SetClipLibFlags(int32_t flags);

// Thumbnail size at 96 DPI, and the inset of clips under "Symbols".
constexpr int ThumbnailSize = 40;
constexpr int SymbolInset = 10;

// One small icon per file type (".ico" files each their own).
class TClipIconCache {
public:
    ~TClipIconCache();
    // The icon of the file as a 16 x 16 bitmap (owned by the cache).
    TBitmap* GetIcon(const std::u16string& path);
    size_t Count() const { return FIcons.size(); }

private:
    std::vector<std::pair<std::u16string, TBitmap*>> FIcons; // lower-cased path
};

// Thumbnails of clips, kept until cleared or stale.
class TInlinePreviewCache {
public:
    ~TInlinePreviewCache();
    // The clip's 40 x 40 thumbnail (owned by the cache); an empty (white)
    // one when the clip cannot be shown.
    TBitmap* GetThumbnail(const std::u16string& path, const TClipLibFolder* folder);
    // "name\rSize: WxH pixels" of a cached picture clip; empty otherwise.
    std::u16string GetHint(const std::u16string& path) const;
    void Clear();
    // Drops the entries of clips whose stamp changed.
    void Validate(const TClipLibFolder* root);
    bool Cached(const std::u16string& path) const { return FEntries.count(path) > 0; }

private:
    struct TEntry {
        uint32_t PackedSize = 0; // width << 16 | height for pictures
        TClipStamp Stamp;
        std::unique_ptr<TBitmap> Thumbnail;
    };
    std::map<std::u16string, TEntry> FEntries;
};
TInlinePreviewCache& ThumbnailCache();

// The clip's stamp on disk now.
TClipStamp ClipStampOf(const std::u16string& path);

// The preview window of one clip.
void ShowClipPreview(const std::u16string& path);
// "Clip Library Options" (command 5215).
void ShowClipLibraryOptions();
