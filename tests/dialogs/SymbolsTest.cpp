/*
 * Tests the character grid on its own and then the symbol window built around it. Two fixture
 * fonts, registered once per process, make the character counts predictable, so the grid tests can
 * name exact cells and codes. The grid tests give the map a stub host that records its callbacks.
 * The window tests drive the form's handlers directly and swap dialog hooks for lambdas that serve
 * test-owned lists. Any shared state such a test replaces, like the live options or the favourite
 * fonts, has to be put back before the local objects behind it go away.
 */
#include <memory>

#include "dialogs/CharMap.h"
#include "dialogs/Symbols.h"
#include "dialogs/SymbolsWindow.h"
#include "foundation/Options.h"
#include "foundation/Fonts.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::test::DialogFixture;

// The two fixture fonts (tests/data/fonts/make_fonts.py).
void AddFixtureFonts()
{
    // Set-ups call this before each test, but the fonts stay registered for the life of the
    // process, so the flag keeps the work to one run.
    static bool added = false;
    if (added)
        return;
    added = true;
    for (const char* name : {"ZrvTwenty.ttf", "ZrvSymbolic.ttf"}) {
        const std::string path = zrv::test::DataPath(std::string("fonts/") + name);
        AddFontResourceExW(zrv::platform::Utf8ToUtf16(path), 0x10, nullptr);
    }
    // The order matters: the font manager is refreshed once both files are registered, and the
    // remembered characters are dropped last so that nothing looked up earlier hides the new
    // fonts.
    EnsureFontManager().RefreshFonts();
    ForgetFontCharacters();
}

// Stub for the side of the map that talks to its window: it counts notifications and keeps the
// active map, and it answers the remaining questions with fixed values.
class TestHost : public ICharMapHost {
public:
    // INT32_MIN lies outside the range of character codes, so by default it cannot match a cell.
    int32_t Typed = INT32_MIN;
    TCharMap* Active = nullptr;
    int Changes = 0, DoubleClicks = 0;
    int32_t TypedCode() const override { return Typed; }
    void CurrentChanged(TCharMap*) override { ++Changes; }
    TCharMap* ActiveMap() const override { return Active; }
    void SetActiveMap(TCharMap* m) override { Active = m; }
    bool HexCodes() const override { return false; }
    void MapDoubleClick(TCharMap*) override { ++DoubleClicks; }
    TSymbolLargePreviewForm* LargePreview() const override { return nullptr; }
};

class CharMapTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        AddFixtureFonts();
        form = new TForm(nullptr);
        // The form owns the map, so deleting the form in TearDown frees both. The host is a member
        // of the fixture and therefore outlives the map that points to it.
        map = new TCharMap(form, &host, 5);
        map->SetParent(form);
    }
    void TearDown() override
    {
        delete form;
        DialogFixture::TearDown();
    }
    TestHost host;
    TForm* form = nullptr;
    TCharMap* map = nullptr;
};

TEST_F(CharMapTest, TwentyCharactersFillFiveRowsWithoutScrolling)
{
    map->FontName = u"ZrvTwenty";
    map->LoadFont();
    ASSERT_EQ(map->Codes.size(), 20u);
    EXPECT_EQ(map->Codes.front(), u'A');
    // Twenty codes at sixteen to a row need two rows, yet the grid keeps the five it was created
    // with, and the scroll bar has nothing to do.
    EXPECT_EQ(map->Rows, 5);
    EXPECT_FALSE(map->ScrollBar->Enabled());
    EXPECT_TRUE(map->HasCmap);
    // A blank cell past the last code gives the nearest existing one.
    const int x = 3 * map->CellWidth + 2, y = 3 * map->CellHeight + 2; // column 3, row 3
    // Row 3, column 3 would be index 3 x 16 + 3 = 51, past the last index 19. The exact lookup
    // answers -1, the nearest lookup 19.
    EXPECT_EQ(map->IndexAt(x, y, false), -1);
    EXPECT_EQ(map->IndexAt(x, y, true), 19);
    // A press uses the nearest lookup: index 19 counted from 'A' is 'T'. It also makes this map
    // the host's active one.
    map->MouseDownAt(x, y);
    map->MouseUpAt();
    EXPECT_EQ(map->CurrentCode, u'T');
    EXPECT_EQ(host.Active, map);
}

TEST_F(CharMapTest, SymbolFontsListTheirPrivateCodesMovedDown)
{
    map->FontName = u"ZrvSymbolic";
    map->LoadFont();
    // 32 to 255 without a gap is 224 codes, and at sixteen to a row that is 14 rows, more than the
    // five created, so scrolling is on.
    ASSERT_EQ(map->Codes.size(), 224u);
    EXPECT_EQ(map->Codes.front(), 32);
    EXPECT_EQ(map->Codes.back(), 255);
    EXPECT_TRUE(map->HasCode(128));
    EXPECT_TRUE(map->HasCode(159));
    EXPECT_EQ(map->Rows, 14);
    EXPECT_TRUE(map->ScrollBar->Enabled());
}

TEST_F(CharMapTest, KeysMoveThroughTheCodes)
{
    map->FontName = u"ZrvSymbolic";
    map->LoadFont();
    // The cases form one walk and depend on their order, each key starting where the last one
    // stopped. Down adds a row of sixteen, 33 to 49, and Up takes it back.
    struct Case {
        WORD key;
        int32_t want;
    } cases[] = {{VK_END, 255}, {VK_HOME, 32}, {VK_RIGHT, 33}, {VK_DOWN, 49}, {VK_UP, 33}, {VK_LEFT, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        map->KeyPressed(c.key);
        EXPECT_EQ(map->CurrentCode, c.want);
    }
    // Page Down on the last page does nothing.
    map->KeyPressed(VK_END);
    const int top = map->TopRow;
    map->KeyPressed(VK_NEXT);
    EXPECT_EQ(map->TopRow, top);
    EXPECT_EQ(map->CurrentCode, 255);
}

TEST_F(CharMapTest, BlocksAndSpecials)
{
    EXPECT_EQ(BlockNameOf(0x41), u"Basic Latin");
    // The same name serves two cases: a code inside the Specials block, and a code for which the
    // lookup finds no block.
    EXPECT_EQ(BlockNameOf(0xFFF0), u"Specials");
    EXPECT_EQ(BlockNameOf(0x08A0), u"Specials"); // a gap between blocks
}

class SymbolsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        AddFixtureFonts();
    }
};

TEST_F(SymbolsTest, HexadecimalCodesSelectAndSwitchToDecimal)
{
    TInsertSymbolForm f(nullptr, 1);
    f.SetFontAndCode(u"ZrvTwenty", u'B');
    EXPECT_EQ(f.CharMap->FontName, u"ZrvTwenty");
    f.HexBtn->SetChecked(true);
    f.BaseChange(true);
    // With the hexadecimal base on, "0041" is read as 65, and the edit's change moves the map's
    // selection without a further call.
    f.CodeEdt->SetText(u"0041");
    EXPECT_EQ(f.CharMap->CurrentCode, u'A');
    f.DecBtn->SetChecked(true);
    f.BaseChange(false);
    EXPECT_EQ(f.CodeEdt->Text(), u"65");
    // A picker's OK gives the code and the font.
    f.InsertBtnClick();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.ChosenCode, u'A');
    EXPECT_EQ(f.ChosenFont, u"ZrvTwenty");
}

// After the favourite fonts change, the open window lists what the font
// manager lists now.
TEST_F(SymbolsTest, TheWindowsFontBoxFollowsTheFavouriteFonts)
{
    TGeneralOptions general;
    TGeneralOptions* savedGeneral = LiveOptions().General;
    // The live options point at a local object from here on, so the saved pointer must be restored
    // before the function returns.
    LiveOptions().General = &general;
    const std::string savedFavorites = FontManager->FavoritesText();
    ShowSymbolsWindow();
    TInsertSymbolForm* w = SymbolsWindow();
    ASSERT_NE(w, nullptr);
    const size_t all = w->FontCmbBx->Items().size();
    // "Use My Favorite Fonts only".
    general.Flags |= 1u << 28;
    FontManager->SetFavoritesText("ZrvTwenty||ZrvSymbolic");
    ReloadSymbolsFontList();
    // Copied by value, because the window that owns the box is freed before the comparison. The
    // checks wait until the shared state has been restored.
    const std::vector<std::u16string> items = w->FontCmbBx->Items();
    FreeSymbolsWindow();
    FontManager->SetFavoritesText(savedFavorites);
    LiveOptions().General = savedGeneral;
    EXPECT_GT(all, 2u);
    EXPECT_EQ(items, (std::vector<std::u16string>{u"ZrvTwenty", u"ZrvSymbolic"}));
}

TEST_F(SymbolsTest, AMissingCodeAsksToSearchAndNoInsertsNothing)
{
    DialogHooks().ActiveDocument = [] { return static_cast<TDoc*>(nullptr); };
    TInsertSymbolForm f(nullptr, 0);
    f.SetFontAndCode(u"ZrvTwenty", u'A');
    f.CodeEdt->SetText(u"90"); // 'Z' is not in the font
    // The reply is set before the click, because the question is asked and answered inside
    // InsertBtnClick.
    Answer() = mrNo;
    f.InsertBtnClick();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("The selected font has no character with code 90."), std::string::npos);
    EXPECT_NE(Boxes().back().find("search for a character with same code"), std::string::npos);
    EXPECT_EQ(f.CharMap->FontName, u"ZrvTwenty");
    // An unreadable code is refused before any search.
    f.CodeEdt->SetText(u"x");
    f.InsertBtnClick();
    EXPECT_EQ(Boxes().back(), "The specified number is invalid.");
    // A lone surrogate is no character.
    f.CodeEdt->SetText(u"55296");
    f.InsertBtnClick();
    EXPECT_EQ(Boxes().back(), "The specified number is invalid.");
}

TEST_F(SymbolsTest, FavouritesAddOnceAndClipNamesStayInTheirFolder)
{
    // Static so that the captureless lambda below can reach it. The separate assignment resets the
    // content on a repeated run, which a static initialiser would not do.
    static std::vector<std::u16string> favourites;
    // A line is a font name, a tab and a decimal code. Just the first one qualifies: the second
    // has no tab, the third names the surrogate 55296 (0xD800), and the fourth has an empty font
    // name.
    favourites = {u"ZrvTwenty\t66", u"bad line", u"ZrvTwenty\t55296", u"\t65"};
    DialogHooks().FavoriteSymbols = [] { return &favourites; };
    static int kept;
    kept = 0;
    DialogHooks().SymbolListsChanged = [] { ++kept; };
    TInsertSymbolForm f(nullptr, 0);
    ASSERT_EQ(f.FavCharMap->Codes.size(), 1u); // the malformed and surrogate lines are dropped
    f.SetFontAndCode(u"ZrvTwenty", u'C');
    f.AddToFavBtnClick();
    f.AddToFavBtnClick();
    EXPECT_EQ(f.FavCharMap->Codes.size(), 2u);
    EXPECT_EQ(favourites.back(), u"ZrvTwenty\t67");
    f.DelFavBtnClick();
    EXPECT_EQ(f.FavCharMap->Codes.size(), 1u);
    EXPECT_EQ(kept, 2) << "the add and the delete are handed on to be kept; the repeated add changed nothing";

    f.Pages->SetActivePage(f.SpecialPage);
    f.SpecSymbLstBx->SetItemIndex(7);
    EXPECT_EQ(f.ExportName(), u"1_4 Em Space.rtf");
    // A name built from a font or symbol must not climb out of the clip folder, so neither ".."
    // nor either kind of slash may survive.
    EXPECT_EQ(SafeClipName(u"../../etc/x (#00065).rtf").find(u".."), std::u16string::npos);
    EXPECT_EQ(SafeClipName(u"a/b\\c").find_first_of(u"/\\"), std::u16string::npos);
}

// A key chosen for the current symbol replaces its old line and is handed on
// to be kept; Cancel in the key dialog changes nothing.
TEST_F(SymbolsTest, AHotKeyReplacesTheSymbolsLineAndIsKept)
{
    static std::vector<std::u16string> keys;
    // The second line has the same code, 66, under another font, which shows that a line is
    // matched by font and code together.
    keys = {u"ZrvTwenty\t66\t100", u"Other\t66\t200"};
    static int kept;
    kept = 0;
    static bool ok;
    DialogHooks().SymbolHotKeys = [] { return &keys; };
    DialogHooks().SymbolListsChanged = [] { ++kept; };
    DialogHooks().EditHotKey = [](const std::u16string& description, uint32_t& key) {
        EXPECT_EQ(description, u"'ZrvTwenty' symbol #66");
        EXPECT_EQ(key, 100u);
        // The key is changed even when the dialog reports Cancel. The second click still receives
        // 100, so the first 300 was discarded and not stored.
        key = 300;
        return ok;
    };
    TInsertSymbolForm f(nullptr, 0);
    f.SetFontAndCode(u"ZrvTwenty", u'B');
    ok = false;
    f.HotKeyBtnClick();
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(kept, 0);
    ok = true;
    f.HotKeyBtnClick();
    // The old line is removed and the new one appended, so the replaced symbol moves to the end of
    // the list.
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Other\t66\t200", u"ZrvTwenty\t66\t300"}));
    EXPECT_EQ(kept, 1);
}

}
