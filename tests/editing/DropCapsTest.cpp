#include <gtest/gtest.h>

#include <functional>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/UndoText.h"
#include "tests/editing/OpsFixture.h"

namespace {

class DropCapsTest : public OpsFixture {
protected:
    // "Hello world" whose first letter is set at 48 points and the rest at 12.
    TPar* CapPar(std::u16string_view rest = u"ello world")
    {
        TPar* p = AddPar(u"");
        p->Content.Clear();
        p->AppendCode(uint8_t(cpSize), 96);
        p->AppendText(u"H");
        p->AppendCode(uint8_t(cpSize), 24);
        p->AppendText(rest);
        p->AppendCode(icSpecial, scParMark);
        p->ContentChanged();
        p->Normalize();
        return p;
    }
    TField* DropCap(int32_t par, int32_t from, int32_t to, int32_t endPar = -1)
    {
        TField* f = NewFieldOfKind(mkDropCap);
        auto* s = new TDropCapSettings;
        s->Position = 1;
        s->Lines = 3;
        s->Distance = 72;
        s->VerticalOffset = -40;
        f->Object = s;
        doc->Markers->Add(f);
        InsertMarkerCode(*doc, par, from, 0, icMarkStart, f->Handle);
        InsertMarkerCode(*doc, endPar < 0 ? par : endPar, to, AfterAllMarkers, icMarkEnd, f->Handle);
        doc->SetFlag(dfFieldIndexStale, true);
        return f;
    }
    TField* CapOf(int32_t par)
    {
        RebuildFieldIndex(*doc);
        return DropCapOfParagraph(*doc, par);
    }
    int32_t SizeAt(int32_t par, int32_t offset)
    {
        TCharFormat f;
        const TPar& p = *doc->Par(par);
        FormatAtByte(p, ByteOfChar(p, offset), f);
        return f[cpSize];
    }
    void InStep(const std::function<void()>& f)
    {
        TOperation* op = BeginOperation(doc, 15);
        f();
        PopOperation(doc);
        EndOperation(doc, op);
    }
    void Replace(int32_t sp, int32_t so, int32_t ep, int32_t eo, std::u16string_view text)
    {
        TDocPos a{}, b{};
        SetDocPos(sp, so, a);
        SetDocPos(ep, eo, b);
        TMemory m;
        m.AddData(text.data(), int32_t(text.size() * 2));
        uint32_t flags = 0;
        PerformOperation(doc, TOpReplaceRangeWithText{.Start = a, .End = b, .Text = &m, .Flags = flags});
    }
};

TEST_F(DropCapsTest, CheckRemovesOnlyBrokenDropCaps)
{
    struct Case {
        const char* Name;
        int32_t From, To;
        bool Table;
        bool Kept;
    };
    const Case cases[] = {
        {"one letter at the start", 0, 1, false, true},
        {"not at the start", 1, 2, false, false},
        {"up to the paragraph end", 0, 12, false, false},
        {"in a table", 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        firstUsed = false;
        TPar* p = CapPar();
        if (c.Table)
            SetParAttr(p->Format, ppInTable, 1);
        TField* f = DropCap(0, c.From, c.To);
        const auto before = State();
        InStep([&] { CheckDropCaps(*doc, 0); });
        EXPECT_EQ(doc->Markers->Contains(f), c.Kept);
        if (!c.Kept) {
            UndoStep(doc, true);
            EXPECT_EQ(State(), before);
            EXPECT_TRUE(doc->Markers->Contains(f));
        }
    }
}

TEST_F(DropCapsTest, TheSecondDropCapOfAParagraphAndOneAcrossParagraphsGo)
{
    CapPar();
    AddPar(u"next");
    AddPar(u"last");
    TField* inner = DropCap(0, 0, 1);
    TField* outer = DropCap(0, 0, 2); // its start code comes first
    TField* across = DropCap(1, 0, 2, 2);
    InStep([&] {
        CheckDropCaps(*doc, 0);
        CheckDropCaps(*doc, 1);
    });
    EXPECT_TRUE(doc->Markers->Contains(outer));
    EXPECT_FALSE(doc->Markers->Contains(inner));
    EXPECT_FALSE(doc->Markers->Contains(across));
}

TEST_F(DropCapsTest, TypingALineBreakInsideTheLettersRemovesTheDropCap)
{
    CapPar();
    TField* f = DropCap(0, 0, 2); // "He"
    // A letter typed inside keeps it; a line break inside breaks it.
    SetCaret(0, 1);
    TMemory text;
    text.AddWord(u'a');
    uint32_t flags = 0;
    PerformOperation(doc, TOpTypeText{.Text = &text, .Flags = flags});
    EXPECT_TRUE(doc->Markers->Contains(f));
    const auto before = State();
    SetCaret(0, 1);
    text.Clear();
    text.AddWord(0x000B);
    PerformOperation(doc, TOpTypeText{.Text = &text, .Flags = flags});
    EXPECT_FALSE(doc->Markers->Contains(f));
    ExpectOneStepRestoring(before, HistoryCount(doc) - 1);
}

TEST_F(DropCapsTest, RemovedDropCapLettersTakeTheFollowingFormat)
{
    CapPar();
    TField* f = DropCap(0, 0, 1);
    ASSERT_EQ(CapOf(0), f);
    const auto before = State();
    InStep([&] { RemoveDropCap(*doc, f); });
    ExpectOneStepRestoring(before, HistoryCount(doc) - 1);
    EXPECT_FALSE(doc->Markers->Contains(f));
    EXPECT_EQ(CapOf(0), nullptr);
    EXPECT_EQ(SizeAt(0, 0), 24);
    EXPECT_EQ(Text(0), u"Hello world");
}

TEST_F(DropCapsTest, ReplacingInsideADropCapRecreatesItOverAsManyLetters)
{
    CapPar();
    TField* old = DropCap(0, 0, 1);
    const auto before = State();
    Replace(0, 0, 0, 5, u"Jelly");
    EXPECT_EQ(Text(0), u"Jelly world");
    EXPECT_FALSE(doc->Markers->Contains(old));
    TField* cap = CapOf(0);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->Range.Start.Offset, 0);
    EXPECT_EQ(cap->Range.End.Offset, 1);
    const auto* s = static_cast<const TDropCapSettings*>(cap->Object);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Position, 1);
    EXPECT_EQ(s->Lines, 3);
    EXPECT_EQ(s->Distance, 72);
    EXPECT_EQ(s->VerticalOffset, -40);
    // The letter keeps the drop cap's look, the text after it its own.
    EXPECT_EQ(SizeAt(0, 0), 96);
    EXPECT_EQ(SizeAt(0, 1), 24);
    ExpectOneStepRestoring(before, HistoryCount(doc) - 1);
}

TEST_F(DropCapsTest, ReplaceLeavingTooFewLettersDropsTheHeldDropCap)
{
    CapPar(u"i");
    TField* old = DropCap(0, 0, 2); // "Hi"
    Replace(0, 0, 0, 2, u"");
    EXPECT_FALSE(doc->Markers->Contains(old));
    EXPECT_EQ(CapOf(0), nullptr);
    // The hold is gone: the next replace re-creates nothing.
    EXPECT_FALSE(EditStateOf(*doc).DropCapHold.Active);
    // A replace after the drop cap's letters does not touch it.
    TearDown();
    SetUp();
    firstUsed = false;
    CapPar();
    TField* kept = DropCap(0, 0, 1);
    Replace(0, 6, 0, 11, u"there");
    EXPECT_TRUE(doc->Markers->Contains(kept));
    EXPECT_EQ(Text(0), u"Hello there");
}

TEST_F(DropCapsTest, KeepFormatReplaceAcrossParagraphsIsUndoneExactly)
{
    TPar* a = AddPar(u"aaa");
    TPar* b = AddPar(u"bbb");
    SetParAttr(a->Format, ppAlign, 1);
    SetParAttr(b->Format, ppAlign, 2);
    AddPar(u"ccc");
    const auto before = State();
    doc->PushFlagOn(dfKeepFormatMode);
    Replace(0, 1, 1, 1, u"x\ry");
    doc->PopFlag();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"ax", u"ybb", u"ccc"}));
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), 1);
    EXPECT_EQ(GetParAttr(doc->Par(1)->Format, ppAlign), 2);
    ExpectOneStepRestoring(before, HistoryCount(doc) - 1);
}

} // namespace
