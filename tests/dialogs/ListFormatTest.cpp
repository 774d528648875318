// The List dialog, its level text editor and the bullet choosers.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "dialogs/BulletChoosers.h"
#include "dialogs/LevelTextEdit.h"
#include "dialogs/ListFormat.h"
#include "dialogs/ListGallery.h"
#include "dialogs/ListPreview.h"
#include "dialogs/Symbols.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "formats/native/DocIO.h"
#include "formats/native/NativeFormats.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/Clipboard.h"
#include "platform/GuiTesting.h"
#include "platform/Input.h"
#include "platform/vcl/Forms.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/PixelCanvas.h"
#include "tests/foundation/Later.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::test::DialogFixture;
using zrv::test::TPixelCanvas;

// Drives the list dialog's form directly: a test clones a gallery list, opens a form on it, sets a
// control's value, passes that control to ControlChange and then reads the edited level back
// through Level() or CurrentList(). Whole runs through ShowListFormatDialog are modal, so their
// clicks are queued before the call. The fixture begins each test with an unloaded gallery and
// cleared gallery settings, because the tests count gallery entries and compare against them by
// index. The global options it touches are put back in TearDown.
class ListFormatTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        StartNativeFormats();
        SetScreenResolution(96, 100);
        // The copy has to be taken before the flag below is cleared, otherwise TearDown would
        // restore the changed value.
        savedGeneral = *LiveOptions().General;
        // The tests call GalleryKindList without loading anything first, so the gallery is built
        // on that access. Freeing it here keeps lists added, moved or deleted by one test out of
        // the next.
        FreeListGallery();
        if (TOptionsHolder* h = GetOptionsHolder())
            h->ListGallery.clear();
        LiveOptions().General->Flags &= ~uint32_t(goCustomListGallery);
        for (int k = 0; k < 3; ++k)
            GalleryDefaultIndex(k) = 0;
    }
    void TearDown() override
    {
        // Ends a pending WhenShown callback, so one left over from a test that stopped at a failed
        // ASSERT cannot fire on a form of a later test. The same goes for Suppressed, which the
        // picture size test switches on and leaves on.
        zrv::test::EndWhenShown();
        MsgBoxes.Suppressed = false;
        FreeListGallery();
        *LiveOptions().General = savedGeneral;
        DialogFixture::TearDown();
    }
    // An outline list like the built-in "1." "a." "i." one, with own indents.
    static TAutoList* Outline()
    {
        // The clone belongs to the caller, which wraps it in a unique_ptr; the gallery keeps its
        // own list. Index 2 is the third outline, after the all-decimal and the all-bullet ones.
        TAutoList* l = CloneAutoList(*GalleryKindList(2)[2]);
        return l;
    }
    // Builds the form without showing it, so no modal loop runs. The list may also be null or
    // MixedListValue(). The default flags ask for the gallery and its "(No list)" entry, which
    // shifts the gallery items by one against GalleryKindList.
    std::unique_ptr<TListForm> Open(const TAutoList* list, int32_t level, uint32_t flags = lfShowGallery | lfNoListEntry)
    {
        TListDialogContext c;
        c.Flags = flags;
        return std::make_unique<TListForm>(nullptr, list, level, c);
    }
    // Holds the general options by value, not by pointer, since the tests write into the live
    // object itself.
    TGeneralOptions savedGeneral;
};

// In LevelText a code unit equal to a level's zero-based index is the placeholder for that level's
// number, so 0 is the first level's own number. Choosing no style takes the placeholder out;
// choosing a style again puts one in at a position worked out from the remaining text, not at the
// old one: "A#." loses it to become "A." and gets it back as "A.#".
TEST_F(ListFormatTest, NumberStylesTakeAndGiveTheOwnPlaceholder)
{
    std::unique_ptr<TAutoList> simple(CloneAutoList(*GalleryKindList(1)[0]));
    auto f = Open(simple.get(), 0);
    // Current is the kind of the list shown: 0 bulleted, 1 numbered, 2 outline, the same numbers
    // GalleryKindList takes.
    ASSERT_EQ(f->Current, 1);
    // The strings with a placeholder are built from braces because a literal converted through a
    // pointer would end at the zero unit.
    struct Case {
        std::u16string text;
        std::u16string withoutPlaceholder;
        std::u16string restored;
    } cases[] = {
        {std::u16string{0, u'.'}, u".", std::u16string{0, u'.'}},          // "." becomes "#."
        {std::u16string{u'(', 0, u')'}, u"()", std::u16string{u'(', 0, u')'}},
        {std::u16string{u'A', 0, u'.'}, u"A.", std::u16string{u'A', u'.', 0}}, // after the "." of "A."
        {std::u16string{0}, u"", std::u16string{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.withoutPlaceholder));
        // The level is written behind the dialog's back, so UpdateControls must run before the
        // combo box is used; otherwise the controls would still show the previous case.
        f->Level()->LevelText = c.text;
        f->Level()->NumberStyle = nsDecimal;
        f->UpdateControls();
        // Item 0 of the box is "no number" (nsNone) and item 1 is nsDecimal. Without a number
        // there is nothing to start from, so the start box is disabled along with it.
        f->NumStyleCmbBx->SetItemIndex(0);
        f->ControlChange(f->NumStyleCmbBx);
        EXPECT_EQ(f->Level()->NumberStyle, nsNone);
        EXPECT_EQ(f->Level()->LevelText, c.withoutPlaceholder);
        EXPECT_FALSE(f->StartAtEdt->Enabled());
        f->NumStyleCmbBx->SetItemIndex(1);
        f->ControlChange(f->NumStyleCmbBx);
        EXPECT_EQ(f->Level()->NumberStyle, nsDecimal);
        EXPECT_EQ(f->Level()->LevelText, c.restored);
        EXPECT_TRUE(f->StartAtEdt->Enabled());
    }
}

// Follows the level's own number out of the text and back in. NumberStyle is tied to the
// placeholder: removing it in the text editor turns the style to nsNone, and inserting it through
// the level box makes the style nsDecimal again.
TEST_F(ListFormatTest, TheTextEditorAndTheLevelBoxDecideTheStyle)
{
    std::unique_ptr<TAutoList> outline(Outline());
    auto f = Open(outline.get(), 2);
    ASSERT_EQ(f->Current, 2);
    ASSERT_EQ(f->CurrentLevel, 2);
    TLevelTextEdit* e = f->LevelTextEdt;
    // FindPlaceholder takes the level index and gives a caret position, negative when there is
    // none. The dialog opens with the caret on the level's own number, which is why the DeleteAt
    // below removes exactly that one.
    const int own = e->FindPlaceholder(2);
    ASSERT_GE(own, 0);
    EXPECT_EQ(e->CaretIndex, own);
    // Deleting the level's own number leaves text only.
    e->DeleteAt();
    EXPECT_EQ(f->Level()->NumberStyle, nsNone);
    EXPECT_EQ(f->Level()->LevelText.find(char16_t(2)), std::u16string::npos);
    EXPECT_FALSE(f->StartAtEdt->Enabled());
    // The level box offers the levels up to this one and puts the number back.
    EXPECT_EQ(f->InsertLevelCmbBx->Count(), 3);
    // Insertion happens at the caret, so moving it to 0 makes the number the first unit of the
    // text, as front() checks.
    e->CaretIndex = 0;
    // Items are level indexes, so item 2 is the third level, the one being edited.
    f->InsertLevelCmbBx->SetItemIndex(2);
    f->ControlChange(f->InsertLevelCmbBx);
    EXPECT_EQ(f->Level()->NumberStyle, nsDecimal);
    EXPECT_EQ(f->Level()->LevelText.front(), char16_t(2));
    // The box drops its selection after each insertion, so it works like a command and the same
    // level can be chosen again.
    EXPECT_EQ(f->InsertLevelCmbBx->ItemIndex(), -1);
    // Another level's number moves rather than doubles.
    f->InsertLevelNumber(0);
    f->InsertLevelNumber(0);
    EXPECT_EQ(std::count(f->Level()->LevelText.begin(), f->Level()->LevelText.end(), char16_t(0)), 1);
}

// The label stands at left indent plus first-line indent, in twips, 1440 to the inch. It starts at
// 720 - 360 = 360. Moving the text to 1" gives left 1440 and first 360 - 1440 = -1080, so the
// label stays at 360. Moving the label to 0.5" = 720 then changes only the first-line indent, to
// 720 - 1440 = -720.
TEST_F(ListFormatTest, IndentsKeepTheLabelWhereItWas)
{
    // Set before the form is opened, so that its indent boxes are created and read in inches.
    MeasurementUnit = muInches;
    std::unique_ptr<TAutoList> simple(CloneAutoList(*GalleryKindList(1)[0]));
    SetParAttr(simple->Levels[0].ParFormat, ppLeftIndent, 720);
    SetParAttr(simple->Levels[0].ParFormat, ppFirstIndent, -360);
    auto f = Open(simple.get(), 0);
    f->NumberTextIndentEdt->SetText(u"1\"");
    f->ControlChange(f->NumberTextIndentEdt);
    EXPECT_EQ(GetParAttr(f->Level()->ParFormat, ppLeftIndent), 1440);
    EXPECT_EQ(GetParAttr(f->Level()->ParFormat, ppFirstIndent), -1080);
    f->NumberPosEdt->SetText(u"0.5\"");
    f->ControlChange(f->NumberPosEdt);
    EXPECT_EQ(GetParAttr(f->Level()->ParFormat, ppLeftIndent), 1440);
    EXPECT_EQ(GetParAttr(f->Level()->ParFormat, ppFirstIndent), -720);
}

// Switching a level to bullets and back must bring its numbering back. The angle brackets and the
// start of 4 are set by hand, so a level merely reset to a plain numbered format would fail the
// comparison.
TEST_F(ListFormatTest, BulletedAndBackRestoresTheLevelAndLegalLocksTheStyle)
{
    std::unique_ptr<TAutoList> outline(Outline());
    outline->Levels[1].LevelText = std::u16string{u'<', 1, u'>'};
    outline->Levels[1].Start = 4;
    auto f = Open(outline.get(), 1);
    f->BulletedRadio->SetChecked(true);
    f->ControlChange(f->BulletedRadio);
    EXPECT_TRUE(f->CurrentList()->IsBulletLevel(1));
    EXPECT_TRUE(f->BulletPnl->Visible());
    f->NumberedRadio->SetChecked(true);
    f->ControlChange(f->NumberedRadio);
    EXPECT_EQ(f->Level()->LevelText, (std::u16string{u'<', 1, u'>'}));
    EXPECT_EQ(f->Level()->Start, 4);
    // Compares the whole list, not just the edited level, so the round trip must also have left
    // the other levels as they were.
    EXPECT_TRUE(SameAutoListLevels(*f->CurrentList(), *outline, 0));
    // Legal numbering.
    EXPECT_TRUE(f->NumStyleCmbBx->Enabled());
    // Legal numbering shows numbers as decimals whatever style a level has, so the style box is
    // disabled while it is on.
    f->LegalChkBx->SetChecked(true);
    f->ControlChange(f->LegalChkBx);
    EXPECT_EQ(f->Level()->Legal, 1);
    EXPECT_FALSE(f->NumStyleCmbBx->Enabled());
}

// The editor counts its limit in UTF-16 units but moves and deletes by tokens, where a surrogate
// pair is one token of two units. At 254 units a single character still fits and a pair does not.
TEST_F(ListFormatTest, LevelTextEditorLimitsPasteAndPairs)
{
    TForm form(nullptr);
    // The form is the owner and frees the editor, so there is no delete here.
    TLevelTextEdit* e = new TLevelTextEdit(&form);
    e->SetParent(&form);
    int beeps = 0;
    // The counter is captured by reference and is reset only near the end, so the later checks
    // depend on which earlier steps beeped.
    e->OnBeep = [&] { ++beeps; };
    e->SetLevelText(std::u16string(254, u'x'));
    // A pair needs two units: only one is left.
    EXPECT_FALSE(e->InsertToken(u"\U0001F600"));
    using namespace zrv::platform::testing;
    // The form has to be visible before the editor can take the focus and receive keys.
    form.Show();
    e->SetFocus();
    e->CaretIndex = 254;
    SendKeyToControl(e->Handle(), 'Y', true, u"y");
    // Keys sent to a control take effect when the message queue runs, so each one is pumped before
    // the result is read.
    Pump();
    EXPECT_EQ(e->UnitCount(), LevelTextLimit);
    // Zero here covers two things: the typed "y" was accepted silently, and the pair refused by
    // InsertToken above did not beep either. Only the refused key below does.
    EXPECT_EQ(beeps, 0);
    // The 256th character is refused with a beep.
    SendKeyToControl(e->Handle(), 'Z', true, u"z");
    Pump();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(e->UnitCount(), LevelTextLimit);
    EXPECT_EQ(e->LevelText().back(), u'y');

    // Pasting stops at the first control character.
    e->SetLevelText(u"");
    // The text after the line break is dropped, not joined on: "ab\ncd" pastes as "ab", never as
    // "abcd".
    SetClipboardMime({{"text/plain", "ab\ncd"}});
    SendKeyToControl(e->Handle(), 'V', true, u"", ModCtrl);
    Pump();
    EXPECT_EQ(e->LevelText(), u"ab");
    // A surrogate pair is one token: Backspace removes both halves.
    e->InsertText(u"\U0001F600");
    // "a", "b" and the pair make three tokens, but 1 + 1 + 2 = 4 units.
    EXPECT_EQ(e->Tokens.size(), 3u);
    EXPECT_EQ(e->UnitCount(), 4u);
    e->DeleteBefore();
    EXPECT_EQ(e->LevelText(), u"ab");
    e->SetLevelText(u"a\U0001F600b");
    EXPECT_EQ(e->Tokens.size(), 3u);
    // CaretIndex counts tokens: 0 is before "a" and 1 is before the pair, so one DeleteAt takes
    // both halves.
    e->CaretIndex = 1;
    e->DeleteAt();
    EXPECT_EQ(e->LevelText(), u"ab");
    // Nothing to delete beeps.
    e->CaretIndex = 0;
    // Must be cleared, since the refused "z" already left it at 1.
    beeps = 0;
    e->DeleteBefore();
    EXPECT_EQ(beeps, 1);
}

// Covers both ends of the dialog's result: Cancel leaves the caller's pointer and list untouched
// even after an edit, and OK is available only when there is something to return.
TEST_F(ListFormatTest, CancelChangesNothingAndOkNeedsAList)
{
    std::unique_ptr<TAutoList> simple(CloneAutoList(*GalleryKindList(1)[0]));
    TAutoList* list = simple.get();
    int32_t level = 0;
    // ShowListFormatDialog does not return until the dialog closes, so the callback must be
    // registered before the call. Later puts off the edit and the click, and the inner lambda
    // takes f by value because it runs after the outer one has returned.
    zrv::test::WhenShown<TListForm>([](TListForm* f) {
        zrv::test::Later(f, [f] {
            f->NumStyleCmbBx->SetItemIndex(3);
            f->ControlChange(f->NumStyleCmbBx);
            f->Buttons()->CancelButton->Click();
        });
    });
    TListDialogContext c;
    c.Flags = lfShowGallery;
    EXPECT_FALSE(ShowListFormatDialog(list, level, c, nullptr));
    // The dialog takes the pointer by reference and may replace it, so both the pointer and the
    // levels it points to are checked.
    EXPECT_EQ(list, simple.get());
    EXPECT_TRUE(SameAutoListLevels(*simple, *GalleryKindList(1)[0], 0));

    // No gallery and no list: nothing to take, OK stays off.
    auto f = Open(nullptr, 0, 0);
    EXPECT_FALSE(f->Buttons()->OkButton->Enabled());
    EXPECT_TRUE(f->NoListLbl->Visible());
    // MixedListValue() marks a selection holding several lists. It counts as a result the dialog
    // can return unchanged, so OK is on, and its Current is -2, none of the three kinds.
    auto g = Open(MixedListValue(), 0);
    EXPECT_TRUE(g->Buttons()->OkButton->Enabled());
    EXPECT_EQ(g->Current, -2);
    EXPECT_NE(g->NoListLbl->Caption().find(u"multiple lists"), std::u16string::npos);
}

// After OK the pointer refers to a new list that the caller must free, while the list passed in
// keeps its levels.
TEST_F(ListFormatTest, OkReturnsTheEditedWorkingList)
{
    std::unique_ptr<TAutoList> simple(CloneAutoList(*GalleryKindList(0)[0]));
    TAutoList* list = simple.get();
    int32_t level = 0;
    zrv::test::WhenShown<TListForm>([](TListForm* f) {
        zrv::test::Later(f, [f] {
            f->BulletFollowCmbBx->SetItemIndex(1);
            f->ControlChange(f->BulletFollowCmbBx);
            f->Buttons()->OkButton->Click();
        });
    });
    TListDialogContext c;
    c.Flags = lfShowGallery;
    ASSERT_TRUE(ShowListFormatDialog(list, level, c, nullptr));
    // An ASSERT, because both pointers end up in a unique_ptr: the same list in both would be
    // freed twice.
    ASSERT_NE(list, simple.get());
    std::unique_ptr<TAutoList> result(list);
    // Item 1 of the follow box is the space. The text comparison after it shows that only the
    // edited property changed.
    EXPECT_EQ(result->Levels[0].Follow, lfSpace);
    EXPECT_EQ(result->Levels[0].LevelText, simple->Levels[0].LevelText);
}

// Runs the gallery buttons in one sequence, each step building on the last. Item 0 is "(No list)",
// so item n is GalleryKindList(0)[n - 1], and the 8 bulleted lists give 9 items.
TEST_F(ListFormatTest, GalleryCommandsFromTheDialog)
{
    std::unique_ptr<TAutoList> simple(CloneAutoList(*GalleryKindList(0)[0]));
    auto f = Open(simple.get(), 0);
    // "(No list)" heads the bulleted lists.
    ASSERT_EQ(f->GalleryItems.size(), 9u);
    EXPECT_EQ(f->GalleryItems[0], nullptr);
    // The hint is looked up anew on each call because it depends on the selected item, as the two
    // checks below show.
    auto defaultHint = [&f] {
        for (auto& [id, button] : f->GalleryButtons)
            if (id == cmSetDefaultGalleryFormat)
                return button->Hint;
        return std::u16string(u"no button");
    };
    f->SelectGalleryItem(0);
    EXPECT_EQ(defaultHint(), u"Set highlighted list format as default");
    // Item 1 is both the list the form was opened with and the default at the far left. Loading
    // it, making it the default or moving it left would change nothing, so all three are disabled.
    f->SelectGalleryItem(1);
    EXPECT_EQ(defaultHint(), u"Set as default simple bulleted list format");
    EXPECT_FALSE(f->IsCommandEnabled(cmLoadGalleryFormat)); // the same levels
    EXPECT_FALSE(f->IsCommandEnabled(cmSetDefaultGalleryFormat));
    EXPECT_FALSE(f->IsCommandEnabled(cmMoveGalleryItemLeft));
    // The default list cannot be deleted: the command answers with a message and the kind keeps
    // its 8 lists. As the gallery has not changed, the button still says Cancel.
    f->GalleryCommand(cmDeleteGalleryFormat);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("default simple bulleted list"), std::string::npos);
    EXPECT_EQ(GalleryKindList(0).size(), 8u);
    EXPECT_EQ(f->Buttons()->CancelButton->Caption(), u"Cancel");

    // Loading another list; moving the default keeps its mark.
    f->SelectGalleryItem(3);
    EXPECT_TRUE(f->IsCommandEnabled(cmLoadGalleryFormat));
    f->GalleryCommand(cmLoadGalleryFormat);
    EXPECT_TRUE(SameAutoListLevels(*f->CurrentList(), *GalleryKindList(0)[2], 0));
    // The default is remembered as a pointer since its index is about to change. Item 2 is list 1;
    // moving it left swaps it with the default at 0, so the default index must become 1 for the
    // mark to stay with the same list.
    TAutoList* def = GalleryDefaultList(0);
    f->SelectGalleryItem(2);
    f->GalleryCommand(cmMoveGalleryItemLeft);
    EXPECT_EQ(GalleryDefaultList(0), def);
    EXPECT_EQ(GalleryDefaultIndex(0), 1);
    // Gallery commands act on the shared gallery at once and are not undone by cancelling, hence
    // the caption Close. It stays so after the restore below, although the gallery then counts as
    // unchanged.
    EXPECT_EQ(f->Buttons()->CancelButton->Caption(), u"Close");
    EXPECT_TRUE(IsGalleryChanged());

    // Restore: asked, then the built-in gallery.
    Boxes().clear();
    // Clearing the recorded boxes first lets the count show that this command alone asked exactly
    // once.
    f->GalleryCommand(cmRestoreDefaultListGallery);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(GalleryDefaultIndex(0), 0);
    EXPECT_FALSE(IsGalleryChanged());
    EXPECT_EQ(f->Buttons()->CancelButton->Caption(), u"Close");
    EXPECT_EQ(f->GalleryItems.size(), 9u);
}

// Adding a list whose levels are already in the gallery asks first, and No leaves the 7 numbered
// lists alone. Once the start differs it is no duplicate, so it is added without a question.
TEST_F(ListFormatTest, AddingToTheGalleryWarnsOfDuplicates)
{
    std::unique_ptr<TAutoList> simple(CloneAutoList(*GalleryKindList(1)[0]));
    auto f = Open(simple.get(), 0);
    Answer() = mrNo;
    f->GalleryCommand(cmAddToListGallery);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(GalleryKindList(1).size(), 7u);
    f->Level()->Start = 5;
    Boxes().clear();
    f->GalleryCommand(cmAddToListGallery);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(GalleryKindList(1).size(), 8u);
    EXPECT_EQ(GalleryKindList(1).back()->Levels[0].Start, 5);
    // The added list also becomes the selected item. The item index runs over GalleryItems, which
    // includes the "(No list)" entry, so it is compared through that vector.
    EXPECT_EQ(f->GalleryItems[size_t(f->GalleryItemIndex())], GalleryKindList(1).back());
}

// Two styles, Alpha and Beta, refer to one list of the document. The dialog is opened for Alpha
// and must be able to cut that tie and make it again. Unlike a plain list, a tied one is edited in
// place, so the edits reach Beta too.
TEST_F(ListFormatTest, StyleControlledListsAreTiedAndUntied)
{
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1\\ilvl0 Alpha;}{\\s2\\ls1\\ilvl0 Beta;}}"
        "{\\*\\listtable{\\list\\listsimple1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
        "\\pard\\s1\\ls1 one\\par}";
    TDoc* doc = NewDocWithoutForm();
    TDocOpeningOptions o;
    InitOpeningOptions(o, rtf.data(), int32_t(rtf.size()));
    o.Format = dfmtRtf;
    ASSERT_TRUE(doc->Open(o));
    ASSERT_TRUE(doc->StyleList);
    const int alpha = doc->StyleList->FindByDisplayName(u"Alpha");
    ASSERT_GE(alpha, 0);
    // The style stores a list handle in ppList, not a pointer, so it is resolved to the list
    // object first.
    TAutoList* shared = ListOfHandle(GetParAttr(doc->StyleList->Style(alpha)->ParFormat, ppList));
    ASSERT_TRUE(shared);
    TListDialogContext c;
    c.Doc = doc;
    c.Flags = lfShowGallery | lfNoListEntry;
    c.Options.Style = doc->StyleList->Style(alpha);
    c.Options.StyleList = doc->StyleList;
    c.Options.StyleIndex = alpha;
    c.Options.DocumentList = shared;
    // The candidates for Alpha come down to one list, the shared one: choosing the only item on
    // the style tab later ties Alpha to it again.
    c.StyleCandidates = StyleListCandidates(*doc->StyleList, alpha);
    ASSERT_EQ(c.StyleCandidates.size(), 1u);
    {
        // The form sits in its own block so that it is destroyed before the document whose styles
        // and list it refers to.
        TListForm f(nullptr, shared, 0, c);
        // Tied to the list that Beta uses too: the style tab opens.
        EXPECT_EQ(f.ChosenStyleList, shared);
        EXPECT_TRUE(f.StyleTabActive());
        EXPECT_TRUE(f.IsCommandEnabled(cmDissociateStyleFromGalleryFormat));
        f.GalleryCommand(cmDissociateStyleFromGalleryFormat);
        EXPECT_EQ(f.ChosenStyleList, nullptr);
        EXPECT_FALSE(f.StyleTabActive());
        // Cutting the tie left the style tab, so it has to be opened again before its item 0 can
        // be selected. There is no "(No list)" entry to skip on this tab.
        f.GalleryTabs->SetActivePage(f.StyleSheet);
        f.ControlChange(f.GalleryTabs);
        f.SelectGalleryItem(0);
        f.GalleryCommand(cmAssociateStyleWithGalleryFormat);
        EXPECT_EQ(f.ChosenStyleList, shared);
        ASSERT_EQ(OptionalNumbers().size(), 1u);
        EXPECT_EQ(OptionalNumbers()[0], 29);
        EXPECT_NE(Boxes().back().find("\"Alpha\" style"), std::string::npos);
        // The edits go into the shared list itself.
        f.Level()->Start = 3;
        // The result is the document's own list, not a copy, so it is not freed here, unlike the
        // list OK returns in the untied case.
        EXPECT_EQ(f.TakeResult(), shared);
        EXPECT_EQ(shared->Levels[0].Start, 3);
    }
    // A style with candidates explains the three ways when it has no list.
    {
        TListForm f(nullptr, nullptr, 0, c);
        EXPECT_NE(f.NoListLbl->Caption().find(u"three ways"), std::u16string::npos);
    }
    delete doc;
}

// ---- choosers ----------------------------------------------------------------------------------

TEST_F(ListFormatTest, SymbolChooserStartsOnTheBulletAndDropsPictures)
{
    // The symbol chooser opens on the level's bullet: a text of one square gives its code 0x25A0,
    // and an empty text gives a space. The level has no font set in either case, yet a font name
    // must come back.
    struct Case {
        std::u16string text;
        int32_t expected;
    } cases[] = {{u"", u' '}, {u"\u25A0", 0x25A0}};
    for (const Case& c : cases) {
        TListLevel level;
        SetCharFormatUndefined(level.NumberFormat);
        level.LevelText = c.text;
        std::u16string font;
        int32_t code = 0;
        BulletSymbolStart(level, font, code);
        EXPECT_EQ(code, c.expected);
        EXPECT_FALSE(font.empty());
    }
    TListLevel level;
    SetCharFormatUndefined(level.NumberFormat);
    // The value needs only to be non-zero; the test checks that choosing a symbol clears the
    // picture, since a level has either one or the other.
    level.PictureBullet = 12345;
    // Fills in the form's results and closes it through ModalResult, without selecting a character
    // in the grid.
    zrv::test::WhenShown<TInsertSymbolForm>([](TInsertSymbolForm* p) {
        zrv::test::Later(p, [p] {
            p->ChosenCode = 0x25C6;
            p->ChosenFont = u"DejaVu Sans";
            p->ModalResult = mrOk;
        });
    });
    ASSERT_TRUE(ChooseBulletSymbol(level));
    EXPECT_EQ(level.LevelText, u"\u25C6");
    EXPECT_EQ(level.PictureBullet, 0);
    // cpFont holds a font handle, so the name is reached through the font registry.
    ASSERT_NE(RegFontOfHandle(level.NumberFormat[cpFont]), nullptr);
    EXPECT_EQ(RegFontOfHandle(level.NumberFormat[cpFont])->Name, u"DejaVu Sans");
}

TEST_F(ListFormatTest, PictureChooserStartsAtTheLastPictureOrTheBulletsFolder)
{
    const std::string home = zrv::test::ScratchDir();
    TOptionsHolder* holder = GetOptionsHolder();
    // The clip folder belongs to the options holder, which TearDown does not restore, so this test
    // puts it back itself. LastBulPic is part of the general options and comes back there.
    const std::u16string savedClips = holder->ClipLibraryFolder;
    holder->ClipLibraryFolder = zrv::platform::Utf8ToUtf16(home + "/clips");
    const std::string bullets = home + "/clips/Images/Bullets";
    std::filesystem::create_directories(bullets);
    std::u16string file, folder;
    // The file does not exist yet. A remembered picture counts only while it is on disk; failing
    // that, the bullets folder is proposed, with a trailing slash, if it has something in it.
    LiveOptions().General->LastBulPic = zrv::platform::Utf8ToUtf16(home + "/gone.png");
    BulletPictureStart(file, folder);
    EXPECT_TRUE(file.empty());
    EXPECT_TRUE(folder.empty()); // an empty folder is not offered
    zrv::test::WriteBytes(bullets + "/dot.png", "x");
    BulletPictureStart(file, folder);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(folder, zrv::platform::Utf8ToUtf16(bullets + "/"));
    zrv::test::WriteBytes(home + "/gone.png", "x");
    // The variables still hold the folder of the previous call, so this also checks that the call
    // clears what it does not propose. The existing picture wins although the folder now qualifies
    // as well.
    BulletPictureStart(file, folder);
    EXPECT_EQ(file, zrv::platform::Utf8ToUtf16(home + "/gone.png"));
    EXPECT_TRUE(folder.empty());
    holder->ClipLibraryFolder = savedClips;
}

TEST_F(ListFormatTest, PictureSizeProposalAndRange)
{
    // The smallest size whose 85 % font height reaches the picture's 20 pixels.
    const int32_t s = TBulPicSizeForm::ProposedSize(300);
    // A picture of 300 twips is 20 pixels at 15 twips each. Sizes are points here and half-points
    // in the formats, hence 2 * s. For 18: 36 half-points, 85 % is about 30.6, which is about 20.4
    // pixels; 17 gives only about 19.3. Font heights can be negative, so abs is taken.
    EXPECT_GE(std::abs(HalfPointsToFontHeight(PercentOf(2 * s, 85))), 20);
    EXPECT_LT(std::abs(HalfPointsToFontHeight(PercentOf(2 * (s - 1), 85))), 20);
    EXPECT_EQ(s, 18);

    std::unique_ptr<TAutoList> list(CloneAutoList(*GalleryKindList(0)[0]));
    MsgBoxes.Suppressed = true;
    // The text is typed in points and the chosen size is in half-points, so "12" gives 24. 2000 is
    // the largest size accepted, and 1 is too small.
    struct Case {
        const char16_t* text;
        bool ok;
        int32_t size;
    } cases[] = {{u"2000", true, 4000}, {u"2001", false, 0}, {u"1", false, 0}, {u"12", true, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.text));
        TBulPicSizeForm f(nullptr, *list, 0, nullptr, nullptr, 0);
        // The cloned level has no size of its own, so the form starts on the variable size with
        // the edit off. The edit is enabled only after the radio button changes.
        EXPECT_TRUE(f.VariableRadio->Checked());
        EXPECT_FALSE(f.SizeEdt->Enabled());
        f.FixedRadio->SetChecked(true);
        f.ControlChange();
        EXPECT_TRUE(f.SizeEdt->Enabled());
        f.SizeEdt->SetText(c.text);
        f.Buttons()->OkButton->Click();
        EXPECT_EQ(f.ModalResult == mrOk, c.ok);
        if (c.ok) {
            EXPECT_EQ(f.ChosenSize(), c.size);
        }
    }
    // A fixed size opens as such.
    list->Levels[0].NumberFormat[cpSize] = 28;
    TBulPicSizeForm f(nullptr, *list, 0, nullptr, nullptr, 0);
    EXPECT_TRUE(f.FixedRadio->Checked());
    EXPECT_EQ(f.SizeEdt->Value(), 14);
}

} // namespace

// A preview cut short offers its full size: the dialog's boxes register
// with the main window while it lives, answer where the button goes and how
// large the preview is, and draw it whole.
TEST_F(ListFormatTest, CutPreviewsOfferTheFullPreview)
{
    // Static because the hook lambdas capture nothing and can reach only variables with static
    // storage. Both are therefore emptied at the start of each case.
    static std::vector<TPreviewOwner> owners;
    static std::vector<TControl*> gone;
    const TFullPreviewHooks saved = FullPreviewHooks();
    FullPreviewHooks().Register = [](const TPreviewOwner& o) { owners.push_back(o); };
    FullPreviewHooks().Unregister = [](TControl* c) { gone.push_back(c); };
    std::unique_ptr<TAutoList> outline(Outline());
    std::unique_ptr<TAutoList> simple(CloneAutoList(*GalleryKindList(1)[1]));
    const struct {
        const TAutoList* list;
        bool cut;
    } cases[] = {{outline.get(), true}, {simple.get(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        owners.clear();
        gone.clear();
        std::vector<TControl*> boxes;
        {
            // The form lives only in this block, so its destruction at the end is what fills gone.
            auto f = Open(c.list, 0);
            ASSERT_EQ(owners.size(), 3u);
            // The third box is taken from its own registration, so for it the test checks only
            // that the same control is unregistered again.
            boxes = {f->PreviewBox, f->BulletBox, owners[2].Control};
            EXPECT_EQ(owners[0].Control, boxes[0]);
            EXPECT_EQ(owners[1].Control, boxes[1]);
            const int w = f->PreviewBox->Width(), h = f->PreviewBox->Height();
            ASSERT_GT(w, 20);
            ASSERT_GT(h, 20);
            RECT boxInk{};
            {
                // Draws the preview at the size of the box and fills the form's metrics. Its ink
                // height is the measure that the full preview must beat later.
                TPixelCanvas box(w, h);
                f->DrawBoxPreview(-1, box.dc, RECT{0, 0, w, h}, &f->PreviewMetrics);
                boxInk = box.InkBox();
            }
            POINT button{};
            SIZE size{};
            TPreviewItem item;
            const bool offered = owners[0].Query(POINT{w / 2, h / 2}, button, size, item);
            EXPECT_EQ(offered, c.cut);
            if (offered) {
                EXPECT_GT(size.cy, h) << "nine levels need more than the box";
                // The button is given in screen coordinates, its point 32 pixels left of and above
                // the box's lower right corner.
                const POINT corner = f->PreviewBox->ClientToScreen(POINT{w, h});
                EXPECT_EQ(button.x, corner.x - 32);
                EXPECT_EQ(button.y, corner.y - 32);
                // The refused query gets the same size and item that are used right below, so it
                // must not spoil them.
                EXPECT_FALSE(owners[0].Query(POINT{-3, h / 2}, button, size, item)) << "outside the box";
                TPixelCanvas full(size.cx, size.cy);
                owners[0].Paint(full.dc, RECT{0, 0, size.cx, size.cy}, item);
                const RECT ink = full.InkBox();
                EXPECT_GT(ink.bottom - ink.top, boxInk.bottom - boxInk.top) << "more levels than the box shows";
            }
        }
        // Unregistering must happen in the order of registering, since whole vectors are compared.
        EXPECT_EQ(gone, boxes);
    }
    FullPreviewHooks() = saved;
}
