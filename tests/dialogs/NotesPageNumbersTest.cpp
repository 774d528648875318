// "Footnote & Endnote", "Convert Notes", "Insert Page Numbers" and "Page
// Numbering Format".
#include <memory>
#include <optional>

#include "dialogs/FontFormat.h"
#include "dialogs/NoteOptions.h"
#include "dialogs/PageNumbers.h"
#include "dialogs/Symbols.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "editing/Editing.h"
#include "editing/Notes.h"
#include "foundation/Options.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/foundation/Later.h"
#include "tests/formats/native/RtfWriteTestUtil.h"
#include "tests/foundation/WhenShown.h"

namespace {

using zrv::test::DialogFixture;

const char* WithFootnote =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
    "\\pard Text{\\chftn{\\footnote\\pard\\chftn  A note.}} more.\\par}";
const char* WithoutNotes = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard Plain text.\\par}";

class NotesTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        units.emplace();
        scoped.emplace();
        foot = TNoteSettings{1, 0, 1, 0, {}};
        end = TNoteSettings{3, 2, 1, 0, {}};
        options.Story = 1;
    }
    void TearDown() override
    {
        zrv::test::EndWhenShown();
        scoped.reset();
        units.reset();
        DialogFixture::TearDown();
    }
    TDoc* Open(const char* rtf)
    {
        EXPECT_TRUE(zrv::test::OpenRtfText(scoped->Doc, rtf));
        EnsureDefaultSection(*scoped->Doc);
        return scoped->Doc;
    }
    std::unique_ptr<TFootnoteForm> Form(TDoc* doc, bool optionsMode = false, bool sectionMode = false)
    {
        return std::make_unique<TFootnoteForm>(nullptr, doc, foot, end, optionsMode, sectionMode, options);
    }
    std::optional<zrv::test::DocumentUnits> units;
    std::optional<zrv::test::ScopedDoc> scoped;
    TNoteSettings foot{}, end{};
    TInsertNote_Options options;
};

TEST_F(NotesTest, EndnotesNeverRestartByPage)
{
    foot.Restart = 2;
    end.Restart = 2; // as a file might bring it
    auto f = Form(nullptr);
    EXPECT_EQ(f->NumberingCmbBx->Count(), 3);
    EXPECT_EQ(f->NumberingCmbBx->ItemIndex(), 2);
    EXPECT_TRUE(f->FootLocCmbBx->Enabled());
    EXPECT_FALSE(f->EndLocCmbBx->Enabled());
    f->EndRBtn->SetChecked(true);
    EXPECT_EQ(f->Kind, 2);
    EXPECT_EQ(f->NumberingCmbBx->Count(), 2);
    EXPECT_EQ(f->NumberingCmbBx->ItemIndex(), 0);
    EXPECT_EQ(f->Notes[1].Restart, 0);
    EXPECT_FALSE(f->FootLocCmbBx->Enabled());
    EXPECT_TRUE(f->EndLocCmbBx->Enabled());
    // Back to footnotes: theirs is still "Restart each page".
    f->FootRBtn->SetChecked(true);
    EXPECT_EQ(f->NumberingCmbBx->ItemIndex(), 2);
}

TEST_F(NotesTest, StartShownInItsFormat)
{
    struct Case {
        int formatItem;
        int32_t code;
        const char16_t* shown;
    } cases[] = {{0, 0, u"4"}, {1, 1, u"IV"}, {2, 2, u"iv"}, {3, 3, u"D"}, {4, 4, u"d"}};
    foot.StartNumber = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto f = Form(nullptr);
        f->FormatCmbBx->SetItemIndex(c.formatItem);
        f->ControlChange(f->FormatCmbBx);
        EXPECT_EQ(f->Notes[0].NumberFormat, c.code);
        EXPECT_EQ(f->StartEdt->Text(), c.shown);
    }
    // The format list shows each format's first seven numbers.
    auto f = Form(nullptr);
    EXPECT_EQ(f->FormatCmbBx->Items()[0], u"1, 2, 3, 4, 5, 6, 7, ...");
    EXPECT_EQ(f->FormatCmbBx->Items()[1], u"I, II, III, IV, V, VI, VII, ...");
    // A typed start is read in the format shown.
    f->FormatCmbBx->SetItemIndex(1);
    f->ControlChange(f->FormatCmbBx);
    f->StartEdt->SetText(u"XII");
    EXPECT_EQ(f->Notes[0].StartNumber, 12);
}

// The font dialog of the number's look previews the start as typed; the
// next font dialog is back to the selection's text.
TEST_F(NotesTest, TheFontDialogPreviewsTheStartNumber)
{
    static std::vector<std::u16string> samples;
    samples.clear();
    zrv::test::WhenShown<TFontFormatForm>([](TFontFormatForm* f) {
        samples.push_back(f->Sample);
        zrv::test::Later(f, [f] { f->Buttons()->CancelButton->Click(); });
    });
    auto f = Form(nullptr);
    f->StartEdt->SetText(u"xii");
    f->FontBtn->Click();
    TCharFormat format{};
    ShowFontFormatDialog(format, ffUndefinedAllowed, 9000);
    EXPECT_EQ(samples, (std::vector<std::u16string>{u"xii", u""}));
}

TEST_F(NotesTest, ConvertNeedsNotes)
{
    auto none = Form(Open(WithoutNotes));
    EXPECT_FALSE(none->ConvertBtn->Enabled());
    EXPECT_TRUE(none->InsertBtn->Enabled());
    auto some = Form(Open(WithFootnote));
    EXPECT_TRUE(some->ConvertBtn->Enabled());
    TConvertNotesForm c(nullptr, *scoped->Doc);
    EXPECT_TRUE(c.ToEndRBtn->Enabled());
    EXPECT_TRUE(c.ToEndRBtn->Checked());
    EXPECT_FALSE(c.ToFootRBtn->Enabled());
    EXPECT_FALSE(c.SwapRBtn->Enabled());
    EXPECT_EQ(c.NotesToConvert().size(), 1u);
}

TEST_F(NotesTest, InsideAFootnoteInsertIsOffApplyOn)
{
    TDoc* doc = Open(WithFootnote);
    ASSERT_GT(doc->StorySize[stFootnotes], 0);
    const int32_t p = doc->StoryFirstParagraph(stFootnotes);
    CaretOf(*doc) = TDocPos{p, 1, 0, 0};
    SelectionRanges(*doc).SetSingleRange(p, 1, p, 1);
    auto f = Form(doc);
    EXPECT_FALSE(f->InsertBtn->Enabled());
    EXPECT_FALSE(f->MarkEdt->Enabled());
    EXPECT_FALSE(f->SymbolBtn->Enabled());
    ASSERT_TRUE(f->ApplyBtn->Enabled());
    f->StartEdt->SetText(u"3");
    f->ApplyBtn->Click();
    EXPECT_EQ(f->ModalResult, mrOk);
    EXPECT_EQ(f->Result, nrApply);
    EXPECT_EQ(f->Notes[0].StartNumber, 3);
}

TEST_F(NotesTest, SymbolThenTypedLeavesNoFont)
{
    zrv::test::WhenShown<TInsertSymbolForm>([](TInsertSymbolForm* p) {
        zrv::test::Later(p, [p] {
            p->ChosenCode = 0x2020;
            p->ChosenFont = u"DejaVu Sans";
            p->ModalResult = mrOk;
        });
    });
    TGeneralOptions general;
    TGeneralOptions* saved = LiveOptions().General;
    LiveOptions().General = &general;
    auto f = Form(nullptr);
    f->SymbolClick();
    LiveOptions().General = saved;
    EXPECT_TRUE(f->MarkIsSymbol);
    EXPECT_EQ(f->MarkEdt->Text(), u"\u2020");
    EXPECT_EQ(general.FtnCustMarkSymb, 0x2020);
    f->Finish(nrInsert);
    EXPECT_EQ(f->Options.MarkText, u"\u2020");
    EXPECT_EQ(f->Options.MarkFont, u"DejaVu Sans");
    f->MarkEdt->SetText(u"*");
    EXPECT_FALSE(f->MarkIsSymbol);
    f->Finish(nrInsert);
    EXPECT_EQ(f->Result, nrInsert);
    EXPECT_EQ(f->Options.MarkText, u"*");
    EXPECT_TRUE(f->Options.MarkFont.empty());
}

TEST_F(NotesTest, ModesShowTheirButtons)
{
    struct Case {
        bool optionsMode, sectionMode;
        bool insert, convert, mark, applyTo;
        const char16_t* apply;
    } cases[] = {
        {false, false, true, true, true, true, u"&Apply"},
        {true, false, false, true, false, true, u"&Apply"},
        {false, true, false, false, false, false, u"OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.optionsMode) + std::to_string(c.sectionMode));
        auto f = Form(nullptr, c.optionsMode, c.sectionMode);
        EXPECT_EQ(f->InsertBtn != nullptr, c.insert);
        EXPECT_EQ(f->ConvertBtn->Visible(), c.convert);
        EXPECT_EQ(f->MarkEdt->Visible(), c.mark);
        EXPECT_EQ(f->ApplyToCmbBx->Visible(), c.applyTo);
        EXPECT_EQ(f->ApplyBtn->Caption(), c.apply);
        EXPECT_EQ(f->ApplyBtn->Default, !c.insert);
        // The buttons of the bottom row stand side by side inside the form.
        std::vector<TControl*> row;
        for (TControl* b : std::initializer_list<TControl*>{f->FontBtn, f->ConvertBtn, f->InsertBtn, f->ApplyBtn,
                                                            f->Buttons()->CancelButton})
            if (b && b->Visible())
                row.push_back(b);
        for (size_t i = 0; i < row.size(); ++i) {
            const RECT a = row[i]->BoundsRect();
            EXPECT_GE(a.left, 0);
            EXPECT_LE(a.right, f->ClientWidth());
            for (size_t j = i + 1; j < row.size(); ++j) {
                const RECT b = row[j]->BoundsRect();
                EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                    << zrv::platform::Utf16ToUtf8(row[i]->Caption()) << " overlaps "
                    << zrv::platform::Utf16ToUtf8(row[j]->Caption());
            }
        }
    }
    // An invalid start blocks both ways out.
    auto f = Form(nullptr);
    f->StartEdt->SetText(u"20000");
    f->InsertBtn->Click();
    EXPECT_NE(f->ModalResult, mrOk);
    f->ApplyBtn->Click();
    EXPECT_NE(f->ModalResult, mrOk);
    EXPECT_EQ(f->Result, nrCancel);
}

// ---- page numbers ----

class PageNumbersTest : public DialogFixture {};

TEST_F(PageNumbersTest, InsideAndOutsideShowFacingPages)
{
    for (uint8_t a = 0; a < 5; ++a) {
        SCOPED_TRACE(a);
        TPageNumberOptions o;
        auto f = std::make_unique<TPageNumForm>(nullptr, o);
        f->AlignmentCmbBx->SetItemIndex(a);
        f->ControlChange(f->AlignmentCmbBx);
        EXPECT_EQ(f->Work.Alignment, a);
        EXPECT_EQ(f->FacingPages(), a >= 3);
    }
    TPageNumberOptions o{0, 1, 0};
    TPageNumForm f(nullptr, o);
    EXPECT_EQ(f.PositionCmbBx->ItemIndex(), 0);
    EXPECT_FALSE(f.FirstPageChkBx->Checked());
    f.FirstPageChkBx->SetChecked(true);
    EXPECT_EQ(f.Work.OnFirstPage, 1);
}

TEST_F(PageNumbersTest, ContinueOrStartAt)
{
    TPageNumbering r;
    r.FirstPage = -1;
    TPgnFmtForm f(nullptr, r);
    EXPECT_TRUE(f.ContinueRBtn->Checked());
    EXPECT_TRUE(f.StartEdt->Text().empty());
    f.StartEdt->SetText(u"5");
    EXPECT_TRUE(f.StartAtRBtn->Checked());
    EXPECT_EQ(f.Work.FirstPage, 5);
    f.ContinueRBtn->SetChecked(true);
    EXPECT_EQ(f.Work.FirstPage, -1);
    EXPECT_TRUE(f.StartEdt->Text().empty());
    f.StartAtRBtn->SetChecked(true);
    EXPECT_EQ(f.Work.FirstPage, 1);
    EXPECT_EQ(f.StartEdt->Text(), u"1");
    // The five formats, each with its first numbers.
    ASSERT_EQ(f.FormatCmbBx->Count(), 5);
    EXPECT_EQ(f.FormatCmbBx->Items()[1], u"a, b, c, d, e, f, g, ...");
    EXPECT_EQ(f.FormatCmbBx->Items()[4], u"I, II, III, IV, V, VI, VII, ...");
}

// A start edit placed inside a group keeps its arrows beside it there, not
// where the form's own layout first put them.
TEST_F(NotesTest, StartArrowsStandBesideTheEditInItsGroup)
{
    TPageNumbering r;
    auto notes = Form(nullptr);
    TPgnFmtForm pages(nullptr, r);
    for (TValEdit* e : {notes->StartEdt, pages.StartEdt}) {
        auto* u = dynamic_cast<TUpDownEdit*>(e);
        ASSERT_NE(u, nullptr);
        EXPECT_NE(u->Parent(), u->Owner());
        EXPECT_EQ(u->UpDown()->Parent(), u->Parent());
        EXPECT_EQ(u->UpDown()->Left(), u->Left() + u->Width() + 1);
        EXPECT_EQ(u->UpDown()->Top(), u->Top());
    }
}

TEST_F(PageNumbersTest, OkWithoutChangesKeepsTheRecord)
{
    zrv::test::WhenShown<TPgnFmtForm>(
        [](TPgnFmtForm* f) { zrv::test::Later(f, [f] { f->Buttons()->OkButton->Click(); }); });
    TPageNumbering r;
    r.NumberFormat = 3;
    r.FirstPage = 7;
    EXPECT_TRUE(ShowPageNumberFormatDialog(r));
    EXPECT_EQ(r.NumberFormat, 3);
    EXPECT_EQ(r.FirstPage, 7);
    zrv::test::WhenShown<TPgnFmtForm>([](TPgnFmtForm* f) {
        zrv::test::Later(f, [f] {
            f->FormatCmbBx->SetItemIndex(4);
            f->FormatCmbBx->OnChange(f->FormatCmbBx);
            f->Buttons()->OkButton->Click();
        });
    });
    EXPECT_TRUE(ShowPageNumberFormatDialog(r));
    EXPECT_EQ(r.NumberFormat, 4);
    EXPECT_EQ(r.FirstPage, 7);
    zrv::test::EndWhenShown();
}

} // namespace
