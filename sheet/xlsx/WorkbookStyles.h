// The styles part (xl/styles.xml): number formats, fonts, fills, borders and
// cell formats, turned into the document's style table and one number
// format per cell format.
#pragma once

#include "Colours.h"
#include "NumberFormat.h"
#include "SheetDocument.h"
#include "XmlPart.h"

#include <vector>

namespace zksheet::xlsx {

struct WorkbookStyles
{
    std::vector<Style> styles{Style{}}; // the document's table, no two equal
    std::vector<uint32_t> xfStyle;      // cell format → index into styles
    std::vector<uint32_t> xfFormat;     // cell format → index into formats
    std::vector<NumberFormat> formats{NumberFormat()};
    double defaultFontSize = 11; // of the workbook's first font
    QString defaultFontFamily;   // likewise; empty when it names none

    // The style and number format of a cell's s attribute (0 when none or
    // out of range).
    uint32_t styleOf(uint32_t xf) const { return xf < xfStyle.size() ? xfStyle[xf] : 0; }
    const NumberFormat& formatOf(uint32_t xf) const
    {
        return formats[xf < xfFormat.size() ? xfFormat[xf] : 0];
    }
};

// Reads the styles part; false and *error when it is malformed or holds
// more than the document's limits allow.
bool readStyles(XmlPart& xml, Colours& colours, WorkbookStyles* out, QString* error);

} // namespace zksheet::xlsx
