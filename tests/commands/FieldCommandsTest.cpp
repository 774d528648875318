// Update fields (5000): the fields of the selection, else of the caret's story.
#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/EditBand.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Fields.h"
#include "resources/CommandIds.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

class FieldCommandsTest : public FormatBandFixture {
protected:
    static void SetUpTestSuite()
    {
        FormatBandFixture::SetUpTestSuite();
        RegisterFieldOperations();
    }
    void SetUp() override
    {
        FormatBandFixture::SetUp();
        InstallEditBand();
    }
    static std::u16string Text(TDoc& doc, int32_t par)
    {
        const TPar& p = *doc.Par(par);
        std::u16string s;
        for (int32_t k = 0; k + 1 < p.Length; ++k)
            s += p.CharAt(k);
        return s;
    }
};

TEST_F(FieldCommandsTest, UpdateFieldsTakesTheSelectionElseTheWholeStory)
{
    const std::string rtf = "{\\rtf1\\ansi{\\info{\\author Ann}}"
                            "\\pard A {\\field{\\*\\fldinst AUTHOR}{\\fldrslt old}}\\par"
                            "\\pard B {\\field{\\*\\fldinst AUTHOR}{\\fldrslt old}}\\par}";
    struct Case {
        const char* what;
        bool select;
        std::u16string first, second;
    } cases[] = {
        {"the selection's fields", true, u"A Ann", u"B old"},
        {"the caret's story", false, u"A Ann", u"B Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(rtf);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(Text(*doc, 0), u"A old");
        SetDocPos(0, c.select ? 4 : 0, doc->Caret);
        SelectionOf(*doc).SetSingleRange(0, 0, 0, c.select ? 4 : 0);
        ExecuteCommand(cmUpdateFields);
        EXPECT_EQ(Text(*doc, 0), c.first);
        EXPECT_EQ(Text(*doc, 1), c.second);
        TearDown();
        SetUp();
    }
}

} // namespace
