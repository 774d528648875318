// The document window's answers to the view in the running program: a typed
// key paints once and only what changed; the group-undo and the discrete
// scrolling options reach the history and the caret.
#include <gtest/gtest.h>

#include "commands/HotKeys.h"
#include "document/Par.h"
#include "document/Undo.h"
#include "editing/Hooks.h"
#include "foundation/Options.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/ScrollSelected.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "tests/shell/ShellFixture.h"

namespace zrv::test {
bool PaintsFragment();
}

namespace {

using namespace zrv::test;
using zrv::platform::testing::Pump;
using zrv::platform::testing::SendKey;

class DocFormViewTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
        zrv::platform::ResetInputState();
        CreateHotKeyManager();
        savedFlags = LiveOptions().Edit->Flags;
        savedOverlays = ViewPaintServices.HideOverlays;
        Paints = Partial = 0;
        Chained = savedOverlays;
        // Each paint removes the overlays once, after it made its painted
        // region when it paints only a fragment.
        ViewPaintServices.HideOverlays = [](TDoc& doc) {
            ++Paints;
            if (PaintsFragment())
                ++Partial;
            if (Chained)
                Chained(doc);
        };
    }
    void TearDown() override
    {
        ViewPaintServices.HideOverlays = savedOverlays;
        LiveOptions().Edit->Flags = savedFlags;
        FreeHotKeyManager();
        ShellTest::TearDown();
    }
    void OpenParagraphs(int count)
    {
        std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";
        for (int i = 0; i < count; ++i)
            rtf += "\\pard Paragraph " + std::to_string(i) + " of the text.\\par ";
        ASSERT_TRUE(Open(Write("v.rtf", rtf + "}")));
        Doc = GetActiveDoc();
        Form = FormOf(Doc);
        SetFocus(Form->Handle());
        Pump();
    }
    void Press(int vk, const std::u16string& text = {})
    {
        SendKey(Form->Handle(), vk, true, text, 0);
        SendKey(Form->Handle(), vk, false, {}, 0);
        Pump();
    }
    std::u16string Text(int32_t par)
    {
        std::u16string s;
        const TPar& p = *Doc->Par(par);
        for (int32_t i = 0; i + 1 < p.Length; ++i)
            s += p.CharAt(i);
        return s;
    }
    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
    uint32_t savedFlags = 0;
    void (*savedOverlays)(TDoc&) = nullptr;
    static inline int Paints = 0, Partial = 0;
    static inline void (*Chained)(TDoc&) = nullptr;
};

TEST_F(DocFormViewTest, ATypedKeyPaintsOnceAndOnlyItsLines)
{
    OpenParagraphs(20);
    MoveCaretTo(*Doc, 5, 9, cpfCancelSelection);
    Settle();
    Paints = Partial = 0;
    Press('X', u"x");
    Settle();
    EXPECT_EQ(Text(5), u"Paragraphx 5 of the text.");
    EXPECT_EQ(Paints, 1);
    EXPECT_EQ(Partial, 1) << "the step's pass repaints the changed lines only";
}

TEST_F(DocFormViewTest, GroupUndoOptionDecidesHowMuchOneUndoTakesBack)
{
    struct Case {
        bool group;
        const char16_t* afterOneUndo;
    };
    for (const Case c : {Case{true, u"Paragraph 0 of the text."}, Case{false, u"abParagraph 0 of the text."}}) {
        SCOPED_TRACE(c.group ? "grouped" : "single steps");
        OpenParagraphs(2);
        if (c.group)
            LiveOptions().Edit->Flags |= 0x2;
        else
            LiveOptions().Edit->Flags &= ~0x2u;
        MoveCaretTo(*Doc, 0, 0, cpfCancelSelection);
        Press('A', u"a");
        Press('B', u"b");
        Press('C', u"c");
        ASSERT_EQ(Text(0), u"abcParagraph 0 of the text.");
        UndoStep(Doc, true);
        EXPECT_EQ(Text(0), c.afterOneUndo);
        Doc->SetModified(false);
        GetDocDispatcher()->CloseDocument(Doc, true);
        Settle();
    }
}

TEST_F(DocFormViewTest, DiscreteScrollingOvershootsByAThirdOfTheWindow)
{
    OpenParagraphs(200);
    TDocView& v = ViewOf(*Doc);
    int32_t moved[2] = {};
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on ? "discrete scrolling" : "plain");
        if (on)
            LiveOptions().Edit->Flags |= 0x40;
        else
            LiveOptions().Edit->Flags &= ~0x40u;
        ScrollToY(*Doc, 0);
        // The caret on the last whole line in the window, then one line down.
        int32_t par = 0;
        TIntRect r;
        while (GetCaretRectAt(*Doc, TDocPos{par + 1, 0, 0, 0}, r) && r.Bottom < v.ClientSize.Y)
            ++par;
        MoveCaretTo(*Doc, par, 0, cpfCancelSelection);
        ASSERT_EQ(v.ScrollOrigin.Y, 0);
        Press(VK_DOWN);
        ASSERT_EQ(Doc->Caret.Par, par + 1);
        moved[on] = v.ScrollOrigin.Y;
    }
    EXPECT_GT(moved[0], 0);
    EXPECT_LT(moved[0], 60) << "the plain move brings the new line just into view";
    EXPECT_GT(moved[1], moved[0] + v.ClientSize.Y / 4) << "a third of the window more";
}

}
