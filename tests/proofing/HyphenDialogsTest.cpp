#include <gtest/gtest.h>

#include "foundation/MsgIntf.h"
#include "foundation/Settings.h"
#include "platform/App.h"
#include "platform/Unicode.h"
#include "proofing/HyphenDialogs.h"
#include "proofing/HyphenManual.h"
#include "proofing/Hyphenation.h"
#include "tests/foundation/Later.h"
#include "tests/foundation/ShowsWhole.h"
#include "tests/foundation/WhenShown.h"
#include "tests/support/PixelCanvas.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using namespace zrv::test;

namespace {

// Dialogs over one language's data made for the test; message boxes
// answered by `Answer` and counted.
class HyphenDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        FreeHyphManager();
        savedMsg = MsgHooks();
        Boxes = 0;
        MsgHooks().MessageBox = [](const std::string& text, int, uint16_t) {
            ++Boxes;
            LastBox = text;
            return Answer;
        };
        MsgHooks().OptionalMessage = [](const std::string& text, int, int number) {
            ++Boxes;
            LastBox = text;
            LastOptional = number;
            return Answer;
        };
        // A language without a spell checker: data without patterns.
        data = &GetHyphManager().GetLangData(0x0436);
        data->SetExceptionLines({u"ta-ble", u"hy-phen-ation"});
    }
    void TearDown() override
    {
        zrv::test::EndWhenShown();
        MsgHooks() = savedMsg;
        FreeHyphManager();
    }

    TLangHyphData* data = nullptr;
    TMsgHooks savedMsg;
    static inline int Boxes = 0;
    static inline int Answer = mrYes;
    static inline int LastOptional = 0;
    static inline std::string LastBox;
};

TEST_F(HyphenDialogsTest, NormalisedPatterns)
{
    TCustomizeHyphForm f(nullptr, *data);
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"  com--bi-na-tion-  ", u"com-bi-na-tion"},
        {u"com---bi-na-tion", u"com-bi-na-tion"},
        {u"-com\u00ADbi-na-tion", u"com-bi-na-tion"},
        {u"---", u""},
    };
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(Utf16ToUtf8(typed));
        f.PatternEdt->SetText(typed);
        EXPECT_EQ(f.GetPatternText(), expected);
    }
}

// With the desktop's own fonts the explanation wraps to more lines than
// the fixed places allowed, and the button captions are wider.
TEST_F(HyphenDialogsTest, BothDialogsShowTheirControlsWhole)
{
    {
        SCOPED_TRACE("customisation");
        TCustomizeHyphForm f(nullptr, *data);
        zrv::test::ExpectShowsWhole(&f);
    }
    {
        SCOPED_TRACE("options");
        THyphOptForm f(nullptr, *data);
        zrv::test::ExpectShowsWhole(&f);
    }
}

TEST_F(HyphenDialogsTest, AddReplaceAndDelete)
{
    TCustomizeHyphForm f(nullptr, *data);
    EXPECT_EQ(f.PatternLstBx->Items(), (std::vector<std::u16string>{u"hy-phen-ation", u"ta-ble"}));
    // A new word goes in at its sorted place.
    f.PatternEdt->SetText(u"com-bi-na-tion");
    EXPECT_TRUE(f.AddBtn->Enabled());
    EXPECT_EQ(f.AddBtn->Caption(), u"&Add");
    f.AddBtnClick();
    EXPECT_EQ(f.PatternLstBx->Items(), (std::vector<std::u16string>{u"com-bi-na-tion", u"hy-phen-ation", u"ta-ble"}));
    EXPECT_FALSE(f.AddBtn->Enabled());
    // The same letters with other hyphens replace the entry.
    f.PatternEdt->SetText(u"hyph-en-a-tion");
    EXPECT_EQ(f.PatternLstBx->ItemIndex(), 1);
    EXPECT_EQ(f.AddBtn->Caption(), u"&Replace");
    f.AddBtnClick();
    EXPECT_EQ(f.PatternLstBx->Items()[1], u"hyph-en-a-tion");
    // Another capitalisation of an entry enables the button and replaces it.
    f.PatternEdt->SetText(u"Ta-ble");
    EXPECT_TRUE(f.AddBtn->Enabled());
    EXPECT_EQ(f.AddBtn->Caption(), u"&Replace");
    f.AddBtnClick();
    EXPECT_EQ(f.PatternLstBx->Items()[2], u"Ta-ble");
    EXPECT_EQ(f.PatternLstBx->Count(), 3);
    // Delete selects the entry that took the place and copies it into the edit.
    f.PatternLstBx->SetItemIndex(1);
    f.DelBtnClick();
    EXPECT_EQ(f.PatternLstBx->Items(), (std::vector<std::u16string>{u"com-bi-na-tion", u"Ta-ble"}));
    EXPECT_EQ(f.PatternLstBx->ItemIndex(), 1);
    EXPECT_EQ(f.PatternEdt->Text(), u"Ta-ble");
    f.DelBtnClick();
    EXPECT_EQ(f.PatternLstBx->ItemIndex(), 0);
    EXPECT_EQ(f.PatternEdt->Text(), u"com-bi-na-tion");
}

TEST_F(HyphenDialogsTest, LoadingAFileReplacesTheList)
{
    TCustomizeHyphForm f(nullptr, *data);
    const std::string path = ScratchDir() + "/patterns.txt";
    WriteBytes(path, "\xEF\xBB\xBFzeb-ra\r\n\xC3\xA4p-fel\r\nap-ple\n");
    f.PatternEdt->SetText(u"typed");
    f.LoadFromFile(Utf8ToUtf16(path));
    EXPECT_EQ(f.PatternLstBx->Items(), (std::vector<std::u16string>{u"\u00E4p-fel", u"ap-ple", u"zeb-ra"}));
    EXPECT_EQ(f.PatternEdt->Text(), u"");
    EXPECT_EQ(f.KeyObjects, (std::vector<int32_t>{1, 2, 0}));
    // And back out, with a mark because of the non-ASCII letter.
    const std::string out = ScratchDir() + "/saved.txt";
    ASSERT_TRUE(f.SaveToFile(Utf8ToUtf16(out)));
    EXPECT_EQ(ReadBytes(out), "\xEF\xBB\xBF\xC3\xA4p-fel\r\nap-ple\r\nzeb-ra");
}

TEST_F(HyphenDialogsTest, ClosingWithAPatternNotAddedAsksFirst)
{
    zrv::test::WhenShown<TCustomizeHyphForm>([](TCustomizeHyphForm* f) {
        Later(f, [f] {
            f->PatternEdt->SetText(u"new-word");
            Answer = mrNo;
            f->OKBtn->Click();
            EXPECT_EQ(Boxes, 1);
            EXPECT_EQ(LastBox, "Are you sure that you want to close this dialog without adding the \"new-word\" pattern?");
            EXPECT_EQ(f->ModalResult, mrNone);
            f->AddBtnClick();
            f->OKBtn->Click();
            EXPECT_EQ(Boxes, 1);
        });
    });
    EXPECT_TRUE(ShowCustomizeHyphenation(*data, u""));
    EXPECT_EQ(data->exceptionForms, (std::vector<std::u16string>{u"hy-phen-ation", u"new-word", u"ta-ble"}));
    std::vector<int32_t> points;
    data->GetBreakPoints(u"Newword", points);
    EXPECT_EQ(points, (std::vector<int32_t>{3}));
}

TEST_F(HyphenDialogsTest, OptionsDialogValuesAndCancel)
{
    // OK: the values come back; 0 typed into the limit shows "No limit".
    zrv::test::WhenShown<THyphOptForm>([](THyphOptForm* f) {
        EXPECT_EQ(f->HyphLimitEdt->Text(), u"No limit");
        f->HyphLimitEdt->SetText(u"3");
        f->HyphLimitEdt->SetText(u"0");
        EXPECT_EQ(f->HyphLimitEdt->Text(), u"No limit");
        f->HyphLimitEdt->SetText(u"4");
        f->CapsBx->SetChecked(false);
        Later(f, [f] { f->Buttons()->OkButton->Click(); });
    });
    THyphOptValues v{true, true, 360, 0};
    EXPECT_EQ(RunHyphenationOptions(v, 0x0436), 0);
    EXPECT_TRUE(v.Automatic);
    EXPECT_FALSE(v.Capitals);
    EXPECT_EQ(v.Zone, 360);
    EXPECT_EQ(v.Limit, 4);

    // Cancel after the customisation added an exception: the exception goes.
    zrv::test::WhenShown<TCustomizeHyphForm>([](TCustomizeHyphForm* f) {
        Later(f, [f] {
            f->PatternEdt->SetText(u"dog-house");
            f->AddBtnClick();
            f->OKBtn->Click();
        });
    });
    zrv::test::WhenShown<THyphOptForm>([](THyphOptForm* f) {
        Later(f, [f] {
            f->CustBtnClick();
            Later(f, [f] { f->Buttons()->CancelButton->Click(); });
        });
    });
    v = THyphOptValues{false, true, 720, 2};
    EXPECT_EQ(RunHyphenationOptions(v, 0x0436), 1);
    EXPECT_EQ(data->exceptionForms, (std::vector<std::u16string>{u"hy-phen-ation", u"ta-ble"}));
    EXPECT_EQ(v.Limit, 2);
}

TEST_F(HyphenDialogsTest, ManualAsksToSwitchAutomaticOff)
{
    int rounds = 0;
    zrv::test::WhenShown<THyphOptForm>([&](THyphOptForm* f) {
        Later(f, [f, &rounds] {
            Answer = mrNo;
            f->ManBtnClick();
            EXPECT_EQ(LastOptional, 22);
            EXPECT_EQ(f->ModalResult, mrNone);
            EXPECT_TRUE(f->AutoBx->Checked());
            Answer = mrYes;
            f->ManBtnClick();
            ++rounds;
        });
    });
    THyphOptValues v{true, true, 360, 0};
    EXPECT_EQ(RunHyphenationOptions(v, 0x0436), 2);
    EXPECT_EQ(rounds, 1);
    EXPECT_FALSE(v.Automatic);
}

// The box shows the word; its lines and markers are checked in pixels.
struct TBoxProbe : THyphenationBox {
    using THyphenationBox::PaintWindow;
    using THyphenationBox::THyphenationBox;
};

TEST_F(HyphenDialogsTest, ManualDialogChoosesBreaks)
{
    TManualHyphForm f(nullptr, 1033);
    auto* box = new TBoxProbe(&f, &f);
    box->SetParent(&f);
    f.Box = box;
    box->word = u"hyphenation";
    box->suggestions = {2, 6};
    box->leadingFixed = 3;
    box->trailingFixed = 2;
    box->Measure();
    ASSERT_EQ(box->boundaries.size(), 12u);
    // No suggestion in range (4..9 here is only 6): choosing 6.
    box->SetBreak(6);
    EXPECT_EQ(box->chosen, 6);
    EXPECT_TRUE(f.YesBtn->Enabled());
    // Outside the range: moved to its nearest end.
    box->SetBreak(1);
    EXPECT_EQ(box->chosen, 4);
    box->SetBreak(11);
    EXPECT_EQ(box->chosen, 9);
    box->SetBreak(-1);
    EXPECT_FALSE(f.YesBtn->Enabled());
    EXPECT_TRUE(f.NoBtn->Default);
    // A click picks the nearer boundary; a tie the left one.
    const int b5 = box->boundaries[5] + 4, b6 = box->boundaries[6] + 4;
    box->ClickAt(b5 + 1);
    EXPECT_EQ(box->chosen, 5);
    box->ClickAt(b6 - 1);
    EXPECT_EQ(box->chosen, 6);
    box->ClickAt(0); // left of the first character: nothing
    EXPECT_EQ(box->chosen, 6);

    // Paint: red at the suggestion 2's boundary + 3, the chosen break 6 in
    // blue markers with a red line (a suggestion).
    const int w = box->boundaries.back() + 8, h = box->TextHeight() + 8;
    box->SetBounds(0, 0, w, h);
    TPixelCanvas canvas(w, h);
    box->PaintWindow(canvas.dc);
    const int x2 = box->boundaries[2] + 3, x6 = box->boundaries[6] + 3;
    EXPECT_EQ(canvas.At(x2, 3), 0x0000FFu);
    EXPECT_EQ(canvas.At(x6, 5), 0xFF0000u);      // the top triangle's stem
    EXPECT_EQ(canvas.At(x6 - 4, 0), 0xFF0000u);  // its widest row
    EXPECT_EQ(canvas.At(x6 + 4, h - 1), 0xFF0000u);
    EXPECT_EQ(canvas.At(x6, h / 2), 0x0000FFu);  // the line of a suggested break
    EXPECT_EQ(canvas.At(box->boundaries[2] + 1, 4), 0xC0C0C0u); // leading strip
    box->SetBreak(5);
    canvas.Clear();
    box->PaintWindow(canvas.dc);
    const int x5 = box->boundaries[5] + 3;
    EXPECT_EQ(canvas.At(x5, h / 2), 0xFF0000u);  // blue: not a suggestion
}

TEST_F(HyphenDialogsTest, ManualDialogWithoutSuggestionInRange)
{
    zrv::test::WhenShown<TManualHyphForm>([](TManualHyphForm* f) {
        EXPECT_EQ(f->Box->chosen, -1);
        EXPECT_FALSE(f->YesBtn->Enabled());
        EXPECT_TRUE(f->NoBtn->Default);
        EXPECT_FALSE(f->Lbl2->Visible() && f->Box->suggestions.empty());
        Later(f, [f] { f->NoBtn->Click(); });
    });
    int32_t chosen = 7;
    EXPECT_TRUE(ShowManualHyphenation(u"hyphenation", 1033, {2}, chosen, 2, 3));
    EXPECT_EQ(chosen, -1);
    zrv::test::WhenShown<TManualHyphForm>([](TManualHyphForm* f) {
        EXPECT_EQ(f->Box->chosen, 6);
        Later(f, [f] { f->YesBtn->Click(); });
    });
    EXPECT_TRUE(ShowManualHyphenation(u"hyphenation", 1033, {2, 6, 10}, chosen, 2, 3));
    EXPECT_EQ(chosen, 6);
    zrv::test::WhenShown<TManualHyphForm>([](TManualHyphForm* f) { Later(f, [f] { f->CancelBtn->Click(); }); });
    EXPECT_FALSE(ShowManualHyphenation(u"hyphenation", 1033, {2, 6}, chosen, 2, 3));
}

}
