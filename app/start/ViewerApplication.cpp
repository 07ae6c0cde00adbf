#include "app/start/ViewerApplication.h"

#include "app/errors/ErrorBox.h"

#include <QtGlobal>

#include <exception>

TViewerApplication::TViewerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TViewerApplication::notify(QObject* receiver, QEvent* event)
{
    // The windows catch in their own handlers; this only meets a failure
    // from a handler that does not, before it can end the program.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        ReportFailure(error);
        // A handler that lets a failure through is a fault of the viewer:
        // leave a note for whoever reads the console.
        qWarning("zkviewer: a failure escaped its handler");
        return true;
    }
}
