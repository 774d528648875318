#include <string>

#include "dialogs/TextConvDialog.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using zrv::test::DialogFixture;

class TextConvDialogTest : public DialogFixture {};

TEST_F(TextConvDialogTest, OpeningPreviewsTheBytesAsTheChosenEncodingReadsThem)
{
    const std::string bytes = "caf\xc3\xa9\nend"; // "café" in UTF-8
    TTextConvParams p;
    p.Mode = 0;
    p.Data = bytes.data();
    p.DataSize = int32_t(bytes.size());
    p.Encoding = teUtf8;
    TTextConvForm f(p);
    EXPECT_EQ(f.Caption(), u"File Conversion");
    EXPECT_EQ(f.MainLbl->Caption(), u"Choose the &encoding of the text document:");
    EXPECT_FALSE(f.CRLFCmbBx->Visible());
    EXPECT_EQ(f.LstBx->Count(), 12);
    EXPECT_EQ(f.LstBx->ItemIndex(), teUtf8);
    // The memo keeps line ends as LF.
    EXPECT_EQ(f.PreviewMemo->Text(), u"caf\u00e9\nend");
    EXPECT_TRUE(f.PreviewMemo->ReadOnly());

    f.LstBx->SetItemIndex(teCp1252);
    f.ControlChange();
    EXPECT_EQ(f.Params.Encoding, teCp1252);
    EXPECT_EQ(f.PreviewMemo->Text(), u"caf\u00c3\u00a9\nend");
}

TEST_F(TextConvDialogTest, SavingOffersLineEndsAndKeepsTheChoicesOnOkOnly)
{
    const std::u16string text = u"a\u0142b\r";
    TTextConvParams p;
    p.Mode = 1;
    p.Data = text.data();
    p.DataSize = int32_t(text.size() * 2);
    p.Encoding = teUtf8Bom;
    p.LineEnds = leLf;
    {
        TTextConvForm f(p);
        EXPECT_EQ(f.MainLbl->Caption(), u"Choose the &encoding to save the document in:");
        EXPECT_TRUE(f.CRLFCmbBx->Visible());
        EXPECT_EQ(f.CRLFCmbBx->ItemIndex(), leLf);
        EXPECT_EQ(f.PreviewMemo->Text(), u"a\u0142b\n");
        // What Western European cannot keep shows as the preview will save it.
        f.LstBx->SetItemIndex(teCp1252);
        f.CRLFCmbBx->SetItemIndex(leCrLf);
        f.ControlChange();
        EXPECT_EQ(f.PreviewMemo->Text(), u"a?b\n");
        f.Buttons()->OkButton->Click();
        EXPECT_EQ(f.ModalResult, mrOk);
        EXPECT_EQ(f.Params.Encoding, teCp1252);
        EXPECT_EQ(f.Params.LineEnds, leCrLf);
    }
    // A document that never had an encoding is offered the one new documents take.
    TTextConvParams none = p;
    none.Encoding = -1;
    EXPECT_EQ(TTextConvForm(none).LstBx->ItemIndex(), teUtf8Bom);
    // A double click on an encoding closes the dialog with OK.
    TTextConvForm g(p);
    g.LstBx->SetItemIndex(teCp1250);
    g.LstBx->OnDblClick(g.LstBx);
    EXPECT_EQ(g.ModalResult, mrOk);
    EXPECT_EQ(g.Params.Encoding, teCp1250);
}

} // namespace
