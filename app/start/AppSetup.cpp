#include "app/start/AppSetup.h"

#include "app/start/AppIcon.h"
#include "app/start/AppStyle.h"
#include "app/start/Translations.h"

#include <QApplication>

void SetUpViewerApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("zkviewer"));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zkviewer.viewer"));
    InstallQtChineseTranslations(app);
    FollowPalette(app);
    QApplication::setWindowIcon(MakeAppIcon());
}
