// The choices of the mouse code that depend on their inputs alone: the
// cursor for a hit, the autoscroll step, the composed context menu and
// the hint texts.
#include <algorithm>
#include <cmath>

#include "shell/DocFormMouse.h"
#include "foundation/Utils.h"

namespace {

// The mode's text cursor (the caret-like cursors).
int TextCursor(const TDocHitInfo& hit, const TCursorQuery& q)
{
    int c = ciIBeam;
    switch (q.Mode) {
    case mmFormatBrush: c = ciFBrNormCar; break;
    case mmHighlight: c = ciHltNormCar; break;
    case mmFontColor: c = ciFntClrNormCar; break;
    case mmFormatPicker: return ciFmtPick;
    default:
        if (hit.OutsideSpotlight)
            return ciSpotlightCaret;
        break;
    }
    // The next id of each is its italic form.
    if (q.ItalicAtPos && q.ItalicCursor)
        ++c;
    return c;
}

int ModeVariant(uint8_t mode, int normal, int brush, int highlight, int fontColor)
{
    switch (mode) {
    case mmFormatBrush: return brush;
    case mmHighlight: return highlight;
    case mmFontColor: return fontColor;
    default: return normal;
    }
}

int HandleCursor(int handle)
{
    switch (handle) {
    case 1:
    case 8: return ciSizeNWSE;
    case 2:
    case 7: return ciSizeNS;
    case 3:
    case 6: return ciSizeNESW;
    case 4:
    case 5: return ciSizeWE;
    default: return ciArrow;
    }
}

int TextZoneCursor(const TDocHitInfo& hit, const TCursorQuery& q)
{
    if (hit.InSelectionBar) {
        if (q.Mode == mmFormatBrush || q.Mode == mmHighlight || q.Mode == mmFontColor)
            return ModeVariant(q.Mode, ciSelLine, ciFBrSelLine, ciHltSelLine, ciFntClrSelLine);
        if (q.Mode == mmFormatPicker)
            return ciFmtPick;
        if (hit.OnListLabel)
            return ciSelBul;
        if (hit.OnCollapseMark)
            return ciArrow;
        return ciSelLine;
    }
    if (q.OnLink && !q.HasSelection && q.Ctrl == q.CtrlFollowsLinks)
        return ciHand;
    if (hit.NoteRefField || hit.NoteMarkField)
        return ciFootnote;
    if (hit.OverSelection) {
        if (q.Mode == mmFormatPicker)
            return ciFmtPick;
        if (q.SelectedInlinePicture)
            return HandleCursor(hit.InlineHandle);
        return ciArrow;
    }
    if (hit.OnInlineObject)
        return ciSelectPic;
    if (hit.OverWebAddress && q.Ctrl && !q.HasSelection)
        return ciHand;
    return TextCursor(hit, q);
}

} // namespace

int ObjectZoneCursor(const TDocHitInfo& hit, const TCursorQuery& q)
{
    if (hit.WrapVertex >= 0)
        return q.Ctrl && !q.WrapPolygonSmall ? ciDelWrapPoint : ciMoveWrapPoint;
    if (hit.WrapEdge > 0)
        return ciAddWrapPoint;
    if (hit.OnAnchor)
        return ciSelectPic;
    if (hit.ShapeHandle)
        return HandleCursor(hit.ShapeHandle);
    if (hit.Shape)
        return hit.OverSelection ? ciArrow : ciSelectPic;
    if (hit.OnTableMoveHandle)
        return ciMoveTable;
    if (hit.OnTableSizeHandle)
        return ciSizeNWSE;
    if (hit.TableMarker.Kind)
        return ciArrow;
    if (hit.CellBorder == 7)
        return ciHSplit;
    if (hit.CellBorder == 4 || hit.CellBorder == 5)
        return ciVSplit;
    if (hit.OnColumnStrip)
        return ModeVariant(q.Mode, ciSelectTableCol, ciSelectTableCol + 1, ciSelectTableCol + 2, ciSelectTableCol + 3);
    if (hit.OnCellStrip)
        return ModeVariant(q.Mode, ciSelectTableCell, ciSelectTableCell + 1, ciSelectTableCell + 2,
                           ciSelectTableCell + 3);
    if (hit.OnRowStrip)
        return ModeVariant(q.Mode, ciSelLine, ciFBrSelLine, ciHltSelLine, ciFntClrSelLine);
    return ciNoChange;
}

int ChooseCursor(const TDocHitInfo& hit, const TCursorQuery& q)
{
    if (q.Mode == mmEasyHand)
        return q.Grabbing ? 18 : 17;
    if (q.Mode == mmMagnifier)
        return 19;
    const bool running = q.Flags & MouseOperationFlags;
    if (!running) {
        if (const int c = ObjectZoneCursor(hit, q); c != ciNoChange)
            return c;
    } else {
        if (q.Flags & 0x1) // a pending text drag
            return q.TextDragStarted ? (q.TextDragCopy ? ciDupText : ciDragText) : ciNoChange;
        if (q.Flags & mfSelecting) {
            if (q.DragInOtherStory || !(q.DragKind == sdChars || q.DragKind == sdSentences || q.DragKind == sdWords))
                return ciNoChange;
            return TextCursor(hit, q);
        }
        if (q.Flags & mfBlockSelecting)
            return ModeVariant(q.Mode, ciArrow, ciFBrNormArr, ciHltNormArr, ciFntClrNormArr);
        if (q.Flags & mfShapeMove)
            return ciMovePic;
        if (q.Flags & mfAnchorMove)
            return ciMoveAnchor;
        if (q.Flags & mfWrapPointDrag)
            return ciMoveWrapPoint;
        return ciNoChange;
    }
    if (hit.HasPos() && !q.PosDimmed)
        return TextZoneCursor(hit, q);
    if (q.HeaderFooterEditing && q.OverHeaderFooterBox)
        return q.Spotlight ? ciSpotlightCaret : ciIBeam;
    if (hit.InPageGap)
        return q.WhiteSpaceShown ? ciHideWhiteSpace : ciShowWhiteSpace;
    return ciArrow;
}

int32_t AutoscrollDistance(int32_t v)
{
    return int32_t(std::lround(double(v) * 5.0 / 9.0));
}

bool AutoscrollStep(const TAutoscrollInput& in, POINT origin, POINT& newOrigin, POINT& newMouse)
{
    newOrigin = origin;
    newMouse = in.Mouse;
    if (in.Delayed && in.Elapsed <= 199)
        return false;
    const POINT m = in.Mouse;
    if (m.x <= in.Inner.left) {
        const int32_t s = AutoscrollDistance(in.Inner.left - m.x);
        newOrigin.x -= s;
        newMouse.x -= s;
    } else if (m.x > in.Inner.right) {
        const int32_t s = AutoscrollDistance(m.x - in.Inner.right);
        newOrigin.x += s;
        newMouse.x += s;
    }
    if (m.y < in.Inner.top) {
        const int32_t s = AutoscrollDistance(in.Inner.top - m.y);
        newOrigin.y -= s;
        newMouse.y -= s;
    } else if (m.y > in.Inner.bottom) {
        const int32_t s = AutoscrollDistance(m.y - in.Inner.bottom);
        newOrigin.y += s;
        newMouse.y += s;
    }
    return newOrigin.x != origin.x || newOrigin.y != origin.y;
}

const char* ContextSectionMenu(uint16_t bit)
{
    static const char* const names[16] = {"CLIPBRD", "TXTFMT", "PIC",   "HR",    "FIELD", "HLINK",   "TOC",     "FOOTNOTE",
                                          "ENDNOTE", "FOOTENDNOTE", "BLIST", "NLIST", "TABLE", "INDEX", "HEADING", "DROPCAP"};
    for (int i = 0; i < 16; ++i)
        if (bit == (1u << i))
            return names[i];
    return "";
}

std::vector<std::string> ComposeContextMenu(uint16_t sections)
{
    std::vector<std::string> out;
    for (int i = 0; i < 16; ++i) {
        const uint16_t bit = uint16_t(1u << i);
        if (!(sections & bit))
            continue;
        bool separator = !out.empty();
        if (bit == csHyperlink && (sections & csField))
            separator = false;
        if (bit == csToc && (sections & (csField | csHyperlink)))
            separator = false;
        if (separator)
            out.emplace_back("-");
        out.emplace_back(ContextSectionMenu(bit));
    }
    return out;
}

std::vector<std::string> ComposeSpellingSections(uint16_t sections)
{
    // The field group shares one separator; every later section has its own.
    static const uint16_t order[] = {csField,     csHyperlink, csToc,     csIndex,
                                     csFootEndnote, csFootnote, csEndnote, csHeading,
                                     csBulletList, csNumberList, csDropCap};
    std::vector<std::string> out;
    bool fieldGroup = false;
    for (uint16_t bit : order) {
        if (!(sections & bit))
            continue;
        if (bit == csFootnote || bit == csEndnote) {
            if (sections & csFootEndnote)
                continue;
        }
        if (bit == csNumberList && (sections & csBulletList))
            continue;
        const bool inGroup = bit == csField || bit == csHyperlink || bit == csToc || bit == csIndex;
        if (!inGroup || !fieldGroup)
            out.emplace_back("-");
        fieldGroup = fieldGroup || inGroup;
        out.emplace_back(ContextSectionMenu(bit));
    }
    return out;
}

const char16_t* const HideWhiteSpaceHint = u"Double-click to hide white space";
const char16_t* const ShowWhiteSpaceHint = u"Double-click to show white space";

std::u16string LinkHintText(const std::u16string& address, const std::u16string& subAddress,
                            const std::u16string& screenTip, const std::u16string& bookmarkText,
                            bool ctrlClickFollows)
{
    std::u16string text;
    if (!screenTip.empty())
        text = screenTip;
    else if (subAddress.empty())
        text = address;
    else if (!address.empty())
        text = address + u"#" + subAddress;
    else
        text = bookmarkText.empty() ? u"#" + subAddress : bookmarkText;
    if (ctrlClickFollows)
        text += u"\r\rUse Ctrl+Click to follow hyperlink";
    return text;
}

std::u16string NoteHintText(const std::vector<std::u16string>& paragraphs)
{
    std::u16string text;
    for (size_t i = 0; i < paragraphs.size() && i < 17; ++i) {
        if (i)
            text += u"\r";
        text += paragraphs[i];
    }
    text = Trim(text, TTrim::SpacesTabs);
    if (text.size() > 1024)
        text = text.substr(0, 1024) + u"...";
    return text;
}
