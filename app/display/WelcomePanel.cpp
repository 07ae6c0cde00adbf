/*
 * Paints the home picture anew on each paint event, with plain QPainter calls and no image file.
 * paintEvent fills the background, centres a card of fixed size on it, and places the texts and
 * two sketches by offsets from the card's corners. The helpers share one painter and leave their
 * pen and brush set in it, so each step sets what it needs before it draws. Later steps cover
 * earlier ones, which makes the order of the calls matter.
 */
#include "app/display/WelcomePanel.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Ink(0x27, 0x41, 0x5e);
const QColor SoftInk(0x5b, 0x6f, 0x86);
const QColor Accent(0x4a, 0x7f, 0xbf);

void DrawBackground(QPainter& p, const QRect& area)
{
    p.fillRect(area, QColor(0xf3, 0xf6, 0xfa));
    // Two strips, top and bottom, stretched to the panel's width.
    const int strip = std::min(90, area.height() / 5);
    // Each strip fades into the flat background colour on its inner side, so no edge shows. The
    // height is a fifth of the panel up to 90 pixels: 75 for a panel 375 high, 90 from 450 on.
    QLinearGradient top(0, area.top(), 0, area.top() + strip);
    top.setColorAt(0, QColor(0xdc, 0xe7, 0xf4));
    top.setColorAt(1, QColor(0xf3, 0xf6, 0xfa));
    p.fillRect(QRect(area.left(), area.top(), area.width(), strip), top);
    QLinearGradient bottom(0, area.bottom() - strip, 0, area.bottom());
    bottom.setColorAt(0, QColor(0xf3, 0xf6, 0xfa));
    bottom.setColorAt(1, QColor(0xe1, 0xe9, 0xf3));
    // QRect::bottom() is the last row inside the rectangle, not the one after it, so strip + 1
    // rows are needed to reach the panel's lower edge.
    p.fillRect(QRect(area.left(), area.bottom() - strip, area.width(), strip + 1), bottom);
}

void DrawTreeSketch(QPainter& p, QPointF origin)
{
    p.setPen(QPen(QColor(0xa7, 0xb8, 0xcc), 2));
    // rows and indents run in parallel, one entry for each node: the root, a child, its two leaves
    // and a second child. A level is 24 pixels deep and a row 34 high.
    const qreal rows[] = {0, 34, 68, 102, 136};
    const qreal indents[] = {0, 24, 48, 48, 24};
    // The trunks run through the middle of the 16-pixel boxes, at indent + 8: x 8 below the root,
    // x 32 below the first child. Each ends at the middle of its last child's box, 136 + 8 and 102
    // + 8. They come before the boxes, which then cover the line ends.
    p.drawLine(origin + QPointF(8, 14), origin + QPointF(8, 136 + 8));
    p.drawLine(origin + QPointF(32, 48), origin + QPointF(32, 102 + 8));
    for (int i = 0; i < 5; ++i) {
        const QPointF at = origin + QPointF(indents[i], rows[i]);
        if (indents[i] > 0)
            p.drawLine(at + QPointF(-16, 8), at + QPointF(0, 8));
        const bool bFolder = i != 2 && i != 3;
        p.setBrush(bFolder ? QColor(0x8d, 0xb5, 0xe2) : Qt::white);
        p.drawRoundedRect(QRectF(at, QSizeF(16, 16)), 3, 3);
        p.fillRect(QRectF(at + QPointF(24, 4), QSizeF(bFolder ? 70 : 86, 8)),
                   QColor(0xd3, 0xdd, 0xe9));
    }
}

void DrawSheetSketch(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(0xb4, 0xc3, 0xd4), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 1, 22), QColor(0xe3, 0xed, 0xf8));
    const int cols = 4;
    const int rows = 6;
    // The outline already draws the outer edges, so only the three inner column lines are needed.
    for (int c = 1; c < cols; ++c) {
        const qreal x = r.left() + r.width() * c / cols;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
    for (int k = 0; k < rows; ++k) {
        // The rows share the height below the header, 1 pixel of outline plus 22 of fill. For a
        // sheet 156 high that is 133 / 6, about 22 each, and k = 0 draws the line under the
        // header.
        const qreal y = r.top() + 23 + (r.height() - 23) * k / rows;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    p.fillRect(QRectF(r.left() + 8, r.top() + 31, r.width() / cols - 16, 6), Accent.lighter(160));
}

} // namespace

TWelcomePanel::TWelcomePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panelHome"));
}

void TWelcomePanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    DrawBackground(p, rect());

    // In a panel smaller than the card these offsets turn negative, and the card is cut equally on
    // both sides instead of being scaled.
    const QRectF card((width() - PictureWidth) / 2.0, (height() - PictureHeight) / 2.0,
                      PictureWidth, PictureHeight);
    p.setPen(QPen(QColor(0xcf, 0xd9, 0xe5), 1));
    p.setBrush(QColor(0xfd, 0xfe, 0xff));
    p.drawRoundedRect(card, 10, 10);

    QFont title = font();
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Ink);
    p.drawText(QRectF(card.left(), card.top() + 28, card.width(), 44), Qt::AlignCenter,
               QStringLiteral("组卷浏览器"));

    // Starts again from the widget's own font, so the title's bold does not carry over.
    QFont sub = font();
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(SoftInk);
    p.drawText(QRectF(card.left(), card.top() + 74, card.width(), 24), Qt::AlignCenter,
               QStringLiteral("浏览泽坤组卷文件中的工程资料与表格"));

    // The widest tree row ends at 70 + 48 + 24 + 86 = 228, just left of the sheet at 240. Both
    // sketches end 282 below the card's top, clear of the hint line.
    DrawTreeSketch(p, card.topLeft() + QPointF(70, 130));
    DrawSheetSketch(p, QRectF(card.left() + 240, card.top() + 126, 190, 156));

    QFont hint = font();
    hint.setPixelSize(14);
    p.setFont(hint);
    p.setPen(SoftInk);
    p.drawText(QRectF(card.left(), card.bottom() - 62, card.width(), 22), Qt::AlignCenter,
               QStringLiteral("从“文件”菜单打开组卷（Ctrl+O），双击或回车查看表格"));
}
