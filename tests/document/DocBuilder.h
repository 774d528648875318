#pragma once
// Builds small windowless documents of text paragraphs and tables for tests.
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "foundation/Lists.h"
#include "tests/support/DocFixture.h"

class TDocBuilder {
public:
    TDoc doc{false};

    TDocBuilder() { Clear(); }
    ~TDocBuilder() { FreeTableCaches(doc); }

    // Starts over with no paragraphs.
    void Clear()
    {
        for (int i = doc.Paragraphs->Count() - 1; i >= 0; --i)
            delete doc.Paragraphs.At(i);
        doc.Paragraphs->Clear();
        doc.StorySize[stMain] = 0;
        ClearTableCaches(doc);
    }

    // A text paragraph in the main story; returns its index.
    int32_t Text(const char16_t* text = u"body", int story = stMain)
    {
        TPar* p = NewParagraph(&doc);
        p->Format = DefaultParFormat;
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return Add(p, story);
    }
    // A row whose cells hold the given numbers of paragraphs, cells width wide.
    TTableRow* Row(const std::vector<int>& cellPars, int32_t width = 1000, const char16_t* text = u"x")
    {
        // The document owns its row records.
        auto* row = new TTableRow;
        doc.Rows->Add(row);
        InitTableRowData(*row, int32_t(cellPars.size()));
        row->Left = 0;
        int j = 0;
        for (int n : cellPars) {
            row->Cells[j].RightEdge = width * (j + 1);
            for (int k = 0; k < n; ++k) {
                TPar* p = NewParagraph(&doc);
                p->Format = TableParFormat;
                p->AppendText(text);
                if (k == n - 1)
                    p->AppendCode(icCellEnd, 0);
                else
                    p->AppendCode(icSpecial, scParMark);
                Add(p, stMain);
            }
            ++j;
        }
        TPar* end = NewParagraph(&doc);
        end->Format = TableParFormat;
        end->AppendCode(icRowEnd, row->Handle);
        Add(end, stMain);
        ClearTableCaches(doc);
        return row;
    }
    // A table of rowCount rows of cols one-paragraph cells.
    void Table(int rowCount, int cols)
    {
        for (int r = 0; r < rowCount; ++r)
            Row(std::vector<int>(size_t(cols), 1));
    }
    // Paragraph par emptied for new content.
    TPar* Empty(int32_t par)
    {
        TPar* p = doc.Par(par);
        p->Content.SetLength(0);
        p->Length = 0;
        p->ContentChanged();
        return p;
    }
    int32_t Len(int32_t par) { return doc.GetParLength(par); }

    TDocRange Range(int32_t sp, int32_t so, int32_t ep, int32_t eo)
    {
        TDocRange r;
        SetDocRange(sp, so, ep, eo, r);
        return r;
    }
    // The selection as (sp, so, ep, eo) tuples.
    std::vector<std::vector<int32_t>> RangesOf(const TCompoundFragment& f)
    {
        std::vector<std::vector<int32_t>> out;
        for (int i = 0; i < f.Count(); ++i) {
            const TDocRange& r = f.GetRange(i);
            out.push_back({r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset});
        }
        return out;
    }
    std::vector<std::vector<int32_t>> Sel() { return RangesOf(SelectionOf(doc)); }

private:
    int32_t Add(TPar* p, int story) { return zrv::test::InsertInStory(doc, p, story); }
};
