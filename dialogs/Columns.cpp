/*
 * Lets the user edit the column settings of sections in a modal dialog and applies the result to
 * the document. The record Work holds the state: presets and controls write to it through
 * ChoosePreset and ControlChange, and RefreshControls then writes it back to the controls and
 * repaints the miniatures and the preview. Three rows of edits stand for a window onto the columns
 * that starts at FirstShown, so row r edits column FirstShown + r. Values in Work may be
 * undefined, and the controls and the preview allow for that. ShowColumnsDialog prepares the
 * sections, runs the form and, after OK, fits the columns to the text width before applying them.
 */
#include "dialogs/Columns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "document/Doc.h"
#include "editing/Editing.h"
#include "editing/SectionsApply.h"
#include "foundation/Colors.h"
#include "foundation/DialogWatch.h"
#include "foundation/Units.h"
#include "layout/PaintSample.h"
#include "layout/ViewState.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Graphics.h"
#include "dialogs/PageSettings.h"


namespace {

// The choices "Columns" offers for a selection.
constexpr uint32_t ColumnApplyMask =
    (1u << atWholeDocument) | (1u << atSelectedText) | (1u << atThisSection) | (1u << atSelectedSections);
// In twips, so half an inch. It is the gap in the presets and the fallback of EqualShares when the
// spacing is undefined.
constexpr int32_t PresetSpacing = 720;
const char16_t* const PresetCaptions[ColumnPresetCount] = {u"&One", u"T&wo", u"&Three", u"&Left", u"&Right"};

// A negative value counts as undefined too, so whatever passes is zero or more.
bool Defined(int32_t v) { return v != PropUndefined && v >= 0; }

} // namespace

void MakeColumnPresets(int32_t textWidth, TSectionFormat presets[ColumnPresetCount])
{
    const int32_t counts[ColumnPresetCount] = {1, 2, 3, 2, 2};
    // The width left for text once one gap is taken out, used by the two uneven presets. A text
    // width of 9360 gives 8640, so Left gets columns of 2880 and 5760 with 720 between them, which
    // adds up to 9360 again.
    const int32_t w = std::max(textWidth, 0) - PresetSpacing;
    for (int i = 0; i < ColumnPresetCount; ++i) {
        TSectionFormat& f = presets[i];
        SetSectionFormatDefault(f);
        f.ColumnCount = counts[i];
        // This relies on the order of the preset constants: those before cpLeft have equal
        // columns. The counts above and the captions follow the same order.
        f.EqualWidth = i < cpLeft ? 1 : 0;
        f.Spacing = PresetSpacing;
    }
    presets[cpLeft].Columns[0] = {0, w / 3, PresetSpacing, 0, 0};
    presets[cpLeft].Columns[1] = {0, w * 2 / 3, 0, 0, 0};
    presets[cpRight].Columns[0] = {0, w * 2 / 3, PresetSpacing, 0, 0};
    presets[cpRight].Columns[1] = {0, w / 3, 0, 0, 0};
}

// LineBetween is left out of the comparison, so ticking that box does not take the highlight off a
// preset, just as ChoosePreset does not change the box.
bool SameAsColumnPreset(const TSectionFormat& f, const TSectionFormat& preset)
{
    if (f.ColumnCount != preset.ColumnCount || f.EqualWidth != preset.EqualWidth || f.Spacing != preset.Spacing)
        return false;
    // With equal columns the count and the spacing settle the layout, so stored widths are not
    // compared. The uneven presets need an exact match: a first column of 2881 instead of 2880 is
    // no longer Left.
    if (preset.EqualWidth)
        return true;
    for (int i = 0; i < std::clamp(preset.ColumnCount, 0, MaxColumns); ++i)
        if (f.Columns[i].Width != preset.Columns[i].Width || f.Columns[i].SpaceAfter != preset.Columns[i].SpaceAfter)
            return false;
    return true;
}

// One preset: a miniature of its columns, framed in the highlight colour
// while the settings equal it.
class TColumnPresetBox : public TCustomControl {
public:
    TColumnPresetBox(TColumnEditForm* form, int preset) : TCustomControl(form), Form(form), Preset(preset)
    {
        // Taking the focus applies the preset, so Tab must pass the boxes by or it would overwrite
        // the settings on its way. The caption label is tied to the box and gives the keyboard a
        // way in.
        TabStop = false;
        OnEnter = [this](TObject*) { Form->ChoosePreset(Preset); };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
            if (b != mbLeft)
                return;
            // Gaining the focus may already choose the preset through OnEnter. The call after it
            // covers a box that has the focus or cannot take it; choosing twice leaves the same
            // Work.
            if (CanFocus() && !Focused())
                SetFocus();
            Form->ChoosePreset(Preset);
        };
        OnDblClick = [this](TObject*) { Form->OKClick(); };
    }
    TColumnEditForm* Form;
    int Preset;

protected:
    void Paint() override
    {
        HDC dc = Canvas()->Handle();
        const int u = std::max(1, ScaleByUIFont(1)), g = 2 * u;
        RECT r{0, 0, Width(), Height()};
        FillRectColor(dc, r, ColorToRGB(clWindow));
        InflateRect(&r, -u, -u);
        if (SameAsColumnPreset(Form->Work, Form->Presets[Preset]))
            FillRectColor(dc, r, ColorToRGB(clHighlight));
        // What stays uncovered of the previous fill is the frame, 2 * g thick. With u = 1 and a
        // box 48 wide, the highlight spans 1 to 47 and the page 5 to 43.
        InflateRect(&r, -2 * g, -2 * g);
        FillRectColor(dc, r, ColorToRGB(clWindow));
        const int a = r.left, b = r.right;
        std::vector<std::pair<int, int>> spans;
        switch (Preset) {
        case cpOne: spans = {{a, b}}; break;
        case cpTwo: {
            // For a = 5, b = 43 and g = 2 this gives m = 23, so the columns run from 5 to 23 and
            // from 25 to 43.
            const int m = (a + b - g) / 2;
            spans = {{a, m}, {m + g, b}};
            break;
        }
        case cpThree: {
            // The last column ends at b and takes what the division drops: from 5 to 43 with g =
            // 2, c is 11 and the columns are 11, 11 and 12 wide.
            const int c = (b - a - 2 * g) / 3;
            spans = {{a, a + c}, {a + c + g, a + 2 * c + g}, {a + 2 * c + 2 * g, b}};
            break;
        }
        case cpLeft: {
            const int c = (b - a - g) / 3;
            spans = {{a, a + c}, {a + c + g, b}};
            break;
        }
        // The remaining preset, cpRight, mirrors cpLeft: the narrow column is measured from the
        // right edge and the wide one takes the remainder.
        default: {
            const int c = (b - a - g) / 3;
            spans = {{a, b - c - g}, {b - c, b}};
            break;
        }
        }
        const COLORREF text = ColorToRGB(clWindowText);
        // Each text line is u high and the next starts g = 2 * u lower, so lines and gaps are
        // equally thick.
        for (int y = r.top; y < r.bottom - u; y += g)
            for (auto [l, rr] : spans)
                FillRectColor(dc, RECT{l, y, rr, y + u}, text);
    }
};

TColumnEditForm::TColumnEditForm(TComponent* AOwner, const TSectionFormat& record, const TPageSetup& caretSetup,
                                 TDoc* doc, int fixedApplyTo)
    : TFormatDlgForm(AOwner, u"Columns", 15100), Work(record), Setup(caretSetup)
{
    // Needs Work and Setup, which the initializer list has set, and must precede any painting of
    // the boxes, which compare Work with Presets.
    MakeColumnPresets(TextWidth(), Presets);
    TLayoutGrid grid(ScaleByUIFont(6));
    TLayoutGrid* presets = grid.AddGrid(0, 0, 1, 2, ScaleByUIFont(10));
    for (int i = 0; i < ColumnPresetCount; ++i) {
        PresetBoxes[i] = new TColumnPresetBox(this, i);
        PresetBoxes[i]->SetParent(this);
        presets->Add(PresetBoxes[i], 0, i, 1, 1, ScaleByUIFont(48), ScaleByUIFont(36), false);
        TLabel* l = NewLabel(this, PresetCaptions[i], PresetBoxes[i]);
        l->Alignment = taCenter;
        presets->Add(l, 1, i, 1, 1, ScaleByUIFont(48), 0, false);
    }

    CountEdt = NewNumber(this, 0, 1, MaxColumns, 0, u"", 1);
    LineBetweenChkBx = NewCheck(this, u"Line &between", 0, !Defined(Work.LineBetween));
    EqualChkBx = NewCheck(this, u"&Equal column width", 0, !Defined(Work.EqualWidth));
    TLayoutGrid* top = grid.AddGrid(1, 0, 1, 2, ScaleByUIFont(6));
    AddLabelled(*top, u"&Number of columns:", CountEdt, 0, 0, 1, 1, ScaleByUIFont(60));
    top->Add(LineBetweenChkBx, 0, 2);
    top->AddStretch(0, 3);

    TGroupBox* rows = NewGroup(this, u"Width and spacing");
    grid.Add(rows, 2, 0, 1, 1, ScaleByUIFont(270), ScaleByUIFont(132));
    PreviewImg = new TPaintBox(this);
    PreviewImg->SetParent(this);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };
    grid.Add(PreviewImg, 2, 1, 1, 1, ScaleByUIFont(110), ScaleByUIFont(132));
    grid.Add(EqualChkBx, 3, 0, 1, 2);

    ApplyToCmbBx = NewList(this, 0, {});
    TLayoutGrid* applyRow = grid.AddGrid(4, 0, 1, 2, ScaleByUIFont(6));
    AddLabelled(*applyRow, u"&Apply to:", ApplyToCmbBx, 0, 0, 1, 1, ScaleByUIFont(160));
    applyRow->AddStretch(0, 2);

    ColumnLbl = NewLabel(rows, u"Col #:");
    WidthLbl = NewLabel(rows, u"Width:");
    SpacingLbl = NewLabel(rows, u"Spacing:");
    for (int r = 0; r < 3; ++r) {
        RowLbls[r] = NewLabel(rows, u"1:");
        WidthEdts[r] = NewUnitEdit(rows, r, 0, TextWidth(), 10);
        SpacingEdts[r] = NewUnitEdit(rows, r, 0, TextWidth(), 10);
        WidthEdts[r]->OnValChange = [this](TObject* s) { ControlChange(s); };
        SpacingEdts[r]->OnValChange = [this](TObject* s) { ControlChange(s); };
    }
    RowScrollBar = new TScrollBar(this);
    RowScrollBar->Kind = sbVertical;
    RowScrollBar->SetParent(rows);
    RowScrollBar->OnChange = [this](TObject* s) { ControlChange(s); };
    // The outer grid has to be applied first: the inner grid below reads the width and height it
    // gives the group box.
    PlaceContent(grid);
    {
        TLayoutGrid g(ScaleByUIFont(6), ScaleByUIFont(8));
        g.Add(ColumnLbl, 0, 0);
        g.Add(WidthLbl, 0, 1);
        g.Add(SpacingLbl, 0, 2);
        for (int r = 0; r < 3; ++r) {
            g.Add(RowLbls[r], r + 1, 0);
            g.Add(WidthEdts[r], r + 1, 1, 1, 1, ScaleByUIFont(90));
            g.Add(SpacingEdts[r], r + 1, 2, 1, 1, ScaleByUIFont(90));
        }
        g.Add(RowScrollBar, 1, 3, 3, 1, ScaleByUIFont(16));
        g.Apply(RECT{0, ScaleByUIFont(12), rows->Width(), rows->Height()});
        // Only the rows' edits: the others got their arrows with the outer grid.
        PlaceArrows({WidthEdts[0], WidthEdts[1], WidthEdts[2], SpacingEdts[0], SpacingEdts[1], SpacingEdts[2]});
    }

    // ApplyToCodes is filled along with the box, and ApplyTo uses the item index to look up the
    // code there.
    FillApplyToBox(ApplyToCmbBx, ApplyToCodes, doc, ColumnApplyMask, fixedApplyTo);
    // The choice is no part of Work, so no refresh is needed; the preview alone depends on it.
    ApplyToCmbBx->OnChange = [this](TObject*) { PreviewImg->Invalidate(); };

    CountEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    LineBetweenChkBx->OnClick = [this](TObject* s) { ControlChange(s); };
    EqualChkBx->OnClick = [this](TObject* s) { ControlChange(s); };
    SetActiveControl(CountEdt);
    // Set when every control exists, since the refresh that follows touches them all to show the
    // initial record.
    FBuilt = true;
    RefreshControls();
}

int TColumnEditForm::ApplyTo() const
{
    const int i = ApplyToCmbBx->ItemIndex();
    // With no item selected the settings go to the whole document.
    return i >= 0 && i < int(ApplyToCodes.size()) ? ApplyToCodes[size_t(i)] : atWholeDocument;
}

// Writes the widths and gaps of an equal layout into Work.Columns, so that columns edited one by
// one start from an even split. The layout is worked out on a copy; the count, spacing and
// EqualWidth of Work stay as they are, even where the copy needs the fallback spacing.
void TColumnEditForm::EqualShares()
{
    const int count = std::clamp(Work.ColumnCount, 1, MaxColumns);
    TSectionFormat equal = Work;
    equal.EqualWidth = 1;
    equal.ColumnCount = count;
    if (!Defined(equal.Spacing))
        equal.Spacing = PresetSpacing;
    for (int i = 0; i < count; ++i) {
        TColumnRec c{};
        GetColumnGeometry(equal, Setup, i, c);
        Work.Columns[i].Width = c.Width;
        // The last column has no neighbour to its right, so its gap is zero.
        Work.Columns[i].SpaceAfter = i + 1 < count ? c.SpaceAfter : 0;
    }
}

void TColumnEditForm::ChoosePreset(int preset)
{
    if (ChangesIgnored() || preset < 0 || preset >= ColumnPresetCount)
        return;
    // A preset replaces the whole record, so the line between columns is carried over by hand.
    const int32_t lineBetween = Work.LineBetween;
    Work = Presets[preset];
    Work.LineBetween = lineBetween;
    FirstShown = 0;
    RefreshControls();
}

void TColumnEditForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    // Text that is empty or out of range is not taken over, and Work keeps the last good value
    // while the user is still typing.
    auto valid = [](TValEdit* e) { return !e->Text().empty() && e->IsValid(); };
    auto twips = [](TValEdit* e) { return UnitHundredthsToTwips(e->ParseText(e->Text())); };
    // The count before this change; the count branch compares the new number with it to tell
    // growing from shrinking.
    const int count = Work.ColumnCount;
    if (sender == CountEdt) {
        if (!valid(CountEdt))
            return;
        const int32_t v = CountEdt->ParseText(CountEdt->Text());
        if (v == 1) {
            const int32_t lineBetween = Work.LineBetween;
            // A single column goes back to the One preset, which also drops uneven widths and a
            // changed spacing.
            Work = Presets[cpOne];
            Work.LineBetween = lineBetween;
        } else if (!Defined(count) || v > count) {
            Work.ColumnCount = v;
            // Added columns have no widths of their own yet, so all are shared out anew. Going
            // down, say from 3 to 2, keeps the widths of the columns that remain.
            EqualShares();
        } else {
            Work.ColumnCount = v;
        }
    } else if (sender == LineBetweenChkBx) {
        Work.LineBetween = CheckValueOf(LineBetweenChkBx, PropUndefined);
    } else if (sender == EqualChkBx) {
        Work.EqualWidth = CheckValueOf(EqualChkBx, PropUndefined);
        if (Defined(Work.ColumnCount))
            EqualShares();
        if (Work.EqualWidth != 0)
            FirstShown = 0;
    } else if (sender == RowScrollBar) {
        FirstShown = Work.EqualWidth == 0 ? RowScrollBar->Position() : 0;
    } else {
        for (int r = 0; r < 3; ++r) {
            const int c = FirstShown + r;
            // Keeps c inside the Columns array.
            if (c >= MaxColumns)
                break;
            if (sender == WidthEdts[r] && valid(WidthEdts[r])) {
                const int32_t w = twips(WidthEdts[r]);
                // Equal columns store no width, so the typed width is turned into a spacing. With
                // 9360 of text and three columns of 2880, 720 remains for two gaps, giving 360
                // each. A width that leaves no room gives a spacing of 0.
                if (Work.EqualWidth != 0 && count > 1)
                    Work.Spacing = std::max(0, TextWidth() - w * count) / (count - 1);
                else
                    Work.Columns[c].Width = w;
            } else if (sender == SpacingEdts[r] && valid(SpacingEdts[r])) {
                if (Work.EqualWidth != 0)
                    Work.Spacing = twips(SpacingEdts[r]);
                else
                    Work.Columns[c].SpaceAfter = twips(SpacingEdts[r]);
            }
        }
    }
    // The sender is passed on so that the edit being typed in is not rewritten under the caret.
    RefreshControls(sender);
}

void TColumnEditForm::RefreshControls(TObject* except)
{
    // Setting the controls can raise the handlers that lead to ControlChange, so Refreshing is up
    // until everything has been set.
    Refreshing = true;
    for (TColumnPresetBox* b : PresetBoxes)
        b->Invalidate();
    const bool defined = Defined(Work.ColumnCount) && Work.ColumnCount >= 1;
    // An undefined count becomes 0, which hides the rows, their headings and the scroll bar, but
    // leaves both check boxes visible.
    const int count = defined ? std::min(Work.ColumnCount, MaxColumns) : 0;
    if (except != CountEdt) {
        if (!defined)
            CountEdt->SetUndefined(true);
        else
            CountEdt->SetValue(count);
    }
    // Keeps the three rows filled when the count shrinks: with 5 columns a start of 4 becomes 2,
    // showing columns 3 to 5. With fewer than three columns the start is 0.
    FirstShown = std::max(0, std::min(FirstShown, count - 3));
    if (Work.EqualWidth != 0)
        FirstShown = 0;

    LineBetweenChkBx->SetState(CheckStateOf(Work.LineBetween));
    LineBetweenChkBx->SetVisible(count != 1);
    EqualChkBx->SetState(CheckStateOf(Work.EqualWidth));
    EqualChkBx->SetVisible(count != 1);

    ColumnLbl->SetVisible(defined);
    WidthLbl->SetVisible(defined);
    SpacingLbl->SetVisible(defined && count > 1);
    RowScrollBar->SetVisible(defined && count > 3);
    RowScrollBar->SetEnabled(Work.EqualWidth == 0);
    if (count > 3)
        RowScrollBar->SetParams(FirstShown, 0, count - 3);
    const bool individual = Work.EqualWidth == 0;
    for (int r = 0; r < 3; ++r) {
        const int c = FirstShown + r;
        const bool shown = defined && c < count;
        RowLbls[r]->SetVisible(shown);
        WidthEdts[r]->SetVisible(shown);
        SpacingEdts[r]->SetVisible(shown && c + 1 < count);
        if (!shown)
            continue;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d:", c + 1);
        RowLbls[r]->SetCaption(std::u16string(buf, buf + std::strlen(buf)));
        // With equal columns the first row speaks for all, and the others just show the result. A
        // single column fills the text width, so its width cannot be edited.
        const bool widthOn = count > 1 && (c == 0 || individual);
        const bool spacingOn = c == 0 || individual;
        WidthEdts[r]->SetEnabled(widthOn);
        SpacingEdts[r]->SetEnabled(spacingOn);
        WidthEdts[r]->SetColor(widthOn ? clWindow : clBtnFace);
        SpacingEdts[r]->SetColor(spacingOn ? clWindow : clBtnFace);
        TColumnRec geo{};
        if (count > 1)
            GetColumnGeometry(Work, Setup, c, geo);
        else
            geo.Width = TextWidth();
        if (except != WidthEdts[r])
            WidthEdts[r]->SetTwips(geo.Width);
        if (except != SpacingEdts[r] && c + 1 < count)
            SpacingEdts[r]->SetTwips(geo.SpaceAfter);
    }
    PreviewImg->Invalidate();
    Refreshing = false;
}

void TColumnEditForm::PaintPreview()
{
    TCanvas& canvas = *PreviewImg->Canvas();
    canvas.BrushColor = ColorToRGB(clBtnFace);
    const int inset = 2;
    // Undefined values are replaced on a copy, for drawing; writing them to Work would turn them
    // into real settings on OK.
    TSectionFormat f = Work;
    if (!Defined(f.ColumnCount))
        f.ColumnCount = 1;
    if (!Defined(f.LineBetween))
        f.LineBetween = 0;
    DrawPageSample(canvas, RECT{inset, inset, PreviewImg->Width() - inset, PreviewImg->Height() - inset}, Setup,
                   psFramed, ApplyTo(), nullptr, &f);
}

// Checks the count and the rows in view. Columns scrolled out of view need no check here, as
// ControlChange stores a width or gap when its text is valid and skips it otherwise. Disabled
// edits are passed over, since their values are derived.
bool TColumnEditForm::ValidateRows()
{
    if (!CountEdt->ValidateOrEmpty())
        return false;
    const int count = Defined(Work.ColumnCount) ? std::min(Work.ColumnCount, MaxColumns) : 0;
    for (int r = 0; r < 3; ++r) {
        const int c = FirstShown + r;
        if (c >= count)
            break;
        if (WidthEdts[r]->Enabled() && !WidthEdts[r]->Validate())
            return false;
        if (c + 1 < count && SpacingEdts[r]->Enabled() && !SpacingEdts[r]->Validate())
            return false;
    }
    return true;
}

void TColumnEditForm::OKClick()
{
    // A double-click on a preset gets here without passing ButtonRowClick, so the rows are checked
    // in both places.
    if (ValidateRows())
        ModalResult = mrOk;
}

void TColumnEditForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // The base class sets ModalResult first; taking it back to mrNone keeps the dialog open when a
    // row fails the check.
    if (ModalResult == mrOk && !ValidateRows())
        ModalResult = mrNone;
}

bool ShowColumnsDialog(TDoc& doc, int fixedApplyTo)
{
    // The sections and their ranges must be up to date before the selection's format and the
    // caret's page setup are read from them.
    EnsureDefaultSection(doc);
    UpdateSectionRanges(doc);
    TSectionFormat record{};
    GetSelectionSectionFormat(doc, &SelectionRanges(doc), CaretOf(doc), record);
    TPageSetup setup{};
    GetCaretPageSetup(doc, CaretOf(doc), setup);
    std::unique_ptr<TColumnEditForm> f(new TColumnEditForm(nullptr, record, setup, &doc, fixedApplyTo));
    if (ShowDialog(*f) != mrOk)
        return false;
    // Reached after OK, so cancelling leaves the view mode alone.
    SetViewMode(doc, vkPrintLayout);
    TSectionFormat result = f->Work;
    result.BreakKind = 255;
    // Widths typed one by one need not add up to the text width, so they are fitted before being
    // applied, using the page setup at the caret.
    FitColumnsToTextWidth(result, setup);
    TSectionSettings settings;
    settings.Kind = ssColumns;
    // The settings hold a pointer to the local result, which must outlive the call that applies
    // them.
    settings.Columns = &result;
    ApplySectionSettings(doc, f->ApplyTo(), nullptr, settings);
    return true;
}
