// The HTML writer: the page frame, the one "p" rule made of the most common
// formats, paragraphs, runs, tabs and special characters. The page is made
// to look like the document: list numbers, tabs and note numbers are text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "document/Borders.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/Fields.h"
#include "document/HyperlinkFormat.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "document/Tables.h"
#include "formats/markup/HTML.h"
#include "formats/markup/HTMLWriterState.h"
#include "formats/native/DocSaver.h"
#include "formats/native/FontRefs.h"
#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Utils.h"
#include "platform/Unicode.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;

// Read throughout a save: Write takes the page head from it, and ResolveAutoColor takes the page
// background. It has to be filled in before Write starts.
TWebPageInputs WebPageInputs;
// LayOut, TabWidth and CharWidth are called through this without a test, so they must be set
// before a page is written.
THtmlWriterHooks HtmlWriterHooks;

namespace {

using zrv::platform::AppendUtf8;

// A CSS declaration.
void AddDecl(std::string& css, const char* name, const std::string& value)
{
    css += name;
    css += ':';
    css += value;
    // Each declaration ends in a semicolon, so more can simply be appended; callers that need a
    // bare list remove the last one.
    css += ';';
}

// Appends UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf16(std::string& out, const char16_t* s, size_t n, bool escape)
{
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        // Letters and most punctuation: nothing to escape, drop or encode.
        if (c > u'>' && c < 0x7F) {
            out.push_back(char(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point. For D83D DE00 this is 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // The low half has been used up; without this step it would come round again as an
            // unpaired surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Control characters have no place in a page; tabs and line ends are white space.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
        // DEL and the C1 control range are dropped as well, whether or not escaping is on.
        if (c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        if (escape) {
            // Browsers collapse runs of spaces, so each space followed by another becomes U+00A0
            // and the last stays ordinary, which leaves a place to wrap. Three spaces give two
            // no-break spaces and one plain one.
            if (c == u' ' && i + 1 < n && s[i + 1] == u' ') c = 0xA0;
            const char* entity = nullptr;
            for (const THtmlEscape& e : HtmlEscapes) {
                if (e.Char > c) break;
                // A double quote needs no entity in running text, so it is passed over here;
                // EscapeHtmlAttribute deals with quotes itself.
                if (e.Char == c && c != u'"') entity = e.Entity;
            }
            if (entity) {
                out += entity;
                continue;
            }
        }
        AppendUtf8(out, c);
    }
}

// Tells which codes end a line, cell or row. WriteContent keeps the answer in AfterBreak, so that
// spaces at the start of the next line are preserved.
bool IsBreakCode(uint8_t code, int32_t arg)
{
    if (code == icCellEnd || code == icRowEnd) return true;
    return code == icSpecial && (arg == scParMark || arg == scColumnBreak || arg == scLineBreak || arg == scPageBreak);
}

} // namespace

const THtmlWriter::TFontInfo& THtmlWriter::FontInfo(int32_t handle) const
{
    // Looks a font up once per handle and keeps the result, even from this const method. A failed
    // lookup is kept too, with an empty name, and CharFormatCss then writes no font-family for it.
    auto it = Fonts.find(handle);
    if (it != Fonts.end()) return it->second;
    TFontInfo info;
    std::u16string name;
    bool symbol = false;
    if (GetRegFontInfo(handle, name, symbol)) {
        info.Name = Utf16ToUtf8(name);
        info.Symbol = symbol || IsSymbolFontHandle(handle);
    }
    return Fonts.emplace(handle, std::move(info)).first->second;
}

// The font name as a CSS value inside a double-quoted attribute.
std::string THtmlWriter::CssFontName(int32_t handle) const
{
    std::string out;
    for (char c : FontInfo(handle).Name) {
        // Quotes and ampersands become entities because the value sits inside an attribute, while
        // a semicolon would end the CSS declaration and is left out. A name like A"B;C comes out
        // as A&quot;BC.
        if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == ';' || c == '<' || c == '>') continue;
        else out.push_back(c);
    }
    return out;
}

namespace {

// A number as CSS wants it: shortest form, a point as separator.
std::string DecimalText(double v)
{
    char buf[32];
    // Values this close to zero are written as a plain 0, which also avoids "-0" and exponent
    // forms such as 1e-12.
    if (std::fabs(v) < 1e-9) return "0";
    // to_chars ignores the locale, so the separator stays a point on systems that use a comma. The
    // buffer is long enough for the shortest form of a double.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

} // namespace

std::string EscapeHtmlText(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendUtf16(out, text.data(), text.size(), true);
    return out;
}

std::string EscapeHtmlAttribute(std::u16string_view text)
{
    std::string out;
    size_t from = 0;
    // Runs one step past the end so that the last piece is written by the same branch. For a"b&c
    // the pieces a, b and c are copied, with &quot; and &amp; between them.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == u'"' || text[i] == u'&') {
            // Escaping is off because quotes and ampersands are handled here; this also leaves
            // runs of spaces as they are.
            AppendUtf16(out, text.data() + from, i - from, false);
            if (i < text.size()) out += text[i] == u'"' ? "&quot;" : "&amp;";
            from = i + 1;
        }
    return out;
}

std::string TwipsToPt(int32_t twips)
{
    if (twips == 0) return "0";
    // A point has 20 twips, so 30 twips gives "1.5pt".
    return DecimalText(twips / 20.0) + "pt";
}

// ---- the writer ----------------------------------------------------------------

THtmlWriter::THtmlWriter(TDocSaver& saver) : S(saver), Doc(*saver.Doc)
{
    LinkFormat = HyperlinkCharFormat();
}

int32_t THtmlWriter::ResolveAutoColor(int32_t color, int32_t par) const
{
    // An explicit colour passes unchanged. Automatic or undefined colours become black or white,
    // judged against the nearest background: paragraph shading, then cell, then row, then page.
    if (color != ColorAuto && color != PropUndefined) return color;
    int32_t background = ColorAuto;
    // A negative index means no paragraph, as for the style rule, and then only the page
    // background counts.
    if (par >= 0 && par < Doc.ParCount()) {
        const TParFormat& f = Doc.Par(par)->Format;
        if (!IsParAttrUndefined(f, ppShading)) background = GetParAttr(f, ppShading);
        if (background == ColorAuto && ParInTable(Doc, par)) {
            if (TTableRow* row = GetRowData(Doc, par)) {
                const int cell = GetCellIndex(Doc, par);
                // The cell index is checked against both the row's own count and the array size
                // before the cell's shading is read.
                if (cell >= 0 && cell < std::min<int>(row->CellCount, MaxTableCells)) background = row->Cells[cell].Shading;
                if (background == ColorAuto) background = row->Shading;
            }
        }
    }
    if (background == ColorAuto && WebPageInputs.BackgroundColor != PropUndefined)
        background = WebPageInputs.BackgroundColor;
    if (background == ColorAuto || background == PropUndefined) return 0;
    const COLORREF bg = COLORREF(background) & 0xFFFFFF;
    // Black is kept as long as it stands out well enough; white is taken only below this ratio,
    // and only if it contrasts better than black.
    if (ContrastRatio(0, bg) >= 3.0) return 0;
    return ContrastRatio(0xFFFFFF, bg) > ContrastRatio(0, bg) ? 0xFFFFFF : 0;
}

std::string THtmlWriter::ParFormatCss(const TParFormat& f) const
{
    std::string css;
    auto decl = [&](const char* name, const std::string& value) { AddDecl(css, name, value); };
    // Undefined attributes produce no declaration. Callers rely on this by undefining whatever
    // equals the base format, so that only the differences are written.
    auto def = [&](int p) { return !IsParAttrUndefined(f, p); };
    if (def(ppFirstIndent)) decl("text-indent", TwipsToPt(GetParAttr(f, ppFirstIndent)));
    if (def(ppLeftIndent)) decl("margin-left", TwipsToPt(GetParAttr(f, ppLeftIndent)));
    if (def(ppLineSpacing)) {
        const int32_t spacing = GetParAttr(f, ppLineSpacing);
        const bool multiple = def(ppLineMultiple) && GetParAttr(f, ppLineMultiple) != 0;
        // A multiple is stored in 240ths of a line, so 360 gives 1.5. Otherwise a negative value
        // is an exact height, so -240 gives 12pt, and any other value falls back to a line height
        // of 1.
        if (multiple) decl("line-height", DecimalText(spacing / 240.0));
        else if (spacing < 0) decl("line-height", TwipsToPt(-spacing));
        else decl("line-height", "1");
    }
    if (def(ppRightIndent)) decl("margin-right", TwipsToPt(GetParAttr(f, ppRightIndent)));
    if (def(ppAlign)) {
        const int32_t a = GetParAttr(f, ppAlign);
        // A value outside the table falls back to left instead of reading past the array.
        decl("text-align", CssAlignNames[a >= 0 && a <= 3 ? a : 0]);
    }
    if (def(ppPageBreakBefore)) decl("page-break-before", GetParAttr(f, ppPageBreakBefore) ? "always" : "auto");
    if (def(ppSpaceBefore)) decl("margin-top", TwipsToPt(GetParAttr(f, ppSpaceBefore)));
    if (def(ppSpaceAfter)) decl("margin-bottom", TwipsToPt(GetParAttr(f, ppSpaceAfter)));
    // Drops the last semicolon; BuildStyleSheet adds its own when it joins this text to the
    // character rule.
    if (!css.empty()) css.pop_back();
    return css;
}

void THtmlWriter::CharFormatCss(TCharFormat f, int32_t par, std::string& open, std::string& close) const
{
    // There are two modes. With a negative par, open receives bare declarations for the style
    // rule; otherwise open and close receive the tags that go around a run. The format is passed
    // by value because it is adjusted below.
    const bool sheet = par < 0;
    auto def = [&](int p) { return f[p] != PropUndefined; };
    if (def(cpShadow)) {
        // Shadow is shown as bold. A run that turns shadow off must also turn bold off, unless it
        // says otherwise, because the base rule may have become bold through its own shadow.
        if (f[cpShadow]) f[cpBold] = 1;
        else if (!def(cpBold)) f[cpBold] = 0;
    }
    if ((def(cpEmboss) && f[cpEmboss]) || (def(cpEngrave) && f[cpEngrave]))
        f[cpColor] = sheet ? PropUndefined : ResolveAutoColor(ColorAuto, par);
    std::string css;
    auto decl = [&](const char* name, const std::string& value) { AddDecl(css, name, value); };
    if (def(cpFont) && !FontInfo(f[cpFont]).Name.empty()) decl("font-family", CssFontName(f[cpFont]));
    // Sizes are in half-points, so 23 gives 11.5pt.
    if (def(cpSize)) decl("font-size", DecimalText(f[cpSize] / 2.0) + "pt");
    // In a run, bold on is written as an element further down, so only switching it off needs a
    // declaration here. Italic and raised or lowered text follow the same split.
    if (def(cpBold) && (sheet || !f[cpBold])) decl("font-weight", f[cpBold] ? "bold" : "normal");
    if (def(cpItalic) && (sheet || !f[cpItalic])) decl("font-style", f[cpItalic] ? "italic" : "normal");
    if (def(cpSmallCaps)) decl("font-variant", f[cpSmallCaps] ? "small-caps" : "normal");
    if (def(cpAllCaps)) decl("text-transform", f[cpAllCaps] ? "uppercase" : "none");
    if (def(cpColor) && f[cpColor] != ColorAuto) decl("color", ColorToHTML(f[cpColor]));
    if (def(cpHighlight) && f[cpHighlight] != ColorAuto) decl("background", ColorToHTML(f[cpHighlight]));
    if (def(cpVertScript) && (sheet || f[cpVertScript] == 0))
        decl("vertical-align", f[cpVertScript] == 1 ? "super" : f[cpVertScript] == 2 ? "sub" : "baseline");
    if (def(cpSpacing)) decl("letter-spacing", TwipsToPt(f[cpSpacing]));
    if (def(cpVertOffset) && (sheet || f[cpVertOffset] == 0))
        decl("vertical-align", f[cpVertOffset] == 0 ? "baseline" : TwipsToPt(f[cpVertOffset]));
    if (sheet) {
        if (!css.empty()) css.pop_back();
        open = css;
        close.clear();
        return;
    }
    open.clear();
    close.clear();
    if (!css.empty()) {
        open = "<span style=\"" + css + "\">";
        close = "</span>";
    }
    auto element = [&](const char* start, const char* end) {
        open += start;
        // Closing tags go in at the front so that they mirror the opening ones: bold and italic
        // give <b><i> and </i></b>, and a surrounding span closes last.
        close.insert(0, end);
    };
    if (def(cpBold) && f[cpBold]) element("<b>", "</b>");
    if (def(cpItalic) && f[cpItalic]) element("<i>", "</i>");
    if ((def(cpStrike) && f[cpStrike]) || (def(cpDoubleStrike) && f[cpDoubleStrike])) element("<s>", "</s>");
    if (def(cpUnderline) && f[cpUnderline]) element("<u>", "</u>");
    if (def(cpVertScript) && (f[cpVertScript] == 1 || f[cpVertScript] == 2)) {
        // A run that has the base size carries it as undefined, so the size is then taken from the
        // base format.
        const int32_t size = def(cpSize) ? f[cpSize] : BaseCharFormat[cpSize];
        // Raised and lowered text is set at 80 percent. The size is in half-points, so 24 (12pt)
        // gives 24 * 4 / 10 = 9.6pt.
        const std::string small = "<span style=\"font-size:" + DecimalText(size * 4 / 10.0) + "pt;\">";
        if (f[cpVertScript] == 1) element("<sup>", "</sup>");
        else element("<sub>", "</sub>");
        element(small.c_str(), "</span>");
    }
    // Only the sign of the offset survives here; its distance is not written for a run.
    if (def(cpVertOffset) && f[cpVertOffset] > 0) element("<sup>", "</sup>");
    else if (def(cpVertOffset) && f[cpVertOffset] < 0) element("<sub>", "</sub>");
}

TParFormat THtmlWriter::EffectiveParFormat(int32_t index) const
{
    const TPar& par = *Doc.Par(index);
    TParFormat f = par.Format;
    // The spacing recorded by layout is used only when this flag is set, which is one reason Write
    // lays the document out first.
    const bool laidOut = (par.Flags & pfLaidOut) != 0;
    if (!IsParAttrUndefined(f, ppSpaceBefore) && GetParAttr(f, ppSpaceBefore) == SpaceAuto) {
        const int story = Doc.StoryOfParagraph(index);
        const bool first = index == Doc.StoryFirstParagraph(story);
        // Automatic space before becomes 0 for the first paragraph of a story, and otherwise the
        // distance layout really used.
        SetParAttr(f, ppSpaceBefore, first || !laidOut ? 0 : par.SpaceBeforeUsed);
    }
    // Unlike space before, the value used by layout replaces the space after even when that is not
    // automatic.
    if (laidOut) SetParAttr(f, ppSpaceAfter, par.SpaceAfterUsed);
    else if (!IsParAttrUndefined(f, ppSpaceAfter) && GetParAttr(f, ppSpaceAfter) == SpaceAuto)
        SetParAttr(f, ppSpaceAfter, 0);
    return f;
}

int64_t CountFormatRuns(TPar& par, TCharFormat& cur, const std::function<int32_t(uint8_t, int32_t)>& value,
                        const std::function<void(const TCharFormat&, int64_t)>& run,
                        std::unordered_map<int32_t, int32_t>& numbers, int32_t (&counts)[2])
{
    // Reports each stretch of characters when a format code ends it, but returns the final stretch
    // unreported; the caller has to add it. On return cur holds the format at the end of the
    // paragraph.
    int64_t chars = 0;
    for (const TContentItem& it : par.Items()) {
        if (!it.IsCode()) {
            ++chars;
            continue;
        }
        const uint8_t code = it.Code();
        if (code < CharPropCount) {
            // The run must be reported before cur changes. Empty stretches, as between two
            // adjacent format codes, are not reported.
            if (chars > 0) run(cur, chars);
            chars = 0;
            cur[code] = value(code, it.Arg());
        } else if (TPar::IsCharCode(code)) {
            ++chars;
        } else if (code == icMarkStart) {
            TField* m = FieldOfHandle(it.Arg());
            if (m && m->Kind == mkNoteRef && (m->Flags & mfAutoNumber)) {
                // Footnotes and endnotes are counted separately, and a reference without a partner
                // counts as a footnote. The number is filed under the handle of the reference
                // marker.
                const int kind = m->Partner && m->Partner->NoteKind == ntEndnote ? 1 : 0;
                numbers[m->Handle] = ++counts[kind];
            }
        }
    }
    return chars;
}

void THtmlWriter::BuildStyleSheet()
{
    // Finds the commonest paragraph and character formats and makes them the "p" rule. Paragraphs
    // and runs are later written as differences from these bases, so this has to run before any of
    // the body.
    TFrequencyMemList parFormats(sizeof(TParFormat));
    TFrequencyMemList charFormats(sizeof(TCharFormat));
    int32_t noteCount[2] = {0, 0};
    auto walk = [&](int32_t first, int32_t last) {
        for (int32_t i = first; i <= last && i < Doc.ParCount(); ++i) {
            const TParFormat f = EffectiveParFormat(i);
            parFormats.Add(&f, 1);
            TPar& par = *Doc.Par(i);
            TCharFormat cur = DefaultCharFormat;
            // WriteParagraph starts from the same format with the same resolved colour; if the two
            // drifted apart, the counted formats would no longer match the written ones.
            cur[cpColor] = ResolveAutoColor(cur[cpColor], i);
            auto value = [&](uint8_t code, int32_t arg) { return code == cpColor ? ResolveAutoColor(arg, i) : arg; };
            // Character formats are weighted by the number of characters, so one long run
            // outweighs several short ones, whereas each paragraph format counts once.
            auto add = [&](const TCharFormat& f, int64_t chars) { charFormats.Add(&f, int32_t(chars)); };
            if (const int64_t rest = CountFormatRuns(par, cur, value, add, NoteNumbers, noteCount); rest > 0)
                add(cur, rest);
        }
    };
    // Whole stories are walked even when only a range is saved, so note numbers stay those of the
    // full document.
    walk(Doc.StoryFirstParagraph(stMain), Doc.StoryLastParagraph(stMain));
    walk(Doc.StoryFirstParagraph(stFootnotes), Doc.StoryLastParagraph(stFootnotes));
    walk(Doc.StoryFirstParagraph(stEndnotes), Doc.StoryLastParagraph(stEndnotes));

    BaseParFormat = DefaultParFormat;
    if (parFormats.Count() > 0)
        std::memcpy(&BaseParFormat, parFormats.Record(parFormats.MostFrequent()), sizeof(TParFormat));
    for (int p : {int(ppSpaceBefore), int(ppSpaceAfter)})
        if (IsParAttrUndefined(BaseParFormat, p) || GetParAttr(BaseParFormat, p) == SpaceAuto) SetParAttr(BaseParFormat, p, 0);
    TParFormat rulePar = BaseParFormat;
    UndefineEqualParProps(rulePar, DefaultParFormat);
    // Both margins go into the rule even when they equal the defaults, because browsers give "p"
    // margins of their own.
    CopyParAttr(rulePar, ppSpaceBefore, BaseParFormat);
    CopyParAttr(rulePar, ppSpaceAfter, BaseParFormat);
    // The line-spacing rule goes with the spacing.
    if (!IsParAttrUndefined(rulePar, ppLineMultiple)) CopyParAttr(rulePar, ppLineSpacing, BaseParFormat);
    if (!IsParAttrUndefined(rulePar, ppLineSpacing)) CopyParAttr(rulePar, ppLineMultiple, BaseParFormat);
    const std::string parCss = ParFormatCss(rulePar);

    BaseCharFormat = DefaultCharFormat;
    // Stands in as the base when no text was counted: the default format, with its automatic
    // colour judged against the page alone.
    BaseCharFormat[cpColor] = ResolveAutoColor(ColorAuto, -1);
    if (charFormats.Count() > 0)
        std::memcpy(&BaseCharFormat, charFormats.Record(charFormats.MostFrequent()), sizeof(TCharFormat));
    // These four are kept out of the base. If underline were in it, an underlined run would show
    // no difference and FlushPendingText would write no <u> for it.
    BaseCharFormat[cpUnderline] = 0;
    BaseCharFormat[cpStrike] = 0;
    BaseCharFormat[cpDoubleStrike] = 0;
    BaseCharFormat[cpHighlight] = ColorAuto;
    TCharFormat ruleChar = BaseCharFormat;
    UndefineEqualCharProps(ruleChar, DefaultCharFormat);
    // Font and size are stated even when they equal the defaults, since a browser's own defaults
    // may differ.
    ruleChar[cpFont] = BaseCharFormat[cpFont];
    ruleChar[cpSize] = BaseCharFormat[cpSize];
    std::string charCss, unused;
    CharFormatCss(ruleChar, -1, charCss, unused);

    RuleCss = parCss;
    // Neither half ends in a semicolon, so one is needed only when both have text.
    if (!parCss.empty() && !charCss.empty()) RuleCss += ';';
    RuleCss += charCss;
}

// ---- output --------------------------------------------------------------------

void THtmlWriter::FlushOut(bool all)
{
    // Small pieces are held back until the buffer is full, unless all is set.
    if (Out.size() < size_t(OutputBufferSize) && !all) return;
    if (!Out.empty()) WriteBlock(S, Out.data(), int32_t(Out.size()));
    // Flushed plus the size of Out is the position in the whole output; WriteParagraph uses that
    // sum to recognise an empty paragraph after a rule.
    Flushed += Out.size();
    Out.clear();
}

void THtmlWriter::FlushPendingText()
{
    // Pending text is wrapped according to Cur as it stands now, so this must be called before Cur
    // changes and before a link is opened or closed.
    if (Pending.empty()) return;
    TCharFormat f = Cur;
    UndefineEqualCharProps(f, BaseCharFormat);
    if (OpenLink) {
        // Inside a link, colour and underline that match the link's own look are not repeated on
        // the run.
        if (f[cpColor] == LinkColor) f[cpColor] = PropUndefined;
        if (f[cpUnderline] == LinkFormat[cpUnderline]) f[cpUnderline] = PropUndefined;
    }
    if (InDropCap) f[cpVertOffset] = PropUndefined;
    std::string open, close;
    CharFormatCss(f, Index, open, close);
    Out += open;
    Out += Pending;
    Out += close;
    Pending.clear();
    FlushOut(false);
}

void THtmlWriter::AppendText(const char16_t* text, size_t n, bool startsRun)
{
    if (SuppressText || n == 0) return;
    size_t i = 0;
    // Browsers drop spaces at the start of a line, so after a break each leading space becomes an
    // entity.
    if (startsRun)
        for (; i < n && text[i] == u' '; ++i) Pending += "&nbsp;";
    if (i == n) return;
    if (Cur[cpFont] != PropUndefined && FontInfo(Cur[cpFont]).Symbol) {
        // Text in a symbol font goes out one character at a time through WriteGlyph instead of the
        // ordinary escaping.
        for (; i < n; ++i) WriteGlyph(text[i]);
        return;
    }
    const bool face = OpenSymbol && !SymbolFace.empty();
    if (face) Pending += "<span face=\"" + SymbolFace + "\">";
    AppendUtf16(Pending, text + i, n - i, true);
    if (face) Pending += "</span>";
}

// ---- page ----------------------------------------------------------------------

void HtmlRenumberListsOnly(TDoc& doc, bool start)
{
    // Acts only on the starting call and only when the document has lists; with start false it
    // does nothing.
    if (start && doc.Lists && doc.Lists->Count() > 0)
        RenumberLists(doc, true);
}

uint8_t THtmlWriter::Write()
{
    // Layout comes first because EffectiveParFormat reads the spacing it records.
    HtmlWriterHooks.LayOut(Doc, true);
    // The destructor makes the closing LayOut call on every way out, including an exception that
    // WriteHtml catches later.
    struct TRestoreView {
        TDoc& D;
        ~TRestoreView()
        {
            HtmlWriterHooks.LayOut(D, false);
        }
    } restore{Doc};

    for (int i = 0; Doc.Markers && i < Doc.Markers->Count(); ++i)
        if (TField* m = Doc.Markers.At(i)) FieldNumbers[m->Handle] = i;
    BuildStyleSheet();

    const TWebPageInputs& in = WebPageInputs;
    // The extra room lets the buffer run somewhat past the flush limit without growing.
    Out.reserve(size_t(OutputBufferSize) + 4096);
    if (!in.ClipboardMode) Emit("<!DOCTYPE html>\r\n");
    Emit("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n");
    Emit("<meta name=Generator content=\"Scrivora Word Processor 4.4.1.2, ");
    Emit(EscapeHtmlAttribute(Utf8ToUtf16(in.MakerAddress)));
    Emit("\">\r\n");
    if (!in.Title.empty()) Emit("<title>" + EscapeHtmlText(in.Title) + "</title>\r\n");
    if (!in.Author.empty()) Emit("<meta name=\"Author\" content=\"" + EscapeHtmlAttribute(in.Author) + "\">\r\n");
    if (!in.Keywords.empty())
        Emit("<meta name=\"keywords\" content=\"" + EscapeHtmlAttribute(in.Keywords) + "\">\r\n");
    // Written only when there is a rule. Paragraphs that match it then need no style attribute.
    if (!RuleCss.empty()) Emit("<style>p{" + RuleCss + "}</style>\r\n");
    Emit("</head>\r\n<body");
    if (in.BackgroundColor != PropUndefined) Emit(" bgcolor=" + ColorToHTML(in.BackgroundColor));
    // The first picture name is the one used for the background, and the attribute appears only if
    // copying the file succeeded.
    if (!in.BackgroundPicture.empty() && !in.PictureNames.empty() && CopyPictureFile(in.BackgroundPicture, in.PictureNames[0]))
        Emit(" background=\"" + PictureAddress(in.PictureNames[0]) + "\"");
    Emit(">\r\n");
    // The clipboard's HTML format marks the part to paste with this pair of comments, so the whole
    // body has to lie between them.
    if (in.ClipboardMode) Emit("<!--StartFragment-->\r\n\r\n");
    WriteBody();
    if (in.ClipboardMode) Emit("\r\n<!--EndFragment-->\r\n");
    Emit("</body>\r\n</html>");
    FlushOut(true);
    if (S.Options.Destination == 0) FlushOutput(S);
    return 0;
}

void THtmlWriter::WriteBody()
{
    const TDocRange& r = S.Options.Range;
    const int32_t mainFirst = Doc.StoryFirstParagraph(stMain);
    const int32_t mainLast = Doc.StoryLastParagraph(stMain);
    // Limits the range to the main story. The inner max keeps the upper bound from falling below
    // the lower one, which std::clamp requires.
    const int32_t first = std::clamp(r.Start.Par, mainFirst, std::max(mainFirst, mainLast));
    LastPar = std::clamp(r.End.Par, first, std::max(first, mainLast));
    FirstPar = first;
    // An offset belongs to its own paragraph, so it is dropped if clamping moved that end. A
    // RangeEnd of -1 means up to the end of the paragraph.
    RangeStart = r.Start.Par == first ? r.Start.Offset : 0;
    RangeEnd = r.End.Par == LastPar ? r.End.Offset : -1;
    // A range inside one cell is written as paragraphs.
    PlainTables = !S.TablesWithStructure || (ParInTable(Doc, first) && InSameCell(Doc, first, LastPar));
    Story = stMain;
    WriteStory(first, LastPar);
    // Clears the range before the notes are written, so that no note paragraph is cut by the main
    // text's offsets.
    FirstPar = -1;
    RangeStart = 0;
    RangeEnd = -1;
    PlainTables = false;
    const bool whole = first == mainFirst && LastPar == mainLast;
    // A part of the text takes only the notes its references call.
    std::unordered_set<int32_t> called;
    if (!whole)
        for (int32_t i = first; i <= LastPar && i < Doc.ParCount(); ++i)
            for (const TContentItem& it : Doc.Par(i)->Items())
                if (it.IsCode() && it.Code() == icMarkStart)
                    if (TField* m = FieldOfHandle(it.Arg()); m && m->Kind == mkNoteRef && m->Partner)
                        called.insert(m->Partner->Handle);
    for (int story : {int(stFootnotes), int(stEndnotes)}) {
        if (!whole && !(story == stFootnotes ? S.FootnotesInRange : S.EndnotesInRange)) continue;
        const int32_t a = Doc.StoryFirstParagraph(story), b = Doc.StoryLastParagraph(story);
        if (Doc.StorySize[story] <= 0 || b < a) continue;
        Story = story;
        if (whole) {
            Emit("<p>&nbsp;</p>\r\n<hr align=\"left\" size=\"1\" width=\"33%\">\r\n");
            WriteStory(a, b);
            continue;
        }
        // Paragraph by paragraph, each with the note it belongs to.
        bool ruled = false, keep = false;
        for (int32_t i = a; i <= b; ++i) {
            // A paragraph without a note marker keeps the previous answer, so the second and third
            // paragraphs of a long note follow the first.
            for (const TContentItem& it : Doc.Par(i)->Items())
                if (it.IsCode() && it.Code() == icMarkStart)
                    if (TField* m = FieldOfHandle(it.Arg()); m && m->Kind == mkNoteBody) keep = called.count(m->Handle) > 0;
            if (!keep) continue;
            // The separator waits for the first note that is kept, so a story with none leaves no
            // stray line.
            if (!ruled) Emit("<p>&nbsp;</p>\r\n<hr align=\"left\" size=\"1\" width=\"33%\">\r\n");
            ruled = true;
            const int32_t saved = LastPar;
            LastPar = b;
            Index = i;
            WriteParagraph();
            LastPar = saved;
        }
    }
}

void THtmlWriter::WriteStory(int32_t first, int32_t last)
{
    // LastPar is borrowed for this story and put back at the end; WriteBody still reads it after
    // the main story is written.
    const int32_t savedLast = LastPar;
    LastPar = last;
    Index = first;
    while (Index <= last && Index < Doc.ParCount()) {
        if (!PlainTables && ParInTable(Doc, Index)) {
            const int32_t before = Index;
            WriteTable();
            // Guarantees progress: if WriteTable leaves Index where it was, the loop would
            // otherwise never end.
            if (Index <= before) Index = before + 1;
            continue;
        }
        // Gathers the stretch of paragraphs up to the next table, or up to the end when tables are
        // written plainly.
        int32_t upTo = Index;
        while (upTo < last && (PlainTables || !ParInTable(Doc, upTo + 1))) ++upTo;
        WriteParagraphsUpTo(upTo);
    }
    LastPar = savedLast;
}

void THtmlWriter::WriteParagraphsUpTo(int32_t last)
{
    while (Index <= last && Index < Doc.ParCount()) {
        WriteParagraph();
        // Index ends one past the last paragraph written, which is where the loop in WriteStory
        // picks up.
        ++Index;
        if (Story == stMain) UpdateSaveProgress(S);
    }
}

// ---- paragraphs ----------------------------------------------------------------

void THtmlWriter::WriteParagraph()
{
    TPar& par = *Doc.Par(Index);
    // Content is normalized before its bytes and length are read below.
    par.Normalize();
    const TParFormat& F = par.Format;
    OpenLink = nullptr;
    // Resolved anew for each paragraph, as an automatic link colour depends on the background
    // behind it.
    LinkColor = ResolveAutoColor(LinkFormat[cpColor], Index);
    InTableOfContents = false;
    InDropCap = false;
    SuppressText = false;
    NoteRefNumber = nullptr;
    OpenSymbol = nullptr;

    bool lastOfBorderRun = false;
    const int32_t borders = IsParAttrUndefined(F, ppBorders) ? 0 : GetParAttr(F, ppBorders);
    if (borders > 0) {
        const TBorderSet& set = GetBorderSet(borders);
        int32_t first = Index, last = Index;
        // Neighbouring paragraphs with a common border share one div. For a run from 4 to 6 it
        // opens at 4 and closes after 6, and those between may get a dividing line.
        GetBorderRunExtent(Doc, Index, first, last);
        lastOfBorderRun = Index == last;
        if (Index == first) {
            Emit("<div style=\"" + BorderSetCss(set.B[bdLeft], set.B[bdRight], set.B[bdTop], set.B[bdBottom]) +
                 PaddingCss(set.B[bdTop].Spacing, set.B[bdRight].Spacing, set.B[bdBottom].Spacing,
                            set.B[bdLeft].Spacing) +
                 "\">\r\n");
        } else if (set.B[bdBetween].Style != bsNone && set.B[bdBetween].Style != BorderStyleUnset) {
            Emit("<div style=\"" + BorderCss("border-top", set.B[bdBetween]) + "padding-bottom:" +
                 TwipsToPt(set.B[bdBetween].Spacing) + "\"></div>\r\n");
        }
    }
    const int32_t shading = IsParAttrUndefined(F, ppShading) ? ColorAuto : GetParAttr(F, ppShading);
    // Opened inside the border div, so it has to be closed first at the end.
    if (shading != ColorAuto) Emit("<div style=\"background:" + ColorToHTML(shading) + "\">\r\n");

    TParFormat eff = EffectiveParFormat(Index);
    // The line-spacing rule and value are one declaration.
    const bool lineDiffers =
        GetParAttr(eff, ppLineSpacing) != GetParAttr(BaseParFormat, ppLineSpacing) ||
        GetParAttr(eff, ppLineMultiple) != GetParAttr(BaseParFormat, ppLineMultiple);
    TParFormat diff = eff;
    UndefineEqualParProps(diff, BaseParFormat);
    // Spacing and rule are copied together because ParFormatCss needs both. With 360 as a multiple
    // over a base of 240, the spacing alone would come out as 1 instead of 1.5.
    if (lineDiffers) {
        CopyParAttr(diff, ppLineSpacing, eff);
        CopyParAttr(diff, ppLineMultiple, eff);
    }
    const std::string css = ParFormatCss(diff);
    ParOpenTag = css.empty() ? "<p>" : "<p style=\"" + css + "\">";
    Emit(ParOpenTag);
    // Means that no rule has reopened the paragraph; no real output position can equal it.
    RuleReopenAt = SIZE_MAX;

    const uint8_t* d = static_cast<const uint8_t*>(par.Content.Data());
    const int32_t len = par.Content.Length();
    // The piece of the paragraph the range covers.
    int32_t from = 0, to = len;
    const int32_t startChar = Index == FirstPar ? RangeStart : 0;
    const int32_t endChar = Index == LastPar && RangeEnd >= 0 ? RangeEnd : INT32_MAX;
    // Turns character positions into byte offsets, needed only where the range cuts into its first
    // or last paragraph.
    if (startChar > 0 || endChar != INT32_MAX) CharRangeBytes(par, startChar, endChar, from, to);

    // Shapes anchored here come before the text.
    if (from == 0)
        for (const TContentItem& it : TContentItems(d, to, 0))
            if (it.IsCode() && it.Code() == icMarkStart)
                if (TField* m = FieldOfHandle(it.Arg()); m && m->Kind == mkShapeAnchor)
                    if (TShape* shape = ShapeOfHandle(m->Shape)) WriteShape(*shape, false);

    Cur = DefaultCharFormat;
    Cur[cpColor] = ResolveAutoColor(Cur[cpColor], Index);
    // The start of a paragraph counts as after a break, so its leading spaces are kept.
    AfterBreak = true;
    // The number belongs to the start of the paragraph, so a piece that begins further in goes
    // without it.
    const bool listNumber = from == 0 && par.HasListNumber() && par.LabelPar->Content.Length() > 0;
    if (listNumber) {
        TPar& label = *par.LabelPar;
        WriteContent(label, Index, static_cast<const uint8_t*>(label.Content.Data()), 0, label.Content.Length(), true);
        FlushPendingText();
        // The label's formatting must not leak into the text, so the format starts afresh after
        // its pending text is out.
        Cur = DefaultCharFormat;
        Cur[cpColor] = ResolveAutoColor(Cur[cpColor], Index);
    }
    if (from > 0) {
        // The format in effect where the piece starts.
        for (const TContentItem& it : TContentItems(d, from, 0))
            if (it.IsCode() && it.Code() < CharPropCount)
                Cur[it.Code()] = it.Code() == cpColor ? ResolveAutoColor(it.Arg(), Index) : it.Arg();
    }
    WriteContent(par, Index, d, from, to, false);
    // Must come before the link is closed: the waiting text belongs inside it, and its formatting
    // depends on OpenLink.
    FlushPendingText();
    if (OpenLink) {
        Emit("</a>");
        OpenLink = nullptr;
    }
    // A rule that ended the paragraph leaves no empty paragraph behind.
    const bool emptyAfterRule = RuleReopenAt == Flushed + Out.size() && RuleReopenAt - ParOpenTag.size() >= Flushed;
    // Takes back a reopened tag that nothing followed, provided it is still in the buffer. With
    // 1000 bytes flushed, a reopening at 1500 and the tag <p>, Out is cut to 1500 - 3 - 1000 = 497
    // bytes.
    if (emptyAfterRule) Out.resize(RuleReopenAt - ParOpenTag.size() - Flushed);
    // A length of 1 or less means there is no text. The no-break space gives the paragraph a line
    // to show, in the font and size of its mark but without colour or underline.
    if (par.Length <= 1 && !listNumber) {
        TCharFormat mark = Cur;
        UndefineEqualCharProps(mark, BaseCharFormat);
        mark[cpColor] = PropUndefined;
        mark[cpUnderline] = PropUndefined;
        std::string open, close;
        CharFormatCss(mark, Index, open, close);
        Emit(open + "&nbsp;" + close);
    }
    if (!emptyAfterRule) Emit("</p>\r\n");
    if (shading != ColorAuto) Emit("</div>\r\n");
    if (lastOfBorderRun) Emit("</div>\r\n");
    FlushOut(false);
}

void THtmlWriter::WriteContent(TPar& par, int32_t index, const uint8_t* d, int32_t from, int32_t to, bool label)
{
    std::u16string run;
    // Counts characters from the start of the paragraph, even when writing begins further in,
    // because WriteTab passes this position to the tab hook.
    int32_t charIndex = 0;
    if (from > 0)
        for (const TContentItem& it : TContentItems(d, from, 0))
            if (it.IsChar()) ++charIndex;
    auto flushRun = [&] {
        if (run.empty()) return;
        AppendText(run.data(), run.size(), AfterBreak);
        AfterBreak = false;
        run.clear();
    };
    const TContentItems items(d, to, from);
    int32_t skipTo = -1; // items read ahead with a run of markers
    for (auto it = items.begin(); it != items.end(); ++it) {
        const TContentItem& item = *it;
        if (item.Offset < skipTo) continue;
        if (!item.IsCode()) {
            run.push_back(item.Unit());
            ++charIndex;
            continue;
        }
        // Gathered text must be added before the code is handled, since AppendText looks at the
        // current font.
        flushRun();
        const uint8_t code = item.Code();
        const int32_t arg = item.Arg();
        if (code < CharPropCount) {
            // Text already pending belongs to the old format, so it goes out before Cur changes.
            FlushPendingText();
            Cur[code] = code == cpColor ? ResolveAutoColor(arg, index) : arg;
            continue;
        }
        if (code == icMarkStart || code == icMarkEnd) {
            FlushPendingText();
            // The format after a run of markers is the one their text takes.
            std::vector<std::pair<TField*, bool>> markers;
            auto at = it;
            // Assumes the markers reach the end; the loop lowers this when it meets an item that
            // is neither marker nor format code.
            skipTo = to;
            for (; at != items.end(); ++at) {
                const TContentItem& m = *at;
                const uint8_t c = m.IsCode() ? m.Code() : 0xFF;
                if (c == icMarkStart || c == icMarkEnd) {
                    if (TField* f = FieldOfHandle(m.Arg())) markers.push_back({f, c == icMarkStart});
                } else if (c < CharPropCount) {
                    Cur[c] = c == cpColor ? ResolveAutoColor(m.Arg(), index) : m.Arg();
                } else {
                    skipTo = m.Offset;
                    break;
                }
            }
            // Markers are written only after the format codes among them have been applied. For
            // marker, bold on, marker, x, both are written with bold in force, and the main loop
            // resumes at x.
            for (auto& [f, start] : markers) WriteFieldMarker(f, start);
            continue;
        }
        const bool isBreak = IsBreakCode(code, arg);
        switch (code) {
        case icSpecial:
            switch (arg) {
            case scColumnBreak:
            case scLineBreak:
            case scPageBreak: {
                Pending += "<br>";
                auto next = it;
                ++next;
                while (next != items.end() && (*next).IsCode() && !TPar::IsCharCode((*next).Code())) ++next;
                // A break directly followed by another, or by the paragraph mark, would leave an
                // empty line that browsers may not show, so a no-break space fills it. Codes that
                // take no character place are skipped in the search.
                if (next != items.end() && (*next).IsCode() && IsBreakCode((*next).Code(), (*next).Arg()))
                    Pending += "&nbsp;";
                break;
            }
            case scTab: WriteTab(par, charIndex); break;
            case scNoBreakSpace:
                if (!SuppressText) Pending += "&nbsp;";
                break;
            case scNoBreakHyphen:
                if (!SuppressText) AppendUtf8(Pending, 0x2011);
                break;
            case scOptHyphen:
                if (!SuppressText) Pending += "&shy;";
                break;
            case scNoteRef:
                // The mark is written only in the note stories and only once a note body is known.
                if (Story != stMain && NoteBody && !SuppressText) WriteNoteMark(NoteBody, nullptr);
                break;
            default: break;
            }
            break;
        case icObject:
            if (TShape* shape = ShapeOfHandle(arg)) WriteShape(*shape, label);
            break;
        default: break;
        }
        // Format codes and markers never get here, so they leave AfterBreak alone and spaces
        // behind them still count as leading.
        AfterBreak = isBreak;
        ++charIndex;
    }
    // Moves the last text into Pending; the caller still has to flush that.
    flushRun();
}

void THtmlWriter::WriteTab(TPar& par, int32_t charIndex)
{
    if (SuppressText) return;
    int leader = 0;
    const int32_t width = HtmlWriterHooks.TabWidth(Doc, par, charIndex, leader);
    // Without a usable width the tab shrinks to a single space.
    if (width <= 0) {
        Pending += "&nbsp;";
        return;
    }
    const char16_t ch = leader == 1 ? u'.' : leader == 2 ? u'-' : leader == 3 ? u'_' : u' ';
    int32_t charWidth = HtmlWriterHooks.CharWidth(Cur, ch);
    // Without a measured width, half the font size is assumed: 24 half-points are 240 twips, and
    // 24 * 5 gives 120.
    if (charWidth <= 0) charWidth = std::max(1, (Cur[cpSize] != PropUndefined ? Cur[cpSize] : 24) * 5);
    // Fills the tab with whole characters, at least one. A width of 720 twips with 120 per
    // character gives six.
    const int32_t n = std::max(1, width / charWidth);
    for (int32_t i = 0; i < n; ++i) {
        if (ch == u' ') Pending += "&nbsp;";
        else Pending.push_back(char(ch));
    }
}

uint8_t WriteHtml(TDocSaver& saver)
{
    try {
        // A new writer for each save, so fonts, note numbers and base formats do not carry over.
        // Exceptions end here as result 2, while a finished page gives 0.
        THtmlWriter w(saver);
        return w.Write();
    } catch (...) {
        return 2;
    }
}

// Saving through DocIOHooks reaches this writer only after this has been called.
void RegisterHtmlWriter() { DocIOHooks.WriteHtml = WriteHtml; }
