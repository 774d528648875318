/*
 * Checks the undo history: how steps are opened, recorded, grouped, undone and redone, and how the
 * markers for saved states follow the position. Fake records add one character to a shared text,
 * so the text shows which steps have run and in what order. The Type helper performs a record,
 * adds it to an open step, closes the step and then sets its flags and kind. Hooks, editing flags
 * and the post-action pass are global and are restored after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "foundation/Constants.h"
#include "foundation/Options.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

// The "document" the fake records change, and what the hooks saw.
struct World {
    std::u16string Text;
    int PostActionPasses = 0;
    bool KeepViewSeen = false;
    // Counts freed records, which lets a test see when the history lets go of one.
    int Destroyed = 0;
    std::vector<std::u16string> Progress;
    int ProgressEnds = 0;
};
// Global because the hooks capture nothing and the records are handed no context. It is set only
// while a test runs, and records must not be destroyed outside that time.
World* W = nullptr;

// Inserts one character at the end of the text; undo takes it away.
class AppendRec : public TSubOperation {
public:
    explicit AppendRec(char16_t c) : C(c) {}
    ~AppendRec() override { ++W->Destroyed; }
    void Undo() override
    {
        ASSERT_FALSE(W->Text.empty());
        // Each record accepts only its own character at the end, so undoing in the wrong order
        // fails at once.
        ASSERT_EQ(W->Text.back(), C);
        W->Text.pop_back();
    }
    void Redo() override { W->Text.push_back(C); }
    char16_t C;
};

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        W = &World_;
        Saved_ = UndoServices;
        SavedDoc_ = DocServices;
        UndoServices = {};
        SavedEditFlags_ = LiveOptions().Edit->Flags;
        // Grouping is on unless a test turns it off to have its steps undone one by one.
        GroupTyping(true);
        DocServices.BeginProgress = [](const std::u16string& caption, int64_t) {
            W->Progress.push_back(caption);
        };
        DocServices.EndProgress = [](bool) { ++W->ProgressEnds; };
        SavedPass_ = InstalledPostActionPass();
        InstallPostActionPass(&Pass_);
        Doc = NewDocWithoutForm();
        Doc->RecordsUndo = 1;
    }
    void TearDown() override
    {
        // Comes before W is cleared, since the destructor of a record freed along with the
        // document writes to it.
        delete Doc;
        InstallPostActionPass(SavedPass_);
        UndoServices = Saved_;
        DocServices = SavedDoc_;
        LiveOptions().Edit->Flags = SavedEditFlags_;
        W = nullptr;
    }

    // Counts the post-action passes and sees the keep-view flag they run under.
    struct TCountingPass : TPostActionPass {
        void MarkChangedParagraph(TDoc&, int32_t) override {}
        void Apply(TDoc& doc, TPostActions& actions) override
        {
            ++W->PostActionPasses;
            // Noted while the pass runs, because the flag may be gone again once the undo call has
            // returned.
            W->KeepViewSeen = doc.Flag(dfKeepView);
            actions.Reset();
        }
    };
    TCountingPass Pass_;
    TPostActionPass* SavedPass_ = nullptr;

    // One step that types c at offset `offset` of paragraph `par`.
    TOperation* Type(char16_t c, uint8_t flags = 0, uint8_t kind = okTyping, int32_t par = 0,
                     int32_t offset = -1)
    {
        TOperation* op = BeginOperation(Doc, 13);
        auto* r = new AppendRec(c);
        // The change is made by hand first; adding the record only stores it and does not perform
        // it.
        r->Redo();
        AddSubOperation(Doc, r);
        Doc->Caret.Par = par;
        // Without an explicit offset the caret stands behind the new character, so successive
        // steps lie one apart and count as near each other.
        Doc->Caret.Offset = offset >= 0 ? offset : int32_t(W->Text.size());
        PopOperation(Doc);
        EndOperation(Doc, op);
        TOperation* last = HistoryStep(Doc, Doc->HistoryPos);
        // The flags are added to those the step already has, such as opScrolls, while the kind is
        // replaced.
        last->OpFlags |= flags;
        last->Kind = kind;
        return last;
    }
    // Types as the document window marks steps: 2 for a space, 1 otherwise.
    void TypeWord(std::u16string_view s)
    {
        for (char16_t c : s)
            Type(c, c == u' ' ? opSpace : opWordChar);
    }

    World World_;
    // The editing option that groups typing steps.
    static void GroupTyping(bool on)
    {
        uint32_t& flags = LiveOptions().Edit->Flags;
        flags = on ? flags | eoGroupUndo : flags & ~uint32_t(eoGroupUndo);
    }

    TUndoServices Saved_;
    uint32_t SavedEditFlags_ = 0;
    TDocServices SavedDoc_;
    TDoc* Doc = nullptr;
};

TEST_F(UndoTest, EmptyHistoryOnlyRefreshes)
{
    UndoStep(Doc, true);
    RedoStep(Doc);
    EXPECT_EQ(Doc->HistoryPos, -1);
    // Each of the two calls runs the pass once even though there is nothing to undo or redo.
    EXPECT_EQ(W->PostActionPasses, 2);
    EXPECT_FALSE(Doc->Modified);
    EXPECT_FALSE(Doc->Flag(dfUndoing));
    EXPECT_FALSE(Doc->Flag(dfUndoRedoing));
    EXPECT_EQ(UndoStepName(Doc), u"");
    EXPECT_EQ(RedoStepName(Doc), u"");
}

TEST_F(UndoTest, StepWithoutRecordsIsDropped)
{
    TOperation* op = BeginOperation(Doc, 13);
    EXPECT_EQ(OpenOperation(Doc), op);
    PopOperation(Doc);
    EXPECT_EQ(OpenOperation(Doc), nullptr);
    // With no record in it the step never enters the history and op is not used again. The
    // document stays unmodified and the last id remains 0.
    EndOperation(Doc, op);
    EXPECT_EQ(HistoryCount(Doc), 0);
    EXPECT_FALSE(Doc->Modified);
    EXPECT_EQ(GetLastOperationId(Doc), 0u);
}

TEST_F(UndoTest, RecordWithoutOpenStepIsFreedAtOnce)
{
    AddSubOperation(Doc, new AppendRec(u'x'));
    EXPECT_EQ(W->Destroyed, 1);
    // A nil entry makes records run unrecorded, even inside a step.
    TOperation* op = BeginOperation(Doc, 13);
    PushOperation(Doc, nullptr);
    // The post actions go by depth on the stack: the nil entry has slot 1, the step below it slot
    // 0.
    EXPECT_EQ(GetPostActions(Doc), Doc->PostActions[1]);
    AddSubOperation(Doc, new AppendRec(u'y'));
    EXPECT_EQ(W->Destroyed, 2);
    PopOperation(Doc);
    EXPECT_EQ(GetPostActions(Doc), Doc->PostActions[0]);
    EXPECT_EQ(OpenOperation(Doc), op);
    // Pops mirror the pushes, the nil entry first and then the step, before the step is ended.
    PopOperation(Doc);
    EndOperation(Doc, op);
    EXPECT_EQ(OperationStackDepth(Doc), 0);
}

TEST_F(UndoTest, IdsAndCounts)
{
    const uint32_t first = Type(u'a')->Id;
    const uint32_t second = Type(u'b')->Id;
    Type(u'c');
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(GetLastOperationId(Doc), first + 2);
    // The step with the given id is itself not counted: after the first of three steps there are
    // two.
    EXPECT_EQ(CountOperationsSince(Doc, first), 2);
    EXPECT_EQ(CountOperationsSince(Doc, first + 2), 0);
    EXPECT_EQ(CountOperationsSince(Doc, 0), 3); // none has it: all
    // Nothing has been undone yet, so there is no next step and the id is 0. Once "c" is undone,
    // the same call gives the id of "c".
    EXPECT_EQ(GetNextOperationId(Doc), 0u);
    GroupTyping(false);
    UndoStep(Doc, true);
    EXPECT_EQ(GetNextOperationId(Doc), first + 2);
    EXPECT_EQ(UndoStepName(Doc), Utf8ToUtf16(OperationName(13)));
    EXPECT_EQ(RedoStepName(Doc), Utf8ToUtf16(OperationName(13)));
}

TEST_F(UndoTest, ModifiedFollowsSavedMarker)
{
    GroupTyping(false);
    Type(u'a');
    Type(u'b');
    EXPECT_TRUE(Doc->Modified);
    // A marker is a history position, here 1 after two steps. The document counts as unmodified
    // just when the position is back at that number: 0 and -1 give modified, 1 does not.
    Doc->SavedMarker = Doc->HistoryPos; // saved
    Doc->SetModified(false);
    UndoStep(Doc, true);
    EXPECT_TRUE(Doc->Modified);
    EXPECT_EQ(W->Text, u"a");
    RedoStep(Doc);
    EXPECT_FALSE(Doc->Modified);
    EXPECT_EQ(W->Text, u"ab");
    UndoAll(Doc);
    EXPECT_TRUE(Doc->Modified);
    EXPECT_EQ(W->Text, u"");
    EXPECT_EQ(Doc->HistoryPos, -1);
    RedoAll(Doc);
    EXPECT_FALSE(Doc->Modified);
    EXPECT_EQ(Doc->HistoryPos, 1);
}

TEST_F(UndoTest, NewStepPastTheSavePointMakesItUnreachable)
{
    GroupTyping(false);
    Type(u'a');
    Type(u'b');
    Doc->SavedMarker = Doc->HistoryPos;
    Doc->SafeCopyMarker = Doc->HistoryPos;
    // Position 0 is also the place the new step will take. Were this marker kept, the state after
    // "c" would pass for the one after "a".
    Doc->BackupMarker = 0;
    Doc->SetModified(false);
    UndoStep(Doc, true);
    UndoStep(Doc, true);
    Type(u'c'); // drops the redo tail
    EXPECT_EQ(HistoryCount(Doc), 1);
    // "a" and "b" are freed as soon as the new step is recorded, since they can no longer be
    // redone.
    EXPECT_EQ(W->Destroyed, 2);
    EXPECT_EQ(Doc->SavedMarker, UnreachableMarker);
    EXPECT_EQ(Doc->SafeCopyMarker, UnreachableMarker);
    EXPECT_EQ(Doc->BackupMarker, UnreachableMarker);
    EXPECT_TRUE(Doc->Flag(dfChangedSinceSafeCopy));
    UndoStep(Doc, true);
    // Neither position left in the history matches the saved state, so both undoing and redoing
    // leave the document modified.
    EXPECT_TRUE(Doc->Modified);
    RedoStep(Doc);
    EXPECT_TRUE(Doc->Modified);
    EXPECT_EQ(W->Text, u"c");
}

TEST_F(UndoTest, SafeCopyFlagFollowsItsMarker)
{
    GroupTyping(false);
    Type(u'a');
    Doc->SafeCopyMarker = Doc->HistoryPos;
    Doc->SetFlag(dfChangedSinceSafeCopy, false);
    // Moves the position from 0 to 1, away from the marker, which sets the flag. The undo below
    // returns to 0 and clears it.
    Type(u'b');
    EXPECT_TRUE(Doc->Flag(dfChangedSinceSafeCopy));
    UndoStep(Doc, true);
    EXPECT_FALSE(Doc->Flag(dfChangedSinceSafeCopy));
}

TEST_F(UndoTest, ClearUndoPartShiftsMarkers)
{
    // A marker before the call and the value it should have after it. Steps 0 to 2 go, so a marker
    // beyond the position falls by three: 3 becomes 0 and 4 becomes 1.
    struct Case {
        int32_t Marker;
        int32_t Expected;
    };
    // Five steps, position 2 after two undos.
    const Case cases[] = {
        {UnreachableMarker, UnreachableMarker},
        {-1, UnreachableMarker},
        {1, UnreachableMarker},
        {2, UnreachableMarker}, // equal to the position
        {3, 0},
        {4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Marker);
        // Each case needs a full history of its own, because clearing the undo part cannot be
        // taken back.
        delete Doc;
        W->Text.clear();
        Doc = NewDocWithoutForm();
        GroupTyping(false);
        TypeWord(u"abcde");
        UndoStep(Doc, true);
        UndoStep(Doc, true);
        ASSERT_EQ(Doc->HistoryPos, 2);
        Doc->SavedMarker = c.Marker;
        Doc->SafeCopyMarker = c.Marker;
        Doc->BackupMarker = c.Marker;
        ClearUndoPart(Doc);
        EXPECT_EQ(Doc->HistoryPos, -1);
        EXPECT_EQ(HistoryCount(Doc), 2);
        EXPECT_EQ(Doc->SavedMarker, c.Expected);
        EXPECT_EQ(Doc->SafeCopyMarker, c.Expected);
        EXPECT_EQ(Doc->BackupMarker, c.Expected);
        // The two undone steps survive the clearing, so "d" and "e" can still be redone.
        RedoAll(Doc);
        EXPECT_EQ(W->Text, u"abcde");
    }
}

TEST_F(UndoTest, SaveWithoutUndoAfterSave)
{
    TypeWord(u"ab");
    ClearUndoPart(Doc);
    // Set only after the clearing: a marker equal to the position would be made unreachable by it.
    // The saved state is now -1, the position of an empty history.
    Doc->SavedMarker = Doc->HistoryPos;
    EXPECT_EQ(Doc->SavedMarker, -1);
    EXPECT_EQ(HistoryCount(Doc), 0);
    UndoStep(Doc, true);
    EXPECT_EQ(W->Text, u"ab");
    EXPECT_FALSE(Doc->Modified);
}

TEST_F(UndoTest, ClearRedoPart)
{
    GroupTyping(false);
    TypeWord(u"abc");
    // Marks the state after "c" as saved. Undoing "c" and clearing the redo part removes step 2,
    // so the marker has nothing left to point to.
    Doc->SavedMarker = 2;
    UndoStep(Doc, true);
    ClearRedoPart(Doc);
    EXPECT_EQ(HistoryCount(Doc), 2);
    EXPECT_EQ(Doc->SavedMarker, UnreachableMarker);
    RedoStep(Doc);
    EXPECT_EQ(W->Text, u"ab");
}

// Undo and redo of typing, each string being the text after one more call.
TEST_F(UndoTest, TypingGroups)
{
    // What is typed, whether grouping is on, and the text after each call. For "ab cd" the first
    // undo takes "d", "c" and the space and leaves "ab", while the first redo brings "a", "b" and
    // the space.
    struct Case {
        const char16_t* Typed;
        bool Group;
        std::vector<std::u16string> AfterUndos;
        std::vector<std::u16string> AfterRedos;
    };
    const Case cases[] = {
        // Undo gives the space to the word after it, redo to the word before.
        {u"ab cd", true, {u"ab", u""}, {u"ab ", u"ab cd"}},
        {u"ab ", true, {u""}, {u"ab "}},
        {u"ab  cd", true, {u"ab ", u""}, {u"ab ", u"ab  cd"}}, // two spaces in a row part
        {u"ab cd", false, {u"ab c", u"ab ", u"ab", u"a", u""}, {u"a", u"ab", u"ab ", u"ab c", u"ab cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Typed));
        delete Doc;
        W->Text.clear();
        Doc = NewDocWithoutForm();
        GroupTyping(c.Group);
        TypeWord(c.Typed);
        for (const std::u16string& expected : c.AfterUndos) {
            UndoStep(Doc, true);
            EXPECT_EQ(W->Text, expected);
        }
        EXPECT_EQ(Doc->HistoryPos, -1);
        std::vector<std::u16string> redone;
        // Redoes until no step is left, so the comparison also catches a redo too many or too few.
        while (Doc->HistoryPos + 1 < HistoryCount(Doc)) {
            RedoStep(Doc);
            redone.push_back(W->Text);
        }
        EXPECT_EQ(redone, c.AfterRedos);
    }
}

TEST_F(UndoTest, GroupingNeedsSameKindAndNearbyCaret)
{
    // Typing then deleting-kind steps: never one group.
    Type(u'a', opWordChar, okTyping);
    // The caret is one further on, as in normal typing, so only the different kind keeps the steps
    // apart.
    Type(u'b', opWordChar, okDeleting);
    UndoStep(Doc, true);
    EXPECT_EQ(W->Text, u"a");
    UndoStep(Doc, true);
    EXPECT_EQ(W->Text, u"");

    // Caret two apart, or in another paragraph: separate steps.
    W->Text.clear();
    Type(u'a', opWordChar, okTyping, 0, 1);
    Type(u'b', opWordChar, okTyping, 0, 3);
    // Has the same offset as the step before and differs only in the paragraph. The first undo
    // below takes "d" and "c" together, the second "b" alone.
    Type(u'c', opWordChar, okTyping, 1, 3);
    Type(u'd', opWordChar, okTyping, 1, 2); // one back is still near
    UndoStep(Doc, true);
    EXPECT_EQ(W->Text, u"ab");
    UndoStep(Doc, true);
    EXPECT_EQ(W->Text, u"a");
}

TEST_F(UndoTest, KeystrokesMarkTheStepTheyRecorded)
{
    struct Case {
        char16_t C;
        bool Deleting;
        uint8_t Flags;
    };
    // Deleting: spaces (also the non-breaking 11) are 2, characters above 32 are 1, the rest neither.
    const Case cases[] = {
        {u'a', false, opWordChar}, {u' ', false, opSpace},  {u'\t', false, opWordChar},
        {u'a', true, opWordChar},  {u' ', true, opSpace},   {char16_t(11), true, opSpace},
        {u'\r', true, 0},          {char16_t(9), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.C));
        // The marking calls get the last id from before the keystroke. They touch the last step
        // only if a newer one has come since.
        const uint32_t before = GetLastOperationId(Doc);
        // The recorded character does not matter here; the flags depend on the character passed to
        // the marking call.
        Type(u'x');
        if (c.Deleting)
            MarkDeletingStep(Doc, before, c.C);
        else
            MarkTypingStep(Doc, before, c.C);
        const TOperation* last = HistoryStep(Doc, Doc->HistoryPos);
        // Masked, because the step may carry other flags such as opScrolls.
        EXPECT_EQ(last->OpFlags & (opWordChar | opSpace), c.Flags);
        EXPECT_EQ(last->Kind, c.Deleting ? okDeleting : okTyping);
    }
    // A keystroke that recorded nothing marks no earlier step.
    TOperation* last = Type(u'y');
    MarkTypingStep(Doc, GetLastOperationId(Doc), u' ');
    MarkDeletingStep(Doc, GetLastOperationId(Doc), u'a');
    EXPECT_EQ(last->OpFlags & (opWordChar | opSpace), 0);
    EXPECT_EQ(last->Kind, okTyping);
}

TEST_F(UndoTest, ChainedStepsGoTogether)
{
    for (bool group : {true, false}) {
        SCOPED_TRACE(group);
        delete Doc;
        W->Text.clear();
        Doc = NewDocWithoutForm();
        GroupTyping(group);
        Type(u'x', 0);
        Type(u'y', 0);
        // The flag ties "z" to the step before it. "x" and "y" carry no word flag and stay
        // separate even with grouping on, so one undo leaves "x".
        Type(u'z', opChained);
        UndoStep(Doc, true);
        EXPECT_EQ(W->Text, u"x");
        EXPECT_FALSE(Doc->Flag(dfMinimalScroll));
        RedoStep(Doc);
        EXPECT_EQ(W->Text, u"xyz");
    }
}

TEST_F(UndoTest, KeepViewPushedUnlessStepScrolled)
{
    // Whether the flag is set while a step is recorded decides its opScrolls: set for "a", so
    // none; not set for "b", so it scrolls.
    Doc->SetFlag(dfKeepView, true);
    Type(u'a');
    Doc->SetFlag(dfKeepView, false);
    Type(u'b');
    EXPECT_FALSE(HistoryStep(Doc, 0)->OpFlags & opScrolls);
    EXPECT_TRUE(HistoryStep(Doc, 1)->OpFlags & opScrolls);
    GroupTyping(false);
    UndoStep(Doc, true);
    EXPECT_FALSE(W->KeepViewSeen);
    UndoStep(Doc, true);
    EXPECT_TRUE(W->KeepViewSeen);
    // The flag is on only for the length of the undo; afterwards the document's own value is back
    // and nothing is left on the flag stack.
    EXPECT_FALSE(Doc->Flag(dfKeepView));
    EXPECT_EQ(Doc->FlagStackDepth(), 0);
}

TEST_F(UndoTest, LongStepsShowProgress)
{
    // The two sides of the limit: 49 records are undone without progress, 50 make the step long.
    for (int records : {49, 50}) {
        SCOPED_TRACE(records);
        W->Progress.clear();
        TOperation* op = BeginOperation(Doc, 13);
        for (int i = 0; i < records; ++i) {
            auto* r = new AppendRec(u'q');
            r->Redo();
            AddSubOperation(Doc, r);
        }
        PopOperation(Doc);
        EndOperation(Doc, op);
        // op may still be read after EndOperation, because a step with records stays in the
        // history.
        EXPECT_EQ(op->IsLong(), records >= 50);
        UndoStep(Doc, true);
        RedoStep(Doc);
        const std::u16string name = Utf8ToUtf16(OperationName(13));
        if (records >= 50)
            EXPECT_EQ(W->Progress, (std::vector<std::u16string>{u"Undoing " + name + u" ...",
                                                                u"Redoing " + name + u" ..."}));
        else
            EXPECT_TRUE(W->Progress.empty());
    }
}

TEST_F(UndoTest, LinkedStepsFollowEachOther)
{
    TDoc* other = NewDocWithoutForm();
    GroupTyping(false);
    TOperation* there = BeginOperation(other, 13);
    auto* r = new AppendRec(u'a');
    r->Redo();
    AddSubOperation(other, r);
    PopOperation(other);
    EndOperation(other, there);
    TOperation* here = Type(u'b');
    // Linked in both directions, so that undoing or redoing in either document takes the other
    // along.
    here->Link = there;
    there->Link = here;
    UndoStep(Doc, true);
    // "b" was added last and must go first. The partner's "a" follows after it, as its record
    // would fail on any other last character.
    EXPECT_EQ(W->Text, u"");
    EXPECT_EQ(other->HistoryPos, -1);
    EXPECT_FALSE(other->Flag(dfFollowingLink));
    RedoStep(other);
    EXPECT_EQ(W->Text, u"ab");
    EXPECT_EQ(Doc->HistoryPos, 0);
    // A partner not at its document's position is not followed.
    other->HistoryPos = -1;
    // The partner's position was set back by hand, so its step no longer counts as the current one
    // and only "b" is undone.
    UndoStep(Doc, true);
    EXPECT_EQ(W->Text, u"a");
    EXPECT_EQ(other->HistoryPos, -1);
    delete other; // clears the link back
    EXPECT_EQ(here->Link, nullptr);
    // The partner is freed by now; the redo runs "b" alone because the link was cleared.
    RedoStep(Doc);
    EXPECT_EQ(W->Text, u"ab");
}

TEST(UndoFieldTypes, PageDependentSet)
{
    const int in[] = {10, 15, 23, 26, 29, 31, 33, 37, 65, 66, 69, 72};
    // Holds close neighbours of the numbers in the set, such as 9 and 11 around 10 or 30 between
    // 29 and 31, and some beyond its highest, 72.
    const int out[] = {0, 9, 11, 14, 24, 25, 30, 34, 64, 67, 95, 96, 200};
    for (int t : in)
        EXPECT_TRUE(IsPageDependentFieldType(t)) << t;
    for (int t : out)
        EXPECT_FALSE(IsPageDependentFieldType(t)) << t;
}

}
