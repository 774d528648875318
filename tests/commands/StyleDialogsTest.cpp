// The style dialogs offscreen: the Edit Style dialog's name and hot-key
// checks, deleting with derived styles, and the Style dialog's record,
// Apply, Cancel and the keys taken only when the change is applied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "commands/ApplyTemplate.h"
#include "commands/CommandParams.h"
#include "commands/FormatBandHooks.h"
#include "commands/HotKeyEdit.h"
#include "commands/HotKeys.h"
#include "commands/ObjectBandHooks.h"
#include "commands/StyleDialogs.h"
#include "dialogs/DialogHooks.h"
#include "document/Doc.h"
#include "formats/native/DocIO.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/TestSupport.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/Undo.h"
#include "document/UndoStyleRecords.h"
#include "editing/Format.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/TreeViewEx.h"
#include "platform/GuiTesting.h"
#include "platform/Messages.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "platform/vcl/Forms.h"
#include "resources/CommandIds.h"
#include "tests/commands/RtfCommandFixture.h"
#include "tests/foundation/Later.h"

using zrv::platform::Utf8ToUtf16;

namespace {

// Drives the style and template dialogs on a document read from RTF and checks what reaches the
// document, its undo history and the hot keys. Style edits go into a TFormatStyleListInfo, whose
// list is a copy; the document's styles change when that record is passed to PerformOperation.
// Tests that show a modal dialog register its clicks with WhenShown and Later before the call that
// opens it. The fixtures build on each other: the first scripts message answers and saves hooks,
// the second supplies template files, the third records the document's state to compare after
// previews.
constexpr uint32_t CtrlShiftQ = MakeHotKey(hkCtrl | hkShift, 'Q');

// Normal, Heading 1, Quote <- Quote Child <- Quote Grandchild, Aside.
const char* const kStyledRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs24 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs32 heading 1;}"
    "{\\s10\\sbasedon0\\snext10\\i Quote;}{\\s11\\sbasedon10\\snext11 Quote Child;}"
    "{\\s12\\sbasedon11\\snext12 Quote Grandchild;}{\\s13\\sbasedon0\\snext13 Aside;}}"
    "\\pard\\plain\\s0 A quiet remark\\par\\pard\\plain\\s10\\i Quoted\\par}";

// Base of the fixtures below. The hook tables it saves are put back in TearDown, so a test may
// overwrite them freely.
class StyleDialogsTest : public zrv::test::RtfCommandFixture {
protected:
    void SetUp() override
    {
        RtfCommandFixture::SetUp();
        RegisterParamCommandBands();
        Answers().clear();
        // Replaces the recorder that the base SetUp installed, so it has to come after that call.
        // Answers are used up from the front, and once none are left the box returns OK: with
        // {mrNo} the first box gets No and a second one gets OK.
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Messages().push_back(text);
            if (Answers().empty())
                return int(mrOk);
            const int a = Answers().front();
            Answers().erase(Answers().begin());
            return a;
        };
        savedStyleServices = StyleRecordServices;
        savedFormatServices = FormatServices;
        savedHotKeyHooks = HotKeyHooks();
        savedFormatHooks = FormatBandHooks();
        savedObjectHooks = ObjectBandHooks();
        savedSavePalette = OptionsHooks().SaveFormatPalette;
        M = CreateHotKeyManager();
        doc = OpenRtf(kStyledRtf);
    }
    void TearDown() override
    {
        // The dialog scripts are ended before the hooks they run against are put back.
        zrv::test::EndWhenShown();
        StyleRecordServices = savedStyleServices;
        FormatServices = savedFormatServices;
        HotKeyHooks() = savedHotKeyHooks;
        FormatBandHooks() = savedFormatHooks;
        ObjectBandHooks() = savedObjectHooks;
        OptionsHooks().SaveFormatPalette = savedSavePalette;
        FreeHotKeyManager();
        RtfCommandFixture::TearDown();
    }
    static std::vector<int>& Answers()
    {
        static std::vector<int> v;
        return v;
    }
    int Index(const TStyleList& list, const char16_t* name) const { return list.FindStyle(name); }
    // The OK check of an Edit Style dialog on the style of the copy.
    bool Ok(TEditStyleForm& f)
    {
        // Sets the result a click on OK would give and then runs the button handler, without a
        // modal loop. A failed check shows as ModalResult no longer being mrOk, which is what the
        // return value reports.
        f.ModalResult = mrOk;
        f.ButtonRowClick(f.Buttons()->OkButton);
        return f.ModalResult == mrOk;
    }
    TDoc* doc = nullptr;
    // Borrowed: the manager is released through FreeHotKeyManager, not through this pointer.
    THotKeyManager* M = nullptr;
    TStyleRecordServices savedStyleServices;
    TFormatServices savedFormatServices;
    THotKeyHooks savedHotKeyHooks;
    // InstallStyleDialogs fills the Style dialog's slot.
    TFormatBandHooks savedFormatHooks;
    TObjectBandHooks savedObjectHooks;
    decltype(OptionsHooks().SaveFormatPalette) savedSavePalette = nullptr;
};

// Each name is tried on the style Aside, and a refusal has to come with exactly one message.
TEST_F(StyleDialogsTest, NameChecksRefuseBlankLongAndPresentNames)
{
    struct Case {
        std::u16string name;
        bool accepted;
        const char* message;
    };
    // The first two rows sit on both sides of the length limit: 255 characters pass, 256 do not.
    // "Heading 1" is refused although the RTF spells it "heading 1".
    const Case cases[] = {
        {std::u16string(255, u'n'), true, nullptr},
        {std::u16string(256, u'n'), false, "Style name cannot be longer than 255 characters."},
        {u"", false, "This value cannot be blank."},
        {u"Heading 1", false, "Style \"Heading 1\" is already present in the style list."},
        {u"Quote", false, "Style \"Quote\" is already present in the style list."},
        {u"Aside 2", true, nullptr},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters, since the longest name here has 256.
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.name.substr(0, 20)));
        Messages().clear();
        // A fresh copy of the styles for each case, so a rename accepted in one row cannot clash
        // with a later row.
        TFormatStyleListInfo info(doc);
        TStyle& style = *info.Styles->Style(Index(*info.Styles, u"Aside"));
        TEditStyleForm f(nullptr, style, false, &info);
        f.NameEdt->SetText(c.name);
        // Tells the form which control was edited before OK is tried.
        f.ControlChange(f.NameEdt);
        EXPECT_EQ(Ok(f), c.accepted);
        if (c.message) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0], c.message);
        } else {
            EXPECT_TRUE(Messages().empty());
            // style refers into the copied list, so an accepted OK can be seen there directly.
            // Both the name and the display name must follow.
            EXPECT_EQ(style.Name, c.name);
            EXPECT_EQ(style.DisplayName, c.name);
        }
    }
}

TEST_F(StyleDialogsTest, BuiltInStylesKeepTheirNames)
{
    TFormatStyleListInfo info(doc);
    TStyle& normal = *info.Styles->Style(Index(*info.Styles, u"Normal"));
    TEditStyleForm f(nullptr, normal, false, &info);
    // Name and parent are both locked for Normal, yet OK still succeeds: the check for names
    // already present must not trip over the style's own name.
    EXPECT_FALSE(f.NameEdt->Enabled());
    EXPECT_FALSE(f.BasedOnCmbBx->Enabled());
    EXPECT_TRUE(Ok(f));
    EXPECT_EQ(normal.Name, u"Normal");
}

// Offering a descendant as parent would allow a loop: Quote based on Quote Grandchild would lead
// through Quote Child back to Quote.
TEST_F(StyleDialogsTest, BasedOnListLeavesOutTheStyleAndItsDescendants)
{
    TFormatStyleListInfo info(doc);
    TStyle& quote = *info.Styles->Style(Index(*info.Styles, u"Quote"));
    TEditStyleForm f(nullptr, quote, false, &info);
    std::vector<std::u16string> items = f.BasedOnCmbBx->Items();
    EXPECT_EQ(items.front(), u"(None)");
    for (const char16_t* gone : {u"Quote", u"Quote Child", u"Quote Grandchild"})
        EXPECT_EQ(std::count(items.begin(), items.end(), std::u16string(gone)), 0);
    EXPECT_EQ(std::count(items.begin(), items.end(), std::u16string(u"Aside")), 1);
    // The current parent is preselected; Quote is declared with \sbasedon0, which is Normal.
    EXPECT_EQ(f.BasedOnCmbBx->Items()[size_t(f.BasedOnCmbBx->ItemIndex())], u"Normal");
}

TEST_F(StyleDialogsTest, HotKeyConflictsAskInOrderAndKeysMoveOnlyWhenApplied)
{
    const uint32_t reserved = MakeHotKey(hkAlt, 0x73); // Alt+F4
    const uint32_t styleKey = MakeHotKey(hkCtrl | hkShift, 'W');
    const uint32_t commandKey = MakeHotKey(hkCtrl, 'S');
    const uint32_t fontKey = MakeHotKey(hkCtrl | hkAlt | hkShift, 'F');
    const uint32_t paletteKey = MakeHotKey(hkCtrl | hkAlt, 'P');
    const uint32_t symbolKey = MakeHotKey(hkCtrl | hkAlt, 'E');
    ASSERT_GT(M->FindCommandOfKey(commandKey), 0);
    // The font and symbol conflicts have to be planted in the manager. Ctrl+S already belongs to a
    // command, as the assertion above makes sure, and the style conflict is set up on each fresh
    // copy below.
    M->AddParametricEntry(0, u"Arial", fontKey);
    // The three parts are separated by tabs: font, character code and the key as a decimal number.
    // The message for this entry reads 'Symbol' symbol #65.
    M->Symbols.push_back(u"Symbol\t65\t" + Utf8ToUtf16(std::to_string(symbolKey)));
    // Static because the hook lambda captures nothing. It is assigned on its own line, as a static
    // initializer would run only the first time.
    static uint32_t paletteHeld;
    paletteHeld = paletteKey;
    HotKeyHooks().PaletteUsesKey = [](uint32_t key) { return key == paletteHeld; };
    static std::vector<uint32_t> taken;
    // The static keeps its contents between runs of the test in one process, so it is emptied by
    // hand.
    taken.clear();
    FormatServices.TakeHotKey = [](uint32_t key) { taken.push_back(key); };

    struct Case {
        uint32_t key;
        int answer;
        bool accepted;
        const char* start;
    };
    // The reserved key and the key of another style are refused even when the answer is Yes. For
    // the others the answer decides, as the two Ctrl+S rows show: No refuses the key and Yes
    // accepts it.
    const Case cases[] = {
        {reserved, mrYes, false, "The \"Alt+F4\" hot key is reserved."},
        {styleKey, mrYes, false, "The \"Ctrl+Shift+W\" hot key is already assigned to style \"Quote\"."},
        {commandKey, mrNo, false, "The \"Ctrl+S\" hot key is already assigned to the \""},
        {commandKey, mrYes, true, "The \"Ctrl+S\" hot key is already assigned to the \""},
        {fontKey, mrYes, true, "hot key is already assigned to the \"Font (Arial)\" command."},
        {paletteKey, mrNo, false, "The \"Ctrl+Alt+P\" hot key is already assigned to the \"Format Palette item"},
        {symbolKey, mrYes, true, "The \"Ctrl+Alt+E\" hot key is already assigned to the \"'Symbol' symbol #65\" command."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Messages().clear();
        Answers() = {c.answer};
        TFormatStyleListInfo info(doc);
        // The key is given to Quote in the copy only, so the conflict has to be found in the list
        // being edited and not in the document.
        info.Styles->Style(Index(*info.Styles, u"Quote"))->HotKey = int32_t(styleKey);
        TStyle& aside = *info.Styles->Style(Index(*info.Styles, u"Aside"));
        TEditStyleForm f(nullptr, aside, false, &info);
        f.HotKeyEdt->SetHotKey(c.key);
        f.ControlChange(f.HotKeyEdt);
        EXPECT_EQ(Ok(f), c.accepted);
        ASSERT_EQ(Messages().size(), 1u);
        // Searched for anywhere in the message, because the text for the font row starts in the
        // middle of the sentence.
        EXPECT_NE(Messages()[0].find(c.start), std::string::npos) << Messages()[0];
        if (c.accepted) {
            EXPECT_EQ(uint32_t(aside.HotKey), c.key);
            // An accepted key is noted in the record, to be taken from its present owner later. A
            // refused one must leave no note and must also be cleared from the edit field.
            EXPECT_EQ(info.TakenHotKeys, std::vector<uint32_t>{c.key});
        } else {
            EXPECT_EQ(aside.HotKey, 0);
            EXPECT_EQ(f.HotKeyEdt->HotKey(), 0u);
            EXPECT_TRUE(info.TakenHotKeys.empty());
        }
        // Nobody loses a key while the dialogs run.
        EXPECT_TRUE(taken.empty());
    }
}

TEST_F(StyleDialogsTest, DeleteWithDerivedStyles)
{
    // gone lists the styles that must be missing afterwards. childParent is null where Quote Child
    // itself is deleted.
    struct Case {
        const char16_t* style;
        bool silent;
        int answer;
        bool deleted;
        std::vector<std::u16string> gone;
        const char16_t* childParent; // the parent of "Quote Child" afterwards
    };
    // Normal cannot be deleted. Silent deletion of Quote takes its descendants along without
    // asking. When asked, Yes removes all three styles, No removes Quote alone and moves Quote
    // Child up to Normal, and Cancel removes nothing. Aside has no derived styles and goes
    // although the scripted answer is Cancel.
    const Case cases[] = {
        {u"Normal", true, mrYes, false, {}, u"Quote"},
        {u"Quote", true, mrCancel, true, {u"Quote", u"Quote Child", u"Quote Grandchild"}, nullptr},
        {u"Quote", false, mrYes, true, {u"Quote", u"Quote Child", u"Quote Grandchild"}, nullptr},
        {u"Quote", false, mrNo, true, {u"Quote"}, u"Normal"},
        {u"Quote", false, mrCancel, false, {}, u"Quote"},
        {u"Aside", false, mrCancel, true, {u"Aside"}, u"Quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.style) + (c.silent ? " silent" : "") + " " + std::to_string(c.answer));
        Messages().clear();
        Answers() = {c.answer};
        TFormatStyleListInfo info(doc);
        const int count = info.Styles->Count();
        int32_t selected = Index(*info.Styles, c.style);
        // selected is passed as a variable because the function moves it to a style that still
        // exists.
        EXPECT_EQ(DeleteStyleWithQuestion(info, selected, c.silent), c.deleted);
        EXPECT_EQ(info.Styles->Count(), count - int(c.gone.size()));
        for (const std::u16string& g : c.gone)
            EXPECT_LT(info.Styles->FindStyle(g), 0);
        if (c.silent) {
            EXPECT_TRUE(Messages().empty());
        }
        const int child = info.Styles->FindStyle(u"Quote Child");
        if (c.childParent) {
            ASSERT_GE(child, 0);
            // BasedOn is an index into the list, and deleting shifts indexes, so the parent is
            // looked up anew and compared by name.
            const int32_t parent = info.Styles->Style(child)->BasedOn;
            ASSERT_GE(parent, 0);
            EXPECT_EQ(info.Styles->Style(parent)->Name, c.childParent);
        }
        if (c.deleted) {
            // Normal is the parent of both Quote and Aside, so the selection ends there in each of
            // the deleting rows.
            EXPECT_EQ(info.Styles->Style(selected)->Name, u"Normal");
        }
    }
}

TEST_F(StyleDialogsTest, DeletingMovesOrClearsTheStyleToApply)
{
    TFormatStyleListInfo info(doc);
    const int aside = Index(*info.Styles, u"Aside");
    const int quote = Index(*info.Styles, u"Quote");
    ASSERT_LT(quote, aside);
    // DefaultStyle is the index of the style to apply and has to follow its style when an earlier
    // one is deleted.
    info.DefaultStyle = aside;
    int32_t selected = quote;
    // No deletes Quote alone, so the index drops by exactly 1. Yes would remove the two derived
    // styles as well.
    Answers() = {mrNo};
    ASSERT_TRUE(DeleteStyleWithQuestion(info, selected, false));
    EXPECT_EQ(info.DefaultStyle, aside - 1);
    EXPECT_EQ(info.Styles->Style(info.DefaultStyle)->Name, u"Aside");
    // Now the style to apply is itself deleted, which must leave -1 and not the index of a
    // neighbour.
    selected = info.DefaultStyle;
    ASSERT_TRUE(DeleteStyleWithQuestion(info, selected, false));
    EXPECT_EQ(info.DefaultStyle, -1);
}

TEST_F(StyleDialogsTest, NewStyleWithKeyAppliedAsOneStepAndTheKeyMovesThen)
{
    const uint32_t commandKey = MakeHotKey(hkCtrl, 'S');
    const int32_t command = M->FindCommandOfKey(commandKey);
    ASSERT_GT(command, 0);
    InstallStyleDialogs();
    // Registered before the list dialog is shown, because the click on its New button opens this
    // form.
    zrv::test::WhenShown<TEditStyleForm>([](TEditStyleForm* f) {
        zrv::test::Later(f, [f] {
            f->NameEdt->SetText(u"Margin");
            f->ControlChange(f->NameEdt);
            f->HotKeyEdt->SetHotKey(MakeHotKey(hkCtrl, 'S'));
            f->ControlChange(f->HotKeyEdt);
            f->Buttons()->OkButton->Click();
        });
    });
    // Ctrl+S still belongs to a command, so the inner OK asks about the key and needs a Yes to go
    // through.
    Answers() = {mrYes};
    zrv::test::WhenShown<TEditStyleListForm>([](TEditStyleListForm* f) {
        zrv::test::Later(f, [f] {
            f->NewBtn->Click();
            // Apply, unlike OK, also marks the selected style as the one to apply, which
            // DefaultStyle shows below.
            f->Buttons()->ApplyButton->Click();
        });
    });
    TFormatStyleListInfo* info = ShowEditStyleListDialog(*doc);
    ASSERT_NE(info, nullptr);
    const int margin = info->Styles->FindStyle(u"Margin");
    ASSERT_GE(margin, 0);
    EXPECT_EQ(info->DefaultStyle, margin);
    // The dialog has closed, but the key still runs its command; it changes hands only in the
    // operation below.
    EXPECT_EQ(M->FindCommandOfKey(commandKey), command);
    const int before = HistoryCount(doc);
    // Adding the style, moving its key and applying it to the paragraph must make a single undo
    // step.
    PerformOperation(doc, TOpApplyStyleListChanges{.Info = info});
    EXPECT_EQ(HistoryCount(doc), before + 1);
    EXPECT_LT(M->FindCommandOfKey(commandKey), 0);
    const int index = doc->StyleList->FindStyle(u"Margin");
    ASSERT_GE(index, 0);
    EXPECT_EQ(uint32_t(doc->StyleList->Style(index)->HotKey), commandKey);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppStyle), index);
}

// The inner dialog is accepted, key question included, so Cancel in the outer one has a finished
// style to throw away.
TEST_F(StyleDialogsTest, CancelKeepsStylesListsAndKeys)
{
    const uint32_t commandKey = MakeHotKey(hkCtrl, 'S');
    const int32_t command = M->FindCommandOfKey(commandKey);
    const int lists = doc->Lists->Count();
    const int styles = doc->StyleList->Count();
    InstallStyleDialogs();
    zrv::test::WhenShown<TEditStyleForm>([](TEditStyleForm* f) {
        zrv::test::Later(f, [f] {
            f->HotKeyEdt->SetHotKey(MakeHotKey(hkCtrl, 'S'));
            f->ControlChange(f->HotKeyEdt);
            f->Buttons()->OkButton->Click();
        });
    });
    Answers() = {mrYes};
    zrv::test::WhenShown<TEditStyleListForm>([](TEditStyleListForm* f) {
        zrv::test::Later(f, [f] {
            f->NewBtn->Click();
            f->Buttons()->CancelButton->Click();
        });
    });
    // Null means there is nothing to apply, so no operation follows.
    EXPECT_EQ(ShowEditStyleListDialog(*doc), nullptr);
    EXPECT_EQ(doc->StyleList->Count(), styles);
    EXPECT_EQ(doc->Lists->Count(), lists);
    EXPECT_EQ(M->FindCommandOfKey(commandKey), command);
}

// Where a node's caption shows in the tree (client point of its box).
POINT NodePoint(TTreeViewEx& tree, int32_t id)
{
    THyperBox& box = *tree.Box();
    const int lh = box.GetLineHeight();
    // The middle of the node's line, counted from the first visible row. With a top margin of 2, a
    // line height of 16 and a node three rows below the top row, y is 2 + 48 + 8 = 58.
    const int y = box.TopMargin + (tree.LineOfNode(id) - box.TopRow()) * lh + lh / 2;
    // The caption's indent is not computed: the line is scanned from the left until the link with
    // this id is hit. The point returned lies 3 pixels further in, off the very edge.
    for (int x = 0; x < box.Width(); ++x)
        if (THyperBoxHLink* l = box.LinkAt(x, y); l && l->Id == id)
            return POINT{x + 3, y};
    // No caption with this id on that line, for instance when the node is scrolled out of the box.
    // DragNode asserts on the negative x.
    return POINT{-1, -1};
}

void DragNode(TTreeViewEx& tree, int32_t from, int32_t to)
{
    using namespace zrv::platform::testing;
    // Both points are measured before the press, while the tree is still at rest.
    const POINT a = NodePoint(tree, from), b = NodePoint(tree, to);
    ASSERT_GE(a.x, 0) << "line " << tree.LineOfNode(from) << " of " << tree.Box()->LineCount() << ", box "
                      << tree.Box()->Width() << "x" << tree.Box()->Height();
    ASSERT_GE(b.x, 0);
    HWND h = tree.Box()->Handle();
    SendMouse(h, MouseAction::Press, a.x, a.y, VK_LBUTTON);
    Pump();
    // Four moves, so the drag is under way before the target is reached. From y 10 to y 50 they
    // land on 20, 30, 40 and 50, the last one exactly on the target.
    for (int step = 1; step <= 4; ++step) {
        SendMouse(h, MouseAction::Move, a.x + (b.x - a.x) * step / 4, a.y + (b.y - a.y) * step / 4, 0, MK_LBUTTON);
        Pump();
    }
    // Checked before the release. Without it, a drag that never started would look the same as a
    // refused drop.
    EXPECT_TRUE(tree.Box()->Dragging());
    SendMouse(h, MouseAction::Release, b.x, b.y, VK_LBUTTON);
    Pump();
}

TEST_F(StyleDialogsTest, AStyleDroppedOnAnotherInTheTreeIsBasedOnIt)
{
    zrv::test::WhenShown<TEditStyleListForm>([this](TEditStyleListForm* f) {
        zrv::test::Later(f, [this, f] {
            const TStyleList& list = *f->Info.Styles;
            // The indexes serve as node ids in the tree as well, and are taken once for all three
            // drags.
            const int aside = Index(list, u"Aside"), quote = Index(list, u"Quote");
            const int child = Index(list, u"Quote Child"), grandchild = Index(list, u"Quote Grandchild");
            if (f->ListView())
                ADD_FAILURE() << "the tree shows as a list";
            // Nodes under a collapsed parent have no visible caption to grab, so everything is
            // expanded, and the tree rebuilt and its messages handled, before any point is
            // measured.
            f->StyleTree->SetAllCollapsed(false);
            f->StyleTree->Rebuild();
            zrv::platform::testing::Pump();
            DragNode(*f->StyleTree, aside, child);
            EXPECT_EQ(list.Style(aside)->BasedOn, child);
            // Onto its own descendant or its parent: refused.
            DragNode(*f->StyleTree, quote, grandchild);
            EXPECT_EQ(list.Style(quote)->BasedOn, Index(list, u"Normal"));
            DragNode(*f->StyleTree, grandchild, child);
            EXPECT_EQ(list.Style(grandchild)->BasedOn, child);
            f->Buttons()->OkButton->Click();
        });
    });
    TFormatStyleListInfo* info = ShowEditStyleListDialog(*doc);
    ASSERT_NE(info, nullptr);
    PerformOperation(doc, TOpApplyStyleListChanges{.Info = info});
    // Looked up again by name in the document's own list, since the earlier indexes belonged to
    // the dialog's copy.
    const int aside = doc->StyleList->FindStyle(u"Aside");
    EXPECT_EQ(doc->StyleList->Style(aside)->BasedOn, doc->StyleList->FindStyle(u"Quote Child"));
}

TEST_F(StyleDialogsTest, StyleHotKeyAppliesTheStyle)
{
    InstallStyleDialogs();
    // Builds by hand the record that the dialog would return, so no form needs to be shown.
    TFormatStyleListInfo* info = new TFormatStyleListInfo(doc);
    const int aside = Index(*info->Styles, u"Aside");
    info->Styles->Style(aside)->HotKey = int32_t(CtrlShiftQ);
    // The key was written straight into the copy, so the record has to be told that this style
    // changed.
    info->MarkStyleChanged(aside);
    PerformOperation(doc, TOpApplyStyleListChanges{.Info = info});
    // A key that no style holds returns false, which shows that the hook does not claim every key.
    EXPECT_FALSE(HotKeyHooks().ApplyStyleHotKey(MakeHotKey(hkCtrl | hkShift, 'Z')));
    EXPECT_TRUE(HotKeyHooks().ApplyStyleHotKey(CtrlShiftQ));
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppStyle), doc->StyleList->FindStyle(u"Aside"));
}

// ---- Import Styles and the style name dialog ---------------------------------------------------------

// A template whose two styles share one bullet list.
const char* const kSharedListRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
    "{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}"
    "{\\levelnumbers;}\\fi-360\\li720}\\listid7}}"
    "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
    "{\\stylesheet{\\s0\\fs24 Normal;}{\\s20\\sbasedon0\\snext20\\ls1\\fi-360\\li720 Point A;}"
    "{\\s21\\sbasedon0\\snext21\\ls1\\fi-360\\li720 Point B;}}"
    "\\pard\\plain\\s20\\ls1 one\\par}";

// State shared by the template hooks below. Comparing Opened with Freed shows whether each source
// that was opened has been released.
struct TemplateState {
    std::string Folder;
    int Opened = 0;
    int Freed = 0;
    bool Broken = false; // reading fails: the stand-in comes back under another name
};
// Kept in a static because the hook lambdas capture nothing.
TemplateState& Templates()
{
    static TemplateState s;
    return s;
}

// Redirects listing, opening and freeing of templates to a scratch folder with Points.rtf, on top
// of the scripted answers and saved hooks.
class StyleImportTest : public StyleDialogsTest {
protected:
    void SetUp() override
    {
        StyleDialogsTest::SetUp();
        savedDialogHooks = DialogHooks();
        savedOpen = DocIOHooks.OpenTemplate;
        savedFree = DocIOHooks.FreeDocUnlessOpen;
        // Assigned as a whole, so the counters go back to 0 and Broken to false along with the new
        // folder.
        Templates() = TemplateState{zrv::test::ScratchDir() + "/Templates/"};
        std::filesystem::create_directories(Templates().Folder);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(Templates().Folder + "Points.rtf") << kSharedListRtf;
        DialogHooks().ListTemplates = [] {
            return std::vector<std::u16string>{Utf8ToUtf16(Templates().Folder + "Points.rtf")};
        };
        DialogHooks().TemplatesFolder = [] { return Utf8ToUtf16(Templates().Folder); };
        DocIOHooks.OpenTemplate = [](const std::u16string& path) {
            TDoc* t = NewDocWithoutForm();
            TDocOpeningOptions o;
            std::ifstream in(zrv::platform::Utf16ToUtf8(path));
            const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The options are given a pointer to the text, so rtf has to stay alive until Open has
            // returned.
            InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
            EXPECT_TRUE(t->Open(o));
            // Even when Broken is set the text itself loads. The failure is signalled only by the
            // document's name differing from the path that was asked for.
            t->FileName = Templates().Broken ? Utf8ToUtf16(Templates().Folder + "Normal.rtf") : path;
            ++Templates().Opened;
            return t;
        };
        // Documents made by the hook above are never among the open ones, so this version can
        // delete without looking.
        DocIOHooks.FreeDocUnlessOpen = [](TDoc* t) {
            ++Templates().Freed;
            delete t;
        };
    }
    void TearDown() override
    {
        // The base TearDown does this too, but the dialog hooks are put back here before it runs.
        zrv::test::EndWhenShown();
        DialogHooks() = savedDialogHooks;
        DocIOHooks.OpenTemplate = savedOpen;
        DocIOHooks.FreeDocUnlessOpen = savedFree;
        StyleDialogsTest::TearDown();
    }
    TDialogHooks savedDialogHooks;
    decltype(DocIOHooks.OpenTemplate) savedOpen = nullptr;
    decltype(DocIOHooks.FreeDocUnlessOpen) savedFree = nullptr;
};

TEST_F(StyleImportTest, TwoStylesSharingAListGetOneNewList)
{
    const int lists = doc->Lists->Count();
    zrv::test::WhenShown<TImportStylesForm>([](TImportStylesForm* f) {
        zrv::test::Later(f, [f] {
            EXPECT_EQ(f->DocLstBx->Items(), std::vector<std::u16string>{u"Template \"Points.rtf\""});
            const std::vector<std::u16string>& names = f->StyleLstBx->Items();
            // Nothing checked: the dialog stays open and says why.
            f->Buttons()->OkButton->Click();
            // Both styles are checked by name, so the order in which the dialog lists them does
            // not matter.
            for (int i = 0; i < int(names.size()); ++i)
                if (names[size_t(i)] == u"Point A" || names[size_t(i)] == u"Point B")
                    f->StyleLstBx->SetChecked(i, 1);
            f->Buttons()->OkButton->Click();
        });
    });
    TFormatStyleListInfo info(doc);
    int32_t selected = 0;
    ASSERT_TRUE(ImportStylesIntoList(info, selected));
    ASSERT_FALSE(Messages().empty());
    // The first message comes from the OK clicked with nothing checked; the import after it shows
    // that the dialog stayed open.
    EXPECT_EQ(Messages().front(), "Please select the styles to be imported.");
    const int a = info.Styles->FindStyle(u"Point A"), b = info.Styles->FindStyle(u"Point B");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The selection goes to whichever imported style comes first in the list.
    EXPECT_EQ(selected, std::min(a, b));
    EXPECT_EQ(doc->Lists->Count(), lists + 1) << "one copy for both styles";
    // In the template both styles point at \ls1. After the import both must hold the handle of the
    // one list added to the document, since ppList stores a handle and not an index.
    const int32_t list = GetParAttr(info.Styles->Style(a)->ParFormat, ppList);
    EXPECT_EQ(list, doc->Lists.At(doc->Lists->Count() - 1)->Handle);
    EXPECT_EQ(GetParAttr(info.Styles->Style(b)->ParFormat, ppList), list);
    EXPECT_TRUE(info.IsChanged(u"Point A"));
    EXPECT_EQ(Templates().Opened, Templates().Freed) << "the source goes after the import";
}

TEST_F(StyleImportTest, CancelImportsNothingAndFreesTheSource)
{
    zrv::test::WhenShown<TImportStylesForm>([](TImportStylesForm* f) {
        zrv::test::Later(f, [f] {
            // A style is checked first, so Cancel has a real choice to discard.
            f->StyleLstBx->SetChecked(0, 1);
            f->Buttons()->CancelButton->Click();
        });
    });
    TFormatStyleListInfo info(doc);
    const int before = info.Styles->Count();
    int32_t selected = 0;
    EXPECT_FALSE(ImportStylesIntoList(info, selected));
    EXPECT_EQ(info.Styles->Count(), before);
    // The source is opened to show its styles, so even a cancelled import has one document to
    // release.
    EXPECT_EQ(Templates().Opened, 1);
    EXPECT_EQ(Templates().Freed, 1);
}

TEST_F(StyleImportTest, AFileThatCannotBeReadListsNoStyles)
{
    Templates().Broken = true;
    const std::u16string path = Utf8ToUtf16(Templates().Folder + "Points.rtf");
    // With Broken set, the document comes back named Normal.rtf instead of Points.rtf. The loader
    // must take that as a failure, report it, free the document and return null.
    EXPECT_EQ(LoadTemplateCandidate(path), nullptr);
    EXPECT_EQ(Templates().Freed, 1) << "the stand-in goes";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Cannot open file"), std::string::npos);
    // The same failure seen through the dialog: the candidate contributes no styles, and the
    // dialog can still be cancelled.
    zrv::test::WhenShown<TImportStylesForm>([](TImportStylesForm* f) {
        zrv::test::Later(f, [f] {
            EXPECT_EQ(f->StyleLstBx->Count(), 0);
            f->Buttons()->CancelButton->Click();
        });
    });
    TFormatStyleListInfo info(doc);
    int32_t selected = 0;
    EXPECT_FALSE(ImportStylesIntoList(info, selected));
}

TEST_F(StyleImportTest, StyleNameDialogTakesListedOrEmptyNames)
{
    // result is the text left in the edit field; a refused name stays there to be corrected.
    struct Case {
        const char16_t* typed;
        bool closes;
        const char16_t* result;
    } cases[] = {{u"", true, u""}, {u"Quote", true, u"Quote"}, {u"Nowhere", false, u"Nowhere"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.typed));
        Messages().clear();
        TStyleNameForm f(nullptr, doc, c.typed);
        f.ModalResult = mrOk;
        f.ButtonRowClick(f.Buttons()->OkButton);
        EXPECT_EQ(f.ModalResult == mrOk, c.closes);
        EXPECT_EQ(Messages().size(), c.closes ? 0u : 1u);
        EXPECT_EQ(f.NameEdt->Text(), c.result);
    }
    TStyleNameForm f(nullptr, doc, u"Quote");
    EXPECT_GE(f.StyleLstBx->ItemIndex(), 0) << "the typed name selects its item";
    EXPECT_FALSE(f.DescriptionMemo->Text().empty());
    // The handler takes the key by reference, so it needs a variable. Down moves from Quote to the
    // next listed style, and the edit field follows the selection.
    WORD key = VK_DOWN;
    f.NameEdtKeyDown(key, TShiftState());
    EXPECT_EQ(f.NameEdt->Text(), u"Quote Child");
    // Ctrl+Home jumps to the first item of the list, whatever its name.
    key = VK_HOME;
    f.NameEdtKeyDown(key, ssCtrl);
    EXPECT_EQ(f.NameEdt->Text(), f.StyleLstBx->Items().front());
    // "Quo" begins two or more listed names but equals none. Only a full name selects an item, so
    // the selection and the description are cleared.
    f.NameEdt->SetText(u"Quo");
    EXPECT_EQ(f.StyleLstBx->ItemIndex(), -1);
    EXPECT_TRUE(f.DescriptionMemo->Text().empty());
}

// ---- Apply Document Template -----------------------------------------------------------------------

// A landscape template with a style of the document and one of its own.
const char* const kWideRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0\\fs24 Normal;}"
                             "{\\s10\\sbasedon0\\snext10\\b Quote;}{\\s30\\sbasedon0\\snext30 Wide Only;}}"
                             "\\paperw16838\\paperh11906\\landscape\\margl1000\\margr1000 text\\par}";

// Adds the second template, Wide.rtf, turns the preview on and notes the state of the document
// before any dialog opens, for ExpectAsBefore to compare with.
class ApplyTemplateTest : public StyleImportTest {
protected:
    void SetUp() override
    {
        StyleImportTest::SetUp();
        // The flags belong to the live options shared by the whole process, so they are saved
        // before the preview bit is set.
        savedFlags = LiveOptions().General->Flags;
        LiveOptions().General->Flags |= goApplyTemplatePreview;
        std::ofstream(Templates().Folder + "Wide.rtf") << kWideRtf;
        DialogHooks().ListTemplates = [] {
            return std::vector<std::u16string>{Utf8ToUtf16(Templates().Folder + "Points.rtf"),
                                               Utf8ToUtf16(Templates().Folder + "Wide.rtf")};
        };
        pageBefore = PageWidth();
        stylesBefore = doc->StyleList->Count();
        listsBefore = doc->Lists->Count();
        historyBefore = HistoryCount(doc);
        // HistoryPos is the index of the last step done, so count and position + 1 agree when
        // nothing has been undone. An empty history has count 0 and position -1.
        EXPECT_EQ(historyBefore, doc->HistoryPos + 1);
    }
    void TearDown() override
    {
        zrv::test::EndWhenShown();
        LiveOptions().General->Flags = savedFlags;
        StyleImportTest::TearDown();
    }
    int32_t PageWidth() const { return doc->Sections.At(0)->PageSetup.Width; }
    bool HasStyle(const char16_t* name) const { return doc->StyleList->FindStyle(name) >= 0; }
    // Compares history, page width, styles and lists with the values from SetUp. The redo name
    // must be empty too, because a preview merely undone would still be offered for redo. "Wide
    // Only" and "Point A" each occur in just one of the two templates.
    void ExpectAsBefore()
    {
        EXPECT_EQ(HistoryCount(doc), historyBefore);
        EXPECT_EQ(doc->HistoryPos + 1, historyBefore);
        EXPECT_TRUE(RedoStepName(doc).empty()) << "no trace of the preview";
        EXPECT_EQ(PageWidth(), pageBefore);
        EXPECT_EQ(doc->StyleList->Count(), stylesBefore);
        EXPECT_EQ(doc->Lists->Count(), listsBefore);
        EXPECT_FALSE(HasStyle(u"Wide Only"));
        EXPECT_FALSE(HasStyle(u"Point A"));
    }
    // Chooses the candidates in turn as a click does, then clicks button.
    static void Choose(TApplyTemplateForm* f, std::vector<int> picks, TButton* button)
    {
        for (int i : picks) {
            f->DocLstBx->SetItemIndex(i);
            // Setting the index in code is followed by an explicit update, which does the work of
            // a user's click.
            f->UpdatePreview();
        }
        button->Click();
    }
    uint32_t savedFlags = 0;
    int32_t pageBefore = 0;
    int stylesBefore = 0, listsBefore = 0, historyBefore = 0;
};

TEST_F(ApplyTemplateTest, ThreePreviewsThenOkLeaveOneStep)
{
    zrv::test::WhenShown<TApplyTemplateForm>([this](TApplyTemplateForm* f) {
        zrv::test::Later(f, [this, f] {
            EXPECT_EQ(f->DocLstBx->Items(),
                      (std::vector<std::u16string>{u"Template \"Points.rtf\"", u"Template \"Wide.rtf\""}));
            EXPECT_TRUE(HasStyle(u"Point A")) << "the first candidate is previewed at once";
            // Wide, Points, then Wide again: each preview has to remove the one before it, or
            // styles and steps would pile up.
            Choose(f, {1, 0, 1}, f->Buttons()->OkButton);
        });
    });
    EXPECT_TRUE(ShowApplyTemplateDialog(*doc));
    EXPECT_EQ(HistoryCount(doc), historyBefore + 1);
    EXPECT_EQ(UndoStepName(doc), u"apply document template");
    EXPECT_TRUE(RedoStepName(doc).empty());
    // The paper width given by \paperw16838 in Wide.rtf.
    EXPECT_EQ(PageWidth(), 16838);
    EXPECT_TRUE(HasStyle(u"Wide Only"));
    EXPECT_FALSE(HasStyle(u"Point A")) << "earlier previews are gone";
    const int quote = doc->StyleList->FindStyle(u"Quote");
    ASSERT_GE(quote, 0);
    // The document's own Quote is italic and the template's is bold, so bold shows whose
    // definition won.
    EXPECT_EQ(doc->StyleList->Style(quote)->CharFormat[cpBold], 1) << "same-named styles are replaced";
    EXPECT_EQ(doc->Lists->Count(), listsBefore) << "the Points preview's list went with it";
    EXPECT_EQ(Templates().Opened, Templates().Freed);
    // A single undo has to bring back both the page setup and the styles.
    UndoStep(doc, true);
    EXPECT_EQ(PageWidth(), pageBefore);
    EXPECT_FALSE(HasStyle(u"Wide Only"));
}

TEST_F(ApplyTemplateTest, CancelLeavesDocumentAndHistoryAsBefore)
{
    zrv::test::WhenShown<TApplyTemplateForm>([](TApplyTemplateForm* f) {
        // Cancel is clicked while Points is previewed, after Wide has already come and gone, so
        // both templates must leave no trace.
        zrv::test::Later(f, [f] { Choose(f, {1, 0}, f->Buttons()->CancelButton); });
    });
    EXPECT_FALSE(ShowApplyTemplateDialog(*doc));
    ExpectAsBefore();
}

TEST_F(ApplyTemplateTest, WithPreviewOffNothingChangesUntilOk)
{
    LiveOptions().General->Flags &= ~goApplyTemplatePreview;
    zrv::test::WhenShown<TApplyTemplateForm>([this](TApplyTemplateForm* f) {
        zrv::test::Later(f, [this, f] {
            EXPECT_FALSE(f->PreviewOn());
            // The loop ends on Wide. That selection is what the preview shows once it is switched
            // on below, hence the width of 16838.
            for (int i : {0, 1}) {
                f->DocLstBx->SetItemIndex(i);
                f->UpdatePreview();
            }
            ExpectAsBefore();
            f->PreviewChkBx->SetChecked(true);
            EXPECT_TRUE(LiveOptions().General->Flags & goApplyTemplatePreview) << "the choice is stored";
            EXPECT_EQ(PageWidth(), 16838);
            // Switching the preview off must take the shown template out again, and not just stop
            // further previews.
            f->PreviewChkBx->SetChecked(false);
            EXPECT_FALSE(LiveOptions().General->Flags & goApplyTemplatePreview);
            ExpectAsBefore();
            // OK applies the chosen template even though no preview is in place, as one undo step.
            f->Buttons()->OkButton->Click();
        });
    });
    EXPECT_TRUE(ShowApplyTemplateDialog(*doc));
    EXPECT_EQ(HistoryCount(doc), historyBefore + 1);
    EXPECT_EQ(PageWidth(), 16838);
    EXPECT_TRUE(HasStyle(u"Wide Only"));
}

TEST_F(ApplyTemplateTest, ActiveDocumentAndUnreadableFilesApplyNothing)
{
    // The document now carries the path of Points.rtf, and a document is not offered itself as a
    // template, so only Wide.rtf is listed.
    doc->FileName = Utf8ToUtf16(Templates().Folder + "Points.rtf");
    // Makes the remaining candidate come back under another name, which counts as a file that
    // could not be read.
    Templates().Broken = true;
    zrv::test::WhenShown<TApplyTemplateForm>([](TApplyTemplateForm* f) {
        zrv::test::Later(f, [f] {
            EXPECT_EQ(f->DocLstBx->Items(), std::vector<std::u16string>{u"Template \"Wide.rtf\""});
            f->Buttons()->OkButton->Click();
        });
    });
    EXPECT_FALSE(ShowApplyTemplateDialog(*doc));
    ASSERT_FALSE(Messages().empty());
    // The last message is examined, as the failure may be reported more than once: for the preview
    // and again for OK.
    EXPECT_NE(Messages().back().find("Cannot open file"), std::string::npos);
    ExpectAsBefore();
}

} // namespace
