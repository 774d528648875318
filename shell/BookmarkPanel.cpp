// The Bookmarks tool of the side panel.
#include "shell/BookmarkPanel.h"

#include <algorithm>

#include "commands/Command.h"
#include "commands/CommandAvail.h"
#include "commands/ToolbarImages.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Selection.h"
#include "document/Undo.h"
#include "editing/Bookmarks.h"
#include "formats/native/DocLoader.h"
#include "foundation/Colors.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Units.h"
#include "foundation/ValEdit.h"
#include "layout/Caret.h"
#include "layout/PaintDocView.h"
#include "layout/ViewState.h"
#include "platform/Brush.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Hints.h"
#include "shell/DocFormHint.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/DocForm.h"
#include "shell/HighlightLayers.h"
#include "shell/Main.h"
#include "shell/PanelListBox.h"
#include "shell/PanelState.h"

// Shows the bookmarks of the active document as a list and carries out the commands to go to,
// rename, delete and link to them. RefreshBookmarksTool copies the document's names into the panel
// and picks the row to mark, while the panel's events write the user's choice into the document's
// panel state, where the next refresh finds it. The panel's Names must match the list rows one for
// one, except when Empty is set: then the list holds a single placeholder row and Names is empty.
// Commands read the marked rows, change the document under dfKeepPanelItems and then update the
// main window.
const char16_t* const NoBookmarkText = u"<No bookmark in document>";

namespace {

// The number serves twice: as the index of the text in OptionalMessages and as the identity of the
// message handed to ShowOptionalMessage. Both uses have to agree.
constexpr int RenamedLinksMessage = 38;
// Reasons of the panel commands.
constexpr uint8_t urNoBookmarks = 60, urSeveralBookmarks = 91, urNoBookmarkChosen = 99;

void Inform(const std::u16string& text) { ShowMessageBox(zrv::platform::Utf16ToUtf8(text), mkInformation, mbOK); }

// It always returns false, so that a check can record its reason and leave in a single return
// statement.
bool Refuse(uint8_t reason)
{
    SetUnavailableReason(reason);
    return false;
}

// The cast gives null when the tool has not been created, so callers have to test the result.
TBookmarkPanel* ThePanel() { return dynamic_cast<TBookmarkPanel*>(ToolPanel(ctBookmarks)); }

// Names compare as the locale's comparison without case would.
bool SameName(std::u16string_view a, std::u16string_view b) { return CompareBookmarkNames(a, b) == 0; }

} // namespace

// ---- commands ----------------------------------------------------------------------------------

bool CheckRenameBookmarkName(TDoc& doc, const TField* renamed, const std::u16string& name)
{
    // The checks run from the cheapest to the one that asks the user, and the first that fails
    // ends them with one message. The dialog uses the result to decide whether the typed name may
    // be accepted.
    if (name.empty()) {
        Inform(u"This value cannot be blank.");
        return false;
    }
    if (IsReservedBookmarkName(name)) {
        Inform(Format(u"\"%s\" is a reserved bookmark name. Please choose another name.", {std::u16string(ReservedBookmarkName)}));
        return false;
    }
    // A name is valid when MakeValidBookmarkName has nothing to change in it, so the rules for
    // names stay in that one function.
    if (MakeValidBookmarkName(name) != name) {
        Inform(u"A bookmark name can contain only letters, digits, and underscores, and cannot begin with a digit.");
        return false;
    }
    // Finding the renamed bookmark itself is no clash, so keeping its name does not raise the
    // question below.
    const TField* other = FindBookmark(doc, name);
    if (!other || other == renamed)
        return true;
    return ShowMessageBox(zrv::platform::Utf16ToUtf8(Format(
                             u"Bookmark \"%s\" already exists.\rWould you like to delete the existing bookmark \"%0:s\" first?",
                             {name})),
                         mkConfirmation, mbYes | mbNo) == mrYes;
}

bool RenameBookmark(TDoc& doc, TField* bookmark, const std::u16string& proposed)
{
    // The comparison is exact, so a change of letter case alone still counts as a rename. False
    // means that nothing was done.
    if (!bookmark || proposed == bookmark->Text)
        return false;
    // The old name is copied before the edit, because the field's text changes with it and the
    // search for links below still needs the former name.
    const std::u16string old = bookmark->Text;
    const std::u16string name = MakeValidBookmarkName(proposed);
    EditFieldInstruction(doc, bookmark, name, onFormatBookmarks);
    // The hyperlinks that named the old bookmark.
    std::vector<TField*> links;
    const TList& index = FieldIndexOf(doc);
    for (int i = 0; i < index.Count(); ++i) {
        TField* f = index.Obj<TField>(i);
        // The index holds fields of other types too; only the entries that start a hyperlink field
        // carry an instruction that can be parsed here.
        if (f->Kind != mkField || f->FieldType != ftHyperlink)
            continue;
        std::u16string address, target;
        ParseHyperlinkInstruction(f->Text, address, target, nullptr);
        // An empty address means that the link leads into this same document. A link with an
        // address names a bookmark of some other document and is left alone, even if the names are
        // equal.
        if (address.empty() && SameName(target, old))
            links.push_back(f);
    }
    // The links are collected before the first one is edited, so the index is not walked while it
    // changes. The question comes only when there are links to ask about, and any answer but Yes
    // leaves them naming the old bookmark.
    if (!links.empty() && ShowOptionalMessage(OptionalMessages[RenamedLinksMessage].Text, mkConfirmation,
                                             RenamedLinksMessage) == mrYes) {
        bool first = true;
        for (TField* link : links) {
            std::u16string address, target, tip;
            // The instruction is parsed again to get the tip, which is then put into the new
            // instruction so that it is not lost.
            ParseHyperlinkInstruction(link->Text, address, target, &tip);
            EditFieldInstruction(doc, link, BuildHyperlinkInstruction(u"", name, tip), onFormatHyperlinks);
            // With three links the chaining follows the second and the third. The first is left
            // unchained, so the link edits form a group of their own, apart from the rename before
            // them.
            if (!first)
                ChainLastOperation(&doc);
            first = false;
        }
    }
    SelectBrokenHyperlinks(doc);
    InvalidateMainUI();
    return true;
}

void DeleteBookmarks(TDoc& doc, const std::vector<TField*>& bookmarks)
{
    // The names are copied first because a removal can take the fields away. After this loop the
    // pointers in bookmarks are not used again.
    std::vector<std::u16string> names;
    for (TField* b : bookmarks)
        names.push_back(b->Text);
    bool first = true;
    for (const std::u16string& name : names) {
        // The override gives each removal its name and is taken back at once, so that later
        // operations do not carry it. It is reset to NoNameOverride and not to an earlier value.
        doc.NameOverride = onFormatBookmarks;
        RemoveBookmark(doc, name);
        doc.NameOverride = NoNameOverride;
        // From the second removal on each is chained to the one before, so that deleting several
        // bookmarks counts as one step.
        if (!first)
            ChainLastOperation(&doc);
        first = false;
    }
    SelectBrokenHyperlinks(doc);
    InvalidateMainUI();
}

int ItemAfterDelete(const std::vector<bool>& selected, int focused)
{
    // Returns the row, numbered as before the deletion, that should be chosen afterwards. In a
    // list of four with rows 1 and 2 marked and the focus on 1, the scan passes 1 and 2 and
    // returns 3. A focus of -1 starts at row 0.
    const int n = int(selected.size());
    for (int i = std::max(0, focused); i < n; ++i)
        if (!selected[size_t(i)])
            return i;
    // Nothing unmarked is left from the focus down, so the nearest unmarked row above it is taken.
    // With three rows, 1 and 2 marked and the focus on 1, this returns 0.
    for (int i = n - 1; i >= 0; --i)
        if (!selected[size_t(i)])
            return i;
    // This is reached when every row is marked or the list is empty; the caller then stores no
    // chosen bookmark.
    return -1;
}

void LinkSelectionToBookmark(TDoc& doc, TField* bookmark)
{
    if (!bookmark)
        return;
    // The id is noted before the old links are removed, to find out afterwards whether the removal
    // really made an operation.
    const uint32_t before = GetLastOperationId(&doc);
    const bool hadLinks = !SelectedHyperlinks(doc).empty();
    if (hadLinks) {
        doc.NameOverride = onFormatHyperlinks;
        DeactivateHyperlinks(doc);
        doc.NameOverride = NoNameOverride;
    }
    // Selected links alone do not prove that something was undone. If the id had not moved,
    // chaining the new link would tie it to an unrelated earlier operation.
    const bool removed = hadLinks && GetLastOperationId(&doc) != before;
    InsertHyperlink(doc, BuildHyperlinkInstruction(u"", bookmark->Text, u""), nullptr);
    if (removed)
        ChainLastOperation(&doc);
}

int ChooseBookmarkItem(TDoc& doc, const std::vector<TBookmarkName>& names, const TField* chosen, bool& scroll)
{
    scroll = false;
    // The chosen pointer is only compared and never read, so the field behind it need not exist
    // any more. When it is found its row is returned and scroll stays false, which leaves the list
    // where the user put it.
    for (size_t i = 0; chosen && i < names.size(); ++i)
        if (names[i].Field == chosen)
            return int(i);
    scroll = true;
    // In document order: the last at or before the caret, else the first.
    const TField* best = nullptr;
    const TField* first = nullptr;
    for (const TBookmarkName& b : names) {
        const TDocPos& start = b.Field->Range.Start;
        if (!first || CompareDocPos(start, first->Range.Start) < 0)
            first = b.Field;
        // With bookmarks at positions 10, 40 and 90 and the caret at 50 this settles on 40; with
        // the caret at 5 none qualifies and the first, 10, is used. Among bookmarks that start at
        // the same place the last in the list wins.
        if (CompareDocPos(start, doc.Caret) <= 0 && (!best || CompareDocPos(start, best->Range.Start) >= 0))
            best = b.Field;
    }
    if (!best)
        best = first;
    // The order of the names need not be that of the document, so the field found above has to be
    // turned back into its row.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].Field == best)
            return int(i);
    return names.empty() ? -1 : 0;
}

// ---- the panel ------------------------------------------------------------------------------------

TBookmarkPanel::~TBookmarkPanel() { delete FItemHint; }

void TBookmarkPanel::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case CM_HINTSHOW:
        // The panel shows its own window over the item.
        ItemHint(*reinterpret_cast<THintInfo*>(m.LParam));
        // A nonzero result tells the VCL not to show a hint of its own. The message is complete
        // here and does not go on to the list box.
        m.Result = 1;
        return;
    case WM_MOUSELEAVE:
        HideItemHint();
        // Leaving the panel puts the document back.
        if (Doc)
            EndTemporaryShow(*Doc);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KILLFOCUS:
        // A click or the loss of focus only hides the hint; the message still reaches the list box
        // below, which needs it for its own work.
        HideItemHint();
        break;
    default: break;
    }
    TListBox::WndProc(m);
}

void TBookmarkPanel::ItemHint(THintInfo& info)
{
    // The placeholder row gets no hint, so Empty counts as no row at all.
    const int i = Empty ? -1 : ItemAtPos(info.CursorPos);
    if (i < 0 || i >= Count()) {
        HideItemHint();
        return;
    }
    const RECT r = ItemRect(i);
    // The hint holds for this row's rectangle. Once the pointer leaves it, the VCL asks again and
    // the next row can show its own text.
    info.CursorRect = r;
    info.ReshowTimeout = 100;
    const std::u16string& text = Items()[size_t(i)];
    // The text is measured on a memory DC with the list's own font. The canvas must let go of its
    // objects before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    TControlCanvas measure(dc);
    measure.Font.Assign(*Font());
    const int width = measure.TextWidth(text);
    measure.ReleaseObjects();
    DeleteDC(dc);
    const int room = ClientWidth() - (RowHeight() * Count() > ClientHeight() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    // The 6 pixels allow 3 on each side, matching the 3 at which DrawItem begins the text. A text
    // 120 pixels wide thus needs 126; if it fits, the row already shows it whole and no hint is
    // needed.
    if (width + 6 <= room) {
        HideItemHint();
        return;
    }
    // The window begins one pixel above the row and is two pixels higher, so it reaches one pixel
    // past the row at the top and at the bottom: a row of 20 gets a hint of 22.
    const POINT at = ClientToScreen(POINT{r.left + 3 - 2, r.top - 1});
    ShowLineHint(FItemHint, text, Font(), at, r.bottom - r.top + 2);
    // When the VCL dismisses the hint by itself, this hides the panel's own window along with it.
    info.OnHide = [this] { HideItemHint(); };
}

void TBookmarkPanel::HideItemHint()
{
    // The window is only hidden, so that the next hint can use it again. The destructor deletes
    // it.
    if (FItemHint && FItemHint->Visible())
        FItemHint->SetVisible(false);
}

TBookmarkPanel::TBookmarkPanel(TComponent* owner) : TListBox(owner)
{
    MultiSelect = true;
    ShowHint = true;
    ItemHeight = GetListItemHeight();
    OnDrawItem = [this](int index, HDC dc, const RECT& rect, UINT state) { DrawItem(index, dc, rect, state); };
    OnDblClick = [this](TObject*) { GoToSelected(); };
    // The user's choice goes into the state kept for the document, where RefreshBookmarksTool
    // looks first. An index outside Names stores null, and the next refresh then chooses by the
    // caret.
    OnChange = [this](TObject*) {
        if (!Doc || Empty)
            return;
        const int i = ItemIndex();
        PanelStateOf(*Doc).ChosenBookmark = i >= 0 && i < int(Names.size()) ? Names[size_t(i)].Field : nullptr;
        InvalidateMainUI();
    };
    OnMouseMove = [this](TObject*, TShiftState, int x, int y) { Hover(POINT{x, y}); };
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
        if (b == mbLeft)
            TypeAhead.clear();
    };
    OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) {
        if (b == mbRight)
            TypeAhead.clear();
    };
    OnExit = [this](TObject*) { TypeAhead.clear(); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        switch (key) {
        // DeleteKey is true only while the command started by this key runs, so it has to be
        // lowered right after. Setting key to 0 keeps the list box from handling the key as well.
        case VK_DELETE:
            DeleteKey = true;
            ExecuteCommand(cmDeleteBookmark);
            DeleteKey = false;
            key = 0;
            break;
        case VK_RETURN:
            GoToSelected();
            key = 0;
            break;
        // These keys move to another row, so the typed beginning no longer applies. The key itself
        // is left alone and the list box still moves.
        case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN: TypeAhead.clear(); break;
        default: break;
        }
    };
    OnKeyPress = [this](TObject*, char16_t& c) {
        // Control characters and the space never take part in the search. A character that found a
        // row is swallowed; one that did not goes on to the list box.
        if (c > u' ' && TypeChar(c))
            c = 0;
    };
}

std::vector<TField*> TBookmarkPanel::SelectedBookmarks() const
{
    std::vector<TField*> out;
    if (Empty)
        return out;
    // The loop stops at the shorter of Names and the list, so a row without a name is never looked
    // up. The returned pointers belong to the document.
    for (int i = 0; i < int(Names.size()) && i < Count(); ++i)
        if (Selected(i))
            out.push_back(Names[size_t(i)].Field);
    return out;
}

bool TBookmarkPanel::TypeChar(char16_t c)
{
    auto startsWith = [](const std::u16string& text, const std::u16string& prefix) {
        return text.size() >= prefix.size() && SameName(std::u16string_view(text).substr(0, prefix.size()), prefix);
    };
    auto find = [&](const std::u16string& prefix) {
        for (int i = 0; i < int(Names.size()); ++i)
            if (startsWith(Names[size_t(i)].Name, prefix))
                return i;
        return -1;
    };
    // With Alpha, Beta and Bravo, typing b finds Beta, then r makes "br" and finds Bravo. If x
    // follows, "brax" or the like matches nothing, so the search starts over with x alone. When
    // that fails too, x stays as the typed text and the next character is first tried after it.
    TypeAhead += c;
    int found = find(TypeAhead);
    if (found < 0) {
        TypeAhead = std::u16string(1, c);
        found = find(TypeAhead);
    }
    if (found < 0)
        return false;
    const int current = ItemIndex();
    // A current row that already matches is kept: on Bravo, typing b does not jump back to Beta,
    // although Beta is the first match.
    if (current < 0 || current >= int(Names.size()) || !startsWith(Names[size_t(current)].Name, TypeAhead)) {
        // The list allows several marks, so the old ones are removed one by one before the found
        // row becomes the only marked one.
        for (int i = 0; i < Count(); ++i)
            SetSelected(i, false);
        SetItemIndex(found);
        SetSelected(found, true);
        // The choice is also stored for the document, or the next refresh would go back to the
        // bookmark chosen before.
        if (Doc)
            PanelStateOf(*Doc).ChosenBookmark = Names[size_t(found)].Field;
    }
    // The repaint is needed even when the row stays the same, because the inverted beginning grows
    // with the typed text.
    Invalidate();
    return true;
}

void TBookmarkPanel::Hover(POINT p)
{
    if (!Doc || Empty)
        return;
    const bool previews = LiveOptions().View && (LiveOptions().View->Flags & vfHoverPreviews);
    const int item = ItemAtPos(p);
    // While previews are off or out of place, a bookmark under the pointer starts nothing, and
    // only moving off the rows ends a preview that is still showing.
    if (!previews || GetCapture() || !GetActiveWindow() || !Enabled() || ViewOf(*Doc).EditedHeaderFooter) {
        if (item < 0)
            EndTemporaryShow(*Doc);
        return;
    }
    if (item < 0 || item >= int(Names.size())) {
        EndTemporaryShow(*Doc);
        return;
    }
    // This is a copy of the range, so widening it below does not change the bookmark.
    TDocRange r = GetFieldRange(*Doc, *Names[size_t(item)].Field);
    const THighlightState* s = FindHighlightState(*Doc);
    // During a temporary show the comparison uses the caret saved with it and not the document's
    // present one. Otherwise the preview itself could decide whether a bookmark counts as being at
    // the caret.
    const TDocPos caret = s && s->ShowState != 0 ? s->SavedCaret : Doc->Caret;
    if (r.Start.Par == caret.Par && r.Start.Offset == caret.Offset) {
        EndTemporaryShow(*Doc);
        return;
    }
    // An empty range shows one character beside it.
    if (CompareDocPos(r.Start, r.End) == 0) {
        // An empty range at offset 5 becomes 4 to 5. At offset 0 it becomes 0 to 1, provided the
        // paragraph has a character; in an empty paragraph it stays empty.
        if (r.Start.Offset > 0)
            --r.Start.Offset;
        else if (r.End.Offset < Doc->GetParLength(r.End.Par))
            ++r.End.Offset;
    }
    ShowFragmentTemporarily(*Doc, nullptr, r, false);
}

void TBookmarkPanel::GoToSelected()
{
    const int i = ItemIndex();
    if (!Doc || Empty || i < 0 || i >= int(Names.size()))
        return;
    // The temporary show is settled before the jump, so that a later end of the preview does not
    // take the view back. The flag covers only the jump, and the focus goes to the document last.
    // The target is the list's current row, not the set of marked rows.
    AcceptTemporaryShow(*Doc, false);
    Doc->PushFlagOn(dfKeepPanelItems);
    GoToBookmark(*Doc, Names[size_t(i)].Name, false);
    Doc->PopFlag();
    if (TDocForm* f = FormOf(Doc))
        f->SetFocus();
}

void TBookmarkPanel::DrawItem(int index, HDC dc, const RECT& rect, UINT state)
{
    const bool selected = (state & ODS_SELECTED) && !Empty;
    // The background is painted before the index is tested, so that an area without a valid row is
    // filled too.
    DrawPanelRowBack(dc, rect, selected, !Enabled() || Empty);
    if (index < 0 || index >= Count())
        return;
    const std::u16string& text = Items()[size_t(index)];
    const int x = rect.left + 3, y = rect.top + 1;
    // The beginning that matches the typed text shows inverted.
    size_t typed = 0;
    // The test looks at the row's own text, so every row with the typed beginning shows it
    // inverted, not just the chosen one.
    if (!TypeAhead.empty() && !Empty && text.size() >= TypeAhead.size() &&
        SameName(std::u16string_view(text).substr(0, TypeAhead.size()), TypeAhead))
        typed = TypeAhead.size();
    if (typed > 0) {
        SIZE size{0, 0};
        // The measured width ends the inverted block and also gives the place where the rest
        // begins: with x at 3 and a width of 18, the rest starts at 21.
        GetTextExtentPoint32W(dc, text.c_str(), int(typed), &size);
        RECT inv{x, rect.top, x + size.cx, rect.bottom};
        FillRectColor(dc, inv, selected ? 0xFFFFFF : ToolbarColors().TextColor);
        // Text and background colours change places in the block, and which pair is used depends
        // on whether the row is marked. The colour is set back before the rest is drawn.
        SetTextColor(dc, selected ? PanelChosenRowBack : ToolbarColors().BarColor);
        TextOutW(dc, x, y, text.c_str(), int(typed));
        SetTextColor(dc, selected ? 0xFFFFFF : ToolbarColors().TextColor);
        TextOutW(dc, x + size.cx, y, text.c_str() + typed, int(text.size() - typed));
    } else
        TextOutW(dc, x, y, text.c_str(), int(text.size()));
}

// ---- the builder and the commands -------------------------------------------------------------------

TWinControl* CreateBookmarkPanel(TWinControl* host)
{
    return NewToolPanel<TBookmarkPanel>(host);
}

void RefreshBookmarksTool(TWinControl* control)
{
    // The cast is not checked, so control must be the panel made by CreateBookmarkPanel.
    auto* panel = static_cast<TBookmarkPanel*>(control);
    TDoc* doc = ToolPanelDoc();
    if (!doc)
        return;
    panel->SetColor(TColor(ToolbarColors().BarColor));
    const std::vector<TBookmarkName>& names = GetBookmarkNames(*doc);
    bool same = panel->Doc == doc && !panel->Empty && names.size() == panel->Names.size();
    // Both field and name are compared, because a rename can leave the field in place and change
    // only its name.
    for (size_t i = 0; same && i < names.size(); ++i)
        same = names[i].Field == panel->Names[i].Field && names[i].Name == panel->Names[i].Name;
    if (names.empty()) {
        // The placeholder is set only when it is not already there for this document, so repeated
        // refreshes do not rebuild the list.
        if (!panel->Empty || panel->Doc != doc || panel->Count() != 1) {
            panel->Names.clear();
            panel->Empty = true;
            panel->SetItems({NoBookmarkText});
        }
        panel->Doc = doc;
        if (panel->Enabled()) {
            // The focus is noted before the panel is disabled, since a disabled window cannot take
            // keyboard input. It then passes to the document.
            const bool focused = panel->Focused();
            panel->SetEnabled(false);
            if (focused)
                if (TDocForm* f = FormOf(doc))
                    f->SetFocus();
        }
        return;
    }
    TPanelDocState& state = PanelStateOf(*doc);
    bool scroll = false;
    const int chosen = ChooseBookmarkItem(*doc, names, state.ChosenBookmark, scroll);
    // Both bounds of 1 matter: the inner one prevents a division by zero, and the outer one gives
    // the scroll rule at least one row. A height of 300 with rows of 18 makes 16 whole rows.
    const int rows = std::max(1, panel->ClientHeight() / std::max(1, panel->RowHeight()));
    const int shownTop = panel->TopIndex();
    // When nothing has changed and the chosen row is visible, only the top row is remembered. This
    // leaves alone the user's scrolling and any further marked rows.
    if (same && panel->ItemIndex() == chosen && chosen >= shownTop && chosen < shownTop + rows) {
        state.BookmarkTop = shownTop;
        panel->SetEnabled(true);
        return;
    }
    // Each document keeps its own top row; a newly chosen bookmark is scrolled into view.
    int32_t top = panel->Doc == doc ? shownTop : state.BookmarkTop;
    // The complement turns the top row into a negative number as a signal to the scroll rule, and
    // it works for row 0 too: 0 becomes -1 and 4 becomes -5. The rule changes top in place, and
    // the result is used as the top row below.
    if (scroll && top >= 0)
        top = ~top;
    ApplyCommonScrollRule(chosen, rows, top);
    if (!same) {
        // New items take no marks of the old rows: a mark on a row that now
        // names another bookmark would have Delete remove that one.
        panel->Names = names;
        std::vector<std::u16string> items;
        for (const TBookmarkName& b : names)
            items.push_back(b.Name);
        panel->Empty = false;
        panel->SetItems(items);
    }
    panel->Doc = doc;
    // The marks are reduced to the chosen row only if the items are new or the current row
    // differs. Otherwise several marked rows survive the refresh.
    if (!same || panel->ItemIndex() != chosen) {
        for (int i = 0; i < panel->Count(); ++i)
            panel->SetSelected(i, i == chosen);
        panel->SetItemIndex(chosen);
    }
    if (panel->TopIndex() != top)
        panel->SetTopIndex(top);
    state.BookmarkTop = top;
    // The choice is stored even when the caret decided it, so the next refresh finds it and does
    // not scroll again.
    state.ChosenBookmark = names[size_t(chosen)].Field;
    panel->SetEnabled(true);
}

bool BookmarkPanelCommandEnabled(int32_t id)
{
    TDoc* doc = GetActiveDoc();
    if (!doc)
        return Refuse(urNoDocument);
    if (GetBookmarkNames(*doc).empty())
        return Refuse(urNoBookmarks);
    TBookmarkPanel* panel = ThePanel();
    // Marks count only if the panel shows the active document; rows that still belong to another
    // one give an empty list and end in the refusal for no chosen bookmark.
    const std::vector<TField*> selected = panel && panel->Doc == doc ? panel->SelectedBookmarks() : std::vector<TField*>();
    // A missing selection gets its own reason. When there is a selection but NoObjects fails,
    // false is returned without setting a reason here.
    if (id == cmLinkSelectionToBookmark && (!HasSelection(*doc) || !NoObjects(*doc)))
        return HasSelection(*doc) ? false : Refuse(urNoSelection);
    // Only deletion works on several bookmarks at once; the other commands need exactly one.
    if (selected.size() > 1 && id != cmDeleteBookmark)
        return Refuse(urSeveralBookmarks);
    if (selected.empty())
        return Refuse(urNoBookmarkChosen);
    return true;
}

void ExecuteBookmarkPanelCommand(int32_t id)
{
    TDoc* doc = GetActiveDoc();
    TBookmarkPanel* panel = ThePanel();
    if (!doc || !panel || panel->Empty)
        return;
    const std::vector<TField*> selected = panel->SelectedBookmarks();
    if (selected.empty())
        return;
    // What the panel chose survives the caret moves of these steps.
    doc->PushFlagOn(dfKeepPanelItems);
    // The cases leave by break and never by return, so that the PopFlag after the switch is always
    // reached.
    switch (id) {
    case cmGoToBookmark: panel->GoToSelected(); break;
    case cmRenameBookmark: {
        TField* bookmark = selected.front();
        std::u16string name = bookmark->Text;
        // The check runs on the name typed in the dialog, and the rename follows only when the
        // dialog is accepted; a cancelled one changes nothing.
        if (EditStringDialog(
                name, u"Rename bookmark",
                [doc, bookmark](const std::u16string& n) { return CheckRenameBookmarkName(*doc, bookmark, n); },
                MaxBookmarkName))
            RenameBookmark(*doc, bookmark, name);
        break;
    }
    case cmDeleteBookmark: {
        // The marks and the next bookmark are taken before the deletion, while rows and Names
        // still match. With A, B, C and D, B and C marked and the focus on B, the next row is 3.
        // The state keeps D's field and not the number, because D moves to row 1 afterwards.
        std::vector<bool> marks;
        for (int i = 0; i < panel->Count(); ++i)
            marks.push_back(panel->Selected(i));
        const int next = ItemAfterDelete(marks, panel->ItemIndex());
        PanelStateOf(*doc).ChosenBookmark = next >= 0 ? panel->Names[size_t(next)].Field : nullptr;
        DeleteBookmarks(*doc, selected);
        break;
    }
    case cmLinkSelectionToBookmark: LinkSelectionToBookmark(*doc, selected.front()); break;
    default: break;
    }
    doc->PopFlag();
    // The update comes after the flag is popped and rebuilds the panel from the changed document,
    // using the choice stored above.
    UpdateMainUINow();
}
