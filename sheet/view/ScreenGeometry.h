// Where the sheet in view lies on the control's viewport: zoom, scroll
// position, the label bands in front of the cells and the frozen title rows.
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
    // Rows 0..frozenRows-1 stay at the top of the area whatever the vertical
    // scroll; the rows below scroll under them. frozenHeight: their height.
    int frozenRows = 0;
    int frozenHeight = 0;

    // Screen rectangle of the cells c0..c1 × r0..r1 (frozen rows where they
    // stay, the others where the scroll puts them).
    QRectF cellRect(int c0, int r0, int c1, int r1) const;
    // The cell under a viewport point, clamped to the sheet; false when the
    // sheet has no cells.
    bool cellAt(QPoint pos, int* col, int* row) const;

    // The area's two panes, each as a geometry without frozen rows whose
    // area is the pane: the frozen rows' band (empty when none), unscrolled,
    // and the part below it, scrolled.
    ScreenGeometry frozenPane() const;
    ScreenGeometry scrollingPane() const;
};

} // namespace zksheet::view
