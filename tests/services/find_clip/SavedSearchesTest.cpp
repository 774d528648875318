// Saved searches: the stored header, the RTF form, names and batches.
#include "services/find_clip/SavedSearches.h"

#include "document/Undo.h"
#include "platform/Unicode.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindWindow.h"
#include "tests/editing/OpsFixture.h"
#include "tests/formats/native/RtfWriteTestUtil.h"

namespace {

using zrv::platform::Utf16ToUtf8;

TEST(SavedSearchHeader, FlagsThenName)
{
    TSavedSearch s;
    s.Name = u"Dates";
    s.Flags = foExact | foWildcards;
    EXPECT_EQ(SavedSearchHeader(s), u"41010Dates");
    TSavedSearch r;
    ASSERT_TRUE(ReadSavedSearchHeader(u"41010Dates", r));
    EXPECT_EQ(r.Name, u"Dates");
    EXPECT_EQ(r.Flags, foExact | foWildcards);
    EXPECT_EQ(r.More, 0);
    // Five flag characters: the name starts behind the fifth.
    ASSERT_TRUE(ReadSavedSearchHeader(u"501011Name", r));
    EXPECT_EQ(r.Name, u"Name");
    EXPECT_EQ(r.More, 1);
    EXPECT_FALSE(ReadSavedSearchHeader(u"4101", r));
    EXPECT_FALSE(ReadSavedSearchHeader(u"31010Dates", r));
}

TEST(SavedSearchNames, BarsAndBlanksAreRefused)
{
    EXPECT_EQ(CheckSearchName(u"   ", nullptr), "This value cannot be blank.");
    EXPECT_EQ(CheckSearchName(u"a|b", nullptr), "'|' not allowed.");
    const std::vector<std::u16string> batches{u"Tidy|one|two"};
    EXPECT_EQ(CheckBatchName(batches, u"tidy", nullptr), "A Batch Find & Replace with this name already exists.");
    const std::u16string keep = u"Tidy";
    EXPECT_EQ(CheckBatchName(batches, u"tidy", &keep), "");
    EXPECT_EQ(CheckBatchName(batches, u"x|y", nullptr), "'|' not allowed.");
    EXPECT_EQ(SplitBatch(u"Tidy|one|two"), (std::vector<std::u16string>{u"Tidy", u"one", u"two"}));
}

TEST(SavedSearchDescription, LinesAndOptions)
{
    TSavedSearch s;
    s.FindText = u"cat";
    s.ReplaceText = u"dog";
    s.Flags = foExact | foWholeWords;
    EXPECT_EQ(DescribeSavedSearch(s),
              u"Find what:\r\ncat\r\n\r\nReplace with:\r\ndog\r\n\r\nOptions: whole words, exact match.");
}

class SavedSearchesTest : public OpsFixture {
protected:
    zrv::test::DocumentUnits Units;
    void SetUp() override
    {
        OpsFixture::SetUp();
        FindWindowState() = TFindWindowState{};
        SearchOptions.Flags = 0;
        SavedSearches().clear();
    }
    void TearDown() override
    {
        SavedSearches().clear();
        OpsFixture::TearDown();
    }
};

TEST_F(SavedSearchesTest, TheRtfFormReadsBack)
{
    TSavedSearch a;
    a.Name = u"Dates";
    a.Flags = foExact | foWildcards;
    a.FindText = u"[0-9]{4}";
    a.ReplaceText = u"<^&>";
    TSavedSearch b;
    b.Name = u"Plain";
    b.More = 1;
    b.FindText = u"colour";
    const std::string rtf = SavedSearchesToRtf({a, b});
    ASSERT_FALSE(rtf.empty());
    EXPECT_EQ(rtf.find('\n'), std::string::npos);
    const std::vector<TSavedSearch> back = SavedSearchesFromRtf(rtf);
    ASSERT_EQ(back.size(), 2u) << rtf;
    EXPECT_EQ(back[0].Name, u"Dates");
    EXPECT_EQ(back[0].FindText, u"[0-9]{4}");
    EXPECT_EQ(back[0].ReplaceText, u"<^&>");
    EXPECT_EQ(back[0].Flags, foExact | foWildcards);
    EXPECT_EQ(back[1].More, 1);
    EXPECT_TRUE(SavedSearchesFromRtf("{\\rtf1 bad\\par}").empty());
}

TEST_F(SavedSearchesTest, ABatchOverThreeDocumentsGivesOneTotalAndOneUndoEach)
{
    TSavedSearch one;
    one.Name = u"one";
    one.FindText = u"cat";
    one.ReplaceText = u"dog";
    one.More = 1;
    TSavedSearch two;
    two.Name = u"two";
    two.FindText = u"red";
    two.ReplaceText = u"blue";
    two.More = 1;
    SavedSearches() = {one, two};
    Build({u"cat red cat"});
    TDoc* second = NewDocWithoutForm();
    second->RecordsUndo = 1;
    TDoc* third = NewDocWithoutForm();
    third->RecordsUndo = 1;
    for (TDoc* d : {second, third}) {
        d->Par(0)->AppendText(u"red cat");
        d->Par(0)->AppendCode(icSpecial, scParMark);
        d->Par(0)->Normalize();
    }
    int32_t total = 0;
    std::u16string missing;
    // Each document comes forward in turn, last first.
    static std::vector<TDoc*> activated;
    activated.clear();
    const TFindCommandServices keptServices = FindCommandServices;
    FindCommandServices.ActivateDoc = [](TDoc& d) { activated.push_back(&d); };
    const bool ran = RunBatch(u"Both|one|two", {doc, second, third}, total, missing);
    FindCommandServices = keptServices;
    ASSERT_TRUE(ran);
    EXPECT_EQ(activated, (std::vector<TDoc*>{third, second, doc}));
    EXPECT_EQ(total, 7);
    EXPECT_EQ(Text(0), u"dog blue dog");
    EXPECT_EQ(zrv::test::ParText(*second->Par(0)), u"blue dog");
    UndoStep(second, true);
    EXPECT_EQ(zrv::test::ParText(*second->Par(0)), u"red cat");
    UndoStep(doc, true);
    EXPECT_EQ(Text(0), u"cat red cat");
    EXPECT_FALSE(RunBatch(u"Both|one|gone", {doc}, total, missing));
    EXPECT_EQ(missing, u"gone");
    for (TDoc* d : {second, third}) {
        ForgetSearchState(d);
        delete d;
    }
    ForgetSearchState(doc);
}

TEST_F(SavedSearchesTest, SaveSearchAsRefusesBarsAndAsksBeforeReplacing)
{
    TSavedSearch a;
    a.Name = u"Dates";
    SavedSearches() = {a};
    EXPECT_FALSE(AcceptSaveSearchName(u"a|b"));
    EXPECT_EQ(Messages().back(), "'|' not allowed.");
    EXPECT_FALSE(AcceptSaveSearchName(u"  "));
    EXPECT_EQ(Messages().back(), "This value cannot be blank.");
    Answer() = mrNo;
    EXPECT_FALSE(AcceptSaveSearchName(u"dates"));
    Answer() = mrYes;
    EXPECT_TRUE(AcceptSaveSearchName(u"dates"));
    EXPECT_TRUE(AcceptSaveSearchName(u"Other"));
}

} // namespace
