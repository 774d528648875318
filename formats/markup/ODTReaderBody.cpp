// The OpenDocument reader's body step: the element walker that writes
// paragraphs, character formatting, lists, sections, notes, fields,
// bookmarks, hyperlinks and pictures into the model; afterwards the links of
// tables of contents and the chapter fields.
#include <algorithm>
#include <set>
#include <string>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/HyperlinkFormat.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "foundation/NameTables.h"
#include "foundation/Options.h"
#include "foundation/Utils.h"
#include "formats/markup/ODTReaderState.h"
#include "formats/markup/XML.h"
#include "formats/native/DocIO.h"
#include "formats/native/DocLoader.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"

using namespace odf;

namespace {


// Whether anything was written into the paragraph under construction since a mark.
struct TParMark {
    TPar* Par;
    int32_t Bytes;
};
TParMark MarkPar(const TOdtReadContext& c) { return {c.L.CurPar, c.L.CurPar->Content.Length()}; }
bool AddedNothing(const TOdtReadContext& c, const TParMark& m)
{
    // Bytes are compared and not characters, so a code on its own counts as something written. A
    // change of paragraph counts too, even when the new one is still empty.
    return c.L.CurPar == m.Par && c.L.CurPar->Content.Length() == m.Bytes;
}

TPar* PreviousParagraph(const TOdtReadContext& c)
{
    TList* pars = c.Doc.Paragraphs;
    const int n = pars->Count();
    // The paragraph under construction has to be the last of the current story; otherwise, or when
    // it is alone, there is nothing before it to return.
    if (n >= 2 && pars->Obj<TPar>(n - 1) == c.L.CurPar) return pars->Obj<TPar>(n - 2);
    return nullptr;
}

void AppendOdfText(std::u16string_view text, TOdtReadContext& c)
{
    TPar* par = c.L.CurPar;
    bool plain = false;
    for (char16_t ch : text) {
        // Characters with a special code become codes of the model. Line ends turn into blanks,
        // and the remaining control characters are left out.
        if (const uint8_t code = GetSpecialCharCode(ch)) {
            AppendSpecialChar(c.L, code);
            continue;
        }
        if (ch == u'\n' || ch == u'\r') ch = u' ';
        if (ch < 0x20) continue;
        // Plain text units go straight into the stream; one change mark for the run.
        par->Content.AddWord(ch);
        // Writing past the paragraph's own methods means keeping Length by hand, one for each unit
        // added, and reporting the change at the end.
        ++par->Length;
        plain = true;
    }
    if (plain) par->ContentChanged();
}

void AppendSpaces(TOdtReadContext& c, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) AppendChar(c.L, u' ');
}

// Writes the start code and nothing more. The caller must close the field with an end code for the
// same handle, through FinishOdfField or, for hyperlinks, by itself. Without an instruction the
// bare type name serves as one.
TField* StartOdfField(int type, std::u16string instruction, TOdtReadContext& c)
{
    TField* f = NewFieldOfType(type);
    f->Text = instruction.empty() ? zrv::platform::Utf8ToUtf16(WordFieldTypeName(type)) : std::move(instruction);
    // The field joins the document's markers as soon as it exists, so the handle in the text
    // refers to a known marker even if reading stops before the end code.
    c.Doc.Markers->Add(f);
    c.L.CurPar->AppendCode(icMarkStart, f->Handle);
    c.Doc.SetFlag(dfFieldIndexStale, true);
    return f;
}

// The content walked as the field's shown text, then its end code.
void FinishOdfField(TXML* content, TField* field, TOdtReadContext& c)
{
    const TParMark mark = MarkPar(c);
    ReadOdfElements(content, c);
    // A field whose saved text is empty gets a blank, so that something stands between its two
    // codes.
    if (AddedNothing(c, mark)) AppendChar(c.L, u' ');
    TPar* target = c.L.CurPar;
    // Content made of whole paragraphs leaves a fresh empty one behind. A table of contents with
    // three entries would otherwise end in a fourth paragraph; the end code goes to the third
    // instead.
    if (target->Length == 0)
        if (TPar* prev = PreviousParagraph(c)) target = prev;
    target->AppendCode(icMarkEnd, field->Handle);
}

std::u16string TypeName(int type) { return zrv::platform::Utf8ToUtf16(WordFieldTypeName(type)); }

void ReadOdfNumberField(TXML* e, int type, TOdtReadContext& c)
{
    std::u16string code = TypeName(type);
    // Without the attribute the code stays the bare type name. With num-format "i" the code is 3
    // and the switch added names roman; an attribute that is present but unrecognised or empty
    // names Arabic.
    if (HasOdfAttr(e, "style:num-format")) {
        static const char16_t* const names[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};
        code += u" \\* ";
        code += names[OdfNumFormatCode(OdfAttr(e, "style:num-format"))];
    }
    FinishOdfField(e, StartOdfField(type, code, c), c);
}

void ReadOdfDateField(TXML* e, int type, TOdtReadContext& c)
{
    std::u16string code = TypeName(type);
    // The named date style becomes a picture in quotes after the \@ switch. A date without a style
    // keeps the bare type name.
    if (HasOdfAttr(e, "style:data-style-name"))
        code += u" \\@ \"" + OdfDateStyleToPicture(OdfAttr(e, "style:data-style-name"), c) + u"\"";
    FinishOdfField(e, StartOdfField(type, code, c), c);
}

void ReadOdfSimpleField(TXML* e, int type, TOdtReadContext& c) { FinishOdfField(e, StartOdfField(type, {}, c), c); }

// A variable, user field or expression shows the text it was saved with, or else
// its stored value.
void ReadOdfValueField(TXML* e, TOdtReadContext& c)
{
    // A hidden value leaves the text untouched; the stored value must not show in its place
    // either.
    if (OdfAttr(e, "text:display") == u"none") return;
    const TParMark mark = MarkPar(c);
    ReadOdfElements(e, c);
    if (!AddedNothing(c, mark)) return;
    // The order decides when several are present: a string value comes before the number behind
    // it. The first attribute found ends the search, even with an empty value.
    for (const char* value :
         {"office:string-value", "office:value", "office:date-value", "office:time-value", "office:boolean-value"})
        if (HasOdfAttr(e, value)) {
            AppendOdfText(OdfAttr(e, value), c);
            return;
        }
}

// Builds a reference to "Heading 2" for outline level 2, and to level 1 when none is given. The
// name is provisional: ResolveOdfChapterFields reads the level back from its last digit and puts
// in the style the document really uses there.
std::u16string StyleRefCode(TXML* e)
{
    const int32_t level = OdfInt(OdfAttr(e, "text:outline-level"), 1);
    return TypeName(ftStyleRef) + u" \"Heading " + zrv::platform::Utf8ToUtf16(std::to_string(level)) + u"\"";
}

void ReadOdfLineBreak(TOdtReadContext& c)
{
    TPar* par = c.L.CurPar;
    const TParFormat& f = par->Format;
    const bool justified = !IsParAttrUndefined(f, ppAlign) && GetParAttr(f, ppAlign) == paJustify;
    const bool ownTabs = !IsParAttrUndefined(f, ppTabs) && GetParAttr(f, ppTabs) != 0;
    // In a justified paragraph without tab stops of its own a tab goes before the break, unless
    // the paragraph already holds one. The tab may be a code or a plain character, so both are
    // looked for. A second break in the same paragraph finds the tab of the first and adds none.
    if (justified && !ownTabs) {
        bool hasTab = false;
        for (const TContentItem& item : par->Items())
            if (item.IsCode() ? item.Code() == icSpecial && item.Arg() == scTab : item.Unit() == u'\t') {
                hasTab = true;
                break;
            }
        if (!hasTab) AppendSpecialChar(c.L, scTab);
    }
    AppendSpecialChar(c.L, scLineBreak);
}

const TOdfStyle* FindOdfTextStyleNamed(std::u16string_view name, const TOdtReadContext& c)
{
    // An automatic style hides a named character style of the same name. The pointer leads into
    // the context's vectors and holds only as long as they do not grow.
    int k = FindOdfStyle(c.AutoTextStyles, true, name, c);
    if (k >= 0) return &c.AutoTextStyles[size_t(k)];
    if ((k = FindOdfStyle(c.CharStyles, false, name, c)) >= 0) return &c.CharStyles[size_t(k)];
    return nullptr;
}

void WantOdfTextStyle(const TOdfStyle& style, TOdtReadContext& c)
{
    TCharFormat own = style.OwnChar;
    // A negative size is a percentage of the size in force: -80 over 24 half-points gives 19.
    // Wanted is asked first, then Base, then 24 is assumed. The work is done on a copy, since the
    // style itself must keep its percentage for the next use in other surroundings.
    if (own[cpSize] != PropUndefined && own[cpSize] < 0) {
        const int32_t inForce = c.Wanted[cpSize] != PropUndefined ? c.Wanted[cpSize] : c.Base[cpSize];
        own[cpSize] = std::clamp(MulDiv(-own[cpSize], inForce == PropUndefined ? 24 : inForce, 100), 1, 32767);
    }
    OverrideCharProps(c.Wanted, own);
}

void ReadOdfSpan(TXML* e, TOdtReadContext& c)
{
    const TOdfStyle* style = FindOdfTextStyleNamed(OdfAttrRef(e, "text:style-name"), c);
    // With an unknown style name the text is kept and takes the formatting around it.
    if (!style) {
        ReadOdfElements(e, c);
        return;
    }
    const TCharFormat savedBase = c.Base, savedWanted = c.Wanted;
    WantOdfTextStyle(*style, c);
    FlushCharFormat(c);
    ReadOdfElements(e, c);
    // Base and Wanted go back, but Emitted must not: it records what the stream holds. The flush
    // then writes exactly the codes that lead back to the outer formatting.
    c.Base = savedBase;
    c.Wanted = savedWanted;
    FlushCharFormat(c);
}

void ReadOdfHyperlink(TXML* e, TOdtReadContext& c)
{
    const std::u16string href = OdfAttr(e, "xlink:href");
    // The target splits at the first #: "page.html#part" gives the address page.html and the
    // location part, while "#part" gives an empty address, a place in this document.
    const size_t hash = href.find(u'#');
    const std::u16string address = href.substr(0, hash);
    const std::u16string location = hash == std::u16string::npos ? std::u16string() : href.substr(hash + 1);
    TField* f = StartOdfField(ftHyperlink, BuildHyperlinkInstruction(address, location, u""), c);
    // Remembers how deep the surrounding table of contents goes, 9 outside of one.
    // LinkOdfTocEntries uses it to tell which headings the entry may point to.
    f->Number = c.IndexLevel;
    const TCharFormat savedBase = c.Base, savedWanted = c.Wanted;
    // Entries of a table of contents keep the look of their paragraph and are not dressed as
    // links.
    if (!c.InsideIndex) {
        // A link shows in its own text style, one without a name in the file's link style;
        // only a file without the style gets the program's link format.
        std::u16string_view name = OdfAttrRef(e, "text:style-name");
        if (name.empty()) name = u"Internet_20_link";
        if (const TOdfStyle* style = FindOdfTextStyleNamed(name, c)) WantOdfTextStyle(*style, c);
        else OverrideCharProps(c.Wanted, HyperlinkCharFormat());
    }
    FlushCharFormat(c);
    // The mark is taken after the flush, so the codes for the link's own formatting do not pass
    // for content.
    const TParMark mark = MarkPar(c);
    ReadOdfElements(e, c);
    if (AddedNothing(c, mark)) AppendChar(c.L, u' ');
    c.Base = savedBase;
    c.Wanted = savedWanted;
    FlushCharFormat(c);
    c.L.CurPar->AppendCode(icMarkEnd, f->Handle);
}

// The graphic properties of a frame's style and of the styles it is based on, nearest first.
std::vector<const TXML*> OdfGraphicProperties(const TXML* frame, const TOdtReadContext& c)
{
    std::vector<const TXML*> out;
    std::u16string name = OdfAttr(frame, "draw:style-name");
    // The limit of 16 steps ends a chain of parents that leads back to itself. The automatic
    // styles are searched before the named ones, and a name found in neither ends the chain.
    for (int depth = 0; depth < 16 && !name.empty(); ++depth) {
        const TXML* style = FindOdfAutomaticStyle(name, c);
        if (style == NullXmlNode)
            style = c.StylesRoot->FindChild("office:styles")->FindChildWithAttr("style:style", "style:name", name);
        if (style == NullXmlNode) break;
        out.push_back(style->FindChild("style:graphic-properties"));
        name = OdfAttr(style, "style:parent-style-name");
    }
    return out;
}

void ReadOdfTextBoxLook(const TXML* frame, TTextBoxLook& look, const TOdtReadContext& c)
{
    InitTextBoxLook(look);
    const std::vector<const TXML*> chain = OdfGraphicProperties(frame, c);
    // The nearest style that has the attribute decides, so a style's own value hides that of its
    // parents.
    auto attr = [&](const char* name) -> const std::u16string_view* {
        for (const TXML* props : chain)
            if (const std::u16string_view* v = props->AttrValue(name)) return v;
        return nullptr;
    };
    const std::u16string_view* border = attr("fo:border");
    // A box has one outline for its four sides. Without the shorthand the top border speaks for
    // the others.
    if (!border) border = attr("fo:border-top");
    if (border) {
        TBorder b{};
        ReadOdfBorder(*border, b);
        if (b.Style != bsNone && b.Style != BorderStyleUnset) {
            look.Outline = b;
            // A visible border that comes out with no width is given 1, so that it does not
            // vanish.
            look.Outline.Width = std::max(b.Width, 1);
        }
    }
    static const char* const Paddings[4] = {"fo:padding-left", "fo:padding-top", "fo:padding-right", "fo:padding-bottom"};
    const std::u16string_view* padding = attr("fo:padding");
    for (int i = 0; i < 4; ++i) {
        const std::u16string_view* own = attr(Paddings[i]);
        // A side's own padding comes before the shorthand, negative distances become 0, and a side
        // without either gets 0 in place of the initial value.
        if (own || padding) look.Insets[i] = std::max(OdfLengthToTwips(own ? *own : *padding), 0);
        else look.Insets[i] = 0;
    }
    const std::u16string_view* fill = attr("draw:fill");
    if (fill && *fill == u"none") look.Unfilled = true;
    // The fill colour counts only with a solid fill. Other kinds, or no fill attribute, fall back
    // to the background colour, where "transparent" sets nothing.
    const std::u16string_view* color = fill && *fill == u"solid" ? attr("draw:fill-color") : nullptr;
    if (!color) color = attr("fo:background-color");
    if (color && *color != u"transparent") look.Fill = ParseOdfColor(*color) & 0xFFFFFF;
    if (HasOdfAttr(frame, "svg:width")) look.Width = OdfLengthToTwips(OdfAttr(frame, "svg:width"));
    // A box that stands in the line like a character has no position of its own, so the properties
    // below are not read for it.
    if (OdfAttr(frame, "text:anchor-type") == u"as-char") {
        look.Align = tbaLeft;
        return;
    }
    const std::u16string_view* pos = attr("style:horizontal-pos");
    if (pos && (*pos == u"center")) look.Align = tbaCentre;
    else if (pos && (*pos == u"right" || *pos == u"outside")) look.Align = tbaRight;
    else if (pos && (*pos == u"left" || *pos == u"inside")) look.Align = tbaLeft;
    else if (HasOdfAttr(frame, "svg:x")) look.Left = OdfLengthToTwips(OdfAttr(frame, "svg:x"));
    const std::u16string_view* rel = attr("style:horizontal-rel");
    look.FromPageEdge = rel && (*rel == u"page" || *rel == u"page-start-margin");
}

// Paragraphs first up to the current one (not included) are a text box's.
void ApplyOdfTextBoxLook(int32_t first, const TTextBoxLook& look, TOdtReadContext& c)
{
    std::vector<TPar*> pars;
    TList* story = c.Doc.Paragraphs;
    // The caller notes the index before the box is read; the paragraphs built since then are the
    // box's. The current one is still open for the text that follows and stays out.
    for (int32_t i = std::max(first, 0); i < CurParIndex(c.L) && i < story->Count(); ++i)
        pars.push_back(story->Obj<TPar>(i));
    const bool inBody = c.StoryKind == oskBody && !c.Table;
    // The section is passed on only for a box in the body outside tables; elsewhere there is none
    // to measure the box against.
    ApplyTextBoxLook(pars, look, inBody ? LastOdfSection(c.Doc) : nullptr);
}

// The first element below node whose name ends with the local name, depth first.
const TXML* FindOdfDescendant(const TXML* node, std::string_view local, int depth)
{
    // The node itself is not tested, so a caller whose root may be the element wanted has to check
    // it first. The depth limit bounds the recursion on deeply nested files.
    if (node == NullXmlNode || depth > 64) return NullXmlNode;
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* child = node->Child(i);
        const std::string& n = child->Name;
        // The name has to match whole or after a colon: "math:math" and "math" fit the local name
        // math, "mymath" does not.
        if (n.size() >= local.size() && n.compare(n.size() - local.size(), local.size(), local) == 0 &&
            (n.size() == local.size() || n[n.size() - local.size() - 1] == ':'))
            return child;
        if (const TXML* found = FindOdfDescendant(child, local, depth + 1); found != NullXmlNode) return found;
    }
    return NullXmlNode;
}

void CollectOdfMathText(const TXML* node, std::u16string& out, int depth)
{
    if (node == NullXmlNode || depth > 64) return;
    // An annotation repeats the formula in another notation; with it the words would appear twice.
    if (node->Name.ends_with("annotation")) return;
    out += node->Text;
    for (int i = 0; i < node->Count(); ++i) CollectOdfMathText(node->Child(i), out, depth + 1);
}

// What a formula object says in words: its formula text where the file gives
// one, else the text of its MathML; empty for other objects.
std::u16string OdfFormulaText(const TXML* object, TOdtReadContext& c)
{
    // The MathML may stand inside the object or in a content.xml of the object's own folder in the
    // package. Each step that fails gives empty text, and the frame then adds nothing.
    const TXML* math = FindOdfDescendant(object, "math", 0);
    if (math == NullXmlNode) {
        std::u16string href = OdfAttr(object, "xlink:href");
        while (!href.empty() && href.back() == u'/') href.pop_back();
        std::u16string path;
        // A link such as "./Object 1/" loses its closing slash first, so the part asked for is
        // "./Object 1/content.xml".
        if (href.empty() || !ExtractOdfPart(c, href + u"/content.xml", path)) return {};
        TXmlParseModes modes;
        modes.Odf = true;
        // The extra tree joins the other loaded trees and is released with them. Text is not split
        // into nodes here, as the formula text is read from the elements themselves.
        const TXML* root = LoadXmlFile(path, c.XmlAttrs, c.Trees, modes);
        if (root == NullXmlNode) return {};
        math = root->Name.ends_with("math") ? root : FindOdfDescendant(root, "math", 0);
        if (math == NullXmlNode) return {};
    }
    const TXML* annotation = FindOdfDescendant(math, "annotation", 0);
    // The annotation, where it has text, is the formula as it was typed. The joined MathML text is
    // the fallback and loses the structure of fractions and indices.
    if (annotation != NullXmlNode && !annotation->Text.empty()) return annotation->Text;
    std::u16string text;
    CollectOdfMathText(math, text, 0);
    return text;
}

// A box anchored to its paragraph or a character in the body floats: a text
// box shape at its place with the frame's wrapping, anchored here; its text
// is read after the paragraph.
TShape* NewOdfTextShape(const TXML* frame, const TTextBoxLook& look, TOdtReadContext& c)
{
    const int32_t width = OdfLengthToTwips(OdfAttr(frame, "svg:width"));
    int32_t height = OdfLengthToTwips(OdfAttr(frame, "svg:height"));
    // A box that grows with its text may give a minimum height alone.
    if (height <= 0) height = OdfLengthToTwips(OdfAttr(frame, "fo:min-height"));
    TShape* shape = NewTextShape(c.Doc, look, width, height);
    TShapeProps& p = *shape->Props;
    const std::vector<const TXML*> chain = OdfGraphicProperties(frame, c);
    auto attr = [&](const char* name) -> std::u16string_view {
        for (const TXML* props : chain)
            if (const std::u16string_view* v = props->AttrValue(name)) return *v;
        return {};
    };
    const std::u16string_view wrap = attr("style:wrap");
    // "none" keeps text above and below the box, "run-through" lets it pass as if the box were not
    // there, and the remaining values wrap around it. The box goes behind the text only when it is
    // run through and marked as background.
    p.WrapMode = wrap == u"none" ? wmTopBottom : wrap == u"run-through" ? wmNone : wmSquare;
    if (wrap == u"run-through" && attr("style:run-through") == u"background") p.SetValue(spBehindDocument, 1);
    const int32_t x = OdfLengthToTwips(OdfAttr(frame, "svg:x")), y = OdfLengthToTwips(OdfAttr(frame, "svg:y"));
    // The rectangle holds the offset from the file with the natural size added. The values set
    // below say what the offset is measured from and whether a named position applies.
    p.Stored = RECT{x, y, x + p.NaturalWidth, y + p.NaturalHeight};
    if (look.Align == tbaCentre) p.SetValue(spPosH, 2);
    else if (look.Align == tbaRight) p.SetValue(spPosH, 3);
    else if (look.Align == tbaLeft && !attr("style:horizontal-pos").empty()) p.SetValue(spPosH, 1);
    const std::u16string_view relH = attr("style:horizontal-rel"), relV = attr("style:vertical-rel");
    // Both directions use the same codes: 1 for the page, 0 for the page content area and 2 for
    // everything else, including a missing attribute.
    p.SetValue(spPosRelH, relH == u"page" ? 1 : relH == u"page-content" ? 0 : 2);
    p.SetValue(spPosRelV, relV == u"page" ? 1 : relV == u"page-content" ? 0 : 2);
    const std::u16string_view posV = attr("style:vertical-pos");
    if (posV == u"top") p.SetValue(spPosV, 1);
    else if (posV == u"middle") p.SetValue(spPosV, 2);
    else if (posV == u"bottom") p.SetValue(spPosV, 3);
    AppendShapeAnchor(c.Doc, *c.L.CurPar, *shape);
    return shape;
}

void ReadOdfFrame(TXML* e, TOdtReadContext& c)
{
    const TXML* image = e->FindChild("draw:image");
    const TXML* object = e->FindChild("draw:object");
    bool pictured = false;
    // A picture is placed only when both measures and a link are given, since the scale below is
    // worked out from them.
    if (HasOdfAttr(e, "svg:width") && HasOdfAttr(e, "svg:height") && HasOdfAttr(image, "xlink:href")) {
        const int32_t handle = LoadOdfPicture(c, OdfAttr(image, "xlink:href"));
        if (TShape* shape = handle ? ShapeOfHandle(handle) : nullptr) {
            const int32_t width = OdfLengthToTwips(OdfAttr(e, "svg:width"));
            const int32_t height = OdfLengthToTwips(OdfAttr(e, "svg:height"));
            // A picture without a size of its own keeps its natural size.
            auto scale = [](int32_t frame, int32_t natural) {
                if (natural <= 0) return 100;
                return std::clamp(MulDiv(frame, 100, natural), 1, 1000);
            };
            shape->Props->ScaleX = scale(width, shape->Props->NaturalWidth);
            shape->Props->ScaleY = scale(height, shape->Props->NaturalHeight);
            c.L.CurPar->AppendCode(icObject, shape->Handle);
            pictured = true;
        }
    }
    // A formula whose replacement picture cannot be shown keeps its words.
    if (!pictured && object != NullXmlNode) AppendOdfText(OdfFormulaText(object, c), c);
    TXML* box = e->FindChild("draw:text-box");
    if (box == NullXmlNode) return;
    TTextBoxLook look;
    ReadOdfTextBoxLook(e, look, c);
    // A text box goes one of three ways. Anchored in a body paragraph outside tables it becomes a
    // floating shape; in other paragraphs its text follows as paragraphs with the box's look;
    // outside a paragraph it is read on the spot. While deferred text is being read no new shapes
    // are made.
    if (c.InsidePar && !c.ReadingDeferred && c.StoryKind == oskBody && !c.Table && box->Count() > 0 &&
        OdfAttr(e, "text:anchor-type") != u"as-char") {
        TShape* shape = NewOdfTextShape(e, look, c);
        // Paragraphs met inside a paragraph are queued, not written. The map ties each child of
        // the box to its shape, so that ReadOdfParagraph can count them towards it when the queue
        // is read.
        for (int i = 0; i < box->Count(); ++i) c.DeferredShapes[box->Child(i)] = shape;
        ReadOdfElements(box, c);
        return;
    }
    if (c.InsidePar) {
        // The box's paragraphs are read after the one it stands in.
        for (int i = 0; i < box->Count(); ++i) c.DeferredLooks[box->Child(i)] = look;
        ReadOdfElements(box, c);
        return;
    }
    // The index is taken before reading, since the look goes to the paragraphs built between here
    // and the next current one.
    const int32_t first = CurParIndex(c.L);
    ReadOdfElements(box, c);
    ApplyOdfTextBoxLook(first, look, c);
}

}

void ReadOdfTableMasterPage(TXML* e, TOdtReadContext& c)
{
    // A table's page layout stands in its own style. It is left in PendingMaster, where the next
    // body paragraph that may change the page layout picks it up.
    const TXML* style = FindOdfAutomaticStyle(OdfAttr(e, "table:style-name"), c);
    if (style == NullXmlNode) return;
    if (HasOdfAttr(style, "style:master-page-name")) {
        // The attribute decides by being there: an empty name asks for no layout, and the page
        // break is then not looked at.
        const std::u16string name = OdfAttr(style, "style:master-page-name");
        if (!name.empty()) c.PendingMaster = name;
    } else if (OdfAttr(style->FindChild("style:table-properties"), "fo:break-before") == u"page") {
        c.PendingMaster = u"Standard";
    }
}

namespace {

// The paragraph's closing mark becomes a break that ends the given section;
// after a table's last row a paragraph of its own carries the break.
void EndSectionAt(TOdtReadContext& c, TPar* par, TSection& section)
{
    // The paragraph that closes a table row has to keep its mark, so the break goes into a new
    // paragraph after it. This adds a paragraph to the story, and counts or indexes taken before
    // the call no longer fit.
    if (par->LastChar() == chRowEnd) {
        TPar* carrier = NewParagraph(&c.Doc);
        carrier->Format = c.L.DefaultParFormat;
        carrier->AppendCode(icSectionEnd, section.Handle);
        TList* pars = c.Doc.Paragraphs;
        pars->Insert(pars->IndexOf(par) + 1, carrier);
        c.Doc.SetFlag(dfSectionRangesStale, true);
        return;
    }
    TMemory& content = par->Content;
    // The final bytes are replaced only when they really are a code of the special kind. A
    // paragraph that ends otherwise is left without a break. One code takes the place of another,
    // so the character count stays right.
    if (par->LastChar() == chParMark && content.Length() >= InlineCodeSize) {
        const uint8_t* last = content.Data() + content.Length() - InlineCodeSize;
        if (TPar::IsCodeAt(last) && TPar::CodeOf(last) == icSpecial) {
            content.SetLength(content.Length() - InlineCodeSize);
            AppendFormatCode(content, icSectionEnd, section.Handle);
            par->ContentChanged();
            par->Doc->SetFlag(dfSectionRangesStale, true);
        }
    }
}

TSection* AppendSectionCopy(TOdtReadContext& c, const TSection& model)
{
    auto* next = new TSection(&c.Doc);
    next->SetDefaults();
    next->Assign(model);
    c.Doc.Sections->Add(next);
    // Page layouts are remembered by the address of the section, so a copy needs an entry of its
    // own or later paragraphs would see it as having none.
    auto master = c.SectionMasters.find(&model);
    if (master != c.SectionMasters.end()) c.SectionMasters[next] = master->second;
    c.Doc.SetFlag(dfSectionRangesStale, true);
    return next;
}

void ReadOdfSection(TXML* e, TOdtReadContext& c)
{
    // Sections do not nest in the model and exist only in the body outside tables. Elsewhere the
    // contents are read as if the section were not there.
    if (c.StoryKind != oskBody || SingleOdfStory(c) || c.InsideSection || c.TableDepth > 0) {
        ReadOdfElements(e, c);
        return;
    }
    TList* pars = c.Doc.Paragraphs;
    const int before = pars->Count();
    c.InsideSection = true;
    ReadOdfElements(e, c);
    c.InsideSection = false;
    const int after = pars->Count();
    // A section that added no paragraph leaves no trace, as there is nothing its break could
    // close.
    if (after <= before) return;
    TDoc& doc = c.Doc;
    // The count includes the open paragraph, so before - 2 is the last finished one ahead of the
    // section. With three finished paragraphs before is 4 and the break goes to index 2. When
    // before is 1 the section opens the text and needs no break ahead of it.
    if (before >= 2) {
        TPar* prev = pars->Obj<TPar>(before - 2);
        if (prev->LastChar() != chSectionEnd) {
            TSection* last = LastOdfSection(doc);
            EndSectionAt(c, prev, *last);
            last->Format.BreakKind = 0;
            AppendSectionCopy(c, *last);
        }
    }
    TSection* last = LastOdfSection(doc);
    // The following section is copied from the current one before the columns are read into that
    // one. Text after the section therefore returns to the old column layout.
    auto* following = new TSection(&doc);
    following->SetDefaults();
    following->Assign(*last);
    following->Format.BreakKind = 0;
    const TXML* style = FindOdfAutomaticStyle(OdfAttr(e, "text:style-name"), c);
    ReadOdfColumns(style->FindChild("style:section-properties")->FindChild("style:columns"), *last);
    // The paragraph before the one under construction: a break before the section may have added one.
    EndSectionAt(c, pars->Obj<TPar>(pars->Count() - 2), *last);
    doc.Sections->Add(following);
    auto master = c.SectionMasters.find(last);
    if (master != c.SectionMasters.end()) c.SectionMasters[following] = master->second;
    doc.SetFlag(dfSectionRangesStale, true);
}

void ReadOdfToc(TXML* e, TOdtReadContext& c)
{
    // The contents cover levels 1 to 9 in the instruction whatever the file says; the file's own
    // depth goes to the links through IndexLevel.
    TField* f = StartOdfField(ftToc, TypeName(ftToc) + u" \\h \\o \"1-9\"", c);
    const int32_t savedLevel = c.IndexLevel;
    const bool savedInside = c.InsideIndex;
    const std::u16string level = OdfAttr(e->FindChild("text:table-of-content-source"), "text:outline-level");
    // A missing or unreadable level counts as 9, and larger ones are cut to 9.
    c.IndexLevel = std::min(OdfInt(level, 9), 9);
    c.InsideIndex = true;
    // The saved entries are walked as the field's text. The source element holds templates and is
    // not read as text.
    FinishOdfField(e->FindChild("text:index-body"), f, c);
    c.InsideIndex = savedInside;
    c.IndexLevel = savedLevel;
}

void WriteCitation(TXML* citation, bool automatic, TOdtReadContext& c)
{
    // A numbered note gets a code and not the digits from the file, so its number can follow the
    // document. A note with its own label keeps the label, or a question mark if that is empty, so
    // that the reference can be seen.
    if (automatic) {
        AppendSpecialChar(c.L, scNoteRef);
        return;
    }
    const TParMark mark = MarkPar(c);
    ReadOdfElements(citation, c);
    if (AddedNothing(c, mark)) AppendChar(c.L, u'?');
}

void ReadOdfNote(TXML* e, int kind, TOdtReadContext& c)
{
    // Notes inside notes, headers or a pasted single story are left out, reference included.
    if (c.StoryKind != oskBody || SingleOdfStory(c)) return;
    TDoc& doc = c.Doc;
    const bool savedInside = c.InsidePar;
    // The note stands inside a paragraph but its own paragraphs must be built now. With the flag
    // still on they would be queued as those of a frame.
    c.InsidePar = false;
    TXML* citation = e->FindChild("text:note-citation");
    const bool automatic = !HasOdfAttr(citation, "text:label");
    TField* ref = NewFieldOfKind(mkNoteRef);
    if (automatic) ref->Flags |= mfAutoNumber;
    doc.Markers->Add(ref);
    c.L.CurPar->AppendCode(icMarkStart, ref->Handle);
    // The reference is raised and then set back to what was in force: not touched if already
    // raised, 0 if undefined. The codes bypass Emitted, which stays true because the pair cancels
    // out.
    const int32_t script = c.Emitted[cpVertScript];
    if (script != 1) c.L.CurPar->AppendCode(cpVertScript, 1);
    WriteCitation(citation, automatic, c);
    if (script != 1) c.L.CurPar->AppendCode(cpVertScript, script == PropUndefined ? 0 : script);
    c.L.CurPar->AppendCode(icMarkEnd, ref->Handle);

    // The state has to be saved first, because starting the story replaces the document's
    // paragraph list and the current paragraph.
    const TOdfSavedStory saved = SaveOdfStory(c);
    c.StoryKind = kind == 1 ? oskFootnote : oskEndnote;
    TList* story = BeginOdfStory(c);
    TField* body = NewFieldOfKind(mkNoteBody);
    // Reference and body point to each other, so either leads to the other.
    body->Partner = ref;
    ref->Partner = body;
    doc.Markers->Add(body);
    c.L.CurPar->AppendCode(icMarkStart, body->Handle);
    TField* noteMark = NewFieldOfKind(mkNoteMark);
    doc.Markers->Add(noteMark);
    c.L.CurPar->AppendCode(icMarkStart, noteMark->Handle);
    c.L.CurPar->AppendCode(cpVertScript, 1);
    WriteCitation(citation, automatic, c);
    c.L.CurPar->AppendCode(cpVertScript, 0);
    c.L.CurPar->AppendCode(icMarkEnd, noteMark->Handle);
    // The first paragraph of the note begins with these codes.
    c.NotePrefix.Clear();
    // The opening codes are written into the blank paragraph and then lifted out. ReadOdfParagraph
    // puts them in after its own formatting codes, and with the paragraph emptied again a note
    // without text is recognised below.
    c.NotePrefix.AddMemory(&c.L.CurPar->Content);
    c.NotePrefixChars = c.L.CurPar->Length;
    c.NotePending = true;
    c.L.CurPar->Content.Clear();
    c.L.CurPar->Length = 0;
    c.L.CurPar->ContentChanged();

    const TCharFormat savedEmitted = c.Emitted, savedBase = c.Base, savedWanted = c.Wanted;
    {
        TOdfListScope lists(c);
        ReadOdfElements(e->FindChild("text:note-body"), c);
    }
    // Formatting of the note's text must not leak into the paragraph with the reference, whose
    // stream still stands where it was before the note.
    c.Emitted = savedEmitted;
    c.Base = savedBase;
    c.Wanted = savedWanted;

    // Reading leaves an open empty paragraph at the end; it goes before the body's end code is
    // placed, so that the code closes the last real one.
    DropTrailingEmptyParagraph(story);
    if (story->Count() == 0) {
        TPar* par = NewParagraph(&doc);
        SetParFormatDefault(par->Format);
        // A note without paragraphs still carries its opening codes.
        if (c.NotePending) {
            par->Content.AddMemory(&c.NotePrefix);
            par->Length += c.NotePrefixChars;
        }
        story->Add(par);
        c.L.CurPar = par;
        AppendChar(c.L, u' ');
        par->AppendCode(icSpecial, scParMark);
    }
    // The prefix is used up in either case; left over, it would open the next paragraph of the
    // body.
    c.NotePending = false;
    c.NotePrefix.Clear();
    story->Obj<TPar>(story->Count() - 1)->AppendCode(icMarkEnd, body->Handle);
    // The text after the note goes on in the paragraph that holds the reference.
    RestoreOdfStory(c, saved);
    if (kind == 2) body->NoteKind = ntEndnote;
    // Footnotes and endnotes are gathered in two lists, made with the first note of their kind.
    // The paragraphs move there, and the temporary list is emptied before it is given back so that
    // it does not keep them too.
    TList*& notes = c.L.StoryPars[kind == 2 ? 1 : 0];
    if (!notes) notes = AcquireList();
    for (int i = 0; i < story->Count(); ++i) notes->Add(story->Get(i));
    story->Clear();
    story->Release();
    c.InsidePar = savedInside;
    doc.SetFlag(dfFieldIndexStale, true);
}

void ReadOdfBookmark(TXML* e, int which, TOdtReadContext& c)
{
    const std::u16string name = OdfAttr(e, "text:name");
    TDoc& doc = c.Doc;
    if (which == N("text:bookmark-end")) {
        // The end is matched by name with a start that waits in OpenMarkers. The previous
        // paragraph is passed along because the end may come just after a paragraph was closed.
        EndOpenBookmark(c.L, name, PreviousParagraph(c));
        return;
    }
    if (c.StoryKind == oskHeaderFooter) return;
    TField* f = NewBookmarkField(name);
    doc.Markers->Add(f);
    c.L.CurPar->AppendCode(icMarkStart, f->Handle);
    // A bookmark at a single point closes at once. One with a separate end waits among the open
    // markers, and its end code is written when that element is met.
    if (which == N("text:bookmark")) c.L.CurPar->AppendCode(icMarkEnd, f->Handle);
    else c.L.OpenMarkers->Add(f);
    doc.SetFlag(dfFieldIndexStale, true);
}

void ReadOdfProperty(TXML* e, int which, TOdtReadContext& c)
{
    TDocProps& props = DocPropsOf(c.Doc);
    const std::u16string& text = e->Text;
    auto date = [&](TDateTime& target) {
        TDateTime value = 0;
        // A date without a time part, such as "2024-05-01", is not taken, and one that does not
        // parse leaves the old value in place.
        if (text.find(u'T') != std::u16string::npos && ParseIsoDateTime(text, value)) target = value;
    };
    switch (which) {
    case N("dc:title"): props.Title = text; break;
    case N("dc:subject"): props.Subject = text; break;
    case N("dc:description"): props.Comments = text; break;
    case N("dc:creator"): c.Doc.LastAuthor = text; break;
    case N("meta:initial-creator"): c.Doc.Author = text; break;
    case N("meta:keyword"):
        // Keywords come one per element and are joined: red and blue give "red, blue".
        if (!props.Keywords.empty()) props.Keywords += u", ";
        props.Keywords += text;
        break;
    case N("dc:date"): date(c.Doc.RevisionTime); break;
    case N("meta:creation-date"): date(c.Doc.CreationTime); break;
    case N("meta:print-date"): date(props.PrintTime); break;
    default: break;
    }
}

// An item's start value restarts its level there. The model counts per list, so a restart of
// the outer level after items already counted goes on in a copy of the list; a copy would lose
// the outer count of an inner restart, so those are kept only where nothing was counted yet.
void RestartOdfListItem(const TXML* e, TOdtReadContext& c)
{
    if (!HasOdfAttr(e, "text:start-value")) return;
    const int32_t start = std::clamp(OdfInt(OdfAttr(e, "text:start-value"), 1), 0, 32767);
    TAutoList* list = c.CurList;
    const TOdfListInfo* info = OdfListInfo(c, list);
    // While nothing is numbered yet the list itself can take the new start. Otherwise that would
    // renumber the items already read.
    if (!info || !info->Counted) {
        list->Levels[c.ListDepth].Start = start;
        return;
    }
    if (c.ListDepth > 0) return;
    // After items 1 to 3 a start value of 10 goes on in a copy that begins at 10. The copy becomes
    // the current list, so the items after it count 11, 12 and so on, while the first three keep
    // their numbers.
    TAutoList* copy = CloneAutoList(*list);
    copy->Levels[c.ListDepth].Start = start;
    c.Doc.Lists->Add(copy);
    TOdfListInfo own = *info;
    own.List = copy;
    // The copy has numbered nothing yet; its first paragraph sets the flag again.
    own.Counted = false;
    AddOdfListInfo(c, std::move(own));
    c.CurList = copy;
}

void ReadOdfListItem(TXML* e, TOdtReadContext& c)
{
    // The model has nine levels, 0 to 8. Deeper items keep their text without a number.
    if (c.CurList && c.ListDepth >= 0 && c.ListDepth <= 8) {
        RestartOdfListItem(e, c);
        // The flag lasts for one paragraph: ReadOdfParagraph clears it, so the first paragraph of
        // an item is numbered and the ones after it take the indent alone.
        c.InListItem = true;
        ReadOdfElements(e, c);
        c.InListItem = false;
        return;
    }
    ReadOdfElements(e, c);
}

}

void ReadOdfElement(TXML* e, TOdtReadContext& c)
{
    // The name becomes its place in the vocabulary, and N gives the same index for the case
    // labels. A name outside the table gives 0 and falls to the default, which drops the element
    // with everything in it.
    const int which = FindOdfName(e->Name);
    switch (which) {
    case N("content:zrv"): AppendOdfText(e->Text, c); break;
    case N("text:p"):
    case N("text:h"): ReadOdfParagraph(e, c); break;
    case N("text:span"): ReadOdfSpan(e, c); break;
    // The base text shows; the annotation above it the model has no place for.
    case N("text:ruby"): ReadOdfElements(e->FindChild("text:ruby-base"), c); break;
    case N("text:meta"): ReadOdfElements(e, c); break;
    case N("text:a"):
    case N("draw:a"):
        if (HasOdfAttr(e, "xlink:href")) ReadOdfHyperlink(e, c);
        else ReadOdfElements(e, c);
        break;
    case N("text:s"): {
        // Without a count the element is one blank. A count that does not parse, or lies outside 1
        // to 65535, adds none, which also bounds what a single element can add.
        if (!HasOdfAttr(e, "text:c")) {
            AppendChar(c.L, u' ');
            break;
        }
        const int32_t n = OdfInt(OdfAttr(e, "text:c"), 0);
        if (n >= 1 && n <= 65535) AppendSpaces(c, n);
        break;
    }
    case N("text:tab"): AppendSpecialChar(c.L, scTab); break;
    case N("text:line-break"): ReadOdfLineBreak(c); break;
    case N("text:list"): ReadOdfList(e, c); break;
    case N("text:list-item"): ReadOdfListItem(e, c); break;
    case N("text:list-header"): {
        const bool saved = c.ListHeader;
        // Paragraphs in a header take the list's indent but no number. The old value is put back,
        // since a header can hold a list of its own.
        c.ListHeader = true;
        ReadOdfElements(e, c);
        c.ListHeader = saved;
        break;
    }
    case N("text:note"):
        // A class other than footnote is read as an endnote; a note without a class is skipped.
        if (HasOdfAttr(e, "text:note-class")) ReadOdfNote(e, OdfAttr(e, "text:note-class") == u"footnote" ? 1 : 2, c);
        break;
    case N("text:bookmark"):
    case N("text:bookmark-start"):
    case N("text:bookmark-end"): ReadOdfBookmark(e, which, c); break;
    case N("text:section"): ReadOdfSection(e, c); break;
    case N("table:table"): ReadOdfTable(e, c); break;
    // Parts of a table that is not built as rows: their paragraphs in order.
    case N("table:table-column"):
    case N("table:table-header-rows"):
    case N("table:table-row"):
    case N("table:table-cell"):
        // At depth 0 the part is met outside a table that is being built, so its page layout has
        // to be picked up here.
        if (c.TableDepth == 0) ReadOdfTableMasterPage(e, c);
        ReadOdfElements(e, c);
        break;
    case N("draw:frame"): ReadOdfFrame(e, c); break;
    case N("text:table-of-content"): ReadOdfToc(e, c); break;
    case N("text:chapter"):
        FinishOdfField(e, StartOdfField(ftStyleRef, StyleRefCode(e), c), c);
        // Asks for the pass at the end of ReadOdt that gives these fields the style really in use.
        c.ChapterSeen = true;
        break;
    case N("text:page-number"): ReadOdfNumberField(e, ftPage, c); break;
    case N("text:page-count"): ReadOdfNumberField(e, ftNumPages, c); break;
    case N("text:word-count"): ReadOdfNumberField(e, ftNumWords, c); break;
    case N("text:character-count"): ReadOdfNumberField(e, ftNumChars, c); break;
    case N("text:date"): ReadOdfDateField(e, ftDate, c); break;
    case N("text:time"): ReadOdfDateField(e, ftTime, c); break;
    case N("text:creation-date"):
    case N("text:creation-time"): ReadOdfDateField(e, ftCreateDate, c); break;
    case N("text:modification-date"):
    case N("text:modification-time"): ReadOdfDateField(e, ftSaveDate, c); break;
    case N("text:print-date"):
    case N("text:print-time"): ReadOdfDateField(e, ftPrintDate, c); break;
    case N("text:title"): ReadOdfSimpleField(e, ftTitle, c); break;
    case N("text:subject"): ReadOdfSimpleField(e, ftSubject, c); break;
    case N("text:initial-creator"): ReadOdfSimpleField(e, ftAuthor, c); break;
    case N("text:keywords"): ReadOdfSimpleField(e, ftKeywords, c); break;
    case N("text:description"): ReadOdfSimpleField(e, ftComments, c); break;
    case N("text:creator"): ReadOdfSimpleField(e, ftLastSavedBy, c); break;
    case N("text:file-name"): {
        std::u16string code = TypeName(ftFileName);
        if (OdfAttr(e, "text:display") == u"full") code += u" \\p";
        FinishOdfField(e, StartOdfField(ftFileName, code, c), c);
        break;
    }
    case N("dc:title"):
    case N("dc:subject"):
    case N("dc:description"):
    case N("dc:creator"):
    case N("meta:initial-creator"):
    case N("meta:keyword"):
    case N("dc:date"):
    case N("meta:creation-date"):
    case N("meta:print-date"): ReadOdfProperty(e, which, c); break;
    // Containers and fields the model has no counterpart for. Their saved text is kept as ordinary
    // text and will not update.
    case N("draw:g"):
    case N("text:author-initials"):
    case N("text:author-name"):
    case N("text:bibliography-mark"):
    case N("text:bookmark-ref"):
    case N("text:conditional-text"):
    case N("text:drop-down"):
    case N("text:editing-cycles"):
    case N("text:editing-duration"):
    case N("text:image-count"):
    case N("text:index-body"):
    case N("text:index-title"):
    case N("text:note-ref"):
    case N("text:numbered-paragraph"):
    case N("text:object-count"):
    case N("text:page-continuation"):
    case N("text:paragraph-count"):
    case N("text:printed-by"):
    case N("text:reference-ref"):
    case N("text:sender-city"):
    case N("text:sender-company"):
    case N("text:sender-country"):
    case N("text:sender-email"):
    case N("text:sender-fax"):
    case N("text:sender-firstname"):
    case N("text:sender-initials"):
    case N("text:sender-lastname"):
    case N("text:sender-phone-private"):
    case N("text:sender-phone-work"):
    case N("text:sender-position"):
    case N("text:sender-postal-code"):
    case N("text:sender-state-or-province"):
    case N("text:sender-street"):
    case N("text:sender-title"):
    case N("text:sequence"):
    case N("text:sequence-ref"):
    case N("text:table-count"):
    case N("text:table-index"):
    case N("text:template-name"):
    case N("text:text-input"):
    case N("text:user-defined"): ReadOdfElements(e, c); break;
    // Unlike the group above, these may carry a value in an attribute when they have no text, and
    // may be hidden.
    case N("text:database-display"):
    case N("text:expression"):
    case N("text:page-variable-get"):
    case N("text:placeholder"):
    case N("text:table-formula"):
    case N("text:user-field-get"):
    case N("text:user-field-input"):
    case N("text:variable-get"):
    case N("text:variable-input"):
    case N("text:variable-set"): ReadOdfValueField(e, c); break;
    default: break;
    }
}

// ---- the walker and paragraphs --------------------------------------------------------------

void ReadOdfElements(TXML* element, TOdtReadContext& c)
{
    // Elements nested deeper than the limit are left out, which keeps a hostile depth from
    // exhausting the stack.
    if (!element || element == NullXmlNode || c.WalkerDepth >= OdfMaxWalkerDepth) return;
    ++c.WalkerDepth;
    // The counter goes down when the block is left, by an exception too, so the depth stays right
    // for whoever catches it.
    struct TDepth {
        int32_t& D;
        ~TDepth() { --D; }
    } depth{c.WalkerDepth};
    const bool progress = c.WalkerDepth == 1 && c.ShowProgress && c.L.FileSize > 0;
    const int n = element->Count();
    for (int i = 0; i < n; ++i) {
        // Progress is reported by the outermost walk alone, once in 256 children: at child 256 of
        // 1024 a quarter of the file size.
        if (progress && (i & 255) == 0) DocServices.Progress(c.L.FileSize * i / n);
        ReadOdfElement(element->Child(i), c);
    }
}

// Brings the stream to the wanted formatting. For each property Wanted comes first, then the
// character style it names, then Base, and a code is written only where the result differs from
// Emitted. Code that changes Wanted or Base has to call this before it adds text.
void FlushCharFormat(TOdtReadContext& c)
{
    const TStyle* charStyle = nullptr;
    const int32_t cs = c.Wanted[cpCharStyle];
    if (cs != PropUndefined && cs >= 0 && cs < c.CharStyleList->Count()) charStyle = c.CharStyleList->Style(cs);
    for (int i = CharPropCount - 1; i >= 0; --i) {
        int32_t v = c.Wanted[i];
        if (v == PropUndefined && charStyle && i != cpCharStyle) {
            v = charStyle->CharFormat[i];
            // Switches such as bold may hold values other than 0 and 1 in a style; in the stream
            // they are reduced to on and off.
            const bool toggle = (i >= cpBold && i <= cpDoubleStrike) || (i >= cpSmallCaps && i <= cpEngrave);
            if (toggle && v != PropUndefined) v = v != 0 ? 1 : 0;
        }
        if (v == PropUndefined) v = c.Base[i];
        // A property that no layer defines writes nothing, so what the stream holds stays in
        // force.
        if (v == PropUndefined || v == c.Emitted[i]) continue;
        c.L.CurPar->AppendCode(uint8_t(i), v);
        c.Emitted[i] = v;
    }
}

// Keeps the rule the other steps build on: the story ends with one open, empty paragraph, and that
// is CurPar. The last finished paragraph is therefore the one before the last in the list.
void EndOdfParagraph(TOdtReadContext& c)
{
    c.L.CurPar->AppendCode(icSpecial, scParMark);
    TPar* par = NewParagraph(&c.Doc);
    SetParFormatDefault(par->Format);
    c.Doc.Paragraphs->Add(par);
    c.L.CurPar = par;
}

TList* BeginOdfStory(TOdtReadContext& c)
{
    // The document's paragraph list is replaced, so SaveOdfStory must have run before. The list
    // returned is the caller's to hand on or release.
    TList* story = AcquireList();
    TPar* first = NewParagraph(&c.Doc);
    SetParFormatDefault(first->Format);
    story->Add(first);
    c.Doc.Paragraphs = TListOf<TPar>(story);
    c.L.CurPar = first;
    return story;
}

TOdfSavedStory SaveOdfStory(TOdtReadContext& c)
{
    TOdfSavedStory saved{c.Story, c.L.CurPar, c.Doc.Paragraphs, c.StoryKind, c.InsidePar,
                         c.Table,  c.TableDepth, c.TableFirstPar};
    // The new story starts outside any table. A note in a table cell would otherwise have its
    // paragraphs taken for the cell's.
    c.Table = nullptr;
    c.TableDepth = 0;
    c.TableFirstPar = nullptr;
    return saved;
}

void RestoreOdfStory(TOdtReadContext& c, const TOdfSavedStory& saved)
{
    c.Story = saved.Story;
    c.L.CurPar = saved.CurPar;
    c.Doc.Paragraphs = saved.DocPars;
    c.StoryKind = saved.StoryKind;
    c.InsidePar = saved.InsidePar;
    c.Table = saved.Table;
    c.TableDepth = saved.TableDepth;
    c.TableFirstPar = saved.TableFirstPar;
}

void DropTrailingEmptyParagraph(TList* story)
{
    const int n = story->Count();
    // Works on a story as EndOdfParagraph leaves it. A last paragraph with characters in it is
    // kept.
    if (n == 0) return;
    TPar* last = story->Obj<TPar>(n - 1);
    if (last->Length != 0) return;
    // A story ending with a table keeps a paragraph after its last row.
    if (n >= 2 && story->Obj<TPar>(n - 2)->LastChar() == chRowEnd) {
        last->AppendCode(icSpecial, scParMark);
        return;
    }
    // Codes left in it (bookmark ends and the like) go to the paragraph before.
    if (n >= 2 && last->Content.Length() > 0) {
        TPar* prev = story->Obj<TPar>(n - 2);
        // The codes move without a change to Length, since the paragraph they come from counts no
        // characters. When it is the only paragraph there is nowhere to move them, and they go
        // with it.
        prev->Content.AddMemory(&last->Content);
        prev->ContentChanged();
    }
    story->Delete(n - 1);
    delete last;
}

TSection* LastOdfSection(TDoc& doc)
{
    // There is at least one section after this call. The last one is open: text at the end of the
    // body belongs to it until a break closes it.
    EnsureDefaultSection(doc);
    return doc.Sections.At(doc.Sections->Count() - 1);
}

void ReadOdfParagraph(TXML* e, TOdtReadContext& c)
{
    // A paragraph inside another comes from a frame. It is queued and read when the outer one is
    // closed, since two cannot be built at once.
    if (c.InsidePar) {
        c.Deferred.push_back(e);
        c.InListItem = false;
        return;
    }
    TDoc& doc = c.Doc;
    TPar* par = c.L.CurPar;
    const bool heading = e->Name == "text:h";
    // Outline levels run from 0, with 9 for body text. A heading without a level gets 0, the
    // file's level 2 becomes 1, and a level that is no number gives 9.
    int32_t outline = heading ? 0 : 9;
    if (const std::u16string_view* level = e->AttrValue("text:outline-level")) {
        const int32_t n = OdfInt(*level, INT32_MIN);
        outline = n == INT32_MIN ? 9 : std::clamp(n - 1, 0, 9);
    }
    std::u16string_view name = OdfAttrRef(e, "text:style-name");
    std::u16string headingName;
    // A heading without a style name takes the built-in name for its level: outline 1 asks for
    // "Heading 2".
    if (heading && name.empty() && outline < 9) {
        headingName = u"Heading ";
        headingName += zrv::platform::Utf8ToUtf16(std::to_string(outline + 1));
        name = headingName;
    }
    const TOdfStyle* style = nullptr;
    // Named styles are tried before automatic ones, and an unknown name takes the first paragraph
    // style. Without any, the document's first style or the loader's defaults serve.
    int k = FindOdfStyle(c.ParStyles, false, name, c);
    if (k >= 0) style = &c.ParStyles[size_t(k)];
    else if ((k = FindOdfStyle(c.AutoParStyles, true, name, c)) >= 0) style = &c.AutoParStyles[size_t(k)];
    else if (!c.ParStyles.empty()) style = &c.ParStyles[0];
    TParFormat format;
    // format holds the values with all that was inherited, ownFormat what the style itself sets.
    // The list indents below need the difference.
    TParFormat ownFormat;
    if (style) {
        format = style->Par;
        ownFormat = style->OwnPar;
        c.Base = style->Char;
    } else {
        const TStyleList& list = *c.DocStyles;
        if (list.Count() > 0) {
            format = list.Style(0)->ParFormat;
            c.Base = list.Style(0)->CharFormat;
        } else {
            format = c.L.DefaultParFormat;
            c.Base = c.L.DefaultCharFormat;
        }
        SetParFormatUndefined(ownFormat);
    }
    SetParAttr(format, ppOutlineLevel, outline);

    if (c.InListItem && !c.ListHeader && c.CurList) {
        // Marks the list as having numbered something, which makes a later start value go on in a
        // copy.
        if (TOdfListInfo* info = OdfListInfo(c, c.CurList)) info->Counted = true;
        SetParAttr(format, ppList, c.CurList->Handle);
        SetParAttr(format, ppListLevel, std::min(8, c.ListDepth));
    }
    if (c.CurList && c.ListDepth >= 0 && c.ListDepth <= 8) {
        const TListLevel& level = c.CurList->Levels[c.ListDepth];
        const TOdfListInfo* info = OdfListInfo(c, c.CurList);
        // In mode 1 the level's indent is added to the paragraph's: 720 and 360 give 1080.
        // Otherwise the level's indent applies only where the style sets none itself, and its
        // first-line indent only for the paragraph that carries the number.
        const bool adds = info && info->IndentMode[c.ListDepth] == 1;
        const bool levelLeft = !IsParAttrUndefined(level.ParFormat, ppLeftIndent);
        if (adds) {
            if (levelLeft) {
                const int32_t own = IsParAttrUndefined(format, ppLeftIndent) ? 0 : GetParAttr(format, ppLeftIndent);
                SetParAttr(format, ppLeftIndent, std::clamp(own + GetParAttr(level.ParFormat, ppLeftIndent), -31680, 31680));
            }
        } else if (IsParAttrUndefined(ownFormat, ppLeftIndent)) {
            if (levelLeft) CopyParAttr(format, ppLeftIndent, level.ParFormat);
            if (c.InListItem && !IsParAttrUndefined(level.ParFormat, ppFirstIndent)) CopyParAttr(format, ppFirstIndent, level.ParFormat);
        }
    }
    // Cleared after its last use here, before the contents are read, so the next paragraph of the
    // item gets no number.
    c.InListItem = false;
    par->Format = format;

    // A paragraph's stream starts from the default format and not from the end of the one before,
    // so the differences are counted from there.
    c.Emitted = ::DefaultCharFormat;
    c.Wanted = c.Base;
    FlushCharFormat(c);

    if (c.NotePending) {
        // The note's opening codes follow the paragraph's formatting, so the note mark is shown in
        // it. A first-line indent brings a tab after the mark.
        par->Content.AddMemory(&c.NotePrefix);
        par->Length += c.NotePrefixChars;
        par->ContentChanged();
        c.NotePrefix.Clear();
        c.NotePending = false;
        if (!IsParAttrUndefined(par->Format, ppFirstIndent) && GetParAttr(par->Format, ppFirstIndent) != 0)
            AppendSpecialChar(c.L, scTab);
    }

    if (c.StoryKind == oskBody && !SingleOdfStory(c) && OdfMasterPageAllowed(c)) {
        TList* pars = doc.Paragraphs;
        const bool first = pars->Count() > 0 && pars->Obj<TPar>(0) == par;
        // The layout comes from a table read just before, else from the paragraph's style. Failing
        // both, "Standard" serves for the first paragraph, or for a page break when the last
        // section already has a layout.
        if (c.PendingMaster.empty()) {
            c.PendingMaster = style ? style->MasterPage : std::u16string();
            if (c.PendingMaster.empty()) {
                const bool breakBefore = !IsParAttrUndefined(format, ppPageBreakBefore) && GetParAttr(format, ppPageBreakBefore) == 1;
                const TSection* last = LastOdfSection(doc);
                auto master = c.SectionMasters.find(last);
                const bool lastHasMaster = master != c.SectionMasters.end() && !master->second.empty();
                if ((breakBefore && lastHasMaster) || first) c.PendingMaster = u"Standard";
            }
        }
        if (!c.PendingMaster.empty()) {
            // A new section is needed only when finished text lies before this paragraph and does
            // not already end one. Otherwise the last section is still empty and takes the layout
            // itself.
            if (TPar* prev = PreviousParagraph(c); prev && prev->LastChar() != chSectionEnd) {
                TSection* last = LastOdfSection(doc);
                EndSectionAt(c, prev, *last);
                auto* next = new TSection(&doc);
                next->SetDefaults();
                next->Format.BreakKind = 1;
                doc.Sections->Add(next);
                doc.SetFlag(dfSectionRangesStale, true);
            }
            TSection* last = LastOdfSection(doc);
            c.SectionMasters[last] = c.PendingMaster;
            // Applying the layout works on this same context, so the list and the formatting of
            // the paragraph under way are put back afterwards.
            const TCharFormat savedEmitted = c.Emitted, savedBase = c.Base, savedWanted = c.Wanted;
            TAutoList* savedList = c.CurList;
            c.CurList = nullptr;
            // The name is copied and cleared before the call, so that nothing read during it can
            // use the layout a second time.
            const std::u16string master = c.PendingMaster;
            c.PendingMaster.clear();
            ApplyOdfMasterPage(master, *last, c);
            c.CurList = savedList;
            c.Emitted = savedEmitted;
            c.Base = savedBase;
            c.Wanted = savedWanted;
        }
    }

    c.InsidePar = true;
    ReadOdfElements(e, c);
    c.InsidePar = false;
    EndOdfParagraph(c);

    // Frame text waits until its paragraph is closed. It is read outside the current list so that
    // it takes no number or indent from it. The flag keeps the paragraphs read here from starting
    // this loop again; what they queue is reached by the loop that is running.
    if (!c.Deferred.empty() && !c.ReadingDeferred) {
        TAutoList* savedList = c.CurList;
        c.CurList = nullptr;
        c.ReadingDeferred = true;
        // Frames inside deferred paragraphs add theirs behind; all are read in order.
        for (size_t i = 0; i < c.Deferred.size(); ++i) {
            TXML* d = c.Deferred[i];
            const int32_t first = CurParIndex(c.L);
            if (d->Name == "text:p" || d->Name == "text:h") ReadOdfParagraph(d, c);
            else if (d->Name == "text:list") ReadOdfList(d, c);
            auto look = c.DeferredLooks.find(d);
            if (look != c.DeferredLooks.end()) ApplyOdfTextBoxLook(first, look->second, c);
            auto shape = c.DeferredShapes.find(d);
            // The shape gathers its paragraphs child by child; a list among them may add several.
            if (shape != c.DeferredShapes.end()) shape->second->TextParCount += CurParIndex(c.L) - first;
        }
        c.ReadingDeferred = false;
        c.CurList = savedList;
        c.Deferred.clear();
        // The keys are nodes of the queue just read, so the maps are emptied with it.
        c.DeferredLooks.clear();
        c.DeferredShapes.clear();
    }
}

// ---- after the body ----------------------------------------------------------------------------

void LinkOdfTocEntries(TOdtReadContext& c)
{
    TDoc& doc = c.Doc;
    std::set<std::u16string> names;
    // Existing bookmark names serve two ends: a link that already finds its target is left alone,
    // and new names must not repeat them.
    for (int i = 0; i < doc.Markers->Count(); ++i) {
        const TField* f = doc.Markers.At(i);
        if (f->Kind == mkBookmark) names.insert(f->Text);
    }
    std::vector<TField*> links;
    for (int i = doc.Markers->Count() - 1; i >= 0; --i) {
        TField* f = doc.Markers.At(i);
        if (f->Kind != mkField || f->FieldType != ftHyperlink) continue;
        std::u16string address, location;
        ParseHyperlinkInstruction(f->Text, address, location, nullptr);
        // What counts is a location of the form "text|outline" that names no bookmark. The suffix
        // has 8 characters, so something must stand before it.
        if (names.count(location) || location.size() <= 8 || !location.ends_with(u"|outline")) continue;
        links.push_back(f);
    }
    if (links.empty()) return;
    // Collected from the end, the links are turned round here so that they run in the order of the
    // markers.
    std::reverse(links.begin(), links.end());
    size_t next = 0;
    int32_t counter = 0;
    const int32_t mainEnd = doc.Paragraphs->Count();
    for (int32_t p = 0; p < mainEnd && next < links.size(); ++p) {
        TPar* par = doc.Paragraphs.At(p);
        TField* link = links[next];
        const int32_t level = IsParAttrUndefined(par->Format, ppOutlineLevel) ? 9 : GetParAttr(par->Format, ppOutlineLevel);
        // Links and headings are paired by order and not by their text. A link with Number 3 skips
        // paragraphs until one has an outline level of 0 to 2, and the search for the next link
        // goes on after that paragraph.
        if (level >= link->Number) continue;
        std::u16string name;
        // Names are h1, h2 and so on, passing over those the document already uses.
        do {
            name = u"h";
            name += zrv::platform::Utf8ToUtf16(std::to_string(++counter));
        } while (names.count(name));
        names.insert(name);
        TField* mark = NewBookmarkField(name);
        doc.Markers->Add(mark);
        // Both codes go in at position 0, the end first, so that the start then stands before it.
        InsertFormatCode(par->Content, 0, icMarkEnd, mark->Handle);
        InsertFormatCode(par->Content, 0, icMarkStart, mark->Handle);
        par->ContentChanged();
        std::u16string address, location, tip;
        ParseHyperlinkInstruction(link->Text, address, location, &tip);
        // Only the location changes; address and tip are kept. Links left over when the headings
        // run out keep their old instruction.
        link->Text = BuildHyperlinkInstruction(address, name, tip);
        ++next;
    }
    doc.SetFlag(dfFieldIndexStale, true);
}

void ResolveOdfChapterFields(TOdtReadContext& c)
{
    TDoc& doc = c.Doc;
    TStyleList& list = *c.DocStyles;
    const int n = list.Count();
    // Uses are counted over the finished body, which is why this pass cannot run while the text is
    // still being read.
    std::vector<int32_t> uses(size_t(n), 0);
    for (int32_t p = 0; p < doc.Paragraphs->Count(); ++p) {
        const TParFormat& f = doc.Paragraphs.At(p)->Format;
        if (IsParAttrUndefined(f, ppStyle)) continue;
        const int32_t s = GetParAttr(f, ppStyle);
        if (s >= 0 && s < n) ++uses[size_t(s)];
    }
    int chosen[9];
    int32_t best[9];
    std::fill(std::begin(chosen), std::end(chosen), -1);
    std::fill(std::begin(best), std::end(best), 0);
    for (int s = 0; s < n; ++s) {
        const TParFormat& f = list.Style(s)->ParFormat;
        if (IsParAttrUndefined(f, ppOutlineLevel)) continue;
        const int32_t level = GetParAttr(f, ppOutlineLevel);
        if (level < 0 || level > 8 || uses[size_t(s)] == 0) continue;
        // For each outline level the most used style wins, and on a tie the later one in the list.
        // Styles that no paragraph uses are passed over, so a level may stay at -1.
        if (uses[size_t(s)] >= best[level]) {
            best[level] = uses[size_t(s)];
            chosen[level] = s;
        }
    }
    TStyleNameLookup lookup;
    // The lookup takes functions without captures, so the style list travels in Context and is
    // cast back in each of them.
    lookup.Context = &list;
    lookup.FindByName = [](void* ctx, std::u16string_view name) { return static_cast<TStyleList*>(ctx)->FindByName(name); };
    lookup.FindByDisplayName = [](void* ctx, std::u16string_view name) {
        return static_cast<TStyleList*>(ctx)->FindByDisplayName(name);
    };
    lookup.NameOf = [](void* ctx, int i) { return static_cast<TStyleList*>(ctx)->Style(i)->Name; };
    for (int i = 0; i < doc.Markers->Count(); ++i) {
        TField* f = doc.Markers.At(i);
        if (f->Kind != mkField || f->FieldType != ftStyleRef) continue;
        int index = -1;
        bool nFlag = false;
        std::u16string named;
        // A field is skipped only when neither a style nor a name comes out of it. A name that
        // matches no style is enough, as its last digit is what counts.
        if (!ParseStyleRefInstruction(lookup, f->Text, index, nFlag, named) && named.empty()) continue;
        const std::u16string display = index >= 0 && index < n ? list.Style(index)->DisplayName : named;
        if (display.empty()) continue;
        const char16_t digit = display.back();
        if (digit < u'1' || digit > u'9') continue;
        // "Heading 2" ends in 2 and gives index 1, the outline level of the second rank. Names
        // that end in something else, or levels without a used style, leave the field as it is.
        const int level = digit - u'1';
        if (chosen[level] < 0) continue;
        f->Text = TypeName(ftStyleRef) + u" \"" + list.Style(chosen[level])->DisplayName + u"\"";
    }
}
