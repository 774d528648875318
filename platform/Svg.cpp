/*
 * Turns SVG bytes into a drawable document. Create passes the XML through Sanitise, which writes a
 * second copy and gathers the root attributes, and the renderer then loads only that copy. A
 * TSvgDocument exists only when both steps succeeded, so RootNumber and Draw use its Impl without
 * checking it. RootNumber searches the gathered attributes, and Draw paints through the QPainter
 * that belongs to a device context.
 */
#include "platform/Svg.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <map>
#include <string>

#include "platform/App.h"
#include "platform/GdiInternal.h"
#include "platform/Graphics.h"

namespace zrv::platform {

struct TSvgDocument::Impl {
    QSvgRenderer renderer;
    std::map<std::string, std::string> rootAttributes;
};

namespace {

// Compares the local name only, so a plain href and a prefixed one such as xlink:href both match.
bool IsLinkAttribute(const QXmlStreamAttribute& a)
{
    return a.name() == u"href";
}

// Re-writes the document without links to anything but inline data, so
// that rendering never reads a file named by the document. Also collects
// the root element's attributes. False when the XML is not well formed.
bool Sanitise(const QByteArray& in, QByteArray& out, std::map<std::string, std::string>& root)
{
    QXmlStreamReader r(in);
    QXmlStreamWriter w(&out);
    bool sawRoot = false;
    while (!r.atEnd()) {
        r.readNext();
        switch (r.tokenType()) {
        case QXmlStreamReader::StartDocument: w.writeStartDocument(); break;
        case QXmlStreamReader::EndDocument: w.writeEndDocument(); break;
        case QXmlStreamReader::StartElement: {
            // Only the first start element is the root. Attributes in a namespace are left out, so
            // a prefixed width cannot overwrite the plain one.
            if (!sawRoot) {
                sawRoot = true;
                for (const auto& a : r.attributes())
                    if (a.namespaceUri().isEmpty())
                        root[a.name().toString().toStdString()] = a.value().toString().toStdString();
            }
            w.writeStartElement(r.namespaceUri().toString(), r.name().toString());
            for (const auto& ns : r.namespaceDeclarations())
                w.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            for (const auto& a : r.attributes()) {
                if (IsLinkAttribute(a) && !a.value().trimmed().startsWith(u"data:") &&
                    !a.value().trimmed().startsWith(u"#"))
                    continue;
                w.writeAttribute(a);
            }
            break;
        }
        case QXmlStreamReader::EndElement: w.writeEndElement(); break;
        case QXmlStreamReader::Characters:
            if (r.isCDATA())
                w.writeCDATA(r.text().toString());
            else
                w.writeCharacters(r.text().toString());
            break;
        default: break; // comments, processing instructions, DTDs
        }
    }
    // A parse error also ends the loop, so out may hold half a document here; Create drops it on
    // false.
    return !r.hasError() && sawRoot;
}

}

TSvgDocument::TSvgDocument(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
TSvgDocument::~TSvgDocument() = default;

std::unique_ptr<TSvgDocument> TSvgDocument::Create(const uint8_t* data, size_t size)
{
    if (!data || size == 0 || size > size_t(MaxPictureBytes))
        return nullptr;
    EnsureApplication();
    // fromRawData wraps the caller's bytes without copying them. They are needed only until
    // Sanitise returns, as the renderer loads clean.
    QByteArray in = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray clean;
    auto impl = std::make_unique<Impl>();
    if (!Sanitise(in, clean, impl->rootAttributes))
        return nullptr;
    if (!impl->renderer.load(clean) || !impl->renderer.isValid())
        return nullptr;
    return std::unique_ptr<TSvgDocument>(new TSvgDocument(std::move(impl)));
}

bool TSvgDocument::RootNumber(const char* name, float& value) const
{
    auto it = d->rootAttributes.find(name);
    if (it == d->rootAttributes.end())
        return false;
    // Not strtod: the number must not depend on the user's locale.
    const std::string& t = it->second;
    size_t i = t.find_first_not_of(" \t\r\n");
    if (i == std::string::npos)
        return false;
    // from_chars accepts no leading plus and stops at the first character that is not part of the
    // number: " +12.5px" gives 12.5, while "auto" fails and leaves value untouched.
    if (t[i] == '+')
        i++;
    double v = 0;
    auto res = std::from_chars(t.data() + i, t.data() + t.size(), v);
    if (res.ec != std::errc())
        return false;
    value = float(v);
    return true;
}

void TSvgDocument::Draw(HDC dc, const RECT& r) const
{
    QPainter* p = PainterFor(dc);
    if (!p)
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // RECT excludes its right and bottom edges, so plain differences give the size: 10 to 110 is
    // 100 wide.
    d->renderer.render(p, QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
    p->restore();
}

bool SvgSupported() { return true; }

}
