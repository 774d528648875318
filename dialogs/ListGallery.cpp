/*
 * Keeps one process-wide list gallery: a hidden document whose lists are the entries, plus a
 * per-kind index of pointers into it (bulleted, numbered, outline). The document is loaded on
 * first use, from the RTF text kept in the options or, failing that, from the built-in resource
 * with picture bullets from the clip folder added. Edits change the document first, then rebuild
 * the index, and mark the gallery as customised. Which entry is a kind's default is kept in the
 * general options as a position within that kind, so deleting or moving entries has to recompute
 * it.
 */
#include "dialogs/ListGallery.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "editing/Paste.h"
#include "formats/native/DocIO.h"
#include "foundation/Imaging.h"
#include "foundation/Memory.h"
#include "foundation/PNG.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/Graphics.h"
#include "platform/Resources.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"

namespace {

// Kinds holds borrowed pointers to the lists in Doc, in document order. Any change to the
// document's lists makes it stale until RebuildKinds runs.
struct TGallery {
    TDoc* Doc = nullptr;
    std::vector<TAutoList*> Kinds[3];
};

TGallery& Gallery()
{
    static TGallery g;
    return g;
}

// Empty input counts as a failed open, which is how LoadListGallery falls through to the built-in
// gallery when nothing is stored.
bool OpenRtf(TDoc& doc, const void* data, size_t size)
{
    if (size == 0)
        return false;
    TDocOpeningOptions options;
    InitOpeningOptions(options, data, int32_t(size));
    options.Format = dfmtRtf;
    DocFileState(&doc).SuppressOpenError = true;
    return doc.Open(options);
}

// The vectors are emptied before the document is tested, so without a document or lists each kind
// ends up empty rather than stale. They are refilled in place, so references to them stay valid
// but their contents change.
void RebuildKinds()
{
    TGallery& g = Gallery();
    for (auto& k : g.Kinds)
        k.clear();
    if (!g.Doc || !g.Doc->Lists)
        return;
    for (int i = 0; i < g.Doc->Lists->Count(); ++i) {
        TAutoList* l = g.Doc->Lists.At(i);
        g.Kinds[std::clamp(l->Kind(), 0, 2)].push_back(l);
    }
}

void FreeGalleryDoc()
{
    TGallery& g = Gallery();
    if (g.Doc) {
        delete g.Doc;
    }
    g.Doc = nullptr;
    // These pointers lead into the document just deleted, so they must go with it.
    for (auto& k : g.Kinds)
        k.clear();
}

// The hanging indent made room for a picture: 90 twips at a time until it
// is at least 105 % of the picture's width.
void FitIndentToPicture(TListLevel& level, int32_t pictureWidth)
{
    int32_t first = GetParAttr(level.ParFormat, ppFirstIndent);
    int32_t left = GetParAttr(level.ParFormat, ppLeftIndent);
    if (first == PropUndefined || left == PropUndefined)
        return;
    // Worked in 64 bits so the product cannot overflow. With a width of 360, 378 is needed: a
    // first indent of -360 and a left indent of 360 become -450 and 450 after one step. Their sum
    // stays the same, so the bullet keeps its position and only the text moves.
    const int64_t needed = int64_t(pictureWidth) * 105 / 100;
    while (-int64_t(first) < needed) {
        first -= 90;
        left += 90;
    }
    SetParAttr(level.ParFormat, ppFirstIndent, first);
    SetParAttr(level.ParFormat, ppLeftIndent, left);
}

// The pictures of the "Bullets" clip folder as bulleted entries after the
// last bulleted list.
void AddPictureEntries(TDoc& doc)
{
    if (!doc.Lists || doc.Lists->Count() == 0)
        return;
    // Ends up just past the last bulleted list: kinds 0, 0, 1, 2 give 2. Each insertion then
    // advances it, so the pictures keep the order of the files.
    int insertAt = 0;
    for (int i = 0; i < doc.Lists->Count(); ++i)
        if (doc.Lists.At(i)->Kind() == 0)
            insertAt = i + 1;
    const TAutoList* model = doc.Lists.At(0);
    for (const std::u16string& file : ListGalleryHooks().BulletFolder().Files) {
        TShape* shape = LoadGalleryPicture(doc, file);
        if (!shape)
            continue;
        shape->Flags |= shPictureBullet;
        TAutoList* entry = NewAutoList();
        entry->Assign(*model);
        entry->Levels[0].PictureBullet = shape->Handle;
        FitIndentToPicture(entry->Levels[0], shape->Props->NaturalWidth);
        doc.Lists->Insert(insertAt++, entry);
    }
}

// Takes the shape out of the document's list before deleting it, so the list is not left with a
// dangling pointer.
void DropShape(TDoc& doc, TShape* shape)
{
    doc.Shapes->Remove(shape);
    delete shape;
    ShapeListChanged(doc);
}

void EnsureLastParagraphNotEmpty(TDoc& doc)
{
    const int32_t n = doc.ParCount();
    if (n == 0)
        return;
    TPar* last = doc.Par(n - 1);
    if (doc.GetParLength(n - 1) == 0) {
        last->AppendCode(icSpecial, scParMark);
        last->Normalize();
    }
}

// The result is a pointer that callers also write through. Without general options it leads to a
// static array, so a chosen default then lasts only as long as the process. kind must be 0 to 2.
int32_t* DefaultSetting(int kind)
{
    TGeneralOptions* g = LiveOptions().General;
    static int32_t fallback[3] = {};
    if (!g)
        return &fallback[kind];
    return kind == 0 ? &g->DefBulList : kind == 1 ? &g->DefNumList : &g->DefOutlList;
}

// Finds the list by address, not by content, and returns its position within its kind, not within
// the document. kind is set even when the result is -1.
int KindIndexOf(const TAutoList* list, int& kind)
{
    kind = std::clamp(list->Kind(), 0, 2);
    const auto& v = Gallery().Kinds[kind];
    const auto it = std::find(v.begin(), v.end(), list);
    return it == v.end() ? -1 : int(it - v.begin());
}

} // namespace

const char16_t* ListKindName(int kind)
{
    switch (kind) {
    case 0: return u"simple bulleted";
    case 1: return u"simple numbered";
    default: return u"outline";
    }
}

TListGalleryHooks& ListGalleryHooks()
{
    static TListGalleryHooks hooks;
    return hooks;
}

TBulletFolder ReadBulletFolder()
{
    TBulletFolder out;
    TOptionsHolder* holder = GetOptionsHolder();
    if (!holder || holder->ClipLibraryFolder.empty())
        return out;
    std::u16string folder = holder->ClipLibraryFolder;
    if (folder.back() != u'/')
        folder += u'/';
    folder += u"Images/Bullets/";
    std::error_code ec;
    if (!std::filesystem::is_directory(zrv::platform::Utf16ToUtf8(folder), ec))
        return out;
    out.Path = folder;
    for (const auto& e : std::filesystem::directory_iterator(zrv::platform::Utf16ToUtf8(folder), ec))
        if (e.is_regular_file(ec))
            out.Files.push_back(zrv::platform::Utf8ToUtf16(e.path().string()));
    // Directory iteration has no defined order; sorting keeps the picture entries in the same
    // order from one load to the next.
    std::sort(out.Files.begin(), out.Files.end());
    return out;
}

// Loads a picture into the document and re-encodes it as a colour-reduced PNG, whatever its source
// format. Failures give nullptr, and a shape already added is dropped first, so one unreadable
// file costs only its own entry.
TShape* LoadGalleryPicture(TDoc& doc, const std::u16string& file)
{
    const uint8_t kind = PictureKindOfFileName(file);
    TShape* shape = nullptr;
    try {
        shape = kind == 255 ? nullptr : LoadPictureShape(doc, file, kind, 1);
    } catch (...) {
        shape = nullptr;
    }
    if (!shape)
        return nullptr;
    std::unique_ptr<TBitmap> bitmap(shape->Picture && shape->Props ? shape->Picture->CreateBitmap() : nullptr);
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
        DropShape(doc, shape);
        return nullptr;
    }
    try {
        ReduceBitmapColors(bitmap.get());
        TPNGImage png;
        png.Assign(bitmap.get());
        TMemoryStream out;
        png.SaveToStream(&out);
        shape->Picture->Kind = gkPng;
        shape->Picture->ColorCount = 0;
        shape->Picture->SetSourceBytes(static_cast<const uint8_t*>(out.Memory()), out.Size());
    } catch (...) {
        DropShape(doc, shape);
        return nullptr;
    }
    // 15 twips per pixel, that is 96 dpi: a bitmap 24 pixels wide gets 360, the unit
    // FitIndentToPicture compares with the indents.
    shape->Props->NaturalWidth = bitmap->Width() * 15;
    shape->Props->NaturalHeight = bitmap->Height() * 15;
    return shape;
}

// Does nothing once a gallery is loaded. The first pass tries the stored text unless fromResource
// is set; a second pass, on the built-in gallery, runs only if the first left some kind empty. The
// second result is kept even if incomplete.
void LoadListGallery(bool fromResource)
{
    TGallery& g = Gallery();
    if (g.Doc)
        return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        g.Doc = NewDocWithoutForm();
        DocFileState(g.Doc).SaveAllLists = true;
        std::string stored;
        if (!fromResource && attempt == 0)
            if (TOptionsHolder* holder = GetOptionsHolder())
                stored = holder->ListGallery;
        // Assumes a customised gallery; the fallback below clears the flag again when the stored
        // text is missing or does not open.
        SetGalleryChanged(true);
        if (!OpenRtf(*g.Doc, stored.data(), stored.size())) {
            FreeGalleryDoc();
            g.Doc = NewDocWithoutForm();
            DocFileState(g.Doc).SaveAllLists = true;
            const std::span<const uint8_t> data = zrv::platform::FindResourceData("LSTGAL", "LSTGAL");
            OpenRtf(*g.Doc, data.data(), data.size());
            AddPictureEntries(*g.Doc);
            SetGalleryChanged(false);
        }
        EnsureLastParagraphNotEmpty(*g.Doc);
        RebuildKinds();
        // A saved default may not fit the gallery now loaded: index 7 among 5 entries goes back to
        // 0.
        for (int kind = 0; kind < 3; ++kind)
            if (*DefaultSetting(kind) < 0 || *DefaultSetting(kind) >= int32_t(g.Kinds[kind].size()))
                *DefaultSetting(kind) = 0;
        const bool complete = std::all_of(std::begin(g.Kinds), std::end(g.Kinds), [](auto& v) { return !v.empty(); });
        if (complete || attempt == 1)
            return;
        // A stored gallery that lacks a kind gives way to the built-in one.
        FreeGalleryDoc();
        // The saved positions referred to the gallery just dropped and mean nothing in the
        // built-in one.
        for (int kind = 0; kind < 3; ++kind)
            *DefaultSetting(kind) = 0;
        fromResource = true;
    }
}

void FreeListGallery() { FreeGalleryDoc(); }

bool ListGalleryLoaded() { return Gallery().Doc != nullptr; }

TDoc* ListGalleryDoc()
{
    LoadListGallery(false);
    return Gallery().Doc;
}

// Returns the live index, not a copy. Adding, deleting, moving or replacing an entry refills it,
// so don't iterate over it while editing.
const std::vector<TAutoList*>& GalleryKindList(int kind)
{
    LoadListGallery(false);
    return Gallery().Kinds[std::clamp(kind, 0, 2)];
}

std::vector<TAutoList*> GalleryLists()
{
    std::vector<TAutoList*> out;
    if (TDoc* doc = ListGalleryDoc())
        for (int i = 0; doc->Lists && i < doc->Lists->Count(); ++i)
            out.push_back(doc->Lists.At(i));
    return out;
}

int32_t& GalleryDefaultIndex(int kind) { return *DefaultSetting(std::clamp(kind, 0, 2)); }

// Falls back to the first entry when the saved index is out of range, so a kind with entries
// always has a default.
TAutoList* GalleryDefaultList(int kind)
{
    const auto& v = GalleryKindList(kind);
    if (v.empty())
        return nullptr;
    const int32_t i = GalleryDefaultIndex(kind);
    return v[size_t(i >= 0 && i < int32_t(v.size()) ? i : 0)];
}

bool IsGalleryDefault(const TAutoList* list)
{
    return list && GalleryDefaultList(std::clamp(list->Kind(), 0, 2)) == list;
}

bool IsGalleryChanged()
{
    const TGeneralOptions* g = LiveOptions().General;
    return g && (g->Flags & goCustomListGallery);
}

void SetGalleryChanged(bool changed)
{
    if (TGeneralOptions* g = LiveOptions().General) {
        if (changed)
            g->Flags |= goCustomListGallery;
        else
            g->Flags &= ~uint32_t(goCustomListGallery);
    }
}

// The place after the last list of the same or a lower kind: with kinds 0, 0, 1, 2 a numbered list
// goes to 3 and a bulleted one to 2.
int GalleryInsertIndex(const TAutoList& list)
{
    TDoc* doc = ListGalleryDoc();
    int at = 0;
    for (int i = 0; doc && doc->Lists && i < doc->Lists->Count(); ++i)
        if (doc->Lists.At(i)->Kind() <= list.Kind())
            at = i + 1;
    return at;
}

TAutoList* FindGalleryList(const TAutoList& list)
{
    for (TAutoList* l : GalleryLists())
        if (SameAutoListLevels(*l, list, 0))
            return l;
    return nullptr;
}

TAutoList* AddGalleryList(const TAutoList& list)
{
    TDoc* doc = ListGalleryDoc();
    if (!doc)
        return nullptr;
    TAutoList* copy = NewAutoList();
    copy->AssignToDoc(list, *doc);
    // The copy lands behind all others of its kind, so existing positions, and with them the
    // default index, need no correction.
    doc->Lists->Insert(GalleryInsertIndex(*copy), copy);
    RebuildKinds();
    SetGalleryChanged(true);
    return copy;
}

int DeleteGalleryList(TAutoList* list)
{
    TDoc* doc = ListGalleryDoc();
    int kind = 0;
    const int index = doc && list ? KindIndexOf(list, kind) : -1;
    // The default cannot be deleted. As a sole entry is always the default, a kind can never be
    // emptied this way.
    if (index < 0 || IsGalleryDefault(list))
        return -1;
    TAutoList* keep = GalleryDefaultList(kind);
    doc->Lists->Remove(list);
    delete list;
    RebuildKinds();
    const auto& v = Gallery().Kinds[kind];
    // The default is followed by pointer because positions shift: with A, B, C and default C at 2,
    // deleting A leaves C at 1.
    GalleryDefaultIndex(kind) = int32_t(std::find(v.begin(), v.end(), keep) - v.begin());
    SetGalleryChanged(true);
    return index;
}

bool MoveGalleryList(TAutoList* list, int step)
{
    TDoc* doc = ListGalleryDoc();
    int kind = 0;
    const int index = doc && list ? KindIndexOf(list, kind) : -1;
    auto& v = Gallery().Kinds[kind];
    const int other = index + step;
    if (index < 0 || other < 0 || other >= int(v.size()))
        return false;
    TAutoList* keep = GalleryDefaultList(kind);
    // Neighbours within a kind need not be adjacent in the document, so both are looked up there
    // and swapped; lists of other kinds between them stay put.
    doc->Lists->Exchange(doc->Lists->IndexOf(list), doc->Lists->IndexOf(v[size_t(other)]));
    RebuildKinds();
    GalleryDefaultIndex(kind) = int32_t(std::find(v.begin(), v.end(), keep) - v.begin());
    SetGalleryChanged(true);
    return true;
}

void SetGalleryDefault(TAutoList* list)
{
    int kind = 0;
    const int index = list ? KindIndexOf(list, kind) : -1;
    if (index < 0)
        return;
    GalleryDefaultIndex(kind) = index;
    SetGalleryChanged(true);
}

void ReplaceGalleryListLevels(TAutoList* list, const TAutoList& levels)
{
    TDoc* doc = ListGalleryDoc();
    if (!doc || !list)
        return;
    const int32_t handle = list->Handle;
    list->AssignToDoc(levels, *doc);
    // The entry keeps its own handle, whatever AssignToDoc did to it.
    list->Handle = handle;
    // The new levels may put the entry in a different kind.
    RebuildKinds();
    SetGalleryChanged(true);
}

// Reads the gallery directly instead of through ListGalleryDoc, so asking for the text never
// triggers a load; without a loaded gallery the result is false and rtf is left untouched, as it
// is when saving fails.
bool ListGalleryRtfText(std::string& rtf)
{
    TDoc* doc = Gallery().Doc;
    if (!doc)
        return false;
    TMemory mem;
    TDocSavingOptions o;
    o.Destination = 1;
    o.Memory = &mem;
    o.Format = dfmtRtf;
    GetMainTextRange(*doc, o.Range);
    DocFileState(doc).SaveAllLists = true;
    DocFileState(doc).SettingStore = true;
    if (doc->SaveToFile(o) != 0)
        return false;
    rtf.assign(reinterpret_cast<const char*>(mem.Data()), size_t(mem.Length()));
    return true;
}

void InstallListGallery()
{
    OptionsHooks().ListGalleryRtf = ListGalleryRtfText;
}
