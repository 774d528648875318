// The DOCX reader's body: paragraphs and runs, fields, bookmarks and
// hyperlinks, footnotes and endnotes, headers and footers, sections and
// text boxes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TableRows.h"
#include "formats/markup/DOCX.h"
#include "formats/markup/DOCXReaderState.h"
#include "formats/markup/XML.h"
#include "formats/native/DocLoader.h"
#include "formats/native/FontRefs.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"
#include "platform/HexDigits.h"

namespace {

// Elements nested deeper than this are read as their text alone, so that
// input cannot exhaust the stack.
constexpr int MaxElementDepth = 160;

// Only A to Z is folded, other letters stay as they are. The result is the key for BookmarkNames,
// so "Intro1" and "INTRO1" both become "intro1" and count as one name.
std::u16string FoldName(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return out;
}

// Tests property numbers by range, so it depends on the order of the cp constants: one added
// inside either range becomes a toggle too. ApplyRunFormat uses it to bring a character style's
// value to 0 or 1.
bool IsToggleProp(int i) { return (i >= cpBold && i <= cpDoubleStrike) || (i >= cpSmallCaps && i <= cpEngrave); }

// The last character code of a paragraph's stream: its byte offset, or -1.
int32_t LastCharCodeOffset(const TPar* par)
{
    const uint8_t* d = par->Content.Data();
    int32_t end = par->Content.Length();
    // Steps back one whole code at a time over format and marker codes. Plain text at the end
    // stops the walk, so a character code that stands before text is not found and the result is
    // -1.
    while (end >= InlineCodeSize && TPar::CodeEndsAt(d, end) && TPar::IsCodeAt(d + end - InlineCodeSize)) {
        const uint8_t code = TPar::CodeOf(d + end - InlineCodeSize);
        if (TPar::IsCharCode(code)) return end - InlineCodeSize;
        end -= InlineCodeSize;
    }
    return -1;
}

// Sees the mark even with format or marker codes after it, such as the end of a bookmark. Notes
// and headers ask this before adding a mark of their own, so the last paragraph does not get two.
bool EndsWithParMark(const TPar* par)
{
    const int32_t at = LastCharCodeOffset(par);
    if (at < 0) return false;
    const uint8_t* p = par->Content.Data() + at;
    return TPar::CodeOf(p) == icSpecial && TPar::ArgOf(p) == scParMark;
}

// A story of its own for a note, header or footer, with the document's
// paragraph list and the reader's place saved around it.
class TStoryScope {
public:
    // The outer state is saved in the initialiser list, before the body replaces it. The list,
    // current paragraph and flags all belong to the reader as a whole, so scopes have to nest
    // strictly.
    TStoryScope(TDocxReader& r, bool tablesPlain) : R(r), SavedPars(r.Doc.Paragraphs), SavedCur(r.L.CurPar),
                                                    SavedPart(r.Cur), SavedInPar(r.InPar), SavedCnf(r.Cnf)
    {
        if (tablesPlain) r.Doc.PushFlagOn(dfNoTables);
        else r.Doc.PushFlagOff(dfNoTables);
        Story = AcquireList();
        TPar* first = NewParagraph(&r.Doc);
        SetParFormatDefault(first->Format);
        Story->Add(first);
        // From here the story is the document's paragraph list. CustomMarkStory and
        // BookmarkStories are compared with this list to keep a marker's two ends in one story.
        r.Doc.Paragraphs = TListOf<TPar>(Story);
        r.L.CurPar = first;
        // Stories are read from inside a run, while the outer paragraph still has InPar set.
        // ReadParagraph returns at once when it is set, so without this the story would lose its
        // paragraphs.
        r.InPar = false;
        r.Cnf.clear();
    }
    // Runs on exceptions too. Paragraphs that were handed over have left Story by then, so only
    // those nobody took are freed, and the flag pushed by the constructor is popped last.
    ~TStoryScope()
    {
        Restore();
        if (Story) {
            Story->FreeObjects();
            Story->Release();
        }
        R.Doc.PopFlag();
    }
    TStoryScope(const TStoryScope&) = delete;
    TStoryScope& operator=(const TStoryScope&) = delete;

    // Only assigns the saved values, so it may run early and again in the destructor. The pushed
    // table flag is not touched here; it stays until the scope ends.
    void Restore()
    {
        R.Doc.Paragraphs = SavedPars;
        R.L.CurPar = SavedCur;
        R.Cur = SavedPart;
        R.InPar = SavedInPar;
        R.Cnf = SavedCnf;
    }
    // Drops the empty paragraph the last paragraph end left, keeping its codes.
    void DropTrailingEmpty()
    {
        const int n = Story->Count();
        // A story keeps at least one paragraph, because the callers go on to use its last one.
        if (n < 2) return;
        TPar* last = Story->Obj<TPar>(n - 1);
        TPar* before = Story->Obj<TPar>(n - 2);
        // An empty paragraph after a table paragraph stays, so that its codes do not move into the
        // table.
        if (last->Length != 0 || GetParAttr(before->Format, ppInTable) > 0) return;
        // Length counts characters, so a paragraph of length 0 can still hold codes such as a
        // bookmark's end; dropping them would leave that marker open.
        before->Content.AddMemory(&last->Content);
        before->ContentChanged();
        Story->Delete(n - 1);
        delete last;
    }
    // Hands the paragraphs to the loader's story list (0 footnotes, 1 endnotes, 2 headers and footers).
    void HandOver(int which)
    {
        // The list is made when the first story of its kind arrives. Clearing Story afterwards
        // passes ownership on: the destructor then finds nothing to free.
        TList*& list = R.L.StoryPars[which];
        if (!list) list = AcquireList();
        for (int i = 0; i < Story->Count(); ++i) list->Add(Story->Get(i));
        Story->Clear();
    }

    TList* Story = nullptr;

private:
    TDocxReader& R;
    TListOf<TPar> SavedPars;
    TPar* SavedCur;
    TDocxPart* SavedPart;
    bool SavedInPar;
    std::string SavedCnf;
};

}

int32_t TDocxReader::CurParIndex() const { return ::CurParIndex(L); }

bool TDocxReader::BreaksAllowed(const TDocxBlock& b) const
{
    // Section, page and column breaks belong to body text outside tables, and when pasting the
    // place pasted into counts as well. Where this is false, EndParagraph writes a plain paragraph
    // mark and ReadRun a line break.
    return Cur == Main && b.TableDepth == 0 && !InNote && !InHeader &&
           !(PasteTarget & (ptNoteOrHeaderStory | ptTableCell));
}

// ---- blocks and the dispatcher ----------------------------------------------------------

void TDocxReader::ReadBlock(const TXML* node, bool progress)
{
    // Each block has its own stack of open fields, so a field begun in a note or text box cannot
    // be ended by a field character outside it.
    TDocxBlock b;
    const int n = node->Count();
    for (int i = 0; i < n; ++i) {
        // ReadParagraph needs the following element to decide whether a deleted mark can join two
        // paragraphs. NullXmlNode stands for "none", so its name and children can be asked for
        // without a test.
        NextSibling = i + 1 < n ? node->Child(i + 1) : NullXmlNode;
        ReadElement(node->Child(i), b);
        // Reports at every 256th child: with 1000 children at 0, 256, 512 and 768, each scaled to
        // the file size.
        if (progress && (i & 255) == 0) DocServices.Progress(L.FileSize * i / n);
    }
    // Fields still open at the end of a block end there.
    while (!b.Fields.empty()) {
        // EndComplexField pops one level per call, innermost first, which is what ends this loop.
        b.Fields.back().Collecting = false;
        EndComplexField(b);
    }
}

void TDocxReader::ReadChildren(const TXML* node, TDocxBlock& b)
{
    // Goes on in the caller's block, unlike ReadBlock, so fields, table depth and run format carry
    // through wrapper elements.
    const int n = node->Count();
    for (int i = 0; i < n; ++i) {
        NextSibling = i + 1 < n ? node->Child(i + 1) : NullXmlNode;
        ReadElement(node->Child(i), b);
    }
}

void TDocxReader::ReadFlattened(const TXML* node, TDocxBlock& b)
{
    // An explicit stack of node and next child index replaces recursion, so the depth of the input
    // costs heap memory and not call stack.
    std::vector<std::pair<const TXML*, int>> stack{{node, 0}};
    while (!stack.empty()) {
        auto& [n, i] = stack.back();
        if (i >= n->Count()) {
            stack.pop_back();
            continue;
        }
        // The child is fetched and the index moved on before emplace_back below, which may move
        // the pairs that n and i refer to.
        const TXML* c = n->Child(i++);
        if (FindDocxElement(c->Name) == dx_t) ReadText(c->Text, b);
        else stack.emplace_back(c, 0);
    }
}

void TDocxReader::ReadElement(const TXML* node, TDocxBlock& b)
{
    if (Depth >= MaxElementDepth) {
        ReadFlattened(node, b);
        return;
    }
    // Depth keeps counting through notes, headers and text boxes, since these are read from within
    // an element of the outer text.
    ++Depth;
    switch (FindDocxElement(node->Name)) {
    case dx_p: ReadParagraph(node, b); break;
    case dx_r: ReadRun(node, b); break;
    case dx_t: ReadText(node->Text, b); break;
    case dx_bookmarkStart: ReadBookmarkStart(node); break;
    case dx_bookmarkEnd: ReadBookmarkEnd(node); break;
    case dx_fldSimple: ReadSimpleField(node, b); break;
    case dx_hyperlink: ReadHyperlink(node, b); break;
    case dx_sectPr:
        // This is the section element that stands outside a paragraph, for the last section. One
        // inside paragraph properties is handled by EndParagraph. In other stories it would
        // overwrite the body's last section.
        if (Cur == Main && !InNote && !InHeader) ReadSectionProps(node);
        break;
    case dx_tbl: ReadTable(node, b); break;
    case dx_tr: ReadRow(node, b); break;
    case dx_tc: ReadCell(node, b); break;
    default:
        // Text moved away is read where it went to, as deleted text is left out.
        if (node->Name != "w:moveFrom") ReadChildren(node, b);
        break;
    }
    --Depth;
}

// ---- paragraphs -------------------------------------------------------------------------

void TDocxReader::ApplyRunFormat(TDocxBlock& b)
{
    // Settles each property in turn: the run's own value, then the character style's, then b.Base.
    // Afterwards only what differs from b.Emitted is written. If Emitted has bold 0 and italic 0
    // and the run settles at bold 1 and italic 0, a single bold code is added.
    TCharFormat& r = b.Run;
    const auto* charStyles = static_cast<const TStyleList*>(L.Styles);
    // The style number may be undefined or outside the list; the run then goes without a character
    // style.
    const int cs = r[cpCharStyle];
    const TStyle* style = charStyles && cs >= 0 && cs < charStyles->Count() ? charStyles->Style(cs) : nullptr;
    for (int i = CharPropCount - 1; i >= 0; --i) {
        // Inside a table of contents the hyperlink style's underline and colour are passed over,
        // so these two come from b.Base and the entries look like the text around them.
        if (r[i] == PropUndefined && style && i != cpCharStyle && style->CharFormat[i] != PropUndefined &&
            !((i == cpUnderline || i == cpColor) && TocFields > 0 && cs == HyperlinkCharStyle)) {
            const int32_t v = style->CharFormat[i];
            r[i] = IsToggleProp(i) ? (v != 0 ? 1 : 0) : v;
        }
        // Leaves no property undefined as long as b.Base has none, which ReadParagraph sees to.
        if (r[i] == PropUndefined) r[i] = b.Base[i];
    }
    TPar* par = L.CurPar;
    for (int i = CharPropCount - 1; i >= 0; --i)
        if (r[i] != b.Emitted[i]) {
            // Emitted mirrors what the codes in the current paragraph already say. Code that moves
            // to another paragraph has to reset it first, or formats the new stream lacks would be
            // taken as written.
            par->AppendCode(uint8_t(i), r[i]);
            b.Emitted[i] = r[i];
        }
}

void TDocxReader::ReadParagraph(const TXML* node, TDocxBlock& b)
{
    // A paragraph nested directly in another is skipped. Those in notes, headers and text boxes
    // get through because TStoryScope clears InPar.
    if (InPar) return;
    InPar = true;
    // Taken now because reading the children overwrites NextSibling.
    const TXML* next = NextSibling ? NextSibling : NullXmlNode;
    NextSibling = NullXmlNode;
    const std::string savedCnf = Cnf;
    TPar* par = L.CurPar;
    // Text is already here when the previous paragraph was a drop cap or had its mark deleted.
    // This element then goes on in the same TPar.
    const bool continued = par->Length > 0;
    const TParFormat before = par->Format;

    const TXML* pPr = node->FindChild("w:pPr");
    TParFormat f;
    SetParFormatUndefined(f);
    // Cleared before the properties are read, so that values of an earlier paragraph cannot turn
    // this one into a drop cap.
    DropKind = DropLines = DropDistance = DropHeight = 0;
    OwnPPr = true;
    ReadParProps(f, pPr, true);
    OwnPPr = false;
    // A missing, negative or unknown style number falls back to style 0, so st can index StylePar
    // below.
    int st = IsParAttrUndefined(f, ppStyle) ? 0 : std::max(0, GetParAttr(f, ppStyle));
    if (st >= int(StylePar.size())) st = 0;
    if (!StylePar.empty()) {
        const TParFormat& sf = StylePar[size_t(st)];
        // The order of the merges is the order of precedence: the paragraph's own properties, its
        // style, the style's list level, the table's conditional format, and last the document
        // defaults.
        MergeDocxParFormat(f, sf);
        if (!IsParAttrUndefined(sf, ppList)) {
            // Reduced to the list and level alone, so that MergeListLevel yields just what the
            // list level brings. It is merged after the style, whose own values therefore win.
            TParFormat levelOf = sf;
            SetParFormatUndefined(levelOf);
            CopyParAttr(levelOf, ppList, sf);
            if (!IsParAttrUndefined(sf, ppListLevel)) CopyParAttr(levelOf, ppListLevel, sf);
            MergeListLevel(levelOf);
            MergeDocxParFormat(f, levelOf);
        }
    }
    // Conditional table formats apply at the first table level only. AccumulateCnf changes Cnf,
    // which is why it is saved above and put back at the end.
    if (b.TableDepth == 1) {
        AccumulateCnf(pPr);
        ApplyConditional(b, "w:pPr", &f, nullptr, nullptr, nullptr);
    }
    MergeDocxParFormat(f, L.DefaultParFormat);
    DropClearedTabs(f);
    // In a joined paragraph the page break setting of the first part holds, since the break comes
    // before the whole of it.
    if (continued) CopyParAttr(f, ppPageBreakBefore, before);
    // Set once more after the merges, so the paragraph carries the checked style number.
    SetParAttr(f, ppStyle, st);
    par->Format = f;

    b.Base = st < int(StyleChar.size()) ? StyleChar[size_t(st)] : L.DefaultCharFormat;
    // Fills the gaps the style leaves; ApplyRunFormat relies on a base without undefined
    // properties.
    FillUndefinedCharProps(b.Base, L.DefaultCharFormat);
    // Holds for a continued paragraph too: the drop cap and deleted mark branches below bring the
    // stream back to the default format before leaving it.
    SetCharFormatDefault(b.Emitted);
    b.Run = b.Base;
    ApplyRunFormat(b);

    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        // The properties were read above. Passed on here, a section element in them would reach
        // ReadSectionProps before the paragraph's text was read.
        if (c != pPr) ReadElement(c, b);
    }

    // Fetched again, because a text box among the children ends the paragraph and starts a new
    // one.
    par = L.CurPar;
    if ((DropKind == 1 || DropKind == 2) && par->Length > 0 && b.TableDepth == 0 && !InNote && !InHeader &&
        !(PasteTarget & (ptNoteOrHeaderStory | ptTableCell))) {
        // No paragraph end is written: the marker follows the letters, and the next paragraph
        // element adds its text to this same TPar. Lines are held to 0 to 10 and the distance to 0
        // to 31680.
        AddDropCapMarker(L, *par, uint8_t(DropKind), uint8_t(std::clamp(DropLines, 0, 10)),
                         int16_t(std::clamp(DropDistance, 0, 31680)), par->Format);
        // Returns the stream to the default run format, from which the next paragraph's codes are
        // worked out.
        AppendFormatChanges(par->Content, DefaultCharFormat, nullptr);
        par->ContentChanged();
        DropKind = 0;
    } else if (pPr->FindChild("w:rPr")->FindChild("w:del") != NullXmlNode && next->Name == "w:p" &&
               pPr->FindChild("w:sectPr") == NullXmlNode) {
        // Deleted text is left out, so a deleted mark is too: the next paragraph goes on in this one,
        // from the default run format its own runs are read against.
        TCharFormat reset;
        SetCharFormatDefault(reset);
        for (int i = CharPropCount - 1; i >= 0; --i)
            if (reset[i] != b.Emitted[i]) par->AppendCode(uint8_t(i), reset[i]);
    } else {
        EndParagraph(b, pPr);
    }
    Cnf = savedCnf;
    InPar = false;
}

void TDocxReader::EndParagraph(TDocxBlock& b, const TXML* pPr)
{
    // The mark has a format of its own. Starting from undefined lets the table's conditional
    // format and the mark's own properties show, with gaps filled from b.Base; the codes have to
    // come before the mark.
    SetCharFormatUndefined(b.Run);
    if (b.TableDepth == 1) ApplyConditional(b, "w:rPr", nullptr, &b.Run, nullptr, nullptr);
    ReadRunProps(b.Run, pPr->FindChild("w:rPr"));
    ApplyRunFormat(b);
    const TXML* sectPr = pPr->FindChild("w:sectPr");
    TPar* par = L.CurPar;
    if (sectPr != NullXmlNode && BreaksAllowed(b)) {
        // ReadSectionProps fills the last section in the list, so it has to run before the new
        // section is added below.
        ReadSectionProps(sectPr);
        TSection* last = Doc.Sections.At(Doc.Sections->Count() - 1);
        // The section end takes the place of the paragraph mark and names the section it closes.
        // What follows belongs to the new last section.
        par->AppendCode(icSectionEnd, last->Handle);
        auto* next = new TSection(&Doc);
        next->SetDefaults();
        Doc.Sections->Add(next);
        Doc.SetFlag(dfSectionRangesStale, true);
    } else {
        par->AppendCode(icSpecial, scParMark);
    }
    PlaceShapeText(L, PendingShapeText);
    // The new paragraph takes over this format for now; the next paragraph element replaces it. At
    // the end of a story it is the empty one that DropTrailingEmpty removes.
    StartNewParagraph(L, par->Format);
}

// ---- runs and text ----------------------------------------------------------------------

void TDocxReader::CloseCustomMark()
{
    // Its end never goes into another story than its start.
    if (!CustomMarkRef || Doc.Paragraphs != CustomMarkStory) return;
    // ReadText and ReadSym call this after adding their text, so the custom mark lies between the
    // reference's start and end. While another story is being read the reference stays pending.
    L.CurPar->AppendCode(icMarkEnd, CustomMarkRef->Handle);
    CustomMarkRef = nullptr;
}

void TDocxReader::ReadText(const std::u16string& text, TDocxBlock& b)
{
    (void)b;
    TPar* par = L.CurPar;
    size_t runStart = 0;
    // Runs hold no character below 0x20, so they go into the stream as they stand.
    auto flush = [&](size_t end) {
        if (end <= runStart) return;
        par->Content.AddWideText(std::u16string_view(text).substr(runStart, end - runStart));
        // The text goes straight into Content, so the length and the change notice are looked
        // after here.
        par->Length += int32_t(end - runStart);
        par->ContentChanged();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Plain characters are gathered and copied in one piece. The no-break space, soft hyphen,
        // no-break hyphen and control characters interrupt them. For a, b, U+2011, c, d: flush(2)
        // writes "ab", runStart becomes 3, and the final flush(5) writes "cd".
        if (c >= 0x20 && c != 0x00A0 && c != 0x00AD && c != 0x2011) continue;
        flush(i);
        runStart = i + 1;
        if (const uint8_t special = GetSpecialCharCode(c)) par->AppendCode(icSpecial, special);
        // Other control characters would read as paragraph, cell or section ends.
    }
    flush(text.size());
    // Comes after the last flush, so a pending custom note mark ends behind this text and not in
    // the middle of it.
    CloseCustomMark();
}

void TDocxReader::ReadSym(const TXML* node, TDocxBlock& b)
{
    const std::u16string_view* font = DocxAttr(node, "w:font");
    if (!font) return;
    int32_t code = PropUndefined;
    const std::u16string_view hex = AttrOrEmpty(node, "w:char");
    // Up to 8 hex digits fit the 32-bit value, of which the low 16 bits are kept: "F0B7" and
    // "1F0B7" both give 0xF0B7. One bad digit leaves the code undefined and no character is added.
    if (!hex.empty() && hex.size() <= 8) {
        uint32_t v = 0;
        bool ok = true;
        for (char16_t c : hex) {
            const int d = HexDigitValue(c);
            if (d < 0) {
                ok = false;
                break;
            }
            v = v << 4 | uint32_t(d);
        }
        if (ok) code = int32_t(v & 0xFFFF);
    }
    TPar* par = L.CurPar;
    // The font the stream is in now. It is written again after the symbol, so b.Emitted stays true
    // without being changed.
    const int32_t runFont = b.Emitted[cpFont];
    par->AppendCode(cpFont, FindRegFontHandle(std::u16string(*font), runFont));
    // Codes below 0x20 would read as cell ends or section breaks.
    if (code != PropUndefined && code >= 0x20) par->AppendText(std::u16string(1, char16_t(code)));
    par->AppendCode(cpFont, runFont);
    CloseCustomMark();
}

void TDocxReader::ReadRun(const TXML* node, TDocxBlock& b)
{
    // Starts from the paragraph's base, so nothing of the previous run's format carries over to a
    // run without properties of its own.
    b.Run = b.Base;
    if (b.TableDepth == 1) ApplyConditional(b, "w:rPr", nullptr, &b.Run, nullptr, nullptr);
    ApplyRunFormat(b);
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        const int e = FindDocxElement(c->Name);
        switch (e) {
        case dx_rPr:
            // The base set above would hide the character style, which only fills undefined
            // properties. So the run starts again from undefined once it has properties.
            SetCharFormatUndefined(b.Run);
            if (b.TableDepth == 1) ApplyConditional(b, "w:rPr", nullptr, &b.Run, nullptr, nullptr);
            ReadRunProps(b.Run, c);
            ApplyRunFormat(b);
            break;
        case dx_t: ReadText(c->Text, b); break;
        case dx_tab:
        case dx_ptab: L.CurPar->AppendCode(icSpecial, scTab); break;
        case dx_br: {
            const std::u16string_view type = AttrOrEmpty(c, "w:type");
            int kind = type == u"page" ? scPageBreak : type == u"column" ? scColumnBreak : scLineBreak;
            // Page and column breaks become line breaks in tables, notes and headers.
            if (kind != scLineBreak && !BreaksAllowed(b)) kind = scLineBreak;
            L.CurPar->AppendCode(icSpecial, kind);
            break;
        }
        case dx_noBreakHyphen: L.CurPar->AppendCode(icSpecial, scNoBreakHyphen); break;
        case dx_softHyphen: L.CurPar->AppendCode(icSpecial, scOptHyphen); break;
        case dx_footnoteRef:
        case dx_endnoteRef: L.CurPar->AppendCode(icSpecial, scNoteRef); break;
        case dx_footnoteReference: ReadNote(c, 1); break;
        case dx_endnoteReference: ReadNote(c, 2); break;
        case dx_fldChar: ReadFieldChar(c, b); break;
        case dx_instrText:
            // Instruction text may come in several runs, so it is appended. It goes to the
            // innermost open field, and only while some open field is still collecting; otherwise
            // it is dropped.
            for (auto it = b.Fields.rbegin(); it != b.Fields.rend(); ++it)
                if (it->Collecting) {
                    b.Fields.back().Instruction += c->Text;
                    break;
                }
            break;
        case dx_pgNum:
            // The field gets "1" as its result, so it encloses some text.
            if (TField* f = CreateFieldFromCode(L, ftPage, u"PAGE", false)) {
                L.CurPar->AppendText(u"1");
                CloseMarker(f, false);
            }
            break;
        case dx_sym: ReadSym(c, b); break;
        case dx_drawing:
            // Text boxes come first; the element is read as a picture only when it holds none.
            if (!ReadTextBoxesIn(c, b)) ReadDrawing(c, b);
            break;
        case dx_object:
        case dx_pict:
            if (ReadTextBoxesIn(c, b)) break;
            if (TShape* shape = ReadVmlShape(c)) AppendInlineShape(shape);
            break;
        default:
            if (c->Name == "w:cr") {
                L.CurPar->AppendCode(icSpecial, scLineBreak);
                break;
            }
            // The base text shows; the annotation above it the model has no place for.
            if (c->Name == "w:ruby") {
                ReadElement(c->FindChild("w:rubyBase"), b);
                ApplyRunFormat(b);
                break;
            }
            if (c->Name == "mc:AlternateContent") {
                // The shape branch first; the VML copy of the same boxes only without it.
                bool read = false;
                // Stops at the first choice that yields text boxes, so the same boxes are not read
                // twice.
                for (int i = 0; i < c->Count() && !read; ++i)
                    if (c->Child(i)->Name == "mc:Choice") read = ReadTextBoxesIn(c->Child(i), b);
                if (read || ReadTextBoxesIn(c->FindChild("mc:Fallback"), b)) break;
                if (ReadAlternatePicture(c, b)) break;
            }
            // Anything else, including an alternate content with neither boxes nor a picture, goes
            // to the dispatcher, which reads its children.
            ReadElement(c, b);
            break;
        }
    }
}

// Other writers wrap plain pictures in a choice needing shape support, with a VML copy as the
// fallback; the picture is taken from whichever branch holds one we can read.
bool TDocxReader::ReadAlternatePicture(const TXML* alternate, TDocxBlock& b)
{
    for (int i = 0; i < alternate->Count(); ++i) {
        const TXML* choice = alternate->Child(i);
        if (choice->Name != "mc:Choice") continue;
        const TXML* drawing = choice->FindChild("w:drawing");
        const TXML* frame = drawing->FindChild("wp:inline");
        if (frame == NullXmlNode) frame = drawing->FindChild("wp:anchor");
        // A missing step gives NullXmlNode, whose children are NullXmlNode again, so the chain
        // needs no test until its end.
        const TXML* blip = frame->FindChild("a:graphic")
                               ->FindChild("a:graphicData")
                               ->FindChild("pic:pic")
                               ->FindChild("pic:blipFill")
                               ->FindChild("a:blip");
        if (blip == NullXmlNode) continue;
        ReadDrawing(drawing, b);
        return true;
    }
    const TXML* fallback = alternate->FindChild("mc:Fallback");
    // Reached only if no choice holds a picture. An element that gives no shape lets the next name
    // be tried, and false leaves the caller to read the children as usual.
    for (const char* name : {"w:pict", "w:object"}) {
        const TXML* pict = fallback->FindChild(name);
        if (pict == NullXmlNode) continue;
        if (TShape* shape = ReadVmlShape(pict)) {
            AppendInlineShape(shape);
            return true;
        }
    }
    return false;
}

// ---- markers ----------------------------------------------------------------------------

void TDocxReader::CloseMarker(TField* f, bool intoPrevious)
{
    // Taken off the open list first, so a later end with the same bookmark id cannot close this
    // marker again.
    L.OpenMarkers->Remove(f);
    TPar* target = L.CurPar;
    if (intoPrevious) {
        const int at = CurParIndex();
        // The first paragraph has none before it, so there the end stays in the current one.
        if (at > 0) target = Doc.Paragraphs.At(at - 1);
    }
    target->AppendCode(icMarkEnd, f->Handle);
    Doc.SetFlag(dfFieldIndexStale, true);
}

void TDocxReader::ReadBookmarkStart(const TXML* node)
{
    // Start and end are both skipped in headers and footers. If only starts were, an end there
    // could close a body bookmark with the same id.
    if (InHeader || (PasteTarget & ptHeaderFooter)) return;
    const std::u16string_view* name = DocxAttr(node, "w:name");
    if (!name || name->empty()) return;
    // Collects the names already in the document on first use, so bookmarks read into a document
    // that has some do not clash with them.
    if (BookmarkNames.empty()) {
        for (int i = 0; i < Doc.Markers->Count(); ++i) {
            const TField* m = Doc.Markers.At(i);
            if (m->Kind == mkBookmark) BookmarkNames.insert(FoldName(m->Text));
        }
        // Keeps the set from being empty, so the scan runs once even if the document has no
        // bookmarks. Empty names were turned away above, so this entry blocks none.
        BookmarkNames.insert(std::u16string());
    }
    // The first bookmark of a name wins. A later one gets no marker, and its end then finds no
    // open bookmark of its own.
    if (!BookmarkNames.insert(FoldName(*name)).second) return;
    TField* f = NewBookmarkField(*name);
    // The file's id is kept here because the end element is matched by it.
    f->Number = DocxIntAttrOr(node, "w:id", 0);
    Doc.Markers->Add(f);
    L.OpenMarkers->Add(f);
    BookmarkStories[f] = Doc.Paragraphs;
    SetDocPos(CurParIndex(), L.CurPar->Length, f->Range.Start);
    L.CurPar->AppendCode(icMarkStart, f->Handle);
    Doc.SetFlag(dfFieldIndexStale, true);
}

void TDocxReader::ReadBookmarkEnd(const TXML* node)
{
    if (InHeader || (PasteTarget & ptHeaderFooter)) return;
    const int32_t id = DocxIntAttrOr(node, "w:id", 0);
    // Searches from the latest, so if two open bookmarks share an id the one opened last is
    // closed.
    for (int i = L.OpenMarkers->Count() - 1; i >= 0; --i) {
        TField* f = L.OpenMarkers->Obj<TField>(i);
        if (f->Kind != mkBookmark || f->Number != id) continue;
        // A bookmark never ends in another story than the one it started in.
        if (BookmarkStories[f] != Doc.Paragraphs) return;
        // An end met before any text belongs behind the paragraph just finished: begun in
        // paragraph 3 and ended at the very start of 4, the bookmark ends in 3. If it also starts
        // in this paragraph the end stays here, or it would come before its start.
        const bool previous = L.CurPar->Length == 0 && !ParStartsWithMarker(L, f->Handle);
        CloseMarker(f, previous);
        return;
    }
}

TField* TDocxReader::MakeField(std::u16string_view instruction)
{
    TField* f = BeginField(L, instruction, 255, false);
    // While this count is above zero ApplyRunFormat treats hyperlinks as entries of a table of
    // contents. ReadSimpleField and EndComplexField count it down when the field closes.
    if (f && f->FieldType == ftToc) ++TocFields;
    return f;
}

void TDocxReader::ReadSimpleField(const TXML* node, TDocxBlock& b)
{
    TField* f = MakeField(AttrOrEmpty(node, "w:instr"));
    // Noted after the field has begun. If paragraph and length are unchanged once the children are
    // read, the result is empty and gets a space to enclose.
    const int32_t par = CurParIndex(), length = L.CurPar->Length;
    ReadChildren(node, b);
    // Without a field the children have still been read, so their text stays as ordinary text.
    if (!f) return;
    if (CurParIndex() == par && L.CurPar->Length == length) L.CurPar->AppendText(u" ");
    if (f->FieldType == ftToc && TocFields > 0) --TocFields;
    CloseMarker(f, false);
}

void TDocxReader::ReadHyperlink(const TXML* node, TDocxBlock& b)
{
    // Stays empty without a relationship, as for a link to a place in the same document, which has
    // only its anchor.
    std::u16string address;
    if (const std::u16string_view* id = DocxAttr(node, "r:id"))
        if (TXML* rel = Rel(*id)) address = AttrOrEmpty(rel, "Target");
    const std::u16string instruction =
        BuildHyperlinkInstruction(address, AttrOrEmpty(node, "w:anchor"), AttrOrEmpty(node, "w:tooltip"));
    TField* f = CreateFieldFromCode(L, ftHyperlink, instruction, false);
    const int32_t par = CurParIndex(), length = L.CurPar->Length;
    ReadChildren(node, b);
    if (!f) return;
    if (CurParIndex() == par && L.CurPar->Length == length) L.CurPar->AppendText(u" ");
    CloseMarker(f, false);
}

void TDocxReader::ReadFieldChar(const TXML* node, TDocxBlock& b)
{
    const std::u16string_view type = AttrOrEmpty(node, "w:fldCharType");
    const int v = FindDocxValue(type);
    if (v == dv_begin) {
        // A damaged file cannot open fields without end.
        if (b.Fields.size() >= 64) return;
        b.Fields.emplace_back();
        return;
    }
    // A separator or end without an open field is ignored.
    if (b.Fields.empty()) return;
    if (v == dv_separate) {
        TDocxFieldLevel& level = b.Fields.back();
        // Only the first separator counts; a second one must not create the field again.
        if (!level.Collecting) return;
        level.Collecting = false;
        bool outerCollecting = false;
        for (const TDocxFieldLevel& l : b.Fields) outerCollecting = outerCollecting || l.Collecting;
        // A field inside another's instruction gets no field of its own, as its result would fall
        // into the outer instruction. With a PAGE field inside an IF that is still collecting,
        // PAGE is passed over here.
        if (!outerCollecting && !level.Field) {
            level.Field = MakeField(level.Instruction);
            // Marks where the result begins, so that EndComplexField can tell whether anything was
            // added.
            level.StartPar = CurParIndex();
            level.StartLength = L.CurPar->Length;
        }
    } else if (v == dv_end) {
        b.Fields.back().Collecting = false;
        EndComplexField(b);
    }
}

void TDocxReader::EndComplexField(TDocxBlock& b)
{
    // Moved out first, since pop_back destroys the level; the loop below then looks at the outer
    // levels only.
    TDocxFieldLevel level = std::move(b.Fields.back());
    b.Fields.pop_back();
    bool collecting = false;
    for (const TDocxFieldLevel& l : b.Fields) collecting = collecting || l.Collecting;
    if (collecting) return;
    TField* f = level.Field;
    if (f) {
        if (CurParIndex() == level.StartPar && L.CurPar->Length == level.StartLength) L.CurPar->AppendText(u" ");
    } else {
        // No separator was met, so the field is made here, at its end, from the instruction alone.
        f = MakeField(level.Instruction);
    }
    if (!f) return;
    if (f->FieldType == ftToc && TocFields > 0) --TocFields;
    // If the result closed with a paragraph end, the current paragraph is new and empty, and the
    // marker ends in the one before, keeping the new paragraph out of the field. An XE field ends
    // where it stands even in an empty paragraph.
    const bool here = L.CurPar->Length > 0 || CurParIndex() == 0 || f->FieldType == ftXE;
    CloseMarker(f, !here);
}

// ---- notes ------------------------------------------------------------------------------

void TDocxReader::ReadNote(const TXML* node, int kind)
{
    // A note is read from the main text only: not from another note, a header or footer, nor when
    // pasting into such a story.
    if (Cur != Main || InNote || InHeader || (PasteTarget & ptNoteOrHeaderStory)) return;
    TDocxPart* part = kind == 1 ? Footnotes : Endnotes;
    // A note has two markers: this one encloses the mark in the text, the body's encloses the
    // note's own paragraphs. Each points to the other through Partner.
    TField* ref = NewFieldOfKind(mkNoteRef);
    Doc.Markers->Add(ref);
    Doc.SetFlag(dfFieldIndexStale, true);
    int32_t custom = 0;
    ReadWOnOffAttr(node, "customMarkFollows", custom);
    TPar* par = L.CurPar;
    par->AppendCode(icMarkStart, ref->Handle);
    if (!custom) {
        // An automatic number is complete at once, with start, number and end together. A custom
        // mark is text still to come, so its end waits.
        ref->Flags |= mfAutoNumber;
        par->AppendCode(icSpecial, scNoteRef);
        par->AppendCode(icMarkEnd, ref->Handle);
    }

    InNote = true;
    TField* body = NewFieldOfKind(mkNoteBody);
    body->Partner = ref;
    ref->Partner = body;
    body->NoteKind = kind == 2 ? ntEndnote : ntFootnote;
    Doc.Markers->Add(body);
    try {
        TStoryScope scope(*this, false);
        // Has to be the first code of the story, so that the body marker encloses everything read
        // into it.
        L.CurPar->AppendCode(icMarkStart, body->Handle);
        const std::u16string_view id = AttrOrEmpty(node, "w:id");
        const TXML* note = NullXmlNode;
        if (part) {
            // Notes are found through an index of their ids (the first of an id counts).
            auto& index = NoteNodes[kind - 1];
            // The part is scanned at the first reference of each kind; later references only look
            // the id up.
            if (!NotesIndexed[kind - 1]) {
                NotesIndexed[kind - 1] = true;
                const char* name = kind == 1 ? "w:footnote" : "w:endnote";
                const TXML* root = part->Root;
                for (int i = 0; i < root->Count(); ++i) {
                    const TXML* n = root->Child(i);
                    if (n->Name == name) index.emplace(AttrOrEmpty(n, "w:id"), n);
                }
            }
            auto it = index.find(id);
            if (it != index.end()) note = it->second;
            // With Cur off Main, breaks, section properties and further notes are refused. The
            // scope puts it back.
            Cur = part;
        }
        // A missing part or unknown id leaves the empty node here. Nothing is read then, and the
        // note becomes a single space below.
        ReadBlock(note, false);
        scope.DropTrailingEmpty();
        TList* story = scope.Story;
        TPar* last = story->Obj<TPar>(story->Count() - 1);
        if (story->Count() == 1 && last->Length == 0) last->AppendText(u" ");
        // The story must not end inside a table. The paragraph mark comes next and the body's end
        // after it, so the marker covers the mark as well.
        SetParAttr(last->Format, ppInTable, 0);
        if (!EndsWithParMark(last)) last->AppendCode(icSpecial, scParMark);
        last->AppendCode(icMarkEnd, body->Handle);
        scope.HandOver(kind == 1 ? 0 : 1);
    } catch (...) {
        InNote = false;
        throw;
    }
    InNote = false;
    // A reference with a custom mark gets its end after the next text.
    if (custom) {
        // The scope has ended, so the main list is back. An earlier custom mark that got no text
        // is closed here before its place is taken.
        CloseCustomMark();
        CustomMarkRef = ref;
        CustomMarkStory = Doc.Paragraphs;
    }
}

// ---- headers and footers ------------------------------------------------------------------

void TDocxReader::ReadHeaderFooter(int slot, std::u16string_view relId)
{
    if (Cur != Main || InNote || InHeader || (PasteTarget & (ptNoteOrHeaderStory | ptTableCell))) return;
    TDocxPart* part = OpenPartByRelId(relId, true);
    // Without a part or content the section's slot keeps its value.
    if (!part || part->Root->Count() == 0) return;
    InHeader = true;
    // Owned here until it is added to the document's markers. The pointer is then set to null, so
    // the deletes below free only a field that was not used.
    TField* field = NewFieldOfKind(mkHeaderFooter);
    try {
        TStoryScope scope(*this, false);
        L.CurPar->AppendCode(icMarkStart, field->Handle);
        Cur = part;
        ReadBlock(part->Root, false);
        scope.DropTrailingEmpty();
        TList* story = scope.Story;
        TPar* last = story->Obj<TPar>(story->Count() - 1);
        // The start code does not count in Length, so a single paragraph of length 0 means an
        // empty header, which is left out.
        if (story->Count() > 1 || last->Length > 0) {
            SetParAttr(last->Format, ppInTable, 0);
            if (!EndsWithParMark(last)) last->AppendCode(icSpecial, scParMark);
            last->AppendCode(icMarkEnd, field->Handle);
            Doc.Markers->Add(field);
            Doc.SetFlag(dfFieldIndexStale, true);
            // Headers are read from ReadSectionProps, while the section they belong to is the
            // last. No section can be added meanwhile, as BreaksAllowed is false in a header.
            Doc.Sections.At(Doc.Sections->Count() - 1)->HeadersFooters[slot] = field->Handle;
            field = nullptr;
            scope.HandOver(2);
        }
    } catch (...) {
        InHeader = false;
        delete field;
        throw;
    }
    InHeader = false;
    delete field;
}

// ---- sections -----------------------------------------------------------------------------

void TDocxReader::ReadSectionProps(const TXML* node)
{
    EnsureDefaultSection(Doc);
    TSection& sec = *Doc.Sections.At(Doc.Sections->Count() - 1);
    TPageSetup& ps = sec.PageSetup;
    // The document's note settings come first; the section's own elements then change what they
    // name.
    sec.Footnotes = FootSettings;
    sec.Endnotes = EndSettings;
    constexpr int32_t MaxPage = 31680 * 4;
    // Holds lengths within 126720 either way, so absurd input cannot overflow later sums. The
    // default applies when the element is there without the attribute.
    auto len = [&](const TXML* c, const char* name, int32_t def) {
        return std::clamp(DocxIntAttrOr(c, name, def), -MaxPage, MaxPage);
    };
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* c = node->Child(i);
        switch (FindDocxElement(c->Name)) {
        case dx_pgSz:
            ps.Width = std::max(0, len(c, "w:w", 12240));
            ps.Height = std::max(0, len(c, "w:h", 15840));
            ps.Landscape = AttrOrEmpty(c, "w:orient") == u"landscape" ? 1 : 0;
            break;
        case dx_pgMar:
            // The sign of top and bottom margins is dropped, so -1440 is read as 1440; left and
            // right may stay negative.
            ps.TopMargin = std::abs(len(c, "w:top", 1440));
            ps.BottomMargin = std::abs(len(c, "w:bottom", 1440));
            ps.LeftMargin = len(c, "w:left", 1440);
            ps.RightMargin = len(c, "w:right", 1440);
            ps.HeaderDistance = std::clamp(len(c, "w:header", 720), 0, 31680);
            ps.FooterDistance = std::clamp(len(c, "w:footer", 720), 0, 31680);
            break;
        case dx_cols: {
            TSectionFormat& f = sec.Format;
            int32_t equal = 1;
            if (ReadWOnOffAttr(c, "equalWidth", equal)) f.EqualWidth = equal;
            f.ColumnCount = std::clamp(DocxIntAttrOr(c, "w:num", 1), 1, MaxColumns);
            int32_t sep = 0;
            if (ReadWOnOffAttr(c, "sep", sep)) f.LineBetween = sep;
            f.Spacing = std::clamp(DocxIntAttrOr(c, "w:space", 720), 0, 31680);
            // The columns listed replace the count given above, and those without a width are
            // skipped. With a count of 3 and widths 4000, 0 and 5000 the section has 2 columns. It
            // has at least one even if none is listed.
            if (!f.EqualWidth) {
                int count = 0;
                for (int k = 0; k < c->Count() && count < MaxColumns; ++k) {
                    const TXML* col = c->Child(k);
                    if (FindDocxElement(col->Name) != dx_col) continue;
                    const int32_t w = DocxIntAttrOr(col, "w:w", 0);
                    if (w == 0) continue;
                    f.Columns[count].Width = std::clamp(w, 0, 31680);
                    f.Columns[count].SpaceAfter = std::clamp(DocxIntAttrOr(col, "w:space", 720), 0, 31680);
                    ++count;
                }
                f.ColumnCount = std::max(1, count);
            }
            break;
        }
        case dx_footnotePr: ReadNoteSettings(c, sec.Footnotes); break;
        case dx_endnotePr: ReadNoteSettings(c, sec.Endnotes); break;
        case dx_headerReference:
        case dx_footerReference: {
            const std::u16string_view* type = DocxAttr(c, "w:type");
            const std::u16string_view* id = DocxAttr(c, "r:id");
            if (!type || !id) break;
            const bool header = FindDocxElement(c->Name) == dx_headerReference;
            // Any other type, "default" among them, means the ordinary header or footer.
            const int slot = *type == u"even"    ? (header ? hfEvenHeader : hfEvenFooter)
                             : *type == u"first" ? (header ? hfFirstHeader : hfFirstFooter)
                                                 : (header ? hfHeader : hfFooter);
            ReadHeaderFooter(slot, *id);
            break;
        }
        case dx_lnNumType: {
            const int32_t by = DocxIntAttrOr(c, "w:countBy", 0);
            // Out of range values are taken as 0, not moved to the nearest limit.
            ps.LineNumberCountBy = by >= 0 && by <= 100 ? by : 0;
            const int32_t d = DocxIntAttrOr(c, "w:distance", 0);
            ps.LineNumberDistance = d >= 0 && d <= 31680 ? d : 0;
            const std::u16string_view restart = AttrOrEmpty(c, "w:restart");
            ps.LineNumberRestart = restart == u"newSection" ? 1 : restart == u"continuous" ? 2 : 0;
            const int32_t start = DocxIntAttrOr(c, "w:start", 0);
            // The file counts from 0 and the model from 1, so 4 becomes 5 and a missing start
            // becomes 1. The limit keeps the sum within 32767.
            ps.LineNumberStart = start >= 0 && start < 32767 ? start + 1 : 1;
            break;
        }
        case dx_noEndnote: ps.SuppressEndnotes = uint8_t(ReadDocxOnOff(c, false)); break;
        case dx_pgNumType: {
            // A missing start stays -1, which is apart from a real start at 0.
            sec.PageNumberStart = std::clamp(DocxIntAttrOr(c, "w:start", -1), -1, 32767);
            const std::u16string_view fmt = AttrOrEmpty(c, "w:fmt");
            sec.PageNumberFormat = fmt == u"lowerLetter"   ? 1
                                   : fmt == u"upperLetter" ? 2
                                   : fmt == u"lowerRoman"  ? 3
                                   : fmt == u"upperRoman"  ? 4
                                                           : 0;
            break;
        }
        case dx_titlePg: ps.DifferentFirstPage = uint8_t(ReadDocxOnOff(c, false)); break;
        case dx_type:
            // The file gives the kind of break with the section that begins there, the model with
            // the one that ends. So it goes to the section before, and the first section's own is
            // dropped. An unlisted kind gives 1.
            if (Doc.Sections->Count() >= 2) {
                const std::u16string v = ReadDocxValW(c);
                Doc.Sections.At(Doc.Sections->Count() - 2)->Format.BreakKind =
                    v == u"continuous" ? 0 : v == u"evenPage" ? 2 : v == u"oddPage" ? 3 : 1;
            }
            break;
        default: break;
        }
    }
}

// ---- text boxes ---------------------------------------------------------------------------

namespace {

// A box's content with the shape that draws it and the drawing it stands in.
struct TFoundTextBox {
    // The pointers lead into the XML tree and own nothing.
    const TXML* Content = nullptr;
    const TXML* Frame = nullptr;  // wp:anchor or wp:inline
    const TXML* Shape = nullptr;  // wps:wsp or a VML shape
    bool Vml = false;
    bool Grouped = false;
};

// The text boxes of a drawing, a VML shape or a group, in document order; a box
// inside another box's text is read with that text.
void CollectTextBoxes(const TXML* node, std::vector<TFoundTextBox>& boxes, const TFoundTextBox& around, int depth)
{
    // Limits the recursion, as the nesting of the input is not otherwise checked here.
    if (node == NullXmlNode || depth > 32) return;
    for (int i = 0; i < node->Count(); ++i) {
        const TXML* child = node->Child(i);
        if (child->Name == "w:txbxContent") {
            // Copies the nearest enclosing frame and shape, as passed down from the levels above.
            boxes.push_back(around);
            boxes.back().Content = child;
            continue;
        }
        // A copy for this branch alone, so a shape found here is not taken for that of a sibling.
        TFoundTextBox inner = around;
        const std::string& n = child->Name;
        if (n == "wp:anchor" || n == "wp:inline") {
            inner.Frame = child;
        } else if (n == "wps:wsp") {
            inner.Shape = child;
            inner.Vml = false;
        } else if (n == "wpg:wgp" || n == "v:group") {
            // Tested before the general "v:" case, so a group is not taken for the shape that
            // draws the box. For the same reason "v:textbox", which sits inside its shape, is left
            // out below.
            inner.Grouped = true;
        } else if (n.compare(0, 2, "v:") == 0 && n != "v:textbox") {
            inner.Shape = child;
            inner.Vml = true;
        }
        CollectTextBoxes(child, boxes, inner, depth + 1);
    }
}

}

bool TDocxReader::ReadTextBoxesIn(const TXML* node, TDocxBlock& b)
{
    std::vector<TFoundTextBox> boxes;
    CollectTextBoxes(node, boxes, TFoundTextBox{}, 0);
    // False tells the caller to try the element as a picture.
    if (boxes.empty()) return false;
    for (const TFoundTextBox& box : boxes) {
        TTextBoxLook look;
        InitTextBoxLook(look);
        if (box.Shape && box.Vml) ReadVmlTextBoxLook(box.Shape, look);
        else if (box.Shape) ReadDrawingTextBoxLook(box.Frame ? box.Frame : NullXmlNode, box.Shape, box.Grouped, look);
        // A single drawing shape is offered to ReadTextShape first. VML and grouped boxes, and
        // those it declines, become paragraphs through ReadTextBox.
        if (!box.Vml && !box.Grouped && box.Shape && ReadTextShape(box.Frame, box.Content, look, b)) continue;
        ReadTextBox(box.Content, look);
    }
    // The paragraph under construction is a new one: its run starts afresh.
    SetCharFormatDefault(b.Emitted);
    // b.Run still holds the run's format, so everything in it that differs from the default is
    // written into the new paragraph.
    ApplyRunFormat(b);
    return true;
}

bool TDocxReader::ReadTextBoxParagraphs(const TXML* txbx, std::vector<TPar*>& pars)
{
    // Tables are switched off in this story, unlike in notes and headers.
    TStoryScope scope(*this, true);
    ReadBlock(txbx, false);
    // The caller goes on to work on the outer paragraph and list, so these are put back before the
    // scope ends.
    scope.Restore();
    scope.DropTrailingEmpty();
    TList* story = scope.Story;
    // An empty box yields nothing, and the scope frees its paragraph.
    if (story->Count() == 1 && story->Obj<TPar>(0)->Length == 0) return false;
    for (int i = 0; i < story->Count(); ++i) pars.push_back(story->Obj<TPar>(i));
    // The caller owns the paragraphs now; clearing the list keeps the scope from freeing them.
    story->Clear();
    return !pars.empty();
}

void TDocxReader::ReadTextBox(const TXML* txbx, const TTextBoxLook& look)
{
    TPar* outer = L.CurPar;
    // A copy, because the outer paragraph takes over the box's format below, while the text after
    // the box needs the old one.
    const TParFormat outerFormat = outer->Format;
    std::vector<TPar*> pars;
    if (!ReadTextBoxParagraphs(txbx, pars)) return;
    // The box is a block of its own: text before it keeps its paragraph.
    if (outer->Length > 0) {
        outer->AppendCode(icSpecial, scParMark);
        outer = StartNewParagraph(L, outerFormat);
    }
    const int32_t inTable = GetParAttr(outerFormat, ppInTable);
    // The box's paragraphs join the surrounding list, so they take the table level of the place
    // they stand in.
    for (TPar* p : pars) SetParAttr(p->Format, ppInTable, inTable);
    // The codes of the box's first paragraph count from the default format, so the stream is
    // brought back to it before they are added.
    AppendFormatChanges(outer->Content, DefaultCharFormat, nullptr);
    outer->Content.AddMemory(&pars[0]->Content);
    outer->Length += pars[0]->Length;
    outer->Format = pars[0]->Format;
    outer->ContentChanged();
    // Its content now lives in the outer paragraph, which takes its place in the list. From here
    // the entries of pars are paragraphs of the document.
    delete pars[0];
    pars[0] = outer;
    for (size_t i = 1; i < pars.size(); ++i) {
        TList* list = Doc.Paragraphs;
        // Each paragraph goes in right behind the previous one, as CurPar moves along. At the end
        // of the list, or if the current one is not in it, it is appended.
        const int at = list->IndexOf(L.CurPar);
        if (at < 0 || at == list->Count() - 1) list->Add(pars[i]);
        else list->Insert(at + 1, pars[i]);
        L.CurPar = pars[i];
    }
    TPendingTextBox pending;
    pending.Pars = std::move(pars);
    pending.Look = look;
    // A section is recorded only for a box in the body outside a table; elsewhere the field keeps
    // its initial value.
    if (inTable <= 0 && !InHeader && !InNote) pending.Section = Doc.Sections->Count() - 1;
    PendingTextBoxes.push_back(std::move(pending));
    // Text after the box goes on in a paragraph of its own with the old format. ReadTextBoxesIn
    // then writes the run format into it anew.
    StartNewParagraph(L, outerFormat);
}
