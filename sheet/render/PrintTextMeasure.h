// Measures cell text in the fonts it prints in, on a device of the PDF's
// resolution, in document pixels: what fitted column widths are made from.
#pragma once

#include "SheetDocument.h"

#include <QFont>
#include <QHash>
#include <QImage>

namespace zksheet::view {

class PrintTextMeasure final : public TextMeasure
{
public:
    PrintTextMeasure();
    double width(const QString& line, const Style& style) const override;
    double textHeight(const QString& text, const Style& style, double width) const override;
    double widthBound(const QString& line, const Style& style) const override;

private:
    const QFont& font(const Style& style) const;

    QImage device_; // never painted on: it gives the fonts their resolution
    mutable QHash<QString, QFont> fonts_;
};

} // namespace zksheet::view
