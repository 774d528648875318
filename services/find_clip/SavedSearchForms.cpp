#include "services/find_clip/SavedSearchForms.h"

#include <algorithm>

#include "foundation/DialogWatch.h"
#include "foundation/MsgIntf.h"
#include "foundation/Units.h"
#include "foundation/ValEdit.h"
#include "platform/Unicode.h"
#include "platform/vcl/Layout.h"
#include "services/find_clip/MakeControl.h"


namespace {

constexpr int HelpEditSavedSearches = 217100;
constexpr int HelpBatchFindReplace = 217200;

// A name dialog's check: its message shown, false keeps the dialog open.
bool Accept(const std::string& message)
{
    if (message.empty())
        return true;
    AskMessageBox(message, mkError, mbOK);
    return false;
}

void KeepTopIndex(TListBox* list, const std::vector<std::u16string>& items, int select)
{
    const int top = list->Count() ? list->TopIndex() : 0;
    list->SetItems(items);
    list->SetTopIndex(std::min(top, std::max(int(items.size()) - 1, 0)));
    list->SetItemIndex(select);
}

} // namespace

// ---- Edit Saved Searches ------------------------------------------------------------------------

TEditSavedSearchForm::TEditSavedSearchForm(TComponent* AOwner, int mode) : TStdDlgForm(AOwner), Mode(mode)
{
    SetCaption(mode == 0 ? u"Edit Saved Searches" : u"Choose Saved Search");
    SetHelpTopic(HelpEditSavedSearches);
    Position = poMainFormCenter;
    LstBx = MakeControl<TListBox>(this, {});
    TLabel* listLbl = NewLabel(this, u"Saved &searches:", LstBx);
    RenBtn = MakeControl<TButton>(this, u"&Rename...");
    DelBtn = MakeControl<TButton>(this, u"&Delete");
    DescMemo = MakeControl<TMemo>(this, {});
    DescMemo->SetReadOnly(true);
    DescMemo->ScrollBars = ssVertical;
    TLabel* descLbl = NewLabel(this, u"Description:", DescMemo);
    LstBx->OnChange = [this](TObject*) { ShowDescription(); };
    RenBtn->OnClick = [this](TObject*) { RenBtnClick(); };
    DelBtn->OnClick = [this](TObject*) { DelBtnClick(); };

    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(listLbl, 0, 0);
    grid.Add(LstBx, 1, 0, 3, 1, ScaleByUIFont(220), ScaleByUIFont(140));
    grid.Add(descLbl, 4, 0);
    grid.Add(DescMemo, 5, 0, 1, 1, ScaleByUIFont(220), ScaleByUIFont(90));
    if (mode == 1) {
        // Only the list: a double click chooses.
        RenBtn->SetVisible(false);
        DelBtn->SetVisible(false);
        LstBx->OnDblClick = [this](TObject* sender) { ButtonRowClick(sender); };
    } else {
        grid.Add(RenBtn, 1, 1, 1, 1, ScaleByUIFont(90), 0, false);
        grid.Add(DelBtn, 2, 1, 1, 1, ScaleByUIFont(90), 0, false);
        grid.AddStretch(3, 1);
    }
    PlaceAboveButtons(this, grid);
}

void TEditSavedSearchForm::Fill(const std::u16string& select)
{
    SortSavedSearches();
    std::vector<std::u16string> names;
    int index = 0;
    for (const TSavedSearch& s : SavedSearches()) {
        if (s.Name == select)
            index = int(names.size());
        names.push_back(s.Name);
    }
    KeepTopIndex(LstBx, names, names.empty() ? -1 : index);
    RenBtn->SetEnabled(!names.empty());
    DelBtn->SetEnabled(!names.empty());
    ShowDescription();
}

void TEditSavedSearchForm::ShowDescription()
{
    const int i = LstBx->ItemIndex();
    const std::vector<TSavedSearch>& list = SavedSearches();
    DescMemo->SetText(i >= 0 && i < int(list.size()) ? DescribeSavedSearch(list[size_t(i)]) : std::u16string());
}

void TEditSavedSearchForm::RenBtnClick()
{
    const int i = LstBx->ItemIndex();
    if (i < 0 || i >= int(SavedSearches().size()))
        return;
    const std::u16string old = SavedSearches()[size_t(i)].Name;
    std::u16string name = old;
    if (!EditStringDialog(name, u"Rename Search",
                          [&](const std::u16string& n) { return Accept(CheckSearchName(n, &old)); }))
        return;
    SavedSearches()[size_t(i)].Name = name;
    Fill(name);
}

void TEditSavedSearchForm::DelBtnClick()
{
    const int i = LstBx->ItemIndex();
    std::vector<TSavedSearch>& list = SavedSearches();
    if (i < 0 || i >= int(list.size()))
        return;
    list.erase(list.begin() + i);
    const int next = std::min(i, int(list.size()) - 1);
    Fill(next >= 0 ? list[size_t(next)].Name : std::u16string());
}

bool EditSavedSearches(int mode, int& chosen)
{
    const std::vector<TSavedSearch> copy = SavedSearches();
    TEditSavedSearchForm f(nullptr, mode);
    f.Fill({});
    const bool ok = ShowDialog(f) == mrOk;
    if (ok && mode == 0) {
        StoreSavedSearches();
        return true;
    }
    if (ok)
        chosen = f.LstBx->ItemIndex();
    SavedSearches() = copy;
    return ok;
}

// ---- Edit Batch Find & Replace ------------------------------------------------------------------

TBFRForm::TBFRForm(TComponent* AOwner) : TStdDlgForm(AOwner)
{
    SetCaption(u"Edit Batch Find & Replace");
    SetHelpTopic(HelpBatchFindReplace);
    Position = poMainFormCenter;
    LstBx = MakeControl<TListBox>(this, {});
    TLabel* listLbl = NewLabel(this, u"&Batch Find && Replace:", LstBx);
    NewBtn = MakeControl<TButton>(this, u"&New...");
    RenBtn = MakeControl<TButton>(this, u"&Rename...");
    DupBtn = MakeControl<TButton>(this, u"Du&plicate As...");
    DelBtn = MakeControl<TButton>(this, u"&Delete");
    LstBx2 = MakeControl<TListBox>(this, {});
    LstBx2->ShowHint = true;
    TLabel* includedLbl = NewLabel(this, u"&Included saved searches:", LstBx2);
    AddBtn = MakeControl<TButton>(this, u"&Add...");
    UpBtn = MakeControl<TButton>(this, u"Move &Up");
    DnBtn = MakeControl<TButton>(this, u"Move Do&wn");
    DelBtn2 = MakeControl<TButton>(this, u"D&elete");

    LstBx->OnChange = [this](TObject*) {
        Edit.Select(LstBx->ItemIndex());
        Fill();
    };
    LstBx2->OnChange = [this](TObject*) {
        Edit.Item = LstBx2->ItemIndex();
        Fill();
    };
    NewBtn->OnClick = [this](TObject*) { NewBtnClick(); };
    RenBtn->OnClick = [this](TObject*) { RenBtnClick(); };
    DupBtn->OnClick = [this](TObject*) { DupBtnClick(); };
    DelBtn->OnClick = [this](TObject*) {
        Edit.Delete();
        Fill();
    };
    AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
    UpBtn->OnClick = [this](TObject*) {
        Edit.Move(-1);
        Fill();
    };
    DnBtn->OnClick = [this](TObject*) {
        Edit.Move(1);
        Fill();
    };
    DelBtn2->OnClick = [this](TObject*) {
        Edit.Exclude();
        Fill();
    };

    const int listW = ScaleByUIFont(200), listH = ScaleByUIFont(100), buttonW = ScaleByUIFont(100);
    TLayoutGrid grid(ScaleByUIFont(6));
    grid.Add(listLbl, 0, 0);
    grid.Add(LstBx, 1, 0, 5, 1, listW, listH);
    int row = 1;
    for (TButton* b : {NewBtn, RenBtn, DupBtn, DelBtn})
        grid.Add(b, row++, 1, 1, 1, buttonW, 0, false);
    grid.AddStretch(5, 1);
    grid.Add(includedLbl, 6, 0);
    grid.Add(LstBx2, 7, 0, 5, 1, listW, listH);
    row = 7;
    for (TButton* b : {AddBtn, UpBtn, DnBtn, DelBtn2})
        grid.Add(b, row++, 1, 1, 1, buttonW, 0, false);
    grid.AddStretch(11, 1);
    PlaceAboveButtons(this, grid);
}

void TBFRForm::Fill()
{
    std::vector<std::u16string> names;
    for (const std::u16string& e : Edit.List)
        names.push_back(e.substr(0, e.find(u'|')));
    const int current = Edit.CurrentIndex();
    KeepTopIndex(LstBx, names, current);
    const bool any = current >= 0;
    RenBtn->SetEnabled(any);
    DupBtn->SetEnabled(any);
    DelBtn->SetEnabled(any);
    const std::vector<std::u16string> items = Edit.Items();
    if (Edit.Item >= int(items.size()))
        Edit.Item = int(items.size()) - 1;
    KeepTopIndex(LstBx2, items, Edit.Item);
    AddBtn->SetEnabled(any);
    UpBtn->SetEnabled(Edit.Item > 0);
    DnBtn->SetEnabled(Edit.Item >= 0 && Edit.Item < int(items.size()) - 1);
    DelBtn2->SetEnabled(Edit.Item >= 0);
    std::u16string hint;
    if (Edit.Item >= 0) {
        const std::u16string& name = items[size_t(Edit.Item)];
        const TSavedSearch* s = FindSavedSearch(name);
        hint = s ? DescribeSavedSearch(*s) : u"No saved search named '" + name + u"'.";
    }
    LstBx2->Hint = hint;
}

bool TBFRForm::AskName(const std::u16string& caption, std::u16string& name, const std::u16string* keep)
{
    return EditStringDialog(name, caption,
                            [&](const std::u16string& n) { return Accept(CheckBatchName(Edit.List, n, keep)); });
}

void TBFRForm::NewBtnClick()
{
    std::u16string name;
    if (!AskName(u"New Batch Find & Replace", name, nullptr))
        return;
    Edit.New(name);
    Fill();
}

void TBFRForm::RenBtnClick()
{
    if (Edit.CurrentIndex() < 0)
        return;
    const std::u16string old = Edit.Current;
    std::u16string name = old;
    if (!AskName(u"Rename Batch Find & Replace", name, &old))
        return;
    Edit.Rename(name);
    Fill();
}

void TBFRForm::DupBtnClick()
{
    if (Edit.CurrentIndex() < 0)
        return;
    std::u16string name;
    if (!AskName(u"Duplicate Batch Find & Replace As", name, nullptr))
        return;
    Edit.Duplicate(name);
    Fill();
}

void TBFRForm::AddBtnClick()
{
    if (Edit.CurrentIndex() < 0)
        return;
    if (SavedSearches().empty()) {
        AskMessageBox("No saved searches available. Save searches first.", mkInformation, mbOK);
        return;
    }
    int chosen = -1;
    if (!EditSavedSearches(1, chosen) || chosen < 0 || chosen >= int(SavedSearches().size()))
        return;
    Edit.Include(SavedSearches()[size_t(chosen)].Name);
    Fill();
}

bool TBFRForm::CloseModal()
{
    if (ModalResult == mrOk) {
        const std::string message = Edit.Check();
        if (!message.empty()) {
            Fill();
            AskMessageBox(message, mkError, mbOK);
            ModalResult = mrNone;
            return false;
        }
    }
    return TStdDlgForm::CloseModal();
}

bool EditBatches(const std::u16string& batch, int item)
{
    SavedSearches(); // loads the batches with the searches
    TBFRForm f(nullptr);
    f.Edit.List = Batches();
    if (!batch.empty()) {
        f.Edit.Current = batch;
        f.Edit.Item = item;
    } else {
        f.Edit.Select(0);
    }
    f.Fill();
    if (ShowDialog(f) != mrOk)
        return false;
    Batches() = f.Edit.List;
    StoreSavedSearches();
    return true;
}
