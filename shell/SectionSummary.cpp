/*
 * Builds the Sections tool: a list of sections above a text report with links on one of them. A
 * refresh picks the section through SummarySection, has BuildSectionSummary assemble the report
 * category by category, and hands list and box new contents only when they differ. The panel keeps
 * the document and section pointers of the last refresh, so its handlers compare that document
 * with the active one before using them. The last part makes a separate copy of the document in
 * which a chosen section's settings are moved to the first section for a preview.
 */
#include "shell/SectionSummary.h"

#include <algorithm>

#include "commands/BandHooks.h"
#include "commands/Command.h"
#include "commands/ToolbarImages.h"
#include "dialogs/SectionsPanel.h"
#include "document/Doc.h"
#include "document/DocProps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "formats/native/DocIO.h"
#include "foundation/Colors.h"
#include "foundation/Constants.h"
#include "foundation/HyperBox.h"
#include "foundation/Imaging.h"
#include "foundation/Lists.h"
#include "foundation/Memory.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "services/app/DocPreview.h"
#include "services/find_clip/FileDialogs.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/MainUI.h"
#include "shell/PanelState.h"
#include "shell/RevealMarkup.h"

namespace {

constexpr int ContinuousBreak = 0;
constexpr int PaperCustom = 35;
constexpr char16_t Nbsp = hbNbsp;

// The report's order of the header and footer kinds.
const int ReportOrder[HeaderFooterCount] = {1, 3, 0, 2, 4, 5};

std::u16string Text(const TConstStrings& table, size_t index)
{
    return zrv::platform::Utf8ToUtf16(table[index]);
}

// Kinds 0, 1 and 4 are headers and the other three footers, which decides the noun in the note
// about unused ones.
bool IsHeaderKind(int kind) { return kind == 0 || kind == 1 || kind == 4; }

std::u16string Link(int32_t id, std::u16string_view caption)
{
    std::u16string s;
    AppendLink(s, id, caption);
    return s;
}

// Takes a section number counted from 1, so Section 1 gets the id slSectionFirst itself and
// Section 3 gets slSectionFirst + 2.
std::u16string SectionLink(int k) { return Link(slSectionFirst + k - 1, Format(u"Section %d", {k})); }

// Only the low byte counts, and the clamp keeps the result usable as an index into the break
// names: 0x0102 gives 2, and 7 gives 3.
int BreakKindOf(const TSection* s) { return std::clamp(s->Format.BreakKind & 0xFF, 0, 3); }

// The layout found that this section's bottom-aligned footnotes start the
// next section on a new page although a continuous break precedes it.
bool ForcesNewPage(const TSection* s)
{
    return BreakKindOf(s) == ContinuousBreak && s->FootnoteHold && s->Footnotes.Position == 1;
}

void NewLine(std::u16string& out) { out += hbLineBreak; }

void AppendNote(std::u16string& out, std::u16string_view text)
{
    AppendBold(out, u"Note:");
    out.append(text);
}

// A section whose bottom-aligned footnotes push the next one to a new page.
void ForcedNewPageNote(std::u16string& out, const std::u16string& section, const std::u16string& next)
{
    NewLine(out);
    AppendNote(out, Format(u" %s includes bottom-aligned footnotes on its last page. To avoid mixing footnotes from "
                           u"different sections on the same page, %s will start on a new page despite the fact that "
                           u"a continuous section break precedes it.",
                           {section, next}));
}

// Here n counts from 1. In a document of three sections, Section 1 gets only the "after" line,
// Section 3 only the "before" line, and Section 2 both.
void Breaks(std::u16string& out, TDoc& doc, int n)
{
    const int count = doc.Sections->Count();
    bool any = false;
    if (n > 1) {
        // A section stores the kind of the break at its end, so the break before section n is read
        // from section n - 1, which sits at index n - 2.
        const TSection* previous = doc.Sections.At(n - 2);
        out += Format(u"%s before.", {Link(slBreakBefore, Text(SectionBreakKindNames, size_t(BreakKindOf(previous))))});
        // The notes link only the other section; the one being reported on appears as plain text.
        if (ForcesNewPage(previous))
            ForcedNewPageNote(out, SectionLink(n - 1), Format(u"Section %d", {n}));
        any = true;
    }
    if (n < count) {
        const TSection* s = doc.Sections.At(n - 1);
        if (any)
            NewLine(out);
        out += Format(u"%s after.", {Link(slBreakAfter, Text(SectionBreakKindNames, size_t(BreakKindOf(s))))});
        if (ForcesNewPage(s))
            ForcedNewPageNote(out, Format(u"Section %d", {n}), SectionLink(n + 1));
    }
}

// The first section has no break before it, and testing n > 1 first also keeps the index n - 2
// from going negative.
bool ContinuousBefore(TDoc& doc, int n) { return n > 1 && BreakKindOf(doc.Sections.At(n - 2)) == ContinuousBreak; }

// Reports the section's own stored page setup, then explains when a continuous break keeps its
// pages from using it.
void PageSettings(std::u16string& out, TDoc& doc, TSection* s, int n)
{
    const TPageSetup& p = s->PageSetup;
    const std::u16string unit = GetUnitSuffix();
    // A width and height that match no listed paper come back as PaperCustom; the measurements are
    // then printed in place of a paper name.
    const int size = FindPaperSize(p.Width, p.Height);
    const std::u16string paper =
        size == PaperCustom ? Format(u"custom, %s x %s%s", {HundredthsText(TwipsToUnitHundredths(p.Width)),
                                                            HundredthsText(TwipsToUnitHundredths(p.Height)), unit})
                            : zrv::platform::Utf8ToUtf16(GetPaperSizeName(size, p.Landscape != 0));
    out += Format(u"Paper format: %s, %s. %s",
                  {paper, Text(OrientationNames, p.Landscape ? 1 : 0),
                   Link(slPaperFormat, u"Change...")});
    NewLine(out);
    auto m = [](int32_t twips) { return HundredthsText(TwipsToUnitHundredths(twips)); };
    // The unit is passed once as argument 1 and repeated by index after each number. Adding or
    // moving an argument therefore means renumbering the placeholders in the text.
    out += Format(u"Margins: left %s%s, top %s%1:s, right %3:s%1:s, bottom %4:s%1:s, header %5:s%1:s, footer "
                  u"%6:s%1:s. %7:s",
                  {m(p.LeftMargin), unit, m(p.TopMargin), m(p.RightMargin), m(p.BottomMargin), m(p.HeaderDistance),
                   m(p.FooterDistance), Link(slMargins, u"Change...")});
    if (ContinuousBefore(doc, n)) {
        // The governing section may lie further back than the previous one, so the two get
        // separate links. If none is found, the previous section is named.
        TSection* governing = PageSetupSectionOf(doc, s->FirstPar);
        const int used = governing ? doc.Sections->IndexOf(governing) + 1 : n - 1;
        const std::u16string usedLink = SectionLink(used), previousLink = SectionLink(n - 1),
                             change = Link(slBreakBefore, u"Click here to change break type.");
        NewLine(out);
        AppendNote(out, Format(u" The above settings are those of Section %d. Even so, the pages of Section %0:d "
                               u"currently display with the margins and page format of %s. This is because Section "
                               u"%0:d is separated from %s by ",
                               {n, usedLink, previousLink, change}));
        AppendBold(out, u"continuous");
        // Uses the same argument list as the text before the bold word, so index 2 is the previous
        // section and index 3 the link for changing the break in both halves.
        out += Format(u" section break(s). If you want the Section %0:d pages to display with their own individual "
                      u"settings, you need to change the type of section break separating Section %0:d from %2:s.\r%3:s",
                      {n, usedLink, previousLink, change});
    }
    NewLine(out);
    AppendCheckLine(out, slMirrorMargins, p.MirrorMargins != 0, u"Mirror margins in all the document sections");
}

void Columns(std::u16string& out, TSection* s)
{
    const TSectionFormat& f = s->Format;
    // A count of 0 is reported as one column too; width and separator line matter only from two
    // columns on.
    if (f.ColumnCount <= 1) {
        out += Format(u"1 column. %s", {Link(slColumns, u"Change...")});
        return;
    }
    out += Format(u"%d columns; %s%s. %s",
                  {f.ColumnCount, f.EqualWidth ? u"equal column width" : u"columns can have different widths",
                   f.LineBetween ? u"; line between columns" : u"", Link(slColumns, u"Change...")});
}

// Shows the number format by example: the numbers 1 to 5 written in it, each followed by a comma,
// and then dots.
void PageNumbering(std::u16string& out, TSection* s)
{
    std::u16string sample;
    for (int i = 1; i <= 5; ++i)
        sample += NumberToText(i, s->PageNumberFormat) + u", ";
    sample += u"...";
    // A start of -1 means that numbering carries on from the previous section. Any other start is
    // written in the section's own format, so it matches the sample.
    const std::u16string start = s->PageNumberStart == -1
                                     ? std::u16string(u"numbering continues from previous section")
                                     : Format(u"numbering starts at %s", {NumberToText(s->PageNumberStart, s->PageNumberFormat)});
    out += Format(u"Default number format: %s; %s. %s", {sample, start, Link(slPageNumbering, u"Change...")});
}

void LineNumbers(std::u16string& out, TSection* s)
{
    const TPageSetup& p = s->PageSetup;
    // A count-by of zero or less means that line numbering is off, and the other line number
    // settings are then left out.
    if (p.LineNumberCountBy > 0) {
        const std::u16string distance = p.LineNumberDistance == 0 ? std::u16string(u"Auto") : FormatTwipsInUnit(p.LineNumberDistance);
        // The restart value is limited to 2, so a larger stored value shows the third name instead
        // of reading past it.
        out += Format(u"\rStart at: %d; distance from text: %s; count by: %d; %s. ",
                      {p.LineNumberStart, distance, p.LineNumberCountBy,
                       Text(LineNumberRestartNames, std::min<size_t>(p.LineNumberRestart, 2))});
    } else {
        out += u"\rNo line numbers. ";
    }
    // The link follows in both cases, so numbering can also be turned on from here.
    out += Link(slLineNumbers, u"Change...");
}

// A story of one paragraph with nothing visible in it.
bool IsOneEmptyParagraph(TDoc& doc, TField* marker)
{
    // The returned index is not needed here; the call is made for its effect before the field's
    // range is read.
    FieldIndexOf(doc);
    const TDocRange& r = GetFieldRange(doc, *marker);
    // The end may lie in the paragraph after the start: a range from paragraph 10 to 11 still
    // counts as one paragraph, 10 to 12 does not.
    return r.End.Par - r.Start.Par <= 1 && StoryIsEmpty(doc, marker);
}

// Each kind owns four consecutive ids, so actions must stay within 0 to 3. Kind 2 with action 1
// gives slHeaderFooterFirst + 9.
int32_t HfLink(int kind, int action) { return slHeaderFooterFirst + 4 * kind + action; }

// The non-breaking spaces keep the link's words together on one line.
std::u16string ViewEdit() { return std::u16string(u"View") + Nbsp + u"/" + Nbsp + u"Edit"; }

// HeaderFooterSentences is used in blocks of six indexed by kind: from 0 for a section's own
// header or footer, from 6 for an inherited one, and from 12 for the caption of the link that
// creates an own one.
std::u16string OwnSentence(int kind, std::u16string_view a, std::u16string_view b)
{
    return Format(Text(HeaderFooterSentences, size_t(kind)), {a, b});
}

// Has two forms. After a continuous break it says that the previous section's headers and footers
// are used and lists own ones as unused; otherwise it writes an entry for each kind: own,
// inherited or none.
void HeadersFooters(std::u16string& out, TDoc& doc, TSection* s, int n)
{
    // The flag lives inside the lambda, so the first call adds nothing and each later call starts
    // a new line.
    auto line = [&out, started = false]() mutable {
        if (started)
            NewLine(out);
        started = true;
    };
    if (ContinuousBefore(doc, n)) {
        out += Format(u"\rThe document pages of Section %d use headers and footers of previous section because "
                      u"Section %0:d is separated from previous section by a ",
                      {n});
        AppendBold(out, u"Continuous");
        out += u" Section Break.";
        bool any = false;
        for (int kind : ReportOrder)
            any = any || s->HeaderFooter(kind);
        // Own headers and footers are still listed here, with links to view or delete them,
        // because they stay stored in the section even while no page shows them.
        if (any) {
            out += Format(u" But Section %d still has its own headers/footers that aren't used by any of the "
                          u"document pages:\r",
                          {n});
            bool first = true;
            for (int kind : ReportOrder)
                if (s->HeaderFooter(kind)) {
                    if (!first)
                        NewLine(out);
                    first = false;
                    out += OwnSentence(kind, Link(HfLink(kind, hfaView), u"View"), Link(HfLink(kind, hfaDelete), u"Delete"));
                }
        }
        NewLine(out);
        AppendCheckLine(out, slOddEvenPages, s->PageSetup.OddEvenPages != 0,
                        u"Different headers/footers on odd and even pages in all the document sections");
        // Returns before the first-page check line, which is offered only when the section is not
        // joined to the previous one by a continuous break.
        return;
    }
    for (int kind : ReportOrder) {
        line();
        const std::u16string create = Link(HfLink(kind, hfaCreate), u"Create");
        // The second block of the blank sentences, from index 6, is for a kind the section lacks;
        // the first block is for one that exists but is empty.
        const std::u16string noOwn = Format(Text(HeaderFooterBlankSentences, size_t(6 + kind)), {create});
        if (TField* own = s->HeaderFooter(kind)) {
            const std::u16string view = Link(HfLink(kind, hfaView), ViewEdit()),
                                 del = Link(HfLink(kind, hfaDelete), u"Delete");
            // In Section 1 an empty header reads the same as none, since there is nothing before
            // it to inherit. In a later section it does matter, because it stops the search for an
            // inherited one, so it is reported with its own links.
            if (IsOneEmptyParagraph(doc, own)) {
                out += n == 1 ? noOwn : Format(Text(HeaderFooterBlankSentences, size_t(kind)), {view, del});
                continue;
            }
            out += OwnSentence(kind, view, del);
            // Asked only in print layout; a negative page means that no page shows this header or
            // footer.
            if (doc.ViewKind == vkPrintLayout && PageShowing(doc, own) < 0) {
                NewLine(out);
                // The toggle is written before and after the note, so only the note is grey.
                out += hbGreyToggle;
                AppendNote(out, Format(u" currently, none of the document pages use this %s.",
                                       {IsHeaderKind(kind) ? u"header" : u"footer"}));
                out += hbGreyToggle;
            }
            continue;
        }
        int from = n - 1;
        TField* inherited = nullptr;
        // Walks back to the nearest earlier section that has this kind. For Section 3 it tries 2
        // and then 1; for Section 1 the loop does not run and nothing is inherited.
        while (from >= 1 && !(inherited = doc.Sections.At(from - 1)->HeaderFooter(kind)))
            --from;
        // An empty header inherited from Section 1 counts as none, matching how Section 1 itself
        // is reported. An empty one found in a later section is still named as the source.
        if (!inherited || (from == 1 && IsOneEmptyParagraph(doc, inherited))) {
            out += noOwn;
            continue;
        }
        // This sentence becomes the text of a link that is then placed inside the inherited
        // sentence, so it has to be formatted first.
        const std::u16string caption = Format(Text(HeaderFooterSentences, size_t(12 + kind)), {n});
        out += Format(Text(HeaderFooterSentences, size_t(6 + kind)),
                      {n, n, SectionLink(from), Link(HfLink(kind, hfaCreateOwn), caption)});
    }
    NewLine(out);
    AppendCheckLine(out, slDifferentFirstPage, s->PageSetup.DifferentFirstPage != 0,
                    Format(u"Different header and footer on the first page of Section %d", {n}));
    NewLine(out);
    AppendCheckLine(out, slOddEvenPages, s->PageSetup.OddEvenPages != 0,
                    u"Different headers/footers on odd and even pages in all the document sections");
}

std::u16string NoteSample(const TNoteSettings& n)
{
    std::u16string sample;
    for (int i = 1; i <= 4; ++i)
        sample += FormatNumberByWordCode(i, n.NumberFormat) + u", ";
    return sample + u"...";
}

// Position and restart values are mapped to valid name indexes: footnote restarts above 2 show the
// third name, while for endnotes only the value 1 selects the second name.
void Notes(std::u16string& out, TDoc& doc, TSection* s)
{
    const TNoteSettings& f = s->Footnotes;
    out += Format(u"Footnote location: %s; number format: %s; footnote numbering starts at: %s; %s. %s",
                  {Text(FootnotePositionNames, f.Position == 1 ? 1 : 0), NoteSample(f),
                   FormatNumberByWordCode(f.StartNumber, f.NumberFormat), Text(PageNumberRestartNames, std::min<size_t>(f.Restart, 2)),
                   Link(slFootnotes, u"Change...")});
    NewLine(out);
    const TNoteSettings& e = s->Endnotes;
    out += Format(u"Endnote location: %s; number format: %s; endnote numbering starts at: %s; %s. %s",
                  {Text(EndnotePositionNames, e.Position == 3 ? 1 : 0), NoteSample(e),
                   FormatNumberByWordCode(e.StartNumber, e.NumberFormat), Text(PageNumberRestartNames, e.Restart == 1 ? 1 : 0),
                   Link(slEndnotes, u"Change...")});
    // The separators belong to the document and read the same in every section's report, unlike
    // the endnote suppression, which comes from this section.
    const TDocProps& props = DocPropsOf(doc);
    NewLine(out);
    AppendCheckLine(out, slSuppressEndnotes, s->PageSetup.SuppressEndnotes != 0, u"Suppress endnotes");
    NewLine(out);
    AppendCheckLine(out, slFootnoteSeparators, props.FootnoteSeparator != 0,
                    u"Footnote separators in all the document sections");
    NewLine(out);
    AppendCheckLine(out, slEndnoteSeparators, props.EndnoteSeparator != 0,
                    u"Endnote separators in all the document sections");
}

} // namespace

std::u16string BuildSectionSummary(TDoc& doc, TSection* s, uint8_t expanded)
{
    std::u16string out;
    // A section that is not in the document's list gives n = 0 and so an empty report.
    const int n = doc.Sections->IndexOf(s) + 1;
    if (n < 1)
        return out;
    // With a single section there are no breaks to describe, so category 0 is left out and the
    // rest keep their numbers and bits.
    for (int category = doc.Sections->Count() > 1 ? 0 : 1; category < SectionCategoryCount; ++category) {
        // Each category has the bit of its number: 0x05 opens categories 0 and 2. Closed ones
        // still get their header line, so they can be opened again.
        const bool open = expanded & (1u << category);
        AppendCategoryHeader(out, category, Text(SectionCategoryNames, size_t(category)), open);
        if (!open)
            continue;
        switch (category) {
        case 0: Breaks(out, doc, n); break;
        case 1: PageSettings(out, doc, s, n); break;
        case 2: Columns(out, s); break;
        case 3: PageNumbering(out, s); break;
        case 4: LineNumbers(out, s); break;
        case 5: HeadersFooters(out, doc, s, n); break;
        default: Notes(out, doc, s); break;
        }
    }
    return out;
}

TSection* SummarySection(TDoc& doc)
{
    // Brings the sections' paragraph ranges up to date before the paragraph lookups below.
    UpdateSectionRanges(doc);
    if (TSection* chosen = PanelChosenSection(doc))
        return chosen;
    if (IsEditingHeaderFooter(doc))
        return EditedHeaderFooterSection(doc, CaretOf(doc).Par);
    if (HasSelection(doc)) {
        // The list is deleted here but the section is returned, so the list must not own its
        // sections. A selection that touches two sections gives null, which the tool shows as no
        // section selected.
        TList* touched = SectionsOfFragment(doc, SelectionOf(doc));
        TSection* one = touched->Count() == 1 ? touched->Obj<TSection>(0) : nullptr;
        delete touched;
        return one;
    }
    return SectionOfParagraph(doc, CaretOf(doc).Par);
}

// ---- the panel -------------------------------------------------------------------------------------

TSectionsToolPanel::TSectionsToolPanel(TComponent* owner) : TCustomControl(owner)
{
    const auto boldLabel = [this](const char16_t* caption) {
        auto* l = new TLabel(this);
        l->SetParent(this);
        l->ParentFont = false;
        l->Font()->SetStyle(fsBold);
        l->SetCaption(caption);
        return l;
    };
    ListLabel = boldLabel(u"Sections:");
    List = new TListBox(this);
    List->SetParent(this);
    List->ItemHeight = GetListItemHeight();
    List->OnChange = [this](TObject*) { RowClicked(); };
    List->OnDblClick = [](TObject*) { ExecuteCommand(cmGoToSectionStart); };
    List->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { HoverRow(List->ItemAtPos(POINT{x, y})); };
    List->OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) {
        const TToolbarColors& k = ToolbarColors();
        const bool selected = state & ODS_SELECTED;
        FillRectColor(dc, rect, selected ? k.SelectionColor : k.BarColor);
        SetBkMode(dc, TRANSPARENT);
        // Selection wins over the disabled state, so a selected row keeps its selected text color
        // in a disabled list.
        SetTextColor(dc, selected ? k.SelectedTextColor : List->Enabled() ? k.TextColor : k.GreyTextColor);
        if (index >= 0 && index < List->Count()) {
            const std::u16string& text = List->Items()[size_t(index)];
            RECT r{rect.left + ScaleByDpi(3), rect.top, rect.right - ScaleByDpi(3), rect.bottom};
            DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        // Painting also records the scroll position: the top row is stored for the document, and
        // the next refresh starts from it.
        if (Doc && GetActiveDoc() == Doc)
            SetPanelTopIndex(*Doc, List->TopIndex());
    };
    BoxLabel = boldLabel(u"Section properties:");
    Box = new THyperBox(this);
    Box->SetParent(this);
    Box->ApplyGuiColors();
    Box->OnLinkClick = [this](THyperBox*, THyperBoxHLink* link, POINT p, bool) {
        // Doc changes only in a refresh and can lag behind the active document, so a click on an
        // outdated report does nothing.
        if (!Doc || GetActiveDoc() != Doc)
            return;
        SectionLinkClick(*Doc, link->Id, Box->ClientToScreen(p));
        UpdateMainUINow();
    };
    Box->OnCursor = [](THyperBox*, int32_t id) { return SectionLinkCursor(id); };
    Box->OnHint = [](THyperBox*, int32_t id, int32_t, std::u16string& text) {
        text = SectionLinkHint(id);
        // An empty text reports that the link has no hint.
        return !text.empty();
    };
    Box->PopupMenu = LoadPopupMenu("HYPERBOX");
    // Moving the mouse onto the bare panel counts as leaving the rows and ends a temporary show.
    OnMouseMove = [this](TObject*, TShiftState, int, int) { HoverRow(-1); };
}

void TSectionsToolPanel::Arrange()
{
    // Waits for a document: the report's lines follow its text.
    if (!GetActiveDoc())
        return;
    const int w = Width(), gap = ScaleByDpi(2);
    const int labelHeight = std::max(ListLabel->Height(), GetListItemHeight());
    ListLabel->SetBounds(gap, 0, w - 2 * gap, labelHeight);
    // The list takes 40 percent of the height, but at most 100 scaled pixels. Without scaling, a
    // panel of 200 gives it 80, and one of 400 gives 100 rather than 160.
    const int listHeight = std::min(Height() * 40 / 100, ScaleByDpi(100));
    List->SetBounds(0, labelHeight, w, std::max(0, listHeight));
    const int boxLabelTop = labelHeight + listHeight + gap;
    BoxLabel->SetBounds(gap, boxLabelTop, w - 2 * gap, labelHeight);
    const int boxTop = boxLabelTop + labelHeight;
    const int line = std::max(1, Box->GetLineHeight());
    // The division drops a partial last line: with 305 pixels left and lines of 16, the box gets
    // 304. The minimum of 1 for the line height prevents a division by zero.
    const int boxHeight = std::max(0, Height() - boxTop) / line * line;
    Box->SetBounds(0, boxTop, w, boxHeight);
    Box->Layout();
}

void TSectionsToolPanel::HoverRow(int row)
{
    TDoc* doc = Doc;
    if (!doc || GetActiveDoc() != doc)
        return;
    const bool option = LiveOptions().View && (LiveOptions().View->Flags & vfHoverPreviews);
    // Each of these cases, including a captured mouse and no active window, ends a running
    // temporary show, so the view does not stay at a section the mouse has left.
    if (!option || row < 0 || row >= int(Rows.size()) || GetCapture() || !GetActiveWindow() || !List->Enabled() ||
        IsEditingHeaderFooter(*doc)) {
        if (InTemporaryShow(*doc))
            EndTemporaryShow(*doc);
        return;
    }
    UpdateSectionRanges(*doc);
    const TSection* s = Rows[size_t(row)];
    // If the last paragraph lies before the first, the range shrinks to the first paragraph, so it
    // never runs backwards.
    const int32_t last = std::max(s->LastPar, s->FirstPar);
    TDocRange range{TDocPos{s->FirstPar, 0, 0, 0}, TDocPos{last, doc->GetParLength(last), 0, 0}};
    ShowFragmentTemporarily(*doc, nullptr, range, false);
}

void TSectionsToolPanel::RowClicked()
{
    // The row is -1 when nothing is selected, and the bounds test keeps that from indexing Rows.
    const int row = List->ItemIndex();
    if (!Doc || row < 0 || row >= int(Rows.size()) || GetActiveDoc() != Doc)
        return;
    SetPanelHighlightedSection(*Doc, Rows[size_t(row)]);
    UpdateMainUINow();
}

void TSectionsToolPanel::Resize()
{
    TCustomControl::Resize();
    Arrange();
}

void SectionBoxTreeCommand(int32_t id)
{
    // The summary's box is the one tree box with this menu.
    TWinControl* panel = ToolPanel(ctSections);
    // HandleAllocated is asked first, because reading Handle would otherwise create the window
    // just to test its visibility.
    if (!panel || !panel->HandleAllocated() || !IsWindowVisible(panel->Handle())) {
        ReportNotAvailable(id);
        return;
    }
    // 0x7F has the seven category bits set; any id other than Expand All closes all categories.
    SetSectionGroupsExpanded(id == cmTreeExpandAll ? 0x7F : 0);
    UpdateMainUINow();
}

TWinControl* CreateSectionsToolPanel(TWinControl* host)
{
    return NewToolPanel<TSectionsToolPanel>(host);
}

// The control must be a TSectionsToolPanel, since the cast is not checked. Without a document the
// panel keeps its last contents.
void RefreshSectionsTool(TWinControl* control)
{
    auto* panel = static_cast<TSectionsToolPanel*>(control);
    TDoc* doc = ToolPanelDoc();
    if (!doc)
        return;
    UpdateSectionRanges(*doc);
    panel->SetColor(TColor(ToolbarColors().BarColor));
    const int count = doc->Sections->Count();
    // Section pointers are compared as well as the count, so a section replaced by another is
    // noticed even when the number of rows stays the same.
    bool rebuild = panel->Doc != doc || int(panel->Rows.size()) != count;
    for (int i = 0; !rebuild && i < count; ++i)
        rebuild = panel->Rows[size_t(i)] != doc->Sections.At(i);
    if (rebuild) {
        // Rows and list items are filled in the same loop, so a list index is always the index of
        // its section in Rows.
        panel->Rows.clear();
        std::vector<std::u16string> items;
        for (int i = 0; i < count; ++i) {
            panel->Rows.push_back(doc->Sections.At(i));
            items.push_back(Format(u"Section %d", {i + 1}));
        }
        panel->List->SetItems(items);
        ++panel->ListBuilds;
    }
    // Has to be read before Doc is overwritten on the next line.
    const bool otherDoc = panel->Doc != doc;
    panel->Doc = doc;
    TSection* chosen = SummarySection(*doc);
    const int row = chosen ? doc->Sections->IndexOf(chosen) : -1;
    if (row >= 0) {
        int32_t top = PanelTopIndex(*doc);
        // The number of visible rows is the list height divided by the row height, with at least 1
        // as divisor. The rule may change top, which is then stored for the document.
        ApplyCommonScrollRule(row, panel->List->Height() / std::max(1, panel->List->ItemHeight), top);
        SetPanelTopIndex(*doc, top);
        // Selection and scroll position are set only when they differ or the list was refilled, so
        // an unchanged refresh leaves the list alone.
        if (rebuild || panel->List->ItemIndex() != row)
            panel->List->SetItemIndex(row);
        if (rebuild || panel->List->TopIndex() != top)
            panel->List->SetTopIndex(top);
    } else if (rebuild || panel->List->ItemIndex() != -1) {
        panel->List->SetItemIndex(-1);
    }
    std::u16string text;
    if (!chosen) {
        text = std::u16string(1, hbGreyToggle) + u"<No section selected>";
    } else {
        text = BuildSectionSummary(*doc, chosen, SectionGroupsExpanded());
    }
    // The text is rebuilt on each refresh, but the box is laid out again only when it differs. The
    // scroll position comes from the document's own panel state, so each document keeps its place
    // in the report.
    if (otherDoc || rebuild || text != panel->Box->Text()) {
        panel->Box->SetText(text);
        panel->Box->Layout(0, &PanelStateOf(*doc).SectionReportTop);
        panel->Box->Invalidate();
        ++panel->TextBuilds;
    }
    // After a refill the controls are arranged here, because Arrange does nothing while no
    // document is active and an earlier resize may have been skipped.
    if (rebuild)
        panel->Arrange();
}

// Writes the whole document to memory as RTF, opens that as a new document and gives its first
// section the wanted section's settings. The source document's sections are not changed.
bool OpenSectionCopy(TDoc& doc, TSection* section, TDocPreviewer& copy)
{
    // The section is remembered by position, because the copy has section objects of its own.
    const int index = doc.Sections->IndexOf(section);
    if (index < 0)
        return false;
    TMemory rtf;
    TDocSavingOptions save;
    save.Destination = 1;
    save.Format = dfmtRtf;
    save.Flags = sfSaveCopy;
    GetWholeDocRange(&doc, save.Range);
    save.Memory = &rtf;
    if (doc.SaveToFile(save) != 0)
        return false;
    copy.Unload();
    TDoc* c = NewDocWithForm();
    TDocOpeningOptions open;
    InitOpeningOptions(open, rtf.Data(), rtf.Length());
    open.Format = dfmtRtf;
    // The previous state is saved and put back, so a caller that had already suppressed message
    // boxes keeps them suppressed.
    const bool quiet = MsgBoxes.Suppressed;
    MsgBoxes.Suppressed = true;
    const bool ok = c->Open(open);
    MsgBoxes.Suppressed = quiet;
    // The document is handed to the previewer before the result is checked, so that Unload can
    // deal with it when opening failed.
    copy.Doc = c;
    copy.Loaded = true;
    // The copy may come back with fewer sections than the source: index 2 needs at least three of
    // them.
    if (!ok || !c->Sections || c->Sections->Count() <= index) {
        copy.Unload();
        return false;
    }
    // The first page shows the section's headers and footers.
    TSection* first = c->Sections.At(0);
    const TSection* own = c->Sections.At(index);
    if (first != own) {
        first->Assign(*own);
        // The header and footer entries are copied separately after Assign. If the wanted section
        // is already the first, neither step is needed.
        std::copy(std::begin(own->HeadersFooters), std::end(own->HeadersFooters), std::begin(first->HeadersFooters));
    }
    c->ReadOnly = 1;
    ViewOf(*c).ZoomMode = zmFixed;
    SetZoom(*c, 100);
    // The layout is reset only after the first section has its new settings, so that the
    // pagination that follows works from them.
    ResetLayout(*c);
    PaginateAll(*c);
    return true;
}

void PreviewSectionCopy(TDoc& doc, TSection* section)
{
    TDocPreviewer copy;
    // When no copy can be made, no preview appears.
    if (OpenSectionCopy(doc, section, copy))
        ShowDocPreview(*copy.Doc);
}
