// The Footnote & Endnote dialog commands: the options apply the note
// settings to the chosen part, Insert also inserts the note of the kind
// chosen, which is remembered.
#include <gtest/gtest.h>

#include "commands/Command.h"
#include "commands/EditBand.h"
#include "commands/ObjectBandHooks.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Notes.h"
#include "foundation/Lists.h"
#include "foundation/Options.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

// Checks the note dialog commands with a hook in place of the dialog. SetUp copies the
// process-wide hooks and general options and then empties the hooks, so a test meets a dialog only
// after InstallDialog. That fills the static TDialog with the answers to give; the hook notes
// there what the command passed in, overwrites the settings and returns the result. TearDown puts
// hooks and options back, since the commands store the note kind in the options.
class NoteCommandsTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterNoteOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        savedObjectHooks = ObjectBandHooks();
        ObjectBandHooks() = TObjectBandHooks{};
        savedGeneral = *LiveOptions().General;
        InstallEditBand();
    }
    void TearDown() override
    {
        ObjectBandHooks() = savedObjectHooks;
        *LiveOptions().General = savedGeneral;
        FormatBandFixture::TearDown();
    }
    // What the dialog was shown, and how it closes.
    struct TDialog {
        int Calls = 0;
        bool OptionsMode = false;
        int32_t ShownStory = 0, ShownFormat = -1;
        int Result = nrApply;
        int32_t Story = 1;
    };
    static TDialog& Dialog()
    {
        static TDialog d;
        return d;
    }
    static void InstallDialog(int result, int32_t story)
    {
        Dialog() = TDialog{};
        Dialog().Result = result;
        Dialog().Story = story;
        ObjectBandHooks().ShowNoteOptionsDialog = [](TDoc&, TNoteSettings& foot, TNoteSettings&, int& applyTo,
                                                      bool optionsMode, bool, TInsertNote_Options& o) {
            TDialog& d = Dialog();
            ++d.Calls;
            d.OptionsMode = optionsMode;
            // Noted before the settings are overwritten below, otherwise ShownFormat would read
            // back the 4 written here.
            d.ShownStory = o.Story;
            d.ShownFormat = foot.NumberFormat;
            // Written even when the result is nrCancel, so the cancelled case proves that the
            // command drops the dialog's edits: its format stays 0.
            foot.NumberFormat = 4;
            applyTo = atWholeDocument;
            o.Story = d.Story;
            return d.Result;
        };
    }
    static int NoteBodies(TDoc& doc, uint8_t kind)
    {
        RebuildFieldIndex(doc);
        int n = 0;
        // Each marker adds 0 or 1. The reference marker of a note has another Kind, so a note
        // counts once, by its body.
        for (int i = 0; i < doc.Markers->Count(); ++i)
            n += doc.Markers->Obj<TField>(i)->Kind == mkNoteBody && doc.Markers->Obj<TField>(i)->NoteKind == kind;
        return n;
    }
    TObjectBandHooks savedObjectHooks;
    TGeneralOptions savedGeneral;
};

TEST_F(NoteCommandsTest, WithoutTheDialogNotAvailable)
{
    TDoc* doc = Rtf({"Text"});
    ExecuteCommand(cmNoteOptions);
    ExpectNotAvailable(1);
    EXPECT_EQ(HistoryCount(doc), 0);
}

TEST_F(NoteCommandsTest, OptionsApplyTheSettingsAndInsertAlsoInsertsTheNote)
{
    // The insert case takes two history steps, one for the settings and one for the note; options
    // alone take one.
    struct Case {
        const char* what;
        int32_t id;
        int result;
        int32_t story;
        int steps, endnotes;
        int32_t format;
    } cases[] = {
        {"options, applied", 5074, nrApply, 2, 1, 0, 4},
        {"options, cancelled", 5074, nrCancel, 2, 0, 0, 0},
        {"insert an endnote", 5050, nrInsert, 2, 2, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveOptions().General->NoteKind = 1;
        TDoc* doc = Rtf({"Text"});
        SetDocPos(0, 2, doc->Caret);
        SelectionOf(*doc).SetSingleRange(0, 2, 0, 2);
        InstallDialog(c.result, c.story);
        ExecuteCommand(c.id);
        ASSERT_EQ(Dialog().Calls, 1);
        EXPECT_EQ(Dialog().OptionsMode, c.id == cmNoteOptions);
        EXPECT_EQ(Dialog().ShownStory, 1) << "the remembered kind";
        EXPECT_EQ(Dialog().ShownFormat, 0) << "the caret's section";
        EXPECT_EQ(HistoryCount(doc), c.steps);
        UpdateSectionRanges(*doc);
        EXPECT_EQ(doc->Sections->Obj<TSection>(0)->Footnotes.NumberFormat, c.format);
        EXPECT_EQ(NoteBodies(*doc, ntEndnote), c.endnotes);
        // The kind is remembered on apply and insert but not on cancel, also when only the options
        // were applied.
        EXPECT_EQ(LiveOptions().General->NoteKind, c.result == nrCancel ? 1 : 2);
        // A fresh fixture for the next case. SetUp also runs after the last one, so the
        // framework's own TearDown has something to undo.
        TearDown();
        SetUp();
    }
}

} // namespace
