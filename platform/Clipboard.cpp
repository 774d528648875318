#include "platform/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

struct TClipboardState {
    bool Open = false;
    std::unique_ptr<QMimeData> Pending; // built since EmptyClipboard
    std::map<std::u16string, UINT> Ids;
    std::map<UINT, std::u16string> Names;
    DWORD Sequence = 0;
    bool Connected = false;
    std::map<int, std::function<void()>> Viewers;
    int NextViewer = 1;
    // A drag's data read in the clipboard's place while a drop target looks at it.
    const QMimeData* Source = nullptr;
    // The writes of a drag source, carried by the drag instead of published.
    bool Capturing = false;
    std::unique_ptr<QMimeData> Captured;
};

TClipboardState& ClipboardState()
{
    static TClipboardState s;
    return s;
}

QClipboard* Board()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QClipboard* c = QGuiApplication::clipboard();
    TClipboardState& s = ClipboardState();
    if (c && !s.Connected) {
        s.Connected = true;
        QObject::connect(c, &QClipboard::dataChanged, [] {
            ++ClipboardState().Sequence;
            // A viewer may remove itself while it is told.
            const auto viewers = ClipboardState().Viewers;
            for (const auto& [id, changed] : viewers)
                if (ClipboardState().Viewers.count(id))
                    changed();
        });
    }
    return c;
}

const char* const RtfTypes[] = {"text/rtf", "application/rtf"};

std::u16string NameOf(UINT format)
{
    auto it = ClipboardState().Names.find(format);
    return it == ClipboardState().Names.end() ? std::u16string() : it->second;
}

QString PrivateType(UINT format)
{
    const std::u16string name = NameOf(format);
    const QString tail = name.empty() ? QString::number(format)
                                      : QString::fromUtf16(name.data(), qsizetype(name.size()));
    return QStringLiteral("application/x-zrv-") + QString::fromLatin1(tail.toUtf8().toPercentEncoding());
}

// 32-bit bottom-up DIB of an image.
std::vector<uint8_t> ImageToDib(const QImage& source)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    std::vector<uint8_t> out(40 + size_t(w) * size_t(h) * 4);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    put32(0, 40);
    put32(4, uint32_t(w));
    put32(8, uint32_t(h));
    out[12] = 1;
    out[14] = 32;
    put32(20, uint32_t(w * h * 4));
    put32(24, 3780); // 96 dpi
    put32(28, 3780);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[40 + size_t(h - 1 - y) * size_t(w) * 4], img.constScanLine(y), size_t(w) * 4);
    return out;
}

// 24- and 32-bit uncompressed DIBs (and 32-bit bit fields in the usual order).
QImage DibToImage(const uint8_t* d, size_t n)
{
    if (n < 40)
        return {};
    auto get32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, d + at, 4);
        return v;
    };
    const int32_t headerSize = get32(0), w = get32(4), rawH = get32(8);
    const int bits = d[14] | (d[15] << 8);
    const int32_t compression = get32(16);
    if (headerSize < 40 || size_t(headerSize) > n || w <= 0 || rawH == 0 || w > 65535 || rawH > 65535 ||
        rawH < -65535 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3))
        return {};
    const int h = rawH < 0 ? -rawH : rawH;
    size_t offset = size_t(headerSize) + (compression == 3 && headerSize == 40 ? 12 : 0);
    const size_t stride = (size_t(w) * size_t(bits) / 8 + 3) & ~size_t(3);
    if (offset > n || (n - offset) / stride < size_t(h))
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = d + offset + size_t(rawH < 0 ? y : h - 1 - y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = row + size_t(x) * size_t(bits / 8);
            dst[x] = qRgb(px[2], px[1], px[0]);
        }
    }
    return img;
}

// CF_HTML around a page: the header the readers of that format expect.
std::vector<uint8_t> WrapHtml(const QByteArray& html)
{
    static const char Format[] =
        "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\nEndFragment:%010d\r\n";
    const int header = int(std::strlen(Format)) + 4 * 10 - 4 * 5;
    char buffer[sizeof(Format) + 48];
    const int length = int(html.size());
    std::snprintf(buffer, sizeof buffer, Format, header, header + length, header, header + length);
    std::vector<uint8_t> out(buffer, buffer + header);
    out.insert(out.end(), html.begin(), html.end());
    return out;
}

// The page of CF_HTML data, from its StartHTML offset.
QByteArray UnwrapHtml(const uint8_t* d, size_t n)
{
    const std::string_view all(reinterpret_cast<const char*>(d), n);
    const size_t at = all.find("StartHTML:");
    if (at == std::string_view::npos)
        return QByteArray(reinterpret_cast<const char*>(d), qsizetype(n));
    size_t offset = 0;
    for (size_t p = at + 10; p < n && d[p] >= '0' && d[p] <= '9' && offset <= n; ++p)
        offset = offset * 10 + size_t(d[p] - '0');
    if (offset > n)
        offset = n;
    size_t end = n;
    while (end > offset && d[end - 1] == 0)
        --end;
    return QByteArray(reinterpret_cast<const char*>(d + offset), qsizetype(end - offset));
}

// The metafile types other programs offer, as CF_ENHMETAFILE or
// CF_METAFILEPICT; 0 for any other type.
UINT MetafileFormatOf(const QString& type)
{
    const QString t = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (t == QLatin1String("image/x-emf") || t == QLatin1String("image/emf") ||
        t == QLatin1String("application/x-openoffice-emf"))
        return CF_ENHMETAFILE;
    if (t == QLatin1String("image/x-wmf") || t == QLatin1String("image/wmf") ||
        t == QLatin1String("application/x-openoffice-wmf"))
        return CF_METAFILEPICT;
    return 0;
}

// The Windows format name a type stands for where another program offers
// one under it: the bare name (how Wine and some bridges offer them) or
// the toolkit's Windows form; empty for a MIME type.
QString WindowsFormatName(const QString& type)
{
    static const QLatin1String windowsForm("application/x-qt-windows-mime;value=\"");
    if (type.startsWith(windowsForm) && type.endsWith(QLatin1Char('"')))
        return type.mid(windowsForm.size(), type.size() - windowsForm.size() - 1);
    return type.contains(QLatin1Char('/')) ? QString() : type;
}

// A dragged link's descriptor and its file's bytes, offered by Windows
// programs; the wide descriptor stands for the 8-bit one.
UINT LinkFormatOf(const QString& type)
{
    const QString name = WindowsFormatName(type);
    if (name == QLatin1String("FileGroupDescriptor") || name == QLatin1String("FileGroupDescriptorW"))
        return RegisterClipboardFormat(u"FileGroupDescriptor");
    if (name == QLatin1String("FileContents"))
        return RegisterClipboardFormat(u"FileContents");
    return 0;
}

// A wide file-group descriptor in the 8-bit layout: the count, then per
// item its 72 bytes of flags, sizes and times and its name of 260 bytes.
bool NarrowFileGroupDescriptor(const QByteArray& wide, std::vector<uint8_t>& out)
{
    constexpr size_t Head = 72, Name = 260, WideItem = Head + 2 * Name;
    const auto* d = reinterpret_cast<const uint8_t*>(wide.constData());
    const size_t n = size_t(wide.size());
    if (n < 4)
        return false;
    uint32_t count;
    std::memcpy(&count, d, 4);
    if (count > (n - 4) / WideItem)
        return false;
    out.assign(d, d + 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* item = d + 4 + i * WideItem;
        out.insert(out.end(), item, item + Head);
        for (size_t c = 0; c < Name; ++c) {
            const char16_t ch = char16_t(item[Head + 2 * c] | (item[Head + 2 * c + 1] << 8));
            out.push_back(ch < 0x100 ? uint8_t(ch) : uint8_t('?'));
        }
        out.back() = 0;
    }
    return true;
}

bool HasLocalFiles(const QMimeData& m)
{
    if (!m.hasUrls())
        return false;
    for (const QUrl& u : m.urls())
        if (u.isLocalFile())
            return true;
    return false;
}

bool ImageToPng(const QImage& img, std::vector<uint8_t>& png)
{
    if (img.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG"))
        return false;
    png.assign(bytes.begin(), bytes.end());
    return true;
}

// What an open clipboard reads: the data being put on it, the data the
// program put there itself, or the board's; null while it is not open.
const QMimeData* OpenData()
{
    TClipboardState& s = ClipboardState();
    QClipboard* c = Board();
    if (!s.Open || !c)
        return nullptr;
    return s.Pending ? s.Pending.get() : s.Source ? s.Source : c->mimeData();
}

} // namespace

bool DibToPng(const uint8_t* dib, size_t size, std::vector<uint8_t>& png)
{
    return ImageToPng(DibToImage(dib, size), png);
}

bool ImageBytesToPng(const uint8_t* data, size_t size, std::vector<uint8_t>& png)
{
    if (size > size_t(INT32_MAX))
        return false;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* format : {"BMP", "GIF", "JPG"}) {
        QImage img;
        if (img.loadFromData(bytes, format))
            return ImageToPng(img, png);
    }
    return false;
}

UINT RegisterClipboardFormat(std::u16string_view name)
{
    TClipboardState& s = ClipboardState();
    auto it = s.Ids.find(std::u16string(name));
    if (it != s.Ids.end())
        return it->second;
    const UINT id = 0xC000 + UINT(s.Ids.size());
    s.Ids.emplace(std::u16string(name), id);
    s.Names.emplace(id, std::u16string(name));
    return id;
}

std::u16string GetClipboardFormatName(UINT format) { return NameOf(format); }

bool OpenClipboard()
{
    TClipboardState& s = ClipboardState();
    if (s.Open || !Board())
        return false;
    s.Open = true;
    return true;
}

bool CloseClipboard()
{
    TClipboardState& s = ClipboardState();
    if (!s.Open)
        return false;
    s.Open = false;
    if (s.Pending && s.Capturing) {
        s.Captured = std::move(s.Pending);
    } else if (s.Pending) {
        if (QClipboard* c = Board())
            c->setMimeData(s.Pending.release());
        s.Pending.reset();
    }
    return true;
}

bool EmptyClipboard()
{
    TClipboardState& s = ClipboardState();
    if (!s.Open)
        return false;
    s.Pending = std::make_unique<QMimeData>();
    return true;
}

std::vector<UINT> EnumClipboardFormats()
{
    std::vector<UINT> out;
    const QMimeData* m = OpenData();
    if (!m)
        return out;
    auto add = [&](UINT f) {
        if (std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    };
    const QString privatePrefix = QStringLiteral("application/x-zrv-");
    for (const QString& type : m->formats()) {
        if (const UINT metafile = MetafileFormatOf(type))
            add(metafile);
        else if (type.startsWith(QLatin1String("text/plain")))
            add(CF_UNICODETEXT);
        else if (type == QLatin1String(RtfTypes[0]) || type == QLatin1String(RtfTypes[1]))
            add(RegisterClipboardFormat(u"Rich Text Format"));
        else if (type == QLatin1String("text/html"))
            add(RegisterClipboardFormat(u"HTML Format"));
        else if (type.startsWith(QLatin1String("image/"))) {
            add(CF_BITMAP);
            add(CF_DIB);
            if (type == QLatin1String("image/png"))
                add(RegisterClipboardFormat(u"PNG"));
        } else if (type == QLatin1String("text/uri-list")) {
            if (HasLocalFiles(*m))
                add(CF_HDROP);
        } else if (const UINT link = LinkFormatOf(type)) {
            add(link);
        } else if (type.startsWith(privatePrefix)) {
            const QString tail = QString::fromUtf8(QByteArray::fromPercentEncoding(type.mid(privatePrefix.size()).toLatin1()));
            bool number = false;
            const UINT id = tail.toUInt(&number);
            if (number && id < 0xC000)
                add(id);
            else if (!number)
                add(RegisterClipboardFormat(tail.toStdU16String()));
        }
    }
    return out;
}

bool GetClipboardData(UINT format, std::vector<uint8_t>& out)
{
    out.clear();
    const QMimeData* m = OpenData();
    if (!m)
        return false;
    auto take = [&](const QByteArray& b) {
        out.assign(b.begin(), b.end());
        return true;
    };
    const std::u16string name = NameOf(format);
    if (format == CF_UNICODETEXT) {
        if (!m->hasText())
            return false;
        const std::u16string t = m->text().toStdU16String();
        out.resize((t.size() + 1) * 2);
        for (size_t i = 0; i < t.size(); ++i) {
            out[2 * i] = uint8_t(t[i]);
            out[2 * i + 1] = uint8_t(t[i] >> 8);
        }
        return true;
    }
    if (name == u"Rich Text Format") {
        for (const char* type : RtfTypes)
            if (m->hasFormat(QLatin1String(type)))
                return take(m->data(QLatin1String(type)));
        return false;
    }
    if (name == u"HTML Format") {
        if (!m->hasFormat(QStringLiteral("text/html")))
            return false;
        out = WrapHtml(m->data(QStringLiteral("text/html")));
        return true;
    }
    if (name == u"PNG") {
        if (!m->hasFormat(QStringLiteral("image/png")))
            return false;
        return take(m->data(QStringLiteral("image/png")));
    }
    if (format == CF_DIB || format == CF_BITMAP) {
        QImage img;
        if (m->hasImage())
            img = qvariant_cast<QImage>(m->imageData());
        // Data offered only as encoded bytes (image/png and the like) is decoded here.
        for (const QString& type : m->formats())
            if (img.isNull() && type.startsWith(QLatin1String("image/")) && !MetafileFormatOf(type))
                img.loadFromData(m->data(type));
        if (img.isNull())
            return false;
        out = ImageToDib(img);
        return true;
    }
    if (format == CF_HDROP) {
        if (!HasLocalFiles(*m))
            return false;
        for (const QUrl& u : m->urls()) {
            if (!u.isLocalFile())
                continue;
            const std::u16string path = u.toLocalFile().toStdU16String();
            for (char16_t ch : path) {
                out.push_back(uint8_t(ch));
                out.push_back(uint8_t(ch >> 8));
            }
            out.push_back(0);
            out.push_back(0);
        }
        out.push_back(0);
        out.push_back(0);
        return true;
    }
    if (format == CF_ENHMETAFILE || format == CF_METAFILEPICT) {
        // The metafile's bytes as the other program wrote them.
        for (const QString& type : m->formats())
            if (MetafileFormatOf(type) == format)
                return take(m->data(type));
        return false;
    }
    const QString type = PrivateType(format);
    if (m->hasFormat(type))
        return take(m->data(type));
    // What a Windows program offers under its own name: the 8-bit descriptor
    // as it stands, else the wide one narrowed.
    if (name == u"FileGroupDescriptor" || name == u"FileContents") {
        QString wide;
        for (const QString& t : m->formats()) {
            if (LinkFormatOf(t) != format)
                continue;
            if (WindowsFormatName(t).endsWith(QLatin1Char('W')))
                wide = t;
            else
                return take(m->data(t));
        }
        return !wide.isEmpty() && NarrowFileGroupDescriptor(m->data(wide), out);
    }
    return false;
}

bool SetClipboardData(UINT format, const void* data, size_t size)
{
    TClipboardState& s = ClipboardState();
    if (!s.Open || !s.Pending)
        return false;
    QMimeData& m = *s.Pending;
    const auto* d = static_cast<const uint8_t*>(data);
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    const std::u16string name = NameOf(format);
    if (format == CF_UNICODETEXT) {
        std::u16string t;
        for (size_t i = 0; i + 1 < size; i += 2) {
            const char16_t ch = char16_t(d[i] | (d[i + 1] << 8));
            if (!ch)
                break;
            t.push_back(ch);
        }
        const QString text = QString::fromStdU16String(t);
        m.setText(text);
        m.setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    } else if (name == u"Rich Text Format") {
        QByteArray rtf = bytes;
        while (!rtf.isEmpty() && rtf.back() == 0)
            rtf.chop(1);
        for (const char* type : RtfTypes)
            m.setData(QLatin1String(type), rtf);
    } else if (name == u"HTML Format") {
        m.setData(QStringLiteral("text/html"), UnwrapHtml(d, size));
    } else if (name == u"PNG") {
        m.setData(QStringLiteral("image/png"), bytes);
    } else if (format == CF_DIB || format == CF_BITMAP) {
        std::vector<uint8_t> png;
        if (!DibToPng(d, size, png))
            return false;
        m.setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
    } else if (format == CF_HDROP) {
        QList<QUrl> urls;
        std::u16string path;
        for (size_t i = 0; i + 1 < size; i += 2) {
            const char16_t ch = char16_t(d[i] | (d[i + 1] << 8));
            if (ch) {
                path.push_back(ch);
                continue;
            }
            if (path.empty())
                break;
            urls.push_back(QUrl::fromLocalFile(QString::fromStdU16String(path)));
            path.clear();
        }
        m.setUrls(urls);
    } else {
        m.setData(PrivateType(format), bytes);
    }
    return true;
}

int AddClipboardViewer(std::function<void()> changed)
{
    Board();
    const int id = ClipboardState().NextViewer++;
    ClipboardState().Viewers[id] = std::move(changed);
    return id;
}

void RemoveClipboardViewer(int id) { ClipboardState().Viewers.erase(id); }

DWORD GetClipboardSequenceNumber()
{
    Board();
    return ClipboardState().Sequence;
}

bool ClipboardOwnedByThisProgram()
{
    QClipboard* c = Board();
    return c && c->ownsClipboard();
}

bool ClipboardMarkedSecret()
{
    QClipboard* c = Board();
    const QMimeData* m = c ? c->mimeData() : nullptr;
    return m && m->data(QStringLiteral("x-kde-passwordManagerHint")).trimmed() == "secret";
}

namespace zrv::platform::testing {

std::vector<std::string> ClipboardMimeTypes()
{
    std::vector<std::string> out;
    QClipboard* c = Board();
    if (const QMimeData* m = c ? c->mimeData() : nullptr)
        for (const QString& t : m->formats())
            out.push_back(t.toStdString());
    return out;
}

std::string ClipboardMimeData(const std::string& type)
{
    QClipboard* c = Board();
    const QMimeData* m = c ? c->mimeData() : nullptr;
    if (!m)
        return {};
    const QByteArray b = m->data(QString::fromStdString(type));
    return std::string(b.constData(), size_t(b.size()));
}

void SetClipboardMime(const std::vector<std::pair<std::string, std::string>>& content)
{
    QClipboard* c = Board();
    if (!c)
        return;
    auto* m = new QMimeData;
    for (const auto& [type, bytes] : content)
        m->setData(QString::fromStdString(type), QByteArray(bytes.data(), qsizetype(bytes.size())));
    c->setMimeData(m);
}

}

namespace zrv::platform {

void SetClipboardSource(const QMimeData* source) { ClipboardState().Source = source; }

bool ClipboardSourceSet() { return ClipboardState().Source != nullptr; }

void CaptureClipboardWrites(bool on)
{
    ClipboardState().Capturing = on;
    if (on)
        ClipboardState().Captured.reset();
}

std::unique_ptr<QMimeData> TakeCapturedClipboard() { return std::move(ClipboardState().Captured); }

} // namespace zrv::platform
