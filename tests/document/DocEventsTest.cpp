// A unit that listens to the document's events hears each change once per
// step, with the range the step touched.
#include <gtest/gtest.h>

#include <vector>

#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "foundation/Memory.h"
#include "tests/support/DocFixture.h"

namespace {

// Flattens a range into four plain numbers, so that the defaulted comparison can check a whole
// range at once and the stream operator below can print it when an expectation fails.
struct THeard {
    int32_t StartPar, StartOffset, EndPar, EndOffset;
    bool operator==(const THeard&) const = default;
};
std::ostream& operator<<(std::ostream& os, const THeard& h)
{
    return os << "(" << h.StartPar << "," << h.StartOffset << ")-(" << h.EndPar << "," << h.EndOffset << ")";
}

// The listeners are plain functions with no state of their own, so what they hear is kept at
// namespace scope. It outlives each test, which is why SetUp clears both lists.
std::vector<THeard> TextHeard;
std::vector<uint32_t> FormatsHeard;

void HearText(TDoc&, const TDocRange& r)
{
    TextHeard.push_back({r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset});
}
void HearFormats(TDoc&, uint32_t what)
{
    FormatsHeard.push_back(what);
}

void Insert(TDoc* doc, int32_t par, int32_t offset, std::u16string_view text)
{
    auto* r = new TInsDelOperation(doc);
    SetDocPos(par, offset, r->Start);
    // AddData takes a byte count, and a UTF-16 unit is two bytes: "xy" is passed as 4.
    r->Content.AddData(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size() * 2));
    ExecuteRecord(doc, r);
}

void Delete(TDoc* doc, int32_t par, int32_t from, int32_t to)
{
    auto* r = new TInsDelOperation(doc);
    // State 1 turns the record into a deletion of the text from Start up to, but not including,
    // End; Insert leaves State at its default.
    r->State = 1;
    SetDocPos(par, from, r->Start);
    SetDocPos(par, to, r->End);
    ExecuteRecord(doc, r);
}

class DocEventsTest : public zrv::test::UndoDocFixture {
protected:
    void SetUp() override
    {
        UndoDocFixture::SetUp();
        TPar* p = NextPar();
        p->AppendText(u"abcdef");
        p->AppendCode(icSpecial, scParMark);
        p->Normalize();
        TextHeard.clear();
        FormatsHeard.clear();
        // Subscribing comes last, after the paragraph is built and the lists are cleared, so each
        // test starts with nothing heard.
        DocEvents.TextChanged.Subscribe(HearText);
        DocEvents.FormatsChanged.Subscribe(HearFormats);
    }
    void TearDown() override
    {
        // DocEvents is shared by all tests, so a listener left here would still be called for the
        // documents of later ones.
        DocEvents.TextChanged.Unsubscribe(HearText);
        DocEvents.FormatsChanged.Unsubscribe(HearFormats);
        // The operations registered by a test are global too; an empty entry replaces each one.
        for (TOperationCode code : {opTypeText, opFormatCharacters, opChangeCase})
            RegisterOperation(code, {});
        UndoDocFixture::TearDown();
    }
};

TEST_F(DocEventsTest, TextChangedIsHeardOncePerOperationWithItsRange)
{
    // Two insertions and a deletion in one operation: one event over all three.
    RegisterOperation(opTypeText, {[](TDoc* d, TOperationCall&) {
                                       Insert(d, 0, 1, u"xy");   // axybcdef
                                       Insert(d, 0, 5, u"z");    // axybczdef
                                       Delete(d, 0, 7, 8);       // axybczdf
                                   },
                                   nullptr, nullptr});
    RunOperation(doc, opTypeText);
    EXPECT_EQ(Text(0), u"axybczdf");
    ASSERT_EQ(TextHeard.size(), 1u);
    // The first insertion covers 1 to 3 and the second 5 to 6, which together span 1 to 6. The
    // deletion at 7 leaves an empty place there, and including it extends the end to 7.
    EXPECT_EQ(TextHeard[0], (THeard{0, 1, 0, 7}));

    // An operation that changes nothing tells nothing and leaves no step.
    RegisterOperation(opChangeCase, {[](TDoc*, TOperationCall&) {}, nullptr, nullptr});
    RunOperation(doc, opChangeCase);
    EXPECT_EQ(TextHeard.size(), 1u);
    EXPECT_EQ(HistoryCount(doc), 1);

    // A format-only operation changes no text; its undo changes none either.
    RegisterOperation(opFormatCharacters, {[](TDoc* d, TOperationCall&) {
                                               TDocPos s{}, e{};
                                               SetDocPos(0, 0, s);
                                               SetDocPos(0, 3, e);
                                               TCharFormat f;
                                               // Every property starts as undefined, so the record
                                               // carries bold alone and leaves the rest of the
                                               // formatting as it is.
                                               SetCharFormatUndefined(f);
                                               f[cpBold] = 1;
                                               ExecuteRecord(d, new TFormatFontOperation(d, s, e, f));
                                           },
                                           nullptr, nullptr});
    RunOperation(doc, opFormatCharacters);
    ASSERT_EQ(HistoryCount(doc), 2);
    EXPECT_EQ(TextHeard.size(), 1u);
    EXPECT_EQ(FormatsHeard, std::vector<uint32_t>{fcCharacters});
    UndoStep(doc, true);
    EXPECT_EQ(TextHeard.size(), 1u) << "the undone step changed no text";
    // Undoing the format step is itself a format change, so that listener hears a second event
    // while the text listener stays at one.
    EXPECT_EQ(FormatsHeard.size(), 2u);

    // Undoing the typing is one event, in the positions after the undo.
    UndoStep(doc, true);
    EXPECT_EQ(Text(0), u"abcdef");
    ASSERT_EQ(TextHeard.size(), 2u);
    // The records are undone last first. Restoring "e" touches 7 to 8; removing "z" at 5 shifts
    // that to 6 to 7 and widens it to 5 to 7; removing "xy" at 1 shifts it to 3 to 5 and widens it
    // to 1 to 5.
    EXPECT_EQ(TextHeard[1], (THeard{0, 1, 0, 5}));
    RedoStep(doc);
    EXPECT_EQ(Text(0), u"axybczdf");
    ASSERT_EQ(TextHeard.size(), 3u);
    EXPECT_EQ(TextHeard[2], (THeard{0, 1, 0, 7}));
}

TEST_F(DocEventsTest, ChangesOutsideAStepAreToldAtOnceAndEarlierOnesMoveWithTheText)
{
    Insert(doc, 0, 6, u"gh");
    ASSERT_EQ(TextHeard.size(), 1u);
    EXPECT_EQ(TextHeard[0], (THeard{0, 6, 0, 8}));

    // Inside a step, a change after an earlier one's place moves it on.
    TextHeard.clear();
    {
        // The step gathers changes while it is in scope. Its destructor at the closing brace sends
        // the one event, hence the extra block.
        TDocEventStep step(*doc);
        Insert(doc, 0, 4, u"12");  // abcd12efgh: gathered (0,4)-(0,6)
        Insert(doc, 0, 0, u"__");  // moves it to (0,6)-(0,8), adds (0,0)-(0,2)
        EXPECT_TRUE(TextHeard.empty());
    }
    ASSERT_EQ(TextHeard.size(), 1u);
    // The event carries the smallest range that holds both gathered ones, so the untouched "abcd"
    // between them is included.
    EXPECT_EQ(TextHeard[0], (THeard{0, 0, 0, 8}));
}

TEST_F(DocEventsTest, AListenerIsKeptOnceAndLeaves)
{
    static int heard = 0;
    constexpr void (*listen)(TDoc&) = [](TDoc&) { ++heard; };
    // Other listeners may already be registered, so the test compares against the count it found.
    const int before = DocEvents.ModifiedChanged.Count();
    DocEvents.ModifiedChanged.Subscribe(listen);
    DocEvents.ModifiedChanged.Subscribe(listen); // an installer run twice
    EXPECT_EQ(DocEvents.ModifiedChanged.Count(), before + 1);
    doc->SetModified(true);
    EXPECT_EQ(heard, 1);
    DocEvents.ModifiedChanged.Unsubscribe(listen);
    doc->SetModified(false);
    // One Unsubscribe is enough after two Subscribe calls, because the second call added nothing.
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(DocEvents.ModifiedChanged.Hears(listen));
}

} // namespace
