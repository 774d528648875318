#pragma once
// The program's own tree view, drawn as the marked-up text of an inner
// hyper box with two painted scroll bars (the style panels and the clip
// library use it), and the list boxes that show the painted bar.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/HyperBox.h"
#include "foundation/Lists.h"
#include "foundation/ScrollBarEx.h"
#include "platform/vcl/StdCtrls.h"

// A node; its items are its child nodes, freed with it.
class TTreeNodeEx : public TList {
public:
    TTreeNodeEx() = default;
    TTreeNodeEx(TTreeNodeEx* parent, const std::string& caption, int32_t id);
    ~TTreeNodeEx() override;

    TTreeNodeEx* Parent = nullptr;
    std::string Caption; // UTF-8
    bool Collapsed = false;
    int32_t Id = 0;

    TTreeNodeEx* Child(int i) const { return Obj<TTreeNodeEx>(i); }
    // Adds a child node made here.
    TTreeNodeEx* AddChild(const std::string& caption, int32_t id);
    // Depth first, last child first, each child before its subtree; null
    // when absent.
    TTreeNodeEx* FindById(int32_t id) const;
    void ExpandParents();
    // True when this node lies above node (an ancestor of it).
    bool IsAncestorOf(const TTreeNodeEx* node) const;
};

class TTreeViewEx : public TCustomControl {
public:
    explicit TTreeViewEx(TComponent* AOwner);
    ~TTreeViewEx() override;

    TScrollBarEx* HorzBar() const { return FHorzBar; }
    TScrollBarEx* VertBar() const { return FVertBar; }
    TTreeNodeEx* Root() { return &FRoot; }
    int32_t SelectedId = -1;
    THyperBox* Box() const { return FBox; }
    // Where the owner keeps the scroll state (null: the tree's own).
    int32_t* HorzOffsetVar = nullptr;
    int32_t* TopRowVar = nullptr;

    std::function<void(TTreeViewEx*, POINT p)> OnSelectionChanged;
    std::function<void(TTreeViewEx*)> OnNodeDblClick;
    std::function<void(TTreeViewEx*)> OnExpandCollapse;
    // Dragging one node onto another, with Box()->DragEnabled: whether a
    // drop there is taken (the cursor says so), and the drop.
    std::function<bool(TTreeViewEx*, int32_t dragged, int32_t target)> OnNodeDragOver;
    std::function<void(TTreeViewEx*, int32_t dragged, int32_t target)> OnNodeDrop;

    // Flattens the tree into the inner box's markup and lays it all out.
    void Rebuild();
    // The markup Rebuild gives the inner box (UTF-8).
    std::string BuildMarkup() const;
    // The node's line among the visible lines, -1 when hidden or absent.
    int LineOfNode(int32_t id) const;
    void ScrollIntoView(int32_t id);
    // Selects the node (-1: none) with the nodes above it opened, shows the
    // tree anew and brings the node into view.
    void ShowSelected(int32_t id);
    void LinkClicked(THyperBoxHLink* link, POINT p, bool doubleClick);
    // Expands or collapses every node that has children.
    void SetAllCollapsed(bool collapsed);
    int Rows() const { return FRows; }

protected:
    void Paint() override;
    void WndProc(TMessage& m) override;

private:
    void BarChanged(TScrollBarEx* bar);
    // The node of a row's link (its caption or its expand glyph), -1 none.
    static int32_t NodeOfLink(const THyperBoxHLink* link);
    bool DropAllowed(int32_t target) const;
    int32_t FDragged = -1, FDropTarget = -1;
    int32_t& TopRow() { return TopRowVar ? *TopRowVar : FTopRow; }
    int32_t& HorzOffset() { return HorzOffsetVar ? *HorzOffsetVar : FHorzOffset; }

    TScrollBarEx* FHorzBar = nullptr;
    TScrollBarEx* FVertBar = nullptr;
    TTreeNodeEx FRoot;
    THyperBox* FBox = nullptr;
    int32_t FTopRow = 0;
    int32_t FHorzOffset = 0;
    int FRows = 0;
    bool FRebuilding = false;
    int FWheelRest = 0;
};

// A list box that shows the painted scroll bar in place of its own.
class TListBoxEx : public TListBox {
public:
    explicit TListBoxEx(TComponent* AOwner);
    TScrollBarEx* ScrollBar() const { return FBar; }
    // Shows, places and sets the bar, or hides it when all items fit.
    void UpdateBar();
    void ScrollTo();

protected:
    void ParentChanged() override;
    void BoundsChanged() override;
    void VisibleChanged() override;
    TScrollBarEx* FBar = nullptr;
};

// More items than fit in the list's height.
bool IsListBoxScrollable(TListBox* list);

// Fills only the part below its items when erasing, so that it does not
// flicker.
class TNonFlickListBox : public TListBoxEx {
public:
    explicit TNonFlickListBox(TComponent* AOwner);
    // 0x80000000 the system window colour, 0xFF000000 the palette's page
    // background, else that colour.
    uint32_t BackgroundColor() const { return FBackground; }
    void SetBackgroundColor(uint32_t color);
    // The area below the items that an erase fills, and its colour.
    RECT EraseArea() const;
    COLORREF EraseColor() const;

protected:
    void CreateHosted() override;

private:
    uint32_t FBackground = 0x80000000;
};
