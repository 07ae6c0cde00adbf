#pragma once

#include <QWidget>

class QTextBrowser;

// 使用说明: the viewer's manual, the same text as its man page, in a window
// of its own beside the main window.
class TManualWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TManualWindow(QWidget* owner);

    // The manual as the window shows it.
    static QString ManualHtml();

    QTextBrowser* text_manual = nullptr;
};
