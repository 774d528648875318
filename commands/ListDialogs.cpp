#include "commands/ListDialogs.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/FormatBandHooks.h"
#include "dialogs/BulletChoosers.h"
#include "dialogs/ListFormat.h"
#include "dialogs/ListGallery.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Styles.h"
#include "editing/StylesLists.h"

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

// A style's list: the style is the one the title names; its own list and
// the lists of the other styles are the document lists whose copies the
// caller holds.
bool RunStyleListDialog(TDoc& doc, const std::u16string& title, std::vector<TAutoList*>& lists, TAutoList*& chosen,
                        int32_t& level)
{
    TListDialogContext context;
    context.Doc = &doc;
    context.Caption = title;
    context.Flags = lfShowGallery | lfNoListEntry;
    const TStyleList* styles = doc.StyleList;
    int styleIndex = -1;
    for (int i = 0; styles && i < styles->Count() && styleIndex < 0; ++i) {
        const TStyle* s = styles->Style(i);
        const std::u16string name = s->DisplayName.empty() ? s->Name : s->DisplayName;
        if (title == u"\"" + name + u"\" Style - List Format")
            styleIndex = i;
    }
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

} // namespace

void InstallListDialogs()
{
    TFormatBandHooks& f = FormatBandHooks();
    f.DefaultGalleryList = [](int kind) -> TAutoList* {
        const TAutoList* list = GalleryDefaultList(kind);
        return list ? CloneAutoList(*list) : nullptr;
    };
    f.ShowListFormatDialog = RunListFormatDialog;
    ShowStyleListDialog = RunStyleListDialog;
    f.ChooseBulletSymbol = [](TListLevel& level) { return ChooseBulletSymbol(level); };
    f.ChooseBulletPicture = [](TListLevel& level) {
        TDoc* doc = GetCommandTargetDoc();
        return doc && ChooseBulletPicture(level, *doc);
    };
}
