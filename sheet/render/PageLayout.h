// Splits a sheet into printed pages. Breaks fall on cell boundaries, across
// rows and columns, and avoid cutting merged cells where a page can hold them.
// Empty pages are not printed.
#pragma once

#include "CellPainter.h"
#include "SheetDocument.h"

#include <QPointF>
#include <QSizeF>

#include <utility>
#include <vector>

namespace zksheet::view {

// The cells that carry anything to print (text, number, fill, border, merge);
// empty when the sheet has none.
CellRange printedRange(const Document& doc, const Sheet& sheet);

struct PrintedPage
{
    CellRange cells;
    QPointF origin; // top-left of the printed block (labels included), document pixels
                    // from the area's top-left (the painter is scaled by PagePlan::scale)
};

struct PagePlan
{
    QSizeF area;             // printable area in document pixels (1/96 in), margins excluded
    double scale = 1.0;      // document pixels to area units
    double labelWidth = 0;   // row labels, document pixels (0: none)
    double labelHeight = 0;  // column labels, document pixels (0: none)
    double footerHeight = 0; // area units kept free at the bottom for the page number
    bool centerH = false, centerV = false;
    std::vector<std::pair<int, int>> colBands;         // inclusive column ranges, left to right
    std::vector<std::pair<int, int>> rowBands;         // inclusive row ranges, top to bottom
    std::vector<double> colBandWidths, rowBandHeights; // document pixels

    // The pages that print, as (column band, row band), down then over. A
    // page with nothing on it is left out, as other spreadsheets do.
    std::vector<std::pair<int, int>> pages;

    int pageCount() const { return int(pages.size()); }
    PrintedPage page(int index) const;
};

// `area` is the paper's paint area (inside the margins) in document pixels.
PagePlan planPages(const Document& doc, const Sheet& sheet, QSizeF area, const PrintParams& params);

} // namespace zksheet::view
