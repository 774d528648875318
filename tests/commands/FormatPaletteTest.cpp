// The Format Palette offscreen: the built-in items, item names, deleting,
// the settings value round trip and the item hot keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/FormatPalette.h"
#include "commands/HotKeys.h"
#include "commands/ObjectBand.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "foundation/Fonts.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "tests/commands/RtfCommandFixture.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

namespace {

class FormatPaletteTest : public zrv::test::RtfCommandFixture {
protected:
    void SetUp() override
    {
        RtfCommandFixture::SetUp();
        savedHotKeyHooks = HotKeyHooks();
        savedSave = OptionsHooks().SaveFormatPalette;
        FreeFormatPalette();
        Yes() = true;
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Messages().push_back(text);
            return int(Yes() ? mrYes : mrNo);
        };
        InstallFormatPalette();
        P = &GetFormatPalette();
        P->LoadDefault();
    }
    void TearDown() override
    {
        FreeFormatPalette();
        HotKeyHooks() = savedHotKeyHooks;
        OptionsHooks().SaveFormatPalette = savedSave;
        RtfCommandFixture::TearDown();
    }
    static bool& Yes()
    {
        static bool yes = true;
        return yes;
    }
    std::vector<std::u16string> Names() const
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < P->Count(); ++i)
            names.push_back(P->Item(i)->Name);
        return names;
    }
    // The settings file as written at exit, read back.
    std::string SavedValue()
    {
        const std::u16string file = Utf8ToUtf16(zrv::test::ScratchDir() + "/palette.ini");
        {
            TIniFile ini(file, true, true);
            ini.SelectKey("General");
            OptionsHooks().SaveFormatPalette(&ini);
            EXPECT_TRUE(ini.Save());
        }
        TIniFile ini(file, true, false);
        ini.SelectKey("General");
        return ini.ReadLongText("FormatPalette", "");
    }
    TFormatPalette* P = nullptr;
    THotKeyHooks savedHotKeyHooks;
    decltype(OptionsHooks().SaveFormatPalette) savedSave = nullptr;
};

TEST_F(FormatPaletteTest, TheDefaultHoldsTheTwentyTwoItemsWithTheirFormats)
{
    EXPECT_EQ(Names(), (std::vector<std::u16string>{
                           u"No formatting", u"Bold", u"Italic", u"Bold Italic", u"Bold Red", u"Underline",
                           u"Strikethrough", u"Arial", u"Verdana", u"Times New Roman", u"Font Size 8pt",
                           u"Font Size 10pt", u"Font Size 12pt", u"Font Size 14pt", u"Condensed", u"Expanded",
                           u"Internet Address", u"Shadow", u"Outline", u"Shadow+Outline", u"Embossed", u"Engraved"}));
    EXPECT_FALSE(P->Stored);
    auto defined = [&](int item) {
        TCharFormat c;
        TParFormat p;
        P->ItemFormats(item, c, p);
        std::vector<std::pair<int, int32_t>> out;
        for (int k = 0; k < CharPropCount; ++k)
            if (c[k] != PropUndefined)
                out.push_back({k, c[k]});
        EXPECT_TRUE(IsParFormatUndefined(p)) << Utf16ToUtf8(P->Item(item)->Name);
        return out;
    };
    using Props = std::vector<std::pair<int, int32_t>>;
    EXPECT_EQ(defined(0), Props{});
    EXPECT_EQ(defined(3), (Props{{cpBold, 1}, {cpItalic, 1}}));
    EXPECT_EQ(defined(12), (Props{{cpSize, 24}})) << "stated although the base has it";
    EXPECT_EQ(defined(13), (Props{{cpSize, 28}}));
    EXPECT_EQ(defined(14), (Props{{cpSpacing, -25}}));
    ASSERT_EQ(defined(9).size(), 1u);
    EXPECT_EQ(defined(9)[0].first, int(cpFont));
    EXPECT_EQ(RegFontOfHandle(defined(9)[0].second)->Name, u"Times New Roman");
    const Props address = defined(16);
    ASSERT_EQ(address.size(), 2u);
    EXPECT_EQ(address[0].first, int(cpUnderline));
    EXPECT_EQ(address[1].first, int(cpColor));
    EXPECT_EQ(address[1].second & 0xFFFFFF, 0xFF0000) << "blue";
}

TEST_F(FormatPaletteTest, NamesOfNewAndRenamedItems)
{
    P->AddItem(nullptr);
    P->AddItem(nullptr);
    P->AddItem(nullptr);
    EXPECT_EQ(Names().back(), u"Format 3");
    P->DeleteItem(P->Count() - 2);
    EXPECT_TRUE(P->Stored);
    EXPECT_EQ(P->NewItemName(), u"Format 2");
    const int added = P->AddItem(nullptr);
    EXPECT_EQ(added, P->Count() - 1);
    EXPECT_EQ(P->Selected, added) << "the new item is selected";
    EXPECT_EQ(Names().back(), u"Format 2");

    struct Case {
        std::u16string name;
        bool accepted;
        const char* message;
    } cases[] = {
        {u"", false, "This value cannot be blank."},
        {std::u16string(255, u'n'), true, ""},
        {std::u16string(256, u'n'), false, "Format name cannot be longer than 255 characters."},
        {u"bold", false, "The Format Palette already includes a format with the \"bold\" name."},
        {u"Italic", true, ""}, // the item's own name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Messages().clear();
        EXPECT_EQ(CheckPaletteItemName(*P, 2, c.name), c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].rfind(c.message, 0), 0u) << Messages()[0];
        }
    }
}

TEST_F(FormatPaletteTest, DeletingKeepsTheSelectionInPlace)
{
    const int n = P->Count();
    P->Selected = 4;
    ExecutePaletteCommand(cmDeletePaletteFormat);
    EXPECT_EQ(P->Count(), n - 1);
    EXPECT_EQ(P->Selected, 4);
    EXPECT_EQ(P->Item(4)->Name, u"Underline");
    Yes() = false;
    ExecutePaletteCommand(cmDeletePaletteFormat);
    EXPECT_EQ(P->Count(), n - 1) << "No keeps the item";
    Yes() = true;
    P->Selected = P->Count() - 1;
    ExecutePaletteCommand(cmDeletePaletteFormat);
    EXPECT_EQ(P->Selected, P->Count() - 1) << "the item before the last one";
    EXPECT_EQ(P->Item(P->Selected)->Name, u"Embossed");
    while (P->Count() > 1)
        P->DeleteItem(0);
    P->DeleteItem(0);
    EXPECT_EQ(P->Count(), 0);
    EXPECT_EQ(P->Selected, -1);
}

TEST_F(FormatPaletteTest, AChangedPaletteSurvivesTheSettingsAndRestoringDropsIt)
{
    EXPECT_EQ(SavedValue(), "") << "the default is not written";
    TCharFormat bold;
    SetCharFormatUndefined(bold);
    bold[cpBold] = 1;
    P->AddItem(&bold);
    P->Item(P->Count() - 1)->HotKey = int32_t(MakeHotKey(hkCtrl | hkAlt, 'B'));
    const std::string first = SavedValue();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.find_first_of("\r\n"), std::string::npos);
    ASSERT_TRUE(P->LoadFromText(first));
    EXPECT_EQ(P->Count(), 23);
    EXPECT_EQ(P->Item(22)->Name, u"Format 1");
    EXPECT_EQ(P->Item(22)->HotKey, int32_t(MakeHotKey(hkCtrl | hkAlt, 'B')));
    EXPECT_EQ(P->Item(22)->CharFormat[cpBold], 1);
    EXPECT_EQ(SavedValue(), first) << "byte for byte";

    P->Selected = 3;
    ExecutePaletteCommand(cmRestoreDefaultFormatPalette);
    EXPECT_EQ(P->Count(), 22);
    EXPECT_EQ(P->Selected, 0);
    EXPECT_EQ(SavedValue(), "") << "the old palette does not come back at the next start";
    EXPECT_FALSE(P->LoadFromText("not a palette at all"));
    EXPECT_EQ(P->Count(), 0) << "an unreadable palette leaves an empty one";
}

TEST_F(FormatPaletteTest, AnItemsHotKeyFormatsTheSelection)
{
    InstallObjectBand();
    TDoc* doc = OpenRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard plain words\\par}");
    const uint32_t key = MakeHotKey(hkCtrl | hkAlt, 'I');
    P->Item(2)->HotKey = int32_t(key);
    EXPECT_TRUE(HotKeyHooks().PaletteUsesKey(key));
    EXPECT_FALSE(HotKeyHooks().PaletteUsesKey(MakeHotKey(hkCtrl | hkAlt, 'J')));
    SelectionOf(*doc).SetSingleRange(0, 0, 0, 5);
    ASSERT_TRUE(HotKeyHooks().ApplyPaletteHotKey(key));
    TCharFormat at;
    GetCharFormatAt(*doc, 0, 1, at);
    EXPECT_EQ(at[cpItalic], 1);
    GetCharFormatAt(*doc, 0, 7, at);
    EXPECT_NE(at[cpItalic], 1);
    EXPECT_TRUE(HasSelection(*doc)) << "the selection stays";
    DropPaletteHotKey(key);
    EXPECT_FALSE(HotKeyHooks().PaletteUsesKey(key));
}

} // namespace
