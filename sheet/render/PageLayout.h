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

namespace zksheet::render {

// The cells that carry anything to print (text, number, fill, border, merge);
// empty when the sheet has none.
CellRange printedRange(const Document& doc, const Sheet& sheet);

struct PrintedPage
{
    CellRange cells;
    int titleRows = 0; // rows 0..titleRows-1 printed above the cells (columns as cells)
    QPointF origin;    // top-left of the printed block (labels included), document pixels
                       // from the area's top-left (the painter is scaled by PagePlan::scale)
};

struct PagePlan
{
    QSizeF area;             // printable area in document pixels (1/96 in), margins excluded
    double scale = 1.0;      // document pixels to area units
    double labelWidth = 0;   // row labels, document pixels (0: none)
    double labelHeight = 0;  // column labels, document pixels (0: none)
    double footerHeight = 0; // area units kept free at the bottom for the page number
    int titleRows = 0;       // rows repeated at the top of every page after the first band
    double titleHeight = 0;  // their height, document pixels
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

// How a sheet is laid out on paper, the sheet's own set-up with the run's
// choices applied.
struct PageFormat
{
    PageSetup page;
    bool labels = false;      // row and column labels
    bool pageNumbers = false; // footer "第 N 页 共 M 页"
};
PageFormat pageFormatFor(const Sheet& sheet, const PrintParams& params,
                         const PrintChoices& choices = {});

// `area` is the paper's paint area (inside the margins) in document pixels.
PagePlan planPagesWith(const Document& doc, const Sheet& sheet, QSizeF area,
                       const PageFormat& format);
// The same with the sheet's own page set-up.
PagePlan planPages(const Document& doc, const Sheet& sheet, QSizeF area, const PrintParams& params);

// The footer of page `page` (from 1) of `pages`.
QString pageFooterText(int page, int pages);

} // namespace zksheet::render
