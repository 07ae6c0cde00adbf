#pragma once

#include <QString>
#include <QWidget>

class QTextLayout;

// A one-or-more-line text that is never cut at its edge: it breaks between
// words where it can and anywhere else where it must (a long path has no
// blanks), and asks its layout for the height its lines need.
class TWrappedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit TWrappedLabel(QWidget* parent = nullptr);

    QString text() const { return strText; }
    void setText(const QString& text);
    void clear() { setText({}); }

    // The lines the text takes at width.
    int LineCount(int width) const;
    // The width of the widest of those lines.
    int WidestLine(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of width; the height they take.
    qreal LayOut(QTextLayout& layout, int width) const;

    QString strText;
};
