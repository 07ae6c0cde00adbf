/*
 * Draws three small icons in memory and encodes them as PNG, so no picture files are needed at run
 * time. Each drawing function starts from a transparent square and paints from back to front; Png
 * then turns the result into bytes.
 */
#include "NodePictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <stdexcept>

namespace {

// The shapes below are drawn in fixed coordinates for this size and do not scale with it.
constexpr int Side = 16;
const QColor Outline(0x8a, 0x6a, 0x1c);
const QColor FolderBack(0xe8, 0xb8, 0x3a);
const QColor FolderFront(0xf8, 0xd7, 0x6a);

QImage Blank()
{
    QImage image(Side, Side, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before painting.
    image.fill(Qt::transparent);
    return image;
}

QImage ClosedFolder()
{
    QImage image = Blank();
    QPainter p(&image);
    p.setPen(Outline);
    p.setBrush(FolderBack);
    // Coordinates ending in .5 lie on pixel centres: 1.5 is the middle of pixel 1.
    p.drawPolygon(
        QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {8.5, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(FolderFront);
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
    return image;
}

QImage OpenFolder()
{
    QImage image = Blank();
    QPainter p(&image);
    p.setPen(Outline);
    p.setBrush(FolderBack);
    p.drawPolygon(
        QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {8.5, 5.5}, {13.5, 5.5}, {13.5, 13.5}, {1.5, 13.5}}));
    // The front flap tipped forward.
    p.setBrush(FolderFront);
    p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}, {1.5, 13.5}}));
    return image;
}

QImage Table()
{
    QImage image = Blank();
    QPainter p(&image);
    p.setPen(QColor(0x3c, 0x5a, 0x8a));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    // Header row and column, then the grid.
    p.fillRect(QRectF(2, 3, 12, 3), QColor(0xb8, 0xd0, 0xf0));
    p.setPen(QColor(0x7a, 0x96, 0xc0));
    // The lines run from 2 to 14, inside the border at 1.5 and 14.5.
    for (const double y : {5.5, 8.5, 11.5})
        p.drawLine(QPointF(2, y), QPointF(14, y));
    for (const double x : {5.5, 9.5})
        p.drawLine(QPointF(x, 3), QPointF(x, 13));
    return image;
}

std::vector<std::uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode a node picture as PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

// Callers tell the pictures apart by position alone, so the order must stay.
std::array<std::vector<std::uint8_t>, 3> NodePictures()
{
    return {Png(ClosedFolder()), Png(OpenFolder()), Png(Table())};
}
