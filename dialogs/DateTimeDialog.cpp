/*
 * Turns date and time pictures into text or field instructions, and runs the two dialogs that
 * choose and edit those pictures. The main dialog works on a copy of the per-language records:
 * each change goes through ControlChange into that copy, and Refresh then rebuilds the list, the
 * selection and the button states from it. Only Store, called after OK, writes the copy back to
 * the program-wide formats, so Cancel leaves them as they were. The list rows, the edit preview
 * and their callers share FormatDateTimeForLanguage, which swaps names in the global
 * FormatSettings for the length of one call.
 */
#include "dialogs/DateTimeDialog.h"

#include <algorithm>

#include "document/Fields.h"
#include "foundation/ListRows.h"
#include "foundation/DialogWatch.h"
#include "foundation/Imaging.h"
#include "foundation/Languages.h"
#include "foundation/MsgIntf.h"
#include "foundation/NameTables.h"
#include "foundation/ServiceBitmap.h"
#include "foundation/Units.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Format.h"
#include "platform/LocaleInfo.h"
#include "platform/Unicode.h"
#include "platform/vcl/VclGraphics.h"


// Runs parallel to FieldCaseWords. The position is what the dialog stores in Flags[0] and what
// ChangeCase receives, so reordering one array alone would change the meaning of stored choices.
const char16_t* const FieldCaseNames[FieldCaseCount] = {u"Original case", u"Uppercase", u"Lowercase",
                                                        u"First capital", u"Title case"};
const char16_t* const FieldCaseWords[FieldCaseCount] = {u"", u"Upper", u"Lower", u"FirstCap", u"Caps"};

namespace {

constexpr int DateTimeHelpTopic = 8000;
constexpr int RegionalGlyph = 4;

// A run of exactly n "d" at i, outside quotes (the caller skips quotes).
size_t RunOf(std::u16string_view p, size_t i, char16_t c)
{
    // Counts the characters equal to c from i onwards and stops at the end of the picture, so an i
    // past the end gives 0.
    size_t n = 0;
    while (i + n < p.size() && p[i + n] == c)
        ++n;
    return n;
}

// Each line is an element, a tab and its explanation, kept as narrow text and converted to UTF-16
// when the memo is filled.
const char* const DateLegend[] = {
    "d\tday of month without leading zero (2, 27)",
    "dd\tday of month with leading zero (02, 27)",
    "ddd\tday of week, three-letter abbreviation (Tue, Sat)",
    "dddd\tday of week, full name (Tuesday, Saturday)",
    "M\tmonth without leading zero (2, 11)",
    "MM\tmonth with leading zero (02, 11)",
    "MMM\tmonth, three-letter abbreviation (Feb, Nov)",
    "MMMM\tmonth, full name (February, November)",
    "y\tyear, last two digits without leading zero (4, 17)",
    "yy\tyear, last two digits with leading zero (04, 17)",
    "yyyy\tyear, four digits (2008, 2017)",
};
const char* const TimeLegend[] = {
    "h\thours, 12-hour clock, no leading zero (2, 11)",
    "hh\thours, 12-hour clock, leading zero (02, 11)",
    "H\thours, 24-hour clock, no leading zero (2, 23)",
    "HH\thours, 24-hour clock, leading zero (02, 23)",
    "m\tminutes, no leading zero (7, 42)",
    "mm\tminutes, leading zero (07, 42)",
    "s\tseconds, no leading zero (5, 35)",
    "ss\tseconds, leading zero (05, 35)",
    "t\tone-character time marker (A or P)",
    "tt\tmulti-character time marker (AM or PM)",
};

} // namespace

// Index 0 and values outside the list return an unchanged copy, so a bad index never reaches
// ChangeCase.
std::u16string ApplyFieldCase(std::u16string_view text, int caseIndex)
{
    return caseIndex > 0 && caseIndex < FieldCaseCount ? ChangeCase(text, caseIndex) : std::u16string(text);
}

std::u16string ExpandDatePlaceholders(std::u16string_view p)
{
    std::u16string out;
    for (size_t i = 0; i < p.size();) {
        // Quoted text is copied whole, quotes included, so a "ddddd" inside it stays literal. A
        // quote that is never closed takes the rest of the picture with it.
        if (p[i] == u'\'') {
            const size_t e = p.find(u'\'', i + 1);
            const size_t end = e == std::u16string_view::npos ? p.size() : e + 1;
            out += p.substr(i, end - i);
            i = end;
            continue;
        }
        const size_t n = (p[i] == u'd' || p[i] == u'D') ? RunOf(p, i, p[i]) : 0;
        // Five letters give the short picture and six the long one; "ddddd HH:mm" becomes the
        // session's short date picture followed by " HH:mm". Shorter runs such as "dddd" are
        // ordinary day elements and are copied below one character at a time.
        if (n == 5 || n == 6) {
            std::u16string regional = GetSessionDatePicture(n == 6);
            // The regional pictures' time marker reads "am/pm" in a field.
            for (size_t k; (k = regional.find(u"AM/PM")) != std::u16string::npos;)
                regional.replace(k, 5, u"am/pm");
            out += regional;
            i += n;
            continue;
        }
        out += p[i++];
    }
    return out;
}

std::u16string FormatDateTimeForLanguage(std::u16string_view picture, TDateTime moment, int32_t language)
{
    // FormatSettings is global, so the whole of it is saved and put back after formatting. Only
    // the month names, day names and AM/PM strings are replaced; the other settings stay the
    // session's while the text is built.
    const TFormatSettings saved = FormatSettings;
    const TFormatSettings names = GetLanguageDateNames(uint32_t(language));
    FormatSettings.ShortMonthNames = names.ShortMonthNames;
    FormatSettings.LongMonthNames = names.LongMonthNames;
    FormatSettings.ShortDayNames = names.ShortDayNames;
    FormatSettings.LongDayNames = names.LongDayNames;
    FormatSettings.TimeAMString = names.TimeAMString;
    FormatSettings.TimePMString = names.TimePMString;
    std::u16string text = FormatWordDatePicture(ExpandDatePlaceholders(picture), moment);
    FormatSettings = saved;
    return text;
}

std::u16string DateFieldInstruction(std::u16string_view picture, int caseIndex)
{
    // With caseIndex 1 the instruction ends in \* Upper after the quoted picture. Placeholders are
    // expanded before escaping, so the regional picture's own characters are escaped too. Index 0
    // or one outside the list adds no case switch.
    std::u16string s = u"\\@ \"" + EscapeFieldArgument(ExpandDatePlaceholders(picture)) + u"\"";
    if (caseIndex > 0 && caseIndex < FieldCaseCount)
        s += u" \\* " + std::u16string(FieldCaseWords[caseIndex]);
    return s;
}

// ---- Date & Time -------------------------------------------------------------------------------

TDateTimeForm::TDateTimeForm(TComponent* AOwner, int32_t language)
    : TFormatDlgForm(AOwner, u"Date & Time", DateTimeHelpTopic)
{
    // Copies the records themselves, not pointers to them, so edits in the dialog do not touch the
    // program's formats before Store.
    for (const auto& item : DateTimeFormats().Items)
        Work.push_back(*item);
    // One moment serves all the rows for the life of the dialog, so refreshing the list does not
    // make the samples drift.
    FSample = Now();
    FMarkWidth = ScaleByUIFont(13);
    // The stored byte is limited to the last valid index, 4, because it selects an item in the
    // five-entry case list.
    CaseIndex = std::min<uint8_t>(DateTimeFormats().Flags[0], FieldCaseCount - 1);
    AutoUpdate = DateTimeFormats().Flags[1] != 0;

    FmtLstBx = new TListBox(this);
    FmtLstBx->SetParent(this);
    FmtLstBx->ItemHeight = ScaleByUIFont(16);
    FmtLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { FmtLstBxDrawItem(i, dc, r, state); };
    FmtLstBx->ShowHint = true;
    DefDateFmtBtn = NewButton(this, u"Default &Date");
    DefTimeFmtBtn = NewButton(this, u"Default &Time");
    EditBtn = NewButton(this, u"&Edit...");
    RestoreBtn = NewButton(this, u"&Restore...");
    LangCmbBx = NewLanguageList(this, false, language, FLanguages);
    FHistoryLength = GetLangManager().History.size();
    LangCmbBx->DropDownCount = 16;
    std::vector<std::u16string> cases(FieldCaseNames, FieldCaseNames + FieldCaseCount);
    CaseLstBx = NewList(this, 0, cases);
    AutoUpdateChkBx = NewCheck(this, u"&Update automatically", 0, false);

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"Available &formats:", FmtLstBx, 0, 0, 6, 1, ScaleByUIFont(300), ScaleByUIFont(260));
    grid.Add(DefDateFmtBtn, 1, 1);
    grid.Add(DefTimeFmtBtn, 2, 1);
    grid.Add(EditBtn, 3, 1);
    grid.Add(RestoreBtn, 4, 1);
    grid.SetRowStretch(5, 1);
    AddLabelledAbove(grid, u"&Language:", LangCmbBx, 7, 0, 1, 2);
    AddLabelledAbove(grid, u"F&ormatting:", CaseLstBx, 9, 0, 1, 2);
    grid.Add(AutoUpdateChkBx, 11, 0, 1, 2);
    PlaceContent(grid);

    // The document's language, else the session's, else the first.
    int chosen = -1;
    // The test on chosen ends the search at the first match, so the session's language is looked
    // for only when the language passed in is not in the list.
    for (int32_t want : {language, int32_t(UserDefaultLanguage())})
        for (size_t i = 0; i < FLanguages.size() && chosen < 0; ++i)
            if (FLanguages[i] == want)
                chosen = int(i);
    Refreshing = true;
    // The language must be selected before the first refresh, because Info finds its record
    // through the item selected here. Without a match the first language is taken, and an empty
    // list gets no selection.
    LangCmbBx->SetItemIndex(FLanguages.empty() ? -1 : std::max(chosen, 0));
    CaseLstBx->SetItemIndex(CaseIndex);
    AutoUpdateChkBx->SetChecked(AutoUpdate);
    Refreshing = false;
    RefreshOnLastUsedFormat();
    // The call above moves the selection after its own refresh has set FIsTime and the buttons.
    // This second pass keeps the selected row and brings them into line with it.
    Refresh();

    for (TObject* c : std::initializer_list<TObject*>{DefDateFmtBtn, DefTimeFmtBtn, EditBtn, RestoreBtn,
                                                      AutoUpdateChkBx})
        static_cast<TControl*>(c)->OnClick = [this](TObject* s) { ControlChange(s); };
    FmtLstBx->OnChange = [this](TObject* s) { ControlChange(s); };
    // A double-click takes the same route as the dialog's buttons, so the check for a selected
    // format in ButtonRowClick applies to it as well.
    FmtLstBx->OnDblClick = [this](TObject* s) { ButtonRowClick(s); };
    FmtLstBx->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
        const std::u16string hint = HintAt(x, y);
        if (hint != FmtLstBx->Hint)
            FmtLstBx->Hint = hint;
    };
    LangCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    CaseLstBx->OnChange = [this](TObject* s) { ControlChange(s); };
    SetActiveControl(FmtLstBx);
}

int32_t TDateTimeForm::Language() const
{
    const int i = LangCmbBx->ItemIndex();
    return i >= 0 && size_t(i) < FLanguages.size() ? FLanguages[size_t(i)] : int32_t(UserDefaultLanguage());
}

// Finds the selected language's record or appends one with no overrides and -1 for its numbers, so
// the caller gets a record in either case. The reference points into Work: it must not be used
// after a record has been added or erased.
TLangDateTimeFormatInfo& TDateTimeForm::Info()
{
    const int32_t language = Language();
    for (TLangDateTimeFormatInfo& i : Work)
        if (i.Language == language)
            return i;
    Work.emplace_back(language, std::vector<std::u16string>(), -1, -1, -1);
    return Work.back();
}

// A row's position is not its format number. The number comes from the entry in FFormats, which
// Refresh fills in the same order as the list box items.
int TDateTimeForm::SelectedNumber() const
{
    const int i = FmtLstBx->ItemIndex();
    return i >= 0 && size_t(i) < FFormats.size() ? FFormats[size_t(i)].Number : -1;
}

void TDateTimeForm::Refresh()
{
    TLangDateTimeFormatInfo& info = Info();
    FFormats = DateTimeFormatList(info, 3, false);
    std::vector<std::u16string> items;
    for (const TDateTimeFormatEntry& e : FFormats)
        items.push_back(ApplyFieldCase(FormatDateTimeForLanguage(e.Text, FSample, info.Language), CaseIndex));
    // The row is read before the items are replaced, then limited to the new list: row 12 in a
    // list that now has 8 items becomes row 7, and no selection (-1) becomes row 0. A list with
    // items therefore always ends up with a selection.
    const int keep = FmtLstBx->ItemIndex();
    FmtLstBx->SetItems(items);
    FmtLstBx->SetItemIndex(items.empty() ? -1 : std::clamp(keep, 0, int(items.size()) - 1));
    // Format numbers run through the dates first and then the times. With 10 date formats, 0 to 9
    // are dates and 10 is the first time; -1, no selection, counts as not a time and leaves both
    // default buttons disabled.
    const int dates = DateFormatCount(info.Group());
    const int number = SelectedNumber();
    FIsTime = number >= dates;
    DefDateFmtBtn->SetEnabled(number >= 0 && !FIsTime && number != info.DefDate);
    DefTimeFmtBtn->SetEnabled(number >= 0 && FIsTime && number != info.DefTime);
    // Numbers 0 and 1 are the short and long date of the regional settings, which cannot be edited
    // here.
    EditBtn->SetEnabled(number > 1);
    RestoreBtn->SetEnabled(HasUserDateTimeData(info));
    FmtLstBx->Invalidate();
}

void TDateTimeForm::FmtLstBxDrawItem(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, r, selected);
    // The background is already painted at this point, so a row without an entry in FFormats is
    // left blank.
    if (index < 0 || size_t(index) >= FFormats.size())
        return;
    const TLangDateTimeFormatInfo& info = Info();
    const int number = FFormats[size_t(index)].Number;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(selected ? clHighlightText : clWindowText));
    const char16_t* mark = number == info.DefDate ? u"D" : number == info.DefTime ? u"T" : nullptr;
    if (mark) {
        // The bold font is derived from the one already selected into the DC, so it keeps its face
        // and size. The old font has to be selected back before the deletion, since GDI fonts must
        // not be deleted while a DC holds them.
        LOGFONTW lf{};
        GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        HFONT bold = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, bold);
        RECT m{r.left, r.top, r.left + FMarkWidth, r.bottom};
        DrawTextW(dc, mark, 1, &m, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteObject(bold);
    }
    // Marks the two regional formats in the second column. The glyph is fetched for the row's
    // background colour, and the bitmap is deleted here after drawing.
    if (number <= 1) {
        if (TBitmap* glyph = GetSharedGlyph(RegionalGlyph, ColorToRGB(selected ? clHighlight : clWindow))) {
            const int size = ScaleByDpi(11);
            const int top = r.top + (r.bottom - r.top - size) / 2;
            TControlCanvas canvas(dc);
            canvas.StretchDraw(RECT{r.left + FMarkWidth, top, r.left + FMarkWidth + size, top + size}, glyph);
            delete glyph;
        }
    }
    const std::u16string& text = FmtLstBx->Items()[size_t(index)];
    // The text starts after both mark columns and a small gap: with a mark width of 13 and a gap
    // of 2, 28 pixels from the row's left edge.
    RECT t{r.left + 2 * FMarkWidth + ScaleByUIFont(2), r.top, r.right, r.bottom};
    DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Uses the same two columns as the row painter: with a mark width of 13, x from 0 to 12 is the D
// or T mark and 13 to 25 the regional glyph. Over the text, or over a row without a mark, the hint
// is empty.
std::u16string TDateTimeForm::HintAt(int x, int y) const
{
    const int index = FmtLstBx->ItemAtPos(POINT{x, y});
    if (index < 0 || size_t(index) >= FFormats.size())
        return {};
    const int number = FFormats[size_t(index)].Number;
    const TLangDateTimeFormatInfo& info = const_cast<TDateTimeForm*>(this)->Info();
    if (x < FMarkWidth) {
        if (number == info.DefDate)
            return u"Default date format for the selected language";
        if (number == info.DefTime)
            return u"Default time format for the selected language";
    } else if (x < 2 * FMarkWidth) {
        if (number == 0)
            return u"\"Short Date\" format from the regional settings";
        if (number == 1)
            return u"\"Long Date\" format from the regional settings";
    }
    return {};
}

// Applies one control's change to the working copy and then refreshes everything. The sender tests
// repeat the conditions under which Refresh enables the buttons, so a call that does not fit the
// selected format changes no record.
void TDateTimeForm::ControlChange(TObject* sender)
{
    if (Refreshing)
        return;
    TLangDateTimeFormatInfo& info = Info();
    const int number = SelectedNumber();
    if (sender == DefDateFmtBtn && number >= 0 && !FIsTime) {
        info.DefDate = number;
    } else if (sender == DefTimeFmtBtn && number >= 0 && FIsTime) {
        info.DefTime = number;
    } else if (sender == EditBtn && number > 1) {
        // The picture is edited in a local string, so cancelling leaves the record alone. A result
        // equal to the built-in picture is stored as an empty override instead of a copy of it.
        std::u16string picture = info.FormatText(number);
        if (ShowEditDateFormatDialog(picture, FIsTime, info.Language) && size_t(number) < info.Overrides.size())
            info.Overrides[size_t(number)] = picture == BuiltInDateTimeFormat(info.Group(), number) ? u"" : picture;
    } else if (sender == RestoreBtn) {
        if (AskMessageBox("Do you want to restore the original date/time formats for the selected language?",
                          mkConfirmation, mbYes | mbNo) == mrYes) {
            // The language is copied first because info refers to an element of Work, which
            // remove_if may overwrite and erase may destroy. The whole record goes, including its
            // default marks and last-used number; the Refresh at the end makes a new one through
            // Info.
            const int32_t language = info.Language;
            Work.erase(std::remove_if(Work.begin(), Work.end(),
                                      [language](const TLangDateTimeFormatInfo& i) { return i.Language == language; }),
                       Work.end());
        }
    } else if (sender == CaseLstBx && CaseLstBx->ItemIndex() >= 0) {
        CaseIndex = uint8_t(CaseLstBx->ItemIndex());
    } else if (sender == AutoUpdateChkBx) {
        AutoUpdate = AutoUpdateChkBx->Checked();
    } else if (sender == LangCmbBx) {
        // The new language opens on its last-used format.
        Refreshing = true;
        // Empties the list so that the old language's row is not carried over by Refresh.
        // Refreshing is set meanwhile, so a change event from the list is ignored.
        FmtLstBx->SetItems({});
        Refreshing = false;
        RefreshOnLastUsedFormat();
    }
    Refresh();
}

void TDateTimeForm::RefreshOnLastUsedFormat()
{
    Refresh();
    // When no listed format has the stored number, for instance -1 in a new record, the selection
    // made by Refresh stays.
    const int last = Info().Third;
    for (size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i].Number == last)
            FmtLstBx->SetItemIndex(int(i));
}

void TDateTimeForm::ButtonRowClick(TObject* sender)
{
    // The base class goes first because it sets ModalResult. An OK without a selected format is
    // then withdrawn, so Store does not record -1 as the last-used format.
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult == mrOk && SelectedNumber() < 0)
        ModalResult = mrNone;
}

void TDateTimeForm::Store() const
{
    TDateTimeForm& self = const_cast<TDateTimeForm&>(*this);
    // This has to come before the copying below: it writes the last-used number into Work, and
    // Info may append a record there.
    self.Info().Third = SelectedNumber();
    TDateTimeFormatInfo& holder = DateTimeFormats();
    // The old records are destroyed and replaced by new copies, so pointers to them held from
    // before this call are no longer valid.
    holder.Items.clear();
    for (const TLangDateTimeFormatInfo& i : Work)
        holder.Items.push_back(std::make_unique<TLangDateTimeFormatInfo>(i));
    holder.Flags[0] = CaseIndex;
    holder.Flags[1] = AutoUpdate ? 1 : 0;
}

bool ShowDateTimeDialog(int32_t& language)
{
    std::unique_ptr<TDateTimeForm> f(new TDateTimeForm(nullptr, language));
    if (ShowDialog(*f) != mrOk)
        return false;
    // Both calls need the form alive, since the language is read from its combo box. On Cancel
    // neither runs and the caller's language keeps its value.
    f->Store();
    language = f->Language();
    return true;
}

// ---- Edit Date/Time Format ---------------------------------------------------------------------

TEditDateFmtForm::TEditDateFmtForm(TComponent* AOwner, const std::u16string& picture, bool time, int32_t language)
    : TFormatDlgForm(AOwner, u"Edit Date/Time Format", 0), FLanguage(language), FMoment(Now())
{
    FormatEdt = new TEdit(this);
    FormatEdt->SetParent(this);
    FormatEdt->SetMaxLength(100);
    PreviewEdt = new TEdit(this);
    PreviewEdt->SetParent(this);
    PreviewEdt->SetReadOnly(true);
    LegendMemo = new TMemo(this);
    LegendMemo->SetParent(this);
    LegendMemo->SetReadOnly(true);
    LegendMemo->ScrollBars = ssVertical;
    std::vector<std::u16string> lines;
    // A time format lists the time elements alone, while a date format lists both sets, as its
    // picture may also contain a time.
    if (!time)
        for (const char* l : DateLegend)
            lines.push_back(zrv::platform::Utf8ToUtf16(l));
    for (const char* l : TimeLegend)
        lines.push_back(zrv::platform::Utf8ToUtf16(l));
    lines.push_back(u"");
    lines.push_back(u"Note that the elements must be in uppercase or lowercase as shown.");
    lines.push_back(u"Characters that are enclosed in single quotation marks will appear in the same location and "
                    u"unchanged in the final date/time string.");
    LegendMemo->SetLines(lines);

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelledAbove(grid, u"&Format:", FormatEdt, 0, 0, 1, 1, ScaleByUIFont(360));
    grid.Add(NewLabel(this, u"Preview:"), 2, 0);
    grid.Add(PreviewEdt, 3, 0);
    AddLabelledAbove(grid, u"Use the following &elements to construct a date/time format:", LegendMemo, 4, 0, 1, 1,
                     ScaleByUIFont(360), ScaleByUIFont(180));
    PlaceContent(grid);
    FormatEdt->OnChange = [this](TObject*) { FormatEdtChange(); };
    FormatEdt->SetText(picture);
    // Fills the preview for the initial picture directly, without depending on SetText to raise
    // the change event.
    FormatEdtChange();
    SetActiveControl(FormatEdt);
}

void TEditDateFmtForm::FormatEdtChange()
{
    const std::u16string picture = FormatEdt->Text();
    // An empty picture clears the preview without going through the formatter.
    PreviewEdt->SetText(picture.empty() ? std::u16string() : FormatDateTimeForLanguage(picture, FMoment, FLanguage));
}

void TEditDateFmtForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    // OK with an empty picture is turned back after the base class has accepted it: the message is
    // shown, the focus returns to the edit box and the dialog stays open.
    if (ModalResult == mrOk && FormatEdt->Text().empty()) {
        ShowInformation("This value cannot be blank.");
        if (FormatEdt->CanFocus())
            FormatEdt->SetFocus();
        ModalResult = mrNone;
    }
}

bool ShowEditDateFormatDialog(std::u16string& picture, bool time, int32_t language)
{
    std::unique_ptr<TEditDateFmtForm> f(new TEditDateFmtForm(nullptr, picture, time, language));
    if (ShowDialog(*f) != mrOk)
        return false;
    // The caller's picture is written only here, so it is unchanged after Cancel.
    picture = f->FormatEdt->Text();
    return true;
}
