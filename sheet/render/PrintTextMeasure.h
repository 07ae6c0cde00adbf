// Measures cell text in the fonts it is shown and printed in, in document
// pixels: what fitted column widths and row heights are made from.
#pragma once

#include "SheetDocument.h"
#include "TextFont.h"

#include <QHash>

namespace zksheet::render {

class PrintTextMeasure final : public TextMeasure
{
public:
    double width(const QString& line, const Style& style) const override;
    double textHeight(const QString& text, const Style& style, double width) const override;
    double widthBound(const QString& line, const Style& style) const override;

private:
    const TextFont& font(const Style& style) const;

    mutable QHash<QString, TextFont> fonts_;
};

} // namespace zksheet::render
