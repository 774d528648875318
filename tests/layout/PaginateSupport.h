#pragma once
// Documents for pagination tests: one-line and n-line paragraphs (lines cut
// by line breaks), sections and tables. With the fixed-advance font a line is
// 240 twips, and the default page (12240 x 15840, 1-inch margins) holds 54.
#include "tests/layout/LayoutTestSupport.h"

#include <memory>
#include <optional>
#include <vector>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "layout/Box.h"
#include "layout/Flow.h"
#include "layout/Paginate.h"
#include "tests/support/PaginationScope.h"

namespace layouttest {

constexpr int LinesPerPage = 54;

class PaginateFixture : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        pagination.emplace();
        for (int i = doc->Paragraphs->Count() - 1; i >= 0; --i)
            delete doc->Paragraphs.At(i);
        doc->Paragraphs->Clear();
        doc->StorySize[stMain] = 0;
    }
    void TearDown() override
    {
        ClearPages(*doc);
        FreeTableCaches(*doc);
        LayoutFixture::TearDown();
        pagination.reset();
    }
    // The pagination's slots stay filled past the test otherwise.
    std::optional<zrv::test::TPaginationServicesScope> pagination;
    // A paragraph of n lines, each "x", cut by line breaks.
    TPar* Lines(int n, TParFormat fmt = DefaultParFormat)
    {
        TPar* p = NewParagraph(doc);
        p->Format = fmt;
        for (int i = 0; i < n; ++i) {
            p->AppendText(u"x");
            p->AppendCode(icSpecial, i + 1 < n ? scLineBreak : scParMark);
        }
        doc->Paragraphs->Add(p);
        doc->StorySize[stMain] = doc->Paragraphs->Count();
        doc->SetFlag(dfSectionRangesStale, true);
        return p;
    }
    // Tidies a paragraph and appends it to the main story.
    TPar* AddToMainStory(TPar* p)
    {
        p->Normalize();
        doc->Paragraphs->Add(p);
        doc->StorySize[stMain] = doc->Paragraphs->Count();
        doc->SetFlag(dfSectionRangesStale, true);
        return p;
    }
    void Pars(int count, int linesEach = 1)
    {
        for (int i = 0; i < count; ++i)
            Lines(linesEach);
    }
    static TParFormat With(int prop, int32_t value, TParFormat f = DefaultParFormat)
    {
        SetParAttr(f, prop, value);
        return f;
    }
    void Run()
    {
        ClearPages(*doc);
        Paginate(*doc, 0, 0x7FFFFFFF);
    }
    int Pages() { return doc->Pages->Count(); }
    // Index of the page holding a paragraph's line.
    int PageOf(TPar* p, int line = 0)
    {
        TLine& l = *p->Lines->Obj<TLine>(line);
        return l.Box ? l.Box->Page->PageIndex : -1;
    }
    int BodyLinesOn(int page) { return doc->Pages.At(page)->CountLines(AreaBit(arBody)); }

    // ---- notes ----
    // Appends an automatic note reference of a kind to a paragraph; the
    // reference and its body marker go to `owned`, which the caller frees.
    static TField* AppendAutoNoteRef(TPar* p, uint8_t noteKind, std::vector<TField*>& owned)
    {
        TField* ref = NewFieldOfKind(mkNoteRef);
        TField* body = NewFieldOfKind(mkNoteBody);
        body->NoteKind = noteKind;
        ref->Partner = body;
        body->Partner = ref;
        ref->Flags |= mfAutoNumber;
        owned.push_back(ref);
        owned.push_back(body);
        p->AppendCode(icMarkStart, ref->Handle);
        p->AppendCode(icSpecial, scNoteRef);
        p->AppendCode(icMarkEnd, ref->Handle);
        return ref;
    }

    // ---- sections ----
    TSection* NewSection(int32_t breakKind)
    {
        auto* s = new TSection(doc);
        s->SetDefaults();
        s->Format.BreakKind = breakKind;
        doc->Sections->Add(s);
        doc->SetFlag(dfSectionRangesStale, true);
        return s;
    }
    // The first section in two columns 720 twips apart, closed by a
    // continuous break before a second section (the caller adds the break).
    TSection* TwoColumnSection()
    {
        EnsureDefaultSection(*doc);
        TSection* first = doc->Sections.At(0);
        first->Format.ColumnCount = 2;
        first->Format.EqualWidth = 1;
        first->Format.Spacing = 720;
        first->Format.BreakKind = 0;
        NewSection(0);
        return first;
    }
    // The first section band of a page.
    TBox* FirstBand(int page)
    {
        TPage* p = doc->Pages.At(page);
        for (int i = 0; i < p->Count(); ++i)
            if (p->Child(i)->Flags & bfBand)
                return p->Child(i);
        return nullptr;
    }
    // Ends the section with a one-line paragraph carrying the break.
    TPar* SectionBreak(TSection* s)
    {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendText(u"x");
        p->AppendCode(icSectionEnd, s->Handle);
        doc->Paragraphs->Add(p);
        doc->StorySize[stMain] = doc->Paragraphs->Count();
        doc->SetFlag(dfSectionRangesStale, true);
        return p;
    }

    // A one-paragraph header story after the main story, the first section's
    // header; the caller frees the marker.
    TField* HeaderStory(const char16_t* text)
    {
        const int32_t at = doc->Paragraphs->Count();
        TPar* h = NewParagraph(doc);
        h->Format = DefaultParFormat;
        h->AppendText(text);
        h->AppendCode(icSpecial, scParMark);
        doc->Paragraphs->Add(h);
        doc->StorySize[stHeaders] = 1;
        TField* marker = NewFieldOfKind(mkHeaderFooter);
        SetDocRange(at, 0, at, h->Length, marker->Range);
        UpdateSectionRanges(*doc);
        doc->Sections.At(0)->HeadersFooters[hfHeader] = marker->Handle;
        return marker;
    }

    // ---- tables ----
    // A row of cells, each with the given number of one-line paragraphs; cell k spans (k, k + 1) x width.
    TTableRow* Row(std::initializer_list<int> cellLines, int32_t width = 2000)
    {
        // The document owns its row records.
        auto* row = new TTableRow;
        doc->Rows->Add(row);
        InitTableRowData(*row, int32_t(cellLines.size()));
        int j = 0;
        for (int n : cellLines) {
            row->Cells[j].RightEdge = width * (j + 1);
            for (int k = 0; k < n; ++k) {
                TPar* p = NewParagraph(doc);
                p->Format = TableParFormat;
                p->AppendText(u"x");
                p->AppendCode(k == n - 1 ? icCellEnd : icSpecial, k == n - 1 ? 0 : scParMark);
                doc->Paragraphs->Add(p);
            }
            ++j;
        }
        TPar* end = NewParagraph(doc);
        end->Format = TableParFormat;
        end->AppendCode(icRowEnd, row->Handle);
        doc->Paragraphs->Add(end);
        doc->StorySize[stMain] = doc->Paragraphs->Count();
        ClearTableCaches(*doc);
        return row;
    }
};

}
