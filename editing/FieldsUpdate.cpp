// Updating field results (operation 41), changing field types (50) and the
// refresh of stored counts that headers and footers show.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/ParQueries.h"
#include "document/Sections.h"
#include "document/Statistics.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/BookmarksInternal.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/Format.h"
#include "editing/OpsCommon.h"
#include "editing/PageFields.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "layout/Box.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/Format.h"

using namespace bookmarks;
using editops::At;


namespace {

constexpr size_t MaxResult = 256;
constexpr int32_t LongDocumentPages = 1000;
constexpr uint32_t IdleRefreshPause = 30000;

// Counts taken once per update run.
struct TRunCounts {
    bool Taken = false;
    int32_t Words = 0;
    int32_t Chars = 0;
};

struct TUpdateInfo {
    TField* Field;
    std::u16string Result;
    TCharFormat Format;
    TDocRange Range;
    bool InPlace;
};

TStyleList* StylesOf(TDoc& doc) { return static_cast<TStyleList*>(doc.StyleList); }

bool InHeaderFooter(TDoc& doc, int32_t par) { return doc.StoryOfParagraph(par) == stHeaders; }

std::u16string ParTextUpToMark(TDoc& doc, int32_t par) { return editops::ParText(doc, par); }

// The line holding a position, nullptr when its paragraph is not laid out.
const TLine* LineOfPos(TDoc& doc, const TDocPos& pos)
{
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return nullptr;
    TPar& p = *doc.Par(pos.Par);
    if (!IsPlaced(p) || !p.Lines || p.Lines->Count() == 0)
        return nullptr;
    const int32_t li = LineIndexOfChar(p, pos.Offset, 0, false);
    if (li < 0 || li >= p.Lines->Count())
        return nullptr;
    const TLine* l = p.Lines->Obj<TLine>(li);
    return IsLineOnLivePage(l) ? l : nullptr;
}

int32_t LineTop(const TLine* l) { return l->Box ? l->Box->Bounds.Top + l->Top : l->Top; }

int32_t PageNumberFormatOf(TDoc& doc, int32_t par)
{
    TSection* s = SectionOfParagraph(doc, par);
    return s ? s->PageNumberFormat : 0;
}

// The first and last main-text paragraphs with lines on the page, or on the
// nearest page before it that has body lines; false when none has.
bool BodyParagraphsOfPage(TDoc& doc, int32_t pageIndex, int32_t& first, int32_t& last)
{
    for (int32_t pg = pageIndex; pg >= 0; --pg) {
        TPage* page = PageAt(doc, pg);
        if (!page)
            continue;
        const TLine* a = page->GetFirstLine(AreaBit(arBody));
        const TLine* b = page->GetLastLine(AreaBit(arBody));
        if (a && b && a->Paragraph && b->Paragraph) {
            first = a->Paragraph->GetIndex();
            last = b->Paragraph->GetIndex();
            return first <= last;
        }
    }
    return false;
}

}

std::u16string StyleRefValue(TDoc& doc, TField& f, int32_t pageIndex)
{
    TStyleList* list = StylesOf(doc);
    TStyleNameLookup lookup;
    lookup.Context = list;
    lookup.FindByName = [](void* c, std::u16string_view n) { return c ? static_cast<TStyleList*>(c)->FindByName(n) : -1; };
    lookup.FindByDisplayName = [](void* c, std::u16string_view n) {
        return c ? static_cast<TStyleList*>(c)->FindByDisplayName(n) : -1;
    };
    lookup.NameOf = [](void* c, int i) { return static_cast<TStyleList*>(c)->Style(i)->Name; };
    lookup.Translate = [](std::u16string_view n) { return TranslateBuiltInStyleName(n); };
    int index = -1;
    bool numbered = false;
    std::u16string name;
    const bool fromBottom = ParseStyleRefInstruction(lookup, f.Text, index, numbered, name);
    const std::u16string shown = index >= 0 && list ? list->Style(index)->DisplayName : name;
    auto matches = [&](int32_t p) {
        if (index < 0 || doc.StoryOfParagraph(p) != stMain)
            return false;
        TPar& par = *doc.Par(p);
        if (GetParStyle(doc, par) != list->Style(index))
            return false;
        return par.Length > 1 || (numbered && !GetListNumberText(doc, par).empty());
    };
    int32_t found = -1;
    const int32_t lastMain = doc.StoryLastParagraph(stMain);
    auto backward = [&](int32_t from, int32_t to) {
        for (int32_t p = std::min(from, lastMain); p >= to && found < 0; --p)
            if (matches(p))
                found = p;
    };
    auto forward = [&](int32_t from, int32_t to) {
        for (int32_t p = std::max(from, 0); p <= std::min(to, lastMain) && found < 0; ++p)
            if (matches(p))
                found = p;
    };
    int32_t first = 0, last = 0;
    if (pageIndex < 0) {
        backward(f.Range.Start.Par - 1, 0);
        forward(f.Range.Start.Par + 1, lastMain);
    } else if (!BodyParagraphsOfPage(doc, pageIndex, first, last)) {
        forward(0, lastMain);
    } else {
        // The page's own paragraphs first, then before it, then after it.
        if (fromBottom)
            backward(last, first);
        else
            forward(first, last);
        backward(first - 1, 0);
        forward(last + 1, lastMain);
    }
    if (found < 0)
        return u"No paragraph with style \"" + shown + u"\" could be found!";
    if (!numbered)
        return ParTextUpToMark(doc, found);
    std::u16string number = GetListNumberText(doc, *doc.Par(found));
    while (!number.empty() && (number.back() <= u' ' || number.back() == u'.'))
        number.pop_back();
    if (number.empty())
        return u"The closest paragraph with style \"" + shown + u"\" doesn't include numbering!";
    return number;
}

namespace {

// PAGEREF: "?" until the bookmark is laid out.
std::u16string PageRefValue(TDoc& doc, TField& f)
{
    bool above = false;
    std::u16string name;
    ParseRefInstruction(f.Text, nullptr, &above, name);
    TField* b = FindBookmark(doc, name);
    if (!b)
        return u"?";
    const TDocPos at = b->Range.Start;
    const TLine* bl = LineOfPos(doc, at);
    if (!bl) {
        doc.SetFlag(dfParChangedInStep, true);
        return u"?";
    }
    const int32_t page = bl->Box->Page->PageIndex;
    const std::u16string number =
        f.FormatNumber(PageNumberFromSection(doc, SectionOfParagraph(doc, at.Par), page), PageNumberFormatOf(doc, at.Par));
    if (!above || InHeaderFooter(doc, f.Range.Start.Par))
        return number;
    const TLine* own = LineOfPos(doc, f.Range.Start);
    if (own && own->Box->Page == bl->Box->Page) {
        const int32_t a = LineTop(bl), b2 = LineTop(own);
        return a < b2 || (a == b2 && CompareDocPos(at, f.Range.Start) < 0) ? u"above" : u"below";
    }
    return u"on page " + number;
}

std::u16string NoteRefValue(TDoc& doc, TField& f, TCharFormat& format)
{
    TField* ref = f.FindNoteRefTarget(doc);
    if (!ref)
        return u"Note reference not found!";
    bool h = false, useRefFormat = false;
    std::u16string name;
    ParseNoteRefInstruction(f.Text, &h, &useRefFormat, name);
    doc.PushFlagOn(dfRawCharFormat);
    format = FormatAt(doc, useRefFormat ? ref->Range.Start : f.Range.Start);
    doc.PopFlag();
    if ((ref->Flags & mfAutoNumber) && !ref->MarkText.empty())
        return ref->MarkText;
    const std::u16string text = RangeText(doc, {ref->Range.Start, {ref->Range.Start.Par, ref->Range.Start.Offset + 1}});
    return text;
}

std::u16string LastSavedBy(TDoc& doc)
{
    TDocProps& props = DocPropsOf(doc);
    if (!props.Operator.empty() || doc.FileName.empty())
        return props.Operator;
    return props.Author;
}

std::u16string UserName()
{
    return OptionUserName();
}

TFieldValue Compute(TDoc& doc, TField& f, TRunCounts& counts)
{
    TFieldValue v;
    SetCharFormatUndefined(v.Format);
    const int32_t par = f.Range.Start.Par;
    const bool hf = InHeaderFooter(doc, par);
    const bool preview = doc.Flag(dfFieldPreview);
    const int32_t language = doc.Par(par)->LanguageAt(f.Range.Start.Offset);
    TDocProps& props = DocPropsOf(doc);
    bool caseDone = false;
    switch (f.FieldType) {
    case ftStyleRef:
        v.Result = StyleRefValue(doc, f);
        caseDone = v.Result.rfind(u"No paragraph", 0) == 0 || v.Result.rfind(u"The closest", 0) == 0;
        break;
    case ftTitle: v.Result = props.Title; break;
    case ftSubject: v.Result = props.Subject; break;
    case ftKeywords: v.Result = props.Keywords; break;
    case ftComments: v.Result = props.Comments; break;
    case ftAuthor: v.Result = preview ? UserName() : props.Author; break;
    case ftLastSavedBy: v.Result = preview ? UserName() : LastSavedBy(doc); break;
    case ftCreateDate: v.Result = f.FormatDate(language, doc.CreationTime); break;
    case ftSaveDate: v.Result = f.FormatDate(language, doc.RevisionTime); break;
    case ftPrintDate: v.Result = f.FormatDate(language, props.PrintTime); break;
    case ftNumPages: {
        const bool stored = doc.Flag(dfUseStoredCounts) || hf || !doc.Pages;
        v.Result = f.FormatNumber(stored ? doc.FieldCounts[0] : doc.Pages->Count(), 0);
        break;
    }
    case ftNumWords:
    case ftNumChars:
        if (hf) {
            v.Result = f.FormatNumber(doc.FieldCounts[f.FieldType == ftNumWords ? 1 : 2], 0);
            break;
        }
        if (!counts.Taken) {
            TDocStatistics stats;
            doc.PushFlagOn(dfStatsSkipStructure);
            ComputeStatistics(doc, false, stats);
            doc.PopFlag();
            counts = {true, stats.Words, stats.CharsNoSpaces};
        }
        v.Result = f.FormatNumber(f.FieldType == ftNumWords ? counts.Words : counts.Chars, 0);
        break;
    case ftFileName: {
        const bool path = f.Text.find(u"\\p") != std::u16string::npos;
        const std::u16string& n = doc.FileName;
        v.Result = path ? n : n.substr(n.rfind(u'/') == std::u16string::npos ? 0 : n.rfind(u'/') + 1);
        break;
    }
    case ftDate:
    case ftTime: v.Result = f.FormatDate(language, Now()); break;
    case ftPage: {
        const int32_t page = doc.Flag(dfPageContext) ? -1 : PageIndexOfPos(doc, f.Range.Start);
        const int32_t number = page < 0 ? 1 : PageNumberFromSection(doc, SectionOfParagraph(doc, par), page);
        v.Result = f.FormatNumber(number, PageNumberFormatOf(doc, par));
        break;
    }
    case ftPageRef: v.Result = PageRefValue(doc, f); break;
    case ftSection: {
        TSection* s = SectionOfParagraph(doc, par);
        v.Result = f.FormatNumber(s ? s->Number + 1 : 1, 0);
        break;
    }
    case ftSectionPages: {
        TSection* s = SectionOfParagraph(doc, par);
        int32_t n = s ? s->PageCount : 1;
        if (s && !doc.Flag(dfUseStoredCounts) && !hf && doc.Pages) {
            UpdateSectionPages(doc, s);
            n = s->LastPage >= s->FirstPage ? s->LastPage - s->FirstPage + 1 : 1;
        }
        v.Result = f.FormatNumber(n, 0);
        break;
    }
    case ftFileSize: {
        int64_t size = DocumentFileSize(doc);
        if (f.Text.find(u"\\k") != std::u16string::npos)
            size /= 1024;
        else if (f.Text.find(u"\\m") != std::u16string::npos)
            size /= 1048576;
        v.Result = f.FormatNumber(int32_t(std::min<int64_t>(size, INT32_MAX)), 0);
        break;
    }
    case ftNoteRef: v.Result = NoteRefValue(doc, f, v.Format); break;
    default: v.Result = FieldResultText(doc, f); break;
    }
    (void)caseDone; // number and date results carry the case switch already
    if (f.FieldType >= ftTitle && f.FieldType <= ftComments && f.FieldType != ftCreateDate)
        v.Result = f.ApplyCase(v.Result);
    if (v.Result.size() > MaxResult)
        v.Result.resize(MaxResult);
    return v;
}

// True when the field's result must change.
bool CollectUpdate(TDoc& doc, TField& f, TFieldValue& v, std::vector<TUpdateInfo>& out)
{
    const std::u16string old = FieldResultText(doc, f);
    std::u16string now = v.Result;
    if (const size_t cr = now.find(u'\r'); cr != std::u16string::npos)
        now.resize(cr);
    if (now.empty())
        now = u"(None)";
    bool formatDiffers = false;
    const TCharFormat at = FormatAt(doc, f.Range.Start);
    for (int i = 0; i < CharPropCount; ++i)
        if (v.Format[i] != PropUndefined && v.Format[i] != at[i])
            formatDiffers = true;
    if (now == old && !formatDiffers)
        return false;
    out.push_back({&f, now, v.Format, f.Range, !formatDiffers && ResultSwapsInPlace(old, now)});
    return true;
}

bool Intersects(const TDocRange& a, const TDocRange& b)
{
    return CompareDocPos(a.Start, b.End) < 0 && CompareDocPos(a.End, b.Start) > 0;
}

// Whether a marker code other than the field's own stands just before the character at pos.
bool OtherMarkerAt(TDoc& doc, const TDocPos& pos, const TField& f)
{
    const TPar& p = *doc.Par(pos.Par);
    const uint8_t* d = p.Content.Data();
    const int32_t to = ByteOfChar(p, pos.Offset);
    for (int32_t o = RunStartOfChar(p, pos.Offset); o + InlineCodeSize <= to; o += InlineCodeSize) {
        if (!TPar::IsCodeAt(d + o))
            break;
        const uint8_t code = TPar::CodeOf(d + o);
        if ((code == icMarkStart || code == icMarkEnd) && TPar::ArgOf(d + o) != f.Handle)
            return true;
    }
    return false;
}

void WriteUpdate(TDoc& doc, TUpdateInfo& u, TDocPos& caret, TCompoundFragment& sel)
{
    TField& f = *u.Field;
    // Results are written last first, so the ranges taken when they were computed still hold.
    const TDocRange r = u.Range;
    if (u.InPlace) {
        ExecuteRecord(&doc, new TFastReplaceTextOperation(&doc, r.Start.Par, r.Start.Offset, u.Result));
        return;
    }
    const int32_t oldLength = r.End.Par == r.Start.Par ? r.End.Offset - r.Start.Offset : 0;
    SetFieldMarker(doc, &f, r.Start.Par, r.Start.Offset, 0, 1, 0);
    SetFieldMarker(doc, &f, r.End.Par, r.End.Offset, 0, 1, 1);
    // Only the slots the result needs that differ from the text's own look.
    doc.PushFlagOn(dfRawCharFormat);
    const TCharFormat here = FormatAt(doc, r.Start);
    doc.PopFlag();
    TCharFormat apply = u.Format;
    bool anySlot = false;
    for (int i = 0; i < CharPropCount; ++i) {
        if (apply[i] == here[i])
            apply[i] = PropUndefined;
        anySlot = anySlot || apply[i] != PropUndefined;
    }
    // With its own codes out and no other marker at its ends, the marker upkeep has nothing to do.
    const bool alone = !OtherMarkerAt(doc, r.Start, f) && !OtherMarkerAt(doc, r.End, f);
    if (alone && r.Start.Par == r.End.Par) {
        doc.PushFlagOn(dfRawCharFormat);
        const TCharFormat after = FormatAt(doc, r.End);
        doc.PopFlag();
        // The text swapped directly: the old characters out, the new ones in where the first stood, in its look.
        if (r.End.Offset > r.Start.Offset) {
            auto* out = new TInsDelOperation(&doc);
            out->State = 1;
            out->Start = r.Start;
            out->End = r.End;
            out->Story = uint8_t(doc.StoryOfParagraph(r.Start.Par));
            ExecuteRecord(&doc, out);
        }
        auto* in = new TInsDelOperation(&doc);
        in->Start = r.Start;
        in->Story = uint8_t(doc.StoryOfParagraph(r.Start.Par));
        AppendFormatChanges(in->Content, here, nullptr);
        for (char16_t c : u.Result)
            in->Content.AddWord(c);
        AppendFormatChanges(in->Content, after, &here);
        ExecuteRecord(&doc, in);
    } else {
        doc.PushFlagOn(dfKeepFormatMode);
        ReplaceRangeWithText(doc, r.Start, r.End, 0, u.Result);
        doc.PopFlag();
    }
    const TDocPos newEnd = At(r.Start.Par, r.Start.Offset + int32_t(u.Result.size()));
    const int32_t delta = int32_t(u.Result.size()) - oldLength;
    if (delta != 0 || anySlot) {
        if (caret.Par == r.End.Par && CompareDocPos(caret, r.Start) > 0) {
            if (CompareDocPos(caret, r.End) <= 0)
                caret = CompareDocPos(caret, newEnd) > 0 ? newEnd : caret;
            else
                caret.Offset += delta;
        }
        if (anySlot && !u.Result.empty())
            ExecuteRecord(&doc, new TFormatFontOperation(&doc, r.Start, newEnd, apply));
        if (!doc.Flag(dfLeaveSelection) && !IsCollapsedFragment(&sel) && r.Start.Par == r.End.Par) {
            sel.AdjustForParReplace(r.Start, oldLength, int32_t(u.Result.size()));
            sel.Normalize();
        }
    }
    // Code by code, as they were taken out: the marker stays one of the document's throughout.
    SetFieldMarker(doc, &f, r.Start.Par, r.Start.Offset, AfterAllMarkers, 0, 0);
    SetFieldMarker(doc, &f, newEnd.Par, newEnd.Offset, AfterAllMarkers, 0, 1);
}

} // namespace

TFieldTypeSet UpdatableFieldTypes()
{
    TFieldTypeSet s;
    for (int t : {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72})
        s.Add(t);
    return s;
}

TFieldTypeSet PageDependentFieldTypes()
{
    TFieldTypeSet s;
    for (int t : {10, 26, 33, 37, 66, 72})
        s.Add(t);
    return s;
}

int32_t PageIndexOfPos(TDoc& doc, const TDocPos& pos)
{
    if (!doc.Pages || doc.Pages->Count() == 0)
        return -1;
    if (const TLine* l = LineOfPos(doc, pos))
        return l->Box->Page->PageIndex;
    return doc.Pages->Count() - 1;
}

int32_t PageNumberInSection(TDoc& doc, int32_t pageIndex, int32_t par)
{
    return PageNumberFromSection(doc, SectionOfParagraph(doc, par), pageIndex);
}

TFieldValue ComputeFieldValue(TDoc& doc, TField& field)
{
    TRunCounts counts;
    if (doc.Flag(dfRestoringFields)) {
        TFieldValue v;
        SetCharFormatUndefined(v.Format);
        v.Result = FieldResultText(doc, field);
        return v;
    }
    return Compute(doc, field, counts);
}

void UpdateFieldsBody(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, const TFieldTypeSet& types)
{
    bool pageDependent = false;
    for (int t : {10, 26, 33, 37, 66, 72})
        pageDependent = pageDependent || types.Has(t);
    if (pageDependent && !doc.Flag(dfPageContext) && !doc.Flag(dfRestoringFields))
        PaginateWhole(doc);
    std::vector<TDocRange> ranges;
    if (fragment)
        for (int i = 0; i < fragment->Count(); ++i)
            ranges.push_back(fragment->GetRange(i));
    else if (range)
        ranges.push_back(*range);
    for (TDocRange& r : ranges)
        if (CompareDocPos(r.Start, r.End) > 0)
            std::swap(r.Start, r.End);
    if (ranges.empty())
        return;
    const bool hfStory = InHeaderFooter(doc, ranges.front().Start.Par);
    RebuildFieldIndex(doc);
    std::vector<TUpdateInfo> updates;
    std::vector<TField*> seen;
    TRunCounts counts;
    TList* candidates = AcquireList();
    for (auto ri = ranges.rbegin(); ri != ranges.rend(); ++ri) {
        candidates->Clear();
        GetMarkersAroundRange(doc, *ri, *candidates);
        for (int i = candidates->Count() - 1; i >= 0; --i) {
            TField* f = candidates->Obj<TField>(i);
            if (f->Kind != mkField || !types.Has(f->FieldType) || std::find(seen.begin(), seen.end(), f) != seen.end())
                continue;
            if (!Intersects(f->Range, *ri) && !(SameDocRange(f->Range, *ri)))
                continue;
            seen.push_back(f);
            if (f->Range.Start.Par != f->Range.End.Par || (hfStory && IsComplexFieldResult(doc, *f)))
                continue;
            TFieldValue v = doc.Flag(dfRestoringFields) ? ComputeFieldValue(doc, *f) : Compute(doc, *f, counts);
            CollectUpdate(doc, *f, v, updates);
        }
    }
    candidates->Release();
    // A result inside another one is written by the outer one.
    std::vector<TUpdateInfo> kept;
    for (const TUpdateInfo& u : updates) {
        const bool inner = std::any_of(updates.begin(), updates.end(), [&](const TUpdateInfo& o) {
            return &o != &u && CompareDocPos(o.Range.Start, u.Range.Start) <= 0 && CompareDocPos(u.Range.End, o.Range.End) <= 0 &&
                   !SameDocRange(o.Range, u.Range);
        });
        if (!inner)
            kept.push_back(u);
    }
    // Last first, so that earlier positions stay.
    std::sort(kept.begin(), kept.end(), [](const TUpdateInfo& a, const TUpdateInfo& b) { return CompareDocPos(a.Range.Start, b.Range.Start) > 0; });
    TDocPos caret = CaretOf(doc);
    TCompoundFragment* sel = CloneCompoundFragment(SelectionRanges(doc));
    for (TUpdateInfo& u : kept)
        if (doc.Markers && doc.Markers->Contains(u.Field))
            WriteUpdate(doc, u, caret, *sel);
    if (hfStory && !kept.empty())
        RefreshFieldPositions(doc, ranges.front().Start.Par, ranges.back().End.Par);
    // The caret stays inside its story, before the last paragraph's mark.
    const int story = doc.StoryOfParagraph(std::min(caret.Par, doc.ParCount() - 1));
    const int32_t last = doc.StoryLastParagraph(story);
    if (caret.Par > last)
        caret = At(last, doc.GetParLength(last) - 1);
    caret.Offset = std::min(caret.Offset, std::max(doc.GetParLength(caret.Par) - 1, 0));
    SetPostActionCaret(doc, caret);
    GetPostActions(&doc)->Selection->AssignRanges(*sel);
    if (!OpenOperation(&doc)) {
        CaretOf(doc) = caret;
        SelectionRanges(doc).AssignRanges(*sel);
    }
    ReleaseCompoundFragment(sel);
}

namespace {

} // namespace

void UpdateFields(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range, const TFieldTypeSet& types, uint8_t nameIndex)
{
    doc.NameOverride = nameIndex;
    PerformOperation(&doc, TOpUpdateFields{fragment, range, &types});
    doc.NameOverride = NoNameOverride;
}

void RunChainedFieldUpdate(TDoc& doc, const TDocRange& range, const TFieldTypeSet& types, uint8_t nameIndex)
{
    RunChainedOperation(&doc, nameIndex, TOpUpdateFields{nullptr, &range, &types});
}

void UpdateFieldsInRange(TDoc& doc, const TCompoundFragment* fragment, const TDocRange* range)
{
    if (!doc.Markers || doc.Markers->Count() == 0)
        return;
    PaginateWhole(doc);
    UpdateFields(doc, fragment, range, UpdatableFieldTypes());
    PaginateWhole(doc);
}

void ChangeFieldProperties(TDoc& doc, const std::vector<TField*>& fields, int fieldType, const std::vector<std::u16string>& switches)
{
    PerformOperation(&doc, TOpChangeFieldTypes{&fields, fieldType, &switches});
}

void RefreshPageDependentFields(TDoc& doc, bool force)
{
    if (!doc.Pages || doc.Flag(dfNoPagination) || !doc.Flag(dfParChangedInStep) || doc.Flag(dfAutoCorrectPass))
        return;
    TFieldTypeSet others = UpdatableFieldTypes();
    others.Bits[ftPage >> 5] &= ~(1u << (ftPage & 31));
    others.Bits[ftSection >> 5] &= ~(1u << (ftSection & 31));
    const bool needed = doc.Flag(dfHeaderFooterChanged) || HeadersFootersHaveFields(doc, others);
    if (needed) {
        if (!force && doc.Pages->Count() >= LongDocumentPages &&
            EditingServices.MillisecondsSinceActivity() < IdleRefreshPause)
            return;
        doc.PushFlagOn(dfKeepFindState);
        doc.PushFlagOn(dfKeepSelectedShapes);
        TFieldTypeSet statistics;
        statistics.Add(ftNumWords).Add(ftNumChars);
        if (HeadersFootersHaveFields(doc, statistics)) {
            TDocStatistics stats;
            doc.PushFlagOn(dfStatsSkipStructure);
            ComputeStatistics(doc, false, stats);
            doc.PopFlag();
            doc.FieldCounts[1] = stats.Words;
            doc.FieldCounts[2] = stats.CharsNoSpaces;
        }
        doc.FieldCounts[0] = doc.Pages->Count();
        UpdateSectionRanges(doc);
        if (doc.Sections)
            for (int i = 0; i < doc.Sections->Count(); ++i) {
                TSection* s = doc.Sections.At(i);
                UpdateSectionPages(doc, s);
                s->PageCount = s->LastPage >= s->FirstPage ? s->LastPage - s->FirstPage + 1 : 1;
            }
        const TDocPos caret = CaretOf(doc);
        doc.PushFlagOn(dfUseStoredCounts);
        // Headers and footers take the stored counts page by page as the pages are made again.
        ClearPages(doc);
        PaginateWhole(doc);
        doc.PopFlag();
        CaretOf(doc) = caret;
        doc.PopFlags(2);
        doc.SetFlag(dfHeaderFooterChanged, false);
    }
    doc.SetFlag(dfParChangedInStep, false);
}

void RegisterFieldUpdateOperations()
{
    RegisterOperation(opUpdateFields, {[](TDoc* doc, TOperationCall& call) {
                               const TOpUpdateFields& args = call.Args<TOpUpdateFields>();
                               if (args.Types)
                                   UpdateFieldsBody(*doc, args.Fragment, args.Range, *args.Types);
                           },
                           nullptr, nullptr});
    RegisterOperation(opChangeFieldTypes, {[](TDoc* doc, TOperationCall& call) {
                               const TOpChangeFieldTypes* args = &call.Args<TOpChangeFieldTypes>();
                               if (!args->Fields)
                                   return;
                               for (size_t i = args->Fields->size(); i-- > 0;) {
                                   TField* f = (*args->Fields)[i];
                                   std::u16string text = FieldKeyword(args->Type);
                                   if (args->Switches && i < args->Switches->size() && !(*args->Switches)[i].empty())
                                       text += u" " + (*args->Switches)[i];
                                   ExecuteRecord(doc, new TChangeFieldPropsOperation(doc, f, uint8_t(args->Type), text));
                                   doc->SetFlag(dfFieldIndexStale, true);
                                   const TDocRange r = GetFieldRange(*doc, *f);
                                   TFieldTypeSet one;
                                   one.Add(args->Type);
                                   UpdateFieldsBody(*doc, nullptr, &r, one);
                               }
                           },
                           nullptr, nullptr});
}

void InstallFieldRefreshHooks()
{
    ViewWindowHooks.RefreshPageFields = [](TDoc& doc, bool updateMainTextFields) {
        if (updateMainTextFields && doc.ParCount() > 0) {
            const int32_t last = doc.StoryLastParagraph(stMain);
            TDocRange all{};
            SetDocRange(0, 0, last, doc.GetParLength(last), all);
            UpdateFieldsInRange(doc, nullptr, &all);
        }
        RefreshPageDependentFields(doc, true);
    };
}

TField* FieldOfTypeAtSelection(TDoc& doc, int fieldType)
{
    TField* f = FindFieldAtSelection(doc, &SelectionRanges(doc), CaretOf(doc), nullptr, fieldType);
    if (!f) {
        doc.PushFlagOn(dfInclusivePositions);
        f = FindFieldAtSelection(doc, &SelectionRanges(doc), CaretOf(doc), nullptr, fieldType);
        doc.PopFlag();
    }
    return f;
}
