/*
 * Edits a page setup (paper, margins, orientation, layout switches) and its line numbers in two
 * modal dialogs, and supplies the apply-to list and the margin checks. The page form holds its
 * state in Work: ControlChange stores the sender's value there, brings TextWidth up to date and
 * calls RefreshControls, which shows Work again. A field may be undefined, PropUndefined for
 * lengths and UnsetByte for switches, and stays so until the user gives it a value. On OK the
 * typed numbers are checked first and the printable area second, and only then does the caller's
 * record change. The line number dialog works on copies of its four fields in the same way.
 */
#include "dialogs/PageSettings.h"

#include <algorithm>
#include <memory>

#include "dialogs/DialogHooks.h"
#include "dialogs/DialogRecall.h"
#include "document/Doc.h"
#include "editing/Editing.h"
#include "editing/SectionsApply.h"
#include "foundation/Colors.h"
#include "foundation/Constants.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgIntf.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/PaintSample.h"
#include "layout/Paginate.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Unicode.h"
#include "platform/WinBase.h"
#include "platform/vcl/VclGraphics.h"


namespace {
// Indexed by apply-to code, so the order has to follow the codes 0 to 4.
const char16_t* const kApplyToNames[] = {u"Whole document", u"This point forward", u"Selected text", u"This section",
                                         u"Selected sections"};
}

// Fills the box and codes side by side, so that item i stands for codes[i]. The codes are appended
// and not cleared first, so callers pass an empty vector. A fixedApplyTo of 0 or more becomes the
// single, disabled entry; otherwise the document's selection decides, and without a document only
// the whole document is offered.
void FillApplyToBox(TComboBox* box, std::vector<int>& codes, TDoc* doc, uint32_t allowed, int fixedApplyTo)
{
    int def = atWholeDocument;
    if (fixedApplyTo >= 0) {
        codes.push_back(fixedApplyTo);
        def = fixedApplyTo;
    } else if (doc) {
        std::vector<std::pair<std::u16string, int>> list;
        def = FillApplyToChoices(*doc, &list, allowed, &SelectionRanges(*doc), CaretOf(*doc));
        for (auto& [text, code] : list)
            if (allowed & (1u << code))
                codes.push_back(code);
    } else {
        codes.push_back(atWholeDocument);
    }
    std::vector<std::u16string> names;
    for (int code : codes)
        names.push_back(kApplyToNames[std::clamp(code, 0, 4)]);
    box->SetItems(names);
    // If the suggested choice was filtered out, the first item is selected instead.
    const auto at = std::find(codes.begin(), codes.end(), def);
    box->SetItemIndex(at == codes.end() ? 0 : int(at - codes.begin()));
    box->SetEnabled(fixedApplyTo < 0);
}

namespace {

// Marks a switch as undefined. It is not zero, so it has to be tested before a switch is read as
// on or off.
constexpr uint8_t UnsetByte = 0x80;
// In twips, 1440 to the inch, so the longest length is 22 inches and the shortest side of the
// paper 1 inch.
constexpr int32_t MaxLength = 31680;
constexpr int32_t MinPaperSide = 1440;
// The choices "Page Settings" offers for a selection.
constexpr uint32_t PageApplyMask = (1u << atWholeDocument) | (1u << atThisSection) | (1u << atSelectedSections);

const char* const MarginsQuestion =
    "One or more margins are set outside the printable area of the default printer.\r\rIf you click \"Yes\", "
    "Scrivora will set minimal values for these margins, and return you to the \"Page Settings\" dialog.\r\rIf "
    "you click \"No\", the current margin values will be kept, and the \"Page Settings\" dialog will be "
    "closed.\r\rIf you click \"Cancel\", no change will be made to the current margin values and you will be "
    "returned to the \"Page Settings\" dialog.";
constexpr int MarginsQuestionNumber = 18;

bool Defined(int32_t v) { return v != PropUndefined; }

// Each margin, its minimum, and whether it is a header or footer distance.
struct TMarginCheck {
    // Pointers to members let one loop compare six fields of the setup with the matching sides of
    // the minimum rectangle.
    int32_t TPageSetup::*Field;
    LONG RECT::*Minimum;
    bool Distance;
};
// The header distance is measured from the top edge and the footer distance from the bottom, so
// they share their minimum with the top and bottom margins.
constexpr TMarginCheck MarginChecks[] = {
    {&TPageSetup::LeftMargin, &RECT::left, false},     {&TPageSetup::TopMargin, &RECT::top, false},
    {&TPageSetup::RightMargin, &RECT::right, false},   {&TPageSetup::BottomMargin, &RECT::bottom, false},
    {&TPageSetup::HeaderDistance, &RECT::top, true},   {&TPageSetup::FooterDistance, &RECT::bottom, true},
};

// Shows a length unless the edit is the one being typed in or already shows that value.
void ShowEdit(TValEdit* e, int32_t twips, TObject* except)
{
    if (e == except)
        return;
    if (!Defined(twips))
        e->SetUndefined(true);
    else if (e->Undefined() || e->Text().empty() || e->ParseText(e->Text()) != TwipsToUnitHundredths(twips))
        e->SetTwips(twips);
}

// The undefined value is tested first, because it is not zero and would otherwise show as checked.
TCheckBoxState ByteState(uint8_t v) { return v == UnsetByte ? cbGrayed : v ? cbChecked : cbUnchecked; }

std::u16string PaperName(int i) { return zrv::platform::Utf8ToUtf16(GetPaperSizeName(i, false)); }

} // namespace

// True as soon as one value lies below its minimum. With a minimum of 360 a margin of 300 counts,
// while 360 does not. Header and footer distances matter only if the document shows headers or
// footers, and undefined values are skipped.
bool MarginsOutsidePrintableArea(const TPageSetup& p, const RECT& mins, bool headersOrFooters)
{
    for (const TMarginCheck& c : MarginChecks) {
        if (c.Distance && !headersOrFooters)
            continue;
        const int32_t v = p.*c.Field;
        if (Defined(v) && v < mins.*c.Minimum)
            return true;
    }
    return false;
}

// Follows the same rules as the test above, so that test gives false for the same arguments
// afterwards. With a minimum of 360, a margin of 300 becomes 360 and one of 500 stays. Undefined
// values stay undefined.
void RaiseMarginsToPrintableArea(TPageSetup& p, const RECT& mins, bool headersOrFooters)
{
    for (const TMarginCheck& c : MarginChecks) {
        if (c.Distance && !headersOrFooters)
            continue;
        int32_t& v = p.*c.Field;
        if (Defined(v))
            v = std::max<int32_t>(v, mins.*c.Minimum);
    }
}

// May have to go through all pages of the document, so the form asks once, in its constructor, and
// keeps the answer.
bool DocShowsHeadersOrFooters(TDoc* doc)
{
    if (!doc)
        return false;
    const int32_t n = PageCount(*doc);
    // Stops at the first page with a header or footer; an index that yields no page is passed
    // over.
    for (int32_t i = 0; i < n; ++i)
        if (TPage* page = PageAt(*doc, i))
            if (page->HeaderField || page->FooterField)
                return true;
    return false;
}

// The picture beside the orientation buttons: a page with a bold "A",
// upright or turned, or nothing while the orientation is undefined.
class TOrientationIcon : public TGraphicControl {
public:
    explicit TOrientationIcon(TPageFormatForm* form) : TGraphicControl(form) {}
    uint8_t Landscape = 0;

    void Show(uint8_t landscape)
    {
        Landscape = landscape;
        Invalidate();
    }

protected:
    void Paint() override
    {
        HDC dc = Canvas()->Handle();
        RECT all{0, 0, Width(), Height()};
        FillRectColor(dc, all, ColorToRGB(clBtnFace));
        // Both orientations are 0 or 1, so this catches UnsetByte and leaves just the background.
        if (Landscape > 1)
            return;
        const int w = ScaleByUIFont(Landscape ? 32 : 26), h = ScaleByUIFont(Landscape ? 26 : 32);
        RECT r{(Width() - w) / 2, (Height() - h) / 2, 0, 0};
        r.right = r.left + w;
        r.bottom = r.top + h;
        FillRectColor(dc, r, 0xFFFFFF);
        HBRUSH grey = CreateSolidBrush(0x808080);
        FrameRect(dc, &r, grey);
        // FrameRect does not take over the brush, so it has to be deleted here.
        DeleteObject(grey);
        // Converts points to pixels at 96 to the inch: 16 points give 21 pixels. The minus sign
        // asks for the height of the characters and not of the whole cell.
        HFONT font = CreateFontW(-MulDiv(ScaleByUIFont(16), 96, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                 u"Times New Roman");
        HGDIOBJ old = SelectObject(dc, font);
        SIZE s{};
        GetTextExtentPoint32W(dc, u"A", 1, &s);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        TextOutW(dc, r.left + (w - s.cx) / 2, r.top + (h - s.cy) / 2, u"A", 1);
        // The old font goes back first, since a font should not be deleted while it is selected
        // into a device context.
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

// ---- Page Settings ---------------------------------------------------------------------------------------

TPageFormatForm::TPageFormatForm(TComponent* AOwner, const TPageSetup& record, TDoc* doc, int fixedApplyTo)
    : TRecordDlgForm(AOwner, u"Page Settings", 4000), Work(record), Doc(doc)
{
    HeadersOrFooters = DocShowsHeadersOrFooters(doc);
    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    FormatPage = NewTabSheet(this, PageControl, u"Page Format");
    MarginsPage = NewTabSheet(this, PageControl, u"Margins");
    LayoutPage = NewTabSheet(this, PageControl, u"Layout");

    // Page format: the paper, its size and the orientation.
    std::vector<std::u16string> papers;
    // The papers keep the order of the table, so an item index is also a table index. A "custom"
    // entry, if needed, comes after them at index PaperSizeCount.
    for (int i = 0; i < int(PaperSizeCount); ++i)
        papers.push_back(PaperName(i));
    PaperCmbBx = NewList(FormatPage, 0, papers);
    PaperCmbBx->DropDownCount = 12;
    WidthEdt = NewUnitEdit(FormatPage, 0, MinPaperSide, MaxLength, 10);
    HeightEdt = NewUnitEdit(FormatPage, 0, MinPaperSide, MaxLength, 10);
    PortraitRBtn = NewRadio(FormatPage, u"&Portrait");
    LandscapeRBtn = NewRadio(FormatPage, u"&Landscape");
    OrientImg = new TOrientationIcon(this);
    OrientImg->SetParent(FormatPage);
    TLayoutGrid formatGrid(ScaleByUIFont(6), ScaleByUIFont(8));
    formatGrid.Add(NewLabel(FormatPage, u"Paper &format:", PaperCmbBx), 0, 0, 1, 3);
    formatGrid.Add(PaperCmbBx, 1, 0, 1, 3, ScaleByUIFont(250));
    AddLabelled(formatGrid, u"&Width:", WidthEdt, 2, 0, 1, 1, ScaleByUIFont(90));
    AddLabelled(formatGrid, u"&Height:", HeightEdt, 3, 0, 1, 1, ScaleByUIFont(90));
    TGroupBox* orientation = NewGroup(FormatPage, u"Orientation");
    formatGrid.Add(orientation, 4, 0, 1, 3, 0, ScaleByUIFont(76));
    formatGrid.SetRowStretch(5, 1);
    formatGrid.SetColumnStretch(2, 1);

    // Margins and distances.
    LeftEdt = NewUnitEdit(MarginsPage, 0, 0, MaxLength, 10);
    RightEdt = NewUnitEdit(MarginsPage, 0, 0, MaxLength, 10);
    TopEdt = NewUnitEdit(MarginsPage, 0, 0, MaxLength, 10);
    BottomEdt = NewUnitEdit(MarginsPage, 0, 0, MaxLength, 10);
    HeaderEdt = NewUnitEdit(MarginsPage, 0, 0, MaxLength, 10);
    FooterEdt = NewUnitEdit(MarginsPage, 0, 0, MaxLength, 10);
    MirrorChkBx = NewCheck(MarginsPage, u"&Mirror margins", 0, Work.MirrorMargins == UnsetByte);
    TLayoutGrid marginsGrid(ScaleByUIFont(6), ScaleByUIFont(8));
    AddLabelled(marginsGrid, u"&Top:", TopEdt, 0, 0, 1, 1, ScaleByUIFont(90));
    AddLabelled(marginsGrid, u"&Bottom:", BottomEdt, 0, 2, 1, 1, ScaleByUIFont(90));
    // The two labels are kept because RefreshControls renames them to "Left" and "Right" while the
    // margins are not mirrored.
    LeftLbl = AddLabelled(marginsGrid, u"I&nside:", LeftEdt, 1, 0, 1, 1, ScaleByUIFont(90));
    RightLbl = AddLabelled(marginsGrid, u"&Outside:", RightEdt, 1, 2, 1, 1, ScaleByUIFont(90));
    AddLabelled(marginsGrid, u"&Header:", HeaderEdt, 2, 0, 1, 1, ScaleByUIFont(90));
    AddLabelled(marginsGrid, u"&Footer:", FooterEdt, 2, 2, 1, 1, ScaleByUIFont(90));
    marginsGrid.Add(MirrorChkBx, 3, 0, 1, 4);
    marginsGrid.SetRowStretch(4, 1);

    // Layout switches.
    OddEvenChkBx = NewCheck(LayoutPage, u"Different &odd and even headers and footers", 0,
                            Work.OddEvenPages == UnsetByte);
    FirstPageChkBx = NewCheck(LayoutPage, u"Different first &page header and footer", 0,
                              Work.DifferentFirstPage == UnsetByte);
    SuppressEndnotesChkBx = NewCheck(LayoutPage, u"&Suppress endnotes", 0, Work.SuppressEndnotes == UnsetByte);
    TLayoutGrid layoutGrid(ScaleByUIFont(6), ScaleByUIFont(8));
    layoutGrid.Add(OddEvenChkBx, 0, 0);
    layoutGrid.Add(FirstPageChkBx, 1, 0);
    layoutGrid.Add(SuppressEndnotesChkBx, 2, 0);
    layoutGrid.SetRowStretch(3, 1);

    FitPages(PageControl, {&formatGrid, &marginsGrid, &layoutGrid});
    // Room at the foot of the sheets for the apply-to row.
    const int applyRow = ScaleByUIFont(32);
    PageControl->SetBounds(PageControl->Left(), PageControl->Top(), PageControl->Width(),
                           PageControl->Height() + applyRow);
    // The orientation group's content, placed once the group has its size.
    {
        TLayoutGrid g(ScaleByUIFont(8), ScaleByUIFont(10));
        PortraitRBtn->SetParent(orientation);
        LandscapeRBtn->SetParent(orientation);
        OrientImg->SetParent(orientation);
        g.Add(OrientImg, 0, 0, 2, 1, ScaleByUIFont(36), ScaleByUIFont(36), false);
        g.Add(PortraitRBtn, 0, 1);
        g.Add(LandscapeRBtn, 1, 1);
        g.SetColumnStretch(2, 1);
        g.Apply(RECT{0, ScaleByUIFont(12), orientation->Width(), orientation->Height()});
    }

    NewPreview();

    ApplyToCmbBx = NewList(this, 0, {});
    ApplyToLbl = NewLabel(this, u"&Apply to:", ApplyToCmbBx);
    FillApplyToBox(ApplyToCmbBx, ApplyToCodes, doc, PageApplyMask, fixedApplyTo);

    LineNumBtn = NewButton(this, u"Line &Numbers...");
    LineNumBtn->SetWidth(ScaleByUIFont(100));
    LineNumBtn->OnClick = [this](TObject*) { LineNumbersClick(); };
    NewDefaultButton();
    NewCopyPasteButtons();

    TLayoutGrid grid(ScaleByUIFont(8));
    grid.Add(PageControl, 0, 0, 1, 1, PageControl->Width(), PageControl->Height());
    grid.Add(PreviewPanel, 0, 1, 1, 1, ScaleByUIFont(170), PageControl->Height());
    TLayoutGrid* bottom = grid.AddGrid(1, 0, 1, 2, ScaleByUIFont(6));
    bottom->AddStretch(0, 0);
    // The empty first column takes up the spare width and pushes the button to the right.
    bottom->SetColumnStretch(0, 1);
    bottom->Add(LineNumBtn, 0, 1, 1, 1, LineNumBtn->Width(), LineNumBtn->Height(), false);
    PlaceContent(grid, {DefBtn, CopyBtn, PasteBtn});
    PreviewImg->SetBounds(ScaleByUIFont(6), ScaleByUIFont(18), PreviewPanel->Width() - ScaleByUIFont(12),
                          PreviewPanel->Height() - ScaleByUIFont(24));

    for (TValEdit* e : {WidthEdt, HeightEdt, LeftEdt, RightEdt, TopEdt, BottomEdt, HeaderEdt, FooterEdt})
        e->OnValChange = [this](TObject* s) { ControlChange(s); };
    for (TControl* c : std::initializer_list<TControl*>{PortraitRBtn, LandscapeRBtn, MirrorChkBx, OddEvenChkBx,
                                                        FirstPageChkBx, SuppressEndnotesChkBx})
        c->OnClick = [this](TObject* s) { ControlChange(s); };
    PaperCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };

    {
        // The label and its box stand on the active sheet, at the same place
        // on each.
        const RECT d = PageControl->DisplayRect();
        const int gap = ScaleByUIFont(6), h = ApplyToCmbBx->Height();
        // Centres the box in the strip added at the foot of the sheets: with a sheet height of
        // 300, a strip of 32 and a box of 22, the top is 300 - 32 + 5 = 273. The label is then
        // centred on the box.
        const int top = d.bottom - d.top - applyRow + (applyRow - h) / 2;
        ApplyToLbl->SetBounds(gap, top + (h - ApplyToLbl->Height()) / 2, ApplyToLbl->Width(), ApplyToLbl->Height());
        ApplyToCmbBx->SetBounds(2 * gap + ApplyToLbl->Width(), top, ScaleByUIFont(160), h);
    }
    PageControl->OnChange = [this](TObject*) { PlaceApplyToRow(); };
    // The tab used last is limited to the existing pages before it is opened.
    ShowPage(std::clamp(DialogRecall.PageSettingsTab, 0, PageControl->PageCount() - 1));
    FBuilt = true;
    RefreshControls();
}

void TPageFormatForm::ShowPage(int index)
{
    PageControl->SetActivePageIndex(index);
    // Called directly so that the row follows even if setting the page from code does not raise
    // OnChange; a repeated call returns early.
    PlaceApplyToRow();
}

// There is one label and one list for all three sheets, and they move to whichever sheet is
// active. Their position is relative to the parent, so they appear at the same place each time.
void TPageFormatForm::PlaceApplyToRow()
{
    TTabSheet* sheet = PageControl->ActivePage();
    if (!sheet || ApplyToLbl->Parent() == sheet)
        return;
    ApplyToLbl->SetParent(sheet);
    ApplyToCmbBx->SetParent(sheet);
}

// Translates the item index into a code through ApplyToCodes; with no selection it gives the whole
// document.
int TPageFormatForm::ApplyTo() const
{
    const int i = ApplyToCmbBx->ItemIndex();
    return i >= 0 && i < int(ApplyToCodes.size()) ? ApplyToCodes[size_t(i)] : atWholeDocument;
}

void TPageFormatForm::SetOrientation(uint8_t landscape)
{
    if (Work.Landscape == landscape)
        return;
    // The sides are exchanged only if they contradict the new orientation: 12240 by 15840 becomes
    // 15840 by 12240 for landscape, but a page that is already wider than high stays as it is. If
    // the old orientation or a side is undefined, only the orientation is set.
    if (Work.Landscape != UnsetByte && Defined(Work.Width) && Defined(Work.Height) &&
        ((landscape == 0 && Work.Width > Work.Height) || (landscape == 1 && Work.Height > Work.Width)))
        std::swap(Work.Width, Work.Height);
    Work.Landscape = landscape;
}

// Takes the size from the paper table, which counts width and height for upright paper. With
// landscape already chosen, an entry of 12240 by 15840 therefore gives a width of 15840 and a
// height of 12240.
void TPageFormatForm::ChoosePaper(int index)
{
    if (index < 0 || index >= int(PaperSizeCount))
        return; // "custom" keeps the size
    const TPaperSizeRec& paper = PaperSizeTable[size_t(index)];
    Work.Width = paper.Width;
    Work.Height = paper.Height;
    if (Work.Landscape == UnsetByte)
        Work.Landscape = paper.Width > paper.Height ? 1 : 0;
    if (Work.Landscape == 1)
        std::swap(Work.Width, Work.Height);
}

void TPageFormatForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    // Acts only for the edit that sent the change, so the calls below cannot overwrite fields
    // whose edits are blank or hold rounded values. Empty or invalid text leaves the last good
    // value, and ValidateNumbers finds it on OK.
    auto edit = [&](TValEdit* e, int32_t& field) {
        if (sender == e && !e->Text().empty() && e->IsValid())
            field = UnitHundredthsToTwips(e->ParseText(e->Text()));
    };
    edit(WidthEdt, Work.Width);
    edit(HeightEdt, Work.Height);
    edit(LeftEdt, Work.LeftMargin);
    edit(RightEdt, Work.RightMargin);
    edit(TopEdt, Work.TopMargin);
    edit(BottomEdt, Work.BottomMargin);
    edit(HeaderEdt, Work.HeaderDistance);
    edit(FooterEdt, Work.FooterDistance);
    // Works like the helper for the edits, with UnsetByte handed over as the value for an
    // undefined switch.
    auto check = [&](TCheckBox* box, uint8_t& field) {
        if (sender == box)
            field = uint8_t(CheckValueOf(box, UnsetByte));
    };
    check(MirrorChkBx, Work.MirrorMargins);
    check(OddEvenChkBx, Work.OddEvenPages);
    check(FirstPageChkBx, Work.DifferentFirstPage);
    check(SuppressEndnotesChkBx, Work.SuppressEndnotes);
    if (sender == PaperCmbBx)
        ChoosePaper(PaperCmbBx->ItemIndex());
    else if (sender == PortraitRBtn && PortraitRBtn->Checked())
        SetOrientation(0);
    else if (sender == LandscapeRBtn && LandscapeRBtn->Checked())
        SetOrientation(1);
    // The text width follows from the other three: 12240 - 1440 - 1440 = 9360. If one of them is
    // undefined, the old value is left.
    if (Defined(Work.Width) && Defined(Work.LeftMargin) && Defined(Work.RightMargin))
        Work.TextWidth = Work.Width - Work.LeftMargin - Work.RightMargin;
    RefreshControls(sender);
}

// Shows all of Work. The control passed as except is the one the user is changing; its text is not
// rewritten, which keeps the caret and half-typed input intact.
void TPageFormatForm::RefreshControls(TObject* except)
{
    Refreshing = true;
    ShowEdit(WidthEdt, Work.Width, except);
    ShowEdit(HeightEdt, Work.Height, except);
    ShowEdit(LeftEdt, Work.LeftMargin, except);
    ShowEdit(RightEdt, Work.RightMargin, except);
    ShowEdit(TopEdt, Work.TopMargin, except);
    ShowEdit(BottomEdt, Work.BottomMargin, except);
    ShowEdit(HeaderEdt, Work.HeaderDistance, except);
    ShowEdit(FooterEdt, Work.FooterDistance, except);
    // An undefined switch counts as not mirrored here, so the labels read "Left" and "Right".
    const bool mirror = Work.MirrorMargins == 1;
    LeftLbl->SetCaption(mirror ? u"I&nside:" : u"&Left:");
    RightLbl->SetCaption(mirror ? u"&Outside:" : u"&Right:");

    // The paper entry within 20 twips either way round, else "custom".
    int paper = -1;
    // Without both sides there is nothing to look up, and -1 leaves the list without a selection.
    if (Defined(Work.Width) && Defined(Work.Height))
        paper = FindPaperSize(Work.Width, Work.Height);
    // FindPaperSize gives PaperSizeCount for a size with no match, which is the index "custom"
    // gets as the last item. FCustomShown prevents a second entry.
    if (paper == int(PaperSizeCount) && !FCustomShown) {
        PaperCmbBx->Add(u"custom");
        FCustomShown = true;
    } else if (paper < 0 && FCustomShown) {
        std::vector<std::u16string> items = PaperCmbBx->Items();
        // Removes "custom", which is the last item whenever FCustomShown is set.
        items.pop_back();
        PaperCmbBx->SetItems(items);
        FCustomShown = false;
    }
    // If the user picks "custom" while the size matches a listed paper, the size stays and the
    // list returns to that paper.
    if (except != PaperCmbBx || paper != PaperCmbBx->ItemIndex())
        PaperCmbBx->SetItemIndex(paper);

    // With an undefined orientation neither button is checked and the picture stays empty.
    PortraitRBtn->SetChecked(Work.Landscape == 0);
    LandscapeRBtn->SetChecked(Work.Landscape == 1);
    OrientImg->Show(Work.Landscape);

    auto check = [](TCheckBox* box, uint8_t v) {
        // A box has to allow grey before it can show it. Here that is only switched on, so the
        // user can still return to grey after a click; PasteRecord is where it is switched off.
        box->AllowGrayed = box->AllowGrayed || v == UnsetByte;
        box->SetState(ByteState(v));
    };
    check(MirrorChkBx, Work.MirrorMargins);
    check(OddEvenChkBx, Work.OddEvenPages);
    check(FirstPageChkBx, Work.DifferentFirstPage);
    check(SuppressEndnotesChkBx, Work.SuppressEndnotes);
    // A width of zero means that no setup has been copied yet.
    PasteBtn->SetEnabled(DialogRecall.PageSetupCopy.Width != 0);
    PreviewImg->Invalidate();
    Refreshing = false;
}

void TPageFormatForm::PaintPreview()
{
    TCanvas& canvas = *PreviewImg->Canvas();
    canvas.BrushColor = ColorToRGB(clBtnFace);
    // Painting works on a copy, so the text width calculated for the preview does not alter Work.
    TPageSetup p = Work;
    if (Defined(p.Width) && Defined(p.LeftMargin) && Defined(p.RightMargin))
        p.TextWidth = p.Width - p.LeftMargin - p.RightMargin;
    DrawPageSample(canvas, RECT{0, 0, PreviewImg->Width(), PreviewImg->Height()}, p, psFramed, ApplyTo(), nullptr,
                   nullptr);
}

// Takes the whole setup, including the line number fields, and keeps it outside the form so that
// it can be pasted when the dialog is opened again.
void TPageFormatForm::CopyRecord() { DialogRecall.PageSetupCopy = Work; }

bool TPageFormatForm::PasteRecord()
{
    if (DialogRecall.PageSetupCopy.Width == 0)
        return false;
    // Replaces the whole setup and not just the visible sheet, so unsaved edits on the other
    // sheets go too.
    Work = DialogRecall.PageSetupCopy;
    // Grey stays allowed only where the pasted record leaves a field undefined.
    MirrorChkBx->AllowGrayed = Work.MirrorMargins == UnsetByte;
    OddEvenChkBx->AllowGrayed = Work.OddEvenPages == UnsetByte;
    FirstPageChkBx->AllowGrayed = Work.DifferentFirstPage == UnsetByte;
    SuppressEndnotesChkBx->AllowGrayed = Work.SuppressEndnotes == UnsetByte;
    return true;
}

void TPageFormatForm::MakeDefault()
{
    // The callback captures nothing, so the setup travels as the untyped argument and is cast back
    // inside. It points to this local copy, which exists only until the method returns.
    const TPageSetup record = Work;
    DialogHooks().ChangeDefaultTemplate(
        u"Do you want the current page settings to become the default page settings?",
        [](const void* arg, TDoc& doc) {
            TSectionSettings settings;
            settings.Kind = ssPageSetup;
            settings.PageSetup = static_cast<const TPageSetup*>(arg);
            EnsureDefaultSection(doc);
            ApplySectionSettings(doc, atWholeDocument, nullptr, settings);
        },
        &record);
}

void TPageFormatForm::LineNumbersClick()
{
    // Changes the line number fields of Work directly, so they reach the caller only if this
    // dialog is accepted as well.
    ShowLineNumbersDialog(Work);
}

// Looks at the text in the edits and not just at Work, because ControlChange stores valid input
// only and Work would hide a bad entry.
bool TPageFormatForm::ValidateNumbers()
{
    // Every edit counts, on whichever page it stands; an emptied one only
    // where its field came undefined.
    const std::pair<TValEdit*, int32_t> edits[] = {
        {WidthEdt, Work.Width},         {HeightEdt, Work.Height},        {LeftEdt, Work.LeftMargin},
        {RightEdt, Work.RightMargin},   {TopEdt, Work.TopMargin},        {BottomEdt, Work.BottomMargin},
        {HeaderEdt, Work.HeaderDistance}, {FooterEdt, Work.FooterDistance},
    };
    for (auto [e, field] : edits) {
        if (e->Text().empty() && !Defined(field))
            continue;
        if (e->IsValid())
            continue;
        // The sheet with the faulty edit is opened first, as that edit may stand on a hidden one.
        // Only width and height are on the format sheet.
        ShowPage(e->Parent() == FormatPage ? ptPageFormat : ptMargins);
        // The entry is already known to be invalid; this call lets the edit report it to the user.
        e->Validate();
        return false;
    }
    return true;
}

// Returns true if OK may go on. The minimum margins depend on the paper size and orientation, so
// they are fetched anew for each OK.
bool TPageFormatForm::CheckPrintableArea()
{
    // An undefined orientation is looked up as portrait.
    const uint8_t orientation = Work.Landscape == UnsetByte ? 0 : Work.Landscape;
    // Without a known size the minimums are zero, so no margin of zero or more is objected to.
    const RECT mins = Defined(Work.Width) && Defined(Work.Height)
                          ? DialogHooks().PrinterMinMargins(Work.Width, Work.Height, orientation)
                          : RECT{0, 0, 0, 0};
    if (!MarginsOutsidePrintableArea(Work, mins, HeadersOrFooters))
        return true;
    ShowPage(ptMargins);
    switch (AskOptionalMessage(MarginsQuestion, mkConfirmation, MarginsQuestionNumber)) {
    case mrYes:
        // After Yes the form stays open so that the user sees the raised margins. The text width
        // has to be worked out again, since wider side margins leave less room.
        RaiseMarginsToPrintableArea(Work, mins, HeadersOrFooters);
        if (Defined(Work.Width) && Defined(Work.LeftMargin) && Defined(Work.RightMargin))
            Work.TextWidth = Work.Width - Work.LeftMargin - Work.RightMargin;
        RefreshControls();
        return false;
    // No accepts the margins as they are, while any other answer keeps the dialog open without
    // changing them.
    case mrNo: return true;
    default: return false;
    }
}

void TPageFormatForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    // The order matters: the printable area is judged from Work, which matches the edits only once
    // all their numbers have been found valid.
    if (!ValidateNumbers() || !CheckPrintableArea()) {
        ModalResult = mrNone;
        return;
    }
    // Reached only on an accepted OK, so cancelling does not change which tab opens next time.
    DialogRecall.PageSettingsTab = PageControl->ActivePageIndex();
}

bool ShowPageSettingsDialog(TDoc* doc, TPageSetup& record, int& applyTo, int fixedApplyTo)
{
    std::unique_ptr<TPageFormatForm> f(new TPageFormatForm(nullptr, record, doc, fixedApplyTo));
    if (ShowDialog(*f) != mrOk)
        return false;
    // On Cancel neither record nor applyTo is touched, though a setup copied or made the default
    // in the meantime remains so.
    record = f->Work;
    applyTo = f->ApplyTo();
    return true;
}

// ---- Line Numbers ----------------------------------------------------------------------------------------

TLineNumForm::TLineNumForm(TComponent* AOwner, const TPageSetup& record)
    : TFormatDlgForm(AOwner, u"Line Numbers", 207100), CountBy(record.LineNumberCountBy),
      Distance(record.LineNumberDistance), Start(record.LineNumberStart), Restart(record.LineNumberRestart)
{
    // The box has no field of its own: a count of 0 means off, any other defined count means on,
    // and an undefined count is shown as grey.
    EnableChkBx = NewCheck(this, u"&Enable line numbering", 0, !Defined(CountBy));
    StartEdt = NewNumber(this, 0, 1, 32767, 0, u"", 1);
    DistanceEdt = NewUnitEdit(this, 0, 0, MaxLength, 10);
    // Lets the edit accept the automatic text as a distance of 0, the value RefreshControls shows
    // as "Auto". Returning false leaves other text to the normal reading of lengths.
    DistanceEdt->ParseHook = [](const std::u16string& text, int32_t& value) {
        if (!TValEdit::IsAutoText(text))
            return false;
        value = 0;
        return true;
    };
    CountByEdt = NewNumber(this, 0, 1, 100, 0, u"", 1);
    RestartPageRBtn = NewRadio(this, u"Restart each &page");
    RestartSectionRBtn = NewRadio(this, u"Restart each &section");
    ContinuousRBtn = NewRadio(this, u"&Continuous");

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(EnableChkBx, 0, 0, 1, 2);
    AddLabelled(grid, u"Start &at:", StartEdt, 1, 0, 1, 1, ScaleByUIFont(80));
    AddLabelled(grid, u"From &text:", DistanceEdt, 2, 0, 1, 1, ScaleByUIFont(90));
    AddLabelled(grid, u"Count &by:", CountByEdt, 3, 0, 1, 1, ScaleByUIFont(80));
    TGroupBox* numbering = NewGroup(this, u"Numbering");
    grid.Add(numbering, 4, 0, 1, 2, ScaleByUIFont(220), ScaleByUIFont(86));
    PlaceContent(grid);
    {
        TLayoutGrid g(ScaleByUIFont(4), ScaleByUIFont(8));
        for (TRadioButton* r : {RestartPageRBtn, RestartSectionRBtn, ContinuousRBtn})
            r->SetParent(numbering);
        g.Add(RestartPageRBtn, 0, 0);
        g.Add(RestartSectionRBtn, 1, 0);
        g.Add(ContinuousRBtn, 2, 0);
        g.Apply(RECT{0, ScaleByUIFont(12), numbering->Width(), numbering->Height()});
    }
    EnableChkBx->OnClick = [this](TObject* s) { ControlChange(s); };
    for (TValEdit* e : {StartEdt, DistanceEdt, CountByEdt})
        e->OnValChange = [this](TObject* s) { ControlChange(s); };
    for (TRadioButton* r : {RestartPageRBtn, RestartSectionRBtn, ContinuousRBtn})
        r->OnClick = [this](TObject* s) { ControlChange(s); };
    SetActiveControl(EnableChkBx);
    FBuilt = true;
    RefreshControls();
}

void TLineNumForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    auto valid = [](TValEdit* e) { return !e->Text().empty() && e->IsValid(); };
    if (sender == EnableChkBx) {
        switch (EnableChkBx->State()) {
        // Switching on needs a count other than zero and begins with 1, so a count of 5 that was
        // switched off does not come back.
        case cbChecked: CountBy = 1; break;
        case cbUnchecked: CountBy = 0; break;
        // Grey puts the count back to undefined, so the setting can be left as it came.
        default: CountBy = PropUndefined; break;
        }
    } else if (sender == CountByEdt && valid(CountByEdt)) {
        CountBy = CountByEdt->ParseText(CountByEdt->Text());
    } else if (sender == StartEdt && valid(StartEdt)) {
        Start = StartEdt->ParseText(StartEdt->Text());
    } else if (sender == DistanceEdt && valid(DistanceEdt)) {
        // The edit yields hundredths of the display unit, whereas the setup stores twips. "Auto"
        // arrives here as 0.
        Distance = UnitHundredthsToTwips(DistanceEdt->ParseText(DistanceEdt->Text()));
    } else if (sender == RestartPageRBtn && RestartPageRBtn->Checked()) {
        Restart = 0;
    } else if (sender == RestartSectionRBtn && RestartSectionRBtn->Checked()) {
        Restart = 1;
    } else if (sender == ContinuousRBtn && ContinuousRBtn->Checked()) {
        Restart = 2;
    }
    RefreshControls(sender);
}

void TLineNumForm::RefreshControls(TObject* except)
{
    Refreshing = true;
    EnableChkBx->SetState(!Defined(CountBy) ? cbGrayed : CountBy != 0 ? cbChecked : cbUnchecked);
    if (except != CountByEdt) {
        if (!Defined(CountBy))
            CountByEdt->SetUndefined(true);
        else
            CountByEdt->SetValue(std::clamp(CountBy, 1, 100));
    }
    if (except != StartEdt) {
        if (!Defined(Start))
            StartEdt->SetUndefined(true);
        else
            StartEdt->SetValue(std::clamp(Start, 1, 32767));
    }
    if (except != DistanceEdt) {
        if (!Defined(Distance))
            DistanceEdt->SetUndefined(true);
        else if (Distance == 0)
            DistanceEdt->SetText(u"Auto");
        else
            DistanceEdt->SetTwips(std::clamp(Distance, 0, MaxLength));
    }
    // A restart value other than 0, 1 or 2, such as an undefined one, leaves all three buttons
    // clear.
    RestartPageRBtn->SetChecked(Restart == 0);
    RestartSectionRBtn->SetChecked(Restart == 1);
    ContinuousRBtn->SetChecked(Restart == 2);
    // Switching numbering off only disables the other controls; start, distance and restart rule
    // keep their values.
    const bool on = CountBy != 0;
    for (TControl* c : std::initializer_list<TControl*>{StartEdt, DistanceEdt, CountByEdt, RestartPageRBtn,
                                                        RestartSectionRBtn, ContinuousRBtn})
        c->SetEnabled(on);
    Refreshing = false;
}

void TLineNumForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // With numbering off the numbers are not in use, so they cannot hold up OK.
    if (ModalResult != mrOk || CountBy == 0)
        return;
    for (TValEdit* e : {StartEdt, DistanceEdt, CountByEdt})
        if (!e->ValidateOrEmpty()) {
            ModalResult = mrNone;
            return;
        }
}

bool ShowLineNumbersDialog(TPageSetup& record)
{
    std::unique_ptr<TLineNumForm> f(new TLineNumForm(nullptr, record));
    if (ShowDialog(*f) != mrOk)
        return false;
    // Only the four line number fields are written, so the page settings form can pass its own
    // Work without losing other changes.
    record.LineNumberCountBy = f->CountBy;
    record.LineNumberDistance = f->Distance;
    record.LineNumberStart = f->Start;
    record.LineNumberRestart = f->Restart;
    return true;
}
