// Paints a range of a sheet's cells, and its row and column labels, onto any
// QPainter: the screen view and the printed pages share this code.
//
// The painter's coordinates are document pixels (Sheet::colX/rowY, 1/96 in at
// 100%); the caller sets the transform (zoom, scroll, page origin) and clip.
#pragma once

#include "SheetDocument.h"
#include "TextFont.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace zksheet::render {

struct LookAlikeRecord;

// The control's default families: Latin letters and digits first, then a
// family for Chinese text. Latin text set in the CJK family loses its digits
// when text is extracted from Qt's PDF output, hence the order.
inline constexpr const char* kLatinFontFamily = "DejaVu Sans";
inline constexpr const char* kDefaultFontFamily = "Noto Sans CJK SC";

// An inclusive rectangle of cells.
struct CellRange
{
    int c0 = 0, r0 = 0, c1 = -1, r1 = -1;
    bool isEmpty() const { return c1 < c0 || r1 < r0; }
    bool contains(int c, int r) const { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
};

// The columns a one-line text covers, its own cell included (for checks).
struct TextSpan
{
    int col = 0, row = 0, left = 0, right = 0;
    bool operator==(const TextSpan&) const = default;
};

struct PaintOptions
{
    bool grid = true;              // light grid lines between cells
    bool borders = true;           // the cells' own borders
    bool colours = true;           // fills, text and border colours (off: no fill, all black)
    bool honourPrintHide = false;  // paper: print-hidden cells lose text and fill
    bool hideOverlayInput = false; // also treat input-type-5 cells as print-hidden
    bool cosmeticGrid = true;      // grid one device pixel wide (screen); else gridWidth
    double gridWidth = 0.5;        // document pixels
    QColor gridColor = QColor(0xd0, 0xd4, 0xd9);
    // Paper for a PDF: look-alike characters go to the twin face and are noted here.
    LookAlikeRecord* lookAlikes = nullptr;
    // When set, each one-line text that may run on notes the columns it covers.
    std::vector<TextSpan>* spans = nullptr;
};

// "A", "B", … "Z", "AA", … for columns counted from 0.
QString columnLabel(int col);
// What a cell shows: its text, or its number when the text is empty.
QString displayText(const Cell& cell);
// The font of a style, at its size in document pixels on every device.
TextFont fontForStyle(const Style& style);
// The font of the row and column labels, likewise.
TextFont labelFont();

// What a number cell shows in `room` pixels (its width less the padding),
// `advance` measuring a text: its text when it fits; a number written plainly
// (General) rounded to the decimals that fit; otherwise "#" across the room,
// so that a number is shown whole or not at all.
QString fittedNumberText(const Cell& cell, double room,
                         const std::function<double(const QString&)>& advance);

// True when the cell's text does not show whole: wider than the cell and the
// empty neighbours it runs into, or its lines taller than the cell.
bool textIsCut(const Document& doc, const Sheet& sheet, const Cell& cell);

// Fills, grid, texts and borders of the cells in `range` (and the merges that
// reach into it).
void paintCells(QPainter& p, const Document& doc, const Sheet& sheet, const CellRange& range,
                const PaintOptions& opt);

struct LabelColours
{
    QColor background = QColor(0xf3, 0xf3, 0xf3);
    QColor highlight = QColor(0xd3, 0xe3, 0xf7);
    QColor line = QColor(0xc0, 0xc4, 0xc8);
    QColor text = QColor(0x30, 0x30, 0x30);
};

// Column labels of columns c0..c1 in the band y .. y+height (x as colX);
// the columns in [hiC0, hiC1] are highlighted.
void paintColumnLabels(QPainter& p, const Sheet& sheet, int c0, int c1, double y, double height,
                       const LabelColours& colours, int hiC0 = -1, int hiC1 = -2,
                       bool cosmetic = true);
// Row labels of rows r0..r1 in the band x .. x+width (y as rowY).
void paintRowLabels(QPainter& p, const Sheet& sheet, int r0, int r1, double x, double width,
                    const LabelColours& colours, int hiR0 = -1, int hiR1 = -2,
                    bool cosmetic = true);
// Width in document pixels that row labels need for a sheet of `rows` rows.
double rowLabelWidth(int rows);
inline constexpr double kColumnLabelHeight = 20.0;

} // namespace zksheet::render
