#include "services/app/ZoomDialog.h"

#include "document/Doc.h"
#include "foundation/CharClasses.h"
#include "layout/ViewState.h"
#include "services/app/SpotlightDialog.h"
#include "tests/services/app/OptionsTestEnv.h"

namespace {

using zrv::test::OptionsFixture;

class ZoomSpotlightTest : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        InitCharClasses(1033);
        DocumentModuleStart(1033);
        doc = NewDocWithoutForm();
        ViewOf(*doc);
        target = doc;
        // The zoom command as the view carries it out.
        AppDialogHooks().ZoomTarget = [](int32_t percent, int32_t kind) {
            Calls().push_back({percent, kind});
            target->Zoom = percent;
            ViewOf(*target).ZoomMode = uint8_t(kind);
        };
        Calls().clear();
    }
    void TearDown() override
    {
        delete doc;
        DocumentModuleEnd();
        DoneCharClasses();
        OptionsFixture::TearDown();
    }
    static std::vector<std::pair<int32_t, int32_t>>& Calls()
    {
        static std::vector<std::pair<int32_t, int32_t>> c;
        return c;
    }
    TDoc* doc = nullptr;
    static inline TDoc* target = nullptr;
};

TEST_F(ZoomSpotlightTest, ZoomIsLiveAndCancelPutsItBack)
{
    doc->Zoom = 120;
    ViewOf(*doc).ZoomMode = zmFixed;
    TZoomForm f(nullptr, doc);
    EXPECT_EQ(f.ZoomEdt->Text(), u"120%");
    EXPECT_EQ(f.ZoomEdt->SelLength(), int(f.ZoomEdt->Text().size()));
    f.Radios[6]->SetChecked(true); // two pages
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back(), (std::pair<int32_t, int32_t>{120, zmTwoPages}));
    EXPECT_TRUE(f.Radios[6]->Checked());
    f.ZoomEdt->SetText(u"150");
    EXPECT_EQ(Calls().back(), (std::pair<int32_t, int32_t>{150, zmFixed}));
    f.Radios[1]->SetChecked(true);
    EXPECT_EQ(doc->Zoom, 100);
    f.Restore();
    EXPECT_EQ(Calls().back(), (std::pair<int32_t, int32_t>{120, zmFixed}));
    EXPECT_EQ(doc->Zoom, 120);
}

TEST_F(ZoomSpotlightTest, DraftViewsOfferOnlyWhatFits)
{
    struct TCase {
        int32_t View;
        bool PageWidth, TextWidth, WholePages, TwoPages;
    };
    const TCase cases[] = {
        {vkPrintLayout, true, true, true, true},
        {vkDraft, false, true, false, false},
        {vkDraftWrapped, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.View);
        doc->ViewKind = c.View;
        TZoomForm f(nullptr, doc);
        EXPECT_EQ(f.Radios[3]->Enabled(), c.PageWidth);
        EXPECT_EQ(f.Radios[4]->Enabled(), c.TextWidth);
        EXPECT_EQ(f.Radios[5]->Enabled(), c.WholePages);
        EXPECT_EQ(f.Radios[6]->Enabled(), c.TwoPages);
        EXPECT_TRUE(f.Radios[0]->Enabled());
    }
}

TEST_F(ZoomSpotlightTest, SpotlightFirstUseMessageShowsOnce)
{
    LiveOptions().View->Spotlight = 0xC9;
    TSpotlightForm f(nullptr, 0xC9, 72);
    f.FormActivate();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Before using it for the first time, please choose your desired settings for the Spotlight mode.");
    EXPECT_FALSE(LiveOptions().View->Spotlight & slNotConfigured);
    f.FormActivate();
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ZoomSpotlightTest, SpotlightSettingsBits)
{
    TSpotlightForm f(nullptr, slBlur | slDimStrong, 72);
    EXPECT_TRUE(f.LineRadio->Checked());
    EXPECT_EQ(f.DimCmbBx->ItemIndex(), 2);
    f.DimCmbBx->SetItemIndex(3);
    f.ControlChange(f.DimCmbBx);
    EXPECT_EQ(f.Bits & slDimMask, slDimHeavy);
    f.DimChkBx->SetChecked(false);
    EXPECT_EQ(f.Bits & slDimMask, 0);
    EXPECT_FALSE(f.DimCmbBx->Enabled());
    // No dimming shows "strong" when it comes back.
    EXPECT_EQ(f.DimCmbBx->ItemIndex(), 2);
    f.ParRadio->SetChecked(true);
    EXPECT_TRUE(f.Bits & slParagraph);
    f.HeightChkBx->SetChecked(false);
    EXPECT_EQ(f.Height, 0);
    EXPECT_FALSE(f.HeightEdt->Enabled());
    f.HeightChkBx->SetChecked(true);
    EXPECT_GT(f.Height, 0);
    f.CursorChkBx->SetChecked(true);
    EXPECT_TRUE(f.Bits & slHideCursor);
    const std::u16string sample = TSpotlightForm::SampleText(true);
    EXPECT_NE(sample.find(u"\r\rThis is the current paragraph. \vThis is the current paragraph line.|\vThis"),
              std::u16string::npos);
    EXPECT_EQ(TSpotlightForm::SampleText(false).find(u'|'), std::u16string::npos);
}

}
