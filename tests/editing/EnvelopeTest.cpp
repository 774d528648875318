// The envelope section: with or without a break, its page, its empty
// headers and footers, and the two address blocks in their styles.
#include "editing/Envelope.h"

#include "document/FieldIndex.h"
#include "document/Fragment.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/Format.h"
#include "editing/Sections.h"
#include "editing/StyleImport.h"
#include "editing/StylesLists.h"
#include "foundation/Options.h"
#include "tests/editing/OpsFixture.h"
#include "tests/editing/RtfOpsFixture.h"

namespace {

class EnvelopeTest : public RtfOpsFixture {
protected:
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        RegisterFormatOperations();
        RegisterStyleListOperations();
        RegisterSectionOperations();
        RegisterEnvelopeOperations();
    }
    void CaretAtEnd()
    {
        const int32_t last = doc->StoryLastParagraph(stMain);
        PlaceCaret(*doc, last, doc->GetParLength(last) - 1);
    }
    int BuiltInIdOf(int32_t par)
    {
        auto* styles = static_cast<TStyleList*>(doc->StyleList);
        const int32_t s = GetParAttr(doc->Par(par)->Format, ppStyle);
        return styles && s >= 0 && s < styles->Count() ? styles->Style(s)->BuiltInId : -1;
    }
    TSection* LastSection()
    {
        UpdateSectionRanges(*doc);
        return doc->Sections.At(doc->Sections->Count() - 1);
    }
    const TEnvelopeOptions Options{};
};

const char* Font = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";

TEST_F(EnvelopeTest, AnEmptySingleSectionTakesTheEnvelopeWhenKept)
{
    Open(std::string(Font) + "\\pard\\par}");
    CaretAtEnd();
    const std::string before = Model();
    InsertEnvelope(*doc, u"Jane Doe\r\n1 Main Street\r\n\r\n", u"Me\r\nHere\r\n\r\n", 1);
    ASSERT_EQ(doc->Sections->Count(), 1) << "no break";
    const TSection& s = *LastSection();
    EXPECT_EQ(s.PageSetup.Width, Options.Width);
    EXPECT_EQ(s.PageSetup.Height, Options.Height);
    EXPECT_EQ(s.PageSetup.Landscape, 1);
    EXPECT_EQ(s.PageSetup.LeftMargin, 0);
    EXPECT_EQ(s.PageSetup.TopMargin, 0);
    EXPECT_EQ(s.PageSetup.HeaderDistance, 0);
    // Return block: two lines and the line end cut to one; delivery: two lines.
    const std::vector<std::u16string> texts = zrv::test::ParTexts(*doc);
    ASSERT_GE(doc->StorySize[stMain], 4);
    EXPECT_EQ(texts[0], u"Me");
    EXPECT_EQ(texts[1], u"Here");
    EXPECT_EQ(texts[2], u"Jane Doe");
    EXPECT_EQ(texts[3], u"1 Main Street");
    EXPECT_EQ(doc->StorySize[stMain], 4);
    for (int32_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(BuiltInIdOf(p), p < 2 ? bsEnvelopeReturn : bsEnvelopeAddress);
        EXPECT_EQ(GetParAttr(doc->Par(p)->Format, ppLeftIndent),
                  p < 2 ? (Options.Width * Options.RALeft + 5000) / 10000 : (Options.Width * Options.DALeft + 5000) / 10000);
    }
    EXPECT_EQ(GetParAttr(doc->Par(0)->Format, ppSpaceBefore), (Options.Height * Options.RATop + 5000) / 10000);
    // The delivery block starts where its share of the height lies, below the return block.
    const int32_t deliveryBefore = GetParAttr(doc->Par(2)->Format, ppSpaceBefore);
    EXPECT_GE(deliveryBefore, 0);
    EXPECT_LT(deliveryBefore, (Options.Height * Options.DATop + 5000) / 10000 - 2 * 200);
    ExpectOneStepRestoring(before, 0);
}

TEST_F(EnvelopeTest, TextBeforeGetsABreakAndTheEnvelopeItsOwnEmptyStories)
{
    Open(std::string(Font) + "\\pard Letter text\\par}");
    CaretAtEnd();
    const std::string before = Model();
    InsertEnvelope(*doc, u"Jane Doe", u"", 1);
    ASSERT_EQ(doc->Sections->Count(), 2);
    EXPECT_EQ(zrv::test::ParText(*doc->Par(0)), u"Letter text");
    const TSection& first = *doc->Sections.At(0);
    const TSection& envelope = *LastSection();
    EXPECT_EQ(first.PageSetup.Width, 12240) << "the letter keeps its page";
    EXPECT_EQ(envelope.PageSetup.Width, Options.Width);
    FieldIndexOf(*doc);
    for (int k = 0; k < HeaderFooterCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(first.HeadersFooters[k], 0);
        TField* f = FieldOfHandle(envelope.HeadersFooters[k]);
        ASSERT_NE(f, nullptr);
        const TDocRange r = GetFieldRange(*doc, *f);
        EXPECT_EQ(r.Start.Par, r.End.Par);
        EXPECT_EQ(zrv::test::ParText(*doc->Par(r.Start.Par)), u"");
    }
    EXPECT_EQ(BuiltInIdOf(doc->StoryLastParagraph(stMain)), bsEnvelopeAddress);
    ExpectOneStepRestoring(before, 0);
}

} // namespace
