#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/CommandTable.h"
#include "document/Doc.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/Folders.h"
#include "resources/CommandIds.h"
#include "tests/commands/CommandsTestEnv.h"

namespace {

using zrv::test::CommandFixture;

std::vector<std::pair<int, int32_t>>& Routed()
{
    static std::vector<std::pair<int, int32_t>> r;
    return r;
}

template <int Band>
void Record(int32_t id)
{
    Routed().push_back({Band, id});
}

template <int... B>
void RegisterAll(std::integer_sequence<int, B...>)
{
    (RegisterBandExecutor(TCommandBand(B), Record<B>), ...);
}

class CommandManagerTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        Routed().clear();
        RegisterAll(std::make_integer_sequence<int, CommandBandCount>());
    }
};

TEST_F(CommandManagerTest, EachIdReachesItsBandOrNoneAndActivityIsAlwaysNoted)
{
    AddDoc();
    struct TCase {
        int32_t id;
        int band; // -1: no executor
    } cases[] = {
        {99, -1},     {100, 0},     {2999, 0},   {3000, 1},      {5999, 1},      {6000, 2},
        {11999, 3},   {12000, 4},   {14999, 4},  {15000, 5},     {17999, 5},     {18000, -1},
        {89999, -1},  {90000, 6},   {92999, 6},  {93000, -1},    {100000, 7},    {102999, 7},
        {103000, -1}, {-5, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(BandOfCommand(c.id), c.band < 0 ? TCommandBand::None : TCommandBand(c.band));
        Routed().clear();
        const int before = Activity();
        const bool enabled = IsCommandEnabled(c.id);
        ExecuteCommand(c.id);
        EXPECT_EQ(Activity(), before + 1);
        if (c.band < 0 || !enabled) {
            EXPECT_TRUE(Routed().empty());
        } else {
            ASSERT_EQ(Routed().size(), 1u);
            EXPECT_EQ(Routed()[0].first, c.band);
            EXPECT_EQ(Routed()[0].second, c.id);
        }
    }
}

TEST_F(CommandManagerTest, DisabledIdNeverReachesItsExecutorAndItsReasonIsShown)
{
    // No document: Save is unavailable because there is none.
    const int before = Activity();
    EXPECT_FALSE(ExecuteCommand(cmSaveDocument));
    EXPECT_TRUE(Routed().empty());
    EXPECT_EQ(Activity(), before + 1);
    EXPECT_EQ(GetUnavailableReasonText(), u"there is no active document");

    // An unmodified document does not need saving.
    AddDoc();
    EXPECT_FALSE(ExecuteCommand(cmSaveDocument));
    EXPECT_TRUE(Routed().empty());
    EXPECT_EQ(GetUnavailableReasonText(), u"the active document doesn't require saving");
    int32_t help = -1;
    const std::u16string hint = GetCommandRichHint(180, help);
    EXPECT_NE(hint.find(u"^p^p^DThis command is currently unavailable because the active document doesn't "
                        u"require saving.^A"),
              std::u16string::npos)
        << std::string(hint.begin(), hint.end());

    Active()->Modified = 1;
    EXPECT_TRUE(ExecuteCommand(cmSaveDocument));
    ASSERT_EQ(Routed().size(), 1u);
    EXPECT_EQ(Routed()[0].second, 180);
}

TEST_F(CommandManagerTest, ToolbarCustomisationRefusesAllButToolbarOptions)
{
    TDoc* doc = AddDoc();
    doc->Modified = 1;
    static bool customizing = false;
    CommandHooks().CustomizingToolbars = [] { return customizing; };
    customizing = true;
    EXPECT_FALSE(IsCommandEnabled(cmSaveDocument));
    EXPECT_FALSE(ExecuteCommand(cmSaveDocument));
    EXPECT_TRUE(Routed().empty());
    for (int32_t id = cmCompactButtonSpacing; id <= 1506; ++id)
        EXPECT_TRUE(IsCommandEnabled(id)) << id;
    EXPECT_FALSE(IsCommandEnabled(1507));
    int32_t help = 0;
    const std::u16string hint = GetCommandRichHint(180, help);
    EXPECT_EQ(hint.find(u"unavailable because"), std::u16string::npos);
    customizing = false;
    EXPECT_TRUE(IsCommandEnabled(cmSaveDocument));
}

TEST_F(CommandManagerTest, UnregisteredBandRunsNothing)
{
    AddDoc();
    RegisterBandExecutor(TCommandBand::Font, nullptr);
    Routed().clear();
    EXPECT_FALSE(ExecuteCommand(cmBold));
    EXPECT_TRUE(Routed().empty());
}

TEST_F(CommandManagerTest, NamesAliasesComputedNamesHotKeysAndCategories)
{
    static const auto keys = [](int32_t id) -> std::u16string {
        switch (id) {
        case cmNewBookmark: return u"Shift+Alt+B";
        case cmOpenFontListBox: return u"Ctrl+Shift+F";
        case cmSaveDocument: return u"Ctrl+S";
        default: return {};
        }
    };
    CommandHooks().HotKeyText = [](int32_t id) { return keys(id); };
    TCommandManager& m = *GetCommandManager();
    struct TCase {
        int32_t id;
        uint32_t flags;
        const char16_t* name;
    } cases[] = {
        {180, 0, u"Save document"},
        {180, cnWithHotKey, u"Save document (Ctrl+S)"},
        {180, cnWithHotKey | cnWithCategory, u"Save document (Ctrl+S) (Category: File)"},
        {4537, cnWithHotKey, u"New bookmark (Shift+Alt+B)"},
        {5301, 0, u"New index entry"},
        {4546, cnWithCategory, u"Back (Category: Hyperlink History)"},
        {1311, cnWithCategory, u"New document project (Category: File)"},
        {660, 0, u"Install as portable"},
        {4225, 0, u"Previous find"},
        {4226, 0, u"Next find"},
        {12345, 0, u"Unknown command"},
        {12345, cnEmptyWhenUnnamed | cnWithHotKey | cnWithCategory, u""},
        {150100, 0, u"Toolbar separator"},
        {212100, 0, u"Font"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m.GetCommandName(c.id, c.flags), c.name);
    }
    EXPECT_EQ(GetCommandHotKeyText(212100), u"Ctrl+Shift+F");
    GetCommandManager()->BrowseTarget = 12;
    EXPECT_EQ(m.GetCommandName(cmBrowseNext, 0), u"Next table");
    GetCommandManager()->BrowseTarget = 0;
    const TProgramLocation installed = ProgramLocation();
    TProgramLocation portable = installed;
    portable.Portable = true;
    SetProgramLocation(portable);
    EXPECT_EQ(m.GetCommandName(cmInstallPortable, 0), u"Install as non-portable");
    SetProgramLocation(installed);
    EXPECT_EQ(m.GetCommandName(cmInstallPortable, 0), u"Install as portable");
}

TEST(CommandTable, NameTableAndCategories)
{
    EXPECT_EQ(IdTableCount(CommandNameTable()), 555);
    EXPECT_EQ(GetBarByPersistentId(28), 13);
    EXPECT_EQ(GetBarByPersistentId(1), 0);
    EXPECT_EQ(GetBarByPersistentId(99), 255);
    EXPECT_EQ(CategoryNameOneLine(12), u"Table of Contents");
    // Every category command has a name, computed or from the table (124
    // too, so the Hot Keys dialog never lists an unknown command).
    for (int c = 0; c < CommandCategoryCount; ++c)
        for (int32_t id : CommandCategories[c].Commands)
            EXPECT_FALSE(GetCommandManager()->GetCommandName(id, cnEmptyWhenUnnamed).empty()) << c << " " << id;
}

struct TFakeStrings {
    std::vector<std::pair<std::u16string, TObject*>> Items;
    int IndexOfObject(TObject* o) const
    {
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i].second == o)
                return int(i);
        return -1;
    }
    void AddObject(const std::u16string& s, TObject* o) { Items.push_back({s, o}); }
};

TEST_F(CommandManagerTest, RichHintCarriesNameKeyLongHintAndHelpTopic)
{
    AddDoc();
    CommandHooks().HotKeyText = [](int32_t id) { return std::u16string(id == cmSaveDocument ? u"Ctrl+S" : u""); };
    int32_t help = -1;
    const std::u16string hint = GetCommandRichHint(647, help);
    EXPECT_EQ(help, 233000);
    EXPECT_EQ(hint.rfind(u"^bFactory settings^d^p^p", 0), 0u);
    EXPECT_EQ(hint.find(u"233000"), std::u16string::npos);
    EXPECT_NE(hint.find(u"^p^pPress ^bF1^d for more details."), std::u16string::npos);
    const std::u16string save = GetCommandRichHint(180, help);
    EXPECT_EQ(help, 0);
    EXPECT_EQ(save.rfind(u"^bSave document^d     ^b^CCtrl+S^d^p^p", 0), 0u);
    EXPECT_EQ(save.find(u"Press ^bF1"), std::u16string::npos);
}

TEST(CommandTable, AddCategoryCommandsSkipsIdsAlreadyListed)
{
    // Font (2) and Paragraph (3) both offer 3510 and 3511.
    TFakeStrings list;
    AddCategoryCommands(list, (1u << 2) | (1u << 3));
    const size_t expected = CommandCategories[2].Commands.size() + CommandCategories[3].Commands.size() - 2;
    EXPECT_EQ(list.Items.size(), expected);
    EXPECT_EQ(list.Items[0].first, u"Font");
    EXPECT_EQ(reinterpret_cast<intptr_t>(list.Items[0].second), 212100);
}

TEST(CommandTable, HelpContextSuffix)
{
    struct TCase {
        const char16_t* hint;
        const char16_t* text;
        int32_t topic;
    } cases[] = {
        {u"Saves the document.#181000", u"Saves the document.", 181000},
        {u"Ends with a full stop.233000", u"Ends with a full stop", 233000},
        {u"No topic.", u"No topic.", 0},
        {u"", u"", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.hint, c.hint + std::char_traits<char16_t>::length(c.hint)));
        std::u16string s = c.hint;
        EXPECT_EQ(SplitHelpContext(s), c.topic);
        EXPECT_EQ(s, c.text);
    }
}

TEST_F(CommandManagerTest, TargetStackFallsBackToTheActiveDocument)
{
    TDoc* a = AddDoc();
    TDoc* b = NewDocWithoutForm();
    EXPECT_EQ(GetCommandTargetDoc(), a);
    PushCommandTargetDoc(b);
    EXPECT_EQ(GetCommandTargetDoc(), b);
    PushCommandTargetDoc(nullptr);
    EXPECT_EQ(GetCommandTargetDoc(), a);
    PopCommandTargetDoc();
    EXPECT_EQ(GetCommandTargetDoc(), b);
    PopCommandTargetDoc();
    EXPECT_EQ(GetCommandTargetDoc(), a);
    delete b;
}

TEST_F(CommandManagerTest, UndoAndRedoNamesCarryTheStepName)
{
    TDoc* doc = AddDoc();
    EXPECT_FALSE(IsCommandEnabled(cmUndo));
    EXPECT_EQ(GetUndoRedoStepName(3840), u"");
    TParFormat f;
    SetParFormatUndefined(f);
    SetParAttr(f, ppAlign, paCenter);
    SetSelection(*doc, 0, 0, 0, 0, 0);
    PerformOperation(doc, TOpFormatParagraphs{.Fragment = &SelectionRanges(*doc), .Format = &f});
    EXPECT_EQ(GetUndoRedoStepName(3840), u"format paragraph");
    EXPECT_EQ(GetUndoRedoStepName(3860), u"");
    UndoStep(doc, false);
    EXPECT_EQ(GetUndoRedoStepName(3840), u"");
    EXPECT_EQ(GetUndoRedoStepName(3860), u"format paragraph");
}

TEST_F(CommandManagerTest, ClipboardCommandsFollowSelectionAndClipboardState)
{
    TDoc* doc = AddDoc();
    doc->Par(0)->AppendText(u"Hello world");
    static bool hasData = false;
    static int reads = 0;
    CommandHooks().ReadClipboardState = [](bool& data, uint8_t& shape) {
        ++reads;
        data = hasData;
        shape = 255;
        return true;
    };
    struct TCase {
        bool selection, clipboard;
        bool cut, copy, paste, del;
    } cases[] = {
        {false, false, false, false, false, true},
        {true, false, true, true, false, true},
        {false, true, false, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection << c.clipboard);
        SetSelection(*doc, 0, 0, 0, c.selection ? 5 : 0, 0);
        hasData = c.clipboard;
        GetCommandManager()->StateFlags |= csfClipboardChanged;
        EXPECT_EQ(IsCommandEnabled(cmCut), c.cut);
        EXPECT_EQ(IsCommandEnabled(cmCopy), c.copy);
        EXPECT_EQ(IsCommandEnabled(cmDelete), c.del);
        EXPECT_EQ(IsCommandEnabled(cmPaste), c.paste);
        if (!c.clipboard) {
            EXPECT_EQ(GetUnavailableReasonText(), u"the clipboard contains no data in any of the supported formats");
        }
    }
    // The clipboard is read again only after it changed.
    reads = 0;
    IsCommandEnabled(cmPaste);
    IsCommandEnabled(cmPaste);
    EXPECT_EQ(reads, 0);
    GetCommandManager()->StateFlags |= csfClipboardChanged;
    IsCommandEnabled(cmPaste);
    IsCommandEnabled(cmPaste);
    EXPECT_EQ(reads, 1);
}

TEST(CommandCaptions, PasteAndParameterisedCaptions)
{
    EXPECT_EQ(GetPasteCommandCaption(3382), u"Paste As New Columns");
    EXPECT_EQ(GetPasteCommandCaption(3360), u"&Paste");
    EXPECT_EQ(GetPasteCommandCaption(3420), u"C&ut");
    EXPECT_EQ(GetVarCommandCaption(0, u"Arial"), u"Font (Arial)");
    EXPECT_EQ(GetVarCommandCaption(1, u"21"), u"Font size (10.5 pt)");
    EXPECT_EQ(GetVarCommandCaption(1, u"24"), u"Font size (12 pt)");
    EXPECT_EQ(GetVarCommandCaption(2, u"-16777216"), u"Font color (Auto)");
    EXPECT_EQ(GetVarCommandCaption(3, u"-16777216"), u"Highlight color ((None))");
}

} // namespace
