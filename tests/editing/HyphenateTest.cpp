// The manual hyphenation pass: words offered at line ends, optional hyphens
// where the dialog chose, skipped paragraphs counted, Cancel ending the pass.
#include "editing/Editing.h"
#include "editing/Hyphenate.h"

#include "document/UndoRecords.h"
#include "editing/InsertOps.h"
#include "layout/PaintLine.h"
#include "layout/LineDeps.h"
#include "layout/ParLines.h"
#include "tests/editing/OpsFixture.h"
#include "tests/editing/PagedDocFixture.h"
#include "tests/editing/RtfOpsFixture.h"

namespace {

// A narrow page, so long words meet the line ends.
std::string Narrow(const char* body)
{
    return std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\lang1033\\sectd\\pgwsxn3600"
                       "\\marglsxn600\\margrsxn600") +
           body + "}";
}

struct TDialogScript {
    static inline std::vector<std::u16string> Offered;
    static inline int Answer = 3;   // the break chosen; -1 none
    static inline bool Cancel = false;
    // What the window shows under the dialog: the selected text, and whether checking as you type waits.
    static inline TDoc* Doc = nullptr;
    static inline std::vector<std::u16string> Selected;
    static inline std::vector<bool> HeldSeen;
    static inline std::vector<bool> PlacedSeen; // the selected word's paragraph stood on its page
    static bool Show(const std::u16string& word, int32_t, const std::vector<int32_t>&, int32_t& chosen, int32_t, int32_t)
    {
        Offered.push_back(word);
        if (Doc) {
            const TDocRange r = SelectionRanges(*Doc).GetRange(0);
            std::u16string text;
            for (int32_t i = r.Start.Offset; r.Start.Par == r.End.Par && i < r.End.Offset; ++i)
                text += Doc->Par(r.Start.Par)->CharAt(i);
            Selected.push_back(text);
            HeldSeen.push_back(!LinePaintOptions.BackgroundSpellcheck);
            PlacedSeen.push_back(IsPlaced(*Doc->Par(r.Start.Par)));
        }
        chosen = Answer;
        return !Cancel;
    }
};

class HyphenateTest : public RtfOpsFixture {
protected:
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        RegisterInsertOperations();
        savedLine = LineServices.ManualHyphenation;
        savedPoints = LineServices.HyphenationPoints;
        // A dictionary that allows a break after every third letter.
        LineServices.HyphenationPoints = [](int32_t, const std::u16string& word, std::vector<int32_t>& points) {
            for (int32_t k = 3; k + 2 <= int32_t(word.size()); k += 3)
                points.push_back(k);
            return true;
        };
        savedDialog = EditingServices.ShowManualHyphenation;
        InstallManualHyphenation();
        EditingServices.ShowManualHyphenation = &TDialogScript::Show;
        TDialogScript::Offered.clear();
        TDialogScript::Answer = 3;
        TDialogScript::Cancel = false;
        TDialogScript::Doc = nullptr;
        TDialogScript::Selected.clear();
        TDialogScript::HeldSeen.clear();
        TDialogScript::PlacedSeen.clear();
    }
    void TearDown() override
    {
        LineServices.ManualHyphenation = savedLine;
        LineServices.HyphenationPoints = savedPoints;
        EditingServices.ShowManualHyphenation = savedDialog;
        RtfOpsFixture::TearDown();
    }
    int OptionalHyphens(int32_t par)
    {
        int n = 0;
        for (const TContentItem& it : doc->Par(par)->Items())
            n += it.IsCode() && it.Code() == icSpecial && it.Arg() == scOptHyphen;
        return n;
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        for (const auto& m : zrv::test::MessageScript::Seen)
            out.push_back(m.Text);
        return out;
    }
    decltype(LineServices.ManualHyphenation) savedLine = nullptr;
    decltype(LineServices.HyphenationPoints) savedPoints = nullptr;
    decltype(TEditingServices::ShowManualHyphenation) savedDialog = nullptr;
    THyphenationOptions options;
};

const char* LongWords = "\\pard Extraordinarily complicated arrangements characterise unquestionably "
                        "incomprehensible bureaucracies\\par";

TEST_F(HyphenateTest, ChosenBreaksBecomeOptionalHyphensUndoneAsOne)
{
    Open(Narrow(LongWords));
    PlaceCaret(*doc, 0, 0);
    const std::string before = Model();
    EXPECT_TRUE(HyphenateManually(*doc, options));
    ASSERT_FALSE(TDialogScript::Offered.empty());
    for (const std::u16string& w : TDialogScript::Offered)
        EXPECT_GT(w.size(), 3u) << "only words longer than three letters are offered";
    EXPECT_EQ(OptionalHyphens(0), int(TDialogScript::Offered.size()));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Hyphenation is complete."});
    // The hyphens are chained to the options step: one undo takes all back.
    UndoStep(doc, true);
    EXPECT_EQ(OptionalHyphens(0), 0);
    EXPECT_EQ(Model(), before);
}

TEST_F(HyphenateTest, AnswersAndSkippedParagraphs)
{
    struct TCase {
        const char* Name;
        const char* Body;
        int Answer;
        bool Cancel;
        bool Result;
        int Hyphens;
        const char* Message; // the start of the one message shown, nullptr: none
    } cases[] = {
        {"Don't Hyphenate leaves the words", LongWords, -1, false, true, 0, "Hyphenation is complete."},
        {"Cancel ends without a message", LongWords, 3, true, false, 0, nullptr},
        {"a paragraph not to hyphenate is counted",
         "\\pard\\hyphpar0 Extraordinarily complicated arrangements characterise\\par", 3, false, true, 0,
         "Hyphenation is complete.\r\rScrivora skipped over 1 paragraph(s)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        zrv::test::ScopedDoc fresh;
        doc = fresh.Doc;
        Open(Narrow(c.Body));
        PlaceCaret(*doc, 0, 0);
        zrv::test::MessageScript::Seen.clear();
        TDialogScript::Answer = c.Answer;
        TDialogScript::Cancel = c.Cancel;
        EXPECT_EQ(HyphenateManually(*doc, options), c.Result);
        EXPECT_EQ(OptionalHyphens(0), c.Hyphens);
        const std::vector<std::string> shown = Shown();
        if (c.Message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind(c.Message, 0), 0u) << shown[0];
        } else {
            EXPECT_TRUE(shown.empty());
        }
        doc = Scoped.Doc;
    }
}

// Each offered word stands selected under the dialog; checking as you type
// is off for the whole pass; paragraphs hidden under a collapsed heading are
// passed over without being counted.
TEST_F(HyphenateTest, TheOfferedWordIsSelectedAndHiddenParagraphsArePassedOver)
{
    const bool saved = LinePaintOptions.BackgroundSpellcheck;
    LinePaintOptions.BackgroundSpellcheck = true;
    Open(Narrow(LongWords));
    PlaceCaret(*doc, 0, 0);
    TDialogScript::Doc = doc;
    TDialogScript::Answer = -1;
    EXPECT_TRUE(HyphenateManually(*doc, options));
    ASSERT_FALSE(TDialogScript::Offered.empty());
    ASSERT_EQ(TDialogScript::Selected.size(), TDialogScript::Offered.size());
    for (size_t i = 0; i < TDialogScript::Offered.size(); ++i) {
        SCOPED_TRACE(i);
        const std::u16string& sel = TDialogScript::Selected[i];
        EXPECT_TRUE(sel == TDialogScript::Offered[i] || sel.size() == 1) << "the word, or the line's last character";
        EXPECT_TRUE(TDialogScript::HeldSeen[i]);
    }
    EXPECT_TRUE(LinePaintOptions.BackgroundSpellcheck) << "checking as you type is back";

    // Under a collapsed heading the long words are out of sight: nothing is offered.
    zrv::test::ScopedDoc fresh;
    doc = fresh.Doc;
    Open(Narrow("\\pard\\outlinelevel0 Heading\\par\\pard Extraordinarily complicated arrangements characterise\\par"));
    SetParAttr(doc->Par(0)->Format, ppCollapsed, 1);
    doc->SetFlag(dfOutlineChanged, true);
    TObject window;
    doc->Form = &window;
    PlaceCaret(*doc, 0, 0);
    TDialogScript::Offered.clear();
    TDialogScript::Doc = nullptr;
    zrv::test::MessageScript::Seen.clear();
    const bool done = HyphenateManually(*doc, options);
    doc->Form = nullptr;
    EXPECT_TRUE(done);
    EXPECT_TRUE(TDialogScript::Offered.empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Hyphenation is complete."});
    doc = Scoped.Doc;
    LinePaintOptions.BackgroundSpellcheck = saved;
}

// The probes break lines off the pages; whether the pass ends or is
// cancelled, the document stands laid out again with the caret on a line.
TEST_F(HyphenateTest, ThePassLeavesTheDocumentLaidOut)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "completed");
        zrv::test::ScopedDoc fresh;
        doc = fresh.Doc;
        Open(Narrow("\\pard Short words first\\par\\pard Extraordinarily complicated arrangements characterise\\par"));
        PlaceCaret(*doc, 0, 0);
        TDialogScript::Cancel = cancel;
        EXPECT_EQ(HyphenateManually(*doc, options), !cancel);
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            EXPECT_TRUE(doc->Par(i)->Flags & pfLaidOut) << "paragraph " << i;
        doc = Scoped.Doc;
    }
}

// On pages, as in a window: each offered word's paragraph stands laid out
// on its page while the dialog shows, so the selected word is seen there.
class HyphenatePagedTest : public PagedEditingFixture {
protected:
    void SetUp() override
    {
        PagedEditingFixture::SetUp();
        savedDialog = EditingServices.ShowManualHyphenation;
        RegisterInsertOperations();
        InstallManualHyphenation();
        // A break after every third letter; LayoutFixture puts the line slots back.
        LineServices.HyphenationPoints = [](int32_t, const std::u16string& word, std::vector<int32_t>& points) {
            for (int32_t k = 3; k + 2 <= int32_t(word.size()); k += 3)
                points.push_back(k);
            return true;
        };
        EditingServices.ShowManualHyphenation = &TDialogScript::Show;
        TDialogScript::Offered.clear();
        TDialogScript::Selected.clear();
        TDialogScript::HeldSeen.clear();
        TDialogScript::PlacedSeen.clear();
        TDialogScript::Answer = -1;
        TDialogScript::Cancel = false;
        TDialogScript::Doc = doc;
    }
    void TearDown() override
    {
        TDialogScript::Doc = nullptr;
        EditingServices.ShowManualHyphenation = savedDialog;
        PagedEditingFixture::TearDown();
    }
    decltype(TEditingServices::ShowManualHyphenation) savedDialog = nullptr;
};

TEST_F(HyphenatePagedTest, TheOfferedWordStandsOnItsPage)
{
    EnsureDefaultSection(*doc);
    for (int i = 0; i < 3; ++i) {
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendText(u"Extraordinarily complicated arrangements characterise unquestionably incomprehensible "
                      u"bureaucracies whose correspondence accumulates interminably");
        p->AppendCode(icSpecial, scParMark);
        AddToMainStory(p);
    }
    // Don't Hyphenate, then Hyphenate: with each answer every offer stands on its page.
    for (const int answer : {-1, 3}) {
        SCOPED_TRACE(answer);
        Run();
        PlaceCaret(*doc, 0, 0);
        TDialogScript::Answer = answer;
        TDialogScript::Offered.clear();
        TDialogScript::PlacedSeen.clear();
        THyphenationOptions options;
        EXPECT_TRUE(HyphenateManually(*doc, options));
        ASSERT_GE(TDialogScript::Offered.size(), 2u);
        ASSERT_EQ(TDialogScript::PlacedSeen.size(), TDialogScript::Offered.size());
        for (size_t i = 0; i < TDialogScript::PlacedSeen.size(); ++i)
            EXPECT_TRUE(TDialogScript::PlacedSeen[i]) << "offer " << i;
    }
}

} // namespace
