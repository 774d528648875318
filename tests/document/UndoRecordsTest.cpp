#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Remembers the paragraphs layout is told about.
class TMarkRecorder : public TPostActionPass {
public:
    std::vector<int32_t> Marked;
    void MarkChangedParagraph(TDoc&, int32_t par) override { Marked.push_back(par); }
    void Apply(TDoc&, TPostActions& actions) override { actions.Reset(); }
};

class UndoRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = NewDocWithoutForm();
        doc->RecordsUndo = 1;
        InstallPostActionPass(&recorder);
    }
    void TearDown() override
    {
        InstallPostActionPass(nullptr);
        delete doc;
    }

    // Paragraph texts in a story; "*" switches bold on, "_" off, "/" italic on.
    void Build(std::initializer_list<std::u16string_view> pars, int story = stMain)
    {
        for (std::u16string_view t : pars) {
            TPar* p = firstUsed ? NewParagraph(doc) : doc->Par(0);
            p->Format = DefaultParFormat;
            for (char16_t c : t) {
                if (c == u'*')
                    p->AppendCode(cpBold, 1);
                else if (c == u'_')
                    p->AppendCode(cpBold, 0);
                else if (c == u'/')
                    p->AppendCode(cpItalic, 1);
                else
                    p->AppendText(std::u16string_view(&c, 1));
            }
            p->AppendCode(icSpecial, scParMark);
            p->Normalize();
            if (firstUsed) {
                doc->Paragraphs->Insert(doc->StoryFirstParagraph(story) + doc->StorySize[story], p);
                ++doc->StorySize[story];
            }
            firstUsed = true;
        }
    }
    std::vector<TBytes> Streams()
    {
        std::vector<TBytes> out;
        for (int32_t i = 0; i < doc->ParCount(); ++i) {
            const TPar* p = doc->Par(i);
            out.emplace_back(p->Content.Data(), p->Content.Data() + p->Content.Length());
        }
        return out;
    }
    // One attribute of every character of a paragraph.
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
    int CodeCount(int32_t par)
    {
        const TPar& p = *doc->Par(par);
        int n = 0;
        for (int32_t o = 0; o + 2 <= p.Content.Length();) {
            if (TPar::IsCodeAt(p.Content.Data() + o)) {
                ++n;
                o += InlineCodeSize;
            } else {
                o += 2;
            }
        }
        return n;
    }
    void SetLaidOut()
    {
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            doc->Par(i)->Flags |= pfLaidOut;
    }
    std::vector<int32_t> LinesDropped()
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            if (!(doc->Par(i)->Flags & pfLaidOut))
                v.push_back(i);
        return v;
    }

    TDoc* doc = nullptr;
    bool firstUsed = false;
    TMarkRecorder recorder;
};

TFormatFontOperation* FontRecord(TDoc* doc, int32_t sp, int32_t so, int32_t ep, int32_t eo, int a, int32_t v)
{
    TDocPos s{}, e{};
    SetDocPos(sp, so, s);
    SetDocPos(ep, eo, e);
    TCharFormat f;
    SetCharFormatUndefined(f);
    f[a] = v;
    return new TFormatFontOperation(doc, s, e, f);
}

// ---- paragraph formats ---------------------------------------------------------------------

TEST_F(UndoRecordsTest, ParagraphRecordSwapsEveryItemAndBack)
{
    Build({u"one", u"two"});
    TFormatParsOperation rec(doc);
    rec.BeginParagraph(0);
    rec.AddChange(ppAlign, paCenter);
    rec.AddChange(ppSpaceAfter, 240);
    rec.EndParagraph();
    rec.BeginParagraph(1);
    EXPECT_TRUE(rec.EndParagraph()); // an entry without items is dropped, the record still holds one
    rec.BeginParagraph(1);
    rec.AddChange(ppLeftIndent, 720);
    rec.EndParagraph();
    const TParFormat before0 = doc->Par(0)->Format, before1 = doc->Par(1)->Format;

    rec.Redo();
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), paCenter);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppSpaceAfter), 240);
    EXPECT_EQ(GetParAttr(doc->Par(1)->Format, ppLeftIndent), 720);
    EXPECT_TRUE(doc->Flag(dfStructureChanged));
    rec.Undo();
    EXPECT_TRUE(SameParFormat(doc->Par(0)->Format, before0));
    EXPECT_TRUE(SameParFormat(doc->Par(1)->Format, before1));
    rec.Redo();
    EXPECT_EQ(GetParAttr(doc->Par(1)->Format, ppLeftIndent), 720);
}

TEST_F(UndoRecordsTest, ParagraphRecordSetsListAndOutlineFlags)
{
    Build({u"heading"});
    SetParAttr(doc->Par(0)->Format, ppOutlineLevel, 1);
    SetParAttr(doc->Par(0)->Format, ppCollapsed, 1);
    TFormatParsOperation rec(doc);
    rec.BeginParagraph(0);
    rec.AddChange(ppOutlineLevel, OutlineBodyText);
    rec.EndParagraph();
    rec.Redo();
    // A collapsed heading that becomes body text is collapsed no more.
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppCollapsed), 0);
    EXPECT_TRUE(doc->Flag(dfOutlineChanged));
    EXPECT_FALSE(doc->Flag(dfRenumberLists));

    TFormatParsOperation list(doc);
    list.BeginParagraph(0);
    list.AddChange(ppList, 3);
    list.EndParagraph();
    list.Redo();
    EXPECT_TRUE(doc->Flag(dfRenumberLists));
}

TEST_F(UndoRecordsTest, BorderChangeRelaysNeighboursWithinItsStoryOnly)
{
    Build({u"a", u"b", u"c"});
    Build({u"note"}, stFootnotes);
    ASSERT_EQ(doc->ParCount(), 4);
    struct TCase {
        int32_t par;
        int attribute;
        bool bordered;
        std::vector<int32_t> dropped;
        int32_t markedFrom;
    } cases[] = {
        {1, ppBorders, false, {0, 1, 2}, 0},
        {2, ppBorders, false, {1, 2}, 1},        // not into the footnote story
        {3, ppBorders, false, {3}, 3},           // nor back into the main story
        {0, ppBorders, false, {0, 1}, 0},
        {1, ppLeftIndent, true, {0, 1, 2}, 0},   // an indent on a bordered paragraph
        {1, ppLeftIndent, false, {1}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.par * 100 + c.attribute);
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            SetParAttr(doc->Par(i)->Format, ppBorders, 0);
        if (c.bordered)
            SetParAttr(doc->Par(c.par)->Format, ppBorders, 2);
        TFormatParsOperation rec(doc);
        rec.BeginParagraph(c.par);
        rec.AddChange(c.attribute, c.attribute == ppBorders ? 1 : 360);
        rec.EndParagraph();
        SetLaidOut();
        recorder.Marked.clear();
        rec.Redo();
        EXPECT_EQ(LinesDropped(), c.dropped);
        ASSERT_EQ(recorder.Marked.size(), 1u);
        EXPECT_EQ(recorder.Marked[0], c.markedFrom);
    }
}

TEST_F(UndoRecordsTest, BorderChangeStaysInsideItsHeaderOrFooter)
{
    Build({u"body"});
    Build({u"h1", u"h2", u"f1", u"f2"}, stHeaders);
    TField* header = NewFieldOfKind(mkHeaderFooter);
    TField* footer = NewFieldOfKind(mkHeaderFooter);
    doc->Markers->Add(header);
    doc->Markers->Add(footer);
    auto wrap = [&](TField* f, int32_t first, int32_t last) {
        TMemory code;
        AppendFormatCode(code, icMarkStart, f->Handle);
        doc->Par(first)->Content.InsertData(code.Data(), 0, code.Length());
        code.SetLength(0);
        AppendFormatCode(code, icMarkEnd, f->Handle);
        TPar* l = doc->Par(last);
        l->Content.InsertData(code.Data(), l->Content.Length() - InlineCodeSize, code.Length());
        doc->Par(first)->ContentChanged();
        l->ContentChanged();
        doc->Par(first)->Normalize();
        l->Normalize();
    };
    wrap(header, 1, 2);
    wrap(footer, 3, 4);
    doc->SetFlag(dfFieldIndexStale, true);
    RebuildFieldIndex(*doc);

    TFormatParsOperation rec(doc);
    rec.BeginParagraph(3);
    rec.AddChange(ppBorders, 1);
    rec.EndParagraph();
    SetLaidOut();
    rec.Redo();
    EXPECT_EQ(LinesDropped(), (std::vector<int32_t>{3, 4}));
    SetLaidOut();
    rec.Undo();
    EXPECT_EQ(LinesDropped(), (std::vector<int32_t>{3, 4}));
}

// ---- character formats ---------------------------------------------------------------------

TEST_F(UndoRecordsTest, FontRecordFormatsTheRangeAndKeepsTheRest)
{
    Build({u"ab*cd_ef", u"gh", u"ij/kl"});
    const std::vector<TBytes> original = Streams();
    auto* rec = FontRecord(doc, 0, 1, 2, 3, cpBold, 0);
    rec->Redo();
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Attr(2, cpBold), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    // Italic was not touched.
    EXPECT_EQ(Attr(2, cpItalic), (std::vector<int32_t>{0, 0, 1, 1, 1}));
    rec->Undo();
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Streams(), original);
    delete rec;

    // Bold in the middle of a paragraph: the text after keeps its look.
    rec = FontRecord(doc, 0, 1, 0, 3, cpBold, 1);
    rec->Redo();
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 1, 1, 1, 0, 0, 0}));
    rec->Undo();
    EXPECT_EQ(Streams(), original);
    delete rec;
}

TEST_F(UndoRecordsTest, FontRecordUndoneAndRedoneLeavesExactlyTheLastStatesCodes)
{
    Build({u"ab*cd_ef*gh", u"i/j*k"});
    auto* rec = FontRecord(doc, 0, 3, 1, 2, cpBold, 0);
    rec->Redo();
    const std::vector<TBytes> done = Streams();
    const int32_t codes = rec->Codes.Length();
    rec->Undo();
    const std::vector<TBytes> undone = Streams();
    for (int i = 0; i < 5; ++i) {
        rec->Redo();
        EXPECT_EQ(Streams(), done);
        EXPECT_EQ(rec->Codes.Length(), codes); // refilled, never appended to
        rec->Undo();
        EXPECT_EQ(Streams(), undone);
    }
    delete rec;
}

TEST_F(UndoRecordsTest, FontRecordEndingAtTheParagraphEndInsertsNoEndCodes)
{
    Build({u"abc*d"});
    const int before = CodeCount(0);
    auto* rec = FontRecord(doc, 0, 1, 0, doc->Par(0)->Length, cpItalic, 1);
    rec->Redo();
    // One italic code at the start; the bold code stays; nothing after the range.
    EXPECT_EQ(CodeCount(0), before + 1);
    EXPECT_EQ(Attr(0, cpItalic), (std::vector<int32_t>{0, 1, 1, 1, 1}));
    delete rec;
}

TEST_F(UndoRecordsTest, FontRecordSkipsRowEndsAndRangesPastTheParagraph)
{
    Build({u"ab", u"cd"});
    TPar* row = NewParagraph(doc);
    row->Format = TableParFormat;
    row->AppendCode(icRowEnd, 0);
    doc->Paragraphs->Insert(1, row);
    ++doc->StorySize[stMain];
    const TBytes rowBytes(row->Content.Data(), row->Content.Data() + row->Content.Length());
    auto* rec = FontRecord(doc, 0, 3, 2, 1, cpBold, 1);
    rec->Redo();
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 0, 0}));  // starts at the paragraph's end
    EXPECT_EQ(TBytes(row->Content.Data(), row->Content.Data() + row->Content.Length()), rowBytes);
    EXPECT_EQ(Attr(2, cpBold), (std::vector<int32_t>{1, 0, 0}));
    rec->Undo();
    EXPECT_EQ(Attr(2, cpBold), (std::vector<int32_t>{0, 0, 0}));
    delete rec;
}

} // namespace
