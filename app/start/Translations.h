#pragma once

class QCoreApplication;

// Installs Qt's own Simplified Chinese texts, so the standard dialogs and
// buttons speak the language of the window. False when they are not installed.
bool InstallQtChineseTranslations(QCoreApplication& app);
