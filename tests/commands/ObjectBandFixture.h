/*
 * Builds small documents from RTF strings and reads them back as plain strings for comparing.
 * TableRtf turns the shorthand into RTF, Open loads it and switches undo recording on, and Grid
 * turns the first table back into rows of texts, so a test states a table before and after a
 * command in nearly the same form. CellPar translates a cell to the paragraph index that Caret and
 * Select need. The fixture saves, empties and later restores the process-wide dialog hooks and
 * general options around each test.
 */
#pragma once
// Documents read from RTF for the object band's tests: tables written as
// "a|b;c|d", their cells read back as a grid, the caret and selection set,
// and the band installed with its dialog slots empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/ObjectBand.h"
#include "commands/ObjectBandHooks.h"
#include "document/Doc.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/Sections.h"
#include "editing/ShapeOps.h"
#include "editing/TableOps.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"
#include "tests/commands/FormatBandFixture.h"

namespace zrv::test {

using TGrid = std::vector<std::vector<std::string>>;

inline std::string ParText(TDoc& doc, int32_t p)
{
    // The text is copied by Length before it is released. Control characters such as the cell and
    // row marks are left out below.
    const char16_t* t = doc.Par(p)->GetText();
    std::u16string s(t, size_t(doc.Par(p)->Length));
    doc.Par(p)->ReleaseText();
    std::string out;
    for (char16_t c : s)
        if (c >= 32)
            out += zrv::platform::Utf16ToUtf8(std::u16string(1, c));
    return out;
}

// "a|b;c|d": rows split by ';', cells by '|'; three 1000-twip columns at most.
inline std::string TableRtf(const std::string& rows)
{
    std::string rtf;
    size_t start = 0;
    // The <= lets a row after the last ';' through even when it is empty. For "a|b;c|d", 7 long,
    // start goes 0, 4, 8 and the loop ends.
    while (start <= rows.size()) {
        size_t end = rows.find(';', start);
        if (end == std::string::npos)
            end = rows.size();
        const std::string row = rows.substr(start, end - start);
        std::vector<std::string> cells;
        size_t c = 0;
        for (;;) {
            const size_t bar = row.find('|', c);
            cells.push_back(row.substr(c, bar == std::string::npos ? std::string::npos : bar - c));
            if (bar == std::string::npos)
                break;
            c = bar + 1;
        }
        rtf += "\\trowd";
        // Each number is the cell's right edge from the left, not its width: 1000, 2000, 3000.
        for (size_t i = 0; i < cells.size(); ++i)
            rtf += "\\cellx" + std::to_string(1000 * (i + 1));
        rtf += "\\pard\\intbl ";
        for (const std::string& cell : cells)
            rtf += cell + "\\cell ";
        rtf += "\\row ";
        start = end + 1;
    }
    return rtf;
}

class ObjectBandTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterTableOperations();
        RegisterShapeOperations();
        RegisterSectionOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        savedObjectHooks = ObjectBandHooks();
        ObjectBandHooks() = TObjectBandHooks{};
        savedGeneral = *LiveOptions().General;
        InstallObjectBand();
    }
    void TearDown() override
    {
        ObjectBandHooks() = savedObjectHooks;
        *LiveOptions().General = savedGeneral;
        FormatBandFixture::TearDown();
    }
    // A document of the RTF body (a table as TableRtf takes it, then text).
    TDoc* Open(const std::string& body)
    {
        TDoc* d = AddDoc();
        std::string rtf = "{\\rtf1\\ansi " + body + "}";
        TDocOpeningOptions o;
        InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
        EXPECT_TRUE(d->Open(o));
        // Set after loading, so HistoryCount tells a test how many steps its commands made.
        d->RecordsUndo = 1;
        return d;
    }
    TDoc* OpenTable(const std::string& rows) { return Open(TableRtf(rows) + "\\pard after\\par "); }

    // The first table's cells as texts.
    static TGrid Grid(TDoc& doc)
    {
        TGrid out;
        int32_t first = 0;
        while (first < doc.ParCount() && !ParInTable(doc, first))
            ++first;
        if (first == doc.ParCount())
            return out;
        TDocRange table;
        GetTableRange(doc, first, table);
        std::vector<std::string> row;
        std::string cell;
        // A cell may hold several paragraphs: their texts are joined with '/', so merged cells
        // read "a/b/c". The row-end paragraph closes the row and adds no text.
        for (int32_t p = table.Start.Par; p <= table.End.Par; ++p) {
            const char16_t last = doc.Par(p)->LastChar();
            if (last == chRowEnd) {
                out.push_back(row);
                row.clear();
                continue;
            }
            cell += ParText(doc, p);
            if (last == chCellEnd) {
                row.push_back(cell);
                cell.clear();
            } else {
                cell += "/";
            }
        }
        return out;
    }
    // The first paragraph of cell (row, column) of the first table.
    static int32_t CellPar(TDoc& doc, int row, int column)
    {
        int r = 0, c = 0;
        // The position is tested before counting on, so the first paragraph of the cell is
        // returned. In "a|b;c|d" the paragraphs are a, b, row end, c, d, row end, and cell (1, 1)
        // is index 4.
        for (int32_t p = 0; p < doc.ParCount(); ++p) {
            if (!ParInTable(doc, p))
                continue;
            if (r == row && c == column)
                return p;
            const char16_t last = doc.Par(p)->LastChar();
            if (last == chCellEnd)
                ++c;
            else if (last == chRowEnd)
                ++r, c = 0;
        }
        return -1;
    }
    static void Caret(TDoc& doc, int32_t par, int32_t offset = 0)
    {
        CancelSelection(doc, 0);
        doc.Caret = TDocPos{par, offset, 0, 0};
        SelectionChanged(doc);
    }
    static void Select(TDoc& doc, int32_t fromPar, int32_t fromOffset, int32_t toPar, int32_t toOffset)
    {
        // The end goes in as offset, then paragraph, the reverse of the start.
        SetSelection(doc, fromPar, fromOffset, 0, toOffset, toPar);
        SelectionChanged(doc);
    }
    TObjectBandHooks savedObjectHooks;
    TGeneralOptions savedGeneral;
};

}
