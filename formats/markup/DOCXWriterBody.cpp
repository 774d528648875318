// The DOCX writer's text flow: paragraphs, runs, breaks, fields, bookmarks
// and section properties.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Tables.h"
#include "formats/markup/DOCXWriterState.h"
#include "formats/native/DocSaver.h"
#include "foundation/Lists.h"

// Turns ranges of the document into WordprocessingML: WriteStory sets up the state for one story,
// WriteRange splits it into tables and loose paragraphs, and WriteParagraph walks the coded
// content of one paragraph. Runs, text and properties gather in Cur until FinishParagraph puts
// them out as one w:p, so nothing reaches the block stream before its paragraph is complete.
// CurFormat follows the format codes; a change closes the open run and the next GetRun opens one
// with the new format. Markers wait in OpenMarkers from their start to their end. Notes and
// headers re-enter WriteStory in the middle of a paragraph, so their writers set the paragraph
// state aside first and restore it afterwards.
int32_t TDocxWriter::ListNumber(int32_t handle) const
{
    const auto it = S.UsedLists.find(handle);
    // A handle without an entry in UsedLists gives 0.
    return it == S.UsedLists.end() ? 0 : it->second;
}

// Re-entered for notes, headers and footers while an outer story is still being written, so each
// member set here is saved first and put back before returning.
void TDocxWriter::WriteStory(const TDocRange& range, TPart* part, TXmlStream& block, bool mainText)
{
    TPart* savedPart = Current;
    // Relationships made while this story is written belong to its own part, so a picture in a
    // footnote is related to the notes part and not to the main document.
    Current = part;
    const int32_t savedLast = LastParOfRange;
    const int savedKind = StoryKind;
    StoryKind = range.Start.Par < Doc.ParCount() ? Doc.StoryOfParagraph(std::max(0, range.Start.Par)) : 0;
    // WriteParagraph ends all open markers at this paragraph, so it must be the last one that
    // really exists, even when the range reaches past the document.
    LastParOfRange = std::min(range.End.Par, Doc.ParCount() - 1);
    const bool savedMain = MainStory;
    const int savedTableMode = TableMode;
    MainStory = mainText;
    // Tables are written as tables unless the range lies inside one cell.
    const int32_t first = std::max(0, range.Start.Par);
    // Mode 1 writes cell text as plain paragraphs. For a range over paragraphs 5 to 7 of one cell,
    // mode 0 would make WriteRange take the table branch again instead of writing the text.
    TableMode = !S.TablesWithStructure ||
                        (LastParOfRange >= first && ParInTable(Doc, first) && InSameCell(Doc, first, LastParOfRange))
                    ? 1
                    : 0;
    if (LastParOfRange >= first) {
        TDocRange r = range;
        r.Start.Par = first;
        // With 10 paragraphs, an end in paragraph 12 becomes the end of paragraph 9, its full
        // length included.
        if (r.End.Par > LastParOfRange) r.End = {LastParOfRange, Doc.Par(LastParOfRange)->Length};
        WriteRange(r, block);
    }
    TableMode = savedTableMode;
    MainStory = savedMain;
    const bool selection = DocFileState(&Doc).SelectionCopy;
    // The last section has no break code to carry its properties, so they follow the last
    // paragraph directly in the block. This needs the range to reach the end of that paragraph and
    // the section to end there too. LastParOfRange is still this story's value here and is
    // restored only afterwards.
    if (mainText && !selection && LastParOfRange >= 0 && range.End.Offset >= Doc.Par(LastParOfRange)->Length) {
        UpdateSectionRanges(Doc);
        if (TSection* sec = SectionOfParagraph(Doc, LastParOfRange); sec && sec->LastPar == LastParOfRange)
            WriteSectPr(*sec, block);
    }
    LastParOfRange = savedLast;
    StoryKind = savedKind;
    Current = savedPart;
}

// The range is a copy whose start serves as the cursor: each pass writes either a stretch of
// paragraphs or one table and moves the start behind it.
void TDocxWriter::WriteRange(TDocRange range, TXmlStream& block)
{
    while (CompareDocPos(range.Start, range.End) < 0 && range.Start.Par < Doc.ParCount()) {
        if (TableMode > 0 || !ParInTable(Doc, range.Start.Par)) {
            if (range.Start.Par == range.End.Par) {
                WriteParagraph(range.Start.Par, range.Start.Offset, range.End.Offset, block);
                if (MainStory) UpdateSaveProgress(S);
                return;
            }
            WriteParagraph(range.Start.Par, range.Start.Offset, Doc.Par(range.Start.Par)->Length, block);
            if (MainStory) UpdateSaveProgress(S);
            // Text box text was written with its box.
            auto after = [&](int32_t q) { return std::max(q, LastShapeTextAfter(Doc, q)) + 1; };
            int32_t p = after(range.Start.Par);
            for (; p <= range.End.Par; p = after(p)) {
                // Leaves p on the first paragraph of the table; it becomes the new start below,
                // and the outer loop then takes the table branch.
                if (TableMode == 0 && ParInTable(Doc, p)) break;
                WriteParagraph(p, 0, p == range.End.Par ? range.End.Offset : Doc.Par(p)->Length, block);
                if (MainStory) UpdateSaveProgress(S);
            }
            if (p > range.End.Par) return;
            range.Start = {p, 0};
        } else {
            const TDocPos before = range.Start;
            WriteTable(range, block);
            // WriteTable moves the start itself. Should it not have advanced, stepping one
            // paragraph on keeps the loop from running forever.
            if (CompareDocPos(range.Start, before) <= 0) range.Start = {before.Par + 1, 0};
        }
    }
}

// Returns the content stream positioned inside an open w:r, opening one from CurFormat if needed.
// Use it for child elements of a run and GetText for characters.
TXmlStream& TDocxWriter::GetRun()
{
    TXmlStream& x = Cur->Content;
    if (Cur->RunOpen) {
        // Characters gathered so far must come out before the element the caller is about to add,
        // or a tab after "ab" would land in front of it.
        FlushText();
        return x;
    }
    Cur->RunOpen = true;
    x.Start("w:r");
    // Only differences from the paragraph style are written: a property with the same value in
    // both is left undefined, and the reader takes it from the style.
    TCharFormat base = StyleChar[size_t(ParStyle)];
    int refStyle = -1;
    // A note reference also has a character style, whose defined properties overlay the base, so
    // that values coming from that style are not written again.
    for (int k = 0; k < 2; ++k)
        if (NoteRefRun[k] && NoteRefStyle[k] >= 0) {
            refStyle = NoteRefStyle[k];
            for (int i = 0; i < CharPropCount; ++i)
                if (NoteRefFormat[size_t(k)][i] != PropUndefined) base[i] = NoteRefFormat[size_t(k)][i];
        }
    TCharFormat f = CurFormat;
    UndefineEqualCharProps(f, base);
    // The model's own character style number is never passed on from here; only the note reference
    // style is.
    f[cpCharStyle] = refStyle >= 0 ? refStyle : PropUndefined;
    if (InFieldCode) f[cpFont] = PropUndefined;
    WriteRunProps(f, x);
    return x;
}

std::u16string& TDocxWriter::GetText()
{
    // The run has to be open before text is buffered: CloseRun returns early without one, and the
    // characters would then end up in a later run with another format.
    if (!Cur->RunOpen) GetRun();
    return Cur->Text;
}

// Consecutive characters become a single w:t, and an empty buffer writes no element.
void TDocxWriter::FlushText()
{
    if (Cur->Text.empty()) return;
    Cur->Content.TextElement("w:t", Cur->Text);
    Cur->Text.clear();
}

// Needed before anything that stands beside runs, such as a bookmark, and whenever the next text
// needs other properties. Without an open run it does nothing.
void TDocxWriter::CloseRun()
{
    if (!Cur->RunOpen) return;
    FlushText();
    Cur->Content.End();
    Cur->RunOpen = false;
}

// Writes the opening of a marker and records it in OpenMarkers; WriteMarkerEnd ignores markers
// that are not recorded there.
void TDocxWriter::WriteMarkerStart(TField* f)
{
    switch (f->Kind) {
    case mkField: {
        // Each field character and the code in a run of its own, as other readers expect them.
        CloseRun();
        // While this is set, GetRun leaves the font out of the run properties. It must be cleared
        // before the field's result is written.
        InFieldCode = true;
        GetRun().Start("w:fldChar").Attr("w:fldCharType", "begin").End();
        CloseRun();
        GetRun().TextElement("w:instrText", u" " + f->Text + u" ");
        CloseRun();
        // Without the separator the field has only a code part and no result part.
        if (f->FieldType != 4) {
            GetRun().Start("w:fldChar").Attr("w:fldCharType", "separate").End();
            CloseRun();
        }
        InFieldCode = false;
        break;
    }
    case mkBookmark:
        // A hidden bookmark is still recorded as open below but writes nothing; the same test in
        // WriteMarkerEnd keeps starts and ends paired.
        if (f->Flags & mfHiddenBookmark) break;
        CloseRun();
        // The handle serves as the id that ties this start to its w:bookmarkEnd.
        Cur->Content.Start("w:bookmarkStart").Attr("w:id", f->Handle).Attr("w:name", f->Text).End();
        break;
    case mkNoteRef:
        // Recorded here, and the return skips the push at the end, so the marker is listed once.
        // WriteNote sets the list aside for the note's body and restores it.
        OpenMarkers.push_back(f);
        WriteNote(f);
        return;
    case mkNoteMark:
        // Story kinds 1 and 2 map to indexes 0 and 1. Closing the run afterwards makes the mark
        // start a new one that takes the reference style.
        if (StoryKind == 1 || StoryKind == 2) NoteRefRun[StoryKind - 1] = true;
        CloseRun();
        break;
    case mkShapeAnchor:
        if (TShape* shape = ShapeOfHandle(f->Shape); shape && (shape->Picture || shape->IsHorizontalRule()))
            WriteShape(*shape, GetRun());
        break;
    default: break;
    }
    OpenMarkers.push_back(f);
}

void TDocxWriter::WriteMarkerEnd(TField* f)
{
    auto it = std::find(OpenMarkers.begin(), OpenMarkers.end(), f);
    // An end whose start lay before the range, or that was already written, is skipped. Erasing
    // the entry first also guarantees that the closing loop in WriteParagraph finishes.
    if (it == OpenMarkers.end()) return;
    OpenMarkers.erase(it);
    switch (f->Kind) {
    case mkField:
        CloseRun();
        GetRun().Start("w:fldChar").Attr("w:fldCharType", "end").End();
        CloseRun();
        break;
    case mkNoteRef:
    case mkNoteMark:
        // The run is closed as well, since the open one already carries the reference style and
        // following text would inherit it.
        NoteRefRun[0] = NoteRefRun[1] = false;
        CloseRun();
        break;
    case mkBookmark:
        if (f->Flags & mfHiddenBookmark) break;
        CloseRun();
        Cur->Content.Start("w:bookmarkEnd").Attr("w:id", f->Handle).End();
        break;
    default: break;
    }
}

// Writes the characters from start to end of one paragraph as a w:p, or as two when a drop cap is
// split off. Its state continues from the previous paragraph: open markers and postponed ends
// carry over.
void TDocxWriter::WriteParagraph(int32_t index, int32_t start, int32_t end, TXmlStream& block)
{
    TPar* par = Doc.Par(index);
    par->Normalize();
    ParEndPassed = false;

    const int styleCount = int(StylePar.size());
    ParStyle = IsParAttrUndefined(par->Format, ppStyle) ? 0 : GetParAttr(par->Format, ppStyle);
    // An unknown style number falls back to 0, because ParStyle indexes the style tables from here
    // on.
    if (ParStyle < 0 || ParStyle >= styleCount) ParStyle = 0;
    HasDropCap = start == 0 && TableMode == 0 && RtfDropCapOfModel(&Doc, index, DropCap);
    auto writeProps = [&](TParFormat f) {
        if (styleCount > 0) UndefineEqualParProps(f, StylePar[size_t(ParStyle)]);
        // The two indents go together. If the style has left 720 and first 0 and the paragraph has
        // 720 and 360, only the first would remain after the comparison; both are copied back,
        // giving 720 and 360.
        if (!IsParAttrUndefined(f, ppFirstIndent) || !IsParAttrUndefined(f, ppLeftIndent)) {
            CopyParAttr(f, ppFirstIndent, par->Format);
            CopyParAttr(f, ppLeftIndent, par->Format);
        }
        SetParAttr(f, ppStyle, ParStyle);
        SetParAttrUndefined(f, ppInTable);
        WriteParPropsInner(f, Cur->Props);
    };
    if (HasDropCap) {
        // The dropped letters start from the default format and take over just the left indent and
        // the page break. Keep-next holds them to the paragraph they belong to.
        TParFormat f = DefaultParFormat;
        SetParAttr(f, ppLineSpacing, DropCap.LineHeight);
        SetParAttr(f, ppLineMultiple, 0);
        CopyParAttr(f, ppLeftIndent, par->Format);
        CopyParAttr(f, ppPageBreakBefore, par->Format);
        SetParAttr(f, ppKeepNext, 1);
        SetParAttrUndefined(f, ppShading);
        writeProps(f);
    } else {
        writeProps(par->Format);
    }

    Doc.PushFlagOn(dfRawCharFormat);
    // Codes in the content state only changes, and those before start are not walked. For a piece
    // that begins in the middle of bold text, this call supplies the bold.
    GetCharFormatAt(Doc, index, start, CurFormat);
    Doc.PopFlag();

    // These ends came after the previous paragraph's end and so belong in this one. They may open
    // runs, so CurFormat has to be set before.
    for (TField* m : PostponedEnds) WriteMarkerEnd(m);
    PostponedEnds.clear();

    // Byte range of the piece: from the start character to the end
    // character, then over the end codes that directly follow.
    const uint8_t* d = static_cast<const uint8_t*>(par->Content.Data());
    const int32_t len = par->Content.Length();
    int32_t from = 0, to = len;
    CharRangeBytes(*par, start, end, from, to);
    while (to + InlineCodeSize <= len && TPar::IsCodeAt(d + to) && TPar::CodeOf(d + to) == icMarkEnd) to += InlineCodeSize;

    for (const TContentItem& it : TContentItems(d, to, from)) {
        if (!it.IsCode()) {
            GetText().push_back(it.Unit());
            continue;
        }
        const uint8_t code = it.Code();
        const int32_t arg = it.Arg();
        if (code < CharPropCount) {
            // A code that repeats the current value does not split the run: "ab", the same value
            // again, then "cd" still gives one w:t.
            if (CurFormat[code] != arg) {
                CurFormat[code] = arg;
                CloseRun();
            }
            continue;
        }
        switch (code) {
        case icSpecial:
            switch (arg) {
            case scColumnBreak: GetRun().Start("w:br").Attr("w:type", "column").End(); break;
            case scLineBreak: GetRun().Start("w:br").Attr("w:type", "textWrapping").End(); break;
            case scPageBreak: GetRun().Start("w:br").Attr("w:type", "page").End(); break;
            case scTab: GetRun().Empty("w:tab"); break;
            // Stays an ordinary character in the text, while the cases around it need elements of
            // their own.
            case scNoBreakSpace: GetText().push_back(u'\u00A0'); break;
            case scNoBreakHyphen: GetRun().Empty("w:noBreakHyphen"); break;
            case scOptHyphen: GetRun().Empty("w:softHyphen"); break;
            case scNoteRef:
                // Stands for the note's own number inside its body, so outside the two note
                // stories nothing is written.
                if (StoryKind == 1) GetRun().Empty("w:footnoteRef");
                else if (StoryKind == 2) GetRun().Empty("w:endnoteRef");
                break;
            default:
                // From here on marker ends lie behind the paragraph's end and are handed to the
                // next paragraph.
                if (arg >= 2 && arg <= 5) ParEndPassed = true;
                break;
            }
            break;
        case icSectionEnd:
            ParEndPassed = true;
            if (TSection* sec = SectionOfHandle(arg)) {
                // A stream of its own is needed because w:sectPr belongs inside w:pPr, which is
                // put out only at the end. WriteSectPr can also write headers, which replace Cur
                // meanwhile; Cur is used again only once it has returned.
                TXmlStream sectPr;
                WriteSectPr(*sec, sectPr);
                Cur->SectPr += sectPr.Out;
            }
            break;
        case icObject:
            if (TShape* shape = ShapeOfHandle(arg); shape && (shape->Picture || shape->IsHorizontalRule()))
                WriteShape(*shape, GetRun());
            break;
        case icMarkStart:
            if (TField* m = FieldOfHandle(arg)) {
                if (m->Kind == mkNoteRef) {
                    // The reference takes the format that directly follows its start.
                    for (int32_t at = it.Offset + InlineCodeSize;
                         at + InlineCodeSize <= to && TPar::IsCodeAt(d + at) && TPar::CodeOf(d + at) < CharPropCount;
                         at += InlineCodeSize)
                        if (CurFormat[TPar::CodeOf(d + at)] != TPar::ArgOf(d + at)) {
                            CurFormat[TPar::CodeOf(d + at)] = TPar::ArgOf(d + at);
                            CloseRun();
                        }
                }
                WriteMarkerStart(m);
            }
            break;
        case icMarkEnd:
            if (TField* m = FieldOfHandle(arg)) {
                if (std::find(OpenMarkers.begin(), OpenMarkers.end(), m) == OpenMarkers.end()) break;
                if (m->Kind == mkDropCap && HasDropCap) {
                    // The dropped letters are a paragraph of their own.
                    WriteMarkerEnd(m);
                    // Puts out the letters gathered so far and empties Cur, so the properties are
                    // written a second time for the rest of the text.
                    FinishParagraph(block);
                    HasDropCap = false;
                    TParFormat own = par->Format;
                    // The dropped letters already carry the page break; keeping it here would part
                    // them from their text.
                    SetParAttr(own, ppPageBreakBefore, 0);
                    writeProps(own);
                    break;
                }
                // The last paragraph of the range has no successor to take a postponed end, so it
                // writes the end itself.
                if (ParEndPassed && index != LastParOfRange) PostponedEnds.push_back(m);
                else WriteMarkerEnd(m);
            }
            break;
        default: break;
        }
    }
    // Markers that end beyond the range are closed here, the latest opened first, so that every
    // field and bookmark start in the output gets its end.
    if (index == LastParOfRange) {
        while (!OpenMarkers.empty()) WriteMarkerEnd(OpenMarkers.back());
        PostponedEnds.clear();
    }
    FinishParagraph(block);
    HasDropCap = false;
}

void TDocxWriter::FinishParagraph(TXmlStream& block)
{
    // The paragraph mark's own properties.
    TCharFormat mark = CurFormat;
    UndefineEqualCharProps(mark, StyleChar[size_t(ParStyle)]);
    mark[cpCharStyle] = PropUndefined;
    // Must precede the use of Content below, since buffered text and the end of the run are still
    // missing from it.
    CloseRun();
    TParOut& done = *Cur;
    block.Start("w:p");
    block.Start("w:pPr").Raw(done.Props.Out);
    WriteRunProps(mark, block);
    block.Raw(done.SectPr).EndOrDrop();
    block.Raw(done.Content.Out).End();
    // The same object gathers the next paragraph, so anything left here would be written twice.
    done.Content.Out.clear();
    done.Props.Out.clear();
    done.SectPr.clear();
}

// Called either for a section break inside a paragraph or for the final section after the last
// one; the caller chooses the stream that receives the element.
void TDocxWriter::WriteSectPr(const TSection& s, TXmlStream& x)
{
    x.Start("w:sectPr");
    const TPageSetup& ps = s.PageSetup;
    x.Start("w:pgSz").Attr("w:w", ps.Width).Attr("w:h", ps.Height);
    if (ps.Landscape) x.Attr("w:orient", "landscape");
    x.End();
    x.Start("w:pgMar").Attr("w:top", ps.TopMargin).Attr("w:right", ps.RightMargin);
    x.Attr("w:bottom", ps.BottomMargin).Attr("w:left", ps.LeftMargin);
    x.Attr("w:header", ps.HeaderDistance).Attr("w:footer", ps.FooterDistance).End();
    if (ps.DifferentFirstPage) x.Empty("w:titlePg");
    const TSectionFormat& sf = s.Format;
    x.Start("w:cols");
    if (!sf.EqualWidth) x.Attr("w:equalWidth", "0");
    if (sf.LineBetween) x.Attr("w:sep", "1");
    x.Attr("w:space", sf.Spacing);
    if (sf.ColumnCount > 1) {
        x.Attr("w:num", sf.ColumnCount);
        if (!sf.EqualWidth)
            for (int k = 0; k < sf.ColumnCount && k < MaxColumns; ++k) {
                x.Start("w:col").Attr("w:w", sf.Columns[k].Width);
                // The last column has no gap after it: with three columns, the first two carry
                // w:space.
                if (k + 1 < sf.ColumnCount) x.Attr("w:space", sf.Columns[k].SpaceAfter);
                x.End();
            }
    }
    x.End();
    const int index = Doc.Sections ? Doc.Sections->IndexOf(const_cast<TSection*>(&s)) : -1;
    if (index > 0) {
        // The model keeps the break kind with the section before the break, while w:type tells how
        // this section begins. The first section therefore has none, and kind 1 is left out
        // because a new page is the default.
        const int32_t kind = Doc.Sections.At(index - 1)->Format.BreakKind;
        if (kind != 1) WriteWVal(x, "w:type", kind == 0 ? "continuous" : kind == 2 ? "evenPage" : "oddPage");
    }
    if (ps.SuppressEndnotes) x.Empty("w:noEndnote");
    static const char* const pageFormats[] = {"decimal", "lowerLetter", "upperLetter", "lowerRoman", "upperRoman"};
    if (s.PageNumberStart != -1 || s.PageNumberFormat != 0) {
        // Formats above 4 are written as decimal. A start of -1 means that numbering continues, so
        // no w:start is given.
        x.Start("w:pgNumType").Attr("w:fmt", pageFormats[s.PageNumberFormat <= 4 ? s.PageNumberFormat : 0]);
        if (s.PageNumberStart != -1) x.Attr("w:start", s.PageNumberStart);
        x.End();
    }
    auto notePr = [&](const char* name, const TNoteSettings& n) {
        x.Start(name);
        const int32_t f = n.NumberFormat;
        WriteWVal(x, "w:numFmt", f == 1   ? "upperRoman"
                                 : f == 2 ? "lowerRoman"
                                 : f == 3 ? "upperLetter"
                                 : f == 4 ? "lowerLetter"
                                 : f == 9 ? "chicago"
                                          : "decimal");
        WriteWVal(x, "w:numRestart", n.Restart == 2 ? "eachPage" : n.Restart == 1 ? "eachSect" : "continuous");
        WriteWVal(x, "w:numStart", n.StartNumber);
        static const char* const positions[] = {"sectEnd", "pageBottom", "beneathText", "docEnd"};
        // A position outside 0 to 3 falls back to pageBottom.
        WriteWVal(x, "w:pos", positions[n.Position >= 0 && n.Position <= 3 ? n.Position : 1]);
        x.End();
    };
    notePr("w:footnotePr", s.Footnotes);
    notePr("w:endnotePr", s.Endnotes);
    if (ps.LineNumberCountBy > 0) {
        x.Start("w:lnNumType").Attr("w:countBy", ps.LineNumberCountBy);
        if (ps.LineNumberDistance > 0) x.Attr("w:distance", ps.LineNumberDistance);
        // The written value is one lower than the model's: a start at 1 becomes 0.
        x.Attr("w:start", ps.LineNumberStart - 1);
        if (ps.LineNumberRestart == 1) x.Attr("w:restart", "newSection");
        else if (ps.LineNumberRestart == 2) x.Attr("w:restart", "continuous");
        x.End();
    }
    // A header's story can itself come back here through a section end; the flag keeps that inner
    // call from writing headers again.
    if (!InHeaderFooter) {
        InHeaderFooter = true;
        for (int slot = 0; slot < HeaderFooterCount; ++slot) WriteHeaderFooter(slot, s, x);
        InHeaderFooter = false;
    }
    x.End();
}

// ---- notes -------------------------------------------------------------------------------------

TDocxWriter::TPart* TDocxWriter::NotesPart(int kind)
{
    // Later notes append to the same part, so its separators, content type and relationship are
    // written once.
    if (Notes[kind]) return Notes[kind];
    const char* file = kind == 0 ? "footnotes.xml" : "endnotes.xml";
    TPart* part = AddPart(std::string("word/") + file, kind == 0 ? "w:footnotes" : "w:endnotes", true);
    TXmlStream& x = part->X;
    DeclareNamespaces(x);
    AddOverride(std::string("/word/") + file, DocxContentType(kind == 0 ? "footnotes" : "endnotes"));
    AddRelationship(Document, DocxRelationshipUri(kind == 0 ? "/footnotes" : "/endnotes"), file);
    const TDocProps& props = DocPropsOf(Doc);
    const bool line = kind == 0 ? props.FootnoteSeparator : props.EndnoteSeparator;
    // The two separators take ids 0 and 1, which is why NextNoteId starts at 2. Each is written
    // even when its line is off, then with an empty paragraph.
    for (int id = 0; id < 2; ++id) {
        x.Start(kind == 0 ? "w:footnote" : "w:endnote");
        x.Attr("w:type", id == 0 ? "separator" : "continuationSeparator").Attr("w:id", id);
        x.Start("w:p").Start("w:pPr");
        x.Start("w:spacing").Attr("w:after", "0").Attr("w:line", "240").Attr("w:lineRule", "auto").End();
        x.End();
        if (line) x.Start("w:r").Empty(id == 0 ? "w:separator" : "w:continuationSeparator").End();
        x.End().End();
    }
    Notes[kind] = part;
    return part;
}

void TDocxWriter::WriteNote(TField* ref)
{
    TField* body = ref->Partner;
    // A reference without a partner counts as a footnote: it uses up an id and gets its reference
    // mark, but no body.
    const int kind = body && body->NoteKind == ntEndnote ? 1 : 0;
    TPart* part = NotesPart(kind);
    const int32_t id = NextNoteId[kind]++;
    if (body) {
        TXmlStream& x = part->X;
        x.Start(kind == 0 ? "w:footnote" : "w:endnote").Attr("w:id", id);
        TParState saved = SaveParState();
        // SaveParState copies these lists without emptying them. Left filled, the last paragraph
        // of the note would close the main text's fields and bookmarks inside the note.
        OpenMarkers.clear();
        PostponedEnds.clear();
        WriteStory(GetFieldRange(Doc, *body), part, x, false);
        RestoreParState(saved);
        x.End();
    }
    CloseRun();
    // Set only after the body is written, because the end of the note's own mark clears both
    // flags. The end of this reference clears it again.
    NoteRefRun[kind] = true;
    TXmlStream& r = GetRun();
    r.Start(kind == 0 ? "w:footnoteReference" : "w:endnoteReference");
    // Tells the reader that the mark is the text that follows, not an automatic number.
    if (!(ref->Flags & mfAutoNumber)) r.Attr("w:customMarkFollows", "1");
    r.Attr("w:id", id).End();
}

// ---- headers and footers -------------------------------------------------------------------------

void TDocxWriter::WriteHeaderFooter(int slot, const TSection& section, TXmlStream& sectPr)
{
    TField* marker = section.HeaderFooter(slot);
    if (!marker) return;
    const TDocRange& range = S.Options.Range;
    if (!section.EndsWithinRange(range)) return;
    if (DocFileState(&Doc).SelectionCopy && EditedHeaderFooterSection(Doc, Doc.StoryFirstParagraph(stHeaders)))
        return;
    // An empty one of a later section is still written: it keeps the
    // previous section's from taking its place.
    if (IsEmptyStory(S, marker) && range.Start.Par >= section.FirstPar) return;
    const bool header = slot == hfEvenHeader || slot == hfHeader || slot == hfFirstHeader;
    // Headers and footers count separately, so the names run header1.xml, footer1.xml,
    // header2.xml.
    const std::string file = (header ? "header" : "footer") + std::to_string(header ? ++HeaderCount : ++FooterCount) + ".xml";
    TPart* part = AddPart("word/" + file, header ? "w:hdr" : "w:ftr", true);
    DeclareNamespaces(part->X);
    AddOverride("/word/" + file, DocxContentType(header ? "header" : "footer"));
    sectPr.Start(header ? "w:headerReference" : "w:footerReference");
    sectPr.Attr("w:type", slot <= hfFooter ? (slot == hfEvenHeader || slot == hfEvenFooter ? "even" : "default") : "first");
    // The relationship hangs on the main document and not on Current, as that is where the
    // w:sectPr naming this id stands.
    sectPr.Attr("r:id", AddRelationship(Document, DocxRelationshipUri(header ? "/header" : "/footer"), file)).End();
    // A section break reaches this in the middle of its paragraph, so that paragraph is set aside
    // while the header's own paragraphs are gathered.
    TParState saved = SaveParState();
    OpenMarkers.clear();
    PostponedEnds.clear();
    WriteStory(GetFieldRange(Doc, *marker), part, part->X, false);
    RestoreParState(saved);
}
