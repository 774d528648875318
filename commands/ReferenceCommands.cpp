#include "commands/ReferenceCommands.h"

#include "commands/DropCapCommands.h"
#include "commands/NoteCommands.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Index.h"
#include "editing/Toc.h"

bool ExecuteReferenceCommand(TDoc& doc, int32_t id)
{
    switch (id) {
    case 3595: return ExecuteDropCapCommand(doc, id);
    case 5050:
    case 5074: return ExecuteNoteDialogCommand(doc, id);
    case 5000: { // every field of the selection, else of the caret's story
        if (HasSelection(doc)) {
            UpdateFieldsInRange(doc, &SelectionRanges(doc), nullptr);
        } else {
            const int story = doc.StoryOfParagraph(CaretOf(doc).Par);
            const int32_t last = doc.StoryLastParagraph(story);
            TDocRange all{};
            SetDocRange(doc.StoryFirstParagraph(story), 0, last, doc.GetParLength(last), all);
            UpdateFieldsInRange(doc, nullptr, &all);
        }
        return true;
    }
    case 4545: // open hyperlink
        if (TField* link = FieldOfTypeAtSelection(doc, ftHyperlink))
            FollowHyperlink(doc, link);
        return true;
    case 4546: LinkHistoryBack(doc); return true;
    case 4547: LinkHistoryForward(doc); return true;
    case 4560: DeactivateHyperlinks(doc); return true;
    case 4561: ShowHyperlinkAddresses(doc); return true;
    case 4620: { // update the whole table at the caret
        if (!TocAtSelection(doc))
            return true;
        TTocRequest update;
        update.Update = 1;
        BuildTableOfContents(doc, update);
        return true;
    }
    case 4630: // its page numbers only
        if (TField* toc = TocAtSelection(doc)) {
            const TDocRange r = GetFieldRange(doc, *toc);
            TFieldTypeSet refs;
            refs.Add(ftPageRef);
            UpdateFields(doc, nullptr, &r, refs, 45);
        }
        return true;
    case 4650: RemoveTableOfContents(doc, TocAtSelection(doc)); return true;
    case 5331: // update the index at the caret with its own instruction
        if (TField* index = FieldOfTypeAtSelection(doc, ftIndex))
            BuildIndex(doc, std::u16string(index->Text));
        return true;
    case 5334:
        if (TField* index = FieldOfTypeAtSelection(doc, ftIndex))
            RemoveFields(doc, {index});
        return true;
    case 5350: LockSelection(doc); return true;
    default: return false;
    }
}
