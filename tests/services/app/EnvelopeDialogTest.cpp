// The Envelopes dialog: the size list and position labels, the checks
// before printing, and where the feed methods put an envelope on a sheet.
#include "services/app/EnvelopeDialog.h"

#include "foundation/Constants.h"
#include "foundation/Units.h"
#include "services/app/EnvelopePrint.h"
#include "tests/services/app/OptionsTestEnv.h"

namespace {

using zrv::platform::Utf8ToUtf16;

class EnvelopeDialogTest : public zrv::test::OptionsFixture {
protected:
    // Returns the live options, so tests see what the form writes into them without closing the
    // dialog.
    TEnvelopeOptions& Env() { return GetOptionsHolder()->Envelopes; }
};

TEST_F(EnvelopeDialogTest, DefaultPositionsAreLabelledWithTheirLengths)
{
    TEnvelopeForm f(nullptr, nullptr);
    EXPECT_EQ(f.Mode, emSingle);
    EXPECT_FALSE(f.SelectedRb->Enabled());
    // Taken from an envelope of 9360 by 5220 twips: 40% of the width is 3744, 50% of the height
    // 2610, and 10% of each 936 and 522. Even positions in the list belong to the width and odd
    // ones to the height.
    const int32_t lengths[4] = {3744, 2610, 936, 522};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::u16string which = i % 2 == 0 ? u"of width (" : u"of height (";
        EXPECT_EQ(f.PosLbls[i]->Caption(), which + FormatTwipsInUnit(lengths[i]) + u")");
    }
    EXPECT_EQ(f.SizeCmbBx->Count(), int(PaperSizeCount - FirstEnvelopeSize));
    // The list leaves out the paper sizes before the first envelope, so an item index needs that
    // offset added to become an index of the table.
    EXPECT_EQ(f.SizeCmbBx->ItemIndex() + int(FirstEnvelopeSize), FindEnvelopeSize(9360, 5220));
}

TEST_F(EnvelopeDialogTest, UnmatchedSizeShowsCustomUntilASizeIsChosen)
{
    TEnvelopeForm f(nullptr, nullptr);
    const int envelopes = int(PaperSizeCount - FirstEnvelopeSize);
    f.WidthEdt->SetTwips(10000);
    // Compared with what the field reads back and not with 10000, so the check does not depend on
    // the field keeping that exact number of twips.
    EXPECT_EQ(Env().Width, f.WidthEdt->GetTwips());
    ASSERT_EQ(f.SizeCmbBx->Count(), envelopes + 1);
    EXPECT_EQ(f.SizeCmbBx->Items().back(), u"custom");
    // "custom" is appended after the real sizes, so their indexes stay the same while it is shown.
    EXPECT_EQ(f.SizeCmbBx->ItemIndex(), envelopes);
    EXPECT_EQ(f.PosLbls[0]->Caption(), u"of width (" + FormatTwipsInUnit(MulDiv(Env().Width, 4000, 10000)) + u")");
    // Another unmatched size keeps one "custom".
    f.HeightEdt->SetTwips(6000);
    EXPECT_EQ(f.SizeCmbBx->Count(), envelopes + 1);
    // Choosing a size sets the longer side as the width.
    f.SizeCmbBx->SetItemIndex(1);
    f.SizeChange();
    // Item 1 is the second envelope of the table. The table may list a size upright, hence the
    // larger side for the width and the smaller for the height below.
    const TPaperSizeRec& p = PaperSizeTable[FirstEnvelopeSize + 1];
    EXPECT_EQ(Env().Width, std::max(p.Width, p.Height));
    EXPECT_EQ(Env().Height, std::min(p.Width, p.Height));
    // With a matching size "custom" is taken out again.
    EXPECT_EQ(f.SizeCmbBx->Count(), envelopes);
    EXPECT_EQ(f.SizeCmbBx->ItemIndex(), 1);
}

TEST_F(EnvelopeDialogTest, PrintAndAddCheckTheAddressesFirst)
{
    TEnvelopeForm f(nullptr, nullptr);
    struct Case {
        const char* what;
        const char16_t* delivery;
        const char16_t* ret;
        bool omit;
        // Null means that the addresses pass and no message may appear.
        const char* message;
    };
    // A delivery address made of a line break alone counts as blank, and an empty return address
    // is accepted only when it is omitted.
    const Case cases[] = {
        {"no delivery address", u"\r\n", u"Me", false, "This value cannot be blank."},
        {"no return address", u"Ada", u"", false, "Please specify return address, or check the \"Omit\" box."},
        {"return omitted", u"Ada", u"", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes().clear();
        f.DeliveryMemo->SetText(c.delivery);
        f.ReturnMemo->SetText(c.ret);
        f.OmitChkBx->SetChecked(c.omit);
        EXPECT_EQ(Env().Flags[0], c.omit ? 1 : 0);
        f.AddBtnClick();
        if (c.message) {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0], c.message);
            // A refused job must leave the result at mrNone, since another value would close the
            // dialog before the address can be corrected.
            EXPECT_EQ(f.ModalResult, mrNone);
        } else {
            EXPECT_TRUE(f.ValidateJob());
            EXPECT_TRUE(Boxes().empty());
        }
    }
    // Several addressees need chosen entries.
    f.ReturnMemo->SetText(u"Me\r\nHere");
    f.SetMode(emSeveral);
    Boxes().clear();
    EXPECT_FALSE(f.ValidateJob());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "No addresses are currently selected. Please select addresses and try again.");
    EXPECT_EQ(f.CreateRb->Caption(), u"&Delivery addresses:");
    // Every button keeps the return address, lines as "||".
    f.StoreReturn();
    EXPECT_EQ(Env().RetAddr, u"Me||Here");
}

TEST_F(EnvelopeDialogTest, FeedMethodsPlaceTheEnvelopeOnTheSheet)
{
    // Feeds 0 to 2 move the envelope across the sheet: left, centred at (200 - 100) / 2 = 50, and
    // right at 100. Feeds 3 to 5 move it along the height, centred at (300 - 60) / 2 = 120, and
    // turning the envelope face up swaps the ends 0 and 240 of feeds 3 and 5.
    struct Case {
        int feed;
        bool faceUp;
        POINT at;
    };
    // A 100 x 60 envelope on a 200 x 300 sheet.
    const Case cases[] = {
        {0, false, {0, 0}},  {1, false, {50, 0}},  {2, true, {100, 0}}, {3, true, {0, 240}},
        {3, false, {0, 0}},  {4, false, {0, 120}}, {5, false, {0, 240}}, {5, true, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.feed << (c.faceUp ? " up" : " down"));
        const POINT p = EnvelopeOffset(c.feed, c.faceUp, 200, 300, 100, 60);
        EXPECT_EQ(p.x, c.at.x);
        EXPECT_EQ(p.y, c.at.y);
        // The feeds that move the envelope along the height are the ones that use a landscape
        // sheet.
        EXPECT_EQ(EnvelopeSheetLandscape(c.feed), c.feed >= 3);
    }
}

} // namespace
