#include <algorithm>
#include <climits>

#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/ParParts.h"
#include "document/ParQueries.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "document/Styles.h"
#include "document/Tables.h"
#include "document/UndoText.h"
#include "foundation/CharClasses.h"
#include "foundation/Lists.h"

namespace {

// The ranges of a fragment, or the single range when there is none.
template <class F>
void ForEachRange(const TCompoundFragment* fragment, const TDocRange& range, F&& f)
{
    if (!fragment) {
        f(range);
        return;
    }
    for (int i = 0; i < fragment->Count(); ++i)
        f(fragment->GetRange(i));
}

// Property codes before byte offset `until` set the format.
void ApplyCodesBefore(const TPar& par, int32_t until, TCharFormat& f)
{
    for (const TContentItem& it : par.Items()) {
        if (it.Offset >= until)
            break;
        if (it.IsCode() && TPar::IsPropCode(it.Code()))
            f[it.Code()] = it.Arg();
    }
}

// The format of the character before offset, without any correction.
void RawFormatAt(TDoc& doc, int32_t par, int32_t offset, TCharFormat& f)
{
    f = DefaultCharFormat;
    const TPar& p = *doc.Par(par);
    ApplyCodesBefore(p, ByteOfChar(p, std::max(offset - 1, 0)), f);
}

bool IsRowEndPar(TDoc& doc, int32_t par)
{
    return IsRowEndMark(doc, par);
}

// The innermost marker of any kind holding the character at pos.
TField* InnermostMarker(TDoc& doc, const TDocPos& pos)
{
    TList around;
    TDocRange at;
    SetCollapsedDocRange(pos.Par, pos.Offset, at);
    GetMarkersAroundRange(doc, at, around);
    TField* best = nullptr;
    for (int i = 0; i < around.Count(); ++i) {
        TField* f = around.Obj<TField>(i);
        if (CompareDocPos(f->Range.Start, pos) > 0 || CompareDocPos(pos, f->Range.End) >= 0)
            continue;
        if (!best || CompareDocPos(f->Range.Start, best->Range.Start) > 0 ||
            (SameDocPos(f->Range.Start, best->Range.Start) && CompareDocPos(f->Range.End, best->Range.End) < 0))
            best = f;
    }
    return best;
}

bool IsSeparatorAt(TDoc& doc, int32_t par, int32_t offset)
{
    return IsWordSeparator(doc.Par(par)->CharAt(offset));
}

TField* NoteBodyAt(TDoc& doc, const TDocPos& pos)
{
    return FindMarkerOfKindAt(doc, pos, mkNoteBody);
}

bool HasNotes(TDoc& doc)
{
    return doc.StorySize[stFootnotes] > 0 || doc.StorySize[stEndnotes] > 0;
}

// Whether any range of the selection answers to pred.
template <class Pred>
bool AnySelectedRange(TDoc& doc, Pred pred)
{
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i)
        if (pred(sel.GetRange(i)))
            return true;
    return false;
}

} // namespace

// ---- the document's shapes and headings ------------------------------------------------

int32_t ShapeAnchorParOf(TDoc& doc, int32_t shape)
{
    const TShape* s = ShapeOfHandle(shape);
    if (!s || !s->AnchorPar || s->Doc != &doc)
        return -1;
    return s->AnchorPar->GetIndex();
}

int32_t ShapeWrapModeOf(int32_t shape)
{
    const TShape* s = ShapeOfHandle(shape);
    return s ? s->GetWrapMode() : wmInline;
}

uint32_t ShapeFlagsOf(int32_t shape)
{
    const TShape* s = ShapeOfHandle(shape);
    return s ? s->Flags : 0;
}

bool ShapeIsHorizontalRule(int32_t shape)
{
    const TShape* s = ShapeOfHandle(shape);
    return s && s->IsHorizontalRule();
}

bool ParHasHeadingStyle(TDoc& doc, int32_t par)
{
    if (par < 0 || par >= doc.ParCount())
        return false;
    const TStyle* style = GetParStyle(doc, *doc.Par(par));
    return style && style->IsHeading();
}

void ShapeListChanged(TDoc& doc)
{
    doc.SetFlag(dfAnchoredShapesValid, false);
}

// ---- objects in the selection ---------------------------------------------------------

namespace {

// Calls f(par, paragraph index, item, character index) for every character
// item inside the range, skipping paragraphs that lack any of parFlags; a
// true answer from f stops the walk and is passed on.
template <class F>
bool WalkRangeChars(TDoc& doc, const TDocRange& r, uint32_t parFlags, F&& f)
{
    for (const TParPart part : ParPartsOf(doc, r)) {
        TPar& par = *doc.Par(part.Par);
        if (parFlags && !(par.Flags & parFlags))
            continue;
        int32_t index = 0;
        for (const TContentItem& it : par.Items()) {
            if (!it.IsChar())
                continue;
            const int32_t k = index++;
            if (k >= part.To)
                break;
            if (k >= part.From && f(par, part.Par, it, k))
                return true;
        }
    }
    return false;
}

} // namespace

int CollectSelectedShapes(TDoc& doc, TList* list, TCompoundFragment* fragment, uint32_t flags)
{
    if (list)
        list->Clear();
    int count = 0;
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count() && HasSelection(doc); ++i) {
        WalkRangeChars(doc, sel.GetRange(i), pfInlineObject,
                       [&](TPar& par, int32_t p, const TContentItem& it, int32_t k) {
                           if (!it.IsCode() || it.Code() != icObject)
                               return false;
                           const int32_t shape = it.Arg();
                           const bool rule = ShapeIsHorizontalRule(shape);
                           if (!((flags & 1) && !rule) && !((flags & 2) && rule))
                               return false;
                           ++count;
                           if (list) {
                               list->Add(shape);
                               PlaceShape(shape, &par, k, 0);
                           }
                           if (fragment) {
                               TDocRange one;
                               SetCharDocRange(p, k, one);
                               if (IsCollapsedFragment(fragment))
                                   fragment->GetRange(0) = one;
                               else
                                   fragment->InsertRange(fragment->Count(), one);
                           }
                           return false;
                       });
    }
    if (flags & 1) {
        for (const TList* l : {doc.SelectionLists[slSelectedShapes], doc.SelectionLists[slAnchoredShapes]})
            for (int i = 0; i < l->Count(); ++i) {
                ++count;
                if (list)
                    list->Add(l->Get(i));
            }
    }
    return count;
}

int32_t GetShapeAtPos(TDoc& doc, const TDocPos& pos)
{
    if (pos.Par < 0 || pos.Par >= doc.ParCount())
        return 0;
    const TPar& par = *doc.Par(pos.Par);
    if (pos.Offset < 0 || pos.Offset >= par.Length || par.CharAt(pos.Offset) != chObject)
        return 0;
    const uint8_t* d = par.Content.Data() + par.ByteOffsetOfChar(pos.Offset);
    return TPar::IsCodeAt(d) && TPar::CodeOf(d) == icObject ? TPar::ArgOf(d) : 0;
}

bool HasAnchoredShapes(TDoc& doc)
{
    if (!doc.Flag(dfAnchoredShapesValid)) {
        // The shape list holds the shape objects; the services answer by handle.
        bool any = false;
        const TList& shapes = *doc.Shapes;
        for (int i = 0; i < shapes.Count() && !any; ++i) {
            const TShape* s = shapes.Obj<TShape>(i);
            const int32_t h = s ? s->Handle : 0;
            any = h && ShapeWrapModeOf(h) != wmInline && !(ShapeFlagsOf(h) & shRemoved);
        }
        doc.SetFlag(dfAnchoredShapesValue, any);
        doc.SetFlag(dfAnchoredShapesValid, true);
    }
    return doc.Flag(dfAnchoredShapesValue);
}

void ValidateActiveShape(TDoc& doc)
{
    if (!doc.ActiveShape)
        return;
    const int32_t mode = ShapeWrapModeOf(doc.ActiveShape);
    if (!doc.SelectionLists[slSelectedShapes]->Contains(doc.ActiveShape) || (mode != 4 && mode != 5)) {
        doc.ActiveShape = 0;
        DocEvents.ViewChanged.Raise(doc, vcShapes);
    }
}

void CollectAnchoredShapes(TDoc& doc)
{
    TList& anchored = *doc.SelectionLists[slAnchoredShapes];
    anchored.Clear();
    const TCompoundFragment& sel = SelectionOf(doc);
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange& r = sel.GetRange(i);
        const int32_t first = r.Start.Offset == 0 ? r.Start.Par : r.Start.Par + 1;
        const int32_t last = r.End.Offset >= doc.GetParLength(r.End.Par) ? r.End.Par : r.End.Par - 1;
        for (int32_t p = first; p <= last; ++p) {
            const TList* shapes = doc.Par(p)->AnchoredShapes;
            if (!shapes)
                continue;
            for (int k = 0; k < shapes->Count(); ++k)
                if (!anchored.Contains(shapes->Get(k)))
                    anchored.Add(shapes->Get(k));
        }
    }
}

// ---- tables, notes and markers --------------------------------------------------------------

bool RangeCutsTableRow(TDoc& doc, const TDocRange& range)
{
    const bool startIn = ParInTable(doc, range.Start.Par);
    const bool endIn = ParInTable(doc, range.End.Par);
    if (startIn && endIn && InSameCell(doc, range.Start.Par, range.End.Par)) {
        TDocRange cell;
        GetCellRange(doc, range.End.Par, cell);
        if (CompareDocPos(range.End, cell.End) < 0)
            return false;
    }
    if (startIn) {
        TDocRange row;
        GetRowRange(doc, range.Start.Par, row);
        if (CompareDocPos(range.Start, row.Start) > 0)
            return true;
    }
    if (endIn) {
        TDocRange row;
        GetRowRange(doc, range.End.Par, row);
        if (CompareDocPos(range.End, DocPosAt(row.End.Par, doc.GetParLength(row.End.Par))) < 0)
            return true;
    }
    return false;
}

bool RangeHasNoteEndMark(TDoc& doc, const TDocRange& range)
{
    if (!doc.IsNoteParagraph(range.Start.Par) && !doc.IsNoteParagraph(range.End.Par))
        return false;
    TList bodies;
    CollectFieldsInRange(doc, nullptr, range, bodies, 255, mkNoteBody);
    for (int i = 0; i < bodies.Count(); ++i) {
        const TField* f = bodies.Obj<TField>(i);
        const TDocPos mark = DocPosAt(f->Range.End.Par, f->Range.End.Offset - 1);
        if (mark.Offset >= 0 && DocPosInRange(mark, range))
            return true;
    }
    return false;
}

bool SelectionHasNoteEndMark(TDoc& doc)
{
    return AnySelectedRange(doc, [&](const TDocRange& r) { return RangeHasNoteEndMark(doc, r); });
}

bool RangeCrossesNote(TDoc& doc, const TDocRange& range)
{
    if (!doc.IsNoteParagraph(range.Start.Par))
        return false;
    return NoteBodyAt(doc, range.Start) != NoteBodyAt(doc, DocPosAt(range.End.Par, 0));
}

bool SelectionCrossesNotes(TDoc& doc)
{
    return AnySelectedRange(doc, [&](const TDocRange& r) { return RangeCrossesNote(doc, r); });
}

bool SelectionInNotes(TDoc& doc)
{
    if (doc.IsNoteParagraph(doc.Caret.Par))
        return true;
    return HasSelection(doc) &&
           AnySelectedRange(doc, [&](const TDocRange& r) { return doc.IsNoteParagraph(r.Start.Par); });
}

bool IsNoteEndMarkAt(TDoc& doc, const TDocPos& pos)
{
    if (!HasNotes(doc))
        return false;
    const TField* body = NoteBodyAt(doc, pos);
    return body && body->Range.End.Par == pos.Par && body->Range.End.Offset == pos.Offset + 1;
}

void ListNotes(TDoc& doc, TList& list, int story)
{
    list.Clear();
    if (doc.StorySize[story] == 0)
        return;
    const int32_t first = doc.StoryFirstParagraph(story);
    const int32_t last = doc.StoryLastParagraph(story);
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = index.Obj<TField>(i);
        if (f && f->Kind == mkNoteBody && f->Range.Start.Offset == 0 && f->Range.Start.Par >= first &&
            f->Range.Start.Par <= last)
            list.Add(f);
    }
}

bool RangeCutsMultiParMarker(TDoc& doc, const TDocRange& range, bool strict)
{
    TList around;
    GetMarkersAroundRange(doc, range, around);
    for (int i = 0; i < around.Count(); ++i) {
        const TField* f = around.Obj<TField>(i);
        const bool meets = DocPosInRangeInclusive(range.Start, f->Range) ||
                           DocPosInRangeInclusive(range.End, f->Range) || DocPosInRangeInclusive(f->Range.Start, range);
        if (f->Range.Start.Par == f->Range.End.Par || !meets)
            continue;
        if (f->Range.Start.Par < range.Start.Par && f->Range.End.Par > range.End.Par)
            continue;
        if (!strict || f->Range.Start.Par < range.Start.Par || f->Range.End.Par > range.End.Par)
            return true;
    }
    return false;
}

bool FragmentHasHeading(TDoc& doc, const TCompoundFragment& f)
{
    for (int i = 0; i < f.Count(); ++i)
        for (int32_t p = f.GetRange(i).Start.Par; p <= f.GetRange(i).End.Par; ++p)
            if (ParHasHeadingStyle(doc, p))
                return true;
    return false;
}

bool SelectionHasHeading(TDoc& doc)
{
    if (HasSelection(doc))
        return FragmentHasHeading(doc, SelectionOf(doc));
    return ParHasHeadingStyle(doc, doc.Caret.Par);
}

// ---- words and characters ---------------------------------------------------------------------

bool IsWholeWordRange(TDoc& doc, const TDocRange& range)
{
    if (IsDocRangeEmpty(range) || IsSingleObjectRange(doc, range))
        return false;
    const int32_t sp = range.Start.Par, so = range.Start.Offset;
    const int32_t ep = range.End.Par, eo = range.End.Offset;
    const int32_t slen = doc.GetParLength(sp), elen = doc.GetParLength(ep);
    const bool startOk = so == 0 || so >= slen - 1 || IsSeparatorAt(doc, sp, so) || IsSeparatorAt(doc, sp, so - 1);
    const bool endOk = eo == 0 || eo >= elen - 1 || IsSeparatorAt(doc, ep, eo - 1) || IsSeparatorAt(doc, ep, eo);
    return startOk && endOk;
}

bool IsWholeWordsFragment(TDoc& doc, const TCompoundFragment& f)
{
    for (int i = 0; i < f.Count(); ++i)
        if (!IsWholeWordRange(doc, f.GetRange(i)))
            return false;
    return true;
}

bool RangeHasControlChars(TDoc& doc, const TDocRange& range)
{
    return WalkRangeChars(doc, range, 0, [](TPar&, int32_t, const TContentItem& it, int32_t) {
        return (it.IsCode() ? TPar::CodeChar(it.Code(), it.Arg()) : it.Unit()) < 32;
    });
}

// ---- formats ---------------------------------------------------------------------------------

void GetCommonParFormat(TDoc& doc, const TCompoundFragment* fragment, const TDocRange& range, TParFormat& result)
{
    bool any = false;
    ForEachRange(fragment, range, [&](const TDocRange& r) {
        for (int32_t p = r.Start.Par; p <= r.End.Par && p < doc.ParCount(); ++p) {
            if (IsRowEndPar(doc, p))
                continue;
            if (!any)
                result = doc.Par(p)->Format;
            else
                UndefineDifferingParProps(result, doc.Par(p)->Format);
            any = true;
        }
    });
    if (!any)
        result = UndefinedParFormat;
}

void GetCommonCharFormat(TDoc& doc, const TCompoundFragment* fragment, const TDocRange& range,
                         TCharFormat& result)
{
    bool any = false;
    ForEachRange(fragment, range, [&](const TDocRange& r) {
        for (const TParPart part : ParPartsOf(doc, r)) {
            if (IsRowEndPar(doc, part.Par) || part.To <= part.From)
                continue;
            const TPar& par = *doc.Par(part.Par);
            TCharFormat f = DefaultCharFormat;
            const int32_t firstByte = ByteOfChar(par, part.From);
            const int32_t lastByte = ByteOfChar(par, part.To - 1);
            ApplyCodesBefore(par, firstByte, f);
            for (const TContentItem& it : par.Items(firstByte)) {
                if (it.Offset >= lastByte)
                    break;
                if (it.IsCode() && TPar::IsPropCode(it.Code())) {
                    int32_t& v = f[it.Code()];
                    if (v != it.Arg())
                        v = PropUndefined;
                }
            }
            if (!any)
                result = f;
            else
                UndefineDifferingCharProps(result, f);
            any = true;
        }
    });
    if (!any)
        result = DefaultCharFormat;
}

void GetCharFormatAt(TDoc& doc, int32_t par, int32_t offset, TCharFormat& result)
{
    TPar& p = *doc.Par(par);
    if ((p.Flags & pfDropCap) && offset > 0) {
        if (const TField* cap = DropCapOfParagraph(doc, par);
            cap && cap->Range.End.Par == par && cap->Range.End.Offset == offset)
            ++offset;
    }
    RawFormatAt(doc, par, offset, result);
    if (doc.Flag(dfRawCharFormat) || !(p.Flags & pfMarkers))
        return;

    TField* m = InnermostMarker(doc, DocPosAt(par, std::max(offset - 1, 0)));
    if (!m)
        return;
    const bool applies = offset == 0 ? (SameDocPos(m->Range.Start, DocPosAt(par, 0)) && m->Range.End.Par == par)
                                     : (m->Range.End.Par == par && m->Range.End.Offset == offset);
    if (!applies)
        return;
    TCharFormat outside;
    if (offset > 0 && m->Range.Start.Par == par) {
        TDocPos at = m->Range.Start;
        for (TField* o = m->OuterAtStart; o && o->Range.Start.Par == par; o = o->OuterAtStart)
            at = o->Range.Start;
        RawFormatAt(doc, par, at.Offset, outside);
    } else {
        TDocPos at = m->Range.End;
        for (TField* o = m->OuterAtEnd; o && o->Range.End.Par == par; o = o->OuterAtEnd)
            at = o->Range.End;
        RawFormatAt(doc, at.Par, at.Offset + 1, outside);
    }
    if (m->Kind == mkNoteRef || m->Kind == mkNoteMark) {
        result[cpVertScript] = outside[cpVertScript];
    } else if (m->Kind == mkField && m->FieldType == ftSymbol) {
        result[cpFont] = outside[cpFont];
    } else if (m->Kind == mkField && m->FieldType == 'X') {
        result[cpUnderline] = outside[cpUnderline];
        result[cpColor] = outside[cpColor];
    }
}

void GetCharFormatAtPos(TDoc& doc, const TDocPos& pos, TCharFormat& result)
{
    const int32_t par = std::clamp(pos.Par, 0, doc.ParCount() - 1);
    GetCharFormatAt(doc, par, std::clamp(pos.Offset, 0, doc.GetParLength(par)), result);
}

int32_t GetLanguageAt(TDoc& doc, int32_t par, int32_t offset)
{
    TCharFormat f;
    GetCharFormatAt(doc, par, offset, f);
    return f[cpLanguage];
}

void UpdateCurrentFormat(TDoc& doc, const TDocPos& position, bool force)
{
    TDocPos pos = position;
    const int32_t lastPar = doc.ParCount() - 1;
    if (pos.Par > lastPar)
        pos = DocPosAt(lastPar, doc.GetParLength(lastPar));
    const bool atCaret = SameDocPos(pos, doc.Caret);
    if (HasSelection(doc) && !force) {
        const TDocRange& r = SelectionOf(doc).GetRange(0);
        if (doc.Flag(dfFormatAtParEnd))
            GetCharFormatAt(doc, r.End.Par, doc.GetParLength(r.End.Par), doc.FormatAtCaret);
        else
            GetCharFormatAtPos(doc, r.Start, doc.FormatAtCaret);
        if (r.Start.Offset == 0)
            doc.FormatBeforeCaret = DefaultCharFormat;
        else
            doc.FormatBeforeCaret = doc.FormatAtCaret;
        TDocPos after = r.End;
        const int32_t mainLast = doc.StoryLastParagraph(stMain);
        if (after.Offset >= doc.GetParLength(after.Par) && after.Par < mainLast)
            after = DocPosAt(after.Par + 1, 0);
        GetCharFormatAtPos(doc, DocPosAt(after.Par, after.Offset + 1), doc.FormatAfterCaret);
        doc.CurHighlight = doc.CurCharFormat[cpHighlight] != PropUndefined ? doc.CurCharFormat[cpHighlight] : ColorAuto;
    } else if (force || !atCaret) {
        doc.PushFlagOn(dfRawCharFormat);
        GetCharFormatAtPos(doc, pos, doc.FormatBeforeCaret);
        doc.PopFlag();
        doc.FormatAfterCaret = doc.FormatBeforeCaret;
        GetCharFormatAtPos(doc, pos, doc.FormatAtCaret);
        if (pos.Offset < doc.GetParLength(pos.Par) - 1) {
            TCharFormat next;
            RawFormatAt(doc, pos.Par, pos.Offset + 1, next);
            doc.CurHighlight = next[cpHighlight];
        }
    } else {
        if (doc.Flag(dfFormatAtParEnd))
            GetCharFormatAt(doc, pos.Par, doc.GetParLength(pos.Par), doc.FormatAtCaret);
        else
            doc.FormatAtCaret = doc.CurCharFormat;
        // After the caret format: the language rule reads it, and a stale one
        // (a new document's is all zeros) would hand its language on for good.
        SelectionServices.UpdateTypingLanguage(doc);
        const TPar& par = *doc.Par(pos.Par);
        TField* ending = nullptr;
        TField* starting = nullptr;
        if (par.Flags & pfMarkers) {
            if (pos.Offset > 0) {
                TField* m = InnermostMarker(doc, DocPosAt(pos.Par, pos.Offset - 1));
                if (m && m->Range.End.Par == pos.Par && m->Range.End.Offset == pos.Offset &&
                    ((m->Kind == mkField && m->FieldType == 0) || m->Kind == mkNoteRef || m->Kind == mkNoteMark))
                    ending = m;
            }
            TField* m = InnermostMarker(doc, pos);
            if (m && SameDocPos(m->Range.Start, pos) && m->Kind == mkField)
                starting = m;
        }
        if (ending) {
            RawFormatAt(doc, pos.Par, pos.Offset, doc.FormatBeforeCaret);
            RawFormatAt(doc, pos.Par, pos.Offset + 1, doc.FormatAfterCaret);
        } else if (starting) {
            RawFormatAt(doc, pos.Par, pos.Offset + 1, doc.FormatAfterCaret);
            if (pos.Offset == 0)
                doc.FormatBeforeCaret = doc.FormatAfterCaret;
            else
                RawFormatAt(doc, pos.Par, pos.Offset, doc.FormatBeforeCaret);
        } else if (doc.Flag(dfTypingFormatFollows)) {
            doc.FormatBeforeCaret = doc.FormatAtCaret;
            doc.FormatAfterCaret = doc.FormatAtCaret;
        } else {
            doc.FormatBeforeCaret = doc.CurCharFormat;
            doc.FormatAfterCaret = doc.FormatAtCaret;
        }
        if (doc.CurHighlight != PropUndefined && doc.CurHighlight != ColorAuto) {
            if (pos.Offset < par.Length - 1) {
                TCharFormat next;
                RawFormatAt(doc, pos.Par, pos.Offset + 1, next);
                doc.CurHighlight = next[cpHighlight];
            } else {
                doc.CurHighlight = ColorAuto;
            }
        }
    }
    TMouseTool tool;
    if (!SelectionServices.CurrentMouseTool(tool))
        return;
    switch (tool.Tool) {
    case mtFormatBrush:
        OverrideCharProps(doc.FormatAtCaret, tool.BrushFormat);
        SelectionServices.UpdateTypingLanguage(doc);
        break;
    case mtHighlight:
        doc.CurHighlight = tool.HighlightColor;
        break;
    case mtFontColor:
        doc.CurFontColor = tool.PenColor;
        break;
    default:
        break;
    }
}

void GetRangeEdgeFormats(TDoc& doc, const TDocRange& range)
{
    doc.PushFlagOn(dfRawCharFormat);
    GetCharFormatAtPos(doc, DocPosAt(range.Start.Par, range.Start.Offset + 1), doc.EdgeFormats[0]);
    GetCharFormatAtPos(doc, DocPosAt(range.End.Par, range.End.Offset + 1), doc.EdgeFormats[1]);
    doc.PopFlag();
}

// ---- ranges and positions ---------------------------------------------------------------------

TCompoundFragment* GetSelectionOrCaretPar(TDoc& doc)
{
    if (HasSelection(doc))
        return CloneCompoundFragment(SelectionOf(doc));
    TDocRange r;
    GetParRange(doc, std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1), r);
    return NewCompoundFragmentFromRange(r);
}

int32_t GetSelStartPar(TDoc& doc)
{
    return HasSelection(doc) ? SelectionOf(doc).GetRange(0).Start.Par : doc.Caret.Par;
}

void SetPosBeforeParMark(TDoc& doc, TDocPos& pos, int32_t par)
{
    if (par < 0)
        par = pos.Par - 1;
    SetDocPos(par, doc.GetParLength(par) - 1, pos);
}

void SetPosAtParEnd(TDoc& doc, TDocPos& pos, int32_t par)
{
    if (par < 0)
        par = pos.Par - 1;
    SetDocPos(par, doc.GetParLength(par), pos);
}

void GetParRange(TDoc& doc, int32_t par, TDocRange& range)
{
    SetDocRange(par, 0, par, doc.GetParLength(par), range);
}

void GetWholeDocRange(TDoc& doc, TDocRange& range)
{
    const int32_t last = doc.ParCount() - 1;
    SetDocRange(0, 0, last, doc.GetParLength(last), range);
}

void GetStoryRange(TDoc& doc, int story, TDocRange& range)
{
    if (doc.StorySize[story] == 0) {
        const int32_t at = std::min(doc.StoryFirstParagraph(story), doc.ParCount() - 1);
        SetCollapsedDocRange(at, 0, range);
        return;
    }
    const int32_t last = doc.StoryLastParagraph(story);
    SetDocRange(doc.StoryFirstParagraph(story), 0, last, doc.GetParLength(last), range);
}

void GetMainTextRange(TDoc& doc, TDocRange& range)
{
    GetStoryRange(doc, stMain, range);
}

bool GetHeaderFooterRange(TDoc& doc, TDocRange& range)
{
    TField* edited = SelectionServices.EditedHeaderFooter(doc, nullptr);
    if (!edited)
        return false;
    range = GetFieldRange(doc, *edited);
    return true;
}

int GetCurrentStory(TDoc& doc)
{
    TDocRange hf;
    if (GetHeaderFooterRange(doc, hf))
        return stHeaders;
    return doc.StoryOfParagraph(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1));
}

void GetCurrentStoryRange(TDoc& doc, TDocRange& range)
{
    if (GetHeaderFooterRange(doc, range))
        return;
    GetStoryRange(doc, doc.StoryOfParagraph(std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1)), range);
}

void GetTextAndNotesRange(TDoc& doc, TDocRange& range)
{
    if (GetHeaderFooterRange(doc, range))
        return;
    int32_t last = doc.StorySize[stMain] + doc.StorySize[stFootnotes] + doc.StorySize[stEndnotes] - 1;
    last = std::clamp(last, 0, doc.ParCount() - 1);
    SetDocRange(0, 0, last, doc.GetParLength(last), range);
}

void GetAllStoriesFragment(TDoc& doc, TCompoundFragment& f)
{
    TDocRange r;
    if (GetHeaderFooterRange(doc, r)) {
        f.SetCount(1);
        f.GetRange(0) = r;
        return;
    }
    f.Reset();
    bool first = true;
    for (int story : {stMain, stFootnotes, stEndnotes}) {
        if (doc.StorySize[story] == 0)
            continue;
        GetStoryRange(doc, story, r);
        if (first)
            f.GetRange(0) = r;
        else
            f.InsertRange(f.Count(), r);
        first = false;
    }
}
