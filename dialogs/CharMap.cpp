#include "dialogs/CharMap.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "foundation/Colors.h"
#include "foundation/Fonts.h"
#include "foundation/Units.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/Unicode.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kColumns = 16;
constexpr TColor clInactiveCaptionColor = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clInactiveCaptionTextColor = clSystemColor | COLOR_INACTIVECAPTIONTEXT;

struct TCachedCharacters {
    std::vector<uint16_t> Codes;
    bool Covered = false;
};

std::map<std::u16string, TCachedCharacters>& Cache()
{
    static std::map<std::u16string, TCachedCharacters> cache;
    return cache;
}

HFONT MakeFont(const std::u16string& face, int32_t halfPoints)
{
    LOGFONTW lf{};
    lf.lfHeight = HalfPointsToFontHeight(halfPoints);
    lf.lfCharSet = 1;
    const size_t n = std::min<size_t>(face.size(), 31);
    std::copy(face.begin(), face.begin() + long(n), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

} // namespace

const std::vector<uint16_t>& FontCharacters(const std::u16string& font, bool* covered)
{
    auto it = Cache().find(font);
    if (it == Cache().end()) {
        TCachedCharacters c;
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT f = MakeFont(font, 32);
        HGDIOBJ old = SelectObject(dc, f);
        ListFontCharacters(dc, c.Codes, c.Covered);
        SelectObject(dc, old);
        DeleteObject(f);
        DeleteDC(dc);
        // A lone surrogate is no character to insert.
        c.Codes.erase(std::remove_if(c.Codes.begin(), c.Codes.end(),
                                     [](uint16_t code) { return code >= 0xD800 && code <= 0xDFFF; }),
                      c.Codes.end());
        it = Cache().emplace(font, std::move(c)).first;
    }
    if (covered)
        *covered = it->second.Covered;
    return it->second.Codes;
}

void ForgetFontCharacters() { Cache().clear(); }

std::u16string BlockNameOf(uint32_t code)
{
    const int32_t b = FindUnicodeBlock(code);
    if (b < 0 || b >= UnicodeBlockCount)
        return u"Specials";
    return zrv::platform::Utf8ToUtf16(UnicodeBlocks[b].Name);
}

// ---- the enlarged character --------------------------------------------------------------------------------

TSymbolLargePreviewForm::TSymbolLargePreviewForm(TComponent* AOwner) : TForm(AOwner)
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    BorderIcons = 0;
}

void TSymbolLargePreviewForm::PaintWindow(HDC dc)
{
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    FillRectColor(dc, r, ColorToRGB(clHighlight));
    HBRUSH black = CreateSolidBrush(0);
    FrameRect(dc, &r, black);
    DeleteObject(black);
    HFONT f = MakeFont(FontName, 54);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clHighlightText));
    const char16_t c = Char;
    DrawTextW(dc, &c, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(f);
}

// ---- the map ------------------------------------------------------------------------------------------------

TCharMap::TCharMap(TComponent* AOwner, ICharMapHost* host, int visibleRows)
    : TCustomControl(AOwner), Host(host), VisibleRows(visibleRows), Rows(visibleRows)
{
    TabStop = true;
    CellWidth = ScaleByUIFont(30);
    CellHeight = ScaleByUIFont(32);
    ScrollBar = new TScrollBar95(this);
    ScrollBar->Kind = sbVertical;
    ScrollBar->SetParent(this);
    ScrollBar->OnChange = [this](TObject*) {
        TopRow = std::clamp(ScrollBar->Position(), 0, std::max(0, Rows - VisibleRows));
        ShowPreview(false);
        Invalidate();
    };
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
        if (b == mbLeft)
            MouseDownAt(x, y);
    };
    OnMouseMove = [this](TObject*, TShiftState, int x, int y) { MouseMoveTo(x, y); };
    OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { MouseUpAt(); };
    OnDblClick = [this](TObject*) { DoubleClick(); };
    OnEnter = [this](TObject*) {
        if (!Codes.empty()) {
            Host->SetActiveMap(this);
            Host->CurrentChanged(this);
        }
        Invalidate();
    };
    OnExit = [this](TObject*) {
        ShowPreview(false);
        Invalidate();
    };
    PlaceControls();
}

TCharMap::~TCharMap() = default;

void TCharMap::PlaceControls()
{
    const int sb = GetSystemMetrics(SM_CXVSCROLL);
    SetBounds(Left(), Top(), kColumns * CellWidth + sb + 3, VisibleRows * CellHeight + 1);
    ScrollBar->SetBounds(kColumns * CellWidth + 3, 0, sb, VisibleRows * CellHeight + 1);
}

void TCharMap::LoadFont()
{
    if (Favorites)
        return;
    const int32_t previous = CurrentCode;
    if (!OfferedCodes.empty()) {
        Codes = OfferedCodes;
        HasCmap = false;
        FontCharacters(FontName, &HasCmap);
    } else {
        Codes = FontCharacters(FontName, &HasCmap);
    }
    UpdateRows();
    const int32_t code = HasCode(previous) ? previous : Codes.empty() ? 0 : Codes.front();
    CurrentCode = -1; // select afresh, so that the window hears of it
    Select(code, FontName, code, false);
}

void TCharMap::UpdateRows()
{
    Rows = std::max(VisibleRows, int((Codes.size() + kColumns - 1) / kColumns));
    ScrollBar->SetEnabled(Rows > VisibleRows);
    ScrollBar->SetParams(std::min(TopRow, Rows - 1), 0, std::max(0, Rows - 1));
    ScrollBar->SetPageSize(VisibleRows);
    ScrollBar->LargeChange = std::max(VisibleRows - 1, 1);
}

bool TCharMap::HasCode(int32_t code) const
{
    return std::find(Codes.begin(), Codes.end(), code) != Codes.end();
}

int TCharMap::IndexOf(int32_t code, const std::u16string& font) const
{
    if (Favorites) {
        for (size_t i = 0; i < Codes.size(); ++i)
            if (Codes[i] == code && Fonts[i] == font)
                return int(i);
        return 0;
    }
    auto it = std::lower_bound(Codes.begin(), Codes.end(), uint16_t(code));
    return it != Codes.end() && *it == code ? int(it - Codes.begin()) : 0;
}

std::u16string TCharMap::CellFont(int index) const
{
    if (Favorites)
        return index >= 0 && size_t(index) < Fonts.size() ? Fonts[size_t(index)] : std::u16string();
    return FontName;
}

void TCharMap::Select(int32_t code, const std::u16string& fontIn, int32_t scrollHint, bool showPreview)
{
    std::u16string font = Favorites ? fontIn : FontName;
    const bool present = Favorites ? [&] {
        for (size_t i = 0; i < Codes.size(); ++i)
            if (Codes[i] == code && Fonts[i] == font)
                return true;
        return false;
    }() : HasCode(code);
    if (!present) {
        if (Codes.empty()) {
            CurrentCode = 0;
            CurrentIndex = 0;
            Invalidate();
            return;
        }
        code = Codes.front();
        font = CellFont(0);
    }
    if (code == CurrentCode && font == CurrentFont && showPreview == PreviewShowing && scrollHint < 0)
        return;
    const bool changed = code != CurrentCode || font != CurrentFont;
    CurrentCode = code;
    CurrentFont = font;
    CurrentIndex = IndexOf(code, font);
    const int row = CurrentIndex / kColumns;
    int top = TopRow;
    if (scrollHint >= 0 && !Favorites) {
        const int hintRow = IndexOf(scrollHint, font) / kColumns;
        top = hintRow >= TopRow && hintRow < TopRow + VisibleRows ? TopRow : hintRow - (VisibleRows - 1);
    }
    if (row < top)
        top = row;
    else if (row >= top + VisibleRows)
        top = row - VisibleRows + 1;
    top = std::clamp(top, 0, std::max(0, Rows - VisibleRows));
    if (top != TopRow) {
        TopRow = top;
        ScrollBar->SetPosition(TopRow);
    }
    if (changed)
        Host->CurrentChanged(this);
    Invalidate();
    ShowPreview(showPreview);
}

void TCharMap::ScrollTo(int row)
{
    TopRow = std::clamp(row, 0, std::max(0, Rows - VisibleRows));
    ScrollBar->SetPosition(TopRow);
    Invalidate();
}

int TCharMap::IndexAt(int x, int y, bool nearest) const
{
    x = std::clamp(x, 0, kColumns * CellWidth - 1);
    y = std::clamp(y, 0, VisibleRows * CellHeight - 1);
    const int column = x / CellWidth, row = y / CellHeight;
    const int index = column + kColumns * (row + TopRow);
    if (index < int(Codes.size()))
        return index;
    if (!nearest || Codes.empty())
        return -1;
    // The existing cell of the visible rows nearest in columns plus rows.
    int best = -1, bestDistance = INT32_MAX;
    for (int r = TopRow; r < TopRow + VisibleRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int i = c + kColumns * r;
            if (i >= int(Codes.size()))
                break;
            const int d = std::abs(c - column) + std::abs(r - (row + TopRow));
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    return best;
}

std::u16string TCharMap::CellHint(int index) const
{
    if (!Favorites || index < 0 || index >= int(Codes.size()))
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, Host->HexCodes() ? "%x" : "%d", int(Codes[size_t(index)]));
    return CellFont(index) + u" (" + zrv::platform::Utf8ToUtf16(buf) + u")";
}

void TCharMap::MouseDownAt(int x, int y)
{
    if (Codes.empty())
        return;
    const int i = IndexAt(x, y, true);
    if (i >= 0)
        Select(Codes[size_t(i)], CellFont(i), -1, true);
    Host->SetActiveMap(this);
    if (CanFocus())
        SetFocus();
    // Qt cannot confine the pointer: the map only grabs the mouse.
    if (HandleAllocated())
        SetCapture(Handle());
    Dragging = true;
}

void TCharMap::MouseMoveTo(int x, int y)
{
    if (Favorites && !Dragging) {
        const int i = IndexAt(x, y, false);
        Hint = CellHint(i);
        ShowHint = !Hint.empty();
    }
    if (!Dragging || Codes.empty())
        return;
    // Beyond the top or bottom edge the view scrolls a row at a time.
    if (y < 0 && TopRow > 0)
        ScrollTo(TopRow - 1);
    else if (y >= VisibleRows * CellHeight && TopRow + VisibleRows < Rows)
        ScrollTo(TopRow + 1);
    const int i = IndexAt(x, y, true);
    if (i >= 0)
        Select(Codes[size_t(i)], CellFont(i), -1, true);
}

void TCharMap::MouseUpAt()
{
    if (!Dragging)
        return;
    Dragging = false;
    ReleaseCapture();
}

void TCharMap::DoubleClick()
{
    if (Codes.empty())
        return;
    Select(CurrentCode, CurrentFont, -1, false);
    Host->MapDoubleClick(this);
}

bool TCharMap::KeyPressed(WORD key)
{
    if (Codes.empty())
        return false;
    const int n = int(Codes.size());
    int i = CurrentIndex;
    switch (key) {
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    case VK_LEFT: i = std::max(0, i - 1); break;
    case VK_RIGHT: i = std::min(n - 1, i + 1); break;
    case VK_UP:
        if (i >= kColumns)
            i -= kColumns;
        break;
    case VK_DOWN:
        if (i / kColumns < (n - 1) / kColumns)
            i = std::min(n - 1, i + kColumns);
        break;
    case VK_PRIOR: {
        const int row = TopRow - std::max(VisibleRows - 1, 1);
        i = row < 0 ? 0 : row * kColumns;
        break;
    }
    case VK_NEXT: {
        if (TopRow + VisibleRows >= Rows)
            return true; // the last page: nothing to do
        const int row = std::min(Rows - VisibleRows, TopRow + std::max(VisibleRows - 1, 1));
        i = std::min(n - 1, row * kColumns);
        ScrollTo(row);
        break;
    }
    default: return false;
    }
    i = std::clamp(i, 0, n - 1);
    Select(Codes[size_t(i)], CellFont(i), -1, true);
    return true;
}

bool TCharMap::DoKeyDown(WORD& key, TShiftState shift)
{
    if (KeyPressed(key)) {
        key = 0;
        return true;
    }
    return TCustomControl::DoKeyDown(key, shift);
}

void TCharMap::ShowPreview(bool show)
{
    PreviewShowing = show && !Codes.empty();
    TSymbolLargePreviewForm* p = Host->LargePreview();
    if (!p)
        return;
    if (!PreviewShowing) {
        if (p->Map == this && p->Visible())
            p->Hide();
        return;
    }
    const int row = CurrentIndex / kColumns - TopRow, column = CurrentIndex % kColumns;
    if (row < 0 || row >= VisibleRows || !HandleAllocated()) {
        p->Hide();
        return;
    }
    const POINT at = ClientToScreen(POINT{column * CellWidth - CellWidth / 3, row * CellHeight - CellHeight / 3});
    p->Map = this;
    p->Char = char16_t(CurrentCode);
    p->FontName = CurrentFont;
    p->SetBounds(at.x, at.y, CellWidth * 5 / 3, CellHeight * 5 / 3);
    if (!p->Visible()) {
        p->HandleNeeded();
        ShowWindow(p->Handle(), SW_SHOWNOACTIVATE);
    }
    p->Invalidate();
}

void TCharMap::PaintCell(HDC dc, int index, const RECT& r)
{
    const bool exists = index < int(Codes.size());
    const bool current = exists && index == CurrentIndex;
    TColor back = clWindow, text = clWindowText;
    if (current) {
        const bool acting = Host->ActiveMap() == this && Host->TypedCode() == CurrentCode;
        back = acting ? clHighlight : clInactiveCaptionColor;
        text = acting ? clHighlightText : clInactiveCaptionTextColor;
    }
    FillRectColor(dc, r, ColorToRGB(back));
    RECT frame{r.left, r.top, r.right + 1, r.bottom + 1};
    HBRUSH black = CreateSolidBrush(0);
    FrameRect(dc, &frame, black);
    DeleteObject(black);
    if (!exists)
        return;
    HFONT f = MakeFont(CellFont(index), 32);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(text));
    const char16_t c = char16_t(Codes[size_t(index)]);
    RECT inner{r.left + 1, r.top + 1, r.right, r.bottom};
    DrawTextW(dc, &c, 1, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(f);
    if (current && Focused() && !PreviewShowing && !Dragging) {
        RECT focus{r.left + 2, r.top + 2, r.right - 1, r.bottom - 1};
        DrawFocusRect(dc, &focus);
    }
}

void TCharMap::Paint()
{
    HDC dc = FCanvas.Handle();
    RECT all = ClientRect();
    FillRectColor(dc, all, ColorToRGB(clBtnFace));
    for (int row = 0; row < VisibleRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int index = column + kColumns * (row + TopRow);
            RECT r{column * CellWidth, row * CellHeight, (column + 1) * CellWidth, (row + 1) * CellHeight};
            PaintCell(dc, index, r);
        }
}
