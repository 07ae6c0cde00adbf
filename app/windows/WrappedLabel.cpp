/*
 * Paints a text wrapped to the widget's width and tells the surrounding layout how much height
 * that takes. Measuring and painting run the same line-breaking pass over a fresh QTextLayout, so
 * the reported height matches the lines drawn at that width. No layout is kept between calls; the
 * text is the only state stored here.
 */
#include "app/windows/WrappedLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

TWrappedLabel::TWrappedLabel(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TWrappedLabel::setText(const QString& text)
{
    if (text == strText)
        return;
    strText = text;
    // Changed text can need another height, so the layout must ask again; update() alone would
    // repaint within the old size.
    updateGeometry();
    update();
}

qreal TWrappedLabel::LayOut(QTextLayout& layout, int width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Subtracting margins from a narrow widget can leave zero or less; the floor keeps the
        // line width positive.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int TWrappedLabel::LineCount(int width) const
{
    QTextLayout layout(strText);
    LayOut(layout, width);
    return layout.lineCount();
}

int TWrappedLabel::WidestLine(int width) const
{
    QTextLayout layout(strText);
    LayOut(layout, width);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return static_cast<int>(std::ceil(widest));
}

int TWrappedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    QTextLayout layout(strText);
    // Rounding up keeps a fractional last line whole: 45.2 of text with margins of 4 above and
    // below gives 54.
    return static_cast<int>(std::ceil(LayOut(layout, width - margins.left() - margins.right()))) +
           margins.top() + margins.bottom();
}

QSize TWrappedLabel::sizeHint() const
{
    const int width = fontMetrics().averageCharWidth() * 40;
    return {width, heightForWidth(width)};
}

QSize TWrappedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()};
}

void TWrappedLabel::paintEvent(QPaintEvent* /*event*/)
{
    const QRect area = contentsRect();
    QTextLayout layout(strText);
    LayOut(layout, area.width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layout.draw(&painter, area.topLeft());
}
