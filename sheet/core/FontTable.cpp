#include "FontTable.h"

#include <algorithm>
#include <cmath>

namespace zksheet {

namespace {

struct Substitute
{
    const char16_t* names; // the family's names, '|' between them, in matching form
    const char* faces;     // installed faces, '|' between them
    // The family's widest digit in em, 0 when not known.
    double digitEm;
    // GDI sets these faces at whole-pixel sizes before it measures them.
    bool wholePixelEm;
};

// Latin faces: the metric-compatible twins, whose advances are the
// originals'. Chinese faces: Latin letters and digits from a Latin face of
// like design (the CJK faces' own digits do not survive in a PDF's text), the
// ideographs from the closest Noto or AR PL face; their digit widths are the
// originals' half-width digits.
constexpr Substitute kTable[] = {
    {u"calibri", "Carlito", 1038.0 / 2048, false},
    {u"cambria", "Caladea", 517.0 / 1000, false},
    {u"arial|helvetica", "Liberation Sans", 1139.0 / 2048, false},
    {u"arialnarrow", "Liberation Sans Narrow", 934.0 / 2048, false},
    {u"timesnewroman|times", "Liberation Serif", 1024.0 / 2048, false},
    {u"couriernew|courier", "Liberation Mono", 1229.0 / 2048, false},
    {u"宋体|simsun|新宋体|nsimsun|宋体-方正超大字符集|stsong|华文宋体",
     "Liberation Serif|Noto Serif CJK SC", 0.5, true},
    {u"黑体|simhei|stheiti|华文黑体", "Liberation Sans|Noto Sans CJK SC", 0.5, true},
    {u"微软雅黑|microsoftyahei|等线|dengxian", "Liberation Sans|Noto Sans CJK SC", 0, false},
    {u"楷体|kaiti|stkaiti|华文楷体", "AR PL UKai CN", 0.5, true},
    {u"仿宋|fangsong|simfang|stfangsong|华文仿宋", "Liberation Serif|AR PL UKai CN", 0.5, true},
};

// Lower case, without spaces, and without the "_GB2312" of the GB2312-only
// versions (仿宋_GB2312, 楷体_GB2312).
QString matchingForm(const QString& family)
{
    QString key = family.trimmed().toLower();
    key.remove(QLatin1Char(' '));
    if (key.endsWith(QLatin1String("_gb2312")))
        key.chop(7);
    return key;
}

const Substitute* find(const QString& family)
{
    if (family.isEmpty())
        return nullptr;
    const QString key = matchingForm(family);
    for (const Substitute& s : kTable)
        for (const QStringView name : QStringView(s.names).split(u'|'))
            if (name == key)
                return &s;
    return nullptr;
}

} // namespace

QStringList substituteFaces(const QString& family)
{
    const Substitute* s = find(family);
    return s ? QString::fromUtf8(s->faces).split(QLatin1Char('|')) : QStringList();
}

int maxDigitWidth(const QString& family, double points)
{
    const double pt = std::clamp(points, 1.0, 409.0);
    double em = pt * 96.0 / 72.0;
    const Substitute* s = find(family);
    if (!s || s->digitEm <= 0)
        return std::max(1, int(std::lround(7.0 * pt / 11.0)));
    if (s->wholePixelEm)
        em = std::round(em);
    return std::max(1, int(std::floor(em * s->digitEm + 0.5)));
}

} // namespace zksheet
