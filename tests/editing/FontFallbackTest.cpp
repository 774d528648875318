#include <gtest/gtest.h>

#include "editing/FontFallback.h"
#include "foundation/Fonts.h"

namespace {

// Faces with made-up coverage; the search only reads the registry entries.
TRegFont* Face(TFontManager& fm, const char16_t* name, std::vector<uint16_t> chars, bool installed = true,
               bool symbol = false)
{
    TRegFont* f = fm.FindFont(name, 0);
    f->Installed = installed ? 1 : 0;
    f->Symbol = symbol ? 1 : 0;
    f->CharList = std::move(chars);
    f->CharListMade = true;
    return f;
}

TEST(FontFallback, SearchOrderAndSymbolRange)
{
    TFontManager fm;
    TRegFont* latin = Face(fm, u"ZrvTest Latin", {u'a', u'b'});
    TRegFont* cjkDoc = Face(fm, u"ZrvTest CJK One", {0x4E2D});
    TRegFont* cjkOther = Face(fm, u"ZrvTest CJK Two", {0x4E2D, 0x6587});
    TRegFont* symbol = Face(fm, u"ZrvTest Symbol", {0x41}, true, true);
    TRegFont* absent = Face(fm, u"ZrvTest Absent", {0x4E2D, 0x6587}, false);

    EXPECT_TRUE(FontHandleCoversChar(latin->Handle, u'a'));
    EXPECT_FALSE(FontHandleCoversChar(latin->Handle, 0x4E2D));
    EXPECT_FALSE(FontHandleCoversChar(absent->Handle, 0x4E2D)); // not installed: covers nothing

    // The current font first, then the document's own fonts.
    uint32_t c = u'b';
    EXPECT_EQ(FindFallbackFont({cjkOther->Handle}, c, latin->Handle), latin->Handle);
    c = 0x4E2D;
    EXPECT_EQ(FindFallbackFont({cjkDoc->Handle, cjkOther->Handle}, c, latin->Handle), cjkDoc->Handle);
    c = 0x6587;
    EXPECT_EQ(FindFallbackFont({cjkDoc->Handle, absent->Handle, cjkOther->Handle}, c, latin->Handle),
              cjkOther->Handle);
    // A symbol font shows U+F041 as U+0041.
    c = 0xF041;
    EXPECT_EQ(FindFallbackFont({}, c, symbol->Handle), symbol->Handle);
    EXPECT_EQ(c, 0x41u);
    // Nothing covers it: 0, and the registry's own faces were tried too.
    c = 0x10FF;
    EXPECT_EQ(FindFallbackFont({}, c, latin->Handle), 0);
}

} // namespace
