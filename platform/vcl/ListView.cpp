/*
 * Keeps a list's items, columns, selection and focus in its own objects and mirrors them into a
 * QTreeWidget once one exists. Row i of the widget stands for item i of FItems, so both sides are
 * inserted into, deleted from and sorted together. Changes by the program go to the item first and
 * then to the widget with FUpdating set, which silences the signal handlers. Changes by the user
 * arrive through those handlers, which update the items and fire the events. Without a widget the
 * items still work, and CreateHosted fills the widget from them through Reload.
 */
#include "platform/vcl/ListView.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

#include "platform/vcl/VclInternal.h"

using zrv::platform::ControlWidget;
using zrv::platform::HostedWidget;

namespace {

// Null until the hosted widget exists, so callers test the result before touching rows.
QTreeWidget* ViewOf(const TWinControl* c) { return c->Hosted() ? static_cast<QTreeWidget*>(c->Hosted()->widget) : nullptr; }

Qt::Alignment AlignmentOf(TAlignment a)
{
    return (a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

}

// ---------------------------------------------------------------------------

void TListItem::SetCaption(const std::u16string& s)
{
    FCaption = s;
    FOwner->ItemChanged(this);
}

void TListItem::SetSubItems(const std::vector<std::u16string>& items)
{
    FSubItems = items;
    FOwner->ItemChanged(this);
}

void TListItem::AddSubItem(const std::u16string& s)
{
    FSubItems.push_back(s);
    FOwner->ItemChanged(this);
}

void TListItem::SetChecked(bool v)
{
    if (FChecked == v)
        return;
    FChecked = v;
    FOwner->ItemChanged(this);
}

bool TListItem::Selected() const { return FSelected; }
void TListItem::SetSelected(bool v) { FOwner->ItemSelectionSet(this, v); }
int TListItem::Index() const { return FOwner->Items()->IndexOf(this); }
void TListItem::MakeVisible() { FOwner->ItemMakeVisible(this); }
// Frees this item, so nothing may use it after the call.
void TListItem::Delete() { FOwner->Items()->Delete(Index()); }

// ---------------------------------------------------------------------------

TListItems::~TListItems()
{
    for (TListItem* i : FItems)
        delete i;
}

int TListItems::IndexOf(const TListItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index)
{
    index = std::clamp(index, 0, Count());
    auto* item = new TListItem(FOwner);
    FItems.insert(FItems.begin() + index, item);
    // The widget's signals are muted below, so the focus index is moved by hand: with item 2
    // focused, an insert at 1 makes it 3.
    if (FOwner->FItemIndex >= index)
        ++FOwner->FItemIndex;
    if (QTreeWidget* v = ViewOf(FOwner)) {
        FOwner->FUpdating = true;
        v->insertTopLevelItem(index, new QTreeWidgetItem());
        FOwner->FUpdating = false;
        FOwner->ItemChanged(item);
    }
    return item;
}

void TListItems::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    TListItem* item = FItems[size_t(index)];
    // The item leaves the list and the widget before any event fires, so a handler already sees
    // the smaller Count. OnSelectItem still gets a live item; it is freed before OnChange runs.
    const bool wasSelected = item->FSelected;
    FItems.erase(FItems.begin() + index);
    if (QTreeWidget* v = ViewOf(FOwner)) {
        FOwner->FUpdating = true;
        delete v->takeTopLevelItem(index);
        FOwner->FUpdating = false;
    }
    const int oldIndex = FOwner->FItemIndex;
    // Deleting the focused item leaves no focus; deleting one before it moves the index down, so
    // focus 4 becomes 3 when item 1 goes.
    if (oldIndex == index)
        FOwner->FItemIndex = -1;
    else if (oldIndex > index)
        --FOwner->FItemIndex;
    if (wasSelected && FOwner->OnSelectItem && !FOwner->Destroying())
        FOwner->OnSelectItem(FOwner, item, false);
    delete item;
    if (oldIndex == index && FOwner->OnChange && !FOwner->Destroying())
        FOwner->OnChange(FOwner);
}

void TListItems::Clear()
{
    // Taking the last item each time means no other items have to shift. Every Delete still fires
    // its own selection and focus events.
    while (!FItems.empty())
        Delete(Count() - 1);
}

// ---------------------------------------------------------------------------

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner), FItems(this)
{
    TabStop = true;
    FColor = clWindow;
    FWidth = 250;
    FHeight = 150;
}

TListView::~TListView()
{
    // FItems is a member and is destroyed after this body, so the items are still alive while the
    // widget goes and ClearColumns calls ApplyStyle.
    FDestroying = true;
    DestroyWnd();
    ClearColumns();
}

TListColumn* TListView::AddColumn(const std::u16string& caption, int width)
{
    auto* c = new TListColumn();
    c->Caption = caption;
    c->Width = width;
    c->FIndex = ColumnCount();
    FColumns.push_back(c);
    ApplyStyle();
    return c;
}

void TListView::ClearColumns()
{
    for (TListColumn* c : FColumns)
        delete c;
    FColumns.clear();
    ApplyStyle();
}

void TListView::CreateHosted()
{
    auto* v = new QTreeWidget(ControlWidget(this));
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setItemsExpandable(false);
    SetHosted(new HostedWidget(v));
    // Filled before the signals are connected, so the first fill reports nothing to the program.
    Reload();
    QObject::connect(v, &QTreeWidget::itemSelectionChanged, [this] {
        if (!FUpdating)
            SyncSelectionFromWidget();
    });
    QObject::connect(v, &QTreeWidget::currentItemChanged, [this, v](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        if (FUpdating)
            return;
        FItemIndex = cur ? v->indexOfTopLevelItem(cur) : -1;
        if (OnChange)
            OnChange(this);
    });
    QObject::connect(v, &QTreeWidget::itemChanged, [this, v](QTreeWidgetItem* qi, int column) {
        // Qt sends itemChanged for texts and flags too. Only column 0 carries the check box, and
        // the comparison with FChecked below drops changes that leave the check as it was.
        if (FUpdating || column != 0 || !Checkboxes)
            return;
        TListItem* item = FItems.Item(v->indexOfTopLevelItem(qi));
        const bool checked = qi->checkState(0) == Qt::Checked;
        if (!item || item->FChecked == checked)
            return;
        item->FChecked = checked;
        if (OnItemChecked)
            OnItemChecked(this, item);
    });
    QObject::connect(v->header(), &QHeaderView::sectionClicked, [this](int section) {
        // The widget keeps at least one section even when there are no columns, so section 0 may
        // have no TListColumn behind it.
        if (OnColumnClick && section >= 0 && section < ColumnCount())
            OnColumnClick(this, FColumns[size_t(section)]);
    });
    QObject::connect(v, &QTreeWidget::itemClicked, [this](QTreeWidgetItem*, int) { Click(); });
    QObject::connect(v, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem*, int) {
        if (OnDblClick)
            OnDblClick(this);
    });
}

void TListView::ApplyStyle()
{
    QTreeWidget* v = ViewOf(this);
    if (!v)
        return;
    FUpdating = true;
    const bool report = ViewStyle == vsReport;
    const int columns = report ? std::max(1, ColumnCount()) : 1;
    v->setColumnCount(columns);
    v->setHeaderHidden(!report || !ShowColumnHeaders);
    v->header()->setSectionsClickable(true);
    QStringList labels;
    for (int c = 0; c < columns; ++c) {
        if (report && c < ColumnCount()) {
            labels << QString::fromStdU16String(FColumns[size_t(c)]->Caption);
            v->setColumnWidth(c, FColumns[size_t(c)]->Width);
        } else
            labels << QString();
    }
    v->setHeaderLabels(labels);
    v->setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    v->setAllColumnsShowFocus(RowSelect);
    FUpdating = false;
    // The column count or check boxes may have changed, so every row is written again. ItemChanged
    // sets and clears FUpdating itself, hence the flag is cleared before this loop.
    for (TListItem* item : FItems.FItems)
        ItemChanged(item);
}

void TListView::Reload()
{
    QTreeWidget* v = ViewOf(this);
    if (!v)
        return;
    FUpdating = true;
    // Builds blank rows first; ApplyStyle then writes their contents through ItemChanged, which
    // skips items without a row.
    v->clear();
    for (int i = 0; i < FItems.Count(); ++i)
        v->addTopLevelItem(new QTreeWidgetItem());
    FUpdating = false;
    ApplyStyle();
    // Set again because ApplyStyle left the flag cleared.
    FUpdating = true;
    // NoUpdate moves the focus without touching the selection, which the loop below restores from
    // the items.
    v->setCurrentItem(FItemIndex >= 0 ? v->topLevelItem(FItemIndex) : nullptr, 0, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < FItems.Count(); ++i)
        v->topLevelItem(i)->setSelected(FItems.Item(i)->FSelected);
    FUpdating = false;
}

void TListView::ItemChanged(TListItem* item)
{
    QTreeWidget* v = ViewOf(this);
    int i = FItems.IndexOf(item);
    if (!v || i < 0 || i >= v->topLevelItemCount())
        return;
    FUpdating = true;
    QTreeWidgetItem* qi = v->topLevelItem(i);
    qi->setText(0, QString::fromStdU16String(item->FCaption));
    // Column 0 is the caption, so column c shows sub-item c - 1: column 1 takes FSubItems[0].
    // Columns past the last sub-item are blanked, which also clears older text.
    for (int c = 1; c < v->columnCount(); ++c) {
        size_t s = size_t(c - 1);
        qi->setText(c, s < item->FSubItems.size() ? QString::fromStdU16String(item->FSubItems[s]) : QString());
        if (c < ColumnCount())
            qi->setTextAlignment(c, AlignmentOf(FColumns[size_t(c)]->Alignment));
    }
    if (ColumnCount() > 0)
        qi->setTextAlignment(0, AlignmentOf(FColumns[0]->Alignment));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Checkboxes) {
        flags |= Qt::ItemIsUserCheckable;
        qi->setCheckState(0, item->FChecked ? Qt::Checked : Qt::Unchecked);
    } else
        qi->setData(0, Qt::CheckStateRole, QVariant());
    qi->setFlags(flags);
    qi->setSelected(item->FSelected);
    FUpdating = false;
}

void TListView::ItemsChanged() { Reload(); }

void TListView::SyncSelectionFromWidget()
{
    QTreeWidget* v = ViewOf(this);
    if (!v)
        return;
    // Qt's signal does not say which rows changed, so the widget is compared with the items. All
    // flags are updated before the first event, so a handler that calls Selected or SelCount sees
    // the final state.
    std::vector<std::pair<TListItem*, bool>> changes;
    for (int i = 0; i < FItems.Count() && i < v->topLevelItemCount(); ++i) {
        TListItem* item = FItems.Item(i);
        bool now = v->topLevelItem(i)->isSelected();
        if (now != item->FSelected) {
            item->FSelected = now;
            changes.emplace_back(item, now);
        }
    }
    // Items that lost the selection are told first, as the list reports it.
    std::stable_partition(changes.begin(), changes.end(), [](const auto& c) { return !c.second; });
    // When the selection moves from row 5 to row 2, the loop gathers 2 on, then 5 off; after the
    // partition the handler hears 5 off, then 2 on.
    if (OnSelectItem)
        for (auto& [item, now] : changes)
            OnSelectItem(this, item, now);
}

void TListView::ItemSelectionSet(TListItem* item, bool v)
{
    if (item->FSelected == v)
        return;
    // In a single-selection list the others are dropped first, each with its own OnSelectItem. The
    // recursion goes one level deep, since it passes false.
    if (v && !MultiSelect)
        for (TListItem* other : FItems.FItems)
            if (other != item && other->FSelected)
                ItemSelectionSet(other, false);
    item->FSelected = v;
    if (QTreeWidget* w = ViewOf(this)) {
        int i = FItems.IndexOf(item);
        FUpdating = true;
        if (i >= 0 && i < w->topLevelItemCount())
            w->topLevelItem(i)->setSelected(v);
        FUpdating = false;
    }
    if (OnSelectItem)
        OnSelectItem(this, item, v);
}

void TListView::ItemMakeVisible(TListItem* item)
{
    QTreeWidget* v = ViewOf(this);
    int i = FItems.IndexOf(item);
    if (v && i >= 0 && i < v->topLevelItemCount())
        v->scrollToItem(v->topLevelItem(i));
}

TListItem* TListView::Selected() const
{
    for (TListItem* i : FItems.FItems)
        if (i->FSelected)
            return i;
    return nullptr;
}

void TListView::SetSelected(TListItem* item)
{
    for (TListItem* i : FItems.FItems)
        if (i != item && i->FSelected)
            ItemSelectionSet(i, false);
    if (item)
        ItemSelectionSet(item, true);
}

int TListView::ItemIndex() const { return FItemIndex; }

void TListView::SetItemIndex(int i)
{
    // An index out of range counts as -1, which clears both focus and selection. OnChange does not
    // fire, because the widget's signal is muted below.
    if (i < -1 || i >= FItems.Count())
        i = -1;
    FItemIndex = i;
    SetSelected(FItems.Item(i));
    if (QTreeWidget* v = ViewOf(this)) {
        FUpdating = true;
        v->setCurrentItem(i >= 0 ? v->topLevelItem(i) : nullptr, 0, QItemSelectionModel::NoUpdate);
        FUpdating = false;
    }
}

int TListView::SelCount() const
{
    return int(std::count_if(FItems.FItems.begin(), FItems.FItems.end(), [](TListItem* i) { return i->FSelected; }));
}

void TListView::ClearSelection() { SetSelected(nullptr); }

TListItem* TListView::GetItemAt(int x, int y) const
{
    QTreeWidget* v = ViewOf(this);
    if (!v)
        return nullptr;
    // itemAt expects viewport coordinates, and the viewport starts below the header, so the point
    // is converted from the view's own.
    QTreeWidgetItem* qi = v->itemAt(v->viewport()->mapFrom(v, QPoint(x, y)));
    return qi ? FItems.Item(v->indexOfTopLevelItem(qi)) : nullptr;
}

void TListView::AlphaSort()
{
    // The sort moves items, so the focused one is remembered by pointer and its index looked up
    // afterwards; without a focus the lookup of null gives -1.
    TListItem* focused = FItems.Item(FItemIndex);
    std::stable_sort(FItems.FItems.begin(), FItems.FItems.end(), [this](TListItem* a, TListItem* b) {
        // Stays 0, meaning equal, if the handler does not set it; the stable sort then keeps the
        // two in their present order.
        int c = 0;
        if (OnCompare)
            OnCompare(this, a, b, 0, c);
        else
            c = a->FCaption < b->FCaption ? -1 : b->FCaption < a->FCaption ? 1 : 0;
        return c < 0;
    });
    FItemIndex = FItems.IndexOf(focused);
    Reload();
}
