#include "ViewerApplication.h"

#include "ErrorBox.h"

#include <QtGlobal>

#include <exception>

TViewerApplication::TViewerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TViewerApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            ShowErrorBox(error);
        } catch (...) {
            // The box itself failed (out of memory, most likely): say so on
            // the console rather than end the program.
            qWarning("zkviewer: %s", qPrintable(DescribeError(error).message));
        }
        return true;
    }
}
