// Combine Into One Document over real document windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/Command.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Undo.h"
#include "editing/Hooks.h"
#include "resources/CommandIds.h"
#include "shell/DocDisp.h"
#include "shell/MergeDocuments.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/DocFixture.h"

namespace {

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

class MergeDocumentsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallEditing();
    }
    TDoc* OpenRtf(const std::string& name, const std::string& body)
    {
        if (!Open(Write(name, "{\\rtf1\\ansi " + body + "}")))
            return nullptr;
        return FindOpenDoc(Utf8ToUtf16(Home + "/" + name), true);
    }
    static std::string Link(const std::string& address, const std::string& bookmark, const std::string& shown)
    {
        std::string instr = "HYPERLINK \"" + address + "\"";
        if (!bookmark.empty())
            instr += " \\\\l \"" + bookmark + "\"";
        return "{\\field{\\*\\fldinst {" + instr + "}}{\\fldrslt {" + shown + "}}}";
    }
    static std::vector<std::u16string> Links(TDoc& doc)
    {
        std::vector<std::u16string> out;
        const TList& index = FieldIndexOf(doc);
        for (int i = 0; i < index.Count(); ++i)
            if (TField* f = index.Obj<TField>(i); f->Kind == mkField && f->FieldType == ftHyperlink)
                out.push_back(f->Text);
        return out;
    }
};

TEST_F(MergeDocumentsTest, SelectedDocumentsBecomeOneInSelectionOrderWithLinksInside)
{
    TDoc* a = OpenRtf("a.rtf", "\\pard Alpha " + Link("c.rtf", "part", "to c") + "\\par\\pard Second\\par");
    TDoc* b = OpenRtf("b.rtf", "\\pard Beta " + Link("file://" + Home + "/a.rtf", "", "to a") + " " +
                                   Link("elsewhere.rtf", "x", "out") + "\\par");
    TDoc* c = OpenRtf("c.rtf", "\\pard Gamma {\\*\\bkmkstart part}here{\\*\\bkmkend part}\\par");
    ASSERT_TRUE(a && b && c);
    GetDocDispatcher()->SelectedDocs = {c, a, b};
    const size_t before = OpenCount();

    ExecuteCommand(cmCombineSelected);
    Settle();
    ASSERT_EQ(OpenCount(), before + 1);
    TDoc* merged = GetDocDispatcher()->OpenDocs.back();
    ASSERT_NE(merged, a);
    // The paragraphs with text, markers left out.
    std::u16string text;
    for (const std::u16string& p : ParTexts(*merged)) {
        std::u16string shown;
        for (char16_t ch : p)
            if (ch >= u' ')
                shown += ch;
        if (!shown.empty())
            text += shown + u"|";
    }
    EXPECT_NE(text.find(u"Gamma here|Alpha to c|Second|Beta to a out|"), std::u16string::npos) << Utf16ToUtf8(text);

    // Links to merged documents keep their bookmark and lose their address; others stay.
    const std::vector<std::u16string> links = Links(*merged);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], BuildHyperlinkInstruction(u"", u"part", u""));
    EXPECT_EQ(links[1], BuildHyperlinkInstruction(u"", u"", u""));
    std::u16string address, bookmark;
    ParseHyperlinkInstruction(links[2], address, bookmark, nullptr);
    EXPECT_EQ(address, u"elsewhere.rtf");
    EXPECT_EQ(bookmark, u"x");
    // The sources are untouched.
    EXPECT_NE(Links(*a)[0].find(u"c.rtf"), std::u16string::npos);

    EXPECT_EQ(merged->HistoryPos, -1) << "the merge is not undone paste by paste";
    GetDocDispatcher()->SelectedDocs.clear();
}

TEST_F(MergeDocumentsTest, RelativeLinksAreReadFromTheFirstDocumentsFolder)
{
    std::filesystem::create_directories(Home + "/sub");
    TDoc* a = OpenRtf("sub/a.rtf", "\\pard " + Link("b.rtf", "", "to b") + " " + Link("../b.rtf", "", "up") + "\\par");
    TDoc* b = OpenRtf("b.rtf", "\\pard B\\par");
    ASSERT_TRUE(a && b);
    GetDocDispatcher()->SelectedDocs = {a, b};
    TDoc* merged = MergeSelectedDocuments();
    ASSERT_NE(merged, nullptr);
    const std::vector<std::u16string> links = Links(*merged);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_NE(links[0].find(u"b.rtf"), std::u16string::npos) << "sub/b.rtf is no merged document";
    EXPECT_EQ(links[1], BuildHyperlinkInstruction(u"", u"", u""));
    GetDocDispatcher()->SelectedDocs.clear();
}

}
