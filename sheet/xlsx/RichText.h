// Text of a string item (<si>, <is>): plain <t>, or rich-text runs <r><t>
// flattened in order. Phonetic runs (<rPh>) are left out, as spreadsheets
// show them only on request. _xHHHH_ escapes are decoded.
#pragma once

#include "XmlPart.h"

#include <QString>

namespace zksheet::xlsx {

// Reads from the StartElement of the item to its end.
QString readStringItem(XmlPart& xml);

// "_x000D_" → CR, "_x005F_" → "_", …; other text unchanged.
QString decodeEscapes(const QString& s);

} // namespace zksheet::xlsx
