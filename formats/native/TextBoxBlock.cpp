/*
 * Turns the look of a text box into formatting the document can hold, in one of two ways.
 * SetTextBoxDrawingProperty collects drawing properties into a TTextBoxLook; ApplyTextBoxLook then
 * spreads that look over the box's paragraphs as borders, shading and indents, while
 * SetTextShapeLook writes it to a floating shape. Looks keep lengths in twips and shapes keep them
 * in EMU, so values are divided by 635 on the way in and multiplied by EmuPerTwip on the way out.
 * Boxes whose section is still being read wait in a list that ApplyPendingTextBoxes works off
 * once.
 */
#include "formats/native/TextBoxBlock.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Formats.h"
#include "document/Par.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Shapes.h"
#include "formats/native/DocLoader.h"

void InitTextBoxLook(TTextBoxLook& look)
{
    look = TTextBoxLook{};
    look.Outline.Style = bsNone;
    look.Outline.Color = ColorAuto;
}

namespace {

// Indents are added to below, so an undefined one has to count as 0 instead of entering the sum as
// its marker value.
int32_t BoxIndentOrZero(const TParFormat& f, int index)
{
    return IsParAttrUndefined(f, index) ? 0 : GetParAttr(f, index);
}

// The width text takes in the first column of a section.
int32_t BoxColumnWidth(const TPageSetup& setup, const TSectionFormat& format)
{
    if (format.ColumnCount <= 1) return setup.TextWidth;
    TColumnRec column{};
    GetColumnGeometry(format, setup, 0, column);
    return column.Width > 0 ? column.Width : setup.TextWidth;
}

}

namespace {

// Colours with a flag byte name a scheme or system colour: left out.
bool PlainDrawingColor(int32_t value) { return (uint32_t(value) & 0xFF000000u) == 0; }

}

namespace {

// The flag words 447 and 511 have no entry, so they can be set by number but not looked up by
// name.
const struct {
    const char* Name;
    int32_t Number;
} TextBoxPropertyNames[] = {{"dxTextLeft", 129}, {"dyTextTop", 130}, {"dxTextRight", 131}, {"dyTextBottom", 132},
                            {"fillColor", 385},  {"fFilled", 443},   {"lineColor", 448},   {"lineWidth", 459},
                            {"fLine", 508}};

}

int32_t TextBoxPropertyNumber(std::u16string_view name)
{
    for (const auto& n : TextBoxPropertyNames) {
        const std::string_view own(n.Name);
        // The sizes are compared first because std::equal takes its length from the table name
        // alone and would otherwise run past a shorter argument.
        if (name.size() == own.size() && std::equal(own.begin(), own.end(), name.begin())) return n.Number;
    }
    return -1;
}

std::string_view TextBoxPropertyName(int32_t number)
{
    for (const auto& n : TextBoxPropertyNames)
        if (n.Number == number) return n.Name;
    return {};
}

void SetTextBoxDrawingProperty(int number, int32_t value, TTextBoxLook& look)
{
    // Only the length cases use this clamped value; colours and flags read the raw one. 635 EMU
    // make a twip, so an inset of 91440 becomes 144 twips, and no length exceeds 31680 twips.
    const int32_t emu = std::clamp(value, 0, 31680 * 635);
    switch (number) {
    case 129: case 130: case 131: case 132: look.Insets[number - 129] = emu / 635; break;
    case 385:
        if (PlainDrawingColor(value)) look.Fill = value;
        break;
    case 443: look.Unfilled = value == 0; break;
    // A value of 0x100010 fills the box, 0x100000 leaves it unfilled, and 0x10 alone changes
    // nothing.
    case 447: // fFilled is bit 4, taken when bit 20 says it is used
        if (value & 0x100000) look.Unfilled = !(value & 0x10);
        break;
    case 448:
        if (PlainDrawingColor(value)) look.Outline.Color = value;
        break;
    // A line thinner than a twip, or given as 0, still gets a width of 1; switching the line off
    // is left to the style.
    case 459: look.Outline.Width = std::max(emu / 635, 1); break;
    case 508: look.Outline.Style = value ? bsSingle : bsNone; break;
    case 511: // fLine is bit 3, taken when bit 19 says it is used
        if (value & 0x80000) look.Outline.Style = (value & 0x8) ? bsSingle : bsNone;
        break;
    default: break;
    }
}

// Indents are added to what each paragraph already has, so a second call for the same paragraphs
// would move them in again. Borders and shading are set outright, but only when the look has them;
// otherwise the paragraphs keep their own.
void ApplyTextBoxLook(const std::vector<TPar*>& pars, const TTextBoxLook& look, const TSection* section)
{
    if (pars.empty()) return;
    TPageSetup setup{};
    int32_t columnWidth = 0;
    if (section) {
        setup = section->PageSetup;
        ClampPageSetup(setup);
        columnWidth = BoxColumnWidth(setup, section->Format);
    }
    const bool lined = look.Outline.Style != bsNone && look.Outline.Style != BorderStyleUnset;
    int32_t set = 0;
    TBorderSet borders;
    InitBorderSet(borders);
    for (int side = 0; side < BorderSetSize; ++side) borders.B[side].Style = bsNone;
    // The order of Sides must match that of Insets: left, top, right, bottom. Without a line the
    // insets are not used here.
    if (lined) {
        // Inside margins become the spacing between the line and the text.
        static const int Sides[4] = {bdLeft, bdTop, bdRight, bdBottom};
        for (int i = 0; i < 4; ++i) {
            TBorder& b = borders.B[Sides[i]];
            b.Width = std::clamp(look.Outline.Width, 1, 240);
            b.Style = look.Outline.Style;
            b.Color = look.Outline.Color;
            b.Spacing = std::max(look.Insets[i], 0);
            ClampBorderSpacing(b);
        }
        set = FindOrAddBorderSet(borders);
    }
    const int32_t roomLeft = BorderRoom(borders.B[bdLeft]), roomRight = BorderRoom(borders.B[bdRight]);
    const bool sized = look.Width > 0 && columnWidth > 0;
    int32_t left = 0, right = 0;
    // Offset and remainder always add up to the free space. In a column of 9360 twips, a box 4000
    // wide leaves 5360: centred, both sides get 2680. With Left 2000 counted from the page edge
    // and a left margin of 1800, left is 200 and right 5160.
    if (sized) {
        const int32_t width = std::min(look.Width, columnWidth);
        const int32_t free = columnWidth - width;
        switch (look.Align) {
        case tbaCentre: left = free / 2; break;
        case tbaRight: left = free; break;
        case tbaLeft: left = 0; break;
        default: left = std::clamp(look.Left - (look.FromPageEdge ? setup.LeftMargin : 0), 0, free); break;
        }
        right = free - left;
    }
    for (TPar* p : pars) {
        if (set) SetParAttr(p->Format, ppBorders, set);
        if (look.Fill >= 0 && !look.Unfilled) SetParAttr(p->Format, ppShading, look.Fill);
        if (sized) {
            SetParAttr(p->Format, ppLeftIndent, BoxIndentOrZero(p->Format, ppLeftIndent) + left + roomLeft);
            SetParAttr(p->Format, ppRightIndent, BoxIndentOrZero(p->Format, ppRightIndent) + right + roomRight);
        }
        p->ContentChanged();
    }
}

void ApplyPendingTextBoxes(TDoc& doc, std::vector<TPendingTextBox>& boxes)
{
    const int32_t sections = doc.Sections->Count();
    for (const TPendingTextBox& box : boxes) {
        // A trailing section dropped after reading leaves its boxes to the one before.
        const TSection* section = box.Section >= 0 && sections > 0
                                      ? doc.Sections.At(std::min(box.Section, sections - 1))
                                      : nullptr;
        ApplyTextBoxLook(box.Pars, box.Look, section);
    }
    // Emptying the list keeps a later call from adding the indents a second time.
    boxes.clear();
}

void SetTextShapeLook(TShape& shape, const TTextBoxLook& look, int32_t width, int32_t height)
{
    TShapeProps& props = *shape.Props;
    props.SetValue(spShapeType, TextBoxShapeType);
    props.NaturalWidth = std::clamp(width, MinShapeSide, 31680 * 2);
    props.NaturalHeight = std::clamp(height, MinShapeSide, 31680 * 2);
    for (int i = 0; i < 4; ++i) props.SetValue(129 + i, std::max(look.Insets[i], 0) * EmuPerTwip);
    const bool lined = look.Outline.Style != bsNone && look.Outline.Style != BorderStyleUnset;
    props.SetValue(spLine, lined ? 1 : 0);
    if (lined) {
        // The property holds a plain colour, so an automatic line is written as 0, which is black.
        props.SetValue(448, look.Outline.Color == ColorAuto ? 0 : look.Outline.Color);
        props.SetValue(459, std::clamp(look.Outline.Width, 1, 240) * EmuPerTwip);
    }
    const bool filled = look.Fill >= 0 && !look.Unfilled;
    props.SetValue(spFilled, filled ? 1 : 0);
    if (filled) {
        props.SetValue(spFillColor, look.Fill);
        // Comes after the fill colour is stored, since the picture is made from the shape itself
        // and takes no colour argument.
        shape.MakeFillColorPicture();
    }
}

TShape* NewTextShape(TDoc& doc, const TTextBoxLook& look, int32_t width, int32_t height)
{
    auto* shape = new TShape(&doc);
    SetTextShapeLook(*shape, look, width, height);
    doc.Shapes->Add(shape);
    ShapeListChanged(doc);
    return shape;
}

void PlaceShapeText(TDocLoader& loader, std::vector<TPar*>& pars)
{
    if (pars.empty()) return;
    TList* list = loader.Doc->Paragraphs;
    int at = CurParIndex(loader);
    for (TPar* p : pars) {
        // With no current paragraph, or with the current one last, the text goes to the end of the
        // list. Otherwise each paragraph goes right after the one before it: from index 1, two
        // paragraphs land at 2 and 3, keeping their order.
        if (at < 0 || at == list->Count() - 1) list->Add(p);
        else list->Insert(at + 1, p);
        at = at < 0 ? list->Count() - 1 : at + 1;
        loader.CurPar = p;
    }
    pars.clear();
}

void AppendShapeAnchor(TDoc& doc, TPar& par, TShape& shape)
{
    // Shape and marker refer to each other, the marker by the shape's handle and the shape by
    // pointer. The start and end codes carry the same marker handle with no text between them, and
    // the flag reports the field index as out of date.
    TField* anchor = NewFieldOfKind(mkShapeAnchor);
    anchor->Shape = shape.Handle;
    shape.AnchorMarker = anchor;
    doc.Markers->Add(anchor);
    par.AppendCode(icMarkStart, anchor->Handle);
    par.AppendCode(icMarkEnd, anchor->Handle);
    doc.SetFlag(dfFieldIndexStale, true);
}
