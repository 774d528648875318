// The DOCX writer: writes every part of the package as an XML stream, then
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

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/Shapes.h"
#include "document/TabStops.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "formats/markup/Zip.h"
#include "formats/native/DocSaver.h"
#include "formats/native/FontRefs.h"
#include "foundation/NameTables.h"
#include "foundation/Program.h"
#include "foundation/Units.h"
#include "platform/Unicode.h"

using zrv::platform::Utf8ToUtf16;

namespace {

// AddPart appends this straight to the stream's buffer, ahead of the root element, because it is
// not an element the stream could open and close.
constexpr const char* XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";

// Values starting with "/" are under the schema base.
using TNamespaceSet = std::initializer_list<std::pair<const char*, const char*>>;
constexpr const char* NsMc = "/markup-compatibility/2006";
constexpr const char* NsO = "urn:schemas-microsoft-com:office:office";
constexpr const char* NsR = "/officeDocument/2006/relationships";
constexpr const char* NsM = "/officeDocument/2006/math";
constexpr const char* NsV = "urn:schemas-microsoft-com:vml";
constexpr const char* NsWp = "/drawingml/2006/wordprocessingDrawing";
constexpr const char* NsW10 = "urn:schemas-microsoft-com:office:word";
constexpr const char* NsW = "/wordprocessingml/2006/main";
constexpr const char* NsWne = "http://schemas.microsoft.com/office/word/2006/wordml";

const TNamespaceSet& NamespaceSet(TDocxNamespaces set)
{
    // The sets are static because an initializer_list only points at its backing array. A static
    // list keeps that array for the whole run, while a local one would leave the returned
    // reference dangling. The last entry of this set is not a namespace: mc:Ignorable names the
    // prefix w15, so the w15 declaration has to stay in the same set.
    static const TNamespaceSet document = {
        {"xmlns:mc", NsMc}, {"xmlns:o", NsO}, {"xmlns:r", NsR}, {"xmlns:m", NsM}, {"xmlns:v", NsV},
        {"xmlns:wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
        {"xmlns:wp", NsWp}, {"xmlns:w10", NsW10}, {"xmlns:w", NsW}, {"xmlns:wne", NsWne},
        {"xmlns:w15", "http://schemas.microsoft.com/office/word/2012/wordml"}, {"mc:Ignorable", "w15"}};
    static const TNamespaceSet settings = {{"xmlns:o", NsO}, {"xmlns:r", NsR}, {"xmlns:m", NsM}, {"xmlns:v", NsV},
                                           {"xmlns:w10", NsW10}, {"xmlns:w", NsW},
                                           {"xmlns:sl", "/schemaLibrary/2006/main"}};
    static const TNamespaceSet numbering = {{"xmlns:ve", NsMc}, {"xmlns:o", NsO}, {"xmlns:r", NsR},
                                            {"xmlns:m", NsM},   {"xmlns:v", NsV}, {"xmlns:wp", NsWp},
                                            {"xmlns:w10", NsW10}, {"xmlns:w", NsW}, {"xmlns:wne", NsWne}};
    static const TNamespaceSet styles = {{"xmlns:r", NsR}, {"xmlns:w", NsW}};
    switch (set) {
    case nsSettings: return settings;
    case nsNumbering: return numbering;
    case nsStyles: return styles;
    default: return document;
    }
}

// Depends on the order of the cp constants, since it tests two runs of neighbouring values. A
// constant inserted inside either run becomes a toggle too. WriteStyles uses the answer to drop
// values a style repeats from its base.
bool IsToggle(int i) { return (i >= cpBold && i <= cpDoubleStrike) || (i >= cpSmallCaps && i <= cpEngrave); }

} // namespace

// ---- package -------------------------------------------------------------------------------

TDocxWriter::TPart* TDocxWriter::AddPart(const std::string& name, std::string_view rootName, bool preserveSpace)
{
    // Parts owns each part through a unique_ptr, so the returned pointer and references to its X
    // stay valid while the vector grows. Callers rely on this: Types and Document are held through
    // the whole save while other parts are added. The root element is left open for callers to add
    // attributes and children, and Zip closes it.
    Parts.push_back(std::make_unique<TPart>(name, preserveSpace));
    TPart* part = Parts.back().get();
    part->X.Out.append(XmlDeclaration);
    part->X.Start(rootName);
    return part;
}

void TDocxWriter::DeclareNamespaces(TXmlStream& x, TDocxNamespaces set)
{
    // Must run before the first child of the root is written, because the values go in as
    // attributes of the element just started. A leading slash marks a value to be completed by
    // DocxSchemaUri, and all others go out unchanged.
    for (const auto& [name, value] : NamespaceSet(set)) x.Attr(name, value[0] == '/' ? DocxSchemaUri(value) : value);
}

void TDocxWriter::AddDefault(const char* extension, const char* contentType)
{
    // An extension may be declared only once in the content types, so a repeated call returns
    // without writing, even if it brings another content type.
    for (const std::string& e : Defaults)
        if (e == extension) return;
    Defaults.push_back(extension);
    Types->X.Start("Default").Attr("Extension", extension).Attr("ContentType", contentType).End();
}

void TDocxWriter::AddOverride(const std::string& partName, const std::string& contentType)
{
    // Unlike AddDefault this does not look for duplicates, so a caller must register each part
    // once. The name given here starts with a slash, as in "/word/styles.xml", while the same part
    // is passed to AddPart without it.
    Types->X.Start("Override").Attr("PartName", partName).Attr("ContentType", contentType).End();
}

std::string TDocxWriter::AddRelationship(TPart* part, const std::string& type, const std::string& target,
                                         bool external)
{
    // The relationships part is created with the first relationship, so a part that refers to
    // nothing gets none. Its name comes from the owner's: "word/document.xml" gives
    // "word/_rels/document.xml.rels". A name without a slash gives an empty folder.
    if (!part->Rels) {
        const std::string& name = part->Name;
        const size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        part->Rels = AddPart(folder + "_rels/" + file + ".rels", "Relationships");
        part->Rels->X.Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    }
    // Type and target together identify a relationship within a part, so asking again for the same
    // pair returns the earlier id instead of adding a second entry. The external flag is not in
    // the key, so the first call decides it.
    std::string key = type;
    key += '|';
    key += target;
    for (const auto& [t, id] : part->Targets)
        if (t == key) return id;
    // The counter is shared by all parts. Ids within one relationships part are therefore unique
    // but may have gaps.
    const std::string id = "rId" + std::to_string(RelCounter++);
    TXmlStream& r = part->Rels->X;
    r.Start("Relationship").Attr("Id", id).Attr("Type", type).Attr("Target", target);
    if (external) r.Attr("TargetMode", "External");
    r.End();
    part->Targets.emplace_back(std::move(key), id);
    return id;
}

// ---- properties and settings -----------------------------------------------------------------

namespace {

// Splits the value into whole days and seconds, then turns the day number into a date with integer
// arithmetic. For 25569.5, days is 25569 and secs 43200; z becomes 719468, era 4, yoe 369, doy 306
// and mp 10, which gives "1970-01-01T12:00:00Z".
std::string FormatW3cDateTime(double t)
{
    // Days since 1899-12-30 with the time of day as the fraction.
    const int64_t days = int64_t(t);
    int64_t secs = int64_t((t - double(days)) * 86400.0 + 0.5);
    // Rounding can reach a full day: 86399.7 seconds becomes 86400, which would print as hour 24.
    // It is held at 23:59:59 rather than carried into the next date.
    if (secs >= 86400) secs = 86399;
    int64_t z = days - 25569 + 719468; // civil-from-days, epoch 1970-01-01
    // An era is 400 years, or 146097 days, after which the calendar repeats. Division in C++
    // rounds towards zero, so a negative z is shifted first to round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // The arithmetic counts years from 1 March, which puts the leap day at the end. January and
    // February thus come out as months 10 and 11 of the year before and need one year added.
    if (m <= 2) ++y;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", int(y), int(m), int(d), int(secs / 3600),
                  int(secs / 60 % 60), int(secs % 60));
    return buf;
}

} // namespace

void TDocxWriter::WriteProperties()
{
    // Writes two parts in turn: the core properties, then the application's own. The core stream
    // is finished in content but still open when the second part is added.
    const TDocProps& Props = DocPropsOf(Doc);
    AddOverride("/docProps/core.xml", DocxCorePropertiesType);
    TXmlStream& core = AddPart("docProps/core.xml", "cp:coreProperties")->X;
    core.Attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    core.Attr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
    core.Attr("xmlns:dcterms", "http://purl.org/dc/terms/");
    core.Attr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
    core.Attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    auto text = [&](const char* name, const std::u16string& value) {
        if (!value.empty()) core.TextElement(name, value);
    };
    // The last author is written only when there is an author at all, and falls back to the author
    // when it is empty.
    if (!Doc.Author.empty()) {
        text("dc:creator", Doc.Author);
        text("cp:lastModifiedBy", Doc.LastAuthor.empty() ? Doc.Author : Doc.LastAuthor);
    }
    auto date = [&](const char* name, double t) {
        // Zero means the date was not set, so no element is written for it.
        if (t == 0) return;
        core.Start(name).Attr("xsi:type", "dcterms:W3CDTF").Text(FormatW3cDateTime(t)).End();
    };
    date("dcterms:created", Doc.CreationTime);
    // A revision time equal to the creation time says nothing new and is left out.
    if (Doc.RevisionTime != Doc.CreationTime) date("dcterms:modified", Doc.RevisionTime);
    date("cp:lastPrinted", Props.PrintTime);
    text("dc:title", Props.Title);
    text("dc:subject", Props.Subject);
    text("cp:category", Props.Category);
    text("cp:keywords", Props.Keywords);
    // The revision number belongs to the saved document, so a copied selection goes out without
    // it.
    if (!DocFileState(&Doc).SelectionCopy && Props.Version > 0)
        core.Start("cp:revision").Text(std::to_string(Props.Version)).End();
    text("dc:description", Props.Comments);

    AddOverride("/docProps/app.xml", DocxExtendedPropertiesType);
    TXmlStream& app = AddPart("docProps/app.xml", "Properties")->X;
    app.Attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
    app.Attr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    // Counts of zero or less are left out. The paragraph count further down does not go through
    // this helper and is written in all cases.
    auto count = [&](const char* name, int32_t value) {
        if (value > 0) app.Start(name).Text(std::to_string(value)).End();
    };
    count("Characters", Props.Chars);
    count("CharactersWithSpaces", Props.CharsWithSpaces);
    count("Words", Props.Words);
    count("Pages", Props.Pages);
    if (!Props.Manager.empty()) app.TextElement("Manager", Props.Manager);
    if (!Props.Company.empty()) app.TextElement("Company", Props.Company);
    app.Start("Paragraphs").Text(std::to_string(Doc.StorySize[stMain])).End();
    app.TextElement("Application", u"Scrivora Word Processor");
    // From here on, values that only this program uses go through Comment() under zrv: names
    // rather than into elements of the format.
    app.Comment("zrv:appVersion", "4.4.1.2");
    const TDocFileState& state = DocFileState(&Doc);
    const bool copy = S.Options.Flags & sfSaveCopy;
    // The caret is stored only for a real save, not for a copy. A paragraph or offset of 0 is left
    // out, so a missing value stands for the start.
    if (DocIOOptions.SaveCursorPosition && !copy) {
        int32_t par = 0, offset = 0;
        GetSavedCaret(&Doc, par, offset);
        if (par > 0) app.Comment("zrv:caretPosPar", std::to_string(par));
        if (offset > 0) app.Comment("zrv:caretPosChar", std::to_string(offset));
    }
    const bool bank = RtfWriterHooks.IsClipboardBank(&Doc);
    // A target counts as set only if its second value is not zero and its third is not INT32_MAX.
    const bool targetSet = Props.WritingTarget[1] != 0 && Props.WritingTarget[2] != INT32_MAX;
    // An ordinary save keeps the writing target. A copy drops it unless it is a safe copy, a
    // backup or a clipboard bank.
    if (targetSet && (!copy || state.WritingSafeCopy || state.WritingBackup || bank)) {
        app.Comment("zrv:wrtTargType", std::to_string(Props.WritingTarget[0]));
        app.Comment("zrv:wrtTarg", std::to_string(Props.WritingTarget[1]));
        app.Comment("zrv:wrtTargRelTo", std::to_string(Props.WritingTarget[2]));
    }
    // The kind of table selection matters only to a later paste, so it is written just for
    // clipboard and selection copies. A negative kind means there is nothing to record.
    if (const int32_t kind = RtfWriterHooks.TableSelectionType(); (ProgramState().ClipboardCopyRunning || state.SelectionCopy) && kind >= 0)
        app.Comment("zrv:tblSelType", std::to_string(kind));
}

void TDocxWriter::WriteSettings()
{
    // A part reached from the document needs three things: a content type, a relationship and the
    // part itself. The target is relative to the folder of word/document.xml, hence "settings.xml"
    // without "word/". Document must exist before this runs; styles and numbering follow the same
    // pattern.
    AddOverride("/word/settings.xml", DocxContentType("settings"));
    AddRelationship(Document, DocxRelationshipUri("/settings"), "settings.xml");
    TXmlStream& x = AddPart("word/settings.xml", "w:settings")->X;
    DeclareNamespaces(x, nsSettings);
    const int32_t zoom = RtfWriterHooks.Zoom(&Doc);
    const int32_t zoomMode = RtfWriterHooks.ZoomMode(&Doc);
    static const char* const zoomNames[] = {"none", "bestFit", "textFit", "fullPage", "fullPage"};
    // A mode outside 0 to 4 becomes "none", which keeps the index inside the table. Modes 3 and 4
    // both come out as "fullPage".
    x.Start("w:zoom").Attr("w:val", zoomNames[zoomMode >= 0 && zoomMode <= 4 ? zoomMode : 0]).Attr("w:percent", zoom).End();
    WriteWVal(x, "w:defaultTabStop", Doc.DefaultTab);
    if (Doc.AutoHyphenate) x.Empty("w:autoHyphenation");
    if (!DocPropsOf(Doc).HyphenateCaps) x.Empty("w:doNotHyphenateCaps");
    WriteWVal(x, "w:hyphenationZone", Doc.HyphenationZone);
    for (int kind = 0; kind < 2; ++kind) {
        if (!(kind == 0 ? S.FootnotesInRange : S.EndnotesInRange)) continue;
        x.Start(kind == 0 ? "w:footnotePr" : "w:endnotePr");
        // Inside settings these elements only refer to the special separator notes by id. The
        // notes part has to hold notes with the same ids, 0 and 1, so a change here must be made
        // there too.
        for (int id = 0; id < 2; ++id) x.Start(kind == 0 ? "w:footnote" : "w:endnote").Attr("w:id", id).End();
        x.End();
    }
    if (Doc.Sections && Doc.Sections->Count() > 0) {
        // The format has these two switches once for the whole document while the model keeps them
        // by section, so the first section decides.
        const TSection* first = Doc.Sections.At(0);
        if (first->PageSetup.OddEvenPages) x.Empty("w:evenAndOddHeaders");
        if (first->PageSetup.MirrorMargins) x.Empty("w:mirrorMargins");
    }
}

// ---- properties of runs and paragraphs ---------------------------------------------------------

void TDocxWriter::WriteRunProps(const TCharFormat& f, TXmlStream& x)
{
    if (IsCharFormatUndefined(f)) return;
    x.Start("w:rPr");
    // An undefined property is inherited and writes nothing. A property defined as off is written
    // as off, because that is how a run cancels what its style turns on.
    auto def = [&](int i) { return f[i] != PropUndefined; };
    // PrepareStyles must have filled StyleIds by now. The index may lie past the document's own
    // styles, since StyleIds also holds the note reference styles at its end.
    if (def(cpCharStyle) && f[cpCharStyle] >= 0 && f[cpCharStyle] < int32_t(StyleIds.size()))
        WriteWVal(x, "w:rStyle", StyleIds[size_t(f[cpCharStyle])]);
    auto onOff = [&](int i, const char* name) {
        if (def(i)) WriteWOnOff(x, name, f[i] != 0);
    };
    if (def(cpFont)) {
        std::u16string name;
        bool symbol = false;
        if (GetRegFontInfo(f[cpFont], name, symbol)) {
            x.Start("w:rFonts").Attr("w:ascii", name).Attr("w:hAnsi", name).Attr("w:eastAsia", name).End();
        }
    }
    // The format counts w:sz in half points and the value goes out unchanged, so the model's size
    // is in half points as well.
    if (def(cpSize)) WriteWVal(x, "w:sz", f[cpSize]);
    onOff(cpBold, "w:b");
    onOff(cpItalic, "w:i");
    onOff(cpStrike, "w:strike");
    onOff(cpDoubleStrike, "w:dstrike");
    onOff(cpSmallCaps, "w:smallCaps");
    onOff(cpAllCaps, "w:caps");
    onOff(cpShadow, "w:shadow");
    onOff(cpOutline, "w:outline");
    onOff(cpEmboss, "w:emboss");
    onOff(cpEngrave, "w:imprint");
    if (def(cpColor)) WriteWVal(x, "w:color", FormatDocxColor(f[cpColor]));
    if (def(cpHighlight)) {
        // The highlight element accepts only a fixed list of colour names. A colour without such a
        // name is written as background shading, which takes any colour, and the automatic colour
        // becomes "none".
        const int32_t h = f[cpHighlight];
        if (h == ColorAuto) {
            WriteWVal(x, "w:highlight", "none");
        } else if (const char* name = DocxHighlightName(h)) {
            WriteWVal(x, "w:highlight", name);
        } else {
            x.Start("w:shd").Attr("w:val", "clear").Attr("w:color", "auto").Attr("w:fill", FormatDocxColor(h)).End();
        }
    }
    if (def(cpVertScript))
        WriteWVal(x, "w:vertAlign",
                  f[cpVertScript] == 1 ? "superscript" : f[cpVertScript] == 2 ? "subscript" : "baseline");
    if (def(cpScale)) WriteWVal(x, "w:w", f[cpScale]);
    if (def(cpSpacing)) WriteWVal(x, "w:spacing", f[cpSpacing]);
    // The format measures the position in half points, so the offset is doubled: a raise of 3 is
    // written as 6.
    if (def(cpVertOffset)) WriteWVal(x, "w:position", f[cpVertOffset] * 2);
    if (def(cpKerning)) WriteWVal(x, "w:kern", f[cpKerning]);
    if (def(cpLanguage)) {
        // This value is written as a request for no proofing instead of a language. Other values
        // need a language tag, and one with no known tag is left out.
        if (f[cpLanguage] == 1024) {
            WriteWVal(x, "w:noProof", "1");
        } else {
            const std::string tag = LocaleIdToName(f[cpLanguage]);
            if (!tag.empty()) WriteWVal(x, "w:lang", tag);
        }
    }
    // Style and colour share one element, so either of them opens it. If only the colour is
    // defined, w:val is absent; an underline style without a name falls back to "single".
    if (def(cpUnderline) || def(cpUnderlineColor)) {
        x.Start("w:u");
        if (def(cpUnderline)) {
            const char* name = DocxUnderlineName(f[cpUnderline]);
            x.Attr("w:val", name && *name ? name : "single");
        }
        if (def(cpUnderlineColor)) x.Attr("w:color", FormatDocxColor(f[cpUnderlineColor]));
        x.End();
    }
    // A format can be partly defined and still produce no child, for example when its only
    // property is a font that GetRegFontInfo does not find. That is why this is EndOrDrop and not
    // End.
    x.EndOrDrop();
}

void TDocxWriter::WriteParProps(const TParFormat& f, TXmlStream& x)
{
    if (IsParFormatUndefined(f)) return;
    x.Start("w:pPr");
    WriteParPropsInner(f, x);
    x.EndOrDrop();
}

void TDocxWriter::WriteParPropsInner(const TParFormat& f, TXmlStream& x)
{
    if (IsParFormatUndefined(f)) return;
    auto def = [&](int i) { return !IsParAttrUndefined(f, i); };
    auto get = [&](int i) { return GetParAttr(f, i); };
    if (def(ppFirstIndent) || def(ppLeftIndent) || def(ppRightIndent)) {
        x.Start("w:ind");
        if (def(ppLeftIndent)) x.Attr("w:left", get(ppLeftIndent));
        if (def(ppFirstIndent)) {
            // The format has no negative first line indent and uses a separate attribute for it:
            // -360 is written as w:hanging="360", and 360 as w:firstLine="360".
            if (get(ppFirstIndent) < 0) x.Attr("w:hanging", -get(ppFirstIndent));
            else x.Attr("w:firstLine", get(ppFirstIndent));
        }
        if (def(ppRightIndent)) x.Attr("w:right", get(ppRightIndent));
        x.End();
    }
    if (def(ppSpaceBefore) || def(ppSpaceAfter) || def(ppLineSpacing)) {
        x.Start("w:spacing");
        auto space = [&](int i, const char* name, const char* autoName) {
            if (!def(i)) return;
            // With the automatic flag on, a reader ignores the number, so 280 serves only those
            // that do not know the flag. A plain value writes the flag as "0", otherwise an
            // automatic setting inherited from a style would win over it.
            if (get(i) == SpaceAuto) x.Attr(name, 280).Attr(autoName, "1");
            else x.Attr(name, get(i)).Attr(autoName, "0");
        };
        space(ppSpaceBefore, "w:before", "w:beforeAutospacing");
        space(ppSpaceAfter, "w:after", "w:afterAutospacing");
        if (def(ppLineSpacing)) {
            // The sign carries the rule: -240 is written as 240 "exact" and 240 as 240 "atLeast".
            // With the multiple flag the rule is "auto", where the format counts in 240ths of a
            // line, so 240 is single spacing.
            const int32_t v = get(ppLineSpacing);
            const bool multiple = def(ppLineMultiple) && get(ppLineMultiple) == 1;
            x.Attr("w:line", v < 0 ? -v : v);
            x.Attr("w:lineRule", multiple ? "auto" : v < 0 ? "exact" : "atLeast");
        }
        x.End();
    }
    if (def(ppList) || def(ppListLevel)) {
        x.Start("w:numPr");
        if (def(ppListLevel)) WriteWVal(x, "w:ilvl", get(ppListLevel));
        if (def(ppList)) WriteWVal(x, "w:numId", ListNumber(get(ppList)));
        x.End();
    }
    if (def(ppAlign)) {
        static const char* const names[] = {"left", "center", "right", "both"};
        const int32_t a = get(ppAlign);
        WriteWVal(x, "w:jc", names[a >= 0 && a <= 3 ? a : 0]);
    }
    auto onOff = [&](int i, const char* name) {
        if (def(i)) WriteWOnOff(x, name, get(i) != 0);
    };
    onOff(ppKeepNext, "w:keepNext");
    onOff(ppKeepTogether, "w:keepLines");
    onOff(ppPageBreakBefore, "w:pageBreakBefore");
    onOff(ppWidowControl, "w:widowControl");
    onOff(ppNoHyphen, "w:suppressAutoHyphens");
    onOff(ppContextualSpacing, "w:contextualSpacing");
    onOff(ppNoLineNumbers, "w:suppressLineNumbers");
    // Style 0 is left out because WriteStyles marks it as the default, which a paragraph without
    // w:pStyle gets anyway. While styles are written the element is held back altogether, since a
    // style names its parent by w:basedOn.
    if (!WritingStyles && def(ppStyle) && get(ppStyle) != 0 && get(ppStyle) < int32_t(StyleIds.size()))
        WriteWVal(x, "w:pStyle", StyleIds[size_t(get(ppStyle))]);
    if (def(ppOutlineLevel)) WriteWVal(x, "w:outlineLvl", get(ppOutlineLevel));
    if (def(ppTabs)) WriteTabs(f, x);
    if (def(ppCollapsed) && get(ppCollapsed) == 1) x.Empty("w15:collapsed");
    if (def(ppBorders)) {
        const int32_t index = get(ppBorders);
        const TBorderSet& set = GetBorderSet(index);
        // WriteBorder reads this flag to decide whether to add the distance to the text. It must
        // be cleared after the loop, or later borders of other kinds would carry the distance too.
        ParBorder = true;
        x.Start("w:pBdr");
        static const struct {
            int Side;
            const char* Name;
        } sides[] = {{bdTop, "w:top"}, {bdLeft, "w:left"}, {bdBottom, "w:bottom"}, {bdRight, "w:right"},
                     {bdBetween, "w:between"}};
        for (const auto& side : sides) {
            const TBorder& b = set.B[side.Side];
            // Index 0 writes all five sides, and a side without a border becomes "nil". This
            // states outright that the paragraph has no borders, so those of its style do not show
            // through. Other sets name only the sides that have a border.
            if (index == 0 || (b.Style != bsNone && b.Style != BorderStyleUnset)) WriteBorder(b, side.Name, x);
        }
        x.EndOrDrop();
        ParBorder = false;
    }
    if (def(ppShading))
        x.Start("w:shd").Attr("w:val", "clear").Attr("w:color", "auto").Attr("w:fill", FormatDocxColor(get(ppShading))).End();
    // The drop cap comes from the writer's state and not from the format passed in. Any paragraph
    // properties written while HasDropCap is set get the frame, so it must be set only around the
    // paragraph concerned. Type 2 sits in the margin and is anchored to the page; other types are
    // anchored to the text.
    if (HasDropCap && !WritingStyles) {
        x.Start("w:framePr").Attr("w:dropCap", DropCap.Type == 2 ? "margin" : "drop").Attr("w:lines", DropCap.Lines);
        if (DropCap.Distance > 0) x.Attr("w:hSpace", DropCap.Distance);
        x.Attr("w:wrap", "around").Attr("w:vAnchor", "text").Attr("w:hAnchor", DropCap.Type == 2 ? "page" : "text");
        x.End();
    }
}

void TDocxWriter::WriteBorder(const TBorder& b, std::string_view name, TXmlStream& x)
{
    // No border and an unset border both become "nil", while a style that has no name in the
    // format falls back to "single" so that the line stays visible.
    const char* type = b.Style == BorderStyleUnset || b.Style == bsNone ? "nil" : DocxBorderName(b.Style);
    x.Start(name).Attr("w:val", type && *type ? type : "single");
    x.Attr("w:sz", DocxTwipsToBorderSize(b.Width));
    // The model's spacing is in twips and the format wants points: 80 is written as 4. The
    // division drops any remainder.
    if (ParBorder) x.Attr("w:space", b.Spacing / 20);
    x.Attr("w:color", FormatDocxColor(b.Color)).End();
}

void TDocxWriter::WriteTabs(const TParFormat& f, TXmlStream& x)
{
    TTabManager& tm = TabManager();
    // Index 0 and an index outside the manager's range both mean no tab table, so the callers
    // below have to cope with null.
    auto table = [&](int32_t index) -> const TTabTable* {
        return index > 0 && index < tm.Count() ? tm.Table(index) : nullptr;
    };
    const TTabTable* own = table(GetParAttr(f, ppTabs));
    std::vector<int32_t> cleared;
    const TTabTable* style = nullptr;
    // Tab stops add up along the style chain in the format, while a table in the model is complete
    // in itself. Inherited stops must therefore be cleared by position. For a style, those are the
    // stops of all its ancestors; style stays null here, so its own stops are then written in
    // full.
    if (WritingStyles) {
        auto* list = Doc.StyleList;
        const int n = list ? list->Count() : 0;
        int guard = 0;
        // The walk starts at the parent of the style being written. The guard ends it after n
        // steps, so a chain of BasedOn that runs in a circle cannot loop forever.
        for (int b = TabBaseStyle >= 0 && TabBaseStyle < n ? list->Style(TabBaseStyle)->BasedOn : -1;
             b >= 0 && b < n && guard < n; b = list->Style(b)->BasedOn, ++guard) {
            const TParFormat& pf = list->Style(b)->ParFormat;
            if (IsParAttrUndefined(pf, ppTabs)) continue;
            if (const TTabTable* t = table(GetParAttr(pf, ppTabs)))
                for (int i = 0; i < t->Count(); ++i) cleared.push_back(TabPosition(t->Stop(i)));
        }
    } else if (ParStyle >= 0 && ParStyle < int(StylePar.size())) {
        // A paragraph is compared with its resolved style and only the difference is written. If
        // the style has stops at 720 and 1440 and the paragraph has the same 1440 plus 2880, the
        // result is a clear at 720 and a new stop at 2880. With StylePar still empty nothing is
        // cleared and all own stops are written.
        style = table(GetParAttr(StylePar[size_t(ParStyle)], ppTabs));
        if (style)
            for (int i = 0; i < style->Count(); ++i) {
                const int32_t pos = TabPosition(style->Stop(i));
                if (!own || !HasTabStop(*own, pos)) cleared.push_back(pos);
            }
    }
    // Several ancestors can hold the same position, and each position should be cleared once.
    std::sort(cleared.begin(), cleared.end());
    cleared.erase(std::unique(cleared.begin(), cleared.end()), cleared.end());
    x.Start("w:tabs");
    for (int32_t pos : cleared) x.Start("w:tab").Attr("w:val", "clear").Attr("w:pos", pos).End();
    if (own)
        for (int i = 0; i < own->Count(); ++i) {
            const uint32_t stop = own->Stop(i);
            // The whole encoded stop is compared, not only its position. A stop at the style's
            // position but with another alignment or leader is therefore written again and
            // replaces it.
            if (style && style->IndexOf(intptr_t(int32_t(stop))) >= 0) continue;
            int32_t pos;
            int kind, leader;
            DecodeTabStop(stop, pos, kind, leader);
            static const char* const kinds[] = {"left", "center", "right", "decimal", "bar"};
            static const char* const leaders[] = {"none", "dot", "hyphen", "underscore"};
            x.Start("w:tab").Attr("w:val", kinds[kind >= 0 && kind <= 4 ? kind : 0]).Attr("w:pos", pos);
            x.Attr("w:leader", leaders[leader >= 0 && leader <= 3 ? leader : 0]).End();
        }
    x.EndOrDrop();
}

// ---- styles --------------------------------------------------------------------------------

void TDocxWriter::PrepareStyles()
{
    // Fills StyleNames, StyleIds, NoteRefStyle and LevelStyleLink without writing any XML. It has
    // to run before anything that names a style by id, including the numbering part, which is
    // written ahead of the styles.
    auto* list = Doc.StyleList;
    const int docStyles = list ? list->Count() : 0;
    StyleNames.clear();
    for (int i = 0; i < docStyles; ++i) StyleNames.push_back(list->Style(i)->Name);
    // Note references get a character style of their own while they are written.
    NoteRefFormat.assign(2, TCharFormat{});
    for (int kind = 0; kind < 2; ++kind) {
        if (!(kind == 0 ? S.FootnotesInRange : S.EndnotesInRange)) continue;
        // Note styles are placed after the document's own, so the model's style indexes stay valid
        // as indexes into StyleIds.
        NoteRefStyle[kind] = int(StyleNames.size());
        NoteRefFormat[size_t(kind)] = Doc.NoteMarkFormat[kind];
        StyleNames.push_back(kind == 0 ? u"Footnote Reference" : u"Endnote Reference");
    }
    const int n = int(StyleNames.size());
    StyleIds.assign(size_t(n), std::u16string());
    std::vector<std::u16string> folded;
    int counter = 0;
    auto fold = [](std::u16string s) {
        for (auto& c : s)
            if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        return s;
    };
    // The order from last to first matters twice. The note styles claim their natural ids before
    // any document style can. And as each assignment to LevelStyleLink overwrites the one before,
    // the style nearest the start of the list is the one that remains.
    for (int i = n - 1; i >= 0; --i) {
        std::u16string id;
        // Only ASCII letters and digits go into an id: "Heading 1" gives "Heading1". A name with
        // none of them gives an empty id and gets a numbered one below.
        for (char16_t c : StyleNames[size_t(i)])
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) id.push_back(c);
        auto used = [&](const std::u16string& s) {
            return std::find(folded.begin(), folded.end(), fold(s)) != folded.end();
        };
        // Ids are compared without regard to ASCII case, so "Body" and "body" clash and the one
        // handled second gets a name like "Style0". Numbered ids are tested as well, because a
        // document style may already be called that.
        if (id.empty() || used(id)) {
            do {
                const std::string s = "Style" + std::to_string(counter++);
                id.assign(s.begin(), s.end());
            } while (used(id));
        }
        folded.push_back(fold(id));
        StyleIds[size_t(i)] = id;
        // Note styles have no entry in the style list, so reading their format from it would run
        // past its end.
        if (i >= docStyles) continue;
        // The first style in list order that names a list level becomes its link.
        const TParFormat& pf = list->Style(i)->ParFormat;
        // List 0 stands for no list. A style that names a list but no level is taken to mean the
        // first level, 0.
        if (!IsParAttrUndefined(pf, ppList) && GetParAttr(pf, ppList) != 0) {
            const int level = IsParAttrUndefined(pf, ppListLevel) ? 0 : GetParAttr(pf, ppListLevel);
            LevelStyleLink[{GetParAttr(pf, ppList), level}] = i;
        }
    }
}

void TDocxWriter::WriteStyles()
{
    // While this is set, the property writers leave out w:pStyle and the drop cap frame, and
    // WriteTabs works from the style chain instead of ParStyle. It must be cleared at the end,
    // before body text is written.
    WritingStyles = true;
    AddOverride("/word/styles.xml", DocxContentType("styles"));
    AddRelationship(Document, DocxRelationshipUri("/styles"), "styles.xml");
    TXmlStream& x = AddPart("word/styles.xml", "w:styles")->X;
    DeclareNamespaces(x, nsStyles);

    TCharFormat defChar;
    SetCharFormatUndefined(defChar);
    defChar[cpFont] = DefaultCharFormat[cpFont];
    // The model's unset size is the program's default: other readers must
    // take that, not their own default, for text that names no size.
    defChar[cpSize] = DefaultCharFormat[cpSize];
    defChar[cpLanguage] = DefaultCharFormat[cpLanguage];
    TParFormat defPar;
    SetParFormatUndefined(defPar);
    CopyParAttr(defPar, ppLineSpacing, DefaultParFormat);
    CopyParAttr(defPar, ppLineMultiple, DefaultParFormat);
    // In the format a missing widowControl counts as on, so off has to be written.
    SetParAttr(defPar, ppWidowControl, 0);
    x.Start("w:docDefaults");
    x.Start("w:rPrDefault");
    WriteRunProps(defChar, x);
    x.End().Start("w:pPrDefault");
    WriteParProps(defPar, x);
    x.End();
    if (DocPropsOf(Doc).DefaultLanguage != 0) x.Comment("zrv:defLang", std::to_string(DocPropsOf(Doc).DefaultLanguage));
    x.End();
    // Keeps what was just written as the document default and fills every other property from the
    // program's defaults. The result is the complete format that the styles build on.
    DocDefaultChar = defChar;
    FillUndefinedCharProps(DocDefaultChar, DefaultCharFormat);

    auto* list = Doc.StyleList;
    const int n = list ? list->Count() : 0;
    StyleChar.assign(size_t(n), TCharFormat{});
    StylePar.assign(size_t(n), TParFormat{});
    // Resolves every style into a complete format before any is written. This needs its own loop,
    // because a style may be based on one that comes later in the list and the next loop looks up
    // the base's resolved format.
    for (int i = 0; i < n; ++i) {
        const TStyle* st = list->Style(i);
        ResolveStyleFormats(*st, &StyleChar[size_t(i)], &StylePar[size_t(i)], rsListIndents);
        FillUndefinedCharProps(StyleChar[size_t(i)], DocDefaultChar);
        FillUndefinedParProps(StylePar[size_t(i)], DefaultParFormat);
        SetParAttr(StylePar[size_t(i)], ppStyle, i);
    }
    if (n == 0) {
        // Without styles the defaults are what text differs from.
        StyleChar.assign(1, DocDefaultChar);
        StylePar.assign(1, DefaultParFormat);
        SetParAttr(StylePar[0], ppStyle, 0);
    }
    for (int i = 0; i < n; ++i) {
        const TStyle* st = list->Style(i);
        x.Start("w:style").Attr("w:type", "paragraph");
        if (i == 0) x.Attr("w:default", "1");
        x.Attr("w:styleId", StyleIds[size_t(i)]);
        std::u16string name = st->Name;
        // The format spells the names of its built-in styles in lower case, so "Heading 1" goes
        // out as "heading 1" and readers can recognise it. Names with other ids keep their
        // capitals.
        if ((st->BuiltInId >= 1 && st->BuiltInId <= 27) || (st->BuiltInId >= 29 && st->BuiltInId <= 46))
            for (auto& c : name)
                if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        WriteWVal(x, "w:name", name);
        // A base outside the list, or a style based on itself, is treated as no base.
        const bool hasBase = st->BasedOn >= 0 && st->BasedOn < n && st->BasedOn != i;
        if (hasBase) WriteWVal(x, "w:basedOn", StyleIds[size_t(st->BasedOn)]);
        if (st->NextStyle != i && st->NextStyle >= 0 && st->NextStyle < n)
            WriteWVal(x, "w:next", StyleIds[size_t(st->NextStyle)]);
        TCharFormat c = st->CharFormat;
        TParFormat p = st->ParFormat;
        if (hasBase) {
            const TCharFormat& base = StyleChar[size_t(st->BasedOn)];
            // A toggle that is on in both the style and its resolved base is dropped, since the
            // style inherits it anyway. Bold over a bold base writes nothing, while bold set to
            // off stays and turns the inherited bold off.
            for (int k = 0; k < CharPropCount; ++k)
                if (IsToggle(k) && c[k] != PropUndefined && c[k] != 0 && base[k] != PropUndefined && base[k] != 0)
                    c[k] = PropUndefined;
        }
        // A base that itself says "no list" names none: writing numId 0
        // again would read as a list to some readers.
        if (!IsParAttrUndefined(p, ppList) && GetParAttr(p, ppList) == 0) {
            const TParFormat* base = hasBase ? &list->Style(st->BasedOn)->ParFormat : nullptr;
            if (!base || IsParAttrUndefined(*base, ppList) || GetParAttr(*base, ppList) == 0)
                SetParAttrUndefined(p, ppList);
        }
        SetParAttrUndefined(p, ppStyle);
        // Tells WriteTabs whose ancestors to walk, and goes back to -1 once the properties are
        // written.
        TabBaseStyle = i;
        WriteRunProps(c, x);
        WriteParProps(p, x);
        TabBaseStyle = -1;
        if (st->HotKey != 0) x.Comment("zrv:hotKey", std::to_string(st->HotKey));
        x.End();
    }
    for (int kind = 0; kind < 2; ++kind) {
        const int i = NoteRefStyle[kind];
        // A negative index means this kind of note does not occur in the saved range and so has no
        // style.
        if (i < 0) continue;
        x.Start("w:style").Attr("w:type", "character").Attr("w:styleId", StyleIds[size_t(i)]);
        WriteWVal(x, "w:name", kind == 0 ? "footnote reference" : "endnote reference");
        WriteRunProps(NoteRefFormat[size_t(kind)], x);
        x.End();
    }
    WritingStyles = false;
}

// ---- the whole package ---------------------------------------------------------------------------

bool TDocxWriter::Zip(std::string& archive)
{
    // Packs the parts into a temporary file and reads it back into archive. The path must be a
    // writable array because mkdtemp replaces the X characters in place. If no folder can be made,
    // archive is left untouched.
    char folder[] = "/tmp/zrvdocxXXXXXX";
    if (!::mkdtemp(folder)) return false;
    const std::string path = std::string(folder) + "/package.docx";
    bool ok = true;
    {
        // The zip object lives only in this block, so it is gone before the file is read back
        // below.
        TZipFile zip;
        ok = zip.Open(Utf8ToUtf16(path));
        for (size_t i = 0; ok && i < Parts.size(); ++i) {
            TXmlStream& x = Parts[i]->X;
            while (x.Depth() > 0) x.End();
            // The elements still open, the root among them, have been closed just before this.
            // Until then content types and relationships could still be added, which is why no
            // part is finished earlier.
            ok = zip.AddData(x.Out.data(), x.Out.size(), Utf8ToUtf16(Parts[i]->Name));
            // Swapping with an empty string frees the buffer, which clear() need not do, so large
            // documents do not hold all parts in memory until the end. The parts are empty
            // afterwards, so Zip can run only once for each writer.
            std::string().swap(x.Out);
        }
        for (size_t i = 0; ok && i < Media.size(); ++i) {
            const std::u16string name = Utf8ToUtf16("word/media/" + Media[i].first);
            // Set anew for each entry: names that IsStoredPictureName accepts are stored as they
            // are, and others are compressed.
            zip.StoreOnly = IsStoredPictureName(name) ? 1 : 0;
            ok = zip.AddData(Media[i].second.data(), Media[i].second.size(), name);
        }
        zip.StoreOnly = 0;
        ok = ok && zip.Finish();
    }
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // An empty archive counts as a failure, even if no read error was reported.
        ok = !in.bad() && !archive.empty();
    }
    // Runs after success and failure alike. The form with an error code does not throw, so a
    // folder that cannot be removed does not change the result.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return ok;
}

TDocxWriter::TDocxWriter(TDocSaver& saver) : S(saver), Doc(*saver.Doc) {}

TDocxWriter::~TDocxWriter() = default;

uint8_t TDocxWriter::Write(std::string& archive)
{
    // Builds all parts in memory and packs them at the end. Types comes first because AddDefault
    // and AddOverride write into it. Document is opened early, since settings, numbering and
    // styles attach relationships to it, but its body is written after them. Returns 0 on success
    // and 2 if packing fails.
    Types = AddPart("[Content_Types].xml", "Types");
    Types->X.Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    AddDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
    AddDefault("xml", "application/xml");
    // The package's own relationships belong to no part, so AddRelationship cannot create them.
    // They are written by hand with fixed ids, which cannot clash with the counter's because they
    // stand in a file of their own.
    TXmlStream& pkg = AddPart("_rels/.rels", "Relationships")->X;
    pkg.Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    auto rel = [&](const char* id, const std::string& type, const char* target) {
        pkg.Start("Relationship").Attr("Id", id).Attr("Type", type).Attr("Target", target).End();
    };
    rel("rId1", DocxRelationshipUri("/officeDocument"), "word/document.xml");
    rel("rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
        "docProps/core.xml");
    rel("rId3", DocxRelationshipUri("/extended-properties"), "docProps/app.xml");
    AddOverride("/word/document.xml", DocxContentType("document.main"));
    Document = AddPart("word/document.xml", "w:document", true);
    DeclareNamespaces(Document->X);
    Current = Document;

    WriteSettings();
    WriteProperties();
    // Both calls after this need its results: WriteNumbering reads StyleIds and LevelStyleLink,
    // and WriteStyles writes the ids. The body comes last, as it is compared with the formats
    // WriteStyles resolves.
    PrepareStyles();
    WriteNumbering();
    WriteStyles();

    TXmlStream& body = Document->X;
    // Sets aside 512 bytes for each paragraph to avoid repeated growth: paragraphs 10 to 19 give
    // 10 times 512, or 5120. The max keeps a range whose end lies before its start from becoming a
    // huge unsigned size.
    body.Out.reserve(size_t(std::max(0, S.Options.Range.End.Par - S.Options.Range.Start.Par) + 1) * 512);
    body.Start("w:body");
    WriteStory(S.Options.Range, Document, body, true);
    const TDocRange& range = S.Options.Range;
    // When a copied selection reaches the end of its last paragraph, an empty paragraph is added
    // after it. A selection that stops short of the end gets none.
    if (DocFileState(&Doc).SelectionCopy && range.End.Par >= 0 && range.End.Par < Doc.ParCount() &&
        range.End.Offset >= Doc.Par(range.End.Par)->Length)
        body.Empty("w:p");
    body.End();
    // The separator settings are kept in the notes parts.
    const TDocProps& props = DocPropsOf(Doc);
    // If either separator setting is off, both notes parts are asked for, even when the text has
    // no notes.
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
        // The block destroys the writer, with its parts and pictures, before the finished archive
        // is passed on, so both are not held at once.
        TDocxWriter w(saver);
        result = w.Write(archive);
    }
    if (result != 0) return result;
    if (saver.Options.Destination != 0) return 2;
    WriteBytes(saver, archive.data(), archive.size());
    return 0;
}

// The saver reaches this writer only through the hook, so this has to be called before a document
// is saved in the format.
void RegisterDocxWriter() { DocIOHooks.WriteDocx = WriteDocx; }

// ---- numbering -------------------------------------------------------------------------------

void TDocxWriter::WriteNumbering()
{
    // Without a used list there is no numbering part, and no relationship or content type for it
    // either.
    if (S.UsedLists.empty() || !Doc.Lists) return;
    AddOverride("/word/numbering.xml", DocxContentType("numbering"));
    AddRelationship(Document, DocxRelationshipUri("/numbering"), "numbering.xml");
    TPart* part = AddPart("word/numbering.xml", "w:numbering");
    TXmlStream& x = part->X;
    DeclareNamespaces(x, nsNumbering);
    TPart* saved = Current;
    // Current names the part being written, so anything that goes by it while the levels are
    // written belongs to numbering. The old value is put back at the end, ready for the body.
    Current = part;
    std::vector<const TAutoList*> used;
    // Collects only the lists the saved text uses. The format demands all picture bullets first,
    // then all abstract lists, then all numbers, so three passes follow over the same vector.
    for (int i = Doc.Lists->Count() - 1; i >= 0; --i) {
        const auto* list = Doc.Lists.At(i);
        if (S.UsedLists.count(list->Handle)) used.push_back(list);
    }
    int bulletId = 0;
    for (const TAutoList* list : used)
        for (int k = 0; k < list->UsedLevelCount(); ++k) {
            const int32_t handle = list->Levels[k].PictureBullet;
            TShape* shape = handle ? ShapeOfHandle(handle) : nullptr;
            // Levels that share a picture get one entry, found again by the shape's handle.
            if (!shape || !shape->Picture || PicBulletIds.count(handle)) continue;
            TXmlStream pict;
            // The picture goes into a stream of its own first. If it fails, nothing half written
            // reaches the part, the id is not used up, and the level later simply has no picture
            // bullet.
            if (!WriteBulletPicture(*shape, pict)) continue;
            x.Start("w:numPicBullet").Attr("w:numPicBulletId", bulletId).Raw(pict.Out).End();
            PicBulletIds[handle] = bulletId++;
        }
    for (const TAutoList* list : used) {
        // The number from UsedLists serves as both the abstract id and the numId, so each list has
        // exactly one of each.
        const int32_t number = S.UsedLists.at(list->Handle);
        x.Start("w:abstractNum").Attr("w:abstractNumId", number);
        WriteWVal(x, "w:multiLevelType", list->IsSimple() ? "singleLevel" : "multilevel");
        for (int k = 0; k < list->UsedLevelCount(); ++k) {
            const TListLevel& l = list->Levels[k];
            x.Start("w:lvl").Attr("w:ilvl", k);
            WriteWVal(x, "w:start", l.Start);
            const char* format = DocxNumberFormatName(l.NumberStyle);
            if (format && *format) WriteWVal(x, "w:numFmt", format);
            if (auto b = PicBulletIds.find(l.PictureBullet); l.PictureBullet && b != PicBulletIds.end())
                WriteWVal(x, "w:lvlPicBulletId", b->second);
            // Ties the level to the style that PrepareStyles found for it. The key is the list's
            // handle and the level, the same pair a style stores in its paragraph format.
            if (auto link = LevelStyleLink.find({list->Handle, k}); link != LevelStyleLink.end())
                WriteWVal(x, "w:pStyle", StyleIds[size_t(link->second)]);
            WriteRunProps(l.NumberFormat, x);
            WriteParProps(l.ParFormat, x);
            static const char* const align[] = {"left", "center", "right"};
            WriteWVal(x, "w:lvlJc", align[l.Alignment <= 2 ? l.Alignment : 0]);
            std::u16string text;
            for (char16_t c : l.LevelText) {
                // Characters 0 to 8 in the level text stand for the number of that level, which
                // the format writes as a percent sign and a digit counted from 1. Character 0, a
                // full stop and character 1 become "%1.%2".
                if (c <= 8) {
                    text.push_back(u'%');
                    text.push_back(char16_t(u'1' + c));
                } else {
                    text.push_back(c);
                }
            }
            WriteWVal(x, "w:lvlText", text);
            WriteWVal(x, "w:suff", l.Follow == lfNothing ? "nothing" : l.Follow == lfSpace ? "space" : "tab");
            if (l.NoRestart) WriteWVal(x, "w:lvlRestart", "0");
            if (l.Legal) x.Empty("w:isLgl");
            x.End();
        }
        x.End();
    }
    for (const TAutoList* list : used) {
        const int32_t number = S.UsedLists.at(list->Handle);
        x.Start("w:num").Attr("w:numId", number);
        WriteWVal(x, "w:abstractNumId", number);
        x.End();
    }
    Current = saved;
}
