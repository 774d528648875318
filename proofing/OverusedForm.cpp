/*
 * Runs the floating tool window that finds repeated words, counts word frequencies and finds
 * overlong sentences in the active document. The button handlers store the edited limits and flags
 * in the shared options, call the search or the frequency list, and turn the result into a
 * selection with the caret in view. UpdateControls brings the controls in line with the options
 * and the list, with FReady cleared so that its own changes don't count as clicks.
 * RefreshFrequencies recounts or only re-sorts the list, and the rows of the list box match the
 * list's entries by index. One form is kept in ProofingSession: it is created on first show,
 * hidden on close and deleted by FreeOverusedWordsForm.
 */
#include "proofing/OverusedForm.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/Selection.h"
#include "document/WordFrequencies.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "foundation/ListRows.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "platform/Unicode.h"
#include "foundation/Imaging.h"
#include "foundation/Languages.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/Input.h"
#include "proofing/Languages.h"
#include "proofing/OverusedData.h"
#include "proofing/OverusedSearch.h"
#include "proofing/ProofingSession.h"
#include "proofing/Spellcheck.h"
#include "proofing/WordForms.h"

namespace {

struct TToolButton {
    const char16_t* Hint;
    const char16_t* Glyph;
};
// Sort by text, sort by count, unwanted first, group forms, numerals, phrases.
constexpr TToolButton ToolButtons[6] = {
    {u"Sort in alphabetical order", u"A\u2193"}, {u"Sort by frequency", u"9\u2193"},
    {u"Bring unwanted words to top", u"!"},      {u"Group inflected forms", u"\u2248"},
    {u"Report numerals", u"12"},                 {u"Report phrases", u"\u201C\u201D"},
};

// A reference into the live options holder, so an assignment through it changes the program's
// settings at once.
TOverusedWordsOptions& Settings()
{
    return GetOptionsHolder()->Overused;
}

uint8_t Flags()
{
    return uint8_t(Settings().Flags);
}

// Changes one bit and leaves the others as they are: with flags 5, switching bit 4 off gives 1 and
// switching bit 2 on gives 7.
void SetFlag(uint8_t bit, bool on)
{
    Settings().Flags = on ? (Settings().Flags | bit) : (Settings().Flags & ~int32_t(bit));
}

TDoc* ActiveDoc()
{
    return ProofingServices.ActiveDocument();
}

// The mode call is a toggle, so it is made only when a header or footer is being edited; otherwise
// it would enter the mode instead of leaving it.
void LeaveHeaderFooter(TDoc& doc)
{
    if (IsEditingHeaderFooter(doc))
        ToggleHeaderFooterMode(doc, nullptr, -1);
}

std::u16string LanguageName(int32_t language)
{
    return GetLanguageName(language);
}

// Takes position and size in unscaled design units and scales each by the UI font, so callers must
// not scale them first.
void Place(TControl* c, TWinControl* parent, int x, int y, int w, int h)
{
    c->SetParent(parent);
    c->SetBounds(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(w), ScaleByUIFont(h));
}

TButton* MakeButton(TComponent* owner, TWinControl* parent, const char16_t* caption, int x, int y, int w)
{
    auto* b = new TButton(owner);
    Place(b, parent, x, y, w, 25);
    b->SetCaption(caption);
    return b;
}

// A labelled whole-number edit at the top of a page; the label's access key
// focuses the edit.
TUpDownEdit* MakeNumberRow(TComponent* owner, TWinControl* page, TLabel*& label, const char16_t* caption, int min,
                           int max)
{
    label = new TLabel(owner);
    Place(label, page, 10, 14, 220, 16);
    label->SetCaption(caption);
    auto* edit = new TUpDownEdit(owner);
    Place(edit, page, 240, 10, 60, 22);
    edit->Min = min;
    edit->Max = max;
    edit->Increment = 1;
    edit->SetSepDigits(0);
    // Called last, once the limits, the increment and the digit separator are set, because the
    // edit is built in code.
    edit->Loaded();
    label->FocusControl = edit;
    return edit;
}

// Selects one place with the anchor at its end and the caret at its start. FindOccurrenceClick
// compares the starts of places with the caret, so a caret left at the end would make Previous
// find the same place again.
void SelectPlace(TDoc& doc, const TWordPlace& p, int scroll)
{
    TDocRange r{};
    SetDocRangeInPar(p.Par, p.Start, p.End, r);
    SetSelectionRanges(doc, {r});
    doc.SelAnchor = r.End;
    CaretOf(doc) = r.Start;
    if (doc.View)
        ScrollToCaret(doc, scroll);
    SelectionChanged(doc);
    ProofingServices.RepaintDocument(doc);
}

} // namespace

// Builds the three pages in code, then wires the handlers, and loads the stored limits before
// FReady is set. The order in which the pages are created gives their indexes: 0 repetitions, 1
// frequencies, 2 sentences; BrowseOverused depends on it.
TOverusedWordsForm::TOverusedWordsForm(TComponent* AOwner)
    : TFloatingNonModalForm(AOwner), FList(std::make_unique<TFrequencyList>())
{
    SetCaption(u"Overused Words");
    SetHelpTopic(20020);
    FormStyle = fsStayOnTop;
    SetClientSize(ScaleByUIFont(470), ScaleByUIFont(262));
    Pages = new TPageControl(this);
    Place(Pages, this, 6, 6, 458, 216);
    RepetitionsPage = new TTabSheet(this);
    RepetitionsPage->SetPageControl(Pages);
    RepetitionsPage->SetCaption(u" Repetitions ");
    FrequenciesPage = new TTabSheet(this);
    FrequenciesPage->SetPageControl(Pages);
    FrequenciesPage->SetCaption(u" Frequencies ");
    SentencesPage = new TTabSheet(this);
    SentencesPage->SetPageControl(Pages);
    SentencesPage->SetCaption(u"Overlong Sentences");

    // Repetitions.
    MinDistUpDnEdt = MakeNumberRow(this, RepetitionsPage, MinDistLbl, u"Maximum &distance (words):", 1, 500);
    InflectChkBx = new TCheckBox(this);
    Place(InflectChkBx, RepetitionsPage, 10, 46, 230, 18);
    InflectChkBx->SetCaption(u"Report in&flected forms");
    InflectBtn = MakeButton(this, RepetitionsPage, u"&Custom...", 240, 42, 90);
    // The Tag tells WordlistBtnClick which list to edit: 0 the ignored pairs, 1 inflected forms, 2
    // homophones. It also indexes the caption, label and help tables there, so the values must
    // stay in step.
    InflectBtn->Tag = 1;
    HomophoneChkBx = new TCheckBox(this);
    Place(HomophoneChkBx, RepetitionsPage, 10, 78, 230, 18);
    HomophoneChkBx->SetCaption(u"Report ho&mophones");
    HomophoneBtn = MakeButton(this, RepetitionsPage, u"C&ustom...", 240, 74, 90);
    HomophoneBtn->Tag = 2;
    IgnoredBtn = MakeButton(this, RepetitionsPage, u"Words to I&gnore...", 240, 106, 130);
    IgnoredBtn->Tag = 0;
    IgnoreBtn = MakeButton(this, RepetitionsPage, u"Always &Ignore", 10, 150, 110);
    PrevBtn = MakeButton(this, RepetitionsPage, u"&Previous", 240, 150, 90);
    NextBtn = MakeButton(this, RepetitionsPage, u"&Next", 340, 150, 90);

    // Frequencies.
    WordLstBx = new TListBox(this);
    Place(WordLstBx, FrequenciesPage, 8, 34, 250, 146);
    WordLstBx->ItemHeight = ScaleByUIFont(18);
    WordLstBx->OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { DrawWordItem(i, dc, r, state); };
    WordLstBx->OnChange = [this](TObject*) { UpdateControls(); };
    WordLstBx->OnDblClick = [this](TObject* s) { SelAllBtnClick(s); };
    WordLstMenu = new TPopupMenu(this);
    auto* send = new TMenuItem(WordLstMenu);
    send->Caption = u"Send to &Clipboard";
    send->OnClick = [this](TObject* s) { SendToClipboardMenuItemClick(s); };
    WordLstMenu->Items()->Add(send);
    WordLstBx->PopupMenu = WordLstMenu;
    // Has the same bounds as the word list; UpdateControls shows one of the two, depending on
    // whether the count was aborted.
    AbortedPnl = new TPanel(this);
    Place(AbortedPnl, FrequenciesPage, 8, 34, 250, 146);
    AbortedPnl->ShowCaption = false;
    AbortedLbl = new TLabel(this);
    Place(AbortedLbl, AbortedPnl, 10, 40, 230, 18);
    AbortedLbl->SetCaption(u"Operation aborted by user.");
    ResumeBtn = MakeButton(this, AbortedPnl, u"Resume", 80, 70, 90);
    ResumeBtn->OnClick = [this](TObject* s) { ResumeBtnClick(s); };
    FindWordBtn1 = MakeButton(this, FrequenciesPage, u"&Previous Occurence", 268, 34, 180);
    FindWordBtn2 = MakeButton(this, FrequenciesPage, u"&Next Occurence", 268, 64, 180);
    SelAllBtn = MakeButton(this, FrequenciesPage, u"Select &All Occurences", 268, 94, 180);
    UnwantedBtn = MakeButton(this, FrequenciesPage, u"&Unwanted Words && Phrases...", 268, 124, 180);
    AddUnwantedBtn = MakeButton(this, FrequenciesPage, u"+", 268, 154, 40);
    AddUnwantedBtn->Hint = u"Add highlighted item to Unwanted Words & Phrases";
    AddUnwantedBtn->ShowHint = true;
    RmvUnwantedBtn = MakeButton(this, FrequenciesPage, u"\u2013", 312, 154, 40);
    RmvUnwantedBtn->Hint = u"Remove highlighted item from Unwanted Words & Phrases";
    RmvUnwantedBtn->ShowHint = true;
    for (int i = 0; i < 6; ++i) {
        auto* b = new TSpeedButton(this);
        b->SetParent(FrequenciesPage);
        b->SetCaption(ToolButtons[i].Glyph);
        b->Hint = ToolButtons[i].Hint;
        b->ShowHint = true;
        // The index is captured by value because each button needs its own number after the loop
        // ends. It must match the ToolButtons row and the case in ToolBtnClick.
        b->OnClick = [this, i](TObject*) { ToolBtnClick(i); };
        ToolBtns[i] = b;
    }
    // Must follow the placing of the word list, whose bounds the button positions are computed
    // from.
    LayoutToolButtons();

    // Overlong sentences.
    SentSizeEdt = MakeNumberRow(this, SentencesPage, SentSizeLbl, u"&Words per sentence at least:", 2, 500);
    SentPrevBtn = MakeButton(this, SentencesPage, u"&Previous", 240, 150, 90);
    SentNextBtn = MakeButton(this, SentencesPage, u"&Next", 340, 150, 90);

    CloseBtn = MakeButton(this, this, u"Close", 374, 230, 90);
    CloseBtn->Cancel = true;

    // Without the FReady test, a check state set by UpdateControls could be taken for a click and
    // written back to the options.
    InflectChkBx->OnClick = [this](TObject*) {
        if (FReady) {
            SetFlag(owInflected, InflectChkBx->Checked());
            UpdateControls();
        }
    };
    HomophoneChkBx->OnClick = [this](TObject*) {
        if (FReady) {
            SetFlag(owHomophones, HomophoneChkBx->Checked());
            UpdateControls();
        }
    };
    for (TButton* b : {InflectBtn, HomophoneBtn, IgnoredBtn})
        b->OnClick = [this](TObject* s) { WordlistBtnClick(s); };
    IgnoreBtn->OnClick = [this](TObject* s) { IgnoreBtnClick(s); };
    PrevBtn->OnClick = [this](TObject* s) { FindWordBtnClick(s); };
    NextBtn->OnClick = [this](TObject* s) { FindWordBtnClick(s); };
    SentPrevBtn->OnClick = [this](TObject* s) { FindSentBtnClick(s); };
    SentNextBtn->OnClick = [this](TObject* s) { FindSentBtnClick(s); };
    FindWordBtn1->OnClick = [this](TObject* s) { FindOccurrenceClick(s); };
    FindWordBtn2->OnClick = [this](TObject* s) { FindOccurrenceClick(s); };
    SelAllBtn->OnClick = [this](TObject* s) { SelAllBtnClick(s); };
    UnwantedBtn->OnClick = [this](TObject* s) { UnwantedBtnClick(s); };
    AddUnwantedBtn->OnClick = [this](TObject* s) { AddRmvUnwantedBtnClick(s); };
    RmvUnwantedBtn->OnClick = [this](TObject* s) { AddRmvUnwantedBtnClick(s); };
    // Closing only hides the form, so the list and the chosen page are still there at the next
    // show.
    CloseBtn->OnClick = [this](TObject*) { Hide(); };
    // Runs for each page change; RefreshFrequencies itself returns early when another page is
    // active or the list is still current.
    Pages->OnChange = [this](TObject*) { RefreshFrequencies(false); };
    OnActivate = [this](TObject*) { RefreshFrequencies(false); };
    // Clears the sentence word count that FindSentBtnClick leaves in the status bar.
    OnDeactivate = [](TObject*) { ProofingServices.ShowStatusMessage(u""); };
    KeyPreview = true;
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        // Enter clicks the page's Next button.
        if (key == VK_RETURN && !(shift & (ssAlt | ssCtrl))) {
            TTabSheet* page = Pages->ActivePage();
            if (page == RepetitionsPage)
                NextBtn->Click();
            else if (page == SentencesPage)
                SentNextBtn->Click();
            else if (page == FrequenciesPage && FindWordBtn2->Enabled())
                FindWordBtn2->Click();
            // Marks the key as handled on every page, even when the frequency button is disabled
            // and nothing was clicked.
            key = 0;
        }
    };
    MinDistUpDnEdt->SetValue(Settings().MinDistance);
    SentSizeEdt->SetValue(Settings().SentSize);
    FReady = true;
    UpdateControls();
}

TOverusedWordsForm::~TOverusedWordsForm() = default;

// Sizes and places the six tool buttons from the bounds of the word list, so it has to run again
// if those bounds change.
void TOverusedWordsForm::LayoutToolButtons()
{
    // Square buttons of 22 pixels of the same parity as the 16-pixel image,
    // 3 pixels apart, ending at the list's right edge, 3 pixels above it.
    int size = ScaleByDpi(22);
    // An even difference between button and image leaves equal margins on both sides. If 22 scales
    // to 33 and 16 to 24, the size becomes 34 and the margins are 5 each.
    if ((size & 1) != (ScaleByDpi(16) & 1))
        ++size;
    const int gap = ScaleByUIFont(3);
    // Works from right to left, starting with button 5. Unscaled, the list ends at 258, so with a
    // size of 22 and a gap of 3 the buttons start at 236, 211, 186 and so on down to 111, with
    // their top at 34 - 3 - 22 = 9.
    int x = WordLstBx->Left() + WordLstBx->Width() - size;
    const int y = WordLstBx->Top() - gap - size;
    for (int i = 5; i >= 0; --i) {
        ToolBtns[i]->SetBounds(x, y, size, size);
        x -= size + gap;
    }
}

// Returns whether the edit holds a valid number. On failure the form is shown first if it was
// hidden, then Validate runs on the edit; callers return at once, so a bad value never reaches the
// options.
bool TOverusedWordsForm::ValidEdit(TUpDownEdit* edit)
{
    if (edit->IsValid())
        return true;
    if (!Visible()) {
        ShowFloating(true);
        BringToFront();
    }
    edit->Validate();
    return false;
}

void TOverusedWordsForm::UpdateControls()
{
    // The old value is restored at the end rather than set to true, so a call made while FReady is
    // false leaves it false.
    const bool was = FReady;
    FReady = false;
    const uint8_t f = Flags();
    InflectChkBx->SetChecked(f & owInflected);
    HomophoneChkBx->SetChecked(f & owHomophones);
    InflectBtn->SetEnabled(f & owInflected);
    HomophoneBtn->SetEnabled(f & owHomophones);
    TDoc* doc = ActiveDoc();
    IgnoreBtn->SetEnabled(doc && IsToolRepetition(*doc));
    // The first two buttons show the two states of one flag, so exactly one of them is down.
    ToolBtns[0]->SetDown(f & owAlphabetic);
    ToolBtns[1]->SetDown(!(f & owAlphabetic));
    ToolBtns[2]->SetDown(f & owUnwantedFirst);
    ToolBtns[3]->SetDown(f & owGroupForms);
    ToolBtns[4]->SetDown(f & owNumerals);
    ToolBtns[5]->SetDown(f & owPhrases);
    if (Pages->ActivePage() == FrequenciesPage) {
        const bool aborted = FList->Aborted;
        AbortedPnl->SetVisible(aborted);
        WordLstBx->SetVisible(!aborted);
        const bool any = !aborted && WordLstBx->Count() > 0;
        FindWordBtn1->SetEnabled(any);
        FindWordBtn2->SetEnabled(any);
        SelAllBtn->SetEnabled(any);
        UnwantedBtn->SetEnabled(!aborted);
        const int i = WordLstBx->ItemIndex();
        // The range tests come first so that HasUnwantedWord isn't asked about row -1 or a row
        // past the end of the list.
        const bool unwanted = any && i >= 0 && size_t(i) < FList->Count() && FList->HasUnwantedWord(size_t(i));
        // While the list has rows, exactly one of the add and remove buttons is enabled; with no
        // row chosen it is the add button.
        AddUnwantedBtn->SetEnabled(any && !unwanted);
        RmvUnwantedBtn->SetEnabled(any && unwanted);
    }
    FReady = was;
}

// Serves both Previous and Next; the sender gives the direction. The distance is stored before the
// document is looked up, so it is kept even when no document is open.
void TOverusedWordsForm::FindWordBtnClick(TObject* sender)
{
    if (!ValidEdit(MinDistUpDnEdt))
        return;
    Settings().MinDistance = MinDistUpDnEdt->Value();
    SetFlag(owInflected, InflectChkBx->Checked());
    TDoc* doc = ActiveDoc();
    if (!doc)
        return;
    LeaveHeaderFooter(*doc);
    TRepetition r;
    if (FindRepetition(*doc, sender == NextBtn, Settings().MinDistance, Flags(), r))
        SelectRepetition(*doc, r);
    else if (!Browsing)
        AskMessageBox("No word repetitions.", mkInformation, mbOK);
    UpdateControls();
}

// The sentence counterpart of FindWordBtnClick: it validates and stores the limit, searches in the
// sender's direction and selects the result. While Browsing is set, a failed search shows no
// message box.
void TOverusedWordsForm::FindSentBtnClick(TObject* sender)
{
    if (!ValidEdit(SentSizeEdt))
        return;
    Settings().SentSize = SentSizeEdt->Value();
    TDoc* doc = ActiveDoc();
    if (!doc)
        return;
    TDocRange s{};
    int32_t words = 0;
    if (FindOverlongSentence(*doc, sender == SentNextBtn, Settings().SentSize, s, words)) {
        SelectSentence(*doc, s);
        ProofingServices.ShowStatusMessage(
            zrv::platform::Utf8ToUtf16("Words in sentence: " + std::to_string(words)));
    } else if (!Browsing) {
        AskMessageBox("No overlong sentences.", mkInformation, mbOK);
    }
    UpdateControls();
}

void TOverusedWordsForm::IgnoreBtnClick(TObject*)
{
    if (TDoc* doc = ActiveDoc())
        IgnoreSelectedRepetition(*doc);
    UpdateControls();
}

// Edits one of the three user lists, chosen by the sender's Tag. The stored 8-bit lines are
// converted to UTF-16 for the editor and back afterwards, with the same language table both ways.
// If the editor returns false, nothing is changed.
void TOverusedWordsForm::WordlistBtnClick(TObject* sender)
{
    TDoc* doc = ActiveDoc();
    // Without a document the language falls back to 1033, the Windows identifier of US English.
    const int32_t language = doc ? OverusedCurrentLanguage(*doc) : 1033;
    TOverusedWords_LangData& data = GetOverusedWordsLangData(language);
    const int tag = static_cast<TComponent*>(sender)->Tag;
    const TLangChars& lc = TLangChars::Of(data.id);
    std::vector<std::string> lines = tag == 1   ? data.customInflectedGroups
                                     : tag == 2 ? data.customHomophoneGroups
                                                : data.ignoredPairs.Items();
    std::vector<std::u16string> list;
    for (const std::string& l : lines)
        list.push_back(lc.ToWide(l));
    static constexpr const char16_t* Captions[] = {u"Words to ignore: %s", u"Inflected forms: %s", u"Homophones: %s"};
    static constexpr const char16_t* Labels[] = {u"Word to &ignore:", u"&Inflected forms:", u"&Homophones:"};
    static constexpr const char16_t* Help[] = {
        u"Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic",
        u"Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rclose,closing\rbad,worse,worst",
        u"Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rI,eye\rallusion,elusion,illusion"};
    std::u16string caption = Captions[tag];
    // Each caption must contain %s: if it were absent, find would return npos and replace would
    // throw.
    caption.replace(caption.find(u"%s"), 2, LanguageName(language));
    if (!ProofingServices.EditWordGroups(list, caption, Labels[tag], Help[tag], tag == 0))
        return;
    lines.clear();
    for (const std::u16string& l : list)
        lines.push_back(lc.FromWide(l));
    lines = NormalizeWordListLines(lines);
    if (tag == 1)
        data.customInflectedGroups = lines;
    else if (tag == 2)
        data.customHomophoneGroups = lines;
    else
        data.ignoredPairs.Assign(lines);
    // The indexes are derived from the group lines, so they are rebuilt after the lines change.
    // The cached inflections are dropped next because they may rest on the old groups.
    data.BuildCustomIndexes();
    ClearInflectionCache();
    UpdateControls();
}

// Brings the frequency page up to date. It only updates the controls when another page is active,
// no document is open, the count was aborted, or the list is still current. With resortOnly the
// Current test is skipped, and Build is told to reorder instead of counting again. The chosen word
// is found again afterwards and kept at about the same height in the view.
void TOverusedWordsForm::RefreshFrequencies(bool resortOnly)
{
    TDoc* doc = ActiveDoc();
    if (Pages->ActivePage() != FrequenciesPage || !doc || FList->Aborted) {
        UpdateControls();
        return;
    }
    const uint8_t flags = Flags();
    if (!resortOnly && FList->Current(*doc, flags)) {
        UpdateControls();
        return;
    }
    std::u16string remembered;
    const int selected = WordLstBx->ItemIndex();
    if (selected >= 0 && size_t(selected) < FList->Count()) {
        remembered = FList->Entries[size_t(selected)];
        // Keeps only the first form of a grouped entry, so that it can be found after grouping is
        // switched: "go / goes" becomes "go". Without a separator, find returns npos and the whole
        // text stays.
        remembered = remembered.substr(0, remembered.find(u" / "));
    }
    // How many rows the selection lies below the top visible row; negative when it has been
    // scrolled out above.
    const int distance = selected >= 0 ? selected - WordLstBx->TopIndex() : 0;
    if (!resortOnly) {
        WordLstBx->SetVisible(true);
        // The form stays disabled during a full count so that its controls can't be used while the
        // list is being built.
        SetEnabled(false);
    }
    FList->Build(*doc, flags, resortOnly);
    if (!resortOnly)
        SetEnabled(true);
    FillWordList();
    if (!FList->Aborted && WordLstBx->Count() > 0) {
        // -1 stands for no remembered word; that case and a word no longer in the list both fall
        // back to the first row.
        int i = remembered.empty() ? -1 : FList->FindEntry(remembered, flags & owGroupForms);
        if (i < 0)
            i = 0;
        WordLstBx->SetItemIndex(i);
        const int rows = std::max(1, WordLstBx->Height() / std::max(1, WordLstBx->RowHeight()));
        // Restores the old distance from the top, then keeps the row in view. With row 20 and 8
        // visible rows, a distance of 3 gives top row 17; a distance of 10 would give 10, but 20 -
        // 8 + 1 = 13 is larger and puts the word in the last row; a distance of -2 would give 22
        // and is cut to 20.
        WordLstBx->SetTopIndex(std::min(i, std::max(std::max(0, i - distance), i - rows + 1)));
    }
    UpdateControls();
}

// Copies the entries in their order, so a row number can be used directly as an entry index
// elsewhere. An aborted count leaves the box empty.
void TOverusedWordsForm::FillWordList()
{
    std::vector<std::u16string> items;
    if (!FList->Aborted)
        for (size_t i = 0; i < FList->Count(); ++i)
            items.push_back(FList->Entries[i]);
    WordLstBx->SetItems(items);
}

// Draws one row: the count in bold at the right, the word at the left, shortened with an ellipsis
// if it would run into the count.
void TOverusedWordsForm::DrawWordItem(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, r, selected);
    // A row can be painted while the list is being built or no longer matches it; then only the
    // background is drawn.
    if (FList->Building || FList->Aborted || index < 0 || size_t(index) >= FList->Count())
        return;
    const size_t i = size_t(index);
    SetBkMode(dc, TRANSPARENT);
    // An unwanted word stays red even in the selected row.
    SetTextColor(dc, FList->Unwanted(i) ? RGB(255, 0, 0) : ColorToRGB(selected ? clHighlightText : clWindowText));
    const std::u16string count = BlankGrouped(FList->PlaceCount(i));
    // The bold font is a copy of the font now in the device context, with only the weight changed,
    // so it follows the list box's font.
    LOGFONTW lf{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, bold);
    SIZE countSize{};
    GetTextExtentPoint32W(dc, count.c_str(), int(count.size()), &countSize);
    RECT c{r.left, r.top, r.right - 4, r.bottom};
    DrawTextW(dc, count.c_str(), int(count.size()), &c, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The old font goes back before the bold one is deleted, because a GDI font must not be
    // deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(bold);
    // Leaves 15 pixels between word and count: in a row from 0 to 240 with a count 30 wide, the
    // word gets 4 to 191.
    RECT t{r.left + 4, r.top, r.right - 4 - countSize.cx - 15, r.bottom};
    const std::u16string& text = FList->Entries[i];
    DrawTextW(dc, text.c_str(), int(text.size()), &t,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

namespace {

// The active document, out of its headers and footers, with the places of
// the chosen frequency entry; null when there is no document or no entry.
TDoc* ChosenEntryPlaces(TOverusedWordsForm& form, std::vector<TWordPlace>& places)
{
    TDoc* doc = ActiveDoc();
    const int i = form.WordLstBx->ItemIndex();
    TFrequencyList& list = form.Frequencies();
    if (!doc || i < 0 || size_t(i) >= list.Count())
        return nullptr;
    LeaveHeaderFooter(*doc);
    places = list.PlacesOf(size_t(i));
    // An entry without places also gives null, so callers may use the first and last place without
    // testing for an empty list.
    return places.empty() ? nullptr : doc;
}

} // namespace

// Goes to the nearest occurrence after or before the caret and wraps round at the ends; it relies
// on the places being in document order. With starts at 5, 20 and 40 and the caret at 20, Next
// picks 40 and Previous picks 5; Next from 40 returns to 5.
void TOverusedWordsForm::FindOccurrenceClick(TObject* sender)
{
    std::vector<TWordPlace> places;
    TDoc* doc = ChosenEntryPlaces(*this, places);
    if (!doc)
        return;
    const TDocPos caret = CaretOf(*doc);
    auto startOf = [](const TWordPlace& p) { return DocPosAt(p.Par, p.Start); };
    const TWordPlace* chosen = nullptr;
    if (sender == FindWordBtn2) {
        for (const TWordPlace& p : places)
            if (CompareDocPos(startOf(p), caret) > 0) {
                chosen = &p;
                break;
            }
        if (!chosen)
            chosen = &places.front();
    } else {
        // Has no break: each earlier place replaces the one before, and the last one kept is the
        // closest to the caret.
        for (const TWordPlace& p : places)
            if (CompareDocPos(startOf(p), caret) < 0)
                chosen = &p;
        if (!chosen)
            chosen = &places.back();
    }
    SelectPlace(*doc, *chosen, 1);
}

// Selects every place of the chosen entry as a separate range; a double click on the list does the
// same. Caret and anchor both go to the start of the first place, unlike in SelectPlace, where
// they span the word.
void TOverusedWordsForm::SelAllBtnClick(TObject*)
{
    std::vector<TWordPlace> places;
    TDoc* doc = ChosenEntryPlaces(*this, places);
    if (!doc)
        return;
    std::vector<TDocRange> ranges;
    for (const TWordPlace& p : places) {
        TDocRange r{};
        SetDocRangeInPar(p.Par, p.Start, p.End, r);
        ranges.push_back(r);
    }
    SetSelectionRanges(*doc, ranges);
    const TDocPos first = DocPosAt(places.front().Par, places.front().Start);
    CaretOf(*doc) = first;
    doc->SelAnchor = first;
    if (doc->View)
        ScrollToCaret(*doc, places.size() == 1 ? 1 : 2);
    SelectionChanged(*doc);
    ProofingServices.RepaintDocument(*doc);
}

void TOverusedWordsForm::UnwantedBtnClick(TObject*)
{
    TDoc* doc = ActiveDoc();
    // The list's own language comes first, so that the words edited belong to the counted text;
    // then the document's language, then US English. The conditional binds more loosely than the
    // ||, so either a non-empty list or a non-zero language selects the first branch.
    const int32_t language = FList->Count() || FList->Language ? FList->Language : doc ? OverusedCurrentLanguage(*doc) : 1033;
    TOverusedWords_LangData& data = GetOverusedWordsLangData(language);
    const TLangChars& lc = TLangChars::Of(data.id);
    std::vector<std::u16string> list;
    for (const std::string& w : data.unwantedWords.Items())
        list.push_back(lc.ToWide(w));
    std::u16string caption = u"Unwanted words: " + LanguageName(language);
    if (!ProofingServices.EditStringList(list, caption, u"&Unwanted words && phrases:", {}))
        return;
    std::vector<std::string> items;
    for (const std::u16string& w : list)
        items.push_back(lc.FromWide(w));
    data.unwantedWords.Assign(items);
    // The unwanted words are shared by all documents of the language, so the frequencies of each
    // open document are marked stale, and those of the clip bank document as well. This has to
    // precede the refresh, which leaves a list alone while it still counts as current.
    for (TDoc* d : ProofingServices.OpenDocuments())
        if (d)
            MarkWordFrequenciesStale(*d);
    if (TDoc* bank = ProofingServices.ClipBankDocument())
        MarkWordFrequenciesStale(*bank);
    RefreshFrequencies(false);
}

// Adds or removes the chosen entry, depending on the sender. SetUnwanted is given the open
// documents and the clip bank document, and a re-sort is enough afterwards because the word counts
// themselves don't change.
void TOverusedWordsForm::AddRmvUnwantedBtnClick(TObject* sender)
{
    const int i = WordLstBx->ItemIndex();
    if (i < 0 || size_t(i) >= FList->Count())
        return;
    std::vector<TDoc*> docs = ProofingServices.OpenDocuments();
    if (TDoc* bank = ProofingServices.ClipBankDocument())
        docs.push_back(bank);
    FList->SetUnwanted(size_t(i), sender == AddUnwantedBtn, docs);
    RefreshFrequencies(true);
}

// Handles the six tool buttons by their index in ToolButtons. Buttons 0 and 1 choose a sort order
// and need only a re-sort; the others each flip one flag and ask for a full refresh.
void TOverusedWordsForm::ToolBtnClick(int button)
{
    if (!FReady)
        return;
    const uint8_t f = Flags();
    switch (button) {
    case 0:
    case 1:
        // Acts only when the order really changes: with the alphabetic flag set, button 0 does
        // nothing and button 1 clears the flag.
        if (bool(f & owAlphabetic) != (button == 0)) {
            SetFlag(owAlphabetic, button == 0);
            RefreshFrequencies(true);
        }
        // Needed even without a change, to put the pressed state of both sort buttons back in line
        // with the flag.
        UpdateControls();
        return;
    case 2: SetFlag(owUnwantedFirst, !(f & owUnwantedFirst)); break;
    case 3: SetFlag(owGroupForms, !(f & owGroupForms)); break;
    case 4: SetFlag(owNumerals, !(f & owNumerals)); break;
    case 5: SetFlag(owPhrases, !(f & owPhrases)); break;
    default: return;
    }
    RefreshFrequencies(false);
}

void TOverusedWordsForm::SendToClipboardMenuItemClick(TObject*)
{
    if (FList->Aborted || FList->Count() == 0)
        return;
    // The clipboard function is an optional hook; when none is set, the command does nothing.
    if (auto set = MsgHooks().SetClipboardText)
        set(FList->ClipboardText());
}

void TOverusedWordsForm::ResumeBtnClick(TObject*)
{
    // Must be cleared before the refresh, which returns early while the list is marked as aborted.
    FList->Aborted = false;
    RefreshFrequencies(false);
}

// Creates the form on first use and shows the same one afterwards. It has no owner, so
// FreeOverusedWordsForm has to delete it.
void ShowOverusedWords()
{
    if (!ProofingSession.OverusedForm)
        ProofingSession.OverusedForm = new TOverusedWordsForm(nullptr);
    ProofingSession.OverusedForm->RowOffset = 1;
    ProofingSession.OverusedForm->UpdateControls();
    ProofingSession.OverusedForm->ShowFloating(true);
    ProofingSession.OverusedForm->BringToFront();
}

// Null until the form has been shown for the first time; the call never creates it.
TOverusedWordsForm* OverusedWordsFormIfAny()
{
    return ProofingSession.OverusedForm;
}

void HideOverusedWords()
{
    if (ProofingSession.OverusedForm && ProofingSession.OverusedForm->Visible())
        ProofingSession.OverusedForm->Hide();
}

void FreeOverusedWordsForm()
{
    delete ProofingSession.OverusedForm;
    // Reset so that a later ShowOverusedWords creates a new form instead of using the deleted one.
    ProofingSession.OverusedForm = nullptr;
}

// Shows the form, opens the given page and clicks its Next or Previous button, so a search from
// outside runs through the same validation and storing of limits as a user's click. Page 2 uses
// the sentence buttons; every other value uses the repetition buttons.
void BrowseOverused(int page, bool next)
{
    ShowOverusedWords();
    ProofingSession.OverusedForm->Pages->SetActivePageIndex(page);
    // Set only around the click, so that a search without result shows no message box here but
    // still does when the user clicks the button.
    ProofingSession.OverusedForm->Browsing = true;
    if (page == 2)
        (next ? ProofingSession.OverusedForm->SentNextBtn : ProofingSession.OverusedForm->SentPrevBtn)->Click();
    else
        (next ? ProofingSession.OverusedForm->NextBtn : ProofingSession.OverusedForm->PrevBtn)->Click();
    ProofingSession.OverusedForm->Browsing = false;
}
