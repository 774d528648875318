#pragma once
// Shared by the implementation files of the controls; includes Qt.
#include <QWidget>

#include <vector>

#include "platform/vcl/Controls.h"

namespace zrv::platform {

// The toolkit widget of a standard control; it fills the control's window.
class HostedWidget {
public:
    explicit HostedWidget(QWidget* w) : widget(w) {}
    QWidget* widget;
    QObject* filter = nullptr;
    // Inner objects whose signals reach the control (a combo box's edit).
    std::vector<QObject*> connected;
};

// Control hints start with the first window; a control going forgets its hint.
void StartHints();
void ControlGoing(TControl* c);
QWidget* ControlWidget(TWinControl* c);     // the control's window widget
QFont QFontOf(TFont* f);
QColor QColorOf(TColor c);
// "&x" as the access key, "&&" a literal ampersand: the same in both.
QString AccessText(const std::u16string& s);

}
