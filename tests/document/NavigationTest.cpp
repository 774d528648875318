#include <gtest/gtest.h>

#include <string>

#include "document/Doc.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;

namespace {

// One row per character and flag combination of the conversion table.
TEST(PieceText, FlagTable)
{
    struct Case {
        std::u16string In;
        uint32_t Flags;
        std::u16string Out;
    };
    const Case cases[] = {
        // breaks and tab
        {u"\x02", 0x02, u"^p"}, {u"\x07", 0x02, u"^l"}, {u"\x06", 0x02, u"^n"},
        {u"\x08", 0x02, u"^m"}, {u"\x03", 0x02, u"^b"}, {u"\t", 0x02, u"^t"},
        {u"\x02", 0x12, u"^p"},                       // find codes win over names
        {u"\x02", 0x10, u"<paragraph end mark>"},
        {u"ab\x02", 0x10, u"ab"},                      // only when nothing was written yet
        {u"\x03", 0x10, u"<section break>"}, {u"\x06", 0x10, u"<column break>"},
        {u"\x07", 0x10, u"<line break>"}, {u"\x08", 0x10, u"<page break>"},
        {u"\t", 0x10, u"<tab character>"},
        {u"\x02\x03\x06\x07\x08\t", 0x01, u"      "},
        {u"\x08", 0, u"\x0C"}, {u"\t", 0, u"\t"},
        {u"\x02", 0, u"\r\n"}, {u"\x03", 0, u"\r\n"}, {u"\x06", 0, u"\r\n"}, {u"\x07", 0, u"\r\n"},
        // cell and row ends
        {u"\x04\x05", 0x01, u"  "}, {u"\x04\x05", 0x02, u"\r\n\r\n"}, {u"\x04", 0, u"\r\n"},
        // embedded object
        {u"\x0A", 0x02, u"^g"}, {u"\x0A", 0x10, u"<picture>"}, {u"\x0A", 0, u" "},
        // non-breaking space and hyphen
        {u"\x0B", 0x04, u"\u00A0"}, {u"\x0B", 0x02, u"\u00A0"}, {u"\x0B", 0x01, u" "}, {u"\x0B", 0, u" "},
        {u"\x0C", 0x08, u"\u2011"}, {u"\x0C", 0x02, u"\u2011"}, {u"\x0C", 0, u"-"},
        // optional hyphen
        {u"a\x0F" u"b", 0x08, u"a\u00ADb"}, {u"a\x0F" u"b", 0x20, u"a b"}, {u"a\x0F" u"b", 0x28, u"a\u00ADb"},
        {u"a\x0F" u"b", 0, u"ab"}, {u"a\x0F" u"b", 0x01, u"ab"},
        // the find escape
        {u"^", 0x02, u"^^"}, {u"^", 0, u"^"}, {u"^", 0x10, u"^"},
        // wide spaces
        {u"\u2002\u2003\u2005", 0x01, u"   "}, {u"\u2002\u2003\u2005", 0x02, u"\u2002\u2003\u2005"},
        // other controls
        {u"\x01\x10\x1F", 0x01, u"   "}, {u"\x01", 0x02, u" "}, {u"\x01", 0x10, u" "},
        {u"\x01\x10", 0x04, u"\x01\x10"}, {u"\x10", 0, u"\x10"},
        // plain text passes
        {u"Hello, world", 0x7F, u"Hello, world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.In) + " flags " + std::to_string(c.Flags));
        EXPECT_EQ(ConvertPieceText(c.In, c.Flags, nullptr, nullptr), c.Out);
    }
}

TEST(PieceText, SymbolCharactersAsStars)
{
    // Index 1 and 3 are symbol characters; a symbol character that expands
    // to several characters gives stars for each of them.
    auto symbol = [](void*, int32_t i) { return i == 1 || i == 3; };
    EXPECT_EQ(ConvertPieceText(u"abc\x0A" u"d", 0x40, symbol, nullptr), u"a*c*d");
    EXPECT_EQ(ConvertPieceText(u"abc\x0A" u"d", 0x50, symbol, nullptr), u"a*c*********d");
    EXPECT_EQ(ConvertPieceText(u"abc", 0x00, symbol, nullptr), u"abc");
}

TEST(PieceText, FromDocument)
{
    struct DocLease {
        TDoc* D = NewDocWithoutForm();
        ~DocLease() { delete D; }
    } lease;
    TDoc* doc = lease.D;
    ASSERT_GE(doc->ParCount(), 1);
    TPar* p = doc->Par(0);
    p->AppendCode(icSpecial, scParMark);
    EXPECT_EQ(GetPieceText(doc, {0, 0, 1}, 0x10), u"<paragraph end mark>");
    EXPECT_EQ(GetPieceText(doc, {0, 0, 1}, 0), u"\r\n");

    // Give the paragraph the content of one built aside: "a^", a tab, the mark.
    TPar* q = NewParagraph(doc);
    q->AppendText(u"a^");
    q->AppendCode(icSpecial, scTab);
    q->AppendCode(icSpecial, scParMark);
    doc->Par(0)->Content.Assign(&q->Content);
    doc->Par(0)->Length = q->Length;
    delete q;
    ASSERT_EQ(doc->GetParLength(0), 4);
    EXPECT_EQ(GetPieceText(doc, {0, 0, 4}, 0x10), u"a^<tab character>");
    EXPECT_EQ(GetPieceText(doc, {0, 0, 4}, 0x02), u"a^^^t^p");
    EXPECT_EQ(GetRangeText(doc, {{0, 1}, {0, 3}}, 0x02), u"^^^t");
    // Pieces reaching outside the paragraph are clipped, not read past its end.
    EXPECT_EQ(GetPieceText(doc, {0, -5, 100}, 0x01), u"a^  ");
    EXPECT_EQ(GetPieceText(doc, {0, 50, 3}, 0), u"");
    EXPECT_EQ(GetPieceText(doc, {0, 2, -3}, 0), u"");
    EXPECT_EQ(GetPieceText(doc, {doc->ParCount(), 0, 1}, 0), u"");
}

}

namespace {

bool TxtOrRtf(std::u16string_view ext)
{
    return ext == u"txt" || ext == u"rtf";
}

TEST(FileNameLike, Table)
{
    struct Case {
        const char16_t* Text;
        bool Expected;
    };
    const Case cases[] = {
        {u"notes.txt", true},
        {u"notes.xyz", false},
        {u"notes.", false},          // an empty extension
        {u"notes", false},
        {u"c:", true},
        {u"C:\\docs\\a.xyz", true},  // a drive is enough
        {u"1:\\a", false},           // a drive is a letter
        {u"\\\\server\\share", true},
        {u"\\\\server\\", false},    // no share name
        {u"\\\\\\share", false},     // no server name
        {u"dir.txt\\readme", false}, // the extension is the name's, after the last backslash
        {u"x:y.rtf", true},
        {u"a.b.rtf", true},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFileNameLike(c.Text, TxtOrRtf), c.Expected) << Utf16ToUtf8(c.Text);
    EXPECT_FALSE(IsFileNameLike(u"notes.txt", nullptr));
}

}
