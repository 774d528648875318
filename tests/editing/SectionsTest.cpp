// Section formats, break kinds, joining sections, Same as Previous, the
// note settings and the note separator, each as one undoable step.
#include "editing/Sections.h"

#include <optional>

#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/UndoRecords.h"
#include "editing/Format.h"
#include "editing/SectionsApply.h"
#include "layout/Line.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "tests/editing/RtfOpsFixture.h"
#include "tests/support/PaginationScope.h"

namespace {

// Three sections: two columns with a line and a page break; three columns
// continuous; one column. The first two have headers of their own, the
// third shows the second's.
const char* ThreeSections =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
    "\\sectd\\sbkpage\\cols2\\colsx720\\linebetcol{\\header\\pard One head\\par}\\pard First\\sect"
    "\\sectd\\sbknone\\cols3\\colsx360{\\header\\pard Two head\\par}\\pard Second\\sect"
    "\\sectd\\sbkpage\\pard Third\\par}";

class SectionsTest : public RtfOpsFixture {
protected:
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        RegisterSectionOperations();
        Open(ThreeSections);
        UpdateSectionRanges(*doc);
        ASSERT_EQ(doc->Sections->Count(), 3);
    }
    TSection* Section(int i) { return doc->Sections.At(i); }
    TDocRange All()
    {
        TDocRange r{};
        SetDocRange(0, 0, doc->StoryLastParagraph(stMain), 0, r);
        return r;
    }
};

TEST_F(SectionsTest, LineBetweenAloneKeepsColumnsAndBreaks)
{
    const std::string before = Model();
    TSectionFormat request;
    SetSectionFormatUnset(request);
    request.LineBetween = 1;
    FormatSections(*doc, All(), request);
    const int32_t columns[] = {2, 3, 1};
    const int32_t breaks[] = {Section(0)->Format.BreakKind, Section(1)->Format.BreakKind,
                              Section(2)->Format.BreakKind};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Section(i)->Format.LineBetween, 1);
        EXPECT_EQ(Section(i)->Format.ColumnCount, columns[i]);
    }
    ExpectOneStepRestoring(before, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Section(i)->Format.BreakKind, breaks[i]);
}

TEST_F(SectionsTest, EqualColumnsRequestsByWhatTheSectionHad)
{
    // First section: two equal columns; third: one column.
    struct TCase {
        const char* Name;
        int Section;
        int32_t EqualWidth;
        int32_t Expected;
        bool WidthsFixed;
    } cases[] = {
        {"-1 keeps several equal columns", 0, -1, 1, false},
        {"-1 on a single column fixes it", 2, -1, 0, false},
        {"0 fixes the widths of equal columns", 0, 0, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = Model();
        const int steps = HistoryCount(doc);
        TSectionFormat request;
        SetSectionFormatUnset(request);
        request.EqualWidth = c.EqualWidth;
        TDocRange r{};
        SetDocRange(Section(c.Section)->FirstPar, 0, Section(c.Section)->FirstPar, 0, r);
        FormatSections(*doc, r, request);
        const TSection& s = *Section(c.Section);
        EXPECT_EQ(s.Format.EqualWidth, c.Expected);
        if (c.WidthsFixed) {
            const int32_t text = s.PageSetup.Width - s.PageSetup.LeftMargin - s.PageSetup.RightMargin;
            EXPECT_GT(s.Format.Columns[0].Width, 0);
            EXPECT_EQ(s.Format.Columns[0].Width, s.Format.Columns[1].Width);
            EXPECT_EQ(s.Format.Columns[0].SpaceAfter, 720);
            EXPECT_NEAR(s.Format.Columns[0].Width * 2 + 720, text, 2);
        }
        if (Model() != before) {
            ExpectOneStepRestoring(before, steps);
            UndoStep(doc, true);
        } else {
            EXPECT_EQ(HistoryCount(doc), steps + 1);
        }
        EXPECT_EQ(Model(), before);
        ClearRedoPart(doc);
    }
}

TEST_F(SectionsTest, ChangingTheBreakRecordsOnlyAChange)
{
    // The first section's break kind says how the second starts: continuous.
    const int32_t endOfFirst = Section(0)->LastPar;
    ChangeSectionBreak(*doc, endOfFirst, 0);
    EXPECT_EQ(HistoryCount(doc), 0) << "the kind the section has already";
    const std::string before = Model();
    ChangeSectionBreak(*doc, endOfFirst, 2);
    EXPECT_EQ(Section(0)->Format.BreakKind, 2);
    EXPECT_EQ(Section(1)->Format.BreakKind, 1) << "only the section that ends there";
    ExpectOneStepRestoring(before, 0);
    // A paragraph that ends no section changes nothing.
    ChangeSectionBreak(*doc, doc->StoryLastParagraph(stMain), 2);
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(SectionsTest, JoiningTakesTheGiversSettingsAndKeepsTheText)
{
    const std::string before = Model();
    const std::vector<std::u16string> texts = zrv::test::ParTexts(*doc);
    TSection* first = Section(0);
    TSection* second = Section(1);
    const int32_t headerOfSecond = second->HeadersFooters[hfHeader];
    MergeSections(*doc, second, first);
    UpdateSectionRanges(*doc);
    ASSERT_EQ(doc->Sections->Count(), 2);
    const TSection& joined = *Section(0);
    EXPECT_EQ(joined.Format.ColumnCount, 2);
    EXPECT_EQ(joined.Format.LineBetween, 1);
    EXPECT_EQ(joined.FirstPar, 0);
    EXPECT_EQ(joined.LastPar, 1);
    EXPECT_NE(joined.HeadersFooters[hfHeader], headerOfSecond);
    EXPECT_EQ(zrv::test::ParText(*doc->Par(0)), u"First");
    EXPECT_EQ(zrv::test::ParText(*doc->Par(1)), u"Second");
    EXPECT_EQ(doc->StorySize[stMain], 3);
    ExpectOneStepRestoring(before, 0);
    EXPECT_EQ(zrv::test::ParTexts(*doc), texts);
}

TEST_F(SectionsTest, NoteSettingsAndReferenceFormatsAreOneStep)
{
    const std::string before = Model();
    TNoteSettings foot = Section(0)->Footnotes, end = Section(0)->Endnotes;
    foot.NumberFormat = 2;
    foot.StartNumber = 5;
    end.Position = 3;
    TCharFormat refs[2] = {doc->NoteMarkFormat[0], doc->NoteMarkFormat[1]};
    refs[1][cpBold] = 1;
    TOperation* op = BeginOperation(doc, 41);
    FormatNotes(*doc, All(), foot, end, refs);
    PopOperation(doc);
    EndOperation(doc, op);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Section(i)->Footnotes.NumberFormat, 2);
        EXPECT_EQ(Section(i)->Footnotes.StartNumber, 5);
        EXPECT_EQ(Section(i)->Endnotes.Position, 3);
    }
    EXPECT_EQ(doc->NoteMarkFormat[1][cpBold], 1);
    ExpectOneStepRestoring(before, 0);
    // The same settings again record nothing.
    op = BeginOperation(doc, 41);
    FormatNotes(*doc, All(), foot, end, refs);
    PopOperation(doc);
    EXPECT_EQ(op->Count(), 0);
    EndOperation(doc, op);
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(SectionsTest, NoteSeparatorSwaps)
{
    const uint8_t old = GetNoteSeparators(*doc);
    SetNoteSeparator(*doc, 2);
    EXPECT_EQ(GetNoteSeparators(*doc), 2);
    EXPECT_EQ(DocPropsOf(*doc).FootnoteSeparator, 0);
    UndoStep(doc, true);
    EXPECT_EQ(GetNoteSeparators(*doc), old);
}

// The header of the third section as the edited story, as header and footer
// mode sets it on the third section's page.
class SameAsPreviousTest : public SectionsTest {
protected:
    void SetUp() override
    {
        SectionsTest::SetUp();
        pagination.emplace();
        PaginateWhole(*doc);
        UpdateSectionPages(*doc, nullptr);
        ASSERT_GE(doc->Pages ? doc->Pages->Count() : 0, 2);
        TDocView& v = ViewOf(*doc);
        v.EditedPage = Section(2)->FirstPage;
        v.EditedHeaderFooter = FieldOfHandle(Section(1)->HeadersFooters[hfHeader]);
        ASSERT_NE(v.EditedHeaderFooter, nullptr);
    }
    void TearDown() override
    {
        ViewOf(*doc).EditedHeaderFooter = nullptr;
        SectionsTest::TearDown();
        pagination.reset();
        FreeLinePool();
    }
    std::optional<zrv::test::TPaginationServicesScope> pagination;
    std::u16string HeaderText(int section)
    {
        TField* f = FieldOfHandle(Section(section)->HeadersFooters[hfHeader]);
        if (!f)
            return u"(linked)";
        FieldIndexOf(*doc);
        return zrv::test::ParText(*doc->Par(GetFieldRange(*doc, *f).Start.Par));
    }
};

TEST_F(SameAsPreviousTest, TwiceGivesTheLinkBackAndUndoTheOwnHeader)
{
    ASSERT_TRUE(IsSameAsPrevious(*doc));
    const std::string linked = Model();
    ToggleSameAsPrevious(*doc);
    ASSERT_EQ(HistoryCount(doc), 1);
    EXPECT_FALSE(IsSameAsPrevious(*doc));
    EXPECT_EQ(HeaderText(2), u"Two head") << "a copy of what the section showed";
    EXPECT_NE(Section(2)->HeadersFooters[hfHeader], Section(1)->HeadersFooters[hfHeader]);
    EXPECT_EQ(ViewOf(*doc).EditedHeaderFooter, FieldOfHandle(Section(2)->HeadersFooters[hfHeader]));
    const std::string own = Model();

    ToggleSameAsPrevious(*doc);
    EXPECT_EQ(HistoryCount(doc), 2);
    EXPECT_TRUE(IsSameAsPrevious(*doc));
    EXPECT_EQ(HeaderText(2), u"(linked)");
    EXPECT_EQ(HeaderText(1), u"Two head");
    EXPECT_EQ(ViewOf(*doc).EditedHeaderFooter, FieldOfHandle(Section(1)->HeadersFooters[hfHeader]));
    EXPECT_EQ(Model(), linked);

    UndoStep(doc, true);
    EXPECT_EQ(HeaderText(2), u"Two head");
    EXPECT_EQ(Model(), own);
    UndoStep(doc, true);
    EXPECT_EQ(Model(), linked);
}

TEST_F(SameAsPreviousTest, TheFirstSectionHasNothingToLinkTo)
{
    TDocView& v = ViewOf(*doc);
    v.EditedPage = 0;
    v.EditedHeaderFooter = FieldOfHandle(Section(0)->HeadersFooters[hfHeader]);
    EXPECT_FALSE(IsSameAsPrevious(*doc));
    ToggleSameAsPrevious(*doc);
    EXPECT_EQ(HistoryCount(doc), 0);
    EXPECT_NE(Section(0)->HeadersFooters[hfHeader], 0);
}

// ---- settings applied to a chosen part ----

class SectionsApplyTest : public SectionsTest {
protected:
    void SetUp() override
    {
        SectionsTest::SetUp();
        foot = Section(0)->Footnotes;
        end = Section(0)->Endnotes;
        foot.NumberFormat = 2;
        end.Position = 0;
    }
    void Select(int32_t sp, int32_t so, int32_t ep, int32_t eo)
    {
        SelectionRanges(*doc).SetSingleRange(sp, so, ep, eo);
        SetDocPos(ep, eo, CaretOf(*doc));
    }
    bool Notes(const TDocRange* range, int choice)
    {
        TSectionSettings s;
        s.Kind = ssNoteSettings;
        s.Footnotes = &foot;
        s.Endnotes = &end;
        return ApplySectionSettings(*doc, choice, range, s);
    }
    // Per section: its text and whether it took the note settings.
    std::vector<std::string> Sections()
    {
        UpdateSectionRanges(*doc);
        std::vector<std::string> out;
        for (int i = 0; i < doc->Sections->Count(); ++i) {
            const TSection* s = Section(i);
            std::string text;
            for (int32_t p = s->FirstPar; p <= s->LastPar; ++p) {
                const TPar& par = *doc->Par(p);
                for (int32_t k = 0; k + 1 < par.Length; ++k)
                    text += char(par.CharAt(k));
                text += '|';
            }
            out.push_back(text + (s->Footnotes.NumberFormat == 2 && s->Endnotes.Position == 0 ? " new" : " old"));
        }
        return out;
    }
    TNoteSettings foot{}, end{};
};

using Parts = std::vector<std::string>;

TEST_F(SectionsApplyTest, NoteSettingsGoToTheChosenPart)
{
    struct Case {
        const char* what;
        int choice;
        TDocRange selection;
        Parts expected;
    } cases[] = {
        {"whole document", atWholeDocument, {{0, 0, 0, 0}, {0, 0, 0, 0}}, {"First| new", "Second| new", "Third| new"}},
        {"this section", atThisSection, {{1, 2, 0, 0}, {1, 2, 0, 0}}, {"First| old", "Second| new", "Third| old"}},
        {"selected sections", atSelectedSections, {{0, 2, 0, 0}, {1, 2, 0, 0}},
         {"First| new", "Second| new", "Third| old"}},
        // A break at the caret starts the part.
        {"this point forward", atThisPointForward, {{1, 3, 0, 0}, {1, 3, 0, 0}},
         {"First| old", "Sec| old", "ond| new", "Third| new"}},
        {"from a section's start", atThisPointForward, {{1, 0, 0, 0}, {1, 0, 0, 0}},
         {"First| old", "Second| new", "Third| new"}},
        // Breaks before and after the selected text.
        {"selected text", atSelectedText, {{2, 1, 0, 0}, {2, 3, 0, 0}},
         {"First| old", "Second| old", "T| old", "hi| new", "rd| old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Model();
        Select(c.selection.Start.Par, c.selection.Start.Offset, c.selection.End.Par, c.selection.End.Offset);
        EXPECT_TRUE(Notes(nullptr, c.choice));
        EXPECT_EQ(Sections(), c.expected);
        ExpectOneStepRestoring(before, 0);
        UndoStep(doc, true);
        ClearRedoPart(doc);
        ASSERT_EQ(Model(), before);
    }
    // Settings every section has already: no step.
    Notes(nullptr, atWholeDocument);
    ASSERT_EQ(HistoryCount(doc), 1);
    EXPECT_FALSE(Notes(nullptr, atWholeDocument));
    EXPECT_EQ(HistoryCount(doc), 1);
}

TEST_F(SectionsApplyTest, ANewPageShapeTurnsTheContinuousBreakBeforeIntoAPageBreak)
{
    TPageSetup page;
    SetPageSetupUndefined(page);
    page.Width = Section(1)->PageSetup.Width + 1440;
    TSectionSettings s;
    s.Kind = ssPageSetup;
    s.PageSetup = &page;
    const std::string before = Model();
    // The second section starts without a break.
    Select(1, 0, 1, 0);
    ASSERT_EQ(Section(0)->Format.BreakKind, 0);
    EXPECT_TRUE(ApplySectionSettings(*doc, atThisSection, nullptr, s));
    EXPECT_EQ(Section(1)->PageSetup.Width, page.Width);
    EXPECT_EQ(Section(0)->Format.BreakKind, 1) << "the continuous break before the part";
    EXPECT_EQ(Section(0)->PageSetup.Width + 1440, page.Width);
    EXPECT_EQ(Section(1)->Format.BreakKind, 1);
    ExpectOneStepRestoring(before, 0);
}

TEST_F(SectionsApplyTest, ColumnsOnAnExplicitRange)
{
    TSectionFormat columns;
    SetSectionFormatUnset(columns);
    columns.ColumnCount = 4;
    columns.EqualWidth = 1;
    TSectionSettings s;
    s.Kind = ssColumns;
    s.Columns = &columns;
    TDocRange second{};
    SetDocRange(1, 0, 1, 0, second);
    EXPECT_TRUE(ApplySectionSettings(*doc, atWholeDocument, &second, s));
    EXPECT_EQ(Section(1)->Format.ColumnCount, 4);
    EXPECT_EQ(Section(0)->Format.ColumnCount, 2);
    EXPECT_EQ(Section(2)->Format.ColumnCount, 1);
    EXPECT_EQ(doc->Sections->Count(), 3) << "an explicit range adds no breaks";
}

} // namespace
