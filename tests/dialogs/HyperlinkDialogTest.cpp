#include <memory>

#include "dialogs/HyperlinkDialog.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "foundation/Constants.h"
#include "resources/CommandIds.h"
#include "tests/dialogs/FieldDialogFixture.h"
#include "tests/support/DocFixture.h"

namespace {

using zrv::test::FieldDialogFixture;

class HyperlinkDialogTest : public FieldDialogFixture {
protected:
    void Select(int32_t par, int32_t from, int32_t to)
    {
        SetSelection(*doc, par, from, 0, to, par);
        SelectionChanged(*doc);
    }
    void Caret(int32_t par, int32_t offset)
    {
        CancelSelection(*doc, 0);
        MoveCaretTo(*doc, DocPosAt(par, offset), 0);
    }
    std::vector<TField*> Links()
    {
        std::vector<TField*> out;
        RebuildFieldIndex(*doc);
        const TList& index = FieldIndexOf(*doc);
        for (int i = 0; i < index.Count(); ++i)
            if (TField* f = index.Obj<TField>(i); f->Kind == mkField && f->FieldType == ftHyperlink)
                out.push_back(f);
        return out;
    }
    void Ok(THyperlinkForm& f) { f.Buttons()->OkButton->Click(); }
};

TEST_F(HyperlinkDialogTest, SelectedTextBecomesALinkToTheAddress)
{
    Open(Rtf({"Visit example", ""}));
    Select(0, 0, 13);
    THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
    EXPECT_EQ(f.Caption(), u"Insert Hyperlink");
    EXPECT_FALSE(f.RmvBtn->Visible());
    EXPECT_EQ(f.TextEdt->Text(), u"Visit example");
    EXPECT_FALSE(f.BookmarkBtn->Enabled()); // no bookmarks
    f.URLEdt->SetText(u"https://example.com/");
    f.TipEdt->SetText(u"say \"hi\"");
    Ok(f);
    ASSERT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Code, u"HYPERLINK \"https://example.com/\" \\o \"say \\\"hi\\\"\"");
    f.Apply();
    const std::vector<TField*> links = Links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->Text, f.Code);
    EXPECT_EQ(zrv::test::ParText(*doc->Par(0)), u"Visit example");
    UndoStep(doc, true);
    EXPECT_TRUE(Links().empty());
}

TEST_F(HyperlinkDialogTest, WholeParagraphSelectionLeavesItsMarkOut)
{
    Open(Rtf({"Alpha", "Beta"}));
    Select(0, 0, doc->GetParLength(0));
    THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
    TDocRange r = SelectionOf(*doc).GetRange(0);
    EXPECT_EQ(std::max(r.Start.Offset, r.End.Offset), doc->GetParLength(0) - 1);
    EXPECT_EQ(f.TextEdt->Text(), u"Alpha");
}

TEST_F(HyperlinkDialogTest, AnAddressAtTheCaretIsSelectedAndLetGoOnCancel)
{
    Open(Rtf({"see www.example.org now"}));
    Caret(0, 6);
    THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
    EXPECT_EQ(f.URLEdt->Text(), u"www.example.org");
    ASSERT_TRUE(HasSelection(*doc));
    f.Cancelled();
    EXPECT_FALSE(HasSelection(*doc));
    EXPECT_EQ(CaretOf(*doc).Offset, 19);
}

TEST_F(HyperlinkDialogTest, EmptyTargetAndDisplayTextRules)
{
    Open(Rtf({"plain"}));
    Caret(0, 0);
    {
        THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
        Ok(f);
        EXPECT_EQ(f.ModalResult, mrNone);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "This value cannot be blank.");
    }
    {
        // An empty display box takes the whole target.
        THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
        f.URLEdt->SetText(u"me@example.com");
        Ok(f);
        ASSERT_EQ(f.ModalResult, mrOk);
        EXPECT_EQ(f.TextEdt->Text(), u"me@example.com");
        EXPECT_EQ(f.Code, u"HYPERLINK \"mailto:me@example.com\"");
    }
}

TEST_F(HyperlinkDialogTest, EditingALinkThatShowsItsAddressStartsWithAnEmptyText)
{
    Open(Rtf({"x https://a.org/ y", ""}));
    Select(0, 2, 16);
    InsertHyperlink(*doc, BuildHyperlinkInstruction(u"https://a.org/", u"", u""), nullptr);
    ASSERT_EQ(Links().size(), 1u);
    Caret(0, 5);
    THyperlinkForm f(nullptr, *doc, cmEditHyperlink);
    EXPECT_EQ(f.Caption(), u"Edit Hyperlink");
    EXPECT_TRUE(f.RmvBtn->Visible());
    EXPECT_EQ(f.URLEdt->Text(), u"https://a.org/");
    EXPECT_EQ(f.TextEdt->Text(), u"");
    f.URLEdt->SetText(u"https://b.org/#top");
    Ok(f);
    ASSERT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Address, u"https://b.org/");
    EXPECT_EQ(f.Bookmark, u"top");
    f.Apply();
    const std::vector<TField*> links = Links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->Text, u"HYPERLINK \"https://b.org/\" \\l \"top\"");
    EXPECT_NE(zrv::test::ParText(*doc->Par(0)).find(u"https://b.org/#top"), std::u16string::npos);
    // Both steps of the edit (instruction and shown text) are named for the Undo menu.
    const int n = HistoryCount(doc);
    ASSERT_GE(n, 2);
    EXPECT_EQ(OperationName(HistoryStep(doc, n - 1)->NameIndex), "format hyperlinks");
    EXPECT_EQ(OperationName(HistoryStep(doc, n - 2)->NameIndex), "format hyperlinks");
}

TEST_F(HyperlinkDialogTest, DeactivateKeepsTheText)
{
    Open(Rtf({"go there", ""}));
    Select(0, 3, 8);
    InsertHyperlink(*doc, BuildHyperlinkInstruction(u"https://t.org", u"", u""), nullptr);
    Caret(0, 4);
    THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
    ASSERT_NE(f.Field(), nullptr);
    f.RmvBtn->Click();
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_TRUE(f.Removed());
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(zrv::test::ParText(*doc->Par(0)), u"go there");
}

TEST_F(HyperlinkDialogTest, QuestionsOnTargetsThatBreakLinks)
{
    struct Case {
        const char16_t* Target;
        int Questions;
        const char* Start; // of the question asked, or null
    };
    const Case cases[] = {
        {u"/home/u/photo#1.jpg", 1, "This hyperlink targets what looks like a filename. The target name contains"},
        {u"/home/u/notes.html#section2", 0, nullptr},
        {u"/home/u/a%41", 1, "This hyperlink targets what looks like a filename containing characters encoded"},
        {u"/home/u/a%4x.rtf", 0, nullptr},
        {u"http://x.org/a%41", 0, nullptr},
    };
    Open(Rtf({"text"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c.Target));
        Boxes().clear();
        Answer() = mrNo;
        THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
        f.URLEdt->SetText(c.Target);
        Ok(f);
        ASSERT_EQ(int(Boxes().size()), c.Questions);
        EXPECT_EQ(f.ModalResult, c.Questions ? mrNone : mrOk);
        if (c.Start) {
            EXPECT_EQ(Boxes()[0].rfind(c.Start, 0), 0u) << Boxes()[0];
        }
    }
    // The "#" question names the bookmark, then the file; Yes goes on.
    Boxes().clear();
    Answer() = mrYes;
    THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
    f.URLEdt->SetText(u"/d/photo#1.jpg");
    Ok(f);
    EXPECT_EQ(f.ModalResult, mrOk);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("bookmark named \"1.jpg\" within a document called \"/d/photo\""), std::string::npos);
    EXPECT_EQ(f.Address, u"/d/photo");
    EXPECT_EQ(f.Bookmark, u"1.jpg");
}

TEST_F(HyperlinkDialogTest, MissingBookmarkIsAnOptionalQuestion)
{
    Open(Rtf({"text"}));
    Answer() = mrCancel;
    THyperlinkForm f(nullptr, *doc, cmInsertHyperlink);
    f.URLEdt->SetText(u"#nowhere");
    Ok(f);
    EXPECT_EQ(f.ModalResult, mrNone);
    ASSERT_EQ(OptionalNumbers().size(), 1u);
    EXPECT_EQ(OptionalNumbers()[0], 26);
    Answer() = mrYes;
    Ok(f);
    EXPECT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Code, u"HYPERLINK \\l \"nowhere\"");
    EXPECT_EQ(f.TextEdt->Text(), u"nowhere");
}

TEST(HyperlinkTargets, HexEscapesAndHashesFoundAsTheDialogAsks)
{
    EXPECT_EQ(FindHexEscapeFromEnd(u"a%41"), u"%41");
    EXPECT_EQ(FindHexEscapeFromEnd(u"%20b%7e.txt"), u"%7e");
    EXPECT_EQ(FindHexEscapeFromEnd(u"a%4"), u"");
    EXPECT_EQ(FindHexEscapeFromEnd(u"a%zz"), u"");
    EXPECT_TRUE(HashLooksLikeFileName(u"c#d.doc"));
    EXPECT_FALSE(HashLooksLikeFileName(u"#top"));
    EXPECT_FALSE(HashLooksLikeFileName(u"page.html#introduction"));
    // A path holding "@" is no mail address.
    EXPECT_EQ(BuildHyperlinkInstruction(u"/home/me@work/a.rtf", u"", u""), u"HYPERLINK \"/home/me@work/a.rtf\"");
}

}
