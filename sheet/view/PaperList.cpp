/*
 * Builds the entries of a paper combo box: a fixed order of papers, each labelled with its name
 * and its size in millimetres and carrying its enum value as item data, with the custom size last.
 */
#include "PaperList.h"

#include <QComboBox>

#include <array>

namespace zksheet::view {

using render::Language;
using render::Text;
using render::text;

namespace {

constexpr std::array kPaperOrder = {Paper::A4,     Paper::A3,     Paper::B5,    Paper::K16,
                                    Paper::K8,     Paper::A5,     Paper::B4,    Paper::JisB5,
                                    Paper::JisB4,  Paper::Letter, Paper::Legal, Paper::Executive,
                                    Paper::Tabloid};
// The check covers the count alone: raising kMaxPaper without adding a paper here stops the build,
// but a paper listed twice in place of another would compile.
static_assert(kPaperOrder.size() == kMaxPaper + 1u);

} // namespace

QString paperLabel(Paper paper, Language lang)
{
    QString name = paperDisplayName(paper);
    if (lang == Language::English && (paper == Paper::K16 || paper == Paper::K8))
        name = paper == Paper::K16 ? QStringLiteral("16K") : QStringLiteral("8K");
    const auto [w, h] = paperSizeMm(paper);
    const QString size = text(lang, Text::PageSetupMm).arg(w).arg(h);
    return lang == Language::SimplifiedChinese ? QStringLiteral("%1（%2）").arg(name, size)
                                               : QStringLiteral("%1 (%2)").arg(name, size);
}

void addPaperItems(QComboBox& box, Language lang)
{
    for (const Paper paper : kPaperOrder)
        box.addItem(paperLabel(paper, lang), int(paper));
    box.addItem(text(lang, Text::PageSetupCustomPaper), kCustomPaperItem);
}

} // namespace zksheet::view
