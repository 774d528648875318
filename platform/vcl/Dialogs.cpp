#include "platform/vcl/Dialogs.h"

#include <QMessageBox>

#include "platform/App.h"

void zrv::platform::PlainErrorBox(const std::u16string& text)
{
    EnsureApplication();
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromStdU16String(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
