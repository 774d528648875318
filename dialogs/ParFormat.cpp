/*
 * Edits a copy of a paragraph format record in a two-tab dialog and hands it back on OK. The
 * working copy is the single source of truth: a control's change handler writes its attribute
 * there, then a refresh rewrites the controls from it, sparing the text of a number edit the user
 * is typing in. Attributes may be undefined, which shows as an empty edit, an unselected list or a
 * third check state. Left and first-line indent are coupled, as are line spacing and its multiple
 * flag, so each pair has to be changed together. Copy, paste, the default template, tabs and
 * borders work on the same record.
 */
#include "dialogs/ParFormat.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dialogs/BordersDialog.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/DialogRecall.h"
#include "dialogs/TabsDialog.h"
#include "document/Doc.h"
#include "document/FormatClipboard.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "foundation/DialogWatch.h"
#include "foundation/Units.h"


namespace {

// The values are the item positions of the first-line list, so a new kind must be added in both
// places.
enum { fiNone = 0, fiIndent = 1, fiOutdent = 2 };
// The order matches the items of the line spacing list and the table of starting spacings in
// ControlChange.
enum { lsSingle = 0, lsOneAndHalf = 1, lsDouble = 2, lsAtLeast = 3, lsExactly = 4, lsMultiple = 5 };
constexpr int32_t kMaxIndent = 31680;

// Converts hundredths of a point to twips: a point is 100 of the one and 20 of the other, so 1250
// (12.5 pt) gives 250.
int32_t Round5(int32_t v) { return int32_t(std::lround(v / 5.0)); }

// A value outside Min..Max is put in as formatted text instead of through SetValue, so that a
// number already in the record is shown even where the edit's range excludes it.
void ShowOrEmpty(TValEdit* e, int32_t v, bool empty)
{
    if (empty) {
        e->SetUndefined(true);
        return;
    }
    if (v >= e->Min && v <= e->Max)
        e->SetValue(v);
    else
        e->SetText(e->FormatValue(v));
}

}

TParFormatForm::TParFormatForm(TComponent* AOwner, const TParFormat& record, uint8_t flags, int helpTopic)
    : TRecordDlgForm(AOwner, u"Paragraph Format", helpTopic), Work(record), Flags(flags)
{
    // A check box gets its third state when undefined fields are allowed, or when the record
    // already holds an undefined value that must be shown as such.
    const bool flag1 = Flags & pfUndefinedAllowed;
    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    TTabSheet* indents = NewTabSheet(this, PageControl, u"  Indents && Intervals  ");
    TTabSheet* breaks = NewTabSheet(this, PageControl, u"  Line && Page Breaks  ");

    AlignBx = NewList(indents, ppAlign, {u"Left", u"Centered", u"Right", u"Justified"});
    // Body text is item 0, so item n stands for stored level n - 1: "Level 1" is kept as 0.
    std::vector<std::u16string> levels{u"Body text"};
    for (int i = 1; i <= 9; ++i)
        levels.push_back(u"Level " + std::u16string(1, char16_t(u'0' + i)));
    OutlineBx = NewList(indents, ppOutlineLevel, levels);
    LIEdt = NewUnitEdit(indents, ppLeftIndent, -kMaxIndent, kMaxIndent, 0);
    RIEdt = NewUnitEdit(indents, ppRightIndent, -kMaxIndent, kMaxIndent, 0);
    // The list and the edit share ppFirstIndent: the list gives its sign, the edit its size, which
    // is why the edit's minimum is 0.
    FIBx = NewList(indents, ppFirstIndent, {u"(none)", u"Indent", u"Outdent"});
    FIEdt = NewUnitEdit(indents, ppFirstIndent, 0, kMaxIndent, 0);
    // Spaces are edited in hundredths of a point. The minimum of -100 is there for "Auto", which
    // the parse hook turns into that number.
    SBEdt = NewNumber(indents, ppSpaceBefore, -100, 158400, 2, u" pt", 100);
    SAEdt = NewNumber(indents, ppSpaceAfter, -100, 158400, 2, u" pt", 100);
    for (TValEdit* e : {SBEdt, SAEdt})
        e->ParseHook = [](const std::u16string& text, int32_t& value) {
            if (!TValEdit::IsAutoText(text))
                return false;
            value = -100;
            return true;
        };
    LSpBx = NewList(indents, ppLineMultiple, {u"Single", u"1.5 lines", u"Double", u"At least", u"Exactly", u"Multiple"});
    LSpEdt = NewNumber(indents, ppLineSpacing, 10, 2000, 2, u"", 10);
    LSpEdt->SetValue(300);
    ContextBx = NewCheck(indents, u"Don't add space between paragraphs of the same st&yle", ppContextualSpacing,
                         flag1 || Get(ppContextualSpacing) == PropUndefined);

    KWNChkBx = NewCheck(breaks, u"Keep with &next paragraph", ppKeepNext, flag1 || Get(ppKeepNext) == PropUndefined);
    IntactBx = NewCheck(breaks, u"Keep lines &together", ppKeepTogether, flag1 || Get(ppKeepTogether) == PropUndefined);
    BreakBx = NewCheck(breaks, u"Page &break before", ppPageBreakBefore, flag1 || Get(ppPageBreakBefore) == PropUndefined);
    WOBx = NewCheck(breaks, u"&Widow/Orphan control", ppWidowControl, flag1 || Get(ppWidowControl) == PropUndefined);
    HyphBx = NewCheck(breaks, u"Do not &hyphenate", ppNoHyphen, flag1 || Get(ppNoHyphen) == PropUndefined);
    NumBx = NewCheck(breaks, u"&Suppress line numbers", ppNoLineNumbers, flag1 || Get(ppNoLineNumbers) == PropUndefined);

    TLayoutGrid g1(ScaleByUIFont(6), ScaleByUIFont(8)), g2(ScaleByUIFont(6), ScaleByUIFont(8));
    const int w = ScaleByUIFont(100);
    AddLabelled(g1, u"&Alignment:", AlignBx, 0, 0, 1, 1, w);
    AddLabelled(g1, u"&Outline level:", OutlineBx, 0, 2, 1, 1, w);
    g1.Add(NewLabel(indents, u"Indentation"), 1, 0, 1, 4);
    AddLabelled(g1, u"&Left:", LIEdt, 2, 0, 1, 1, w);
    AddLabelled(g1, u"&First line:", FIBx, 2, 2, 1, 1, w);
    AddLabelled(g1, u"&Right:", RIEdt, 3, 0, 1, 1, w);
    AddLabelled(g1, u"a&t:", FIEdt, 3, 2, 1, 1, w);
    g1.Add(NewLabel(indents, u"Spacing"), 4, 0, 1, 4);
    AddLabelled(g1, u"&Before:", SBEdt, 5, 0, 1, 1, w);
    AddLabelled(g1, u"Line &spacing:", LSpBx, 5, 2, 1, 1, w);
    AddLabelled(g1, u"Aft&er:", SAEdt, 6, 0, 1, 1, w);
    g1.Add(LSpEdt, 6, 3, 1, 1, w);
    g1.Add(ContextBx, 7, 0, 1, 4);
    g1.SetRowStretch(8, 1);
    int row = 0;
    for (TCheckBox* b : {KWNChkBx, IntactBx, BreakBx, WOBx, HyphBx, NumBx})
        g2.Add(b, row++, 0);
    g2.SetRowStretch(row, 1);

    NewDefaultButton();
    MoreBtn = NewButton(this, u"More");
    MoreMenu = new TPopupMenu(this);
    TabMItem = new TMenuItem(MoreMenu);
    TabMItem->Caption = u"&Tabs...";
    TabMItem->OnClick = [this](TObject*) { TabsClick(); };
    BrdMItem = new TMenuItem(MoreMenu);
    BrdMItem->Caption = u"&Borders && Shading...";
    BrdMItem->OnClick = [this](TObject*) { BordersClick(); };
    MoreMenu->Items()->Add(TabMItem);
    MoreMenu->Items()->Add(BrdMItem);
    MoreBtn->OnClick = [this](TObject*) {
        const POINT p = MoreBtn->ClientToScreen(POINT{-1, MoreBtn->Height()});
        MoreMenu->Popup(p.x, p.y);
    };
    NewCopyPasteButtons();

    // OK and Cancel three quarters wide, for the four buttons at their left.
    FButtons->ButtonWidth = FButtons->ButtonWidth * 3 / 4;
    for (TButton* b : {DefBtn, MoreBtn, CopyBtn, PasteBtn})
        b->SetWidth(FButtons->ButtonWidth);
    // The pages are fitted first because the outer grid takes the page control's width and height
    // as they stand.
    FitPages(PageControl, {&g1, &g2});
    TLayoutGrid grid(ScaleByUIFont(8));
    grid.Add(PageControl, 0, 0, 1, 1, PageControl->Width(), PageControl->Height());
    PlaceContent(grid, {DefBtn, MoreBtn, CopyBtn, PasteBtn});

    for (TComboBox* c : {AlignBx, OutlineBx, FIBx, LSpBx})
        c->OnChange = [this](TObject* s) { ControlChange(s); };
    for (TValEdit* e : {LIEdt, RIEdt, FIEdt, SBEdt, SAEdt, LSpEdt})
        e->OnValChange = [this](TObject* s) { ControlChange(s); };
    for (TCheckBox* b : {ContextBx, KWNChkBx, IntactBx, BreakBx, WOBx, HyphBx, NumBx})
        b->OnClick = [this](TObject* s) { ControlChange(s); };
    if (flag1)
        AttachUndefMenu({AlignBx, OutlineBx, LIEdt, RIEdt, FIBx, FIEdt, SBEdt, SAEdt, LSpBx, LSpEdt});
    // The remembered tab index is clamped to the two tabs that exist here.
    PageControl->SetActivePageIndex(std::clamp(DialogRecall.ParagraphPage, 0, 1));
    SetActiveControl(AlignBx);
    // RefreshControls returns at once until this is set, so it must come after the last control
    // has been created.
    FBuilt = true;
    RefreshControls();
}

// PropUndefined is a marker and not a storable value, so it takes its own call.
void TParFormatForm::Set(int attr, int32_t value)
{
    if (value == PropUndefined)
        SetParAttrUndefined(Work, attr);
    else
        SetParAttr(Work, attr, value);
}

// Switches the spacing edit between hundredths of a line (0.1 to 20 lines) and hundredths of a
// point (0.05 to 1584 pt). Call it before showing a value, since the range check and the text
// depend on the limits and tail set here.
void TParFormatForm::SetLinesMode(bool lines)
{
    LinesMode = lines;
    if (lines) {
        LSpEdt->Min = 10;
        LSpEdt->Max = 2000;
        LSpEdt->SetTailString(u"");
    } else {
        LSpEdt->Min = 5;
        LSpEdt->Max = 158400;
        LSpEdt->SetTailString(u" pt");
    }
}

// With an outdent the stored left indent is that of the following lines. This moves it back to
// where the first line starts: left 720 with first line -360 becomes 360. The first-line value
// itself stays, so the caller must replace it straight afterwards; a second call would subtract it
// again.
void TParFormatForm::NormaliseFirstLine()
{
    const int32_t fi = Get(ppFirstIndent), left = Get(ppLeftIndent);
    if (fi != PropUndefined && left != PropUndefined && fi < 0)
        Set(ppLeftIndent, left + fi);
}

void TParFormatForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    const bool flag1 = Flags & pfUndefinedAllowed;
    auto valid = [](TValEdit* e) { return !e->Text().empty() && e->IsValid(); };
    auto value = [](TValEdit* e) { return e->ParseText(e->Text()); };
    // An emptied number edit makes its attribute undefined where that is allowed.
    auto emptied = [&](TValEdit* e, int attr) {
        if (flag1 && e->Text().empty()) {
            Set(attr, PropUndefined);
            return true;
        }
        // Where undefined is not allowed, an empty edit also fails valid(), so the attribute keeps
        // its last good value.
        return false;
    };
    if (sender == AlignBx) {
        if (AlignBx->ItemIndex() >= 0)
            Set(ppAlign, AlignBx->ItemIndex());
    } else if (sender == OutlineBx) {
        const int i = OutlineBx->ItemIndex();
        if (i >= 0)
            Set(ppOutlineLevel, i == 0 ? OutlineBodyText : i - 1);
    } else if (sender == LIEdt) {
        if (!emptied(LIEdt, ppLeftIndent) && valid(LIEdt)) {
            // The edit shows where the first line starts, so an outdent is added back: 360 shown
            // with a first line of -360 is stored as 720.
            const int32_t shown = UnitHundredthsToTwips(value(LIEdt));
            const int32_t fi = Get(ppFirstIndent);
            Set(ppLeftIndent, fi != PropUndefined && fi < 0 ? shown - fi : shown);
        }
    } else if (sender == RIEdt) {
        if (!emptied(RIEdt, ppRightIndent) && valid(RIEdt))
            Set(ppRightIndent, UnitHundredthsToTwips(value(RIEdt)));
    } else if (sender == FIBx) {
        NormaliseFirstLine();
        const int32_t fi = Get(ppFirstIndent);
        // A first indent of zero leaves its edit empty and thus not valid, so choosing Indent or
        // Outdent from "(none)" starts at 720 twips, half an inch.
        const int32_t magnitude = valid(FIEdt) && fi != PropUndefined ? std::abs(fi) : 720;
        switch (FIBx->ItemIndex()) {
        case fiNone: Set(ppFirstIndent, 0); break;
        case fiIndent: Set(ppFirstIndent, valid(FIEdt) && fi != PropUndefined ? std::abs(fi) : 720); break;
        case fiOutdent:
            // Raising the left indent by the same amount keeps the first line where it was and
            // moves the other lines in.
            Set(ppFirstIndent, -magnitude);
            if (Get(ppLeftIndent) != PropUndefined)
                Set(ppLeftIndent, Get(ppLeftIndent) + magnitude);
            break;
        default: break;
        }
    } else if (sender == FIEdt) {
        if (!emptied(FIEdt, ppFirstIndent) && valid(FIEdt)) {
            // The old outdent has to be taken out of the left indent before the new size goes in,
            // or each keystroke would push the paragraph further right.
            NormaliseFirstLine();
            const int32_t v = UnitHundredthsToTwips(value(FIEdt));
            if (FIBx->ItemIndex() == fiOutdent) {
                Set(ppFirstIndent, -v);
                if (Get(ppLeftIndent) != PropUndefined)
                    Set(ppLeftIndent, Get(ppLeftIndent) + v);
            } else {
                Set(ppFirstIndent, v);
            }
            // The list follows the number: 0 selects "(none)", and a size entered with "(none)" or
            // nothing selected counts as an indent.
            Refreshing = true;
            if (Get(ppFirstIndent) == 0)
                FIBx->SetItemIndex(fiNone);
            else if (FIBx->ItemIndex() <= fiNone)
                FIBx->SetItemIndex(fiIndent);
            Refreshing = false;
        }
    } else if (sender == SBEdt || sender == SAEdt) {
        auto* e = static_cast<TValEdit*>(sender);
        const int attr = sender == SBEdt ? ppSpaceBefore : ppSpaceAfter;
        if (!emptied(e, attr) && valid(e)) {
            // Small negative results are not kept as spaces: -0.5 pt parses to -50, gives -10
            // twips and is stored as SpaceAuto.
            int32_t twips = Round5(value(e));
            if (twips >= -19 && twips <= -1)
                twips = SpaceAuto;
            Set(attr, twips);
        }
    } else if (sender == LSpBx) {
        // Starting spacings by list item. Multiples count 240 per line, so 720 is three lines; the
        // others are twips, where a positive value means "at least" and a negative one "exactly",
        // here 12 pt each.
        static constexpr int32_t spacing[] = {240, 360, 480, 240, -240, 720};
        const int i = LSpBx->ItemIndex();
        if (i >= 0) {
            Set(ppLineSpacing, spacing[i]);
            Set(ppLineMultiple, i == lsAtLeast || i == lsExactly ? 0 : 1);
        }
    } else if (sender == LSpEdt) {
        if (!emptied(LSpEdt, ppLineSpacing) && valid(LSpEdt)) {
            if (LinesMode) {
                // Hundredths of a line become 240ths: 1.5 lines is 150 and is stored as 360.
                Set(ppLineSpacing, int32_t(std::lround(value(LSpEdt) * 240 / 100.0)));
                Set(ppLineMultiple, 1);
            } else {
                const int32_t twips = Round5(value(LSpEdt));
                Set(ppLineSpacing, LSpBx->ItemIndex() == lsAtLeast ? twips : -twips);
                Set(ppLineMultiple, 0);
            }
        }
    } else if (auto* box = dynamic_cast<TCheckBox*>(sender)) {
        // The box's Tag holds the attribute it edits, so all the check boxes share this branch.
        Set(int(box->Tag), CheckValueOf(box, PropUndefined));
    }
    // Passing the sender keeps the refresh from reformatting a number while it is being typed.
    RefreshControls(sender);
}

// Makes the attribute behind a control undefined. The Tag names one attribute, so controls that
// depend on a second one need the extra steps first.
void TParFormatForm::ClearControl(TControl* c)
{
    if (!c)
        return;
    // The list's Tag is ppLineMultiple; the spacing that goes with it has to be cleared as well.
    if (c == LSpBx)
        Set(ppLineSpacing, PropUndefined);
    // This needs the old first-line value, so it runs before that is cleared. The left indent
    // shown then stays the same.
    if ((c == FIBx || c == FIEdt) && FIBx->ItemIndex() == fiOutdent)
        NormaliseFirstLine();
    Set(int(c->Tag), PropUndefined);
    RefreshControls();
}

// Writes the record into the controls, except the text or selection of the one given where that
// would disturb the user's input.
void TParFormatForm::RefreshControls(TObject* except)
{
    if (!FBuilt)
        return;
    Refreshing = true;
    const int32_t align = Get(ppAlign);
    AlignBx->SetItemIndex(align == PropUndefined ? -1 : align);
    OutlineBx->SetEnabled(!(Flags & pfNoOutlineLevel));
    const int32_t level = Get(ppOutlineLevel);
    // Levels from OutlineBodyText up all show as body text; lower ones shift by one to make room
    // for that item.
    OutlineBx->SetItemIndex(level == PropUndefined ? -1 : level >= OutlineBodyText ? 0 : level + 1);
    const int32_t fi = Get(ppFirstIndent), left = Get(ppLeftIndent), right = Get(ppRightIndent);
    if (except != LIEdt)
        ShowOrEmpty(LIEdt,
                    left == PropUndefined ? 0 : TwipsToUnitHundredths(fi != PropUndefined && fi < 0 ? left + fi : left),
                    left == PropUndefined);
    if (except != RIEdt)
        ShowOrEmpty(RIEdt, right == PropUndefined ? 0 : TwipsToUnitHundredths(right), right == PropUndefined);
    if (except != FIBx)
        FIBx->SetItemIndex(fi == PropUndefined ? -1 : fi < 0 ? fiOutdent : fi > 0 ? fiIndent : fiNone);
    // Zero is left blank to go with "(none)", and an outdent shows its size without the sign.
    if (except != FIEdt)
        ShowOrEmpty(FIEdt, fi == PropUndefined ? 0 : TwipsToUnitHundredths(std::abs(fi)), fi == PropUndefined || fi == 0);
    for (TValEdit* e : {SBEdt, SAEdt}) {
        if (e == except)
            continue;
        const int32_t v = Get(int(e->Tag));
        // SpaceAuto is tested before the conversion, as it is a marker and not a length. Other
        // values times 5 undo Round5: 240 twips is 1200, or 12 pt.
        if (v == SpaceAuto)
            e->SetText(u"Auto");
        else
            ShowOrEmpty(e, v == PropUndefined ? 0 : v * 5, v == PropUndefined);
    }
    const int32_t spacing = Get(ppLineSpacing), rule = Get(ppLineMultiple);
    // Spacing and flag have meaning only as a pair, so if either is undefined both controls show
    // as undefined.
    if (spacing == PropUndefined || rule == PropUndefined) {
        LSpBx->SetItemIndex(-1);
        SetLinesMode(true);
        if (except != LSpEdt)
            LSpEdt->SetUndefined(true);
    } else if (rule != 0) {
        SetLinesMode(true);
        // Once "Multiple" is selected it stays, so typing 2 there, which stores 480, does not flip
        // the list to "Double" and blank the edit.
        int item = LSpBx->ItemIndex() == lsMultiple ? lsMultiple
                   : spacing == 240                 ? lsSingle
                   : spacing == 360                 ? lsOneAndHalf
                   : spacing == 480                 ? lsDouble
                                                    : lsMultiple;
        LSpBx->SetItemIndex(item);
        if (except != LSpEdt)
            ShowOrEmpty(LSpEdt, int32_t(std::lround(spacing * 100 / 240.0)), item != lsMultiple);
    } else {
        SetLinesMode(false);
        // The sign tells the two fixed rules apart, and zero counts as "Exactly".
        LSpBx->SetItemIndex(spacing <= 0 ? lsExactly : lsAtLeast);
        if (except != LSpEdt)
            ShowOrEmpty(LSpEdt, std::abs(spacing) * 5, false);
    }
    for (TCheckBox* b : {ContextBx, KWNChkBx, IntactBx, BreakBx, WOBx, HyphBx, NumBx})
        b->SetState(CheckStateOf(Get(int(b->Tag))));
    PasteBtn->SetEnabled(ParFormatClipboard.Active != 0);
    Refreshing = false;
}

void TParFormatForm::CopyRecord()
{
    SetParFormatClipboard(Work, u"");
    DialogHooks().InvalidateCommandStates();
}

bool TParFormatForm::PasteRecord()
{
    if (!ParFormatClipboard.Active)
        return false;
    // Style, outline level and the attributes from ppList to ppCollapsed keep this record's own
    // values. The range test relies on the order of the attribute numbers, so one inserted between
    // those two is skipped too.
    for (int i = 0; i < ParPropCount; ++i) {
        if (i == ppStyle || i == ppOutlineLevel || (i >= ppList && i <= ppCollapsed))
            continue;
        CopyParAttr(Work, i, ParFormatClipboard.Format);
    }
    return true;
}

void TParFormatForm::MakeDefault()
{
    // The attributes tied to a paragraph's place are made undefined in a copy, so the dialog's own
    // record keeps them.
    TParFormat record = Work;
    for (int i : {int(ppStyle), int(ppInTable), int(ppCollapsed)})
        SetParAttrUndefined(record, i);
    // The callback captures nothing and gets the format through the pointer. That points at a
    // local, so it must not be used after this method returns.
    DialogHooks().ChangeDefaultTemplate(
        u"Do you want the current paragraph settings to become the default paragraph settings?",
        [](const void* arg, TDoc& doc) {
            TDocRange all{};
            GetMainTextRange(doc, all);
            PerformOperation(&doc, TOpFormatParagraphs{.Range = &all, .Format = static_cast<const TParFormat*>(arg)});
        },
        &record);
}

void TParFormatForm::TabsClick()
{
    TTabsRecord r;
    TDoc* doc = DialogHooks().ActiveDocument();
    // Without an active document the default tab distance is 720 twips, half an inch.
    r.DefaultTab = doc ? doc->DefaultTab : 720;
    const int32_t table = Get(ppTabs);
    r.TabTable = table == PropUndefined ? 0 : table;
    if (ShowTabsDialog(r, -1, true)) {
        Set(ppTabs, r.TabTable);
        RefreshControls();
    }
}

void TParFormatForm::BordersClick()
{
    int32_t borders = Get(ppBorders), shading = Get(ppShading);
    // The borders dialog takes and returns 0x8000 for undefined borders, so the value is
    // translated both ways. Shading is passed as it is.
    if (borders == PropUndefined)
        borders = 0x8000;
    if (ShowBordersDialog(borders, shading, Flags & pfUndefinedAllowed)) {
        Set(ppBorders, borders == 0x8000 ? PropUndefined : borders);
        Set(ppShading, shading);
        RefreshControls();
    }
}

void TParFormatForm::ButtonRowClick(TObject* sender)
{
    // The base class sets ModalResult first. If an edit then fails validation, resetting it to
    // mrNone keeps the dialog open, and the tab is remembered only after a valid OK.
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    if (!ValidateEdits(Flags & pfUndefinedAllowed)) {
        ModalResult = mrNone;
        return;
    }
    DialogRecall.ParagraphPage = PageControl->ActivePageIndex();
}

bool ShowParFormatDialog(TParFormat& record, uint8_t flags, int helpTopic)
{
    std::unique_ptr<TParFormatForm> f(new TParFormatForm(nullptr, record, flags, helpTopic));
    if (ShowDialog(*f) != mrOk)
        return false;
    // The change handlers have kept Work up to date, so nothing needs collecting from the
    // controls. On any other result the caller's record is untouched.
    record = f->Work;
    return true;
}
