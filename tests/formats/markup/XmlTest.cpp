/*
 * Runs the XML tree parser and writer over literal documents, hand-built trees and files, and
 * compares the outcome as short strings. A test typically parses text or builds nodes, then
 * flattens the tree with Dump or turns it back into markup with Write. Nodes hold index ranges
 * into a TXmlAttrStore, so a tree's attributes stay readable until that store is cleared or
 * destroyed, and trees go back through ReleaseXmlTree. Released nodes land in a pool that outlives
 * the single test, which is why the pool test empties it before counting.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/markup/XML.h"
#include "formats/markup/Zip.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "platform/Streams.h"
#include "platform/Unicode.h"
#include "tests/formats/markup/MarkupTestUtil.h"
#include "tests/support/TestSupport.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;
using namespace zrv::test;
namespace fs = std::filesystem;

namespace {

// name[attr=value ...]"text"(children) with the text as UTF-8; attributes
// sorted by name when asked.
std::string Dump(const TXML* n, bool sortAttrs = false)
{
    // The null node is a real object with an empty name, not a null pointer, so it is recognised
    // by identity. Without this line a failed parse would show up in a test message as a nameless
    // element.
    if (n == NullXmlNode)
        return "null";
    std::string s = n->Name;
    // FirstAttr is -1 for a node without attributes. Otherwise FirstAttr to LastAttr is an
    // inclusive range into the store's parallel Names and Values lists, so a node holding 5 and 6
    // has two attributes. The store is read directly here, so it must not have been cleared yet.
    if (n->FirstAttr >= 0) {
        std::vector<std::string> attrs;
        for (int i = n->FirstAttr; i <= n->LastAttr; ++i)
            attrs.push_back(std::string(n->Attrs->Names[size_t(i)]) + "=" + Utf16ToUtf8(n->Attrs->Values[size_t(i)]));
        // The sort compares the joined "name=value" strings, not the bare names. The Python script
        // in the content test sorts the same joined strings, so both sides reach the same order.
        if (sortAttrs)
            std::sort(attrs.begin(), attrs.end());
        s += "[";
        for (size_t i = 0; i < attrs.size(); ++i)
            s += (i ? " " : "") + attrs[i];
        s += "]";
    }
    // Empty text leaves no mark, so an element with no text and one with an empty text dump alike.
    if (!n->Text.empty())
        s += "\"" + Utf16ToUtf8(n->Text) + "\"";
    // Children come after the joined text whatever their place in the source, so the dump does not
    // show where in the text a child stood.
    if (n->Count() > 0) {
        s += "(";
        for (int i = 0; i < n->Count(); ++i)
            s += (i ? " " : "") + Dump(n->Child(i), sortAttrs);
        s += ")";
    }
    return s;
}

// Parses into a store of its own, so a case cannot see attributes of an earlier one. The dump is
// taken before the release because released nodes are recycled, and the store outlives both steps.
std::string ParseDump(const std::string& xml, TXmlParseModes modes = {})
{
    TXmlAttrStore attrs;
    TXML* root = ParseXmlData(xml, attrs, modes);
    std::string d = Dump(root);
    ReleaseXmlTree(root);
    return d;
}

// Passes the node both as the one to write and as the root, so its own PreserveSpace decides
// whether xml:space marks are written. It also works on an inner node, which is then written as a
// document of its own.
std::string Write(const TXML* root, bool lineBreaks = false)
{
    std::string out;
    WriteXmlNodeTo(out, root, root, lineBreaks);
    return out;
}

// Gives a test its own attribute store and takes away the memory probe that the pool test
// installs. TearDown also runs after a failed assertion, so a probe that reports high memory
// cannot leak into later tests.
class XmlTest : public ::testing::Test {
protected:
    void TearDown() override { SetMemoryInUseProbe(nullptr); }
    TXmlAttrStore attrs;
};

} // namespace

// Parses one small document per case and compares its dump. The table is the description of the
// parser's dialect, including the input that it drops without an error.
TEST_F(XmlTest, ParserCases)
{
    struct Case {
        const char* what;
        std::string xml;
        // The three switches are given by position: the first trims spaces unless xml:space keeps
        // them, the second turns text runs into content:zrv child nodes, and the third applies the
        // ODF rules on which elements keep their spaces.
        TXmlParseModes flags;
        std::string tree;
    };
    // Two cases side by side show the text modes: "one", b and "three" inside p give
    // p"onethree"(b"two") by default, but three children in document order when runs become nodes.
    // The references &#x1F600; and &#128512; name the same code point, so the same four bytes
    // appear twice in the expected tree.
    const std::vector<Case> cases = {
        {"single quotes drop an attribute", "<a x='1' y=\"2\"/>", {}, "a[y=2]"},
        {"unquoted value dropped", "<a x=1 y=\"2\"></a>", {}, "a[y=2]"},
        {"empty attribute name dropped", "<a =\"v\" b=\"w\"/>", {}, "a[b=w]"},
        {"reference below 32 adds nothing", "<p>a&#10;b</p>", {}, "p\"ab\""},
        {"hex reference, lower-case x", "<p>&#x41;</p>", {}, "p\"A\""},
        {"upper-case X adds nothing", "<p>&#X41;</p>", {}, "p"},
        {"unknown entity adds nothing", "<p>a&nbsp;b</p>", {}, "p\"ab\""},
        {"named entities", "<p>&lt;&gt;&amp;&apos;&quot;</p>", {}, "p\"<>&'\"\""},
        {"decimal reference", "<p>&#233;</p>", {}, "p\"\xC3\xA9\""},
        {"reference beyond the BMP", "<p>&#x1F600;&#128512;</p>", {}, "p\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\""},
        {"reference of zero adds nothing", "<p>a&#0;b&#x110000;c</p>", {}, "p\"abc\""},
        {"reference of nine hex digits adds nothing", "<p>&#x000000041;</p>", {}, "p"},
        {"entity cut by the end of the run", "<p>x&#65<b/>y</p>", {}, "p\"xAy\"(b)"},
        {"line breaks vanish in text and values", "<p a=\"x\ny\r\">l1\r\nl2</p>", {}, "p[a=xy]\"l1l2\""},
        {"tab kept", "<p>a\tb</p>", {}, "p\"a\tb\""},
        {"text runs are joined", "<p>one<b>two</b>three</p>", {}, "p\"onethree\"(b\"two\")"},
        {"text runs as nodes", "<p>one<b>two</b>three</p>", {false, true, false},
         "p(content:zrv\"one\" b(content:zrv\"two\") content:zrv\"three\")"},
        {"ODF keeps spaces in text:span", "<text:span> x </text:span>", {false, false, true}, "text:span\" x \""},
        {"ODF trims in style:style", "<style:style> x </style:style>", {false, false, true}, "style:style\"x\""},
        {"ODF keeps text:ref-point", "<text:ref-point> x </text:ref-point>", {false, false, true},
         "text:ref-point\" x \""},
        {"ODF keeps text:bookmark-start", "<text:bookmark-start> x </text:bookmark-start>", {false, false, true},
         "text:bookmark-start\" x \""},
        {"ODF trims text:bookmark-ref", "<text:bookmark-ref> x </text:bookmark-ref>", {false, false, true},
         "text:bookmark-ref\"x\""},
        {"ODF keeps number:text", "<number:text> x </number:text>", {false, false, true}, "number:text\" x \""},
        {"ODF keeps number:year", "<number:year> x </number:year>", {false, false, true}, "number:year\" x \""},
        {"ODF trims number:day", "<number:day> x </number:day>", {false, false, true}, "number:day\"x\""},
        {"ODF ignores xml:space", "<x xml:space=\"preserve\"> a </x>", {false, false, true},
         "x[xml:space=preserve]\"a\""},
        {"trim without xml:space", "<w:t> a </w:t>", {true}, "w:t\"a\""},
        {"xml:space preserve keeps", "<w:t xml:space=\"preserve\"> a </w:t>", {true}, "w:t[xml:space=preserve]\" a \""},
        {"xml:space is inherited", "<r xml:space=\"preserve\"><t> a </t></r>", {true},
         "r[xml:space=preserve](t\" a \")"},
        {"xml:space default trims again", "<r xml:space=\"preserve\"><t xml:space=\"default\"> a </t></r>", {true},
         "r[xml:space=preserve](t[xml:space=default]\"a\")"},
        {"only U+0020 is trimmed", "<w:t> \ta\t </w:t>", {true}, "w:t\"\ta\t\""},
        {"values are never trimmed", "<a v=\" x \"/>", {true}, "a[v= x ]"},
        {"zrv comment becomes a node", "<a><!-- zrv:pos=12 --></a>", {}, "a(zrv:pos\"12\")"},
        {"zrv comment without spaces skipped", "<a><!--zrv:pos=12--></a>", {}, "a"},
        {"other comments dropped", "<a>x<!-- note -->y</a>", {}, "a\"xy\""},
        {"zrv comment at the top dropped", "<!-- zrv:pos=1 --><a/>", {}, "a"},
        {"zrv comment value in the Windows code page", "<a><!-- zrv:f=Caf\xE9 --></a>", {}, "a(zrv:f\"Caf\xC3\xA9\")"},
        {"declarations, DOCTYPE subset and CDATA skipped",
         "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>t<![CDATA[lost]]>u<?pi x?></a>", {}, "a\"tu\""},
        {"any end tag closes the element", "<a><b>x</c>y</a>", {}, "a\"y\"(b\"x\")"},
        {"unterminated elements end with the input", "<a><b>x", {}, "a(b\"x\")"},
        {"text before the root ignored", "junk & text <a>x</a> after", {}, "a\"x\""},
        {"nothing but text", "just text", {}, "null"},
        {"empty input", "", {}, "null"},
        {"prefixes kept", "<w:p xmlns:w=\"u\"><w:r/></w:p>", {}, "w:p[xmlns:w=u](w:r)"},
        {"two-byte and three-byte UTF-8", "<p>\xC3\xBC\xE2\x82\xAC</p>", {}, "p\"\xC3\xBC\xE2\x82\xAC\""},
        {"four-byte UTF-8 kept", "<p>\xF0\x9F\x98\x80</p>", {}, "p\"\xF0\x9F\x98\x80\""},
        {"older six-byte form kept", "<p>\xED\xA0\xBD\xED\xB8\x80</p>", {}, "p\"\xF0\x9F\x98\x80\""},
        {"a stray byte does not swallow markup", "<a>\x80<b/>c</a>", {}, "a\"c\"(b)"},
        {"cut sequence before markup", "<a>\xE2\x82<b/>c</a>", {}, "a\"c\"(b)"},
        {"overlong NUL gives nothing", "<a>x\xC0\x80y</a>", {}, "a\"xy\""},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label tells
    // which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(ParseDump(c.xml, c.flags), c.tree) << c.what;
}

TEST_F(XmlTest, ParsingStopsAtTheFirstZeroByte)
{
    // The length 10 is passed because a string built from the bare literal would itself end at the
    // zero byte and the parser would not get to see it. Parsing stops inside the open element,
    // which still comes back with the text read so far.
    EXPECT_EQ(ParseDump(std::string("<a>x\0y</a>", 10)), "a\"x\"");
    // A UTF-16 file stops at its first zero byte and has no element.
    EXPECT_EQ(ParseDump(std::string("<\0a\0/\0>\0", 8)), "null");
}

// Feeds 200000 start tags with no end tags. The tree must stop growing at XmlMaxDepth levels, and
// the writer must cope with a tree of that depth.
TEST_F(XmlTest, DeepNestingIsBounded)
{
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    TXML* root = ParseXmlData(deep, attrs);
    int depth = 0;
    // Walks down the first children in a loop, so the count itself needs no stack per level. The
    // null node ends the walk, which also gives a depth of 0 if parsing failed.
    for (const TXML* n = root; n != NullXmlNode; n = n->Count() ? n->Child(0) : NullXmlNode)
        ++depth;
    EXPECT_EQ(depth, XmlMaxDepth);
    std::string written;
    WriteXmlNodeTo(written, root, root);
    // An outer level writes "<a>" and "</a>", 7 characters, and the innermost writes "<a/>", 4
    // characters. With a depth of 3 that would be 2 * 7 + 4 = 18.
    EXPECT_EQ(written.size(), size_t(XmlMaxDepth - 1) * 7 + 4);
    ReleaseXmlTree(root);
}

// Attribute values are kept in blocks of their own: values on both sides of
// a block boundary, one larger than a block, and values added by hand after
// a parse all read back whole, and two documents parsed one after the other
// keep their own values.
TEST_F(XmlTest, AttributeTextAcrossBlocks)
{
    const std::string big(100000, 'b');
    std::string xml = "<r>";
    // The values grow from "value-0" to "value-19999", so they do not line up evenly with a
    // block's end. The reference in w makes the stored value differ from the source: "&amp;3" has
    // to be kept as "&3".
    for (int i = 0; i < 20000; ++i)
        xml += "<e v=\"value-" + std::to_string(i) + "\" w=\"&amp;" + std::to_string(i % 7) + "\"/>";
    xml += "<big v=\"" + big + "\"/></r>";
    TXML* first = ParseXmlData(xml, attrs);
    // Parsed into the same store while the first tree is still in use. Its attributes are added
    // behind the first tree's and must not disturb them.
    TXML* second = ParseXmlData("<s k=\"second\"/>", attrs);
    // 20000 e elements and the one big element, which is therefore child 20000. The loop below
    // indexes the children, so a wrong count ends the test here.
    ASSERT_EQ(first->Count(), 20001);
    for (int i = 0; i < 20000; ++i) {
        // AttrValue gives a pointer to a view of the stored text, or null when the attribute is
        // missing, hence the check before it is read.
        const std::u16string_view* v = first->Child(i)->AttrValue("v");
        ASSERT_TRUE(v) << i;
        ASSERT_EQ(Utf16ToUtf8(*v), "value-" + std::to_string(i));
        ASSERT_EQ(Utf16ToUtf8(*first->Child(i)->AttrValue("w")), "&" + std::to_string(i % 7));
    }
    EXPECT_EQ(first->Child(20000)->AttrValue("v")->size(), big.size());
    EXPECT_EQ(*second->AttrValue("k"), u"second");
    second->AddAttrW("added", std::u16string(70000, u'x'));
    EXPECT_EQ(second->AttrValue("added")->size(), 70000u);
    // Looks up an old value again after the large addition by hand, to show that growing the store
    // left the earlier text readable.
    EXPECT_EQ(Utf16ToUtf8(*first->Child(19999)->AttrValue("v")), "value-19999");
    ReleaseXmlTree(first);
    ReleaseXmlTree(second);
}

// Writes a single element per case. Text and attribute values follow different rules: quotes stay
// as they are in text but become entities in a value.
TEST_F(XmlTest, WriterCases)
{
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string attr;
        uint8_t preserve;
        std::string out;
    };
    // Text that starts with U+0000 is taken as ready markup: the zero is dropped, nothing is
    // escaped, and CR LF is added unless the text already ends in a line feed. So "<b/>" plus a
    // line feed is written unchanged, while "<b>&raw</b>" gains the two characters.
    const std::vector<Case> cases = {
        {"empty element", u"", u"", 0, "<e/>"},
        {"quote in a value and in text", u"say \"hi\" it's", u"a\"b'c", 0,
         "<e v=\"a&quot;b&apos;c\">say \"hi\" it's</e>"},
        {"markup characters", u"<&>", u"<&>", 0, "<e v=\"&lt;&amp;&gt;\">&lt;&amp;&gt;</e>"},
        {"single space marked when the root asks", u" ", u"", 1, "<e xml:space=\"preserve\"> </e>"},
        {"outer space not marked otherwise", u" x", u"", 0, "<e> x</e>"},
        {"inner space not marked", u"a b", u"", 1, "<e>a b</e>"},
        {"beyond the BMP as four bytes", u"\U0001F600", u"", 0, "<e>\xF0\x9F\x98\x80</e>"},
        {"lone surrogate replaced", std::u16string(1, char16_t(0xD800)) + u"x", u"", 0, "<e>\xEF\xBF\xBDx</e>"},
        {"control characters left out", u"a\x01\x0B\x1F" u"b\t\n", u"", 0, "<e>ab\t\n</e>"},
        {"two and three bytes", u"\u00FC\u20AC", u"", 0, "<e>\xC3\xBC\xE2\x82\xAC</e>"},
        {"raw markup after U+0000", std::u16string(1, u'\0') + u"<b>&raw</b>", u"", 0, "<e><b>&raw</b>\r\n</e>"},
        {"raw markup ending in a line feed", std::u16string(1, u'\0') + u"<b/>\n", u"", 0, "<e><b/>\n</e>"},
    };
    for (const auto& c : cases) {
        TXML* e = NewXmlNode(attrs);
        e->Name = "e";
        e->Text = c.text;
        e->PreserveSpace = c.preserve;
        // An empty attr in the table means no attribute, not v="".
        if (!c.attr.empty())
            e->AddAttrW("v", c.attr);
        EXPECT_EQ(Write(e), c.out) << c.what;
        ReleaseXmlTree(e);
        // Cleared after the release, so no live node refers to the entries and the next case
        // starts with an empty store.
        attrs.Clear();
    }
}

// Sends the same string through writer and parser, once as text and once as an attribute value. It
// mixes a character beyond the BMP, markup characters and both kinds of quote, so escaping on one
// side has to match decoding on the other.
TEST_F(XmlTest, WrittenTextReadsBack)
{
    TXML* root = NewXmlNode(attrs);
    root->Name = "r";
    const std::u16string text = u"\U0001F600 <&> \"' \u00E9\u4E2D";
    root->AddChild("t")->Text = text;
    root->AddAttrW("a", text);
    const std::string xml = Write(root);
    ReleaseXmlTree(root);
    // With the store emptied, the value found below can come only from the parsed string, not from
    // the attribute added by hand.
    attrs.Clear();
    TXML* back = ParseXmlData(xml, attrs);
    std::u16string value;
    EXPECT_TRUE(back->GetAttrW("a", value));
    EXPECT_EQ(value, text);
    EXPECT_EQ(back->FindChild("t")->Text, text);
    ReleaseXmlTree(back);
}

// A nonzero low byte in Tag makes the writer put a node out as a comment, "name=text" between
// single spaces. That is the form the parser turns back into a node.
TEST_F(XmlTest, CommentsChildrenAndLineBreaks)
{
    TXML* root = NewXmlNode(attrs);
    root->Name = "w:document";
    TXML* c = root->AddChild("zrv:pos");
    c->Tag = 1;
    c->Text = u"12";
    TXML* d = root->AddChild("zrv:x--y");
    // The low byte of 0x101 is 1, so this is a comment too, whatever the higher bits hold. XML
    // forbids "--" inside a comment, so the writer shrinks a run of hyphens to one: "x--y" becomes
    // "x-y" and "a--->b" becomes "a->b".
    d->Tag = 0x101;
    d->Text = u"a--->b";
    root->AddChild("w:p")->AddChild("w:r");
    EXPECT_EQ(Write(root), "<w:document><!-- zrv:pos=12 --><!-- zrv:x-y=a->b --><w:p><w:r/></w:p></w:document>");
    // With line breaks on, CR LF goes before a start tag, a comment and an end tag, so the output
    // also begins with one. The empty w:r takes a single line.
    EXPECT_EQ(Write(root, true), "\r\n<w:document>\r\n<!-- zrv:pos=12 -->\r\n<!-- zrv:x-y=a->b -->\r\n<w:p>\r\n<w:r/>\r\n</w:p>\r\n</w:document>");
    // Written comments come back as nodes.
    TXML* back = ParseXmlData(Write(root), attrs);
    EXPECT_EQ(back->FindChild("zrv:pos")->Text, u"12");
    ReleaseXmlTree(back);
    // A node with a zero low byte in its tag is an element.
    c->Tag = 0x100;
    EXPECT_EQ(Write(c), "<zrv:pos>12</zrv:pos>");
    ReleaseXmlTree(root);
}

TEST_F(XmlTest, Lookups)
{
    // The children by index are a, b, a, t, u and v. The second a has k="3" and the w:x attribute,
    // so the lookups below can tell it from the first.
    TXML* root = ParseXmlData("<r><a k=\"1\"/><b k=\"2\" w:val=\"v\"><n>42</n></b><a k=\"3\" w:x=\"\xC3\xA9\"/><t>-17</t><u>1x</u><v>99999999999</v></r>", attrs);
    EXPECT_EQ(root->FindChild("a")->Count(), 0);
    EXPECT_EQ(root->FindChild("zz"), NullXmlNode);
    // No child is named "zz", so the search falls to the other name.
    EXPECT_EQ(root->FindChildOf("zz", "b")->Name, "b");
    EXPECT_EQ(root->FindChildOf("a", "b"), root->Child(0));
    EXPECT_EQ(root->FindChildWithAttr("a", "k", u"3"), root->Child(2));
    EXPECT_EQ(root->FindChildWithAttr("a", "k", u"2"), NullXmlNode);
    root->Child(1)->Tag = 7;
    EXPECT_EQ(root->FindChildByTag(7), root->Child(1));
    EXPECT_EQ(root->FindChildByTag(8), NullXmlNode);
    EXPECT_EQ(root->FindChild("b")->FindChild("n")->GetInt(0), 42);
    EXPECT_EQ(root->FindChild("t")->GetInt(5), -17);
    // "1x" is not a number as a whole and 99999999999 does not fit an int, so GetInt returns the
    // caller's default in both cases instead of a partial or wrapped value.
    EXPECT_EQ(root->FindChild("u")->GetInt(5), 5);
    EXPECT_EQ(root->FindChild("v")->GetInt(5), 5);
    // A missing child yields the null node, and its GetInt gives the default as well, so chained
    // lookups need no checks in between.
    EXPECT_EQ(root->FindChild("zz")->GetInt(9), 9);

    std::string s = "untouched";
    // A miss in GetAttr leaves the destination as it was, whereas a miss in GetWAttr or GetWAttrW
    // empties it. Callers that set a default beforehand depend on this difference.
    EXPECT_FALSE(root->Child(0)->GetAttr("none", s));
    EXPECT_EQ(s, "untouched");
    EXPECT_TRUE(root->Child(2)->GetWAttr("x", s));
    EXPECT_EQ(s, "\xC3\xA9");
    EXPECT_FALSE(root->Child(0)->GetWAttr("x", s));
    EXPECT_EQ(s, "");
    std::u16string w = u"untouched";
    EXPECT_TRUE(root->Child(1)->GetWAttrW("val", w));
    EXPECT_EQ(w, u"v");
    EXPECT_FALSE(root->Child(1)->GetWAttrW("none", w));
    EXPECT_EQ(w, u"");

    // The null node answers every lookup with itself.
    EXPECT_EQ(NullXmlNode->FindChild("a"), NullXmlNode);
    EXPECT_EQ(NullXmlNode->FindChild("a")->FindChildOf("b", "c")->FindChildByTag(0), NullXmlNode);
    // The Data field of the null node holds its own address, so it differs from the 0 that a new
    // node starts with.
    EXPECT_EQ(NullXmlNode->Data, reinterpret_cast<intptr_t>(NullXmlNode));
    EXPECT_TRUE(NullXmlNode->Name.empty());
    ReleaseXmlTree(root);
    // Releasing the null node must have no effect. Were it put in the pool, the shared object
    // could be handed out as a new node, so the lookup is tried once more afterwards.
    ReleaseXmlTree(NullXmlNode);
    EXPECT_EQ(NullXmlNode->FindChild("a"), NullXmlNode);

    // A tree that outlived its attribute lists reads no attribute.
    TXML* stale = ParseXmlData("<a x=\"1\" y=\"2\"/>", attrs);
    attrs.Clear();
    EXPECT_FALSE(stale->GetAttr("x", s));
    EXPECT_EQ(Write(stale), "<a/>");
    ReleaseXmlTree(stale);
}

// Each reader keeps its own attributes: another's work, clearing its store
// at its end and reading more, leaves a live tree's attributes as they were.
TEST_F(XmlTest, StoresOfTwoReadersStayApart)
{
    TXML* outer = ParseXmlData("<a k=\"outer\"/>", attrs);
    {
        TXmlAttrStore other;
        ReleaseXmlTree(ParseXmlData("<b k=\"inner\" j=\"2\"/>", other));
        other.Clear();
        ReleaseXmlTree(ParseXmlData("<c k=\"later\"/>", other));
    }
    std::u16string v;
    // By now the other store has been cleared, filled again and destroyed, so a value shared
    // between the two stores would show here.
    EXPECT_TRUE(outer->GetAttrW("k", v));
    EXPECT_EQ(v, u"outer");
    EXPECT_EQ(Write(outer), "<a k=\"outer\"/>");
    ReleaseXmlTree(outer);
}

// Builds a tree through the helper methods and checks the text written. The W in a name like
// AddWChild adds the "w:" prefix, and a W at the end takes UTF-16 instead of UTF-8.
TEST_F(XmlTest, Building)
{
    TXML* root = NewXmlNode(attrs);
    root->Name = "w:r";
    TXML* t = root->AddWChild("t");
    t->AddWVal("v\xC3\xA9");
    // A second w:val is added beside the first, not in place of it. The expected text has both, in
    // the order of the calls.
    t->AddWValW(u"w");
    t->AddWAttr("a", "1");
    t->AddWAttrW("b", u"2");
    t->AddWIntAttr("c", -3);
    t->AddIntAttr("d", 2147483647);
    // A value that begins with a slash gets the schema address put before it, while "styles.xml"
    // is written as given.
    t->AddUriAttr("Type", "/officeDocument/2006/relationships/styles");
    t->AddUriAttr("Target", "styles.xml");
    const char* names[] = {"e", "f"};
    const char* values[] = {"/x", "y"};
    // The last argument is the highest index, not the count: with 1, both pairs, 0 and 1, are
    // added.
    t->AddUriAttrs(names, values, 1);
    TXML* n = root->AddChild("n");
    n->SetInt(-42);
    EXPECT_EQ(Write(root),
              "<w:r><w:t w:val=\"v\xC3\xA9\" w:val=\"w\" w:a=\"1\" w:b=\"2\" w:c=\"-3\" d=\"2147483647\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
              "Target=\"styles.xml\" e=\"http://schemas.openxmlformats.org/x\" f=\"y\"/><n>-42</n></w:r>");
    EXPECT_EQ(n->GetInt(0), -42);
    ReleaseXmlTree(root);
}

// Released nodes are kept for reuse and must come back looking new. The steps depend on each
// other's pool counts, so their order matters.
TEST_F(XmlTest, NodePool)
{
    FreeXmlNodePool();
    EXPECT_EQ(XmlNodePoolCount(), 0);
    TXML* root = ParseXmlData("<a x=\"1\"><b>t</b><c><d/></c></a>", attrs);
    // Fields that parsing leaves alone are filled by hand, so that one not reset on reuse shows up
    // in the loop below.
    root->Data = 5;
    root->Tag = 6;
    root->PreserveSpace = 1;
    root->FileName = u"f";
    ReleaseXmlTree(root);
    EXPECT_EQ(XmlNodePoolCount(), 4);
    for (int i = 0; i < 4; ++i) {
        TXML* n = NewXmlNode(attrs);
        EXPECT_TRUE(n->Name.empty() && n->Text.empty() && n->FileName.empty());
        EXPECT_EQ(n->Count(), 0);
        EXPECT_EQ(n->FirstAttr, -1);
        EXPECT_EQ(n->Data, 0);
        EXPECT_EQ(n->Tag, 0u);
        EXPECT_EQ(n->PreserveSpace, 0);
        ReleaseXmlTree(n);
    }
    // The pool grows past its length by doubling.
    std::string many = "<r>";
    for (int i = 0; i < 40; ++i)
        many += "<c/>";
    many += "</r>";
    ReleaseXmlTree(ParseXmlData(many, attrs));
    // The document has 41 nodes, r and forty c. The four pooled nodes are used first, so the pool
    // ends with 41 and not 45.
    EXPECT_EQ(XmlNodePoolCount(), 41);
    EXPECT_GE(XmlNodePoolSlots(), 41);
    FreeXmlNodePool();
    EXPECT_EQ(XmlNodePoolSlots(), 32);
    // With memory running high released nodes are freed, not kept, once the
    // next measurement (every eighth release) has seen it.
    SetMemoryInUseProbe([]() -> uint64_t { return PoolMemoryLimit + 1; });
    for (int i = 0; i < 8; ++i)
        ReleaseXmlTree(NewXmlNode(attrs));
    // How many releases passed since the last measurement is not known here, but one of these
    // eight must trigger it. So the test asks for fewer than eight pooled nodes instead of an
    // exact number.
    const int pooled = XmlNodePoolCount();
    EXPECT_LT(pooled, 8);
    ReleaseXmlTree(ParseXmlData(many, attrs));
    EXPECT_EQ(XmlNodePoolCount(), pooled);
}

TEST_F(XmlTest, LoadAndSaveFiles)
{
    const std::string dir = ScratchDir();
    // A missing file, a folder, a UTF-16 file and an empty file all give the null node without an
    // exception. A file that exists but may not be opened throws instead, as checked further down.
    EXPECT_EQ(LoadXmlFile(Utf8ToUtf16(dir + "/missing.xml"), attrs), NullXmlNode);
    EXPECT_EQ(LoadXmlFile(Utf8ToUtf16(dir), attrs), NullXmlNode);
    WriteBytes(dir + "/utf16.xml", std::string("\xFF\xFE<\0a\0/\0>\0", 10));
    EXPECT_EQ(LoadXmlFile(Utf8ToUtf16(dir + "/utf16.xml"), attrs), NullXmlNode);
    WriteBytes(dir + "/empty.xml", "");
    EXPECT_EQ(LoadXmlFile(Utf8ToUtf16(dir + "/empty.xml"), attrs), NullXmlNode);

    TList* trees = NewList();
    WriteBytes(dir + "/a.xml", "<?xml version=\"1.0\"?>\r\n<a>x</a>");
    TXML* a = LoadXmlFile(Utf8ToUtf16(dir + "/a.xml"), attrs, trees);
    EXPECT_EQ(Dump(a), "a\"x\"");
    EXPECT_EQ(Utf16ToUtf8(a->FileName), dir + "/a.xml");
    ASSERT_EQ(trees->Count(), 1);
    // The list stores untyped pointers to the TObject part of a node. Casting to TObject first
    // gives that same address even if it is not the start of the TXML object.
    EXPECT_EQ(trees->Get(0), static_cast<void*>(static_cast<TObject*>(a)));

    // FileName is where SaveXml writes. The folders new and sub do not exist yet and have to be
    // created on the way.
    a->FileName = Utf8ToUtf16(dir + "/new/sub/b.xml");
    a->AddAttr("k", "v");
    SaveXml(a, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n", 0, nullptr);
    EXPECT_EQ(ReadBytes(dir + "/new/sub/b.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a k=\"v\">x</a>");
    ReleaseXmlTree(a);
    delete trees;

    // The superuser can read a file whatever its permission bits, so the check would fail when run
    // as root.
    if (geteuid() != 0) {
        WriteBytes(dir + "/locked.xml", "<a/>");
        fs::permissions(dir + "/locked.xml", fs::perms::none);
        EXPECT_THROW(LoadXmlFile(Utf8ToUtf16(dir + "/locked.xml"), attrs), EStreamError);
    }
    // A file that cannot be created raises the stream's error.
    TXML* c = NewXmlNode(attrs);
    c->Name = "c";
    WriteBytes(dir + "/plainfile", "");
    // A plain file stands where the path needs a folder, so creating the output fails for any
    // user.
    c->FileName = Utf8ToUtf16(dir + "/plainfile/c.xml");
    EXPECT_THROW(SaveXml(c, "", 0, nullptr), EStreamError);
    ReleaseXmlTree(c);
}

// Adds a parameter, a path below the test data folder, to the XML fixture.
class XmlContentTest : public XmlTest, public ::testing::WithParamInterface<const char*> {};

// Takes a real content.xml through load, save and reload, and asks other XML programs about the
// tree and the output where they are installed.
TEST_P(XmlContentTest, ReadAndWrittenBack)
{
    const std::string path = DataPath(GetParam());
    TXML* root = LoadXmlFile(Utf8ToUtf16(path), attrs);
    ASSERT_NE(root, NullXmlNode);
    const std::string dump = Dump(root);

    // Our tree agrees with an independent parser on names, attributes and
    // the joined text of every element (it orders namespace declarations
    // its own way, so attributes are compared sorted).
    if (HaveProgram("python3")) {
        const std::string dir = ScratchDir();
        // The script prints the tree in Dump's format: tag, sorted attributes, the element's own
        // text runs joined, then the child elements. A change to Dump's format has to be made here
        // too.
        WriteBytes(dir + "/dump.py",
                   "import sys\n"
                   "from xml.dom import minidom\n"
                   "def dump(e):\n"
                   "    s = e.tagName\n"
                   "    if e.attributes.length:\n"
                   "        s += '[' + ' '.join(sorted(a.name + '=' + a.value for a in e.attributes.values())) + ']'\n"
                   "    t = ''.join(c.data for c in e.childNodes if c.nodeType == c.TEXT_NODE)\n"
                   "    if t:\n"
                   "        s += '\"' + t + '\"'\n"
                   "    kids = [c for c in e.childNodes if c.nodeType == c.ELEMENT_NODE]\n"
                   "    if kids:\n"
                   "        s += '(' + ' '.join(dump(c) for c in kids) + ')'\n"
                   "    return s\n"
                   "d = minidom.parse(sys.argv[1])\n"
                   "sys.stdout.buffer.write(dump(d.documentElement).encode('utf-8'))\n");
        ASSERT_EQ(std::system(("python3 '" + dir + "/dump.py' '" + path + "' > '" + dir + "/dump.txt'").c_str()), 0);
        EXPECT_EQ(Dump(root, true), ReadBytes(dir + "/dump.txt"));
    } else {
        GTEST_LOG_(INFO) << "python3 not installed; independent parse skipped";
    }

    const std::string dir = ScratchDir();
    root->FileName = Utf8ToUtf16(dir + "/out/content.xml");
    SaveXml(root, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 1 << 16, nullptr);
    ReleaseXmlTree(root);
    attrs.Clear();
    if (HaveProgram("xmllint"))
        EXPECT_EQ(RunQuiet("xmllint --noout '" + dir + "/out/content.xml'"), 0);
    else
        GTEST_LOG_(INFO) << "xmllint not installed; well-formedness check skipped";
    TXML* back = LoadXmlFile(Utf8ToUtf16(dir + "/out/content.xml"), attrs);
    // Compares the unsorted dumps, so the order of the attributes must survive saving as well.
    EXPECT_EQ(Dump(back), dump);
    ReleaseXmlTree(back);
}

// Our sample and one written by an office suite.
INSTANTIATE_TEST_SUITE_P(OfficeContent, XmlContentTest,
                         ::testing::Values("markup/odt_parts/content.xml", "markup/lo_content.xml"));
