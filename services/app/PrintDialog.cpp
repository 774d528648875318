/*
 * Runs the Print dialog, the wizard for two-sided printing and the prompts shown between the two
 * passes of a manual two-sided run. RunPrintDialog opens TPrintForm, whose constructor paginates
 * the document and loads the stored print options; the form's ButtonRowClick checks the input and
 * stores the options, after which RunPrintDialog copies the controls into the print request.
 * Two-sided settings are kept per printer in the form's DuplexInfoList, which the wizard edits and
 * which reaches the options only on OK. The drawing functions are shared by the wizard and the
 * prompt.
 */
#include "services/app/PrintDialog.h"

#include <algorithm>
#include <cmath>

#include "document/Doc.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "foundation/CommonDialogs.h"
#include "foundation/Constants.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Paginate.h"
#include "layout/ViewState.h"
#include "platform/Print.h"
#include "platform/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclGraphics.h"
#include "services/app/DocPrint.h"

using namespace zrv::platform;

namespace {

constexpr int kPrintHelpTopic = 4100;
const char16_t* const kNoPrinter = u"(no printer installed)";

int U(int n) { return ScaleByUIFont(n); }

// Position and size are given in design units and scaled with the UI font here, so callers pass
// unscaled numbers. The new control belongs to owner, which frees it; parent only determines where
// it appears.
template <class T>
T* Place(TWinControl* parent, TComponent* owner, int x, int y, int w, int h)
{
    auto* c = new T(owner);
    c->SetParent(parent);
    c->SetBounds(U(x), U(y), U(w), U(h));
    return c;
}

TLabel* AddLabel(TWinControl* parent, TComponent* owner, const std::u16string& text, int x, int y, int w, int h = 15)
{
    auto* l = Place<TLabel>(parent, owner, x, y, w, h);
    // Switched off before the caption is set, so the label keeps the bounds it was given,
    // including the height reserved for wrapped lines.
    l->AutoSize = false;
    l->SetCaption(text);
    return l;
}

TGroupBox* AddGroup(TWinControl* parent, TComponent* owner, const std::u16string& text, int x, int y, int w, int h)
{
    auto* g = Place<TGroupBox>(parent, owner, x, y, w, h);
    g->SetCaption(text);
    return g;
}

template <class T>
T* Captioned(TWinControl* parent, TComponent* owner, const std::u16string& text, int x, int y, int w, int h = 19)
{
    auto* c = Place<T>(parent, owner, x, y, w, h);
    c->SetCaption(text);
    c->TabStop = true;
    return c;
}

TComboBox* AddList(TWinControl* parent, TComponent* owner, int x, int y, int w, const std::vector<std::u16string>& items)
{
    auto* c = Place<TComboBox>(parent, owner, x, y, w, 22);
    c->Style = csDropDownList;
    c->TabStop = true;
    c->SetItems(items);
    if (!items.empty())
        c->SetItemIndex(0);
    return c;
}

std::u16string Num(int32_t n) { return Utf8ToUtf16(std::to_string(n)); }

// The box takes eight digits; anything else counts one copy.
int32_t CopiesNumber(const std::u16string& text)
{
    int32_t v = 0;
    // Cutting the text to eight characters keeps the number at 99999999 or less, which fits into
    // 32 bits. A typed 0 passes here and is raised to 1 by RunPrintDialog.
    return DecimalDigitsValue(std::u16string_view(text).substr(0, 8), v) ? v : 1;
}

// The queue of the last accepted Print dialog, while the program runs.
std::u16string& LastDocumentPrinter()
{
    static std::u16string name;
    return name;
}

bool RunModal(TForm& form)
{
    return ShowDialog(form) == mrOk;
}

}

TPrintForm::TPrintForm(TComponent* AOwner, TDoc& doc) : TStdDlgForm(AOwner), Doc(doc)
{
    Position = poScreenCenter;
    SetCaption(u"Print");
    SetHelpTopic(kPrintHelpTopic);
    SetClientSize(U(510), U(466));
    // The page counts below come from the layout, so the document has to be paginated first.
    PaginateAll(doc);
    // The scope operator is needed because the member of the same name hides the function.
    PageCount = ::PageCount(doc);
    EnvelopePageCount = EnvelopePageCountOf(doc);
    // Zero-based, and kept within the document; an empty layout gives 0 instead of -1.
    CurrentPage = std::clamp(ViewOf(doc).CaretPage, 0, std::max(0, PageCount - 1));
    TPrintOptions& options = GetOptionsHolder()->Print;
    // A working copy of the settings for all printers. Changes stay in this list until
    // ButtonRowClick joins it back into the options, so cancelling the dialog drops them.
    DuplexInfoList = SplitDuplexInfo(options.PrnDuplexInfoEx);

    // ---- Printer ----
    PrinterGrp = AddGroup(this, this, u"Printer", 8, 6, 494, 136);
    auto* nameLbl = AddLabel(PrinterGrp, this, u"&Name:", 10, 22, 60);
    PrinterCmbBx = AddList(PrinterGrp, this, 74, 18, 280, {});
    nameLbl->FocusControl = PrinterCmbBx;
    PropertiesBtn = Captioned<TButton>(PrinterGrp, this, u"&Properties...", 364, 17, 110, 24);
    AddLabel(PrinterGrp, this, u"Status:", 10, 48, 60);
    StatusLbl = AddLabel(PrinterGrp, this, u"", 74, 48, 400, 30);
    StatusLbl->WordWrap = true;
    AddLabel(PrinterGrp, this, u"Type:", 10, 78, 60);
    TypeLbl = AddLabel(PrinterGrp, this, u"", 74, 78, 400);
    AddLabel(PrinterGrp, this, u"Where:", 10, 94, 60);
    WhereLbl = AddLabel(PrinterGrp, this, u"", 74, 94, 400);
    AddLabel(PrinterGrp, this, u"Comment:", 10, 110, 64);
    CommentLbl = AddLabel(PrinterGrp, this, u"", 78, 110, 276);
    PrintToFileChkBx = Captioned<TCheckBox>(PrinterGrp, this, u"Print to fi&le", 364, 108, 110);
    const std::vector<TPrinterInfo> printers = ListPrinters();
    std::vector<std::u16string> names;
    for (const TPrinterInfo& p : printers)
        names.push_back(p.Name);
    HasPrinters = !names.empty();
    if (!HasPrinters) {
        // Without a print service the dialog still prints to a PDF file.
        names.push_back(kNoPrinter);
        PropertiesBtn->SetEnabled(false);
    }
    PrinterCmbBx->SetItems(names);
    // LastDocumentPrinter is empty until a dialog has been accepted, and the first printer in the
    // list is selected then.
    PrinterCmbBx->SetItemIndex(HasPrinters ? PrinterToSelect(printers, LastDocumentPrinter()) : 0);
    PrinterCmbBx->OnChange = [this](TObject*) { PrinterChanged(); };
    PropertiesBtn->OnClick = [this](TObject*) { RunPrinterPropertiesDialog(Handle(), PrinterName()); };

    // ---- Print range ----
    RangeGrp = AddGroup(this, this, u"Print range", 8, 148, 290, 212);
    // Envelope pages are left out of the count: 5 pages of which 1 is an envelope page are offered
    // as 4.
    AllPagesRb = Captioned<TRadioButton>(RangeGrp, this, u"&All pages (" + Num(PageCount - EnvelopePageCount) + u")",
                                         10, 20, 230);
    CurrentPageRb = Captioned<TRadioButton>(RangeGrp, this, u"Curr&ent page (" + Num(CurrentPage + 1) + u")", 10, 40,
                                            250);
    // Envelope pages have the highest page indexes, so the caret page can be printed this way only
    // if it lies below them. With 5 pages and 1 envelope page, index 3 is allowed and index 4 is
    // not.
    CurrentPageRb->SetEnabled(CurrentPage < PageCount - EnvelopePageCount);
    SelectionRb = Captioned<TRadioButton>(RangeGrp, this, u"&Selection", 10, 60, 230);
    SelectionRb->SetEnabled(HasSelection(doc));
    PagesRb = Captioned<TRadioButton>(RangeGrp, this, u"Pa&ges:", 10, 82, 70);
    PagesEdt = Place<TEdit>(RangeGrp, this, 82, 80, 178, 22);
    PagesEdt->TabStop = true;
    PagesEdt->SetMaxLength(1024);
    PagesHintLbl = AddLabel(RangeGrp, this,
                            u"Enter page numbers and/or page ranges separated by commas. For example, 1,3,7-14", 28,
                            106, 256, 46);
    PagesHintLbl->WordWrap = true;
    ReverseChkBx = Captioned<TCheckBox>(RangeGrp, this, u"Re&verse page order (... 3, 2, 1)", 10, 156, 270);
    auto* subsetLbl = AddLabel(RangeGrp, this, u"Pr&int:", 10, 184, 50);
    SubsetCmbBx = AddList(RangeGrp, this, 62, 180, 218, {u"All pages in range", u"Odd pages only", u"Even pages only"});
    subsetLbl->FocusControl = SubsetCmbBx;
    AllPagesRb->SetChecked(true);
    PagesRb->OnClick = [this](TObject*) { PagesEdt->SetFocus(); };
    // Entering the box selects its radio button, just as clicking the button moves the focus into
    // the box. The test for a button that is already checked ends this mutual call.
    PagesEdt->OnEnter = [this](TObject*) {
        if (!PagesRb->Checked())
            PagesRb->SetChecked(true);
    };
    // Wraps the handlers already assigned, so it must come after the PagesRb handler above. The
    // old handler is copied into the lambda before OnClick is overwritten; for the other three
    // buttons it is empty and skipped.
    for (TRadioButton* rb : {AllPagesRb, CurrentPageRb, SelectionRb, PagesRb})
        rb->OnClick = [this, rb, old = rb->OnClick](TObject* s) {
            if (old)
                old(s);
            (void)rb;
            UpdateCollate();
        };
    PagesEdt->OnChange = [this](TObject*) { UpdateCollate(); };
    SubsetCmbBx->OnChange = [this](TObject*) { UpdateCollate(); };

    // ---- two-sided and booklets ----
    auto* sides = AddGroup(this, this, u"", 8, 364, 290, 94);
    TwoSidedChkBx = Captioned<TCheckBox>(sides, this, u"T&wo-sided printing", 10, 12, 140);
    // The low three bits of the flags are used here: 1 for collating, 2 for two-sided printing and
    // 4 for cut lines.
    TwoSidedChkBx->SetChecked(options.Flags & 2);
    OptionsBtn = Captioned<TButton>(sides, this, u"Op&tions...", 180, 10, 96, 24);
    BookletsChkBx = Captioned<TCheckBox>(sides, this, u"Print &booklets:", 10, 40, 108);
    std::vector<std::u16string> sizes;
    // Entries 0 to 15 are the multiples of 4 from 4 to 64, followed by "Max" at index 16.
    // ButtonRowClick relies on these positions when it turns the selection back into a size.
    for (int i = 1; i <= 16; ++i)
        sizes.push_back(Num(4 * i));
    sizes.push_back(u"Max");
    BookletSizeCmbBx = AddList(sides, this, 118, 38, 56, sizes);
    // A stored size of 16 gives (16 - 4) / 4 = 3, the entry "16". Sizes outside the list are moved
    // to its nearest end.
    BookletSizeCmbBx->SetItemIndex(options.BookletSize == BookletMax ? 16
                                                                     : std::clamp((options.BookletSize - 4) / 4, 0, 15));
    auto* bookletLbl = AddLabel(sides, this, u"pages per boo&klet", 178, 42, 110);
    bookletLbl->FocusControl = BookletSizeCmbBx;
    BookletSizeCmbBx->SetEnabled(false);
    CutLinesChkBx = Captioned<TCheckBox>(sides, this, u"Print c&ut lines", 10, 66, 140);
    CutLinesChkBx->SetChecked(options.Flags & 4);
    CutLinesChkBx->SetEnabled(false);
    TwoSidedChkBx->OnClick = [this](TObject*) { UpdatePagesPerSheetLabel(); };
    OptionsBtn->OnClick = [this](TObject*) { EditPrinterDuplexCode(); };
    BookletsChkBx->OnClick = [this](TObject*) { BookletsClick(); };

    // ---- Copies ----
    auto* copies = AddGroup(this, this, u"Copies", 306, 148, 196, 84);
    auto* copiesLbl = AddLabel(copies, this, u"Number of &copies:", 10, 24, 110);
    CopiesEdt = Place<TEdit>(copies, this, 126, 20, 60, 22);
    CopiesEdt->TabStop = true;
    CopiesEdt->SetText(u"1");
    copiesLbl->FocusControl = CopiesEdt;
    CollateChkBx = Captioned<TCheckBox>(copies, this, u"C&ollate", 10, 54, 120);
    CollateChkBx->SetChecked(options.Flags & 1);
    // Remembers the user's own choice, which UpdateCollate brings back after a forced collation.
    FCollateSaved = CollateChkBx->Checked();
    CopiesEdt->OnChange = [this](TObject*) { UpdateCollate(); };

    // ---- Zoom ----
    auto* zoom = AddGroup(this, this, u"Zoom", 306, 238, 196, 118);
    PagesPerSheetLbl = AddLabel(zoom, this, u"Pages per s&heet:", 10, 20, 176);
    PagesPerSheetCmbBx = AddList(zoom, this, 10, 38, 176, {});
    PagesPerSheetLbl->FocusControl = PagesPerSheetCmbBx;
    FillPagesPerSheet(false);
    auto* paperLbl = AddLabel(zoom, this, u"Actual paper si&ze:", 10, 66, 176);
    // The extra first entry moves the paper names up by one: index 0 means the document's own
    // size, and index i + 1 is paper i.
    std::vector<std::u16string> papers{u"Same as document page size"};
    for (size_t i = 0; i < PaperSizeCount; ++i)
        papers.push_back(Utf8ToUtf16(GetPaperSizeName(int(i), false)));
    PaperCmbBx = AddList(zoom, this, 10, 84, 176, papers);
    paperLbl->FocusControl = PaperCmbBx;
    PagesPerSheetCmbBx->OnChange = [this](TObject*) { UpdateCollate(); };

    // The handlers do not run for the initial state by themselves, so the dependent labels and the
    // collate box are set up once by hand.
    PrinterChanged();
    UpdatePagesPerSheetLabel();
    UpdateCollate();
    FButtons->CreateButtons();
    SetActiveControl(PrinterCmbBx);
}

// Without printers the box holds a placeholder text. The fixed name returned instead serves as the
// key under which two-sided settings for PDF output are stored.
std::u16string TPrintForm::PrinterName() const
{
    return HasPrinters ? PrinterCmbBx->Text() : std::u16string(u"PDF file");
}

void TPrintForm::PrinterChanged()
{
    if (!HasPrinters) {
        StatusLbl->SetCaption(u"No printer is installed. Tick \"Print to file\" to print to a PDF file.");
        return;
    }
    // The printers are listed anew at each change, so the state shown is the one at the time of
    // selection and not that of the opening of the dialog.
    for (const TPrinterInfo& p : ListPrinters())
        if (p.Name == PrinterCmbBx->Text()) {
            StatusLbl->SetCaption(p.State + (p.IsDefault ? u"; Default printer" : u""));
            TypeLbl->SetCaption(p.Model);
            WhereLbl->SetCaption(p.Location);
            CommentLbl->SetCaption(p.Description);
        }
}

// Translates the selected position into an index of the full table of page counts, because the
// booklet list leaves some entries out. In booklet mode position 2 gives 4, which is "8 pages".
// Without a valid selection the result is 0, one page.
int TPrintForm::PagesPerSheetIndex() const
{
    const int i = PagesPerSheetCmbBx->ItemIndex();
    return i >= 0 && i < int(FPagesPerSheetData.size()) ? FPagesPerSheetData[size_t(i)] : 0;
}

// Fills the box and its parallel table FPagesPerSheetData together; booklets do without the
// entries for 1 and 6 pages. The selection goes to the first entry, so a caller that wants to keep
// one must read it before the call.
void TPrintForm::FillPagesPerSheet(bool booklets)
{
    static const char16_t* const names[] = {u"1 page", u"2 pages", u"4 pages", u"6 pages", u"8 pages", u"16 pages"};
    FPagesPerSheetData = booklets ? std::vector<int>{1, 2, 4, 5} : std::vector<int>{0, 1, 2, 3, 4, 5};
    std::vector<std::u16string> items;
    for (int d : FPagesPerSheetData)
        items.push_back(names[d]);
    PagesPerSheetCmbBx->SetItems(items);
    PagesPerSheetCmbBx->SetItemIndex(0);
}

void TPrintForm::UpdatePagesPerSheetLabel()
{
    PagesPerSheetLbl->SetCaption(TwoSidedChkBx->Checked() ? u"Pages per s&heet side:" : u"Pages per s&heet:");
}

// Tells whether collating can make a difference. A selection counts as several pages because its
// extent is not worked out here. For page ranges the list is expanded with the odd or even subset
// applied. While the typed ranges are empty or invalid, the count falls back to the whole document
// without its envelope pages.
bool TPrintForm::SeveralPagesWouldPrint() const
{
    if (SelectionRb->Checked())
        return true;
    if (CurrentPageRb->Checked())
        return false;
    std::vector<int32_t> pairs;
    if (PagesRb->Checked() && ParsePageRanges(PagesEdt->Text(), PageCount, pairs) && !pairs.empty())
        return ExpandPageList(pairs, uint8_t(std::max(0, SubsetCmbBx->ItemIndex())), false).size() > 1;
    return ExpandPageList({0, PageCount - EnvelopePageCount - 1}, uint8_t(std::max(0, SubsetCmbBx->ItemIndex())), false)
               .size() > 1;
}

// Several pages on a sheet force collating. The user's choice is saved only at the moment the
// forcing starts: a later call during it would otherwise save the forced check mark. With
// collating off, choosing "4 pages" checks and locks the box, and going back to "1 page" unchecks
// it again. This runs after every change that affects the number of pages or the sheet layout.
void TPrintForm::UpdateCollate()
{
    const bool several = PagesPerSheetIndex() > 0;
    if (several && !FCollateForced) {
        FCollateSaved = CollateChkBx->Checked();
        FCollateForced = true;
        CollateChkBx->SetChecked(true);
    } else if (!several && FCollateForced) {
        FCollateForced = false;
        CollateChkBx->SetChecked(FCollateSaved);
    }
    CollateChkBx->SetEnabled(!several && SeveralPagesWouldPrint());
}

// Booklets need two-sided printing and their own list of pages per sheet. Turning them on saves
// both settings, turning them off restores them, and the two-sided box is locked in between.
void TPrintForm::BookletsClick()
{
    const bool on = BookletsChkBx->Checked();
    BookletSizeCmbBx->SetEnabled(on);
    CutLinesChkBx->SetEnabled(on);
    if (on) {
        // Read before FillPagesPerSheet replaces the table. The value is then looked up in the
        // booklet list: "4 pages" has the value 2 and is found at position 1, while "6 pages" is
        // missing there and falls back to the first entry.
        const int data = PagesPerSheetIndex();
        FSavedPerSheetIndex = PagesPerSheetCmbBx->ItemIndex();
        FSavedTwoSided = TwoSidedChkBx->Checked();
        FillPagesPerSheet(true);
        const auto it = std::find(FPagesPerSheetData.begin(), FPagesPerSheetData.end(), data);
        PagesPerSheetCmbBx->SetItemIndex(it == FPagesPerSheetData.end() ? 0 : int(it - FPagesPerSheetData.begin()));
        TwoSidedChkBx->SetChecked(true);
    } else {
        FillPagesPerSheet(false);
        PagesPerSheetCmbBx->SetItemIndex(std::max(0, FSavedPerSheetIndex));
        TwoSidedChkBx->SetChecked(FSavedTwoSided);
    }
    TwoSidedChkBx->SetEnabled(!on);
    UpdatePagesPerSheetLabel();
    // Every booklet entry puts at least two pages on a side, so this call forces collating as soon
    // as booklets are on.
    UpdateCollate();
    if (on)
        BookletSizeCmbBx->SetFocus();
}

// Opens the wizard with the printer's stored settings, or with default ones if there are none yet.
// The result goes into DuplexInfoList alone and returns false if the wizard was cancelled.
bool TPrintForm::EditPrinterDuplexCode()
{
    const std::string name = Utf16ToUtf8(PrinterName());
    TDuplexCode code;
    FindPrinterDuplexCode(DuplexInfoList, name, code);
    if (!ShowTwoSidePrnOptions(code, PrinterName()))
        return false;
    StorePrinterDuplexCode(DuplexInfoList, name, code);
    return true;
}

// Puts the settings of the selected printer into Code. One-sided printing needs none and uses the
// defaults. For a printer without an entry the user is sent through the wizard, and false means
// that it was cancelled, so printing must not go on.
bool TPrintForm::FetchPrinterDuplexCode()
{
    Code = TDuplexCode{};
    if (!TwoSidedChkBx->Checked())
        return true;
    const std::string name = Utf16ToUtf8(PrinterName());
    if (!FindPrinterDuplexCode(DuplexInfoList, name, Code)) {
        ShowInfoBoxFmtW("The Two-Sided Printing options are printer-dependent. These have not been defined for \"%s\" "
                        "yet.\rPlease click on OK to specify adequate settings for your printer.\rScrivora will memorize "
                        "them once and for all.",
                        PrinterName());
        if (!EditPrinterDuplexCode())
            return false;
        // Code has to be read again, as the wizard's answers went into the list and not into Code.
        FindPrinterDuplexCode(DuplexInfoList, name, Code);
    }
    return true;
}

void TPrintForm::ButtonRowClick(TObject* sender)
{
    TStdDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    // The result is taken back until all checks are passed, so every early return below leaves the
    // dialog open. Only the last line of the method grants mrOk.
    ModalResult = mrNone;
    if (!FetchPrinterDuplexCode())
        return;
    // Holds first and last page as zero-based, inclusive pairs. All 4 pages give {0, 3}. A
    // selection leaves the list empty, since the range type alone describes it.
    Pairs.clear();
    if (AllPagesRb->Checked()) {
        if (PageCount - EnvelopePageCount > 0)
            Pairs = {0, PageCount - EnvelopePageCount - 1};
    } else if (CurrentPageRb->Checked()) {
        Pairs = {CurrentPage, CurrentPage};
    } else if (PagesRb->Checked() && !ParsePageRanges(PagesEdt->Text(), PageCount, Pairs)) {
        ShowWarningBox("Page range is invalid.");
        PagesEdt->SetFocus();
        return;
    }
    // Applies when the paper is the document's own size, and looks at the first section only. Any
    // paper code other than 1 and 9 raises the optional message. Answering No returns to the paper
    // box, and any other answer carries on.
    if (TwoSidedChkBx->Checked() && PaperCmbBx->ItemIndex() == 0 && Doc.Sections && Doc.Sections->Count() > 0) {
        const TPageSetup& s = Doc.Sections.At(0)->PageSetup;
        const int32_t code = PaperCodeOfSize(s.Width, s.Height);
        if (code != 1 && code != 9) {
            const int answer = ShowOptionalMessage(OptionalMessages[5].Text, mkWarning, 5);
            if (answer == mrNo) {
                PaperCmbBx->SetFocus();
                return;
            }
        }
    }
    // Without a printer the only way out is a file, so the box for it must be ticked.
    if (!HasPrinters && !PrintToFileChkBx->Checked()) {
        ShowWarningBox("No printer is installed. Tick \"Print to file\" to print to a PDF file.");
        return;
    }
    TPrintOptions& options = GetOptionsHolder()->Print;
    // Clears just the three bits this dialog owns and keeps the rest of the flags. Forced states
    // are stored here as well; RunPrintDialog reverts them where needed.
    options.Flags = (options.Flags & ~7) | (CollateChkBx->Checked() ? 1 : 0) | (TwoSidedChkBx->Checked() ? 2 : 0) |
                    (CutLinesChkBx->Checked() ? 4 : 0);
    options.PrnDuplexInfoEx = JoinDuplexInfo(DuplexInfoList);
    // Reverses the filling of the box: index 3 gives 4 * 4 = 16, and index 16 gives BookletMax.
    options.BookletSize = BookletSizeCmbBx->ItemIndex() >= 16 ? BookletMax : 4 * (BookletSizeCmbBx->ItemIndex() + 1);
    ModalResult = mrOk;
}

bool RunPrintDialog(TDoc& doc, TPrintRequest& request)
{
    TPrintOptions& options = GetOptionsHolder()->Print;
    // Read before the dialog runs because its OK handler overwrites the flags. The old bits are
    // needed at the end to undo what booklets and several pages per sheet had switched on.
    const int32_t savedFlags = options.Flags;
    TPrintForm form(nullptr, doc);
    if (!RunModal(form))
        return false;
    // An empty name tells the caller that there is no printer. The placeholder text of the box
    // must not get into the request.
    request.Printer = form.HasPrinters ? form.PrinterCmbBx->Text() : std::u16string();
    if (form.HasPrinters)
        LastDocumentPrinter() = request.Printer;
    request.OutputFile.clear();
    request.Range = form.AllPagesRb->Checked()      ? prAllPages
                    : form.CurrentPageRb->Checked() ? prCurrentPage
                    : form.SelectionRb->Checked()   ? prSelection
                                                    : prPageRanges;
    request.Pairs = form.Pairs;
    request.Subset = uint8_t(std::max(0, form.SubsetCmbBx->ItemIndex()));
    request.Reverse = form.ReverseChkBx->Checked();
    // CopiesNumber lets a typed 0 through, so the lower limit of one copy is applied here.
    request.TypedCopies = std::max(1, CopiesNumber(form.CopiesEdt->Text()));
    request.Copies = request.TypedCopies;
    request.Collate = form.CollateChkBx->Checked();
    request.Booklets = form.BookletsChkBx->Checked();
    request.TwoSided = form.TwoSidedChkBx->Checked();
    request.BookletSize = options.BookletSize;
    request.CutLines = form.CutLinesChkBx->Checked();
    request.PagesPerSheetIndex = form.PagesPerSheetIndex();
    // Keeps the numbering of the box, where 0 is the document's page size and the paper names
    // begin at 1.
    request.ActualPaperIndex = std::max(0, form.PaperCmbBx->ItemIndex());
    request.Code = form.Code;
    // Booklets turn two-sided printing on for the run only; several pages
    // a sheet force collation likewise.
    if (request.Booklets)
        options.Flags = (options.Flags & ~2) | (savedFlags & 2);
    // If collating was off before and "4 pages" forced it on, bit 1 is cleared again, while the
    // request keeps its collated state.
    if (request.PagesPerSheetIndex > 0)
        options.Flags = (options.Flags & ~1) | (savedFlags & 1);
    // Asked last, when the options and the last printer are already stored. Cancelling the file
    // name therefore gives up this print run but not those settings.
    if (form.PrintToFileChkBx->Checked() && !AskPrintFileName(request.OutputFile))
        return false;
    return true;
}

// Finds the printer by its exact name and falls back to the first one, for instance when the last
// printer has been removed. The result is an index into a list that must not be empty.
int PrinterToSelect(const std::vector<TPrinterInfo>& printers, const std::u16string& last)
{
    for (size_t i = 0; i < printers.size(); ++i)
        if (printers[i].Name == last)
            return int(i);
    return 0;
}

// Writes to path only after the user has confirmed a name, so the caller's value survives a
// cancel.
bool AskPrintFileName(std::u16string& path)
{
    TSaveDialog dialog(nullptr);
    dialog.Title = "Print to File";
    dialog.Filter = "PDF files (*.pdf)|*.pdf|All files (*.*)|*";
    // Adds the prompt to the dialog's default options instead of replacing them.
    dialog.Options = TOpenOptions(dialog.Options | ofOverwritePrompt);
    if (!dialog.Execute() || dialog.FileName.empty())
        return false;
    path = dialog.FileName;
    return true;
}

// ---- pictures ----

namespace {

// Multiplies before dividing, as 150 / 1000 alone would be 0 in integers: Part(100, 150) gives 15.
int Part(int length, int permille) { return length * permille / 1000; }

// A sheet seen edge-on: a white strip whose printed faces carry a coloured band.
void DrawSheet(TControlCanvas& c, int x1, int x2, int y, int t, bool printedTop, bool printedBottom)
{
    c.Pen.SetColor(clWindowText);
    c.Brush.SetColor(clWindow);
    c.Rectangle(x1, y, x2, y + t);
    c.Brush.SetColor(clHighlight);
    // A third of the thickness but at least one pixel, so the printed face stays visible on thin
    // sheets. The bands are inset by one pixel to leave the outline intact.
    const int band = std::max(1, t / 3);
    if (printedTop)
        c.FillRect(RECT{x1 + 1, y + 1, x2 - 1, y + 1 + band});
    if (printedBottom)
        c.FillRect(RECT{x1 + 1, y + t - 1 - band, x2 - 1, y + t - 1});
}

void DrawArrow(TControlCanvas& c, int x1, int y1, int x2, int y2, int head)
{
    c.Pen.SetColor(clWindowText);
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    // The length is raised to at least 1, which avoids a division by zero when both ends coincide.
    const double dx = x2 - x1, dy = y2 - y1, len = std::max(1.0, std::sqrt(dx * dx + dy * dy));
    const double ux = dx / len, uy = dy / len;
    for (int side : {-1, 1}) {
        c.MoveTo(x2, y2);
        // Each barb goes back along the shaft by head and sideways by 0.6 of it. For an arrow
        // pointing right with head 10, the two barbs end 10 pixels left of the tip and 6 pixels
        // above and below it.
        c.LineTo(int(std::lround(x2 - head * ux + side * head * 0.6 * uy)),
                 int(std::lround(y2 - head * uy - side * head * 0.6 * ux)));
    }
}

// A page with lines of text; upside down the lines hang from the other edge
// and the top mark points down.
void DrawPage(TControlCanvas& c, const RECT& p, bool upsideDown)
{
    c.Pen.SetColor(clWindowText);
    c.Brush.SetColor(clWindow);
    c.Rectangle(p.left, p.top, p.right, p.bottom);
    const int w = p.right - p.left, h = p.bottom - p.top;
    const int step = std::max(3, h / 8);
    c.Brush.SetColor(clBtnShadow);
    for (int k = 2; k < 7; ++k) {
        const int y = upsideDown ? p.bottom - k * step : p.top + k * step;
        const int len = Part(w, k % 3 == 0 ? 500 : 700);
        const int x = upsideDown ? p.right - Part(w, 150) - len : p.left + Part(w, 150);
        c.FillRect(RECT{x, y, x + len, y + std::max(1, step / 3)});
    }
    // The top mark.
    const int m = std::max(3, w / 8), cx = p.left + w / 2;
    // The tip sits 3 pixels inside the page's top edge, which is the lower one when the page is
    // upside down, and the base lies on the inner side of it.
    const int tip = upsideDown ? p.bottom - 3 : p.top + 3, base = upsideDown ? tip - m : tip + m;
    const POINT mark[3] = {{cx, tip}, {cx - m, base}, {cx + m, base}};
    c.Brush.SetColor(clHighlight);
    c.Polygon(mark, 3);
}

}

// Draws what the bits ask for. 1 and 2 show a sheet fed from the tray and printed on its upper and
// lower face. 4, 8 and 16 put a stack of three sheets into the tray, with 4 printing the lower
// faces, 8 the upper ones and 16 alone leaving them blank. 64 puts a sheet on the output tray on
// top, printed above if 32 is set too and below otherwise.
void DrawDuplexPicture(TControlCanvas& c, const RECT& r, int bits)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    const auto X = [&](int permille) { return r.left + Part(w, permille); };
    const auto Y = [&](int permille) { return r.top + Part(h, permille); };
    // The lower limits keep sheets and arrow heads recognisable in a small picture.
    const int t = std::max(4, h / 14), head = std::max(3, w / 25);
    // The printer with its input tray; with an output tray when a sheet leaves on top.
    c.Pen.SetColor(clWindowText);
    c.Brush.SetColor(clBtnFace);
    c.Rectangle(X(300), Y(300), X(700), Y(800));
    c.Brush.SetColor(clBtnShadow);
    c.FillRect(RECT{X(680), Y(770), X(960), Y(770) + 3});
    if (bits & (32 | 64))
        c.FillRect(RECT{X(220), Y(280) - 3, X(640), Y(280)});
    // Blank sheets, or the printed stack turned back into the tray.
    const bool stack = bits & (4 | 8 | 16);
    // Each sheet lies one thickness plus one pixel above the one before: with t = 5 they start 6,
    // 12 and 18 pixels above the tray.
    for (int k = 0; k < (stack ? 3 : (bits & 3) ? 1 : 0); ++k)
        DrawSheet(c, X(720), X(940), Y(770) - (k + 1) * (t + 1), t, (bits & 8) != 0, (bits & 4) != 0);
    if (bits & 3) {
        // Fed from the tray, printed on the front and/or the reverse side.
        DrawArrow(c, X(900), Y(640), X(730), Y(640), head);
        DrawSheet(c, X(20), X(280), Y(560), t, (bits & 1) != 0, (bits & 2) != 0);
        DrawArrow(c, X(270), Y(480), X(60), Y(480), head);
    }
    if (bits & 64)
        DrawSheet(c, X(240), X(620), Y(280) - 3 - t, t, (bits & 32) != 0, (bits & 32) == 0);
}

// Both pictures are made of two pages that share an edge, with a thick line drawn over it as the
// binding.
void DrawBindingPicture(TControlCanvas& c, const RECT& r, bool tablet)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    const auto X = [&](int permille) { return r.left + Part(w, permille); };
    const auto Y = [&](int permille) { return r.top + Part(h, permille); };
    if (!tablet) {
        // A book: two pages side by side, bound along the long edge between them.
        DrawPage(c, RECT{X(180), Y(100), X(500), Y(900)}, false);
        DrawPage(c, RECT{X(500), Y(100), X(820), Y(900)}, false);
        c.Brush.SetColor(clWindowText);
        c.FillRect(RECT{X(500) - 1, Y(100), X(500) + 2, Y(900)});
    } else {
        // A tablet: bound along the short edge, the back page turned for reading calendar-style.
        DrawPage(c, RECT{X(300), Y(40), X(700), Y(500)}, false);
        DrawPage(c, RECT{X(300), Y(500), X(700), Y(960)}, true);
        c.Brush.SetColor(clWindowText);
        c.FillRect(RECT{X(300), Y(500) - 1, X(700), Y(500) + 2});
    }
}

// ---- the two-sided wizard ----

namespace {

// The wizard for one printer's two-sided settings. Page 0 asks whether the printer is a duplex
// one; if so, page 3 asks for the binding and ends the wizard, and if not, pages 1 and 2 ask about
// feeding and output. The same two radio buttons, pictures and labels serve all pages and are
// refilled by UpdateControls.
class TTwoSidePrnOptForm : public TFormEx {
public:
    TTwoSidePrnOptForm(TComponent* owner, const TDuplexCode& code, const std::u16string& printer);
    // A working copy that Choose changes at once. It is read back only after the wizard has ended
    // with OK.
    TDuplexCode Code;
    int Page = 0; // 0 main, 1 and 2 the non-duplex pages, 3 duplex
    TLabel* MainLbl = nullptr;
    TRadioButton* Choice[2] = {};
    TPaintBox* ChoicePicture[2] = {};
    TLabel* ChoiceLbl[2] = {};
    TButton* HelpBtn = nullptr;
    TButton* BackBtn = nullptr;
    TButton* NextBtn = nullptr;
    TButton* CancelBtn = nullptr;
    void UpdateControls();
    void PaintChoice(int which);
    void Choose(int which);
    void Next();
    void Back();
};

// Indexed by Page and then by choice, so the rows must keep the numbering of the pages, and the
// columns the meaning that Choose gives to 0 and 1.
const char16_t* const kWizardChoices[4][2] = {
    {u"This is not a duplex printer, ie it cannot print on both sides of a paper sheet automatically.\rOr this is a "
     u"duplex printer but you want to print in single-sided mode.",
     u"This is a duplex printer, ie it has full support for automatic double-sided printing (please check in your "
     u"printer's manual)."},
    {u"This printer prints on the front side of sheets from the input tray",
     u"This printer prints on the reverse side of sheets from the input tray"},
    {u"This printer sends sheets to the output tray with the printed side facing UP",
     u"This printer sends sheets to the output tray with the printed side facing DOWN"},
    {u"Binding or stapling can be done either along the short or long edge of pages. With Scrivora, the choice of "
     u"short or long-edge book binding is actually determined by the page orientation.",
     u"You want to print tablets with the binding along the short edge of the pages. This option reverses the back "
     u"side of the page so that the pages can be read calendar-style."},
};

std::u16string LineBreaks(std::u16string s)
{
    std::replace(s.begin(), s.end(), u'\r', u'\n');
    return s;
}

TTwoSidePrnOptForm::TTwoSidePrnOptForm(TComponent* owner, const TDuplexCode& code, const std::u16string& printer)
    : TFormEx(owner), Code(code)
{
    Position = poScreenCenter;
    SetCaption(u"Two-sided Printing Options for \"" + printer + u"\"");
    SetClientSize(U(480), U(270));
    MainLbl = AddLabel(this, this, u"", 10, 8, 460, 44);
    MainLbl->WordWrap = true;
    MainLbl->ParentFont = false;
    MainLbl->Font()->SetStyle(fsBold);
    for (int i = 0; i < 2; ++i) {
        Choice[i] = Captioned<TRadioButton>(this, this, u"", 20, 72 + 80 * i, 20, 20);
        Choice[i]->OnClick = [this, i](TObject*) { Choose(i); };
        // The picture and the text wrapping beside it choose the radio button too.
        ChoicePicture[i] = Place<TPaintBox>(this, this, 44, 60 + 80 * i, 100, 72);
        ChoicePicture[i]->OnPaint = [this, i](TObject*) { PaintChoice(i); };
        ChoicePicture[i]->OnClick = [this, i](TObject*) { Choice[i]->SetChecked(true); };
        ChoiceLbl[i] = AddLabel(this, this, u"", 152, 64 + 80 * i, 318, 70);
        ChoiceLbl[i]->WordWrap = true;
        ChoiceLbl[i]->OnClick = [this, i](TObject*) { Choice[i]->SetChecked(true); };
    }
    HelpBtn = Captioned<TButton>(this, this, u"&Help...", 10, 236, 80, 24);
    HelpBtn->OnClick = [](TObject*) {
        ShowInfoBox("To determine which way your printer works, you might want to conduct this little printing "
                    "test:\r\r1) place a sheet of paper in the input tray of your printer. Pencil a cross or any mark "
                    "on the upper surface of that sheet.\r2) create a new document in Scrivora, and type a few "
                    "words.\r3) call the Scrivora Print dialog up (File | Print...)\r4) print the document.\r\rNow take "
                    "a look at the resulting page.\r\ra) Did the document text get printed on the same side as the "
                    "pencilled cross or mark? Then this printer prints on the front side of sheets from the input "
                    "tray.\r\rb) Did the document text get printed on the blank side of the sheet (no pencilled cross "
                    "or mark)? This printer prints on the reverse side of sheets from the input tray.");
    };
    BackBtn = Captioned<TButton>(this, this, u"< &Back", 214, 236, 80, 24);
    NextBtn = Captioned<TButton>(this, this, u"&Next >", 300, 236, 80, 24);
    CancelBtn = Captioned<TButton>(this, this, u"Cancel", 390, 236, 80, 24);
    NextBtn->Default = true;
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    BackBtn->OnClick = [this](TObject*) { Back(); };
    NextBtn->OnClick = [this](TObject*) { Next(); };
    // Fills the shared controls for page 0 with the settings passed in; until then their captions
    // are empty.
    UpdateControls();
}

void TTwoSidePrnOptForm::PaintChoice(int which)
{
    TPaintBox* box = ChoicePicture[which];
    TControlCanvas& c = *box->Canvas();
    const RECT r{0, 0, box->Width(), box->Height()};
    c.Brush.SetColor(clBtnFace);
    c.FillRect(r);
    // Rows for pages 0 to 2, as DrawDuplexPicture takes them: one or both faces printed, upper or
    // lower face printed, and output printed side up (64 + 32) or down (64). Page 3 has no row and
    // is therefore handled apart.
    static const int bits[3][2] = {{1, 3}, {1, 2}, {96, 64}};
    if (Page == 3)
        DrawBindingPicture(c, r, which == 1);
    else
        DrawDuplexPicture(c, r, bits[Page][which]);
}

// Writes the answer of the current page into Code. For the feed flags the first choice sets the
// bit and the second clears it, the reverse of the choice's number: with FeedFlags at 3, the
// second choice on page 2 leaves 1. Other bits stay untouched.
void TTwoSidePrnOptForm::Choose(int which)
{
    switch (Page) {
    case 0: Code.IsDuplex = uint8_t(which); break;
    case 1: Code.FeedFlags = uint8_t(which ? Code.FeedFlags & ~1 : Code.FeedFlags | 1); break;
    case 2: Code.FeedFlags = uint8_t(which ? Code.FeedFlags & ~2 : Code.FeedFlags | 2); break;
    default: Code.Binding = uint8_t(which); break;
    }
}

void TTwoSidePrnOptForm::UpdateControls()
{
    MainLbl->SetCaption(Page == 3 ? u"Duplex printers allow to print double-sided documents in two ways. Please "
                                    u"select the appropriate radio button below."
                                  : u"In order to print the document pages in the correct order, Scrivora requires "
                                    u"the following information about your printer (please click on the appropriate "
                                    u"radio button below).");
    // Reads back what Choose wrote, so the two switches must be changed together. It lets a page
    // that is visited again show the answer given before.
    int chosen = 0;
    switch (Page) {
    case 0: chosen = Code.IsDuplex ? 1 : 0; break;
    case 1: chosen = (Code.FeedFlags & 1) ? 0 : 1; break;
    case 2: chosen = (Code.FeedFlags & 2) ? 0 : 1; break;
    default: chosen = Code.Binding ? 1 : 0; break;
    }
    for (int i = 0; i < 2; ++i) {
        ChoiceLbl[i]->SetCaption(LineBreaks(kWizardChoices[Page][i]));
        Choice[i]->SetChecked(i == chosen);
        ChoicePicture[i]->Invalidate();
    }
    HelpBtn->SetVisible(Page == 1);
    BackBtn->SetEnabled(Page != 0);
    NextBtn->SetCaption(Page <= 1 ? u"&Next >" : u"OK");
}

// Pages 2 and 3 are the ends of the two branches and close the wizard. From page 0 the answer on
// duplex printing picks page 3 or page 1, and page 1 leads to 2.
void TTwoSidePrnOptForm::Next()
{
    if (Page == 2 || Page == 3) {
        ModalResult = mrOk;
        return;
    }
    Page = Page == 0 ? (Code.IsDuplex ? 3 : 1) : 2;
    UpdateControls();
}

void TTwoSidePrnOptForm::Back()
{
    // Page 2 goes back to 1, while pages 1 and 3 both follow page 0. The answers stay in Code.
    Page = Page == 2 ? 1 : 0;
    UpdateControls();
}

}

// The settings passed in preselect the answers and are overwritten only if the wizard ends with
// OK.
bool ShowTwoSidePrnOptions(TDuplexCode& code, const std::u16string& printerName)
{
    TTwoSidePrnOptForm form(nullptr, code, printerName);
    if (!RunModal(form))
        return false;
    code = form.Code;
    return true;
}

// Step 0 asks for count blank sheets before the first pass; any other step asks to put the printed
// pages back for the second. Returns false if the user cancels.
bool ShowTwoSidePrintPrompt(const std::u16string& printerName, int32_t count, int step, const TDuplexCode& code)
{
    TStdDlgForm form(nullptr);
    form.Position = poScreenCenter;
    form.SetCaption(u"Two-Sided Printing (" + printerName + u")");
    form.SetClientSize(U(420), U(150));
    std::string text;
    if (step == 0) {
        text = "Please place " + std::to_string(count) +
               " blank paper sheet(s) in the input tray of your printer, then click OK.";
    } else {
        // A printer that prints the upper face of sheets in its tray (bit 1) needs the blank side
        // up for the second pass, any other needs it down.
        const std::string side = (code.FeedFlags & 1) ? "UP" : "DOWN";
        text = count == 1 ? "When printing of the first side is complete, please move the sheet of paper back into the "
                            "input tray with the blank side facing " + side + ", then click OK."
                          : "When printing of the " + std::to_string(count) +
                                " page(s) is complete, please move the stack of printed pages back into the input "
                                "tray with the blank side facing " + side + ", then click OK.";
    }
    auto* picture = Place<TPaintBox>(&form, &form, 10, 10, 100, 72);
    // 16 draws blank sheets. 20 is 16 + 4, a stack printed below and so blank side up; 24 is 16 +
    // 8, printed above and blank side down. The picture must agree with the side named in the
    // text.
    const int bits = step == 0 ? 16 : (code.FeedFlags & 1) ? 20 : 24;
    picture->OnPaint = [picture, bits](TObject*) {
        TControlCanvas& c = *picture->Canvas();
        const RECT r{0, 0, picture->Width(), picture->Height()};
        c.Brush.SetColor(clBtnFace);
        c.FillRect(r);
        DrawDuplexPicture(c, r, bits);
    };
    auto* label = AddLabel(&form, &form, Utf8ToUtf16(text), 120, 10, 290, 80);
    label->WordWrap = true;
    label->ParentFont = false;
    label->Font()->SetStyle(fsBold);
    if (step == 1) {
        auto* tip = Captioned<TButton>(&form, &form, u"Important &Tip...", 10, 100, 120, 24);
        tip->OnClick = [](TObject*) {
            ShowInfoBox("Depending on your printer's make and model and on the current printing mode (portrait or "
                        "landscape), you might also need to rotate the stack of pages through 180 degrees before "
                        "reinserting it into the input tray. To find out about your printer's specific behavior, we "
                        "suggest that you first print short test documents both in portrait and landscape mode.");
        };
    }
    // The buttons have to be created before the OK button can be made the active control.
    form.Buttons()->CreateButtons();
    form.SetActiveControl(form.Buttons()->OkButton);
    return RunModal(form);
}
