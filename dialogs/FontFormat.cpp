/*
 * Edits a copy of a character format record in a two-page dialog and hands it back when OK passes
 * the checks. The constructor builds the controls, whose Tag holds the index of the property they
 * show, and their handlers lead to ControlChange, which writes one value into Work and then calls
 * RefreshControls to show the whole record again. The typed font name lives beside the record in
 * FontName and becomes a font handle in ValidateDialog, so that check has to run before the record
 * is used. PropUndefined marks a property without one common value and appears as an empty edit, a
 * grey check box or a list without a selection. Sizes and kerning are kept in half points and
 * spacing in twentieths of a point, while the edits work in tenths and hundredths, hence the
 * factor of five in both directions.
 */
#include "dialogs/FontFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "dialogs/DialogHooks.h"
#include "dialogs/DialogRecall.h"
#include "dialogs/Preview.h"
#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/OperationArgs.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/DialogWatch.h"
#include "foundation/Fonts.h"
#include "foundation/ListRows.h"
#include "foundation/Units.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Pen.h"
#include "platform/Input.h"
#include "platform/Unicode.h"


namespace {

// The underline box's items, in their order, and what each draws.
struct TUnderlineItem {
    int32_t Code;
    const char16_t* Text; // drawn as text instead of a line
};
// The position in this table is also the row number in the underline box: filling, drawing and
// reading the box all index it. Moving an entry moves its row with it, but the box must be filled
// from this same table.
constexpr TUnderlineItem kUnderlines[UnderlineCodeCount] = {
    {ulNone, u"(None)"},    {ulWords, u"Words only"}, {ulSingle, nullptr},     {ulDouble, nullptr},
    {ulThick, nullptr},      {ulDotted, nullptr},      {ulThickDotted, nullptr}, {ulDash, nullptr},
    {ulThickDash, nullptr},  {ulLongDash, nullptr},    {ulThickLongDash, nullptr}, {ulDashDot, nullptr},
    {ulThickDashDot, nullptr}, {ulDashDotDot, nullptr}, {ulThickDashDotDot, nullptr}, {ulWave, nullptr},
    {ulHeavyWave, nullptr},  {ulDoubleWave, nullptr},
};

// Goes the other way, from a code to its row. An unknown code gives -1, which leaves the box
// without a selection.
int UnderlineItemOf(int32_t code)
{
    for (int i = 0; i < UnderlineCodeCount; ++i)
        if (kUnderlines[i].Code == code)
            return i;
    return -1;
}

// Edit units back to record units, to the nearest step with halves going away from zero: 123
// tenths of a point become 25 half points, or 12.5 pt.
int32_t Round5(int32_t v) { return int32_t(std::lround(v / 5.0)); }
// Record units to the edits' (tenths or hundredths of a point); 0 for undefined.
int32_t Times5(int32_t v) { return v == PropUndefined ? 0 : int32_t(std::clamp<int64_t>(int64_t(v) * 5, INT32_MIN + 1, INT32_MAX)); }

// Half points as the size list shows them: 21 gives "10.5" and 24 gives "12".
std::u16string SizeText(int32_t halfPoints)
{
    char buf[24];
    if (halfPoints % 2)
        std::snprintf(buf, sizeof buf, "%d.5", int(halfPoints / 2));
    else
        std::snprintf(buf, sizeof buf, "%d", int(halfPoints / 2));
    return zrv::platform::Utf8ToUtf16(buf);
}

// Shows a value in an edit even when it lies outside the edit's range.
void ShowNumber(TValEdit* e, int32_t v)
{
    if (v >= e->Min && v <= e->Max)
        e->SetValue(v);
    else
        e->SetText(e->FormatValue(v));
}

// When empty is set, v is ignored, so the 0 that Times5 returns for an undefined property never
// shows up as a number.
void ShowNumberOrEmpty(TValEdit* e, int32_t v, bool empty)
{
    if (empty)
        e->SetUndefined(true);
    else
        ShowNumber(e, v);
}

// The selection's text within its first paragraph, trimmed.
std::u16string SelectionSample()
{
    TDoc* doc = DialogHooks().ActiveDocument();
    if (!doc)
        return {};
    // Only the first range of the selection is sampled, even when there are several.
    TCompoundFragment& sel = SelectionRanges(*doc);
    if (sel.Count() == 0)
        return {};
    TDocRange r = sel.GetRange(0);
    // The ends may come in reverse order, so they are swapped into document order before the
    // offsets are used.
    if (r.Start.Par > r.End.Par || (r.Start.Par == r.End.Par && r.Start.Offset > r.End.Offset))
        std::swap(r.Start, r.End);
    if (r.Start.Par == r.End.Par && r.Start.Offset == r.End.Offset)
        return {};
    TPar* par = doc->Par(r.Start.Par);
    if (!par)
        return {};
    // A selection that runs on into later paragraphs is cut at the end of the first one: from
    // paragraph 3, offset 5 to paragraph 5, offset 2, the sample is paragraph 3 from offset 5 on.
    const int32_t end = r.End.Par == r.Start.Par ? r.End.Offset : par->Length;
    std::u16string s;
    for (int32_t i = std::max(0, r.Start.Offset); i < std::min(end, par->Length); ++i) {
        const char16_t c = par->CharAt(i);
        // Characters below the space, such as tabs and other control codes, are left out of the
        // sample. Spaces at the ends stay here; PaintPreview trims them.
        if (c >= u' ')
            s += c;
    }
    return s;
}

std::u16string Trim(std::u16string s)
{
    while (!s.empty() && s.front() == u' ')
        s.erase(s.begin());
    while (!s.empty() && s.back() == u' ')
        s.pop_back();
    return s;
}

} // namespace

// ---- building -------------------------------------------------------------------------------------------

TFontFormatForm::TFontFormatForm(TComponent* AOwner, const TCharFormat& record, uint8_t flags, int helpTopic)
    : TRecordDlgForm(AOwner, u"Font Format", helpTopic), Work(record), Flags(flags)
{
    // The record holds only a handle, so the name has to be looked up. With an undefined or
    // unregistered font FontName stays empty.
    if (Work[cpFont] != PropUndefined)
        if (TRegFont* f = RegFontOfHandle(Work[cpFont]))
            FontName = f->Name;
    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    FontPage = NewTabSheet(this, PageControl, u"Font");
    SpacingPage = NewTabSheet(this, PageControl, u"Spacing");
    PageControl->OnChange = [this](TObject*) { TabChange(); };

    TLayoutGrid fontGrid(ScaleByUIFont(6), ScaleByUIFont(8)), spacingGrid(ScaleByUIFont(6), ScaleByUIFont(8));
    // Both pages must be built before the labels and grids below, which take the control pointers
    // that these calls fill in.
    BuildFontPage();
    BuildSpacingPage();

    // Font page: names and sizes on top, effects and colours below.
    TLabel* fontLbl = NewLabel(FontPage, u"&Font:", FontEdt);
    TLabel* sizeLbl = NewLabel(FontPage, u"Si&ze:", FontSizeEdt);
    fontGrid.Add(fontLbl, 0, 0, 1, 2);
    fontGrid.Add(sizeLbl, 0, 2);
    fontGrid.Add(FontEdt, 1, 0, 1, 2, ScaleByUIFont(200));
    fontGrid.Add(FontSizeEdt, 1, 2, 1, 1, ScaleByUIFont(70));
    fontGrid.Add(FontLstBx, 2, 0, 1, 2, ScaleByUIFont(200), ScaleByUIFont(110));
    fontGrid.Add(FontSizeLstBx, 2, 2, 1, 1, ScaleByUIFont(70), ScaleByUIFont(110));
    TLayoutGrid* effects = fontGrid.AddGrid(3, 0, 1, 3, ScaleByUIFont(4));
    TCheckBox* checks[] = {BChkBx,         IChkBx,       StrikeChkBx,  DblStrikeChkBx, SmallCapsChkBx, AllCapsChkBx,
                           ShadChkBx,      OutlChkBx,    EmbossChkBx,  EngraveChkBx,   SupChkBx,       SubChkBx};
    // Twelve boxes in three rows of four: index 5, the all caps box, lands in row 1, column 1.
    for (int i = 0; i < 12; ++i)
        effects->Add(checks[i], i / 4, i % 4);
    TLayoutGrid* colours = fontGrid.AddGrid(4, 0, 1, 3, ScaleByUIFont(6));
    AddLabelled(*colours, u"Fo&nt color:", ColorCmbBx, 0, 0, 1, 1, ScaleByUIFont(120));
    AddLabelled(*colours, u"&Highlight:", HiliteCmbBx, 0, 2, 1, 1, ScaleByUIFont(120));
    AddLabelled(*colours, u"&Underline style:", UStyleCmbBx, 1, 0, 1, 1, ScaleByUIFont(120));
    AddLabelled(*colours, u"Underline &color:", UColorCmbBx, 1, 2, 1, 1, ScaleByUIFont(120));
    fontGrid.SetRowStretch(5, 1);

    AddLabelled(spacingGrid, u"S&cale:", CharScaleUpDnEdt, 0, 0, 1, 1, ScaleByUIFont(90));
    AddLabelled(spacingGrid, u"&Spacing:", IntervalTypeCmbBx, 1, 0, 1, 1, ScaleByUIFont(110));
    AddLabelled(spacingGrid, u"&by", IntervalValUpDnEdt, 1, 2, 1, 1, ScaleByUIFont(90));
    AddLabelled(spacingGrid, u"&Location:", LocatTypeCmbBx, 2, 0, 1, 1, ScaleByUIFont(110));
    AddLabelled(spacingGrid, u"b&y", LocatValUpDnEdt, 2, 2, 1, 1, ScaleByUIFont(90));
    spacingGrid.Add(KernChkBx, 3, 0, 1, 2);
    spacingGrid.Add(KernEdt, 3, 2, 1, 1, ScaleByUIFont(60));
    spacingGrid.Add(NewLabel(SpacingPage, u"&points and greater", KernEdt), 3, 3);
    spacingGrid.SetRowStretch(4, 1);
    spacingGrid.SetColumnStretch(4, 1);

    NewPreview();
    PreviewImg->SetBounds(ScaleByUIFont(8), ScaleByUIFont(18), ScaleByUIFont(380), ScaleByUIFont(66));
    NewDefaultButton();
    NewCopyPasteButtons();

    FitPages(PageControl, {&fontGrid, &spacingGrid});
    TLayoutGrid grid(ScaleByUIFont(8));
    grid.Add(PageControl, 0, 0, 1, 1, PageControl->Width(), PageControl->Height());
    grid.Add(PreviewPanel, 1, 0, 1, 1, 0, ScaleByUIFont(92));
    PlaceContent(grid, {DefBtn, CopyBtn, PasteBtn});
    PreviewImg->SetLeft((PreviewPanel->Width() - PreviewImg->Width()) / 2);

    // The check boxes are not in this list because their grey state already stands for undefined.
    // ClearControl finds the property through the Tag, so a control added here needs a valid one.
    if (Flags & ffUndefinedAllowed)
        AttachUndefMenu({FontEdt, FontLstBx, FontSizeEdt, FontSizeLstBx, ColorCmbBx, HiliteCmbBx, UStyleCmbBx,
                         UColorCmbBx, CharScaleUpDnEdt, IntervalTypeCmbBx, IntervalValUpDnEdt, LocatTypeCmbBx,
                         LocatValUpDnEdt, KernEdt});
    if (Flags & ffNoHighlight)
        HiliteCmbBx->SetEnabled(false);
    // The remembered page is forced into 0 to 1, the two pages that exist.
    PageControl->SetActivePageIndex(std::clamp(DialogRecall.FontPage, 0, 1));
    SetActiveControl(FontEdt);
    // RefreshControls returns at once while FBuilt is false, so the flag has to be set before this
    // first refresh.
    FBuilt = true;
    RefreshControls();
}

void TFontFormatForm::BuildFontPage()
{
    const bool flag1 = Flags & ffUndefinedAllowed;
    FontEdt = new TEdit(this);
    FontEdt->SetParent(FontPage);
    FontEdt->Tag = cpFont;
    FontLstBx = new TListBox(this);
    FontLstBx->SetParent(FontPage);
    FontLstBx->Tag = cpFont;
    FontLstBx->SetItems(EnsureFontManager().FontListNames());
    FontSizeEdt = NewNumber(FontPage, cpSize, 10, 10000, 1, u"", 0);
    FontSizeLstBx = new TListBox(this);
    FontSizeLstBx->SetParent(FontPage);
    FontSizeLstBx->Tag = cpSize;
    std::vector<std::u16string> sizes;
    for (int32_t s : StandardFontSizes())
        sizes.push_back(SizeText(s));
    FontSizeLstBx->SetItems(sizes);

    // The edits are linked to their lists: navigation keys move the list.
    auto link = [this](TEdit* edit, TListBox* list) {
        // The inner handler copies the two pointers, since it outlives this call. A key that
        // doesn't move in the list is left to the edit.
        edit->OnKeyDown = [this, edit, list](TObject*, WORD& key, TShiftState) {
            int i;
            if (!ListRowAfterKey(key, list->ItemIndex(), list->Count(), 8, i))
                return;
            // Zeroing the key marks it as handled, even when there is no row to go to, so the edit
            // doesn't act on it as well.
            key = 0;
            if (i < 0)
                return;
            list->SetItemIndex(i);
            // Passing the list as the sender makes the record take the chosen row, just as a click
            // on it would. The text is selected afterwards so that further typing replaces it.
            ControlChange(list);
            edit->SetText(list->Items()[size_t(i)]);
            edit->SelectAll();
        };
    };
    link(FontEdt, FontLstBx);
    link(FontSizeEdt, FontSizeLstBx);

    auto check = [&](TCheckBox*& box, const char16_t* caption, int prop) {
        // The grey state is offered when the flags allow undefined values, and also when this
        // property arrives undefined, so that a mixed value can be shown and kept. This is decided
        // once, from the record as it was when the dialog opened.
        box = NewCheck(FontPage, caption, prop, flag1 || Work[prop] == PropUndefined);
        box->OnClick = [this](TObject* s) { ControlChange(s); };
    };
    check(BChkBx, u"&Bold", cpBold);
    check(IChkBx, u"&Italic", cpItalic);
    check(StrikeChkBx, u"St&rikeout", cpStrike);
    check(DblStrikeChkBx, u"Db&l. strikeout", cpDoubleStrike);
    check(SmallCapsChkBx, u"&Small caps", cpSmallCaps);
    check(AllCapsChkBx, u"&All caps", cpAllCaps);
    check(ShadChkBx, u"Shado&w", cpShadow);
    check(OutlChkBx, u"&Outline", cpOutline);
    check(EmbossChkBx, u"&Emboss", cpEmboss);
    check(EngraveChkBx, u"En&grave", cpEngrave);
    // Superscript and subscript share one property and therefore one Tag. CheckBoxChange and
    // RefreshControls tell them apart by pointer and must do so before any lookup by Tag.
    check(SupChkBx, u"Su&perscript", cpVertScript);
    check(SubChkBx, u"Subscrip&t", cpVertScript);

    auto colour = [this](TColorPalComboBox*& box, int prop) {
        box = new TColorPalComboBox(this);
        box->SetParent(FontPage);
        box->Tag = prop;
        box->OnChange = [this](TObject* s) { ControlChange(s); };
    };
    colour(ColorCmbBx, cpColor);
    ColorCmbBx->SetSpecial(0, ColorAuto, u"Auto", clWindowText);
    colour(HiliteCmbBx, cpHighlight);
    HiliteCmbBx->SetSpecial(0, ColorAuto, u"(None)", clWindow);
    if (Flags & ffAnyHighlight)
        HiliteCmbBx->SetSpecial(1, HighlightAny, u"(Any)", ColorNoSample);
    colour(UColorCmbBx, cpUnderlineColor);
    UColorCmbBx->SetSpecial(0, ColorAuto, u"Auto", clWindowText);

    UStyleCmbBx = new TComboBox(this);
    UStyleCmbBx->Style = csDropDownList;
    UStyleCmbBx->DropDownCount = UnderlineCodeCount;
    UStyleCmbBx->ItemHeight = ScaleByUIFont(18);
    UStyleCmbBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { DrawUnderlineItem(i, dc, r, state); };
    UStyleCmbBx->SetParent(FontPage);
    UStyleCmbBx->Tag = cpUnderline;
    std::vector<std::u16string> items;
    // Items drawn as lines still need a row of their own here, or the rows would no longer match
    // the table.
    for (const TUnderlineItem& u : kUnderlines)
        items.push_back(u.Text ? u.Text : u"");
    UStyleCmbBx->SetItems(items);
    UStyleCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };

    FontEdt->OnChange = [this](TObject* s) { ControlChange(s); };
    FontLstBx->OnChange = [this](TObject* s) { ControlChange(s); };
    FontSizeLstBx->OnChange = [this](TObject* s) { ControlChange(s); };
    FontSizeEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    // A double-click on a name or size acts as OK.
    FontLstBx->OnDblClick = [this](TObject* s) { ButtonRowClick(s); };
    FontSizeLstBx->OnDblClick = [this](TObject* s) { ButtonRowClick(s); };
}

// The type box and the number edit of spacing, and likewise of location, are two views of one
// signed property: the box shows its sign and the edit its value. The spacing edit counts
// hundredths of a point, the location edit whole points.
void TFontFormatForm::BuildSpacingPage()
{
    CharScaleUpDnEdt = NewNumber(SpacingPage, cpScale, 1, 600, 0, u"%", 10);
    IntervalTypeCmbBx = NewList(SpacingPage, cpSpacing, {u"Normal", u"Expanded", u"Compressed"});
    IntervalValUpDnEdt = NewNumber(SpacingPage, cpSpacing, -100000, 100000, 2, u" pt", 10);
    LocatTypeCmbBx = NewList(SpacingPage, cpVertOffset, {u"Normal", u"Upper", u"Lower"});
    LocatValUpDnEdt = NewNumber(SpacingPage, cpVertOffset, -1000, 1000, 0, u" pt", 1);
    KernChkBx = NewCheck(SpacingPage, u"&Kerning:", cpKerning,
                         (Flags & ffUndefinedAllowed) || Work[cpKerning] == PropUndefined);
    KernEdt = NewNumber(SpacingPage, cpKerning, 10, 10000, 1, u"", 0);
    // The starting value is the font size in tenths of a point, so 24 half points give 120, and an
    // undefined size gives 100. The refresh that ends the constructor then shows the record's own
    // kerning, or empties the edit if that is zero or undefined.
    KernEdt->SetValue(Work[cpSize] == PropUndefined ? 100 : std::clamp(Work[cpSize] * 5, 10, 10000));
    for (TValEdit* e : {CharScaleUpDnEdt, IntervalValUpDnEdt, LocatValUpDnEdt, KernEdt})
        e->OnValChange = [this](TObject* s) { ControlChange(s); };
    IntervalTypeCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    LocatTypeCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    KernChkBx->OnClick = [this](TObject* s) { ControlChange(s); };
}

// ---- changes --------------------------------------------------------------------------------------------

void TFontFormatForm::CheckBoxChange(TCheckBox* box)
{
    const bool flag1 = Flags & ffUndefinedAllowed;
    // From here on v is 1 for checked, 0 for unchecked and PropUndefined for grey.
    const int32_t v = CheckValueOf(box, PropUndefined);
    int32_t* w = Work.P;
    if (box == SupChkBx || box == SubChkBx) {
        // 1 is superscript, 2 subscript and 0 neither. Checking one box overwrites the other's
        // value, so going from subscript to superscript turns 2 into 1 and the refresh unchecks
        // the other box.
        w[cpVertScript] = v == PropUndefined ? PropUndefined : v == 1 ? (box == SupChkBx ? 1 : 2) : 0;
        return;
    }
    if (box == KernChkBx) {
        // Kerning is stored as the smallest size it applies to, with 0 for off. Switching it on
        // starts from the current font size, or from 20 half points (10 pt) when the size is
        // undefined.
        w[cpKerning] = v == PropUndefined ? PropUndefined : v == 0 ? 0 : (w[cpSize] == PropUndefined ? 20 : w[cpSize]);
        return;
    }
    const int prop = int(box->Tag);
    w[prop] = v;
    switch (prop) {
    case cpStrike:
    case cpDoubleStrike: {
        const int other = prop == cpStrike ? cpDoubleStrike : cpStrike;
        // The two strikeouts exclude each other, but only a definite 1 is cleared: an undefined
        // partner stays undefined.
        if (v == 1 && w[other] == 1)
            w[other] = 0;
        break;
    }
    case cpSmallCaps:
    case cpAllCaps: {
        const int other = prop == cpSmallCaps ? cpAllCaps : cpSmallCaps;
        // Checking one kind of capitals clears the other even if it was undefined. Where undefined
        // values are allowed, unchecking or greying one copies that state to the other, so both go
        // grey together.
        if (v == 1)
            w[other] = 0;
        else if (flag1)
            w[other] = v;
        break;
    }
    case cpShadow:
    case cpOutline:
        // Shadow and outline may be combined with each other but not with emboss or engrave, which
        // any definite value clears, 0 included. White text returns to the automatic colour here,
        // because white is what emboss and engrave set.
        if (v != PropUndefined) {
            w[cpEmboss] = w[cpEngrave] = 0;
            if (v == 1 && w[cpColor] == 0xFFFFFF)
                w[cpColor] = ColorAuto;
        }
        break;
    case cpEmboss:
    case cpEngrave:
        // Emboss and engrave exclude each other as well as shadow and outline. Checking one turns
        // automatic text white and unchecking it turns white back to automatic, so checking and
        // unchecking a box on automatic text ends where it began. Other colours are left alone.
        if (v != PropUndefined) {
            w[cpShadow] = w[cpOutline] = 0;
            w[prop == cpEmboss ? cpEngrave : cpEmboss] = 0;
            if (v == 1 && w[cpColor] == ColorAuto)
                w[cpColor] = 0xFFFFFF;
            else if (v == 0 && w[cpColor] == 0xFFFFFF)
                w[cpColor] = ColorAuto;
        }
        break;
    default: break;
    }
}

// Takes the change from whichever control sent it. The sender goes on to RefreshControls, which
// doesn't rewrite an edit that is being typed in: with "12.3" typed, Work holds 25 half points
// while the edit keeps its text.
void TFontFormatForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    const bool flag1 = Flags & ffUndefinedAllowed;
    int32_t* w = Work.P;
    // A number edit: a valid number is converted, an emptied one (undefined
    // allowed) makes the property undefined, anything else changes nothing.
    auto number = [&](TValEdit* e, int prop, int32_t (*convert)(int32_t)) {
        if (e->Text().empty()) {
            if (flag1)
                w[prop] = PropUndefined;
        } else if (e->IsValid()) {
            w[prop] = convert(e->ParseText(e->Text()));
        }
    };
    // Typing changes only the name and the highlighted row. Work keeps the previous handle until
    // ValidateDialog resolves the name, so a half-typed name never needs a font.
    if (sender == FontEdt) {
        FontName = FontEdt->Text();
        const auto& items = FontLstBx->Items();
        auto it = std::find(items.begin(), items.end(), FontName);
        // Refreshing marks the new row as the dialog's own change rather than a choice made in the
        // list.
        Refreshing = true;
        FontLstBx->SetItemIndex(it == items.end() ? -1 : int(it - items.begin()));
        Refreshing = false;
        if (flag1 && FontName.empty())
            w[cpFont] = PropUndefined;
    } else if (sender == FontLstBx) {
        const int i = FontLstBx->ItemIndex();
        if (i >= 0) {
            FontName = FontLstBx->Items()[size_t(i)];
            w[cpFont] = EnsureFontManager().FindFont(FontName, 0)->Handle;
        }
    } else if (sender == FontSizeLstBx) {
        const int i = FontSizeLstBx->ItemIndex();
        if (i >= 0 && size_t(i) < StandardFontSizes().size())
            w[cpSize] = StandardFontSizes()[size_t(i)];
    } else if (sender == FontSizeEdt) {
        number(FontSizeEdt, cpSize, Round5);
    } else if (sender == CharScaleUpDnEdt) {
        number(CharScaleUpDnEdt, cpScale, [](int32_t v) { return v; });
    } else if (sender == IntervalValUpDnEdt) {
        number(IntervalValUpDnEdt, cpSpacing, Round5);
    } else if (sender == LocatValUpDnEdt) {
        number(LocatValUpDnEdt, cpVertOffset, [](int32_t v) { return v; });
    } else if (sender == KernEdt) {
        number(KernEdt, cpKerning, Round5);
    } else if (sender == ColorCmbBx || sender == HiliteCmbBx || sender == UColorCmbBx) {
        auto* box = static_cast<TColorPalComboBox*>(sender);
        // The Tag names the property, so one branch serves the three colour boxes.
        w[box->Tag] = box->Color32();
    } else if (sender == UStyleCmbBx) {
        const int i = UStyleCmbBx->ItemIndex();
        if (i >= 0)
            w[cpUnderline] = kUnderlines[i].Code;
    } else if (sender == IntervalTypeCmbBx || sender == LocatTypeCmbBx) {
        const bool spacing = sender == IntervalTypeCmbBx;
        const int prop = spacing ? cpSpacing : cpVertOffset;
        const int32_t fallback = spacing ? 20 : 3;
        const int32_t current = w[prop] == PropUndefined ? 0 : std::abs(w[prop]);
        // Choosing a direction keeps the amount and sets the sign: compressed by 40 (-40) becomes
        // expanded by 40. From zero or undefined it starts at 20 twentieths, which is 1 pt, for
        // spacing and at 3 pt for location. Normal stores 0, so the earlier amount is gone after
        // it.
        const int32_t magnitude = current ? current : fallback;
        switch (static_cast<TComboBox*>(sender)->ItemIndex()) {
        case 0: w[prop] = 0; break;
        case 1: w[prop] = magnitude; break;
        case 2: w[prop] = -magnitude; break;
        default: break;
        }
    } else if (auto* box = dynamic_cast<TCheckBox*>(sender)) {
        CheckBoxChange(box);
    }
    RefreshControls(sender);
}

// Copies Work as it stands, including the language that Result leaves undefined.
void TFontFormatForm::CopyRecord()
{
    FormatBrush().CharFormat = Work;
    FormatBrush().CharFormatCopied = true;
    DialogHooks().InvalidateCommandStates();
}

bool TFontFormatForm::PasteRecord()
{
    if (!FormatBrush().CharFormatCopied)
        return false;
    // The whole record is replaced, so FontName must be derived anew, or the old name would be
    // shown and resolved again on OK. The controls are not refreshed here.
    Work = FormatBrush().CharFormat;
    FontName.clear();
    if (Work[cpFont] != PropUndefined)
        if (TRegFont* f = RegFontOfHandle(Work[cpFont]))
            FontName = f->Name;
    return true;
}

void TFontFormatForm::ClearControl(TControl* c)
{
    if (!c)
        return;
    // Controls with the same Tag are cleared together, such as the font edit and the font list.
    const int prop = int(c->Tag);
    if (prop < 0 || prop >= CharPropCount)
        return;
    Work[prop] = PropUndefined;
    // With the name left in place, the refresh would put it back into the edit and ValidateDialog
    // would turn it into a font again.
    if (prop == cpFont)
        FontName.clear();
    RefreshControls();
}

void TFontFormatForm::TabChange()
{
    // The preview stands below the pages; it only needs redrawing.
    PreviewImg->Invalidate();
}

// ---- showing --------------------------------------------------------------------------------------------

void TFontFormatForm::RefreshControls(TObject* except)
{
    // Before the constructor is done, the control pointers used below may still be null.
    if (!FBuilt)
        return;
    // Stays set until the last control is updated, to mark these changes as the dialog's own. An
    // early return added in between would leave it set.
    Refreshing = true;
    const int32_t* w = Work.P;
    const bool flag1 = Flags & ffUndefinedAllowed;
    if (except != FontEdt)
        FontEdt->SetText(FontName);
    {
        const auto& items = FontLstBx->Items();
        auto it = std::find(items.begin(), items.end(), FontName);
        FontLstBx->SetItemIndex(it == items.end() ? -1 : int(it - items.begin()));
    }
    if (except != FontSizeEdt)
        ShowNumberOrEmpty(FontSizeEdt, Times5(w[cpSize]), w[cpSize] == PropUndefined);
    {
        const auto& sizes = StandardFontSizes();
        // Only an exact match selects a row, so a size between the standard ones leaves the list
        // without a selection.
        auto it = std::find(sizes.begin(), sizes.end(), w[cpSize]);
        FontSizeLstBx->SetItemIndex(it == sizes.end() ? -1 : int(it - sizes.begin()));
    }
    ColorCmbBx->SetColor32(w[cpColor] == PropUndefined ? ColorNone : w[cpColor]);
    HiliteCmbBx->SetColor32(w[cpHighlight] == PropUndefined ? ColorNone : w[cpHighlight]);
    UColorCmbBx->SetColor32(w[cpUnderlineColor] == PropUndefined ? ColorNone : w[cpUnderlineColor]);
    // The automatic underline colour is displayed as the font's own colour, or as the window text
    // colour when that is automatic or undefined.
    UColorCmbBx->Pal()->SpecialDisplayColors[0] =
        w[cpColor] == PropUndefined || w[cpColor] == ColorAuto ? int32_t(clWindowText) : w[cpColor];
    // An underline colour can be chosen only with an underline present, unless undefined values
    // are allowed: then it can be set while the style is left open.
    UColorCmbBx->SetEnabled(flag1 || (w[cpUnderline] != PropUndefined && w[cpUnderline] != ulNone));
    UStyleCmbBx->SetItemIndex(w[cpUnderline] == PropUndefined ? -1 : UnderlineItemOf(w[cpUnderline]));
    UStyleCmbBx->Invalidate();
    for (TCheckBox* b : {BChkBx, IChkBx, StrikeChkBx, DblStrikeChkBx, SmallCapsChkBx, AllCapsChkBx, ShadChkBx,
                         OutlChkBx, EmbossChkBx, EngraveChkBx})
        b->SetState(CheckStateOf(w[b->Tag]));
    const int32_t script = w[cpVertScript];
    SupChkBx->SetState(script == PropUndefined ? cbGrayed : script == 1 ? cbChecked : cbUnchecked);
    SubChkBx->SetState(script == PropUndefined ? cbGrayed : script == 2 ? cbChecked : cbUnchecked);
    if (except != CharScaleUpDnEdt)
        ShowNumberOrEmpty(CharScaleUpDnEdt, w[cpScale], w[cpScale] == PropUndefined);
    const int32_t spacing = w[cpSpacing];
    IntervalTypeCmbBx->SetItemIndex(spacing == PropUndefined ? -1 : spacing == 0 ? 0 : spacing > 0 ? 1 : 2);
    // Zero is shown as an empty edit, with "Normal" in the type box. Location and kerning do the
    // same, and ValidateDialog has to accept exactly these empty edits. A compressed value keeps
    // its sign: -40 is shown as -200 hundredths.
    if (except != IntervalValUpDnEdt)
        ShowNumberOrEmpty(IntervalValUpDnEdt, Times5(spacing), spacing == PropUndefined || spacing == 0);
    const int32_t offset = w[cpVertOffset];
    LocatTypeCmbBx->SetItemIndex(offset == PropUndefined ? -1 : offset == 0 ? 0 : offset > 0 ? 1 : 2);
    if (except != LocatValUpDnEdt)
        ShowNumberOrEmpty(LocatValUpDnEdt, offset, offset == PropUndefined || offset == 0);
    const int32_t kern = w[cpKerning];
    if (except != KernEdt)
        ShowNumberOrEmpty(KernEdt, Times5(kern), kern == PropUndefined || kern == 0);
    KernChkBx->SetState(kern == PropUndefined ? cbGrayed : kern ? cbChecked : cbUnchecked);
    PasteBtn->SetEnabled(FormatBrush().CharFormatCopied);
    PreviewImg->Invalidate();
    Refreshing = false;
}

void TFontFormatForm::DrawUnderlineItem(int index, HDC dc, const RECT& r, UINT state)
{
    // The row is filled before the index is checked, so a box without a selection still gets its
    // background.
    const COLORREF text = FillOwnerDrawnRow(dc, r, state);
    if (index < 0 || index >= UnderlineCodeCount)
        return;
    const TUnderlineItem& item = kUnderlines[index];
    if (item.Text) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, text);
        RECT t{r.left + 4, r.top, r.right, r.bottom};
        DrawTextW(dc, item.Text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    const int code = item.Code;
    // The code is read as bits: 16 asks for the heavy pen and the low four bits give the pattern.
    // Bit 32 means long dashes for the dash pattern and a second line for the wave. The thick
    // single line is tested by its own code.
    const bool heavy = code & 16;
    const int base = code & 15;
    const int thick = heavy || code == ulThick ? 3 : 1;
    const int x0 = r.left + 4, x1 = r.right - 4, y = (r.top + r.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, thick, text);
    HGDIOBJ old = SelectObject(dc, pen);
    // Repeats a dash, a gap and then each dot with its own gap, cut off at x1. With on 6, off 3
    // and one dot of 1, the dashes start at 0 and 13 and the dot at 9. The sum of on and off must
    // be above zero or the loop would not end.
    auto dashes = [&](int on, int off, const std::vector<int>& dots, int yy) {
        int x = x0;
        while (x < x1) {
            MoveToEx(dc, x, yy, nullptr);
            LineTo(dc, std::min(x1, x + on), yy);
            x += on + off;
            for (int d : dots) {
                if (x >= x1)
                    break;
                MoveToEx(dc, x, yy, nullptr);
                LineTo(dc, std::min(x1, x + d), yy);
                x += d + off;
            }
        }
    };
    auto wave = [&](int yy) {
        MoveToEx(dc, x0, yy, nullptr);
        // A zigzag in steps of 3 pixels that alternates between 1 below and 2 above yy.
        for (int x = x0; x <= x1; x += 3)
            LineTo(dc, x, yy + ((x - x0) / 3 % 2 ? -2 : 1));
    };
    // A solid line is a single dash over the full width.
    if (code == ulSingle || code == ulThick)
        dashes(x1 - x0, 0, {}, y);
    else if (code == ulDouble) {
        dashes(x1 - x0, 0, {}, y - 2);
        dashes(x1 - x0, 0, {}, y + 1);
    } else if (base == ulDotted)
        dashes(thick, thick + 1, {}, y);
    else if (base == ulDash)
        dashes(code & 32 ? 12 : 6, 3, {}, y);
    else if (base == ulDashDot)
        dashes(6, 3, {thick}, y);
    else if (base == ulDashDotDot)
        dashes(6, 3, {thick, thick}, y);
    else if (base == ulWave) {
        if (code & 32) {
            wave(y - 2);
            wave(y + 2);
        } else
            wave(y);
    }
    // GDI needs the old pen back in the device context before the new one is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void TFontFormatForm::PaintPreview()
{
    std::u16string sample = Sample;
    // The sample falls back in turn to the selection, the font name and a fixed word. Trimming
    // comes after the selection step, so a caller's sample of spaces alone goes straight to the
    // font name.
    if (sample.empty())
        sample = SelectionSample();
    sample = Trim(sample);
    if (sample.empty())
        sample = FontName;
    if (sample.empty())
        sample = u"Preview";
    const int w = PreviewImg->Width(), h = PreviewImg->Height();
    HDC dc = PreviewImg->Canvas()->Handle();
    DrawFontPreview(dc, w, h, Work, sample, ColorToRGB(clWindow));
    RECT frame{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(ColorToRGB(clBtnShadow));
    FrameRect(dc, &frame, b);
    DeleteObject(b);
}

// ---- OK, copy, default ------------------------------------------------------------------------------------

bool TFontFormatForm::ValidateDialog()
{
    const std::u16string name = FontEdt->Text();
    // The check works on a copy, so a refused name leaves the handle in Work as it was.
    int32_t entry = Work[cpFont];
    // An empty name with an undefined font is skipped, which lets mixed fonts pass through OK
    // untouched.
    if (!name.empty() || entry != PropUndefined) {
        if (!EnsureFontManager().CheckFontName(entry, name, FontEdt->HandleAllocated() ? FontEdt->Handle() : nullptr)) {
            // The font edit may be on the page that is not showing, so it gets the focus only if
            // it can take it.
            if (FontEdt->CanFocus())
                FontEdt->SetFocus();
            return false;
        }
        Work[cpFont] = entry;
        FontName = name;
    }
    // Empty edits pass where they show an undefined (or, for the spacing,
    // position and kerning edits, a zero) value.
    const int32_t* w = Work.P;
    for (TValEdit* e : FEdits) {
        if (e->Text().empty()) {
            // These three show zero as empty, so an empty text is valid for them whatever Work
            // holds. An emptied size edit with 24 still in Work goes on to Validate instead.
            const bool zeroShownEmpty = e == IntervalValUpDnEdt || e == LocatValUpDnEdt || e == KernEdt;
            if (zeroShownEmpty || w[e->Tag] == PropUndefined)
                continue;
        }
        if (!e->Validate())
            return false;
    }
    return true;
}

// The dialog has no control for the language, so the result leaves it undefined instead of passing
// on a value the user never saw here.
TCharFormat TFontFormatForm::Result() const
{
    TCharFormat r = Work;
    r[cpLanguage] = PropUndefined;
    return r;
}

void TFontFormatForm::MakeDefault()
{
    const TCharFormat record = Result();
    // The callback captures nothing and gets the record through the untyped pointer. As record is
    // a local, the callback must run before this call returns. It formats the whole main text of
    // the document it is given.
    DialogHooks().ChangeDefaultTemplate(
        u"Do you want the current font settings to become the default font settings?",
        [](const void* arg, TDoc& doc) {
            TDocRange all{};
            GetMainTextRange(doc, all);
            PerformOperation(&doc, TOpFormatCharacters{.Range = &all, .Format = static_cast<const TCharFormat*>(arg)});
        },
        &record);
}

void TFontFormatForm::ButtonRowClick(TObject* sender)
{
    // The inherited handler runs first because it settles ModalResult; anything but mrOk needs no
    // checks here.
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    if (!ValidateDialog()) {
        // Taking the result back keeps the dialog open so the entry can be corrected.
        ModalResult = mrNone;
        return;
    }
    // The page is remembered only after an accepted OK, so Cancel leaves the earlier choice in
    // place.
    DialogRecall.FontPage = PageControl->ActivePageIndex();
}

bool ShowFontFormatDialog(TCharFormat& record, uint8_t flags, int helpTopic, const std::u16string& sample)
{
    // The form has no owner, so this pointer is what frees it, after the result has been read.
    std::unique_ptr<TFontFormatForm> f(new TFontFormatForm(nullptr, record, flags, helpTopic));
    f->Sample = sample;
    const bool ok = ShowDialog(*f) == mrOk;
    if (ok)
        record = f->Result();
    return ok;
}
