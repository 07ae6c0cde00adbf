// One XML part of a workbook read as a stream of tokens, fed from the zip
// entry in chunks so that memory stays small whatever the part's size.
// Document type declarations are refused (no entity can be declared, so
// none is expanded), as is anything that is not well-formed.
#pragma once

#include "ZipPackage.h"

#include <QString>
#include <QXmlStreamReader>

#include <memory>

namespace zksheet::xlsx {

class XmlPart
{
public:
    // Opens `partName`; check ok() before reading.
    XmlPart(ZipPackage& package, const QString& partName);

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // The next token: StartElement, EndElement or Characters (other tokens
    // are skipped). False at the end of the part or on an error (error()).
    bool next();
    QXmlStreamReader::TokenType token() const { return xml_.tokenType(); }
    bool isStart() const { return xml_.tokenType() == QXmlStreamReader::StartElement; }
    bool isEnd() const { return xml_.tokenType() == QXmlStreamReader::EndElement; }
    bool isStart(QLatin1StringView local) const { return isStart() && xml_.name() == local; }
    bool isEnd(QLatin1StringView local) const { return isEnd() && xml_.name() == local; }
    QStringView name() const { return xml_.name(); }
    QStringView text() const { return xml_.text(); }
    QStringView attr(QLatin1StringView local) const;
    // An attribute in any non-empty namespace (r:id, whichever the URI).
    QStringView qualifiedAttr(QLatin1StringView local) const;
    const QXmlStreamAttributes& attributes() const { return attrs_; }
    int depth() const { return depth_; }

    // The character data of the current element up to its end, nested
    // elements' text included. Call on a StartElement.
    QString elementText();
    // The same, appended to `out` (whose buffer a caller may reuse).
    void appendElementText(QString& out);
    // Skips to the end of the current element. Call on a StartElement.
    void skipElement();

    void fail(const QString& why);

private:
    bool refill();
    std::unique_ptr<PartStream> stream_;
    QXmlStreamReader xml_;
    QXmlStreamAttributes attrs_;
    QString name_;
    QString error_;
    int depth_ = 0;
    bool rootClosed_ = false;
    bool exhausted_ = false;
};

} // namespace zksheet::xlsx
