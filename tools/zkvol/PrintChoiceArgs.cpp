/*
 * Parses the page options of the PDF exports, throwing UsageError for values it refuses. Options
 * not given keep their defaults, and RunExport compares against those to tell whether --xlsx was
 * combined with a page option.
 */
#include "PrintChoiceArgs.h"

#include "Command.h"
#include "PrintToPdf.h"

#include <QString>
#include <QStringList>

#include <cmath>

zksheet::PrintChoices TakePrintChoices(ArgList& list)
{
    zksheet::PrintChoices choices;
    if (list.TakeFlag("--page-numbers"))
        choices.pageNumbers = true;
    if (const auto titles = list.TakeOption("--title-rows")) {
        // 0 is accepted and stored, which differs from leaving the option out, where titleRows is
        // not set here.
        choices.titleRows = ParseInt32(*titles, "--title-rows");
        if (*choices.titleRows < 0 || *choices.titleRows > zksheet::kMaxRows)
            throw UsageError("--title-rows must be 0 .. " + std::to_string(zksheet::kMaxRows));
    }
    if (const auto offset = list.TakeOption("--offset")) {
        // "X,Y" millimetres, for overlay output.
        const QStringList xy = QString::fromStdString(*offset).split(QLatin1Char(','));
        // Both stay false unless there are exactly two parts, so "5" and "5,x" end in the same
        // error, while "1.5,-2" gives X 1.5 and Y -2.
        bool okX = false, okY = false;
        if (xy.size() == 2) {
            choices.overlayOffsetXMm = xy[0].toDouble(&okX);
            choices.overlayOffsetYMm = xy[1].toDouble(&okY);
        }
        const double lim = zksheet::kMaxOverlayOffsetMm;
        if (!okX || !okY || std::abs(choices.overlayOffsetXMm) > lim ||
            std::abs(choices.overlayOffsetYMm) > lim)
            throw UsageError("--offset takes X,Y in millimetres, each within ±" +
                             std::to_string(int(lim)));
    }
    return choices;
}

int TakeMaxPages(ArgList& list)
{
    const auto text = list.TakeOption("--max-pages");
    if (!text)
        return zksheet::render::kDefaultMaxPages;
    const int pages = ParseInt32(*text, "--max-pages");
    if (pages < 1)
        throw UsageError("--max-pages takes 1 or more");
    return pages;
}
