/*
 * Runs the modal dialog that inserts footnotes and endnotes or changes their settings, and a
 * smaller one that turns notes of one kind into the other. The form works on copies of the
 * caller's settings: ControlChange stores a control's value in the copy for the current kind, and
 * RefreshControls then shows that copy again. Finish checks the start number and sets the result,
 * and ShowNoteOptionsDialog copies the state back only after that, so cancelling leaves the
 * caller's values as they were. Converting is the exception, as it changes the document at once.
 * NoteBodiesOfStory tells both dialogs which notes exist.
 */
#include "dialogs/NoteOptions.h"

#include <algorithm>
#include <memory>

#include "dialogs/FontFormat.h"
#include "dialogs/PageSettings.h"
#include "dialogs/Symbols.h"
#include "document/Doc.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Fragment.h"
#include "editing/Editing.h"
#include "foundation/DialogWatch.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "platform/Font.h"


namespace {

// The number formats offered, in their order.
constexpr int32_t FormatCodes[] = {0, 1, 2, 3, 4, 9};
// The choices the dialog offers for a selection.
constexpr uint32_t NoteApplyMask = (1u << atWholeDocument) | (1u << atThisSection) | (1u << atSelectedSections);
// Serves both as the upper limit of the start number edit and as the clamp in RefreshControls. The
// two have to agree, or the dialog could show a number that its own validation refuses.
constexpr int32_t MaxStart = 16383;

// "1, 2, 3, 4, 5, 6, 7, ..." in a number format.
std::u16string FormatSample(int32_t code)
{
    std::u16string s;
    // Each number brings its own comma, the seventh too, so the dots can follow directly.
    for (int32_t i = 1; i <= 7; ++i)
        s += FormatNumberByWordCode(i, code) + u", ";
    return s + u"...";
}

// Codes 0 to 4 are used unchanged as the edit's number style. Any other code, such as 9 from the
// list above or a negative one, gives the symbol style.
uint8_t NumberStyleOf(int32_t code) { return code >= 0 && code <= 4 ? uint8_t(code) : uint8_t(vsNoteSymbols); }

// Whether the selection (or the caret) lies in the main text only.
bool SelectionInMainText(TDoc& doc)
{
    const TCompoundFragment& sel = SelectionRanges(doc);
    // Without a selected range the caret's paragraph decides.
    if (IsCollapsedFragment(&sel))
        return doc.StoryOfParagraph(CaretOf(doc).Par) == stMain;
    // Only the two end paragraphs of a range are examined, and one end outside the main text is
    // enough to give false for the whole selection.
    for (int i = 0; i < sel.Count(); ++i) {
        const TDocRange r = sel.GetRange(i);
        if (doc.StoryOfParagraph(r.Start.Par) != stMain || doc.StoryOfParagraph(r.End.Par) != stMain)
            return false;
    }
    return true;
}

} // namespace

// Walks the story paragraph by paragraph and looks for a note body that begins at the very start
// of each one. The pointers refer to fields of the document, so the list is meant for use before
// the document is edited again.
std::vector<TField*> NoteBodiesOfStory(TDoc& doc, int story)
{
    std::vector<TField*> out;
    // An empty story returns here, before its first and last paragraph are asked for.
    if (doc.StorySize[story] <= 0)
        return out;
    // The result is not used; the call is made for its effect on the field index before the marker
    // lookups below.
    FieldIndexOf(doc);
    const int32_t first = doc.StoryFirstParagraph(story), last = doc.StoryLastParagraph(story);
    for (int32_t p = first; p <= last;) {
        TField* body = FindMarkerOfKindAt(doc, TDocPos{p, 0, 0, 0}, mkNoteBody);
        if (!body) {
            ++p;
            continue;
        }
        out.push_back(body);
        // Goes on after the paragraph in which the body ends: a body in paragraphs 5 to 7
        // continues the search at 8. Taking at least p + 1 makes the loop advance whatever range
        // comes back.
        p = std::max(p + 1, GetFieldRange(doc, *body).End.Par + 1);
    }
    return out;
}

// ---- Footnote & Endnote ------------------------------------------------------------------------------------

TFootnoteForm::TFootnoteForm(TComponent* AOwner, TDoc* doc, const TNoteSettings& footnotes,
                             const TNoteSettings& endnotes, bool optionsMode, bool sectionMode,
                             const TInsertNote_Options& options)
    : TFormatDlgForm(AOwner, u"Footnote & Endnote", 37600), Doc(doc), Options(options),
      Kind(options.Story == 2 ? 2 : 1), OptionsMode(optionsMode), SectionMode(sectionMode)
{
    Notes[0] = footnotes;
    Notes[1] = endnotes;
    // The numbering list has two entries for endnotes, so a stored 2 would match no item.
    if (Notes[1].Restart == 2)
        Notes[1].Restart = 0; // endnotes never restart by page

    // Insert mode uses button set 7, the other two modes 6. The code below relies on an OK button
    // being there in insert mode, where it disables InsertBtn without a null test, and allows for
    // its absence in the others.
    FButtons->ButtonSet = optionsMode || sectionMode ? 6 : 7;
    FootRBtn = NewRadio(this, u"&Footnotes:");
    EndRBtn = NewRadio(this, u"&Endnotes:");
    FootLocCmbBx = NewList(this, 0, {u"Bottom of page", u"Below text"});
    EndLocCmbBx = NewList(this, 0, {u"End of section", u"End of document"});
    std::vector<std::u16string> formats;
    // The samples follow the order of FormatCodes because ControlChange and RefreshControls use
    // the item index as an index into that array.
    for (int32_t code : FormatCodes)
        formats.push_back(FormatSample(code));
    FormatCmbBx = NewList(this, 0, formats);
    FormatCmbBx->SetWidth(ScaleByUIFont(180));
    StartEdt = NewNumber(this, 0, 1, MaxStart, 0, u"", 1);
    // Left empty here, since its entries depend on the kind of note and RefreshControls fills them
    // in.
    NumberingCmbBx = NewList(this, 0, {});
    MarkEdt = new TEdit(this);
    MarkEdt->SetParent(this);
    MarkLbl = NewLabel(this, u"&Custom mark:", MarkEdt);
    SymbolBtn = NewButton(this, u"&Symbol...");
    FontBtn = NewButton(this, u"F&ont...");
    ConvertBtn = NewButton(this, u"Con&vert...");
    ApplyToCmbBx = NewList(this, 0, {});
    ApplyToLbl = NewLabel(this, u"A&pply to:", ApplyToCmbBx);

    TLayoutGrid grid(ScaleByUIFont(6));
    TGroupBox* location = NewGroup(this, u"Location");
    grid.Add(location, 0, 0, 1, 3, 0, ScaleByUIFont(70));
    TGroupBox* format = NewGroup(this, u"Format");
    // Insert mode gets 30 units more height (134 against 104) for the row with the custom mark.
    grid.Add(format, 1, 0, 1, 3, 0, SectionMode || OptionsMode ? ScaleByUIFont(104) : ScaleByUIFont(134));
    int row = 2;
    if (!SectionMode) {
        grid.Add(ApplyToLbl, row, 0);
        grid.Add(ApplyToCmbBx, row, 1, 1, 1, ScaleByUIFont(160));
        ++row;
    } else {
        ApplyToLbl->SetVisible(false);
        ApplyToCmbBx->SetVisible(false);
    }
    grid.SetColumnStretch(2, 1);
    grid.SetColumnMinimumWidth(1, ScaleByUIFont(230));
    std::vector<TButton*> rowButtons{FontBtn};
    if (!SectionMode)
        rowButtons.push_back(ConvertBtn);
    else
        ConvertBtn->SetVisible(false);
    PlaceContent(grid, rowButtons);
    {
        // These controls were created on the form and now move into the group. This has to follow
        // PlaceContent, because the inner grid is laid out from the group's width and height.
        for (TControl* c : std::initializer_list<TControl*>{FootRBtn, EndRBtn, FootLocCmbBx, EndLocCmbBx})
            c->SetParent(location);
        TLayoutGrid g(ScaleByUIFont(6), ScaleByUIFont(8));
        g.Add(FootRBtn, 0, 0);
        g.Add(FootLocCmbBx, 0, 1, 1, 1, ScaleByUIFont(170));
        g.Add(EndRBtn, 1, 0);
        g.Add(EndLocCmbBx, 1, 1, 1, 1, ScaleByUIFont(170));
        g.SetColumnStretch(2, 1);
        g.Apply(RECT{0, ScaleByUIFont(12), location->Width(), location->Height()});
    }
    {
        for (TControl* c : std::initializer_list<TControl*>{FormatCmbBx, StartEdt, NumberingCmbBx, MarkLbl, MarkEdt,
                                                            SymbolBtn})
            c->SetParent(format);
        TLayoutGrid g(ScaleByUIFont(6), ScaleByUIFont(8));
        AddLabelled(g, u"Number for&mat:", FormatCmbBx, 0, 0, 1, 2, ScaleByUIFont(190));
        AddLabelled(g, u"S&tart at:", StartEdt, 1, 0, 1, 1, ScaleByUIFont(80));
        AddLabelled(g, u"&Numbering:", NumberingCmbBx, 2, 0, 1, 2, ScaleByUIFont(190));
        if (!SectionMode && !OptionsMode) {
            g.Add(MarkLbl, 3, 0);
            g.Add(MarkEdt, 3, 1, 1, 1, ScaleByUIFont(80));
            g.Add(SymbolBtn, 3, 2, 1, 1, SymbolBtn->Width(), SymbolBtn->Height(), false);
        } else {
            // Hidden but still in use: the mark is loaded into MarkEdt below in all modes, and in
            // options mode WriteMark reads it from there again.
            for (TControl* c : std::initializer_list<TControl*>{MarkLbl, MarkEdt, SymbolBtn})
                c->SetVisible(false);
        }
        g.SetColumnStretch(3, 1);
        g.Apply(RECT{0, ScaleByUIFont(12), format->Width(), format->Height()});
        StartEdt->Loaded();
    }

    InsertBtn = FButtons->OkButton;
    ApplyBtn = FButtons->ApplyButton;
    if (InsertBtn) {
        InsertBtn->SetCaption(u"&Insert");
        // With no modal result of its own the button cannot close the form; Finish does that once
        // the start number has passed.
        InsertBtn->ModalResult = mrNone;
    }
    ApplyBtn->SetCaption(SectionMode ? u"OK" : u"&Apply");
    ApplyBtn->ModalResult = mrNone;
    // Without an Insert button the Enter key has to go to Apply.
    if (!InsertBtn)
        ApplyBtn->Default = true;

    // The parts offered, and what the selection allows.
    FillApplyToBox(ApplyToCmbBx, ApplyToCodes, doc, NoteApplyMask, -1);
    // A selection that touches a note, a header or another story rules out inserting, so the mark
    // controls and Insert are disabled. Apply stays enabled, as the settings can still be changed
    // from there.
    if (!OptionsMode && !SectionMode && doc && !SelectionInMainText(*doc)) {
        for (TControl* c : std::initializer_list<TControl*>{MarkLbl, MarkEdt, SymbolBtn, InsertBtn})
            c->SetEnabled(false);
    }
    // Converting needs at least one note of either kind; a null document counts as having none.
    ConvertBtn->SetEnabled(doc && (!NoteBodiesOfStory(*doc, stFootnotes).empty() ||
                                   !NoteBodiesOfStory(*doc, stEndnotes).empty()));

    // The custom mark the options bring.
    MarkEdt->SetText(Options.MarkText);
    // A font name in the options is what marks the custom mark as a symbol. WriteMark keeps to the
    // same rule by clearing the font of a typed mark.
    MarkIsSymbol = !Options.MarkFont.empty();
    MarkFont = Options.MarkFont;
    if (MarkIsSymbol)
        MarkEdt->Font()->SetName(MarkFont);

    FootRBtn->OnClick = [this](TObject* s) { ControlChange(s); };
    EndRBtn->OnClick = [this](TObject* s) { ControlChange(s); };
    // Double-clicking a kind is a shortcut for Insert and does nothing where that button is absent
    // or disabled.
    auto dbl = [this](TObject*) {
        if (InsertBtn && InsertBtn->Enabled())
            Finish(nrInsert);
    };
    FootRBtn->OnDblClick = dbl;
    EndRBtn->OnDblClick = dbl;
    for (TComboBox* c : {FootLocCmbBx, EndLocCmbBx, FormatCmbBx, NumberingCmbBx})
        c->OnChange = [this](TObject* s) { ControlChange(s); };
    StartEdt->OnValChange = [this](TObject* s) { ControlChange(s); };
    MarkEdt->OnChange = [this](TObject* s) { ControlChange(s); };
    SymbolBtn->OnClick = [this](TObject*) { SymbolClick(); };
    FontBtn->OnClick = [this](TObject*) { FontClick(); };
    ConvertBtn->OnClick = [this](TObject*) { ConvertClick(); };

    FBuilt = true;
    // Raised so that checking the kind and setting the two locations are not taken for choices by
    // the user.
    Refreshing = true;
    (Kind == 2 ? EndRBtn : FootRBtn)->SetChecked(true);
    // Positions 1 and 2 are items 0 and 1. A stored 0 is shown as 1 and a stored 3 as 2, but the
    // setting keeps its value until the user picks an item.
    FootLocCmbBx->SetItemIndex(std::clamp(Notes[0].Position, 1, 2) - 1);
    // Position 3 means the end of the document; every other value is shown as the end of the
    // section, for which ControlChange writes 0.
    EndLocCmbBx->SetItemIndex(Notes[1].Position == 3 ? 1 : 0);
    Refreshing = false;
    RefreshControls();
    SetActiveControl(Kind == 2 ? EndRBtn : FootRBtn);
}

// The item index is an index into ApplyToCodes. If nothing is selected, the whole document is
// meant.
int TFootnoteForm::ApplyTo() const
{
    const int i = ApplyToCmbBx->ItemIndex();
    return i >= 0 && i < int(ApplyToCodes.size()) ? ApplyToCodes[size_t(i)] : atWholeDocument;
}

void TFootnoteForm::ControlChange(TObject* sender)
{
    if (ChangesIgnored())
        return;
    // Fetched before the kind can change below. The two branches that set Kind do not use it, and
    // RefreshControls fetches the settings of the new kind itself.
    TNoteSettings& n = Current();
    if (sender == FootLocCmbBx && FootLocCmbBx->ItemIndex() >= 0) {
        // The locations have a list for each kind and so go to a fixed entry, unlike the shared
        // controls, which write to the current kind.
        Notes[0].Position = FootLocCmbBx->ItemIndex() + 1;
    } else if (sender == EndLocCmbBx && EndLocCmbBx->ItemIndex() >= 0) {
        Notes[1].Position = EndLocCmbBx->ItemIndex() == 0 ? 0 : 3;
    } else if (sender == FormatCmbBx && FormatCmbBx->ItemIndex() >= 0) {
        n.NumberFormat = FormatCodes[FormatCmbBx->ItemIndex()];
    } else if (sender == NumberingCmbBx && NumberingCmbBx->ItemIndex() >= 0) {
        // The item index is the stored value: 0 continuous, 1 restart in each section, 2 restart
        // on each page.
        n.Restart = uint8_t(NumberingCmbBx->ItemIndex());
    } else if (sender == StartEdt) {
        // Half-typed or invalid text leaves the last good number in place; Finish validates the
        // text itself before closing.
        if (!StartEdt->Text().empty() && StartEdt->IsValid())
            n.StartNumber = StartEdt->ParseText(StartEdt->Text());
    } else if (sender == FootRBtn && FootRBtn->Checked()) {
        Kind = 1;
    } else if (sender == EndRBtn && EndRBtn->Checked()) {
        Kind = 2;
    } else if (sender == MarkEdt) {
        // A typed mark is shown in the interface font.
        MarkEdt->Font()->Assign(*Font());
        MarkIsSymbol = false;
        MarkFont.clear();
    }
    RefreshControls(sender);
}

// Shows the settings of the current kind. The control passed as except is the one the user is
// working in; only StartEdt is spared for it, because rewriting its text would disturb typing.
void TFootnoteForm::RefreshControls(TObject* except)
{
    Refreshing = true;
    FootLocCmbBx->SetEnabled(Kind == 1);
    EndLocCmbBx->SetEnabled(Kind == 2);
    const TNoteSettings& n = Current();
    const auto f = std::find(std::begin(FormatCodes), std::end(FormatCodes), n.NumberFormat);
    // A format code that is not offered leaves the list without a selection.
    FormatCmbBx->SetItemIndex(f == std::end(FormatCodes) ? -1 : int(f - std::begin(FormatCodes)));
    if (except != StartEdt) {
        const uint8_t style = NumberStyleOf(n.NumberFormat);
        // Text in the old style need not be readable in the new one, so it is cleared before the
        // style changes, and SetValue below writes the number afresh.
        if (StartEdt->NumberStyle != style) {
            StartEdt->SetText(std::u16string());
            StartEdt->NumberStyle = style;
        }
        StartEdt->SetValue(std::clamp(n.StartNumber, 1, MaxStart));
    }
    // Built again at each refresh because restarting by page exists for footnotes only. It stands
    // last, so the other two keep the same index for both kinds.
    std::vector<std::u16string> numbering{u"Continuous", u"Restart each section"};
    if (Kind == 1)
        numbering.push_back(u"Restart each page");
    NumberingCmbBx->SetItems(numbering);
    NumberingCmbBx->SetItemIndex(n.Restart < numbering.size() ? int(n.Restart) : -1);
    Refreshing = false;
}

void TFootnoteForm::SymbolClick()
{
    TGeneralOptions* g = LiveOptions().General;
    // The picker opens on the font and symbol used last, kept in the general options, or on fixed
    // ones if there are no options.
    std::u16string font = g ? g->FtnCustomMarkFont : std::u16string(u"Wingdings");
    const int32_t start = g ? g->FtnCustMarkSymb : 61569;
    const int32_t code = ShowSymbolPicker(font, start, nullptr, 1);
    // Zero or less means nothing was picked, and both the mark and the remembered symbol stay as
    // they were.
    if (code <= 0)
        return;
    if (g) {
        g->FtnCustomMarkFont = font;
        g->FtnCustMarkSymb = std::clamp(code, 32, 65535);
    }
    // Without this, setting the text would reach ControlChange, which would treat the symbol as
    // typed and drop its font.
    Refreshing = true;
    MarkEdt->Font()->SetName(font);
    MarkEdt->SetText(std::u16string(1, char16_t(code)));
    Refreshing = false;
    MarkIsSymbol = true;
    MarkFont = font;
}

void TFootnoteForm::FontClick()
{
    // The chosen format goes straight into Options, so it reaches the caller only if the dialog is
    // accepted.
    TCharFormat& format = Kind == 2 ? Options.EndnoteRefFormat : Options.FootnoteRefFormat;
    ShowFontFormatDialog(format, ffUndefinedAllowed, 9000, StartEdt->Text());
}

void TFootnoteForm::ConvertClick()
{
    // The conversion is already done when the call returns, and cancelling this dialog does not
    // take it back, hence the new caption.
    if (Doc && ShowConvertNotesDialog(*Doc))
        FButtons->CancelButton->SetCaption(u"Close");
}

void TFootnoteForm::WriteMark()
{
    if (MarkIsSymbol) {
        Options.MarkText = MarkEdt->Text();
        Options.MarkFont = MarkFont;
    } else {
        Options.MarkText = MarkEdt->Text();
        Options.MarkFont.clear();
    }
}

void TFootnoteForm::Finish(int result)
{
    // On a bad start number the form stays open, because ModalResult is still mrNone.
    if (!StartEdt->Validate())
        return;
    Result = result;
    Options.Story = Kind;
    // Section mode has no mark controls, so the mark the options came with is left alone.
    if (!SectionMode)
        WriteMark();
    ModalResult = mrOk;
}

void TFootnoteForm::ButtonRowClick(TObject* sender)
{
    if (sender == FButtons->CancelButton)
        return;
    // Clears whatever the button set, which leaves closing to Finish.
    ModalResult = mrNone;
    if (sender == InsertBtn)
        Finish(nrInsert);
    else if (sender == ApplyBtn)
        Finish(nrApply);
    else
        Finish(InsertBtn && InsertBtn->Enabled() ? nrInsert : nrApply);
}

int ShowNoteOptionsDialog(TDoc* doc, TNoteSettings& footnotes, TNoteSettings& endnotes, int& applyTo,
                          bool optionsMode, bool sectionMode, TInsertNote_Options& options)
{
    std::unique_ptr<TFootnoteForm> f(
        new TFootnoteForm(nullptr, doc, footnotes, endnotes, optionsMode, sectionMode, options));
    if (ShowDialog(*f) != mrOk || f->Result == nrCancel)
        return nrCancel;
    footnotes = f->Notes[0];
    endnotes = f->Notes[1];
    options = f->Options;
    // In section mode the list is hidden and the caller's value stays.
    if (!sectionMode)
        applyTo = f->ApplyTo();
    return f->Result;
}

// ---- Convert Notes -----------------------------------------------------------------------------------------

TConvertNotesForm::TConvertNotesForm(TComponent* AOwner, TDoc& doc)
    : TFormatDlgForm(AOwner, u"Convert Notes", 37600), Doc(doc)
{
    ToEndRBtn = NewRadio(this, u"Convert all &footnotes to endnotes");
    ToFootRBtn = NewRadio(this, u"Convert all &endnotes to footnotes");
    SwapRBtn = NewRadio(this, u"&Swap footnotes and endnotes");
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(ToEndRBtn, 0, 0);
    grid.Add(ToFootRBtn, 1, 0);
    grid.Add(SwapRBtn, 2, 0);
    PlaceContent(grid);
    const bool foot = !NoteBodiesOfStory(doc, stFootnotes).empty();
    const bool end = !NoteBodiesOfStory(doc, stEndnotes).empty();
    ToEndRBtn->SetEnabled(foot);
    ToFootRBtn->SetEnabled(end);
    SwapRBtn->SetEnabled(foot && end);
    // Preselects a conversion that is possible. With no notes at all nothing is checked, and the
    // list of notes to convert stays empty.
    if (foot)
        ToEndRBtn->SetChecked(true);
    else if (end)
        ToFootRBtn->SetChecked(true);
}

// Swap passes both tests, so footnotes come first and endnotes after them. Just the notes are
// handed on, without a direction.
std::vector<TField*> TConvertNotesForm::NotesToConvert() const
{
    std::vector<TField*> notes;
    if (ToEndRBtn->Checked() || SwapRBtn->Checked())
        notes = NoteBodiesOfStory(Doc, stFootnotes);
    if (ToFootRBtn->Checked() || SwapRBtn->Checked()) {
        const std::vector<TField*> end = NoteBodiesOfStory(Doc, stEndnotes);
        notes.insert(notes.end(), end.begin(), end.end());
    }
    return notes;
}

bool ShowConvertNotesDialog(TDoc& doc)
{
    std::unique_ptr<TConvertNotesForm> f(new TConvertNotesForm(nullptr, doc));
    if (ShowDialog(*f) != mrOk)
        return false;
    // Collected before the conversion starts, while the form and its radio buttons still exist.
    const std::vector<TField*> notes = f->NotesToConvert();
    // Returning false here tells the calling dialog that the document is unchanged, so it keeps
    // its Cancel caption.
    if (notes.empty())
        return false;
    ConvertNotes(doc, notes);
    return true;
}
