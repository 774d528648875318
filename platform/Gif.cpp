#include "platform/Gif.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>

namespace zrv::platform {

bool DecodeGif(const uint8_t* data, size_t size, TBitmap& out)
{
    if (!data || size < 6 || size > size_t(MaxPictureBytes))
        return false;
    if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)
        return false;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    // The size is known from the screen descriptor before any pixel is
    // decoded, so an oversized picture is refused without allocating it.
    QSize s = reader.size();
    if (!s.isValid() || !PictureSizeAllowed(s.width(), s.height()))
        return false;
    QImage frame;
    if (!reader.read(&frame) || frame.isNull() || !PictureSizeAllowed(frame.width(), frame.height()))
        return false;
    QImage flat(frame.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, frame);
    }
    int w = flat.width(), h = flat.height();
    out.SetSize(0, 0);
    out.SetPixelFormat(pf24bit);
    out.SetSize(w, h);
    for (int y = 0; y < h; y++) {
        const QRgb* src = reinterpret_cast<const QRgb*>(flat.constScanLine(y));
        uint8_t* dst = out.ScanLine(y);
        for (int x = 0; x < w; x++) {
            dst[x * 3] = uint8_t(qBlue(src[x]));
            dst[x * 3 + 1] = uint8_t(qGreen(src[x]));
            dst[x * 3 + 2] = uint8_t(qRed(src[x]));
        }
    }
    return true;
}

}
