// The font band: toggles and their partners, underline kinds, scripts, size
// steps, colours, the character format clipboard, the Format Brush, and
// the commands whose dialogs live in later units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/FontBand.h"
#include "commands/FormatBandHooks.h"
#include "commands/HotKeys.h"
#include "document/Doc.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Format.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/Input.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

class FontBandTest : public FormatBandFixture {
protected:
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        InstallFontBand();
    }
    // Property prop of every character offset from..to-1 of paragraph 0.
    static std::vector<int32_t> Props(TDoc& doc, int prop, int32_t from, int32_t to)
    {
        std::vector<int32_t> out;
        for (int32_t o = from; o < to; ++o) {
            TCharFormat f;
            TDocRange r{};
            SetDocRangeInPar(0, o, o + 1, r);
            GetCommonCharFormat(doc, nullptr, r, f);
            out.push_back(f[prop]);
        }
        return out;
    }
};

TEST_F(FontBandTest, CtrlBOnAPartlyBoldSelectionMakesItBoldThenPlainOneStepEach)
{
    TDoc* doc = Rtf({"{\\b ab}cd"});
    SetSelection(*doc, 0, 0, 0, 4, 0);
    EXPECT_EQ(GetCommandState(cmBold), csMixed);

    THotKeyManager* keys = GetHotKeyManager() ? GetHotKeyManager() : CreateHotKeyManager();
    const THotKeyHooks saved = HotKeyHooks();
    zrv::platform::ResetInputState();
    THotKeyHooks& h = HotKeyHooks();
    h.ExecuteCommand = Run;
    h.IsCommandEnabled = IsCommandEnabled;
    h.HasActiveDocument = [] { return true; };
    h.ActiveDocumentFocused = [] { return true; };

    const int steps = HistoryCount(doc);
    EXPECT_TRUE(keys->HandleKey(hkCtrl, 'B'));
    EXPECT_EQ(Props(*doc, cpBold, 0, 4), (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_EQ(GetCommandState(cmBold), csChecked);

    EXPECT_TRUE(keys->HandleKey(hkCtrl, 'B'));
    EXPECT_EQ(Props(*doc, cpBold, 0, 4), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(HistoryCount(doc), steps + 2);
    EXPECT_EQ(GetCommandState(cmBold), csUnchecked);

    UndoStep(doc, true);
    EXPECT_EQ(Props(*doc, cpBold, 0, 4), (std::vector<int32_t>{1, 1, 1, 1}));
    HotKeyHooks() = saved;
    FreeHotKeyManager();
}

// Ctrl+Space without a selection takes the caret paragraph's style, not
// that of the paragraph where the last selection was cancelled.
TEST_F(FontBandTest, ResetToStyleWithoutASelectionFollowsTheCaretParagraph)
{
    TDoc* doc = OpenRtf("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b Strong Head;}}"
                        "\\pard\\s1\\b Head\\par \\pard\\s0 {\\b xy}z\\par }");
    CancelSelection(*doc, 0);
    doc->Caret = TDocPos{1, 1, 0, 0};
    SelectionChanged(*doc);
    ASSERT_EQ(doc->CurCharFormat[cpBold], 1);
    Run(12320);
    EXPECT_NE(doc->CurCharFormat[cpBold], 1) << "the typing format is the plain paragraph's style";
}

TEST_F(FontBandTest, SwitchingOnAPropertySwitchesItsPartnerOff)
{
    struct TCase {
        const char* body;
        int32_t id;
        int on, off;
    } cases[] = {
        {"\\striked1 abcd", 12170, cpStrike, cpDoubleStrike},
        {"\\strike abcd", 12171, cpDoubleStrike, cpStrike},
        {"\\caps abcd", 12210, cpSmallCaps, cpAllCaps},
        {"\\scaps abcd", 12215, cpAllCaps, cpSmallCaps},
        {"\\embo abcd", 12285, cpShadow, cpEmboss},
        {"\\impr abcd", 12285, cpShadow, cpEngrave},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.body);
        TDoc* doc = Rtf({c.body});
        SetSelection(*doc, 0, 0, 0, 4, 0);
        ASSERT_EQ(Props(*doc, c.off, 0, 1)[0], 1);
        Run(c.id);
        EXPECT_EQ(Props(*doc, c.on, 0, 4), (std::vector<int32_t>{1, 1, 1, 1}));
        EXPECT_EQ(Props(*doc, c.off, 0, 4), (std::vector<int32_t>{0, 0, 0, 0}));
        // Switching it off leaves the partner off.
        Run(c.id);
        EXPECT_EQ(Props(*doc, c.on, 0, 1)[0], 0);
        EXPECT_EQ(Props(*doc, c.off, 0, 1)[0], 0);
    }
}

TEST_F(FontBandTest, UnderlineKindsAndScriptsTakeTheirValueOrComeOff)
{
    struct TCase {
        const char* body;
        int32_t id;
        int prop;
        int32_t want;
    } cases[] = {
        {"\\uld abcd", 12163, cpUnderline, ulNone},       // dotted on dotted
        {"\\uldb abcd", 12163, cpUnderline, ulDotted},    // dotted on double
        {"ab{\\ul cd}", 12166, cpUnderline, ulWave},      // mixed takes the kind
        {"\\ulwave abcd", 12166, cpUnderline, ulNone},
        {"abcd", 12169, cpUnderline, ulHeavyWave},
        {"\\super abcd", 12180, cpVertScript, 0},
        {"\\super abcd", 12200, cpVertScript, 2},
        {"ab{\\sub cd}", 12180, cpVertScript, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << " " << c.id);
        TDoc* doc = Rtf({c.body});
        SetSelection(*doc, 0, 0, 0, 4, 0);
        Run(c.id);
        EXPECT_EQ(Props(*doc, c.prop, 0, 4), std::vector<int32_t>(4, c.want));
        EXPECT_EQ(GetCommandState(c.id), c.want ? csChecked : csUnchecked);
    }
}

TEST_F(FontBandTest, SizeStepsKeepEachRunsOwnSize)
{
    // 9, 10 and 12 points.
    TDoc* doc = Rtf({"{\\fs18 a}{\\fs20 b}{\\fs24 c}"});
    SetSelection(*doc, 0, 0, 0, 3, 0);
    const int steps = HistoryCount(doc);
    Run(12240);
    EXPECT_EQ(Props(*doc, cpSize, 0, 3), (std::vector<int32_t>{20, 22, 26}));
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    Run(12220);
    EXPECT_EQ(Props(*doc, cpSize, 0, 3), (std::vector<int32_t>{18, 20, 24}));
    // To the nearest predefined size: each to the next of the list.
    const std::vector<int32_t>& sizes = StandardFontSizes();
    Run(12280);
    EXPECT_EQ(Props(*doc, cpSize, 0, 3), (std::vector<int32_t>{NextStandardFontSize(18, true),
                                                               NextStandardFontSize(20, true),
                                                               NextStandardFontSize(24, true)}));
    ASSERT_FALSE(sizes.empty());
    EXPECT_NE(Props(*doc, cpSize, 0, 1)[0], 18);
    Run(12260);
    EXPECT_EQ(Props(*doc, cpSize, 0, 3), (std::vector<int32_t>{18, 20, 24}));
}

TEST_F(FontBandTest, ColoursApplyTheCurrentColourAndTwiceRemoveIt)
{
    TDoc* doc = Rtf({"abcd"});
    TGeneralOptions* g = LiveOptions().General;
    ASSERT_NE(g, nullptr);
    struct TCase {
        int32_t id;
        int prop;
        COLORREF color;
        std::u16string name;
    } cases[] = {{12500, cpHighlight, g->HiliteCol, u"highlight"}, {12520, cpColor, g->FontCol, u"font color"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        for (int32_t want : {int32_t(c.color), ColorAuto}) {
            SetSelection(*doc, 0, 0, 0, 4, 0);
            Run(c.id);
            EXPECT_EQ(Props(*doc, c.prop, 0, 4), std::vector<int32_t>(4, want));
            EXPECT_EQ(GetUndoRedoStepName(cmUndo), c.name);
        }
    }
    // A colour key makes its colour the current one and applies it.
    const COLORREF saved = g->HiliteCol;
    ASSERT_TRUE(HotKeyHooks().SetCurrentColor);
    SetSelection(*doc, 0, 0, 0, 4, 0);
    HotKeyHooks().SetCurrentColor(3, 0xFF00);
    EXPECT_EQ(g->HiliteCol, 0xFF00u);
    EXPECT_EQ(Props(*doc, cpHighlight, 0, 4), std::vector<int32_t>(4, 0xFF00));
    g->HiliteCol = saved;
}

TEST_F(FontBandTest, UnderTheFormatBrushCommandsChangeTheBrushNotTheDocument)
{
    TDoc* doc = Rtf({"abcd"});
    SetSelection(*doc, 0, 0, 0, 4, 0);
    SetCharFormatUndefined(FormatBrush().CharFormat);
    GetCommandManager()->MouseToolMode = mtFormatBrush;
    const int steps = HistoryCount(doc);
    // Not carried, then on, then off, then not carried again.
    for (int32_t want : {1, 0, PropUndefined}) {
        Run(12120);
        EXPECT_EQ(FormatBrush().CharFormat[cpBold], want);
    }
    Run(12163);
    EXPECT_EQ(FormatBrush().CharFormat[cpUnderline], ulDotted);
    EXPECT_EQ(GetCommandState(cmDottedUnderline), csChecked);
    Run(12520);
    EXPECT_EQ(FormatBrush().CharFormat[cpColor], int32_t(LiveOptions().General->FontCol));
    EXPECT_EQ(HistoryCount(doc), steps);
    EXPECT_EQ(Props(*doc, cpBold, 0, 4), std::vector<int32_t>(4, 0));
    // Commands outside the brush's list wait until the brush is off.
    EXPECT_FALSE(IsCommandEnabled(cmGrowFontSize));
    GetCommandManager()->MouseToolMode = 0;
    Run(12240);
    EXPECT_EQ(HistoryCount(doc), steps + 1);
}

TEST_F(FontBandTest, CopiedFontFormatPastesOntoAnotherSelection)
{
    TDoc* doc = Rtf({"{\\b\\i\\fs28 ab}cd"});
    // Earlier tests of the run may have loaded the Format Brush.
    FormatBrush().CharFormatCopied = false;
    EXPECT_FALSE(IsCommandEnabled(cmPasteFontFormat) && FontFormatCopied());
    SetSelection(*doc, 0, 0, 0, 2, 0);
    Run(12020);
    EXPECT_TRUE(FontFormatCopied());
    EXPECT_TRUE(IsCommandEnabled(cmPasteFontFormat));
    SetSelection(*doc, 0, 2, 0, 4, 0);
    Run(12040);
    EXPECT_EQ(Props(*doc, cpBold, 2, 4), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Props(*doc, cpItalic, 2, 4), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Props(*doc, cpSize, 2, 4), (std::vector<int32_t>{28, 28}));
}

TEST_F(FontBandTest, DialogCommandsReportNotAvailableUntilTheirUnitExists)
{
    TDoc* doc = Rtf({"abcd"});
    SetSelection(*doc, 0, 0, 0, 4, 0);
    const int steps = HistoryCount(doc);
    for (int32_t id : {12000, 12300, 12440}) {
        SCOPED_TRACE(id);
        Messages().clear();
        ExecuteCommand(id);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].find("is not available in this version"), std::string::npos) << Messages()[0];
    }
    EXPECT_EQ(HistoryCount(doc), steps);

    // With the dialogs: the font dialog's answer is applied, a cancelled one
    // changes nothing, and the language step bears its own name.
    static bool ok;
    FormatBandHooks().ShowFontFormatDialog = [](TCharFormat& f, int mode, int help) {
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(help, 9000);
        EXPECT_EQ(f[cpLanguage], PropUndefined);
        f[cpItalic] = 1;
        return ok;
    };
    ok = false;
    Run(12000);
    EXPECT_EQ(HistoryCount(doc), steps);
    ok = true;
    Run(12000);
    EXPECT_EQ(Props(*doc, cpItalic, 0, 4), std::vector<int32_t>(4, 1));
    FormatBandHooks().ChooseLanguage = [](int32_t& language) {
        language = 1031;
        return true;
    };
    Run(12440);
    EXPECT_EQ(Props(*doc, cpLanguage, 0, 4), std::vector<int32_t>(4, 1031));
    EXPECT_EQ(UndoStepName(doc), u"change language");
    FormatBandHooks().RunScalingDialog = [](int32_t& percent) {
        percent = 150;
        return true;
    };
    Run(12300);
    EXPECT_EQ(Props(*doc, cpSize, 0, 1)[0], 36);
}

} // namespace
