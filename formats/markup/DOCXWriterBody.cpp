// The DOCX writer's text flow: paragraphs, runs, breaks, fields, bookmarks
// and section properties.
#include <algorithm>

#include "document/Doc.h"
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
    if (ps.SuppressEndnotes) sp->AddWChild("noEndnote");
    static const char* const pageFormats[] = {"decimal", "lowerLetter", "upperLetter", "lowerRoman", "upperRoman"};
    if (s.PageNumberStart != -1 || s.PageNumberFormat != 0) {
        TXML* pn = sp->AddWChild("pgNumType");
        pn->AddWAttr("fmt", pageFormats[s.PageNumberFormat <= 4 ? s.PageNumberFormat : 0]);
        if (s.PageNumberStart != -1) pn->AddWIntAttr("start", s.PageNumberStart);
    }
}
