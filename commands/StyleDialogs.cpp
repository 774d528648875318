#include "commands/StyleDialogs.h"

#include <algorithm>
#include <memory>

#include "commands/ApplyTemplate.h"
#include "commands/Command.h"
#include "commands/CommandHooks.h"
#include "commands/CommandTable.h"
#include "commands/FormatBandHooks.h"
#include "commands/FormatPalette.h"
#include "commands/HotKeyDialogs.h"
#include "commands/HotKeyEdit.h"
#include "commands/HotKeys.h"
#include "commands/Menus.h"
#include "dialogs/BorderEdit.h"
#include "dialogs/BordersDialog.h"
#include "dialogs/FontFormat.h"
#include "dialogs/ListFormat.h"
#include "dialogs/ParFormat.h"
#include "dialogs/TabsDialog.h"
#include "document/Doc.h"
#include "document/Lists.h"
#include "document/Numbering.h"
#include "document/Styles.h"
#include "document/UndoStyleRecords.h"
#include "editing/Format.h"
#include "editing/StylesLists.h"
#include "foundation/DialogWatch.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/TreeViewEx.h"
#include "foundation/Units.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Unicode.h"
#include "resources/CommandIds.h"

using zrv::platform::Utf16ToUtf8;
using zrv::platform::Utf8ToUtf16;


namespace {

constexpr char16_t kNoneBase[] = u"(None)";

std::u16string ShownName(const TStyle& s) { return s.DisplayName.empty() ? s.Name : s.DisplayName; }

std::u16string KeyText(int32_t key) { return key ? HotKeyToText(uint32_t(key)) : std::u16string(); }


void Inform(const std::u16string& text) { AskMessageBox(Utf16ToUtf8(text), mkInformation, mbOK); }

bool AskYes(const std::u16string& text) { return AskMessageBox(Utf16ToUtf8(text), mkConfirmation, mbYes | mbNo) == mrYes; }

// Indexes of the list sorted by display name.
std::vector<int32_t> SortedIndexes(const TStyleList& list)
{
    std::vector<int32_t> v;
    for (int i = 0; i < list.Count(); ++i)
        v.push_back(i);
    std::stable_sort(v.begin(), v.end(), [&](int32_t a, int32_t b) {
        const std::u16string x = ShownName(*list.Style(a)), y = ShownName(*list.Style(b));
        return Utf16ToUtf8(x) < Utf16ToUtf8(y);
    });
    return v;
}

bool Contains(const std::vector<std::u16string>& names, const std::u16string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The lists the dialogs may append to the document while a style is edited
// go again on Cancel, and the level sets edited so far return.
struct TListState {
    int Count = 0;
    std::vector<TAutoList*> Levels;

    void Take(TDoc* doc, const TFormatStyleListInfo* info)
    {
        Count = doc && doc->Lists ? doc->Lists->Count() : 0;
        if (info)
            for (TAutoList* l : info->ListLevels)
                Levels.push_back(l ? CloneAutoList(*l) : nullptr);
    }
    void Restore(TDoc* doc, TFormatStyleListInfo* info)
    {
        DropListsAfter(doc, Count);
        if (info) {
            for (TAutoList* l : info->ListLevels)
                delete l;
            info->ListLevels = std::move(Levels);
            Levels.clear();
        }
    }
    ~TListState()
    {
        for (TAutoList* l : Levels)
            delete l;
    }
};

} // namespace

std::u16string DescribeStyle(const TStyle& s, bool withBase)
{
    return Utf8ToUtf16(s.Describe(withBase, Utf16ToUtf8(KeyText(s.HotKey))));
}

// ---- Style list dialog -----------------------------------------------------------------------------

TEditStyleListForm::TEditStyleListForm(TComponent* AOwner, TDoc& doc, TFormatStyleListInfo& info)
    : TFormatDlgForm(AOwner, u"Style", 12000), Doc(doc), Info(info)
{
    StyleTree = new TTreeViewEx(this);
    StyleTree->SetParent(this);
    StyleTree->OnSelectionChanged = [this](TTreeViewEx* t, POINT) {
        Selected = t->SelectedId;
        UpdateDescription();
    };
    StyleTree->OnNodeDblClick = [this](TTreeViewEx*) {
        if (Selected >= 0 && FButtons->ApplyButton) {
            ModalResult = mrOk;
            FButtons->ButtonClicked(FButtons->ApplyButton);
        }
    };
    StyleTree->OnExpandCollapse = [this](TTreeViewEx*) { SaveExpanded(); };
    // A style dropped on another is based on it (in the tree only).
    StyleTree->OnNodeDragOver = [this](TTreeViewEx*, int32_t style, int32_t parent) {
        return !ListView() && parent < Info.Styles->Count() && Info.Styles->CanBaseOn(style, parent);
    };
    StyleTree->OnNodeDrop = [this](TTreeViewEx*, int32_t style, int32_t parent) { DropStyle(style, parent); };
    StyleTree->Box()->DragEnabled = true;
    DescriptionMemo = new TMemo(this);
    DescriptionMemo->SetParent(this);
    DescriptionMemo->SetReadOnly(true);
    TreeRadBtn = NewRadio(this, u"&tree");
    ListRadBtn = NewRadio(this, u"&list");
    TreeRadBtn->OnClick = [this](TObject*) { ViewRadBtnClick(false); };
    ListRadBtn->OnClick = [this](TObject*) { ViewRadBtnClick(true); };
    NewBtn = NewButton(this, u"&New...");
    NewBtn->OnClick = [this](TObject*) { NewBtnClick(); };
    ModifyBtn = NewButton(this, u"&Modify...");
    ModifyBtn->OnClick = [this](TObject*) { ModifyBtnClick(); };
    DeleteBtn = NewButton(this, u"&Delete");
    DeleteBtn->OnClick = [this](TObject*) { DeleteBtnClick(); };
    ImportBtn = NewButton(this, u"&Import...");
    ImportBtn->OnClick = [this](TObject*) { ImportBtnClick(); };

    FButtons->ButtonSet = 7;
    FButtons->CreateButtons();

    TLayoutGrid grid(ScaleByUIFont(8));
    AddLabelledAbove(grid, u"Styles:", StyleTree, 0, 0, 3, 1, ScaleByUIFont(250), ScaleByUIFont(257));
    AddLabelledAbove(grid, u"Description", DescriptionMemo, 0, 1, 1, 1, ScaleByUIFont(210), ScaleByUIFont(130));
    TLayoutGrid* view = grid.AddGrid(2, 1, 1, 1, ScaleByUIFont(6));
    view->Add(NewLabel(this, u"View as ..."), 0, 0);
    view->Add(TreeRadBtn, 0, 1);
    view->Add(ListRadBtn, 0, 2);
    TLayoutGrid* buttons = grid.AddGrid(3, 1, 1, 1, ScaleByUIFont(6));
    buttons->Add(NewBtn, 0, 0, 1, 1, 0, 0, false);
    buttons->Add(ModifyBtn, 0, 1, 1, 1, 0, 0, false);
    buttons->Add(DeleteBtn, 1, 0, 1, 1, 0, 0, false);
    buttons->Add(ImportBtn, 1, 1, 1, 1, 0, 0, false);
    PlaceContent(grid);

    (ListView() ? ListRadBtn : TreeRadBtn)->SetChecked(true);
    Selected = Info.DefaultStyle;
    if (Selected < 0 || Selected >= Info.Styles->Count())
        Selected = Info.Styles->Count() ? 0 : -1;
    RebuildTree();
    SetActiveControl(StyleTree);
}

bool TEditStyleListForm::ListView() const
{
    const TGeneralOptions* g = LiveOptions().General;
    return g && (g->Flags & goStyleListFlat);
}

void TEditStyleListForm::RebuildTree()
{
    TTreeNodeEx* root = StyleTree->Root();
    for (int i = 0; i < root->Count(); ++i)
        delete root->Child(i);
    root->Clear();
    const TStyleList& list = *Info.Styles;
    const std::vector<int32_t> order = SortedIndexes(list);
    const bool flat = ListView();
    std::function<void(TTreeNodeEx*, int32_t)> add = [&](TTreeNodeEx* parent, int32_t index) {
        const TStyle& s = *list.Style(index);
        TTreeNodeEx* node = parent->AddChild(Utf16ToUtf8(ShownName(s)), index);
        if (flat)
            return;
        for (int32_t child : order)
            if (list.Style(child)->BasedOn == index && child != index)
                add(node, child);
        node->Collapsed = !Contains(ExpandedNames, s.Name);
    };
    for (int32_t i : order) {
        const int32_t base = list.Style(i)->BasedOn;
        if (flat || base < 0 || base >= list.Count() || base == i)
            add(root, i);
    }
    if (Selected >= list.Count())
        Selected = list.Count() - 1;
    StyleTree->ShowSelected(Selected);
    UpdateDescription();
}

void TEditStyleListForm::SaveExpanded()
{
    ExpandedNames.clear();
    std::function<void(TTreeNodeEx*)> walk = [&](TTreeNodeEx* node) {
        for (int i = 0; i < node->Count(); ++i) {
            TTreeNodeEx* child = node->Child(i);
            if (child->Count() > 0 && !child->Collapsed && child->Id >= 0 && child->Id < Info.Styles->Count())
                ExpandedNames.push_back(Info.Styles->Style(child->Id)->Name);
            walk(child);
        }
    };
    walk(StyleTree->Root());
    Selected = StyleTree->SelectedId;
    UpdateDescription();
}

void TEditStyleListForm::UpdateDescription()
{
    const bool any = Selected >= 0 && Selected < Info.Styles->Count();
    DescriptionMemo->SetText(any ? DescribeStyle(*Info.Styles->Style(Selected), true) : std::u16string());
    ModifyBtn->SetEnabled(any);
    DeleteBtn->SetEnabled(any);
    if (FButtons->ApplyButton)
        FButtons->ApplyButton->SetEnabled(any);
}

void TEditStyleListForm::SelectStyle(int32_t index)
{
    Selected = index;
    RebuildTree();
}

void TEditStyleListForm::ViewRadBtnClick(bool list)
{
    TGeneralOptions* g = LiveOptions().General;
    if (!g || ListView() == list)
        return;
    g->Flags = list ? (g->Flags | goStyleListFlat) : (g->Flags & ~uint32_t(goStyleListFlat));
    RebuildTree();
}

void TEditStyleListForm::NewBtnClick()
{
    TStyleList& list = *Info.Styles;
    auto* style = new TStyle(&list);
    style->Name = list.UniqueStyleName();
    style->DisplayName = style->Name;
    style->BasedOn = list.Count() ? 0 : -1;
    list.AddStyle(style);
    const int32_t index = list.Count() - 1;
    style->NextStyle = index;
    if (StyleManager)
        StyleManager->MapBuiltInStyles(list);
    if (ShowEditStyleDialog(*style, true, &Info)) {
        Info.MarkStyleChanged(index);
        Selected = index;
    } else {
        list.DeleteStyle(index);
    }
    RebuildTree();
}

void TEditStyleListForm::ModifyBtnClick()
{
    TStyleList& list = *Info.Styles;
    if (Selected < 0 || Selected >= list.Count())
        return;
    // The dialog edits a second copy, which lives in the list's place while it runs.
    TStyle* original = list.Style(Selected);
    auto* copy = new TStyle(&list, *original);
    list.Put(Selected, copy);
    const bool ok = ShowEditStyleDialog(*copy, false, &Info);
    list.Put(Selected, original);
    if (ok) {
        original->Assign(*copy);
        if (StyleManager)
            StyleManager->MapBuiltInStyles(list);
        Info.MarkStyleChanged(Selected);
    }
    delete copy;
    RebuildTree();
}

void TEditStyleListForm::ImportBtnClick()
{
    int32_t selected = Selected;
    if (ImportStylesIntoList(Info, selected)) {
        Selected = selected;
        RebuildTree();
    }
}

void TEditStyleListForm::DeleteBtnClick()
{
    if (DeleteStyleWithQuestion(Info, Selected, false))
        RebuildTree();
}

bool TEditStyleListForm::DropStyle(int32_t style, int32_t parent)
{
    TStyleList& list = *Info.Styles;
    if (style < 0 || style >= list.Count() || parent < 0 || parent >= list.Count() || !list.CanBaseOn(style, parent))
        return false;
    list.Style(style)->BasedOn = parent;
    Info.MarkStyleChanged(style);
    Selected = style;
    RebuildTree();
    return true;
}

void TEditStyleListForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    const bool apply = sender == FButtons->ApplyButton;
    Info.DefaultStyle = apply && Selected >= 0 && Selected < Info.Styles->Count() ? Selected : -1;
}

TFormatStyleListInfo* ShowEditStyleListDialog(TDoc& doc)
{
    TListState lists;
    lists.Take(&doc, nullptr);
    auto info = std::make_unique<TFormatStyleListInfo>(&doc);
    const int32_t current = GetParAttr(doc.CurParFormat, ppStyle);
    info->DefaultStyle = current >= 0 && current < info->Styles->Count() ? current : -1;
    std::unique_ptr<TEditStyleListForm> f(new TEditStyleListForm(nullptr, doc, *info));
    if (ShowDialog(*f) != mrOk) {
        lists.Restore(&doc, nullptr);
        return nullptr;
    }
    f.reset();
    // Nothing changed: the copy goes, so that no style change is recorded.
    if (info->ChangedNames.empty())
        info->Styles->FreeStyles();
    return info.release();
}

// ---- deleting --------------------------------------------------------------------------------------

bool DeleteStyleWithQuestion(TFormatStyleListInfo& info, int32_t& selected, bool silent)
{
    TStyleList& list = *info.Styles;
    if (selected < 0 || selected >= list.Count())
        return false;
    const TStyle& style = *list.Style(selected);
    if (style.BuiltInId == 0) {
        if (!silent)
            Inform(u"This style cannot be deleted.");
        return false;
    }
    TList derived;
    list.GetDerivedStyles(selected, &derived, true);
    int answer = mrYes;
    if (!silent && derived.Count() > 0) {
        std::u16string names;
        for (int i = 0; i < derived.Count(); ++i) {
            if (i)
                names += u", ";
            names += ShownName(*list.Style(int(derived.Int(i))));
        }
        const std::u16string text = Format(
            u"The following styles are based on the \"%s\" style:\r\r\r%s\r\r\rClick \"Yes\" to delete \"%0:s\" with all "
            u"its derivatives.\r\rClick \"No\" to delete \"%0:s\" alone.",
            {ShownName(style), names});
        answer = AskMessageBox(Utf16ToUtf8(text), mkConfirmation, mbYes | mbNo | mbCancel);
    }
    if (answer != mrYes && answer != mrNo)
        return false;
    std::vector<int32_t> doomed{selected};
    if (answer == mrYes)
        for (int i = 0; i < derived.Count(); ++i)
            doomed.push_back(int32_t(derived.Int(i)));
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());

    const int32_t base = style.BasedOn;
    selected = base >= 0 && base < list.Count() ? base : 0;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        const int32_t index = *it;
        info.MarkStyleChanged(index);
        if (info.DefaultStyle == index)
            info.DefaultStyle = -1;
        else if (info.DefaultStyle > index)
            --info.DefaultStyle;
        if (selected > index)
            --selected;
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        list.DeleteStyle(*it);
    return true;
}

// ---- Edit Style dialog -----------------------------------------------------------------------------

namespace {

// Enter in the key box closes the dialog as elsewhere; it is no style key.
class TStyleHotKey : public THotKey {
public:
    using THotKey::THotKey;
    std::function<void()> OnEnter;

protected:
    void WndProc(TMessage& m) override
    {
        if ((m.Msg == WM_KEYDOWN || m.Msg == WM_CHAR) && m.WParam == (m.Msg == WM_KEYDOWN ? VK_RETURN : 13) &&
            !ChordPending) {
            const TShiftState s = m.LParam >> 32 ? TShiftState(uint64_t(m.LParam) >> 32) : KeyboardShiftState();
            if (!(s & (ssShift | ssCtrl | ssAlt))) {
                if (m.Msg == WM_KEYDOWN && OnEnter)
                    OnEnter();
                m.Result = 1;
                return;
            }
        }
        THotKey::WndProc(m);
    }
};

} // namespace

TEditStyleForm::TEditStyleForm(TComponent* AOwner, TStyle& style, bool isNew, TFormatStyleListInfo* info)
    : TFormatDlgForm(AOwner, isNew ? u"New Style" : u"Edit Style", 13000), Style(style), Info(info),
      OriginalHotKey(uint32_t(style.HotKey))
{
    NameEdt = new TEdit(this);
    NameEdt->SetParent(this);
    NameEdt->SetText(ShownName(style));
    NameEdt->SetEnabled(style.BuiltInId < 0);
    NameEdt->OnChange = [this](TObject* s) { ControlChange(s); };
    BasedOnCmbBx = NewList(this, 0, {});
    BasedOnCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    NextCmbBx = NewList(this, 0, {});
    NextCmbBx->OnChange = [this](TObject* s) { ControlChange(s); };
    auto* hotKey = new TStyleHotKey(this);
    hotKey->OnEnter = [this] {
        ControlChange(HotKeyEdt);
        ModalResult = mrOk;
        ButtonRowClick(FButtons->OkButton);
    };
    HotKeyEdt = hotKey;
    HotKeyEdt->SetParent(this);
    HotKeyEdt->SetHotKey(OriginalHotKey);
    HotKeyEdt->OnExit = [this](TObject* s) { ControlChange(s); };
    TGroupBox* format = NewGroup(this, u"Format");
    FontBtn = NewButton(format, u"&Font...");
    FontBtn->OnClick = [this](TObject*) { FontBtnClick(); };
    ParagraphBtn = NewButton(format, u"&Paragraph...");
    ParagraphBtn->OnClick = [this](TObject*) { ParagraphBtnClick(); };
    TabsBtn = NewButton(format, u"&Tabs...");
    TabsBtn->OnClick = [this](TObject*) { TabsBtnClick(); };
    ListBtn = NewButton(format, u"&List...");
    ListBtn->OnClick = [this](TObject*) { ListBtnClick(); };
    BordersBtn = NewButton(format, u"B&orders &&\rShading...");
    BordersBtn->OnClick = [this](TObject*) { BordersBtnClick(); };
    DescriptionMemo = new TMemo(this);
    DescriptionMemo->SetParent(this);
    DescriptionMemo->SetReadOnly(true);

    // The based-on list leaves out the style and its descendants.
    const TStyleList& list = *style.OwnerList;
    const int32_t self = StyleIndex();
    std::vector<std::u16string> bases{kNoneBase};
    BasedOnData.push_back(-1);
    for (int32_t i : SortedIndexes(list))
        if (self < 0 || list.CanBaseOn(self, i) || list.Style(self)->BasedOn == i) {
            bases.push_back(ShownName(*list.Style(i)));
            BasedOnData.push_back(i);
        }
    BasedOnCmbBx->SetItems(bases);
    const auto base = std::find(BasedOnData.begin(), BasedOnData.end(), style.BasedOn);
    BasedOnCmbBx->SetItemIndex(base == BasedOnData.end() ? 0 : int(base - BasedOnData.begin()));
    BasedOnCmbBx->SetEnabled(self != 0);
    FillNextList();

    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelled(grid, u"&Name:", NameEdt, 0, 0, 1, 1, ScaleByUIFont(200));
    AddLabelled(grid, u"&Based on style:", BasedOnCmbBx, 1, 0, 1, 1, ScaleByUIFont(200));
    AddLabelled(grid, u"Ne&xt paragraph style:", NextCmbBx, 2, 0, 1, 1, ScaleByUIFont(200));
    AddLabelled(grid, u"&Hot key:", HotKeyEdt, 3, 0, 1, 1, ScaleByUIFont(200));
    {
        TLayoutGrid inner(ScaleByUIFont(6));
        inner.Add(FontBtn, 0, 0, 1, 1, ScaleByUIFont(90));
        inner.Add(ParagraphBtn, 0, 1, 1, 1, ScaleByUIFont(90));
        inner.Add(TabsBtn, 0, 2, 1, 1, ScaleByUIFont(90));
        inner.Add(ListBtn, 1, 0, 1, 1, ScaleByUIFont(90));
        inner.Add(BordersBtn, 1, 1, 1, 2, ScaleByUIFont(186));
        const SIZE s = inner.SizeHint();
        const int top = ScaleByUIFont(18), pad = ScaleByUIFont(8);
        format->SetBounds(0, 0, s.cx + 2 * pad, s.cy + top + pad);
        inner.Apply(RECT{pad, top, pad + s.cx, top + s.cy});
        grid.Add(format, 4, 0, 1, 2, s.cx + 2 * pad, s.cy + top + pad);
    }
    AddLabelledAbove(grid, u"Description", DescriptionMemo, 5, 0, 1, 2, ScaleByUIFont(300), ScaleByUIFont(80));
    PlaceContent(grid);
    UpdateControls();
    SetActiveControl(NameEdt->Enabled() ? static_cast<TWinControl*>(NameEdt) : BasedOnCmbBx);
}

int32_t TEditStyleForm::StyleIndex() const
{
    const TStyleList& list = *Style.OwnerList;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Style(i) == &Style)
            return i;
    return -1;
}

void TEditStyleForm::FillNextList()
{
    const TStyleList& list = *Style.OwnerList;
    const int32_t self = StyleIndex();
    std::vector<std::u16string> names;
    NextData.clear();
    for (int32_t i : SortedIndexes(list)) {
        names.push_back(i == self ? NameEdt->Text() : ShownName(*list.Style(i)));
        NextData.push_back(i);
    }
    const bool was = Refreshing;
    Refreshing = true;
    NextCmbBx->SetItems(names);
    const auto next = std::find(NextData.begin(), NextData.end(), Style.NextStyle);
    NextCmbBx->SetItemIndex(next == NextData.end() ? -1 : int(next - NextData.begin()));
    Refreshing = was;
}

void TEditStyleForm::ControlChange(TObject* sender)
{
    if (Refreshing)
        return;
    if (sender == NameEdt) {
        Style.Name = NameEdt->Text();
        Style.DisplayName = Style.Name;
        FillNextList();
    } else if (sender == BasedOnCmbBx) {
        const int i = BasedOnCmbBx->ItemIndex();
        if (i >= 0 && i < int(BasedOnData.size()))
            Style.BasedOn = BasedOnData[size_t(i)];
    } else if (sender == NextCmbBx) {
        const int i = NextCmbBx->ItemIndex();
        if (i >= 0 && i < int(NextData.size()))
            Style.NextStyle = NextData[size_t(i)];
    } else if (sender == HotKeyEdt) {
        Style.HotKey = int32_t(HotKeyEdt->HotKey());
    }
    UpdateControls();
}

void TEditStyleForm::UpdateControls() { DescriptionMemo->SetText(DescribeStyle(Style, true)); }

void TEditStyleForm::FontBtnClick()
{
    TCharFormat format = Style.CharFormat;
    if (!ShowFontFormatDialog(format, ffUndefinedAllowed, 14000))
        return;
    format[cpLanguage] = PropUndefined;
    Style.CharFormat = format;
    UpdateControls();
}

void TEditStyleForm::ParagraphBtnClick()
{
    TParFormat format = Style.ParFormat;
    const int32_t index = GetParAttr(format, ppStyle);
    SetParAttrUndefined(format, ppStyle);
    const uint8_t flags = Style.IsHeading() ? uint8_t(pfUndefinedAllowed | pfNoOutlineLevel) : uint8_t(pfUndefinedAllowed);
    if (!ShowParFormatDialog(format, flags, 15000))
        return;
    SetParAttr(format, ppStyle, index);
    Style.ParFormat = format;
    UpdateControls();
}

void TEditStyleForm::TabsBtnClick()
{
    TDoc* doc = Style.OwnerList->Doc;
    TTabsRecord record;
    record.DefaultTab = doc ? doc->DefaultTab : record.DefaultTab;
    const int32_t table = GetParAttr(Style.ParFormat, ppTabs);
    record.TabTable = table == PropUndefined ? 0 : table;
    if (!ShowTabsDialog(record, -1, true))
        return;
    if (record.TabTable == 0)
        SetParAttrUndefined(Style.ParFormat, ppTabs);
    else
        SetParAttr(Style.ParFormat, ppTabs, record.TabTable);
    UpdateControls();
}

void TEditStyleForm::ListBtnClick()
{
    TDoc* doc = Style.OwnerList->Doc;
    if (!doc || !Info)
        return;
    int32_t level = StyleListLevel(Style);
    // The dialog works on the record's copies of the document's lists.
    if (Info->ListLevels.empty())
        Info->ListLevels = CloneLists(*doc);
    std::vector<TAutoList*>& copies = Info->ListLevels;
    auto copyOf = [&](const TAutoList* docList) -> TAutoList* {
        for (int i = 0; docList && i < doc->Lists->Count() && size_t(i) < copies.size(); ++i)
            if (doc->Lists.At(i) == docList)
                return copies[size_t(i)];
        return nullptr;
    };
    TListDialogContext context;
    context.Doc = doc;
    context.Caption = u"List";
    context.Flags = lfShowGallery | lfNoListEntry;
    const int32_t self = StyleIndex();
    if (self >= 0) {
        context.Options.Style = &Style;
        context.Options.StyleList = Style.OwnerList;
        context.Options.StyleIndex = self;
        for (TAutoList* c : StyleListCandidates(*Style.OwnerList, self))
            if (TAutoList* copy = copyOf(c))
                context.StyleCandidates.push_back(copy);
    }
    const int32_t handle = GetParAttr(Style.ParFormat, ppList);
    TAutoList* own = handle == PropUndefined || handle == 0 ? nullptr : copyOf(ListOfHandle(handle));
    context.Options.DocumentList = own;
    TAutoList* result = own;
    if (!ShowListFormatDialog(result, level, context, nullptr))
        return;
    const bool candidate =
        std::find(context.StyleCandidates.begin(), context.StyleCandidates.end(), result) != context.StyleCandidates.end();
    if (result && !candidate && own && result != own) {
        own->Assign(*result);
        delete result;
        result = own;
    }
    if (!result) {
        SetParAttr(Style.ParFormat, ppList, 0);
        SetParAttrUndefined(Style.ParFormat, ppListLevel);
    } else {
        TAutoList* target = nullptr;
        for (size_t i = 0; i < copies.size() && !target; ++i)
            if (copies[i] == result)
                target = doc->Lists.At(int(i));
        if (!target) {
            // A new definition joins the document now; Cancel takes it away again.
            target = NewAutoList();
            target->AssignToDoc(*result, *doc);
            doc->Lists->Add(target);
            delete result;
        }
        SetParAttr(Style.ParFormat, ppList, target->Handle);
        SetParAttr(Style.ParFormat, ppListLevel, level);
    }
    UpdateControls();
}

void TEditStyleForm::BordersBtnClick()
{
    int32_t borders = GetParAttr(Style.ParFormat, ppBorders);
    int32_t shading = GetParAttr(Style.ParFormat, ppShading);
    if (borders == PropUndefined)
        borders = UndefinedBorderSet;
    if (!ShowBordersDialog(borders, shading, true))
        return;
    if (borders == UndefinedBorderSet)
        SetParAttrUndefined(Style.ParFormat, ppBorders);
    else
        SetParAttr(Style.ParFormat, ppBorders, borders);
    SetParAttr(Style.ParFormat, ppShading, shading);
    UpdateControls();
}

bool TEditStyleForm::CheckHotKey(uint32_t key)
{
    const std::u16string keyText = HotKeyToText(key);
    if (IsReservedHotKey(key)) {
        Inform(Format(u"The \"%s\" hot key is reserved. Please choose another hot key.", {keyText}));
        return false;
    }
    const TStyleList& list = *Style.OwnerList;
    const int32_t self = StyleIndex();
    for (int i = 0; i < list.Count(); ++i)
        if (i != self && uint32_t(list.Style(i)->HotKey) == key) {
            Inform(Format(u"The \"%s\" hot key is already assigned to style \"%s\".",
                          {keyText, ShownName(*list.Style(i))}));
            return false;
        }
    // Another owner gives the key up when the change is applied.
    std::u16string owner;
    if (THotKeyManager* m = GetHotKeyManager()) {
        int kind = 0;
        std::u16string value;
        char16_t code = 0;
        std::u16string font;
        if (const int32_t id = m->FindCommandOfKey(key); id > 0)
            owner = GetCommandManager() ? GetCommandManager()->GetCommandName(id) : PlainCommandName(id);
        else if (m->FindParametricByKey(key, kind, value) >= 0)
            owner = GetVarCommandCaption(kind, value);
        else if (HotKeyHooks().PaletteUsesKey(key))
            owner = u"Format Palette item";
        else if (m->FindSymbolByKey(key, code, font) >= 0)
            owner = Format(u"'%s' symbol #%d", {font, int(code)});
    }
    if (owner.empty())
        return true;
    if (!AskYes(Format(u"The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like to reassign this "
                       u"hot key to style \"%s\"?",
                       {keyText, owner, ShownName(Style)})))
        return false;
    if (Info)
        Info->TakenHotKeys.push_back(key);
    else
        FormatServices.TakeHotKey(key);
    return true;
}

void TEditStyleForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (ModalResult != mrOk)
        return;
    auto refuse = [this](TWinControl* focus) {
        ModalResult = mrNone;
        if (focus->CanFocus())
            focus->SetFocus();
    };
    const std::u16string name = NameEdt->Text();
    if (Style.BuiltInId < 0) {
        Style.Name = name;
        Style.DisplayName = name;
    }
    if (ShownName(Style).empty()) {
        Inform(u"This value cannot be blank.");
        return refuse(NameEdt);
    }
    if (ShownName(Style).size() > size_t(MaxStyleNameLength)) {
        Inform(Format(u"Style name cannot be longer than %d characters.", {MaxStyleNameLength}));
        return refuse(NameEdt);
    }
    const TStyleList& list = *Style.OwnerList;
    const int32_t self = StyleIndex();
    // The edited style is in the list under its new name too.
    for (int i = 0; i < list.Count(); ++i) {
        const TStyle& other = *list.Style(i);
        if (i == self)
            continue;
        for (const std::u16string& n : {Style.Name, Style.DisplayName})
            if (SameStyleName(other.Name, n) || SameStyleName(other.DisplayName, n)) {
                Inform(Format(u"Style \"%s\" is already present in the style list.", {ShownName(Style)}));
                return refuse(NameEdt);
            }
    }
    const uint32_t key = HotKeyEdt->HotKey();
    if (key == 0) {
        Style.HotKey = 0;
        return;
    }
    if (key != OriginalHotKey && !CheckHotKey(key)) {
        HotKeyEdt->SetHotKey(OriginalHotKey);
        Style.HotKey = int32_t(OriginalHotKey);
        return refuse(HotKeyEdt);
    }
    Style.HotKey = int32_t(key);
}

bool ShowEditStyleDialog(TStyle& style, bool isNew, TFormatStyleListInfo* info)
{
    TDoc* doc = style.OwnerList ? style.OwnerList->Doc : nullptr;
    TListState lists;
    lists.Take(doc, info);
    const size_t taken = info ? info->TakenHotKeys.size() : 0;
    std::unique_ptr<TEditStyleForm> f(new TEditStyleForm(nullptr, style, isNew, info));
    if (ShowDialog(*f) == mrOk)
        return true;
    lists.Restore(doc, info);
    if (info)
        info->TakenHotKeys.resize(taken);
    return false;
}

// ---- installer -------------------------------------------------------------------------------------

void InstallStyleDialogs()
{
    InstallStyleImport();
    InstallApplyTemplate();
    InstallFormatPalette();
    FormatBandHooks().ShowStylesDialog = ShowEditStyleListDialog;
    HotKeyHooks().ApplyStyleHotKey = [](uint32_t key) {
        TDoc* doc = GetCommandTargetDoc();
        const int index = doc && doc->StyleList && key ? FindStyleByHotKey(*doc->StyleList, int32_t(key)) : -1;
        if (index < 0)
            return false;
        const std::u16string name = ShownName(*doc->StyleList->Style(index));
        ExecuteCommandWithParam(cmSetStyle, &name);
        return true;
    };
    FormatServices.TakeHotKey = [](uint32_t key) {
        THotKeyManager* m = GetHotKeyManager();
        if (!m)
            return;
        const THotKeyOwner owner = FindHotKeyOwner(*m, key);
        if (owner.Kind == hoNone)
            return;
        TakeHotKeyFrom(*m, owner, key);
        if (owner.Kind == hoCommand)
            CommandHooks().RebindMenus();
        RefreshMainUI();
    };
}
