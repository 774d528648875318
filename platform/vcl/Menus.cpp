#include "platform/vcl/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>

#include "platform/App.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"

std::function<TMenuItem*(TPopupMenu*)> TPopupMenu::TestChoice;

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem()
{
    Clear();
    if (FParent)
        FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this)
        return;
    if (item->FParent)
        item->FParent->Remove(item);
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end()) {
        FItems.erase(it);
        item->FParent = nullptr;
    }
}

void TMenuItem::Clear()
{
    while (!FItems.empty()) {
        TMenuItem* c = FItems.back();
        FItems.pop_back();
        c->FParent = nullptr;
        delete c;
    }
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TMenuItem::Click()
{
    if (!Enabled)
        return;
    if (RadioItem && FParent) {
        for (TMenuItem* s : FParent->FItems)
            if (s != this && s->RadioItem && s->GroupIndex == GroupIndex)
                s->Checked = false;
        Checked = true;
    }
    if (OnClick)
        OnClick(this);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut sc)
{
    if (!sc)
        return nullptr;
    for (TMenuItem* i : FItems) {
        if (i->ShortCut == sc && i->Enabled && i->Visible)
            return i;
        if (TMenuItem* f = i->FindShortCut(sc))
            return f;
    }
    return nullptr;
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}
TMenu::~TMenu() { delete FItems; }

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

namespace {

void Fill(QMenu* menu, TMenuItem* parent, TMenuItem*& chosen)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible)
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        QString text = QString::fromStdU16String(item->Caption);
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(item->Enabled);
            Fill(sub, item, chosen);
            continue;
        }
        QAction* a = menu->addAction(text);
        a->setEnabled(item->Enabled);
        if (item->Checked || item->RadioItem) {
            a->setCheckable(true);
            a->setChecked(item->Checked);
        }
        if (item->ShortCut)
            a->setShortcut(QKeySequence(QString::fromStdU16String(ShortCutToText(item->ShortCut))));
        a->setShortcutVisibleInContextMenu(true);
        QObject::connect(a, &QAction::triggered, [item, &chosen] { chosen = item; });
    }
}

}

void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup)
        OnPopup(this);
    FChosen = nullptr;
    if (TestChoice) {
        FChosen = TestChoice(this);
    } else {
        zrv::platform::EnsureApplication();
        QMenu menu;
        TMenuItem* chosen = nullptr;
        Fill(&menu, FItems, chosen);
        menu.exec(QPoint(x, y));
        FChosen = chosen;
    }
    // The click runs once the menu is gone, as after the menu loop.
    if (FChosen)
        FChosen->Click();
}

std::u16string ShortCutToText(TShortCut sc)
{
    if (!sc)
        return {};
    std::u16string s;
    if (sc & scCtrl)
        s += u"Ctrl+";
    if (sc & scAlt)
        s += u"Alt+";
    if (sc & scShift)
        s += u"Shift+";
    int vk = sc & 0xFF;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return s + char16_t(vk);
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return s + u"F" + (vk - VK_F1 + 1 >= 10 ? std::u16string(1, char16_t(u'0' + (vk - VK_F1 + 1) / 10)) : std::u16string()) +
               char16_t(u'0' + (vk - VK_F1 + 1) % 10);
    int qt = zrv::platform::QtKeyFromVirtualKey(vk);
    return s + QKeySequence(qt).toString().toStdU16String();
}
