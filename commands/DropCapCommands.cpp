/*
 * Carries out the drop-cap commands on the current selection. Insert and format both fill a
 * settings record, from the saved options or from the selected drop caps, and pass it through one
 * dialog step that applies the result. Choosing no drop cap there goes back through the dispatcher
 * to the remove command. Selecting instead replaces the selection with the ranges of the drop caps
 * found in it.
 */
#include "commands/DropCapCommands.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/FileBandInternal.h"
#include "commands/ObjectBandHooks.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/DropCaps.h"
#include "editing/HeaderFooter.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "resources/CommandIds.h"

namespace {

// Mark a setting on which the selected drop caps disagree. A mixed position is 0x80, not 0, so the
// dialog step doesn't take it for removal.
constexpr uint8_t UnsetByte = 0x80;
constexpr int16_t UnsetWord = int16_t(0x8000);

std::vector<TField*> SelectedDropCaps(TDoc& doc)
{
    // Clearing the flag first has the objects gathered for the selection as it is now.
    doc.SetFlag(dfSelectionObjectsCollected, false);
    CollectSelectionObjects(doc, 255, &SelectionOf(doc), doc.Caret);
    const TList& found = SelectionObjects(doc, soDropCaps);
    std::vector<TField*> caps;
    for (int i = 0; i < found.Count(); ++i)
        caps.push_back(found.Obj<TField>(i));
    return caps;
}

std::u16string LettersOf(TDoc& doc, const TDocRange& r)
{
    std::u16string s;
    const TPar& p = *doc.Par(r.Start.Par);
    for (int32_t k = r.Start.Offset; k < r.End.Offset && k < p.Length; ++k)
        s += p.CharAt(k);
    return s;
}

// The dialog, then the drop caps made or, for none, removed.
void RunDialog(TDoc& doc, int32_t id, TDropCapSettings& record, std::u16string& font, const std::u16string& sample,
               const std::vector<TField*>* caps)
{
    // Cancelling leaves both the saved options and the document untouched.
    if (!ObjectBandHooks().ShowDropCapDialog(record, font, sample))
        return;
    if (id == cmInsertDropCap)
        if (TGeneralOptions* g = LiveOptions().General) {
            // Byte layout: 0 position, 1 lines, 2-3 distance, 4-7 vertical offset. InsertDropCap
            // reads the same offsets, so change both together.
            g->DropCapProps[0] = record.Position;
            g->DropCapProps[1] = record.Lines;
            std::memcpy(g->DropCapProps + 2, &record.Distance, 2);
            std::memcpy(g->DropCapProps + 4, &record.VerticalOffset, 4);
            g->DropCapFont = font;
        }
    if (record.Position == 0) {
        ExecuteDropCapCommand(doc, cmRemoveDropCap);
        return;
    }
    FormatDropCaps(doc, caps, &record, &font);
}

void InsertDropCap(TDoc& doc)
{
    TDropCapSettings record;
    std::u16string font;
    if (const TGeneralOptions* g = LiveOptions().General) {
        record.Position = g->DropCapProps[0];
        record.Lines = g->DropCapProps[1];
        std::memcpy(&record.Distance, g->DropCapProps + 2, 2);
        std::memcpy(&record.VerticalOffset, g->DropCapProps + 4, 4);
        font = g->DropCapFont;
    }
    TDocRange bounds{};
    SelectionOf(doc).GetBounds(bounds);
    const int32_t par = bounds.Start.Par;
    TDocRange whole{};
    SetDocPos(par, 0, whole.Start);
    // Leaves out the paragraph's last position: length 6 gives end 5, so offsets 0 to 4 are read.
    // The max keeps the end from going below 0.
    SetDocPos(par, std::max(0, doc.GetParLength(par) - 1), whole.End);
    RunDialog(doc, cmInsertDropCap, record, font, LettersOf(doc, whole), nullptr);
}

void FormatSelectedDropCaps(TDoc& doc)
{
    const std::vector<TField*> caps = SelectedDropCaps(doc);
    if (caps.empty())
        return;
    // The first one's values; a value another differs in is left unset.
    TDropCapSettings record;
    bool first = true;
    for (TField* f : caps) {
        const auto* s = dynamic_cast<const TDropCapSettings*>(f->Object);
        if (!s)
            continue;
        if (first) {
            record.Position = s->Position;
            record.Lines = s->Lines;
            record.Distance = s->Distance;
            record.VerticalOffset = s->VerticalOffset;
            first = false;
            continue;
        }
        if (s->Position != record.Position)
            record.Position = UnsetByte;
        if (s->Lines != record.Lines)
            record.Lines = UnsetByte;
        if (s->Distance != record.Distance)
            record.Distance = UnsetWord;
    }
    std::u16string font;
    RunDialog(doc, cmDropCapFormat, record, font, LettersOf(doc, caps.front()->Range), &caps);
}

void SelectDropCaps(TDoc& doc)
{
    SelectionServices.Paginate(doc);
    // Must be gathered before the selection is emptied below, since the search runs over that
    // selection.
    const std::vector<TField*> caps = SelectedDropCaps(doc);
    if (caps.empty())
        return;
    TCompoundFragment& sel = *doc.Selections[selCurrent];
    sel.SetCount(0);
    for (TField* f : caps)
        sel.InsertRange(sel.Count(), f->Range);
    NormalizeSelection(doc);
    SelectionChanged(doc);
    if (IsEditingHeaderFooter(doc))
        return;
    TDocRange bounds{};
    SelectionOf(doc).GetBounds(bounds);
    MoveCaretTo(doc, bounds.Start, 0);
}

} // namespace

// True means only that the id was recognised; a cancelled dialog or a selection without drop caps
// also returns true.
bool ExecuteDropCapCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case cmInsertDropCap: InsertDropCap(doc); return true;
    case cmDropCapFormat: FormatSelectedDropCaps(doc); return true;
    case cmSelectDropCap: SelectDropCaps(doc); return true;
    case cmRemoveDropCap: PerformOperation(&doc, TOpSetDropCap{}); return true;
    default: return false;
    }
}
