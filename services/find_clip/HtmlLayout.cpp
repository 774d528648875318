// What the HTML writer measures in the laid-out document: the whole document
// laid out before a page is written, tab widths and character advances.
#include "services/find_clip/HtmlLayout.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Numbering.h"
#include "document/Par.h"
#include "formats/markup/HTML.h"
#include "foundation/Lists.h"
#include "layout/Line.h"
#include "layout/LineInternal.h"
#include "layout/Measure.h"
#include "layout/Paginate.h"
#include "layout/ParLines.h"

void InstallHtmlWriterLayout()
{
    HtmlWriterHooks.LayOut = [](TDoc& doc, bool start) {
        if (!start) return;
        // A document without a window (a scratch copy) has no layout of its
        // own; its list numbers are made for the page all the same.
        if (doc.Form) PaginateAll(doc);
        else if (doc.Lists && doc.Lists->Count() > 0) RenumberLists(doc, true);
    };
    HtmlWriterHooks.TabWidth = [](TDoc& doc, TPar& par, int32_t charIndex, int& leader) -> int32_t {
        if (LineCount(par) == 0) return 0;
        TLine& line = *par.Lines->Obj<TLine>(LineIndexOfChar(par, charIndex, 0, false));
        const int32_t k = charIndex - line.First;
        if (k < 0 || k >= line.Count || !line.Positions) return 0;
        leader = ResolvedTabAt(line, charIndex) >> 4;
        return LayoutPixelsToTwips(doc, std::max(0, line.Pos(k + 1) - line.Pos(k)));
    };
    HtmlWriterHooks.CharWidth = [](const TCharFormat& format, char16_t ch) -> int32_t {
        const int32_t size = format[cpSize] == PropUndefined ? 24 : format[cpSize];
        // At a height of the size in twips the advance is in twips too.
        TMeasurer& m = LayoutMeasurer();
        m.SelectFont(format.P, -size * 10, false);
        return m.CharWidth(ch);
    };
}
