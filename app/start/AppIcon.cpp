#include "app/start/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon MakeAppIcon()
{
    // The same drawing as the installed icon theme's, rendered at the sizes
    // window frames and task bars ask for.
    QSvgRenderer renderer(QStringLiteral(":/zkviewer/icon/zkviewer.svg"));
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
