#pragma once
// A text box whose paragraphs stand at its anchor (the model has no floating
// text): they form one block that keeps the box's outline, fill, inner
// margins and width, so it reads as a box on the page and in the files
// written from it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "document/Borders.h"

class TDoc;
class TDocLoader;
class TPar;
class TSection;
class TShape;

enum : int32_t { tbaOffset = 0, tbaLeft = 1, tbaCentre = 2, tbaRight = 3 };

struct TTextBoxLook {
    TBorder Outline{};          // Style bsNone: the box has no line
    int32_t Fill = -1;          // colour of a solid fill, -1 none
    int32_t Insets[4] = {144, 72, 144, 72}; // twips: left, top, right, bottom
    int32_t Width = 0;          // twips; 0 unknown
    int32_t Left = 0;           // twips from the column's left edge (tbaOffset)
    int32_t Align = tbaOffset;  // where the box stands in its column
    bool FromPageEdge = false;  // Left counts from the page's edge, not the margin
    bool Unfilled = false;      // the fill is switched off, whatever its colour
};

// A look without a line or fill, with the default inner margins.
void InitTextBoxLook(TTextBoxLook& look);

// An Office drawing property of a text box (the numbers of the drawing
// property table; EMU for lengths): inner margins 129-132, fill colour 385,
// fFilled 443, the fill flags 447, line colour 448, line width 459, fLine
// 508 and the line flags 511. Others are ignored.
void SetTextBoxDrawingProperty(int number, int32_t value, TTextBoxLook& look);
// The drawing property numbers of the names that give a shape's text its
// look, and back; -1 and an empty name for others.
int32_t TextBoxPropertyNumber(std::u16string_view name);
std::string_view TextBoxPropertyName(int32_t number);

// The border, fill and width of the block; the paragraphs' own indents stay
// inside the box. Without a section (a box in a table cell) the width is
// left to the cell.
void ApplyTextBoxLook(const std::vector<TPar*>& pars, const TTextBoxLook& look, const TSection* section);

// A box whose width waits for its section's page size and margins, which
// some formats give only at the section's end.
struct TPendingTextBox {
    std::vector<TPar*> Pars;
    TTextBoxLook Look;
    int32_t Section = -1;       // index of the section it stands in; -1: none (a cell, note or header)
};
// Gives every waiting box its look and empties the list.
void ApplyPendingTextBoxes(TDoc& doc, std::vector<TPendingTextBox>& boxes);

// Makes a shape a text box (shape type 202) of the given size in twips with
// the look's outline, fill and inner margins.
void SetTextShapeLook(TShape& shape, const TTextBoxLook& look, int32_t width, int32_t height);
// A floating text box shape of the document (shape type 202) of the given
// size in twips, with the look's outline, fill and inner margins; the
// caller anchors it and gives it its text.
TShape* NewTextShape(TDoc& doc, const TTextBoxLook& look, int32_t width, int32_t height);
// Text box paragraphs read while their anchor paragraph was in progress
// follow it once it has ended; the last of them becomes the paragraph in
// progress, so the next paragraph comes after them. Empties the list.
void PlaceShapeText(TDocLoader& loader, std::vector<TPar*>& pars);
// The shape's anchor marker at the end of the paragraph.
void AppendShapeAnchor(TDoc& doc, TPar& par, TShape& shape);
