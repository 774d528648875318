#include <gtest/gtest.h>

#include "commands/Command.h"
#include "document/Doc.h"
#include "editing/HeaderFooter.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "resources/CommandIds.h"
#include "tests/shell/ShellFixture.h"

namespace {

using namespace zrv::test;

// Two sections of two pages each, each with its own header and footer.
std::string TwoSectionsRtf()
{
    std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";
    for (int section = 1; section <= 2; ++section) {
        if (section > 1)
            s += "\\sect\\sectd ";
        s += "{\\header \\pard Head " + std::to_string(section) + "\\par}";
        s += "{\\footer \\pard Foot " + std::to_string(section) + "\\par}";
        s += "\\pard Section " + std::to_string(section) + " first page.\\par\\page ";
        s += "\\pard Section " + std::to_string(section) + " second page.\\par ";
    }
    return s + "}";
}

class HeaderFooterCommandsTest : public ShellTest {
protected:
    TDoc* OpenSections()
    {
        if (!Open(Write("sections.rtf", TwoSectionsRtf())))
            return nullptr;
        TDoc* doc = GetActiveDoc();
        PaginateAll(*doc);
        return doc;
    }
    static TField* Edited(TDoc& doc) { return ViewOf(doc).EditedHeaderFooter; }
    static int32_t EditedPage(TDoc& doc) { return ViewOf(doc).EditedPage; }
};

TEST_F(HeaderFooterCommandsTest, TheCommandsEnterMoveBetweenPagesAndLeave)
{
    TDoc* doc = OpenSections();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(PageCount(*doc), 4);
    const TDocPos before = doc->Caret;
    EXPECT_EQ(GetCommandState(cmHeaderFooter), csUnchecked);
    ASSERT_TRUE(ExecuteCommand(7200));
    ASSERT_TRUE(IsEditingHeaderFooter(*doc));
    // The View menu's item shows the editing; each section has its own header.
    EXPECT_EQ(GetCommandState(cmHeaderFooter), csChecked);
    EXPECT_EQ(GetCommandState(cmSameAsPrevious), csUnchecked);
    EXPECT_EQ(EditedPage(*doc), 0);
    EXPECT_EQ(Edited(*doc), PageAt(*doc, 0)->HeaderField);

    struct Step {
        int32_t Command;
        int32_t Page;
        bool Header;
    };
    // Next skips page 2, which shows the same header of the same section.
    for (const Step s : {Step{7350, 0, false}, Step{7350, 0, true}, Step{7401, 2, true}, Step{7350, 2, false},
                         Step{7400, 1, false}, Step{7400, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "command " << s.Command);
        ASSERT_TRUE(ExecuteCommand(s.Command));
        ASSERT_TRUE(IsEditingHeaderFooter(*doc));
        EXPECT_EQ(EditedPage(*doc), s.Page);
        TPage* page = PageAt(*doc, s.Page);
        EXPECT_EQ(Edited(*doc), s.Header ? page->HeaderField : page->FooterField);
    }
    EXPECT_NE(PageAt(*doc, 1)->FooterField, PageAt(*doc, 2)->FooterField);
    // The caret is in the edited story: past the main text.
    EXPECT_GT(doc->Caret.Par, 3);

    ASSERT_TRUE(ExecuteCommand(7410));
    EXPECT_FALSE(IsEditingHeaderFooter(*doc));
    EXPECT_EQ(GetCommandState(cmHeaderFooter), csUnchecked);
    EXPECT_EQ(doc->Caret.Par, before.Par);
    EXPECT_EQ(doc->Caret.Offset, before.Offset);
    // Outside the editing the header commands other than 7200 are refused.
    EXPECT_FALSE(ExecuteCommand(7350));
}

} // namespace
