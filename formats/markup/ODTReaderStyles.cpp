// The OpenDocument reader's style step: paragraph and text styles with their
// inheritance, note settings, list styles and outline numbering, master pages
// with their page layouts, columns, headers and footers, and date pictures.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "foundation/Lists.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "formats/markup/ODTReaderState.h"
#include "formats/markup/XML.h"
#include "formats/native/DocLoader.h"
#include "platform/WinBase.h"

using namespace odf;

namespace {

// Says where a style that was read goes. A named one also becomes a TStyle in the document's or
// the loader's style list; an automatic one is kept only in the reading context, to be looked up
// while the body is read.
enum TStyleTarget { stNamed, stAutomatic };

// Turns the file's outline level, counted from 1, into the model's, counted from 0: "3" gives 2,
// "10" and above give 9. Text that is no number also gives 9, the level ReadOdfStyles treats as
// not numbered. INT32_MIN can serve as the "not a number" mark because OdfInt takes at most 10
// characters and that value needs 11.
int32_t OutlineLevelOf(std::u16string_view text)
{
    const int32_t n = OdfInt(text, INT32_MIN);
    return n == INT32_MIN ? 9 : std::clamp(n - 1, 0, 9);
}

// Reads one style:style into a TOdfStyle. A style without a name or of a family other than
// paragraph and text is skipped. Nothing is inherited here, since a parent may stand later in the
// file; ReadOdfStyles does that once the named styles are there.
void ReadOdfStyle(const TXML* e, TStyleTarget target, bool prefixed, TOdtReadContext& c)
{
    const std::u16string name = OdfAttr(e, "style:name");
    if (name.empty() || !HasOdfAttr(e, "style:family")) return;
    const std::u16string family = OdfAttr(e, "style:family");
    const bool paragraph = family == u"paragraph";
    if (!paragraph && family != u"text") return;
    TOdfStyle s;
    // Both XML parts may hold an automatic style of the same name. Those of styles.xml get the
    // prefix, and FindOdfStyle puts the same prefix on the name it looks for while a header or
    // footer is read, so each story finds its own.
    s.Name = prefixed ? std::u16string(OdfStylesPrefix) + name : name;
    s.DisplayName = HasOdfAttr(e, "style:display-name") ? OdfAttr(e, "style:display-name") : name;
    s.Parent = OdfAttr(e, "style:parent-style-name");
    s.Next = OdfAttr(e, "style:next-style-name");
    // Both formats start wholly undefined, so that what is defined afterwards is just what this
    // element sets. Inheritance fills only undefined attributes; a default value left in here
    // would hide the parent's.
    SetCharFormatUndefined(s.OwnChar);
    SetParFormatUndefined(s.OwnPar);
    ReadOdfProperties(e->FindChild("style:paragraph-properties"), s.OwnPar, s.OwnChar, c);
    ReadOdfProperties(e->FindChild("style:text-properties"), s.OwnPar, s.OwnChar, c);
    if (HasOdfAttr(e, "style:default-outline-level"))
        SetParAttr(s.OwnPar, ppOutlineLevel, OutlineLevelOf(OdfAttr(e, "style:default-outline-level")));
    s.MasterPage = OdfAttr(e, "style:master-page-name");
    // The effective formats start as copies of the own ones. For paragraph styles ReadOdfStyles
    // completes them later with what the parents and the defaults give.
    s.Char = s.OwnChar;
    s.Par = s.OwnPar;
    if (target == stAutomatic) {
        (paragraph ? c.AutoParStyles : c.AutoTextStyles).push_back(std::move(s));
        return;
    }
    TStyleList* list = paragraph ? c.DocStyles : c.CharStyleList;
    auto* style = new TStyle(list);
    // The model names a style as users see it ("Heading 1", not the coded "Heading_20_1"), so that
    // built-in styles are known and other files get that name; the coded one stays the reader's key.
    style->Name = s.DisplayName.empty() || list->FindByName(s.DisplayName) >= 0 ? s.Name : s.DisplayName;
    style->DisplayName = s.DisplayName;
    style->CharFormat = s.OwnChar;
    style->ParFormat = s.OwnPar;
    // The style list and the context's vector must grow in step: index i has to mean the same
    // style in both, because ReadOdfStyles pairs ParStyles[i] with Style(i). Adding to one without
    // the other would link and format the wrong styles.
    list->AddStyle(style);
    SetParAttr(s.OwnPar, ppStyle, list->Count() - 1);
    s.Par = s.OwnPar;
    (paragraph ? c.ParStyles : c.CharStyles).push_back(std::move(s));
}

// Takes over only what the element states: a missing or unknown value leaves the setting as it
// was. Of the number format just the first character counts.
void ReadOdfNoteSettings(const TXML* config, TNoteSettings& notes)
{
    const std::u16string format = OdfAttr(config, "style:num-format");
    if (!format.empty()) {
        switch (format[0]) {
        case u'1': notes.NumberFormat = 0; break;
        case u'A': notes.NumberFormat = 3; break;
        case u'I': notes.NumberFormat = 1; break;
        case u'a': notes.NumberFormat = 4; break;
        case u'i': notes.NumberFormat = 2; break;
        default: break;
        }
    }
    const std::u16string position = OdfAttr(config, "text:footnotes-position");
    if (position == u"document") notes.Position = 3;
    else if (position == u"page") notes.Position = 1;
    else if (position == u"section") notes.Position = 0;
    else if (position == u"text") notes.Position = 2;
    const std::u16string restart = OdfAttr(config, "text:start-numbering-at");
    if (restart == u"chapter") notes.Restart = 1;
    else if (restart == u"document") notes.Restart = 0;
    else if (restart == u"page") notes.Restart = 2;
    // The file counts from 0 and the model from 1, so "0" gives 1 and "4" gives 5. The clamp comes
    // before the addition, which keeps the result between 1 and 16383.
    if (HasOdfAttr(config, "text:start-value"))
        notes.StartNumber = std::clamp(OdfInt(OdfAttr(config, "text:start-value"), 0), 0, 16382) + 1;
}

// The character size a picture bullet needs to stand as high as its picture.
int32_t PictureBulletSize(int32_t shapeHandle)
{
    // Without a shape or its properties there is no height to match, so the size stays undefined
    // and the level keeps whatever its surroundings give.
    const TShape* shape = ShapeOfHandle(shapeHandle);
    if (!shape || !shape->Props) return PropUndefined;
    const int32_t height = TwipsToPixels(shape->Props->NaturalHeight);
    // Tries the even sizes from 4 upwards and takes the first whose font height, at 85 percent of
    // the size, reaches the picture's height in pixels. Heights are compared by magnitude, so the
    // sign of a font height does not matter. A picture too tall for all of them gets 4000.
    for (int32_t s = 4; s <= 4000; s += 2)
        if (std::abs(HalfPointsToFontHeight(PercentOf(s, 85))) >= height) return s;
    return 4000;
}

// Looks among the automatic styles of content.xml first and the named ones of styles.xml second,
// so an automatic list style wins over a named one of the same name. A failed search gives
// NullXmlNode, not a null pointer, and callers must compare with that.
TXML* FindListStyle(std::u16string_view name, const TOdtReadContext& c)
{
    if (name.empty()) return NullXmlNode;
    for (const TXML* container : {c.ContentRoot->FindChild("office:automatic-styles"), c.StylesRoot->FindChild("office:styles")}) {
        TXML* found = container->FindChildWithAttr("text:list-style", "style:name", name);
        if (found == NullXmlNode) found = container->FindChildWithAttr("text:outline-style", "style:name", name);
        if (found != NullXmlNode) return found;
    }
    return NullXmlNode;
}

// Joins the node's own text with that of its direct children named content:zrv, in their order.
// Children of other names add nothing.
std::u16string TextOfNode(const TXML* node)
{
    std::u16string text = node->Text;
    for (int i = 0; i < node->Count(); ++i)
        if (node->Child(i)->Name == "content:zrv") text += node->Child(i)->Text;
    return text;
}

}

// Gives the index of a style in the list, or -1 for an empty or unknown name. Before the index is
// built it searches the list from its end, afterwards it uses the map; either way the last style
// of a name wins. prefixAllowed is for automatic styles, as named ones never carry the prefix.
int FindOdfStyle(const std::vector<TOdfStyle>& list, bool prefixAllowed, std::u16string_view name, const TOdtReadContext& c)
{
    if (name.empty()) return -1;
    std::u16string prefixed;
    std::u16string_view key = name;
    if (prefixAllowed && c.StoryKind == oskHeaderFooter) {
        prefixed = std::u16string(OdfStylesPrefix) + std::u16string(name);
        key = prefixed;
    }
    // The list is recognised by its address, so callers must pass the context's own vector. Any
    // other vector, a copy included, falls through to the search below.
    if (c.StylesIndexed) {
        const std::vector<TOdfStyle>* lists[4] = {&c.ParStyles, &c.CharStyles, &c.AutoParStyles, &c.AutoTextStyles};
        for (int k = 0; k < 4; ++k)
            if (lists[k] == &list) {
                auto it = c.StyleIndex[k].find(key);
                return it == c.StyleIndex[k].end() ? -1 : it->second;
            }
    }
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list[size_t(i)].Name == key) return i;
    return -1;
}

TXML* FindOdfAutomaticStyle(std::u16string_view name, const TOdtReadContext& c)
{
    if (name.empty()) return NullXmlNode;
    // The map is built at the first call and kept for the rest of the read, which is why its
    // members are mutable in a const context. Elements put into the tree after that would not be
    // found.
    if (!c.AutomaticIndexed) {
        const TXML* styles = c.ContentRoot->FindChild("office:automatic-styles");
        for (int i = 0; i < styles->Count(); ++i) {
            TXML* e = styles->Child(i);
            // The first of a name is the one a search finds.
            if (e->Name == "style:style") c.AutomaticElements.emplace(OdfAttr(e, "style:name"), e);
        }
        c.AutomaticIndexed = true;
    }
    auto it = c.AutomaticElements.find(std::u16string(name));
    return it == c.AutomaticElements.end() ? NullXmlNode : it->second;
}

// Gives null for a list that has no record. The pointer goes into the Lists vector, so the next
// AddOdfListInfo may invalidate it; do not hold it across a call that can read another list.
TOdfListInfo* OdfListInfo(TOdtReadContext& c, const TAutoList* list)
{
    auto it = c.ListIndex.find(list);
    return it == c.ListIndex.end() ? nullptr : &c.Lists[it->second];
}

TOdfListInfo& AddOdfListInfo(TOdtReadContext& c, TOdfListInfo info)
{
    // The size before the push is the index the new record will have, and info.List must be read
    // before info is moved from.
    c.ListIndex[info.List] = c.Lists.size();
    c.Lists.push_back(std::move(info));
    return c.Lists.back();
}

// Handles the two ways a level states its position. With label-alignment the margin and first-line
// indent are taken as they stand. In the other form the left indent is put together from label
// width, label distance and space before, and indentMode becomes 1 to say that it adds to the
// paragraph's own. LevelText must be final before the call, since the distance and what follows
// the label depend on it.
void ReadOdfListLevelPosition(const TXML* p, TListLevel& level, uint8_t& indentMode)
{
    if (OdfAttr(p, "text:list-level-position-and-space-mode") == u"label-alignment") {
        const TXML* a = p->FindChild("style:list-level-label-alignment");
        const std::u16string follow = OdfAttr(a, "text:label-followed-by");
        if (follow == u"nothing") level.Follow = lfNothing;
        else if (follow == u"space") level.Follow = lfSpace;
        const std::u16string align = OdfAttr(a, "text:label-alignment");
        if (align == u"center") level.Alignment = 1;
        else if (align == u"right") level.Alignment = 2;
        if (HasOdfAttr(a, "fo:margin-left")) SetParAttr(level.ParFormat, ppLeftIndent, std::clamp(OdfLengthToTwips(OdfAttr(a, "fo:margin-left")), -31680, 31680));
        if (HasOdfAttr(a, "fo:text-indent")) SetParAttr(level.ParFormat, ppFirstIndent, std::clamp(OdfLengthToTwips(OdfAttr(a, "fo:text-indent")), -31680, 31680));
        return;
    }
    if (OdfAttr(p, "fo:text-align") == u"end") level.Alignment = 2;
    int32_t a = 0;
    if (HasOdfAttr(p, "text:min-label-width")) a += OdfLengthToTwips(OdfAttr(p, "text:min-label-width"));
    // The distance parts a label from the text; a level that shows no label keeps its text in place.
    if (HasOdfAttr(p, "text:min-label-distance") && !level.LevelText.empty())
        a += OdfLengthToTwips(OdfAttr(p, "text:min-label-distance"));
    const int32_t b = HasOdfAttr(p, "text:space-before") ? OdfLengthToTwips(OdfAttr(p, "text:space-before")) : 0;
    // With "0.25in" before the label and a label width of "0.25in" the left indent is 360 + 360 =
    // 720 twips. When both parts come to zero nothing is set, so an indent taken over from the
    // level's text style stays.
    if (a != 0 || b != 0) {
        SetParAttr(level.ParFormat, ppLeftIndent, std::clamp(a + b, -31680, 31680));
        indentMode = 1;
    }
    if (!IsParAttrUndefined(level.ParFormat, ppLeftIndent)) level.Follow = lfSpace;
    else level.Follow = level.LevelText.empty() || level.LevelText.back() == u' ' ? lfNothing : lfSpace;
}

// Fills the levels the list style describes and leaves the others as the caller's list has them.
// Later steps override earlier ones: first the text style named by the level, then the label, then
// the level's own text properties, and last the position, which looks at the finished label.
void ReadOdfListLevels(const TXML* listStyle, TAutoList& list, TOdfListInfo& info, TOdtReadContext& c)
{
    for (int i = 0; i < listStyle->Count(); ++i) {
        const TXML* e = listStyle->Child(i);
        const bool number = e->Name == "text:list-level-style-number" || e->Name == "text:outline-level-style";
        const bool bullet = e->Name == "text:list-level-style-bullet";
        const bool image = e->Name == "text:list-level-style-image";
        if (!number && !bullet && !image) continue;
        // A missing level means level 1. A level that is no number becomes 0 and is skipped with
        // those above 9, because Levels and IndentMode are indexed by it and IndentMode has nine
        // entries.
        const int32_t n = HasOdfAttr(e, "text:level") ? OdfInt(OdfAttr(e, "text:level"), 0) : 1;
        if (n < 1 || n > 9) continue;
        const int lv = n - 1;
        TListLevel& level = list.Levels[lv];
        level.LevelText.clear();
        const std::u16string charStyle = OdfAttr(e, "text:style-name");
        // An automatic text style goes before a named one. Only the automatic search may use the
        // prefix, so that a list in a header or footer finds the styles that came from styles.xml.
        int k = FindOdfStyle(c.AutoTextStyles, true, charStyle, c);
        const TOdfStyle* found = k >= 0 ? &c.AutoTextStyles[size_t(k)] : nullptr;
        if (!found && (k = FindOdfStyle(c.CharStyles, false, charStyle, c)) >= 0) found = &c.CharStyles[size_t(k)];
        if (found) {
            level.ParFormat = found->OwnPar;
            // A named text style carries its index in the character style list here. Left in
            // place, it would be taken for the index of a paragraph style.
            SetParAttrUndefined(level.ParFormat, ppStyle);
            level.NumberFormat = found->OwnChar;
            if (level.NumberFormat[cpColor] != PropUndefined && level.NumberFormat[cpHighlight] != PropUndefined)
                level.NumberFormat[cpColor] = PropUndefined;
        }
        if (bullet) {
            level.LevelText = OdfAttr(e, "text:bullet-char");
            level.NumberStyle = nsBullet;
        } else if (image) {
            const int32_t shape = LoadOdfPicture(c, OdfAttr(e, "xlink:href"));
            if (shape) {
                level.PictureBullet = shape;
                if (TShape* s = ShapeOfHandle(shape)) s->Flags |= shPictureBullet;
                level.NumberFormat[cpSize] = PictureBulletSize(shape);
            }
            // The dot is set whether or not the picture could be loaded, so a level with an
            // unreadable picture still shows a bullet.
            level.LevelText = u"\u00B7";
            level.NumberStyle = nsBullet;
        } else {
            const std::u16string format = OdfAttr(e, "style:num-format");
            if (!format.empty()) {
                switch (format[0]) {
                case u'a': level.NumberStyle = nsLowerLetter; break;
                case u'A': level.NumberStyle = nsUpperLetter; break;
                case u'i': level.NumberStyle = nsLowerRoman; break;
                case u'I': level.NumberStyle = nsUpperRoman; break;
                default: level.NumberStyle = nsDecimal; break;
                }
                // The label stores a level's number as one character whose code is the level
                // index: 0 for the first level, 1 for the second. The text may thus hold a zero
                // character, so it must be handled by its length and not as a zero-terminated
                // string.
                level.LevelText.push_back(char16_t(lv));
            } else {
                level.NumberStyle = nsNone;
            }
            const int32_t d = OdfInt(OdfAttr(e, "text:display-levels"), 1);
            // Puts the numbers of the levels above in front, each with a dot. For the third level
            // (lv 2) with three display levels, from runs over 0 and 1, and the label becomes code
            // 0, dot, code 1, dot, code 2, shown for example as "1.2.3". Asking for more levels
            // than exist starts at the first.
            if (lv > 0 && d > 1) {
                std::u16string above;
                for (int from = std::max(0, lv - d + 1); from < lv; ++from) {
                    above.push_back(char16_t(from));
                    above.push_back(u'.');
                }
                level.LevelText.insert(0, above);
            }
            level.LevelText = OdfAttr(e, "style:num-prefix") + level.LevelText + OdfAttr(e, "style:num-suffix");
            level.Start = HasOdfAttr(e, "text:start-value") ? std::clamp(OdfInt(OdfAttr(e, "text:start-value"), 1), 0, 32767) : 1;
        }
        ReadOdfProperties(e->FindChild("style:text-properties"), level.ParFormat, level.NumberFormat, c);
        ReadOdfListLevelPosition(e->FindChild("style:list-level-properties"), level, info.IndentMode[lv]);
        // A level that shows nothing has nothing for a tab to follow (headings of the
        // outline numbering would otherwise start a tab stop in).
        if (level.NumberStyle == nsNone && level.LevelText.empty()) level.Follow = lfNothing;
    }
}

// Builds the styles in steps that depend on their order. Note settings, defaults and named styles
// are read first, then parents are linked and inheritance is worked out. Automatic styles follow,
// as they take over finished named ones, and then the outline numbering, whose levels may name
// automatic text styles. The name index comes when no more styles will be added, and at the end
// the complete formats go to the document.
void ReadOdfStyles(TOdtReadContext& c)
{
    TDoc& doc = c.Doc;
    TDocLoader& L = c.L;
    if (!doc.StyleList) doc.StyleList = new TStyleList(&doc);
    c.DocStyles = doc.StyleList;
    // The list must be empty before the first style is added, or its indexes would not match those
    // of ParStyles.
    c.DocStyles->FreeStyles();
    delete L.Styles;
    c.CharStyleList = new TStyleList(&doc);
    L.Styles = c.CharStyleList;
    EnsureDefaultSection(doc);
    TSection* first = doc.Sections.At(0);

    const TXML* officeStyles = c.StylesRoot->FindChild("office:styles");
    for (int i = 0; i < officeStyles->Count(); ++i) {
        const TXML* e = officeStyles->Child(i);
        if (e->Name != "text:notes-configuration") continue;
        const std::u16string kind = OdfAttr(e, "text:note-class");
        if (kind == u"footnote") ReadOdfNoteSettings(e, first->Footnotes);
        else if (kind == u"endnote") ReadOdfNoteSettings(e, first->Endnotes);
    }
    for (int i = 0; i < officeStyles->Count(); ++i) {
        const TXML* e = officeStyles->Child(i);
        if (e->Name == "style:default-style" && OdfAttr(e, "style:family") == u"paragraph") {
            // The defaults go straight into the loader's formats, which end every chain of
            // inheritance below.
            ReadOdfProperties(e->FindChild("style:paragraph-properties"), L.DefaultParFormat, L.DefaultCharFormat, c);
            ReadOdfProperties(e->FindChild("style:text-properties"), L.DefaultParFormat, L.DefaultCharFormat, c);
            MakeTabsAbsolute(L.DefaultParFormat, c);
        } else if (e->Name == "style:style") {
            ReadOdfStyle(e, stNamed, false, c);
        }
    }
    // A relative size in the defaults has nothing to be relative to.
    if (L.DefaultCharFormat[cpSize] <= 0) L.DefaultCharFormat[cpSize] = ::DefaultCharFormat[cpSize];

    TStyleList& list = *c.DocStyles;
    const int n = int(c.ParStyles.size());
    // Parents and following styles are looked up only now, when all named styles are read, since a
    // style may refer to one that comes after it. A style with no known parent gets -1 and ends
    // its chain.
    for (int i = n - 1; i >= 0; --i) {
        TOdfStyle& s = c.ParStyles[size_t(i)];
        TStyle* st = list.Style(i);
        st->BasedOn = FindOdfStyle(c.ParStyles, false, s.Parent, c);
        const int next = FindOdfStyle(c.ParStyles, false, s.Next, c);
        st->NextStyle = next >= 0 ? next : 0;
        SetParAttr(s.OwnPar, ppStyle, i);
        SetParAttr(s.Par, ppStyle, i);
    }
    ResolveStyleToggles(L);

    for (int i = n - 1; i >= 0; --i) {
        TOdfStyle& s = c.ParStyles[size_t(i)];
        TCharFormat ch = s.OwnChar;
        TParFormat pf = s.OwnPar;
        int steps = 0;
        // Walks up from the nearest ancestor. Only undefined attributes are filled, so the nearest
        // one that sets an attribute wins. The step count ends the walk after n steps when styles
        // in a damaged file are their own ancestors.
        for (int a = list.Style(i)->BasedOn; a >= 0 && a < n && ++steps <= n; a = list.Style(a)->BasedOn) {
            const TOdfStyle& anc = c.ParStyles[size_t(a)];
            // A negative size is a percentage of the parent's. With -80, an ancestor of -50 gives
            // -40, still relative, and an ancestor of 24 gives 19, now absolute. Both sizes are
            // read before the fill below; afterwards an undefined size would already be the
            // ancestor's and be scaled by itself.
            const int32_t size = ch[cpSize], ancSize = anc.OwnChar[cpSize];
            if (size != PropUndefined && size < 0 && ancSize != PropUndefined)
                ch[cpSize] = ancSize < 0 ? MulDiv(size, -ancSize, 100) : MulDiv(-size, ancSize, 100);
            FillUndefinedCharProps(ch, anc.OwnChar);
            FillUndefinedParProps(pf, anc.OwnPar);
        }
        // No ancestor had an absolute size, so the percentage applies to the default size.
        if (ch[cpSize] != PropUndefined && ch[cpSize] < 0) ch[cpSize] = MulDiv(-ch[cpSize], L.DefaultCharFormat[cpSize], 100);
        FillUndefinedCharProps(ch, L.DefaultCharFormat);
        FillUndefinedParProps(pf, L.DefaultParFormat);
        ch[cpSize] = std::clamp(ch[cpSize], 1, 32767);
        // The own size becomes absolute too. A descendant handled later in this loop then meets a
        // real size here instead of a percentage.
        if (s.OwnChar[cpSize] != PropUndefined && s.OwnChar[cpSize] < 0) s.OwnChar[cpSize] = ch[cpSize];
        if (!IsParAttrUndefined(pf, ppTabs) && GetParAttr(pf, ppTabs) != 0) {
            MakeTabsAbsolute(pf, c);
            CopyParAttr(s.OwnPar, ppTabs, pf);
        }
        s.Char = ch;
        s.Par = pf;
    }
    // A file without paragraph styles still needs one to stand on. n stays 0 in this case, so the
    // loops over n below leave the imported styles alone.
    if (list.Count() == 0) {
        list.ImportDefaultStyle();
        for (int i = 0; i < list.Count(); ++i) {
            list.Style(i)->CharFormat = ::DefaultCharFormat;
            SetParFormatDefault(list.Style(i)->ParFormat);
            SetParAttr(list.Style(i)->ParFormat, ppStyle, i);
        }
    }

    const TXML* automatic[2] = {c.ContentRoot->FindChild("office:automatic-styles"),
                                c.StylesRoot->FindChild("office:automatic-styles")};
    for (int k = 0; k < 2; ++k) {
        const TXML* container = automatic[k];
        const bool prefixed = k == 1;
        for (int i = 0; i < container->Count(); ++i)
            if (container->Child(i)->Name == "style:style") ReadOdfStyle(container->Child(i), stAutomatic, prefixed, c);
    }
    // One look at the parent is enough here, because the loop above has already completed the
    // named styles with their ancestors and the defaults. Without a known parent the defaults take
    // its place. A size of -150 on a parent of 24 becomes 36.
    for (int i = int(c.AutoParStyles.size()) - 1; i >= 0; --i) {
        TOdfStyle& s = c.AutoParStyles[size_t(i)];
        const int parent = FindOdfStyle(c.ParStyles, false, s.Parent, c);
        const TCharFormat& baseChar = parent >= 0 ? c.ParStyles[size_t(parent)].Char : L.DefaultCharFormat;
        const TParFormat& basePar = parent >= 0 ? c.ParStyles[size_t(parent)].Par : L.DefaultParFormat;
        if (s.Char[cpSize] != PropUndefined && s.Char[cpSize] < 0) s.Char[cpSize] = std::clamp(MulDiv(-s.Char[cpSize], baseChar[cpSize], 100), 1, 32767);
        FillUndefinedCharProps(s.Char, baseChar);
        FillUndefinedParProps(s.Par, basePar);
        if (!IsParAttrUndefined(s.Par, ppTabs) && GetParAttr(s.Par, ppTabs) != 0) MakeTabsAbsolute(s.Par, c);
    }

    const TXML* outline = officeStyles->FindChild("text:outline-style");
    if (outline != NullXmlNode) {
        TAutoList* numbering = NewAutoList();
        doc.Lists->Add(numbering);
        TOdfListInfo info;
        info.List = numbering;
        info.StyleName = OdfAttr(outline, "style:name");
        ReadOdfListLevels(outline, *numbering, info, c);
        AddOdfListInfo(c, std::move(info));
        // Joins the heading styles to the outline numbering. Only a style that sets an outline
        // level itself takes part, and level 9 stands for none.
        for (int i = 0; i < n; ++i) {
            TOdfStyle& s = c.ParStyles[size_t(i)];
            if (IsParAttrUndefined(s.OwnPar, ppOutlineLevel)) continue;
            const int32_t level = GetParAttr(s.OwnPar, ppOutlineLevel);
            if (level < 0 || level > 8) continue;
            for (TParFormat* f : {&s.OwnPar, &s.Par}) {
                SetParAttr(*f, ppList, numbering->Handle);
                SetParAttr(*f, ppListLevel, level);
            }
            // The level's indents go into the effective format alone and replace what the style
            // had there; the own format keeps just what the style's element set.
            const TParFormat& lp = numbering->Levels[level].ParFormat;
            for (int p : {ppLeftIndent, ppFirstIndent})
                if (!IsParAttrUndefined(lp, p)) CopyParAttr(s.Par, p, lp);
        }
    }
    // The order of the four lists must be the one in FindOdfStyle, as k picks the map. A later
    // style of the same name overwrites an earlier one, which matches the search from the end.
    // Styles added after this would not be found.
    const std::vector<TOdfStyle>* lists[4] = {&c.ParStyles, &c.CharStyles, &c.AutoParStyles, &c.AutoTextStyles};
    for (int k = 0; k < 4; ++k)
        for (size_t i = 0; i < lists[k]->size(); ++i) c.StyleIndex[k][(*lists[k])[i].Name] = int(i);
    c.StylesIndexed = true;
    // The document keeps the complete formats; the frame makes them relative to their bases.
    for (int i = 0; i < n; ++i) {
        list.Style(i)->CharFormat = c.ParStyles[size_t(i)].Char;
        list.Style(i)->ParFormat = c.ParStyles[size_t(i)].Par;
        SetParAttr(list.Style(i)->ParFormat, ppStyle, i);
    }
    if (n > 0) L.StylesAreRelative = false;
    for (int i = 0; i < int(c.CharStyles.size()); ++i) c.CharStyleList->Style(i)->CharFormat = c.CharStyles[size_t(i)].OwnChar;
}

// Reads a list and, through ReadOdfElements, the lists inside it. Only the outermost one (depth 0)
// chooses or makes a TAutoList; inner ones use the same list at a deeper level. Depth and current
// list are put back at the end, so the text after the list is outside it again.
void ReadOdfList(TXML* e, TOdtReadContext& c)
{
    // A list cannot be read while a paragraph is being built, as its items are paragraphs
    // themselves. It is put aside in Deferred instead.
    if (c.InsidePar) {
        c.Deferred.push_back(e);
        return;
    }
    TAutoList* savedList = c.CurList;
    const int32_t savedDepth = c.ListDepth;
    ++c.ListDepth;
    if (c.ListDepth == 0) {
        const std::u16string styleName = OdfAttr(e, "text:style-name");
        TAutoList* chosen = nullptr;
        // Goes back through the paragraphs to the nearest one in a list this read has a record of.
        // The list must have the same style name, or any if this element names none. The paragraph
        // under construction is passed over, since it is not finished text.
        if (c.Doc.Lists->Count() > 0 && OdfAttr(e, "text:continue-numbering") == u"true") {
            TList* pars = c.Doc.Paragraphs;
            int at = pars->Count() - 1;
            if (at >= 0 && pars->Obj<TPar>(at) == c.L.CurPar) --at;
            for (; at >= 0 && !chosen; --at) {
                const TParFormat& f = pars->Obj<TPar>(at)->Format;
                if (IsParAttrUndefined(f, ppList) || GetParAttr(f, ppList) == 0) continue;
                TAutoList* list = ListOfHandle(GetParAttr(f, ppList));
                const TOdfListInfo* info = list ? OdfListInfo(c, list) : nullptr;
                if (info && (styleName.empty() || info->StyleName == styleName)) chosen = list;
            }
        }
        const std::u16string continueList = OdfAttr(e, "text:continue-list");
        if (!chosen && !continueList.empty()) {
            for (int i = int(c.Lists.size()) - 1; i >= 0; --i)
                if (c.Lists[size_t(i)].Id == continueList) {
                    chosen = c.Lists[size_t(i)].List;
                    // The record takes on this element's identifier, so a chain holds together:
                    // when B continues A and C continues B, C finds the record under B's name and
                    // stays in the same list.
                    if (HasOdfAttr(e, "xml:id")) c.Lists[size_t(i)].Id = OdfAttr(e, "xml:id");
                    break;
                }
        }
        if (!chosen) {
            chosen = NewAutoList();
            TOdfListInfo info;
            info.List = chosen;
            info.Id = OdfAttr(e, "xml:id");
            info.StyleName = styleName;
            // An unknown list style is no error: the list keeps the levels NewAutoList gave it.
            const TXML* style = FindListStyle(styleName, c);
            if (style != NullXmlNode) ReadOdfListLevels(style, *chosen, info, c);
            c.Doc.Lists->Add(chosen);
            AddOdfListInfo(c, std::move(info));
        }
        c.CurList = chosen;
    }
    ReadOdfElements(e, c);
    c.ListDepth = savedDepth;
    c.CurList = savedList;
}

// ---- master pages --------------------------------------------------------------------------

namespace {

// Reads one header or footer and stores its field's handle in the section's slot, 0 meaning none.
// The text is read as a story of its own, with the surrounding state saved, and its paragraphs
// then join the one list the loader keeps for all headers and footers.
void ReadOdfHeaderFooter(const TXML* e, int slot, TSection& section, const TSection* before, TOdtReadContext& c)
{
    TDoc& doc = c.Doc;
    section.HeadersFooters[slot] = 0;
    TList*& stories = c.L.StoryPars[2];
    if (!stories) stories = AcquireList();
    if (e == NullXmlNode) {
        if (!before || before->HeadersFooters[slot] == 0) return;
        // An empty one, so that the one before does not carry on.
        TField* field = NewFieldOfKind(mkHeaderFooter);
        doc.Markers->Add(field);
        TPar* par = NewParagraph(&doc);
        SetParFormatDefault(par->Format);
        par->AppendCode(icMarkStart, field->Handle);
        par->AppendCode(icSpecial, scParMark);
        par->AppendCode(icMarkEnd, field->Handle);
        stories->Add(par);
        section.HeadersFooters[slot] = field->Handle;
        doc.SetFlag(dfFieldIndexStale, true);
        return;
    }
    const TOdfSavedStory saved = SaveOdfStory(c);
    // This makes FindOdfStyle look for the prefixed automatic styles of styles.xml.
    // RestoreOdfStory puts the former kind back.
    c.StoryKind = oskHeaderFooter;
    c.InsidePar = false;
    TList* story = BeginOdfStory(c);
    // The field joins the document's markers only when the story turns out to have text. Until
    // then this method owns it and must delete it on the paths that fail or end empty.
    TField* field = NewFieldOfKind(mkHeaderFooter);
    c.L.CurPar->AppendCode(icMarkStart, field->Handle);
    try {
        ReadOdfElements(const_cast<TXML*>(e), c);
    } catch (...) {
        // The state is restored first, so that the context no longer refers to the story when its
        // paragraphs are freed. They belong to no other list yet.
        RestoreOdfStory(c, saved);
        story->FreeObjects();
        story->Release();
        delete field;
        throw;
    }
    DropTrailingEmptyParagraph(story);
    RestoreOdfStory(c, saved);
    if (story->Count() == 0) {
        story->Release();
        delete field;
        return;
    }
    doc.Markers->Add(field);
    // The end mark goes in after the trailing empty paragraph is dropped; set earlier, it could be
    // lost with that paragraph.
    story->Obj<TPar>(story->Count() - 1)->AppendCode(icMarkEnd, field->Handle);
    section.HeadersFooters[slot] = field->Handle;
    doc.SetFlag(dfFieldIndexStale, true);
    // The paragraphs pass to the loader's list, so the temporary list is emptied, without freeing
    // them, before it is released.
    for (int i = 0; i < story->Count(); ++i) stories->Add(story->Get(i));
    story->Clear();
    story->Release();
}

int32_t Twips(const TXML* e, std::string_view name) { return OdfLengthToTwips(OdfAttr(e, name)); }

}

// Sets the section's columns from the page layout. Page width and side margins must already be in
// section.PageSetup, since the widths are worked out from the text width between them.
void ReadOdfColumns(const TXML* p, TSection& section)
{
    if (p == NullXmlNode) return;
    TSectionFormat& f = section.Format;
    int32_t count = OdfInt(OdfAttr(p, "fo:column-count"), 1);
    count = std::clamp(count <= 0 ? 1 : count, 1, MaxColumns);
    const int32_t gap = std::clamp(HasOdfAttr(p, "fo:column-gap") ? Twips(p, "fo:column-gap") : 0, 0, 31680);
    f.ColumnCount = count;
    f.Spacing = gap;
    f.EqualWidth = 0;
    int32_t rel[MaxColumns] = {};
    int32_t after[MaxColumns] = {};
    int64_t sum = 0;
    int k = 0;
    for (int i = 0; i < p->Count() && k < count; ++i) {
        const TXML* col = p->Child(i);
        if (col->Name != "style:column") continue;
        // A relative width is written with a star at its end, as in "4819*"; the last character is
        // cut off so that the rest reads as a number.
        std::u16string width = OdfAttr(col, "style:rel-width");
        if (!width.empty()) width.pop_back();
        rel[k] = std::clamp(OdfInt(width, 0), 0, 1000000);
        sum += rel[k];
        after[k] = HasOdfAttr(col, "fo:end-indent") ? std::clamp(Twips(col, "fo:end-indent"), 0, 31680) : gap;
        // The space between two columns is the end indent of the left one plus the start indent of
        // the right one: 360 and 360 give 720.
        if (k > 0) after[k - 1] = std::clamp(after[k - 1] + Twips(col, "fo:start-indent"), 0, 31680);
        ++k;
    }
    const TXML* sep = p->FindChild("style:column-sep");
    if (sep != NullXmlNode) f.LineBetween = OdfAttr(sep, "style:style") == u"none" ? 0 : 1;
    const TPageSetup& ps = section.PageSetup;
    const int32_t text = std::max(0, ps.Width - ps.LeftMargin - ps.RightMargin);
    if (sum <= 0) {
        // Without relative widths the columns share the width equally.
        f.EqualWidth = 1;
        // With a text width of 9360, two columns and a gap of 720, each column is (9360 - 720) / 2
        // = 4320 wide.
        const int32_t each = std::max(0, (text - gap * (count - 1)) / count);
        for (int i = 0; i < count; ++i) {
            f.Columns[i].Width = each;
            f.Columns[i].SpaceAfter = i + 1 < count ? gap : 0;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A relative share covers the column and half of the gap on each inner side. With shares 1
        // and 2, a text width of 9360 and a gap of 720, the columns get 3120 - 360 = 2760 and 6240
        // - 360 = 5880, which with the gap make 9360 again. The product is taken in 64 bits
        // because a share may be as large as 1000000.
        int32_t w = int32_t(int64_t(rel[i]) * text / sum);
        if (i + 1 < count) w -= after[i] / 2;
        if (i > 0) w -= after[i - 1] / 2;
        f.Columns[i].Width = std::max(0, w);
        f.Columns[i].SpaceAfter = i + 1 < count ? after[i] : 0;
    }
}

// Gives a section the headers, footers and page layout of a master page. An unknown name changes
// nothing; a master page without a known layout still gives its headers and footers.
void ApplyOdfMasterPage(std::u16string_view name, TSection& section, TOdtReadContext& c)
{
    const TXML* master = c.StylesRoot->FindChild("office:master-styles")->FindChildWithAttr("style:master-page", "style:name", name);
    if (master == NullXmlNode) return;
    TDoc& doc = c.Doc;
    const int at = doc.Sections->IndexOf(&section);
    const TSection* before = at > 0 ? doc.Sections.At(at - 1) : nullptr;
    if (!SingleOdfStory(c)) {
        ReadOdfHeaderFooter(master->FindChild("style:header"), hfHeader, section, before, c);
        ReadOdfHeaderFooter(master->FindChild("style:header-left"), hfEvenHeader, section, before, c);
        ReadOdfHeaderFooter(master->FindChild("style:footer"), hfFooter, section, before, c);
        ReadOdfHeaderFooter(master->FindChild("style:footer-left"), hfEvenFooter, section, before, c);
        if (at == 0 && (section.HeadersFooters[hfEvenHeader] || section.HeadersFooters[hfEvenFooter]))
            section.PageSetup.OddEvenPages = 1;
    }
    const TXML* layout = c.StylesRoot->FindChild("office:automatic-styles")->FindChildWithAttr(
        "style:page-layout", "style:name", OdfAttr(master, "style:page-layout-name"));
    if (layout == NullXmlNode) return;
    // A page style for right or left pages only starts its section on an odd or even page.
    if (at > 0 && doc.Sections.At(at - 1)->Format.BreakKind == 1) {
        const std::u16string usage = OdfAttr(layout, "style:page-usage");
        if (usage == u"right") doc.Sections.At(at - 1)->Format.BreakKind = 3;
        else if (usage == u"left") doc.Sections.At(at - 1)->Format.BreakKind = 2;
    }
    const TXML* p = layout->FindChild("style:page-layout-properties");
    TPageSetup& ps = section.PageSetup;
    // A missing attribute leaves the section's value as it is. The lower limit keeps a page at
    // least 144 twips, a tenth of an inch, on each side.
    auto length = [&](std::string_view attr, int32_t& target, int32_t low) {
        if (HasOdfAttr(p, attr)) target = std::clamp(Twips(p, attr), low, 31680 * 4);
    };
    length("fo:page-width", ps.Width, 144);
    length("fo:page-height", ps.Height, 144);
    length("fo:margin-left", ps.LeftMargin, 0);
    length("fo:margin-right", ps.RightMargin, 0);
    length("fo:margin-top", ps.TopMargin, 0);
    length("fo:margin-bottom", ps.BottomMargin, 0);
    if (HasOdfAttr(p, "style:print-orientation")) ps.Landscape = OdfAttr(p, "style:print-orientation") == u"portrait" ? 0 : 1;
    if (HasOdfAttr(p, "style:num-format")) {
        section.PageNumberFormat = uint8_t(OdfNumFormatCode(OdfAttr(p, "style:num-format")));
        // A change of number format starts the page numbers again at 1, as when roman front pages
        // are followed by arabic ones.
        if (before && before->PageNumberFormat != section.PageNumberFormat) section.PageNumberStart = 1;
    }
    // Must come after the page width and margins are set, as the column widths depend on them.
    ReadOdfColumns(p->FindChild("style:columns"), section);
    const TXML* header = layout->FindChild("style:header-style")->FindChild("style:header-footer-properties");
    // The file's top margin ends where the header begins, while the model's ends at the body text.
    // The old margin therefore becomes the header distance before it grows: 1134 with a header
    // margin of 283 and a least height of 567 gives a distance of 1134 and a top margin of 1701.
    // The footer below works the same way.
    if (HasOdfAttr(header, "fo:margin-bottom")) {
        ps.HeaderDistance = ps.TopMargin;
        ps.TopMargin += std::clamp(std::max(Twips(header, "fo:margin-bottom"), Twips(header, "fo:min-height")), 0, 31680);
    }
    const TXML* footer = layout->FindChild("style:footer-style")->FindChild("style:header-footer-properties");
    if (HasOdfAttr(footer, "fo:margin-top")) {
        ps.FooterDistance = ps.BottomMargin;
        ps.BottomMargin += std::clamp(std::max(Twips(footer, "fo:margin-top"), Twips(footer, "fo:min-height")), 0, 31680);
    }
}

// Turns a date style into a picture string, one piece for each child in order: a long month, the
// text "/", a long day, "/" and a long year give "MM/dd/yyyy". An empty or unknown name gives an
// empty picture.
std::u16string OdfDateStyleToPicture(std::u16string_view name, const TOdtReadContext& c)
{
    std::u16string picture;
    if (name.empty()) return picture;
    const TXML* style = NullXmlNode;
    for (const TXML* root : {c.ContentRoot, c.StylesRoot}) {
        style = root->FindChild("office:automatic-styles")->FindChildWithAttr("number:date-style", "style:name", name);
        if (style != NullXmlNode) break;
    }
    if (style == NullXmlNode) return picture;
    // Looked up before the loop, because the am-pm element may come after the hours and yet
    // decides whether they are written with "h" or "H".
    const bool ampm = style->FindChild("number:am-pm") != NullXmlNode;
    for (int i = 0; i < style->Count(); ++i) {
        const TXML* e = style->Child(i);
        const bool shortForm = OdfAttr(e, "number:style") == u"short";
        switch (FindOdfName(e->Name)) {
        case N("number:day"): picture += shortForm ? u"d" : u"dd"; break;
        case N("number:day-of-week"): picture += shortForm ? u"ddd" : u"dddd"; break;
        case N("number:month"):
            if (OdfAttr(e, "number:textual") == u"true") picture += shortForm ? u"MMM" : u"MMMM";
            else picture += shortForm ? u"M" : u"MM";
            break;
        case N("number:year"): picture += shortForm ? u"yy" : u"yyyy"; break;
        case N("number:hours"): picture += ampm ? (shortForm ? u"h" : u"hh") : (shortForm ? u"H" : u"HH"); break;
        case N("number:minutes"): picture += shortForm ? u"m" : u"mm"; break;
        case N("number:seconds"): picture += shortForm ? u"s" : u"ss"; break;
        case N("number:am-pm"): picture += u"tt"; break;
        case N("number:text"): picture += TextOfNode(e); break;
        default: break;
        }
    }
    return picture;
}
