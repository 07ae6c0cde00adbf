// Where the sheet in view lies on the control's viewport: zoom, scroll
// position and the label bands in front of the cells.
#pragma once

#include "SheetDocument.h"

#include <QPoint>
#include <QRect>
#include <QRectF>

namespace zksheet::view {

struct ScreenGeometry
{
    const Sheet& sheet;
    double zoom = 1.0;
    int scrollX = 0, scrollY = 0; // in screen pixels
    int side = 0, top = 0;        // row label width, column label height
    QRect area;                   // the cells' part of the viewport

    // Screen rectangle of the cells c0..c1 × r0..r1.
    QRectF cellRect(int c0, int r0, int c1, int r1) const;
    // The cell under a viewport point, clamped to the sheet; false when the
    // sheet has no cells.
    bool cellAt(QPoint pos, int* col, int* row) const;
};

} // namespace zksheet::view
