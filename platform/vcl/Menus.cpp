/*
 * Holds the program's menus as trees of TMenuItem and shows them through Qt menus and menu bars
 * built from those trees. FillMenu turns one level into actions that carry a raw pointer to their
 * item; deeper levels are filled when they open, after the parent item's OnClick. The style calls
 * DrawProgramMenuItem and SizeProgramMenuItem, which gather a TMenuItemLook and hand it to the
 * shared painting and measuring code. Menus with column breaks bypass the style and use the
 * MenuColumns widget with the same two functions. The colours, underline mode and painters in
 * programLook are shared by all of them.
 */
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
#include <QPainter>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWidgetAction>
#include <QRegularExpression>

#include <algorithm>

#include "platform/AccessKeys.h"
#include "platform/App.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/DC.h"
#include "platform/Font.h"
#include "platform/GdiInternal.h"
#include "platform/GuiTesting.h"
#include "platform/GuiInternal.h"
#include "platform/Input.h"
#include "platform/SysMetrics.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Frees the sub-items first, then detaches from the parent so that it keeps no pointer to this
// item.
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
    // An item has one parent, so it is taken out of the old one first. The index therefore counts
    // after the removal: in A B C, inserting A at 2 gives B C A.
    if (item->FParent)
        item->FParent->Remove(item);
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

// Only detaches the item; whoever removed it must free it or add it elsewhere. An item that is not
// here is ignored.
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
        // With the parent cleared, the item's destructor does not call back into Remove while this
        // list is being emptied.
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
    // Radio items with the same GroupIndex under one parent exclude each other. The checks change
    // before OnClick, so the handler sees the new state.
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
    // Zero means no shortcut; without this test it would match every item that has none.
    if (!sc)
        return nullptr;
    for (TMenuItem* i : FItems) {
        if (i->ShortCut == sc && i->Enabled && i->Visible)
            return i;
        // Sub-items are searched even when their parent is hidden or disabled. The first match in
        // depth-first order wins.
        if (TMenuItem* f = i->FindShortCut(sc))
            return f;
    }
    return nullptr;
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}

TMenu::~TMenu()
{
    // The list may be gone already, and a menu that was never in it is ignored by Remove.
    if (PopupList)
        PopupList->Remove(this);
    delete FItems;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner)
{
    // A menu made before CreatePopupList ran, or after FreePopupList, is not registered.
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

// ---- the program's look ----------------------------------------------------------------------------

// The program's menu look: colours once given, the access-key underline
// rule and the painters of glyphs and item images.
struct TProgramMenuLook {
    // Until SetMenuColors runs, palettes stay untouched and LookOfOption refuses, so the style
    // paints menus its own way.
    bool ColorsSet = false;
    TMenuColors Colors;
    // 0 leaves the access-key underlines to the style, 1 shows them, 2 hides them.
    int Underlines = 0;
    TMenuGlyphPainter Glyphs;
    TMenuImagePainter Images;
};

TProgramMenuLook programLook;
// Marks the menus and bars made here, so that SetMenuColors can find them among the application's
// widgets.
const char* const ProgramMenuProperty = "zrvMenu";

// A COLORREF holds red in its lowest byte, the reverse of Qt's order: 0x0000FF becomes QColor(255,
// 0, 0).
QColor Q(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

COLORREF Darkened(COLORREF c, int num, int den)
{
    return RGB(GetRValue(c) * num / den, GetGValue(c) * num / den, GetBValue(c) * num / den);
}

COLORREF Mixed(COLORREF a, COLORREF b, int bParts, int parts)
{
    // Weighted mean per channel: 240 and 0 with 1 part of 3 give (240 * 2 + 0 * 1) / 3 = 160.
    auto ch = [&](int x, int y) { return uint8_t((x * (parts - bParts) + y * bParts) / parts); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

void ApplyMenuPalette(QWidget* w)
{
    if (!programLook.ColorsSet)
        return;
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const COLORREF text = g == QPalette::Disabled ? programLook.Colors.Disabled : programLook.Colors.Text;
        for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button})
            p.setColor(g, r, Q(programLook.Colors.Back));
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(g, r, Q(text));
        p.setColor(g, QPalette::Highlight, Q(programLook.Colors.Highlight));
        p.setColor(g, QPalette::HighlightedText, Q(programLook.Colors.HighlightText));
    }
    w->setPalette(p);
}

// A drop-down or pop-up menu whose items the program paints: the style
// learns which item it is asked about from the last item option made.
class ProgramMenu : public QMenu {
public:
    explicit ProgramMenu(const QString& title = QString(), QWidget* parent = nullptr) : QMenu(title, parent)
    {
        setProperty(ProgramMenuProperty, true);
        ApplyMenuPalette(this);
    }
    mutable const QAction* Styled = nullptr;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        Styled = action;
    }
};

TMenuItem* ItemOf(const QAction* a) { return a ? static_cast<TMenuItem*>(a->data().value<void*>()) : nullptr; }

// Scales a length meant for 96 dpi, and never below it: 8 becomes 12 at 144 dpi and stays 8 at 72.
int Scaled(const QWidget* w, int n) { return w ? n * std::max(96, int(w->logicalDpiX())) / 96 : n; }

// Paints through a device context of the rectangle's size, first filled.
void PaintThroughDC(QPainter* p, const QRect& r, COLORREF back, const std::function<void(HDC, const RECT&)>& draw)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, r.width(), r.height());
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT local{0, 0, r.width(), r.height()};
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &local, brush);
    DeleteObject(brush);
    draw(dc, local);
    // The bitmap is taken out of the context and the painters are flushed before its image is
    // read. The context and bitmap are deleted only after the image has been drawn.
    SelectObject(dc, old);
    zrv::platform::FlushPainters();
    if (const QImage* img = zrv::platform::BitmapImage(bitmap))
        p->drawImage(r.topLeft(), *img);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void PaintGlyph(QPainter* p, const QRect& r, TMenuGlyphKind kind, int index, COLORREF back, COLORREF text)
{
    if (programLook.Glyphs)
        PaintThroughDC(p, r, back, [&](HDC dc, const RECT& rect) { programLook.Glyphs(kind, index, dc, rect, back, text); });
}

bool ShowsUnderlines(const QStyle* style, const QStyleOption* o, const QWidget* w)
{
    switch (programLook.Underlines) {
    case 1: return true;
    case 2: return false;
    default: return style->styleHint(QStyle::SH_UnderlineShortcut, o, w) != 0;
    }
}

// A lone "&" shows no text, so it counts as an empty caption.
bool IsCaptionless(const QString& caption) { return caption.isEmpty() || caption == QLatin1String("&"); }

// What painting or measuring one item needs.
struct TMenuItemLook {
    TMenuItem* Item = nullptr;
    QString Text;
    QFont Font;
    bool Selected = false, Enabled = true, Checked = false, Default = false;
    bool Separator = false, SubMenu = false, Underlines = true;
};

HFONT MenuFont(const TMenuItemLook& look)
{
    // QFontInfo tells the font really in use. The negative height asks for the character height in
    // pixels rather than the cell height. The caller must delete the font returned.
    const QFontInfo info(look.Font);
    const std::u16string face = info.family().toStdU16String();
    return CreateFontW(-info.pixelSize(), 0, 0, 0, look.Default ? FW_BOLD : FW_NORMAL, info.italic(), 0, 0, 0, 0, 0, 0,
                       0, face.c_str());
}

// An owner-drawn item's context comes with the item's colours and font.
void PaintOwnerDrawn(QPainter* p, const QRect& r, const TMenuItemLook& look, COLORREF back, COLORREF text)
{
    UINT state = 0;
    if (look.Selected)
        state |= ODS_SELECTED;
    if (!look.Enabled)
        state |= ODS_DISABLED;
    if (look.Checked)
        state |= ODS_CHECKED;
    if (look.Default)
        state |= ODS_DEFAULT;
    if (!look.Underlines)
        state |= ODS_NOACCEL;
    TMenuItem* item = look.Item;
    PaintThroughDC(p, r, back, [&](HDC dc, const RECT& rect) {
        HFONT font = MenuFont(look);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        item->OnAdvancedDrawItem(item, dc, rect, state);
        SelectObject(dc, old);
        DeleteObject(font);
    });
}

void PaintMenuItem(QPainter* p, const QRect& r, const TMenuItemLook& look)
{
    TMenuItem* item = look.Item;
    const bool pictured = item && (item->ImageIndex >= 0 || item->GlyphIndex >= 0);
    COLORREF back = look.Selected ? programLook.Colors.Highlight : programLook.Colors.Back;
    COLORREF text = !look.Enabled ? programLook.Colors.Disabled : look.Selected ? programLook.Colors.HighlightText : programLook.Colors.Text;
    // A checked item with a picture shows its state by a darker background, each channel at 8/10,
    // so 200 becomes 160. While selected it keeps the plain highlight.
    if (look.Checked && pictured && !look.Selected) {
        back = Darkened(programLook.Colors.Highlight, 8, 10);
        text = programLook.Colors.HighlightText;
    }
    // Comes before everything else, so the handler also draws separators, pictures and check marks
    // itself.
    if (item && item->OnAdvancedDrawItem) {
        PaintOwnerDrawn(p, r, look, back, text);
        return;
    }
    p->fillRect(r, Q(back));
    if (look.Separator) {
        const int y = r.center().y();
        // A two-pixel groove: a line mixed towards the text colour above one mixed towards white.
        p->fillRect(QRect(r.left(), y - 1, r.width(), 1), Q(Mixed(programLook.Colors.Back, programLook.Colors.Text, 1, 3)));
        p->fillRect(QRect(r.left(), y, r.width(), 1), Q(Mixed(programLook.Colors.Back, RGB(255, 255, 255), 1, 2)));
        return;
    }
    QString caption = look.Text, key;
    // The caption and its shortcut text travel in one string split by a tab: "Open\tCtrl+O" gives
    // "Open" on the left and "Ctrl+O" on the right.
    if (const int tab = caption.indexOf(QLatin1Char('\t')); tab >= 0) {
        key = caption.mid(tab + 1);
        caption.truncate(tab);
    }
    const int shift = look.Checked ? 1 : 0;
    // The picture's area is nearly square: a row 22 high leaves 20 pixels for it, or 19 without a
    // caption. The floor of 0 keeps very low rows from a negative width.
    const QRect picture(r.left() + 2, r.top(), std::max(0, r.height() - (IsCaptionless(caption) ? 3 : 2)), r.height());
    // An image wins over a glyph, and the check mark appears only when the item has neither. A
    // checked picture moves one pixel right and down.
    if (item && item->ImageIndex >= 0) {
        if (programLook.Images)
            PaintThroughDC(p, picture.translated(shift, shift), back,
                           [&](HDC dc, const RECT& rect) { programLook.Images(item->ImageIndex, dc, rect, back); });
    } else if (item && item->GlyphIndex >= 0) {
        PaintGlyph(p, picture.translated(shift, shift), mgStrip, item->GlyphIndex, back, text);
    } else if (look.Checked) {
        PaintGlyph(p, picture, mgCheck, 0, back, text);
    }
    QFont font = look.Font;
    font.setBold(look.Default);
    p->save();
    p->setFont(font);
    p->setPen(Q(text));
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip |
                      (look.Underlines ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
    // QRect::right() is the last pixel inside. In a row 200 wide and 22 high the picture ends at
    // 21, so the text runs from 26 to 199.
    const QRect textArea(picture.right() + 1 + 4, r.top(), r.right() - picture.right() - 4, r.height());
    p->drawText(textArea, flags | Qt::AlignLeft, caption);
    // The shortcut is right-aligned but ends short of the row's edge: in a row 200 wide its last
    // pixel is at 178.
    if (!key.isEmpty())
        p->drawText(QRect(textArea.left(), r.top(), r.right() - 20 - textArea.left(), r.height()),
                    flags | Qt::AlignRight, key);
    p->restore();
    if (look.SubMenu) {
        const int side = r.height();
        PaintGlyph(p, QRect(r.right() + 1 - side, r.top(), side, side), mgSubmenu, 0, back, text);
    }
}

QSize MeasureMenuItem(const QWidget* widget, const TMenuItemLook& look)
{
    TMenuItem* item = look.Item;
    int width = 0, height = 0;
    if (look.Separator) {
        height = Scaled(widget, 8);
    } else {
        QFont font = look.Font;
        // Bold is set before the metrics are taken, because the default item is painted bold and
        // needs the wider text.
        font.setBold(look.Default);
        const QFontMetrics fm(font);
        const QString& caption = look.Text;
        const int tab = caption.indexOf(QLatin1Char('\t'));
        const QString before = tab >= 0 ? caption.left(tab) : caption;
        auto textWidth = [&fm](const QString& t) {
            // An item without a caption is measured as one space, so its width does not depend on
            // the "&".
            return fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic, IsCaptionless(t) ? QStringLiteral(" ") : t).width();
        };
        height = std::max(GetSystemMetrics(SM_CYMENU), fm.height() + 4) + 1;
        // At 96 dpi a plain item gets 16 + 2 + 15 here and 7 below, so its text width plus 40;
        // with an image it is plus 48. A shortcut adds its own width and a gap of 15.
        width = Scaled(widget, item && item->ImageIndex >= 0 ? 24 : 16) + 2 + Scaled(widget, 15);
        width += tab >= 0 ? textWidth(before) + textWidth(caption.mid(tab + 1)) + 15 : textWidth(before);
        width += Scaled(widget, 7);
        if (look.SubMenu)
            width += Scaled(widget, 8);
    }
    // The handler starts from the size worked out above, with a context that has the item's font
    // selected.
    if (item && item->OnMeasureItem) {
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = MenuFont(look);
        HGDIOBJ old = SelectObject(dc, font);
        item->OnMeasureItem(item, dc, width, height);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // An empty size would leave the item out of the menu's layout.
    return QSize(std::max(1, width), std::max(1, height));
}

}

namespace zrv::platform {

namespace {

// The look of the item a program menu's style option stands for; false when
// the program's look is not set or the option is not one of its items.
bool LookOfOption(const QStyleOption* option, const QWidget* widget, const QStyle* style, TMenuItemLook& look)
{
    auto* menu = dynamic_cast<const ProgramMenu*>(widget);
    auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The bar is not a ProgramMenu, so its items and those of foreign menus are refused here and
    // left to the style.
    if (!programLook.ColorsSet || !menu || !o)
        return false;
    // Relies on initStyleOption having run for this very item just before. The item is null for an
    // ordinary separator, which the painting allows for.
    look.Item = ItemOf(menu->Styled);
    look.Text = o->text;
    look.Font = o->font;
    look.Selected = o->state & QStyle::State_Selected;
    look.Enabled = o->state & QStyle::State_Enabled;
    look.Checked = o->checkType != QStyleOptionMenuItem::NotCheckable && o->checked;
    look.Default = o->menuItemType == QStyleOptionMenuItem::DefaultItem || (look.Item && look.Item->Default);
    look.Separator = o->menuItemType == QStyleOptionMenuItem::Separator;
    look.SubMenu = o->menuItemType == QStyleOptionMenuItem::SubMenu;
    // SizeProgramMenuItem passes no style; the underline flag does not matter there, since
    // measuring does not read it.
    look.Underlines = !style || ShowsUnderlines(style, o, widget);
    return true;
}

}

// False tells the calling style that the item is not painted and that it must draw it itself.
bool DrawProgramMenuItem(const QStyleOption* option, QPainter* p, const QWidget* widget, const QStyle* style)
{
    TMenuItemLook look;
    if (!LookOfOption(option, widget, style, look))
        return false;
    PaintMenuItem(p, option->rect, look);
    return true;
}

bool SizeProgramMenuItem(const QStyleOption* option, const QWidget* widget, QSize& size)
{
    TMenuItemLook look;
    if (!LookOfOption(option, widget, nullptr, look))
        return false;
    size = MeasureMenuItem(widget, look);
    return true;
}

void ReleaseMenuBar(QWidget* widget)
{
    auto* bar = qobject_cast<QMenuBar*>(widget);
    if (!bar)
        return;
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        menu->hide();
        // The actions point at TMenuItem objects that may be freed before the Qt menus are. With
        // the data cleared, ItemOf gives null and a late trigger does nothing. findChildren goes
        // down all levels, so nested menus are covered.
        for (QAction* a : menu->actions())
            a->setData(QVariant());
    }
    bar->clear();
}

// Answers 1 to show the underlines, 0 to hide them, and -1 when the style should decide or the
// widget is not one of the program's menus.
int ProgramMenuUnderlines(const QWidget* widget)
{
    if (!widget || !widget->property(ProgramMenuProperty).toBool())
        return -1;
    return programLook.Underlines == 1 ? 1 : programLook.Underlines == 2 ? 0 : -1;
}

}

void SetMenuColors(const TMenuColors& colors)
{
    programLook.Colors = colors;
    programLook.ColorsSet = true;
    // Colours may be set before the application object exists; menus made later take them in their
    // constructors.
    if (!qApp)
        return;
    for (QWidget* w : QApplication::allWidgets())
        if (w->property(ProgramMenuProperty).toBool())
            ApplyMenuPalette(w);
}

void SetMenuUnderlines(int mode) { programLook.Underlines = std::clamp(mode, 0, 2); }

void SetMenuGlyphPainter(TMenuGlyphPainter painter) { programLook.Glyphs = std::move(painter); }

void SetMenuImagePainter(TMenuImagePainter painter) { programLook.Images = std::move(painter); }

namespace {

QString MenuText(const TMenuItem* item)
{
    QString text = QString::fromStdU16String(item->Caption);
    if (item->ShortCut)
        text += QLatin1Char('\t') + QString::fromStdU16String(ShortCutToText(item->ShortCut));
    return text;
}

// Declared ahead because FillMenu and BindSubMenu call each other: filling a level binds its
// sub-menus, and opening one of those fills it.
void FillMenu(QMenu* menu, TMenuItem* parent, const TChoose& choose);

// A sub-menu reads its items when it opens, after its item's OnClick (the
// place where a program updates them).
void BindSubMenu(QMenu* menu, TMenuItem* item, const TChoose& choose)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, item, choose] {
        // The handler may add, remove or change sub-items, so it runs before the old actions are
        // dropped and the new ones are read.
        item->Click();
        menu->clear();
        // clear() removes the actions but not the sub-menu widgets, which would otherwise pile up
        // with each opening.
        for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            sub->deleteLater();
        FillMenu(menu, item, choose);
    });
}

// The items of a menu with columns, laid out and painted by the program:
// the toolkit's menus start a column only where the screen ends.
class MenuColumns : public QWidget {
public:
    MenuColumns(QMenu* menu, TMenuItem* parent, TChoose choose) : QWidget(menu), Menu(menu), Choose(std::move(choose))
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        int x = 0, y = 0, columnWidth = 0, bottom = 0;
        std::vector<size_t> column;
        // Widens the column's cells to its widest item, so the highlight fills the column: items
        // 80 and 120 wide both become 120, and the next column starts 120 further right.
        auto endColumn = [&] {
            for (size_t k : column)
                Cells[k].Rect.setWidth(columnWidth);
            x += columnWidth;
            columnWidth = 0;
            y = 0;
            column.clear();
        };
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (!item->Visible)
                continue;
            // A break on the first visible item is ignored, since it would only make an empty
            // column.
            if (item->Break && !Cells.empty())
                endColumn();
            TMenuItemLook look = LookOf(item);
            const QSize size = MeasureMenuItem(menu, look);
            Cells.push_back(Cell{item, QRect(x, y, size.width(), size.height())});
            column.push_back(Cells.size() - 1);
            columnWidth = std::max(columnWidth, size.width());
            y += size.height();
            bottom = std::max(bottom, y);
        }
        // The last column has no break after it and is closed here.
        endColumn();
        Extent = QSize(std::max(1, x), std::max(1, bottom));
        setFixedSize(Extent);
    }

    struct Cell {
        TMenuItem* Item;
        QRect Rect;
    };
    std::vector<Cell> Cells;
    // Index into Cells of the highlighted item, or -1 for none.
    int Hot = -1;

    QSize sizeHint() const override { return Extent; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (size_t i = 0; i < Cells.size(); ++i) {
            TMenuItemLook look = LookOf(Cells[i].Item);
            // The mouse and keys do not put Hot on a separator, but PaintMenu sets it directly.
            look.Selected = int(i) == Hot && !look.Separator;
            PaintMenuItem(&p, Cells[i].Rect, look);
        }
    }
    // Without the focus the keys would go to the surrounding menu instead of keyPressEvent.
    void showEvent(QShowEvent*) override { setFocus(Qt::PopupFocusReason); }
    void mouseMoveEvent(QMouseEvent* e) override { SetHot(CellAt(e->position().toPoint())); }
    void leaveEvent(QEvent*) override { SetHot(-1); }
    // Accepted so that the press does not pass on to the menu around this widget; the choice is
    // made on release.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int i = CellAt(e->position().toPoint());
        if (i >= 0)
            Take(i);
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
        case Qt::Key_Up: Step(-1, 0); return;
        case Qt::Key_Down: Step(1, 0); return;
        case Qt::Key_Left:
            if (!Step(0, -1))
                e->ignore(); // the menu's own: back to the parent menu
            return;
        case Qt::Key_Right:
            if (!Step(0, 1))
                e->ignore();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (Hot >= 0)
                Take(Hot);
            return;
        default: break;
        }
        // An access key chooses its item.
        const QString typed = e->text().toUpper();
        // Characters are matched without regard to case, and the first item in order whose access
        // key fits is taken.
        if (typed.size() == 1 && !typed[0].isSpace())
            for (size_t i = 0; i < Cells.size(); ++i) {
                const QString caption = QString::fromStdU16String(Cells[i].Item->Caption);
                const int amp = caption.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
                if (amp >= 0 && caption.mid(amp + 1, 1).toUpper() == typed) {
                    Take(int(i));
                    return;
                }
            }
        // Other keys, such as Escape, pass on to the menu that holds this widget.
        e->ignore();
    }

private:
    TMenuItemLook LookOf(TMenuItem* item) const
    {
        TMenuItemLook look;
        look.Item = item;
        look.Text = MenuText(item);
        look.Font = Menu->font();
        look.Enabled = item->Enabled;
        look.Checked = item->Checked;
        look.Default = item->Default;
        look.Separator = item->IsLine();
        // No style is asked here, so mode 0 shows the underlines as mode 1 does.
        look.Underlines = programLook.Underlines != 2;
        return look;
    }
    // Separators and disabled items can be neither highlighted nor chosen.
    bool Takes(int i) const { return i >= 0 && !Cells[size_t(i)].Item->IsLine() && Cells[size_t(i)].Item->Enabled; }
    int CellAt(QPoint p) const
    {
        for (size_t i = 0; i < Cells.size(); ++i)
            if (Cells[i].Rect.contains(p))
                return Takes(int(i)) ? int(i) : -1;
        return -1;
    }
    void SetHot(int i)
    {
        if (i != Hot) {
            Hot = i;
            update();
        }
    }
    // The next item that can be taken down or up the column, or in the
    // next column at the nearest height; false when there is none.
    bool Step(int down, int across)
    {
        if (Cells.empty())
            return false;
        // With nothing highlighted, the search measures from just outside the top left corner, so
        // the first key press lands on the top item that can be taken in the first such column.
        const QPoint from = Hot >= 0 ? Cells[size_t(Hot)].Rect.center() : QPoint(-1, -1);
        int best = -1, bestDistance = 0;
        for (size_t i = 0; i < Cells.size(); ++i) {
            if (!Takes(int(i)) || int(i) == Hot)
                continue;
            const QPoint c = Cells[i].Rect.center();
            int distance;
            if (across) {
                if (Hot >= 0 && (across > 0 ? c.x() <= from.x() : c.x() >= from.x()))
                    continue;
                // The factor makes the nearest column win before the height counts: 100 to the
                // side and 30 lower gives 409630, still less than a column at 101 on the same
                // height.
                distance = std::abs(c.x() - from.x()) * 4096 + std::abs(c.y() - from.y());
            } else {
                // Cells of one column share their left edge and width, so equal centres mean the
                // same column.
                if (Hot >= 0 && (c.x() != from.x() || (down > 0 ? c.y() <= from.y() : c.y() >= from.y())))
                    continue;
                distance = std::abs(c.y() - from.y());
            }
            if (best < 0 || distance < bestDistance) {
                best = int(i);
                bestDistance = distance;
            }
        }
        // At the end of a column the highlight stays and the result is true. Sideways it is false,
        // so that the key goes on to the menu.
        if (best < 0)
            return Hot < 0 ? false : !across;
        SetHot(best);
        return true;
    }
    void Take(int i)
    {
        if (!Takes(i))
            return;
        TMenuItem* item = Cells[size_t(i)].Item;
        // The whole chain of menus closes, as after a chosen item.
        for (QWidget* w = Menu; w; w = w->parentWidget())
            if (auto* m = qobject_cast<QMenu*>(w))
                m->hide();
            else
                break;
        Choose(item);
    }

    QMenu* Menu;
    TChoose Choose;
    QSize Extent;
};

bool HasColumns(TMenuItem* parent)
{
    // Starts at 1 because a break on the first item splits nothing.
    for (int i = 1; i < parent->Count(); ++i)
        if (parent->Items(i)->Break && parent->Items(i)->Visible)
            return true;
    return false;
}

void FillMenu(QMenu* menu, TMenuItem* parent, const TChoose& choose)
{
    if (HasColumns(parent)) {
        // The whole columned level becomes one action holding the widget. The action belongs to
        // the menu, so clear() drops both when the level is filled again.
        auto* grid = new QWidgetAction(menu);
        grid->setDefaultWidget(new MenuColumns(menu, parent, choose));
        menu->addAction(grid);
        return;
    }
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible)
            continue;
        if (item->IsLine()) {
            // An owner-drawn separator keeps its item for the painting, and
            // shows even first or last.
            menu->addSeparator()->setData(QVariant::fromValue<void*>(item->OnAdvancedDrawItem ? item : nullptr));
            if (item->OnAdvancedDrawItem)
                menu->setSeparatorsCollapsible(false);
            continue;
        }
        if (item->Count() > 0) {
            auto* sub = new ProgramMenu(QString::fromStdU16String(item->Caption), menu);
            menu->addMenu(sub);
            // Lets the painting find the item behind the sub-menu's entry; the sub-menu itself
            // stays empty until it opens.
            sub->menuAction()->setData(QVariant::fromValue<void*>(item));
            sub->setEnabled(item->Enabled);
            BindSubMenu(sub, item, choose);
            continue;
        }
        QAction* a = menu->addAction(MenuText(item));
        a->setData(QVariant::fromValue<void*>(item));
        a->setEnabled(item->Enabled);
        if (item->Default) {
            QFont bold = a->font();
            bold.setBold(true);
            a->setFont(bold);
        }
        // A radio item is checkable even while unchecked. The action's own check is only a copy,
        // since the level is built again from the items at the next opening.
        if (item->Checked || item->RadioItem) {
            a->setCheckable(true);
            a->setChecked(item->Checked);
        }
        // The item is read from the action when it is triggered rather than captured, so clearing
        // the action's data cuts the link.
        QObject::connect(a, &QAction::triggered, a, [a, choose] {
            if (TMenuItem* item = ItemOf(a))
                choose(item);
        });
    }
}

}

void TPopupMenu::Popup(int x, int y)
{
    // Runs first, so the handler can still change the items that are about to show.
    if (OnPopup)
        OnPopup(this);
    FChosen = nullptr;
    // A runner, when set, replaces the Qt menu and returns the chosen item, or null for none.
    if (const auto& runner = zrv::platform::DialogRunners.PopupMenu) {
        FChosen = runner(this);
    } else {
        zrv::platform::EnsureApplication();
        ProgramMenu menu;
        TMenuItem* chosen = nullptr;
        // The choice is only noted here. The reference to a local holds because exec does not
        // return before the menu has closed.
        FillMenu(&menu, FItems, [&chosen](TMenuItem* item) { chosen = item; });
        QPoint at(x, y);
        // The band from ExcludeTop to ExcludeBottom should stay uncovered. With ExcludeTop at 900,
        // y at 920, a menu 200 high and a screen ending at 1000, 1120 is too low, so the menu goes
        // up to 700, but not above the screen's top.
        if (ExcludeBottom > ExcludeTop) {
            const QScreen* screen = QGuiApplication::screenAt(at);
            const int height = menu.sizeHint().height();
            if (screen && at.y() + height > screen->availableGeometry().bottom())
                at.setY(std::max(ExcludeTop - height, screen->availableGeometry().top()));
        }
        // The zero timer fires inside exec's event loop, when the menu is already up. Bound to the
        // menu, it is dropped if the menu goes first.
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
    // The low byte holds the virtual key; the modifiers are flags above it.
    int vk = sc & 0xFF;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return s + char16_t(vk);
    // Numbers from 10 up need two digits: F12 gives 12 / 10 = 1, then 12 % 10 = 2, while F5 skips
    // the first digit. The range ends at F24.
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
    // Must combine key and flags the way items store them, because FindShortCut compares the whole
    // values.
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

// Null when the menu has no form, the form has no handle yet, or it holds no menu bar.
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
    // The form lets go of the menu while the items still exist; TMenu's destructor deletes them
    // afterwards.
    if (FForm)
        FForm->SetMenu(nullptr);
}

void* TMainMenu::MakeBar()
{
    zrv::platform::EnsureApplication();
    auto* bar = new QMenuBar();
    // Keeps the bar inside the window on platforms that would move it to a system-wide one.
    bar->setNativeMenuBar(false);
    bar->setProperty(ProgramMenuProperty, true);
    ApplyMenuPalette(bar);
    for (int i = 0; i < FItems->Count(); ++i) {
        TMenuItem* item = FItems->Items(i);
        if (!item->Visible)
            continue;
        if (item->Count() > 0) {
            auto* m = new ProgramMenu(QString::fromStdU16String(item->Caption), bar);
            bar->addMenu(m);
            m->setEnabled(item->Enabled);
            // Items in drop-downs are clicked straight away, unlike those of TPopupMenu::Popup,
            // which waits until its menu has closed.
            BindSubMenu(m, item, [](TMenuItem* chosen) { chosen->Click(); });
        } else {
            QAction* a = bar->addAction(QString::fromStdU16String(item->Caption));
            a->setEnabled(item->Enabled);
            QObject::connect(a, &QAction::triggered, a, [item] { item->Click(); });
        }
        // The action just added is the last one. HighlightedItem and OpenItem use this pointer to
        // get from action to item and back.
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
    // Climbs from the item to just below the invisible root. The reverse loop then clicks the
    // outermost first: for File > Recent > Open, File runs before Recent.
    for (TMenuItem* p = item->Parent(); p && p != FItems; p = p->Parent())
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->Click();
    // Checked again because a parent's handler may just have disabled the item; false means that
    // the key was not used.
    if (!item->Enabled)
        return false;
    item->Click();
    return true;
}

char16_t zrv::platform::CaptionAccessChar(std::u16string_view caption)
{
    // Stops one short of the end, so a trailing "&" names no key. A doubled "&&" stands for the
    // character itself and is stepped over: "A&&B &C" gives C.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1];
        ++i;
    }
    return 0;
}

TMenuItem* TMainMenu::FindAccessKey(char16_t key)
{
    // Only a to z are folded to capitals; other letters must match exactly.
    auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (int i = 0; i < FItems->Count(); ++i) {
        TMenuItem* item = FItems->Items(i);
        const char16_t c = zrv::platform::CaptionAccessChar(item->Caption);
        if (c && upper(c) == upper(key) && item->Visible && item->Enabled)
            return item;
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
    // The bar's active action decides the result, not the keys sent.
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

namespace zrv::platform::testing {

TMenuPicture PaintMenu(TPopupMenu* menu, int hot)
{
    TMenuPicture out;
    if (!menu)
        return out;
    EnsureApplication();
    ProgramMenu m;
    FillMenu(&m, menu->Items(), [](TMenuItem*) {});
    // Nothing is shown here, so the style and size are applied by hand before the item rectangles
    // are read.
    m.ensurePolished();
    m.adjustSize();
    const QList<QAction*> actions = m.actions();
    // FillMenu makes a single widget action for a menu with columns. Then hot counts the cells,
    // which leave out hidden items; otherwise it counts the actions, separators included.
    auto* widgetAction = actions.size() == 1 ? qobject_cast<QWidgetAction*>(actions[0]) : nullptr;
    auto* columns = widgetAction ? dynamic_cast<MenuColumns*>(widgetAction->defaultWidget()) : nullptr;
    if (columns)
        columns->Hot = hot;
    else if (hot >= 0 && hot < actions.size())
        m.setActiveAction(actions[hot]);
    const QImage img = m.grab().toImage().convertToFormat(QImage::Format_RGB32);
    out.Width = img.width();
    out.Height = img.height();
    out.Pixels.reserve(size_t(out.Width) * size_t(out.Height));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.Pixels.push_back(img.pixel(x, y) & 0xFFFFFF);
    if (columns) {
        const QPoint at = m.actionGeometry(widgetAction).topLeft();
        for (const MenuColumns::Cell& c : columns->Cells) {
            const QRect g = c.Rect.translated(at);
            // QRect::right() and bottom() are the last pixels inside, while a RECT ends one past
            // them: a cell 100 wide from 0 has right() 99 and is stored as 100.
            out.Items.push_back(RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1});
        }
        return out;
    }
    for (QAction* a : actions) {
        const QRect g = m.actionGeometry(a);
        out.Items.push_back(RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1});
    }
    return out;
}

bool TMenuPicture::SavePng(const std::string& path) const
{
    // The stored pixels have no alpha, so it is set to opaque for each one. The result is false
    // when the file cannot be written.
    QImage img(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            img.setPixel(x, y, 0xFF000000 | At(x, y));
    return img.save(QString::fromStdString(path), "PNG");
}

}
