#pragma once
// Shared between the line painter's files: the state of one PaintLine call.
#include <cstdint>
#include <vector>

#include "document/Formats.h"
#include "layout/PaintFont.h"
#include "platform/GdiTypes.h"

class TCompoundFragment;
class TDoc;
class TLine;
class TPar;

// The document's typing effect waits or runs (state 2 on).
bool TypingEffectRuns(TDoc& doc);

// One queued underline segment: characters [Start, End) of the line.
struct TUnderlineSegment {
    int32_t Start = 0;
    int32_t End = 0;
    int32_t RunTop = 0;
    int16_t Ascent = 0;
    int16_t Descent = 0;
    int32_t Format[CharPropCount] = {};
};

class TLinePainter {
public:
    TLinePainter(TLine& line, HDC dc, int32_t x, uint32_t mode, int32_t y);
    void Paint();
    void GiveBackCaches();

    static constexpr COLORREF SameColor = 0xFFFFFFFF;

    TLine& Line;
    TPar& Par;
    TDoc& Doc;
    HDC DC;
    int32_t X, Y;
    uint32_t Mode;
    int32_t Inset = 0;
    int32_t XB = 0;
    int32_t PixelHeight = 0;
    bool Screen = true;
    bool Dimmed = false;
    bool DirectWriteText = false;
    int32_t TypingBlank = -1;      // run index of the character the typing effect draws // the second text path, in its text or overlays pass
    bool ShowMarks = false;
    bool ColoredMarks = false;
    COLORREF Background = 0xFF000000;
    COLORREF TextColor = 0;
    const char16_t* Text = nullptr;
    int32_t Format[CharPropCount] = {};
    bool FontDirty = true;
    bool SymbolPending = false;
    int32_t SavedFont = 0;
    TPaintFontMetrics Font;
    int32_t RunStart = 0;
    int32_t RunLength = 0;
    int32_t RunTopY = 0;
    int32_t XShift = 0;
    char16_t LoneChar = 0;         // what a run of one blank or mark shows in place of its character
    bool NoteIsEndnote = false;    // of the note reference last met on the line
    static constexpr int32_t NoteSymbolFormat = 9;
    std::vector<TUnderlineSegment> Underlines;

    int32_t Zoomed(int32_t v) const;
    int32_t CharX(int32_t k) const;
    int32_t FontSizeFor(bool smallReduced) const;
    void SelectFont(bool smallReduced);
    int32_t RunTop();
    void LoadFormat();
    void SetTextColor(COLORREF c);
    COLORREF MarksColor() const;
    void Fill(const RECT& r, COLORREF c);
    void Output(int32_t x, int32_t top, const char16_t* s, int n, const int* dx);
    void DrawRunAt(int32_t dx, int32_t dy, COLORREF color);
    void FlushRun();
    bool HasTextFormat() const;
    void DrawSingleChar(int32_t k, char16_t c, COLORREF color);
    void DrawMarkChar(int32_t k, char16_t display);
    void DrawAlone(int32_t k, char16_t display, bool mark);
    void Walk();
    void PaintSpecial(int32_t special, int32_t m, int32_t sectionHandle);
    void PaintObject(int32_t handle, int32_t m);
    void PaintHighlights();
    void FillTextBand(const RECT& band, COLORREF c);
    void PaintSelection();
    void PaintSelectionLayer();
    bool SelectableHere();
    bool CellSelected(const TCompoundFragment& sel);
    bool HoldsSelectedPicture();
    RECT ShadingRect();
    void BorderRunPlace(bool& firstOfRun, bool& lastOfRun) const;
    void PaintShading();
    void PaintBorders();
    void PaintFieldShading();
    void PaintListLabel();
    void PaintLineNumber();

    // Underlines, squiggles and marks.
    void QueueUnderline(int32_t start, int32_t end);
    void DrawQueuedUnderlines();
    void DrawUnderline(const TUnderlineSegment& s, int32_t x1, int32_t x2, int32_t offset, COLORREF color);
    void PaintSquiggles();
    void DrawSquiggle(int32_t a, int32_t b, COLORREF color);
    void DrawTab(int32_t m);
    void PaintBarTabs();
    void DrawLineBreakMark(int32_t m);
    void DrawBreakLabel(int32_t m, int index);
    void DrawOptionalHyphenMark(int32_t m);
    void DrawMarkerBracket(int32_t m, bool start, bool field, uint8_t flags);
    int32_t LeadStart();
    void PaintParagraphMarker();
    void PaintCollapseMarker();
    void DrawNoteReference(int32_t m);
};
