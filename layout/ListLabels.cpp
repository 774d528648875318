#include "layout/ListLabels.h"

#include "document/Doc.h"
#include "document/Formats.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "foundation/Lists.h"
#include "layout/Line.h"
#include "layout/LineDeps.h"
#include "layout/LineInternal.h"
#include "layout/Measure.h"
#include "layout/ParLines.h"
#include "layout/ViewState.h"
#include "platform/WinBase.h"

namespace {

TLine* FirstLabelLine(TPar& label)
{
    return label.Length > 0 && label.Lines && label.Lines->Count() > 0 ? label.Lines->Obj<TLine>(0) : nullptr;
}

// The label's text changes under its document's text caches.
void ForgetCachedText(TPar& label)
{
    label.Texts().Forget(&label);
}

void ShiftPositions(TLine& l, int32_t by)
{
    for (int32_t k = 0; k <= l.Count; ++k)
        l.Positions[k + 1] -= by;
}

// Width of the follow tab when it starts where the number is anchored:
// the label is broken with the tab alone, its first-line indent moved by
// the part of the number that stands right of the anchor.
int32_t MeasureTabAlone(TDoc& doc, TPar& label, int32_t anchorShift)
{
    TParLayoutState saved;
    SaveLayoutState(label, saved);
    const TParFormat format = label.Format;
    if (anchorShift) {
        const int32_t first = IsParAttrUndefined(label.Format, ppFirstIndent) ? 0 : GetParAttr(label.Format, ppFirstIndent);
        SetParAttr(label.Format, ppFirstIndent, first + LayoutPixelsToTwips(doc, anchorShift));
    }
    label.Content.Clear();
    label.AppendCode(icSpecial, scTab);
    label.Length = 1;
    label.ContentChanged();
    ForgetCachedText(label);
    ResetLines(label, true, ListLabelWidth);
    int32_t width = 0;
    if (TLine* l = FirstLabelLine(label); l && l->Count > 0)
        width = l->Pos(1) - l->Pos(0);
    label.Format = format;
    RestoreLayoutState(label, saved);
    ForgetCachedText(label);
    return width;
}

int32_t PictureBulletHeight(int32_t shape)
{
    TInlineObjectInfo info;
    if (!LineServices.InlineObject(shape, info) || info.NaturalHeight <= 0)
        return 0;
    return MulDiv(info.NaturalHeight, 96, 1440);
}

}

void LayOutListLabel(TDoc& doc, TPar& owner, TPar& label, const TListLevel& level, bool hasText)
{
    (void)owner;
    label.LabelOffset = 0;
    ForgetCachedText(label);
    if (label.Length <= 0) {
        ResetLines(label, false, 0);
        return;
    }
    ResetLines(label, true, ListLabelWidth);
    const int32_t align = GetParAttr(label.Format, ppAlign);
    TLine* l = FirstLabelLine(label);
    if (!hasText || (align != paCenter && align != paRight) || !l || l->Count == 0)
        return;
    const bool follows = level.Follow != lfNothing;
    const int32_t numberChars = follows ? l->Count - 1 : l->Count;
    int32_t shift = l->Pos(numberChars) - l->Pos(0);
    if (align == paCenter)
        shift /= 2;
    label.LabelOffset = shift;
    if (level.Follow != lfTab || label.CharAt(l->First + l->Count - 1) != scTab) {
        ShiftPositions(*l, shift);
        return;
    }
    const int32_t tab = MeasureTabAlone(doc, label, align == paCenter ? shift : 0);
    ResetLines(label, true, ListLabelWidth);
    l = FirstLabelLine(label);
    if (!l || l->Count == 0)
        return;
    ShiftPositions(*l, shift);
    l->Positions[l->Count + 1] = l->Pos(l->Count - 1) + tab;
}

void RefreshListLabels(TDoc& doc)
{
    TDocView& v = ViewOf(doc);
    const uint32_t now = LayoutFontsGeneration();
    if (v.LabelFontsGeneration == now)
        return;
    // Set first: laying a label out breaks lines, which asks again.
    v.LabelFontsGeneration = now;
    for (int32_t i = 0; i < doc.ParCount(); ++i) {
        TPar& owner = *doc.Par(i);
        if (!owner.HasListNumber() || owner.LabelPar->Length <= 0)
            continue;
        const TListLevel* level = ListLevelOfParagraph(doc, &owner);
        if (!level)
            continue;
        // The label holds the number only when it is longer than its follower.
        const bool hasText = owner.LabelPar->Length > (level->Follow != lfNothing ? 1 : 0);
        LayOutListLabel(doc, owner, *owner.LabelPar, *level, hasText);
    }
}

bool LineShowsListLabel(TLine& line)
{
    TPar& p = *line.Paragraph;
    if (!p.HasListNumber() || !FirstLabelLine(*p.LabelPar) || (line.Flags & lfDropCap))
        return false;
    if (line.First < p.Length) {
        const char16_t c = p.CharAt(line.First);
        if (c == scColumnBreak || c == scPageBreak)
            return false;
    }
    return line.First == 0 || p.OnlyBreaksBefore(line.First) || p.CharAt(line.First - 1) == scLineBreak;
}

bool StartsParagraphText(TLine& line)
{
    TPar& p = *line.Paragraph;
    if (line.Count == 1) {
        const char16_t c = p.CharAt(line.First);
        if (c == 6 || c == 8)
            return false;
    }
    // After a line break the text goes on (the label's room is kept, the
    // label is not shown again); after page or column breaks alone it starts.
    return line.First == 0 || p.OnlyBreaksBefore(line.First);
}

bool HasListLabel(TLine& line)
{
    TPar& p = *line.Paragraph;
    return p.HasListNumber() && p.LabelPar->Length > 0 && StartsParagraphText(line) && !(line.Flags & lfDropCap);
}

int32_t ListLabelRoom(TPar& owner, bool zoomUnits)
{
    const TLine* l = owner.LabelPar ? FirstLabelLine(*owner.LabelPar) : nullptr;
    if (!l)
        return 0;
    int32_t offset = owner.LabelPar->LabelOffset;
    if (zoomUnits)
        offset /= 16;
    return l->Pos(l->Count) - l->Pos(0) - offset;
}

void InstallListLabelServices()
{
    NumberingServices.LayOutLabel = [](TDoc& doc, TPar* owner, TPar* label, const TListLevel& level, bool hasText) {
        LayOutListLabel(doc, *owner, *label, level, hasText);
    };
    NumberingServices.PictureHeight = PictureBulletHeight;
}
