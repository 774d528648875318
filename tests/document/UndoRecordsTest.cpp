/*
 * Exercises the document's undo records one at a time, without a history around them: a test
 * builds a few paragraphs, calls Redo and Undo on a record by hand and compares the document
 * before and after. The fixture swaps in a post-action pass that only notes which paragraph it is
 * told about, so the paragraphs that lost their layout stay visible. The early tests look at
 * paragraph and character formats in detail. A later one drives a table of records through the
 * same four exchanges and compares byte snapshots, so what a snapshot leaves out goes unchecked
 * there. The last two follow the stacking numbers of shapes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Pictures.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "foundation/Lists.h"
#include "tests/support/DocFixture.h"

namespace {

using zrv::test::TBytes;

// Remembers the paragraphs layout is told about.
class TMarkRecorder : public TPostActionPass {
public:
    // Grows with each call and is never cleared here; a test that looks at it clears it just
    // before the exchange it measures.
    std::vector<int32_t> Marked;
    void MarkChangedParagraph(TDoc&, int32_t par) override { Marked.push_back(par); }
    // Nothing is laid out here, so paragraphs whose pfLaidOut flag was cleared by an exchange
    // still lack it when LinesDropped looks.
    void Apply(TDoc&, TPostActions& actions) override { actions.Reset(); }
};

class UndoRecordsTest : public zrv::test::UndoDocFixture {
protected:
    void SetUp() override
    {
        UndoDocFixture::SetUp();
        InstallPostActionPass(&recorder);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be taken out
        // before the fixture is destroyed.
        InstallPostActionPass(nullptr);
        UndoDocFixture::TearDown();
    }

    // Paragraph texts in a story; "*" switches bold on, "_" off, "/" italic on.
    void Build(std::initializer_list<std::u16string_view> pars, int story = stMain)
    {
        for (std::u16string_view t : pars) {
            TPar* p = NextPar(story);
            zrv::test::AppendMarkedText(*p, t, true);
            // The mark ends the paragraph and takes up one position, so "ab" gives a paragraph of
            // length 3. Code that cuts or inserts before the end relies on this code being the
            // last in the content.
            p->AppendCode(icSpecial, scParMark);
            p->Normalize();
        }
    }
    // The streams as they stand, untidied.
    std::vector<TBytes> Streams() { return zrv::test::Streams(*doc, false); }
    // Gives one value per position, the closing paragraph mark included, and none for format
    // codes. "ab*cd_ef" therefore yields seven values for bold: 0, 0, 1, 1, 0, 0 and 0 for the
    // mark.
    std::vector<int32_t> Attr(int32_t par, int a) { return zrv::test::CharAttrs(*doc->Par(par), a); }
    // Counts all inline codes, the paragraph mark among them, so a test compares two counts
    // instead of expecting an absolute number.
    int CodeCount(int32_t par)
    {
        const TPar& p = *doc->Par(par);
        int n = 0;
        // A character takes two bytes, so the bound keeps the walk from reading half of one at the
        // end of the content.
        for (int32_t o = 0; o + 2 <= p.Content.Length();) {
            if (TPar::IsCodeAt(p.Content.Data() + o)) {
                ++n;
                // The whole code is stepped over at once; going on by two bytes would read its
                // inside as characters or as further codes.
                o += InlineCodeSize;
            } else {
                o += 2;
            }
        }
        return n;
    }
    // Gives all paragraphs the flag, so that the ones an exchange clears afterwards stand out. It
    // has to run after the set-up and right before the exchange.
    void SetLaidOut()
    {
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            doc->Par(i)->Flags |= pfLaidOut;
    }
    // Lists, in ascending order, the paragraphs without pfLaidOut. Called after SetLaidOut and one
    // exchange, these are the ones that exchange has dropped.
    std::vector<int32_t> LinesDropped()
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            if (!(doc->Par(i)->Flags & pfLaidOut))
                v.push_back(i);
        return v;
    }

    TMarkRecorder recorder;
};

// Makes a record that changes the single attribute a to v between two positions, given as
// paragraph and offset. The caller owns the result and deletes it; nothing is performed yet.
TFormatFontOperation* FontRecord(TDoc* doc, int32_t sp, int32_t so, int32_t ep, int32_t eo, int a, int32_t v)
{
    TDocPos s{}, e{};
    SetDocPos(sp, so, s);
    SetDocPos(ep, eo, e);
    TCharFormat f;
    // Has to come before the one assignment below, which it would otherwise wipe out. Attributes
    // left undefined are not touched by the record, as the italic check in the first font test
    // shows.
    SetCharFormatUndefined(f);
    f[a] = v;
    return new TFormatFontOperation(doc, s, e, f);
}

// ---- paragraph formats ---------------------------------------------------------------------

TEST_F(UndoRecordsTest, ParagraphRecordSwapsEveryItemAndBack)
{
    Build({u"one", u"two"});
    TFormatParsOperation rec(doc);
    rec.BeginParagraph(0);
    rec.AddChange(ppAlign, paCenter);
    rec.AddChange(ppSpaceAfter, 240);
    rec.EndParagraph();
    rec.BeginParagraph(1);
    EXPECT_TRUE(rec.EndParagraph()); // an entry without items is dropped, the record still holds one
    // Paragraph 1 can be begun again because its empty entry is gone. The record ends up with two
    // entries, for paragraphs 0 and 1.
    rec.BeginParagraph(1);
    rec.AddChange(ppLeftIndent, 720);
    rec.EndParagraph();
    // Copied before the first Redo, so that Undo is measured against the untouched formats as a
    // whole and not just the three changed items.
    const TParFormat before0 = doc->Par(0)->Format, before1 = doc->Par(1)->Format;

    rec.Redo();
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppAlign), paCenter);
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppSpaceAfter), 240);
    EXPECT_EQ(GetParAttr(doc->Par(1)->Format, ppLeftIndent), 720);
    EXPECT_TRUE(doc->Flag(dfStructureChanged));
    rec.Undo();
    EXPECT_TRUE(SameParFormat(doc->Par(0)->Format, before0));
    EXPECT_TRUE(SameParFormat(doc->Par(1)->Format, before1));
    // Works only if Undo has put the new values back into the record. A record that merely wrote
    // its old values out would have nothing left to redo with.
    rec.Redo();
    EXPECT_EQ(GetParAttr(doc->Par(1)->Format, ppLeftIndent), 720);
}

TEST_F(UndoRecordsTest, ParagraphRecordSetsListAndOutlineFlags)
{
    Build({u"heading"});
    // The paragraph starts as a collapsed heading. The record below names only the outline level,
    // so the change of ppCollapsed is a side effect of that one item.
    SetParAttr(doc->Par(0)->Format, ppOutlineLevel, 1);
    SetParAttr(doc->Par(0)->Format, ppCollapsed, 1);
    TFormatParsOperation rec(doc);
    rec.BeginParagraph(0);
    rec.AddChange(ppOutlineLevel, OutlineBodyText);
    rec.EndParagraph();
    rec.Redo();
    // A collapsed heading that becomes body text is collapsed no more.
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppCollapsed), 0);
    EXPECT_TRUE(doc->Flag(dfOutlineChanged));
    // Has to be checked before the second record runs, since nothing in this test clears the flag
    // once a list change has set it.
    EXPECT_FALSE(doc->Flag(dfRenumberLists));

    TFormatParsOperation list(doc);
    list.BeginParagraph(0);
    list.AddChange(ppList, 3);
    list.EndParagraph();
    list.Redo();
    EXPECT_TRUE(doc->Flag(dfRenumberLists));
}

TEST_F(UndoRecordsTest, BorderChangeRelaysNeighboursWithinItsStoryOnly)
{
    // These become paragraphs 0 to 2 of the main story, and the footnote follows as paragraph 3.
    // Paragraphs 2 and 3 are thus neighbours in the list but not in a story.
    Build({u"a", u"b", u"c"});
    Build({u"note"}, stFootnotes);
    ASSERT_EQ(doc->ParCount(), 4);
    // One change and its expected reach. dropped lists the paragraphs that lose their layout, and
    // markedFrom is the single paragraph the pass is told about, which in these cases is the first
    // of dropped.
    struct TCase {
        int32_t par;
        int attribute;
        bool bordered;
        std::vector<int32_t> dropped;
        int32_t markedFrom;
    } cases[] = {
        {1, ppBorders, false, {0, 1, 2}, 0},
        {2, ppBorders, false, {1, 2}, 1},        // not into the footnote story
        {3, ppBorders, false, {3}, 3},           // nor back into the main story
        {0, ppBorders, false, {0, 1}, 0},
        {1, ppLeftIndent, true, {0, 1, 2}, 0},   // an indent on a bordered paragraph
        {1, ppLeftIndent, false, {1}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.par * 100 + c.attribute);
        // The records are not undone, so borders from the case before would still be there and
        // turn the plain indent case into a bordered one. The indent does stay: the last case puts
        // 360 over 360 and still expects paragraph 1 to be dropped.
        for (int32_t i = 0; i < doc->ParCount(); ++i)
            SetParAttr(doc->Par(i)->Format, ppBorders, 0);
        if (c.bordered)
            SetParAttr(doc->Par(c.par)->Format, ppBorders, 2);
        TFormatParsOperation rec(doc);
        rec.BeginParagraph(c.par);
        rec.AddChange(c.attribute, c.attribute == ppBorders ? 1 : 360);
        rec.EndParagraph();
        // Flags and marks are reset only after the record is complete, so that what is seen below
        // comes from Redo alone.
        SetLaidOut();
        recorder.Marked.clear();
        rec.Redo();
        EXPECT_EQ(LinesDropped(), c.dropped);
        // Asserted and not merely expected, because the next line reads the first element. One
        // exchange tells layout once, however many paragraphs it dropped.
        ASSERT_EQ(recorder.Marked.size(), 1u);
        EXPECT_EQ(recorder.Marked[0], c.markedFrom);
    }
}

TEST_F(UndoRecordsTest, BorderChangeStaysInsideItsHeaderOrFooter)
{
    Build({u"body"});
    // Paragraphs 1 to 4 share one story, so the story's limits alone cannot keep the two pairs
    // apart; only the marker codes put in below do.
    Build({u"h1", u"h2", u"f1", u"f2"}, stHeaders);
    TField* header = NewFieldOfKind(mkHeaderFooter);
    TField* footer = NewFieldOfKind(mkHeaderFooter);
    doc->Markers->Add(header);
    doc->Markers->Add(footer);
    // Encloses paragraphs first to last in the field's marker: the start code goes before the
    // first character, the end code after the last text. Both codes carry the field's handle.
    auto wrap = [&](TField* f, int32_t first, int32_t last) {
        TMemory code;
        AppendFormatCode(code, icMarkStart, f->Handle);
        doc->Par(first)->Content.InsertData(code.Data(), 0, code.Length());
        // The buffer is used again; without emptying it the start code would be inserted a second
        // time along with the end code.
        code.SetLength(0);
        AppendFormatCode(code, icMarkEnd, f->Handle);
        TPar* l = doc->Par(last);
        // Goes in one code before the end, so that the paragraph mark remains the last thing in
        // the paragraph.
        l->Content.InsertData(code.Data(), l->Content.Length() - InlineCodeSize, code.Length());
        // The bytes were put straight into the content, so both paragraphs are told of the change
        // before they are normalized.
        doc->Par(first)->ContentChanged();
        l->ContentChanged();
        doc->Par(first)->Normalize();
        l->Normalize();
    };
    wrap(header, 1, 2);
    wrap(footer, 3, 4);
    // The markers were added by hand. The index is declared stale and rebuilt before the record
    // runs, so that it knows the new start and end codes.
    doc->SetFlag(dfFieldIndexStale, true);
    RebuildFieldIndex(*doc);

    TFormatParsOperation rec(doc);
    // Paragraph 3 opens the footer. Its upper neighbour, paragraph 2, closes the header and must
    // keep its layout, while paragraph 4 in the same footer loses it.
    rec.BeginParagraph(3);
    rec.AddChange(ppBorders, 1);
    rec.EndParagraph();
    SetLaidOut();
    rec.Redo();
    EXPECT_EQ(LinesDropped(), (std::vector<int32_t>{3, 4}));
    // Redo has cleared two flags already; without setting them again the check after Undo would
    // pass even if Undo dropped nothing.
    SetLaidOut();
    rec.Undo();
    EXPECT_EQ(LinesDropped(), (std::vector<int32_t>{3, 4}));
}

// ---- character formats ---------------------------------------------------------------------

TEST_F(UndoRecordsTest, FontRecordFormatsTheRangeAndKeepsTheRest)
{
    Build({u"ab*cd_ef", u"gh", u"ij/kl"});
    const std::vector<TBytes> original = Streams();
    // Runs from "b" in the first paragraph to behind "k" in the last and covers the middle one
    // whole. Only "cd" was bold, so afterwards no position is.
    auto* rec = FontRecord(doc, 0, 1, 2, 3, cpBold, 0);
    rec->Redo();
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Attr(2, cpBold), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    // Italic was not touched.
    EXPECT_EQ(Attr(2, cpItalic), (std::vector<int32_t>{0, 0, 1, 1, 1}));
    rec->Undo();
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 0, 1, 1, 0, 0, 0}));
    // Compares the raw streams and not just the looks, so a leftover code without visible effect
    // would fail here too.
    EXPECT_EQ(Streams(), original);
    delete rec;

    // Bold in the middle of a paragraph: the text after keeps its look.
    rec = FontRecord(doc, 0, 1, 0, 3, cpBold, 1);
    rec->Redo();
    // "b" and "c" turn bold, "d" was bold before and lies behind the range, and "ef" stays plain.
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 1, 1, 1, 0, 0, 0}));
    rec->Undo();
    EXPECT_EQ(Streams(), original);
    delete rec;
}

TEST_F(UndoRecordsTest, FontRecordUndoneAndRedoneLeavesExactlyTheLastStatesCodes)
{
    Build({u"ab*cd_ef*gh", u"i/j*k"});
    // The range starts at "d", inside the first bold run, and ends behind "j", just before the
    // bold "k". Both ends thus meet codes that are already in the text.
    auto* rec = FontRecord(doc, 0, 3, 1, 2, cpBold, 0);
    rec->Redo();
    const std::vector<TBytes> done = Streams();
    const int32_t codes = rec->Codes.Length();
    rec->Undo();
    // Taken after the first Undo, not before the first Redo: the rounds below are held to one
    // another, so codes piling up from round to round would show.
    const std::vector<TBytes> undone = Streams();
    for (int i = 0; i < 5; ++i) {
        rec->Redo();
        EXPECT_EQ(Streams(), done);
        EXPECT_EQ(rec->Codes.Length(), codes); // refilled, never appended to
        rec->Undo();
        EXPECT_EQ(Streams(), undone);
    }
    delete rec;
}

TEST_F(UndoRecordsTest, FontRecordGivingARangeTheLookOfWhatFollowsIsUndoneExactly)
{
    // "b" bold, "cd" not: unbolding "b" leaves its end code with nothing to do.
    Build({u"a*b_cd"});
    const std::vector<TBytes> before = Streams();
    auto* rec = FontRecord(doc, 0, 1, 0, 2, cpBold, 0);
    // The second round starts from what the first Undo left in both the document and the record,
    // which a single round would not test.
    for (int i = 0; i < 2; ++i) {
        rec->Redo();
        EXPECT_EQ(Attr(0, cpBold)[1], 0);
        rec->Undo();
        EXPECT_EQ(Streams(), before) << "round " << i;
        EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 1, 0, 0, 0}));
    }
    delete rec;
}

TEST_F(UndoRecordsTest, FontRecordEndingAtTheParagraphEndInsertsNoEndCodes)
{
    Build({u"abc*d"});
    const int before = CodeCount(0);
    // Length counts the paragraph mark, so for "abc*d" it is 5 and the range 1 to 5 takes in the
    // mark as well.
    auto* rec = FontRecord(doc, 0, 1, 0, doc->Par(0)->Length, cpItalic, 1);
    rec->Redo();
    // One italic code at the start; the bold code stays; nothing after the range.
    EXPECT_EQ(CodeCount(0), before + 1);
    EXPECT_EQ(Attr(0, cpItalic), (std::vector<int32_t>{0, 1, 1, 1, 1}));
    delete rec;
}

TEST_F(UndoRecordsTest, FontRecordSkipsRowEndsAndRangesPastTheParagraph)
{
    Build({u"ab", u"cd"});
    // Puts a paragraph holding nothing but a row end between the two text paragraphs, so that "cd"
    // moves to index 2.
    TPar* row = NewParagraph(doc);
    row->Format = TableParFormat;
    row->AppendCode(icRowEnd, 0);
    doc->Paragraphs->Insert(1, row);
    // The paragraph went into the list directly, so the story's count has to be raised by hand to
    // keep the two in step.
    ++doc->StorySize[stMain];
    const TBytes rowBytes(row->Content.Data(), row->Content.Data() + row->Content.Length());
    // Offset 3 lies behind the mark of "ab", so nothing of paragraph 0 is in the range. Of
    // paragraph 2 only "c" is, which gives 1, 0, 0 below.
    auto* rec = FontRecord(doc, 0, 3, 2, 1, cpBold, 1);
    rec->Redo();
    EXPECT_EQ(Attr(0, cpBold), (std::vector<int32_t>{0, 0, 0}));  // starts at the paragraph's end
    EXPECT_EQ(TBytes(row->Content.Data(), row->Content.Data() + row->Content.Length()), rowBytes);
    EXPECT_EQ(Attr(2, cpBold), (std::vector<int32_t>{1, 0, 0}));
    rec->Undo();
    EXPECT_EQ(Attr(2, cpBold), (std::vector<int32_t>{0, 0, 0}));
    delete rec;
}

// ---- every record: exchanged twice, the document is as it was -------------------------------------------

// Everything the records touch, as bytes.
class TStateWriter {
public:
    TBytes Bytes;
    template <class T>
    void Raw(const T& v)
    {
        // Takes the object's memory as it stands: a pointer goes in as its address. Such bytes can
        // be compared only with a snapshot from the same run.
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        Bytes.insert(Bytes.end(), p, p + sizeof v);
    }
    void Text(const std::u16string& s)
    {
        // The length goes first so that neighbouring texts cannot run together: "ab" then "c"
        // differs from "a" then "bc".
        Raw(s.size());
        for (char16_t c : s)
            Raw(c);
    }
};

// Writes the parts in a fixed order, so two snapshots are equal only if these parts are. Paragraph
// flags such as pfLaidOut are left out, as exchanges change them without changing the document's
// content.
TBytes DocState(TDoc& doc)
{
    TStateWriter w;
    for (int32_t i = 0; i < doc.ParCount(); ++i) {
        const TPar& p = *doc.Par(i);
        w.Bytes.insert(w.Bytes.end(), p.Content.Data(), p.Content.Data() + p.Content.Length());
        w.Raw(p.Format);
    }
    for (int i = 0; i < doc.Sections->Count(); ++i) {
        TSectionData d;
        GetSectionData(*doc.Sections.At(i), d);
        w.Raw(d.Format);
        w.Raw(d.PageSetup);
        w.Raw(d.HeadersFooters);
        w.Raw(d.PageNumberFormat);
        w.Raw(d.PageNumberStart);
        w.Raw(d.Footnotes);
        w.Raw(d.Endnotes);
    }
    TDocPropsRecord props;
    GetDocPropsRecord(doc, props);
    for (const std::u16string* t : {&props.Title, &props.Subject, &props.Author, &props.Manager, &props.Company,
                                    &props.Category, &props.Keywords, &props.Comments})
        w.Text(*t);
    THyphenationOptions h;
    GetHyphenationOptions(doc, h);
    w.Raw(h);
    w.Raw(DocPropsOf(doc).DefaultLanguage);
    w.Raw(GetNoteSeparators(doc));
    w.Raw(doc.DefaultTab);
    w.Raw(doc.NoteMarkFormat);
    for (int i = 0; i < doc.Markers->Count(); ++i) {
        const TField& f = *doc.Markers.At(i);
        w.Raw(f.FieldType);
        w.Raw(f.NoteKind);
        w.Text(f.Text);
    }
    // The order of the shape list is no state: records re-sort and re-register shapes.
    std::vector<const TShape*> shapes;
    for (int i = 0; i < doc.Shapes->Count(); ++i)
        shapes.push_back(doc.Shapes.At(i));
    // Sorting by address gives the same order in each snapshot however the list is arranged,
    // provided the shapes themselves are the same objects.
    std::sort(shapes.begin(), shapes.end());
    for (const TShape* s : shapes) {
        w.Raw(s);
        w.Raw(s->Picture);
        // This is the member itself, not what it leads to, so Undo has to bring back the very same
        // props object. Of its contents only the stacking number is written.
        w.Raw(s->Props);
        w.Raw(s->Props->ZOrder);
    }
    for (int i = 0; i < doc.Rows->Count(); ++i) {
        const TTableRow& r = *doc.Rows.At(i);
        w.Raw(r.Data().Alignment);
        w.Raw(r.Data().Left);
        w.Raw(r.Data().Cells);
    }
    return w.Bytes;
}

TEST_F(UndoRecordsTest, EveryRecordExchangedTwiceReturnsTheSameState)
{
    Build({u"ab*cd", u"ef", u"gh"});
    Build({u"note"}, stFootnotes);
    EnsureDefaultSection(*doc);
    UpdateSectionRanges(*doc);
    TSection* s0 = doc->Sections.At(0);
    // The second section differs from the first in margin, columns and a header entry, so that
    // exchanging or assigning the two changes the snapshot.
    auto* s1 = new TSection(doc);
    s1->SetDefaults();
    s1->PageSetup.LeftMargin = 2000;
    s1->Format.ColumnCount = 2;
    s1->HeadersFooters[hfHeader] = 77;
    doc->Sections->Add(s1);
    // A section break ends paragraph 1.
    TPar* p1 = doc->Par(1);
    // Cuts off the paragraph mark and ends the paragraph with the first section's code instead.
    // The length stays 3, two letters and one closing code.
    p1->Content.SetLength(p1->Content.Length() - InlineCodeSize);
    p1->AppendCode(icSectionEnd, s0->Handle);
    p1->Length = 3;
    p1->ContentChanged();
    s0->Format.BreakKind = 2;
    TField* field = NewFieldOfType(88);
    field->Text = u"HYPERLINK \"a\"";
    doc->Markers->Add(field);
    TField* note = NewFieldOfKind(mkNoteBody);
    doc->Markers->Add(note);
    std::vector<TShape*> shapes;
    // Four shapes with the distinct numbers 0 to 3, so that a move in the stacking order has
    // something to renumber.
    for (int i = 0; i < 4; ++i) {
        auto* sh = new TShape(doc);
        sh->Props->WrapMode = wmSquare;
        sh->Props->ZOrder = i;
        doc->Shapes->Add(sh);
        shapes.push_back(sh);
    }
    shapes[3]->StoryKind = 3; // a header shape: another class of stacking
    auto* row = new TTableRow;
    InitTableRowData(*row, 2);
    row->Cells[0].RightEdge = 1000;
    row->Cells[1].RightEdge = 2000;
    doc->Rows->Add(row);
    // The two cells become paragraphs 3 and 4 and the row end paragraph 5, all at the end of the
    // main story. The footnote moves from 3 to 6.
    for (int k = 0; k < 2; ++k) {
        TPar* cell = NewParagraph(doc);
        cell->Format = TableParFormat;
        cell->AppendText(u"c");
        cell->AppendCode(icCellEnd, 0);
        doc->Paragraphs->Insert(3 + k, cell);
    }
    TPar* rowEnd = NewParagraph(doc);
    rowEnd->Format = TableParFormat;
    rowEnd->AppendCode(icRowEnd, row->Handle);
    doc->Paragraphs->Insert(5, rowEnd);
    doc->StorySize[stMain] += 3;
    // The ranges worked out earlier knew neither the section break nor the table, so they are
    // declared stale and worked out again.
    doc->SetFlag(dfSectionRangesStale, true);
    UpdateSectionRanges(*doc);
    // Carries over only ppTabs, to the paragraphs of the first range with the last one included.
    // One record covers them all and is handed to ExecuteRecord, so it is not deleted here.
    FormatRowsServices.FormatParagraphs = [](TDoc& d, const TCompoundFragment* f, const TDocRange*, const TParFormat& format) {
        const TDocRange& r = f->GetRange(0);
        auto* rec = new TFormatParsOperation(&d);
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            rec->BeginParagraph(p);
            rec->AddChange(ppTabs, GetParAttr(format, ppTabs));
            rec->EndParagraph();
        }
        ExecuteRecord(&d, rec);
    };

    // Holds a maker and not a record, so each record is built only when its turn comes, from the
    // document as the cases before have left it.
    struct TCase {
        const char* name;
        std::function<TSubOperation*()> make;
    };
    std::vector<TCase> cases = {
        {"paragraph formats", [&] {
             auto* r = new TFormatParsOperation(doc);
             r->BeginParagraph(0);
             r->AddChange(ppAlign, paJustify);
             r->AddChange(ppBorders, 3);
             r->EndParagraph();
             return r;
         }},
        {"character formats", [&] { return FontRecord(doc, 0, 1, 1, 1, cpBold, 0); }},
        {"tabs", [&] {
             TCompoundFragment* f = NewCompoundFragment();
             f->SetSingleRange(0, 0, 1, 0);
             auto* r = new TFormatTabsOperation(doc, 1000, 5, *f);
             ReleaseCompoundFragment(f);
             return r;
         }},
        {"page setups", [&] {
             auto* list = new TList;
             list->Add(s0);
             list->Add(s1);
             // The entries follow the order of the list. They start as copies of the present
             // setups, so only the fields set below differ.
             TPageSetup ps[2] = {s0->PageSetup, s1->PageSetup};
             ps[0].Width = 11000;
             ps[0].MirrorMargins = 1;
             ps[1].TopMargin = 100;
             return new TChangePageParamsOperation(doc, list, ps);
         }},
        {"document properties", [&] {
             TDocPropsRecord p;
             p.Title = u"title";
             p.Comments = u"notes";
             return new TChangeDocPropsOperation(doc, p);
         }},
        {"default language", [&] { return new TChangeDefLangOperation(doc, 1031); }},
        {"hyphenation", [&] {
             THyphenationOptions h;
             h.Automatic = 0;
             h.Zone = 720;
             h.ConsecutiveLimit = 3;
             return new TChangeHyphOptionsOperation(doc, h);
         }},
        {"field instruction", [&] { return new TEditFieldOperation(doc, field, u"PAGE"); }},
        {"field type", [&] { return new TChangeFieldPropsOperation(doc, field, 33, u"PAGE"); }},
        {"section formats", [&] {
             auto* list = new TList;
             list->Add(s1);
             auto* r = new TFormatSectOperation(doc, list, false);
             TSectionFormat f = s1->Format;
             f.ColumnCount = 3;
             r->SetFormat(0, f);
             return r;
         }},
        {"page numbers", [&] {
             auto* list = new TList;
             list->Add(s0);
             auto* r = new TFormatSectOperation(doc, list, true);
             r->SetPageNumbers(0, 3, 5);
             return r;
         }},
        {"exchanged sections", [&] { return new TExchangeSectFormattingOperation(doc, s0, s1); }},
        {"note settings", [&] {
             auto* r = new TFormatNotesOperation(doc, 0, 5);
             r->Footnote(0).NumberFormat = 3;
             r->Endnote(0).Position = 2;
             r->RefFormats[1][cpBold] = 1;
             return r;
         }},
        {"converted notes", [&] {
             auto* list = new TList;
             list->Add(note);
             return new TConvertNotesOperation(doc, list);
         }},
        {"note separator", [&] { return new TNoteSeparatorOperation(doc, 2); }},
        {"assigned section", [&] { return new TAssignSectOperation(doc, s0, s1); }},
        {"section headers", [&] {
             const int32_t hf[HeaderFooterCount] = {1, 2, 3, 4, 5, 6};
             return new TChangeSectHeadersOperation(doc, s0, hf);
         }},
        {"section break", [&] { return new TChangeSectBreakOperation(doc, 1, 0); }},
        {"shape picture", [&] { return new TChangeShapeGraphicOperation(doc, shapes[0], new TDocGraphic(shapes[0]), 0); }},
        {"shape properties", [&] {
             auto* props = new TShapeProps;
             // A copy that differs in the wrap mode alone. It is still a separate object, which is
             // what the snapshot notices.
             props->Assign(*shapes[1]->Props);
             props->WrapMode = wmTight;
             return new TFormatShapeOperation(doc, shapes[1], 0, props);
         }},
        {"stacking order", [&] { return new TChangeShapeZOrderOperation(doc, shapes[0], 2); }},
        {"table rows", [&] {
             TFormatRowsRequest q;
             q.Rows = new TList;
             q.Rows->Add(row);
             q.RowData = new TableRowData[1];
             q.RowData[0] = row->Data();
             q.RowData[0].Alignment = taCenter;
             q.RowData[0].Cells[1].RightEdge = 3000;
             // The table's first cell was inserted as paragraph 3.
             q.TablePar = 3;
             auto* r = new TFormatRowsOperation(doc, q);
             delete[] q.RowData;
             return r;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TSubOperation> rec(c.make());
        const TBytes before = DocState(*doc);
        rec->Redo();
        const TBytes after = DocState(*doc);
        // Without this check a record that does nothing would pass all the comparisons below.
        EXPECT_NE(after, before);
        rec->Undo();
        EXPECT_EQ(DocState(*doc), before);
        // The second round shows that Undo left the new state in the record, ready to be put back.
        rec->Redo();
        EXPECT_EQ(DocState(*doc), after);
        // Leaves the document as this case found it, which the next case builds on.
        rec->Undo();
        EXPECT_EQ(DocState(*doc), before);
    }
    // FormatRowsServices outlives the test, so the hook goes back to its default value.
    FormatRowsServices.FormatParagraphs = TFormatRowsServices{}.FormatParagraphs;
    // Both fields are taken out of the document's list before they are deleted, so the list keeps
    // no pointer to freed memory.
    doc->Markers->Remove(field);
    doc->Markers->Remove(note);
    delete field;
    delete note;
}

TEST_F(UndoRecordsTest, ZOrderRemovalUndoRestoresTheNumbers)
{
    std::vector<TShape*> shapes;
    for (int z : {0, 1, 2, 3}) {
        auto* sh = new TShape(doc);
        sh->Props->WrapMode = z == 3 ? wmInline : wmSquare; // an inline shape keeps its number
        sh->Props->ZOrder = z;
        doc->Shapes->Add(sh);
        shapes.push_back(sh);
    }
    TRemoveShapeFromZOrderOperation rec(doc, shapes[1]);
    shapes[1]->Flags |= shRemoved;
    rec.Redo();
    EXPECT_EQ(shapes[0]->Props->ZOrder, 0);
    // The shapes above the removed one close the gap, so 2 becomes 1. The inline shape keeps 3
    // although it lies higher still.
    EXPECT_EQ(shapes[2]->Props->ZOrder, 1);
    EXPECT_EQ(shapes[3]->Props->ZOrder, 3);
    // Undo runs here with dfUndoing pushed, and the flag is popped again straight after it.
    doc->PushFlagOn(dfUndoing);
    rec.Undo();
    doc->PopFlag();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shapes[size_t(i)]->Props->ZOrder, i);
}

TEST_F(UndoRecordsTest, StackingOrderKeepsNumbersDistinctWithinTheClass)
{
    std::vector<TShape*> shapes;
    for (int z : {0, 1, 2, 3, 4}) {
        auto* sh = new TShape(doc);
        sh->Props->WrapMode = wmSquare;
        sh->Props->ZOrder = z;
        doc->Shapes->Add(sh);
        shapes.push_back(sh);
    }
    shapes[2]->StoryKind = 3; // header shapes stack on their own
    TChangeShapeZOrderOperation rec(doc, shapes[0], 3);
    rec.Redo();
    std::vector<int32_t> z;
    for (TShape* s : shapes)
        z.push_back(s->Props->ZOrder);
    // Shape 0 takes number 3. The body shapes formerly at 1 and 3 are counted anew from the bottom
    // and get 0 and 1, the header shape in between keeps 2, and the top one keeps 4.
    EXPECT_EQ(z, (std::vector<int32_t>{3, 0, 2, 1, 4}));
    rec.Undo();
    // The body shapes stack as before, with distinct numbers; the header
    // shape's number is never touched.
    z.clear();
    for (TShape* s : shapes)
        z.push_back(s->Props->ZOrder);
    // After Undo only the order of the body shapes, the lowest number and the header shape's
    // number are held to their old values; the exact numbers in between are left open.
    EXPECT_EQ(z[2], 2);
    EXPECT_LT(z[0], z[1]);
    EXPECT_LT(z[1], z[3]);
    EXPECT_LT(z[3], z[4]);
    EXPECT_EQ(z[0], 0);
}

} // namespace
