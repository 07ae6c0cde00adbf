// One XML part of a workbook read as a stream of tokens, fed from the zip
// entry in chunks so that memory stays small whatever the part's size.
// Document type declarations are refused (no entity can be declared, so
// none is expanded), as is anything that is not well-formed.
//
// Parsed with expat: a worksheet is mostly markup, and expat reads it several
// times faster than Qt's stream reader. Each chunk's events are queued with
// their strings converted once into a pool, so the pull interface below stays
// what the readers expect. A part longer than one chunk is inflated and parsed
// one chunk ahead on a thread of its own while the reader works on the last.
#pragma once

#include "ZipPackage.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace zksheet::xlsx {

class XmlPart
{
public:
    enum class Token : std::uint8_t
    {
        None,
        StartElement,
        EndElement,
        Characters
    };
    // Views into the current chunk's pool: valid until the next call to next().
    struct Attribute
    {
        QStringView name; // local name
        QStringView value;
        bool qualified = false; // in a namespace (r:id)
    };

    // Opens `partName`; check ok() before reading. While it lives, nothing
    // else may read from `package`.
    XmlPart(ZipPackage& package, const QString& partName);
    ~XmlPart();
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }

    // The next token: StartElement, EndElement or Characters (other tokens
    // are skipped). False at the end of the part or on an error (error()).
    // Every view handed out before is invalid afterwards.
    bool next();
    Token token() const { return current_.type; }
    bool isStart() const { return current_.type == Token::StartElement; }
    bool isEnd() const { return current_.type == Token::EndElement; }
    bool isStart(QLatin1StringView local) const { return isStart() && nameIs(local); }
    bool isEnd(QLatin1StringView local) const { return isEnd() && nameIs(local); }
    // The element's local name (start and end tokens).
    QStringView name() const { return view(current_.nameOff, current_.nameLen); }
    bool nameIs(QLatin1StringView local) const { return same(name(), local); }
    QStringView text() const { return view(current_.textOff, current_.textLen); }
    // An attribute without a namespace, or an empty view.
    QStringView attr(QLatin1StringView local) const;
    // An attribute in any non-empty namespace (r:id, whichever the URI).
    QStringView qualifiedAttr(QLatin1StringView local) const;
    int attributeCount() const { return current_.attrEnd - current_.attrBegin; }
    Attribute attribute(int i) const;
    int depth() const { return current_.depth; }

    // The character data of the current element up to its end, nested
    // elements' text included. Call on a StartElement.
    QString elementText();
    // The same, appended to `out` (whose buffer a caller may reuse).
    void appendElementText(QString& out);
    // Skips to the end of the current element. Call on a StartElement.
    void skipElement();

    void fail(const QString& why);

    // Names are short ASCII: compared here without a call into Qt.
    static bool same(QStringView a, QLatin1StringView b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].unicode() != b[i].unicode())
                return false;
        return true;
    }

    struct Event
    {
        Token type = Token::None;
        int depth = 0;
        qsizetype nameOff = 0, nameLen = 0;
        qsizetype textOff = 0, textLen = 0;
        int attrBegin = 0, attrEnd = 0;
    };
    struct AttrSpan
    {
        qsizetype nameOff, nameLen, valueOff, valueLen;
        bool qualified;
    };
    // One chunk's events, their attributes and strings; error() when parsing
    // stopped in this chunk (its events are then dropped); last at the end.
    struct Batch
    {
        std::vector<Event> events;
        std::vector<AttrSpan> attrs;
        QString pool;
        QString error;
        bool last = false;
        void clear();
    };

private:
    class Reader;

    QStringView view(qsizetype off, qsizetype len) const
    {
        return batch_ ? QStringView(batch_->pool).mid(off, len) : QStringView();
    }
    bool take();

    std::unique_ptr<Reader> reader_;
    std::unique_ptr<Batch> batch_;
    std::size_t nextEvent_ = 0;
    Event current_;
    QString error_;
};

} // namespace zksheet::xlsx
