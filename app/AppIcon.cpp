/*
 * Paints the window icon in code at six fixed sizes and collects the pictures in one QIcon, so Qt
 * can pick a fitting one. Each size is drawn afresh from the same shapes, not scaled from a
 * finished picture.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 64 by 64 grid; at side 16 the factor is 0.25, so a pen of
    // width 2 becomes half a pixel.
    p.scale(side / 64.0, side / 64.0);

    // Folder.
    QPainterPath folder;
    folder.moveTo(4, 14);
    folder.lineTo(24, 14);
    folder.lineTo(29, 20);
    folder.lineTo(60, 20);
    folder.lineTo(60, 56);
    folder.lineTo(4, 56);
    folder.closeSubpath();
    p.setPen(QPen(QColor(0x2f, 0x5f, 0x98), 2));
    p.setBrush(QColor(0x7d, 0xaa, 0xdc));
    p.drawPath(folder);

    // Sheet with a header row and rules.
    const QRectF sheet(18, 26, 36, 34);
    p.setPen(QPen(QColor(0x3d, 0x55, 0x70), 2));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.fillRect(QRectF(19, 27, 34, 7), QColor(0xd3, 0xe4, 0xf6));
    p.setPen(QPen(QColor(0x9a, 0xae, 0xc4), 1.5));
    // Draws three rules, at y = 40, 47 and 54.
    for (int y = 40; y <= 54; y += 7)
        p.drawLine(QPointF(20, y), QPointF(52, y));
    p.drawLine(QPointF(30, 28), QPointF(30, 58));
    return pixmap;
}

} // namespace

QIcon MakeAppIcon()
{
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(DrawIcon(side));
    return icon;
}
