/*
 * Shows text with embedded caret codes, wrapped to the control's width. SetText stores the text
 * and has Wrap measure it and cut it into lines, each with its start, its length including codes,
 * and the format state in force at its start. Paint replays the codes from that state, so a line
 * can be drawn without reading the ones before it. Both get their font from FontFor, which keeps a
 * single one, and a change of width wraps the text again through SetText.
 */
#include "foundation/MarkupViewer.h"

#include "foundation/CharClasses.h"
#include "foundation/EntryPoints.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"

TRichViewer::TRichViewer(TComponent* AOwner) : TCustomControl(AOwner)
{
    Margin = ScaleByUIFont(7);
    if (int h = SystemValues().StatusFontHeight)
        FFont.SetHeight(h);
}

TRichViewer::~TRichViewer()
{
    if (FFontHandle)
        DeleteObject(FFontHandle);
}

// The font returned belongs to the viewer and lasts only until a call that needs another one.
// Colour is not compared, as it does not affect the font.
HFONT TRichViewer::FontFor(const TRichFormatState& s)
{
    // A new font only when the state asks for another one.
    if (FFontHandle && !FFontChanged && FFontState.Bold == s.Bold && FFontState.Italic == s.Italic &&
        FFontState.Underline == s.Underline)
        return FFontHandle;
    if (FFontHandle)
        DeleteObject(FFontHandle);
    LOGFONTW lf{};
    lf.lfHeight = FFont.Height();
    lf.lfWeight = s.Bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = s.Italic;
    lf.lfUnderline = s.Underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string face = FFont.Name();
    // The name is cut to leave room for the terminating zero that lf{} has already set.
    size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    for (size_t i = 0; i < n; ++i)
        lf.lfFaceName[i] = face[i];
    FFontHandle = CreateFontIndirectW(&lf);
    FFontState = s;
    FFontChanged = false;
    return FFontHandle;
}

int TRichViewer::Width(HDC dc, const std::u16string& s, const TRichFormatState& st)
{
    if (s.empty())
        return 0;
    // The font stays selected in dc; Wrap puts the original one back when it is done.
    SelectObject(dc, FontFor(st));
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.data(), int(s.size()), &sz);
    return sz.cx;
}

void TRichViewer::ApplyCode(char16_t code, TRichFormatState& s) const
{
    switch (code) {
    case u'd': s = FDefault; break;
    // These three toggle, so ^bword^b makes only the word bold, given that bold was off before; d
    // resets the colour as well.
    case u'b': s.Bold = !s.Bold; break;
    case u'i': s.Italic = !s.Italic; break;
    case u'u': s.Underline = !s.Underline; break;
    case u'A': s.Color = 4; break;
    case u'R': s.Color = 5; break;
    case u'B': s.Color = 6; break;
    case u'G': s.Color = 7; break;
    case u'C': s.Color = 8; break;
    case u'D': s.Color = 9; break;
    // The line break code p, unknown codes and the 0 passed for a caret at the end of the text
    // leave the state alone.
    default: break;
    }
}

COLORREF TRichViewer::ColorOf(uint8_t index) const
{
    switch (index) {
    // A COLORREF holds blue, green and red from the high byte down, so 0x0000FF is red.
    case 5: return 0x0000FF;
    case 6: return 0xFF0000;
    case 7: return 0x008000;
    case 8: return 0xED9564;
    case 9: return 0x3C14DC;
    // Index 4, which code A sets, ends up here and gives the control's text colour.
    default: return ColorToRGB(TextColor);
    }
}

void TRichViewer::SetText(const std::u16string& text)
{
    FRichText = text;
    // Makes FontFor build the font anew, so a changed face or height takes effect with the text.
    FFontChanged = true;
    Wrap();
    Invalidate();
}

void TRichViewer::Wrap()
{
    FLines.clear();
    // Remembered so that a later resize wraps again only when the width really differs.
    FWrappedWidth = ClientWidth();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, FontFor(FDefault));
    {
        // The height of the whole text in the default font.
        SIZE sz{};
        GetTextExtentPoint32W(dc, FRichText.data(), int(FRichText.size()), &sz);
        // Empty text may measure no height, so a sample supplies it.
        if (FRichText.empty())
            GetTextExtentPoint32W(dc, u"Wg", 2, &sz);
        FLineHeight = sz.cy;
    }
    const std::u16string& t = FRichText;
    const int avail = ClientWidth() - 2 * Margin;
    const int len = int(t.size());
    TRichFormatState state = FDefault;
    int pos = 0;
    // The first visible character from i on (codes skipped), or 0.
    auto nextVisible = [&](int i) -> char16_t {
        while (i < len) {
            // A code takes two units, the caret and its letter.
            if (t[size_t(i)] == u'^') {
                i += 2;
                continue;
            }
            return t[size_t(i)];
        }
        return 0;
    };
    while (pos < len) {
        auto line = std::make_unique<TMessageLine>();
        line->Viewer = this;
        line->State = state;
        line->Start = pos;
        // x is the width placed on the line so far; n is above 0 once a run has been placed.
        int x = 0, n = 0;
        std::u16string run;
        int runStart = pos; // offset of the run's first character
        TRichFormatState runState = state;
        int i = pos;
        bool full = false;
        // Places the run or says the line is full.
        auto settle = [&](int after) -> bool {
            if (run.empty())
                return false;
            int w = Width(dc, run, runState);
            int e = 0;
            // A run without a trailing space may be a word that a code splits, so the next visible
            // character has to fit too before its first part is placed.
            if (run.back() != u' ') {
                char16_t nv = nextVisible(after);
                if (nv)
                    e = Width(dc, std::u16string(1, nv), state);
            }
            bool separatorOnly = (run.size() == 1 && IsWordSeparator(run[0])) ||
                                 (run.size() == 2 && IsWordSeparator(run[0]) && run[1] == u' ');
            // The first run of a line is placed however wide it is, since moving it to the next
            // line would gain nothing. A lone separator may also pass the edge.
            if (n > 0 && x + w + e > avail && !separatorOnly)
                return true; // not placed
            x += w;
            n += after - runStart;
            run.clear();
            runStart = after;
            runState = state;
            // A full line followed by ^p stays open, so the break code joins it instead of making
            // an empty line of its own.
            bool pNext = after + 1 < len && t[size_t(after)] == u'^' && t[size_t(after) + 1] == u'p';
            return x >= avail && !pNext;
        };
        int end = -1;
        while (i < len) {
            char16_t c = t[size_t(i)];
            if (c == u'^') {
                if (settle(i)) {
                    // runStart fits both outcomes: the start of a run that was refused, or this
                    // caret when the run was placed and filled the line.
                    end = runStart;
                    break;
                }
                runStart = i;
                char16_t code = i + 1 < len ? t[size_t(i) + 1] : 0;
                // The pending run has been measured in the old state by now, so the code can take
                // effect.
                ApplyCode(code, state);
                // A caret at the very end has no letter to skip.
                i += i + 1 < len ? 2 : 1;
                n += 0;
                runStart = i;
                runState = state;
                if (code == u'p') {
                    end = i;
                    break;
                }
                continue;
            }
            if (c == u' ') {
                run += c;
                ++i;
                settle(i);
                continue;
            }
            run += c;
            ++i;
            if (i < len && t[size_t(i)] == u' ') {
                run += u' ';
                ++i;
                if (settle(i)) {
                    // A run still pending was refused by settle; an empty one was placed and
                    // filled the line.
                    if (!run.empty()) {
                        end = runStart; // the run starts the next line
                    } else
                        end = i;
                    full = true;
                    break;
                }
            }
        }
        if (end < 0) {
            // The end of the text: a pending run goes into this line.
            if (!run.empty()) {
                if (settle(len)) {
                    end = runStart;
                } else
                    end = len;
            } else
                end = i;
        }
        (void)full;
        // Each line must take at least one unit, or the outer loop would never end.
        if (end <= pos)
            end = std::max(i, pos + 1); // a word wider than the line stays whole
        if (end == runStart && !run.empty() && runStart == pos)
            end = i;
        line->Count = end - pos;
        // The state at the line's end is that of the text up to there.
        TRichFormatState s = line->State;
        for (int k = pos; k < end; ++k)
            if (t[size_t(k)] == u'^') {
                ApplyCode(k + 1 < len ? t[size_t(k) + 1] : 0, s);
                // Steps over the code letter, so that it is not examined as text.
                ++k;
            }
        state = s;
        pos = end;
        FLines.push_back(std::move(line));
    }
    // The viewer's font outlives this DC, so it is deselected before the DC goes.
    SelectObject(dc, oldFont);
    DeleteDC(dc);
}

std::u16string TRichViewer::LineText(int i) const
{
    const TMessageLine& l = *FLines[size_t(i)];
    std::u16string out;
    // Count covers the codes too, so the text returned can be shorter than the line's range.
    for (int k = l.Start; k < l.Start + l.Count && k < int(FRichText.size()); ++k) {
        if (FRichText[size_t(k)] == u'^') {
            ++k;
            continue;
        }
        out += FRichText[size_t(k)];
    }
    return out;
}

void TRichViewer::Paint()
{
    HDC dc = FCanvas.Handle();
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    HBRUSH b = CreateSolidBrush(ColorToRGB(BackgroundColor));
    FillRect(dc, &r, b);
    DeleteObject(b);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, FontFor(FDefault));
    for (int li = 0; li < LineCount(); ++li) {
        const TMessageLine& l = *FLines[size_t(li)];
        TRichFormatState s = l.State;
        int x = Margin, y = Margin + li * FLineHeight;
        std::u16string piece;
        // Draws the collected text in the current state and moves x past it, so the next piece
        // continues where this one ends.
        auto flush = [&] {
            if (piece.empty())
                return;
            SelectObject(dc, FontFor(s));
            SetTextColor(dc, ColorOf(s.Color));
            TextOutW(dc, x, y, piece.data(), int(piece.size()));
            SIZE sz{};
            GetTextExtentPoint32W(dc, piece.data(), int(piece.size()), &sz);
            x += sz.cx;
            piece.clear();
        };
        for (int k = l.Start; k < l.Start + l.Count && k < int(FRichText.size()); ++k) {
            char16_t c = FRichText[size_t(k)];
            if (c == u'^') {
                // This has to come before ApplyCode, because flush reads s at the time it runs.
                flush();
                ApplyCode(k + 1 < int(FRichText.size()) ? FRichText[size_t(k) + 1] : 0, s);
                ++k;
                continue;
            }
            piece += c;
        }
        flush();
    }
    SelectObject(dc, oldFont);
}

void TRichViewer::BoundsChanged()
{
    TCustomControl::BoundsChanged();
    if (!FRichText.empty() && ClientWidth() != FWrappedWidth)
        SetText(FRichText);
}

void TRichViewer::WndProc(TMessage& m)
{
    TCustomControl::WndProc(m);
    // BoundsChanged makes the same check. Whichever runs first wraps the text and records the
    // width, and the other then finds nothing to do.
    if (m.Msg == WM_WINDOWPOSCHANGED || m.Msg == WM_SIZE)
        if (!FRichText.empty() && ClientWidth() != FWrappedWidth)
            SetText(FRichText);
}
