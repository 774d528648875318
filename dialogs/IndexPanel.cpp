#include "dialogs/IndexPanel.h"

#include <algorithm>
#include <map>

#include "dialogs/DialogHooks.h"
#include "dialogs/IndexDialogs.h"
#include "dialogs/SectionsPanel.h"
#include "document/Doc.h"
#include "document/DocEvents.h"
#include "document/FieldIndex.h"
#include "document/Fields.h"
#include "document/Selection.h"
#include "editing/Bookmarks.h"
#include "editing/Editing.h"
#include "editing/Fields.h"
#include "editing/HeaderFooter.h"
#include "foundation/ListRows.h"
#include "foundation/Settings.h"
#include "foundation/Utils.h"
#include "foundation/Units.h"
#include "layout/Caret.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"

namespace {

constexpr int HintInterval = 100;
constexpr COLORREF DisabledText = 0x808080;

TIndexPanel* g_active = nullptr;

std::map<const TDoc*, TIndexPanelPlace>& Places()
{
    static std::map<const TDoc*, TIndexPanelPlace> places;
    return places;
}

void ForgetPlace(TDoc& doc) { Places().erase(&doc); }

std::u16string Folded(std::u16string_view s) { return LowerForCompare(s); }

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix)
{
    return text.size() >= prefix.size() && Folded(std::u16string_view(text).substr(0, prefix.size())) == Folded(prefix);
}

std::u16string Shown(std::u16string text)
{
    std::replace(text.begin(), text.end(), u'\r', u' ');
    return text;
}

// The entry the Index commands act on without a panel: the XE field at the caret.
std::vector<TField*> EntriesAtCaret(TDoc& doc)
{
    if (TField* f = FieldOfTypeAtSelection(doc, ftXE))
        return {f};
    return {};
}

} // namespace

TIndexPanelPlace& IndexPanelPlaceOf(TDoc& doc)
{
    static bool subscribed = false;
    if (!subscribed) {
        DocEvents.Closing.Subscribe(ForgetPlace);
        subscribed = true;
    }
    return Places()[&doc];
}

std::u16string IndexEntryDisplayText(const std::u16string& instruction)
{
    TXEOptions o;
    ParseXeInstruction(instruction, o);
    std::vector<std::u16string> parts;
    if (!Trim(o.EntryType).empty())
        parts.push_back(u"id: " + Trim(o.EntryType));
    if (!o.CrossReference.empty())
        parts.push_back(u"cross-reference: \"" + o.CrossReference + u"\"");
    else if (!o.Bookmark.empty())
        parts.push_back(u"page range - bookmark \"" + o.Bookmark + u"\"");
    if (o.Bold || o.Italic)
        parts.push_back(o.Bold && o.Italic ? u"bold & italic" : o.Bold ? u"bold" : u"italic");
    std::u16string text = o.EntryText;
    if (!parts.empty()) {
        text += u"\r(";
        for (size_t i = 0; i < parts.size(); ++i)
            text += (i ? u", " : u"") + parts[i];
        text += u")";
    }
    return text;
}

TIndexPanel::TIndexPanel(TComponent* AOwner) : TListBox(AOwner)
{
    MultiSelect = true;
    ItemHeight = ScaleByUIFont(18);
    OnDrawItem = [this](int i, HDC dc, const RECT& r, UINT state) { DrawRow(i, dc, r, state); };
    OnKeyPress = [this](TObject*, char16_t& key) {
        if (key > u' ') {
            TypeAhead(key);
            key = 0;
        }
    };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        switch (key) {
        case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN: ClearPrefix(); break;
        case VK_DELETE:
            DeleteRequested = true;
            if (FDoc)
                DialogHooks().RunCommand(cmDeleteIndexEntry, FDoc);
            DeleteRequested = false;
            key = 0;
            break;
        default: break;
        }
    };
    OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ClearPrefix(); };
    OnExit = [this](TObject*) { ClearPrefix(); };
    OnDblClick = [this](TObject*) {
        if (FDoc)
            DialogHooks().RunCommand(cmGoToIndexEntry, FDoc);
    };
    OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
        FMouse = POINT{x, y};
        TField* target = HoverTarget(x, y);
        if (target != FHovered && FDoc) {
            FHovered = target;
            if (target)
                DialogHooks().ShowFragmentTemporarily(*FDoc, GetFieldRange(*FDoc, *target));
            else
                DialogHooks().EndTemporaryShow(*FDoc);
        }
        UpdateHint();
    };
    FHintTimer = new TTimer(this);
    FHintTimer->SetInterval(HintInterval);
    FHintTimer->SetOnTimer([this](TObject*) { UpdateHint(); });
    g_active = this;
}

TIndexPanel::~TIndexPanel()
{
    if (g_active == this)
        g_active = nullptr;
}

TIndexPanel* ActiveIndexPanel() { return g_active; }

void TIndexPanel::SetDocument(TDoc* doc)
{
    if (FDoc && FHovered)
        DialogHooks().EndTemporaryShow(*FDoc);
    FHovered = nullptr;
    FDoc = doc;
    ClearPrefix();
    Rebuild();
}

void TIndexPanel::Rebuild()
{
    Entries.clear();
    Texts.clear();
    if (FDoc) {
        const TList& list = IndexEntriesOf(*FDoc);
        for (int i = 0; i < list.Count(); ++i) {
            TField* f = list.Obj<TField>(i);
            Entries.push_back(f);
            Texts.push_back(IndexEntryDisplayText(f->Text));
        }
    }
    std::vector<std::u16string> rows;
    for (const std::u16string& t : Texts)
        rows.push_back(Shown(t));
    if (rows.empty())
        rows.push_back(u"<No index entries in document>");
    SetItems(rows);
    SetEnabled(!Entries.empty());
    if (FDoc) {
        const TIndexPanelPlace& place = IndexPanelPlaceOf(*FDoc);
        const auto it = std::find(Entries.begin(), Entries.end(), place.Current);
        SetItemIndex(it == Entries.end() ? (Entries.empty() ? -1 : 0) : int(it - Entries.begin()));
    }
}

int TIndexPanel::FindPrefix(const std::u16string& text) const
{
    for (size_t i = 0; i < Texts.size(); ++i)
        if (StartsWithNoCase(Shown(Texts[i]), text))
            return int(i);
    return -1;
}

void TIndexPanel::TypeAhead(char16_t c)
{
    Prefix += c;
    int found = FindPrefix(Prefix);
    if (found < 0) {
        Prefix = std::u16string(1, c);
        found = FindPrefix(Prefix);
    }
    const int selected = ItemIndex();
    const bool selectedMatches = selected >= 0 && size_t(selected) < Texts.size() &&
                                 StartsWithNoCase(Shown(Texts[size_t(selected)]), Prefix);
    if (found >= 0 && !selectedMatches) {
        for (int i = 0; i < Count(); ++i)
            SetSelected(i, false);
        SetItemIndex(found);
    }
    StorePlace();
    Invalidate();
}

std::vector<TField*> TIndexPanel::SelectedEntries() const
{
    std::vector<TField*> out;
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Selected(int(i)) || int(i) == ItemIndex())
            out.push_back(Entries[i]);
    return out;
}

int TIndexPanel::NextCurrentAfterDelete() const
{
    const int n = int(Entries.size());
    int last = -1;
    for (int i = 0; i < n; ++i)
        if (Selected(i) || i == ItemIndex())
            last = i;
    if (last < 0)
        return -1;
    for (int i = last + 1; i < n; ++i)
        if (!Selected(i))
            return i;
    for (int i = last - 1; i >= 0; --i)
        if (!Selected(i) && i != ItemIndex())
            return i;
    return -1;
}

bool TIndexPanel::RowNeedsHint(int textWidth, int panelWidth, int scrollBarWidth)
{
    return textWidth + 6 >= panelWidth - scrollBarWidth;
}

TField* TIndexPanel::HoverTarget(int x, int y) const
{
    if (!FDoc || !HoverHighlight || !Enabled() || IsEditingHeaderFooter(*FDoc))
        return nullptr;
    const int row = ItemAtPos(POINT{x, y});
    if (row < 0 || size_t(row) >= Entries.size())
        return nullptr;
    TField* f = Entries[size_t(row)];
    // The entry where the caret stands is not shown again.
    if (SameDocPos(f->Range.Start, FDoc->Caret))
        return nullptr;
    return f;
}

void TIndexPanel::UpdateHint()
{
    const int row = ItemAtPos(FMouse);
    std::u16string hint;
    if (row >= 0 && size_t(row) < Texts.size()) {
        const std::u16string text = Shown(Texts[size_t(row)]);
        SIZE size{};
        if (HDC dc = HandleAllocated() ? GetDC(Handle()) : nullptr) {
            GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
            ReleaseDC(Handle(), dc);
        }
        if (RowNeedsHint(size.cx, Width(), ScaleByUIFont(17)))
            hint = text;
    }
    FHintRow = hint.empty() ? -1 : row;
    if (Hint != hint) {
        Hint = hint;
        ShowHint = !hint.empty();
    }
    FHintTimer->SetEnabled(FHintRow >= 0);
}

void TIndexPanel::StorePlace()
{
    if (!FDoc)
        return;
    TIndexPanelPlace& place = IndexPanelPlaceOf(*FDoc);
    const int i = ItemIndex();
    place.Current = i >= 0 && size_t(i) < Entries.size() ? Entries[size_t(i)] : nullptr;
    place.TopRow = Count() > 0 && ItemHeight > 0 ? std::max(0, -int(ItemRect(0).top) / ItemHeight) : 0;
}

void TIndexPanel::DrawRow(int index, HDC dc, const RECT& r, UINT state)
{
    const bool selected = state & ODS_SELECTED;
    FillListRowBack(dc, r, selected);
    if (index < 0 || index >= Count())
        return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Enabled() ? ColorToRGB(selected ? clHighlightText : clWindowText) : DisabledText);
    const std::u16string& text = Items()[size_t(index)];
    RECT t{r.left + 3, r.top + 1, r.right, r.bottom};
    DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    // The part the type-ahead matched stands inverted.
    if (!Prefix.empty() && size_t(index) < Texts.size() && StartsWithNoCase(Shown(Texts[size_t(index)]), Prefix)) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), int(Prefix.size()), &size);
        RECT part{r.left + 3, r.top + 1, r.left + 3 + size.cx, r.bottom - 2};
        InvertRect(dc, &part);
    }
    if (ItemIndex() >= 0)
        StorePlace();
}

void TIndexPanel::GoToSelectedIndexEntry()
{
    const int i = ItemIndex();
    if (!FDoc || i < 0 || size_t(i) >= Entries.size())
        return;
    TField* f = Entries[size_t(i)];
    TDocRange hf{};
    if (GetHeaderFooterRange(*FDoc, hf))
        DialogHooks().RunCommand(cmHeaderFooter, FDoc);
    FDoc->PushFlagOn(dfKeepView);
    CancelSelection(*FDoc, 0);
    MoveCaretTo(*FDoc, GetFieldRange(*FDoc, *f).Start, 0);
    FDoc->PopFlag();
    ScrollToCaret(*FDoc, 1);
    IndexPanelPlaceOf(*FDoc).Current = f;
    SectionPanelHooks().FocusDocView(*FDoc);
}

void TIndexPanel::ModifySelectedIndexEntry()
{
    const int i = ItemIndex();
    if (!FDoc || i < 0 || size_t(i) >= Entries.size())
        return;
    TField* f = Entries[size_t(i)];
    std::u16string code = f->Text;
    if (ShowIndexEntryDialog(*FDoc, code, 1) != mrOk)
        return;
    EditFieldInstruction(*FDoc, f, code);
    IndexPanelPlaceOf(*FDoc).Current = f;
    Rebuild();
    DialogHooks().InvalidateCommandStates();
}

void TIndexPanel::DeleteSelectedIndexEntries()
{
    if (!FDoc)
        return;
    const std::vector<TField*> gone = SelectedEntries();
    if (gone.empty())
        return;
    const int next = NextCurrentAfterDelete();
    IndexPanelPlaceOf(*FDoc).Current = next >= 0 ? Entries[size_t(next)] : nullptr;
    RemoveFields(*FDoc, gone);
    Rebuild();
    DialogHooks().InvalidateCommandStates();
}

void GoToSelectedIndexEntry(TDoc& doc)
{
    if (TIndexPanel* p = ActiveIndexPanel(); p && p->Document() == &doc)
        return p->GoToSelectedIndexEntry();
    const std::vector<TField*> at = EntriesAtCaret(doc);
    if (!at.empty())
        MoveCaretTo(doc, GetFieldRange(doc, *at.front()).Start, 0);
}

void ModifySelectedIndexEntry(TDoc& doc)
{
    if (TIndexPanel* p = ActiveIndexPanel(); p && p->Document() == &doc)
        return p->ModifySelectedIndexEntry();
    const std::vector<TField*> at = EntriesAtCaret(doc);
    if (at.empty())
        return;
    std::u16string code = at.front()->Text;
    if (ShowIndexEntryDialog(doc, code, 1) == mrOk)
        EditFieldInstruction(doc, at.front(), code);
}

void DeleteSelectedIndexEntries(TDoc& doc)
{
    if (TIndexPanel* p = ActiveIndexPanel(); p && p->Document() == &doc)
        return p->DeleteSelectedIndexEntries();
    const std::vector<TField*> at = EntriesAtCaret(doc);
    if (!at.empty())
        RemoveFields(doc, at);
}
