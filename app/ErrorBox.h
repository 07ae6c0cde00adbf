#pragma once

#include <QString>

#include <exception>

class QWidget;

// The application's title, which its error box carries too.
inline const QString AppTitle = QStringLiteral("组卷浏览器");

// What the error box says about a failure: the message and, below it, why.
struct TErrorText
{
    QString message;
    QString cause;
};

TErrorText DescribeError(std::exception_ptr error);

// The application's standard error box: critical, titled with the application
// title, modal over parent (or over the active window).
void ShowErrorBox(std::exception_ptr error, QWidget* parent = nullptr);

// Shows the error box for a failure that reached a handler; should the box
// itself fail (out of memory, most likely), says so on the console instead.
void ReportFailure(std::exception_ptr error) noexcept;
