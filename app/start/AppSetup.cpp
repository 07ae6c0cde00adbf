#include "AppSetup.h"

#include "AppIcon.h"
#include "AppStyle.h"
#include "Translations.h"

#include <QApplication>

void SetUpViewerApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("zkviewer"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zkviewer.viewer"));
    InstallQtChineseTranslations(app);
    app.setStyleSheet(AppStyleSheet());
    QApplication::setWindowIcon(MakeAppIcon());
}
