// AutoCorrect rules that turn a paragraph ended with Enter into something
// else: a line of hyphens into a horizontal line.
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Navigation.h"
#include "document/Par.h"
#include "document/Shapes.h"
#include "editing/Editing.h"
#include "editing/Paste.h"
#include "foundation/Memory.h"
#include "foundation/Options.h"
#include "proofing/AutoCorrectEngine.h"
#include "proofing/AutoCorrectRules.h"

namespace {

bool IsDash(char16_t ch)
{
    return ch == 12 || ch == 15 || ch == u'-' || ch == u'\u2010' || ch == u'\u2011' || ch == u'\u2013' ||
           ch == u'\u2014' || ch == u'\u2015';
}

TDocPos At(int32_t par, int32_t offset)
{
    TDocPos p{};
    SetDocPos(par, offset, p);
    return p;
}

} // namespace

void RuleHorizontalLine(TRuleContext& c)
{
    const std::u16string t = c.ParText();
    const size_t chars = t.empty() ? 0 : t.size() - 1; // without the mark
    if (chars < 2 || !IsDash(t[0]) || !IsDash(t[1]))
        return;
    if (!((chars >= 3 && IsDash(t[2])) || (chars == 2 && t[0] != u'-')))
        return;
    TDoc& doc = c.Doc;
    const int32_t par = c.Pos.Par;
    c.BeginChange(0, int32_t(chars));
    DeleteFragments(doc, nullptr, At(par, 0), 0, At(par, int32_t(chars)));
    c.Pos = At(par, 0);
    TShapeProps props;
    const TGeneralOptions* general = LiveOptions().General;
    props.SetFromRtfPropertyText((general ? general->HRProps : std::string()) + "{\\sp{\\sn fHorizRule}{\\sv 1}}");
    SetHorizontalLineShapeProps(props);
    TMemory data;
    data.AddAnsiText("{\\rtf1\\ansi{\\pict{\\*\\picprop" + props.GetRtfPropertyText() + "}}}");
    TPasteData paste;
    paste.Source = psStream;
    paste.PasteCommand = pcPaste;
    paste.Data = &data;
    CaretOf(doc) = c.Pos;
    doc.SelAnchor = c.Pos;
    SelectionRanges(doc).SetSingleRange(par, 0, par, 0);
    Paste(doc, paste);
    c.EndChange(0, 0);
}
