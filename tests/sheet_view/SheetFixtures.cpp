/*
 * Builds small documents in memory for the tests and measures ink in rendered images. Styles and
 * sheets are appended to a document, then cells are put into a sheet by column and row. Code that
 * edits merges directly refreshes the caches afterwards.
 */
#include "SheetFixtures.h"

#include <algorithm>

namespace fixtures {

uint32_t addStyle(zksheet::Document& doc, const zksheet::Style& style)
{
    doc.styles.push_back(style);
    // The index is what a cell stores as its style.
    return uint32_t(doc.styles.size() - 1);
}

zksheet::Sheet& addSheet(zksheet::Document& doc, const QString& name, int cols, int rows)
{
    zksheet::Sheet& s = doc.sheets.emplace_back();
    s.name = name;
    s.cols = cols;
    s.rows = rows;
    return s;
}

zksheet::Cell& put(zksheet::Sheet& sheet, int col, int row, const QString& text, uint32_t style,
                   uint8_t input)
{
    zksheet::Cell c;
    c.col = col;
    c.row = row;
    c.text = text;
    c.style = style;
    c.input = input;
    // Returns the stored cell, so a caller can go on to set its number.
    return sheet.setCell(c);
}

zksheet::Document twoSheets()
{
    zksheet::Document doc;
    zksheet::Style red;
    red.fillColor = 0xFFFF0000u;
    const uint32_t redStyle = addStyle(doc, red);
    zksheet::Sheet& a = addSheet(doc, QStringLiteral("First"), 4, 6);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            put(a, c, r, QStringLiteral("%1%2").arg(QChar(u'a' + c)).arg(r + 1),
                c == 0 && r == 0 ? redStyle : 0, c == 1 ? 5 : 0);
    put(a, 0, 4, QStringLiteral("merged"));
    a.merges.push_back(zksheet::Merge{0, 4, 2, 1});
    // The first sheet is finished by now; its reference isn't used once doc.sheets grows.
    zksheet::Sheet& b = addSheet(doc, QStringLiteral("Second"), 3, 3);
    put(b, 2, 2, QStringLiteral("c3"));
    for (auto& s : doc.sheets)
        s.invalidateCaches();
    return doc;
}

int darkest(const QImage& image, const QRect& rect)
{
    // Stays 255, as if white, when the rectangle misses the image.
    int best = 255;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::min(best, qGray(image.pixel(x, y)));
    return best;
}

} // namespace fixtures
