#include "BenchDocument.h"

#include <algorithm>

namespace zksheet {

// One sheet "Bench" of rows × cols cells, every cell filled:
// - row 0: header texts "列 N" (CJK), style 1 (bold, fill, thin borders),
//   input type 5 (fixed form text, left off overlay prints);
// - columns with an even index: numbers (text as written, number set),
//   style 3 (right aligned) or 4 (every tenth row: red, italic);
// - columns with an odd index: texts "项目 r-c" / "Item r-c", style 0 or 2
//   (wrapped, top aligned) in every seventh row;
// - a two-cell merge over columns 0 and 1 every 100th row (from row 100);
// - a few column widths and row heights; page set-up A4 landscape, fit to width.
Document makeBenchDocument(int rows, int cols)
{
    rows = std::clamp(rows, 0, kMaxRows);
    cols = std::clamp(cols, 0, kMaxCols);
    Document doc;
    Style header;
    header.bold = true;
    header.fillColor = 0xFFDDEBF7u;
    header.h = HAlign::Center;
    header.left = header.top = header.right = header.bottom = Border{1, 0xFF000000u};
    Style wrapped;
    wrapped.wrap = true;
    wrapped.v = VAlign::Top;
    wrapped.fontFamily = QStringLiteral("Noto Sans CJK SC");
    Style number;
    number.h = HAlign::Right;
    number.right = Border{1, 0xFF808080u};
    Style red = number;
    red.italic = true;
    red.textColor = 0xFFC00000u;
    doc.styles = {Style{}, header, wrapped, number, red};

    Sheet& sh = doc.sheets.emplace_back();
    sh.name = QStringLiteral("Bench");
    sh.cols = cols;
    sh.rows = rows;
    sh.cells.reserve(size_t(rows) * size_t(cols));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            Cell cell;
            cell.col = c;
            cell.row = r;
            if (r == 0) {
                cell.text = QStringLiteral("列 %1").arg(c + 1);
                cell.style = 1;
                cell.input = kInputOverlayText;
            } else if (c % 2 == 0) {
                double v = (r * 131 + c * 17) % 100000 / 100.0;
                cell.number = v;
                cell.text = QString::number(v, 'f', 2);
                cell.style = r % 10 == 0 ? 4 : 3;
            } else {
                cell.text = (r + c) % 3 == 0 ? QStringLiteral("项目 %1-%2").arg(r).arg(c)
                                             : QStringLiteral("Item %1-%2").arg(r).arg(c);
                cell.style = r % 7 == 0 ? 2 : 0;
            }
            sh.cells.push_back(std::move(cell));
        }
    }
    if (cols >= 2)
        for (int r = 100; r < rows; r += 100)
            sh.merges.push_back(Merge{0, r, 2, 1});
    if (cols > 1)
        sh.colWidths[1] = 120;
    if (cols > 0)
        sh.colWidths[0] = 48;
    if (rows > 0)
        sh.rowHeights[0] = 28;
    sh.page.landscape = true;
    sh.page.fitToWidth = true;
    sh.buildCaches();
    return doc;
}

} // namespace zksheet
