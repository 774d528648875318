// Command pictures from the icon theme, toolbar metrics and interface colours.
#include "commands/ToolbarImages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "commands/MenuPictures.h"
#include "foundation/ColorModes.h"
#include "platform/DC.h"
#include "platform/Resources.h"
#include "platform/SysMetrics.h"
#include "platform/Theme.h"
#include "platform/vcl/Menus.h"
#include "resources/CommandIds.h"

namespace {

// Finds and draws command pictures and derives the toolbar colours. A command id passes through
// the alias list to an index in a sorted table, read once from a resource; that index is the cell
// number used for drawing. Cells are rendered on request and kept until their size changes.
// Metrics, bar colour and interface colours are set in that order, as the last are computed from
// the bar colour. ProcessButtonPixels then uses these shared colours to recolour button pixels for
// their state.
constexpr int32_t FirstControlImage = 1000000000;

// A command that borrows another's picture. The lookup takes one step, so ImageOf must name a
// command with its own table row, not another alias.
struct TAlias {
    int32_t Command, ImageOf;
};
// Sorted by command.
constexpr TAlias kAliases[] = {
    {cmClosePrintPreview, cmCloseHeaderFooter}, {cmBrowseFind, cmFind}, {cmBrowseGraphic, cmPicturesMenu},
    {cmBrowseHeading, cmToolHeadings}, {cmBrowseSection, cmToolSections}, {cmBrowsePage, cmNewDocument},
    {cmBrowseField, cmInsertField}, {cmBrowseHyperlink, cmInsertHyperlink}, {cmBrowseBookmark, cmNewBookmark},
    {cmBrowseFootnote, cmInsertFootnote}, {cmBrowseEndnote, cmInsertEndnote}, {cmBrowseTable, cmInsertTable},
    {cmCloseHyperlinkHistory, cmCloseHeaderFooter}, {cmSortIndexEntriesAlphabetically, cmSortBookmarksByName},
    {cmCloseSpotlight, cmCloseHeaderFooter}, {cmCloseSplit, cmCloseHeaderFooter},
    {cmFindParaFormat, cmParagraphFormat}, {cmReplaceParaFormat, cmParagraphFormat}, {cmFindStyle, cmStyle},
    {cmReplaceStyle, cmStyle}, {cmAddGalleryFormat, cmNewListForSelection},
    {cmEditGalleryFormat, cmEditHighlightedListFormat}, {cmDeleteGalleryFormat, cmRemoveHighlightedListFormat},
    {cmMoveGalleryItemLeft, cmPromoteHeading}, {cmMoveGalleryItemRight, cmDemoteHeading},
    {cmRemoveBullets, cmRemoveHighlightedListFormat}, {cmEditListFormat, cmEditHighlightedListFormat},
    {cmSelectList, cmSelectListInDocument}, {cmUpdateStyleToSelection, cmUpdateStyle},
    {cmFindFontFormat, cmFontFormat}, {cmReplaceFontFormat, cmFontFormat}, {cmFindLanguage, cmLanguage},
    {cmReplaceLanguage, cmLanguage}, {cmMergeSectionIntoPrevious, cmMergeWithPreviousSection},
    {cmMergeSectionIntoNext, cmMergeWithNextSection}, {cmRestoreDefaultFormatPalette, cmRestoreDefaultListGallery},
    {cmTileHorizontally, cmTileHorizontal}, {cmTileVertically, cmTileVertical}, {cmToolIndex, cmIndex},
    {cmToolStyles, cmStyle}, {cmToolLists, cmList}, {cmToolFindReplace, cmFind},
};
// Guards the number of entries, not their order. A new alias must go where its numeric id belongs,
// since the search is binary.
static_assert(std::size(kAliases) == 42);

struct TCell {
    // Candidate names. The first is tried as one of the program's own pictures, then the whole
    // list goes to the icon theme.
    std::vector<std::string> Names;
    std::vector<uint32_t> Pixels; // drawn at g_cellSize on first use
    // Zero forces a drawing on the next request.
    int32_t DrawnSize = 0;
    // Holds for DrawnSize, so a failed picture is not tried again on each paint.
    bool Missing = false;
};

// The two vectors run in parallel: position i in both belongs to the same command.
struct TImageTable {
    std::vector<int32_t> Ids; // sorted; Ids[0] == 0
    std::vector<TCell> Cells;
};

TImageTable& Table()
{
    // Built on the first call. Neither vector grows afterwards, so cell numbers and references to
    // cells stay valid.
    static TImageTable table = [] {
        TImageTable t;
        std::vector<std::pair<int32_t, std::vector<std::string>>> rows;
        const auto data = zrv::platform::FindResourceData("TOOLBARICONS", "TOOLBARICONS");
        std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        while (!text.empty()) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // Rows start with a digit; blank lines, comments and anything else are skipped.
            if (line.empty() || line[0] == '#' || line[0] < '0' || line[0] > '9')
                continue;
            const size_t tab = line.find_first_of("\t ");
            // A row "120 copy edit-copy" gives id 120 and two names. The carriage return counts as
            // a separator below, so files with either line ending work.
            const int32_t id = int32_t(std::stoll(std::string(line.substr(0, tab))));
            std::vector<std::string> names;
            std::string_view rest = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
            while (!rest.empty()) {
                const size_t a = rest.find_first_not_of("\t \r");
                if (a == std::string_view::npos)
                    break;
                rest = rest.substr(a);
                const size_t b = rest.find_first_of("\t \r");
                names.emplace_back(rest.substr(0, b));
                rest = b == std::string_view::npos ? std::string_view() : rest.substr(b);
            }
            rows.emplace_back(id, std::move(names));
        }
        // Row 0 takes cell 0, which is treated as no picture. Ids have no sign, so it sorts to the
        // front.
        rows.emplace_back(0, std::vector<std::string>());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Of rows with the same id one stays, and the sort does not promise which, so ids in the
        // resource should be unique.
        rows.erase(std::unique(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                   rows.end());
        for (auto& [id, names] : rows) {
            t.Ids.push_back(id);
            t.Cells.push_back(TCell{std::move(names), {}, 0, false});
        }
        return t;
    }();
    return table;
}

TToolbarColors g_colors;

} // namespace

std::span<const int32_t> ToolbarImageCommands() { return Table().Ids; }

int32_t ToolbarImageAlias(int32_t id)
{
    const auto it = std::lower_bound(std::begin(kAliases), std::end(kAliases), id,
                                     [](const TAlias& a, int32_t v) { return a.Command < v; });
    return it != std::end(kAliases) && it->Command == id ? it->ImageOf : id;
}

int GetCommandImageIndex(int32_t id)
{
    id = ToolbarImageAlias(id);
    const std::vector<int32_t>& ids = Table().Ids;
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    // With ids 0, 100, 120 the command 120 gives 2, while 110 lands on 120, differs and gives -1.
    // Id 0 gives 0, which also draws nothing.
    return it != ids.end() && *it == id ? int(it - ids.begin()) : -1;
}

// Returns size by size pixels as 0xRRGGBB, or null when there is no picture. The pointer holds
// until the cell is drawn at another size or the pixels are freed. For a cell number out of range,
// size is left as it was.
const uint32_t* ToolbarImageCell(int cell, int32_t& size)
{
    TImageTable& t = Table();
    if (cell <= 0 || cell >= int(t.Cells.size()))
        return nullptr;
    TCell& c = t.Cells[size_t(cell)];
    // Pictures of the program's own controls follow the DPI only; they keep
    // their own size instead of overlapping their neighbours.
    const TToolbarMetrics& m = ToolbarMetrics();
    // Control pictures are 24 at 96 DPI and 36 at 144, whatever button size is chosen.
    size = t.Ids[size_t(cell)] >= FirstControlImage ? 24 * m.Dpi / 96 : m.ImageSize;
    if (c.DrawnSize != size) {
        c.DrawnSize = size;
        // White stands for the background; DrawToolbarImageCell replaces it.
        c.Pixels.assign(size_t(size) * size_t(size), 0xFFFFFF);
        c.Missing = c.Names.empty() || !(DrawProgramPicture(c.Names[0], size, c.Pixels.data()) ||
                                         zrv::platform::RenderThemeIcon(c.Names, size, c.Pixels.data(), size));
    }
    return c.Missing ? nullptr : c.Pixels.data();
}

void DrawToolbarImageCell(HDC dc, int cell, const RECT& square, COLORREF background)
{
    int32_t size = 0;
    const uint32_t* pixels = ToolbarImageCell(cell, size);
    if (!pixels || size <= 0)
        return;
    // A COLORREF keeps red in the low byte, the pixels keep it in the high one: 0xFF902A becomes
    // 0x2A90FF.
    const uint32_t ground = uint32_t(GetRValue(background)) << 16 | uint32_t(GetGValue(background)) << 8 |
                            GetBValue(background);
    // Works on a copy, because the kept cell must still suit other backgrounds.
    std::vector<uint32_t> bits(pixels, pixels + size_t(size) * size_t(size));
    // Exact white is replaced wherever it occurs, also inside a picture; near-white stays as
    // drawn.
    for (uint32_t& p : bits)
        if ((p & 0xFFFFFF) == 0xFFFFFF)
            p = ground;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    // The negative height marks the rows as running from top to bottom.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const int side = std::min<int>(square.right - square.left, square.bottom - square.top);
    // Shrinks to fit but does not enlarge. In a square of 30 by 24, size 16 is drawn at offset
    // 7,4; size 32 is reduced to 24 at offset 3,0.
    const int d = std::min<int>(side, size);
    const int x = square.left + (square.right - square.left - d) / 2;
    const int y = square.top + (square.bottom - square.top - d) / 2;
    StretchDIBits(dc, x, y, d, d, 0, 0, size, size, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void ApplyToolbarMetrics(bool compact, uint8_t size)
{
    const int dpi = std::max(1, zrv::platform::ScreenDpi());
    ToolbarMetrics() = ComputeToolbarMetrics(compact, size, dpi);
    // Cells are drawn again at the new size as they are asked for.
    for (TCell& c : Table().Cells)
        c.DrawnSize = 0;
    // Must come before UpdateInterfaceColors, which reads Base and BarColor.
    UpdateBarColor();
    UpdateInterfaceColors();
}

void StartToolbarImages()
{
    const int dpi = std::max(1, zrv::platform::ScreenDpi());
    // Done here at start; ApplyToolbarMetrics does not repeat it.
    ScaleToolbarTables(dpi);
    ToolbarMetrics() = ComputeToolbarMetrics(true, bsNormal, dpi);
    UpdateBarColor();
    UpdateInterfaceColors();
    // The menu's image number is passed on as a cell number.
    SetMenuImagePainter([](int image, HDC dc, const RECT& r, COLORREF background) {
        DrawToolbarImageCell(dc, image, r, background);
    });
}

void DoneToolbarImages()
{
    for (TCell& c : Table().Cells) {
        c.Pixels.clear();
        // Clearing alone keeps the capacity; this asks for the memory back. Ids and names remain,
        // so a later request draws the picture again.
        c.Pixels.shrink_to_fit();
        c.DrawnSize = 0;
    }
}

TToolbarColors& ToolbarColors() { return g_colors; }

void UpdateBarColor()
{
    // The mode is clamped so that a number out of range cannot index past the table.
    g_colors.Base = ColorModes().Live[std::clamp(CurrentColorMode(), 0, ColorModeCount - 1)].Background;
    ComputeBarColor(g_colors.Base, g_colors.TintFactor, g_colors.BarColor);
}

// Shifts x away from s in brightness, equally in all channels. For x 0xB8B8B8 on s 0xE6E6E6, k is
// 552 - 690 = -138 and the step -30, giving 0x9A9A9A. At equal brightness x gets lighter by 25.
COLORREF PushColorAway(COLORREF x, COLORREF s)
{
    const int k = (GetRValue(x) + GetGValue(x) + GetBValue(x)) - (GetRValue(s) + GetGValue(s) + GetBValue(s));
    const int step = k >= 0 ? (765 - k) / 30 : (k - 765) / 30;
    auto c = [step](int v) { return std::clamp(v + step, 0, 255); };
    return RGB(c(GetRValue(x)), c(GetGValue(x)), c(GetBValue(x)));
}

void UpdateInterfaceColors()
{
    TToolbarColors& k = g_colors;
    k.Dark = IsDarkColor(k.Base);
    const bool d = k.Dark;
    k.TextColor = d ? 0xF0F0F0 : 0x000000;
    k.GreyTextColor = d ? 0xC0C0C0 : 0x808080;
    k.SelectedTextColor = d ? 0x000000 : 0xFFFFFF;
    k.SelectionColor = d ? 0xF7DFC8 : 0xFF902A;
    // These are COLORREF values, with blue in the high byte: 0xFF0000 is blue and 0x0000FF red.
    k.BlueColor = d ? 0xFFC0A0 : 0xFF0000;
    k.RedColor = d ? 0xD0D0FF : 0x0000FF;
    k.FrameColor = d ? 0xC0C0C0 : 0x808080;
    k.BorderColor = d ? 0xC0C0C0 : 0x808080; // the stock light grey and grey brushes
    k.AccentColor = d ? 0x8080FF : 0x0000FF;
    k.WarningColor = d ? 0xB0B0FF : 0x0000E0;
    k.HotColor = d ? 0xFFD0D0 : 0xFF8080;
    const int r = GetRValue(k.BarColor), g = GetGValue(k.BarColor), b = GetBValue(k.BarColor);
    // On dark, each channel rises by 1.2 times itself but at most 48: 30 becomes 66, 60 becomes
    // 108. On light, it drops to nine tenths: 240 becomes 216.
    if (d)
        k.PanelBackColor = RGB(r + std::min(48, r * 12 / 10), g + std::min(48, g * 12 / 10), b + std::min(48, b * 12 / 10));
    else
        k.PanelBackColor = RGB(r * 9 / 10, g * 9 / 10, b * 9 / 10);
    // Computed last, since both panel text colours are pushed away from the panel background just
    // set.
    k.PanelTextColor = PushColorAway(k.TextColor, k.PanelBackColor);
    k.PanelGreyTextColor = PushColorAway(d ? 0xA0A0A0 : 0xB8B8B8, k.PanelBackColor);
}

// Recolours 0xRRGGBB pixels in place; stride counts pixels, not bytes. Each pixel is lightened,
// highlighted, then greyed or given its hover look, and last mixed with the base colour. This
// order matters, as each step reads the result of the one before.
void ProcessButtonPixels(uint32_t* pixels, int w, int h, int stride, const TButtonPixelState& s,
                         const TToolbarColors& colors)
{
    // Tenths of the way to white. At brightness 0 a channel of 100 becomes 162 when enabled and
    // 208 when disabled.
    const int e = (s.Enabled ? 4 : 7) - s.Brightness;
    const int kr = s.Enabled ? 200 : 180, kg = s.Enabled ? 223 : 200, kb = s.Enabled ? 247 : 222;
    const int baseR = GetRValue(colors.Base), baseG = GetGValue(colors.Base), baseB = GetBValue(colors.Base);
    const int stripe = 4 * s.ThinLine, half = 2 * s.ThinLine;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < w; ++x) {
            int c[3] = {int(row[x] >> 16) & 0xFF, int(row[x] >> 8) & 0xFF, int(row[x]) & 0xFF};
            const int sum0 = c[0] + c[1] + c[2];
            // Mixed gives diagonal stripes: with ThinLine 1, two pixels in four are highlighted.
            // ThinLine must not be 0 then, as it is the divisor.
            const bool highlighted = s.Checked || (s.Mixed && (y + x) % stripe < half);
            int d = 0;
            if (colors.Dark)
                d = (765 - sum0) / (s.Enabled ? 4 : 12) * 10 / (e + 6) + (highlighted ? 48 : 0);
            for (int& v : c)
                v += e * (255 - v) / 10;
            if (highlighted) {
                const int k[3] = {kr, kg, kb};
                // White becomes the highlight colour itself; darker pixels stay below it, so red
                // 162 gives 200 - 62 = 138.
                for (int i = 0; i < 3; ++i)
                    c[i] = std::max(0, k[i] - (255 - c[i]) * 2 / 3);
            }
            const int sum = c[0] + c[1] + c[2];
            // White takes the full TintFactor and black none, so the ground blends into the bar
            // while strokes keep their colour.
            const float t = float(sum) / 765.0f * colors.TintFactor;
            if (!s.Enabled) {
                // The mean, raised towards white: a mean of 180 with t at 0.5 gives 180 + 30 =
                // 210. Disabled buttons ignore hover and press.
                const int grey = sum / 3 + int(float(255 - sum / 3) / (3.0f - t));
                c[0] = c[1] = c[2] = grey;
            } else if (s.Hovered && !s.HotFrame) {
                // Pressing darkens by half the distance to white, 162 to 116; hovering lightens,
                // 162 to 180. White stays white in both.
                for (int& v : c)
                    v = s.Pressed ? std::max(0, v - (255 - v) / 2) : std::min(255, v * 10 / 9);
            }
            const int base[3] = {baseR, baseG, baseB};
            for (int i = 0; i < 3; ++i) {
                c[i] = int(t * float(base[i]) + (1.0f - t) * float(c[i]));
                // Added after the mix, so the tint does not weaken it.
                if (colors.Dark)
                    c[i] = std::min(255, c[i] + d);
                c[i] = std::clamp(c[i], 0, 255);
            }
            row[x] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
        }
    }
}
