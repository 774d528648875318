// The Format Palette tool: the samples' formats, an item's frames for the
// brush and the highlight, the list following the palette and the move
// buttons.
#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/FormatPalette.h"
#include "commands/ToolbarImages.h"
#include "document/Styles.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/FormatPalettePanel.h"
#include "shell/Main.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;

namespace {

class FormatPalettePanelTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctFormatPalette;
        v.DisCBTabs = v.CBTabs2 = 0;
        savedFlags = LiveOptions().General->Flags;
        FreeFormatPalette();
        GetFormatPalette().LoadDefault();
    }
    void TearDown() override
    {
        LiveOptions().General->Flags = savedFlags;
        FreeFormatPalette();
        ShellTest::TearDown();
    }
    TFormatPalManager* Show()
    {
        EXPECT_TRUE(Open(Write("palette.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Text\\par}")));
        UpdateMainUINow();
        Settle();
        return dynamic_cast<TFormatPalManager*>(ToolPanel(ctFormatPalette));
    }
    uint32_t savedFlags = 0;
};

TEST_F(FormatPalettePanelTest, SamplesDrawSymbolFontsInArialWithinFourToFourteenPoints)
{
    TFormatPalette& p = GetFormatPalette();
    const int32_t arial = FontManager->FindFont(u"Arial", 0)->Handle;
    const int32_t symbol = FontManager->FindFont(u"Zrv Test Symbol", SYMBOL_CHARSET)->Handle;
    struct Case {
        int32_t font, size;
        int32_t shownFont, shownSize;
    } cases[] = {{symbol, 24, arial, 24}, {PropUndefined, 144, arial, 28}, {PropUndefined, 4, arial, 8},
                 {PropUndefined, PropUndefined, arial, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TCharFormat own;
        SetCharFormatUndefined(own);
        own[cpFont] = c.font;
        own[cpSize] = c.size;
        own[cpBold] = 1;
        const int item = p.AddItem(&own);
        TCharFormat chars;
        TParFormat pars;
        PaletteSampleFormats(p, item, chars, pars);
        EXPECT_EQ(chars[cpFont], c.shownFont);
        EXPECT_EQ(chars[cpSize], c.shownSize);
        EXPECT_EQ(chars[cpBold], 1) << "the item's own properties show";
    }
}

TEST_F(FormatPalettePanelTest, FramesShowTheBrushAndTheHighlight)
{
    TFormatPalette& p = GetFormatPalette();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 120, 34);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT r{0, 0, 120, 34};
    auto redAndBlue = [&](int x, int y) {
        const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
        return std::pair<bool, bool>{GetRValue(c) > 200 && GetBValue(c) < 80, GetBValue(c) > 200 && GetRValue(c) < 80};
    };
    DrawPaletteItem(p, 1, dc, r, 1, false, true, false);
    EXPECT_EQ(redAndBlue(0, 17), (std::pair<bool, bool>{true, false}));
    EXPECT_EQ(redAndBlue(2, 17), (std::pair<bool, bool>{true, false})) << "three red frames";
    DrawPaletteItem(p, 1, dc, r, 1, false, false, true);
    EXPECT_EQ(redAndBlue(1, 17), (std::pair<bool, bool>{false, true})) << "blue at the inset";
    EXPECT_EQ(redAndBlue(0, 17), (std::pair<bool, bool>{false, false}));
    DrawPaletteItem(p, 1, dc, r, 1, false, false, false);
    EXPECT_EQ(redAndBlue(1, 17), (std::pair<bool, bool>{false, false}));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(FormatPalettePanelTest, TheListFollowsThePaletteAndMovesItems)
{
    TFormatPalManager* panel = Show();
    ASSERT_TRUE(panel);
    TFormatPalette& p = GetFormatPalette();
    // The move buttons have pictures of their own.
    for (auto* b : {panel->UpBtn, panel->DownBtn})
        EXPECT_GT(GetCommandImageIndex(b->ImageId), 0) << b->ImageId;
    EXPECT_EQ(panel->ListBox->ItemCount(), 22);
    ExecuteCommand(cmAddPaletteFormat);
    EXPECT_EQ(panel->ListBox->ItemCount(), 23);
    EXPECT_EQ(panel->ListBox->SelectedItem(), 22);
    EXPECT_EQ(p.Item(22)->Name, u"Format 1");
    panel->MoveSelected(-1);
    EXPECT_EQ(p.Item(21)->Name, u"Format 1");
    EXPECT_EQ(p.Item(22)->Name, u"Engraved");
    EXPECT_EQ(p.Selected, 21) << "the moved item stays highlighted";
    p.Selected = 0;
    panel->MoveSelected(-1);
    EXPECT_EQ(p.Item(0)->Name, u"No formatting") << "no place above the first";
    LiveOptions().General->Flags |= goStylePopupDescriptions;
    EXPECT_EQ(panel->HintOf(1), u"Bold");
    LiveOptions().General->Flags &= ~goStylePopupDescriptions;
    EXPECT_TRUE(panel->HintOf(1).empty());
}

} // namespace
