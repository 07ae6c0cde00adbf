#pragma once

#include <QApplication>

// The application object. The windows' handlers show their own failures
// (GuardedHandler.h); one that escapes a handler all the same is caught here,
// shown in the standard error box, and the window goes on running.
class TViewerApplication : public QApplication
{
    Q_OBJECT

public:
    TViewerApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
