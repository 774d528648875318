// The document properties as one step, and every text property through RTF and DOCX.
#include "editing/DocPropsOps.h"

#include "document/DocProps.h"
#include "document/UndoRecords.h"
#include "tests/editing/RtfOpsFixture.h"
#include "tests/formats/markup/DocxTestUtil.h"

namespace {

struct TPropField {
    const char* Name;
    std::u16string TDocPropsRecord::*Member;
};
const TPropField Fields[] = {
    {"title", &TDocPropsRecord::Title},       {"subject", &TDocPropsRecord::Subject},
    {"author", &TDocPropsRecord::Author},     {"manager", &TDocPropsRecord::Manager},
    {"company", &TDocPropsRecord::Company},   {"category", &TDocPropsRecord::Category},
    {"keywords", &TDocPropsRecord::Keywords}, {"comments", &TDocPropsRecord::Comments},
};

// Each property its own text, beyond ASCII and with characters the formats escape.
TDocPropsRecord Sample()
{
    return {u"Titre \u00e9t\u00e9", u"Sub{ject}", u"A. Author", u"Mana\\ger", u"Company & Co <Ltd>",
            u"Kat\u00e9gorie", u"\u043a\u043b\u044e\u0447, key", u"Line one\u2014two"};
}

class DocPropsTest : public RtfOpsFixture {
protected:
    void SetUp() override
    {
        RtfOpsFixture::SetUp();
        RegisterDocPropsOperations();
        Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\info{\\title Old}{\\author Old A}}text\\par}");
    }
    void ExpectAll(TDoc* from, const TDocPropsRecord& expected)
    {
        TDocPropsRecord got;
        GetDocPropsRecord(*from, got);
        for (const TPropField& f : Fields)
            EXPECT_EQ(got.*f.Member, expected.*f.Member) << f.Name;
    }
};

TEST_F(DocPropsTest, ChangingThePropertiesIsOneStep)
{
    const std::string before = Model();
    ChangeDocumentProperties(*doc, Sample());
    ExpectAll(doc, Sample());
    EXPECT_EQ(doc->Author, u"A. Author") << "the author the writers take";
    ExpectOneStepRestoring(before, 0);
    UndoStep(doc, true);
    EXPECT_EQ(DocPropsOf(*doc).Title, u"Old");
    EXPECT_EQ(doc->Author, u"Old A");
}

TEST_F(DocPropsTest, EveryPropertyGoesThroughRtfAndDocx)
{
    ChangeDocumentProperties(*doc, Sample());
    {
        SCOPED_TRACE("RTF");
        zrv::test::ScopedDoc back;
        ASSERT_TRUE(zrv::test::OpenRtfText(back.Doc, zrv::test::SaveToMemory(doc)));
        ExpectAll(back.Doc, Sample());
    }
    {
        SCOPED_TRACE("DOCX");
        zrv::test::StartDocxReading();
        const std::string path = zrv::test::DocxWorkFolder() + "/props.docx";
        ASSERT_TRUE(zrv::test::SaveDocxFile(doc, path));
        TDoc* back = zrv::test::OpenDocxFile(path);
        ASSERT_NE(back, nullptr);
        ExpectAll(back, Sample());
        zrv::test::FreeDocxDoc(back);
    }
}

} // namespace
