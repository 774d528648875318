/*
 * Keeps a tree of text nodes as the lasting model and mirrors it into a QTreeWidget while the
 * control has one. Each node points to its toolkit item through FItem, and the item's user data
 * points back to the node. Changes made in code update the node lists first or notify the view,
 * which then adjusts the items; the toolkit's signals come back through the same selection and
 * expansion steps, where handlers may refuse. FUpdating marks the view's own changes to the
 * widget, so that the signals they cause are ignored.
 */
#include "platform/vcl/TreeView.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

#include "platform/vcl/VclInternal.h"

using zrv::platform::ControlWidget;
using zrv::platform::HostedWidget;

namespace {

QTreeWidget* TreeOf(const TWinControl* c) { return c->Hosted() ? static_cast<QTreeWidget*>(c->Hosted()->widget) : nullptr; }

TTreeNode* NodeOf(QTreeWidgetItem* item)
{
    return item ? static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// A node counts as within itself; a null n is within nothing.
bool IsWithin(const TTreeNode* n, const TTreeNode* top)
{
    for (; n; n = n->Parent())
        if (n == top)
            return true;
    return false;
}

}

// ---------------------------------------------------------------------------

TTreeNode::~TTreeNode()
{
    // Frees the whole subtree but touches neither the sibling list nor the toolkit's items, so
    // those links must be cut beforehand, as TTreeNodes::Delete does.
    for (TTreeNode* c : FChildren)
        delete c;
}

void TTreeNode::SetText(const std::u16string& s)
{
    FText = s;
    FOwner->NodeChanged(this);
}

int TTreeNode::Index() const
{
    const auto& sib = FOwner->Items()->SiblingsOf(FParent);
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

int TTreeNode::Level() const
{
    int l = 0;
    for (TTreeNode* p = FParent; p; p = p->FParent)
        ++l;
    return l;
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    const auto& sib = FOwner->Items()->SiblingsOf(FParent);
    size_t i = size_t(Index()) + 1;
    return i < sib.size() ? sib[i] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    const auto& sib = FOwner->Items()->SiblingsOf(FParent);
    int i = Index();
    return i > 0 ? sib[size_t(i - 1)] : nullptr;
}

// Steps in display order as if everything were expanded: first child, else the next sibling of the
// nearest node upwards that has one. With A holding B and C, followed by D, the steps are A, B, C,
// D, null.
TTreeNode* TTreeNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front();
    for (const TTreeNode* n = this; n; n = n->FParent)
        if (TTreeNode* s = n->GetNextSibling())
            return s;
    return nullptr;
}

void TTreeNode::Expand(bool recurse)
{
    FOwner->ChangeExpansion(this, true);
    // The children are expanded even when this node's own expansion was refused, since the result
    // is not looked at.
    if (recurse)
        for (TTreeNode* c : FChildren)
            c->Expand(true);
}

void TTreeNode::Collapse(bool recurse)
{
    // Children collapse before their parent, so a selection deep inside climbs one level at a
    // time. With C selected in B in A, both expanded, it moves to B and then to A, asking
    // OnChanging each time.
    if (recurse)
        for (TTreeNode* c : FChildren)
            c->Collapse(true);
    FOwner->ChangeExpansion(this, false);
}

bool TTreeNode::Selected() const { return FOwner->Selected() == this; }

void TTreeNode::MakeVisible()
{
    bool shown = true;
    for (TTreeNode* p = FParent; p; p = p->FParent)
        if (!p->FExpanded && !FOwner->ChangeExpansion(p, true))
            shown = false;
    // Scrolling to a node would expand its parents without asking.
    if (FItem && shown)
        FItem->treeWidget()->scrollToItem(FItem);
}

void TTreeNode::Delete() { FOwner->Items()->Delete(this); }

// ---------------------------------------------------------------------------

TTreeNodes::~TTreeNodes()
{
    for (TTreeNode* n : FTop)
        delete n;
}

int TTreeNodes::Count() const
{
    int n = 0;
    for (TTreeNode* t = GetFirstNode(); t; t = t->GetNext())
        ++n;
    return n;
}

// Counts nested nodes too, in GetNext order, walking from the first node on each call. A negative
// index or one past the end gives null.
TTreeNode* TTreeNodes::Item(int i) const
{
    TTreeNode* t = GetFirstNode();
    for (; t && i > 0; --i)
        t = t->GetNext();
    return i == 0 ? t : nullptr;
}

std::vector<TTreeNode*>& TTreeNodes::SiblingsOf(TTreeNode* parent) { return parent ? parent->FChildren : FTop; }

TTreeNode* TTreeNodes::Make(TTreeNode* parent, int index, const std::u16string& text)
{
    auto& sib = SiblingsOf(parent);
    // Out-of-range places go to the nearest end: among 3 siblings, -1 becomes 0 and 9 becomes 3.
    index = std::clamp(index, 0, int(sib.size()));
    auto* n = new TTreeNode(FOwner, parent, text);
    // The node must be in its list before NodeAdded, because AddItems asks Index() where to put
    // the toolkit's item.
    sib.insert(sib.begin() + index, n);
    FOwner->NodeAdded(n);
    return n;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::u16string& text)
{
    TTreeNode* parent = sibling ? sibling->Parent() : nullptr;
    return Make(parent, int(SiblingsOf(parent).size()), text);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const std::u16string& text)
{
    return Make(sibling ? sibling->Parent() : nullptr, 0, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::u16string& text)
{
    return Make(parent, int(SiblingsOf(parent).size()), text);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const std::u16string& text) { return Make(parent, 0, text); }

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const std::u16string& text)
{
    if (!sibling)
        return Add(nullptr, text);
    return Make(sibling->Parent(), sibling->Index(), text);
}

void TTreeNodes::Delete(TTreeNode* node)
{
    if (!node || node->FOwner != FOwner)
        return;
    // Runs while the node is still in its list, since the search for the next selection needs its
    // siblings. An OnChange handler called from there still finds the node in the tree.
    FOwner->NodeRemoving(node);
    auto& sib = SiblingsOf(node->Parent());
    sib.erase(std::find(sib.begin(), sib.end(), node));
    delete node;
}

void TTreeNodes::Clear()
{
    // While set, NodeRemoving passes the selection to no other node and raises no OnChange.
    FOwner->FClearing = true;
    while (!FTop.empty())
        Delete(FTop.back());
    FOwner->FClearing = false;
    if (FOwner->FSelected) // cleared while the last node went
        FOwner->FSelected = nullptr;
}

// ---------------------------------------------------------------------------

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), FItems(this)
{
    TabStop = true;
    FColor = clWindow;
    FWidth = 121;
    FHeight = 97;
}

TTreeView::~TTreeView()
{
    FClearing = true;
    FSelected = nullptr;
    // Done here because FItems is destroyed before the base class destructor runs, and a virtual
    // call from there would no longer reach this override.
    DestroyWnd();
}

void TTreeView::ForgetItems(TTreeNode* n)
{
    n->FItem = nullptr;
    for (TTreeNode* c : n->FChildren)
        ForgetItems(c);
}

void TTreeView::DestroyWnd()
{
    // The items die with the widget, so no node may keep its pointer. Text, expansion and
    // selection stay in the model, from which CreateHosted fills the next widget.
    for (int i = 0; i < FItems.TopCount(); ++i)
        ForgetItems(FItems.TopItem(i));
    TWinControl::DestroyWnd();
}

void TTreeView::CreateHosted()
{
    auto* t = new QTreeWidget(ControlWidget(this));
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setRootIsDecorated(ShowRoot && ShowButtons);
    t->setItemsExpandable(ShowButtons);
    t->setAllColumnsShowFocus(RowSelect);
    t->setExpandsOnDoubleClick(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // Must come before Reload, which finds the tree through Hosted().
    SetHosted(new HostedWidget(t));
    Reload();
    QObject::connect(t, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        if (FUpdating)
            return;
        // The toolkit has already moved its current item here; if OnChanging refuses,
        // ShowSelection moves it back to FSelected.
        TTreeNode* n = NodeOf(cur);
        if (n != FSelected && !UserSelects(n))
            ShowSelection();
    });
    auto expansion = [this](QTreeWidgetItem* item, bool expand) {
        TTreeNode* n = NodeOf(item);
        if (FUpdating || !n || n->FExpanded == expand)
            return;
        // The item has already opened or closed on screen, so a refusal flips it back under
        // FUpdating to keep the handler from running again.
        if (!ChangeExpansion(n, expand)) {
            FUpdating = true;
            item->setExpanded(!expand);
            FUpdating = false;
        }
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, [expansion](QTreeWidgetItem* i) { expansion(i, true); });
    QObject::connect(t, &QTreeWidget::itemCollapsed, [expansion](QTreeWidgetItem* i) { expansion(i, false); });
    QObject::connect(t, &QTreeWidget::itemClicked, [this](QTreeWidgetItem*, int) { Click(); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem*, int) {
        if (OnDblClick)
            OnDblClick(this);
    });
}

void TTreeView::AddItems(TTreeNode* node)
{
    QTreeWidget* t = TreeOf(this);
    auto* item = new QTreeWidgetItem();
    item->setText(0, QString::fromStdU16String(node->FText));
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    TTreeNode* parent = node->Parent();
    int index = node->Index();
    if (parent && parent->FItem)
        parent->FItem->insertChild(index, item);
    else
        t->insertTopLevelItem(index, item);
    // Set before the children are added, as each child looks for its parent's item to go under.
    node->FItem = item;
    for (TTreeNode* c : node->FChildren)
        AddItems(c);
    // Works only once the item belongs to the tree, hence after the insertion.
    item->setExpanded(node->FExpanded);
}

void TTreeView::Reload()
{
    QTreeWidget* t = TreeOf(this);
    if (!t)
        return;
    FUpdating = true;
    // The pointers are dropped first because clear() frees the items.
    for (int i = 0; i < FItems.TopCount(); ++i)
        ForgetItems(FItems.TopItem(i));
    t->clear();
    for (int i = 0; i < FItems.TopCount(); ++i)
        AddItems(FItems.TopItem(i));
    // FUpdating is a plain flag, not a counter: ShowSelection sets and clears it itself, so it
    // cannot be called inside a guarded stretch that must stay guarded.
    FUpdating = false;
    ShowSelection();
}

void TTreeView::ShowSelection()
{
    QTreeWidget* t = TreeOf(this);
    if (!t)
        return;
    FUpdating = true;
    t->setCurrentItem(FSelected ? FSelected->FItem : nullptr);
    FUpdating = false;
}

// Changes only FSelected; the callers bring the widget in line with ShowSelection where needed.
// Returns false, with the selection unchanged, when OnChanging refuses. The node may be null for
// no selection.
bool TTreeView::UserSelects(TTreeNode* node)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, node, allow);
    if (!allow)
        return false;
    FSelected = node;
    if (OnChange)
        OnChange(this, node);
    return true;
}

void TTreeView::SetSelected(TTreeNode* node)
{
    if (node && node->FOwner != this)
        return;
    // Selecting from code also asks OnChanging and raises OnChange, but not when the node is
    // already selected.
    if (node != FSelected)
        UserSelects(node);
    ShowSelection();
}

void TTreeView::NodeAdded(TTreeNode* node)
{
    // Without a widget nothing is lost, since Reload later builds items for the whole model.
    if (!TreeOf(this) || (node->Parent() && !node->Parent()->FItem))
        return;
    FUpdating = true;
    AddItems(node);
    FUpdating = false;
}

void TTreeView::NodeRemoving(TTreeNode* node)
{
    const bool selectionGoes = FSelected && IsWithin(FSelected, node);
    // The selection passes to the next sibling, else the one before, else
    // the parent.
    TTreeNode* heir = nullptr;
    if (selectionGoes) {
        // Of siblings A, B, C, removing a selected B selects C, and removing a selected C selects
        // B. An only child passes it to its parent, and a lone top node leaves null.
        FSelected = nullptr;
        heir = node->GetNextSibling();
        if (!heir)
            heir = node->GetPrevSibling();
        if (!heir)
            heir = node->Parent();
    }
    if (QTreeWidgetItem* item = node->FItem) {
        FUpdating = true;
        // Deleting the item also deletes the items below it, so the whole subtree forgets its
        // pointers first.
        ForgetItems(node);
        delete item;
        FUpdating = false;
    }
    if (!selectionGoes || FClearing || Destroying())
        return;
    // OnChanging is not asked, because the old selection cannot stay.
    FSelected = heir;
    ShowSelection();
    if (OnChange)
        OnChange(this, heir);
}

void TTreeView::NodeChanged(TTreeNode* node)
{
    if (node->FItem)
        node->FItem->setText(0, QString::fromStdU16String(node->FText));
}

// Returns true only when the state really changed: false means it was so already, there was
// nothing to expand, or a handler refused.
bool TTreeView::ChangeExpansion(TTreeNode* node, bool expand)
{
    if (node->FExpanded == expand || (expand && node->FChildren.empty()))
        return false;
    bool allow = true;
    if (expand && OnExpanding)
        OnExpanding(this, node, allow);
    else if (!expand && OnCollapsing)
        OnCollapsing(this, node, allow);
    if (!allow)
        return false;
    node->FExpanded = expand;
    if (node->FItem) {
        FUpdating = true;
        node->FItem->setExpanded(expand);
        FUpdating = false;
    }
    // A selection hidden inside the collapsed node moves to the node.
    if (!expand && FSelected && FSelected != node && IsWithin(FSelected, node)) {
        UserSelects(node);
        ShowSelection();
    }
    if (expand && OnExpanded)
        OnExpanded(this, node);
    else if (!expand && OnCollapsed)
        OnCollapsed(this, node);
    return true;
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const
{
    QTreeWidget* t = TreeOf(this);
    if (!t)
        return nullptr;
    // itemAt expects viewport coordinates, while x and y are relative to the whole tree widget.
    QPoint v = t->viewport()->mapFrom(t, QPoint(x, y));
    return NodeOf(t->itemAt(v));
}

void TTreeView::FullExpand()
{
    for (int i = 0; i < FItems.TopCount(); ++i)
        FItems.TopItem(i)->Expand(true);
}

void TTreeView::FullCollapse()
{
    for (int i = 0; i < FItems.TopCount(); ++i)
        FItems.TopItem(i)->Collapse(true);
}

void TTreeView::SortLevel(std::vector<TTreeNode*>& nodes)
{
    // Compares UTF-16 code units, so "Z" comes before "a"; nodes with equal text keep their order.
    std::stable_sort(nodes.begin(), nodes.end(), [](TTreeNode* a, TTreeNode* b) { return a->FText < b->FText; });
    for (TTreeNode* n : nodes)
        SortLevel(n->FChildren);
}

void TTreeView::AlphaSort()
{
    SortLevel(FItems.FTop);
    // Sorting reorders only the node lists, so the items are rebuilt to match; expansion and
    // selection are restored from the model.
    Reload();
}
