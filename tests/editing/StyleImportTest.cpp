// Built-in styles taken from templates or the built-in set, and outline
// levels set through styles or directly.
#include "editing/StyleImport.h"

#include "document/Styles.h"
#include "editing/Format.h"
#include "editing/StylesLists.h"
#include "tests/editing/RtfOpsFixture.h"

namespace {

class StyleImportTest : public RtfOpsFixture {
protected:
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        RegisterFormatOperations();
        RegisterStyleListOperations();
    }
    TStyleList& Styles() { return *doc->StyleList; }
    int32_t LeftIndent(int id)
    {
        const int i = FindBuiltInStyle(Styles(), id);
        EXPECT_GE(i, 0) << "style " << id;
        if (i < 0)
            return INT32_MIN;
        TParFormat f;
        ResolveStyleFormats(*Styles().Style(i), nullptr, &f, 0);
        return GetParAttr(f, ppLeftIndent);
    }
    // Runs what the caller's step holds as one step.
    template <class F>
    void Step(F f)
    {
        TOperation* op = BeginOperation(doc, 5);
        f();
        PopOperation(doc);
        EndOperation(doc, op);
    }
    static std::string Rtf(const char* styles, const char* body)
    {
        return std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet") + styles + "}" + body +
               "}";
    }
};

const char* NormalIndented = "{\\li100 Normal;}";

TEST_F(StyleImportTest, TocStylesWithoutTemplatesStepFromNormal)
{
    Open(Rtf(NormalIndented, "\\pard text\\par"));
    const std::string before = Model();
    Step([&] { ImportTocStyles(*doc, nullptr, nullptr, 3, false); });
    EXPECT_EQ(LeftIndent(bsToc1), 100);
    EXPECT_EQ(LeftIndent(bsToc1 + 1), 340);
    EXPECT_EQ(LeftIndent(bsToc1 + 2), 580);
    EXPECT_LT(FindBuiltInStyle(Styles(), bsToc1 + 3), 0) << "only the levels asked for";
    const int title = FindBuiltInStyle(Styles(), bsTocTitle);
    ASSERT_GE(title, 0);
    EXPECT_EQ(Styles().Style(title)->CharFormat[cpBold], 1) << "the title's formats come from the built-in set";
    ExpectOneStepRestoring(before, 0);
    // All there already: nothing more is recorded.
    Step([&] { ImportTocStyles(*doc, nullptr, nullptr, 3, false); });
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(StyleImportTest, TocLevelsMissingInTheTemplateFollowTheOnesItHas)
{
    zrv::test::ScopedDoc templ;
    ASSERT_TRUE(zrv::test::OpenRtfText(templ.Doc, Rtf("{\\li100 Normal;}{\\s1\\li1000 toc 2;}", "\\pard t\\par")));
    Open(Rtf(NormalIndented, "\\pard text\\par"));
    Step([&] { ImportTocStyles(*doc, templ.Doc, nullptr, 3, false); });
    EXPECT_EQ(LeftIndent(bsToc1 + 1), 1000) << "from the template";
    EXPECT_EQ(LeftIndent(bsToc1), 100) << "from the built-in set";
    EXPECT_EQ(LeftIndent(bsToc1 + 2), 1240) << "the template's level 2 plus a step";
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(StyleImportTest, TheUsersTemplateReplacesUnlessUpdating)
{
    zrv::test::ScopedDoc templ;
    ASSERT_TRUE(zrv::test::OpenRtfText(templ.Doc, Rtf("{\\li100 Normal;}{\\s1\\li1000 toc 1;}", "\\pard t\\par")));
    for (bool update : {false, true}) {
        SCOPED_TRACE(update ? "update" : "build");
        zrv::test::ScopedDoc target;
        doc = target.Doc;
        Open(Rtf("{\\li100 Normal;}{\\s1\\li50 toc 1;}", "\\pard text\\par"));
        Step([&] { ImportTocStyles(*doc, templ.Doc, nullptr, 1, update); });
        EXPECT_EQ(LeftIndent(bsToc1), update ? 50 : 1000);
        doc = Scoped.Doc;
    }
}

TEST_F(StyleImportTest, EnsureBuiltInStyleImportsOnlyWhenMissing)
{
    Open(Rtf(NormalIndented, "\\pard text\\par"));
    const std::string before = Model();
    int index = -1;
    Step([&] { index = EnsureBuiltInStyle(*doc, bsFootnoteText); });
    ASSERT_GE(index, 0);
    EXPECT_EQ(Styles().Style(index)->Name, u"Footnote Text");
    ExpectOneStepRestoring(before, 0);
    Step([&] { EXPECT_EQ(EnsureBuiltInStyle(*doc, bsFootnoteText), index); });
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(StyleImportTest, HeaderAndFooterStylesGetTabsForTheTextWidth)
{
    Open(Rtf(NormalIndented, "\\pard text\\par"));
    Step([&] { ImportHeaderFooterStyles(*doc); });
    for (int id : {bsHeader, bsFooter}) {
        SCOPED_TRACE(id);
        const int i = FindBuiltInStyle(Styles(), id);
        ASSERT_GE(i, 0);
        const int32_t tabs = GetParAttr(Styles().Style(i)->ParFormat, ppTabs);
        ASSERT_GT(tabs, 0);
        const TTabTable* t = TabManager().Table(tabs);
        ASSERT_EQ(t->Count(), 2);
        EXPECT_EQ(TabPosition(t->Stop(0)), 4680);
        EXPECT_EQ(TabKind(t->Stop(0)), tkCenter);
        EXPECT_EQ(TabPosition(t->Stop(1)), 9360);
        EXPECT_EQ(TabKind(t->Stop(1)), tkRight);
    }
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(StyleImportTest, OutlineLevelsThroughStylesOrDirectly)
{
    // Styles: 1 heading 3; 2 MyHead2 (level 1); 3 MyHead1 (level 0); 4 OtherHead2 (level 1),
    // 5 OtherHead1 without a level; 6 heading 1.
    const char* styles = "{\\li100 Normal;}{\\s1\\outlinelevel2 heading 3;}{\\s2\\outlinelevel1 MyHead2;}"
                         "{\\s3\\outlinelevel0 MyHead1;}{\\s4\\outlinelevel1 OtherHead2;}{\\s5 OtherHead1;}"
                         "{\\s6\\outlinelevel0 heading 1;}";
    struct TCase {
        const char* Name;
        int Style;
        int32_t Level;
        const char16_t* ExpectedStyle;
    } cases[] = {
        {"body text on a heading applies Normal", 1, 9, u"Normal"},
        {"a user heading takes its sibling", 2, 0, u"MyHead1"},
        {"a sibling without the level is not taken", 4, 0, u"OtherHead2"},
        {"a heading takes the heading of the level", 6, 1, u"Heading 2"},
        {"a level on Normal is set directly", 0, 3, u"Normal"},
    };
    // The outline level each style gives its paragraphs, as files carry it.
    const int32_t styleLevels[] = {9, 2, 1, 0, 1, 9, 0};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        zrv::test::ScopedDoc fresh;
        doc = fresh.Doc;
        const std::string par = "\\pard\\s" + std::to_string(c.Style) + "\\outlinelevel" +
                                std::to_string(styleLevels[c.Style]) + " ";
        Open(Rtf(styles, (par + "one\\par" + par + "two\\par").c_str()));
        const std::string before = Model();
        Step([&] { SetOutlineLevel(*doc, 0, 1, c.Level); });
        for (int32_t p = 0; p < 2; ++p) {
            const int32_t s = GetParAttr(doc->Par(p)->Format, ppStyle);
            EXPECT_EQ(Styles().Style(s)->Name, c.ExpectedStyle) << p;
            EXPECT_EQ(ParagraphOutlineLevel(*doc, p), c.Level) << p;
        }
        ExpectOneStepRestoring(before, 0);
        doc = Scoped.Doc;
    }
}

} // namespace
