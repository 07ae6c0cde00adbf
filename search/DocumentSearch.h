// The hits of a search in one sheet document: every cell as it shows, merged
// blocks once at their top-left cell, cells in hidden rows and columns too.
#pragma once

#include "SheetDocument.h"
#include "search/TextMatcher.h"

#include <QString>

#include <atomic>
#include <functional>

struct CellHit
{
    int sheet = 0;
    int col = 0;
    int row = 0;
    // The cell, or its whole merged block, lies in hidden rows or columns.
    bool bHidden = false;
    QString text; // what the cell shows
    TextMatch match;
};

// "A1" style: column letters, then the row counted from 1.
QString CellName(int col, int row);

// Calls onHit for each cell that matches (or that the expression gave up
// on), sheet by sheet in reading order; onHit returning false, or stop
// becoming true, ends the search early. False when it was ended early.
bool SearchDocument(const zksheet::Document& doc, TextMatcher::Scanner& scanner,
                    const std::function<bool(CellHit&&)>& onHit,
                    const std::atomic<bool>* stop = nullptr);
