#include "XmlPart.h"

namespace zksheet::xlsx {

namespace {
constexpr int64_t kChunk = 256 * 1024;
constexpr int kMaxDepth = 256;
} // namespace

XmlPart::XmlPart(ZipPackage& package, const QString& partName) : name_(partName)
{
    stream_ = package.openPart(partName, &error_);
    xml_.setNamespaceProcessing(true);
}

void XmlPart::fail(const QString& why)
{
    if (error_.isEmpty())
        error_ = why;
}

bool XmlPart::refill()
{
    if (exhausted_)
        return false;
    const QByteArray chunk = stream_->read(kChunk);
    if (!stream_->error().isEmpty()) {
        fail(stream_->error());
        return false;
    }
    if (chunk.isEmpty()) {
        exhausted_ = true;
        return false;
    }
    xml_.addData(chunk);
    return true;
}

bool XmlPart::next()
{
    if (!ok() || !stream_)
        return false;
    for (;;) {
        const QXmlStreamReader::TokenType t = xml_.readNext();
        switch (t) {
        case QXmlStreamReader::Invalid:
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                if (refill())
                    continue;
                if (!ok())
                    return false;
                if (rootClosed_)
                    return false;
                fail(QStringLiteral("%1: the XML ends too early").arg(name_));
                return false;
            }
            fail(QStringLiteral("%1: bad XML at line %2, column %3: %4")
                     .arg(name_)
                     .arg(xml_.lineNumber())
                     .arg(xml_.columnNumber())
                     .arg(xml_.errorString()));
            return false;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("%1: document type declarations and entities are refused")
                     .arg(name_));
            return false;
        case QXmlStreamReader::EndDocument:
            return false;
        case QXmlStreamReader::StartElement:
            if (++depth_ > kMaxDepth) {
                fail(
                    QStringLiteral("%1: elements nested deeper than %2").arg(name_).arg(kMaxDepth));
                return false;
            }
            attrs_ = xml_.attributes();
            return true;
        case QXmlStreamReader::EndElement:
            if (--depth_ == 0)
                rootClosed_ = true;
            return true;
        case QXmlStreamReader::Characters:
            return true;
        default:
            continue; // declarations, comments, processing instructions
        }
    }
}

QStringView XmlPart::attr(QLatin1StringView local) const
{
    for (const QXmlStreamAttribute& a : attrs_)
        if (a.name() == local && a.namespaceUri().isEmpty())
            return a.value();
    return {};
}

QStringView XmlPart::qualifiedAttr(QLatin1StringView local) const
{
    for (const QXmlStreamAttribute& a : attrs_)
        if (a.name() == local && !a.namespaceUri().isEmpty())
            return a.value();
    return {};
}

QString XmlPart::elementText()
{
    QString out;
    appendElementText(out);
    return out;
}

void XmlPart::appendElementText(QString& out)
{
    const int d = depth_;
    while (next()) {
        if (token() == QXmlStreamReader::Characters)
            out += text();
        else if (isEnd() && depth_ == d - 1)
            break;
    }
}

void XmlPart::skipElement()
{
    const int d = depth_;
    while (next())
        if (isEnd() && depth_ == d - 1)
            break;
}

} // namespace zksheet::xlsx
