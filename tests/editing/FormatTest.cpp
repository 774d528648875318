#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/Lists.h"

namespace {

using TBytes = std::vector<uint8_t>;

// The environment of the editing suite (EditingTest.cpp) registers the operations.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        SetCharFormatUndefined(doc->CurCharFormat);
    }
    void TearDown() override
    {
        for (TTableRow* r : rows)
            delete r;
        delete doc;
    }

    // "*" bold on, "_" bold off; end: icSpecial paragraph mark, icCellEnd, icRowEnd.
    TPar* AddPar(std::u16string_view text, uint8_t end = icSpecial)
    {
        TPar* p = firstUsed ? NewParagraph(doc) : doc->Par(0);
        p->Format = end == icSpecial ? DefaultParFormat : TableParFormat;
        for (char16_t c : text) {
            if (c == u'*')
                p->AppendCode(cpBold, 1);
            else if (c == u'_')
                p->AppendCode(cpBold, 0);
            else
                p->AppendText(std::u16string_view(&c, 1));
        }
        if (end == icSpecial) {
            p->AppendCode(icSpecial, scParMark);
        } else if (end == icRowEnd) {
            rows.push_back(new TTableRow);
            InitTableRowData(*rows.back(), 2);
            p->AppendCode(icRowEnd, rows.back()->Handle);
        } else {
            p->AppendCode(end, 0);
        }
        p->Normalize();
        if (firstUsed) {
            doc->Paragraphs->Add(p);
            ++doc->StorySize[stMain];
        }
        firstUsed = true;
        return p;
    }
    void Build(std::initializer_list<std::u16string_view> pars)
    {
        for (auto t : pars)
            AddPar(t);
    }
    std::vector<TBytes> Streams()
    {
        std::vector<TBytes> out;
        for (int32_t i = 0; i < doc->ParCount(); ++i) {
            TPar* p = doc->Par(i);
            p->Normalize();
            out.emplace_back(p->Content.Data(), p->Content.Data() + p->Content.Length());
        }
        return out;
    }
    std::vector<TParFormat> ParFormats()
    {
        std::vector<TParFormat> v;
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            v.push_back(doc->Par(i)->Format);
        return v;
    }
    static bool Same(const std::vector<TParFormat>& a, const std::vector<TParFormat>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameParFormat(a[i], b[i]))
                return false;
        return true;
    }
    std::vector<int32_t> Attr(int32_t par, int a)
    {
        std::vector<int32_t> v;
        const TPar& p = *doc->Par(par);
        for (int32_t k = 0; k < p.Length; ++k) {
            TCharFormat f;
            FormatAtByte(p, ByteOfChar(p, k), f);
            v.push_back(f[a]);
        }
        return v;
    }
    void Select(int32_t sp, int32_t so, int32_t ep, int32_t eo)
    {
        SelectionRanges(*doc).SetSingleRange(sp, so, ep, eo);
        TDocPos c{};
        SetDocPos(ep, eo, c);
        CaretOf(*doc) = c;
    }
    int32_t ParAttr(int32_t par, int a) { return GetParAttr(doc->Par(par)->Format, a); }

    TDoc* doc = nullptr;
    bool firstUsed = false;
    std::vector<TTableRow*> rows;
};

// ---- paragraphs ---------------------------------------------------------------------------------

TEST_F(FormatTest, IndentsAreTakenTogether)
{
    struct TCase {
        int32_t curF, curL;      // the paragraph's
        int32_t F, L;            // given; PropUndefined = not given
        int32_t wantF, wantL;
    } cases[] = {
        {0, 720, -360, PropUndefined, -360, 1080},   // the first line stays at 720
        {-360, 1080, PropUndefined, 720, -360, 1080}, // a hanging paragraph's left indent places its first line
        {0, 720, PropUndefined, 360, 0, 360},
        {-360, 1080, 0, PropUndefined, 0, 720},
        {-360, 1080, 360, PropUndefined, 360, 720},
        {0, 720, 200, 100, 200, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        delete doc;
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        firstUsed = false;
        Build({u"text"});
        SetParAttr(doc->Par(0)->Format, ppFirstIndent, c.curF);
        SetParAttr(doc->Par(0)->Format, ppLeftIndent, c.curL);
        TParFormat f;
        SetParFormatUndefined(f);
        if (c.F != PropUndefined)
            SetParAttr(f, ppFirstIndent, c.F);
        if (c.L != PropUndefined)
            SetParAttr(f, ppLeftIndent, c.L);
        Select(0, 0, 0, 0);
        RunOperation3(doc, 1, &SelectionRanges(*doc), nullptr, &f);
        EXPECT_EQ(ParAttr(0, ppFirstIndent), c.wantF);
        EXPECT_EQ(ParAttr(0, ppLeftIndent), c.wantL);
    }
}

TEST_F(FormatTest, ParagraphFormatIsOneStepOverEverySelection)
{
    // 0 "alpha beta", 1 "", 2 "gamma", 3-4 cells, 5 row end, 6 "tail".
    Build({u"alpha beta", u"", u"gamma"});
    AddPar(u"c1", icCellEnd);
    AddPar(u"c2", icCellEnd);
    AddPar(u"", icRowEnd);
    AddPar(u"tail");
    struct TCase {
        const char* name;
        int32_t sp, so, ep, eo;
        std::vector<int32_t> centred;
    } cases[] = {
        {"inside a word", 0, 2, 0, 4, {0}},
        {"caret in an empty paragraph", 1, 0, 1, 0, {1}},
        {"across paragraphs", 0, 3, 2, 2, {0, 1, 2}},
        {"in table cells", 3, 0, 4, 1, {3, 4}},
        {"over a row end", 4, 0, 6, 1, {4, 6}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TParFormat> before = ParFormats();
        const int32_t pos = doc->HistoryPos;
        TParFormat f;
        SetParFormatUndefined(f);
        SetParAttr(f, ppAlign, paCenter);
        SetParAttr(f, ppSpaceAfter, 120);
        Select(c.sp, c.so, c.ep, c.eo);
        RunOperation3(doc, 1, &SelectionRanges(*doc), nullptr, &f);
        EXPECT_EQ(doc->HistoryPos, pos + 1);
        EXPECT_EQ(HistoryCount(doc), pos + 2);
        EXPECT_EQ(UndoStepName(doc), u"format paragraph");
        for (int32_t p = 0; p < doc->ParCount(); ++p) {
            const bool want = std::find(c.centred.begin(), c.centred.end(), p) != c.centred.end();
            EXPECT_EQ(ParAttr(p, ppAlign) == paCenter, want) << p;
        }
        // The row end keeps the fixed row-end format.
        EXPECT_TRUE(SameParFormat(doc->Par(5)->Format, TableParFormat));
        const std::vector<TParFormat> after = ParFormats();
        UndoStep(doc, true);
        EXPECT_TRUE(Same(ParFormats(), before));
        RedoStep(doc);
        EXPECT_TRUE(Same(ParFormats(), after));
        UndoStep(doc, true);
    }
}

TEST_F(FormatTest, ParagraphFormatWithNothingToChangeRecordsNothing)
{
    Build({u"one"});
    TParFormat f;
    SetParFormatUndefined(f);
    Select(0, 0, 0, 0);
    RunOperation3(doc, 1, &SelectionRanges(*doc), nullptr, &f);
    SetParAttr(f, ppAlign, ParAttr(0, ppAlign)); // already so
    RunOperation3(doc, 1, &SelectionRanges(*doc), nullptr, &f);
    EXPECT_EQ(HistoryCount(doc), 0);
}

} // namespace
