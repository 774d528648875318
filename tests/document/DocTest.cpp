/*
 * Checks the document core through its public members: initial state, stories, the flag stack,
 * modified state, file names, paragraph lookup, ownership on deletion and the character format
 * pool. Most tests build a windowless TDoc on the stack and, where they need text, append
 * paragraphs with AddPar. Behaviour that belongs to other units enters through the DocServices
 * hooks, which tests replace with small lambdas and the fixture puts back afterwards. Options, the
 * untitled counter and the event subscriptions are also global, but the fixture does not cover
 * them, so a test that changes one has to restore it itself.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/Fragment.h"
#include "document/Handles.h"
#include "document/Par.h"
#include "document/Pools.h"
#include "document/Styles.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "platform/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

using zrv::platform::Utf8ToUtf16;

// Copies the whole hook table before each test and writes it back afterwards, so a lambda
// installed by one test cannot be called by the next.
class DocTest : public ::testing::Test {
protected:
    void SetUp() override { saved = DocServices; }
    void TearDown() override { DocServices = saved; }
    TDocServices saved;
};

// Appends a finished paragraph at the very end of the list and counts it in the main story.
// Stories lie one after another in that list, so this is right only while the other stories are
// empty. The document owns the paragraph; the returned pointer is for inspection.
TPar* AddPar(TDoc& doc, std::u16string_view text)
{
    TPar* p = NewParagraph(&doc);
    p->Format = DefaultParFormat;
    p->AppendText(text);
    p->AppendCode(icSpecial, scParMark);
    doc.Paragraphs->Add(p);
    ++doc.StorySize[stMain];
    return p;
}

TEST_F(DocTest, WindowlessDocumentStartsWithOneEmptyParagraph)
{
    TDoc doc(false);
    EXPECT_EQ(doc.ParCount(), 1);
    const int32_t sizes[4] = {1, 0, 0, 0};
    for (int s = 0; s < StoryCount; ++s)
        EXPECT_EQ(doc.StorySize[s], sizes[s]) << s;
    EXPECT_EQ(doc.Par(0)->Length, 0);
    EXPECT_TRUE(SameParFormat(doc.Par(0)->Format, DefaultParFormat));
    EXPECT_EQ(doc.Par(0)->Doc, &doc);
    EXPECT_EQ(doc.StoryOfParagraph(0), stMain);
    EXPECT_EQ(doc.StoryFirstParagraph(stHeaders), 1);
    // An empty story has its last paragraph one before its first, here 0 and 1, so a loop from
    // first to last runs zero times.
    EXPECT_EQ(doc.StoryLastParagraph(stHeaders), 0);
    EXPECT_EQ(doc.GetParLength(0), 0);

    EXPECT_TRUE(doc.Flag(dfNoWindow));
    EXPECT_FALSE(doc.Flag(dfConstructing));
    // Data derived from the text starts out marked as stale, so nothing is taken as already
    // computed in a new document.
    for (TDocFlag n : {dfSectionRangesStale, dfColumnWidthsStale, dfFieldIndexStale, dfStructureChanged})
        EXPECT_TRUE(doc.Flag(n)) << int(n);
    EXPECT_EQ(doc.RecordsUndo, 0);
    EXPECT_EQ(doc.DefaultTab, 720);
    EXPECT_EQ(doc.Zoom, 100);
    EXPECT_EQ(doc.HyphenationZone, 360);
    EXPECT_EQ(doc.HistoryPos, -1);
    EXPECT_EQ(doc.SavedMarker, -1);
    EXPECT_EQ(doc.SafeCopyMarker, INT32_MIN);
    EXPECT_EQ(doc.PaneData->SplitPosition, 5000);
    // The initial name is one NUL character, not an empty string: its length is 1, and a
    // comparison with u"" would fail.
    EXPECT_EQ(doc.SaveAsWebName, std::u16string(1, u'\0'));
    // The note mark format defines the vertical script property alone; everything else stays
    // undefined.
    for (const TCharFormat& f : doc.NoteMarkFormat)
        for (int i = 0; i < CharPropCount; ++i)
            EXPECT_EQ(f[i], i == cpVertScript ? 1 : PropUndefined) << i;
    for (TCompoundFragment* f : doc.Selections) {
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(IsCollapsedFragment(f));
    }
    ASSERT_NE(doc.PostActions[0], nullptr);
    ASSERT_NE(doc.PostActions[1], nullptr);
    // The two post actions must not share a selection, since each one is handed back separately
    // when the document is freed.
    EXPECT_NE(doc.PostActions[0]->Selection, doc.PostActions[1]->Selection);
}

TEST_F(DocTest, SerialsRiseAndAWindowSetsUndo)
{
    static int created = 0;
    DocServices.CreateDocForm = [](TDoc*) -> TObject* { ++created; return new TObject; };
    TDefDocTemplates templates;
    templates.DefDocFmt = "DOCX";
    // The options hold a bare pointer to the local templates object, so the old pointer is saved
    // here and put back as soon as the first document has been created.
    TDefDocTemplates* const savedTemplates = LiveOptions().Templates;
    LiveOptions().Templates = &templates;
    TDoc* a = NewDocWithoutForm();
    LiveOptions().Templates = savedTemplates;
    TDoc* b = NewDocWithForm();
    // Serials come from a running counter shared by both ways of creating a document, so the
    // second is exactly one higher.
    EXPECT_EQ(b->Serial, a->Serial + 1);
    // The form hook ran once for two documents: NewDocWithoutForm does not call it.
    EXPECT_EQ(created, 1);
    EXPECT_NE(b->Form, nullptr);
    EXPECT_FALSE(b->Flag(dfNoWindow));
    EXPECT_TRUE(b->Flag(dfHasWindow));
    EXPECT_EQ(b->RecordsUndo, 1);
    EXPECT_EQ(a->SaveFormat, 2); // the options name DOCX
    delete a;
    delete b;
}

TEST_F(DocTest, StoriesFollowEachOther)
{
    TDoc doc(false);
    doc.StorySize[stMain] = 3;
    doc.StorySize[stFootnotes] = 2;
    doc.StorySize[stEndnotes] = 0;
    doc.StorySize[stHeaders] = 4;
    struct Case { int32_t par; int story; bool note; };
    // Sizes 3, 2, 0 and 4 give main 0 to 2, footnotes 3 to 4, no endnotes and headers 5 to 8.
    // Paragraph 3 is therefore the first footnote paragraph, and 5 skips the empty endnotes story.
    // Index 50 lies past the end and is counted to the last story.
    const Case cases[] = {{0, 0, false}, {2, 0, false}, {3, 1, true}, {4, 1, true},
                          {5, 3, false}, {8, 3, false}, {50, 3, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(doc.StoryOfParagraph(c.par), c.story) << c.par;
        EXPECT_EQ(doc.IsNoteParagraph(c.par), c.note) << c.par;
    }
    EXPECT_EQ(doc.StoryFirstParagraph(stEndnotes), 5);
    EXPECT_EQ(doc.StoryLastParagraph(stEndnotes), 4);
    EXPECT_EQ(doc.StoryFirstParagraph(stHeaders), 5);
    EXPECT_EQ(doc.StoryLastParagraph(stHeaders), 8);
    // The document really holds one paragraph; the sizes were set only for the arithmetic. They
    // are brought back in line with the list before the document is destroyed.
    doc.StorySize[stMain] = 1;
    doc.StorySize[stFootnotes] = doc.StorySize[stHeaders] = 0;
}

TEST_F(DocTest, FlagStackRestoresInLastInFirstOutOrderBeyondSixteenEntries)
{
    TDoc doc(false);
    doc.SetFlag(dfScrollOriginOnly, false);
    doc.PushFlagOn(dfScrollOriginOnly);
    // The second push saves a flag that is already on, so the first pop restores "on" and only the
    // second brings back the original "off".
    doc.PushFlagOn(dfScrollOriginOnly);
    EXPECT_TRUE(doc.Flag(dfScrollOriginOnly));
    doc.PopFlag();
    EXPECT_TRUE(doc.Flag(dfScrollOriginOnly));
    doc.PopFlag();
    EXPECT_FALSE(doc.Flag(dfScrollOriginOnly));

    // 40 pushes of alternating values on several flags, then all popped.
    bool before[DocFlagCount];
    // Gives every flag a known mixed pattern, so a restore that hits the wrong flag or the wrong
    // value shows up in the final comparison.
    for (int n = 0; n < DocFlagCount; ++n) {
        doc.SetFlag(TDocFlag(n), n % 3 == 0);
        before[n] = doc.Flag(TDocFlag(n));
    }
    for (int i = 0; i < 40; ++i) {
        // Forty pushes go round seven flags, 100 to 106, so each one is saved five or six times.
        // Only popping in exact reverse order brings back the first saved value.
        const TDocFlag n = TDocFlag(100 + i % 7);
        if (i % 2)
            doc.PushFlagOff(n);
        else
            doc.PushFlagOn(n);
    }
    const TDocFlag last = TDocFlag(DocFlagCount - 1);
    doc.PushFlagsOn(dfConstructing, last);
    // PushFlagsOn adds one entry for each flag named: 40 single pushes and these two make 42.
    EXPECT_EQ(doc.FlagStackDepth(), 42);
    EXPECT_TRUE(doc.Flag(last));
    doc.PopFlags(42);
    EXPECT_EQ(doc.FlagStackDepth(), 0);
    for (int n = 0; n < DocFlagCount; ++n)
        EXPECT_EQ(doc.Flag(TDocFlag(n)), before[n]) << n;
    doc.PopFlag(); // unbalanced: ignored
    EXPECT_EQ(doc.FlagStackDepth(), 0);
}

TEST_F(DocTest, ModifiedNewAndCriticalEdit)
{
    static int refreshes = 0;
    constexpr void (*count)(TDoc&) = [](TDoc&) { ++refreshes; };
    DocEvents.ModifiedChanged.Subscribe(count);
    TDoc doc(false);
    EXPECT_FALSE(doc.IsModifiedOrNew());
    doc.SetModified(true);
    doc.SetModified(true);
    // The second SetModified(true) does not change the value, so listeners are called once. Going
    // back to false is a change and is heard again.
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(doc.IsModifiedOrNew());
    doc.SetModified(false);
    EXPECT_EQ(refreshes, 2);
    doc.SetFlag(dfNewNeverSaved, true);
    // A document that was never saved counts as new even with its modified state off; either
    // condition is enough.
    EXPECT_TRUE(doc.IsModifiedOrNew());

    // The critical edit state is global, so the depth is compared with the value found here and
    // not with zero.
    const int32_t depth = CriticalEdit.Depth;
    doc.EnterCriticalEdit();
    EXPECT_EQ(CriticalEdit.Doc, &doc);
    EXPECT_EQ(CriticalEdit.Depth, depth + 1);
    doc.LeaveCriticalEdit();
    EXPECT_EQ(CriticalEdit.Depth, depth);
    // The listener is a static lambda in a global list and would go on counting changes in later
    // tests.
    DocEvents.ModifiedChanged.Unsubscribe(count);
}

TEST_F(DocTest, TemplateAndDisplayName)
{
    DocServices.TemplatesFolder = [] { return std::u16string(u"/home/u/Templates/"); };
    DocServices.DaridoZodaPath = [] { return std::u16string(u"/opt/data/Darido Zoda.rtf"); };
    TDoc doc(false);
    doc.FileName = u"/home/u/Templates/Letter.rtf";
    EXPECT_TRUE(doc.IsTemplate());
    // A new, never saved document is no template even when its name lies in the templates folder.
    doc.SetFlag(dfNewNeverSaved, true);
    EXPECT_FALSE(doc.IsTemplate());
    doc.SetFlag(dfNewNeverSaved, false);
    // This path begins like the folder but continues with ".rtf" where the folder has a slash. A
    // prefix test without the trailing slash would wrongly accept it.
    doc.FileName = u"/home/u/Templates.rtf";
    EXPECT_FALSE(doc.IsTemplate());
    EXPECT_EQ(doc.GetDisplayFileName(), u"/home/u/Templates.rtf");
    doc.IsDaridoZoda = true;
    // The flag overrides the document's own FileName for display; the name then comes from the
    // service hook.
    EXPECT_EQ(doc.GetDisplayFileName(), u"/opt/data/Darido Zoda.rtf");
}

// What the FindOpenDocument hook below answers from: a name in the set counts as open and yields
// OpenOne, any other yields null.
std::set<std::u16string> OpenNames;
TDoc* OpenOne = nullptr;

TEST_F(DocTest, UntitledNamesSkipOpenDocuments)
{
    DocServices.DefaultDocumentsFolder = [] { return std::u16string(u"/home/u/Documents/"); };
    DocServices.FindOpenDocument = [](const std::u16string& n) { return OpenNames.count(n) > 0 ? OpenOne : nullptr; };
    OpenNames = {u"/home/u/Documents/Doc01.rtf", u"/home/u/Documents/Doc02.rtf"};
    TDoc doc(false);
    OpenOne = &doc;
    ProgramState().UntitledCounter = 1;
    // The counter starts at 1; 01 and 02 are open, so 03 is taken and the counter is left on 4.
    // The next call starts there without trying the lower numbers again.
    EXPECT_EQ(doc.MakeUntitledName(), u"/home/u/Documents/Doc03.rtf");
    EXPECT_EQ(ProgramState().UntitledCounter, 4);
    EXPECT_EQ(doc.MakeUntitledName(), u"/home/u/Documents/Doc04.rtf");

    doc.SaveFormat = dfmtText;
    ProgramState().UntitledCounter = 99;
    EXPECT_EQ(doc.MakeUntitledName(), u"/home/u/Documents/Doc99.txt");
    EXPECT_EQ(ProgramState().UntitledCounter, 1); // wraps after 99
    doc.SaveFormat = dfmtDocx;
    // Doc01.rtf is still in the open set, yet 01 is accepted here: the whole name is compared,
    // extension included.
    EXPECT_EQ(doc.MakeUntitledName(), u"/home/u/Documents/Doc01.docx");

    // With every counter value taken, the numbers go on from 100.
    OpenNames.clear();
    for (int i = 1; i <= 99; ++i) {
        char b[48];
        std::snprintf(b, sizeof b, "/home/u/Documents/Doc%02d.odt", i);
        OpenNames.insert(Utf8ToUtf16(b));
    }
    doc.SaveFormat = dfmtOdt;
    // The two digits are a minimum width, so 100 is written in full and not cut.
    EXPECT_EQ(doc.MakeUntitledName(), u"/home/u/Documents/Doc100.odt");
    OpenNames.clear();
    // The counter belongs to the whole program, so it is put back to its starting value.
    ProgramState().UntitledCounter = 1;
}

TEST_F(DocTest, SanitizeFileName)
{
    struct Case { const char16_t* in; bool keep; const char16_t* want; };
    // Each forbidden character becomes one space and the ends are trimmed afterwards. Runs are not
    // merged: the colon and the space after it in "Hello: world" leave two spaces, and so does
    // "]{" in "[x]{y}". With keep set, colons and slashes stay.
    const Case cases[] = {
        {u"Hello: world", false, u"Hello  world"},
        {u"Hello: world", true, u"Hello: world"},
        {u"  a\tb\x02  ", false, u"a b"},
        {u"a/b\\c*d?e\"f<g>h|i", false, u"a b c d e f g h i"},
        {u"a/b", true, u"a/b"},
        {u"[x]{y}", false, u"x  y"},
        {u"   ", false, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SanitizeFileName(c.in, c.keep), std::u16string(c.want)) << zrv::platform::Utf16ToUtf8(c.in);
}

TEST_F(DocTest, ProposedNamesComeFromTheFirstSentence)
{
    struct Case { std::vector<std::u16string> pars; bool keep; std::u16string want; };
    const std::u16string d = u"/home/u/Documents/Doc01.rtf";
    const std::u16string longText(300, u'x');
    // Paragraphs that yield no usable name, such as "" or "...", are passed over, and the given
    // default is returned when none is left. Leading dots and separators are dropped, so
    // "../../etc/passwd" gives "etc passwd". With keep set, the text comes back without folder or
    // extension. The name part is cut at 100 UTF-16 units; in the last case the emoji is a
    // surrogate pair at units 100 and 101, so the pair is dropped whole and 99 letters remain.
    const Case cases[] = {
        {{u"Hello: world?!"}, false, u"/home/u/Documents/Hello  world.rtf"},
        {{u"", u"...", u"Second one."}, false, u"/home/u/Documents/Second one.rtf"},
        {{u""}, false, d},
        {{u"  "}, false, d},
        {{u"../../etc/passwd"}, false, u"/home/u/Documents/etc passwd.rtf"},
        {{u".hidden"}, false, u"/home/u/Documents/hidden.rtf"},
        {{u"a/b"}, true, u"a/b"},
        {{longText}, false, u"/home/u/Documents/" + std::u16string(100, u'x') + u".rtf"},
        {{std::u16string(99, u'y') + u"\U0001F600z"}, false, u"/home/u/Documents/" + std::u16string(99, u'y') + u".rtf"},
    };
    for (const auto& c : cases) {
        TDoc doc(false);
        for (const auto& t : c.pars)
            AddPar(doc, t);
        EXPECT_EQ(doc.ProposeFileName(d, c.keep), c.want) << zrv::platform::Utf16ToUtf8(c.pars[0]);
    }
    // The first sentence only, without its closing mark.
    TDoc doc(false);
    AddPar(doc, u"Short. And more");
    EXPECT_EQ(doc.ProposeFileName(d, false), u"/home/u/Documents/Short.rtf");
}

TEST_F(DocTest, InitNewDocumentFillsTheFirstParagraph)
{
    static int prepared = 0;
    TGeneralOptions general;
    general.UsrName = u"Ada";
    TGeneralOptions* const savedGeneral = LiveOptions().General;
    LiveOptions().General = &general;
    // The hook runs in the middle of InitNewDocument and sees the temporary flags: no window, view
    // kept, caret hidden. The checks at the end of the test show that all three have changed again
    // by the time the call returns.
    DocServices.PrepareNewDocument = [](TDoc* d) {
        ++prepared;
        EXPECT_TRUE(d->Flag(dfNoWindow));
        EXPECT_TRUE(d->Flag(dfKeepView));
        EXPECT_FALSE(d->Flag(dfCaretMayShow));
    };
    TDoc doc(false);
    // Set beforehand, so that finding it off inside the hook proves that InitNewDocument switched
    // it off.
    doc.SetFlag(dfCaretMayShow, true);
    doc.InitNewDocument();
    EXPECT_EQ(prepared, 1);
    LiveOptions().General = savedGeneral;
    EXPECT_EQ(doc.Author, u"Ada");
    EXPECT_EQ(doc.LastAuthor, u"Ada");
    EXPECT_GT(doc.CreationTime, 0);
    EXPECT_EQ(doc.RevisionTime, doc.CreationTime);
    TPar* p = doc.Par(0);
    // Length counts text positions. The size code takes room in the encoded content but no
    // position, so the mark alone gives 1.
    EXPECT_EQ(p->Length, 1);
    p->Normalize();
    EXPECT_EQ(p->Content.Length(), 18); // size 20, then the paragraph mark
    EXPECT_EQ(p->LastChar(), chParMark);
    for (TDocFlag n : {dfNewDocument9, dfCaretMayShow, dfUntouched, dfNewDocument7, dfNewNeverSaved, dfNewDocument52})
        EXPECT_TRUE(doc.Flag(n)) << int(n);
    for (TDocFlag n : {dfScrollOriginOnly, dfControlsArranged, dfNoZoomRepaint, dfNoWindow, dfKeepView})
        EXPECT_FALSE(doc.Flag(n)) << int(n);
}

TEST_F(DocTest, ParagraphIndexUsesTheHint)
{
    TDoc doc(false);
    TPar* a = AddPar(doc, u"a");
    TPar* b = AddPar(doc, u"b");
    // AddPar appends after the paragraph the document starts with, so "a" has index 1 and "b"
    // index 2.
    EXPECT_EQ(b->GetIndex(), 2);
    EXPECT_EQ(b->IndexHint, 2);
    doc.Paragraphs->Remove(a);
    // Removing "a" leaves the hint of "b" at 2, which is now past the end. GetIndex must treat it
    // as a starting guess and still find 1.
    EXPECT_EQ(b->GetIndex(), 1);
    // Remove takes the paragraph out of the list without freeing it, so the test has to delete it.
    delete a;
    // A paragraph that knows its document but is not in the paragraph list has no index, which is
    // reported as -1.
    TPar orphan(&doc);
    EXPECT_EQ(orphan.GetIndex(), -1);
}

TEST_F(DocTest, FreeingADocumentFreesWhatItOwns)
{
    // Starts with an empty pool, so the count at the end consists of this document's fragments
    // alone.
    EmptyFragmentPool();
    const int handles = LiveHandleCount();
    TDoc* doc = NewDocWithoutForm();
    // Objects of other units held through the core's members.
    doc->Sections->Add(new TObject);
    doc->Markers->Add(new TObject);
    auto* detached = new TObject;
    // The same object is in both marker lists, so only one of them may free it; a second delete
    // would be caught by the sanitizers.
    doc->Markers->Add(detached);
    doc->DetachedMarkers->Add(detached);
    doc->Shapes->Add(new TObject);
    doc->Pages->Add(new TObject);
    doc->UndoHistory->Add(new TObject);
    // The list made by the constructor is freed by hand, because assigning the new pointer would
    // lose it.
    delete doc->StyleList;
    doc->StyleList = new TStyleList(doc);
    doc->View = TObjectOf<TDocView>(new TObject);
    // This fragment and the one in Reveal below are the "2 more" in the pool count at the end.
    doc->LateFragments[0] = NewCompoundFragment();
    doc->Reveal[0].Fragments->Add(NewCompoundFragment());
    doc->ListOfLists->Add(NewList());
    TPar* p = AddPar(*doc, u"text");
    p->LabelPar = new TPar(doc);
    p->Lines = NewList();
    p->Lines->Add(new TObject);
    p->AddSpellMark(1, 2, 3);
    AddCharFormatToPool(doc, DefaultCharFormat);

    // A safe copy is closed and deleted with the document.
    const std::string dir = zrv::test::ScratchDir();
    const std::string safe = dir + "/safe.tmp";
    // O_EXCL makes the open fail if the file already exists, so the file that must be gone later
    // is the one created here.
    doc->SafeCopyHandle = ::open(safe.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(doc->SafeCopyHandle, 0);
    doc->SafeCopyName = Utf8ToUtf16(safe);
    doc->HasSafeCopy = 1;
    delete doc; // the sanitizers report anything left behind
    struct stat st;
    // A failing stat shows that the file itself was removed, not merely its descriptor closed.
    EXPECT_NE(::stat(safe.c_str(), &st), 0);
    EXPECT_EQ(LiveHandleCount(), handles);
    // Every fragment went back to the pool: 13 selections, 2 post actions, 2 more.
    EXPECT_EQ(FragmentPoolCount(), SelectionCount + 4);
    EmptyFragmentPool();
}

TEST_F(DocTest, ModuleGlobals)
{
    ASSERT_NE(MarkerIndexList, nullptr);
    EXPECT_EQ(MarkerIndexList->Count(), 1);
    EXPECT_EQ(MarkerIndexList->Get(0), nullptr);
    static int layoutPools = 0;
    DocServices.EmptyLayoutPools = [] { ++layoutPools; };
    // Puts one fragment into the pool first; otherwise the zero count below would also hold if
    // nothing had been emptied.
    ReleaseCompoundFragment(NewCompoundFragment());
    EmptyDocumentPools();
    EXPECT_EQ(layoutPools, 1);
    EXPECT_EQ(FragmentPoolCount(), 0);
}

TEST_F(DocTest, CharFormatPoolSharesEqualRecords)
{
    TDoc doc(false);
    TCharFormat a = DefaultCharFormat;
    a[cpSize] = 384;
    TCharFormat b = a;
    b[cpBold] = 1;
    // The return value is the record's index in the pool. An equal record gets the index of the
    // earlier one, even when another record was added in between.
    EXPECT_EQ(AddCharFormatToPool(&doc, a), 0);
    EXPECT_EQ(AddCharFormatToPool(&doc, a), 0);
    EXPECT_EQ(CharFormatPoolCount(&doc), 1);
    EXPECT_EQ(AddCharFormatToPool(&doc, b), 1);
    EXPECT_EQ(AddCharFormatToPool(&doc, a), 0);
    EXPECT_EQ(CharFormatPoolCount(&doc), 2);

    struct Case { int32_t size, kerning, wantSize, wantKerning; };
    // Reading a record back divides the size by 16 and rounds to the nearest whole number, halves
    // upwards: 392 / 16 = 24.5 gives 25, 391 / 16 = 24.4 gives 24 and 8 / 16 = 0.5 gives 1.
    // Positive kerning is treated the same way, 24 / 16 = 1.5 giving 2, while the negative value
    // -8 comes back unchanged.
    const Case cases[] = {{384, 0, 24, 0}, {392, 0, 25, 0}, {391, 160, 24, 10}, {400, -8, 25, -8}, {8, 24, 1, 2}};
    for (const auto& c : cases) {
        TCharFormat f = DefaultCharFormat;
        f[cpSize] = c.size;
        f[cpKerning] = c.kerning;
        const int32_t i = AddCharFormatToPool(&doc, f);
        TCharFormat out{};
        GetPooledCharFormat(&doc, out, i);
        EXPECT_EQ(out[cpSize], c.wantSize) << c.size;
        EXPECT_EQ(out[cpKerning], c.wantKerning) << c.kerning;
        EXPECT_EQ(out[cpScale], 100);
    }
    TCharFormat out{};
    // An index past the pool's end is refused with an exception and does not yield a default
    // format.
    EXPECT_THROW(GetPooledCharFormat(&doc, out, 1000), std::out_of_range);
}

}
