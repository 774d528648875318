// The pop-up of cells in columns that picture drop-downs use.
#include "commands/ToolbarGallery.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "commands/Command.h"
#include "commands/CommandBar.h"
#include "commands/CommandHooks.h"
#include "commands/CommandParams.h"
#include "commands/FormatBandHooks.h"
#include "commands/FormatPalette.h"
#include "commands/HotKeys.h"
#include "document/Styles.h"
#include "foundation/DialogWatch.h"
#include "foundation/Fonts.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "commands/ParaBand.h"
#include "commands/ToolbarManager.h"
#include "dialogs/Columns.h"
#include "dialogs/ListGallery.h"
#include "dialogs/ListPreview.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "editing/SectionsApply.h"
#include "foundation/CharFormat.h"
#include "foundation/Colors.h"
#include "foundation/Constants.h"
#include "foundation/Imaging.h"
#include "foundation/Units.h"
#include "layout/PaintSample.h"
#include "platform/Graphics.h"
#include "services/app/DocPreview.h"
#include "services/find_clip/ClipCommands.h"
#include "services/find_clip/ClipLibrary.h"
#include "platform/App.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/VclGraphics.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"


// Lets toolbar buttons drop down a grid of painted cells and turns the picked cell into a command.
// DropGridPopup fills the one reused TGridPopup with a cell count, cell size, column layout,
// painter and optional text rows, then calls Run, which shows it and pumps messages until it
// hides. TGridCells paints through that state and feeds the mouse back into it; mouse and keyboard
// both end in Choose, which stores the index that Run returns. The count, sizes and layout must be
// set before Run, because ItemRect derives painting, hit testing and the window size from them.
// Other helpers read the state at the caret, scan and render the quick tables, and apply a choice
// to the document.
TMenuColumns ArrangeMenuColumns(int count, int room, int itemHeight)
{
    TMenuColumns c;
    // An empty menu keeps the default TMenuColumns, and the divisions below never see a zero
    // column count.
    if (count <= 0)
        return c;
    // A scaled margin of 6 comes off the room first: unscaled, a room of 400 with rows of 20 gives
    // 394 / 20 = 19 rows. Without a usable item height the room sets no limit.
    const int fit = itemHeight > 0 ? (room - ScaleByUIFont(6)) / itemHeight : count;
    // At most 12 rows to a column, and at least one even when the room is smaller than a row,
    // which also keeps the next division valid.
    const int per = std::max(1, std::min(12, fit));
    c.Columns = (count + per - 1) / per;
    // Evens out the columns after rounding their number up: 18 items at 12 a column need 2
    // columns, which then hold 9 each instead of 12 and 6.
    c.PerColumn = (count + c.Columns - 1) / c.Columns;
    return c;
}

int MenuRoomAt(const RECT& anchor)
{
    RECT work{};
    // With no usable work area, the space above the anchor, measured from screen coordinate 0, is
    // the only figure left.
    if (!GetWorkArea(&work) || work.bottom <= work.top)
        return anchor.top;
    // The larger of the spaces below and above the anchor: in a work area from 0 to 1000, an
    // anchor from 300 to 320 yields max(680, 300) = 680.
    return std::max<int>(work.bottom - anchor.bottom, anchor.top - work.top);
}

// The cells' surface: paints through the pop-up's painter, follows the
// mouse and takes the click.
class TGridCells : public TCustomControl {
public:
    TGridCells(TGridPopup* owner) : TCustomControl(owner), Popup(owner) {}
    // The owner of this control as well as its data source: the count, extras, hot index and
    // painter are read from it at each use, so a reused pop-up needs no copying here.
    TGridPopup* Popup;

protected:
    void Paint() override
    {
        // Fills the background, then paints the cells, then the text rows, and draws the border
        // last so that no cell can cover it.
        HDC dc = FCanvas.Handle();
        RECT all{0, 0, Width(), Height()};
        FillRectColor(dc, all, ColorToRGB(clWindow));
        for (int i = 0; i < Popup->Count; ++i)
            if (Popup->OnDrawCell)
                Popup->OnDrawCell(FCanvas, Popup->ItemRect(i), i, Popup->Hot == i);
        for (size_t k = 0; k < Popup->Extras.size(); ++k) {
            // Extras continue the numbering after the cells: with 18 cells the first extra is
            // index 18. Hot, ItemRect, Enabled and the result of Run all share this numbering.
            const int index = Popup->Count + int(k);
            RECT r = Popup->ItemRect(index);
            // Hot may rest on a disabled row, since neither the mouse nor the arrow keys skip one,
            // so the highlight needs the Enabled test too.
            const bool hot = Popup->Hot == index && Popup->Enabled(index);
            if (hot)
                FillRectColor(dc, r, ColorToRGB(clHighlight));
            FCanvas.Brush.SetStyle(bsClear);
            FCanvas.Font.SetColor(hot ? clHighlightText : Popup->Enabled(index) ? clWindowText : clGrayText);
            r.left += ScaleByUIFont(8);
            FCanvas.DrawText(Popup->Extras[k], r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        FCanvas.Brush.SetColor(clBtnShadow);
        FCanvas.FrameRect(all);
    }
    void WndProc(TMessage& m) override
    {
        const POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        switch (m.Msg) {
        case WM_MOUSEMOVE:
            // Repaints only when the pointer reaches another item; moves within one cell cost
            // nothing. Over the border IndexAt gives -1, which clears the highlight.
            if (const int i = Popup->IndexAt(p); i != Popup->Hot) {
                Popup->Hot = i;
                Invalidate();
            }
            break;
        case WM_LBUTTONUP:
            // The release of the button makes the choice. A release on the border or on a disabled
            // row is swallowed and leaves the pop-up open. The index must be tested before
            // Enabled, which has no lower bound of its own.
            if (const int i = Popup->IndexAt(p); i >= 0 && Popup->Enabled(i))
                Popup->Choose(i);
            return;
        default: break;
        }
        TCustomControl::WndProc(m);
    }
};

TGridPopup::TGridPopup(TComponent* AOwner) : TDropDownForm(AOwner)
{
    FCells = new TGridCells(this);
    FCells->SetParent(this);
    // The keyboard works on the same Hot index as the mouse. Keys not listed return early with the
    // key intact; the handled ones are zeroed below to mark them as used.
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        const int total = Count + int(Extras.size());
        const int per = std::max(1, Layout.PerColumn);
        int hot = Hot;
        switch (key) {
        case VK_ESCAPE: Choose(-1); break;
        case VK_RETURN:
            if (Hot >= 0 && Enabled(Hot))
                Choose(Hot);
            break;
        case VK_DOWN: hot = Hot < 0 ? 0 : Hot + 1; break;
        case VK_UP: hot = Hot < 0 ? total - 1 : Hot - 1; break;
        // Cells run down the columns, so a step sideways is a whole column's worth of indexes:
        // with 9 to a column, Right takes index 3 to 12.
        case VK_RIGHT: hot = Hot < 0 ? 0 : Hot + per; break;
        case VK_LEFT: hot = Hot < 0 ? 0 : Hot - per; break;
        default: return;
        }
        key = 0;
        // Escape and Return may already have hidden the pop-up through Choose, and they leave hot
        // equal to Hot, so only arrow keys get past this test.
        if (total > 0 && hot != Hot && Visible()) {
            // Movement stops at the ends instead of wrapping: with 18 items, Right from index 12
            // aims at 21 and lands on 17.
            Hot = std::clamp(hot, 0, total - 1);
            FCells->Invalidate();
        }
    };
}

// The disabled entries are the last DisabledExtras ones. With no cells, one extra and
// DisabledExtras at 1, index 0 fails 0 < 0. Callers must rule out -1 themselves.
bool TGridPopup::Enabled(int index) const { return index < Count + int(Extras.size()) - DisabledExtras; }

int TGridPopup::ExtraHeight() const { return ScaleByUIFont(22); }

// Gives cells and extras their place, offset by 1 pixel for the border. With cells of 100 by 20
// and 9 to a column, index 12 is column 1, row 3, so its left is 101 and its top 61.
RECT TGridPopup::ItemRect(int index) const
{
    const int per = std::max(1, Layout.PerColumn);
    if (index < Count) {
        const int col = index / per, row = index % per;
        const int left = 1 + col * CellWidth, top = 1 + row * CellHeight;
        return RECT{left, top, left + CellWidth, top + CellHeight};
    }
    const int width = std::max(1, Layout.Columns) * CellWidth;
    // The extras span the full width beneath the tallest column, which has min(per, Count) rows:
    // 18 cells of height 20 in columns of 9 put the first extra at 181. With no cells it starts at
    // 1.
    const int top = 1 + std::min(per, Count) * CellHeight + (index - Count) * ExtraHeight();
    return RECT{1, top, 1 + width, top + ExtraHeight()};
}

// Searches the same rectangles that Paint uses, so hits and pictures cannot drift apart. Right and
// bottom edges are exclusive, so a point between two neighbours belongs to just one.
int TGridPopup::IndexAt(POINT p) const
{
    for (int i = 0; i < Count + int(Extras.size()); ++i) {
        const RECT r = ItemRect(i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

void TGridPopup::Choose(int index)
{
    // Must be set before hiding, as Run returns it once its loop sees the pop-up gone. Escape
    // passes -1, the same value as no choice.
    FChosen = index;
    Hide();
}

int TGridPopup::Run(const RECT& anchor)
{
    // Clears what an earlier run left in this reused object; a pop-up dismissed without a choice
    // therefore returns -1.
    FChosen = -1;
    Hot = -1;
    const RECT last = ItemRect(Count + int(Extras.size()) - 1);
    const int width = std::max<int>(std::max(1, Layout.Columns) * CellWidth, last.right - 1) + 2;
    const int height = int(last.bottom) + 1;
    FCells->SetBounds(0, 0, width, height);
    ShowUnder(anchor, SIZE{width, height});
    if (FCells->CanFocus())
        FCells->SetFocus();
    NoteDialogShown(*this);
    // A nested message loop: the caller stays blocked here while the rest of the application goes
    // on handling messages. It ends when the pop-up hides or the application terminates.
    while (Visible() && Application && !Application->Terminated())
        Application->HandleMessage();
    // Needed for the termination case, where the loop can end with the pop-up still showing.
    Hide();
    return FChosen;
}

// ---- the toolbar buttons' picture drop-downs ------------------------------------------------------------

namespace {

// The underline menu's styles, in its order.
constexpr int32_t kUnderlineStyles[] = {ulNone,        ulWords,       ulSingle,       ulDouble,   ulThick,
                                        ulDotted,      ulThickDotted, ulDash,         ulThickDash, ulLongDash,
                                        ulThickLongDash, ulDashDot,   ulThickDashDot, ulDashDotDot,
                                        ulThickDashDotDot, ulWave,    ulHeavyWave,    ulDoubleWave};

// The column presets in the menu's order: 1, 3, 5 columns, left, then 2, 4,
// 6 columns, right (the captions of ColumnPresetNames).
constexpr int kColumnCounts[] = {1, 3, 5, 0, 2, 4, 6, 0};

// A frame of thick pixels inside r.
void FrameColor(HDC dc, const RECT& r, COLORREF c, int thick)
{
    // Four filled strips, all lying inside r, so a frame never spills into the neighbouring cell.
    FillRectColor(dc, RECT{r.left, r.top, r.right, r.top + thick}, c);
    FillRectColor(dc, RECT{r.left, r.bottom - thick, r.right, r.bottom}, c);
    FillRectColor(dc, RECT{r.left, r.top, r.left + thick, r.bottom}, c);
    FillRectColor(dc, RECT{r.right - thick, r.top, r.right, r.bottom}, c);
}

// A cell's outline: blue while hot, grey otherwise.
void FrameCell(HDC dc, const RECT& r, bool hot) { FrameColor(dc, r, hot ? 0xFF0000 : 0xC0C0C0, 1); }

int32_t CurrentUnderline()
{
    // While the format brush is the active mouse tool, the menu reflects the brush's own underline
    // rather than the document's.
    if (GetCommandManager()->MouseToolMode == mtFormatBrush)
        return FormatBrush().CharFormat[cpUnderline];
    TDoc* doc = GetCommandTargetDoc();
    return doc ? doc->CurCharFormat[cpUnderline] : PropUndefined;
}

TSectionFormat ColumnPreset(int index, const TPageSetup& setup)
{
    TSectionFormat presets[ColumnPresetCount];
    MakeColumnPresets(setup.Width - setup.LeftMargin - setup.RightMargin, presets);
    // A count of 0 marks the two uneven presets; position tells them apart, index 3 being left and
    // index 7 right.
    if (kColumnCounts[index] == 0)
        return presets[index < 4 ? cpLeft : cpRight];
    // The even presets start from the one-column preset and change only the count;
    // ApplyColumnPreset fits the widths to the page afterwards.
    TSectionFormat f = presets[cpOne];
    f.ColumnCount = kColumnCounts[index];
    return f;
}

TPageSetup CaretPageSetup(TDoc* doc)
{
    TPageSetup setup{};
    if (doc) {
        // The default section and the section ranges are brought up to date before the caret's
        // page setup is looked up.
        EnsureDefaultSection(*doc);
        UpdateSectionRanges(*doc);
        GetCaretPageSetup(*doc, CaretOf(*doc), setup);
    }
    // Covers a missing document as well as a size that is zero or undefined. DropGridPopup divides
    // by the width or the height, so neither may be 0. The substitute page leaves 11906 - 2 * 1440
    // = 9026 for the text.
    if (setup.Width <= 0 || setup.Height <= 0 || setup.Width == PropUndefined || setup.Height == PropUndefined) {
        setup.Width = 11906;
        setup.Height = 16838;
        setup.LeftMargin = setup.RightMargin = setup.TopMargin = setup.BottomMargin = 1440;
    }
    return setup;
}

// The list at the caret (or the selection's start), null for none.
const TAutoList* CaretList(TDoc* doc)
{
    // An undefined list attribute counts as no list, so it must be tested before the handle is
    // read.
    if (!doc || IsParAttrUndefined(doc->CurParFormat, ppList))
        return nullptr;
    const int32_t handle = GetParAttr(doc->CurParFormat, ppList);
    return handle ? ListOfHandle(handle) : nullptr;
}

// The quick tables' files: table documents anywhere under the folder.
std::vector<TQuickTable> QuickTableFiles()
{
    namespace fs = std::filesystem;
    std::vector<TQuickTable> out;
    std::error_code ec;
    const fs::path base(zrv::platform::Utf16ToUtf8(ClipLibraryFolder() + u"Tables/"));
    // Errors go to ec instead of being thrown. A folder that cannot be opened gives an empty
    // result, and a failure while advancing ends the scan with the files found so far.
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // An error on a single file does not stop the scan, because the increment that follows
        // sets ec anew.
        if (!it->is_regular_file(ec))
            continue;
        std::string ext = it->path().extension().string();
        // Lower-cased so that .DOCX matches too. The unsigned char parameter matters: tolower is
        // undefined for negative char values.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext != ".rtf" && ext != ".doc" && ext != ".docx")
            continue;
        TQuickTable t;
        t.Path = zrv::platform::Utf8ToUtf16(it->path().string());
        t.WriteTime = int64_t(it->last_write_time(ec).time_since_epoch().count());
        t.Size = uint64_t(it->file_size(ec));
        out.push_back(std::move(t));
    }
    // Directory order is unspecified. Sorting by path keeps the menu order steady and lets
    // RefreshQuickTables compare the old and new lists position by position.
    std::sort(out.begin(), out.end(), [](const TQuickTable& a, const TQuickTable& b) { return a.Path < b.Path; });
    return out;
}

std::u16string QuickTableName(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(u'.');
    // Drops only the last extension, so "a/b.c.rtf" becomes "b.c". A name whose only dot comes
    // first, such as ".rtf", is kept whole instead of becoming empty.
    return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The table laid out 250 pixels wide; the bottom 40 rows fade into the background.
std::shared_ptr<TBitmap> RenderQuickTable(const std::u16string& path)
{
    TDocPreviewer previewer;
    // A file that fails to load has no picture; the menu still shows its frame and name, because
    // the painter tests Preview for null.
    if (!previewer.LoadFile(path, 7))
        return nullptr;
    auto bitmap = std::make_shared<TBitmap>();
    // The fade is capped at the bitmap's height, so its first row can never be negative.
    const int w = ScaleByDpi(250), h = ScaleByDpi(100), fade = std::min(h, ScaleByDpi(40));
    bitmap->SetSize(w, h);
    previewer.RenderToBitmap(*bitmap, true);
    const COLORREF bg = ColorToRGB(clWindow);
    for (int y = h - fade; y < h; ++y) {
        const int k = y - (h - fade) + 1; // 1..fade: share of the background
        for (int x = 0; x < w; ++x) {
            const COLORREF c = bitmap->Pixel(x, y);
            // A weighted average in whole numbers: with a fade of 40, the first faded row keeps
            // 39/40 of the picture and the last row is pure background.
            auto mix = [&](int a, int b) { return (a * (fade - k) + b * k) / fade; };
            bitmap->SetPixel(x, y, RGB(mix(GetRValue(c), GetRValue(bg)), mix(GetGValue(c), GetGValue(bg)),
                                       mix(GetBValue(c), GetBValue(bg))));
        }
    }
    return bitmap;
}

} // namespace

// Finds how many items can be shown without exceeding maxColumns, dropping one at a time. With
// room for 3 rows and 4 columns allowed, 20 items shrink to 12. A single item takes one column, so
// a non-empty menu keeps at least one.
int FitMenuColumns(int count, int room, int itemHeight, int maxColumns)
{
    int kept = count;
    while (kept > 0 && ArrangeMenuColumns(kept, room, itemHeight).Columns > std::max(1, maxColumns))
        --kept;
    return kept;
}

bool TToolbarManager::RefreshQuickTables()
{
    std::vector<TQuickTable> files = QuickTableFiles();
    // The sizes must be compared first, since std::equal walks as far as files reaches and would
    // otherwise run past a shorter QuickTables.
    const bool same = files.size() == QuickTables.size() &&
                      std::equal(files.begin(), files.end(), QuickTables.begin(), [](const TQuickTable& a, const TQuickTable& b) {
                          return a.Path == b.Path && a.WriteTime == b.WriteTime && a.Size == b.Size;
                      });
    if (same)
        return false;
    // Rendering loads each document, so it is done only after a change in path, time or size. One
    // changed file renews all the previews.
    for (TQuickTable& t : files)
        t.Preview = RenderQuickTable(t.Path);
    QuickTables = std::move(files);
    return true;
}

std::u16string PaletteItemText(const TFormatPalette& palette, int item)
{
    const TStyle* style = palette.Item(item);
    // No style behind the item gives an empty text, which the drawing code below measures and
    // draws like any other.
    if (!style)
        return {};
    return style->HotKey ? Format(u"%s (%s)", {style->Name, HotKeyToText(uint32_t(style->HotKey))}) : style->Name;
}

// Works in two modes. With a null dc it draws nothing and returns the width needed, including the
// left indent of 10; with a real dc it draws the item and returns 0.
int DrawPaletteItemName(TFormatPalette& palette, int item, HDC dc, const RECT& rect, bool hot)
{
    const std::u16string text = PaletteItemText(palette, item);
    if (!dc) {
        HDC screen = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        GetTextExtentPoint32W(screen, text.c_str(), int(text.size()), &size);
        // The old font goes back in before DeleteDC, since GDI objects should not stay selected in
        // a context being deleted.
        SelectObject(screen, old);
        DeleteDC(screen);
        return int(size.cx) + 10;
    }
    FillRectColor(dc, rect, ColorToRGB(clWindow));
    RECT r = rect;
    r.left += 10;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clWindowText));
    // DT_NOPREFIX keeps an ampersand in a style name as a character instead of an underline mark.
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    FrameCell(dc, rect, hot);
    return 0;
}

// Has to agree with the branches of DropGridPopup. The list commands are tested as a range, so
// cmBullets to cmOutlineList must stay consecutive.
bool IsGridPopupCommand(int32_t command)
{
    return command == cmUnderline || command == cmColumns || command == cmInsertTable || command == cmFormatBrush ||
           (command >= cmBullets && command <= cmOutlineList);
}

void ApplyGalleryList(int kind, const TAutoList* list)
{
    TCommandManager* m = GetCommandManager();
    // The command takes no argument here, so the list travels through the manager: pointer and
    // flag are set just for this call and cleared after it. A null list with the flag set is the
    // gallery's first entry, no list.
    m->PickedList = list;
    m->StateFlags |= csfApplyingPickedList;
    ExecuteCommand(cmBullets + kind);
    m->StateFlags &= ~uint32_t(csfApplyingPickedList);
    m->PickedList = nullptr;
}

void ApplyColumnPreset(TDoc& doc, int index)
{
    if (index < 0 || index >= int(std::size(kColumnCounts)))
        return;
    // Reads the page setup afresh, so the columns are fitted to the section at the caret at the
    // moment of applying.
    const TPageSetup setup = CaretPageSetup(&doc);
    TSectionFormat f = ColumnPreset(index, setup);
    f.BreakKind = 255;
    FitColumnsToTextWidth(f, setup);
    TSectionSettings settings;
    settings.Kind = ssColumns;
    // Points at the local f, which therefore has to stay alive until ApplySectionSettings returns.
    settings.Columns = &f;
    ApplySectionSettings(doc, atSelectedSections, nullptr, settings);
}

int32_t UnderlineMenuStyle(int index)
{
    // Any index outside the menu, including the -1 of a dismissed pop-up, maps to PropUndefined.
    return index >= 0 && index < int(std::size(kUnderlineStyles)) ? kUnderlineStyles[index] : PropUndefined;
}

void TToolbarManager::DropGridPopup(TCommandBarButton* button)
{
    const int32_t command = button->Command;
    DropDownCommand = command;
    // Created on first use without an owner, then reused by all the grid menus, which is why
    // extras are cleared here and the painter and disabled count at the end.
    if (!GridPopup)
        GridPopup = new TGridPopup(nullptr);
    TGridPopup& g = *GridPopup;
    g.Extras.clear();
    const RECT anchor = ScreenRectOf(*button);
    TDoc* doc = GetCommandTargetDoc();
    if (command == cmUnderline) {
        const int32_t current = CurrentUnderline();
        g.Count = int(std::size(kUnderlineStyles));
        g.CellWidth = ScaleByUIFont(100);
        g.CellHeight = ScaleByUIFont(20);
        g.Layout = ArrangeMenuColumns(g.Count, MenuRoomAt(anchor), g.CellHeight);
        g.OnDrawCell = [current](TControlCanvas& canvas, const RECT& r, int index, bool hot) {
            HDC dc = canvas.Handle();
            const int32_t style = kUnderlineStyles[index];
            if (style == current)
                FillRectColor(dc, r, ColorToRGB(clBtnFace));
            RECT sample = r;
            InflateRect(&sample, -ScaleByUIFont(6), -ScaleByUIFont(3));
            canvas.Font.SetColor(clWindowText);
            canvas.BrushColor = ColorToRGB(clWindowText);
            DrawUnderlineSample(&canvas, sample, style, true);
            if (hot)
                FrameCell(dc, r, true);
        };
        const int chosen = g.Run(anchor);
        // Nothing runs on -1, so dismissing the menu leaves the text as it was.
        if (chosen >= 0) {
            const int32_t style = kUnderlineStyles[chosen];
            ExecuteCommandWithParam(cmSetUnderline, &style);
        }
    } else if (command == cmColumns) {
        const TPageSetup setup = CaretPageSetup(doc);
        const int longer = ScaleByUIFont(72), band = ScaleByDpi(30), pad = 20;
        const bool wide = setup.Width > setup.Height;
        // Scales the page so its longer side is 72 units and its shape is kept: the substitute
        // page of 11906 by 16838 gives 72 * 11906 / 16838 = 50 wide and 72 high.
        const int pw = wide ? longer : longer * setup.Width / setup.Height;
        const int ph = wide ? longer * setup.Height / setup.Width : longer;
        g.Count = int(std::size(kColumnCounts));
        g.CellWidth = std::max(pw + pad, ScaleByUIFont(80));
        g.CellHeight = ph + pad + band;
        // Fixed at 2 columns of 4. As cells fill downwards, 1, 3, 5 and left stand beside 2, 4, 6
        // and right, the order kColumnCounts relies on.
        g.Layout = TMenuColumns{2, 4};
        g.OnDrawCell = [setup, band](TControlCanvas& canvas, const RECT& r, int index, bool hot) {
            const TSectionFormat preset = ColumnPreset(index, setup);
            canvas.BrushColor = ColorToRGB(clWindow);
            DrawPageSample(canvas, RECT{r.left, r.top, r.right, r.bottom - band}, setup, 0, 0, nullptr, &preset);
            RECT caption{r.left, r.bottom - band, r.right, r.bottom};
            canvas.Brush.SetStyle(bsClear);
            canvas.Font.SetStyle(fsBold);
            canvas.Font.SetColor(clWindowText);
            canvas.DrawText(zrv::platform::Utf8ToUtf16(std::string(ColumnPresetNames[size_t(index)])), caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            canvas.Font.SetStyle(0);
            FrameCell(canvas.Handle(), r, hot);
        };
        const int chosen = g.Run(anchor);
        if (chosen >= 0 && doc)
            ApplyColumnPreset(*doc, chosen);
    }
    else if (command >= cmBullets && command <= cmOutlineList) {
        // The offset from cmBullets selects the gallery, the cell size in kCell and the command
        // that ApplyGalleryList runs, so the three must keep the same order.
        const int kind = command - cmBullets;
        const std::vector<TAutoList*>& lists = GalleryKindList(kind);
        const TAutoList* current = CaretList(doc);
        // The entry standing for the list at the caret: 0 for none.
        int marked = 0;
        for (size_t i = 0; i < lists.size() && current; ++i)
            if (SameAutoListLevels(*current, *lists[i], 0)) {
                // Shifted by one because cell 0 stands for no list; the painter and the final
                // choice undo the shift with index - 1.
                marked = int(i) + 1;
                break;
            }
        static const SIZE kCell[] = {{70, 50}, {90, 120}, {120, 200}};
        g.Count = int(lists.size()) + 1;
        g.CellWidth = ScaleByUIFont(kCell[kind].cx);
        g.CellHeight = ScaleByUIFont(kCell[kind].cy);
        g.Layout = ArrangeMenuColumns(g.Count, MenuRoomAt(anchor), g.CellHeight);
        g.OnDrawCell = [&lists, marked](TControlCanvas& canvas, const RECT& r, int index, bool hot) {
            HDC dc = canvas.Handle();
            RECT preview = r;
            InflateRect(&preview, -3, -3);
            const COLORREF panel = ColorToRGB(clBtnFace);
            FillRectColor(dc, r, panel);
            DrawListPreview(index ? lists[size_t(index - 1)] : nullptr, NoSelectedLevel, ListGalleryDoc(),
                            ColorToRGB(clWindow), nullptr, nullptr, 0, AutomaticRows, preview, dc);
            // The coloured frame sits just outside the preview: 3 pixels in, then 2 back out,
            // leaves the outermost pixel free for FrameCell.
            InflateRect(&preview, 2, 2);
            FrameColor(dc, preview, index == marked ? 0xFFFF00 : panel, 2);
            FrameCell(dc, r, hot);
        };
        const int chosen = g.Run(anchor);
        if (chosen >= 0 && doc)
            ApplyGalleryList(kind, chosen ? lists[size_t(chosen - 1)] : nullptr);
    }
    else if (command == cmFormatBrush) {
        // Every item but the first, as wide as the widest sample needs with
        // as much room after it as before it.
        TFormatPalette& palette = GetFormatPalette();
        g.Count = std::max(0, palette.Count() - 1);
        int widest = 0;
        // A null dc asks only for the width. Cell i shows palette item i + 1, hence the loop from
        // 1 and the same shift when painting and choosing.
        for (int i = 1; i <= g.Count; ++i)
            widest = std::max(widest, ToolbarServices().DrawPaletteItem(palette, i, nullptr, RECT{}, false) + 10);
        g.CellWidth = std::clamp(widest, ScaleByUIFont(50), ScaleByUIFont(300));
        g.CellHeight = ScaleByDpi(28);
        g.Layout = ArrangeMenuColumns(g.Count, MenuRoomAt(anchor), g.CellHeight);
        // With no cells, a single disabled row keeps the pop-up from being blank and cannot be
        // chosen.
        if (g.Count == 0) {
            g.Extras = {u"(Empty)"};
            g.DisabledExtras = 1;
        }
        g.OnDrawCell = [&palette](TControlCanvas& canvas, const RECT& r, int index, bool hot) {
            ToolbarServices().DrawPaletteItem(palette, index + 1, canvas.Handle(), r, hot);
        };
        const int chosen = g.Run(anchor);
        if (chosen >= 0 && chosen < g.Count)
            UsePaletteItem(chosen + 1);
    }
    else if (command == cmInsertTable) {
        // Must come before the count and layout are worked out, as it may replace QuickTables,
        // which the painter and the choice index below.
        RefreshQuickTables();
        const int pw = ScaleByDpi(250), ph = ScaleByDpi(100), band = ScaleByDpi(30);
        g.CellWidth = ScaleByDpi(254);
        g.CellHeight = ScaleByDpi(134);
        // Sets aside the height of the text row that always stands under the tables.
        const int room = MenuRoomAt(anchor) - g.ExtraHeight();
        RECT work{};
        const int across = GetWorkArea(&work) ? int(work.right - work.left) / pw : 1;
        g.Count = FitMenuColumns(int(QuickTables.size()), room, g.CellHeight, across);
        g.Layout = ArrangeMenuColumns(g.Count, room, g.CellHeight);
        if (QuickTables.empty()) {
            g.Extras = {u"(Empty)"};
            g.DisabledExtras = 1;
        } else {
            // Says whether tables were left out: if 30 exist and only 24 fit, the row reads
            // "More...". Either caption leads to the same command.
            g.Extras = {g.Count < int(QuickTables.size()) ? u"More..." : u"Edit Quick Tables..."};
        }
        g.OnDrawCell = [this, pw, ph, band](TControlCanvas& canvas, const RECT& r, int index, bool hot) {
            HDC dc = canvas.Handle();
            const TQuickTable& t = QuickTables[size_t(index)];
            FillRectColor(dc, r, ColorToRGB(hot ? clBtnFace : clWindow));
            // Centres a frame one pixel larger than the picture on each side: unscaled, (254 -
            // 250) / 2 - 1 = 1 pixel from the cell's left edge.
            RECT frame{r.left + (r.right - r.left - pw) / 2 - 1, r.top + 1, 0, 0};
            frame.right = frame.left + pw + 2;
            frame.bottom = frame.top + ph + 2;
            if (t.Preview)
                BitBlt(dc, frame.left + 1, frame.top + 1, t.Preview->Width(), t.Preview->Height(),
                       t.Preview->Canvas()->Handle(), 0, 0, SRCCOPY);
            FrameColor(dc, frame, ColorToRGB(clBtnShadow), 1);
            RECT caption{r.left, frame.bottom, r.right, frame.bottom + band};
            canvas.Brush.SetStyle(bsClear);
            canvas.Font.SetStyle(fsBold);
            canvas.Font.SetColor(clWindowText);
            canvas.DrawText(QuickTableName(t.Path), caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            canvas.Font.SetStyle(0);
            FillRectColor(dc, RECT{r.left + 2, r.bottom - 1, r.right - 2, r.bottom}, ColorToRGB(clBtnShadow));
        };
        const int chosen = g.Run(anchor);
        // Indexes below Count are tables; the row after them opens the editing command, which
        // needs no document.
        if (chosen >= 0 && chosen < g.Count && doc)
            InsertClipFile(*doc, QuickTables[size_t(chosen)].Path, 0);
        else if (chosen >= g.Count && !QuickTables.empty())
            ExecuteCommand(cmEditQuickTables);
    }
    // The painters capture locals and references of this call, so none may remain in the reused
    // pop-up. Resetting DisabledExtras matters as much: the next menu would otherwise have its
    // last entry disabled.
    g.OnDrawCell = nullptr;
    g.DisabledExtras = 0;
    RefreshMainUI();
    // Run moved the focus to the cells, so it is handed back to the document whether or not
    // something was chosen.
    ToolbarServices().FocusActiveDocument();
}
