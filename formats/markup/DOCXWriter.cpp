// The DOCX writer: builds every part of the package as an XML tree, then
// zips the parts into the saver's output (the frame writes a new file and
// renames it over the old one).
#include "formats/markup/DOCXWriterState.h"

#include "document/DocProps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocSaver.h"
#include "formats/native/FontRefs.h"
#include "foundation/NameTables.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"

using zrv::platform::Utf8ToUtf16;

namespace {

constexpr const char* XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

const char* const DocumentNamespaces[][2] = {
    {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"xmlns:v", "urn:schemas-microsoft-com:vml"},
    {"xmlns:o", "urn:schemas-microsoft-com:office:office"},
    {"xmlns:w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
    {"xmlns:mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"xmlns:zrv", "urn:zrv:wordml"},
    {"mc:Ignorable", "w15 zrv"},
};

void DropLastChild(TXML* parent)
{
    TXML* last = parent->Child(parent->Count() - 1);
    parent->Delete(parent->Count() - 1);
    ReleaseXmlTree(last);
}

bool IsToggle(int i) { return (i >= cpBold && i <= cpDoubleStrike) || (i >= cpSmallCaps && i <= cpEngrave); }

} // namespace

// ---- package -------------------------------------------------------------------------------

TXML* TDocxWriter::AddPart(const std::string& name, const char* rootName)
{
    TXML* root = NewXmlNode();
    root->Name = rootName;
    Parts.push_back({name, root});
    return root;
}

void TDocxWriter::DeclareNamespaces(TXML* root)
{
    for (const auto& ns : DocumentNamespaces) root->AddAttr(ns[0], ns[1]);
}

void TDocxWriter::AddDefault(const char* extension, const char* contentType)
{
    for (const std::string& e : Defaults)
        if (e == extension) return;
    Defaults.push_back(extension);
    TXML* d = Types->AddChild("Default");
    d->AddAttr("Extension", extension);
    d->AddAttr("ContentType", contentType);
}

void TDocxWriter::AddOverride(const std::string& partName, const std::string& contentType)
{
    TXML* o = Types->AddChild("Override");
    o->AddAttr("PartName", partName);
    o->AddAttr("ContentType", contentType);
}

std::string TDocxWriter::AddRelationship(TXML* partRoot, const std::string& type, const std::string& target,
                                         bool external)
{
    auto it = std::find_if(Rels.begin(), Rels.end(), [&](const TRels& r) { return r.Part == partRoot; });
    if (it == Rels.end()) {
        std::string name;
        for (const auto& p : Parts)
            if (p.second == partRoot) name = p.first;
        const size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        TXML* root = AddPart(folder + "_rels/" + file + ".rels", "Relationships");
        root->AddAttr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
        Rels.push_back({partRoot, root, 0, {}});
        it = Rels.end() - 1;
    }
    for (const auto& [t, id] : it->Targets)
        if (t == type + "|" + target) return id;
    const std::string id = "rId" + std::to_string(++it->Count);
    TXML* r = it->Root->AddChild("Relationship");
    r->AddAttr("Id", id);
    r->AddAttr("Type", type);
    r->AddAttr("Target", target);
    if (external) r->AddAttr("TargetMode", "External");
    it->Targets.emplace_back(type + "|" + target, id);
    return id;
}

// ---- properties and settings -----------------------------------------------------------------

namespace {

std::string FormatIsoDateTime(double t)
{
    // Days since 1899-12-30 with the time of day as the fraction.
    const int64_t days = int64_t(t);
    int64_t secs = int64_t((t - double(days)) * 86400.0 + 0.5);
    if (secs >= 86400) secs = 86399;
    int64_t z = days - 25569 + 719468; // civil-from-days, epoch 1970-01-01
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", int(y), int(m), int(d), int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60));
    return buf;
}

} // namespace

void TDocxWriter::WriteProperties()
{
    const TDocProps& Props = DocPropsOf(Doc);
    AddOverride("/docProps/core.xml", DocxCorePropertiesType);
    TXML* core = AddPart("docProps/core.xml", "cp:coreProperties");
    core->AddAttr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    core->AddAttr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
    core->AddAttr("xmlns:dcterms", "http://purl.org/dc/terms/");
    core->AddAttr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
    core->AddAttr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    auto text = [&](const char* name, const std::u16string& value) {
        if (!value.empty()) core->AddChild(name)->Text = value;
    };
    if (!Doc.Author.empty()) {
        text("dc:creator", Doc.Author);
        text("cp:lastModifiedBy", Doc.LastAuthor.empty() ? Doc.Author : Doc.LastAuthor);
    }
    auto date = [&](const char* name, double t) {
        if (t == 0) return;
        TXML* n = core->AddChild(name);
        n->AddAttr("xsi:type", "dcterms:W3CDTF");
        const std::string s = FormatIsoDateTime(t);
        n->Text.assign(s.begin(), s.end());
    };
    date("dcterms:created", Doc.CreationTime);
    if (Doc.RevisionTime != Doc.CreationTime) date("dcterms:modified", Doc.RevisionTime);
    date("cp:lastPrinted", Props.PrintTime);
    text("dc:title", Props.Title);
    text("dc:subject", Props.Subject);
    text("cp:category", Props.Category);
    text("cp:keywords", Props.Keywords);
    text("dc:description", Props.Comments);

    AddOverride("/docProps/app.xml", DocxExtendedPropertiesType);
    TXML* app = AddPart("docProps/app.xml", "Properties");
    app->AddAttr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
    app->AddAttr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    int32_t mainPars = 0;
    for (int32_t p = 0; p < Doc.ParCount() && Doc.StoryOfParagraph(p) == 0; ++p) ++mainPars;
    app->AddChild("Paragraphs")->SetInt(mainPars);
    app->AddChild("Application")->Text = u"Scrivora Word Processor";
}

void TDocxWriter::WriteSettings()
{
    AddOverride("/word/settings.xml", DocxContentType("settings"));
    AddRelationship(Document, DocxRelationshipUri("/settings"), "settings.xml");
    TXML* root = AddPart("word/settings.xml", "w:settings");
    DeclareNamespaces(root);
    AddWValInt(root->AddWChild("defaultTabStop"), Doc.DefaultTab);
    if (Doc.AutoHyphenate) root->AddWChild("autoHyphenation");
    if (!DocPropsOf(Doc).HyphenateCaps) root->AddWChild("doNotHyphenateCaps");
    AddWValInt(root->AddWChild("hyphenationZone"), Doc.HyphenationZone);
    if (Doc.Sections && Doc.Sections->Count() > 0) {
        const TSection* first = Doc.Sections->Obj<TSection>(0);
        if (first->PageSetup.OddEvenPages) root->AddWChild("evenAndOddHeaders");
        if (first->PageSetup.MirrorMargins) root->AddWChild("mirrorMargins");
    }
}

// ---- properties of runs and paragraphs ---------------------------------------------------------

void TDocxWriter::WriteRunProps(const TCharFormat& f, TXML* parent)
{
    if (IsCharFormatUndefined(f)) return;
    TXML* rPr = parent->AddWChild("rPr");
    auto def = [&](int i) { return f[i] != PropUndefined; };
    auto onOff = [&](int i, const char* name) {
        if (def(i)) AddWOff(rPr->AddWChild(name), f[i] != 0);
    };
    if (def(cpFont)) {
        std::u16string name;
        bool symbol = false;
        if (GetRegFontInfo(f[cpFont], name, symbol)) {
            TXML* n = rPr->AddWChild("rFonts");
            n->AddWAttrW("ascii", name);
            n->AddWAttrW("hAnsi", name);
            n->AddWAttrW("eastAsia", name);
        }
    }
    if (def(cpSize)) AddWValInt(rPr->AddWChild("sz"), f[cpSize]);
    onOff(cpBold, "b");
    onOff(cpItalic, "i");
    onOff(cpStrike, "strike");
    onOff(cpDoubleStrike, "dstrike");
    onOff(cpSmallCaps, "smallCaps");
    onOff(cpAllCaps, "caps");
    onOff(cpShadow, "shadow");
    onOff(cpOutline, "outline");
    onOff(cpEmboss, "emboss");
    onOff(cpEngrave, "imprint");
    if (def(cpColor)) rPr->AddWChild("color")->AddWVal(FormatDocxColor(f[cpColor]));
    if (def(cpHighlight)) {
        const int32_t h = f[cpHighlight];
        if (h == ColorAuto) {
            rPr->AddWChild("highlight")->AddWVal("none");
        } else if (const char* name = DocxHighlightName(h)) {
            rPr->AddWChild("highlight")->AddWVal(name);
        } else {
            TXML* shd = rPr->AddWChild("shd");
            shd->AddWVal("clear");
            shd->AddWAttr("color", "auto");
            shd->AddWAttr("fill", FormatDocxColor(h));
        }
    }
    if (def(cpVertScript))
        rPr->AddWChild("vertAlign")->AddWVal(f[cpVertScript] == 1 ? "superscript"
                                             : f[cpVertScript] == 2 ? "subscript"
                                                                    : "baseline");
    if (def(cpScale)) AddWValInt(rPr->AddWChild("w"), f[cpScale]);
    if (def(cpSpacing)) AddWValInt(rPr->AddWChild("spacing"), f[cpSpacing]);
    if (def(cpVertOffset)) AddWValInt(rPr->AddWChild("position"), f[cpVertOffset] * 2);
    if (def(cpKerning)) AddWValInt(rPr->AddWChild("kern"), f[cpKerning]);
    if (def(cpLanguage)) {
        if (f[cpLanguage] == 1024) {
            rPr->AddWChild("noProof")->AddWVal("1");
        } else {
            const std::string tag = LocaleIdToName(f[cpLanguage]);
            if (!tag.empty()) rPr->AddWChild("lang")->AddWVal(tag);
        }
    }
    if (def(cpUnderline) || def(cpUnderlineColor)) {
        TXML* u = rPr->AddWChild("u");
        if (def(cpUnderline)) {
            const char* name = DocxUnderlineName(f[cpUnderline]);
            u->AddWVal(name && *name ? name : "single");
        }
        if (def(cpUnderlineColor)) u->AddWAttr("color", FormatDocxColor(f[cpUnderlineColor]));
    }
    if (rPr->Count() == 0) DropLastChild(parent);
}

void TDocxWriter::WriteParProps(const TParFormat& f, TXML* parent)
{
    if (IsParFormatUndefined(f)) return;
    TXML* pPr = parent->AddWChild("pPr");
    auto def = [&](int i) { return !IsParAttrUndefined(f, i); };
    auto get = [&](int i) { return GetParAttr(f, i); };
    if (def(ppFirstIndent) || def(ppLeftIndent) || def(ppRightIndent)) {
        TXML* ind = pPr->AddWChild("ind");
        if (def(ppLeftIndent)) ind->AddWIntAttr("left", get(ppLeftIndent));
        if (def(ppFirstIndent)) {
            if (get(ppFirstIndent) < 0) ind->AddWIntAttr("hanging", -get(ppFirstIndent));
            else ind->AddWIntAttr("firstLine", get(ppFirstIndent));
        }
        if (def(ppRightIndent)) ind->AddWIntAttr("right", get(ppRightIndent));
    }
    if (def(ppSpaceBefore) || def(ppSpaceAfter) || def(ppLineSpacing)) {
        TXML* sp = pPr->AddWChild("spacing");
        auto space = [&](int i, const char* name, const char* autoName) {
            if (!def(i)) return;
            if (get(i) == SpaceAuto) {
                sp->AddWIntAttr(name, 280);
                sp->AddWAttr(autoName, "1");
            } else {
                sp->AddWIntAttr(name, get(i));
                sp->AddWAttr(autoName, "0");
            }
        };
        space(ppSpaceBefore, "before", "beforeAutospacing");
        space(ppSpaceAfter, "after", "afterAutospacing");
        if (def(ppLineSpacing)) {
            const int32_t v = get(ppLineSpacing);
            const bool multiple = def(ppLineMultiple) && get(ppLineMultiple) == 1;
            sp->AddWIntAttr("line", v < 0 ? -v : v);
            sp->AddWAttr("lineRule", multiple ? "auto" : v < 0 ? "exact" : "atLeast");
        }
    }
    if (def(ppList) || def(ppListLevel)) {
        TXML* numPr = pPr->AddWChild("numPr");
        if (def(ppListLevel)) AddWValInt(numPr->AddWChild("ilvl"), get(ppListLevel));
        if (def(ppList)) AddWValInt(numPr->AddWChild("numId"), ListNumber(get(ppList)));
    }
    if (def(ppAlign)) {
        static const char* const names[] = {"left", "center", "right", "both"};
        const int32_t a = get(ppAlign);
        pPr->AddWChild("jc")->AddWVal(names[a >= 0 && a <= 3 ? a : 0]);
    }
    auto onOff = [&](int i, const char* name) {
        if (def(i)) AddWOff(pPr->AddWChild(name), get(i) != 0);
    };
    onOff(ppKeepNext, "keepNext");
    onOff(ppKeepTogether, "keepLines");
    onOff(ppPageBreakBefore, "pageBreakBefore");
    onOff(ppWidowControl, "widowControl");
    onOff(ppNoHyphen, "suppressAutoHyphens");
    onOff(ppContextualSpacing, "contextualSpacing");
    onOff(ppNoLineNumbers, "suppressLineNumbers");
    if (!WritingStyles && def(ppStyle) && get(ppStyle) != 0 && get(ppStyle) < int32_t(StyleIds.size()))
        pPr->AddWChild("pStyle")->AddWValW(StyleIds[size_t(get(ppStyle))]);
    if (def(ppOutlineLevel)) AddWValInt(pPr->AddWChild("outlineLvl"), get(ppOutlineLevel));
    if (def(ppCollapsed) && get(ppCollapsed) == 1) pPr->AddChild("w15:collapsed");
    if (def(ppShading)) {
        TXML* shd = pPr->AddWChild("shd");
        shd->AddWVal("clear");
        shd->AddWAttr("color", "auto");
        shd->AddWAttr("fill", FormatDocxColor(get(ppShading)));
    }
    if (pPr->Count() == 0) DropLastChild(parent);
}

// ---- styles --------------------------------------------------------------------------------

void TDocxWriter::PrepareStyles()
{
    auto* list = static_cast<TStyleList*>(Doc.StyleList);
    const int n = list ? list->Count() : 0;
    StyleIds.assign(size_t(n), std::u16string());
    std::vector<std::u16string> folded;
    int counter = 0;
    auto fold = [](std::u16string s) {
        for (auto& c : s)
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        return s;
    };
    for (int i = n - 1; i >= 0; --i) {
        std::u16string id;
        for (char16_t c : list->Style(i)->Name)
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) id.push_back(c);
        auto used = [&](const std::u16string& s) {
            return std::find(folded.begin(), folded.end(), fold(s)) != folded.end();
        };
        if (id.empty() || used(id)) {
            do {
                const std::string s = "Style" + std::to_string(counter++);
                id.assign(s.begin(), s.end());
            } while (used(id));
        }
        folded.push_back(fold(id));
        StyleIds[size_t(i)] = id;
    }
}

void TDocxWriter::WriteStyles()
{
    WritingStyles = true;
    AddOverride("/word/styles.xml", DocxContentType("styles"));
    AddRelationship(Document, DocxRelationshipUri("/styles"), "styles.xml");
    TXML* root = AddPart("word/styles.xml", "w:styles");
    DeclareNamespaces(root);

    TCharFormat defChar;
    SetCharFormatUndefined(defChar);
    defChar[cpFont] = DefaultCharFormat[cpFont];
    defChar[cpSize] = 20;
    defChar[cpLanguage] = DefaultCharFormat[cpLanguage];
    TParFormat defPar;
    SetParFormatUndefined(defPar);
    CopyParAttr(defPar, ppLineSpacing, DefaultParFormat);
    CopyParAttr(defPar, ppLineMultiple, DefaultParFormat);
    SetParAttr(defPar, ppWidowControl, 0);
    TXML* defaults = root->AddWChild("docDefaults");
    WriteRunProps(defChar, defaults->AddWChild("rPrDefault"));
    WriteParProps(defPar, defaults->AddWChild("pPrDefault"));
    if (DocPropsOf(Doc).DefaultLanguage != 0) defaults->AddChild("zrv:defLang")->SetInt(DocPropsOf(Doc).DefaultLanguage);
    DocDefaultChar = defChar;
    FillUndefinedCharProps(DocDefaultChar, DefaultCharFormat);

    auto* list = static_cast<TStyleList*>(Doc.StyleList);
    const int n = list ? list->Count() : 0;
    StyleChar.assign(size_t(n), TCharFormat{});
    StylePar.assign(size_t(n), TParFormat{});
    for (int i = 0; i < n; ++i) {
        const TStyle* st = list->Style(i);
        ResolveStyleFormats(*st, &StyleChar[size_t(i)], &StylePar[size_t(i)], rsListIndents);
        FillUndefinedCharProps(StyleChar[size_t(i)], DocDefaultChar);
        FillUndefinedParProps(StylePar[size_t(i)], DefaultParFormat);
        SetParAttr(StylePar[size_t(i)], ppStyle, i);
    }
    for (int i = 0; i < n; ++i) {
        const TStyle* st = list->Style(i);
        TXML* s = root->AddWChild("style");
        s->AddWAttr("type", "paragraph");
        if (i == 0) s->AddWAttr("default", "1");
        s->AddWAttrW("styleId", StyleIds[size_t(i)]);
        std::u16string name = st->Name;
        if ((st->BuiltInId >= 1 && st->BuiltInId <= 27) || (st->BuiltInId >= 29 && st->BuiltInId <= 46))
            for (auto& c : name)
                if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        s->AddWChild("name")->AddWValW(name);
        const bool hasBase = st->BasedOn >= 0 && st->BasedOn < n && st->BasedOn != i;
        if (hasBase) s->AddWChild("basedOn")->AddWValW(StyleIds[size_t(st->BasedOn)]);
        if (st->NextStyle != i && st->NextStyle >= 0 && st->NextStyle < n)
            s->AddWChild("next")->AddWValW(StyleIds[size_t(st->NextStyle)]);
        TCharFormat c = st->CharFormat;
        TParFormat p = st->ParFormat;
        if (hasBase) {
            const TCharFormat& base = StyleChar[size_t(st->BasedOn)];
            for (int k = 0; k < CharPropCount; ++k)
                if (IsToggle(k) && c[k] != PropUndefined && c[k] != 0 && base[k] != PropUndefined && base[k] != 0)
                    c[k] = PropUndefined;
        }
        if (!IsParAttrUndefined(p, ppList) && GetParAttr(p, ppList) == 0 &&
            !(hasBase && !IsParAttrUndefined(list->Style(st->BasedOn)->ParFormat, ppList)))
            SetParAttrUndefined(p, ppList);
        SetParAttrUndefined(p, ppStyle);
        TabBaseStyle = i;
        WriteRunProps(c, s);
        WriteParProps(p, s);
        TabBaseStyle = -1;
        if (st->HotKey != 0) s->AddChild("zrv:hotKey")->SetInt(st->HotKey);
    }
    WritingStyles = false;
}

// ---- the whole package ---------------------------------------------------------------------------

bool TDocxWriter::Zip(std::string& archive)
{
    char folder[] = "/tmp/zrvdocxXXXXXX";
    if (!::mkdtemp(folder)) return false;
    const std::string path = std::string(folder) + "/package.docx";
    bool ok = true;
    {
        TZipFile zip;
        const bool savedStore = ZipStorePictures;
        ZipStorePictures = true;
        ok = zip.Open(Utf8ToUtf16(path));
        std::string out;
        for (size_t i = 0; ok && i < Parts.size(); ++i) {
            out.assign(XmlDeclaration);
            WriteXmlNodeTo(out, Parts[i].second, Parts[i].second);
            ok = zip.AddData(out.data(), out.size(), Utf8ToUtf16(Parts[i].first));
        }
        for (size_t i = 0; ok && i < Media.size(); ++i)
            ok = zip.AddData(Media[i].second.data(), Media[i].second.size(), Utf8ToUtf16(Media[i].first));
        ok = ok && zip.Finish();
        ZipStorePictures = savedStore;
    }
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ok = !in.bad() && !archive.empty();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return ok;
}

TDocxWriter::TDocxWriter(TDocSaver& saver) : S(saver), Doc(*saver.Doc) {}

TDocxWriter::~TDocxWriter()
{
    for (auto& p : Parts) ReleaseXmlTree(p.second);
    ClearXmlAttrLists();
}

uint8_t TDocxWriter::Write(std::string& archive)
{
    Types = AddPart("[Content_Types].xml", "Types");
    Types->AddAttr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    AddDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
    AddDefault("xml", "application/xml");
    TXML* pkg = AddPart("_rels/.rels", "Relationships");
    pkg->AddAttr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    auto rel = [&](const char* id, const std::string& type, const char* target) {
        TXML* r = pkg->AddChild("Relationship");
        r->AddAttr("Id", id);
        r->AddAttr("Type", type);
        r->AddAttr("Target", target);
    };
    rel("rId1", DocxRelationshipUri("/officeDocument"), "word/document.xml");
    rel("rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
        "docProps/core.xml");
    rel("rId3", DocxRelationshipUri("/extended-properties"), "docProps/app.xml");
    AddOverride("/word/document.xml", DocxContentType("document.main"));
    Document = AddPart("word/document.xml", "w:document");
    Document->PreserveSpace = 1;
    Current = Document;

    WriteSettings();
    WriteProperties();
    PrepareStyles();
    WriteNumbering();
    WriteStyles();

    DeclareNamespaces(Document);
    TXML* body = Document->AddWChild("body");
    WriteStory(S.Options.Range, Document, body, true);
    // The separator settings are kept in the notes parts.
    const TDocProps& props = DocPropsOf(Doc);
    if (!(props.FootnoteSeparator && props.EndnoteSeparator)) {
        NotesPart(0);
        NotesPart(1);
    }
    return Zip(archive) ? 0 : 2;
}

uint8_t WriteDocx(TDocSaver& saver)
{
    std::string archive;
    uint8_t result;
    {
        TDocxWriter w(saver);
        result = w.Write(archive);
    }
    if (result != 0) return result;
    if (saver.Options.Destination != 0) return 2;
    for (size_t done = 0; done < archive.size();) {
        const int32_t n = int32_t(std::min<size_t>(archive.size() - done, 1 << 20));
        WriteBlock(saver, archive.data() + done, n);
        done += size_t(n);
    }
    return 0;
}

void RegisterDocxWriter() { DocIOHooks.WriteDocx = WriteDocx; }

// ---- numbering -------------------------------------------------------------------------------

void TDocxWriter::WriteNumbering()
{
    if (S.UsedLists.empty() || !Doc.Lists) return;
    AddOverride("/word/numbering.xml", DocxContentType("numbering"));
    AddRelationship(Document, DocxRelationshipUri("/numbering"), "numbering.xml");
    TXML* root = AddPart("word/numbering.xml", "w:numbering");
    DeclareNamespaces(root);
    TXML* saved = Current;
    Current = root;
    std::vector<const TAutoList*> used;
    for (int i = Doc.Lists->Count() - 1; i >= 0; --i) {
        const auto* list = Doc.Lists->Obj<TAutoList>(i);
        if (S.UsedLists.count(list->Handle)) used.push_back(list);
    }
    for (const TAutoList* list : used) {
        const int32_t number = S.UsedLists.at(list->Handle);
        TXML* a = root->AddWChild("abstractNum");
        a->AddWIntAttr("abstractNumId", number);
        a->AddWChild("multiLevelType")->AddWVal(list->IsSimple() ? "singleLevel" : "multilevel");
        for (int k = 0; k < list->UsedLevelCount(); ++k) {
            const TListLevel& l = list->Levels[k];
            TXML* lvl = a->AddWChild("lvl");
            lvl->AddWIntAttr("ilvl", k);
            AddWValInt(lvl->AddWChild("start"), l.Start);
            const char* format = DocxNumberFormatName(l.NumberStyle);
            if (format && *format) lvl->AddWChild("numFmt")->AddWVal(format);
            WriteRunProps(l.NumberFormat, lvl);
            WriteParProps(l.ParFormat, lvl);
            static const char* const align[] = {"left", "center", "right"};
            lvl->AddWChild("lvlJc")->AddWVal(align[l.Alignment <= 2 ? l.Alignment : 0]);
            std::u16string text;
            for (char16_t c : l.LevelText) {
                if (c <= 8) {
                    text.push_back(u'%');
                    text.push_back(char16_t(u'1' + c));
                } else {
                    text.push_back(c);
                }
            }
            lvl->AddWChild("lvlText")->AddWValW(text);
            lvl->AddWChild("suff")->AddWVal(l.Follow == lfNothing ? "nothing" : l.Follow == lfSpace ? "space" : "tab");
            if (l.NoRestart) lvl->AddWChild("lvlRestart")->AddWVal("0");
            if (l.Legal) lvl->AddWChild("isLgl");
        }
    }
    for (const TAutoList* list : used) {
        const int32_t number = S.UsedLists.at(list->Handle);
        TXML* n = root->AddWChild("num");
        n->AddWIntAttr("numId", number);
        AddWValInt(n->AddWChild("abstractNumId"), number);
    }
    Current = saved;
}
