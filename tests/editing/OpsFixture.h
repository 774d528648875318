#pragma once
// A windowless document that records undo, built from paragraph texts, for
// the tests of whole-paragraph, style and list operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/Lists.h"
#include "foundation/MsgIntf.h"
#include "tests/support/DocFixture.h"

// The caret at a position, nothing selected.
inline void PlaceCaret(TDoc& doc, int32_t par, int32_t offset)
{
    TDocPos p{};
    SetDocPos(par, offset, p);
    CaretOf(doc) = p;
    doc.SelAnchor = p;
    SelectionRanges(doc).SetSingleRange(par, offset, par, offset);
}

// Types as the document window does: one step per character, marked for grouping.
inline void TypeKeys(TDoc& doc, std::u16string_view s)
{
    for (char16_t c : s) {
        TMemory text;
        text.AddWord(c);
        const uint32_t before = GetLastOperationId(&doc);
        PerformOperation(&doc, TOpTypeText{.Text = &text, .Flags = 0});
        MarkTypingStep(&doc, before, c);
    }
}

class OpsFixture : public zrv::test::UndoDocFixture {
protected:
    using TBytes = zrv::test::TBytes;

    void SetUp() override
    {
        UndoDocFixture::SetUp();
        SetCharFormatUndefined(doc->CurCharFormat);
        savedHooks = MsgHooks();
        Messages().clear();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Messages().push_back(text);
            return Answer();
        };
    }
    void TearDown() override
    {
        MsgHooks() = savedHooks;
        UndoDocFixture::TearDown();
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> m;
        return m;
    }
    static int& Answer()
    {
        static int a = 0;
        return a;
    }

    // A paragraph of the given story; the first call reuses the document's empty paragraph.
    TPar* AddPar(std::u16string_view text, int story = stMain, uint8_t end = icSpecial)
    {
        TPar* p = NextPar(story);
        p->AppendText(text);
        p->AppendCode(end, end == icSpecial ? scParMark : 0);
        p->Normalize();
        return p;
    }
    void Build(std::initializer_list<std::u16string_view> pars)
    {
        for (auto t : pars)
            AddPar(t);
    }
    // Streams and formats of every paragraph: what undo and redo must restore exactly.
    std::vector<TBytes> State()
    {
        std::vector<TBytes> out;
        for (int32_t i = 0; i < doc->ParCount(); ++i) {
            TPar* p = doc->Par(i);
            p->Normalize();
            TBytes b(p->Content.Data(), p->Content.Data() + p->Content.Length());
            b.insert(b.end(), p->Format.B, p->Format.B + sizeof(p->Format.B));
            out.push_back(std::move(b));
        }
        return out;
    }
    void SetCaret(int32_t par, int32_t offset) { PlaceCaret(*doc, par, offset); }
    void Select(int32_t sp, int32_t so, int32_t ep, int32_t eo)
    {
        SetDocPos(sp, so, doc->SelAnchor);
        SelectionRanges(*doc).SetSingleRange(sp, so, ep, eo);
        SetDocPos(ep, eo, CaretOf(*doc));
    }
    // The step just run is one step; undo gives before, redo gives after, twice over.
    void ExpectOneStepRestoring(const std::vector<TBytes>& before, int stepsBefore)
    {
        ASSERT_EQ(HistoryCount(doc), stepsBefore + 1);
        const std::vector<TBytes> after = State();
        for (int round = 0; round < 2; ++round) {
            UndoStep(doc, true);
            EXPECT_EQ(State(), before) << "undo, round " << round;
            RedoStep(doc);
            EXPECT_EQ(State(), after) << "redo, round " << round;
        }
    }

    TMsgHooks savedHooks;
};
