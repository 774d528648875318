#include "platform/DesktopFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>

#include "platform/GdiInternal.h"

namespace zrv::platform {

HBITMAP LoadFileTypeIcon(const std::u16string& path, int size)
{
    const QString name = QString::fromStdU16String(path);
    QIcon icon;
    if (name.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive) && QFileInfo::exists(name))
        icon = QIcon(name);
    if (icon.isNull()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
    }
    if (icon.isNull() || size <= 0)
        return nullptr;
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        icon.paint(&p, QRect(0, 0, size, size));
    }
    auto* b = new GdiBitmap;
    b->depth = 32;
    b->image = img;
    RegisterObject(b, GdiKind::Bitmap);
    return b;
}

bool MoveFileToTrash(const std::u16string& path)
{
    return QFile::moveToTrash(QString::fromStdU16String(path));
}

}
