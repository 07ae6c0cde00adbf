/*
 * Turns a caught exception into a message and a cause, and shows them in a modal box.
 * ReportFailure adds a fallback to the console and lets nothing escape.
 */
#include "ErrorBox.h"

#include "ZkdbError.h"

#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>

TErrorText DescribeError(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so a null error skips the throw and ends as
        // "Unknown error".
        if (error)
            std::rethrow_exception(error);
    } catch (const EZKDBError& e) {
        return {QString::fromStdString(e.what()), QString::fromStdString(e.Cause())};
    } catch (const std::exception& e) {
        return {QString::fromStdString(e.what()), {}};
    } catch (...) {
    }
    return {QStringLiteral("Unknown error"), {}};
}

void ShowErrorBox(std::exception_ptr error, QWidget* parent)
{
    const TErrorText text = DescribeError(error);
    QMessageBox box(QMessageBox::Critical, AppTitle, text.message, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.setInformativeText(text.cause);
    box.exec();
}

void ReportFailure(std::exception_ptr error) noexcept
{
    try {
        ShowErrorBox(error);
    } catch (...) {
        // Building the console text can throw as well, and an exception leaving a noexcept
        // function would end the program.
        try {
            qWarning("zkviewer: %s", qPrintable(DescribeError(error).message));
        } catch (...) {
        }
    }
}
