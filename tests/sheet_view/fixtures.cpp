#include "fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace fixtures {

uint32_t addStyle(zksheet::Document& doc, const zksheet::Style& style)
{
    doc.styles.push_back(style);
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
    zksheet::Sheet& b = addSheet(doc, QStringLiteral("Second"), 3, 3);
    put(b, 2, 2, QStringLiteral("c3"));
    for (auto& s : doc.sheets)
        s.invalidateCaches();
    return doc;
}

namespace {
QString run(const QString& program, const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

QString pdfText(const QString& pdf)
{
    bool ok = false;
    const QString out =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}, &ok);
    return ok ? out : QString();
}

int pdfPages(const QString& pdf)
{
    bool ok = false;
    const QString out = run(QStringLiteral("pdfinfo"), {pdf}, &ok);
    if (!ok)
        return -1;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QSizeF pdfPageSize(const QString& pdf)
{
    bool ok = false;
    const QString out = run(QStringLiteral("pdfinfo"), {pdf}, &ok);
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("Page size:")))
            continue;
        const QStringList parts = line.mid(10).simplified().split(QLatin1Char(' '));
        if (parts.size() >= 3)
            return QSizeF(parts[0].toDouble(), parts[2].toDouble());
    }
    return {};
}

QList<QSizeF> pdfPageSizes(const QString& pdf)
{
    bool ok = false;
    const QString out = run(QStringLiteral("pdfinfo"),
                            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                             QString::number(std::max(1, pdfPages(pdf))), pdf},
                            &ok);
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("^Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

QImage pdfPage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    bool ok = false;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdf, prefix},
        &ok);
    return ok ? QImage(prefix + QStringLiteral(".png")) : QImage();
}

int darkest(const QImage& image, const QRect& rect)
{
    int best = 255;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::min(best, qGray(image.pixel(x, y)));
    return best;
}

} // namespace fixtures
