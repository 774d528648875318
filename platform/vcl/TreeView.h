#pragma once
// The tree view: nodes with a text, a picture index and data of the
// program's own, expanded and collapsed by the user or in code.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class QTreeWidgetItem;
class TTreeView;
class TTreeNodes;

class TTreeNode {
public:
    std::u16string Text() const { return FText; }
    void SetText(const std::u16string& s);
    void* Data = nullptr;
    int ImageIndex = -1; // kept for the program; the view shows no pictures

    TTreeNode* Parent() const { return FParent; }
    int Count() const { return int(FChildren.size()); }
    TTreeNode* Item(int i) const { return FChildren[size_t(i)]; }
    bool HasChildren() const { return !FChildren.empty(); }
    // The place among its siblings, and the depth (0 for a top node).
    int Index() const;
    int Level() const;
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // The next node in display order of a fully expanded tree, or null.
    TTreeNode* GetNext() const;

    bool Expanded() const { return FExpanded; }
    // Through the view's expanding and collapsing events, as the user does.
    void Expand(bool recurse = false);
    void Collapse(bool recurse = false);
    bool Selected() const;
    void MakeVisible();
    // Frees the node and its sub-nodes.
    void Delete();
    TTreeView* TreeView() const { return FOwner; }

private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeNode(TTreeView* owner, TTreeNode* parent, std::u16string text)
        : FOwner(owner), FParent(parent), FText(std::move(text))
    {
    }
    ~TTreeNode();
    TTreeView* FOwner;
    TTreeNode* FParent;
    std::u16string FText;
    bool FExpanded = false;
    std::vector<TTreeNode*> FChildren;
    QTreeWidgetItem* FItem = nullptr; // while the view has its widget
};

// All nodes of one view; top nodes have no parent.
class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView* owner) : FOwner(owner) {}
    ~TTreeNodes();
    // Count and Item go through every node in display order.
    int Count() const;
    TTreeNode* Item(int i) const;
    TTreeNode* GetFirstNode() const { return FTop.empty() ? nullptr : FTop.front(); }
    int TopCount() const { return int(FTop.size()); }
    TTreeNode* TopItem(int i) const { return FTop[size_t(i)]; }
    // A node after the last sibling of sibling (a top node when null).
    TTreeNode* Add(TTreeNode* sibling, const std::u16string& text);
    TTreeNode* AddFirst(TTreeNode* sibling, const std::u16string& text);
    // A node as the last (first) child of parent (a top node when null).
    TTreeNode* AddChild(TTreeNode* parent, const std::u16string& text);
    TTreeNode* AddChildFirst(TTreeNode* parent, const std::u16string& text);
    // A node placed before sibling.
    TTreeNode* Insert(TTreeNode* sibling, const std::u16string& text);
    void Delete(TTreeNode* node);
    void Clear();

private:
    friend class TTreeNode;
    friend class TTreeView;
    TTreeNode* Make(TTreeNode* parent, int index, const std::u16string& text);
    std::vector<TTreeNode*>& SiblingsOf(TTreeNode* parent);
    TTreeView* FOwner;
    std::vector<TTreeNode*> FTop;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

class TTreeView : public TWinControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    TTreeNodes* Items() { return &FItems; }
    TTreeNode* Selected() const { return FSelected; }
    // Selecting in code runs OnChanging and OnChange as the user's choice does.
    void SetSelected(TTreeNode* node);
    // The node at a client point, or null.
    TTreeNode* GetNodeAt(int x, int y) const;
    void FullExpand();
    void FullCollapse();
    // Sorts the top nodes and every node's children by text (ordinal).
    void AlphaSort();

    bool ShowLines = true;
    bool ShowRoot = true;
    bool ShowButtons = true;
    bool HideSelection = true;
    bool RowSelect = false;

    TTVChangedEvent OnChange;
    TTVChangingEvent OnChanging;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;

    // Internal, from the nodes.
    void NodeAdded(TTreeNode* node);
    void NodeRemoving(TTreeNode* node);
    void NodeChanged(TTreeNode* node);
    bool ChangeExpansion(TTreeNode* node, bool expand);

protected:
    friend class TTreeNodes;
    void CreateHosted() override;
    void DestroyWnd() override;
    void Reload();
    void AddItems(TTreeNode* node);
    void ShowSelection();
    // The user's move of the current item; false when refused.
    bool UserSelects(TTreeNode* node);
    // The widget frees the items of a node and its sub-nodes.
    static void ForgetItems(TTreeNode* node);
    static void SortLevel(std::vector<TTreeNode*>& nodes);

    TTreeNodes FItems;
    TTreeNode* FSelected = nullptr;
    bool FUpdating = false;
    bool FClearing = false;
};
