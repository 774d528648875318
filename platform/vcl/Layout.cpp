/*
 * Places VCL controls with a Qt grid layout while the controls keep their own bounds. ControlItem
 * adapts a control to QLayoutItem: Qt asks it for sizes and emptiness, then hands back a rectangle
 * that becomes the control's bounds. A TLayoutGrid wraps one QGridLayout in its Impl; the adding
 * calls fill it, and no control is placed until Apply runs. Once a grid is nested, the outer
 * QGridLayout frees the inner one, while the inner wrapper object stays in the parent's children
 * list.
 */
#include "platform/vcl/Layout.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <QSpacerItem>

#include <algorithm>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclInternal.h"

namespace {

// One control as the layout engine sees it: its natural or fixed size, and
// its bounds set where the engine places it.
class ControlItem : public QLayoutItem {
public:
    ControlItem(TControl* c, int w, int h, bool stretch) : c(c), w(w), h(h), stretch(stretch) {}

    QSize sizeHint() const override
    {
        // With both sizes given, the natural size is not asked for, so this query does not make
        // Natural create the control's handle.
        if (w > 0 && h > 0)
            return QSize(w, h);
        QSize s = Natural();
        if (w > 0)
            s.setWidth(w);
        if (h > 0)
            s.setHeight(h);
        return s;
    }
    QSize minimumSize() const override
    {
        QSize s = sizeHint();
        // A stretching control without a given width may shrink to half its natural width, but not
        // below 20 unless it is narrower already: 100 gives 50, 30 gives 20, and 10 stays 10.
        if (stretch && w <= 0)
            s.setWidth(std::min(s.width(), std::max(20, s.width() / 2)));
        return s;
    }
    QSize maximumSize() const override
    {
        QSize s = sizeHint();
        if (stretch)
            s.setWidth(QWIDGETSIZE_MAX);
        return s;
    }
    Qt::Orientations expandingDirections() const override { return stretch ? Qt::Horizontal : Qt::Orientations(); }
    // Qt leaves empty items out of the layout, so a hidden control takes no room in its cell.
    bool isEmpty() const override { return !c->Visible(); }
    void setGeometry(const QRect& r) override { c->SetBounds(r.x(), r.y(), r.width(), r.height()); }
    QRect geometry() const override { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); }

private:
    QSize Natural() const
    {
        if (auto* label = dynamic_cast<TLabel*>(c); label && label->AutoSize && !label->WordWrap)
            label->AdjustBounds();
        if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->Parent()) {
            wc->HandleNeeded();
            if (wc->Hosted() && wc->Hosted()->widget) {
                // The widget's own hint counts, with a floor of the control's width up to 40: a
                // hint of 25 for a control 90 wide gives 40.
                QSize s = wc->Hosted()->widget->sizeHint();
                // Edits and lists stay as wide as they were made unless told.
                s.setWidth(std::max(s.width(), std::min(c->Width(), 40)));
                if (dynamic_cast<TCustomEdit*>(c) || dynamic_cast<TComboBox*>(c))
                    s.setWidth(c->Width());
                if (dynamic_cast<TCustomListBox*>(c))
                    s = QSize(c->Width(), c->Height());
                return s;
            }
        }
        return QSize(c->Width(), c->Height());
    }

    TControl* c;
    int w, h;
    bool stretch;
};

}

struct TLayoutGrid::Impl {
    QGridLayout* grid = new QGridLayout;
    bool owned = true; // false once nested in another grid
    std::vector<std::unique_ptr<TLayoutGrid>> children;
    ~Impl()
    {
        if (owned)
            delete grid;
    }
};

TLayoutGrid::TLayoutGrid(int spacing, int margin) : d(new Impl)
{
    d->grid->setSpacing(spacing);
    d->grid->setContentsMargins(margin, margin, margin, margin);
}

TLayoutGrid::~TLayoutGrid()
{
    // Nested grids belong to this layout's item list; let it free them.
    for (auto& c : d->children)
        c->d->owned = false;
}

void TLayoutGrid::Add(TControl* control, int row, int column, int rowSpan, int columnSpan, int width, int height,
                      bool stretch)
{
    d->grid->addItem(new ControlItem(control, width, height, stretch), row, column, rowSpan, columnSpan);
}

TLayoutGrid* TLayoutGrid::AddGrid(int row, int column, int rowSpan, int columnSpan, int spacing, int margin)
{
    auto child = std::make_unique<TLayoutGrid>(spacing, margin);
    // addLayout hands the inner QGridLayout to the outer one, so the wrapper must give up
    // ownership; otherwise both would delete it.
    d->grid->addLayout(child->d->grid, row, column, rowSpan, columnSpan);
    child->d->owned = false;
    d->children.push_back(std::move(child));
    return d->children.back().get();
}

void TLayoutGrid::AddStretch(int row, int column)
{
    d->grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), row, column);
}

void TLayoutGrid::AddSpace(int row, int column, int width, int height)
{
    d->grid->addItem(new QSpacerItem(width, height, QSizePolicy::Fixed, QSizePolicy::Fixed), row, column);
}

void TLayoutGrid::SetColumnStretch(int column, int stretch) { d->grid->setColumnStretch(column, stretch); }
void TLayoutGrid::SetRowStretch(int row, int stretch) { d->grid->setRowStretch(row, stretch); }
void TLayoutGrid::SetColumnMinimumWidth(int column, int width) { d->grid->setColumnMinimumWidth(column, width); }
void TLayoutGrid::SetRowMinimumHeight(int row, int height) { d->grid->setRowMinimumHeight(row, height); }

SIZE TLayoutGrid::SizeHint() const
{
    // Controls change size or visibility without telling Qt, so its cached sizes are dropped
    // before they are asked for.
    d->grid->invalidate();
    const QSize s = d->grid->sizeHint();
    return SIZE{s.width(), s.height()};
}

void TLayoutGrid::Apply(const RECT& r)
{
    d->grid->invalidate();
    d->grid->setGeometry(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}
