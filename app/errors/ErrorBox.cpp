/*
 * Turns a caught exception into the text of the standard error box. DescribeError peels off the
 * TErrorPlace wrappers and sorts the failure inside by type; HeadlineText and InformativeText then
 * divide the result between the upper and lower part of the box, so that no message appears in
 * both. ShowErrorBox joins these steps, and ReportFailure is the form for handlers that must not
 * throw.
 */
#include "app/errors/ErrorBox.h"

#include "DataProvider/connection/ZkdbError.h"
#include "app/errors/ErrorHints.h"
#include "app/errors/ErrorPlace.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace {

// The failure inside a place, or null when there is none.
std::exception_ptr NestedIn(const std::exception& outer)
{
    // std::throw_with_nested throws an object that derives from both the place and
    // std::nested_exception, so the cast finds the second base at run time.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&outer);
    return nested ? nested->nested_ptr() : nullptr;
}

// A message of the viewer's own that is Chinese already leads the box itself.
bool SaysItInChinese(const TErrorText& text)
{
    return text.hint.isEmpty() &&
           std::any_of(text.message.begin(), text.message.end(),
                       [](QChar c) { return c.script() == QChar::Script_Han; });
}

} // namespace

TErrorText DescribeError(std::exception_ptr error)
{
    QString place;
    // A place wraps the failure itself; places nest at most as deep as
    // handlers call each other, the innermost one names the file.
    for (int depth = 0; error && depth < 8; ++depth) {
        // An exception_ptr can only be examined by throwing it again. A place is unwrapped and the
        // loop goes on; anything else leaves error as it is and reaches the break. A place with
        // nothing inside makes error null, which ends as "Unknown error" with the place kept.
        try {
            std::rethrow_exception(error);
        } catch (const TErrorPlace& e) {
            place = e.Place();
            error = NestedIn(e);
            continue;
        } catch (...) {
        }
        break;
    }
    // The specific types come before std::exception, whose handler would otherwise take them and
    // lose their Cause().
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const EZKDBError& e) {
        return {QString::fromStdString(e.what()), QString::fromStdString(e.Cause()), place,
                ErrorHint(e)};
    } catch (const ENotASheet& e) {
        return {QString::fromStdString(e.what()), QString::fromStdString(e.Cause()), place,
                ErrorHint(e)};
    } catch (const std::exception& e) {
        return {QString::fromStdString(e.what()), {}, place, ErrorHint(e)};
    } catch (...) {
    }
    return {QStringLiteral("Unknown error"), {}, place, {}};
}

QString HeadlineText(const TErrorText& text)
{
    QStringList lines;
    if (SaysItInChinese(text))
        lines << text.message;
    else if (text.hint.isEmpty())
        lines << QStringLiteral("操作没有完成：原因见下方的原始说明，请据此处理后再试。");
    else
        lines << text.hint;
    if (!text.place.isEmpty())
        lines << text.place;
    return lines.join(u'\n');
}

QString InformativeText(const TErrorText& text)
{
    QStringList lines;
    const QString none;
    // A message that already leads the box is replaced here by an empty string, which the loop
    // skips, so only its cause remains below.
    for (const QString* line : {SaysItInChinese(text) ? &none : &text.message, &text.cause})
        if (!line->isEmpty())
            lines << *line;
    return lines.join(u'\n');
}

void ShowErrorBox(std::exception_ptr error, QWidget* parent)
{
    const TErrorText text = DescribeError(error);
    QMessageBox box(QMessageBox::Critical, AppTitle, HeadlineText(text), QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.setInformativeText(InformativeText(text));
    box.exec();
}

void ReportFailure(std::exception_ptr error) noexcept
{
    try {
        ShowErrorBox(error);
    } catch (...) {
        // Building the text allocates too and may throw again. An exception leaving this noexcept
        // function would end the program, so the last handler swallows it.
        try {
            qWarning("zkviewer: %s", qPrintable(DescribeError(error).message));
        } catch (...) {
        }
    }
}
