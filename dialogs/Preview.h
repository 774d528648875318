#pragma once
// Previews drawn from scratch documents: a document without a window whose
// one page is laid out and painted like any other, then copied into the
// dialog's picture.
#include <cstdint>
#include <string>

#include "document/Formats.h"
#include "platform/GdiTypes.h"

class TDoc;
class TDocGraphic;
class TPaintBox;
class TScrollBar;
class TStyle;
struct TBorderSet;

// A new scratch document on a page of the given size in twips with no
// margins; the caller deletes it.
TDoc* NewPreviewDocument(int32_t pageWidth, int32_t pageHeight);
// Lays a scratch document out afresh after steps changed its paragraphs and
// renders its first page; null when nothing could be drawn.
HBITMAP RenderChangedPreview(TDoc& doc);
// Types text at the caret as typed text (operation 13).
void TypePreviewText(TDoc& doc, const std::u16string& text);

// The font dialog's sample: seven underscores, three spaces, the sample,
// three spaces and seven underscores (spaces no-break), centred, the sample
// in the format; drawn centred into a width x height area of dc filled
// with background.
void DrawFontPreview(HDC dc, int width, int height, const TCharFormat& format, const std::u16string& sample,
                     COLORREF background);

// The borders dialog's sample: a table of two one-cell rows with the set's
// borders (the between border between the rows), each cell shaded, holding
// four spaces and a pilcrow, drawn into a width x height area; hot gets the
// 9-pixel strips of the left, top, right, bottom and between sides.
void DrawBorderPreview(HDC dc, int width, int height, const TBorderSet& set, int32_t shading, RECT hot[5]);

// The formats a sample is drawn in: the style's resolved character format
// with the size held to 4..14 pt, and of its paragraph format only the
// indents, tabs, list and level, borders (without distances from the text)
// and shading.
void StyleSampleFormats(const TStyle& style, TCharFormat& chars, TParFormat& pars);

// A picture scrolled by a vertical bar (TFormatDlgForm::NewScrolledPreview)
// showing a rendered preview: after the bitmap (may be null) changed, the bar
// scrolls over its height with margin above and below; painting fills the
// picture with the window colour and draws the bitmap at margin, raised by
// the bar's position.
void FitScrolledPreview(TPaintBox* image, TScrollBar* bar, HBITMAP bitmap, int margin);
void PaintScrolledPreview(TPaintBox* image, TScrollBar* bar, HBITMAP bitmap, int margin);

// Draws a document's picture into r of dc; one that was not loaded before
// goes back out after, so that a preview holds no decoded picture.
void DrawPictureOnce(TDocGraphic& picture, HDC dc, const RECT& r);
