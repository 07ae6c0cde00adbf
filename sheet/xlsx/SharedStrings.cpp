/*
 * Builds the shared string table in document order, charging each text to the import's memory
 * before it is stored.
 */
#include "SharedStrings.h"
#include "RichText.h"

namespace zksheet::xlsx {

bool readSharedStrings(XmlPart& xml, int64_t maxStrings, ImportMemory& memory,
                       std::vector<QString>* out, QString* error)
{
    // The declared counts are not trusted: strings are added as they come.
    while (xml.next()) {
        if (xml.isStart(QLatin1String("si")) && xml.depth() == 2) {
            if (int64_t(out->size()) >= maxStrings) {
                *error = QStringLiteral("more than %1 shared strings").arg(maxStrings);
                return false;
            }
            QString text = readStringItem(xml);
            if (!memory.makeRoom(*out) || !memory.charge(ImportMemory::textBytes(text))) {
                *error = memory.error();
                return false;
            }
            // An empty item is stored too, since cells refer to strings by position.
            out->push_back(std::move(text));
        }
    }
    // The loop ends both at the end of the part and on an error, so only ok() tells them apart.
    if (!xml.ok()) {
        *error = xml.error();
        return false;
    }
    return true;
}

} // namespace zksheet::xlsx
