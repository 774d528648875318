/*
 * Runs two modal dialogs, one for where page numbers go on the page and one for their format and
 * starting number. Both forms edit a copy called Work, and the Show functions write it back to the
 * caller's record only on OK. The first form redraws its preview after each change and can start
 * the second dialog through a command on the active document. The second form has to keep two
 * radio buttons and a number box in step, and uses the Refreshing flag so that its own updates do
 * not come back as user input.
 */
#include "dialogs/PageNumbers.h"

#include <algorithm>
#include <memory>

#include "dialogs/DialogHooks.h"
#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "editing/Editing.h"
#include "foundation/DialogWatch.h"
#include "foundation/Units.h"
#include "platform/Graphics.h"
#include "resources/CommandIds.h"


namespace {

// Stands in FirstPage for numbering that goes on from the section before. Zero could not serve for
// this, since it is a valid start number.
constexpr int32_t ContinueNumbering = -1;
constexpr int32_t MaxStart = 32766;
// Formats 0 to 4 are offered, and the item index is the stored format.
constexpr int FormatCount = 5;

} // namespace

// ---- Insert Page Numbers -----------------------------------------------------------------------------------

TPageNumForm::TPageNumForm(TComponent* AOwner, const TPageNumberOptions& record)
    : TFormatDlgForm(AOwner, u"Insert Page Numbers", 21000), Work(record)
{
    PositionCmbBx = NewList(this, 0, {u"Top of page (Header)", u"Bottom of page (Footer)"});
    PositionCmbBx->SetWidth(ScaleByUIFont(170));
    AlignmentCmbBx = NewList(this, 0, {u"Left", u"Center", u"Right", u"Inside", u"Outside"});
    AlignmentCmbBx->SetWidth(ScaleByUIFont(170));
    FirstPageChkBx = NewCheck(this, u"&Show number on first page", 0, false);
    FormatBtn = NewButton(this, u"&Format...");
    PreviewPanel = NewGroup(this, u"Preview");
    PreviewImg = new TPaintBox(this);
    PreviewImg->SetParent(PreviewPanel);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Position:", PositionCmbBx, 0, 0, 1, 1, ScaleByUIFont(170));
    AddLabelledAbove(grid, u"&Alignment:", AlignmentCmbBx, 2, 0, 1, 1, ScaleByUIFont(170));
    grid.Add(FirstPageChkBx, 4, 0);
    grid.SetRowStretch(5, 1);
    grid.Add(PreviewPanel, 0, 1, 6, 1, ScaleByUIFont(140), ScaleByUIFont(160));
    PlaceContent(grid, {FormatBtn});
    // Done after PlaceContent, because the picture is sized from the panel.
    PreviewImg->SetBounds(ScaleByUIFont(6), ScaleByUIFont(18), PreviewPanel->Width() - ScaleByUIFont(12),
                          PreviewPanel->Height() - ScaleByUIFont(24));

    // The limits affect only what is shown: a stored alignment of 9 appears as "Outside", but Work
    // keeps 9 until the user picks an item.
    PositionCmbBx->SetItemIndex(std::min<int>(Work.Position, 1));
    AlignmentCmbBx->SetItemIndex(std::min<int>(Work.Alignment, 4));
    FirstPageChkBx->SetChecked(Work.OnFirstPage != 0);
    // The handlers are attached after the first values are set, since ControlChange has no test
    // for changes made by code.
    PositionCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    AlignmentCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    FirstPageChkBx->OnClick = [this](TObject* s) { ControlChange(s); };
    FormatBtn->OnClick = [this](TObject*) { FmtBtnClick(); };
    SetActiveControl(PositionCmbBx);
}

void TPageNumForm::ControlChange(TObject* sender)
{
    if (sender == PositionCmbBx && PositionCmbBx->ItemIndex() >= 0)
        Work.Position = uint8_t(PositionCmbBx->ItemIndex());
    else if (sender == AlignmentCmbBx && AlignmentCmbBx->ItemIndex() >= 0)
        Work.Alignment = uint8_t(AlignmentCmbBx->ItemIndex());
    else if (sender == FirstPageChkBx)
        Work.OnFirstPage = FirstPageChkBx->Checked() ? 1 : 0;
    PreviewImg->Invalidate();
}

void TPageNumForm::PaintPreview()
{
    // Starts from the default page, which stays in use if no document is open or the document has
    // no sections; otherwise the setup at the caret is asked for.
    TPageSetup setup;
    SetPageSetupDefault(setup);
    if (TDoc* doc = DialogHooks().ActiveDocument())
        if (doc->Sections->Count() > 0)
            GetCaretPageSetup(*doc, CaretOf(*doc), setup);
    // The chosen alignment decides about facing pages here, whatever the document's own mirror
    // setting says.
    setup.MirrorMargins = FacingPages() ? 1 : 0;
    TCanvas& canvas = *PreviewImg->Canvas();
    canvas.BrushColor = ColorToRGB(clBtnFace);
    // The page stands 10 pixels lower than the picture's top.
    DrawPageSample(canvas, RECT{0, 10, PreviewImg->Width(), PreviewImg->Height()}, setup, psFramed, 0, &Work,
                   nullptr);
}

void TPageNumForm::FmtBtnClick()
{
    TDoc* doc = DialogHooks().ActiveDocument();
    if (!doc)
        return;
    // Comparing the last operation id before and after the command shows whether it changed the
    // document. Such a change stays even if this dialog is then cancelled.
    const uint32_t before = GetLastOperationId(doc);
    DialogHooks().RunCommand(cmPageNumberingFormat, doc);
    if (GetLastOperationId(doc) != before && FButtons->CancelButton)
        FButtons->CancelButton->SetCaption(u"Close");
}

bool ShowPageNumbersDialog(TPageNumberOptions& record)
{
    std::unique_ptr<TPageNumForm> f(new TPageNumForm(nullptr, record));
    if (ShowDialog(*f) != mrOk)
        return false;
    record = f->Work;
    return true;
}

// ---- Page Numbering Format ---------------------------------------------------------------------------------

TPgnFmtForm::TPgnFmtForm(TComponent* AOwner, const TPageNumbering& record)
    : TFormatDlgForm(AOwner, u"Page Numbering Format", 0), Work(record)
{
    std::vector<std::u16string> formats;
    for (int kind = 0; kind < FormatCount; ++kind) {
        std::u16string s;
        for (int32_t i = 1; i <= 7; ++i)
            s += NumberToText(i, kind) + u", ";
        formats.push_back(s + u"...");
    }
    FormatCmbBx = NewList(this, 0, formats);
    ContinueRBtn = NewRadio(this, u"&Continue from previous section");
    StartAtRBtn = NewRadio(this, u"Start &at:");
    StartEdt = NewNumber(this, 0, 0, MaxStart, 0, u"", 1);
    StartEdt->SetValue(1);

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelled(grid, u"Default &format:", FormatCmbBx, 0, 0, 1, 1, ScaleByUIFont(170));
    TGroupBox* numbering = NewGroup(this, u"Page numbering");
    grid.Add(numbering, 1, 0, 1, 2, 0, ScaleByUIFont(70));
    PlaceContent(grid);
    {
        ContinueRBtn->SetParent(numbering);
        StartAtRBtn->SetParent(numbering);
        StartEdt->SetParent(numbering);
        TLayoutGrid g(ScaleByUIFont(6), ScaleByUIFont(8));
        g.Add(ContinueRBtn, 0, 0, 1, 2);
        g.Add(StartAtRBtn, 1, 0);
        g.Add(StartEdt, 1, 1, 1, 1, ScaleByUIFont(80));
        g.SetColumnStretch(2, 1);
        g.Apply(RECT{0, ScaleByUIFont(12), numbering->Width(), numbering->Height()});
        StartEdt->Loaded();
    }
    // An unknown format is shown as the first item, while Work keeps the stored value until
    // another is chosen.
    FormatCmbBx->SetItemIndex(Work.NumberFormat >= 0 && Work.NumberFormat < FormatCount ? Work.NumberFormat : 0);
    FormatCmbBx->OnChange = [this](TObject*) {
        if (FormatCmbBx->ItemIndex() >= 0)
            Work.NumberFormat = FormatCmbBx->ItemIndex();
    };
    ContinueRBtn->OnClick = [this](TObject* s) { BtnsClick(s); };
    StartAtRBtn->OnClick = [this](TObject* s) { BtnsClick(s); };
    StartEdt->OnValChange = [this](TObject*) { EdtValChanged(); };
    SetActiveControl(FormatCmbBx);
    FBuilt = true;
    RefreshControls();
}

void TPgnFmtForm::RefreshControls()
{
    Refreshing = true;
    // Continued numbering has no start number, so the box is left undefined rather than showing
    // -1.
    if (Work.FirstPage == ContinueNumbering) {
        ContinueRBtn->SetChecked(true);
        StartEdt->SetUndefined(true);
    } else {
        StartAtRBtn->SetChecked(true);
        // The text is replaced only if it stands for another number. After the user types 12,
        // FirstPage is 12 as well and the text is left alone.
        if (StartEdt->ParseText(StartEdt->Text()) != Work.FirstPage)
            StartEdt->SetValue(std::clamp(Work.FirstPage, 0, MaxStart));
    }
    Refreshing = false;
}

void TPgnFmtForm::BtnsClick(TObject* sender)
{
    if (ChangesIgnored())
        return;
    if (sender == ContinueRBtn && ContinueRBtn->Checked()) {
        Work.FirstPage = ContinueNumbering;
    } else if (sender == StartAtRBtn && StartAtRBtn->Checked()) {
        // Choosing "Start at" begins with page 1; RefreshControls puts that into the box before it
        // gets the focus for typing.
        Work.FirstPage = 1;
        RefreshControls();
        if (StartEdt->CanFocus())
            StartEdt->SetFocus();
        return;
    }
    RefreshControls();
}

void TPgnFmtForm::EdtValChanged()
{
    // Empty or invalid text changes nothing here; ButtonRowClick deals with it on OK.
    if (ChangesIgnored() || StartEdt->Text().empty() || !StartEdt->IsValid())
        return;
    Work.FirstPage = StartEdt->ParseText(StartEdt->Text());
    if (!StartAtRBtn->Checked()) {
        // Checking the button could otherwise run BtnsClick, which sets FirstPage to 1 and would
        // lose the number just typed.
        Refreshing = true;
        StartAtRBtn->SetChecked(true);
        Refreshing = false;
    }
}

void TPgnFmtForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // The base class decides first whether the click closes the form. The number is checked only
    // if it is in use, so an undefined box does not block OK when numbering continues.
    if (ModalResult == mrOk && StartAtRBtn->Checked() && !StartEdt->Validate())
        ModalResult = mrNone;
}

bool ShowPageNumberFormatDialog(TPageNumbering& record)
{
    std::unique_ptr<TPgnFmtForm> f(new TPgnFmtForm(nullptr, record));
    if (ShowDialog(*f) != mrOk)
        return false;
    // The record is written only on a real difference, but the result is true after any OK, so
    // true does not mean that something changed.
    if (f->Work.NumberFormat != record.NumberFormat || f->Work.FirstPage != record.FirstPage)
        record = f->Work;
    return true;
}
