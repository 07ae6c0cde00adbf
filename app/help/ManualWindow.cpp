/*
 * Shows the manual as HTML in a separate window. ManualHtml puts the headings and the version
 * around the plain-text sections, and Paragraphs turns each section into HTML, with FromText
 * decoding it from UTF-8. The constructor fills the browser once, so the text does not change
 * while the window lives.
 */
#include "app/help/ManualWindow.h"

#include "HelpText.h"
#include "app/help/ViewerManualText.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString FromText(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Paragraphs split by an empty line; one whose lines all start with two
// spaces is an example and keeps its lines.
QString Paragraphs(std::string_view text)
{
    QString html;
    for (const QString& paragraph : FromText(text).split(QStringLiteral("\n\n"))) {
        const QStringList lines = paragraph.split(u'\n');
        // A single line without the two spaces makes the whole block an ordinary paragraph. Its
        // line breaks then become spaces, so the text wraps to the window's width, while an
        // example keeps them inside pre.
        const bool example = std::all_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("  "));
        });
        // Both branches escape the text: unescaped, a part such as <date-time> in the file names
        // would be taken for a tag and vanish.
        if (example)
            html += QStringLiteral("<pre>%1</pre>").arg(paragraph.toHtmlEscaped());
        else
            html += QStringLiteral("<p>%1</p>").arg(lines.join(u' ').toHtmlEscaped());
    }
    return html;
}

} // namespace

// Qt::Window makes this a top-level window although it has a parent; the owner still deletes it
// along with its other children.
TManualWindow::TManualWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("使用说明 – 组卷浏览器"));
    // Closing only hides the window, so a pointer to it stays valid and it can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_manual = new QTextBrowser(this);
    text_manual->setObjectName(QStringLiteral("text_manual"));
    text_manual->setHtml(ManualHtml());
    layout->addWidget(text_manual);
    // Esc closes it as it closes a dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
}

QString TManualWindow::ManualHtml()
{
    return QStringLiteral("<h2>组卷浏览器 zkviewer %1</h2>").arg(FromText(helptext::Version())) +
           QStringLiteral("<h3>说明</h3>") + Paragraphs(viewermanual::Description()) +
           QStringLiteral("<h3>密钥</h3>") + Paragraphs(helptext::KeySettings()) +
           QStringLiteral("<h3>文件</h3>") + Paragraphs(viewermanual::Files()) +
           QStringLiteral("<h3>退出状态</h3>") + Paragraphs(viewermanual::ExitStatus()) +
           QStringLiteral("<h3>示例</h3>") + Paragraphs(viewermanual::Examples());
}
