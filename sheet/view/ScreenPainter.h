// Paints the control's viewport: the cells in view, the selection with its
// cursor and fill handle, and the row and column labels.
#pragma once

#include "CellPainter.h"
#include "ScreenGeometry.h"

#include <QPoint>
#include <QRect>

class QPainter;

namespace zksheet::view {

// Side of the square at the selection's bottom-right corner, in screen pixels.
inline constexpr int kFillHandle = 6;

struct ScreenMarks
{
    bool shown = false;          // false: no document, so no selection and no highlights
    render::CellRange selection; // grown over merges
    QPoint cursor;               // column, row
    bool fillHandle = false;
};

void paintScreen(QPainter& p, const QRect& viewport, const Document& doc, const ScreenGeometry& g,
                 const ScreenMarks& marks);

} // namespace zksheet::view
