#include "document/DocEvents.h"

#include <algorithm>
#include <exception>

#include "document/Doc.h"
#include "document/Fragment.h"

constinit TDocEvents DocEvents;

namespace {

void TellGatheredChanges(TDoc& doc)
{
    if (doc.TextChangePending) {
        doc.TextChangePending = 0;
        const TDocRange range = doc.PendingTextChange;
        DocEvents.TextChanged.Raise(doc, range);
    }
    if (const uint32_t what = doc.PendingFormatChange) {
        doc.PendingFormatChange = 0;
        DocEvents.FormatsChanged.Raise(doc, what);
    }
}

// Adds the range (in positions after the change) to what the step gathered.
void GatherTextChange(TDoc& doc, const TDocRange& range)
{
    TDocRange& r = doc.PendingTextChange;
    if (!doc.TextChangePending) {
        r = range;
        doc.TextChangePending = 1;
    } else {
        if (CompareDocPos(range.Start, r.Start) < 0)
            r.Start = range.Start;
        if (CompareDocPos(range.End, r.End) > 0)
            r.End = range.End;
    }
    if (doc.EventStepDepth == 0)
        TellGatheredChanges(doc);
}

} // namespace

void NoteTextEdited(TDoc& doc, const TDocRange& deleted, const TDocRange& inserted)
{
    // What the step gathered before moves with the text.
    if (doc.TextChangePending)
        AdjustRangeForEdit(doc.PendingTextChange, deleted, inserted);
    GatherTextChange(doc, inserted);
}

void NoteTextChanged(TDoc& doc, const TDocRange& range)
{
    GatherTextChange(doc, range);
}

void NoteFormatsChanged(TDoc& doc, uint32_t what)
{
    doc.PendingFormatChange |= what;
    if (doc.EventStepDepth == 0)
        TellGatheredChanges(doc);
}

TDocEventStep::TDocEventStep(TDoc& doc) : FDoc(doc), FUncaught(std::uncaught_exceptions())
{
    ++FDoc.EventStepDepth;
}

TDocEventStep::~TDocEventStep() noexcept(false)
{
    if (--FDoc.EventStepDepth == 0 && std::uncaught_exceptions() == FUncaught)
        TellGatheredChanges(FDoc);
}
