// When the drop-cap, note, hyperlink, contents, index and locking commands
// are available, and the reason they give when not.
#include <gtest/gtest.h>

#include <string>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "document/Doc.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "editing/Bookmarks.h"
#include "platform/Unicode.h"
#include "tests/commands/FormatBandFixture.h"

namespace {

using namespace zrv::test;

// Tests here put the caret or selection somewhere, ask whether a command is enabled, and compare
// the reason text when it is not. No command is executed.
class ReferenceAvailTest : public FormatBandFixture {
protected:
    // Sets the caret, the anchor and the range list to the same span within one paragraph, and
    // then announces the change. The three must agree, since a rule may look at one or another of
    // them. With from equal to to, the span is empty and stands for a caret without a selection.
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
    // After the second \\pard the first space merely ends the control word and the next one is
    // text, so paragraph 1 begins with a space. That makes the drop cap unavailable there even
    // though the caret is at offset 2.
    const std::string plain = "{\\rtf1\\ansi \\pard Hello\\par \\pard  spaced\\par}";
    const std::string table = "{\\rtf1\\ansi \\trowd\\cellx2000\\pard\\intbl Cell\\cell\\row\\pard after\\par}";
    // The note's own text is stored as a paragraph after the body, which is why the case inside
    // the note asks for the last paragraph by -1. The reference mark sits in paragraph 0 behind
    // the word Text, so selecting 0 to 5 there covers it.
    const std::string note =
        "{\\rtf1\\ansi \\pard Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note}\\par}";
    struct Case {
        const char* what;
        const std::string* rtf;
        int32_t par, from, to; // -1: the last paragraph
        int32_t id;
        // One field holds both expectations: a null pointer means the command must be enabled, and
        // a text means it must be disabled with exactly that reason.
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
        {"next bookmark, none", &plain, 0, 0, 0, 4511, "there are no bookmarks in the document"},
        {"show bookmarks, none", &plain, 0, 0, 0, 4538, "there are no bookmarks in the document"},
        {"new bookmark", &plain, 0, 0, 3, 4531, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(*c.rtf);
        ASSERT_NE(doc, nullptr);
        Place(*doc, c.par < 0 ? doc->ParCount() - 1 : c.par, c.from, c.to);
        // The reason is fetched without naming a command, so it belongs to the availability check
        // made last. Another check in between would replace what the comparison is about.
        const bool enabled = IsCommandEnabled(c.id);
        EXPECT_EQ(enabled, c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
        }
        // Gives each case a fresh environment inside a single test. The pair ends with SetUp, so
        // the TearDown that googletest runs after the body still has a setup to match, also when
        // an assertion leaves the loop early.
        TearDown();
        SetUp();
    }
}

// Two links: the first already shows its address, the second does not.
TEST_F(ReferenceAvailTest, HyperlinkRules)
{
    // Paragraph 0 holds both links and paragraph 1 both notes. The first link's visible text
    // equals its address; the second shows the word here and also carries a \\l location, so its
    // text differs from its target.
    const std::string rtf =
        "{\\rtf1\\ansi \\pard See {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt http://a.example/}}"
        " and {\\field{\\*\\fldinst HYPERLINK \"http://b.example/\" \\\\l \"top\"}{\\fldrslt here}} end\\par"
        "\\pard One{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} A}"
        " two{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} B}\\par}";
    // Plain is a caret in the word See, Shown and Other are carets in the first and second link,
    // Both spans the two links, and TwoNotes covers the paragraph with the notes.
    enum Where { Plain, Shown, Other, Both, TwoNotes };
    struct Case {
        const char* what;
        Where where;
        bool visited; // the second link is in the history
        std::vector<int32_t> ids;
        // Three outcomes share this field. Null expects an enabled command, a text expects a
        // refusal with that wording, and an empty string checks the refusal alone without reading
        // the reason.
        const char* reason; // nullptr: available; "": refused without a reason
    } cases[] = {
        {"caret outside links", Plain, false, {4541, 4545, 4550, 4555, 4560, 4561, 4565}, ""},
        {"caret in a link", Other, false, {4541, 4545, 4550, 4555, 4560, 4561, 4565}, nullptr},
        {"a link showing its address", Shown, false, {4545, 4550, 4555, 4560, 4565}, nullptr},
        {"only links showing their addresses", Shown, false, {4561},
         "selected hyperlinks already display their associated URLs in the document"},
        {"two links selected", Both, false, {4545, 4550, 4555, 4560, 4561, 4565}, nullptr},
        {"two links to edit", Both, false, {4541}, "multiple hyperlinks selected"},
        {"empty history", Plain, false, {4546, 4547},
         "there are no more locations in the Hyperlink History to go to"},
        {"back to the last visit", Plain, true, {4546}, nullptr},
        {"nothing after the last visit", Plain, true, {4547},
         "there are no more locations in the Hyperlink History to go to"},
        {"insert beside one note", Plain, false, {4540}, nullptr},
        {"insert over two notes", TwoNotes, false, {4540}, "multiple notes selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDoc* doc = OpenRtf(rtf);
        ASSERT_NE(doc, nullptr);
        std::vector<TField*> links;
        // Markers may be null when a document has none, so it is tested before Count. Notes and
        // other markers are passed over, leaving the hyperlink fields.
        for (int i = 0; doc->Markers && i < doc->Markers->Count(); ++i)
            if (TField* f = doc->Markers.At(i); f->Kind == mkField && f->FieldType == ftHyperlink)
                links.push_back(f);
        ASSERT_EQ(links.size(), 2u);
        // The order of the marker list is not relied on. Both links are in paragraph 0, so
        // comparing start offsets is enough to put the one that shows its address first.
        if (links[0]->Range.Start.Offset > links[1]->Range.Start.Offset)
            std::swap(links[0], links[1]);
        const TDocRange shown = GetFieldRange(*doc, *links[0]), other = GetFieldRange(*doc, *links[1]);
        switch (c.where) {
        case Plain: Place(*doc, 0, 1, 1); break;
        case Shown: Place(*doc, 0, shown.Start.Offset + 2, shown.Start.Offset + 2); break;
        case Other: Place(*doc, 0, other.Start.Offset + 1, other.Start.Offset + 1); break;
        // Runs from the start of the first link to the end of the second, so that both are
        // selected together with the text between them.
        case Both: Place(*doc, 0, shown.Start.Offset, other.End.Offset); break;
        case TwoNotes: Place(*doc, 1, 0, doc->GetParLength(1) - 1); break;
        }
        // Recorded after the caret is placed and before the checks. With one visit on record there
        // is somewhere to go back to but nothing further on, so 4546 is enabled and 4547 is
        // refused.
        if (c.visited)
            RecordLinkVisit(*doc, links[1]);
        for (int32_t id : c.ids) {
            SCOPED_TRACE(id);
            const bool enabled = IsCommandEnabled(id);
            EXPECT_EQ(enabled, c.reason == nullptr);
            // Tests the pointer before the first character, since an available command has no
            // reason string to look into.
            if (c.reason && *c.reason) {
                EXPECT_EQ(zrv::platform::Utf16ToUtf8(GetUnavailableReasonText()), c.reason);
            }
        }
        TearDown();
        SetUp();
    }
}

} // namespace
