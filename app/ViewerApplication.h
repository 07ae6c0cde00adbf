#pragma once

#include <QApplication>

// The application object. A failure that escapes a menu command or an event
// handler is caught here, once, and shown in the standard error box; the
// window goes on running.
class TViewerApplication : public QApplication
{
    Q_OBJECT

public:
    TViewerApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
