#include "services/find_clip/ClipLibrary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include <unicode/uchar.h>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/UndoText.h"
#include "formats/native/DocIO.h"
#include "formats/native/OpenCatching.h"
#include "foundation/Colors.h"
#include "foundation/Folders.h"
#include "foundation/Fonts.h"
#include "foundation/Imaging.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Shell.h"
#include "layout/PaintBox.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/DesktopFiles.h"
#include "platform/Font.h"
#include "platform/GdiTypes.h"
#include "platform/Graphics.h"
#include "platform/Pen.h"
#include "platform/Unicode.h"
#include "services/find_clip/ClipServices.h"
#include "services/find_clip/FileDialogs.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

TClipLibrary* g_library = nullptr;

std::u16string Lower(std::u16string_view s)
{
    return LowerForCompare(s);
}

bool SameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

bool StartsWithText(std::u16string_view s, std::u16string_view prefix)
{
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// Names sort as the settings' string lists do: without regard to case
// first (each name lower-cased once).
template <class T, class Name>
void SortByName(std::vector<T>& items, Name name)
{
    std::vector<std::pair<std::u16string, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(Lower(name(items[i])), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : name(items[a.second]) < name(items[b.second]);
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(items[k.second]));
    items.swap(sorted);
}

TClipStamp StampOf(const struct stat& st)
{
    return {int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size)};
}

// The name without its extension starts with the (lower-cased) prefix, in any case.
bool StemStartsWith(std::u16string_view name, std::u16string_view lowerPrefix)
{
    const size_t dot = name.rfind(u'.');
    const size_t stem = dot == std::u16string_view::npos || dot == 0 ? name.size() : dot;
    if (lowerPrefix.size() > stem)
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (char16_t(u_tolower(UChar32(name[i]))) != lowerPrefix[i])
            return false;
    return true;
}

std::u16string FileNameOf(std::u16string_view path)
{
    const size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Differences between two scanned trees: 0 none, 1 clips, 2 folders.
int CompareTrees(const TClipLibFolder& a, const TClipLibFolder& b)
{
    if (!SameText(a.DisplayName, b.DisplayName) || a.Children.size() != b.Children.size())
        return rsFoldersChanged;
    int result = rsUnchanged;
    for (size_t i = 0; i < a.Children.size(); ++i) {
        const int child = CompareTrees(*a.Children[i], *b.Children[i]);
        if (child == rsFoldersChanged)
            return rsFoldersChanged;
        result = std::max(result, child);
    }
    if (a.Clips.size() != b.Clips.size())
        return rsClipsChanged;
    for (size_t i = 0; i < a.Clips.size(); ++i)
        if (a.Clips[i].Name != b.Clips[i].Name || !(a.Clips[i].Stamp == b.Clips[i].Stamp))
            return rsClipsChanged;
    return result;
}

// Folders of identical shape: each current folder takes the new clip list.
void MoveClipLists(TClipLibFolder& into, TClipLibFolder& from)
{
    into.Clips = std::move(from.Clips);
    for (size_t i = 0; i < into.Children.size(); ++i)
        MoveClipLists(*into.Children[i], *from.Children[i]);
}

const TClipLibFolder* TopLevelOf(const TClipLibFolder* folder)
{
    if (!folder || !folder->Parent)
        return nullptr;
    while (folder->Parent->Parent)
        folder = folder->Parent;
    return folder;
}

void ForEachClip(const TClipLibFolder& folder, const auto& visit)
{
    for (const TClipEntry& c : folder.Clips)
        visit(folder, c);
    for (const TClipLibFolder* child : folder.Children)
        ForEachClip(*child, visit);
}

} // namespace

// ---- folders ------------------------------------------------------------------------------

TClipLibFolder::TClipLibFolder(TClipLibFolder* parent) : Parent(parent) {}

TClipLibFolder::~TClipLibFolder()
{
    for (TClipLibFolder* c : Children)
        delete c;
}

void TClipLibFolder::Scan(const std::u16string& pathIn)
{
    for (TClipLibFolder* c : Children)
        delete c;
    Children.clear();
    Clips.clear();
    std::u16string path = pathIn;
    if (path.empty() || path.back() != u'/')
        path += u'/';
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!Parent)
        fs::create_directories(Utf16ToUtf8(path + u"Images"), ec);
    Path = path;
    DisplayName = FileNameOf(std::u16string_view(path).substr(0, path.size() - 1));
    for (fs::directory_iterator it(Utf16ToUtf8(path), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden entries, and anything that is neither a file nor a folder.
        if (name.empty() || name[0] == '.')
            continue;
        // One stat gives the kind and the clip's stamp (a typed character rescans).
        struct stat st;
        if (::stat(it->path().c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            auto* child = new TClipLibFolder(this);
            Children.push_back(child);
            child->Scan(path + Utf8ToUtf16(name));
        } else if (S_ISREG(st.st_mode)) {
            Clips.push_back({Utf8ToUtf16(name), StampOf(st)});
        }
    }
    SortByName(Children, [](const TClipLibFolder* f) -> const std::u16string& { return f->DisplayName; });
    SortByName(Clips, [](const TClipEntry& c) -> const std::u16string& { return c.Name; });
}

TClipLibFolder* TClipLibFolder::FindFolderByName(const std::u16string& path)
{
    if (SameText(Path, path))
        return this;
    for (auto it = Children.rbegin(); it != Children.rend(); ++it)
        if (TClipLibFolder* f = (*it)->FindFolderByName(path))
            return f;
    return nullptr;
}

bool IsInClipFolder(const TClipLibFolder* folder, std::u16string_view name)
{
    const TClipLibFolder* top = TopLevelOf(folder);
    return top && SameText(top->DisplayName, name);
}

TClipStamp ClipStampOf(const std::u16string& path)
{
    struct stat st;
    if (::stat(Utf16ToUtf8(path).c_str(), &st) != 0)
        return {};
    return StampOf(st);
}

// ---- the library ----------------------------------------------------------------------------

TClipLibrary::~TClipLibrary()
{
    delete FRoot;
}

int TClipLibrary::Rescan()
{
    auto* fresh = new TClipLibFolder(nullptr);
    fresh->Scan(ClipLibraryFolder());
    int result = rsFoldersChanged;
    if (!FRoot) {
        FRoot = fresh;
    } else {
        result = CompareTrees(*FRoot, *fresh);
        if (result == rsClipsChanged)
            MoveClipLists(*FRoot, *fresh);
        if (result == rsFoldersChanged) {
            delete FRoot;
            FRoot = fresh;
        } else {
            delete fresh;
        }
    }
    if (result != rsUnchanged && Thumbnails)
        Thumbnails->Validate(FRoot);
    return result;
}

std::u16string ClipLibraryFolder()
{
    const TOptionsHolder* o = GetOptionsHolder();
    std::u16string folder =
        o && !o->ClipLibraryFolder.empty() ? o->ClipLibraryFolder : GetProgramFolder(pfUserFolder) + u"Clip Library/";
    if (folder.back() != u'/')
        folder += u'/';
    return folder;
}

TClipLibrary* GetClipLibrary()
{
    if (!g_library)
        g_library = new TClipLibrary;
    return g_library;
}

TClipLibrary* CurrentClipLibrary()
{
    TClipLibrary* lib = GetClipLibrary();
    if (!ClipServices.PanelActive() || !lib->Root()) {
        lib->Rescan();
        MarkClipLibraryChanged();
    }
    return lib;
}

void FreeClipLibrary()
{
    delete g_library;
    g_library = nullptr;
}

void MarkClipLibraryChanged() { GetClipLibrary()->RefreshWanted = true; }
bool ClipLibraryRefreshWanted() { return g_library && g_library->RefreshWanted; }
void ClearClipLibraryRefresh()
{
    if (g_library)
        g_library->RefreshWanted = false;
}

bool IsInClipLibraryFolder(const std::u16string& path)
{
    const std::u16string folder = ClipLibraryFolder();
    return path.size() > folder.size() && SameText(std::u16string_view(path).substr(0, folder.size()), folder);
}

bool ReadDocQuietly(TDoc& doc, const std::u16string& path)
{
    DocFileState(&doc).SuppressOpenError = true;
    TDocOpeningOptions open;
    open.FileName = path;
    open.Format = dfmtDetect;
    const bool ok = OpenDocCatching(doc, open);
    doc.CloseFileHandle();
    return ok;
}

TClipLibFolder* CurrentClipFolder(TClipLibFolder* root)
{
    if (TClipLibFolder* panel = ClipServices.SelectedFolder())
        return panel;
    const std::u16string clip = CurrentClip();
    const size_t slash = clip.rfind(u'/');
    if (!root || slash == std::u16string::npos)
        return nullptr;
    return root->FindFolderByName(clip.substr(0, slash + 1));
}

namespace {

void CollectIn(TClipLibFolder* folder, std::u16string_view prefix, int mode, std::vector<TCollectedClip>& out)
{
    if (mode == 2) {
        if (folder->Parent && StartsWithText(folder->DisplayName, prefix))
            out.push_back({folder->Path, folder});
    } else {
        for (auto it = folder->Clips.rbegin(); it != folder->Clips.rend(); ++it)
            if (StemStartsWith(it->Name, prefix))
                out.push_back({folder->Path + it->Name, folder});
    }
    if (mode == 3)
        return;
    for (TClipLibFolder* child : folder->Children)
        CollectIn(child, prefix, mode, out);
}

} // namespace

void CollectClips(TClipLibFolder* root, std::u16string_view prefixIn, int mode, std::vector<TCollectedClip>& out)
{
    if (!root)
        return;
    const std::u16string lowered = mode == 2 ? std::u16string(prefixIn) : Lower(prefixIn);
    const std::u16string_view prefix = lowered;
    if (mode == 3) {
        if (TClipLibFolder* current = CurrentClipFolder(root))
            CollectIn(current, prefix, 3, out);
        return;
    }
    CollectIn(root, prefix, mode, out);
}

std::u16string CurrentClip()
{
    const TOptionsHolder* o = GetOptionsHolder();
    return o ? o->ClipLib.RecentClip : std::u16string();
}

void SetCurrentClip(const std::u16string& path)
{
    if (TOptionsHolder* o = GetOptionsHolder())
        o->ClipLib.RecentClip = path;
}

int32_t ClipLibFlags()
{
    const TOptionsHolder* o = GetOptionsHolder();
    return o ? o->ClipLib.Flags : clReplaceNames;
}

void SetClipLibFlags(int32_t flags)
{
    if (TOptionsHolder* o = GetOptionsHolder())
        o->ClipLib.Flags = flags;
}

// ---- icons ----------------------------------------------------------------------------------

namespace {

// A page with a folded corner, for systems without an icon theme.
TBitmap* FallbackIcon(int size)
{
    auto* b = new TBitmap;
    b->SetPixelFormat(pf32bit);
    b->SetSize(size, size);
    HDC dc = b->Canvas()->Handle();
    const int l = size / 8, r = size - size / 8, fold = size / 4;
    HPEN pen = CreatePen(PS_SOLID, 1, 0x606060);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, l, 0, nullptr);
    LineTo(dc, r - fold, 0);
    LineTo(dc, r, fold);
    LineTo(dc, r, size - 1);
    LineTo(dc, l, size - 1);
    LineTo(dc, l, 0);
    MoveToEx(dc, r - fold, 0, nullptr);
    LineTo(dc, r - fold, fold);
    LineTo(dc, r, fold);
    SelectObject(dc, old);
    DeleteObject(pen);
    return b;
}

std::u16string ExtensionOfName(std::u16string_view path)
{
    const std::u16string name = FileNameOf(path);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : Lower(std::u16string_view(name).substr(dot));
}

} // namespace

TClipIconCache::~TClipIconCache()
{
    for (auto& [path, icon] : FIcons)
        delete icon;
}

TBitmap* TClipIconCache::GetIcon(const std::u16string& path)
{
    const std::u16string key = Lower(path);
    for (auto& [p, icon] : FIcons)
        if (p == key)
            return icon;
    const std::u16string ext = ExtensionOfName(key);
    // One icon serves every file of a type; icon files show themselves.
    if (ext != u".ico")
        for (auto it = FIcons.rbegin(); it != FIcons.rend(); ++it)
            if (ExtensionOfName(it->first) == ext)
                return it->second;
    const int size = ScaleByDpi(16);
    HBITMAP h = zrv::platform::LoadFileTypeIcon(path, size);
    TBitmap* icon = h ? BitmapOfHandle(h).release() : nullptr;
    if (!icon)
        icon = FallbackIcon(size);
    FIcons.emplace_back(key, icon);
    return icon;
}

// ---- thumbnails -----------------------------------------------------------------------------

namespace {

// The display character of a special-character code that starts a clip.
char16_t GlyphDisplayChar(char16_t c)
{
    switch (c) {
    case chTab: return 0x2192;
    case chParMark: return 0x00B6;
    case chCellEnd:
    case chRowEnd: return 0x00A4;
    case 0x0B:
    case 0x00A0: return 0x00B0;
    case 0x0C:
    case 0x0F: return u'-';
    default: return u' ';
    }
}

std::unique_ptr<TBitmap> BlankThumbnail(int size)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(size, size);
    return b;
}

// The picture centred in the thumbnail, shrunk (halftone) to the inner size.
void DrawPictureThumbnail(TBitmap& thumb, TBitmap& picture, int inner)
{
    const int w = picture.Width(), h = picture.Height();
    int tw = w, th = h;
    if (w > inner || h > inner) {
        const double r = std::max(double(w) / inner, double(h) / inner);
        tw = std::max(2, int(std::lrint(w / r)));
        th = std::max(2, int(std::lrint(h / r)));
    }
    const int size = thumb.Width();
    HDC dc = thumb.Canvas()->Handle();
    HDC src = picture.Canvas()->Handle();
    if (tw == w && th == h) {
        BitBlt(dc, (size - w) / 2, (size - h) / 2, w, h, src, 0, 0, SRCCOPY);
        return;
    }
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, (size - tw) / 2, (size - th) / 2, tw, th, src, 0, 0, w, h, SRCCOPY);
}

// The first character of a document clip in its own font, 18 points.
bool DrawDocumentThumbnail(TBitmap& thumb, const std::u16string& path)
{
    TDoc* doc = NewDocWithoutForm();
    const bool ok = ReadDocQuietly(*doc, path);
    const int32_t first = ok ? doc->StoryFirstParagraph(stMain) : 0;
    TPar* par = ok ? doc->Par(first) : nullptr;
    if (!par || par->Length < 2) {
        delete doc;
        return false;
    }
    const char16_t* text = par->GetText();
    char16_t glyph = u' ';
    for (int32_t i = 0; i < par->Length; ++i)
        if (text[i]) {
            glyph = text[i] < 32 ? GlyphDisplayChar(text[i]) : text[i];
            break;
        }
    par->ReleaseText();
    TCharFormat f;
    FormatAtByte(*par, 0, f);
    std::u16string face = u"Arial";
    if (f[cpFont] != PropUndefined)
        if (TRegFont* r = RegFontOfHandle(f[cpFont]))
            face = r->Name;
    const COLORREF page = PaletteColor(dcPageBackground, 0xFFFFFF);
    const COLORREF ink = f[cpColor] == ColorAuto || f[cpColor] == PropUndefined ? PaletteColor(dcAutoText, 0)
                                                                                 : COLORREF(f[cpColor]);
    delete doc;

    HDC dc = thumb.Canvas()->Handle();
    const int height = -MulDiv(18, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT font = CreateFontW(height, 0, 0, 0, PropSet(f[cpBold]) ? 700 : 400, PropSet(f[cpItalic]),
                             PropSet(f[cpUnderline]), 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, ink);
    SetBkColor(dc, page);
    RECT all{0, 0, thumb.Width(), thumb.Height()};
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    DrawTextW(dc, &glyph, 1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    return true;
}

} // namespace

TInlinePreviewCache::~TInlinePreviewCache() = default;

TBitmap* TInlinePreviewCache::GetThumbnail(const std::u16string& path, const TClipLibFolder* folder)
{
    if (auto it = FEntries.find(path); it != FEntries.end())
        return it->second.Thumbnail.get();
    TEntry e;
    const int size = ScaleByDpi(ThumbnailSize);
    e.Thumbnail = BlankThumbnail(size);
    e.Stamp = ClipStampOf(path);
    try {
        if (IsPictureFileName(path)) {
            if (std::unique_ptr<TBitmap> picture = LoadPictureBitmap(path)) {
                const int inner = IsSymbolsFolder(folder) ? size - ScaleByDpi(SymbolInset) : size;
                DrawPictureThumbnail(*e.Thumbnail, *picture, inner);
                e.PackedSize = uint32_t(picture->Width()) << 16 | uint32_t(picture->Height() & 0xFFFF);
            }
        } else if (!DrawDocumentThumbnail(*e.Thumbnail, path)) {
            e.Thumbnail = BlankThumbnail(size);
        }
    } catch (...) {
        // A clip that cannot be shown keeps an empty thumbnail.
        e.Thumbnail = BlankThumbnail(size);
    }
    TBitmap* out = e.Thumbnail.get();
    FEntries[path] = std::move(e);
    return out;
}

std::u16string TInlinePreviewCache::GetHint(const std::u16string& path) const
{
    auto it = FEntries.find(path);
    if (it == FEntries.end())
        return {};
    const uint32_t packed = it->second.PackedSize;
    return FileNameOf(path) + u"\rSize: " + Utf8ToUtf16(std::to_string(packed >> 16)) + u"x" +
           Utf8ToUtf16(std::to_string(packed & 0xFFFF)) + u" pixels";
}

void TInlinePreviewCache::Clear()
{
    FEntries.clear();
}

void TInlinePreviewCache::Validate(const TClipLibFolder* root)
{
    if (!root)
        return;
    ForEachClip(*root, [&](const TClipLibFolder& folder, const TClipEntry& clip) {
        const std::u16string path = folder.Path + clip.Name;
        auto it = FEntries.find(path);
        if (it != FEntries.end() && !(it->second.Stamp == clip.Stamp)) {
            FEntries.erase(it);
            ClipServices.ClipChanged(path);
        }
    });
}

TInlinePreviewCache& ThumbnailCache()
{
    std::unique_ptr<TInlinePreviewCache>& cache = GetClipLibrary()->Thumbnails;
    if (!cache)
        cache = std::make_unique<TInlinePreviewCache>();
    return *cache;
}

