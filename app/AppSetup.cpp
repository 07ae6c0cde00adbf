/*
 * Gives an existing QApplication its name, Chinese Qt translations, style sheet and window icon in
 * one call.
 */
#include "AppSetup.h"

#include "AppIcon.h"
#include "AppStyle.h"
#include "Translations.h"

#include <QApplication>

void SetUpViewerApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("zkviewer"));
    InstallQtChineseTranslations(app);
    app.setStyleSheet(AppStyleSheet());
    QApplication::setWindowIcon(MakeAppIcon());
}
