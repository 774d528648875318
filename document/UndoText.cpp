#include "document/HiddenText.h"
#include "document/UndoText.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "document/EditPositions.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Handles.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/SortOrders.h"
#include "document/TabStops.h"
#include "document/Tables.h"
#include "document/TableRows.h"
#include "document/UndoRecords.h"
#include "foundation/Lists.h"

TTextRecordServices TextRecordServices;

void PagesChangedWithoutLayout(TDoc&, bool setups)
{
    if (setups)
        TabManager().ResetCache();
}

void ClearLaidOutFlag(TDoc&, TPar& par)
{
    par.Flags &= uint16_t(~pfLaidOut);
}

void MarkParagraphForLayout(TDoc& doc, int32_t par)
{
    if (par < 0 || par >= doc.ParCount())
        return;
    MarkChangedParagraph(&doc, par);
    DropParLines(doc, par);
}

namespace {


// The byte offset of the first code at or after o (items from o on), len
// when there is none. Undoing a long paste walks all its text here: four
// text units are passed over at a time while none of them is a code's 0x0000.
int32_t NextCodeAt(const uint8_t* d, int32_t len, int32_t o)
{
    constexpr uint64_t Ones = 0x0001000100010001ull, Highs = 0x8000800080008000ull;
    for (; o + 8 <= len; o += 8) {
        uint64_t w;
        std::memcpy(&w, d + o, 8);
        if ((w - Ones) & ~w & Highs)
            break;
    }
    for (; o + 2 <= len; o += 2)
        if (TPar::IsCodeAt(d + o))
            return o;
    return len;
}

// Handles of objects whose codes a byte run holds: sections, rows, shapes, marker starts.
void CollectObjectCodes(const uint8_t* d, int32_t len, std::vector<int32_t>& out)
{
    for (int32_t o = NextCodeAt(d, len, 0); o + InlineCodeSize <= len; o = NextCodeAt(d, len, o + InlineCodeSize)) {
        const uint8_t c = TPar::CodeOf(d + o);
        if (c == icSectionEnd || c == icRowEnd || c == icObject || c == icMarkStart)
            out.push_back(TPar::ArgOf(d + o));
    }
}

void CollectParCodes(const TList* pars, int from, int count, std::vector<int32_t>& out)
{
    for (int i = from; i < from + count; ++i) {
        const TPar* p = pars->Obj<TPar>(i);
        CollectObjectCodes(p->Content.Data(), p->Content.Length(), out);
    }
}

// a minus b, as multisets.
std::vector<int32_t> Minus(std::vector<int32_t> a, std::vector<int32_t> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<int32_t> r;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
    return r;
}

void ResetLines(TDoc& doc, TPar& par)
{
    TextRecordServices.ResetLines(doc, par);
}

// Items the two streams share at their start and at their end; the rest is
// the part an exchange swaps.
void CommonEnds(const uint8_t* a, int32_t la, const uint8_t* b, int32_t lb, int32_t& prefix, int32_t& suffix)
{
    int32_t o = 0;
    for (;;) {
        const int32_t sa = TPar::ItemSize(a, la, o), sb = TPar::ItemSize(b, lb, o);
        if (!sa || sa != sb || std::memcmp(a + o, b + o, size_t(sa)) != 0)
            break;
        o += sa;
    }
    prefix = o;
    // Backwards by items: text never holds U+0000 or U+0001, so a code's end
    // (01 00) is told from a text unit.
    int32_t ea = la, eb = lb;
    while (ea > prefix && eb > prefix) {
        const int32_t sa = TPar::CodeEndsAt(a, ea) && ea - prefix >= InlineCodeSize && TPar::IsCodeAt(a + ea - InlineCodeSize)
                               ? InlineCodeSize : 2;
        const int32_t sb = TPar::CodeEndsAt(b, eb) && eb - prefix >= InlineCodeSize && TPar::IsCodeAt(b + eb - InlineCodeSize)
                               ? InlineCodeSize : 2;
        if (sa != sb || std::memcmp(a + ea - sa, b + eb - sb, size_t(sa)) != 0)
            break;
        ea -= sa;
        eb -= sb;
    }
    suffix = la - ea;
}

// The content stream split into paragraphs.
struct TSegment {
    int32_t From = 0;
    int32_t To = 0;
    bool HasFormat = false;
    TParFormat Format{};
};

std::vector<TSegment> SplitContent(const TMemory& content)
{
    std::vector<TSegment> segs;
    const uint8_t* d = content.Data();
    const int32_t len = content.Length();
    TSegment cur;
    for (int32_t o = 0; o < len;) {
        const int32_t size = TPar::ItemSize(d, len, o);
        if (!size)
            break;
        if (size == 2 && char16_t(d[o] | d[o + 1] << 8) == ParSeparatorChar) {
            cur.To = o;
            o += 2;
            if (o + 2 + int32_t(sizeof(TParFormat)) <= len &&
                char16_t(d[o] | d[o + 1] << 8) == ParFormatBlockChar) {
                cur.HasFormat = true;
                std::memcpy(&cur.Format, d + o + 2, sizeof(TParFormat));
                o += 2 + int32_t(sizeof(TParFormat));
            }
            segs.push_back(cur);
            cur = TSegment{};
            cur.From = o;
            continue;
        }
        o += size;
    }
    cur.To = len;
    segs.push_back(cur);
    return segs;
}

bool EndsWithParEnd(const uint8_t* d, int32_t from, int32_t to)
{
    if (to - from < InlineCodeSize || !TPar::CodeEndsAt(d, to) || !TPar::IsCodeAt(d + to - InlineCodeSize))
        return false;
    const uint8_t c = TPar::CodeOf(d + to - InlineCodeSize);
    return (c == icSpecial && TPar::ArgOf(d + to - InlineCodeSize) == scParMark) || c == icSectionEnd ||
           c == icCellEnd || c == icRowEnd;
}

void SetBytes(TPar& par, const uint8_t* d, int32_t n)
{
    par.Content.SetData(d, n);
    par.ContentChanged();
    par.Normalize();
}

bool IsListItem(TDoc& doc, int32_t par)
{
    const TParFormat& f = doc.Par(par)->Format;
    return !IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList) != 0;
}

// Paragraphs first..last, as they stand before or after a change: a list
// item among them changes its own number and those of the items after it.
bool AnyListItem(TDoc& doc, int32_t first, int32_t last)
{
    for (int32_t i = std::max(first, 0); i <= last && i < doc.ParCount(); ++i)
        if (IsListItem(doc, i))
            return true;
    return false;
}

// Paragraphs first..last whole, for the text-changed event.
void NoteParagraphsChanged(TDoc& doc, int32_t first, int32_t last)
{
    const int32_t top = doc.ParCount() - 1;
    if (top < 0)
        return;
    first = std::clamp(first, 0, top);
    last = std::clamp(last, first, top);
    TDocRange r{};
    SetDocRange(first, 0, last, std::max(doc.GetParLength(last) - 1, 0), r);
    NoteTextChanged(doc, r);
}

// Marks from a paragraph, from its section's first paragraph when sections changed.
void MarkFrom(TDoc& doc, int32_t par)
{
    MarkChangedParagraph(&doc, std::max(par, 0));
}

// Whether a section of the main text ends in paragraphs first..last-1 (the
// story's last paragraph ends none that matters here).
bool CrossesSectionEnd(TDoc& doc, uint8_t story, int32_t first, int32_t last)
{
    if (story != stMain)
        return false;
    const int32_t storyLast = doc.StoryLastParagraph(stMain);
    for (int32_t i = std::max(first, 0); i < last && i < storyLast; ++i)
        if (doc.Par(i)->GetEndingSection())
            return true;
    return false;
}

// Marks from the paragraph, or from the first paragraph of its section when
// the change reaches over a section's end: that section's pages change.
void MarkFromSection(TDoc& doc, int32_t par, bool crosses)
{
    int32_t from = std::max(par, 0);
    if (crosses)
        while (from > 0 && !doc.Par(from - 1)->GetEndingSection())
            --from;
    MarkFrom(doc, from);
}

// Objects entering whose paragraph must be laid out whole, not in place:
// shape anchors and drop caps.
bool NeedsFullRelayout(const std::vector<int32_t>& entering)
{
    for (int32_t h : entering)
        if (HandleKind(h) == hkField)
            if (const TField* f = FieldOfHandle(h); f && (f->Kind == mkShapeAnchor || f->Kind == mkDropCap))
                return true;
    return false;
}

} // namespace

// ---- stream helpers -----------------------------------------------------------------------------

void FormatAtByte(const TPar& par, int32_t byteOffset, TCharFormat& format)
{
    format = DefaultCharFormat;
    TPar::ApplyPropCodes(par.Content.Data(), std::clamp(byteOffset, 0, par.Content.Length()), format);
}

int32_t RunStartOfChar(const TPar& par, int32_t offset)
{
    if (offset <= 0)
        return 0;
    int32_t k = 0;
    int32_t stop = 0; // where the walk ends: the end, or a cut-off code
    for (const TContentItem& it : par.Items()) {
        if (it.IsChar() && ++k == offset)
            return it.End();
        stop = it.End();
    }
    return stop;
}

int32_t ByteOfChar(const TPar& par, int32_t offset)
{
    int32_t k = 0;
    int32_t stop = 0; // where the walk ends: the end, or a cut-off code
    for (const TContentItem& it : par.Items()) {
        if (it.IsChar()) {
            if (k == offset)
                return it.Offset;
            ++k;
        }
        stop = it.End();
    }
    return stop;
}

int32_t StreamItemSize(const uint8_t* data, int32_t length, int32_t o)
{
    return TPar::ItemSize(data, length, o);
}

int32_t CountStreamChars(const uint8_t* d, int32_t len)
{
    int32_t k = 0;
    for (const TContentItem& it : TContentItems(d, len))
        if (it.IsChar())
            ++k;
    return k;
}

void ExecuteRecord(TDoc* doc, TSubOperation* record)
{
    record->Redo();
    AddSubOperation(doc, record);
}

// ---- TInsDelOperation ----------------------------------------------------------------------------

TInsDelOperation::TInsDelOperation(TDoc* doc) : Doc(doc) {}

TInsDelOperation::~TInsDelOperation()
{
    // Objects out of the document through this record go with it; those
    // the document holds again are not among them.
    for (int32_t h : FOwned) {
        switch (HandleKind(h)) {
        case hkField:
            if (TField* f = FieldOfHandle(h); f && !(Doc->Markers && Doc->Markers->Contains(f)))
                delete f;
            break;
        case hkSection:
            if (TSection* s = SectionOfHandle(h); s && !(Doc->Sections && Doc->Sections->Contains(s)))
                delete s;
            break;
        case hkTableRow:
            if (TTableRow* row = TableRowOfHandle(h); row && !(Doc->Rows && Doc->Rows->Contains(row)))
                delete row;
            break;
        default:
            break;
        }
    }
    if (FHeld) {
        FHeld->FreeEachObject();
        delete FHeld;
    }
    delete BoundaryMarkers;
}

TDocPos TInsDelOperation::EditPosition() const
{
    if (State == 1) {
        TDocPos p = End;
        if (End.Par > Start.Par && ParagraphInCollapsedHeading(*Doc, End.Par)) {
            int32_t q = End.Par;
            while (q > Start.Par && ParagraphInCollapsedHeading(*Doc, q))
                --q;
            SetDocPos(q, Doc->GetParLength(q) - 1, p);
        }
        return p;
    }
    return Start;
}

bool TInsDelOperation::UpdateRegistries(const std::vector<int32_t>& leavingAll,
                                        const std::vector<int32_t>& enteringAll)
{
    const std::vector<int32_t> leaving = Minus(leavingAll, enteringAll);
    const std::vector<int32_t> entering = Minus(enteringAll, leavingAll);
    bool sections = false;
    // Objects follow their codes out of the document's registries and back in.
    const auto follow = [](TList* registry, TObject* object, bool out) {
        if (out)
            registry->Remove(object);
        else if (!registry->Contains(object))
            registry->Add(object);
    };
    auto move = [&](int32_t h, bool out) {
        switch (HandleKind(h)) {
        case hkField:
            if (TField* f = FieldOfHandle(h)) {
                follow(Doc->Markers, f, out);
                if (f->Kind == mkShapeAnchor && f->Shape)
                    SetShapeRemoved(*Doc, f->Shape, out);
            }
            break;
        case hkSection:
            if (TSection* s = SectionOfHandle(h)) {
                follow(Doc->Sections, s, out);
                sections = true;
            }
            break;
        case hkTableRow:
            if (TTableRow* row = TableRowOfHandle(h))
                follow(Doc->Rows, row, out);
            break;
        case hkShape:
            SetShapeRemoved(*Doc, h, out);
            break;
        default:
            break;
        }
    };
    for (int32_t h : leaving)
        move(h, true);
    for (int32_t h : entering)
        move(h, false);
    FOwned = leaving;
    if (!leaving.empty() || !entering.empty())
        OwnsObjects = 1;
    if (sections) {
        // Sections in the order of their breaks; the one without a break governs the end.
        TList* list = Doc->Sections;
        std::vector<std::pair<int32_t, TObject*>> order;
        const int32_t mainLast = Doc->StoryLastParagraph(stMain);
        for (int i = 0; i < list->Count(); ++i) {
            TSection* sec = list->Obj<TSection>(i);
            int32_t at = INT32_MAX;
            for (int32_t p = 0; p <= mainLast; ++p)
                if (Doc->Par(p)->GetEndingSection() == sec->Handle) {
                    at = p;
                    break;
                }
            order.emplace_back(at, sec);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = 0; i < list->Count(); ++i)
            list->Put(i, order[size_t(i)].second);
        Doc->SetFlag(dfSectionRangesStale, true);
        Doc->SetFlag(dfColumnWidthsStale, true);
        TextRecordServices.PagesChanged(*Doc, false);
    }
    return !leaving.empty() || !entering.empty();
}

void TInsDelOperation::InsertFirstTime()
{
    TDoc& doc = *Doc;
    const int32_t p = Start.Par;
    TPar* par = doc.Par(p);
    par->Normalize();
    Start.Offset = std::clamp(Start.Offset, 0, std::max(par->Length - 1, 0));
    TMemory old;
    old.SetData(par->Content.Data(), par->Content.Length());
    const TParFormat oldFormat = par->Format;

    // After the format and marker codes that stand at the point; the markers
    // there stay before the new content.
    const int32_t run = RunStartOfChar(*par, Start.Offset);
    const int32_t ip = ByteOfChar(*par, Start.Offset);
    {
        const uint8_t* d = old.Data();
        for (int32_t o = run; o < ip; o += InlineCodeSize)
            if (TPar::IsMarkerCode(TPar::CodeOf(d + o))) {
                if (!BoundaryMarkers)
                    BoundaryMarkers = NewList();
                BoundaryMarkers->Add(TPar::ArgOf(d + o));
            }
    }

    const std::vector<TSegment> segs = SplitContent(Content);
    const uint8_t* c = Content.Data();
    const uint8_t* d = old.Data();
    const int32_t len = old.Length();
    const int32_t breaks = int32_t(segs.size()) - 1;
    // Per segment: the format blocks between them are no content items.
    std::vector<int32_t> entering;
    for (const TSegment& s : segs)
        CollectObjectCodes(c + s.From, s.To - s.From, entering);

    TMemory bytes;
    bytes.AddData(d, ip);
    bytes.AddData(c + segs[0].From, segs[0].To - segs[0].From);
    if (breaks == 0) {
        bytes.AddData(d + ip, len - ip);
        SetBytes(*par, bytes.Data(), bytes.Length());
        SetDocPos(p, Start.Offset + CountStreamChars(c + segs[0].From, segs[0].To - segs[0].From), End);
        // Within one paragraph: re-laid out in place.
        if (!NeedsFullRelayout(entering))
            TextRecordServices.RelayoutParagraph(doc, p);
        else {
            MarkFrom(doc, p);
            ResetLines(doc, *par);
        }
    } else {
        if (!EndsWithParEnd(c, segs[0].From, segs[0].To))
            AppendFormatCode(bytes, icSpecial, scParMark);
        SetBytes(*par, bytes.Data(), bytes.Length());
        if (segs[0].HasFormat)
            par->Format = segs[0].Format;
        SetParAttr(par->Format, ppCollapsed, 0);
        TParFormat previous = par->Format;
        for (int i = 1; i <= breaks; ++i) {
            TPar* np = NewParagraph(&doc);
            const TSegment& s = segs[size_t(i)];
            TMemory nb;
            nb.AddData(c + s.From, s.To - s.From);
            if (i < breaks) {
                if (!EndsWithParEnd(c, s.From, s.To))
                    AppendFormatCode(nb, icSpecial, scParMark);
                np->Format = s.HasFormat ? s.Format : previous;
            } else {
                nb.AddData(d + ip, len - ip);
                np->Format = oldFormat;
            }
            previous = np->Format;
            SetBytes(*np, nb.Data(), nb.Length());
            doc.Paragraphs->Insert(p + i, np);
        }
        doc.StorySize[Story] += breaks;
        MarkFromSection(doc, p, CrossesSectionEnd(doc, Story, p, p + breaks));
        // Its lines were those of the text before the break; they showed where it stood until now.
        ResetLines(doc, *par);
        const int32_t lastChars = CountStreamChars(c + segs.back().From, segs.back().To - segs.back().From);
        SetDocPos(p + breaks, lastChars, End);
        if (lastChars == 0 && !doc.Flag(dfUndoRedoing)) {
            TPar* last = doc.Par(p + breaks);
            FormatAtByte(*last, ByteOfChar(*last, 0), doc.CurCharFormat);
            doc.SetFlag(dfTypingFormatFollows, true);
            doc.SetFlag(dfKeepTypingFormat, true);
        }
        doc.SetFlag(dfSectionRangesStale, true);
        doc.SetFlag(dfOutlineChanged, true);
    }
    CommonEnds(d, len, par->Content.Data(), par->Content.Length(), FPrefix, FSuffix);
    FMiddle.SetData(d + FPrefix, len - FPrefix - FSuffix);
    FFormat = oldFormat;
    FDocPars = breaks;
    FAnchorPar = p;
    ParBreaks = breaks;
    if (breaks > 0 && AnyListItem(doc, p, p + breaks))
        doc.SetFlag(dfRenumberLists, true);
    Content.Clear();
    const bool moved = UpdateRegistries({}, entering);
    Finish(true, 0, breaks, moved);
}

void TInsDelOperation::DeleteFirstTime()
{
    TDoc& doc = *Doc;
    const int32_t last = doc.StoryLastParagraph(Story);
    int32_t p = Start.Par;
    if (End.Par > last)
        SetDocPos(last, doc.GetParLength(last), End);
    int32_t q = End.Par;
    for (int32_t i = p; i <= q; ++i)
        doc.Par(i)->Normalize();

    // The whole trailing paragraphs of the story go: the paragraph before
    // stays as it is and holds the exchange.
    // A story other than the main text may lose every paragraph; the anchor is
    // then the last paragraph of the story before.
    const bool wholeTail = q == last && End.Offset >= doc.GetParLength(q) && Start.Offset == 0 &&
                           (p > doc.StoryFirstParagraph(Story) || (Story != stMain && p > 0));
    if (q == last && End.Offset >= doc.GetParLength(q) && !wholeTail) {
        // The story's final mark stays.
        End.Offset = std::max(doc.GetParLength(q) - 1, 0);
        if (q == p && End.Offset < Start.Offset)
            End.Offset = Start.Offset;
    }

    TPar* P = doc.Par(p);
    TPar* Q = doc.Par(q);
    FormatAtByte(*P, ByteOfChar(*P, Start.Offset), doc.LastDeletionFormats[0]);
    FormatAtByte(*Q, ByteOfChar(*Q, End.Offset), doc.LastDeletionFormats[1]);
    const bool listItem = AnyListItem(doc, p, q);

    std::vector<int32_t> leaving;
    if (wholeTail) {
        FAnchorPar = p - 1;
        TPar* anchor = doc.Par(FAnchorPar);
        anchor->Normalize();
        FPrefix = anchor->Content.Length();
        FSuffix = 0;
        FMiddle.Clear();
        FFormat = anchor->Format;
        MarkFrom(doc, FAnchorPar);
    } else {
        FAnchorPar = p;
        const uint8_t* pd = P->Content.Data();
        const int32_t pl = P->Content.Length();
        int32_t bs = RunStartOfChar(*P, Start.Offset);
        while (bs + InlineCodeSize <= pl && TPar::IsCodeAt(pd + bs) && TPar::IsMarkerCode(TPar::CodeOf(pd + bs)))
            bs += InlineCodeSize;
        const int32_t be = q == p ? std::max(RunStartOfChar(*Q, End.Offset), bs) : RunStartOfChar(*Q, End.Offset);
        TCharFormat atStart, atEnd;
        FormatAtByte(*P, bs, atStart);
        FormatAtByte(*Q, be, atEnd);

        TMemory bytes;
        bytes.AddData(pd, bs);
        for (int i = 0; i < CharPropCount; ++i)
            if (atEnd[i] != atStart[i])
                AppendFormatCode(bytes, uint8_t(i), atEnd[i]);
        bytes.AddData(Q->Content.Data() + be, Q->Content.Length() - be);
        TMemory old;
        old.SetData(pd, pl);
        const TParFormat oldFormat = P->Format;

        if (q == p) {
            CollectObjectCodes(pd + bs, be - bs, leaving);
            const bool breaksInside = [&] {
                for (const TContentItem& it : TContentItems(pd, pl, bs)) {
                    if (it.Offset >= be)
                        break;
                    if (it.IsCode() && it.Code() == icSpecial) {
                        const int32_t a = it.Arg();
                        if (a == scPageBreak || a == scColumnBreak)
                            return true;
                    }
                }
                return false;
            }();
            SetBytes(*P, bytes.Data(), bytes.Length());
            if (!breaksInside)
                TextRecordServices.RelayoutParagraph(doc, p);
            else {
                MarkFrom(doc, p);
                ResetLines(doc, *P);
            }
        } else {
            MarkFromSection(doc, p, CrossesSectionEnd(doc, Story, p, q));
            CollectObjectCodes(pd + bs, pl - bs, leaving);
            CollectObjectCodes(Q->Content.Data(), be, leaving);
            TParFormat joined = Q->Format;
            SetParAttr(joined, ppCollapsed, 0);
            SetBytes(*P, bytes.Data(), bytes.Length());
            P->Format = joined;
            ResetLines(doc, *P);
        }
        CommonEnds(old.Data(), old.Length(), P->Content.Data(), P->Content.Length(), FPrefix, FSuffix);
        FMiddle.SetData(old.Data() + FPrefix, old.Length() - FPrefix - FSuffix);
        FFormat = oldFormat;
    }

    // Whole paragraphs after the one that stays leave the document into the record.
    const int32_t first = FAnchorPar + 1;
    const int32_t count = wholeTail ? last - p + 1 : q - p;
    if (count > 0)
        FHeld = NewList();
    for (int32_t i = 0; i < count; ++i) {
        TPar* gone = doc.Par(first + i);
        if (wholeTail || gone != Q)
            CollectObjectCodes(gone->Content.Data(), gone->Content.Length(), leaving);
        ResetLines(doc, *gone);
        FHeld->Add(gone);
    }
    if (count > 0) {
        doc.Paragraphs->DeleteRange(first, count);
        doc.StorySize[Story] -= count;
        doc.SetFlag(dfSectionRangesStale, true);
        doc.SetFlag(dfOutlineChanged, true);
    }
    FDocPars = 0;
    ParBreaks = wholeTail ? count : q - p;
    if (listItem)
        doc.SetFlag(dfRenumberLists, true);
    const bool moved = UpdateRegistries(leaving, {});
    Finish(false, count, 0, moved);
}

void TInsDelOperation::SwapHeld()
{
    TDoc& doc = *Doc;
    const bool listBefore = AnyListItem(doc, FAnchorPar, FAnchorPar + FDocPars);
    TPar* a = doc.Par(FAnchorPar);
    const uint8_t* d = a->Content.Data();
    const int32_t len = a->Content.Length();
    std::vector<int32_t> leaving, entering;
    CollectObjectCodes(d + FPrefix, len - FPrefix - FSuffix, leaving);
    CollectObjectCodes(FMiddle.Data(), FMiddle.Length(), entering);
    const int32_t heldCount = FHeld ? FHeld->Count() : 0;
    const int32_t leavingPars = FDocPars;
    CollectParCodes(doc.Paragraphs, FAnchorPar + 1, FDocPars, leaving);
    if (FHeld)
        CollectParCodes(FHeld, 0, heldCount, entering);

    TMemory bytes;
    bytes.AddData(d, FPrefix);
    bytes.AddMemory(&FMiddle);
    bytes.AddData(d + len - FSuffix, FSuffix);
    FMiddle.SetData(d + FPrefix, len - FPrefix - FSuffix);
    a->Content.SetData(bytes.Data(), bytes.Length());
    a->ContentChanged();
    a->Normalize();
    std::swap(a->Format, FFormat);

    const bool multi = FDocPars > 0 || heldCount > 0;
    if (multi) {
        bool crosses = CrossesSectionEnd(doc, Story, FAnchorPar, FAnchorPar + FDocPars);
        for (int32_t i = 0; i < heldCount && !crosses; ++i)
            crosses = Story == stMain && FHeld->Obj<TPar>(i)->GetEndingSection() != 0;
        MarkFromSection(doc, FAnchorPar, crosses);
        ResetLines(doc, *a);
        TList* out = FDocPars > 0 ? NewList() : nullptr;
        for (int32_t i = 0; i < FDocPars; ++i) {
            TPar* gone = doc.Par(FAnchorPar + 1 + i);
            ResetLines(doc, *gone);
            out->Add(gone);
        }
        if (FDocPars > 0)
            doc.Paragraphs->DeleteRange(FAnchorPar + 1, FDocPars);
        if (heldCount > 0) {
            doc.Paragraphs->OpenGap(FAnchorPar + 1, heldCount);
            for (int32_t i = 0; i < heldCount; ++i)
                doc.Paragraphs->Put(FAnchorPar + 1 + i, FHeld->Obj<TPar>(i));
        }
        doc.StorySize[Story] += heldCount - FDocPars;
        delete FHeld;
        FHeld = out;
        FDocPars = heldCount;
        doc.SetFlag(dfSectionRangesStale, true);
        doc.SetFlag(dfOutlineChanged, true);
    } else if (!NeedsFullRelayout(entering)) {
        TextRecordServices.RelayoutParagraph(doc, FAnchorPar);
    } else {
        MarkFrom(doc, FAnchorPar);
        ResetLines(doc, *a);
    }
    if (listBefore || AnyListItem(doc, FAnchorPar, FAnchorPar + FDocPars))
        doc.SetFlag(dfRenumberLists, true);
    const bool moved = UpdateRegistries(leaving, entering);
    Finish(State == 0, multi ? leavingPars : 0, multi ? heldCount : 0, moved);
}

void TInsDelOperation::Finish(bool inserted, int32_t removedPars, int32_t addedPars, bool moved)
{
    TDoc& doc = *Doc;
    AdjustEditPositions(doc, Start, End, inserted);
    State = inserted ? 1 : 0;
    doc.SetFlag(dfStructureChanged, true);
    // A change that kept the markers refreshes the positions of its own
    // paragraphs and moves those after it.
    if (moved)
        doc.SetFlag(dfFieldIndexStale, true);
    else if (removedPars == 0 && addedPars == 0) {
        if (!doc.Flag(dfFieldIndexStale))
            RefreshFieldPositions(doc, FAnchorPar, FAnchorPar);
    } else
        NoteParagraphsReplaced(doc, FAnchorPar, removedPars, addedPars);
    {
        TDocRange edited{}, point{};
        edited.Start = Start;
        edited.End = End;
        point.Start = point.End = Start;
        NoteTextEdited(doc, inserted ? point : edited, inserted ? edited : point);
    }
    ClearTableCaches(doc);
    if (RememberEditPos)
        RememberEditPosition(doc, EditPosition());
}

void TInsDelOperation::Exchange()
{
    TDoc& doc = *Doc;
    if (RememberEditPos)
        ForgetEditPosition(doc, State == 1 ? End : Start);
    if (!FPrepared) {
        FPrepared = true;
        if (State == 0)
            InsertFirstTime();
        else
            DeleteFirstTime();
        return;
    }
    SwapHeld();
}

// ---- marker codes ------------------------------------------------------------------------------------

void InsertMarkerCode(TDoc& doc, int32_t par, int32_t offset, int32_t skip, uint8_t code, int32_t handle)
{
    TPar* p = doc.Par(par);
    p->Normalize();
    const uint8_t* d = p->Content.Data();
    const int32_t len = p->Content.Length();
    int32_t o = RunStartOfChar(*p, offset);
    for (int32_t n = 0; n < skip && o + InlineCodeSize <= len && TPar::IsCodeAt(d + o) &&
                        TPar::IsMarkerCode(TPar::CodeOf(d + o));
         ++n)
        o += InlineCodeSize;
    InsertFormatCode(p->Content, o, code, handle);
    p->ContentChanged();
    p->Normalize();
}

int32_t RemoveMarkerCode(TDoc& doc, int32_t par, int32_t offset, uint8_t code, int32_t handle)
{
    TPar* p = doc.Par(par);
    p->Normalize();
    int32_t order = 0;
    for (const TContentItem& it : p->Items(RunStartOfChar(*p, offset))) {
        if (!it.IsCode())
            break;
        const uint8_t c = it.Code();
        if (!TPar::IsMarkerCode(c))
            continue;
        if (c == code && it.Arg() == handle) {
            p->Content.DeleteData(it.Offset, InlineCodeSize); // the walk ends here
            p->ContentChanged();
            p->Normalize();
            return order;
        }
        ++order;
    }
    return -1;
}

TInsDelFieldOperation::TInsDelFieldOperation(TDoc* doc, TField* field, uint8_t which, uint8_t state)
    : Doc(doc), State(state), Which(which), Field(field)
{
}

TInsDelFieldOperation::~TInsDelFieldOperation()
{
    if (State == 0 && Which == 3 && !(Options & ifoNeverFree) && Field &&
        !(Doc->Markers && Doc->Markers->Contains(Field)) &&
        !(Doc->DetachedMarkers && Doc->DetachedMarkers->Contains(Field)))
        delete Field;
}

void TInsDelFieldOperation::Exchange()
{
    TDoc& doc = *Doc;
    MarkChangedParagraph(&doc, (Which & 1) ? StartPos.Par : EndPos.Par);
    const bool both = Which == 3;
    if (State == 1) {
        // The end first: removing the start code never moves the end's offset.
        if (Which & 2)
            EndOrder = std::max(RemoveMarkerCode(doc, EndPos.Par, EndPos.Offset, icMarkEnd, Field->Handle), 0);
        if (Which & 1)
            StartOrder = std::max(RemoveMarkerCode(doc, StartPos.Par, StartPos.Offset, icMarkStart, Field->Handle), 0);
        if (both)
            doc.Markers->Remove(Field);
        if (Field->Kind == mkShapeAnchor && Field->Shape)
            SetShapeRemoved(doc, Field->Shape, true);
        State = 0;
    } else {
        if (Which & 1)
            InsertMarkerCode(doc, StartPos.Par, StartPos.Offset, StartOrder, icMarkStart, Field->Handle);
        if (Which & 2)
            InsertMarkerCode(doc, EndPos.Par, EndPos.Offset, EndOrder, icMarkEnd, Field->Handle);
        if (both && !doc.Markers->Contains(Field))
            doc.Markers->Add(Field);
        if (Field->Kind == mkShapeAnchor && Field->Shape)
            SetShapeRemoved(doc, Field->Shape, false);
        State = 1;
    }
    const int32_t first = (Which & 1) ? StartPos.Par : EndPos.Par;
    const int32_t last = (Which & 2) ? EndPos.Par : StartPos.Par;
    for (int32_t p = std::min(first, last); p <= std::max(first, last) && p < doc.ParCount(); ++p)
        ResetLines(doc, *doc.Par(p));
    {
        TDocRange r{};
        r.Start = (Which & 1) ? StartPos : EndPos;
        r.End = (Which & 2) ? EndPos : StartPos;
        if (CompareDocPos(r.End, r.Start) < 0)
            std::swap(r.Start, r.End);
        NoteTextChanged(doc, r);
    }
    NoteMarkerCodesChanged(doc, std::min(first, last), std::max(first, last));
}

// ---- in-place replacements ---------------------------------------------------------------------------

TFastReplaceTextOperation::TFastReplaceTextOperation(TDoc* doc, int32_t par, int32_t offset, std::u16string text)
    : Doc(doc), Par(par), Offset(offset), Text(std::move(text))
{
}

void TFastReplaceTextOperation::Exchange()
{
    TPar* p = Doc->Par(Par);
    p->Normalize();
    uint8_t* d = p->Content.Data();
    const int32_t len = p->Content.Length();
    size_t k = 0;
    for (int32_t o = ByteOfChar(*p, Offset); o < len && k < Text.size();) {
        const int32_t size = TPar::ItemSize(d, len, o);
        if (!size)
            break;
        if (size == 2) {
            const char16_t old = char16_t(d[o] | d[o + 1] << 8);
            const char16_t now = Text[k];
            if (now > 1) { // U+0000 and U+0001 never enter a stream
                d[o] = uint8_t(now);
                d[o + 1] = uint8_t(now >> 8);
                Text[k] = old;
            }
            ++k;
        }
        o += size;
    }
    p->ContentChanged();
    p->Normalize();
    TextRecordServices.RelayoutParagraph(*Doc, Par);
    TDocRange r{};
    SetDocRangeInPar(Par, Offset, Offset + int32_t(k), r);
    NoteTextChanged(*Doc, r);
}

TFastReplaceTextOperation2::TFastReplaceTextOperation2(TDoc* doc, int32_t par, int32_t offset, uint8_t kind)
    : Doc(doc), Par(par), Offset(offset), Kind(kind)
{
}

void TFastReplaceTextOperation2::Exchange()
{
    TPar* p = Doc->Par(Par);
    p->Normalize();
    uint8_t* d = p->Content.Data();
    const int32_t o = ByteOfChar(*p, Offset);
    if (o + InlineCodeSize > p->Content.Length() || !TPar::IsCodeAt(d + o))
        return;
    const uint8_t code = TPar::CodeOf(d + o);
    uint8_t old;
    if (code == icCellEnd)
        old = 4;
    else if (code == icSpecial)
        old = uint8_t(TPar::ArgOf(d + o));
    else
        return;
    const uint8_t newCode = Kind == 4 ? icCellEnd : icSpecial;
    const int32_t arg = Kind == 4 ? 0 : Kind;
    d[o + 2] = newCode;
    for (int i = 0; i < 4; ++i)
        d[o + 3 + i] = uint8_t(uint32_t(arg) >> (8 * i));
    Kind = old;
    p->ContentChanged();
    p->Normalize();
    TextRecordServices.RelayoutParagraph(*Doc, Par);
    ClearTableCaches(*Doc);
    TDocRange r{};
    SetDocRangeInPar(Par, Offset, Offset + 1, r);
    NoteTextChanged(*Doc, r);
}

// ---- sorting and moving paragraphs -----------------------------------------------------------------

namespace {

std::u16string ParText(TPar* p)
{
    const char16_t* t = p->GetText();
    std::u16string s(t, size_t(std::max(p->Length, 0)));
    p->ReleaseText();
    return s;
}

bool IsRowEndPar(TPar* p)
{
    return p->Length == 1 && p->LastChar() == chRowEnd;
}

void SetRowEndArg(TPar* p, int32_t handle)
{
    uint8_t* d = p->Content.Data();
    int32_t o = p->Content.Length();
    while (o >= InlineCodeSize && TPar::CodeEndsAt(d, o)) {
        uint8_t* c = d + o - InlineCodeSize;
        if (TPar::IsCodeAt(c) && TPar::CodeOf(c) == icRowEnd) {
            for (int i = 0; i < 4; ++i)
                c[3 + i] = uint8_t(uint32_t(handle) >> (8 * i));
            return;
        }
        o -= InlineCodeSize;
    }
}

int32_t RowEndArg(TPar* p)
{
    const uint8_t* d = p->Content.Data();
    int32_t o = p->Content.Length();
    while (o >= InlineCodeSize && TPar::CodeEndsAt(d, o)) {
        const uint8_t* c = d + o - InlineCodeSize;
        if (TPar::IsCodeAt(c) && TPar::CodeOf(c) == icRowEnd)
            return TPar::ArgOf(c);
        o -= InlineCodeSize;
    }
    return 0;
}

// Byte offset of the code of the paragraph's last character (its end mark), -1 when none.
int32_t EndMarkByte(TPar* p)
{
    const uint8_t* d = p->Content.Data();
    int32_t o = p->Content.Length();
    while (o >= InlineCodeSize && TPar::CodeEndsAt(d, o)) {
        const uint8_t* c = d + o - InlineCodeSize;
        if (TPar::IsCodeAt(c) && TPar::IsCharCode(TPar::CodeOf(c)))
            return o - InlineCodeSize;
        o -= InlineCodeSize;
    }
    return -1;
}

// A cell's last paragraph sorted away from the end would take the cell mark
// with it: the end marks stay where they were.
void KeepCellMarksInPlace(TPar* a, TPar* b)
{
    if (a->LastChar() == b->LastChar() || (a->LastChar() != chCellEnd && b->LastChar() != chCellEnd))
        return;
    const int32_t oa = EndMarkByte(a), ob = EndMarkByte(b);
    if (oa < 0 || ob < 0)
        return;
    uint8_t temp[InlineCodeSize];
    std::memcpy(temp, a->Content.Data() + oa, InlineCodeSize);
    std::memcpy(a->Content.Data() + oa, b->Content.Data() + ob, InlineCodeSize);
    std::memcpy(b->Content.Data() + ob, temp, InlineCodeSize);
    a->ContentChanged();
    b->ContentChanged();
}

} // namespace

int CompareParagraphTexts(std::u16string_view a, std::u16string_view b)
{
    if (const int c = CollateTexts(a, b))
        return c;
    // Texts the locale holds equal still have one order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int u = a.compare(b);
    return u < 0 ? -1 : u > 0 ? 1 : 0;
}

TSortParsOperation::TSortParsOperation(TDoc* doc, int32_t first, int32_t last, bool descending)
    : Doc(doc), First(first), Last(last), Descending(descending ? 1 : 0)
{
}

void TSortParsOperation::Exchange()
{
    TDoc& doc = *Doc;
    TList* pars = doc.Paragraphs;
    auto swapPars = [&](int32_t i, int32_t j) {
        TPar* a = pars->Obj<TPar>(i);
        TPar* b = pars->Obj<TPar>(j);
        pars->Exchange(i, j);
        if (IsRowEndPar(a) && IsRowEndPar(b)) {
            // Each row end keeps its place with its own row.
            const int32_t ra = RowEndArg(a), rb = RowEndArg(b);
            SetRowEndArg(a, rb);
            SetRowEndArg(b, ra);
        }
        else
            KeepCellMarksInPlace(a, b);
        if (IsRowEndPar(a) || IsRowEndPar(b) || a->LastChar() == chCellEnd || b->LastChar() == chCellEnd) {
            ResetLines(doc, *a);
            ResetLines(doc, *b);
        }
    };
    const int32_t n = Last - First + 1;
    std::vector<int32_t> key(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i)
        key[size_t(i)] = First + i;
    if (!Sorted) {
        std::vector<std::u16string> texts(size_t(std::max(n, 0)));
        for (int32_t i = 0; i < n; ++i)
            texts[size_t(i)] = ParText(doc.Par(First + i));
        const int sign = Descending ? -1 : 1;
        QuickSortIndexed(
            0, n - 1, [&](int i, int j) { return sign * CompareParagraphTexts(texts[size_t(i)], texts[size_t(j)]); },
            [&](int i, int j) {
                std::swap(texts[size_t(i)], texts[size_t(j)]);
                std::swap(key[size_t(i)], key[size_t(j)]);
                swapPars(First + i, First + j);
                Swaps.emplace_back(First + i, First + j);
            });
        Sorted = true;
    } else {
        for (const auto& [i, j] : Swaps) {
            std::swap(key[size_t(i - First)], key[size_t(j - First)]);
            swapPars(i, j);
        }
    }
    std::reverse(Swaps.begin(), Swaps.end());
    int32_t smallest = First;
    for (int32_t i = 0; i < n; ++i)
        if (key[size_t(i)] == First)
            smallest = First + i;
    for (int32_t i = First; i <= Last; ++i)
        doc.Par(i)->IndexHint = i;
    MarkChangedParagraph(&doc, std::min(smallest, First));
    NoteParagraphsChanged(doc, First, Last);
    doc.SetFlag(dfRenumberLists, true);
    doc.SetFlag(dfStructureChanged, true);
    doc.SetFlag(dfSectionRangesStale, true);
    doc.SetFlag(dfFieldIndexStale, true);
    ClearTableCaches(doc);
}

TMoveParsOperation::TMoveParsOperation(TDoc* doc, int32_t first, int32_t count, int32_t target)
    : Doc(doc), First(first), Count(count), Target(target)
{
}

void TMoveParsOperation::Exchange()
{
    TDoc& doc = *Doc;
    MarkChangedParagraph(&doc, std::min(First, Target));
    const bool inPlace = Target >= First && Target <= First + Count;
    if (!inPlace && Count > 0) {
        if (FieldsFollow) {
            doc.PushFlagOn(dfMarkersFollowMove);
            TextRecordServices.KeepMarkersAcrossMove(doc, true);
        }
        TList* pars = doc.Paragraphs;
        std::vector<TPar*> block(static_cast<size_t>(Count));
        for (int32_t i = 0; i < Count; ++i)
            block[size_t(i)] = pars->Obj<TPar>(First + i);
        // Target counts in the list with the block still in place.
        pars->OpenGap(Target, Count);
        for (int32_t i = 0; i < Count; ++i)
            pars->Put(Target + i, block[size_t(i)]);
        const int32_t from = Target <= First ? First + Count : First;
        pars->DeleteRange(from, Count);
        // The block now starts at newFirst; moving it back needs the old place.
        const int32_t newFirst = Target <= First ? Target : Target - Count;
        const int32_t back = Target <= First ? First + Count : First;
        First = newFirst;
        Target = back;
        for (int32_t i = 0; i < pars->Count(); ++i)
            pars->Obj<TPar>(i)->IndexHint = i;
        if (BetweenStories) {
            doc.StorySize[SourceStory] -= Count;
            doc.StorySize[TargetStory] += Count;
            std::swap(SourceStory, TargetStory);
        }
        if (FieldsFollow) {
            TextRecordServices.KeepMarkersAcrossMove(doc, false);
            doc.PopFlag();
        }
    } else if (BetweenStories && Count > 0) {
        // At the border of two stories the paragraphs change story without moving.
        doc.StorySize[SourceStory] -= Count;
        doc.StorySize[TargetStory] += Count;
        std::swap(SourceStory, TargetStory);
    }
    if (Count > 0)
        NoteParagraphsChanged(doc, std::min(First, Target), std::max(First, Target) + Count - 1);
    doc.SetFlag(dfRenumberLists, true);
    doc.SetFlag(dfStructureChanged, true);
    doc.SetFlag(dfOutlineChanged, true);
    doc.SetFlag(dfSectionRangesStale, true);
    doc.SetFlag(dfFieldIndexStale, true);
    ClearTableCaches(doc);
}

void TNullOperation::Undo()
{
    TPostActions* pa = GetPostActions(Doc);
    pa->FirstPage = FirstPage;
    pa->Changed = TDocRange{};
}

void TDeactivate_OvertypeMulSelection_Operation::Undo()
{
    Doc->SetFlag(dfMultiOvertype, false);
}

// ---- TInsertStoryParsOperation ---------------------------------------------------------------

TInsertStoryParsOperation::~TInsertStoryParsOperation()
{
    if (!Inside)
        for (TPar* p : Pars)
            delete p;
}

void TInsertStoryParsOperation::AddParagraph(TPar* par)
{
    TDoc& doc = *Doc;
    Pars.push_back(par);
    for (const TContentItem& it : par->Items()) {
        if (!it.IsCode() || it.Code() != icMarkStart)
            continue;
        TField* f = FieldOfHandle(it.Arg());
        if (!f || doc.Markers->Contains(f) || std::find(Fields.begin(), Fields.end(), f) != Fields.end())
            continue;
        Fields.push_back(f);
        if (!doc.DetachedMarkers->Contains(f))
            doc.DetachedMarkers->Add(f);
    }
}

void TInsertStoryParsOperation::Redo()
{
    TDoc& doc = *Doc;
    const int32_t at = doc.StoryFirstParagraph(Story);
    for (size_t i = 0; i < Pars.size(); ++i)
        doc.Paragraphs->Insert(at + int32_t(i), Pars[i]);
    doc.StorySize[Story] += int32_t(Pars.size());
    for (TField* f : Fields) {
        doc.DetachedMarkers->Remove(f);
        if (!doc.Markers->Contains(f))
            doc.Markers->Add(f);
    }
    Inside = true;
    Changed();
    if (!Pars.empty())
        NoteParagraphsChanged(doc, at, at + int32_t(Pars.size()) - 1);
}

void TInsertStoryParsOperation::Undo()
{
    TDoc& doc = *Doc;
    const int32_t at = doc.StoryFirstParagraph(Story);
    doc.Paragraphs->DeleteRange(at, int32_t(Pars.size()));
    doc.StorySize[Story] -= int32_t(Pars.size());
    for (TField* f : Fields) {
        doc.Markers->Remove(f);
        doc.DetachedMarkers->Add(f);
    }
    Inside = false;
    Changed();
    if (!Pars.empty()) {
        TDocRange gone{}, point{};
        SetDocRange(at, 0, at + int32_t(Pars.size()), 0, gone);
        SetCollapsedDocRange(at, 0, point);
        NoteTextEdited(doc, gone, point);
    }
}

void TInsertStoryParsOperation::Changed()
{
    TDoc& doc = *Doc;
    for (int32_t i = 0; i < doc.Paragraphs->Count(); ++i)
        doc.Par(i)->IndexHint = i;
    doc.SetFlag(dfFieldIndexStale, true);
    doc.SetFlag(dfSectionRangesStale, true);
    doc.SetFlag(dfStructureChanged, true);
    TPostActions* pa = GetPostActions(Doc);
    pa->FirstPage = 0;
    pa->Changed = TDocRange{};
}
