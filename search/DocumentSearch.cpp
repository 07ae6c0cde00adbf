/*
 * Walks the cells of a document, turns each into its displayed text and hands the matches to a
 * callback. Matching is left to the caller's Scanner, and no hits are kept here, so the caller
 * decides how many to store and when to end the walk.
 */
#include "search/DocumentSearch.h"

#include "CellPainter.h"

namespace {

// How many cells pass between two looks at the stop flag.
constexpr int CellsPerStopCheck = 4096;

} // namespace

// Rows count from 0 in the code, so row 4 is shown as 5.
QString CellName(int col, int row)
{
    return zksheet::render::columnLabel(col) + QString::number(row + 1);
}

bool SearchDocument(const zksheet::Document& doc, TextMatcher::Scanner& scanner,
                    const std::function<bool(CellHit&&)>& onHit, const std::atomic<bool>* stop)
{
    int untilCheck = CellsPerStopCheck;
    for (int s = 0; s < int(doc.sheets.size()); ++s) {
        const zksheet::Sheet& sheet = doc.sheets[std::size_t(s)];
        const bool bMerges = !sheet.merges.empty();
        for (const zksheet::Cell& cell : sheet.cells) {
            // The count runs before any cell is skipped and across sheets, so long stretches of
            // empty or covered cells cannot delay a stop.
            if (--untilCheck == 0) {
                untilCheck = CellsPerStopCheck;
                if (stop && stop->load(std::memory_order_relaxed))
                    return false;
            }
            const zksheet::Merge* merge = bMerges ? sheet.mergeAt(cell.col, cell.row) : nullptr;
            // A cell under a block shows nothing of its own.
            if (merge && (merge->col != cell.col || merge->row != cell.row))
                continue;
            const QString text = zksheet::render::displayText(cell);
            if (text.isEmpty())
                continue;
            const TextMatch match = scanner.Find(text);
            if (match.eKind == TextMatch::TKind::None)
                continue;
            const int cols = merge ? merge->cols : 1;
            const int rows = merge ? merge->rows : 1;
            // An area counts as hidden when its far edge lies no further than its near one: a
            // block over columns 2 to 4 compares colX(5) with colX(2).
            const bool bHidden = sheet.colX(cell.col + cols) <= sheet.colX(cell.col) ||
                                 sheet.rowY(cell.row + rows) <= sheet.rowY(cell.row);
            if (!onHit(CellHit{s, cell.col, cell.row, bHidden, text, match}))
                return false;
        }
    }
    return true;
}
