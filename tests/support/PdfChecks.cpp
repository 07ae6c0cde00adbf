/*
 * Runs poppler's command-line tools on a PDF and turns what they print into texts, counts, sizes,
 * images and word boxes. Every call goes through Run, which gives empty output unless the tool
 * ended cleanly; the patterns then find nothing and the caller gets its empty value. The overloads
 * for filesystem paths convert the path and call the QString ones. The tools have to be on the
 * search path.
 */
#include "PdfChecks.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

namespace zktest {

namespace {

// Standard output of a tool that ran to a clean end; empty otherwise.
QString Run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    // The wait comes first because the exit status means nothing before the end. A program that
    // cannot start, or that runs for more than 60 seconds, also counts as failed.
    const bool clean =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Lets a caller tell a failed run from a clean one that printed nothing.
    if (ok)
        *ok = clean;
    return clean ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

QString FromPath(const std::filesystem::path& pdf)
{
    return QString::fromStdString(pdf.string());
}

} // namespace

QString PdfText(const QString& pdf, PdfTextOrder order)
{
    QStringList args = {QStringLiteral("-q"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (order == PdfTextOrder::Layout)
        args << QStringLiteral("-layout");
    // The dash as output file sends the text to standard output, where Run collects it.
    args << pdf << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), args);
}

QString PdfText(const std::filesystem::path& pdf, PdfTextOrder order)
{
    return PdfText(FromPath(pdf), order);
}

QString PdfPageText(const QString& pdf, int page)
{
    return Run(QStringLiteral("pdftotext"),
               {QStringLiteral("-q"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), pdf, QStringLiteral("-")});
}

QString PdfPageText(const std::filesystem::path& pdf, int page)
{
    return PdfPageText(FromPath(pdf), page);
}

int PdfPages(const QString& pdf)
{
    bool ok = false;
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf}, &ok);
    if (!ok)
        return -1;
    // Multiline mode lets ^ match at the start of a line inside the output, so "Pages:   3" gives
    // 3 wherever it stands.
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

int PdfPages(const std::filesystem::path& pdf)
{
    return PdfPages(FromPath(pdf));
}

QSizeF PdfPageSize(const QString& pdf)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+)"),
                           QRegularExpression::MultilineOption)
            .match(info);
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble())
                           : QSizeF();
}

QSizeF PdfPageSize(const std::filesystem::path& pdf)
{
    return PdfPageSize(FromPath(pdf));
}

QList<QSizeF> PdfPageSizes(const QString& pdf)
{
    // With a page range pdfinfo prints one size line per page. PdfPages gives -1 on failure, so
    // the last page is raised to at least 1 to keep the range valid.
    const QString info = Run(QStringLiteral("pdfinfo"),
                             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                              QString::number(std::max(1, PdfPages(pdf))), pdf});
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("^Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

// Renders into a temporary directory and loads the picture before that directory is removed. The
// option -singlefile makes the tool write exactly prefix.png, with no page number in the name.
QImage PdfPageImage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    bool ok = false;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdf, prefix},
        &ok);
    return ok ? QImage(prefix + QStringLiteral(".png")) : QImage();
}

std::vector<PdfWord> PdfWords(const QString& pdf)
{
    const QString html =
        Run(QStringLiteral("pdftotext"),
            {QStringLiteral("-q"), QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Page starts and words, in the order they stand in the file.
    static const QRegularExpression item(QString::fromLatin1(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A page start matches without filling any group, so an empty first group means a new
        // page. The counter goes up before the page's words are read, which makes the first page
        // 1.
        if (m.captured(1).isEmpty()) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.push_back({page, m.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

// The word has to match in full and in case. A text with a space in it is not found, since
// pdftotext splits words there.
std::optional<QPointF> PdfWordAt(const QString& pdf, const QString& word)
{
    for (const PdfWord& w : PdfWords(pdf))
        if (w.text == word)
            return w.box.topLeft();
    return std::nullopt;
}

std::optional<QPointF> PdfWordAt(const std::filesystem::path& pdf, const QString& word)
{
    return PdfWordAt(FromPath(pdf), word);
}

} // namespace zktest
