#include "platform/vcl/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QLayout>
#include <QMessageBox>

#include "platform/App.h"
#include "platform/Window.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclInternal.h"

std::function<bool(TOpenDialog*)> TOpenDialog::TestAnswer;
std::function<bool(TColorDialog*)> TColorDialog::TestAnswer;
std::function<bool(const std::u16string&, std::u16string&)> zrv::platform::SelectDirectoryTestAnswer;

namespace zrv::platform {

void PlainErrorBox(const std::u16string& text)
{
    EnsureApplication();
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromStdU16String(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::vector<std::u16string> SplitFilter(const std::u16string& filter, std::vector<std::u16string>* patterns)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        size_t bar = filter.find(u'|', start);
        parts.push_back(filter.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start));
        if (bar == std::u16string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::u16string> names;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::u16string pats = parts[i + 1];
        for (char16_t& c : pats)
            if (c == u';')
                c = u' ';
        if (patterns)
            patterns->push_back(parts[i + 1]);
        // A name that shows its patterns already keeps them as they stand.
        bool shown = !parts[i].empty() && parts[i].back() == u')';
        names.push_back(shown ? parts[i] : parts[i] + u" (" + pats + u")");
    }
    return names;
}

bool SelectDirectory(const std::u16string& title, std::u16string& folder)
{
    if (SelectDirectoryTestAnswer)
        return SelectDirectoryTestAnswer(title, folder);
    EnsureApplication();
    QFileDialog d(nullptr, QString::fromStdU16String(title), QString::fromStdU16String(folder));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    folder = d.selectedFiles().first().toStdU16String();
    return true;
}

}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner)
{
    FSave = true;
    Options = ofPathMustExist;
}

bool TOpenDialog::Execute()
{
    if (OnShow)
        OnShow(this);
    bool ok;
    if (TestAnswer) {
        ok = TestAnswer(this);
    } else {
        zrv::platform::EnsureApplication();
        QWidget* parent = nullptr;
        if (TCustomForm* f = Screen->ActiveForm())
            parent = zrv::platform::ControlWidget(f);
        QFileDialog d(parent, QString::fromStdU16String(Title), QString::fromStdU16String(InitialDir));
        d.setOption(QFileDialog::DontUseNativeDialog, true);
        d.setAcceptMode(FSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (FSave)
            d.setFileMode(QFileDialog::AnyFile);
        else
            d.setFileMode((Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        d.setOption(QFileDialog::DontConfirmOverwrite, !(Options & ofOverwritePrompt));
        std::vector<std::u16string> patterns;
        std::vector<std::u16string> names = zrv::platform::SplitFilter(Filter, &patterns);
        QStringList qnames;
        for (const auto& n : names)
            qnames << QString::fromStdU16String(n);
        if (!qnames.isEmpty()) {
            d.setNameFilters(qnames);
            if (FilterIndex >= 1 && FilterIndex <= qnames.size())
                d.selectNameFilter(qnames[FilterIndex - 1]);
        }
        if (!DefaultExt.empty())
            d.setDefaultSuffix(QString::fromStdU16String(DefaultExt));
        if (!FileName.empty())
            d.selectFile(QString::fromStdU16String(FileName));
        // The program's panel goes to the right of the file list.
        QWidget* extra = nullptr;
        QWidget* extraOldParent = nullptr;
        if (ExtraPanel && ExtraPanel->HandleAllocated()) {
            extra = zrv::platform::ControlWidget(ExtraPanel);
            extraOldParent = extra ? extra->parentWidget() : nullptr;
            if (auto* grid = qobject_cast<QGridLayout*>(d.layout()); grid && extra) {
                extra->setParent(&d);
                grid->addWidget(extra, 0, grid->columnCount(), grid->rowCount(), 1);
                extra->show();
            }
        }
        QObject::connect(&d, &QFileDialog::currentChanged, [this](const QString& path) {
            FileName = path.toStdU16String();
            if (OnSelectionChange)
                OnSelectionChange(this);
        });
        ok = d.exec() == QDialog::Accepted;
        if (extra) {
            extra->setParent(extraOldParent);
            if (extraOldParent)
                extra->show();
        }
        if (ok) {
            Files.clear();
            for (const QString& f : d.selectedFiles())
                Files.push_back(f.toStdU16String());
            FileName = Files.empty() ? std::u16string() : Files.front();
            int i = qnames.indexOf(d.selectedNameFilter());
            if (i >= 0)
                FilterIndex = i + 1;
        }
    }
    if (OnClose)
        OnClose(this);
    return ok;
}

TColorDialog::TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TColorDialog::Execute()
{
    if (TestAnswer)
        return TestAnswer(this);
    zrv::platform::EnsureApplication();
    for (size_t i = 0; i < CustomColors.size() && i < 16; ++i) {
        COLORREF c = CustomColors[i];
        QColorDialog::setCustomColor(int(i), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
    COLORREF rgb = ColorToRGB(Color);
    QColorDialog d(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    d.setOption(QColorDialog::DontUseNativeDialog, true);
    if (d.exec() != QDialog::Accepted)
        return false;
    QColor q = d.selectedColor();
    Color = TColor(q.red() | (q.green() << 8) | (q.blue() << 16));
    CustomColors.resize(16);
    for (int i = 0; i < 16; ++i) {
        QColor c = QColorDialog::customColor(i);
        CustomColors[size_t(i)] = COLORREF(c.red() | (c.green() << 8) | (c.blue() << 16));
    }
    return true;
}
