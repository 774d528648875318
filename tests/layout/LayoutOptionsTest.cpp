#include <gtest/gtest.h>

#include <functional>

#include "foundation/ColorModes.h"
#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "layout/LayoutOptions.h"
#include "layout/LineDeps.h"
#include "layout/Pages.h"
#include "layout/PaintBox.h"
#include "layout/PaintCaret.h"
#include "layout/PaintLine.h"

namespace {

// Every test starts from the stored defaults and puts the live records,
// the colour modes and the layout records back afterwards.
class LayoutOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TGlobalDynamicOptions& live = LiveOptions();
        savedGeneral = *live.General;
        savedView = *live.View;
        savedEdit = *live.Edit;
        savedModes = ColorModes();
        savedPage = PageViewOptions;
        savedBox = BoxPaintOptions;
        savedLine = LinePaintOptions;
        savedCaret = CaretOptions;
        savedLineServices = LineServices;
        *live.General = TGeneralOptions();
        *live.View = TViewOptions();
        *live.Edit = TEditOptions();
        for (TColorMode& m : ColorModes().Live)
            m.Scheme.Clear();
    }
    void TearDown() override
    {
        TGlobalDynamicOptions& live = LiveOptions();
        *live.General = savedGeneral;
        *live.View = savedView;
        *live.Edit = savedEdit;
        ColorModes() = savedModes;
        PageViewOptions = savedPage;
        BoxPaintOptions = savedBox;
        LinePaintOptions = savedLine;
        CaretOptions = savedCaret;
        LineServices = savedLineServices;
    }

    // Fills the layout records with the opposite of every default, so that
    // a field ApplyLayoutOptions leaves alone shows.
    static void Scramble()
    {
        TPageViewOptions p;
        p.CenteredPrintLayout = !p.CenteredPrintLayout;
        p.CenteredDraft = !p.CenteredDraft;
        p.OneColumnOfPages = !p.OneColumnOfPages;
        p.HideSpaceBetweenPages = !p.HideSpaceBetweenPages;
        p.TitlePageAlone = !p.TitlePageAlone;
        p.UpdateFieldsBeforePrinting = !p.UpdateFieldsBeforePrinting;
        p.RememberViewMode = !p.RememberViewMode;
        p.RememberViewModeTXT = !p.RememberViewModeTXT;
        PageViewOptions = p;
        BoxPaintOptions.Gridlines = !TBoxPaintOptions().Gridlines;
        BoxPaintOptions.PageMarginBorders = !TBoxPaintOptions().PageMarginBorders;
        BoxPaintOptions.HeavierMarginBorders = !TBoxPaintOptions().HeavierMarginBorders;
        BoxPaintOptions.PageMarginColor = 0x123456;
        LinePaintOptions.ShowMarks = !TLinePaintOptions().ShowMarks;
        LinePaintOptions.SpacesAsDots = !TLinePaintOptions().SpacesAsDots;
        LinePaintOptions.ShowParagraphMarker = !TLinePaintOptions().ShowParagraphMarker;
        LinePaintOptions.FieldShading = 0;
        LinePaintOptions.DimInactiveStory = !TLinePaintOptions().DimInactiveStory;
        LinePaintOptions.BackgroundSpellcheck = !TLinePaintOptions().BackgroundSpellcheck;
        LinePaintOptions.UnderlineMisspellings = !TLinePaintOptions().UnderlineMisspellings;
        LinePaintOptions.ColoredMarks = true;
        LinePaintOptions.MarksColor = 0x123456;
        CaretOptions = TCaretOptions{7, 9, 0x111111, 9, 0x222222, 9, 0x333333};
        CaretOptions.ItalicCursors = false;
        LineServices.TextRendering = 0;
    }

    TGeneralOptions savedGeneral;
    TViewOptions savedView;
    TEditOptions savedEdit;
    TColorModes savedModes;
    TPageViewOptions savedPage;
    TBoxPaintOptions savedBox;
    TLinePaintOptions savedLine;
    TCaretOptions savedCaret;
    TLineServices savedLineServices;
};

// The stored defaults give the layout records' own defaults, whatever they
// held before.
TEST_F(LayoutOptionsTest, StoredDefaultsGiveTheLayoutDefaults)
{
    Scramble();
    ApplyLayoutOptions();

    const TPageViewOptions p;
    EXPECT_TRUE(PageViewOptions.CenteredPrintLayout);
    EXPECT_TRUE(PageViewOptions.CenteredDraft);
    EXPECT_FALSE(PageViewOptions.OneColumnOfPages);
    EXPECT_FALSE(PageViewOptions.HideSpaceBetweenPages);
    EXPECT_TRUE(PageViewOptions.TitlePageAlone);
    EXPECT_TRUE(PageViewOptions.UpdateFieldsBeforePrinting);
    EXPECT_TRUE(PageViewOptions.RememberViewMode);
    EXPECT_TRUE(PageViewOptions.RememberViewModeTXT);
    EXPECT_EQ(PageViewOptions.CenteredPrintLayout, p.CenteredPrintLayout);
    EXPECT_EQ(PageViewOptions.CenteredDraft, p.CenteredDraft);
    EXPECT_EQ(PageViewOptions.OneColumnOfPages, p.OneColumnOfPages);
    EXPECT_EQ(PageViewOptions.HideSpaceBetweenPages, p.HideSpaceBetweenPages);
    EXPECT_EQ(PageViewOptions.TitlePageAlone, p.TitlePageAlone);
    EXPECT_EQ(PageViewOptions.UpdateFieldsBeforePrinting, p.UpdateFieldsBeforePrinting);
    EXPECT_EQ(PageViewOptions.RememberViewMode, p.RememberViewMode);
    EXPECT_EQ(PageViewOptions.RememberViewModeTXT, p.RememberViewModeTXT);

    const TBoxPaintOptions b;
    EXPECT_TRUE(BoxPaintOptions.Gridlines);
    EXPECT_TRUE(BoxPaintOptions.PageMarginBorders);
    EXPECT_FALSE(BoxPaintOptions.HeavierMarginBorders);
    EXPECT_EQ(BoxPaintOptions.PageMarginColor, COLORREF(0xFFFFFFFF)); // none
    EXPECT_EQ(BoxPaintOptions.Gridlines, b.Gridlines);
    EXPECT_EQ(BoxPaintOptions.PageMarginBorders, b.PageMarginBorders);
    EXPECT_EQ(BoxPaintOptions.HeavierMarginBorders, b.HeavierMarginBorders);
    EXPECT_EQ(BoxPaintOptions.PageMarginColor, b.PageMarginColor);

    const TLinePaintOptions l;
    EXPECT_FALSE(LinePaintOptions.ShowMarks);
    EXPECT_TRUE(LinePaintOptions.SpacesAsDots);
    EXPECT_TRUE(LinePaintOptions.ShowParagraphMarker);
    EXPECT_EQ(LinePaintOptions.FieldShading, 2);
    EXPECT_TRUE(LinePaintOptions.DimInactiveStory);
    EXPECT_TRUE(LinePaintOptions.BackgroundSpellcheck);
    EXPECT_TRUE(LinePaintOptions.UnderlineMisspellings);
    EXPECT_FALSE(LinePaintOptions.ColoredMarks);
    EXPECT_EQ(LinePaintOptions.ShowMarks, l.ShowMarks);
    EXPECT_EQ(LinePaintOptions.SpacesAsDots, l.SpacesAsDots);
    EXPECT_EQ(LinePaintOptions.ShowParagraphMarker, l.ShowParagraphMarker);
    EXPECT_EQ(LinePaintOptions.FieldShading, l.FieldShading);
    EXPECT_EQ(LinePaintOptions.DimInactiveStory, l.DimInactiveStory);
    EXPECT_EQ(LinePaintOptions.BackgroundSpellcheck, l.BackgroundSpellcheck);
    EXPECT_EQ(LinePaintOptions.UnderlineMisspellings, l.UnderlineMisspellings);
    EXPECT_EQ(LinePaintOptions.ColoredMarks, l.ColoredMarks);
    // Without a marks colour in the scheme, the default special-symbol colour.
    EXPECT_EQ(LinePaintOptions.MarksColor, DefaultDocColor(dcSpecialSymbol));

    // The caret: automatic insert width in the plain colour, a 5-pixel red
    // overwrite caret, no indicator (size 1, green).
    const TCaretOptions c;
    EXPECT_EQ(CaretOptions.Flags, 0u);
    EXPECT_EQ(CaretOptions.InsertWidth, 0);
    EXPECT_EQ(CaretOptions.InsertColor, COLORREF(0xFFFFFF));
    EXPECT_EQ(CaretOptions.OverWidth, 5);
    EXPECT_EQ(CaretOptions.OverColor, COLORREF(255));
    EXPECT_EQ(CaretOptions.DotSize, 1);
    EXPECT_EQ(CaretOptions.DotColor, COLORREF(65280));
    EXPECT_EQ(CaretOptions.Flags, c.Flags);
    EXPECT_EQ(CaretOptions.InsertWidth, c.InsertWidth);
    EXPECT_EQ(CaretOptions.InsertColor, c.InsertColor);
    EXPECT_EQ(CaretOptions.OverWidth, c.OverWidth);
    EXPECT_EQ(CaretOptions.OverColor, c.OverColor);
    EXPECT_EQ(CaretOptions.DotSize, c.DotSize);
    EXPECT_EQ(CaretOptions.DotColor, c.DotColor);
    EXPECT_TRUE(CaretOptions.ItalicCursors);

    EXPECT_EQ(LineServices.TextRendering, 4);
    EXPECT_EQ(LineServices.TextRendering, TLineServices().TextRendering);
}

// Each stored option, flipped from its default, changes its own layout
// field and no other.
TEST_F(LayoutOptionsTest, EachStoredOptionReachesItsField)
{
    TGeneralOptions& g = *LiveOptions().General;
    TViewOptions& v = *LiveOptions().View;
    TEditOptions& e = *LiveOptions().Edit;
    struct Case {
        const char* Name;
        std::function<void()> Set;
        bool* Field; // the boolean field expected to flip, or none
    };
    const Case cases[] = {
        {"FlagsDOn bit 6 Centered Print Layout view", [&] { g.FlagsDOn &= ~(1u << 6); }, &PageViewOptions.CenteredPrintLayout},
        {"View Flags bit 1 Centered Draft view", [&] { v.Flags &= ~0x2u; }, &PageViewOptions.CenteredDraft},
        {"FlagsDOff bit 1 One column of pages", [&] { g.FlagsDOff |= 0x2u; }, &PageViewOptions.OneColumnOfPages},
        {"View Flags bit 3 Hide space between pages", [&] { v.Flags |= 0x8u; }, &PageViewOptions.HideSpaceBetweenPages},
        {"FlagsDOn bit 8 title page on its own", [&] { g.FlagsDOn &= ~(1u << 8); }, &PageViewOptions.TitlePageAlone},
        {"General Flags bit 29 Update fields on print", [&] { g.Flags &= ~(1u << 29); }, &PageViewOptions.UpdateFieldsBeforePrinting},
        {"FlagsDOn bit 4 view mode of the last document", [&] { g.FlagsDOn &= ~(1u << 4); }, &PageViewOptions.RememberViewMode},
        {"FlagsDOn bit 5 same for plain text", [&] { g.FlagsDOn &= ~(1u << 5); }, &PageViewOptions.RememberViewModeTXT},
        {"View Flags 0x04 table gridlines", [&] { v.Flags &= ~0x4u; }, &BoxPaintOptions.Gridlines},
        {"View Flags 0x20 page margin borders", [&] { v.Flags &= ~0x20u; }, &BoxPaintOptions.PageMarginBorders},
        {"FlagsDOff bit 2 Heavier page margin borders", [&] { g.FlagsDOff |= 0x4u; }, &BoxPaintOptions.HeavierMarginBorders},
        {"View Flags 0x40 special symbols", [&] { v.Flags |= 0x40u; }, &LinePaintOptions.ShowMarks},
        {"FlagsDOn bit 2 spaces as dots", [&] { g.FlagsDOn &= ~0x4u; }, &LinePaintOptions.SpacesAsDots},
        {"FlagsDOn bit 3 paragraph formatting marks", [&] { g.FlagsDOn &= ~0x8u; }, &LinePaintOptions.ShowParagraphMarker},
        {"FlagsDOn bit 7 Dim inactive headers/footers", [&] { g.FlagsDOn &= ~(1u << 7); }, &LinePaintOptions.DimInactiveStory},
        {"SCFlags bit 7 Spellcheck As-You-Type", [&] { g.SCFlags &= ~(1 << 7); }, &LinePaintOptions.BackgroundSpellcheck},
        {"SCFlags bit 8 Underline misspellings", [&] { g.SCFlags &= ~(1 << 8); }, &LinePaintOptions.UnderlineMisspellings},
        {"FlagsDOn bit 13 Italic cursors", [&] { g.FlagsDOn &= ~(1u << 13); }, &CaretOptions.ItalicCursors},
        // Neighbouring bits that belong to other units change nothing here.
        {"FlagsDOn bits 0, 1 (justify) and 9 to 12", [&] { g.FlagsDOn &= ~0x1E03u; }, nullptr},
        {"View Flags bit 0 picture placeholders and 0x2000", [&] { v.Flags ^= 0x2001u; }, nullptr},
        {"FlagsDOff bits 0 and 3", [&] { g.FlagsDOff |= 0x9u; }, nullptr},
    };
    bool* all[] = {&PageViewOptions.CenteredPrintLayout, &PageViewOptions.CenteredDraft,
                   &PageViewOptions.OneColumnOfPages, &PageViewOptions.HideSpaceBetweenPages,
                   &PageViewOptions.TitlePageAlone, &PageViewOptions.UpdateFieldsBeforePrinting,
                   &PageViewOptions.RememberViewMode, &PageViewOptions.RememberViewModeTXT,
                   &BoxPaintOptions.Gridlines, &BoxPaintOptions.PageMarginBorders,
                   &BoxPaintOptions.HeavierMarginBorders, &LinePaintOptions.ShowMarks,
                   &LinePaintOptions.SpacesAsDots, &LinePaintOptions.ShowParagraphMarker,
                   &LinePaintOptions.DimInactiveStory, &LinePaintOptions.BackgroundSpellcheck,
                   &LinePaintOptions.UnderlineMisspellings, &CaretOptions.ItalicCursors};
    ApplyLayoutOptions();
    bool defaults[std::size(all)];
    for (size_t i = 0; i < std::size(all); ++i)
        defaults[i] = *all[i];

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        g = TGeneralOptions();
        v = TViewOptions();
        e = TEditOptions();
        c.Set();
        ApplyLayoutOptions();
        for (size_t i = 0; i < std::size(all); ++i)
            EXPECT_EQ(*all[i], all[i] == c.Field ? !defaults[i] : defaults[i]) << "field " << i;
    }
}

TEST_F(LayoutOptionsTest, FieldShadingTextRenderingAndCaretValues)
{
    TGeneralOptions& g = *LiveOptions().General;
    TViewOptions& v = *LiveOptions().View;
    TEditOptions& e = *LiveOptions().Edit;
    for (int shading : {0, 1, 2}) {
        v.FldShading = shading;
        ApplyLayoutOptions();
        EXPECT_EQ(LinePaintOptions.FieldShading, shading);
    }
    g.TxtRender = 1;
    ApplyLayoutOptions();
    EXPECT_EQ(LineServices.TextRendering, 1);

    // The four caret bytes and three colours; a stored 0 is white (plain).
    e.CaretFlags[0] = 1;
    e.CaretFlags[1] = 3;
    e.CaretFlags[2] = 0;
    e.CaretFlags[3] = 9;
    e.CaretCol = 0x0000FF;
    e.CaretOvrCol = 0;
    e.CaretIndCol = 0xABCDEF;
    ApplyLayoutOptions();
    EXPECT_EQ(CaretOptions.Flags, 1u);
    EXPECT_EQ(CaretOptions.InsertWidth, 3);
    EXPECT_EQ(CaretOptions.InsertColor, COLORREF(0x0000FF));
    EXPECT_EQ(CaretOptions.OverWidth, 0);
    EXPECT_EQ(CaretOptions.OverColor, COLORREF(0xFFFFFF));
    EXPECT_EQ(CaretOptions.DotSize, 9);
    EXPECT_EQ(CaretOptions.DotColor, COLORREF(0xABCDEF));
}

// The current colour mode's scheme gives the page-margin colour and the
// marks colour; another mode's scheme does not count.
TEST_F(LayoutOptionsTest, ColourSchemeOfTheCurrentMode)
{
    TColorScheme& current = ColorModes().Live[CurrentColorMode()].Scheme;
    TColorScheme& other = ColorModes().Live[(CurrentColorMode() + 1) % ColorModeCount].Scheme;
    other.Colors[dcPageMargin] = 0x00FF00;
    other.Colors[dcSpecialSymbol] = 0x00FF00;
    ApplyLayoutOptions();
    EXPECT_EQ(BoxPaintOptions.PageMarginColor, COLORREF(0xFFFFFFFF));
    EXPECT_FALSE(LinePaintOptions.ColoredMarks);

    current.Colors[dcPageMargin] = 0xE0E0E0;
    current.Colors[dcSpecialSymbol] = 0x8000C0;
    ApplyLayoutOptions();
    EXPECT_EQ(BoxPaintOptions.PageMarginColor, COLORREF(0xE0E0E0));
    EXPECT_TRUE(LinePaintOptions.ColoredMarks);
    EXPECT_EQ(LinePaintOptions.MarksColor, COLORREF(0x8000C0));

    current.Clear();
    ApplyLayoutOptions();
    EXPECT_EQ(BoxPaintOptions.PageMarginColor, COLORREF(0xFFFFFFFF));
    EXPECT_FALSE(LinePaintOptions.ColoredMarks);
}

// A colour mode applied on its own (a colour command, the options dialog's
// colour page) gives its colours to painting before the program repaints.
TEST_F(LayoutOptionsTest, ApplyingAColourModeGivesItsColoursBeforeTheRepaint)
{
    const TColorModeHooks saved = ColorModeHooks();
    ColorModeHooks().SchemeChanged = ApplyLayoutColors;
    static COLORREF seen;
    seen = 0;
    ColorModeHooks().RepaintMainArea = [] { seen = BoxPaintOptions.PageMarginColor; };
    ColorModes().Live[CurrentColorMode()].Scheme.Colors[dcPageMargin] = 0xD0D0D0;
    ApplyColorMode();
    EXPECT_EQ(seen, COLORREF(0xD0D0D0));
    EXPECT_EQ(BoxPaintOptions.PageMarginColor, COLORREF(0xD0D0D0));
    ColorModes().Live[CurrentColorMode()].Scheme.Colors[dcPageMargin] = -1;
    ApplyColorMode();
    EXPECT_EQ(seen, COLORREF(0xFFFFFFFF));
    ColorModeHooks() = saved;
}

// The options dialog's OK applies the options again, layout included.
TEST_F(LayoutOptionsTest, ApplyingTheOptionsAgainReachesLayout)
{
    auto saved = OptionsHooks().ApplyToLayout;
    OptionsHooks().ApplyToLayout = ApplyLayoutOptions;
    LiveOptions().View->Flags |= 0x8u;
    GetOptionsHolder()->ApplyAll();
    EXPECT_TRUE(PageViewOptions.HideSpaceBetweenPages);
    LiveOptions().View->Flags &= ~0x8u;
    GetOptionsHolder()->ApplyAll();
    EXPECT_FALSE(PageViewOptions.HideSpaceBetweenPages);
    OptionsHooks().ApplyToLayout = saved;
}

}
