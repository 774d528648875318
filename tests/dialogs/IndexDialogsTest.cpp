#include <memory>

#include "dialogs/IndexDialogs.h"
#include "dialogs/IndexPanel.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "foundation/DateTimeFormats.h"
#include "platform/vcl/Forms.h"
#include "tests/dialogs/FieldDialogFixture.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/ShowsWhole.h"
#include "tests/foundation/WhenShown.h"

namespace {

using zrv::test::FieldDialogFixture;

class IndexDialogsTest : public FieldDialogFixture {
protected:
    std::vector<TField*> Entries()
    {
        std::vector<TField*> out;
        const TList& list = IndexEntriesOf(*doc);
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list.Obj<TField>(i));
        return out;
    }
};

TEST_F(IndexDialogsTest, ColonRulesOfTheEntryText)
{
    struct Case {
        const char16_t* Text;
        bool Valid;
    };
    const Case cases[] = {
        {u"Animals", true},         {u"Animals:Dogs:Terriers", true}, {u"Animals::Dogs", false},
        {u"Animals: :Dogs", false}, {u":Animals", false},             {u"Animals: ", false},
        {u" : Animals", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.Text));
        EXPECT_EQ(IsValidIndexEntryText(c.Text), c.Valid);
    }
}

TEST_F(IndexDialogsTest, MarkChecksAndTheCodeBuilt)
{
    Open(Rtf({"{\\*\\bkmkstart part}text{\\*\\bkmkend part}"}));
    TXEForm f(nullptr, *doc, u"XE \"Dogs\"", 0);
    EXPECT_EQ(f.MarkBtn->Caption(), u"Mark");
    EXPECT_TRUE(f.MarkAllBtn->Visible());
    EXPECT_TRUE(f.Ref1Btn->Checked());
    EXPECT_EQ(f.CrossRefEdt->Text(), u"See ");
    struct Step {
        std::function<void()> Set;
        int Result;
        const char* Message;
    };
    const Step steps[] = {
        {[&] { f.XEEdt->SetText(u"  "); }, mrOk, "The entry is empty."},
        {[&] { f.XEEdt->SetText(u"Animals::Dogs"); }, mrOk, "Invalid entry text."},
        {[&] {
             f.XEEdt->SetText(u"Animals:Dogs");
             f.Ref3Btn->SetChecked(true);
         },
         mrAll, "This command is available only when the reference type is \"Current page\"."},
        {[&] { f.BookmarkCmbBx->SetText(u" "); }, mrOk, "No bookmark name."},
        {[&] {
             f.Ref2Btn->SetChecked(true);
             f.CrossRefEdt->SetText(u"");
         },
         mrOk, "The cross-reference is empty."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Message);
        Boxes().clear();
        f.ModalResult = mrNone;
        s.Set();
        f.MarkBtnClick(s.Result);
        EXPECT_EQ(f.ModalResult, mrNone);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], s.Message);
    }
    // A page range to a bookmark that does not exist can still be confirmed.
    Boxes().clear();
    f.Ref3Btn->SetChecked(true);
    f.BookmarkCmbBx->SetText(u"missing");
    Answer() = mrYes;
    f.MarkBtnClick(mrOk);
    EXPECT_EQ(f.ModalResult, mrOk);
    ASSERT_EQ(Boxes().size(), 1u);
    f.IDCmbBx->SetText(u" B ");
    f.BChkBx->SetChecked(true);
    EXPECT_EQ(f.Code(), u"XE \"Animals:Dogs\" \\f \"B\" \\r \"missing\" \\b");
    // Modify mode: "OK" and no Mark All; the code is read back.
    TXEForm g(nullptr, *doc, f.Code(), 1);
    EXPECT_EQ(g.MarkBtn->Caption(), u"OK");
    EXPECT_FALSE(g.MarkAllBtn->Visible());
    EXPECT_TRUE(g.Ref3Btn->Checked());
    EXPECT_EQ(g.BookmarkCmbBx->Text(), u"missing");
    EXPECT_TRUE(g.BChkBx->Checked());
    EXPECT_EQ(g.Code(), f.Code());
}

TEST_F(IndexDialogsTest, MarkAllOverTheDocumentReportsTheCount)
{
    Open(Rtf({"a dog here", "no match", "dog and dog", "Dog capital"}));
    CancelSelection(*doc, 0);
    MoveCaretTo(*doc, DocPosAt(0, 3), 0);
    zrv::test::WhenShown<TXEForm>([](TXEForm* f) { zrv::test::Later(f, [f] { f->MarkAllBtn->Click(); }); });
    RunMarkIndexEntry(*doc);
    zrv::test::EndWhenShown();
    // The first whole, case-sensitive occurrence of every paragraph.
    EXPECT_EQ(Entries().size(), 2u);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "New entries added: 2");
}

TEST_F(IndexDialogsTest, IndexCodesBuiltAndRead)
{
    struct Case {
        const char16_t* Code;
        bool ColumnsAllowed;
        const char16_t* Built;
    };
    const Case cases[] = {
        // Automatic columns write no \c; run-in has \r and no \e.
        {u"INDEX \\r \\z \"1033\"", true, u"INDEX \\r \\z \"1033\""},
        {u"INDEX \\c \"2\" \\h \"A\" \\e \"\t\" \\y3 \\z \"1036\"", true,
         u"INDEX \\c \"2\" \\h \"A\" \\e \"\t\" \\y3 \\z \"1036\""},
        {u"INDEX \\c \"3\" \\z \"1033\"", false, u"INDEX \\z \"1033\""},
        // The bookmark is quoted so that a space does not split it.
        {u"INDEX \\f \"x\" \\b \"my part\" \\z \"1033\"", true, u"INDEX \\f \"x\" \\b \"my part\" \\z \"1033\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.Code));
        EXPECT_EQ(BuildIndexCode(IndexOptionsOf(c.Code), c.ColumnsAllowed, false, 2), c.Built);
    }
    // Without \y the leader reads as dots; without \z the session's language.
    const TIndexOptions o = IndexOptionsOf(u"INDEX \\e \"\t\"");
    EXPECT_EQ(o.Level, 1);
    EXPECT_EQ(o.Language, UserDefaultLanguage());
    // The preview leaves identifier and bookmark out and gives automatic columns the caret's.
    EXPECT_EQ(BuildIndexCode(IndexOptionsOf(u"INDEX \\f \"x\" \\b \"y\" \\z \"1033\""), true, true, 2),
              u"INDEX \\c \"2\" \\z \"1033\"");
}

TEST_F(IndexDialogsTest, IndexDialogControlsAndPreview)
{
    Open(Rtf({"text"}));
    TIndexForm f(nullptr, *doc, u"INDEX \\e \"\t\" \\y3 \\z \"1033\"", true);
    EXPECT_TRUE(f.IndentedBtn->Checked());
    EXPECT_TRUE(f.AlignNumChkBx->Checked());
    EXPECT_EQ(f.TabLeaderCmbBx->ItemIndex(), 2);
    EXPECT_TRUE(f.TabLeaderCmbBx->Enabled());
    EXPECT_EQ(f.ColUpDnEdt->Text(), u"Auto");
    // The language box shows its language's name whole.
    EXPECT_EQ(f.LangCmbBx->Text(), u"English (United States)");
    EXPECT_GE(f.LangCmbBx->Width(), f.LangCmbBx->WidthFor(f.LangCmbBx->Text()));
    zrv::test::ExpectShowsWhole(&f);
    // The sample index lists the sample entries' groups.
    EXPECT_NE(f.PreviewText.find(u"Mammals"), std::u16string::npos);
    EXPECT_NE(f.PreviewText.find(u"Dog"), std::u16string::npos);
    f.RunInBtn->SetChecked(true);
    f.ControlChange(f.RunInBtn);
    EXPECT_FALSE(f.AlignNumChkBx->Enabled());
    EXPECT_FALSE(f.TabLeaderCmbBx->Enabled());
    EXPECT_EQ(f.Code(false), u"INDEX \\r \\z \"1033\"");
    // A bookmark that does not exist cannot be confirmed.
    f.BookmarkCmbBx->SetText(u"nowhere");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "The \"nowhere\" bookmark could not be found in this document.");
}

TEST_F(IndexDialogsTest, PanelTypeAheadAndDeletionRule)
{
    Open(Rtf({"{\\field{\\*\\fldinst { XE \"apple\" }}{\\fldrslt }}{\\field{\\*\\fldinst { XE \"Banana\" }}{\\fldrslt }}"
              "{\\field{\\*\\fldinst { XE \"bay\" }}{\\fldrslt }}{\\field{\\*\\fldinst { XE \"cherry\" }}{\\fldrslt }}"
              "text"}));
    TForm host(nullptr);
    TIndexPanel& panel = *new TIndexPanel(&host);
    panel.SetParent(&host);
    panel.HandleNeeded();
    panel.SetDocument(doc);
    ASSERT_EQ(panel.Entries.size(), 4u);
    panel.SetItemIndex(0);
    panel.TypeAhead(u'b');
    panel.TypeAhead(u'a');
    EXPECT_EQ(panel.Prefix, u"ba");
    EXPECT_EQ(panel.ItemIndex(), 1); // "Banana", case ignored
    // Nothing starts with "bax": the search restarts with "x", which finds nothing either.
    panel.TypeAhead(u'x');
    EXPECT_EQ(panel.Prefix, u"x");
    EXPECT_EQ(panel.ItemIndex(), 1);
    panel.TypeAhead(u'y');
    EXPECT_EQ(panel.Prefix, u"y");
    // Deleting the last rows makes the last remaining row current.
    panel.SetItemIndex(2);
    panel.SetSelected(2, true);
    panel.SetSelected(3, true);
    EXPECT_EQ(panel.NextCurrentAfterDelete(), 1);
    panel.DeleteSelectedIndexEntries();
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_EQ(IndexPanelPlaceOf(*doc).Current, Entries()[1]);
    // A row wider than the panel wants a hint.
    EXPECT_TRUE(TIndexPanel::RowNeedsHint(200, 190, 0));
    EXPECT_FALSE(TIndexPanel::RowNeedsHint(100, 190, 17));
}

TEST(IndexEntryTexts, DisplayTextsShowTheExtras)
{
    EXPECT_EQ(IndexEntryDisplayText(u"XE \"Dogs\""), u"Dogs");
    EXPECT_EQ(IndexEntryDisplayText(u"XE \"Dogs\" \\f \"A\" \\t \"See Cats\" \\b \\i"),
              u"Dogs\r(id: A, cross-reference: \"See Cats\", bold & italic)");
    EXPECT_EQ(IndexEntryDisplayText(u"XE \"Dogs\" \\r \"pets\" \\b"), u"Dogs\r(page range - bookmark \"pets\", bold)");
    EXPECT_EQ(IndexEntryDisplayText(u"XE \"Dogs\" \\i"), u"Dogs\r(italic)");
}

}
