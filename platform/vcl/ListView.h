#pragma once
// The list view: items with a caption and sub-items shown in columns (the
// report style) or as one list, with check boxes when asked.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class TListView;

class TListColumn {
public:
    std::u16string Caption;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
    int Index() const { return FIndex; }

private:
    friend class TListView;
    int FIndex = 0;
};

class TListItem {
public:
    std::u16string Caption() const { return FCaption; }
    void SetCaption(const std::u16string& s);
    // The texts of the columns after the first.
    const std::vector<std::u16string>& SubItems() const { return FSubItems; }
    void SetSubItems(const std::vector<std::u16string>& items);
    void AddSubItem(const std::u16string& s);
    void* Data = nullptr;
    int ImageIndex = -1; // kept for the program; the view shows no pictures
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);
    bool Selected() const;
    void SetSelected(bool v);
    int Index() const;
    void MakeVisible();
    void Delete();
    TListView* ListView() const { return FOwner; }

private:
    friend class TListView;
    friend class TListItems;
    explicit TListItem(TListView* owner) : FOwner(owner) {}
    TListView* FOwner;
    std::u16string FCaption;
    std::vector<std::u16string> FSubItems;
    bool FChecked = false;
    bool FSelected = false;
};

class TListItems {
public:
    explicit TListItems(TListView* owner) : FOwner(owner) {}
    ~TListItems();
    int Count() const { return int(FItems.size()); }
    TListItem* Item(int i) const { return i >= 0 && i < Count() ? FItems[size_t(i)] : nullptr; }
    TListItem* Add();
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int IndexOf(const TListItem* item) const;

private:
    friend class TListView;
    TListView* FOwner;
    std::vector<TListItem*> FItems;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVCheckedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVCompareEvent = std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;

class TListView : public TWinControl {
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;
    TListItems* Items() { return &FItems; }
    int ColumnCount() const { return int(FColumns.size()); }
    TListColumn* Column(int i) const { return FColumns[size_t(i)]; }
    TListColumn* AddColumn(const std::u16string& caption, int width);
    void ClearColumns();

    // The style shows in the report style with its columns and header;
    // the other styles show the captions as one list.
    TViewStyle ViewStyle = vsIcon;
    bool MultiSelect = false;
    bool RowSelect = false;
    bool Checkboxes = false;
    bool ShowColumnHeaders = true;
    bool HideSelection = true;

    // The first selected item, or null; the focused item's index.
    TListItem* Selected() const;
    void SetSelected(TListItem* item); // only that item selected
    int ItemIndex() const;
    void SetItemIndex(int i);
    int SelCount() const;
    void ClearSelection();
    TListItem* GetItemAt(int x, int y) const;
    // Orders the items with OnCompare (by caption without it).
    void AlphaSort();
    // Re-reads the styles and flags above into the widget.
    void ApplyStyle();

    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    TLVCheckedEvent OnItemChecked;
    TLVCompareEvent OnCompare;
    TNotifyEvent OnChange; // the focused item changed

    // Internal, from the items.
    void ItemChanged(TListItem* item);
    void ItemSelectionSet(TListItem* item, bool v);
    void ItemMakeVisible(TListItem* item);
    void ItemsChanged();

protected:
    friend class TListItems;
    void CreateHosted() override;
    void Reload();
    void SyncSelectionFromWidget();

    TListItems FItems;
    std::vector<TListColumn*> FColumns;
    int FItemIndex = -1;
    bool FUpdating = false;
};
