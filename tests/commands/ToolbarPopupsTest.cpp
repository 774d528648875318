// What the toolbar buttons drop down: the colour pop-up and what a colour
// picked there does, the menus with their lists (recent files, dates and
// times, the inserted-files history), and the picture pop-ups of underline
// and columns laid out in columns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/CommandParams.h"
#include "commands/EditBand.h"
#include "commands/FileBandHooks.h"
#include "commands/Menus.h"
#include "commands/FontBand.h"
#include "commands/FormatPalette.h"
#include "commands/HotKeys.h"
#include "commands/ObjectBand.h"
#include "commands/ToolbarGallery.h"
#include "commands/ToolbarHints.h"
#include "commands/ToolbarImages.h"
#include "commands/ToolbarManager.h"
#include "dialogs/CharMap.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/DropCapDialog.h"
#include "dialogs/Symbols.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Format.h"
#include "editing/Sections.h"
#include "editing/TableOps.h"
#include "foundation/ColorPal.h"
#include "foundation/ComboBoxHint.h"
#include "foundation/Fonts.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/Units.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/Graphics.h"
#include "platform/GuiTesting.h"
#include "platform/Unicode.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "foundation/Imaging.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"
#include "tests/foundation/WhenShown.h"
#include "tests/proofing/ProofingFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

// Fixture that drives the toolbar pop-ups through one bare button: a test sets the button's
// Command and asks the toolbar manager to drop the matching pop-up or menu. Colour and picture
// pop-ups are answered by a WhenShown lambda, which exchanges values with the test through static
// variables. Options and tool mode are global and are put back after each test.
class ToolbarPopupsTest : public FormatBandFixture {
protected:
    // Table and section operations are registered once for the suite, after the base has done its
    // part; cell shading and the columns pop-up are tested with them.
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterTableOperations();
        RegisterSectionOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        // The toolbar manager and the command bands are set up anew for each test, and TearDown
        // frees the manager again.
        CreateToolbarManager();
        InstallEditBand();
        InstallObjectBand();
        InstallFontBand();
        RegisterParamCommandBands();
        RegisterBandExecutor(TCommandBand::File, ExecuteFileCommand);
        menuOwner = std::make_unique<TComponent>(nullptr);
        // This is a copy by value of the general options, since picking a colour writes to the
        // live ones.
        savedGeneral = *LiveOptions().General;
        button = std::make_unique<TCommandBarButton>(nullptr);
        button->SetBounds(0, 0, 24, 24);
    }
    void TearDown() override
    {
        // The pop-up answer is ended first, while the manager and the button it may refer to still
        // exist.
        zrv::test::EndWhenShown();
        *LiveOptions().General = savedGeneral;
        // Some tests switch the Format Brush on and leave it on, which would change what a picked
        // colour does in the next test.
        GetCommandManager()->MouseToolMode = mtNone;
        // The button goes before the manager, and the owner of the menus after it, so the
        // manager's menus are still there while it is freed.
        button.reset();
        FreeToolbarManager();
        menuOwner.reset();
        FormatBandFixture::TearDown();
    }
    // The arguments of SetSelection nest, with the paragraphs outermost and the offsets inside.
    // Equal offsets give a plain caret. SelectionChanged must follow so that the commands see the
    // new selection.
    static void Select(TDoc& doc, int32_t par, int32_t from, int32_t to)
    {
        SetSelection(doc, par, from, 0, to, par);
        SelectionChanged(doc);
    }
    // It looks at paragraph 0 alone, so the tests keep the text they check there.
    static int32_t PropAt(TDoc& doc, int prop, int32_t offset)
    {
        TCharFormat f{};
        GetCharFormatAt(doc, 0, offset, f);
        return f[prop];
    }
    // Drops the button's colour pop-up, picks colour and notes what it showed.
    void PickColor(int32_t command, int32_t color)
    {
        // The command decides which colour pop-up the button drops. Caption and current colour end
        // up in shownCaption and shownColor for the test to check.
        button->Command = command;
        // The lambda below captures nothing and reaches the fixture through these statics. They
        // are pointed at the running test's fields on every call, because each test has a fixture
        // object of its own.
        static std::u16string* caption;
        static int32_t* current;
        static int32_t pick;
        caption = &shownCaption;
        current = &shownColor;
        pick = color;
        // Caption and current colour are read before ChooseColor, which applies the pick.
        zrv::test::WhenShown<TColorPalForm>([](TColorPalForm* f) {
            *caption = f->Pal->SpecialCaptions[0];
            *current = f->Pal->CurrentColor;
            f->Pal->ChooseColor(pick);
        });
        GetToolbarManager()->DropColorPopup(button.get());
        // The selection is announced again so that the next command works from the new formatting.
        // There may be no target document, hence the test for null.
        if (TDoc* doc = GetCommandTargetDoc())
            SelectionChanged(*doc);
    }
    // Captions of the generic menu as it opens from a button.
    std::vector<std::u16string> Captions(int32_t command)
    {
        // The menu keeps its items after this returns, and some tests go on to read their pictures
        // or run one of them. Hidden items are left out of the captions, yet they still count in
        // Items()->Count().
        TToolbarManager* m = GetToolbarManager();
        m->CreateMenus(menuOwner.get());
        button->Command = command;
        m->DropDown(m->GenericMenu, button.get());
        std::vector<std::u16string> out;
        for (int i = 0; i < m->GenericMenu->Items()->Count(); ++i)
            if (m->GenericMenu->Items()->Items(i)->Visible)
                out.push_back(m->GenericMenu->Items()->Items(i)->Caption);
        return out;
    }
    TGeneralOptions savedGeneral;
    std::unique_ptr<TCommandBarButton> button;
    std::unique_ptr<TComponent> menuOwner; // owns the toolbar menus
    std::u16string shownCaption;
    int32_t shownColor = 0;
};

TEST_F(ToolbarPopupsTest, ColourPopupsShowTheirSpecialEntryAndApplyTheColour)
{
    // Colours hold red in the lowest byte, so 0x0000FF is red and 0x00FF00 is green.
    const int32_t red = 0x0000FF, green = 0x00FF00;
    // Font colour: the colour becomes the button's and colours the selection.
    TDoc* doc = Rtf({"Hello world"});
    // This start colour is neither of the two picked, so the pop-up can have it from the option
    // alone.
    LiveOptions().General->FontCol = 0x112233;
    Select(*doc, 0, 6, 11);
    PickColor(cmFontColor, red);
    EXPECT_EQ(shownCaption, u"Auto");
    EXPECT_EQ(shownColor, 0x112233) << "the pop-up starts on the button's colour";
    EXPECT_EQ(LiveOptions().General->FontCol, COLORREF(red));
    // Offset 7 lies inside the selected "world" and offset 1 in "Hello", which has to keep its
    // colour.
    EXPECT_EQ(PropAt(*doc, cpColor, 7), red);
    EXPECT_NE(PropAt(*doc, cpColor, 1), red);
    EXPECT_EQ(GetCommandManager()->MouseToolMode, mtNone);

    // Highlight: "(None)" and the same rule.
    Select(*doc, 0, 0, 5);
    PickColor(cmHighlight, green);
    EXPECT_EQ(shownCaption, u"(None)");
    EXPECT_EQ(PropAt(*doc, cpHighlight, 2), green);
    EXPECT_EQ(LiveOptions().General->HiliteCol, COLORREF(green));

    // Under the Format Brush only the brush changes.
    const int steps = doc->UndoHistory->Count();
    // In this mode the pick goes to the brush's character format. The document gets no undo step,
    // and the button's colour stays the red picked earlier.
    GetCommandManager()->MouseToolMode = mtFormatBrush;
    PickColor(cmFontColor, green);
    EXPECT_EQ(FormatBrush().CharFormat[cpColor], green);
    EXPECT_EQ(doc->UndoHistory->Count(), steps);
    EXPECT_EQ(LiveOptions().General->FontCol, COLORREF(red));
}

TEST_F(ToolbarPopupsTest, ColourCellsOfFontColourAndHighlightNameTheirHotKeys)
{
    THotKeyManager* keys = CreateHotKeyManager();
    const int32_t yellow = 0x00FFFF, red = 0x0000FF;
    // A parametric entry joins a command number with its parameter as text, here the colour in
    // decimal: yellow 0x00FFFF is "65535" and red "255". Entry number 3 is matched by the
    // highlight pop-up and 2 by the font colour.
    keys->AddParametricEntry(3, Format(u"%d", {yellow}), MakeHotKey(hkCtrl | hkAlt, 'Y'));
    keys->AddParametricEntry(2, Format(u"%d", {ColorAutomatic}), MakeHotKey(hkCtrl | hkAlt, 'A'));
    keys->AddParametricEntry(2, Format(u"%d", {red}), MakeHotKey(hkCtrl | hkAlt, 'R'));
    Rtf({"text"});
    static std::vector<std::pair<int32_t, std::u16string>>* hints;
    static std::u16string* special;
    std::vector<std::pair<int32_t, std::u16string>> shown;
    std::u16string first;
    hints = &shown;
    special = &first;
    // One hook serves all the pop-ups dropped in this test. It records each cell's colour, kept in
    // its Tag, together with its hint, and hides the form without choosing.
    zrv::test::WhenShown<TColorPalForm>([](TColorPalForm* f) {
        for (TSpeedButton* cell : f->Pal->Cells)
            hints->emplace_back(int32_t(cell->Tag), cell->Hint);
        *special = f->Pal->SpecialButtons[0] ? f->Pal->SpecialButtons[0]->Hint : u"?";
        f->Hide();
    });
    // The first cell of that colour wins. A "?" means the pop-up has no such cell, which the
    // assertion in the loop catches.
    auto hintOf = [&shown](int32_t color) {
        for (const auto& [c, h] : shown)
            if (c == color)
                return h;
        return std::u16string(u"?");
    };
    const std::u16string yellowKey = HotKeyToText(MakeHotKey(hkCtrl | hkAlt, 'Y'));
    const std::u16string redKey = HotKeyToText(MakeHotKey(hkCtrl | hkAlt, 'R'));
    struct TCase {
        int32_t command, color;
        std::u16string key; // empty: the hint is the colour's name alone
    };
    const TCase cases[] = {
        {cmHighlight, yellow, yellowKey},
        {cmHighlight, red, u""},
        {cmFontColor, red, redKey},
        {cmFontColor, yellow, u""},
        {cmCellShading, yellow, u""}, // no colour keys outside 704 and 705
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.command);
        // The hook appends, so without clearing, hints of an earlier pop-up would be found first.
        shown.clear();
        button->Command = c.command;
        GetToolbarManager()->DropColorPopup(button.get());
        const std::u16string hint = hintOf(c.color);
        ASSERT_NE(hint, u"?");
        // With a key the hint must end in a space, the key in brackets and nothing more. That is
        // three characters beyond the key, so for a key text of 10 characters the last 13 are
        // compared.
        if (c.key.empty())
            EXPECT_EQ(hint.find(u" ("), std::u16string::npos) << Utf16ToUtf8(hint);
        else
            EXPECT_EQ(hint.substr(hint.size() - c.key.size() - 3), u" (" + c.key + u")") << Utf16ToUtf8(hint);
    }
    // The special button of the font colour shows Auto's key.
    button->Command = cmFontColor;
    // The hook overwrites the special hint at every opening, so the font colour pop-up is dropped
    // once more to make its value the last.
    GetToolbarManager()->DropColorPopup(button.get());
    EXPECT_EQ(first, HotKeyToText(MakeHotKey(hkCtrl | hkAlt, 'A')));
    // The manager was created by this test and is freed here, so its keys do not reach later
    // tests.
    FreeHotKeyManager();
}

TEST_F(ToolbarPopupsTest, BarLabelsCountTheLinksAndNotesOfTheSelectionAndNameOutlineLists)
{
    // The paragraph holds two links, two footnotes and one note marked \ftnalt, which makes it an
    // endnote.
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\pard {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt one}} "
                        "{\\field{\\*\\fldinst HYPERLINK \"http://b.example/\"}{\\fldrslt two}} "
                        "A{\\chftn{\\footnote\\pard {\\chftn} x}} B{\\chftn{\\footnote\\pard {\\chftn} y}} "
                        "C{\\chftn{\\footnote\\ftnalt\\pard {\\chftn} z}}\\par}");
    ASSERT_NE(doc, nullptr);
    Select(*doc, 0, 0, doc->Par(0)->Length);
    // For 11, 22 and 23 a number is added from two upwards. The combined label 24 gives both
    // counts in all cases, even when they are zero.
    EXPECT_EQ(GetBarLabelText(11), u"Hyperlinks (2)");
    EXPECT_EQ(GetBarLabelText(22), u"Footnotes (2)");
    EXPECT_EQ(GetBarLabelText(23), u"Endnote") << "one endnote keeps the name";
    EXPECT_EQ(GetBarLabelText(24), u"Footnotes (2) &\rEndnotes (1)");
    // This short selection contains no note, and 11 falls back to its name without a number.
    Select(*doc, 0, 1, 2);
    EXPECT_EQ(GetBarLabelText(11), u"Hyperlink");
    EXPECT_EQ(GetBarLabelText(24), u"Footnotes (0) &\rEndnotes (0)");

    // The index doubles as the expected answer: entry 0 is a simple list and entry 1, with
    // \listsimple0, an outline list.
    const std::string lists[2] = {"\\listsimple1", "\\listsimple0"};
    for (int outline = 0; outline < 2; ++outline) {
        TDoc* listDoc = OpenRtf("{\\rtf1\\ansi{\\*\\listtable{\\list" + lists[outline] +
                                "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}"
                                "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                                "\\pard\\ls1 one\\par}");
        ASSERT_NE(listDoc, nullptr);
        Select(*listDoc, 0, 1, 1);
        // Both labels follow the kind of list at the caret, so the numbering label changes too
        // although this list has bullets.
        EXPECT_EQ(GetBarLabelText(16), outline ? u"Bulleted\rOutline List" : u"Bulleted List");
        EXPECT_EQ(GetBarLabelText(17), outline ? u"Numbered\rOutline List" : u"Numbered List");
    }
}

TEST_F(ToolbarPopupsTest, UnderlineColourSwitchesOnASingleUnderlineOnlyWhereThereIsNone)
{
    struct TCase {
        const char* body;
        int32_t color;
        int32_t underline; // afterwards
    } cases[] = {
        {"plain text", ColorAutomatic, ulSingle}, // "Auto" on plain text
        {"plain text", 0x0000FF, ulSingle},
        {"\\uldb doubled", 0x0000FF, ulDouble},
    };
    // Plain text must end up with a single underline, even when the automatic colour is picked,
    // while the doubled text keeps its double one.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.body);
        TDoc* doc = Rtf({c.body});
        Select(*doc, 0, 0, 5);
        PickColor(cmUnderlineColor, c.color);
        EXPECT_EQ(shownCaption, u"Auto");
        EXPECT_EQ(PropAt(*doc, cpUnderline, 2), c.underline);
        // For the automatic colour only the underline itself is checked, not the colour stored
        // with it.
        if (c.color != ColorAutomatic) {
            EXPECT_EQ(PropAt(*doc, cpUnderlineColor, 2), c.color);
        }
    }
    // The brush gets a single underline with a real colour.
    GetCommandManager()->MouseToolMode = mtFormatBrush;
    // An undefined underline means the brush carries no setting for it, so the single underline
    // found afterwards must come from picking the colour.
    FormatBrush().CharFormat[cpUnderline] = PropUndefined;
    PickColor(cmUnderlineColor, 0x00FF00);
    EXPECT_EQ(FormatBrush().CharFormat[cpUnderlineColor], 0x00FF00);
    EXPECT_EQ(FormatBrush().CharFormat[cpUnderline], ulSingle);
}

TEST_F(ToolbarPopupsTest, CellShadingStartsOnTheCommonShadingAndShadesTheSelectedCells)
{
    // The cells a and b are paragraphs 0 and 1, which is how the calls below address them.
    TDoc* doc = OpenRtf("{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell \\row "
                        "\\pard after\\par }");
    // The old selection is cancelled before the caret is moved, so that a single cell is the
    // target, and then the change is announced.
    auto caretIn = [doc](int32_t par) {
        CancelSelection(*doc, 0);
        doc->Caret = TDocPos{par, 0, 0, 0};
        SelectionChanged(*doc);
    };
    caretIn(1);
    // The shading of cell b serves as the plain value for both cells, since neither has been
    // shaded yet.
    const int32_t plain = CommonCellShading(*doc);
    caretIn(0);
    PickColor(cmCellShading, 0x00FFFF);
    EXPECT_EQ(shownCaption, u"(None)");
    EXPECT_EQ(shownColor, plain);
    EXPECT_EQ(CommonCellShading(*doc), 0x00FFFF);
    caretIn(1);
    EXPECT_EQ(CommonCellShading(*doc), plain) << "only the caret's cell";

    // The selection runs from the yellow cell a into the plain cell b, so there is no common
    // shading to mark.
    SetSelection(*doc, 0, 0, 0, 1, 1);
    SelectionChanged(*doc);
    EXPECT_EQ(ColorPopupCurrent(cmCellShading), ColorNone) << "cells that differ mark no colour";
    PickColor(cmCellShading, 0xFF0000);
    // After the pick both cells have the same shading, so the pop-up has a current colour again.
    EXPECT_EQ(ColorPopupCurrent(cmCellShading), 0xFF0000);
}

TEST_F(ToolbarPopupsTest, MenusCarryTheirListsOrSayTheyAreEmpty)
{
    TDoc* doc = Rtf({"text"});
    ASSERT_NE(doc, nullptr);
    TOptionsHolder* o = GetOptionsHolder();
    ASSERT_NE(o, nullptr);
    // Both lists belong to the options shared by the tests; they are copied here and put back once
    // the file menus have been read.
    const std::vector<std::u16string> savedDocs = o->InsertDocs->Items, savedRecent = o->RecentDocs->Items;
    o->InsertDocs->Items.clear();
    EXPECT_EQ(Captions(cmInsertFile), std::vector<std::u16string>{u"(No history)"});
    // The ampersand is there on purpose: a menu would take a single one for an access key, so the
    // caption has to double it.
    o->InsertDocs->Items = {u"/tmp/a&b.rtf"};
    const std::vector<std::u16string> inserted = Captions(cmInsertFile);
    EXPECT_EQ(inserted, (std::vector<std::u16string>{MenuPathCaption(u"/tmp/a&b.rtf"), u"-", u"&File..."}));
    EXPECT_NE(inserted[0].find(u"a&&b"), std::u16string::npos);

    Captions(cmPaste);
    EXPECT_EQ(GetToolbarManager()->GenericMenu->Items()->Count(), 6) << "no clipboard history: the resource items alone";

    // The hook is replaced while the menu is built and put back straight after the captions have
    // been read.
    auto savedOpen = FileBandHooks().OpenDocument;
    FileBandHooks().OpenDocument = [](const std::u16string&, int32_t, uint32_t) { return true; };
    o->RecentDocs->Items = {u"/tmp/recent.rtf"};
    const std::vector<std::u16string> open = Captions(cmOpenDocument);
    FileBandHooks().OpenDocument = savedOpen;
    // This guards the access to entry 4, where the first recent document is expected.
    ASSERT_GE(open.size(), 6u);
    EXPECT_EQ(open[4], MenuPathCaption(u"/tmp/recent.rtf")) << "recent documents follow the separator";
    o->InsertDocs->Items = savedDocs;
    o->RecentDocs->Items = savedRecent;

    // Dates: one entry per format, the default checked, each its format's command.
    TToolbarManager* m = GetToolbarManager();
    // The menus exist since the calls of Captions above, so the generic menu is dropped directly
    // and refilled for the dates.
    button->Command = cmInsertCurrentDate;
    m->DropDown(m->GenericMenu, button.get());
    TMenuItem* root = m->GenericMenu->Items();
    ASSERT_GT(root->Count(), 1);
    int checked = 0;
    for (int i = 0; i < root->Count(); ++i) {
        EXPECT_GE(root->Items(i)->Tag, 4260);
        // Checked counts as 0 or 1, so the sum is the number of ticked entries and must come to
        // exactly one.
        checked += root->Items(i)->Checked;
        EXPECT_FALSE(root->Items(i)->Caption.empty());
    }
    EXPECT_EQ(checked, 1);

    // Languages: the history on top; an entry sets the selection's language
    // and comes first in the history. Only a language with a spell checker
    // (English here) shows the spelling picture.
    FreeSpellcheckObjects();
    // The folder gets a one-word dictionary and a file naming it, both for 1033. The system folder
    // is pointed at another path, so that dictionaries installed on the machine cannot give the
    // second language a checker.
    const std::string spell = ScratchDir() + "/toolbar-spell/";
    SetSpellcheckFolder(zrv::platform::Utf8ToUtf16(spell));
    SetSystemDictionaryFolder(zrv::platform::Utf8ToUtf16(ScratchDir() + "/toolbar-nosystem/"));
    WriteBytes(spell + "en.zlx", EncodeZlx({"text"}, 1033));
    WriteBytes(spell + "en.ssc", Ssc(1033, {"en.zlx"}, {}));
    TLangManager& languages = GetLangManager();
    const std::vector<int32_t> savedHistory = languages.History;
    // 1033 is US English and 1031 German, in that order, so the later move of 1031 to the front
    // can be seen.
    languages.History = {1033, 1031};
    const std::vector<std::u16string> lang = Captions(cmLanguage);
    ASSERT_GE(lang.size(), 4u);
    EXPECT_EQ(lang[0], GetLanguageName(1033));
    EXPECT_EQ(lang[1], GetLanguageName(1031));
    EXPECT_EQ(lang[2], u"-");
    EXPECT_EQ(lang[3], u"&Language...");
    // Without a real picture index the comparison after it would say nothing.
    ASSERT_GT(GetCommandImageIndex(cmSpellcheck), 0);
    EXPECT_EQ(m->GenericMenu->Items()->Items(0)->ImageIndex, GetCommandImageIndex(cmSpellcheck));
    EXPECT_EQ(m->GenericMenu->Items()->Items(1)->ImageIndex, -1);
    // The spelling objects are freed before the folders are set back, so nothing loaded from the
    // scratch folder stays in use.
    FreeSpellcheckObjects();
    SetSpellcheckFolder(u"");
    SetSystemDictionaryFolder(u"/usr/share/hunspell/");
    Select(*doc, 0, 0, 4);
    // The menu still holds the language entries from Captions, and entry 1 is German. Running it
    // sets the language of the four selected characters.
    SetLanguageItem(m->GenericMenu->Items()->Items(1));
    SelectionChanged(*doc);
    EXPECT_EQ(PropAt(*doc, cpLanguage, 1), 1031);
    EXPECT_EQ(languages.History.front(), 1031);
    languages.History = savedHistory;
}

TEST_F(ToolbarPopupsTest, MenuColumnsHoldAtMostTwelveAndWhatFits)
{
    // This is the allowance taken off the room before the items are counted; adding it in two of
    // the cases makes exactly 60 and 10 available.
    const int six = ScaleByUIFont(6);
    struct TCase {
        int count, room, height, columns, per;
    } cases[] = {
        {18, 1000, 20, 2, 9},         // twelve at most, shared out evenly
        {5, 1000, 20, 1, 5},
        {10, six + 60, 20, 4, 3},     // three fit: four columns, the last shorter
        {8, six + 10, 20, 8, 1},      // not even one fits: one per column
        {0, 1000, 20, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.count * 1000 + c.room);
        // The items per column are limited by the room divided by the height and by twelve. For 10
        // items in 60 at height 20, three fit a column, so four columns are needed and the last
        // holds one. With 18 items the limit of twelve gives two columns, evened out to 9 each.
        const TMenuColumns got = ArrangeMenuColumns(c.count, c.room, c.height);
        EXPECT_EQ(got.Columns, c.columns);
        EXPECT_EQ(got.PerColumn, c.per);
    }
}

TEST_F(ToolbarPopupsTest, UnderlineAndColumnsPopupsApplyTheCellChosen)
{
    TDoc* doc = Rtf({"some words"});
    Select(*doc, 0, 0, 4);
    static int cells = 0;
    zrv::test::WhenShown<TGridPopup>([](TGridPopup* g) {
        cells = g->Count;
        // The index counts from 0, and UnderlineMenuStyle(3) below confirms that it stands for the
        // double underline.
        g->Choose(3); // double underline; "Left" of the columns
    });
    button->Command = cmUnderline;
    GetToolbarManager()->DropGridPopup(button.get());
    EXPECT_EQ(cells, 18);
    EXPECT_EQ(UnderlineMenuStyle(3), ulDouble);
    EXPECT_EQ(PropAt(*doc, cpUnderline, 1), ulDouble);
    // Offset 6 is in "words", outside the selected "some".
    EXPECT_NE(PropAt(*doc, cpUnderline, 6), ulDouble);

    const int steps = doc->UndoHistory->Count();
    button->Command = cmColumns;
    // This replaces the first answer; for the columns, the number of cells and the meaning of an
    // index are different.
    zrv::test::WhenShown<TGridPopup>([](TGridPopup* g) {
        cells = g->Count;
        g->Choose(1); // three columns
    });
    GetToolbarManager()->DropGridPopup(button.get());
    EXPECT_EQ(cells, 8);
    ASSERT_GE(doc->Sections->Count(), 1);
    EXPECT_EQ(doc->Sections.At(0)->Format.ColumnCount, 3);
    EXPECT_EQ(doc->UndoHistory->Count(), steps + 1) << "one step";

    // An index of -1 closes the pop-up without a choice, so the number of steps must stay as it
    // was.
    zrv::test::WhenShown<TGridPopup>([](TGridPopup* g) { g->Choose(-1); });
    GetToolbarManager()->DropGridPopup(button.get());
    EXPECT_EQ(doc->UndoHistory->Count(), steps + 1) << "closing chooses nothing";
}

// The one pop-up serves every picture drop-down: each opening shows its
// window as large as that drop-down's cells, whatever it held before.
TEST_F(ToolbarPopupsTest, APictureDropDownShowsAllItsCellsAfterAnotherOne)
{
    Rtf({"some words"});
    static std::vector<std::pair<RECT, RECT>> shown; // client, last cell
    shown.clear();
    // The underline pop-up stands between two openings for columns, so the window has to change
    // its size in both directions.
    for (int32_t command : {cmColumns, cmUnderline, cmColumns}) {
        SCOPED_TRACE(command);
        button->Command = command;
        zrv::test::WhenShown<TGridPopup>([](TGridPopup* g) {
            // The size is measured while the pop-up is open. Extra entries are numbered after the
            // cells, so the last index is the count plus the extras less one.
            RECT client{};
            GetClientRect(g->Handle(), &client);
            shown.push_back({client, g->ItemRect(g->Count + int(g->Extras.size()) - 1)});
            g->Choose(-1);
        });
        GetToolbarManager()->DropGridPopup(button.get());
    }
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& [client, last] : shown) {
        EXPECT_GE(client.right, last.right);
        EXPECT_GE(client.bottom, last.bottom);
    }
    // Two different heights show that the sizes compared above really changed between openings.
    EXPECT_NE(shown[0].first.bottom, shown[1].first.bottom) << "the underline styles stand in more rows";
}

} // namespace

namespace {

TEST_F(ToolbarPopupsTest, QuickTablesKeepTheirPreviewsUntilAFileChangesAndEndInMoreWhenTooMany)
{
    // Trailing tables go once the columns would pass the monitor.
    struct TCase {
        // The number per column is the room divided by the height, rounded down: 1000 / 134 gives
        // 7 and 300 / 134 gives 2. That times the columns across is the limit, and 0 across still
        // counts as one column, so two of three tables are kept.
        int count, room, height, across, kept;
    } cases[] = {
        {6, 1000, 134, 4, 6},
        {60, 1000, 134, 4, 28}, // seven fit a column: four columns of seven
        {60, 300, 134, 4, 8},   // two a column
        {3, 300, 134, 0, 2},    // one column at least
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FitMenuColumns(c.count, c.room + ScaleByUIFont(6), c.height, c.across), c.kept)
            << c.count << " " << c.room;

    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders.
    const fs::path dir = fs::temp_directory_path() / ("zrv-quick-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Tables" / "More");
    TOptionsHolder* o = GetOptionsHolder();
    const std::u16string savedFolder = o->ClipLibraryFolder;
    o->ClipLibraryFolder = zrv::platform::Utf8ToUtf16(dir.string());
    auto write = [&](const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    };
    const std::string table = "{\\rtf1\\ansi \\trowd\\cellx1000\\pard\\intbl a\\cell \\row }";
    write(dir / "Tables" / "b.rtf", table);
    // The content is not a readable document, yet the file must be listed, since the list goes by
    // the extension.
    write(dir / "Tables" / "More" / "a.docx", "not a document");
    write(dir / "Tables" / "notes.txt", "no table");
    TToolbarManager* m = GetToolbarManager();
    EXPECT_TRUE(m->RefreshQuickTables());
    ASSERT_EQ(m->QuickTables.size(), 2u) << "rtf, doc and docx files, subfolders too";
    EXPECT_NE(m->QuickTables[0].Path.find(u"More/a.docx"), std::u16string::npos);
    ASSERT_NE(m->QuickTables[1].Preview, nullptr);
    EXPECT_EQ(m->QuickTables[1].Preview->Width(), ScaleByDpi(250));
    // The earlier preview is kept so that the next refresh can be shown to leave the very same one
    // in place.
    const auto preview = m->QuickTables[1].Preview;
    EXPECT_FALSE(m->RefreshQuickTables()) << "nothing changed: the previews stay";
    EXPECT_EQ(m->QuickTables[1].Preview, preview);
    // Same write time, another size: rendered again.
    const auto time = fs::last_write_time(dir / "Tables" / "b.rtf");
    write(dir / "Tables" / "b.rtf", table + " ");
    // Writing the file changed its time, so the old time is set again afterwards. Only the length
    // then differs, by the one space added.
    fs::last_write_time(dir / "Tables" / "b.rtf", time);
    EXPECT_TRUE(m->RefreshQuickTables());
    // The option is put back before the folder it pointed to is deleted.
    o->ClipLibraryFolder = savedFolder;
    fs::remove_all(dir);
}

} // namespace

namespace {

TEST_F(ToolbarPopupsTest, TheFormatBrushDropDownAppliesAnItemOrLoadsItIntoTheBrush)
{
    // The palette is shared, so it is dropped and loaded with its default, whatever an earlier
    // test left in it.
    FreeFormatPalette();
    TFormatPalette& palette = GetFormatPalette();
    palette.LoadDefault();
    TDoc* doc = Rtf({"plain words"});
    Select(*doc, 0, 0, 5);
    static int cells = 0;
    static std::vector<std::u16string> extras;
    zrv::test::WhenShown<TGridPopup>([](TGridPopup* g) {
        cells = g->Count;
        extras = g->Extras;
        // The first palette item gets no cell, so cell index 1 stands for item 2.
        g->Choose(1); // the palette's item 2, italic
    });
    button->Command = cmFormatBrush;
    GetToolbarManager()->DropGridPopup(button.get());
    EXPECT_EQ(cells, palette.Count() - 1) << "every item but the first";
    EXPECT_TRUE(extras.empty());
    EXPECT_EQ(PropAt(*doc, cpItalic, 1), 1);
    EXPECT_NE(PropAt(*doc, cpItalic, 7), 1);
    EXPECT_NE(GetCommandManager()->MouseToolMode, mtFormatBrush);

    // Without a selection the brush takes the item.
    Select(*doc, 0, 2, 2);
    // The hook set above is still in place and chooses the same cell. With a bare caret there is
    // no text to format, so the item goes into the brush and the brush is switched on.
    GetToolbarManager()->DropGridPopup(button.get());
    EXPECT_EQ(GetCommandManager()->MouseToolMode, mtFormatBrush);
    EXPECT_TRUE(palette.IsInBrush(2));

    // Text that cannot be read as a palette leaves it without items. The pop-up then has no cells
    // and a single extra entry, and choosing that has index 0.
    palette.LoadFromText("not a palette");
    zrv::test::WhenShown<TGridPopup>([](TGridPopup* g) {
        cells = g->Count;
        extras = g->Extras;
        g->Choose(0);
    });
    GetToolbarManager()->DropGridPopup(button.get());
    EXPECT_EQ(cells, 0);
    EXPECT_EQ(extras, std::vector<std::u16string>{u"(Empty)"});
    FreeFormatPalette();
}

TEST_F(ToolbarPopupsTest, TheFontPreviewShowsTheSampleOrSaysTheFontIsMissing)
{
    EnsureFontManager();
    std::u16string installed;
    // The first installed font that is not a symbol font will do, because the test must run
    // whatever fonts the machine has.
    for (const TRegFont* f : FontRegistry)
        if (f->Installed && !f->Symbol) {
            installed = f->Name;
            break;
        }
    ASSERT_FALSE(installed.empty());
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 100);
    // The form owns the combo box and deletes it, so a bare new is enough. The hints are declared
    // after the form and are therefore destroyed before it.
    auto* combo = new TCommandBarComboBox(&form);
    combo->Command = cmSetFont;
    combo->SetParent(&form);
    combo->SetItems({installed, u"No Such Font Here"});
    GetToolbarManager()->GetActiveSettings().ShowPreviews = true;
    // The hint starts 230 wide and 50 high. The drawing function may enlarge it while an item is
    // highlighted, and that growth is what the test measures.
    TComboBoxHint hint(
        combo, [](TComboBoxHint& h, HDC dc, int index) { GetToolbarManager()->DrawComboPreview(h, dc, index); }, 50,
        230);
    Rtf({"abc"});
    hint.ItemHighlighted(0);
    const int sampleWidth = hint.Width();
    EXPECT_GE(hint.Height(), 50);
    hint.ItemHighlighted(1);
    // "The "No Such Font Here" font is unavailable on this system" needs more room.
    EXPECT_GT(hint.Width(), sampleWidth);
    EXPECT_GT(hint.Width(), 230);
    // Without previews the pop-up is left as it is.
    GetToolbarManager()->GetActiveSettings().ShowPreviews = false;
    TComboBoxHint plain(
        combo, [](TComboBoxHint& h, HDC dc, int index) { GetToolbarManager()->DrawComboPreview(h, dc, index); }, 50,
        230);
    // The missing font made the first hint wider, so an unchanged 230 here shows that the setting
    // is obeyed.
    plain.ItemHighlighted(1);
    EXPECT_EQ(plain.Width(), 230);
}

// The preview pop-up a combo box owns.
TComboBoxHint* HintOf(TComboBox* box)
{
    // The preview is found through the components the box owns. Null means that no preview was
    // attached, so callers check for it.
    for (int i = 0; i < box->ComponentCount(); ++i)
        if (auto* h = dynamic_cast<TComboBoxHint*>(box->Components(i)))
            return h;
    return nullptr;
}

// Whether the shown hint has dark ink left of its middle.
bool HintHasInk(TComboBoxHint& hint)
{
    // Every third pixel is looked at, leaving out a border of two. A pixel is dark when its three
    // channels add up to less than 288: 0x505050 gives 240 and counts, 0x808080 gives 384 and does
    // not.
    for (int y = 2; y < hint.Height() - 2; y += 3)
        for (int x = 2; x < hint.Width() / 2; x += 3) {
            const uint32_t c = zrv::platform::testing::GrabPixel(hint.Handle(), x, y);
            if (c != 0xFFFFFFFF && (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 3 * 0x60)
                return true;
        }
    return false;
}

TEST_F(ToolbarPopupsTest, DialogFontBoxesPreviewTheirOwnSample)
{
    const auto savedAttach = DialogHooks().AttachFontPreview;
    // The hook has to be in place before the dialogs are built, as their font boxes are expected
    // to own a hint from the start.
    DialogHooks().AttachFontPreview = AttachFontBoxPreview;
    GetToolbarManager()->GetActiveSettings().ShowPreviews = true;
    AddFontResourceExW(zrv::platform::Utf8ToUtf16(DataPath("fonts/ZrvTwenty.ttf")), 0x10, nullptr);
    // The font list is read again after the test font has been added, otherwise the boxes would
    // not offer it. What was remembered about the characters of fonts is dropped as well.
    EnsureFontManager().RefreshFonts();
    ForgetFontCharacters();
    Rtf({"abc"});
    {
        // Drop cap: the letters at six times the size; "(current font)" names no font.
        TDropCapSettings record;
        record.Position = 1;
        record.Lines = 3;
        TDropCapForm cap(nullptr, record, u"", u"W");
        TComboBoxHint* hint = HintOf(cap.FntBx);
        ASSERT_NE(hint, nullptr);
        // Entry 0 leaves the hint at its starting size, which the growth for a real font below is
        // set against.
        hint->ItemHighlighted(0);
        EXPECT_EQ(hint->Width(), 230);
        EXPECT_EQ(hint->Height(), 50);
        const auto& items = cap.FntBx->Items();
        const auto twenty = std::find(items.begin(), items.end(), u"ZrvTwenty");
        ASSERT_NE(twenty, items.end());
        hint->ItemHighlighted(int(twenty - items.begin()));
        EXPECT_GT(hint->Height(), 100);
    }
    {
        // Symbols: the chosen character at 32 points, or a blank in a font without it.
        TInsertSymbolForm symbols(nullptr, 1);
        TComboBoxHint* hint = HintOf(symbols.FontCmbBx);
        ASSERT_NE(hint, nullptr);
        const auto& items = symbols.FontCmbBx->Items();
        // A font that is not found gives an index equal to the number of items, which the next
        // assertion catches.
        const int twenty = int(std::find(items.begin(), items.end(), u"ZrvTwenty") - items.begin());
        ASSERT_LT(twenty, int(items.size()));
        struct Case {
            char16_t Code;
            bool Ink;
        };
        // The test font has a glyph for B and none for z, so the same box must show ink once and a
        // blank once.
        for (const Case c : {Case{u'B', true}, Case{u'z', false}}) {
            SCOPED_TRACE(int(c.Code));
            // The character is set before the item is highlighted, since the sample is made from
            // the current code.
            symbols.CharMap->CurrentCode = c.Code;
            hint->ShowBeside();
            hint->ItemHighlighted(twenty);
            // Waiting messages are handled first, so that the hint has been painted before its
            // pixels are read.
            zrv::platform::testing::Pump();
            EXPECT_EQ(HintHasInk(*hint), c.Ink);
            hint->HideHint();
        }
    }
    // The hook is shared by all dialogs, so the former one is put back once both forms are gone.
    DialogHooks().AttachFontPreview = savedAttach;
}

} // namespace
