#include "editing/PageFields.h"

#include "document/FieldIndex.h"
#include "document/Operations.h"
#include "document/Undo.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "layout/ShapeLayout.h"
#include "layout/Flow.h"
#include "layout/LineDeps.h"
#include "tests/editing/OpsFixture.h"
#include "tests/editing/PagedDocFixture.h"
#include "tests/layout/PaginateSupport.h"

namespace {

class PageFieldsTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        savedHook = LineServices.UpdatePageFields;
        EnsureDefaultSection(*doc);
        UpdateSectionRanges(*doc);
        section = doc->Sections.At(0);
        section->FirstPage = 0;
    }
    void TearDown() override
    {
        LineServices.UpdatePageFields = savedHook;
        OpsFixture::TearDown();
    }
    // A field of the type over [so, eo) of paragraph 0, its result already there.
    TField* Field(int type, int32_t so, int32_t eo, std::u16string_view instruction)
    {
        TField* f = NewFieldOfKind(mkField);
        f->FieldType = uint8_t(type);
        f->Text = instruction;
        doc->Markers->Add(f);
        InsertMarkerCode(*doc, 0, so, 0, icMarkStart, f->Handle);
        InsertMarkerCode(*doc, 0, eo, AfterAllMarkers, icMarkEnd, f->Handle);
        doc->SetFlag(dfFieldIndexStale, true);
        return f;
    }
    void UpdateForPage(int32_t pageIndex)
    {
        TDocRange r{};
        SetDocPos(0, 0, r.Start);
        SetDocPos(0, doc->GetParLength(0) - 1, r.End);
        UpdateHeaderFooterFieldsForPage(*doc, nullptr, pageIndex, r);
        EXPECT_EQ(r.End.Offset, doc->GetParLength(0));
    }

    TSection* section = nullptr;
    decltype(LineServices.UpdatePageFields) savedHook = nullptr;
};

TEST_F(PageFieldsTest, PageAndCountsReadAsOnThePage)
{
    AddPar(u"Page 1 of 1, section 1 of 1");
    TField* page = Field(ftPage, 5, 6, u"PAGE");
    Field(ftNumPages, 10, 11, u"NUMPAGES");
    Field(ftSection, 21, 22, u"SECTION");
    Field(ftSectionPages, 26, 27, u"SECTIONPAGES");
    doc->FieldCounts[0] = 3;
    section->PageCount = 3;
    const int steps = HistoryCount(doc);
    UpdateForPage(1);
    EXPECT_EQ(Text(0), u"Page 2 of 3, section 1 of 3");
    // The page's results are no step of their own.
    EXPECT_EQ(HistoryCount(doc), steps);
    UpdateForPage(2);
    EXPECT_EQ(Text(0), u"Page 3 of 3, section 1 of 3");
    EXPECT_EQ(page->Range.Start.Offset, 5);
    EXPECT_EQ(page->Range.End.Offset, 6);
}

TEST_F(PageFieldsTest, RestartedNumberingAndTheSectionsFormat)
{
    AddPar(u"[1]");
    TField* page = Field(ftPage, 1, 2, u"PAGE");
    // Restarting at 5, the section's second page shows 6.
    section->PageNumberStart = 5;
    UpdateForPage(1);
    EXPECT_EQ(Text(0), u"[6]");
    // Lower-case Roman numbers; the longer result keeps its markers around it.
    section->PageNumberFormat = 3;
    section->PageNumberStart = -1;
    UpdateForPage(8);
    EXPECT_EQ(Text(0), u"[ix]");
    EXPECT_EQ(page->Range.Start.Offset, 1);
    EXPECT_EQ(page->Range.End.Offset, 3);
    // A number switch of the field wins over the section's format.
    page->Text = u"PAGE \\* ROMAN";
    UpdateForPage(3);
    EXPECT_EQ(Text(0), u"[IV]");
    EXPECT_EQ(page->Range.End.Offset, 3);
}

TEST_F(PageFieldsTest, OtherFieldsAndComplexResultsAreLeftAlone)
{
    AddPar(u"x 7 y");
    Field(ftNumPages, 0, 1, u"NUMPAGES");   // a field this update does not compute
    TField* date = Field(ftDate, 2, 3, u"DATE");
    (void)date;
    doc->FieldCounts[0] = 4;
    UpdateForPage(0);
    EXPECT_EQ(Text(0), u"4 7 y");
    // A result holding another marker is not rewritten.
    TField* outer = Field(ftPage, 4, 5, u"PAGE");
    TField* inner = NewFieldOfKind(mkBookmark);
    doc->Markers->Add(inner);
    InsertMarkerCode(*doc, 0, 4, AfterAllMarkers, icMarkStart, inner->Handle);
    InsertMarkerCode(*doc, 0, 4, AfterAllMarkers, icMarkEnd, inner->Handle);
    doc->SetFlag(dfFieldIndexStale, true);
    UpdateForPage(5);
    EXPECT_EQ(Text(0), u"4 7 y");
    (void)outer;
}

// The header or footer a test edits.
TField* EditedStory = nullptr;

TEST_F(PageFieldsTest, UndoInAHeaderPutsBackTheResultsItsStepWasMadeWith)
{
    AddPar(u"Page 9");
    TField* page = Field(ftPage, 5, 6, u"PAGE");
    TField* story = NewFieldOfKind(mkHeaderFooter);
    SetDocPos(0, 0, story->Range.Start);
    SetDocPos(0, doc->GetParLength(0), story->Range.End);
    EditedStory = story;
    const TUndoServices saved = UndoServices;
    const TSelectionServices savedSelection = SelectionServices;
    SelectionServices.EditedHeaderFooter = [](TDoc&, TSection**) { return EditedStory; };
    InstallPageFieldHooks();
    const auto before = State();
    SetCaret(0, 6);
    TMemory text;
    text.SetWideText(u"!");
    uint32_t flags = 0;
    PerformOperation(doc, TOpTypeText{.Text = &text, .Flags = flags});
    ASSERT_EQ(HistoryCount(doc), 1);
    const auto typed = State();
    TOperation* step = HistoryStep(doc, 0);
    ASSERT_NE(step->FieldsAfter, nullptr);
    ASSERT_EQ(step->FieldsAfter->Count(), 1);
    EXPECT_EQ(step->FieldsAfter->Obj<TFieldSnapshot>(0)->Text, u"9");
    EXPECT_EQ(step->SnapshotFieldAfter, story);

    // Another page laid out with this story reads 10 there.
    UpdateForPage(9);
    EXPECT_EQ(Text(0), u"Page 10!");
    SetCaret(0, 2);
    UndoStep(doc, true);
    EXPECT_EQ(State(), before) << "undone against the result it was typed with";
    EXPECT_EQ(CaretOf(*doc).Par, 0);
    UpdateForPage(9);
    RedoStep(doc);
    EXPECT_EQ(State(), typed);
    FieldIndexOf(*doc);
    EXPECT_EQ(page->Range.End.Offset, 6);

    UndoServices = saved;
    SelectionServices = savedSelection;
    EditedStory = nullptr;
    ClearUndoPart(doc);
    delete story;
}

TEST_F(PageFieldsTest, InstalledForThePagination)
{
    InstallPageFieldHooks();
    EXPECT_EQ(LineServices.UpdatePageFields, &UpdateHeaderFooterFieldsForPage);
}

}

namespace {

// A PAGE field over the character at offset of paragraph par.
void PageField(TDoc& doc, int32_t par, int32_t offset)
{
    TField* page = NewFieldOfKind(mkField);
    page->FieldType = ftPage;
    page->Text = u"PAGE";
    doc.Markers->Add(page);
    InsertMarkerCode(doc, par, offset, 0, icMarkStart, page->Handle);
    InsertMarkerCode(doc, par, offset + 1, AfterAllMarkers, icMarkEnd, page->Handle);
    doc.SetFlag(dfFieldIndexStale, true);
}

// Pagination brings a header's page number up to date for every page.
class HeaderPageNumberTest : public PagedDocFixture {};

TEST_F(HeaderPageNumberTest, EveryPageLaysItsHeaderOutWithItsOwnNumber)
{
    Pars(2 * layouttest::LinesPerPage + 1);
    const int32_t hp = doc->Paragraphs->Count();
    TField* marker = HeaderStory(u"Page 0");
    TPar* h = doc->Par(hp);
    PageField(*doc, hp, 5);
    Run();
    ASSERT_EQ(Pages(), 3);
    auto headerText = [&] {
        const char16_t* t = h->GetText();
        std::u16string s(t, size_t(h->Length - 1));
        h->ReleaseText();
        return s;
    };
    // The shared story reads as on the last page laid out.
    EXPECT_EQ(headerText(), u"Page 3");
    RelayoutHeaderFooter(doc->Pages.At(0), marker);
    EXPECT_EQ(headerText(), u"Page 1");
    RelayoutHeaderFooter(doc->Pages.At(1), marker);
    EXPECT_EQ(headerText(), u"Page 2");
    delete marker;
}

}

// ---- header and footer editing ----------------------------------------------------------

#include "editing/HeaderFooter.h"
#include "foundation/MsgIntf.h"
#include "layout/Caret.h"
#include "layout/Pages.h"
#include "layout/PostActions.h"

namespace {

class HeaderEditingTest : public PagedEditingFixture {
protected:
    // A header or footer story of one paragraph at the end of story 3, in a slot of a section.
    TField* Story(const char16_t* text, int slot, int section = 0)
    {
        EnsureDefaultSection(*doc);
        TField* f = NewFieldOfKind(mkHeaderFooter);
        doc->Markers->Add(f);
        TPar* p = NewParagraph(doc);
        p->Format = DefaultParFormat;
        p->AppendCode(icMarkStart, f->Handle);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        p->AppendCode(icMarkEnd, f->Handle);
        p->Normalize();
        doc->Paragraphs->Add(p);
        ++doc->StorySize[stHeaders];
        doc->Sections.At(section)->HeadersFooters[slot] = f->Handle;
        doc->SetFlag(dfFieldIndexStale, true);
        doc->SetFlag(dfSectionRangesStale, true);
        return f;
    }
    std::u16string ParText(int32_t par)
    {
        TPar* p = doc->Par(par);
        const char16_t* t = p->GetText();
        std::u16string s(t, size_t(std::max(p->Length - 1, 0)));
        p->ReleaseText();
        return s;
    }
    void Type(char16_t c)
    {
        TMemory text;
        text.AddWord(c);
        uint32_t flags = 0;
        PerformOperation(doc, TOpTypeText{.Text = &text, .Flags = flags});
    }
};

TEST_F(HeaderEditingTest, EnteringMakesTheMissingStoriesAsOneStepThatUndoTakesBack)
{
    Pars(2 * layouttest::LinesPerPage + 1);
    Run();
    MoveCaretTo(*doc, 5, 0, 0);
    const int steps = HistoryCount(doc);
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    ASSERT_EQ(HistoryCount(doc), steps + 1);
    EXPECT_EQ(UndoStepName(doc), u"Header and Footer");
    EXPECT_EQ(doc->StorySize[stHeaders], 6);
    const TSection* s = doc->Sections.At(0);
    for (int slot = 0; slot < HeaderFooterCount; ++slot)
        EXPECT_NE(FieldOfHandle(s->HeadersFooters[slot]), nullptr) << "slot " << slot;
    ASSERT_TRUE(IsEditingHeaderFooter(*doc));
    EXPECT_EQ(doc->StoryOfParagraph(doc->Caret.Par), stHeaders);
    EXPECT_EQ(ViewOf(*doc).EditedHeaderFooter, PageAt(*doc, 0)->HeaderField);
    // Leaving brings the caret back where it was.
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    EXPECT_FALSE(IsEditingHeaderFooter(*doc));
    EXPECT_EQ(doc->Caret.Par, 5);
    // With every slot filled, entering adds no step.
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    EXPECT_EQ(HistoryCount(doc), steps + 1);
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    // Undone, the stories and the slots are gone.
    UndoStep(doc, true);
    EXPECT_EQ(doc->StorySize[stHeaders], 0);
    for (int slot = 0; slot < HeaderFooterCount; ++slot)
        EXPECT_EQ(s->HeadersFooters[slot], 0) << "slot " << slot;
    EXPECT_FALSE(IsEditingHeaderFooter(*doc));
    RedoStep(doc);
    EXPECT_EQ(doc->StorySize[stHeaders], 6);
}

// The "Header" and "Footer" styles come in with the step that made the
// stories: undo takes both away, redo brings both back.
TEST_F(HeaderEditingTest, TheHeaderAndFooterStylesComeAndGoWithTheStep)
{
    const bool ownManager = !StyleManager;
    if (ownManager)
        CreateStyleManager();
    struct TFree {
        bool Own;
        ~TFree()
        {
            if (Own)
                FreeStyleManager();
        }
    } freeManager{ownManager};
    ASSERT_GE(StyleManager->DefaultStyles->FindBuiltIn(31), 0);
    if (!doc->StyleList)
        doc->StyleList = new TStyleList(doc);
    auto* styles = static_cast<TStyleList*>(doc->StyleList);
    Pars(layouttest::LinesPerPage);
    Run();
    const int before = styles->Count();
    ASSERT_LT(styles->FindBuiltIn(31), 0);
    ASSERT_LT(styles->FindBuiltIn(32), 0);
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    const int header = styles->FindBuiltIn(31), footer = styles->FindBuiltIn(32);
    ASSERT_GE(header, 0);
    ASSERT_GE(footer, 0);
    EXPECT_EQ(styles->Count(), before + 2);
    const TSection* s = doc->Sections.At(0);
    struct Case {
        int slot;
        int style;
    };
    for (const Case c : {Case{hfHeader, header}, Case{hfFirstHeader, header}, Case{hfFooter, footer},
                         Case{hfEvenFooter, footer}}) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        const TDocRange r = GetFieldRange(*doc, *FieldOfHandle(s->HeadersFooters[c.slot]));
        EXPECT_EQ(GetParAttr(doc->Par(r.Start.Par)->Format, ppStyle), c.style);
    }
    UndoStep(doc, true);
    EXPECT_EQ(styles->Count(), before);
    EXPECT_LT(styles->FindBuiltIn(31), 0);
    EXPECT_LT(styles->FindBuiltIn(32), 0);
    RedoStep(doc);
    EXPECT_EQ(styles->FindBuiltIn(31), header);
    EXPECT_EQ(styles->FindBuiltIn(32), footer);
    // With the stories there, entering again imports nothing.
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    EXPECT_EQ(styles->Count(), before + 2);
}

TEST_F(HeaderEditingTest, EditingTheFirstPageHeaderLeavesTheOtherPagesAlone)
{
    Pars(3 * layouttest::LinesPerPage);
    TField* first = Story(u"First", hfFirstHeader);
    TField* other = Story(u"Other", hfHeader);
    doc->Sections.At(0)->PageSetup.DifferentFirstPage = 1;
    Run();
    ASSERT_GE(Pages(), 3);
    ASSERT_EQ(PageAt(*doc, 0)->HeaderField, first);
    ASSERT_EQ(PageAt(*doc, 1)->HeaderField, other);
    ToggleHeaderFooterMode(*doc, first, 0);
    ASSERT_TRUE(IsEditingHeaderFooter(*doc));
    EXPECT_EQ(doc->StorySize[stHeaders], 6) << "the four missing stories were made";
    const int32_t firstPar = GetFieldRange(*doc, *first).Start.Par;
    ASSERT_EQ(GetFieldRange(*doc, *other).Start.Par, firstPar + 1);
    EXPECT_EQ(doc->Caret.Par, firstPar);
    Type(u'X');
    EXPECT_EQ(ParText(firstPar), u"XFirst");
    EXPECT_EQ(ParText(firstPar + 1), u"Other");
    EXPECT_TRUE(IsEditingHeaderFooter(*doc)) << "the caret stays in the edited header";
    EXPECT_EQ(doc->Caret.Par, firstPar);
    EXPECT_EQ(doc->Caret.Offset, 1);
    EXPECT_EQ(PageAt(*doc, 1)->HeaderField, other);
    EXPECT_EQ(PageAt(*doc, 2)->HeaderField, other);
    UndoStep(doc, true);
    EXPECT_EQ(ParText(firstPar), u"First");
    EXPECT_EQ(ParText(firstPar + 1), u"Other");
    EXPECT_TRUE(IsEditingHeaderFooter(*doc)) << "undo keeps the caret in the edited header";
}

TEST_F(HeaderEditingTest, EditingAnotherPagesFooterScrollsItIntoViewAndLeavingRestoresTheCaret)
{
    Pars(3 * layouttest::LinesPerPage);
    TField* footer = Story(u"Footer", hfFooter);
    Run();
    doc->SetFlag(dfHasWindow, true);
    ArrangePages(*doc);
    doc->SetFlag(dfHasWindow, false);
    MoveCaretTo(*doc, 7, 1, 0);
    ToggleHeaderFooterMode(*doc, footer, 2);
    ASSERT_TRUE(IsEditingHeaderFooter(*doc));
    EXPECT_EQ(ViewOf(*doc).EditedPage, 2);
    TPage* page = PageAt(*doc, 2);
    ASSERT_EQ(page->FooterField, footer);
    const TIntPoint o = page->FooterBox->LocalToView(TIntPoint{0, 0});
    const TDocView& v = ViewOf(*doc);
    EXPECT_GE(o.Y, v.ScrollOrigin.Y);
    EXPECT_LE(o.Y + page->FooterBox->PixelBounds.Bottom - page->FooterBox->PixelBounds.Top,
              v.ScrollOrigin.Y + v.ClientSize.Y);
    EXPECT_GT(GetFooterLineOffset(*doc), 0) << "the footer's first line lies below the bottom margin";
    ToggleHeaderFooterMode(*doc, nullptr, 0);
    EXPECT_FALSE(IsEditingHeaderFooter(*doc));
    EXPECT_EQ(doc->Caret.Par, 7);
    EXPECT_EQ(doc->Caret.Offset, 1);
}

// Scrolls to the caret that wait are served before the header is brought
// into view, and only once.
TEST_F(HeaderEditingTest, WaitingCaretScrollsAreServedFirst)
{
    Pars(3 * layouttest::LinesPerPage);
    TField* header = Story(u"Header", hfHeader);
    Run();
    doc->SetFlag(dfHasWindow, true);
    ArrangePages(*doc);
    doc->SetFlag(dfHasWindow, false);
    ToggleHeaderFooterMode(*doc, header, 2);
    ASSERT_TRUE(IsEditingHeaderFooter(*doc));
    TDocView& v = ViewOf(*doc);
    // The caret's scroll in mode 7 alone leaves the caret at the window's bottom.
    ScrollTo(*doc, TIntPoint{v.ScrollOrigin.X, 0});
    doc->SetFlag(dfPendingScrollToBottom, true);
    ScrollToHeaderFooter(*doc);
    EXPECT_FALSE(doc->Flag(dfPendingScrollToBottom));
    const TIntRect caret = GetCaretRect(*doc);
    EXPECT_GT(caret.Bottom, v.ScrollOrigin.Y + v.ClientSize.Y / 2) << "the caret stands low in the window";
    EXPECT_LE(caret.Bottom, v.ScrollOrigin.Y + v.ClientSize.Y);
    // From the top of the document the header's own rule alone would leave
    // it low in the window; mode 2 first brings the caret near the top.
    ScrollTo(*doc, TIntPoint{v.ScrollOrigin.X, 0});
    doc->SetFlag(dfPendingScrollNearTop, true);
    ScrollToHeaderFooter(*doc);
    EXPECT_FALSE(doc->Flag(dfPendingScrollNearTop));
    EXPECT_LT(GetCaretRect(*doc).Top, v.ScrollOrigin.Y + v.ClientSize.Y / 4) << "mode 2 brings the caret near the top";
}

TEST_F(HeaderEditingTest, PageNumbersRestartPerSectionAsSet)
{
    EnsureDefaultSection(*doc);
    Pars(layouttest::LinesPerPage + 1);
    TSection* second = NewSection(1);
    SectionBreak(doc->Sections.At(0));
    Pars(layouttest::LinesPerPage + 1);
    second->PageNumberStart = 1;
    const int32_t hp = doc->ParCount();
    TField* marker = Story(u"Page 0", hfHeader);
    second->HeadersFooters[hfHeader] = marker->Handle;
    PageField(*doc, hp, 5);
    Run();
    ASSERT_EQ(Pages(), 4);
    const char16_t* want[] = {u"Page 1", u"Page 2", u"Page 1", u"Page 2"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EditHeaderFooter(*doc, marker, i);
        EXPECT_EQ(ParText(hp), want[i]);
    }
    // The edited page's own number stays after a pagination.
    EditHeaderFooter(*doc, marker, 2);
    Paginate(*doc, 0, 10);
    RefreshEditedHeaderFooter(*doc);
    ASSERT_TRUE(IsEditingHeaderFooter(*doc));
    EXPECT_EQ(ParText(hp), u"Page 1");
}

}

namespace {

std::vector<std::string> Shown;

class PageNumbersTest : public HeaderEditingTest {
protected:
    void SetUp() override
    {
        HeaderEditingTest::SetUp();
        savedMsg = MsgHooks();
        Shown.clear();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Shown.push_back(text);
            return 1;
        };
        savedOptions = PageNumberOptions;
    }
    void TearDown() override
    {
        MsgHooks() = savedMsg;
        PageNumberOptions = savedOptions;
        HeaderEditingTest::TearDown();
    }
    // The text of a slot's story, its PAGE fields read as "#".
    std::u16string SlotText(int slot)
    {
        TField* m = FieldOfHandle(doc->Sections.At(0)->HeadersFooters[slot]);
        if (!m)
            return u"(none)";
        FieldIndexOf(*doc);
        return ParText(GetFieldRange(*doc, *m).Start.Par);
    }
    int32_t SlotAlign(int slot)
    {
        TField* m = FieldOfHandle(doc->Sections.At(0)->HeadersFooters[slot]);
        return GetParAttr(doc->Par(GetFieldRange(*doc, *m).Start.Par)->Format, ppAlign);
    }
    TMsgHooks savedMsg;
    TPageNumberOptions savedOptions;
};

TEST_F(PageNumbersTest, BottomOutsideNumbersOddPagesRightAndEvenPagesLeftAndUndoesAsOne)
{
    Pars(2 * layouttest::LinesPerPage + 1);
    Run();
    MoveCaretTo(*doc, 3, 0, 0);
    const int steps = HistoryCount(doc);
    PageNumberOptions = TPageNumberOptions{1, 4, 1};
    InsertPageNumbers(*doc);
    EXPECT_TRUE(Shown.empty());
    const TSection* s = doc->Sections.At(0);
    EXPECT_EQ(s->PageSetup.OddEvenPages, 1);
    EXPECT_EQ(s->PageSetup.DifferentFirstPage, 0);
    EXPECT_EQ(SlotText(hfFooter), u"1");
    EXPECT_EQ(SlotText(hfEvenFooter), u"1");
    EXPECT_EQ(SlotText(hfFirstFooter), u"") << "outside numbers leave the first page alone";
    EXPECT_EQ(SlotText(hfHeader), u"");
    EXPECT_EQ(SlotAlign(hfFooter), paRight);
    EXPECT_EQ(SlotAlign(hfEvenFooter), paLeft);
    EXPECT_EQ(UndoStepName(doc), u"Page Numbers");
    ASSERT_GT(HistoryCount(doc), steps);
    // One undo takes back the numbers, the page setup and the stories.
    UndoStep(doc, true);
    EXPECT_EQ(doc->HistoryPos + 1, steps);
    EXPECT_EQ(doc->StorySize[stHeaders], 0);
    EXPECT_EQ(s->PageSetup.OddEvenPages, 0);
    EXPECT_EQ(s->HeadersFooters[hfFooter], 0);
}

TEST_F(PageNumbersTest, AFooterHoldingOnlyANumberIsReplacedOneWithTextIsLeftAlone)
{
    Pars(2 * layouttest::LinesPerPage + 1);
    TField* footer = Story(u"1", hfFooter);
    const int32_t fp = doc->ParCount() - 1;
    PageField(*doc, fp, 0);
    Run();
    PageNumberOptions = TPageNumberOptions{1, 1, 1};
    InsertPageNumbers(*doc);
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(SlotText(hfFooter), u"1");
    EXPECT_EQ(SlotAlign(hfFooter), paCenter);
    EXPECT_EQ(SlotText(hfFirstFooter), u"1") << "numbered on the first page too";

    // Text after the number: nothing changes but the message.
    FieldIndexOf(*doc);
    const int32_t at = GetFieldRange(*doc, *footer).Start.Par;
    TMemory more;
    more.AddWord(u'x');
    InsertText(*doc, more, TDocPos{at, doc->GetParLength(at) - 1, 0, 0}, 0, stHeaders, 0);
    const int steps = HistoryCount(doc);
    const std::u16string before = SlotText(hfFooter);
    InsertPageNumbers(*doc);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("nonempty headers or footers"), std::string::npos);
    EXPECT_EQ(HistoryCount(doc), steps);
    EXPECT_EQ(SlotText(hfFooter), before);
}

}
