// Fonts of the font table: a document read with no font manager running
// (as the tools read it) keeps its font names and measures in the faces
// installed for them.
#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/Par.h"
#include "formats/native/DocIO.h"
#include "formats/native/FontRefs.h"
#include "formats/native/NativeFormats.h"
#include "platform/Font.h"
#include "tests/formats/native/NativeTestUtil.h"
#include "tests/support/TestSupport.h"

class TFontManager;
extern TFontManager* FontManager;

namespace {

using zrv::test::ScopedDoc;

// The font of a paragraph's first character.
int32_t FirstFont(TPar* par)
{
    const uint8_t* p = par->Content.Data();
    int32_t font = 0;
    for (int32_t i = 0; i < par->Content.Length() && TPar::IsCodeAt(p + i); i += InlineCodeSize)
        if (TPar::CodeOf(p + i) == cpFont)
            font = TPar::ArgOf(p + i);
    return font;
}

TEST(RtfFontTable, FacesKeepTheirNamesWithoutAProgramStart)
{
    TDocIOHooks saved = DocIOHooks;
    StartNativeFormats();
    ASSERT_EQ(FontManager, nullptr) << "a font manager left over from another test";
    {
        ScopedDoc doc;
        TDocOpeningOptions o;
        o.FileName = u"";
        const std::string path = zrv::test::DataPath("native/fonts/faces.rtf");
        for (char c : path)
            o.FileName.push_back(char16_t(c));
        ASSERT_TRUE(doc->Open(o));
        struct Want {
            const char16_t* name;
            const char16_t* family; // what fontconfig stands in with
        };
        const Want want[] = {
            {u"Times New Roman", u"Liberation Serif"}, {u"Arial", u"Liberation Sans"},
            {u"Cambria", u"Caladea"},                  {u"Calibri", u"Carlito"},
            {u"Courier New", u"Liberation Mono"},      {u"Liberation Serif", u"Liberation Serif"},
            {u"Liberation Mono", u"Liberation Mono"},  {u"Caladea", u"Caladea"},
        };
        ASSERT_GE(doc->ParCount(), int32_t(std::size(want)));
        for (size_t i = 0; i < std::size(want); ++i) {
            SCOPED_TRACE(i);
            std::u16string name;
            bool symbol = true;
            ASSERT_TRUE(GetRegFontInfo(FirstFont(doc->Par(int32_t(i))), name, symbol));
            EXPECT_EQ(name, want[i].name);
            EXPECT_FALSE(symbol);
            const auto file = zrv::platform::MatchFontFile(name, 400, false);
            if (file.family != want[i].family)
                GTEST_SKIP() << "fontconfig gives another face here";
        }
    }
    StopNativeFormats();
    EXPECT_EQ(FontManager, nullptr);
    DocIOHooks = saved;
}

}
