/*
 * Builds the about text line by line and shows it in a modal message box. The text has its own
 * function, apart from the box, so it can be had without opening a window. The empty strings in
 * the list become blank lines between its sections.
 */
#include "app/help/AboutBox.h"

#include "HelpText.h"

#include <QMessageBox>
#include <QStringList>
#include <QtGlobal>

QString AboutText()
{
    const std::string_view version = helptext::Version();
    QStringList lines;
    // A string_view need not end in a null character, so its size is passed along. qVersion()
    // gives the Qt in use at run time, which can differ from the one built against.
    lines << QStringLiteral("组卷浏览器 zkviewer %1")
                 .arg(QString::fromUtf8(version.data(), qsizetype(version.size())))
          << QString() << QStringLiteral("使用的程序库：")
          << QStringLiteral("Qt %1 — GNU LGPL 3.0").arg(QString::fromLatin1(qVersion()))
          << QStringLiteral("SQLite 3（改编为组卷的数据库引擎）— 公有领域")
          << QStringLiteral("Nettle（密码算法）— GNU LGPL 3.0 或 GNU GPL 2.0")
          << QStringLiteral("libxlsxwriter（导出Excel）— BSD 2-Clause")
          << QStringLiteral("zlib — zlib 许可") << QString() << QStringLiteral("使用的字体：")
          << QStringLiteral("Noto Sans CJK、Noto Serif CJK — SIL Open Font License 1.1")
          << QStringLiteral("Liberation Sans、Serif、Mono — SIL Open Font License 1.1")
          << QStringLiteral("Carlito、Caladea — SIL Open Font License 1.1")
          << QStringLiteral("AR PL UKai — Arphic Public License")
          << QStringLiteral("DejaVu — Bitstream Vera 字体许可，DejaVu 的改动属公有领域");
    return lines.join(u'\n');
}

void ShowAboutBox(QWidget* parent)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("关于组卷浏览器"), AboutText(),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("box_about"));
    box.exec();
}
