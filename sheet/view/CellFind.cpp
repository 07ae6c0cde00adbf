#include "CellFind.h"

#include "CellPainter.h"

#include <tuple>

namespace zksheet::view {

using render::displayText;

namespace {

bool Shows(const Sheet& sheet, const Cell& cell, const QString& text)
{
    const Merge* m = sheet.mergeAt(cell.col, cell.row);
    if (m && (m->col != cell.col || m->row != cell.row))
        return false;
    // Hidden rows and columns show nothing: a cell, or a merged block, that
    // lies only in them is not found either.
    const int cols = m ? m->cols : 1;
    const int rows = m ? m->rows : 1;
    if (sheet.colX(cell.col + cols) <= sheet.colX(cell.col) ||
        sheet.rowY(cell.row + rows) <= sheet.rowY(cell.row))
        return false;
    return displayText(cell).contains(text, Qt::CaseInsensitive);
}

// Reading order within a sheet: cells are kept sorted by (row, col).
int Compare(const Cell& cell, const CellPlace& place)
{
    const auto a = std::tie(cell.row, cell.col);
    const auto b = std::tie(place.row, place.col);
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::optional<CellPlace> findText(const Document& doc, const QString& text, CellPlace from,
                                  bool forward)
{
    const int sheets = int(doc.sheets.size());
    if (text.isEmpty() || sheets == 0)
        return std::nullopt;
    if (from.sheet < 0 || from.sheet >= sheets)
        from = CellPlace{};
    // Every sheet once, starting and ending with from's sheet: the part after
    // from first, the part before it last.
    for (int step = 0; step <= sheets; ++step) {
        const int s = forward ? (from.sheet + step) % sheets
                              : ((from.sheet - step) % sheets + sheets) % sheets;
        const Sheet& sheet = doc.sheets[std::size_t(s)];
        const bool bFirst = step == 0;
        const bool bLast = step == sheets;
        const auto wanted = [&](const Cell& cell) {
            const int order = Compare(cell, from) * (forward ? 1 : -1);
            if (bFirst && order <= 0)
                return false;
            if (bLast && order > 0)
                return false;
            return Shows(sheet, cell, text);
        };
        if (forward) {
            for (const Cell& cell : sheet.cells)
                if (wanted(cell))
                    return CellPlace{s, cell.col, cell.row};
        } else {
            for (auto it = sheet.cells.rbegin(); it != sheet.cells.rend(); ++it)
                if (wanted(*it))
                    return CellPlace{s, it->col, it->row};
        }
    }
    return std::nullopt;
}

} // namespace zksheet::view
