// The streaming XML writer: escaping, the xml:space mark, dropping empty
// property elements, and what a tree written by the tree writer looks like.
#include <gtest/gtest.h>

#include <string>

#include "formats/markup/XML.h"
#include "formats/markup/XMLStream.h"

namespace {

TEST(XmlStream, TextIsEscapedAndEncoded)
{
    struct TCase {
        std::u16string Text;
        const char* Element;
        const char* Attribute;
    };
    const TCase cases[] = {
        {u"a<b>&\"'", "<e>a&lt;b&gt;&amp;\"'</e>", "<e v=\"a&lt;b&gt;&amp;&quot;&apos;\"/>"},
        // Control characters other than tab, LF and CR are left out.
        {u"x\u0001\u0007\u001Fy\t", "<e>xy\t</e>", "<e v=\"xy\t\"/>"},
        // A surrogate pair is one 4-byte sequence; a lone surrogate is U+FFFD.
        {u"\U0001F600", "<e>\xF0\x9F\x98\x80</e>", "<e v=\"\xF0\x9F\x98\x80\"/>"},
        {std::u16string(1, char16_t(0xD83D)) + u"z", "<e>\xEF\xBF\xBDz</e>", "<e v=\"\xEF\xBF\xBDz\"/>"},
        {u"\u00E9", "<e>\xC3\xA9</e>", "<e v=\"\xC3\xA9\"/>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Element);
        TXmlStream a;
        a.TextElement("e", c.Text);
        EXPECT_EQ(a.Out, c.Element);
        TXmlStream b;
        b.Start("e").Attr("v", c.Text).End();
        EXPECT_EQ(b.Out, c.Attribute);
    }
    TXmlStream u;
    u.Start("e").Attr("v", std::string_view("<\x01\"")).Text(std::string_view("&\x02")).End();
    EXPECT_EQ(u.Out, "<e v=\"&lt;&quot;\">&amp;</e>");
}

TEST(XmlStream, PreserveSpaceOnlyWhereAsked)
{
    TXmlStream on(true), off(false);
    for (TXmlStream* x : {&on, &off})
        x->Start("p").TextElement("t", u" a").TextElement("t", u"b").TextElement("t", u"c ").End();
    EXPECT_EQ(on.Out, "<p><t xml:space=\"preserve\"> a</t><t>b</t><t xml:space=\"preserve\">c </t></p>");
    EXPECT_EQ(off.Out, "<p><t> a</t><t>b</t><t>c </t></p>");
}

TEST(XmlStream, EmptyElementsAreDroppedOnRequest)
{
    TXmlStream x;
    x.Start("p").Start("pPr").EndOrDrop().End();
    EXPECT_EQ(x.Out, "<p/>");
    x.Out.clear();
    x.Start("p").Empty("a").Start("pPr").EndOrDrop().End();
    EXPECT_EQ(x.Out, "<p><a/></p>");
    x.Out.clear();
    x.Start("p").Start("pPr").Empty("jc").EndOrDrop().Start("rPr").Attr("k", 1).EndOrDrop().End();
    EXPECT_EQ(x.Out, "<p><pPr><jc/></pPr><rPr k=\"1\"/></p>");
    x.Out.clear();
    x.Start("c").Raw("").EndOrDrop();
    x.Comment("a--b", "-1");
    EXPECT_EQ(x.Out, "<!-- a-b=-1 -->");
    EXPECT_EQ(x.Depth(), 0);
}

// The stream and the tree writer agree on the same document.
TEST(XmlStream, MatchesTheTreeWriter)
{
    TXmlAttrStore attrs;
    TXML* root = NewXmlNode(attrs);
    root->Name = "w:p";
    root->PreserveSpace = 1;
    root->AddAttr("xmlns:w", "urn:x");
    TXML* r = root->AddChild("w:r");
    r->AddChild("w:t")->Text = u" lead & <trail> ";
    r->AddChild("w:br")->AddIntAttr("w:n", -12);
    std::string tree;
    WriteXmlNodeTo(tree, root, root);
    ReleaseXmlTree(root);

    TXmlStream x(true);
    x.Start("w:p").Attr("xmlns:w", "urn:x").Start("w:r");
    x.TextElement("w:t", u" lead & <trail> ").Start("w:br").Attr("w:n", -12).End();
    x.End().End();
    EXPECT_EQ(x.Out, tree);
}

} // namespace
