// The faces that stand in for the fonts workbooks and forms name (Windows
// faces, mostly): one table for the screen, the preview, the paper and the
// column widths of imported workbooks.
#pragma once

#include <QString>
#include <QStringList>

namespace zksheet {

// The installed faces that draw text set in `family`, in the order they are
// tried: for a Latin face its metric-compatible twin (Calibri → Carlito), for
// a Chinese face a face for its Latin letters and digits, then the closest
// Chinese face. Empty for a family the table does not know. Names are matched
// without regard to case, spaces or a "_GB2312" suffix.
QStringList substituteFaces(const QString& family);

// The widest digit of `family` at `points`, in whole pixels at 96 dpi, as
// spreadsheets measure it for column widths: from the family's own advance
// (the same in its metric-compatible face); for a family the table does not
// know, Calibri's 7 pixels at 11 points, scaled.
int maxDigitWidth(const QString& family, double points);

} // namespace zksheet
