/*
 * Checks the index that finds fields, bookmarks, notes and locked ranges by their position in the
 * text. The fixture creates markers with Marker, writes their start and end codes into paragraphs
 * with Par, and Build combines both into one document that most tests share. Par marks the index
 * as stale, and the first query afterwards rebuilds it and clears that flag. A change made
 * directly to a marker or to an option is not noticed by itself where a cached list is concerned,
 * so some tests set or clear the matching flag by hand. Positions count text and note references;
 * marker codes take up none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "tests/support/EditOptionScope.h"

namespace {

// One item of a paragraph: text, or the start (+) or end (-) code of a marker.
struct TItem {
    std::u16string_view Text;
    // Null makes the item plain text; otherwise Text is ignored and Start chooses which of the
    // marker's two codes is written.
    TField* Marker = nullptr;
    bool Start = true;
};
// One-letter builders, so that a paragraph in Build reads as a sequence of text, starts and ends.
TItem T(std::u16string_view t) { return {t, nullptr, true}; }
TItem S(TField* f) { return {{}, f, true}; }
TItem E(TField* f) { return {{}, f, false}; }

class FieldIndexTest : public ::testing::Test {
protected:
    void SetUp() override { saved = DocServices; }
    void TearDown() override
    {
        delete doc;
        DocServices = saved;
    }

    // Creates a marker and hands it to the document, which owns it from then on. It has no place
    // in the text until Par writes its codes. The text is the field code or, for a bookmark, its
    // name.
    TField* Marker(int kind, int type = 0, std::u16string_view text = {})
    {
        TField* f = NewFieldOfKind(kind);
        f->FieldType = uint8_t(type);
        f->Text = text;
        doc->Markers->Add(f);
        return f;
    }

    // Adds a paragraph at the end of the given story. The first main paragraph reuses the empty
    // one every document starts with, so paragraph numbers in the tests begin at 0 without a gap.
    TPar* Par(int story, std::initializer_list<TItem> items)
    {
        TPar* p;
        if (story == stMain && !firstUsed) {
            p = doc->Par(0);
            firstUsed = true;
        } else {
            p = NewParagraph(doc);
            p->Format = DefaultParFormat;
            int32_t at = 0;
            // Summing the sizes up to and including this story gives the index just behind its
            // last paragraph. With six main paragraphs the footnote goes to 6; the header
            // paragraph then goes to 6 + 1 + 0 + 0 = 7.
            for (int s = 0; s <= story; ++s)
                at += doc->StorySize[s];
            doc->Paragraphs->Insert(at, p);
            ++doc->StorySize[story];
        }
        for (const TItem& i : items) {
            if (i.Marker)
                p->AppendCode(i.Start ? icMarkStart : icMarkEnd, i.Marker->Handle);
            else if (i.Text == u"\x10")
                p->AppendCode(icSpecial, scNoteRef);
            else
                p->AppendText(i.Text);
        }
        p->AppendCode(icSpecial, scParMark);
        // The codes were written straight into the paragraph, so the index has to be told that it
        // no longer matches.
        doc->SetFlag(dfFieldIndexStale, true);
        return p;
    }

    static TDocPos Pos(int32_t par, int32_t offset)
    {
        TDocPos p{};
        SetDocPos(par, offset, p);
        return p;
    }

    // p0: a hyperlink and a bookmark that starts inside it and ends after it
    // p1: a TOC holding a PAGEREF
    // p2: two fields over the same text
    // p3-p4: a SEQ field across two paragraphs and a locked range
    // p5: a note reference inside the bookmark _Ref1, bookmarks differing in case, a hidden one
    // footnote story p6: the note body; header story p7: a PAGE field
    void Build()
    {
        doc = new TDoc(false);
        link = Marker(mkField, ftHyperlink, u"HYPERLINK \"http://x\"");
        intro = Marker(mkBookmark, 0, u"Intro");
        toc = Marker(mkField, ftToc, u"TOC \\o \"1-3\"");
        pageRef = Marker(mkField, ftPageRef, u"PAGEREF Intro \\h");
        outer = Marker(mkField, ftRef, u"REF a");
        inner = Marker(mkField, ftRef, u"REF b");
        seq = Marker(mkField, 12, u"SEQ Figure");
        locked = Marker(mkLocked);
        ref = Marker(mkNoteRef);
        body = Marker(mkNoteBody);
        noteMark = Marker(mkNoteMark);
        refMark = Marker(mkBookmark, 0, u"_Ref1");
        lower = Marker(mkBookmark, 0, u"intro");
        hidden = Marker(mkBookmark, 0, u"_Hidden");
        // The flag is what hides the bookmark from name lists and lookups; _Ref1 also begins with
        // an underscore but stays visible.
        hidden->Flags |= mfHiddenBookmark;
        noteRef = Marker(mkField, ftNoteRef, u"NOTEREF _Ref1 \\h");
        page = Marker(mkField, ftPage, u"PAGE");
        // Reference and body point at each other, so a search that meets the reference in the main
        // text can report the note it belongs to.
        ref->Partner = body;
        body->Partner = ref;

        // Each text piece is two units long, which puts the hyperlink at 2 to 6 and the bookmark
        // at 4 to 8. They share "ef", and neither contains the other.
        Par(stMain, {T(u"ab"), S(link), T(u"cd"), S(intro), T(u"ef"), E(link), T(u"gh"), E(intro), T(u"ij")});
        Par(stMain, {S(toc), T(u"x"), S(pageRef), T(u"12"), E(pageRef), T(u"y"), E(toc)});
        Par(stMain, {S(outer), S(inner), T(u"zz"), E(inner), E(outer)});
        Par(stMain, {T(u"q"), S(seq), T(u"r")});
        Par(stMain, {T(u"s"), E(seq), S(locked), T(u"t"), E(locked)});
        // The note reference is one position, so _Ref1 and the reference both cover 1 to 2. The
        // bookmark "intro" is empty at 2, the hidden one covers 2 to 3 and the NOTEREF field 3 to
        // 4.
        Par(stMain, {T(u"n"), S(refMark), S(ref), T(u"\x10"), E(ref), E(refMark), S(lower), E(lower), S(hidden),
                     T(u"h"), E(hidden), S(noteRef), T(u"1"), E(noteRef)});
        Par(stFootnotes, {S(body), S(noteMark), T(u"\x10"), E(noteMark), T(u" note"), E(body)});
        Par(stHeaders, {S(page), T(u"1"), E(page)});
    }

    TDocServices saved;
    TDoc* doc = nullptr;
    bool firstUsed = false;
    TField *link, *intro, *toc, *pageRef, *outer, *inner, *seq, *locked, *ref, *body, *noteMark, *refMark, *lower,
        *hidden, *noteRef, *page;
};

TEST_F(FieldIndexTest, DocumentWithoutMarkers)
{
    doc = new TDoc(false);
    Par(stMain, {T(u"plain text")});
    TList out;
    TDocRange r;
    SetDocRange(0, 0, 0, 5, r);
    GetMarkersAroundRange(*doc, r, out);
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(FindEnclosingField(*doc, Pos(0, 2), nullptr, TFieldTypeSet()), nullptr);
    EXPECT_EQ(FindMarkerOfKindAt(*doc, Pos(0, 2), mkNoteBody), nullptr);
    EXPECT_TRUE(GetBookmarkNames(*doc).empty());
    EXPECT_EQ(FieldIndexOf(*doc).Count(), 0);
    EXPECT_EQ(IndexEntriesOf(*doc).Count(), 0);
    const TCompoundFragment& l = LockedRanges(*doc);
    // Without locked text the result still holds one range, an empty one, so callers have to test
    // for emptiness and not for a count of zero.
    ASSERT_EQ(l.Count(), 1);
    EXPECT_TRUE(IsDocRangeEmpty(l.GetRange(0)));
    EXPECT_FALSE(HeadersFootersHaveFields(*doc, TFieldTypeSet().Add(ftPage)));
    CollectFieldsInRange(*doc, nullptr, r, out);
    EXPECT_EQ(out.Count(), 0);
    // The queries above brought the index up to date even though there was nothing to put in it.
    EXPECT_FALSE(doc->Flag(dfFieldIndexStale));
}

TEST_F(FieldIndexTest, PositionsOrderAndNesting)
{
    Build();
    const TList& index = FieldIndexOf(*doc);
    ASSERT_EQ(index.Count(), 16);
    // Equal starts are allowed, because nested markers such as the two REF fields begin at the
    // same position.
    for (int i = 1; i < index.Count(); ++i)
        EXPECT_LE(CompareDocPos(index.Obj<TField>(i - 1)->Range.Start, index.Obj<TField>(i)->Range.Start), 0) << i;
    auto range = [](TField* f) {
        return std::vector<int32_t>{f->Range.Start.Par, f->Range.Start.Offset, f->Range.End.Par, f->Range.End.Offset};
    };
    EXPECT_EQ(range(link), (std::vector<int32_t>{0, 2, 0, 6}));
    EXPECT_EQ(range(intro), (std::vector<int32_t>{0, 4, 0, 8}));
    EXPECT_EQ(range(pageRef), (std::vector<int32_t>{1, 1, 1, 3}));
    EXPECT_EQ(range(seq), (std::vector<int32_t>{3, 1, 4, 1}));
    EXPECT_EQ(range(body), (std::vector<int32_t>{6, 0, 6, 6}));
    EXPECT_EQ(range(page), (std::vector<int32_t>{7, 0, 7, 1}));
    // The bookmark overlaps the hyperlink instead of nesting in it.
    EXPECT_EQ(intro->OuterAtStart, link);
    EXPECT_EQ(intro->OuterAtEnd, nullptr);
    EXPECT_EQ(link->OuterAtEnd, intro);
    EXPECT_EQ(pageRef->OuterAtStart, toc);
    EXPECT_EQ(pageRef->OuterAtEnd, toc);
    EXPECT_EQ(toc->OuterAtStart, nullptr);

    TDocRange r;
    // Reading the range of a single field must agree with the range stored by the full rebuild.
    ReadFieldRange(*doc, *seq, r);
    EXPECT_TRUE(SameDocRange(r, seq->Range));

    // An edit that only moves offsets: a positions-only refresh of its paragraph.
    doc->Par(3)->Content.Clear();
    // The content is replaced by hand, so Length has to be reset with it; appending would
    // otherwise add to the old count.
    doc->Par(3)->Length = 0;
    doc->Par(3)->AppendText(u"qqq");
    doc->Par(3)->AppendCode(icMarkStart, seq->Handle);
    doc->Par(3)->AppendCode(icSpecial, scParMark);
    // Only the start code lies in paragraph 3. It moves from 1 to 3 behind "qqq", while the end in
    // paragraph 4 keeps its position.
    RefreshFieldPositions(*doc, 3, 3);
    EXPECT_EQ(range(seq), (std::vector<int32_t>{3, 3, 4, 1}));
    EXPECT_EQ(FieldIndexOf(*doc).Count(), 16);
}

TEST_F(FieldIndexTest, CandidatesAndInnermostMarkers)
{
    Build();
    TList out;
    TDocRange r;
    SetCollapsedDocRange(0, 5, r);
    GetMarkersAroundRange(*doc, r, out);
    EXPECT_TRUE(out.Contains(link));
    EXPECT_TRUE(out.Contains(intro));

    const TFieldTypeSet none;
    EXPECT_EQ(FindEnclosingField(*doc, Pos(0, 5), nullptr, none), link);    // bookmarks do not count
    // Offset 7 is past the hyperlink's end at 6 and lies only in the bookmark, which this search
    // passes over.
    EXPECT_EQ(FindEnclosingField(*doc, Pos(0, 7), nullptr, none), nullptr);
    EXPECT_EQ(FindMarkerOfKindAt(*doc, Pos(0, 7), mkBookmark), intro);
    EXPECT_EQ(FindEnclosingField(*doc, Pos(1, 2), &r, none), pageRef);      // innermost
    EXPECT_TRUE(SameDocRange(r, pageRef->Range));
    EXPECT_EQ(FindFieldOfTypeAt(*doc, Pos(1, 2), ftToc), toc);
    // The set names field types to skip: without PAGEREF the search goes on outwards to the TOC.
    EXPECT_EQ(FindEnclosingField(*doc, Pos(1, 2), nullptr, TFieldTypeSet().Add(ftPageRef)), toc);
    EXPECT_EQ(FindEnclosingField(*doc, Pos(2, 1), nullptr, none), inner);   // equal ranges: the inner one
    EXPECT_EQ(FindFieldOfTypeAt(*doc, Pos(4, 0), 12), seq);                 // across paragraphs
    // The SEQ field starts at offset 1 of this paragraph, so offset 0 is still before it.
    EXPECT_EQ(FindFieldOfTypeAt(*doc, Pos(3, 0), 12), nullptr);

    // At the end position only when positions are inclusive.
    EXPECT_EQ(FindFieldOfTypeAt(*doc, Pos(0, 6), ftHyperlink), nullptr);
    doc->PushFlagOn(dfInclusivePositions);
    EXPECT_EQ(FindFieldOfTypeAt(*doc, Pos(0, 6), ftHyperlink), link);
    doc->PopFlag();
    // Note bodies and header stories are always matched inclusively.
    EXPECT_EQ(FindMarkerOfKindAt(*doc, Pos(6, 6), mkNoteBody), body);
    // Both the note body and the note mark start here and the inner one is returned, so this
    // search is not limited to markers of kind mkField.
    EXPECT_EQ(FindEnclosingField(*doc, Pos(6, 0), nullptr, none), noteMark);

    TCompoundFragment* sel = NewCompoundFragment();
    sel->SetSingleRange(1, 0, 1, 4);
    EXPECT_EQ(FindFieldAtSelection(*doc, sel, Pos(0, 3), nullptr, ftToc), toc); // caret outside: selection start
    // With no selection the caret position alone decides.
    EXPECT_EQ(FindFieldAtSelection(*doc, nullptr, Pos(0, 3), nullptr, ftHyperlink), link);
    ReleaseCompoundFragment(sel);
}

TEST_F(FieldIndexTest, CollectingFieldsInRanges)
{
    Build();
    TList out;
    TDocRange r;
    SetCollapsedDocRange(1, 2, r);
    CollectFieldsInRange(*doc, nullptr, r, out);
    EXPECT_EQ(out.Count(), 0); // a collapsed range collects nothing, even inside a field
    SetDocRange(0, 0, 1, 2, r);
    // Type 255 lets every field type through, and the kind filter leaves out the bookmark that
    // also lies in this range.
    CollectFieldsInRange(*doc, nullptr, r, out, 255, mkField);
    EXPECT_EQ(out.Count(), 3);
    EXPECT_TRUE(out.Contains(link) && out.Contains(toc) && out.Contains(pageRef));
    out.Clear();
    TCompoundFragment* f = NewCompoundFragment();
    f->SetSingleRange(0, 0, 0, 3);
    TDocRange second;
    SetDocRange(0, 5, 0, 6, second);
    f->InsertRange(1, second);
    // The fragment takes precedence over r. That range still reaches into the TOC and would also
    // collect the TOC and its PAGEREF, giving four.
    CollectFieldsInRange(*doc, f, r, out);
    EXPECT_EQ(out.Count(), 2); // the hyperlink once, the bookmark
    ReleaseCompoundFragment(f);

    EXPECT_TRUE(HeadersFootersHaveFields(*doc, TFieldTypeSet().Add(ftPage)));
    // PAGEREF occurs only in the main text and type 200 nowhere, so searching the header story
    // finds neither.
    EXPECT_FALSE(HeadersFootersHaveFields(*doc, TFieldTypeSet().Add(ftPageRef).Add(200)));
}

TEST_F(FieldIndexTest, BookmarkNamesAndLockedRanges)
{
    Build();
    const std::vector<TBookmarkName>& names = GetBookmarkNames(*doc);
    // The hidden bookmark is left out. The other three come in text order, and names that differ
    // only in case are separate entries.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].Name, u"Intro");
    EXPECT_EQ(names[1].Name, u"_Ref1");
    EXPECT_EQ(names[2].Name, u"intro");
    EXPECT_EQ(names[2].Field, lower);
    TField* found = FindBookmark(*doc, u"INTRO");
    // Lookup ignores case, so two bookmarks match and the test does not depend on which of them is
    // returned.
    EXPECT_TRUE(found == intro || found == lower);
    EXPECT_TRUE(BookmarkExists(*doc, u"_ref1"));
    EXPECT_FALSE(BookmarkExists(*doc, u"_Hidden"));
    EXPECT_FALSE(BookmarkExists(*doc, u"Missing"));
    {
        // The scope object sets the option and puts it back at the closing brace. The new order
        // shows although the index was not marked as stale.
        zrv::test::TEditOptionScope byName(eoSortBookmarksByName, true);
        const std::vector<TBookmarkName>& sorted = GetBookmarkNames(*doc);
        EXPECT_EQ(sorted.front().Name, u"_Ref1"); // "_" sorts before letters
    }

    const TCompoundFragment& l = LockedRanges(*doc);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_TRUE(SameDocRange(l.GetRange(0), locked->Range));
    EXPECT_EQ(NormalizedLockedRanges(*doc).Count(), 1);

    // Renaming a bookmark shows after the next rebuild.
    lower->Text = u"zeta";
    // The names are cached with the index, so changing a marker's text has no effect on lookups
    // until the index is marked as stale.
    doc->SetFlag(dfFieldIndexStale, true);
    EXPECT_TRUE(BookmarkExists(*doc, u"Zeta"));
    EXPECT_FALSE(BookmarkExists(*doc, u"INTRO") && FindBookmark(*doc, u"intro") == lower);

    // Resolved in two steps: the field code names the bookmark _Ref1, and the note reference found
    // inside that bookmark is the target.
    EXPECT_EQ(noteRef->FindNoteRefTarget(*doc), ref);
    noteRef->Text = u"NOTEREF Intro";
    // Intro exists but encloses no note reference, so there is no target. The field code is read
    // anew, without a rebuild of the index.
    EXPECT_EQ(noteRef->FindNoteRefTarget(*doc), nullptr);
}

TEST_F(FieldIndexTest, IndexEntries)
{
    doc = new TDoc(false);
    TField* b = Marker(mkField, ftXE, u"XE \"beta\"");
    TField* a = Marker(mkField, ftXE, u"XE \"alpha\"");
    TField* a2 = Marker(mkField, ftXE, u"XE \"alpha\"");
    Par(stMain, {T(u"x"), S(b), E(b), T(u"y"), S(a), E(a)});
    Par(stMain, {S(a2), E(a2), T(u"z")});
    const TList& plain = IndexEntriesOf(*doc);
    ASSERT_EQ(plain.Count(), 3);
    // Without the sort option the entries stay in text order, so "beta" comes first.
    EXPECT_EQ(plain.Obj<TField>(0), b);
    EXPECT_TRUE(doc->Flag(dfIndexEntriesValid));
    zrv::test::TEditOptionScope alphabetically(eoSortIndexEntries, true);
    // Turning the option on does not invalidate the cached list, so the flag is cleared to force a
    // new one.
    doc->SetFlag(dfIndexEntriesValid, false);
    const TList& sorted = IndexEntriesOf(*doc);
    ASSERT_EQ(sorted.Count(), 3);
    EXPECT_EQ(sorted.Obj<TField>(0), a);
    // The two "alpha" entries compare as equal and keep their order in the text.
    EXPECT_EQ(sorted.Obj<TField>(1), a2);
    EXPECT_EQ(sorted.Obj<TField>(2), b);
}

TEST_F(FieldIndexTest, SelectionObjects)
{
    Build();
    // Gives the TOC paragraph an outline level, so the outline list has something to find when the
    // caret or selection reaches it.
    SetParAttr(doc->Par(1)->Format, ppOutlineLevel, 1);
    // Without a selection: the caret at the note reference, then inside the TOC.
    CollectSelectionObjects(*doc, 255, nullptr, Pos(5, 1));
    EXPECT_EQ(SelectionObjects(*doc, soFootnotes).Count(), 1);
    // The caret is at the reference in the main text, but the body in the footnote story is what
    // gets listed; the Partner link leads there.
    EXPECT_EQ(SelectionObjects(*doc, soFootnotes).Obj<TField>(0), body);
    EXPECT_EQ(SelectionObjects(*doc, soNotes).Count(), 1);
    EXPECT_TRUE(doc->Flag(dfSelectionObjectsCollected));
    CollectSelectionObjects(*doc, 255, nullptr, Pos(1, 2)); // still current
    // While the collected flag is set, a call returns the earlier result whatever position it is
    // given. Whoever moves the caret must clear the flag first.
    EXPECT_EQ(SelectionObjects(*doc, soTocs).Count(), 0);
    doc->SetFlag(dfSelectionObjectsCollected, false);
    CollectSelectionObjects(*doc, ftPageRef, nullptr, Pos(1, 2));
    EXPECT_EQ(SelectionObjects(*doc, soTocs).Count(), 1);
    // The type argument decides what goes into this list: here the PAGEREF around the caret, next
    // to the TOC that encloses it.
    EXPECT_EQ(SelectionObjects(*doc, soTyped).Count(), 1);
    EXPECT_EQ(SelectionObjects(*doc, soOutlinePars).Count(), 1);
    // A new collection empties all lists first, so the footnote from the earlier caret position is
    // gone.
    EXPECT_EQ(SelectionObjects(*doc, soFootnotes).Count(), 0);
    // A caret exactly at the hyperlink's end: found on the inclusive try.
    doc->SetFlag(dfSelectionObjectsCollected, false);
    CollectSelectionObjects(*doc, 255, nullptr, Pos(0, 6));
    EXPECT_EQ(SelectionObjects(*doc, soHyperlinks).Count(), 1);
    // The inclusive try turns this flag on for its own search and must put it back, or later
    // searches would match end positions too.
    EXPECT_FALSE(doc->Flag(dfInclusivePositions));

    // With a selection over the first two paragraphs and the note.
    TCompoundFragment* sel = NewCompoundFragment();
    sel->SetSingleRange(0, 3, 1, 2);
    TDocRange note;
    SetDocRange(5, 0, 5, 3, note);
    sel->InsertRange(1, note);
    doc->SetFlag(dfSelectionObjectsCollected, false);
    CollectSelectionObjects(*doc, ftPageRef, sel, Pos(5, 3));
    EXPECT_EQ(SelectionObjects(*doc, soHyperlinks).Count(), 1);
    EXPECT_EQ(SelectionObjects(*doc, soTyped).Count(), 1);
    EXPECT_EQ(SelectionObjects(*doc, soFootnotes).Count(), 1);
    EXPECT_EQ(SelectionObjects(*doc, soOutlinePars).Count(), 1);
    // Outline entries are paragraph numbers and not objects, so they are read with Int.
    EXPECT_EQ(SelectionObjects(*doc, soOutlinePars).Int(0), 1);
    // The selection does reach into the TOC in paragraph 1, but the TOC list is filled from the
    // start of the first range, here (0,3).
    EXPECT_EQ(SelectionObjects(*doc, soTocs).Count(), 0); // no TOC at the first range's start
    ReleaseCompoundFragment(sel);
}

}
