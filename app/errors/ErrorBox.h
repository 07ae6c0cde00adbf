#pragma once

#include <QString>

#include <exception>

class QWidget;

// The application's title, which its error box carries too.
inline const QString AppTitle = QStringLiteral("组卷浏览器");

// What the error box says about a failure: the message and why, where (the
// file) and what it means in one Chinese line.
struct TErrorText
{
    QString message;
    QString cause;
    QString place;
    QString hint;
};

// Looks through a TErrorPlace to the failure inside it.
TErrorText DescribeError(std::exception_ptr error);
// The box's own text, Chinese first: what failed and what to do (the hint, or
// a general line where there is none), then the file where there is one.
QString HeadlineText(const TErrorText& text);
// What the box shows below it: the message and its cause exactly as they
// came, one a line.
QString InformativeText(const TErrorText& text);

// The application's standard error box: critical, titled with the application
// title, modal over parent (or over the active window).
void ShowErrorBox(std::exception_ptr error, QWidget* parent = nullptr);

// Shows the error box for a failure that reached a handler; should the box
// itself fail (out of memory, most likely), says so on the console instead.
void ReportFailure(std::exception_ptr error) noexcept;
