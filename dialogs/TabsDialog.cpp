#include "dialogs/TabsDialog.h"

#include <algorithm>
#include <memory>

#include "foundation/DialogWatch.h"
#include "foundation/MsgIntf.h"
#include "foundation/Units.h"


TEditTabsForm::TEditTabsForm(TComponent* AOwner, const TTabsRecord& record, int32_t selectPosition, bool defaultFixed)
    : TFormatDlgForm(AOwner, u"Tabs", 11000), Record(record), DefaultFixed(defaultFixed)
{
    if (record.TabTable > 0 && record.TabTable < TabManager().Count())
        Table.Assign(TabManager().Table(record.TabTable));
    TabStopLstBx = new TListBox(this);
    TabStopLstBx->SetParent(this);
    TabStopLstBx->OnChange = [this](TObject*) { TabStopLstBxClick(); };
    TabStopLstBx->OnClick = [this](TObject*) { TabStopLstBxClick(); };
    TabStopLstBx->OnDblClick = [this](TObject*) { EditTabStopBtnClick(); };
    DefTabStopUpDnEdt = NewUnitEdit(this, 0, MinTabPosition, TabRightLimit, 10);
    DefTabStopUpDnEdt->SetTwips(Record.DefaultTab);
    TGroupBox* align = NewGroup(this, u"Alignment");
    TGroupBox* leader = NewGroup(this, u"Leader");
    LeftAlignRadBtn = NewRadio(align, u"&left");
    CenterAlignRadBtn = NewRadio(align, u"&center");
    RightAlignRadBtn = NewRadio(align, u"&right");
    DecimalAlignRadBtn = NewRadio(align, u"d&ecimal");
    BarAlignRadBtn = NewRadio(align, u"&bar");
    NoneLeaderRadBtn = NewRadio(leader, u"&1 none");
    DotsLeaderRadBtn = NewRadio(leader, u"&2 ..........");
    HyphenLeaderRadBtn = NewRadio(leader, u"&3 ----------");
    UlineLeaderRadBtn = NewRadio(leader, u"&4 _____");
    for (TRadioButton* r : {LeftAlignRadBtn, CenterAlignRadBtn, RightAlignRadBtn, DecimalAlignRadBtn, BarAlignRadBtn,
                            NoneLeaderRadBtn, DotsLeaderRadBtn, HyphenLeaderRadBtn, UlineLeaderRadBtn})
        r->OnClick = [this](TObject* s) { ControlChange(s); };
    AddTabStopBtn = NewButton(this, u"&Add...");
    AddTabStopBtn->OnClick = [this](TObject*) { AddTabStopBtnClick(); };
    EditTabStopBtn = NewButton(this, u"&Modify...");
    EditTabStopBtn->OnClick = [this](TObject*) { EditTabStopBtnClick(); };
    DelTabStopBtn = NewButton(this, u"&Delete");
    DelTabStopBtn->OnClick = [this](TObject*) { DelTabStopBtnClick(); };

    // The radio groups are laid out inside their frames.
    auto frame = [](TGroupBox* g, std::initializer_list<TRadioButton*> buttons) {
        TLayoutGrid grid(ScaleByUIFont(2), ScaleByUIFont(8));
        int row = 0;
        for (TRadioButton* r : buttons)
            grid.Add(r, row++, 0);
        const SIZE s = grid.SizeHint();
        const int top = ScaleByUIFont(10);
        g->SetBounds(0, 0, s.cx, s.cy + top);
        grid.Apply(RECT{0, top, s.cx, s.cy + top});
    };
    frame(align, {LeftAlignRadBtn, CenterAlignRadBtn, RightAlignRadBtn, DecimalAlignRadBtn, BarAlignRadBtn});
    frame(leader, {NoneLeaderRadBtn, DotsLeaderRadBtn, HyphenLeaderRadBtn, UlineLeaderRadBtn});

    TLayoutGrid grid(ScaleByUIFont(8));
    AddLabelledAbove(grid, u"&Tab positions:", TabStopLstBx, 0, 0, 3, 1, ScaleByUIFont(110), ScaleByUIFont(150));
    grid.Add(align, 1, 1, 1, 1, align->Width(), align->Height());
    grid.Add(leader, 1, 2, 1, 1, leader->Width(), leader->Height());
    TLayoutGrid* buttons = grid.AddGrid(2, 1, 1, 2, ScaleByUIFont(6));
    buttons->Add(AddTabStopBtn, 0, 0, 1, 1, 0, 0, false);
    buttons->Add(EditTabStopBtn, 0, 1, 1, 1, 0, 0, false);
    buttons->Add(DelTabStopBtn, 0, 2, 1, 1, 0, 0, false);
    DefTabStopLbl =
        AddLabelledAbove(grid, u"Default tab &positions:", DefTabStopUpDnEdt, 4, 0, 1, 1, ScaleByUIFont(90));
    if (DefaultFixed) {
        DefTabStopLbl->SetVisible(false);
        DefTabStopUpDnEdt->SetVisible(false);
    }
    PlaceContent(grid);
    if (DefaultFixed)
        static_cast<TUpDownEdit*>(DefTabStopUpDnEdt)->UpDown()->SetVisible(false);
    FillList(0);
    if (selectPosition >= 0)
        SelectPosition(selectPosition);
    RefreshButtons();
    SetActiveControl(TabStopLstBx);
}

int TEditTabsForm::Selected() const
{
    const int i = TabStopLstBx->ItemIndex();
    return i >= 0 && i < Table.Count() ? i : -1;
}

void TEditTabsForm::FillList(int select)
{
    std::vector<std::u16string> lines;
    for (int i = 0; i < Table.Count(); ++i)
        lines.push_back(FormatTwipsInUnit(TabPosition(Table.Stop(i))));
    TabStopLstBx->SetItems(lines);
    TabStopLstBx->SetItemIndex(Table.Count() ? std::clamp(select, 0, Table.Count() - 1) : -1);
}

void TEditTabsForm::SelectPosition(int32_t position)
{
    const int i = FindTabStop(Table, position);
    if (i >= 0)
        TabStopLstBx->SetItemIndex(i);
}

void TEditTabsForm::RefreshButtons()
{
    Refreshing = true;
    const int i = Selected();
    TRadioButton* aligns[] = {LeftAlignRadBtn, CenterAlignRadBtn, RightAlignRadBtn, DecimalAlignRadBtn, BarAlignRadBtn};
    TRadioButton* leaders[] = {NoneLeaderRadBtn, DotsLeaderRadBtn, HyphenLeaderRadBtn, UlineLeaderRadBtn};
    const bool any = i >= 0;
    EditTabStopBtn->SetEnabled(any);
    DelTabStopBtn->SetEnabled(any);
    const int kind = any ? TabKind(Table.Stop(i)) : -1;
    const int lead = any ? TabLeader(Table.Stop(i)) : -1;
    for (int k = 0; k < 5; ++k) {
        aligns[k]->SetEnabled(any);
        aligns[k]->SetChecked(any && kind == k);
    }
    for (int k = 0; k < 4; ++k) {
        leaders[k]->SetEnabled(any && kind != tkBar);
        leaders[k]->SetChecked(any && kind != tkBar && lead == k);
    }
    Refreshing = false;
}

void TEditTabsForm::TabStopLstBxClick() { RefreshButtons(); }

void TEditTabsForm::ControlChange(TObject*)
{
    if (Refreshing)
        return;
    const int i = Selected();
    if (i < 0)
        return;
    const uint32_t old = Table.Stop(i);
    int kind = tkBar;
    TRadioButton* aligns[] = {LeftAlignRadBtn, CenterAlignRadBtn, RightAlignRadBtn, DecimalAlignRadBtn};
    for (int k = 0; k < 4; ++k)
        if (aligns[k]->Checked())
            kind = k;
    int lead = tlUnderline;
    TRadioButton* leaders[] = {NoneLeaderRadBtn, DotsLeaderRadBtn, HyphenLeaderRadBtn};
    for (int k = 0; k < 3; ++k)
        if (leaders[k]->Checked())
            lead = k;
    // A bar stop keeps the leader it had, for when it stops being one.
    if (TabKind(old) == tkBar)
        lead = TabLeader(old);
    Table.Put(i, intptr_t(PackTabStop(TabPosition(old), kind, lead)));
    RefreshButtons();
}

void TEditTabsForm::AddTabStopBtnClick()
{
    if (Table.Count() >= MaxTabStops) {
        AskMessageBox("Too many tab stops.", mkInformation, mbOK);
        return;
    }
    uint32_t word = 0x80000000u;
    if (!ShowTabPositionDialog(word))
        return;
    const int32_t position = TabPosition(word);
    if (!HasTabStop(Table, position)) {
        AddTabStop(Table, position, tkLeft, tlNone);
        SortTabStops(Table);
    }
    FillList(0);
    SelectPosition(position);
    RefreshButtons();
}

void TEditTabsForm::EditTabStopBtnClick()
{
    const int i = Selected();
    if (i < 0)
        return;
    const uint32_t old = Table.Stop(i);
    uint32_t word = PackTabStop(TabPosition(old), 0, 0);
    if (!ShowTabPositionDialog(word))
        return;
    const int32_t position = TabPosition(word);
    RemoveTabStop(Table, TabPosition(old));
    // Moved onto another stop, the two become the one already there.
    if (!HasTabStop(Table, position)) {
        AddTabStop(Table, position, TabKind(old), TabLeader(old));
        SortTabStops(Table);
    }
    FillList(0);
    SelectPosition(position);
    RefreshButtons();
}

void TEditTabsForm::DelTabStopBtnClick()
{
    const int i = Selected();
    if (i < 0)
        return;
    RemoveTabStop(Table, TabPosition(Table.Stop(i)));
    FillList(0);
    RefreshButtons();
}

void TEditTabsForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (!OkWithValidValues({DefaultFixed ? nullptr : DefTabStopUpDnEdt}))
        return;
    if (!DefaultFixed)
        Record.DefaultTab = DefTabStopUpDnEdt->GetTwips();
    Record.TabTable = TabManager().FindOrAdd(Table);
}

TEditTabStopForm::TEditTabStopForm(TComponent* AOwner, uint32_t word)
    : TFormatDlgForm(AOwner, u"Tab position", 11000), Word(word)
{
    Edt = NewUnitEdit(this, 0, MinTabPosition, TabRightLimit, 0);
    if (word == 0x80000000u)
        Edt->SetUndefined(true);
    else
        Edt->SetTwips(TabPosition(word));
    TLayoutGrid grid(ScaleByUIFont(6));
    AddLabelled(grid, u"&Tab position:", Edt, 0, 0, 1, 1, ScaleByUIFont(90));
    PlaceContent(grid);
    SetActiveControl(Edt);
}

void TEditTabStopForm::ButtonRowClick(TObject* sender)
{
    TFormatDlgForm::ButtonRowClick(sender);
    if (!OkWithValidValues({Edt}))
        return;
    Word = PackTabStop(std::max(MinTabPosition, Edt->GetTwips()), tkLeft, tlNone);
}

bool ShowTabsDialog(TTabsRecord& record, int32_t selectPosition, bool defaultFixed)
{
    std::unique_ptr<TEditTabsForm> f(new TEditTabsForm(nullptr, record, selectPosition, defaultFixed));
    if (ShowDialog(*f) != mrOk)
        return false;
    record = f->Record;
    return true;
}

bool ShowTabPositionDialog(uint32_t& word)
{
    std::unique_ptr<TEditTabStopForm> f(new TEditTabStopForm(nullptr, word));
    if (ShowDialog(*f) != mrOk)
        return false;
    word = f->Word;
    return true;
}
