#include "commands/CommandState.h"

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/CommandHooks.h"
#include "services/find_clip/FindWindow.h"
#include "commands/HotKeys.h"
#include "commands/ObjectBand.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Lists.h"
#include "document/Selection.h"
#include "editing/Format.h"
#include "foundation/ColorModes.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/ViewState.h"

namespace {

TCommandFormats g_formats;

bool HasFloatingObjects(TDoc& doc)
{
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0;
}

// Three-state value of a flag-like property: unset means mixed.
uint8_t FlagState(int32_t value)
{
    if (value == PropUndefined)
        return csMixed;
    return value ? csChecked : csUnchecked;
}

uint8_t ParFlagState(const TParFormat& f, int prop)
{
    return IsParAttrUndefined(f, prop) ? csMixed : (GetParAttr(f, prop) ? csChecked : csUnchecked);
}

uint8_t EqualsState(bool unset, bool equal)
{
    if (unset)
        return csMixed;
    return equal ? csChecked : csUnchecked;
}

} // namespace

int32_t UnderlineKindOf(int32_t id)
{
    static constexpr int32_t Kinds[] = {ulSingle, ulWords, ulDouble, ulDotted, ulDash,
                                        ulDashDot, ulWave, ulLongDash, ulDoubleWave, ulHeavyWave};
    return Kinds[id - 12160];
}

const TCommandFormats& CommandFormats(int32_t id)
{
    g_formats.FromBrush = g_formats.FromDoc = false;
    if (MouseToolMode == mtFormatBrush && IsFormatBrushCommand(id)) {
        g_formats.Char = FormatBrush().CharFormat;
        g_formats.Par = FormatBrush().ParFormat;
        g_formats.FromBrush = true;
        return g_formats;
    }
    TDoc* doc = GetCommandTargetDoc();
    if (doc && !HasFloatingObjects(*doc)) {
        g_formats.Char = doc->CurCharFormat;
        g_formats.Par = doc->CurParFormat;
        g_formats.FromDoc = true;
        return g_formats;
    }
    SetCharFormatUndefined(g_formats.Char);
    SetParFormatUndefined(g_formats.Par);
    return g_formats;
}

void SelectionStateChanged(TDoc& doc)
{
    doc.SetFlag(dfSelectionObjectsCollected, false);
    ForgetSelectionFacts();
}

namespace {

// Check states kept in the view settings and the document's view set.
int ViewOptionState(int32_t id, TDoc* doc)
{
    const TViewOptions& v = *LiveOptions().View;
    auto on = [](bool b) { return int(b ? csChecked : csUnchecked); };
    switch (id) {
    case 6000: return on(v.Flags & 0x40);
    case 6020: return on(v.Flags & 0x20);
    case 8110: return on(v.Flags & 0x08);
    case 6131: return on(v.Flags & 0x80);
    case 6132: return on(v.Flags & 0x400);
    case 6133: return on(!(v.Flags & 0x800)); // the stored bit means not vertical
    case 6134: return on(v.Flags & 0x8000);
    case 6135: return on(v.Flags & 0x10000);
    case 6141: return on(v.Flags & 0x20000);
    case 6510: return on(v.Flags & 0x200);
    case 6100: return on(v.DocBar[0]);
    case 6500: return on(v.ControlBoard[0]);
    case 7000: return on(HotKeyHooks().FullScreen && HotKeyHooks().FullScreen());
    default: break;
    }
    if (id >= 8139 && id <= 8142) {
        TOptionsHolder* holder = GetOptionsHolder();
        if (!holder)
            return csUnchecked;
        const bool automatic = holder->ColorMode[1] && AutoColorModeOffered();
        if (id == 8139)
            return on(automatic);
        return on(!automatic && holder->ColorMode[0] == id - 8140);
    }
    if (id >= 6070 && id <= 6072)
        return on(v.Toolbars[0] == id - 6070);
    if (id >= 6075 && id <= 6077)
        return on(v.Toolbars[2] == id - 6075);
    if (id == 6078 || id == 6079)
        return on(v.Toolbars[1] == id - 6078);
    if (id >= 6120 && id <= 6124)
        return on(v.DocBar[1] == id - 6120);
    if (id >= 6505 && id <= 6507)
        return on(v.ControlBoard[1] == id - 6505);
    if (id == 6060 || id == 6065 || id == 6080 || id == 6081 || id == 6140) {
        TOptionsHolder* holder = GetOptionsHolder();
        if (!holder)
            return -1;
        const uint8_t* set = holder->ViewSetFor(doc);
        switch (id) {
        case 6060: return on(set[0]);
        case 6065: return on(set[1]);
        case 6080: return on(set[2] == 1 || set[2] == 3);
        case 6081: return on(set[2] == 2 || set[2] == 3);
        default: return on(set[3]);
        }
    }
    return -1;
}

} // namespace

uint8_t GetCommandState(int32_t id)
{
    TDoc* doc = GetCommandTargetDoc();
    if (id >= 700 && id <= 706)
        return MouseToolMode == id - 700 ? csChecked : csUnchecked;
    if (id >= 4230 && id <= 4242)
        return BrowseTarget == id - 4230 ? csChecked : csUnchecked;
    if (CommandHooks().ExternalCommandState) {
        const int state = CommandHooks().ExternalCommandState(id);
        if (state >= 0)
            return uint8_t(state);
    }
    if (BandOfCommand(id) == TCommandBand::Object) {
        const int state = ObjectCommandState(id);
        if (state >= 0)
            return uint8_t(state);
    }
    if (const int state = ViewOptionState(id, doc); state >= 0)
        return uint8_t(state);
    // The find window's option commands show its check boxes.
    if (id >= 3670 && id <= 3672)
        return FindOptionCommandChecked(id) ? csChecked : csUnchecked;
    switch (id) {
    case 121:
        return doc && doc->ReadOnly ? csChecked : csUnchecked;
    case 290:
        return doc && doc->View && ViewOf(*doc).PrintPreview ? csChecked : csUnchecked;
    case 7000:
        return HotKeyHooks().FullScreen && HotKeyHooks().FullScreen() ? csChecked : csUnchecked;
    case 875:
        return doc && doc->AutoHyphenate ? csChecked : csUnchecked;
    case 1430: {
        if (!CommandHooks().SelectedDocuments)
            return csUnchecked;
        int readOnly = 0, writable = 0;
        for (TDoc* d : CommandHooks().SelectedDocuments()) {
            if (d->IsDaridoZoda)
                continue;
            (d->ReadOnly ? readOnly : writable)++;
        }
        if (readOnly && writable)
            return csMixed;
        return readOnly ? csChecked : csUnchecked;
    }
    case 8100: return doc && doc->ViewKind == vkDraft ? csChecked : csUnchecked;
    case 8101: return doc && doc->ViewKind == vkPrintLayout ? csChecked : csUnchecked;
    case 8102: return doc && doc->ViewKind == vkDraftWrapped ? csChecked : csUnchecked;
    case 15830: return MouseToolMode == mtFormatBrush ? csChecked : csUnchecked;
    default:
        break;
    }
    if (id >= 6170 && id <= 6174) {
        if (!doc || !doc->View)
            return csUnchecked;
        const TDocView& v = ViewOf(*doc);
        if (id == 6174)
            return v.ZoomMode == zmFixed && doc->Zoom == 100 ? csChecked : csUnchecked;
        static constexpr uint8_t Modes[] = {zmPageWidth, zmTextWidth, zmWholePage, zmTwoPages};
        return v.ZoomMode == Modes[id - 6170] ? csChecked : csUnchecked;
    }

    const bool paragraphId = (id >= 9080 && id <= 9083) || id == 9180 || id == 9200 || id == 9220 ||
                             (id >= 9270 && id <= 9274) || (id >= 9320 && id <= 9322);
    const bool fontId = id == 12120 || id == 12140 || id == 12170 || id == 12171 || id == 12210 ||
                        id == 12215 || id == 12285 || (id >= 12160 && id <= 12169) || id == 12180 ||
                        id == 12200;
    if (!paragraphId && !fontId)
        return csUnchecked;
    const TCommandFormats& f = CommandFormats(id);
    if (!f.FromBrush && !f.FromDoc && id >= 9080 && id <= 9083)
        return csUnchecked;
    if (id >= 9080 && id <= 9083)
        return EqualsState(IsParAttrUndefined(f.Par, ppAlign), GetParAttr(f.Par, ppAlign) == id - 9080);
    if (id == 9180 || id == 9200 || id == 9220) {
        const int32_t wanted = id == 9180 ? 240 : id == 9200 ? 360 : 480;
        return EqualsState(IsParAttrUndefined(f.Par, ppLineSpacing) || IsParAttrUndefined(f.Par, ppLineMultiple),
                           GetParAttr(f.Par, ppLineMultiple) != 0 && GetParAttr(f.Par, ppLineSpacing) == wanted);
    }
    if (id >= 9270 && id <= 9274) {
        static constexpr int Props[] = {ppKeepNext, ppKeepTogether, ppPageBreakBefore, ppWidowControl,
                                        ppContextualSpacing};
        return ParFlagState(f.Par, Props[id - 9270]);
    }
    if (id >= 9320 && id <= 9322) {
        const bool listUnset = IsParAttrUndefined(f.Par, ppList);
        if (listUnset || (id != 9322 && IsParAttrUndefined(f.Par, ppListLevel)))
            return csMixed;
        const TAutoList* list = ListOfHandle(GetParAttr(f.Par, ppList));
        if (!list)
            return csUnchecked;
        if (id == 9322)
            return list->Kind() == 2 ? csChecked : csUnchecked;
        const int level = GetParAttr(f.Par, ppListLevel);
        const bool match = id == 9320 ? list->IsBulletLevel(level) : list->IsNumberedLevel(level);
        return match ? csChecked : csUnchecked;
    }
    switch (id) {
    case 12120: return FlagState(f.Char[cpBold]);
    case 12140: return FlagState(f.Char[cpItalic]);
    case 12170: return FlagState(f.Char[cpStrike]);
    case 12171: return FlagState(f.Char[cpDoubleStrike]);
    case 12210: return FlagState(f.Char[cpSmallCaps]);
    case 12215: return FlagState(f.Char[cpAllCaps]);
    case 12285: return FlagState(f.Char[cpShadow]);
    case 12180:
    case 12200:
        return EqualsState(f.Char[cpVertScript] == PropUndefined, f.Char[cpVertScript] == (id == 12180 ? 1 : 2));
    default:
        return EqualsState(f.Char[cpUnderline] == PropUndefined, f.Char[cpUnderline] == UnderlineKindOf(id));
    }
}
