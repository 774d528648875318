#include "platform/vcl/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <QPointer>

#include "platform/App.h"
#include "platform/Window.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/Messages.h"
#include "platform/vcl/VclInternal.h"

zrv::platform::TDialogRunners zrv::platform::DialogRunners;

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
    const char16_t sep = filter.find(u'\0') != std::u16string::npos ? u'\0' : u'|';
    size_t start = 0;
    while (start <= filter.size()) {
        size_t bar = filter.find(sep, start);
        parts.push_back(filter.substr(start, bar == std::u16string::npos ? std::u16string::npos : bar - start));
        if (bar == std::u16string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::u16string> names;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            continue;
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

std::u16string FilterExtension(const std::u16string& patterns)
{
    const size_t star = patterns.find(u"*.");
    if (star == std::u16string::npos)
        return std::u16string();
    const size_t end = patterns.find_first_of(u"; ", star + 2);
    const std::u16string ext = patterns.substr(star + 2, end == std::u16string::npos ? end : end - star - 2);
    return ext.find_first_of(u"*?") == std::u16string::npos ? ext : std::u16string();
}

bool SelectDirectory(const std::u16string& title, std::u16string& folder)
{
    if (DialogRunners.SelectDirectory)
        return DialogRunners.SelectDirectory(title, folder);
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

namespace zrv::platform {

namespace {

QWidget* ActiveParent()
{
    if (TCustomForm* f = Screen ? Screen->ActiveForm() : nullptr)
        return ControlWidget(f);
    return nullptr;
}

RECT FrameOf(const QWidget* w)
{
    QRect g = w->frameGeometry();
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void SetFrameOf(QWidget* w, const RECT& r)
{
    // The frame adds to the client area; keep it as it is.
    QRect frame = w->frameGeometry(), inner = w->geometry();
    int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    w->resize(std::max(1, int(r.right - r.left) - dw), std::max(1, int(r.bottom - r.top) - dh));
    w->move(r.left, r.top);
}

// A save dialog asked for existing paths only refuses a name in a folder that
// is not there, as the system's did, instead of handing back a path that
// cannot be written.
class PathCheckedFileDialog final : public QFileDialog {
public:
    PathCheckedFileDialog(QWidget* parent, const QString& title, const QString& folder, bool pathMustExist)
        : QFileDialog(parent, title, folder), pathMustExist_(pathMustExist)
    {
    }
    // True (and the user told) when the name must not be taken.
    bool RefuseMissingFolder(const QString& file)
    {
        if (!pathMustExist_ || acceptMode() != AcceptSave || file.isEmpty())
            return false;
        QFileInfo info(file);
        if (info.isDir() || info.absoluteDir().exists())
            return false;
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    QDir::toNativeSeparators(file) +
                                        QStringLiteral("\nPath does not exist.\nCheck the path and try again."),
                                    QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return true;
    }
    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && RefuseMissingFolder(files.first()))
            return;
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

class QtFileSite final : public TFileDialogSite {
public:
    QtFileSite(PathCheckedFileDialog& d, const QStringList& names) : d_(d), names_(names) {}
    RECT FrameRect() const override { return FrameOf(&d_); }
    void SetFrameRect(const RECT& r) override { SetFrameOf(&d_, r); }
    void EndDialog(bool ok, const std::vector<std::u16string>& files) override
    {
        if (ok && !files.empty() && d_.RefuseMissingFolder(QString::fromStdU16String(files.front())))
            return;
        if (ok) {
            QStringList list;
            for (const auto& f : files) {
                QString name = QString::fromStdU16String(f);
                // As a name typed into a save dialog: without an extension it
                // takes the default one.
                if (d_.acceptMode() == QFileDialog::AcceptSave && !d_.defaultSuffix().isEmpty() &&
                    !QFileInfo(name).fileName().contains(u'.'))
                    name += u'.' + d_.defaultSuffix();
                list << name;
            }
            chosen = list;
            static_cast<QDialog&>(d_).done(QDialog::Accepted);
        } else
            static_cast<QDialog&>(d_).done(QDialog::Rejected);
    }
    std::u16string CurrentPath() const override { return current.toStdU16String(); }
    std::u16string FileNameText() const override
    {
        const QLineEdit* e = d_.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        return e ? e->text().toStdU16String() : std::u16string();
    }
    void SetFileNameText(const std::u16string& text) override
    {
        if (QLineEdit* e = d_.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            e->setText(QString::fromStdU16String(text));
    }
    // The dialog's own accept opens a folder named in the edit.
    void PressEnter() override { d_.accept(); }
    std::u16string CurrentFolder() const override { return d_.directory().absolutePath().toStdU16String(); }
    int CurrentFilterIndex() const override { return int(names_.indexOf(d_.selectedNameFilter())) + 1; }
    RECT PanelRect() const override
    {
        if (!panel)
            return RECT{};
        QPoint p = panel->mapTo(&d_, QPoint(0, 0));
        return RECT{p.x(), p.y(), p.x() + panel->width(), p.y() + panel->height()};
    }
    PathCheckedFileDialog& d_;
    QStringList names_;
    QString current;
    QPointer<QWidget> panel;
    std::optional<QStringList> chosen;
};

// The system's buffer: one path, or the folder and the names, NUL-ended.
std::u16string FileBuffer(const QStringList& files, bool multi)
{
    if (files.isEmpty())
        return std::u16string();
    if (!multi || files.size() == 1)
        return files.first().toStdU16String();
    QString folder = QFileInfo(files.first()).absolutePath();
    std::u16string out = folder.toStdU16String();
    out.push_back(u'\0');
    for (const QString& f : files) {
        out += QFileInfo(f).fileName().toStdU16String();
        out.push_back(u'\0');
    }
    out.push_back(u'\0');
    return out;
}

// Keys between the toolkit's file dialog and the program's panels in it. Alt
// with a letter typed in the toolkit's part reaches the form of the panels,
// whose labels and check boxes answer it as in their own dialog; the toolkit's
// own access keys come first, and a key that no control takes goes on as
// before. Escape in a panel closes the dialog, as it does elsewhere in it.
class PanelKeys final : public QObject {
public:
    PanelKeys(QDialog& d, std::initializer_list<std::pair<QWidget*, TWinControl*>> panels) : d_(d)
    {
        for (auto [w, panel] : panels)
            if (w && panel)
                panels_.push_back({w, panel});
        if (!panels_.empty())
            qApp->installEventFilter(this);
    }
    ~PanelKeys() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->window() != &d_)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        const int key = k->key();
        const bool inPanel = std::any_of(panels_.begin(), panels_.end(),
                                         [w](const auto& p) { return p.first == w || p.first->isAncestorOf(w); });
        if (key == Qt::Key_Escape && !(mods & (Qt::AltModifier | Qt::ControlModifier)) && inPanel) {
            d_.reject();
            return true;
        }
        // The panel's own controls pass Alt keys to their form themselves.
        if (inPanel || !(mods & Qt::AltModifier) || (mods & Qt::ControlModifier) ||
            !((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
            return false;
        for (auto [panel, control] : panels_)
            if (TCustomForm* form = control->GetParentForm(); form && form->DialogChar(char16_t(key), nullptr, true))
                return true;
        return false;
    }

private:
    QDialog& d_;
    std::vector<std::pair<QWidget*, TWinControl*>> panels_;
};

// Takes a panel of the program into the dialog's grid, where place puts it;
// oldParent keeps the parent it goes back to.
template <class Place>
QWidget* AdoptPanel(TWinControl* panel, QFileDialog& d, QWidget*& oldParent, Place place)
{
    oldParent = nullptr;
    if (!panel || !panel->HandleAllocated())
        return nullptr;
    QWidget* w = ControlWidget(panel);
    oldParent = w ? w->parentWidget() : nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(d.layout()); grid && w) {
        w->setParent(&d);
        place(*grid, *w);
        w->show();
    }
    return w;
}

// The toolkit sizes the detail list's columns for sample texts of its own
// (a short date among them) and keeps the widths the user left last time:
// dates, sizes and types here are wider, and the program's panel narrows
// the list. Those columns follow what they hold; the name takes the rest.
void FitFileListColumns(QFileDialog& d)
{
    auto* list = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(header->fontMetrics().averageCharWidth() * 8);
    for (int i = 1; i < header->count(); ++i)
        header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

// The toolkit reads a folder that is not there as a file to preselect, and so
// puts its name into the file-name edit; the system's dialog shows no name.
// The nearest folder that exists opens instead.
QString ExistingFolder(const QString& path)
{
    if (path.isEmpty())
        return path;
    QFileInfo info(path);
    while (!info.isDir()) {
        const QString up = info.absolutePath();
        if (up == info.absoluteFilePath())
            return QString();
        info = QFileInfo(up);
    }
    return info.absoluteFilePath();
}

bool RunFileDialog(TFileDialogRecord& r)
{
    if (DialogRunners.FileDialog)
        return DialogRunners.FileDialog(r);
    EnsureApplication();
    PathCheckedFileDialog d(ActiveParent(), QString::fromStdU16String(r.Title),
                            ExistingFolder(QString::fromStdU16String(r.InitialDir)),
                            (r.Flags & OFN_PATHMUSTEXIST) != 0);
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setAcceptMode(r.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const bool multi = !r.Save && (r.Flags & OFN_ALLOWMULTISELECT);
    if (r.Save)
        d.setFileMode(QFileDialog::AnyFile);
    else
        d.setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    d.setOption(QFileDialog::DontConfirmOverwrite, !(r.Flags & OFN_OVERWRITEPROMPT));
    d.setOption(QFileDialog::ReadOnly, false);
    std::vector<std::u16string> patterns;
    std::vector<std::u16string> names = SplitFilter(r.Filter, &patterns);
    QStringList qnames;
    for (const auto& n : names)
        qnames << QString::fromStdU16String(n);
    if (!qnames.isEmpty()) {
        d.setNameFilters(qnames);
        if (r.FilterIndex >= 1 && r.FilterIndex <= qnames.size())
            d.selectNameFilter(qnames[r.FilterIndex - 1]);
    }
    if (!r.DefaultExt.empty()) {
        d.setDefaultSuffix(QString::fromStdU16String(r.DefaultExt));
    } else if (r.Save) {
        // The program's default extension is an empty text: a name typed
        // without one takes the chosen filter's, as the system's dialog does.
        auto follow = [&d, &qnames, &patterns](const QString& filter) {
            const qsizetype i = qnames.indexOf(filter);
            d.setDefaultSuffix(i >= 0 && size_t(i) < patterns.size()
                                   ? QString::fromStdU16String(FilterExtension(patterns[size_t(i)]))
                                   : QString());
        };
        follow(d.selectedNameFilter());
        QObject::connect(&d, &QFileDialog::filterSelected, follow);
    }
    std::u16string proposed = r.File.substr(0, r.File.find(u'\0'));
    if (!proposed.empty())
        d.selectFile(QString::fromStdU16String(proposed));

    QtFileSite site(d, qnames);
    // The program's panel goes to the right of the file list.
    QWidget* extraOldParent = nullptr;
    QWidget* extra = AdoptPanel(r.ExtraPanel, d, extraOldParent, [&](QGridLayout& grid, QWidget& w) {
        w.setFixedWidth(r.ExtraPanel->Width());
        grid.addWidget(&w, 0, grid.columnCount(), grid.rowCount(), 1);
        site.panel = &w;
    });
    // The program's row goes below the standard controls, across them.
    QWidget* bottomOldParent = nullptr;
    QWidget* bottom = AdoptPanel(r.BottomPanel, d, bottomOldParent, [&](QGridLayout& grid, QWidget& w) {
        w.setFixedHeight(r.BottomPanel->Height());
        grid.addWidget(&w, grid.rowCount(), 0, 1, grid.columnCount());
    });
    FitFileListColumns(d);
    PanelKeys keys(d, {{extra, r.ExtraPanel}, {bottom, r.BottomPanel}});
    auto notify = [&](int message) {
        if (r.Hook)
            r.Hook(site, message);
    };
    QObject::connect(&d, &QFileDialog::currentChanged, [&](const QString& path) {
        site.current = path;
        notify(CDN_SELCHANGE);
    });
    // A typed name of an existing file chooses it as a click in the list does,
    // also when the shown filter hides it.
    if (QLineEdit* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(edit, &QLineEdit::textEdited, [&](const QString& text) {
            if (text.isEmpty() || text.contains(u'"'))
                return;
            const QFileInfo info(d.directory(), text);
            if (!info.isFile() || info.absoluteFilePath() == site.current)
                return;
            site.current = info.absoluteFilePath();
            notify(CDN_SELCHANGE);
        });
    QObject::connect(&d, &QFileDialog::directoryEntered, [&](const QString&) { notify(CDN_FOLDERCHANGE); });
    QObject::connect(&d, &QFileDialog::filterSelected, [&](const QString&) { notify(CDN_TYPECHANGE); });
    QObject::connect(&d, &QDialog::finished, [&](int) { notify(WM_DESTROY); });
    notify(WM_INITDIALOG);
    // Told once the dialog is up and its first events are through.
    QTimer::singleShot(0, &d, [&] { notify(CDN_INITDONE); });
    bool ok = d.exec() == QDialog::Accepted;
    for (auto [w, old] : {std::pair{extra, extraOldParent}, std::pair{bottom, bottomOldParent}})
        if (w) {
            w->setParent(old);
            if (old)
                w->show();
        }
    if (ok) {
        QStringList files = site.chosen ? *site.chosen : d.selectedFiles();
        if (files.isEmpty())
            return false;
        std::u16string buffer = FileBuffer(files, multi);
        if (buffer.size() >= kFileDialogBufferChars)
            return false; // the system's buffer would not hold it
        r.File = buffer;
        if (int i = int(qnames.indexOf(d.selectedNameFilter())); i >= 0)
            r.FilterIndex = i + 1;
        r.ReadOnlyResult = false;
    }
    return ok;
}

} // namespace

bool GetOpenFileNameW(TFileDialogRecord& r)
{
    r.Save = false;
    return RunFileDialog(r);
}

bool GetSaveFileNameW(TFileDialogRecord& r)
{
    r.Save = true;
    return RunFileDialog(r);
}

namespace {
class QtColorSite final : public TDialogSite {
public:
    explicit QtColorSite(QColorDialog& d) : d_(d) {}
    RECT FrameRect() const override { return FrameOf(&d_); }
    void SetFrameRect(const RECT& r) override { SetFrameOf(&d_, r); }
    void EndDialog(bool ok, const std::vector<std::u16string>&) override
    {
        static_cast<QDialog&>(d_).done(ok ? QDialog::Accepted : QDialog::Rejected);
    }
    QColorDialog& d_;
};

QColor QColorOfRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF RefOfQColor(const QColor& q) { return COLORREF(q.red() | (q.green() << 8) | (q.blue() << 16)); }
}

bool ChooseColorW(TChooseColorRecord& r)
{
    if (DialogRunners.ColorDialog)
        return DialogRunners.ColorDialog(r);
    EnsureApplication();
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, QColorOfRef(r.CustColors[i]));
    QColorDialog d(ActiveParent());
    d.setOption(QColorDialog::DontUseNativeDialog, true);
    if (r.Flags & CC_RGBINIT)
        d.setCurrentColor(QColorOfRef(r.Color));
    QtColorSite site(d);
    if (r.Hook) {
        r.Hook(site, WM_INITDIALOG);
        QObject::connect(&d, &QDialog::finished, [&](int) { r.Hook(site, WM_DESTROY); });
    }
    bool ok = d.exec() == QDialog::Accepted;
    for (int i = 0; i < 16; ++i)
        r.CustColors[i] = RefOfQColor(QColorDialog::customColor(i));
    if (ok)
        r.Color = RefOfQColor(d.selectedColor().isValid() ? d.selectedColor() : d.currentColor());
    return ok;
}

}
