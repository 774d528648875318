// Going between a footnote or endnote and its reference, the split view's
// pane switch before it, and the menu captions that say which way it goes;
// selecting, deleting, going to and stepping through notes.
#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/EditBand.h"
#include "commands/Menus.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "editing/Notes.h"
#include "platform/Unicode.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"
#include "tests/support/DocFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

// Two footnotes and an endnote in the main text.
const std::string NotesRtf = "{\\rtf1\\ansi \\pard One{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First}"
                             " two{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Second}"
                             " three{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} Last}\\par}";

// Counts requests for the split view's pane switch through a replaced service and moves the caret
// over one fixed document with two footnotes and an endnote. Place brings caret, anchor and stored
// selection into agreement and reports the change; Reference finds a note's marker through the
// field index, and the tests turn it into text offsets with GetFieldRange. The service pointer is
// process-wide, so SetUp saves it and TearDown restores it.
class NoteSwitchCommandsTest : public FormatBandFixture {
protected:
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        InstallEditBand();
        savedSwitch = EditingServices.SwitchSplitPaneForNote;
        // The counter is a function static and outlives a test, so it has to start from 0 here.
        Switches() = 0;
        EditingServices.SwitchSplitPaneForNote = [](TDoc&) { ++Switches(); };
    }
    void TearDown() override
    {
        EditingServices.SwitchSplitPaneForNote = savedSwitch;
        FormatBandFixture::TearDown();
    }
    static int& Switches()
    {
        static int n;
        return n;
    }
    static void Place(TDoc& doc, int32_t par, int32_t from, int32_t to)
    {
        // The caret takes the far end and the anchor the near one; with from equal to to the
        // selection is empty.
        SetDocPos(par, to, doc.Caret);
        SetDocPos(par, from, doc.SelAnchor);
        SelectionOf(doc).SetSingleRange(par, from, par, to);
        SelectionChanged(doc);
    }
    // The reference of the n-th note of a kind, in document order.
    static TField* Reference(TDoc& doc, uint8_t kind, int n)
    {
        const TList& index = FieldIndexOf(doc);
        // n-- is reached only when the other conditions hold, so n counts down on matching
        // references alone: for n = 1 the first match sees 1 and is passed over, the second sees 0
        // and is returned. A reference without a partner is skipped, as the note kind is read from
        // the partner.
        for (int i = 0; i < index.Count(); ++i)
            if (TField* f = index.Obj<TField>(i);
                f->Kind == mkNoteRef && f->Partner && f->Partner->NoteKind == kind && n-- == 0)
                return f;
        return nullptr;
    }
    static int NoteCount(TDoc& doc, uint8_t kind)
    {
        int n = 0;
        // Asks for reference 0, 1, 2 and so on until one is missing, so it counts the notes whose
        // reference still stands in the index.
        while (Reference(doc, kind, n))
            ++n;
        return n;
    }
    void (*savedSwitch)(TDoc&) = nullptr;
};

TEST_F(NoteSwitchCommandsTest, GoesToTheNoteTextAndBackToItsReference)
{
    struct Case {
        const char* what;
        int32_t id;
        uint8_t kind;
        int n;
        int story;
        const char16_t* text;
        bool caretOnly; // a click leaves an empty selection at the start and the caret after the reference
    } cases[] = {
        {"second footnote", 5075, ntFootnote, 1, stFootnotes, u"Second", false},
        {"the endnote", 5076, ntEndnote, 0, stEndnotes, u"Last", false},
        {"the caret just after a reference", 5075, ntFootnote, 1, stFootnotes, u"Second", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(NotesRtf);
        ASSERT_NE(doc, nullptr);
        TField* ref = Reference(*doc, c.kind, c.n);
        ASSERT_NE(ref, nullptr);
        const TDocPos at = GetFieldRange(*doc, *ref).Start;
        // Caret and anchor are written directly after Place, without SelectionChanged, so the
        // stored range stays at offset 0 and the command has to go by the caret.
        if (c.caretOnly) {
            Place(*doc, 0, 0, 0);
            SetDocPos(at.Par, GetFieldRange(*doc, *ref).End.Offset, doc->Caret);
            doc->SelAnchor = doc->Caret;
        } else {
            Place(*doc, at.Par, at.Offset + 1, at.Offset + 1);
        }
        ASSERT_TRUE(IsCommandEnabled(c.id));
        ExecuteCommand(c.id);
        EXPECT_EQ(Switches(), 1) << "the split view is asked first";
        ASSERT_EQ(doc->StoryOfParagraph(doc->Caret.Par), c.story);
        // The rest of the paragraph must be the note's words alone, so the caret has to stand
        // after the note's number and the space that follows it.
        EXPECT_EQ(ParText(*doc->Par(doc->Caret.Par)).substr(size_t(doc->Caret.Offset)), std::u16string(c.text));
        EXPECT_FALSE(HasSelection(*doc));

        ASSERT_TRUE(IsCommandEnabled(c.id)) << "inside the note it is still the one note";
        ExecuteCommand(c.id);
        EXPECT_EQ(Switches(), 2);
        EXPECT_EQ(doc->Caret.Par, at.Par);
        EXPECT_EQ(doc->Caret.Offset, at.Offset) << "before the reference";
        TearDown();
        SetUp();
    }
}

TEST_F(NoteSwitchCommandsTest, OnlyExactlyOneNoteOfTheKind)
{
    TDoc* doc = OpenRtf(NotesRtf);
    ASSERT_NE(doc, nullptr);
    const int32_t second = GetFieldRange(*doc, *Reference(*doc, ntFootnote, 1)).End.Offset;
    // second is the end of the second reference, so 0 to second holds both footnotes. From second
    // - 1 the range still touches that footnote and reaches the endnote; the endnote command runs
    // all the same, as it counts only its own kind. A null reason means the command is enabled.
    struct Case {
        const char* what;
        int32_t from, to, id;
        const char* reason;
    } cases[] = {
        {"no note at the start", 0, 0, 5075, "no footnote selected"},
        {"no endnote among two footnotes", 0, second, 5076, "no endnote selected"},
        {"two footnotes", 0, second, 5075, "multiple notes selected"},
        {"a footnote and the endnote", second - 1, doc->GetParLength(0) - 1, 5076, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(*doc, 0, c.from, c.to);
        EXPECT_EQ(IsCommandEnabled(c.id), c.reason == nullptr);
        // The text carries no command id, so it is read straight after the IsCommandEnabled call
        // that it explains.
        if (c.reason) {
            EXPECT_EQ(Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        }
    }
    Place(*doc, 0, 0, 0);
    // Called directly, past the availability check above; it must refuse before asking for the
    // pane switch.
    EXPECT_FALSE(SwitchNoteAndReference(*doc, 1));
    EXPECT_EQ(Switches(), 0) << "nothing moves when the command cannot run";
}

TEST_F(NoteSwitchCommandsTest, MenuCaptionsSayWhichWayItGoes)
{
    TDoc* doc = OpenRtf(NotesRtf);
    ASSERT_NE(doc, nullptr);
    // Each in a menu of its own, as in the footnote and endnote sections.
    TPopupMenu footMenu(nullptr), endMenu(nullptr);
    // The caption passed in is only a starting text; UpdateMenu rewrites it to suit the caret's
    // place.
    auto add = [](TPopupMenu& menu, const char16_t* caption, int32_t id) {
        auto* item = new TMenuItem(nullptr);
        item->Caption = caption;
        item->Tag = id;
        menu.Items()->Add(item);
        BindMenu(&menu);
        return item;
    };
    TMenuItem* foot = add(footMenu, u"&Go to Footnote or Reference", 5075);
    TMenuItem* end = add(endMenu, u"&Go to Endnote or Reference", 5076);
    const TDocPos ref = GetFieldRange(*doc, *Reference(*doc, ntFootnote, 0)).Start;
    Place(*doc, ref.Par, ref.Offset, ref.Offset);
    UpdateMenu(&footMenu);
    UpdateMenu(&endMenu);
    EXPECT_EQ(Utf16ToUtf8(foot->Caption), "&Go To Footnote");
    EXPECT_EQ(Utf16ToUtf8(end->Caption), "&Go To Endnote");
    ExecuteCommand(cmSwitchFootnoteAndReference);
    UpdateMenu(&footMenu);
    UpdateMenu(&endMenu);
    EXPECT_EQ(Utf16ToUtf8(foot->Caption), "&Go To Footnote Reference");
    EXPECT_EQ(Utf16ToUtf8(end->Caption), "&Go To Endnote") << "the caret is in a footnote, not an endnote";
}

TEST_F(NoteSwitchCommandsTest, SelectingAndDeletingTheSelectedFootnotes)
{
    TDoc* doc = OpenRtf(NotesRtf);
    ASSERT_NE(doc, nullptr);
    const TDocRange first = GetFieldRange(*doc, *Reference(*doc, ntFootnote, 0));
    const TDocRange second = GetFieldRange(*doc, *Reference(*doc, ntFootnote, 1));
    TPopupMenu menu(nullptr);
    auto* item = new TMenuItem(nullptr);
    item->Caption = u"Select Footnote &Reference";
    item->Tag = 5080;
    menu.Items()->Add(item);
    BindMenu(&menu);

    // A bare caret at the reference already stands for one note, which gives the singular caption;
    // the range over both gives the plural.
    Place(*doc, 0, first.Start.Offset, first.Start.Offset);
    UpdateMenu(&menu);
    EXPECT_EQ(Utf16ToUtf8(item->Caption), "&Select Footnote Reference");
    Place(*doc, 0, 0, second.End.Offset);
    UpdateMenu(&menu);
    EXPECT_EQ(Utf16ToUtf8(item->Caption), "&Select Footnote References");

    // Leaves one range on each reference. The next command starts from these two ranges, so the
    // order of the two commands matters.
    ExecuteCommand(cmSelectFootnoteReference);
    ASSERT_EQ(SelectionOf(*doc).Count(), 2);
    EXPECT_EQ(SelectionOf(*doc).GetRange(0).Start.Offset, first.Start.Offset);
    EXPECT_EQ(SelectionOf(*doc).GetRange(1).End.Offset, second.End.Offset);
    ExecuteCommand(cmSelectFootnote);
    ASSERT_EQ(SelectionOf(*doc).Count(), 2);
    EXPECT_EQ(doc->StoryOfParagraph(SelectionOf(*doc).GetRange(0).Start.Par), stFootnotes);
    EXPECT_EQ(doc->StoryOfParagraph(SelectionOf(*doc).GetRange(1).Start.Par), stFootnotes);

    // The last command left the selection in the footnote story, so it is set on the main text
    // again before deleting.
    Place(*doc, 0, 0, second.End.Offset);
    const std::u16string before = ParText(*doc->Par(0));
    ASSERT_TRUE(IsCommandEnabled(cmDeleteFootnote));
    ExecuteCommand(cmDeleteFootnote);
    EXPECT_EQ(NoteCount(*doc, ntFootnote), 0);
    EXPECT_EQ(NoteCount(*doc, ntEndnote), 1);
    EXPECT_EQ(doc->StorySize[stFootnotes], 0) << "the bodies went with their references";
    UndoStep(doc, true);
    EXPECT_EQ(NoteCount(*doc, ntFootnote), 2) << "one step";
    EXPECT_EQ(ParText(*doc->Par(0)), before);
}

TEST_F(NoteSwitchCommandsTest, GoingToAndSteppingThroughFootnotes)
{
    TDoc* doc = OpenRtf(NotesRtf);
    ASSERT_NE(doc, nullptr);
    const TDocPos first = GetFieldRange(*doc, *Reference(*doc, ntFootnote, 0)).Start;
    const TDocPos second = GetFieldRange(*doc, *Reference(*doc, ntFootnote, 1)).Start;
    // Names the caret's place: the offset in the main text, or inside a note the text from the
    // caret on, which tells the notes apart.
    auto at = [doc] {
        const std::u16string text = ParText(*doc->Par(doc->Caret.Par)).substr(size_t(doc->Caret.Offset));
        return doc->StoryOfParagraph(doc->Caret.Par) == stMain ? "main " + std::to_string(doc->Caret.Offset)
                                                                : Utf16ToUtf8(text);
    };
    const std::string atFirst = "main " + std::to_string(first.Offset), atSecond = "main " + std::to_string(second.Offset);
    Place(*doc, 0, 0, 0);
    // Each step starts where the one before left the caret, so the list works only in this order.
    // 5068 and 5067 stay in the story the caret is in and leave it in place when there is no
    // further note; 5065 crosses between note and reference.
    struct Step {
        int32_t id;
        std::string at;
    } steps[] = {
        {5068, atFirst},  // next reference
        {5068, atSecond},
        {5068, atSecond}, // none further outside the notes
        {5067, atFirst},
        {5065, "First"},  // the note at the caret
        {5068, "Second"}, // inside: the next note's text
        {5068, "Second"}, // stays at the last
        {5067, "First"},
        {5067, "First"},
        {5065, atFirst},  // inside: back to its reference
        {5066, "Last"},   // the next endnote after the caret
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        ExecuteCommand(s.id);
        EXPECT_EQ(at(), s.at);
    }
}

} // namespace
