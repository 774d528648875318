#include "commands/CommandAvail.h"

#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "foundation/Lists.h"

namespace {

bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

bool HasFloatingObjects(TDoc& doc)
{
    const TList* shapes = doc.SelectionLists[slSelectedShapes];
    return shapes && shapes->Count() > 0;
}

bool CanUndo(const TDoc& doc)
{
    return doc.HistoryPos >= 0 && doc.HistoryPos < HistoryCount(&doc);
}

bool CanRedo(const TDoc& doc)
{
    return doc.HistoryPos + 1 < HistoryCount(&doc);
}

// With a selection, it is not only row ends; without one, objects are selected.
bool SelectionOrObjects(TDoc& doc)
{
    if (HasSelection(doc))
        return NoRowEndOnlySelection(doc);
    return HasFloatingObjects(doc) ? true : Refuse(urNoSelection);
}

bool IsCaretInTable(TDoc& doc)
{
    return ParInTable(doc, doc.Caret.Par);
}

bool IsCaretInFirstTableRow(TDoc& doc)
{
    TDocRange table, row;
    GetTableRange(doc, doc.Caret.Par, table);
    GetRowRange(doc, doc.Caret.Par, row);
    return row.Start.Par == table.Start.Par;
}

bool PasteEnabled(int32_t id, TDoc& doc)
{
    if (!NoRowEndOnlySelection(doc))
        return false;
    TCommandManager& m = *GetCommandManager();
    RefreshClipboardState();
    const bool pending = CommandHooks().PendingPaste && CommandHooks().PendingPaste();
    if (!m.ClipboardHasData && !pending)
        return Refuse(urNoClipboardData);
    if (id < 3381 || id > 3384)
        return true;
    const uint8_t shape = m.ClipboardTableShape;
    if (shape == 255 || HasSelection(doc) || !IsCaretInTable(doc))
        return false;
    if (id == 3382)
        return (shape == 1 || shape == 3) && IsCaretInFirstTableRow(doc);
    return true;
}

bool EditCommandEnabled(int32_t id)
{
    switch (id) {
    case 3370: case 3485: case 3486: case 3682: case 4227: case 4548: case 5105: case 5215:
        return true;
    default:
        break;
    }
    if (id >= 4230 && id <= 4242)
        return true;
    TDoc* doc = nullptr;
    if (!NeedDoc(doc))
        return false;
    switch (id) {
    case 3200: case 3640: case 3641: case 3740:
        return true;
    case 3340: case 3420: case 3680: case 5250:
        return SelectionOrObjects(*doc);
    case 3360: case 3380: case 3381: case 3382: case 3383: case 3384: case 3400:
        return PasteEnabled(id, *doc);
    case 3840: case 3880:
        return CanUndo(*doc) ? true : Refuse(urNoUndo);
    case 3860: case 3900:
        return CanRedo(*doc) ? true : Refuse(urNoRedo);
    default:
        return NoObjects(*doc);
    }
}

bool DocBand(int32_t)
{
    TDoc* doc = nullptr;
    return NeedDoc(doc);
}

} // namespace

void RefreshClipboardState()
{
    static uint32_t seen = 0;
    if (CommandHooks().ClipboardSequence) {
        const uint32_t now = CommandHooks().ClipboardSequence();
        if (now != seen) {
            seen = now;
            CommandStateFlags |= csfClipboardChanged;
        }
    }
    if (!(CommandStateFlags & csfClipboardChanged))
        return;
    TCommandManager& m = *GetCommandManager();
    bool hasData = false;
    uint8_t shape = 255;
    // Without a clipboard unit there is nothing to paste, and nothing to retry.
    const bool opened = !CommandHooks().ReadClipboardState || CommandHooks().ReadClipboardState(hasData, shape);
    m.ClipboardHasData = hasData;
    m.ClipboardTableShape = opened ? shape : 255;
    if (opened)
        CommandStateFlags &= ~uint32_t(csfClipboardChanged);
    else if (CommandHooks().InvalidateMainUI)
        // Try again on the next refresh.
        CommandHooks().InvalidateMainUI();
}

bool BandCommandEnabled(int32_t id)
{
    switch (BandOfCommand(id)) {
    case TCommandBand::File: return FileCommandEnabled(id);
    case TCommandBand::Edit: return EditCommandEnabled(id);
    case TCommandBand::View:
    case TCommandBand::Paragraph:
    case TCommandBand::Font:
    case TCommandBand::Object:
    case TCommandBand::Window: return DocBand(id);
    case TCommandBand::Help: return true;
    case TCommandBand::None: break;
    }
    return id != 150100 && id != 150101;
}
