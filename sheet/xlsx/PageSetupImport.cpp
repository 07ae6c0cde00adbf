/*
 * Carries the print settings of a worksheet's XML into the sheet, one element per call.
 * applyPageElement picks the branch by element name and ignores names it does not know. Numbers
 * are converted and clamped on the way, and most that cannot be read leave the earlier value in
 * place, while flags are overwritten whenever their element appears. Order matters for fitting to
 * the width: pageSetUpPr sets that flag outright and pageSetup can only clear it, so pageSetUpPr
 * has to come first.
 */
#include "PageSetupImport.h"

#include <algorithm>
#include <cmath>

namespace zksheet::xlsx {

namespace {
bool on(QStringView v)
{
    return v == QLatin1String("1") || v == QLatin1String("true");
}

// Inches to millimetres, held between 0 and kMaxMargin: "0.75" gives 19.05. Text that is no finite
// number returns the fallback, which callers set to the current margin.
double marginMm(QStringView inches, double fallback)
{
    bool ok = false;
    const double v = inches.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return fallback;
    return std::clamp(v * 25.4, 0.0, kMaxMargin);
}
} // namespace

// Several codes may share one paper. An unlisted code gives no value, leaving the substitute to
// the caller.
std::optional<Paper> paperOfCode(int code)
{
    switch (code) {
    case 1:
    case 2:
        return Paper::Letter;
    case 3:
        return Paper::Tabloid;
    case 5:
        return Paper::Legal;
    case 7:
        return Paper::Executive;
    case 8:
        return Paper::A3;
    case 9:
    case 10:
        return Paper::A4;
    case 11:
        return Paper::A5;
    case 12:
        return Paper::JisB4; // the B4 and B5 of printer drivers are JIS sizes
    case 13:
        return Paper::JisB5;
    case 33:
    case 42:
        return Paper::B4;
    case 34:
        return Paper::B5;
    default:
        return std::nullopt;
    }
}

void applyPageElement(const XmlPart& xml, Sheet& sheet)
{
    PageSetup& p = sheet.page;
    const QStringView n = xml.name();
    if (n == QLatin1String("pageSetup")) {
        bool ok = false;
        const int paper = xml.attr(QLatin1String("paperSize")).toInt(&ok);
        // An unreadable size keeps the current paper, while a number without a match becomes A4.
        if (ok)
            p.paper = paperOfCode(paper).value_or(Paper::A4);
        // Any other value, or none, means portrait.
        p.landscape = xml.attr(QLatin1String("orientation")) == QLatin1String("landscape");
        const int scale = xml.attr(QLatin1String("scale")).toInt(&ok);
        if (ok)
            p.scale = std::clamp(scale, kMinScale, kMaxScale);
        // Fit to one page wide is what the document can say; "n pages wide"
        // keeps the scale. fitToPage (below) decides whether it applies.
        const QStringView wide = xml.attr(QLatin1String("fitToWidth"));
        if (!wide.isEmpty() && wide != QLatin1String("1"))
            p.fitToWidth = false;
    } else if (n == QLatin1String("pageSetUpPr")) {
        p.fitToWidth = on(xml.attr(QLatin1String("fitToPage")));
    } else if (n == QLatin1String("pageMargins")) {
        p.marginLeft = marginMm(xml.attr(QLatin1String("left")), p.marginLeft);
        p.marginRight = marginMm(xml.attr(QLatin1String("right")), p.marginRight);
        p.marginTop = marginMm(xml.attr(QLatin1String("top")), p.marginTop);
        p.marginBottom = marginMm(xml.attr(QLatin1String("bottom")), p.marginBottom);
    } else if (n == QLatin1String("printOptions")) {
        p.centerH = on(xml.attr(QLatin1String("horizontalCentered")));
        p.centerV = on(xml.attr(QLatin1String("verticalCentered")));
        sheet.print.p4 = on(xml.attr(QLatin1String("headings"))) ? 1 : 0;
    }
}

} // namespace zksheet::xlsx
