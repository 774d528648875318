/*
 * Checks how the instruction text of a table of contents becomes options, is changed in two
 * dialogs and is built into text again. TocOptionsFromInstruction and BuildTocInstruction are the
 * two ends of that path, so most results are compared as whole strings. Both forms take a
 * document, and the stylesheet of the small RTF opened for a test decides which styles the entries
 * form lists.
 */
#include <memory>

#include "dialogs/TocDialog.h"
#include "document/Fields.h"
#include "document/Styles.h"
#include "foundation/Options.h"
#include "tests/dialogs/FieldDialogFixture.h"

namespace {

using zrv::test::FieldDialogFixture;

class TocDialogTest : public FieldDialogFixture {
protected:
    // Dereferences doc, so it is called only after Open.
    TStyleList& Styles() { return *static_cast<TStyleList*>(doc->StyleList); }
    // Levels and OutlineStyle run parallel to StyleNames, so one row serves them all. Callers
    // index with the result unchecked, which means the name must exist in the stylesheet.
    static int RowOf(const TTOCEntryForm& f, const std::u16string& name)
    {
        for (size_t i = 0; i < f.StyleNames.size(); ++i)
            if (f.StyleNames[i] == name)
                return int(i);
        return -1;
    }
};

TEST_F(TocDialogTest, InstructionsRoundTrip)
{
    // The switches stand in the order in which BuildTocInstruction writes them; the same options
    // in another order would not compare equal.
    const char16_t* const cases[] = {
        u"TOC \\h \\o \"1-3\" \\u \\r2 \\e \"Table Of Contents\"",
        u"TOC \\h \\o \"1-3\" \\u \\n",
        u"TOC \\h \\o \"1-5\" \\r3",
        u"TOC \\h \\o \"1-2\" \\p \" \" \\b \"part\"",
        u"TOC \\h \\t \"Title,1,Sub,2\" \\r1",
    };
    for (const char16_t* c : cases) {
        SCOPED_TRACE(zrv::platform::Utf16ToUtf8(c));
        EXPECT_EQ(BuildTocInstruction(TocOptionsFromInstruction(c)), c);
    }
    EXPECT_EQ(TOptionsHolder::DefaultTocInstruction(), cases[0]);
    // Without \u the outline levels are not used.
    EXPECT_EQ(TocOptionsFromInstruction(u"TOC \\h \\o \"1-3\"").UseOutlineLevels, 0);
    EXPECT_EQ(TocOptionsFromInstruction(u"TOC \\h \\o \"1-3\" \\u").UseOutlineLevels, 1);
}

TEST_F(TocDialogTest, PageNumberControlsFollowEachOther)
{
    Open(Rtf({"x"}));
    TTocRequest r;
    r.Options = TocOptionsFromInstruction(u"TOC \\h \\o \"1-3\" \\u \\r2");
    TTOCForm f(nullptr, *doc, r);
    EXPECT_EQ(f.TitleEdt->Text(), u"Table Of Contents");
    EXPECT_FALSE(f.TitleEdt->Enabled());
    EXPECT_TRUE(f.LeaderCmbBx->Enabled());
    // The switch number is one more than the row: \r2 selects row 1, and choosing row 2 further
    // down writes \r3.
    EXPECT_EQ(f.LeaderCmbBx->ItemIndex(), 1);
    f.PageNumChkBx->SetChecked(false);
    f.ControlChange(f.PageNumChkBx);
    EXPECT_FALSE(f.RightAlignChkBx->Enabled());
    EXPECT_FALSE(f.LeaderCmbBx->Enabled());
    // Without page numbers \n takes the place of \r2, as alignment and leader have nothing to act
    // on.
    EXPECT_EQ(BuildTocInstruction(f.Work.Options), u"TOC \\h \\o \"1-3\" \\u \\n");
    // Page numbers go on again first, because the leader list is disabled without them.
    f.PageNumChkBx->SetChecked(true);
    f.ControlChange(f.PageNumChkBx);
    f.LeaderCmbBx->SetItemIndex(2);
    f.ControlChange(f.LeaderCmbBx);
    EXPECT_EQ(BuildTocInstruction(f.Work.Options), u"TOC \\h \\o \"1-3\" \\u \\r3");
    f.ShowTitleChkBx->SetChecked(true);
    f.ControlChange(f.ShowTitleChkBx);
    EXPECT_TRUE(f.TitleEdt->Enabled());
    // \e appears only once the title is shown; its text was in the disabled edit from the start.
    EXPECT_EQ(BuildTocInstruction(f.Work.Options), u"TOC \\h \\o \"1-3\" \\u \\r3 \\e \"Table Of Contents\"");
}

TEST_F(TocDialogTest, EntriesDialogCustomStylesInLevelOrder)
{
    // Only heading 1 has an outline level, so Alpha and Beta can enter the result only as custom
    // styles.
    Open(Rtf({"x"}, "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0 heading 1;}{\\s2 Alpha;}{\\s3 Beta;}}"));
    TTOC_Options o = TocOptionsFromInstruction(u"TOC \\h \\o \"1-4\"");
    TTOCEntryForm f(nullptr, *doc, o, Styles());
    EXPECT_TRUE(f.OutlStyleRadBtn->Checked());
    // The range 1-4 ends at level 4, which is row 3 counted from zero.
    EXPECT_EQ(f.CollectLevCmbBx->ItemIndex(), 3);
    EXPECT_FALSE(f.DirChkBx->Checked()); // \o without \u
    // Outline styles come first.
    ASSERT_FALSE(f.StyleNames.empty());
    EXPECT_TRUE(f.OutlineStyle[0]);
    // Custom styles with no level are refused.
    f.CustomRadBtn->SetChecked(true);
    f.ControlChange(f.CustomRadBtn);
    f.Buttons()->OkButton->Click();
    // mrNone means that OK was refused, so the same form can be corrected and tried again.
    EXPECT_EQ(f.ModalResult, mrNone);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Please specify TOC levels for custom styles.");
    // Beta gets the lower level although Alpha comes first in the stylesheet, so the order
    // "Beta,1,Alpha,2" can only come from sorting by level.
    f.Levels[size_t(RowOf(f, u"Alpha"))] = 2;
    f.Levels[size_t(RowOf(f, u"Beta"))] = 1;
    // A bookmark that does not exist is refused too.
    f.BookmarkCmbBx->SetText(u" nowhere ");
    f.Buttons()->OkButton->Click();
    EXPECT_EQ(f.ModalResult, mrNone);
    // The spaces typed around the name are trimmed before the lookup, as the quoted name shows.
    EXPECT_EQ(Boxes().back(), "The \"nowhere\" bookmark could not be found in this document.");
    f.BookmarkCmbBx->SetText(u"");
    f.Buttons()->OkButton->Click();
    ASSERT_EQ(f.ModalResult, mrOk);
    EXPECT_EQ(f.Result.Styles, u"Beta,1,Alpha,2");
    EXPECT_EQ(f.Result.UseOutlineLevels, 0);
    // The \o range is gone, and \t carries the styles with their levels instead.
    EXPECT_EQ(BuildTocInstruction(f.Result), u"TOC \\h \\t \"Beta,1,Alpha,2\" \\p \" \"");
    // Reading the custom styles back puts each level in its row.
    TTOCEntryForm g(nullptr, *doc, f.Result, Styles());
    EXPECT_TRUE(g.CustomRadBtn->Checked());
    EXPECT_EQ(g.Levels[size_t(RowOf(g, u"Alpha"))], 2);
    EXPECT_EQ(g.Levels[size_t(RowOf(g, u"Beta"))], 1);
}

TEST_F(TocDialogTest, TemplateTabStopsDecideAlignmentAndLeader)
{
    struct Case {
        const char* Styles;
        uint8_t RightAlign;
        uint8_t Leader;
    };
    // Dots give leader 1 and hyphens give 2. A lone toc style decides by itself, while two that
    // disagree, dots against an underline, give MixedTocLeader.
    const Case cases[] = {
        // TOC styles without tab stops switch right alignment off.
        {"{\\s5 toc 1;}{\\s6 toc 2;}", 0, 2},
        {"{\\s5\\tqr\\tldot\\tx9000 toc 1;}{\\s6\\tqr\\tldot\\tx9000 toc 2;}", 1, 1},
        {"{\\s5\\tqr\\tlhyph\\tx9000 toc 1;}", 1, 2},
        {"{\\s5\\tqr\\tldot\\tx9000 toc 1;}{\\s6\\tqr\\tlul\\tx9000 toc 2;}", 1, MixedTocLeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Styles);
        // A new document for each row, so the toc styles of one case cannot affect the next.
        zrv::test::ScopedDoc scoped;
        ASSERT_TRUE(zrv::test::OpenRtfText(scoped.Doc, Rtf({"x"}, std::string("{\\stylesheet{\\s0 Normal;}") +
                                                                       c.Styles + "}")));
        TTOC_Options o = TocOptionsFromInstruction(u"TOC \\h \\o \"1-3\" \\r3");
        // Changes the options in place: the \r3 parsed above asks for right alignment, yet the
        // first case ends with it off.
        ApplyTemplateTocLayout(*static_cast<TStyleList*>(scoped.Doc->StyleList), o);
        EXPECT_EQ(o.RightAlignGiven, c.RightAlign);
        EXPECT_EQ(o.RightAlign, c.Leader);
    }
}

}
