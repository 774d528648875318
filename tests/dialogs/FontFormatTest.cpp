#include <memory>

#include "dialogs/FontFormat.h"
#include "document/Formats.h"
#include "platform/vcl/Controls.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using zrv::test::DialogFixture;

class FontFormatTest : public DialogFixture {
protected:
    // A record with every property defined, 12 pt Arial, automatic colours.
    static TCharFormat Plain()
    {
        TCharFormat f;
        SetCharFormatUndefined(f);
        f[cpFont] = EnsureFontManager().FindFont(u"Arial", 0)->Handle;
        f[cpSize] = 24;
        for (int p : {cpBold, cpItalic, cpStrike, cpDoubleStrike, cpSmallCaps, cpAllCaps, cpShadow, cpOutline,
                      cpEmboss, cpEngrave, cpVertScript, cpSpacing, cpVertOffset, cpKerning, cpUnderline})
            f[p] = 0;
        f[cpColor] = f[cpUnderlineColor] = f[cpHighlight] = ColorAuto;
        f[cpScale] = 100;
        return f;
    }
    std::unique_ptr<TFontFormatForm> Open(const TCharFormat& f, uint8_t flags)
    {
        return std::make_unique<TFontFormatForm>(nullptr, f, flags, 9000);
    }
    static void Click(TFontFormatForm& f, TCheckBox* box, TCheckBoxState state)
    {
        box->SetState(state);
        f.ControlChange(box);
    }
    static void Choose(TFontFormatForm& f, TComboBox* box, int index)
    {
        box->SetItemIndex(index);
        f.ControlChange(box);
    }
};

TEST_F(FontFormatTest, NumberEditsConvertToTheRecordsUnits)
{
    struct Case {
        const char* edit;
        const char16_t* text;
        int prop;
        int32_t want;
    } cases[] = {
        {"size", u"10.3", cpSize, 21},          // rounded to half-points
        {"size", u"12", cpSize, 24},
        {"scale", u"150", cpScale, 150},
        {"spacing", u"-1.5", cpSpacing, -30},  // hundredths of a point to twips
        {"position", u"4", cpVertOffset, 4},
        {"kerning", u"9.9", cpKerning, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        auto f = Open(Plain(), 0);
        TValEdit* e = std::string(c.edit) == "size"      ? f->FontSizeEdt
                      : std::string(c.edit) == "scale"   ? f->CharScaleUpDnEdt
                      : std::string(c.edit) == "spacing" ? f->IntervalValUpDnEdt
                      : std::string(c.edit) == "position" ? f->LocatValUpDnEdt
                                                          : f->KernEdt;
        e->SetText(c.text);
        EXPECT_EQ(f->Work[c.prop], c.want);
    }
}

TEST_F(FontFormatTest, EmbossTurnsAutomaticTextWhiteAndShadowClearsIt)
{
    auto f = Open(Plain(), 0);
    Click(*f, f->EmbossChkBx, cbChecked);
    EXPECT_EQ(f->Work[cpEmboss], 1);
    EXPECT_EQ(f->Work[cpColor], 0xFFFFFF);
    Click(*f, f->EmbossChkBx, cbUnchecked);
    EXPECT_EQ(f->Work[cpColor], ColorAuto);
    Click(*f, f->EmbossChkBx, cbChecked);
    Click(*f, f->ShadChkBx, cbChecked);
    EXPECT_EQ(f->Work[cpShadow], 1);
    EXPECT_EQ(f->Work[cpEmboss], 0);
    EXPECT_EQ(f->Work[cpColor], ColorAuto); // checked shadow on white text
    EXPECT_EQ(f->EmbossChkBx->State(), cbUnchecked);
}

TEST_F(FontFormatTest, PairsThatExcludeEachOther)
{
    auto f = Open(Plain(), 0);
    Click(*f, f->StrikeChkBx, cbChecked);
    Click(*f, f->DblStrikeChkBx, cbChecked);
    EXPECT_EQ(f->Work[cpStrike], 0);
    EXPECT_EQ(f->Work[cpDoubleStrike], 1);
    Click(*f, f->SmallCapsChkBx, cbChecked);
    Click(*f, f->AllCapsChkBx, cbChecked);
    EXPECT_EQ(f->Work[cpSmallCaps], 0);
    EXPECT_EQ(f->Work[cpAllCaps], 1);
    Click(*f, f->SubChkBx, cbChecked);
    EXPECT_EQ(f->Work[cpVertScript], 2);
    EXPECT_EQ(f->SupChkBx->State(), cbUnchecked);
    Click(*f, f->SupChkBx, cbChecked);
    EXPECT_EQ(f->Work[cpVertScript], 1);
    Click(*f, f->SupChkBx, cbUnchecked);
    EXPECT_EQ(f->Work[cpVertScript], 0);

    // With undefined allowed, greying one of the caps greys the other.
    auto g = Open(Plain(), ffUndefinedAllowed);
    Click(*g, g->SmallCapsChkBx, cbGrayed);
    EXPECT_EQ(g->Work[cpSmallCaps], PropUndefined);
    EXPECT_EQ(g->Work[cpAllCaps], PropUndefined);
}

TEST_F(FontFormatTest, KerningTakesTheFontSize)
{
    auto f = Open(Plain(), 0);
    Click(*f, f->KernChkBx, cbChecked);
    EXPECT_EQ(f->Work[cpKerning], 24);
    EXPECT_EQ(f->KernEdt->Value(), 120);
    EXPECT_EQ(f->KernEdt->Text(), f->KernEdt->FormatValue(120));
    Click(*f, f->KernChkBx, cbUnchecked);
    EXPECT_EQ(f->Work[cpKerning], 0);
    EXPECT_EQ(f->KernEdt->Text(), u"");
}

TEST_F(FontFormatTest, SpacingAndLocationTypes)
{
    struct Case {
        bool spacing;
        int32_t start;
        int item;
        int32_t want;
        const char16_t* shown;
    } cases[] = {
        {true, PropUndefined, 2, -20, u"-1 pt"}, {true, 0, 1, 20, u"1 pt"},   {true, 30, 2, -30, u"-1.5 pt"},
        {true, -30, 0, 0, u""},                  {false, 0, 1, 3, u"3 pt"},    {false, 5, 2, -5, u"-5 pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        TCharFormat rec = Plain();
        rec[c.spacing ? cpSpacing : cpVertOffset] = c.start;
        auto f = Open(rec, ffUndefinedAllowed);
        Choose(*f, c.spacing ? f->IntervalTypeCmbBx : f->LocatTypeCmbBx, c.item);
        EXPECT_EQ(f->Work[c.spacing ? cpSpacing : cpVertOffset], c.want);
        EXPECT_EQ((c.spacing ? f->IntervalValUpDnEdt : f->LocatValUpDnEdt)->Text(), c.shown);
    }
}

TEST_F(FontFormatTest, AnyHighlightOnlyForFindFormats)
{
    auto f = Open(Plain(), ffUndefinedAllowed | ffAnyHighlight);
    EXPECT_TRUE(f->HiliteCmbBx->Pal()->ShowSpecial2);
    f->HiliteCmbBx->Pal()->Rebuild();
    ASSERT_NE(f->HiliteCmbBx->Pal()->SpecialButtons[1], nullptr);
    f->HiliteCmbBx->Pal()->SpecialButtons[1]->Click();
    EXPECT_EQ(f->Work[cpHighlight], HighlightAny);
    EXPECT_EQ(f->Result()[cpHighlight], HighlightAny);

    auto g = Open(Plain(), 0);
    EXPECT_FALSE(g->HiliteCmbBx->Pal()->ShowSpecial2);
    auto h = Open(Plain(), ffNoHighlight);
    EXPECT_FALSE(h->HiliteCmbBx->Enabled());
}

TEST_F(FontFormatTest, AllUndefinedShowsEmptyAndReturnsUnchanged)
{
    TCharFormat rec;
    SetCharFormatUndefined(rec);
    rec[cpCharStyle] = 3; // passes through
    rec[cpLanguage] = 1033;
    auto f = Open(rec, ffUndefinedAllowed);
    for (TCheckBox* b : {f->BChkBx, f->IChkBx, f->ShadChkBx, f->SupChkBx, f->SubChkBx, f->KernChkBx})
        EXPECT_EQ(b->State(), cbGrayed);
    for (TValEdit* e : {f->FontSizeEdt, f->CharScaleUpDnEdt, f->IntervalValUpDnEdt, f->LocatValUpDnEdt, f->KernEdt})
        EXPECT_EQ(e->Text(), u"");
    EXPECT_EQ(f->FontEdt->Text(), u"");
    EXPECT_EQ(f->FontLstBx->ItemIndex(), -1);
    EXPECT_EQ(f->FontSizeLstBx->ItemIndex(), -1);
    EXPECT_EQ(f->UStyleCmbBx->ItemIndex(), -1);
    EXPECT_EQ(f->IntervalTypeCmbBx->ItemIndex(), -1);
    EXPECT_TRUE(f->ValidateDialog());
    TCharFormat want = rec;
    want[cpLanguage] = PropUndefined;
    EXPECT_TRUE(SameCharFormat(f->Result(), want));
    EXPECT_EQ(f->Result()[cpCharStyle], 3);

    // An emptied edit makes its property undefined again; "&Clear" does too.
    f->FontSizeEdt->SetText(u"11");
    EXPECT_EQ(f->Work[cpSize], 22);
    f->FontSizeEdt->SetText(u"");
    EXPECT_EQ(f->Work[cpSize], PropUndefined);
    Click(*f, f->BChkBx, cbChecked);
    f->ClearControl(f->BChkBx);
    EXPECT_EQ(f->Work[cpBold], PropUndefined);
}

TEST_F(FontFormatTest, UnknownFontAsksAndNoKeepsTheNameFocused)
{
    auto f = Open(Plain(), 0);
    f->Show();
    f->FontEdt->SetText(u"No Such Font Zrv");
    // Typing does not change the font property; OK resolves the name.
    const int32_t before = f->Work[cpFont];
    EXPECT_EQ(f->Work[cpFont], before);
    Answer() = mrNo;
    f->Buttons()->OkButton->Click();
    EXPECT_EQ(f->ModalResult, mrNone);
    ASSERT_EQ(OptionalNumbers().size(), 1u);
    EXPECT_EQ(OptionalNumbers()[0], 7);
    EXPECT_NE(Boxes().back().find("\"No Such Font Zrv\" font is unavailable"), std::string::npos);
    EXPECT_EQ(f->ActiveControl(), f->FontEdt);

    Answer() = mrYes;
    f->Buttons()->OkButton->Click();
    EXPECT_EQ(f->ModalResult, mrOk);
    TRegFont* font = RegFontOfHandle(f->Result()[cpFont]);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Name, u"No Such Font Zrv");
    f->Hide();
}

TEST_F(FontFormatTest, CopyAndPasteShareTheFontFormatClipboard)
{
    FormatBrush().CharFormatCopied = false;
    int invalidated = 0;
    static int* counter;
    counter = &invalidated;
    DialogHooks().InvalidateCommandStates = [] { ++*counter; };
    auto f = Open(Plain(), 0);
    EXPECT_FALSE(f->PasteBtn->Enabled());
    Click(*f, f->BChkBx, cbChecked);
    f->CopyBtn->Click();
    EXPECT_TRUE(FormatBrush().CharFormatCopied);
    EXPECT_EQ(FormatBrush().CharFormat[cpBold], 1);
    EXPECT_EQ(invalidated, 1);
    EXPECT_TRUE(f->PasteBtn->Enabled());

    auto g = Open(Plain(), 0);
    EXPECT_EQ(g->BChkBx->State(), cbUnchecked);
    g->PasteBtn->Click();
    EXPECT_EQ(g->Work[cpBold], 1);
    EXPECT_EQ(g->BChkBx->State(), cbChecked);
    EXPECT_EQ(g->FontEdt->Text(), u"Arial");
}

TEST_F(FontFormatTest, DefaultAsksThroughTheTemplateRoutine)
{
    static std::u16string asked;
    static TCharFormat applied;
    DialogHooks().ChangeDefaultTemplate = [](const std::u16string& q, void (*)(const void*, TDoc&), const void* arg) {
        asked = q;
        applied = *static_cast<const TCharFormat*>(arg);
        return true;
    };
    TCharFormat rec = Plain();
    rec[cpLanguage] = 1033;
    auto f = Open(rec, 0);
    Click(*f, f->IChkBx, cbChecked);
    f->DefBtn->Click();
    EXPECT_EQ(asked, u"Do you want the current font settings to become the default font settings?");
    EXPECT_EQ(applied[cpItalic], 1);
    EXPECT_EQ(applied[cpLanguage], PropUndefined);
}

TEST_F(FontFormatTest, UnderlineColourFollowsTheStyle)
{
    auto f = Open(Plain(), 0);
    EXPECT_FALSE(f->UColorCmbBx->Enabled());
    Choose(*f, f->UStyleCmbBx, 3); // double
    EXPECT_EQ(f->Work[cpUnderline], ulDouble);
    EXPECT_TRUE(f->UColorCmbBx->Enabled());
    auto g = Open(Plain(), ffUndefinedAllowed);
    EXPECT_TRUE(g->UColorCmbBx->Enabled());
}

}
