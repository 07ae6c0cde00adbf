#pragma once

#include <QString>

class QWidget;

// 关于: the viewer's version, and the libraries and fonts it uses with their licences.
QString AboutText();
void ShowAboutBox(QWidget* parent);
