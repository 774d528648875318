// Hyperlinks: inserting, removing, deactivating, showing their targets,
// finding the broken ones, following them and the history of followed links.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Bookmarks.h"
#include "editing/BookmarksInternal.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "editing/OpsCommon.h"
#include "foundation/Folders.h"
#include "foundation/Lists.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "foundation/Shell.h"
#include "foundation/Sounds.h"
#include "document/HyperlinkFormat.h"
#include "document/ParQueries.h"
#include "document/Styles.h"

using namespace bookmarks;

namespace {


// The smart cut and paste option off for a while.
class TSmartCutOff {
public:
    TSmartCutOff() : FEdit(LiveOptions().Edit)
    {
        if (FEdit) {
            FWas = FEdit->Flags;
            FEdit->Flags &= ~eoSmartCutAndPaste;
        }
    }
    ~TSmartCutOff()
    {
        if (FEdit)
            FEdit->Flags = FWas;
    }

private:
    TEditOptions* FEdit;
    uint32_t FWas = 0;
};

std::u16string LinkTarget(const TField& link)
{
    std::u16string address, bookmark;
    ParseHyperlinkInstruction(link.Text, address, bookmark, nullptr);
    return bookmark.empty() ? address : address + u"#" + bookmark;
}

bool InHeaderFooterStory(TDoc& doc, int32_t par) { return doc.StoryOfParagraph(par) == stHeaders; }

// The last paragraph of a note story holds the note's final mark.
bool TouchesLastNoteMark(TDoc& doc, const TDocRange& r)
{
    const int story = doc.StoryOfParagraph(r.End.Par);
    if (story != stFootnotes && story != stEndnotes)
        return false;
    for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
        const bool lastOfStory = p + 1 >= doc.ParCount() || doc.StoryOfParagraph(p + 1) != story;
        if (lastOfStory && (p < r.End.Par || r.End.Offset >= doc.GetParLength(p)))
            return true;
    }
    return false;
}

} // namespace

std::vector<TField*> SelectedObjectsOf(TDoc& doc, TSelectionObjectList which)
{
    doc.SetFlag(dfSelectionObjectsCollected, false);
    CollectSelectionObjects(doc, 255, &SelectionRanges(doc), CaretOf(doc));
    const TList& found = SelectionObjects(doc, which);
    std::vector<TField*> out;
    for (int i = 0; i < found.Count(); ++i)
        out.push_back(found.Obj<TField>(i));
    doc.SetFlag(dfSelectionObjectsCollected, false);
    return out;
}

std::vector<TField*> SelectedHyperlinks(TDoc& doc) { return SelectedObjectsOf(doc, soHyperlinks); }

std::vector<TField*> SelectedContentsFields(TDoc& doc, int which)
{
    return SelectedObjectsOf(doc, which == 0 ? soTocs : soIndexes);
}

void SelectFieldList(TDoc& doc, const std::vector<TField*>& fields)
{
    if (fields.empty())
        return;
    TCompoundFragment& sel = SelectionRanges(doc);
    sel.SetCount(0);
    for (TField* f : fields)
        sel.InsertRange(sel.Count(), GetFieldRange(doc, *f));
    sel.Normalize();
    if (!DocPosInFragmentInclusive(CaretOf(doc), sel)) {
        const TDocRange first = sel.GetRange(0);
        LeaveHeaderFooterForNavigation(doc, first.Start);
        doc.SelAnchor = first.End;
        MoveCaretTo(doc, first.Start, 0);
    }
    SelectionChanged(doc);
}

bool HyperlinkShowsItsTarget(TDoc& doc, TField& link)
{
    return RangeText(doc, GetFieldRange(doc, link)) == LinkTarget(link);
}

void LeaveHeaderFooterForNavigation(TDoc& doc, const TDocPos& target)
{
    if (IsEditingHeaderFooter(doc) && !InHeaderFooterStory(doc, target.Par))
        ToggleHeaderFooterMode(doc, nullptr, -1);
}

void RemoveHyperlinkBody(TDoc& doc, TField* link)
{
    if (!link)
        return;
    const TDocRange r = GetFieldRange(doc, *link);
    RemoveFieldMarker(doc, link);
    // The look of the text outside the link.
    TCharFormat outside;
    if (r.Start.Offset > 0) {
        // In effect where the link starts: before its own look begins.
        const TPar& p = *doc.Par(r.Start.Par);
        FormatAtByte(p, RunStartOfChar(p, r.Start.Offset), outside);
    } else if (r.End.Offset != doc.GetParLength(r.End.Par))
        outside = FormatAt(doc, {r.End.Par, r.End.Offset + 1});
    else if (TStyle* s = GetParStyle(doc, *doc.Par(r.Start.Par)))
        outside = s->CharFormat;
    else
        SetCharFormatUndefined(outside);
    TCharFormat apply;
    SetCharFormatUndefined(apply);
    apply[cpUnderline] = outside[cpUnderline];
    apply[cpColor] = outside[cpColor];
    if (!IsDocRangeEmpty(r))
        ExecuteRecord(&doc, new TFormatFontOperation(&doc, r.Start, r.End, apply));
    ResetPostActionSelection(doc);
    SetPostActionCaret(doc, CaretOf(doc));
}

void InsertHyperlinkBody(TDoc& doc, const std::u16string& instruction, const std::u16string* text)
{
    const std::vector<TDocRange> ranges = RangesOrCaret(doc);
    SelectionRanges(doc).SetSingleRange(CaretOf(doc).Par, CaretOf(doc).Offset, CaretOf(doc).Par, CaretOf(doc).Offset);
    const TCharFormat look = HyperlinkCharFormat();
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        TDocRange r = *it;
        if (IsDocRangeEmpty(r) || text) {
            doc.PushFlagOn(dfFieldSurvivesEdit);
            TSmartCutOff off;
            if (IsDocRangeEmpty(r)) {
                CaretOf(doc) = r.Start;
                SelectionRanges(doc).SetSingleRange(r.Start.Par, r.Start.Offset, r.Start.Par, r.Start.Offset);
            } else
                SelectionRanges(doc).SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            TypeText(doc, text ? *text : std::u16string(), 0);
            doc.PopFlag();
            r.End = GetPostActions(&doc)->Caret;
            SelectionRanges(doc).SetSingleRange(r.End.Par, r.End.Offset, r.End.Par, r.End.Offset);
        }
        TField* f = NewFieldOfType(ftHyperlink);
        f->Text = instruction;
        NewMarkerOver(doc, f, r.Start, AfterAllMarkers, r.End, AfterAllMarkers);
        if (!IsDocRangeEmpty(r))
            ExecuteRecord(&doc, new TFormatFontOperation(&doc, r.Start, r.End, look));
    }
    ResetPostActionSelection(doc);
    SetPostActionCaret(doc, CaretOf(doc));
}

void RemoveHyperlinkAtSelection(TDoc& doc) { RunOperation(&doc, opRemoveHyperlink); }
void DeactivateHyperlinks(TDoc& doc) { RunOperation(&doc, opRemoveHyperlinks); }
void ShowHyperlinkAddresses(TDoc& doc) { RunOperation(&doc, opUpdateHyperlinkTexts); }

void InsertHyperlink(TDoc& doc, const std::u16string& instruction, const std::u16string* text)
{
    PerformOperation(&doc, TOpInsertHyperlink{&instruction, text});
}

int SelectBrokenHyperlinks(TDoc& doc)
{
    if (!doc.Markers || doc.Markers->Count() == 0)
        return 0;
    std::vector<TField*> broken;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = index.Obj<TField>(i);
        if (f->Kind != mkField || f->FieldType != ftHyperlink || InHeaderFooterStory(doc, f->Range.Start.Par))
            continue;
        std::u16string address, bookmark;
        ParseHyperlinkInstruction(f->Text, address, bookmark, nullptr);
        if (address.empty() && !bookmark.empty() && !BookmarkExists(doc, bookmark))
            broken.push_back(f);
    }
    if (broken.empty())
        return 0;
    if (AskOptionalMessage("One or several hyperlinks in this document are referring to bookmarks that no longer exist. "
                           "Would you like Scrivora to select these hyperlinks?\r\rWhen they are selected, you can "
                           "deactivate, or delete them all at one go.\r\rIf you want to deal with these hyperlinks one "
                           "by one, do no forget to format the multiple selection in any suitable way first so that "
                           "you do not lose track of the hyperlinks.",
                           mkConfirmation, 31) != mrYes)
        return int(broken.size());
    LeaveHeaderFooterForNavigation(doc, broken.front()->Range.Start);
    CaretOf(doc) = broken.front()->Range.Start;
    SelectFieldList(doc, broken);
    return int(broken.size());
}

// ---- following links -------------------------------------------------------------------------

void FollowHyperlink(TDoc& doc, TField* link)
{
    if (!link)
        return;
    std::u16string address, bookmark;
    ParseHyperlinkInstruction(link->Text, address, bookmark, nullptr);
    if (address.empty()) {
        if (!bookmark.empty())
            GoToBookmark(doc, bookmark, false, link);
        return;
    }
    PlayEventSound(10140);
    if (!IsUrlLike(address) || address.find(u"file://") != std::u16string::npos) {
        // A file named relative to the document is found beside it.
        std::u16string target = address;
        const bool relative = !target.empty() && target[0] != u'/' && target.find(u"://") == std::u16string::npos;
        if (relative)
            target = FolderOfPath(doc.FileName) + target;
        EditingServices.OpenLinkTarget(target);
        return;
    }
    if (!bookmark.empty())
        address += u"#" + bookmark;
    EditingServices.OpenLinkTarget(address);
}

void RecordLinkVisit(TDoc& doc, TField* link)
{
    TEditState& st = EditStateOf(doc);
    if (doc.Flag(dfWalkingLinkHistory))
        return;
    if (st.LinkHistoryIndex >= 0 && st.LinkHistoryIndex < int(st.LinkHistory.size()) && st.LinkHistory[size_t(st.LinkHistoryIndex)] == link)
        return;
    st.LinkHistory.resize(size_t(st.LinkHistoryIndex + 1));
    st.LinkHistory.push_back(link);
    st.LinkHistoryIndex = int(st.LinkHistory.size()) - 1;
}

namespace {

bool LinkAlive(TDoc& doc, TField* f) { return doc.Markers && doc.Markers->Contains(f); }

} // namespace

bool CanGoLinkBack(TDoc& doc)
{
    TEditState& st = EditStateOf(doc);
    for (int i = std::min(st.LinkHistoryIndex, int(st.LinkHistory.size()) - 1); i >= 0; --i)
        if (LinkAlive(doc, st.LinkHistory[size_t(i)]))
            return true;
    return false;
}

bool CanGoLinkForward(TDoc& doc)
{
    TEditState& st = EditStateOf(doc);
    for (size_t i = size_t(st.LinkHistoryIndex + 1); i < st.LinkHistory.size(); ++i)
        if (LinkAlive(doc, st.LinkHistory[i]))
            return true;
    return false;
}

void CloseLinkHistory(TDoc& doc)
{
    TEditState& st = EditStateOf(doc);
    st.LinkHistory.clear();
    st.LinkHistoryIndex = -1;
}

void LinkHistoryBack(TDoc& doc)
{
    TEditState& st = EditStateOf(doc);
    int i = std::min(st.LinkHistoryIndex, int(st.LinkHistory.size()) - 1);
    while (i >= 0 && !LinkAlive(doc, st.LinkHistory[size_t(i)]))
        --i;
    if (i < 0)
        return;
    TField* f = st.LinkHistory[size_t(i)];
    RebuildFieldIndex(doc);
    LeaveHeaderFooterForNavigation(doc, f->Range.Start);
    if (!InHeaderFooterStory(doc, f->Range.Start.Par)) {
        const TDocPos at = f->Range.Start;
        SelectionRanges(doc).SetSingleRange(at.Par, at.Offset, at.Par, at.Offset);
        doc.SelAnchor = at;
        // The link may lie pages away from where its target was shown.
        MoveCaretTo(doc, at, 0);
        if (HasDocWindow(doc))
            ScrollToCaret(doc, smPlain);
        SelectionChanged(doc);
    }
    st.LinkHistoryIndex = i - 1;
}

void LinkHistoryForward(TDoc& doc)
{
    TEditState& st = EditStateOf(doc);
    size_t i = size_t(st.LinkHistoryIndex + 1);
    while (i < st.LinkHistory.size() && !LinkAlive(doc, st.LinkHistory[i]))
        ++i;
    if (i >= st.LinkHistory.size())
        return;
    TField* f = st.LinkHistory[i];
    doc.PushFlagOn(dfWalkingLinkHistory);
    if (f->Kind == mkField && (f->FieldType == ftPageRef || f->FieldType == ftNoteRef) && f->HasHyperlinkSwitch()) {
        bool h = false;
        std::u16string bookmark;
        if (f->FieldType == ftPageRef)
            ParseRefInstruction(f->Text, &h, nullptr, bookmark);
        else
            ParseNoteRefInstruction(f->Text, &h, nullptr, bookmark);
        TField* body = nullptr;
        if (f->FieldType == ftNoteRef)
            if (TField* ref = f->FindNoteRefTarget(doc))
                body = ref->Partner;
        if (body) {
            RebuildFieldIndex(doc);
            CaretOf(doc) = body->Range.Start;
            SelectionRanges(doc).SetSingleRange(body->Range.Start.Par, body->Range.Start.Offset, body->Range.Start.Par, body->Range.Start.Offset);
            SelectionChanged(doc);
        } else
            GoToBookmark(doc, bookmark, false);
    } else
        FollowHyperlink(doc, f);
    doc.PopFlag();
    st.LinkHistoryIndex = int(i);
}

// ---- operations ------------------------------------------------------------------------------

void RegisterHyperlinkOperations()
{
    RegisterOperation(opRemoveHyperlink, {[](TDoc* doc, TOperationCall&) {
                               TField* link = FindFieldAtSelection(*doc, &SelectionRanges(*doc), CaretOf(*doc), nullptr, ftHyperlink);
                               if (!link) {
                                   doc->PushFlagOn(dfInclusivePositions);
                                   link = FindFieldAtSelection(*doc, &SelectionRanges(*doc), CaretOf(*doc), nullptr, ftHyperlink);
                                   doc->PopFlag();
                               }
                               RemoveHyperlinkBody(*doc, link);
                           },
                           nullptr, nullptr});
    RegisterOperation(opRemoveHyperlinks, {[](TDoc* doc, TOperationCall&) {
                               const std::vector<TField*> links = SelectedHyperlinks(*doc);
                               for (auto it = links.rbegin(); it != links.rend(); ++it)
                                   RemoveHyperlinkBody(*doc, *it);
                               KeepSelectionAfter(*doc);
                           },
                           nullptr, nullptr});
    RegisterOperation(opInsertHyperlink, {[](TDoc* doc, TOperationCall& call) {
                               const auto& a = call.Args<TOpInsertHyperlink>();
                               const std::u16string* instruction = a.Instruction;
                               if (!instruction)
                                   return;
                               for (TField* old : SelectedHyperlinks(*doc))
                                   RemoveFieldMarker(*doc, old);
                               InsertHyperlinkBody(*doc, *instruction, a.Text);
                           },
                           nullptr, nullptr});
    RegisterOperation(opUpdateHyperlinkTexts, {[](TDoc* doc, TOperationCall&) {
                               const std::vector<TField*> links = SelectedHyperlinks(*doc);
                               for (auto it = links.rbegin(); it != links.rend(); ++it) {
                                   TField* f = *it;
                                   const TDocRange r = GetFieldRange(*doc, *f);
                                   if (TouchesLastNoteMark(*doc, r)) {
                                       ShowInformation("This operation is not possible when the selection includes the last paragraph mark of a footnote/endnote.");
                                       continue;
                                   }
                                   if (HyperlinkShowsItsTarget(*doc, *f))
                                       continue;
                                   doc->PushFlagOn(dfKeepFormatMode);
                                   doc->PushFlagOn(dfFieldSurvivesEdit);
                                   doc->PushFlagOn(dfKeepHyperlinkOnReplace);
                                   ReplaceRangeWithText(*doc, r.Start, r.End, 0, LinkTarget(*f));
                                   doc->PopFlags(3);
                               }
                               KeepSelectionAfter(*doc);
                           },
                           nullptr, nullptr});
}
