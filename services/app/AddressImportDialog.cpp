#include "services/app/AddressImportDialog.h"

#include <algorithm>

#include "foundation/DialogWatch.h"
#include "foundation/MsgBox.h"
#include "services/app/AddressDialogs.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/DC.h"
#include "platform/LocaleInfo.h"
#include "platform/vcl/VclGraphics.h"

namespace {

constexpr int Pad = 10, Gap = 4;

// The separator the locale adds to "," and ";".
char16_t ListSeparator() { return GetUserLocaleNumbers().ListSeparator; }

} // namespace

TImportCSVForm::TImportCSVForm(TComponent* AOwner, TCsvTable table)
    : TFormatDlgForm(AOwner, u"Import Addresses from CSV File", 0), Table(std::move(table))
{
    const TEnvelopeOptions& o = GetOptionsHolder()->Envelopes;
    Choice = InitialCsvChoice(Table.Rows[0], o.CSVNames, o.CSVTemplate);

    FieldsLstBx = new TCheckListBox(this);
    FieldsLstBx->SetParent(this);
    FieldsLstBx->SetItems(Table.Rows[0]);
    for (int i = 0; i < FieldsLstBx->Count(); ++i)
        FieldsLstBx->SetChecked(
            i, std::find(Choice.Fields.begin(), Choice.Fields.end(), i) != Choice.Fields.end() ? 1 : 0);
    FieldsLstBx->OnClickCheck = [this](TObject*) { TicksChanged(); };

    LayoutPnl = NewPanel(this, bvLowered);
    LayoutPnl->SetColor(clWindow);
    LayoutBox = new TPaintBox(this);
    LayoutBox->SetParent(LayoutPnl);
    LayoutBox->OnPaint = [this](TObject*) { PaintLayout(); };
    LayoutBox->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
        if (b == mbLeft)
            StartDrag(x, y);
    };
    LayoutBox->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { DragTo(x, y); };
    LayoutBox->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int x, int y) { DropAt(x, y); };
    LayoutBar = new TScrollBar(this);
    LayoutBar->SetParent(this);
    LayoutBar->Kind = sbHorizontal;
    LayoutBar->OnChange = [this](TObject*) { LayoutBox->Invalidate(); };

    SampleMemo = new TMemo(this);
    SampleMemo->SetParent(this);
    SampleMemo->SetReadOnly(true);
    SampleMemo->WordWrap = false;

    TLabel* note = NewLabel(this, u"Note: use Drag && Drop to reorder items above.");
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Select items to import:", FieldsLstBx, 0, 0, 5, 1, ScaleByUIFont(200),
                     ScaleByUIFont(250));
    grid.Add(NewLabel(this, u"Specify import order:"), 0, 1);
    grid.Add(LayoutPnl, 1, 1, 1, 1, ScaleByUIFont(340), ScaleByUIFont(140));
    grid.Add(LayoutBar, 2, 1, 1, 1, ScaleByUIFont(340), ScaleByUIFont(17));
    grid.Add(note, 3, 1);
    AddLabelledAbove(grid, u"Sa&mple imported address:", SampleMemo, 4, 1, 1, 1, ScaleByUIFont(340), ScaleByUIFont(90));
    PlaceContent(grid);
    LayoutBox->SetBounds(2, 2, LayoutPnl->Width() - 4, LayoutPnl->Height() - 4);
    Relayout();
    SetActiveControl(FieldsLstBx);
}

std::vector<RECT> TImportCSVForm::BoxRects()
{
    // Measured on a context of its own: the area's exists only while it paints.
    HDC dc = CreateCompatibleDC(nullptr);
    TControlCanvas measure(dc);
    measure.Font.Assign(*LayoutBox->Font());
    TControlCanvas* c = &measure;
    FBoxHeight = c->TextHeight(u"Wg") + 2;
    const int h = FBoxHeight;
    std::vector<RECT> rects;
    for (size_t i = 0; i < Choice.Fields.size(); ++i) {
        RECT r;
        const bool first = i == 0 || Choice.Lines[i] != Choice.Lines[i - 1];
        r.left = first ? Pad : rects.back().right + Gap;
        r.top = Choice.Lines[i] * (h + Gap) + Pad;
        r.right = r.left + c->TextWidth(Table.Rows[0][size_t(Choice.Fields[i])]) + 4;
        r.bottom = r.top + h;
        rects.push_back(r);
    }
    measure.ReleaseObjects();
    DeleteDC(dc);
    return rects;
}

void TImportCSVForm::TicksChanged()
{
    Choice.Fields.clear();
    for (int i = 0; i < FieldsLstBx->Count(); ++i)
        if (FieldsLstBx->GetChecked(i))
            Choice.Fields.push_back(i);
    Choice.Lines = DefaultCsvLines(Choice.Fields.size());
    Relayout();
}

void TImportCSVForm::DropTarget(int x, int y, int& line, int& position)
{
    const std::vector<RECT> rects = BoxRects();
    const int h = FBoxHeight + Gap;
    // The quotient to the nearest whole number.
    const int d = y - Pad;
    line = std::clamp(d >= 0 ? (2 * d + h) / (2 * h) : -((-2 * d + h) / (2 * h)), 0, 5);
    position = 0;
    const int px = x + LayoutBar->Position();
    for (size_t i = 0; i < rects.size(); ++i)
        if (int(i) != FDragging && Choice.Lines[i] == line && (rects[i].left + rects[i].right) / 2 < px)
            ++position;
}

void TImportCSVForm::StartDrag(int x, int y)
{
    const std::vector<RECT> rects = BoxRects();
    const int px = x + LayoutBar->Position();
    for (size_t i = 0; i < rects.size(); ++i)
        if (px >= rects[i].left && px < rects[i].right && y >= rects[i].top && y < rects[i].bottom)
            FDragging = int(i);
}

void TImportCSVForm::DragTo(int x, int y)
{
    if (FDragging < 0)
        return;
    int line, position;
    DropTarget(x, y, line, position);
    // The insertion mark: before the position-th other box of the line.
    const std::vector<RECT> rects = BoxRects();
    int markX = Pad - 3, seen = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        if (int(i) == FDragging || Choice.Lines[i] != line)
            continue;
        if (seen++ < position)
            markX = int(rects[i].right) + 1;
    }
    FMarkX = markX - LayoutBar->Position();
    FMarkY = line * (FBoxHeight + Gap) + Pad;
    LayoutBox->Invalidate();
}

void TImportCSVForm::DropAt(int x, int y)
{
    if (FDragging < 0)
        return;
    int line, position;
    DropTarget(x, y, line, position);
    MoveCsvField(Choice, size_t(FDragging), line, position);
    FDragging = -1;
    FMarkX = FMarkY = -1;
    Relayout();
}

void TImportCSVForm::Relayout()
{
    const std::vector<RECT> rects = BoxRects();
    int right = 0;
    for (const RECT& r : rects)
        right = std::max(right, int(r.right) + Pad);
    const int page = LayoutBox->Width();
    LayoutBar->SetVisible(right > page);
    if (right > page) {
        LayoutBar->SmallChange = std::max(1, page / 10);
        LayoutBar->LargeChange = std::max(1, page * 9 / 10);
        LayoutBar->SetPageSize(page);
        LayoutBar->SetParams(std::min(LayoutBar->Position(), right - page), 0, right);
    } else {
        LayoutBar->SetParams(0, 0, 0);
    }
    const std::vector<bool> imported = CsvImportedRecords(Table, Choice);
    size_t sample = 0;
    for (size_t r = 0; r < imported.size(); ++r)
        if (imported[r]) {
            sample = r;
            break;
        }
    SampleMemo->SetText(Choice.Fields.empty() || Table.Rows.size() < 2
                            ? std::u16string()
                            : BuildCsvAddress(Table.Rows[sample + 1], Choice));
    FButtons->OkButton->SetEnabled(!Choice.Fields.empty());
    LayoutBox->Invalidate();
}

void TImportCSVForm::PaintLayout()
{
    TControlCanvas* c = LayoutBox->Canvas();
    c->Brush.SetColor(clWindow);
    c->FillRect(RECT{0, 0, LayoutBox->Width(), LayoutBox->Height()});
    const std::vector<RECT> rects = BoxRects();
    const int dx = -LayoutBar->Position();
    SetBkMode(c->Handle(), TRANSPARENT);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        OffsetRect(&r, dx, 0);
        c->Brush.SetColor(int(i) == FDragging ? clHighlight : clBtnFace);
        c->FillRect(r);
        c->Brush.SetColor(clBtnShadow);
        c->FrameRect(r);
        c->Font.SetColor(int(i) == FDragging ? clHighlightText : clWindowText);
        c->TextOut(r.left + 2, r.top + 1, Table.Rows[0][size_t(Choice.Fields[i])]);
    }
    if (FMarkX >= 0) {
        const RECT mark{FMarkX, FMarkY, FMarkX + 2, FMarkY + FBoxHeight};
        InvertRect(c->Handle(), &mark);
    }
}

TEnvAddressList TImportCSVForm::Result() const { return CsvAddresses(Table, Choice); }

std::unique_ptr<TEnvAddressList> ImportCsvAddresses(const std::u16string& fileName)
{
    std::u16string text;
    TCsvTable table;
    if (!ReadContactFile(fileName, text) || !ParseCsvText(text, ListSeparator(), table)) {
        const size_t slash = fileName.find_last_of(u'/');
        AddressInfoFmt(u"Scrivora cannot import addresses from \"%s\" because it is not a valid CSV file, or it "
                u"contains no information to import.",
                slash == std::u16string::npos ? fileName : fileName.substr(slash + 1));
        return nullptr;
    }
    TImportCSVForm f(nullptr, std::move(table));
    if (ShowDialog(f) != mrOk)
        return nullptr;
    TEnvelopeOptions& o = GetOptionsHolder()->Envelopes;
    o.CSVNames = CsvStoredNames(f.Choice, f.Table.Rows[0]);
    o.CSVTemplate = CsvLayoutString(f.Choice);
    return std::make_unique<TEnvAddressList>(f.Result());
}
