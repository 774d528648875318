#include "platform/vcl/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "platform/App.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/vcl/Forms.h"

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

TMenu::~TMenu()
{
    if (PopupList)
        PopupList->Remove(this);
    delete FItems;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner)
{
    if (PopupList)
        PopupList->Add(this);
}

TPopupList* PopupList = nullptr;

int TPopupList::IndexOf(const TMenu* menu) const
{
    auto it = std::find(FItems.begin(), FItems.end(), menu);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TPopupList::Add(TMenu* menu)
{
    if (menu && IndexOf(menu) < 0)
        FItems.push_back(menu);
}

void TPopupList::Remove(TMenu* menu)
{
    auto it = std::find(FItems.begin(), FItems.end(), menu);
    if (it != FItems.end())
        FItems.erase(it);
}

void zrv::platform::CreatePopupList()
{
    if (!PopupList)
        PopupList = new TPopupList;
}

void zrv::platform::FreePopupList()
{
    delete PopupList;
    PopupList = nullptr;
}

namespace {

using TChoose = std::function<void(TMenuItem*)>;

QString MenuText(const TMenuItem* item)
{
    QString text = QString::fromStdU16String(item->Caption);
    if (item->ShortCut)
        text += QLatin1Char('\t') + QString::fromStdU16String(ShortCutToText(item->ShortCut));
    return text;
}

void FillMenu(QMenu* menu, TMenuItem* parent, const TChoose& choose);

// A sub-menu reads its items when it opens, after its item's OnClick (the
// place where a program updates them).
void BindSubMenu(QMenu* menu, TMenuItem* item, const TChoose& choose)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, item, choose] {
        item->Click();
        menu->clear();
        for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            sub->deleteLater();
        FillMenu(menu, item, choose);
    });
}

void FillMenu(QMenu* menu, TMenuItem* parent, const TChoose& choose)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible)
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(QString::fromStdU16String(item->Caption));
            sub->setEnabled(item->Enabled);
            BindSubMenu(sub, item, choose);
            continue;
        }
        QAction* a = menu->addAction(MenuText(item));
        a->setEnabled(item->Enabled);
        if (item->Default) {
            QFont bold = a->font();
            bold.setBold(true);
            a->setFont(bold);
        }
        if (item->Checked || item->RadioItem) {
            a->setCheckable(true);
            a->setChecked(item->Checked);
        }
        QObject::connect(a, &QAction::triggered, a, [item, choose] { choose(item); });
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
        FillMenu(&menu, FItems, [&chosen](TMenuItem* item) { chosen = item; });
        QPoint at(x, y);
        if (ExcludeBottom > ExcludeTop) {
            const QScreen* screen = QGuiApplication::screenAt(at);
            const int height = menu.sizeHint().height();
            if (screen && at.y() + height > screen->availableGeometry().bottom())
                at.setY(std::max(ExcludeTop - height, screen->availableGeometry().top()));
        }
        if (HighlightFirst)
            QTimer::singleShot(0, &menu, [&menu] {
                for (QAction* a : menu.actions())
                    if (a->isEnabled() && !a->isSeparator()) {
                        menu.setActiveAction(a);
                        break;
                    }
            });
        menu.exec(at);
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
    const std::u16string name = qt ? QKeySequence(qt).toString().toStdU16String() : std::u16string();
    // A key without a name has no text at all, not its modifiers alone.
    return name.empty() ? std::u16string() : s + name;
}

TShortCut ShortCutOf(WORD key, TShiftState shift)
{
    TShortCut sc = TShortCut(key & 0xFF);
    if (shift & ssShift)
        sc |= scShift;
    if (shift & ssCtrl)
        sc |= scCtrl;
    if (shift & ssAlt)
        sc |= scAlt;
    return sc;
}

namespace {

// Takes the bar's synthetic keys after the application's filters saw them,
// so that they reach no window behind it.
class SwallowKeys : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    }
};

QMenuBar* BarOf(const TMainMenu* menu)
{
    TCustomForm* f = menu->Form();
    if (!f || !f->HandleAllocated())
        return nullptr;
    return qobject_cast<QMenuBar*>(f->Handle()->menuBar);
}

}

TMainMenu::~TMainMenu()
{
    if (FForm)
        FForm->SetMenu(nullptr);
}

void* TMainMenu::MakeBar()
{
    zrv::platform::EnsureApplication();
    auto* bar = new QMenuBar();
    bar->setNativeMenuBar(false);
    for (int i = 0; i < FItems->Count(); ++i) {
        TMenuItem* item = FItems->Items(i);
        if (!item->Visible)
            continue;
        if (item->Count() > 0) {
            QMenu* m = bar->addMenu(QString::fromStdU16String(item->Caption));
            m->setEnabled(item->Enabled);
            BindSubMenu(m, item, [](TMenuItem* chosen) { chosen->Click(); });
        } else {
            QAction* a = bar->addAction(QString::fromStdU16String(item->Caption));
            a->setEnabled(item->Enabled);
            QObject::connect(a, &QAction::triggered, a, [item] { item->Click(); });
        }
        bar->actions().back()->setData(QVariant::fromValue<void*>(item));
    }
    return bar;
}

void TMainMenu::Changed()
{
    if (FForm)
        FForm->SetMenu(this, true);
}

bool TMainMenu::IsShortCut(WORD key, TShiftState shift)
{
    TMenuItem* item = FItems->FindShortCut(ShortCutOf(key, shift));
    if (!item)
        return false;
    // The parents' OnClick runs first, as when the menu opens, so that
    // they can enable or disable the item.
    std::vector<TMenuItem*> chain;
    for (TMenuItem* p = item->Parent(); p && p != FItems; p = p->Parent())
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->Click();
    if (!item->Enabled)
        return false;
    item->Click();
    return true;
}

TMenuItem* TMainMenu::FindAccessKey(char16_t key)
{
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (int i = 0; i < FItems->Count(); ++i) {
        TMenuItem* item = FItems->Items(i);
        const std::u16string& c = item->Caption;
        for (size_t k = 0; k + 1 < c.size(); ++k) {
            if (c[k] != u'&')
                continue;
            if (c[k + 1] == u'&') {
                ++k;
                continue;
            }
            if (upper(c[k + 1]) == upper(key) && item->Visible && item->Enabled)
                return item;
            break;
        }
    }
    return nullptr;
}

bool TMainMenu::EnterKeyboardMode()
{
    QMenuBar* bar = BarOf(this);
    if (!bar || !bar->isVisible() || bar->actions().isEmpty())
        return false;
    // The bar's own Alt handling (the style enables it for menu bars): a
    // lone Alt as the bar's filter on its window sees one. Press and release
    // go to the bar itself, so that no window takes them for real keys. The
    // bar toggles its keyboard mode: a bar that thought it was on is asked
    // twice.
    for (int attempt = 0; attempt < 2 && !bar->activeAction(); ++attempt) {
        QKeyEvent overrideAlt(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(bar->parentWidget() ? bar->parentWidget() : bar->window(), &overrideAlt);
        SwallowKeys swallow;
        bar->installEventFilter(&swallow);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(bar, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
        bar->removeEventFilter(&swallow);
    }
    return bar->activeAction() != nullptr;
}

TMenuItem* TMainMenu::HighlightedItem() const
{
    QMenuBar* bar = BarOf(this);
    QAction* a = bar ? bar->activeAction() : nullptr;
    return a ? static_cast<TMenuItem*>(a->data().value<void*>()) : nullptr;
}

bool TMainMenu::OpenItem(TMenuItem* item)
{
    QMenuBar* bar = BarOf(this);
    if (!bar || !item)
        return false;
    for (QAction* a : bar->actions())
        if (a->data().value<void*>() == item) {
            bar->setActiveAction(a);
            return true;
        }
    return false;
}
