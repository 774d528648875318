/*
 * Edits a private copy of a border set, side by side, and hands it to the shared pool only when
 * Result is called. Clicks and pastes both end in ApplyToSides, which turns two side masks into
 * changes of style, width and colour. The clipboard is one static object shared by all editors,
 * and its All flag decides whether the single-side or the all-sides paste is possible.
 */
#include "dialogs/BorderEdit.h"

#include <cstdio>

#include "dialogs/DlgText.h"
#include "dialogs/Preview.h"
#include "document/Borders.h"
#include "foundation/Colors.h"
#include "platform/Unicode.h"

namespace {

constexpr uint32_t kLongPress = 1000;

// With All false, B[0] holds the one copied line, whichever side it came from; with All true, each
// entry belongs to the side of its index.
struct TBorderClipboard {
    TBorder B[BorderSetSize];
    bool All = false;
    TBorderClipboard() { Reset(); }
    void Reset()
    {
        for (TBorder& b : B) {
            b = TBorder{};
            // Unset marks an entry as empty, and a paste skips it. bsNone would instead be pasted
            // as a removal of the border.
            b.Style = BorderStyleUnset;
        }
        All = false;
    }
};

TBorderClipboard& Clipboard()
{
    static TBorderClipboard c;
    return c;
}

bool Valid(int side) { return side >= 0 && side < BorderSetSize; }

std::u16string ColorNameOf(int32_t color)
{
    if (ColorManager)
        return ColorManager->GetColorName(COLORREF(color));
    if (color == int32_t(0xFF000000))
        return u"Auto";
    // The low byte is red: 0xFF8000 gives "RGB(0,128,255)".
    char buf[40];
    std::snprintf(buf, sizeof buf, "RGB(%d,%d,%d)", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return zrv::platform::Utf8ToUtf16(buf);
}

}

struct TBorderEdit::Impl {
    TBorderSet Set{};
    bool UndefAllowed = false;
};

TBorderEdit::TBorderEdit(int32_t setIndex, bool undefinedAllowed) : d(new Impl)
{
    d->UndefAllowed = undefinedAllowed;
    if (setIndex == UndefinedBorderSet) {
        InitBorderSet(d->Set);
        // With all styles unset, Result finds no defined border until a side is changed.
        for (TBorder& b : d->Set.B)
            b.Style = BorderStyleUnset;
    } else {
        d->Set = GetBorderSet(setIndex);
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TBorderEdit::~TBorderEdit() = default;

// The getters accept an invalid side such as NoSide and answer as for an unset one: no width and
// the automatic colour.
int32_t TBorderEdit::Style(int side) const { return Valid(side) ? d->Set.B[side].Style : BorderStyleUnset; }
int32_t TBorderEdit::Width(int side) const { return Valid(side) ? d->Set.B[side].Width : 0; }
int32_t TBorderEdit::Color(int side) const { return Valid(side) ? d->Set.B[side].Color : int32_t(0xFF000000); }
int32_t TBorderEdit::Spacing(int side) const { return Valid(side) ? d->Set.B[side].Spacing : 0; }
void TBorderEdit::SetSpacing(int side, int32_t twips)
{
    if (Valid(side))
        d->Set.B[side].Spacing = twips;
}
bool TBorderEdit::IsDefined(int side) const { return Style(side) != BorderStyleUnset; }
bool TBorderEdit::HasLine(int side) const { return Style(side) >= 1 && Style(side) <= 254; }

void TBorderEdit::ApplyToSides(uint8_t clearSides, uint8_t setSides, bool paste, int32_t width, int32_t color)
{
    const TBorderClipboard& clip = Clipboard();
    // The distance from the text is never changed here.
    for (int side = BorderSetSize - 1; side >= 0; --side) {
        const uint8_t bit = uint8_t(1u << side);
        if (!((clearSides | setSides) & bit))
            continue;
        TBorder& b = d->Set.B[side];
        // Clearing wins when a side is in both masks: clearSides 1 with setSides 31 clears the
        // left side and sets the others.
        if ((clearSides & bit) || (paste && clip.B[side].Style == bsNone)) {
            b.Style = bsNone;
            b.Width = 0;
            b.Color = int32_t(0xFF000000);
        } else if (paste) {
            if (clip.B[side].Style == BorderStyleUnset)
                continue;
            b.Style = clip.B[side].Style;
            b.Width = clip.B[side].Width;
            b.Color = clip.B[side].Color;
        } else {
            b.Style = bsSingle;
            b.Width = width;
            b.Color = color;
        }
    }
}

// A short click toggles: a side that already has this very line loses it, an unset side gives the
// line to all sides, and any other side takes it alone. False is also returned after such a
// change, so it does not mean that nothing happened; the picked values are written only when true
// is returned.
bool TBorderEdit::ClickSide(int side, uint32_t heldMs, int32_t width, int32_t color, int32_t& pickedWidth,
                            int32_t& pickedColor)
{
    if (!Valid(side))
        return false;
    const TBorder& b = d->Set.B[side];
    if (heldMs > kLongPress) {
        // A long press picks the side's line up and changes no border.
        if (!HasLine(side))
            return false;
        pickedWidth = b.Width;
        pickedColor = b.Color;
        return true;
    }
    const uint8_t bit = uint8_t(1u << side);
    if (b.Style == bsSingle && b.Width == width && b.Color == color)
        ApplyToSides(bit, 0, false, width, color);
    else if (b.Style == BorderStyleUnset)
        ApplyToSides(0, SidesAll, false, width, color);
    else
        ApplyToSides(0, bit, false, width, color);
    return false;
}

bool TBorderEdit::CanCopyBorder(int side) const { return Valid(side) && IsDefined(side); }

bool TBorderEdit::CanPasteBorder(int side) const
{
    const TBorderClipboard& c = Clipboard();
    // Entry 0 is tested, not the entry of the target side, because CopyBorder puts its line there.
    return !c.All && Valid(side) && c.B[0].Style != BorderStyleUnset;
}

bool TBorderEdit::CanPasteAllBorders() const
{
    const TBorderClipboard& c = Clipboard();
    if (!c.All)
        return false;
    for (const TBorder& b : c.B)
        if (b.Style != BorderStyleUnset)
            return true;
    return false;
}

void TBorderEdit::CopyBorder(int side)
{
    if (!CanCopyBorder(side))
        return;
    Clipboard().B[0] = d->Set.B[side];
    Clipboard().All = false;
}

void TBorderEdit::CopyAllBorders()
{
    // Unset sides are copied too, so a later paste leaves those sides of the target as they are.
    for (int i = 0; i < BorderSetSize; ++i)
        Clipboard().B[i] = d->Set.B[i];
    Clipboard().All = true;
}

void TBorderEdit::PasteBorder(int side)
{
    if (!CanPasteBorder(side))
        return;
    // ApplyToSides looks the line up under the target side, so it is first copied there: for side
    // 2, B[2] takes B[0] and the mask is 4. Entry 0 keeps the line for further pastes, except that
    // pasting to side 0 copies it onto itself.
    Clipboard().B[side] = Clipboard().B[0];
    ApplyToSides(0, uint8_t(1u << side), true, 0, 0);
}

void TBorderEdit::PasteAllBorders()
{
    if (CanPasteAllBorders())
        ApplyToSides(0, SidesAll, true, 0, 0);
}

void TBorderEdit::ResetClipboard() { Clipboard().Reset(); }

std::u16string TBorderEdit::Hint(int side) const
{
    if (!Valid(side))
        return {};
    const TBorder& b = d->Set.B[side];
    return BorderLineHint(b.Width, b.Style, b.Color, d->UndefAllowed);
}

std::u16string BorderLineHint(int32_t width, int32_t style, int32_t color, bool undefinedAllowed)
{
    if (style == BorderStyleUnset)
        return undefinedAllowed ? u"No border specified" : u"Mix of different border types";
    if (style == bsNone)
        return u"No border";
    return u"Width: " + FormatBorderWidth(width) + u" pt\rColor: " + ColorNameOf(color);
}

bool TBorderEdit::SpacingEnabled() const
{
    bool any = false;
    for (int i = 0; i < BorderSetSize; ++i)
        any |= HasLine(i);
    // A left side set to no border still counts as defined, so a line on the top alone is enough;
    // an unset left side disables spacing whatever the others hold.
    return IsDefined(bdLeft) && any;
}

void TBorderEdit::DrawPreview(HDC dc, int width, int height, int32_t shading, RECT hot[5]) const
{
    DrawBorderPreview(dc, width, height, d->Set, shading, hot);
}

bool TBorderEdit::Result(int32_t& setIndex, bool shadingDefined) const
{
    // Any defined side counts (pasted sides may be defined while the left is not).
    bool defined = false;
    for (int i = 0; i < BorderSetSize; ++i)
        defined |= IsDefined(i);
    if (!defined && !shadingDefined)
        return false;
    // When only the shading is defined, true is returned with setIndex untouched, so the caller's
    // value stays in force.
    if (defined)
        setIndex = FindOrAddBorderSet(d->Set);
    return true;
}
