#include <gtest/gtest.h>

#include <filesystem>

#include "document/Par.h"
#include "document/WordFrequencies.h"
#include "document/WordList.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "proofing/OverusedData.h"
#include "proofing/ProofingData.h"
#include "proofing/OverusedForm.h"
#include "proofing/OverusedSearch.h"
#include "proofing/Spellcheck.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "tests/support/DocFixture.h"
#include "tests/support/TestSupport.h"

using namespace zrv::test;
using zrv::platform::Utf16ToUtf8;

namespace {

TDoc* g_doc = nullptr;

class OverusedFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        folder = ScratchDir() + "/overused/";
        std::filesystem::create_directories(folder);
        SetOverusedCacheFolder(zrv::platform::Utf8ToUtf16(folder));
        FreeOverusedWordsData();
        saved = GetOptionsHolder()->Overused;
        GetOptionsHolder()->Overused = TOverusedWordsOptions();
        savedServices = ProofingServices;
        savedMsg = MsgHooks();
        savedFreq = WordListServices;
        savedData = &ProofingData();
        savedCustom = OptionsHooks().OverusedCustomData;
        InstallOverusedData();
        g_doc = &b.doc;
        ProofingServices.ActiveDocument = [] { return g_doc; };
        ProofingServices.OpenDocuments = [] { return std::vector<TDoc*>{g_doc}; };
        Boxes.clear();
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            Boxes.push_back(text);
            return 1;
        };
        MsgHooks().SetClipboardText = [](const std::u16string& text) {
            Clip = text;
            return true;
        };
        b.Clear();
    }
    void TearDown() override
    {
        FreeOverusedWordsForm();
        ForgetWordFrequencies(b.doc);
        ProofingServices = savedServices;
        MsgHooks() = savedMsg;
        WordListServices = savedFreq;
        SetProofingData(savedData);
        OptionsHooks().OverusedCustomData = savedCustom;
        FreeOverusedWordsData();
        SetOverusedCacheFolder(u"");
        GetOptionsHolder()->Overused = saved;
        g_doc = nullptr;
    }
    int32_t Para(const char16_t* text)
    {
        TPar* p = NewParagraph(&b.doc);
        p->Format = DefaultParFormat;
        p->AppendCode(cpLanguage, 1033);
        p->AppendText(text);
        p->AppendCode(icSpecial, scParMark);
        return InsertInStory(b.doc, p, stMain);
    }
    std::string Selected()
    {
        std::string out;
        const TCompoundFragment& sel = SelectionOf(b.doc);
        for (int i = 0; HasSelection(b.doc) && i < sel.Count(); ++i)
            out += (i ? "|" : "") + Utf16ToUtf8(GetRangeText(&b.doc, sel.GetRange(i), 0));
        return out;
    }
    struct TBareDoc {
        TDoc doc{false};
        void Clear()
        {
            for (int i = doc.Paragraphs->Count() - 1; i >= 0; --i)
                delete doc.Paragraphs.At(i);
            doc.Paragraphs->Clear();
            doc.StorySize[stMain] = 0;
        }
    } b;
    std::string folder;
    TOverusedWordsOptions saved;
    TProofingServices savedServices;
    TMsgHooks savedMsg;
    TWordListServices savedFreq;
    TProofingData* savedData = nullptr;
    decltype(TOptionsHooks::OverusedCustomData) savedCustom = nullptr;
    static inline std::vector<std::string> Boxes;
    static inline std::u16string Clip;
};

TEST_F(OverusedFormTest, RepetitionsPageFindsAndIgnores)
{
    Para(u"A dog saw a dog.");
    SetDocPos(0, 0, b.doc.Caret);
    ShowOverusedWords();
    TOverusedWordsForm* f = OverusedWordsFormIfAny();
    ASSERT_TRUE(f);
    EXPECT_EQ(Utf16ToUtf8(f->Caption()), "Overused Words");
    EXPECT_EQ(f->MinDistUpDnEdt->Value(), 15);
    EXPECT_TRUE(f->InflectChkBx->Checked()) << "0x5B holds bit 0x01";
    EXPECT_TRUE(f->HomophoneChkBx->Checked());
    EXPECT_FALSE(f->IgnoreBtn->Enabled());
    f->NextBtn->Click();
    EXPECT_EQ(Selected(), "dog|dog");
    EXPECT_TRUE(f->IgnoreBtn->Enabled());
    f->IgnoreBtn->Click();
    EXPECT_EQ(Selected(), "");
    EXPECT_TRUE(GetOverusedWordsLangData(1033).ignoredPairs.Has("dog,dog"));
    SetDocPos(0, 0, b.doc.Caret);
    f->NextBtn->Click();
    EXPECT_EQ(Boxes, std::vector<std::string>{"No word repetitions."});

    // An invalid distance: the edit's validation message, no search.
    MsgBoxes.Suppressed = true;
    f->MinDistUpDnEdt->SetText(u"0");
    SetDocPos(0, 0, b.doc.Caret);
    f->NextBtn->Click();
    MsgBoxes.Suppressed = false;
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(GetOptionsHolder()->Overused.MinDistance, 15);

    f->HomophoneChkBx->SetChecked(false);
    f->HomophoneChkBx->Click();
    EXPECT_FALSE(GetOptionsHolder()->Overused.Flags & owHomophones);
    EXPECT_FALSE(f->HomophoneBtn->Enabled());
}

TEST_F(OverusedFormTest, OverlongSentencesPage)
{
    Para(u"Short one. This sentence has six words here. End.");
    SetDocPos(0, 0, b.doc.Caret);
    ShowOverusedWords();
    TOverusedWordsForm* f = OverusedWordsFormIfAny();
    f->Pages->SetActivePage(f->SentencesPage);
    f->SentSizeEdt->SetValue(6);
    f->SentNextBtn->Click();
    EXPECT_EQ(Selected(), "This sentence has six words here.");
    EXPECT_EQ(GetOptionsHolder()->Overused.SentSize, 6);
    f->SentNextBtn->Click();
    EXPECT_EQ(Boxes, std::vector<std::string>{"No overlong sentences."});
}

TEST_F(OverusedFormTest, FrequenciesPageListsSelectsAndExports)
{
    Para(u"cat dog cat bird cat dog");
    SetDocPos(0, 0, b.doc.Caret);
    ShowOverusedWords();
    TOverusedWordsForm* f = OverusedWordsFormIfAny();
    f->Pages->SetActivePage(f->FrequenciesPage);
    f->RefreshFrequencies(false);
    ASSERT_EQ(f->WordLstBx->Items(), (std::vector<std::u16string>{u"cat", u"cat dog", u"dog", u"bird"}));
    EXPECT_EQ(Utf16ToUtf8(f->WordLstBx->Items()[0]), "cat");
    EXPECT_EQ(f->WordLstBx->ItemIndex(), 0);
    EXPECT_TRUE(f->AddUnwantedBtn->Enabled());
    EXPECT_FALSE(f->RmvUnwantedBtn->Enabled());
    f->SelAllBtn->Click();
    EXPECT_EQ(Selected(), "cat|cat|cat");
    SetDocPos(0, 5, b.doc.Caret);
    CancelSelection(b.doc, 0);
    f->FindWordBtn2->Click();
    EXPECT_EQ(Selected(), "cat");
    EXPECT_EQ(b.doc.Caret.Offset, 8);
    f->FindWordBtn1->Click();
    EXPECT_EQ(b.doc.Caret.Offset, 0);

    f->WordLstBx->SetItemIndex(2);
    f->ToolBtns[0]->Click();
    EXPECT_TRUE(GetOptionsHolder()->Overused.Flags & owAlphabetic);
    EXPECT_EQ(Utf16ToUtf8(f->WordLstBx->Items()[0]), "bird");
    EXPECT_EQ(Utf16ToUtf8(f->WordLstBx->Items()[size_t(f->WordLstBx->ItemIndex())]), "dog")
        << "the selected entry stays selected";

    f->AddUnwantedBtn->Click();
    EXPECT_TRUE(GetOverusedWordsLangData(1033).unwantedWords.Has("dog"));
    EXPECT_TRUE(f->RmvUnwantedBtn->Enabled());
    f->SendToClipboardMenuItemClick(nullptr);
    EXPECT_EQ(Utf16ToUtf8(Clip), "dog\t2\r\nbird\t1\r\ncat\t3\r\ncat dog\t2") << "unwanted first (bit 0x08 of 0x5B)";
}

TEST_F(OverusedFormTest, EscThenResume)
{
    Para(u"one two one");
    ShowOverusedWords();
    TOverusedWordsForm* f = OverusedWordsFormIfAny();
    WordListServices.PumpAndTestEsc = [] { return true; };
    f->Pages->SetActivePage(f->FrequenciesPage);
    f->RefreshFrequencies(false);
    EXPECT_TRUE(f->AbortedPnl->Visible());
    EXPECT_FALSE(f->WordLstBx->Visible());
    EXPECT_FALSE(f->SelAllBtn->Enabled());
    EXPECT_EQ(Utf16ToUtf8(f->AbortedLbl->Caption()), "Operation aborted by user.");
    WordListServices.PumpAndTestEsc = [] { return false; };
    f->ResumeBtn->Click();
    EXPECT_FALSE(f->AbortedPnl->Visible());
    EXPECT_EQ(f->WordLstBx->Count(), 2);
}

}
