// Renders the application icon's SVG to a square PNG of the given side, for
// the hicolor icon theme.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <string>

// Takes an SVG path, a side in pixels and an output path, and draws the picture on a transparent
// square that is saved as PNG. The exit code is 2 for a wrong argument count, 1 when the input,
// the side or the write fails, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zk_render_icon ICON.svg SIDE OUT.png\n");
        return 2;
    }
    // atoi gives 0 for text that does not start with a number, which the lower bound of 8 then
    // refuses.
    const int side = std::atoi(argv[2]);
    QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
    if (!renderer.isValid() || side < 8 || side > 1024) {
        std::fprintf(stderr, "zk_render_icon: cannot render %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter must be gone before the image is saved, hence the inner block.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "zk_render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
