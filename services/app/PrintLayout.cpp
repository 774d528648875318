/*
 * Works out what a print run should contain without touching a printer: which pages, on which
 * paper and grid, and in which order of cells, sides, jobs and prompts. Typed ranges become
 * zero-based first/last pairs, which ExpandPageList flattens into a page list. The duplex code
 * helpers keep one three-digit code per printer in a flat name, code, name, code list.
 * PlanPrintRun picks a Planner method by booklet, two-sided and duplex settings and returns a list
 * of operations, whose cells are positions from 0 rather than page numbers. Booklet plans first
 * pass through BookletOrder and BookletSheetSides.
 */
#include "foundation/Utils.h"
#include "services/app/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>


// Accepts plain digits only, without sign or spaces. On failure value keeps its earlier content,
// so callers must check the result.
bool DecimalDigitsValue(std::u16string_view s, int32_t& value)
{
    if (s.empty())
        return false;
    int64_t v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // Tested after each digit, so the 64-bit v cannot overflow however long the text is;
        // 2147483647 passes and 2147483648 fails.
        if (v > INT32_MAX)
            return false;
    }
    value = int32_t(v);
    return true;
}

namespace {

// Anything but a decimal number reads as 0, which no range accepts.
int32_t RangeNumber(std::u16string_view s)
{
    int32_t v = 0;
    return DecimalDigitsValue(s, v) ? v : 0;
}

bool SameNameNoCase(std::string_view a, std::string_view b)
{
    // Queue names are ASCII; other bytes compare as they are.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

}

// Converts one-based text to zero-based inclusive pairs: "2-5;8" gives 1,4,7,7. Empty or all-space
// text succeeds with no pairs, so a caller must tell that apart from a real selection. On failure
// pairs is left empty, because results are collected in out and handed over only at the end.
bool ParsePageRanges(std::u16string_view text, int32_t pageCount, std::vector<int32_t>& pairs)
{
    pairs.clear();
    std::u16string s;
    // Only the first 1024 characters are read. Removing spaces here means "1 2" is read as page
    // 12.
    for (char16_t c : text.substr(0, 1024))
        if (c != u' ')
            s += c == u';' ? u',' : c;
    if (s.empty())
        return true;
    if (s.back() == u',')
        s.pop_back(); // one separator at the very end
    std::vector<int32_t> out;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(s.find(u',', start), s.size());
        const std::u16string_view item = std::u16string_view(s).substr(start, end - start);
        const size_t dash = item.find(u'-');
        const int32_t first = RangeNumber(item.substr(0, dash));
        const int32_t last = dash == item.npos ? first : RangeNumber(item.substr(dash + 1));
        // Empty items and malformed numbers arrive as 0 and fail here, so "1,,3", "3-" and "1-2-3"
        // are all refused, as are descending ranges such as "5-2".
        if (first < 1 || last < first || last > pageCount)
            return false;
        out.push_back(first - 1);
        out.push_back(last - 1);
        if (end >= s.size())
            break;
        start = end + 1;
    }
    pairs = std::move(out);
    return true;
}

// Overlapping ranges are kept as typed, so a page named twice is listed twice. An unpaired last
// value is ignored.
std::vector<int32_t> ExpandPageList(const std::vector<int32_t>& pairs, uint8_t subset, bool reverse)
{
    std::vector<int32_t> list;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        for (int32_t p = pairs[i]; p <= pairs[i + 1]; ++p)
            if (subset == psAllInRange || (subset == psOddPages) == (p % 2 == 0))
                list.push_back(p);
    if (reverse)
        std::reverse(list.begin(), list.end());
    return list;
}

// Text shorter than three characters yields a default code, a non-digit reads as 0, and anything
// after the third character is ignored.
TDuplexCode ParseDuplexCode(std::string_view text)
{
    TDuplexCode c;
    if (text.size() < 3)
        return c;
    auto digit = [](char ch) { return ch >= '0' && ch <= '9' ? uint8_t(ch - '0') : uint8_t(0); };
    c.IsDuplex = digit(text[0]);
    c.Binding = digit(text[1]);
    c.FeedFlags = digit(text[2]);
    return c;
}

// The remainder keeps each field to one character, so the text always has the three positions
// ParseDuplexCode expects.
std::string DuplexCodeText(const TDuplexCode& code)
{
    return {char('0' + code.IsDuplex % 10), char('0' + code.Binding % 10), char('0' + code.FeedFlags % 10)};
}

// The binding is relative to the sheet as read, while the driver value names the edge of the
// paper, so landscape swaps the two: binding 0 is vertical on portrait and horizontal on
// landscape.
int DuplexField(const TDuplexCode& code, bool landscapeSheet)
{
    if (!code.IsDuplex)
        return DMDUP_SIMPLEX;
    if ((code.Binding == 0 && !landscapeSheet) || (code.Binding == 1 && landscapeSheet))
        return DMDUP_VERTICAL;
    return DMDUP_HORIZONTAL;
}

std::vector<std::string> SplitDuplexInfo(std::string_view stored)
{
    // Empty items must stay, since dropping one would shift every later name and code by one
    // place.
    return SplitBarList(stored, TEmptyItems::Keep);
}

std::string JoinDuplexInfo(const std::vector<std::string>& lines)
{
    return JoinBarList(lines);
}

// Steps by two so that a code is never compared as a name. When the printer is not listed, code is
// left unchanged; a name at the end with no code after it counts as found and gives the default
// code.
bool FindPrinterDuplexCode(const std::vector<std::string>& lines, std::string_view printer, TDuplexCode& code)
{
    for (size_t i = 0; i < lines.size(); i += 2)
        if (SameNameNoCase(lines[i], printer)) {
            code = ParseDuplexCode(i + 1 < lines.size() ? std::string_view(lines[i + 1]) : std::string_view());
            return true;
        }
    return false;
}

// Replaces the printer's first entry by removing it and inserting the new pair at the front, so
// the list runs from the most recently stored printer.
void StorePrinterDuplexCode(std::vector<std::string>& lines, std::string_view printer, const TDuplexCode& code)
{
    for (size_t i = 0; i < lines.size(); i += 2)
        if (SameNameNoCase(lines[i], printer)) {
            // The bound covers a last name that has no code after it.
            lines.erase(lines.begin() + ptrdiff_t(i), lines.begin() + ptrdiff_t(std::min(i + 2, lines.size())));
            break;
        }
    lines.insert(lines.begin(), {std::string(printer), DuplexCodeText(code)});
}

// Picks the paper with the smallest width plus height that covers the request, allowing 10 units
// of shortfall each way. If none covers it, the requested size comes back with Exact false, so
// that flag alone does not show whether a listed paper was found.
TPaperFit FindPrinterPaper(const std::vector<std::pair<int32_t, int32_t>>& papers, int32_t width, int32_t height)
{
    TPaperFit fit{width, height, false};
    int64_t best = INT64_MAX;
    for (const auto& [w, h] : papers)
        if (w >= width - 10 && h >= height - 10 && int64_t(w) + h < best) {
            best = int64_t(w) + h;
            fit = {w, h, std::abs(w - width) <= 10 && std::abs(h - height) <= 10};
        }
    return fit;
}

TPaperFit SheetPaper(const std::vector<std::pair<int32_t, int32_t>>& papers, bool customSizes, int32_t width,
                     int32_t height)
{
    const TPaperFit fit = FindPrinterPaper(papers, width, height);
    // A printer that takes custom sizes gets the requested size unless a listed paper matches;
    // otherwise the nearest larger paper stands.
    return fit.Exact || !customSizes ? fit : TPaperFit{width, height, false};
}

int32_t PagesPerSheetOf(int index)
{
    static const int32_t counts[] = {1, 2, 4, 6, 8, 16};
    return counts[std::clamp(index, 0, 5)];
}

// Tries each grid on the sheet upright and then on its side, keeping the largest scale. Two 600 by
// 800 pages on a 600 by 800 sheet reach 0.5 upright, but 0.67 on the side with two columns, so
// that wins. The scale may exceed 1.
TSheetGrid ChooseSheetGrid(int32_t pagesPerSheet, int32_t maxWidth, int32_t maxHeight, int32_t sheetWidth,
                           int32_t sheetHeight)
{
    struct Grid {
        int32_t c, r;
    };
    static const std::vector<Grid> grids[] = {{{1, 1}},         {{1, 2}, {2, 1}}, {{2, 2}},
                                              {{2, 3}, {3, 2}}, {{2, 4}, {4, 2}}, {{2, 8}, {4, 4}, {8, 2}}};
    int index = 0;
    // A count that is not in the table stops at the last index and so uses the 16-page grids.
    while (index < 5 && PagesPerSheetOf(index) != pagesPerSheet)
        ++index;
    TSheetGrid best;
    best.Scale = -1;
    const int32_t shorter = std::min(sheetWidth, sheetHeight), longer = std::max(sheetWidth, sheetHeight);
    for (uint8_t orientation = 0; orientation < 2; ++orientation) {
        const double w = orientation ? longer : shorter, h = orientation ? shorter : longer;
        for (const Grid& g : grids[index]) {
            const double scale = std::min(w / std::max(1, maxWidth) / g.c, h / std::max(1, maxHeight) / g.r);
            // The strict comparison lets the earlier candidate win a tie, which favours upright
            // sheets and the first grid listed.
            if (scale > best.Scale)
                best = {g.c, g.r, orientation, int32_t(w), int32_t(h), scale};
        }
    }
    return best;
}

double PageMarginScale(double sheetWidth, double sheetHeight, double e, int32_t columns, int32_t rows, double pageWidth,
                       double pageHeight, const TMarginBox& d, const TMarginBox& m)
{
    // Everything in sheet twips: the page's margins grow by e, the printer's
    // minimum shrinks by the page's centring offset in its cell.
    const double offX = (sheetWidth / e / columns - pageWidth) / 2 * e;
    const double offY = (sheetHeight / e / rows - pageHeight) / 2 * e;
    double scale = 1.0;
    auto side = [&](double page, double minimum, double extent) {
        page *= e;
        if (page < minimum && extent > 0)
            scale = std::min(scale, (extent + 2 * page - 2 * minimum) / extent);
    };
    side(d.Left, m.Left - offX, sheetWidth);
    side(d.Right, m.Right - offX, sheetWidth);
    side(d.Top, m.Top - offY, sheetHeight);
    side(d.Bottom, m.Bottom - offY, sheetHeight);
    return std::max(scale, 0.01);
}

// Orders entries so that each two neighbours lie side by side on one sheet side. For n 6 and size
// 8 the result is 7,0,1,6,5,2,3,4, where 6 and 7 are past the end and stand for empty places. Only
// the last booklet is shortened, to a multiple of 4.
std::vector<int32_t> BookletOrder(int32_t n, int32_t bookletSize)
{
    std::vector<int32_t> order;
    const int32_t b = std::max(4, bookletSize);
    // 64 bits, because adding a very large booklet size to first could overflow 32.
    for (int64_t first = 0; first < n; first += b) {
        const int32_t left = int32_t(n - first);
        const int32_t c = left <= b ? (left + 3) / 4 * 4 : b;
        for (int32_t i = 0; i < c / 2; ++i) {
            const int32_t outer = int32_t(first + c - 1 - i), inner = int32_t(first + i);
            order.push_back(i % 2 == 0 ? outer : inner);
            order.push_back(i % 2 == 0 ? inner : outer);
        }
    }
    return order;
}

// Each side holds p / 2 page pairs, and each pair position takes its own run of the order. The run
// is rounded up to 4, the entries of one folded sheet: n 20 and p 8 give 20 / 4 = 5, so 8.
int32_t BookletBandLength(int32_t n, int32_t p)
{
    const int32_t r = (n + 3) / 4 * 4;
    const int32_t want = std::max(4, r / std::max(1, p / 2));
    return (want + 3) / 4 * 4;
}

// Lays the runs beside each other so that the cut stacks can be put together in order. For n 8,
// size 8, p 4 and two columns the order 7,0,1,6,5,2,3,4 becomes front 7,0,5,2 and back 1,6,3,4.
// Expects p to be even and at least 2.
std::vector<int32_t> BookletSheetSides(int32_t n, int32_t bookletSize, int32_t p, int32_t columns)
{
    std::vector<int32_t> order = BookletOrder(n, bookletSize);
    // Fills up to whole sheets of two sides, so the number of sides is always even and the passes
    // of a manual run match.
    while (order.size() % size_t(2 * p))
        order.push_back(BookletMax);
    const int32_t l = BookletBandLength(n, p);
    const int32_t h = std::max(1, columns / 2);
    const int32_t sides = int32_t(order.size()) / p;
    std::vector<int32_t> out;
    auto at = [&](int64_t i) { return i < int64_t(order.size()) ? order[size_t(i)] : BookletMax; };
    for (int32_t s = 0; s < sides; ++s)
        for (int32_t j = 0; j < p / 2; ++j) {
            // Back sides mirror the pairs within each row, so that a pair lands behind its own
            // front once the sheet is turned. With four columns h is 2, and pairs 0,1 are placed
            // as 1,0.
            const int32_t u = s % 2 == 0 ? j : (j - j % h) + (h - 1 - j % h);
            out.push_back(at(2 * int64_t(s) + int64_t(u) * l));
            out.push_back(at(2 * int64_t(s) + int64_t(u) * l + 1));
        }
    return out;
}

namespace {

// Collects the operations for one run. It holds a reference to the input, which must outlive it.
struct Planner {
    const TPrintPlanInput& in;
    std::vector<TPrintOp> ops;
    void Op(TPrintOpKind k, int32_t v = 0, int32_t count = 0) { ops.push_back({k, v, count}); }
    void Cell(int32_t pos, bool cut = false) { Op(cut ? poCutCell : poCell, pos); }
    // Collated runs call body once per copy with 1; uncollated runs call it once with the full
    // count, and body must then repeat each item itself.
    void Copies(const auto& body)
    {
        if (in.Collate) {
            for (int32_t c = 0; c < in.Copies; ++c) {
                // Starts each further copy on a new side instead of in the free cells of the
                // previous one.
                if (c && in.PagesPerSheet > 1)
                    Op(poEndSide);
                body(1);
            }
        } else {
            body(in.Copies);
        }
    }
    // Entries i (descending or not) with i % 2 == parity, each `times` in a row.
    void Entries(bool down, int parity, int32_t times)
    {
        for (int32_t k = 0; k < in.Entries; ++k) {
            const int32_t i = down ? in.Entries - 1 - k : k;
            if (i % 2 == parity)
                for (int32_t t = 0; t < times; ++t)
                    Cell(i);
        }
    }
    void Blanks(int32_t times)
    {
        for (int32_t t = 0; t < times; ++t)
            Op(poBlankSheet);
    }
    // Always emits p cells, so the last side of a run can contain positions at or beyond Entries.
    void Side(int32_t s, const std::vector<int32_t>* sides = nullptr, bool cut = false)
    {
        const int32_t p = in.PagesPerSheet;
        for (int32_t k = 0; k < p; ++k) {
            const int32_t pos = s * p + k;
            Cell(sides ? (*sides)[size_t(pos)] : pos, cut);
        }
    }

    void OneSided()
    {
        Op(poStartJob);
        Copies([&](int32_t times) {
            for (int32_t i = 0; i < in.Entries; ++i)
                for (int32_t t = 0; t < times; ++t)
                    Cell(i);
        });
        Op(poEndJob);
    }

    void DuplexUnit()
    {
        if (in.Collate) {
            // One job per copy keeps a copy with an odd number of pages from sharing its last
            // sheet with the next.
            for (int32_t c = 0; c < in.Copies; ++c) {
                Op(poStartJob);
                for (int32_t i = 0; i < in.Entries; ++i)
                    Cell(i);
                Op(poEndJob);
            }
            return;
        }
        Op(poStartJob);
        for (int32_t i = 0; i < in.Entries; ++i)
            for (int32_t t = 0; t < in.Copies; ++t)
                Cell(i);
        Op(poEndJob);
    }

    // With a single entry there is no second pass and no prompt. For a booklet the skipped cell
    // puts the entry in the second place, as in the order 3,0,1,2.
    void SingleEntryOnce(bool skipFirstCell)
    {
        Op(poStartJob);
        for (int32_t c = 0; c < in.Copies; ++c) {
            if (c && in.PagesPerSheet > 1)
                Op(poEndSide);
            if (skipFirstCell)
                Op(poSkipCell);
            Cell(0);
        }
        Op(poEndJob);
    }

    // Ends the first pass of a manual two-sided run and prints the sides left, last first.
    void SecondPass(int32_t sides, int32_t count, int32_t f, const std::vector<int32_t>* order = nullptr, bool cut = false)
    {
        Op(poEndJob);
        Op(poPrompt, 1, count);
        Op(poStartJob);
        for (int32_t c = 0; c < in.Copies; ++c)
            for (int32_t s = sides - 1; s >= 0; --s)
                if (s % 2 == (f <= 1 ? 1 : 0))
                    Side(s, order, cut);
        Op(poEndJob);
    }

    // One page a sheet, two passes.
    void ManualPages()
    {
        // The low two bits choose the first pass: 0 is even positions descending, 1 even
        // ascending, 2 odd ascending, 3 odd descending.
        const int32_t n = in.Entries, f = in.Code.FeedFlags & 3;
        if (n == 1)
            return SingleEntryOnce(true);
        // Sheets to ask for, rounded up and based on TypedCopies, while the operations repeat by
        // Copies.
        const int32_t count = (n + 1) / 2 * in.TypedCopies;
        const bool odd = n % 2 == 1;
        Op(poPrompt, 0, count);
        Op(poStartJob);
        if (f == 1 || f == 2) {
            Copies([&](int32_t times) {
                Entries(false, f == 1 ? 0 : 1, times);
                if (odd)
                    Blanks(times);
            });
        } else {
            Copies([&](int32_t times) {
                if (odd)
                    Blanks(times);
                Entries(true, f == 0 ? 0 : 1, times);
            });
        }
        Op(poEndJob);
        Op(poPrompt, 1, count);
        Op(poStartJob);
        // Goes through Copies like the first pass, so that both repeat sheets in the same pattern
        // and the fronts meet their backs.
        Copies([&](int32_t times) { Entries(true, f <= 1 ? 1 : 0, times); });
        Op(poEndJob);
    }

    // Several pages a side, two passes.
    void ManualSides()
    {
        const int32_t n = in.Entries, p = in.PagesPerSheet, f = in.Code.FeedFlags & 3;
        if (n <= p) {
            Op(poStartJob);
            Copies([&](int32_t) {
                for (int32_t i = 0; i < n; ++i)
                    Cell(i);
            });
            Op(poEndJob);
            return;
        }
        const int32_t sides = (n + p - 1) / p;
        const int32_t count = (n + 2 * p - 1) / (2 * p) * in.TypedCopies;
        const int32_t rest = n % (2 * p);
        // True when the last sheet has a front only. With p 4, n 9 leaves 1 and sets it; n 13
        // leaves 5, and n 16 leaves 0, so neither does.
        const bool blank = rest >= 1 && rest <= p;
        Op(poPrompt, 0, count);
        Op(poStartJob);
        for (int32_t c = 0; c < in.Copies; ++c) {
            if (f == 1 || f == 2) {
                for (int32_t s = 0; s < sides; ++s)
                    if (s % 2 == (f == 1 ? 0 : 1))
                        Side(s);
                if (blank)
                    Op(poBlankSheet);
            } else {
                if (blank)
                    Op(poBlankSheet);
                for (int32_t s = sides - 1; s >= 0; --s)
                    if (s % 2 == (f == 0 ? 0 : 1))
                        Side(s);
            }
        }
        SecondPass(sides, count, f);
    }

    void Booklets()
    {
        const int32_t p = in.PagesPerSheet, f = in.Code.FeedFlags & 3;
        const std::vector<int32_t> order = BookletSheetSides(in.Entries, in.BookletSize, p, in.SheetColumns);
        const int32_t sides = int32_t(order.size()) / p;
        if (in.Code.IsDuplex) {
            Op(poStartJob);
            for (int32_t c = 0; c < in.Copies; ++c)
                for (int32_t s = 0; s < sides; ++s)
                    Side(s, &order, s % 2 == 0);
            Op(poEndJob);
            return;
        }
        if (in.Entries == 1)
            return SingleEntryOnce(true);
        const int32_t count = sides / 2 * in.TypedCopies;
        Op(poPrompt, 0, count);
        Op(poStartJob);
        for (int32_t c = 0; c < in.Copies; ++c) {
            if (f == 0 || f == 3) {
                for (int32_t s = sides - 1; s >= 0; --s)
                    if (s % 2 == (f == 0 ? 0 : 1))
                        Side(s, &order);
            } else {
                for (int32_t s = 0; s < sides; ++s)
                    if (s % 2 == (f == 1 ? 0 : 1))
                        Side(s, &order);
            }
        }
        SecondPass(sides, count, f, &order, true);
    }
};

}

// Booklets take precedence over the two-sided setting. An empty plan means there is nothing to
// print or the booklet grid cannot be halved into page pairs.
std::vector<TPrintOp> PlanPrintRun(const TPrintPlanInput& in)
{
    Planner planner{in, {}};
    if (in.Entries <= 0 || in.Copies <= 0)
        return {};
    if (in.Booklets) {
        if (in.SheetColumns % 2 != 0 || in.PagesPerSheet < 2)
            return {};
        planner.Booklets();
    } else if (!in.TwoSided) {
        planner.OneSided();
    } else if (in.Code.IsDuplex) {
        planner.DuplexUnit();
    } else if (in.PagesPerSheet <= 1) {
        planner.ManualPages();
    } else {
        planner.ManualSides();
    }
    // A member is not moved implicitly on return, so without the move the list would be copied.
    return std::move(planner.ops);
}

// Counts cells, including those placed past the last entry to fill a side; skipped cells and blank
// sheets are left out.
int32_t PlanCellCount(const std::vector<TPrintOp>& plan)
{
    return int32_t(std::count_if(plan.begin(), plan.end(),
                                 [](const TPrintOp& op) { return op.Kind == poCell || op.Kind == poCutCell; }));
}
