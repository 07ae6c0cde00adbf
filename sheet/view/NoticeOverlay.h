// The notice shown over the sheet's cells. A passing notice (a refused copy,
// a finished print job) goes after a few seconds; a lasting one (a table that
// cannot be shown) stays until cleared, and shows again when a passing notice
// over it has gone.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

namespace zksheet::view {

class NoticeOverlay : public QObject
{
    Q_OBJECT

public:
    // The label is a child of `host`, placed in the area given with each notice.
    explicit NoticeOverlay(QWidget* host);

    void showPassing(const QString& text, const QRect& area);
    void showLasting(const QString& text, const QRect& area);
    // No notice at all, lasting or passing.
    void clear();
    // The area moved or changed size.
    void place(const QRect& area);

    // The text shown, empty when none.
    QString text() const;
    bool hasLasting() const { return !lasting_.isEmpty(); }
    // A passing notice is up and will go.
    bool passing() const;

public slots:
    // A passing notice's time is up.
    void expire();

private:
    void show(const QString& text);

    QLabel* label_ = nullptr; // owned by the host
    QTimer* timer_ = nullptr; // owned by this
    QString lasting_;
    QRect area_;
};

} // namespace zksheet::view
