// Checking as you type in the document window: keys go through the typing
// road, the typed word is checked when a separator ends it, and the window
// paints the red zig-zag under it.
#include <gtest/gtest.h>

#include "foundation/Options.h"

#include "document/Par.h"
#include "editing/Hooks.h"
#include "document/DocDeps.h"
#include "layout/Caret.h"
#include "layout/CollapsedHeadings.h"
#include "layout/ScrollSelected.h"
#include "layout/PaintLine.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "proofing/Hooks.h"
#include "proofing/SpellBackground.h"
#include "shell/DocFormKeys.h"
#include "tests/proofing/ProofingFixtures.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::testing::GrabPixel;
using zrv::platform::testing::ModShift;
using zrv::platform::testing::Pump;
using zrv::platform::testing::SendKey;

class SpellAsYouTypeTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        FreeSpellcheckObjects();
        const std::string folder = Home + "/spell/";
        SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(folder));
        SetSystemDictionaryFolder(zrv::platform::Utf8ToUtf16(Home + "/nosystem/"));
        WriteBytes(folder + "en.zlx", EncodeZlx({"the", "world", "is", "here", "dear", "friend"}, 1033));
        WriteBytes(folder + "en.ssc", Ssc(1033, {"en.zlx"}, {}));
        InstallEditing();
        // The slots proofing fills go back when the test ends, so that later
        // tests of the program paint without a spell checker.
        savedLinePaint = LinePaintServices;
        savedCaret = CaretServices;
        savedCollapsed = CollapsedHeadingServices;
        savedDoc = DocServices;
        savedMsgBox = MsgBoxHooks();
        InstallProofing();
        saved = ProofingServices;
        ProofingServices.OpenDocuments = [] { return GetDocDispatcher()->OpenDocs; };
        ProofingServices.ActiveDocument = [] { return GetActiveDoc(); };
        ProofingServices.RepaintDocument = [](TDoc& doc) {
            if (TDocForm* f = FormOf(&doc))
                f->RepaintView();
        };
        zrv::platform::ResetInputState();
        LinePaintOptions.BackgroundSpellcheck = true;
        LinePaintOptions.UnderlineMisspellings = true;
    }
    void TearDown() override
    {
        ProofingServices = saved;
        LinePaintServices = savedLinePaint;
        CaretServices = savedCaret;
        CollapsedHeadingServices = savedCollapsed;
        DocServices = savedDoc;
        MsgBoxHooks() = savedMsgBox;
        FreeSpellcheckObjects();
        SetSpellcheckFolder(u"");
        SetSystemDictionaryFolder(u"/usr/share/hunspell/");
        ShellTest::TearDown();
    }
    void Type(const std::u16string& s)
    {
        for (char16_t c : s) {
            const int vk = c >= u'a' && c <= u'z' ? c - u'a' + 'A' : int(VK_SPACE);
            SendKey(Form->Handle(), vk, true, std::u16string(1, c), 0);
            SendKey(Form->Handle(), vk, false, {}, 0);
            Pump();
        }
    }
    // Red pixels of the window under characters [from, to) of paragraph 0.
    int RedUnder(int32_t from, int32_t to)
    {
        Form->RepaintView();
        Pump();
        TIntRect a, b;
        EXPECT_TRUE(GetCaretPixelRect(*Doc, TDocPos{0, from, 0, 0}, a));
        EXPECT_TRUE(GetCaretPixelRect(*Doc, TDocPos{0, to, 0, 0}, b));
        const int ox = Form->TextArea.left - ViewOf(*Doc).ScrollOrigin.X;
        const int oy = Form->TextArea.top - ViewOf(*Doc).ScrollOrigin.Y;
        int n = 0;
        for (int y = oy + a.Top; y < oy + a.Bottom + 6; ++y)
            for (int x = ox + a.Left; x < ox + b.Left; ++x) {
                const uint32_t p = GrabPixel(Form->Handle(), x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
                if (r > 180 && g < 90 && bl < 90)
                    ++n;
            }
        return n;
    }

    TDoc* Doc = nullptr;
    TDocForm* Form = nullptr;
    TProofingServices saved;
    TLinePaintServices savedLinePaint;
    TCaretServices savedCaret;
    TCollapsedHeadingServices savedCollapsed;
    TDocServices savedDoc;
    TMsgBoxHooks savedMsgBox;
};

TEST_F(SpellAsYouTypeTest, AWordEndedByASpaceIsMarkedAtOnceAndTheWordBeingTypedIsNot)
{
    ASSERT_TRUE(Open(Write("s.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 "
                                     "\\pard dear friend\\par}")));
    Doc = GetActiveDoc();
    Form = FormOf(Doc);
    SetFocus(Form->Handle());
    Pump();
    MoveCaretTo(*Doc, 0, 0, 0);
    // AutoCorrect off: the misspelling stays.
    struct TRestore {
        int32_t Flags = GetOptionsHolder()->AutocorrectFlags;
        ~TRestore() { GetOptionsHolder()->AutocorrectFlags = Flags; }
    } restore;
    GetOptionsHolder()->AutocorrectFlags = 0;
    Type(u"teh ");
    EXPECT_NE(SpellStateOf(*Doc).Status, bsNotStarted);
    TPar* par = Doc->Par(0);
    ASSERT_EQ(par->SpellMarkCount & SpellMarkCountMask, 1u);
    EXPECT_EQ(par->SpellMarks[0].First, 0);
    EXPECT_EQ(par->SpellMarks[0].Second, 3);
    EXPECT_GT(RedUnder(0, 3), 4) << "the zig-zag is painted under the word";
    // A word that is still being typed stays unmarked, even when its line is painted.
    Type(u"wrold");
    EXPECT_EQ(RedUnder(4, 9), 0);
    for (uint32_t i = 0; i < (par->SpellMarkCount & SpellMarkCountMask); ++i)
        EXPECT_NE(par->SpellMarks[i].First, 4);
    // A space ends it.
    Type(u" ");
    EXPECT_GT(RedUnder(4, 9), 4);
}

} // namespace
