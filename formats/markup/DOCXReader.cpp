// The DOCX reader: the package and its parts, settings and theme, document
// properties, numbering, styles, and the paragraph and run properties that
// styles, list levels and the body share. The body is DOCXReaderBody.cpp,
// tables and pictures DOCXReaderTables.cpp.
#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/Fields.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/TabStops.h"
#include "document/TableRows.h"
#include "formats/markup/DOCX.h"
#include "formats/markup/DOCXReaderState.h"
#include "formats/markup/XML.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocLoader.h"
#include "formats/native/FontRefs.h"
#include "foundation/Lists.h"
#include "foundation/NameTables.h"
#include "foundation/Utils.h"

namespace {

const char* const OfficeDocPrefix = "application/vnd.openxmlformats-officedocument.";

// Each byte becomes one UTF-16 unit, which is right only for ASCII. That is enough for the content
// types OpenPartByType compares.
std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Every "\" becomes "/" and doubled separators collapse, as part names are written.
std::u16string NormalizeSeparators(std::u16string_view name)
{
    std::u16string out;
    out.reserve(name.size());
    for (char16_t c : name) {
        // The backslash has to be turned before the doubling test, so that a mixed pair counts as
        // a double: "word\/media" gives "word/media", not "word//media".
        if (c == u'\\') c = u'/';
        if (c == u'/' && !out.empty() && out.back() == u'/') continue;
        out.push_back(c);
    }
    return out;
}

// Folds "." and ".." away; false when the path climbs above the package root.
bool CollapseDots(const std::u16string& path, std::u16string& out)
{
    // Works as a stack of folder names. "word/../media/a.png" pushes "word", pops it at "..", and
    // ends as "media/a.png". Empty segments are skipped, so "/word/styles.xml" loses its leading
    // slash and matches the way entries are named in the archive.
    std::vector<std::u16string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find(u'/', i);
        if (j == std::u16string::npos) j = path.size();
        std::u16string seg = path.substr(i, j - i);
        if (seg == u"..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!seg.empty() && seg != u".") {
            parts.push_back(std::move(seg));
        }
        i = j + 1;
    }
    out.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out.push_back(u'/');
        out += parts[k];
    }
    // A path that folds to nothing, such as "word/..", names no entry and fails like one that
    // climbs out.
    return !out.empty();
}

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

// "%1" .. "%9" become level placeholders (the smaller of the level and the digit minus one).
std::u16string LevelTextOf(const std::u16string& text, int level)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The placeholder is a character whose code is the zero-based level. At level 1, "%1.%2"
        // becomes code 0, a dot, code 1; at level 0, "%2" is held down to code 0, because a level
        // cannot show the number of a deeper one. "%0" and a lone "%" stay as text.
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            out.push_back(char16_t(std::min(level, int(text[i + 1] - u'1'))));
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}

// ---- shared format helpers ----------------------------------------------------------

void MergeDocxParFormat(TParFormat& target, const TParFormat& source)
{
    // Tab stops are kept as an index into the shared tab manager, so two different tables cannot
    // be filled in attribute by attribute; they need a union. A position the target already has
    // keeps the target's stop, even a clear one. Target {720 clear, 1440 left} with source {720
    // left, 2880 right} gives {720 clear, 1440 left, 2880 right}, and DropClearedTabs later
    // removes the 720.
    const bool ownTabs = !IsParAttrUndefined(target, ppTabs) && GetParAttr(target, ppTabs) > 0;
    const bool otherTabs = !IsParAttrUndefined(source, ppTabs) && GetParAttr(source, ppTabs) > 0;
    if (ownTabs && otherTabs && GetParAttr(target, ppTabs) != GetParAttr(source, ppTabs)) {
        TTabManager& tm = TabManager();
        const int a = GetParAttr(target, ppTabs), b = GetParAttr(source, ppTabs);
        if (a < tm.Count() && b < tm.Count()) {
            TTabTable merged;
            const TTabTable& mine = *tm.Table(a);
            const TTabTable& theirs = *tm.Table(b);
            for (int i = 0; i < mine.Count(); ++i) merged.Add(mine.Int(i));
            for (int i = 0; i < theirs.Count(); ++i)
                if (!HasTabStop(mine, TabPosition(theirs.Stop(i)))) merged.Add(theirs.Int(i));
            // The union is two runs laid end to end, so it has to be sorted before the manager
            // stores it.
            SortTabStops(merged);
            SetParAttr(target, ppTabs, tm.FindOrAdd(merged));
        }
    }
    // Runs after the union on purpose: the target's tabs are defined by now, so this fills only
    // the other gaps and does not touch the merged table. When just the source has tabs, this is
    // the step that brings them in.
    FillUndefinedParProps(target, source);
}

// Clear stops are useful only while formats are still being merged, where they hold back an
// inherited stop at the same position. Call this once no more merging will follow; a format
// stripped too early would let the inherited stop return.
void DropClearedTabs(TParFormat& f)
{
    if (IsParAttrUndefined(f, ppTabs)) return;
    const int index = GetParAttr(f, ppTabs);
    TTabManager& tm = TabManager();
    if (index <= 0 || index >= tm.Count()) return;
    const TTabTable& table = *tm.Table(index);
    bool any = false;
    for (int i = 0; i < table.Count() && !any; ++i) any = TabKind(table.Stop(i)) == DocxTabClear;
    if (!any) return;
    TTabTable kept;
    for (int i = 0; i < table.Count(); ++i)
        if (TabKind(table.Stop(i)) != DocxTabClear) kept.Add(table.Int(i));
    // A table of nothing but clear stops becomes "undefined" and not an empty table.
    if (kept.Count() == 0) SetParAttrUndefined(f, ppTabs);
    else SetParAttr(f, ppTabs, tm.FindOrAdd(kept));
}

// ---- the reader object -----------------------------------------------------------

TDocxReader::TDocxReader(TDocLoader& loader) : L(loader), Doc(*loader.Doc) {}

// The reader owns the parsed trees. Part roots, relationship entries and StyleNodes are bare
// pointers into them, so none of these may be used after the reader is gone. NumStyles is also its
// own, while the paragraph and character style lists belong to the document and the loader and
// stay.
TDocxReader::~TDocxReader()
{
    for (TXML* t : Trees) ReleaseXmlTree(t);
    delete NumStyles;
}

// The entry name is relative to the package; ZipFolder is put in front of it here. On failure the
// bytes are left as they were.
bool TDocxReader::ReadEntryBytes(const std::u16string& entry, std::string& bytes) const
{
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
    if (!ReadZipEntry(L.ZipReader, L.ZipFolder + entry, data, size)) return false;
    bytes.assign(reinterpret_cast<const char*>(data.get()), size);
    return true;
}

namespace {

// The main text as far as a preview needs it: the body elements that end
// within the head, then the section properties that close the body (found
// in the tail, just before "</w:body>"). NullXmlNode when no such cut can be
// made; the whole text is read then.
TXML* ParseMainTextHead(const std::string& head, const std::string& tail, TXmlAttrStore& attrs,
                        const TXmlParseModes& modes)
{
    // Both buffers carry four extra bytes after their text, which must not be searched or counted;
    // LoadPart allows for the same four when it compares sizes.
    const std::string_view t(tail.data(), tail.size() - 4);
    const size_t end = t.rfind("</w:body>");
    if (end == std::string_view::npos) return NullXmlNode;
    TXML* sect = nullptr;
    // "<w:sectPr" is nine characters long, hence the 9s here and below. At least one more
    // character must stand before the body's end for this to be a tag.
    const size_t open = t.rfind("<w:sectPr", end);
    if (open != std::string_view::npos && open + 9 < end) {
        std::string_view frag = t.substr(open, end - open);
        while (frag.size() > 9 && std::strchr(" \t\r\n", frag.back())) frag.remove_suffix(1);
        // The character after the name tells this element from longer names with the same
        // beginning, such as "w:sectPrChange". The test for zero further down is needed because
        // strchr also finds the terminating zero of its set.
        const char after = frag.size() > 9 ? frag[9] : '\0';
        // Self-closed means that the only ">" is the last character. An opening tag with children
        // has an earlier one and must pass the closing-tag test instead.
        const bool selfClosed = frag.size() >= 2 && frag.substr(frag.size() - 2) == "/>" && frag.find('>') == frag.size() - 1;
        // One closing tag only: an earlier one would belong to another element.
        const bool closed = frag.size() >= 11 && frag.find("</w:sectPr>") == frag.size() - 11;
        // A paragraph's own section properties are followed by more of it, not by the body's end.
        if (after && std::strchr(" \t\r\n/>", after) && (selfClosed || closed)) {
            // The fragment is parsed apart from the head and becomes a tree of its own. Until it
            // is added to the body it must be released on each way out.
            TXML* node = ParseXmlData(frag, attrs, modes);
            if (node != NullXmlNode && node->Name == "w:sectPr") sect = node;
            else ReleaseXmlTree(node);
        }
    }
    // Closing section properties that could not be taken out (too long for the tail).
    std::string_view before = t.substr(0, end);
    while (!before.empty() && std::strchr(" \t\r\n", before.back())) before.remove_suffix(1);
    if (!sect && before.ends_with("</w:sectPr>")) return NullXmlNode;
    TXML* root = ParseXmlPadded(head.data(), head.size() - 4, attrs, modes);
    TXML* body = root->FindChild("w:body");
    // The last element is about to be thrown away, so one element alone would leave an empty
    // preview. Returning NullXmlNode makes LoadPart read the whole text instead.
    if (body == NullXmlNode || body->Count() < 2) {
        ReleaseXmlTree(root);
        ReleaseXmlTree(sect);
        return NullXmlNode;
    }
    // The head may end inside its last element.
    ReleaseXmlTree(body->Child(body->Count() - 1));
    // The element's tree is released first, while the body can still reach it, and only then is
    // its place removed.
    body->DeleteLast();
    // The section properties go last, where they stand in the full text. From here on they hang
    // below the root, which is all the caller keeps track of.
    if (sect) body->Add(sect);
    return root;
}

}

// Hands back a part even when the entry is missing or does not parse; its Root is then
// NullXmlNode, with no children, so callers test the content and not the pointer. With mainText
// set and HeadBytes above zero it first tries the two ends of the entry, and falls back to the
// whole text when that gives no tree.
TDocxPart* TDocxReader::LoadPart(const std::u16string& entryName, bool trim, bool mainText)
{
    auto part = std::make_unique<TDocxPart>();
    const std::u16string entry = NormalizeSeparators(entryName);
    const size_t slash = entry.rfind(u'/');
    // The folder keeps its slash so that names can simply be appended: "word/document.xml" gives
    // "word/", and an entry at the root gives an empty folder.
    part->Folder = slash == std::u16string::npos ? std::u16string() : entry.substr(0, slash + 1);
    part->Root = NullXmlNode;
    TXmlParseModes modes;
    modes.TrimText = trim;
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
    std::string head, tail;
    // Asks for HeadBytes from the start and 65536 bytes from the end. The tail is needed for the
    // section properties that close the body.
    if (mainText && HeadBytes > 0 && ReadZipEntryEnds(L.ZipReader, L.ZipFolder + entry, HeadBytes, 1 << 16, head, tail, size)) {
        // If the head is as long as the entry plus its four padding bytes, nothing was left out
        // and it is parsed as a complete text. An entry of 1000 bytes then has a head of 1004. Any
        // other length means a cut text.
        TXML* root = size + 4 == head.size() ? ParseXmlPadded(head.data(), size, XmlAttrs, modes)
                                             : ParseMainTextHead(head, tail, XmlAttrs, modes);
        if (root != NullXmlNode) {
            // Set only after a tree was obtained, so a failed cut followed by a full read does not
            // report the preview as shortened.
            Cut = size + 4 != head.size();
            Trees.push_back(root);
            part->Root = root;
        }
    }
    if (part->Root == NullXmlNode && ReadZipEntry(L.ZipReader, L.ZipFolder + entry, data, size)) {
        TXML* root = ParseXmlPadded(reinterpret_cast<const char*>(data.get()), size, XmlAttrs, modes);
        if (root != NullXmlNode) {
            Trees.push_back(root);
            part->Root = root;
        }
    }
    if (part->Root != NullXmlNode) {
        // A part's relationships lie in a "_rels" folder beside it: "word/document.xml" has
        // "word/_rels/document.xml.rels".
        const std::u16string relsName =
            part->Folder + u"_rels/" + (slash == std::u16string::npos ? entry : entry.substr(slash + 1)) + u".rels";
        if (ReadZipEntry(L.ZipReader, L.ZipFolder + relsName, data, size)) {
            TXML* rels = ParseXmlPadded(reinterpret_cast<const char*>(data.get()), size, XmlAttrs);
            if (rels != NullXmlNode) {
                Trees.push_back(rels);
                for (int i = 0; i < rels->Count(); ++i) {
                    TXML* r = rels->Child(i);
                    if (r->Name != "Relationship") continue;
                    // The map owns its keys, but the values are nodes of the tree kept in Trees.
                    // If an Id occurs twice, the later entry replaces the earlier.
                    if (const std::u16string_view* id = DocxAttr(r, "Id")) part->Rels[std::u16string(*id)] = r;
                }
            }
        }
    }
    // Parts holds pointers, so the address returned stays good when later parts make the vector
    // grow.
    Parts.push_back(std::move(part));
    return Parts.back().get();
}

// Needs Types to be set. Takes the first Override of the type that has a usable name; one without
// a PartName, or with a path that climbs out of the package, is passed over. nullptr means that no
// such entry is listed, while a listed part that cannot be read comes back with an empty Root.
TDocxPart* TDocxReader::OpenPartByType(const std::string& contentType, bool trim, bool mainText)
{
    const std::u16string wanted = Widen(contentType);
    for (int i = 0; i < Types->Count(); ++i) {
        TXML* o = Types->Child(i);
        if (o->Name != "Override" || AttrOrEmpty(o, "ContentType") != wanted) continue;
        const std::u16string_view* name = DocxAttr(o, "PartName");
        if (!name) continue;
        std::u16string entry;
        if (!CollapseDots(NormalizeSeparators(*name), entry)) continue;
        return LoadPart(entry, trim, mainText);
    }
    return nullptr;
}

bool TDocxReader::ResolveTarget(std::u16string_view target, std::u16string& entry) const
{
    std::u16string t = NormalizeSeparators(target);
    // A target with a scheme or a drive letter names nothing inside the package.
    if (t.find(u':') != std::u16string::npos) return false;
    // A leading slash counts from the package root, anything else from the folder of the current
    // part. With Cur in "word/", "media/a.png" gives "word/media/a.png" and
    // "../customXml/item1.xml" gives "customXml/item1.xml".
    std::u16string full = !t.empty() && t[0] == u'/' ? t : (Cur ? Cur->Folder : std::u16string()) + t;
    return CollapseDots(full, entry);
}

// Relationship ids are unique only within one part, so the answer depends on Cur. Code that walks
// another part has to switch Cur first and put it back afterwards, as ReadNumbering does.
TXML* TDocxReader::Rel(std::u16string_view id) const
{
    if (!Cur) return nullptr;
    auto it = Cur->Rels.find(id);
    return it == Cur->Rels.end() ? nullptr : it->second;
}

TDocxPart* TDocxReader::OpenPartByRelId(std::u16string_view id, bool trim)
{
    TXML* r = Rel(id);
    // An external target lies outside the package and is not looked up as an entry.
    if (!r || AttrOrEmpty(r, "TargetMode") == u"External") return nullptr;
    std::u16string entry;
    if (!ResolveTarget(AttrOrEmpty(r, "Target"), entry)) return nullptr;
    return LoadPart(entry, trim);
}

// ---- settings, theme and properties ------------------------------------------------------

void TDocxReader::ReadNoteSettings(const TXML* node, TNoteSettings& out)
{
    // Only settings named in the element are changed; the rest keep what the caller put into out,
    // which ReadSettings takes from the first section.
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        const std::u16string v = ReadDocxValW(c);
        switch (FindDocxElement(c->Name)) {
        case dx_numFmt:
            // Decimal and every format not named here fall to 0.
            out.NumberFormat = v == u"chicago"       ? 9
                               : v == u"lowerLetter" ? 4
                               : v == u"lowerRoman"  ? 2
                               : v == u"upperLetter" ? 3
                               : v == u"upperRoman"  ? 1
                                                     : 0;
            break;
        case dx_numRestart: out.Restart = v == u"eachPage" ? 2 : v == u"eachSect" ? 1 : 0; break;
        case dx_numStart: {
            // A start that is missing or not a number counts as 1; a number out of range is moved
            // to the nearest limit.
            int32_t n = 1;
            if (!ParseDocxInt(v, n)) n = 1;
            out.StartNumber = ClampInt(n, 0, 16383);
            break;
        }
        case dx_pos:
            // An unknown position changes nothing, unlike an unknown format or restart, which go
            // to 0.
            if (v == u"beneathText") out.Position = 2;
            else if (v == u"docEnd") out.Position = 3;
            else if (v == u"pageBottom") out.Position = 1;
            else if (v == u"sectEnd") out.Position = 0;
            break;
        default: break;
        }
    }
}

void TDocxReader::ReadSettings()
{
    // The first section must exist before anything else here, since page settings are written into
    // it and its note settings are the starting values. Both happen before the part is looked for,
    // so a package without settings still leaves FootSettings and EndSettings filled.
    EnsureDefaultSection(Doc);
    TSection& first = *Doc.Sections.At(0);
    FootSettings = first.Footnotes;
    EndSettings = first.Endnotes;
    TDocxPart* part = OpenPartByType(DocxContentType("settings"), false);
    if (!part) return;
    TDocProps& props = DocPropsOf(Doc);
    const TXML* root = part->Root;
    for (int i = 0; i < root->Count(); ++i) {
        const TXML* c = root->Child(i);
        switch (FindDocxElement(c->Name)) {
        case dx_autoHyphenation: Doc.AutoHyphenate = uint8_t(ReadDocxOnOff(c, false)); break;
        // In twips: a missing value gives 720, half an inch, and the limits keep the distance from
        // reaching zero.
        case dx_defaultTabStop: Doc.SetDefaultTab(ClampInt(DocxIntAttrOr(c, "w:val", 720), 15, 31680)); break;
        // The element forbids what the property allows, so the value is turned round.
        case dx_doNotHyphenateCaps: props.HyphenateCaps = ReadDocxOnOff(c, false) ? 0 : 1; break;
        case dx_footnotePr: ReadNoteSettings(c, FootSettings); break;
        case dx_endnotePr: ReadNoteSettings(c, EndSettings); break;
        case dx_evenAndOddHeaders: first.PageSetup.OddEvenPages = uint8_t(ReadDocxOnOff(c, false)); break;
        case dx_hyphenationZone: Doc.HyphenationZone = ClampInt(DocxIntAttrOr(c, "w:val", 360), 0, 31680); break;
        case dx_mirrorMargins: first.PageSetup.MirrorMargins = uint8_t(ReadDocxOnOff(c, false)); break;
        case dx_zoom: {
            const std::u16string v = ReadDocxValW(c);
            props.ZoomMode = v == u"bestFit" ? 1 : v == u"textFit" ? 2 : v == u"fullPage" ? 3 : 0;
            // The percentage is applied only when the attribute is there, so a zoom that names
            // just a mode keeps the document's number. One that cannot be read gives 100.
            if (DocxAttr(c, "w:percent")) Doc.Zoom = ClampInt(DocxIntAttrOr(c, "w:percent", 100), 10, 500);
            break;
        }
        default:
            if (c->Name == "w:compat") {
                const TXML* mode = c->FindChildWithAttr("w:compatSetting", "w:name", u"compatibilityMode");
                CompatibilityMode = DocxIntAttrOr(mode, "w:val", 0);
            }
            break;
        }
    }
}

// Must run before numbering and styles are read, because ReadRunProps replaces theme references by
// these two names as it meets them.
void TDocxReader::ReadTheme()
{
    TDocxPart* part = OpenPartByType(std::string(OfficeDocPrefix) + "theme+xml", false);
    if (!part) return;
    // A lookup that finds nothing gives NullXmlNode, which can be searched again, so the chain
    // needs no test at each step; a missing font scheme ends in an empty name.
    const TXML* fonts = part->Root->FindChild("a:themeElements")->FindChild("a:fontScheme");
    MinorFont = AttrOrEmpty(fonts->FindChild("a:minorFont")->FindChild("a:latin"), "typeface");
    MajorFont = AttrOrEmpty(fonts->FindChild("a:majorFont")->FindChild("a:latin"), "typeface");
}

void TDocxReader::ReadProperties()
{
    TDocProps& p = DocPropsOf(Doc);
    for (const char* type : {DocxCorePropertiesType, DocxExtendedPropertiesType}) {
        TDocxPart* part = OpenPartByType(type, false);
        if (!part) continue;
        const TXML* root = part->Root;
        // From the last to the first: of two equal names the first wins.
        int32_t revision = INT32_MIN, version = INT32_MIN;
        // Revision and version may come in either order, so both are collected here and weighed
        // after the loop, with INT32_MIN for "not seen". A revision of 7 beside a version of 2
        // stores 7.
        for (int i = root->Count() - 1; i >= 0; --i) {
            const TXML* c = root->Child(i);
            const std::string& n = c->Name;
            const std::u16string& text = c->Text;
            auto number = [&](int32_t def) { return c->GetInt(def); };
            auto date = [&](double& target) {
                // A date that does not parse leaves the target as it was.
                double d = 0;
                if (ParseIsoDateTime(std::u16string_view(text), d)) target = d;
            };
            if (n == "zrv:caretPosChar") L.CaretOffset = std::max(0, number(0));
            else if (n == "zrv:caretPosPar") L.CaretPar = std::max(0, number(0));
            else if (n == "zrv:tblSelType") p.TableSelectionKind = uint8_t(number(-1));
            else if (n == "zrv:wrtTarg") p.WritingTarget[1] = number(0);
            else if (n == "zrv:wrtTargRelTo") p.WritingTarget[2] = number(0);
            else if (n == "zrv:wrtTargType") p.WritingTarget[0] = ClampInt(number(0), 0, 2);
            else if (n == "Characters") p.Chars = number(0);
            else if (n == "CharactersWithSpaces") p.CharsWithSpaces = number(0);
            else if (n == "Words") p.Words = number(0);
            else if (n == "Pages") p.Pages = number(0);
            else if (n == "Company") p.Company = text;
            else if (n == "Manager") p.Manager = text;
            else if (n == "cp:category") p.Category = text;
            else if (n == "cp:keywords") p.Keywords = text;
            else if (n == "cp:lastModifiedBy") Doc.LastAuthor = text;
            else if (n == "cp:revision") revision = number(1);
            else if (n == "cp:version") version = number(0);
            else if (n == "cp:lastPrinted") date(p.PrintTime);
            else if (n == "dcterms:created") date(Doc.CreationTime);
            else if (n == "dcterms:modified") date(Doc.RevisionTime);
            else if (n == "dc:creator") Doc.Author = p.Author = text;
            else if (n == "dc:description") p.Comments = text;
            else if (n == "dc:subject") p.Subject = text;
            else if (n == "dc:title") p.Title = text;
        }
        // The model keeps one number: the revision, else the version.
        if (revision != INT32_MIN) p.Version = revision;
        else if (version != INT32_MIN) p.Version = version;
    }
}

// ---- numbering ---------------------------------------------------------------------

namespace {

// Reads one w:lvl into a list. It serves both definitions and overrides, and writes only the
// fields that the element names, so an override read over a copied list keeps the definition's
// other values. The numbering root is carried along for looking up picture bullets.
struct TLevelReader {
    TDocxReader& R;
    const TXML* NumberingRoot;

    void Read(TAutoList& list, const TXML* lvl)
    {
        // The level comes from the w:lvl itself. A number out of range goes to the nearest level,
        // so the array index holds.
        const int index = ClampInt(DocxIntAttrOr(lvl, "w:ilvl", 0), 0, ListLevelCount - 1);
        TListLevel& l = list.Levels[index];
        for (int i = 0; i < lvl->Count(); ++i) {
            const TXML* c = lvl->Child(i);
            const std::u16string v = ReadDocxValW(c);
            switch (FindDocxElement(c->Name)) {
            case dx_start: l.Start = DocxIntAttrOr(c, "w:val", 0); break;
            case dx_numFmt: {
                const int32_t code = DocxNumberFormatCode(v);
                // A format that is not in the table keeps the level's present one.
                if (code >= 0) l.NumberStyle = code;
                break;
            }
            case dx_lvlText: l.LevelText = LevelTextOf(v, index); break;
            case dx_lvlJc: l.Alignment = v == u"center" ? 1 : v == u"right" || v == u"end" ? 2 : 0; break;
            case dx_suff: l.Follow = v == u"nothing" ? lfNothing : v == u"space" ? lfSpace : lfTab; break;
            // Only the value "0" is kept, as a level that does not restart; any other number reads
            // as the usual restart.
            case dx_lvlRestart: l.NoRestart = v == u"0" ? 1 : 0; break;
            case dx_isLgl: l.Legal = uint8_t(ReadDocxOnOff(c, false)); break;
            case dx_lvlPicBulletId: {
                const TXML* found = NullXmlNode;
                // Searched from the end, so the last of several bullets with one id is taken. If
                // none matches, found stays NullXmlNode and the lookup below simply finds no
                // picture.
                for (int k = NumberingRoot->Count() - 1; k >= 0; --k) {
                    const TXML* b = NumberingRoot->Child(k);
                    if (b->Name == "w:numPicBullet" && AttrOrEmpty(b, "w:numPicBulletId") == v) {
                        found = b;
                        break;
                    }
                }
                const TXML* pict = found->FindChild("w:pict");
                if (pict != NullXmlNode) {
                    // The picture is looked up through the relationships of Cur, which
                    // ReadNumbering has pointed at the numbering part. The level stores the
                    // shape's handle, not the shape.
                    if (TShape* shape = R.ReadVmlShape(pict)) {
                        shape->Flags |= shPictureBullet;
                        l.PictureBullet = shape->Handle;
                    }
                }
                break;
            }
            // No list level is merged in here: this format is itself what MergeListLevel later
            // lays under a paragraph.
            case dx_pPr: R.ReadParProps(l.ParFormat, c, false); break;
            case dx_rPr: R.ReadRunProps(l.NumberFormat, c); break;
            default: break;
            }
        }
    }
};

}

// Works in two passes, because an instance (w:num) copies its definition (w:abstractNum) and may
// stand before it. Has to run before ReadStyles, where w:numPr looks lists up by id and the style
// links collected here are resolved.
void TDocxReader::ReadNumbering()
{
    Numbering = OpenPartByType(DocxContentType("numbering"), false);
    if (!Numbering) return;
    // Picture bullets name relationships of the numbering part.
    TDocxPart* const saved = Cur;
    Cur = Numbering;
    const TXML* root = Numbering->Root;
    // Remembers which lists only point at a numbering style. Definitions are entered first and
    // instances copy the entry; just the lists that are in the document are passed on to
    // ReadStyles.
    std::unordered_map<TAutoList*, std::u16string> links;
    TLevelReader reader{*this, root};
    std::vector<TAutoList*> definitions;
    for (int i = 0; i < root->Count(); ++i) {
        const TXML* a = root->Child(i);
        if (a->Name != "w:abstractNum") continue;
        auto* list = NewAutoList();
        // Definitions go to the loader's lists and instances to the document's. Their ids are two
        // separate number ranges, so they must not be searched together.
        L.FileLists->Add(list);
        definitions.push_back(list);
        list->ListId = DocxIntAttrOr(a, "w:abstractNumId", 0);
        for (int k = 0; k < a->Count(); ++k) {
            const TXML* c = a->Child(k);
            const int e = FindDocxElement(c->Name);
            if (c->Name == "w:multiLevelType") list->Simple = ReadDocxValW(c) == u"singleLevel" ? 1 : 0;
            else if (e == dx_lvl) reader.Read(*list, c);
            else if (e == dx_numStyleLink) links[list] = ReadDocxValW(c);
        }
    }
    for (int i = 0; i < root->Count(); ++i) {
        const TXML* n = root->Child(i);
        if (n->Name != "w:num") continue;
        // INT32_MIN stands for a missing reference. Such an instance gets a fresh list with no
        // copied levels.
        const int32_t abstractId = DocxIntAttrOr(n->FindChild("w:abstractNumId"), "w:val", INT32_MIN);
        auto* list = NewAutoList();
        bool defined = false;
        // Backwards, so that the last definition wins when an id occurs twice.
        for (auto it = definitions.rbegin(); it != definitions.rend(); ++it)
            if ((*it)->ListId == abstractId) {
                defined = true;
                list->Assign(**it);
                auto link = links.find(*it);
                if (link != links.end()) links[list] = link->second;
                break;
            }
        // Set after the copy, so that the list answers to its w:numId whatever id Assign carried
        // over.
        list->ListId = DocxIntAttrOr(n, "w:numId", 0);
        Doc.Lists->Add(list);
        // A repeated w:numId replaces the earlier entry, though the earlier list stays in the
        // document.
        TDocxNum& num = Nums[list->ListId];
        num = TDocxNum{defined ? abstractId : INT32_MIN, list, false, false, false};
        for (int k = 0; k < n->Count(); ++k) {
            const TXML* o = n->Child(k);
            if (o->Name != "w:lvlOverride") continue;
            // Any override makes the instance count on its own list, but only one that sets a
            // start makes the plain instances follow it. A changed level text alone sets
            // Overridden and leaves Restarts false.
            num.Overridden = true;
            const int level = ClampInt(DocxIntAttrOr(o, "w:ilvl", 0), 0, ListLevelCount - 1);
            const TXML* start = o->FindChild("w:startOverride");
            if (start != NullXmlNode) {
                list->Levels[level].Start = DocxIntAttrOr(start, "w:val", 0);
                num.Restarts = true;
            }
            const TXML* lvl = o->FindChild("w:lvl");
            if (lvl != NullXmlNode) {
                reader.Read(*list, lvl);
                if (lvl->FindChild("w:start") != NullXmlNode) num.Restarts = true;
            }
        }
    }
    // Style links are resolved once the numbering styles are read.
    for (auto& [list, id] : links)
        if (Doc.Lists->IndexOf(list) >= 0) NumStyleLinks.emplace_back(list, id);
    Cur = saved;
}

// Numbering instances of one definition share their count, as other programs number them: a
// paragraph of a plain instance continues the count the definition is in, and an instance that
// sets a start keeps a count of its own, which the plain instances continue from its first
// paragraph on. The model counts per list, so the list a paragraph takes is the count it continues.
TAutoList* TDocxReader::CountingList(int32_t numId)
{
    // Say instances 1 and 2 are plain, 5 sets a start, and all use definition 3. Paragraphs with
    // 1, 2, 5, 2, 5 take the lists of 1, 1, 5, 5, 5: the first use of 5 makes its list the current
    // one for definition 3, and 2 continues there.
    auto it = Nums.find(numId);
    if (it == Nums.end()) return nullptr;
    TDocxNum& num = it->second;
    // Lists may leave the document after they are noted here. The pointer is only compared until
    // it is known to be present, and is not followed.
    if (Doc.Lists->IndexOf(num.List) < 0) return nullptr;
    // Must be read before Used is set. Only the first paragraph of a restarting instance takes
    // over the definition's count; a later one must not take it back from another instance that
    // restarted since.
    const bool first = !num.Used;
    num.Used = true;
    if (num.Abstract == INT32_MIN || num.Overridden) {
        if (num.Restarts && first) AbstractCounts[num.Abstract] = num.List;
        return num.List;
    }
    auto current = AbstractCounts.find(num.Abstract);
    // If the current list has left the document, this instance's own list takes its place.
    if (current == AbstractCounts.end() || Doc.Lists->IndexOf(current->second) < 0) {
        AbstractCounts[num.Abstract] = num.List;
        return num.List;
    }
    return current->second;
}

// ---- styles ------------------------------------------------------------------------

int TDocxReader::FindParStyle(const std::u16string& id) const
{
    // A style without an id is stored under an empty key, so without this test each style lacking
    // w:basedOn or w:next would be linked to it.
    if (id.empty()) return -1;
    auto it = ParStyleIds.find(id);
    return it == ParStyleIds.end() ? -1 : it->second;
}

// Goes in stages that depend on each other: document defaults and styles in file order, then links
// from ids to indexes, toggles, effective formats, and last the lists that point at numbering
// styles. StyleChar and StylePar run parallel to the document's style list.
void TDocxReader::ReadStyles()
{
    // Set before the part is opened, so these values also hold when there are no styles, and the
    // file's own defaults can still replace them. Sizes are half-points: 20 is ten points.
    SetParAttr(L.DefaultParFormat, ppWidowControl, 1);
    L.DefaultCharFormat[cpSize] = 20;
    StylesPart = OpenPartByType(DocxContentType("styles"), false);
    if (!Doc.StyleList) Doc.StyleList = new TStyleList(&Doc);
    auto& docStyles = *Doc.StyleList;
    if (!L.Styles) L.Styles = new TStyleList(&Doc);
    auto& charStyles = *static_cast<TStyleList*>(L.Styles);
    // Clears the list even when no styles part is found; ReadPackage sees the count of zero and
    // brings in the default style.
    docStyles.FreeStyles();
    if (!StylesPart) return;
    const TXML* root = StylesPart->Root;
    std::vector<std::u16string> basedOn, next;
    for (int i = 0; i < root->Count(); ++i) {
        const TXML* s = root->Child(i);
        const int e = FindDocxElement(s->Name);
        if (e == dx_docDefaults) {
            ReadParProps(L.DefaultParFormat, s->FindChild("w:pPrDefault")->FindChild("w:pPr"), false);
            ReadRunProps(L.DefaultCharFormat, s->FindChild("w:rPrDefault")->FindChild("w:rPr"));
            const TXML* lang = s->FindChild("zrv:defLang");
            if (lang != NullXmlNode) DocPropsOf(Doc).DefaultLanguage = lang->GetInt(0);
            continue;
        }
        if (e != dx_style) continue;
        const std::u16string_view id = AttrOrEmpty(s, "w:styleId");
        // Noted before the type is checked, so styles skipped below, such as table styles, can
        // still be found by id.
        if (!id.empty()) StyleNodes[std::u16string(id)] = const_cast<TXML*>(s);
        const std::u16string_view* type = DocxAttr(s, "w:type");
        TStyleList* target;
        // A style without a type is a paragraph style.
        if (!type || *type == u"paragraph") target = &docStyles;
        else if (*type == u"character") target = &charStyles;
        else if (*type == u"numbering") {
            if (!NumStyles) NumStyles = new TStyleList(&Doc);
            target = NumStyles;
        } else {
            continue;
        }
        auto* st = new TStyle(target);
        st->ReaderText = std::u16string(id);
        st->Name = st->DisplayName = ReadDocxValW(s->FindChild("w:name"));
        // Starts with everything undefined, so that inheritance can tell what the style sets
        // itself from what it leaves to its parent.
        SetParFormatUndefined(st->ParFormat);
        // While this is on, an on/off property that is on reads as 129 instead of 1, and w:numPr
        // does not go through CountingList, so a style does not use up the start of a numbering.
        InStyle = true;
        ReadParProps(st->ParFormat, s->FindChild("w:pPr"), false);
        ReadRunProps(st->CharFormat, s->FindChild("w:rPr"));
        InStyle = false;
        const TXML* hot = s->FindChild("zrv:hotKey");
        if (hot != NullXmlNode) st->HotKey = hot->GetInt(0);
        // The style must be in its list before its index is taken below as the count minus one.
        target->AddStyle(st);
        if (target == &docStyles) {
            ParStyleIds[std::u16string(id)] = docStyles.Count() - 1;
            // Kept as ids for now, since a style may name one that comes later. Each paragraph
            // style adds one entry to both vectors, which keeps them in step with the style
            // indexes.
            basedOn.push_back(ReadDocxValW(s->FindChild("w:basedOn")));
            next.push_back(ReadDocxValW(s->FindChild("w:next")));
        } else if (target == &charStyles) {
            CharStyleIds[std::u16string(id)] = charStyles.Count() - 1;
            if (SameStyleName(st->Name, u"Hyperlink")) HyperlinkCharStyle = charStyles.Count() - 1;
        } else {
            // Parallel to NumStyles: position k here is the id of style k there.
            NumStyleIds.emplace_back(id);
        }
    }
    const int n = docStyles.Count();
    for (int i = 0; i < n; ++i) {
        TStyle* st = docStyles.Style(i);
        st->BasedOn = FindParStyle(basedOn[size_t(i)]);
        // A style based on itself becomes a root. An unknown parent has already given -1, and an
        // unknown following style becomes the style itself.
        if (st->BasedOn == i) st->BasedOn = -1;
        const int nx = FindParStyle(next[size_t(i)]);
        st->NextStyle = nx >= 0 ? nx : i;
        SetParAttr(st->ParFormat, ppStyle, i);
    }
    // Needs the BasedOn indexes just set, and has to come before the formats are copied and
    // flattened below, or the copies would keep the unresolved toggles.
    ResolveStyleToggles(L);
    // Effective formats along the based-on chains (cycles were cut above).
    StyleChar.assign(size_t(n), TCharFormat{});
    StylePar.assign(size_t(n), TParFormat{});
    for (int i = 0; i < n; ++i) {
        TStyle* st = docStyles.Style(i);
        // A root style without a font takes the document default, and the styles based on it then
        // inherit that font through the chain.
        if (st->BasedOn < 0 && st->CharFormat[cpFont] == PropUndefined)
            st->CharFormat[cpFont] = L.DefaultCharFormat[cpFont];
        TCharFormat c = st->CharFormat;
        TParFormat p = st->ParFormat;
        int steps = 0;
        // Goes from the nearest parent outward and fills only what is still undefined, so the
        // nearer style wins: size 28 in the direct parent beats size 20 in the grandparent. The
        // step count ends the walk even if the links form a ring.
        for (int b = st->BasedOn; b >= 0 && b < n && steps <= n; b = docStyles.Style(b)->BasedOn, ++steps) {
            FillUndefinedCharProps(c, docStyles.Style(b)->CharFormat);
            MergeDocxParFormat(p, docStyles.Style(b)->ParFormat);
        }
        SetParAttr(p, ppStyle, i);
        StyleChar[size_t(i)] = c;
        StylePar[size_t(i)] = p;
    }
    // Lists linked to a numbering style take that style's list's levels.
    for (auto& [list, id] : NumStyleLinks) {
        if (!NumStyles) break;
        // Backwards, so the last style with this id is used. Its list handle may be undefined,
        // zero or unknown, and the linking list then keeps its own levels.
        for (int k = int(NumStyleIds.size()) - 1; k >= 0; --k) {
            if (NumStyleIds[size_t(k)] != id) continue;
            const TParFormat& f = NumStyles->Style(k)->ParFormat;
            if (!IsParAttrUndefined(f, ppList) && GetParAttr(f, ppList) != 0)
                if (TAutoList* linked = ListOfHandle(GetParAttr(f, ppList)))
                    if (linked != list) list->Assign(*linked);
            break;
        }
    }
}

// ---- paragraph and run properties --------------------------------------------------------

void TDocxReader::ReadBorder(const TXML* node, TBorder& b)
{
    // An attribute that is missing leaves the border's present value, so the caller decides the
    // defaults.
    if (const std::u16string_view* v = DocxAttr(node, "w:val")) {
        const int32_t code = DocxBorderCode(*v);
        if (code >= 0) b.Style = code;
    }
    if (const std::u16string_view* sz = DocxAttr(node, "w:sz")) {
        int32_t n = 4;
        if (!ParseDocxInt(*sz, n)) n = 4;
        // Widths come in eighths of a point: 4 is half a point and gives 4 * 20 / 8 = 10 twips.
        // The limit is 96 points.
        b.Width = DocxBorderSizeToTwips(ClampInt(n, 0, 96 * 8));
    }
    if (const std::u16string_view* c = DocxAttr(node, "w:color")) b.Color = ParseDocxColor(*c);
    if (const std::u16string_view* sp = DocxAttr(node, "w:space")) {
        int32_t n = 0;
        // Points to twips; a space of 4 is stored as 80.
        if (ParseDocxInt(*sp, n)) b.Spacing = ClampInt(std::max(n, 0), 0, 1584) * 20;
    }
}

void TDocxReader::ReadTabs(TParFormat& f, const TXML* tabs)
{
    TTabTable table;
    // Reading stops when the table holds as many stops as the model allows; further ones are
    // dropped.
    for (int i = 0; i < tabs->Count() && table.Count() < std::max<int32_t>(MaxTabStops, 1); ++i) {
        const TXML* t = tabs->Child(i);
        int32_t pos = 0;
        if (FindDocxElement(t->Name) != dx_tab || !DocxIntAttr(t, "w:pos", pos)) continue;
        const std::u16string v = ReadDocxValW(t);
        int kind;
        switch (FindDocxValue(v)) {
        case dv_left: kind = tkLeft; break;
        case dv_center: kind = tkCenter; break;
        case dv_right: kind = tkRight; break;
        case dv_decimal: kind = tkDecimal; break;
        case dv_bar: kind = tkBar; break;
        // Stored as a stop of its own kind and not left out, because it has to cancel an inherited
        // stop when formats are merged.
        case dv_clear: kind = DocxTabClear; break;
        default:
            if (v == u"start") kind = tkLeft;
            else if (v == u"end") kind = tkRight;
            else continue;
        }
        const std::u16string_view leaderText = AttrOrEmpty(t, "w:leader");
        int leader = tlNone;
        switch (FindDocxValue(leaderText)) {
        case dv_dot:
        case dv_middleDot: leader = tlDots; break;
        case dv_hyphen: leader = tlHyphens; break;
        case dv_underscore:
        case dv_heavy: leader = tlUnderline; break;
        default: break;
        }
        // The position is clamped, so a stop left of the margin ends up at 0.
        AddTabStop(table, ClampInt(pos, 0, TabRightLimit), kind, leader);
    }
    if (table.Count() == 0) {
        // Without a usable stop the property stays undefined, so the tabs of a parent style still
        // apply.
        SetParAttrUndefined(f, ppTabs);
        return;
    }
    SortTabStops(table);
    SetParAttr(f, ppTabs, TabManager().FindOrAdd(table));
}

void TDocxReader::MergeListLevel(TParFormat& f)
{
    if (IsParAttrUndefined(f, ppList)) return;
    TAutoList* list = ListOfHandle(GetParAttr(f, ppList));
    if (!list) return;
    // A list named without a level is at its first level.
    const int level = IsParAttrUndefined(f, ppListLevel) ? 0 : ClampInt(GetParAttr(f, ppListLevel), 0, ListLevelCount - 1);
    // The paragraph's own values win; the level fills in only what is undefined.
    MergeDocxParFormat(f, list->Levels[level].ParFormat);
}

// Adds what a w:pPr sets to a format and leaves everything else alone, so the caller chooses the
// starting state. Styles, list levels and the document defaults pass false for applyListLevel.
// Drop-cap values are not part of the format and are left in the reader's fields.
void TDocxReader::ReadParProps(TParFormat& f, const TXML* pPr, bool applyListLevel)
{
    // ReadDocxOnOff gives 129 for an on value inside a style; paragraph attributes hold 127 for
    // it.
    auto onOff = [&](const TXML* c) {
        const int32_t v = ReadDocxOnOff(c, InStyle);
        return v == 129 ? 127 : v;
    };
    for (int i = 0; i < pPr->Count(); ++i) {
        const TXML* c = pPr->Child(i);
        switch (FindDocxElement(c->Name)) {
        case dx_contextualSpacing: SetParAttr(f, ppContextualSpacing, onOff(c)); break;
        case dx_framePr: {
            DropKind = DocxNameIndex(DocxDropCapNames, 3, AttrOrEmpty(c, "w:dropCap"));
            if (DropKind != 0) {
                DropLines = ClampInt(DocxIntAttrOr(c, "w:lines", 0), 0, 10);
                DropDistance = ClampInt(DocxIntAttrOr(c, "w:hSpace", 0), 0, 31680);
            }
            break;
        }
        case dx_ind: {
            int32_t v = 0;
            // The older name is tried first, and w:start counts only when w:left gives no number.
            if (DocxIntAttr(c, "w:left", v) || DocxIntAttr(c, "w:start", v))
                SetParAttr(f, ppLeftIndent, ClampInt(v, -31680, 31680));
            if (DocxIntAttr(c, "w:right", v) || DocxIntAttr(c, "w:end", v))
                SetParAttr(f, ppRightIndent, ClampInt(v, -31680, 31680));
            // Hanging takes precedence over a first-line indent, and both share one signed value:
            // hanging 360 is stored as -360.
            if (DocxIntAttr(c, "w:hanging", v)) SetParAttr(f, ppFirstIndent, ClampInt(-v, -31680, 31680));
            else if (DocxIntAttr(c, "w:firstLine", v)) SetParAttr(f, ppFirstIndent, ClampInt(v, -31680, 31680));
            break;
        }
        case dx_jc:
            switch (FindDocxValue(ReadDocxValW(c))) {
            case dv_both: SetParAttr(f, ppAlign, paJustify); break;
            case dv_center: SetParAttr(f, ppAlign, paCenter); break;
            case dv_left: SetParAttr(f, ppAlign, paLeft); break;
            case dv_right:
            case dv_end: SetParAttr(f, ppAlign, paRight); break;
            default:
                // The value table has no entry for "start", so it is compared as text. Any other
                // unknown value leaves the alignment unset.
                if (ReadDocxValW(c) == u"start") SetParAttr(f, ppAlign, paLeft);
                break;
            }
            break;
        case dx_keepLines: SetParAttr(f, ppKeepTogether, onOff(c)); break;
        case dx_keepNext: SetParAttr(f, ppKeepNext, onOff(c)); break;
        case dx_pageBreakBefore: SetParAttr(f, ppPageBreakBefore, onOff(c)); break;
        case dx_suppressAutoHyphens: SetParAttr(f, ppNoHyphen, onOff(c)); break;
        case dx_suppressLineNumbers: SetParAttr(f, ppNoLineNumbers, onOff(c)); break;
        case dx_widowControl: SetParAttr(f, ppWidowControl, ReadDocxOnOff(c, false) ? 1 : 0); break;
        case dx_numPr: {
            const TXML* numId = c->FindChild("w:numId");
            if (numId != NullXmlNode) {
                const int32_t id = DocxIntAttrOr(numId, "w:val", INT32_MIN);
                // Outside a style this picks the list whose count the paragraph continues and
                // marks the instance as used. In a style, or when that gives nothing, the list is
                // found by its id, the last match first.
                TAutoList* found = InStyle ? nullptr : CountingList(id);
                for (int k = Doc.Lists->Count() - 1; k >= 0 && !found; --k)
                    if (Doc.Lists.At(k)->ListId == id) found = Doc.Lists.At(k);
                // An id without a list, as w:numId 0 normally is, stores 0 and not "undefined".
                // That explicit zero switches off numbering inherited from a style.
                SetParAttr(f, ppList, found ? found->Handle : 0);
            } else if (InStyle) {
                SetParAttrUndefined(f, ppList);
            }
            const TXML* ilvl = c->FindChild("w:ilvl");
            if (ilvl != NullXmlNode) SetParAttr(f, ppListLevel, ClampInt(DocxIntAttrOr(ilvl, "w:val", 0), 0, 8));
            break;
        }
        case dx_outlineLvl: SetParAttr(f, ppOutlineLevel, ClampInt(DocxIntAttrOr(c, "w:val", 9), 0, 9)); break;
        case dx_pBdr: {
            // The element builds a complete border set: sides it does not name keep the initial
            // values and are not inherited one by one.
            TBorderSet set;
            InitBorderSet(set);
            for (int k = 0; k < c->Count(); ++k) {
                const TXML* b = c->Child(k);
                const std::string& n = b->Name;
                int side = -1;
                if (n == "w:left" || n == "w:start") side = bdLeft;
                else if (n == "w:top") side = bdTop;
                else if (n == "w:right" || n == "w:end") side = bdRight;
                else if (n == "w:bottom") side = bdBottom;
                else if (n == "w:between") side = bdBetween;
                if (side >= 0) ReadBorder(b, set.B[side]);
            }
            SetParAttr(f, ppBorders, FindOrAddBorderSet(set));
            break;
        }
        case dx_pStyle: {
            const int st = FindParStyle(ReadDocxValW(c));
            // An unknown style id falls back to the first style.
            SetParAttr(f, ppStyle, st >= 0 ? st : 0);
            break;
        }
        case dx_shd: {
            int32_t color = ColorAuto;
            if (ReadDocxShading(c, color)) SetParAttr(f, ppShading, color);
            break;
        }
        case dx_spacing: {
            int32_t v = 0;
            int32_t on = 0;
            // Automatic spacing wins over a number given beside it.
            if (ReadWOnOffAttr(c, "beforeAutospacing", on) && on) SetParAttr(f, ppSpaceBefore, SpaceAuto);
            else if (DocxIntAttr(c, "w:before", v)) SetParAttr(f, ppSpaceBefore, ClampInt(v, 0, 31680));
            on = 0;
            if (ReadWOnOffAttr(c, "afterAutospacing", on) && on) SetParAttr(f, ppSpaceAfter, SpaceAuto);
            else if (DocxIntAttr(c, "w:after", v)) SetParAttr(f, ppSpaceAfter, ClampInt(v, 0, 31680));
            if (DocxIntAttr(c, "w:line", v)) {
                // Zero is taken as 240, a single line. With no rule or "auto" the value is in
                // 240ths of a line, so 360 means one and a half lines and sets ppLineMultiple.
                // Other rules are in twips, and "exact" is marked by a negative sign: exact 240 is
                // stored as -240.
                if (v == 0) v = 240;
                v = ClampInt(v, -31680, 31680);
                const std::u16string_view* rule = DocxAttr(c, "w:lineRule");
                if (rule && *rule != u"auto") {
                    SetParAttr(f, ppLineMultiple, 0);
                    if (*rule == u"exact") v = -std::abs(v);
                } else {
                    SetParAttr(f, ppLineMultiple, 1);
                }
                SetParAttr(f, ppLineSpacing, v);
            }
            break;
        }
        case dx_tabs: ReadTabs(f, c); break;
        default:
            // Accepted only from a paragraph's own properties, and not when the text goes into a
            // note, a header or a table cell.
            if (c->Name == "w15:collapsed" && OwnPPr && !(PasteTarget & (ptNoteOrHeaderStory | ptTableCell)) &&
                ReadDocxOnOff(c, false)) {
                SetParAttr(f, ppCollapsed, 1);
                DocPropsOf(Doc).HasCollapsedHeadings = 1;
            }
            break;
        }
    }
    // Has to wait until all children are read: the list and its level may come from any of them,
    // and an indent set directly must be in place before the level fills the gaps.
    if (applyListLevel) MergeListLevel(f);
}

// Adds what a w:rPr sets to a format. Values that are unknown or out of range are mostly passed
// over, so the format keeps what it had.
void TDocxReader::ReadRunProps(TCharFormat& f, const TXML* rPr)
{
    for (int i = 0; i < rPr->Count(); ++i) {
        const TXML* c = rPr->Child(i);
        const int e = FindDocxElement(c->Name);
        switch (e) {
        case dx_b: f[cpBold] = ReadDocxOnOff(c, InStyle); break;
        case dx_i: f[cpItalic] = ReadDocxOnOff(c, InStyle); break;
        case dx_caps: f[cpAllCaps] = ReadDocxOnOff(c, InStyle); break;
        case dx_smallCaps: f[cpSmallCaps] = ReadDocxOnOff(c, InStyle); break;
        case dx_strike: f[cpStrike] = ReadDocxOnOff(c, InStyle); break;
        case dx_dstrike: f[cpDoubleStrike] = ReadDocxOnOff(c, InStyle); break;
        case dx_outline: f[cpOutline] = ReadDocxOnOff(c, InStyle); break;
        case dx_shadow: f[cpShadow] = ReadDocxOnOff(c, InStyle); break;
        case dx_emboss: f[cpEmboss] = ReadDocxOnOff(c, InStyle); break;
        case dx_imprint: f[cpEngrave] = ReadDocxOnOff(c, InStyle); break;
        case dx_color: f[cpColor] = ParseDocxColor(ReadDocxValW(c)); break;
        // Highlight, shading and the program's own "zrv:hilite" share one property, so the last of
        // them in the element wins.
        case dx_highlight: f[cpHighlight] = HighlightNameToColor(ReadDocxValW(c)); break;
        case dx_shd: ReadDocxShading(c, f[cpHighlight]); break;
        case dx_kern:
        case dx_kerning: {
            int32_t v = 0;
            // Zero turns kerning off; otherwise the value is in half-points, from 1 to 1000
            // points.
            if (DocxIntAttr(c, "w:val", v) && (v == 0 || (v >= 2 && v <= 2000))) f[cpKerning] = v;
            break;
        }
        case dx_lang: {
            const std::u16string_view* tag = DocxAttr(c, "w:val");
            if (!tag) break;
            // Each language tag is translated once and remembered, including tags that give no
            // usable id.
            auto it = LanguageIds.find(std::u16string(*tag));
            if (it == LanguageIds.end()) it = LanguageIds.emplace(std::u16string(*tag), LocaleNameToId(*tag)).first;
            if (it->second > 1024) f[cpLanguage] = it->second;
            break;
        }
        case dx_noProof:
            if (ReadDocxOnOff(c, InStyle) == 1) f[cpLanguage] = 1024;
            break;
        case dx_position: {
            int32_t v = 0;
            // From half-points to whole points, toward zero: 7 gives 3 and -7 gives -3.
            if (DocxIntAttr(c, "w:val", v)) f[cpVertOffset] = ClampInt(v / 2, -1584, 1584);
            break;
        }
        case dx_rFonts: {
            std::u16string_view name = AttrOrEmpty(c, "w:ascii");
            const std::u16string_view* east = DocxAttr(c, "w:eastAsia");
            // The first East Asian font met is kept for the whole reading, so a later run that
            // carries only the hint still gets a font.
            if (east && EastAsiaFont.empty()) EastAsiaFont = *east;
            const std::u16string_view theme = AttrOrEmpty(c, "w:asciiTheme");
            // A theme reference beats the plain name, and the East Asian hint below beats both. If
            // the name ends up empty, the font is left as it was.
            if (theme == u"minorHAnsi") name = MinorFont;
            else if (theme == u"majorHAnsi") name = MajorFont;
            if (AttrOrEmpty(c, "w:hint") == u"eastAsia") name = EastAsiaFont;
            if (!name.empty()) {
                // Handles are remembered by name, failed lookups too, so a missing font is
                // searched for only once and does not change the format.
                auto it = FontHandles.find(name);
                if (it == FontHandles.end()) it = FontHandles.emplace(std::u16string(name), FindRegFontHandle(std::u16string(name), PropUndefined)).first;
                if (it->second != PropUndefined) f[cpFont] = it->second;
            }
            break;
        }
        case dx_rStyle: {
            auto it = CharStyleIds.find(ReadDocxValW(c));
            if (it != CharStyleIds.end()) f[cpCharStyle] = it->second;
            break;
        }
        case dx_spacing: {
            int32_t v = 0;
            if (DocxIntAttr(c, "w:val", v)) f[cpSpacing] = ClampInt(v, -31680, 31680);
            break;
        }
        case dx_sz: {
            int32_t v = 0;
            // A size outside 1 to 1000 points is ignored, not clamped.
            if (DocxIntAttr(c, "w:val", v) && v >= 2 && v <= 2000) f[cpSize] = v;
            break;
        }
        case dx_u: {
            const int32_t code = DocxUnderlineCode(ReadDocxValW(c));
            if (code >= 0) f[cpUnderline] = code;
            if (const std::u16string_view* col = DocxAttr(c, "w:color")) f[cpUnderlineColor] = ParseDocxColor(*col);
            break;
        }
        case dx_vertAlign: {
            const int v = FindDocxValue(ReadDocxValW(c));
            // Anything but the two scripts writes 0, so "baseline" can undo a script set by a
            // style.
            f[cpVertScript] = v == dv_superscript ? 1 : v == dv_subscript ? 2 : 0;
            break;
        }
        case dx_w: {
            int32_t v = 100;
            if (!DocxIntAttr(c, "w:val", v)) v = 100;
            if (v >= 1 && v <= 600) f[cpScale] = v;
            break;
        }
        default:
            if (c->Name == "zrv:hilite") f[cpHighlight] = c->GetInt(ColorAuto);
            break;
        }
    }
}

// ---- the whole reading ------------------------------------------------------------------

namespace {

// The order of the steps matters. The content types come first because parts are found through
// them, and Cur must be the main part before relationships are followed. Returns false only while
// looking for the main part; everything after that may be absent.
bool ReadPackage(TDocxReader& r)
{
    TDoc& doc = r.Doc;
    TDocLoader& L = r.L;
    if (!L.ZipReader) return false;
    TDocxPart* types = r.LoadPart(u"[Content_Types].xml", false);
    r.Types = types->Root;
    if (r.Types->Count() == 0) return false;
    r.Main = r.OpenPartByType(DocxContentType("document.main"), true, true);
    if (!r.Main) r.Main = r.OpenPartByType(DocxContentType("template.main"), true, true);
    // Last resort for a package that does not list its main part: the usual path. LoadPart gives a
    // part in any case, so Main can be followed below.
    if (!r.Main) r.Main = r.LoadPart(u"word/document.xml", true, true);
    // A main part without a body (a damaged part parses to its first elements) holds no content.
    if (r.Main->Root->Count() == 0 || r.Main->Root->FindChild("w:body") == NullXmlNode) return false;
    r.Cur = r.Main;

    r.Footnotes = r.OpenPartByType(DocxContentType("footnotes"), true);
    r.Endnotes = r.OpenPartByType(DocxContentType("endnotes"), true);
    TDocProps& props = DocPropsOf(doc);
    for (int k = 0; k < 2; ++k) {
        TDocxPart* notes = k == 0 ? r.Footnotes : r.Endnotes;
        if (!notes) continue;
        const char* name = k == 0 ? "w:footnote" : "w:endnote";
        for (int i = 0; i < notes->Root->Count(); ++i) {
            const TXML* n = notes->Root->Child(i);
            // Only the first separator note counts. If its first run holds no w:separator, the
            // document's line above the notes is switched off.
            if (n->Name != name || AttrOrEmpty(n, "w:type") != u"separator") continue;
            if (n->FindChild("w:p")->FindChild("w:r")->FindChild("w:separator") == NullXmlNode) {
                if (k == 0) props.FootnoteSeparator = 0;
                else props.EndnoteSeparator = 0;
            }
            break;
        }
    }
    // Copied before any paragraph properties are read, since ReadParProps tests it.
    r.PasteTarget = props.PasteTarget;

    // Settings create the first section, the theme supplies font names for numbering and styles,
    // and numbering supplies the lists that styles refer to. Changing this order loses those
    // references without an error.
    r.ReadSettings();
    r.ReadTheme();
    r.ReadProperties();
    r.ReadNumbering();
    r.ReadStyles();

    auto& styles = *doc.StyleList;
    if (styles.Count() == 0) {
        // ReadStyles built no effective formats in this case, so the two parallel tables are
        // filled here to match the imported styles.
        styles.ImportDefaultStyle();
        for (int i = 0; i < styles.Count(); ++i) {
            styles.Style(i)->CharFormat = DefaultCharFormat;
            SetParFormatDefault(styles.Style(i)->ParFormat);
            SetParAttr(styles.Style(i)->ParFormat, ppStyle, i);
        }
        r.StyleChar.assign(size_t(styles.Count()), DefaultCharFormat);
        r.StylePar.clear();
        for (int i = 0; i < styles.Count(); ++i) r.StylePar.push_back(styles.Style(i)->ParFormat);
    }

    r.ReadBlock(r.Main->Root->FindChild("w:body"), ShowFileProgress);
    // The boxes are collected while the body is read and can be applied only once it is complete.
    ApplyPendingTextBoxes(doc, r.PendingTextBoxes);
    r.CloseCustomMark();
    CloseOpenMarkers(L);

    // Comes last, because clear stops in the styles still have to cancel inherited ones as long as
    // formats are merged.
    for (int i = 0; i < styles.Count(); ++i) DropClearedTabs(styles.Style(i)->ParFormat);
    return true;
}

}

bool ReadDocx(TDocLoader& loader)
{
    // The open dialog's information-only preview reads no content.
    if (DocFileState(loader.Doc).PropertiesOnly) return true;
    bool result = false;
    {
        // The inner block ends the reader's life, and releases its trees, before the result is
        // returned.
        TDocxReader r(loader);
        // A preview of a file may ask for only the start of its main text.
        const bool preview = loader.Options.Source == 0 && loader.Options.PreviewBytes > 0;
        if (preview) r.HeadBytes = loader.Options.PreviewBytes;
        // An exception from a damaged package becomes a plain failure. What was already put into
        // the document is not taken back here.
        try {
            result = ReadPackage(r);
        } catch (const std::exception&) {
            result = false;
        }
        // Reported only for a preview that was read successfully from a shortened main text; a
        // small file that fitted whole gives false.
        if (preview) loader.Options.PreviewCut = result && r.Cut;
    }
    return result;
}

void RegisterDocxReader() { DocIOHooks.ReadDocx = ReadDocx; }
