/*
 * Builds, updates and removes tables of contents in small laid-out documents and checks their
 * links, page numbers, bookmarks and styles. Most tests add heading paragraphs, lay them out with
 * Run, place the caret, call BuildTableOfContents and then find the table again through Toc, which
 * reads the field index. One test compares that index after many edits with a fresh reading.
 * Program hooks are replaced by lambdas that report to static records; whoever changes a hook or
 * such a static value has to put it back, since it outlives the test.
 */
#include "editing/Toc.h"

#include <string>
#include <vector>

#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Selection.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "editing/Format.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "foundation/MsgIntf.h"
#include "layout/ParLines.h"
#include "editing/StyleImport.h"
#include "formats/native/DocIO.h"
#include "tests/editing/OpsFixture.h"
#include "tests/editing/PagedDocFixture.h"
#include "tests/formats/native/NativeTestUtil.h"
#include "tests/support/EditOptionScope.h"

namespace {

// Answers the program's question in place of a user and holds the helpers that find a table's
// fields. Asked and Answer are static because the hook's lambda captures nothing and has no other
// way to reach them.
class TocTest : public FieldDocFixture {
protected:
    void SetUp() override
    {
        FieldDocFixture::SetUp();
        // The hooks are shared by the whole program, so a copy is kept here for TearDown to put
        // back.
        savedMsg = MsgHooks();
        MsgHooks().OptionalMessage = [](const std::string& text, int, int) {
            Asked().push_back(text);
            return Answer();
        };
        // The list lives on from test to test; without this the count of questions would include
        // earlier ones.
        Asked().clear();
    }
    void TearDown() override
    {
        MsgHooks() = savedMsg;
        FieldDocFixture::TearDown();
    }
    static std::vector<std::string>& Asked()
    {
        static std::vector<std::string> v;
        return v;
    }
    static int& Answer()
    {
        // The answer is No unless a test changes it. SetUp does not reset it, so a test that does
        // must set it back.
        static int a = mrNo;
        return a;
    }
    // An empty first paragraph, then per heading its paragraph and filler
    // lines; levels cycle 1, 2, 3, with one "Heading 4" in between.
    void FiftyPages()
    {
        TextPar(u"");
        for (int i = 0; i < 24; ++i) {
            const int level = i % 3 + 1;
            // Taken before the paragraph is added, when the count is the number the heading is
            // about to get.
            headings.push_back(doc->Paragraphs->Count());
            TextPar(u"Part " + std::u16string(1, char16_t(u'A' + i)), Style(level == 1 ? u"Heading 1" : level == 2 ? u"Heading 2" : u"Heading 3"));
            Lines(110);
            // The heading "Deep" is left out of headings, because a table lists no fourth level by
            // default. It follows the filler of the sixth part, which a later test relies on.
            if (i == 5) {
                TextPar(u"Deep", Style(u"Heading 4"));
                Lines(2);
            }
        }
    }
    // Gives the fields of one type that begin at or after the start of r. The collecting call can
    // also yield a field that starts earlier and reaches into the range, hence the comparison. The
    // pointers are copied out before the list is released.
    std::vector<TField*> FieldsIn(const TDocRange& r, int type)
    {
        TList* list = AcquireList();
        CollectFieldsInRange(*doc, nullptr, r, *list, type, mkField);
        std::vector<TField*> out;
        for (int i = 0; i < list->Count(); ++i)
            if (CompareDocPos(list->Obj<TField>(i)->Range.Start, r.Start) >= 0)
                out.push_back(list->Obj<TField>(i));
        list->Release();
        return out;
    }
    // Finds the document's one table of contents, or null if there is none. The index is rebuilt
    // first, so the result fits the present text; after an update, undo or redo the pointer should
    // be fetched again and not reused.
    TField* Toc()
    {
        RebuildFieldIndex(*doc);
        const TList& index = FieldIndexOf(*doc);
        TField* found = nullptr;
        for (int i = 0; i < index.Count(); ++i)
            if (index.Obj<TField>(i)->Kind == mkField && index.Obj<TField>(i)->FieldType == ftToc) {
                // The scan goes on after a match so that a second table, such as one left behind
                // by an update, is noticed.
                EXPECT_EQ(found, nullptr) << "one table only";
                found = index.Obj<TField>(i);
            }
        return found;
    }
    // Every entry: its link names a bookmark on its heading, its PAGEREF shows that heading's page.
    void ExpectEntriesMatchHeadings()
    {
        TField* toc = Toc();
        ASSERT_NE(toc, nullptr);
        const std::vector<TField*> links = FieldsIn(toc->Range, ftHyperlink);
        const std::vector<TField*> refs = FieldsIn(toc->Range, ftPageRef);
        // One link and one page reference per heading. Just the length of headings is used here;
        // where a heading stands is found through its bookmark. These checks also guard the
        // indexing below.
        ASSERT_EQ(links.size(), headings.size());
        ASSERT_EQ(refs.size(), headings.size());
        for (size_t i = 0; i < links.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            std::u16string address, bookmark;
            ParseHyperlinkInstruction(links[i]->Text, address, bookmark, nullptr);
            // An empty address means that the link leads to a place in this document.
            EXPECT_TRUE(address.empty());
            TField* b = FindBookmark(*doc, bookmark);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(refs[i]->Text, u"PAGEREF " + bookmark);
            const int32_t heading = b->Range.Start.Par;
            EXPECT_EQ(TextOf(heading).substr(0, 5), u"Part ");
            const std::u16string entry = TextOf(links[i]->Range.Start.Par);
            // "Part A" and its like are six characters long and differ in the last, so they tell
            // which heading an entry belongs to.
            EXPECT_EQ(entry.substr(0, 6), TextOf(heading).substr(0, 6));
            // Page indexes start at 0, the numbers shown at 1.
            const std::u16string page = NumberToText(PageIndexOfPos(*doc, b->Range.Start) + 1, 0);
            // Only the end of the entry is compared, so it does not matter whether a tab or a
            // space stands before the number.
            EXPECT_EQ(entry.substr(entry.size() - page.size()), page) << std::string(entry.begin(), entry.end());
        }
    }
    // The index as the document holds it now, slot by slot, with the names in both orders.
    struct TIndexView {
        std::vector<TField*> Markers;
        std::vector<TDocRange> Ranges;
        // The markers that enclose a marker's start and its end, which may differ when markers
        // overlap.
        std::vector<std::pair<TField*, TField*>> Outer;
        std::vector<std::u16string> Names, Sorted;
    };
    TIndexView View()
    {
        TIndexView v;
        const TList& index = FieldIndexOf(*doc);
        for (int i = 0; i < index.Count(); ++i) {
            TField* f = index.Obj<TField>(i);
            v.Markers.push_back(f);
            v.Ranges.push_back(f->Range);
            v.Outer.emplace_back(f->OuterAtStart, f->OuterAtEnd);
        }
        zrv::test::TEditOptionScope sortByName(eoSortBookmarksByName, false);
        for (bool byName : {false, true}) {
            // The first pass fills Names in the unsorted order, the second fills Sorted.
            sortByName.Set(byName);
            for (const TBookmarkName& b : GetBookmarkNames(*doc))
                (byName ? v.Sorted : v.Names).push_back(b.Name);
        }
        return v;
    }
    // One step of the history.
    void Replace(const TDocPos& start, const TDocPos& end, std::u16string_view text)
    {
        // An empty text leaves the buffer empty, so the range is just deleted; equal start and end
        // make it an insertion. A "\r" in the text starts a new paragraph.
        TMemory m;
        for (char16_t c : text)
            m.AddWord(c);
        PerformOperation(doc, TOpReplaceRangeWithText{.Start = start, .End = end, .Text = &m, .Flags = 0});
    }
    // What the index kept up by parts holds is what reading the whole document gives.
    void ExpectIndexAsReadAfresh(const char* step)
    {
        SCOPED_TRACE(step);
        // The view of the kept index has to be taken before the stale flag is set, because after
        // that the index is read anew. The document goes on with the fresh index, so a later step
        // is judged by itself.
        const TIndexView kept = View();
        doc->SetFlag(dfFieldIndexStale, true);
        const TIndexView fresh = View();
        ASSERT_EQ(kept.Markers.size(), fresh.Markers.size());
        for (size_t i = 0; i < kept.Markers.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "slot " << i);
            // Pointers are compared: the fresh reading has to find the same marker objects in the
            // same slots, not equal copies.
            ASSERT_EQ(kept.Markers[i], fresh.Markers[i]);
            EXPECT_TRUE(SameDocPos(kept.Ranges[i].Start, fresh.Ranges[i].Start));
            EXPECT_TRUE(SameDocPos(kept.Ranges[i].End, fresh.Ranges[i].End));
            EXPECT_EQ(kept.Outer[i], fresh.Outer[i]);
        }
        EXPECT_EQ(kept.Names, fresh.Names);
        EXPECT_EQ(kept.Sorted, fresh.Sorted);
    }
    // Paragraph numbers of the listed headings. Nothing updates them, so a test that adds
    // paragraphs above must shift them itself.
    std::vector<int32_t> headings;
    TMsgHooks savedMsg;
};

// The templates the build opens, and what it frees again.
struct TTemplateCalls {
    // The two templates belong to the test that lends them, not to this record.
    TDoc* Named = nullptr;
    TDoc* Defaults = nullptr;
    bool IsTemplate = false;
    std::vector<std::u16string> Opened;
    std::vector<TDoc*> Freed;
};
// Static, so that the hook lambdas can reach the record without capturing anything.
TTemplateCalls& TemplateCalls()
{
    static TTemplateCalls calls;
    return calls;
}

// A template whose "TOC 1" has the left indent.
void GiveTocStyle(TDoc* t, int32_t indent)
{
    if (!t->StyleList)
        t->StyleList = new TStyleList(t);
    TStyleList* list = t->StyleList;
    // Starting from the default styles gives the template a full list, in which only the indent of
    // "TOC 1" is special.
    list->Assign(*StyleManager->DefaultStyles);
    int s = FindBuiltInStyle(*list, bsToc1);
    // The default list may lack this style; then it is added and, being the newest, is the last
    // one.
    if (s < 0) {
        auto* style = new TStyle(list);
        style->Name = style->DisplayName = u"TOC 1";
        list->AddStyle(style);
        s = list->Count() - 1;
    }
    SetParAttr(list->Style(s)->ParFormat, ppLeftIndent, indent);
}

TEST_F(TocTest, StylesFromTheNamedTemplateThenTheDefaultOne)
{
    // Saved here and put back at the end of the test. The checks between are EXPECTs, so a failed
    // one does not skip the restore.
    const TDocIOHooks saved = DocIOHooks;
    zrv::test::ScopedDoc named, defaults;
    // Two different indents show later which template the style came from.
    GiveTocStyle(named.Doc, 1111);
    GiveTocStyle(defaults.Doc, 2222);
    TTemplateCalls& calls = TemplateCalls();
    calls = TTemplateCalls{named.Doc, defaults.Doc, false, {}, {}};
    DocIOHooks.OpenTemplate = [](const std::u16string& name) {
        TemplateCalls().Opened.push_back(name);
        return TemplateCalls().Named;
    };
    DocIOHooks.OpenDefaultTemplate = [](TDocFormat) {
        TemplateCalls().Opened.push_back(u"default");
        return TemplateCalls().Defaults;
    };
    DocIOHooks.IsInTemplatesFolder = [](const std::u16string&) { return TemplateCalls().IsTemplate; };
    // The hook only notes the call, because the two ScopedDocs own the templates and they are
    // needed for the next case.
    DocIOHooks.FreeDocUnlessOpen = [](TDoc* t) { TemplateCalls().Freed.push_back(t); };
    doc->FileName = u"/home/someone/text.rtf";
    auto* list = static_cast<TStyleList*>(doc->StyleList);
    // Gives -1 while the document has no "TOC 1" style.
    auto tocIndent = [&] {
        const int s = FindBuiltInStyle(*list, bsToc1);
        return s < 0 ? -1 : GetParAttr(list->Style(s)->ParFormat, ppLeftIndent);
    };
    TextPar(u"");
    TextPar(u"Heading", Style(u"Heading 1"));
    Run();
    // The cases run in order on one document, so the rebuild meets the table and styles of the
    // first build. That the indent stays 1111 while the default template offers 2222 shows that a
    // style already taken is not overwritten.
    struct Case {
        const char* what;
        uint8_t update;
        bool isTemplate;
        std::vector<std::u16string> opened;
        int32_t indent;
    } cases[] = {
        {"a build takes the named template first", 0, false, {u"Mine.rtf", u"default"}, 1111},
        {"a rebuild does not open it", 1, false, {u"default"}, 1111},
        {"a template itself skips the default template", 0, true, {u"Mine.rtf"}, 1111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.Opened.clear();
        calls.Freed.clear();
        calls.IsTemplate = c.isTemplate;
        CaretOf(*doc) = TDocPos{0, 0, 0, 0};
        SelectionRanges(*doc).SetSingleRange(0, 0, 0, 0);
        TTocRequest request;
        request.Template = u"Mine.rtf";
        request.Update = c.update;
        BuildTableOfContents(*doc, request);
        EXPECT_EQ(calls.Opened, c.opened);
        EXPECT_EQ(calls.Freed.size(), c.opened.size()) << "every template opened is freed";
        EXPECT_EQ(tocIndent(), c.indent);
    }
    DocIOHooks = saved;
}

// Building, updating and undoing a table repair the field index in parts:
// each step leaves it as reading the whole document again would.
TEST_F(TocTest, TheFieldIndexKeptInPartsMatchesAFreshReading)
{
    // What the program installs: lines given back when a paragraph changes.
    struct TKeepServices {
        // The destructor puts the services back even when a failed ASSERT leaves the test early.
        TTextRecordServices Saved = TextRecordServices;
        ~TKeepServices() { TextRecordServices = Saved; }
    } keep;
    TextRecordServices.ResetLines = [](TDoc&, TPar& par) { ResetLines(par, false, 0); };
    FiftyPages();
    Run();
    ExpectIndexAsReadAfresh("headings only");
    // A bookmark that spans two headings, so that entries nest inside markers.
    SelectionRanges(*doc).SetSingleRange(headings[1], 0, headings[2], 3);
    InsertBookmarkBody(*doc, u"Zone");
    ExpectIndexAsReadAfresh("spanning bookmark");
    // Paragraph 0 is the empty one before the first heading; the table is built there.
    PlaceCaret(*doc, 0, 0);
    TTocRequest request;
    request.Options.RightAlignGiven = 1;
    request.Options.RightAlign = tlDots;
    // The last operation before the build, remembered so that the undo loop further down knows
    // where to stop.
    const uint32_t before = GetLastOperationId(doc);
    BuildTableOfContents(*doc, request);
    // The table puts 24 entries and one more paragraph in front of the headings, so the first goes
    // from paragraph 1 to 26.
    for (int32_t& h : headings)
        h += int32_t(headings.size()) + 1;
    ExpectIndexAsReadAfresh("built");
    ExpectEntriesMatchHeadings();
    TField* toc = Toc();
    ASSERT_NE(toc, nullptr);
    // A bookmark inside an entry, within the table, its bookmark and the entry's link.
    const int32_t entry = toc->Range.Start.Par + 2;
    SelectionRanges(*doc).SetSingleRange(entry, 1, entry, 3);
    std::u16string inner = u"Inner";
    PerformOperation(doc, TOpInsertBookmark{&inner});
    ExpectIndexAsReadAfresh("bookmark in an entry");
    ASSERT_NE(FindBookmark(*doc, u"Inner"), nullptr);
    // The new bookmark lies inside other markers, so an enclosing one has to be recorded at its
    // start.
    EXPECT_NE(FindBookmark(*doc, u"Inner")->OuterAtStart, nullptr);
    // Typing inside an entry's link, then a new paragraph inside the table and one before it.
    PlaceCaret(*doc, entry, 1);
    TypeKeys(*doc, u"xy");
    ExpectIndexAsReadAfresh("typed in an entry");
    // Start and end are equal, so nothing is deleted and the entry is split after its second
    // character.
    Replace(TDocPos{entry, 2, 0, 0}, TDocPos{entry, 2, 0, 0}, u"\r");
    ExpectIndexAsReadAfresh("entry split");
    Replace(TDocPos{0, 0, 0, 0}, TDocPos{0, 0, 0, 0}, u"Intro\r\r");
    ExpectIndexAsReadAfresh("paragraphs before the table");
    // Paragraphs without markers deleted after a heading: the filler and "Deep".
    const int32_t h5 = headings[5] + 3;
    // The split entry added one paragraph and the introduction two, hence the shift of 3. The
    // filler is at h5 + 1 and "Deep" at h5 + 2; if that were wrong, the deletion would hit other
    // text.
    ASSERT_EQ(TextOf(h5 + 2), u"Deep");
    // Ends at the start of the paragraph after "Deep", so both paragraphs go with their marks.
    Replace(TDocPos{h5 + 1, 0, 0, 0}, TDocPos{h5 + 3, 0, 0, 0}, u"");
    ExpectIndexAsReadAfresh("filler deleted");
    // Takes back the last three replacements: the deletion, the introduction and the split. The
    // redo after it brings the split back.
    for (int i = 0; i < 3; ++i) {
        UndoStep(doc, false);
        ExpectIndexAsReadAfresh("undone");
    }
    RedoStep(doc);
    ExpectIndexAsReadAfresh("redone");
    // The update replaces the table: its links, page numbers and bookmarks.
    toc = Toc();
    // The caret is set into the table's second entry, since an update is asked for from inside the
    // table.
    PlaceCaret(*doc, toc->Range.Start.Par + 1, 2);
    TTocRequest update;
    update.Update = 1;
    BuildTableOfContents(*doc, update);
    ExpectIndexAsReadAfresh("updated");
    // Ends at the operation that came before the build. The test for an empty step name stops the
    // loop should the history run out first.
    while (GetLastOperationId(doc) != before && !UndoStepName(doc).empty()) {
        UndoStep(doc, false);
        ExpectIndexAsReadAfresh("undone to the start");
    }
    // The build itself is undone by now, so no table may be left. One redo makes it again.
    EXPECT_EQ(Toc(), nullptr);
    RedoStep(doc);
    ExpectIndexAsReadAfresh("table made again");
}

TEST_F(TocTest, BuiltRebuiltAfterAHeadingMovesAndRemoved)
{
    FiftyPages();
    Run();
    // Makes sure that the document is long enough for page numbers of two digits.
    ASSERT_GE(Pages(), 50);
    SelectionRanges(*doc).SetSingleRange(0, 0, 0, 0);
    CaretOf(*doc) = TDocPos{0, 0, 0, 0};
    TTocRequest request;
    request.Options.RightAlignGiven = 1;
    request.Options.RightAlign = tlDots;
    BuildTableOfContents(*doc, request);
    for (int32_t& h : headings)
        h += int32_t(headings.size()) + 1;
    ExpectEntriesMatchHeadings();
    TField* toc = Toc();
    ASSERT_NE(toc, nullptr);
    // A tab comes after the heading's text because a right alignment was asked for.
    EXPECT_EQ(TextOf(toc->Range.Start.Par).substr(0, 7), u"Part A\t");
    EXPECT_NE(FindBookmark(*doc, u"_Table_Of_Contents"), nullptr);
    // Levels are the TOC styles; "Heading 4" is not listed by default.
    auto* list = static_cast<TStyleList*>(doc->StyleList);
    // The second entry is "Part B", a heading of level 2.
    EXPECT_EQ(list->Style(GetParAttr(doc->Par(toc->Range.Start.Par + 1)->Format, ppStyle))->Name, u"TOC 2");

    // A heading moves three pages on: the rebuilt table follows it.
    const int32_t moved = headings[10];
    const int32_t before = PageIndexOfPos(*doc, TDocPos{moved, 0, 0, 0});
    TPar* filler = NewParagraph(doc);
    filler->Format = DefaultParFormat;
    // Three pages of one-letter lines in a single paragraph: line breaks between them, and the
    // paragraph mark after the last.
    for (int i = 0; i < 3 * layouttest::LinesPerPage; ++i) {
        filler->AppendText(u"x");
        filler->AppendCode(icSpecial, i + 1 < 3 * layouttest::LinesPerPage ? scLineBreak : scParMark);
    }
    filler->Normalize();
    // The paragraph is put straight into the list and not through an operation. The story size
    // therefore has to be set, and the field index and section ranges marked stale, by hand.
    doc->Paragraphs->Insert(moved, filler);
    doc->StorySize[stMain] = doc->Paragraphs->Count();
    doc->SetFlag(dfFieldIndexStale, true);
    doc->SetFlag(dfSectionRangesStale, true);
    // The filler took the number of heading 10, so that heading and the ones after it move down by
    // one.
    for (size_t i = 10; i < headings.size(); ++i)
        ++headings[i];
    Run();
    // Checks the set-up: the heading has really moved by three pages, so the old number in the
    // table is now wrong.
    ASSERT_EQ(PageIndexOfPos(*doc, TDocPos{headings[10], 0, 0, 0}), before + 3);
    CaretOf(*doc) = TDocPos{toc->Range.Start.Par + 1, 2, 0, 0};
    SelectionRanges(*doc).SetSingleRange(toc->Range.Start.Par + 1, 2, toc->Range.Start.Par + 1, 2);
    TTocRequest update;
    update.Update = 1;
    BuildTableOfContents(*doc, update);
    ExpectEntriesMatchHeadings();
    int tableBookmarks = 0;
    // rfind from position 0 tests for a prefix, so a second table bookmark with something added to
    // the name would be counted too.
    for (const TBookmarkName& b : GetBookmarkNames(*doc))
        tableBookmarks += b.Name.rfind(u"_Table_Of_Contents", 0) == 0;
    EXPECT_EQ(tableBookmarks, 1);

    // Removing keeps the text; the bookmarks stay when the answer is No.
    const size_t bookmarks = GetBookmarkNames(*doc).size();
    toc = Toc();
    // Number and text are kept now, because the field is no longer there to ask after the removal.
    const int32_t first = toc->Range.Start.Par;
    const std::u16string entry = TextOf(first);
    RemoveTableOfContents(*doc, toc);
    EXPECT_EQ(Toc(), nullptr);
    EXPECT_EQ(TextOf(first), entry);
    TDocRange all{};
    SetDocRange(0, 0, doc->ParCount() - 1, 0, all);
    EXPECT_TRUE(FieldsIn(all, ftPageRef).empty());
    EXPECT_TRUE(FieldsIn(all, ftHyperlink).empty());
    // The removal asks one question, answered No here, and so the number of bookmarks stays the
    // same.
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(GetBookmarkNames(*doc).size(), bookmarks);
    // Undone, the table is back with its links.
    UndoStep(doc, true);
    ExpectEntriesMatchHeadings();
}

TEST_F(TocTest, RemovalWithYesTakesTheBookmarksAlong)
{
    TextPar(u"");
    TextPar(u"Intro", Style(u"Heading 1"));
    TextPar(u"Details", Style(u"Heading 2"));
    Run();
    CaretOf(*doc) = TDocPos{0, 0, 0, 0};
    BuildTableOfContents(*doc, TTocRequest{});
    // Without a right alignment a space stands between the text and the page number.
    EXPECT_EQ(TextOf(0), u"Intro 1");
    EXPECT_EQ(TextOf(1), u"Details 1");
    Answer() = mrYes;
    RemoveTableOfContents(*doc, Toc());
    // Set back at once, as the static answer would carry over into other tests.
    Answer() = mrNo;
    EXPECT_TRUE(GetBookmarkNames(*doc).empty());
    // One undo brings table and bookmarks back.
    UndoStep(doc, true);
    EXPECT_NE(Toc(), nullptr);
    // One bookmark for each of the two headings and one for the table itself.
    EXPECT_EQ(GetBookmarkNames(*doc).size(), 3u);
}

TEST_F(TocTest, NoHeadingsGiveTheMessageInsideTheField)
{
    TextPar(u"");
    TextPar(u"plain text");
    Run();
    CaretOf(*doc) = TDocPos{0, 0, 0, 0};
    TTocRequest request;
    BuildTableOfContents(*doc, request);
    EXPECT_EQ(TextOf(0), u"No heading paragraphs can be found in this document. Please create headings by applying "
                         u"outline styles (commonly \"Heading 1\", \"Heading 2\", etc).");
    // The message stands inside a real field, so the table can be found and built again later.
    ASSERT_NE(Toc(), nullptr);
    request.Options.Bookmark = u"Nowhere";
    // The caret is inside the first message. The next build replaces that message although Update
    // is still 0, so the new text is alone in the paragraph.
    CaretOf(*doc) = TDocPos{0, 3, 0, 0};
    BuildTableOfContents(*doc, request);
    EXPECT_EQ(TextOf(0), u"The \"Nowhere\" bookmark could not be found in this document.");
}

TEST_F(TocTest, LayoutReadBackFromATable)
{
    TextPar(u"");
    TextPar(u"Intro", Style(u"Heading 1"));
    Run();
    CaretOf(*doc) = TDocPos{0, 0, 0, 0};
    TTocRequest request;
    request.Options.RightAlignGiven = 1;
    request.Options.RightAlign = tlHyphens;
    BuildTableOfContents(*doc, request);
    TTocRequest read;
    // Set to the opposite of what the table has, so the 1 below must come from reading the table.
    read.Options.PageNumbers = 0;
    ReadTocLayout(*doc, Toc()->Range, read);
    EXPECT_EQ(read.Options.PageNumbers, 1);
    EXPECT_EQ(read.Options.RightAlignGiven, 1);
    EXPECT_EQ(read.Options.RightAlign, tlHyphens);
}

// The entries' right tab becomes part of the TOC styles; a rebuild that keeps
// the table's settings first takes the styles from the table as the user left it.
TEST_F(TocTest, TheTocStylesFollowTheirEntries)
{
    TextPar(u"");
    TextPar(u"Intro", Style(u"Heading 1"));
    TextPar(u"Later", Style(u"Heading 1"));
    Run();
    CaretOf(*doc) = TDocPos{0, 0, 0, 0};
    TTocRequest request;
    request.Options.RightAlignGiven = 1;
    request.Options.RightAlign = tlHyphens;
    BuildTableOfContents(*doc, request);
    auto* styles = static_cast<TStyleList*>(doc->StyleList);
    const int toc1 = Style(u"TOC 1");
    ASSERT_GE(toc1, 0);
    // The style holds a key to its tab stops, and the manager gives the table behind it.
    const TTabTable* tabs = TabManager().Table(GetParAttr(styles->Style(toc1)->ParFormat, ppTabs));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->Count(), 1);
    EXPECT_EQ(TabKind(tabs->Stop(0)), tkRight);
    EXPECT_EQ(TabLeader(tabs->Stop(0)), tlHyphens);

    TCharFormat bold;
    // Everything but bold is left undefined, so the formatting changes nothing else in the entry.
    SetCharFormatUndefined(bold);
    bold[cpBold] = 1;
    TDocRange entry{};
    // One less than the length leaves the paragraph mark out.
    SetDocRange(0, 0, 0, doc->GetParLength(0) - 1, entry);
    FormatCharacters(*doc, nullptr, &entry, 0, bold);
    // Formatting the entry has not touched the style, so bold found there later was taken over by
    // the rebuild.
    ASSERT_NE(styles->Style(toc1)->CharFormat[cpBold], 1);
    request.Update = 1;
    CaretOf(*doc) = TDocPos{0, 2, 0, 0};
    SelectionRanges(*doc).SetSingleRange(0, 2, 0, 2);
    BuildTableOfContents(*doc, request);
    EXPECT_EQ(styles->Style(toc1)->CharFormat[cpBold], 1);
    // Only entry 0 was made bold by hand. Entry 1 is of the same level, so its bold comes through
    // the shared style.
    for (int32_t p : {0, 1}) {
        TCharFormat f;
        GetCharFormatAtPos(*doc, TDocPos{p, 1, 0, 0}, f);
        EXPECT_EQ(f[cpBold], 1) << "entry " << p << " keeps the look its style took";
    }
}

// A table built at the start of a heading, on a document nothing has laid
// out yet (as the dialog's preview builds it): the paragraph left between the
// table and the heading is a plain one, the heading keeps its format, and the
// entries show their pages.
TEST_F(TocTest, BuiltBeforeAHeadingOnAFreshDocument)
{
    TextPar(u"Alpha", Style(u"Heading 1"));
    TextPar(u"body");
    TextPar(u"Beta", Style(u"Heading 2"));
    TDocRange all{};
    SetDocRange(0, 0, 2, 0, all);
    // Gives the three paragraphs the format of their styles, so the headings carry their outline
    // level themselves. Level 0 stands for "Heading 1".
    PerformOperation(doc, TOpResetToStyleFormat{.Range = &all});
    // A copy and not a reference, because the heading is paragraph 3 after the build and paragraph
    // 0 is then an entry.
    const TParFormat heading = doc->Par(0)->Format;
    ASSERT_EQ(GetParAttr(heading, ppOutlineLevel), 0);
    CaretOf(*doc) = TDocPos{0, 0, 0, 0};
    SelectionRanges(*doc).SetSingleRange(0, 0, 0, 0);
    TTocRequest request;
    request.Options.RightAlignGiven = 1;
    request.Options.RightAlign = tlDots;
    BuildTableOfContents(*doc, request);

    ASSERT_NE(Toc(), nullptr);
    // The page number is there although the test never calls Run.
    EXPECT_EQ(TextOf(0), u"Alpha\t1");
    EXPECT_EQ(TextOf(1), u"Beta\t1");
    EXPECT_EQ(TextOf(2), u"");
    const TParFormat& left = doc->Par(2)->Format;
    EXPECT_EQ(GetParAttr(left, ppStyle), 0);
    // Levels count from 0, so 9 and above lies outside the nine heading levels. With a lower one
    // the empty paragraph would count as a heading.
    EXPECT_TRUE(IsParAttrUndefined(left, ppOutlineLevel) || GetParAttr(left, ppOutlineLevel) >= 9);
    EXPECT_EQ(GetParAttr(left, ppSpaceBefore), GetParAttr(DefaultParFormat, ppSpaceBefore));
    TCharFormat mark;
    GetCharFormatAtPos(*doc, TDocPos{2, 0, 0, 0}, mark);
    // The paragraph's mark is checked as well, since the look of the heading could have stayed on
    // it alone.
    EXPECT_NE(mark[cpBold], 1);
    EXPECT_EQ(TextOf(3), u"Alpha");
    EXPECT_TRUE(SameParFormat(doc->Par(3)->Format, heading));
}

} // namespace
