/*
 * Implements the standard controls (buttons, edits, list and combo boxes, scroll bars, labels,
 * group boxes), most of them on top of Qt widgets. Such a control keeps its state in its own
 * fields, so it can be set up before the widget exists; CreateHosted then builds the widget from
 * the fields and connects its signals back to them. Code that changes the widget later sets
 * FUpdating around the change, so that the signal handlers can tell it from the user's input.
 * Labels and group boxes draw themselves through FCanvas instead.
 */
#include "platform/vcl/StdCtrls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextBlock>

#include <algorithm>
#include <unordered_map>

#include "platform/DC.h"
#include "platform/vcl/ComboList.h"
#include "platform/GuiInternal.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListColumns.h"
#include "platform/vcl/VclInternal.h"

using zrv::platform::HostedWidget;
using zrv::platform::AccessText;
using zrv::platform::ControlWidget;

// Gives null until the widget exists, so callers test the result. The cast is unchecked: W must be
// the class that the control's CreateHosted makes, or a base of it.
template <class W> static W* Q(const TWinControl* c)
{
    return c->Hosted() ? static_cast<W*>(c->Hosted()->widget) : nullptr;
}

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner)
{
    TabStop = true;
}

void TButtonControl::TextChanged()
{
    TWinControl::TextChanged();
    if (auto* b = Q<QAbstractButton>(this))
        b->setText(AccessText(FText));
}

// The assignment takes the font's single OnChange slot, replacing a handler set there earlier.
void TButtonControl::FollowFontColor()
{
    FFont.OnChange = [this](TObject*) { ApplyCaptionColor(); };
}

void TButtonControl::ApplyCaptionColor()
{
    QWidget* w = FHosted ? FHosted->widget : nullptr;
    // While no colour has been chosen the palette stays untouched. FCaptionColored remembers that
    // one was written, so that going from red back to clWindowText still restores the desktop's
    // colour.
    if (!w || (FFont.Color() == clWindowText && !FCaptionColored))
        return;
    FCaptionColored = FFont.Color() != clWindowText;
    // The window-text colour is the desktop's own, which a dark desktop
    // changes; any other colour is the program's choice.
    const QColor color = FFont.Color() == clWindowText ? QApplication::palette(w).color(QPalette::WindowText)
                                                       : zrv::platform::QColorOf(FFont.Color());
    QPalette p = w->palette();
    // The disabled group is left out, so a disabled caption keeps the palette's own disabled
    // colour.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, color);
        p.setColor(g, QPalette::ButtonText, color);
    }
    w->setPalette(p);
}

// ---------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    FWidth = 75;
    FHeight = 25;
}

TButton::~TButton()
{
    // Undoes the registration made in ParentChanged, so that the form is not left with a pointer
    // to a deleted button.
    if (auto* f = GetParentForm())
        f->UnregisterButton(this);
}

void TButton::ParentChanged()
{
    TWinControl::ParentChanged();
    if (auto* f = GetParentForm())
        f->RegisterButton(this);
}

void TButton::CreateHosted()
{
    auto* b = new QPushButton(AccessText(FText), ControlWidget(this));
    // In a QDialog an auto-default button becomes the one that Enter presses as soon as it has the
    // focus; this turns that off.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    SetHosted(new HostedWidget(b));
    QObject::connect(b, &QPushButton::clicked, [this] { Click(); });
}

void TButton::Click()
{
    // The form's result is set before the handler runs, so a handler may
    // still clear it.
    if (ModalResult != mrNone)
        if (auto* f = GetParentForm())
            f->ModalResult = ModalResult;
    TWinControl::Click();
}

// ---------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    FWidth = 97;
    FHeight = 17;
    FollowFontColor();
}

void TCheckBox::CreateHosted()
{
    auto* b = new QCheckBox(AccessText(FText), ControlWidget(this));
    b->setTristate(AllowGrayed);
    b->setCheckState(FState == cbChecked ? Qt::Checked : FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    SetHosted(new HostedWidget(b));
    ApplyCaptionColor();
    // Qt sends clicked for a click but not for setCheckState, and by then the box has already
    // moved to its next state, so the handler copies that state instead of working it out.
    QObject::connect(b, &QCheckBox::clicked, [this, b] {
        if (FUpdating)
            return;
        Qt::CheckState s = b->checkState();
        FState = s == Qt::Checked ? cbChecked : s == Qt::PartiallyChecked ? cbGrayed : cbUnchecked;
        Click();
    });
}

// The early return also stops recursion when an OnClick handler sets the same state again.
void TCheckBox::SetState(TCheckBoxState s)
{
    if (s == FState)
        return;
    FState = s;
    if (auto* b = Q<QCheckBox>(this)) {
        FUpdating = true;
        // Grey can be set from code without AllowGrayed. The widget then stays tristate, so later
        // clicks by the user pass through grey as well.
        if (s == cbGrayed)
            b->setTristate(true);
        b->setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
        FUpdating = false;
    }
    // A change from code raises OnClick too: handlers rely on it.
    Click();
}

// ---------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
    FWidth = 113;
    FHeight = 17;
    FollowFontColor();
}

void TRadioButton::CreateHosted()
{
    auto* b = new QRadioButton(AccessText(FText), ControlWidget(this));
    b->setAutoExclusive(false); // siblings live in different widgets
    b->setChecked(FChecked);
    SetHosted(new HostedWidget(b));
    ApplyCaptionColor();
    QObject::connect(b, &QRadioButton::clicked, [this, b] {
        if (FUpdating)
            return;
        // With Qt's own exclusion off, a click on a checked button unchecks it. It is set back
        // here without a Click, since the choice has not changed.
        if (!b->isChecked()) {
            // A click on a checked radio button leaves it checked.
            FUpdating = true;
            b->setChecked(true);
            FUpdating = false;
            return;
        }
        SetChecked(true);
    });
}

// Checking a button unchecks the other radio buttons of the same parent through this same method.
// Those calls pass false, so they go no further and raise no Click. The siblings are cleared
// before Click runs, so a handler already sees the new choice alone.
void TRadioButton::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    if (auto* b = Q<QRadioButton>(this)) {
        FUpdating = true;
        b->setChecked(v);
        FUpdating = false;
    }
    if (v) {
        if (FParent)
            for (int i = 0; i < FParent->ControlCount(); ++i)
                if (auto* r = dynamic_cast<TRadioButton*>(FParent->Controls(i)); r && r != this)
                    r->SetChecked(false);
        Click();
    }
}

// ---------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    TabStop = true;
    FColor = clWindow;
    FWidth = 121;
    FHeight = 21;
}

// Modified is set before the handler runs, so OnChange sees it true even for a text set from code;
// TextChanged clears it only afterwards.
void TCustomEdit::Changed()
{
    Modified = true;
    if (OnChange)
        OnChange(this);
}

// The widget is asked first because it holds what the user typed; FText answers while there is
// none. The dynamic_cast tells a single-line edit from a memo, as both share this class.
std::u16string TCustomEdit::GetText() const
{
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr))
        return e->text().toStdU16String();
    if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr))
        return m->toPlainText().toStdU16String();
    return FText;
}

void TCustomEdit::TextChanged()
{
    TWinControl::TextChanged();
    // Without the flag the widget's textChanged signal would call Changed too, and OnChange would
    // run twice for one change.
    FUpdating = true;
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr)) {
        e->setText(QString::fromStdU16String(FText));
        // As the system's edit: new text shows from its start (a long path
        // shows its root, not its tail).
        e->setCursorPosition(0);
    } else if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr))
        m->setPlainText(QString::fromStdU16String(FText));
    FUpdating = false;
    // Setting the text from code raises OnChange too: handlers rely on it.
    Changed();
    // Cleared last, because Changed has just set it: a text set from code does not count as an
    // edit by the user.
    Modified = false;
}

void TCustomEdit::SetMaxLength(int n)
{
    // Negative lengths count as 0, and 0 means no limit of the program's own: the widget then gets
    // 32767, Qt's default. A memo only stores the number.
    FMaxLength = std::max(0, n);
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr)) {
        // The toolkit re-sets the text, and so moves the cursor to its end; the system's edit leaves it.
        const int at = e->cursorPosition();
        e->setMaxLength(FMaxLength ? FMaxLength : 32767);
        e->setCursorPosition(at);
    }
}

void TCustomEdit::SetReadOnly(bool v)
{
    FReadOnly = v;
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr))
        e->setReadOnly(v);
    else if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr))
        m->setReadOnly(v);
}

// With a selection this is its left end, whichever end the cursor is at; without one it is the
// cursor position.
int TCustomEdit::SelStart() const
{
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr))
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr))
        return m->textCursor().selectionStart();
    return 0;
}

int TCustomEdit::SelLength() const
{
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr))
        return e->hasSelectedText() ? int(e->selectedText().size()) : 0;
    if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr))
        return m->textCursor().selectionEnd() - m->textCursor().selectionStart();
    return 0;
}

// Placing the cursor drops the selection, so a caller sets the start first and the length second.
void TCustomEdit::SetSelStart(int v)
{
    v = std::clamp(v, 0, int(GetText().size()));
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr))
        e->setCursorPosition(v);
    else if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr)) {
        QTextCursor c = m->textCursor();
        c.setPosition(v);
        m->setTextCursor(c);
    }
}

// The length is cut to the text after the start: with 10 characters and a start of 7, a length of
// 5 becomes 3.
void TCustomEdit::SetSelLength(int v)
{
    int start = SelStart();
    v = std::clamp(v, 0, int(GetText().size()) - start);
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr))
        e->setSelection(start, v);
    else if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr)) {
        QTextCursor c = m->textCursor();
        // The first setPosition moves cursor and anchor together; the second keeps the anchor, and
        // that makes the selection.
        c.setPosition(start);
        c.setPosition(start + v, QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
}

void TCustomEdit::SelectAll()
{
    // The start must be 0 before the length is set, since SetSelLength counts from the current
    // start.
    SetSelStart(0);
    SetSelLength(int(GetText().size()));
}

std::u16string TCustomEdit::SelText() const
{
    std::u16string t = GetText();
    int s = SelStart(), n = SelLength();
    // substr throws when the start lies past the end of the text, hence the test.
    return s <= int(t.size()) ? t.substr(size_t(s), size_t(n)) : std::u16string();
}

// Inserting replaces the selection, and the widget's textChanged signal then updates FText and
// calls Changed. Without a widget there is no cursor or selection, so the text is appended and
// Changed is called directly.
void TCustomEdit::SetSelText(const std::u16string& s)
{
    if (auto* e = dynamic_cast<QLineEdit*>(Hosted() ? Hosted()->widget : nullptr))
        e->insert(QString::fromStdU16String(s));
    else if (auto* m = dynamic_cast<QPlainTextEdit*>(Hosted() ? Hosted()->widget : nullptr))
        m->insertPlainText(QString::fromStdU16String(s));
    else {
        FText += s;
        Changed();
    }
}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

namespace {

// As the system's edits: taking the focus from the keyboard, from
// the program or as a window's first control selects the whole text, so that
// what is typed replaces it; a click places the cursor, and a window that
// becomes active again keeps the selection it had. The cursor stays at the
// start, so a long text still shows its beginning.
class AutoSelectLineEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        // The base class goes first: its own select-all on keyboard focus leaves the cursor at the
        // end, and the selection below has to override that.
        QLineEdit::focusInEvent(e);
        const Qt::FocusReason why = e->reason();
        // Read before the flag is set, so that a window activation selects the text just the first
        // time this edit gets the focus.
        const bool first = !focusedBefore_;
        focusedBefore_ = true;
        // For a text of 5 characters the call is setSelection(5, -5). Selecting backwards from the
        // end is what leaves the cursor at 0.
        if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason ||
            why == Qt::OtherFocusReason || (why == Qt::ActiveWindowFocusReason && first))
            setSelection(int(text().size()), -int(text().size()));
    }

private:
    bool focusedBefore_ = false;
};

} // namespace

void TEdit::CreateHosted()
{
    auto* e = new AutoSelectLineEdit(QString::fromStdU16String(FText), ControlWidget(this));
    // The widget is prepared before its signal is connected, so a text cut by the limit raises no
    // OnChange here.
    e->setMaxLength(FMaxLength ? FMaxLength : 32767);
    e->setCursorPosition(0); // text set before the window existed shows from its start too
    e->setReadOnly(FReadOnly);
    if (FPasswordChar)
        e->setEchoMode(QLineEdit::Password);
    SetHosted(new HostedWidget(e));
    // The signal fires for changes by code as well as for typing. TextChanged hides its own with
    // FUpdating; SetSelText does not, so its inserts are taken over here.
    QObject::connect(e, &QLineEdit::textChanged, [this, e](const QString&) {
        if (FUpdating)
            return;
        FText = e->text().toStdU16String();
        Changed();
    });
}

void TEdit::SetPasswordChar(char16_t c)
{
    // The character itself is only stored. Being non-zero switches on Qt's password display, which
    // chooses its own symbol.
    FPasswordChar = c;
    if (auto* e = Q<QLineEdit>(this))
        e->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner)
{
    FWidth = 185;
    FHeight = 89;
}

void TMemo::CreateHosted()
{
    auto* m = new QPlainTextEdit(QString::fromStdU16String(FText), ControlWidget(this));
    m->setReadOnly(FReadOnly);
    m->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Without WantTabs the Tab key moves the focus on; with it, a tab goes into the text.
    m->setTabChangesFocus(!WantTabs);
    // ssVertical and ssBoth keep the vertical bar in view at all times; with other values it comes
    // when the text needs it.
    m->setVerticalScrollBarPolicy(ScrollBars == ssVertical || ScrollBars == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                   : Qt::ScrollBarAsNeeded);
    SetHosted(new HostedWidget(m));
    QObject::connect(m, &QPlainTextEdit::textChanged, [this, m] {
        if (FUpdating)
            return;
        FText = m->toPlainText().toStdU16String();
        Changed();
    });
}

// Splits at line feeds and drops a carriage return before them. An empty text gives no lines,
// while a final line feed adds an empty last one: "a\n" gives "a" and "".
std::vector<std::u16string> TMemo::Lines() const
{
    std::vector<std::u16string> out;
    std::u16string t = GetText();
    size_t start = 0;
    if (t.empty())
        return out;
    while (true) {
        size_t nl = t.find(u'\n', start);
        std::u16string line = t.substr(start, nl == std::u16string::npos ? std::u16string::npos : nl - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        out.push_back(line);
        if (nl == std::u16string::npos)
            break;
        start = nl + 1;
    }
    return out;
}

// Line feeds go between the lines, with none after the last. A list of one empty line therefore
// makes an empty text, which Lines reads back as no lines at all.
void TMemo::SetLines(const std::vector<std::u16string>& lines)
{
    std::u16string t;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            t += u'\n';
        t += lines[i];
    }
    SetText(t);
}

// ---------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 65;
    FHeight = 13;
}

// Shared by AdjustBounds and Paint, so the text is measured with the same wrapping and prefix
// rules it is drawn with.
UINT TLabel::DrawTextFlags() const
{
    UINT f = Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    if (WordWrap)
        f |= DT_WORDBREAK;
    if (!ShowAccelChar)
        f |= DT_NOPREFIX;
    return f;
}

void TLabel::AdjustBounds()
{
    if (!AutoSize)
        return;
    // Measuring on a memory context works before the label has a window to draw in.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    // A wrapped label keeps its width, at least 1 for measuring, and grows in height. An unwrapped
    // one is measured in a width of 0x7FFF and takes the width of its text.
    RECT r{0, 0, WordWrap ? std::max(1, FWidth) : 0x7FFF, 0};
    // A space stands in for an empty text, so the label keeps the height of one line.
    std::u16string text = FText.empty() ? std::u16string(u" ") : FText;
    DrawTextW(dc, text.data(), int(text.size()), &r, DrawTextFlags() | DT_CALCRECT);
    // GDI wants the old font selected back before the context is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    SetBounds(FLeft, FTop, WordWrap ? FWidth : r.right - r.left, r.bottom - r.top);
}

void TLabel::TextChanged() { AdjustBounds(); }
void TLabel::FontChanged() { AdjustBounds(); }

void TLabel::Paint()
{
    RECT r{0, 0, FWidth, FHeight};
    if (!Transparent) {
        FCanvas.Brush.SetColor(FColor);
        FCanvas.FillRect(r);
    }
    FCanvas.Brush.SetStyle(bsClear);
    if (!FEnabled)
        FCanvas.Font.SetColor(clGrayText);
    FCanvas.DrawText(FText, r, DrawTextFlags());
}

namespace {

// Paints an owner-drawn item through an image-backed context.
void DrawOwnerItem(const TDrawItemEvent& draw, QPainter* painter, const QRect& area, int index, UINT state)
{
    // A QImage of empty size is null and cannot be painted on.
    if (area.isEmpty())
        return;
    QImage image(area.size(), QImage::Format_RGB32);
    // What the handler leaves unpainted shows white, not the widget's own background.
    image.fill(Qt::white);
    HDC dc = zrv::platform::CreateSurfaceDC(&image, nullptr, QRegion());
    // The handler draws in coordinates that start at 0,0; drawImage then puts the picture at the
    // item's place.
    draw(index, dc, RECT{0, 0, area.width(), area.height()}, state);
    // The context is closed and the painters on the image are flushed before drawImage reads it.
    // Keep this order, or the copy may miss drawing still under way.
    zrv::platform::DeleteSurfaceDC(dc);
    zrv::platform::FlushPaintersOn(&image);
    painter->drawImage(area.topLeft(), image);
}

// The column width of a multi-column list box, kept on its widget.
constexpr const char* ColumnWidthProperty = "zrvColumnWidth";

// Draws and sizes the items of owner-drawn list and combo boxes. It holds pointers to the
// control's OnDrawItem and ItemHeight, not copies, so later changes to them count; the control
// must therefore outlive the delegate's use of them.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(const TDrawItemEvent* draw, const int* height, QObject* parent)
        : QStyledItemDelegate(parent), draw(draw), height(height)
    {
    }
    const TDrawItemEvent* draw;
    const int* height;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        UINT state = 0;
        if (option.state & QStyle::State_Selected)
            state |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus)
            state |= ODS_FOCUS;
        DrawOwnerItem(*draw, painter, option.rect, index.row(), state);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // An ItemHeight of 0 or less leaves Qt's own height in place.
        if (*height > 0)
            s.setHeight(*height);
        // A multi-column list gives every item its column's width.
        if (const int width = parent() ? parent()->property(ColumnWidthProperty).toInt() : 0; width > 0)
            s.setWidth(width);
        return s;
    }
};

}

// ---------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner)
{
    TabStop = true;
    FColor = clWindow;
    FWidth = 121;
    FHeight = 97;
}

namespace {
void ShowCheckMark(QListWidgetItem* item, int state)
{
    // Clearing the role removes the box itself, so a negative state differs from 0, which shows an
    // empty box. States other than 0 and 1 show as partly checked.
    if (state < 0)
        item->setData(Qt::CheckStateRole, QVariant());
    else
        item->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
    // Shown, never toggled by the list itself.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
}

// Watches the list's viewport and passes mouse events on to the TListBox. It returns false in all
// cases, so Qt still handles the event and does its own selecting.
class ListPressFilter : public QObject {
public:
    explicit ListPressFilter(TListBox* l) : QObject(nullptr), list(l) {}
    TListBox* list;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        // The second press of a double click arrives as MouseButtonDblClick, so it has to be let
        // through to count as a press.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto* m = static_cast<QMouseEvent*>(e);
        auto* viewport = static_cast<QWidget*>(o);
        // Events come in viewport coordinates. The handlers get points of the list widget, frame
        // included, which is also what ItemAtPos takes and ItemRect gives.
        QPoint p = viewport->mapTo(viewport->parentWidget(), m->position().toPoint());
        // A move carries no button and ends up as mbLeft here, which does no harm as OnMouseMove
        // is not given the button.
        TMouseButton b = m->button() == Qt::RightButton ? mbRight : m->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
        TShiftState shift = 0;
        if (m->modifiers() & Qt::ShiftModifier)
            shift |= ssShift;
        if (m->modifiers() & Qt::ControlModifier)
            shift |= ssCtrl;
        if (m->modifiers() & Qt::AltModifier)
            shift |= ssAlt;
        // Moves and releases over the items reach the control too (hover
        // hints, drags that start in the list).
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
            // Buttons still held are reported for moves and releases alone. On a release the
            // button just let go is no longer among them; it is passed separately.
            if (m->buttons() & Qt::LeftButton)
                shift |= ssLeft;
            if (m->buttons() & Qt::RightButton)
                shift |= ssRight;
            if (m->buttons() & Qt::MiddleButton)
                shift |= ssMiddle;
            if (type == QEvent::MouseMove && list->OnMouseMove)
                list->OnMouseMove(list, shift, p.x(), p.y());
            else if (type == QEvent::MouseButtonRelease && list->OnMouseUp)
                list->OnMouseUp(list, b, shift, p.x(), p.y());
            return false;
        }
        list->PressAt(b, shift, p.x(), p.y());
        return false;
    }
};
}

TListBox::TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

void TListBox::PressAt(TMouseButton button, TShiftState shift, int x, int y) { MouseDown(button, shift, x, y); }

void TListBox::CreateHosted()
{
    auto* l = new QListWidget(ControlWidget(this));
    l->setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Scrolling by item makes the scroll bar's value a row number, which TopIndex and SetTopIndex
    // rely on.
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    if (!OwnScrollBar)
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto viewChanged = [this] {
        if (OnViewChanged)
            OnViewChanged(this);
    };
    QObject::connect(l->verticalScrollBar(), &QScrollBar::valueChanged, viewChanged);
    QObject::connect(l->verticalScrollBar(), &QScrollBar::rangeChanged, viewChanged);
    // The delegate is chosen here, so OnDrawItem has to be set before the widget is created.
    if (OnDrawItem)
        l->setItemDelegate(new OwnerDrawDelegate(&OnDrawItem, &ItemHeight, l));
    SetHosted(new HostedWidget(l));
    Reload();
    // Comes when the current row changes, by mouse or by keyboard. A click on the row that is
    // already current raises neither OnChange nor Click from here.
    QObject::connect(l, &QListWidget::currentRowChanged, [this](int row) {
        if (FUpdating)
            return;
        FItemIndex = row;
        if (OnChange)
            OnChange(this);
        Click();
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, [this](QListWidgetItem*) {
        if (OnDblClick)
            OnDblClick(this);
    });
    // Presses reach the control before the list selects.
    auto* press = new ListPressFilter(this);
    // The viewport owns the filter, so the two are destroyed together.
    press->setParent(l->viewport());
    l->viewport()->installEventFilter(press);
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

// Gives -1 for a point that is over no item, and while there is no widget.
int TListBox::ItemAtPos(POINT p) const
{
    auto* l = Q<QListWidget>(this);
    if (!l)
        return -1;
    QPoint v = l->viewport()->mapFrom(l, QPoint(p.x, p.y));
    QModelIndex i = l->indexAt(v);
    return i.isValid() ? i.row() : -1;
}

RECT TListBox::ItemRect(int i) const
{
    auto* l = Q<QListWidget>(this);
    if (!l || i < 0 || i >= l->count())
        return RECT{};
    QRect r = l->visualItemRect(l->item(i));
    r.moveTopLeft(l->viewport()->mapTo(l, r.topLeft()));
    // RECT's right and bottom are exclusive, so they are built from the width and height;
    // QRect::right() would be one less.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Marks are kept by index, apart from the items, so they may be set before the items exist; Reload
// and Add apply them. New slots are filled with -1 for no mark: setting item 3 first gives -1, -1,
// -1 and then the state.
void TListBox::SetItemCheckMark(int i, int state)
{
    if (i < 0)
        return;
    if (size_t(i) >= FCheckMarks.size())
        FCheckMarks.resize(size_t(i) + 1, -1);
    FCheckMarks[size_t(i)] = state;
    // With CheckMarks on, an item whose mark is taken away shows an empty box instead of none.
    if (auto* l = Q<QListWidget>(this); l && i < l->count())
        ShowCheckMark(l->item(i), state < 0 && CheckMarks ? 0 : state);
}

int TListBox::ItemCheckMark(int i) const
{
    return i >= 0 && size_t(i) < FCheckMarks.size() ? FCheckMarks[size_t(i)] : -1;
}

int TListBox::TopIndex() const
{
    auto* l = Q<QListWidget>(this);
    return l ? l->verticalScrollBar()->value() : 0;
}

void TListBox::SetTopIndex(int i)
{
    if (auto* l = Q<QListWidget>(this)) {
        // The range follows the items only at the next layout pass.
        if (l->verticalScrollBar()->maximum() < i)
            l->doItemsLayout();
        l->verticalScrollBar()->setValue(i);
    }
}

void TListBox::SetBaseColor(COLORREF color)
{
    // The colour is kept in the widget's palette and nowhere else, so the widget has to exist
    // first.
    HandleNeeded();
    if (auto* l = Q<QListWidget>(this)) {
        QPalette p = l->palette();
        p.setColor(QPalette::Base, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        l->setPalette(p);
    }
}

// A positive width lets the items run down a column and wrap into the next; 0 or less goes back to
// a single column. The width is stored as a property on the widget, where OwnerDrawDelegate reads
// it for the size of an item.
void SetListBoxColumns(TListBox* list, int width)
{
    list->HandleNeeded();
    auto* l = Q<QListWidget>(list);
    if (!l)
        return;
    l->setProperty(ColumnWidthProperty, width);
    l->setFlow(QListView::TopToBottom);
    l->setWrapping(width > 0);
    l->setResizeMode(width > 0 ? QListView::Adjust : QListView::Fixed);
    l->setHorizontalScrollMode(width > 0 ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
    // Lays the items out at once, so that item rectangles read right after the call fit the new
    // columns.
    l->doItemsLayout();
}

int ListBoxColumnWidth(const TListBox* list)
{
    const auto* l = Q<QListWidget>(const_cast<TListBox*>(list));
    // A property that was never set reads as 0, the same as a single column.
    return l ? l->property(ColumnWidthProperty).toInt() : 0;
}

// ItemHeight wins when it is set. Otherwise the first row's height stands for all rows, and an
// empty list falls back on the height of the font.
int TListBox::RowHeight() const
{
    auto* l = Q<QListWidget>(this);
    if (!l)
        return ItemHeight > 0 ? ItemHeight : 16;
    if (ItemHeight > 0)
        return ItemHeight;
    const int h = l->count() ? l->sizeHintForRow(0) : 0;
    return h > 0 ? h : l->fontMetrics().height();
}

void TListBox::SelectAll()
{
    if (auto* l = Q<QListWidget>(this); l && MultiSelect)
        l->selectAll();
}

// Rebuilds the widget from FItems. FUpdating is needed because clearing the list reports row -1 as
// current, which the signal handler would store in FItemIndex before it is used below.
void TListBox::Reload()
{
    auto* l = Q<QListWidget>(this);
    if (!l)
        return;
    FUpdating = true;
    l->clear();
    for (const auto& s : FItems)
        l->addItem(QString::fromStdU16String(s));
    // An item without a mark has -1, which max turns into 0: with CheckMarks on it gets an empty
    // box. Without CheckMarks such items are skipped.
    for (int i = 0; i < l->count(); ++i)
        if (ItemCheckMark(i) >= 0 || CheckMarks)
            ShowCheckMark(l->item(i), std::max(0, ItemCheckMark(i)));
    l->setCurrentRow(FItemIndex);
    FUpdating = false;
}

void TListBox::SetItems(const std::vector<std::u16string>& items)
{
    FItems = items;
    // The index is kept while it is still in range, though it may now name a different item. No
    // event is raised.
    if (FItemIndex >= int(FItems.size()))
        FItemIndex = -1;
    Reload();
}

void TListBox::Add(const std::u16string& s)
{
    FItems.push_back(s);
    // Adds one row instead of calling Reload, which would clear the widget and with it a multiple
    // selection.
    if (auto* l = Q<QListWidget>(this)) {
        FUpdating = true;
        l->addItem(QString::fromStdU16String(s));
        if (int i = int(FItems.size()) - 1; ItemCheckMark(i) >= 0 || CheckMarks)
            ShowCheckMark(l->item(i), std::max(0, ItemCheckMark(i)));
        FUpdating = false;
    }
}

void TListBox::Clear()
{
    FItems.clear();
    FItemIndex = -1;
    Reload();
}

// An index out of range means no selection. Unlike TCheckBox::SetState, this change from code
// raises no event.
void TListBox::SetItemIndex(int i)
{
    if (i < -1 || i >= int(FItems.size()))
        i = -1;
    FItemIndex = i;
    if (auto* l = Q<QListWidget>(this)) {
        FUpdating = true;
        l->setCurrentRow(i);
        FUpdating = false;
    }
}

bool TListBox::Selected(int i) const
{
    // The widget answers when there is one, since with MultiSelect more rows than FItemIndex can
    // be selected.
    if (auto* l = Q<QListWidget>(this))
        return i >= 0 && i < l->count() && l->item(i)->isSelected();
    return i == FItemIndex;
}

void TListBox::SetSelected(int i, bool v)
{
    if (auto* l = Q<QListWidget>(this); l && i >= 0 && i < l->count())
        l->item(i)->setSelected(v);
    else if (v)
        FItemIndex = i;
}

// ---------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner)
{
    TabStop = true;
    FColor = clWindow;
    FWidth = 145;
    FHeight = 21;
}

namespace {

// Kept beside the boxes so that hooks set before a box has its widget hold.
std::unordered_map<const TComboBox*, TComboListHooks>& ListHooks()
{
    static std::unordered_map<const TComboBox*, TComboListHooks> hooks;
    return hooks;
}

const TComboListHooks* ListHooksOf(const TComboBox* combo)
{
    auto it = ListHooks().find(combo);
    return it == ListHooks().end() ? nullptr : &it->second;
}

// The Qt widget behind TComboBox. It reports the list's opening and closing, leaves Qt's list
// closed when the owner brings its own, and paints the closed box through OnDrawItem. The
// functions below test listShown before they touch the list.
class ComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    // The hooks are keyed by address, so the entry goes with the widget; otherwise a later combo
    // box at the same address would inherit it.
    ~ComboWidget() override
    {
        if (owner)
            ListHooks().erase(owner);
    }
    std::function<void()> onPopup, onHide;
    TComboBox* owner = nullptr;
    bool listShown = false;
    void showPopup() override
    {
        if (onPopup)
            onPopup();
        // With OwnDropDown just OnDropDown runs. Qt's list is not opened, listShown stays false
        // and no hook is called.
        if (owner && owner->OwnDropDown)
            return;
        QComboBox::showPopup();
        // Qt opens no list for a box without items, so the view is asked instead of taking the
        // opening for granted.
        listShown = view()->isVisible();
        if (const TComboListHooks* h = ListHooksOf(owner); listShown && h && h->Opened)
            h->Opened();
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (!owner || !owner->OnDrawItem) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // Text and icon are blanked so that the style draws just the frame and the arrow;
        // OnDrawItem then fills the edit field.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // ODS_COMBOBOXEDIT tells the handler that it paints the closed box and not a row of the
        // list.
        UINT state = ODS_COMBOBOXEDIT;
        if (hasFocus())
            state |= ODS_FOCUS | ODS_SELECTED;
        if (!isEnabled())
            state |= ODS_DISABLED;
        // The index is -1 when nothing is selected, so a handler must be ready for it.
        DrawOwnerItem(owner->OnDrawItem, &painter, edit, currentIndex(), state);
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // hidePopup can be called with no list open; the flag makes Closed answer Opened just
        // once. It is cleared before the hook runs, so a hook that calls CloseComboList does
        // nothing more.
        if (listShown) {
            listShown = false;
            if (const TComboListHooks* h = ListHooksOf(owner); h && h->Closed)
                h->Closed();
        }
        if (onHide)
            onHide();
    }
};
}

void SetComboListHooks(TComboBox& combo, TComboListHooks hooks)
{
    // Three empty hooks remove the entry, so this is also the way to take hooks off.
    if (!hooks.Opened && !hooks.Highlighted && !hooks.Closed)
        ListHooks().erase(&combo);
    else
        ListHooks()[&combo] = std::move(hooks);
}

RECT ComboListRect(const TComboBox& combo)
{
    auto* c = dynamic_cast<ComboWidget*>(Q<QComboBox>(&combo));
    if (!c || !c->listShown || !c->view()->isVisible())
        return RECT{};
    // This is the popup's own window, so the rectangle is in screen coordinates.
    const QRect g = c->view()->window()->frameGeometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

int ComboListHighlight(const TComboBox& combo)
{
    auto* c = dynamic_cast<ComboWidget*>(Q<QComboBox>(&combo));
    if (!c || !c->listShown)
        return -1;
    // The view's current row is the one highlighted in the open list, which may differ from the
    // item chosen in the box.
    const QModelIndex i = c->view()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void HighlightComboItem(TComboBox& combo, int index)
{
    auto* c = dynamic_cast<ComboWidget*>(Q<QComboBox>(&combo));
    // Moves the highlight alone; FItemIndex and the text keep the item chosen before.
    if (c && c->listShown && index >= 0 && index < c->count())
        c->view()->setCurrentIndex(c->model()->index(index, c->modelColumn()));
}

void CloseComboList(TComboBox& combo)
{
    // Goes through the overridden hidePopup, so Closed and OnCloseUp run just as when the user
    // closes the list.
    if (auto* c = dynamic_cast<ComboWidget*>(Q<QComboBox>(&combo)); c && c->listShown)
        c->hidePopup();
}

void TComboBox::CreateHosted()
{
    auto* c = new ComboWidget(ControlWidget(this));
    c->owner = this;
    // An owner-drawn box is not editable whatever its Style, because OnDrawItem paints where the
    // line edit would be.
    c->setEditable(Style != csDropDownList && !OnDrawItem);
    c->setMaxVisibleItems(std::max(1, DropDownCount));
    // By default Qt adds typed text to the items on Enter, which would give the widget a row that
    // FItems lacks.
    c->setInsertPolicy(QComboBox::NoInsert);
    if (OnDrawItem)
        c->setItemDelegate(new OwnerDrawDelegate(&OnDrawItem, &ItemHeight, c));
    SetHosted(new HostedWidget(c));
    Reload();
    c->onPopup = [this] {
        if (OnDropDown)
            OnDropDown(this);
    };
    c->onHide = [this] {
        if (OnCloseUp)
            OnCloseUp(this);
    };
    // listShown is set once the list has opened, so rows that Qt highlights while opening it are
    // not reported ahead of Opened.
    QObject::connect(c, &QComboBox::highlighted, [this, c](int i) {
        if (const TComboListHooks* h = ListHooksOf(this); h && h->Highlighted && c->listShown)
            h->Highlighted(i);
    });
    // Qt sends activated for a choice by the user, even of the item already chosen, and not for
    // setCurrentIndex. Both fields are set first, so OnSelect and OnChange read the new item.
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), [this, c](int i) {
        if (FUpdating)
            return;
        FItemIndex = i;
        FText = c->currentText().toStdU16String();
        if (OnSelect)
            OnSelect(this);
        if (OnChange)
            OnChange(this);
    });
    if (c->lineEdit()) {
        if (MaxLength > 0)
            c->lineEdit()->setMaxLength(MaxLength);
        Hosted()->connected.push_back(c->lineEdit());
        // textEdited, unlike textChanged, comes from typing alone.
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [this, c](const QString& t) {
            if (FUpdating)
                return;
            FText = t.toStdU16String();
            // The index follows the typing: a text equal to an item, case included, selects that
            // item, and other texts give -1.
            FItemIndex = c->findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (OnChange)
                OnChange(this);
        });
    }
}

namespace {
// As the system's combo box: text set from code shows from its start (a long
// font name its first letters), unless the user is typing in it.
void SetEditText(QComboBox* c, const std::u16string& text)
{
    c->setEditText(QString::fromStdU16String(text));
    if (QLineEdit* e = c->lineEdit(); e && !e->hasFocus())
        e->setCursorPosition(0);
}
}

void TComboBox::Reload()
{
    auto* c = Q<QComboBox>(this);
    if (!c)
        return;
    // Qt makes the first item added to an empty box current, so FItemIndex, -1 included, has to be
    // put back after the loop.
    FUpdating = true;
    c->clear();
    for (const auto& s : FItems)
        c->addItem(QString::fromStdU16String(s));
    c->setCurrentIndex(FItemIndex);
    // The text comes last: setCurrentIndex has just written the item's text into the edit, and
    // FText, which may match no item, has to win.
    if (c->isEditable())
        SetEditText(c, FText);
    FUpdating = false;
}

// The activated and textEdited handlers keep FText up to date, so the widget need not be asked as
// in TCustomEdit::GetText.
std::u16string TComboBox::GetText() const { return FText; }

void TComboBox::TextChanged()
{
    TWinControl::TextChanged();
    // A drop-down list can show nothing but its items, so the text is looked up: the first equal
    // item is selected, or none for an unknown text. With the other styles FItemIndex stays as it
    // was.
    if (Style == csDropDownList) {
        auto it = std::find(FItems.begin(), FItems.end(), FText);
        FItemIndex = it == FItems.end() ? -1 : int(it - FItems.begin());
    }
    if (auto* c = Q<QComboBox>(this)) {
        FUpdating = true;
        if (c->isEditable())
            SetEditText(c, FText);
        else
            c->setCurrentIndex(FItemIndex);
        FUpdating = false;
    }
}

void TComboBox::SetItems(const std::vector<std::u16string>& items)
{
    FItems = items;
    if (FItemIndex >= int(FItems.size()))
        FItemIndex = -1;
    Reload();
}

void TComboBox::Add(const std::u16string& s)
{
    FItems.push_back(s);
    if (auto* c = Q<QComboBox>(this)) {
        FUpdating = true;
        c->addItem(QString::fromStdU16String(s));
        // Qt makes the first item of an empty box current and shows its text. An editable box with
        // nothing chosen gets FText back; otherwise the index is restored.
        if (FItemIndex < 0 && c->isEditable())
            SetEditText(c, FText);
        else
            c->setCurrentIndex(FItemIndex);
        FUpdating = false;
    }
}

void TComboBox::Clear()
{
    FItems.clear();
    FItemIndex = -1;
    // SetItems keeps the text; this empties it as well.
    FText.clear();
    Reload();
}

void TComboBox::SetItemIndex(int i)
{
    if (i < -1 || i >= int(FItems.size()))
        i = -1;
    FItemIndex = i;
    // The text follows the index, and -1 empties it. As in Reload, an editable box gets the text
    // after the index.
    FText = i >= 0 ? FItems[size_t(i)] : std::u16string();
    if (auto* c = Q<QComboBox>(this)) {
        FUpdating = true;
        c->setCurrentIndex(i);
        if (c->isEditable())
            SetEditText(c, FText);
        FUpdating = false;
    }
}

void TComboBox::SelectAllText()
{
    if (auto* c = Q<QComboBox>(this); c && c->lineEdit())
        c->lineEdit()->selectAll();
}

// The width the box needs to show the text in full: the style adds its frame and arrow to the
// measured text. Font and style are read from the widget, so it is created first.
int TComboBox::WidthFor(const std::u16string& text)
{
    HandleNeeded();
    auto* c = Q<QComboBox>(this);
    if (!c)
        return Width();
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    const QFontMetrics metrics(c->font());
    const QSize content(metrics.horizontalAdvance(QString::fromStdU16String(text)), metrics.height());
    return c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, c).width();
}

int TComboBox::SelStart() const
{
    auto* c = Q<QComboBox>(this);
    return c && c->lineEdit() ? c->lineEdit()->cursorPosition() : 0;
}

// showPopup raises OnDropDown itself through onPopup. The handler is called directly just when
// there is no widget, so it runs once either way.
void TComboBox::DropDown()
{
    if (auto* c = Q<QComboBox>(this))
        c->showPopup();
    else if (OnDropDown)
        OnDropDown(this);
}

// ---------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner)
{
    FWidth = 121;
    FHeight = 17;
}

void TScrollBar::CreateHosted()
{
    auto* s = new QScrollBar(Kind == sbVertical ? Qt::Vertical : Qt::Horizontal, ControlWidget(this));
    SetHosted(new HostedWidget(s));
    // Runs before the signals are connected, so setting the range and value raises no OnChange.
    Apply();
    QObject::connect(s, &QScrollBar::valueChanged, [this](int v) {
        if (FUpdating)
            return;
        FPosition = v;
        if (OnChange)
            OnChange(this);
    });
    // The user's actions become scroll requests; the position they give
    // replaces the one the toolkit computed.
    QObject::connect(s, &QAbstractSlider::actionTriggered, [this, s](int action) {
        if (FUpdating)
            return;
        int code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
        }
        Scroll(code, s->sliderPosition());
        // Qt sends actionTriggered after moving the slider position but before taking it as the
        // value. Writing FPosition back at this moment is what puts Scroll's result in place of
        // Qt's.
        FUpdating = true;
        s->setSliderPosition(FPosition);
        FUpdating = false;
    });
    // Thumb tracking ends when the thumb is let go.
    QObject::connect(s, &QAbstractSlider::sliderReleased, [this, s] {
        if (!FUpdating)
            Scroll(SB_ENDSCROLL, s->sliderPosition());
    });
}

void TScrollBar::SetPageSize(int n)
{
    PageSize = n;
    // The page size shifts the end of Qt's range, so the widget is set up again.
    Apply();
}

// Turns a scroll code into a new position; trackPos counts for the two thumb codes alone. At
// position 95 of 0 to 100 with a LargeChange of 10, SB_PAGEDOWN gives 105, cut to 100.
void TScrollBar::Scroll(int code, int trackPos)
{
    int pos = FPosition;
    switch (code) {
    case SB_LINEUP: pos -= SmallChange; break;
    case SB_LINEDOWN: pos += SmallChange; break;
    case SB_PAGEUP: pos -= LargeChange; break;
    case SB_PAGEDOWN: pos += LargeChange; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = trackPos; break;
    case SB_TOP: pos = FMin; break;
    case SB_BOTTOM: pos = FMax; break;
    // Codes without a case, SB_ENDSCROLL among them, leave the position alone and raise no
    // OnChange.
    default: return;
    }
    SetParams(std::clamp(pos, FMin, FMax), FMin, FMax);
}

void TScrollBar::Apply()
{
    if (auto* s = Q<QScrollBar>(this)) {
        // With FMin 0, FMax 99 and a PageSize of 10, Qt gets 0 to 90, and at 90 the page covers 90
        // to 99. The outer max keeps the range from turning round when the page is larger than it.
        FUpdating = true;
        // The original's range includes the page; the toolkit's does not.
        s->setRange(FMin, std::max(FMin, FMax - std::max(0, PageSize - 1)));
        // LargeChange serves as the page step while PageSize is 0; both steps are at least 1.
        s->setPageStep(std::max(1, PageSize ? PageSize : LargeChange));
        s->setSingleStep(std::max(1, SmallChange));
        s->setValue(FPosition);
        FUpdating = false;
    }
}

void TScrollBar::SetPosition(int v) { SetParams(v, FMin, FMax); }

// SetPosition and Scroll both end here. A maximum below the minimum is raised to it first, because
// std::clamp needs an ordered range. Fields and widget are up to date before OnChange runs, and it
// runs just when the position has moved.
void TScrollBar::SetParams(int position, int min, int max)
{
    if (max < min)
        max = min;
    position = std::clamp(position, min, max);
    // Compared before FPosition is overwritten below.
    bool changed = position != FPosition;
    FMin = min;
    FMax = max;
    FPosition = position;
    Apply();
    if (changed && OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 185;
    FHeight = 105;
}

void TGroupBox::Paint()
{
    RECT r{0, 0, FWidth, FHeight};
    FCanvas.Brush.SetColor(FColor);
    FCanvas.FillRect(r);
    // The height of "0" gives the line height even without a caption. The frame starts half of it
    // down, so its top line meets the middle of the caption: a height of 14 puts it at 7.
    SIZE t = FCanvas.TextExtent(u"0");
    RECT frame{0, t.cy / 2, FWidth, FHeight};
    DrawEdge(FCanvas.Handle(), &frame, EDGE_ETCHED, BF_RECT);
    if (!FText.empty()) {
        RECT tr{8, 0, FWidth - 8, t.cy};
        // DT_CALCRECT draws nothing; it shrinks the rectangle to the caption.
        FCanvas.DrawText(FText, tr, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        // The rectangle grows by 2 on both sides and is filled, which cuts a gap in the frame
        // line. Its left edge then goes back, so the caption still starts at 8.
        tr.left -= 2;
        tr.right += 2;
        FCanvas.FillRect(tr);
        tr.left += 2;
        FCanvas.DrawText(FText, tr, DT_LEFT | DT_SINGLELINE);
    }
}
