/*
 * Flattens a string item into one QString by following element depth, then decodes the escapes
 * once over the joined runs, so that plain and rich text come out the same way.
 */
#include "RichText.h"

namespace zksheet::xlsx {

namespace {
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

QString decodeEscapes(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The escape takes seven characters, so i + 6 must still be a valid index; a shorter tail
        // is copied as it stands.
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            int v = 0;
            bool hex = true;
            for (int k = 2; k < 6 && hex; ++k) {
                const int h = hexValue(s[i + k]);
                hex = h >= 0;
                v = v * 16 + h;
            }
            if (hex) {
                out += QChar(char16_t(v));
                // Steps over the whole escape, so its result is never read again: "_x005F_x000D_"
                // gives "_", goes on at "x000D_" and ends as "_x000D_".
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

QString readStringItem(XmlPart& xml)
{
    QString out;
    const int itemDepth = xml.depth();
    int phoneticDepth = 0; // depth of an open <rPh>, 0 when outside
    int textDepth = 0;     // depth of an open <t> that counts
    while (xml.next()) {
        if (xml.isStart()) {
            if (xml.nameIs(QLatin1String("rPh")) && !phoneticDepth)
                phoneticDepth = xml.depth();
            else if (xml.nameIs(QLatin1String("t")) && !phoneticDepth)
                textDepth = xml.depth();
        } else if (xml.isEnd()) {
            // At an end element the depth has already dropped, so the item's own end shows as
            // itemDepth - 1.
            if (xml.depth() == itemDepth - 1)
                break;
            if (phoneticDepth && xml.depth() == phoneticDepth - 1)
                phoneticDepth = 0;
            if (textDepth && xml.depth() == textDepth - 1)
                textDepth = 0;
        } else if (textDepth) {
            out += xml.text();
        }
    }
    return decodeEscapes(out);
}

} // namespace zksheet::xlsx
