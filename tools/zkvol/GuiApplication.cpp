#include "GuiApplication.h"

#include "TerminalText.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's notes about the desktop session (runtime folder, platform) mean nothing
// to a shell user; only real failures are worth a line.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "zkvol: %s\n", TerminalSafe(message.toStdString()).c_str());
}

} // namespace

std::unique_ptr<QGuiApplication> EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    qInstallMessageHandler(QuietQtMessages);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "zkvol";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}
