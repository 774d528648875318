/*
 * Moves the caret to a page, section, paragraph, line, bookmark, note or table chosen in a
 * floating window. CollectGoToTargets lists the places of one kind in FTargets and notes which one
 * the caret is at, GoToTargetIndex turns the typed text into an index in that list, and MoveTo
 * carries the caret there. Refresh ties them together: it collects the targets again and sets
 * captions, visibility and enabling from them, so it has to run after a change of kind, text, sort
 * order or caret. A single window is made on first use, and closing only hides it, so the free
 * functions at the end must delete it.
 */
#include "services/find_clip/GoToForm.h"

#include <algorithm>
#include <memory>

#include "document/Doc.h"
#include "document/Fragment.h"
#include "document/DocDeps.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/HiddenText.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Format.h"
#include "foundation/MsgIntf.h"
#include "foundation/Units.h"
#include "layout/Box.h"
#include "layout/Caret.h"
#include "layout/Line.h"
#include "layout/PaintDocView.h"
#include "platform/Input.h"
#include "services/app/PrintLayout.h"
#include "services/find_clip/FindCommands.h"
#include "services/find_clip/FindMatch.h"
#include "services/find_clip/FindReplaceForm.h"

namespace {

struct TKindText {
    const char16_t* Item;
    const char16_t* Label;
};
// The order is that of TGoToKind: Refresh indexes this table by kind, and Kind() turns the list
// box row back into one.
constexpr TKindText KindTexts[] = {
    {u"Page", u"&Enter page number:"},       {u"Section", u"&Enter section number:"},
    {u"Paragraph", u"&Enter paragraph number:"}, {u"Line", u"&Enter line number:"},
    {u"Bookmark", u"&Choose bookmark:"},     {u"Footnote", u"&Enter footnote number:"},
    {u"Endnote", u"&Enter endnote number:"}, {u"Table", u"&Enter table number:"},
};

// Freed by FreeGoToForm while the toolkit still runs, never at exit.
TGoToForm* GoTo = nullptr;

TGoToForm*& GoToSlot() { return GoTo; }

// Equal positions count as before, so a caret exactly at a target belongs to that target.
bool Before(const TDocPos& a, const TDocPos& b) { return CompareDocPos(a, b) <= 0; }

bool HiddenPar(TDoc& doc, int32_t par) { return ParagraphInCollapsedHeading(doc, par); }

} // namespace

// Rebuilds out from nothing. Current is an index into Places that Next and Previous step from; how
// it is found differs by kind, and only the notes can leave it at -1. Names is filled for
// bookmarks alone, entry by entry alongside Places.
void CollectGoToTargets(TDoc& doc, TGoToKind kind, bool byName, TGoToTargets& out)
{
    out = TGoToTargets{};
    const TDocPos caret = doc.Caret;
    TDocRange text{};
    GetTextAndNotesRange(doc, text);
    auto add = [&](int32_t par, int32_t offset) {
        TDocPos p{};
        SetDocPos(par, offset, p);
        out.Places.push_back(p);
    };
    // Current: the last target at or before the caret.
    auto currentByPlace = [&] {
        // Keeps overwriting through the whole list, so of several targets at one place the last
        // wins; 0 remains when none lies before the caret.
        out.Current = 0;
        for (size_t i = 0; i < out.Places.size(); ++i)
            if (Before(out.Places[i], caret))
                out.Current = int32_t(i);
    };
    switch (kind) {
    case gkPage:
    case gkLine: {
        // Pages and lines are read from doc.Pages, so the whole document has to be laid out first.
        PaginateWhole(doc);
        for (int i = 0; i < doc.Pages->Count(); ++i) {
            TPage* page = doc.Pages->Obj<TPage>(i);
            const TAreaSet areas = AreaBit(arBody) | AreaBit(arFootnotes) | AreaBit(arEndnotes);
            if (kind == gkPage) {
                // A page without a usable first line repeats the place of the page before it, or
                // takes a default position at the start. One entry per page keeps index 4 meaning
                // page 5.
                TLine* first = page->GetFirstLine(areas);
                if (first && first->Paragraph)
                    add(first->Paragraph->GetIndex(), first->First);
                else
                    out.Places.push_back(out.Places.empty() ? TDocPos{} : out.Places.back());
                continue;
            }
            TList* lines = page->CollectLines(areas);
            for (int k = 0; lines && k < lines->Count(); ++k) {
                TLine* line = lines->Obj<TLine>(k);
                if (line->Paragraph)
                    add(line->Paragraph->GetIndex(), line->First);
            }
            // The list from CollectLines is the caller's to free; the positions were already
            // copied out of its lines.
            delete lines;
        }
        currentByPlace();
        break;
    }
    case gkSection: {
        add(text.Start.Par, 0);
        // A paragraph that ends a section puts the next section's start at p + 1. Stopping short
        // of the last paragraph keeps that start inside the text.
        for (int32_t p = text.Start.Par; p < doc.StorySize[stMain] && p < text.End.Par; ++p)
            if (doc.Par(p)->GetEndingSection())
                add(p + 1, 0);
        currentByPlace();
        break;
    }
    case gkParagraph: {
        out.Current = 0;
        for (int32_t p = text.Start.Par; p <= text.End.Par; ++p) {
            // Paragraphs under a collapsed heading and those of length 1 or less are not counted,
            // so the typed number counts only the listed ones.
            if (HiddenPar(doc, p) || doc.GetParLength(p) <= 1)
                continue;
            // Counts the listed paragraphs ahead of the caret. With paragraphs 0 and 2 listed, 1
            // skipped and the caret in 2, paragraph 0 sets Current to 1, which is the index
            // paragraph 2 then gets.
            if (p < caret.Par)
                out.Current = int32_t(out.Places.size()) + 1;
            add(p, 0);
        }
        // A caret behind the last listed paragraph would give an index equal to the count; this
        // pulls it back to the last entry, and to 0 for an empty list.
        out.Current = std::min<int32_t>(out.Current, std::max<int32_t>(int32_t(out.Places.size()) - 1, 0));
        break;
    }
    case gkBookmark: {
        std::vector<TBookmarkName> names = GetBookmarkNames(doc);
        // By name, the order of GetBookmarkNames stands; by location, bookmarks starting at the
        // same place keep that order among themselves.
        if (!byName)
            std::stable_sort(names.begin(), names.end(), [](const TBookmarkName& a, const TBookmarkName& b) {
                return CompareDocPos(a.Field->Range.Start, b.Field->Range.Start) < 0;
            });
        for (const TBookmarkName& b : names) {
            out.Names.push_back(b.Name);
            out.Places.push_back(b.Field->Range.Start);
        }
        out.Current = 0;
        break;
    }
    case gkFootnote:
    case gkEndnote: {
        const uint8_t wanted = kind == gkFootnote ? ntFootnote : ntEndnote;
        const TList& index = FieldIndexOf(doc);
        // -1 means the caret touches no reference of this kind. An empty box then leads to index
        // 0, and Previous is disabled.
        out.Current = -1;
        for (int i = 0; i < index.Count(); ++i) {
            TField* f = index.Obj<TField>(i);
            if (f->Kind != mkNoteRef || !f->Partner || f->Partner->NoteKind != wanted)
                continue;
            const TDocRange r = GetFieldRange(doc, *f);
            // Both ends of the reference count, so a caret directly before or after the note mark
            // is still on it.
            if (Before(r.Start, caret) && Before(caret, r.End))
                out.Current = int32_t(out.Places.size());
            out.Places.push_back(r.Start);
        }
        break;
    }
    case gkTable: {
        out.Current = 0;
        for (int32_t p = text.Start.Par; p <= text.End.Par; ++p) {
            // Only the first paragraph of a run inside tables counts as a table start, hence the
            // look at the paragraph before.
            if (!ParInTable(doc, p) || (p > 0 && ParInTable(doc, p - 1)))
                continue;
            if (p <= caret.Par)
                out.Current = int32_t(out.Places.size());
            add(p, 0);
        }
        break;
    }
    }
}

// Reads the number box: empty means the next target, a sign means relative to current, a plain
// number counts from 1. With current 4 and count 10, "+3" gives 7, "-3" gives 1 and "5" gives 4.
// Signed results are held to one end of the list, but an empty box or a plain number can run past
// it, so the caller clamps. On false, target is left untouched.
bool GoToTargetIndex(const std::u16string& text, int32_t current, int32_t count, int32_t& target)
{
    if (text.empty()) {
        target = current + 1;
        return true;
    }
    const char16_t sign = text[0] == u'+' || text[0] == u'-' ? text[0] : 0;
    const std::u16string digits = sign ? text.substr(1) : text;
    int32_t n = 0;
    // Nine digits at most keep the value, and the sums made with it below, within int32_t.
    if (digits.size() > 9 || !DecimalDigitsValue(digits, n))
        return false;
    if (sign == u'+')
        target = std::min(count, current + n + 1) - 1;
    else if (sign == u'-')
        target = std::max(1, current - n + 1) - 1;
    else if (n < 1)
        return false;
    else
        target = n - 1;
    return true;
}

// Builds the controls in code, with positions scaled by the UI font. FReady stays false until the
// end, so SetupForm ignores events raised while the window is being put together.
TGoToForm::TGoToForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner)
{
    SetCaption(u"Go To");
    SetHelpTopic(6100);
    FormStyle = fsStayOnTop;
    SetClientSize(ScaleByUIFont(417), ScaleByUIFont(102));
    auto place = [](TControl* c, TWinControl* parent, int x, int y, int w, int h) {
        c->SetParent(parent);
        c->SetBounds(ScaleByUIFont(x), ScaleByUIFont(y), ScaleByUIFont(w), ScaleByUIFont(h));
    };
    GoToLbl = new TLabel(this);
    place(GoToLbl, this, 8, 6, 120, 16);
    GoToLbl->SetCaption(u"G&o to:");
    GoToLstBx = new TListBox(this);
    place(GoToLstBx, this, 8, 22, 120, 74);
    GoToLbl->FocusControl = GoToLstBx;
    for (const TKindText& k : KindTexts)
        GoToLstBx->Add(k.Item);
    GoToLstBx->SetItemIndex(0);
    NumLbl = new TLabel(this);
    place(NumLbl, this, 138, 6, 180, 16);
    NumUpDnEdt = new TEdit(this);
    place(NumUpDnEdt, this, 138, 22, 180, 22);
    // Shares its bounds with the number box; Refresh shows one of the two, depending on the kind.
    NameCmbBx = new TComboBox(this);
    NameCmbBx->Style = csDropDownList;
    place(NameCmbBx, this, 138, 22, 180, 22);
    SortByLbl = new TLabel(this);
    place(SortByLbl, this, 138, 50, 180, 16);
    SortByLbl->SetCaption(u"&Sort bookmarks by:");
    SortByNameRadBtn = new TRadioButton(this);
    place(SortByNameRadBtn, this, 138, 68, 80, 18);
    SortByNameRadBtn->SetCaption(u"Na&me");
    SortByLocatRadBtn = new TRadioButton(this);
    place(SortByLocatRadBtn, this, 220, 68, 90, 18);
    SortByLocatRadBtn->SetCaption(u"&Location");
    PrevBtn = new TButton(this);
    place(PrevBtn, this, 328, 6, 81, 25);
    PrevBtn->SetCaption(u"&Previous");
    GoToBtn = new TButton(this);
    place(GoToBtn, this, 328, 36, 81, 25);
    GoToBtn->SetCaption(u"&Next");
    GoToBtn->Default = true;
    CloseBtn = new TButton(this);
    place(CloseBtn, this, 328, 70, 81, 25);
    CloseBtn->SetCaption(u"Close");
    CloseBtn->Cancel = true;

    GoToLstBx->OnClick = [this](TObject* s) { SetupForm(s); };
    NumUpDnEdt->OnChange = [this](TObject* s) { SetupForm(s); };
    SortByNameRadBtn->OnClick = [this](TObject*) {
        FByName = true;
        Refresh();
    };
    SortByLocatRadBtn->OnClick = [this](TObject*) {
        FByName = false;
        Refresh();
    };
    PrevBtn->OnClick = [this](TObject* s) { PrevBtnClick(s); };
    GoToBtn->OnClick = [this](TObject* s) { GoToBtnClick(s); };
    CloseBtn->OnClick = [this](TObject* s) { CloseBtnClick(s); };
    // The document or its caret may have changed while another window was active, so the targets
    // are collected again on return.
    OnActivate = [this](TObject*) {
        Refresh();
        FindCommandServices.InactiveCaret(true);
    };
    OnDeactivate = [](TObject*) { FindCommandServices.InactiveCaret(false); };
    KeyPreview = true;
    OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
        // Ctrl must be up because AltGr arrives as Ctrl+Alt and is used to type characters.
        // Clearing the key stops its further handling.
        if ((shift & ssAlt) && !(shift & ssCtrl) && key >= 'A' && key <= 'Z' && HandleAccessKey(this, key))
            key = 0;
        // The boxes keep Enter from the window; the default button takes it.
        if (key == VK_RETURN && !(shift & (ssAlt | ssCtrl))) {
            if (GoToBtn->Enabled())
                GoToBtn->Click();
            key = 0;
        }
    };
    FReady = true;
}

TGoToKind TGoToForm::Kind() const
{
    // No selection counts as the first row. With all eight rows the index is the kind itself; a
    // list of another length is read as starting at the second kind.
    const int i = std::max(GoToLstBx->ItemIndex(), 0);
    return TGoToKind(GoToLstBx->Count() == 8 ? i : i + 1);
}

void TGoToForm::Refresh()
{
    TDoc* doc = FindCommandServices.ActiveDoc();
    if (!doc)
        return;
    // Events that reach SetupForm while the controls are set must not start another Refresh. The
    // former value is put back, not true, so a caller's own block survives.
    const bool wasReady = FReady;
    FReady = false;
    const TGoToKind kind = Kind();
    NumLbl->SetCaption(KindTexts[kind].Label);
    CollectGoToTargets(*doc, kind, FByName, FTargets);
    const bool bookmark = kind == gkBookmark;
    NumLbl->FocusControl = bookmark ? static_cast<TWinControl*>(NameCmbBx) : NumUpDnEdt;
    NameCmbBx->SetVisible(bookmark);
    SortByLbl->SetVisible(bookmark);
    SortByNameRadBtn->SetVisible(bookmark);
    SortByLocatRadBtn->SetVisible(bookmark);
    NumUpDnEdt->SetVisible(!bookmark);
    const int32_t count = int32_t(FTargets.Places.size());
    if (bookmark) {
        // The box is refilled only when the names or their order differ, so the user's choice
        // outlasts a mere reactivation of the window.
        if (NameCmbBx->Items() != FTargets.Names) {
            NameCmbBx->SetItems(FTargets.Names);
            NameCmbBx->SetItemIndex(FTargets.Names.empty() ? -1 : 0);
        }
        PrevBtn->SetEnabled(false);
        GoToBtn->SetCaption(u"&Go");
        GoToBtn->SetEnabled(!FTargets.Names.empty());
        SortByNameRadBtn->SetChecked(FByName);
        SortByLocatRadBtn->SetChecked(!FByName);
    } else {
        const bool typed = !NumUpDnEdt->Text().empty();
        // Previous works only by single steps from Current, so it is off while a number is typed.
        PrevBtn->SetEnabled(FTargets.Current >= 1 && !typed);
        const bool none = (kind == gkFootnote || kind == gkEndnote || kind == gkTable) && count == 0;
        if (typed) {
            GoToBtn->SetCaption(none ? u"&Next" : u"&Go");
            GoToBtn->SetEnabled(!none);
        } else {
            GoToBtn->SetCaption(u"&Next");
            // Also covers an empty list: with count 0 the limit is -1, which neither 0 nor -1 is
            // below.
            GoToBtn->SetEnabled(FTargets.Current < count - 1);
        }
    }
    FReady = wasReady;
}

void TGoToForm::SetupForm(TObject* sender)
{
    if (!FReady)
        return;
    if (sender == GoToLstBx) {
        // A number typed for one kind is not carried over to another. Clearing the box raises its
        // OnChange, which is blocked here so that the one Refresh below does the work.
        FReady = false;
        NumUpDnEdt->SetText(u"");
        FReady = true;
    }
    Refresh();
}

// Callers pass pos as a reference into FTargets.Places, and the Refresh near the end rebuilds that
// list, so pos must not be read after it.
void TGoToForm::MoveTo(TDoc& doc, const TDocPos& pos)
{
    // The marker is taken off at the old place and drawn at the new one.
    FindCommandServices.InactiveCaret(false);
    // The flag covers the caret move and the format update, and is popped before ScrollToCaret
    // brings the new place into view.
    doc.PushFlagOn(dfKeepView);
    if (doc.View) {
        MoveCaretWithSelection(doc, pos, 1, 0);
    } else {
        // Without a view, the empty selection, its anchor and the caret are set by hand and have
        // to agree.
        SelectionRanges(doc).SetSingleRange(pos.Par, pos.Offset, pos.Par, pos.Offset);
        doc.SelAnchor = pos;
        CaretOf(doc) = pos;
    }
    UpdateCurrentFormat(doc, pos, true);
    doc.PopFlag();
    if (doc.View) {
        ScrollToCaret(doc, 1);
        ::Repaint(doc);
    }
    if (Active())
        FindCommandServices.InactiveCaret(true);
    // Current must follow the moved caret, or the next click would step from the old place.
    Refresh();
    if (NumUpDnEdt->Visible())
        NumUpDnEdt->SetFocus();
}

void TGoToForm::GoToBtnClick(TObject*)
{
    TDoc* doc = FindCommandServices.ActiveDoc();
    if (!doc)
        return;
    if (Kind() == gkBookmark) {
        const int i = NameCmbBx->ItemIndex();
        if (i >= 0 && i < NameCmbBx->Count())
            GoToBookmark(*doc, NameCmbBx->Items()[size_t(i)], true);
        NameCmbBx->SetFocus();
        return;
    }
    const std::u16string text = NumUpDnEdt->Text();
    const int32_t count = int32_t(FTargets.Places.size());
    int32_t target = 0;
    if (!GoToTargetIndex(text, FTargets.Current, count, target)) {
        AskMessageBox("Please enter a valid whole number.", mkError, mbOK);
        NumUpDnEdt->SetFocus();
        return;
    }
    // This has to come before the clamp, whose upper bound would otherwise be -1, below its lower
    // one.
    if (count == 0)
        return;
    // A number past the end goes to the last target: "40" among 12 pages gives 39, held to 11.
    target = std::clamp(target, 0, count - 1);
    MoveTo(*doc, FTargets.Places[size_t(target)]);
}

void TGoToForm::PrevBtnClick(TObject*)
{
    TDoc* doc = FindCommandServices.ActiveDoc();
    if (!doc || FTargets.Current < 1 || FTargets.Places.empty())
        return;
    MoveTo(*doc, FTargets.Places[size_t(std::min<int32_t>(FTargets.Current - 1, int32_t(FTargets.Places.size()) - 1))]);
}

void TGoToForm::CloseBtnClick(TObject*)
{
    // Takes the caret marker out of the document before the window goes out of sight.
    FindCommandServices.InactiveCaret(false);
    Hide();
}

// The window is made without an owner, so nothing but FreeGoToForm deletes it.
TGoToForm* GetGoToForm()
{
    if (!GoToSlot())
        GoToSlot() = new TGoToForm(nullptr);
    return GoToSlot();
}

void FreeGoToForm()
{
    delete GoToSlot();
    // Clearing the pointer lets HideGoTo see that no window exists and GetGoToForm make a new one.
    GoToSlot() = nullptr;
}

void FreeFindWindows()
{
    FreeGoToForm();
    FreeFindReplaceForm();
}

void ShowGoTo()
{
    TGoToForm* f = GetGoToForm();
    f->RowOffset = 1;
    // Decides which of the two boxes is visible, which the focus choice below depends on.
    f->Refresh();
    f->ShowFloating(true);
    f->BringToFront();
    if (f->NumUpDnEdt->Visible()) {
        f->SetActiveControl(f->NumUpDnEdt);
        f->NumUpDnEdt->SetFocus();
    }
}

void HideGoTo()
{
    // Asks the slot directly, since GetGoToForm would create a window just to hide it.
    if (GoToSlot() && GoToSlot()->Visible())
        GoToSlot()->Hide();
}
