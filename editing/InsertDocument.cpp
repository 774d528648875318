#include "editing/InsertDocument.h"

#include <algorithm>
#include <iterator>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Sections.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/Sections.h"
#include "formats/native/DocIO.h"
#include "foundation/Lists.h"
#include "foundation/Program.h"
#include "layout/ViewState.h"

namespace {

bool IsEmptyOrWhollySelected(TDoc& doc)
{
    const int32_t last = doc.StoryLastParagraph(stMain);
    if (last == 0 && doc.GetParLength(0) <= 1)
        return true;
    const TCompoundFragment& sel = SelectionRanges(doc);
    if (sel.Count() != 1)
        return false;
    TDocRange r = sel.GetRange(0);
    if (CompareDocPos(r.Start, r.End) > 0)
        std::swap(r.Start, r.End);
    return r.Start.Par == 0 && r.Start.Offset == 0 && r.End.Par == last &&
           r.End.Offset >= doc.GetParLength(last) - 1;
}

} // namespace

TSection* WholeDocumentSection(TDoc& doc, TDoc& source)
{
    if (ViewOf(doc).EditedHeaderFooter || (ProgramState().StateFlags & psInsertingFile) || !source.Sections ||
        source.Sections->Count() == 0 || !IsEmptyOrWhollySelected(doc))
        return nullptr;
    auto* last = source.Sections->Obj<TSection>(source.Sections->Count() - 1);
    return last->FullSaved ? last : nullptr;
}

void TakeWholeDocumentSettings(TDoc& doc, const TDoc& source, const TSection& from)
{
    EnsureDefaultSection(doc);
    UpdateSectionRanges(doc);
    TSection* target = SectionOfParagraph(doc, doc.StoryLastParagraph(stMain));
    if (!target)
        return;
    TDocRange r{};
    SetDocRange(target->FirstPar, 0, target->LastPar, 0, r);
    SetSectionFormats(doc, r, from.Format);
    ChangePageSettings(doc, from.PageSetup, r);
    if (!std::equal(std::begin(from.HeadersFooters), std::end(from.HeadersFooters), target->HeadersFooters))
        SetSectionHeaders(doc, target, from.HeadersFooters);
    FormatNotes(doc, r, from.Footnotes, from.Endnotes, source.NoteMarkFormat);
}
