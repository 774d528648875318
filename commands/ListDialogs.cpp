#include "commands/ListDialogs.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/FormatBandHooks.h"
#include "commands/ToolbarImages.h"
#include "dialogs/BulletChoosers.h"
#include "dialogs/ListFormat.h"
#include "dialogs/ListGallery.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Styles.h"
#include "editing/Format.h"
#include "editing/StylesLists.h"
#include "services/find_clip/ClipLibrary.h"

namespace {

// The list commands' dialog: mode is the flag set; a null list with the
// selection's list property unset stands for a mixed selection.
bool RunListFormatDialog(TDoc& doc, const std::u16string& title, int mode, TAutoList*& list, int32_t& level,
                         bool& modifyInPlace)
{
    TListDialogContext context;
    context.Doc = &doc;
    context.Caption = title;
    context.Flags = uint32_t(mode);
    if (list)
        context.Options.DocumentList = ListOfHandle(GetParAttr(doc.CurParFormat, ppList));
    const bool mixed = !list && (context.Flags & lfApplyTo) && GetParAttr(doc.CurParFormat, ppList) == PropUndefined;
    TAutoList* start = mixed ? MixedListValue() : list;
    TAutoList* result = start;
    int applyTo = modifyInPlace ? 1 : 0;
    if (!ShowListFormatDialog(result, level, context, (context.Flags & lfApplyTo) ? &applyTo : nullptr))
        return false;
    delete list;
    list = result;
    if (context.Flags & lfApplyTo)
        modifyInPlace = applyTo == 1;
    return true;
}

// A style's list: its own list and the lists of the other styles are the
// document lists whose copies the caller holds.
bool RunStyleListDialog(TDoc& doc, int32_t styleIndex, const std::u16string& title, std::vector<TAutoList*>& lists,
                        TAutoList*& chosen, int32_t& level)
{
    TListDialogContext context;
    context.Doc = &doc;
    context.Caption = title;
    context.Flags = lfShowGallery | lfNoListEntry;
    const TStyleList* styles = doc.StyleList;
    if (!styles || styleIndex >= styles->Count())
        styleIndex = -1;
    // The copy that stands for a document list.
    auto copyOf = [&](const TAutoList* docList) -> TAutoList* {
        for (int i = 0; docList && i < doc.Lists->Count() && size_t(i) < lists.size(); ++i)
            if (doc.Lists.At(i) == docList)
                return lists[size_t(i)];
        return nullptr;
    };
    TAutoList* own = copyOf(chosen);
    if (styleIndex >= 0) {
        context.Options.Style = styles->Style(styleIndex);
        context.Options.StyleList = styles;
        context.Options.StyleIndex = styleIndex;
        for (TAutoList* c : StyleListCandidates(*styles, styleIndex))
            if (TAutoList* copy = copyOf(c))
                context.StyleCandidates.push_back(copy);
    }
    context.Options.DocumentList = own;
    TAutoList* result = own;
    if (!ShowListFormatDialog(result, level, context, nullptr))
        return false;
    const bool candidate =
        std::find(context.StyleCandidates.begin(), context.StyleCandidates.end(), result) != context.StyleCandidates.end();
    if (result && !candidate && own) {
        // The style's own list takes the edited levels.
        own->Assign(*result);
        delete result;
        result = own;
    }
    chosen = result;
    return true;
}

// The "Bullets" folder as the clip library knows it.
TBulletFolder ClipBulletFolder()
{
    TBulletFolder out;
    TClipLibFolder* root = CurrentClipLibrary()->Root();
    TClipLibFolder* folder = root ? root->FindFolderByName(root->Path + u"Images/Bullets/") : nullptr;
    if (!folder)
        return out;
    out.Path = folder->Path;
    for (const TClipEntry& clip : folder->Clips)
        out.Files.push_back(folder->Path + clip.Name);
    return out;
}

} // namespace

void InstallListDialogs()
{
    ListGalleryHooks().BulletFolder = ClipBulletFolder;
    ListGalleryHooks().DrawCommandPicture = [](HDC dc, int32_t command, const RECT& square, COLORREF background) {
        const int cell = GetCommandImageIndex(command);
        int32_t size = 0;
        if (cell <= 0 || !ToolbarImageCell(cell, size))
            return false;
        DrawToolbarImageCell(dc, cell, square, background);
        return true;
    };
    TFormatBandHooks& f = FormatBandHooks();
    f.DefaultGalleryList = [](int kind) -> TAutoList* {
        const TAutoList* list = GalleryDefaultList(kind);
        return list ? CloneAutoList(*list) : nullptr;
    };
    f.ShowListFormatDialog = RunListFormatDialog;
    FormatServices.ShowStyleListDialog = RunStyleListDialog;
    f.ChooseBulletSymbol = [](TListLevel& level) { return ChooseBulletSymbol(level); };
    f.ChooseBulletPicture = [](TListLevel& level) {
        TDoc* doc = GetCommandTargetDoc();
        return doc && ChooseBulletPicture(level, *doc);
    };
}
