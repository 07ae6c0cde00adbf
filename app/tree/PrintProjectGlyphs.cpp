/*
 * Paints the print dialog's icons and state images in code. Draw makes a filled square pixmap and
 * hands its painter to a function that adds the strokes; Box and Printer are the shapes shared
 * between pictures. Coordinates are fixed pixels, so a change of PrintGlyphSize or StateImageSize
 * means placing the shapes anew.
 */
#include "app/tree/PrintProjectGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

const QColor Ink(0x33, 0x33, 0x33);
const QColor Tick(0x1e, 0x8a, 0x2e);
const QColor BoxFill(Qt::white);

QPixmap Draw(int size, const QColor& background, const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(background);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return pixmap;
}

void Box(QPainter& p, const QRectF& r, bool ticked)
{
    p.setPen(QPen(Ink, 1.0));
    p.setBrush(BoxFill);
    p.drawRect(r);
    if (!ticked)
        return;
    // Points are fractions of the box, so one mark fits both box sizes: in the 11 pixel box at 2.5
    // it starts at (4.7, 8.22).
    QPainterPath mark;
    mark.moveTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.52);
    mark.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.75);
    mark.lineTo(r.left() + r.width() * 0.82, r.top() + r.height() * 0.25);
    p.setPen(QPen(Tick, r.width() > 8 ? 2.0 : 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
}

QIcon ThreeBoxes(bool ticked)
{
    return QIcon(Draw(PrintGlyphSize, Qt::transparent, [ticked](QPainter& p) {
        // The boxes step down to the right, from (1.5, 1.5) over (5, 8.5) to (8.5, 15.5); the last
        // ends at (17.5, 22.5), inside the 24 pixels.
        for (int i = 0; i < 3; ++i)
            Box(p, QRectF(1.5 + i * 3.5, 1.5 + i * 7.0, 9, 7), ticked);
    }));
}

QIcon Chevrons(bool right)
{
    return QIcon(Draw(PrintGlyphSize, Qt::transparent, [right](QPainter& p) {
        p.setPen(QPen(Ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const double x : {5.0, 12.0}) {
            QPainterPath v;
            // Pointing right, the first chevron runs from 5 to its tip at 11; pointing left, the
            // two ends swap.
            const double tip = right ? x + 6 : x;
            const double back = right ? x : x + 6;
            v.moveTo(back, 5);
            v.lineTo(tip, 12);
            v.lineTo(back, 19);
            p.drawPath(v);
        }
    }));
}

void Printer(QPainter& p, const QPointF& at)
{
    // Undoes the shift, pen and brush for the caller at the end.
    p.save();
    p.translate(at);
    p.setPen(QPen(Ink, 1.0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 1.5, 9, 6)); // paper in
    p.setBrush(QColor(0x9a, 0xa5, 0xb1));
    p.drawRoundedRect(QRectF(1.5, 7.5, 17, 7), 1.5, 1.5); // body
    // Painted after the body, which reaches down to 14.5, because this sheet starts at 12.5 and
    // has to cover it.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 12.5, 9, 6)); // paper out
    p.setPen(QPen(Ink, 0.8));
    p.drawLine(QPointF(7, 15), QPointF(13, 15));
    p.drawLine(QPointF(7, 17), QPointF(12, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(Tick);
    p.drawEllipse(QPointF(15.5, 9.8), 1.0, 1.0);
    p.restore();
}

} // namespace

QIcon CheckAllGlyph()
{
    return ThreeBoxes(true);
}

QIcon UncheckAllGlyph()
{
    return ThreeBoxes(false);
}

QIcon ExpandAllGlyph()
{
    return Chevrons(true);
}

QIcon CollapseAllGlyph()
{
    return Chevrons(false);
}

QIcon PrintGlyph()
{
    return QIcon(
        Draw(PrintGlyphSize, Qt::transparent, [](QPainter& p) { Printer(p, QPointF(2, 2)); }));
}

QIcon PrintFormatGlyph()
{
    return QIcon(Draw(PrintGlyphSize, Qt::transparent, [](QPainter& p) {
        // The form behind: a sheet with ruled fields.
        p.setPen(QPen(Ink, 1.0));
        p.setBrush(QColor(0xff, 0xf4, 0xd6));
        p.drawRect(QRectF(9.5, 0.5, 13, 16));
        p.setPen(QPen(QColor(0xc0, 0x7a, 0x1c), 0.8));
        for (const double y : {4.0, 7.5, 11.0})
            p.drawLine(QPointF(11.5, y), QPointF(20.5, y));
        // Comes last so that the printer covers the form's lower left; its body starts at 12.5,
        // below the last ruled line at 11.
        Printer(p, QPointF(0, 5));
    }));
}

std::array<QPixmap, 3> StateImages()
{
    const auto box = [](bool ticked) {
        return Draw(StateImageSize, Qt::white,
                    [ticked](QPainter& p) { Box(p, QRectF(2.5, 2.5, 11, 11), ticked); });
    };
    // The tree's delegate uses a node's state as the index here, so the order must not change.
    return {box(false), box(true), box(false)};
}
