/*
 * Maps paragraphs and pages to sections and works out column and page geometry. Section breaks in
 * the main story carry section handles; UpdateSectionRanges turns them into paragraph ranges and
 * an index sorted by first paragraph, which the lookups then search. A stale flag on the document
 * triggers the rebuild, so the ranges have to be refreshed before the index is read. Page setup
 * comes from a governing section, which may lie before the one holding the paragraph, while the
 * column layout comes from the section itself.
 */
#include "document/Sections.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Handles.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "foundation/Constants.h"
#include "foundation/Lists.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

TSectionServices SectionServices;

// The sections sorted by first paragraph, kept as the one owned item of the
// document's section-range list.
class TSectionIndex : public TObject {
public:
    // Borrowed pointers: the document's section list holds the sections, so this vector has to be
    // rebuilt when that list changes.
    std::vector<TSection*> Sorted;
};

namespace {

// Created on first use, so callers get a reference without testing for an empty list.
TSectionIndex& SectionIndex(TDoc& doc)
{
    if (doc.SectionRanges->Count() == 0)
        doc.SectionRanges->Add(new TSectionIndex);
    return *doc.SectionRanges.At(0);
}

TSection* FirstSection(TDoc& doc)
{
    EnsureDefaultSection(doc);
    return doc.Sections.At(0);
}

// Last in the order of the section list, not by paragraph range.
TSection* LastSection(TDoc& doc)
{
    EnsureDefaultSection(doc);
    return doc.Sections.At(doc.Sections->Count() - 1);
}

int SortedIndexOf(TDoc& doc, const TSection* s)
{
    const std::vector<TSection*>& v = SectionIndex(doc).Sorted;
    const auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : int(it - v.begin());
}

// The section whose page setup governs s: s, or while the section before
// ends with a continuous break, that earlier section.
TSection* GoverningSection(TDoc& doc, TSection* s)
{
    // Reads the index as it stands, so the ranges must be up to date first. When A ends
    // continuously and B follows, B at index 1 steps back to 0 and A's setup counts. A section
    // that is not in the index governs itself.
    const std::vector<TSection*>& v = SectionIndex(doc).Sorted;
    int i = SortedIndexOf(doc, s);
    while (i > 0 && v[size_t(i - 1)]->Format.BreakKind == 0)
        --i;
    return i >= 0 ? v[size_t(i)] : s;
}

bool SameColumnLayout(const TSectionFormat& a, const TSectionFormat& b)
{
    if (a.ColumnCount != b.ColumnCount || a.EqualWidth != b.EqualWidth)
        return false;
    // Equal columns follow from count and spacing, so the stored table is ignored for them.
    // Individual columns are compared only in the slots in use, by width and spacing.
    if (a.EqualWidth)
        return a.Spacing == b.Spacing;
    const int n = std::clamp(a.ColumnCount, 0, MaxColumns);
    for (int i = 0; i < n; ++i)
        if (a.Columns[i].Width != b.Columns[i].Width || a.Columns[i].SpaceAfter != b.Columns[i].SpaceAfter)
            return false;
    return true;
}

}

// ---- section objects ------------------------------------------------------------------

TSection::TSection(TDoc* doc) : Doc(doc)
{
    // Section-break paragraphs refer to the section by this handle, so it lives as long as the
    // object; the destructor gives it back.
    Handle = NewObjectHandle(this, hkSection);
    PageCount = 1;
}

TSection::~TSection()
{
    FreeObjectHandle(Handle);
}

TSection* SectionOfHandle(int32_t handle)
{
    return HandleTo<TSection>(handle, hkSection);
}

// Footnotes go to the bottom of the page in arabic numbers, endnotes to the end of the document in
// lower roman. Handle, paragraph range and header and footer stories are left alone.
void TSection::SetDefaults()
{
    SetSectionFormatDefault(Format);
    SetPageSetupDefault(PageSetup);
    PageNumberFormat = 0;
    PageNumberStart = -1;
    Footnotes = TNoteSettings{1, 0, 1, 0, {}};
    Endnotes = TNoteSettings{3, 2, 1, 0, {}};
}

// Handle, Doc and the paragraph and page ranges stay as well, since they identify this section and
// are not settings.
void TSection::Assign(const TSection& other)
{
    Format = other.Format;
    PageSetup = other.PageSetup;
    PageNumberFormat = other.PageNumberFormat;
    PageNumberStart = other.PageNumberStart;
    Footnotes = other.Footnotes;
    Endnotes = other.Endnotes;
}

TField* TSection::HeaderFooter(int index) const
{
    if (index < 0 || index >= HeaderFooterCount)
        return nullptr;
    return FieldOfHandle(HeadersFooters[index]);
}

void TSection::GetColumnGeometry(int column, TColumnRec& out) const
{
    // Column widths and spacings come from this section, the text width from the governing one.
    // The ranges are refreshed first because the governing section is found through the sorted
    // index; without a document the section's own page setup serves.
    TSection* self = const_cast<TSection*>(this);
    if (Doc)
        UpdateSectionRanges(*Doc);
    const TSection* governing = Doc ? GoverningSection(*Doc, self) : this;
    ::GetColumnGeometry(Format, governing->PageSetup, column, out);
}

// Tests only the end: where the range starts is not looked at. When the section's last paragraph
// is also the range's last, the range has to reach that paragraph's full length.
bool TSection::EndsWithinRange(const TDocRange& range) const
{
    if (LastPar < range.End.Par)
        return true;
    return LastPar == range.End.Par && Doc && range.End.Offset >= Doc->GetParLength(LastPar);
}

// ---- records ------------------------------------------------------------------------------

void SetSectionFormatDefault(TSectionFormat& f)
{
    std::memset(&f, 0, sizeof f);
    f.BreakKind = 1;
    f.ColumnCount = 1;
    f.EqualWidth = 1;
    f.Spacing = 720;
}

void SetPageSetupDefault(TPageSetup& p)
{
    // Clears the padding bytes too, so default records are equal byte for byte.
    std::memset(&p, 0, sizeof p);
    p.Width = 12240;
    p.Height = 15840;
    p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 1440;
    p.HeaderDistance = p.FooterDistance = 720;
    // (15840 - 1440 - 1440) / 15 = 864. TextWidth below is a derived value as well, 12240 - 2 *
    // 1440 = 9360, and has to change together with the width or the side margins.
    p.TextHeightPixels = (p.Height - p.TopMargin - p.BottomMargin) / 15;
    p.TextWidth = 9360;
    p.LineNumberStart = 1;
}

void SetPageSetupUndefined(TPageSetup& p)
{
    std::memset(&p, 0, sizeof p);
    for (int32_t* v : {&p.Width, &p.Height, &p.TextHeightPixels, &p.LeftMargin, &p.RightMargin, &p.TopMargin,
                       &p.BottomMargin, &p.HeaderDistance, &p.FooterDistance, &p.TextWidth, &p.LineNumberCountBy,
                       &p.LineNumberDistance, &p.LineNumberStart})
        *v = PropUndefined;
    for (int32_t& v : p.Pixels)
        v = PropUndefined;
    // One-byte fields mark undefined with 0x80, the int32 fields with PropUndefined, so each kind
    // has to be tested by its own mark.
    p.Landscape = p.MirrorMargins = p.OddEvenPages = p.DifferentFirstPage = p.SuppressEndnotes = 0x80;
    p.LineNumberRestart = 0x80;
}

void ClampPageSetup(TPageSetup& p)
{
    p.Width = std::clamp(p.Width, 1440, 31680);
    p.Height = std::clamp(p.Height, 1440, 31680);
    // Order matters: each margin is limited by the page size settled above, and the right and
    // bottom ones also by the margin opposite, so at least 180 twips of text remain. Width 1440
    // with both side margins at 1000 keeps the left, cuts the right to 1440 - 180 - 1000 = 260 and
    // gives a TextWidth of 180.
    p.LeftMargin = std::clamp(p.LeftMargin, 0, p.Width - 180);
    p.RightMargin = std::clamp(p.RightMargin, 0, p.Width - 180 - p.LeftMargin);
    p.TopMargin = std::clamp(p.TopMargin, 0, p.Height - 180);
    p.BottomMargin = std::clamp(p.BottomMargin, 0, p.Height - 180 - p.TopMargin);
    const int32_t most = MulDiv(p.Height, 40, 100);
    p.HeaderDistance = std::clamp(p.HeaderDistance, 0, most);
    p.FooterDistance = std::clamp(p.FooterDistance, 0, most);
    p.TextWidth = p.Width - p.LeftMargin - p.RightMargin;
}

void GetColumnGeometry(const TSectionFormat& f, const TPageSetup& p, int column, TColumnRec& out)
{
    // Records from files may hold any count; the geometry stays inside the table.
    const int count = std::clamp(f.ColumnCount, 1, MaxColumns);
    const int i = std::clamp(column, 0, count - 1);
    const int32_t tw = std::max(p.TextWidth, 0);
    int32_t prevSpace = 0;
    if (f.EqualWidth || count == 1) {
        int32_t s = 0, w = tw;
        if (count > 1) {
            // The gaps together are held to 70 % of the text width. For 3 columns, spacing 720 and
            // text width 9360 the cap is 6552 / 2 = 3276, so s = 720 and w = (9360 - 1440) / 3 =
            // 2640; column 1 then starts at 3360.
            s = std::max(0, std::min(f.Spacing, tw * 7 / 10 / (count - 1)));
            w = std::max((tw - s * (count - 1)) / count, 0);
        }
        out.X = i * (s + w);
        out.Width = w;
        out.SpaceAfter = s;
        prevSpace = s;
    } else {
        // Summed in 64 bits, since the stored widths may be large and up to 63 columns are added.
        int64_t x = 0;
        for (int k = 0; k < i; ++k)
            x += int64_t(f.Columns[k].Width) + f.Columns[k].SpaceAfter;
        out.X = int32_t(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
        out.Width = f.Columns[i].Width;
        out.SpaceAfter = f.Columns[i].SpaceAfter;
        if (i > 0)
            prevSpace = f.Columns[i - 1].SpaceAfter;
    }
    out.LeftEdge = out.X;
    out.RightEdge = out.X + out.Width;
    // The edges reach halfway into the gaps, so that neighbouring columns meet there; the outer
    // edges of the first and last column stay at the column itself. With the numbers above, column
    // 1 spans 3360 - 360 = 3000 to 6000 + 360 = 6360.
    if (i > 0)
        out.LeftEdge -= prevSpace / 2;
    if (i < count - 1)
        out.RightEdge += out.SpaceAfter / 2;
}

// Keeps the proportions of the widths and leaves the spacings as they are. Widths 3000 and 6000
// with spacing 720 and text width 9360 share 8640, giving 3000 * 8640 / 9000 = 2880 and 5760. The
// last column's SpaceAfter is not counted, as no column follows it.
void ScaleColumnWidths(TSectionFormat& f, const TPageSetup& p)
{
    const int count = std::min(f.ColumnCount, MaxColumns);
    if (count < 2 || f.EqualWidth)
        return;
    int64_t w = 0, g = 0;
    for (int i = 0; i < count; ++i) {
        w += f.Columns[i].Width;
        if (i < count - 1)
            g += f.Columns[i].SpaceAfter;
    }
    // Besides the case of columns that already fit, this keeps both sums within the int32
    // arguments below and w from being a zero divisor.
    if (w <= 0 || w > INT32_MAX || g > INT32_MAX || w + g == p.TextWidth)
        return; // nothing to scale from
    for (int i = 0; i < count; ++i)
        f.Columns[i].Width = MulDiv(f.Columns[i].Width, p.TextWidth - int32_t(g), int32_t(w));
}

void FitColumnsToTextWidth(TSectionFormat& f, const TPageSetup& p)
{
    const int count = std::min(f.ColumnCount, MaxColumns);
    if (count < 2 || f.EqualWidth != 0)
        return;
    const int32_t tw = std::max(p.TextWidth, 0);
    // Spacings wider than the text would leave negative widths.
    const int32_t most = tw * 7 / 10 / (count - 1);
    int64_t w = 0, g = 0;
    for (int i = 0; i < count; ++i) {
        if (i < count - 1) {
            // The cap holds the gaps to 70 % of the text width in total, so the widths keep at
            // least 30 %. The last column's spacing is neither capped nor counted.
            f.Columns[i].SpaceAfter = std::clamp(f.Columns[i].SpaceAfter, 0, most);
            g += f.Columns[i].SpaceAfter;
        }
        w += std::max(f.Columns[i].Width, 0);
    }
    if (w == 0) {
        // Nothing to scale from: the columns share the rest equally.
        const int32_t share = std::max<int32_t>(int32_t((tw - g) / count), 0);
        for (int i = 0; i < count; ++i)
            f.Columns[i].Width = share;
        return;
    }
    // Negative widths were counted as 0 in w; storing them as 0 lets ScaleColumnWidths arrive at
    // the same sum.
    for (int i = 0; i < count; ++i)
        f.Columns[i].Width = std::max(f.Columns[i].Width, 0);
    ScaleColumnWidths(f, p);
}

// ---- the document's sections ----------------------------------------------------------------

void EnsureDefaultSection(TDoc& doc)
{
    if (doc.Sections->Count() > 0)
        return;
    auto* s = new TSection(&doc);
    s->SetDefaults();
    doc.Sections->Add(s);
    // The new section has no real range yet; the flag makes the next UpdateSectionRanges give it
    // one.
    doc.SetFlag(dfSectionRangesStale, true);
}

void UpdateSectionRanges(TDoc& doc)
{
    EnsureDefaultSection(doc);
    TSectionIndex& index = SectionIndex(doc);
    // The count is compared too, so a list that grew or shrank without the flag being set is still
    // noticed.
    if (!doc.Flag(dfSectionRangesStale) && index.Sorted.size() == size_t(doc.Sections->Count()))
        return;
    // Cleared before the work, so the page-extent service called at the end can come back here
    // without starting another rebuild.
    doc.SetFlag(dfSectionRangesStale, false);
    const int n = doc.Sections->Count();
    const int32_t mainLast = doc.StoryLastParagraph(stMain);
    int32_t first = 0, number = 0;
    TSection* last = doc.Sections.At(n - 1);
    if (n >= 2) {
        // A section that no break names holds no paragraphs.
        for (int i = 0; i < n - 1; ++i) {
            TSection* s = doc.Sections.At(i);
            s->FirstPar = s->LastPar = -1;
        }
        // Each break closes the stretch that began after the previous one. With A's break on
        // paragraph 3 and a last main paragraph of 9, A gets 0 to 3 and the last section 4 to 9.
        // Handles that resolve to nothing, to another document's section or to the last section
        // are passed over, and their paragraphs fall to the section closed next.
        for (int32_t p = 0; p <= mainLast; ++p) {
            const int32_t h = doc.Par(p)->GetEndingSection();
            TSection* s = h ? SectionOfHandle(h) : nullptr;
            if (!s || s->Doc != &doc || s == last)
                continue;
            s->FirstPar = first;
            s->LastPar = p;
            s->Number = number++;
            first = p + 1;
        }
    }
    // When a break sits on the final paragraph, first is one past the story; the minimum gives the
    // last section that paragraph instead of a range that starts after its end.
    last->FirstPar = std::min(first, std::max(mainLast, 0));
    last->LastPar = std::max(mainLast, 0);
    last->Number = number;
    index.Sorted.clear();
    for (int i = 0; i < n; ++i)
        index.Sorted.push_back(doc.Sections.At(i));
    // Sections left at -1 sort to the front, where the search in SectionOfParagraph steps past
    // them. The stable sort keeps list order among equal starts.
    std::stable_sort(index.Sorted.begin(), index.Sorted.end(),
                     [](const TSection* a, const TSection* b) { return a->FirstPar < b->FirstPar; });
    SectionServices.RecomputePageExtents(doc);
}

TSection* EditedHeaderFooterSection(TDoc& doc, int32_t par)
{
    TSection* section = nullptr;
    // The service names the section through the out parameter; it is passed on only when par lies
    // within the edited story.
    const TField* edited = SelectionServices.EditedHeaderFooter(doc, &section);
    if (!edited || par < edited->Range.Start.Par || par > edited->Range.End.Par)
        return nullptr;
    return section;
}

TSection* SectionOfParagraph(TDoc& doc, int32_t par)
{
    UpdateSectionRanges(doc);
    // Comes after the range update, because GoverningSection needs the index. Sections joined by
    // continuous breaks all scale to the text width of the one that governs them.
    if (doc.Flag(dfColumnWidthsStale)) {
        doc.SetFlag(dfColumnWidthsStale, false);
        for (int i = 0; i < doc.Sections->Count(); ++i) {
            TSection* s = doc.Sections.At(i);
            ScaleColumnWidths(s->Format, GoverningSection(doc, s)->PageSetup);
        }
    }
    int32_t p = par;
    const int story = doc.StoryOfParagraph(par);
    if (story == stFootnotes || story == stEndnotes) {
        // In view kinds 1 and 2, and for endnotes placed at the end of the document, a note counts
        // with the last main paragraph; the first section's setting decides for all endnotes.
        // Otherwise the partner of the note body's marker supplies the paragraph.
        if (doc.ViewKind == 1 || doc.ViewKind == 2 ||
            (story == stEndnotes && FirstSection(doc)->Endnotes.Position == 3))
            p = doc.StoryLastParagraph(stMain);
        else {
            TDocPos pos{};
            SetDocPos(par, 0, pos);
            if (TField* body = FindMarkerOfKindAt(doc, pos, mkNoteBody); body && body->Partner)
                p = body->Partner->Range.Start.Par;
        }
    } else if (story == stHeaders) {
        if (TSection* s = EditedHeaderFooterSection(doc, par))
            return s;
    }
    // A paragraph past the main story, such as one of a note without a partner, lies in no range
    // and ends up with the last section.
    const std::vector<TSection*>& v = SectionIndex(doc).Sorted;
    size_t lo = 0, hi = v.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (v[mid]->LastPar < p)
            lo = mid + 1;
        else if (v[mid]->FirstPar > p)
            hi = mid;
        else
            return v[mid];
    }
    return LastSection(doc);
}

void UpdateSectionPages(TDoc& doc, TSection* section)
{
    UpdateSectionRanges(doc);
    SectionServices.UpdatePages(doc, section);
}

TSection* PageSetupSectionOf(TDoc& doc, int32_t par)
{
    // The inner call runs first and refreshes the index that GoverningSection reads.
    return GoverningSection(doc, SectionOfParagraph(doc, par));
}

TSection* SectionOfPage(TDoc& doc, int32_t page)
{
    UpdateSectionRanges(doc);
    const int pages = doc.Pages ? doc.Pages->Count() : 0;
    if (pages == 0)
        return FirstSection(doc);
    page = std::clamp(page, 0, pages - 1);
    TSection* found = nullptr;
    // Several sections may start on one page, and >= lets the latest in paragraph order win: with
    // first pages 0, 2 and 2, page 3 gives the third. A section still at the initial FirstPage of
    // INT32_MAX does not match.
    for (TSection* s : SectionIndex(doc).Sorted)
        if (s->FirstPage <= page && (!found || s->FirstPage >= found->FirstPage))
            found = s;
    return found ? found : FirstSection(doc);
}

TList* SectionsOfRange(TDoc& doc, const TDocRange& range)
{
    TList* list = NewList();
    const int a = SortedIndexOf(doc, SectionOfParagraph(doc, range.Start.Par));
    const int b = SortedIndexOf(doc, SectionOfParagraph(doc, range.End.Par));
    const std::vector<TSection*>& v = SectionIndex(doc).Sorted;
    // min and max accept the ends in either order. An end missing from the index has position -1
    // and leaves the list empty.
    for (int i = std::min(a, b); i <= std::max(a, b) && i >= 0; ++i)
        list->Add(v[size_t(i)]);
    return list;
}

TList* SectionsOfFragment(TDoc& doc, const TCompoundFragment& fragment)
{
    TList* list = NewList();
    for (int r = 0; r < fragment.Count(); ++r) {
        // Two ranges may touch the same section, so sections already in the list are skipped.
        TList* part = SectionsOfRange(doc, fragment.GetRange(r));
        for (int i = 0; i < part->Count(); ++i)
            if (!list->Contains(part->Get(i)))
                list->AddItem(part->Get(i));
        delete part;
    }
    return list;
}

void GetSelectionSectionFormat(TDoc& doc, const TCompoundFragment* selection, const TDocPos& caret,
                               TSectionFormat& out)
{
    if (IsCollapsedFragment(selection)) {
        out = SectionOfParagraph(doc, caret.Par)->Format;
        return;
    }
    TList* touched = SectionsOfFragment(doc, *selection);
    out = touched->Obj<TSection>(0)->Format;
    for (int i = 1; i < touched->Count(); ++i) {
        const TSectionFormat& f = touched->Obj<TSection>(i)->Format;
        // Has to run before EqualWidth is overwritten below, since the comparison reads it. Once
        // undefined, ColumnCount stays so for the remaining sections. BreakKind and Spacing keep
        // the first section's values.
        if (out.ColumnCount != PropUndefined && !SameColumnLayout(out, f))
            out.ColumnCount = PropUndefined;
        if (out.LineBetween != f.LineBetween)
            out.LineBetween = PropUndefined;
        if (out.EqualWidth != f.EqualWidth)
            out.EqualWidth = PropUndefined;
    }
    delete touched;
}

void GetCaretPageSetup(TDoc& doc, const TDocPos& caret, TPageSetup& out)
{
    out = PageSetupSectionOf(doc, caret.Par)->PageSetup;
}

// The allowed bits steer only the default, not what is listed: the first offered choice whose bit
// is set wins. With the caret in main paragraph 5, two sections and allowed = 0b11, the offers are
// 3, 1, 0 and the result is 1, because bit 3 is clear.
int FillApplyToChoices(TDoc& doc, std::vector<std::pair<std::u16string, int>>* list, uint32_t allowed,
                       const TCompoundFragment* selection, const TDocPos& caret)
{
    UpdateSectionRanges(doc);
    const bool severalSections = doc.Sections->Count() >= 2;
    std::vector<int> offered;
    if (!IsCollapsedFragment(selection)) {
        TList* touched = SectionsOfFragment(doc, *selection);
        const int touchedCount = touched->Count();
        delete touched;
        // Selected text that spans several sections can still be listed below but no longer
        // becomes the default.
        if (touchedCount > 1)
            allowed &= ~ApplyToBit(atSelectedText);
        TDocRange bounds;
        selection->GetBounds(bounds);
        if (doc.StoryOfParagraph(bounds.End.Par) == stMain) {
            const int32_t last = doc.StoryLastParagraph(stMain);
            // A selection of the entire main story would mean the same as the whole document, so
            // selected text is not offered for it.
            const bool wholeDocument = selection->Count() == 1 && bounds.Start.Par == 0 && bounds.Start.Offset == 0 &&
                                       bounds.End.Par == last && bounds.End.Offset >= doc.GetParLength(last);
            if (!wholeDocument)
                offered.push_back(atSelectedText);
            if (severalSections)
                offered.push_back(touchedCount > 1 ? atSelectedSections : atThisSection);
        }
    } else {
        if (severalSections)
            offered.push_back(atThisSection);
        // At the very start of the document, this point forward would cover the same text as the
        // whole document.
        if ((caret.Par != 0 || caret.Offset != 0) && doc.StoryOfParagraph(caret.Par) == stMain)
            offered.push_back(atThisPointForward);
    }
    offered.push_back(atWholeDocument);
    int def = -1;
    for (int c : offered) {
        if (list)
            list->emplace_back(zrv::platform::Utf8ToUtf16(ApplyToNames[size_t(c)]), c);
        if (def < 0 && (allowed & (1u << c)))
            def = c;
    }
    return def < 0 ? atWholeDocument : def;
}
