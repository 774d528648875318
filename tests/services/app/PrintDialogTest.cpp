// The Print dialog's printer choice and the two-sided pictures.
#include "services/app/PrintDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/DlgBase.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "platform/Print.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/DocPrint.h"
#include "services/app/EnvelopePrint.h"
#include "tests/services/app/OptionsTestEnv.h"
#include "tests/services/app/PrintTestAnswers.h"
#include "tests/services/app/PrintTestDocument.h"

namespace {

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zrv::platform::EnsureApplication();
        // A box that waits for a user would stop the test run, so boxes are suppressed here and
        // allowed again in TearDown.
        SuppressMessageBoxes(true);
    }
    void TearDown() override
    {
        SuppressMessageBoxes(false);
        zrv::test::EndWhenShown();
        // The printer list is used through a pointer to a vector in the test body. That vector is
        // gone by now, so the pointer must not stay in place.
        zrv::platform::UsePrinterListForTests(nullptr);
    }
};

// The Print dialog opens with the queue last accepted while that is still
// listed; the envelope dialog keeps a choice of its own.
TEST_F(PrintDialogTest, OpensWithTheLastAcceptedPrinter)
{
    TPrintTestDocument document(3);
    ASSERT_EQ(document.Pages(), 3);
    TDoc* doc = document.Doc;
    std::vector<zrv::platform::TPrinterInfo> printers(2);
    printers[0].Name = u"Office";
    printers[0].IsDefault = true;
    printers[1].Name = u"Laser";
    zrv::platform::UsePrinterListForTests(&printers);
    std::vector<std::u16string> shown;
    int choose = -1;
    bool cancel = false;
    // Runs for each Print dialog that opens, and reads choose and cancel at that moment. The test
    // steers the next dialog by setting them before the call.
    zrv::test::WhenShown<TPrintForm>([&](TPrintForm* form) {
        // form is captured by value because it is a parameter of the outer lambda, which has
        // returned when this one runs. The other variables live in the test body.
        zrv::test::Later(form, [&, form] {
            // Read before any choice is made, so this is the printer the dialog opened with.
            shown.push_back(form->PrinterCmbBx->Text());
            if (choose >= 0)
                form->PrinterCmbBx->SetItemIndex(choose);
            (cancel ? form->Buttons()->CancelButton : form->Buttons()->OkButton)->Click();
        });
    });
    TPrintRequest r;
    choose = 1;
    ASSERT_TRUE(RunPrintDialog(*doc, r));
    EXPECT_EQ(r.Printer, u"Laser");
    // Office is picked but the dialog is cancelled, so Laser must remain the remembered printer.
    choose = 0;
    cancel = true;
    EXPECT_FALSE(RunPrintDialog(*doc, r));
    // -1 leaves the selection as it is, so accepting now returns whatever the dialog preselected.
    choose = -1;
    cancel = false;
    ASSERT_TRUE(RunPrintDialog(*doc, r));
    EXPECT_EQ(r.Printer, u"Laser");

    // The envelope printer's dialog.
    zrv::test::WhenShown<TFormatDlgForm>(
        [](TFormatDlgForm* form) { zrv::test::Later(form, [form] { form->Buttons()->OkButton->Click(); }); });
    TEnvelopePrintRequest envelope;
    ASSERT_TRUE(RunEnvelopePrintDialog(envelope));
    // Laser was the last printer accepted in the Print dialog, yet this one starts from the
    // default queue.
    EXPECT_EQ(envelope.Printer, u"Office");

    printers.pop_back(); // the queue went away
    ASSERT_TRUE(RunPrintDialog(*doc, r));
    EXPECT_EQ(r.Printer, u"Office");
    // One entry for each Print dialog: the default, the accepted Laser, Laser again after the
    // cancelled choice, and the default once Laser is no longer listed. The envelope dialog is of
    // another type and adds none.
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Office", u"Laser", u"Laser", u"Office"}));
}

// Each choice of the two-sided wizard and each prompt has a picture of its own.
TEST_F(PrintDialogTest, TwoSidedPicturesTellTheChoicesApart)
{
    const auto render = [](const std::function<void(TControlCanvas&, const RECT&)>& draw) {
        TBitmap bitmap;
        bitmap.SetSize(100, 72);
        HDC dc = bitmap.Canvas()->Handle();
        std::vector<COLORREF> pixels;
        {
            TControlCanvas c(dc);
            const RECT r{0, 0, 100, 72};
            // The background is painted first, so two pictures can differ only in what draw adds.
            c.Brush.SetColor(clBtnFace);
            c.FillRect(r);
            draw(c, r);
            // The canvas lets go of its drawing objects and ends with this block, before the
            // pixels are read from the bitmap's own DC.
            c.ReleaseObjects();
        }
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 100; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    };
    const auto duplex = [&](int bits) {
        return render([bits](TControlCanvas& c, const RECT& r) { DrawDuplexPicture(c, r, bits); });
    };
    const std::vector<COLORREF> printerOnly = duplex(0);
    // Not duplex / duplex, front / reverse, face up / down, blank sheets /
    // stack blank side up / blank side down.
    const std::pair<int, int> choices[] = {{1, 3}, {1, 2}, {96, 64}, {16, 20}, {20, 24}};
    // The numbers are sums of bits: 96 is 64 + 32 and 20 is 16 + 4. Each picture must also differ
    // from the bare printer, so a bit that draws nothing is noticed.
    for (const auto& [a, b] : choices) {
        SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
        EXPECT_NE(duplex(a), duplex(b));
        EXPECT_NE(duplex(a), printerOnly);
    }
    EXPECT_NE(render([](TControlCanvas& c, const RECT& r) { DrawBindingPicture(c, r, false); }),
              render([](TControlCanvas& c, const RECT& r) { DrawBindingPicture(c, r, true); }));
}

} // namespace
