// The operations the windows call on the sheet control. Booleans travel as
// the integers 1 and 0; sheets, columns and rows count from 0. No operation
// reports failure: a call with arguments out of range reads as 0 and writes
// nothing. Kept free of widget types so that tests can record the calls.
#pragma once

#include "ISheetPrinting.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

class ISheetControl : public ISheetPrinting
{
public:
    virtual ~ISheetControl() = default;

    // Switches the control's own texts; 2052 is Simplified Chinese, anything else English.
    virtual void LocalizeControl(int localeId) = 0;
    // Replaces the document. 1: read; 0: refused (the control is then empty).
    virtual int ReadFromBuffer(const QByteArray& buffer) = 0;
    virtual int GetTotalSheets() const = 0;
    virtual int GetCurSheet() const = 0;
    virtual void ShowTopLabel(int show, int sheet) = 0;
    virtual void ShowSideLabel(int show, int sheet) = 0;
    virtual void DeleteSheet(int first, int count) = 0;
    virtual void PrintPageSetup() = 0;
    // ask 1: print dialog first; ask 0: print at once. One call is one job.
    virtual void PrintSheet(int ask, int sheet) = 0;
    // Extra: the pages PrintSheet would print, in a print preview window
    // that can also print them.
    virtual void PrintPreview(int sheet) = 0;
    // p1 borders and grid lines, p2 fills and colours, p3 page-number footer, p4 labels.
    virtual void PrintPara(int p1, int p2, int p3, int p4) = 0;
    virtual int GetCols(int sheet) const = 0;
    virtual int GetRows(int sheet) const = 0;
    virtual int GetCellInput(int col, int row, int sheet) const = 0;
    virtual void SetCellPrintHide(int col, int row, int sheet, int hide) = 0;

    virtual void SetAllowCopy(bool allow) = 0;
    virtual bool AllowCopy() const = 0;
    virtual void SetAllowCut(bool allow) = 0;
    virtual bool AllowCut() const = 0;
    virtual void SetAllowDragChart(bool allow) = 0;
    virtual bool AllowDragChart() const = 0;
    virtual void SetAllowDragdrop(bool allow) = 0;
    virtual bool AllowDragdrop() const = 0;
    virtual void SetAllowExtend(bool allow) = 0;
    virtual bool AllowExtend() const = 0;
    virtual void SetAllowPaste(bool allow) = 0;
    virtual bool AllowPaste() const = 0;

    // The control is shown and hidden as a window.
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;

    // Extra: where the next print jobs go. A file path: that PDF file (each job
    // rewrites it); a directory: uniquely named PDF files in it; empty: the
    // system's printer, or the user's PDF folder when there is none.
    virtual void SetPdfOutput(const QString& path) = 0;

    // Extra: the view. Zoom 1.0 is 100 %; zoomIn and zoomOut are one step of
    // the zoom keys. The listener hears every change of the zoom; a new one
    // replaces the last.
    virtual double zoom() const = 0;
    virtual void setZoom(double zoom) = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void setZoomListener(std::function<void(double)> listener) = 0;
    // The current cell (column, row) of the sheet in view.
    virtual QPoint cursorCell() const = 0;
    // Shows the sheet, makes the cell (a merged block's top-left) current and
    // scrolls it into view. false: no such cell; nothing moves.
    virtual bool showCell(int sheet, int col, int row) = 0;
    // Moves the cursor to the next cell (previous, going back) whose shown
    // text contains text, across the sheets and round the document, and
    // scrolls it into view. false: no cell has it; nothing moves.
    virtual bool findText(const QString& text, bool forward) = 0;

    // The widget that shows the control, for placing it in a window.
    virtual QWidget* widget() = 0;
};
