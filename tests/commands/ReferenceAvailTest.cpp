// When the drop-cap, note, contents, index and locking commands are
// available, and the reason they give when not.
#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "platform/Unicode.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

class ReferenceAvailTest : public FormatBandFixture {
protected:
    static void Place(TDoc& doc, int32_t par, int32_t from, int32_t to)
    {
        SetDocPos(par, to, doc.Caret);
        SetDocPos(par, from, doc.SelAnchor);
        SelectionOf(doc).SetSingleRange(par, from, par, to);
        SelectionChanged(doc);
    }
};

TEST_F(ReferenceAvailTest, RulesAndReasons)
{
    const std::string plain = "{\\rtf1\\ansi \\pard Hello\\par \\pard  spaced\\par}";
    const std::string table = "{\\rtf1\\ansi \\trowd\\cellx2000\\pard\\intbl Cell\\cell\\row\\pard after\\par}";
    const std::string note =
        "{\\rtf1\\ansi \\pard Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note}\\par}";
    struct Case {
        const char* what;
        const std::string* rtf;
        int32_t par, from, to; // -1: the last paragraph
        int32_t id;
        const char* reason; // nullptr: available
    } cases[] = {
        {"drop cap on a letter", &plain, 0, 2, 2, 3595, nullptr},
        {"drop cap on a space", &plain, 1, 2, 2, 3595,
         "the first selected paragraph is blank, or begins with a space or special character"},
        {"drop cap in a table", &table, 0, 1, 1, 3595, "the selection contains tables"},
        {"drop cap in a note", &note, -1, 1, 1, 3595, "footnotes/endnotes are selected"},
        {"note options", &plain, 0, 0, 0, 5074, nullptr},
        {"insert footnote", &plain, 0, 0, 0, 5051, nullptr},
        {"no table of contents", &plain, 0, 0, 0, 4620, "no Table of Contents selected"},
        {"no index", &plain, 0, 0, 0, 5331, "no index selected"},
        {"lock without a selection", &plain, 0, 2, 2, 5350, "nothing is selected in the active document"},
        {"lock a selection", &plain, 0, 0, 3, 5350, nullptr},
        {"to endnotes, none", &plain, 0, 0, 3, 5057, "no endnote selected"},
        {"to footnotes, none", &plain, 0, 0, 3, 5058, "no footnote selected"},
        {"swap, none", &plain, 0, 0, 3, 5059, "no note selected"},
        {"footnote selected", &note, 0, 0, 5, 5058, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(*c.rtf);
        ASSERT_NE(doc, nullptr);
        Place(*doc, c.par < 0 ? doc->ParCount() - 1 : c.par, c.from, c.to);
        const bool enabled = IsCommandEnabled(c.id);
        EXPECT_EQ(enabled, c.reason == nullptr);
        if (c.reason)
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        TearDown();
        SetUp();
    }
}

} // namespace
