#pragma once
// What the borders dialog does with its border set, apart from its
// controls: applying lines to sides, clicks, the border clipboard, hints,
// the preview and the result. Kept apart from the form because the border
// style names of the document clash with the form headers' own.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/GdiTypes.h"

// Side bits of ApplyToSides.
constexpr uint8_t SideLeft = 1, SideTop = 2, SideRight = 4, SideBottom = 8, SideBetween = 16, SidesAll = 31,
                  SidesOutside = 15;
constexpr uint8_t NoSide = 255;
constexpr int32_t UndefinedBorderSet = 0x8000;

// The hint of a border line: "No border", a mix, or its width and colour.
// A style left unset reads as a mix unless undefined values are allowed.
std::u16string BorderLineHint(int32_t width, int32_t style, int32_t color, bool undefinedAllowed = false);

class TBorderEdit {
public:
    // An undefined index starts from a new set whose styles are undefined.
    TBorderEdit(int32_t setIndex, bool undefinedAllowed);
    ~TBorderEdit();

    int32_t Style(int side) const;
    int32_t Width(int side) const;
    int32_t Color(int side) const;
    int32_t Spacing(int side) const;
    void SetSpacing(int side, int32_t twips);
    bool IsDefined(int side) const;
    // Style 1 to 254.
    bool HasLine(int side) const;

    // A side to clear, or pasted with a clipboard entry of no border, loses
    // its border; a pasted side takes the entry's line unless the entry is
    // empty; a set side takes a single line of the width and colour.
    void ApplyToSides(uint8_t clearSides, uint8_t setSides, bool paste, int32_t width, int32_t color);
    // A left click on a side released after heldMs: true when it was a long
    // press on a side with a line, whose width and colour are then given.
    bool ClickSide(int side, uint32_t heldMs, int32_t width, int32_t color, int32_t& pickedWidth,
                   int32_t& pickedColor);

    // The border clipboard (program-wide, for the run).
    bool CanCopyBorder(int side) const;
    bool CanPasteBorder(int side) const;
    bool CanPasteAllBorders() const;
    void CopyBorder(int side);
    void CopyAllBorders();
    void PasteBorder(int side);
    void PasteAllBorders();
    static void ResetClipboard();

    std::u16string Hint(int side) const;
    // "Border Spacing..." is enabled.
    bool SpacingEnabled() const;
    // Draws the preview; hot gets the five sides' strips.
    void DrawPreview(HDC dc, int width, int height, int32_t shading, RECT hot[5]) const;
    // OK: false when neither the borders (any side defined) nor the shading
    // are defined; otherwise the pool index when the borders are defined.
    bool Result(int32_t& setIndex, bool shadingDefined) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
