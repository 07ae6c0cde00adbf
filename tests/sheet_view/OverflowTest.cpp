// Text that runs into empty neighbouring cells: the screen, whatever part of
// the sheet is in view, and the printed pages decide alike, and the text is
// cut only where a neighbour holds something.
#include "CellPainter.h"
#include "PageLayout.h"
#include "PdfTextLayer.h"
#include "SheetFixtures.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using zksheet::render::TextSpan;
using Spans = std::map<std::pair<int, int>, std::pair<int, int>>;

const QString kLong = QStringLiteral("A long text that runs on into the empty cells 很长的说明");

zksheet::Document runOnSheet()
{
    zksheet::Document doc;
    zksheet::Style centre;
    centre.h = zksheet::HAlign::Center;
    const uint32_t centred = fixtures::addStyle(doc, centre);
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("run-on"), 60, 6);
    s.defaultColWidth = 40;
    fixtures::put(s, 0, 0, kLong);
    fixtures::put(s, 3, 0, QStringLiteral("X")); // cuts the text of (0, 0)
    fixtures::put(s, 0, 1, kLong);
    fixtures::put(s, 8, 2, QStringLiteral("Y"));
    zksheet::Cell& n = fixtures::put(s, 12, 2, QStringLiteral("12345678901234567"));
    n.number = 12345678901234567.0; // a number: never runs on, shows as ####
    fixtures::put(s, 25, 3, kLong, centred);
    fixtures::put(s, 1, 4, kLong + kLong + kLong); // longer than several pages are wide
    s.invalidateCaches();
    return doc;
}

// Adds what one painting decided; a text decided twice must decide alike.
void merge(Spans& into, const std::vector<TextSpan>& spans, const char* where)
{
    for (const TextSpan& t : spans) {
        const auto [it, fresh] = into.emplace(std::pair{t.col, t.row}, std::pair{t.left, t.right});
        if (!fresh) {
            EXPECT_EQ(it->second, std::pair(t.left, t.right))
                << where << ": text at (" << t.col << ", " << t.row << ")";
        }
    }
}

Spans onScreen(const zksheet::Document& doc, int firstCol, int cols)
{
    const zksheet::Sheet& s = doc.sheets[0];
    QImage screen(800, 200, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    QPainter p(&screen);
    std::vector<TextSpan> spans;
    zksheet::render::PaintOptions opt;
    opt.spans = &spans;
    p.translate(-s.colX(firstCol), 0);
    zksheet::render::paintCells(p, doc, s, {firstCol, 0, firstCol + cols - 1, s.rows - 1}, opt);
    Spans out;
    merge(out, spans, "screen");
    return out;
}

Spans onPaper(const zksheet::Document& doc, const QString& pdf)
{
    const zksheet::Sheet& s = doc.sheets[0];
    QPdfWriter writer(pdf);
    writer.setResolution(1200);
    QPainter p(&writer);
    const double k = writer.logicalDpiX() / 96.0;
    // Pages five columns wide, so that long texts cross page breaks.
    const zksheet::render::PagePlan plan =
        zksheet::render::planPages(doc, s, QSizeF(200, 1000), zksheet::PrintParams{});
    EXPECT_GE(plan.pageCount(), 4);
    zksheet::render::LookAlikeRecord record;
    Spans out;
    for (int i = 0; i < plan.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        const zksheet::render::CellRange& r = plan.page(i).cells;
        std::vector<TextSpan> spans;
        zksheet::render::PaintOptions opt;
        opt.honourPrintHide = true;
        opt.cosmeticGrid = false;
        opt.lookAlikes = &record;
        opt.spans = &spans;
        p.save();
        p.scale(k, k);
        p.translate(-s.colX(r.c0), -s.rowY(r.r0));
        p.setClipRect(QRectF(s.colX(r.c0), s.rowY(r.r0), s.colX(r.c1 + 1) - s.colX(r.c0),
                             s.rowY(r.r1 + 1) - s.rowY(r.r0)));
        zksheet::render::paintCells(p, doc, s, r, opt);
        p.restore();
        merge(out, spans, "paper");
    }
    return out;
}

} // namespace

TEST(RunOn, ScreenAndPaperDecideAlikeAndCutOnlyAtAFilledNeighbour)
{
    const zksheet::Document doc = runOnSheet();
    QTemporaryDir dir;
    const Spans paper = onPaper(doc, dir.filePath(QStringLiteral("run-on.pdf")));

    // The whole sheet in view, and windows scrolled to different places.
    Spans screen;
    for (const auto& [first, cols] : {std::pair{0, 60}, {0, 8}, {3, 8}, {11, 8}, {20, 12}}) {
        SCOPED_TRACE(first);
        const Spans window = onScreen(doc, first, cols);
        for (const auto& [cell, span] : window) {
            const auto [it, fresh] = screen.emplace(cell, span);
            if (!fresh) {
                EXPECT_EQ(it->second, span)
                    << "text at (" << cell.first << ", " << cell.second
                    << ") decided differently with column " << first << " first in view";
            }
        }
    }
    EXPECT_EQ(screen, paper);

    struct Expect
    {
        int col, row;
        int left, right; // -1: more than the cell itself, either way
    };
    const Expect expected[] = {
        {0, 0, 0, 2},    // up to the filled neighbour
        {0, 1, 0, -1},   // on into the empty row
        {12, 2, 12, 12}, // a number keeps to its own cell
        {25, 3, -1, -1}, {1, 4, 1, -1},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(testing::Message() << "(" << e.col << ", " << e.row << ")");
        const auto it = screen.find({e.col, e.row});
        ASSERT_NE(it, screen.end());
        const auto [left, right] = it->second;
        if (e.left >= 0)
            EXPECT_EQ(left, e.left);
        else
            EXPECT_LT(left, e.col);
        if (e.right >= 0)
            EXPECT_EQ(right, e.right);
        else
            EXPECT_GT(right, e.col + 2);
    }
    // The longest text crosses page breaks and goes on being printed past them.
    EXPECT_GT(screen.at({1, 4}).second, 10);
}
