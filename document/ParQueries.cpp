/*
 * Looks up a paragraph's style and list label through its document, and refreshes the numbers and
 * marks of its notes. The note functions walk the content stream, resolve the argument of
 * mark-start codes to a field and change that field, leaving the stream as it is. SyncNoteMarks
 * copies the mark text a reference holds at the time of the call, so references need their numbers
 * before it runs.
 */
#include "document/ParQueries.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "foundation/Lists.h"

namespace {

void DropNoteLayout(TDoc& doc, TField& body)
{
    // A stale range would name paragraphs of the main text.
    const TDocRange r = GetFieldRange(doc, body);
    // The bounds keep the walk inside the document; an end before the start clears nothing.
    for (int32_t p = std::max(r.Start.Par, 0); p <= r.End.Par && p < doc.ParCount(); ++p)
        doc.Par(p)->Flags &= uint16_t(~pfLaidOut);
}

} // namespace

TStyle* GetParStyle(TDoc& doc, const TPar& par)
{
    const auto* styles = doc.StyleList;
    if (!styles || IsParAttrUndefined(par.Format, ppStyle))
        return nullptr;
    const int32_t i = GetParAttr(par.Format, ppStyle);
    return i >= 0 && i < styles->Count() ? styles->Style(i) : nullptr;
}

bool IsNumberedListPar(TDoc& doc, const TPar& par)
{
    const TListLevel* level = ListLevelOfParagraph(doc, &par);
    return level && IsNumberNumberStyle(level->NumberStyle);
}

std::u16string GetListNumberText(TDoc& doc, TPar& par)
{
    if (!IsNumberedListPar(doc, par))
        return {};
    // Pending renumbering runs before LabelPar and the level are read, so both reflect its result.
    if (doc.Flag(dfRenumberLists))
        RenumberLists(doc);
    if (!par.LabelPar)
        return {};
    const TListLevel& level = *ListLevelOfParagraph(doc, &par);
    TPar& label = *par.LabelPar;
    const char16_t* t = label.GetText();
    // Unless the level follows with nothing, the label's last unit is dropped: a length of 3 keeps
    // 2. The max keeps an empty label from giving a negative count.
    const int32_t keep = level.Follow == lfNothing ? label.Length : std::max(label.Length - 1, 0);
    // The text is only borrowed, so it is copied before ReleaseText.
    std::u16string text(t, size_t(keep));
    label.ReleaseText();
    if (par.Length > 1 && level.Follow != lfNothing)
        text += u' ';
    return text;
}

bool NumberNoteReferences(TDoc& doc, TPar& par, int32_t fromByte, int32_t& footnotes, int32_t& endnotes)
{
    const uint8_t* d = par.Content.Data();
    const int32_t len = par.Content.Length();
    // CodeEndsAt comes first because it also ensures that a whole code fits before o. With two
    // such codes ahead of byte 30, the walk starts at byte 12.
    int32_t o = std::clamp(fromByte, 0, len);
    // Codes right before the line's first item belong to it.
    while (TPar::CodeEndsAt(d, o) && TPar::IsCodeAt(d + o - InlineCodeSize) &&
           (TPar::IsPropCode(TPar::CodeOf(d + o - InlineCodeSize)) ||
            TPar::IsMarkerCode(TPar::CodeOf(d + o - InlineCodeSize))))
        o -= InlineCodeSize;
    // Looked up at the first automatic reference, then reused for the rest of the paragraph.
    const TSection* section = nullptr;
    bool changed = false;
    for (const TContentItem& it : par.Items(o)) {
        if (it.IsCode() && it.Code() == icMarkStart) {
            TField* ref = FieldOfHandle(it.Arg());
            if (ref && ref->Kind == mkNoteRef) {
                const bool endnote = ref->Partner && ref->Partner->NoteKind == ntEndnote;
                int32_t& counter = endnote ? endnotes : footnotes;
                if (ref->Flags & mfAutoNumber) {
                    if (!section)
                        section = SectionOfParagraph(doc, par.GetIndex());
                    if (section && ref->SetNoteNumber(*section, counter)) {
                        if (ref->Partner)
                            DropNoteLayout(doc, *ref->Partner);
                        changed = true;
                    }
                    ++counter;
                } else {
                    // A reference without automatic numbering takes the number before the counter
                    // and leaves the counter alone: at 4 it stores 3.
                    ref->Number = counter - 1;
                }
            }
        }
    }
    return changed;
}

bool SyncNoteMarks(TDoc& doc, TPar& par)
{
    if (!(par.Flags & pfMarkers))
        return false;
    const int32_t index = par.GetIndex();
    bool changed = false;
    int32_t chars = 0;
    for (const TContentItem& it : par.Items()) {
        if (!it.IsCode()) {
            ++chars;
            continue;
        }
        const uint8_t code = it.Code();
        if (TPar::IsCharCode(code))
            ++chars;
        if (code == icMarkStart) {
            TField* mark = FieldOfHandle(it.Arg());
            if (mark && mark->Kind == mkNoteMark) {
                // Property and marker codes take no position, so a mark start after two text units
                // and one character code is at offset 3.
                TDocPos at{index, chars, 0, 0};
                const TField* body = FindMarkerOfKindAt(doc, at, mkNoteBody);
                const TField* ref = body ? body->Partner : nullptr;
                if (ref && ref->MarkText != mark->MarkText) {
                    mark->MarkText = ref->MarkText;
                    changed = true;
                }
            }
        }
    }
    return changed;
}
