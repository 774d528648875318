// The find and replace tool of the side panel.
#include "shell/FindPanel.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/ToolbarImages.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/DocFlags.h"
#include "document/Fragment.h"
#include "document/HiddenText.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "editing/Editing.h"
#include "editing/HeaderFooter.h"
#include "foundation/EntryPoints.h"
#include "foundation/GuiColors.h"
#include "foundation/HyperBox.h"
#include "foundation/Imaging.h"
#include "foundation/MenuRes.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/CollapsedHeadings.h"
#include "layout/ViewState.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "resources/CommandIds.h"
#include "services/app/SoundEvents.h"
#include "services/app/Sounds.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindMatch.h"
#include "services/find_clip/FindPanel.h"
#include "services/find_clip/FindReplaceForm.h"
#include "services/find_clip/MakeControl.h"
#include "services/find_clip/SavedSearches.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/PanelState.h"
#include "shell/MainUI.h"
#include "shell/RevealMarkup.h"
#include "shell/RevealReport.h"
#include "shell/ShellServices.h"
#include "shell/StatusBar.h"

namespace {


// The texts, histories and More flag live in the find window's state, and the panel keeps no copy
// beyond what its boxes show. BoxChanged writes user input there and Refresh copies it back into
// the boxes, so the window and the panel edit one and the same search.
TFindWindowState& WS() { return FindWindowState(); }

// A form that does not exist counts as hidden. While this is true Refresh disables the panel's
// controls and FindPanelIdleStep collects nothing, so the two do not work on the shared search at
// once.
bool WindowVisible()
{
    TFindReplaceForm* f = ExistingFindReplaceForm();
    return f && f->Visible();
}

// The position in OpenDocs is what the report's links carry to name a document. The pointer is
// only compared, never followed, so it may belong to a document that has since closed; that case,
// like null or no dispatcher, gives -1.
int DocIndex(const TDoc* doc)
{
    const TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return -1;
    const auto it = std::find(d->OpenDocs.begin(), d->OpenDocs.end(), doc);
    return it == d->OpenDocs.end() ? -1 : int(it - d->OpenDocs.begin());
}

// The inverse of DocIndex, with null for an index outside the list. Since -1 also gives null,
// DocAt(DocIndex(p)) returns p only while p is still open.
TDoc* DocAt(int index)
{
    const TDocDispatcher* d = GetDocDispatcher();
    return d && index >= 0 && index < int(d->OpenDocs.size()) ? d->OpenDocs[size_t(index)] : nullptr;
}

// "Page %d" in page view, "Line %d" from the document's start in the
// continuous views, with the blank line before the hint's action; nothing
// while the paragraph is not laid out.
std::u16string MatchPlaceText(TDoc& doc, const TDocPos& at)
{
    const int32_t line = PlacedLineOfOffset(doc, at.Par, at.Offset);
    if (line < 0)
        return {};
    std::u16string place;
    if (doc.ViewKind == 0) {
        const int32_t page = PlacedPageOfPos(doc, at.Par, at.Offset);
        if (page < 0)
            return {};
        place = Format(u"Page %d", {int64_t(page) + 1});
    } else {
        place = Format(u"Line %d", {int64_t(line) + 1 + LinesBeforePar(doc, at.Par)});
    }
    return place + u"\r\r";
}

// The collapsed parts as the selection holds them: each hidden block's
// heading, whole, which the selection extends over the block.
void CollapsedParts(TDoc& doc, TCompoundFragment& f)
{
    // The result starts empty and stays empty when no heading qualifies. LinkClicked and HoverLink
    // both test for a count of zero before they use it.
    f.SetCount(0);
    TCompoundFragment blocks;
    AppendHiddenBlocks(doc, blocks);
    if (IsCollapsedFragment(&blocks))
        return;
    for (int i = 0; i < blocks.Count(); ++i) {
        // The heading is the paragraph just above the block: a block starting at paragraph 8
        // yields paragraph 7 from offset 0 to its full length. A block starting at paragraph 0 has
        // none above it, gives -1 and is skipped.
        const int32_t heading = blocks.GetRange(i).Start.Par - 1;
        if (heading >= 0)
            f.InsertRange(f.Count(), TDocRange{TDocPos{heading, 0}, TDocPos{heading, doc.GetParLength(heading)}});
    }
}

// A link's document comes forward: a temporary show of it is accepted,
// one of the document it replaces ends; the find text goes to the history
// and header or footer editing ends.
void BringForward(TDoc& doc)
{
    if (GetActiveDoc() == &doc) {
        if (InTemporaryShow(doc))
            AcceptTemporaryShow(doc, false);
    } else {
        if (TDoc* active = GetActiveDoc())
            EndTemporaryShow(*active);
        // The temporary show of the old document has to end before this, because afterwards
        // GetActiveDoc no longer leads to it.
        ActivateDocument(doc);
    }
    MoveToHistory(WS().FindHistory, WS().FindText);
    if (IsEditingHeaderFooter(doc))
        ExecuteCommand(cmHeaderFooter);
}

// Commas go in from the right, so the positions still to come are not shifted: 1234567 becomes
// 1234,567 and then 1,234,567. Stopping above zero keeps 123 free of a leading comma. The value
// must not be negative, since a minus sign would be counted as a digit.
std::u16string Thousands(int64_t n)
{
    std::u16string digits = zrv::platform::Utf8ToUtf16(std::to_string(n));
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), u",");
    return digits;
}

// The ellipsis of a running search, one step every 300 ms.
std::u16string SearchingEllipsis()
{
    // Each step is five characters long, which keeps the caption's length steady while the dots
    // move. At 700 ms the index is 700 / 300 = 2, the third step.
    static const char16_t* const steps[] = {u"...  ", u" ... ", u"  ...", u" ... "};
    return steps[(GetTicks() / 300) % 4];
}

void FocusDocument()
{
    if (TDoc* doc = GetActiveDoc())
        if (TDocForm* f = FormOf(doc); f && f->CanFocus())
            f->SetFocus();
}

// The message for a find text the panel cannot search with; empty when it can.
std::u16string PanelPatternError()
{
    // A format pattern counts only when its box is checked and it holds something. With the panel
    // expanded it can stand in for an empty find text; with the panel collapsed its controls are
    // hidden, so text is then required.
    const bool format = SearchOptions.UseFind && !SearchOptions.Find.Empty();
    if (WS().FindText.empty() && !(WS().More && format)) {
        if (!WS().More)
            return u"Please specify text to find.";
        if (SearchOptions.UseFind)
            return u"Please either specify text to find, or use the buttons below the \"Find what\" box to "
                   u"specify a format pattern to search for.";
        return u"Please either specify text to find, or check \"Format\" below the \"Find what\" box and specify "
               u"a format pattern to search for.";
    }
    return CheckPanelPattern(WS().FindText, (SearchOptions.Flags & foWildcards) != 0);
}

} // namespace

TFindPanel::TFindPanel(TComponent* owner) : TCustomControl(owner)
{
    ScopeBox = MakeControl<TComboBox>(this, {});
    ScopeBox->Style = csDropDownList;
    OptionsBtn = MakeControl<TButton>(this, u"...");
    OptionsBtn->Hint = u"Search options";
    OptionsBtn->ShowHint = true;
    FindLbl = MakeControl<TLabel>(this, u"Find what:");
    FindBox = MakeControl<TComboBox>(this, {});
    FindLbl->FocusControl = FindBox;
    FindSymbolBtn = MakeControl<TButton>(this, u"^");
    FindSymbolBtn->Hint = u"Add special symbol";
    FindSymbolBtn->ShowHint = true;
    MoreLessBtn = MakeControl<TMoreLessButton>(this, {});
    MoreLessBtn->ShowHint = true;
    FindFmtChk = MakeControl<TCheckBox>(this, u"Format");
    ReplaceLbl = MakeControl<TLabel>(this, u"Replace with:");
    ReplaceBox = MakeControl<TComboBox>(this, {});
    ReplaceLbl->FocusControl = ReplaceBox;
    ReplaceSymbolBtn = MakeControl<TButton>(this, u"^");
    ReplaceSymbolBtn->Hint = u"Add special symbol";
    ReplaceSymbolBtn->ShowHint = true;
    ReplaceFmtChk = MakeControl<TCheckBox>(this, u"Format");
    Summary = MakeControl<TLabel>(this, {});
    Summary->AutoSize = false;
    Summary->WordWrap = true;
    Results = new THyperBox(this);
    Results->SetParent(this);
    Results->ApplyGuiColors();
    SelectAllBtn = MakeControl<TButton>(this, u"Select All");
    ReplaceAllBtn = MakeControl<TButton>(this, u"Replace All");
    static const char16_t* const barCaptions[4] = {u"Font", u"Para", u"Style", u"Lang"};
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i) {
            auto* b = MakeControl<TSpeedButton>(this, barCaptions[i]);
            b->Flat = false;
            b->ShowHint = true;
            // The command is copied into a local for the lambda to capture by value, as the loop
            // variables are gone by the time a button is clicked. FormatBarCommands must keep the
            // order of the captions, and its first index is 0 for find and 1 for replace.
            const int32_t command = FormatBarCommands[side][i];
            b->OnClick = [command](TObject*) { ExecuteCommand(command); };
            FormatBtns[side][i] = b;
        }

    ScopeBox->OnChange = [this](TObject*) {
        if (!Ready)
            return;
        const int i = ScopeBox->ItemIndex();
        const bool multi = ScopeBox->Count() == 3;
        // The middle entry exists only while several documents are selected, so the same index can
        // mean two scopes. In a list of three, index 1 is the selected documents (Scope 1); in a
        // list of two, index 1 is all documents (Scope 2).
        Scope = i == 0 ? 0 : (i == 1 && multi ? 1 : 2);
        // LastChange is both a time and a flag: zero means that no change is pending. A tick count
        // of 0 is therefore stored as 1, here and wherever else it is set.
        LastChange = std::max<uint32_t>(1, GetTicks());
        InvalidateMainUI();
    };
    OptionsBtn->OnClick = [this](TObject*) { ShowOptionsMenu(); };
    FindSymbolBtn->OnClick = [this](TObject*) { GetFindReplaceForm()->ShowSymbolMenu(false, FindSymbolBtn); };
    ReplaceSymbolBtn->OnClick = [this](TObject*) { GetFindReplaceForm()->ShowSymbolMenu(true, ReplaceSymbolBtn); };
    MoreLessBtn->OnClick = [this](TObject*) {
        if (!Ready)
            return;
        TFindReplaceForm* f = GetFindReplaceForm();
        // The click is passed to the window's own button, so one handler serves both places.
        // Arrange comes after it because it lays the panel out from WS().More.
        f->MoreLessBtn->Click();
        Arrange();
        InvalidateMainUI();
    };
    FindFmtChk->OnClick = [this](TObject*) { FormatBoxClicked(false); };
    ReplaceFmtChk->OnClick = [this](TObject*) { FormatBoxClicked(true); };
    FindBox->OnChange = [this](TObject*) { BoxChanged(false); };
    ReplaceBox->OnChange = [this](TObject*) { BoxChanged(true); };
    FindBox->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            key = 0;
            // Enter finds forwards whatever the direction option says.
            const uint8_t kept = SearchOptions.Flags;
            SearchOptions.Flags &= uint8_t(~foBackwards);
            if (TDoc* doc = GetActiveDoc())
                FindNext(*doc);
            SearchOptions.Flags = kept;
            // With no change pending, the next idle step can collect results at once instead of
            // waiting out the second that follows typing.
            LastChange = 0;
        } else if (key == VK_ESCAPE) {
            key = 0;
            FocusDocument();
        }
    };
    ReplaceBox->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key == VK_RETURN) {
            key = 0;
            MoveToHistory(WS().ReplaceHistory, WS().ReplaceText);
            // The list is replaced before the text is set, so the box ends up showing the current
            // replace text whatever the new list does to it.
            ReplaceBox->SetItems(WS().ReplaceHistory);
            ReplaceBox->SetText(WS().ReplaceText);
        } else if (key == VK_ESCAPE) {
            key = 0;
            FocusDocument();
        }
    };
    SelectAllBtn->OnClick = [this](TObject*) { SelectAllResults(); };
    ReplaceAllBtn->OnClick = [this](TObject*) { ReplaceAllResults(); };
    Results->OnLinkClick = [this](THyperBox*, THyperBoxHLink* link, POINT, bool) { LinkClicked(link->Id, link->Id2); };
    Results->OnCursor = [](THyperBox*, int32_t id) {
        return id == flDocument ? HyperBoxArrowCursor : HyperBoxHandCursor;
    };
    Results->OnHotChange = [this](THyperBox* box) {
        const THyperBoxHLink* hot = box->HotLink();
        HoverLink(hot ? hot->Id : 0, hot ? hot->Id2 : 0);
    };
    Results->OnHint = [](THyperBox*, int32_t id, int32_t id2, std::u16string& text) {
        if (id == flCollapsedParts) {
            text = u"Click to select the collapsed parts";
            return true;
        }
        if (id == flExpandCollapsed)
            return false;
        // Match and replace links add the document's index to a base, so flMatch + 2 is a match in
        // OpenDocs[2]. The replace base is the higher one and must be tested first, or a replace
        // link would pass for a match of a far larger index. The single-purpose ids are dealt with
        // before either range.
        if (id >= flReplace) {
            text = u"Replace";
            return true;
        }
        if (id < flMatch)
            return false;
        TDoc* doc = DocAt(id - flMatch);
        if (!doc)
            return false;
        const TSearchState& s = SearchStateOf(*doc);
        // The results may have been cleared or collected anew since the list was drawn, so a
        // link's row number is checked against the present vector before use.
        if (id2 < 0 || id2 >= int32_t(s.PanelResults.size()))
            return false;
        text = MatchPlaceText(*doc, s.PanelResults[size_t(id2)].Found.Start) +
               u"Click to select item in the document";
        return true;
    };
    // Handlers that test Ready return early until this point, so changes made to the controls
    // during construction are not taken for user input.
    Ready = true;
}

TFindPanel::~TFindPanel()
{
    ForgetToolPanel(this);
}

void TFindPanel::Resize()
{
    TCustomControl::Resize();
    Arrange();
}

// Rows are stacked downwards with top as the running position, so a new row has to add its own
// height and gap. The results list takes whatever height is left above the bottom buttons.
void TFindPanel::Arrange()
{
    const int gap = ScaleByDpi(4), side = ScaleByDpi(22), w = Width();
    const bool more = WS().More != 0;
    // The row is gap, box, gap, button, gap. With a gap of 4, a side of 22 and a width of 200 the
    // box gets 166 and the button spans 174 to 196. The lower limit keeps a very narrow panel from
    // producing a negative width.
    ScopeBox->SetBounds(gap, gap, std::max(side, w - side - 3 * gap), ScopeBox->Height());
    OptionsBtn->SetBounds(ScopeBox->Left() + ScopeBox->Width() + gap, gap, side, ScopeBox->Height());
    FindLbl->SetLeft(gap);
    FindLbl->SetTop(ScopeBox->Top() + ScopeBox->Height() + 5);
    FindLbl->AdjustBounds();
    // Two square buttons and four gaps come off here: a width of 200 leaves 200 - 44 - 16 = 140
    // for the box, which puts the buttons at 148 and 174.
    const int boxW = std::max(side, w - 2 * side - 4 * gap);
    int top = FindLbl->Top() + FindLbl->Height() + 2;
    FindBox->SetBounds(gap, top, boxW, FindBox->Height());
    FindSymbolBtn->SetBounds(gap + boxW + gap, top, side, FindBox->Height());
    MoreLessBtn->SetBounds(FindSymbolBtn->Left() + side + gap, top, side, FindBox->Height());
    top += FindBox->Height() + gap;
    // Places one side's four format buttons from right to left, so that the last one ends level
    // with the right edge of the text box. All four share one visibility, which is why Refresh
    // needs to look at only the first.
    auto bar = [&](int s, int y, bool shown) {
        const int bw = ScaleByDpi(34);
        int x = gap + boxW;
        for (int i = 3; i >= 0; --i) {
            x -= bw;
            FormatBtns[s][i]->SetBounds(x, y, bw, ScaleByDpi(18));
            FormatBtns[s][i]->SetVisible(shown);
        }
    };
    // Refresh compares ReplaceBox's visibility with WS().More to learn whether the layout is out
    // of date, so that box has to follow the flag here.
    for (TControl* c : {static_cast<TControl*>(FindFmtChk), static_cast<TControl*>(ReplaceLbl),
                        static_cast<TControl*>(ReplaceBox), static_cast<TControl*>(ReplaceSymbolBtn),
                        static_cast<TControl*>(ReplaceFmtChk), static_cast<TControl*>(ReplaceAllBtn)})
        c->SetVisible(more);
    if (more) {
        FindFmtChk->SetBounds(gap, top, ScaleByDpi(64), ScaleByDpi(18));
        bar(0, top, SearchOptions.UseFind);
        top += ScaleByDpi(18) + 5 * gap / 4;
        ReplaceLbl->SetLeft(gap);
        ReplaceLbl->SetTop(top);
        ReplaceLbl->AdjustBounds();
        top += ReplaceLbl->Height() + 2;
        ReplaceBox->SetBounds(gap, top, boxW, ReplaceBox->Height());
        ReplaceSymbolBtn->SetBounds(gap + boxW + gap, top, side, ReplaceBox->Height());
        top += ReplaceBox->Height() + gap;
        ReplaceFmtChk->SetBounds(gap, top, ScaleByDpi(64), ScaleByDpi(18));
        bar(1, top, SearchOptions.UseReplace);
        top += ScaleByDpi(18) + gap;
    } else {
        // The format buttons are not in the list of controls hidden above, so the collapsed panel
        // hides them through bar; their position is then of no account.
        bar(0, 0, false);
        bar(1, 0, false);
    }
    MoreLessBtn->SetPointsUp(more);
    MoreLessBtn->Hint = more ? u"Less" : u"More";
    Summary->SetBounds(gap, top + gap, w - 2 * gap, ScaleByDpi(32));
    top = Summary->Top() + Summary->Height() + gap;
    const int buttonsH = ScaleByDpi(22);
    // For a height of 400, top at 120, buttons of 22 and a gap of 4, the list gets 400 - 120 - 22
    // - 8 = 250. The buttons then start at 374 and end at 396, one gap above the edge. A panel too
    // short for a list gets zero rather than a negative height.
    const int listH = std::max(0, Height() - top - buttonsH - 2 * gap);
    Results->SetBounds(gap, top, w - 2 * gap, listH);
    Results->Layout(0, &FTop);
    const int buttonsTop = top + listH + gap;
    const int half = (w - 3 * gap) / 2;
    if (more) {
        SelectAllBtn->SetBounds(gap, buttonsTop, half, buttonsH);
        ReplaceAllBtn->SetBounds(2 * gap + half, buttonsTop, half, buttonsH);
    } else {
        SelectAllBtn->SetBounds(gap, buttonsTop, w - 2 * gap, buttonsH);
    }
}

void TFindPanel::BoxChanged(bool replace)
{
    if (!Ready)
        return;
    TComboBox* box = replace ? ReplaceBox : FindBox;
    std::u16string text;
    // A tab that reaches the box, for instance by pasting, is turned into the search code for it:
    // "a", tab, "b" becomes "a^tb".
    for (char16_t c : box->Text()) {
        if (c == u'\t')
            text += u"^t";
        else
            text.push_back(c);
    }
    // Writing to the box can raise its change event again, so Ready is lowered around the call to
    // stop this method from re-entering itself. Text without tabs is not written back at all.
    if (text != box->Text()) {
        Ready = false;
        box->SetText(text);
        Ready = true;
    }
    TFindReplaceForm* f = GetFindReplaceForm();
    if (replace) {
        WS().ReplaceText = text;
        f->ReplaceCmbBx->SetText(text);
    } else {
        // Highlights show matches of the old find text, so they go only when that text really
        // differs. The comparison must come before the assignment below, after which the two would
        // be equal. Replace text has no part in what is highlighted.
        if (text != WS().FindText)
            ClearFindHighlightsInAllDocs();
        WS().FindText = text;
        f->FindCmbBx->SetText(text);
    }
    // Starts the one second wait in IdleStep. Until it is over, Refresh keeps Select All and
    // Replace All disabled and LinkClicked ignores clicks.
    LastChange = std::max<uint32_t>(1, GetTicks());
    InvalidateMainUI();
}

void TFindPanel::FormatBoxClicked(bool replace)
{
    if (!Ready)
        return;
    TFindReplaceForm* f = GetFindReplaceForm();
    TCheckBox* mine = replace ? ReplaceFmtChk : FindFmtChk;
    TCheckBox* theirs = replace ? f->RplcFmtChkBx : f->FindFmtChkBx;
    theirs->SetChecked(mine->Checked());
    if (theirs->OnClick)
        theirs->OnClick(theirs);
    // Arrange shows the format buttons according to SearchOptions.UseFind and UseReplace, so it
    // has to run after the window's handler has had the click.
    Arrange();
    LastChange = std::max<uint32_t>(1, GetTicks());
    InvalidateMainUI();
}

// The list is returned by value, so callers can activate documents while walking it without
// disturbing their loop. It is empty when there is no dispatcher or active document, and also for
// Scope 1 with fewer than two documents selected, a state that Refresh turns back into Scope 0.
std::vector<TDoc*> TFindPanel::GetScopeDocuments() const
{
    const TDocDispatcher* d = GetDocDispatcher();
    if (!d)
        return {};
    switch (Scope) {
    case 1: return d->SelectedDocs.size() > 1 ? d->SelectedDocs : std::vector<TDoc*>{};
    case 2: return d->OpenDocs;
    default:
        if (TDoc* doc = GetActiveDoc())
            return {doc};
        return {};
    }
}

// Clearing PanelValid makes IdleStep collect each document in scope again, and a zero FLastBuild
// makes the next Refresh rebuild the report without waiting for its interval. Documents outside
// the scope are reset too, so a later change of scope does not bring up results of an old search.
void TFindPanel::RestartResults()
{
    if (const TDocDispatcher* d = GetDocDispatcher())
        for (TDoc* doc : d->OpenDocs) {
            TSearchState& s = SearchStateOf(*doc);
            s.PanelValid = false;
            s.PanelResults.clear();
        }
    FLastBuild = 0;
}

// Builds the markup from whatever has been collected so far, so it can run in the middle of a
// search. The three output values decide the caption and which buttons are enabled. An empty scope
// comes out as complete with a total of 0, which Refresh reports as no matches.
std::u16string TFindPanel::BuildReport(bool& complete, int32_t& total, bool& anySelectable)
{
    const std::vector<TDoc*> docs = GetScopeDocuments();
    const bool multi = Scope != 0;
    const bool replaceMode = WS().More != 0;
    std::u16string text;
    complete = true;
    total = 0;
    anySelectable = false;
    for (TDoc* doc : docs) {
        TSearchState& s = SearchStateOf(*doc);
        // PanelNextPar is where collecting goes on and is negative once the document is finished.
        // One unfinished document is enough to make the whole report incomplete.
        if (!s.PanelValid || s.PanelNextPar >= 0)
            complete = false;
        if (!s.PanelValid)
            continue;
        const int32_t n = int32_t(s.PanelResults.size());
        // Counted before the skips below, so documents that are folded or over the limit still add
        // to the total in the caption.
        total += n;
        if (n == 0)
            continue;
        const int index = DocIndex(doc);
        if (multi) {
            const std::u16string glyph(1, s.PanelCollapsed ? char16_t(hbCollapsed) : char16_t(hbExpanded));
            text += FormatHyperLink2(flDocument, index, glyph) + u" " +
                    FormatHyperLink2(flDocument, index,
                                     std::u16string(1, hbBold) + MarkupSafe(doc->GetDisplayFileName()) + char16_t(hbBold)) +
                    u" " + MarkupColored(GuiColors().Emphasis, u"(" + Thousands(n) + u")") +
                    (s.PanelCollapsed ? u"" : u":") + u"\r";
            if (s.PanelCollapsed)
                continue;
        }
        if (const int32_t hidden = GetCollapsedRangeCount(*doc); hidden > 0) {
            text += std::u16string(1, hbBold) + u"Note:" + char16_t(hbBold) + u" The search has omitted the " +
                    FormatHyperLink2(flCollapsedParts, index,
                                     Format(u"collapsed document parts (%d)", {int64_t(hidden)})) +
                    u". " + FormatHyperLink2(flExpandCollapsed, index, u"Expand all collapsed parts") +
                    u" to include them in the search.\r";
        }
        if (n > MaxSelectedMatches) {
            text += u"Too many matches.\r";
            continue;
        }
        // Reached only by a document whose matches are listed as rows. Folded groups and documents
        // over the limit do not by themselves enable Select All.
        anySelectable = true;
        const std::u16string rowEnd(2, char16_t(hbBackColor));
        for (int32_t i = 0; i < n; ++i) {
            std::u16string shown = s.PanelResults[size_t(i)].Display;
            // The document's tabs would be check-box glyphs in the markup.
            for (char16_t& c : shown)
                if (c == u'\r' || c == u'\t')
                    c = u' ';
            // The visible number starts at 1 while the link carries the index from 0, which
            // LinkClicked uses directly on PanelResults. The third row of the document at index 1
            // reads "3." and links to flMatch + 1 with 2 as its second id.
            text += MarkupRowBack(i % 2 ? PanelColor() : AlternateRowColor()) + Thousands(i + 1) + u". " +
                    FormatHyperLink2(flMatch + index, i, shown);
            if (replaceMode)
                text += u" " + FormatHyperLink2(flReplace + index, i, MarkupGlyph(GlyphReplace));
            text += rowEnd + u"\r";
        }
    }
    return text;
}

// The current-document scope keeps a scroll place for each document, and the wider scopes share
// FMultiTop, with a null owner standing for them. The outgoing place is stored before FTop is
// overwritten. The return value makes Refresh lay the list out again even if the new report has
// the same text.
bool TFindPanel::SwitchReportTop()
{
    TDoc* owner = Scope == 0 ? GetActiveDoc() : nullptr;
    if (owner == FTopOwner)
        return false;
    if (!FTopOwner)
        FMultiTop = FTop;
    else if (TDoc* old = DocAt(DocIndex(FTopOwner)))
        PanelStateOf(*old).FindReportTop = FTop;
    FTop = owner ? PanelStateOf(*owner).FindReportTop : FMultiTop;
    FTopOwner = owner;
    return true;
}

void TFindPanel::Refresh()
{
    // Setting its own controls runs the interface update again.
    if (!Ready)
        return;
    Ready = false;
    SetColor(TColor(ToolbarColors().BarColor));
    const TDocDispatcher* d = GetDocDispatcher();
    const bool multi = d && d->SelectedDocs.size() > 1;
    // The scope of selected documents needs at least two of them. When the selection shrinks, the
    // panel falls back to the current document before the list of choices is rebuilt without that
    // entry.
    if (Scope == 1 && !multi)
        Scope = 0;
    std::vector<std::u16string> items{u"Search current document"};
    if (multi)
        items.push_back(u"Search selected documents");
    items.push_back(u"Search all documents");
    // Controls are written to only when their content differs. Refresh runs with every interface
    // update, and needless writes would disturb a box the user is typing in.
    if (ScopeBox->Items() != items)
        ScopeBox->SetItems(items);
    // The scope of all documents is the last entry, so Scope 2 maps to index 1 in a list of two
    // and to index 2 in a list of three. This undoes the mapping in ScopeBox's change handler.
    const int index = Scope == 2 ? int(items.size()) - 1 : Scope;
    if (ScopeBox->ItemIndex() != index)
        ScopeBox->SetItemIndex(index);
    const bool window = WindowVisible();
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* c = dynamic_cast<TWinControl*>(Controls(i)))
            c->SetEnabled(!window);
    // Speed buttons are graphic controls without a window of their own, so the cast to TWinControl
    // in the loop above passes them by and they need this loop.
    for (auto& side : FormatBtns)
        for (TSpeedButton* b : side)
            b->SetEnabled(!window);
    if (window) {
        Summary->SetCaption({});
        const std::u16string unavailable = u"This tool is unavailable because the \"Find/Replace\" dialog is displaying.";
        if (Results->Text() != unavailable) {
            Results->SetText(unavailable);
            Results->Layout(0, &FTop);
            Results->Invalidate();
        }
        // Each way out past the check at the top has to raise Ready again. If one did not, the
        // panel would ignore input and further refreshes from then on.
        Ready = true;
        return;
    }
    // A series of searches in the window ends when the window goes.
    if (d)
        for (TDoc* doc : d->OpenDocs)
            ClearSearchAnchor(*doc);
    // The window's search, shown here.
    if (FindBox->Text() != WS().FindText)
        FindBox->SetText(WS().FindText);
    // A one-time request, made by ShowFindPanel. It is met only after the box has received the
    // shared find text, so that the whole of the new text ends up selected.
    if (SelectText) {
        SelectText = false;
        FindBox->SelectAllText();
    }
    if (FindBox->Items() != WS().FindHistory)
        FindBox->SetItems(WS().FindHistory);
    if (ReplaceBox->Text() != WS().ReplaceText)
        ReplaceBox->SetText(WS().ReplaceText);
    if (ReplaceBox->Items() != WS().ReplaceHistory)
        ReplaceBox->SetItems(WS().ReplaceHistory);
    FindFmtChk->SetChecked(SearchOptions.UseFind);
    ReplaceFmtChk->SetChecked(SearchOptions.UseReplace);
    const bool more = WS().More != 0;
    if (ReplaceBox->Visible() != more || FormatBtns[0][0]->Visible() != (more && SearchOptions.UseFind) ||
        FormatBtns[1][0]->Visible() != (more && SearchOptions.UseReplace))
        Arrange();
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i)
            FormatBtns[side][i]->Hint = FormatBarHint(FormatBarCommands[side][i]);

    const std::u16string error = PanelPatternError();
    std::u16string report, caption;
    bool complete = false, selectable = false;
    int32_t total = 0;
    // Another scope or document also has its own scroll place.
    const bool switched = SwitchReportTop();
    // A switch of owner is treated like a change of size: both force a rebuild now and a new
    // layout below, even when the report's text comes out the same.
    const bool resized = Results->Width() != FBoxWidth || Results->Height() != FBoxHeight || switched;
    FBoxWidth = Results->Width();
    FBoxHeight = Results->Height();
    if (!error.empty()) {
        report = error;
    } else if (LastChange || resized || GetTicks() - FLastBuild >= 1001 || FLastBuild == 0) {
        // Building the report walks all listed matches, so it is done only for a pending change, a
        // new size or owner, a request through a zero FLastBuild, or about once a second.
        report = BuildReport(complete, total, selectable);
        FLastBuild = std::max<uint32_t>(1, GetTicks());
        if (complete && total == 0) {
            caption = u"Results:";
            report = u"No matches.";
        } else {
            // A finished search with 1234 matches gives "Results (1,234):". While a search is
            // running and has found nothing yet, the number is left blank and only the dots show.
            FRunningTotal = total || complete ? Thousands(total) : u"";
            caption = u"Results (" + FRunningTotal + (complete ? u"" : SearchingEllipsis()) + u"):";
        }
        FSearching = !complete;
        // Select All may work on the part found so far, as long as some rows are listed. Replace
        // All needs the complete results and at least one match. Both wait while a change is
        // pending, because the rows may then belong to the previous search.
        SelectAllBtn->SetEnabled(selectable && !LastChange);
        ReplaceAllBtn->SetEnabled(complete && total > 0 && !LastChange);
    } else {
        // Between rebuilds only the ellipsis of a running search moves.
        if (FSearching)
            Summary->SetCaption(u"Results (" + FRunningTotal + SearchingEllipsis() + u"):");
        Ready = true;
        return;
    }
    if (!error.empty())
        FSearching = false;
    Summary->SetCaption(caption);
    // An unchanged report is not set again, which spares the list a new layout and repaint on each
    // rebuild.
    if (report != Results->Text() || resized) {
        Results->SetText(report);
        Results->Layout(0, &FTop);
        Results->Invalidate();
    }
    Ready = true;
}

void TFindPanel::AfterButton()
{
    LastChange = 0;
    InvalidateMainUI();
    FocusDocument();
}

void TFindPanel::SelectAllResults()
{
    // The button's enabled state carries the conditions worked out in Refresh, so testing it here
    // applies them again without repeating them.
    if (!SelectAllBtn->Enabled())
        return;
    const std::vector<TDoc*> docs = GetScopeDocuments();
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TDoc& doc = **it;
        TSearchState& s = SearchStateOf(doc);
        // A document with no matches, or too many, has its selection reduced to the caret, so an
        // earlier selection is not left to look like a result.
        if (s.PanelResults.empty() || int32_t(s.PanelResults.size()) > MaxSelectedMatches) {
            const TDocPos caret = CaretOf(doc);
            SelectionRanges(doc).SetSingleRange(caret.Par, caret.Offset, caret.Par, caret.Offset);
            continue;
        }
        // The header and footer command acts on the active document, so this one has to be brought
        // forward before its editing mode can be ended.
        if (IsEditingHeaderFooter(doc)) {
            ActivateDocument(doc);
            ExecuteCommand(cmHeaderFooter);
        }
        TCompoundFragment f;
        // The first range replaces whatever the fragment held, and the others are appended in the
        // order found, giving one selection of many parts.
        for (size_t i = 0; i < s.PanelResults.size(); ++i) {
            const TDocRange& r = s.PanelResults[i].Found;
            if (i == 0)
                f.SetSingleRange(r.Start.Par, r.Start.Offset, r.End.Par, r.End.Offset);
            else
                f.InsertRange(f.Count(), r);
        }
        if (!ClipFragmentToDocument(doc, f))
            continue;
        SelectionOf(doc).AssignRanges(f);
        SelectionChanged(doc);
        ::Repaint(doc);
    }
    MoveToHistory(WS().FindHistory, WS().FindText);
    AfterButton();
}

void TFindPanel::ReplaceAllResults()
{
    if (!ReplaceAllBtn->Enabled())
        return;
    const std::vector<TDoc*> docs = GetScopeDocuments();
    const uint8_t kept = SearchOptions.Flags;
    // Each document is replaced from its start onwards, so the backward option must be off. The
    // user's flags are put back after the loop.
    SearchOptions.Flags &= uint8_t(~foBackwards);
    // Walking the list backwards activates the scope's first document last, so it is the one left
    // in front when the run goes through.
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TDoc& doc = **it;
        if (SearchStateOf(doc).PanelResults.empty())
            continue;
        ActivateDocument(doc);
        if (IsEditingHeaderFooter(doc))
            ExecuteCommand(cmHeaderFooter);
        TDocRange text{};
        GetSearchTextRange(doc, text);
        // The selection, anchor and caret are all brought to the start of the searchable text, and
        // the scope kind is reset, before PrepareScope is called. An existing selection or caret
        // place therefore does not narrow the run.
        SelectionRanges(doc).SetSingleRange(text.Start.Par, text.Start.Offset, text.Start.Par, text.Start.Offset);
        doc.SelAnchor = text.Start;
        CaretOf(doc) = text.Start;
        SearchStateOf(doc).ScopeKind = 0;
        PrepareScope(doc);
        // A false result abandons the remaining documents too. Leaving by break rather than return
        // still restores the search flags and restarts the results.
        if (!ReplaceAll(doc, true, true))
            break;
    }
    SearchOptions.Flags = kept;
    // Replacing moves the text, so the stored match ranges no longer fit and have to be collected
    // again.
    RestartResults();
    AfterButton();
}

void TFindPanel::LinkClicked(int32_t id, int32_t id2)
{
    // Links act only on complete results with no change pending.
    if (LastChange)
        return;
    if (id == flDocument) {
        if (TDoc* doc = DocAt(id2)) {
            TSearchState& s = SearchStateOf(*doc);
            // Folding changes only the report, so the matches stay as they are and a zero
            // FLastBuild is enough to have it rebuilt.
            s.PanelCollapsed = !s.PanelCollapsed;
            FLastBuild = 0;
            InvalidateMainUI();
        }
        return;
    }
    if (id == flCollapsedParts || id == flExpandCollapsed) {
        TDoc* doc = DocAt(id2);
        if (!doc || SearchStateOf(*doc).PanelNextPar >= 0)
            return;
        BringForward(*doc);
        TCompoundFragment parts;
        CollapsedParts(*doc, parts);
        if (parts.Count() == 0)
            return;
        SelectionOf(*doc).AssignRanges(parts);
        SelectionChanged(*doc);
        // Both links select the collapsed parts first. The expanding one then runs its command on
        // this document, which BringForward has made active, and drops the selection again.
        if (id == flExpandCollapsed) {
            ExecuteCommand(cmExpandAllHeadings);
            CancelSelection(*doc, 0);
        }
        ::Repaint(*doc);
        FocusDocument();
        return;
    }
    // The base is removed to get back the document's index: flReplace + 1 leads to OpenDocs[1]. A
    // replace link goes through the same selecting steps as a match link and differs only at the
    // end.
    const bool replace = id >= flReplace;
    TDoc* doc = DocAt(id - (replace ? flReplace : flMatch));
    if (!doc)
        return;
    TSearchState& s = SearchStateOf(*doc);
    if (s.PanelNextPar >= 0 || id2 < 0 || id2 >= int32_t(s.PanelResults.size()))
        return;
    BringForward(*doc);
    // A copy, not a reference, since results can be cleared by what follows, as RestartResults
    // does.
    const TPanelMatch m = s.PanelResults[size_t(id2)];
    TCompoundFragment f;
    f.SetSingleRange(m.Found.Start.Par, m.Found.Start.Offset, m.Found.End.Par, m.Found.End.Offset);
    if (!ClipFragmentToDocument(*doc, f))
        return;
    // The flag covers the selection change and must be popped again, so no return may be placed
    // between here and PopFlag.
    doc->PushFlagOn(dfKeepFindState);
    SelectionOf(*doc).AssignRanges(f);
    doc->SelAnchor = m.Found.Start;
    CaretOf(*doc) = m.Found.End;
    SelectionChanged(*doc);
    doc->PopFlag();
    // The clicked match becomes the search's latest match, which must be recorded before
    // ReplaceOne runs below. The selection uses the Found range, while the search state gets
    // Whole.
    s.Found = true;
    s.LastMatch = m.Whole;
    if (FormOf(doc))
        ScrollToCaret(*doc, smUpperHalf);
    ::Repaint(*doc);
    if (replace) {
        PrepareScope(*doc);
        ReplaceOne(*doc, true);
        RestartResults();
    }
    FocusDocument();
}

void TFindPanel::HoverLink(int32_t id, int32_t id2)
{
    TDoc* active = GetActiveDoc();
    const bool previews = LiveOptions().View && (LiveOptions().View->Flags & vfHoverPreviews);
    const bool match = id >= flMatch && id != flCollapsedParts && id != flExpandCollapsed;
    // Replace links preview their match just as match links do. The link that expands collapsed
    // parts has nothing to preview and resolves to null, as does leaving a link, when both ids
    // arrive as 0.
    TDoc* doc = id == flCollapsedParts ? DocAt(id2) : match ? DocAt(id - (id >= flReplace ? flReplace : flMatch)) : nullptr;
    // Moving off a link ends the preview here. The same happens when previews are switched off, no
    // window is active, a change is pending or the document is still being searched.
    if (!doc || !previews || !GetActiveWindow() || LastChange || SearchStateOf(*doc).PanelNextPar >= 0) {
        if (active)
            EndTemporaryShow(*active);
        return;
    }
    TCompoundFragment shown;
    TDocRange range{};
    if (match) {
        const TSearchState& s = SearchStateOf(*doc);
        if (id2 < 0 || id2 >= int32_t(s.PanelResults.size()))
            return;
        range = s.PanelResults[size_t(id2)].Found;
        shown.SetSingleRange(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
    } else {
        CollapsedParts(*doc, shown);
        if (shown.Count() == 0)
            return;
        range = shown.GetRange(0);
    }
    // A preview belongs to its document, so the one in the old document ends before another is
    // activated. Moving between links of the same document skips this.
    if (doc != active) {
        if (active)
            EndTemporaryShow(*active);
        ActivateDocument(*doc);
    }
    ShowFragmentTemporarily(*doc, &shown, range, false);
}

void TFindPanel::ShowOptionsMenu()
{
    TPopupMenu* menu = LoadPopupMenu("FINDPANEL");
    if (!menu)
        return;
    // The entries added at the last opening are removed first, or each opening would list them
    // once more. An item is detached from its parent before it is deleted, so the menu keeps no
    // pointer to it.
    for (TMenuItem* item : MenuItems) {
        if (item->Parent())
            item->Parent()->Remove(item);
        delete item;
    }
    MenuItems.clear();
    // Inserts the names above the separator with the given command number and hides that separator
    // when there are none. Its index is looked up for each insertion because it moves down: with
    // the line at 5, the first name goes in at 5 and the second at 6, which keeps their order.
    auto insertBefore = [&](int32_t separator, const std::vector<std::u16string>& names, auto action) {
        TMenuItem* line = FindMenuItemByCommand(menu, separator);
        if (!line || !line->Parent())
            return;
        TMenuItem* parent = line->Parent();
        line->Visible = !names.empty();
        for (size_t i = 0; i < names.size(); ++i) {
            auto* item = new TMenuItem(menu);
            item->Caption = names[i];
            // The handler runs after this function has returned, so it holds its own copies of the
            // name and the action instead of references to the lists here.
            const std::u16string name = names[i];
            item->OnClick = [action, name](TObject*) { action(name); };
            parent->Insert(parent->IndexOf(line), item);
            MenuItems.push_back(item);
        }
    };
    std::vector<std::u16string> searches, batches;
    for (const TSavedSearch& s : SavedSearches())
        searches.push_back(s.Name);
    for (const std::u16string& b : Batches())
        batches.push_back(b);
    insertBefore(3677, searches, [this](const std::u16string& name) {
        // The search is looked up by name at the time of the click, so no pointer into the saved
        // list is kept while the menu is open. A name that is no longer found does nothing.
        if (const TSavedSearch* s = FindSavedSearch(name)) {
            ApplySavedSearch(*s);
            RefreshFindWindowLayout();
            ClearFindHighlightsInAllDocs();
            RestartResults();
            LastChange = std::max<uint32_t>(1, GetTicks());
            InvalidateMainUI();
        }
    });
    // A batch entry's caption is its name; the entry itself runs.
    std::vector<std::u16string> names;
    // The name is what stands before the first bar, so "Tidy|a|b" is shown as Tidy. An entry
    // without a bar is shown whole, as substr then takes everything.
    for (const std::u16string& b : batches)
        names.push_back(b.substr(0, b.find(u'|')));
    insertBefore(3681, names, [this](const std::u16string& name) {
        for (const std::u16string& entry : Batches()) {
            if (entry.substr(0, entry.find(u'|')) != name)
                continue;
            int32_t total = 0;
            std::u16string missing;
            const bool done = RunBatch(entry, GetScopeDocuments(), total, missing);
            if (!missing.empty()) {
                ShowError("No saved search named '" + zrv::platform::Utf16ToUtf8(missing) + "'.");
                const std::vector<std::u16string> parts = SplitBatch(entry);
                // The first part is the batch's name and is left out of the lookup. For the parts
                // Tidy, a, b with b missing, the position is 2, and subtracting 1 gives 1, its
                // index among the searches alone.
                const auto at = std::find(parts.begin() + 1, parts.end(), missing);
                EditBatches(name, int(at - parts.begin()) - 1);
                return;
            }
            RefreshFindWindowLayout();
            ClearFindHighlightsInAllDocs();
            RestartResults();
            FocusDocument();
            if (done)
                ShowInformation("Search complete. Replaced " + std::to_string(total) + " occurrence(s).");
            return;
        }
    });
    const POINT at = OptionsBtn->ClientToScreen(POINT{0, OptionsBtn->Height()});
    menu->Popup(at.x, at.y);
}

// The cast relies on InstallFindPanel, which registers a creator that makes a TFindPanel for this
// tool. The result can be null, so callers have to test it.
TFindPanel* GetFindPanel() { return static_cast<TFindPanel*>(ToolPanel(ctFindReplace)); }

void TFindPanel::Paint()
{
    Canvas()->Brush.SetColor(Color());
    Canvas()->FillRect(RECT{0, 0, Width(), Height()});
}

bool FindPanelShown()
{
    return GetFindPanel() && BoardShowsTool(ctFindReplace);
}

void FindPanelIdleStep()
{
    if (!FindPanelShown() || WindowVisible())
        return;
    GetFindPanel()->IdleStep();
}

// Does one small piece of the search per call, so typing stays responsive. It first notices a
// changed search, then waits for typing to pause, and only then collects.
void TFindPanel::IdleStep()
{
    // A search changed elsewhere (the window, a menu, a saved search) starts over too.
    const TSearchKey now{WS().FindText, uint8_t(SearchOptions.Flags & (foExact | foWholeWords | foWildcards)),
                         SearchOptions.UseFind, SearchOptions.Find};
    if (!(now == FLastSearch)) {
        FLastSearch = now;
        RestartResults();
    }
    if (LastChange) {
        // Each further change moves LastChange forward, so collecting starts only after a full
        // second without one.
        if (GetTicks() - LastChange < 1000)
            return;
        LastChange = 0;
        RestartResults();
        InvalidateMainUI();
    }
    // An unusable pattern is not searched with; Refresh shows the reason in place of the results.
    if (!PanelPatternError().empty())
        return;
    // Only the first unfinished document gets a step before the loop breaks off, so documents are
    // completed in scope order. The next call finds the same document again until its PanelNextPar
    // turns negative.
    for (TDoc* doc : GetScopeDocuments()) {
        TSearchState& s = SearchStateOf(*doc);
        if (s.PanelValid && s.PanelNextPar < 0)
            continue;
        CollectFindResults(*doc, WS().FindText, (SearchOptions.Flags & foWildcards) != 0);
        if (s.PanelNextPar < 0)
            ShowResultsSoon();
        InvalidateMainUI();
        break;
    }
}

void InstallFindPanel()
{
    TBoardToolClass& tool = BoardToolClass(ctFindReplace);
    tool.Create = [](TWinControl* host) -> TWinControl* {
        auto* panel = NewToolPanel<TFindPanel>(host);
        MarkHotKeyPassThrough(panel);
        return panel;
    };
    tool.Refresh = [](TWinControl* panel) { static_cast<TFindPanel*>(panel)->Refresh(); };
    tool.ApplyColors = [](TWinControl* panel) {
        static_cast<TFindPanel*>(panel)->Results->ApplyGuiColors();
        panel->Invalidate();
    };
    // The results of a document go when its text or its collapsed parts change.
    CollapsedHeadingServices.NoteFindPanelChange = [](TDoc& doc) {
        SearchStateOf(doc).PanelValid = false;
        InvalidateMainUI();
    };
    // This runs for each edit, so it only marks the results as out of date and leaves the new
    // search to the idle step. Before the panel has been made there is nothing to mark.
    DocEvents.TextChanged.Subscribe([](TDoc& doc, const TDocRange&) {
        if (GetFindPanel())
            SearchStateOf(doc).PanelValid = false;
    });
    FindCommandServices.FindPanelShown = FindPanelShown;
    FindCommandServices.OpenDocs = [] {
        const TDocDispatcher* d = GetDocDispatcher();
        return d ? d->OpenDocs : std::vector<TDoc*>();
    };
    FindCommandServices.FlushUIUpdate = UpdateMainUINow;
    FindCommandServices.FocusDocument = [](TDoc& doc) {
        if (TDocForm* f = FormOf(&doc))
            f->SetFocus();
    };
    FindCommandServices.FoundSound = [] { PlaySoundEvent(seTextFound); };
    FindCommandServices.InactiveCaret = [](bool show) { show ? ShowInactiveCaret() : HideInactiveCaret(); };
    FindCommandServices.ActivateDoc = [](TDoc& doc) {
        if (GetActiveDoc() != &doc)
            ActivateDocument(doc);
    };
    FindCommandServices.ShowFindPanel = [](int page) {
        if (!IsCommandEnabled(cmVederadUvuva) || !ControlBoardMayShow())
            return false;
        // Page 1 needs the replace controls, so it expands the panel. Other pages leave an
        // expanded panel as it is.
        if (page == 1 && !WS().More)
            WS().More = 1;
        RevealControlBoardTool(ctFindReplace);
        // The tool is made and fills its boxes from the window's search.
        UpdateMainUINow();
        // The panel may have been created only by the update just made, so it cannot be looked up
        // any earlier. A false result tells the caller that the panel was not shown.
        TFindPanel* panel = GetFindPanel();
        if (!panel)
            return false;
        // The request is set before Refresh, which carries it out, and the focus follows, so the
        // user can type over the old find text straight away.
        panel->SelectText = true;
        panel->Refresh();
        if (panel->FindBox->CanFocus())
            panel->FindBox->SetFocus();
        InvalidateMainUI();
        return true;
    };
}
