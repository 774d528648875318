#include "commands/NoteCommands.h"

#include "commands/FileBandInternal.h"
#include "commands/ObjectBandHooks.h"
#include "document/Doc.h"
#include "document/Sections.h"
#include "editing/Editing.h"
#include "editing/Notes.h"
#include "editing/SectionsApply.h"
#include "foundation/Options.h"
#include "resources/CommandIds.h"

bool ExecuteNoteDialogCommand(TDoc& doc, int32_t id)
{
    if (id != cmFootnoteEndnote && id != cmNoteOptions)
        return false;
    EnsureDefaultSection(doc);
    UpdateSectionRanges(doc);
    const TSection* section = SectionOfParagraph(doc, CaretOf(doc).Par);
    if (!section)
        return true;
    TNoteSettings footnotes = section->Footnotes, endnotes = section->Endnotes;
    TInsertNote_Options options;
    options.FootnoteRefFormat = doc.NoteMarkFormat[0];
    options.EndnoteRefFormat = doc.NoteMarkFormat[1];
    TGeneralOptions* g = LiveOptions().General;
    options.Story = g && g->NoteKind == 2 ? 2 : 1;
    int applyTo = atWholeDocument;
    const int result = ObjectBandHooks().ShowNoteOptionsDialog(doc, footnotes, endnotes, applyTo, id == cmNoteOptions, false, options);
    if (result != nrInsert && result != nrApply)
        return true;
    if (g)
        g->NoteKind = options.Story == 2 ? 2 : 1;
    ApplyNoteOptions(doc, applyTo, footnotes, endnotes, options);
    if (result == nrInsert)
        InsertNote(doc, options);
    return true;
}
