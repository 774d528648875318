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
#include "formats/markup/DOCXWriterState.h"
#include "formats/native/DocSaver.h"

int32_t TDocxWriter::ListNumber(int32_t handle) const
{
    const auto it = S.UsedLists.find(handle);
    return it == S.UsedLists.end() ? 0 : it->second;
}

void TDocxWriter::WriteStory(const TDocRange& range, TXML* partRoot, TXML* block, bool mainText)
{
    TXML* savedPart = Current;
    Current = partRoot;
    const int32_t savedLast = LastParOfRange;
    const int savedKind = StoryKind;
    StoryKind = range.Start.Par < Doc.ParCount() ? Doc.StoryOfParagraph(std::max(0, range.Start.Par)) : 0;
    LastParOfRange = std::min(range.End.Par, Doc.ParCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= LastParOfRange; ++p) {
        const int32_t start = p == range.Start.Par ? range.Start.Offset : 0;
        const int32_t end = p == range.End.Par ? range.End.Offset : Doc.Par(p)->Length;
        WriteParagraph(p, start, end, block);
        if (mainText) UpdateSaveProgress(S);
    }
    if (mainText && LastParOfRange >= 0 && range.End.Offset >= Doc.Par(LastParOfRange)->Length) {
        UpdateSectionRanges(Doc);
        if (TSection* sec = SectionOfParagraph(Doc, LastParOfRange); sec && sec->LastPar == LastParOfRange)
            WriteSectPr(*sec, block);
    }
    LastParOfRange = savedLast;
    StoryKind = savedKind;
    Current = savedPart;
}

TXML* TDocxWriter::GetRun()
{
    if (Run) return Run;
    if (Par->Count() > 0) {
        TXML* last = Par->Child(Par->Count() - 1);
        if (last->Name == "w:r" && (last->Count() == 0 || (last->Count() == 1 && last->Child(0)->Name == "w:rPr"))) {
            Par->Delete(Par->Count() - 1);
            ReleaseXmlTree(last);
        }
    }
    Run = Par->AddWChild("r");
    TCharFormat f = CurFormat;
    UndefineEqualCharProps(f, StyleChar[size_t(ParStyle)]);
    f[cpCharStyle] = PropUndefined;
    if (InFieldCode) f[cpFont] = PropUndefined;
    WriteRunProps(f, Run);
    return Run;
}

TXML* TDocxWriter::GetText()
{
    TXML* run = GetRun();
    if (run->Count() > 0 && run->Child(run->Count() - 1)->Name == "w:t") return run->Child(run->Count() - 1);
    return run->AddWChild("t");
}

void TDocxWriter::WriteMarkerStart(TField* f)
{
    switch (f->Kind) {
    case mkField: {
        CloseRun();
        InFieldCode = true;
        TXML* r = GetRun();
        InFieldCode = false;
        r->AddWChild("fldChar")->AddWAttr("fldCharType", "begin");
        TXML* instr = r->AddWChild("instrText");
        instr->Text = u" " + f->Text + u" ";
        if (f->FieldType != 4) r->AddWChild("fldChar")->AddWAttr("fldCharType", "separate");
        CloseRun();
        break;
    }
    case mkBookmark:
        if (f->Flags & mfHiddenBookmark) break;
        {
            TXML* b = Par->AddWChild("bookmarkStart");
            b->AddWIntAttr("id", f->Handle);
            b->AddWAttrW("name", f->Text);
        }
        CloseRun();
        break;
    case mkNoteRef:
        OpenMarkers.push_back(f);
        WriteNote(f);
        return;
    case mkNoteMark: CloseRun(); break;
    default: break;
    }
    OpenMarkers.push_back(f);
}

void TDocxWriter::WriteMarkerEnd(TField* f)
{
    auto it = std::find(OpenMarkers.begin(), OpenMarkers.end(), f);
    if (it == OpenMarkers.end()) return;
    OpenMarkers.erase(it);
    switch (f->Kind) {
    case mkField:
        CloseRun();
        GetRun()->AddWChild("fldChar")->AddWAttr("fldCharType", "end");
        CloseRun();
        break;
    case mkNoteRef:
    case mkNoteMark: CloseRun(); break;
    case mkBookmark:
        if (f->Flags & mfHiddenBookmark) break;
        Par->AddWChild("bookmarkEnd")->AddWIntAttr("id", f->Handle);
        CloseRun();
        break;
    default: break;
    }
}

void TDocxWriter::WriteParagraph(int32_t index, int32_t start, int32_t end, TXML* block)
{
    TPar* par = Doc.Par(index);
    par->Normalize();
    Par = block->AddWChild("p");
    Run = nullptr;
    ParEndPassed = false;

    const int styleCount = int(StylePar.size());
    ParStyle = IsParAttrUndefined(par->Format, ppStyle) ? 0 : GetParAttr(par->Format, ppStyle);
    if (ParStyle < 0 || ParStyle >= styleCount) ParStyle = 0;
    TParFormat f = par->Format;
    if (styleCount > 0) UndefineEqualParProps(f, StylePar[size_t(ParStyle)]);
    if (!IsParAttrUndefined(f, ppFirstIndent) || !IsParAttrUndefined(f, ppLeftIndent)) {
        CopyParAttr(f, ppFirstIndent, par->Format);
        CopyParAttr(f, ppLeftIndent, par->Format);
    }
    SetParAttr(f, ppStyle, ParStyle);
    SetParAttrUndefined(f, ppInTable);
    WriteParProps(f, Par);

    Doc.PushFlagOn(dfRawCharFormat);
    GetCharFormatAt(Doc, index, start, CurFormat);
    Doc.PopFlag();
    if (styleCount == 0) StyleChar.assign(1, CurFormat);

    for (TField* m : PostponedEnds) WriteMarkerEnd(m);
    PostponedEnds.clear();

    // Byte range of the piece: from the start character to the end
    // character, then over the end codes that directly follow.
    const uint8_t* d = static_cast<const uint8_t*>(par->Content.Data());
    const int32_t len = par->Content.Length();
    int32_t from = 0, to = len, ci = 0;
    bool fromSet = start == 0;
    for (const TContentItem& it : par->Items()) {
        if (!fromSet && ci >= start && it.IsChar()) {
            from = it.Offset;
            fromSet = true;
        }
        if (ci >= end && it.IsChar()) {
            to = it.Offset;
            break;
        }
        if (it.IsChar()) ++ci;
    }
    if (!fromSet) from = len;
    while (to + InlineCodeSize <= len && TPar::IsCodeAt(d + to) && TPar::CodeOf(d + to) == icMarkEnd) to += InlineCodeSize;

    for (const TContentItem& it : TContentItems(d, to, from)) {
        if (!it.IsCode()) {
            GetText()->Text.push_back(it.Unit());
            continue;
        }
        const uint8_t code = it.Code();
        const int32_t arg = it.Arg();
        if (code < CharPropCount) {
            if (CurFormat[code] != arg) {
                CurFormat[code] = arg;
                CloseRun();
            }
            continue;
        }
        switch (code) {
        case icSpecial:
            switch (arg) {
            case scColumnBreak: GetRun()->AddWChild("br")->AddWAttr("type", "column"); break;
            case scLineBreak: GetRun()->AddWChild("br")->AddWAttr("type", "textWrapping"); break;
            case scPageBreak: GetRun()->AddWChild("br")->AddWAttr("type", "page"); break;
            case scTab: GetRun()->AddWChild("tab"); break;
            case scNoBreakSpace: GetText()->Text.push_back(u'\u00A0'); break;
            case scNoBreakHyphen: GetRun()->AddWChild("noBreakHyphen"); break;
            case scOptHyphen: GetRun()->AddWChild("softHyphen"); break;
            case scNoteRef:
                if (StoryKind == 1) GetRun()->AddWChild("footnoteRef");
                else if (StoryKind == 2) GetRun()->AddWChild("endnoteRef");
                break;
            default:
                if (arg >= 2 && arg <= 5) ParEndPassed = true;
                break;
            }
            break;
        case icSectionEnd:
            ParEndPassed = true;
            if (TSection* sec = SectionOfHandle(arg)) {
                TXML* pPr = Par->FindChild("w:pPr");
                if (pPr == NullXmlNode) {
                    pPr = NewXmlNode();
                    pPr->Name = "w:pPr";
                    Par->Insert(0, pPr);
                }
                WriteSectPr(*sec, pPr);
            }
            break;
        case icMarkStart:
            if (TField* m = FieldOfHandle(arg)) WriteMarkerStart(m);
            break;
        case icMarkEnd:
            if (TField* m = FieldOfHandle(arg)) {
                if (std::find(OpenMarkers.begin(), OpenMarkers.end(), m) == OpenMarkers.end()) break;
                if (ParEndPassed && index != LastParOfRange) PostponedEnds.push_back(m);
                else WriteMarkerEnd(m);
            }
            break;
        default: break;
        }
    }
    if (index == LastParOfRange) {
        while (!OpenMarkers.empty()) WriteMarkerEnd(OpenMarkers.back());
        PostponedEnds.clear();
    }
    // The paragraph mark's own properties.
    TCharFormat mark = CurFormat;
    UndefineEqualCharProps(mark, StyleChar[size_t(ParStyle)]);
    mark[cpCharStyle] = PropUndefined;
    if (!IsCharFormatUndefined(mark)) {
        TXML* pPr = Par->FindChild("w:pPr");
        if (pPr == NullXmlNode) {
            pPr = NewXmlNode();
            pPr->Name = "w:pPr";
            Par->Insert(0, pPr);
        }
        WriteRunProps(mark, pPr);
    }
    if (Par->Count() > 0) {
        TXML* last = Par->Child(Par->Count() - 1);
        if (last->Name == "w:r" && (last->Count() == 0 || (last->Count() == 1 && last->Child(0)->Name == "w:rPr"))) {
            Par->Delete(Par->Count() - 1);
            ReleaseXmlTree(last);
        }
    }
    Run = nullptr;
}

void TDocxWriter::WriteSectPr(const TSection& s, TXML* parent)
{
    TXML* sp = parent->AddWChild("sectPr");
    const TPageSetup& ps = s.PageSetup;
    TXML* sz = sp->AddWChild("pgSz");
    sz->AddWIntAttr("w", ps.Width);
    sz->AddWIntAttr("h", ps.Height);
    if (ps.Landscape) sz->AddWAttr("orient", "landscape");
    TXML* mar = sp->AddWChild("pgMar");
    mar->AddWIntAttr("top", ps.TopMargin);
    mar->AddWIntAttr("right", ps.RightMargin);
    mar->AddWIntAttr("bottom", ps.BottomMargin);
    mar->AddWIntAttr("left", ps.LeftMargin);
    mar->AddWIntAttr("header", ps.HeaderDistance);
    mar->AddWIntAttr("footer", ps.FooterDistance);
    if (ps.DifferentFirstPage) sp->AddWChild("titlePg");
    const TSectionFormat& sf = s.Format;
    TXML* cols = sp->AddWChild("cols");
    if (!sf.EqualWidth) cols->AddWAttr("equalWidth", "0");
    if (sf.LineBetween) cols->AddWAttr("sep", "1");
    cols->AddWIntAttr("space", sf.Spacing);
    if (sf.ColumnCount > 1) {
        cols->AddWIntAttr("num", sf.ColumnCount);
        if (!sf.EqualWidth)
            for (int k = 0; k < sf.ColumnCount && k < MaxColumns; ++k) {
                TXML* col = cols->AddWChild("col");
                col->AddWIntAttr("w", sf.Columns[k].Width);
                if (k + 1 < sf.ColumnCount) col->AddWIntAttr("space", sf.Columns[k].SpaceAfter);
            }
    }
    const int index = Doc.Sections ? Doc.Sections->IndexOf(const_cast<TSection*>(&s)) : -1;
    if (index > 0) {
        const int32_t kind = Doc.Sections->Obj<TSection>(index - 1)->Format.BreakKind;
        if (kind != 1) sp->AddWChild("type")->AddWVal(kind == 0 ? "continuous" : kind == 2 ? "evenPage" : "oddPage");
    }
    if (ps.SuppressEndnotes) sp->AddWChild("noEndnote");
    static const char* const pageFormats[] = {"decimal", "lowerLetter", "upperLetter", "lowerRoman", "upperRoman"};
    if (s.PageNumberStart != -1 || s.PageNumberFormat != 0) {
        TXML* pn = sp->AddWChild("pgNumType");
        pn->AddWAttr("fmt", pageFormats[s.PageNumberFormat <= 4 ? s.PageNumberFormat : 0]);
        if (s.PageNumberStart != -1) pn->AddWIntAttr("start", s.PageNumberStart);
    }
    auto notePr = [&](const char* name, const TNoteSettings& n) {
        TXML* pr = sp->AddWChild(name);
        const int32_t f = n.NumberFormat;
        pr->AddWChild("numFmt")->AddWVal(f == 1   ? "upperRoman"
                                         : f == 2 ? "lowerRoman"
                                         : f == 3 ? "upperLetter"
                                         : f == 4 ? "lowerLetter"
                                         : f == 9 ? "chicago"
                                                  : "decimal");
        pr->AddWChild("numRestart")->AddWVal(n.Restart == 2 ? "eachPage" : n.Restart == 1 ? "eachSect" : "continuous");
        AddWValInt(pr->AddWChild("numStart"), n.StartNumber);
        static const char* const positions[] = {"sectEnd", "pageBottom", "beneathText", "docEnd"};
        pr->AddWChild("pos")->AddWVal(positions[n.Position >= 0 && n.Position <= 3 ? n.Position : 1]);
    };
    notePr("footnotePr", s.Footnotes);
    notePr("endnotePr", s.Endnotes);
    if (ps.LineNumberCountBy > 0) {
        TXML* ln = sp->AddWChild("lnNumType");
        ln->AddWIntAttr("countBy", ps.LineNumberCountBy);
        if (ps.LineNumberDistance > 0) ln->AddWIntAttr("distance", ps.LineNumberDistance);
        ln->AddWIntAttr("start", ps.LineNumberStart - 1);
        if (ps.LineNumberRestart == 1) ln->AddWAttr("restart", "newSection");
        else if (ps.LineNumberRestart == 2) ln->AddWAttr("restart", "continuous");
    }
    if (!InHeaderFooter) {
        InHeaderFooter = true;
        for (int slot = 0; slot < HeaderFooterCount; ++slot) WriteHeaderFooter(slot, s, sp);
        InHeaderFooter = false;
    }
}

// ---- notes -------------------------------------------------------------------------------------

TXML* TDocxWriter::NotesPart(int kind)
{
    if (Notes[kind]) return Notes[kind];
    const char* file = kind == 0 ? "footnotes.xml" : "endnotes.xml";
    TXML* root = AddPart(std::string("word/") + file, kind == 0 ? "w:footnotes" : "w:endnotes");
    root->PreserveSpace = 1;
    DeclareNamespaces(root);
    AddOverride(std::string("/word/") + file, DocxContentType(kind == 0 ? "footnotes" : "endnotes"));
    AddRelationship(Document, DocxRelationshipUri(kind == 0 ? "/footnotes" : "/endnotes"), file);
    const TDocProps& props = DocPropsOf(Doc);
    const bool line = kind == 0 ? props.FootnoteSeparator : props.EndnoteSeparator;
    for (int id = 0; id < 2; ++id) {
        TXML* n = root->AddWChild(kind == 0 ? "footnote" : "endnote");
        n->AddWAttr("type", id == 0 ? "separator" : "continuationSeparator");
        n->AddWIntAttr("id", id);
        TXML* p = n->AddWChild("p");
        TXML* sp = p->AddWChild("pPr")->AddWChild("spacing");
        sp->AddWAttr("after", "0");
        sp->AddWAttr("line", "240");
        sp->AddWAttr("lineRule", "auto");
        if (line) p->AddWChild("r")->AddWChild(id == 0 ? "separator" : "continuationSeparator");
    }
    Notes[kind] = root;
    return root;
}

void TDocxWriter::WriteNote(TField* ref)
{
    TField* body = ref->Partner;
    const int kind = body && body->NoteKind == ntEndnote ? 1 : 0;
    TXML* root = NotesPart(kind);
    const int32_t id = NextNoteId[kind]++;
    if (body) {
        TXML* note = root->AddWChild(kind == 0 ? "footnote" : "endnote");
        note->AddWIntAttr("id", id);
        const TParState saved = SaveParState();
        OpenMarkers.clear();
        PostponedEnds.clear();
        WriteStory(GetFieldRange(Doc, *body), root, note, false);
        RestoreParState(saved);
    }
    CloseRun();
    TXML* r = GetRun()->AddWChild(kind == 0 ? "footnoteReference" : "endnoteReference");
    if (!(ref->Flags & mfAutoNumber)) r->AddWAttr("customMarkFollows", "1");
    r->AddWIntAttr("id", id);
}

// ---- headers and footers -------------------------------------------------------------------------

void TDocxWriter::WriteHeaderFooter(int slot, const TSection& section, TXML* sectPr)
{
    TField* marker = section.HeaderFooter(slot);
    if (!marker) return;
    const bool header = slot == hfEvenHeader || slot == hfHeader || slot == hfFirstHeader;
    const std::string file = (header ? "header" : "footer") + std::to_string(header ? ++HeaderCount : ++FooterCount) + ".xml";
    TXML* root = AddPart("word/" + file, header ? "w:hdr" : "w:ftr");
    root->PreserveSpace = 1;
    DeclareNamespaces(root);
    AddOverride("/word/" + file, DocxContentType(header ? "header" : "footer"));
    TXML* ref = sectPr->AddWChild(header ? "headerReference" : "footerReference");
    ref->AddWAttr("type", slot <= hfFooter ? (slot == hfEvenHeader || slot == hfEvenFooter ? "even" : "default") : "first");
    ref->AddAttr("r:id", AddRelationship(Document, DocxRelationshipUri(header ? "/header" : "/footer"), file));
    const TParState saved = SaveParState();
    OpenMarkers.clear();
    PostponedEnds.clear();
    WriteStory(GetFieldRange(Doc, *marker), root, root, false);
    RestoreParState(saved);
}
