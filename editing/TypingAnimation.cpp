// The typing animation: a typed character drawn large over its place and
// shrunk in eleven timer-driven frames. The view painter leaves the
// character out and records its look and cell; the frames are drawn from a
// saved background in one shared bitmap, one document at a time.
#include <algorithm>

#include "document/Doc.h"
#include "document/DocModule.h"
#include "document/Formats.h"
#include "document/Fragment.h"
#include "document/Par.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/CharClasses.h"
#include "foundation/ServiceBitmap.h"
#include "layout/PaintDocView.h"
#include "layout/PaintFont.h"
#include "layout/PaintLine.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Region.h"
#include "platform/WinBase.h"

namespace {

// Runs the typing animation as a small state machine kept in each document's edit state.
// ArmTypingAnimation sets state 1, TypingAnimationInserts notes the character's place and sets 2,
// and from state 3 on StepTypingAnimation draws a frame whenever enough time has passed. DrawFrame
// composes each frame in the service bitmap over a saved background and raises the state.
// StopTypingAnimation puts the background back and repaints the character; the saved background is
// shared, so one document is animated at a time.
constexpr int FirstFrame = 3;
// States 3 to 13 each draw one frame, which makes eleven; the step that finds 14 ends the
// animation.
constexpr int Finished = 14;
constexpr uint32_t FrameInterval = 24; // ms; closer frames are skipped

// The one document being animated, and its edit state.
struct {
    TDoc* Doc = nullptr;
    TEditState* State = nullptr;
} Animated;

// Creates the effect on first use. Code that only asks tests st.Animation instead, so documents
// without animation allocate nothing.
TTypingEffect& EffectOf(TEditState& st)
{
    if (!st.Animation)
        st.Animation = new TTypingEffect;
    return *st.Animation;
}

// The part of the animation rectangle inside the text area, text-area pixels.
RECT AnimationArea(TDoc& doc, const TTypingEffect& e)
{
    const TDocView& v = ViewOf(doc);
    RECT r = e.Grown;
    r.left = std::max<int32_t>(r.left, 0);
    r.top = std::max<int32_t>(r.top, 0);
    r.right = std::min<int32_t>(r.right, v.ClientSize.X);
    r.bottom = std::min<int32_t>(r.bottom, v.ClientSize.Y);
    // Frames are composed in the service bitmap, so the area must fit it too. A rectangle lying
    // outside comes out empty or inverted; callers check for a positive width and height before
    // they copy.
    if (ServiceBitmap) {
        r.right = std::min<int32_t>(r.right, ServiceBitmap->Width);
        r.bottom = std::min<int32_t>(r.bottom, ServiceBitmap->Height);
    }
    return r;
}

TIntPoint WindowOrigin(TDoc& doc)
{
    return ViewPaintServices.TextAreaOrigin(doc);
}

// The window's device context: the given one, else the window's own.
struct TWindowDC {
    TDoc& Doc;
    HDC DC;
    bool Own = false;
    TWindowDC(TDoc& doc, HDC given) : Doc(doc), DC(given)
    {
        // DC may still be null after this, so users test it before drawing. Only a context fetched
        // here is released; a given one stays the caller's.
        if (!DC) {
            DC = ViewPaintServices.GetWindowDC(doc);
            Own = DC != nullptr;
        }
    }
    ~TWindowDC()
    {
        if (Own)
            ViewPaintServices.ReleaseWindowDC(Doc, DC);
    }
};

// The animated character, when its paragraph still holds it.
bool AnimatedChar(TDoc& doc, const TEditState& st, char16_t& c)
{
    const TTypingEffect& e = *st.Animation;
    const int32_t par = st.AnimationPos.Par;
    // Compares the paragraph object and not just its index: after an edit above, the same index
    // can hold another paragraph. Control characters, below 0x20, are not drawn.
    if (par < 0 || par >= doc.ParCount() || doc.Par(par) != e.Par || e.Char < 0 || e.Char >= e.Par->Length)
        return false;
    c = e.Par->CharAt(e.Char);
    return c >= 0x20;
}

void DrawFrame(TDoc& doc, TEditState& st, HDC window)
{
    TTypingEffect& e = *st.Animation;
    const RECT area = AnimationArea(doc, e);
    const int32_t w = area.right - area.left, h = area.bottom - area.top;
    char16_t c = 0;
    if (w > 0 && h > 0 && ServiceBitmap && ServiceBitmap->Bits && TypingAnimationBitmap &&
        TypingAnimationBitmap->Bits && AnimatedChar(doc, st, c)) {
        HDC bitmap = ServiceBitmap->MemoryDC;
        // Starts each frame from the clean background, which wipes the larger character of the
        // frame before.
        BitBlt(bitmap, area.left, area.top, w, h, TypingAnimationBitmap->MemoryDC, 0, 0, SRCCOPY);
        int32_t size = e.Format[cpSize];
        if (size == PropUndefined || size <= 0)
            size = 24;
        TPaintFontMetrics normal, big;
        const bool fonts = SelectPaintFont(e.Format, HalfPointsToFontHeight(doc, size), bitmap, normal);
        int32_t format[23];
        std::copy(std::begin(e.Format), std::end(e.Format), format);
        // The size falls by the same step each frame. For size 24 the step is min(120, max(20, 2))
        // = 20, so state 3 draws at 24 + 11 * 20 = 244 half-points and state 13 at 44. Very small
        // sizes are held to five times their own size per step.
        format[cpSize] = size + (Finished - e.State) * std::min(5 * size, std::max(20, size / 11));
        if (fonts && SelectPaintFont(format, HalfPointsToFontHeight(doc, format[cpSize]), bitmap, big)) {
            SIZE extent{};
            GetTextExtentPoint32W(bitmap, &c, 1, &extent);
            // A character too large for its rectangle is left out of this frame; the background is
            // still shown, and later, smaller frames may fit.
            if (extent.cx < e.Grown.right - e.Grown.left && big.LineHeight < e.Grown.bottom - e.Grown.top) {
                const int32_t baseline = e.Cell.top + normal.Ascent;
                // Puts the large character on the baseline of the normal one, so it shrinks
                // towards its place in the line. With the cell top at 100 and an ascent of 12 the
                // baseline is 112; a line height of 60, descent 12 and no shift give y = 64.
                const int32_t y = std::max(baseline + big.Descent + big.AscentShift - big.LineHeight, 0);
                const int saved = SaveDC(bitmap);
                IntersectClipRect(bitmap, area.left, area.top, area.right, area.bottom);
                SetTextColor(bitmap, e.TextColor & 0xFFFFFF);
                SetBkMode(bitmap, TRANSPARENT);
                TextOutW(bitmap, e.Cell.left, y, &c, 1);
                RestoreDC(bitmap, saved);
            }
        }
        if (window) {
            // Makes GDI finish its queued drawing before the bitmap is copied to the window.
            GdiFlush();
            const TIntPoint o = WindowOrigin(doc);
            BitBlt(window, o.X + area.left, o.Y + area.top, w, h, bitmap, area.left, area.top, SRCCOPY);
        }
    }
    // Time and state advance even if nothing could be drawn, so the animation still comes to its
    // end.
    st.AnimationFrameTime = GetTickCount();
    ++e.State;
}

} // namespace

// Clears Animated first when it refers to this state, or it would keep a pointer to an effect that
// is gone.
void FreeTypingAnimation(TEditState& st)
{
    if (Animated.State == &st) {
        Animated.State = nullptr;
        Animated.Doc = nullptr;
    }
    delete st.Animation;
    st.Animation = nullptr;
}

uint8_t TypingAnimationState(TDoc& doc)
{
    if (!doc.EditState)
        return 0;
    const TEditState& st = EditStateOf(doc);
    return st.Animation ? uint8_t(st.Animation->State) : 0;
}

// A running animation ends before a new one is armed. Space characters arm none, as there would be
// nothing to see.
void ArmTypingAnimation(TDoc& doc, char16_t typed)
{
    StopTypingAnimation(doc, nullptr);
    if (!SpaceChars || !SpaceChars->Contains(typed))
        EffectOf(EditStateOf(doc)).State = 1;
}

// Cancels an animation that is armed or placed but not yet drawing; from state 3 on it is left to
// run.
void SettleTypingAnimation(TDoc& doc)
{
    if (!doc.EditState)
        return;
    TEditState& st = EditStateOf(doc);
    if (st.Animation && (st.Animation->State == 1 || st.Animation->State == 2))
        st.Animation->State = 0;
}

// Acts only in state 1, so just the first insertion after arming fixes the place.
void TypingAnimationInserts(TDoc& doc, const TDocPos& pos)
{
    if (!doc.EditState)
        return;
    TEditState& st = EditStateOf(doc);
    if (!st.Animation || st.Animation->State != 1)
        return;
    st.AnimationPos = pos;
    st.Animation->Par = doc.Par(pos.Par);
    st.Animation->Char = pos.Offset;
    st.Animation->State = 2;
}

void StepTypingAnimation(TDoc& doc)
{
    if (!doc.EditState)
        return;
    TEditState& st = EditStateOf(doc);
    if (!st.Animation || st.Animation->State < FirstFrame)
        return;
    TTypingEffect& e = *st.Animation;
    if (e.State >= Finished) {
        StopTypingAnimation(doc, nullptr);
        return;
    }
    TWindowDC window(doc, nullptr);
    if (e.State == FirstFrame) {
        if (!TypingAnimationBitmap)
            TypingAnimationBitmap = new TServiceBitmap;
        const RECT need = AnimationArea(doc, e);
        TServiceBitmap& b = *TypingAnimationBitmap;
        // The bitmap only grows, each side on its own, so it ends up large enough for the largest
        // area asked for.
        if (!b.Bits || b.Width < need.right - need.left || b.Height < need.bottom - need.top) {
            b.Width = std::max<int32_t>(b.Width, need.right - need.left);
            b.Height = std::max<int32_t>(b.Height, need.bottom - need.top);
            b.AllocateBits();
        }
        if (Animated.Doc && Animated.Doc != &doc)
            StopTypingAnimation(*Animated.Doc, nullptr);
        Animated.Doc = &doc;
        Animated.State = &st;
        // The clean background: the window as painted without the character.
        const RECT area = AnimationArea(doc, e);
        const TIntPoint o = WindowOrigin(doc);
        if (window.DC && area.right > area.left && area.bottom > area.top)
            BitBlt(TypingAnimationBitmap->MemoryDC, 0, 0, area.right - area.left, area.bottom - area.top, window.DC,
                   o.X + area.left, o.Y + area.top, SRCCOPY);
        else if (ServiceBitmap && ServiceBitmap->Bits && area.right > area.left && area.bottom > area.top)
            BitBlt(TypingAnimationBitmap->MemoryDC, 0, 0, area.right - area.left, area.bottom - area.top,
                   ServiceBitmap->MemoryDC, area.left, area.top, SRCCOPY);
        // Draws the first frame without looking at the clock, as AnimationFrameTime is only set by
        // DrawFrame.
        DrawFrame(doc, st, window.DC);
        return;
    }
    if (GetTickCount() - st.AnimationFrameTime > FrameInterval)
        DrawFrame(doc, st, window.DC);
}

// Does nothing up to state 3: no frame has been drawn, so there is nothing to restore, and an
// armed animation stays armed.
void StopTypingAnimation(TDoc& doc, HDC__* dc)
{
    if (!doc.EditState)
        return;
    TEditState& st = EditStateOf(doc);
    if (!st.Animation || st.Animation->State <= FirstFrame)
        return;
    TTypingEffect& e = *st.Animation;
    // Cleared before PaintView below, which reaches this effect through TypingEffectOf. A stop
    // asked for during that painting returns at once.
    e.State = 0;
    if (Animated.State == &st) {
        Animated.State = nullptr;
        Animated.Doc = nullptr;
    }
    // The rectangle shows the view again: the clean background, then the
    // character's line painted over it. The frames were composed in the
    // view's bitmap, which gets the background back too.
    const RECT area = AnimationArea(doc, e);
    TWindowDC window(doc, dc);
    if (TypingAnimationBitmap && TypingAnimationBitmap->Bits && area.right > area.left && area.bottom > area.top) {
        const int32_t w = area.right - area.left, h = area.bottom - area.top;
        if (ServiceBitmap && ServiceBitmap->Bits)
            BitBlt(ServiceBitmap->MemoryDC, area.left, area.top, w, h, TypingAnimationBitmap->MemoryDC, 0, 0, SRCCOPY);
        if (window.DC) {
            const TIntPoint o = WindowOrigin(doc);
            BitBlt(window.DC, o.X + area.left, o.Y + area.top, w, h, TypingAnimationBitmap->MemoryDC, 0, 0, SRCCOPY);
        }
    }
    char16_t c = 0;
    // The second test also repaints when the paragraph is still in place but the character is
    // gone, since frames may have covered its line.
    if (AnimatedChar(doc, st, c) || (st.AnimationPos.Par < doc.ParCount() && doc.Par(st.AnimationPos.Par) == e.Par)) {
        TDocRange r{};
        SetDocPos(st.AnimationPos.Par, e.Char, r.Start);
        SetDocPos(st.AnimationPos.Par, e.Char + 1, r.End);
        TCompoundFragment* line = NewCompoundFragmentFromRange(r);
        PaintView(doc, window.DC, line);
        ReleaseCompoundFragment(line);
    }
}

// Lets undo, the view painter and the line painter reach the animation through hooks.
// TypingEffectOf returns null for a document without an edit state or an effect.
void InstallTypingAnimation()
{
    UndoServices.EndTypingAnimation = [](TDoc* doc) { StopTypingAnimation(*doc, nullptr); };
    ViewPaintServices.StopTypingAnimation = [](TDoc& doc, HDC dc) { StopTypingAnimation(doc, dc); };
    LinePaintServices.TypingEffectOf = [](TDoc& doc) -> TTypingEffect* {
        return doc.EditState ? EditStateOf(doc).Animation : nullptr;
    };
}
