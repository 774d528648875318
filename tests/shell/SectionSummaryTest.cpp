// The Sections tool: the report's markup on small documents (categories,
// break notes, header and footer sentences), the chosen section, and a
// refresh that leaves an unchanged document's list and report alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/Command.h"
#include "dialogs/SectionsPanel.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "foundation/HyperBox.h"
#include "foundation/Options.h"
#include "layout/Box.h"
#include "layout/Paginate.h"
#include "services/app/DocPreview.h"
#include "shell/HighlightLayers.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/RevealMarkup.h"
#include "shell/SectionSummary.h"
#include "tests/shell/ShellFixture.h"

using namespace zrv::test;

namespace {

const std::string RtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ";

// Markup in a form a test can read: [id:caption] and {id:caption} for the
// two link forms, *bold*, ~grey~, (+)/(-) expand glyphs, [x]/[ ] check
// glyphs, "---" separators, "_" no-break spaces, one line per CR.
std::string Readable(const std::u16string& markup)
{
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
        const char16_t c = markup[i];
        switch (c) {
        case hbLink: case hbInactiveLink: {
            const bool second = c == hbInactiveLink;
            const size_t close = markup.find(c, i + 1);
            const size_t idEnd = markup.find(hbIdEnd, i);
            const std::u16string id = markup.substr(i + 2, idEnd - i - 2);
            out += second ? "{" : "[";
            out += zrv::platform::Utf16ToUtf8(id) + ":" + Readable(markup.substr(idEnd + 1, close - idEnd - 1));
            out += second ? "}" : "]";
            i = close;
            break;
        }
        case hbBold: out += '*'; break;
        case hbGreyToggle: out += '~'; break;
        case hbExpanded: out += "(-)"; break;
        case hbCollapsed: out += "(+)"; break;
        case hbChecked: out += "[x]"; break;
        case hbUnchecked: out += "[ ]"; break;
        case hbSeparator: out += "---"; break;
        case hbLineBreak: out += '\n'; break;
        case hbNbsp: out += '_'; break;
        default: out += zrv::platform::Utf16ToUtf8(std::u16string(1, c));
        }
    }
    return out;
}

// The lines of one category's content: from the line after its header to
// the separator.
std::string Category(const std::string& report, const std::string& name)
{
    const size_t header = report.find(":" + name + "}:*\n");
    if (header == std::string::npos)
        return "<none>";
    const size_t from = report.find('\n', header) + 1;
    const size_t to = report.find("\n---\n", from);
    return report.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

class SectionSummaryTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        MeasurementUnit = muCentimeters;
    }
    TDoc* OpenRtf(const std::string& body)
    {
        static int serial = 0;
        EXPECT_TRUE(Open(Write("sections" + std::to_string(++serial) + ".rtf", RtfHead + body + "}")));
        TDoc* doc = GetActiveDoc();
        UpdateSectionRanges(*doc);
        return doc;
    }
    // The first board alone, showing the Sections tool.
    static void ShowSectionsTool()
    {
        TViewOptions& v = *LiveOptions().View;
        v.ControlBoard[0] = 1;
        v.ControlBoard[1] = 0;
        v.CBTab = ctSections;
        v.DisCBTabs = v.CBTabs2 = 0;
    }
    std::string Report(TDoc* doc, int section)
    {
        return Readable(BuildSectionSummary(*doc, doc->Sections.At(section), 0x7F));
    }
};

// Page break, continuous, page break. Sections 1 and 2 have odd-page headers
// of their own; sections 1 and 3 own empty footers.
const std::string ThreeSections =
    "\\sectd\\sbkpage{\\header\\pard One head\\par}{\\footer\\pard\\par}\\pard First\\sect"
    "\\sectd\\sbknone{\\header\\pard Two head\\par}\\pard Second\\sect"
    "\\sectd\\sbkpage{\\footer\\pard\\par}\\pard Third\\par ";

TEST_F(SectionSummaryTest, OneSectionHasNoBreaksCategoryAndReportsItsSettings)
{
    TDoc* doc = OpenRtf("\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\headery709\\footery709"
                        "\\sectd\\cols2\\colsx720\\linebetcol\\pgnlcrm\\pard One\\par ");
    ASSERT_EQ(doc->Sections->Count(), 1);
    const std::string r = Report(doc, 0);
    EXPECT_EQ(r.find("Breaks"), std::string::npos) << r;
    EXPECT_EQ(r.rfind("[1:(-)]*{1:Page Settings}:*\n", 0), 0u) << r;
    EXPECT_EQ(Category(r, "Page Settings"),
              "Paper format: A4 sheet, 210 x 297 mm, portrait orientation. [10:Change...]\n"
              "Margins: left 2 cm, top 2 cm, right 2 cm, bottom 2 cm, header 1.25 cm, footer 1.25 cm. [11:Change...]\n"
              "[12:[ ]] Mirror margins in all the document sections");
    EXPECT_EQ(Category(r, "Column Settings"), "2 columns; equal column width; line between columns. [9:Change...]");
    EXPECT_EQ(Category(r, "Page Numbering"),
              "Default number format: i, ii, iii, iv, v, ...; numbering continues from previous section. "
              "[16:Change...]");
    EXPECT_EQ(Category(r, "Line Numbers"), "\nNo line numbers. [17:Change...]");
    EXPECT_EQ(Category(r, "Headers/Footers"),
              "No own Odd Page header. [22:Create]\nNo own Odd Page footer. [30:Create]\n"
              "No own Even Page header. [18:Create]\nNo own Even Page footer. [26:Create]\n"
              "No own First Page header. [34:Create]\nNo own First Page footer. [38:Create]\n"
              "[42:[ ]] Different header and footer on the first page of Section 1\n"
              "[43:[ ]] Different headers/footers on odd and even pages in all the document sections");
}

TEST_F(SectionSummaryTest, CollapsedCategoriesShowOnlyTheirHeaders)
{
    TDoc* doc = OpenRtf(ThreeSections);
    ASSERT_EQ(doc->Sections->Count(), 3);
    EXPECT_EQ(Readable(BuildSectionSummary(*doc, doc->Sections.At(1), 0x02)),
              "[0:(+)]*{0:Breaks}*\n---\n[1:(-)]*{1:Page Settings}:*\n"
              "Paper format: US Letter, 8 1/2 x 11 in, portrait orientation. [10:Change...]\n"
              "Margins: left 2.54 cm, top 2.54 cm, right 2.54 cm, bottom 2.54 cm, header 1.27 cm, footer 1.27 cm. "
              "[11:Change...]\n"
              "*Note:* The above settings are those of Section 2. Even so, the pages of Section 2 currently display "
              "with the margins and page format of [46:Section 1]. This is because Section 2 is separated from "
              "[46:Section 1] by *continuous* section break(s). If you want the Section 2 pages to display with their "
              "own individual settings, you need to change the type of section break separating Section 2 from "
              "[46:Section 1].\n[7:Click here to change break type.]\n"
              "[12:[ ]] Mirror margins in all the document sections\n---\n"
              "[2:(+)]*{2:Column Settings}*\n---\n[3:(+)]*{3:Page Numbering}*\n---\n[4:(+)]*{4:Line Numbers}*\n---\n"
              "[5:(+)]*{5:Headers/Footers}*\n---\n[6:(+)]*{6:Footnotes/Endnotes}*");
}

TEST_F(SectionSummaryTest, BreaksAndHeaderSentencesFollowTheSectionsPlace)
{
    TDoc* doc = OpenRtf(ThreeSections);
    ASSERT_EQ(doc->Sections->Count(), 3);
    struct Case {
        int Section;
        const char* Breaks;
        const char* Headers;
    } cases[] = {
        {0, "[8:continuous section break] after.",
         // An own footer of one empty paragraph in the first section counts as none.
         "Odd Page header. [23:View_/_Edit] or [25:Delete]\nNo own Odd Page footer. [30:Create]\n"
         "No own Even Page header. [18:Create]\nNo own Even Page footer. [26:Create]\n"
         "No own First Page header. [34:Create]\nNo own First Page footer. [38:Create]\n"
         "[42:[ ]] Different header and footer on the first page of Section 1\n"
         "[43:[ ]] Different headers/footers on odd and even pages in all the document sections"},
        {1, "[7:continuous section break] before.\n[8:next page section break] after.",
         "\nThe document pages of Section 2 use headers and footers of previous section because Section 2 is "
         "separated from previous section by a *Continuous* Section Break. But Section 2 still has its own "
         "headers/footers that aren't used by any of the document pages:\n"
         "Odd Page header. [23:View] or [25:Delete]\n"
         "[43:[ ]] Different headers/footers on odd and even pages in all the document sections"},
        {2, "[7:next page section break] before.",
         "Section 3 has no defined individual Odd Page header. The Odd pages of Section 3 are currently using the "
         "Odd Page header of [47:Section 2]. [24:Create own Odd Page header for Section 3].\n"
         "Blank Odd Page footer. [31:View_/_Edit] or [33:Delete]\n"
         "No own Even Page header. [18:Create]\nNo own Even Page footer. [26:Create]\n"
         "No own First Page header. [34:Create]\nNo own First Page footer. [38:Create]\n"
         "[42:[ ]] Different header and footer on the first page of Section 3\n"
         "[43:[ ]] Different headers/footers on odd and even pages in all the document sections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Section);
        const std::string r = Report(doc, c.Section);
        EXPECT_EQ(Category(r, "Breaks"), c.Breaks);
        EXPECT_EQ(Category(r, "Headers/Footers"), c.Headers);
        // Only the section after the continuous break gets the page settings note.
        EXPECT_EQ(r.find("The above settings") != std::string::npos, c.Section == 1);
    }
}

// Bottom-aligned footnotes on the last page of a section that a continuous
// break ends push the next section to a new page: both sections say so.
TEST_F(SectionSummaryTest, FootnotesHeldBeforeAContinuousBreakAreNotedOnBothSides)
{
    TDoc* doc = OpenRtf(ThreeSections);
    ASSERT_EQ(doc->Sections->Count(), 3);
    TSection* first = doc->Sections.At(0);
    first->FootnoteHold = 1;
    first->Footnotes.Position = 1;
    const std::string note = " includes bottom-aligned footnotes on its last page. To avoid mixing footnotes from "
                             "different sections on the same page, ";
    const std::string tail = " will start on a new page despite the fact that a continuous section break precedes it.";
    EXPECT_EQ(Category(Report(doc, 0), "Breaks"),
              "[8:continuous section break] after.\n*Note:* Section 1" + note + "[47:Section 2]" + tail);
    EXPECT_EQ(Category(Report(doc, 1), "Breaks"),
              "[7:continuous section break] before.\n*Note:* [46:Section 1]" + note + "Section 2" + tail +
                  "\n[8:next page section break] after.");
}

TEST_F(SectionSummaryTest, TheToolFollowsTheCaretAndLeavesAnUnchangedDocumentAlone)
{
    ShowSectionsTool();
    TDoc* doc = OpenRtf(ThreeSections);
    UpdateMainUINow();
    Settle();
    auto* panel = dynamic_cast<TSectionsToolPanel*>(ToolPanel(ctSections));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->List->Items(), (std::vector<std::u16string>{u"Section 1", u"Section 2", u"Section 3"}));
    EXPECT_EQ(panel->List->ItemIndex(), 0);
    EXPECT_NE(panel->Box->Text().find(u"Section 1"), std::u16string::npos);
    const int lists = panel->ListBuilds, texts = panel->TextBuilds;
    for (int i = 0; i < 3; ++i)
        RefreshSectionsTool(panel);
    EXPECT_EQ(panel->ListBuilds, lists);
    EXPECT_EQ(panel->TextBuilds, texts);
    // The caret in the third section.
    MoveCaretTo(*doc, TDocPos{doc->Sections.At(2)->FirstPar, 0}, 0);
    RefreshSectionsTool(panel);
    EXPECT_EQ(panel->ListBuilds, lists);
    EXPECT_EQ(panel->TextBuilds, texts + 1);
    EXPECT_EQ(panel->List->ItemIndex(), 2);
    // A selection over two sections chooses none.
    SetSelection(*doc, doc->Sections.At(0)->FirstPar, 1, 0, 1, doc->Sections.At(1)->FirstPar);
    RefreshSectionsTool(panel);
    EXPECT_EQ(panel->List->ItemIndex(), -1);
    EXPECT_EQ(Readable(panel->Box->Text()), "~<No section selected>");
}

TEST_F(SectionSummaryTest, TheBoxMenuExpandsAndCollapsesEveryCategory)
{
    ShowSectionsTool();
    const uint8_t saved = SectionGroupsExpanded();
    OpenRtf(ThreeSections);
    UpdateMainUINow();
    auto* panel = dynamic_cast<TSectionsToolPanel*>(ToolPanel(ctSections));
    ASSERT_TRUE(panel);
    ASSERT_NE(panel->Box->PopupMenu, nullptr);
    ASSERT_TRUE(ExecuteCommand(cmTreeCollapseAll));
    EXPECT_EQ(SectionGroupsExpanded(), 0);
    EXPECT_EQ(Readable(panel->Box->Text()).find("Page Settings}:"), std::string::npos) << "headers only";
    ASSERT_TRUE(ExecuteCommand(cmTreeExpandAll));
    EXPECT_EQ(SectionGroupsExpanded(), 0x7F);
    EXPECT_NE(Readable(panel->Box->Text()).find("Page Settings}:"), std::string::npos);
    SetSectionGroupsExpanded(saved);
}

// The panel: the list takes 40 % of the height up to 100 pixels under its
// title, the report the rest in whole lines; a row under the mouse shows
// nothing while hover previews are off.
TEST_F(SectionSummaryTest, ThePanelPlacesItsListAndReport)
{
    TDoc* doc = OpenRtf(ThreeSections);
    TSectionsToolPanel panel(nullptr);
    EXPECT_EQ(panel.ListLabel->Caption(), u"Sections:");
    EXPECT_EQ(panel.BoxLabel->Caption(), u"Section properties:");
    for (const auto& [height, list] : {std::pair{400, 100}, std::pair{200, 80}}) {
        SCOPED_TRACE(height);
        panel.SetBounds(0, 0, 220, height);
        panel.Arrange();
        EXPECT_EQ(panel.List->Height(), list);
        EXPECT_EQ(panel.List->Top(), panel.ListLabel->Height());
        EXPECT_GT(panel.Box->Top(), panel.BoxLabel->Top());
        EXPECT_LE(panel.Box->Top() + panel.Box->Height(), height);
        EXPECT_EQ(panel.Box->Height() % std::max(1, panel.Box->GetLineHeight()), 0);
    }
    panel.Doc = doc;
    panel.Rows = {doc->Sections.At(0), doc->Sections.At(1), doc->Sections.At(2)};
    uint32_t& flags = LiveOptions().View->Flags;
    const uint32_t saved = flags;
    flags &= ~vfHoverPreviews;
    panel.HoverRow(1);
    EXPECT_FALSE(InTemporaryShow(*doc));
    flags = saved;
}

// The preview of a section's header or footer: a read-only copy whose
// first section has that section's settings and stories.
TEST_F(SectionSummaryTest, TheSectionPreviewIsACopyStartingWithTheSection)
{
    TDoc* doc = OpenRtf("\\sectd\\sbkpage{\\header\\pard One head\\par}\\pard First\\sect"
                        "\\sectd\\sbkpage\\pgwsxn16838\\pghsxn11906{\\header\\pard Three head\\par}\\pard Second\\par ");
    ASSERT_EQ(doc->Sections->Count(), 2);
    const int32_t width = doc->Sections.At(0)->PageSetup.Width;
    TDocPreviewer copy;
    ASSERT_TRUE(OpenSectionCopy(*doc, doc->Sections.At(1), copy));
    TDoc& c = *copy.Doc;
    EXPECT_NE(&c, doc);
    EXPECT_TRUE(c.ReadOnly);
    ASSERT_EQ(c.Sections->Count(), 2);
    TSection* first = c.Sections.At(0);
    EXPECT_EQ(first->PageSetup.Width, 16838);
    EXPECT_EQ(first->PageSetup.Height, 11906);
    const TSection* own = c.Sections.At(1);
    EXPECT_TRUE(std::equal(std::begin(first->HeadersFooters), std::end(first->HeadersFooters),
                           std::begin(own->HeadersFooters)));
    ASSERT_GT(PageCount(c), 0);
    const TPage* page = PageAt(c, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->HeaderField, nullptr);
    EXPECT_NE(std::find(std::begin(own->HeadersFooters), std::end(own->HeadersFooters), page->HeaderField->Handle),
              std::end(own->HeadersFooters))
        << "the first page shows the section's header";
    EXPECT_EQ(doc->Sections.At(0)->PageSetup.Width, width) << "the document itself is untouched";
    EXPECT_FALSE(OpenSectionCopy(*doc, nullptr, copy));
}

} // namespace
