#include "editing/PageFields.h"

#include <algorithm>
#include <string>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "foundation/Lists.h"
#include "layout/Box.h"
#include "layout/Flow.h"
#include "layout/LineDeps.h"
#include "layout/Line.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"

namespace {

// Document state flags held while a header or footer is computed for one page.
constexpr size_t MaxResultLength = 256;

TSection* PreviousSection(TDoc& doc, TSection* s)
{
    const int i = doc.Sections->IndexOf(s);
    return i > 0 ? doc.Sections.At(i - 1) : nullptr;
}

// The section a page was laid out for; the document's page ranges of the
// sections may not have caught up with a page being laid out.
TSection* SectionOfPageInHand(TDoc& doc, int32_t pageIndex)
{
    if (doc.Pages && pageIndex >= 0 && pageIndex < doc.Pages->Count())
        if (TSection* s = doc.Pages.At(pageIndex)->Section)
            return s;
    return SectionOfPage(doc, pageIndex);
}

// The page where the section's first paragraph begins; while that page is
// being laid out its body is not placed yet, and it is the page in hand.
int32_t FirstPageOfSection(TDoc& doc, TSection* s, int32_t pageIndex)
{
    if (s->FirstPar >= 0 && s->FirstPar < doc.ParCount()) {
        TPar& p = *doc.Par(s->FirstPar);
        if (IsPlaced(p)) {
            const TLine* l = p.Lines->Obj<TLine>(0);
            if (IsLineOnLivePage(l))
                return l->Box->Page->PageIndex;
        }
    }
    return s->FirstPage <= pageIndex ? s->FirstPage : pageIndex;
}

} // namespace

// A result the update may not rewrite: it spans paragraphs or holds
// another marker, an object or a paragraph, cell, row or section end.
bool IsComplexFieldResult(TDoc& doc, const TField& f)
{
    const TDocRange& r = f.Range;
    if (r.Start.Par != r.End.Par || r.Start.Par < 0 || r.Start.Par >= doc.ParCount())
        return true;
    const TPar& p = *doc.Par(r.Start.Par);
    const uint8_t* d = p.Content.Data();
    const int32_t n = p.Content.Length();
    bool inside = false;
    for (int32_t o = 0; o + 2 <= n;) {
        if (!TPar::IsCodeAt(d + o)) {
            o += 2;
            continue;
        }
        const uint8_t code = TPar::CodeOf(d + o);
        const int32_t arg = TPar::ArgOf(d + o);
        o += InlineCodeSize;
        if (code == icMarkStart || code == icMarkEnd) {
            if (arg == f.Handle) {
                if (code == icMarkEnd)
                    return false;
                inside = true;
            } else if (inside)
                return true;
        } else if (inside) {
            if (code == icObject || code == icSectionEnd || code == icCellEnd || code == icRowEnd)
                return true;
            if (code == icSpecial && (arg & 0xFF) >= 2 && (arg & 0xFF) <= 5)
                return true;
        }
    }
    return false;
}

std::u16string FieldResultText(TDoc& doc, const TField& f)
{
    TPar& p = *doc.Par(f.Range.Start.Par);
    const char16_t* t = p.GetText();
    std::u16string s(t + f.Range.Start.Offset, t + std::max(f.Range.Start.Offset, f.Range.End.Offset));
    p.ReleaseText();
    return s;
}

namespace {

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

// Same length, differing only where both hold ASCII letters or digits.
bool ResultSwapsInPlace(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(IsAsciiAlnum(a[i]) && IsAsciiAlnum(b[i])))
            return false;
    return true;
}

namespace {

// The result a field shows on the page, false for a type the page does not change.
bool ComputePageFieldValue(TDoc& doc, const TField& f, int32_t pageIndex, TSection* section, std::u16string& out)
{
    switch (f.FieldType) {
    case ftPage:
        out = f.FormatNumber(PageNumberOnPage(doc, pageIndex), section ? section->PageNumberFormat : 0);
        break;
    // In a header or footer the counts are the stored ones.
    case ftNumPages: out = f.FormatNumber(doc.FieldCounts[0], 0); break;
    case ftNumWords: out = f.FormatNumber(doc.FieldCounts[1], 0); break;
    case ftNumChars: out = f.FormatNumber(doc.FieldCounts[2], 0); break;
    case ftSection: out = f.FormatNumber(section ? section->Number + 1 : 1, 0); break;
    case ftSectionPages: out = f.FormatNumber(section ? section->PageCount : 1, 0); break;
    case ftStyleRef: out = StyleRefValue(doc, const_cast<TField&>(f), pageIndex); break;
    default: return false;
    }
    if (out.size() > MaxResultLength)
        out.resize(MaxResultLength);
    return true;
}

void WriteResult(TDoc& doc, TField& f, const std::u16string& now, const std::u16string& result)
{
    const TDocPos start = f.Range.Start, end = f.Range.End;
    if (ResultSwapsInPlace(now, result)) {
        ExecuteRecord(&doc, new TFastReplaceTextOperation(&doc, start.Par, start.Offset, result));
        return;
    }
    SetFieldMarker(doc, &f, start.Par, start.Offset, 0, 1, 0);
    SetFieldMarker(doc, &f, end.Par, end.Offset, 0, 1, 1);
    doc.PushFlagOn(dfKeepFormatMode);
    ReplaceRangeWithText(doc, start, end, 0, result);
    doc.PopFlag();
    InsertFieldMarkers(doc, &f, start.Par, start.Offset, start.Par, start.Offset + int32_t(result.size()));
}

void UpdatePageFields(TDoc& doc, const TDocRange& range, int32_t pageIndex, TSection* section)
{
    if (!doc.Markers || doc.Markers->Count() == 0)
        return;
    TList* markers = AcquireList();
    GetMarkersAroundRange(doc, range, *markers);
    std::vector<std::pair<TField*, std::u16string>> updates;
    for (int i = markers->Count() - 1; i >= 0; --i) {
        TField* f = markers->Obj<TField>(i);
        if (f->Kind != mkField || !IsPageDependentFieldType(f->FieldType) || std::any_of(updates.begin(), updates.end(), [&](auto& u) { return u.first == f; }))
            continue;
        const TDocRange& r = f->Range;
        if (CompareDocPos(r.End, range.Start) <= 0 || CompareDocPos(r.Start, range.End) >= 0 || IsComplexFieldResult(doc, *f))
            continue;
        std::u16string result;
        if (!ComputePageFieldValue(doc, *f, pageIndex, section, result))
            continue;
        if (const size_t cr = result.find(u'\r'); cr != std::u16string::npos)
            result.resize(cr);
        if (result.empty())
            result = u"(None)";
        if (result != FieldResultText(doc, *f))
            updates.emplace_back(f, result);
    }
    markers->Release();
    // Last first, so that earlier positions stay where they were.
    std::sort(updates.begin(), updates.end(),
              [](auto& a, auto& b) { return CompareDocPos(a.first->Range.Start, b.first->Range.Start) > 0; });
    for (auto& [f, result] : updates)
        if (doc.Markers->Contains(f))
            WriteResult(doc, *f, FieldResultText(doc, *f), result);
}

}

namespace {

// Results written for one page: no view updates, the selection and notes left
// as they are. Five flags, popped with PopFlags(5).
void PushPageContextFlags(TDoc& doc)
{
    for (TDocFlag f : {dfPageContext, dfHoldViewUpdates, dfLeaveSelection, dfNoteReorderSuspended, dfKeepSelectedShapes})
        doc.PushFlagOn(f);
}

}

int32_t PageNumberOnPage(TDoc& doc, int32_t pageIndex)
{
    return PageNumberFromSection(doc, SectionOfPageInHand(doc, pageIndex), pageIndex);
}

int32_t PageNumberFromSection(TDoc& doc, TSection* section, int32_t pageIndex)
{
    for (TSection* s = section; s; s = PreviousSection(doc, s))
        if (s->PageNumberStart >= 0)
            return s->PageNumberStart + pageIndex - FirstPageOfSection(doc, s, pageIndex);
    return pageIndex + 1;
}

void UpdateHeaderFooterFieldsForPage(TDoc& doc, TField* story, int32_t pageIndex, TDocRange& range)
{
    (void)story;
    PushPageContextFlags(doc);
    TSection* section = SectionOfPageInHand(doc, pageIndex);
    const TDocPos caret = CaretOf(doc);
    // Records of the page's results are not kept for undo.
    PushOperation(&doc, nullptr);
    try {
        UpdatePageFields(doc, range, pageIndex, section);
    } catch (...) {
        PopOperation(&doc);
        CaretOf(doc) = caret;
        doc.PopFlags(5);
        throw;
    }
    range.End.Offset = doc.GetParLength(range.End.Par);
    RebuildFieldIndex(doc);
    PopOperation(&doc);
    CaretOf(doc) = caret;
    doc.PopFlags(5);
}

namespace {

// The page-dependent fields of a header or footer with the results they
// show now, in the order of their start codes.
void TakePageFieldSnapshot(TDoc* doc, TObject* story, TList* list)
{
    const auto* hf = static_cast<const TField*>(story);
    FieldIndexOf(*doc); // positions up to date
    const int32_t first = std::max(hf->Range.Start.Par, 0);
    const int32_t last = std::min(hf->Range.End.Par, doc->ParCount() - 1);
    for (int32_t p = first; p <= last; ++p) {
        const TPar& par = *doc->Par(p);
        if (!(par.Flags & pfMarkers))
            continue;
        for (const TContentItem& it : par.Items()) {
            if (!it.IsCode() || it.Code() != icMarkStart)
                continue;
            TField* f = FieldOfHandle(it.Arg());
            if (!f || f->Kind != mkField || !IsPageDependentFieldType(f->FieldType) || IsComplexFieldResult(*doc, *f))
                continue;
            auto* entry = new TFieldSnapshot;
            entry->Text = FieldResultText(*doc, *f);
            entry->Field = f;
            list->Add(entry);
        }
    }
}

// Puts back the results a step's records were made against, then lets the
// fields read as they do on the page being edited.
void RestorePageFieldSnapshot(TDoc* doc, TObject* story, TList* list)
{
    auto* hf = static_cast<TField*>(story);
    PushPageContextFlags(*doc);
    const TDocPos caret = CaretOf(*doc);
    try {
        // Last first, so that earlier positions stay where they were.
        for (int i = list->Count() - 1; i >= 0; --i) {
            const auto* entry = list->Obj<TFieldSnapshot>(i);
            auto* f = static_cast<TField*>(entry->Field);
            if (!doc->Markers || !doc->Markers->Contains(f))
                continue;
            FieldIndexOf(*doc);
            if (IsComplexFieldResult(*doc, *f))
                continue;
            const std::u16string now = FieldResultText(*doc, *f);
            if (now != entry->Text)
                WriteResult(*doc, *f, now, entry->Text);
        }
    } catch (...) {
        CaretOf(*doc) = caret;
        doc->PopFlags(5);
        throw;
    }
    CaretOf(*doc) = caret;
    doc->PopFlags(5);
    if (doc->View && ViewOf(*doc).EditedPage >= 0 && doc->Markers && doc->Markers->Contains(hf)) {
        FieldIndexOf(*doc);
        TDocRange range = hf->Range;
        UpdateHeaderFooterFieldsForPage(*doc, hf, ViewOf(*doc).EditedPage, range);
    }
}

} // namespace

void InstallPageFieldHooks()
{
    UndoServices.FieldSnapshot = [](TDoc* doc, TObject* field, TList* list, bool restore) {
        if (restore)
            RestorePageFieldSnapshot(doc, field, list);
        else
            TakePageFieldSnapshot(doc, field, list);
    };
    LineServices.UpdatePageFields = UpdateHeaderFooterFieldsForPage;
}
