// Going between a note and its reference in a document window scrolls the
// target into view.
#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "editing/Editing.h"
#include "editing/Hooks.h"
#include "editing/Notes.h"
#include "layout/Caret.h"
#include "layout/ViewState.h"
#include "platform/Window.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

class NoteSwitchViewTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
    }
};

TEST_F(NoteSwitchViewTest, TheTargetIsScrolledIntoView)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 "
                      "\\pard First{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} The note.}\\par ";
    for (int i = 0; i < 30; ++i)
        rtf += "\\pard Filler paragraph " + std::to_string(i) + ".\\par ";
    ASSERT_TRUE(Open(Write("n.rtf", rtf + "}")));
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    TDocForm* form = FormOf(doc);
    SetFocus(form->Handle());
    Settle();
    MoveCaretTo(*doc, 0, 5, 0);
    const int32_t top = ViewOf(*doc).ScrollOrigin.Y;
    ASSERT_TRUE(SwitchNoteAndReference(*doc, 1));
    Settle();
    EXPECT_EQ(doc->StoryOfParagraph(doc->Caret.Par), stFootnotes);
    EXPECT_TRUE(IsCaretVisible(*doc));
    const int32_t atNote = ViewOf(*doc).ScrollOrigin.Y;
    EXPECT_GT(atNote, top) << "the note at the page's foot";
    // Back at the reference, whose paragraph the note's numbering must not
    // have left without its layout.
    ASSERT_TRUE(SwitchNoteAndReference(*doc, 1));
    Settle();
    EXPECT_EQ(doc->Caret.Par, 0);
    EXPECT_EQ(doc->Caret.Offset, 5);
    EXPECT_LT(ViewOf(*doc).ScrollOrigin.Y, atNote);
    EXPECT_LE(ViewOf(*doc).ScrollOrigin.Y, ViewOf(*doc).CaretPixel.Y);
    EXPECT_TRUE(IsCaretVisible(*doc));
}

} // namespace
