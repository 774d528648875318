#include "shell/MergeDocuments.h"

#include <algorithm>

#include "commands/FileBandHooks.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Paste.h"
#include "formats/markup/HTML.h"
#include "formats/native/DocIO.h"
#include "foundation/Folders.h"
#include "foundation/Memory.h"
#include "foundation/Program.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/Main.h"

namespace {

// The main text from its start to the end of its last paragraph, as RTF.
bool MainTextRtf(TDoc& doc, TMemory& out)
{
    TDocRange range{};
    const int32_t last = doc.StoryLastParagraph(stMain);
    range.End.Par = last;
    range.End.Offset = doc.GetParLength(last);
    const bool copying = ProgramState().ClipboardCopyRunning;
    ProgramState().ClipboardCopyRunning = true;
    const bool ok = SaveRangeAsRtf(doc, range, out);
    ProgramState().ClipboardCopyRunning = copying;
    return ok;
}

} // namespace

int PointLinksInside(TDoc& doc, const std::vector<TDoc*>& merged, const std::u16string& folder)
{
    int changed = 0;
    if (!doc.Markers)
        return changed;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = index.Obj<TField>(i);
        if (f->Kind != mkField || f->FieldType != ftHyperlink)
            continue;
        std::u16string address, bookmark, tip;
        ParseHyperlinkInstruction(f->Text, address, bookmark, &tip);
        if (address.rfind(u"file://", 0) == 0)
            address.erase(0, 7);
        if (address.empty())
            continue;
        // A name without a folder is the first document's neighbour.
        if (address[0] != u'/' && address.find(u"://") == std::u16string::npos)
            address = folder + address;
        TDoc* target = FindOpenDoc(address, true);
        if (!target || std::find(merged.begin(), merged.end(), target) == merged.end())
            continue;
        f->Text = BuildHyperlinkInstruction(std::u16string(), bookmark, tip);
        ++changed;
    }
    return changed;
}

TDoc* MergeSelectedDocuments()
{
    TDocDispatcher* d = GetDocDispatcher();
    TFileBandHooks& h = FileBandHooks();
    if (!d || d->SelectedDocs.empty() || !h.NewDocument)
        return nullptr;
    const std::vector<TDoc*> merged = d->SelectedDocs;
    const size_t before = d->OpenDocs.size();
    if (!h.NewDocument(std::u16string(), h.DefaultFormat ? h.DefaultFormat() : dfmtRtf, false) ||
        d->OpenDocs.size() == before)
        return nullptr;
    TDoc* target = d->OpenDocs.back();
    for (TDoc* source : merged) {
        TMemory rtf;
        if (!MainTextRtf(*source, rtf))
            continue;
        TPasteData data;
        data.Source = psStream;
        data.PasteCommand = pcPaste;
        data.Data = &rtf;
        RunPaste(*target, data);
    }
    PointLinksInside(*target, merged, FolderOfPath(merged.front()->FileName));
    // The combination is one piece of work, not a row of pastes to undo.
    ClearUndoPart(target);
    InvalidateMainUI();
    return target;
}

void InstallMergeDocuments()
{
    RegisterCommandRoutine(cmCombineSelected, [](int32_t) { MergeSelectedDocuments(); });
}
